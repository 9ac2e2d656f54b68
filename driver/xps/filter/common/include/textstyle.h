// The font style codes and the cluster entries shared by the text-run store, the shaper, the
// font objects and the Glyphs writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "objbase.h"

// Font style codes.
enum TextStyle : int { kStyleRegular = 0, kStyleBold = 1, kStyleItalic = 2, kStyleBoldItalic = 3 };

// A style value from a filter's settings as a style code: 1, 2 and 3 stay, anything else is 0.
inline int MapTextStyle(int value) { return value >= 1 && value <= 3 ? value : kStyleRegular; }

// One cluster of a shaped text: the characters it covers and the glyphs that show them.
struct ClusterEntry {
  uint32_t characters;
  uint32_t glyphs;
};

// E_PENDING: asked for a result that was not (yet) produced.
inline constexpr long kTextPending = static_cast<long>(0x8000000AL);

// A copy of the first count elements for a caller, who frees it with CoTaskMemFree.
template <class T>
HRESULT CopyToCaller(const std::vector<T>& from, size_t count, T** out, UINT* n) {
  if (!out || !n) return E_POINTER;
  *out = nullptr;
  *n = 0;
  if (count > from.size()) return E_UNEXPECTED;
  T* p = static_cast<T*>(CoTaskMemAlloc(count ? count * sizeof(T) : 1));
  if (!p) return E_OUTOFMEMORY;
  if (count) memcpy(p, from.data(), count * sizeof(T));
  *out = p;
  *n = static_cast<UINT>(count);
  return S_OK;
}
