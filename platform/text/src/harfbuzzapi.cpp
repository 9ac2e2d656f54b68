#include "harfbuzzapi.h"

#include "qxvlatebind.h"

namespace qxvfonts {

const HarfBuzzApi& HarfBuzz() {
  static const HarfBuzzApi api = [] {
    HarfBuzzApi a{};
    void* library = qxvlate::LateLibrary(QXV_HARFBUZZ_LIBRARY);
#define QXV_HARFBUZZ_BIND(name) qxvlate::BindLate(&a.name, library, QXV_HARFBUZZ_LIBRARY, #name);
    QXV_HARFBUZZ_FUNCTIONS(QXV_HARFBUZZ_BIND)
#undef QXV_HARFBUZZ_BIND
    return a;
  }();
  return api;
}

}  // namespace qxvfonts
