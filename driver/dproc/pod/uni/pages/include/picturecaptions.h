// The captions of the page picture: the document paper with its size, the output paper and the
// copy count, in white over the picture's top band.
#pragma once

#include <string>

#include "featurerecord.h"
#include "pagecontext.h"
#include "privatedevmode.h"
#include "windows.h"

// Whether the paper code is a user size or a custom paper whose size the caption shows.
BOOL IsSizedPaperCode(LONG code);

// The display name of a paper code: kind 1 the paper list's second name, kind 2 the output
// list's first, kind 3 its second, other kinds the paper list's first; custom codes from the
// sheet's paper list. The unit flag is set for papers given in inches. Empty when no list has it.
void GetPaperSizeDisplayName(LONG code, const PageContext* context, LPWSTR destination, int capacity, int kind,
                             BOOL* inches);
// A paper's size for its caption: exact (0.001 mm), in 0.1 mm and its margins; TRUE when found.
BOOL GetPreviewPaperSize(const PageContext* context, LONG exact[2], const DocDMode* doc, LONG code, BOOL output,
                         LONG size[2], LONG margins[4]);

// What one caption line says about a sized paper after its name.
struct CaptionSize {
  LONG code;
  BOOL inches;      // the unit flag of the name
  LONG size[2];     // 0.1 mm
  LONG exact[2];    // 0.001 mm, 0 when not known
  LONG inchPair[2]; // the stored inch pair of the user size (0.001 inch)
};
// "NAME (WxHmm)" or "NAME (WxH\")"; the name alone for a paper that shows no size.
std::u16string FormatCaptionLine(LPCWSTR name, const CaptionSize& paper, const FeatureRecord* record);

// The caption texts of a document block: line 1 (document paper), line 2 (output paper).
void GetPaperCaptionLines(const DocDMode& doc, const PageContext* context, std::u16string* first,
                          std::u16string* second);

void DrawPaperCaptions(HDC dc, const RECT& area, const DocDMode& doc, const PageContext* context);
