// Thin helpers through which the pages and dialogs talk to their controls: message wrappers,
// show and enable, display-string replacement, tool tips over controls and rectangles, text
// helpers and rectangle placement.
#pragma once

#include "commctrl.h"
#include "dispstrings.h"
#include "windows.h"

struct InfoIconEntry;

// ---- control message wrappers: SendDlgItemMessageW and its result ----
LRESULT SetDlgItemFocus(HWND dialog, int id);
void FocusDlgItemIfNeeded(HWND dialog, int id);
LRESULT SendEditLimitText(HWND dialog, int id, int limit);
LRESULT SendComboInsertString(HWND dialog, int id, int index, LPCWSTR text);
LRESULT SendComboAddString(HWND dialog, int id, LPCWSTR text);
LRESULT SendComboSetItemData(HWND dialog, int id, int index, LPARAM data);
LRESULT SendComboSetCurSel(HWND dialog, int id, int index);
LRESULT SendComboGetCurSel(HWND dialog, int id);
LRESULT SendComboGetCount(HWND dialog, int id);
LRESULT SendComboGetItemData(HWND dialog, int id, int index);
LRESULT SendComboResetContent(HWND dialog, int id);
LRESULT SendListBoxGetCurSel(HWND dialog, int id);
LRESULT SendListBoxGetItemData(HWND dialog, int id, int index);
LRESULT SendButtonSetCheck(HWND dialog, int id, int state);
LRESULT SendButtonGetCheck(HWND dialog, int id);
LRESULT SendTrackbarSetPos(HWND dialog, int id, int position);
LRESULT SendComboGetLbText(HWND dialog, int id, int index, LPWSTR text);
LRESULT SendListBoxDeleteString(HWND dialog, int id, int index);
LRESULT SendTrackbarSetRange(HWND dialog, int id, int minimum, int maximum);  // 16 bits each, redrawn
LRESULT SendTrackbarGetPos(HWND dialog, int id);
LRESULT SendTrackbarSetPageSize(HWND dialog, int id, int size);
LRESULT SendTrackbarSetLineSize(HWND dialog, int id, int size);
LRESULT SendUpDownSetBuddy(HWND dialog, int id, int buddyId);
LRESULT SendUpDownSetBase(HWND dialog, int id, int radix);  // only when the radix differs
LRESULT SendUpDownSetRange(HWND dialog, int id, int upper, int lower);
SHORT SendUpDownSetPos(HWND dialog, int id, int position);
WORD SendUpDownGetPos(HWND dialog, int id);

// ---- show and enable ----
void ShowDlgItem(HWND dialog, int id, BOOL show);
void ShowWindowEnabled(HWND window, BOOL show);
void EnableWindowIfShown(HWND window, BOOL enable);
void EnableDlgItemIfShown(HWND dialog, int id, BOOL enable);
BOOL DlgItemExists(HWND dialog, int id);
int IsInfoIconOff(void* ignored, int controlId);

// ---- display-string replacement ----
int ReplaceDlgDispStringImpl(HWND dialog, const DispStringRow* table);
int ReplaceDlgDispStringCmnItemImpl(HWND dialog, const DispStringRow* table);
void ClearInfoIconTabStops(HWND dialog);
// The 520-id tab-stop list (ended by -1) and its length without the end mark.
const LONG* InfoIconTabStopList(int* count);
void SetDlgItemNumberFromTable(HWND dialog, void* ignored, LPCSTR key, int keyLength, const DispStringRow* table,
                               int value, int controlId, BOOL plain);
void FormatDlgItemText(HWND dialog, int id, int first, int second);

// ---- tool tips (nothing for a null tool tip) ----
void AddControlToolTip(HWND dialog, HWND tooltip, LPWSTR text, InfoIconEntry* rows, int row);
void AddRectToolTip(HWND window, HWND tooltip, LPWSTR text, int left, int top, int right, int bottom);
void AddMessageToolTip(HWND window, HWND tooltip, int entry);
void SetPreviewToolTip(HWND dialog, HWND tooltip, int left, int top, int right, int bottom, const int* entries,
                       int count);

// ---- texts ----
void AppendTextLine(LPWSTR buffer, int size, LPCWSTR text);
void LoadCstMessageText(int entry, LPWSTR buffer, int count);
void SetDlgItemTextFromIdOrText(HWND dialog, int id, ULONG_PTR textOrId, int bufferBytes, int ignored);
int IsAllSpaces(LPCWSTR text, int count);
int ParseOptionNumberText(LPWSTR text);
// Turns every backslash-n pair into a blank and a line feed, in place.
void UnfoldLineBreaks(LPWSTR text);
// Turns every backslash-n pair into CR LF (the text grows by nothing: both are two units).
void UnfoldLineBreaksCrLf(LPWSTR text);
// The text of a message-table entry (empty for a missing table or entry).
void CopyMessageEntry(HGLOBAL table, int entry, LPWSTR buffer, int count);

// ---- geometry and placement ----
void RectClientToScreen(HWND window, RECT* rect);
void RectScreenToClient(HWND window, RECT* rect);
void GetClientRectInParent(HWND window, RECT* rect);
void MapRectToParent(HWND window, RECT* rect);
void GetDlgItemClientRect(HWND dialog, int id, RECT* rect);
void CenterWindowOnDesktop(HWND window);
void CenterLabelOnTrackbarZero(HWND dialog, void* ignored, int trackbarId, int labelId);
int IsPointOnDlgItems(HWND dialog, HWND clicked, LPARAM point, const int* ids);
HWND FindViewButtonAtPoint(HWND page, HWND clicked, LPARAM point);
HGLOBAL FindHintImageRecord(void* ignored, int pageId);
void InitHintImageRects(HGLOBAL record, HWND dialog);
void HideHintImages(HWND dialog, const PROPSHEETPAGEW* context, int pageId);
void ShowHintImages(HWND dialog, const PROPSHEETPAGEW* context, int pageId);

// Whether a My Tab page control may appear for this sheet; the My Tab page installs the test,
// without one every view button counts as allowed.
typedef int (*MyTabControlTest)(const PROPSHEETPAGEW* context, int controlId);
void SetMyTabControlTest(MyTabControlTest test);

// Exports for the device library's dialogs.
extern "C" {
int ReplaceDlgDispString(HWND dialog, const DispStringRow* table);
int ReplaceDlgDispStringCmnItem(HWND dialog, const DispStringRow* table, void* ignored1, void* ignored2);
}
