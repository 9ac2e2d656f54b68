// The setting summary icons below the preview pane.
#include "summaryicons.h"

#include <cstring>

#include "attach.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "duplexrules.h"
#include "modules.h"
#include "pagecontext.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// Chooses and paints the small pictures that show the current print settings, in a grid of three
// rows and five columns, and registers their tooltips. kCells gives the cells their places and the
// feature switches that reveal them. ChooseSummaryIcon turns the settings into a SummaryIcon, a
// stack of image and mask ids plus tooltip entries, without drawing or checking the switches.
// DrawSettingSummaryIcons walks kCells, skips hidden cells, paints each stack bottom layer first
// on an off-screen bitmap and copies the result to the given device context in one step.
struct CellRow {
  SummaryCell cell;
  int row, column;
  size_t switchA;  // the feature switch that shows the cell (0: always)
  size_t switchB;  // a second switch that also shows it (0: none)
};

// A switch is stored as its byte offset in the record. Offset 0 doubles as the mark for no switch,
// so a field at the very start of FeatureRecord cannot be used as one here.
#define F(name) offsetof(FeatureRecord, name)
constexpr CellRow kCells[] = {
    {SummaryCell::OutputMethod, 0, 0, F(JobRetention), 0},
    {SummaryCell::ImageShift, 0, 1, F(ImageShift), 0},
    {SummaryCell::Chapters, 0, 2, F(Chapter), 0},
    {SummaryCell::PageLoop, 0, 3, F(DivideOutput), 0},
    {SummaryCell::Folding, 0, 4, F(Folding), F(CenterStaple)},
    {SummaryCell::Covers, 1, 0, 0, 0},
    {SummaryCell::PerfectBinding, 1, 1, F(PerfectBinding), 0},
    {SummaryCell::Ohp, 1, 2, F(OHP_Interleave), 0},
    {SummaryCell::OverlayOrWatermark, 1, 3, 0, 0},
    {SummaryCell::CopyProtect, 1, 4, F(CopyProtect), 0},
    {SummaryCell::UserAuthentication, 2, 1, F(UserAuthentication), 0},
    {SummaryCell::AccountTrack, 2, 2, F(AccountTrackSetting), 0},
    {SummaryCell::DateStamps, 2, 3, F(DateTimePage), 0},
    {SummaryCell::CropMarks, 2, 4, F(CropMark), 0},
};
#undef F

// Reads the switch as a LONG at a byte offset, so a field named in kCells must have that size and
// layout.
LONG SwitchAt(const FeatureRecord& record, size_t field) {
  return *reinterpret_cast<const LONG*>(reinterpret_cast<const BYTE*>(&record) + field);
}

// Collects layers and tooltip entries in call order, which is also the painting order. Entries
// beyond 5 layers or 8 tips are dropped silently, so a new layer in a full stack would not appear.
struct Builder {
  SummaryIcon icon{};
  Builder& Layer(int image, int mask) {
    if (icon.layerCount < 5) icon.layers[icon.layerCount++] = {image, mask};
    return *this;
  }
  // Relies on the mask having the id after its image: Pair(801) stores 801 and 802. Pictures that
  // share a mask go through Layer instead.
  Builder& Pair(int image) { return Layer(image, image + 1); }
  Builder& Tip(int entry) {
    if (icon.tipCount < 8) icon.tips[icon.tipCount++] = entry;
    return *this;
  }
};

// Output methods: the pair(s) and the tooltip entry by nOutputMethod.
struct OutputRow {
  // Two method numbers may share a row; a row for a single method repeats its number.
  int methods[2];
  int first, second;  // second 0: one layer
  int tip;
};
constexpr OutputRow kOutputMethods[] = {
    {{1, 7}, 807, 0, 2},      {{2, 8}, 809, 0, 3},      {{3, 3}, 803, 811, 4},  {{4, 10}, 805, 0, 5},
    {{9, 9}, 803, 815, 6},    {{11, 11}, 1086, 0, 9},   {{12, 12}, 11146, 0, 332}, {{13, 13}, 11148, 0, 333},
    {{14, 14}, 1147, 0, 10},  {{15, 15}, 1149, 0, 11},  {{16, 16}, 1151, 0, 12},
};

// The kind of overlay dialog decides which setting counts: the flag for kind 1, the switch
// operation for kind 2, and nothing for other kinds. OutputMethod and Overlay both ask here, so
// the two cells agree on when a form is being made.
bool MakesForm(const DocDMode& doc, LONG kind) {
  return (kind == 1 && doc.bCreateForm) ||
         (kind == 2 && (doc.nOverlay_Switch_op == OVERLAY_HOST_CREATE || doc.nOverlay_Switch_op == OVERLAY_HOST_CREATE_SHARE));
}

SummaryIcon OutputMethod(const DocDMode& doc, const FeatureRecord& record) {
  Builder b;
  // Making a form replaces the whole output picture, so tandem and the output method are not
  // looked at.
  if (MakesForm(doc, record.Overlay_DlgType)) return b.Pair(801).Tip(8).icon;
  const bool tandem = record.Tandem && doc.bTandem;
  // Added first so that the tandem picture lies beneath the method's picture, while its tooltip
  // entry is added last, after the method's own.
  if (tandem) b.Pair(813);
  const OutputRow* found = nullptr;
  // No method number occurs in two rows, so the search order does not matter. Method 9 gives the
  // pairs 803/804 and 815/816 with tip 6; method 5 is in no row and falls back to 803 with tip 1.
  for (const OutputRow& r : kOutputMethods)
    if (doc.nOutputMethod == r.methods[0] || doc.nOutputMethod == r.methods[1]) found = &r;
  if (found) {
    b.Pair(found->first);
    if (found->second) b.Pair(found->second);
    b.Tip(found->tip);
  } else {
    b.Pair(803).Tip(1);
  }
  if (tandem) b.Tip(7);
  return b.icon;
}

// Folding modes 1-17: the image (its mask the next id) and the tooltip entry.
struct FoldRow {
  int image;
  int tip;
};
// Entry 0 is the fallback for a mode outside 1-17, which keeps the index within the table.
constexpr FoldRow kFolds[18] = {
    {845, 51}, {861, 53}, {861, 54}, {845, 51}, {847, 52}, {849, 55}, {851, 56}, {863, 57}, {865, 58},
    {829, 59}, {831, 60}, {841, 61}, {843, 62}, {857, 63}, {859, 64}, {853, 66}, {11213, 67}, {861, 68},
};

// An active folding mode decides the picture even when centre stapling is also on, but the tooltip
// still reports both. With mode 3 and the centre staple fold on, the picture is 845 and the tips
// are 51 and 81.
SummaryIcon Folding(const DocDMode& doc, const FeatureRecord& record) {
  Builder b;
  const bool trim = record.Trim && doc.bTrim;
  if (record.Folding && doc.bFolding) {
    const int mode = doc.nFoldingMode >= 1 && doc.nFoldingMode <= 17 ? doc.nFoldingMode : 0;
    int image = kFolds[mode].image;
    // Only modes 15 and 16 have a separate trimmed picture; for other modes trimming shows in the
    // tooltip alone.
    if (mode == 15 && trim) image = 855;
    if (mode == 16 && trim) image = 11215;
    b.Pair(image).Tip(kFolds[mode].tip);
  } else {
    const bool centre = record.CenterStaple && doc.bCenterStapleFold;
    b.Pair(centre ? (trim ? 839 : 837) : 833);
    // The cell may be shown for centre stapling alone, and then the entry for folding being off is
    // left out.
    if (record.Folding) b.Tip(50);
  }
  if (record.CenterStaple) b.Tip(doc.bCenterStapleFold ? 81 : 80);
  if (record.Trim) b.Tip(doc.bTrim ? 91 : 90);
  return b.icon;
}

// The cover modes to their pictures and tooltip entries (front, back).
int CoverPicture(BYTE mode, int oneOrFour, int other) { return mode == 1 || mode == 4 ? oneOrFour : other; }
// The mode is an unsigned byte, so the upper bound is the only check needed. Front mode 4 gives
// tip 104, and mode 9 falls back to 103, the same entry as for no front cover.
int CoverTip(BYTE mode, const int (&tips)[7]) { return mode <= 6 ? tips[mode] : tips[0]; }
constexpr int kFrontTips[7] = {103, 104, 106, 107, 104, 105, 117};
constexpr int kBackTips[7] = {108, 109, 111, 112, 109, 110, 118};

// Stacks the pictures from back to front: back insert, back cover, the pages, front cover, front
// insert. With everything on this is exactly the five layers that Builder holds, so a sixth would
// be lost. The tooltip lists the front before the back instead.
SummaryIcon Covers(const DocDMode& doc, const FeatureRecord& record) {
  Builder b;
  const bool backInsert = record.PICover && doc.CoverMFP_bPIBCover;
  const bool frontInsert = record.PICover && doc.CoverMFP_bPIFCover;
  const bool perPage = record.PerPageSetting && doc.CoverMFP_bUsePerPageSet;
  const bool anyCover = doc.bFrontCover || doc.bBackCover || backInsert || frontInsert;
  if (backInsert) b.Pair(881);
  if (doc.bBackCover) b.Pair(CoverPicture(doc.nBackCoverMode, 867, 869));
  // Per-page settings take precedence over the picture for having a cover; a cover or an insert on
  // either side is enough for 873.
  b.Pair(perPage ? 875 : anyCover ? 873 : 871);
  if (doc.bFrontCover) b.Pair(CoverPicture(doc.nFrontCoverMode, 877, 879));
  if (frontInsert) b.Pair(883);
  if (record.PerPageSetting) b.Tip(perPage ? 102 : anyCover ? 101 : 100);
  b.Tip(doc.bFrontCover ? CoverTip(doc.nFrontCoverMode, kFrontTips) : 103);
  b.Tip(doc.bBackCover ? CoverTip(doc.nBackCoverMode, kBackTips) : 108);
  if (record.PICover) {
    b.Tip(doc.CoverMFP_bPIFCover ? 114 : 113);
    b.Tip(doc.CoverMFP_bPIBCover ? 116 : 115);
  }
  return b.icon;
}

SummaryIcon PerfectBinding(const DocDMode& doc) {
  Builder b;
  const int cover = doc.nCoverMode;
  // A cover mode outside 1-4 gives no layer at all, so the cell stays blank.
  if (cover < 1 || cover > 4) return b.Tip(0).icon;
  if (doc.bPerfectBinding) return b.Layer(cover == 1 ? 11165 : 11164, 11166).Tip(261).icon;
  return b.Layer(11167, 11168).Tip(260).icon;
}

SummaryIcon Ohp(const DocDMode& doc) {
  Builder b;
  // All three states share mask 898, which does not follow the image ids, hence Layer and not
  // Pair.
  if (!doc.bOHP) return b.Layer(899, 898).Tip(130).icon;
  return doc.nOHPMode == 2 ? b.Layer(900, 898).Tip(132).icon : b.Layer(897, 898).Tip(131).icon;
}

SummaryIcon Watermark(const DocDMode& doc, const FeatureRecord& record) {
  Builder b;
  // A booklet kind of duplex counts as having no watermark here, whatever bWmk says.
  const bool bookletDuplex = record.BookletPrint && IsDuplexBookletKind(doc.nDuplex);
  if (!doc.bWmk || bookletDuplex) return b.Layer(907, 906).Tip(150).icon;
  return doc.WmkInfo_bBkGrnd ? b.Layer(909, 906).Tip(151).icon : b.Layer(908, 906).Tip(152).icon;
}

// Tests the states in order of precedence: making a form, printing an overlay, then neither. The
// watermark flag chooses between two pictures in each state, and dialog kind 2 has its own tooltip
// entries. For kind 2 with device printing and a watermark the result is 11120 with tip 244.
SummaryIcon Overlay(const DocDMode& doc, const FeatureRecord& record) {
  Builder b;
  const LONG k = record.Overlay_DlgType;
  const bool wmk = doc.bWmk != 0;
  if (MakesForm(doc, k)) return b.Pair(wmk ? 11122 : 11116).Tip(wmk ? (k == 2 ? 242 : 224) : (k == 2 ? 238 : 221)).icon;
  const bool printing = (doc.bOverlay && (k == 0 || k == 1)) ||
                        (k == 2 && (doc.nOverlay_Switch_op == OVERLAY_HOST_PRINT || doc.nOverlay_Switch_op == OVERLAY_DEVICE_PRINT));
  if (printing) {
    // This distinction only changes the tooltip, and only for kind 2; the picture is the same for
    // host and device printing.
    const bool three = doc.nOverlay_Switch_op == OVERLAY_DEVICE_PRINT;
    const int tip = k == 2 ? (wmk ? (three ? 244 : 243) : (three ? 240 : 239)) : (wmk ? 225 : 222);
    return b.Pair(wmk ? 11120 : 11114).Tip(tip).icon;
  }
  return b.Pair(wmk ? 11118 : 11112).Tip(wmk ? (k == 2 ? 241 : 223) : (k == 2 ? 237 : 220)).icon;
}

SummaryIcon CopyProtect(const DocDMode& doc, const FeatureRecord& record) {
  Builder b;
  // Kinds other than 2 know off, composite and one remaining state. Kind 256 differs from them
  // only in the tooltip of the composite state.
  if (record.CopyProtect_DlgType != 2) {
    if (!doc.bCopyProtect) return b.Layer(956, 957).Tip(226).icon;
    if (doc.bCompositeMethod) return b.Pair(11110).Tip(record.CopyProtect_DlgType == 256 ? 250 : 227).icon;
    return b.Pair(11108).Tip(228).icon;
  }
  if (!doc.bCopyProtect) return b.Pair(1101).Tip(245).icon;
  switch (doc.nCSE_CopyProtectOp) {
    case COPY_PROTECT_COPY_GUARD: return b.Pair(1093).Tip(246).icon;
    case COPY_PROTECT_PASSWORD_COPY: return b.Pair(1095).Tip(247).icon;
    case COPY_PROTECT_COPY_PROTECT: return b.Pair(1097).Tip(248).icon;
    case COPY_PROTECT_REPEATABLE_STAMP: return b.Pair(1099).Tip(249).icon;
    // An unlisted operation yields no layer, so nothing is painted in the cell.
    default: return b.Tip(0).icon;
  }
}

// Compares without regard to case. A missing table, device or selection answers false, so callers
// must choose the value they test so that false is the wanted fallback.
bool DeviceOptionIs(const DeviceOptionTable* options, const DevOption* dev, LPCSTR key, LPCSTR value) {
  LPCSTR selected = options && dev ? SelectedDeviceOptionValue(options, dev, key) : nullptr;
  return selected && lstrcmpiA(selected, value) == 0;
}

SummaryIcon DateStamps(const DocDMode& doc, const FeatureRecord& record) {
  Builder b;
  const bool d = doc.DateTimePageNo_bDateTime, p = doc.DateTimePageNo_bPageNo, n = doc.DateTimePageNo_bNumbering;
  // Numbering is ignored unless the dialog kind is 3. For kind 3 one picture stands for every
  // active combination and the tooltip tells them apart: date alone gives 336, date with numbering
  // 335.
  if (record.DateTimePage_DlgType != 3) {
    if (d && p) return b.Pair(11128).Tip(232).icon;
    if (d) return b.Pair(11130).Tip(231).icon;
    if (p) return b.Pair(11124).Tip(230).icon;
    return b.Pair(11126).Tip(229).icon;
  }
  if (!d && !p && !n) return b.Pair(11126).Tip(229).icon;
  b.Pair(11128);
  if (d && p) return b.Tip(n ? 232 : 334).icon;
  if (d) return b.Tip(n ? 335 : 336).icon;
  if (p) return b.Tip(n ? 337 : 338).icon;
  return b.Tip(339).icon;
}

}  // namespace

// Leaves row and column untouched for a cell that is not in kCells, so the caller should set them
// beforehand.
void SummaryCellPlace(SummaryCell cell, int* row, int* column) {
  for (const CellRow& r : kCells)
    if (r.cell == cell) {
      *row = r.row;
      *column = r.column;
      return;
    }
}

BOOL IsSummaryCellShown(SummaryCell cell, const FeatureRecord& record) {
  for (const CellRow& r : kCells)
    if (r.cell == cell) {
      // Reads the field by name, so the answer does not depend on its offset being nonzero.
      if (cell == SummaryCell::CopyProtect) return record.CopyProtect != 0;
      if (!r.switchA) return TRUE;
      // Either switch is enough: the folding cell appears for Folding or for CenterStaple.
      return SwitchAt(record, r.switchA) || (r.switchB && SwitchAt(record, r.switchB)) ? TRUE : FALSE;
    }
  return FALSE;
}

SummaryIcon ChooseSummaryIcon(SummaryCell cell, const DocDMode& doc, const FeatureRecord& record,
                              const DeviceOptionTable* options, const DevOption* dev) {
  Builder b;
  switch (cell) {
    case SummaryCell::OutputMethod: return OutputMethod(doc, record);
    case SummaryCell::ImageShift: return doc.bImgShift ? b.Pair(819).Tip(21).icon : b.Pair(817).Tip(20).icon;
    case SummaryCell::Chapters: return doc.bChapterMode ? b.Pair(823).Tip(31).icon : b.Pair(821).Tip(30).icon;
    case SummaryCell::PageLoop: return doc.bPageLoop ? b.Pair(827).Tip(41).icon : b.Pair(825).Tip(40).icon;
    case SummaryCell::Folding: return Folding(doc, record);
    case SummaryCell::Covers: return Covers(doc, record);
    case SummaryCell::PerfectBinding: return PerfectBinding(doc);
    case SummaryCell::Ohp: return Ohp(doc);
    // This cell has no switch in kCells and is shown in either case; the overlay feature only
    // decides which of the two it reports.
    case SummaryCell::OverlayOrWatermark: return record.Overlay ? Overlay(doc, record) : Watermark(doc, record);
    case SummaryCell::CopyProtect: return CopyProtect(doc, record);
    case SummaryCell::UserAuthentication:
      // Without device data this falls to 950, while the account cell below, which tests for the
      // enabled value, falls to 952.
      return DeviceOptionIs(options, dev, "DevUserAuthentication", "DevUserAuthentic_Dis") ? b.Pair(948).Tip(200).icon
                                                                                           : b.Pair(950).Tip(201).icon;
    case SummaryCell::AccountTrack:
      return DeviceOptionIs(options, dev, "DevAccountTrack", "DevAccountTrack_Ena") ? b.Pair(954).Tip(211).icon
                                                                                    : b.Pair(952).Tip(210).icon;
    case SummaryCell::DateStamps: return DateStamps(doc, record);
    case SummaryCell::CropMarks:
      return doc.bCropMark ? b.Layer(11172, 11170).Tip(340).icon : b.Layer(11171, 11170).Tip(341).icon;
  }
  return b.icon;
}

// Keeps a margin of 3 on each side. Integer division leaves any remainder at the right and bottom:
// a 200 by 100 panel gives cells of 38 by 31, and column 4 ends at 193.
RECT SummaryCellRect(const RECT& panel, int row, int column) {
  const int width = (panel.right - panel.left - 6) / 5, height = (panel.bottom - panel.top - 6) / 3;
  RECT cell{panel.left + 3 + column * width, panel.top + 3 + row * height, 0, 0};
  cell.right = cell.left + width;
  cell.bottom = cell.top + height;
  return cell;
}

void DrawIconPair(HDC dc, const RECT& cell, HBITMAP image, HBITMAP mask) {
  if (!image || !mask) return;
  BITMAP info{};
  if (!GetObjectW(image, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return;
  const int cw = cell.right - cell.left, ch = cell.bottom - cell.top;
  int w = info.bmWidth, h = info.bmHeight, x = cell.left, y = cell.top;
  // A picture that fits keeps its size at the cell's top left corner. A larger one shrinks by the
  // smaller ratio and is centred: 64 by 32 in a 38 by 31 cell becomes 38 by 19, moved down by 6.
  if (cw < w || ch < h) {
    const double sx = static_cast<double>(cw) / w, sy = static_cast<double>(ch) / h;
    const double scale = sx < sy ? sx : sy;
    w = static_cast<int>(w * scale);
    h = static_cast<int>(h * scale);
    x = cell.left + (cw - w) / 2;
    y = cell.top + (ch - h) / 2;
  }
  HDC source = CreateCompatibleDC(dc);
  if (!source) return;
  HGDIOBJ old = SelectObject(source, mask);
  // The mask must come first: SRCAND keeps the background under its white pixels and clears it
  // under black ones, and SRCINVERT then puts the image into the cleared area. The image's size is
  // used for both, so the mask must match it.
  StretchBlt(dc, x, y, w, h, source, 0, 0, info.bmWidth, info.bmHeight, SRCAND);
  SelectObject(source, image);
  StretchBlt(dc, x, y, w, h, source, 0, 0, info.bmWidth, info.bmHeight, SRCINVERT);
  // The bitmaps belong to the caller, which can delete them only once they are no longer selected
  // in a device context.
  SelectObject(source, old);
  DeleteDC(source);
}

void DrawSettingSummaryIcons(HDC dc, const RECT& rect, HWND page, HWND tooltip) {
  const PageContext* context = GetPagePropSheetPage(page);
  const DocDMode* doc = GetDocDMode(context);
  const FeatureRecord* record = DialogRecord();
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (!doc || !record || width <= 0 || height <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  // Made from the target context, because a new memory context holds a monochrome bitmap and would
  // give a monochrome surface.
  HBITMAP surface = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ oldSurface = SelectObject(memory, surface);
  const RECT local{0, 0, width, height};
  // The masks combine with what is already there, and a new bitmap has no defined contents, so the
  // background must be filled before any layer.
  FillRect(memory, &local, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HINSTANCE images = GetImgResInst();
  for (const CellRow& r : kCells) {
    if (!IsSummaryCellShown(r.cell, *record)) continue;
    const SummaryIcon icon = ChooseSummaryIcon(r.cell, *doc, *record, GetDeviceOptionTable(), GetDevOption(context));
    const RECT cell = SummaryCellRect(local, r.row, r.column);
    for (int i = 0; i < icon.layerCount; ++i) {
      // Without the image library the layers are skipped, but the cells still get their tooltips.
      HBITMAP image = images ? LoadBitmapW(images, MAKEINTRESOURCEW(icon.layers[i].image)) : nullptr;
      HBITMAP mask = images ? LoadBitmapW(images, MAKEINTRESOURCEW(icon.layers[i].mask)) : nullptr;
      DrawIconPair(memory, cell, image, mask);
      if (image) DeleteObject(image);
      if (mask) DeleteObject(mask);
    }
    SetPreviewToolTip(page, tooltip, cell.left, cell.top, cell.right, cell.bottom, icon.tips, icon.tipCount);
  }
  // Drawn after the icons so that they cannot cover the frame.
  DrawSunkenFrame(memory, &local);
  BitBlt(dc, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldSurface);
  DeleteObject(surface);
  DeleteDC(memory);
}
