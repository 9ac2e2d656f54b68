// The dialog services QXVUIPRC lends the device library's dialogs: the owner-draw, control,
// help and defaults routines every dialog of the driver uses. QXVUIPRC's export
// "QxvDialogServices" answers the table; a library that cannot bind it goes without them.
#pragma once

#include "pagecontext.h"
#include "windows.h"

struct DriverDataFile;
struct FeatureRecord;
struct OptionRowS144;

struct DialogServiceTable {
  DWORD size;  // sizeof(DialogServiceTable) of the lending library
  void (*fillItemBackground)(const DRAWITEMSTRUCT* item, int inflate);
  void (*drawItemIconAndText)(const DRAWITEMSTRUCT* item, int iconId, LPCWSTR text);
  void (*drawItemFocusFrame)(const DRAWITEMSTRUCT* item, int inflate);
  void (*showDriverHelp)(HWND window, UINT command, ULONG_PTR data);
  void (*enableDlgItemIfShown)(HWND dialog, int id, BOOL enable);
  void (*showDlgItem)(HWND dialog, int id, BOOL show);
  void (*focusDlgItemIfNeeded)(HWND dialog, int id);
  // The sheet's default private block for the Default buttons (owned by the sheet).
  DocDMode* (*loadSheetDefaultDMode)(const FeatureRecord* record, const PageContext* context, DriverDataFile* file);
  void (*setWeightUnitLabel)(const FeatureRecord* record, HWND dialog, LONG unitValue, int controlId,
                             const OptionRowS144* unitList, DWORD rowSize);
  int (*getComboWeightUnitText)(HWND dialog, int comboId, int index, LPWSTR buffer);
};

typedef const DialogServiceTable* (*QxvDialogServicesFn)();
