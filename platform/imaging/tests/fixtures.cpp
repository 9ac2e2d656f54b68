/*
 * Builds small images from raw samples and returns them as encoded bytes, then offers the way back
 * through WIC to pixels a test can compare. The PNG, TIFF and GIF writers go through a file under
 * TempPath, close it and read it back with LoadFile; JPEG and BMP are built in memory. Each file
 * writer reuses one fixed name, so a later call overwrites the earlier file, and two calls of the
 * same writer must not overlap. For decoding, Factory comes first, then Decode wraps the bytes
 * with StreamOver and hands out frame 0, and Pixels copies that frame out.
 */
#include "fixtures.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
// jpeglib needs stdio first
#include <algorithm>
#include <cstdio>
#include <jpeglib.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "windows.h"

std::string TempPath(const std::string& name) { return QxvRootDir() + "/" + name; }

void SaveFile(const std::string& path, const Bytes& bytes) {
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete when the function returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces make the end-of-stream iterator. A file that cannot be opened reads as empty
  // Bytes.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes WritePng(int w, int h, int channels, const Bytes& samples, const Bytes& icc, int depth) {
  std::string path = TempPath("fixture.png");
  FILE* f = fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  // Two channels mean grey plus alpha; any count other than 1, 2 or 3 is written as RGBA.
  const int type = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                   : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
  png_set_IHDR(png, info, w, h, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);  // 300 dpi
  // The profile, like the header and resolution above, must be set before png_write_info, which
  // writes these chunks ahead of the pixel data.
  if (!icc.empty()) png_set_iCCP(png, info, "icc", 0, icc.data(), png_uint_32(icc.size()));
  png_write_info(png, info);
  const int bytes = depth / 8;
  std::vector<uint8_t> row(size_t(w) * channels * bytes);
  for (int y = 0; y < h; ++y) {
    for (int i = 0; i < w * channels; ++i) {
      // Samples stay 8-bit even at depth 16, so the source index ignores the depth; only the
      // output row is twice as wide. A sample of 0x12 becomes the bytes 12 12.
      uint8_t v = samples[size_t(y) * w * channels + i];
      if (bytes == 2) row[size_t(i) * 2] = v, row[size_t(i) * 2 + 1] = v;  // 16-bit big endian v * 257
      else row[size_t(i)] = v;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the buffered tail to disk; LoadFile opens the path separately and would
  // otherwise see a cut-off file.
  fclose(f);
  return LoadFile(path);
}

Bytes WriteJpeg(int w, int h, int channels, const Bytes& samples, const Bytes& icc) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error manager must be in place before jpeg_create_compress, which may already report
  // through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // With a null buffer jpeg_mem_dest allocates and grows its own, and hands over ownership: it is
  // released with free below, after the copy.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = channels;
  c.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 3 ? JCS_RGB : JCS_CMYK;
  // The defaults depend on in_color_space, so that is set first. They also reset the density, so
  // the 200 dpi (unit 1 is dots per inch) has to come after this call.
  jpeg_set_defaults(&c);
  // Quality 100 is still lossy, so decoded samples can differ slightly from the ones given.
  jpeg_set_quality(&c, 100, TRUE);
  c.density_unit = 1;
  c.X_density = c.Y_density = 200;
  jpeg_start_compress(&c, TRUE);
  // libjpeg takes the profile markers only between jpeg_start_compress and the first scanline.
  if (!icc.empty()) jpeg_write_icc_profile(&c, icc.data(), unsigned(icc.size()));
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) + size_t(c.next_scanline) * w * channels;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The pointer and size are final only after jpeg_finish_compress, which flushes the last bytes.
  Bytes result(out, out + size);
  free(out);
  return result;
}

Bytes WriteTiff(int w, int h, int channels, int photometric, bool extraAlpha, const Bytes& samples, const Bytes& icc) {
  std::string path = TempPath("fixture.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(photometric));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  // One row per strip makes every scanline a strip of its own.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(1));
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 150.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 150.0f);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
  // The alpha sample is already counted in channels: RGB with alpha is channels 4, photometric 2
  // and extraAlpha true.
  if (extraAlpha) {
    uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
  }
  if (!icc.empty()) TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
  for (int y = 0; y < h; ++y)
    TIFFWriteScanline(t, const_cast<uint8_t*>(samples.data()) + size_t(y) * w * channels, uint32_t(y), 0);
  TIFFClose(t);
  return LoadFile(path);
}

// Cuts the image into square tiles, row by row. The TIFF format wants the tile side to be a
// multiple of 16.
Bytes WriteTiffTiled(int w, int h, const Bytes& rgb, int tile) {
  std::string path = TempPath("fixture-tiled.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
  TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(tile));
  TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(tile));
  Bytes buffer(size_t(tile) * tile * 3);
  for (int ty = 0; ty < h; ty += tile)
    for (int tx = 0; tx < w; tx += tile) {
      // Tiles are stored at full size even at the right and bottom edges. With w 20 and tile 16,
      // the second tile holds columns 16 to 19 and 12 columns of zeros; clearing keeps the
      // previous tile's pixels out of that padding.
      std::fill(buffer.begin(), buffer.end(), 0);
      for (int y = ty; y < std::min(h, ty + tile); ++y)
        for (int x = tx; x < std::min(w, tx + tile); ++x)
          std::copy_n(rgb.begin() + (size_t(y) * w + x) * 3, 3, buffer.begin() + (size_t(y - ty) * tile + (x - tx)) * 3);
      TIFFWriteTile(t, buffer.data(), uint32_t(tx), uint32_t(ty), 0, 0);
    }
  TIFFClose(t);
  return LoadFile(path);
}

Bytes WriteTiffPlanar(int w, int h, const Bytes& rgb, int rowsPerStrip) {
  std::string path = TempPath("fixture-planar.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_SEPARATE));
  TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(rowsPerStrip));
  Bytes plane(static_cast<size_t>(w));
  // All rows of one channel are written before the next channel starts, because LZW strips have to
  // be filled in sequence. For w 2, the blue sample of pixel (1, 1) comes from index (1 * 2 + 1) *
  // 3 + 2 = 11.
  for (uint16_t c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) plane[size_t(x)] = rgb[(size_t(y) * w + x) * 3 + c];
      TIFFWriteScanline(t, plane.data(), uint32_t(y), c);
    }
  TIFFClose(t);
  return LoadFile(path);
}

Bytes WritePngInterlaced(int w, int h, int channels, const Bytes& samples) {
  std::string path = TempPath("fixture-interlaced.png");
  FILE* f = fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  // There is no grey plus alpha case here, unlike in WritePng: channels is 1, 3 or 4.
  const int type = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
  png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, type, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // libpng keeps these row pointers without copying the pixels, so rows and samples must outlive
  // png_write_png, which makes the seven Adam7 passes over them.
  std::vector<png_bytep> rows;
  for (int y = 0; y < h; ++y) rows.push_back(const_cast<uint8_t*>(samples.data()) + size_t(y) * w * channels);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(f);
  return LoadFile(path);
}

Bytes WriteGif(int w, int h, const Bytes& indexes, const std::vector<uint32_t>& rgbPalette, int transparent) {
  std::string path = TempPath("fixture.gif");
  int error = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
  std::vector<GifColorType> colors;
  // Colours are 0xRRGGBB; the casts keep the low byte, so 0x112233 gives 11, 22, 33.
  for (uint32_t c : rgbPalette) colors.push_back({GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)});
  // giflib accepts only a power of two here, from 2 to 256 colours; for other sizes it returns
  // null.
  ColorMapObject* map = GifMakeMapObject(int(colors.size()), colors.data());
  EGifPutScreenDesc(g, w, h, 8, 0, map);
  // A negative index means no transparency. The control block applies to the image that follows,
  // so it must precede the image descriptor.
  if (transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = transparent;
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
  }
  EGifPutImageDesc(g, 0, 0, w, h, false, nullptr);
  for (int y = 0; y < h; ++y) EGifPutLine(g, const_cast<GifByteType*>(indexes.data()) + size_t(y) * w, w);
  EGifCloseFile(g, &error);
  // The screen descriptor took its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
  return LoadFile(path);
}

namespace {
// Appends the value low byte first, as BMP stores it, whatever the host's byte order: 0x12345678
// becomes 78 56 34 12.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
}  // namespace

Bytes WriteBmp(int w, int h, int bpp, const Bytes& samples, const std::vector<uint32_t>& palette) {
  // Rows are padded to a multiple of 4 bytes. A 24-bit row of 3 pixels has 72 bits: (72 + 31) / 32
  // * 4 = 12 bytes, 9 of pixels and 3 of zeros.
  const uint32_t stride = (uint32_t(w) * bpp + 31) / 32 * 4;
  const uint32_t paletteBytes = uint32_t(palette.size()) * 4;
  const uint32_t off = 14 + 40 + paletteBytes;
  Bytes b = {'B', 'M'};
  Put32(b, off + stride * uint32_t(h));
  Put32(b, 0);
  Put32(b, off);
  Put32(b, 40);
  Put32(b, uint32_t(w));
  Put32(b, uint32_t(h));
  Put16(b, 1);
  Put16(b, uint16_t(bpp));
  Put32(b, 0);
  Put32(b, stride * uint32_t(h));
  Put32(b, 3780);  // 96 dpi
  Put32(b, 3780);
  Put32(b, uint32_t(palette.size()));
  Put32(b, 0);
  // Written low byte first, 0xRRGGBB lands as B, G, R, 0, the order of a BMP palette entry.
  for (uint32_t c : palette) Put32(b, c & 0xFFFFFF);
  const int bytesPerPixel = bpp / 8;
  // A positive height in the header means bottom-up, so the last image row goes first.
  for (int y = h - 1; y >= 0; --y) {
    Bytes row(stride, 0);
    std::memcpy(row.data(), samples.data() + size_t(y) * w * bytesPerPixel, size_t(w) * bytesPerPixel);
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// Accepts only 8-bit samples. If the file does not open, the outputs are left untouched; on a
// later failure the size and a sample buffer have already been set.
bool ReadTiff(const std::string& path, int* w, int* h, int* spp, Bytes* samples) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return false;
  uint32_t width = 0, height = 0;
  uint16_t s = 0, bps = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  // These two tags may be absent from a file; the defaulted getter then supplies the standard
  // value of 1.
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &s);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  *w = int(width), *h = int(height), *spp = s;
  samples->assign(size_t(width) * height * s, 0);
  std::vector<uint8_t> line(size_t(TIFFScanlineSize(t)));
  bool ok = bps == 8;
  for (uint32_t y = 0; ok && y < height; ++y) {
    ok = TIFFReadScanline(t, line.data(), y, 0) >= 0;
    std::memcpy(samples->data() + size_t(y) * width * s, line.data(), size_t(width) * s);
  }
  TIFFClose(t);
  return ok;
}

ComRef<IWICImagingFactory> Factory() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ComRef<IWICImagingFactory> f;
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, f.OutVoid());
  return f;
}

ComRef<IStream> StreamOver(const Bytes& bytes) {
  ComRef<IStream> s;
  CreateStreamOnHGlobal(nullptr, TRUE, s.Out());
  ULONG written = 0;
  // The stream holds its own copy, so the caller's bytes may go away afterwards. Writing leaves
  // the position at the end, hence the seek back to the start for the reader.
  if (!bytes.empty()) s->Write(bytes.data(), ULONG(bytes.size()), &written);
  LARGE_INTEGER zero{};
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  return s;
}

ComRef<IWICBitmapFrameDecode> Decode(IWICImagingFactory* f, const Bytes& bytes, HRESULT* result) {
  ComRef<IWICBitmapDecoder> d;
  ComRef<IWICBitmapFrameDecode> frame;
  // The reference from StreamOver ends with this statement, while metadata is cached on demand, so
  // the decoder has to hold the stream itself.
  HRESULT hr = f->CreateDecoderFromStream(StreamOver(bytes).Get(), nullptr, WICDecodeMetadataCacheOnDemand, d.Out());
  if (SUCCEEDED(hr)) hr = d->GetFrame(0, frame.Out());
  // The caller may pass null for the result; on failure it gets the first failing HRESULT.
  if (result) *result = hr;
  return frame;
}

Bytes Pixels(IWICBitmapSource* s, UINT bitsPerPixel) {
  UINT w = 0, h = 0;
  s->GetSize(&w, &h);
  // Rounds up to whole bytes: 9 pixels at 1 bit take (9 + 7) / 8 = 2 bytes. The caller must pass
  // the depth of the source's format, as it is not checked here.
  UINT stride = (w * bitsPerPixel + 7) / 8;
  Bytes out(size_t(stride) * h);
  // A failed copy is reported as empty Bytes, so a comparison with expected pixels does not match
  // by accident.
  if (FAILED(s->CopyPixels(nullptr, stride, UINT(out.size()), out.data()))) out.clear();
  return out;
}
