// Presets on a property sheet: which preset the sheet's settings came from (CurrentEasySetKind
// and CurrentEasySetName of the private block), applying a preset to the sheet (private block,
// public DEVMODE, the sheet's working lists), testing whether a preset still matches the
// sheet, re-selecting the preset a block names, and the store a sheet keeps.
#pragma once

#include "easysetstore.h"
#include "pagecontext.h"
#include "windows.h"

// The sheet's preset store: the default entry, the shared and the private presets in the
// user's order, the preset the sheet's block names selected when it still matches; null when
// it cannot be built.
EasySetStore* CreateEasySetStore(const PageContext* context);
// The default entry's name: "Default", or the model's "EasySetDefaults" text of "Property_0".
void GetDefaultEasySetName(LPWSTR name, int capacity);

// Applies the preset to the sheet; 0.
int ApplyEasySetToSheet(const PresetNode* node, const PageContext* context);
// The preset's settings read into the block and normalised for the sheet (context may be null);
// TRUE when the settings section was read.
BOOL LoadPresetIntoDMode(const PageContext* context, const PresetNode* node, DocDMode* block);
// Whether applying the preset would leave the sheet's private block unchanged.
BOOL PresetMatchesSheet(const PageContext* context, const PresetNode* node);
// Selects the preset the sheet's block names; with `check`, re-applies it when it still
// matches and selects nothing otherwise.
void SelectCurrentEasySet(EasySetStore* store, const PageContext* context, BOOL check);
// Writes the store's selection into the block's kind and name; a change tells the sheet.
void SyncCurrentEasySet(DocDMode* block, HWND page, const EasySetStore* store);

// Brings the overlay form and watermark positions into the sheet's lists.
void NormaliseSheetListPositions(const PageContext* context, DocDMode* block);
// With forms: a form position outside 0 to count - 1 becomes 0; without: the overlay is off
// (position -1, host print off). A watermark position beyond both lists becomes 0 (TRUE).
BOOL ClampSheetListPositions(DWORD formCount, DWORD sharedWatermarks, DWORD userWatermarks, DocDMode* block);
// Clears the entry-paper selections the sheet's entry papers no longer hold.
void CheckEntryPaperSelections(DocDMode* block, const PageContext* context);
