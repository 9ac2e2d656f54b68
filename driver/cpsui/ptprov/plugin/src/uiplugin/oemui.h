// COemUI: the driver core's user-interface plug-in object. It identifies the plug-in, keeps the
// core's driver helper and runs the private device mode; the property sheets, common UI items,
// device capabilities and events are answered by their own handlers as they come.
#pragma once

#include "comref.h"
#include "pluginmodule.h"
#include "prcomoem.h"

// Apart from its reference count and the module's object count, the object holds one piece of
// state, the driver helper. Settings arrive as arguments with each call and are not kept between
// calls.
class COemUI : public IPrintOemUI2 {
 public:
  COemUI() = default;
  virtual ~COemUI();

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  QXV_REFCOUNTED(refs_)

  STDMETHODIMP GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
  STDMETHODIMP DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
  // Has to succeed before DriverUI() can give a handler anything.
  STDMETHODIMP PublishDriverInterface(IUnknown* pIUnknown) override;
  STDMETHODIMP CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) override;
  STDMETHODIMP DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
  STDMETHODIMP DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
  STDMETHODIMP DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) override;
  STDMETHODIMP DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName, WORD wCapability,
                                  PVOID pOutput, PDEVMODEW pPublicDM, PVOID pOEMDM, DWORD dwOld,
                                  DWORD* dwResult) override;
  STDMETHODIMP UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) override;
  STDMETHODIMP PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags, LPARAM lParam) override;
  STDMETHODIMP DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) override;
  STDMETHODIMP QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*, ULONG*, FLONG*) override;
  STDMETHODIMP FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override;
  STDMETHODIMP UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override;
  STDMETHODIMP QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) override;
  STDMETHODIMP HideStandardUI(DWORD) override;
  STDMETHODIMP DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut,
                             PINT piResult) override;

  // Null until PublishDriverInterface has succeeded, so callers need to check it. The pointer is
  // the one this object holds, so it should not be used after the object is gone.
  IPrintOemDriverUI* DriverUI() const { return driverUI_.Get(); }

 private:
  RefCount refs_;
  // No method touches this member: it acts through its own construction and destruction, which
  // ties it to the object's lifetime.
  ModuleObjectCount counted_;
  // Filled at most once, by PublishDriverInterface, and emptied again there if the query fails.
  ComRef<IPrintOemDriverUI> driverUI_;
};
