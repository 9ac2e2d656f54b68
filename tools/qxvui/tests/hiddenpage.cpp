// A module exporting a page procedure that no sheet adds, for qxvui's --add-page: when the page
// becomes active it says so in a message box and opens the custom-size pop-up of the template
// library; when applied it turns the printer's nEMFSpool device option on (or off), as a
// printer page writes its device options.
#include "privatedevmode.h"
#include "prsht.h"
#include "storedfield.h"
#include "windows.h"
#include "winreg.h"
#include "winspool.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

INT_PTR CALLBACK PopupProc(HWND h, UINT m, WPARAM wp, LPARAM) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(h, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

// The sheet's caption is "<printer> Properties" for the printer sheet; other sheets write nothing.
void FlipEmfSpool(HWND page) {
  WCHAR caption[256] = {};
  GetWindowTextW(GetParent(page), caption, 256);
  std::u16string name = caption;
  const std::u16string suffix = u" Properties";
  if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return;
  name.resize(name.size() - suffix.size());
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.data(), &printer, &rights)) return;
  std::vector<BYTE> block(kDevOptionSize);
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), &type, block.data(), kDevOptionSize, &needed) !=
          ERROR_SUCCESS ||
      needed != kDevOptionSize)
    std::memcpy(block.data(), &BuiltinDevOption(), kDevOptionSize);
  for (size_t i = 0; i < kDevOptionFieldCount; ++i) {
    const StoredField& f = kDevOptionFields[i];
    if (std::strcmp(f.cname, "nEMFSpool") == 0) WriteStoredInt(block.data(), f, ReadStoredInt(block.data(), f) ? 0 : 1);
  }
  SetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), REG_BINARY, block.data(), kDevOptionSize);
  ClosePrinter(printer);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) INT_PTR CALLBACK Tst_HiddenPageProc(HWND h, UINT m, WPARAM,
                                                                                      LPARAM lp) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_APPLY) {
    FlipEmfSpool(h);
    SetWindowLongPtrW(h, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_SETACTIVE) {
    MessageBoxW(h, u"hidden page active", u"Test page", MB_OK);
    if (HMODULE templates = LoadLibraryW(u"QXVLIBWS.dll")) {
      DialogBoxParamW(templates, MAKEINTRESOURCEW(151), h, PopupProc, 0);
      FreeLibrary(templates);
    }
    SetWindowLongPtrW(h, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  return FALSE;
}
