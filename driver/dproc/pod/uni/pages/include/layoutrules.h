// The Layout page's rules without windows: the entries its lists offer, the chapter text and
// its check, the derived fields written when the page is left, and whether the print position
// can be chosen.
#pragma once

#include "featurerecord.h"
#include "optionrows.h"
#include "pagecontext.h"
#include "privatedevmode.h"
#include "windows.h"

// The combination entries a sheet of that orientation offers: a portrait sheet leaves out the
// two-repeat rotations to the left and right, a landscape one those up and down.
BOOL IsCombinationRowOffered(const OptionEntry& row, LONG sheetOrientation);
// The double-sided entries: Windows NT 4 (version class 0) offers no booklet.
BOOL IsDuplexRowOffered(const OptionEntry& row, int osVersionClass);
// The binding-edge entries of the sheet orientation class: with the four-edge binding switch
// the portrait or landscape table of the data file (none for a class that is not fixed),
// otherwise the model's own binding-edge list. Null when there is none.
const OptionEntry* GetBindingEdgeRows(const FeatureRecord* record, int sheetClass);

// The chapter text's limit in characters: room for the most ranges of the highest page.
int GetChapterTextLimit(LONG maxRanges, LONG maxPage);
// The highest number of ranges the parser allows: the model's value between 31 and 99, else 30.
LONG GetChapterRangeCount(LONG modelValue);
// The text in its normal form (sorted and merged ranges) within the highest page and count;
// the parser's result (kPageRangeOk when written back). A conflict leaves the offending pages in
// *offending (FreePageRangeText), an empty text is refused before the parser.
int NormalizeChapterText(LPWSTR text, int capacity, LONG maxPage, LONG maxRanges, LPWSTR* offending);
// The message of a refused chapter text: 230 conflict, 235 above the highest page, 234 too many
// pages, 232 any other refusal; 0 for a text that was accepted.
int ChapterMessageForResult(int result);

// The fields the device reads after the page: the N-in-1 border and pages, the booklet order
// and border, the poster border, from the style dialogs' choices.
void SetLayoutDerivedFields(DocDMode* doc, const FeatureRecord* record, int osVersionClass);

// The print position needs a document image smaller than the output paper's printable area in
// both directions while the "PrintPosition" and "PrintPositionDepend" switches are on.
BOOL IsPrintPositionUnavailable(const PageContext* context);
BOOL IsPrintPositionUnavailableWith(const FeatureRecord* record, const DocDMode* doc);
