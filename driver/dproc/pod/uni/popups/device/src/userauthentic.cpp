// "Dlg_AuthenticationSetting" (template 2171): the user name and password and the department
// name and password sent with every job, with Verify at the device. Opened from the Basic page
// with the page context, or at print start through Popup_UserAuthenticDlg with a pop-up
// parameter record that carries the job's blocks instead of a sheet.
#include <cstring>
#include <new>

#include "attach.h"
#include "authstore.h"
#include "devicerefresh.h"
#include "deviceoptions.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "editrules.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "modelmessages.h"
#include "modules.h"
#include "pagecontext.h"
#include "passwordfield.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "textfit.h"
#include "uicipher.h"
#include "userauthentic.h"
#include "winuser.h"

namespace {

// Runs the authentication dialog on a DocDMode block owned by its caller, either a property sheet
// or the export at the end. Open records which of the two it is, and TargetOf rebuilds the same
// set of pointers from that for each command, so the handlers seldom need to ask. Edits reach the
// block through StoreValues on OK, on Verify and before the server dialog opens, while the user
// choice is written at the click. Cancel therefore restores the whole block from the backup that
// Open made. ApplyEnabling must follow whatever changes the user choice or the device options.
constexpr int kUserNameChars = 80, kUserPasswordChars = 64;
constexpr int kDepartmentNameChars = 12, kDepartmentPasswordChars = 8, kDepartmentFilterCap = 80;
constexpr int kUserPasswordField = 81, kDepartmentPasswordField = 73;
constexpr int kVerifyDetailBytes = 260;
constexpr UINT kParentSettingsChanged = WM_USER + 104;
constexpr DWORD kHelpContext = 13002;
// The window property that holds the pop-up block; its presence is what tells pop-up mode from
// sheet mode.
const WCHAR kBlockProperty[] = u"QxvAuthenticPopupBlock";

// The pop-up block: what the export hands the dialog in place of a sheet.
struct AuthenticPopupBlock {
  PopupParam param;
  // The block as it was at opening, for Cancel. It has to live here because there is no sheet to
  // keep it in pop-up mode.
  DocDMode backup;
};

// The user-authentication kinds of the device's "DevUserAuthentication" option.
struct UserAuthRow {
  LPCSTR option;
  int kind;
  // Set when the kind also needs the model's InterimAuthenticSetting; without that the row counts
  // as kind 0.
  bool needsMiddleServerSwitch;
};
const UserAuthRow kUserAuthRows[] = {
    {"DevUserAuthentic_Engin", 1, false},
    {"DevUserAuthentic_GeneralSV", 2, false},
    {"DevUserAuthentic_InterSV", 3, true},
};
// The "AuthType" the per-user store takes for each kind (0 to 3).
const DWORD kStoredAuthType[] = {1, 3, 2, 4};

// Disabled when the sheet may not change document settings.
const int kValueControls[] = {IDC_UserAuthentication_M, IDC_PublicUser, IDC_RecipientUser,
                              IDC_RecipientUserName_PARTNER, IDC_RecipientUserName, IDC_RecipientPassword_2,
                              IDC_RecipientPassword, IDC_AccountTrack_M, IDC_DepartmentName_PARTNER,
                              IDC_DepartmentName, IDC_DepartmentPassword_3, IDC_DepartmentPassword_2, IDC_Verify};
// The user name and password controls with their captions. They are enabled together and moved
// together by CloseUpUserRows.
const int kUserValueControls[] = {IDC_RecipientUserName_PARTNER, IDC_RecipientUserName, IDC_RecipientPassword_2,
                                  IDC_RecipientPassword};
const int kTrackControls[] = {IDC_DepartmentName_PARTNER, IDC_DepartmentName, IDC_DepartmentPassword_3,
                              IDC_DepartmentPassword_2};

// Pairs of control id and help number, ended by a pair of zeros.
const DWORD kHelp[] = {IDD_AUTHENTICATION_SETTING, 13002, IDC_UserAuthentication_M, 13012, IDC_PublicUser, 13100,
                       IDC_RecipientUser, 13110, IDC_RecipientUserName_PARTNER, 13120, IDC_RecipientUserName, 13120,
                       IDC_RecipientPassword_2, 13130, IDC_RecipientPassword, 13130, IDC_AuthenticationSVSetting, 13132,
                       IDC_AccountTrack_M, 13032, IDC_DepartmentName_PARTNER, 13150, IDC_DepartmentName, 13150,
                       IDC_DepartmentPassword_3, 13160, IDC_DepartmentPassword_2, 13160, IDC_Verify, 13180,
                       IDC_SEPARATOR_LINE, static_cast<DWORD>(-1), 0, 0};

const PopupTraceControl kTrace[] = {
    {IDC_UserAuthentication_M, kClipGroup}, {IDC_AccountTrack_M, kClipGroup},
    {IDC_PublicUser, kClipRadio},           {IDC_RecipientUser, kClipRadio},
    {IDC_RecipientUserName_PARTNER, kClipText}, {IDC_RecipientPassword_2, kClipText},
    {IDC_DepartmentName_PARTNER, kClipText},    {IDC_DepartmentPassword_3, kClipText},
    {IDC_AuthenticationSVSetting, kClipButton}, {IDC_Verify, kClipButton},
    {IDOK, kClipButton}, {IDCANCEL, kClipButton}, {IDHELP, kClipButton}, {0, 0}};

// Made in Open, used by the constraint checks on a click and forgotten at WM_DESTROY. One variable
// serves the module, so it belongs to the dialog opened last.
HWND g_tooltip = nullptr;

// What the dialog works on, from the pop-up block or from the page context.
struct AuthenticTarget {
  PageContext* context;  // null in pop-up mode
  DocDMode* doc;
  DevOption* dev;
  HANDLE printer;
  DocDMode* backup;
  VxlkComRecord* record;
  LPARAM param;  // what the dialog was opened with, for the server dialog
};

// Nothing in the result is owned, and it is valid only while the dialog is open. Fields stay null
// when their source is missing, so users of doc, backup and record test them first.
AuthenticTarget TargetOf(HWND dialog) {
  AuthenticTarget t = {};
  if (auto* block = static_cast<AuthenticPopupBlock*>(GetPropW(dialog, kBlockProperty))) {
    const PopupParam& p = block->param;
    t.doc = reinterpret_cast<DocDMode*>(GetPopupParamItem(&p, 0));
    t.dev = reinterpret_cast<DevOption*>(GetPopupParamItem(&p, 1));
    // Item 2 is a pointer to the printer handle, not the handle itself, so it is read through
    // once.
    if (auto* holder = reinterpret_cast<const HANDLE*>(GetPopupParamItem(&p, 2))) t.printer = *holder;
    t.record = reinterpret_cast<VxlkComRecord*>(GetPopupParamItem(&p, 3));
    t.backup = &block->backup;
    t.param = reinterpret_cast<LPARAM>(&block->param);
    return t;
  }
  t.context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Without a page context there is nothing to look up; the caller gets a target with all fields
  // null.
  if (!t.context) return t;
  t.doc = GetDocDMode(t.context);
  t.dev = GetDevOption(t.context);
  t.printer = GetSheetPrinterHandle(t.context);
  t.backup = GetDialogBackupDMode(t.context);
  if (SheetUiState* ui = GetSheetUiState(t.context)) t.record = static_cast<VxlkComRecord*>(ui->pVxlkComRecord);
  t.param = reinterpret_cast<LPARAM>(t.context);
  return t;
}

const FeatureRecord& Model() {
  // Without a feature record this zeroed one is used, so all optional features read as absent and
  // callers need no null test.
  static const FeatureRecord none = {};
  const FeatureRecord* r = GetFeatureRecord();
  return r ? *r : none;
}

bool TrackOn(const DevOption* dev) { return AccountTrackOn(dev) != FALSE; }

// Both are needed: the model must offer the mode and the device must have it switched on.
bool HardSecurity(const DevOption* dev) { return Model().HardSecurityMode && dev && dev->nHardSecurityMode != 0; }

// Pop-up mode has no sheet that could forbid changes, so there it answers false.
bool ReadOnly(const AuthenticTarget& t) { return t.context && !CanChangeDocSettings(t.context); }

void EnableAll(HWND dialog, const int* ids, size_t n, bool on) {
  for (size_t i = 0; i < n; ++i) EnableDlgItemIfShown(dialog, ids[i], on ? TRUE : FALSE);
}
template <size_t N>
void EnableAll(HWND dialog, const int (&ids)[N], bool on) {
  EnableAll(dialog, ids, N, on);
}

// The order matters, because later steps override earlier ones: first the device's settings and
// the user choice, then hard security, which turns the user password off, and last the read-only
// state, which turns off everything in kValueControls.
void ApplyEnabling(HWND dialog, const AuthenticTarget& t) {
  const int kind = UserAuthenticationKind(t.dev);
  const bool track = TrackOn(t.dev);
  const bool users = kind != 0;
  EnableDlgItemIfShown(dialog, IDC_PublicUser, users);
  EnableDlgItemIfShown(dialog, IDC_RecipientUser, users);
  // Name and password can be entered only when the device authenticates users and the recipient
  // user is chosen, not the public one.
  EnableAll(dialog, kUserValueControls, users && t.doc && t.doc->bRecipientUser == 1);
  if (Model().AuthenticationServerSetting)
    EnableDlgItemIfShown(dialog, IDC_AuthenticationSVSetting, kind == 2 || kind == 3);
  else
    ShowDlgItem(dialog, IDC_AuthenticationSVSetting, FALSE);
  EnableAll(dialog, kTrackControls, track);
  if (Model().AuthenticationVerify) {
    // Verify needs both the configuration and the capability already held in the record, and at
    // least one kind of login to test.
    const bool cached = t.record && t.record->configurationHeld && t.record->capabilityHeld;
    EnableDlgItemIfShown(dialog, IDC_Verify, cached && (users || track));
  } else {
    ShowDlgItem(dialog, IDC_Verify, FALSE);
  }
  if (HardSecurity(t.dev)) {
    EnableDlgItemIfShown(dialog, IDC_RecipientPassword_2, FALSE);
    EnableDlgItemIfShown(dialog, IDC_RecipientPassword, FALSE);
  }
  if (ReadOnly(t)) EnableAll(dialog, kValueControls, false);
}

void ShowUserKind(HWND dialog, const DocDMode* doc) {
  CheckDlgButton(dialog, IDC_PublicUser, doc->bRecipientUser == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_RecipientUser, doc->bRecipientUser == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// With the public-user choice gone, the user rows move up to where the choice stood.
void CloseUpUserRows(HWND dialog) {
  // The rows keep their spacing because all move by one shift. With the choice at top 40 and the
  // rows at 70 and 95 the shift is 40 - 70 = -30, which gives 40 and 65.
  RECT target = {};
  GetDlgItemClientRect(dialog, IDC_PublicUser, &target);
  LONG highest = 0;
  bool first = true;
  for (int id : kUserValueControls) {
    RECT r = {};
    GetDlgItemClientRect(dialog, id, &r);
    // A caption and its edit may start at slightly different heights, so the smallest top of all
    // four controls is taken; first makes the initial 0 not count.
    if (first || r.top < highest) highest = r.top;
    first = false;
  }
  const LONG shift = target.top - highest;
  for (int id : kUserValueControls) {
    RECT r = {};
    GetDlgItemClientRect(dialog, id, &r);
    SetWindowPos(GetDlgItem(dialog, id), nullptr, r.left, r.top + shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  ShowDlgItem(dialog, IDC_PublicUser, FALSE);
  ShowDlgItem(dialog, IDC_RecipientUser, FALSE);
}

// The order matters: the mode must be recorded before TargetOf can work, and the backup must be
// taken before the block is changed.
void Open(HWND dialog, LPARAM param) {
  // The same parameter is either a pop-up record or a page context, and CheckPopupParam tells them
  // apart.
  if (PopupParam* p = CheckPopupParam(reinterpret_cast<void*>(param), 1)) {
    MarkPopupWindow(dialog);
    // Data slot 1 is where Popup_UserAuthenticDlg put the address of its block.
    SetPropW(dialog, kBlockProperty, GetPopupParamData(p, 1));
  } else {
    SetWindowLongPtrW(dialog, DWLP_USER, param);
  }
  const AuthenticTarget t = TargetOf(dialog);
  const bool popup = t.context == nullptr;
  const int kind = UserAuthenticationKind(t.dev);
  // The kind is always 0 to 3, so it can index the table directly; kind 1, for example, is stored
  // as 3. A new kind needs a new entry there.
  WriteAuthType(t.printer, CompanyNameText(), kStoredAuthType[kind]);
  DispHintControl(dialog, nullptr, IDD_AUTHENTICATION_SETTING);
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_AuthenticationSetting);
  if (popup) {
    WCHAR caption[DISP_TEXT_CHARS] = {}, whole[2 * DISP_TEXT_CHARS + 2] = {};
    GetDispStringByKey(g_Disp_Dlg_AuthenticationSetting, "Dlg_AuthenticationSetting", caption, DISP_TEXT_CHARS);
    LPCWSTR driver = GetDriverNameStatic(t.printer);
    // The driver name is cut to DISP_TEXT_CHARS - 1 characters, so that the space, the caption and
    // the terminator still fit in whole.
    lstrcpynW(whole, driver ? driver : u"", DISP_TEXT_CHARS);
    if (whole[0]) lstrcatW(whole, u" ");
    lstrcatW(whole, caption);
    SetWindowTextW(dialog, whole);
  }
  g_tooltip = CreateToolWnd(dialog);
  StoreInfoIconRects(dialog, GetInfoIconTable());
  // The constraints and the hints that go with them work on a page context, so pop-up mode leaves
  // them out.
  if (!popup) {
    DoConstraints(0, dialog, g_tooltip, 0, -1, 0);
    DispHintControl(dialog, t.context, IDD_AUTHENTICATION_SETTING);
  }
  LimitEditFieldText(dialog, nullptr, IDC_RecipientUserName, kUserNameChars);
  LimitEditFieldText(dialog, nullptr, IDC_RecipientPassword, kUserPasswordChars);
  LimitEditFieldText(dialog, nullptr, IDC_DepartmentName, kDepartmentNameChars);
  LimitEditFieldText(dialog, nullptr, IDC_DepartmentPassword_2, kDepartmentPasswordChars);
  // With no block to edit the dialog still opens, but unfilled; the handlers accept a null doc as
  // well.
  if (!t.doc) return;
  // This must stay ahead of the forced user choice below, so that Cancel brings back the value the
  // caller passed in.
  if (t.backup) std::memcpy(t.backup, t.doc, sizeof(DocDMode));
  if (!Model().PublicUserAuthentication) {
    // Without a public user the recipient user is the one choice left, so the block is made to
    // agree with the radio buttons about to be hidden.
    t.doc->bRecipientUser = 1;
    CloseUpUserRows(dialog);
  }
  ShowUserKind(dialog, t.doc);
  SetDlgItemTextW(dialog, IDC_RecipientUserName, t.doc->szRecipientUserName);
  SetDlgItemTextW(dialog, IDC_DepartmentName, t.doc->szDepartmentName);
  // At print start the password edits begin empty; on the sheet the stored passwords are
  // deciphered into them.
  if (popup) {
    SetDlgItemTextW(dialog, IDC_RecipientPassword, u"");
    SetDlgItemTextW(dialog, IDC_DepartmentPassword_2, u"");
  } else {
    ShowPasswordPlain(t.printer, dialog, IDC_RecipientPassword, t.doc->byRecipientPassword, kUserPasswordField,
                      t.doc->nRecipientPasswordLen);
    ShowPasswordPlain(t.printer, dialog, IDC_DepartmentPassword_2, t.doc->byDepartmentPassword,
                      kDepartmentPasswordField, t.doc->nDepartmentPasswordLen);
  }
  ApplyEnabling(dialog, t);
  if (popup) CenterWindowOnDesktop(dialog);
  // A model without user authentication keeps only the department part, so the user section is
  // hidden after everything has been filled and enabled.
  if (!Model().UserAuthentication_M)
    for (int id : {IDC_UserAuthentication_M, IDC_PublicUser, IDC_RecipientUser, IDC_RecipientUserName_PARTNER,
                   IDC_RecipientUserName, IDC_RecipientPassword_2, IDC_RecipientPassword, IDC_AuthenticationSVSetting})
      ShowDlgItem(dialog, id, FALSE);
}

// Checks just the fields that are in use, so leftover text in a disabled field cannot block OK or
// Verify. The user part needs a device with user authentication and the recipient user chosen; the
// department part needs account track.
bool Checks(HWND dialog, const AuthenticTarget& t) {
  const int kind = UserAuthenticationKind(t.dev);
  if (t.doc && t.doc->bRecipientUser == 1 && kind != 0) {
    if (!ValidateEditField(dialog, nullptr, IDC_RecipientUserName, 0, 0, 0, kUserNameChars)) return false;
    // With hard security the password edit is disabled, so the user could not correct it and it is
    // not checked.
    if (!HardSecurity(t.dev) && !ValidateEditField(dialog, nullptr, IDC_RecipientPassword, 0, 0, 0, kUserPasswordChars))
      return false;
  }
  if (TrackOn(t.dev)) {
    if (!ValidateEditField(dialog, nullptr, IDC_DepartmentName, 0, 0, 0, kDepartmentNameChars)) return false;
    if (!ValidateEditField(dialog, nullptr, IDC_DepartmentPassword_2, 0, 0, 0, kDepartmentPasswordChars)) return false;
  }
  return true;
}

// The four values into the private block; FALSE (nothing more stored, the dialog stays open)
// when a password cannot be enciphered into its field.
bool StoreValues(HWND dialog, const AuthenticTarget& t) {
  DocDMode* doc = t.doc;
  // Without a block there is nothing to store, and true lets OK go on to close the dialog.
  if (!doc) return true;
  // The names are read into local buffers and reach the block only after both passwords have been
  // stored. If the second password fails, the first one is already in the block; Cancel still
  // undoes it.
  WCHAR name[kUserNameChars + 1] = {};
  GetDlgItemTextW(dialog, IDC_RecipientUserName, name, kUserNameChars + 1);
  WCHAR department[kDepartmentNameChars + 1] = {};
  GetDlgItemTextW(dialog, IDC_DepartmentName, department, kDepartmentNameChars + 1);
  // One byte of the field is kept for the terminator, so at most 80 characters are read for a
  // field of 81.
  if (!StorePasswordCipher(t.printer, dialog, IDC_RecipientPassword, kUserPasswordField - 1, doc->byRecipientPassword,
                           kUserPasswordField, &doc->nRecipientPasswordLen))
    return false;
  if (!StorePasswordCipher(t.printer, dialog, IDC_DepartmentPassword_2, kDepartmentPasswordField - 1,
                           doc->byDepartmentPassword, kDepartmentPasswordField, &doc->nDepartmentPasswordLen))
    return false;
  std::memset(doc->szRecipientUserName, 0, sizeof doc->szRecipientUserName);
  // The local array is zeroed before the read, so the copy carries the terminator and leaves no
  // rest of an older, longer name.
  std::memcpy(doc->szRecipientUserName, name, sizeof name);
  std::memset(doc->szDepartmentName, 0, sizeof doc->szDepartmentName);
  std::memcpy(doc->szDepartmentName, department, sizeof department);
  return true;
}

void Ok(HWND dialog, const AuthenticTarget& t) {
  if (!Checks(dialog, t)) return;
  // Hidden radio buttons fit in too: with the public-user choice gone it is not checked, so the
  // value stays 1 as Open set it.
  if (t.doc) t.doc->bRecipientUser = IsDlgButtonChecked(dialog, IDC_PublicUser) == BST_CHECKED ? 0 : 1;
  // On failure the dialog stays open, and StorePasswordCipher has already shown the message.
  if (!StoreValues(dialog, t)) return;
  EndDialog(dialog, IDOK);
}

void Cancel(HWND dialog, const AuthenticTarget& t) {
  // The whole block goes back, which also undoes what Verify or the server dialog's opening stored
  // and any user choice clicked meanwhile.
  if (t.doc && t.backup) std::memcpy(t.doc, t.backup, sizeof(DocDMode));
  EndDialog(dialog, IDCANCEL);
}

void Verify(HWND dialog, const AuthenticTarget& t) {
  // The login test reads the names and passwords from the block and not from the controls, so they
  // are checked and stored first. They stay in the block until OK or Cancel.
  if (!Checks(dialog, t) || !StoreValues(dialog, t)) return;
  char detail[kVerifyDetailBytes] = {};
  const int result = VerifyDeviceLogin(dialog, t.printer, t.record, t.dev, t.doc, detail, kVerifyDetailBytes, FALSE);
  // An empty detail is passed as null, so the message is asked for without one.
  LPCWSTR text = GetModelMessage(result, detail[0] ? detail : nullptr);
  LPCWSTR caption = GetModelMessageById(kMsgCaptionInformation);
  MessageBoxW(GetActiveWindow(), text ? text : u"", caption ? caption : u"", MB_OK | MB_ICONINFORMATION);
}

void NotifyParent(HWND dialog) {
  // Tells the parent window that a setting changed, with this dialog as the sender.
  SendMessageW(GetParent(dialog), kParentSettingsChanged, reinterpret_cast<WPARAM>(dialog), 0);
}

void ClickUserKind(HWND dialog, const AuthenticTarget& t, int id) {
  if (!t.doc) return;
  // The new choice is written before the constraints run, so that they judge the state it would
  // lead to; old is kept to take it back.
  const BYTE old = t.doc->bRecipientUser;
  t.doc->bRecipientUser = id == IDC_PublicUser ? 0 : 1;
  if (t.context) {
    const LONG answer = DoConstraints(0, dialog, g_tooltip, id, -1, 0);
    // Either answer takes the choice back, and the radio buttons have to follow because the click
    // has already changed them.
    if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
      t.doc->bRecipientUser = old;
      ShowUserKind(dialog, t.doc);
    }
    DispHintControl(dialog, t.context, IDD_AUTHENTICATION_SETTING);
  }
  // Compared after a possible step back, so neither a refused choice nor a click on the button
  // already chosen reaches the parent.
  if (t.doc->bRecipientUser != old) NotifyParent(dialog);
  ApplyEnabling(dialog, t);
}

void OpenServerDialog(HWND dialog, const AuthenticTarget& t) {
  // What is typed so far goes into the block first, since the server dialog gets the same
  // parameter and so works on the same data. The field checks are left to OK and Verify.
  if (!StoreValues(dialog, t)) return;
  if (RunAuthenticationSVSettingDialog(dialog, t.param) == IDOK) NotifyParent(dialog);
  // Done whatever the answer was, so the controls match the device options as they stand after the
  // server dialog.
  ApplyEnabling(dialog, t);
}

void Help(HWND dialog, const AuthenticTarget& t) {
  ShowPopupHelpOrTrace(dialog, t.printer, kHelpContext, "User Authentication/Account Track Dialog", kTrace);
}

BOOL Command(HWND dialog, int id, int code) {
  const AuthenticTarget t = TargetOf(dialog);
  // EN_UPDATE arrives before the edit redraws, so unwanted input can be filtered out before it
  // shows. Edits outside the table are left alone.
  if (code == EN_UPDATE) {
    const struct {
      int id, cap;
    } caps[] = {{IDC_RecipientUserName, kUserNameChars},
                {IDC_RecipientPassword, kUserPasswordChars},
                {IDC_DepartmentName, kDepartmentFilterCap},
                {IDC_DepartmentPassword_2, kDepartmentPasswordChars}};
    for (const auto& c : caps)
      if (c.id == id) {
        FilterEditFieldOnUpdate(dialog, nullptr, id, 0, 0, 0, c.cap);
        return TRUE;
      }
    return FALSE;
  }
  // Enter and Escape come as IDOK and IDCANCEL with code 0, which equals BN_CLICKED, so they pass
  // this test as well.
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDOK: Ok(dialog, t); return TRUE;
    case IDCANCEL: Cancel(dialog, t); return TRUE;
    case IDHELP: Help(dialog, t); return TRUE;
    case IDC_Verify: Verify(dialog, t); return TRUE;
    case IDC_AuthenticationSVSetting: OpenServerDialog(dialog, t); return TRUE;
    case IDC_PublicUser:
    case IDC_RecipientUser: ClickUserKind(dialog, t, id); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

// Any selected value other than "DevAccountTrack_Dis" counts as on. Without a device record or a
// selected value the answer is off.
BOOL AccountTrackOn(const DevOption* dev) {
  LPCSTR value = dev ? SelectedDeviceOptionValue(GetDeviceOptionTable(), dev, "DevAccountTrack") : nullptr;
  return value && std::strcmp(value, "DevAccountTrack_Dis") != 0;
}

// Answers 0 for no device record, no selection, an unknown value, or a kind the model does not
// support. "DevUserAuthentic_InterSV", for example, gives 3 with InterimAuthenticSetting and 0
// without it.
int UserAuthenticationKind(const DevOption* dev) {
  LPCSTR value = dev ? SelectedDeviceOptionValue(GetDeviceOptionTable(), dev, "DevUserAuthentication") : nullptr;
  if (!value) return 0;
  for (const UserAuthRow& row : kUserAuthRows)
    if (std::strcmp(value, row.option) == 0)
      return !row.needsMiddleServerSwitch || Model().InterimAuthenticSetting ? row.kind : 0;
  return 0;
}

INT_PTR CALLBACK AuthenticationSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  // The hook comes first and can take over any message, WM_INITDIALOG included; its answer is then
  // final.
  if (RunPopupDeviceHook(IDD_AUTHENTICATION_SETTING, dialog, message, wParam, lParam, &answer)) return answer;
  switch (message) {
    case WM_INITDIALOG: Open(dialog, lParam); return TRUE;
    case WM_COMMAND: return Command(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_DRAWITEM: return DrawInfoIconItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kHelp);
    case WM_DESTROY:
      // The property points into a block that the export frees after the dialog ends, so it is
      // removed while the window still exists. In sheet mode there is none to remove.
      RemovePropW(dialog, kBlockProperty);
      g_tooltip = nullptr;
      return FALSE;
    default: return FALSE;
  }
}

QXVUIPRC_EXPORT INT_PTR Popup_UserAuthenticDlg(const UserAuthenticArgs* args) {
  auto* block = new (std::nothrow) AuthenticPopupBlock();
  if (!block) return 5;
  InitPopupParam(&block->param, 1, 4);
  // The block refers to itself through its own parameter record, so Open can get from the record
  // it receives to the backup beside it.
  SetPopupParamData(&block->param, 1, block);
  if (args) {
    SetPopupParamItem(&block->param, 0, reinterpret_cast<DWORD_PTR>(args->block));
    SetPopupParamItem(&block->param, 1, reinterpret_cast<DWORD_PTR>(args->devOption));
    SetPopupParamItem(&block->param, 2, reinterpret_cast<DWORD_PTR>(args->printerHolder));
    SetPopupParamItem(&block->param, 3, reinterpret_cast<DWORD_PTR>(args->record));
  }
  // The call is modal: it returns after the dialog has closed, so the block outlives all uses the
  // dialog makes of it.
  const INT_PTR result = MyDialogBox(GetDlgResInst(), GetActiveWindow(), IDD_AUTHENTICATION_SETTING,
                                     AuthenticationSettingDlgProc, reinterpret_cast<LPARAM>(&block->param));
  // The backup is a full copy of the job's block with its password fields, so it is cleared before
  // the memory is given back.
  WipeSecret(block, sizeof *block);
  delete block;
  return result;
}

namespace {
struct RegisterUserAuthentic {
  // The constructor of the static object below runs when the module loads, so the procedure is
  // registered under its name before a dialog is opened.
  RegisterUserAuthentic() { RegisterDialogProcedure("AuthenticationSettingDlgProc", AuthenticationSettingDlgProc); }
} g_registerUserAuthentic;
}  // namespace
