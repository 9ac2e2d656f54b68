// The cells of an N-in-1 sheet written into the sheet's stream. A source page's rewrite costs
// a parse and a serialisation of its whole markup, so the cells' rewrites run at once, each
// into memory on a thread of its own; their markup is then written and their resources
// attached in cell order, so the sheet is the same as when the cells are written one by one.
#pragma once

#include <memory>
#include <vector>

#include "sheetcomposer.h"

// Writes every cell's content (WritePageContent of each, in order, in effect). The first failure
// in cell order is returned, with the cells before it written, as one by one.
HRESULT WriteCells(const std::vector<std::unique_ptr<CSheetComposer>>& cells, IPrintWriteStream* stream,
                   IFixedPage* outputPage, LayoutPartContext* context, bool flag);
