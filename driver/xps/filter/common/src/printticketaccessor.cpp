/*
 * Reads and edits a print ticket held as an XML DOM document. A reader builds an XPath with
 * CXPathBuilder, selects a node through the base class's schema object, and reduces it to an
 * option name, a text or an integer. The Create and Add methods build elements that stay outside
 * the document until AppendToRoot or ReplaceFeature attaches them. Namespace kinds 0 to 3 choose
 * the prefix written before a name. String results replace what the caller's BSTR held and free
 * it, so that BSTR must be null or valid on entry.
 */
#include "printticketaccessor.h"

#include <cstdlib>
#include <string>

#include "qxv_namespaces.h"
#include "xdexception.h"
#include "xpathbuilder.h"

namespace {

bool Empty(const WCHAR* s) { return !s || !*s; }

std::u16string Text(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// An empty prefix matches nothing; otherwise a namespace without a prefix would claim every name.
bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

HRESULT PathOf(const CXPathBuilder& builder, Bstr* out) { return builder.GetPath(out->Out()); }

HRESULT NodeText(IXMLDOMNode* node, BSTR* out) { return node->get_text(out); }

// As _wtoi: leading blanks, a sign and the digits that follow; anything else stops the number,
// and a number beyond the 32-bit range stops at its limit.
LONG WToI(const WCHAR* text) {
  const WCHAR* p = text ? text : u"";
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  bool negative = *p == u'-';
  if (*p == u'-' || *p == u'+') ++p;
  long long n = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    n = n * 10 + (*p - u'0');
    // Clamping after each digit keeps n from overflowing on long input. The clamp is 2^31, not
    // 2^31 - 1, because the negative limit needs it: "-99999999999" gives -2147483648, while
    // "99999999999" is cut to 2147483647 below.
    if (n > 0x80000000LL) n = 0x80000000LL;
  }
  if (negative) n = -n;
  if (n > 0x7FFFFFFFLL) n = 0x7FFFFFFFLL;
  return static_cast<LONG>(n);
}

}  // namespace

CPrintTicketAccessor::CPrintTicketAccessor(IXMLDOMDocument2* document) : CTicketDomBase(u"PrintTicket", document) {}
CPrintTicketAccessor::~CPrintTicketAccessor() = default;
CPrintTicketReader::~CPrintTicketReader() = default;

// Takes the option's name from the node's name attribute or, unless nameOnly is set, from the
// node's text when the attribute is missing. An empty result counts as not found. The caller's
// name is replaced only on success.
HRESULT CPrintTicketAccessor::SelectedOption(const WCHAR* path, bool nameOnly, bool privateStrip, BSTR* name) {
  ComRef<IXMLDOMNode> node;
  HRESULT hr = SelectNode(path, node.Out());
  if (hr != S_OK) return FAILED(hr) ? hr : kTicketNotFound;
  Bstr text;
  hr = GetAttributeText(node.Get(), u"name", text.Out());
  if (hr == S_FALSE && nameOnly) return kTicketNotFound;
  if (hr == S_FALSE) hr = NodeText(node.Get(), text.Out());
  if (FAILED(hr)) return hr;
  if (text.Empty()) return kTicketNotFound;
  // The strip helpers free and replace the string in place, so it leaves the Bstr wrapper and this
  // method owns it. When a helper fails it leaves the string untouched, and it must be freed here.
  BSTR raw = text.Detach();
  hr = privateStrip ? StripPrivatePrefix(&raw) : StripPrefix(&raw);
  if (FAILED(hr)) {
    SysFreeString(raw);
    return hr;
  }
  SysFreeString(*name);
  *name = raw;
  return S_OK;
}

HRESULT CPrintTicketAccessor::ReadOptionName(const std::u16string& featurePrefix, const WCHAR* feature,
                                             const WCHAR* subFeature, const std::u16string& optionPrefix,
                                             bool privateStrip, BSTR* name) {
  if (!name) return E_POINTER;
  // A null subFeature means that the feature's own option is wanted; an empty one is an error.
  if (Empty(feature) || (subFeature && !*subFeature)) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    CXPathBuilder builder(FrameworkPrefix().c_str());
    HRESULT hr = builder.AppendFeature(featurePrefix.c_str(), feature);
    if (SUCCEEDED(hr) && subFeature) hr = builder.AppendFeature(featurePrefix.c_str(), subFeature);
    if (SUCCEEDED(hr)) hr = builder.AppendOptionSelector(optionPrefix.c_str());
    Bstr path;
    if (SUCCEEDED(hr)) hr = PathOf(builder, &path);
    if (FAILED(hr)) return hr;
    // A sub-feature's option counts only as an Option element with its name.
    return SelectedOption(path, subFeature != nullptr, privateStrip, name);
  });
}

HRESULT CPrintTicketAccessor::GetPrivateOptionName(const WCHAR* feature, BSTR* name) {
  return ReadOptionName(DevmodePrefix(), feature, nullptr, DevmodePrefix(), true, name);
}

HRESULT CPrintTicketAccessor::GetPrivateSubFeatureOptionName(const WCHAR* feature, const WCHAR* subFeature, BSTR* name) {
  // ReadOptionName would take null as "no sub-feature" and return the parent feature's option, so
  // null is refused here.
  if (!subFeature) return E_INVALIDARG;
  return ReadOptionName(DevmodePrefix(), feature, subFeature, DevmodePrefix(), true, name);
}

HRESULT CPrintTicketAccessor::GetOptionName(int kind, const WCHAR* feature, BSTR* name) {
  if (kind < 0 || kind > 3) return E_INVALIDARG;
  // No option prefix is given, and the strip then cuts whatever prefix the name has:
  // "psk:Portrait" comes back as "Portrait". GetOptionNameOfKind is the variant that ties the
  // option to one namespace.
  return ReadOptionName(PrefixOfKind(kind), feature, nullptr, std::u16string(), false, name);
}

HRESULT CPrintTicketAccessor::GetOptionNameOfKind(int featureKind, const WCHAR* feature, int optionKind, BSTR* name) {
  if (featureKind < 0 || featureKind > 3 || optionKind < 0 || optionKind > 3) return E_INVALIDARG;
  return ReadOptionName(PrefixOfKind(featureKind), feature, nullptr, PrefixOfKind(optionKind), false, name);
}

HRESULT CPrintTicketAccessor::GetOptionPropertyValue(const WCHAR* feature, const WCHAR* property, BSTR* text) {
  if (!text) return E_POINTER;
  if (Empty(feature) || Empty(property)) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    CXPathBuilder builder(FrameworkPrefix().c_str());
    HRESULT hr = builder.AppendFeature(DevmodePrefix().c_str(), feature);
    if (SUCCEEDED(hr)) hr = builder.AppendScoredProperty(DevmodePrefix().c_str(), property);
    Bstr path;
    if (SUCCEEDED(hr)) hr = PathOf(builder, &path);
    if (FAILED(hr)) return hr;
    hr = GetNodeValue(path, text);
    // GetNodeValue reports a missing value as S_FALSE, which passes a SUCCEEDED test, so it is
    // turned into kTicketNotFound for callers.
    if (hr == S_FALSE) return kTicketNotFound;
    return hr;
  });
}

// Converts the text of GetOptionPropertyValue. An entry with empty text gives 0, because
// GetNodeValue hands back null for it and WToI reads null as an empty string. On failure the
// caller's value is left alone.
HRESULT CPrintTicketAccessor::GetOptionPropertyInt(const WCHAR* feature, const WCHAR* property, LONG* value) {
  if (!value) return E_POINTER;
  Bstr text;
  HRESULT hr = GetOptionPropertyValue(feature, property, text.Out());
  if (FAILED(hr)) return hr;
  *value = WToI(text.Get());
  return S_OK;
}

HRESULT CPrintTicketAccessor::GetPropertyValue(int kind, const WCHAR* property, BSTR* text) {
  if (!text) return E_POINTER;
  if (Empty(property)) return E_INVALIDARG;
  if (kind < 0 || kind > 3) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    CXPathBuilder builder(FrameworkPrefix().c_str());
    HRESULT hr = builder.AppendProperty(PrefixOfKind(kind).c_str(), property);
    Bstr path;
    if (SUCCEEDED(hr)) hr = PathOf(builder, &path);
    if (FAILED(hr)) return hr;
    hr = GetNodeValue(path, text);
    return hr == S_FALSE ? kTicketNotFound : hr;
  });
}

HRESULT CPrintTicketAccessor::GetPrivatePropertyValue(const WCHAR* property, BSTR* text) {
  return GetPropertyValue(kNsDevmode, property, text);
}

// The value is cleared before the remaining checks, so a failure leaves 0 rather than the caller's
// old number. This differs from GetOptionPropertyInt. A parameter whose Value is empty also gives
// 0, with S_OK.
HRESULT CPrintTicketAccessor::GetIntegerParameter(const WCHAR* parameter, int kind, LONG* value) {
  if (!value) return E_POINTER;
  *value = 0;
  if (Empty(parameter)) return E_INVALIDARG;
  if (kind < 0 || kind > 3) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    CXPathBuilder builder(FrameworkPrefix().c_str());
    HRESULT hr = builder.AppendParameterInit(PrefixOfKind(kind).c_str(), parameter);
    Bstr path;
    if (SUCCEEDED(hr)) hr = PathOf(builder, &path);
    if (FAILED(hr)) return hr;
    // The typed value below the ParameterInit.
    Bstr content;
    hr = GetNodeValue(path, content.Out());
    if (hr == S_FALSE) return kTicketNotFound;
    if (FAILED(hr)) return hr;
    if (!content.Empty()) *value = WToI(content.Get());
    return S_OK;
  });
}

// Only the outcome of the lookup matters, so the name is dropped. An empty feature name has
// nothing to probe and succeeds.
HRESULT CPrintTicketAccessor::ProbePrivateFeature(const WCHAR* feature) {
  if (Empty(feature)) return S_OK;
  Bstr name;
  HRESULT hr = GetPrivateOptionName(feature, name.Out());
  return FAILED(hr) ? hr : S_OK;
}

// Finds the value of the selected node in one of two ways: from its own Value child, or through a
// ParameterRef child that names a ParameterInit elsewhere in the ticket. If a link of that chain
// is missing, the result is S_FALSE and the caller's text is unchanged. A Value that exists but is
// empty gives S_OK with a null text, so callers must accept null on success.
HRESULT CPrintTicketAccessor::GetNodeValue(const WCHAR* path, BSTR* text) {
  if (!text) return E_POINTER;
  if (Empty(path)) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMNode> node;
    HRESULT hr = SelectNode(path, node.Out());
    if (hr != S_OK) return hr;
    std::u16string valueStep = FrameworkPrefix() + u"Value";
    std::u16string refStep = FrameworkPrefix() + u"ParameterRef";
    ComRef<IXMLDOMNode> value;
    Bstr valueQuery(valueStep.c_str());
    hr = node->selectSingleNode(valueQuery, value.Out());
    if (FAILED(hr)) return hr;
    if (!value) {
      ComRef<IXMLDOMNode> ref;
      Bstr refQuery(refStep.c_str());
      hr = node->selectSingleNode(refQuery, ref.Out());
      if (FAILED(hr)) return hr;
      if (!ref) return S_FALSE;
      Bstr refName;
      if (GetAttributeText(ref.Get(), u"name", refName.Out()) != S_OK) return S_FALSE;
      // The ParameterInit is found by comparing names in code: the name comes from the ticket.
      ComRef<IXMLDOMNodeList> inits;
      hr = SelectNodes(u"ParameterInit", inits.Out());
      if (FAILED(hr)) return hr;
      // Names are compared in full, prefix included: a reference to "psk:JobCopies" passes over
      // other entries until one has exactly that name. Entries without a name are skipped. The
      // first match decides, so if it has no Value the search ends with S_FALSE instead of trying
      // later entries.
      for (;;) {
        ComRef<IXMLDOMNode> init;
        if (inits->nextNode(init.Out()) != S_OK) return S_FALSE;
        Bstr initName;
        if (GetAttributeText(init.Get(), u"name", initName.Out()) != S_OK) continue;
        if (Text(initName.Get()) != Text(refName.Get())) continue;
        hr = init->selectSingleNode(valueQuery, value.Out());
        if (FAILED(hr)) return hr;
        if (!value) return S_FALSE;
        break;
      }
    }
    Bstr content;
    hr = NodeText(value.Get(), content.Out());
    if (FAILED(hr)) return hr;
    // The old string is freed only after every step that can fail, so an error leaves the caller's
    // text valid.
    SysFreeString(*text);
    *text = content.Empty() ? nullptr : content.Detach();
    return S_OK;
  });
}

HRESULT CPrintTicketAccessor::SelectNode(const WCHAR* path, IXMLDOMNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  if (!Document()) return E_UNEXPECTED;
  if (Empty(path)) return E_INVALIDARG;
  return Schema().SelectNode(path, node);
}

HRESULT CPrintTicketAccessor::SelectNodes(const WCHAR* localName, IXMLDOMNodeList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (Empty(localName)) return E_INVALIDARG;
  if (!Document()) return E_UNEXPECTED;
  return XDBoundary([&]() -> HRESULT {
    // The leading "//" searches at any depth. With the framework prefix "psf:" the name
    // ParameterInit becomes "//psf:ParameterInit".
    std::u16string path = u"//" + FrameworkPrefix() + localName;
    Bstr query(path.c_str());
    return Document()->selectNodes(query, list);
  });
}

HRESULT CPrintTicketAccessor::GetAttributeText(IXMLDOMNode* node, const WCHAR* attribute, BSTR* text) {
  return Schema().GetAttributeText(node, attribute, text);
}

HRESULT CPrintTicketAccessor::GetNamespacePrefix(int kind, BSTR* prefix) {
  if (!prefix) return E_POINTER;
  // Kind 4 is reported apart from numbers outside the range: it gives E_FAIL, they give
  // E_INVALIDARG.
  if (kind == 4) return E_FAIL;
  if (kind < 0 || kind > 4) return E_INVALIDARG;
  // The old string is released before the new one is allocated, so when memory runs out the caller
  // is left with null, not with its former prefix.
  SysFreeString(*prefix);
  const std::u16string& p = PrefixOfKind(kind);
  *prefix = SysAllocStringLen(p.c_str(), UINT(p.size()));
  return *prefix ? S_OK : E_OUTOFMEMORY;
}

HRESULT CPrintTicketAccessor::GetNamespaceKind(const WCHAR* qualifiedName, int* kind) {
  if (!kind) return E_POINTER;
  if (Empty(qualifiedName)) return E_INVALIDARG;
  std::u16string name(qualifiedName);
  // The first matching prefix wins, so this order decides when one prefix begins with another. A
  // name that matches none, such as one without a prefix, is taken as a keyword and still gives
  // S_OK.
  const int order[] = {kNsFramework, kNsKeywords, kNsDevmode, kNsSecondPrivate};
  for (int k : order) {
    if (StartsWith(name, PrefixOfKind(k))) {
      *kind = k;
      return S_OK;
    }
  }
  *kind = kNsKeywords;
  return S_OK;
}

// The value is both input and output, so the caller must set it first. The option named first
// gives 0 and the second gives 1. With another name, a value already 0 or 1 is kept as the default
// and S_OK returned, while an entry value of 7, for instance, gives E_FAIL.
HRESULT CPrintTicketAccessor::ReadTwoOptions(const WCHAR* feature, const WCHAR* first, const WCHAR* second,
                                             LONG* value) {
  if (!value) return E_POINTER;
  Bstr option;
  HRESULT hr = GetPrivateOptionName(feature, option.Out());
  if (FAILED(hr)) return hr;
  std::u16string o = Text(option.Get());
  if (o == first) *value = 0;
  else if (o == second) *value = 1;
  else if (*value != 0 && *value != 1) return E_FAIL;
  return S_OK;
}

HRESULT CPrintTicketAccessor::ReadPaperOrientation(LONG* value) {
  return ReadTwoOptions(u"PageZVdmPaperOrientation", u"Landscape", u"Portrait", value);
}

HRESULT CPrintTicketAccessor::ReadResolutionForFilter(LONG* value) {
  if (!value) return E_POINTER;
  Bstr option;
  HRESULT hr = GetPrivateOptionName(u"JobZVdmPrintQualityResolutionForFilter", option.Out());
  // Only a missing option leads to the estimate from the paper size; other errors are returned as
  // they are.
  if (hr == kTicketNotFound) {
    // The paper's width in 0.01 mm and in dots give the resolution its dots are counted at.
    LONG width = 0, widthDots = 0;
    if (FAILED(GetOptionPropertyInt(u"PageZVdmPaperSize", u"PageZVdmPaperSizeWidth", &width)) ||
        FAILED(GetOptionPropertyInt(u"PageZVdmPaperSize", u"PageZVdmPaperSizeWidthDot", &widthDots)) || width <= 0 ||
        widthDots <= 0)
      return kTicketNotFound;
    // An inch is 2540 units of 0.01 mm. A width of 21000 with 4961 dots gives about 600 dpi and
    // the value 0; 9921 dots give about 1200 dpi and the value 1. The limit of 900 lies midway, so
    // rounding in the dot count cannot change the choice. The checks above keep the divisor
    // positive.
    const double dpi = double(widthDots) * 2540.0 / double(width);
    *value = dpi > 900.0 ? 1 : 0;
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  std::u16string o = Text(option.Get());
  // Each resolution is accepted in two spellings. As in ReadTwoOptions, an unknown name keeps an
  // entry value of 0 or 1 and otherwise fails.
  if (o == u"Resolution600dpi" || o == u"600dpi") *value = 0;
  else if (o == u"Resolution1200dpi" || o == u"1200dpi") *value = 1;
  else if (*value != 0 && *value != 1) return E_FAIL;
  return S_OK;
}

// Cuts everything up to the first colon, whatever the prefix is: "psk:Landscape" becomes
// "Landscape", and a name without a colon stays as it is. The new string is allocated before the
// old one is freed, so the text remains valid when memory runs out.
HRESULT CPrintTicketAccessor::StripPrefix(BSTR* text) {
  if (!text || Empty(*text)) return E_INVALIDARG;
  std::u16string t(*text, SysStringLen(*text));
  size_t colon = t.find(u':');
  if (colon == std::u16string::npos) return S_OK;
  BSTR rest = SysAllocStringLen(t.c_str() + colon + 1, UINT(t.size() - colon - 1));
  if (!rest) return E_OUTOFMEMORY;
  SysFreeString(*text);
  *text = rest;
  return S_OK;
}

// Removes only the private prefix, unlike StripPrefix. A name under another prefix keeps it, so a
// caller comparing with a bare private name will not match a name from another namespace.
HRESULT CPrintTicketAccessor::StripPrivatePrefix(BSTR* text) {
  if (!text || Empty(*text)) return E_INVALIDARG;
  std::u16string t(*text, SysStringLen(*text));
  // Only a name that begins with the prefix is written under it.
  if (!StartsWith(t, DevmodePrefix())) return S_OK;
  BSTR rest = SysAllocStringLen(t.c_str() + DevmodePrefix().size(), UINT(t.size() - DevmodePrefix().size()));
  if (!rest) return E_OUTOFMEMORY;
  SysFreeString(*text);
  *text = rest;
  return S_OK;
}

// ---- writes ----

HRESULT CPrintTicketAccessor::CreateElement(const WCHAR* qualifiedName, const WCHAR* uri, IXMLDOMElement** element) {
  if (!element) return E_POINTER;
  if (Empty(qualifiedName)) return E_INVALIDARG;
  return Schema().CreateElement(qualifiedName, uri, element);
}

HRESULT CPrintTicketAccessor::SetAttribute(IXMLDOMElement* element, const WCHAR* name, const WCHAR* uri,
                                           const WCHAR* value) {
  if (!element) return E_POINTER;
  if (Empty(name)) return E_INVALIDARG;
  return Schema().AddAttribute(element, name, uri, value);
}

// The element itself is put in the framework namespace; namePrefix affects only the text of its
// name attribute. A null name creates the element without that attribute, as Value elements and
// unnamed Options need. On failure out stays null.
HRESULT CPrintTicketAccessor::CreateNamed(const WCHAR* element, const std::u16string& namePrefix, const WCHAR* name,
                                          IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return XDBoundary([&]() -> HRESULT {
    std::u16string qualified = FrameworkPrefix() + element;
    ComRef<IXMLDOMElement> created;
    HRESULT hr = CreateElement(qualified.c_str(), QXV_NS_PSF, created.Out());
    if (FAILED(hr)) return hr;
    if (name) {
      std::u16string full = namePrefix + name;
      hr = SetAttribute(created.Get(), u"name", nullptr, full.c_str());
      if (FAILED(hr)) return hr;
    }
    *out = created.Detach();
    return S_OK;
  });
}

// Builds a Feature with one Option inside and returns both, so the caller can add children to the
// Option. Despite the method's name nothing enters the ticket yet. An empty option creates an
// Option without a name. Both outputs are filled only when all steps succeed, so a caller never
// gets half a pair.
HRESULT CPrintTicketAccessor::AddFeatureOfKinds(int featureKind, const WCHAR* feature, int optionKind,
                                                const WCHAR* option, IXMLDOMElement** outFeature,
                                                IXMLDOMElement** outOption) {
  if (!outFeature || !outOption) return E_POINTER;
  *outFeature = *outOption = nullptr;
  if (Empty(feature) || featureKind < 0 || featureKind > 3 || optionKind < 0 || optionKind > 3) return E_INVALIDARG;
  ComRef<IXMLDOMElement> f, o;
  HRESULT hr = CreateNamed(u"Feature", PrefixOfKind(featureKind), feature, f.Out());
  if (SUCCEEDED(hr)) hr = CreateNamed(u"Option", PrefixOfKind(optionKind), Empty(option) ? nullptr : option, o.Out());
  if (SUCCEEDED(hr)) hr = AppendChild(f.Get(), o.Get());
  if (FAILED(hr)) return hr;
  *outFeature = f.Detach();
  *outOption = o.Detach();
  return S_OK;
}

HRESULT CPrintTicketAccessor::CreatePrivateFeatureElements(const WCHAR* feature, IXMLDOMElement** f,
                                                           IXMLDOMElement** o) {
  return AddFeatureOfKinds(kNsDevmode, feature, kNsDevmode, nullptr, f, o);
}

HRESULT CPrintTicketAccessor::AddPrivateFeature(const WCHAR* feature, const WCHAR* option, IXMLDOMElement** f,
                                                IXMLDOMElement** o) {
  // AddFeatureOfKinds would accept an empty option and create an Option without a name, so the
  // check has to be made here.
  if (Empty(option)) return E_INVALIDARG;
  return AddFeatureOfKinds(kNsDevmode, feature, kNsDevmode, option, f, o);
}

HRESULT CPrintTicketAccessor::CreateKeywordFeatureElements(const WCHAR* feature, IXMLDOMElement** f,
                                                           IXMLDOMElement** o) {
  return AddFeatureOfKinds(kNsKeywords, feature, kNsKeywords, nullptr, f, o);
}

HRESULT CPrintTicketAccessor::AddKeywordFeature(const WCHAR* feature, int optionKind, const WCHAR* option,
                                                IXMLDOMElement** f, IXMLDOMElement** o) {
  if (Empty(option)) return E_INVALIDARG;
  return AddFeatureOfKinds(kNsKeywords, feature, optionKind, option, f, o);
}

// Creates a Value element with its type attribute. With the prefixes "xsi:" and "xsd:", the type
// "integer" is written as an attribute xsi:type holding "xsd:integer". The attribute needs the
// schema-instance URI to be in that namespace. A null text gives an empty Value.
HRESULT CPrintTicketAccessor::CreateTypedValue(const WCHAR* type, const WCHAR* text, IXMLDOMElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  if (Empty(type)) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMElement> value;
    HRESULT hr = CreateNamed(u"Value", std::u16string(), nullptr, value.Out());
    if (FAILED(hr)) return hr;
    std::u16string typeName = XsiPrefix() + u"type";
    std::u16string typeValue = XsdPrefix() + type;
    hr = SetAttribute(value.Get(), typeName.c_str(), QXV_NS_XSI, typeValue.c_str());
    if (FAILED(hr)) return hr;
    Bstr content(text ? text : u"");
    hr = value->put_text(content);
    if (FAILED(hr)) return hr;
    *element = value.Detach();
    return S_OK;
  });
}

HRESULT CPrintTicketAccessor::CreateScoredProperty(const WCHAR* name, IXMLDOMElement** element) {
  if (Empty(name)) return E_INVALIDARG;
  return CreateNamed(u"ScoredProperty", KeywordsPrefix(), name, element);
}

HRESULT CPrintTicketAccessor::CreatePrivateScoredProperty(const WCHAR* name, IXMLDOMElement** element) {
  if (Empty(name)) return E_INVALIDARG;
  return CreateNamed(u"ScoredProperty", DevmodePrefix(), name, element);
}

namespace {

// A named element holding a typed Value.
template <class MakeNamed>
HRESULT WithValue(CPrintTicketAccessor& a, MakeNamed make, const WCHAR* type, const WCHAR* text,
                  IXMLDOMElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  // Both elements are held by ComRef until the end, so a failure at a later step releases them and
  // the caller sees null. After the append the named element keeps the Value alive, and only the
  // named one is returned.
  ComRef<IXMLDOMElement> named, value;
  HRESULT hr = make(named.Out());
  if (SUCCEEDED(hr)) hr = a.CreateTypedValue(type, text, value.Out());
  if (SUCCEEDED(hr)) hr = a.AppendChild(named.Get(), value.Get());
  if (FAILED(hr)) return hr;
  *element = named.Detach();
  return S_OK;
}

std::u16string Decimal(LONG value) {
  std::string n = std::to_string(value);
  // Digits and the minus sign are ASCII, so widening each char gives the correct UTF-16 text.
  return std::u16string(n.begin(), n.end());
}

}  // namespace

HRESULT CPrintTicketAccessor::CreateScoredPropertyValue(const WCHAR* name, const WCHAR* type, const WCHAR* text,
                                                        IXMLDOMElement** element) {
  return WithValue(*this, [&](IXMLDOMElement** e) { return CreateScoredProperty(name, e); }, type, text, element);
}

HRESULT CPrintTicketAccessor::CreatePrivateScoredPropertyValue(const WCHAR* name, const WCHAR* type,
                                                               const WCHAR* text, IXMLDOMElement** element) {
  return WithValue(*this, [&](IXMLDOMElement** e) { return CreatePrivateScoredProperty(name, e); }, type, text,
                   element);
}

HRESULT CPrintTicketAccessor::CreateParameterInit(const WCHAR* name, const WCHAR* type, const WCHAR* text,
                                                  IXMLDOMElement** element) {
  if (Empty(name)) return E_INVALIDARG;
  // The name is written under the keywords prefix, so GetIntegerParameter and RemoveParameterInit
  // need kNsKeywords to find this entry again.
  return WithValue(*this, [&](IXMLDOMElement** e) { return CreateNamed(u"ParameterInit", KeywordsPrefix(), name, e); },
                   type, text, element);
}

// GetNodeValue matches a reference to its ParameterInit by the full name. Both must therefore be
// created with the same prefix, as here and in CreateParameterInit.
HRESULT CPrintTicketAccessor::CreateParameterRef(const WCHAR* name, IXMLDOMElement** element) {
  if (Empty(name)) return E_INVALIDARG;
  return CreateNamed(u"ParameterRef", KeywordsPrefix(), name, element);
}

HRESULT CPrintTicketAccessor::CreateIntegerParameterInit(const WCHAR* name, LONG value, IXMLDOMElement** element) {
  return CreateParameterInit(name, u"integer", Decimal(value).c_str(), element);
}

HRESULT CPrintTicketAccessor::CreateIntegerScoredProperty(const WCHAR* name, LONG value, IXMLDOMElement** element) {
  return CreateScoredPropertyValue(name, u"integer", Decimal(value).c_str(), element);
}

HRESULT CPrintTicketAccessor::CreateIntegerPrivateScoredProperty(const WCHAR* name, LONG value,
                                                                 IXMLDOMElement** element) {
  return CreatePrivateScoredPropertyValue(name, u"integer", Decimal(value).c_str(), element);
}

HRESULT CPrintTicketAccessor::AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child) {
  if (!parent || !child) return E_POINTER;
  // appendChild returns a reference of its own, which this ComRef releases; the caller still owns
  // its reference to child.
  ComRef<IXMLDOMNode> appended;
  return parent->appendChild(child, appended.Out());
}

HRESULT CPrintTicketAccessor::AppendToRoot(const WCHAR* localName, IXMLDOMNode* node) {
  if (Empty(localName)) return E_INVALIDARG;
  if (!node) return E_POINTER;
  // The root is the document element when it is that framework element.
  ComRef<IXMLDOMElement> top;
  HRESULT hr = Document()->get_documentElement(top.Out());
  if (hr != S_OK || !top) return FAILED(hr) ? hr : E_FAIL;
  Bstr uri, local;
  if (FAILED(top->get_namespaceURI(uri.Out())) || FAILED(top->get_baseName(local.Out()))) return E_FAIL;
  // The root is compared by namespace URI and local name, so the ticket may use any prefix, or
  // none, for the framework namespace. A root of another kind gives E_FAIL and nothing is
  // attached.
  if (Text(uri.Get()) != QXV_NS_PSF || Text(local.Get()) != localName) return E_FAIL;
  return AppendChild(top.Get(), node);
}

HRESULT CPrintTicketAccessor::RemoveNode(IXMLDOMNode* node) { return Schema().RemoveNode(node); }

HRESULT CPrintTicketAccessor::RemoveSelected(const WCHAR* path) {
  if (!Document()) return E_UNEXPECTED;
  if (Empty(path)) return E_INVALIDARG;
  return Schema().RemoveSelected(path);
}

HRESULT CPrintTicketAccessor::RemoveFeatures(const WCHAR* prefix, const WCHAR* name) {
  if (Empty(name)) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    CXPathBuilder builder(FrameworkPrefix().c_str());
    HRESULT hr = builder.AppendFeature(prefix, name);
    Bstr path;
    if (SUCCEEDED(hr)) hr = PathOf(builder, &path);
    if (FAILED(hr)) return hr;
    hr = RemoveSelected(path);
    // Success codes are folded into S_OK, so callers need not tell S_FALSE apart.
    return FAILED(hr) ? hr : S_OK;
  });
}

HRESULT CPrintTicketAccessor::RemoveParameterInit(int kind, const WCHAR* name) {
  if (Empty(name) || kind < 0 || kind > 3) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    CXPathBuilder builder(FrameworkPrefix().c_str());
    HRESULT hr = builder.AppendParameterInit(PrefixOfKind(kind).c_str(), name);
    Bstr path;
    if (SUCCEEDED(hr)) hr = PathOf(builder, &path);
    if (FAILED(hr)) return hr;
    hr = RemoveSelected(path);
    return FAILED(hr) ? hr : S_OK;
  });
}

// Puts the given Feature in place of those selected by prefix and name. The prefix and name choose
// what is removed and are not compared with the new Feature, so the caller must pass matching
// ones.
HRESULT CPrintTicketAccessor::ReplaceFeature(const WCHAR* prefix, const WCHAR* name, IXMLDOMNode* feature) {
  if (!feature) return E_POINTER;
  // Check the root first, so that nothing is removed when the new Feature cannot be attached.
  ComRef<IXMLDOMElement> top;
  HRESULT hr = Document()->get_documentElement(top.Out());
  if (hr != S_OK || !top) return FAILED(hr) ? hr : E_FAIL;
  Bstr uri, local;
  if (FAILED(top->get_namespaceURI(uri.Out())) || FAILED(top->get_baseName(local.Out())) ||
      Text(uri.Get()) != QXV_NS_PSF || Text(local.Get()) != u"PrintTicket")
    return E_FAIL;
  hr = RemoveFeatures(prefix, name);
  if (FAILED(hr)) return hr;
  // appendChild adds at the end, so the new Feature becomes the root's last child and does not
  // take the old one's position.
  return AppendChild(top.Get(), feature);
}
