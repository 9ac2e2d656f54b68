/*
 * Puts a stored form on the selected pages of a job and sends everything on to the writer. The
 * sequence handler comes first: it reads the settings from the job ticket and creates one or two
 * form archives, which the page handler relies on. Each page is counted, matched with a form,
 * composed in memory and only then rewritten. Within ComposePage, E_FAIL means that the page is
 * sent on without the form, while a failure such as cancellation or lack of memory ends the page's
 * handling and is returned.
 */
#include "formprintfilter.h"

#include <string>

#include "featureowner.h"
#include "formoverlayrewriter.h"
#include "formticket.h"
#include "pagerewriter.h"
#include "printticketaccessor.h"
#include "winfile.h"
#include "xdexception.h"

namespace {

constexpr const WCHAR* kPrintFeature = u"JobZVdmOverlayPrint";

// The page's new markup, held until the whole page is composed.
struct MemoryStream final : ComObject<IPrintWriteStream, IID_IPrintWriteStream> {
  std::string bytes;
  STDMETHODIMP WriteBytes(const void* buffer, ULONG count, ULONG* written) override {
    if (!buffer || !written) return E_POINTER;
    try {
      bytes.append(static_cast<const char*>(buffer), count);
    } catch (const std::bad_alloc&) {
      *written = 0;
      // The exception is turned into a result here, so it does not pass through the COM-style
      // call, and the count tells the caller that nothing was stored.
      return E_OUTOFMEMORY;
    }
    *written = count;
    return S_OK;
  }
  // Closing keeps the bytes, because ComposePage reads them after the parse.
  STDMETHODIMP_(void) Close() override {}
};

}  // namespace

CFormPrintFilter::CFormPrintFilter() = default;
CFormPrintFilter::~CFormPrintFilter() = default;

FormArchive* CFormPrintFilter::SelectFormForPage(LONG pageNumber) const {
  if (pageNumber != 1 && m_settings.secondForm) return m_form2.get();
  return m_form1.get();
}

HRESULT CFormPrintFilter::ReadUserToken() {
  if (!m_propertyBag) return E_PENDING;
  VARIANT v;
  VariantInit(&v);
  HRESULT hr = m_propertyBag->GetProperty(XPS_PROPERTY_USER_SECURITY_TOKEN, &v);
  if (FAILED(hr)) return hr;
  // A value of another type names no token: the forms are then not read.
  m_token = v.vt == (VT_BYREF | VT_UI1) ? static_cast<HANDLE>(v.byref) : nullptr;
  return S_OK;
}

HRESULT CFormPrintFilter::HandleSequence(IFixedDocumentSequence* sequence) {
  IXMLDOMDocument2* ticket = nullptr;
  HRESULT hr = ReceiveFormJobTicket(m_ticketChain, sequence, kPrintFeature, &ticket);
  if (FAILED(hr)) return hr;
  if (ticket) {
    CPrintTicketAccessor accessor(ticket);
    hr = ReadFeatureOwner(accessor, kFormOwnerProperty, &m_settings.owner);
    if (SUCCEEDED(hr)) hr = ReadFormPrintSettings(accessor, &m_settings);
    if (FAILED(hr)) return hr;
    if (m_settings.owner == u"Printer") m_settings.print = FALSE;  // the device prints the form
  }
  // An archive that already exists is kept, so a later sequence does not replace the form.
  if (m_settings.print && !m_form1) {
    hr = ReadUserToken();
    if (FAILED(hr)) return hr;
    WCHAR temp[246];
    DWORD length = GetTempPathW(246, temp);
    // On success GetTempPathW returns the length without the terminator, at most 245 here; a
    // larger value is the buffer size it would need, and zero is a failure.
    if (length == 0 || length > 245) return E_FAIL;
    FormArchiveDescription description;
    description.placement = m_settings.placement;
    description.formFileName = m_settings.formFileName;
    description.formName = m_settings.formName;
    description.removeWhiteBackground = m_settings.removeWhiteBackground;
    description.version12 = m_settings.version12;
    m_form1 = std::make_unique<FormArchive>(description, std::u16string(temp, length), m_token);
    if (m_settings.secondForm) {
      description.formFileName = m_settings.secondFormFileName;
      m_form2 = std::make_unique<FormArchive>(description, std::u16string(temp, length), m_token);
    }
  }
  return m_writer->SendFixedDocumentSequence(sequence);
}

HRESULT CFormPrintFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  if (!sequence) return E_POINTER;
  return XDBoundary([&] { return HandleSequence(sequence); });
}

HRESULT CFormPrintFilter::ComposePage(IFixedPage* page, FormArchive* form) {
  HRESULT hr = form->Load();
  if (FAILED(hr)) return E_FAIL;
  const FormArchiveDescription& d = form->Description();
  ComRef<MemoryStream> composed(new MemoryStream(), false);
  ComRef<IPrintReadStream> original;
  hr = page->GetStream(original.Out());
  if (FAILED(hr) || !original) return E_FAIL;
  // The whole page is composed before the page object is changed, so a parse error halfway leaves
  // nothing to undo.
  hr = XDBoundary([&]() -> HRESULT {
    ComRef<CFormOverlayRewriter> rewriter(
        new CFormOverlayRewriter(composed.Get(), form, d.placement, d.removeWhiteBackground != FALSE, d.version12 != FALSE), false);
    return ParseMarkup(original.Get(), rewriter.Get());
  });
  // These two are passed on as they are; turning them into E_FAIL would make the caller carry on
  // with the page.
  if (hr == XPS_E_PRINT_CANCELLED || hr == E_OUTOFMEMORY) return hr;
  // A page that could not be composed goes on as it came, whole.
  if (FAILED(hr) || composed->bytes.empty()) return E_FAIL;
  // The parts are attached before the markup that refers to them is replaced.
  hr = form->AttachParts(m_writer.Get(), page, &m_fontPartCache);
  if (FAILED(hr)) return E_FAIL;
  ComRef<IPrintWriteStream> target;
  hr = page->GetWriteStream(target.Out());
  if (SUCCEEDED(hr) && !target) hr = E_FAIL;
  size_t at = 0;
  while (SUCCEEDED(hr) && at < composed->bytes.size()) {
    // Blocks of at most 64 KB: 150000 bytes go out as 65536, 65536 and 18928. A short write counts
    // as a failure, since the next block would leave a gap.
    ULONG chunk = static_cast<ULONG>(std::min<size_t>(composed->bytes.size() - at, 65536));
    ULONG written = 0;
    hr = target->WriteBytes(composed->bytes.data() + at, chunk, &written);
    if (SUCCEEDED(hr) && written != chunk) hr = E_FAIL;
    at += chunk;
  }
  if (FAILED(hr)) {
    // Not closed, so the page keeps its markup; nor does it keep the form's parts.
    form->DetachParts(page);
    return hr == XPS_E_PRINT_CANCELLED ? hr : E_FAIL;
  }
  target->Close();
  return S_OK;
}

HRESULT CFormPrintFilter::OnFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  ++m_pageCount;  // every page of the job, across its documents
  if (m_settings.print) {
    FormArchive* form = SelectFormForPage(m_pageCount);
    if (!form) return E_POINTER;
    if (IsPageSelected(m_settings.pages, m_pageCount) && form->IsValid()) {
      HRESULT hr = XDBoundary([&] { return ComposePage(page, form); });
      // E_FAIL falls through to the send below, so the page is still printed, without the form.
      if (FAILED(hr) && hr != E_FAIL) return hr;
    }
  }
  return m_writer->SendFixedPage(page);
}
