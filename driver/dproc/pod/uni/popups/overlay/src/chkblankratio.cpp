// The blank-page ratio dialog (template 3229) and the export that shows it. The dialog edits
// nothing; its OK and Cancel end it with their own ids.
#include "dlglaunch.h"
#include "exportdecl.h"
#include "pagecontext.h"
#include "winuser.h"

namespace {

INT_PTR CALLBACK ChkBlankRatioDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  const int id = LOWORD(wParam);
  if (id != IDOK && id != IDCANCEL) return FALSE;
  EndDialog(dialog, id);
  return TRUE;
}

struct RegisterChkBlankRatio {
  RegisterChkBlankRatio() { RegisterDialogProcedure("ChkBlankRatioDlgProc", ChkBlankRatioDlgProc); }
} g_registerChkBlankRatio;

}  // namespace

// Shown without a sheet, owned by the active window; answers the dialog's result.
extern "C" QXVUIPRC_EXPORT INT_PTR Popup_ChkBlankRatioDlg(const PageContext* context) {
  return RunChkBlankRatioDialog(GetActiveWindow(), reinterpret_cast<LPARAM>(context));
}
