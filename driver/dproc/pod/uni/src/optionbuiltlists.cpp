// The option lists built from their sections: each entry's key decides the option's code
// through a table the program fixes (or the entry's position), and the lists of the binding
// edges, pure black and the colour destinations; the finishing position values.
#include <cstring>

#include "featurerecord.h"
#include "optiondisplay.h"
#include "sectionaccess.h"
#include "wstr.h"

namespace {

// One key and the code it stands for. A null key ends a table, so the tables need no separate
// count.
struct KeyCode {
  LPCSTR key;  // without the object-class prefix in the prefixed tables
  LONG code;
};

// Appends the end row that LookUpCode stops at; a table written without this macro must bring its
// own.
#define CODES(name, ...) const KeyCode name[] = {__VA_ARGS__, {nullptr, 0}};

CODES(kOverlaySwitch, {"Ovl_Nosetting", 0}, {"Ovl_Host_Create", 1}, {"Ovl_Host_Print", 2},
      {"Ovl_Device_Print", 3}, {"Ovl_Host_CreateShare", 4})
CODES(kPrintWithBlack, {"PrnBk_TextAndGraphics", 0}, {"PrnBk_All", 1}, {"PrnBk_Text", 2})
CODES(kBlackOverPrint, {"BlackOverPrintText", 0}, {"BlackOverPrintTextAndGraphics", 1})
CODES(kSimulation, {"Simu_None", 0}, {"Simu_SWOP", 1}, {"Simu_Euroscale", 2},
      {"Simu_CommercialPress", 3}, {"Simu_TOYO", 4}, {"Simu_DIC", 5}, {"Simu_JapanColor", 6})
CODES(kColorSetting, {"Color_Auto", 0}, {"Color_Doc", 1}, {"Color_Photo", 2}, {"Color_Presen", 3},
      {"Color_DTP", 4}, {"Color_Web", 5}, {"Color_CAD", 6}, {"Color_ICM", 7},
      {"Color_Custom", 8}, {"Color_Disable", 9})
CODES(kRgbSource, {"DeviceRGB", 0}, {"sRGB", 1}, {"AdobeRGB1998", 128}, {"AppleRGB", 129},
      {"CIERGB", 130}, {"ColorMatchRGB", 131}, {"NTSC1953", 132}, {"PAL", 133},
      {"SMPTE_C", 134}, {"sRGB_MS", 135}, {"WideGamutRGB", 136}, {"SMPTE_240M", 137},
      {"EFIRGB", 138}, {"sRGB_Standard", 139}, {"ProPhotoRGB", 140}, {"BlueAdjust", 141})
CODES(kColorMatch, {"Vivid", 0}, {"Photographic", 1}, {"Proof", 2}, {"Match", 3})
CODES(kRgbGray, {"4Color", 0}, {"BandG", 1}, {"BlackOnly", 2})
CODES(kHalftone, {"UltraDetail", 0}, {"Detail", 1}, {"Smooth", 2})
CODES(kGraphHalftone, {"UltraDetail", 0}, {"Detail", 1}, {"Smooth", 2}, {"HalftoneText", 3},
      {"HalftoneImage", 4})
CODES(kBindingPortrait, {"LongEdgeLeft", 0}, {"LongEdgeRight", 1}, {"ShortEdgeTop", 6},
      {"ShortEdgeBottom", 7})
CODES(kBindingLandscape, {"LongEdgeTop", 2}, {"LongEdgeBottom", 3}, {"ShortEdgeLeft", 4},
      {"ShortEdgeRight", 5})
CODES(kPureBlack, {"OT_Auto", 0}, {"OT_PureBlack_OFF", 1}, {"OT_PureBlack_ON", 2})
#undef CODES

enum class CodeRule : BYTE {
  Table,         // the code of the key in the table; other keys dropped
  TableOrZero,   // the code of the key in the table; other keys get code 0
  Position,      // the entry's place in the section
};

// How one section becomes an option list. `codes` is null for the Position rule, which does not
// look at it, and `prefix` is an empty string, not null, where the keys have none, because
// LookUpCode takes its length.
struct BuiltList {
  LPCSTR section;
  LPCSTR table;
  DWORD limit;          // N: entries kept at most
  CodeRule rule;
  const KeyCode* codes;
  LPCSTR prefix;        // the object-class prefix of the keys in `codes`
  LPCSTR shortTable;    // a list of 2 that also takes the first two entries, or null
};

// The limit counts accepted entries, not codes: ColorSetting has ten codes but keeps nine rows at
// most. The RGB profile, colour match and gray tables are shared by the three object classes, and
// just the prefix differs.
const BuiltList kBuiltLists[] = {
    {"Overlay_Switch", "Overlay_Switch", 5, CodeRule::Table, kOverlaySwitch, "", nullptr},
    {"PrintWithBlack_op", "PrintWithBlack_op", 3, CodeRule::Table, kPrintWithBlack, "", nullptr},
    {"BlackOverPrint_op", "BlackOverPrint_op", 2, CodeRule::Table, kBlackOverPrint, "", nullptr},
    {"SimulationProf", "SimulationProf", 7, CodeRule::Table, kSimulation, "", nullptr},
    {"RGBProf", "RGBProf", 2, CodeRule::Position, nullptr, "", nullptr},
    {"DestinationProf", "DestinationProf", 1, CodeRule::Position, nullptr, "", nullptr},
    {"Simu_CMYKGray", "Simu_CMYKGray", 3, CodeRule::Position, nullptr, "", nullptr},
    {"ColorSetting", "ColorSetting", 9, CodeRule::TableOrZero, kColorSetting, "", nullptr},
    {"Text_RGBProf", "Text_RGBProf", 16, CodeRule::TableOrZero, kRgbSource, "Text_", "Text_RGBProf_2"},
    {"Img_RGBProf", "Img_RGBProf", 16, CodeRule::TableOrZero, kRgbSource, "Img_", "Img_RGBProf_2"},
    {"Graph_RGBProf", "Graph_RGBProf", 16, CodeRule::TableOrZero, kRgbSource, "Graph_", "Graph_RGBProf_2"},
    {"Text_RGBColorMatch", "Text_RGBColorMatch", 4, CodeRule::TableOrZero, kColorMatch, "Text_", nullptr},
    {"Img_RGBColorMatch", "Img_RGBColorMatch", 4, CodeRule::TableOrZero, kColorMatch, "Img_", nullptr},
    {"Graph_RGBColorMatch", "Graph_RGBColorMatch", 4, CodeRule::TableOrZero, kColorMatch, "Graph_", nullptr},
    {"Text_RGBGray", "Text_RGBGray", 3, CodeRule::TableOrZero, kRgbGray, "Text_", nullptr},
    {"Img_RGBGray", "Img_RGBGray", 3, CodeRule::TableOrZero, kRgbGray, "Img_", nullptr},
    {"Graph_RGBGray", "Graph_RGBGray", 3, CodeRule::TableOrZero, kRgbGray, "Graph_", nullptr},
    {"Text_Halftone", "Text_Halftone", 3, CodeRule::TableOrZero, kHalftone, "Text_", nullptr},
    {"Img_Halftone", "Img_Halftone", 3, CodeRule::TableOrZero, kHalftone, "Img_", nullptr},
    {"Graph_Halftone", "Graph_Halftone", 5, CodeRule::TableOrZero, kGraphHalftone, "Graph_", nullptr},
    {"BindingEdge_PRN_Portrait", "BindingEdge_PRN_Portrait", 4, CodeRule::Table, kBindingPortrait, "", nullptr},
    {"BindingEdge_PRN_Landscape", "BindingEdge_PRN_Landscape", 4, CodeRule::Table, kBindingLandscape, "", nullptr},
    {"ColAdj_PureBlack", "ColAdj_PureBlack", 3, CodeRule::Table, kPureBlack, "", nullptr},
};

// Ignores case. A section that is not listed gives null, and LoadBuiltOptionList then leaves all
// tables as they are.
const BuiltList* FindBuiltList(LPCSTR section) {
  for (const BuiltList& b : kBuiltLists)
    if (lstrcmpiA(b.section, section) == 0) return &b;
  return nullptr;
}

// The code of `key` in a prefixed table; FALSE when the key is not there.
BOOL LookUpCode(const KeyCode* codes, LPCSTR prefix, LPCSTR key, LONG* code) {
  // For "Text_Vivid" with the prefix "Text_", p is 5 and "Vivid" is looked up, which gives code 0.
  // With an empty prefix p is 0, so the first test passes and the whole key is compared.
  const size_t p = std::strlen(prefix);
  if (_strnicmp(key, prefix, p) != 0) return FALSE;
  for (const KeyCode* c = codes; c->key; ++c) {
    if (feature::KeyEqualsNoCase(c->key, key + p)) {
      *code = c->code;
      return TRUE;
    }
  }
  // On failure *code is left untouched, so the caller has to choose its own value.
  return FALSE;
}

// One accepted section entry: its key, code and the offset of its display name.
struct BuiltEntry {
  // Keys longer than 31 characters are cut to fit, and it is the cut key that the code tables are
  // searched with.
  CHAR key[32];
  LONG code;
  DWORD name;
};

// Fills one row of a table that BuildFromSection has already cleared. The index must leave the
// table's last row free, which the callers' bounds see to.
void WriteBuiltRow(DriverDataFile* file, const OptionDisplayTable& table, DWORD index,
                   const BuiltEntry& e) {
  OptionEntry* row = OptionTableRow(table, index);
  // The row is cleared by the table's own row size, which may differ from one table to another,
  // and that size is then stored in the row.
  std::memset(row, 0, table.rowSize);
  row->rowSize = static_cast<LONG>(table.rowSize);
  feature::CopyText(row->key, sizeof row->key, e.key, sizeof e.key);
  row->value = e.code;
  row->iconId = OPTION_ICON_WARNING;
  // Comes last, since it writes the name into a row that must already be cleared; e.name is an
  // offset in the data file, not the text itself.
  ReadOptionDisplayName(file, e.name, ListOf(table), row, 20);
}

// Walks the section's entries in order and writes those that `accept` takes, without gaps, from
// row 0. `accept` also sets the entry's code, so it has to run before the row is written. The
// short table gets the same first rows.
template <class Accept>
void BuildFromSection(DriverDataFile* file, const feature::SectionInfo& info,
                      const OptionDisplayTable& table, DWORD limit, Accept accept,
                      const OptionDisplayTable* shortTable) {
  // Clearing the whole table drops the built-in rows and leaves zero rows behind the last one
  // written, which end the list.
  std::memset(table.rows, 0, SIZE_T(table.rowSize) * table.capacity);
  if (shortTable) std::memset(shortTable->rows, 0, SIZE_T(shortTable->rowSize) * shortTable->capacity);
  // The last row stays zero as the end of the list: a limit of 5 in a table of 4 rows gives room
  // for 3.
  const DWORD room = limit < table.capacity - 1 ? limit : table.capacity - 1;
  const DWORD entries = feature::EntryCount(file, info);
  DWORD filled = 0;
  // `i` counts the section's entries and `filled` the rows written. They part as soon as an entry
  // is skipped, so a bad or refused entry uses up no row and does not count towards the limit.
  for (DWORD i = 0; i < entries && filled < room; ++i) {
    DriverDataListNode node{};
    const DWORD at = feature::EntryOffset(file, info, i);
    if (at == 0 || !ReadEntryNode(file, at, &node)) continue;
    BuiltEntry e{};
    CHAR key[OPTION_KEY_READ_CHARS];
    if (!feature::ReadKeyText(file, node.key, key, sizeof key)) continue;
    feature::CopyText(e.key, sizeof e.key, key, sizeof key);  // at most 31 characters
    e.name = node.value;
    // Gets the entry's place, not the row's. If entry 1 cannot be read, entries 0 and 2 land in
    // rows 0 and 1 but get the codes 0 and 2 under the Position rule.
    if (!accept(e, i)) continue;
    WriteBuiltRow(file, table, filled, e);
    // Keeps the short table's last row zero as well: with a capacity of 3, rows 0 and 1 are
    // written and later entries go to the main table alone.
    if (shortTable && filled + 1 < shortTable->capacity)
      WriteBuiltRow(file, *shortTable, filled, e);
    ++filled;
  }
}

}  // namespace

// Finds the section's recipe and its tables, then lets BuildFromSection do the walk with a rule
// that sets each code. A null file or section, an unlisted section or a missing main table changes
// nothing; a missing short table is simply not filled.
void LoadBuiltOptionList(DriverDataFile* file, LPCSTR section, const FeatureRecord& record) {
  const BuiltList* b = file && section ? FindBuiltList(section) : nullptr;
  if (!b) return;
  const OptionDisplayTable* table = FindOptionDisplayTable(b->table);
  const OptionDisplayTable* shortTable = b->shortTable ? FindOptionDisplayTable(b->shortTable) : nullptr;
  if (!table) return;
  feature::SectionInfo info;
  if (!feature::OpenSection(file, b->section, &info)) {
    // The graphics profile lists are emptied when their section is missing; every other list
    // keeps its built-in rows.
    if (lstrcmpiA(b->section, "Graph_RGBProf") == 0) {
      std::memset(table->rows, 0, SIZE_T(table->rowSize) * table->capacity);
      if (shortTable) std::memset(shortTable->rows, 0, SIZE_T(shortTable->rowSize) * shortTable->capacity);
    }
    return;
  }
  const bool shared = record.Overlay_Shared != 0;
  // The entry is taken by reference because the rule writes its code into it; returning false
  // drops the entry.
  BuildFromSection(file, info, *table, b->limit, [&](BuiltEntry& e, DWORD position) {
    switch (b->rule) {
      case CodeRule::Position:
        e.code = static_cast<LONG>(position);
        return true;
      case CodeRule::TableOrZero:
        // An unknown key keeps its row and shares code 0 with the table's first key, so under this
        // rule a code does not tell for certain which key the row has.
        if (!LookUpCode(b->codes, b->prefix, e.key, &e.code)) e.code = 0;
        return true;
      case CodeRule::Table:
        // An unknown key is dropped here, so each row kept has a code from the table.
        if (!LookUpCode(b->codes, b->prefix, e.key, &e.code)) return false;
        // Creating forms in the shared folder is offered only with the shared overlay folder.
        if (b->codes == kOverlaySwitch && e.code == 4 && !shared) return false;
        return true;
    }
    return false;
  }, shortTable);
}

void LoadBindingEdgeLists(DriverDataFile* file) {
  // The record is read just for the Overlay_Switch rule, so an all-zero one serves for these
  // lists.
  static const FeatureRecord kNoRecord{};
  LoadBuiltOptionList(file, "BindingEdge_PRN_Portrait", kNoRecord);
  LoadBuiltOptionList(file, "BindingEdge_PRN_Landscape", kNoRecord);
}

void LoadPureBlackList(DriverDataFile* file) {
  static const FeatureRecord kNoRecord{};
  LoadBuiltOptionList(file, "ColAdj_PureBlack", kNoRecord);
}

// Unlike the built lists, this one takes whole rows from those the table holds at the call and
// replaces their names. After a load at most two rows are left, so the table needs its built-in
// rows back before another load can choose from the full set. Object classes other than 1, 2 and 4
// do nothing.
void LoadDestinationList(DriverDataFile* file, int objectClass) {
  LPCSTR name = objectClass == 1 ? "Text_Destination"
                : objectClass == 2 ? "Img_Destination"
                : objectClass == 4 ? "Graph_Destination" : nullptr;
  if (!file || !name) return;
  const OptionDisplayTable* table = FindOptionDisplayTable(name);
  feature::SectionInfo info;
  if (!table || !feature::OpenSection(file, name, &info)) return;
  // The built-in rows are the master the section's entries pick from.
  const DWORD masterRows = OptionTableRowCount(*table) + 1;
  // The copy includes the end row and has to be made before the table is cleared below, or there
  // would be nothing left to pick from.
  std::vector<BYTE> master(table->rows, table->rows + SIZE_T(masterRows) * table->rowSize);
  const OptionDisplayTable masterTable{name, table->rowSize, masterRows, master.data()};
  std::memset(table->rows, 0, SIZE_T(table->rowSize) * table->capacity);
  // Two rows at most, and fewer in a small table, so that a zero row still ends the list.
  const DWORD room = table->capacity - 1 < 2 ? table->capacity - 1 : 2;
  const DWORD entries = feature::EntryCount(file, info);
  DWORD filled = 0;
  for (DWORD i = 0; i < entries && filled < room; ++i) {
    DriverDataListNode node{};
    const DWORD at = feature::EntryOffset(file, info, i);
    CHAR key[OPTION_KEY_READ_CHARS];
    if (at == 0 || !ReadEntryNode(file, at, &node) || !feature::ReadKeyText(file, node.key, key, sizeof key))
      continue;
    const OptionEntry* from = FindOptionTableRow(masterTable, key);
    // A key that the master lacks is dropped and uses up no row, as `filled` moves on only after
    // this test.
    if (!from) continue;
    OptionEntry* row = OptionTableRow(*table, filled++);
    // Brings over the key, the value and the rest of the row; the name is then read from the
    // section's entry.
    std::memcpy(row, from, table->rowSize);
    ReadOptionDisplayName(file, node.value, ListOf(*table), row, 20);
  }
}

namespace {

// The values are copied as one block into an option row. They stand in three groups of four, and
// in both tables below a group either starts with 1 or is all zero.
struct FinishingPosition {
  LPCSTR key;
  LONG values[12];
};

// TwoStaplesCenter is listed with zeros on purpose of the copy: its row is overwritten with zeros,
// whereas a key missing here would leave the row's values alone.
const FinishingPosition kStaplePositions[] = {
    {"OneStapleLeftTop", {0, 0, 0, 0, 1, 110, 4, 110, 0, 0, 0, 0}},
    {"OneStapleRightTop", {1, 111, 3, 111, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"TwoStaplesLeft", {0, 0, 0, 0, 1, 112, 6, 112, 1, 112, 7, 113}},
    {"TwoStaplesRight", {1, 113, 5, 114, 0, 0, 0, 0, 1, 113, 7, 113}},
    {"TwoStaplesTop", {1, 114, 5, 114, 1, 114, 6, 112, 0, 0, 0, 0}},
    {"TwoStaplesCenter", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};
const FinishingPosition kPunchPositions[] = {
    {"TwoHolesLeft", {0, 0, 0, 0, 1, 112, 5, 121, 1, 112, 6, 124}},
    {"TwoHolesRight", {1, 113, 4, 118, 0, 0, 0, 0, 1, 113, 6, 124}},
    {"TwoHolesTop", {1, 114, 4, 118, 1, 114, 5, 121, 0, 0, 0, 0}},
    {"ThreeHolesLeft", {0, 0, 0, 0, 1, 112, 8, 122, 1, 112, 9, 125}},
    {"ThreeHolesRight", {1, 113, 7, 119, 0, 0, 0, 0, 1, 113, 9, 125}},
    {"ThreeHolesTop", {1, 114, 7, 119, 1, 114, 8, 122, 0, 0, 0, 0}},
    {"FourHolesLeft", {0, 0, 0, 0, 1, 112, 11, 123, 1, 112, 12, 126}},
    {"FourHolesRight", {1, 113, 10, 120, 0, 0, 0, 0, 1, 113, 12, 126}},
    {"FourHolesTop", {1, 114, 10, 120, 1, 114, 11, 123, 0, 0, 0, 0}},
    {"StreamHolesLeft", {0, 0, 0, 0, 1, 112, 14, 128, 1, 112, 15, 129}},
    {"StreamHolesRight", {1, 113, 13, 127, 0, 0, 0, 0, 1, 113, 15, 129}},
    {"StreamHolesTop", {1, 114, 13, 127, 1, 114, 14, 128, 0, 0, 0, 0}},
};

// Goes through the fixed positions, not the list: a position whose key the list lacks is passed
// over, and a row without a position keeps its values. N comes from the array, so a new position
// needs no count.
template <size_t N>
void ApplyPositions(OptionRowS288* list, const FinishingPosition (&positions)[N]) {
  if (!list) return;
  for (const FinishingPosition& p : positions) {
    auto* row = const_cast<OptionRowS288*>(FindRowByKey(list, p.key));
    if (row) std::memcpy(row->finishingPositions, p.values, sizeof p.values);
  }
}

}  // namespace

// Applies to records whose BindingEdge is 0; for others the rows stay as they were. The staple and
// punch lists must already hold their keys, since rows are found by key.
void ApplyFinishingPositions(FeatureRecord* record) {
  if (!record || record->BindingEdge != 0) return;
  ApplyPositions(record->StapleList, kStaplePositions);
  ApplyPositions(record->HolePunchList, kPunchPositions);
}
