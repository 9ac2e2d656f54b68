// Tab pages hosted in a pop-up's tab control.
#include "tabpages.h"

#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "osversionclass.h"
#include "uxtheme.h"
#include "winuser.h"

// Asks the current page whether it may be left. Any non-zero answer keeps it, and the refusal is
// both returned and stored as the dialog's message result. Otherwise the page is hidden; the next
// one is not shown here.
LRESULT OnTabSelChanging(const NMHDR* header, HWND dialog) {
  if (!header || !header->hwndFrom) return 0;
  const int current = static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0));
  if (current < 0) return 0;
  HWND page = GetTabPageWindow(header->hwndFrom, current);
  if (!page || !IsWindow(page)) return 0;
  // Cleared first, so that an older result is not taken for a refusal.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
  if (SendMessageW(page, kTabPageMayLeave, 0, 0) || GetWindowLongPtrW(page, DWLP_MSGRESULT)) {
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
    return 1;
  }
  ShowWindow(page, SW_HIDE);
  return 0;
}

// Returns the window that CreateHostedTabPages stored in the tab item, which is null for a page
// that could not be created.
HWND GetTabPageWindow(HWND tab, int index) {
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  if (!tab || !SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<HWND>(item.lParam);
}

void CreateHostedTabPages(HWND dialog, int tabId, int placeholderId, HostedTabPage* pages, int count, int first,
                          LPARAM param) {
  // The theme library from Windows XP (5.1) on.
  HMODULE theme = GetOSVersionClass() >= 2 ? LoadLibraryW(u"uxtheme.dll") : nullptr;
  auto texture = theme ? reinterpret_cast<PFN_EnableThemeDialogTexture>(GetProcAddress(theme, "EnableThemeDialogTexture"))
                       : nullptr;
  RECT place{};
  GetDlgItemClientRect(dialog, placeholderId, &place);
  HWND tab = GetDlgItem(dialog, tabId);
  for (int i = 0; i < count; ++i) {
    HostedTabPage& p = pages[i];
    p.window = CreateDialogParamW(DialogTemplateModule(), MAKEINTRESOURCEW(p.templateId), dialog, p.procedure, param);
    if (p.window) {
      SetWindowPos(p.window, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                   SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
      // The first call leaves the stacking order alone; this one raises the page so that the tab
      // control does not cover it.
      SetWindowPos(p.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      if (texture) texture(p.window, ETDT_ENABLETAB);
    }
    // A tab is inserted even when its page failed, so tab indexes keep matching the pages array.
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<LPWSTR>(p.caption ? p.caption : u"");
    item.lParam = reinterpret_cast<LPARAM>(p.window);
    if (tab) SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  for (int i = 0; i < count; ++i) {
    if (!pages[i].window) continue;
    if (i == first) {
      // Selecting by message sends no selection notifications, so the first page has to be shown
      // here.
      if (tab) SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
      ShowWindow(pages[i].window, SW_SHOW);
      SetWindowPos(pages[i].window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else {
      ShowWindow(pages[i].window, SW_HIDE);
    }
  }
  // Released only now, because the texture function must not be called after its library is
  // unloaded.
  if (theme) FreeLibrary(theme);
}
