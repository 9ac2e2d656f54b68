// Rectangle conversions, placement helpers, hit tests over controls and the hint images.
#include "dlgcontrols.h"
#include "dialogmodel.h"
#include "infoicons.h"
#include "modules.h"
#include "qxvlibws_ids.h"
#include "wingdi.h"

namespace {
MyTabControlTest g_myTabTest = nullptr;
}

void SetMyTabControlTest(MyTabControlTest test) { g_myTabTest = test; }

void RectClientToScreen(HWND window, RECT* rect) {
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ClientToScreen(window, &a);
  ClientToScreen(window, &b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}

void RectScreenToClient(HWND window, RECT* rect) {
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ScreenToClient(window, &a);
  ScreenToClient(window, &b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}

// Maps the rectangle as two points, so the result is the client area, without borders, in the
// parent's client coordinates.
void GetClientRectInParent(HWND window, RECT* rect) {
  GetClientRect(window, rect);
  MapWindowPoints(window, GetParent(window), reinterpret_cast<POINT*>(rect), 2);
}

void MapRectToParent(HWND window, RECT* rect) { GetClientRectInParent(window, rect); }

// Leaves the rectangle untouched when the control does not exist, so a caller must either check
// for the control first, as the callers here that hit-test do, or initialise the rectangle.
void GetDlgItemClientRect(HWND dialog, int id, RECT* rect) {
  HWND control = GetDlgItem(dialog, id);
  if (!control || !rect) return;
  GetWindowRect(control, rect);
  RectScreenToClient(dialog, rect);
}

void CenterWindowOnDesktop(HWND window) {
  RECT desk, r;
  GetClientRect(GetDesktopWindow(), &desk);
  GetWindowRect(window, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  // With a desktop 1920 wide and a window 400 wide, x is 960 - 200 = 760.
  int x = (desk.left + desk.right) / 2 - w / 2;
  int y = (desk.top + desk.bottom) / 2 - h / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Measures where the thumb sits at position 0 by really moving it there. The trackbar stays at 0
// afterwards, so the caller has to set the actual position after this call.
void CenterLabelOnTrackbarZero(HWND dialog, void*, int trackbarId, int labelId) {
  HWND bar = GetDlgItem(dialog, trackbarId);
  HWND label = GetDlgItem(dialog, labelId);
  if (!bar || !label) return;
  SendMessageW(bar, TBM_SETPOS, TRUE, 0);
  RECT thumb{};
  SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // The thumb rectangle comes in the trackbar's client coordinates, while the label is placed in
  // the dialog's.
  MapWindowPoints(bar, dialog, reinterpret_cast<POINT*>(&thumb), 2);
  RECT lr;
  GetDlgItemClientRect(dialog, labelId, &lr);
  int width = lr.right - lr.left, height = lr.bottom - lr.top;
  // A thumb from 100 to 111 and a label 31 wide give 100 + 6 - 16 = 90.
  int left = thumb.left + (thumb.right - thumb.left + 1) / 2 - (width + 1) / 2;
  MoveWindow(label, left, lr.top, width, height, FALSE);
}

// A clicked control that has an id is judged by that id alone; the point counts only when there is
// no such control. The id list ends at the first value that is not positive.
int IsPointOnDlgItems(HWND dialog, HWND clicked, LPARAM point, const int* ids) {
  if (!ids) return 0;
  int clickedId = clicked ? GetDlgCtrlID(clicked) : 0;
  if (clickedId) {
    for (const int* id = ids; *id > 0; ++id)
      if (*id == clickedId) return 1;
    return 0;
  }
  // The halves are screen coordinates and must keep their sign: on a monitor left of the primary
  // one, 0xFFF6 means -10.
  POINT p{static_cast<SHORT>(LOWORD(point)), static_cast<SHORT>(HIWORD(point))};
  ScreenToClient(dialog, &p);
  for (const int* id = ids; *id > 0; ++id) {
    if (!GetDlgItem(dialog, *id)) continue;
    RECT r;
    GetDlgItemClientRect(dialog, *id, &r);
    if (PtInRect(&r, p)) return 1;
  }
  return 0;
}

// Narrows a click that landed on the page itself to the button lying under it, by comparing
// rectangles. Any other clicked window is returned as it is, and the page is returned when no
// button matches.
HWND FindViewButtonAtPoint(HWND page, HWND clicked, LPARAM point) {
  if (clicked != page) return clicked;
  static const int kViewButtons[] = {IDC_PRINTER_VIEW, IDC_PRINTER_INFORMATION, IDC_DEFAULT_MEDIA_TYPE,
                                     IDC_ENTRY_NAME_SELECT};
  const PROPSHEETPAGEW* context = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWL_USER));
  POINT p{static_cast<SHORT>(LOWORD(point)), static_cast<SHORT>(HIWORD(point))};
  ScreenToClient(page, &p);
  for (int id : kViewButtons) {
    HWND button = GetDlgItem(page, id);
    if (!button) continue;
    // Without a registered test every existing button is a candidate; with one, a button it
    // refuses is passed over even if the point lies inside.
    if (g_myTabTest && !g_myTabTest(context, id)) continue;
    RECT r;
    GetDlgItemClientRect(page, id, &r);
    if (PtInRect(&r, p)) return button;
  }
  return page;
}

// Ids are compared by their low 16 bits, and the table ends at an entry whose id is 0. An entry
// without an image record does not stop the search.
HGLOBAL FindHintImageRecord(void*, int pageId) {
  for (HintMessageEntry* h = GetHintMessageTable(); h->id; ++h)
    if (static_cast<SHORT>(h->id) == static_cast<SHORT>(pageId) && h->imageRecord) return h->imageRecord;
  return nullptr;
}

// Measures the hint controls once per record and keeps the result. This has to happen before
// PlaceHintControls first shrinks them to nothing, since a later measurement would find empty
// rectangles; the done mark prevents one.
void InitHintImageRects(HGLOBAL record, HWND dialog) {
  HintImageRecord* r = record ? static_cast<HintImageRecord*>(GlobalLock(record)) : nullptr;
  if (!r) return;
  if (!r->done) {
    GetDlgItemClientRect(dialog, HINT_CONTROL, &r->textRect);
    GetDlgItemClientRect(dialog, HINT_IMAGE_CONTROL, &r->imageRect);
    HBITMAP bitmap = LoadBitmapW(DialogImageModule(), MAKEINTRESOURCEW(410));
    BITMAP bm{};
    if (bitmap && GetObjectW(bitmap, sizeof bm, &bm)) {
      RECT& ir = r->imageRect;
      int cx = (ir.left + ir.right) / 2, cy = (ir.top + ir.bottom) / 2;
      // The image area grows around its centre to hold the bitmap but is not reduced: 100 to 120
      // with a bitmap 32 wide becomes 94 to 126.
      int w = std::max<int>(ir.right - ir.left, bm.bmWidth), h = std::max<int>(ir.bottom - ir.top, bm.bmHeight);
      ir = RECT{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
    }
    if (bitmap) DeleteObject(bitmap);
    r->done = 1;
  }
  GlobalUnlock(record);
}

namespace {

// Hides the controls by moving them to an empty rectangle and shows them by moving them back to
// the remembered places, so their visible style is not changed.
void PlaceHintControls(HWND dialog, int pageId, bool show) {
  HGLOBAL record = FindHintImageRecord(nullptr, pageId);
  if (!record) return;
  // The rectangles must be filled in before the record is read below, also when hiding, because
  // this may be the first call for the page.
  InitHintImageRects(record, dialog);
  HintImageRecord* r = static_cast<HintImageRecord*>(GlobalLock(record));
  if (!r) return;
  HDC dc = GetDC(dialog);
  int mode = SetMapMode(dc, MM_TEXT);
  struct {
    int id;
    RECT rect;
  } controls[] = {{HINT_CONTROL, r->textRect}, {HINT_IMAGE_CONTROL, r->imageRect}};
  for (auto& c : controls) {
    HWND control = GetDlgItem(dialog, c.id);
    if (!control) continue;
    if (show)
      MoveWindow(control, c.rect.left, c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, TRUE);
    else
      MoveWindow(control, 0, 0, 0, 0, TRUE);
  }
  SetMapMode(dc, mode);
  ReleaseDC(dialog, dc);
  GlobalUnlock(record);
}

}  // namespace

void HideHintImages(HWND dialog, const PROPSHEETPAGEW*, int pageId) { PlaceHintControls(dialog, pageId, false); }
void ShowHintImages(HWND dialog, const PROPSHEETPAGEW*, int pageId) { PlaceHintControls(dialog, pageId, true); }
