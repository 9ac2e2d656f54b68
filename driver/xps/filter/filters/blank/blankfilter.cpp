#include "blankfilter.h"

#include <new>

#include "featureowner.h"
#include "xdexception.h"

HRESULT ReadSaveBlankPaperOwner(CPrintTicketAccessor& ticket, std::u16string* owner) {
  return ReadFeatureOwner(ticket, kSaveBlankPaperOwner, owner);
}

HRESULT ReadDeleteBlankPaper(CPrintTicketAccessor& ticket, BOOL* enabled) {
  if (!enabled) return E_POINTER;
  Bstr option;
  HRESULT hr = ticket.GetPrivateOptionName(kDeleteBlankPaperFeature, option.Out());
  if (hr == kTicketNotFound) {
    *enabled = FALSE;
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  *enabled = std::u16string_view(option.Get() ? option.Get() : u"", option.Length()) == u"ON";
  return S_OK;
}

CSaveBlankPaperFilter::~CSaveBlankPaperFilter() = default;

HRESULT CSaveBlankPaperFilter::ReadSettings() {
  BOOL named = FALSE;
  HRESULT hr = m_ticketChain.FindFeatureInReceivedTicket(kDeleteBlankPaperFeature, 2, &named);
  if (FAILED(hr) || !named) return hr;  // not asked for by this job's own ticket: the setting stays
  IXMLDOMDocument2* ticket = nullptr;
  hr = m_ticketChain.GetEffectiveTicket(2, &ticket);
  if (FAILED(hr)) return hr;
  CPrintTicketAccessor accessor(ticket);
  std::u16string owner;
  hr = ReadSaveBlankPaperOwner(accessor, &owner);
  if (FAILED(hr)) return hr;
  if (owner == u"Printer") {
    m_enabled = FALSE;  // the device leaves out blank pages itself
    return S_OK;
  }
  return ReadDeleteBlankPaper(accessor, &m_enabled);
}

HRESULT CSaveBlankPaperFilter::ReleaseHeldParts() {
  HRESULT hr = S_OK;
  if (m_heldXpsDocument) {
    hr = m_writer->SendXpsDocument(m_heldXpsDocument.Get());
    if (FAILED(hr)) return hr;
    m_heldXpsDocument.Reset();
  }
  if (m_heldSequence) {
    hr = m_writer->SendFixedDocumentSequence(m_heldSequence.Get());
    if (FAILED(hr)) return hr;
    m_heldSequence.Reset();
  }
  if (m_heldDocument) {
    hr = m_writer->SendFixedDocument(m_heldDocument.Get());
    if (FAILED(hr)) return hr;
    m_heldDocument.Reset();
  }
  return S_OK;
}

HRESULT CSaveBlankPaperFilter::OnXpsDocument(IXpsDocument* document) {
  if (!document) return E_POINTER;
  m_heldXpsDocument = ComRef<IXpsDocument>(document);
  return S_OK;
}

HRESULT CSaveBlankPaperFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  if (!sequence) return E_POINTER;
  HRESULT hr = m_ticketChain.SetJobTicket(sequence);
  if (FAILED(hr)) return hr;
  hr = XDBoundary([&] { return ReadSettings(); });
  if (FAILED(hr)) return hr;
  if (m_enabled) {
    m_heldSequence = ComRef<IFixedDocumentSequence>(sequence);
    return S_OK;
  }
  if (m_heldXpsDocument) {
    hr = m_writer->SendXpsDocument(m_heldXpsDocument.Get());
    if (FAILED(hr)) return hr;
    m_heldXpsDocument.Reset();
  }
  return m_writer->SendFixedDocumentSequence(sequence);
}

HRESULT CSaveBlankPaperFilter::OnFixedDocument(IFixedDocument* document) {
  if (!document) return E_POINTER;
  HRESULT hr = m_ticketChain.SetDocumentTicket(document);
  if (FAILED(hr)) return hr;
  std::unique_ptr<ResourceKeyCache> keys(new (std::nothrow) ResourceKeyCache());
  if (!keys) return E_OUTOFMEMORY;
  m_keys = std::move(keys);
  if (!m_enabled) return m_writer->SendFixedDocument(document);
  // A document held from before had no printed page: it is left out with its pages.
  m_heldDocument = ComRef<IFixedDocument>(document);
  return S_OK;
}

HRESULT CSaveBlankPaperFilter::OnFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  if (m_enabled) {
    bool blank = false;
    HRESULT hr = XDBoundary([&]() -> HRESULT {
      AnalyzePageDictionaries(page, m_keys.get());  // a dictionary that cannot be read defines nothing sure
      HRESULT r = m_ticketChain.SetPageTicket(page);
      IXMLDOMDocument2* ticket = nullptr;
      if (SUCCEEDED(r)) r = m_ticketChain.GetEffectiveTicket(0, &ticket);
      if (FAILED(r)) return r;
      // A page that cannot be judged is printed.
      if (FAILED(AnalyzePage(page, m_keys.get(), &blank))) blank = false;
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    if (blank) return S_OK;
  }
  HRESULT hr = ReleaseHeldParts();
  if (FAILED(hr)) return hr;
  hr = m_writer->SendFixedPage(page);
  if (SUCCEEDED(hr)) m_passedPage = true;
  return hr;
}

HRESULT CSaveBlankPaperFilter::OnEndOfParts() {
  // Only a job that printed nothing at all is cancelled; a last document without printed pages
  // is left out and the pages printed before it stay with the job.
  if (m_heldDocument && !m_passedPage) return XPS_E_PRINT_CANCELLED;
  m_heldDocument.Reset();
  // A sequence without documents is passed on as it came.
  if (!m_passedPage && !m_heldDocument) return ReleaseHeldParts();
  return S_OK;
}
