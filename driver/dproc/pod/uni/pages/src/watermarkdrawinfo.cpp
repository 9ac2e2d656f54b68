/*
 * Fills the zeroed heap record from which a watermark picture is drawn. The page call turns a
 * paper size in tenths of a millimetre into hundredths of an inch and then points. The build call
 * copies a stored watermark into the record: it looks the face up among the screen fonts first,
 * then lays its own height, style and angle over what was found. Calls that take the record do
 * nothing when it is null.
 */
#include "watermarkdrawinfo.h"

#include <cstring>

#include "sectionaccess.h"
#include "wstr.h"

namespace {

struct FaceSearch {
  LPCWSTR face;
  LOGFONTW found;
  BOOL matched;
};

int CALLBACK MatchFontFamilyProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) {
  auto* search = reinterpret_cast<FaceSearch*>(param);
  if (lstrcmpW(font->lfFaceName, search->face) != 0) return 1;
  search->found = *font;
  search->matched = TRUE;
  return 0;  // the first family that matches ends the enumeration
}

// Adding 127, half of 254, rounds sizes that are not negative to the nearest hundredth of an inch:
// 2100 gives 210127 / 254 = 827.
LONG Hundredths(LONG tenthsMm) { return (tenthsMm * 100 + 127) / 254; }

}  // namespace

WatermarkDrawInfo* AllocWatermarkDrawInfo() {
  return static_cast<WatermarkDrawInfo*>(LocalAlloc(LPTR, sizeof(WatermarkDrawInfo)));
}

void SetWatermarkDrawPage(WatermarkDrawInfo* info, BOOL portrait, LONG first, LONG second) {
  if (!info) return;
  info->originX = info->originY = 0;
  info->pageWidth = portrait ? first : second;
  info->pageHeight = portrait ? second : first;
  info->widthInch100 = Hundredths(info->pageWidth);
  info->heightInch100 = Hundredths(info->pageHeight);
  // Whole points, cut down: an A4 page of 827 by 1169 becomes 595 by 841.
  info->pagePoints = RECT{0, 0, info->widthInch100 * 72 / 100, info->heightInch100 * 72 / 100};
}

void GetScreenFontLogFont(LPCWSTR face, LOGFONTW* font) {
  if (!font) return;
  FaceSearch search{face ? face : u"", {}, FALSE};
  if (HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &all, MatchFontFamilyProc, reinterpret_cast<LPARAM>(&search), 0);
    DeleteDC(dc);
  }
  if (search.matched) {
    *font = search.found;
    return;
  }
  std::memset(font, 0, sizeof *font);
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof *font, font);
}

// Styles 1 to 4 are normal, italic, bold and bold italic; another value leaves the font's weight
// and slant as they are.
void SetWatermarkDrawStyle(WatermarkDrawInfo* info, LONG style) {
  if (!info || style < 1 || style > 4) return;
  info->font.lfWeight = style >= 3 ? FW_BOLD : FW_NORMAL;
  info->font.lfItalic = style == 2 || style == 4 ? 1 : 0;
}

void BuildWatermarkDrawInfo(WatermarkDrawInfo* info, const WatermarkRecord& record) {
  if (!info) return;
  std::memset(info->text, 0, sizeof info->text);
  feature::CopyWText(info->text, 64, record.szWmkStr);  // a list's record may stand unaligned
  WCHAR face[33] = {};
  std::memcpy(face, record.szFontName, sizeof record.szFontName);
  // Overwrites the whole LOGFONTW, so it must run before the fields set below.
  GetScreenFontLogFont(face, &info->font);
  info->font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  std::memset(info->font.lfFaceName, 0, sizeof info->font.lfFaceName);
  // Courier is a bitmap font, which the TrueType-only precision set above would pass over.
  lstrcpynW(info->font.lfFaceName, lstrcmpW(face, u"Courier") == 0 ? u"Courier New" : face, 32);
  SetWatermarkDrawStyle(info, record.nStyle);
  info->font.lfHeight = record.wSize;
  info->font.lfWidth = 0;
  // LOGFONTW counts escapement in tenths of a degree, so 45 is stored as 450.
  info->font.lfEscapement = record.nAngle * 10;
  info->colour = static_cast<COLORREF>(record.crColor);
  info->positionX = record.ptWmkPosX;
  info->positionY = record.ptWmkPosY;
  info->frame = record.wFrame;
}
