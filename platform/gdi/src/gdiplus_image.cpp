// GDI+ images from a stream: PNG, JPEG, TIFF and BMP are decoded in full (a damaged image is
// refused) and keep their size and the pixel format GDI+ gives such an image.
#include "gdi_internal.h"
#include "gdiplusflat.h"

#include "imageapi.h"

#include <csetjmp>
#include <cstring>

// Only the size and the format outlive the load: the pixels each decoder produces serve to prove
// the stream readable and are then dropped. GdipLoadImageFromStream allocates one and
// GdipDisposeImage deletes it.
struct GpImage {
  UINT width = 0, height = 0;
  PixelFormat format = PixelFormatUndefined;
};

namespace {

// A read position over bytes that belong to the caller, handed to libpng and libtiff as their
// opaque stream pointer. It must stay in place until the decoder is closed.
struct Memory {
  const uint8_t* data;
  size_t size, pos;
};

// ---- PNG ----
// The jump buffer of a read (what png_jmpbuf gives, over the bound function).
jmp_buf& PngJump(png_structp png) { return *qxvgdi::Png().png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)); }

// libpng expects exactly n bytes, so a short stream is an error and not a partial read. png_error
// does not return, so the copy below is not reached in that case.
void PngRead(png_structp png, png_bytep out, png_size_t n) {
  const qxvgdi::PngApi& lib = qxvgdi::Png();
  auto* m = static_cast<Memory*>(lib.png_get_io_ptr(png));
  if (m->pos + n > m->size) lib.png_error(png, "truncated");
  memcpy(out, m->data + m->pos, n);
  m->pos += n;
}
// An error handler of libpng must not return. This one jumps back to the setjmp in DecodePng, and
// the message is dropped.
void PngError(png_structp png, png_const_charp) { longjmp(PngJump(png), 1); }
void PngWarning(png_structp, png_const_charp) {}

// Reads the header, picks the format from colour type, depth and transparency, then decodes all
// rows to find damage. Every libpng error after the setjmp ends in its cleanup branch.
GpStatus DecodePng(const std::vector<uint8_t>& bytes, GpImage& img) {
  const qxvgdi::PngApi& lib = qxvgdi::Png();
  png_structp png = lib.png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return OutOfMemory;
  png_infop info = lib.png_create_info_struct(png);
  Memory m{bytes.data(), bytes.size(), 0};
  // Both vectors are declared before the setjmp because longjmp runs no destructors. The return in
  // the error branch then frees them in the normal way.
  std::vector<png_bytep> rows;
  std::vector<uint8_t> pixels;
  // setjmp gives 0 on the first pass and 1 when PngError jumps back, so this one branch serves
  // both a failed info struct and any later decoding error.
  if (!info || setjmp(PngJump(png))) {
    lib.png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return UnknownImageFormat;
  }
  lib.png_set_read_fn(png, &m, PngRead);
  lib.png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0;
  lib.png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
  bool trns = lib.png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  switch (type) {
    case PNG_COLOR_TYPE_PALETTE:
      // GDI+ has no 2-bit indexed format, so a palette of depth 2 is reported as 4 bits per pixel.
      img.format = depth == 1 ? PixelFormat1bppIndexed : depth <= 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed;
      break;
    case PNG_COLOR_TYPE_GRAY:
      // The order of the tests matters: transparency wins over depth, so a 1-bit or 16-bit gray
      // image with a tRNS chunk becomes 32bppARGB. Without one, depths 2, 4 and 8 all become
      // 8bppIndexed.
      img.format = depth == 1 && !trns ? PixelFormat1bppIndexed
                   : trns              ? PixelFormat32bppARGB
                   : depth == 16       ? PixelFormat48bppRGB
                                       : PixelFormat8bppIndexed;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: img.format = depth == 16 ? PixelFormat64bppARGB : PixelFormat32bppARGB; break;
    case PNG_COLOR_TYPE_RGB:
      img.format = trns ? PixelFormat32bppARGB : depth == 16 ? PixelFormat48bppRGB : PixelFormat24bppRGB;
      break;
    default: img.format = depth == 16 ? PixelFormat64bppARGB : PixelFormat32bppARGB; break;
  }
  // Raised through png_error so that the cleanup above runs. It comes before the buffers are sized
  // from these numbers.
  if (w == 0 || h == 0 || w > 65535 || h > 65535) lib.png_error(png, "size");
  // Every row is read so that a damaged stream is refused here rather than later.
  size_t rowBytes = lib.png_get_rowbytes(png, info);
  pixels.resize(rowBytes * h);
  rows.resize(h);
  // The row pointers point into pixels, so that vector must have its final size before this loop
  // and must not grow after it.
  for (png_uint_32 y = 0; y < h; y++) rows[y] = pixels.data() + rowBytes * y;
  lib.png_read_image(png, rows.data());
  // Reads on to the end chunk, so damage behind the pixel data is refused too.
  lib.png_read_end(png, nullptr);
  lib.png_destroy_read_struct(&png, &info, nullptr);
  img.width = w;
  img.height = h;
  return Ok;
}

// ---- JPEG ----
struct JpegError {
  // mgr must stay the first member: libjpeg only knows the address of mgr, and JpegExit casts that
  // address back to the whole struct to reach the jump buffer.
  jpeg_error_mgr mgr;
  jmp_buf jump;
};
// libjpeg does not expect error_exit to return, so control goes to the setjmp in DecodeJpeg.
void JpegExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegSilence(j_common_ptr) {}

GpStatus DecodeJpeg(const std::vector<uint8_t>& bytes, GpImage& img) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = qxvgdi::Jpeg().jpeg_std_error(&err.mgr);
  // jpeg_std_error fills in all the handlers, so the replacements have to be set after it.
  err.mgr.error_exit = JpegExit;
  err.mgr.output_message = JpegSilence;
  if (setjmp(err.jump)) {
    qxvgdi::Jpeg().jpeg_destroy_decompress(&cinfo);
    return UnknownImageFormat;
  }
  qxvgdi::Jpeg().jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
  qxvgdi::Jpeg().jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  qxvgdi::Jpeg().jpeg_read_header(&cinfo, TRUE);
  qxvgdi::Jpeg().jpeg_start_decompress(&cinfo);
  // The output size is known only after jpeg_start_decompress. One row is enough, as each scanline
  // overwrites the last: 100 pixels of 3 components take 300 bytes.
  std::vector<JSAMPLE> row(size_t(cinfo.output_width) * size_t(cinfo.output_components));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    qxvgdi::Jpeg().jpeg_read_scanlines(&cinfo, &r, 1);
  }
  img.width = cinfo.output_width;
  img.height = cinfo.output_height;
  // Chosen by the components stored in the file, not by those of the output: 1 is gray, 4 is CMYK
  // and anything else counts as RGB.
  img.format = cinfo.num_components == 1 ? PixelFormat8bppIndexed
               : cinfo.num_components == 4 ? PixelFormat32bppCMYK
                                           : PixelFormat24bppRGB;
  qxvgdi::Jpeg().jpeg_finish_decompress(&cinfo);
  qxvgdi::Jpeg().jpeg_destroy_decompress(&cinfo);
  return Ok;
}

// ---- TIFF ----
tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t n) {
  auto* m = static_cast<Memory*>(h);
  // A seek may have left pos behind the end, so it is clamped before the subtraction, which would
  // wrap otherwise. With size 100, pos 90 and n 20 this gives 10 bytes; with pos 120 it gives 0.
  size_t k = std::min(size_t(n), m->size - std::min(m->pos, m->size));
  memcpy(buf, m->data + m->pos, k);
  m->pos += k;
  return tsize_t(k);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
// The new position is not checked against the size; TiffRead copes with one past the end by
// returning 0 bytes.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<Memory*>(h);
  size_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
  m->pos = base + size_t(off);
  return toff_t(m->pos);
}
// There is nothing to release, since the bytes belong to the caller of DecodeTiff.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return toff_t(static_cast<Memory*>(h)->size); }
// Returning 0 tells libtiff that the stream cannot be mapped, so it reads through TiffRead.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}
void TiffQuiet(const char*, const char*, va_list) {}

GpStatus DecodeTiff(const std::vector<uint8_t>& bytes, GpImage& img) {
  // libtiff keeps these handlers for the whole process, not per open file, so they stay in force
  // after this image.
  qxvgdi::Tiff().TIFFSetErrorHandler(TiffQuiet);
  qxvgdi::Tiff().TIFFSetWarningHandler(TiffQuiet);
  Memory m{bytes.data(), bytes.size(), 0};
  TIFF* t = qxvgdi::Tiff().TIFFClientOpen("stream", "rm", &m, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
  if (!t) return UnknownImageFormat;
  uint32_t w = 0, h = 0;
  uint16_t spp = 1, bps = 1, photometric = 0, extraCount = 0;
  uint16_t* extra = nullptr;
  // A missing size tag leaves the 0 from above, which the size check below refuses.
  qxvgdi::Tiff().TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  qxvgdi::Tiff().TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  qxvgdi::Tiff().TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  qxvgdi::Tiff().TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  qxvgdi::Tiff().TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  qxvgdi::Tiff().TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  GpStatus st = Ok;
  if (w == 0 || h == 0 || w > 65535 || h > 65535) {
    st = UnknownImageFormat;
  } else {
    // The raster takes one 32-bit value per pixel whatever the file's depth. It is decoded only to
    // detect damage and is freed at the end of this block.
    std::vector<uint32_t> raster(size_t(w) * size_t(h));
    if (!qxvgdi::Tiff().TIFFReadRGBAImage(t, w, h, raster.data(), 0)) st = UnknownImageFormat;
  }
  qxvgdi::Tiff().TIFFClose(t);
  if (st != Ok) return st;
  img.width = w;
  img.height = h;
  bool alpha = extraCount > 0 && extra;
  bool premultiplied = alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      img.format = bps == 1 && !alpha ? PixelFormat1bppIndexed
                   : alpha           ? (premultiplied ? PixelFormat32bppPARGB : PixelFormat32bppARGB)
                   : bps == 16       ? PixelFormat48bppRGB
                   : bps <= 4        ? PixelFormat4bppIndexed
                                     : PixelFormat8bppIndexed;
      break;
    case PHOTOMETRIC_PALETTE:
      img.format = bps == 1 ? PixelFormat1bppIndexed : bps <= 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed;
      break;
    case PHOTOMETRIC_SEPARATED: img.format = PixelFormat32bppCMYK; break;
    default:
      img.format = alpha ? (premultiplied ? PixelFormat32bppPARGB : PixelFormat32bppARGB)
                   : bps == 16 ? PixelFormat48bppRGB
                               : PixelFormat24bppRGB;
  }
  return Ok;
}

// ---- BMP ----
GpStatus DecodeBmp(const std::vector<uint8_t>& bytes, GpImage& img) {
  // Both headers must be present before any of their fields is read.
  if (bytes.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return UnknownImageFormat;
  BITMAPFILEHEADER fh;
  memcpy(&fh, bytes.data(), sizeof(fh));
  const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes.data() + sizeof(fh));
  // Also keeps the subtraction in the size check below from wrapping.
  if (fh.bfOffBits >= bytes.size()) return UnknownImageFormat;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A negative height marks a bitmap stored top row first; only its magnitude counts here.
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Rows are padded to 32 bits: 3 pixels at 24 bits are 72 bits, which round up to 3 words or 12
  // bytes.
  size_t stride = ((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  // The width is tested first because the stride means nothing for a zero or negative one.
  if (h.biWidth <= 0 || bytes.size() - fh.bfOffBits < stride * size_t(height)) return UnknownImageFormat;
  std::vector<uint32_t> px;
  int w = 0, hh = 0;
  if (!qxvgdi::DecodeDib(info, bytes.data() + fh.bfOffBits, DIB_RGB_COLORS, nullptr, px, &w, &hh))
    return UnknownImageFormat;
  img.width = UINT(w);
  img.height = UINT(hh);
  switch (h.biBitCount) {
    case 1: img.format = PixelFormat1bppIndexed; break;
    case 4: img.format = PixelFormat4bppIndexed; break;
    case 8: img.format = PixelFormat8bppIndexed; break;
    case 16: img.format = PixelFormat16bppRGB555; break;
    case 24: img.format = PixelFormat24bppRGB; break;
    default: img.format = PixelFormat32bppRGB; break;
  }
  return Ok;
}

// Appends chunks until a read comes back shorter than the chunk, which is taken as the end of the
// stream. The size limit is tested after each full chunk.
GpStatus ReadAll(IStream* stream, std::vector<uint8_t>& out) {
  uint8_t chunk[65536];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = stream->Read(chunk, sizeof(chunk), &got);
    if (FAILED(hr)) return Win32Error;
    out.insert(out.end(), chunk, chunk + got);
    if (got < sizeof(chunk)) return Ok;
    if (out.size() > (size_t(1) << 31)) return OutOfMemory;
  }
}

}  // namespace

extern "C" {

// The leading bytes alone choose the decoder. The result is built in a local and copied to the
// heap only on success, so *image stays null after a failure.
GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image) {
  if (!stream || !image) return InvalidParameter;
  *image = nullptr;
  std::vector<uint8_t> bytes;
  GpStatus st = ReadAll(stream, bytes);
  if (st != Ok) return st;
  GpImage img;
  const uint8_t* b = bytes.data();
  size_t n = bytes.size();
  // Each length test comes before the comparison that reads those bytes, so short or empty streams
  // fall through to UnknownImageFormat.
  if (n >= 8 && memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) st = DecodePng(bytes, img);
  else if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) st = DecodeJpeg(bytes, img);
  else if (n >= 4 && (memcmp(b, "II*\0", 4) == 0 || memcmp(b, "MM\0*", 4) == 0)) st = DecodeTiff(bytes, img);
  else if (n >= 2 && b[0] == 'B' && b[1] == 'M') st = DecodeBmp(bytes, img);
  else st = UnknownImageFormat;
  if (st != Ok) return st;
  *image = new (std::nothrow) GpImage(img);
  // The nothrow allocation gives null instead of an exception, which must not leave a C function.
  return *image ? Ok : OutOfMemory;
}

// No colour correction is applied: the result is the same as from the plain loader.
GpStatus GdipLoadImageFromStreamICM(IStream* stream, GpImage** image) { return GdipLoadImageFromStream(stream, image); }

GpStatus GdipDisposeImage(GpImage* image) {
  if (!image) return InvalidParameter;
  delete image;
  return Ok;
}

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
  if (!image || !format) return InvalidParameter;
  *format = image->format;
  return Ok;
}
GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
  if (!image || !width) return InvalidParameter;
  *width = image->width;
  return Ok;
}
GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
  if (!image || !height) return InvalidParameter;
  *height = image->height;
  return Ok;
}

}  // extern "C"
