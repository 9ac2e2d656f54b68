// The per-page lists as the per-page dialogs see them: the built-in default element, the columns
// of the editing list view and the setting items with their option lists, the element check's
// page-range rule, the tab-position numbering, the row icons, and the document as the preview
// draws it for an element.
#pragma once

#include <cstdint>

#include "dlgutils.h"
#include "featurerecord.h"
#include "optionrows.h"
#include "perpage.h"
#include "privatedevmode.h"
#include "windows.h"

// Column and item kinds.
enum PerPageKind : LONG {
  kPerPageKindNumber = -1,
  kPerPageKindPrintType = 1,
  kPerPageKindPaperSource = 2,
  kPerPageKindStaple = 3,
  kPerPageKindStapleEnd = 4,
  kPerPageKindHolePunch = 5,
  kPerPageKindTabPaper = 6,
  kPerPageKindTabText = 7,
  kPerPageKindTabPosition = 8,
  kPerPageKindInsertCount = 9,
  kPerPageKindEntryPaper = 10,
  kPerPageKindOutPaper = 11,
  kPerPageKindProfile = 12,
  kPerPageKindGlossy = 13,
  kPerPageKindFeedDirection = 14,
};

// Print types, tab papers and the values with a meaning of their own.
constexpr int32_t kPerPagePrintBlank = 0;
constexpr int32_t kPerPagePrintSingle = 1;
constexpr int32_t kPerPagePrintDouble = 2;
constexpr int32_t kPerPagePrintAsDocument = 3;
constexpr int32_t kPerPagePrintBlankFront = 4;
constexpr int32_t kPerPageSameTray = 32767;
constexpr int16_t kPerPageSameAsDocument = 255;  // staple, hole punch, glossy mode
constexpr int16_t kPerPageUserOutPaper = 256;
constexpr int kPerPageMaxElements = 256;         // the pending table's slots of one list

struct PerPageColumn {
  LPCSTR key;  // the display key (column title) and the column's name
  LONG kind;
};
// The fifteen columns of the list view, in their order.
constexpr int kPerPageColumnCount = 15;
extern const PerPageColumn kPerPageColumns[kPerPageColumnCount];
// Whether the model shows column `index`.
BOOL IsPerPageColumnShown(const FeatureRecord& record, int index);
// The shown column of that kind, -1 when it is not shown.
int PerPageColumnOfKind(const FeatureRecord& record, LONG kind);

struct PerPageItem {
  LPCSTR key;  // the display key of its caption
  LONG kind;
};
constexpr int kPerPageItemCount = 13;
extern const PerPageItem kPerPageItems[kPerPageItemCount];
// The option rows of an item kind with a fixed list (null for entry papers, paper profiles and
// the insert count); the output papers are the dialog's list while one is set.
OptionEntry* PerPageItemOptions(const FeatureRecord& record, LONG kind);
void SetPerPageOutPaperOptions(OptionEntry* rows);  // null: the feature record's list again
// The element's value of an item kind.
LONG PerPageItemValue(const PerPageEntry& entry, LONG kind);

// The built-in default element (the data file's list defaults once the library attached).
void GetDefaultPerPageElement(PerPageEntry* entry);

// Post-inserter paper sources (the first to the last post-inserter value of the paper-source
// list; 1001..1005 when the list names none).
BOOL IsPostInserterSource(const FeatureRecord& record, LONG source);

// The element check's range rule over a list (the page maximum is also the total maximum): the
// code of NormalizePerPageRanges, the shared pages of a conflict in `shared`. An empty list
// passes. Every element's text is rewritten in normal form when all pass.
int32_t CheckPerPageListRanges(const FeatureRecord& record, PerPageEntry* entries, uint32_t count, uint32_t maxPages,
                               LPWSTR shared, int sharedChars);
// The same for one element alone (the page text checks of the dialog).
int32_t CheckPerPageElementRange(const FeatureRecord& record, const PerPageEntry& entry, uint32_t maxPages);

// The tab paper an element uses (TAB1 when it uses none) and its number of tab positions.
const TabPaperSetting* PerPageTabPaperOf(const PerPageEntryList& list, const PerPageEntry& entry);
// Tab-position numbering of a list: positions[i] for element i (0 when not numbered),
// explicit[i] TRUE for an element's own position; firstPages[i] the element's first page.
// `tabSetting` is the model's "PPS_TabPaperSetting".
void NumberPerPageTabs(const PerPageEntryList& list, LONG tabSetting, int32_t* positions, int32_t* firstPages,
                       BOOL* explicitPositions);
// "%d/%d", "*%d/%d" for a continued position, empty below 1.
void FormatPerPageTabPosition(int32_t position, BOOL explicitPosition, int32_t tabs, LPWSTR text, int chars);

// The row icon of an element (an image-list index, -1 none) and of the fixed rows.
int PerPageRowImage(const PerPageEntry& entry, int duplex);
int PerPageFixedRowImage(int duplex);

// The document as the preview draws an element: a copy of `doc` with the element's staple,
// punch, output paper, paper profile and print type; `blank` set for the print types that
// insert a sheet without page content.
void PerPagePreviewDocument(const DocDMode& doc, const PerPageEntry& entry, DocDMode* drawn, BOOL* blank);
// The staple mode an element's staple position draws (0 when the value names none).
LONG PerPageStapleMode(int16_t staple);

// Marks, in the per-page staple list, the positions the binding edge (15 left, 16 right, 17 top)
// rules out, by the document staple position each names; the marks accumulate.
void MarkPerPageStaplesForEdge(FeatureRecord& record, LONG edge);
// The blank sheet in front goes before page 1 only: its print type is marked unless the page
// text is "1".
void MarkPerPageBlankFront(FeatureRecord& record, LPCWSTR pageText);

// The element's paper profile name. It lies at an odd offset of the stored element, so it is
// read byte by byte into the caller's text.
void GetPerPageProfileName(const PerPageEntry& entry, LPWSTR text, int chars);
