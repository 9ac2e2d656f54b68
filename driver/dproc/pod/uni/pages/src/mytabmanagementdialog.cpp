// "Dlg_MyTab_Management" (template 861), opened from the printer Settings page: whether My Tab is
// offered, whether the administrator's arrangement is shared, whether users may edit it and
// whether the guide is shown, the four management bytes of the printer's DevOption.
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "winuser.h"

namespace {

// Opening the dialog turns the DevOption bytes into ticks, and only IDOK turns the ticks back into
// bytes, so Cancel leaves the settings as they were. The PageContext arrives with WM_INITDIALOG
// and is kept in DWLP_USER for later commands. Clicks on the three boxes that others depend on run
// the enabling pass again. The table below pairs control ids with help ids and ends with 0, 0.
const DWORD kHelp[] = {IDC_MT_MngOpen, 8202, IDC_MT_MngShare, 8203, IDC_MT_MngEdit, 8204, IDC_MT_MngGuide, 8205, 0, 0};
constexpr DWORD kDialogHelp = 8201;

bool Ticked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Tick(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Sharing and editing follow the offer; the guide is the users' own only while they arrange
// their own My Tab (neither shared nor locked).
void ApplyDependencies(HWND dialog) {
  const bool open = Ticked(dialog, IDC_MT_MngOpen);
  EnableDlgItemIfShown(dialog, IDC_MT_MngShare, open);
  EnableDlgItemIfShown(dialog, IDC_MT_MngEdit, open);
  EnableDlgItemIfShown(dialog, IDC_MT_MngGuide,
                       open && !Ticked(dialog, IDC_MT_MngShare) && !Ticked(dialog, IDC_MT_MngEdit));
}

INT_PTR CALLBACK MyTabManagementDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  // The popup hook sees the message first; once it claims one, its answer is returned and no case
  // below runs.
  if (RunPopupDeviceHook(IDD_MY_TAB_MANAGEMENT, dialog, message, wParam, lParam, &answer)) return answer;
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      auto* context = reinterpret_cast<PageContext*>(lParam);
      ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
      ReplaceDlgDispString(dialog, g_Disp_Dlg_MyTab_Management);
      if (const DevOption* dev = GetDevOption(context)) {
        // Exactly 1 counts as ticked; another value shows as unticked and becomes 0 on OK.
        Tick(dialog, IDC_MT_MngOpen, dev->MT_MngOpen == 1);
        Tick(dialog, IDC_MT_MngShare, dev->MT_MngShare == 1);
        // This byte is stored the other way round: 0 is ticked, 1 is unticked. IDOK writes it with
        // the same inversion, so both places must change together.
        Tick(dialog, IDC_MT_MngEdit, dev->MT_MngEdit == 0);
        Tick(dialog, IDC_MT_MngGuide, dev->MT_MngGuide == 1);
      }
      // Has to follow the ticks, because the enabling is computed from them.
      ApplyDependencies(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_MT_MngOpen:
        case IDC_MT_MngShare:
        case IDC_MT_MngEdit:
          ApplyDependencies(dialog);
          return TRUE;
        case IDOK:
          // The ticks are read whether or not a box is enabled, so a box greyed out by the offer
          // still stores its state. Without a DevOption nothing is stored, yet the dialog closes
          // with IDOK.
          if (DevOption* dev = GetDevOption(context)) {
            dev->MT_MngOpen = Ticked(dialog, IDC_MT_MngOpen) ? 1 : 0;
            dev->MT_MngShare = Ticked(dialog, IDC_MT_MngShare) ? 1 : 0;
            dev->MT_MngEdit = Ticked(dialog, IDC_MT_MngEdit) ? 0 : 1;
            dev->MT_MngGuide = Ticked(dialog, IDC_MT_MngGuide) ? 1 : 0;
          }
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDHELP: ShowDriverHelp(dialog, HELP_CONTEXT, kDialogHelp); return TRUE;
      }
      return FALSE;
    }
    case WM_HELP:
      if (const auto* info = reinterpret_cast<const HELPINFO*>(lParam))
        ShowDriverHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(kHelp));
      return TRUE;
    case WM_CONTEXTMENU:
      ShowDriverHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(kHelp));
      return TRUE;
  }
  return FALSE;
}

// Nothing else here refers to the procedure: the constructor of the static object registers it by
// name during static initialisation.
struct RegisterMyTabManagement {
  RegisterMyTabManagement() { RegisterDialogProcedure("MyTabManagementDlgProc", MyTabManagementDlgProc); }
} g_registerMyTabManagement;

}  // namespace
