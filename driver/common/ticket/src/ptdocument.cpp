/*
 * Reads and writes the features, parameters and private properties of a print ticket held in an
 * MSXML DOM document. The readers find a node by its element kind and name, and those that fetch a
 * typed value end in ReadValue, which reports a kind and hands the text over as a BSTR. The
 * creators build elements and give them to the caller, who places them; AppendToFeature adds one
 * to a feature already in the ticket. RemoveKeyword and WriteProperty first ask the thread's
 * PresentNamesScope whether a name may be present, so that a document search runs only when
 * needed. Methods that join names catch CXDException and return its HRESULT.
 */
#include "ptdocument.h"

#include <cctype>
#include <cstdlib>

#include "docutil.h"
#include "heapstring.h"
#include "presentnames.h"
#include "xdexception.h"
#include "xpathbuilder.h"

using namespace docutil;

bool IsFontNameFeature(const WCHAR* feature) {
  // True for the watermark font name itself and for a name that holds both the per-page element
  // name and "FontName", wherever they stand in it, so the numbered per-page variants match too.
  return Same(feature, kWatermarkFontName) ||
         (feature && FindWide(feature, kPerPageElement, 0) >= 0 && FindWide(feature, u"FontName", 0) >= 0);
}

CPTDocument::CPTDocument(IXMLDOMDocument2* document) : CPrintSchemaDocument(u"PrintTicket", document) {}

CPTDocument::~CPTDocument() { m_extra.Reset(); }

// Narrows the base class result to S_OK or E_FAIL. A success code other than S_OK, such as
// S_FALSE, also counts as failure, and *out is then released and null, so a caller needs to look
// at it only on S_OK.
HRESULT CPTDocument::GetRootElement(IXMLDOMElement** out, bool pageFeatureMayExist) {
  if (!out) return E_POINTER;
  HRESULT hr = CPrintSchemaDocument::GetRootElement(out, true, pageFeatureMayExist);
  if (hr != S_OK) {
    if (*out) (*out)->Release();
    *out = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

// Reads the xsi type attribute first, then the text. *out must come in as null or as a BSTR the
// caller owns, because it is freed when a new text replaces it. With a type other than integer,
// string or decimal the result is S_OK with kValueOther and *out unchanged, so callers must check
// *kind before using the text.
HRESULT CPTDocument::ReadValue(IXMLDOMNode* value, LONG* kind, BSTR* out, bool emptyIsFailure) {
  Bstr type;
  try {
    HeapStringW typeName = Join(Prefix(kPrefixXsi), u"type");
    HRESULT hr = GetAttributeText(value, typeName.Get(), type.Out());
    if (FAILED(hr)) return hr;
    // S_FALSE means the type attribute is absent; without it the kind cannot be told, so the value
    // is refused.
    if (hr == S_FALSE) return E_FAIL;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
  // StripQNamePrefix may replace the string it is given, so the Bstr gives up ownership for the
  // call. On failure the string has to be freed by hand; on success it goes back to the Bstr. For
  // example, "xsd:integer" is compared below as "integer".
  BSTR typeText = type.Detach();
  if (FAILED(StripQNamePrefix(&typeText))) {
    SysFreeString(typeText);
    return E_FAIL;
  }
  type.Attach(typeText);
  if (Same(type, u"integer")) *kind = kValueInteger;
  else if (Same(type, u"string")) *kind = kValueString;
  else if (Same(type, u"decimal")) *kind = kValueDecimal;
  else {
    *kind = kValueOther;
    return S_OK;
  }
  VARIANT v;
  VariantInit(&v);
  HRESULT hr = value->get_nodeTypedValue(&v);
  // A failed read, a variant that is not a BSTR and an empty text are treated alike. Unless
  // emptyIsFailure is set this yields S_OK with *kind already filled in and *out unchanged. On the
  // success path the variant is not cleared, because its BSTR passes to *out.
  if (FAILED(hr) || v.vt != VT_BSTR || SysStringLen(v.bstrVal) == 0) {
    VariantClear(&v);
    return emptyIsFailure ? E_FAIL : S_OK;
  }
  SysFreeString(*out);  // what the caller's parameter held is not kept
  *out = v.bstrVal;
  return S_OK;
}

// firstPath only proves that the parameter is referenced: S_FALSE comes back when it selects
// nothing. The value itself is read from secondPath, where an empty text is accepted.
HRESULT CPTDocument::ReadParameter(const WCHAR* firstPath, const WCHAR* secondPath, LONG* kind, BSTR* out) {
  ComRef<IXMLDOMNode> ref;
  HRESULT hr = SelectNode(firstPath, ref.Out());
  if (FAILED(hr)) return E_FAIL;
  if (hr == S_FALSE) return S_FALSE;
  ComRef<IXMLDOMNode> value;
  SelectNode(secondPath, value.Out());
  return ReadValue(value.Get(), kind, out, false);
}

// S_OK does not mean that an option was found: when the selection gives nothing, *out keeps what
// the caller put there. A caller that must tell the two apart should pass in null and test it
// afterwards.
HRESULT CPTDocument::GetSelectedOptionName(const WCHAR* root, const WCHAR* feature, BSTR* out) {
  if (!root || !feature || !out) return E_INVALIDARG;
  ComRef<IXMLDOMNode> option;
  HRESULT hr = SelectNamedChild(u"Feature", Prefix(kPrefixPrivateDevice), feature, u"Option", option.Out());
  if (hr == E_INVALIDARG) return E_FAIL;  // a name no selection can hold
  if (hr != S_OK) return S_OK;
  Bstr name;
  if (FAILED(GetAttributeText(option.Get(), u"name", name.Out()))) return E_FAIL;
  BSTR text = name.Detach();
  // The text goes to *out whatever this returns, so the caller owns it even when the result is a
  // failure.
  hr = StripNamespacePrefix(&text, Prefix(kPrefixPrivateDevice));
  SysFreeString(*out);
  *out = text;
  return hr;
}

// Like GetSelectedOptionName, but the caller chooses the feature's namespace prefix and the option
// name is returned with its own prefix still on it.
HRESULT CPTDocument::GetSelectedOptionQName(const WCHAR* root, const WCHAR* feature, const WCHAR* prefix, BSTR* out) {
  if (!root || !feature || !out) return E_INVALIDARG;
  ComRef<IXMLDOMNode> option;
  HRESULT found = SelectNamedChild(u"Feature", prefix, feature, u"Option", option.Out());
  if (found == E_INVALIDARG) return E_FAIL;  // a name no selection can hold
  if (found != S_OK) return S_OK;
  Bstr name;
  HRESULT hr = GetAttributeText(option.Get(), u"name", name.Out());
  if (FAILED(hr)) return E_FAIL;
  SysFreeString(*out);
  *out = name.Detach();
  return hr;
}

// For a name "X" the reference is looked for under Feature X, its Option, the ScoredProperty "Ref"
// and the ParameterRef "XRef"; the value then comes from the Value of ParameterInit "XRef".
// S_FALSE means that the reference is absent. The first argument is not used.
HRESULT CPTDocument::GetParameterValue(const WCHAR*, const WCHAR* name, LONG* kind, BSTR* out) {
  if (!name || !kind || !out) return E_INVALIDARG;
  try {
    HeapStringW refName = Join(name, u"Ref");
    const WCHAR* f = Prefix(kPrefixFramework);
    CXPathBuilder firstRest(f);
    const WCHAR* p = Prefix(kPrefixPrivateDevice);
    Bstr firstRestPath;
    if (FAILED(firstRest.AppendOption()) || FAILED(firstRest.AppendScoredProperty(p, u"Ref")) ||
        FAILED(firstRest.AppendParameterRef(p, refName.Get())) || FAILED(firstRest.GetPath(firstRestPath.Out())))
      return E_FAIL;
    // As ReadParameter: the reference must be there; the value is read as found.
    ComRef<IXMLDOMNode> ref;
    HRESULT hr = SelectNamed(u"Feature", p, name, firstRestPath, ref.Out());
    if (FAILED(hr)) return E_FAIL;
    if (hr == S_FALSE) return S_FALSE;
    ComRef<IXMLDOMNode> value;
    SelectNamedChild(u"ParameterInit", p, refName.Get(), u"Value", value.Out());
    return ReadValue(value.Get(), kind, out, false);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// Differs from GetParameterValue in that no feature takes part: the ScoredProperty bears the name
// itself, and the ParameterRef inside it and the ParameterInit both bear the name with "Ref"
// added.
HRESULT CPTDocument::GetScoredParameterValue(const WCHAR* name, LONG* kind, BSTR* out) {
  if (!name || !kind || !out) return E_INVALIDARG;
  try {
    HeapStringW refName = Join(name, u"Ref");
    CXPathBuilder first(Prefix(kPrefixFramework)), second(Prefix(kPrefixFramework));
    const WCHAR* p = Prefix(kPrefixPrivateDevice);
    Bstr firstPath, secondPath;
    if (FAILED(first.AppendScoredProperty(p, name)) || FAILED(first.AppendParameterRef(p, refName.Get())) ||
        FAILED(first.GetPath(firstPath.Out())) || FAILED(second.AppendParameterInit(p, refName.Get())) ||
        FAILED(second.AppendValue()) || FAILED(second.GetPath(secondPath.Out())))
      return E_FAIL;
    return ReadParameter(firstPath, secondPath, kind, out);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// Reads a value stored directly in a scored property of one named option, with no ParameterInit
// involved. A path that selects nothing passes its own code, such as S_FALSE, to the caller, while
// an empty value is E_FAIL.
HRESULT CPTDocument::GetScoredPropertyValue(const WCHAR* feature, const WCHAR* option, const WCHAR* property,
                                            BSTR* out, LONG* kind) {
  if (Empty(feature) || Empty(option) || Empty(property) || !out || !kind) return E_INVALIDARG;
  CXPathBuilder rest(Prefix(kPrefixFramework));
  const WCHAR* p = Prefix(kPrefixPrivateDevice);
  Bstr restPath;
  if (FAILED(rest.AppendOptionNamed(p, option)) || FAILED(rest.AppendScoredProperty(p, property)) ||
      FAILED(rest.AppendValue()) || FAILED(rest.GetPath(restPath.Out())))
    return E_FAIL;
  ComRef<IXMLDOMNode> value;
  HRESULT hr = SelectNamed(u"Feature", p, feature, restPath, value.Out());
  if (hr == E_INVALIDARG) return E_FAIL;
  if (hr != S_OK) return hr;
  return ReadValue(value.Get(), kind, out, true);
}

// Public parameters are looked up under the keywords prefix by the name exactly as given; no "Ref"
// is added, unlike the private ones.
HRESULT CPTDocument::GetPublicParameterValue(const WCHAR*, const WCHAR* name, LONG* kind, BSTR* out) {
  if (!name || !kind || !out) return E_INVALIDARG;
  ComRef<IXMLDOMNode> value;
  if (SelectNamedChild(u"ParameterInit", Prefix(kPrefixKeywords), name, u"Value", value.Out()) == E_INVALIDARG)
    return E_FAIL;
  return ReadValue(value.Get(), kind, out, false);
}

HRESULT CPTDocument::GetPublicScoredPropertyValue(const WCHAR* feature, const WCHAR* option, const WCHAR* property,
                                                  BSTR* out, LONG* kind) {
  if (!out || !kind) return E_INVALIDARG;
  if (Empty(feature) || Empty(property)) return E_FAIL;
  CXPathBuilder rest(Prefix(kPrefixFramework));
  const WCHAR* k = Prefix(kPrefixKeywords);
  Bstr restPath;
  // An empty option leaves the option step out of the path, so the search is not tied to one named
  // option. The private counterpart refuses an empty option instead.
  if ((!Empty(option) && FAILED(rest.AppendOptionNamed(k, option))) || FAILED(rest.AppendScoredProperty(k, property)) ||
      FAILED(rest.AppendValue()) || FAILED(rest.GetPath(restPath.Out())))
    return E_FAIL;
  ComRef<IXMLDOMNode> value;
  HRESULT hr = SelectNamed(u"Feature", k, feature, restPath, value.Out());
  if (hr == E_INVALIDARG) return E_FAIL;
  if (hr != S_OK) return hr;
  return ReadValue(value.Get(), kind, out, true);
}

// Builds ParameterInit name+"Ref" with an integer Value inside. If a step after the creation of
// the ParameterInit fails, *out still holds that element, so the caller has to release it on
// failure too.
HRESULT CPTDocument::CreateIntegerParameterInit(const WCHAR* name, LONG value, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (Empty(name)) return E_INVALIDARG;
  try {
    HRESULT hr = CreateParameterInit(Join(name, u"Ref").Get(), out);
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMElement> v;
    hr = CreateIntegerValue(value, v.Out());
    if (FAILED(hr)) return hr;
    return Append(*out, v.Get());
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CPTDocument::CreateStringParameterInit(const WCHAR* name, const WCHAR* text, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (Empty(name)) return E_INVALIDARG;
  try {
    HRESULT hr = CreateParameterInit(Join(name, u"Ref").Get(), out);
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMElement> v;
    hr = CreateStringValue(text, v.Out());
    if (FAILED(hr)) return hr;
    return Append(*out, v.Get());
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// Creates the feature and its ParameterInit as a pair. The kind decides how the untyped value
// pointer is read, so a kind that does not match the pointed-to data misreads memory: -8, -7, -4
// and -2 take a LONG, -6 and -3 a wide string, and -5, the one kind left for the default case, a
// narrow string. On failure *outFeature may already be set.
HRESULT CPTDocument::CreateParameterKeyword(const WCHAR* name, LONG kind, const void* value,
                                            IXMLDOMElement** outFeature, IXMLDOMElement** outInit) {
  if (!value || !outFeature || !outInit) return E_POINTER;
  *outFeature = nullptr;
  *outInit = nullptr;
  if (Empty(name) || kind < -8 || kind > -2) return E_INVALIDARG;
  HRESULT hr = CreateParameterFeature(name, outFeature);
  if (FAILED(hr)) return hr;
  switch (kind) {
    case -8:
    case -7:
    case -4:
    case -2: return CreateIntegerParameterInit(name, *static_cast<const LONG*>(value), outInit);
    case -6:
    case -3: return CreateStringParameterInit(name, static_cast<const WCHAR*>(value), outInit);
    default:
      try {
        HeapStringW wide;
        wide.EnsureBuffer();
        wide.AssignNarrow(static_cast<const char*>(value));
        return CreateStringParameterInit(name, wide.Get(), outInit);
      } catch (const CXDException& e) {
        return e.GetHResult();
      }
  }
}

// The feature must already be in the document: a search that finds nothing is E_FAIL here, not
// S_FALSE.
HRESULT CPTDocument::AppendToFeature(IXMLDOMNode* element, const WCHAR* feature) {
  CXPathBuilder builder(Prefix(kPrefixFramework));
  Bstr xpath;
  if (FAILED(builder.AppendFeature(Prefix(kPrefixPrivateDevice), feature)) || FAILED(builder.GetPath(xpath.Out())))
    return E_FAIL;
  ComRef<IXMLDOMNode> target;
  if (SelectNode(xpath, target.Out()) != S_OK) return E_FAIL;
  return FAILED(Append(target.Get(), element)) ? E_FAIL : S_OK;
}

// Builds a Feature with one Option and turns the entries into scored properties of that option.
// Which entry field is used, and as what type, depends on the feature and option, and the special
// cases are tested before the general one. *outInits is assigned only for a custom watermark
// colour.
HRESULT CPTDocument::CreateOptionFeature(const WCHAR* feature, const WCHAR* option, const OptionEntryList* entries,
                                         IXMLDOMElement** outFeature, std::vector<ComRef<IXMLDOMElement>>* outInits,
                                         const char* standardOption) {
  if (!outFeature) return E_POINTER;
  *outFeature = nullptr;
  if (Empty(feature)) return E_INVALIDARG;
  HRESULT hr = CreateFeature(feature, outFeature);
  if (FAILED(hr)) return hr;
  ComRef<IXMLDOMElement> opt;
  hr = CreateOption(Empty(option) ? nullptr : option, opt.Out());
  if (FAILED(hr)) return hr;
  hr = Append(*outFeature, opt.Get());
  if (FAILED(hr)) return hr;
  try {
    // The standard option name is stored as a qualified-name value in a scored property of its
    // own, ahead of those made from the entries.
    if (standardOption && *standardOption) {
      ComRef<IXMLDOMElement> scored, value;
      Bstr expanded;
      hr = CreateScoredProperty(u"ZVDevicePrintTicketName", scored.Out());
      if (SUCCEEDED(hr)) hr = ExpandNamespaceMarker(standardOption, expanded.Out());
      if (SUCCEEDED(hr)) hr = CreateQNameValue(expanded, value.Out());
      if (SUCCEEDED(hr)) hr = Append(scored.Get(), value.Get());
      if (SUCCEEDED(hr)) hr = Append(opt.Get(), scored.Get());
    }
    if (!entries || entries->empty()) return hr;
    // Each colour channel becomes a parameter: the option gets a scored property with a
    // ParameterRef, and the value goes into a separate ParameterInit. With key "R" the property is
    // feature+"RCustom" and the reference feature+"RCustomRef", which is among the names
    // PresentNamesScope records for a keyword; a change of this pattern must be made there as
    // well.
    if (Same(feature, kWatermarkFontColor) && Same(option, u"Custom")) {
      std::vector<ComRef<IXMLDOMElement>> inits;
      for (const TicketOptionEntry& e : *entries) {
        HeapStringW key(e.key.c_str());
        HeapStringW name = Join(feature, key.Get(), u"Custom");
        HeapStringW refName = Join(name.Get(), u"Ref");
        ComRef<IXMLDOMElement> scored, ref, init;
        hr = CreateScoredProperty(name.Get(), scored.Out());
        if (SUCCEEDED(hr)) hr = Append(opt.Get(), scored.Get());
        if (SUCCEEDED(hr)) hr = CreateParameterRef(refName.Get(), ref.Out());
        if (SUCCEEDED(hr)) hr = Append(scored.Get(), ref.Get());
        if (SUCCEEDED(hr)) hr = CreateIntegerParameterInit(name.Get(), e.value, init.Out());
        if (FAILED(hr)) break;
        inits.push_back(init);
      }
      // The ParameterInits are not placed under the feature but handed over for the caller to
      // place. After a failure the list holds those finished before it.
      if (outInits) *outInits = std::move(inits);
      return hr;
    }
    if (Same(feature, kSeparatePage) && Same(option, u"ON")) {
      for (const TicketOptionEntry& e : *entries) {
        HeapStringW key(e.key.c_str());
        ComRef<IXMLDOMElement> scored, value;
        HRESULT one = CreateScoredProperty(Join(feature, key.Get()).Get(), scored.Out());
        if (SUCCEEDED(one)) {
          // The value comes from the entry's text, and its first character picks the type: "12" is
          // written as integer 12, "A4" as a string, and "-5" also as a string since it starts
          // with a sign. The cast keeps isdigit defined for bytes above 127.
          if (!e.text.empty() && std::isdigit(static_cast<unsigned char>(e.text[0]))) {
            one = CreateIntegerValue(LONG(std::atol(e.text.c_str())), value.Out());
          } else {
            HeapStringW text;
            text.EnsureBuffer();
            text.AssignNarrow(e.text.c_str());
            one = CreateStringValue(text.Get(), value.Out());
          }
        }
        if (SUCCEEDED(one)) one = Append(scored.Get(), value.Get());
        if (SUCCEEDED(one)) one = Append(opt.Get(), scored.Get());
        hr = one;  // a failing entry is passed over
      }
      return hr;
    }
    // Here the entry's key is itself the font name and becomes the string value; the property is
    // called feature+"Text" whatever the key is. Entries with an empty key are skipped.
    if (IsFontNameFeature(feature)) {
      for (const TicketOptionEntry& e : *entries) {
        if (e.key.empty()) continue;
        HeapStringW text(e.key.c_str());
        ComRef<IXMLDOMElement> scored, value;
        hr = CreateScoredProperty(Join(feature, u"Text").Get(), scored.Out());
        if (SUCCEEDED(hr)) hr = CreateStringValue(text.Get(), value.Out());
        if (SUCCEEDED(hr)) hr = Append(scored.Get(), value.Get());
        if (SUCCEEDED(hr)) hr = Append(opt.Get(), scored.Get());
        if (FAILED(hr)) break;
      }
      return hr;
    }
    // The general case: the key extends the feature name to give the property name, and the
    // entry's integer is the value. The first failure ends the loop.
    for (const TicketOptionEntry& e : *entries) {
      HeapStringW key(e.key.c_str());
      ComRef<IXMLDOMElement> scored, value;
      hr = CreateScoredProperty(Join(feature, key.Get()).Get(), scored.Out());
      if (SUCCEEDED(hr)) hr = CreateIntegerValue(e.value, value.Out());
      if (SUCCEEDED(hr)) hr = Append(scored.Get(), value.Get());
      if (SUCCEEDED(hr)) hr = Append(opt.Get(), scored.Get());
      if (FAILED(hr)) break;
    }
    return hr;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// With no PresentNamesScope open on the thread the check answers true and the removal runs. Names
// stay recorded after their nodes are gone, which at worst costs a search that finds nothing. An
// empty name bypasses the check.
HRESULT CPTDocument::RemoveKeyword(const WCHAR* name) {
  // A keyword no element of the ticket is named after has nothing to remove: the whole-document
  // searches are spared. Its names are recorded, as the entry written after this takes them.
  if (!Empty(name) && !PresentNamesScope::MayHoldThenAdd(std::u16string_view(name))) return S_OK;
  return RemoveKeywordNodes(name, u"ParameterInit");
}

// Replaces the property of this name under the root. The new element is created before the old one
// is removed, so a failed creation leaves the ticket as it was, and it is attached only at the
// end, so the removal by name cannot take it out again. appendValueFirst decides whether the value
// is put in before or after the removal.
HRESULT CPTDocument::WriteProperty(const WCHAR* name, const WCHAR* text, bool appendValueFirst) {
  ComRef<IXMLDOMElement> property, value;
  HRESULT hr = CreatePrivateProperty(name, QXV_NS_ZVDM, property.Out());
  if (FAILED(hr)) return hr;
  hr = CreateStringValue(text, value.Out());
  if (FAILED(hr)) return hr;
  if (appendValueFirst) {
    hr = Append(property.Get(), value.Get());
    if (FAILED(hr)) return hr;
  }
  // Searched for only when an element of that name may be there; the name is recorded for a
  // later write of it.
  if (PresentNamesScope::MayHoldThenAdd(std::u16string_view(name))) RemoveElementsByName(QXV_NS_ZVDM, name, u"Property");
  if (!appendValueFirst) {
    hr = Append(property.Get(), value.Get());
    if (FAILED(hr)) return hr;
  }
  return AppendToRoot(property.Get());
}

HRESULT CPTDocument::WritePrivateProperty(const WCHAR* name, const WCHAR* text) {
  if (Empty(name) || Empty(text)) return E_INVALIDARG;
  // Passing true means that a value that cannot be appended ends the write while the old property
  // is still in place.
  return WriteProperty(name, text, true);
}
