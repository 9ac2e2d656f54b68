// The document's building interface: element and attribute creation shared with createNode, and
// the one-call forms of the generic setAttribute, put_text and appendChild.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "dom.h"
#include "wstr.h"
#include "xmltext.h"

namespace qxvxml {
namespace {

// The element behind an interface pointer of this document; null for anything else.
xmlNodePtr ElementOf(Document* doc, IUnknown* object) {
  NodeRef ref;
  Document* owner = nullptr;
  if (!Unwrap(object, ref, owner) || owner != doc || ref.IsDeclaration() || ref.node->type != XML_ELEMENT_NODE)
    return nullptr;
  return ref.node;
}

std::u16string_view View(const WCHAR* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// Whether a UTF-16 text (null meaning empty) is the UTF-8 text: unit by unit while both are
// ASCII, through a conversion otherwise.
bool SameText(const WCHAR* wide, std::string_view utf8) {
  const std::u16string_view w = View(wide);
  size_t i = 0;
  for (; i < w.size() && i < utf8.size() && w[i] < 0x80 && static_cast<unsigned char>(utf8[i]) < 0x80; ++i)
    if (w[i] != char16_t(utf8[i])) return false;
  if (i == w.size() && i == utf8.size()) return true;
  if (i < w.size() && i < utf8.size() && (w[i] >= 0x80 || static_cast<unsigned char>(utf8[i]) >= 0x80))
    return Utf8Of(wide) == utf8;
  return false;
}

// The UTF-8 of two UTF-16 texts joined (null meaning empty), ended by a zero byte: on the stack
// when ASCII and short, as the names of a ticket are; converted whole otherwise, so a pair of
// surrogates split over the two parts still makes one character.
class JoinedUtf8 {
 public:
  JoinedUtf8(const WCHAR* first, const WCHAR* second) {
    // Copied unit by unit while it fits, the units' bits gathered to see afterwards whether all
    // were ASCII; anything else is converted whole.
    char* to = inline_;
    char* const end = inline_ + sizeof(inline_) - 1;
    char16_t bits = 0;
    bool copied = true;
    for (const WCHAR* p : {first, second}) {
      if (!p) continue;
      for (; *p && to != end; ++p) {
        bits |= *p;
        *to++ = char(*p);
      }
      if (*p) copied = false;  // longer than the buffer
    }
    if (copied && bits < 0x80) {
      *to = 0;
      view_ = std::string_view(inline_, size_t(to - inline_));
      return;
    }
    std::u16string joined;
    for (const WCHAR* part : {first, second})
      if (part) joined.append(part);
    heap_ = Utf16ToUtf8(joined);
    view_ = heap_;
  }
  JoinedUtf8(const JoinedUtf8&) = delete;
  JoinedUtf8& operator=(const JoinedUtf8&) = delete;
  std::string_view View() const { return view_; }  // view_.data()[view_.size()] is 0

 private:
  char inline_[128];
  std::string heap_;
  std::string_view view_;
};

}  // namespace

HRESULT Document::NewNamedNode(LONG kind, std::string qname, std::u16string_view uri, xmlNodePtr* out) {
  *out = nullptr;
  if (qname.empty()) return E_INVALIDARG;
  size_t colon = qname.find(':');
  std::string_view prefix = colon == std::string::npos ? std::string_view() : std::string_view(qname).substr(0, colon);
  bool declaration = kind == NODE_ATTRIBUTE && (qname == "xmlns" || prefix == "xmlns");
  // Other names are cut in place at the colon: the prefix and the local part both end there.
  const char* local = qname.c_str();
  if (!declaration && colon != std::string::npos) {
    qname[colon] = '\0';
    local = qname.c_str() + colon + 1;
  }
  if (!declaration) {
    if (xmlValidateNCName(BAD_CAST local, 0) != 0 || (!prefix.empty() && xmlValidateNCName(X(qname), 0) != 0))
      return E_INVALIDARG;
    if (!prefix.empty() && uri.empty() && prefix != "xml") return E_INVALIDARG;  // a prefix needs its namespace
  }
  // The URI as given: PoolNs converts it only when it is not the one asked for last.
  xmlNsPtr ns = nullptr;
  if (!declaration && !uri.empty()) {
    ns = PoolNs(prefix, uri);
    if (!ns) return E_OUTOFMEMORY;
  }
  xmlNodePtr n = nullptr;
  if (kind == NODE_ELEMENT) {
    n = xmlNewDocNode(doc_, nullptr, BAD_CAST local, nullptr);
  } else {
    // A declaration keeps its whole name; setAttributeNode turns it into a declaration.
    n = reinterpret_cast<xmlNodePtr>(xmlNewDocProp(doc_, BAD_CAST local, nullptr));
  }
  if (!n) return E_OUTOFMEMORY;
  n->ns = ns;
  Orphan(n);
  *out = n;
  return S_OK;
}

STDMETHODIMP Document::CreateElement(const WCHAR* qualifiedName, const WCHAR* uri, IXMLDOMElement** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  xmlNodePtr n = nullptr;
  HRESULT hr = NewNamedNode(NODE_ELEMENT, Utf8Of(qualifiedName), View(uri), &n);
  if (FAILED(hr)) return hr;
  return WrapElement(this, n, out);
}

HRESULT Document::NewNodeOfName(LONG kind, std::string_view qname, std::u16string_view uri, xmlNodePtr* out) {
  *out = nullptr;
  // A declaration's name is not checked as other names are: it always goes the long way.
  const bool declaration = kind == NODE_ATTRIBUTE && (qname == "xmlns" || qname.starts_with("xmlns:"));
  for (const RecentElementName& r : recentNames_) {
    if (declaration) break;
    if (r.qname.empty() || r.qname != qname || r.uri.size() != uri.size() ||
        (!uri.empty() && std::memcmp(r.uri.data(), uri.data(), uri.size() * sizeof(char16_t)) != 0))
      continue;
    // Checked before: the local part is the tail of the name, ended as the name is.
    const char* local = qname.data() + (r.colon == std::string::npos ? 0 : r.colon + 1);
    xmlNodePtr n = kind == NODE_ELEMENT ? xmlNewDocNode(doc_, nullptr, BAD_CAST local, nullptr)
                                        : reinterpret_cast<xmlNodePtr>(xmlNewDocProp(doc_, BAD_CAST local, nullptr));
    if (!n) return E_OUTOFMEMORY;
    n->ns = r.ns;
    Orphan(n);
    *out = n;
    return S_OK;
  }
  HRESULT hr = NewNamedNode(kind, std::string(qname), uri, out);
  if (FAILED(hr) || declaration) return hr;
  RecentElementName& slot = recentNames_[nextRecentName_++ % std::size(recentNames_)];
  slot.qname.assign(qname);
  slot.uri.assign(uri);
  slot.colon = qname.find(':');
  slot.ns = (*out)->ns;
  return S_OK;
}

STDMETHODIMP Document::CreateNamedElement(const WCHAR* qnameStart, const WCHAR* qnameEnd, const WCHAR* uri,
                                          const WCHAR* nameStart, const WCHAR* nameEnd, IXMLDOMElement** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  xmlNodePtr e = nullptr;
  {
    JoinedUtf8 qname(qnameStart, qnameEnd);
    HRESULT hr = NewNodeOfName(NODE_ELEMENT, qname.View(), View(uri), &e);
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = WrapElement(this, e, out);
  if (FAILED(hr) || !nameEnd || !*nameEnd) return hr;
  // What SetAttribute(element, "name", null, value) does on an element without attributes.
  xmlAttrPtr a = xmlNewDocProp(doc_, BAD_CAST "name", nullptr);
  if (!a) return E_OUTOFMEMORY;
  JoinedUtf8 value(nameStart, nameEnd);
  SetRawContent(reinterpret_cast<xmlNodePtr>(a), value.View());
  LinkAttribute(e, a);
  return S_OK;
}

STDMETHODIMP Document::FindAttributeHolding(IXMLDOMElement* element, const WCHAR* value, BSTR* name) {
  if (!name) return E_POINTER;
  xmlNodePtr e = ElementOf(this, element);
  if (!e) return E_NOINTERFACE;
  std::u16string_view wanted16 = View(value);
  if (std::any_of(wanted16.begin(), wanted16.end(), [](char16_t c) { return c >= 0x80; })) return E_NOINTERFACE;
  // The value is ASCII: its UTF-8 has as many bytes as it has units, so a text of another length
  // is passed over unread and the others are compared unit by unit, without a conversion.
  auto same = [&](std::string_view text) { return text.size() == wanted16.size() && SameText(value, text); };
  for (xmlNsPtr ns = e->nsDef; ns; ns = ns->next) {
    if (same(ns->href ? C(ns->href) : "")) return PutBstr(name, NodeName(NodeRef{e, ns}));
  }
  for (xmlAttrPtr a = e->properties; a; a = a->next) {
    xmlNodePtr node = reinterpret_cast<xmlNodePtr>(a);
    if (same(NodeText(node).View())) return PutBstr(name, NodeName(NodeRef{node, nullptr}));
  }
  return S_FALSE;
}

STDMETHODIMP Document::DocumentElementNamed(const WCHAR* uri, const WCHAR* localName, IXMLDOMElement** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  xmlNodePtr root = xmlDocGetRootElement(doc_);
  if (!root) return S_FALSE;
  const std::string_view href = root->ns && root->ns->href ? C(root->ns->href) : "";
  if (!SameText(uri, href) || !SameText(localName, root->name ? C(root->name) : "")) return S_FALSE;
  return WrapElement(this, root, out);
}

STDMETHODIMP Document::ElementNameIndex(IXMLDOMNode* node, const WCHAR* uri, const WCHAR* const* localNames, int count,
                                        int* index) {
  if (!index || (count > 0 && !localNames)) return E_POINTER;
  *index = -1;
  NodeRef ref;
  Document* owner = nullptr;
  if (!Unwrap(node, ref, owner) || owner != this) return E_NOINTERFACE;
  if (ref.IsDeclaration() || ref.node->type != XML_ELEMENT_NODE) return S_FALSE;
  const xmlNodePtr e = ref.node;
  if (!SameText(uri, e->ns && e->ns->href ? C(e->ns->href) : "")) return S_FALSE;
  const std::string_view local = e->name ? C(e->name) : "";
  for (int i = 0; i < count; ++i)
    if (SameText(localNames[i], local)) {
      *index = i;
      return S_OK;
    }
  return S_FALSE;
}

STDMETHODIMP Document::SetAttribute(IXMLDOMElement* element, const WCHAR* qualifiedName, const WCHAR* uri,
                                    const WCHAR* value) {
  xmlNodePtr e = ElementOf(this, element);
  if (!e) return E_NOINTERFACE;
  if (View(uri).empty()) {
    std::string qname = Utf8Of(qualifiedName);
    if (qname.empty()) return E_INVALIDARG;
    return SetAttributeText(this, e, qname, Utf8Of(value));
  }
  xmlNodePtr a = nullptr;
  HRESULT hr = NewNodeOfName(NODE_ATTRIBUTE, Utf8Of(qualifiedName), View(uri), &a);
  if (FAILED(hr)) return hr;
  SetRawContent(a, Utf8Of(value));
  return AttachAttribute(this, e, a, nullptr);
}

STDMETHODIMP Document::SetText(IXMLDOMElement* element, const WCHAR* text) {
  xmlNodePtr e = ElementOf(this, element);
  if (!e) return E_NOINTERFACE;
  return node_ops::PutTextUtf8(this, NodeRef{e, nullptr}, Utf8Of(text));
}

STDMETHODIMP Document::Append(IXMLDOMNode* parent, IXMLDOMNode* child) {
  NodeRef p;
  Document* owner = nullptr;
  if (!parent || !child) return E_POINTER;
  if (!Unwrap(parent, p, owner) || owner != this) return E_NOINTERFACE;
  VARIANT none;
  VariantInit(&none);
  return node_ops::InsertBefore(this, p, child, none, nullptr);
}

}  // namespace qxvxml
