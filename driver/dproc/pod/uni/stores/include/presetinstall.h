// The built-in presets: settings files listed in section "EasySet" of the device data file (the
// entry's name is the preset's key, its value the file name beside the library), with names and
// comments from "EasySetName_<key>", installed once per printer as its protected shared presets.
#pragma once

#include "driverdatafile.h"
#include "easysetstore.h"

#pragma pack(push, 1)
struct PresetNameRow {
  CHAR key[260];
  WCHAR name[32];
  WCHAR comment[256];
};
#pragma pack(pop)
static_assert(sizeof(PresetNameRow) == 836);

struct PresetNameTable {
  PresetNameRow* rows;
  DWORD count;
};

PresetNameTable* LoadPresetNameTable(DriverDataFile* file);
void ReadPresetNameRow(DriverDataFile* file, PresetNameRow* row);
void FreePresetNameTable(PresetNameTable* table);
// The comment escapes: backslash-n a line break, two backslashes one, backslash-r dropped, a
// backslash before any other character dropped; at most 255 characters.
void DecodePresetComment(LPCWSTR text, WCHAR* comment);
// Whether a preset file's header was made for this driver and language.
BOOL IsPresetForDriver(const SettingsRecordHeader& header, LPCWSTR driverName, LPCWSTR language);
PresetNode* BuildInstalledPreset(const PresetNameTable* table, LPCWSTR path, LPCSTR key, LPCWSTR language);
void LocaliseBuiltInWatermark(DocDMode* block);
void FilterFontSubstitutions(DocDMode* block);
int WriteEasySetFirstOEMDev(const PresetNode* node, HANDLE printer);
// The installation from an open data file and the folder its preset files lie in.
int InstallBuiltInPresets(HANDLE printer, DriverDataFile* file, LPCWSTR folder, LPCWSTR driverName,
                          LPCWSTR language);

extern "C" int SetEasySetPresetByHandle(HANDLE printer);
extern "C" int SetEasySetPreset(LPCWSTR printerName);
