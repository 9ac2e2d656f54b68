/*
 * Defines the three accessors that give the image code its tables of decoder functions. Each table
 * is a function-local static, so the first call loads the library and fills the table, and later
 * calls return the same one. C++ makes that initialisation run once even when threads race.
 */
#include "imageapi.h"

#include "qxvlatebind.h"

namespace qxvgdi {

using qxvlate::BindLate;
using qxvlate::LateLibrary;

// One accessor per decoder: the table bound at the first call, by the functions' own names.
#define QXV_IMAGE_BIND(name) BindLate(&a.name, library, libraryFile, #name);
// QXV_IMAGE_BIND relies on the local names a, library and libraryFile used here.
#define QXV_IMAGE_ACCESSOR(Type, accessor, file, functions) \
  const Type& accessor() {                                  \
    static const Type api = [] {                            \
      const char* libraryFile = file;                       \
      void* library = LateLibrary(libraryFile);             \
      Type a{};                                             \
      functions(QXV_IMAGE_BIND)                             \
      return a;                                             \
    }();                                                    \
    return api;                                             \
  }

QXV_IMAGE_ACCESSOR(PngApi, Png, QXV_PNG_LIBRARY, QXV_PNG_FUNCTIONS)
QXV_IMAGE_ACCESSOR(JpegApi, Jpeg, QXV_JPEG_LIBRARY, QXV_JPEG_FUNCTIONS)
QXV_IMAGE_ACCESSOR(TiffApi, Tiff, QXV_TIFF_LIBRARY, QXV_TIFF_FUNCTIONS)

#undef QXV_IMAGE_ACCESSOR
#undef QXV_IMAGE_BIND

}  // namespace qxvgdi
