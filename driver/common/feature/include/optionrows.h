// The rows of the model's option lists. Every list is one zero-filled block of fixed-size rows
// ended by a row whose key is empty; all rows begin with the same 48-byte head, and the row
// size (the first field) tells a reader the stride. The layouts are shared with every library
// that carries the feature record, so they are fixed byte for byte.
#pragma once

#include <cstddef>

#include "windows.h"

// The system warning icon drawn beside a restricted option.
#define OPTION_ICON_WARNING 32515

#pragma pack(push, 1)

struct OptionEntry {
  LONG rowSize;    // the row size of this list
  CHAR key[32];    // option key from the data file (at most 31 characters)
  LONG value;      // option number
  LONG iconShown;  // non-zero while a rule or check makes the option unavailable
  LONG iconId;     // OPTION_ICON_WARNING, or 0 in the lists drawn without an icon
};
static_assert(sizeof(OptionEntry) == 48);
static_assert(offsetof(OptionEntry, key) == 4);
static_assert(offsetof(OptionEntry, value) == 36);
static_assert(offsetof(OptionEntry, iconShown) == 40);
static_assert(offsetof(OptionEntry, iconId) == 44);

// The fourteen row shapes.
struct OptionRowS144 {
  OptionEntry head;
  WCHAR name[48];
};
struct OptionRowS240 {
  OptionEntry head;
  WCHAR name[32];
  CHAR text[128];
};
struct OptionRowS256 {
  OptionEntry head;
  WCHAR name[32];
  CHAR text[128];
  BYTE reserved[16];
};
struct OptionRowS272 {
  OptionEntry head;
  WCHAR name[48];
  CHAR text[128];
};
struct OptionRowS288 {
  OptionEntry head;
  WCHAR name[32];
  CHAR text[128];
  LONG finishingPositions[12];  // filled after load in the "Staple" and "HolePunch" lists
};
struct OptionRowS304 {
  OptionEntry head;
  WCHAR name[64];
  CHAR text[128];
};
struct OptionRowS112 {
  OptionEntry head;
  WCHAR name[32];
};
struct OutPaperSizeRow {
  OptionEntry head;
  WCHAR name[48];
  WCHAR nameAgain[48];
  WCHAR text2[48];
  WCHAR text2Again[48];
  LONG values[3];
};
struct ResolutionRow {
  OptionEntry head;
  WCHAR name[32];
  SHORT horizontal;
  SHORT vertical;
  SHORT third;
  SHORT colorDepth;  // bits per pixel: 1 or 24
};
struct TabPaperRow {
  OptionEntry head;
  WCHAR name[48];
  LONG values[3];
};
struct CollateRow {
  OptionEntry head;
  LONG extra;
  CHAR text[64];
  CHAR text2[64];
};
struct PBCoverSizeRow {
  OptionEntry head;
  WCHAR name[72];
  WCHAR nameAgain[64];
  SHORT valueCopy;
  BYTE reserved[22];
};
struct MediaWeightUnitSlot {
  CHAR unitKey[32];    // the weight's key with the unit's suffix
  WCHAR unitName[48];  // the weight's name in that unit
};
#define WEIGHT_UNIT_COUNT 11
struct MediaWeightRow {
  OptionEntry head;
  WCHAR name[32];
  MediaWeightUnitSlot units[WEIGHT_UNIT_COUNT];
  CHAR text[128];
};

static_assert(sizeof(OptionRowS144) == 144);
static_assert(sizeof(OptionRowS240) == 240);
static_assert(sizeof(OptionRowS256) == 256);
static_assert(sizeof(OptionRowS272) == 272);
static_assert(sizeof(OptionRowS288) == 288);
static_assert(sizeof(OptionRowS304) == 304);
static_assert(sizeof(OptionRowS112) == 112);
static_assert(sizeof(OutPaperSizeRow) == 444);
static_assert(sizeof(ResolutionRow) == 120);
static_assert(sizeof(TabPaperRow) == 156);
static_assert(sizeof(CollateRow) == 180);
static_assert(sizeof(PBCoverSizeRow) == 344);
static_assert(sizeof(MediaWeightUnitSlot) == 128);
static_assert(sizeof(MediaWeightRow) == 1648);
static_assert(offsetof(OptionRowS240, text) == 112);
static_assert(offsetof(OutPaperSizeRow, values) == 432);
static_assert(offsetof(ResolutionRow, horizontal) == 112);
static_assert(offsetof(PBCoverSizeRow, valueCopy) == 320);
static_assert(offsetof(MediaWeightRow, units) == 112);
static_assert(offsetof(MediaWeightRow, text) == 1520);

#pragma pack(pop)

// Row shapes, as the section readers name them.
enum class RowShape : BYTE {
  S144,
  S240,
  S256,
  S272,
  S288,
  S304,
  S112,
  OutPaper,
  Resolution,
  TabPaper,
  Collate,
  PBCover,
  MediaWeight,
  Paper,  // PaperSizeRow, paperrow.h
};

// Where a shape keeps its display name and inline text (0 when it has none).
struct RowShapeLayout {
  RowShape shape;
  DWORD rowSize;
  DWORD nameOffset;
  DWORD nameChars;   // room, terminator included
  DWORD textOffset;
  DWORD textBytes;   // room, terminator included
};
const RowShapeLayout& GetRowShapeLayout(RowShape shape);

// Walking a list: the row at `index` (no bounds check; callers stop at the empty key), the
// number of rows before the first empty key (0 for a null list), and the first row whose key
// equals `key`, compared whole and without regard to case (null when none has it).
inline const OptionEntry* OptionListRow(const void* list, DWORD rowSize, DWORD index) {
  return reinterpret_cast<const OptionEntry*>(static_cast<const BYTE*>(list) +
                                              static_cast<size_t>(rowSize) * index);
}
DWORD CountOptionRows(const void* list, DWORD rowSize);
const OptionEntry* FindOptionRowByKey(const void* list, DWORD rowSize, LPCSTR key);

template <class Row>
DWORD CountRows(const Row* list) {
  return CountOptionRows(list, sizeof(Row));
}
template <class Row>
const Row* FindRowByKey(const Row* list, LPCSTR key) {
  return reinterpret_cast<const Row*>(FindOptionRowByKey(list, sizeof(Row), key));
}
