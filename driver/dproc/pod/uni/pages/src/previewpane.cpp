// The preview pane's owner-draw dispatch: the page picture, the quality picture of the quality
// pages, or the printer view drawn by the device library from the request built here.
#include "previewpane.h"

#include <algorithm>

#include "attach.h"
#include "commonpagehook.h"
#include "ddprocbind.h"
#include "dialogmodel.h"
#include "modules.h"
#include "pagepicture.h"
#include "printerview.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

bool IsQualityPage(LONG pageId) { return pageId == 105 || pageId == 196 || pageId == 2531; }
bool IsPrinterPage(LONG pageId) { return pageId == 156 || pageId == 157; }

typedef BOOL (*DrawPrinterViewFn)(HDC dc, const RECT* rect, const PrinterViewRequest* request);

// Has the device library draw the view, then adds the frame. If the library offers no such
// function, nothing is painted, not even the frame.
void PaintPrinterView(LONG pageId, HWND window, HDC dc, const RECT* item, const PageContext* context) {
  const auto draw = reinterpret_cast<DrawPrinterViewFn>(DDProc().DrawPrinterView);
  if (!draw) return;
  PrinterViewRequest request;
  const int id = GetViewControlForPage(pageId);
  HWND control = id ? GetDlgItem(window, id) : nullptr;
  bool moved = false;
  if (control) {
    const int x = GetScrollPos(control, SB_HORZ), y = GetScrollPos(control, SB_VERT);
    // Moving the origin by the negative scroll position makes the drawing follow the scroll bars.
    // It is reset before the frame is drawn, so the frame stays in place.
    SetViewportOrgEx(dc, -x, -y, nullptr);
    moved = true;
  }
  const RECT inset{item->left + 2, item->top + 2, item->right - 2, item->bottom - 2};
  // The printer pages pass FALSE, which makes BuildPrinterViewRequest stop after the device
  // options and leave out the document's settings.
  BuildPrinterViewRequest(context, DialogRecord(), GetDeviceOptionTable(), IsPrinterPage(pageId) ? FALSE : TRUE, &request);
  // The target is at least 600 wide even in a narrower pane: an item 300 wide leaves 296 inside
  // its inset, yet the target stays 600. The height is only kept from going negative.
  const RECT target{inset.left, inset.top, inset.left + std::max<LONG>(600, inset.right - inset.left),
                    inset.top + std::max<LONG>(0, inset.bottom - inset.top)};
  draw(dc, &target, &request);
  if (moved) SetViewportOrgEx(dc, 0, 0, nullptr);
  DrawSunkenFrame(dc, item);
}

}  // namespace

// The printer view wins on any page once its flag is set. A quality page shows the page picture
// instead of the quality picture only when the record has ColorDevice set and SelectColorUI at 1.
PaneKind ChoosePaneKind(LONG pageId, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (IsPrinterPage(pageId) || (ui && ui->view.bPrinterView)) return PaneKind::PrinterView;
  const FeatureRecord* record = DialogRecord();
  if (IsQualityPage(pageId) && !(record && record->ColorDevice && record->SelectColorUI == 1))
    return PaneKind::QualityPicture;
  return PaneKind::PagePicture;
}

void PaintPreviewPane(LONG pageId, HWND window, HDC dc, const RECT* item, const PageContext* context, DWORD source) {
  if (!dc || !item) return;
  // Only this bit of source matters here. The printer view ignores it and builds its request from
  // the current state.
  const BOOL snapshot = (source & kPreviewFromSnapshot) ? TRUE : FALSE;
  switch (ChoosePaneKind(pageId, context)) {
    case PaneKind::PrinterView: PaintPrinterView(pageId, window, dc, item, context); return;
    case PaneKind::QualityPicture: DrawQualityView(dc, item, context, snapshot); return;
    case PaneKind::PagePicture: DrawPreview(dc, item, context, snapshot); return;
  }
}

// Composes the pane in a memory bitmap and copies it over in one step, so the white fill never
// flickers on screen.
void DrawQualityView(HDC dc, const RECT* rect, const PageContext* context, BOOL fromSnapshot) {
  if (!dc || !rect) return;
  const DocDMode* doc = fromSnapshot ? GetViewSnapshotDMode(context) : GetDocDMode(context);
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  if (width <= 0 || height <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HBITMAP surface = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(memory, surface);
  const RECT local{0, 0, width, height};
  HGDIOBJ oldBrush = SelectObject(memory, GetStockObject(WHITE_BRUSH));
  PatBlt(memory, 0, 0, width, height, PATCOPY);
  SelectObject(memory, oldBrush);
  DrawSunkenFrame(memory, &local);
  // Without document settings the pane still appears, white and framed but with no picture.
  if (doc) {
    PictureBitmaps bitmaps(GetImgResInst());
    const int image = QualityPicture(doc->nColorMatch);
    const SIZE s = bitmaps.Size(image);
    if (s.cx > 0 && s.cy > 0) {
      SetStretchBltMode(memory, COLORONCOLOR);
      PicturePlan plan;
      // The id after the picture's own is its mask. Subtracting half the bitmap's size from half
      // the pane's centres it, and a picture larger than the pane overhangs on both sides.
      plan.Pair(image, image + 1, width / 2 - s.cx / 2, height / 2 - s.cy / 2);
      DrawPicturePlan(memory, plan, bitmaps);
    }
  }
  // Drawn again because a large picture may have covered the first frame.
  DrawSunkenFrame(memory, &local);
  BitBlt(dc, rect->left, rect->top, width, height, memory, 0, 0, SRCCOPY);
  // The bitmap has to be out of the memory context before it can be deleted.
  SelectObject(memory, old);
  DeleteObject(surface);
  DeleteDC(memory);
}
