// Stand-ins of the pipeline around one filter object: the parts it reads (a sequence, documents,
// pages and a resource), the provider that hands them out, the consumer that logs what is sent,
// the manager control, the communicator and the property bag with a per-user ticket.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "comref.h"
#include "comunknown.h"
#include "filterpipeline.h"
#include "objbase.h"

namespace {

// The ticket getter sets its out pointer to null and answers XPS_E_NOT_FOUND, so a filter meets a
// part that has no ticket of its own rather than one whose ticket cannot be read. SetPrintTicket
// accepts a ticket and drops it, which means a test cannot read back what a filter set here.
struct FakeSequence final : ComObject<IFixedDocumentSequence, IID_IFixedDocumentSequence> {
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/seq.fdseq")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** t) override { *t = nullptr; return XPS_E_NOT_FOUND; }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return S_OK; }
};
struct FakeDocument final : ComObject<IFixedDocument, IID_IFixedDocument> {
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/doc.fdoc")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** t) override { *t = nullptr; return XPS_E_NOT_FOUND; }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return S_OK; }
};
struct FakePage final : ComObject<IFixedPage, IID_IFixedPage> {
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/p.fpage")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** t) override { *t = nullptr; return XPS_E_NOT_FOUND; }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return S_OK; }
  STDMETHODIMP GetPagePart(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetWriteStream(IPrintWriteStream**) override { return E_NOTIMPL; }
  STDMETHODIMP SetPagePart(IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteResource(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetXpsPartIterator(IXpsPartIterator**) override { return E_NOTIMPL; }
};
// The one part that is neither sequence, document nor page. It shows how a filter passes on a kind
// the consumer has no send method of its own for.
struct FakeResource final : ComObject<IPartColorProfile, IID_IPartColorProfile> {
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/c.icc")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
};

struct Log {
  std::vector<std::string> sent;
  // Counters rather than flags, so a test can tell one close or finish report from two.
  int closed = 0, finished = 0, reads = 0;
  std::vector<HRESULT> shutdowns;
};

// Hands out parts; fails with failHr when it reaches failAt; calls onRead before each part.
struct FakeProvider final : ComObject<IXpsDocumentProvider, IID_IXpsDocumentProvider> {
  std::vector<ComRef<IUnknown>> parts;
  // at is the index of the next part. The default failAt matches no index that is reached, so
  // nothing fails unless a test sets it.
  size_t at = 0, failAt = SIZE_MAX;
  HRESULT failHr = S_OK;
  Log* log = nullptr;
  std::function<void(size_t)> onRead;
  STDMETHODIMP GetXpsPart(IUnknown** part) override {
    *part = nullptr;
    // Counts each call, including the one that fails and the one that finds no more parts.
    log->reads++;
    // Runs before the index is used, so a test can act between two parts. When it sees 2, parts 0
    // and 1 have already been handed out.
    if (onRead) onRead(at);
    // Moving past the failed index makes the failure happen once and lets a caller read on. With
    // failAt 2 the third read fails, part 2 is skipped and the next read gives part 3.
    if (at == failAt) {
      ++at;
      return failHr;
    }
    // The end of the job is success with a null part, not an error code. The index stays at the
    // end, so further reads give the same answer.
    if (at >= parts.size()) return S_OK;
    return parts[at++].CopyTo(part);
  }
};

// Logs the kind of send call and not the part itself, so tests compare order and kind. Each send
// succeeds, so a failure in a test comes from elsewhere.
struct FakeConsumer final : ComObject<IXpsDocumentConsumer, IID_IXpsDocumentConsumer> {
  Log* log = nullptr;
  STDMETHODIMP SendXpsUnknown(IUnknown*) override { log->sent.push_back("unknown"); return S_OK; }
  STDMETHODIMP SendXpsDocument(IXpsDocument*) override { log->sent.push_back("package"); return S_OK; }
  STDMETHODIMP SendFixedDocumentSequence(IFixedDocumentSequence*) override { log->sent.push_back("sequence"); return S_OK; }
  STDMETHODIMP SendFixedDocument(IFixedDocument*) override { log->sent.push_back("document"); return S_OK; }
  STDMETHODIMP SendFixedPage(IFixedPage*) override { log->sent.push_back("page"); return S_OK; }
  STDMETHODIMP CloseSender() override { log->closed++; return S_OK; }
  STDMETHODIMP GetNewEmptyPart(LPCWSTR, REFIID, void**, IPrintWriteStream**) override { return E_NOTIMPL; }
};

struct FakeManager final : ComObject<IPrintPipelineManagerControl, IID_IPrintPipelineManagerControl> {
  Log* log = nullptr;
  STDMETHODIMP RequestShutdown(HRESULT hr, IUnknown*) override { log->shutdowns.push_back(hr); return S_OK; }
  STDMETHODIMP FilterFinished() override { log->finished++; return S_OK; }
};

struct FakeCommunicator final : ComObject<IInterFilterCommunicator, IID_IInterFilterCommunicator> {
  ComRef<IXpsDocumentProvider> reader;
  ComRef<IXpsDocumentConsumer> writer;
  // The untyped out pointer is filled with an IXpsDocumentProvider pointer, so the caller has to
  // read it back as exactly that interface. RequestWriter does the same with IXpsDocumentConsumer.
  STDMETHODIMP RequestReader(void** r) override { return reader.CopyTo(reinterpret_cast<IXpsDocumentProvider**>(r)); }
  STDMETHODIMP RequestWriter(void** w) override { return writer.CopyTo(reinterpret_cast<IXpsDocumentConsumer**>(w)); }
};

struct FakeTicketStream final : ComObject<IPrintReadStream, IID_IPrintReadStream> {
  // An empty ticket: a root element with its namespace and version but no features.
  std::string xml = "<?xml version=\"1.0\"?><psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" version=\"1\"/>";
  size_t pos = 0;
  // The origin argument is not looked at: an offset counts from the start of the text.
  STDMETHODIMP Seek(LONGLONG off, DWORD, ULONGLONG* np) override { pos = static_cast<size_t>(off); if (np) *np = pos; return S_OK; }
  STDMETHODIMP ReadBytes(void* b, ULONG n, ULONG* r, BOOL* eof) override {
    // Clamps the request to what is left. End of stream is reported by the same read that takes
    // the last byte, so a caller with a large enough buffer needs only one call.
    size_t k = std::min<size_t>(n, xml.size() - pos);
    memcpy(b, xml.data() + pos, k);
    pos += k;
    *r = static_cast<ULONG>(k);
    *eof = pos >= xml.size();
    return S_OK;
  }
};
struct FakeTicketFactory final : ComObject<IPrintReadStreamFactory, IID_IPrintReadStreamFactory> {
  // A new stream for each call starts at position 0, so two readers of the ticket do not move each
  // other's position.
  STDMETHODIMP GetStream(IPrintReadStream** s) override { *s = new FakeTicketStream(); return S_OK; }
};

struct FakeBag final : ComObject<IPrintPipelinePropertyBag, IID_IPrintPipelinePropertyBag> {
  bool withTicket = true;
  std::u16string printer = u"Printer";
  // The job's spooler values; not in the bag while null or 0.
  HANDLE printerHandle = nullptr, userToken = nullptr;
  DWORD jobId = 0;
  STDMETHODIMP AddProperty(LPCWSTR, const VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR name, VARIANT* v) override {
    // Done before any lookup, so a property that is not found leaves an empty variant the caller
    // can clear.
    VariantInit(v);
    std::u16string n(name);
    if (n == XPS_PROPERTY_PER_USER_PRINT_TICKET && withTicket) {
      v->vt = VT_UNKNOWN;
      // The new object's first reference goes to the variant, and the caller gives it up with
      // VariantClear.
      v->punkVal = new FakeTicketFactory();
      return S_OK;
    }
    if (n == XPS_PROPERTY_PRINTER_NAME) {
      v->vt = VT_BSTR;
      // Uses the length, so an empty printer name is still found and comes back as an empty
      // string. The filter has to test the text, not just the result code.
      v->bstrVal = SysAllocStringLen(printer.data(), static_cast<UINT>(printer.size()));
      return S_OK;
    }
    // Both handle properties share one path. Another name, or a handle that was not set, gives
    // null here and falls through to the checks below.
    HANDLE handle = n == XPS_PROPERTY_PRINTER_HANDLE ? printerHandle : n == XPS_PROPERTY_USER_SECURITY_TOKEN ? userToken : nullptr;
    if (handle) {
      v->vt = VT_BYREF | VT_UI1;
      // The handle value itself travels in the pointer field; it is not the address of a byte. The
      // bag's user keeps ownership, and clearing the variant does not close it.
      v->byref = handle;
      return S_OK;
    }
    if (n == XPS_PROPERTY_PRINT_JOB_ID && jobId) {
      v->vt = VT_UI4;
      v->ulVal = jobId;
      return S_OK;
    }
    return E_INVALIDARG;
  }
  STDMETHODIMP_(BOOL) DeleteProperty(LPCWSTR) override { return FALSE; }
};

}  // namespace
