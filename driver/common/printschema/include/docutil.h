// Small text helpers and keyword names shared by the ticket and capabilities documents.
#pragma once

#include "heapstring.h"

namespace docutil {

inline constexpr WCHAR kWatermarkFontColor[] = u"PageZVdmWatermarkTextFontColor";
inline constexpr WCHAR kWatermarkFontName[] = u"PageZVdmWatermarkTextFontName";
inline constexpr WCHAR kSeparatePage[] = u"JobZVdmSeparatePage";
inline constexpr WCHAR kPerPageElement[] = u"JobZVdmPerPageSettingListElement";
inline constexpr WCHAR kPerPageElements[] = u"JobZVdmPerPageSettingListElements";

inline bool Empty(const WCHAR* s) { return !s || !*s; }
inline bool Same(const WCHAR* a, const WCHAR* b) {
  if (!a || !b) return false;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Texts joined into a wide string (the exceptions of the string class propagate).
inline HeapStringW Join(const WCHAR* a, const WCHAR* b = nullptr, const WCHAR* c = nullptr,
                        const WCHAR* d = nullptr) {
  HeapStringW s;
  s.EnsureBuffer();
  for (const WCHAR* part : {a, b, c, d})
    if (part) s.Append(part);
  return s;
}

}  // namespace docutil
