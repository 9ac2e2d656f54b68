/*
 * Binds FreeType and fontconfig at run time through one late-binding helper, and finds which
 * fontconfig file was loaded.
 */
#include "qxvfontlibs.h"

#include <dlfcn.h>

namespace qxvfonts {

const FreeTypeApi& FreeType() {
  return qxvlate::LateApi<FreeTypeApi>(QXV_FREETYPE_LIBRARY, [](FreeTypeApi& api, void* library, const char* file) {
    QXV_FREETYPE_FUNCTIONS(QXV_LATE_BIND_MEMBER)
  });
}

const FontconfigApi& Fontconfig() {
  return qxvlate::LateApi<FontconfigApi>(QXV_FONTCONFIG_LIBRARY, [](FontconfigApi& api, void* library, const char* file) {
    QXV_FONTCONFIG_FUNCTIONS(QXV_LATE_BIND_MEMBER)
  });
}

std::string FontconfigFile() {
  Dl_info info{};
  // Asks the dynamic linker which loaded file holds a bound function, so calling this binds
  // fontconfig first.
  if (dladdr(reinterpret_cast<void*>(Fontconfig().FcPatternCreate), &info) == 0 || !info.dli_fname) return std::string();
  return info.dli_fname;
}

}  // namespace qxvfonts
