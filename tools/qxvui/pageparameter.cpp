#include "pageparameter.h"

#include <map>

#include "prsht.h"
#include "winsync.h"

namespace {

// The WM_INITDIALOG parameters seen, by window (the latest for a window handle used again).
std::map<HWND, LPARAM>& Seen() {
  static std::map<HWND, LPARAM> seen;
  return seen;
}

HHOOK g_hook = nullptr;

LRESULT CALLBACK NoteInitDialog(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && lp) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (message->message == WM_INITDIALOG) Seen()[message->hwnd] = message->lParam;
  }
  return CallNextHookEx(g_hook, code, wp, lp);
}

// The PROPSHEETPAGE noted for a window the sheet names as one of its pages.
const PROPSHEETPAGEW* PageStart(HWND sheet, HWND page) {
  if (!page || (int)SendMessageW(sheet, PSM_HWNDTOINDEX, (WPARAM)page, 0) < 0) return nullptr;
  auto it = Seen().find(page);
  if (it == Seen().end() || !it->second) return nullptr;
  // The sheet's page was started with the PROPSHEETPAGE it keeps for the page's life.
  return reinterpret_cast<const PROPSHEETPAGEW*>(it->second);
}

// The page the sheet shows, else the first of its created pages this watch saw start.
HWND WatchedPage(HWND sheet) {
  HWND current = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
  if (PageStart(sheet, current)) return current;
  for (WPARAM i = 0;; ++i) {
    if (!SendMessageW(sheet, PSM_INDEXTOPAGE, i, 0)) return nullptr;
    HWND page = (HWND)SendMessageW(sheet, PSM_INDEXTOHWND, i, 0);
    if (PageStart(sheet, page)) return page;
  }
}

}  // namespace

PageParameterWatch::PageParameterWatch() {
  if (g_hook) return;  // one watch at a time
  Seen().clear();
  hook_ = g_hook = SetWindowsHookExW(WH_CALLWNDPROC, NoteInitDialog, nullptr, GetCurrentThreadId());
}

PageParameterWatch::~PageParameterWatch() {
  if (!hook_) return;
  UnhookWindowsHookEx(hook_);
  g_hook = nullptr;
  Seen().clear();
}

bool PageParameterWatch::SheetPage(HWND sheet, HWND* page, const PROPSHEETPAGEW** psp) const {
  if (!hook_ || !sheet) return false;
  HWND found = WatchedPage(sheet);
  if (!found) return false;
  *page = found;
  *psp = PageStart(sheet, found);
  return true;
}

bool PageParameterWatch::SheetPageParameter(HWND sheet, LPARAM* parameter) const {
  HWND page = nullptr;
  const PROPSHEETPAGEW* psp = nullptr;
  if (!SheetPage(sheet, &page, &psp)) return false;
  *parameter = psp->lParam;
  return true;
}
