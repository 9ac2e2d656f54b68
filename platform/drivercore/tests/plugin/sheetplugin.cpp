// A test plug-in of the driver core with property pages: its DEVMODE block is one number; the
// document sheet inserts an "Extra" page first, adds a "Copies" page and starts on it; OK on the
// Copies page writes the public copies and the number (ten times the copies). The printer sheet
// adds the Copies page alone. Each entry-point call notes its reason in QXV_TEST_SHEET_LOG.
#include <cstdlib>
#include <cstring>
#include <string>

#include "compstui.h"
#include "comunknown.h"
#include "prcomoem.h"
#include "winbase.h"

namespace {

struct Block {
  DWORD magic;
  DWORD number;
};
constexpr DWORD kMagic = 0x50545354;

HMODULE g_module = nullptr;

void Note(const char* what) {
  const char* old = getenv("QXV_TEST_SHEET_LOG");
  std::string log = old ? old : "";
  log += (log.empty() ? "" : " ") + std::string(what);
  setenv("QXV_TEST_SHEET_LOG", log.c_str(), 1);
}

// The Copies page: lParam of WM_INITDIALOG is the core's copy of the page, after which the
// plug-in's parameter record follows.
struct CopiesPage {
  PROPSHEETPAGEW psp;
  POEMUIPSPARAM param;
};

INT_PTR CALLBACK CopiesProc(HWND h, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    auto* page = reinterpret_cast<CopiesPage*>(lp);
    SetWindowLongPtrW(h, DWLP_USER, (LONG_PTR)page->param);
    if (page->param->pPublicDM) SetDlgItemInt(h, 310, page->param->pPublicDM->dmCopies, FALSE);
    Note("page");
    return TRUE;
  }
  auto* param = reinterpret_cast<POEMUIPSPARAM>(GetWindowLongPtrW(h, DWLP_USER));
  if (m == WM_NOTIFY && param && reinterpret_cast<NMHDR*>(lp)->code == PSN_APPLY) {
    Note("apply");
    if (param->pPublicDM && !(param->dwFlags & OEMUI_NOPERMISSION)) {
      UINT copies = GetDlgItemInt(h, 310, nullptr, FALSE);
      param->pPublicDM->dmCopies = (short)copies;
      if (param->pOEMDM) static_cast<Block*>(param->pOEMDM)->number = copies * 10;
    }
    SetWindowLongPtrW(h, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK ExtraProc(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

HRESULT Sheets(PPROPSHEETUI_INFO info, LPARAM lp, bool document) {
  static const char* const kReasons[] = {"init", "header", "destroy", "result"};
  Note(info->Reason < 4 ? kReasons[info->Reason] : "other");
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT && lp)
    Note(reinterpret_cast<PSETRESULT_INFO>(lp)->Result == CPSUI_OK ? "ok" : "cancel");
  auto* param = reinterpret_cast<POEMUIPSPARAM>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      CopiesPage page{};
      page.psp.dwSize = sizeof page;
      page.psp.hInstance = g_module;
      page.psp.pszTemplate = MAKEINTRESOURCEW(300);
      page.psp.pfnDlgProc = CopiesProc;
      page.param = param;
      LONG_PTR copies = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, 0, (LPARAM)&page);
      if (!copies) return E_FAIL;
      if (document) {
        PROPSHEETPAGEW extra{};
        extra.dwSize = sizeof extra;
        extra.hInstance = g_module;
        extra.pszTemplate = MAKEINTRESOURCEW(301);
        extra.pfnDlgProc = ExtraProc;
        INSERTPSUIPAGE_INFO where{sizeof where, PSUIPAGEINSERT_PROPSHEETPAGE, INSPSUIPAGE_MODE_BEFORE,
                                  (ULONG_PTR)&extra, 0, 0};
        if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_INSERT_PSUIPAGEW, copies, (LPARAM)&where))
          return E_FAIL;
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, copies, 0);
      }
      info->Result = 1;
      return S_OK;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      return S_OK;
    default:
      return S_OK;
  }
}

class TestUI : public ComObject<IPrintOemUI2, IID_IPrintOemUI, IID_IPrintOemUI2> {
 public:
  STDMETHODIMP GetInfo(DWORD, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  STDMETHODIMP DevMode(DWORD mode, POEMDMPARAM p) override {
    if (!p) return E_POINTER;
    if (mode == OEMDM_SIZE) {
      p->cbBufSize = sizeof(Block);
      return S_OK;
    }
    if (!p->pOEMDMOut || p->cbBufSize < sizeof(Block)) return E_INVALIDARG;
    Block* out = static_cast<Block*>(p->pOEMDMOut);
    const Block* in = static_cast<const Block*>(p->pOEMDMIn);
    if (mode == OEMDM_DEFAULT || !in || in->magic != kMagic) *out = Block{kMagic, 0};
    else *out = *in;
    return S_OK;
  }
  STDMETHODIMP PublishDriverInterface(IUnknown*) override { return S_OK; }
  STDMETHODIMP CommonUIProp(DWORD, POEMCUIPPARAM) override { return E_NOTIMPL; }
  STDMETHODIMP DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lp) override { return Sheets(info, lp, true); }
  STDMETHODIMP DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lp) override { return Sheets(info, lp, false); }
  STDMETHODIMP DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) override { return E_NOTIMPL; }
  STDMETHODIMP DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD, PVOID, PDEVMODEW, PVOID, DWORD, DWORD*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP UpgradePrinter(DWORD, PBYTE) override { return E_NOTIMPL; }
  STDMETHODIMP PrinterEvent(PWSTR, INT, DWORD, LPARAM) override { return E_NOTIMPL; }
  STDMETHODIMP DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) override { return E_NOTIMPL; }
  STDMETHODIMP QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*, ULONG*, FLONG*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override { return E_NOTIMPL; }
  STDMETHODIMP UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) override { return E_NOTIMPL; }
  STDMETHODIMP HideStandardUI(DWORD) override { return S_OK; }
  STDMETHODIMP DocumentEvent(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID, PINT) override { return E_NOTIMPL; }
};

class Factory : public ComObject<IClassFactory, IID_IClassFactory> {
 public:
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    TestUI* ui = new TestUI;
    HRESULT hr = ui->QueryInterface(riid, out);
    ui->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_OEMUI)) return CLASS_E_CLASSNOTAVAILABLE;
  if (!g_module) GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    reinterpret_cast<LPCWSTR>(&DllGetClassObject), &g_module);
  Factory* f = new Factory;
  HRESULT hr = f->QueryInterface(riid, out);
  f->Release();
  return hr;
}
