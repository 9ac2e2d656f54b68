// One colour transform and the keys of the profiles it was built from: rebuilt only when the
// intent, the flags or the profiles' keys change. The single colours it translated are kept
// with it and dropped with it.
#pragma once

#include <string>
#include <vector>

#include "channelvaluecache.h"
#include "colorvaluecache.h"
#include "profilehandle.h"

// One colour through `transform`; the ICM's failure as an HRESULT.
HRESULT TranslateOneColor(HTRANSFORM transform, const COLOR& in, COLORTYPE inType, COLOR* out, COLORTYPE outType);

class TransformCache {
 public:
  TransformCache() = default;
  ~TransformCache() { Reset(); }
  TransformCache(const TransformCache&) = delete;
  TransformCache& operator=(const TransformCache&) = delete;

  HRESULT Get(ProfileHandle* const* profiles, DWORD count, DWORD intent, DWORD flags);
  HRESULT GetHandle(HTRANSFORM* out) const;
  // One colour through the current transform (E_PENDING before one is built); a value
  // translated before is answered from the colour cache. `useCache` false always translates.
  HRESULT TranslateColor(const COLOR& in, COLORTYPE inType, COLOR* out, COLORTYPE outType, bool useCache = true);
  void Reset();
  unsigned BuildCount() const { return builds_; }
  const ColorValueCache& ColorValues() const { return values_; }
  // The parsed colour values converted through this transform (see ConvertColorValue).
  ChannelValueCache& ChannelValues() { return channelValues_; }
  const ChannelValueCache& ChannelValues() const { return channelValues_; }

 private:
  HTRANSFORM handle_ = nullptr;
  DWORD intent_ = INTENT_ABSOLUTE_COLORIMETRIC;
  DWORD flags_ = 0;
  std::vector<std::u16string> keys_;
  std::vector<uint64_t> generations_;  // of the profile openings the keys were last checked on
  unsigned builds_ = 0;
  ColorValueCache values_;
  ChannelValueCache channelValues_;
};
