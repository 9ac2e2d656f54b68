// Colour transforms over LittleCMS, and the translation of single colours and of bitmaps.
#include <cstring>
#include <memory>
#include <vector>

#include "colorobjects.h"
#include "layouts.h"

namespace qxvcolor {
namespace {

cmsUInt32Number LcmsFlags(DWORD flags) {
  cmsUInt32Number f = 0;
  switch (flags & 0xFFFF) {
    // The best mode evaluates the whole chain for every colour: a precalculated grid over the
    // input space would sample the scRGB encoding (a quarter of the word range) too coarsely.
    case BEST_MODE: f |= cmsFLAGS_NOOPTIMIZE; break;
    case PROOF_MODE: f |= cmsFLAGS_LOWRESPRECALC; break;
    default: break;
  }
  return f;
}

// The colour space that leaves the last profile of a chain.
cmsColorSpaceSignature OutputSpaceOf(const ProfileObject& p) {
  return (p.deviceClass == cmsSigLinkClass || p.deviceClass == cmsSigAbstractClass) ? p.pcs : p.space;
}

void DestroyTransform(TransformObject* t) {
  for (auto& [key, x] : t->byChannels) cmsDeleteTransform(x);
  for (auto& [key, x] : t->byFormats) cmsDeleteTransform(x);
  for (cmsHPROFILE p : t->chain) cmsCloseProfile(p);
  delete t;
}

inline cmsUInt32Number Format16(int channels) { return CHANNELS_SH(channels) | BYTES_SH(2); }

// Named colours are not offered; other layouts must suit the chain's input and output spaces.
bool LayoutsSuit(const TransformObject* t, SpaceKind in, SpaceKind out) {
  if (in == SpaceKind::Named || out == SpaceKind::Named) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  if (!SpaceSuits(in, t->inputSpace) || !SpaceSuits(out, t->outputSpace)) {
    SetLastError(ERROR_COLORSPACE_MISMATCH);
    return false;
  }
  return true;
}

bool CheckedMul(size_t a, size_t b, size_t* out) { return !__builtin_mul_overflow(a, b, out); }

}  // namespace

cmsHTRANSFORM TransformFor(TransformObject* t, int inChannels, int outChannels) {
  if (t->primary && inChannels == t->primaryIn && outChannels == t->primaryOut) return t->primary;
  std::lock_guard<std::mutex> g(t->lock);
  auto key = std::make_pair(inChannels, outChannels);
  auto it = t->byChannels.find(key);
  if (it != t->byChannels.end()) return it->second;
  std::vector<cmsBool> bpc(t->chain.size(), FALSE);
  std::vector<cmsFloat64Number> adaptation(t->chain.size(), 1.0);
  cmsHTRANSFORM x = cmsCreateExtendedTransform(
      nullptr, static_cast<cmsUInt32Number>(t->chain.size()), t->chain.data(), bpc.data(), t->intents.data(),
      adaptation.data(), nullptr, 0, Format16(inChannels), Format16(outChannels), t->lcmsFlags);
  if (!x) {
    SetLastError(ERROR_INVALID_TRANSFORM);
    return nullptr;
  }
  t->byChannels.emplace(key, x);
  return x;
}

cmsHTRANSFORM TransformForFormats(TransformObject* t, cmsUInt32Number in, cmsUInt32Number out) {
  std::lock_guard<std::mutex> g(t->lock);
  auto key = std::make_pair(in, out);
  auto it = t->byFormats.find(key);
  if (it != t->byFormats.end()) return it->second;
  std::vector<cmsBool> bpc(t->chain.size(), FALSE);
  std::vector<cmsFloat64Number> adaptation(t->chain.size(), 1.0);
  // Eight-bit pixels have 256 levels a channel, which LittleCMS's own 8-bit optimisation (a
  // precalculated grid with prelinearisation) renders within one level of evaluating the chain for
  // each pixel, at a fraction of the time: the best mode is optimised here as for the other modes.
  cmsUInt32Number flags = t->lcmsFlags;
  if (flags & cmsFLAGS_NOOPTIMIZE) flags = flags & ~cmsUInt32Number(cmsFLAGS_NOOPTIMIZE);
  cmsHTRANSFORM x = cmsCreateExtendedTransform(nullptr, static_cast<cmsUInt32Number>(t->chain.size()), t->chain.data(),
                                               bpc.data(), t->intents.data(), adaptation.data(), nullptr, 0, in, out,
                                               flags);
  if (!x) {
    SetLastError(ERROR_INVALID_TRANSFORM);
    return nullptr;
  }
  t->byFormats.emplace(key, x);
  return x;
}

namespace {
// The LittleCMS format of an 8-bit layout whose colour channels fill the pixel in order or in
// reverse (RGB and BGR triplets, grey, the CMYK quads): LittleCMS then reads and writes the rows
// itself, with its 8-bit optimisations. False for every other layout.
bool LittleCmsFormat8(const BitmapLayout& l, cmsUInt32Number* format) {
  if (l.layout != SampleLayout::U8 || l.extraSlot != kNoSlot || l.bytesPerPixel != l.channels) return false;
  bool inOrder = true, reversed = true;
  for (int c = 0; c < l.channels; ++c) {
    inOrder = inOrder && l.slot[c] == c;
    reversed = reversed && l.slot[c] == l.channels - 1 - c;
  }
  if (!inOrder && !reversed) return false;
  *format = CHANNELS_SH(l.channels) | BYTES_SH(1) | (inOrder ? 0 : DOSWAP_SH(1));
  return true;
}
}  // namespace

}  // namespace qxvcolor

using namespace qxvcolor;

HTRANSFORM WINAPI CreateMultiProfileTransform(PHPROFILE profiles, DWORD profileCount, PDWORD intents,
                                              DWORD intentCount, DWORD flags, DWORD) {
  if (!profiles || profileCount == 0 || profileCount > 255 || !intents || intentCount == 0 ||
      (intentCount != 1 && intentCount != profileCount)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto t = std::unique_ptr<TransformObject, void (*)(TransformObject*)>(new TransformObject, DestroyTransform);
  t->lcmsFlags = LcmsFlags(flags);
  for (DWORD i = 0; i < profileCount; ++i) {
    ProfileObject* p = LookUpProfile(profiles[i]);
    if (!p) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    DWORD intent = intents[intentCount == 1 ? 0 : i];
    if (intent > INTENT_ABSOLUTE_COLORIMETRIC) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // The transform keeps its own copy, so the caller may close its handle at once.
    cmsHPROFILE copy = cmsOpenProfileFromMem(p->bytes.data(), static_cast<cmsUInt32Number>(p->bytes.size()));
    if (!copy) {
      SetLastError(ERROR_INVALID_PROFILE);
      return nullptr;
    }
    t->chain.push_back(copy);
    t->intents.push_back(intent);
    if (i == 0) t->inputSpace = p->space;
    if (i + 1 == profileCount) t->outputSpace = OutputSpaceOf(*p);
  }
  const int nIn = ChannelsOf(t->inputSpace), nOut = ChannelsOf(t->outputSpace);
  cmsHTRANSFORM primary = nIn && nOut ? TransformFor(t.get(), nIn, nOut) : nullptr;
  if (!primary) {
    SetLastError(ERROR_INVALID_TRANSFORM);
    return nullptr;
  }
  // Set before the object is registered (under the registry's lock): every thread that finds the
  // handle sees it.
  t->primaryIn = nIn;
  t->primaryOut = nOut;
  t->primary = primary;
  TransformObject* raw = t.release();
  RegisterTransform(raw);
  return raw;
}

BOOL WINAPI DeleteColorTransform(HTRANSFORM transform) {
  auto* t = static_cast<TransformObject*>(transform);
  if (!t || !UnregisterTransform(t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DestroyTransform(t);
  return TRUE;
}

BOOL WINAPI TranslateColors(HTRANSFORM transform, PCOLOR input, DWORD count, COLORTYPE inputType, PCOLOR output,
                            COLORTYPE outputType) {
  TransformObject* t = LookUpTransform(transform);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const ColorTypeLayout* in = FindColorType(inputType);
  const ColorTypeLayout* out = FindColorType(outputType);
  if (!input || !output || count == 0 || !in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!LayoutsSuit(t, in->space, out->space)) return FALSE;
  cmsHTRANSFORM x = TransformFor(t, in->channels, out->channels);
  if (!x) return FALSE;
  for (DWORD i = 0; i < count; ++i) {
    // Word channels (up to four) are the COLOR's own words; byte channels (five to eight) are
    // widened and narrowed.
    uint16_t src[8] = {}, dst[8] = {};
    if (in->bytes) {
      uint8_t raw[sizeof(COLOR)];
      std::memcpy(raw, &input[i], sizeof raw);
      for (int c = 0; c < in->channels; ++c) src[c] = static_cast<uint16_t>(raw[c] * 257u);
    } else {
      // The four words a COLOR holds, whatever the count: the transform reads only its own
      // channels, and a copy of fixed size costs less than one of the channels' length.
      static_assert(sizeof(COLOR) >= 8, "a COLOR holds four words");
      std::memcpy(src, &input[i], 8);
    }
    cmsDoTransform(x, src, dst, 1);
    uint8_t result[sizeof(COLOR)] = {};
    if (out->bytes) {
      for (int c = 0; c < out->channels; ++c) result[c] = static_cast<uint8_t>((dst[c] * 255u + 32767u) / 65535u);
    } else {
      std::memcpy(result, dst, 8);  // the words past the channels are the zeros dst starts with
    }
    std::memcpy(&output[i], result, sizeof result);
  }
  return TRUE;
}

BOOL WINAPI TranslateBitmapBits(HTRANSFORM transform, PVOID inputBits, BMFORMAT inputFormat, DWORD width,
                                DWORD height, DWORD inputStride, PVOID outputBits, BMFORMAT outputFormat,
                                DWORD outputStride, PBMCALLBACKFN callback, LPARAM callbackData) {
  TransformObject* t = LookUpTransform(transform);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const BitmapLayout* in = FindBitmapLayout(inputFormat);
  const BitmapLayout* out = FindBitmapLayout(outputFormat);
  if (!inputBits || !outputBits || !in || !out || width == 0 || height == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!LayoutsSuit(t, in->space, out->space)) return FALSE;
  // Row sizes: stride 0 is the row's bytes rounded up to a multiple of four.
  size_t inRow = 0, outRow = 0, inChannels = 0, outChannels = 0;
  if (!CheckedMul(width, in->bytesPerPixel, &inRow) || !CheckedMul(width, out->bytesPerPixel, &outRow) ||
      !CheckedMul(width, in->channels, &inChannels) || !CheckedMul(width, out->channels, &outChannels) ||
      inRow > 0xFFFFFFF0u || outRow > 0xFFFFFFF0u) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return FALSE;
  }
  const size_t inStride = inputStride ? inputStride : (inRow + 3) & ~size_t(3);
  const size_t outStride = outputStride ? outputStride : (outRow + 3) & ~size_t(3);
  if (inStride < inRow || outStride < outRow) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* inBytes = static_cast<const uint8_t*>(inputBits);
  auto* outBytes = static_cast<uint8_t*>(outputBits);
  cmsUInt32Number inFormat = 0, outFormat = 0;
  if (LittleCmsFormat8(*in, &inFormat) && LittleCmsFormat8(*out, &outFormat)) {
    // The formats name the colour spaces too: LittleCMS optimises only transforms whose formats say them.
    inFormat |= COLORSPACE_SH(static_cast<cmsUInt32Number>(_cmsLCMScolorSpace(t->inputSpace)));
    outFormat |= COLORSPACE_SH(static_cast<cmsUInt32Number>(_cmsLCMScolorSpace(t->outputSpace)));
    cmsHTRANSFORM x8 = TransformForFormats(t, inFormat, outFormat);
    if (!x8) return FALSE;
    for (DWORD y = 0; y < height; ++y) {
      cmsDoTransform(x8, inBytes + y * inStride, outBytes + y * outStride, width);
      if (callback && !callback(y + 1, height, callbackData)) {
        SetLastError(ERROR_CANCELLED);
        return FALSE;
      }
    }
    return TRUE;
  }
  cmsHTRANSFORM x = TransformFor(t, in->channels, out->channels);
  if (!x) return FALSE;
  std::vector<uint16_t> src, dst, alpha;
  try {
    src.resize(inChannels);
    dst.resize(outChannels);
    if (in->extraIsAlpha) alpha.assign(width, 65535);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  for (DWORD y = 0; y < height; ++y) {
    UnpackRow(*in, inBytes + y * inStride, width, src.data(), alpha.empty() ? nullptr : alpha.data());
    cmsDoTransform(x, src.data(), dst.data(), width);
    PackRow(*out, dst.data(), alpha.empty() ? nullptr : alpha.data(), width, outBytes + y * outStride);
    if (callback && !callback(y + 1, height, callbackData)) {
      SetLastError(ERROR_CANCELLED);
      return FALSE;
    }
  }
  return TRUE;
}
