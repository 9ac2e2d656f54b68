// One colour value of up to nine channels (alpha first when there is one) and its exchange with
// the ICM COLOR union.
#pragma once

#include <memory>

#include "channelvaluecache.h"
#include "icm.h"

class ColorConverter;

class ColorChannelData {
 public:
  enum SampleType { kByte = 1, kWord = 2, kFloat = 3, kFixed = 4 };
  enum Kind { kSrgb = 0, kScRgb = 1, kContext = 2 };
  static constexpr DWORD kMaxChannels = 9;

  // The 36-byte buffer is allocated here; failing that is E_OUTOFMEMORY thrown as CXDException.
  ColorChannelData();
  ColorChannelData(const ColorChannelData& other);
  ColorChannelData& operator=(const ColorChannelData& other);

  void Reset(int sampleType);
  void SetKind(int kind) { kind_ = kind; }
  int GetKind() const { return kind_; }
  DWORD GetChannelCount() const { return count_; }
  int GetSampleType() const { return type_; }
  bool HasAlpha() const { return kind_ == kContext || count_ == 4; }
  DWORD ColorChannelCount() const { return HasAlpha() && count_ > 0 ? count_ - 1 : count_; }

  HRESULT AppendByte(BYTE value);
  HRESULT AppendFloat(float value);
  HRESULT Initialise(int sampleType, int kind, DWORD count, float fill);
  HRESULT Clamp(float low, float high);
  HRESULT GetAlpha(float* alpha) const;
  HRESULT CopyAlphaFrom(const ColorChannelData& source);
  // The colour type ToColor gives this value, and its failures, without the exchange.
  HRESULT GetColorType(COLORTYPE* type) const;
  // Float values outside their range are clamped in the value itself, as they are written out.
  HRESULT ToColor(COLOR* color, COLORTYPE* type);
  HRESULT FromColor(const COLOR& color, COLORTYPE type);

  // The cache key of this value converted into `target` (a value the caller initialised as for
  // FromColor). The colour channels are first clamped in the value as ToColor clamps them, so
  // the key holds exactly what the exchange reads. False, with nothing changed, when ToColor
  // would fail for either value.
  bool MakeValueKey(const ColorChannelData& target, ChannelValueKey* key);
  // The colour channels (past the alpha) as FromColor left them, and their restoring.
  void GetColourCells(ChannelValueResult* result) const;
  void SetColourCells(const ChannelValueResult& result);

  // Raw channel access (for the colour rewrite and tests).
  float FloatAt(DWORD i) const;
  BYTE ByteAt(DWORD i) const;
  WORD WordAt(DWORD i) const;
  void SetWord(DWORD i, WORD v);

 private:
  static int BytesPerSample(int type);
  // Whether ToColor reads this value (a sample type it knows, one to eight colour channels).
  bool Exchangeable() const;
  // Float colour channels of the kinds that are 0 to 1 clamped in place (not scRGB's -2 to 2).
  void ClampColourCells();
  BYTE* Cell(DWORD i) const { return buffer_.get() + i * BytesPerSample(type_); }

  DWORD count_ = 0;
  int type_ = kFloat;
  std::unique_ptr<BYTE[]> buffer_;
  DWORD size_ = 0;
  int kind_ = kSrgb;
};

// Converts one colour through the converter's transform into the target (initialised by the
// caller with the channel count and kind it wants: its values are placeholders). A value the
// transform translated before comes from its table of converted values (ChannelValues) unless
// `useCache` is false.
HRESULT ConvertColorValue(ColorConverter& converter, ColorChannelData& source, ColorChannelData& target,
                          bool useCache = true);
