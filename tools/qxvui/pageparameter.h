// The parameter a property sheet's own pages were made with, for the pages qxvui adds to it.
//
// A sheet hands each page the PROPSHEETPAGE it was created with as the lParam of WM_INITDIALOG.
// While a watch lives, a window-procedure hook on the thread notes each WM_INITDIALOG with the
// window that received it; once the sheet is built, the sheet's own messages tell which of those
// windows is its page, and that page's PROPSHEETPAGE gives the parameter.
#pragma once

#include "windows.h"
#include "prsht.h"
#include "winuser.h"

class PageParameterWatch {
 public:
  PageParameterWatch();
  ~PageParameterWatch();
  PageParameterWatch(const PageParameterWatch&) = delete;
  PageParameterWatch& operator=(const PageParameterWatch&) = delete;

  bool Watching() const { return hook_ != nullptr; }
  // The lParam of the PROPSHEETPAGE the sheet's current page (else its first created page) was
  // made with; false when the sheet has no created page this watch saw start.
  bool SheetPageParameter(HWND sheet, LPARAM* parameter) const;
  // The page the sheet shows now (else its first created page) and the PROPSHEETPAGE it was
  // started with, which the page keeps as its context; false as above.
  bool SheetPage(HWND sheet, HWND* page, const PROPSHEETPAGEW** psp) const;

 private:
  HHOOK hook_ = nullptr;
};
