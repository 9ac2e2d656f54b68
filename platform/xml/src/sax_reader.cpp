// The SAX2 reader: a libxml2 push parser whose events go to an ISAXContentHandler as UTF-16,
// or, to a handler that offers ISaxUtf8ContentHandler, as UTF-8 views of the parser's buffers.
// Namespace declarations come as prefix-mapping events and, as long as the namespace-prefixes
// feature is on (the default here), also as attributes "xmlns" and "xmlns:p" ahead of the
// element's other attributes, so that rewriters copying attributes keep them.
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "comref.h"
#include "msxml6.h"
#include "qxvroot.h"
#include "saxutf8.h"
#include "xmlsecureparse.h"
#include "wstr.h"
#include "xmltext.h"

namespace qxvxml {
namespace {

std::u16string U16(const xmlChar* s) { return s ? Utf8ToUtf16(C(s)) : std::u16string(); }
std::u16string U16(const xmlChar* b, const xmlChar* e) {
  return Utf8ToUtf16(std::string_view(C(b), size_t(e - b)));
}

std::string_view V(const xmlChar* s) { return s ? std::string_view(C(s)) : std::string_view(); }

bool SameText(const std::u16string& s, const WCHAR* p, int n) {
  if (!p) return false;
  size_t len = n < 0 ? wcslen(p) : size_t(n);
  return s.size() == len && std::memcmp(s.data(), p, len * sizeof(WCHAR)) == 0;
}

struct Attribute {
  std::u16string uri, local, qname, value;
};

class Attributes final : public ISAXAttributes {
 public:
  std::vector<Attribute> items;

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<ISAXAttributes*>(this), riid, out, {&IID_ISAXAttributes});
  }
  // Lives on the reader's stack for one parse: a handler may keep no reference past its call.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  STDMETHODIMP getLength(int* n) override {
    if (!n) return E_POINTER;
    *n = int(items.size());
    return S_OK;
  }
  STDMETHODIMP getURI(int i, const WCHAR** p, int* n) override { return Field(i, &Attribute::uri, p, n); }
  STDMETHODIMP getLocalName(int i, const WCHAR** p, int* n) override { return Field(i, &Attribute::local, p, n); }
  STDMETHODIMP getQName(int i, const WCHAR** p, int* n) override { return Field(i, &Attribute::qname, p, n); }
  STDMETHODIMP getName(int i, const WCHAR** u, int* cu, const WCHAR** l, int* cl, const WCHAR** q, int* cq) override {
    HRESULT hr = Field(i, &Attribute::uri, u, cu);
    if (SUCCEEDED(hr)) hr = Field(i, &Attribute::local, l, cl);
    if (SUCCEEDED(hr)) hr = Field(i, &Attribute::qname, q, cq);
    return hr;
  }
  STDMETHODIMP getIndexFromName(const WCHAR* u, int cu, const WCHAR* l, int cl, int* index) override {
    if (!index || !l) return E_POINTER;
    for (size_t i = 0; i < items.size(); ++i) {
      if (SameText(items[i].local, l, cl) && (u ? SameText(items[i].uri, u, cu) : items[i].uri.empty())) {
        *index = int(i);
        return S_OK;
      }
    }
    *index = -1;
    return E_INVALIDARG;
  }
  STDMETHODIMP getIndexFromQName(const WCHAR* q, int cq, int* index) override {
    if (!index || !q) return E_POINTER;
    for (size_t i = 0; i < items.size(); ++i) {
      if (SameText(items[i].qname, q, cq)) {
        *index = int(i);
        return S_OK;
      }
    }
    *index = -1;
    return E_INVALIDARG;
  }
  // No DTD is read, so every attribute is of type CDATA.
  STDMETHODIMP getType(int i, const WCHAR** p, int* n) override {
    if (i < 0 || size_t(i) >= items.size()) return E_INVALIDARG;
    return Cdata(p, n);
  }
  STDMETHODIMP getTypeFromName(const WCHAR* u, int cu, const WCHAR* l, int cl, const WCHAR** p, int* n) override {
    int i;
    HRESULT hr = getIndexFromName(u, cu, l, cl, &i);
    return FAILED(hr) ? hr : Cdata(p, n);
  }
  STDMETHODIMP getTypeFromQName(const WCHAR* q, int cq, const WCHAR** p, int* n) override {
    int i;
    HRESULT hr = getIndexFromQName(q, cq, &i);
    return FAILED(hr) ? hr : Cdata(p, n);
  }
  STDMETHODIMP getValue(int i, const WCHAR** p, int* n) override { return Field(i, &Attribute::value, p, n); }
  STDMETHODIMP getValueFromName(const WCHAR* u, int cu, const WCHAR* l, int cl, const WCHAR** p, int* n) override {
    int i;
    HRESULT hr = getIndexFromName(u, cu, l, cl, &i);
    return FAILED(hr) ? hr : getValue(i, p, n);
  }
  STDMETHODIMP getValueFromQName(const WCHAR* q, int cq, const WCHAR** p, int* n) override {
    int i;
    HRESULT hr = getIndexFromQName(q, cq, &i);
    return FAILED(hr) ? hr : getValue(i, p, n);
  }

 private:
  HRESULT Field(int i, std::u16string Attribute::*field, const WCHAR** p, int* n) {
    if (!p || !n) return E_POINTER;
    if (i < 0 || size_t(i) >= items.size()) return E_INVALIDARG;
    const std::u16string& s = items[size_t(i)].*field;
    *p = s.c_str();
    *n = int(s.size());
    return S_OK;
  }
  static HRESULT Cdata(const WCHAR** p, int* n) {
    if (!p || !n) return E_POINTER;
    *p = u"CDATA";
    *n = 5;
    return S_OK;
  }
};

class Reader;

// The bytes fed to the parser from the last element event on, kept once a handler asks for
// them (ISaxSourceText), so that the tag of the event being reported can be given as the
// document has it. Positions are byte offsets in the document as the parser reads it.
struct SourceKeeper {
  bool wanted = false;
  std::string bytes;  // the document from offset `at` on
  size_t at = 0;
  size_t mark = 0;     // where the parser stood after the last element event
  size_t current = 0;  // where it stands in the event being reported
  enum class Event { None, Start, End } event = Event::None;
  bool usable = false;  // the parser reads the bytes as they were fed (no encoding conversion)

  void Feed(const char* b, size_t n) {
    if (wanted) bytes.append(b, n);
  }
  // Drops what lies before the last event: nothing before it is asked for again.
  void Compact() {
    if (mark <= at) return;
    size_t drop = std::min(mark - at, bytes.size());
    bytes.erase(0, drop);
    at += drop;
  }
  void Enter(xmlParserCtxtPtr ctxt, Event e) {
    if (!wanted) return;
    xmlParserInputPtr in = ctxt->input;
    usable = in && in->buf && !in->buf->encoder && in->cur >= in->base;
    current = usable ? size_t(in->consumed) + size_t(in->cur - in->base) : mark;
    event = e;
  }
  void Leave() {
    if (!wanted) return;
    if (usable) mark = current;
    event = Event::None;
  }
  HRESULT CurrentTag(std::string_view* tag) const {
    if (!tag) return E_POINTER;
    *tag = std::string_view();
    if (!wanted || !usable || event == Event::None || mark < at || current < mark || current > at + bytes.size())
      return S_FALSE;
    std::string_view span = std::string_view(bytes).substr(mark - at, current - mark);
    const void* last = span.empty() ? nullptr : memrchr(span.data(), '<', span.size());
    size_t open = last ? size_t(static_cast<const char*>(last) - span.data()) : std::string_view::npos;
    if (event == Event::Start) {
      // The parser stands on the ">" or "/>" that closes the start tag.
      if (open == std::string_view::npos || current >= at + bytes.size()) return S_FALSE;
      char next = bytes[current - at];
      if (next != '>' && next != '/') return S_FALSE;
      *tag = span.substr(open);
      return S_OK;
    }
    // The parser stands just past the end tag's ">", or past the "/>" of an empty element.
    if (span == "/>") return S_OK;
    if (open == std::string_view::npos || span.back() != '>' || span.compare(open, 2, "</") != 0) return S_FALSE;
    *tag = span.substr(open);
    return S_OK;
  }
};

class Locator final : public ISAXLocator, public ISaxSourceText {
 public:
  xmlParserCtxtPtr ctxt = nullptr;
  std::u16string systemId;
  SourceKeeper* source = nullptr;
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISAXLocator) {
      *out = static_cast<ISAXLocator*>(this);
      return S_OK;
    }
    if (riid == IID_ISaxSourceText && source) {
      source->wanted = true;
      *out = static_cast<ISaxSourceText*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP CurrentTag(std::string_view* tag) override {
    if (!source) return tag ? (*tag = std::string_view(), S_FALSE) : E_POINTER;
    return source->CurrentTag(tag);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP getColumnNumber(int* c) override {
    if (!c) return E_POINTER;
    *c = ctxt ? xmlSAX2GetColumnNumber(ctxt) : 0;
    return S_OK;
  }
  STDMETHODIMP getLineNumber(int* l) override {
    if (!l) return E_POINTER;
    *l = ctxt ? xmlSAX2GetLineNumber(ctxt) : 0;
    return S_OK;
  }
  STDMETHODIMP getPublicId(const WCHAR** p) override {
    if (!p) return E_POINTER;
    *p = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP getSystemId(const WCHAR** p) override {
    if (!p) return E_POINTER;
    *p = systemId.empty() ? nullptr : systemId.c_str();
    return systemId.empty() ? S_FALSE : S_OK;
  }
};

// The state of one parse.
struct ParseRun {
  ISAXContentHandler* handler = nullptr;
  ISaxUtf8ContentHandler* utf8 = nullptr;  // the same handler's UTF-8 side, when it has one
  bool prefixes = true;
  xmlParserCtxtPtr ctxt = nullptr;
  HRESULT handlerResult = S_OK;
  std::vector<std::vector<std::u16string>> mappings;  // prefixes declared per open element
  Attributes attributes;
  SourceKeeper source;
  Locator locator;
  // The UTF-8 side's attributes and the qualified names it puts together, kept for their capacity.
  std::vector<SaxUtf8Attribute> utf8Attributes;
  struct NameSpan {
    size_t index, offset, length;
  };
  std::vector<NameSpan> nameSpans;
  std::string names;

  bool Ok(HRESULT hr) {
    if (FAILED(hr)) {
      if (SUCCEEDED(handlerResult)) handlerResult = hr;
      xmlStopParser(ctxt);
      return false;
    }
    return true;
  }
};

ParseRun* RunOf(void* ctx) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  return static_cast<ParseRun*>(ctxt->_private);
}

void OnStartDocument(void* ctx) {
  ParseRun* r = RunOf(ctx);
  if (r->handler) r->Ok(r->handler->startDocument());
}

void OnEndDocument(void* ctx) {
  ParseRun* r = RunOf(ctx);
  if (r->handler && SUCCEEDED(r->handlerResult)) r->Ok(r->handler->endDocument());
}

// "prefix:local" appended to the run's name text; its offset is returned.
size_t AppendQName(std::string& names, std::string_view prefix, std::string_view local) {
  size_t at = names.size();
  names.append(prefix).append(1, ':').append(local);
  return at;
}

SaxUtf8Name Utf8Name(ParseRun* r, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  SaxUtf8Name name{V(uri), V(localname), V(localname)};
  if (prefix) {
    r->names.clear();
    AppendQName(r->names, V(prefix), name.localName);
    name.qName = r->names;
  }
  return name;
}

void DeclarePrefixes(ParseRun* r, int nbNamespaces, const xmlChar** namespaces) {
  std::vector<std::u16string> declared;
  for (int i = 0; i < nbNamespaces; ++i) {
    std::u16string p = U16(namespaces[2 * i]), u = U16(namespaces[2 * i + 1]);
    if (!r->Ok(r->handler->startPrefixMapping(p.c_str(), int(p.size()), u.c_str(), int(u.size())))) return;
    declared.push_back(std::move(p));
  }
  r->mappings.push_back(std::move(declared));
}

// The UTF-8 side: names and values are views of libxml2's buffers; only the qualified names of
// prefixed attributes and "xmlns:p" are put together, in one text of the run.
void OnStartElementUtf8(ParseRun* r, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                        int nbNamespaces, const xmlChar** namespaces, int nbAttributes, const xmlChar** attributes) {
  DeclarePrefixes(r, nbNamespaces, namespaces);
  if (FAILED(r->handlerResult)) return;
  static constexpr std::string_view kXmlns = "xmlns";
  std::string& names = r->names;
  names.clear();
  std::vector<SaxUtf8Attribute>& items = r->utf8Attributes;
  items.clear();
  // Where each put-together name stands: the name text may move while it grows, so the views
  // are made once it is whole.
  using Span = ParseRun::NameSpan;
  std::vector<Span>& spans = r->nameSpans;
  spans.clear();
  auto qualify = [&](std::string_view prefix, std::string_view local) {
    spans.push_back(Span{items.size() - 1, AppendQName(names, prefix, local), prefix.size() + 1 + local.size()});
  };
  if (r->prefixes) {
    for (int i = 0; i < nbNamespaces; ++i) {
      std::string_view p = V(namespaces[2 * i]);
      items.push_back(SaxUtf8Attribute{{}, p.empty() ? kXmlns : p, kXmlns, V(namespaces[2 * i + 1])});
      if (!p.empty()) qualify(kXmlns, p);
    }
  }
  for (int i = 0; i < nbAttributes; ++i) {
    const xmlChar** a = attributes + 5 * i;
    std::string_view local = V(a[0]);
    items.push_back(SaxUtf8Attribute{V(a[2]), local, local, std::string_view(C(a[3]), size_t(a[4] - a[3]))});
    if (a[1]) qualify(V(a[1]), local);
  }
  size_t elementAt = names.size();
  if (prefix) AppendQName(names, V(prefix), V(localname));
  SaxUtf8Name element{V(uri), V(localname), V(localname)};
  for (const Span& span : spans) items[span.index].qName = std::string_view(names).substr(span.offset, span.length);
  if (prefix) element.qName = std::string_view(names).substr(elementAt);
  r->source.Enter(r->ctxt, SourceKeeper::Event::Start);
  r->Ok(r->utf8->startElementUtf8(element, items.data(), int(items.size())));
  r->source.Leave();
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nbNamespaces,
                    const xmlChar** namespaces, int nbAttributes, int, const xmlChar** attributes) {
  ParseRun* r = RunOf(ctx);
  if (FAILED(r->handlerResult)) return;
  if (r->utf8) return OnStartElementUtf8(r, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, attributes);
  std::vector<std::u16string> declared;
  r->attributes.items.clear();
  for (int i = 0; i < nbNamespaces; ++i) {
    std::u16string p = U16(namespaces[2 * i]), u = U16(namespaces[2 * i + 1]);
    if (r->handler && !r->Ok(r->handler->startPrefixMapping(p.c_str(), int(p.size()), u.c_str(), int(u.size()))))
      return;
    if (r->prefixes)
      r->attributes.items.push_back(
          Attribute{u"", p.empty() ? u"xmlns" : p, p.empty() ? u"xmlns" : u"xmlns:" + p, u});
    declared.push_back(std::move(p));
  }
  r->mappings.push_back(std::move(declared));
  for (int i = 0; i < nbAttributes; ++i) {
    const xmlChar** a = attributes + 5 * i;
    Attribute at;
    at.local = U16(a[0]);
    at.qname = a[1] ? U16(a[1]) + u":" + at.local : at.local;
    at.uri = U16(a[2]);
    at.value = U16(a[3], a[4]);
    r->attributes.items.push_back(std::move(at));
  }
  if (!r->handler) return;
  std::u16string u = U16(uri), l = U16(localname), q = prefix ? U16(prefix) + u":" + l : l;
  r->source.Enter(r->ctxt, SourceKeeper::Event::Start);
  r->Ok(r->handler->startElement(u.c_str(), int(u.size()), l.c_str(), int(l.size()), q.c_str(), int(q.size()),
                                 &r->attributes));
  r->source.Leave();
}

void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  ParseRun* r = RunOf(ctx);
  if (FAILED(r->handlerResult)) return;
  std::vector<std::u16string> declared;
  if (!r->mappings.empty()) {
    declared = std::move(r->mappings.back());
    r->mappings.pop_back();
  }
  if (!r->handler) return;
  r->source.Enter(r->ctxt, SourceKeeper::Event::End);
  bool ok;
  if (r->utf8) {
    ok = r->Ok(r->utf8->endElementUtf8(Utf8Name(r, localname, prefix, uri)));
  } else {
    std::u16string u = U16(uri), l = U16(localname), q = prefix ? U16(prefix) + u":" + l : l;
    ok = r->Ok(r->handler->endElement(u.c_str(), int(u.size()), l.c_str(), int(l.size()), q.c_str(), int(q.size())));
  }
  r->source.Leave();
  if (!ok) return;
  for (const std::u16string& p : declared)
    if (!r->Ok(r->handler->endPrefixMapping(p.c_str(), int(p.size())))) return;
}

void OnCharacters(void* ctx, const xmlChar* ch, int len) {
  ParseRun* r = RunOf(ctx);
  if (!r->handler || FAILED(r->handlerResult) || len <= 0) return;
  if (r->utf8) {
    r->Ok(r->utf8->charactersUtf8(std::string_view(C(ch), size_t(len))));
    return;
  }
  std::u16string text = U16(ch, ch + len);
  r->Ok(r->handler->characters(text.c_str(), int(text.size())));
}

void OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
  ParseRun* r = RunOf(ctx);
  if (!r->handler || FAILED(r->handlerResult)) return;
  std::u16string t = U16(target), d = U16(data);
  r->Ok(r->handler->processingInstruction(t.c_str(), int(t.size()), d.c_str(), int(d.size())));
}

const std::u16string kFeatureNamespaces = u"http://xml.org/sax/features/namespaces";
const std::u16string kFeaturePrefixes = u"http://xml.org/sax/features/namespace-prefixes";
const std::u16string kFeatureGeneralEntities = u"http://xml.org/sax/features/external-general-entities";
const std::u16string kFeatureParameterEntities = u"http://xml.org/sax/features/external-parameter-entities";
const std::u16string kFeatureProhibitDtd = u"prohibit-dtd";

class Reader final : public ISAXXMLReader {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<ISAXXMLReader*>(this), riid, out, {&IID_ISAXXMLReader});
  }
  QXV_REFCOUNTED(refs_)

  STDMETHODIMP getFeature(const WCHAR* name, VARIANT_BOOL* value) override {
    if (!name || !value) return E_POINTER;
    std::u16string n(name);
    if (n == kFeatureNamespaces) *value = VARIANT_TRUE;
    else if (n == kFeaturePrefixes) *value = prefixes_ ? VARIANT_TRUE : VARIANT_FALSE;
    else if (n == kFeatureProhibitDtd) *value = VARIANT_TRUE;
    else if (n == kFeatureGeneralEntities || n == kFeatureParameterEntities) *value = VARIANT_FALSE;
    else return E_INVALIDARG;
    return S_OK;
  }
  STDMETHODIMP putFeature(const WCHAR* name, VARIANT_BOOL value) override {
    if (!name) return E_POINTER;
    std::u16string n(name);
    if (n == kFeaturePrefixes) prefixes_ = value != VARIANT_FALSE;
    else if (n == kFeatureNamespaces || n == kFeatureProhibitDtd || n == kFeatureGeneralEntities ||
             n == kFeatureParameterEntities) {
      // Namespace processing is always on, a document type declaration is always refused and
      // external entities are never read.
      bool fixed = n == kFeatureNamespaces || n == kFeatureProhibitDtd;
      if ((value != VARIANT_FALSE) != fixed) return E_INVALIDARG;
    } else {
      return E_INVALIDARG;
    }
    return S_OK;
  }
  STDMETHODIMP getProperty(const WCHAR* name, VARIANT* value) override {
    if (value) VariantInit(value);
    return name ? E_INVALIDARG : E_POINTER;
  }
  STDMETHODIMP putProperty(const WCHAR* name, VARIANT) override { return name ? E_INVALIDARG : E_POINTER; }
  STDMETHODIMP getEntityResolver(ISAXEntityResolver** r) override { return Get(entityResolver_, r); }
  STDMETHODIMP putEntityResolver(ISAXEntityResolver* r) override { return Put(entityResolver_, r); }
  STDMETHODIMP getContentHandler(ISAXContentHandler** h) override { return Get(content_, h); }
  STDMETHODIMP putContentHandler(ISAXContentHandler* h) override { return Put(content_, h); }
  STDMETHODIMP getDTDHandler(ISAXDTDHandler** h) override { return Get(dtd_, h); }
  STDMETHODIMP putDTDHandler(ISAXDTDHandler* h) override { return Put(dtd_, h); }
  STDMETHODIMP getErrorHandler(ISAXErrorHandler** h) override { return Get(error_, h); }
  STDMETHODIMP putErrorHandler(ISAXErrorHandler* h) override { return Put(error_, h); }
  STDMETHODIMP getBaseURL(const WCHAR** url) override { return GetText(baseUrl_, url); }
  STDMETHODIMP putBaseURL(const WCHAR* url) override { return PutText(baseUrl_, url); }
  STDMETHODIMP getSecureBaseURL(const WCHAR** url) override { return GetText(secureBaseUrl_, url); }
  STDMETHODIMP putSecureBaseURL(const WCHAR* url) override { return PutText(secureBaseUrl_, url); }

  STDMETHODIMP parse(VARIANT input) override {
    if (input.vt == VT_BSTR) {
      std::string bytes = Utf8Of(input.bstrVal);
      size_t off = 0;
      return Run([&](char* buf, size_t cap, size_t& got) {
        got = std::min(cap, bytes.size() - off);
        std::memcpy(buf, bytes.data() + off, got);
        off += got;
        return S_OK;
      }, true, u"");
    }
    if ((input.vt == VT_UNKNOWN || input.vt == VT_DISPATCH) && input.punkVal) {
      ComRef<ISequentialStream> stream;
      HRESULT hr = input.punkVal->QueryInterface(IID_ISequentialStream, stream.OutVoid());
      if (FAILED(hr)) hr = input.punkVal->QueryInterface(IID_IStream, stream.OutVoid());
      if (FAILED(hr)) return E_INVALIDARG;
      return Run([&](char* buf, size_t cap, size_t& got) {
        ULONG n = 0;
        HRESULT r = stream->Read(buf, ULONG(cap), &n);
        got = n;
        return r;
      }, false, u"");
    }
    return E_INVALIDARG;
  }

  STDMETHODIMP parseURL(const WCHAR* url) override {
    if (!url) return E_POINTER;
    std::ifstream in(QxvHostPath(url), std::ios::binary);
    if (!in) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    return Run([&](char* buf, size_t cap, size_t& got) {
      in.read(buf, std::streamsize(cap));
      got = size_t(in.gcount());
      return in.bad() ? STG_E_READFAULT : S_OK;
    }, false, url);
  }

 private:
  ~Reader() = default;

  template <class T>
  static HRESULT Get(const ComRef<T>& held, T** out) {
    if (!out) return E_POINTER;
    return held.CopyTo(out);
  }
  template <class T>
  static HRESULT Put(ComRef<T>& held, T* value) {
    held = ComRef<T>(value);
    return S_OK;
  }
  static HRESULT GetText(const std::u16string& s, const WCHAR** out) {
    if (!out) return E_POINTER;
    *out = s.empty() ? nullptr : s.c_str();
    return S_OK;
  }
  static HRESULT PutText(std::u16string& s, const WCHAR* v) {
    s = v ? v : u"";
    return S_OK;
  }

  template <class ReadFn>
  HRESULT Run(ReadFn read, bool forceUtf8, const std::u16string& systemId) {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startDocument = OnStartDocument;
    sax.endDocument = OnEndDocument;
    sax.startElementNs = OnStartElement;
    sax.endElementNs = OnEndElement;
    sax.characters = OnCharacters;
    sax.ignorableWhitespace = OnCharacters;
    sax.cdataBlock = OnCharacters;
    sax.processingInstruction = OnProcessingInstruction;
    ParseFailure failure;
    FailureScope scope(&failure);
    ParseRun run;
    run.handler = content_.Get();
    ComRef<ISaxUtf8ContentHandler> utf8;
    if (run.handler && SUCCEEDED(run.handler->QueryInterface(IID_ISaxUtf8ContentHandler, utf8.OutVoid())))
      run.utf8 = utf8.Get();
    run.prefixes = prefixes_;
    std::vector<char> buf(65536);
    size_t got = 0;
    HRESULT hr = read(buf.data(), 4, got);  // enough for the encoding to be detected
    if (FAILED(hr)) return hr;
    if (got == 0) {
      failure.code = XMLPARSE_E_EMPTY;
      failure.reason = "the document is empty";
      return Fail(failure, nullptr);
    }
    AttributeCountGuard guard;
    guard.Feed(buf.data(), got, failure);
    // Kept until the handler has had the locator: it may ask for the source from the start.
    run.source.bytes.assign(buf.data(), got);
    run.locator.source = &run.source;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, buf.data(), int(got), nullptr);
    if (!ctxt) return E_OUTOFMEMORY;
    ctxt->_private = &run;
    run.ctxt = ctxt;
    run.locator.ctxt = ctxt;
    run.locator.systemId = systemId;
    xmlCtxtUseOptions(ctxt, SecureParseOptions() | (forceUtf8 ? XML_PARSE_IGNORE_ENC : 0));
    SecureContext(ctxt);
    // Handlers get attribute values with the character and predefined entity references
    // decoded. No other entity can exist: declarations are refused.
    ctxt->replaceEntities = 1;
    if (forceUtf8) xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    if (run.handler && FAILED(hr = run.handler->putDocumentLocator(static_cast<ISAXLocator*>(&run.locator)))) {
      xmlFreeParserCtxt(ctxt);
      return hr;
    }
    if (!run.source.wanted) run.source.bytes.clear();
    for (;;) {
      hr = read(buf.data(), buf.size(), got);
      if (FAILED(hr)) break;
      bool last = got == 0;
      if (!guard.Feed(buf.data(), got, failure)) break;
      run.source.Feed(buf.data(), got);
      xmlParseChunk(ctxt, buf.data(), int(got), last ? 1 : 0);
      run.source.Compact();
      if (FAILED(run.handlerResult) || FAILED(failure.code) || ctxt->disableSAX || last) break;
    }
    if (SUCCEEDED(hr)) hr = run.handlerResult;
    if (SUCCEEDED(hr) && (FAILED(failure.code) || !ctxt->wellFormed)) {
      if (SUCCEEDED(failure.code)) {
        failure.code = XMLPARSE_E_MALFORMED;
        failure.reason = "malformed document";
      }
      hr = Fail(failure, &run.locator);
    }
    run.locator.ctxt = nullptr;
    // The parser keeps a document of its own for the entity declaration it saw before the
    // parse was stopped; nothing else owns it.
    if (ctxt->myDoc) {
      xmlFreeDoc(ctxt->myDoc);
      ctxt->myDoc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    return hr;
  }

  HRESULT Fail(const ParseFailure& f, ISAXLocator* locator) {
    PostParseFailure(f);
    if (error_) {
      std::u16string message = Utf8ToUtf16(f.reason);
      error_->fatalError(locator, message.c_str(), f.code);
    }
    return f.code;
  }

  RefCount refs_;
  ComRef<ISAXContentHandler> content_;
  ComRef<ISAXErrorHandler> error_;
  ComRef<ISAXEntityResolver> entityResolver_;
  ComRef<ISAXDTDHandler> dtd_;
  std::u16string baseUrl_, secureBaseUrl_;
  bool prefixes_ = true;
};

}  // namespace

HRESULT NewSaxReader(REFIID riid, void** out) {
  auto* r = new (std::nothrow) Reader();
  if (!r) return E_OUTOFMEMORY;
  HRESULT hr = r->QueryInterface(riid, out);
  r->Release();
  return hr;
}

}  // namespace qxvxml
