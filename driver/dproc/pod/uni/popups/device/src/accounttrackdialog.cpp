// The account track dialog (160) of the Initialize page: the department name and its password,
// kept with the UI cipher.
#include <cstring>

#include "cipheredfield.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "editrules.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "winuser.h"

namespace {

// Supplies the callbacks that the shared popup procedure runs for this dialog, bound together in
// one descriptor. They work on the document block of the page context: Fill loads the edits from
// it, Store writes them back, and Defaults copies the default values into it. The name is kept as
// plain text, while the password passes through the cipher helpers on every read and write. A
// static object registers the procedure by name.
constexpr int kNameChars = 12;
constexpr int kPasswordChars = 8;

// Pairs of control and help number, closed by a pair of zeros; -1 marks a control without help.
const DWORD kHelp[] = {IDC_DepartmentName_PARTNER, 13150, IDC_DepartmentName, 13150, IDC_SecPassword, 13160,
                       IDC_DepartmentPassword_2, 13160, IDC_HINT_IMAGE, DWORD(-1), IDC_HINT_TEXT, DWORD(-1),
                       1069, DWORD(-1), IDC_DEFAULT, 9510, 0, 0};
// Ends with 0, which the loop in Enable relies on to stop.
const int kLocked[] = {IDC_DepartmentName_PARTNER, IDC_DepartmentName, IDC_SecPassword, IDC_DepartmentPassword_2,
                       IDC_DEFAULT, 0};

HWND g_tooltip = nullptr;

// Holds pointers into the document block, not a copy, so storing through it changes the block
// directly.
CipheredField Password(DocDMode* doc) {
  return {doc->byDepartmentPassword, static_cast<int>(sizeof doc->byDepartmentPassword), &doc->nDepartmentPasswordLen};
}

void Fill(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  LimitEditFieldText(dialog, nullptr, IDC_DepartmentName, kNameChars);
  LimitEditFieldText(dialog, nullptr, IDC_DepartmentPassword_2, kPasswordChars);
  SetDlgItemTextW(dialog, IDC_DepartmentName, doc->szDepartmentName);
  ShowCipheredField(dialog, IDC_DepartmentPassword_2, GetSheetPrinterHandle(context), Password(doc));
}

void Enable(HWND dialog, PageContext* context) {
  // Only ever disables; nothing here enables the controls again.
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

BOOL Command(HWND dialog, PageContext*, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // EN_UPDATE comes before the edit redraws, so unwanted characters are filtered before they are
  // seen.
  if (code == EN_UPDATE && (id == IDC_DepartmentName || id == IDC_DepartmentPassword_2)) {
    FilterEditFieldOnUpdate(dialog, nullptr, id, 0, 0, 0, id == IDC_DepartmentName ? kNameChars : kPasswordChars);
    return TRUE;
  }
  return FALSE;
}

BOOL Store(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return TRUE;
  // Both edits are checked before anything is written, so a refused text leaves the block as it
  // was.
  if (!ValidateEditField(dialog, nullptr, IDC_DepartmentName, 0, 0, 0, kNameChars) ||
      !ValidateEditField(dialog, nullptr, IDC_DepartmentPassword_2, 0, 0, 0, kPasswordChars))
    return FALSE;
  WCHAR name[kNameChars + 1] = {};
  GetDlgItemTextW(dialog, IDC_DepartmentName, name, kNameChars + 1);
  // The whole field is cleared first so that no rest of a longer old name stays behind the new
  // one. The copy takes 13 characters, the twelve of the limit and the terminator.
  std::memset(doc->szDepartmentName, 0, sizeof doc->szDepartmentName);
  std::memcpy(doc->szDepartmentName, name, sizeof name);
  return StoreCipheredField(dialog, IDC_DepartmentPassword_2, GetSheetPrinterHandle(context), Password(doc));
}

void Defaults(HWND dialog, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // lstrcmpW compares by locale rules and can call different strings equal, so the lengths are
  // compared as well.
  if (lstrlenW(doc->szDepartmentName) != lstrlenW(defaults->szDepartmentName) ||
      lstrcmpW(doc->szDepartmentName, defaults->szDepartmentName) != 0)
    std::memcpy(doc->szDepartmentName, defaults->szDepartmentName, sizeof doc->szDepartmentName);
  // Compares the default with what is typed in the edit, not with the stored cipher. The bytes and
  // their length are copied together, as neither can be deciphered without the other.
  if (CipheredFieldDiffers(dialog, IDC_DepartmentPassword_2, GetSheetPrinterHandle(context),
                           defaults->byDepartmentPassword, defaults->nDepartmentPasswordLen,
                           sizeof defaults->byDepartmentPassword)) {
    std::memcpy(doc->byDepartmentPassword, defaults->byDepartmentPassword, sizeof doc->byDepartmentPassword);
    doc->nDepartmentPasswordLen = defaults->nDepartmentPasswordLen;
  }
}

const PopupDescriptor kAccountTrack = {
    IDD_ACCOUNT_TRACK_SETTING, g_Disp_Dlg_AccountTrackSetting, kHelp, 13140, kLocked, &g_tooltip, FALSE,
    nullptr, nullptr, nullptr, 0, nullptr, Fill, Enable, Command, Store, Defaults,
};

}  // namespace

INT_PTR CALLBACK AccountTrackSettingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kAccountTrack, dialog, message, wParam, lParam);
}

namespace {
// The constructor runs at start-up, before any dialog can be looked up. The registered string
// differs from the function's name, so renaming one does not rename the other.
struct RegisterAccountTrack {
  RegisterAccountTrack() { RegisterDialogProcedure("AccountTrackSettingDlgProc", AccountTrackSettingDialogProc); }
} g_registerAccountTrack;
}  // namespace
