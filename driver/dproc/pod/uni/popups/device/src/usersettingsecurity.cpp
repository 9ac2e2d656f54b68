// The secure print prompt of print start (template 199): the job's secure print ID and
// password, asked for at every print when the printer says so. The password opens empty, so it
// is typed for every job. Each open prompt keeps its own arguments and backup.
#include <cstring>
#include <new>

#include "attach.h"
#include "authrules.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "editrules.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "messagetables.h"
#include "modules.h"
#include "ownerdraw.h"
#include "passwordfield.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "textfit.h"
#include "uicipher.h"
#include "usersettingsecurity.h"
#include "winuser.h"

namespace {

// Runs a modal dialog that edits the ID and password in the caller's DocDMode block and answers
// how it was closed. Popup_UserSettingSecurityDlg allocates a PromptState and passes it through
// lParam; Open attaches it to the window as a property, where the dialog procedure finds it for
// later messages. Open backs the block up before changing it, OK writes both fields, Default
// clears them in the block at once, and Cancel copies the backup over all of that.
// IsPopupUserSettingCheckLocked stands apart and only evaluates its arguments.
constexpr int kIdChars = 16, kPasswordChars = 16, kPasswordField = 73;
constexpr int kWarningTip = 50;  // "ToolChipStr" entry over the warning icon
constexpr int kWarningImage = 198, kWarningMask = 199;
const WCHAR kStateProperty[] = u"QxvSecurePromptState";

// One prompt's state: the arguments it was opened with and the block as it was.
struct PromptState {
  // Borrowed from the caller, and may be null; BlockOf and DevOf turn a missing link into a null
  // pointer.
  const UserSettingSecurityArgs* args;
  HANDLE printer;
  // Filled only when Open finds the block, device options and printer; until then it is all zero
  // and must not be copied back.
  DocDMode backup;
  HWND tooltip;
  bool warning;
};

// Pairs of control ID and help context, closed by the 0, 0 pair; -1 marks a control without help.
const DWORD kHelp[] = {IDC_SecurePrintSetting, 1340, IDC_SecurePrintId, 1350, IDC_SecurePrintId_2, 1350,
                       IDC_SecurePrintId_PARTNER, 1350, IDC_SecPassword, 1360, IDC_SecPassword_2, 1360,
                       IDC_SecPassword_PARTNER, 1360, IDC_BoxSave, 1370, IDC_DEFAULT, 9510,
                       IDC_HINT_IMAGE, static_cast<DWORD>(-1), IDC_HINT_TEXT, static_cast<DWORD>(-1),
                       IDC_SEPARATOR_LINE, static_cast<DWORD>(-1), 0, 0};
const PopupTraceControl kTrace[] = {{IDC_SecurePrintSetting, kClipGroup}, {IDC_BoxSave, kClipGroup},
                                    {IDC_SecurePrintId, kClipText},       {IDC_SecurePrintId_PARTNER, kClipText},
                                    {IDC_SecPassword, kClipText},         {IDC_SecPassword_PARTNER, kClipText},
                                    {IDOK, kClipButton},                  {IDCANCEL, kClipButton},
                                    {IDC_DEFAULT, kClipButton},           {IDHELP, kClipButton},
                                    {0, 0}};

// Without a feature record every switch reads as zero, so callers need no null check.
const FeatureRecord& Model() {
  static const FeatureRecord none = {};
  const FeatureRecord* r = GetFeatureRecord();
  return r ? *r : none;
}

PromptState* StateOf(HWND dialog) { return static_cast<PromptState*>(GetPropW(dialog, kStateProperty)); }
DocDMode* BlockOf(const PromptState* s) { return s && s->args ? s->args->block : nullptr; }
const DevOption* DevOf(const PromptState* s) { return s && s->args ? s->args->devOption : nullptr; }

bool HardSecurity(const DevOption* dev) { return Model().HardSecurityMode && dev && dev->nHardSecurityMode; }

// Leaves the controls alone on a model without the mode; otherwise they are open only while
// nHardSecurityMode is 0.
void ApplyHardSecurity(HWND dialog, const DevOption* dev) {
  if (!Model().HardSecurityMode) return;
  const BOOL on = dev && dev->nHardSecurityMode == 0;
  for (int id : {IDC_SecPassword_2, IDC_SecPassword, IDC_SecPassword_PARTNER}) EnableDlgItemIfShown(dialog, id, on);
}

// The secure-print entry is missing: the same rule print start applies before it opens this prompt.
bool WarningApplies(const PromptState* s) {
  return s && IsSecurePrintEntryMissing(s->printer, &Model(), DevOf(s), GetDeviceOptionTable(), BlockOf(s));
}

// Stores the cipher of the empty text: the password is typed anew for every job.
void EmptyPassword(PromptState* s) {
  DocDMode* doc = BlockOf(s);
  char empty[kPasswordField + 1] = {};
  const int length = EncryptUiText(s->printer, empty, kPasswordField);
  std::memset(doc->bySecPassword, 0, sizeof doc->bySecPassword);
  if (length > 0 && length <= kPasswordField) std::memcpy(doc->bySecPassword, empty, static_cast<size_t>(length));
  doc->nSecPasswordLen = static_cast<int16_t>(length > 0 && length <= kPasswordField ? length : 0);
}

void ReplaceTexts(HWND dialog) {
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  // The table's first row names the first layout; for this template it names 199 meanwhile.
  const LONG first = g_Disp_Dlg_UserSetting[0].ids[0];
  // The table is shared, so its first row is changed just for this call and put back; Open reads
  // the same table again for the caption.
  g_Disp_Dlg_UserSetting[0].ids[0] = IDD_USER_SETTING_SECURITY;
  ReplaceDlgDispString(dialog, g_Disp_Dlg_UserSetting);
  g_Disp_Dlg_UserSetting[0].ids[0] = first;
}

void Open(HWND dialog, PromptState* s) {
  // Must come before any text is set: filling an edit sends EN_UPDATE back into the dialog
  // procedure, which looks the state up here.
  SetPropW(dialog, kStateProperty, s);
  ReplaceTexts(dialog);
  LimitEditFieldText(dialog, nullptr, IDC_SecurePrintId_2, kIdChars);
  LimitEditFieldText(dialog, nullptr, IDC_SecPassword_2, kPasswordChars);
  if (!Model().SecurePrintId)
    for (int id : {IDC_SecurePrintId, IDC_SecurePrintId_2, IDC_SecurePrintId_PARTNER}) ShowDlgItem(dialog, id, FALSE);
  DocDMode* doc = BlockOf(s);
  if (!doc || !DevOf(s) || !s->args->printerHolder || !s->printer) return;
  // Taken before EmptyPassword, so that Cancel also brings back the cipher the block came with.
  std::memcpy(&s->backup, doc, sizeof(DocDMode));
  EmptyPassword(s);
  WCHAR caption[DISP_TEXT_CHARS] = {}, whole[2 * DISP_TEXT_CHARS + 2] = {};
  GetDispStringByKey(g_Disp_Dlg_UserSetting, "Dlg_UserSetting", caption, DISP_TEXT_CHARS);
  LPCWSTR driver = GetDriverNameStatic(s->printer);
  // The name is cut to DISP_TEXT_CHARS - 1 characters, so the unbounded appends fit: with N for
  // DISP_TEXT_CHARS, (N - 1) + 1 space + (N - 1) + terminator is 2N, and the buffer holds 2N + 2.
  lstrcpynW(whole, driver ? driver : u"", DISP_TEXT_CHARS);
  lstrcatW(whole, u" ");
  lstrcatW(whole, caption);
  SetWindowTextW(dialog, whole);
  DispHintControl(dialog, nullptr, IDD_USER_SETTING_SECURITY);
  s->tooltip = CreateToolWnd(dialog);
  // Decided once here; WM_DRAWITEM reads the flag, so typing does not change the icon.
  s->warning = WarningApplies(s);
  if (s->tooltip && s->warning) {
    WCHAR tip[MESSAGE_TABLE_STRIDE] = {};
    CopyMessageEntry(GetToolChipStrTable(), kWarningTip, tip, MESSAGE_TABLE_STRIDE);
    if (tip[0]) AddMessageToolTip(GetDlgItem(dialog, IDC_USER_SETTING_WARNING), s->tooltip, kWarningTip);
  }
  SetDlgItemTextW(dialog, IDC_SecurePrintId_2, doc->szSecurePrintId);
  SetDlgItemTextW(dialog, IDC_SecPassword_2, u"");
  ApplyHardSecurity(dialog, DevOf(s));
  CenterWindowOnDesktop(dialog);
}

// A failed check or cipher returns without EndDialog, so the prompt stays open. The ID is written
// last, after the password has been stored. Under hard security the password steps are skipped and
// the block keeps what Open or Defaults left there.
void Ok(HWND dialog, PromptState* s) {
  DocDMode* doc = BlockOf(s);
  const bool hard = HardSecurity(DevOf(s));
  if (Model().SecurePrintId && !ValidateEditField(dialog, nullptr, IDC_SecurePrintId_2, 0, 0, 0, kIdChars)) return;
  if (!hard && !ValidateEditField(dialog, nullptr, IDC_SecPassword_2, 0, 0, 0, kPasswordChars)) return;
  if (doc) {
    if (!hard && !StorePasswordCipher(s->printer, dialog, IDC_SecPassword_2, kPasswordField, doc->bySecPassword,
                                      kPasswordField, &doc->nSecPasswordLen))
      return;
    std::memset(doc->szSecurePrintId, 0, sizeof doc->szSecurePrintId);
    // The count includes the terminator: 16 characters plus one. Where the model hides the ID, the
    // edit still exists and hands back the text it was given.
    GetDlgItemTextW(dialog, IDC_SecurePrintId_2, doc->szSecurePrintId, kIdChars + 1);
  }
  EndDialog(dialog, IDOK);
}

void Cancel(HWND dialog, PromptState* s) {
  // Tests the same pointers as Open does before its backup, so a backup that was never filled
  // cannot overwrite the block.
  if (DocDMode* doc = BlockOf(s))
    if (s->printer && DevOf(s)) std::memcpy(doc, &s->backup, sizeof(DocDMode));
  EndDialog(dialog, IDCANCEL);
}

void Defaults(HWND dialog, PromptState* s) {
  FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
  DocDMode* doc = BlockOf(s);
  if (!doc) return;
  if (GetWindowTextLengthW(GetDlgItem(dialog, IDC_SecurePrintId_2)) > 0) {
    std::memset(doc->szSecurePrintId, 0, sizeof doc->szSecurePrintId);
    SetDlgItemTextW(dialog, IDC_SecurePrintId_2, u"");
  }
  // Leaves length 0 instead of the cipher of an empty text; a later OK enciphers the edit again
  // unless hard security is on.
  std::memset(doc->bySecPassword, 0, sizeof doc->bySecPassword);
  doc->nSecPasswordLen = 0;
  SetDlgItemTextW(dialog, IDC_SecPassword_2, u"");
}

void Help(HWND dialog, const PromptState* s) {
  ShowPopupHelpOrTrace(dialog, s ? s->printer : nullptr, 1291, "User Settings Dialog", kTrace);
}

INT_PTR CALLBACK UserSettingSecurityDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Open(dialog, reinterpret_cast<PromptState*>(lParam));
    return TRUE;
  }
  // Without its arguments the prompt shows the template as it stands; OK still answers 1.
  PromptState* s = StateOf(dialog);
  // Also the path for messages sent before WM_INITDIALOG, such as WM_SETFONT, when the property is
  // not yet set.
  if (!s) {
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
    return LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL;
  }
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == EN_UPDATE && (id == IDC_SecurePrintId_2 || id == IDC_SecPassword_2)) {
        ApplyHardSecurity(dialog, DevOf(s));
        // One limit serves both edits because kIdChars and kPasswordChars are both 16; if either
        // changes, this call must tell them apart.
        FilterEditFieldOnUpdate(dialog, nullptr, id, 0, 0, 0, kIdChars);
        return TRUE;
      }
      // BN_CLICKED is 0, so Enter and Escape, which arrive as IDOK and IDCANCEL with code 0, pass
      // here as well.
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDOK: Ok(dialog, s); return TRUE;
        case IDCANCEL: Cancel(dialog, s); return TRUE;
        case IDC_DEFAULT: Defaults(dialog, s); return TRUE;
        case IDHELP: Help(dialog, s); return TRUE;
        default: return FALSE;
      }
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item || item->CtlID != IDC_USER_SETTING_WARNING) return FALSE;
      // Without a warning the item is still reported as handled, and nothing is drawn.
      if (s->warning) DrawItemPicture(item, kWarningImage, kWarningMask, OWNERDRAW_PICTURE_STRETCH);
      return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kHelp);
    // A window's properties have to be removed before it is gone; the state itself is freed by the
    // function that opened the dialog.
    case WM_DESTROY: RemovePropW(dialog, kStateProperty); return FALSE;
    default: return FALSE;
  }
}

}  // namespace

QXVUIPRC_EXPORT INT_PTR Popup_UserSettingSecurityDlg(const UserSettingSecurityArgs* args) {
  auto* state = new (std::nothrow) PromptState();
  // 5 tells a failed allocation apart from the dialog's own answers, IDOK (1) and IDCANCEL (2).
  if (!state) return 5;
  state->args = args;
  state->printer = args && args->printerHolder ? *args->printerHolder : nullptr;
  const INT_PTR result = MyDialogBox(GetDlgResInst(), GetActiveWindow(), IDD_USER_SETTING_SECURITY,
                                     UserSettingSecurityDlgProc, reinterpret_cast<LPARAM>(state));
  // The backup holds a copy of the password cipher, so it is wiped before the memory is released.
  // The dialog has ended by now and no longer uses the state.
  WipeSecret(&state->backup, sizeof state->backup);
  delete state;
  return result;
}

QXVUIPRC_EXPORT BOOL IsPopupUserSettingCheckLocked(LONG switchValue, LONG first, LONG second, LONG third,
                                                   LONG controlId) {
  // With the right control and a nonzero switch, first = 0 locks whatever the rest say; first = 1,
  // second = 0, third = 1 locks too, while first = 1, second = 0, third = 0 does not.
  return controlId == IDC_PopupUserSettingDlg && switchValue != 0 && (first == 0 || (second == 0 && third != 0));
}
