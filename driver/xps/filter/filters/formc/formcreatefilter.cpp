/*
 * Decides at the fixed document sequence whether the job is made into a form or sent on, and keeps
 * that choice in m_settings.create for the handlers that follow. The XPS document arrives before
 * the job ticket can be read, so it is held until the sequence settles the matter. Sequence,
 * document and page tickets enter m_ticketChain in that order, and the page's effective ticket
 * then gives BuildForm its paper and orientation.
 */
#include "formcreatefilter.h"

#include "formticket.h"

#include "failuredetail.h"
#include "papersizeinfo.h"
#include "whitebackground.h"
#include "winfile.h"
#include "xdexception.h"

namespace {

constexpr const WCHAR* kCreate = u"JobZVdmOverlayCreate";
constexpr const WCHAR* kFileName = kFormFileNameFeature;
constexpr const WCHAR* kFormName = kFormNameFeature;
constexpr const WCHAR* kRemoveBackground = kFormRemoveBackgroundFeature;
constexpr const WCHAR* kParentName = kFormParentNameProperty;
constexpr const WCHAR* kParentVersion = kFormParentVersionProperty;
constexpr const WCHAR* kOwner = kFormOwnerProperty;
constexpr const WCHAR* kOrientation = u"PageZVdmPaperOrientation";
constexpr int kPageLevel = 0;

// A null BSTR becomes an empty string, so the result can be compared without a null test.
std::u16string Text(const Bstr& b) { return std::u16string(b.Get() ? b.Get() : u"", b.Length()); }

}  // namespace

HRESULT ReadOverlayOwner(CPrintTicketAccessor& ticket, std::u16string* owner) {
  if (!owner) return E_POINTER;
  owner->clear();
  return ReadFormTicketText([&](BSTR* v) { return ticket.GetPrivatePropertyValue(kOwner, v); }, owner);
}

// The settings are reset first, so a failed read leaves no values from an earlier job. Each read
// runs only while those before it succeeded.
HRESULT ReadFormCreateSettings(CPrintTicketAccessor& ticket, FormCreateSettings* settings) {
  if (!settings) return E_POINTER;
  *settings = FormCreateSettings();
  std::u16string create, remove, version, name;
  HRESULT hr = ReadFormTicketText([&](BSTR* v) { return ticket.GetPrivateOptionName(kCreate, v); }, &create);
  if (SUCCEEDED(hr)) hr = ReadFormTicketText([&](BSTR* v) { return ticket.GetOptionPropertyValue(kFileName, u"Ref", v); }, &settings->formFileName);
  if (SUCCEEDED(hr)) hr = ReadFormTicketText([&](BSTR* v) { return ticket.GetPrivateOptionName(kRemoveBackground, v); }, &remove);
  if (SUCCEEDED(hr)) hr = ReadFormTicketText([&](BSTR* v) { return ticket.GetPrivatePropertyValue(kParentVersion, v); }, &version);
  if (SUCCEEDED(hr)) hr = ReadFormTicketText([&](BSTR* v) { return ticket.GetPrivatePropertyValue(kParentName, v); }, &name);
  if (FAILED(hr)) return hr;
  // Only ASCII letters are raised, which is enough for the comparisons with POWERPNT.EXE:
  // "PowerPnt.exe" and "powerpnt.exe" both match afterwards.
  for (auto& c : name)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  // The match is exact: an absent entry or "On" leaves the setting off.
  settings->create = create == u"ON";
  settings->removeWhiteBackground = remove == u"ON";
  settings->parentProcessName = name;
  // The version text counts only when the parent process is POWERPNT.EXE; it is not consulted for
  // another program.
  settings->version12 = name == u"POWERPNT.EXE" && WhiteBackgroundDetector::IsPresentationVersion12(version);
  return ReadFormTicketText([&](BSTR* v) { return ticket.GetOptionPropertyValue(kFormName, u"Ref", v); }, &settings->formName);
}

CFormCreateFilter::CFormCreateFilter() = default;
CFormCreateFilter::~CFormCreateFilter() = default;

HRESULT CFormCreateFilter::MapHandlerResult(HRESULT hr) const {
  // A failure is reported as the failure it is, with its reason, whether or not a form is being
  // made: a job that asked for a form and got none must not read as one that ended on purpose.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CFormCreateFilter::OnXpsDocument(IXpsDocument* document) {
  if (!document) return E_POINTER;
  // Sending it now could not be undone if the sequence's ticket then asks for a form.
  m_heldDocument = ComRef<IXpsDocument>(document);  // until the job's settings are known
  return S_OK;
}

HRESULT CFormCreateFilter::HandleSequence(IFixedDocumentSequence* sequence) {
  IXMLDOMDocument2* ticket = nullptr;
  HRESULT hr = ReceiveFormJobTicket(m_ticketChain, sequence, kCreate, &ticket);
  if (FAILED(hr)) return hr;
  // Without a ticket the defaults stand, create is FALSE and the job passes through.
  if (ticket) {
    CPrintTicketAccessor accessor(ticket);
    std::u16string owner;
    hr = ReadOverlayOwner(accessor, &owner);
    if (FAILED(hr)) return hr;
    if (owner == u"Printer") {
      m_settings.create = FALSE;  // the device makes the form
    } else {
      hr = ReadFormCreateSettings(accessor, &m_settings);
      if (FAILED(hr)) return PostPartFailure(hr, sequence, u"the overlay form settings of the job ticket cannot be read");
      // Checked here, before any page arrives, so the failure names the missing ticket entry and
      // not a later file error.
      if (m_settings.create && m_settings.formFileName.empty())
        return PostPartFailure(E_FAIL, sequence, u"the job asks for an overlay form to be made but its ticket names no form file "
                                                 u"(JobZVdmOverlayFileName)");
    }
  }
  if (m_settings.create) {
    // The held document is released unsent; from here on the document and page handlers send
    // nothing downstream either.
    m_heldDocument = ComRef<IXpsDocument>();
    return S_OK;
  }
  // The document has to go out ahead of its sequence, which restores the order in which the two
  // were received.
  if (m_heldDocument) {
    hr = m_writer->SendXpsDocument(m_heldDocument.Get());
    m_heldDocument = ComRef<IXpsDocument>();
    if (FAILED(hr)) return hr;
  }
  return m_writer->SendFixedDocumentSequence(sequence);
}

HRESULT CFormCreateFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  if (!sequence) return E_POINTER;
  return MapHandlerResult(XDBoundary([&] { return HandleSequence(sequence); }));
}

HRESULT CFormCreateFilter::OnFixedDocument(IFixedDocument* document) {
  if (!document) return E_POINTER;
  HRESULT hr = XDBoundary([&]() -> HRESULT {
    // The ticket joins the chain even when the job is sent on; when a form is made, the page's
    // effective ticket is built upon it.
    HRESULT r = m_ticketChain.SetDocumentTicket(document);
    if (FAILED(r) || m_settings.create) return r;
    return m_writer->SendFixedDocument(document);
  });
  return MapHandlerResult(hr);
}

// Returns null when there is no property bag or the property has another type; BuildFormFromPage
// then refuses with E_ACCESSDENIED. The handle is borrowed from the bag and is not closed here.
HANDLE CFormCreateFilter::UserToken() const {
  if (!m_propertyBag) return nullptr;
  VARIANT v;
  VariantInit(&v);
  HANDLE token = nullptr;
  if (SUCCEEDED(m_propertyBag->GetProperty(XPS_PROPERTY_USER_SECURITY_TOKEN, &v)) && v.vt == (VT_BYREF | VT_UI1))
    token = static_cast<HANDLE>(v.byref);
  return token;
}

HRESULT CFormCreateFilter::BuildForm(IFixedPage* page) {
  // The page's ticket must be in the chain before the effective ticket is asked for, or the paper
  // and orientation would not reflect this page.
  HRESULT hr = m_ticketChain.SetPageTicket(page);
  IXMLDOMDocument2* ticket = nullptr;
  if (SUCCEEDED(hr)) hr = m_ticketChain.GetEffectiveTicket(kPageLevel, &ticket);
  if (FAILED(hr)) return hr;
  CPrintTicketAccessor accessor(ticket);
  // Only the page's own paper goes into the form's header.
  PaperSizeInfo paper;
  hr = ReadPagePaperSize(&accessor, &paper);
  if (FAILED(hr)) return PostPartFailure(hr, page, u"the page's ticket gives no paper size for the form");
  Bstr orientation;
  hr = accessor.GetPrivateOptionName(kOrientation, orientation.Out());
  if (FAILED(hr))  // no orientation, no form
    return PostPartFailure(hr, page, u"the page's ticket gives no paper orientation (PageZVdmPaperOrientation) for the form");
  WCHAR temp[246];
  DWORD length = GetTempPathW(246, temp);
  // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small. With
  // room for 246 characters, 245 plus the terminator is the longest path that fits.
  if (length == 0 || length > 245) return PostPartFailure(E_FAIL, page, u"no temporary folder for the form");
  FormJobData job;
  job.formFileName = m_settings.formFileName;
  job.formName = m_settings.formName;
  job.removeWhiteBackground = IsWhiteBackgroundRemovalRequested();
  job.version12 = m_settings.version12 != FALSE;
  job.paperWidth = paper.width;
  job.paperLength = paper.height;
  // Any orientation other than exactly "Landscape" is recorded as not landscape.
  job.landscape = Text(orientation) == u"Landscape";
  hr = BuildFormFromPage(job, UserToken(), page);
  // A reason already posted deeper down, such as a reference that names no resource, is more exact
  // and is kept; this general one fills in when there is none.
  if (FAILED(hr) && PostedReason().empty())
    return PostPartFailure(hr, page, u"the page could not be made into the form " + m_settings.formFileName);
  return hr;
}

HRESULT CFormCreateFilter::OnFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  // In a job that is sent on, each page takes this path; the job end below is reached only when a
  // form was made.
  if (!m_settings.create) return MapHandlerResult(m_writer->SendFixedPage(page));
  // Written or not, the job ends after its first page; a form that was not written leaves any
  // older form file of that name as it was, and the job fails with the reason. A form written
  // ends the job on purpose: nothing is printed.
  HRESULT hr = XDBoundary([&] { return BuildForm(page); });
  if (FAILED(hr)) return hr;
  return PostJobEndedByFilter(u"", u"the page was made into the overlay form " + m_settings.formFileName +
                                                    u"; nothing is printed");
}
