/*
 * Small helpers for dialog procedures: they fetch the page context from the window, disable or
 * hide controls, answer owner-draw and help messages, and move values between packed fields and
 * LONG. ContextOf reads the DWLP_USER slot, so a dialog must store its context there before using
 * the tests that take one. Nothing here keeps state of its own.
 */
#include "cppages.h"

#include <cstdint>
#include <cstring>

#include "dlgcontrols.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "infoicons.h"
#include "monodriver.h"
#include "optiondisplay.h"
#include "popupframe.h"
#include "winformat.h"
#include "winuser.h"

namespace cppages {

PageContext* ContextOf(HWND window) { return reinterpret_cast<PageContext*>(GetWindowLongPtrW(window, DWLP_USER)); }

BOOL DeviceHook(LONG id, HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* answer) {
  return RunPopupDeviceHook(id, window, message, wParam, lParam, answer);
}

bool ReadOnly(PageContext* context) { return !CanChangeDocSettings(context); }
bool Mono(PageContext* context) { return IsMonoDriver(GetSheetPrinterHandle(context), nullptr) != FALSE; }

void Disable(HWND window, std::initializer_list<int> ids) {
  for (int id : ids) EnableDlgItemIfShown(window, id, FALSE);
}
void Hide(HWND window, std::initializer_list<int> ids) {
  for (int id : ids) ShowDlgItem(window, id, FALSE);
}

void ShowNumber(HWND window, int id, int value, bool eightDigits) {
  WCHAR text[16] = {};
  const QxvFormatArg arg = QxvArg(value);
  // With eightDigits 42 shows as 00000042, otherwise as 42; 16 characters also hold the longest
  // int, -2147483648, and its terminator.
  QxvCheckedFormatW(text, 16, eightDigits ? u"%08d" : u"%d", &arg, 1);
  SetDlgItemTextW(window, id, text);
}

BOOL Measure(LPARAM lParam, int (*heightOf)(UINT id)) {
  auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
  if (!item || item->CtlType != ODT_COMBOBOX) return FALSE;
  item->itemHeight = static_cast<UINT>(heightOf(item->CtlID));
  return TRUE;
}

BOOL ContextMenuHelp(HWND window, WPARAM wParam, LPARAM lParam, std::initializer_list<int> controls,
                     const DWORD* table) {
  const int over = GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
  for (int id : controls)
    if (id == over) return AnswerHelpMessage(WM_CONTEXTMENU, wParam, lParam, table);
  // TRUE counts as handled, so a click elsewhere brings up no help.
  return TRUE;
}

// A dialog procedure's own return value only says whether it handled the message, so the caller
// must also return TRUE for this result to count.
void Answer(HWND window, LRESULT value) { SetWindowLongPtrW(window, DWLP_MSGRESULT, value); }

// One byte reads unsigned, two bytes signed: FF gives 255, FF FF gives -1. Any size but 1 is taken
// as two bytes, and memcpy allows an unaligned field.
LONG ReadField(const void* field, size_t bytes) {
  if (bytes == 1) return *static_cast<const uint8_t*>(field);
  int16_t v;
  std::memcpy(&v, field, sizeof v);
  return v;
}
void WriteField(void* field, size_t bytes, LONG value) {
  if (bytes == 1) {
    *static_cast<uint8_t*>(field) = static_cast<uint8_t>(value);
    return;
  }
  // Only the low 16 bits are kept, so 65535 written here reads back as -1.
  const int16_t v = static_cast<int16_t>(value);
  std::memcpy(field, &v, sizeof v);
}

bool Registered(const void* row) { return static_cast<const BYTE*>(row)[OPTION_FLAG_OFFSET] != 0; }

}  // namespace cppages
