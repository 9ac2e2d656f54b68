// Display-string tables: every page and dialog binds its controls to data-file keys; the texts
// are filled from the device data file's key/text sections once, at process attach.
#pragma once

#include "dispstringrow.h"
#include "driverdatafile.h"

struct FeatureRecord;

// The built-in tables, one global per table of dispstringtables.def (written from the row
// sources of the pages and dialogs, each table in the source of the dialog it fills).
#define DISP_TABLE(id) extern DispStringRow g_Disp_##id[];
#define DISP_ROW(key, ...)
#define DISP_END()
#include "dispstringtables.def"
#undef DISP_TABLE
#undef DISP_ROW
#undef DISP_END

// The list of every built-in table, by identifier, for listings and checks.
struct DispStringTableInfo {
  LPCSTR name;
  DispStringRow* rows;
  DWORD bytes;  // the whole table, its end row included
};
const DispStringTableInfo* DispStringTables(DWORD* count);
// Rows of a table before its end row.
DWORD DispStringRowCount(const DispStringRow* table);
// The first row whose key equals `key` (case-insensitive, whole key), or null.
const DispStringRow* FindDispStringRow(const DispStringRow* table, LPCSTR key);

// Fills the texts of one table from one key/text section; rows without a node keep their text.
void LoadDispStringTable(DriverDataFile* file, LPCSTR section, DispStringRow* table);
// Reads every value of a key/text section, in section order, to dest + i * stride units (each
// value at most `capacity` units with its terminator); FALSE when the section is absent.
BOOL ReadSectionTexts(DriverDataFile* file, LPCSTR section, LPWSTR dest, DWORD stride,
                      DWORD capacity);
// Reads the value of the node with the given key into dest (capacity units); TRUE when found.
BOOL ReadSectionKeyText(DriverDataFile* file, LPCSTR section, LPCSTR key, LPWSTR dest,
                        DWORD capacity);

// Loads every table in its fixed order, with the loads the record's switches gate, and copies
// the texts of the text-only rows into their targets. A null file or record loads nothing.
void LoadDispStringTables(DriverDataFile* file, const FeatureRecord* record);

// Texts the loader copies out of text-only rows; each keeps its built-in text until then.
struct DispPickupTexts {
  WCHAR presetDefaultName[32];   // "Default"
  WCHAR presetUntitledName[32];  // "Untitled"
  WCHAR perPageViewLabels[5][DISP_TEXT_CHARS];
  WCHAR tabPositionLabel[DISP_TEXT_CHARS];
  WCHAR createFormTitle[DISP_TEXT_CHARS];  // "Create New Overlay Form File"
  WCHAR importFormTitle[DISP_TEXT_CHARS];  // "Import Overlay Form File"
  WCHAR overlayInfoLabels[9][DISP_TEXT_CHARS];
  WCHAR printerFontNotUse[DISP_TEXT_CHARS];  // "<Not use>"
  WCHAR versionLabel[DISP_TEXT_CHARS];       // "Version"
};
DispPickupTexts& DispPickups();
void ResetDispPickups();
// The copy-protect edit table takes the driver-edit variant's rows, end row included.
void UseCopyProtectEditVariant();
// Puts every table's rows (the copy-protect edit table's own rows too), texts and pick-ups back
// to their built-in state.
void ResetDispStringTables();
