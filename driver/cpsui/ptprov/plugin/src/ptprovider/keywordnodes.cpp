/*
 * Turns one keyword's value or option into print schema XML elements, and turns a parameter's
 * ticket text back into typed bytes. Work goes in two steps: a Build call creates elements through
 * the document and keeps them in the node, then AppendNodes attaches those kept elements to the
 * parent element and the document root. For a parameter, Init must set the type before SetValue
 * accepts bytes, and SetValue must run before the ticket build. A failed build clears `active`, so
 * a later AppendNodes skips that node and still reports success.
 */
#include "keywordnodes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ansitext.h"
#include "objbase.h"
#include "wstr.h"

namespace {

constexpr const char kPerPageElements[] = "JobZVdmPerPageSettingListElements";
constexpr const char kFontColor[] = "PageZVdmWatermarkTextFontColor";

// MSXML hands back the appended node with a reference of its own; `added` exists to take and
// release it.
HRESULT AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child) {
  if (!parent || !child) return E_POINTER;
  ComRef<IXMLDOMNode> added;
  return parent->appendChild(child, added.Out());
}

bool IsIntegerType(LONG t) { return t == TYPE_UNSIGNED || t == TYPE_SIGNED || t == TYPE_INTEGER; }
bool IsStringType(LONG t) { return t == TYPE_WIDE_STRING || t == TYPE_NARROW_STRING || t == TYPE_STRING; }

// Shared by plain integer parameters and by the custom colour parameters of the font colour
// feature, so both take their bounds from a ParameterDefinition in the same way.
IntegerParameterDefinition IntegerDef(const ParameterDefinition& d) {
  IntegerParameterDefinition def;
  def.displayName = d.displayName;
  def.defaultValue = d.defaultValue;
  def.minimum = d.minimum;
  def.maximum = d.maximum;
  def.multiple = d.multiple;
  def.unitType = d.unit;
  def.mandatory = d.mandatory;
  return def;
}

}  // namespace

// A failed conversion gives an empty string, not an error.
std::u16string Widen(const std::string& text) {
  // Keyword and option names are letters, digits and underscores, which stand for the same
  // units in every ANSI code page: those are widened unit by unit, anything else is converted.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (plain) return std::u16string(text.begin(), text.end());
  std::u16string out(text.size() + 1, u'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), (int)out.size());
  // With a length of -1 the returned count includes the terminator, which must not stay in the
  // string: "A-1" returns 4 and is cut to 3 units.
  out.resize(n > 0 ? n - 1 : 0);
  return out;
}

// The returned reference points into the node's cache, so a later call after a change of name or
// code page alters the text behind it. The first call converts even an empty name, since GetACP
// does not return the initial 0.
const std::u16string& CKeywordNode::WideName() const {
  const UINT codePage = GetACP();
  if (codePage != widenedCodePage_ || name != widenedName_) {
    wideName_ = Widen(name);
    widenedName_ = name;
    widenedCodePage_ = codePage;
  }
  return wideName_;
}

// ---- Feature keywords ------------------------------------------------------------------------

HRESULT COptionKeyword::Init(const std::string& n, LONG a, LONG) {
  name = n;
  active = a;
  return S_OK;
}

// An inactive node or one without a built element is skipped with S_OK, so it does not count as an
// error. In ticket mode the feature goes under `parent`, while the ParameterInit elements its
// options refer to go to the document root.
HRESULT COptionKeyword::AppendNodes(IXMLDOMNode* parent, CPrintSchemaDocument* document, int mode) {
  if (!active || !document) return S_OK;
  if (mode == MODE_TICKET) {
    if (!ticketNode) return S_OK;
    // Its feature and references all begin with its name.
    if (PresentNamesScope::MayHoldThenAdd(name)) document->RemoveKeywordNodes(WideName().c_str(), u"ParameterInit");
    HRESULT hr = AppendChild(parent, ticketNode.Get());
    for (size_t i = 0; SUCCEEDED(hr) && i < parameterInits.size(); ++i) {
      hr = document->AppendToRoot(parameterInits[i].Get(), true);
    }
    // Removal by name undoes a partial append. If the second of three inits fails, the feature and
    // the first init are already in the ticket and are taken out again.
    if (FAILED(hr)) document->RemoveKeywordNodes(WideName().c_str(), u"ParameterInit");
    return hr;
  }
  if (!capabilityNode) return S_OK;
  PresentNamesScope::Add(name);
  HRESULT hr = AppendChild(parent, capabilityNode.Get());
  for (size_t i = 0; SUCCEEDED(hr) && i < parameterDefs.size(); ++i) {
    hr = document->AppendToRoot(parameterDefs[i].Get(), false);
  }
  return hr;
}

HRESULT COptionKeyword::BuildTicketNode(CPTDocument* document) {
  if (!document) return E_INVALIDARG;
  // A node without a name has no feature to create; it succeeds and keeps whatever it held.
  if (name.empty()) return S_OK;
  ticketNode.Reset();
  parameterInits.clear();
  const std::u16string& feature = WideName();
  std::u16string opt = Widen(option);
  HRESULT hr = document->CreateOptionFeature(feature.c_str(), opt.c_str(), &properties, ticketNode.Out(),
                                             &parameterInits, hasStandardOption ? standardOption.c_str() : "");
  if (FAILED(hr)) active = 0;
  return hr;
}

HRESULT COptionKeyword::BuildCapabilityNode(CPCDocument* document) {
  if (!document) return E_INVALIDARG;
  capabilityNode.Reset();
  parameterDefs.clear();
  const std::u16string& feature = WideName();
  std::u16string selection = Widen(definition.selectionType),
                 display = Widen(definition.displayName);
  // An empty selection type is passed as null, whereas an empty display name is passed as an empty
  // string.
  HRESULT hr = document->CreateFeatureCapability(feature.c_str(), &options, &scoredProperties,
                                                 selection.empty() ? nullptr : selection.c_str(), display.c_str(),
                                                 capabilityNode.Out());
  if (FAILED(hr)) {
    active = 0;
    return hr;
  }
  // This feature also needs one integer ParameterDef for each entry listed under "Custom". The
  // name is joined from keyword, entry key and "Custom", so a key of "Red" would give
  // "PageZVdmWatermarkTextFontColorRedCustom". All of them share the bounds of the feature's own
  // definition.
  if (name == kFontColor) {
    auto custom = scoredProperties.find("Custom");
    if (custom != scoredProperties.end()) {
      IntegerParameterDefinition def = IntegerDef(definition);
      for (const TicketOptionEntry& property : custom->second) {
        std::u16string paramName = Widen(name + property.key + "Custom");
        ComRef<IXMLDOMElement> def_;
        hr = document->CreateIntegerParameterDef(paramName.c_str(), def, def_.Out());
        if (FAILED(hr)) {
          active = 0;
          return hr;
        }
        parameterDefs.push_back(def_);
      }
    }
  }
  return S_OK;
}

HRESULT COptionKeyword::GetNode(IXMLDOMNode** out, int mode) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // This keyword stands for its parent's element, so a caller asking for its node gets the
  // parent's, in either mode. Without a parent it falls through to its own.
  if (name == kPerPageElements && parent) return parent->GetNode(out, mode);
  IXMLDOMElement* node = mode == MODE_TICKET ? ticketNode.Get() : capabilityNode.Get();
  if (!node) return E_FAIL;
  // The caller receives its own reference and must release it; the node keeps the one it holds.
  node->AddRef();
  *out = node;
  return S_OK;
}

// Clears the option data and ticket elements but leaves the capability elements, which
// ResetCapability drops, as well as `name`, `active` and `definition`.
void COptionKeyword::ResetTicket() {
  option.clear();
  standardOption.clear();
  hasStandardOption = false;
  properties.clear();
  options.clear();
  scoredProperties.clear();
  ticketNode.Reset();
  parameterInits.clear();
}

HRESULT COptionKeyword::SetTicketNode(IXMLDOMElement* node) {
  if (!node) return E_INVALIDARG;
  ticketNode = ComRef<IXMLDOMElement>(node);
  return S_OK;
}

HRESULT COptionKeyword::SetCapabilityNode(IXMLDOMElement* node) {
  if (!node) return E_INVALIDARG;
  capabilityNode = ComRef<IXMLDOMElement>(node);
  return S_OK;
}

// ---- Parameter keywords ----------------------------------------------------------------------

CParameterKeyword::~CParameterKeyword() { FreeBuffer(); }

// CoTaskMemFree accepts null, and clearing the pointer lets SetValue, ResetTicket and the
// destructor each call this without freeing twice.
void CParameterKeyword::FreeBuffer() {
  CoTaskMemFree(buffer);
  buffer = nullptr;
}

HRESULT CParameterKeyword::Init(const std::string& n, LONG a, LONG t) {
  name = n;
  active = a;
  type = t;
  return S_OK;
}

// A parameter is a pair: the reference goes under `parent` and the init or definition it names
// goes to the root. If either half was not built, neither is appended.
HRESULT CParameterKeyword::AppendNodes(IXMLDOMNode* parent, CPrintSchemaDocument* document, int mode) {
  if (!active || !document) return S_OK;
  if (mode == MODE_TICKET) {
    if (!ticketRef || !ticketInit) return S_OK;
    if (PresentNamesScope::MayHoldThenAdd(name)) document->RemoveKeywordNodes(WideName().c_str(), u"ParameterInit");
    HRESULT hr = AppendChild(parent, ticketRef.Get());
    if (SUCCEEDED(hr)) hr = document->AppendToRoot(ticketInit.Get(), true);
    if (FAILED(hr)) document->RemoveKeywordNodes(WideName().c_str(), u"ParameterInit");
    return hr;
  }
  if (!capabilityRef || !capabilityDef) return S_OK;
  if (PresentNamesScope::MayHoldThenAdd(name)) document->RemoveKeywordNodes(WideName().c_str(), u"ParameterDef");
  HRESULT hr = AppendChild(parent, capabilityRef.Get());
  if (SUCCEEDED(hr)) hr = document->AppendToRoot(capabilityDef.Get(), false);
  return hr;
}

HRESULT CParameterKeyword::BuildTicketNode(CPTDocument* document) {
  if (!document) return E_INVALIDARG;
  ticketRef.Reset();
  ticketInit.Reset();
  const std::u16string& wide = WideName();
  HRESULT hr = S_OK;
  // Number types pass the address of `integer`; string types pass the buffered bytes. A string
  // without a buffer builds nothing and returns S_OK, and AppendNodes then finds no elements and
  // skips the node.
  if (IsIntegerType(type) || type == TYPE_DECIMAL) {
    hr = document->CreateParameterKeyword(wide.c_str(), type, &integer, ticketRef.Out(), ticketInit.Out());
  } else if (IsStringType(type) && buffer) {
    // The value buffer is the stored field; a text must end inside it.
    std::vector<BYTE> terminated(length + 2, 0);
    // The two extra zero bytes end narrow and wide text alike: a full 8-byte field of four WCHARs
    // becomes 10 bytes.
    std::memcpy(terminated.data(), buffer, length);
    hr = document->CreateParameterKeyword(wide.c_str(), type, terminated.data(), ticketRef.Out(), ticketInit.Out());
    // The buffer serves one build. Building a string again needs a new SetValue first.
    FreeBuffer();
  }
  if (FAILED(hr)) active = 0;
  return hr;
}

HRESULT CParameterKeyword::BuildCapabilityNode(CPCDocument* document) {
  if (!document || !hasDefinition) return E_INVALIDARG;
  capabilityRef.Reset();
  capabilityDef.Reset();
  const std::u16string& wide = WideName();
  const ParameterDefinition& d = definition;
  HRESULT hr = S_OK;
  // The branch follows the definition's type, not the node's `type`, which ResetTicket sets to
  // TYPE_NONE. A type outside the three families creates no elements and returns S_OK.
  if (IsIntegerType(d.type)) {
    IntegerParameterDefinition def = IntegerDef(d);
    hr = document->CreateIntegerParameter(wide.c_str(), &def, capabilityRef.Out(), capabilityDef.Out());
  } else if (IsStringType(d.type)) {
    StringParameterDefinition def;
    def.displayName = d.displayName;
    def.defaultValue = d.defaultText;
    // For strings the definition's minimum and maximum are text lengths, not values.
    def.minLength = d.minimum;
    def.maxLength = d.maximum;
    def.unitType = d.unit;
    def.mandatory = d.mandatory;
    hr = document->CreateStringParameter(wide.c_str(), &def, capabilityRef.Out(), capabilityDef.Out());
  } else if (d.type == TYPE_DECIMAL) {
    DecimalParameterDefinition def;
    def.displayName = d.displayName;
    def.defaultValue = d.defaultReal;
    def.minimum = d.minimumReal;
    def.maximum = d.maximumReal;
    def.multiple = d.multiple;
    def.unitType = d.unit;
    def.mandatory = d.mandatory;
    hr = document->CreateDecimalParameter(wide.c_str(), &def, capabilityRef.Out(), capabilityDef.Out(), d.maximum);
  }
  if (FAILED(hr)) active = 0;
  return hr;
}

HRESULT CParameterKeyword::GetNode(IXMLDOMNode** out, int mode) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IXMLDOMElement* node = mode == MODE_TICKET ? ticketRef.Get() : capabilityRef.Get();
  if (!node) return E_FAIL;
  node->AddRef();
  *out = node;
  return S_OK;
}

// Also resets `type`, so SetValue refuses values until Init has run again.
void CParameterKeyword::ResetTicket() {
  type = TYPE_NONE;
  ticketRef.Reset();
  ticketInit.Reset();
  capabilityRef.Reset();
  capabilityDef.Reset();
  FreeBuffer();
  integer = 0;
  length = 0;
}

HRESULT CParameterKeyword::SetValue(const void* value, LONG bytes) {
  // The type codes run from -8 to -2, so this range test turns away TYPE_NONE (-1), the state
  // before Init.
  if (!value || type < TYPE_UNSIGNED || type > TYPE_INTEGER || bytes <= 0) return E_INVALIDARG;
  const BYTE* b = static_cast<const BYTE*>(value);
  switch (type) {
    case TYPE_WIDE_STRING:
    case TYPE_STRING:
      // Empty text returns before `length` and `buffer` are touched, so S_FALSE means the node was
      // not changed.
      if (bytes < 2 || (b[0] == 0 && b[1] == 0)) return S_FALSE;
      break;
    case TYPE_NARROW_STRING:
      if (b[0] == 0) return S_FALSE;
      break;
    default:
      break;
  }
  length = bytes;
  switch (type) {
    case TYPE_UNSIGNED:
      // Bytes are joined lowest first and not sign-extended: 10 27 gives 10000, and FF FF gives
      // 65535, where the signed case below gives -1.
      integer = bytes == 1 ? b[0] : bytes == 2 ? (LONG)(b[0] | b[1] << 8) : (LONG)(b[0] | b[1] << 8 | b[2] << 16 | (DWORD)b[3] << 24);
      return S_OK;
    case TYPE_SIGNED:
    case TYPE_INTEGER:
      if (bytes >= 4) {
        std::memcpy(&integer, b, 4);
      } else if (bytes == 2) {
        SHORT s;
        std::memcpy(&s, b, 2);
        integer = s;
      } else {
        // The cast through signed char keeps the sign of a one-byte field: FF becomes -1.
        integer = (signed char)b[0];
      }
      return S_OK;
    case TYPE_WIDE_STRING:
    case TYPE_NARROW_STRING:
    case TYPE_STRING:
      FreeBuffer();
      buffer = CoTaskMemAlloc(bytes);
      if (buffer) std::memcpy(buffer, b, bytes);
      return S_OK;
    default:
      return E_FAIL;
  }
}

// Type and length are reported even when `out` is null or `capacity` is too small; nothing is
// copied then and the result is still S_OK. A caller must compare the length with its capacity
// before using the bytes.
HRESULT CParameterKeyword::ReadValue(CPTDocument* document, LONG* outType, LONG* outLength, void* out, LONG capacity,
                                     Bstr* textOut) {
  if (!document || !outType || !outLength) return E_INVALIDARG;
  const std::u16string& wide = WideName();
  LONG kind = 0;
  Bstr own;
  Bstr& text = textOut ? *textOut : own;
  HRESULT hr = document->GetParameterValue(u"", wide.c_str(), &kind, text.Out());
  // A missing keyword, or one without text, reads as type 0 and length 0 with S_FALSE; only real
  // failures pass on their code.
  if (hr != S_OK || !text.Get()) {
    *outType = 0;
    *outLength = 0;
    return FAILED(hr) ? hr : S_FALSE;
  }
  *outType = kind;
  if (kind == TYPE_INTEGER) {
    *outLength = 4;
    // Decimal text clamped to the 32-bit range; anything not a number reads as no value.
    std::string digits = WideToAnsi(text.Get());
    char* end = nullptr;
    long long v = strtoll(digits.c_str(), &end, 10);
    if (end == digits.c_str()) {
      *outType = 0;
      *outLength = 0;
      return S_FALSE;
    }
    // The value is parsed in 64 bits so that the clamp can see the excess: "3000000000" becomes
    // 2147483647.
    v = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v;
    LONG value = (LONG)v;
    if (out && capacity >= 4) std::memcpy(out, &value, 4);
    return S_OK;
  }
  if (kind == TYPE_DECIMAL) {
    *outLength = 4;
    std::string narrow = WideToAnsi(text.Get());
    float value = strtof(narrow.c_str(), nullptr);
    // The four bytes are a float's, not a LONG's, so the caller must go by the reported type.
    if (out && capacity >= 4) std::memcpy(out, &value, 4);
    return S_OK;
  }
  if (kind == TYPE_STRING) {
    // The node's own type picks the byte format, as the ticket knows only one string kind: "ABC"
    // yields 3 bytes for a narrow keyword and 6 for the others. No terminator is copied or
    // counted.
    if (type == TYPE_NARROW_STRING) {
      std::string narrow = WideToAnsi(text.Get());
      *outLength = (LONG)narrow.size();
      if (out && capacity >= *outLength) std::memcpy(out, narrow.data(), narrow.size());
    } else {
      *outLength = (LONG)(text.Length() * sizeof(WCHAR));
      if (out && capacity >= *outLength) std::memcpy(out, text.Get(), *outLength);
    }
    return S_OK;
  }
  *outLength = 0;
  return S_OK;
}
