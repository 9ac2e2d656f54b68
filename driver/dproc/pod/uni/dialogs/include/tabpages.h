// Tab pages of the pop-ups: modeless child dialogs inside a tab control, each tab item carrying
// its page window. The dialog talks to a page with two private messages.
#pragma once

#include "commctrl.h"
#include "windows.h"

constexpr UINT kTabPageActivate = 33769;   // become current (the page fills itself in)
constexpr UINT kTabPageMayLeave = 33770;   // may the page be left? nonzero (DWLP_MSGRESULT): stay

struct HostedTabPage {
  int templateId;
  DLGPROC procedure;
  LPCWSTR caption;  // the tab's text
  HWND window;      // filled in by CreateHostedTabPages
};

// TCN_SELCHANGING of a tab control whose items carry their page window: asks the shown page
// whether it may be left; when it answers nonzero the dialog's message result is 1 and the
// answer is 1 (the selection stays); otherwise the page is hidden and the answer is 0. Nothing
// (0) when no item is selected or its page window is gone.
LRESULT OnTabSelChanging(const NMHDR* header, HWND dialog);

// The page window of a tab item (null when there is none).
HWND GetTabPageWindow(HWND tab, int index);

// Creates each page from the template library as a modeless child dialog with its procedure and
// param, in the rectangle of the placeholder control, on top, textured by the theme library from
// Windows XP on when it offers the call; inserts one tab item per page (its caption, its page
// window as item data); selects, shows and raises the page of index first and hides the others.
// Sends nothing: the caller sends kTabPageActivate to the page it wants current.
void CreateHostedTabPages(HWND dialog, int tabId, int placeholderId, HostedTabPage* pages, int count, int first,
                          LPARAM param);
