#include "imageapi.h"

#include "latebind.h"

namespace qxvgdi {

const JpegApi& Jpeg() {
  static const JpegApi api = [] {
    JpegApi a{};
#define QXV_JPEG_BIND(name) BindLate(&a.name, QXV_JPEG_LIBRARY, #name);
    QXV_JPEG_FUNCTIONS(QXV_JPEG_BIND)
#undef QXV_JPEG_BIND
    return a;
  }();
  return api;
}

const TiffApi& Tiff() {
  static const TiffApi api = [] {
    TiffApi a{};
#define QXV_TIFF_BIND(name) BindLate(&a.name, QXV_TIFF_LIBRARY, #name);
    QXV_TIFF_FUNCTIONS(QXV_TIFF_BIND)
#undef QXV_TIFF_BIND
    return a;
  }();
  return api;
}

}  // namespace qxvgdi
