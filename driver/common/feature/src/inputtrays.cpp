// The input-tray table, its "ALL_InTray" overrides and the perfect-binding cover tray list.
#include "inputtrays.h"

#include <cstring>

#include "sectionaccess.h"

using feature::KeyEqualsNoCase;

namespace {

// The last eight arguments fill listKeys in this order, and the lookups index that array by
// TrayListColumn, so the two orders must agree. An empty string means the tray is not offered in
// that list.
#define TRAY(key, source, tray, fc, bc, sp, oi, pif, pib, pp, ct) \
  {key, source, tray, "", {fc, bc, sp, oi, pif, pib, pp, ct}}
// INTRAY(3, 3) gives paper source 259, tray number 3 and keys such as "FCover_Tray3" and
// "Cover_Tray_3".
#define INTRAY(n, tray)                                                                    \
  TRAY("InTray" #n, 256 + n, tray, "FCover_Tray" #n, "BCover_Tray" #n, "SPage_Tray" #n, \
       "OHPInt_Tray" #n, "", "", "PPSTray" #n, "Cover_Tray_" #n)
// PITRAY(2) gives paper source 1002 and tray number 10. Numbering from 1 keeps these sources clear
// of InTrayLCT, which has 1000.
#define PITRAY(n)                                                                       \
  TRAY("PITray" #n, 1000 + n, 8 + n, "", "", "", "", "PIFTray" #n, "PIBTray" #n, \
       "PPSPITray" #n, "Cover_Tray_PI" #n)

// The empty last row ends the table: the walks stop at paper source 0, so every real tray needs
// another value.
const InputTrayRow kBuiltinTrays[INPUT_TRAY_COUNT + 1] = {
    TRAY("InTrayAuto", 7, 0, "", "", "", "", "", "", "", ""),
    TRAY("SAMEASBODY", 32767, 0, "FCover_Auto", "BCover_Auto", "SPage_Auto", "", "", "",
         "PPSTraySameAsBody", ""),
    INTRAY(1, 1),
    INTRAY(2, 2),
    INTRAY(3, 3),
    INTRAY(4, 4),
    INTRAY(5, 5),
    INTRAY(6, 6),
    INTRAY(7, 7),
    INTRAY(8, 8),
    // Tray 9 has tray number 15 and is offered for neither separator pages nor interleaving.
    TRAY("InTray9", 265, 15, "FCover_Tray9", "BCover_Tray9", "", "", "", "", "PPSTray9",
         "Cover_Tray_9"),
    PITRAY(1),
    PITRAY(2),
    PITRAY(3),
    PITRAY(4),
    PITRAY(5),
    TRAY("InTrayManual", 4, 16, "FCover_Manual", "BCover_Manual", "SPage_Manual",
         "OHPInt_Manual", "", "", "PPSMANUAL", "Cover_Tray_Manual"),
    TRAY("InTrayLCT", 1000, 0, "FCover_LCT", "BCover_LCT", "", "OHPInt_LCT", "", "", "PPSLCT",
         ""),
    TRAY("PBTray", 1100, 14, "", "", "", "", "", "", "", "Cover_Tray_PB"),
    {},
};

// The working copy, which the data file may change; kBuiltinTrays stays as the source for
// restoring it.
InputTrayRow g_trays[INPUT_TRAY_COUNT + 1] = {};
bool g_traysReady = false;

// Fills the working copy on first use, so a lookup made before any data file is loaded sees the
// built-in trays.
InputTrayRow* Trays() {
  if (!g_traysReady) RestoreBuiltinInputTrays();
  return g_trays;
}

// The seven tray-key sections and the column each reads.
struct TrayListSection {
  LPCSTR section;
  TrayListColumn column;
};
const TrayListSection kTrayListSections[] = {
    {"FCoverTray", TRAY_LIST_FRONT_COVER},  {"BCoverTray", TRAY_LIST_BACK_COVER},
    {"SeparatePageTray", TRAY_LIST_SEPARATOR}, {"OHPIntTray", TRAY_LIST_INTERLEAVE},
    {"PIFrontCover", TRAY_LIST_PI_FRONT},   {"PIBackCover", TRAY_LIST_PI_BACK},
    {"PerPageListPaperSrc", TRAY_LIST_PER_PAGE},
};

}  // namespace

InputTrayRow* InputTrayTable() { return Trays(); }

void RestoreBuiltinInputTrays() {
  std::memcpy(g_trays, kBuiltinTrays, sizeof(g_trays));
  g_traysReady = true;
}

// Replaces the text and paper source of the first row with this key. An unknown key changes
// nothing, and no row is ever added. Later lookups by paper source find the tray under its new
// number.
void StoreInputTrayEntry(LPCSTR trayKey, WORD paperSource, LPCSTR text) {
  for (InputTrayRow* row = Trays(); row->paperSource != 0; ++row) {
    if (!KeyEqualsNoCase(row->trayKey, trayKey)) continue;
    feature::CopyText(row->text, sizeof(row->text), text, 128);
    row->paperSource = paperSource;
    return;
  }
}

// Restores the built-in rows first, even when the section is absent, so nothing from a data file
// loaded earlier remains.
void LoadAllInTrays(DriverDataFile* file) {
  RestoreBuiltinInputTrays();
  feature::SectionInfo section;
  if (!feature::OpenSection(file, "ALL_InTray", &section)) return;
  DWORD count = feature::EntryCount(file, section);
  for (DWORD i = 0; i < count; ++i) {
    DriverDataExtOptionRecord record{};
    CHAR key[32];
    DWORD at = feature::EntryOffset(file, section, i);
    if (at == 0 || !ReadExtOptionRecord(file, at, &record)) continue;
    if (!feature::ReadKeyText(file, record.key, key, sizeof(key))) continue;
    // Keeps the low 16 bits of the value: 0x10104 is stored as 0x0104, which is 260.
    StoreInputTrayEntry(key, static_cast<WORD>(record.value & 0xFFFF), record.text);
  }
}

void FindTrayByCoverKey(LPCSTR key, LONG* trayNumber, LPSTR text128) {
  // Rows without a cover key hold an empty string, so an empty key would match the first of them.
  // When nothing matches, both outputs stay as the caller set them.
  if (!key || !key[0]) return;
  for (const InputTrayRow* row = Trays(); row->paperSource != 0; ++row) {
    if (!KeyEqualsNoCase(row->listKeys[TRAY_LIST_COVER_TRAY], key)) continue;
    if (trayNumber) *trayNumber = row->trayNumber;
    if (text128) feature::CopyText(text128, 128, row->text, sizeof(row->text));
    return;
  }
}

BOOL FindTrayIdByListKey(LPCSTR section, LPCSTR key, LONG* paperSource) {
  const TrayListSection* found = nullptr;
  for (const TrayListSection& s : kTrayListSections)
    if (KeyEqualsNoCase(s.section, section)) found = &s;
  // An empty key is refused because many rows have an empty string in some column and would match
  // it.
  if (!found || !key || !key[0]) return FALSE;
  for (const InputTrayRow* row = Trays(); row->paperSource != 0; ++row) {
    if (!KeyEqualsNoCase(row->listKeys[found->column], key)) continue;
    // The cast passes through a signed 16-bit value, so a source of 65535 comes out as -1, while
    // 32767 for "SAMEASBODY" is unchanged.
    if (paperSource) *paperSource = static_cast<SHORT>(row->paperSource);
    return TRUE;
  }
  return FALSE;
}

const InputTrayRow* FindTrayByPaperSource(WORD paperSource) {
  for (const InputTrayRow* row = Trays(); row->paperSource != 0; ++row)
    if (row->paperSource == paperSource) return row;
  return nullptr;
}

// Copies tray numbers and texts from the working table, so LoadAllInTrays must run first if the
// data file's own tray texts are to appear.
void LoadPbCoverTrays(DriverDataFile* file, FeatureRecord* record) {
  if (!record) return;
  feature::SectionInfo section;
  if (!feature::OpenSection(file, "PBCoverTray", &section)) return;
  DWORD count = feature::EntryCount(file, section);
  auto* rows = static_cast<OptionRowS272*>(feature::AllocRows(count + 1, sizeof(OptionRowS272)));
  // The record owns the list from here on, and FreeFeatureRecord releases it.
  record->PBCoverTrayList = rows;
  if (!rows) return;
  for (DWORD i = 0; i < count; ++i) {
    OptionRowS272& row = rows[i];
    row.head.rowSize = sizeof(OptionRowS272);
    DriverDataListNode node{};
    DWORD at = feature::EntryOffset(file, section, i);
    if (at != 0 && ReadEntryNode(file, at, &node)) {
      feature::ReadKeyText(file, node.key, row.head.key, sizeof(row.head.key));
      feature::ReadNameText(file, node.value, row.name, 48);
    }
    row.head.iconId = OPTION_ICON_WARNING;
    // Fills the tray number and the text from the tray whose cover key matches; without a match
    // both stay as allocated.
    FindTrayByCoverKey(row.head.key, &row.head.value, row.text);
  }
}
