// The per-page settings of a job: the user's per-page list brought into page order, the page
// numbers worked out after inserted tab sheets, one page-range text and one page kind per entry,
// and the per-page entries of the ticket written from the templates of "Embeded_1".
#pragma once

#include <string>
#include <vector>

#include "objidl.h"
#include "perpage.h"
#include "prcomoem.h"
#include "windows.h"

// One item of an entry's page-range text.
struct PageRangeRecord {
  LONG mode;          // the entry's nPrintType
  LONG mark;          // the entry's mode; 1 once renumbering moved the record
  LONG tabWithText;   // 1: the entry uses a tab paper and has a tab text
  LONG tabNumber;     // the entry's tab-paper number (0 none, 1 or 2)
  LONG entryIndex;
  LONG itemIndex;
  LONG first;
  LONG last;
  LONG adjustedFirst;
  LONG adjustedLast;
};

// The renumbering rule of the model's "PPS_TabPaperSetting": 0 or 1 the first, 2 the second.
inline bool IsSecondTabRule(LONG tabPaperSetting) { return tabPaperSetting == 2; }

// The records of one entry (adjusted pages equal to the pages) and of all entries in entry order.
std::vector<PageRangeRecord> ParseEntryPageRanges(const PerPageEntry& entry, LONG entryIndex);
std::vector<PageRangeRecord> ParseAllPageRanges(const PerPageEntry* entries, LONG count);

// Sorts pointers to the records: by last page, then first page; equal ranges mode 4 first, then
// the other non-zero modes, then mode 0; then by entry and item.
void SortPageRangeRecords(std::vector<PageRangeRecord*>& sorted);
// Works out the adjusted pages and marks over the sorted records under the model's rule.
void RenumberPageRanges(const std::vector<PageRangeRecord*>& sorted, LONG tabPaperSetting);
// Whether a record is written as a front item ("F").
bool IsFrontPageRange(LONG adjustedFirst, LONG mode, LONG tabValue, LONG tabPaperSetting);

// One item text: "F" or "%ld" for a single page, "F-%ld" or "%ld-%ld" for a range, preceded by
// "," with `comma`. Appends to dest and answers the length of the item.
int FormatPageRange(std::string& dest, LONG adjustedFirst, LONG adjustedLast, LONG mode, LONG tabValue, bool comma,
                    LONG tabPaperSetting);

// Parses, sorts, renumbers, moves the entries of front records to the start of the list (in the
// order found) and fills one text and one page kind per entry, in the new order. False when
// memory is short (the entries are unchanged then).
bool PreparePerPageList(PerPageEntry* entries, LONG count, LONG tabPaperSetting, std::vector<std::string>* texts,
                        std::vector<LONG>* modes);

// Handler 1 of the "Embeded_N" groups: writes the per-page entries of the job when the private
// block uses a per-page list and the job's copy of it has entries. Installed at attach.
void WritePerPageSettings(PDEVOBJ devobj, int groupIndex, DWORD formatterArg, IUnknown* ticket, IStream* stream);

// What the per-page value formatters read while the writer expands an entry.
struct PerPageState {
  const PerPageEntryList* list = nullptr;  // the working copy, sorted; null outside the writer
  LONG index = 0;                          // the entry being written
  SHORT pass = 0;                          // 1 or 2 while "PerPageZVIndexInfo" is written
  const std::vector<std::string>* texts = nullptr;
  const std::vector<LONG>* modes = nullptr;

  const PerPageEntry* Entry() const;
  // The entry's page-range text and page kind ("" and 0 outside the writer).
  std::string Text() const;
  LONG Mode() const;
};
const PerPageState& CurrentPerPage();
// Replaces the state (null clears it).
void SetCurrentPerPage(const PerPageState* state);
