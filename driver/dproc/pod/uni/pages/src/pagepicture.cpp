// The page picture: the plan of its bitmaps, the background, the overrides a page keeps on show,
// and the off-screen composition of the whole picture.
#include "pagepicture.h"

#include <cstring>

#include "bindingrules.h"
#include "bitmapdraw.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "finishingmarks.h"
#include "modules.h"
#include "pagenumbers.h"
#include "picturecaptions.h"
#include "picturestamps.h"
#include "userregistry.h"
#include "wingdi.h"
#include "winuser.h"

// Builds the page preview in two stages: a plan lists which bitmaps go where, and DrawPicturePlan
// paints the list in order, so later entries cover earlier ones. DrawPreview writes the overrides
// of the view state into a copy of the document and composes the whole picture off screen, while
// DrawPagePreviewToDc paints a reduced one straight into the caller's device context.
// PictureBitmaps serves both: it loads the resources, tells the planners their sizes and deletes
// its recorded bitmaps when it goes out of scope, so handles from it must not be kept longer.
PictureBitmaps::PictureBitmaps(HINSTANCE library) : library_(library) {}

PictureBitmaps::~PictureBitmaps() {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].bitmap) DeleteObject(entries_[i].bitmap);
}

HBITMAP PictureBitmaps::Bitmap(int id) const {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].id == id) return entries_[i].bitmap;
  HBITMAP bitmap = library_ ? LoadBitmapW(library_, MAKEINTRESOURCEW(id)) : nullptr;
  // A failed load is recorded too while an entry is free, so a missing id is not searched for
  // again at the next call.
  if (count_ < static_cast<int>(sizeof entries_ / sizeof entries_[0])) entries_[count_++] = {id, bitmap};
  return bitmap;
}

// An id that cannot be loaded gives 0 x 0, which the planners here take as the sign to leave the
// picture out.
SIZE PictureBitmaps::Size(int id) const {
  BITMAP info{};
  HBITMAP bitmap = Bitmap(id);
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {0, 0};
  return {info.bmWidth, info.bmHeight};
}

namespace {

void Blit(HDC dc, HDC source, HBITMAP bitmap, int x, int y, DWORD rop) {
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return;
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, rop);
  // Putting the old bitmap back releases this one: a bitmap still selected into a device context
  // cannot be deleted or selected into another.
  SelectObject(source, old);
}

}  // namespace

void DrawPicturePlan(HDC dc, const PicturePlan& plan, const PictureBitmaps& bitmaps) {
  HDC source = CreateCompatibleDC(dc);
  if (!source) return;
  for (int i = 0; i < plan.count; ++i) {
    const PictureOp& op = plan.ops[i];
    if (op.mask) {
      HBITMAP image = bitmaps.Bitmap(op.image), mask = bitmaps.Bitmap(op.mask);
      if (!image || !mask) continue;  // a pair is drawn whole or not at all
      // The mask must go first: AND blackens the shape and keeps the surroundings where the mask
      // is white, then XOR lays the image into the black area. In the other order the mask would
      // wipe out the image.
      Blit(dc, source, mask, op.x, op.y, SRCAND);
      Blit(dc, source, image, op.x, op.y, SRCINVERT);
    } else {
      Blit(dc, source, bitmaps.Bitmap(op.image), op.x, op.y, op.rop);
    }
  }
  DeleteDC(source);
}

namespace {

// The layout frame and the N-in-1 border, centred on the paper; the frame rectangle comes back
// whether the frame is drawn or not.
RECT PlanLayoutFrame(const DocDMode& doc, const FeatureRecord* record, const RECT& paper, int landscape,
                     const PictureSizes& sizes, PicturePlan* plan) {
  const LayoutFrameChoice choice = ChooseLayoutFrame(doc, record, landscape);
  const LONG cx = paper.left + (paper.right - paper.left) / 2, cy = paper.top + (paper.bottom - paper.top) / 2;
  const SIZE f = sizes.Size(choice.frame);
  // The right edge is the left edge plus the full width, so odd sizes stay exact: 61 pixels around
  // a centre of 100 run from 70 to 131. An unknown size shrinks the frame to the centre point.
  const RECT frame{cx - f.cx / 2, cy - f.cy / 2, cx - f.cx / 2 + f.cx, cy - f.cy / 2 + f.cy};
  if (choice.drawFrame && f.cx > 0) plan->Single(choice.frame, frame.left, frame.top, SRCAND);
  if (choice.border) {
    const SIZE b = sizes.Size(choice.border);
    if (b.cx > 0 && b.cy > 0) {
      LONG x = cx - b.cx / 2, y = cy - b.cy / 2;
      // Two pages a sheet in the plain frame: the border is the line between them.
      if (GetEffectiveNupCode(&doc) == 1 && choice.kind == 1) {
        // The line starts at the centre in the direction that separates the two pages and stays
        // centred in the other.
        if (landscape) x = cx;
        else y = cy;
      }
      plan->Single(choice.border, x, y, SRCAND);
    }
  }
  return frame;
}

// The width of the DocDMode member decides how many bytes of the slot are read, and memcpy makes
// no demand on the slot's alignment.
template <typename T>
void Put(T* field, const BYTE* value) {
  std::memcpy(field, value, sizeof *field);
}

}  // namespace

// The order of the calls is the stacking order, from the sheet up to the finishing marks. Nothing
// is painted, just bitmap sizes are needed, and sheetOut and frameOut may be null.
void PlanPagePicture(const DocDMode& doc, const FeatureRecord* record, const DocDMode* sheetDefault, const RECT& area,
                     const PictureSizes& sizes, PicturePlan* plan, SheetPlacement* sheetOut, RECT* frameOut) {
  const SheetPictureRow* row = ChooseSheetPicture(doc);
  const SheetPlacement sheet = PlaceSheet(row, area, row ? sizes.Size(row->image) : SIZE{0, 0});
  if (sheet.sheet) plan->Pair(sheet.sheet->image, sheet.sheet->mask, sheet.bitmap.left, sheet.bitmap.top);
  DWORD rop = SRCCOPY;
  const int content =
      ChooseContentPicture(doc, record, sheet.landscape, ContentZoomVariant(doc, record, sheetDefault), &rop);
  const SIZE c = content ? sizes.Size(content) : SIZE{0, 0};
  if (c.cx > 0 && c.cy > 0) {
    const RECT& p = sheet.paper;
    plan->Single(content, p.left + (p.right - p.left - c.cx) / 2, p.top + (p.bottom - p.top - c.cy) / 2, rop);
  }
  const RECT frame = PlanLayoutFrame(doc, record, sheet.paper, sheet.landscape, sizes, plan);
  PlanPageNumbers(sheet.landscape, doc, frame, sizes, plan);
  // ComposePicture cuts the plan here: what is added before this point lies under the watermark
  // stamps, what follows lies over them.
  plan->stampsAt = plan->count;
  PlanBookletPageMarks(doc, record, sheet.bitmap, sheet.landscape, sizes, plan);
  PlanBindingMark(doc, record, sheet.paper, sheet.landscape, sizes, plan);
  PlanPunchMarks(doc, record, sheet.paper, sheet.landscape, sizes, plan);
  PlanStapleMarks(doc, record, sheet.paper, sheet.landscape, sizes, plan);
  PlanBindingArrow(doc, record, sheet.paper, sheet.landscape, sizes, plan);
  PlanBookletFoldSymbol(doc, record, sheet.bitmap, sheet.landscape, sizes, plan);
  if (sheetOut) *sheetOut = sheet;
  if (frameOut) *frameOut = frame;
}

void ApplyPictureOverrides(const SheetViewState& view, DocDMode* doc) {
  if (!doc) return;
  for (int slot = 0; slot < PICTURE_OVERRIDE_COUNT; ++slot) {
    const PictureOverrideSlot& s = view.pictureOverrides[slot];
    if (!s.bSet) continue;
    const BYTE* v = s.value;
    switch (static_cast<PictureOverride>(slot)) {
      case PICTURE_OVERRIDE_ORIENTATION: Put(&doc->nOrientation, v); break;
      case PICTURE_OVERRIDE_PAPER_SIZE: Put(&doc->nPaperSize, v); break;
      case PICTURE_OVERRIDE_OUT_PAPER_SIZE: Put(&doc->nOutPaperSize, v); break;
      case PICTURE_OVERRIDE_NUP_ON: Put(&doc->bNup, v); break;
      case PICTURE_OVERRIDE_NUP: Put(&doc->nNup, v); break;
      case PICTURE_OVERRIDE_LAYOUT_ON: Put(&doc->bLayout, v); break;
      case PICTURE_OVERRIDE_LAYOUT_MODE: Put(&doc->nLayoutMode, v); break;
      case PICTURE_OVERRIDE_DUPLEX: Put(&doc->nDuplex, v); break;
      case PICTURE_OVERRIDE_BINDING: Put(&doc->nBinding, v); break;
      case PICTURE_OVERRIDE_STAPLE_ON: Put(&doc->bStaple, v); break;
      case PICTURE_OVERRIDE_STAPLE_MODE: Put(&doc->nStapleMode, v); break;
      case PICTURE_OVERRIDE_PUNCH_ON: Put(&doc->bPunch, v); break;
      case PICTURE_OVERRIDE_PUNCH_NUMBER: Put(&doc->nPunchNum, v); break;
      // Two sizes share one slot. The second starts at byte 2 for millimetres and at byte 4 for
      // inches; SetPictureOverride writes the same layout, so both must change together.
      case PICTURE_OVERRIDE_IN_USER_MM:
        Put(&doc->sizInUserDefPaperMM_cx, v);
        Put(&doc->sizInUserDefPaperMM_cy, v + 2);
        break;
      case PICTURE_OVERRIDE_IN_USER_IN:
        Put(&doc->sizInUserDefPaperIN_cx, v);
        Put(&doc->sizInUserDefPaperIN_cy, v + 4);
        break;
      case PICTURE_OVERRIDE_OUT_USER_MM:
        Put(&doc->sizOutUserDefPaperMM_cx, v);
        Put(&doc->sizOutUserDefPaperMM_cy, v + 2);
        break;
      case PICTURE_OVERRIDE_OUT_USER_IN:
        Put(&doc->sizOutUserDefPaperIN_cx, v);
        Put(&doc->sizOutUserDefPaperIN_cy, v + 4);
        break;
      case PICTURE_OVERRIDE_PAGE_LAYOUT: Put(&doc->nPageLayout, v); break;
      case PICTURE_OVERRIDE_COUNT: break;
    }
  }
}

// Changes the view state and not the document; the value shows when DrawPreview next applies the
// overrides. The argument second counts for the four user-size slots and is ignored for the rest.
void SetPictureOverride(const PageContext* context, PictureOverride slot, BOOL set, LONG value, LONG second) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || slot < 0 || slot >= PICTURE_OVERRIDE_COUNT) return;
  PictureOverrideSlot& s = ui->view.pictureOverrides[slot];
  // Clearing first makes a call with set FALSE the way to drop an override, and leaves no bytes of
  // an earlier, longer value.
  std::memset(&s, 0, sizeof s);
  if (!set) return;
  s.bSet = 1;
  if (slot == PICTURE_OVERRIDE_IN_USER_MM || slot == PICTURE_OVERRIDE_OUT_USER_MM) {
    const int16_t pair[2] = {static_cast<int16_t>(value), static_cast<int16_t>(second)};
    std::memcpy(s.value, pair, sizeof pair);
  } else if (slot == PICTURE_OVERRIDE_IN_USER_IN || slot == PICTURE_OVERRIDE_OUT_USER_IN) {
    const int32_t pair[2] = {static_cast<int32_t>(value), static_cast<int32_t>(second)};
    std::memcpy(s.value, pair, sizeof pair);
  } else {
    // The value 9 is stored as the bytes 09 00 00 00; a two-byte field takes the first two and
    // reads 9 again.
    std::memcpy(s.value, &value, sizeof value);  // little-endian: the field reads its own width
  }
}

namespace {

// The background tile over the area, and the two-colour picture of two-colour printing.
void DrawBackground(HDC dc, const RECT& area, const DocDMode& doc, const PictureBitmaps& bitmaps) {
  TileBitmap(dc, area, bitmaps.Bitmap(204), bitmaps.Size(204));
  if (doc.nColorMode != COLOR_MODE_TWO_COLOR) return;
  const int pair = TwoColourPicture(doc.nSelectTwoColors);
  if (!pair) return;
  const bool half = IsHalfSheetLayout(doc) != FALSE;
  if (!half && doc.nOrientation != SHEET_PORTRAIT && doc.nOrientation != SHEET_LANDSCAPE) return;
  const bool portraitDocument = doc.nOrientation == SHEET_PORTRAIT;
  const SheetPictureRow* sheet = nullptr;
  if (portraitDocument && !IsBooklet(doc)) {
    DocDMode plain = doc;
    plain.bMusenToji = 0;
    sheet = ChooseSheetPicture(plain);
  }
  // The 4 is halved below, so the pair sits 2 pixels lower unless a portrait sheet picture was
  // found. Booklets and documents that are not portrait leave sheet null and take the 4 as well.
  const int b = (sheet && !sheet->landscape) ? 0 : 4;
  PicturePlan plan;
  plan.Pair(pair, pair + 1, 15, area.top + kCaptionBand + (area.bottom - area.top - kCaptionBand + b) / 2);
  DrawPicturePlan(dc, plan, bitmaps);
}

void ComposePicture(HDC memory, const RECT& local, const DocDMode& doc, const PageContext* context,
                    const PictureBitmaps& bitmaps) {
  // The outer two pixels are left to the sunken frame, which is drawn last, over the full
  // rectangle.
  const RECT area{local.left + 2, local.top + 2, local.right - 2, local.bottom - 2};
  const FeatureRecord* record = DialogRecord();
  DrawBackground(memory, area, doc, bitmaps);
  const DocDMode* sheetDefault = nullptr;
  if (record && record->PrintPosition && record->PrintPositionDepend && !doc.bScaleAuto)
    sheetDefault = ReloadSheetDefaultDMode(context);
  PicturePlan plan;
  SheetPlacement sheet{};
  RECT frame{};
  PlanPagePicture(doc, record, sheetDefault, area, bitmaps, &plan, &sheet, &frame);
  // The stamps lie between the page numbers and the finishing marks.
  PicturePlan head, tail;
  const int split = plan.stampsAt;
  // Both lists keep the order of the plan. With stampsAt 5, operations 0 to 4 go under the stamps
  // and the rest over them.
  for (int i = 0; i < plan.count; ++i) (i < split ? head : tail).Add(plan.ops[i]);
  DrawPicturePlan(memory, head, bitmaps);
  DrawWatermarkStamps(memory, doc, record, frame, sheet.landscape);
  DrawPicturePlan(memory, tail, bitmaps);
  DrawPaperCaptions(memory, area, doc, context);
  DrawSunkenFrame(memory, &local);
}

}  // namespace

void DrawPreview(HDC dc, const RECT* rect, const PageContext* context, BOOL fromSnapshot) {
  if (!dc || !rect) return;
  const DocDMode* source = fromSnapshot ? GetViewSnapshotDMode(context) : GetDocDMode(context);
  if (!source) return;
  // The picture draws a private copy with the overrides written in: the sheet's block is never
  // touched, so nothing can be left changed by a paint.
  DocDMode doc;
  std::memcpy(&doc, source, sizeof doc);
  if (SheetUiState* ui = GetSheetUiState(context)) ApplyPictureOverrides(ui->view, &doc);
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  if (width <= 0 || height <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  // Made from dc and not from memory: a new memory context holds a one-pixel monochrome bitmap,
  // and a surface compatible with it would be monochrome too.
  HBITMAP surface = CreateCompatibleBitmap(dc, width, height);
  if (!surface) {
    DeleteDC(memory);
    return;
  }
  HGDIOBJ old = SelectObject(memory, surface);
  {
    PictureBitmaps bitmaps(GetImgResInst());
    ComposePicture(memory, RECT{0, 0, width, height}, doc, context, bitmaps);
  }
  // The finished picture reaches the target in one copy, so the layers do not flicker while they
  // build up.
  BitBlt(dc, rect->left, rect->top, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(surface);
  DeleteDC(memory);
}

// With full FALSE this paints the sheet, punch marks and staples; full adds the content, layout
// frame, binding mark, stamps, arrow and sunken frame. Page numbers and captions are left out, and
// no overrides are applied.
void DrawPagePreviewToDc(const DocDMode* given, HDC dc, const RECT* rect, const PageContext* context, BOOL full,
                         const RECT* paperGiven) {
  if (!given || !dc || !rect) return;
  (void)context;
  // The punch rule picks a replacement value for the binding edge; it is read, never written,
  // and the caller's block stays as it was.
  DocDMode doc;
  std::memcpy(&doc, given, sizeof doc);
  const FeatureRecord* record = DialogRecord();
  PictureBitmaps bitmaps(GetImgResInst());
  SetStretchBltMode(dc, COLORONCOLOR);
  PicturePlan plan;
  SheetPlacement sheet{};
  if (paperGiven) {
    // With a given paper no sheet bitmap is planned, and landscape keeps its initial 0 for the
    // planners below.
    sheet.paper = *paperGiven;
    sheet.bitmap = *paperGiven;
  } else {
    const SheetPictureRow* row = ChooseSheetPicture(doc);
    sheet = PlaceSheet(row, *rect, row ? bitmaps.Size(row->image) : SIZE{0, 0});
    if (sheet.sheet) plan.Pair(sheet.sheet->image, sheet.sheet->mask, sheet.bitmap.left, sheet.bitmap.top);
  }
  RECT frame = sheet.paper;
  if (full) {
    DWORD rop = SRCCOPY;
    const int content = ChooseContentPicture(doc, record, sheet.landscape, ContentZoomVariant(doc, record, nullptr), &rop);
    const SIZE c = content ? bitmaps.Size(content) : SIZE{0, 0};
    if (c.cx > 0 && c.cy > 0)
      plan.Single(content, sheet.paper.left + (sheet.paper.right - sheet.paper.left - c.cx) / 2,
                  sheet.paper.top + (sheet.paper.bottom - sheet.paper.top - c.cy) / 2, rop);
    frame = PlanLayoutFrame(doc, record, sheet.paper, sheet.landscape, bitmaps, &plan);
    PlanBindingMark(doc, record, sheet.paper, sheet.landscape, bitmaps, &plan);
  }
  PlanPunchMarks(doc, record, sheet.paper, sheet.landscape, bitmaps, &plan);
  PlanStapleMarks(doc, record, sheet.paper, sheet.landscape, bitmaps, &plan);
  DrawPicturePlan(dc, plan, bitmaps);
  if (!full) return;
  DrawWatermarkStamps(dc, doc, record, frame, sheet.landscape);
  // The arrow needs a plan of its own to be painted after the stamps. Punch marks and staples are
  // already down by then, unlike in ComposePicture, where they lie over the stamps.
  PicturePlan arrow;
  PlanBindingArrow(doc, record, sheet.paper, sheet.landscape, bitmaps, &arrow);
  DrawPicturePlan(dc, arrow, bitmaps);
  DrawSunkenFrame(dc, rect);
}
