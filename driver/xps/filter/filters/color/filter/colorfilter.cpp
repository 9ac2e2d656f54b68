#include "colorfilter.h"

#include "failuredetail.h"

#include "colorpagerewrite.h"
#include "colorsettings.h"
#include "objbase.h"
#include "printticketaccessor.h"
#include "xdexception.h"

CColorManagementFilter::CColorManagementFilter() {
  VariantInit(&m_printerName);
  InitializeCriticalSection(&m_imageLock);
  // One unopened converter copied for every worker.
  const ColorConverter unopened;
  m_converters.reserve(m_workerCount);
  for (USHORT i = 0; i < m_workerCount; ++i) m_converters.emplace_back(unopened);
  m_colourSources.resize(m_workerCount);
  m_resourceLists.resize(m_workerCount);
}

CColorManagementFilter::~CColorManagementFilter() {
  DeleteCriticalSection(&m_imageLock);
  VariantClear(&m_printerName);
  m_profileName.Reset();
  m_colourSources.clear();
  m_converters.clear();
  m_cache.Clear();
}

bool CColorManagementFilter::ConvertsPages() const {
  return m_colorMatchingType == kMatchingTypeIcm && m_icmMethod == kIcmMethodHost && !m_profileName.Empty();
}

HRESULT CColorManagementFilter::ReadSettings() {
  HRESULT hr = m_propertyBag ? m_propertyBag->GetProperty(XPS_PROPERTY_PRINTER_NAME, &m_printerName) : E_UNEXPECTED;
  if (FAILED(hr)) return hr;
  IXMLDOMDocument2* ticket = nullptr;
  hr = m_ticketChain.GetEffectiveTicket(2, &ticket);
  if (FAILED(hr)) return hr;
  CPrintTicketAccessor accessor(ticket);
  hr = ReadColorOption(accessor, kIcmTargetTable, &m_icmTarget);
  if (FAILED(hr)) return hr;
  std::u16string name;
  hr = ReadIcmProfileName(accessor, &name);
  if (FAILED(hr)) return hr;
  if (name.empty()) m_profileName.Reset();
  else m_profileName = Bstr(name.data(), UINT(name.size()));
  hr = ReadColorOption(accessor, kColorMatchingTypeTable, &m_colorMatchingType);
  if (FAILED(hr)) return hr;
  hr = ReadColorOption(accessor, kIcmMethodTable, &m_icmMethod);
  if (FAILED(hr)) return hr;
  if (m_profileName.Empty()) return E_POINTER;
  hr = CheckPrinterProfile(name);
  if (FAILED(hr)) return hr;
  IntentCodeForTarget(m_icmTarget, &m_intentCode);
  return S_OK;
}

HRESULT CColorManagementFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  if (!sequence) return E_POINTER;
  // A failure (or an exception) while reading leaves the values read so far; the job goes on.
  HRESULT read = XDBoundary([&]() -> HRESULT {
    HRESULT hr = m_ticketChain.SetJobTicket(sequence);
    if (SUCCEEDED(hr)) hr = ReadSettings();
    return hr;
  });
  for (ColorConverter& c : m_converters) c.Configure(m_profileName.Get(), m_intentCode);
  for (ColourSourceSet& s : m_colourSources) s.Clear();  // made from the converters as they were
  // Only the profile check can fail once conversion is asked for: a name that is not a profile
  // of the colour folder would be read and copied into the package, so the job ends here.
  if (ConvertsPages() && FAILED(read)) return read;
  return m_writer->SendFixedDocumentSequence(sequence);
}

HRESULT CColorManagementFilter::SendPage(IFixedPage* page, std::vector<Bstr>* resources, void* worker) {
  if (!page || !resources) return E_POINTER;
  const USHORT index = worker ? *static_cast<const USHORT*>(worker) : 0;
  if (index >= m_workerCount) return E_INVALIDARG;
  if (!ConvertsPages()) return S_OK;
  ColorConverter& converter = m_converters[index];
  converter.SetPage(page);
  return ConvertPageColors(m_writer.Get(), page, &converter, &m_colourSources[index], &m_cache, &m_imageLock, resources);
}

HRESULT CColorManagementFilter::DispatchPart(IUnknown* part) {
  ComRef<IXpsDocument> xps;
  ComRef<IFixedDocumentSequence> sequence;
  ComRef<IFixedDocument> document;
  ComRef<IFixedPage> page;
  if (SUCCEEDED(part->QueryInterface(IID_IXpsDocument, xps.OutVoid())) && xps) return OnXpsDocument(xps.Get());
  if (SUCCEEDED(part->QueryInterface(IID_IFixedDocumentSequence, sequence.OutVoid())) && sequence)
    return OnFixedDocumentSequence(sequence.Get());
  if (SUCCEEDED(part->QueryInterface(IID_IFixedDocument, document.OutVoid())) && document)
    return OnFixedDocument(document.Get());
  if (SUCCEEDED(part->QueryInterface(IID_IFixedPage, page.OutVoid())) && page) {
    const USHORT worker = 0;
    std::vector<Bstr>& resources = m_resourceLists[worker];
    HRESULT hr = SendPage(page.Get(), &resources, const_cast<USHORT*>(&worker));
    if (SUCCEEDED(hr)) {
      // Parts the converted page no longer references leave it before it is sent.
      for (const Bstr& uri : resources) page->DeleteResource(uri.Get());
      hr = m_writer->SendFixedPage(page.Get());
    }
    resources.clear();
    return hr;
  }
  return m_writer->SendXpsUnknown(part);
}

STDMETHODIMP CColorManagementFilter::StartOperation() {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const bool comStarted = SUCCEEDED(hr);
  if (comStarted) {
    hr = XDBoundary([&] { return ConnectReaderWriter(); });
    if (SUCCEEDED(hr) && (!m_reader || !m_writer)) hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) hr = XDBoundary([&] { return LoadPerUserPrintTicket(); });
    if (SUCCEEDED(hr)) {
      for (;;) {
        if (InterlockedCompareExchange(&m_finished, 0, 0)) break;
        ComRef<IUnknown> part;
        hr = m_reader->GetXpsPart(part.Out());
        if (FAILED(hr) || !part) break;
        ClearPostedFailure();
        hr = XDBoundary([&] { return DispatchPart(part.Get()); });
        if (FAILED(hr)) {
          NameFailedPart(part.Get());
          break;
        }
      }
      if (SUCCEEDED(hr)) hr = XDBoundary([&] { return OnEndOfParts(); });
    }
  }
  // Every failure, also one connecting the reader and writer or loading the per-user ticket,
  // asks the pipeline to shut down, and a connected writer is closed: the next filter never
  // waits for parts that will not come.
  if (FAILED(hr)) {
    if (InterlockedCompareExchange(&m_finished, 0, 0)) hr = S_OK;
    else RequestShutdown(hr);
  }
  if (m_writer) m_writer->CloseSender();
  if (comStarted) CoUninitialize();
  NotifyFilterFinished();
  return hr;
}
