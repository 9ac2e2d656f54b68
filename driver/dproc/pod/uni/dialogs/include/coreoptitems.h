// The driver core's option items of a sheet: finding them, changing their selection and telling
// the core; the UI plug-in's common-UI callback; the installable options and memory mirrored
// into the core's printer items; layout adjusters for layouts the core cannot carry out.
#pragma once

#include "smallutils.h"  // GetOSVersionClass, GetNupLayoutClass

#include "deviceoptions.h"
#include "layoutresets.h"  // IsCoreOptItem419NotOne, the poster and booklet resets
#include "pagecontext.h"
#include "sheetcorerecords.h"

using CoreOptItem = sheetcore::OptItem;

CoreOptItem* FindOptItemByDMPubID(CoreOptItem* items, DWORD count, BYTE id);
CoreOptItem* FindOptItemByName(CoreOptItem* items, DWORD count, LPCWSTR name);
void SelectOptParamByName(CoreOptItem* item, LPCWSTR name);
void SetCoreOptItemSel(const PageContext* context, BYTE dmPubId, LONG value);
void SelectCoreOptItemParam(const PageContext* context, BYTE dmPubId, LPCWSTR paramName);
void SetCoreOptItemSelByName(const PageContext* context, LPCWSTR itemName, LONG value);
void SelectCoreOptItemLastParam(const PageContext* context, BYTE dmPubId);
void SetCoreOptItemExtChecked(const PageContext* context, BYTE dmPubId, BOOL checked);
int IsSheetCoreOptItem419NotOne(const PageContext* context);
// The core's N-up item (and on Windows NT 4 its page-count item, named by string 464) after the
// document's N-in-1: one page per sheet (the parameter named by string 64865) when N-in-1 is
// off or a poster is chosen, else the pages-per-sheet parameter of the code.
void SelectCoreNupItems(const PageContext* context, BOOL nupOn, LONG nupCode);
LPCWSTR GetCoreNupParamName(BOOL nupOn, LONG nupCode);
// The N-in-1 option chosen in combo `id` of the window into nNup and byPosterPages, then the
// core's N-up items after it; FALSE (nothing stored) without a selection.
BOOL StoreNupOptionCombo(HWND window, int id, const PageContext* context);

void SyncCoreInstallableOptions(const PageContext* context, const DevOption* dev);
void WriteFreeMem(const PageContext* context);
void InvokeOemUICallback(const PageContext* context, LONG reason);
void ApplyMachinePrintableWidth(const DevOption* dev, const DeviceOptionTable* table);

// N-up option rows: {row size 146, key, N-up code, reserved, icon 32515, reserved, name}.
#pragma pack(push, 1)
struct NupOptionRow {
  LONG rowSize;
  CHAR key[32];
  LONG code;
  LONG reserved;
  WORD iconId;
  WORD reserved2;
  WCHAR name[49];
};
#pragma pack(pop)
static_assert(sizeof(NupOptionRow) == 146);
int GetPosterFactor(const DocDMode* dm);
const NupOptionRow* GetNupOptionTable(const PageContext* context, BOOL withoutPosters);
int GetDModeSheetOrientationClass(const DocDMode* dm);
int GetPageSheetOrientationClass(const PageContext* context);
int HasDeviceOptionValue(const DevOption* dev, LPCSTR optionKey, LPCSTR valueKey);
int IsAuthOptionRowSelected(HWND dialog, const DeviceOptionTable* rows);
void* GetNoDeviceRecord();
