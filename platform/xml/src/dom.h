// Inside of the DOM: the document object over one libxml2 tree, the node wrappers, and the
// operations shared by both.
//
// Ownership: every wrapper holds a reference to its document object, so the libxml2 trees live
// as long as any wrapper does. Nodes taken out of the tree (removeChild, removeAttribute, new
// nodes not yet appended) are kept as orphans of the document and freed with it, unless they
// hang under a parent by then; trees replaced by load are retired, not freed, for the same
// reason. No operation frees a node that a wrapper or a node list might still point at.
// Namespace records of new elements and attributes are pooled, one per prefix and URI, for the
// document's life: they are never declared on an element (the fix-up binds attached nodes to
// declarations in scope) and freed last, with the document.
#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "comref.h"
#include "dombuilder.h"
#include "msxml6.h"
#include "xmlsecureparse.h"

namespace qxvxml {

class Document;

// A node of a tree: a libxml2 node, or (ns set) the declaration of ns on the element node,
// which the DOM shows as an attribute "xmlns" or "xmlns:prefix".
struct NodeRef {
  xmlNodePtr node = nullptr;
  xmlNsPtr ns = nullptr;
  bool IsDeclaration() const { return ns != nullptr; }
};

// The private interface by which the layer finds the node behind any of its DOM objects.
QXV_DEFINE_GUID(IID_IQxvDomNode, 0x351f47fa, 0x0ed5, 0x4409, 0x84, 0x50, 0x40, 0x26, 0x39, 0x67, 0x5d, 0x09);
interface IQxvDomNode : public IUnknown {
  virtual NodeRef Ref() = 0;
  virtual Document* Owner() = 0;
 protected:
  ~IQxvDomNode() = default;
};

// The node behind a DOM object of this layer, with its document; false for foreign objects.
bool Unwrap(IUnknown* object, NodeRef& ref, Document*& owner);
// A new wrapper for a node (the document object itself for the document node).
HRESULT Wrap(Document* doc, NodeRef ref, IXMLDOMNode** out);
HRESULT NewNodeList(Document* doc, std::vector<NodeRef> nodes, IXMLDOMNodeList** out);
HRESULT NewAttributeMap(Document* doc, xmlNodePtr element, IXMLDOMNamedNodeMap** out);
// A new wrapper for an element, as its IXMLDOMElement face.
HRESULT WrapElement(Document* doc, xmlNodePtr element, IXMLDOMElement** out);
// What setAttribute(qname, text) does on the element.
HRESULT SetAttributeText(Document* doc, xmlNodePtr element, const std::string& qname, const std::string& text);
// What setAttributeNode does with an attribute node of the document that no element holds.
HRESULT AttachAttribute(Document* doc, xmlNodePtr element, xmlNodePtr attr, IXMLDOMAttribute** replaced);

DOMNodeType TypeOf(NodeRef ref);
// "prefix:local" of an element or attribute, "xmlns[:p]" of a declaration, "#text" and so on.
std::string NodeName(NodeRef ref);
// Attributes of an element in the order the DOM shows them: declarations, then attributes.
std::vector<NodeRef> AttributesOf(xmlNodePtr element);
// A count every change to any element's attribute or declaration list moves on (adding,
// unlinking, declaring). Attribute maps keep the list they built while it stands still, so a
// walk over an element's n attributes by index costs n, not n squared.
uint64_t AttributeListsVersion();
void AttributeListsChanged();
// Tells the document owning the tree that it changed through the DOM: a node linked into it or
// unlinked, a text or attribute value set, a declaration added, removed or given another URI, an
// element or attribute bound to another namespace record. Selections keep what they gathered
// from a tree only while it is not told so. Trees of no document object (scratch copies) are
// not followed.
void TreeChanged(xmlDocPtr tree);
// The element's attribute (or declaration) of a qualified name.
bool FindAttribute(xmlNodePtr element, std::string_view qname, NodeRef& found);

// The text of a node as xmlNodeGetContent gives it (for an element, the text of its
// descendants): read in place when the node holds it in one piece, else a copy freed with this.
class NodeText {
 public:
  explicit NodeText(xmlNodePtr node);
  ~NodeText() { xmlFree(owned_); }
  NodeText(const NodeText&) = delete;
  NodeText& operator=(const NodeText&) = delete;
  std::string_view View() const { return view_; }
  std::string Str() const { return std::string(view_); }

 private:
  std::string_view view_;
  xmlChar* owned_ = nullptr;
};

namespace node_ops {
HRESULT GetNodeName(Document* doc, NodeRef ref, BSTR* out);
HRESULT GetNodeValue(Document* doc, NodeRef ref, VARIANT* out);
HRESULT PutNodeValue(Document* doc, NodeRef ref, VARIANT value);
HRESULT GetParent(Document* doc, NodeRef ref, IXMLDOMNode** out);
HRESULT GetChildren(Document* doc, NodeRef ref, IXMLDOMNodeList** out);
// which: 0 first child, 1 last child, 2 previous sibling, 3 next sibling.
HRESULT GetRelative(Document* doc, NodeRef ref, int which, IXMLDOMNode** out);
HRESULT GetAttributes(Document* doc, NodeRef ref, IXMLDOMNamedNodeMap** out);
HRESULT InsertBefore(Document* doc, NodeRef parent, IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** out);
HRESULT ReplaceChild(Document* doc, NodeRef parent, IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** out);
HRESULT RemoveChild(Document* doc, NodeRef parent, IXMLDOMNode* child, IXMLDOMNode** out);
HRESULT HasChildren(NodeRef ref, VARIANT_BOOL* out);
HRESULT GetOwnerDocument(Document* doc, NodeRef ref, IXMLDOMDocument** out);
HRESULT Clone(Document* doc, NodeRef ref, VARIANT_BOOL deep, IXMLDOMNode** out);
HRESULT GetTypeString(NodeRef ref, BSTR* out);
HRESULT GetText(NodeRef ref, BSTR* out);
HRESULT PutText(Document* doc, NodeRef ref, BSTR text);
HRESULT PutTextUtf8(Document* doc, NodeRef ref, const std::string& text);
HRESULT GetTypedValue(NodeRef ref, VARIANT* out);
HRESULT PutTypedValue(Document* doc, NodeRef ref, VARIANT value);
HRESULT GetXml(Document* doc, NodeRef ref, BSTR* out);
HRESULT SelectNodes(Document* doc, NodeRef ref, BSTR query, IXMLDOMNodeList** out);
HRESULT SelectSingleNode(Document* doc, NodeRef ref, BSTR query, IXMLDOMNode** out);
HRESULT GetNamespaceUri(NodeRef ref, BSTR* out);
HRESULT GetPrefix(NodeRef ref, BSTR* out);
HRESULT GetBaseName(NodeRef ref, BSTR* out);
}  // namespace node_ops

class Document final : public IXMLDOMDocument2, public IQxvDomNode, public IQxvDomBuilder {
 public:
  Document();

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); }
  STDMETHODIMP_(ULONG) Release() override;
  QXV_NO_DISPATCH

  // IQxvDomNode
  NodeRef Ref() override { return NodeRef{reinterpret_cast<xmlNodePtr>(doc_), nullptr}; }
  Document* Owner() override { return this; }

#define QXV_NODE_OWNER this
#include "node_methods.inc"
#undef QXV_NODE_OWNER

  // IXMLDOMDocument
  STDMETHODIMP get_doctype(IXMLDOMDocumentType** doctype) override;
  STDMETHODIMP get_implementation(IXMLDOMImplementation** impl) override;
  STDMETHODIMP get_documentElement(IXMLDOMElement** element) override;
  STDMETHODIMP putref_documentElement(IXMLDOMElement* element) override;
  STDMETHODIMP createElement(BSTR tagName, IXMLDOMElement** element) override;
  STDMETHODIMP createDocumentFragment(IXMLDOMDocumentFragment** fragment) override;
  STDMETHODIMP createTextNode(BSTR data, IXMLDOMText** text) override;
  STDMETHODIMP createComment(BSTR data, IXMLDOMComment** comment) override;
  STDMETHODIMP createCDATASection(BSTR data, IXMLDOMCDATASection** cdata) override;
  STDMETHODIMP createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi) override;
  STDMETHODIMP createAttribute(BSTR name, IXMLDOMAttribute** attribute) override;
  STDMETHODIMP createEntityReference(BSTR name, IXMLDOMEntityReference** ref) override;
  STDMETHODIMP getElementsByTagName(BSTR tagName, IXMLDOMNodeList** elements) override;
  STDMETHODIMP createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override;
  STDMETHODIMP nodeFromID(BSTR id, IXMLDOMNode** node) override;
  STDMETHODIMP load(VARIANT source, VARIANT_BOOL* success) override;
  STDMETHODIMP get_readyState(LONG* state) override;
  STDMETHODIMP get_parseError(IXMLDOMParseError** error) override;
  STDMETHODIMP get_url(BSTR* url) override;
  STDMETHODIMP get_async(VARIANT_BOOL* async) override;
  STDMETHODIMP put_async(VARIANT_BOOL async) override;
  STDMETHODIMP abort() override;
  STDMETHODIMP loadXML(BSTR xml, VARIANT_BOOL* success) override;
  STDMETHODIMP save(VARIANT destination) override;
  STDMETHODIMP get_validateOnParse(VARIANT_BOOL* validate) override;
  STDMETHODIMP put_validateOnParse(VARIANT_BOOL validate) override;
  STDMETHODIMP get_resolveExternals(VARIANT_BOOL* resolve) override;
  STDMETHODIMP put_resolveExternals(VARIANT_BOOL resolve) override;
  STDMETHODIMP get_preserveWhiteSpace(VARIANT_BOOL* preserve) override;
  STDMETHODIMP put_preserveWhiteSpace(VARIANT_BOOL preserve) override;
  STDMETHODIMP put_onreadystatechange(VARIANT handler) override;
  STDMETHODIMP put_ondataavailable(VARIANT handler) override;
  STDMETHODIMP put_ontransformnode(VARIANT handler) override;

  // IXMLDOMDocument2
  STDMETHODIMP get_namespaces(IXMLDOMSchemaCollection** namespaces) override;
  STDMETHODIMP get_schemas(VARIANT* schemas) override;
  STDMETHODIMP putref_schemas(VARIANT schemas) override;
  STDMETHODIMP validate(IXMLDOMParseError** error) override;
  STDMETHODIMP setProperty(BSTR name, VARIANT value) override;
  STDMETHODIMP getProperty(BSTR name, VARIANT* value) override;

  // IQxvDomBuilder
  STDMETHODIMP CreateElement(const WCHAR* qualifiedName, const WCHAR* uri, IXMLDOMElement** out) override;
  STDMETHODIMP SetAttribute(IXMLDOMElement* element, const WCHAR* qualifiedName, const WCHAR* uri,
                            const WCHAR* value) override;
  STDMETHODIMP SetText(IXMLDOMElement* element, const WCHAR* text) override;
  STDMETHODIMP Append(IXMLDOMNode* parent, IXMLDOMNode* child) override;
  STDMETHODIMP CreateNamedElement(const WCHAR* qnameStart, const WCHAR* qnameEnd, const WCHAR* uri,
                                  const WCHAR* nameStart, const WCHAR* nameEnd, IXMLDOMElement** out) override;
  STDMETHODIMP FindAttributeHolding(IXMLDOMElement* element, const WCHAR* value, BSTR* name) override;
  STDMETHODIMP DocumentElementNamed(const WCHAR* uri, const WCHAR* localName, IXMLDOMElement** out) override;
  STDMETHODIMP ElementNameIndex(IXMLDOMNode* node, const WCHAR* uri, const WCHAR* const* localNames, int count,
                                int* index) override;

  // For the node operations.
  xmlDocPtr Tree() const { return doc_; }
  // The new element or attribute (kind NODE_ELEMENT or NODE_ATTRIBUTE) of a qualified name in a
  // namespace (empty for none), as createNode makes it: kept as an orphan until it is linked.
  HRESULT NewNamedNode(LONG kind, std::string qname, std::u16string_view uri, xmlNodePtr* out);
  // Keeps a node that is out of every tree (new, or just unlinked). Linking it later needs no
  // word: at the end only the kept nodes without a parent are freed, each once.
  void Orphan(xmlNodePtr node);
  void OrphanNs(xmlNsPtr ns) { orphanNs_.push_back(ns); }
  // The namespace record new nodes of a prefix (empty for none) and URI (not empty) point at,
  // shared by all of them; null when libxml2 refuses the pair or memory runs out.
  xmlNsPtr PoolNs(std::string_view prefix, std::u16string_view uri);
  const std::vector<std::pair<std::string, std::string>>& SelectionNamespaces() const { return selNs_; }
  // Evaluates an XPath selection from the node: appends the nodes found, in document order
  // (namespace nodes left out). The evaluation context (with the selection namespaces bound) is
  // kept for the document's life, the compiled expressions for the calling thread's: callers ask
  // the same few queries over and over, of one document after another. XPATH_E_INVALID for a
  // query that does not compile or is not a node set.
  // A query of plain element steps (prefixed names, each at most with a name-attribute
  // predicate [@name = "value"], joined by "/" or "//") answered by walking the tree (or from the
  // elements kept for it), in document order; false when the query is not of that form (or a
  // prefix is unbound) and must be evaluated.
  // `kept`: the elements kept for the tree may answer (it stood still since the last selection).
  bool SelectSimplePath(xmlNodePtr from, std::u16string_view query, std::vector<NodeRef>& found, bool kept);
  // Counts the changes made to the document's trees (see TreeChanged).
  void Changed() { changes_.fetch_add(1, std::memory_order_relaxed); }
  // The URI the selection namespaces bind the prefix to (the last binding given), or null.
  const std::string* BoundSelectionPrefix(std::u16string_view prefix) const;
  HRESULT Select(xmlNodePtr from, std::u16string_view query, std::vector<NodeRef>& found);
  // The serialised document: the declaration (always for streams and files, else when the
  // source had one) and the top-level nodes, as UTF-8.
  std::string Serialize(bool withDeclaration);
  // Replaces the tree with one parsed from the bytes; the failure is kept for parseError.
  HRESULT Parse(const char* bytes, size_t size, bool forceUtf8);
  // A new document holding a copy of the tree (its namespaces fixed first, as a serialisation
  // would write them) and the same properties: what loading the serialised document into a new
  // one gives, without writing and parsing it again.
  HRESULT CloneDocument(IXMLDOMNode** out);

 private:
  ~Document();
  HRESULT LoadFromStream(ISequentialStream* stream);

  // Pooled namespace records are found by their prefix and URI without building a key.
  struct PoolKey {
    std::string_view prefix, uri;
  };
  struct PoolHash {
    using is_transparent = void;
    size_t operator()(const PoolKey& k) const;
    size_t operator()(xmlNsPtr ns) const;
  };
  struct PoolEqual {
    using is_transparent = void;
    bool operator()(const PoolKey& a, xmlNsPtr b) const;
    bool operator()(xmlNsPtr a, const PoolKey& b) const { return (*this)(b, a); }
    bool operator()(xmlNsPtr a, xmlNsPtr b) const { return a == b; }
  };
  // Drops from orphans_ the nodes linked since and the repeats.
  void CompactOrphans();

  RefCount refs_;
  xmlDocPtr doc_ = nullptr;
  std::vector<xmlDocPtr> retired_;
  // Every node handed to Orphan since the last compaction (some linked since, some twice).
  std::vector<xmlNodePtr> orphans_;
  size_t compactOrphansAt_ = 64;
  std::vector<xmlNsPtr> orphanNs_;
  std::unordered_set<xmlNsPtr, PoolHash, PoolEqual> pooledNs_;
  // The records PoolNs answered last, with the text they were asked for: new nodes mostly come
  // from a few namespaces in turn, whose URIs then need no conversion.
  struct RecentNs {
    xmlNsPtr ns = nullptr;
    std::string prefix;
    std::u16string uri;
  };
  RecentNs recentNs_[4];
  size_t nextRecentNs_ = 0;
  // The element and attribute names the building interface checked last, with their URI and
  // namespace record: a ticket is made of a few names over and over, which then are not checked
  // again. The checks and the record do not depend on the kind of node.
  struct RecentElementName {
    std::string qname;  // as given, UTF-8
    std::u16string uri;
    size_t colon = std::string::npos;
    xmlNsPtr ns = nullptr;
  };
  RecentElementName recentNames_[12];
  size_t nextRecentName_ = 0;
  // The element or attribute (kind NODE_ELEMENT or NODE_ATTRIBUTE) named qname (UTF-8) in the
  // namespace, as NewNamedNode makes one.
  HRESULT NewNodeOfName(LONG kind, std::string_view qname, std::u16string_view uri, xmlNodePtr* out);
  bool preserveWhiteSpace_ = false;
  bool hadDeclaration_ = false;
  bool validateOnParse_ = true;
  bool resolveExternals_ = false;
  std::u16string selNsText_;
  std::vector<std::pair<std::string, std::string>> selNs_;
  void DropSelectionCache();
  // The elements of the tree (its document node's descendants) of one namespace URI and local
  // name, in document order, and among them those of each value of their name attribute: a
  // name's list is gathered by one walk when a descendant selection first asks for it, its
  // values by one pass over the list when a selection first tests one. All is dropped at the
  // first selection after any change, and used only by selections made while the tree stood
  // still since the one before: a tree is read by many selections in a row, while one being
  // written changes between nearly every two.
  struct NamedElements {
    std::vector<xmlNodePtr> all;
    // The elements with a name attribute, ordered by its value (read in place in the tree, which
    // does not change while they are kept), those of one value in document order.
    bool valued = false;        // gathered
    bool valuesInPlace = true;  // false: some value is not one text; `all` is filtered instead
    std::vector<std::string_view> values;
    std::vector<xmlNodePtr> byValue;
  };
  struct ElementName {
    std::string uri, local;
  };
  struct ElementNameView {
    std::string_view uri, local;
  };
  struct ElementNameHash {
    using is_transparent = void;
    size_t operator()(const ElementNameView& k) const;
    size_t operator()(const ElementName& k) const { return (*this)(ElementNameView{k.uri, k.local}); }
  };
  struct ElementNameEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return a.local == b.local && a.uri == b.uri;
    }
  };
  // Appends the kept elements of the name (with the name attribute's value, when value is
  // given), gathered now if need be. Only while StillSinceLastSelection().
  void ElementsNamed(std::string_view uri, std::string_view local, const std::string* value,
                     std::vector<xmlNodePtr>& out);
  // Whether no change was told since the previous selection (moves the mark on to now).
  bool StillSinceLastSelection();
  std::unordered_map<ElementName, NamedElements, ElementNameHash, ElementNameEqual> elementsNamed_;
  uint64_t elementsNamedAt_ = 0;
  uint64_t selectedAt_ = ~uint64_t(0);
  std::atomic<uint64_t> changes_{0};
  std::mutex selectLock_;
  xmlXPathContextPtr selectContext_ = nullptr;
  ParseFailure failure_;
  std::u16string url_;
};

// Namespace fix-up after a subtree was attached: every element and attribute of the subtree
// whose namespace record is not declared in scope is bound to the in-scope declaration of the
// same prefix and URI, or gets a declaration of its own on the nearest element.
void FixNamespaces(xmlNodePtr subtree);
// The same fix-up for any subtree, attached or not (before a detached one is written out).
void FixSubtree(xmlNodePtr subtree);
// True when the node hangs (through its parents) under the document node.
bool InDocument(xmlNodePtr node);
// Appends the markup of a node and its subtree, unformatted, as libxml2's node dump writes it.
void WriteMarkup(std::string& out, xmlDocPtr doc, xmlNodePtr top);

}  // namespace qxvxml

namespace qxvxml {
void LinkChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref);
void LinkAttribute(xmlNodePtr element, xmlAttrPtr attr);
void UnlinkDeclaration(Document* doc, xmlNodePtr element, xmlNsPtr ns);
void OrphanChildren(Document* doc, xmlNodePtr node);
// Sets the text of a character-data node or the value of an attribute, as it stands.
void SetRawContent(xmlNodePtr node, std::string_view text);
// After a subtree was attached: declarations in it that repeat one in scope above it (same
// prefix, same URI) are dropped, their users bound to the outer one.
void DropRedundantDeclarations(Document* doc, xmlNodePtr subtree);
}  // namespace qxvxml

namespace qxvxml {
HRESULT ElementsByTagName(Document* doc, xmlNodePtr root, std::string_view name, IXMLDOMNodeList** out);
}  // namespace qxvxml
