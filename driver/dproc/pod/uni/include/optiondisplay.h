// Option display tables: the option rows the pages list in their combo boxes, list boxes and
// radio groups, with the display names read from the device data file's option sections at
// attach. Rows share the head of every option row (row size, key, code, restricted mark, icon
// id) and carry the wide display name at +48.
#pragma once

#include "driverdatafile.h"
#include "optionrows.h"
#include "windows.h"

struct FeatureRecord;

#define OPTION_NAME_OFFSET 48
#define OPTION_NAME_CHARS 48       // terminator included: at most 47 characters
#define OPTION_FLAG_OFFSET 144     // registered-stamp flag of the 146-byte rows
#define OPTION_KEY_READ_CHARS 128  // a node's key is read through a buffer of this size

struct OptionDisplayTable {
  LPCSTR name;
  DWORD rowSize;   // the stride of the rows
  DWORD capacity;  // rows, the end row included
  BYTE* rows;
};

// The built-in tables, in the order of optiontables.def.
const OptionDisplayTable* OptionDisplayTables(DWORD* count);
// The table of that name (case-insensitive), or null.
const OptionDisplayTable* FindOptionDisplayTable(LPCSTR name);
// Puts every table back to its built-in rows (empty names), or one table.
void ResetOptionDisplayTables();
void RestoreOptionTable(LPCSTR name);

OptionEntry* OptionTableRow(const OptionDisplayTable& table, DWORD index);
DWORD OptionTableRowCount(const OptionDisplayTable& table);
// The first row whose key equals `key` (case-insensitive, whole key), or null.
OptionEntry* FindOptionTableRow(const OptionDisplayTable& table, LPCSTR key);
LPWSTR OptionRowName(OptionEntry* row);
// The row's display name copied into `out` (at most room - 1 characters; empty for a null row).
// The copy moves byte pairs, so rows of an odd stride, whose names stand unaligned, read safely.
void CopyOptionRowName(const OptionEntry* row, LPWSTR out, int room);

// A list to be named: its first row, its stride and the room of its name field (48 for the
// built-in tables; the feature record's lists have their shapes' room).
struct OptionListRef {
  BYTE* rows;
  DWORD rowSize;
  DWORD nameChars;
  DWORD capacity;  // rows with the end row; 0 when not known (a feature record list)
};
OptionListRef ListOf(const OptionDisplayTable& table);

// The kinds whose names are never replaced, and the range of kinds.
BOOL OptionKindIsNamed(LONG kind);

// Reads the wide value at `node` into the row's name unless the kind forbids it; an empty or
// unreadable value keeps the old name. TRUE when a name was written.
BOOL ReadOptionDisplayName(DriverDataFile* file, DWORD valueOffset, const OptionListRef& list,
                           OptionEntry* row, LONG kind);
// Replaces the names of the rows whose key the section lists; the rest keep theirs.
void LoadOptionDisplayNames(DriverDataFile* file, LPCSTR section, const OptionListRef& list,
                            LONG kind);
// Keeps only the rows the section lists, in the section's order, named from it. With
// onlyWhenFlagged the call does nothing unless the section header's flag 0x100 is set. An
// absent section or one without entries leaves the table unchanged.
void RestrictOptionTable(DriverDataFile* file, LPCSTR section, const OptionListRef& list,
                         LONG kind, BOOL onlyWhenFlagged);

// Copies `from`'s rows (end row included, at most `to`'s capacity less one row) over `to`.
void CopyOptionTable(const OptionDisplayTable& from, const OptionDisplayTable& to);

// The lists built from their sections with codes the program fixes (optionbuiltlists.cpp).
void LoadBuiltOptionList(DriverDataFile* file, LPCSTR section, const FeatureRecord& record);
void LoadBindingEdgeLists(DriverDataFile* file);
void LoadPureBlackList(DriverDataFile* file);
// objectClass 1 text, 2 image, 4 graphics.
void LoadDestinationList(DriverDataFile* file, int objectClass);
// The staple and punch position values of the feature record's "Staple" and "HolePunch"
// lists, only when the four-edge binding switch is off.
void ApplyFinishingPositions(FeatureRecord* record);

// Every option-name load of the attach, in its fixed order, with the loads the record's
// switches gate (optionnameload.cpp). A null file or record loads nothing.
void LoadOptionNameTables(DriverDataFile* file, FeatureRecord* record);

// The header/footer device-setting table ("HFE_SelectDevSetting": "HFE_DevSetting01" to
// "HFE_DevSetting20" and the end row). The pages rename its rows after the device of their
// sheet; the display texts and shown flags it holds after the attach's loads are kept, and put
// back before every renaming, so that a sheet never shows another device's names
// (hfdevicerows.cpp).
constexpr DWORD kHeaderFooterDeviceRows = 21;
#define OPTION_SHOWN_OFFSET 144  // the shown flag of the header/footer device-setting rows
const OptionDisplayTable* HeaderFooterDeviceTable();
// Keeps the table's current texts and flags (at the end of the attach's loads).
void KeepHeaderFooterDeviceRows();
// Puts the kept texts and flags back (the built-in rows when nothing was kept yet).
void RestoreHeaderFooterDeviceRows();

// The stamp-text lists of copy protect ("CPE_String" 0, "CSE_String" 1): 146-byte rows whose
// registered flag (+144) marks a stamp registered on the device and whose from-device flag
// (+145) marks a row named by the device. The attach keeps their names and from-device flags
// (stamptextrows.cpp); a device refresh puts them back before it names rows again.
constexpr int kStampTextTableCount = 2;
constexpr DWORD kStampTextRows = 17;  // the end row included
constexpr DWORD kStampTextRowBytes = 146;
#define OPTION_FROM_DEVICE_OFFSET 145
const OptionDisplayTable* StampTextTable(int which);
void KeepStampTextRows();
// The kept names and flags back into the list (the current ones are kept first when the attach
// kept nothing).
void RestoreStampTextRows(int which);
