// The combo fillers the quality, stamp, cover and finishing pages and the copy-protect dialogs
// share: each fills one combo from an option list, selects the entry the document block holds,
// or stores the chosen entry back; the owner-draw of the copy-guard entries; the list-box and
// up-down wrappers of the pages.
#pragma once

#include "optionrows.h"
#include "pagecontext.h"
#include "windows.h"

// Controls that may be absent make the functions do nothing; a store function then answers 1.
// Store functions answer 0 when the combo has no selection, 1 otherwise.
void FillResolutionCombo(HWND window, const PageContext* context);
void SelectResolutionComboEntry(HWND window, const PageContext* context);
int StoreResolutionComboSelection(HWND window, const PageContext* context);
void SetTonerSaveCheck(HWND window, const PageContext* context);
int StoreTonerSaveCheck(HWND window, const PageContext* context);
void FillColorPatternCombo(HWND window, const PageContext* context);
void SelectColorPatternComboEntry(HWND window, const PageContext* context);
int StoreColorPatternComboSelection(HWND window, const PageContext* context);
void FillPrintBlackCombo(HWND window, const PageContext* context);
void SetPrintBlackCheck(HWND window, const PageContext* context);
int StorePrintBlackCheck(HWND window, const PageContext* context);
void SelectPrintBlackComboEntry(HWND window, const PageContext* context);
int StorePrintBlackComboSelection(HWND window, const PageContext* context);
void FillInvalidCopyCombo(HWND window, const PageContext* context);
void SelectInvalidCopyComboEntry(HWND window, const PageContext* context);
int StoreInvalidCopyComboSelection(HWND window, const PageContext* context);
// Any stamp-text list (146-byte rows) by its table name, shown as combo 2129 shows its list.
void FillStampTextCombo(HWND window, int id, LPCSTR table);
void FillCopyProtectPatternCombo(HWND window, const PageContext* context);
void SelectCopyProtectPatternComboEntry(HWND window, const PageContext* context);
int StoreCopyProtectPatternComboSelection(HWND window, const PageContext* context);
// The background-pattern entries are 32 pixels high: a 28 x 28 picture of the pattern, from the
// device library's bitmaps 1021-1028 (else 1011-1018) by the option's value, then its name (a
// registered machine pattern with "*"). The second form draws from the given module.
void MeasureCopyProtectPatternItem(MEASUREITEMSTRUCT* item);
void DrawCopyProtectPatternItem(const DRAWITEMSTRUCT* item);
void DrawCopyProtectPatternItemFrom(const DRAWITEMSTRUCT* item, HMODULE pictures);
void FillCopyGuardCombo(HWND window, const PageContext* context, int controlId);
void SelectCopyGuardComboEntry(HWND window, const PageContext* context, int controlId);
int StoreCopyGuardComboSelection(HWND window, const PageContext* context, int controlId);

// The copy-guard entries: a 32 x 32 icon of the strip 11142/11143 by the option's code, the
// restricted icons four cells further, and the entry's name.
int CopyGuardIconIndex(LONG code, BOOL restricted);
void DrawTypedIconItem(const DRAWITEMSTRUCT* item);

// Combo entries whose item data is an option row: the background by the entry's state, the
// row's warning icon while the option is restricted, and its display name beside it; the focus
// frame for a focus change, or while the entry has the focus and its combo the keyboard focus.
// The first draws the frame alone for the empty entry (-1), and the frame for any action that
// includes the focus change; the second the frame for an action that is the focus change alone.
void RefreshOwnerDrawItemState(const DRAWITEMSTRUCT* item);
// The frame of an owner-drawn option-row entry: the empty entry gets its focus frame only; a
// drawn or selected entry its background, then `drawRow` for its row; the focus frame after.
void DrawOptionRowEntry(const DRAWITEMSTRUCT* item, void (*drawRow)(const DRAWITEMSTRUCT*, OptionEntry*, void*),
                        void* data);
void DrawOwnerDrawIconItem(const DRAWITEMSTRUCT* item);

// A stored (enciphered) password of n bytes as wide text of n characters.
void DecryptStoredPasswordToWide(const PageContext* context, const BYTE* stored, int cipherMode, int n,
                                 LPWSTR destination);

// The pages' list-box and up-down wrappers: each sends its message to the dialog's control and
// answers the control's result.
LRESULT SendListBoxAddString(HWND window, int id, LPCWSTR text);
LRESULT SendListBoxInsertString(HWND window, int id, int index, LPCWSTR text);
LRESULT SendListBoxSetItemData(HWND window, int id, int index, LPARAM data);
LRESULT SendListBoxSetCurSel(HWND window, int id, int index);
LRESULT SendListBoxGetCount(HWND window, int id);
LRESULT SendListBoxGetText(HWND window, int id, int index, LPWSTR text);
LRESULT SendListBoxResetContent(HWND window, int id);
LRESULT SetUpDownRange32(HWND window, int id, int low, int high);
LRESULT SetUpDownPos32(HWND window, int id, int position);
