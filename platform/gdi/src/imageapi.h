// The JPEG and TIFF decoders' functions as GDI+ images call them: bound at run time by file
// name when the first image of that kind is decoded (latebind.h). PNG stays linked: the font
// libraries bring it into every process of the family anyway.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
#include <tiffio.h>

#define QXV_JPEG_FUNCTIONS(X)                                                                     \
  X(jpeg_std_error) X(jpeg_CreateDecompress) X(jpeg_destroy_decompress) X(jpeg_mem_src)            \
  X(jpeg_read_header) X(jpeg_start_decompress) X(jpeg_read_scanlines) X(jpeg_finish_decompress)
#define QXV_TIFF_FUNCTIONS(X)                                                                      \
  X(TIFFSetErrorHandler) X(TIFFSetWarningHandler) X(TIFFClientOpen) X(TIFFGetField)                 \
  X(TIFFGetFieldDefaulted) X(TIFFReadRGBAImage) X(TIFFClose)

namespace qxvgdi {

#define QXV_IMAGE_POINTER(name) decltype(&::name) name;
struct JpegApi {
  QXV_JPEG_FUNCTIONS(QXV_IMAGE_POINTER)
};
struct TiffApi {
  QXV_TIFF_FUNCTIONS(QXV_IMAGE_POINTER)
};
#undef QXV_IMAGE_POINTER

// The bound functions; the first call loads the library.
const JpegApi& Jpeg();
const TiffApi& Tiff();

}  // namespace qxvgdi
