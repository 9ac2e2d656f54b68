// One colour transform and the keys of the profiles it was built from: rebuilt only when the
// intent, the flags or the profiles' keys change.
#pragma once

#include <string>
#include <vector>

#include "profilehandle.h"

class TransformCache {
 public:
  TransformCache() = default;
  ~TransformCache() { Reset(); }
  TransformCache(const TransformCache&) = delete;
  TransformCache& operator=(const TransformCache&) = delete;

  HRESULT Get(ProfileHandle* const* profiles, DWORD count, DWORD intent, DWORD flags);
  HRESULT GetHandle(HTRANSFORM* out) const;
  void Reset();
  unsigned BuildCount() const { return builds_; }

 private:
  HTRANSFORM handle_ = nullptr;
  DWORD intent_ = INTENT_ABSOLUTE_COLORIMETRIC;
  DWORD flags_ = 0;
  std::vector<std::u16string> keys_;
  unsigned builds_ = 0;
};
