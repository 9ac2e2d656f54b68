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

bool ColorChannelData::MakeValueKey(const ColorChannelData& target, ChannelValueKey* key) {
  if (!Exchangeable() || !target.Exchangeable()) return false;
  ClampColourCells();
  static_assert(kBufferSize == ChannelValueKey::kCellBytes, "the key holds the whole channel buffer");
  // The whole buffer, then the bytes past the value's channels zeroed word by word (they may
  // hold an earlier value's channels): each word keeps the bytes of it the value uses, 0 to 8.
  key->words[4] = key->words[5] = 0;
  std::memcpy(key->words, buffer_.get(), kBufferSize);
  const size_t used = size_t(count_) * size_t(BytesPerSample(type_));
  for (size_t w = 0; w < 5; ++w) {
    const size_t kept = used > w * 8 ? std::min<size_t>(used - w * 8, 8) : 0;
    key->words[w] &= kept == 8 ? ~0ull : ~(~0ull << (8 * kept));
  }
  unsigned char* tail = key->Bytes() + ChannelValueKey::kCellBytes;
  tail[0] = BYTE(type_);
  tail[1] = BYTE(kind_);
  tail[2] = BYTE(count_);
  tail[3] = BYTE(target.type_);
  tail[4] = BYTE(target.kind_);
  tail[5] = BYTE(target.count_);
  return true;
}

void ColorChannelData::GetColourCells(ChannelValueResult* result) const {
  const DWORD first = HasAlpha() && count_ > 0 ? 1 : 0;
  const size_t bytes = size_t(BytesPerSample(type_));
  const size_t size = std::min(sizeof result->cells, (count_ - first) * bytes);
  result->offset = uint8_t(first * bytes);
  result->size = uint8_t(size);
  std::memcpy(result->cells, buffer_.get() + result->offset, size);
}

void ColorChannelData::SetColourCells(const ChannelValueResult& result) {
  std::memcpy(buffer_.get() + result.offset, result.cells, result.size);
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
