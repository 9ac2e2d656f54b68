// Presets made from settings, files, documents and the printer's default-settings value, and
// the record a preset reads back into when it is applied.
#pragma once

#include "devmode.h"
#include "easysetstore.h"
#include "settingsrecord.h"
#include "watermarkstore.h"

struct FeatureRecord;

// The lists a sheet hands over with its settings (the sheet keeps them; all by reference).
struct PresetSheetLists {
  PerPageEntryList* interSheet[kInterSheetLists];
  const WatermarkRecord* sharedWatermarks;
  DWORD sharedWatermarkCount;
  const WatermarkRecord* userWatermarks;
  DWORD userWatermarkCount;
  const WatermarkOrderEntry* order;
  DWORD orderCount;
  void* profiles[3];
  DWORD profileCounts[3];
  // The sheet's form store: a FormFileList (host overlays) or a FormList (printer overlays).
  void* formStore;
};

// The model the serialisers use: the dialog model with the sheet's tray index.
SettingsModel PresetSettingsModel(HANDLE printer);
// Fills tag, version, name (31), comment (255), driver name (36), "1.2.6", environment (31),
// language (7); flags and the three 16-bit values zero.
void FillPresetHeader(SettingsRecordHeader* header, HANDLE printer, LPCWSTR name, LPCWSTR comment);

// The ten process-wide default inter-sheet lists, re-initialised on every call.
PerPageEntryList** DefaultInterSheetLists();
// Gives an unnamed inter-sheet list the name of its number (the "PerPageList" option list);
// 1 when it had no name.
int InitPerPageListEntry(PerPageEntryList* list, int listNumber);
// The form entries of a form store (host overlays: the shared files when shared forms are on,
// then the user's; printer overlays: the registered forms). A new LocalAlloc array or null.
SettingsFormEntry* BuildSettingsFormEntries(const FeatureRecord* record, void* formStore, BOOL sharedFirst,
                                            DWORD* count);

PresetNode* CreatePresetFromSettings(LPCWSTR name, LPCWSTR comment, DWORD flagsLow, DWORD flagsHigh, WORD protect,
                                     WORD iconShown, WORD iconNumber, HANDLE printer, DocDMode* block,
                                     const PresetSheetLists* lists);
PresetNode* CreatePresetFromFile(LPCWSTR path, LPCWSTR name, LPCWSTR comment);
PresetNode* CreatePresetFromDocument(SettingsDocument* doc);
PresetNode* CreateDefaultPreset(HANDLE printer);
SettingsRecord* LoadPresetRecord(HANDLE printer, const PresetNode* node, DocDMode* block);
// A preset read into a DEVMODE outside a sheet, as applying it to a sheet leaves the sheet's
// DEVMODE: its settings into the private block (inside devMode), the block naming the preset
// (kind 0 for the default entry, 1 shared, 2 private), and the public fields written from the
// block with the shared duplex and colour rules, so that the public and private settings agree.
// FALSE, with the reason in the last error, when the preset cannot be read (the block may then
// hold part of it).
BOOL LoadPresetIntoDevMode(HANDLE printer, const PresetNode* node, DEVMODEW* devMode, DocDMode* block);
// Names the node in the block: kind 0 for the default entry (no name), 1 shared, 2 private
// (with its name).
void SetCurrentEasySetFromNode(DocDMode* block, const PresetNode* node);
DWORD GetPresetIconCount();
