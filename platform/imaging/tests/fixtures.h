// Image files for the tests, written by the standard libraries (libpng, libjpeg, libtiff,
// giflib), by a small BMP writer of the test's own, and HD Photo files by the JxrEncApp tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comref.h"
#include "wincodec.h"

using Bytes = std::vector<uint8_t>;

// Pixels are given as 8-bit samples, `channels` per pixel, rows packed.
Bytes WritePng(int w, int h, int channels, const Bytes& samples, const Bytes& icc = {}, int depth = 8);
Bytes WriteJpeg(int w, int h, int channels, const Bytes& samples, const Bytes& icc = {});
// photometric: 1 grey, 2 RGB, 5 CMYK (separated); extraAlpha adds an unassociated alpha sample.
Bytes WriteTiff(int w, int h, int channels, int photometric, bool extraAlpha, const Bytes& samples,
                const Bytes& icc = {});
// 8-bit RGB in other layouts: tiles of `tile` x `tile` pixels, or strips of `rowsPerStrip` rows
// with each channel in a plane of its own (both read through libtiff's RGBA reader).
Bytes WriteTiffTiled(int w, int h, const Bytes& rgb, int tile);
Bytes WriteTiffPlanar(int w, int h, const Bytes& rgb, int rowsPerStrip);
// An 8-bit PNG written interlaced (Adam7).
Bytes WritePngInterlaced(int w, int h, int channels, const Bytes& samples);
Bytes WriteGif(int w, int h, const Bytes& indexes, const std::vector<uint32_t>& rgbPalette, int transparent);
// Bottom-up BMP: 24-bit (samples B,G,R) or 8-bit indexed (samples are indexes).
Bytes WriteBmp(int w, int h, int bpp, const Bytes& samples, const std::vector<uint32_t>& rgbPalette = {});
std::string TempPath(const std::string& name);
void SaveFile(const std::string& path, const Bytes& bytes);
Bytes LoadFile(const std::string& path);
// A TIFF file read back with libtiff: samples per pixel and the packed 8-bit samples.
bool ReadTiff(const std::string& path, int* w, int* h, int* spp, Bytes* samples);

ComRef<IWICImagingFactory> Factory();
ComRef<IStream> StreamOver(const Bytes& bytes);
ComRef<IWICBitmapFrameDecode> Decode(IWICImagingFactory* f, const Bytes& bytes, HRESULT* hr = nullptr);
// The whole source, rows packed without padding.
Bytes Pixels(IWICBitmapSource* s, UINT bitsPerPixel);
