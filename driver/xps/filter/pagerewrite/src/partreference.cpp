/*
 * Turns references in markup into absolute part names and makes names for re-created dictionaries.
 * ResolvePartUri works on a list of path segments, taken from the base part's folder for a
 * relative reference and empty for an absolute one, and joins the result again. References without
 * dot segments take a shorter way that keeps their text.
 */
#include "partreference.h"

#include <vector>

#include "partnamer.h"
#include "texttokens.h"
#include "xdexception.h"

namespace {

bool IsBlank(char16_t c) { return IsBlankChar(c); }

// Empty segments vanish, so "/a//b" gives "a" and "b". Blanks separate segments just as slashes
// do.
std::vector<std::u16string> Segments(std::u16string_view text) {
  return SplitTokens(text, [](char16_t c) { return c == u'/' || IsBlank(c); });
}

std::u16string Joined(const std::vector<std::u16string>& segments) {
  std::u16string out;
  for (const auto& s : segments) out.append(u"/").append(s);
  return out.empty() ? u"/" : out;
}

}  // namespace

HRESULT EnsureLeadingSlash(std::u16string* uri) {
  if (!uri) return E_POINTER;
  if (uri->empty()) return E_INVALIDARG;
  return XDBoundary([&] {
    // A name that already begins with a slash is left untouched, so a repeated call changes
    // nothing.
    if ((*uri)[0] != u'/') {
      std::u16string withSlash(1, u'/');
      withSlash += *uri;
      *uri = std::move(withSlash);
    }
    return S_OK;
  });
}

HRESULT ResolvePartUri(const std::u16string& base, const std::u16string& reference, std::u16string* absolute) {
  if (!absolute) return E_POINTER;
  if (base.empty() || reference.empty()) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    std::u16string_view ref(reference);
    while (!ref.empty() && IsBlank(ref.front())) ref.remove_prefix(1);
    while (!ref.empty() && IsBlank(ref.back())) ref.remove_suffix(1);
    // A reference of blanks alone passes the first test and is refused here, before front() is
    // used.
    if (ref.empty()) return E_INVALIDARG;
    std::vector<std::u16string> segments;
    if (ref.front() != u'/') {
      segments = Segments(base);
      // The base "/Documents/1/Pages/1.fpage" leaves Documents, 1 and Pages.
      if (!segments.empty()) segments.pop_back();  // the base part's own file name
    }
    // This also finds "../", which ends in the same two characters.
    bool dotted = ref.find(u"./") != std::u16string_view::npos;
    if (!dotted) {
      // Plain references keep their text as written after the folder.
      std::u16string out = ref.front() == u'/' ? std::u16string() : (segments.empty() ? std::u16string() : Joined(segments));
      if (ref.front() != u'/') out += u"/";
      out.append(ref);
      *absolute = std::move(out);
      return S_OK;
    }
    // From that base, "../Res/d.dict" drops Pages and adds two segments, giving
    // "/Documents/1/Res/d.dict". An absolute reference starts with no segments, so a leading ".."
    // is refused at once.
    for (auto& s : Segments(ref)) {
      if (s == u".") continue;
      if (s == u"..") {
        if (segments.empty()) return E_INVALIDARG;  // above the package root
        segments.pop_back();
        continue;
      }
      segments.push_back(std::move(s));
    }
    if (segments.empty()) return E_INVALIDARG;  // names no part
    *absolute = Joined(segments);
    return S_OK;
  });
}

HRESULT MakeDictionaryPartName(LPCWSTR tag, std::u16string* name) {
  if (!name) return E_POINTER;
  if (!tag || !*tag) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    std::u16string made;
    HRESULT hr = PartNamer(tag).MakeXmlPartName(PartKindResourceDictionary, &made);
    if (FAILED(hr)) return hr;
    // The slash is added here so that the name has the absolute form used for part names
    // elsewhere.
    std::u16string withSlash(1, u'/');
    withSlash += made;
    *name = std::move(withSlash);
    return S_OK;
  });
}
