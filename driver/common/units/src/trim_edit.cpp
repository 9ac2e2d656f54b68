/*
 * Cuts an edit field's text at the first character that is not a digit or an allowed minus or
 * point.
 */
#include "units.h"

#include <string>

#include "winuser.h"

void TrimEditToNumber(HWND dialog, int controlId, LPCWSTR text, BOOL allowMinus, BOOL allowPoint) {
  if (!text) return;
  size_t i = 0;
  for (; text[i]; ++i) {
    WCHAR c = text[i];
    bool ok = (c >= u'0' && c <= u'9') || (allowMinus && c == u'-') || (allowPoint && c == u'.');
    if (!ok) break;
  }
  // A text that passes whole is not written back, which leaves the caret where the user has it.
  if (!text[i]) return;
  std::u16string cut(text, i);
  SetDlgItemTextW(dialog, controlId, cut.c_str());
  // Replacing the text resets the selection, so the caret is put back at the cut.
  SendDlgItemMessageW(dialog, controlId, EM_SETSEL, (WPARAM)i, (LPARAM)i);
}
