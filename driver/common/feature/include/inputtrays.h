// The paper sources the driver knows: 19 built-in rows with their paper-source numbers, tray
// numbers and the keys under which the special-tray option lists name them. The device data
// file only overrides the numbers and texts of the trays its section "ALL_InTray" lists.
#pragma once

#include "driverdatafile.h"
#include "featurerecord.h"
#include "windows.h"

#pragma pack(push, 1)

// The list-key columns of a tray row, in row order.
enum TrayListColumn {
  TRAY_LIST_FRONT_COVER,     // "FCoverTray"
  TRAY_LIST_BACK_COVER,      // "BCoverTray"
  TRAY_LIST_SEPARATOR,       // "SeparatePageTray"
  TRAY_LIST_INTERLEAVE,      // "OHPIntTray"
  TRAY_LIST_PI_FRONT,        // "PIFrontCover"
  TRAY_LIST_PI_BACK,         // "PIBackCover"
  TRAY_LIST_PER_PAGE,        // "PerPageListPaperSrc"
  TRAY_LIST_COVER_TRAY,      // "PBCoverTray"
  TRAY_LIST_COLUMNS,
};

struct InputTrayRow {
  CHAR trayKey[32];
  WORD paperSource;  // DEVMODE bin number or private number; 0 ends the table
  SHORT trayNumber;
  CHAR text[128];    // empty until "ALL_InTray" fills it
  CHAR listKeys[TRAY_LIST_COLUMNS][32];
};
static_assert(sizeof(InputTrayRow) == 420);
static_assert(offsetof(InputTrayRow, text) == 36);
static_assert(offsetof(InputTrayRow, listKeys) == 164);

#pragma pack(pop)

#define INPUT_TRAY_COUNT 19

// The process-wide table: INPUT_TRAY_COUNT rows and the end row.
InputTrayRow* InputTrayTable();
// Puts the built-in numbers and texts back (a new load starts from them).
void RestoreBuiltinInputTrays();

// Applies the "ALL_InTray" overrides to the table.
void LoadAllInTrays(DriverDataFile* file);
// Replaces the text and paper-source number of the row with that tray key.
void StoreInputTrayEntry(LPCSTR trayKey, WORD paperSource, LPCSTR text);

// The tray number and text of the row whose cover-tray key equals `key`; nothing is written
// when no row has it.
void FindTrayByCoverKey(LPCSTR key, LONG* trayNumber, LPSTR text128);
// The paper-source number (sign-extended) of the row whose column for the tray-key section
// `section` equals `key`; FALSE when the section is not one of the seven or no row matches.
BOOL FindTrayIdByListKey(LPCSTR section, LPCSTR key, LONG* paperSource);
// The row with that paper-source number, or null.
const InputTrayRow* FindTrayByPaperSource(WORD paperSource);

// Builds the perfect-binding cover tray list "PBCoverTray" of the record.
void LoadPbCoverTrays(DriverDataFile* file, FeatureRecord* record);
