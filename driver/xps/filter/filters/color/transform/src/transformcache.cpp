/*
 * Keeps one colour transform for a chain of open profiles and rebuilds it only when the intent,
 * the flags or the profiles change. Get compares opening generations first, then the keys, and
 * builds only if both differ. Colours already translated belong to the transform, so Reset drops
 * them together with it. Get has to succeed before GetHandle or TranslateColor, which otherwise
 * return E_PENDING.
 */
#include "transformcache.h"

HRESULT TransformCache::Get(ProfileHandle* const* profiles, DWORD count, DWORD intent, DWORD flags) {
  if (intent > INTENT_ABSOLUTE_COLORIMETRIC) return E_INVALIDARG;
  // Reset empties handle_, which forces the rebuild further down even if the profiles are the
  // same.
  if (intent != intent_ || flags != flags_) {
    intent_ = intent;
    flags_ = flags;
    Reset();
  }
  if (!profiles) return E_POINTER;
  bool rebuild = !handle_ || keys_.empty() || keys_.size() != count;
  // The same openings as last time: nothing to compare (every colour of a page asks).
  bool sameOpenings = !rebuild && generations_.size() == count;
  for (DWORD i = 0; sameOpenings && i < count; ++i)
    sameOpenings = profiles[i] && profiles[i]->Generation() != 0 && profiles[i]->Generation() == generations_[i];
  if (sameOpenings) return S_OK;
  // A profile closed and opened again has a new generation but an equal key, so the costly rebuild
  // is avoided.
  for (DWORD i = 0; !rebuild && i < count; ++i) rebuild = !profiles[i] || profiles[i]->Key() != keys_[i];
  if (!rebuild) {
    // Reopened under the same keys: the transform stands; remember these openings.
    generations_.assign(count, 0);
    for (DWORD i = 0; i < count; ++i) generations_[i] = profiles[i]->Generation();
    return S_OK;
  }
  Reset();
  std::vector<HPROFILE> handles(count);
  for (DWORD i = 0; i < count; ++i) {
    if (!profiles[i]) return E_POINTER;
    keys_.push_back(profiles[i]->Key());
    HRESULT hr = profiles[i]->GetHandle(&handles[i]);
    // keys_ may be partly filled here. That does no harm, because handle_ is still null and the
    // next Get starts over.
    if (FAILED(hr)) return hr;
  }
  for (DWORD i = 0; i < count; ++i) generations_.push_back(profiles[i]->Generation());
  DWORD intents[1] = {intent};
  handle_ = CreateMultiProfileTransform(handles.data(), count, intents, 1, flags, INDEX_DONT_CARE);
  if (!handle_) {
    DWORD e = GetLastError();
    return e ? HRESULT_FROM_WIN32(e) : E_FAIL;
  }
  ++builds_;
  return S_OK;
}

HRESULT TransformCache::GetHandle(HTRANSFORM* out) const {
  if (!out) return E_POINTER;
  if (!handle_) return E_PENDING;
  *out = handle_;
  return S_OK;
}

HRESULT TranslateOneColor(HTRANSFORM transform, const COLOR& in, COLORTYPE inType, COLOR* out, COLORTYPE outType) {
  // TranslateColors takes a non-const input pointer, so it is given a copy.
  COLOR input = in;
  if (TranslateColors(transform, &input, 1, inType, out, outType)) return S_OK;
  DWORD e = GetLastError();
  return e ? HRESULT_FROM_WIN32(e) : E_FAIL;
}

HRESULT TransformCache::TranslateColor(const COLOR& in, COLORTYPE inType, COLOR* out, COLORTYPE outType,
                                       bool useCache) {
  if (!out) return E_POINTER;
  if (!handle_) return E_PENDING;
  if (useCache && values_.Find(in, inType, outType, out)) return S_OK;
  HRESULT hr = TranslateOneColor(handle_, in, inType, out, outType);
  if (FAILED(hr)) return hr;
  if (useCache) values_.Store(in, inType, outType, *out);
  return S_OK;
}

void TransformCache::Reset() {
  if (handle_) DeleteColorTransform(handle_);
  handle_ = nullptr;
  keys_.clear();
  generations_.clear();
  values_.Clear();
  channelValues_.Clear();
}
