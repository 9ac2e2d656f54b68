/*
 * Hands tickets down from sequence to document to page, relying on the callbacks arriving in that
 * order. The sequence and document levels remember their own ticket for the levels below, and a
 * part goes on to m_writer only after its ticket is settled.
 */
#include "addptfilter.h"

CAddPrintTicketFilter::~CAddPrintTicketFilter() = default;

HRESULT CAddPrintTicketFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  m_jobTicket.Reset();
  if (!sequence) return E_POINTER;
  HRESULT hr = sequence->GetPrintTicket(m_jobTicket.Out());
  if (FAILED(hr) && hr != XPS_E_NOT_FOUND) return hr;
  return m_writer->SendFixedDocumentSequence(sequence);
}

HRESULT CAddPrintTicketFilter::OnFixedDocument(IFixedDocument* document) {
  m_documentTicket.Reset();
  if (!document) return E_POINTER;
  HRESULT hr = document->GetPrintTicket(m_documentTicket.Out());
  if (hr == XPS_E_NOT_FOUND) {
    m_documentTicket.Reset();
    // m_documentTicket stays empty here, so the pages fall back to m_jobTicket directly.
    if (m_jobTicket) document->SetPrintTicket(m_jobTicket.Get());  // a refused ticket leaves the document as it was
  } else if (FAILED(hr)) {
    return hr;
  }
  return m_writer->SendFixedDocument(document);
}

HRESULT CAddPrintTicketFilter::OnFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  ComRef<IPartPrintTicket> own;
  HRESULT hr = page->GetPrintTicket(own.Out());
  // Only the result code matters: a page with its own ticket keeps it.
  own.Reset();
  if (hr == XPS_E_NOT_FOUND) {
    IPartPrintTicket* inherited = m_documentTicket ? m_documentTicket.Get() : m_jobTicket.Get();
    if (inherited) page->SetPrintTicket(inherited);
  } else if (FAILED(hr)) {
    return hr;
  }
  return m_writer->SendFixedPage(page);
}
