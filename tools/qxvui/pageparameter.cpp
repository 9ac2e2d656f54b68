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

// The parameter noted for a window the sheet names as one of its pages.
bool PageParameter(HWND sheet, HWND page, LPARAM* parameter) {
  if (!page || (int)SendMessageW(sheet, PSM_HWNDTOINDEX, (WPARAM)page, 0) < 0) return false;
  auto it = Seen().find(page);
  if (it == Seen().end() || !it->second) return false;
  // The sheet's page was started with the PROPSHEETPAGE it keeps for the page's life.
  *parameter = reinterpret_cast<const PROPSHEETPAGEW*>(it->second)->lParam;
  return true;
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

bool PageParameterWatch::SheetPageParameter(HWND sheet, LPARAM* parameter) const {
  if (!hook_ || !sheet) return false;
  if (PageParameter(sheet, (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), parameter)) return true;
  for (WPARAM i = 0;; ++i) {
    HPROPSHEETPAGE handle = (HPROPSHEETPAGE)SendMessageW(sheet, PSM_INDEXTOPAGE, i, 0);
    if (!handle) return false;
    if (PageParameter(sheet, (HWND)SendMessageW(sheet, PSM_INDEXTOHWND, i, 0), parameter)) return true;
  }
}
