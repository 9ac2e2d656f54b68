#include "xpathbuilder.h"

#include "heapstring.h"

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

bool IsNameStart(WCHAR c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

bool IsNameChar(WCHAR c) {
  return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7;
}

}  // namespace

bool IsSafeXPathName(const WCHAR* text, bool partial) {
  if (!text) return true;
  size_t colons = 0, n = 0;
  for (; text[n]; ++n) {
    WCHAR c = text[n];
    if (c == u':') {
      if (++colons > 1 || n == 0) return false;
      continue;
    }
    bool first = n == 0 || text[n - 1] == u':';
    if ((first && !partial) ? !IsNameStart(c) : !IsNameChar(c)) return false;
  }
  return n == 0 || text[n - 1] != u':';
}

CXPathBuilder::CXPathBuilder(const WCHAR* frameworkPrefix)
    : m_prefix(frameworkPrefix ? SysAllocString(frameworkPrefix) : nullptr) {}

CXPathBuilder::~CXPathBuilder() {
  SysFreeString(m_prefix);
  SysFreeString(m_path);
}

HRESULT CXPathBuilder::GetPath(BSTR* out) const {
  if (!out) return E_POINTER;
  SysFreeString(*out);
  *out = SysAllocStringLen(m_path, SysStringLen(m_path));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CXPathBuilder::AppendStep(int t, const WCHAR* a, const WCHAR* b) {
  if (SysStringLen(m_prefix) == 0) return E_FAIL;
  try {
    HeapStringW step;
    step.Format(kTemplates[t], m_prefix, a ? a : u"", b ? b : u"");
    UINT old = SysStringLen(m_path);
    size_t add = step.Length();
    BSTR joined = SysAllocStringLen(nullptr, UINT(old + add));
    if (!joined) return E_OUTOFMEMORY;
    for (UINT i = 0; i < old; ++i) joined[i] = m_path[i];
    for (size_t i = 0; i < add; ++i) joined[old + i] = step.Get()[i];
    SysFreeString(m_path);
    m_path = joined;
    return S_OK;
  } catch (const CXDException& e) {
    return e.GetHResult();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CXPathBuilder::AppendNamed(int t, const WCHAR* prefix, const WCHAR* name, bool partial) {
  if (SysStringLen(m_prefix) == 0) return E_FAIL;
  try {
    HeapStringW qualified;
    qualified.EnsureBuffer();
    if (prefix && *prefix) qualified.Append(prefix);
    if (name) qualified.Append(name);
    if (!IsSafeXPathName(qualified.Get(), partial)) return E_INVALIDARG;
    return AppendStep(t, qualified.Get(), nullptr);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CXPathBuilder::AppendFeature(const WCHAR* p, const WCHAR* n) { return AppendNamed(0, p, n, false); }
HRESULT CXPathBuilder::AppendScoredProperty(const WCHAR* p, const WCHAR* n) { return AppendNamed(2, p, n, false); }
HRESULT CXPathBuilder::AppendParameterRef(const WCHAR* p, const WCHAR* n) { return AppendNamed(3, p, n, false); }
HRESULT CXPathBuilder::AppendParameterInit(const WCHAR* p, const WCHAR* n) { return AppendNamed(4, p, n, false); }
HRESULT CXPathBuilder::AppendProperty(const WCHAR* p, const WCHAR* n) { return AppendNamed(1, p, n, false); }

HRESULT CXPathBuilder::AppendOptionSelector(const WCHAR* prefix) {
  if (SysStringLen(m_prefix) == 0) return E_FAIL;
  try {
    // The prefix is checked as part of the name it forms.
    HeapStringW qualified;
    qualified.EnsureBuffer();
    if (prefix) qualified.Append(prefix);
    qualified.Append(u"OptionName");
    if (!IsSafeXPathName(qualified.Get(), false)) return E_INVALIDARG;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
  Bstr path(m_path, SysStringLen(m_path));
  if (m_path && !path.Get()) return E_OUTOFMEMORY;
  HRESULT hr = AppendStep(5, nullptr, nullptr);
  if (SUCCEEDED(hr)) hr = AppendStep(9, nullptr, nullptr);
  if (SUCCEEDED(hr)) {
    // The second branch starts again from X.
    UINT old = SysStringLen(m_path), add = path.Length();
    BSTR joined = SysAllocStringLen(nullptr, old + add);
    if (!joined) return E_OUTOFMEMORY;
    for (UINT i = 0; i < old; ++i) joined[i] = m_path[i];
    for (UINT i = 0; i < add; ++i) joined[old + i] = path.Get()[i];
    SysFreeString(m_path);
    m_path = joined;
    hr = AppendStep(7, prefix ? prefix : u"", m_prefix);
  }
  return hr;
}

HRESULT CXPathBuilder::AppendFeatureContains(const WCHAR* p, const WCHAR* n) { return AppendNamed(12, p, n, true); }
HRESULT CXPathBuilder::AppendParameterDefContains(const WCHAR* p, const WCHAR* n) {
  return AppendNamed(13, p, n, true);
}
HRESULT CXPathBuilder::AppendParameterInitContains(const WCHAR* p, const WCHAR* n) {
  return AppendNamed(14, p, n, true);
}
HRESULT CXPathBuilder::AppendOption() { return AppendStep(5, nullptr, nullptr); }
HRESULT CXPathBuilder::AppendValue() { return AppendStep(8, nullptr, nullptr); }

HRESULT CXPathBuilder::AppendOptionNamed(const WCHAR* prefix, const WCHAR* name) {
  if (SysStringLen(m_prefix) == 0) return E_FAIL;
  try {
    HeapStringW qualified;
    qualified.EnsureBuffer();
    if (prefix) qualified.Append(prefix);
    if (name) qualified.Append(name);
    if (!IsSafeXPathName(qualified.Get(), false)) return E_INVALIDARG;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
  return AppendStep(6, prefix, name);
}

HRESULT CXPathBuilder::AppendElementNamed(const WCHAR* elementName, const WCHAR* qualifiedName) {
  if (SysStringLen(m_prefix) == 0) return E_FAIL;
  if (!elementName || !*elementName || !IsSafeXPathName(elementName, false) || FindWide(elementName, u":", 0) >= 0 ||
      !IsSafeXPathName(qualifiedName, false))
    return E_INVALIDARG;
  return AppendStep(10, elementName, qualifiedName);
}
