// In-memory stand-ins of the pipeline's part objects and writer for the framework's part tests:
// pages and tickets that keep the bytes written to them, their attached resources and ticket.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "comref.h"
#include "filterpipeline.h"
#include "objbase.h"

namespace fakeparts {

// A reference-counted object of one interface that answers IUnknown and the listed ids.
template <class Interface, const GUID&... answered>
using Object = ComObject<Interface, answered...>;

// Records every WriteBytes call; can fail or write short from a given call on.
struct WriteStream final : Object<IPrintWriteStream, IID_IPrintWriteStream> {
  // One entry per call; a failed call leaves an empty one, so the size is also the number of the
  // next call.
  std::vector<std::string> writes;
  // Not owned. It points into a Page or Ticket that has to outlive the writes; Writer keeps both
  // in its lists.
  std::string* target = nullptr;  // receives the content
  // A count rather than a flag, so a test can tell a missing Close from a repeated one.
  int closed = 0;
  size_t failFrom = SIZE_MAX;     // WriteBytes number (0-based) from which writes fail
  bool shortWrites = false;
  STDMETHODIMP WriteBytes(const void* b, ULONG n, ULONG* written) override {
    // With failFrom 2, calls 0 and 1 succeed and the later ones fail.
    if (writes.size() >= failFrom) {
      writes.emplace_back();
      return E_FAIL;
    }
    // The bytes are kept in full even with shortWrites, which only halves the reported count: 5
    // bytes are reported as 2.
    writes.emplace_back(static_cast<const char*>(b), n);
    if (target) target->append(static_cast<const char*>(b), n);
    *written = shortWrites ? n / 2 : n;
    return S_OK;
  }
  STDMETHODIMP_(void) Close() override { closed++; }
  // Joins the content of the calls, for checks that do not depend on how it was split.
  std::string All() const {
    std::string s;
    for (const auto& w : writes) s += w;
    return s;
  }
};

struct ReadStream final : Object<IPrintReadStream, IID_IPrintReadStream> {
  std::string data;
  size_t pos = 0;
  ULONG maxChunk = 0;  // 0: as much as asked
  // The origin is ignored and the offset counts from the start, so only STREAM_SEEK_SET gives its
  // usual result.
  STDMETHODIMP Seek(LONGLONG off, DWORD, ULONGLONG* np) override {
    pos = static_cast<size_t>(off);
    if (np) *np = pos;
    return S_OK;
  }
  // Ten bytes with maxChunk 4 come as 4, 4 and 2 when the caller asks for more. eof is set
  // together with the last bytes, not by an extra empty read.
  STDMETHODIMP ReadBytes(void* b, ULONG n, ULONG* r, BOOL* eof) override {
    size_t left = pos < data.size() ? data.size() - pos : 0;  // a seek may go past the end
    size_t k = std::min<size_t>(maxChunk ? std::min(n, maxChunk) : n, left);
    memcpy(b, data.data() + pos, k);
    pos += k;
    *r = static_cast<ULONG>(k);
    *eof = pos >= data.size();
    return S_OK;
  }
};

// A resource part (font, image, ...) known by its name.
struct Resource final : Object<IPartFont, IID_IPartBase, IID_IPartFont> {
  std::u16string uri;
  explicit Resource(std::u16string u) : uri(std::move(u)) {}
  // The string is a new allocation that the caller has to free; if it fails, the caller gets null
  // and E_OUTOFMEMORY.
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(uri.c_str())) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetFontProperties(BSTR*, XpsFontRestriction*) override { return E_NOTIMPL; }
  // The two setters accept their call and keep nothing.
  STDMETHODIMP SetFontContent(BSTR) override { return S_OK; }
  STDMETHODIMP SetFontOptions(XpsFontOptions) override { return S_OK; }
};

struct Ticket final : Object<IPartPrintTicket, IID_IPartBase, IID_IPartPrintTicket> {
  std::u16string uri;
  // Filled through the write stream, whose target Writer points here.
  std::string content;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(uri.c_str())) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
};

struct Iterator final : Object<IXpsPartIterator, IID_IXpsPartIterator> {
  std::vector<ComRef<IUnknown>> parts;
  size_t at = 0;
  STDMETHODIMP_(void) Reset() override { at = 0; }
  // Fails past the end. A part that does not answer IPartBase has no name to give, and uri then
  // stays as the caller left it.
  STDMETHODIMP Current(BSTR* uri, IUnknown** part) override {
    if (at >= parts.size()) return E_FAIL;
    ComRef<IPartBase> base;
    parts[at].As(base, IID_IPartBase);
    if (base) base->GetUri(uri);
    return parts[at].CopyTo(part);
  }
  STDMETHODIMP_(BOOL) IsDone() override { return at >= parts.size(); }
  STDMETHODIMP_(void) Next() override { ++at; }
};

struct Page final : Object<IFixedPage, IID_IPartBase, IID_IFixedPage> {
  std::u16string uri;
  std::string markup;
  std::vector<ComRef<IUnknown>> resources;
  ComRef<IPartPrintTicket> ticket;
  // A failing value makes SetPagePart refuse parts, so a test can break off a resource copy.
  HRESULT setPartResult = S_OK;
  // Becomes maxChunk of the read streams this page hands out, to force a copy through several
  // reads.
  ULONG readChunk = 0;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(uri.c_str())) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    auto* r = new ReadStream();
    // The stream gets its own copy of the markup, so later writes to the page do not show in a
    // stream already handed out.
    r->data = markup;
    r->maxChunk = readChunk;
    *s = r;
    return S_OK;
  }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** t) override {
    if (!ticket) {
      *t = nullptr;
      return XPS_E_NOT_FOUND;
    }
    return ticket.CopyTo(t);
  }
  STDMETHODIMP GetPagePart(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetWriteStream(IPrintWriteStream**) override { return E_NOTIMPL; }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket* t) override {
    ticket = ComRef<IPartPrintTicket>(t);
    return S_OK;
  }
  STDMETHODIMP SetPagePart(IUnknown* part) override {
    // Tested before the null check, so the chosen failure is returned for a null part too.
    if (FAILED(setPartResult)) return setPartResult;
    if (!part) return E_POINTER;
    resources.emplace_back(part);
    return S_OK;
  }
  STDMETHODIMP DeleteResource(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetXpsPartIterator(IXpsPartIterator** it) override {
    auto* i = new Iterator();
    // The iterator walks a copy of the list; resources added during the walk do not appear in it.
    i->parts = resources;
    *it = i;
    return S_OK;
  }
};

// Makes pages, tickets and fonts that keep what is written to them.
struct Writer final : Object<IXpsDocumentConsumer, IID_IXpsDocumentConsumer> {
  std::vector<ComRef<Page>> pages;
  std::vector<ComRef<Ticket>> tickets;
  std::vector<ComRef<Resource>> fonts;
  std::vector<std::u16string> names;  // every name asked for, in order
  // Read when a part is made, so a change affects only parts requested afterwards.
  size_t failWritesFrom = SIZE_MAX;    // given to each new part's write stream
  std::vector<ComRef<WriteStream>> streams;  // the write stream of each part, in order
  STDMETHODIMP SendXpsUnknown(IUnknown*) override { return S_OK; }
  STDMETHODIMP SendXpsDocument(IXpsDocument*) override { return S_OK; }
  STDMETHODIMP SendFixedDocumentSequence(IFixedDocumentSequence*) override { return S_OK; }
  STDMETHODIMP SendFixedDocument(IFixedDocument*) override { return S_OK; }
  STDMETHODIMP SendFixedPage(IFixedPage*) override { return S_OK; }
  STDMETHODIMP CloseSender() override { return S_OK; }
  STDMETHODIMP GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream) override {
    // Recorded before the id is examined, so requests that end in E_NOINTERFACE are listed as
    // well.
    names.emplace_back(uri);
    auto* s = new WriteStream();
    s->failFrom = failWritesFrom;
    if (IsEqualIID(riid, IID_IFixedPage)) {
      auto* p = new Page();
      p->uri = uri;
      // Bytes written to the stream land directly in the page's markup, where a later GetStream
      // finds them.
      s->target = &p->markup;
      pages.emplace_back(p, false);
      *part = static_cast<IFixedPage*>(p);
    } else if (IsEqualIID(riid, IID_IPartPrintTicket)) {
      auto* t = new Ticket();
      t->uri = uri;
      s->target = &t->content;
      tickets.emplace_back(t, false);
      *part = static_cast<IPartPrintTicket*>(t);
    } else if (IsEqualIID(riid, IID_IPartFont)) {
      auto* f = new Resource(uri);
      fonts.emplace_back(f, false);
      *part = static_cast<IPartFont*>(f);
    } else {
      // No list holds the stream yet, so this gives back its only reference and destroys it.
      s->Release();
      return E_NOINTERFACE;
    }
    // The list took over the reference that new created; this second one belongs to the caller. A
    // test can therefore still inspect the part after the code under test has released it.
    static_cast<IUnknown*>(*part)->AddRef();
    streams.emplace_back(s, false);
    // The stream is shared in the same way, so its writes and closed count remain readable through
    // streams.
    s->AddRef();
    *stream = s;
    return S_OK;
  }
};

}  // namespace fakeparts
