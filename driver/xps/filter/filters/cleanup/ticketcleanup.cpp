/*
 * Reads the clean-up settings from one print ticket and edits it: private entries and unused
 * private declarations go, and the job name is replaced. StripPrivateEntries and WriteJobName find
 * their nodes by an XPath from InNamespacePath, which compares the namespace a prefix is bound to,
 * not the prefix itself. A declaration still used by an entry is kept, so the entries have to be
 * stripped before the declarations are dropped. Work that builds strings runs inside XDBoundary,
 * so callers get an HRESULT.
 */
#include "ticketcleanup.h"

#include <vector>

#include "qxv_namespaces.h"
#include "xdexception.h"

namespace {

std::u16string Upper(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

// Every framework element of the local name whose name attribute is a QName of the namespace:
// its prefix is looked up among the namespaces in scope at the element, so any prefix bound to
// the URI matches and a prefix bound to something else does not. The URIs are the driver's own
// constants; nothing from the ticket goes into the expression but the framework prefix.
std::u16string InNamespacePath(const std::u16string& framework, const char16_t* element, const char16_t* uri,
                               const char16_t* localName = nullptr) {
  // The framework prefix must bring its own colon. For psf: and Feature the path starts
  // //psf:Feature, and an entry named a:X matches when the namespace node called a, in scope at
  // that element, holds the URI.
  std::u16string path = u"//" + framework + element + u"[namespace::*[. = \"" + uri +
                        u"\" and name() = substring-before(../@name, \":\")]]";
  if (localName) path += std::u16string(u"[substring-after(@name, \":\") = \"") + localName + u"\"]";
  return path;
}

// The nodes are gathered with one search and then removed: searching again after each removal
// would cost a pass over the whole ticket per private entry.
HRESULT RemoveAll(CPrintTicketAccessor& ticket, const std::u16string& path, bool* removed) {
  // Any success other than S_OK is answered as S_OK without touching the flag. The flag is only
  // ever set, so one flag collects the answer over several calls.
  HRESULT hr = ticket.RemoveSelected(path.c_str());
  if (FAILED(hr)) return hr;
  if (hr == S_OK) *removed = true;
  return S_OK;
}

// An option that is neither of the two leaves the value as it was and still answers the accessor's
// success, so callers must set a default first. The comparison is case-sensitive.
HRESULT ReadIndexedOption(CPrintTicketAccessor& ticket, const char16_t* feature, const char16_t* first,
                          const char16_t* second, LONG* value) {
  if (!value) return E_POINTER;
  Bstr option;
  HRESULT hr = ticket.GetPrivateOptionName(feature, option.Out());
  if (FAILED(hr)) return hr;
  std::u16string_view name(option.Get() ? option.Get() : u"", option.Length());
  if (name == first) *value = 0;
  else if (name == second) *value = 1;
  return hr;
}

// Looser than XML's own rule, as every unit from 0x80 up passes. What matters is that quotes,
// blanks and brackets do not, since the prefix is pasted into a quoted XPath string.
bool IsNcNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
         c == u'.' || c >= 0x80;
}

}  // namespace

HRESULT ReadCleanUpEnabled(CPrintTicketAccessor& ticket, BOOL* enabled) {
  if (!enabled) return E_POINTER;
  Bstr value;
  HRESULT hr = ticket.GetPrivatePropertyValue(kDeletePageProperty, value.Out());
  if (hr == kTicketNotFound) {
    *enabled = TRUE;
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  return XDBoundary([&] {
    *enabled = Upper(std::u16string_view(value.Get() ? value.Get() : u"", value.Length())) == u"DISABLE" ? FALSE : TRUE;
    return S_OK;
  });
}

HRESULT ReadJobNameMode(CPrintTicketAccessor& ticket, LONG* mode) {
  return ReadIndexedOption(ticket, kJobNameModeFeature, u"Auto", u"Custom", mode);
}

HRESULT ReadPopupDocNameDlg(CPrintTicketAccessor& ticket, LONG* flag) {
  return ReadIndexedOption(ticket, kPopupDocNameFeature, u"OFF", u"ON", flag);
}

HRESULT StripPrivateEntries(CPrintTicketAccessor& ticket) {
  return XDBoundary([&]() -> HRESULT {
    bool removed = false;
    // Feature goes first, and its removal takes nested private entries along. Removals made before
    // a failing pass stay made.
    for (const char16_t* element : {u"Feature", u"ParameterInit", u"Property"}) {
      HRESULT hr = RemoveAll(ticket, InNamespacePath(ticket.FrameworkPrefix(), element, QXV_NS_ZVDM), &removed);
      if (FAILED(hr)) return hr;
    }
    return removed ? S_OK : S_FALSE;
  });
}

HRESULT DropUnusedPrivateDeclarations(CPrintTicketAccessor& ticket) {
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMElement> root;
    HRESULT hr = ticket.Document()->get_documentElement(root.Out());
    if (FAILED(hr)) return hr;
    if (!root) return S_FALSE;
    ComRef<IXMLDOMNamedNodeMap> attributes;
    hr = root->get_attributes(attributes.Out());
    if (FAILED(hr) || !attributes) return hr;
    LONG count = 0;
    hr = attributes->get_length(&count);
    if (FAILED(hr)) return hr;
    std::vector<std::u16string> unused;
    for (LONG i = 0; i < count; ++i) {
      ComRef<IXMLDOMNode> attribute;
      if (attributes->get_item(i, attribute.Out()) != S_OK || !attribute) continue;
      Bstr name, value;
      if (FAILED(attribute->get_nodeName(name.Out())) || FAILED(attribute->get_text(value.Out()))) continue;
      std::u16string n(name.Get() ? name.Get() : u"", name.Length());
      std::u16string v(value.Get() ? value.Get() : u"", value.Length());
      if (n.rfind(u"xmlns:", 0) != 0 || (v != QXV_NS_ZVDM && v != QXV_NS_ZV)) continue;
      std::u16string prefix = n.substr(6);
      bool plain = !prefix.empty();
      for (char16_t c : prefix) plain = plain && IsNcNameChar(c);
      if (!plain) continue;  // kept: it could not be looked for safely
      // The colon is part of the search text, so prefix a is not taken as used by ab:X.
      std::u16string p = prefix + u":";
      // Looks for the prefix in element and attribute names and at the start of attribute values
      // and text, where a QName such as a:On may stand after blanks.
      std::u16string used = u"//*[starts-with(name(), \"" + p + u"\")] | //@*[starts-with(name(), \"" + p +
                            u"\")] | //@*[starts-with(normalize-space(.), \"" + p + u"\")] | //text()[starts-with(normalize-space(.), \"" +
                            p + u"\")]";
      ComRef<IXMLDOMNode> user;
      hr = ticket.SelectNode(used.c_str(), user.Out());
      if (FAILED(hr)) return hr;
      if (hr == S_FALSE || !user) unused.push_back(n);
    }
    // Removed only after the loop: taking attributes out of the map while it is indexed would
    // shift the ones still to be read. A failed search above also leaves every declaration in
    // place.
    for (const auto& n : unused) {
      Bstr name(n.c_str());
      hr = root->removeAttribute(name);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

void CutJobName(std::u16string* name) {
  if (!name) return;
  size_t end = name->size();
  for (size_t i = 0; i < name->size(); ++i) {
    char16_t c = (*name)[i];
    bool control = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
    bool forbidden = c == 0xFFFE || c == 0xFFFF;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // D83D DE00 is stepped over as one; otherwise the next turn would take DE00 for a lone half
      // and cut the name there.
      if (i + 1 < name->size() && (*name)[i + 1] >= 0xDC00 && (*name)[i + 1] <= 0xDFFF) {
        ++i;  // a whole pair
        continue;
      }
      forbidden = true;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      forbidden = true;
    }
    if (control || forbidden) {
      // In "Invoice\fcopy" the form feed stands at index 7, so the first 7 units are kept.
      end = i;
      break;
    }
  }
  name->resize(end);
}

HRESULT WriteJobName(CPrintTicketAccessor& ticket, const std::u16string& name) {
  if (name.empty()) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    std::u16string path = InNamespacePath(ticket.FrameworkPrefix(), u"Property", QXV_NS_PSK, u"JobName");
    ComRef<IXMLDOMNode> old;
    HRESULT hr = ticket.SelectNode(path.c_str(), old.Out());
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE || !old) return S_FALSE;  // the ticket names no job: none is added
    // The new Property is built first, so a failure leaves the old one in place.
    std::u16string qualified = ticket.FrameworkPrefix() + u"Property";
    ComRef<IXMLDOMElement> property, value;
    hr = ticket.CreateElement(qualified.c_str(), QXV_NS_PSF, property.Out());
    std::u16string jobName = ticket.KeywordsPrefix() + u"JobName";
    if (SUCCEEDED(hr)) hr = ticket.SetAttribute(property.Get(), u"name", nullptr, jobName.c_str());
    if (SUCCEEDED(hr)) hr = ticket.CreateTypedValue(u"string", name.c_str(), value.Out());
    if (SUCCEEDED(hr)) hr = ticket.AppendChild(property.Get(), value.Get());
    if (FAILED(hr)) return hr;
    // Anything but S_OK means the old Property may still be there, and appending then could give
    // the ticket two JobName entries.
    hr = ticket.RemoveNode(old.Get());
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    return ticket.AppendToRoot(u"PrintTicket", property.Get());
  });
}
