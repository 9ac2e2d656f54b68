// Printer data "CustomPaperData" (REG_BINARY, 83,480 bytes): the printer's custom papers, the
// user papers first, then the papers the device reported. Both the dialogs and the ticket side
// read it through this one record.
#pragma once

#include <cstddef>

#include "windows.h"

#pragma pack(push, 1)

// One paper of the list. Name and the five size fields form the spooler's level-1 form record.
struct CustomPaperEntry {
  WCHAR name[68];
  LONG width;   // 0.001 mm
  LONG length;  // 0.001 mm
  LONG areaLeft;
  LONG areaTop;
  LONG areaRight;  // for device papers: the width again
  LONG areaBottom; // for device papers: the length again
  WORD paperId;    // 512..520 user papers, 521..1021 device papers
  BYTE unit;       // unit shown to the user: 0 mm, 1 inch
  BYTE zero;
};
static_assert(sizeof(CustomPaperEntry) == 164);
static_assert(offsetof(CustomPaperEntry, width) == 136);
static_assert(offsetof(CustomPaperEntry, length) == 140);
static_assert(offsetof(CustomPaperEntry, paperId) == 160);

#define CUSTOM_PAPER_ENTRIES 509

struct CustomPaperData {
  SHORT userCount;
  SHORT deviceCount;
  CustomPaperEntry entries[CUSTOM_PAPER_ENTRIES];
};
static_assert(sizeof(CustomPaperData) == 83480);

#pragma pack(pop)

// Cuts the two counts of a list read from `bytes` bytes of stored data to the papers a reader
// may trust: each count is cut to the whole entries those bytes hold and ends at the first slot
// that was never written (every byte zero); negative counts are 0. A damaged count never turns
// missing bytes or empty slots into papers. The entries themselves are left as they are.
void KeepWrittenCustomPapers(CustomPaperData* list, size_t bytes);
