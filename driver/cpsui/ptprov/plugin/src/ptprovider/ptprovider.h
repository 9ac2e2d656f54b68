// COemPTProvider: the driver core's PrintTicket provider. Turns the private block into the
// device's private keywords and back, adds the private features to the PrintCapabilities and
// brings a ticket's private keywords in line with its standard features. The four working
// methods run one at a time across every process, under the named mutex "TERVANE_XPS_MUTEX".
#pragma once

#include <memory>
#include <vector>

#include "devmodenormalize.h"
#include "drivercontext.h"
#include "keywordgroup.h"
#include "pdlbinding.h"
#include "pluginmodule.h"
#include "prcomoem.h"
#include "validator.h"

class COemPTProvider : public IPrintOemPrintTicketProvider {
 public:
  // Throws CXDException when the groups cannot be made.
  COemPTProvider();
  virtual ~COemPTProvider();

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  QXV_REFCOUNTED(refs_)

  STDMETHODIMP GetSupportedVersions(HANDLE hPrinter, INT* ppVersions[], INT* cVersions) override;
  STDMETHODIMP BindPrinter(HANDLE hPrinter, INT version, POEMPTOPTS pOptions, INT* pcNamespaces,
                           BSTR** ppNamespaces) override;
  STDMETHODIMP PublishPrintTicketHelper(IUnknown* pHelper) override;
  STDMETHODIMP QueryDeviceDefaultNamespace(BSTR* pbstrNamespaceUri) override;
  STDMETHODIMP ConvertPrintTicketToDevMode(IXMLDOMDocument2* pPrintTicket, ULONG cbDevmode, PDEVMODEW pDevmode,
                                           ULONG cbDrvPrivateSize, PVOID pPrivateDevmode) override;
  STDMETHODIMP ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
                                           PVOID pPrivateDevmode, IXMLDOMDocument2* pPrintTicket) override;
  STDMETHODIMP CompletePrintCapabilities(IXMLDOMDocument2* pPrintTicket, IXMLDOMDocument2* pCapabilities) override;
  STDMETHODIMP ExpandIntentOptions(IXMLDOMDocument2* pPrintTicket) override;
  STDMETHODIMP ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket) override;

  // For tests.
  const std::vector<std::unique_ptr<CKeywordGroup>>& Groups() const { return groups_; }
  CDriverContext* Context() const { return context_.get(); }

 private:
  bool ArgumentsPass(ULONG cbDevmode, PDEVMODEW devMode, ULONG cbPrivate, PVOID block, IXMLDOMDocument2* ticket);
  HRESULT WriteTicket(ULONG cbDevmode, PDEVMODEW devMode, ULONG cbPrivate, PVOID block, IXMLDOMDocument2* ticket);
  void ReleaseMembers();
  // The host process's file name: asked for once, since the process hosting the provider does
  // not change under it. The answer of that first asking is kept with the name.
  HRESULT HostName(const WCHAR** name);

  RefCount refs_;
  ModuleObjectCount counted_;
  ComRef<IPrintCoreHelper> helper_;
  Bstr deviceNamespace_;
  Bstr keywordNamespace_;
  std::vector<std::unique_ptr<CKeywordGroup>> groups_;
  std::unique_ptr<CDeviceModel> model_;
  std::unique_ptr<CDriverContext> context_;
  std::unique_ptr<CDevModeNormalizer> normalizer_;
  HANDLE mutex_ = nullptr;
  std::unique_ptr<CPdlCommandBinding> ticketBinding_;
  std::unique_ptr<CPdlCommandBinding> capabilitiesBinding_;
  std::unique_ptr<CPTValidator> validator_;
  HANDLE printer_ = nullptr;
  bool hostNameRead_ = false;
  HRESULT hostNameResult_ = S_OK;
  WCHAR hostName_[MAX_PATH] = {};
};

// Waits for the named mutex (infinitely) and releases it when it goes; nothing for a null handle.
class ProviderLock {
 public:
  explicit ProviderLock(HANDLE mutex);
  ~ProviderLock();
  ProviderLock(const ProviderLock&) = delete;
  ProviderLock& operator=(const ProviderLock&) = delete;

 private:
  HANDLE mutex_;
};
