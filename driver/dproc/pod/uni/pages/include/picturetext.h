// The texts of the page picture's captions: sizes as decimals and captions cut to their room.
#pragma once

#include "windows.h"

// a / b as decimal text: the integer part, then "." and the fraction (as many digits as b needs,
// trailing zeros dropped) when one is left; a divisor below 2 gives the integer a / b, below 1
// the integer a itself. At most size - 1 characters.
void FormatRatioAsDecimal(LONG a, LONG b, LPWSTR destination, int size);

// Shortens the text in place to fit `available` pixels with "..." appended; an empty text, one
// that measures nothing, or no room gives "..." alone. `width` is the text's measured width.
// The measuring form is for its callers' tests; the other measures in the device context.
void FitTextWithEllipsis(HDC dc, LPWSTR text, int length, int width, int available);
void FitTextWithEllipsisBy(int (*measure)(LPCWSTR text, int length, void* data), void* data, LPWSTR text, int length,
                           int width, int available);
