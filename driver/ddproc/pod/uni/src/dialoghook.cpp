// The dialog hook QXVUIPRC's property pages and pop-ups offer every message to first: the
// colour-setting dialogs are run here, and the Device Option page's media-type button opens the
// paper-source tray dialog of the model's variant.
#include "colordialogs.h"
#include "ddprocexport.h"
#include "ddprocstate.h"
#include "dialogtables.h"
#include "dialoghook.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_pages.h"
#include "qxvlibws_ids_popups.h"
#include "traydialog.h"
#include "uiservices.h"

namespace {

typedef INT_PTR (*MyDialogBoxFn)(HINSTANCE module, HWND owner, int templateId, DLGPROC proc, LPARAM param);

struct TrayVariant {
  LONG dialogType;  // "Dlg_MediaType"
  int templateId;
  DLGPROC proc;
};
const TrayVariant kTrayVariants[] = {
    {1, IDD_PAPER_SOURCE_TRAY_SETTING, PaperSourceTrayDlgProc},
    {2, IDD_PAPER_SOURCE_TRAY_SETTING_2, PaperSourceTrayDlgProc_T2},
    {3, IDD_PAPER_SOURCE_TRAY_SETTING_3, PaperSourceTrayDlgProc_T3},
    {4, IDD_PAPER_SOURCE_TRAY_SETTING_4, PaperSourceTrayDlgProc_T4},
};

}  // namespace

const TrayVariantChoice ChooseTrayVariant(const FeatureRecord* record) {
  if (!record) return {0, nullptr};
  for (const TrayVariant& v : kTrayVariants)
    if (v.dialogType == record->Dlg_MediaType) return {v.templateId, v.proc};
  return {0, nullptr};
}

void RunMediaTypeButton(HWND page) {
  const PageContext* context = reinterpret_cast<const PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
  if (!context) return;
  const std::u16string path = UiLibraryPath();
  HMODULE ui = path.empty() ? nullptr : LoadLibraryW(path.c_str());
  if (!ui) return;
  auto open = reinterpret_cast<MyDialogBoxFn>(GetProcAddress(ui, "MyDialogBox"));
  const TrayVariantChoice choice = ChooseTrayVariant(GetDDProcRecord());
  if (open && choice.proc &&
      open(GetDialogTemplateModule(), page, choice.templateId, choice.proc, reinterpret_cast<LPARAM>(context)) == IDOK)
    SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  FreeLibrary(ui);
}

QXVDDPRC_EXPORT LRESULT DDProc_DlgProc(LONG dialogId, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       BOOL* handled) {
  if (IsColorSettingDialog(dialogId)) return ColorSettingDlgProc(dialogId, window, message, wParam, lParam, handled);
  // The page's own procedure also sees the click: the flag stays as it was.
  if (dialogId == IDP_DEVICE_OPTION && message == WM_COMMAND && wParam == IDC_MediaTypeInfoSetting)
    RunMediaTypeButton(window);
  return 0;
}
