// Samples of the page-number and numbering stamps, and the check that a font measures every
// character of a watermark text.
#pragma once

#include "pagecontext.h"
#include "wingdi.h"

// The total shown in the page-number sample ("DPE_PN_Preview" "DPE_PN_Preview_PageNum").
void SetPageNumberSampleTotal(LPCWSTR text);
void FormatPageNumberSample(const DocDMode* dm, LPWSTR out, int length);
void FormatNumberingSample(const DocDMode* dm, LPWSTR out, int length);
void SetPageNumberSampleText(HWND dialog, const PageContext* context, int controlId);
void SetNumberingSampleText(HWND dialog, const PageContext* context, int controlId);
int GetCharAdvance(HDC dc, WCHAR ch, int* width);
int AllGlyphsMeasurable(HDC dc, LPCWSTR text, int count);
int CheckRotatedTextFits(HDC dc, int x, int y, const RECT* page, SIZE extent, LPCWSTR text, int placement, int angle);
int CheckTiledTextFits(HDC dc, const RECT* page, SIZE extent, LPCWSTR text, int angle);
