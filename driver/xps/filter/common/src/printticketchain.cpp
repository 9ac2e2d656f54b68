#include "printticketchain.h"

#include <vector>

#include "objbase.h"
#include "objidl.h"
#include "xdexception.h"

HRESULT CPrintTicketChain::LoadDocument(IPrintReadStream* stream, IXMLDOMDocument2** document) {
  if (!stream || !document) return E_POINTER;
  *document = nullptr;
  ComRef<IStream> memory;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, memory.Out());
  if (FAILED(hr)) return hr;
  hr = stream->Seek(0, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  std::vector<BYTE> chunk(65536);
  for (;;) {
    ULONG read = 0;
    BOOL eof = FALSE;
    hr = stream->ReadBytes(chunk.data(), static_cast<ULONG>(chunk.size()), &read, &eof);
    if (FAILED(hr)) return hr;
    if (read) {
      hr = memory->Write(chunk.data(), read, nullptr);
      if (FAILED(hr)) return hr;
    }
    if (eof || read == 0) break;
  }
  LARGE_INTEGER start{};
  memory->Seek(start, STREAM_SEEK_SET, nullptr);
  ComRef<IXMLDOMDocument2> doc;
  hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.OutVoid());
  if (FAILED(hr)) return hr;
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = memory.Get();
  VARIANT_BOOL ok = VARIANT_FALSE;
  hr = doc->load(source, &ok);
  if (FAILED(hr) || ok != VARIANT_TRUE) return E_FAIL;
  *document = doc.Detach();
  return S_OK;
}

HRESULT CPrintTicketChain::Initialize(IPrintReadStream* userTicket, LPCWSTR printerName) {
  if (!userTicket) return E_POINTER;
  if (!printerName || !*printerName) return E_INVALIDARG;
  ComRef<IXMLDOMDocument2> base;
  HRESULT hr = LoadDocument(userTicket, base.Out());
  if (FAILED(hr)) return hr;
  m_tickets[3] = base;
  return S_OK;
}

HRESULT CPrintTicketChain::Receive(int level, HRESULT getResult, IPartPrintTicket* ticket) {
  ComRef<IPartPrintTicket> holder(ticket, false);
  if (getResult == XPS_E_NOT_FOUND) {
    // No ticket at this level: the level and those below it have nothing of their own.
    for (int l = 0; l <= level; ++l) m_tickets[l].Reset();
    return S_OK;
  }
  if (FAILED(getResult)) return getResult;
  if (!ticket) return E_FAIL;
  ComRef<IPrintReadStream> stream;
  HRESULT hr = ticket->GetStream(stream.Out());
  if (FAILED(hr)) return hr;
  ComRef<IXMLDOMDocument2> doc;
  hr = LoadDocument(stream.Get(), doc.Out());
  if (FAILED(hr)) return hr;
  m_tickets[level] = doc;
  for (int l = 0; l < level; ++l) m_tickets[l].Reset();
  return S_OK;
}

HRESULT CPrintTicketChain::SetJobTicket(IFixedDocumentSequence* sequence) {
  if (!sequence) return E_POINTER;
  IPartPrintTicket* t = nullptr;
  HRESULT hr = sequence->GetPrintTicket(&t);
  return Receive(2, hr, t);
}

HRESULT CPrintTicketChain::SetDocumentTicket(IFixedDocument* document) {
  if (!document) return E_POINTER;
  IPartPrintTicket* t = nullptr;
  HRESULT hr = document->GetPrintTicket(&t);
  return Receive(1, hr, t);
}

HRESULT CPrintTicketChain::SetPageTicket(IFixedPage* page) {
  if (!page) return E_POINTER;
  IPartPrintTicket* t = nullptr;
  HRESULT hr = page->GetPrintTicket(&t);
  return Receive(0, hr, t);
}

IXMLDOMDocument2* CPrintTicketChain::ReceivedTicket(int level) const {
  return level >= 0 && level <= 3 ? m_tickets[level].Get() : nullptr;
}
