#include "printticketchain.h"

#include <new>

#include "objbase.h"
#include "printreadistream.h"
#include "printticketaccessor.h"
#include "printticketmerger.h"
#include "xdexception.h"

HRESULT CPrintTicketChain::LoadDocument(IStream* stream, IXMLDOMDocument2** document, bool preserveWhiteSpace) {
  if (!stream || !document) return E_POINTER;
  *document = nullptr;
  ComRef<IXMLDOMDocument2> doc;
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.OutVoid());
  if (FAILED(hr)) return hr;
  if (preserveWhiteSpace) doc->put_preserveWhiteSpace(VARIANT_TRUE);
  LARGE_INTEGER start{};
  hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = stream;
  VARIANT_BOOL ok = VARIANT_FALSE;
  hr = doc->load(source, &ok);
  if (FAILED(hr) || ok != VARIANT_TRUE) return E_FAIL;
  *document = doc.Detach();
  return S_OK;
}

HRESULT CPrintTicketChain::LoadDocument(IPrintReadStream* stream, IXMLDOMDocument2** document,
                                        bool preserveWhiteSpace) {
  if (!stream || !document) return E_POINTER;
  *document = nullptr;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IStream> wrapped(new CPrintReadIStream(stream), false);
    return LoadDocument(wrapped.Get(), document, preserveWhiteSpace);
  });
}

HRESULT CPrintTicketChain::CopyDocument(IXMLDOMDocument2* document, IXMLDOMDocument2** copy) {
  if (!document || !copy) return E_POINTER;
  *copy = nullptr;
  // A DOM document reads its own markup out through IStream.
  ComRef<IStream> stream;
  HRESULT hr = document->QueryInterface(IID_IStream, stream.OutVoid());
  if (FAILED(hr)) return hr;
  return LoadDocument(stream.Get(), copy);
}

HRESULT CPrintTicketChain::Initialize(IPrintReadStream* userTicket, LPCWSTR printerName) {
  if (!userTicket) return E_POINTER;
  if (!printerName || !*printerName) return E_INVALIDARG;
  m_base.Reset();
  m_job.Reset();
  m_document.Reset();
  m_page.Reset();
  return LoadDocument(userTicket, m_base.Out());
}

HRESULT CPrintTicketChain::ResetLevels(int level) {
  if (level >= 0) m_page.Reset();
  if (level >= 1) m_document.Reset();
  if (level >= 2) m_job.Reset();
  return S_OK;
}

HRESULT CPrintTicketChain::EnsureLevel(int level) {
  if (!m_base) return E_UNEXPECTED;
  HRESULT hr = S_OK;
  if (level <= 2 && !m_job) hr = CopyDocument(m_base.Get(), m_job.Out());
  if (SUCCEEDED(hr) && level < 2 && !m_document) hr = CopyDocument(m_job.Get(), m_document.Out());
  if (SUCCEEDED(hr) && level == 0 && !m_page) hr = CopyDocument(m_document.Get(), m_page.Out());
  return hr;
}

HRESULT CPrintTicketChain::MergeLevel(int level, IXMLDOMDocument2* received) {
  if (!received) return E_POINTER;
  IXMLDOMDocument2* upper = level == 0 ? m_document.Get() : level == 1 ? m_job.Get() : level == 2 ? m_base.Get() : nullptr;
  if (level < 0 || level > 2) return E_INVALIDARG;
  if (!upper) return E_UNEXPECTED;
  ComRef<IStream> result, upperStream, receivedStream;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, result.Out());
  if (SUCCEEDED(hr)) hr = upper->QueryInterface(IID_IStream, upperStream.OutVoid());
  if (SUCCEEDED(hr)) hr = received->QueryInterface(IID_IStream, receivedStream.OutVoid());
  if (FAILED(hr)) return hr;
  hr = PrintTicketMerger(upperStream.Get(), receivedStream.Get(), level, result.Get());
  if (FAILED(hr)) return hr;
  ComRef<IXMLDOMDocument2> merged;
  hr = LoadDocument(result.Get(), merged.Out());
  if (FAILED(hr)) return hr;
  (level == 0 ? m_page : level == 1 ? m_document : m_job) = merged;
  return S_OK;
}

HRESULT CPrintTicketChain::SetReceivedTicket(int level, IPrintReadStream* ticket) {
  if (level < 0 || level > 2) return E_INVALIDARG;
  ComRef<IXMLDOMDocument2>& received = level == 0 ? m_receivedPage : level == 1 ? m_receivedDocument : m_receivedJob;
  if (!ticket) {
    if (level == 0) m_page.Reset();
    else ResetLevels(level);
    return EnsureLevel(level);
  }
  // Kept as received, white space and all; merged from a second parse without it.
  ComRef<IXMLDOMDocument2> kept, parsed;
  HRESULT hr = LoadDocument(ticket, kept.Out(), true);
  if (FAILED(hr)) return E_FAIL;
  received = kept;
  hr = LoadDocument(ticket, parsed.Out());
  if (FAILED(hr)) return E_FAIL;
  hr = EnsureLevel(level + 1 <= 2 ? level + 1 : 2);
  if (FAILED(hr)) return hr;
  return MergeLevel(level, parsed.Get());
}

namespace {

template <class Part>
HRESULT ReceiveFrom(CPrintTicketChain& chain, int level, Part* part) {
  if (!part) return E_POINTER;
  IPartPrintTicket* raw = nullptr;
  HRESULT hr = part->GetPrintTicket(&raw);
  ComRef<IPartPrintTicket> ticket(raw, false);
  if (hr == XPS_E_NOT_FOUND) return chain.SetReceivedTicket(level, nullptr);
  if (FAILED(hr)) return hr;
  if (!ticket) return E_FAIL;
  ComRef<IPrintReadStream> stream;
  hr = ticket->GetStream(stream.Out());
  if (FAILED(hr)) return hr;
  return chain.SetReceivedTicket(level, stream.Get());
}

}  // namespace

HRESULT CPrintTicketChain::SetJobTicket(IFixedDocumentSequence* sequence) { return ReceiveFrom(*this, 2, sequence); }
HRESULT CPrintTicketChain::SetDocumentTicket(IFixedDocument* document) { return ReceiveFrom(*this, 1, document); }
HRESULT CPrintTicketChain::SetPageTicket(IFixedPage* page) { return ReceiveFrom(*this, 0, page); }

HRESULT CPrintTicketChain::GetEffectiveTicket(int level, IXMLDOMDocument2** ticket) {
  if (!ticket) return E_POINTER;
  *ticket = nullptr;
  if (level < 0 || level > 2) return E_FAIL;
  if (FAILED(EnsureLevel(level))) return E_FAIL;
  IXMLDOMDocument2* d = level == 0 ? m_page.Get() : level == 1 ? m_document.Get() : m_job.Get();
  if (!d) return E_FAIL;
  *ticket = d;
  return S_OK;
}

HRESULT CPrintTicketChain::FindFeatureInReceivedTicket(LPCWSTR feature, int level, BOOL* found) {
  if (!feature || !*feature) return S_OK;
  if (level < 0 || level > 2) return E_INVALIDARG;
  ULONG mark = ULONG(level) + 1;
  IXMLDOMDocument2* received = ReceivedTicket(level);
  if (mark >= m_highestFound && received) {
    HRESULT hr = XDBoundary([&]() -> HRESULT {
      CPrintTicketReader reader(received);
      if (reader.ProbePrivateFeature(feature) == S_OK) m_highestFound = mark;
      return S_OK;
    });
    if (FAILED(hr)) return hr;
  }
  if (found) *found = m_highestFound > 0;
  return S_OK;
}

IXMLDOMDocument2* CPrintTicketChain::ReceivedTicket(int level) const {
  switch (level) {
    case 0: return m_receivedPage.Get();
    case 1: return m_receivedDocument.Get();
    case 2: return m_receivedJob.Get();
    case 3: return m_base.Get();
    default: return nullptr;
  }
}
