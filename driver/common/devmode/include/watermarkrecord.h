// The watermark record and the watermark order entry: the one layout of a watermark that the
// printer's and the user's stores, the private block's copy of the chosen watermark, the sheet's
// lists and the settings documents all use (byte-packed, little-endian).
#pragma once

#include <cstddef>

#include "windows.h"

#pragma pack(push, 1)
// A watermark (449 bytes).
struct WatermarkRecord {
  CHAR szKey[32];        // identity of a built-in watermark ("WM_001" ...), empty for the user's own
  WCHAR szWmkTitle[32];  // the name shown in the list
  WCHAR szWmkStr[129];   // the text printed
  WCHAR szFontName[32];
  SHORT nStyle;          // 1 regular, 2 italic, 3 bold, 4 bold italic
  WORD wSize;            // points
  LONG crColor;
  SHORT nAngle;          // degrees, counter-clockwise
  LONG ptWmkPosX, ptWmkPosY;
  LONG ptStrPosX, ptStrPosY;
  WORD wFrame;           // 1 none, 2 circle, 3 square
  BYTE bBkGrnd, bFstPg, bMultiStamp;
};

// One position of the combined watermark list (printer and user watermarks in display order).
struct WatermarkOrderEntry {
  CHAR szKey[32];     // the record's szKey
  LONG bPublic;       // 1: a printer watermark, 0: one of the user's own
  WCHAR szName[32];   // the record's szWmkTitle
};
#pragma pack(pop)
static_assert(sizeof(WatermarkRecord) == 449, "watermark record");
static_assert(offsetof(WatermarkRecord, szWmkTitle) == 32 && offsetof(WatermarkRecord, szWmkStr) == 96,
              "watermark record texts");
static_assert(offsetof(WatermarkRecord, szFontName) == 354 && offsetof(WatermarkRecord, nAngle) == 426,
              "watermark record font and angle");
static_assert(offsetof(WatermarkRecord, wFrame) == 444 && offsetof(WatermarkRecord, bMultiStamp) == 448,
              "watermark record frame and switches");
static_assert(sizeof(WatermarkOrderEntry) == 100 && offsetof(WatermarkOrderEntry, bPublic) == 32 &&
                  offsetof(WatermarkOrderEntry, szName) == 36,
              "watermark order entry");
