// The node wrappers (one class for every kind of node, answering the interfaces of its kind),
// the node list and the attribute map.
#include <algorithm>

#include "dom.h"
#include "wstr.h"
#include "xmltext.h"

namespace qxvxml {
namespace {

void SetContent(xmlNodePtr n, std::string_view text) { SetRawContent(n, text); }

// rfind with position 0 tests just the start of the name: "xmlns:p" matches, while "xmlnsp" and
// "a:xmlns" do not.
bool IsDeclarationName(const std::string& name) { return name == "xmlns" || name.rfind("xmlns:", 0) == 0; }

// Makes the element declare a namespace (replacing the URI of a declaration of that prefix).
HRESULT Declare(xmlNodePtr element, const std::string& qname, const std::string& uri) {
  // "xmlns:p" is longer than six characters and gives "p". A plain "xmlns" gives an empty prefix,
  // the default namespace, which libxml2 marks with a null prefix.
  std::string prefix = qname.size() > 6 ? qname.substr(6) : std::string();
  // XML reserves these two prefixes, so they cannot be bound to another URI here.
  if (prefix == "xml" || prefix == "xmlns") return E_INVALIDARG;
  const xmlChar* p = prefix.empty() ? nullptr : X(prefix);
  TreeChanged(element->doc);  // a declaration added, or its URI (and its users' URI) changed
  for (xmlNsPtr d = element->nsDef; d; d = d->next) {
    if (xmlStrEqual(d->prefix, p)) {
      xmlFree(const_cast<xmlChar*>(d->href));
      // The xmlNs is changed in place because elements and attributes point at it, and so they
      // follow to the new URI without being visited. The attribute list keeps the same entries,
      // which is why AttributeListsChanged is called just for an added declaration.
      d->href = xmlStrdup(X(uri));
      return S_OK;
    }
  }
  AttributeListsChanged();
  return xmlNewNs(element, X(uri), p) ? S_OK : E_OUTOFMEMORY;
}

// Takes an attribute or declaration off its element; the attribute is kept as an orphan.
void DetachAttribute(Document* doc, NodeRef a) {
  // A declaration is an xmlNs and not a node, so it can go neither through xmlUnlinkNode nor onto
  // the orphan list. Here a.node is the element that carries it.
  if (a.IsDeclaration()) {
    UnlinkDeclaration(doc, a.node, a.ns);
    return;
  }
  AttributeListsChanged();
  TreeChanged(a.node->doc);
  // Once unlinked, the attribute is no longer freed with the tree, though wrappers may still point
  // at it. Orphan hands it to the document, which frees it at the end.
  xmlUnlinkNode(a.node);
  doc->Orphan(a.node);
}

// A wrapper counts a reference to the document and not to the node, which stays valid because the
// document keeps detached nodes until its destructor. Wrap makes a new wrapper for a node on each
// call, so two wrappers can stand for the same node: compare what Unwrap gives, not the interface
// pointers.
class DomNode final : public IXMLDOMElement,
                      public IXMLDOMAttribute,
                      public IXMLDOMCDATASection,
                      public IXMLDOMComment,
                      public IXMLDOMProcessingInstruction,
                      public IXMLDOMDocumentFragment,
                      public IQxvDomNode {
 public:
  DomNode(Document* doc, NodeRef ref) : doc_(doc), ref_(ref) {}

  // The IXMLDOMNode face of this node's kind.
  IXMLDOMNode* Face() {
    // The class inherits IXMLDOMNode along several paths, so the branch has to be named.
    // QueryInterface answers IUnknown with this face too, which gives a wrapper one fixed
    // identity. Text shares the CDATA branch because that interface extends IXMLDOMText.
    switch (TypeOf(ref_)) {
      case NODE_ELEMENT: return static_cast<IXMLDOMElement*>(this);
      case NODE_ATTRIBUTE: return static_cast<IXMLDOMAttribute*>(this);
      case NODE_TEXT:
      case NODE_CDATA_SECTION: return static_cast<IXMLDOMCDATASection*>(this);
      case NODE_COMMENT: return static_cast<IXMLDOMComment*>(this);
      case NODE_PROCESSING_INSTRUCTION: return static_cast<IXMLDOMProcessingInstruction*>(this);
      default: return static_cast<IXMLDOMDocumentFragment*>(this);
    }
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The class implements the interfaces of several kinds, but the node's type decides which are
    // admitted. Asking an element for IXMLDOMAttribute gives E_NOINTERFACE. A CDATA section also
    // answers as text, while a text node does not answer as a CDATA section.
    DOMNodeType t = TypeOf(ref_);
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IXMLDOMNode) {
      *out = Face();
    } else if (riid == IID_IQxvDomNode) {
      *out = static_cast<IQxvDomNode*>(this);
    } else if (riid == IID_IXMLDOMElement && t == NODE_ELEMENT) {
      *out = static_cast<IXMLDOMElement*>(this);
    } else if (riid == IID_IXMLDOMAttribute && t == NODE_ATTRIBUTE) {
      *out = static_cast<IXMLDOMAttribute*>(this);
    } else if (riid == IID_IXMLDOMCharacterData && (t == NODE_TEXT || t == NODE_CDATA_SECTION)) {
      *out = static_cast<IXMLDOMCharacterData*>(static_cast<IXMLDOMCDATASection*>(this));
    } else if (riid == IID_IXMLDOMCharacterData && t == NODE_COMMENT) {
      *out = static_cast<IXMLDOMCharacterData*>(static_cast<IXMLDOMComment*>(this));
    } else if (riid == IID_IXMLDOMText && (t == NODE_TEXT || t == NODE_CDATA_SECTION)) {
      *out = static_cast<IXMLDOMText*>(static_cast<IXMLDOMCDATASection*>(this));
    } else if (riid == IID_IXMLDOMCDATASection && t == NODE_CDATA_SECTION) {
      *out = static_cast<IXMLDOMCDATASection*>(this);
    } else if (riid == IID_IXMLDOMComment && t == NODE_COMMENT) {
      *out = static_cast<IXMLDOMComment*>(this);
    } else if (riid == IID_IXMLDOMProcessingInstruction && t == NODE_PROCESSING_INSTRUCTION) {
      *out = static_cast<IXMLDOMProcessingInstruction*>(this);
    } else if (riid == IID_IXMLDOMDocumentFragment && t == NODE_DOCUMENT_FRAGMENT) {
      *out = static_cast<IXMLDOMDocumentFragment*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  QXV_REFCOUNTED(refs_)
  QXV_NO_DISPATCH

  NodeRef Ref() override { return ref_; }
  Document* Owner() override { return doc_.Get(); }

// The included methods become part of this class, and the macro tells them how to reach its
// document.
#define QXV_NODE_OWNER doc_.Get()
#include "node_methods.inc"
#undef QXV_NODE_OWNER

  // IXMLDOMElement
  STDMETHODIMP get_tagName(BSTR* name) override { return PutBstr(name, NodeName(ref_)); }

  STDMETHODIMP getAttribute(BSTR name, VARIANT* value) override {
    if (!value) return E_INVALIDARG;
    VariantInit(value);
    NodeRef a;
    if (!FindAttribute(ref_.node, Utf8Of(name), a)) {
      // VT_NULL with S_FALSE sets a missing attribute apart from one whose value is empty.
      value->vt = VT_NULL;
      return S_FALSE;
    }
    return node_ops::GetNodeValue(doc_.Get(), a, value);
  }

  STDMETHODIMP setAttribute(BSTR name, VARIANT value) override {
    std::string qname = Utf8Of(name), text;
    if (qname.empty()) return E_INVALIDARG;
    HRESULT hr = TextOfVariant(value, text);
    if (FAILED(hr)) return hr;
    return SetAttributeText(doc_.Get(), ref_.node, qname, text);
  }

  STDMETHODIMP removeAttribute(BSTR name) override {
    NodeRef a;
    if (!FindAttribute(ref_.node, Utf8Of(name), a)) return S_FALSE;
    Detach(a);
    return S_OK;
  }

  STDMETHODIMP getAttributeNode(BSTR name, IXMLDOMAttribute** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    NodeRef a;
    if (!FindAttribute(ref_.node, Utf8Of(name), a)) return S_FALSE;
    ComRef<IXMLDOMNode> node;
    HRESULT hr = Wrap(doc_.Get(), a, node.Out());
    if (FAILED(hr)) return hr;
    return node->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(out));
  }

  STDMETHODIMP setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) override {
    if (replaced) *replaced = nullptr;
    NodeRef a;
    Document* owner = nullptr;
    // The order matters: a and owner are filled in by a successful Unwrap, so the tests on them
    // must follow it. The attribute has to belong to this document and to its present tree; one
    // made before a reload belongs to a retired tree and is refused.
    if (!attribute || !Unwrap(attribute, a, owner) || owner != doc_.Get() || a.IsDeclaration() ||
        a.node->type != XML_ATTRIBUTE_NODE || a.node->doc != doc_->Tree())
      return E_INVALIDARG;
    return AttachAttribute(doc_.Get(), ref_.node, a.node, replaced);
  }

  STDMETHODIMP removeAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** removed) override {
    if (removed) *removed = nullptr;
    NodeRef a;
    Document* owner = nullptr;
    if (!attribute || !Unwrap(attribute, a, owner) || owner != doc_.Get()) return E_INVALIDARG;
    // For a declaration, a.node is the element itself; for an attribute it is the attribute node,
    // whose parent is the element. A detached attribute has no parent and fails this test.
    bool mine = a.IsDeclaration() ? a.node == ref_.node : a.node->parent == ref_.node;
    if (!mine) return E_INVALIDARG;
    Detach(a);
    if (removed) {
      *removed = attribute;
      // The caller gets back the object it passed in, with a reference of its own.
      attribute->AddRef();
    }
    return S_OK;
  }

  STDMETHODIMP getElementsByTagName(BSTR name, IXMLDOMNodeList** out) override {
    return ElementsByTagName(doc_.Get(), ref_.node, Utf8Of(name), out);
  }

  STDMETHODIMP normalize() override {
    Normalize(doc_.Get(), ref_.node);
    return S_OK;
  }

  // IXMLDOMAttribute
  STDMETHODIMP get_name(BSTR* name) override { return PutBstr(name, NodeName(ref_)); }
  STDMETHODIMP get_value(VARIANT* value) override { return node_ops::GetNodeValue(doc_.Get(), ref_, value); }
  STDMETHODIMP put_value(VARIANT value) override { return node_ops::PutNodeValue(doc_.Get(), ref_, value); }

  // IXMLDOMCharacterData and IXMLDOMProcessingInstruction
  STDMETHODIMP get_data(BSTR* data) override { return PutBstr(data, NodeText(ref_.node).View()); }
  STDMETHODIMP put_data(BSTR data) override {
    SetContent(ref_.node, Utf8Of(data));
    return S_OK;
  }
  // Lengths and offsets in these methods count UTF-16 units, while the tree holds UTF-8, so the
  // text is converted first. A character outside the basic plane takes 4 bytes in the tree and
  // counts as 2 here.
  STDMETHODIMP get_length(LONG* length) override {
    if (!length) return E_INVALIDARG;
    *length = LONG(Utf8ToUtf16(NodeText(ref_.node).View()).size());
    return S_OK;
  }
  STDMETHODIMP substringData(LONG offset, LONG count, BSTR* data) override {
    if (!data) return E_INVALIDARG;
    std::u16string text = Utf8ToUtf16(NodeText(ref_.node).View());
    // An offset equal to the length is allowed and gives an empty string. A count that runs past
    // the end is cut by substr: "hello" with offset 3 and count 10 gives "lo".
    if (offset < 0 || count < 0 || size_t(offset) > text.size()) return E_INVALIDARG;
    *data = NewBstr(text.substr(size_t(offset), size_t(count)));
    return *data ? S_OK : E_OUTOFMEMORY;
  }
  // -1 stands for the end of the text, because Edit replaces a negative offset by the length.
  STDMETHODIMP appendData(BSTR data) override { return Edit(-1, 0, data); }
  STDMETHODIMP insertData(LONG offset, BSTR data) override { return Edit(offset, 0, data); }
  STDMETHODIMP deleteData(LONG offset, LONG count) override { return Edit(offset, count, nullptr); }
  STDMETHODIMP replaceData(LONG offset, LONG count, BSTR data) override { return Edit(offset, count, data); }
  STDMETHODIMP splitText(LONG offset, IXMLDOMText** rest) override {
    if (rest) *rest = nullptr;
    std::u16string text = Utf8ToUtf16(NodeText(ref_.node).View());
    if (offset < 0 || size_t(offset) > text.size()) return E_INVALIDARG;
    // The tail takes the kind of the node being split, so a CDATA section becomes two CDATA
    // sections.
    xmlNodePtr tail = ref_.node->type == XML_CDATA_SECTION_NODE
                          ? xmlNewCDataBlock(doc_->Tree(), nullptr, 0)
                          : xmlNewDocText(doc_->Tree(), nullptr);
    if (!tail) return E_OUTOFMEMORY;
    // Splitting "hello" at 2 gives the tail "llo" and leaves "he" here. The tail was allocated
    // before this node is cut, so a failed allocation leaves the text whole.
    SetContent(tail, Utf16ToUtf8(text.substr(size_t(offset))));
    SetContent(ref_.node, Utf16ToUtf8(text.substr(0, size_t(offset))));
    // The tail goes directly behind this node, which keeps the reading order. Without a parent it
    // has no place in a tree, so the document must take it as an orphan or nothing would free it.
    if (ref_.node->parent)
      LinkChild(ref_.node->parent, tail, ref_.node->next);
    else
      doc_->Orphan(tail);
    // The split is complete at this point: passing null for rest just means that no wrapper is
    // wanted, and a failure below does not undo it.
    if (!rest) return S_OK;
    ComRef<IXMLDOMNode> n;
    HRESULT hr = Wrap(doc_.Get(), NodeRef{tail, nullptr}, n.Out());
    if (FAILED(hr)) return hr;
    return n->QueryInterface(IID_IXMLDOMText, reinterpret_cast<void**>(rest));
  }

  // IXMLDOMProcessingInstruction
  STDMETHODIMP get_target(BSTR* target) override { return PutBstr(target, ref_.node->name); }

  static HRESULT ElementsByTagName(Document* doc, xmlNodePtr root, std::string_view name, IXMLDOMNodeList** out) {
    if (!out) return E_INVALIDARG;
    std::vector<NodeRef> found;
    // The matches are gathered once, so the list does not follow later changes to the tree.
    Collect(root, name, found);
    return NewNodeList(doc, std::move(found), out);
  }

  // Joins runs of neighbouring text nodes into the first of the run and goes down into child
  // elements. "a", "b", "c" become one node "abc" and two orphans. A CDATA section ends a run, as
  // it is not a text node to libxml2.
  static void Normalize(Document* doc, xmlNodePtr node) {
    for (xmlNodePtr c = node->children; c;) {
      if (c->type == XML_TEXT_NODE) {
        while (c->next && c->next->type == XML_TEXT_NODE) {
          xmlNodePtr next = c->next;
          std::string joined = NodeText(c).Str();
          joined += NodeText(next).View();
          SetContent(c, joined);
          xmlUnlinkNode(next);
          // Kept rather than freed, because a wrapper may still refer to it. It retains its own
          // text but no longer has a parent.
          doc->Orphan(next);
        }
      } else if (c->type == XML_ELEMENT_NODE) {
        Normalize(doc, c);
      }
      c = c->next;
    }
  }

 private:
  ~DomNode() = default;

  static void Collect(xmlNodePtr node, std::string_view name, std::vector<NodeRef>& found) {
    // A match is added before its descendants are searched, which gives document order, and the
    // search goes on below a match. The starting node itself is not tested.
    for (xmlNodePtr c = node->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (name == "*" || NodeName(NodeRef{c, nullptr}) == name) found.push_back(NodeRef{c, nullptr});
      Collect(c, name, found);
    }
  }

  void Detach(NodeRef a) { DetachAttribute(doc_.Get(), a); }

  HRESULT Edit(LONG offset, LONG count, BSTR data) {
    std::u16string text = Utf8ToUtf16(NodeText(ref_.node).View());
    if (offset < 0) offset = LONG(text.size());
    if (count < 0 || size_t(offset) > text.size()) return E_INVALIDARG;
    // Carries out the four editing methods as one replacement: "hello" with offset 1, count 2 and
    // "EY" gives "hEYlo". A count past the end is cut there, and null data deletes. SysStringLen
    // gives the true length, so zero characters inside the string survive.
    text.replace(size_t(offset), size_t(count), data ? std::u16string(data, SysStringLen(data)) : std::u16string());
    SetContent(ref_.node, Utf16ToUtf8(text));
    return S_OK;
  }

  RefCount refs_;
  ComRef<Document> doc_;
  NodeRef ref_;
};

// Holds bare node references, valid as long as the counted document lives. Wrappers are made when
// an entry is asked for, so fetching the same entry twice gives two objects.
class NodeList final : public IXMLDOMNodeList {
 public:
  NodeList(Document* doc, std::vector<NodeRef> nodes) : doc_(doc), nodes_(std::move(nodes)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IXMLDOMNodeList*>(this), riid, out, {&IID_IDispatch, &IID_IXMLDOMNodeList});
  }
  QXV_REFCOUNTED(refs_)
  QXV_NO_DISPATCH

  STDMETHODIMP get_item(LONG index, IXMLDOMNode** item) override {
    if (!item) return E_INVALIDARG;
    *item = nullptr;
    if (index < 0 || size_t(index) >= nodes_.size()) return S_FALSE;
    return Wrap(doc_.Get(), nodes_[size_t(index)], item);
  }
  STDMETHODIMP get_length(LONG* length) override {
    if (!length) return E_INVALIDARG;
    *length = LONG(nodes_.size());
    return S_OK;
  }
  STDMETHODIMP nextNode(IXMLDOMNode** next) override {
    if (!next) return E_INVALIDARG;
    *next = nullptr;
    // At the end the cursor stays where it is, so further calls also give S_FALSE until reset.
    // get_item does not move it.
    if (cursor_ >= nodes_.size()) return S_FALSE;
    return Wrap(doc_.Get(), nodes_[cursor_++], next);
  }
  STDMETHODIMP reset() override {
    cursor_ = 0;
    return S_OK;
  }
  STDMETHODIMP get__newEnum(IUnknown** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~NodeList() = default;
  RefCount refs_;
  ComRef<Document> doc_;
  std::vector<NodeRef> nodes_;
  size_t cursor_ = 0;
};

// The attributes of one element, read afresh on every call.
class AttributeMap final : public IXMLDOMNamedNodeMap {
 public:
  // element is a bare pointer that the document keeps valid, so the map goes on working after the
  // element has been taken out of the tree.
  AttributeMap(Document* doc, xmlNodePtr element) : doc_(doc), element_(element) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IXMLDOMNamedNodeMap*>(this), riid, out, {&IID_IDispatch, &IID_IXMLDOMNamedNodeMap});
  }
  QXV_REFCOUNTED(refs_)
  QXV_NO_DISPATCH

  STDMETHODIMP getNamedItem(BSTR name, IXMLDOMNode** item) override {
    if (!item) return E_INVALIDARG;
    *item = nullptr;
    NodeRef a;
    if (!FindAttribute(element_, Utf8Of(name), a)) return S_FALSE;
    return Wrap(doc_.Get(), a, item);
  }
  STDMETHODIMP setNamedItem(IXMLDOMNode* item, IXMLDOMNode** replaced) override {
    if (replaced) *replaced = nullptr;
    if (!item) return E_INVALIDARG;
    ComRef<IXMLDOMAttribute> attr;
    if (FAILED(item->QueryInterface(IID_IXMLDOMAttribute, attr.OutVoid()))) return E_INVALIDARG;
    ComRef<IXMLDOMElement> element;
    HRESULT hr = ElementFace(element);
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMAttribute> old;
    // Going through the element's wrapper applies the checks of setAttributeNode on document, tree
    // and node kind here as well.
    hr = element->setAttributeNode(attr.Get(), old.Out());
    if (SUCCEEDED(hr) && replaced && old) old->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(replaced));
    // When no older attribute was replaced, the item itself is handed back.
    if (SUCCEEDED(hr) && replaced && !*replaced) item->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(replaced));
    return hr;
  }
  STDMETHODIMP removeNamedItem(BSTR name, IXMLDOMNode** removed) override {
    if (removed) *removed = nullptr;
    NodeRef a;
    if (!FindAttribute(element_, Utf8Of(name), a)) return S_FALSE;
    return Remove(a, removed);
  }
  STDMETHODIMP get_item(LONG index, IXMLDOMNode** item) override {
    if (!item) return E_INVALIDARG;
    *item = nullptr;
    const std::vector<NodeRef>& all = All();
    if (index < 0 || size_t(index) >= all.size()) return S_FALSE;
    return Wrap(doc_.Get(), all[size_t(index)], item);
  }
  STDMETHODIMP get_length(LONG* length) override {
    if (!length) return E_INVALIDARG;
    *length = LONG(All().size());
    return S_OK;
  }
  STDMETHODIMP getQualifiedItem(BSTR baseName, BSTR uri, IXMLDOMNode** item) override {
    if (!item) return E_INVALIDARG;
    *item = nullptr;
    NodeRef a;
    if (!FindQualified(Utf8Of(baseName), Utf8Of(uri), a)) return S_FALSE;
    return Wrap(doc_.Get(), a, item);
  }
  STDMETHODIMP removeQualifiedItem(BSTR baseName, BSTR uri, IXMLDOMNode** removed) override {
    if (removed) *removed = nullptr;
    NodeRef a;
    if (!FindQualified(Utf8Of(baseName), Utf8Of(uri), a)) return S_FALSE;
    return Remove(a, removed);
  }
  STDMETHODIMP nextNode(IXMLDOMNode** next) override {
    if (!next) return E_INVALIDARG;
    *next = nullptr;
    const std::vector<NodeRef>& all = All();
    // The cursor is an index into the present list, so a change between two calls can alter which
    // attribute comes next.
    if (cursor_ >= all.size()) return S_FALSE;
    return Wrap(doc_.Get(), all[cursor_++], next);
  }
  STDMETHODIMP reset() override {
    cursor_ = 0;
    return S_OK;
  }
  STDMETHODIMP get__newEnum(IUnknown** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~AttributeMap() = default;

  // The element's attributes, built again only when some attribute list has changed since.
  const std::vector<NodeRef>& All() {
    uint64_t version = AttributeListsVersion();
    // The version is not tied to this element, so a change on another one causes a rebuild too,
    // which costs time but gives the same list. built_ is needed because a first version of 0
    // would equal the initial builtAt_. Callers must not keep the returned reference across a
    // change.
    if (!built_ || version != builtAt_) {
      all_ = AttributesOf(element_);
      builtAt_ = version;
      built_ = true;
    }
    return all_;
  }

  HRESULT ElementFace(ComRef<IXMLDOMElement>& element) {
    ComRef<IXMLDOMNode> n;
    HRESULT hr = Wrap(doc_.Get(), NodeRef{element_, nullptr}, n.Out());
    if (FAILED(hr)) return hr;
    return n->QueryInterface(IID_IXMLDOMElement, element.OutVoid());
  }

  HRESULT Remove(NodeRef a, IXMLDOMNode** removed) {
    // The wrappers are made before the attribute is taken off, so a failure here leaves the
    // element as it was.
    ComRef<IXMLDOMNode> node;
    HRESULT hr = Wrap(doc_.Get(), a, node.Out());
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMAttribute> attr;
    hr = node->QueryInterface(IID_IXMLDOMAttribute, attr.OutVoid());
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMElement> element;
    hr = ElementFace(element);
    if (FAILED(hr)) return hr;
    hr = element->removeAttributeNode(attr.Get(), nullptr);
    if (SUCCEEDED(hr) && removed) node.CopyTo(removed);
    return hr;
  }

  bool FindQualified(const std::string& local, const std::string& uri, NodeRef& found) {
    for (const NodeRef& r : All()) {
      std::string rLocal, rUri;
      // A declaration is looked up in the namespace reserved for declarations, with its prefix as
      // base name: xmlns:p is found as "p" and the default one as "xmlns". An attribute in no
      // namespace has an empty URI.
      if (r.IsDeclaration()) {
        rLocal = r.ns->prefix ? C(r.ns->prefix) : "xmlns";
        rUri = "http://www.w3.org/2000/xmlns/";
      } else {
        rLocal = C(r.node->name);
        rUri = r.node->ns ? C(r.node->ns->href) : "";
      }
      if (rLocal == local && rUri == uri) {
        found = r;
        return true;
      }
    }
    return false;
  }

  RefCount refs_;
  ComRef<Document> doc_;
  xmlNodePtr element_;
  size_t cursor_ = 0;
  std::vector<NodeRef> all_;
  uint64_t builtAt_ = 0;
  bool built_ = false;
};

}  // namespace

HRESULT SetAttributeText(Document* doc, xmlNodePtr element, const std::string& qname, const std::string& text) {
  if (qname.empty()) return E_INVALIDARG;
  if (IsDeclarationName(qname)) return Declare(element, qname, text);
  NodeRef existing;
  if (FindAttribute(element, qname, existing)) {
    // The value changes inside the existing node, so wrappers that callers already hold see the
    // new text.
    SetContent(existing.node, text);
    return S_OK;
  }
  // A prefixed name takes the namespace its prefix has in scope.
  xmlAttrPtr a = nullptr;
  size_t colon = qname.find(':');
  if (colon != std::string::npos) {
    // With p in scope, "p:a" becomes the attribute "a" in the namespace of p. If the prefix is not
    // found, the code below uses the whole "p:a" as the name, in no namespace.
    xmlNsPtr ns = xmlSearchNs(doc->Tree(), element, X(qname.substr(0, colon)));
    if (ns) {
      a = xmlNewDocProp(doc->Tree(), X(qname.substr(colon + 1)), nullptr);
      if (a) a->ns = ns;
    }
  }
  if (!a) a = xmlNewDocProp(doc->Tree(), X(qname), nullptr);
  if (!a) return E_OUTOFMEMORY;
  SetContent(reinterpret_cast<xmlNodePtr>(a), text);
  LinkAttribute(element, a);
  return S_OK;
}

HRESULT AttachAttribute(Document* doc, xmlNodePtr element, xmlNodePtr attr, IXMLDOMAttribute** replaced) {
  if (replaced) *replaced = nullptr;
  if (attr->parent) return E_FAIL;  // in use by another element
  if (!attr->ns) {
    // Only a name in no namespace can be a declaration's.
    std::string qname = NodeName(NodeRef{attr, nullptr});
    // The declaration is built from the attribute's name and text. The attribute node itself is
    // not linked, and replaced stays null.
    if (IsDeclarationName(qname)) return Declare(element, qname, NodeText(attr).Str());
  }
  const xmlChar* href = attr->ns ? attr->ns->href : nullptr;
  for (xmlAttrPtr old = element->properties; old; old = old->next) {
    // Attributes match by local name and namespace URI, not by prefix, so a:x and b:x replace each
    // other when both prefixes mean the same URI. xmlStrEqual takes two null pointers as equal,
    // which covers names in no namespace.
    if (xmlStrEqual(old->name, attr->name) && xmlStrEqual(old->ns ? old->ns->href : nullptr, href)) {
      NodeRef oldRef{reinterpret_cast<xmlNodePtr>(old), nullptr};
      if (replaced) {
        ComRef<IXMLDOMNode> n;
        if (SUCCEEDED(Wrap(doc, oldRef, n.Out())))
          n->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(replaced));
      }
      DetachAttribute(doc, oldRef);
      // The walk has to stop here: unlinking has cleared old->next, so it could not be continued
      // from this attribute.
      break;
    }
  }
  LinkAttribute(element, reinterpret_cast<xmlAttrPtr>(attr));  // an orphan no more
  // Comes after linking, because which namespaces are in scope depends on the element the
  // attribute now sits on.
  FixNamespaces(attr);
  return S_OK;
}

HRESULT WrapElement(Document* doc, xmlNodePtr element, IXMLDOMElement** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // The caller must pass an element: the type is not checked, and the result is handed out as
  // IXMLDOMElement directly.
  auto* node = new (std::nothrow) DomNode(doc, NodeRef{element, nullptr});
  if (!node) return E_OUTOFMEMORY;
  *out = static_cast<IXMLDOMElement*>(node);
  return S_OK;
}

// Recognises this layer's own objects, the document among them, by an interface that other DOM
// implementations do not answer. On false, ref and owner are untouched. owner comes back without a
// reference, so it is good while the caller holds the object.
bool Unwrap(IUnknown* object, NodeRef& ref, Document*& owner) {
  if (!object) return false;
  IQxvDomNode* inner = nullptr;
  if (FAILED(object->QueryInterface(IID_IQxvDomNode, reinterpret_cast<void**>(&inner))) || !inner) return false;
  ref = inner->Ref();
  owner = inner->Owner();
  inner->Release();  // the caller holds the object
  return true;
}

HRESULT Wrap(Document* doc, NodeRef ref, IXMLDOMNode** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // S_FALSE passes a SUCCEEDED test, so callers that may hand in a null node must check the
  // pointer too.
  if (!ref.node) return S_FALSE;
  if (!ref.IsDeclaration() && ref.node->type == XML_DOCUMENT_NODE) {
    if (ref.node != reinterpret_cast<xmlNodePtr>(doc->Tree())) return S_FALSE;  // a replaced tree
    // The document node is answered by the Document itself and not by a wrapper, so it keeps one
    // identity however it is reached.
    return doc->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(out));
  }
  auto* node = new (std::nothrow) DomNode(doc, ref);
  if (!node) return E_OUTOFMEMORY;
  *out = node->Face();
  return S_OK;
}

HRESULT NewNodeList(Document* doc, std::vector<NodeRef> nodes, IXMLDOMNodeList** out) {
  if (!out) return E_INVALIDARG;
  *out = new (std::nothrow) NodeList(doc, std::move(nodes));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT NewAttributeMap(Document* doc, xmlNodePtr element, IXMLDOMNamedNodeMap** out) {
  if (!out) return E_INVALIDARG;
  *out = new (std::nothrow) AttributeMap(doc, element);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ElementsByTagName(Document* doc, xmlNodePtr root, std::string_view name, IXMLDOMNodeList** out) {
  // DomNode sits in the unnamed namespace, so this function is the way in for code elsewhere, such
  // as Document::getElementsByTagName.
  return DomNode::ElementsByTagName(doc, root, name, out);
}

}  // namespace qxvxml
