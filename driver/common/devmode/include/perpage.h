// Per-page exception lists: a header and a growable array of fixed-size 1,232-byte entries, each
// giving a page range its own print type, paper source, tab text or finishing.
#pragma once

#include <cstdint>

#include "windows.h"

#pragma pack(push, 1)
// One per-page entry, as the per-page dialogs write it (and the settings store keeps it as the
// binary value "ISPageListData%u"). The members the driver reads are named; the others are
// carried as raw bytes.
struct PerPageEntry {
  WCHAR szPageRange[33];      // 0: page-range text, normalised in place
  int32_t nPrintType;         // 66: a value of the "PerPageListPrintType" list
  int32_t nPaperSource;       // 70: a paper-source number
  int32_t nFeedDirection;     // 74
  int16_t nStaple;            // 78
  int16_t nHolePunch;         // 80
  int32_t nStapleStop;        // 82
  int32_t bEntrySet;          // 86: the entry-set (tab) flag: non-zero allows a single page only
  WCHAR szEntryText[301];     // 90: the entry (tab) text
  int32_t nTabPosition;       // 692
  int32_t nTabTextOrientation;  // 696
  int32_t nTabTextPositionV;  // 700
  int32_t nTabTextPositionH;  // 704
  WCHAR szTabTextFontName[32];  // 708
  int32_t nTabTextFontStyle;  // 772
  int32_t nTabTextFontSize;   // 776
  union {                     // 780: the tab position the numbering gave (1 by default)
    uint8_t reserved780[4];
    int32_t nRealTabPos;
  };
  int32_t nTabTextFontColor;  // 784
  union {                     // 788: the element's row in the editing list (1-based)
    uint8_t reserved788[4];
    int32_t nIndex;
  };
  // 792: the inserted-page count shares its upper half with the tab entry-paper tray, so it is
  // kept as a 16-bit value; a 32-bit read of 792 sees the tray in its high word.
  int16_t nInsertPageNumber;  // 792
  int16_t nTabEntryPaperTray; // 794
  union {                     // 796: the chosen entry paper's name
    uint8_t reserved796[256];
    WCHAR szValueEntryName[128];
  };
  int16_t nTabOutPaperSize;   // 1052
  uint8_t byTabUserPaperSizeUnit;    // 1054
  int32_t nTabUserPaperWidthMM;      // 1055
  int32_t nTabUserPaperHeightMM;     // 1059
  int32_t nTabUserPaperWidthInch;    // 1063
  int32_t nTabUserPaperHeightInch;   // 1067
  int16_t nTabPaperProfile;   // 1071: the chosen paper profile, 0 none
  // 1073: the chosen paper profile's values, copied when it was chosen.
  WCHAR szPPFName[64];        // 1073
  int16_t nPPFIndex;          // 1201
  int16_t nPPFPaper;          // 1203
  int32_t szPPFPaperSize[2];  // 1205
  int16_t nPPFFeedDirection;  // 1213
  int16_t nPPFType;           // 1215: media type
  int16_t nPPFWeightUnit;     // 1217
  int16_t nPPFWeight;         // 1219: media weight
  int16_t nPPFColor;          // 1221
  uint8_t nPPFHole;           // 1223: pre-punched
  int32_t nGlossyMode;        // 1224
  union {                     // 1228: set by the constraint engine when the element conflicts
    int16_t nElement;
    int16_t wConflictMark;
  };
  union {                     // 1230: set when the user declined a change of the element
    uint8_t reserved1230[2];
    int16_t wDeclinedMark;
  };
};

// The list header. In memory only (the settings store keeps its members as separate values), so
// it holds a native pointer in the documented field order.
struct PerPageEntryList {
  WCHAR szListName[17];       // dialog-owned
  uint32_t nCount;
  PerPageEntry* pEntries;
  uint8_t byTabSetting[2][36];  // dialog-owned: the two tab settings
};
#pragma pack(pop)

static_assert(sizeof(PerPageEntry) == 1232, "per-page entry size");
static_assert(offsetof(PerPageEntry, nPrintType) == 66 && offsetof(PerPageEntry, nPaperSource) == 70, "entry");
static_assert(offsetof(PerPageEntry, bEntrySet) == 86 && offsetof(PerPageEntry, szEntryText) == 90, "entry");
static_assert(offsetof(PerPageEntry, szTabTextFontName) == 708 && offsetof(PerPageEntry, nInsertPageNumber) == 792,
              "entry");
static_assert(offsetof(PerPageEntry, nTabOutPaperSize) == 1052 && offsetof(PerPageEntry, nTabPaperProfile) == 1071,
              "entry");
static_assert(offsetof(PerPageEntry, szPPFName) == 1073 && offsetof(PerPageEntry, nPPFIndex) == 1201 &&
                  offsetof(PerPageEntry, nPPFType) == 1215 && offsetof(PerPageEntry, nPPFWeight) == 1219 &&
                  offsetof(PerPageEntry, nPPFHole) == 1223,
              "entry's paper profile");
static_assert(offsetof(PerPageEntry, nGlossyMode) == 1224 && offsetof(PerPageEntry, nElement) == 1228, "entry");
static_assert(offsetof(PerPageEntry, nRealTabPos) == 780 && offsetof(PerPageEntry, nIndex) == 788 &&
                  offsetof(PerPageEntry, szValueEntryName) == 796 && offsetof(PerPageEntry, wDeclinedMark) == 1230,
              "entry");
// The tab text of an element: from its text to its colour, copied as one record.
constexpr size_t kPerPageTabTextOffset = offsetof(PerPageEntry, szEntryText);
constexpr size_t kPerPageTabTextBytes = 698;
static_assert(offsetof(PerPageEntry, nTabTextFontColor) + 4 == kPerPageTabTextOffset + kPerPageTabTextBytes, "tab text");
static_assert(offsetof(PerPageEntryList, nCount) == 34 && offsetof(PerPageEntryList, pEntries) == 38, "header");

// A new empty list (zero-filled header), or null when memory is short.
PerPageEntryList* CreatePerPageEntryList();
// 1 on success, 0 when memory is short (the list is unchanged then).
int AppendPerPageEntry(PerPageEntryList* list, const PerPageEntry* entry);
void RemovePerPageEntry(PerPageEntryList* list, int index);
void SwapPerPageEntries(PerPageEntryList* list, int i, int j);
int HasPerPageEntries(const PerPageEntryList* list, int needText);
PerPageEntryList* ClonePerPageEntryList(const PerPageEntryList* list);
void FreePerPageEntryList(PerPageEntryList* list);

// The element the per-page settings dialog edits (its 1,232-byte edit buffer), published by that
// dialog while it runs so that the pop-ups it opens (the per-page user paper size dialog) edit the
// same bytes; null while no per-page settings dialog runs. UI thread only.
void SetPerPageEditBuffer(PerPageEntry* buffer);
PerPageEntry* GetPerPageEditBuffer();
