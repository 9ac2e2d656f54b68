// The user authentication dialog (158) of the Initialize page: the public user, or a named
// recipient with a password kept with the UI cipher.
#include <cstring>

#include "cipheredfield.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "editrules.h"
#include "infoicons.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "winuser.h"

namespace {

// The same two limits go to the input limit in Fill, the filter in Command and the check in Store,
// so a change here moves all three. The name buffer in Store adds one for the terminator, 81
// characters in all.
constexpr int kNameChars = 80;
constexpr int kPasswordChars = 64;

// Pairs of control id and help number, closed by 0, 0. The name and its partner control share one
// number.
const DWORD kHelp[] = {IDC_PublicUser, 13100, IDC_RecipientUser, 13110, IDC_RecipientUserName_PARTNER, 13120,
                       IDC_RecipientUserName, 13120, IDC_SecPassword, 13130, IDC_RecipientPassword, 13130,
                       IDC_HINT_IMAGE, DWORD(-1), IDC_HINT_TEXT, DWORD(-1), 1069, DWORD(-1), IDC_DEFAULT, 9510,
                       0, 0};
// Zero ends the list; the loop in Enable runs until it meets it.
const int kLocked[] = {IDC_PublicUser, IDC_RecipientUser, IDC_RecipientUserName, IDC_RecipientPassword, IDC_DEFAULT, 0};

HWND g_tooltip = nullptr;

// The result points into the document settings rather than holding a copy, so a store through it
// changes bytes and length there. It must not outlive doc.
CipheredField Password(DocDMode* doc) {
  return {doc->byRecipientPassword, static_cast<int>(sizeof doc->byRecipientPassword), &doc->nRecipientPasswordLen};
}

void ShowRadios(HWND dialog, const DocDMode* doc) {
  CheckRadioButton(dialog, IDC_PublicUser, IDC_RecipientUser, doc->bRecipientUser ? IDC_RecipientUser : IDC_PublicUser);
}

void Fill(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  LimitEditFieldText(dialog, nullptr, IDC_RecipientUserName, kNameChars);
  LimitEditFieldText(dialog, nullptr, IDC_RecipientPassword, kPasswordChars);
  ShowRadios(dialog, doc);
  SetDlgItemTextW(dialog, IDC_RecipientUserName, doc->szRecipientUserName);
  ShowCipheredField(dialog, IDC_RecipientPassword, GetSheetPrinterHandle(context), Password(doc));
}

// Without document settings the recipient fields count as off. The lock pass comes last and only
// disables, so a read-only sheet overrides the recipient choice.
void Enable(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  const BOOL recipient = doc && doc->bRecipientUser;
  EnableDlgItemIfShown(dialog, IDC_RecipientUserName, recipient);
  EnableDlgItemIfShown(dialog, IDC_RecipientPassword, recipient);
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

// The new choice is written before DoConstraints is asked, and the old one is kept to undo it. For
// example, going from public (0) to recipient (1) with an answer of 100 puts back 0 and redraws
// the radio buttons.
void ChangeUser(HWND dialog, PageContext* context, int clicked) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const uint8_t was = doc->bRecipientUser;
  doc->bRecipientUser = IsDlgButtonChecked(dialog, IDC_PublicUser) == BST_CHECKED ? 0 : 1;
  const LONG answer = DoConstraints(0, dialog, g_tooltip, clicked, -1, 0);
  if (answer == 100 || answer == 101) {
    doc->bRecipientUser = was;
    ShowRadios(dialog, doc);
  }
  // The comparison comes after a possible undo, so a refused change or a click on the button
  // already chosen does not mark the sheet as changed.
  if (doc->bRecipientUser != was) SendMessageW(GetParent(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
  Enable(dialog, context);
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // EN_UPDATE arrives before the edited text is drawn, so the filter acts before the user sees the
  // new text.
  if (code == EN_UPDATE && (id == IDC_RecipientUserName || id == IDC_RecipientPassword)) {
    FilterEditFieldOnUpdate(dialog, nullptr, id, 0, 0, 0, id == IDC_RecipientUserName ? kNameChars : kPasswordChars);
    return TRUE;
  }
  if (code == BN_CLICKED && (id == IDC_PublicUser || id == IDC_RecipientUser)) {
    ChangeUser(dialog, context, id);
    return TRUE;
  }
  return FALSE;
}

// Both fields are validated before the first write, so text that fails validation leaves the
// document as it was. With no document there is nothing to store and the result is TRUE.
BOOL Store(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return TRUE;
  if (!ValidateEditField(dialog, nullptr, IDC_RecipientUserName, 0, 0, 0, kNameChars) ||
      !ValidateEditField(dialog, nullptr, IDC_RecipientPassword, 0, 0, 0, kPasswordChars))
    return FALSE;
  // The buffer starts zeroed and is copied whole, so a short name leaves no remains of a longer
  // one. The document field must hold at least 81 characters.
  WCHAR name[kNameChars + 1] = {};
  GetDlgItemTextW(dialog, IDC_RecipientUserName, name, kNameChars + 1);
  std::memset(doc->szRecipientUserName, 0, sizeof doc->szRecipientUserName);
  std::memcpy(doc->szRecipientUserName, name, sizeof name);
  return StoreCipheredField(dialog, IDC_RecipientPassword, GetSheetPrinterHandle(context), Password(doc));
}

void Defaults(HWND dialog, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  doc->bRecipientUser = defaults->bRecipientUser;
  if (std::memcmp(doc->szRecipientUserName, defaults->szRecipientUserName, sizeof doc->szRecipientUserName) != 0)
    std::memcpy(doc->szRecipientUserName, defaults->szRecipientUserName, sizeof doc->szRecipientUserName);
  // Cipher bytes and length describe one value and are copied together; replacing just one would
  // leave a password that cannot be read back correctly.
  if (CipheredFieldDiffers(dialog, IDC_RecipientPassword, GetSheetPrinterHandle(context), defaults->byRecipientPassword,
                           defaults->nRecipientPasswordLen, sizeof defaults->byRecipientPassword)) {
    std::memcpy(doc->byRecipientPassword, defaults->byRecipientPassword, sizeof doc->byRecipientPassword);
    doc->nRecipientPasswordLen = defaults->nRecipientPasswordLen;
  }
}

// The entries are positional, so their order must follow PopupDescriptor. The shared popup
// procedure reaches this dialog's functions through this table.
const PopupDescriptor kUserAuthentication = {
    IDD_USER_AUTHENTICATION_SETTING, g_Disp_Dlg_UserAuthenticationSetting, kHelp, 13090, kLocked, &g_tooltip, FALSE,
    nullptr, nullptr, nullptr, 0, nullptr, Fill, Enable, Command, Store, Defaults,
};

}  // namespace

INT_PTR CALLBACK UserAuthenticationSettingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kUserAuthentication, dialog, message, wParam, lParam);
}

namespace {
// The constructor of the global object registers the procedure during static initialization. The
// string is the lookup name and differs from the C++ function name, so renaming the function must
// not alter it.
struct RegisterUserAuthentication {
  RegisterUserAuthentication() {
    RegisterDialogProcedure("UserAuthenticationSettingDlgProc", UserAuthenticationSettingDialogProc);
  }
} g_registerUserAuthentication;
}  // namespace
