// The preset dialogs: saving the sheet's settings as a new preset (templates 167 and 220), the
// groups of settings a preset recalls (template 170), the preset icons they offer, and the
// file dialogs that export a preset to a file and import one (child template 169).
#pragma once

#include "dlglaunch.h"
#include "pagecontext.h"
#include "settingsrecord.h"
#include "windows.h"

// Preset icons: those of the staples and the punches only where the model has them.
BOOL IsPresetIconAllowed(int icon);
// Adds "%03d" of every allowed icon in ascending order.
void FillPresetIconCombo(HWND dialog, int comboId);
// The icon's position among the allowed ones; -1 without icons; the last position for an icon
// that is not allowed.
int GetPresetIconListPosition(int icon);
void DrawPresetIconItem(HWND dialog, const DRAWITEMSTRUCT* item);

// The file dialogs' record (filled by the caller; the file dialog's custom data).
struct PresetFileDialogRecord {
  BOOL import;  // 1 import, 0 export
  LPCWSTR company;
  LPCWSTR printerName;
  HWND owner;
  WCHAR path[MAX_PATH];
  WCHAR name[32];
  WCHAR comment[256];
  HANDLE printer;
  HWND editDialog;  // its list 1907 holds the presets an imported name must not repeat
};
// Nonzero when the user chose a file (its path in the record).
BOOL RunPresetFileDialog(PresetFileDialogRecord* record);
// Turns every '|' within the first `length` characters into a terminator; the text's length.
int SplitFilterString(LPWSTR text, int length);
// The path the dialog shows when it names an existing file, or that path with ".QES" when that
// does; FALSE otherwise.
BOOL GetChosenPresetFile(int chars, HWND child, const PresetFileDialogRecord* record, LPWSTR buffer);

// Why a preset file may not be imported, by the "MessageStr" entry that says so (0: accepted).
enum PresetFileVerdict : int {
  kPresetFileAccepted = 0,
  kPresetFileAsk = 88,           // an older or newer settings version: the user decides
  kPresetFileUnreadable = 89,    // no header, another record version or language
  kPresetFileNoName = 30,
  kPresetFileDuplicate = 31,
  kPresetFileOtherModel = 256,
  kPresetFileOtherSystem = 87,
};
// The import checks of a file's header against this driver, in the order the dialog makes
// them; `isDuplicate` answers whether a private preset already has the name.
PresetFileVerdict CheckPresetFileHeader(const SettingsRecordHeader& header, LPCWSTR name, LPCWSTR driverName,
                                        LPCWSTR environment, BOOL (*isDuplicate)(void*, LPCWSTR), void* context);
