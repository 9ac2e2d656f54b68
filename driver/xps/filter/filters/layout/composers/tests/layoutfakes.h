// In-memory parts for the composer tests: pages whose write stream replaces their markup when
// it is closed, tickets that can be read back, and a writer that keeps every part it made and
// every page sent on.
#pragma once

#include <string>
#include <vector>

#include "fakeparts.h"

namespace layoutfakes {

using fakeparts::Object;

// Holds its text in content, which the stream from Writer::GetNewEmptyPart fills on Close and
// GetStream hands out.
struct TicketPart final : Object<IPartPrintTicket, IID_IPartBase, IID_IPartPrintTicket> {
  std::u16string uri;
  std::string content;
  // The caller owns the BSTR; a failed allocation leaves *u null and gives E_OUTOFMEMORY.
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(uri.c_str())) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    // Each call makes a new stream, whose first reference passes to the caller.
    auto* r = new fakeparts::ReadStream();
    r->data = content;
    *s = r;
    return S_OK;
  }
};

struct Page;
// Collects the bytes; Close makes them the page's markup. Fails from a given write on.
struct PageWriteStream final : Object<IPrintWriteStream, IID_IPrintWriteStream> {
  std::string bytes;
  // Points into the page or ticket written to without holding a reference, so that part must still
  // exist at Close. Null for a bare stream, whose bytes are then read directly.
  std::string* closeInto = nullptr;
  size_t writes = 0;
  // 0-based: 0 fails the first write, and the default lets them through.
  size_t failFrom = SIZE_MAX;
  int closed = 0;
  STDMETHODIMP WriteBytes(const void* b, ULONG n, ULONG* written) override {
    // Failed writes count too, so with failFrom 2 writes 0 and 1 succeed and the later ones fail,
    // leaving bytes and *written as they were.
    if (writes++ >= failFrom) return E_FAIL;
    bytes.append(static_cast<const char*>(b), n);
    *written = n;
    return S_OK;
  }
  STDMETHODIMP_(void) Close() override {
    closed++;
    // Replaces the old text as a whole. Until then a page still reads as its old markup, and a
    // Close after a failed write stores what was collected before it.
    if (closeInto) *closeInto = bytes;
  }
};

struct Page final : Object<IFixedPage, IID_IPartBase, IID_IFixedPage> {
  std::u16string uri;
  std::string markup;
  std::vector<ComRef<IUnknown>> resources;
  ComRef<IPartPrintTicket> ticket;
  // Copied into a write stream when it is opened; a later change does not reach streams already
  // open.
  size_t failWritesFrom = SIZE_MAX;
  std::vector<ComRef<PageWriteStream>> writeStreams;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(uri.c_str())) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    auto* r = new fakeparts::ReadStream();
    r->data = markup;
    *s = r;
    return S_OK;
  }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** t) override {
    *t = nullptr;
    if (!ticket) return XPS_E_NOT_FOUND;
    return ticket.CopyTo(t);
  }
  STDMETHODIMP GetPagePart(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetWriteStream(IPrintWriteStream** stream) override {
    auto* s = new PageWriteStream();
    s->closeInto = &markup;
    s->failFrom = failWritesFrom;
    // This adds the page's own reference beside the caller's, so a test can look at bytes and
    // closed after the caller has released the stream.
    writeStreams.emplace_back(s);
    *stream = s;
    return S_OK;
  }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket* t) override {
    ticket = ComRef<IPartPrintTicket>(t);
    return S_OK;
  }
  STDMETHODIMP SetPagePart(IUnknown* part) override {
    resources.emplace_back(part);
    return S_OK;
  }
  STDMETHODIMP DeleteResource(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetXpsPartIterator(IXpsPartIterator** it) override {
    auto* i = new fakeparts::Iterator();
    i->parts = resources;
    *it = i;
    return S_OK;
  }
  std::string TicketText() const {
    if (!ticket) return {};
    // The cast holds only for tickets that are TicketPart objects, so a page read this way must
    // not be given another implementation.
    return static_cast<TicketPart*>(ticket.Get())->content;
  }
};

struct Writer final : Object<IXpsDocumentConsumer, IID_IXpsDocumentConsumer> {
  std::vector<ComRef<Page>> pages;      // made
  std::vector<ComRef<TicketPart>> tickets;
  std::vector<ComRef<IFixedPage>> sent;  // sent on, in order
  std::vector<std::u16string> names;
  size_t failPageWritesFrom = SIZE_MAX;  // given to the write streams of the pages it makes
  // With 2, two pages are made and the third request fails. As pages stops growing, later page
  // requests fail too, while tickets are still made.
  size_t failNewPagesFrom = SIZE_MAX;    // the page (0-based) from which no new page is made
  STDMETHODIMP SendXpsUnknown(IUnknown*) override { return S_OK; }
  STDMETHODIMP SendXpsDocument(IXpsDocument*) override { return S_OK; }
  STDMETHODIMP SendFixedDocumentSequence(IFixedDocumentSequence*) override { return S_OK; }
  STDMETHODIMP SendFixedDocument(IFixedDocument*) override { return S_OK; }
  STDMETHODIMP SendFixedPage(IFixedPage* page) override {
    sent.emplace_back(page);
    return S_OK;
  }
  STDMETHODIMP CloseSender() override { return S_OK; }
  STDMETHODIMP GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream) override {
    // Recorded before the checks below, so names also lists requests that fail.
    names.emplace_back(uri);
    auto* s = new PageWriteStream();
    if (IsEqualIID(riid, IID_IFixedPage)) {
      if (pages.size() >= failNewPagesFrom) {
        s->Release();
        return E_OUTOFMEMORY;
      }
      auto* p = new Page();
      p->uri = uri;
      p->failWritesFrom = failPageWritesFrom;
      s->closeInto = &p->markup;
      // The false takes over the reference from new, and the AddRef below is the caller's. The
      // writer's reference keeps markup alive for the stream's closeInto after the caller lets the
      // page go.
      pages.emplace_back(p, false);
      p->AddRef();
      *part = static_cast<IFixedPage*>(p);
    } else if (IsEqualIID(riid, IID_IPartPrintTicket)) {
      auto* t = new TicketPart();
      t->uri = uri;
      s->closeInto = &t->content;
      tickets.emplace_back(t, false);
      t->AddRef();
      *part = static_cast<IPartPrintTicket*>(t);
    } else {
      // No stream is handed out on a failure, so its only reference is dropped here.
      s->Release();
      return E_NOINTERFACE;
    }
    *stream = s;
    return S_OK;
  }
};

inline ComRef<Page> MakePage(const std::u16string& uri, const std::string& markup) {
  ComRef<Page> p(new Page(), false);
  p->uri = uri;
  p->markup = markup;
  return p;
}

}  // namespace layoutfakes
