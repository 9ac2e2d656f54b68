/*
 * Answers the driver core's calls on the plug-in object and passes nearly all of them straight to
 * free handler functions. GetInfo and PublishDriverInterface do their own work, and a last group
 * of methods answers E_NOTIMPL. DevMode and DocumentEvent run their handlers inside XDBoundary.
 * The property sheet and common UI handlers also receive the object itself, through which they can
 * reach the driver helper that PublishDriverInterface stored.
 */
#include "oemui.h"

#include "devicecaps.h"
#include "devmodemerge.h"
#include "documentevents.h"
#include "oemuisheets.h"
#include "printerevents.h"
#include "xdexception.h"

COemUI::~COemUI() = default;

STDMETHODIMP COemUI::QueryInterface(REFIID riid, void** ppv) {
  // One object answers for both interface ids, because IPrintOemUI2 extends IPrintOemUI.
  return AnswerInterface<IPrintOemUI2>(this, riid, ppv, {&IID_IPrintOemUI2, &IID_IPrintOemUI});
}

STDMETHODIMP COemUI::GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  if (!needed || (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION && mode != OEMGI_GETPUBLISHERINFO &&
                  mode != OEMGI_GETREQUESTEDHELPERINTERFACES)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  *needed = sizeof(DWORD);
  // The needed size is already set here, so a caller can probe with a null buffer, read 4 from it
  // and call again.
  if (size < sizeof(DWORD) || !buffer) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return E_FAIL;
  }
  switch (mode) {
    case OEMGI_GETSIGNATURE:
      *static_cast<DWORD*>(buffer) = kDocDModeSignature;
      return S_OK;
    case OEMGI_GETPUBLISHERINFO:
      *needed = 0;
      SetLastError(ERROR_NOT_SUPPORTED);
      return E_FAIL;
    // The entry check leaves only the version and the requested helper interfaces for this branch,
    // and both answer 1.
    default:
      *static_cast<DWORD*>(buffer) = 1;
      return S_OK;
  }
}

STDMETHODIMP COemUI::DevMode(DWORD mode, POEMDMPARAM p) {
  return XDBoundary([&] { return RunOemDevMode(mode, p); });
}

STDMETHODIMP COemUI::PublishDriverInterface(IUnknown* unknown) {
  // The first helper stays for the object's life: a later call succeeds without looking at its
  // argument.
  if (driverUI_) return S_OK;
  if (!unknown || FAILED(unknown->QueryInterface(IID_IPrintOemDriverUI, driverUI_.OutVoid()))) {
    // Leaves the pointer empty after a failure, so that a later call can try again.
    driverUI_.Reset();
    return E_FAIL;
  }
  return S_OK;
}

STDMETHODIMP COemUI::CommonUIProp(DWORD mode, POEMCUIPPARAM param) { return OemCommonUIProp(this, mode, param); }
STDMETHODIMP COemUI::DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return OemDocumentPropertySheets(this, info, lParam);
}
STDMETHODIMP COemUI::DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return OemDevicePropertySheets(this, info, lParam);
}
STDMETHODIMP COemUI::DeviceCapabilities(POEMUIOBJ, HANDLE printer, PWSTR, WORD capability, PVOID output, PDEVMODEW,
                                        PVOID block, DWORD oldResult, DWORD* result) {
  // The handler gets neither the device name nor the public DEVMODE, only the private block and
  // the earlier result.
  return AnswerDeviceCapabilities(printer, capability, output, block, oldResult, result);
}
STDMETHODIMP COemUI::UpgradePrinter(DWORD level, PBYTE info) { return HandleUpgradePrinter(level, info); }
STDMETHODIMP COemUI::PrinterEvent(PWSTR name, INT event, DWORD flags, LPARAM lParam) {
  return HandlePrinterEvent(name, event, flags, lParam);
}
STDMETHODIMP COemUI::DriverEvent(DWORD event, DWORD level, LPBYTE info, LPARAM lParam) {
  return HandleDriverEvent(event, level, info, lParam);
}
STDMETHODIMP COemUI::QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG mode, VOID* profile, ULONG* size,
                                       FLONG* flags) {
  return HandleQueryColorProfile(mode, profile, size, flags);
}
STDMETHODIMP COemUI::DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut,
                                   PINT piResult) {
  return XDBoundary([&] { return DispatchDocumentEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut, piResult); });
}

// Methods the plug-in does not implement at all.
STDMETHODIMP COemUI::DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) { return E_NOTIMPL; }
STDMETHODIMP COemUI::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) { return E_NOTIMPL; }
STDMETHODIMP COemUI::UpdateExternalFonts(HANDLE, HANDLE, PWSTR) { return E_NOTIMPL; }
STDMETHODIMP COemUI::QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) { return E_NOTIMPL; }
STDMETHODIMP COemUI::HideStandardUI(DWORD) { return E_NOTIMPL; }
