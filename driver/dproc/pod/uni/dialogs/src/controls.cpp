// Control message wrappers, show and enable helpers, and the text helpers of the dialogs.
#include "dlgcontrols.h"

#include "infoicons.h"
#include "messagetables.h"
#include "dialogmodel.h"
#include "modules.h"
#include "winformat.h"
#include "wstr.h"

// WM_NEXTDLGCTL lets the dialog manager move the focus, which also keeps the default button right;
// a plain SetFocus would not. The TRUE says that the first argument is a window handle.
LRESULT SetDlgItemFocus(HWND dialog, int id) {
  return SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

void FocusDlgItemIfNeeded(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control && GetFocus() != control) SetDlgItemFocus(dialog, id);
}

LRESULT SendEditLimitText(HWND d, int id, int limit) { return SendDlgItemMessageW(d, id, EM_LIMITTEXT, limit, 0); }
// The text goes exactly to the index, even in a sorted combo, and index -1 appends it;
// SendComboAddString lets a sorted combo choose the place.
LRESULT SendComboInsertString(HWND d, int id, int index, LPCWSTR text) {
  return SendDlgItemMessageW(d, id, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text));
}
LRESULT SendComboAddString(HWND d, int id, LPCWSTR text) {
  return SendDlgItemMessageW(d, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}
LRESULT SendComboSetItemData(HWND d, int id, int index, LPARAM data) {
  return SendDlgItemMessageW(d, id, CB_SETITEMDATA, index, data);
}
LRESULT SendComboSetCurSel(HWND d, int id, int index) { return SendDlgItemMessageW(d, id, CB_SETCURSEL, index, 0); }
LRESULT SendComboGetCurSel(HWND d, int id) { return SendDlgItemMessageW(d, id, CB_GETCURSEL, 0, 0); }
LRESULT SendComboGetCount(HWND d, int id) { return SendDlgItemMessageW(d, id, CB_GETCOUNT, 0, 0); }
LRESULT SendComboGetItemData(HWND d, int id, int index) {
  return SendDlgItemMessageW(d, id, CB_GETITEMDATA, index, 0);
}
LRESULT SendComboResetContent(HWND d, int id) { return SendDlgItemMessageW(d, id, CB_RESETCONTENT, 0, 0); }
LRESULT SendListBoxGetCurSel(HWND d, int id) { return SendDlgItemMessageW(d, id, LB_GETCURSEL, 0, 0); }
LRESULT SendListBoxGetItemData(HWND d, int id, int index) {
  return SendDlgItemMessageW(d, id, LB_GETITEMDATA, index, 0);
}
LRESULT SendButtonSetCheck(HWND d, int id, int state) { return SendDlgItemMessageW(d, id, BM_SETCHECK, state, 0); }
LRESULT SendButtonGetCheck(HWND d, int id) { return SendDlgItemMessageW(d, id, BM_GETCHECK, 0, 0); }
LRESULT SendTrackbarSetPos(HWND d, int id, int position) {
  return SendDlgItemMessageW(d, id, TBM_SETPOS, TRUE, position);
}
// The message carries no buffer size, so the buffer must hold the whole entry and its terminator.
LRESULT SendComboGetLbText(HWND d, int id, int index, LPWSTR text) {
  return SendDlgItemMessageW(d, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
}
LRESULT SendListBoxDeleteString(HWND d, int id, int index) {
  return SendDlgItemMessageW(d, id, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}
// Both limits travel as 16-bit words, the minimum in the low one.
LRESULT SendTrackbarSetRange(HWND d, int id, int minimum, int maximum) {
  return SendDlgItemMessageW(d, id, TBM_SETRANGE, TRUE, MAKELPARAM(static_cast<WORD>(minimum), static_cast<WORD>(maximum)));
}
LRESULT SendTrackbarGetPos(HWND d, int id) { return SendDlgItemMessageW(d, id, TBM_GETPOS, 0, 0); }
LRESULT SendTrackbarSetPageSize(HWND d, int id, int size) { return SendDlgItemMessageW(d, id, TBM_SETPAGESIZE, 0, size); }
LRESULT SendTrackbarSetLineSize(HWND d, int id, int size) { return SendDlgItemMessageW(d, id, TBM_SETLINESIZE, 0, size); }
LRESULT SendUpDownSetBuddy(HWND d, int id, int buddyId) {
  return SendDlgItemMessageW(d, id, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(d, buddyId)), 0);
}
// Sends the new base only when it differs. The result is 0 when nothing was sent, otherwise the
// control's answer.
LRESULT SendUpDownSetBase(HWND d, int id, int radix) {
  if (SendDlgItemMessageW(d, id, UDM_GETBASE, 0, 0) == radix) return 0;
  return SendDlgItemMessageW(d, id, UDM_SETBASE, radix, 0);
}
// The upper limit goes into the low word and the lower limit into the high word, each as a signed
// 16-bit value.
LRESULT SendUpDownSetRange(HWND d, int id, int upper, int lower) {
  return SendDlgItemMessageW(d, id, UDM_SETRANGE, 0, MAKELPARAM(upper, lower));
}
// The mask keeps a negative position intact in 16 bits: -1 is sent as 0xFFFF, which the control
// reads as -1. The result is the previous position, with its sign.
SHORT SendUpDownSetPos(HWND d, int id, int position) {
  return static_cast<SHORT>(SendDlgItemMessageW(d, id, UDM_SETPOS, 0, MAKELPARAM(position & 0xFFFF, 0)));
}
// The high word, which carries the error state, is dropped. The position is returned unsigned, so
// -1 arrives as 65535.
WORD SendUpDownGetPos(HWND d, int id) { return LOWORD(SendDlgItemMessageW(d, id, UDM_GETPOS, 0, 0)); }

// Enabling goes with showing, because a hidden control left enabled can still be reached by its
// keyboard mnemonic.
void ShowWindowEnabled(HWND window, BOOL show) {
  if (!window) return;
  ShowWindow(window, show ? SW_SHOW : SW_HIDE);
  EnableWindow(window, show ? TRUE : FALSE);
}

void ShowDlgItem(HWND dialog, int id, BOOL show) { ShowWindowEnabled(GetDlgItem(dialog, id), show); }

// "Shown" is the control's own visible style, not the visibility of its window chain: while a
// dialog's WM_INITDIALOG runs the dialog itself is not shown yet, and its shown controls must
// still be enabled there. A hidden control is only ever disabled.
void EnableWindowIfShown(HWND window, BOOL enable) {
  if (!window) return;
  const bool shown = (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
  EnableWindow(window, enable && shown ? TRUE : FALSE);
}

void EnableDlgItemIfShown(HWND dialog, int id, BOOL enable) { EnableWindowIfShown(GetDlgItem(dialog, id), enable); }

BOOL DlgItemExists(HWND dialog, int id) { return IsWindow(GetDlgItem(dialog, id)); }

// An icon with no row in the table counts as off, like one whose row is not shown.
int IsInfoIconOff(void*, int controlId) {
  InfoIconEntry* row = FindInfoIconRow(GetInfoIconTable(), controlId);
  return (!row || !row->shown) ? 1 : 0;
}

// ---- texts ----

void UnfoldLineBreaks(LPWSTR text) {
  if (!text) return;
  for (WCHAR* p = text; p[0]; ++p)
    if (p[0] == u'\\' && p[1] == u'n') {
      // Backslash and n are two characters and so is their replacement, so the text is changed in
      // place and keeps its length.
      p[0] = u' ';
      p[1] = u'\n';
      ++p;
    }
}

void UnfoldLineBreaksCrLf(LPWSTR text) {
  if (!text) return;
  for (WCHAR* p = text; p[0]; ++p)
    if (p[0] == u'\\' && p[1] == u'n') {
      p[0] = u'\r';
      p[1] = u'\n';
      ++p;
    }
}

// The buffer is emptied first, so a missing table or a failed lock leaves an empty string. The
// entry is copied before the unlock, because it was looked up in the locked memory.
void CopyMessageEntry(HGLOBAL table, int entry, LPWSTR buffer, int count) {
  if (!buffer || count <= 0) return;
  buffer[0] = 0;
  LPWSTR locked = table ? static_cast<LPWSTR>(GlobalLock(table)) : nullptr;
  if (!locked) return;
  lstrcpynW(buffer, GetMessageTableEntry(locked, entry), count);
  GlobalUnlock(table);
}

// Appends a text as a new line and cuts it when the buffer is full. With size 10 and "abc"
// present, the line break brings the length to 5, leaving room for 4 characters and the
// terminator.
void AppendTextLine(LPWSTR buffer, int size, LPCWSTR text) {
  if (!buffer || size <= 0 || !text) return;
  // Terminating the last place bounds the length count that follows.
  buffer[size - 1] = 0;
  int used = lstrlenW(buffer);
  if (used > 0) {
    if (used + 1 >= size) return;
    lstrcpynW(buffer + used, u"\r\n", size - used);
    used = lstrlenW(buffer);
  }
  if (used + 1 < size) lstrcpynW(buffer + used, text, size - used);
}

void LoadCstMessageText(int entry, LPWSTR buffer, int count) {
  CopyMessageEntry(GetCstMessageStrTable(), entry, buffer, count);
  UnfoldLineBreaks(buffer);
}

// A value below 0x10000 is a string id, a larger one a pointer to a text, and 0 empties the
// control. The size is in bytes: 512 gives 256 characters, terminator included.
void SetDlgItemTextFromIdOrText(HWND dialog, int id, ULONG_PTR textOrId, int bufferBytes, int) {
  int chars = bufferBytes / static_cast<int>(sizeof(WCHAR));
  if (chars <= 0) return;
  // The memory is zeroed, so a string that cannot be loaded sets an empty text.
  LPWSTR buffer = static_cast<LPWSTR>(LocalAlloc(LPTR, (chars + 1) * sizeof(WCHAR)));
  if (!buffer) return;
  if (textOrId >= 0x10000)
    lstrcpynW(buffer, reinterpret_cast<LPCWSTR>(textOrId), chars);
  else if (textOrId != 0)
    LoadStringW(GetOwnModuleInst(), static_cast<UINT>(textOrId), buffer, chars);
  UnfoldLineBreaksCrLf(buffer);
  SetDlgItemTextW(dialog, id, buffer);
  LocalFree(buffer);
}

// A count of 0 gives 0, not 1. A terminator inside the count is not a space and also gives 0.
int IsAllSpaces(LPCWSTR text, int count) {
  if (!text || count == 0) return 0;
  for (int i = 0; i < count; ++i)
    if (text[i] != u' ') return 0;
  return 1;
}

// The caller's buffer must be writable: a text with a point is cut there and stays cut after the
// call. Null gives 0.
int ParseOptionNumberText(LPWSTR text) {
  if (!text) return 0;
  WCHAR* point = nullptr;
  bool minus = false;
  for (WCHAR* p = text; *p; ++p) {
    if (*p == u'.' && !point) point = p;
    if (*p == u'-') minus = true;
  }
  // A minus sign is taken to be the first character.
  LPCWSTR digits = minus ? text + 1 : text;
  int value;
  if (point) {
    // The integer part ends at the point; only the one character after it counts, and one
    // below "0" (the end of the text included) counts as "0". The text is never written
    // beyond its own terminator.
    WCHAR decimal = point[1];
    *point = 0;
    value = static_cast<int>(wcstol(digits, nullptr, 10));
    if (decimal >= u'0' && decimal <= u'9') value += decimal - u'0';
  } else {
    value = static_cast<int>(wcstol(digits, nullptr, 10));
  }
  return minus ? -value : value;
}

// The control's own text is the format and is replaced by the result, so the placeholders are gone
// after the first call. Texts are limited to 47 characters.
void FormatDlgItemText(HWND dialog, int id, int first, int second) {
  WCHAR format[48] = {};
  WCHAR out[48] = {};
  GetDlgItemTextW(dialog, id, format, 48);
  QxvCheckedFormat(out, 48, format, first, second);
  SetDlgItemTextW(dialog, id, out);
}
