// The two fixed tables of the image translation: how each imaging pixel format is read (the
// format it is converted to first, the ICM bitmap format that describes it, whether its rows are
// repacked, its channels, alpha position and sample kind) and the ICM bitmap formats.
#pragma once

#include "icm.h"
#include "wincodec.h"

struct PixelFormatRow {
  const GUID* format;
  DWORD working;   // row index of the format an image is converted to before translation
  DWORD icm;       // index into kBitmapFormatTable
  DWORD repack;    // 1: rows are repacked into the ICM layout
  DWORD channels;
  DWORD alphaPosition;  // 0 when there is none
  DWORD sampleKind;     // 1 u8, 2 u16, 3 float, 4 signed 2.13 fixed in 16 bits
};
inline constexpr DWORD kPixelFormatRows = 66;
extern const PixelFormatRow kPixelFormatTable[kPixelFormatRows];

struct BitmapFormatRow {
  BMFORMAT format;
  DWORD channels;
  DWORD sampleKind;
};
inline constexpr DWORD kBitmapFormatRows = 38;
extern const BitmapFormatRow kBitmapFormatTable[kBitmapFormatRows];

// Bytes per sample of sample kinds 1 to 4 (0 for anything else).
DWORD BytesPerSampleKind(DWORD kind);
// The row of a pixel-format GUID; -1 when it is not in the table.
int FindPixelFormatRow(REFGUID format);
// Whether a row is in the set of formats with alpha used for choosing formats.
bool RowHasAlpha(DWORD row);

// The system profile an image of a working format (a row) is authored in when it carries none:
// "sRGB Color Space Profile.icm" for the 8- and 16-bit RGB and grey rows, "xdwscRGB.icc" for the
// float and fixed-point rows, "xdCMYKPrinter.icc" for the CMYK rows; null for the n-channel rows.
LPCWSTR SystemProfileForFormat(DWORD row);

// Row indexes the image conversion names.
enum PixelFormatIndex : DWORD {
  kPf8bppGray = 8,
  kPf24bppBGR = 12,
  kPf24bppRGB = 13,
  kPf32bppBGRA = 15,
  kPf64bppRGBA = 22,
  kPf96bppRGBFixedPoint = 24,
  kPf128bppRGBFloat = 27,
  kPf32bppCMYK = 28,
  kPf40bppCMYKAlpha = 52,
};
