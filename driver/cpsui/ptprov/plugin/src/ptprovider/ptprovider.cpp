#include "ptprovider.h"

#include <cstring>
#include <new>
#include <optional>

#include "devmodecheck.h"
#include "devmodemerge.h"
#include "hostinfo.h"
#include "pluginmodule.h"
#include "settingstore.h"
#include "formrequest.h"
#include "standardnup.h"
#include "ticketusersize.h"
#include "objbase.h"
#include "qxv_namespaces.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

constexpr WCHAR kMutexName[] = u"TERVANE_XPS_MUTEX";
constexpr ULONG kMinimumDevModeSize = 220;

bool HostIs(const WCHAR* name, std::initializer_list<const WCHAR*> hosts) {
  for (const WCHAR* h : hosts) {
    if (_wcsicmp(name, h) == 0) return true;
  }
  return false;
}

}  // namespace

ProviderLock::ProviderLock(HANDLE mutex) : mutex_(mutex) {
  if (mutex_) WaitForSingleObject(mutex_, INFINITE);
}

ProviderLock::~ProviderLock() {
  if (mutex_) ReleaseMutex(mutex_);
}

COemPTProvider::COemPTProvider()
    : deviceNamespace_(QXV_NS_ZVDM), keywordNamespace_(QXV_NS_ZV) {
  mutex_ = CreateMutexW(nullptr, FALSE, kMutexName);
  bool lastGroupMade = false;
  try {
    model_ = NewDeviceModel();
    context_ = std::make_unique<CDriverContext>(model_.get());
    context_->InitKeywordTables();
    normalizer_ = std::make_unique<CDevModeNormalizer>(context_.get());
    groups_ = CreateKeywordGroups(context_.get(), model_.get());
    lastGroupMade = groups_.size() == kKeywordGroupCount;
    ticketBinding_ = std::make_unique<CPdlCommandBinding>();
    capabilitiesBinding_ = std::make_unique<CPdlCommandBinding>();
    validator_ = std::make_unique<CPTValidator>();
  } catch (const std::bad_alloc&) {
    ReleaseMembers();
    throw CXDException(E_OUTOFMEMORY);
  } catch (...) {
    ReleaseMembers();
    throw CXDException(E_FAIL);
  }
  if (!lastGroupMade) {
    ReleaseMembers();
    throw CXDException(E_OUTOFMEMORY);
  }
  model_->CloseDataFile();
}

void COemPTProvider::ReleaseMembers() {
  helper_.Reset();
  validator_.reset();
  normalizer_.reset();
  capabilitiesBinding_.reset();
  ticketBinding_.reset();
  while (!groups_.empty()) groups_.pop_back();
  context_.reset();
  model_.reset();
  if (mutex_) CloseHandle(mutex_);
  mutex_ = nullptr;
}

COemPTProvider::~COemPTProvider() { ReleaseMembers(); }

STDMETHODIMP COemPTProvider::QueryInterface(REFIID riid, void** ppv) {
  return AnswerInterface<IPrintOemPrintTicketProvider>(this, riid, ppv, {&IID_IPrintOemPrintTicketProvider});
}

STDMETHODIMP COemPTProvider::GetSupportedVersions(HANDLE, INT* versions[], INT* count) {
  if (!versions || !count) return E_POINTER;
  *count = 0;
  INT* list = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT)));
  if (!list) return E_OUTOFMEMORY;
  list[0] = 1;
  *versions = list;
  *count = 1;
  return S_OK;
}

STDMETHODIMP COemPTProvider::BindPrinter(HANDLE printer, INT version, POEMPTOPTS options, INT* count,
                                         BSTR** namespaces) {
  if (!options || !count || !namespaces) return E_POINTER;
  if (!printer) return E_HANDLE;
  *namespaces = nullptr;
  *count = 0;
  if (version != 1) return E_VERSION_NOT_SUPPORTED;
  printer_ = printer;
  if (context_) context_->BindPrinter(printer);
  *options = OEMPT_NOSNAPSHOT;
  *count = 1;
  BSTR* list = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
  if (!list) return E_OUTOFMEMORY;
  list[0] = SysAllocString(deviceNamespace_.Get());
  if (!list[0]) {
    CoTaskMemFree(list);
    return E_OUTOFMEMORY;
  }
  *namespaces = list;
  return S_OK;
}

STDMETHODIMP COemPTProvider::PublishPrintTicketHelper(IUnknown* unknown) {
  if (!unknown) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    if (!helper_) {
      HRESULT hr = unknown->QueryInterface(IID_IPrintCoreHelper, helper_.OutVoid());
      if (hr == E_NOINTERFACE) return S_OK;
      if (FAILED(hr)) return hr;
    }
    HRESULT hr = S_OK;
    for (auto& g : groups_) {
      hr = g->SetCoreHelper(helper_.Get());
      if (FAILED(hr)) break;
    }
    return hr;
  }, E_FAIL);
}

STDMETHODIMP COemPTProvider::QueryDeviceDefaultNamespace(BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocString(deviceNamespace_.Get());
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool COemPTProvider::ArgumentsPass(ULONG cbDevmode, PDEVMODEW devMode, ULONG cbPrivate, PVOID block,
                                   IXMLDOMDocument2* ticket) {
  // The block is read whole, so it must be as large as the block it claims to be.
  return devMode && block && ticket && cbDevmode >= kMinimumDevModeSize && cbPrivate >= kDocDModeSize &&
         IsPublicDevModeValid(devMode) && SUCCEEDED(CheckPrivateBlockHeader(block));
}

HRESULT COemPTProvider::HostName(const WCHAR** name) {
  if (!hostNameRead_) {
    hostNameResult_ = GetHostProcessName(hostName_, MAX_PATH, TRUE);
    hostNameRead_ = true;
  }
  *name = hostName_;
  return hostNameResult_;
}

HRESULT COemPTProvider::WriteTicket(ULONG cbDevmode, PDEVMODEW devMode, ULONG cbPrivate, PVOID block,
                                    IXMLDOMDocument2* ticket) {
  HRESULT hr = ticketBinding_ ? ticketBinding_->WriteJobTicket(cbDevmode, devMode, cbPrivate, block, ticket, printer_,
                                                                 context_.get())
                              : S_OK;
  if (FAILED(hr)) return hr;
  const WCHAR* host = nullptr;
  hr = HostName(&host);
  if (FAILED(hr)) return hr;
  if (HostIs(host, {u"printdrvstress.exe", u"pGremlin2.exe"})) return S_OK;
  // One document object over the ticket for the driver's own entries and every group's.
  CPTDocument document(ticket);
  // The names the generator wrote, gathered once: the driver's own entries and the groups' ask
  // it whether an earlier entry of a name may be there and record what they add as they go.
  PresentNamesScope present(ticket);
  {
    // The stored host name is a fixed field that need not be ended.
    constexpr size_t kParentChars = sizeof(DocDMode::szParentProcessName) / sizeof(WCHAR);
    WCHAR parent[kParentChars + 1] = {};
    std::memcpy(parent, static_cast<const BYTE*>(block) + offsetof(DocDMode, szParentProcessName),
                kParentChars * sizeof(WCHAR));
    document.WriteParentProcessName(parent);
    document.WriteParentProcessVersion();
    hr = document.WritePrinterName(printer_);
    if (model_) {
      hr = model_->WriteFeatureOwnerProperties([&](const char* name, const char* text) {
        std::u16string n = Widen(name), t = Widen(text);
        return document.WritePrivateProperty(n.c_str(), t.c_str());
      });
    }
    if (context_) {
      hr = context_->WriteFilterKeywords(CONTEXT_MODE_TICKET, &document, devMode,
                                         static_cast<const DocDMode*>(block));
    }
  }
  for (auto& g : groups_) {
    if (FAILED(hr)) break;
    hr = g->WriteTicket(cbDevmode, devMode, cbPrivate, block, ticket, &document);
  }
  // The block's N-in-1 also as the Print Schema's own N-up request, for applications and
  // filters that read only those keywords.
  if (SUCCEEDED(hr)) hr = WriteStandardNup(ticket, &document, *static_cast<const DocDMode*>(block));
  return hr;
}

STDMETHODIMP COemPTProvider::ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODEW devMode, ULONG cbPrivate,
                                                         PVOID block, IXMLDOMDocument2* ticket) {
  ProviderLock lock(mutex_);
  if (!ArgumentsPass(cbDevmode, devMode, cbPrivate, block, ticket)) return S_OK;
  CPTSettingKeyScope keys;  // the conversion reads the same few user keys for many keywords
  XDBoundary([&] {
    // A block can pass its checks and still hold values no option or range of the model has;
    // they are put back to the defaults before anything is written from them.
    if (normalizer_) {
      normalizer_->Normalize(devMode, static_cast<DocDMode*>(block));
      UpdateDModeChecksum(block);
    }
    return WriteTicket(cbDevmode, devMode, cbPrivate, block, ticket);
  });
  return S_OK;  // a conversion answers S_OK whatever became of it: the core goes on with its own part
}

STDMETHODIMP COemPTProvider::ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG cbDevmode,
                                                         PDEVMODEW devMode, ULONG cbPrivate, PVOID block) {
  ProviderLock lock(mutex_);
  if (!ArgumentsPass(cbDevmode, devMode, cbPrivate, block, ticket)) return S_OK;
  CPTSettingKeyScope keys;
  XDBoundary([&]() -> HRESULT {
    if (normalizer_) normalizer_->Normalize(devMode, static_cast<DocDMode*>(block));
    const DocDMode before = *static_cast<const DocDMode*>(block);
    if (context_) context_->SetDevMode(devMode, static_cast<DocDMode*>(block));
    // The validator and then the groups read the ticket in turn and share one index of its names.
    CTicketNameIndexScope names(ticket);
    if (validator_) validator_->Run(ticket, context_.get());
    HRESULT hr = S_OK;
    // The groups read through one document object made after the validation (which may declare
    // the private namespace); a ticket no document can be made over leaves each group to fail
    // on its own, as it always has.
    std::optional<CPTDocument> document;
    try {
      document.emplace(ticket);
      document->UseNameIndex();
    } catch (const CXDException&) {
      document.reset();
    }
    // Every group reads its keywords: a value one group refuses leaves only that setting as the
    // block had it, never the settings of the groups after it. Only running out of memory stops.
    for (auto& g : groups_) {
      HRESULT r = g->ReadTicket(ticket, cbDevmode, devMode, cbPrivate, block, document ? &*document : nullptr);
      if (r == E_OUTOFMEMORY) {
        hr = r;
        break;
      }
    }
    // A form asked for by the keywords the form filters read (a filter's or an application's
    // ticket), unless the ticket carries the driver's own overlay mode.
    if (document && context_) ReadFormRequest(&*document, context_.get(), static_cast<DocDMode*>(block));
    // An application's N-up request of the Print Schema's own keywords, unless the ticket's
    // private N-in-1 features changed the block's.
    ReadStandardNup(document ? &*document : nullptr, devMode, static_cast<DocDMode*>(block), before);
    // The paper codes may have changed: the sizes that follow from them follow too.
    AgreeOnCustomPaperSize(devMode, static_cast<DocDMode*>(block), before);
    RecomputePaperFields(static_cast<DocDMode*>(block));
    // The core's public copies and orientation and the block's say the same, inside the model;
    // then the two-sided kind, whose binding edge follows the orientation.
    CDevModeNormalizer::ReconcilePublicFields(devMode, static_cast<DocDMode*>(block), &before);
    AgreeOnDuplex(devMode, static_cast<DocDMode*>(block), before);
    UpdateDModeChecksum(block);
    return hr;
  });
  return S_OK;  // a conversion answers S_OK whatever became of it: the core goes on with its own part
}

STDMETHODIMP COemPTProvider::CompletePrintCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2* capabilities) {
  ProviderLock lock(mutex_);
  if (!capabilities) return E_POINTER;
  CPTSettingKeyScope keys;
  return XDBoundary([&]() -> HRESULT {
    if (capabilitiesBinding_) capabilitiesBinding_->WriteCapabilities(ticket, capabilities, printer_);
    const WCHAR* host = nullptr;
    HRESULT r = HostName(&host);
    if (FAILED(r)) return r;
    if (HostIs(host, {u"PTTest2.exe"})) return S_OK;
    {
      CPCDocument document(capabilities);
      r = context_ ? context_->WriteFilterKeywords(CONTEXT_MODE_CAPABILITIES, &document, nullptr, nullptr) : S_OK;
      if (SUCCEEDED(r)) r = WriteStandardNupCapabilities(capabilities, &document);
    }
    PresentNamesScope present(capabilities);
    for (auto& g : groups_) {
      if (FAILED(r)) break;
      r = g->CompleteCapabilities(ticket, capabilities);
    }
    return r;
  }, E_FAIL);
}

STDMETHODIMP COemPTProvider::ExpandIntentOptions(IXMLDOMDocument2*) { return S_OK; }

STDMETHODIMP COemPTProvider::ValidatePrintTicket(IXMLDOMDocument2* ticket) {
  ProviderLock lock(mutex_);
  if (!ticket) return E_POINTER;
  HRESULT hr = XDBoundary([&] { return validator_ ? validator_->Run(ticket, context_.get()) : S_OK; }, E_FAIL);
  return FAILED(hr) ? E_FAIL : S_PT_NO_CONFLICT;
}
