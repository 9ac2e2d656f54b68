// The PNG, JPEG and TIFF decoders' functions as GDI+ images call them: bound at run time by file
// name when the first image of that kind is decoded (qxvlatebind.h).
#pragma once

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

// png_jmpbuf is a macro over png_set_longjmp_fn, which is bound in its place.
#define QXV_PNG_FUNCTIONS(X)                                                                       \
  X(png_create_read_struct) X(png_create_info_struct) X(png_destroy_read_struct) X(png_error)       \
  X(png_get_io_ptr) X(png_set_read_fn) X(png_read_info) X(png_get_IHDR) X(png_get_valid)            \
  X(png_get_rowbytes) X(png_read_image) X(png_read_end) X(png_set_longjmp_fn)

#define QXV_JPEG_FUNCTIONS(X)                                                                     \
  X(jpeg_std_error) X(jpeg_CreateDecompress) X(jpeg_destroy_decompress) X(jpeg_mem_src)            \
  X(jpeg_read_header) X(jpeg_start_decompress) X(jpeg_read_scanlines) X(jpeg_finish_decompress)
#define QXV_TIFF_FUNCTIONS(X)                                                                      \
  X(TIFFSetErrorHandler) X(TIFFSetWarningHandler) X(TIFFClientOpen) X(TIFFGetField)                 \
  X(TIFFGetFieldDefaulted) X(TIFFReadRGBAImage) X(TIFFClose)

namespace qxvgdi {

#define QXV_IMAGE_POINTER(name) decltype(&::name) name;
struct PngApi {
  QXV_PNG_FUNCTIONS(QXV_IMAGE_POINTER)
};
struct JpegApi {
  QXV_JPEG_FUNCTIONS(QXV_IMAGE_POINTER)
};
struct TiffApi {
  QXV_TIFF_FUNCTIONS(QXV_IMAGE_POINTER)
};
#undef QXV_IMAGE_POINTER

// The bound functions; the first call loads the library.
const PngApi& Png();
const JpegApi& Jpeg();
const TiffApi& Tiff();

}  // namespace qxvgdi
