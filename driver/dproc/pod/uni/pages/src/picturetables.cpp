// The page picture's tables: sheets with their insets, the content pictures, layout frames,
// N-in-1 borders, two-colour and quality pictures, and the choices made from them.
#include <iterator>

#include "adjusters.h"
#include "bindingrules.h"
#include "pagepicture.h"
#include "wingdi.h"

namespace {

// These values index kSheets directly, so the order of the names and the order of the rows must
// change together.
enum SheetIndex : int {
  kPortrait, kLandscape, kSpread, kPerfectEven, kPerfectOdd,
  kPoster = 5,  // 12 rows: kind (2x2, 3x3, 4x4) x {portrait lines, landscape lines, portrait, landscape}
};

// The four numbers in inner braces are margins for each side of the bitmap, not a rectangle:
// PlaceSheet takes them off to find the paper. The last number is the landscape flag handed on
// with the placement.
constexpr SheetPictureRow kSheets[] = {
    {213, 214, {0, 0, 4, 4}, 0},    {215, 216, {0, 0, 4, 4}, 1},   {9968, 9969, {0, 0, 30, 0}, 1},
    {9972, 9973, {0, 0, 0, 30}, 0}, {9974, 9975, {0, 0, 10, 30}, 0},
    // posters 2x2, 3x3, 4x4: with margin lines (portrait, landscape), without (portrait, landscape)
    {536, 535, {0, 0, 4, 4}, 0},    {530, 529, {0, 0, 4, 4}, 1},   {9983, 9982, {0, 0, 4, 4}, 0},
    {9977, 9976, {0, 0, 4, 4}, 1},  {538, 537, {0, 0, 4, 4}, 0},   {532, 531, {0, 0, 4, 4}, 1},
    {9985, 9984, {0, 0, 4, 4}, 0},  {9979, 9978, {0, 0, 4, 4}, 1}, {540, 539, {0, 0, 4, 4}, 0},
    {534, 533, {0, 0, 4, 4}, 1},    {9987, 9986, {0, 0, 4, 4}, 0}, {9981, 9980, {0, 0, 4, 4}, 1},
};

// Rows 0 and 1 of each content table as {normal, zoom above, zoom below}; rows 2-9 by their
// normal id (the other two follow it).
struct ContentTable {
  // Both rows list all three ids because the zoom pictures do not follow the normal one in
  // sequence: 219 goes with 247 and 231.
  int plain[2][3];
  int rows[8];
};
// The index is the effective N-in-1 code, 0 to 5. The colour and mono tables must keep the same
// shape, since ChooseContentPicture indexes either one with the same row and variant.
constexpr ContentTable kColourContent[6] = {
    {{{219, 247, 231}, {217, 246, 230}}, {551, 554, 557, 560, 563, 566, 11217, 11220}},
    {{{221, 249, 237}, {220, 248, 236}}, {569, 572, 575, 578, 581, 584, 11223, 11226}},
    {{{223, 251, 239}, {222, 250, 238}}, {587, 590, 593, 596, 599, 602, 11229, 11232}},
    {{{225, 253, 241}, {224, 252, 240}}, {605, 608, 611, 614, 617, 620, 11235, 11238}},
    {{{227, 255, 243}, {226, 254, 242}}, {623, 626, 629, 632, 635, 638, 11241, 11244}},
    {{{229, 258, 245}, {228, 256, 244}}, {641, 644, 647, 650, 653, 656, 11247, 11250}},
};
constexpr ContentTable kMonoContent[6] = {
    {{{259, 283, 271}, {260, 284, 272}}, {659, 662, 665, 668, 671, 674, 11253, 11256}},
    {{{261, 285, 273}, {262, 286, 274}}, {677, 680, 683, 686, 689, 692, 11259, 11262}},
    {{{263, 287, 275}, {264, 288, 276}}, {695, 698, 701, 704, 707, 710, 11265, 11268}},
    {{{265, 289, 277}, {266, 290, 278}}, {713, 716, 719, 722, 725, 728, 11271, 11274}},
    {{{267, 291, 279}, {268, 292, 280}}, {731, 734, 737, 740, 743, 746, 11277, 11280}},
    {{{269, 293, 281}, {270, 294, 282}}, {749, 752, 755, 758, 761, 764, 11283, 11286}},
};

// Frame bitmaps by kind 1-3 for the landscape flag 1 and 0.
constexpr int kFrames[3][2] = {{295, 296}, {348, 350}, {11289, 11290}};
// N-in-1 borders by code 1-5, kind 1-3 and the landscape flag 1, 0.
constexpr int kNupBorders[5][3][2] = {
    {{297, 298}, {334, 337}, {11291, 11292}}, {{299, 300}, {339, 340}, {11293, 11294}},
    {{301, 302}, {341, 342}, {11295, 11296}}, {{303, 304}, {343, 344}, {11297, 11298}},
    {{305, 306}, {345, 346}, {11299, 11300}},
};

constexpr int kTwoColours[] = {9956, 9964, 9960, 9962, 9966, 9958};

struct QualityRow {
  LONG colorMatch;
  int image;
};
// 397 (with mask 398) stands in the device's table as well, but no setting selects it.
constexpr QualityRow kQuality[] = {{2, 389}, {3, 393}, {4, 383}, {5, 401}, {6, 375}, {7, 371}, {8, 379}, {9, 1084}};
// This is also the picture of value 7, so values without a row look the same as that one.
constexpr int kQualityDefault = 371;

// Not a parity test: code 5 gives false. Only codes 1 and 3 turn the sheet against the document.
bool Odd(LONG nup) { return nup == 1 || nup == 3; }

const SheetPictureRow* PlainSheet(bool landscapeSheet) { return &kSheets[landscapeSheet ? kLandscape : kPortrait]; }

}  // namespace

BOOL IsBooklet(const DocDMode& doc) {
  return doc.nDuplex == DUPLEX_BOOKLET || doc.nDuplex == DUPLEX_BOOKLET_NO_REDUCTION;
}
// Stricter than IsBooklet: the record must exist and have BookletPrint at exactly 1.
BOOL IsDriverBooklet(const DocDMode& doc, const FeatureRecord* record) {
  return IsBooklet(doc) && record && record->BookletPrint == 1;
}
// Relies on the half-sheet modes being numbered up to LAYOUT_TWO_REPEAT_R_D, so a new mode placed
// below that constant would count as one of them.
BOOL IsHalfSheetLayout(const DocDMode& doc) { return doc.bLayout && doc.nLayoutMode <= LAYOUT_TWO_REPEAT_R_D; }
// The two 2-in-1 modes split in either orientation, the left and right modes only in landscape,
// the up and down modes only in portrait. A mismatch gives FALSE, and ChooseLayoutFrame then falls
// back to the undivided frame unless the document is a booklet.
BOOL IsSplitLayout(const DocDMode& doc, int landscape) {
  if (!doc.bLayout) return FALSE;
  const int m = doc.nLayoutMode;
  return m == LAYOUT_NORMAL_2_IN_1 || m == LAYOUT_REPEAT_2_IN_1 ||
         ((m == LAYOUT_TWO_REPEAT_R_L || m == LAYOUT_TWO_REPEAT_R_R) && landscape) ||
         ((m == LAYOUT_TWO_REPEAT_R_U || m == LAYOUT_TWO_REPEAT_R_D) && !landscape);
}
// The left and up modes share variant 2, the right and down modes variant 3. The normal 2-in-1 and
// the 4-in-1 repeat give 0, the same as no layout.
int GetLayoutVariant(const DocDMode& doc) {
  if (!doc.bLayout) return 0;
  switch (doc.nLayoutMode) {
    case LAYOUT_REPEAT_2_IN_1: return 1;
    case LAYOUT_TWO_REPEAT_R_L: case LAYOUT_TWO_REPEAT_R_U: return 2;
    case LAYOUT_TWO_REPEAT_R_R: case LAYOUT_TWO_REPEAT_R_D: return 3;
    default: return 0;
  }
}

// The order of the tests sets the priority: booklet, then poster, then binding, with the plain
// sheet otherwise. Null means that no sheet fits the orientation or binding, so callers must
// expect it; PlaceSheet accepts it.
const SheetPictureRow* ChooseSheetPicture(const DocDMode& doc) {
  const LONG o = doc.nOrientation;
  const bool odd = Odd(GetEffectiveNupCode(&doc));
  if (IsBooklet(doc)) {
    // A booklet turns the sheet the opposite way from an ordinary document: portrait with code 0
    // gets the landscape sheet, with code 1 the portrait one.
    if (o == 1) return PlainSheet(!odd);
    if (o == 2) return PlainSheet(odd);
    return nullptr;
  }
  if (doc.bNup && doc.nNup >= NUP_POSTER_2X2 && doc.nNup <= NUP_POSTER_4X4) {
    const int kind = doc.nNup - NUP_POSTER_2X2;
    const int lines = doc.nPosterMarginLine ? 0 : 2;
    // A 3x3 poster without margin lines in portrait gives 5 + 1 * 4 + 2 + 0 = 11, the row that
    // starts with 9985. Orientations other than 2 count as portrait here.
    return &kSheets[kPoster + kind * 4 + lines + (o == 2 ? 1 : 0)];
  }
  const bool half = IsHalfSheetLayout(doc);
  bool landscapeDocument;
  if (half) {
    // Half-sheet layouts accept any orientation and take all but 1 as landscape, while other
    // documents get null for values besides 1 and 2.
    landscapeDocument = o != 1;
  } else {
    if (o != 1 && o != 2) return nullptr;
    landscapeDocument = o == 2;
  }
  // Portrait document: landscape sheet when odd; landscape document: portrait sheet when odd;
  // a half-sheet layout turns both.
  bool landscapeSheet = landscapeDocument ? !odd : odd;
  if (half) landscapeSheet = !landscapeSheet;
  if (!doc.bMusenToji) return PlainSheet(landscapeSheet);
  const LONG b = doc.nBinding;
  // The accepted bindings depend on the sheet's shape: 11 is valid only on a landscape sheet, 10
  // only on a portrait one, and 8, 9, 12 and 13 on neither.
  if (landscapeSheet) {
    if ((b >= 0 && b <= 7) || b == 11 || (b >= 14 && b <= 17)) return &kSheets[kSpread];
    return nullptr;
  }
  switch (b) {
    case 0: case 2: case 4: case 6: case 10: case 14: case 15: case 17: return &kSheets[kPerfectEven];
    case 1: case 3: case 5: case 7: case 16: return &kSheets[kPerfectOdd];
    default: return nullptr;
  }
}

// Centres the sheet in the area below the caption band. Without a sheet or a usable bitmap size
// the returned sheet stays null; if only the size is bad, paper holds the raw insets, not a
// position.
SheetPlacement PlaceSheet(const SheetPictureRow* sheet, const RECT& area, SIZE bitmap) {
  SheetPlacement placed{};
  if (!sheet || bitmap.cx <= 0 || bitmap.cy <= 0) {
    if (sheet) placed.paper = sheet->inset;
    return placed;
  }
  const RECT& in = sheet->inset;
  const LONG width = area.right - area.left, height = area.bottom - area.top;
  // The insets shift the bitmap so that the paper, not the bitmap, is centred. In an area 200
  // wide, a bitmap of 104 with insets 0 and 4 starts at 50, and its paper runs from 50 to 150.
  const LONG x = area.left + (width + in.right - bitmap.cx - in.left) / 2;
  const LONG y = area.top + (height + in.bottom - bitmap.cy - in.top - kCaptionBand) / 2 + kCaptionBand;
  placed.sheet = sheet;
  placed.bitmap = {x, y, x + bitmap.cx, y + bitmap.cy};
  placed.paper = {x + in.left, y + in.top, x + bitmap.cx - in.right, y + bitmap.cy - in.bottom};
  placed.landscape = sheet->landscape;
  return placed;
}

// Returns the column of the content tables: 0 for normal, 1 for a scale above the fit zoom, 2 for
// one below it. Automatic scaling or a missing record gives 0.
int ContentZoomVariant(const DocDMode& doc, const FeatureRecord* record, const DocDMode* sheetDefault) {
  if (doc.bScaleAuto || !record) return 0;
  if (record->PrintPosition && record->PrintPositionDepend && sheetDefault && !sheetDefault->bScaleAuto) return 0;
  const SHORT scale = static_cast<SHORT>(doc.nScale);
  const SHORT fit = static_cast<SHORT>(ComputeFitZoom(record, &doc));
  return scale > fit ? 1 : scale < fit ? 2 : 0;
}

int ChooseContentPicture(const DocDMode& doc, const FeatureRecord* record, int landscape, int variant, DWORD* rop) {
  // SRCAND keeps dark pixels already on the surface visible through a poster's content; other
  // content replaces what lies beneath it. A null rop is allowed.
  if (rop) *rop = (doc.bNup && doc.nNup >= NUP_POSTER_2X2 && doc.nNup <= NUP_POSTER_4X4) ? SRCAND : SRCCOPY;
  const bool colour = record && record->ColorDevice &&
                      (doc.nColorMode == COLOR_MODE_FULL_COLOR || doc.nColorMode == COLOR_MODE_TWO_COLOR ||
                       doc.nColorMode == COLOR_MODE_FORCED_FULL_COLOR || doc.nColorMode == COLOR_MODE_AUTO_COLOR);
  LONG n = GetEffectiveNupCode(&doc);
  // Codes outside the six tables use the first one, which keeps the index in range.
  if (n < 0 || n > 5) n = 0;
  const ContentTable& table = (colour ? kColourContent : kMonoContent)[n];
  int row = -1;
  if (doc.bLayout) {
    switch (doc.nLayoutMode) {
      case LAYOUT_NORMAL_2_IN_1: case LAYOUT_REPEAT_2_IN_1: row = landscape ? 2 : 3; break;
      case LAYOUT_TWO_REPEAT_R_L: row = landscape ? 4 : -1; break;
      case LAYOUT_TWO_REPEAT_R_R: row = landscape ? 5 : -1; break;
      case LAYOUT_TWO_REPEAT_R_U: row = landscape ? -1 : 6; break;
      case LAYOUT_TWO_REPEAT_R_D: row = landscape ? -1 : 7; break;
      case LAYOUT_REPEAT_4_IN_1: row = landscape ? 8 : 9; break;
      default: break;
    }
  }
  // A booklet replaces any row the layout mode chose. A row still at -1 after this, such as a left
  // or right mode in portrait, falls back to the plain rows 0 and 1.
  if (IsBooklet(doc)) row = landscape ? 2 : 3;
  if (row < 0) row = landscape ? 0 : 1;
  if (variant < 0 || variant > 2) variant = 0;
  // In colour with code 1, a landscape 2-in-1 has row 2, so variant 2 gives 569 + 2 = 571.
  return row < 2 ? table.plain[row][variant] : table.rows[row - 2] + variant;
}

LayoutFrameChoice ChooseLayoutFrame(const DocDMode& doc, const FeatureRecord* record, int landscape) {
  LayoutFrameChoice choice{};
  if (doc.bLayout && doc.nLayoutMode == LAYOUT_REPEAT_4_IN_1) choice.kind = 3;
  else if (IsSplitLayout(doc, landscape) || IsBooklet(doc)) choice.kind = 2;
  else choice.kind = 1;
  // The tables list landscape first, so the landscape flag 1 is column 0.
  const int flag = landscape ? 0 : 1;
  choice.frame = kFrames[choice.kind - 1][flag];
  const LONG n = GetEffectiveNupCode(&doc);
  choice.drawFrame = (n != 0 && doc.bNupBorder_ui && doc.bPageBorder == 1) ||
                     (IsDriverBooklet(doc, record) && doc.bBookletBorder);
  // The border id stays 0 when borders are off or the code has no row. The range test also guards
  // the index n - 1.
  if (doc.bNupBorder_ui && n >= 1 && n <= 5) choice.border = kNupBorders[n - 1][choice.kind - 1][flag];
  return choice;
}

// Returns 0 for a value outside the table, so callers can tell that there is no picture.
int TwoColourPicture(LONG selectTwoColors) {
  return selectTwoColors >= 0 && selectTwoColors < static_cast<LONG>(std::size(kTwoColours)) ? kTwoColours[selectTwoColors]
                                                                                              : 0;
}

int QualityPicture(LONG colorMatch) {
  for (const QualityRow& row : kQuality)
    if (row.colorMatch == colorMatch) return row.image;
  return kQualityDefault;
}
