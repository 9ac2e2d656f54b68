// The watermark lists the stamp page offers: the printer's watermarks of section "Watermark",
// the name of the no-watermark choice and the watermark fonts of section "WM_Font".
#pragma once

#include "driverdatafile.h"
#include "watermarkrecord.h"
#include "windows.h"

struct FeatureRecord;

#define WATERMARK_LIST_SIZE 20
#define WATERMARK_FONT_COUNT 32
#define WATERMARK_FONT_CHARS 32


struct WatermarkLists {
  WatermarkRecord records[WATERMARK_LIST_SIZE];  // ended by the first record with an empty key
  WatermarkRecord none;                          // the no-watermark choice
  WCHAR noneName[48];                            // its display name ("<None>")
  WCHAR fonts[WATERMARK_FONT_COUNT][WATERMARK_FONT_CHARS];
  DWORD fontCount;
  WCHAR defaultFont[WATERMARK_FONT_CHARS];       // "Arial" unless "WM_Font" names another
};

WatermarkLists& Watermarks();
// The six built-in watermarks as the lists start with them, ended by a record with an empty key
// and title (built once; the printer's store registers them at initialisation).
const WatermarkRecord* BuiltInWatermarks();
// Puts the lists back to their built-in state.
void ResetWatermarkLists();
void LoadWatermarkFonts(DriverDataFile* file);
// Reads "Watermark" and completes the no-watermark record from the default document block.
void LoadWatermarkList(DriverDataFile* file, const FeatureRecord& record);
