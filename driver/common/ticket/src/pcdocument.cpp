/*
 * Builds the elements of a PrintCapabilities document on top of the element makers of the base
 * class. A feature capability is a Feature with an optional display name, a selection type and its
 * Options, whose extra data hang below them as scored properties. A parameter is a feature element
 * plus a separate ParameterDef whose limits are Property elements made by PropertyWith. Results
 * are HRESULTs, and a CXDException raised while names are joined is turned into one. An element
 * already stored in the out pointer stays there when a later step fails, so the caller has to
 * release it.
 */
#include "pcdocument.h"

#include <cctype>
#include <cstdlib>

#include "docutil.h"
#include "heapstring.h"
#include "xdexception.h"

// Declared by hand instead of including ptdocument.h, so it must stay the same as the declaration
// there.
bool IsFontNameFeature(const WCHAR* feature);

using namespace docutil;

namespace {

// The result is usually a temporary, and the pointer from its Get() holds only until the end of
// the calling statement. Keep the string in a variable when the text is needed longer, as the
// option name is in CreateFeatureCapability.
HeapStringW Wide(const std::string& narrow) {
  HeapStringW s;
  s.EnsureBuffer();
  s.AssignNarrow(narrow.c_str());
  return s;
}

}  // namespace

CPCDocument::CPCDocument(IXMLDOMDocument2* document) : CPrintSchemaDocument(u"PrintCapabilities", document) {}
CPCDocument::~CPCDocument() = default;

HRESULT CPCDocument::AppendToRoot(IXMLDOMNode* element) {
  if (!element) return E_INVALIDARG;
  return CPrintSchemaDocument::AppendToRoot(element, false);
}

HRESULT CPCDocument::GetRootElement(IXMLDOMElement** out, bool pageFeatureMayExist) {
  if (!out) return E_POINTER;
  HRESULT hr = CPrintSchemaDocument::GetRootElement(out, false, pageFeatureMayExist);
  // Success codes other than S_OK count as failure too. An element handed over with such an answer
  // is released here, so the caller never gets one together with an error.
  if (hr != S_OK) {
    if (*out) (*out)->Release();
    *out = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

// The common builder behind the Property methods. Only the argument that matches the kind is used;
// the wrappers pass null or zero for the others.
HRESULT CPCDocument::PropertyWith(const WCHAR* name, ValueKind kind, const WCHAR* text, LONG i, FLOAT f,
                                  int decimals, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  HRESULT hr = CreateProperty(name, out);
  // For kNone the bare Property is the finished result.
  if (FAILED(hr) || kind == kNone) return hr;
  ComRef<IXMLDOMElement> value;
  hr = kind == kString ? CreateStringValue(text, value.Out())
       : kind == kInteger ? CreateIntegerValue(i, value.Out())
                          : CreateDecimalValue(f, value.Out(), decimals);
  // From here on *out already holds the Property, without its Value if the value could not be
  // made.
  if (FAILED(hr)) return hr;
  return Append(*out, value.Get());
}

// The wrappers from here to the length properties fix only the Property name and the value kind.
HRESULT CPCDocument::CreateStringDefaultProperty(const WCHAR* t, IXMLDOMElement** o) {
  return PropertyWith(u"DefaultValue", kString, t, 0, 0, 0, o);
}
HRESULT CPCDocument::CreateIntegerDefaultProperty(LONG v, IXMLDOMElement** o) {
  return PropertyWith(u"DefaultValue", kInteger, nullptr, v, 0, 0, o);
}
HRESULT CPCDocument::CreateDecimalDefaultProperty(FLOAT v, IXMLDOMElement** o, int d) {
  return PropertyWith(u"DefaultValue", kDecimal, nullptr, 0, v, d, o);
}
HRESULT CPCDocument::CreateIntegerMaxProperty(LONG v, IXMLDOMElement** o) {
  return PropertyWith(u"MaxValue", kInteger, nullptr, v, 0, 0, o);
}
HRESULT CPCDocument::CreateDecimalMaxProperty(FLOAT v, IXMLDOMElement** o, int d) {
  return PropertyWith(u"MaxValue", kDecimal, nullptr, 0, v, d, o);
}
HRESULT CPCDocument::CreateIntegerMinProperty(LONG v, IXMLDOMElement** o) {
  return PropertyWith(u"MinValue", kInteger, nullptr, v, 0, 0, o);
}
HRESULT CPCDocument::CreateDecimalMinProperty(FLOAT v, IXMLDOMElement** o, int d) {
  return PropertyWith(u"MinValue", kDecimal, nullptr, 0, v, d, o);
}
// The definitions keep the multiple as text, so their builders convert it to a number before
// calling this or the decimal form.
HRESULT CPCDocument::CreateIntegerMultipleProperty(LONG v, IXMLDOMElement** o) {
  return PropertyWith(u"Multiple", kInteger, nullptr, v, 0, 0, o);
}
HRESULT CPCDocument::CreateDecimalMultipleProperty(FLOAT v, IXMLDOMElement** o, int d) {
  return PropertyWith(u"Multiple", kDecimal, nullptr, 0, v, d, o);
}
HRESULT CPCDocument::CreateMaxLengthProperty(LONG v, IXMLDOMElement** o) {
  return PropertyWith(u"MaxLength", kInteger, nullptr, v, 0, 0, o);
}
HRESULT CPCDocument::CreateMinLengthProperty(LONG v, IXMLDOMElement** o) {
  return PropertyWith(u"MinLength", kInteger, nullptr, v, 0, 0, o);
}

// With empty text *out is not written, so pass in a pointer that is already null and test it
// afterwards.
HRESULT CPCDocument::CreateDisplayNameProperty(const WCHAR* text, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  if (Empty(text)) return S_OK;  // nothing is made
  return PropertyWith(u"DisplayName", kString, text, 0, 0, 0, out);
}

// Empty text means that there is no unit: the result is S_OK with a null element, which AppendMade
// passes over.
HRESULT CPCDocument::CreateUnitTypeProperty(const WCHAR* text, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  if (Empty(text)) {
    *out = nullptr;
    return S_OK;
  }
  return PropertyWith(u"UnitType", kString, text, 0, 0, 0, out);
}

// The value is a qualified name: the document's keyword prefix joined in front of the text, or of
// "PickOne" when no text is given.
HRESULT CPCDocument::CreateSelectionTypeProperty(const WCHAR* text, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  const WCHAR* k = Prefix(kPrefixKeywords);
  try {
    HeapStringW value = Join(k, Empty(text) ? u"PickOne" : text);
    // Without a prefix no qualified name can be written, so the Property is made without a Value.
    return PropertyWith(u"SelectionType", Empty(k) ? kNone : kString, value.Get(), 0, 0, 0, out);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// The text is a bare type name such as "string", "integer" or "decimal"; the schema prefix is put
// in front here. A definition can't do without its type, so empty text is an error.
HRESULT CPCDocument::CreateDataTypeProperty(const WCHAR* text, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  if (Empty(text)) {
    *out = nullptr;
    return E_INVALIDARG;
  }
  const WCHAR* x = Prefix(kPrefixXsd);
  try {
    HeapStringW value = Join(x, text);
    return PropertyWith(u"DataType", Empty(x) ? kNone : kString, value.Get(), 0, 0, 0, out);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// The text is a bare keyword that gets the keyword prefix, as in the selection type. Empty text
// leaves the property out and still succeeds.
HRESULT CPCDocument::CreateMandatoryProperty(const WCHAR* text, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  if (Empty(text)) {
    *out = nullptr;
    return S_OK;
  }
  const WCHAR* k = Prefix(kPrefixKeywords);
  try {
    HeapStringW value = Join(k, text);
    return PropertyWith(u"Mandatory", Empty(k) ? kNone : kString, value.Get(), 0, 0, 0, out);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// The property comes by reference because the builder that fills it runs as another argument of
// the same call. It is read only in the body, when all arguments have been evaluated; passing the
// raw pointer by value could pick it up before the builder ran.
HRESULT CPCDocument::AppendMade(IXMLDOMElement* def, HRESULT made, ComRef<IXMLDOMElement>& property) {
  if (property) Append(def, property.Get());
  return made;
}

// Builds the definition of a text parameter. Empty texts in the record mean that the matching
// property is left out, while both lengths are written even when they are zero.
HRESULT CPCDocument::CreateStringParameterDef(const WCHAR* name, const StringParameterDefinition& d,
                                              IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (Empty(name)) return E_INVALIDARG;
  try {
    // The definition of "Abc" is named "AbcRef". A ParameterRef has to use the same name to reach
    // it, as the custom font colour in CreateFeatureCapability does.
    HRESULT hr = CreateParameterDef(Join(name, u"Ref").Get(), out);
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMElement> p;
    AppendMade(*out, CreateDataTypeProperty(u"string", p.Out()), p);
    if (!d.displayName.empty()) AppendMade(*out, CreateDisplayNameProperty(Wide(d.displayName).Get(), p.Out()), p);
    if (!d.defaultValue.empty())
      AppendMade(*out, CreateStringDefaultProperty(Wide(d.defaultValue).Get(), p.Out()), p);
    hr = AppendMade(*out, CreateMaxLengthProperty(d.maxLength, p.Out()), p);
    hr = AppendMade(*out, CreateMinLengthProperty(d.minLength, p.Out()), p);
    if (!d.unitType.empty()) hr = AppendMade(*out, CreateUnitTypeProperty(Wide(d.unitType).Get(), p.Out()), p);
    if (!d.mandatory.empty()) hr = AppendMade(*out, CreateMandatoryProperty(Wide(d.mandatory).Get(), p.Out()), p);
    return hr;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// Same course as the text definition, but default, maximum and minimum are plain numbers with no
// way to say "absent", so all three are written, zero included.
HRESULT CPCDocument::CreateIntegerParameterDef(const WCHAR* name, const IntegerParameterDefinition& d,
                                               IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (Empty(name)) return E_INVALIDARG;
  try {
    HRESULT hr = CreateParameterDef(Join(name, u"Ref").Get(), out);
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMElement> p;
    AppendMade(*out, CreateDataTypeProperty(u"integer", p.Out()), p);
    if (!d.displayName.empty()) AppendMade(*out, CreateDisplayNameProperty(Wide(d.displayName).Get(), p.Out()), p);
    AppendMade(*out, CreateIntegerDefaultProperty(d.defaultValue, p.Out()), p);
    hr = AppendMade(*out, CreateIntegerMaxProperty(d.maximum, p.Out()), p);
    hr = AppendMade(*out, CreateIntegerMinProperty(d.minimum, p.Out()), p);
    if (!d.unitType.empty()) hr = AppendMade(*out, CreateUnitTypeProperty(Wide(d.unitType).Get(), p.Out()), p);
    // The multiple is kept as text so that an empty one can mean none. "5" is written as 5, and a
    // text that doesn't begin with a number as 0.
    if (!d.multiple.empty())
      hr = AppendMade(*out, CreateIntegerMultipleProperty(LONG(std::atoi(d.multiple.c_str())), p.Out()), p);
    if (!d.mandatory.empty()) hr = AppendMade(*out, CreateMandatoryProperty(Wide(d.mandatory).Get(), p.Out()), p);
    return hr;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// Decimal twin of the integer definition. The same decimals count goes to default, maximum,
// minimum and multiple, so they are all written with one precision setting.
HRESULT CPCDocument::CreateDecimalParameterDef(const WCHAR* name, const DecimalParameterDefinition& d,
                                               IXMLDOMElement** out, int decimals) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (Empty(name)) return E_INVALIDARG;
  try {
    HRESULT hr = CreateParameterDef(Join(name, u"Ref").Get(), out);
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMElement> p;
    AppendMade(*out, CreateDataTypeProperty(u"decimal", p.Out()), p);
    if (!d.displayName.empty()) AppendMade(*out, CreateDisplayNameProperty(Wide(d.displayName).Get(), p.Out()), p);
    AppendMade(*out, CreateDecimalDefaultProperty(d.defaultValue, p.Out(), decimals), p);
    hr = AppendMade(*out, CreateDecimalMaxProperty(d.maximum, p.Out(), decimals), p);
    hr = AppendMade(*out, CreateDecimalMinProperty(d.minimum, p.Out(), decimals), p);
    if (!d.unitType.empty()) hr = AppendMade(*out, CreateUnitTypeProperty(Wide(d.unitType).Get(), p.Out()), p);
    // "0.5" is parsed as a double and narrowed to FLOAT before it is written.
    if (!d.multiple.empty())
      hr = AppendMade(*out,
                      CreateDecimalMultipleProperty(FLOAT(std::atof(d.multiple.c_str())), p.Out(), decimals), p);
    if (!d.mandatory.empty()) hr = AppendMade(*out, CreateMandatoryProperty(Wide(d.mandatory).Get(), p.Out()), p);
    return hr;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// The feature is made first. If the definition then fails, *outFeature is already filled and still
// belongs to the caller. The integer and decimal forms below work in the same way.
HRESULT CPCDocument::CreateStringParameter(const WCHAR* name, const StringParameterDefinition* def,
                                           IXMLDOMElement** outFeature, IXMLDOMElement** outDef) {
  if (!def || !outFeature || !outDef) return E_POINTER;
  if (Empty(name)) return E_INVALIDARG;
  HRESULT hr = CreateParameterFeature(name, outFeature);
  if (FAILED(hr)) return hr;
  return CreateStringParameterDef(name, *def, outDef);
}

HRESULT CPCDocument::CreateIntegerParameter(const WCHAR* name, const IntegerParameterDefinition* def,
                                            IXMLDOMElement** outFeature, IXMLDOMElement** outDef) {
  if (!def || !outFeature || !outDef) return E_POINTER;
  if (Empty(name)) return E_INVALIDARG;
  HRESULT hr = CreateParameterFeature(name, outFeature);
  if (FAILED(hr)) return hr;
  return CreateIntegerParameterDef(name, *def, outDef);
}

HRESULT CPCDocument::CreateDecimalParameter(const WCHAR* name, const DecimalParameterDefinition* def,
                                            IXMLDOMElement** outFeature, IXMLDOMElement** outDef, int decimals) {
  if (!def || !outFeature || !outDef) return E_POINTER;
  if (Empty(name)) return E_INVALIDARG;
  HRESULT hr = CreateParameterFeature(name, outFeature);
  if (FAILED(hr)) return hr;
  return CreateDecimalParameterDef(name, *def, outDef, decimals);
}

// Builds from the inside out: the Value goes into the scored property, and only a complete one is
// appended to the option. A failure on the way therefore leaves the option as it was.
HRESULT CPCDocument::ScoredInteger(IXMLDOMElement* option, const WCHAR* name, LONG value) {
  ComRef<IXMLDOMElement> scored, v;
  HRESULT hr = CreateScoredProperty(name, scored.Out());
  if (SUCCEEDED(hr)) hr = CreateIntegerValue(value, v.Out());
  if (SUCCEEDED(hr)) hr = Append(scored.Get(), v.Get());
  if (SUCCEEDED(hr)) hr = Append(option, scored.Get());
  return hr;
}

// Makes a Feature with a single Option, then hangs the standard option's name and the entries
// below that Option.
HRESULT CPCDocument::CreateOptionFeature(const WCHAR* feature, const WCHAR* option, const OptionEntryList* entries,
                                         IXMLDOMElement** out, const WCHAR* standardOption) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (Empty(feature)) return E_INVALIDARG;
  try {
    HRESULT hr = CreateFeature(feature, out);
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMElement> opt;
    // An empty option name is passed on as null, so the base class sees one form of "no name".
    hr = CreateOption(Empty(option) ? nullptr : option, opt.Out());
    // The Option is attached before it is filled; the steps below work on the element already in
    // the tree.
    if (SUCCEEDED(hr)) hr = Append(*out, opt.Get());
    if (FAILED(hr)) return hr;
    if (!Empty(standardOption)) {
      ComRef<IXMLDOMElement> scored, value;
      Bstr expanded;
      hr = CreateScoredProperty(u"ZVDevicePrintTicketName", scored.Out());
      // The standard option may begin with a namespace marker such as "%s{NS(mspsk)}", which has
      // to be expanded before the text can serve as a qualified name.
      if (SUCCEEDED(hr)) hr = ExpandNamespaceMarker(standardOption, expanded.Out());
      if (SUCCEEDED(hr)) hr = CreateQNameValue(expanded, value.Out());
      if (SUCCEEDED(hr)) hr = Append(scored.Get(), value.Get());
      if (SUCCEEDED(hr)) hr = Append(opt.Get(), scored.Get());
    }
    if (entries) {
      for (const TicketOptionEntry& e : *entries) {
        HeapStringW key(e.key.c_str());
        // Feature "Abc" with key "X" gives the scored property "AbcX". The first entry that fails
        // ends the loop, unlike the pairs in CreateFeatureCapability.
        hr = ScoredInteger(opt.Get(), Join(feature, key.Get()).Get(), e.value);
        if (FAILED(hr)) break;
      }
    }
    return hr;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// Describes a feature with all its options. Failures on the feature itself, its display name or
// its selection type end the call. After that a failing option or pair is passed over, and the
// answer is that of the last step tried.
HRESULT CPCDocument::CreateFeatureCapability(const WCHAR* feature, const OptionRecordList* options,
                                             const TicketOptionPropertyMap* optionProperties, const WCHAR* selectionType,
                                             const WCHAR* displayName, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (Empty(feature)) return E_INVALIDARG;
  HRESULT hr = S_OK;
  try {
    hr = CreateFeature(feature, out);
    if (FAILED(hr)) return hr;
    if (!Empty(displayName)) {
      ComRef<IXMLDOMElement> name;
      hr = CreateDisplayNameProperty(displayName, name.Out());
      if (FAILED(hr)) return hr;
      if (name) hr = Append(*out, name.Get());
      if (FAILED(hr)) return hr;
    }
    // A feature without options is complete at this point, with no selection type.
    if (!options || options->empty()) return hr;
    ComRef<IXMLDOMElement> selection;
    hr = CreateSelectionTypeProperty(Empty(selectionType) ? u"PickOne" : selectionType, selection.Out());
    if (SUCCEEDED(hr)) hr = Append(*out, selection.Get());
    if (FAILED(hr)) return hr;

    // Font lists have generated option names, so the real family name travels as a text property.
    // A record named "Font0001" with display name "Arial" gives Option "Font0001" with a scored
    // property feature plus "Text" that holds "Arial". Standard options and the property map are
    // not used for these features.
    if (IsFontNameFeature(feature)) {
      for (const OptionRecord& rec : *options) {
        if (rec.name.empty()) continue;
        ComRef<IXMLDOMElement> opt;
        hr = CreateOption(Wide(rec.name).Get(), opt.Out());
        if (SUCCEEDED(hr)) hr = Append(*out, opt.Get());
        // A font without a display name keeps its bare Option.
        if (FAILED(hr) || rec.displayName.empty()) continue;
        ComRef<IXMLDOMElement> scored, value;
        hr = CreateScoredProperty(Join(feature, u"Text").Get(), scored.Out());
        if (SUCCEEDED(hr)) hr = CreateStringValue(Wide(rec.displayName).Get(), value.Out());
        if (SUCCEEDED(hr)) hr = Append(scored.Get(), value.Get());
        if (SUCCEEDED(hr)) hr = Append(opt.Get(), scored.Get());
      }
      return hr;
    }

    const bool separatePage = Same(feature, kSeparatePage);
    const bool fontColor = Same(feature, kWatermarkFontColor);
    for (const OptionRecord& rec : *options) {
      // The name is also the key into the property map, so a record without one is skipped
      // entirely.
      if (rec.name.empty()) continue;
      HeapStringW optionName = Wide(rec.name);
      ComRef<IXMLDOMElement> opt;
      hr = CreateOption(optionName.Get(), opt.Out());
      if (SUCCEEDED(hr)) hr = Append(*out, opt.Get());
      // The next option is still tried when this one could not be made or attached.
      if (FAILED(hr)) continue;
      if (!rec.displayName.empty()) {
        ComRef<IXMLDOMElement> name;
        hr = CreateDisplayNameProperty(Wide(rec.displayName).Get(), name.Out());
        if (SUCCEEDED(hr) && name) hr = Append(opt.Get(), name.Get());
        if (FAILED(hr)) continue;
      }
      // Links the private option to the standard one it stands for, in the same form as
      // CreateOptionFeature writes it.
      if (!rec.standardOption.empty()) {
        ComRef<IXMLDOMElement> scored, value;
        Bstr expanded;
        hr = CreateScoredProperty(u"ZVDevicePrintTicketName", scored.Out());
        if (SUCCEEDED(hr)) hr = ExpandNamespaceMarker(rec.standardOption.c_str(), expanded.Out());
        if (SUCCEEDED(hr)) hr = CreateQNameValue(expanded, value.Out());
        if (SUCCEEDED(hr)) hr = Append(scored.Get(), value.Get());
        if (SUCCEEDED(hr)) hr = Append(opt.Get(), scored.Get());
      }
      if (!optionProperties) continue;
      auto found = optionProperties->find(rec.name);
      if (separatePage) {
        // Options without pairs are passed over here, so the loop goes on to the next one until
        // some option has pairs.
        if (found == optionProperties->end() || found->second.empty()) continue;
        // The options after the first one with properties are not described.
        if (rec.name == "ON") {
          for (const TicketOptionEntry& e : found->second) {
            HeapStringW key(e.key.c_str());
            HeapStringW name = Join(feature, key.Get());
            ComRef<IXMLDOMElement> scored, value;
            hr = CreateScoredProperty(name.Get(), scored.Out());
            if (SUCCEEDED(hr)) {
              // The type follows the first character: "12" is written as the integer 12, "Auto"
              // and "-1" as strings, because a minus sign is not a digit. The cast keeps bytes
              // above 127 from reaching isdigit as negative values, for which it is undefined.
              if (!e.text.empty() && std::isdigit(static_cast<unsigned char>(e.text[0])))
                hr = CreateIntegerValue(LONG(std::atol(e.text.c_str())), value.Out());
              else
                hr = CreateStringValue(Wide(e.text).Get(), value.Out());
            }
            if (SUCCEEDED(hr)) hr = Append(scored.Get(), value.Get());
            if (SUCCEEDED(hr)) hr = Append(opt.Get(), scored.Get());
          }
        }
        // Leaves the whole method, whether or not the option with pairs was "ON".
        return hr;
      }
      if (optionProperties->empty() || found == optionProperties->end() || found->second.empty()) continue;
      for (const TicketOptionEntry& e : found->second) {
        HeapStringW key(e.key.c_str());
        HRESULT one;
        // A custom colour has no fixed value, so its scored property refers to a parameter instead
        // of holding a number. For feature "F" and key "K" the property is "FKCustom" and the
        // reference "FKCustomRef", the name that a definition built for "FKCustom" gets. The
        // stored value of the pair is not used here.
        if (fontColor && rec.name == "Custom") {
          HeapStringW name = Join(feature, key.Get(), u"Custom");
          ComRef<IXMLDOMElement> scored, ref;
          one = CreateScoredProperty(name.Get(), scored.Out());
          if (SUCCEEDED(one)) one = CreateParameterRef(Join(name.Get(), u"Ref").Get(), ref.Out());
          if (SUCCEEDED(one)) one = Append(scored.Get(), ref.Get());
          if (SUCCEEDED(one)) one = Append(opt.Get(), scored.Get());
        } else {
          // Each other pair is a plain integer under feature plus key.
          one = ScoredInteger(opt.Get(), Join(feature, key.Get()).Get(), e.value);
        }
        hr = one;  // a failing pair is passed over
      }
    }
    return hr;
  } catch (const CXDException& e) {
    return e.GetHResult();
  } catch (const std::bad_alloc&) {
    return hr;
  }
}

// Names ParameterDef as the parameter element to look for, the kind that the definition builders
// above create.
HRESULT CPCDocument::RemoveKeyword(const WCHAR* name) { return RemoveKeywordNodes(name, u"ParameterDef"); }
