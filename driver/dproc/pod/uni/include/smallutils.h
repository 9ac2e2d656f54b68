// Small utilities the pages and dialogs share: the language-code text of a language id, the
// size and margins of a paper by its id, the printed width of two numbers, a bitmap's size.
#pragma once

#include "osversionclass.h"  // GetOSVersionClass
#include "privatedevmode.h"
#include "windows.h"

struct FeatureRecord;

// The code text ("EN-US", "JA", ...) of the first language-table row with exactly that id
// (primary or full language id), or null.
LPCSTR GetLanguageCodeText(LONG languageId);

struct LanguageCode {
  LONG id;
  LPCSTR code;
};
const LanguageCode* LanguageCodeTable(DWORD* count);

// Size {width, length} and margins {left, top, right, bottom} of a paper id, in 0.1 mm. 256: the
// document's own custom size; 512..1021 or bit 0x1000: the size the document carries for
// custom and server papers; any other id: the model's paper list. FALSE (outputs untouched)
// when the id is not known.
BOOL GetPaperSizeAndMargins(LPVOID reserved1, const DocDMode* doc, LPVOID reserved2, LONG paperId,
                            BOOL output, LONG size[2], LONG margins[4]);
// The same over an explicit feature record (the attach-time record in the form above).
BOOL GetPaperSizeAndMarginsOf(const FeatureRecord* record, const DocDMode* doc, LONG paperId,
                              BOOL output, LONG size[2], LONG margins[4]);

// The N-up layout class: -1 without N-up or for poster and other codes; 2-up: 0 portrait,
// 1 landscape; 4- to 16-up: 2.
int GetNupLayoutClass(const DocDMode* doc);

// Characters of the longer of the decimal texts of a and b (a minus sign counts).
int GetMaxDigits(LONG a, LONG b);
// Width in the low and height in the high 32 bits; 0 when the handle is not a bitmap.
ULONGLONG GetBitmapSize(HBITMAP bitmap);
