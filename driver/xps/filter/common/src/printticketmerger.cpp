#include "printticketmerger.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comref.h"
#include "dombuilder.h"
#include "objbase.h"
#include "printticketaccessor.h"
#include "printticketchain.h"
#include "qxv_namespaces.h"
#include "xdexception.h"
#include "xpathbuilder.h"

namespace {

using Decls = std::vector<std::pair<Bstr, Bstr>>;

// Element kinds of the Print Schema framework.
enum ElementKind {
  kOther = 0,
  kFeature = 1,
  kParameterInit = 2,
  kProperty = 3,
  kOption = 4,
  kValue = 5,
  kScoredProperty = 6,
  kParameterRef = 7,
};

const WCHAR* const kKindNames[8] = {u"",      u"Feature", u"ParameterInit",  u"Property",
                                    u"Option", u"Value",   u"ScoredProperty", u"ParameterRef"};

std::u16string Str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

void Check(HRESULT hr) {
  if (FAILED(hr)) ThrowXD(hr);
}

bool IsElement(IXMLDOMNode* n) {
  DOMNodeType t = NODE_INVALID;
  return SUCCEEDED(n->get_nodeType(&t)) && t == NODE_ELEMENT;
}

// The building interfaces of the documents a merge works on, asked first by KindOf (each answers
// for its own document's nodes only); set for the merge on its thread.
struct KindReaders {
  IQxvDomBuilder* first = nullptr;
  IQxvDomBuilder* second = nullptr;
};
thread_local KindReaders t_kindReaders;

class KindReadersScope {
 public:
  KindReadersScope(IXMLDOMDocument2* a, IXMLDOMDocument2* b) : saved_(t_kindReaders) {
    if (a && SUCCEEDED(a->QueryInterface(IID_IQxvDomBuilder, first_.OutVoid()))) t_kindReaders.first = first_.Get();
    if (b && SUCCEEDED(b->QueryInterface(IID_IQxvDomBuilder, second_.OutVoid()))) t_kindReaders.second = second_.Get();
  }
  ~KindReadersScope() { t_kindReaders = saved_; }
  KindReadersScope(const KindReadersScope&) = delete;
  KindReadersScope& operator=(const KindReadersScope&) = delete;

 private:
  KindReaders saved_;
  ComRef<IQxvDomBuilder> first_, second_;
};

int KindOf(IXMLDOMNode* n) {
  for (IQxvDomBuilder* reader : {t_kindReaders.first, t_kindReaders.second}) {
    if (!reader) continue;
    int index = -1;
    HRESULT hr = reader->ElementNameIndex(n, QXV_NS_PSF, kKindNames + 1, 7, &index);
    if (hr == S_OK) return index + 1;
    if (hr == S_FALSE) return kOther;
  }
  if (!IsElement(n)) return kOther;
  Bstr uri, local;
  if (FAILED(n->get_namespaceURI(uri.Out())) || FAILED(n->get_baseName(local.Out()))) return kOther;
  if (Str(uri.Get()) != QXV_NS_PSF) return kOther;
  std::u16string l = Str(local.Get());
  for (int k = 1; k < 8; ++k)
    if (l == kKindNames[k]) return k;
  return kOther;
}

std::vector<ComRef<IXMLDOMNode>> Children(IXMLDOMNode* n, bool elementsOnly = true) {
  std::vector<ComRef<IXMLDOMNode>> out;
  ComRef<IXMLDOMNode> c;
  Check(n->get_firstChild(c.Out()));
  while (c) {
    if (!elementsOnly || IsElement(c.Get())) out.push_back(c);
    ComRef<IXMLDOMNode> next;
    Check(c->get_nextSibling(next.Out()));
    c = next;
  }
  return out;
}

std::optional<std::u16string> Attribute(IXMLDOMNode* n, const WCHAR* name) {
  ComRef<IXMLDOMElement> e;
  if (FAILED(n->QueryInterface(IID_IXMLDOMElement, e.OutVoid()))) return std::nullopt;
  VARIANT v;
  VariantInit(&v);
  Bstr attr(name);
  HRESULT hr = e->getAttribute(attr, &v);
  if (hr != S_OK || v.vt != VT_BSTR) {
    VariantClear(&v);
    return std::nullopt;
  }
  std::u16string s = Str(v.bstrVal);
  VariantClear(&v);
  return s;
}

struct Attr {
  std::u16string name, uri, local, value;
};

// withNamespaces false: names and values only (uri and local stay empty).
std::vector<Attr> Attributes(IXMLDOMNode* n, bool withNamespaces = true) {
  std::vector<Attr> out;
  ComRef<IXMLDOMNamedNodeMap> map;
  Check(n->get_attributes(map.Out()));
  if (!map) return out;
  LONG count = 0;
  Check(map->get_length(&count));
  for (LONG i = 0; i < count; ++i) {
    ComRef<IXMLDOMNode> a;
    if (map->get_item(i, a.Out()) != S_OK) continue;
    Bstr name, uri, local, text;
    Check(a->get_nodeName(name.Out()));
    if (withNamespaces) {
      a->get_namespaceURI(uri.Out());
      a->get_baseName(local.Out());
    }
    Check(a->get_text(text.Out()));
    out.push_back({Str(name.Get()), Str(uri.Get()), Str(local.Get()), Str(text.Get())});
  }
  return out;
}

bool IsDeclaration(const std::u16string& name) { return name == u"xmlns" || name.rfind(u"xmlns:", 0) == 0; }

// The xsi:type of a Value, by namespace and local name.
std::u16string TypeOf(IXMLDOMNode* n) {
  for (const Attr& a : Attributes(n))
    if (a.local == u"type" && a.uri == QXV_NS_XSI) return a.value;
  return {};
}

std::u16string TextOf(IXMLDOMNode* n) {
  Bstr t;
  Check(n->get_text(t.Out()));
  return Str(t.Get());
}

HRESULT Parse(IStream* stream, HRESULT formatError, ComRef<IXMLDOMDocument2>* out) {
  if (!stream) return E_POINTER;
  HRESULT hr = CPrintTicketChain::LoadDocument(stream, out->Out());
  return hr == E_FAIL ? formatError : hr;
}

// The ticket root: the document's first element child, a framework PrintTicket element (the
// framework namespace may be the default one or bound to any prefix).
HRESULT FindRoot(IXMLDOMDocument2* doc, ComRef<IXMLDOMElement>* root) {
  for (const auto& c : Children(doc)) {
    Bstr uri, local;
    Check(c->get_namespaceURI(uri.Out()));
    Check(c->get_baseName(local.Out()));
    if (Str(uri.Get()) != QXV_NS_PSF || Str(local.Get()) != u"PrintTicket") return E_FAIL;
    Check(c->QueryInterface(IID_IXMLDOMElement, root->OutVoid()));
    return S_OK;
  }
  return E_FAIL;
}

Decls Declarations(IXMLDOMElement* root) {
  Decls all, out;
  Check(ReadElementAttributes(root, all));
  for (auto& [n, v] : all)
    if (n.Get() && Str(n.Get()).rfind(u"xmlns:", 0) == 0 && n.Length() > 6) out.emplace_back(n, v);
  return out;
}

std::optional<std::u16string> NameOf(const Decls& list, const std::u16string& uri) {
  for (const auto& [n, v] : list)
    if (Str(v.Get()) == uri) return Str(n.Get());
  return std::nullopt;
}

std::optional<std::u16string> UriOf(const Decls& list, const std::u16string& name) {
  for (const auto& [n, v] : list)
    if (Str(n.Get()) == name) return Str(v.Get());
  return std::nullopt;
}

void SetAttr(IXMLDOMDocument2* doc, IXMLDOMElement* e, const std::u16string& name, const std::u16string& uri,
             const std::u16string& value) {
  if (uri.empty() || IsDeclaration(name)) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value.c_str());
    Bstr n(name.c_str());
    HRESULT hr = e->setAttribute(n, v);
    VariantClear(&v);
    Check(hr);
    return;
  }
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = NODE_ATTRIBUTE;
  Bstr n(name.c_str()), ns(uri.c_str());
  ComRef<IXMLDOMNode> node;
  Check(doc->createNode(type, n, ns, node.Out()));
  Bstr text(value.c_str());
  Check(node->put_text(text));
  ComRef<IXMLDOMAttribute> attribute;
  Check(node->QueryInterface(IID_IXMLDOMAttribute, attribute.OutVoid()));
  ComRef<IXMLDOMAttribute> replaced;
  Check(e->setAttributeNode(attribute.Get(), replaced.Out()));
}

// prefix (without colon) -> new prefix, applied at once so that swapped names do not chain.
using PrefixMap = std::map<std::u16string, std::u16string>;

// A QName-like text that begins with one of the old prefixes gets the new one; nothing else of
// the text is touched.
bool RenameQName(const PrefixMap& map, std::u16string& text) {
  size_t colon = text.find(u':');
  if (colon == std::u16string::npos || colon == 0) return false;
  auto it = map.find(text.substr(0, colon));
  if (it == map.end()) return false;
  text = it->second + text.substr(colon);
  return true;
}

void RenameBelow(IXMLDOMDocument2* doc, IXMLDOMNode* node, const PrefixMap& map) {
  for (const auto& child : Children(node)) {
    int kind = KindOf(child.Get());
    if (kind == kOther) continue;
    ComRef<IXMLDOMElement> e;
    Check(child->QueryInterface(IID_IXMLDOMElement, e.OutVoid()));
    for (Attr a : Attributes(child.Get())) {
      if (IsDeclaration(a.name)) continue;
      std::u16string value = a.value;
      bool valueChanged = RenameQName(map, value);
      std::u16string name = a.name;
      if (RenameQName(map, name)) {
        Bstr old(a.name.c_str());
        Check(e->removeAttribute(old));
        SetAttr(doc, e.Get(), name, a.uri, value);
      } else if (valueChanged) {
        SetAttr(doc, e.Get(), a.name, a.uri, value);
      }
    }
    if (kind == kValue && TypeOf(child.Get()).find(u"QName") != std::u16string::npos) {
      std::u16string text = TextOf(child.Get());
      if (RenameQName(map, text)) {
        Bstr t(text.c_str());
        Check(child->put_text(t));
      }
    }
    RenameBelow(doc, child.Get(), map);
  }
}

struct Rename {
  std::u16string oldName, newName, uri;  // declaration names ("xmlns:k")
};

// Applies the renames to a document: the declarations on its root, then every prefixed name below.
void ApplyRenames(IXMLDOMDocument2* doc, IXMLDOMElement* root, const std::vector<Rename>& renames) {
  if (renames.empty()) return;
  PrefixMap map;
  for (const Rename& r : renames) {
    Bstr old(r.oldName.c_str());
    Check(root->removeAttribute(old));
    map[r.oldName.substr(6)] = r.newName.substr(6);
  }
  for (const Rename& r : renames) SetAttr(doc, root, r.newName, {}, r.uri);
  RenameBelow(doc, root, map);
}

const std::u16string kZvdmName = u"xmlns:zvdm";
const std::u16string kZvName = u"xmlns:zv";

// Moves a foreign namespace off the names reserved for the private namespaces.
void FreePrivateNames(IXMLDOMDocument2* doc, IXMLDOMElement* root) {
  const std::pair<const WCHAR*, const std::u16string*> reserved[] = {{QXV_NS_ZVDM, &kZvdmName}, {QXV_NS_ZV, &kZvName}};
  for (const auto& [uri, name] : reserved) {
    Decls list = Declarations(root);
    if (NameOf(list, uri)) continue;
    std::optional<std::u16string> other = UriOf(list, *name);
    if (!other) continue;
    std::u16string fresh = FreeNamespaceName(list, nullptr, {kZvdmName, kZvName});
    if (fresh.empty()) ThrowXD(E_FAIL);
    ApplyRenames(doc, root, {{*name, fresh, *other}});
  }
}

// One step of a keyed path: the element kind and, for named kinds, the name.
struct Step {
  int kind;
  std::optional<std::u16string> name;
};
using Path = std::vector<Step>;

Path KeyedPath(const Path& parent, int kind, const std::optional<std::u16string>& name) {
  std::optional<std::u16string> key = kind == kValue ? std::nullopt : name;
  if (key && key->empty()) key.reset();
  if (!key && (kind == kFeature || kind == kParameterInit || kind == kProperty || kind == kScoredProperty))
    ThrowXD(E_INVALIDARG);
  Path p = parent;
  p.push_back({kind, key});
  return p;
}

// The first child of the kind (with that name when the step has one), compared in code.
ComRef<IXMLDOMNode> ChildMatching(IXMLDOMNode* parent, const Step& step) {
  for (const auto& c : Children(parent)) {
    if (KindOf(c.Get()) != step.kind) continue;
    if (step.name && Attribute(c.Get(), u"name") != step.name) continue;
    return c;
  }
  return {};
}

// A copy of a delta element in the base document, under the base's framework prefix.
ComRef<IXMLDOMNode> CopyInto(IXMLDOMDocument2* doc, const std::u16string& frameworkPrefix, IXMLDOMNode* source) {
  int kind = KindOf(source);
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = NODE_ELEMENT;
  std::u16string qualified = frameworkPrefix + kKindNames[kind];
  Bstr name(qualified.c_str()), ns(QXV_NS_PSF);
  ComRef<IXMLDOMNode> node;
  Check(doc->createNode(type, name, ns, node.Out()));
  ComRef<IXMLDOMElement> e;
  Check(node->QueryInterface(IID_IXMLDOMElement, e.OutVoid()));
  for (const Attr& a : Attributes(source)) SetAttr(doc, e.Get(), a.name, a.uri, a.value);
  if (kind == kValue) {
    std::u16string text = TextOf(source);
    if (!text.empty()) {
      Bstr t(text.c_str());
      Check(node->put_text(t));
    }
    return node;
  }
  for (const auto& c : Children(source)) {
    if (KindOf(c.Get()) == kOther) continue;
    ComRef<IXMLDOMNode> copy = CopyInto(doc, frameworkPrefix, c.Get());
    ComRef<IXMLDOMNode> appended;
    Check(node->appendChild(copy.Get(), appended.Out()));
  }
  return node;
}

void Remove(IXMLDOMNode* node) {
  ComRef<IXMLDOMNode> parent, removed;
  Check(node->get_parentNode(parent.Out()));
  if (parent) Check(parent->removeChild(node, removed.Out()));
}

ComRef<IXMLDOMNode> AppendCopy(IXMLDOMDocument2* doc, const std::u16string& prefix, IXMLDOMNode* parent, IXMLDOMNode* source) {
  ComRef<IXMLDOMNode> copy = CopyInto(doc, prefix, source);
  ComRef<IXMLDOMNode> appended;
  Check(parent->appendChild(copy.Get(), appended.Out()));
  return appended ? appended : copy;
}

class Merge {
 public:
  Merge(IXMLDOMDocument2* base, IXMLDOMElement* baseRoot, const std::u16string& prefix)
      : m_base(base), m_root(baseRoot), m_prefix(prefix) {}

  // Merges one delta node; true when it (or what it holds) is absent from the base and was not
  // placed, so that an ancestor takes the whole subtree.
  bool Node(IXMLDOMNode* delta, const Path& parentPath) {
    int kind = KindOf(delta);
    if (kind == kOther) return false;
    // A name that is not a QName names nothing of the Print Schema: such an element is left out.
    std::optional<std::u16string> name = Attribute(delta, u"name");
    if (name && !IsSafeXPathName(name->c_str(), false)) return false;
    Path path = KeyedPath(parentPath, kind, name);
    std::vector<ComRef<IXMLDOMNode>> children = Children(delta);
    bool absent = false;
    if (kind != kValue)
      for (const auto& c : children)
        if (Node(c.Get(), path)) {
          absent = true;
          break;
        }
    bool hasChildren = false;
    for (const auto& c : children) hasChildren = hasChildren || KindOf(c.Get()) != kOther;
    if (!absent && (!hasChildren || kind == kValue)) {
      ComRef<IXMLDOMNode> found = Lookup(path);
      if (!found) {
        absent = true;
      } else if (kind == kValue && (TextOf(found.Get()) != TextOf(delta) || TypeOf(found.Get()) != TypeOf(delta))) {
        ComRef<IXMLDOMNode> parent;
        Check(found->get_parentNode(parent.Out()));
        RemoveChild(found.Get(), path.size() == 1);
        if (parent) Append(parent.Get(), path.size() == 1, delta);
      }
    }
    if (!absent) return false;
    ComRef<IXMLDOMNode> parent = parentPath.empty() ? ComRef<IXMLDOMNode>(m_root) : Lookup(parentPath);
    if (!parent) return true;
    if (kind == kOption || kind == kParameterRef) {
      // One Option per Feature, one ParameterRef per ScoredProperty: the delta's replaces the base's.
      const Step any{kind, std::nullopt};
      ComRef<IXMLDOMNode> sibling = parentPath.empty() ? RootChild(any) : ChildMatching(parent.Get(), any);
      if (!sibling) return true;
      RemoveChild(sibling.Get(), parentPath.empty());
    }
    Append(parent.Get(), parentPath.empty(), delta);
    return false;
  }

 private:
  // The node the keyed path names in the base, as ChildMatching step by step from the root finds it.
  ComRef<IXMLDOMNode> Lookup(const Path& path) {
    ComRef<IXMLDOMNode> at;
    for (const Step& s : path) {
      at = at ? ChildMatching(at.Get(), s) : RootChild(s);
      if (!at) return {};
    }
    return at;
  }

  // ChildMatching among the root's children, from an index of them: every look-up starts there,
  // and a whole ticket holds a hundred features, each of which a merge would otherwise pass over
  // for every setting of the delta.
  ComRef<IXMLDOMNode> RootChild(const Step& step) {
    if (!m_indexed) {
      m_firstOfKind.clear();
      m_firstNamed.clear();
      for (const auto& c : Children(m_root)) Index(c);
      m_indexed = true;
    }
    if (!step.name) {
      auto it = m_firstOfKind.find(step.kind);
      return it == m_firstOfKind.end() ? ComRef<IXMLDOMNode>() : it->second;
    }
    auto it = m_firstNamed.find({step.kind, *step.name});
    return it == m_firstNamed.end() ? ComRef<IXMLDOMNode>() : it->second;
  }

  // A root child in the index, behind the children of its kind and name before it.
  void Index(const ComRef<IXMLDOMNode>& child) {
    int kind = KindOf(child.Get());
    if (kind == kOther) return;
    m_firstOfKind.emplace(kind, child);
    if (std::optional<std::u16string> name = Attribute(child.Get(), u"name")) m_firstNamed.emplace(std::make_pair(kind, *name), child);
  }

  void RemoveChild(IXMLDOMNode* node, bool ofRoot) {
    Remove(node);
    if (ofRoot) m_indexed = false;  // what comes after it may be the first of its kind now
  }

  void Append(IXMLDOMNode* parent, bool toRoot, IXMLDOMNode* delta) {
    ComRef<IXMLDOMNode> appended = AppendCopy(m_base, m_prefix, parent, delta);
    if (toRoot && m_indexed) Index(appended);
  }

  IXMLDOMDocument2* m_base;
  IXMLDOMElement* m_root;
  std::u16string m_prefix;
  bool m_indexed = false;
  std::map<int, ComRef<IXMLDOMNode>> m_firstOfKind;
  std::map<std::pair<int, std::u16string>, ComRef<IXMLDOMNode>> m_firstNamed;
};

bool OutOfScope(const std::u16string& value, int scope) {
  if (scope == kScopeJob) return false;
  if (value.find(u":Job", 1) != std::u16string::npos) return true;
  return scope == kScopePage && value.find(u":Document", 1) != std::u16string::npos;
}

// Removes the settings above the scope from below the node.
void Trim(IXMLDOMNode* node, int scope) {
  for (const auto& child : Children(node)) {
    int kind = KindOf(child.Get());
    if (kind == kOther) continue;
    bool removedSelf = false;
    for (const Attr& a : Attributes(child.Get(), false)) {
      if (IsDeclaration(a.name) || !OutOfScope(a.value, scope)) continue;
      // The element the value names among the node's children of this kind.
      std::optional<std::u16string> key;
      if (kind != kValue) key = a.value;
      ComRef<IXMLDOMNode> found = ChildMatching(node, Step{kind, key});
      if (!found) continue;
      removedSelf = removedSelf || found.Get() == child.Get();
      Remove(found.Get());
      if (removedSelf) break;
    }
    if (!removedSelf) Trim(child.Get(), scope);
  }
}

bool HasPrintSchemaChildren(IXMLDOMElement* root) {
  if (!root) return false;
  return !Children(root).empty();
}

HRESULT Write(IXMLDOMDocument2* doc, IStream* result) {
  LARGE_INTEGER start{};
  HRESULT hr = result->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  ULARGE_INTEGER zero{};
  result->SetSize(zero);
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_UNKNOWN;
  target.punkVal = result;
  return doc->save(target);
}

// Declares the private namespaces the document lacks and trims it to the scope.
void ScopeStep(IXMLDOMDocument2* doc, int scope) {
  CTicketDomBase dom(u"PrintTicket", doc);
  ComRef<IXMLDOMElement> root;
  Check(FindRoot(doc, &root));
  if (scope == kScopeDocument || scope == kScopePage) Trim(root.Get(), scope);
}

HRESULT MergeDocuments(IXMLDOMDocument2* base, IXMLDOMDocument2* delta, int scope, IXMLDOMDocument2** merged) {
  KindReadersScope readers(base, delta);
  ComRef<IXMLDOMElement> baseRoot, deltaRoot;
  HRESULT hr = FindRoot(base, &baseRoot);
  if (FAILED(hr)) return hr;
  hr = FindRoot(delta, &deltaRoot);
  if (FAILED(hr)) return hr;
  bool baseFull = HasPrintSchemaChildren(baseRoot.Get()), deltaFull = HasPrintSchemaChildren(deltaRoot.Get());
  IXMLDOMDocument2* out = base;
  if (baseFull && deltaFull) {
    FreePrivateNames(base, baseRoot.Get());
    FreePrivateNames(delta, deltaRoot.Get());
    Decls baseList = Declarations(baseRoot.Get()), deltaList = Declarations(deltaRoot.Get());
    std::vector<Rename> renames;
    std::vector<std::u16string> chosen;
    for (const auto& [d, u] : deltaList) {
      std::u16string name = Str(d.Get()), uri = Str(u.Get());
      if (uri == QXV_NS_PSF) continue;
      if (std::optional<std::u16string> b = NameOf(baseList, uri)) {
        if (*b != name) renames.push_back({name, *b, uri});
      } else if (UriOf(baseList, name)) {
        std::u16string fresh = FreeNamespaceName(baseList, &deltaList, chosen);
        if (fresh.empty()) return E_FAIL;
        chosen.push_back(fresh);
        renames.push_back({name, fresh, uri});
      }
    }
    ApplyRenames(delta, deltaRoot.Get(), renames);
    for (const Rename& r : renames)
      if (!UriOf(baseList, r.newName)) SetAttr(base, baseRoot.Get(), r.newName, {}, r.uri);
    // A namespace only the delta declares is declared on the base too, so that the names copied
    // from the delta resolve in the result.
    for (const auto& [d, u] : Declarations(deltaRoot.Get())) {
      std::u16string name = Str(d.Get()), uri = Str(u.Get());
      if (uri == QXV_NS_PSF || NameOf(Declarations(baseRoot.Get()), uri)) continue;
      if (!UriOf(Declarations(baseRoot.Get()), name)) SetAttr(base, baseRoot.Get(), name, {}, uri);
    }

    CTicketDomBase baseDom(u"PrintTicket", base);
    CTicketDomBase deltaDom(u"PrintTicket", delta);
    Merge merge(base, baseRoot.Get(), baseDom.FrameworkPrefix());
    for (const auto& c : Children(deltaRoot.Get())) merge.Node(c.Get(), Path{});
    ScopeStep(base, scope);
  } else if (deltaFull) {
    out = delta;
    ScopeStep(delta, scope);
  } else if (baseFull) {
    ScopeStep(base, scope);
  }
  out->AddRef();
  *merged = out;
  return S_PT_NO_CONFLICT;
}

}  // namespace

HRESULT PrintTicketMerger(IStream* base, IStream* delta, int scope, IStream* result) {
  if (!base || !delta || !result) return E_POINTER;
  if (scope < kScopePage || scope > kScopeJob) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMDocument2> baseDoc, deltaDoc;
    HRESULT hr = Parse(base, E_PRINTTICKET_FORMAT, &baseDoc);
    if (FAILED(hr)) return hr;
    hr = Parse(delta, E_DELTA_PRINTTICKET_FORMAT, &deltaDoc);
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMDocument2> merged;
    hr = MergeDocuments(baseDoc.Get(), deltaDoc.Get(), scope, merged.Out());
    if (FAILED(hr)) return hr;
    hr = Write(merged.Get(), result);
    return FAILED(hr) ? hr : S_PT_NO_CONFLICT;
  });
}

HRESULT PrintTicketMergeDocuments(IXMLDOMDocument2* base, IXMLDOMDocument2* delta, int scope, IXMLDOMDocument2** result) {
  if (!base || !delta || !result) return E_POINTER;
  *result = nullptr;
  if (scope < kScopePage || scope > kScopeJob) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT { return MergeDocuments(base, delta, scope, result); });
}
