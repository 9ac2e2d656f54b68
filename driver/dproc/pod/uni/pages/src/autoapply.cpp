// Automatic apply of imported settings: the paper settings reach the driver core's items, the
// sheet is told the page changed, hidden at the screen's corner and closed through its OK path.
#include "autoapply.h"

#include "commonuipush.h"
#include "prsht.h"
#include "winuser.h"

void AutoApplyOnInit(const PageContext* context, HWND window) {
  if (GetSheetKind(context) != kSheetKindDocument) return;
  DocDMode* doc = GetDocDMode(context);
  if (!doc || !doc->bAutoApply) return;
  PushPaperSettingsToCommonUi(window, context);
  HWND sheet = GetParent(window);
  SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
  MoveWindow(sheet, 0, 0, 1, 1, TRUE);
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
}

LRESULT PageHookAutoApply(HWND window, UINT message, WPARAM, const PageContext* context) {
  if (message == WM_INITDIALOG) AutoApplyOnInit(context, window);
  return 0;
}
