/*
 * Turns colours black while pages pass through, if the job ticket asks for it. The sequence
 * callback reads the settings into m_enabled and m_target, so it has to come before the pages.
 * Each page then goes through one shared processor, which creates a rewriter per part, and is sent
 * on only when that succeeded.
 */
#include "blackfilter.h"

#include <new>

#include "winprocess.h"
#include "xdexception.h"

// The element is ignored at this stage; RewriteAttribute weighs it later through BlackRuleApplies.
bool CBlackPageRewriter::ExaminesAttribute(std::string_view, std::string_view name) {
  return name == "Fill" || name == "Stroke" || name == "Color";
}

HRESULT CBlackPageRewriter::RewriteAttribute(std::u16string_view element, std::u16string_view name, const std::u16string& value,
                                             std::u16string* newValue, bool* changed) {
  *changed = false;
  if (!BlackRuleApplies(m_blackTarget, element, name)) return S_OK;
  // The rule turns a colour the same way wherever it reaches it: a page's repeated colours are
  // classified and formatted once.
  auto known = m_converted.find(value);
  // The key is the colour text alone, and nullopt records a colour that stays, so that answer is
  // reused too. With Fill "#FF000080" on 50 paths of a part, ConvertColorToBlack runs for the
  // first and the other 49 take the stored result. A failed conversion is not stored.
  if (known == m_converted.end()) {
    std::u16string made;
    bool turned = false;
    HRESULT hr = ConvertColorToBlack(name, value, &made, &turned);
    if (FAILED(hr)) return hr;
    known = m_converted.emplace(value, turned ? std::optional<std::u16string>(std::move(made)) : std::nullopt).first;
  }
  if (known->second) {
    *newValue = *known->second;
    *changed = true;
  }
  return S_OK;
}

CPageMarkupRewriter* CBlackPageProcessor::NewRewriter(IPrintWriteStream* target, const std::u16string& pageUri,
                                                      const std::u16string& partUri) {
  return new CBlackPageRewriter(target, pageUri, partUri, &Renames(), m_target);
}

CPrintWithBlackFilter::~CPrintWithBlackFilter() = default;

HRESULT CPrintWithBlackFilter::ReadSettings() {
  BOOL named = FALSE;
  HRESULT hr = m_ticketChain.FindFeatureInReceivedTicket(kPrintWithBlackFeature, 2, &named);
  // When the feature is merely absent, hr is a success code and the job goes on with m_enabled as
  // it was, FALSE by default.
  if (FAILED(hr) || !named) return hr;  // not asked for by this job: the settings stay
  IXMLDOMDocument2* ticket = nullptr;
  hr = m_ticketChain.GetEffectiveTicket(2, &ticket);
  if (FAILED(hr)) return hr;
  CPrintTicketAccessor accessor(ticket);
  std::u16string owner;
  hr = ReadPrintWithBlackOwner(accessor, &owner);
  if (FAILED(hr)) return hr;
  if (owner == u"Printer") {
    m_enabled = FALSE;  // the device prints with black itself
    return S_OK;
  }
  return ReadPrintWithBlackSettings(accessor, &m_enabled, &m_target);
}

HRESULT CPrintWithBlackFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  if (!sequence) return E_POINTER;
  HRESULT hr = m_ticketChain.SetJobTicket(sequence);
  if (FAILED(hr)) return hr;
  hr = XDBoundary([&] { return ReadSettings(); });
  if (FAILED(hr)) return hr;
  return m_writer->SendFixedDocumentSequence(sequence);
}

HRESULT CPrintWithBlackFilter::OnFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  if (m_enabled) {
    HRESULT hr = XDBoundary([&]() -> HRESULT {
      HRESULT r = m_ticketChain.SetPageTicket(page);
      IXMLDOMDocument2* ticket = nullptr;
      if (SUCCEEDED(r)) r = m_ticketChain.GetEffectiveTicket(0, &ticket);
      if (FAILED(r)) return r;
      // Built at the first page that needs it, because the constructor takes the target that
      // ReadSettings found. Later pages reuse the same processor.
      if (!m_processor) {
        m_processor.reset(new (std::nothrow) CBlackPageProcessor(&m_fontPartCache, m_writer.Get(), m_enabled, m_target));
        if (!m_processor) return E_OUTOFMEMORY;
      }
      r = m_processor->ProcessPage(page);
      // The detail goes to the debugger output only; the caller still gets the failure code and
      // the page is not sent.
      if (FAILED(r) && !m_processor->FailureDetail().empty()) {
        std::u16string message = u"QXVFLBLK: " + m_processor->FailureDetail() + u"\n";
        OutputDebugStringW(message.c_str());
      }
      return r;
    });
    if (FAILED(hr)) return hr;
  }
  return m_writer->SendFixedPage(page);
}
