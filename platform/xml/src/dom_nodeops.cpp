// The IXMLDOMNode operations shared by the document and the node wrappers.
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxml/xmlsave.h>

#include "dom.h"
#include "xmltext.h"

namespace qxvxml {
namespace {

// GetChildren, GetRelative and HasChildren all filter through this test, so they agree on what
// counts as a child. Whatever is not listed, such as the DTD node libxml2 keeps among a document's
// children, is passed over.
bool Visible(xmlNodePtr n) {
  switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE: return true;
    default: return false;
  }
}

// Checked before the children and last pointers are walked. An attribute's children in libxml2 are
// its value's text nodes, and an entity reference's lead to the entity declaration; neither may
// show up as DOM children.
bool CanHaveChildren(NodeRef r) {
  DOMNodeType t = TypeOf(r);
  return t == NODE_ELEMENT || t == NODE_DOCUMENT || t == NODE_DOCUMENT_FRAGMENT;
}

// Clearing the pointer up front means that later S_FALSE or failure returns need not touch it.
HRESULT ClearOut(IXMLDOMNode** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  return S_OK;
}

// A missing relative is a normal answer, S_FALSE. The output is not written in that case, so
// callers must have run ClearOut first.
HRESULT WrapOrNone(Document* doc, xmlNodePtr n, IXMLDOMNode** out) {
  if (!n) return S_FALSE;
  return Wrap(doc, NodeRef{n, nullptr}, out);
}


// Sets the text of a node that holds text: replaces an element's children by one text node,
// the value of an attribute or declaration, the content of a character-data node.
HRESULT SetTextOf(Document* doc, NodeRef ref, const std::string& text) {
  if (ref.IsDeclaration()) {
    TreeChanged(ref.node->doc);  // the elements bound to the declaration change namespace
    xmlFree(const_cast<xmlChar*>(ref.ns->href));
    ref.ns->href = xmlStrdup(X(text));  // a declaration on an element, never a pooled record
    return S_OK;
  }
  xmlNodePtr n = ref.node;
  switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: {
      OrphanChildren(doc, n);
      // Empty text leaves the element with no child at all, not with an empty text node.
      if (!text.empty()) {
        xmlNodePtr t = xmlNewDocText(doc->Tree(), X(text));
        if (!t) return E_OUTOFMEMORY;
        LinkChild(n, t, nullptr);
      }
      return S_OK;
    }
    case XML_ATTRIBUTE_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      SetRawContent(n, text);
      return S_OK;
    // Documents, doctypes and entity references end here. PutTypedValue depends on this for the
    // kinds it does not filter itself.
    default: return E_FAIL;
  }
}

// One pass over the input, so an ampersand written as part of an escape is not escaped again: a&b
// gives a&amp;b. Apostrophes stay as they are, because GetXml puts the value in double quotes.
std::string EscapeAttribute(std::string_view v) {
  std::string out;
  for (char c : v) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The markup of a node outside the document: copied into a document of its own, where the
// copy declares every namespace it uses, and written without declaration.
std::string NodeMarkup(xmlNodePtr n) {
  if (!InDocument(n)) FixSubtree(n);  // a detached subtree declares what it uses at its top
  xmlDocPtr tmp = xmlNewDoc(BAD_CAST "1.0");
  if (!tmp) return std::string();
  std::string out;
  xmlNodePtr copy = xmlDocCopyNode(n, tmp, 1);
  if (copy) {
    // Once linked under tmp the copy belongs to it, and the single xmlFreeDoc below releases both.
    if (copy->type == XML_ELEMENT_NODE)
      xmlDocSetRootElement(tmp, copy);
    else
      xmlAddChild(reinterpret_cast<xmlNodePtr>(tmp), copy);
    xmlBufferPtr buf = xmlBufferCreate();
    if (buf) {
      // Level 0 and format 0 add no indentation, so the whitespace in the result is what the tree
      // itself holds.
      xmlNodeDump(buf, tmp, copy, 0, 0);
      out.assign(C(xmlBufferContent(buf)), size_t(xmlBufferLength(buf)));
      xmlBufferFree(buf);
    }
  }
  xmlFreeDoc(tmp);
  return out;
}

HRESULT Evaluate(Document* doc, NodeRef ref, BSTR query, std::vector<NodeRef>& found) {
  if (ref.IsDeclaration()) return E_FAIL;
  // The view is built from the bare pointer, so the query ends at its first zero character. A null
  // and an empty BSTR both give XPATH_E_INVALID.
  std::u16string_view q = query ? std::u16string_view(query) : std::u16string_view();
  if (q.empty()) return XPATH_E_INVALID;
  return doc->Select(ref.node, q, found);
}

// Climbs the parent chain from node, counting node itself. InsertOne passes the node to be moved
// as candidate, which catches a move that would close a loop.
bool IsAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node) {
  for (xmlNodePtr n = node; n; n = n->parent)
    if (n == candidate) return true;
  return false;
}

// The element being inserted is passed as except, so moving the root element to another place in
// its document does not count as a second root.
bool HasRootElement(xmlNodePtr docNode, xmlNodePtr except) {
  for (xmlNodePtr c = docNode->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && c != except) return true;
  return false;
}

// Checks and links one node (not a fragment) under parent before ref.
HRESULT InsertOne(Document* doc, xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref) {
  DOMNodeType t = TypeOf(NodeRef{child, nullptr});
  if (t == NODE_ATTRIBUTE || t == NODE_DOCUMENT || t == NODE_DOCUMENT_TYPE || t == NODE_INVALID) return E_FAIL;
  // With a holding b, putting a under b would cut both off from the tree and make the parent chain
  // circular.
  if (IsAncestorOrSelf(child, parent)) return E_FAIL;
  // A document takes one root element, and text only if it is blank: a line break with two spaces
  // passes, while the same with an x in it fails.
  if (parent->type == XML_DOCUMENT_NODE) {
    if (t == NODE_ELEMENT && HasRootElement(parent, child)) return E_FAIL;
    if (t == NODE_TEXT || t == NODE_CDATA_SECTION) {
      NodeText text(child);
      if (text.View().find_first_not_of(" \t\r\n") != std::string_view::npos) return E_FAIL;
    }
  }
  // The child already stands where it is wanted. This must precede the unlink, which would take
  // ref itself out of the parent's list and leave nothing to insert before.
  if (ref == child) return S_OK;
  if (child->parent) {
    if (child->type == XML_ATTRIBUTE_NODE) AttributeListsChanged();
    xmlUnlinkNode(child);
  }
  LinkChild(parent, child, ref);  // an orphan no more: it has a parent; the document is told
  // Both namespace steps come after the link, since the declarations in scope depend on the new
  // ancestors.
  FixNamespaces(child);
  DropRedundantDeclarations(doc, child);
  return S_OK;
}

}  // namespace

namespace node_ops {

HRESULT GetNodeName(Document*, NodeRef ref, BSTR* out) { return PutBstr(out, NodeName(ref)); }

HRESULT GetNodeValue(Document*, NodeRef ref, VARIANT* out) {
  if (!out) return E_INVALIDARG;
  VariantInit(out);
  DOMNodeType t = TypeOf(ref);
  // Kinds without a value report VT_NULL with S_FALSE, which is not a failure. PutNodeValue
  // refuses the same list.
  if (t == NODE_ELEMENT || t == NODE_DOCUMENT || t == NODE_DOCUMENT_FRAGMENT || t == NODE_DOCUMENT_TYPE ||
      t == NODE_ENTITY_REFERENCE) {
    out->vt = VT_NULL;
    return S_FALSE;
  }
  out->bstrVal = ref.IsDeclaration() ? NewBstr(ref.ns->href) : NewBstr(NodeText(ref.node).View());
  if (!out->bstrVal) return E_OUTOFMEMORY;
  // The type is set only once the string exists. After a failed allocation the variant is still
  // VT_EMPTY, so clearing it frees nothing.
  out->vt = VT_BSTR;
  return S_OK;
}

// The kind is checked before the variant is converted, and elements and fragments stop here, so
// this call cannot replace children the way PutText can.
HRESULT PutNodeValue(Document* doc, NodeRef ref, VARIANT value) {
  DOMNodeType t = TypeOf(ref);
  if (t == NODE_ELEMENT || t == NODE_DOCUMENT || t == NODE_DOCUMENT_FRAGMENT || t == NODE_DOCUMENT_TYPE ||
      t == NODE_ENTITY_REFERENCE)
    return E_FAIL;
  std::string text;
  HRESULT hr = TextOfVariant(value, text);
  if (FAILED(hr)) return hr;
  return SetTextOf(doc, ref, text);
}

HRESULT GetParent(Document* doc, NodeRef ref, IXMLDOMNode** out) {
  if (FAILED(ClearOut(out))) return E_INVALIDARG;
  // libxml2 stores the owning element in an attribute's parent field, but in the DOM an attribute
  // has no parent.
  if (TypeOf(ref) == NODE_ATTRIBUTE) return S_FALSE;
  return WrapOrNone(doc, ref.node->parent, out);
}

// The matching children are gathered at the time of the call. A node that cannot have children
// yields an empty list instead of an early return.
HRESULT GetChildren(Document* doc, NodeRef ref, IXMLDOMNodeList** out) {
  if (!out) return E_INVALIDARG;
  std::vector<NodeRef> kids;
  if (CanHaveChildren(ref))
    for (xmlNodePtr c = ref.node->children; c; c = c->next)
      if (Visible(c)) kids.push_back(NodeRef{c, nullptr});
  return NewNodeList(doc, std::move(kids), out);
}

// The selector which means 0 for first child, 1 for last child, 2 for previous sibling and any
// other value for next sibling. Invisible nodes are stepped over: in a document with a doctype
// followed by its root, 0 finds the root.
HRESULT GetRelative(Document* doc, NodeRef ref, int which, IXMLDOMNode** out) {
  if (FAILED(ClearOut(out))) return E_INVALIDARG;
  // libxml2 chains an element's attributes through next and prev, so without this test the sibling
  // walks would return neighbouring attributes.
  if (TypeOf(ref) == NODE_ATTRIBUTE) return S_FALSE;
  xmlNodePtr n = nullptr;
  switch (which) {
    case 0:
      if (!CanHaveChildren(ref)) return S_FALSE;
      for (n = ref.node->children; n && !Visible(n); n = n->next) {}
      break;
    case 1:
      if (!CanHaveChildren(ref)) return S_FALSE;
      for (n = ref.node->last; n && !Visible(n); n = n->prev) {}
      break;
    case 2:
      if (ref.node->type == XML_DOCUMENT_NODE) return S_FALSE;
      for (n = ref.node->prev; n && !Visible(n); n = n->prev) {}
      break;
    default:
      if (ref.node->type == XML_DOCUMENT_NODE) return S_FALSE;
      for (n = ref.node->next; n && !Visible(n); n = n->next) {}
      break;
  }
  return WrapOrNone(doc, n, out);
}

HRESULT GetAttributes(Document* doc, NodeRef ref, IXMLDOMNamedNodeMap** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (TypeOf(ref) != NODE_ELEMENT) return S_FALSE;
  return NewAttributeMap(doc, ref.node, out);
}

HRESULT InsertBefore(Document* doc, NodeRef parent, IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** out) {
  if (out) *out = nullptr;
  if (!newChild) return E_INVALIDARG;
  if (!CanHaveChildren(parent)) return E_FAIL;
  NodeRef child;
  Document* owner = nullptr;
  // The child must come from this document and from the tree it holds now. Declarations are ruled
  // out because what moves here is a whole libxml2 node.
  if (!Unwrap(newChild, child, owner) || owner != doc || child.IsDeclaration() || child.node->doc != doc->Tree())
    return E_INVALIDARG;
  xmlNodePtr ref = nullptr;
  // Interface pointers share the variant's storage, so punkVal serves both types. A null pointer,
  // VT_EMPTY or VT_NULL leaves ref null, the DOM's way to ask for the end of the child list; other
  // types are rejected.
  if ((refChild.vt == VT_UNKNOWN || refChild.vt == VT_DISPATCH) && refChild.punkVal) {
    NodeRef r;
    Document* rOwner = nullptr;
    if (!Unwrap(refChild.punkVal, r, rOwner) || rOwner != doc || r.IsDeclaration() || r.node->parent != parent.node)
      return E_INVALIDARG;
    ref = r.node;
  } else if (refChild.vt != VT_EMPTY && refChild.vt != VT_NULL && refChild.vt != VT_UNKNOWN &&
             refChild.vt != VT_DISPATCH) {
    return E_INVALIDARG;
  }
  HRESULT hr = S_OK;
  // The first child is taken each time and put before the same ref, which keeps the order: a, b
  // inserted before x give a, b, x. A failure ends the loop, and children moved earlier stay in
  // the new parent.
  if (child.node->type == XML_DOCUMENT_FRAG_NODE) {
    // The fragment's children move, in order; the fragment stays, empty.
    while (SUCCEEDED(hr) && child.node->children) hr = InsertOne(doc, parent.node, child.node->children, ref);
  } else {
    hr = InsertOne(doc, parent.node, child.node, ref);
  }
  if (FAILED(hr)) return hr;
  // The caller gets the inserted object itself back, with a reference of its own.
  if (out) return newChild->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(out));
  return S_OK;
}

HRESULT RemoveChild(Document* doc, NodeRef parent, IXMLDOMNode* child, IXMLDOMNode** out) {
  if (out) *out = nullptr;
  if (!child) return E_INVALIDARG;
  NodeRef c;
  Document* owner = nullptr;
  // The parent must match exactly. Attributes need their own test, because their parent field also
  // names the element and would pass.
  if (!Unwrap(child, c, owner) || owner != doc || c.IsDeclaration() || !c.node->parent ||
      c.node->parent != parent.node || TypeOf(c) == NODE_ATTRIBUTE)
    return E_INVALIDARG;
  TreeChanged(c.node->doc);
  xmlUnlinkNode(c.node);
  // xmlUnlinkNode detaches without freeing, so the node is handed to the document, as Clone does
  // with its copy.
  doc->Orphan(c.node);
  if (out) return child->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(out));
  return S_OK;
}

// Inserts before the old child, then removes the old one: replacing b by c in a, b goes through a,
// c, b to a, c. If the insertion is refused, the old child is still in place. On success out
// receives the old child.
HRESULT ReplaceChild(Document* doc, NodeRef parent, IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** out) {
  if (out) *out = nullptr;
  if (!newChild || !oldChild) return E_INVALIDARG;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_UNKNOWN;
  ref.punkVal = oldChild;  // borrowed, not cleared
  HRESULT hr = InsertBefore(doc, parent, newChild, ref, nullptr);
  if (FAILED(hr)) return hr;
  return RemoveChild(doc, parent, oldChild, out);
}

// The answer is given twice, in the flag and as S_OK or S_FALSE. The scan stops at the first
// visible child, and a document holding only a doctype reports none.
HRESULT HasChildren(NodeRef ref, VARIANT_BOOL* out) {
  if (!out) return E_INVALIDARG;
  bool has = false;
  if (CanHaveChildren(ref))
    for (xmlNodePtr c = ref.node->children; c && !has; c = c->next) has = Visible(c);
  *out = has ? VARIANT_TRUE : VARIANT_FALSE;
  return has ? S_OK : S_FALSE;
}

HRESULT GetOwnerDocument(Document* doc, NodeRef ref, IXMLDOMDocument** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // The document node has no owner in the DOM, so it gets S_FALSE and a null pointer.
  if (TypeOf(ref) == NODE_DOCUMENT) return S_FALSE;
  return doc->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(out));
}

HRESULT Clone(Document* doc, NodeRef ref, VARIANT_BOOL deep, IXMLDOMNode** out) {
  if (FAILED(ClearOut(out))) return E_INVALIDARG;
  xmlNodePtr copy = nullptr;
  if (ref.IsDeclaration()) {
    // A declaration is cloned as a plain attribute carrying its name. The value is set separately,
    // because xmlNewDocProp would parse entity references in it, and a URI may contain a bare
    // ampersand.
    copy = reinterpret_cast<xmlNodePtr>(xmlNewDocProp(doc->Tree(), X(NodeName(ref)), nullptr));
    if (copy) SetRawContent(copy, C(ref.ns->href));
  } else if (ref.node->type == XML_DOCUMENT_NODE) {
    if (!deep) return E_NOTIMPL;  // a document is copied whole
    return doc->CloneDocument(out);
  } else {
    // Mode 1 copies the whole subtree. Mode 2 copies attributes and namespaces but no children, so
    // a shallow clone of an element keeps its attributes.
    copy = xmlDocCopyNode(ref.node, doc->Tree(), deep ? 1 : 2);
  }
  if (!copy) return E_OUTOFMEMORY;
  // Registered before wrapping, so the document knows of the copy even if Wrap fails.
  doc->Orphan(copy);
  return Wrap(doc, NodeRef{copy, nullptr}, out);
}

HRESULT GetTypeString(NodeRef ref, BSTR* out) {
  // Indexed by the DOMNodeType value, so the order must follow that enumeration: 1 is element, 9
  // is document, 12 is notation.
  static const char* const kNames[] = {"",          "element",  "attribute",  "text",
                                       "cdatasection", "entityreference", "entity", "processinginstruction",
                                       "comment",   "document", "documenttype", "documentfragment",
                                       "notation"};
  return PutBstr(out, kNames[TypeOf(ref)]);
}

HRESULT GetText(NodeRef ref, BSTR* out) {
  // A declaration's text is its URI; ref.node is the element that carries it and would give the
  // wrong text.
  if (ref.IsDeclaration()) return PutBstr(out, ref.ns->href);
  return PutBstr(out, NodeText(ref.node).View());
}

HRESULT PutText(Document* doc, NodeRef ref, BSTR text) { return PutTextUtf8(doc, ref, Utf8Of(text)); }

// Unlike PutNodeValue, this lets elements and fragments through, and SetTextOf then replaces their
// children.
HRESULT PutTextUtf8(Document* doc, NodeRef ref, const std::string& text) {
  DOMNodeType t = TypeOf(ref);
  if (t == NODE_DOCUMENT || t == NODE_DOCUMENT_TYPE || t == NODE_ENTITY_REFERENCE) return E_FAIL;
  return SetTextOf(doc, ref, text);
}

// There is no filter by kind here: an element yields its text as a string, where GetNodeValue
// yields VT_NULL.
HRESULT GetTypedValue(NodeRef ref, VARIANT* out) {
  if (!out) return E_INVALIDARG;
  VariantInit(out);
  out->bstrVal = ref.IsDeclaration() ? NewBstr(ref.ns->href) : NewBstr(NodeText(ref.node).View());
  if (!out->bstrVal) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  return S_OK;
}

// Conversion runs first, so a value that cannot be converted returns that error whatever the node
// is.
HRESULT PutTypedValue(Document* doc, NodeRef ref, VARIANT value) {
  std::string text;
  HRESULT hr = TextOfVariant(value, text);
  if (FAILED(hr)) return hr;
  if (TypeOf(ref) == NODE_DOCUMENT) return E_FAIL;
  return SetTextOf(doc, ref, text);
}

// Attributes and declarations are put together by hand as name, equals sign and quoted value;
// NodeMarkup handles the other kinds. A fragment has no markup of its own, so its children's
// markup is joined.
HRESULT GetXml(Document* doc, NodeRef ref, BSTR* out) {
  if (!out) return E_INVALIDARG;
  if (ref.IsDeclaration()) return PutBstr(out, NodeName(ref) + "=\"" + EscapeAttribute(C(ref.ns->href)) + "\"");
  switch (ref.node->type) {
    case XML_DOCUMENT_NODE: return PutBstr(out, doc->Serialize(false));
    case XML_ATTRIBUTE_NODE: return PutBstr(out, NodeName(ref) + "=\"" + EscapeAttribute(NodeText(ref.node).View()) + "\"");
    case XML_DOCUMENT_FRAG_NODE: {
      std::string all;
      for (xmlNodePtr c = ref.node->children; c; c = c->next) all += NodeMarkup(c);
      return PutBstr(out, all);
    }
    default: return PutBstr(out, NodeMarkup(ref.node));
  }
}

HRESULT SelectNodes(Document* doc, NodeRef ref, BSTR query, IXMLDOMNodeList** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  std::vector<NodeRef> found;
  HRESULT hr = Evaluate(doc, ref, query, found);
  if (FAILED(hr)) return hr;
  // A query without matches still produces a list, an empty one; SelectSingleNode answers S_FALSE
  // with a null pointer instead.
  return NewNodeList(doc, std::move(found), out);
}

HRESULT SelectSingleNode(Document* doc, NodeRef ref, BSTR query, IXMLDOMNode** out) {
  if (FAILED(ClearOut(out))) return E_INVALIDARG;
  std::vector<NodeRef> found;
  // The full query is evaluated and the first entry taken, so Select decides which match counts as
  // first.
  HRESULT hr = Evaluate(doc, ref, query, found);
  if (FAILED(hr)) return hr;
  if (found.empty()) return S_FALSE;
  return Wrap(doc, found.front(), out);
}

HRESULT GetNamespaceUri(NodeRef ref, BSTR* out) {
  if (ref.IsDeclaration()) return PutBstr(out, "http://www.w3.org/2000/xmlns/");
  DOMNodeType t = TypeOf(ref);
  // The kind is tested before ns is read, because libxml2's document and DTD structures hold other
  // data at that position.
  if ((t == NODE_ELEMENT || t == NODE_ATTRIBUTE) && ref.node->ns) return PutBstr(out, ref.node->ns->href);
  return PutBstr(out, "");
}

HRESULT GetPrefix(NodeRef ref, BSTR* out) {
  // A declaration splits like any qualified name: xmlns:p has prefix xmlns and base name p, while
  // a plain xmlns has an empty prefix and base name xmlns. GetBaseName returns the other half and
  // must stay in step.
  if (ref.IsDeclaration()) return PutBstr(out, ref.ns->prefix ? "xmlns" : "");
  DOMNodeType t = TypeOf(ref);
  if ((t == NODE_ELEMENT || t == NODE_ATTRIBUTE) && ref.node->ns && ref.node->ns->prefix)
    return PutBstr(out, ref.node->ns->prefix);
  return PutBstr(out, "");
}

HRESULT GetBaseName(NodeRef ref, BSTR* out) {
  if (ref.IsDeclaration()) return PutBstr(out, ref.ns->prefix ? C(ref.ns->prefix) : "xmlns");
  DOMNodeType t = TypeOf(ref);
  // For a processing instruction the name is its target. Text and comment nodes carry fixed
  // internal names in libxml2, which must not reach the caller, so they get an empty string.
  if (t == NODE_ELEMENT || t == NODE_ATTRIBUTE || t == NODE_PROCESSING_INSTRUCTION || t == NODE_ENTITY_REFERENCE)
    return PutBstr(out, ref.node->name);
  return PutBstr(out, "");
}

}  // namespace node_ops
}  // namespace qxvxml
