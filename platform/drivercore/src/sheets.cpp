// The driver core's property sheets: the plug-in's sheet entry point is called with the
// PROPSHEETUI_INFO reasons; through the sheet function it adds and inserts its pages, names the
// start page and sets its result; the core then runs one property sheet of those pages over a
// working copy of the DEVMODE, which OK hands back and Cancel drops.
#include "qxvsheets.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compstui.h"
#include "winbase.h"

namespace {

struct Page {
  std::vector<BYTE> bytes;  // the page as the plug-in gave it, with its own data after it
  std::u16string title;     // the page's own copy of its title
  PROPSHEETPAGEW* Psp() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
  HPROPSHEETPAGE made = nullptr;  // a page the plug-in created itself
};

struct SheetHost {
  std::vector<std::unique_ptr<Page>> pages;
  std::vector<HANDLE> groups;
  size_t start = 0;
  bool resultSet = false;
  LRESULT pluginResult = 0;
};

// Page handles are the addresses of their records; group handles those of the group slots.
Page* PageOf(SheetHost* s, HANDLE h) {
  for (auto& p : s->pages)
    if ((HANDLE)p.get() == h) return p.get();
  return nullptr;
}

size_t IndexOf(SheetHost* s, HANDLE h) {
  for (size_t i = 0; i < s->pages.size(); ++i)
    if ((HANDLE)s->pages[i].get() == h) return i;
  return s->pages.size();
}

HANDLE AddPage(SheetHost* s, const PROPSHEETPAGEW* psp, HPROPSHEETPAGE made, size_t at) {
  if (!psp && !made) return nullptr;
  auto p = std::make_unique<Page>();
  if (psp) {
    if (psp->dwSize < PROPSHEETPAGEW_V1_SIZE || psp->dwSize > 0x10000) return nullptr;
    // Copied whole (a short page is zero-filled to the full structure).
    p->bytes.assign(std::max<size_t>(psp->dwSize, sizeof(PROPSHEETPAGEW)), 0);
    std::memcpy(p->bytes.data(), psp, psp->dwSize);
    if ((psp->dwFlags & PSP_USETITLE) && psp->pszTitle && !IS_INTRESOURCE(psp->pszTitle)) {
      p->title = psp->pszTitle;
      p->Psp()->pszTitle = p->title.c_str();
    }
  }
  p->made = made;
  HANDLE h = (HANDLE)p.get();
  s->pages.insert(s->pages.begin() + (ptrdiff_t)std::min(at, s->pages.size()), std::move(p));
  return h;
}

LONG_PTR Insert(SheetHost* s, HANDLE where, const INSERTPSUIPAGE_INFO* info) {
  if (!info || info->cbSize < sizeof(INSERTPSUIPAGE_INFO)) return 0;
  if (info->Type == PSUIPAGEINSERT_GROUP_PARENT) {
    // A group holds the pages added under it; here it is a place in the page order.
    s->groups.push_back((HANDLE)(uintptr_t)(0x70000 + s->groups.size()));
    return (LONG_PTR)s->groups.back();
  }
  size_t at = s->pages.size();
  switch (info->Mode) {
    case INSPSUIPAGE_MODE_BEFORE: at = IndexOf(s, where); break;
    case INSPSUIPAGE_MODE_AFTER: at = IndexOf(s, where) + (PageOf(s, where) ? 1 : 0); break;
    case INSPSUIPAGE_MODE_FIRST_CHILD: at = 0; break;
    case INSPSUIPAGE_MODE_LAST_CHILD: at = s->pages.size(); break;
    case INSPSUIPAGE_MODE_INDEX: at = (size_t)info->dwData3; break;
    default: return 0;
  }
  if (info->Type == PSUIPAGEINSERT_PROPSHEETPAGE)
    return (LONG_PTR)AddPage(s, reinterpret_cast<const PROPSHEETPAGEW*>(info->dwData1), nullptr, at);
  if (info->Type == PSUIPAGEINSERT_HPROPSHEETPAGE)
    return (LONG_PTR)AddPage(s, nullptr, reinterpret_cast<HPROPSHEETPAGE>(info->dwData1), at);
  return 0;
}

LONG_PTR CALLBACK SheetFunction(HANDLE sheet, UINT function, LPARAM a, LPARAM b) {
  SheetHost* s = static_cast<SheetHost*>(sheet);
  if (!s) return 0;
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
      return (LONG_PTR)AddPage(s, reinterpret_cast<const PROPSHEETPAGEW*>(b), nullptr, s->pages.size());
    case CPSFUNC_ADD_HPROPSHEETPAGE:
      return (LONG_PTR)AddPage(s, nullptr, reinterpret_cast<HPROPSHEETPAGE>(b), s->pages.size());
    case CPSFUNC_INSERT_PSUIPAGEW:
      return Insert(s, (HANDLE)a, reinterpret_cast<const INSERTPSUIPAGE_INFO*>(b));
    case CPSFUNC_DELETE_HCOMPROPSHEET: {
      size_t i = IndexOf(s, (HANDLE)b);
      if (i == s->pages.size()) return 0;
      s->pages.erase(s->pages.begin() + (ptrdiff_t)i);
      return 1;
    }
    case CPSFUNC_SET_HSTARTPAGE: {
      size_t i = IndexOf(s, (HANDLE)a);
      if (i == s->pages.size()) return 0;
      s->start = i;
      return 1;
    }
    case CPSFUNC_GET_PAGECOUNT:
      return (LONG_PTR)s->pages.size();
    case CPSFUNC_SET_RESULT:
      s->resultSet = true;
      s->pluginResult = (LRESULT)b;
      return 1;
  }
  return 0;
}

}  // namespace

LONG QxvRunPropertySheets(QxvDriverCore* core, bool document, HWND parent, LPCWSTR printerName,
                          std::vector<BYTE>* devMode, bool permission) {
  SheetHost host;
  std::vector<BYTE> work = devMode ? *devMode : std::vector<BYTE>();
  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = core->Printer();
  param.pPrinterName = const_cast<PWSTR>(printerName);
  if (!work.empty()) {
    param.pPublicDM = reinterpret_cast<PDEVMODEW>(work.data());
    param.pOEMDM = QxvDriverCore::PluginBlock(param.pPublicDM, work.size());
  }
  param.dwFlags = (document ? OEMUI_DOCPROP : 0) | (permission ? 0 : OEMUI_NOPERMISSION);
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = 0x0100;
  info.hComPropSheet = &host;
  info.pfnComPropSheet = SheetFunction;
  info.lParamInit = (LPARAM)&param;
  auto call = [&](WORD reason, LPARAM lp) {
    info.Reason = reason;
    return document ? core->UI()->DocumentPropertySheets(&info, lp) : core->UI()->DevicePropertySheets(&info, lp);
  };
  if (FAILED(call(PROPSHEETUI_REASON_INIT, (LPARAM)&param)) || host.pages.empty()) {
    call(PROPSHEETUI_REASON_DESTROY, 0);
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  header.hWndParent = parent;
  call(PROPSHEETUI_REASON_GET_INFO_HEADER, (LPARAM)&header);
  std::u16string caption = header.pTitle ? std::u16string(header.pTitle)
                                         : std::u16string(printerName ? printerName : u"") +
                                               (document ? u" Printing Preferences" : u" Properties");
  std::vector<HPROPSHEETPAGE> handles;
  for (auto& p : host.pages) handles.push_back(p->made ? p->made : CreatePropertySheetPageW(p->Psp()));
  PROPSHEETHEADERW sheet{};
  sheet.dwSize = sizeof sheet;
  sheet.dwFlags = PSH_NOCONTEXTHELP;
  sheet.hwndParent = parent;
  sheet.pszCaption = caption.c_str();
  sheet.nPages = (UINT)handles.size();
  sheet.nStartPage = (UINT)std::min(host.start, handles.size() - 1);
  sheet.phpage = handles.data();
  INT_PTR shown = PropertySheetW(&sheet);
  LONG answer = shown > 0 ? IDOK : IDCANCEL;
  SETRESULT_INFO result{};
  result.cbSize = sizeof result;
  result.hSetResult = &host;
  result.Result = answer == IDOK ? CPSUI_OK : CPSUI_CANCEL;
  call(PROPSHEETUI_REASON_SET_RESULT, (LPARAM)&result);
  call(PROPSHEETUI_REASON_DESTROY, 0);
  if (shown < 0) {
    SetLastError(ERROR_CANCELLED);
    return -1;
  }
  // Without permission nothing the pages did is kept.
  if (answer == IDOK && permission && devMode) devMode->swap(work);
  return answer;
}
