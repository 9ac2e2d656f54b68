// The manifest records a form-print job accepts: a name becomes a part name of the job's
// package, so only names of the writer's own pattern pass, never a path of the reader's choice.
#include <set>
#include <string_view>

#include "formfile.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAlnum(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// One number of the base name: an optional "-" (a tick count past its signed range) and 1 to 20
// digits. Advances at past it.
bool Number(std::u16string_view s, size_t* at) {
  size_t i = *at;
  if (i < s.size() && s[i] == u'-') ++i;
  size_t start = i;
  while (i < s.size() && IsDigit(s[i]) && i - start < 20) ++i;
  if (i == start) return false;
  *at = i;
  return true;
}

// "ZVForm_<tag>_<n>_<n>_<n>"; at is left after it.
bool BaseName(std::u16string_view s, std::u16string_view tag, size_t* at) {
  std::u16string head = u"ZVForm_" + std::u16string(tag) + u"_";
  if (s.substr(0, head.size()) != head) return false;
  size_t i = head.size();
  for (int n = 0; n < 3; ++n) {
    if (n > 0) {
      if (i >= s.size() || s[i] != u'_') return false;
      ++i;
    }
    if (!Number(s, &i)) return false;
  }
  *at = i;
  return true;
}

// "." and 1 to 16 letters or digits, to the end.
bool Extension(std::u16string_view s) {
  if (s.size() < 2 || s.size() > 17 || s[0] != u'.') return false;
  for (size_t i = 1; i < s.size(); ++i)
    if (!IsAlnum(s[i])) return false;
  return true;
}

// A font's file name: letters, digits, "-" and "_" with exactly one "." that is neither first
// nor last; at most 255 characters.
bool FontFileName(std::u16string_view s) {
  if (s.empty() || s.size() > 255) return false;
  size_t dots = 0;
  for (char16_t c : s) {
    if (c == u'.') ++dots;
    else if (!IsAlnum(c) && c != u'-' && c != u'_') return false;
  }
  return dots == 1 && s.front() != u'.' && s.back() != u'.';
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

struct KindTypes {
  int kind;
  const char16_t* types[4];
};
// The content types each kind is recorded with: the image and font types the package reports,
// the dictionary and colour-profile types the writer writes.
constexpr KindTypes kContentTypes[] = {
    {FormPartImage, {u"image/png", u"image/jpeg", u"image/tiff", u"image/vnd.ms-photo"}},
    {FormPartFont, {u"application/vnd.ms-opentype", u"application/vnd.ms-package.obfuscated-opentype", nullptr, nullptr}},
    {FormPartObfuscatedFont, {u"application/vnd.ms-package.obfuscated-opentype", u"application/vnd.ms-opentype", nullptr, nullptr}},
    {FormPartResourceDictionary, {kFormDictionaryContentType, nullptr, nullptr, nullptr}},
    {FormPartColorProfile, {kFormColorProfileContentType, nullptr, nullptr, nullptr}},
};

}  // namespace

bool IsFormArchivePartName(const std::u16string& name, int kind, bool first) {
  std::u16string_view s(name);
  size_t at = 0;
  if (first) {
    if (kind != FormPartResourceDictionary) return false;
    if (EqualsNoCase(s, u"form.xml")) return true;
    return BaseName(s, u"RD", &at) && s.substr(at) == u".xml";
  }
  switch (kind) {
    case FormPartImage:
    case FormPartFont:
    case FormPartColorProfile:
      return BaseName(s, u"GP", &at) && (at == s.size() || Extension(s.substr(at)));
    case FormPartObfuscatedFont:
      return BaseName(s, u"GP", &at) && at < s.size() && s[at] == u'/' && FontFileName(s.substr(at + 1));
    case FormPartResourceDictionary:
      if (BaseName(s, u"RD", &at)) return s.substr(at) == u".xml";
      return BaseName(s, u"GP", &at) && (at == s.size() || Extension(s.substr(at)));
    default:
      return false;
  }
}

bool IsFormPartContentType(int kind, const std::u16string& contentType) {
  for (const auto& row : kContentTypes) {
    if (row.kind != kind) continue;
    for (const char16_t* type : row.types)
      if (type && contentType == type) return true;
  }
  return false;
}

HRESULT CheckFormManifest(const std::vector<FormManifestRecord>& records) {
  if (records.empty()) return E_FAIL;
  std::set<std::u16string> seen;
  for (size_t i = 0; i < records.size(); ++i) {
    const FormManifestRecord& r = records[i];
    if (!IsFormArchivePartName(r.name, r.kind, i == 0) || !IsFormPartContentType(r.kind, r.contentType)) return E_FAIL;
    std::u16string folded = r.name;
    for (auto& c : folded)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (!seen.insert(folded).second) return E_FAIL;
  }
  return S_OK;
}
