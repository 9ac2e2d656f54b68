/*
 * Wraps a DOM document holding a print ticket or print capabilities: finds nodes in it by XPath,
 * builds new framework elements and takes keyword elements out. The constructor runs Setup, which
 * binds the selection namespaces and then reads the root's declarations into m_prefixes; later
 * methods write element names, attribute values and queries with those prefixes. Lookups by name
 * go through a CTicketNameIndex gathered on first use, and methods such as Append, RemoveNode and
 * AddAttribute drop it through DocumentChanged before they alter the document. Where m_builder is
 * present it is tried first, and in several methods E_NOINTERFACE from it means that the plain DOM
 * calls take over. S_FALSE commonly stands for "nothing found", so callers need to tell it from
 * both S_OK and a failure.
 */
#include "printschemadoc.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>

#include "docutil.h"
#include "heapstring.h"
#include "nameindex.h"
#include "xdexception.h"
#include "xpathbuilder.h"

using namespace docutil;

namespace {

// One row per prefix kind. The rows are reached with the kPrefix constants as subscripts, so the
// order of the table and the values of the constants have to change together.
struct NamespaceInfo {
  const WCHAR* uri;
  const WCHAR* marker;
  const WCHAR* fallback;  // the prefix used when the document gives none for a private namespace
};

// By prefix kind.
const NamespaceInfo kNamespaces[6] = {
    {QXV_NS_XSI, u"%s{NS(w3xsi)}", nullptr},    {QXV_NS_XSD, u"%s{NS(w3xs)}", nullptr},
    {QXV_NS_PSF, u"%s{NS(mspsf)}", nullptr},    {QXV_NS_PSK, u"%s{NS(mspsk)}", nullptr},
    {QXV_NS_ZVDM, u"%s{NS(zvpsd)}", u"ns0000:"}, {QXV_NS_ZV, u"%s{NS(zvpse)}", u"zv:"},
};
// The order in which markers are looked for.
const int kMarkerOrder[6] = {kPrefixFramework, kPrefixXsi, kPrefixXsd, kPrefixKeywords, kPrefixPrivateDevice,
                             kPrefixPrivateKeyword};

// The colon is part of the text on purpose: a default namespace is declared by a bare "xmlns",
// which does not match and so yields no prefix.
const WCHAR kXmlnsColon[] = u"xmlns:";

// A null text becomes an empty string, so a null result means that the allocation failed.
BSTR CopyBstr(const WCHAR* s) { return SysAllocString(s ? s : u""); }

// An empty prefix matches any text that is not null.
bool StartsWith(const WCHAR* text, const WCHAR* prefix) {
  if (!text || !prefix) return false;
  size_t n = WideLength(prefix);
  // No length check on text is needed: when text is the shorter one, its terminating zero differs
  // from the prefix's character there and the loop returns before reading past it.
  for (size_t i = 0; i < n; ++i)
    if (text[i] != prefix[i]) return false;
  return true;
}


// Texts joined in a buffer of its own, on the stack unless long: the names and values made for
// every new element would otherwise each take a heap block.
class JoinedText {
 public:
  // Measures first and copies second, so the buffer is chosen once. With 95 characters the text
  // and its terminator just fill inline_; from 96 on the heap string is used. The copying loop
  // passes over a null part, so an absent prefix may be given as null.
  JoinedText(std::initializer_list<const WCHAR*> parts) {
    size_t n = 0;
    for (const WCHAR* p : parts) n += WideLength(p);
    WCHAR* to = inline_;
    if (n >= std::size(inline_)) {
      // Sized before any character is written, because the copy goes through a raw pointer that a
      // later growth would invalidate.
      heap_.resize(n);
      to = heap_.data();
    }
    for (const WCHAR* p : parts)
      for (; p && *p; ++p) *to++ = *p;
    *to = 0;
    // Points either into this object or into its heap string, so the text lives exactly as long as
    // the JoinedText. Callers keep the object in a local variable while the pointer is in use.
    text_ = n >= std::size(inline_) ? heap_.c_str() : inline_;
  }
  // A copy's text_ would still point into the inline_ buffer of the object it was copied from,
  // hence no copying.
  JoinedText(const JoinedText&) = delete;
  JoinedText& operator=(const JoinedText&) = delete;
  const WCHAR* Get() const { return text_; }

 private:
  WCHAR inline_[96];
  std::u16string heap_;
  const WCHAR* text_;
};

// Moves the node's string out of the variant without a copy: on success the variant is not
// cleared, since the caller now owns the string. *out is overwritten without being freed, so it
// must not hold a string at the call. A value that is not a string gives E_FAIL.
HRESULT Text(IXMLDOMNode* node, BSTR* out) {
  VARIANT v;
  VariantInit(&v);
  HRESULT hr = node->get_nodeValue(&v);
  if (FAILED(hr)) return hr;
  if (v.vt != VT_BSTR) {
    VariantClear(&v);
    return E_FAIL;
  }
  *out = v.bstrVal;
  return S_OK;
}

}  // namespace

// Throws instead of returning a half-made object: E_PENDING without a document, otherwise the code
// that Setup failed with. The building interface is optional; when the document does not offer it,
// m_builder stays null and the methods that could use it test for that.
CPrintSchemaDocument::CPrintSchemaDocument(const WCHAR* rootName, IXMLDOMDocument2* document)
    : m_document(document), m_rootName(rootName ? rootName : u"") {
  if (!m_document) ThrowXD(E_PENDING);
  if (FAILED(m_document->QueryInterface(IID_IQxvDomBuilder, m_builder.OutVoid()))) m_builder.Reset();
  try {
    Setup();
  } catch (const CXDException& e) {
    // Nothing half built reaches the caller.
    for (Bstr& p : m_prefixes) p.Reset();
    m_rootName.Reset();
    m_builder.Reset();
    m_document.Reset();
    ThrowXD(e.GetHResult());
  }
}

CPrintSchemaDocument::~CPrintSchemaDocument() = default;

namespace {
// The innermost scope of the current thread. The scopes form a stack linked through previous_, and
// being thread_local, a scope is not seen by lookups on other threads.
thread_local CTicketNameIndexScope* g_indexScope = nullptr;
}  // namespace

// Lets several CPrintSchemaDocument objects over one DOM document share one name index for as long
// as the scope lives. The new scope goes on top of the thread's stack and remembers the one below
// it.
CTicketNameIndexScope::CTicketNameIndexScope(IXMLDOMDocument2* document)
    : document_(document), previous_(g_indexScope) {
  g_indexScope = this;
}

// Only the scope on top takes itself off the stack. Scopes therefore have to end in the reverse
// order of their making and on the thread that made them, as local variables do.
CTicketNameIndexScope::~CTicketNameIndexScope() {
  if (g_indexScope == this) g_indexScope = previous_;
}

// Searches from the innermost scope outwards, so of two scopes for one document the inner one
// wins. Documents are compared by interface pointer. A null document finds no scope, not even one
// that was itself made with null.
CTicketNameIndexScope* CTicketNameIndexScope::For(IXMLDOMDocument2* document) {
  for (CTicketNameIndexScope* s = g_indexScope; s; s = s->previous_)
    if (document && s->document_ == document) return s;
  return nullptr;
}

// Has to run for a change that could add, remove or rename an indexed element. The methods here
// call it before they touch the document, so a change that fails halfway leaves no stale index
// either. Both this object's index and that of an enclosing scope are dropped; a lookup in
// progress holds its own reference and is not affected.
void CPrintSchemaDocument::DocumentChanged() {
  // With this flag set, the first change ends the use of the index by this object: NameIndexFor
  // then returns null and lookups search the document.
  if (m_indexUntilChanged) m_useIndex = false;
  m_index.reset();
  if (CTicketNameIndexScope* scope = CTicketNameIndexScope::For(m_document.Get())) scope->index.reset();
}

// Takes the prefix without its colon. With own as "ns1" the property text binds both psf and ns1
// to the framework URI; with null, an empty text or "psf" it binds psf alone. The binding for psf
// is written each time because the property text is the whole list.
HRESULT CPrintSchemaDocument::SetSelectionNamespaces(const WCHAR* own) {
  // "psf" names the root for the namespace lookups; the document's own framework prefix, when it
  // is another one, is bound beside it for every other expression.
  // Put together directly: this runs for every document object made over a ticket.
  std::u16string text = u"xmlns:psf='";
  text += QXV_NS_PSF;
  text += u"'";
  if (own && *own && std::u16string_view(own) != u"psf") {
    text += u" xmlns:";
    text += own;
    text += u"='";
    text += QXV_NS_PSF;
    text += u"'";
  }
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text.c_str());
  if (!v.bstrVal) return E_OUTOFMEMORY;
  Bstr name(u"SelectionNamespaces");
  HRESULT hr = m_document->setProperty(name, v);
  VariantClear(&v);
  return hr;
}

// The order matters. The XPath language and the binding of "psf" come first, because the search
// for the root is written with that prefix; only then can the root's declarations be read, and
// only after that is the document's own framework prefix known and bound. Failures of the
// language, the first binding, the root lookup and the public namespaces throw; the private
// namespaces have fallbacks instead.
void CPrintSchemaDocument::Setup() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"XPath");
  Bstr language(u"SelectionLanguage");
  HRESULT hr = m_document->setProperty(language, v);
  VariantClear(&v);
  if (FAILED(hr)) ThrowXD(hr);
  hr = SetSelectionNamespaces(nullptr);
  if (FAILED(hr)) ThrowXD(hr);

  // The root element is found once by its name, which the selection namespaces set below do not
  // change. With the building interface each namespace's first holder is found where the root
  // keeps its declarations, without a text made for every attribute; otherwise the root's
  // attributes are read once for all the prefixes.
  std::vector<std::pair<Bstr, Bstr>> attributes;
  ComRef<IXMLDOMElement> root;
  // read carries the outcome of the root lookup into the find function below. A missing root is
  // S_FALSE rather than a failure: nothing throws then, and find hands the same S_FALSE back for
  // each namespace.
  HRESULT read = m_builder ? SelectRootElement(root.Out()) : E_NOINTERFACE;
  if (FAILED(read) || !root) {
    read = ReadRootAttributes(attributes);
    if (FAILED(read)) ThrowXD(read);
  }
  // Looks up one URI and stores its prefix, with the colon, in out. While root is set the building
  // interface answers; once it has returned E_NOINTERFACE, root is reset and the attributes read
  // here serve this kind and the later ones.
  auto find = [&](const WCHAR* uri, BSTR* out) -> HRESULT {
    if (read != S_OK) return read;
    if (root) {
      Bstr name;
      HRESULT hr = m_builder->FindAttributeHolding(root.Get(), uri, name.Out());
      if (hr != E_NOINTERFACE) return hr == S_OK ? DeclaredPrefix(name, out) : hr;
      root.Reset();  // a root the building interface does not know: its attributes are read whole
      read = ReadRootAttributes(attributes);
      if (FAILED(read)) return read;
    }
    return read == S_OK ? PrefixAmong(attributes, uri, out) : read;
  };
  const int kPublic[4] = {kPrefixFramework, kPrefixKeywords, kPrefixXsi, kPrefixXsd};
  for (int kind : kPublic) {
    // A default namespace declaration makes this fail, since DeclaredPrefix accepts only names
    // that begin with "xmlns:". That failure is what leads to DeclareFrameworkPrefix.
    hr = find(kNamespaces[kind].uri, m_prefixes[kind].Out());
    // A ticket may make the framework its default namespace: its elements then carry no prefix.
    // The root is given the prefix "psf" for it beside the default, so that the expressions
    // and the elements written later have one.
    if (FAILED(hr) && kind == kPrefixFramework && DeclareFrameworkPrefix()) {
      // Prefixes are kept with their colon, so that a name is made by plain joining: "psf:" and
      // "Feature" give "psf:Feature", while an empty prefix gives just "Feature".
      m_prefixes[kind].Attach(CopyBstr(u"psf:"));
      continue;
    }
    // Only failure codes throw. S_FALSE, which PrefixAmong gives for a URI that no root attribute
    // holds, passes, and the prefix stays null; Prefix reads that as an empty text.
    if (FAILED(hr)) ThrowXD(hr);
  }
  hr = find(QXV_NS_ZVDM, m_prefixes[kPrefixPrivateDevice].Out());
  if (FAILED(hr)) m_prefixes[kPrefixPrivateDevice].Attach(CopyBstr(kNamespaces[kPrefixPrivateDevice].fallback));

  const Bstr& fw = m_prefixes[kPrefixFramework];
  // A framework prefix "psf" is already bound by the first setting: setting it again changes nothing.
  if (fw.Length() > 1 && std::u16string_view(fw.Get(), fw.Length()) != u"psf:") {
    // Cuts off the colon, which the selection namespaces do not take: "ns1:" has length 4, so the
    // first 3 characters, "ns1", are bound. The length test above keeps out an empty prefix.
    Bstr own(fw.Get(), fw.Length() - 1);
    SetSelectionNamespaces(own);  // its result does not matter
  }

  hr = find(QXV_NS_ZV, m_prefixes[kPrefixPrivateKeyword].Out());
  if (FAILED(hr)) m_prefixes[kPrefixPrivateKeyword].Attach(CopyBstr(kNamespaces[kPrefixPrivateKeyword].fallback));
}

// The text still belongs to m_prefixes and ends with its colon. There is no range check here: kind
// must be 0 to 5, which the callers in this class ensure by passing the constants. GetPrefix is
// the checked way in from outside.
const WCHAR* CPrintSchemaDocument::Prefix(int kind) const {
  const Bstr& p = m_prefixes[kind];
  return p.Get() ? p.Get() : u"";
}

// Frees what *out held, so it must be null or a valid BSTR at the call. A prefix that was not
// found gives S_OK with a null string, while a kind outside 0 to 5 gives E_FAIL.
HRESULT CPrintSchemaDocument::GetPrefix(int kind, BSTR* out) const {
  if (!out) return E_POINTER;
  SysFreeString(*out);
  *out = nullptr;
  if (kind < 0 || kind > 5) return E_FAIL;
  if (!m_prefixes[kind].Get()) return S_OK;
  *out = SysAllocStringLen(m_prefixes[kind].Get(), m_prefixes[kind].Length());
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Writes an "xmlns:psf" attribute on the document element, and does so only when that element is
// in the framework namespace and its name has no colon. True means that the attribute is in place
// and "psf:" may be stored as the framework prefix.
bool CPrintSchemaDocument::DeclareFrameworkPrefix() {
  ComRef<IXMLDOMElement> top;
  if (m_document->get_documentElement(top.Out()) != S_OK || !top) return false;
  Bstr uri, name;
  if (FAILED(top->get_namespaceURI(uri.Out())) || !Same(uri.Get(), QXV_NS_PSF)) return false;
  if (FAILED(top->get_nodeName(name.Out())) || !name.Get() || std::u16string(name.Get()).find(u':') != std::u16string::npos)
    return false;  // the root has a prefix of its own: not a default namespace
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(QXV_NS_PSF);
  Bstr attribute(u"xmlns:psf");
  HRESULT hr = top->setAttribute(attribute, v);
  VariantClear(&v);
  return SUCCEEDED(hr);
}

// Compares the namespace URI and the local name, so the prefix the document happens to use plays
// no part. On true the caller owns a reference in *out. A failing DOM call reads as false, the
// same as another element being there.
bool CPrintSchemaDocument::DocumentElementIs(const WCHAR* localName, IXMLDOMElement** out) {
  *out = nullptr;
  if (m_builder) {
    // Compared where the names are kept, without a wrapper and two texts made for each look.
    HRESULT hr = m_builder->DocumentElementNamed(QXV_NS_PSF, localName, out);
    if (hr != E_NOINTERFACE) return hr == S_OK && *out;
  }
  ComRef<IXMLDOMElement> top;
  if (m_document->get_documentElement(top.Out()) != S_OK || !top) return false;
  Bstr uri, local;
  if (FAILED(top->get_namespaceURI(uri.Out())) || FAILED(top->get_baseName(local.Out())) ||
      !Same(uri.Get(), QXV_NS_PSF) || !Same(local.Get(), localName))
    return false;
  *out = top.Detach();
  return true;
}

// Looks only at the top of the document, unlike SelectRootElement, which goes on to search the
// whole of it. S_FALSE means that the document element is missing or is another one.
HRESULT CPrintSchemaDocument::SelectTopElement(const WCHAR* localName, IXMLDOMNode** out) {
  *out = nullptr;
  // The only element child of the document is its document element: with the framework bound to
  // a prefix, the selection "prefix:Name" finds it exactly when it is that framework element.
  if (Prefix(kPrefixFramework)[0]) {
    ComRef<IXMLDOMElement> top;
    if (!DocumentElementIs(localName, top.Out())) return S_FALSE;
    *out = top.Detach();
    return S_OK;
  }
  // Reached only when no framework prefix is stored. The query is then the bare local name, which
  // in XPath 1.0 matches only elements in no namespace.
  try {
    HeapStringW xpath(Prefix(kPrefixFramework));
    xpath.Append(localName);
    return SelectNode(xpath.Get(), out);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// Finds the element named by m_rootName, at the top of the document or, failing that, anywhere
// below. It needs the "psf" binding but none of m_prefixes, which is why Setup can call it before
// the prefixes are known.
HRESULT CPrintSchemaDocument::SelectRootElement(IXMLDOMElement** out) {
  *out = nullptr;
  // The document element comes first in document order: when it is the root asked for, it is
  // what the search below would find, without walking the document.
  ComRef<IXMLDOMElement> top;
  if (DocumentElementIs(m_rootName.Get(), top.Out())) {
    *out = top.Detach();
    return S_OK;
  }
  try {
    HeapStringW xpath;
    // For the root name "PrintTicket" this gives "//psf:PrintTicket". It also finds an element
    // written as "ns1:PrintTicket", because XPath compares the namespace URIs and not the
    // prefixes.
    xpath.Format(u"//%s:%s", u"psf", m_rootName.Get() ? m_rootName.Get() : u"");
    ComRef<IXMLDOMNode> root;
    HRESULT hr = SelectNode(xpath.Get(), root.Out());
    if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
    return root->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(out));
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// Collects name and value pairs in the order of the attribute map, an order that PrefixAmong
// relies on. An attribute whose value cannot be read as a string is left out; a name that cannot
// be read ends the whole call with that failure, and the pairs gathered so far stay in out.
HRESULT ReadElementAttributes(IXMLDOMElement* element, std::vector<std::pair<Bstr, Bstr>>& out) {
  out.clear();
  if (!element) return E_POINTER;
  ComRef<IXMLDOMNamedNodeMap> attributes;
  HRESULT hr = element->get_attributes(attributes.Out());
  if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  LONG count = 0;
  attributes->get_length(&count);
  for (LONG i = 0; i < count; ++i) {
    ComRef<IXMLDOMNode> attr;
    if (attributes->get_item(i, attr.Out()) != S_OK) continue;
    Bstr value, name;
    if (FAILED(Text(attr.Get(), value.Out()))) continue;
    hr = attr->get_nodeName(name.Out());
    if (FAILED(hr)) return hr;
    out.emplace_back(std::move(name), std::move(value));
  }
  return S_OK;
}

// An S_FALSE from here means that there is no root to read, and out is then empty.
// FindNamespacePrefix passes that result on unchanged.
HRESULT CPrintSchemaDocument::ReadRootAttributes(std::vector<std::pair<Bstr, Bstr>>& out) {
  out.clear();
  try {
    ComRef<IXMLDOMElement> root;
    HRESULT hr = SelectRootElement(root.Out());
    if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
    return ReadElementAttributes(root.Get(), out);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CPrintSchemaDocument::PrefixAmong(const std::vector<std::pair<Bstr, Bstr>>& attributes, const WCHAR* uri,
                                          BSTR* out) {
  // The first attribute holding the URI decides: a declaration gives its prefix, anything else fails.
  if (!uri) return E_POINTER;
  for (const auto& [name, value] : attributes) {
    if (!Same(value.Get() ? value.Get() : u"", uri)) continue;
    return DeclaredPrefix(name, out);
  }
  // Kept apart from the E_FAIL of DeclaredPrefix: here no attribute holds the URI at all, there
  // one holds it without declaring a prefix. *out is untouched in both cases.
  return S_FALSE;
}

// Turns the name of a declaration into a prefix with its colon: "xmlns:ns1" gives "ns1:". A bare
// "xmlns", a name of another kind, or "xmlns:" with nothing after it gives E_FAIL.
HRESULT CPrintSchemaDocument::DeclaredPrefix(const Bstr& name, BSTR* out) {
  if (!StartsWith(name, kXmlnsColon) || name.Length() <= WideLength(kXmlnsColon)) return E_FAIL;
  const WCHAR* prefix = name.Get() + WideLength(kXmlnsColon);
  const size_t n = WideLength(prefix);
  // Allocates without copying, with room for the prefix and the colon: n is 3 for "ns1", so the
  // string gets length 4. SysAllocStringLen adds the terminating zero itself.
  BSTR made = SysAllocStringLen(nullptr, UINT(n + 1));
  if (!made) return E_OUTOFMEMORY;
  std::copy(prefix, prefix + n, made);
  made[n] = u':';
  SysFreeString(*out);
  *out = made;
  return S_OK;
}

// Reads the document's present declarations instead of m_prefixes, so it also sees one that was
// added after Setup. The prefix comes with its colon and replaces the string in *out, which must
// be null or a valid BSTR. S_FALSE means that no root was found or, when the attributes are read
// here, that none holds the URI.
HRESULT CPrintSchemaDocument::FindNamespacePrefix(const WCHAR* uri, BSTR* out) {
  if (!out) return E_POINTER;
  if (Empty(uri)) return E_INVALIDARG;
  if (m_builder) {
    // Only the first attribute holding the URI decides: the building interface finds it
    // without reading every attribute of the root.
    ComRef<IXMLDOMElement> root;
    HRESULT hr = SelectRootElement(root.Out());
    if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
    Bstr name;
    hr = m_builder->FindAttributeHolding(root.Get(), uri, name.Out());
    if (hr != E_NOINTERFACE) return hr == S_OK ? DeclaredPrefix(name, out) : hr;
  }
  std::vector<std::pair<Bstr, Bstr>> attributes;
  HRESULT hr = ReadRootAttributes(attributes);
  if (hr != S_OK) return hr;
  return PrefixAmong(attributes, uri, out);
}

// Makes the root declare the URI under exactly the wanted prefix, given without a colon. If the
// URI is not held yet, the declaration is added; if it is held under that prefix, nothing changes;
// if it is held under another one, the old declaration is replaced and the elements named under it
// are removed. With "ns1" wanted and "xmlns:ns0" present, elements whose name attribute starts
// with "ns0:" disappear.
HRESULT CPrintSchemaDocument::DeclareNamespace(const WCHAR* uri, const WCHAR* wantedPrefix) {
  if (!uri || !wantedPrefix) return E_POINTER;
  if (!*uri && !*wantedPrefix) return E_INVALIDARG;
  DocumentChanged();
  try {
    ComRef<IXMLDOMElement> root;
    HRESULT hr = SelectRootElement(root.Out());
    if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
    HeapStringW wanted(kXmlnsColon);
    wanted.Append(wantedPrefix);
    ComRef<IXMLDOMNamedNodeMap> attributes;
    hr = root->get_attributes(attributes.Out());
    if (FAILED(hr)) return hr;
    LONG count = 0;
    // The map may be missing without a failure code. The count then stays 0 and the declaration is
    // simply added after the loop.
    if (attributes) attributes->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
      ComRef<IXMLDOMNode> attr;
      if (attributes->get_item(i, attr.Out()) != S_OK) continue;
      Bstr value;
      if (FAILED(Text(attr.Get(), value.Out())) || HeapStringW(value.Get() ? value.Get() : u"").NotEquals(uri))
        continue;
      Bstr name;
      hr = attr->get_nodeName(name.Out());
      if (FAILED(hr)) return hr;
      // The URI is held by something other than a prefixed declaration, for example as the default
      // namespace. The call fails here, before the root has been altered.
      if (!StartsWith(name, kXmlnsColon) || name.Length() <= WideLength(kXmlnsColon)) return E_FAIL;
      if (wanted.Equals(name)) return S_OK;
      // Taken while the name is at hand and without the colon, which RemoveNodesWithNamePrefix
      // adds itself.
      Bstr oldPrefix(name.Get() + WideLength(kXmlnsColon));
      hr = root->removeAttribute(name);
      if (FAILED(hr)) return hr;
      hr = AddAttribute(root.Get(), wanted.Get(), nullptr, uri);
      if (FAILED(hr)) return hr;
      // The name attributes are plain text, so those written with the old prefix would now refer
      // to a prefix that the root no longer declares. The result is the one that ends the walk
      // over the children, not a plain S_OK.
      return RemoveNodesWithNamePrefix(root.Get(), oldPrefix);
    }
    return AddAttribute(root.Get(), wanted.Get(), nullptr, uri);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// Replaces a namespace marker by the document's prefix: where the keywords prefix is "psk:",
// "%s{NS(mspsk)}A4" becomes "psk:A4". Which marker is handled depends on kMarkerOrder and not on
// the place in the text, so a text with both the framework and the keywords marker has only the
// framework one expanded. A text without markers is copied, and null counts as empty.
HRESULT CPrintSchemaDocument::ExpandNamespaceMarker(const WCHAR* text, BSTR* out) const {
  if (!out) return E_POINTER;
  try {
    const WCHAR* source = text ? text : u"";
    BSTR made = nullptr;
    bool expandedOne = false;
    for (int kind : kMarkerOrder) {
      const WCHAR* marker = kNamespaces[kind].marker;
      int at = FindWide(source, marker, 0);
      if (at < 0) continue;
      // Only the first marker found is expanded: each of its occurrences, written straight into
      // the result without a working copy of the text.
      const WCHAR* prefix = Prefix(kind);
      const size_t markerLength = WideLength(marker), prefixLength = WideLength(prefix);
      std::u16string expanded;
      size_t from = 0;
      // from marks the end of the last marker copied past. In the example the marker is found at 0
      // and is 13 characters long, so nothing precedes the prefix and from becomes 13; the append
      // after the loop then adds "A4".
      for (; at >= 0; at = FindWide(source, marker, at + int(markerLength))) {
        expanded.append(source + from, size_t(at) - from);
        expanded.append(prefix, prefixLength);
        from = size_t(at) + markerLength;
      }
      expanded.append(source + from);
      made = SysAllocStringLen(expanded.data(), UINT(expanded.size()));
      expandedOne = true;
      break;
    }
    if (!expandedOne) made = SysAllocString(source);
    // Freed only after the new string is made, so text may be the very string that *out holds.
    SysFreeString(*out);
    *out = made;
    return *out ? S_OK : E_OUTOFMEMORY;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CPrintSchemaDocument::ExpandNamespaceMarker(const char* text, BSTR* out) const {
  if (!out) return E_POINTER;
  try {
    HeapStringW wide;
    wide.EnsureBuffer();
    if (text) wide.AssignNarrow(text);
    return ExpandNamespaceMarker(wide.Get(), out);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// The outcome is judged by the node and not by the DOM's success code, so S_OK guarantees a node
// in *out and S_FALSE a null one. Of the namespace prefixes a query can use,
// SetSelectionNamespaces binds "psf" and the document's own framework prefix.
HRESULT CPrintSchemaDocument::SelectNode(const WCHAR* xpath, IXMLDOMNode** out) {
  if (!out) return E_POINTER;
  if (!m_document) return E_PENDING;
  *out = nullptr;
  if (Empty(xpath)) return E_INVALIDARG;
  Bstr query(xpath);
  HRESULT hr = m_document->selectSingleNode(query, out);
  if (FAILED(hr)) return hr;
  return *out ? S_OK : S_FALSE;
}

// The search without an index, also used when several elements share a name. Only Feature and
// ParameterInit are accepted. The name arrives with its prefix already joined, hence the null
// prefix to the builder, and rest is appended to the finished path as it stands, so it has to
// begin with its own slash.
HRESULT CPrintSchemaDocument::SelectNamedInDocument(const WCHAR* element, const WCHAR* qualifiedName,
                                                    const WCHAR* rest, IXMLDOMNode** out) {
  CXPathBuilder builder(Prefix(kPrefixFramework));
  HRESULT hr = Same(element, u"Feature")         ? builder.AppendFeature(nullptr, qualifiedName)
               : Same(element, u"ParameterInit") ? builder.AppendParameterInit(nullptr, qualifiedName)
                                                  : E_INVALIDARG;
  if (FAILED(hr)) return hr;
  Bstr path;
  hr = builder.GetPath(path.Out());
  if (FAILED(hr)) return hr;
  HeapStringW full(path.Get());
  if (rest) full.Append(rest);
  return SelectNode(full.Get(), out);
}

// Returns the index to use, gathering it on the first call after a change. Null is not an error
// but tells the caller to search the document: the index is off, the element is of a kind it does
// not hold, or gathering it failed.
std::shared_ptr<CTicketNameIndex> CPrintSchemaDocument::NameIndexFor(const WCHAR* element) {
  if (!m_useIndex || !CTicketNameIndex::Holds(element)) return nullptr;
  // Inside a scope the scope's index is the only one, so a change made through another
  // document over the same DOM document cannot leave this one holding a stale index.
  CTicketNameIndexScope* scope = CTicketNameIndexScope::For(m_document.Get());
  std::shared_ptr<CTicketNameIndex>& index = scope ? scope->index : m_index;
  // A shared index was gathered with the framework prefix of one document object. If this object
  // uses another prefix, its own searches could find other elements, so the index is gathered
  // again under that prefix.
  if (index && scope && scope->prefix != Prefix(kPrefixFramework)) index.reset();
  if (!index) {
    auto built = std::make_shared<CTicketNameIndex>();
    if (FAILED(built->Build(m_document.Get(), Prefix(kPrefixFramework)))) return nullptr;
    // Stored only after Build has succeeded, so an index filled in part is never used by a later
    // lookup.
    index = std::move(built);
    if (scope) scope->prefix = Prefix(kPrefixFramework);
  }
  return index;  // the copy keeps it alive while the lookup uses it
}

// Finds the element whose name attribute is prefix plus name, or, with rest, the first node that
// this path reaches from it. The index answers when it can, and SelectNamedInDocument otherwise;
// both give S_FALSE when there is no such node. The exceptions of the string classes and of the
// allocations are turned into codes here, so none of them leaves the method.
HRESULT CPrintSchemaDocument::SelectNamed(const WCHAR* element, const WCHAR* prefix, const WCHAR* name,
                                          const WCHAR* rest, IXMLDOMNode** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_document) return E_PENDING;
  if (Empty(name)) return E_INVALIDARG;
  try {
    JoinedText qualified{prefix, name};
    if (!IsSafeXPathName(qualified.Get(), false)) return E_INVALIDARG;  // as the whole search refuses it
    std::shared_ptr<CTicketNameIndex> index = NameIndexFor(element);
    if (!index) return SelectNamedInDocument(element, qualified.Get(), rest, out);
    return SelectIndexed(*index, element, qualified.Get(), rest, out);
  } catch (const CXDException& e) {
    return e.GetHResult();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Finds a framework child of a named element. With an index there are three cases: no element of
// the name gives S_FALSE without any search, exactly one has its children walked directly, and
// several go to the search of the document. A framework prefix is required, because that search
// writes the child's name with it.
HRESULT CPrintSchemaDocument::SelectNamedChild(const WCHAR* element, const WCHAR* prefix, const WCHAR* name,
                                               const WCHAR* childName, IXMLDOMNode** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_document) return E_PENDING;
  const WCHAR* framework = Prefix(kPrefixFramework);
  if (!*framework || Empty(name)) return E_INVALIDARG;
  try {
    JoinedText qualified{prefix, name};
    if (!IsSafeXPathName(qualified.Get(), false)) return E_INVALIDARG;
    std::shared_ptr<CTicketNameIndex> index = NameIndexFor(element);
    // hits points into the index, so the local shared pointer has to outlive its use.
    const std::vector<ComRef<IXMLDOMNode>>* hits = index ? index->Find(element, qualified.Get()) : nullptr;
    if (index && (!hits || hits->empty())) return S_FALSE;
    if (index && hits->size() == 1) return FirstFrameworkChild((*hits)[0].Get(), childName, out);
    // Several elements of the name, or no index: the whole search keeps the document order.
    JoinedText rest{u"/", framework, childName};
    return SelectNamedInDocument(element, qualified.Get(), rest.Get(), out);
  } catch (const CXDException& e) {
    return e.GetHResult();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Looks at direct children only and compares the namespace URI, not the prefix, so it picks the
// node that the path "/prefix:localName" would pick. Text, comments and other nodes that are not
// elements are stepped over. A child whose name cannot be read counts as no match; a failure to
// move on to the next sibling ends the walk with that failure.
HRESULT CPrintSchemaDocument::FirstFrameworkChild(IXMLDOMNode* parent, const WCHAR* localName, IXMLDOMNode** out) {
  ComRef<IXMLDOMNode> child;
  HRESULT hr = parent->get_firstChild(child.Out());
  while (SUCCEEDED(hr) && child) {
    DOMNodeType type = NODE_INVALID;
    if (SUCCEEDED(child->get_nodeType(&type)) && type == NODE_ELEMENT) {
      Bstr local, uri;
      if (SUCCEEDED(child->get_baseName(local.Out())) && Same(local.Get() ? local.Get() : u"", localName) &&
          SUCCEEDED(child->get_namespaceURI(uri.Out())) && Same(uri.Get() ? uri.Get() : u"", QXV_NS_PSF)) {
        *out = child.Detach();
        return S_OK;
      }
    }
    // The sibling is received in a holder of its own, because child has to stay alive while it is
    // being asked for it.
    ComRef<IXMLDOMNode> next;
    hr = child->get_nextSibling(next.Out());
    child = std::move(next);
  }
  return FAILED(hr) ? hr : S_FALSE;
}

// Answers from the index. The elements are looked up by the exact text of the name, prefix
// included, and no hit is a final S_FALSE.
HRESULT CPrintSchemaDocument::SelectIndexed(const CTicketNameIndex& index, const WCHAR* element, const WCHAR* name,
                                            const WCHAR* rest, IXMLDOMNode** out) {
  const std::vector<ComRef<IXMLDOMNode>>* hits = index.Find(element, name);
  if (!hits || hits->empty()) return S_FALSE;
  // Several elements of one name: the whole search keeps the document order of what follows them.
  if (hits->size() > 1) return SelectNamedInDocument(element, name, rest, out);
  IXMLDOMNode* hit = (*hits)[0].Get();
  if (Empty(rest)) {
    // The index keeps its own reference to the node, so the caller is given another one to
    // release.
    hit->AddRef();
    *out = hit;
    return S_OK;
  }
  // The leading dot ties the path to the hit: "/psf:Option" becomes "./psf:Option". Without it the
  // slash would start at the root of the document, whichever node the query is run on.
  HeapStringW relative(u".");
  relative.Append(rest);
  Bstr query(relative.Get());
  HRESULT hr = hit->selectSingleNode(query, out);
  if (FAILED(hr)) return hr;
  return *out ? S_OK : S_FALSE;
}

// Lists the elements of one kind whose name attribute is the prefix of uri followed by localName.
// Attribute values are compared as text, so the prefix is looked up in the document at each call:
// where the URI is declared as "ns1", the local name "X" is searched for as "ns1:X". A URI without
// a prefix gives S_FALSE and no list.
HRESULT CPrintSchemaDocument::SelectElementsByName(const WCHAR* uri, const WCHAR* localName, const WCHAR* elementName,
                                                   IXMLDOMNodeList** out) {
  if (Empty(uri) || Empty(localName) || Empty(elementName) || !out) return E_INVALIDARG;
  *out = nullptr;
  Bstr prefix;
  HRESULT hr = FindNamespacePrefix(uri, prefix.Out());
  if (FAILED(hr)) return hr;
  if (prefix.Empty()) return S_FALSE;
  try {
    HeapStringW qualified(prefix.Get());
    qualified.Append(localName);
    CXPathBuilder builder(Prefix(kPrefixFramework));
    hr = builder.AppendElementNamed(elementName, qualified.Get());
    if (FAILED(hr)) return hr;
    Bstr xpath;
    hr = builder.GetPath(xpath.Out());
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMNodeList> list;
    hr = m_document->selectNodes(xpath, list.Out());
    if (FAILED(hr)) return hr;
    // Makes the caller's first nextNode return the first element.
    list->reset();
    *out = list.Detach();
    return S_OK;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// S_FALSE means that the attribute is absent or is not a string, and *out keeps its old value
// then. On success the old string is freed, so *out must be null or a valid BSTR at the call.
HRESULT CPrintSchemaDocument::GetAttributeText(IXMLDOMNode* node, const WCHAR* name, BSTR* out) {
  if (!node || !out) return E_POINTER;
  if (Empty(name)) return E_INVALIDARG;
  ComRef<IXMLDOMElement> element;
  HRESULT hr = node->QueryInterface(IID_IXMLDOMElement, element.OutVoid());
  if (FAILED(hr)) return hr;
  VARIANT v;
  VariantInit(&v);
  Bstr attributeName(name);
  hr = element->getAttribute(attributeName, &v);
  if (hr != S_OK || v.vt != VT_BSTR) {
    VariantClear(&v);
    return FAILED(hr) ? hr : S_FALSE;
  }
  // The string passes from the variant to the caller without a copy, which is why the variant is
  // not cleared on this path.
  SysFreeString(*out);
  *out = v.bstrVal;
  return S_OK;
}

// Gives the element that stands for the root. With pageFeatureMayExist a Feature named PageZVdm
// under the private device prefix is tried first and, when found, is returned instead of the top
// element. A failure of that first search is ignored and the top element is used.
HRESULT CPrintSchemaDocument::GetRootElement(IXMLDOMElement** out, bool ticket, bool pageFeatureMayExist) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComRef<IXMLDOMNode> node;
  if (pageFeatureMayExist) {
    CXPathBuilder builder(Prefix(kPrefixFramework));
    Bstr xpath;
    if (SUCCEEDED(builder.AppendFeature(Prefix(kPrefixPrivateDevice), u"PageZVdm")) &&
        SUCCEEDED(builder.GetPath(xpath.Out())))
      SelectNode(xpath, node.Out());
  }
  if (!node) {
    HRESULT hr = SelectTopElement(ticket ? u"PrintTicket" : u"PrintCapabilities", node.Out());
    if (FAILED(hr)) return hr;
  }
  if (!node) return S_FALSE;
  return node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(out));
}

// Appends to the top element itself, even where GetRootElement would give the page feature.
// S_FALSE means that the document has no such top element and that nothing was appended.
HRESULT CPrintSchemaDocument::AppendToRoot(IXMLDOMNode* element, bool ticket) {
  if (!element) return E_INVALIDARG;
  ComRef<IXMLDOMNode> root;
  HRESULT hr = SelectTopElement(ticket ? u"PrintTicket" : u"PrintCapabilities", root.Out());
  if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  return Append(root.Get(), element);
}

HRESULT CPrintSchemaDocument::Append(IXMLDOMNode* parent, IXMLDOMNode* child) {
  if (!parent || !child) return E_POINTER;
  DocumentChanged();
  if (m_builder) {
    HRESULT hr = m_builder->Append(parent, child);
    // Nodes that the building interface does not know are appended through the DOM; any other
    // result of it, failures included, is final.
    if (hr != E_NOINTERFACE) return hr;
  }
  ComRef<IXMLDOMNode> appended;
  return parent->appendChild(child, appended.Out());
}

HRESULT CPrintSchemaDocument::Append(IXMLDOMElement* parent, IXMLDOMElement* child) {
  return Append(static_cast<IXMLDOMNode*>(parent), static_cast<IXMLDOMNode*>(child));
}

// S_FALSE means that the node has no parent, as with an element that was created but not yet
// appended, so there is nothing to take it out of.
HRESULT CPrintSchemaDocument::RemoveNode(IXMLDOMNode* node) {
  if (!node) return E_POINTER;
  DocumentChanged();
  ComRef<IXMLDOMNode> parent;
  HRESULT hr = node->get_parentNode(parent.Out());
  if (FAILED(hr)) return hr;
  if (!parent) return S_FALSE;
  ComRef<IXMLDOMNode> removed;
  hr = parent->removeChild(node, removed.Out());
  if (FAILED(hr)) return hr;
  return removed ? S_OK : E_FAIL;
}

// S_OK when at least one node was removed, S_FALSE when the query matched none. The first failure
// stops the loop, and the nodes removed before it stay removed.
HRESULT CPrintSchemaDocument::RemoveSelected(const WCHAR* xpath) {
  if (!m_document) return E_PENDING;
  if (Empty(xpath)) return E_INVALIDARG;
  Bstr query(xpath);
  ComRef<IXMLDOMNodeList> list;
  HRESULT hr = m_document->selectNodes(query, list.Out());
  if (FAILED(hr)) return hr;
  if (!list) return S_FALSE;
  bool removed = false;
  for (;;) {
    ComRef<IXMLDOMNode> node;
    hr = list->nextNode(node.Out());
    if (FAILED(hr)) return hr;
    if (hr != S_OK || !node) return removed ? S_OK : S_FALSE;
    hr = RemoveNode(node.Get());
    if (FAILED(hr)) return hr;
    removed = true;
  }
}

HRESULT CPrintSchemaDocument::RemoveElementsByName(const WCHAR* uri, const WCHAR* localName, const WCHAR* elementName) {
  if (Empty(uri) || Empty(localName) || Empty(elementName)) return E_INVALIDARG;
  ComRef<IXMLDOMNodeList> list;
  HRESULT hr = SelectElementsByName(uri, localName, elementName, list.Out());
  if (hr != S_OK) return hr;
  for (;;) {
    ComRef<IXMLDOMNode> node;
    hr = list->nextNode(node.Out());
    // The end of the list comes back as S_FALSE, so that is the usual result whether or not
    // elements were removed. Callers can only tell a failure from the rest.
    if (hr != S_OK) return hr;
    hr = RemoveNode(node.Get());
    if (FAILED(hr)) return hr;
  }
}

// Removes the elements whose name contains partialName, combined with the private device prefix.
// kind chooses the element: 0 for Feature, 1 for ParameterInit and any other value for
// ParameterDef.
HRESULT CPrintSchemaDocument::RemoveContaining(int kind, const WCHAR* partialName) {
  if (Empty(partialName)) return E_FAIL;
  CXPathBuilder builder(Prefix(kPrefixFramework));
  HRESULT hr = kind == 0   ? builder.AppendFeatureContains(Prefix(kPrefixPrivateDevice), partialName)
               : kind == 1 ? builder.AppendParameterInitContains(Prefix(kPrefixPrivateDevice), partialName)
                           : builder.AppendParameterDefContains(Prefix(kPrefixPrivateDevice), partialName);
  if (FAILED(hr)) return hr;
  Bstr xpath;
  hr = builder.GetPath(xpath.Out());
  if (FAILED(hr)) return hr;
  hr = RemoveSelected(xpath);
  return FAILED(hr) ? hr : S_FALSE;  // S_FALSE: nothing of the name is left
}

HRESULT CPrintSchemaDocument::RemoveFeaturesContaining(const WCHAR* p) { return RemoveContaining(0, p); }
HRESULT CPrintSchemaDocument::RemoveParameterInitsContaining(const WCHAR* p) { return RemoveContaining(1, p); }
HRESULT CPrintSchemaDocument::RemoveParameterDefsContaining(const WCHAR* p) { return RemoveContaining(2, p); }

// Removes what a keyword has put into the document: its Feature and the parameter that goes with
// it, whose name ends in "Ref" as in CreateParameterFeature. For a keyword X those are the Feature
// X and the parameter XRef. parameterElement tells which element holds parameters in this
// document. The results of the single removals are ignored, so a keyword that is absent gives S_OK
// too.
HRESULT CPrintSchemaDocument::RemoveKeywordNodes(const WCHAR* name, const WCHAR* parameterElement) {
  if (Empty(name)) return E_INVALIDARG;
  const bool definitions = Same(parameterElement, u"ParameterDef");
  try {
    // The per-page keyword stands for a family of elements, so they are found by a part of their
    // name instead of the whole.
    if (Same(name, kPerPageElements)) {
      RemoveFeaturesContaining(kPerPageElement);
      if (definitions) RemoveParameterDefsContaining(kPerPageElement);
      else RemoveParameterInitsContaining(kPerPageElement);
    } else if (Same(name, kWatermarkFontColor)) {
      RemoveElementsByName(QXV_NS_ZVDM, name, u"Feature");
      // The colour is kept as three parameters, one per channel: for a keyword X they are
      // XRCustomRef, XGCustomRef and XBCustomRef.
      for (const WCHAR* channel : {u"R", u"G", u"B"})
        RemoveElementsByName(QXV_NS_ZVDM, Join(name, channel, u"Custom", u"Ref").Get(), parameterElement);
    } else {
      RemoveElementsByName(QXV_NS_ZVDM, name, u"Feature");
      RemoveElementsByName(QXV_NS_ZVDM, Join(name, u"Ref").Get(), parameterElement);
    }
  } catch (const CXDException&) {
    // A name whose removal cannot even be set up leaves the document as it is.
  }
  return S_OK;
}

// Walks the tree below node and removes elements whose name attribute starts with the prefix and a
// colon; node itself is not tested. With the prefix "ns1", "ns1:X" goes while "ns10:X" stays. The
// loop ends with whatever ends the list, normally S_FALSE, so a caller should test for failure and
// not for S_OK.
HRESULT CPrintSchemaDocument::RemoveNodesWithNamePrefix(IXMLDOMNode* node, const WCHAR* prefix) {
  if (!node) return E_POINTER;
  DocumentChanged();
  ComRef<IXMLDOMNodeList> children;
  HRESULT hr = node->get_childNodes(children.Out());
  if (FAILED(hr)) return hr;
  HeapStringW qualified;
  try {
    qualified.Assign(prefix ? prefix : u"");
    qualified.Append(u":");  // only names written under that very prefix
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
  for (;;) {
    ComRef<IXMLDOMNode> child;
    hr = children->nextNode(child.Out());
    if (hr != S_OK) return hr;
    DOMNodeType type = NODE_INVALID;
    child->get_nodeType(&type);
    if (type != NODE_ELEMENT) continue;
    RemoveNodesWithNamePrefix(child.Get(), prefix);  // a child whose walk fails is passed over
    Bstr name;
    if (GetAttributeText(child.Get(), u"name", name.Out()) != S_OK) continue;
    if (StartsWith(name, qualified.Get())) {
      ComRef<IXMLDOMNode> removed;
      node->removeChild(child.Get(), removed.Out());
    }
  }
}

// The new element belongs to the document but is not in its tree until Append puts it there. The
// building interface's answer is final here, with no second attempt through the DOM.
HRESULT CPrintSchemaDocument::CreateElement(const WCHAR* qualifiedName, const WCHAR* uri, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (m_builder) return m_builder->CreateElement(qualifiedName, uri, out);
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = NODE_ELEMENT;
  Bstr name(qualifiedName), ns(uri ? uri : u"");
  ComRef<IXMLDOMNode> node;
  HRESULT hr = m_document->createNode(type, name, ns, node.Out());
  if (FAILED(hr)) return hr;
  return node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(out));
}

// Chooses between three ways. A name without a namespace or a colon, such as "name", is set
// directly. A name with a namespace URI, such as the type attribute of a value, goes to the
// building interface or is made as a node. A declaration such as "xmlns:ns1", which has a colon
// but comes without a URI, is made as a node with an empty namespace.
HRESULT CPrintSchemaDocument::AddAttribute(IXMLDOMElement* element, const WCHAR* qualifiedName, const WCHAR* uri,
                                           const WCHAR* value) {
  if (!element) return E_POINTER;
  DocumentChanged();
  const bool plainName = Empty(uri) && !Empty(qualifiedName) && FindWide(qualifiedName, u":", 0) < 0 &&
                         !Same(qualifiedName, u"xmlns");
  // Leaves out namespace declarations: they are neither plain names nor given with a URI, so they
  // take the DOM way below even when the building interface is there.
  if (m_builder && (plainName || !Empty(uri))) {
    HRESULT hr = m_builder->SetAttribute(element, qualifiedName, plainName ? nullptr : uri, value);
    if (hr != E_NOINTERFACE) return hr;
  }
  Bstr name(qualifiedName), ns(uri ? uri : u"");
  if (plainName) {
    // An attribute in no namespace: set by name in one call, replacing one of that name.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value ? value : u"");
    if (!v.bstrVal) return E_OUTOFMEMORY;
    HRESULT hr = element->setAttribute(name, v);
    VariantClear(&v);
    return hr;
  }
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = NODE_ATTRIBUTE;
  ComRef<IXMLDOMNode> node;
  HRESULT hr = m_document->createNode(type, name, ns, node.Out());
  if (FAILED(hr)) return hr;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(value ? value : u"");
  hr = node->put_nodeValue(v);
  VariantClear(&v);
  if (FAILED(hr)) return hr;
  ComRef<IXMLDOMAttribute> attribute;
  hr = node->QueryInterface(IID_IXMLDOMAttribute, attribute.OutVoid());
  if (FAILED(hr)) return hr;
  ComRef<IXMLDOMAttribute> replaced;
  // An attribute of the same name is replaced; the old node comes back in replaced and is released
  // with it.
  return element->setAttributeNode(attribute.Get(), replaced.Out());
}

// Common to the factories below. The element is in the framework namespace and carries the
// framework prefix, while its name attribute gets namePrefix: with "psf:" and "ns0000:", a Feature
// X is the element psf:Feature with the name "ns0000:X". An empty localName is refused unless
// allowEmpty is set, and then no name attribute is written.
HRESULT CPrintSchemaDocument::CreateNamed(const WCHAR* elementName, const WCHAR* namePrefix, const WCHAR* localName,
                                          IXMLDOMElement** out, bool allowEmpty) {
  if (!allowEmpty && Empty(localName)) {
    *out = nullptr;
    return E_INVALIDARG;
  }
  try {
    if (m_builder) {
      // The names go to the building interface in the parts they are kept in.
      if (!Empty(localName)) DocumentChanged();
      return m_builder->CreateNamedElement(Prefix(kPrefixFramework), elementName, QXV_NS_PSF, namePrefix, localName,
                                           out);
    }
    JoinedText qualified{Prefix(kPrefixFramework), elementName};
    HRESULT hr = CreateElement(qualified.Get(), QXV_NS_PSF, out);
    if (FAILED(hr)) return hr;
    if (Empty(localName)) return hr;
    JoinedText name{namePrefix, localName};
    return AddAttribute(*out, u"name", nullptr, name.Get());
  } catch (const CXDException& e) {
    return e.GetHResult();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CPrintSchemaDocument::CreateFeature(const WCHAR* n, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  return CreateNamed(u"Feature", Prefix(kPrefixPrivateDevice), n, out, false);
}
// The one factory of these that takes an empty name: CreateParameterFeature uses such an Option as
// a plain container.
HRESULT CPrintSchemaDocument::CreateOption(const WCHAR* n, IXMLDOMElement** out) {
  if (!out) return E_INVALIDARG;
  return CreateNamed(u"Option", Prefix(kPrefixPrivateDevice), n, out, true);
}
HRESULT CPrintSchemaDocument::CreateScoredProperty(const WCHAR* n, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  return CreateNamed(u"ScoredProperty", Prefix(kPrefixPrivateDevice), n, out, false);
}
HRESULT CPrintSchemaDocument::CreateParameterRef(const WCHAR* n, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  return CreateNamed(u"ParameterRef", Prefix(kPrefixPrivateDevice), n, out, false);
}
HRESULT CPrintSchemaDocument::CreateParameterInit(const WCHAR* n, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  return CreateNamed(u"ParameterInit", Prefix(kPrefixPrivateDevice), n, out, false);
}
HRESULT CPrintSchemaDocument::CreateParameterDef(const WCHAR* n, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  return CreateNamed(u"ParameterDef", Prefix(kPrefixPrivateDevice), n, out, false);
}
// The prefix of the name follows from the name: one that contains "DisplayName" gets the keywords
// prefix, any other the framework prefix. With the usual prefixes that is "psk:DisplayName"
// against "psf:X".
HRESULT CPrintSchemaDocument::CreateProperty(const WCHAR* n, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  bool display = n && FindWide(n, u"DisplayName", 0) >= 0;
  return CreateNamed(u"Property", Prefix(display ? kPrefixKeywords : kPrefixFramework), n, out, false);
}

HRESULT CPrintSchemaDocument::CreatePrivateProperty(const WCHAR* n, const WCHAR* uri, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  if (Empty(n) || Empty(uri)) {
    *out = nullptr;
    return E_INVALIDARG;
  }
  Bstr prefix;
  HRESULT hr = FindNamespacePrefix(uri, prefix.Out());
  // A URI that the root does not declare, or whose lookup fails, is no error: the name then gets
  // the private device prefix.
  const WCHAR* p = SUCCEEDED(hr) && !prefix.Empty() ? prefix.Get() : Prefix(kPrefixPrivateDevice);
  return CreateNamed(u"Property", p, n, out, false);
}

// Makes a Value element with its type and text. For the type "integer" and the text "5" it is a
// Value whose type attribute, under the XSI prefix, holds the XSD prefix followed by "integer",
// and whose content is 5. out is written at once, so it must not be null; the public callers check
// that.
HRESULT CPrintSchemaDocument::CreateValue(const WCHAR* type, const WCHAR* text, IXMLDOMElement** out) {
  *out = nullptr;
  DocumentChanged();
  try {
    HRESULT hr = S_OK;
    if (m_builder) {
      hr = m_builder->CreateNamedElement(Prefix(kPrefixFramework), u"Value", QXV_NS_PSF, nullptr, nullptr, out);
    } else {
      JoinedText qualified{Prefix(kPrefixFramework), u"Value"};
      hr = CreateElement(qualified.Get(), QXV_NS_PSF, out);
    }
    if (FAILED(hr)) return hr;
    JoinedText typeName{Prefix(kPrefixXsi), u"type"};
    // This prefix sits inside an attribute's value, where the DOM does not resolve it. It
    // therefore has to be the one the root declares for XSD, which is what Setup stored.
    JoinedText typeValue{Prefix(kPrefixXsd), type};
    hr = AddAttribute(*out, typeName.Get(), QXV_NS_XSI, typeValue.Get());
    if (FAILED(hr)) return hr;
    if (m_builder) {
      hr = m_builder->SetText(*out, text);
      if (hr != E_NOINTERFACE) return hr;
    }
    Bstr content(text ? text : u"");
    return (*out)->put_text(content);
  } catch (const CXDException& e) {
    return e.GetHResult();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CPrintSchemaDocument::CreateStringValue(const WCHAR* text, IXMLDOMElement** out) {
  if (!out) return E_INVALIDARG;
  return CreateValue(u"string", text, out);
}

HRESULT CPrintSchemaDocument::CreateQNameValue(const WCHAR* text, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  return CreateValue(u"QName", text, out);
}

HRESULT CPrintSchemaDocument::CreateIntegerValue(LONG value, IXMLDOMElement** out) {
  if (!out) return E_INVALIDARG;
  // The decimal digits, with a minus sign below zero.
  WCHAR text[16];
  // The digits are written from the back of the buffer towards its front, so p ends at the first
  // character. The longest case, -2147483648, takes 11 characters and the terminator, 12 of the
  // 16.
  WCHAR* end = text + std::size(text);
  WCHAR* p = end;
  *--p = 0;
  // Widened before the sign is dropped, because the smallest LONG has no positive counterpart in
  // its own type.
  long long v = value;
  unsigned long long magnitude = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  // Runs at least once, so that 0 gives "0". For -25 it writes 5, then 2, and the minus sign is
  // put in front afterwards.
  do {
    *--p = WCHAR(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (v < 0) *--p = u'-';
  return CreateValue(u"integer", p, out);
}

// decimals is the number of digits after the point and must not be negative.
HRESULT CPrintSchemaDocument::CreateDecimalValue(FLOAT value, IXMLDOMElement** out, int decimals) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (decimals < 0) return E_INVALIDARG;
  try {
    HeapStringW format;
    // The doubled percent sign survives as a single one: 2 decimals give "%.2f", with which 1.5
    // becomes "1.50".
    format.Format(u"%%.%df", decimals);
    HeapStringW text;
    text.Format(format.Get(), double(value));
    return CreateValue(u"decimal", text.Get(), out);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// Builds the Feature of a keyword whose value is kept in a parameter: Feature, Option,
// ScoredProperty and ParameterRef, each inside the one before. For the name X the ParameterRef is
// called XRef, the name that RemoveKeywordNodes looks for on the parameter's side. The caller
// still has to append the Feature to the document.
HRESULT CPrintSchemaDocument::CreateParameterFeature(const WCHAR* n, IXMLDOMElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (Empty(n)) return E_INVALIDARG;
  try {
    HeapStringW refName(n);
    refName.Append(u"Ref");
    ComRef<IXMLDOMElement> feature, option, scored, ref;
    HRESULT hr = CreateFeature(n, feature.Out());
    if (SUCCEEDED(hr)) hr = CreateOption(nullptr, option.Out());
    if (SUCCEEDED(hr)) hr = CreateScoredProperty(u"Ref", scored.Out());
    if (SUCCEEDED(hr)) hr = CreateParameterRef(refName.Get(), ref.Out());
    // Joined from the inside out. The first failure skips the remaining steps, and the local
    // references release the pieces, so *out is set only for a complete tree.
    if (SUCCEEDED(hr)) hr = Append(scored.Get(), ref.Get());
    if (SUCCEEDED(hr)) hr = Append(option.Get(), scored.Get());
    if (SUCCEEDED(hr)) hr = Append(feature.Get(), option.Get());
    if (FAILED(hr)) return hr;
    *out = feature.Detach();
    return S_OK;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// Cuts the prefix exactly as it is given, so it should include the colon: "ns1:Foo" without "ns1:"
// leaves "Foo". A text that does not start with the prefix, or that consists of nothing else,
// gives E_FAIL. *text changes only on success.
HRESULT StripNamespacePrefix(BSTR* text, const WCHAR* prefix) {
  if (!text || Empty(*text) || Empty(prefix)) return E_INVALIDARG;
  size_t n = WideLength(prefix);
  UINT len = SysStringLen(*text);
  if (!StartsWith(*text, prefix) || len <= n) return E_FAIL;
  // Copied before the old string is freed, because the source lies inside that string.
  BSTR rest = SysAllocStringLen(*text + n, UINT(len - n));
  if (!rest) return E_OUTOFMEMORY;
  SysFreeString(*text);
  *text = rest;
  return S_OK;
}

// Cuts everything up to and including the first colon, whatever the prefix is. In "ns1:Foo" the
// colon is at 3 and the length is 7, so 7 - 3 - 1 = 3 characters, "Foo", remain. A text without a
// colon is left as it is with S_OK, and one with nothing after its first colon gives E_FAIL
// unchanged.
HRESULT StripQNamePrefix(BSTR* text) {
  if (!text || Empty(*text)) return E_INVALIDARG;
  int colon = FindWide(*text, u":", 0);
  if (colon < 0) return S_OK;
  UINT len = SysStringLen(*text);
  if (UINT(colon) + 1 >= len) return E_FAIL;
  BSTR rest = SysAllocStringLen(*text + colon + 1, len - UINT(colon) - 1);
  if (!rest) return E_OUTOFMEMORY;
  SysFreeString(*text);
  *text = rest;
  return S_OK;
}
