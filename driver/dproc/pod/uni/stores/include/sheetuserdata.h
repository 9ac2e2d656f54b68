// The sheet user data: the working copies a property sheet keeps in its SheetUiState of the
// per-printer lists that live outside the private block (overlay forms, printer and user
// watermarks and their order, the ten inter-sheet lists, the three printer-resident profile
// lists) and of a few per-user values (personal information, the middle-server input screen).
// Loaded by the first page of a sheet, written back when the sheet is applied, freed when the
// sheet closes; a preset replaces them as its section flags say. An absent list is skipped by
// every operation; a null array counts as zero entries.
#pragma once

#include "pagecontext.h"
#include "settingsrecord.h"
#include "windows.h"

// Loads every member not yet present (the update count and the fixed-setting list at every
// call); whether the fixed-setting list was read.
BOOL LoadSheetUserData(const PageContext* context);
// Writes every loaded member back to its store (results of the single writes are ignored).
void SaveSheetUserData(const PageContext* context);
// Frees the lists and clears their members; the once-per-sheet loaded flags stay set.
void FreeSheetUserData(const PageContext* context);

// Replace the sheet's lists from a preset's settings record.
void ReplaceSheetFormList(const PageContext* context, const SettingsFormEntry* entries, DWORD count);
void ReplaceSheetPrinterWatermarks(const PageContext* context, const WatermarkRecord* records, DWORD count);
void ReplaceSheetUserWatermarks(const PageContext* context, const WatermarkRecord* records, DWORD count);
// Rebuilds the sheet's order from the preset's: entries whose watermark the sheet has, then,
// when some are missing, the sheet's remaining printer watermarks and then the user's.
void ReplaceSheetWatermarkOrder(const PageContext* context, const WatermarkOrderEntry* entries, DWORD count);
// Replaces each of the ten lists whose pointer is set by a copy; the others stay.
void ReplaceSheetInterSheetLists(const PageContext* context, PerPageEntryList* const lists[kSheetPerPageListCount]);
