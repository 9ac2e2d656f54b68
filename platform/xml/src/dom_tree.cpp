// Tree helpers of the DOM: node kinds and names, the attribute view of an element, the
// namespace fix-up, and the linking of nodes (done here rather than with the libxml2 helpers,
// which may merge and free text nodes that a wrapper still points at).
#include <cstdio>
#include <cstring>

#include "dom.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <unordered_set>
#include <vector>
#include "xmltext.h"

namespace qxvxml {

DOMNodeType TypeOf(NodeRef ref) {
  if (ref.IsDeclaration()) return NODE_ATTRIBUTE;
  if (!ref.node) return NODE_INVALID;
  switch (ref.node->type) {
    case XML_ELEMENT_NODE: return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE: return NODE_ATTRIBUTE;
    case XML_TEXT_NODE: return NODE_TEXT;
    case XML_CDATA_SECTION_NODE: return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE: return NODE_ENTITY_REFERENCE;
    case XML_PI_NODE: return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE: return NODE_COMMENT;
    case XML_DOCUMENT_NODE: return NODE_DOCUMENT;
    case XML_DOCUMENT_FRAG_NODE: return NODE_DOCUMENT_FRAGMENT;
    case XML_DTD_NODE: return NODE_DOCUMENT_TYPE;
    default: return NODE_INVALID;
  }
}

std::string NodeName(NodeRef ref) {
  if (ref.IsDeclaration()) return ref.ns->prefix ? std::string("xmlns:") + C(ref.ns->prefix) : "xmlns";
  xmlNodePtr n = ref.node;
  switch (TypeOf(ref)) {
    case NODE_ELEMENT:
    case NODE_ATTRIBUTE:
      if (n->ns && n->ns->prefix) return std::string(C(n->ns->prefix)) + ":" + C(n->name);
      return C(n->name);
    case NODE_TEXT: return "#text";
    case NODE_CDATA_SECTION: return "#cdata-section";
    case NODE_COMMENT: return "#comment";
    case NODE_DOCUMENT: return "#document";
    case NODE_DOCUMENT_FRAGMENT: return "#document-fragment";
    default: return n->name ? C(n->name) : "";
  }
}

namespace {
std::atomic<uint64_t> g_attributeListsVersion{0};
}  // namespace

uint64_t AttributeListsVersion() { return g_attributeListsVersion.load(std::memory_order_acquire); }
void AttributeListsChanged() { g_attributeListsVersion.fetch_add(1, std::memory_order_acq_rel); }

void TreeChanged(xmlDocPtr tree) {
  // A document object marks its trees (the current one and those retired by load) as its own.
  if (tree && tree->_private) static_cast<Document*>(tree->_private)->Changed();
}

std::vector<NodeRef> AttributesOf(xmlNodePtr element) {
  std::vector<NodeRef> out;
  if (!element || element->type != XML_ELEMENT_NODE) return out;
  for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) out.push_back(NodeRef{element, ns});
  for (xmlAttrPtr a = element->properties; a; a = a->next) out.push_back(NodeRef{reinterpret_cast<xmlNodePtr>(a), nullptr});
  return out;
}

namespace {

// True when "prefix:local" (or local alone, for a null prefix) is the name.
bool QualifiedIs(const xmlChar* prefix, const xmlChar* local, std::string_view name) {
  std::string_view l(local ? C(local) : "");
  if (!prefix) return name == l;
  std::string_view p(C(prefix));
  return name.size() == p.size() + 1 + l.size() && name.compare(0, p.size(), p) == 0 && name[p.size()] == ':' &&
         name.compare(p.size() + 1, l.size(), l) == 0;
}

}  // namespace

bool FindAttribute(xmlNodePtr element, std::string_view qname, NodeRef& found) {
  // The names NodeName gives, compared in place: "xmlns[:prefix]" for declarations, then
  // "[prefix:]name" for attributes, in the order of AttributesOf.
  if (!element || element->type != XML_ELEMENT_NODE) return false;
  for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) {
    if (ns->prefix ? QualifiedIs(BAD_CAST "xmlns", ns->prefix, qname) : qname == "xmlns") {
      found = NodeRef{element, ns};
      return true;
    }
  }
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    if (QualifiedIs(a->ns ? a->ns->prefix : nullptr, a->name, qname)) {
      found = NodeRef{reinterpret_cast<xmlNodePtr>(a), nullptr};
      return true;
    }
  }
  return false;
}

NodeText::NodeText(xmlNodePtr node) {
  const xmlChar* text = nullptr;
  bool inPlace = true;
  switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: text = node->content; break;
    case XML_ATTRIBUTE_NODE:
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: {
      // No children: empty; one text or CDATA child: its content; else libxml2 gathers it.
      xmlNodePtr only = node->children;
      if (!only) break;
      if (!only->next && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE))
        text = only->content;
      else
        inPlace = false;
      break;
    }
    default: inPlace = false; break;
  }
  if (!inPlace) text = owned_ = xmlNodeGetContent(node);
  view_ = text ? std::string_view(C(text)) : std::string_view();
}

namespace {

// Whether two texts (either may be null) are equal, as xmlStrEqual answers, through the C
// library's word-at-a-time comparison: namespace URIs are long and differ, if at all, late.
bool SameText(const xmlChar* a, const xmlChar* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0;
}

bool DeclaredInScope(xmlNodePtr node, xmlNsPtr ns) {
  if (ns->prefix && xmlStrEqual(ns->prefix, BAD_CAST "xml")) return true;
  for (xmlNodePtr n = node; n && n->type == XML_ELEMENT_NODE; n = n->parent)
    for (xmlNsPtr d = n->nsDef; d; d = d->next)
      if (d == ns) return true;
  return false;
}

// The in-scope declaration of a prefix (null prefix: the default namespace) from node upwards.
xmlNsPtr InScopeByPrefix(xmlNodePtr node, const xmlChar* prefix) {
  for (xmlNodePtr n = node; n && n->type == XML_ELEMENT_NODE; n = n->parent)
    for (xmlNsPtr d = n->nsDef; d; d = d->next)
      if (xmlStrEqual(d->prefix, prefix)) return d;
  return nullptr;
}

// The declarations in scope while a subtree is fixed. Few are in scope in the documents met
// (a handful on the root), so a short list kept inline and searched from its end is cheaper than
// a hash set or a heap vector that allocate at each fix-up; a document that declares many
// switches to the set.
class DeclarationScope {
 public:
  bool Contains(xmlNsPtr d) const {
    if (!set_.empty()) return set_.count(d) != 0;
    for (size_t i = listed_; i-- > 0;)
      if (list_[i] == d) return true;
    return false;
  }
  // Adds the declarations of the ancestors before the walk starts. Each declaration record
  // belongs to one element, so the ancestors' records are all distinct and nothing is bound yet.
  void Load(xmlNsPtr d) { Add(d); }
  void Insert(xmlNsPtr d) {
    Forget();
    if (!set_.empty()) {
      set_.insert(d);
      return;
    }
    if (Contains(d)) return;
    Add(d);
  }
  void Erase(xmlNsPtr d) {
    Forget();
    if (!set_.empty()) {
      set_.erase(d);
      return;
    }
    for (size_t i = listed_; i-- > 0;)
      if (list_[i] == d) {
        std::copy(list_ + i + 1, list_ + listed_, list_ + i);
        --listed_;
        return;
      }
  }

  // The declaration a namespace record not declared in scope was last bound to. Every change of
  // the declarations in scope forgets them all, so a binding is only reused where the same
  // declarations are in scope: across the elements of a subtree that declare nothing.
  xmlNsPtr BoundTo(xmlNsPtr ns) const {
    for (const auto& [from, to] : bound_)
      if (from == ns) return to;
    return nullptr;
  }
  void Bind(xmlNsPtr ns, xmlNsPtr to) {
    bound_[nextBound_++ % std::size(bound_)] = {ns, to};
  }

 private:
  void Add(xmlNsPtr d) {
    if (!set_.empty()) {
      set_.insert(d);
      return;
    }
    if (listed_ == kListed) {
      set_.insert(list_, list_ + listed_);
      listed_ = 0;
      set_.insert(d);
      return;
    }
    list_[listed_++] = d;
  }
  void Forget() {
    for (auto& b : bound_) b = {nullptr, nullptr};
  }
  std::pair<xmlNsPtr, xmlNsPtr> bound_[4] = {};
  size_t nextBound_ = 0;
  static constexpr size_t kListed = 32;
  xmlNsPtr list_[kListed];
  size_t listed_ = 0;
  std::unordered_set<xmlNsPtr> set_;
};

xmlNsPtr DeclareGenerated(xmlNodePtr on, xmlNodePtr scope, const xmlChar* href) {
  for (int i = 0; i < 65536; ++i) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "ns%d", i);
    if (InScopeByPrefix(scope, BAD_CAST prefix)) continue;
    AttributeListsChanged();
    return xmlNewNs(on, href, BAD_CAST prefix);
  }
  return nullptr;
}

// Rebinds one element or attribute whose namespace record is not declared in scope. owner is
// the element the node is or belongs to; new declarations go on top (the subtree being fixed)
// unless a declaration below it would hide them.
//
// `scope`, when given, holds every declaration in scope at owner (kept by FixTree as it walks),
// so the check costs one lookup instead of a walk over every declaration of every ancestor.
void FixOne(xmlNodePtr node, xmlNodePtr owner, xmlNodePtr top, DeclarationScope* scope = nullptr) {
  xmlNsPtr ns = node->ns;
  if (!ns) return;
  const bool attribute = node->type == XML_ATTRIBUTE_NODE;
  bool inScope = scope ? (scope->Contains(ns) || (ns->prefix && xmlStrEqual(ns->prefix, BAD_CAST "xml")))
                       : DeclaredInScope(owner, ns);
  if (inScope && (ns->prefix || !attribute)) return;
  TreeChanged(node->doc);  // the node is bound to another record, maybe declared anew
  // Declarations made below are on top or owner, both in scope for the rest of owner's subtree.
  auto keep = [scope](xmlNsPtr d) {
    if (scope && d) scope->Insert(d);
    return d;
  };
  if (attribute && !ns->prefix) {
    // An attribute is in a namespace only through a prefix: one bound to the URI in scope,
    // else a generated one.
    for (xmlNodePtr n = owner; n && n->type == XML_ELEMENT_NODE; n = n->parent)
      for (xmlNsPtr d = n->nsDef; d; d = d->next)
        if (d->prefix && SameText(d->href, ns->href) && InScopeByPrefix(owner, d->prefix) == d) {
          node->ns = d;
          return;
        }
    if (xmlNsPtr d = keep(DeclareGenerated(top, owner, ns->href))) node->ns = d;
    return;
  }
  if (xmlNsPtr bound = scope ? scope->BoundTo(ns) : nullptr) {
    node->ns = bound;
    return;
  }
  xmlNsPtr same = InScopeByPrefix(owner, ns->prefix);
  if (same && SameText(same->href, ns->href)) {
    if (scope) scope->Bind(ns, same);
    node->ns = same;
    return;
  }
  xmlNsPtr declared = nullptr;
  AttributeListsChanged();
  if (!same) {
    declared = xmlNewNs(top, ns->href, ns->prefix);  // nothing between top and owner hides it
  } else {
    // The prefix is bound to another URI here: the node's own declaration, else a new prefix.
    declared = xmlNewNs(owner, ns->href, ns->prefix);
    if (!declared) declared = DeclareGenerated(owner, owner, ns->href);
  }
  if (declared) node->ns = keep(declared);
}

void FixTree(xmlNodePtr node, xmlNodePtr top, DeclarationScope& scope) {
  if (node->type != XML_ELEMENT_NODE) return;
  for (xmlNsPtr d = node->nsDef; d; d = d->next) scope.Insert(d);
  FixOne(node, node, top, &scope);
  for (xmlAttrPtr a = node->properties; a; a = a->next) FixOne(reinterpret_cast<xmlNodePtr>(a), node, top, &scope);
  for (xmlNodePtr c = node->children; c; c = c->next) FixTree(c, top, scope);
  // Leaving the element: its declarations (with any made on it above) go out of scope.
  for (xmlNsPtr d = node->nsDef; d; d = d->next) scope.Erase(d);
}

// Fixes an element's subtree with the declarations of its ancestors already in scope.
void FixTree(xmlNodePtr top) {
  DeclarationScope scope;
  for (xmlNodePtr n = top->parent; n && n->type == XML_ELEMENT_NODE; n = n->parent)
    for (xmlNsPtr d = n->nsDef; d; d = d->next) scope.Load(d);
  FixTree(top, top, scope);
}

// Makes every element and attribute of the subtree that uses one declaration use another.
void Repoint(xmlNodePtr node, xmlNsPtr from, xmlNsPtr to) {
  if (node->type != XML_ELEMENT_NODE) return;
  if (node->ns == from) node->ns = to;
  for (xmlAttrPtr a = node->properties; a; a = a->next)
    if (a->ns == from) a->ns = to;
  for (xmlNodePtr c = node->children; c; c = c->next) Repoint(c, from, to);
}

}  // namespace

bool InDocument(xmlNodePtr node) {
  xmlNodePtr top = node;
  while (top && top->parent) top = top->parent;
  return top && top->type == XML_DOCUMENT_NODE;
}

void FixNamespaces(xmlNodePtr subtree) {
  // A subtree outside the document is fixed when it is attached, or when it is written out.
  if (!subtree || !InDocument(subtree)) return;
  FixSubtree(subtree);
}

void FixSubtree(xmlNodePtr subtree) {
  if (!subtree) return;
  switch (subtree->type) {
    case XML_ATTRIBUTE_NODE:
      if (subtree->parent) FixOne(subtree, subtree->parent, subtree->parent);
      return;
    case XML_ELEMENT_NODE: FixTree(subtree); return;
    case XML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
      for (xmlNodePtr c = subtree->children; c; c = c->next) FixTree(c);
      return;
    default: return;
  }
}

// Links a detached node as a child of parent before ref (null: at the end).
void LinkChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref) {
  TreeChanged(parent->doc);
  child->parent = parent;
  child->doc = parent->doc;
  if (ref) {
    child->prev = ref->prev;
    child->next = ref;
    if (ref->prev)
      ref->prev->next = child;
    else
      parent->children = child;
    ref->prev = child;
  } else {
    child->prev = parent->last;
    child->next = nullptr;
    if (parent->last)
      parent->last->next = child;
    else
      parent->children = child;
    parent->last = child;
  }
}

void LinkAttribute(xmlNodePtr element, xmlAttrPtr attr) {
  AttributeListsChanged();
  TreeChanged(element->doc);
  attr->parent = element;
  attr->doc = element->doc;
  attr->next = nullptr;
  attr->prev = nullptr;
  if (!element->properties) {
    element->properties = attr;
    return;
  }
  xmlAttrPtr last = element->properties;
  while (last->next) last = last->next;
  last->next = attr;
  attr->prev = last;
}

// Unlinks a namespace declaration from its element; the record stays alive with the document.
void UnlinkDeclaration(Document* doc, xmlNodePtr element, xmlNsPtr ns) {
  AttributeListsChanged();
  TreeChanged(element->doc);
  xmlNsPtr* link = &element->nsDef;
  while (*link && *link != ns) link = &(*link)->next;
  if (!*link) return;
  *link = ns->next;
  ns->next = nullptr;
  doc->OrphanNs(ns);
}

void SetRawContent(xmlNodePtr node, std::string_view text) {
  TreeChanged(node->doc);
  // Never null, even for empty text: libxml2 then stores no content, as for "".
  const xmlChar* bytes = reinterpret_cast<const xmlChar*>(text.data() ? text.data() : "");
  if (node->type == XML_ATTRIBUTE_NODE) {
    // The value is text as it stands: no entity references are read into it.
    xmlFreeNodeList(node->children);
    node->children = node->last = nullptr;
    if (xmlNodePtr t = xmlNewDocTextLen(node->doc, bytes, int(text.size()))) {
      t->parent = node;
      node->children = node->last = t;
    }
    return;
  }
  xmlNodeSetContentLen(node, bytes, int(text.size()));
}

namespace {

void DropRedundantIn(Document* doc, xmlNodePtr subtree) {
  if (subtree->type != XML_ELEMENT_NODE) return;
  for (xmlNsPtr d = subtree->nsDef; d;) {
    xmlNsPtr next = d->next;
    xmlNsPtr outer = subtree->parent && subtree->parent->type == XML_ELEMENT_NODE
                         ? InScopeByPrefix(subtree->parent, d->prefix)
                         : nullptr;
    if (outer && SameText(outer->href, d->href)) {
      Repoint(subtree, d, outer);
      UnlinkDeclaration(doc, subtree, d);
    }
    d = next;
  }
  for (xmlNodePtr c = subtree->children; c; c = c->next) DropRedundantIn(doc, c);
}

}  // namespace

void DropRedundantDeclarations(Document* doc, xmlNodePtr subtree) {
  if (!subtree || subtree->type != XML_ELEMENT_NODE || !InDocument(subtree)) return;
  DropRedundantIn(doc, subtree);
}

// Takes every child of a node out of the tree, keeping them as orphans.
void OrphanChildren(Document* doc, xmlNodePtr node) {
  if (node->children) TreeChanged(node->doc);
  while (xmlNodePtr c = node->children) {
    xmlUnlinkNode(c);
    doc->Orphan(c);
  }
}

}  // namespace qxvxml
