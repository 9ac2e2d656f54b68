// How each bitmap format of TranslateBitmapBits and each colour type of TranslateColors lays out
// its channels, which colour spaces it may stand for, and the row and colour codecs between
// those layouts and the 16-bit channels the transforms work on.
#pragma once

#include <lcms2.h>

#include <cstdint>

#include "icm.h"

namespace qxvcolor {

enum class SampleLayout : uint8_t {
  Packed555,  // one 16-bit word, five bits a channel, top bit unused
  Packed565,  // one 16-bit word, 5-6-5 bits
  Packed10,   // one 32-bit word, ten bits a channel, top two bits unused
  U8,
  U16,
  Float32,    // scRGB: linear light, -2.0 to 2.0 usable
  Fixed2Dot13,  // scRGB as signed 2.13 fixed point in 16 bits
  NamedIndex,
};

// Which colour spaces a layout may carry.
enum class SpaceKind : uint8_t { Rgb, Xyz, Yxy, Lab, Any3, Gray, Cmyk, Any5, Any6, Any7, Any8, Named };

inline constexpr int kNoSlot = -1;

struct BitmapLayout {
  DWORD format;
  SampleLayout layout;
  uint8_t bytesPerPixel;
  uint8_t channels;   // colour channels
  int8_t slot[8];     // sample index of each colour channel in the pixel; bit shift for packed words
  int8_t extraSlot;   // sample index of the filler or alpha channel, kNoSlot when none
  bool extraIsAlpha;
  SpaceKind space;
};

// The 38 bitmap formats, in the order of the enumeration.
extern const BitmapLayout kBitmapLayouts[38];
const BitmapLayout* FindBitmapLayout(DWORD format);

// Whether a layout or colour type of `kind` may carry colours of `space`.
bool SpaceSuits(SpaceKind kind, cmsColorSpaceSignature space);

// Unpacks `width` pixels into 16-bit channels (channels per pixel as the layout says) and, when
// the layout carries an alpha, its values as 16-bit fractions into alpha (else alpha is untouched).
void UnpackRow(const BitmapLayout& layout, const uint8_t* row, uint32_t width, uint16_t* channels, uint16_t* alpha);
// Packs 16-bit channels into the layout; an alpha slot receives alpha[i] (opaque when alpha is
// null), a filler slot zero.
void PackRow(const BitmapLayout& layout, const uint16_t* channels, const uint16_t* alpha, uint32_t width,
             uint8_t* row);

struct ColorTypeLayout {
  COLORTYPE type;
  uint8_t channels;
  bool bytes;  // channels are the bytes of hifi (five to eight channels); else 16-bit words
  SpaceKind space;
};
const ColorTypeLayout* FindColorType(COLORTYPE type);

}  // namespace qxvcolor
