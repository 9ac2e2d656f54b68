// The DOM document object: loading and saving, properties, node factories, its IStream face and
// its parse error.
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include "dom.h"
#include "qxvroot.h"
#include "wstr.h"
#include "xmltext.h"

namespace qxvxml {
namespace {

// Serialize puts this at the head of markup it builds in a UTF-8 string, so the encoding named
// here has to stay UTF-8. It ends in a line break, so the first node starts on a line of its own.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Looks at the raw source bytes, because Parse wants to know whether the source text itself
// carried a declaration. The size tests come before the byte reads, so short or empty input gives
// false and is not read past its end.
bool StartsWithDeclaration(const char* bytes, size_t size) {
  // A byte order mark may stand before it; UTF-16 sources are declared by their mark.
  if (size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
    bytes += 3;
    size -= 3;
  }
  // In UTF-16 an ASCII character takes two bytes, and the mark tells which of them holds it. After
  // FF FE, '<' is at offset 2 and '?' at 4; after FE FF the zero byte comes first, so they are at
  // 3 and 5.
  if (size >= 2 && ((BYTE(bytes[0]) == 0xFF && BYTE(bytes[1]) == 0xFE) || (BYTE(bytes[0]) == 0xFE && BYTE(bytes[1]) == 0xFF)))
    return size >= 12 && bytes[2 + (BYTE(bytes[0]) == 0xFE)] == '<' && bytes[4 + (BYTE(bytes[0]) == 0xFE)] == '?';
  // The byte after the five-character opening must be white space. Otherwise a processing
  // instruction whose target merely begins with xml, such as xml-stylesheet, would pass for a
  // declaration.
  return size >= 6 && std::memcmp(bytes, "<?xml", 5) == 0 && (bytes[5] == ' ' || bytes[5] == '\t' || bytes[5] == '\r' || bytes[5] == '\n');
}

// A null pointer counts as blank, like an empty string, so StripBlankText also drops text nodes
// without content.
bool IsBlank(const xmlChar* s) {
  for (; s && *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
  return true;
}

// Without preserveWhiteSpace, text nodes of white space only are dropped at load, except inside
// an element that asks for xml:space="preserve".
void StripBlankText(xmlNodePtr node, bool preserve) {
  for (xmlNodePtr c = node->children; c;) {
    // Taken before the node may be freed; afterwards c->next could no longer be read.
    xmlNodePtr next = c->next;
    // The type test spares CDATA sections even when they are blank, since libxml2 gives them a
    // node type of their own.
    if (c->type == XML_TEXT_NODE && !preserve && IsBlank(c->content)) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);  // freshly parsed: nothing refers to it yet
    } else if (c->type == XML_ELEMENT_NODE) {
      // libxml2 answers 1 for "preserve", 0 for "default" and -1 when neither is in scope. A 1 or
      // 0 overrides the flag for this subtree, while -1 hands down the caller's flag unchanged.
      int space = xmlNodeGetSpacePreserve(c);
      StripBlankText(c, space == 1 ? true : space == 0 ? false : preserve);
    }
    c = next;
  }
}

// Parses "xmlns:p='uri' xmlns:q="uri2"" into pairs; false when the text is not such a list.
bool ParseSelectionNamespaces(const std::string& text, std::vector<std::pair<std::string, std::string>>& out) {
  // On a false return, out may already hold the pairs read before the bad spot. Callers should
  // therefore parse into a scratch vector and take it over after success, as setProperty does.
  out.clear();
  size_t i = 0, n = text.size();
  auto skip = [&] {
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  skip();
  while (i < n) {
    if (text.compare(i, 5, "xmlns") != 0) return false;
    i += 5;
    std::string prefix;
    if (i < n && text[i] == ':') {
      size_t b = ++i;
      while (i < n && text[i] != '=' && text[i] != ' ' && text[i] != '\t') ++i;
      prefix = text.substr(b, i - b);
      // xmlValidateNCName returns 0 for a valid name, so an empty prefix after the colon and one
      // such as "1a" are both refused. A plain "xmlns" skips this branch and is stored with an
      // empty prefix.
      if (prefix.empty() || xmlValidateNCName(X(prefix), 0) != 0) return false;
    }
    skip();
    if (i >= n || text[i] != '=') return false;
    ++i;
    skip();
    if (i >= n || (text[i] != '\'' && text[i] != '"')) return false;
    // The closing quote must be the same character as the opening one, so a URI in double quotes
    // may contain an apostrophe, and the other way round.
    char quote = text[i++];
    size_t e = text.find(quote, i);
    if (e == std::string::npos) return false;
    out.emplace_back(prefix, text.substr(i, e - i));
    i = e + 1;
    // Two declarations need white space between them; one that starts right after a closing quote
    // makes the list invalid. The end of the text is fine here.
    if (i < n && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return false;
    skip();
  }
  return true;
}

// Holds copies of the failure and the URL from the moment get_parseError was called, so a later
// load does not change an error object that a caller still has.
class ParseError final : public IXMLDOMParseError {
 public:
  explicit ParseError(const ParseFailure& f, const std::u16string& url) : f_(f), url_(url) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IXMLDOMParseError*>(this), riid, out, {&IID_IDispatch, &IID_IXMLDOMParseError});
  }
  QXV_REFCOUNTED(refs_)
  QXV_NO_DISPATCH
  STDMETHODIMP get_errorCode(LONG* v) override { return Put(v, f_.code); }
  STDMETHODIMP get_url(BSTR* v) override {
    if (!v) return E_INVALIDARG;
    *v = NewBstr(url_);
    return S_OK;
  }
  STDMETHODIMP get_reason(BSTR* v) override { return PutBstr(v, f_.reason); }
  STDMETHODIMP get_srcText(BSTR* v) override { return PutBstr(v, f_.srcText); }
  STDMETHODIMP get_line(LONG* v) override { return Put(v, f_.line); }
  STDMETHODIMP get_linepos(LONG* v) override { return Put(v, f_.linepos); }
  STDMETHODIMP get_filepos(LONG* v) override { return Put(v, f_.filepos); }

 private:
  ~ParseError() = default;
  static HRESULT Put(LONG* v, long x) {
    if (!v) return E_INVALIDARG;
    *v = LONG(x);
    return S_OK;
  }
  RefCount refs_;
  ParseFailure f_;
  std::u16string url_;
};

// The document's IStream face: reads serve the markup the document had when the stream was
// asked for; markup written from the start replaces the document when the stream is released.
class DocumentStream final : public IStream {
 public:
  // The markup is the stream's own copy. The counted reference keeps the document alive until the
  // last Release, which may still have to parse into it.
  DocumentStream(Document* doc, std::string markup) : doc_(doc), bytes_(std::move(markup)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IStream*>(this), riid, out, {&IID_ISequentialStream, &IID_IStream});
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = refs_.Drop();
    if (n == 0) {
      // Runs before "delete this" gives up the reference to the document. Release cannot return
      // the result: when the markup does not parse, the document keeps its tree and get_parseError
      // reports the failure.
      if (written_) doc_->Parse(bytes_.data(), bytes_.size(), false);
      delete this;
    }
    return n;
  }
  STDMETHODIMP Read(void* buffer, ULONG count, ULONG* read) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    // At or past the end this gives 0 bytes and still S_OK, so a reader recognises the end by the
    // count. Testing pos_ first keeps the unsigned subtraction from wrapping. With 10 bytes held
    // and pos_ at 8, a request for 5 copies 2.
    ULONG n = pos_ < bytes_.size() ? ULONG(std::min<size_t>(count, bytes_.size() - pos_)) : 0;
    if (n) std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    if (read) *read = n;
    return S_OK;
  }
  STDMETHODIMP Write(const void* buffer, ULONG count, ULONG* written) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    if (!written_) {
      // Writing replaces the markup: what was there before is not kept.
      written_ = true;
      bytes_.clear();
      if (pos_ != 0) return STG_E_INVALIDFUNCTION;
    }
    // Grows just to the end of this block, and a gap left by seeking past the end is filled with
    // zeros. With 10 bytes held, pos_ 12 and count 3 give a size of 15, where bytes 10 and 11 are
    // zero.
    if (pos_ + count > bytes_.size()) bytes_.resize(pos_ + count);
    std::memcpy(bytes_.data() + pos_, buffer, count);
    pos_ += count;
    if (written) *written = count;
    return S_OK;
  }
  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    // An unknown origin falls into the end-of-stream arm here, but the next line rejects it before
    // base is used.
    LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? LONGLONG(pos_) : LONGLONG(bytes_.size());
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    LONGLONG target = base + move.QuadPart;
    // A refused target leaves pos_ untouched. Positions beyond the held bytes are allowed: Read
    // then delivers nothing, and the next Write extends the buffer.
    if (target < 0 || target > 0x7FFFFFFF) return STG_E_INVALIDFUNCTION;
    pos_ = size_t(target);
    if (newPosition) newPosition->QuadPart = pos_;
    return S_OK;
  }
  STDMETHODIMP SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > 0x7FFFFFFF) return STG_E_MEDIUMFULL;
    bytes_.resize(size_t(size.QuadPart));
    return S_OK;
  }
  STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    if (!target) return STG_E_INVALIDPOINTER;
    size_t n = pos_ < bytes_.size() ? size_t(std::min<ULONGLONG>(count.QuadPart, bytes_.size() - pos_)) : 0;
    ULONG done = 0;
    HRESULT hr = target->Write(bytes_.data() + pos_, ULONG(n), &done);
    pos_ += n;
    if (read) read->QuadPart = n;
    if (written) written->QuadPart = done;
    return hr;
  }
  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP Revert() override { return S_OK; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    // Clears the fields not set below. Among them is the name, which stays null whatever flag the
    // caller passed, so the caller has no string to free.
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    // The stream keeps no times of its own, so the three time fields carry the moment of the call.
    CoFileTimeNow(&stat->mtime);
    stat->ctime = stat->atime = stat->mtime;
    stat->grfMode = STGM_READWRITE;
    return S_OK;
  }
  STDMETHODIMP Clone(IStream** clone) override {
    if (clone) *clone = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~DocumentStream() = default;
  RefCount refs_;
  ComRef<Document> doc_;
  std::string bytes_;
  // One position serves Read, Write, Seek and CopyTo, so reading also moves the place of the next
  // write.
  size_t pos_ = 0;
  // Tells Release whether to parse: a stream that was only read leaves the document as it was.
  bool written_ = false;
};

HRESULT ReadAll(ISequentialStream* stream, std::string& bytes) {
  char chunk[65536];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
    if (FAILED(hr)) return hr;
    bytes.append(chunk, got);
    // Two ways of ending are accepted: a read of zero bytes, as DocumentStream gives with S_OK,
    // and S_FALSE together with a last short block. The block is appended before this test, so it
    // is not lost.
    if (got == 0 || hr == S_FALSE) return S_OK;
  }
}

// Takes over the caller's reference to node. It is released whether or not the query succeeds, so
// callers must not use or release node afterwards; on success the new pointer holds its own
// reference.
template <class I>
HRESULT Narrow(IXMLDOMNode* node, REFIID iid, I** out) {
  HRESULT hr = node->QueryInterface(iid, reinterpret_cast<void**>(out));
  node->Release();
  return hr;
}

}  // namespace

Document::Document() {
  // The document starts with an empty tree, so that the node factories have one to work with
  // before a load. _private leads from the libxml2 tree back to this object and must be set again
  // when another tree is installed, as Parse and CloneDocument do.
  doc_ = xmlNewDoc(BAD_CAST "1.0");
  if (doc_) doc_->_private = this;
}

Document::~Document() {
  DropSelectionCache();
  // Orphans first: they may point at their tree's document. Every kept node is still alive
  // here (nothing frees a node before the document goes), so all are sorted out before the
  // first is freed; a node without a parent is the root of its own detached tree.
  CompactOrphans();
  for (xmlNodePtr n : orphans_) xmlFreeNode(n);
  for (xmlDocPtr d : retired_) xmlFreeDoc(d);
  xmlFreeDoc(doc_);
  for (xmlNsPtr ns : orphanNs_) xmlFreeNs(ns);
  // Pooled namespaces were made by xmlNewNs without an element, so no tree frees them. They go
  // last because nodes refer to them by bare pointers.
  for (xmlNsPtr ns : pooledNs_) xmlFreeNs(ns);
}

// Hands a node without a parent to the document, which frees it in the destructor. Linking the
// node later needs no call to undo this, because CompactOrphans drops entries that have a parent
// by then.
void Document::Orphan(xmlNodePtr node) {
  // With 10 entries left after a compaction the next one waits for 64; with 100 left it waits for
  // 200.
  if (orphans_.size() >= compactOrphansAt_) CompactOrphans();
  orphans_.push_back(node);
}

void Document::CompactOrphans() {
  // Mostly the nodes were linked since: few are left to sort for the repeats.
  orphans_.erase(std::remove_if(orphans_.begin(), orphans_.end(), [](xmlNodePtr n) { return n->parent != nullptr; }),
                 orphans_.end());
  std::sort(orphans_.begin(), orphans_.end());
  // A node that was detached, linked and detached again is listed twice, and the destructor would
  // free it twice. Sorting by address first puts the repeats side by side, as std::unique needs.
  orphans_.erase(std::unique(orphans_.begin(), orphans_.end()), orphans_.end());
  // Amortised: the list at least doubles between two compactions.
  compactOrphansAt_ = std::max<size_t>(64, 2 * orphans_.size());
}

// Lets the pool be searched by prefix and URI without making an xmlNs first. The two overloads
// must give the same hash for the same pair, or such a lookup would miss the stored entry.
size_t Document::PoolHash::operator()(const PoolKey& k) const {
  return std::hash<std::string_view>()(k.uri) * 31 + std::hash<std::string_view>()(k.prefix);
}
// A null prefix hashes like an empty one, in step with PoolEqual: PoolNs stores the default
// namespace with a null prefix but looks it up with an empty string.
size_t Document::PoolHash::operator()(xmlNsPtr ns) const {
  return (*this)(PoolKey{ns->prefix ? C(ns->prefix) : "", C(ns->href)});
}
bool Document::PoolEqual::operator()(const PoolKey& a, xmlNsPtr b) const {
  return a.uri == C(b->href) && a.prefix == (b->prefix ? C(b->prefix) : "");
}

STDMETHODIMP_(ULONG) Document::Release() {
  ULONG n = refs_.Drop();
  if (n == 0) delete this;
  return n;
}

STDMETHODIMP Document::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The plain interfaces, IUnknown included, get one and the same pointer. The class has several
  // bases, and COM callers compare IUnknown pointers to tell objects apart.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IXMLDOMNode || riid == IID_IXMLDOMDocument ||
      riid == IID_IXMLDOMDocument2) {
    *out = static_cast<IXMLDOMDocument2*>(this);
  } else if (riid == IID_IQxvDomNode) {
    *out = static_cast<IQxvDomNode*>(this);
  } else if (riid == IID_IQxvDomBuilder) {
    *out = static_cast<IQxvDomBuilder*>(this);
  } else if (riid == IID_IStream || riid == IID_ISequentialStream) {
    // Each such query makes a new stream over the markup of this moment, with a position of its
    // own. It returns early because the AddRef below counts the document, while the stream has its
    // own count.
    auto* s = new (std::nothrow) DocumentStream(this, Serialize(true));
    if (!s) return E_OUTOFMEMORY;
    *out = static_cast<IStream*>(s);
    return S_OK;
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// Gives one shared xmlNs for a pair of prefix and URI. The document owns it until its destructor,
// so callers must not free it; null means that memory ran out. A hit among the recent entries
// spares the conversion to UTF-8 and the hash lookup.
xmlNsPtr Document::PoolNs(std::string_view prefix, std::u16string_view uri) {
  for (const RecentNs& r : recentNs_) {
    // The null test skips slots not filled yet, and the sizes are compared first so that memcmp
    // stays inside both buffers.
    if (r.ns && r.uri.size() == uri.size() && r.prefix == prefix &&
        std::memcmp(r.uri.data(), uri.data(), uri.size() * sizeof(char16_t)) == 0)
      return r.ns;
  }
  std::string p(prefix), u = Utf16ToUtf8(uri);
  xmlNsPtr ns = nullptr;
  auto known = pooledNs_.find(PoolKey{p, u});
  if (known != pooledNs_.end()) {
    ns = *known;
  } else {
    ns = xmlNewNs(nullptr, X(u), p.empty() ? nullptr : X(p));
    if (!ns) return nullptr;
    pooledNs_.insert(ns);
  }
  // The counter walks the slots as a ring, so the entry put in longest ago is overwritten. Nothing
  // is lost by that, since the pool still holds its namespace. A hit above does not renew an
  // entry's place.
  RecentNs& slot = recentNs_[nextRecentNs_++ % std::size(recentNs_)];
  slot.ns = ns;
  slot.prefix = std::move(p);
  slot.uri.assign(uri);
  return ns;
}

std::string Document::Serialize(bool withDeclaration) {
  FixNamespaces(reinterpret_cast<xmlNodePtr>(doc_));
  // A caller that passes false still gets the declaration when the loaded source had one, which
  // Parse recorded in hadDeclaration_.
  std::string out = withDeclaration || hadDeclaration_ ? kDeclaration : "";
  for (xmlNodePtr c = doc_->children; c; c = c->next) {
    if (c->type == XML_DTD_NODE) continue;
    WriteMarkup(out, doc_, c);
    // Line breaks go between the top-level nodes and not after the last node.
    if (c->next) out += '\n';
  }
  return out;
}

// The new tree takes over only after it has parsed and shown a root element. Until then doc_ is
// untouched, so failing input leaves the document's content as it was, with the reason in
// failure_.
HRESULT Document::Parse(const char* bytes, size_t size, bool forceUtf8) {
  xmlDocPtr parsed = ParseDocument(bytes, size, forceUtf8, failure_);
  if (!parsed) {
    PostParseFailure(failure_);
    return failure_.code;
  }
  if (!xmlDocGetRootElement(parsed)) {
    xmlFreeDoc(parsed);
    failure_.code = XMLPARSE_E_MALFORMED;
    failure_.reason = "the document has no root element";
    PostParseFailure(failure_);
    return failure_.code;
  }
  StripBlankText(reinterpret_cast<xmlNodePtr>(parsed), preserveWhiteSpace_);
  DropSelectionCache();  // the context belongs to the tree being retired
  // The old tree is kept because node wrappers may still hold bare pointers into it. The
  // destructor frees it, so each successful load keeps one more tree in memory until the document
  // goes.
  retired_.push_back(doc_);
  doc_ = parsed;
  doc_->_private = this;
  Changed();  // what selections gathered belongs to the retired tree
  hadDeclaration_ = StartsWithDeclaration(bytes, size);
  return S_OK;
}

HRESULT Document::CloneDocument(IXMLDOMNode** out) {
  FixNamespaces(reinterpret_cast<xmlNodePtr>(doc_));
  xmlDocPtr copy = xmlCopyDoc(doc_, 1);
  if (!copy) return E_OUTOFMEMORY;
  ComRef<Document> clone(new (std::nothrow) Document(), false);
  if (!clone) {
    xmlFreeDoc(copy);
    return E_OUTOFMEMORY;
  }
  // The constructor gave the clone an empty tree, which is freed here before the copy takes its
  // place. The settings below are carried over, but url_ and failure_ are not, so a fresh clone
  // has no URL to report.
  xmlFreeDoc(clone->doc_);
  clone->doc_ = copy;
  copy->_private = clone.Get();
  clone->preserveWhiteSpace_ = preserveWhiteSpace_;
  clone->hadDeclaration_ = hadDeclaration_;
  clone->validateOnParse_ = validateOnParse_;
  clone->resolveExternals_ = resolveExternals_;
  clone->selNsText_ = selNsText_;
  clone->selNs_ = selNs_;
  // The query adds the caller's reference before the ComRef gives up its own on return. If the
  // query failed, that would be the last reference and the clone would be deleted.
  return clone->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(out));
}

HRESULT Document::LoadFromStream(ISequentialStream* stream) {
  std::string bytes;
  HRESULT hr = ReadAll(stream, bytes);
  if (FAILED(hr)) return hr;
  return Parse(bytes.data(), bytes.size(), false);
}

STDMETHODIMP Document::get_doctype(IXMLDOMDocumentType** doctype) {
  if (!doctype) return E_INVALIDARG;
  *doctype = nullptr;
  return S_FALSE;
}
STDMETHODIMP Document::get_implementation(IXMLDOMImplementation** impl) {
  if (impl) *impl = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP Document::get_documentElement(IXMLDOMElement** element) {
  if (!element) return E_INVALIDARG;
  *element = nullptr;
  xmlNodePtr root = xmlDocGetRootElement(doc_);
  // S_FALSE is a success code, so a caller that tests with FAILED must also look at the pointer,
  // which is null here.
  if (!root) return S_FALSE;
  IXMLDOMNode* node = nullptr;
  HRESULT hr = Wrap(this, NodeRef{root, nullptr}, &node);
  if (FAILED(hr)) return hr;
  return Narrow(node, IID_IXMLDOMElement, element);
}

STDMETHODIMP Document::putref_documentElement(IXMLDOMElement* element) {
  if (!element) return E_INVALIDARG;
  xmlNodePtr root = xmlDocGetRootElement(doc_);
  ComRef<IXMLDOMNode> node;
  HRESULT hr = element->QueryInterface(IID_IXMLDOMNode, node.OutVoid());
  if (FAILED(hr)) return hr;
  // An empty document has no root to replace, so the element is appended. Otherwise replaceChild
  // gives it the old root's place.
  if (!root) return appendChild(node.Get(), nullptr);
  ComRef<IXMLDOMNode> old;
  hr = Wrap(this, NodeRef{root, nullptr}, old.Out());
  if (FAILED(hr)) return hr;
  return replaceChild(node.Get(), old.Get(), nullptr);
}

STDMETHODIMP Document::createElement(BSTR tagName, IXMLDOMElement** element) {
  if (!element) return E_INVALIDARG;
  *element = nullptr;
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = NODE_ELEMENT;
  IXMLDOMNode* node = nullptr;
  HRESULT hr = createNode(type, tagName, nullptr, &node);
  if (FAILED(hr)) return hr;
  return Narrow(node, IID_IXMLDOMElement, element);
}

STDMETHODIMP Document::createDocumentFragment(IXMLDOMDocumentFragment** fragment) {
  if (!fragment) return E_INVALIDARG;
  *fragment = nullptr;
  xmlNodePtr n = xmlNewDocFragment(doc_);
  if (!n) return E_OUTOFMEMORY;
  Orphan(n);
  IXMLDOMNode* node = nullptr;
  HRESULT hr = Wrap(this, NodeRef{n, nullptr}, &node);
  if (FAILED(hr)) return hr;
  return Narrow(node, IID_IXMLDOMDocumentFragment, fragment);
}

namespace {
template <class I>
HRESULT MakeCharacterNode(Document* doc, xmlNodePtr n, REFIID iid, I** out) {
  // The factories pass the libxml2 result straight in, so a failed allocation arrives here as
  // null.
  if (!n) return E_OUTOFMEMORY;
  // Registered before Wrap, so the document frees the node even when no wrapper can be made for
  // it.
  doc->Orphan(n);
  IXMLDOMNode* node = nullptr;
  HRESULT hr = Wrap(doc, NodeRef{n, nullptr}, &node);
  if (FAILED(hr)) return hr;
  return Narrow(node, iid, out);
}
}  // namespace

STDMETHODIMP Document::createTextNode(BSTR data, IXMLDOMText** text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  return MakeCharacterNode(this, xmlNewDocText(doc_, X(Utf8Of(data))), IID_IXMLDOMText, text);
}

STDMETHODIMP Document::createComment(BSTR data, IXMLDOMComment** comment) {
  if (!comment) return E_INVALIDARG;
  *comment = nullptr;
  std::string text = Utf8Of(data);
  // XML allows neither two hyphens in a row inside a comment nor a hyphen at its end, where it
  // would run into the closing mark. So "a--b" and "a-" are refused.
  if (text.find("--") != std::string::npos || (!text.empty() && text.back() == '-')) return E_INVALIDARG;
  return MakeCharacterNode(this, xmlNewDocComment(doc_, X(text)), IID_IXMLDOMComment, comment);
}

STDMETHODIMP Document::createCDATASection(BSTR data, IXMLDOMCDATASection** cdata) {
  if (!cdata) return E_INVALIDARG;
  *cdata = nullptr;
  std::string text = Utf8Of(data);
  // This sequence ends a CDATA section and cannot be escaped inside one, so the text after it
  // would fall outside the section on reading.
  if (text.find("]]>") != std::string::npos) return E_INVALIDARG;
  return MakeCharacterNode(this, xmlNewCDataBlock(doc_, X(text), int(text.size())), IID_IXMLDOMCDATASection, cdata);
}

STDMETHODIMP Document::createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi) {
  if (!pi) return E_INVALIDARG;
  *pi = nullptr;
  std::string t = Utf8Of(target), d = Utf8Of(data);
  // The target must be a name without a colon, so "a:b" is refused, and the data must not contain
  // the mark that ends the instruction.
  if (t.empty() || xmlValidateNCName(X(t), 0) != 0 || d.find("?>") != std::string::npos) return E_INVALIDARG;
  return MakeCharacterNode(this, xmlNewDocPI(doc_, X(t), X(d)), IID_IXMLDOMProcessingInstruction, pi);
}

STDMETHODIMP Document::createAttribute(BSTR name, IXMLDOMAttribute** attribute) {
  if (!attribute) return E_INVALIDARG;
  *attribute = nullptr;
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = NODE_ATTRIBUTE;
  IXMLDOMNode* node = nullptr;
  HRESULT hr = createNode(type, name, nullptr, &node);
  if (FAILED(hr)) return hr;
  return Narrow(node, IID_IXMLDOMAttribute, attribute);
}

STDMETHODIMP Document::createEntityReference(BSTR, IXMLDOMEntityReference** ref) {
  if (ref) *ref = nullptr;
  return E_NOTIMPL;  // entities are refused by this layer
}

STDMETHODIMP Document::getElementsByTagName(BSTR tagName, IXMLDOMNodeList** elements) {
  return ElementsByTagName(this, reinterpret_cast<xmlNodePtr>(doc_), Utf8Of(tagName), elements);
}

STDMETHODIMP Document::createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) {
  if (!node) return E_INVALIDARG;
  *node = nullptr;
  LONG kind = 0;
  if (type.vt == VT_BSTR) {
    static const char* const kNames[] = {"element", "attribute", "text", "cdatasection", nullptr, nullptr,
                                         "processinginstruction", "comment", nullptr, nullptr, "documentfragment"};
    std::string t = Utf8Of(type.bstrVal);
    // The index plus one is the node type number: "element" at 0 gives 1 and "comment" at 7 gives
    // 8. Null entries stand for kinds that cannot be made here. The comparison is case-sensitive,
    // and an unknown name leaves kind at 0, which the switch refuses.
    for (int i = 0; i < 11; ++i)
      if (kNames[i] && t == kNames[i]) kind = i + 1;
  } else if (type.vt == VT_I4) {
    kind = type.lVal;
  } else {
    VARIANT v;
    VariantInit(&v);
    // Other variant types, such as VT_I2, are accepted when they convert to a number. The
    // converted value owns no memory, so v needs no clearing.
    if (FAILED(VariantChangeType(&v, &type, 0, VT_I4))) return E_INVALIDARG;
    kind = v.lVal;
  }
  xmlNodePtr n = nullptr;
  switch (kind) {
    case NODE_ELEMENT:
    case NODE_ATTRIBUTE: {
      HRESULT hr = NewNamedNode(kind, Utf8Of(name), namespaceURI ? std::u16string_view(namespaceURI) : std::u16string_view(), &n);
      if (FAILED(hr)) return hr;
      return Wrap(this, NodeRef{n, nullptr}, node);
    }
    case NODE_TEXT: n = xmlNewDocText(doc_, nullptr); break;
    case NODE_CDATA_SECTION: n = xmlNewCDataBlock(doc_, nullptr, 0); break;
    case NODE_COMMENT: n = xmlNewDocComment(doc_, nullptr); break;
    case NODE_PROCESSING_INSTRUCTION: {
      std::string target = Utf8Of(name);
      if (target.empty() || xmlValidateNCName(X(target), 0) != 0) return E_INVALIDARG;
      n = xmlNewDocPI(doc_, X(target), nullptr);
      break;
    }
    case NODE_DOCUMENT_FRAGMENT: n = xmlNewDocFragment(doc_); break;
    default: return E_INVALIDARG;
  }
  if (!n) return E_OUTOFMEMORY;
  Orphan(n);
  return Wrap(this, NodeRef{n, nullptr}, node);
}

STDMETHODIMP Document::nodeFromID(BSTR, IXMLDOMNode** node) {
  if (!node) return E_INVALIDARG;
  *node = nullptr;
  return S_FALSE;  // identifiers come from a DTD or schema, which this layer never reads
}

STDMETHODIMP Document::load(VARIANT source, VARIANT_BOOL* success) {
  if (success) *success = VARIANT_FALSE;
  HRESULT hr;
  if ((source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH) && source.punkVal) {
    ComRef<ISequentialStream> stream;
    hr = source.punkVal->QueryInterface(IID_ISequentialStream, stream.OutVoid());
    // Asked second, for objects that answer just to IStream. That interface extends
    // ISequentialStream, so the pointer can be used as one.
    if (FAILED(hr)) hr = source.punkVal->QueryInterface(IID_IStream, stream.OutVoid());
    if (FAILED(hr)) return E_INVALIDARG;
    url_.clear();
    hr = LoadFromStream(stream.Get());
  } else if (source.vt == VT_BSTR) {
    // A local file: no network.
    std::u16string path(source.bstrVal ? source.bstrVal : u"");
    std::string host = QxvHostPath(path.c_str());
    std::ifstream in(host, std::ios::binary);
    if (!in) {
      // Parse is not reached on this path, so the failure is filled in by hand, starting from a
      // fresh ParseFailure so that nothing of an earlier error remains.
      failure_ = ParseFailure();
      failure_.code = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
      failure_.reason = "the file cannot be opened";
      return S_FALSE;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string all = bytes.str();
    // Set before parsing, so that the error object for a file that does not parse names that file.
    url_ = path;
    hr = Parse(all.data(), all.size(), false);
  } else {
    return E_INVALIDARG;
  }
  // Content that fails to load is reported as S_FALSE with success left at VARIANT_FALSE; error
  // codes are kept for sources of an unusable type.
  if (FAILED(hr)) return S_FALSE;
  if (success) *success = VARIANT_TRUE;
  return S_OK;
}

STDMETHODIMP Document::loadXML(BSTR xml, VARIANT_BOOL* success) {
  if (success) *success = VARIANT_FALSE;
  std::string bytes = Utf8Of(xml);
  url_.clear();
  // The text is UTF-16 whatever its declaration says; it is parsed as its UTF-8 form.
  if (FAILED(Parse(bytes.data(), bytes.size(), true))) return S_FALSE;
  if (success) *success = VARIANT_TRUE;
  return S_OK;
}

STDMETHODIMP Document::save(VARIANT destination) {
  std::string markup = Serialize(true);
  if ((destination.vt == VT_UNKNOWN || destination.vt == VT_DISPATCH) && destination.punkVal) {
    ComRef<ISequentialStream> stream;
    HRESULT hr = destination.punkVal->QueryInterface(IID_ISequentialStream, stream.OutVoid());
    if (FAILED(hr)) hr = destination.punkVal->QueryInterface(IID_IStream, stream.OutVoid());
    if (FAILED(hr)) return E_INVALIDARG;
    ULONG written = 0;
    hr = stream->Write(markup.data(), ULONG(markup.size()), &written);
    if (FAILED(hr)) return hr;
    // A stream may take fewer bytes than offered and still report success, so the count is checked
    // as well.
    return written == markup.size() ? S_OK : STG_E_WRITEFAULT;
  }
  if (destination.vt == VT_BSTR) {
    std::string host = QxvHostPath(destination.bstrVal ? destination.bstrVal : u"");
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    if (!out) return E_ACCESSDENIED;
    out.write(markup.data(), std::streamsize(markup.size()));
    return out.good() ? S_OK : STG_E_WRITEFAULT;
  }
  return E_INVALIDARG;
}

STDMETHODIMP Document::get_readyState(LONG* state) {
  if (!state) return E_INVALIDARG;
  *state = 4;  // loading is synchronous: always complete
  return S_OK;
}

STDMETHODIMP Document::get_parseError(IXMLDOMParseError** error) {
  if (!error) return E_INVALIDARG;
  *error = new (std::nothrow) ParseError(failure_, url_);
  return *error ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP Document::get_url(BSTR* url) {
  if (!url) return E_INVALIDARG;
  *url = url_.empty() ? nullptr : NewBstr(url_);
  return url_.empty() ? S_FALSE : S_OK;
}

STDMETHODIMP Document::get_async(VARIANT_BOOL* async) {
  if (!async) return E_INVALIDARG;
  *async = VARIANT_FALSE;
  return S_OK;
}
// Loading is always synchronous; asking for asynchronous loading is accepted and changes nothing.
STDMETHODIMP Document::put_async(VARIANT_BOOL) { return S_OK; }
STDMETHODIMP Document::abort() { return S_OK; }

STDMETHODIMP Document::get_validateOnParse(VARIANT_BOOL* validate) {
  if (!validate) return E_INVALIDARG;
  *validate = validateOnParse_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
// Kept for the caller to read back; no DTD or schema is ever read, so nothing is validated.
STDMETHODIMP Document::put_validateOnParse(VARIANT_BOOL validate) {
  validateOnParse_ = validate != VARIANT_FALSE;
  return S_OK;
}
STDMETHODIMP Document::get_resolveExternals(VARIANT_BOOL* resolve) {
  if (!resolve) return E_INVALIDARG;
  *resolve = VARIANT_FALSE;
  return S_OK;
}
// External resources are never resolved; asking for it is refused.
STDMETHODIMP Document::put_resolveExternals(VARIANT_BOOL resolve) { return resolve ? E_INVALIDARG : S_OK; }
STDMETHODIMP Document::get_preserveWhiteSpace(VARIANT_BOOL* preserve) {
  if (!preserve) return E_INVALIDARG;
  *preserve = preserveWhiteSpace_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
STDMETHODIMP Document::put_preserveWhiteSpace(VARIANT_BOOL preserve) {
  preserveWhiteSpace_ = preserve != VARIANT_FALSE;
  return S_OK;
}
STDMETHODIMP Document::put_onreadystatechange(VARIANT) { return E_NOTIMPL; }
STDMETHODIMP Document::put_ondataavailable(VARIANT) { return E_NOTIMPL; }
STDMETHODIMP Document::put_ontransformnode(VARIANT) { return E_NOTIMPL; }

STDMETHODIMP Document::get_namespaces(IXMLDOMSchemaCollection** namespaces) {
  if (namespaces) *namespaces = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP Document::get_schemas(VARIANT* schemas) {
  if (!schemas) return E_INVALIDARG;
  VariantInit(schemas);
  schemas->vt = VT_NULL;
  return S_FALSE;
}
STDMETHODIMP Document::putref_schemas(VARIANT) { return E_NOTIMPL; }
STDMETHODIMP Document::validate(IXMLDOMParseError** error) {
  if (error) *error = nullptr;
  return E_NOTIMPL;
}

namespace {
// On false, out is left as it was. A boolean variant owns no memory, so b needs no clearing.
bool BoolOf(const VARIANT& v, bool& out) {
  VARIANT b;
  VariantInit(&b);
  if (FAILED(VariantChangeType(&b, &v, 0, VT_BOOL))) return false;
  out = b.boolVal != VARIANT_FALSE;
  return true;
}
}  // namespace

STDMETHODIMP Document::setProperty(BSTR name, VARIANT value) {
  std::string n = Utf8Of(name);
  if (n == "SelectionLanguage") {
    std::string v;
    // Just "XPath" is accepted, in line with the fixed answer of getProperty.
    if (FAILED(TextOfVariant(value, v)) || v != "XPath") return E_FAIL;
    return S_OK;
  }
  if (n == "SelectionNamespaces") {
    std::string v;
    if (FAILED(TextOfVariant(value, v))) return E_INVALIDARG;
    std::vector<std::pair<std::string, std::string>> parsed;
    // Parsing goes into a local list, so a malformed text leaves both the old pairs and the old
    // text in force. The text is kept as well because getProperty gives it back.
    if (!ParseSelectionNamespaces(v, parsed)) return E_FAIL;
    selNs_ = std::move(parsed);
    selNsText_ = Utf8ToUtf16(v);
    // What is cached for selections may rest on the old prefixes, so it is dropped together with
    // them.
    DropSelectionCache();
    return S_OK;
  }
  bool flag = false;
  if (n == "ProhibitDTD") {
    if (!BoolOf(value, flag)) return E_INVALIDARG;
    return flag ? S_OK : E_INVALIDARG;  // a document type declaration is always refused
  }
  if (n == "NewParser" || n == "AllowDocumentFunction" || n == "AllowXsltScript" || n == "UseInlineSchema" ||
      n == "MultipleErrorMessages" || n == "ValidateOnParse") {
    // The value must read as a boolean but is not stored. getProperty does not know these names
    // and answers E_INVALIDARG for them.
    return BoolOf(value, flag) ? S_OK : E_INVALIDARG;
  }
  if (n == "ResolveExternals" || n == "ServerHTTPRequest") {
    if (!BoolOf(value, flag)) return E_INVALIDARG;
    return flag ? E_INVALIDARG : S_OK;  // nothing outside the document is ever fetched
  }
  return E_INVALIDARG;
}

STDMETHODIMP Document::getProperty(BSTR name, VARIANT* value) {
  if (!value) return E_INVALIDARG;
  // VariantInit overwrites without freeing, so the caller must pass a variant that holds nothing
  // yet.
  VariantInit(value);
  std::string n = Utf8Of(name);
  if (n == "SelectionLanguage") {
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocString(u"XPath");
    return S_OK;
  }
  if (n == "SelectionNamespaces") {
    value->vt = VT_BSTR;
    value->bstrVal = NewBstr(selNsText_);
    return S_OK;
  }
  if (n == "ProhibitDTD") {
    value->vt = VT_BOOL;
    value->boolVal = VARIANT_TRUE;
    return S_OK;
  }
  if (n == "ResolveExternals" || n == "ServerHTTPRequest") {
    value->vt = VT_BOOL;
    value->boolVal = VARIANT_FALSE;
    return S_OK;
  }
  return E_INVALIDARG;
}

}  // namespace qxvxml
