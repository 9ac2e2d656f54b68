// The hook every page runs with its page id on every message: the preview pane's view toggle,
// the printer-information button, the printer view's scrolling, and the repaint requests and
// the frame the pages and pop-ups share.
#pragma once

#include "pagecontext.h"
#include "windows.h"

void CommonPageHook(LONG pageId, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The view control of a page id (1235, 1104 or 1236), 0 for a page without one.
int GetViewControlForPage(LONG pageId);
// Repaints the preview area (control 1199) of the window, or of its parent, without erasing;
// the whole window when neither has it.
void InvalidatePreviewPane(HWND window);
// Enables 1201 while the sheet knows the printer's address (a hidden button stays hidden).
void UpdatePrinterInfoButton(HWND window, const PageContext* context);
// The text of the view toggle for the sheet's view mode.
void UpdateViewToggleButton(HWND window, const PageContext* context, LONG pageId);
void SetUpViewScrollBars(HWND window, const PageContext* context, LONG pageId, BOOL printerView);
// The sunken frame around every picture.
void DrawSunkenFrame(HDC dc, const RECT* rect);

// The web page of the printer at the sheet's address: "http://ADDRESS/", the address an IPv4
// literal, an IPv6 literal (bracketed, its zone cut off) or a host name of letters, digits, '-'
// and '.'. FALSE (and an empty url) for any other address.
BOOL BuildPrinterWebAddress(const char* address, LPWSTR url, int capacity);
