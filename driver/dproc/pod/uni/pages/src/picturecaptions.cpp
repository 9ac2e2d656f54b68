// The page picture's captions.
#include "picturecaptions.h"

#include <cstring>

#include "custompaperlimits.h"
#include "dialogmodel.h"
#include "outpaper.h"
#include "paperrow.h"
#include "picturetext.h"
#include "sheetpaperlist.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// Writes the text on the preview: a line for the document paper, a triangle, a line for the output
// paper and the number of copies at the lower right. GetPaperCaptionLines picks the two paper
// codes; Line then looks up the name and the size of a code separately and FormatCaptionLine joins
// them. Custom codes are looked up in the lists of the sheet's state, other names in the feature
// record, and the user-defined size in the document. Sizes are tenths of a millimetre, exact sizes
// micrometres.
constexpr LONG kUserPaper = 256;
constexpr WCHAR kInchMark = u'"';

// Two ranges count as custom: codes with bit 0x1000 set, such as 4097, and 512 to 1021 inclusive.
// The user paper 256 is in neither.
bool IsCustomCode(LONG code) { return (code & 0x1000) != 0 || (code >= 512 && code <= 1021); }

// The result points into the sheet's own list and is not a copy. Null means no sheet state, no
// list or no match.
const SheetPaperEntry* FindSheetPaper(const PageContext* context, LONG code, BOOL output) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return nullptr;
  const SheetPaperList* list = output ? ui->pOutPaperSizeList : ui->pPaperSizeList;
  const LONG count = output ? ui->nOutPaperSizeCount : ui->nPaperSizeCount;
  for (LONG i = 0; list && i < count; ++i)
    if (list->entries[i].code == code || list->entries[i].head.value == code) return &list->entries[i];
  return nullptr;
}

std::u16string Decimal(LONG a, LONG b) {
  WCHAR text[32];
  FormatRatioAsDecimal(a, b, text, 32);
  return text;
}

// One dimension of a custom paper in the inch unit (d 1000 or 100 per inch).
LONG CustomInches(LONG tenths, LONG exact, LONG d, bool ranged, LONG lower, LONG upper) {
  // At a limit the rounding goes inwards, so the figure shown stays within the range. A lower
  // limit of 900 tenths is 354.33 hundredths of an inch and becomes 355; an upper one of 2100 is
  // 826.77 and becomes 826, where rounding to the nearest would give 827.
  if (ranged) {
    const bool atLower = exact > 0 ? static_cast<long long>(lower) * 100 >= exact : tenths == lower;
    const bool atUpper = exact > 0 ? exact >= static_cast<long long>(upper) * 100 : tenths == upper;
    if (atLower) return static_cast<LONG>((static_cast<long long>(tenths) * (d == 1000 ? 1000 : 100) + 253) / 254);
    if (atUpper) return static_cast<LONG>(static_cast<long long>(tenths) * (d == 1000 ? 1000 : 100) / 254);
  }
  // An inch is 254 tenths of a millimetre, and adding 127, half of that, rounds to the nearest:
  // exact 210000 gives 2100127 / 254 = 8268, which is 8.268 inches.
  if (d == 1000)
    return static_cast<LONG>(exact ? (static_cast<long long>(exact) * 10 + 127) / 254
                                   : (static_cast<long long>(tenths) * 1000 + 127) / 254);
  return static_cast<LONG>((static_cast<long long>(tenths) * 100 + 127) / 254);
}

}  // namespace

BOOL IsSizedPaperCode(LONG code) { return code == kUserPaper || IsCustomCode(code); }

void GetPaperSizeDisplayName(LONG code, const PageContext* context, LPWSTR destination, int capacity, int kind,
                             BOOL* inches) {
  if (inches) *inches = FALSE;
  if (!destination || capacity <= 0) return;
  // The text stays empty unless a row matches, and Line relies on that to notice a missing name.
  destination[0] = 0;
  const DocDMode* doc = GetDocDMode(context);
  const FeatureRecord* record = DialogRecord();
  if (IsCustomCode(code)) {
    if (const SheetPaperEntry* entry = FindSheetPaper(context, code, kind == 2 || kind == 3))
      lstrcpynW(destination, entry->name, capacity);
    // Custom papers leave inches at FALSE, so Line gives their size in millimetres.
    return;
  }
  const bool output = kind == 2 || kind == 3;
  if (inches && doc) {
    if (output) *inches = (code == 2359 && doc->InTrayPPFValue.nPPFIndex) ? FALSE : doc->byUnitOutUserDefPaper != 0;
    else *inches = doc->byUnitInUserDefPaper != 0;
  }
  if (!record) return;
  if (output) {
    for (const OutPaperSizeRow* row = record->OutPaperSizeList; row && row->head.key[0]; ++row)
      if (row->head.value == code) {
        lstrcpynW(destination, kind == 2 ? row->name : row->text2, capacity);
        return;
      }
    return;
  }
  for (const PaperSizeRow* row = record->PaperSizeList; row && row->head.key[0]; ++row)
    if (row->head.value == code) {
      lstrcpynW(destination, kind == 1 ? row->text2 : row->name, capacity);
      return;
    }
}

BOOL GetPreviewPaperSize(const PageContext* context, LONG exact[2], const DocDMode* doc, LONG code, BOOL output,
                         LONG size[2], LONG margins[4]) {
  // The results are cleared before anything can fail, so Line can ignore the return value. A
  // custom code without an entry returns TRUE with these zeros.
  exact[0] = exact[1] = size[0] = size[1] = 0;
  for (int i = 0; i < 4; ++i) margins[i] = 0;
  if (IsCustomCode(code)) {
    if (const SheetPaperEntry* entry = FindSheetPaper(context, code, output)) {
      size[0] = entry->width;
      size[1] = entry->length;
      exact[0] = entry->widthMicro;
      exact[1] = entry->lengthMicro;
    }
    return TRUE;
  }
  if (code == kUserPaper && doc) {
    size[0] = output ? doc->sizOutUserDefPaperMM_cx : doc->sizInUserDefPaperMM_cx;
    size[1] = output ? doc->sizOutUserDefPaperMM_cy : doc->sizInUserDefPaperMM_cy;
    const LONG in[2] = {output ? doc->sizOutUserDefPaperIN_cx : doc->sizInUserDefPaperIN_cx,
                        output ? doc->sizOutUserDefPaperIN_cy : doc->sizInUserDefPaperIN_cy};
    for (int i = 0; i < 2; ++i) {
      // The inch pair is taken as thousandths, 25.4 micrometres each: 8268 gives 210007, which
      // rounds to 2100 tenths. If the millimetre size disagrees, it wins: 8500 gives 215900, so
      // with 2100 stored exact becomes 210000.
      exact[i] = static_cast<LONG>((static_cast<long long>(in[i]) * 254 + 5) / 10);
      if ((exact[i] + 50) / 100 != size[i]) exact[i] = size[i] * 100;
    }
    return TRUE;
  }
  const FeatureRecord* record = DialogRecord();
  for (const PaperSizeRow* row = record ? record->PaperSizeList : nullptr; row && row->head.key[0]; ++row)
    if (row->head.value == code) {
      size[0] = row->width;
      size[1] = row->length;
      margins[0] = row->marginLeft;
      margins[1] = row->marginTop;
      margins[2] = row->marginRight;
      margins[3] = row->marginBottom;
      return TRUE;
    }
  return FALSE;
}

std::u16string FormatCaptionLine(LPCWSTR name, const CaptionSize& paper, const FeatureRecord* record) {
  std::u16string line = name ? name : u"";
  if (!IsSizedPaperCode(paper.code)) return line;
  if (!paper.inches) return line + u" (" + Decimal(paper.size[0], 10) + u"x" + Decimal(paper.size[1], 10) + u"mm)";
  const LONG d = record && record->MfpFigure ? 1000 : 100;
  LONG value[2];
  // The user paper shows the inch figures held in the document, which avoids a second rounding
  // through millimetres.
  if (paper.code == kUserPaper) {
    value[0] = paper.inchPair[0];
    value[1] = paper.inchPair[1];
  } else {
    PaperExtent lower{}, upper{};
    const bool ranged = paper.code >= 512 && paper.code <= 1021;
    if (ranged) GetUserPaperLimits(record, &lower, &upper);
    value[0] = CustomInches(paper.size[0], paper.exact[0], d, ranged, lower.width, upper.width);
    value[1] = CustomInches(paper.size[1], paper.exact[1], d, ranged, lower.length, upper.length);
  }
  return line + u" (" + Decimal(value[0], d) + u"x" + Decimal(value[1], d) + kInchMark + u")";
}

namespace {

std::u16string Line(const DocDMode& doc, const PageContext* context, LONG code, int kind, bool output) {
  WCHAR name[96];
  CaptionSize paper{};
  paper.code = code;
  GetPaperSizeDisplayName(code, context, name, 96, kind, &paper.inches);
  // If the output list yields no text for the user paper, the text of the document paper list
  // stands in.
  if (!name[0] && kind == 3 && code == kUserPaper) GetPaperSizeDisplayName(code, context, name, 96, 1, &paper.inches);
  LONG margins[4];
  GetPreviewPaperSize(context, paper.exact, &doc, code, output, paper.size, margins);
  paper.inchPair[0] = output ? doc.sizOutUserDefPaperIN_cx : doc.sizInUserDefPaperIN_cx;
  paper.inchPair[1] = output ? doc.sizOutUserDefPaperIN_cy : doc.sizInUserDefPaperIN_cy;
  return FormatCaptionLine(name, paper, DialogRecord());
}

}  // namespace

void GetPaperCaptionLines(const DocDMode& doc, const PageContext* context, std::u16string* first,
                          std::u16string* second) {
  *first = Line(doc, context, doc.nPaperSize, 1, false);
  const LONG out = doc.nOutPaperSize;
  // For these codes the output line repeats the document paper. 358, and 2359 with an index, are
  // first resolved to an effective paper code below.
  if (out == 356 || out == 357 || (out == 2359 && !doc.InTrayPPFValue.nPPFIndex)) {
    *second = *first;
    return;
  }
  LONG code = out;
  if (out == 358 || out == 2359) code = GetEffectiveOutPaperCode(DialogRecord(), &doc);
  *second = Line(doc, context, code, 3, true);
}

void DrawPaperCaptions(HDC dc, const RECT& area, const DocDMode& doc, const PageContext* context) {
  std::u16string first, second;
  GetPaperCaptionLines(doc, context, &first, &second);
  HFONT gui = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTW face{};
  if (gui) GetObjectW(gui, sizeof face, &face);
  // A negative height asks for the character height without internal leading: 9 points at 96 dots
  // an inch give -12.
  HFONT bold = CreateFontW(-MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0,
                           0, 0, 0, face.lfFaceName[0] ? face.lfFaceName : u"Tahoma");
  HGDIOBJ oldFont = SelectObject(dc, bold);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, RGB(255, 255, 255));
  const LONG x = area.left + 2;
  SIZE letter{};
  GetTextExtentPoint32W(dc, u"X", 1, &letter);
  // Taking x off twice leaves equal margins: with area.left 2, text starts at 4 and must end 4
  // before area.right.
  const LONG room = area.right - 2 * x;
  auto write = [&](std::u16string text, LONG y) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    if (extent.cx >= room) {
      // Four more characters make room for the ellipsis, which is written into the string's own
      // buffer; the second resize cuts the string at its terminator.
      text.resize(text.size() + 4);
      FitTextWithEllipsis(dc, text.data(), static_cast<int>(text.size()), extent.cx, room);
      text.resize(std::char_traits<char16_t>::length(text.c_str()));
    }
    ExtTextOutW(dc, x, y, ETO_CLIPPED, &area, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cy;
  };
  const LONG lineHeight = write(first, area.top + 2);
  // The triangle between the lines: output paper comes from the document paper.
  const LONG H = letter.cy, left = x + letter.cx / 4, top = area.top + lineHeight + 2, inset = H / 4;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
  // The tip points down: with H 16 the inset is 4, so the upper corners lie 4 and 12 across and
  // the tip 8 across and 12 down.
  const POINT triangle[3] = {{left + inset, top + inset}, {left + H - inset, top + inset}, {left + H / 2, top + H - inset}};
  Polygon(dc, triangle, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  write(second, area.top + 2 + lineHeight + H);
  WCHAR copies[16];
  wsprintfW(copies, u"x%d", static_cast<int>(doc.nCopies));
  SIZE extent{};
  GetTextExtentPoint32W(dc, copies, lstrlenW(copies), &extent);
  // The measured extent aligns the text to the right and bottom, 2 pixels inside the area.
  ExtTextOutW(dc, area.right - 2 - extent.cx, area.bottom - 2 - extent.cy, ETO_CLIPPED, &area, copies,
              static_cast<UINT>(lstrlenW(copies)), nullptr);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(bold);
}
