// The Initialize page (page 161, template 161): user authentication, account track and e-mail
// notification turned on or off, the four-digit department password, and the three dialogs
// that set them up. No sheet of this driver adds the page; it is exported with the others.
// The department password lies in the document block as plain ANSI text (a fixed layout the
// print path reads); its edit masks it.
#include <cstdlib>
#include <cstring>

#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "exportdecl.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "mytabservices.h"
#include "pagecontext.h"
#include "pageframe.h"
#include "previewpane.h"
#include "qxvlibws_ids.h"
#include "uicipher.h"
#include "winuser.h"

namespace {

// Maps three check boxes and a four-character password edit onto the document block and opens the
// dialogs behind the page's buttons. RunPageProcedure receives the messages together with
// kInitializePage, whose entries point at the functions below. A click on a switch goes from
// Command to ChangeSwitch, which hands the byte with its store and show functions to the common
// change protocol, while typing in the edit is stored by PasswordEdited. Validate checks the
// password and then stores the controls once more. Enable reads the document block, not the check
// boxes, so a value must be stored before it runs.
constexpr LONG kPageId = IDP_INITIALIZE;
constexpr int kPasswordChars = 4;
constexpr int kLowestPassword = 2;
constexpr int kHighestPassword = 9999;

// Filled by Initialise when the page is not hosted on My Tab. The descriptor keeps the address of
// this variable, since the window is created long after the descriptor.
HWND g_tooltip = nullptr;

constexpr int kLocked[] = {1235, 1123, 1130, 1201, 1132, 1133, 1134, IDC_UserAuthentication,
                           IDC_UserAuthenticationSetting, IDC_AccountTrack, IDC_AccountTrackSetting,
                           IDC_DepartmentPassword, IDC_EmailNotify, IDC_EmailNotificationSetting, IDC_VersionInfo,
                           1032, 0};
constexpr HelpContextRow kHelp[] = {
    {1199, DWORD(-1)}, {1235, DWORD(-1)}, {1123, DWORD(-1)}, {1131, 9570},      {1132, 9570},
    {1133, 9580},      {1134, 9590},      {1069, DWORD(-1)}, {1866, 13010},     {1867, 13020},
    {1229, 13030},     {1220, 13040},     {1868, 13050},     {1875, 13050},     {1869, 13050},
    {1218, 13060},     {1233, 13070},     {1135, DWORD(-1)}, {1865, 13080},     {1074, DWORD(-1)},
    {1015, DWORD(-1)}, {1016, DWORD(-1)}, {1201, 9520},      {1130, 11000},     {1032, 9510},
    {0, 0}};

// The three switches and their document bytes.
struct Switch {
  int control;
  size_t offset;
};
// The fields must be one byte wide, because FieldOf turns the offset into a BYTE pointer and
// ChangeSwitch gives a size of 1. Enable and ApplyDefaults name the fields themselves, so a new
// row here needs matching lines there.
constexpr Switch kSwitches[] = {
    {IDC_UserAuthentication, offsetof(DocDMode, bUserAuthReady)},
    {IDC_AccountTrack, offsetof(DocDMode, bAccountTrackReady)},
    {IDC_EmailNotify, offsetof(DocDMode, bEmailNotify)},
};

// The dialogs of the page's buttons.
struct Launch {
  int control;
  INT_PTR (*run)(HWND owner, LPARAM param);
};
constexpr Launch kLaunches[] = {
    {IDC_UserAuthenticationSetting, RunUserAuthenticationSettingDialog},
    {IDC_AccountTrackSetting, RunAccountTrackSettingDialog},
    {IDC_EmailNotificationSetting, RunEmailAddressSettingDialog},
};

constexpr int kMyTabControls[] = {IDC_UserAuthentication, IDC_UserAuthenticationSetting, IDC_AccountTrack,
                                  IDC_AccountTrackSetting, IDC_DepartmentPassword_PARTNER, IDC_DepartmentPassword,
                                  IDC_DepartmentPassword_PARTNER2, IDC_EmailNotify, IDC_EmailNotificationSetting};

const Switch* FindSwitch(LONG control) {
  for (const Switch& s : kSwitches)
    if (s.control == control) return &s;
  return nullptr;
}

// Answers null when the context has no document block; StoreSwitch, ShowSwitch and ChangeSwitch
// rely on that to do nothing.
BYTE* FieldOf(PageContext* context, const Switch& s) {
  DocDMode* doc = GetDocDMode(context);
  return doc ? reinterpret_cast<BYTE*>(doc) + s.offset : nullptr;
}

void StoreSwitch(HWND window, PageContext* context, LONG control) {
  if (const Switch* s = FindSwitch(control))
    if (BYTE* field = FieldOf(context, *s)) StoreCheckToField(window, control, field, 1);
}
void ShowSwitch(HWND window, PageContext* context, LONG control) {
  if (const Switch* s = FindSwitch(control))
    if (const BYTE* field = FieldOf(context, *s)) ShowFieldAsCheck(window, control, field, 1);
}

// The department password of the edit, ANSI, at most four characters.
void ReadPassword(HWND window, char* text) {
  // The caller's buffer must hold five bytes. All five are cleared first, so the bytes behind a
  // short password are zero and PasswordEdited can compare and copy the full width: "12" gives
  // '1', '2', 0, 0, 0.
  std::memset(text, 0, kPasswordChars + 1);
  WCHAR wide[kPasswordChars + 1] = {};
  GetDlgItemTextW(window, IDC_DepartmentPassword, wide, kPasswordChars + 1);
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, kPasswordChars + 1, nullptr, nullptr);
  text[kPasswordChars] = 0;
  WipeSecret(wide, sizeof wide);
}

void ShowPassword(HWND window, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  char text[kPasswordChars + 1] = {};
  // Four bytes go into a zeroed buffer of five, so the text ends in a zero whatever follows the
  // password in the document block.
  std::memcpy(text, doc->szDeptPassword, kPasswordChars);
  WCHAR wide[kPasswordChars + 1] = {};
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, kPasswordChars + 1);
  SetDlgItemTextW(window, IDC_DepartmentPassword, wide);
  WipeSecret(text, sizeof text);
  WipeSecret(wide, sizeof wide);
}

// Whether the field's text passes: empty, or four characters read as a number from 2 to 9999.
bool PasswordAccepted(const char* text) {
  // The length is tested before the number, so "12" fails although 12 lies in the range. "0001"
  // has four characters but reads as 1 and fails, "0002" is the lowest that passes, and letters
  // such as "abcd" read as 0 and fail.
  if (!text[0]) return true;
  if (std::strlen(text) < static_cast<size_t>(kPasswordChars)) return false;
  const int value = std::atoi(text);
  return value >= kLowestPassword && value <= kHighestPassword;
}

void ShowValues(HWND window, PageContext* context) {
  ShowPassword(window, context);
  for (const Switch& s : kSwitches) ShowSwitch(window, context, s.control);
}

void Enable(HWND window, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  EnableDlgItemIfShown(window, IDC_UserAuthenticationSetting, doc->bUserAuthReady != 0);
  EnableDlgItemIfShown(window, IDC_AccountTrackSetting, doc->bAccountTrackReady != 0);
  EnableDlgItemIfShown(window, IDC_DepartmentPassword, doc->bAccountTrackReady != 0);
  EnableDlgItemIfShown(window, IDC_EmailNotificationSetting, doc->bEmailNotify != 0);
  UpdatePrinterInfoButton(window, context);
  // Locking comes after the enabling, so the lines above cannot undo what it does to the same
  // controls.
  LockPageControls(window, context, kLocked);
}

void Initialise(HWND window, PageContext* context) {
  CollectMyTabGroupRects(window, context, kPageId);
  if (!IsPageHostedOnMyTab(context)) {
    g_tooltip = CreateToolWnd(window);
    StoreInfoIconRects(window, GetInfoIconTable());
  }
  SendEditLimitText(window, IDC_DepartmentPassword, kPasswordChars);
  DispHintControl(window, context, kPageId);
  // Sets the visibility both ways: a control is shown or hidden by the answer for its id.
  for (int id : kMyTabControls) ShowDlgItem(window, id, IsMyTabControlEnabled(context, id));
  LockPageControls(window, context, kLocked);
  Enable(window, context);
}

void Activate(HWND window, PageContext* context) { ShowValues(window, context); }

// Declared ahead because ChangeSwitch needs the descriptor, while the descriptor's initializer
// needs Command, which calls ChangeSwitch.
extern const PageDescriptor kInitializePage;

void ChangeSwitch(HWND window, PageContext* context, LONG control) {
  const Switch* s = FindSwitch(control);
  BYTE* field = s ? FieldOf(context, *s) : nullptr;
  if (!field) return;
  FieldChange change{field, 1, StoreSwitch, ShowSwitch, kPageId, TRUE, TRUE};
  RunChangeProtocol(kInitializePage, window, context, control, change);
}

void PasswordEdited(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  char text[kPasswordChars + 1];
  ReadPassword(window, text);
  // An edit control can also send EN_CHANGE when ShowPassword fills it. The text then equals the
  // stored one, so the comparison keeps a mere display from being reported as a change.
  const bool changed = std::memcmp(text, doc->szDeptPassword, kPasswordChars + 1) != 0;
  std::memcpy(doc->szDeptPassword, text, kPasswordChars + 1);
  WipeSecret(text, sizeof text);
  if (changed) {
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, doc);
  }
}

void ApplyDefaults(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = GetSheetDefaultDocDMode(context);
  if (!doc || !defaults) return;
  // The whole field is cleared before four bytes are copied, so what follows the password is zero,
  // as PasswordEdited expects when it compares five bytes.
  std::memset(doc->szDeptPassword, 0, sizeof doc->szDeptPassword);
  std::memcpy(doc->szDeptPassword, defaults->szDeptPassword, kPasswordChars);
  doc->bUserAuthReady = defaults->bUserAuthReady;
  doc->bAccountTrackReady = defaults->bAccountTrackReady;
  doc->bEmailNotify = defaults->bEmailNotify;
  ShowValues(window, context);
  Enable(window, context);
  InvalidatePreviewPane(window);
}

BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Every notification of the password edit ends here with TRUE; only EN_CHANGE leads to a store.
  if (id == IDC_DepartmentPassword) {
    if (code == EN_CHANGE) PasswordEdited(window, context);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  if (FindSwitch(id)) {
    ChangeSwitch(window, context, id);
    return TRUE;
  }
  for (const Launch& l : kLaunches)
    if (l.control == id) {
      RunPagePopup(window, context, l.run);
      return TRUE;
    }
  switch (id) {
    case 1032: ApplyDefaults(window, context); return TRUE;
    case 1133:
    case 1134: Enable(window, context); return TRUE;
    case IDC_VersionInfo: return TRUE;
  }
  return FALSE;
}

// Leaving the page: a department password must be empty, or four characters from 2 to 9999.
BOOL Validate(HWND window, PageContext* context) {
  const SheetUiState* ui = GetSheetUiState(context);
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  // The check runs only while the sheet state says the page is validating. Otherwise the text goes
  // straight on to PasswordEdited without a message.
  if (ui && ui->bPageValidating) {
    char text[kPasswordChars + 1];
    ReadPassword(window, text);
    const bool accepted = PasswordAccepted(text);
    // Wiped before the branch, so the copy is gone on the refusing path as well as on the
    // accepting one.
    WipeSecret(text, sizeof text);
    if (!accepted) {
      // The message buffer has room for both texts: two times 289 characters, two line breaks and
      // the terminator make 581 of its 584 places.
      WCHAR caption[290] = {}, message[290 * 2 + 4] = {}, more[290] = {};
      GetMessageText(1, caption, 290);
      GetMessageText(2, message, 290);
      GetMessageText(246, more, 290);
      lstrcatW(message, u"\n\n");
      lstrcatW(message, more);
      MessageBoxW(window, message, caption, MB_OK | MB_ICONWARNING);
      SetDlgItemFocus(window, IDC_DepartmentPassword);
      // TRUE is the refusing answer here: nothing below is stored, and the focus is already back
      // on the password edit.
      return TRUE;
    }
  }
  PasswordEdited(window, context);
  // A switch whose control is absent from the window is skipped, so its byte keeps its value
  // instead of being read from a check box that is not there.
  for (const Switch& s : kSwitches)
    if (GetDlgItem(window, s.control)) StoreSwitch(window, context, s.control);
  return FALSE;
}

BOOL DrawItem(HWND window, PageContext* context, const DRAWITEMSTRUCT* item) {
  if (item->CtlID != 1235) return FALSE;
  PaintPreviewPane(kPageId, window, item->hDC, &item->rcItem, context, 0);
  return TRUE;
}

const PageDescriptor kInitializePage = {
    PageKind::Initialize, kPageId, kPageId, 13000, 6, g_Disp_Property_13, kHelp, kLocked, &g_tooltip,
    /*adjusters*/ 0, /*secondPass*/ FALSE, Initialise, Activate, Enable, Command, Validate, nullptr, DrawItem,
    nullptr, nullptr};

}  // namespace

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocInitializeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPageProcedure(kInitializePage, window, message, wParam, lParam);
}
