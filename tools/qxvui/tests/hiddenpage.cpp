// A module exporting a page procedure that no sheet adds, for qxvui's --add-page: when the page
// becomes active it says so in a message box and opens the custom-size pop-up of the template
// library.
#include "prsht.h"
#include "windows.h"

namespace {

INT_PTR CALLBACK PopupProc(HWND h, UINT m, WPARAM wp, LPARAM) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(h, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) INT_PTR CALLBACK Tst_HiddenPageProc(HWND h, UINT m, WPARAM,
                                                                                      LPARAM lp) {
  if (m == WM_INITDIALOG) return TRUE;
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
