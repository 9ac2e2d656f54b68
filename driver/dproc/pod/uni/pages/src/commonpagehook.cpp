// The common page hook: the view toggle and the printer-information button of every page, the
// printer view's scroll bars and scrolling, the preview's repaint request and its frame.
#include "commonpagehook.h"

#include <cstring>

#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlgsystem.h"
#include "featurerecord.h"
#include "hfdevicesettings.h"
#include "prsht.h"
#include "qxvlibws_ids.h"
#include "wingdi.h"
#include "winnls.h"
#include "winuser.h"

namespace {

constexpr int kPrinterViewWidth = 600;

struct ViewControlRow {
  int control;
  LONG pages[18];  // 0 ends
};

// Short lists are filled up with zeros, which end the search. The first row uses all 18 places and
// has no closing zero, so there the array bound ends it; another page in that row needs a larger
// array.
constexpr ViewControlRow kViewControls[] = {
    {IDC_PREVIEW, {100, 101, 104, 109, 110, 112, 113, 161, 171, 187, 190, 200, 201, 202, 203, 204, 206, 2288}},
    {IDC_PRINTER_PICTURE, {102, 107, 156, 157, 207, 208}},
    {IDC_QUALITY_PREVIEW, {105, 196, 205, 2531}},
};

// Narrower than the IDC_QUALITY_PREVIEW row above: page 205 has that control but is not counted
// here, so its toggle button offers the paper view.
bool IsQualityPage(LONG pageId) { return pageId == 105 || pageId == 196 || pageId == 2531; }

SheetViewState* ViewState(const PageContext* context) {
  SheetUiState* ui = context ? GetSheetUiState(context) : nullptr;
  return ui ? &ui->view : nullptr;
}

// The entry of a view control in the sheet's table, found through the page that holds it.
SheetViewControl* FindViewControl(HWND control, SheetViewState** owner) {
  // The body runs at most once, since only the direct parent is looked at; the loop form merely
  // allows leaving by break. The owner is written on a match only, so callers set it to null
  // beforehand.
  for (HWND page = GetParent(control); page; page = nullptr) {
    SheetViewState* view = ViewState(GetPagePropSheetPage(page));
    if (!view) break;
    for (int i = 0; i < view->nControls && i < kSheetViewControls; ++i)
      if (view->controls[i].control == control) {
        if (owner) *owner = view;
        return &view->controls[i];
      }
  }
  return nullptr;
}

void ScrollView(HWND control, int bar, WPARAM wParam) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(control, bar, &info);
  const int page = static_cast<int>(info.nPage);
  int position = info.nPos;
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: position -= 10; break;
    case SB_LINERIGHT: position += 10; break;
    case SB_PAGELEFT: position -= page; break;
    case SB_PAGERIGHT: position += page; break;
    case SB_THUMBTRACK:
    // The message carries the thumb position in 16 bits, which is enough for the range of 600 set
    // by SetUpViewScrollBars.
    case SB_THUMBPOSITION: position = static_cast<short>(HIWORD(wParam)); break;
    case SB_LEFT: position = info.nMin; break;
    case SB_RIGHT: position = info.nMax - page; break;
    default: break;
  }
  // The last position is the range less one page: with nMax 600 and a page of 400, paging right
  // from 100 gives 500 and is cut to 200. The lower limit must be applied second, because a page
  // larger than the range makes this limit negative.
  if (position > info.nMax - page) position = info.nMax - page;
  if (position < info.nMin) position = info.nMin;
  SheetViewState* view = nullptr;
  FindViewControl(control, &view);
  if (view) {
    (bar == SB_HORZ ? view->nScrollX : view->nScrollY) = position;
    // Marks the position as chosen, so that SetUpViewScrollBars keeps it and does not centre the
    // view again.
    view->bScrollInitialised = 1;
  }
  if (position != info.nPos) {
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(control, bar, &info, TRUE);
    InvalidateRect(control, nullptr, FALSE);
  }
}

LRESULT CALLBACK ViewControlSubclassProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  SheetViewState* view = nullptr;
  SheetViewControl* entry = FindViewControl(control, &view);
  // Without an entry the previous procedure is unknown, so the default one has to answer.
  if (!entry) return DefWindowProcW(control, message, wParam, lParam);
  if (message == WM_HSCROLL || message == WM_VSCROLL) {
    ScrollView(control, message == WM_HSCROLL ? SB_HORZ : SB_VERT, wParam);
    return 0;
  }
  // Read before the entry is removed: once the table has closed up, entry points at the next
  // control's data or at a cleared slot.
  WNDPROC previous = reinterpret_cast<WNDPROC>(entry->previous);
  if (message == WM_NCDESTROY) {
    // The control goes: its entry leaves the table, so that a later window with the same
    // handle never reaches the procedure of this one and new pages find room.
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    // With four entries and index 1, the two behind it move down and slot 3 is cleared, which
    // keeps the used entries contiguous for the searches.
    const int index = static_cast<int>(entry - view->controls);
    std::memmove(&view->controls[index], &view->controls[index + 1],
                 (view->nControls - index - 1) * sizeof(SheetViewControl));
    --view->nControls;
    std::memset(&view->controls[view->nControls], 0, sizeof(SheetViewControl));
  }
  return CallWindowProcW(previous, control, message, wParam, lParam);
}

void SubclassViewControl(HWND window, const PageContext* context, LONG pageId) {
  SheetViewState* view = ViewState(context);
  const int id = GetViewControlForPage(pageId);
  HWND control = id ? GetDlgItem(window, id) : nullptr;
  // When the table is full the control is left with its own procedure, since there would be no
  // place to keep the previous one.
  if (!view || !control || view->nControls >= kSheetViewControls) return;
  // Subclassing the same control twice would save ViewControlSubclassProc as its own previous
  // procedure, and each forwarded message would then call itself without end.
  for (int i = 0; i < view->nControls; ++i)
    if (view->controls[i].control == control) return;
  SheetViewControl& entry = view->controls[view->nControls++];
  entry.page = window;
  entry.control = control;
  entry.previous = reinterpret_cast<void*>(
      SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ViewControlSubclassProc)));
}

void OpenPrinterWebPage(HWND window, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return;
  WCHAR url[96];
  if (BuildPrinterWebAddress(ui->szPrinterAddress, url, 96)) ShellOpenFile(window, url);
}

}  // namespace

int GetViewControlForPage(LONG pageId) {
  for (const ViewControlRow& row : kViewControls)
    for (LONG page : row.pages) {
      if (!page) break;
      if (page == pageId) return row.control;
    }
  return 0;
}

BOOL BuildPrinterWebAddress(const char* address, LPWSTR url, int capacity) {
  if (!url || capacity <= 0) return FALSE;
  // Emptied first, so that each later failure leaves an empty string.
  url[0] = 0;
  if (!address || !address[0]) return FALSE;
  char text[65] = {};
  std::strncpy(text, address, 64);
  WCHAR wide[65] = {};
  if (!MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, wide, 65)) return FALSE;
  WCHAR host[72] = {};
  bool ipv6 = false;
  for (const WCHAR* p = wide; *p; ++p)
    if (*p == u':' || *p == u'%') ipv6 = true;
  if (ipv6) {
    int n = 0;
    host[n++] = u'[';
    // The zone after a percent sign is dropped: fe80::1%5 becomes [fe80::1]. The brackets keep the
    // colons of the address from being read as a port separator.
    for (const WCHAR* p = wide; *p && *p != u'%'; ++p) host[n++] = *p;
    host[n++] = u']';
    host[n] = 0;
  } else {
    lstrcpynW(host, wide, 72);
  }
  const int length = lstrlenW(host);
  if (!IsPrinterWebHost(host, length) || length + 9 > capacity) return FALSE;
  lstrcpyW(url, u"http://");
  lstrcatW(url, host);
  lstrcatW(url, u"/");
  return TRUE;
}

void InvalidatePreviewPane(HWND window) {
  if (!window) return;
  HWND area = GetDlgItem(window, IDC_PREVIEW_GROUP);
  HWND owner = window;
  // The group box may belong to the parent instead of the page. The window that holds it becomes
  // the owner, since the rectangle must be converted and invalidated in that window's coordinates.
  if (!area && GetParent(window)) {
    owner = GetParent(window);
    area = GetDlgItem(owner, IDC_PREVIEW_GROUP);
  }
  if (!area) {
    InvalidateRect(window, nullptr, FALSE);
    return;
  }
  RECT rect{};
  GetWindowRect(area, &rect);
  MapWindowPoints(nullptr, owner, reinterpret_cast<POINT*>(&rect), 2);
  InvalidateRect(owner, &rect, FALSE);
}

void UpdatePrinterInfoButton(HWND window, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  EnableDlgItemIfShown(window, IDC_PRINTER_INFORMATION, ui && ui->szPrinterAddress[0] ? TRUE : FALSE);
}

void UpdateViewToggleButton(HWND window, const PageContext* context, LONG pageId) {
  SheetViewState* view = ViewState(context);
  if (!view) return;
  // The caption names the view a click leads to, not the one being shown.
  const char* key = "ViewPrinter";
  if (view->bPrinterView) {
    const FeatureRecord* record = DialogRecord();
    const bool colourCombo = record && record->SelectColorUI == 1;
    key = IsQualityPage(pageId) && !colourCombo ? "ViewQuality" : "ViewPaper";
  }
  // The table ends with a row whose first id and key are both empty. A matching row without text
  // leaves the caption as it is.
  for (const DispStringRow* row = g_Disp_Property_0; row->ids[0] || row->key[0]; ++row)
    if (row->ids[0] == IDC_PRINTER_VIEW && lstrcmpiA(row->key, key) == 0) {
      if (row->text[0]) SetDlgItemTextW(window, IDC_PRINTER_VIEW, row->text);
      return;
    }
}

void SetUpViewScrollBars(HWND window, const PageContext* context, LONG pageId, BOOL printerView) {
  const int id = GetViewControlForPage(pageId);
  HWND control = id ? GetDlgItem(window, id) : nullptr;
  SheetViewState* view = ViewState(context);
  if (!control || !view) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // The zeroed range, page and position take both bars away. The saved scroll position is not
  // touched, so returning to the printer view restores it.
  if (!printerView) {
    SetScrollInfo(control, SB_HORZ, &info, TRUE);
    SetScrollInfo(control, SB_VERT, &info, TRUE);
    EnableWindow(control, FALSE);
    return;
  }
  RECT rect{};
  GetWindowRect(control, &rect);
  int w = rect.right - rect.left - 2, h = rect.bottom - rect.top - 2;
  // A view narrower than 600 needs the horizontal bar, whose height is then lost to the picture.
  if (w < kPrinterViewWidth) {
    h -= GetSystemMetrics(SM_CYHSCROLL);
    if (h < 0) w -= GetSystemMetrics(SM_CXVSCROLL);
  }
  // Only the first display centres the picture: a width of 400 starts at (600 - 400) / 2 = 100,
  // while a width of 700 would give -50 and starts at 0.
  if (!view->bScrollInitialised) {
    view->nScrollX = (kPrinterViewWidth - w) / 2 > 0 ? (kPrinterViewWidth - w) / 2 : 0;
    view->nScrollY = -(h / 2) > 0 ? -(h / 2) : 0;
    view->bScrollInitialised = 1;
  }
  info.nMin = 0;
  info.nMax = kPrinterViewWidth;
  info.nPage = static_cast<UINT>(w > 0 ? w : 0);
  info.nPos = view->nScrollX;
  SetScrollInfo(control, SB_HORZ, &info, TRUE);
  info.nMax = 0;
  info.nPage = static_cast<UINT>(h > 0 ? h : 0);
  info.nPos = view->nScrollY;
  SetScrollInfo(control, SB_VERT, &info, TRUE);
  EnableWindow(control, TRUE);
}

void DrawSunkenFrame(HDC dc, const RECT* rect) {
  if (!dc || !rect) return;
  HPEN shadow = CreatePen(PS_SOLID, 4, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, shadow);
  for (int shift = 0; shift < 2; ++shift) {
    MoveToEx(dc, rect->right - shift, rect->top, nullptr);
    LineTo(dc, rect->left, rect->top);
    LineTo(dc, rect->left, rect->bottom);
  }
  HPEN light = CreatePen(PS_SOLID, 4, GetSysColor(COLOR_3DLIGHT));
  SelectObject(dc, light);
  MoveToEx(dc, rect->left, rect->bottom, nullptr);
  LineTo(dc, rect->right, rect->bottom);
  LineTo(dc, rect->right, rect->top);
  // A pen cannot be deleted while it is selected, so the old one goes back into the DC before both
  // are released.
  SelectObject(dc, old);
  DeleteObject(shadow);
  DeleteObject(light);
}

void CommonPageHook(LONG pageId, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // While the dialog is being created the context comes from lParam; the later messages look it
    // up through the window.
    const PageContext* context = reinterpret_cast<const PageContext*>(lParam);
    SheetViewState* view = ViewState(context);
    if (!view) return;
    SubclassViewControl(window, context, pageId);
    SetUpViewScrollBars(window, context, pageId, view->bPrinterView);
    // The flag lies in the state shared by the sheet's pages, so the address is loaded by the
    // first page that opens and not again by the others.
    if (!view->bAddressLoaded) {
      LoadPrinterAddressA(nullptr, context);
      view->bAddressLoaded = 1;
    }
    const FeatureRecord* record = DialogRecord();
    if (record && record->HeaderFooterNumber) ApplyDeviceHeaderFooterSettings(window, context);
    return;
  }
  const PageContext* context = GetPagePropSheetPage(window);
  SheetViewState* view = ViewState(context);
  if (!view) return;
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_PRINTER_VIEW) {
      // The state is flipped first because the scroll bars, the caption and the repaint all go by
      // the new value.
      view->bPrinterView = !view->bPrinterView;
      SetUpViewScrollBars(window, context, pageId, view->bPrinterView);
      UpdateViewToggleButton(window, context, pageId);
      InvalidatePreviewPane(window);
    } else if (LOWORD(wParam) == IDC_PRINTER_INFORMATION) {
      OpenPrinterWebPage(window, context);
    }
  } else if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_SETACTIVE) {
    // Another page may have switched the view since this one was last shown, so its bars and
    // caption are brought up to date on activation.
    SetUpViewScrollBars(window, context, pageId, view->bPrinterView);
    UpdateViewToggleButton(window, context, pageId);
  }
}
