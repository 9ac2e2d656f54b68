/*
 * Fills one table of pointers with the HarfBuzz functions that the header's macro lists.
 */
#include "harfbuzzapi.h"

#include "qxvlatebind.h"

namespace qxvfonts {

const HarfBuzzApi& HarfBuzz() {
  return qxvlate::LateApi<HarfBuzzApi>(QXV_HARFBUZZ_LIBRARY, [](HarfBuzzApi& api, void* library, const char* file) {
    QXV_HARFBUZZ_FUNCTIONS(QXV_LATE_BIND_MEMBER)
  });
}

}  // namespace qxvfonts
