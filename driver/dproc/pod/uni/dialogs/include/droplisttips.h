// The pre-handler every page and dialog runs first: combo boxes with the extended keyboard
// interface, a selection that survives a list closed without choosing, tool tips over the
// entries of a dropped list; the tips of the property sheet's tabs; the font-existence test.
#pragma once

#include "pagecontext.h"
#include "wingdi.h"
#include "windows.h"

struct DriverDataFile;

void PreprocessDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Tips registered per combo entry (control id, item data); the walk clears them every run.
LPWSTR AddComboItemTipText(LONG controlId, LONG_PTR itemData, int length);
LPWSTR FindComboItemTipText(LONG controlId, LONG_PTR itemData);
void ClearComboItemTipTexts();

// The tip window of the dropped list of the timer tips (null while none is shown).
HWND GetDropListTipWindow();

// Combos subclassed for item tips (the sheet's list in its UI state).
void InitSheetComboSubclassList(const PageContext* context, HWND dialog, int count);
void SubclassSheetCombo(const PageContext* context, HWND dialog, int controlId);
void SubclassComboForItemTips(ComboSubclassList* list, HWND dialog, int controlId, int kind);
void RestoreSheetComboSubclasses(const PageContext* context, HWND dialog);
void ClearSheetComboSubclassList(const PageContext* context);
void DestroySheetDropListToolTip(const PageContext* context);
// A dialog's own list of subclassed combos, for a dialog that must leave its sheet's list to the
// page under it: its combos find it through the dialog. Detach puts their procedures back, closes
// the tip and frees the list; HideDialogDropListTip closes only the tip (the list closed up).
void AttachDialogComboSubclassList(HWND dialog, ComboSubclassList* list, int count);
void HideDialogDropListTip(HWND dialog);
void DetachDialogComboSubclassList(HWND dialog);

// On systems before Windows 2000 the pointer follows a dropped list's selection (CBN_SELCHANGE).
void FollowDroppedListSelection(HWND combo);

// The tips of the property sheet's tabs.
void InstallPropertyTabToolTips(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
void LoadPropertyTabTips(DriverDataFile* file);
struct PropertyTabTipRow {
  CHAR section[32];
  CHAR captionKey[32];
  WCHAR caption[48];
  CHAR tipSection[32];
  WCHAR tip[512];
};
const PropertyTabTipRow* PropertyTabTips();  // 9 rows

int FindFontByFaceName(HDC dc, void* ignored, LPCWSTR face, BOOL italic, LOGFONTW* font);
// Keeps a watermark font record's face (32 wide characters) when installed, else "Arial".
void EnsureFontAvailable(WCHAR* faceName32);

// Texts of the pages built elsewhere for special combos; without one those combos get no tip.
struct DropListTipSources {
  int (*entryPaperTooltip)(HWND dialog, int controlId, int index, LPWSTR text, int count);
  int (*coverPaperProfileTooltip)(HWND dialog, int controlId, int index, LPWSTR text, int count);
  int (*paperProfileTooltip)(HWND dialog, int controlId, int index, LPWSTR text, int count);
  int (*colorComboTip)(HWND dialog, int controlId, int index, LPWSTR text, int count);
  LONG (*currentPerPageOption)();  // the constraint engine's current per-page option value
};
void SetDropListTipSources(const DropListTipSources& sources);
// The sources installed so far, so that a page can add its own and keep the others'.
const DropListTipSources& GetDropListTipSources();

// The display name of the weight unit of a combo entry (its item data points at a weight row).
int GetComboWeightUnitText(HWND dialog, int comboId, int index, LPWSTR buffer);
