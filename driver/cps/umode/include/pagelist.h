// Page-range texts: items separated by ",", each a page number or two joined by "-".
#pragma once

#include <string>
#include <vector>

#include "windows.h"

struct PageRangeItem {
  LONG first;
  LONG last;
};
// The items of a narrow text; empty items are skipped, a missing number is 0, numbers above
// the LONG range saturate.
std::vector<PageRangeItem> ParsePageRangeItems(const std::string& text);

// The pages of a wide page-range text (at most 511 characters) as "%ld" and ",%ld" items,
// ascending and without repeats, pages below 1 ignored; written only as far as each whole item
// and the terminator fit into size. Answers the length written.
int NormalizePageListText(LPCWSTR pageText, LPSTR dest, int size);
