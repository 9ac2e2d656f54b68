// The per-page setting list of a job ticket: up to 100 list elements, each naming a page of the
// job and what happens there (a blank sheet before or after it, a print mode, a tray, and
// optionally a tab printed on tab paper), plus the two tab papers. Read once per job from the
// effective job ticket by the tab and the layout filters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "papersizeinfo.h"
#include "printticketaccessor.h"

// What happens at the page an element names.
enum PerPageMode : LONG {
  kPerPageBlankFront = 0,    // a tab sheet in front of the page
  kPerPagePrintSimplex = 1,  // the tab printed onto the page itself
  kPerPageBlank = 2,         // a tab sheet after the page
  kPerPagePrintDuplex = 3,   // with a tab: invalid, the element is dropped
  kPerPagePrint = 4,         // the tab printed onto the page, except on a duplex page
};

// One of the two tab papers. The adjust values are in 0.01 mm once read.
struct TabPaperSetting {
  LONG paperKind = 2;        // 0 "FBA4TAB", 1 "FBLETTERTAB"
  LONG tabCountIndex = 15;   // 0..14 for 1..15 tabs
  LONG spaceAbove = 34;
  LONG spaceBelow = 34;
  LONG gap = 10;
  LONG textShift = 0;
  PaperSizeInfo paper;
};

struct TabSetting {
  LONG lineCount = 0;  // 0..3
  std::vector<std::u16string> lines;
  LONG fontSize = 12;         // points
  LONG position = 0;          // 0 Continue, 1..15
  LONG textOrientation = 0;   // 0 Normal, 1 Flipped, 2 Vertical
  LONG verticalPosition = 0;  // 0 Top, 1 Center, 2 Bottom
  LONG horizontalPosition = 0;  // 0 Right, 1 Center, 2 Left
  std::u16string fontName = u"Arial";
  LONG fontStyle = 0;  // 0 Regular, 1 Bold, 2 Italic, 3 BoldItalic
  std::u16string colour = u"#000000";
  LONG tabPaperIndex = 0;  // 0 "Index1", 1 "Index2"
};

struct PerPageSettingEntry {
  LONG elementNumber = 0;  // 1..100
  std::u16string pageNumberText = u"_Undefined_";
  InputBinSelection tray;
  LONG mode = kPerPageBlank;
  std::unique_ptr<TabSetting> tab;
};

enum TabTextOrientation : LONG { kTabTextNormal = 0, kTabTextFlipped = 1, kTabTextVertical = 2 };

struct PerPageSettingList {
  LONG enabled = 0;
  std::vector<std::unique_ptr<TabPaperSetting>> tabPapers;
  std::vector<std::unique_ptr<PerPageSettingEntry>> entries;

  void Clear() {
    entries.clear();
    tabPapers.clear();
  }
  // Fills the list from the job ticket. 0x80070490 when the ticket has no per-page settings (or
  // a tab paper setting is missing or out of range); a switched-on element that cannot be read
  // whole is dropped on its own and the others are read (S_FALSE).
  static HRESULT Read(CPrintTicketAccessor* reader, PerPageSettingList* list);
  // Removes the BlankFront entries of a numeric page other than 1.
  static HRESULT Validate(PerPageSettingList* list);
};

// The number of elements a list holds at most.
inline constexpr int kMaxPerPageElements = 100;

// A keyword template with "%d" filled with the element number, into the caller's own string.
std::u16string FormatElementKeyword(const char16_t* keywordTemplate, int elementNumber);

// True when the text is a decimal integer with nothing after it (leading white space and a sign
// allowed; the empty text counts as 0).
bool IsFullyNumeric(const std::u16string& text);
// The text read as a decimal integer; 0 when it does not begin with one.
LONG PageNumberValue(const std::u16string& text);

// By page number, then mode, then element number.
bool EntryOrderLess(const PerPageSettingEntry& a, const PerPageSettingEntry& b);

// The device resolution of a resolution index: 600 for 0, 1200 for 1.
inline double DotsPerInch(LONG resolutionIndex) { return resolutionIndex == 1 ? 1200.0 : 600.0; }
// Device dots in 0.01 mm at the resolution.
inline double DotsToMm100(LONG dots, LONG resolutionIndex) { return dots / DotsPerInch(resolutionIndex) * 25.4 * 100.0; }
// The length of one tab of the tab paper in 0.01 mm: the printable height less the two free
// lengths and the gaps, shared among the tabs.
double TabHeightOf(const TabPaperSetting& paper, LONG resolutionIndex);

// True when the tab filter can draw the entry's tab: it has a tab, its mode is not PrintDuplex,
// its position is Continue or one of the tabs of its paper, the tab paper leaves the tabs a
// length, and its page number is numeric.
bool HasDrawableTab(const PerPageSettingEntry& entry, const std::vector<std::unique_ptr<TabPaperSetting>>& tabPapers,
                    LONG resolutionIndex = 0);

// The entries, in list order, that put a tab on or next to page n (none for n = 0); a Print
// entry is left out on a Duplex page (duplex type 1).
void SelectEntriesForPage(const PerPageSettingList& list, LONG pageNumber, LONG pageDuplexType,
                          std::vector<PerPageSettingEntry*>* selected, LONG resolutionIndex = 0);
