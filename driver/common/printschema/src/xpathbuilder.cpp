/*
 * Builds an XPath expression as text, one step at a time, and hands it out as a BSTR. The append
 * methods check the caller's names, then pass a template index and up to two texts to AppendStep,
 * which adds the filled template to the end of m_path. Steps therefore apply in call order, and
 * GetPath can be called at any point. The element prefix given at construction goes into each
 * element name, and without it every append fails with E_FAIL.
 */
#include "xpathbuilder.h"

#include <array>
#include <iterator>
#include <new>

#include "heapstring.h"

// Callers pick a row by its literal index, so reordering or inserting rows changes the paths they
// build. The first %s of a row is always the element prefix.
const WCHAR* const CXPathBuilder::kTemplates[15] = {
    u"//%sFeature[@name = \"%s\"]",
    u"//%sProperty[@name = \"%s\"]",
    u"//%sScoredProperty[@name = \"%s\"]",
    u"//%sParameterRef[@name = \"%s\"]",
    u"//%sParameterInit[@name = \"%s\"]",
    u"/%sOption",
    u"/%sOption[@name = \"%s%s\"]",
    u"/%sScoredProperty[@name = \"%sOptionName\"]/%sValue",
    u"/%sValue",
    u" | ",
    u"//%s%s[@name = \"%s\"]",
    u"//%sParameterDef[@name = \"%sDef\"]",
    u"//%sFeature[contains(@name, \"%s\")]",
    u"//%sParameterDef[contains(@name, \"%s\")]",
    u"//%sParameterInit[contains(@name, \"%s\")]",
};

namespace {

// Judges single UTF-16 units: both halves of a surrogate pair lie above 0xC0 and pass. The colon
// is left out here because IsSafeXPathName counts it.
constexpr bool IsNameStart(WCHAR c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

constexpr bool IsNameChar(WCHAR c) {
  return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7;
}

// A string_view must not be built from a null pointer, so null becomes empty text.
std::u16string_view View(const WCHAR* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// A prefix and a name as the one text they form in a predicate.
std::u16string Qualified(const WCHAR* prefix, const WCHAR* name) {
  std::u16string text(View(prefix));
  text += View(name);
  return text;
}

}  // namespace

namespace {
// What each ASCII unit may be in a name, as IsNameStart and IsNameChar answer for it: one look
// in a table for the units names are made of.
constexpr unsigned char kBeginsName = 1, kInName = 2;
// For example 'A' holds 3, '7' holds 2 (inside a name but not first) and the double quote holds 0.
constexpr std::array<unsigned char, 128> kAsciiNameUnits = [] {
  std::array<unsigned char, 128> units{};
  for (int c = 0; c < 128; ++c) {
    units[c] = (IsNameStart(WCHAR(c)) ? kBeginsName : 0) | (IsNameChar(WCHAR(c)) ? kInName : 0);
  }
  return units;
}();
}  // namespace

// Accepts a name with at most one colon, neither first nor last. Quotes, brackets and spaces are
// refused, so a name cannot end the quoted literal it is placed in. "a:1b" fails because the part
// after the colon begins with a digit; with `partial` set it passes. Empty text passes.
bool IsSafeXPathName(std::u16string_view text, bool partial) {
  size_t colons = 0;
  bool first = true;  // the unit begins the name or its part after the prefix
  for (size_t n = 0; n < text.size(); ++n) {
    WCHAR c = text[n];
    if (c == u':') {
      if (++colons > 1 || n == 0) return false;
      first = true;
      continue;
    }
    const bool start = first && !partial;
    first = false;
    if (c < 128) {
      if (!(kAsciiNameUnits[c] & (start ? kBeginsName : kInName))) return false;
    } else if (start ? !IsNameStart(c) : !IsNameChar(c)) {
      return false;
    }
  }
  return text.empty() || text.back() != u':';
}

bool IsSafeXPathName(const WCHAR* text, bool partial) { return !text || IsSafeXPathName(View(text), partial); }

CXPathBuilder::CXPathBuilder(const WCHAR* frameworkPrefix) : m_prefix(View(frameworkPrefix)) {}

CXPathBuilder::~CXPathBuilder() = default;

HRESULT CXPathBuilder::GetPath(BSTR* out) const {
  if (!out) return E_POINTER;
  // Frees the caller's former string, so *out must be null or a valid BSTR on entry.
  SysFreeString(*out);
  *out = SysAllocStringLen(m_path.data(), UINT(m_path.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// `t` must be a valid row, and `a` and `b` must not view m_path, which may reallocate while it
// grows.
HRESULT CXPathBuilder::AppendStep(int t, std::u16string_view a, std::u16string_view b) {
  if (m_prefix.empty()) return E_FAIL;
  const size_t before = m_path.size();
  try {
    // The templates hold no directive but %s: each takes the next text, the prefix first.
    const std::u16string_view texts[3] = {m_prefix, a, b};
    size_t next = 0;
    for (const WCHAR* p = kTemplates[t]; *p; ++p) {
      if (p[0] == u'%' && p[1] == u's') {
        if (next < std::size(texts)) m_path += texts[next++];
        ++p;
      } else {
        m_path += *p;
      }
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    m_path.resize(before);  // a step is appended whole or not at all
    return E_OUTOFMEMORY;
  }
}

// The prefix and name are checked joined, since a prefix such as "a:" alone would fail for its
// trailing colon.
HRESULT CXPathBuilder::AppendNamed(int t, const WCHAR* prefix, const WCHAR* name, bool partial) {
  if (m_prefix.empty()) return E_FAIL;
  try {
    const std::u16string qualified = Qualified(prefix, name);
    if (!IsSafeXPathName(qualified, partial)) return E_INVALIDARG;
    return AppendStep(t, qualified, {});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CXPathBuilder::AppendFeature(const WCHAR* p, const WCHAR* n) { return AppendNamed(0, p, n, false); }
HRESULT CXPathBuilder::AppendScoredProperty(const WCHAR* p, const WCHAR* n) { return AppendNamed(2, p, n, false); }
HRESULT CXPathBuilder::AppendParameterRef(const WCHAR* p, const WCHAR* n) { return AppendNamed(3, p, n, false); }
HRESULT CXPathBuilder::AppendParameterInit(const WCHAR* p, const WCHAR* n) { return AppendNamed(4, p, n, false); }
HRESULT CXPathBuilder::AppendProperty(const WCHAR* p, const WCHAR* n) { return AppendNamed(1, p, n, false); }

// Turns the path X, with element prefix "p:" and argument "q:", into X/p:Option |
// X/p:ScoredProperty[@name = "q:OptionName"]/p:Value. A union joins whole paths, so X is repeated,
// and a step appended afterwards extends the second branch only.
HRESULT CXPathBuilder::AppendOptionSelector(const WCHAR* prefix) {
  if (m_prefix.empty()) return E_FAIL;
  const size_t before = m_path.size();
  try {
    // The prefix is checked as part of the name it forms.
    if (!IsSafeXPathName(Qualified(prefix, u"OptionName"), false)) return E_INVALIDARG;
    HRESULT hr = AppendStep(5, {}, {});
    if (SUCCEEDED(hr)) hr = AppendStep(9, {}, {});
    if (SUCCEEDED(hr)) {
      // The second branch starts again from X.
      m_path.append(m_path, 0, before);
      hr = AppendStep(7, View(prefix), m_prefix);
    }
    return hr;
  } catch (const std::bad_alloc&) {
    m_path.resize(before);
    return E_OUTOFMEMORY;
  }
}

// A fragment may start in the middle of a name, so "0001" is accepted here though AppendFeature
// refuses it.
HRESULT CXPathBuilder::AppendFeatureContains(const WCHAR* p, const WCHAR* n) { return AppendNamed(12, p, n, true); }
HRESULT CXPathBuilder::AppendParameterDefContains(const WCHAR* p, const WCHAR* n) {
  return AppendNamed(13, p, n, true);
}
HRESULT CXPathBuilder::AppendParameterInitContains(const WCHAR* p, const WCHAR* n) {
  return AppendNamed(14, p, n, true);
}
HRESULT CXPathBuilder::AppendOption() { return AppendStep(5, {}, {}); }
HRESULT CXPathBuilder::AppendValue() { return AppendStep(8, {}, {}); }

HRESULT CXPathBuilder::AppendOptionNamed(const WCHAR* prefix, const WCHAR* name) {
  if (m_prefix.empty()) return E_FAIL;
  try {
    if (!IsSafeXPathName(Qualified(prefix, name), false)) return E_INVALIDARG;
    return AppendStep(6, View(prefix), View(name));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CXPathBuilder::AppendElementNamed(const WCHAR* elementName, const WCHAR* qualifiedName) {
  if (m_prefix.empty()) return E_FAIL;
  // The template puts the element prefix before elementName, so a colon of its own would make a
  // second one; qualifiedName carries its own prefix.
  if (!elementName || !*elementName || !IsSafeXPathName(elementName, false) || FindWide(elementName, u":", 0) >= 0 ||
      !IsSafeXPathName(qualifiedName, false))
    return E_INVALIDARG;
  return AppendStep(10, View(elementName), View(qualifiedName));
}
