// The per-page lists' tables and rules that the per-page dialogs share.
#include "perpagelists.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "docdefaults.h"
#include "optioncombos.h"
#include "optiondisplay.h"
#include "pagerange.h"
#include "winformat.h"
#include "winuser.h"

// Holds the column and item tables of the per-page lists and the rules that turn a page entry into
// what is shown. A kind ties these together: it finds the column, the option rows and the entry's
// value. Other functions check page ranges, number the tab sheets, choose row images and build a
// document copy for the preview. The device's feature record decides which columns exist, and two
// functions write icon flags back into its rows. The out-paper rows and the page range rules are
// state shared between calls.
const PerPageColumn kPerPageColumns[kPerPageColumnCount] = {
    {"PerPageListNum", kPerPageKindNumber},
    {"PerPageListPrintType", kPerPageKindPrintType},
    {"PerPageListTabPaper", kPerPageKindTabPaper},
    {"PerPageListPaperSrc", kPerPageKindPaperSource},
    {"PPSListEntryPaperName", kPerPageKindEntryPaper},
    {"PerPageListOutPaperSize", kPerPageKindOutPaper},
    {"PerPageListPaperProfile", kPerPageKindProfile},
    {"PerPageListFeedDirection", kPerPageKindFeedDirection},
    {"PerPageListStaple", kPerPageKindStaple},
    {"PerPageListStapleEnd", kPerPageKindStapleEnd},
    {"PerPageListHolePunch", kPerPageKindHolePunch},
    {"PerPageListGlossyMode", kPerPageKindGlossy},
    {"PerPageListCaption", kPerPageKindTabText},
    {"PerPageListCapPos", kPerPageKindTabPosition},
    {"PPSListInsertPage", kPerPageKindInsertCount},
};

// The choices for editing an entry, without the page number column. The caption row carries the
// tab position kind here, whereas in the column table it carries the tab text kind.
const PerPageItem kPerPageItems[kPerPageItemCount] = {
    {"PerPageListPrintType", kPerPageKindPrintType},
    {"PerPageListTabPaper", kPerPageKindTabPaper},
    {"PerPageListPaperSrc", kPerPageKindPaperSource},
    {"PPSListEntryPaperName", kPerPageKindEntryPaper},
    {"PerPageListOutPaperSize", kPerPageKindOutPaper},
    {"PerPageListPaperProfile", kPerPageKindProfile},
    {"PerPageListFeedDirection", kPerPageKindFeedDirection},
    {"PerPageListStaple", kPerPageKindStaple},
    {"PerPageListStapleEnd", kPerPageKindStapleEnd},
    {"PerPageListHolePunch", kPerPageKindHolePunch},
    {"PerPageListGlossyMode", kPerPageKindGlossy},
    {"PerPageListCaption", kPerPageKindTabPosition},
    {"PPSListInsertPage", kPerPageKindInsertCount},
};

namespace {

// Rows that replace the record's out-paper list while set. The pointer is only borrowed, so the
// rows must outlive its use.
OptionEntry* g_outPaperOptions = nullptr;

// Turns a typed row list into a pointer to the option entry inside its first row; a null list
// stays null.
template <typename Row>
OptionEntry* Head(Row* rows) {
  return rows ? &rows->head : nullptr;
}

OptionEntry* TableRows(LPCSTR name) {
  const OptionDisplayTable* table = FindOptionDisplayTable(name);
  return table && OptionTableRowCount(*table) ? OptionTableRow(*table, 0) : nullptr;
}

BOOL TypeOne(const FeatureRecord& r) { return r.EntryPaperType == 1; }

// The leading number of a page text, 0 when it starts with none.
int32_t FirstPage(LPCWSTR text) {
  int32_t n = 0;
  // Stops at the first character that is not a digit: "12-15" gives 12, and a text starting with a
  // letter gives 0. The text must not be null.
  for (; *text >= u'0' && *text <= u'9'; ++text) n = n * 10 + (*text - u'0');
  return n;
}

// Collects what the range check needs to know about the device. At most five post inserter sources
// are kept, and unused slots stay zero.
PageRangeConflictRule RuleOf(const FeatureRecord& record) {
  PageRangeConflictRule rule{};
  rule.tabPaperSetting = record.PPS_TabPaperSetting;
  int n = 0;
  for (const OptionRowS144* row = record.PerPageListPaperSrcList; row && row->head.key[0] && n < 5; ++row)
    if (IsPostInserterSource(record, row->head.value)) rule.postInserterSources[n++] = row->head.value;
  return rule;
}

}  // namespace

// The index is a position in kPerPageColumns, not a kind, so reordering that table means
// reordering these cases. Columns 4 and 6 exclude each other, as one needs entry paper type 1 and
// the other any other type. Some features must equal 1, while others need only be nonzero.
BOOL IsPerPageColumnShown(const FeatureRecord& r, int index) {
  switch (index) {
    case 0:
    case 1: return TRUE;
    case 2: return r.PPS_TabPaperSetting != 0;
    case 3: return r.PPS_PaperSrc != 0;
    case 4: return TypeOne(r) && r.PPS_EntryPaperName;
    case 5: return r.PPS_OutPaperSize == 1;
    case 6: return !TypeOne(r) && r.PPS_PaperProfile == 1;
    case 7: return r.PPS_FeedDirection != 0;
    case 8: return r.PPS_Staple != 0;
    case 9: return r.PPS_FinishStapling != 0;
    case 10: return r.PPS_HolePunch != 0;
    case 11: return r.PPS_GlossyMode == 1;
    case 12: return r.PPS_TabPaper != 0;
    case 13: return r.PPS_TabPosition != 0;
    case 14: return r.PPS_InsertPage != 0;
    default: return FALSE;
  }
}

// Returns -1 both for a kind without a column and for a column this device hides, so callers need
// only one test.
int PerPageColumnOfKind(const FeatureRecord& record, LONG kind) {
  for (int i = 0; i < kPerPageColumnCount; ++i)
    if (kPerPageColumns[i].kind == kind) return IsPerPageColumnShown(record, i) ? i : -1;
  return -1;
}

// Passing null brings the record's own out-paper list back.
void SetPerPageOutPaperOptions(OptionEntry* rows) { g_outPaperOptions = rows; }

// Returns the first option row for a kind. Null means that there is no fixed list, as for entry
// paper, profile and insert count, or that the list is absent.
OptionEntry* PerPageItemOptions(const FeatureRecord& r, LONG kind) {
  switch (kind) {
    case kPerPageKindPrintType: return Head(r.PerPageListPrintTypeList);
    case kPerPageKindTabPaper:
      // Setting 2 uses the full tab paper table; any other setting uses the "_One" table.
      return TableRows(r.PPS_TabPaperSetting == 2 ? "PerPageListTabPaper" : "PerPageListTabPaper_One");
    case kPerPageKindPaperSource: return Head(r.PerPageListPaperSrcList);
    case kPerPageKindOutPaper: return g_outPaperOptions ? g_outPaperOptions : Head(r.PerPageListOutPaperSizeList);
    case kPerPageKindFeedDirection: return Head(r.PerPageListFeedDirectionList);
    case kPerPageKindStaple: return Head(r.PerPageListStapleList);
    case kPerPageKindStapleEnd: return TableRows("PerPageListStapleEnd");
    case kPerPageKindHolePunch: return TableRows("PerPageListHolePunch");
    case kPerPageKindGlossy: return Head(r.PerPageListGlossyModeList);
    case kPerPageKindTabPosition: return TableRows("PerPageTabPosition");
    default: return nullptr;
  }
}

// Kinds without a numeric field here, such as the page number and the tab text, give 0, which
// cannot be told from a stored 0.
LONG PerPageItemValue(const PerPageEntry& e, LONG kind) {
  switch (kind) {
    case kPerPageKindPrintType: return e.nPrintType;
    case kPerPageKindPaperSource: return e.nPaperSource;
    case kPerPageKindStaple: return e.nStaple;
    case kPerPageKindStapleEnd: return e.nStapleStop;
    case kPerPageKindHolePunch: return e.nHolePunch;
    case kPerPageKindTabPaper: return e.bEntrySet;
    case kPerPageKindTabPosition: return e.nTabPosition;
    case kPerPageKindInsertCount: return e.nInsertPageNumber;
    case kPerPageKindEntryPaper: return e.nTabEntryPaperTray;
    case kPerPageKindOutPaper: return e.nTabOutPaperSize;
    case kPerPageKindProfile: return e.nTabPaperProfile;
    case kPerPageKindGlossy: return e.nGlossyMode;
    case kPerPageKindFeedDirection: return e.nFeedDirection;
    default: return 0;
  }
}

void GetDefaultPerPageElement(PerPageEntry* entry) {
  if (entry) *entry = DefaultPerPageEntry();
}

// Tests against the span from the lowest to the highest value of the PPSPITray rows. With rows
// 1001 and 1003, source 1002 counts too.
BOOL IsPostInserterSource(const FeatureRecord& record, LONG source) {
  // The last value starts below the first to mean that no row was found yet; the first match then
  // sets both ends.
  LONG first = 0, last = -1;
  for (const OptionRowS144* row = record.PerPageListPaperSrcList; row && row->head.key[0]; ++row) {
    if (std::strncmp(row->head.key, "PPSPITray", 9) != 0) continue;
    if (last < first || row->head.value < first) first = row->head.value;
    if (row->head.value > last) last = row->head.value;
  }
  // A list without such rows falls back to 1001 to 1005.
  if (last < first) first = 1001, last = 1005;
  return source >= first && source <= last;
}

// Clears the shared text first, so it is empty whenever no pages are reported. An empty list
// passes. The entries are handed over writable to be normalised, so a caller who needs them
// unchanged must pass a copy.
int32_t CheckPerPageListRanges(const FeatureRecord& record, PerPageEntry* entries, uint32_t count, uint32_t maxPages,
                               LPWSTR shared, int sharedChars) {
  if (shared && sharedChars > 0) shared[0] = 0;
  if (!entries || count == 0) return kPageRangeOk;
  // The rule and both limits are stored outside this call, so they must be set before normalising,
  // or values from an earlier check would apply.
  SetPageRangeConflictRule(RuleOf(record));
  SetPageRangeMaxPage(maxPages);
  SetPageRangeMaxCount(maxPages);
  LPWSTR pages = nullptr;
  const int32_t code = NormalizePerPageRanges(entries, count, &pages);
  if (pages) {
    // The page text is copied, cut to the caller's buffer if need be, before it is freed; this
    // function owns it.
    if (shared && sharedChars > 0) lstrcpynW(shared, pages, sharedChars);
    FreePageRangeText(pages);
  }
  return code;
}

int32_t CheckPerPageElementRange(const FeatureRecord& record, const PerPageEntry& entry, uint32_t maxPages) {
  // Checks a copy, so normalising cannot alter the caller's entry.
  PerPageEntry copy = entry;
  return CheckPerPageListRanges(record, &copy, 1, maxPages, nullptr, 0);
}

// Tab paper 2 uses the second setting; all other values, 0 included, use the first. The result
// points into the list and lives no longer than it does.
const TabPaperSetting* PerPageTabPaperOf(const PerPageEntryList& list, const PerPageEntry& entry) {
  return reinterpret_cast<const TabPaperSetting*>(list.byTabSetting[entry.bEntrySet == 2 ? 1 : 0]);
}

// Gives each tab sheet its position across the tab set. It collects the tab entries, orders them
// by first page, then counts positions separately for each of the two tab papers. Each output
// array may be null, but otherwise needs room for the entry count, capped at kPerPageMaxElements.
void NumberPerPageTabs(const PerPageEntryList& list, LONG tabSetting, int32_t* positions, int32_t* firstPages,
                       BOOL* explicitPositions) {
  const uint32_t stored = list.nCount;  // read out of the packed record before comparing
  const uint32_t count = std::min<uint32_t>(stored, kPerPageMaxElements);
  std::vector<uint32_t> tabs;
  for (uint32_t i = 0; i < count; ++i) {
    const PerPageEntry& e = list.pEntries[i];
    if (positions) positions[i] = 0;
    if (explicitPositions) explicitPositions[i] = FALSE;
    const int32_t first = FirstPage(e.szPageRange);
    if (firstPages) firstPages[i] = first;
    // Entries without a tab paper, or whose range has no leading page number, keep position 0 and
    // do not advance a counter.
    if (e.bEntrySet && first > 0) tabs.push_back(i);
  }
  // The walk: first pages in ascending order, the elements of one first page in the order the
  // tab setting gives.
  std::vector<uint32_t> order;
  std::vector<int32_t> pages;
  for (uint32_t i : tabs) pages.push_back(FirstPage(list.pEntries[i].szPageRange));
  std::sort(pages.begin(), pages.end());
  // Each first page must appear once, or its tabs would be ordered and counted twice.
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  for (int32_t page : pages) {
    // With setting 2, tabs on the same page go blank front, then single, then blank; tabs of other
    // print types get no number.
    if (tabSetting == 2) {
      for (int32_t type : {kPerPagePrintBlankFront, kPerPagePrintSingle, kPerPagePrintBlank})
        for (uint32_t i : tabs)
          if (FirstPage(list.pEntries[i].szPageRange) == page && list.pEntries[i].nPrintType == type) order.push_back(i);
    } else {
      // Otherwise list order holds and only the first two tabs of a page are taken.
      int taken = 0;
      for (uint32_t i : tabs)
        if (FirstPage(list.pEntries[i].szPageRange) == page && taken < 2) order.push_back(i), ++taken;
    }
  }
  int32_t counter[2] = {0, 0};
  for (uint32_t i : order) {
    const PerPageEntry& e = list.pEntries[i];
    const int paper = e.bEntrySet == 2 ? 1 : 0;
    const int32_t tabsOfPaper = PerPageTabPaperOf(list, e)->nNumberOfTab;
    int32_t position = 0;
    // An explicit position is used as it stands and also restarts the count.
    if (e.nTabPosition > 0) {
      position = e.nTabPosition;
      if (explicitPositions) explicitPositions[i] = TRUE;
    } else if (tabsOfPaper > 0) {
      // Continues after the last position and wraps: with 5 tabs, 3 is followed by 4 and 5 by 1.
      position = counter[paper] % tabsOfPaper + 1;
    }
    // Remembers the position, not a running total, so automatic tabs go on from an explicit one:
    // after an explicit 3 of 5 comes 4.
    counter[paper] = position;
    if (positions) positions[i] = position;
  }
}

// A leading star marks a counted position: "*3/5" was worked out, "3/5" was set by the user.
// Positions below 1 leave the text empty.
void FormatPerPageTabPosition(int32_t position, BOOL explicitPosition, int32_t tabs, LPWSTR text, int chars) {
  if (!text || chars <= 0) return;
  text[0] = 0;
  if (position < 1) return;
  const QxvFormatArg args[] = {QxvArg(static_cast<int>(position)), QxvArg(static_cast<int>(tabs))};
  QxvCheckedFormatW(text, chars, explicitPosition ? u"%d/%d" : u"*%d/%d", args, 2);
}

// Image index for a row, or -1 for none. Tab paper moves the blank and single images up by 3;
// double-sided tabs have no image. An entry that follows the document takes its image from the
// duplex value.
int PerPageRowImage(const PerPageEntry& e, int duplex) {
  const bool tab = e.bEntrySet != 0;
  switch (e.nPrintType) {
    case kPerPagePrintBlank:
    case kPerPagePrintBlankFront: return tab ? 3 : 0;
    case kPerPagePrintSingle: return tab ? 4 : 1;
    case kPerPagePrintDouble: return tab ? -1 : 2;
    case kPerPagePrintAsDocument:
      if (tab) return -1;
      return duplex == 1 ? 1 : duplex == 2 ? 2 : -1;
    default: return -1;
  }
}

int PerPageFixedRowImage(int duplex) { return duplex == 1 ? 1 : 2; }

// Translates a per-page staple value to the document's staple mode. Some pairs share a mode, such
// as 259 and 261, which both give 3. Unlisted values give 0, which the preview takes as no mode to
// set.
LONG PerPageStapleMode(int16_t staple) {
  switch (staple) {
    case 257: return 1;
    case 258: return 2;
    case 259:
    case 261: return 3;
    case 260:
    case 262: return 4;
    case 263: return 5;
    case 264: return 6;
    case 265: return 7;
    case 266: return 8;
    default: return 0;
  }
}

// Starts from a full copy of the document and overlays only what the entry sets itself, so the
// real settings stay untouched. Values marked as same as the document are skipped.
void PerPagePreviewDocument(const DocDMode& doc, const PerPageEntry& e, DocDMode* drawn, BOOL* blank) {
  if (!drawn) return;
  std::memcpy(drawn, &doc, sizeof(DocDMode));
  if (e.nStaple == 0) {
    drawn->bStaple = 0;
  } else if (e.nStaple != kPerPageSameAsDocument) {
    drawn->bStaple = 1;
    // Stapling is switched on even for an unlisted staple value; the document's own mode is then
    // kept.
    if (const LONG mode = PerPageStapleMode(e.nStaple)) drawn->nStapleMode = static_cast<uint8_t>(mode);
  }
  if (e.nHolePunch != kPerPageSameAsDocument) drawn->bPunch = e.nHolePunch != 0;
  // The feed direction is taken over only along with an out-paper size; with size 0 both stay as
  // in the document.
  if (e.nTabOutPaperSize) {
    drawn->nOutPaperSize = e.nTabOutPaperSize;
    drawn->nFeedDirection = static_cast<int16_t>(e.nFeedDirection);
  }
  // Copies raw bytes from the name field, which must therefore be at least as large as PPFValue.
  if (e.nTabPaperProfile) std::memcpy(&drawn->InTrayPPFValue, e.szPPFName, sizeof(PPFValue));
  if (e.nPrintType == kPerPagePrintSingle || e.nPrintType == kPerPagePrintDouble)
    drawn->nDuplex = static_cast<uint8_t>(e.nPrintType);
  if (blank) *blank = e.nPrintType == kPerPagePrintBlank || e.nPrintType == kPerPagePrintBlankFront;
}

void GetPerPageProfileName(const PerPageEntry& entry, LPWSTR text, int chars) {
  if (!text || chars <= 0) return;
  // One zeroed character more than the field holds, so a name that fills the whole field still
  // ends properly.
  WCHAR name[sizeof entry.szPPFName / sizeof(WCHAR) + 1] = {};
  std::memcpy(name, reinterpret_cast<const BYTE*>(&entry) + offsetof(PerPageEntry, szPPFName), sizeof entry.szPPFName);
  lstrcpynW(text, name, chars);
}

namespace {

// The document staple position each per-page staple option names.
struct StapleKey {
  LPCSTR perPage;
  LPCSTR document;
};
constexpr StapleKey kStapleKeys[] = {
    {"PPSOneStapleLTop", "OneStapleLeftTop"}, {"PPSOneStapleRTop", "OneStapleRightTop"},
    {"PPSTwoStaplesL", "TwoStaplesLeft"},     {"PPSTwoStaplesR", "TwoStaplesRight"},
    {"PPSTwoStaplesTop", "TwoStaplesTop"},    {"PPSTwoStaplesCenter", "TwoStaplesCenter"},
};

}  // namespace

// Adds the icon flags of the matching document staple to each per-page staple. Flags are only
// added, so those from an earlier edge remain until something else resets them.
void MarkPerPageStaplesForEdge(FeatureRecord& record, LONG edge) {
  if (edge < 15 || edge > 17) return;
  for (OptionRowS240* row = record.PerPageListStapleList; row && row->head.key[0]; ++row)
    for (const StapleKey& k : kStapleKeys) {
      if (lstrcmpA(row->head.key, k.perPage) != 0) continue;
      // Edges 15, 16 and 17 read finishing positions 0, 4 and 8.
      for (const OptionRowS288* main = record.StapleList; main && main->head.key[0]; ++main)
        if (lstrcmpA(main->head.key, k.document) == 0) row->head.iconShown |= main->finishingPositions[(edge - 15) * 4];
    }
}

void MarkPerPageBlankFront(FeatureRecord& record, LPCWSTR pageText) {
  // The flag is off only when the text is exactly "1"; "1-3", an empty text and null all leave it
  // on.
  for (OptionRowS240* row = record.PerPageListPrintTypeList; row && row->head.key[0]; ++row)
    if (lstrcmpA(row->head.key, "PPSInsertBlankFront") == 0)
      row->head.iconShown = lstrcmpW(pageText ? pageText : u"", u"1") != 0;
}
