/*
 * Takes the private entries out of the print tickets of the sequence, the documents and the pages,
 * then sends each part on. The sequence has to come first: its effective ticket sets m_enabled,
 * which the document and page handlers follow. A ticket is loaded from the part, edited and set
 * back before the part is sent. The job ticket may also get a new JobName from the spooler. An
 * error in the cleaning is returned and the part is not sent.
 */
#include "cleanupfilter.h"

#include "objbase.h"
#include "partnamer.h"
#include "printticketaccessor.h"
#include "printticketchain.h"
#include "ticketcleanup.h"
#include "winprocess.h"
#include "winspool.h"
#include "xdexception.h"

namespace {
constexpr const char16_t* kPartTag = u"CleanUp";

// The job id as the bag holds it (any unsigned or signed integer variant).
bool JobIdOf(const VARIANT& v, DWORD* id) {
  // A signed id keeps its bits, so -1 becomes 0xFFFFFFFF. With another variant type the id is left
  // unset and the caller must not use it.
  switch (v.vt) {
    case VT_UI4: *id = v.ulVal; return true;
    case VT_I4: *id = static_cast<DWORD>(v.lVal); return true;
    case VT_UINT: *id = v.uintVal; return true;
    case VT_INT: *id = static_cast<DWORD>(v.intVal); return true;
    default: return false;
  }
}
}  // namespace

CCleanUpFilter::~CCleanUpFilter() = default;

// Loads the ticket attached to this part alone, with nothing merged in from other levels. A
// successful call that yields no ticket is reported as kTicketNotFound.
template <class Part>
HRESULT CCleanUpFilter::LoadOwnTicket(Part* part, IXMLDOMDocument2** ticket) {
  ComRef<IPartPrintTicket> own;
  HRESULT hr = part->GetPrintTicket(own.Out());
  if (FAILED(hr)) return hr;
  if (!own) return kTicketNotFound;
  ComRef<IPrintReadStream> stream;
  hr = own->GetStream(stream.Out());
  if (FAILED(hr)) return hr;
  hr = CPrintTicketChain::LoadDocument(stream.Get(), ticket, true);
  // Load errors become E_FAIL, so that a damaged ticket cannot reach the callers as
  // kTicketNotFound and be passed over as absent.
  return FAILED(hr) ? E_FAIL : hr;
}

template <class Part>
HRESULT CCleanUpFilter::CleanPartTicket(Part* part) {
  ComRef<IXMLDOMDocument2> ticket;
  HRESULT hr = LoadOwnTicket(part, ticket.Out());
  if (hr == kTicketNotFound) return S_OK;  // nothing to clean
  if (FAILED(hr)) return hr;
  std::u16string name;
  hr = PartNamer(kPartTag).MakeXmlPartName(PartKindPrintTicket, &name);
  if (FAILED(hr)) return hr;
  {
    CPrintTicketAccessor accessor(ticket.Get());
    // Entries go before declarations, because a declaration can become unused through their
    // removal.
    hr = StripPrivateEntries(accessor);
    if (SUCCEEDED(hr)) hr = DropUnusedPrivateDeclarations(accessor);
    if (FAILED(hr)) return hr;
  }
  // Set anew even when nothing was removed.
  if constexpr (std::is_same_v<Part, IFixedPage>) return SetPagePrintTicket(ticket.Get(), name.c_str(), part);
  else return SetDocumentPrintTicket(ticket.Get(), name.c_str(), part);
}

HRESULT CCleanUpFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  if (!sequence) return E_POINTER;
  HRESULT hr = XDBoundary([&]() -> HRESULT {
    HRESULT r = m_ticketChain.SetJobTicket(sequence);
    IXMLDOMDocument2* effective = nullptr;
    if (SUCCEEDED(r)) r = m_ticketChain.GetEffectiveTicket(2, &effective);
    if (r == kTicketNotFound) return S_FALSE;  // nothing to read: the sequence goes on as it is
    if (FAILED(r)) return r;
    {
      CPrintTicketAccessor settings(effective);
      r = ReadCleanUpEnabled(settings, &m_enabled);
      if (FAILED(r)) return r;
    }
    // S_FALSE is a success code, so the check after the lambda lets the sequence go on unchanged.
    if (!m_enabled) return S_FALSE;

    // The setting came from the effective ticket, but the edit is made on the sequence's own one,
    // so merged values are not written into it.
    ComRef<IXMLDOMDocument2> ticket;
    r = LoadOwnTicket(sequence, ticket.Out());
    if (r == kTicketNotFound) return S_FALSE;
    if (FAILED(r)) return r;
    std::u16string name;
    r = PartNamer(kPartTag).MakeXmlPartName(PartKindPrintTicket, &name);
    if (FAILED(r)) return r;
    CPrintTicketAccessor accessor(ticket.Get());
    // Read from the ticket as it came, before anything is removed; absent means Auto and OFF.
    LONG mode = JobNameAuto, popup = PopupDocNameOff;
    ReadJobNameMode(accessor, &mode);
    ReadPopupDocNameDlg(accessor, &popup);
    r = StripPrivateEntries(accessor);
    if (FAILED(r)) return r;
    // Asks for exactly S_OK: another success code from StripPrivateEntries, such as S_FALSE,
    // leaves JobName alone, as do a custom name and the popup setting.
    if (r == S_OK && mode != JobNameCustom && popup != PopupDocNameOn) {
      std::u16string document;
      // A name the spooler cannot give, or one that is empty once cut, keeps the old JobName.
      if (SUCCEEDED(GetSpoolerDocumentName(&document))) {
        CutJobName(&document);
        if (!document.empty()) {
          r = WriteJobName(accessor, document);
          if (FAILED(r)) return r;
        }
      }
    }
    r = DropUnusedPrivateDeclarations(accessor);
    if (FAILED(r)) return r;
    return SetDocumentPrintTicket(ticket.Get(), name.c_str(), sequence);
  });
  if (FAILED(hr)) return hr;
  return m_writer->SendFixedDocumentSequence(sequence);
}

HRESULT CCleanUpFilter::OnFixedDocument(IFixedDocument* document) {
  if (!document) return E_POINTER;
  if (m_enabled) {
    HRESULT hr = XDBoundary([&] { return CleanPartTicket(document); });
    if (FAILED(hr)) return hr;
  }
  return m_writer->SendFixedDocument(document);
}

HRESULT CCleanUpFilter::OnFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  if (m_enabled) {
    HRESULT hr = XDBoundary([&] { return CleanPartTicket(page); });
    if (FAILED(hr)) return hr;
  }
  return m_writer->SendFixedPage(page);
}

HRESULT CCleanUpFilter::GetSpoolerDocumentName(std::u16string* name) {
  if (!name) return E_POINTER;
  if (!m_propertyBag) return E_UNEXPECTED;
  VARIANT printer, job;
  VariantInit(&printer);
  VariantInit(&job);
  HRESULT hr = m_propertyBag->GetProperty(XPS_PROPERTY_PRINTER_HANDLE, &printer);
  if (SUCCEEDED(hr)) hr = m_propertyBag->GetProperty(XPS_PROPERTY_PRINT_JOB_ID, &job);
  HANDLE handle = nullptr;
  DWORD id = 0;
  if (SUCCEEDED(hr)) {
    // Taken out before the variants are cleared. VariantClear does not free what a VT_BYREF
    // variant points to, so the handle stays usable.
    handle = printer.vt == (VT_BYREF | VT_UI1) ? static_cast<HANDLE>(printer.byref) : nullptr;
    if (!handle || !JobIdOf(job, &id)) hr = E_INVALIDARG;
  }
  VariantClear(&printer);
  VariantClear(&job);
  if (FAILED(hr)) return hr;
  DWORD needed = 0;
  // Called without a buffer just to learn the size, so its failure is expected and ignored.
  GetJobW(handle, id, 2, nullptr, 0, &needed);
  if (needed == 0) return E_FAIL;
  BYTE* buffer = static_cast<BYTE*>(CoTaskMemAlloc(needed));
  if (!buffer) return E_OUTOFMEMORY;
  memset(buffer, 0, needed);
  // Fails if the job data has outgrown the buffer since the first call; the caller then keeps the
  // old JobName.
  hr = GetJobW(handle, id, 2, buffer, needed, &needed) ? S_OK : E_FAIL;
  if (SUCCEEDED(hr)) {
    const JOB_INFO_2W* info = reinterpret_cast<const JOB_INFO_2W*>(buffer);
    hr = XDBoundary([&]() -> HRESULT {
      // pDocument points into the buffer, so the text is copied before the buffer is freed.
      if (!info->pDocument) return E_FAIL;
      *name = info->pDocument;
      return S_OK;
    });
  }
  CoTaskMemFree(buffer);
  return hr;
}
