#include "colorchanneldata.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "colorconverter.h"
#include "windows.h"
#include "xdexception.h"

namespace {
constexpr DWORD kBufferSize = 36;

float LoadF(const BYTE* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
void StoreF(BYTE* p, float v) { std::memcpy(p, &v, 4); }
WORD LoadW(const BYTE* p) {
  WORD v;
  std::memcpy(&v, p, 2);
  return v;
}
void StoreW(BYTE* p, WORD v) { std::memcpy(p, &v, 2); }
// A value that is not a number counts as the low end of its range.
float ClampValue(float v, float low, float high) { return std::isnan(v) ? low : std::clamp(v, low, high); }
}  // namespace

int ColorChannelData::BytesPerSample(int type) {
  static const int kBytes[] = {1, 1, 2, 4, 2};  // by sample type 1 to 4
  return type >= 1 && type <= 4 ? kBytes[type] : 4;
}

ColorChannelData::ColorChannelData() : buffer_(new (std::nothrow) BYTE[kBufferSize]()), size_(kBufferSize) {
  if (!buffer_) ThrowXD(E_OUTOFMEMORY);
}

ColorChannelData::ColorChannelData(const ColorChannelData& o) : ColorChannelData() { *this = o; }

ColorChannelData& ColorChannelData::operator=(const ColorChannelData& o) {
  if (this != &o) {
    count_ = o.count_;
    type_ = o.type_;
    kind_ = o.kind_;
    std::memcpy(buffer_.get(), o.buffer_.get(), kBufferSize);
  }
  return *this;
}

void ColorChannelData::Reset(int sampleType) {
  count_ = 0;
  type_ = sampleType;
}

HRESULT ColorChannelData::AppendByte(BYTE value) {
  if (type_ != kByte) return E_INVALIDARG;
  if (count_ >= kMaxChannels) return STRSAFE_E_INSUFFICIENT_BUFFER;
  *Cell(count_++) = value;
  return S_OK;
}

HRESULT ColorChannelData::AppendFloat(float value) {
  if (type_ != kFloat) return E_INVALIDARG;
  if (count_ >= kMaxChannels) return STRSAFE_E_INSUFFICIENT_BUFFER;
  StoreF(Cell(count_++), value);
  return S_OK;
}

HRESULT ColorChannelData::Initialise(int sampleType, int kind, DWORD count, float fill) {
  if (sampleType != kFloat || count > kMaxChannels) return E_INVALIDARG;
  type_ = sampleType;
  kind_ = kind;
  count_ = count;
  for (DWORD i = 0; i < count; ++i) StoreF(Cell(i), fill);
  return S_OK;
}

HRESULT ColorChannelData::Clamp(float low, float high) {
  if (type_ != kFloat) return E_INVALIDARG;
  for (DWORD i = 0; i < count_; ++i) StoreF(Cell(i), ClampValue(LoadF(Cell(i)), low, high));
  return S_OK;
}

HRESULT ColorChannelData::GetAlpha(float* alpha) const {
  if (!alpha) return E_POINTER;
  if (type_ == kFixed) return E_NOTIMPL;
  *alpha = 0.0f;
  if (!HasAlpha() || count_ == 0) return S_OK;
  switch (type_) {
    case kByte: *alpha = *Cell(0) / 255.0f; break;
    case kWord: *alpha = LoadW(Cell(0)) / 65535.0f; break;
    default: *alpha = LoadF(Cell(0)); break;
  }
  return S_OK;
}

HRESULT ColorChannelData::CopyAlphaFrom(const ColorChannelData& source) {
  if (!HasAlpha() || count_ == 0) return S_OK;
  if (type_ == kFixed) return E_NOTIMPL;
  float a = 1.0f;
  if (source.HasAlpha()) {
    HRESULT hr = source.GetAlpha(&a);
    if (FAILED(hr)) return hr;
    a = ClampValue(a, 0.0f, 1.0f);
  }
  switch (type_) {
    case kByte: *Cell(0) = BYTE(a * 255.0f); break;
    case kWord: StoreW(Cell(0), WORD(a * 65535.0f)); break;
    default: StoreF(Cell(0), a); break;
  }
  return S_OK;
}

bool ColorChannelData::Exchangeable() const {
  if (type_ == kFixed || count_ == 0) return false;
  return count_ - (HasAlpha() ? 1 : 0) <= 8;
}

void ColorChannelData::ClampColourCells() {
  if (type_ != kFloat || kind_ == kScRgb) return;
  for (DWORD i = HasAlpha() ? 1 : 0; i < count_; ++i) StoreF(Cell(i), ClampValue(LoadF(Cell(i)), 0.0f, 1.0f));
}

HRESULT ColorChannelData::GetColorType(COLORTYPE* colorType) const {
  if (!colorType) return E_POINTER;
  if (type_ == kFixed) return E_NOTIMPL;
  if (count_ == 0) return E_PENDING;
  const DWORD n = count_ - (HasAlpha() ? 1 : 0);
  if (n > 8) return E_FAIL;
  *colorType = kind_ == kContext ? COLORTYPE(n + 3) : COLOR_RGB;
  return S_OK;
}

HRESULT ColorChannelData::ToColor(COLOR* color, COLORTYPE* colorType) {
  if (!color) return E_POINTER;
  HRESULT hr = GetColorType(colorType);
  if (FAILED(hr)) return hr;
  const DWORD first = HasAlpha() ? 1 : 0;
  const DWORD n = count_ - first;
  ClampColourCells();
  BYTE out[sizeof(COLOR)] = {};
  const BYTE* cells = Cell(first);
  // One loop for each sample type and width, so the channels are converted without a test each.
  if (n <= 4) {
    WORD w[4] = {};
    if (type_ == kByte) {
      for (DWORD c = 0; c < n; ++c) w[c] = WORD(cells[c] * 257u);  // b * 65535 / 255, exactly
    } else if (type_ == kWord) {
      std::memcpy(w, cells, 2 * n);
    } else if (kind_ == kScRgb) {
      for (DWORD c = 0; c < n; ++c) {
        const float v = ClampValue(LoadF(cells + 4 * c), -2.0f, 2.0f);
        w[c] = WORD((v + 2.0f) * 0.25f * 65535.0f);
      }
    } else {
      for (DWORD c = 0; c < n; ++c) w[c] = WORD(LoadF(cells + 4 * c) * 65535.0f);
    }
    std::memcpy(out, w, 2 * n);
  } else if (type_ == kWord) {
    for (DWORD c = 0; c < n; ++c) out[c] = BYTE((LoadW(cells + 2 * c) * 255u + 32767u) / 65535u);  // rounded
  } else if (type_ == kByte) {
    std::memcpy(out, cells, n);
  } else if (kind_ == kScRgb) {
    for (DWORD c = 0; c < n; ++c) {
      const float v = ClampValue(LoadF(cells + 4 * c), -2.0f, 2.0f);
      out[c] = BYTE((v + 2.0f) * 0.25f * 255.0f);
    }
  } else {
    for (DWORD c = 0; c < n; ++c) out[c] = BYTE(LoadF(cells + 4 * c) * 255.0f);
  }
  std::memcpy(color, out, sizeof out);
  return S_OK;
}

HRESULT ColorChannelData::FromColor(const COLOR& color, COLORTYPE colorType) {
  if (type_ == kFixed) return E_NOTIMPL;
  DWORD channels = 0;
  if (colorType == COLOR_RGB) {
    if (kind_ != kSrgb && kind_ != kScRgb) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    channels = 3;
  } else if (colorType >= COLOR_3_CHANNEL && colorType <= COLOR_8_CHANNEL) {
    if (kind_ != kContext) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    channels = DWORD(colorType) - 3;
  } else if (colorType == COLOR_GRAY || colorType == COLOR_XYZ || colorType == COLOR_Yxy || colorType == COLOR_Lab ||
             colorType == COLOR_NAMED) {
    return E_NOTIMPL;
  } else {
    return E_FAIL;
  }
  if (channels != ColorChannelCount()) return E_FAIL;
  BYTE raw[sizeof(COLOR)];
  std::memcpy(raw, &color, sizeof raw);
  BYTE* cells = Cell(HasAlpha() ? 1 : 0);
  // Every branch writes its cells whole; one loop for each sample type and width.
  if (channels <= 4) {
    WORD w[4];
    std::memcpy(w, raw, sizeof w);
    if (type_ == kByte) {
      for (DWORD c = 0; c < channels; ++c) cells[c] = BYTE((w[c] * 255u + 32767u) / 65535u);  // rounded
    } else if (type_ == kWord) {
      std::memcpy(cells, w, 2 * channels);
    } else if (kind_ == kScRgb) {
      for (DWORD c = 0; c < channels; ++c) StoreF(cells + 4 * c, w[c] * 4.0f / 65535.0f - 2.0f);
    } else {
      for (DWORD c = 0; c < channels; ++c) StoreF(cells + 4 * c, w[c] / 65535.0f);
    }
  } else if (type_ == kWord) {
    for (DWORD c = 0; c < channels; ++c) StoreW(cells + 2 * c, WORD(raw[c] * 257u));  // b * 65535 / 255, exactly
  } else if (type_ == kByte) {
    std::memcpy(cells, raw, channels);
  } else if (kind_ == kScRgb) {
    for (DWORD c = 0; c < channels; ++c) StoreF(cells + 4 * c, raw[c] * 4.0f / 255.0f - 2.0f);
  } else {
    for (DWORD c = 0; c < channels; ++c) StoreF(cells + 4 * c, raw[c] / 255.0f);
  }
  return S_OK;
}

float ColorChannelData::FloatAt(DWORD i) const { return i < count_ && type_ == kFloat ? LoadF(Cell(i)) : 0.0f; }
BYTE ColorChannelData::ByteAt(DWORD i) const { return i < count_ && type_ == kByte ? *Cell(i) : 0; }
WORD ColorChannelData::WordAt(DWORD i) const { return i < count_ && type_ == kWord ? LoadW(Cell(i)) : 0; }
void ColorChannelData::SetWord(DWORD i, WORD v) {
  if (i < kMaxChannels && type_ == kWord) {
    StoreW(Cell(i), v);
    count_ = std::max(count_, i + 1);
  }
}

namespace {
// The key's words: the first `count` samples of type T (at most nine), sample i at bits
// 8 x sizeof(T) x i onwards, with `tail4` (the bits of word 4 past the cells) and `word5`. The
// words are put together in registers (the loop is unrolled over the nine places) and each
// stored once, so a look-up that reads them back waits on no store of another width.
template <class T>
void PackKey(const BYTE* cells, DWORD count, uint64_t tail4, uint64_t word5, uint64_t* out) {
  constexpr DWORD kPerWord = 8 / sizeof(T);
  uint64_t w[5] = {0, 0, 0, 0, tail4};
#pragma GCC unroll 9
  for (DWORD i = 0; i < ColorChannelData::kMaxChannels; ++i) {
    if (i < count) {
      T v;
      std::memcpy(&v, cells + i * sizeof(T), sizeof(T));
      w[i / kPerWord] |= uint64_t(v) << (8 * sizeof(T) * (i % kPerWord));
    }
  }
  out[0] = w[0];
  out[1] = w[1];
  out[2] = w[2];
  out[3] = w[3];
  out[4] = w[4];
  out[5] = word5;
}
}  // namespace

bool ColorChannelData::MakeValueKey(const ColorChannelData& target, ChannelValueKey* key) {
  if (!Exchangeable() || !target.Exchangeable()) return false;
  ClampColourCells();
  static_assert(kBufferSize == ChannelValueKey::kCellBytes, "the key holds the whole channel buffer");
  static_assert(ChannelValueKey::kCellBytes == 36, "four whole words and half a word of cells");
  // The cells are read a sample at a time, as they were written. Bytes past the value's
  // channels are zero (the buffer may hold an earlier value's there). Cell byte i is byte i % 8
  // of word i / 8, as in memory on this little-endian layout; bytes 36 to 41 are the source's
  // sample type, kind and count, then the target's.
  const uint64_t tail4 = uint64_t(BYTE(type_)) << 32 | uint64_t(BYTE(kind_)) << 40 | uint64_t(BYTE(count_)) << 48 |
                         uint64_t(BYTE(target.type_)) << 56;
  const uint64_t word5 = uint64_t(BYTE(target.kind_)) | uint64_t(BYTE(target.count_)) << 8;
  switch (BytesPerSample(type_)) {
    case 1: PackKey<uint8_t>(buffer_.get(), count_, tail4, word5, key->words); break;
    case 2: PackKey<uint16_t>(buffer_.get(), count_, tail4, word5, key->words); break;
    default: PackKey<uint32_t>(buffer_.get(), count_, tail4, word5, key->words); break;
  }
  return true;
}

void ColorChannelData::GetColourCells(ChannelValueResult* result) const {
  const DWORD first = HasAlpha() && count_ > 0 ? 1 : 0;
  const size_t bytes = size_t(BytesPerSample(type_));
  const size_t size = std::min(sizeof result->cells, (count_ - first) * bytes);
  result->offset = uint8_t(first * bytes);
  result->size = uint8_t(size);
  // The whole 32 bytes from the offset (at most 4, within the 36-byte buffer): a copy of fixed
  // size; only `size` of them are ever put back.
  static_assert(sizeof result->cells + 4 <= kBufferSize, "the cells from any offset lie within the buffer");
  std::memcpy(result->cells, buffer_.get() + result->offset, sizeof result->cells);
}

namespace {
// Copies n bytes (at most 32) as two fixed-size copies that overlap in the middle: a repeated
// colour's cells are a few bytes, where a copy of variable length costs more than the look-up.
void CopyCells(BYTE* to, const BYTE* from, size_t n) {
  if (n >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}
}  // namespace

void ColorChannelData::SetColourCells(const ChannelValueResult& result) {
  CopyCells(buffer_.get() + result.offset, result.cells, std::min<size_t>(result.size, sizeof result.cells));
}

HRESULT ConvertColorValue(ColorConverter& converter, ColorChannelData& source, ColorChannelData& target,
                          bool useCache) {
  HTRANSFORM transform = nullptr;
  HRESULT hr = converter.GetTransform(&transform);
  if (FAILED(hr)) return hr;
  // A value converted before is answered before its exchange with the COLOR. A value missed
  // keeps where it goes, so storing its result hashes nothing again.
  ChannelValueKey key;
  ChannelValueCache::Slot slot;
  const bool keyed = useCache && source.MakeValueKey(target, &key);
  if (keyed) {
    if (const ChannelValueResult* held = converter.ChannelValues().Find(key, &slot)) {
      target.SetColourCells(*held);
      return S_OK;
    }
  }
  COLOR in{}, out{};
  COLORTYPE inType{}, outType{};
  hr = source.ToColor(&in, &inType);
  // The target's values are placeholders: only its colour type is passed on.
  if (SUCCEEDED(hr)) hr = target.GetColorType(&outType);
  // Straight through the transform just obtained, not through its COLOR-keyed cache: every value
  // that reaches the exchange has a key (a value without one fails above), and the parsed-value
  // table answers its repeats, so a COLOR entry would never be read.
  if (SUCCEEDED(hr)) hr = TranslateOneColor(transform, in, inType, &out, outType);
  if (SUCCEEDED(hr)) hr = target.FromColor(out, outType);
  if (FAILED(hr)) return hr;
  if (keyed) {
    ChannelValueResult result;
    target.GetColourCells(&result);
    converter.ChannelValues().Store(key, result, &slot);
  }
  return S_OK;
}
