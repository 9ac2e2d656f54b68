// "Dlg_AcquisitionSetting" (template 154), opened by the printer sheet's Device Option page: how
// the device is reached (automatic acquisition, the printer's port or a given name or address)
// and the driver user password of models with the driver-password interface. The dialog edits
// the sheet's DevOption and the sheet's copy of the password (clear text, wiped with the sheet);
// the page enciphers the password into printer data when the sheet applies.
#include <cstring>

#include "attach.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "doconstraints.h"
#include "editrules.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "mytabservices.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "textfit.h"
#include "uicipher.h"
#include "userregistry.h"
#include "vxlkversion.h"
#include "winuser.h"

namespace {

// The dialog works directly on the sheet's DevOption and password copy. Open stores the page
// context in the window, snapshots the current values in g_start and fills the controls, and each
// later command finds its data again through TargetOf. A click on the check box or a radio button
// goes into DevOption at once through Change, because the constraint engine is asked about it
// there, while typed text stays in the edits until Ok. Defaults writes into the sheet's data too,
// so Cancel has to copy g_start back. WM_DESTROY returns the information icon hooks and wipes the
// snapshot, however the dialog was closed.
constexpr int kAddressChars = 63;   // edit 1857; the field holds 64 with its terminator
constexpr int kPasswordChars = 31;  // edit 3282
// Everything but kDestGiven is treated as the port: a stored 1 shows the port button checked, and
// Ok then writes 0.
constexpr uint8_t kDestPort = 0, kDestGiven = 2;
constexpr DWORD kHelpContext = 14000;
constexpr LONG kHintAfterCheck = 107, kHintAfterDefault = 154;
constexpr int kMsgCaptionWarning = 1, kMsgAddressMissing = 3, kMsgAddressMissingMore = 150;

// Pairs of control and help context, ended by a pair of zeros; -1 marks a control that has no help
// of its own.
const DWORD kHelp[] = {IDD_ACQUISITION_SETTING, 14000, IDC_AutoAcquisition, 14010, IDC_DestCustomize, 14020,
                       IDC_DestPrinterPort, 14020, IDC_DestPrinterName, 14020, IDC_DestPrinterName_2, 14020,
                       IDC_VXLKDrvUserPassword_PARTNER, 14030, IDC_VXLKDrvUserPassword, 14030,
                       IDC_INFO_VXLKDrvUserPassword, 14030, IDC_HINT_IMAGE, static_cast<DWORD>(-1),
                       IDC_HINT_TEXT, static_cast<DWORD>(-1), IDC_SEPARATOR_LINE, static_cast<DWORD>(-1),
                       IDC_DEFAULT, 9510, 0, 0};

const PopupTraceControl kTrace[] = {{IDC_AutoAcquisition, kClipCheck},
                                    {IDC_DestCustomize, kClipGroup},
                                    {IDC_DestPrinterPort, kClipRadio},
                                    {IDC_DestPrinterName, kClipRadio},
                                    {IDC_VXLKDrvUserPassword_PARTNER, kClipText},
                                    {IDC_DEFAULT, kClipButton},
                                    {IDOK, kClipButton},
                                    {IDCANCEL, kClipButton},
                                    {IDHELP, kClipButton},
                                    {0, 0}};

// These three are shown or hidden together by the model's password switch; a machine without the
// interface only has the two text controls greyed.
const int kPasswordControls[] = {IDC_INFO_VXLKDrvUserPassword, IDC_VXLKDrvUserPassword_PARTNER,
                                 IDC_VXLKDrvUserPassword};

HWND g_tooltip = nullptr;

// What the dialog found when it opened, put back by Cancel. One dialog runs at a time (it is
// modal to its page), so the copy lives with the procedure; it holds a password and is wiped.
struct AcquisitionStart {
  // The fields mirror the types and sizes of those in DevOption and the sheet's user record,
  // because Open and Cancel copy the arrays by the size declared here.
  int16_t autoAcquisition;
  uint8_t destination;
  WCHAR address[64];
  int16_t passwordLength;
  WCHAR password[kDeviceUserTextChars];
};
AcquisitionStart g_start;

// The pointers are looked up afresh for each command and belong to the sheet. dev and ui are
// tested separately, since either may be missing without the other.
struct Target {
  PageContext* context;
  DevOption* dev;
  SheetUiState* ui;
};

Target TargetOf(HWND dialog) {
  Target t = {};
  // The window holds no context until Open has stored it, so a message arriving earlier gets a
  // target of null pointers.
  t.context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!t.context) return t;
  t.dev = GetDevOption(t.context);
  t.ui = GetSheetUiState(t.context);
  return t;
}

bool PasswordSwitchOn() {
  const FeatureRecord* r = GetFeatureRecord();
  return r && r->VXLKDriverUserPassword;
}

// Copies the record into the controls and never the other way; Open and Defaults both use it, so
// the record must be up to date first.
void ShowValues(HWND dialog, const Target& t) {
  if (!t.dev) return;
  CheckDlgButton(dialog, IDC_AutoAcquisition, t.dev->nAutoAcquisition ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_DestPrinterPort, t.dev->byDestCustomize == kDestGiven ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, IDC_DestPrinterName, t.dev->byDestCustomize == kDestGiven ? BST_CHECKED : BST_UNCHECKED);
  WCHAR address[64] = {};
  // The count includes the terminator: 64 gives at most 63 characters, which is kAddressChars.
  lstrcpynW(address, t.dev->szDestAddress, 64);
  SetDlgItemTextW(dialog, IDC_DestPrinterName_2, address);
  if (t.ui && PasswordSwitchOn()) {
    WCHAR clear[kDeviceUserTextChars] = {};
    lstrcpynW(clear, t.ui->deviceUser.szText, kPasswordChars + 1);
    SetDlgItemTextW(dialog, IDC_VXLKDrvUserPassword, clear);
    // The clear text must not stay behind on the stack once the edit has it.
    WipeSecret(clear, sizeof clear);
  }
}

// The address can be edited only while the destination is 2. It reads the record and not the radio
// buttons, so callers must update DevOption first.
void UpdateEnabling(HWND dialog, const Target& t) {
  EnableDlgItemIfShown(dialog, IDC_DestPrinterName_2, t.dev && t.dev->byDestCustomize == kDestGiven);
}

// The machines, or machine phases where the model lists a version per phase, whose protocol
// version has the driver-password interface: the information icon's rows while the selected
// machine has none (one row per machine, or a machine and phase name).
int DriverPasswordMachines(const PageContext*, InfoIconOptionRow* rows, int max) {
  const FeatureRecord* record = GetFeatureRecord();
  const DeviceOptionTable* table = GetDeviceOptionTable();
  int n = 0;
  // This does not check for room itself: both loops test n < max before each turn, and a turn adds
  // at most one row outside the phase loop. Names are cut to 47 characters plus the terminator.
  auto add = [&](LPCWSTR machine, LPCWSTR phase) {
    lstrcpynW(rows[n].option, machine ? machine : u"", 48);
    lstrcpynW(rows[n].value, phase ? phase : u"", 48);
    ++n;
  };
  const LONG machines = GetOpMachineOptionCount(table);
  for (LONG i = 0; i < machines && n < max; ++i) {
    LPCSTR key = GetOpMachineOptionKey(table, i);
    LPCSTR text = FindModelVxlkVersionText(record, key);
    // A machine with no version text is left out of the list.
    if (!text) continue;
    // One version for the whole machine gives a single row with an empty phase. Otherwise each
    // phase is judged alone, so a machine with three phases of which two qualify takes two rows.
    if (!HasPerPhaseVxlkVersions(text)) {
      if (IsVxlkVersionOutsideKnownSet(GetVxlkVersionForPhase(record, table, key, nullptr)))
        add(GetOpMachineOptionDisplayName(table, i), nullptr);
      continue;
    }
    const LONG phases = GetOpMachinePhaseOptionCount(table);
    for (LONG j = 0; j < phases && n < max; ++j)
      if (IsVxlkVersionOutsideKnownSet(GetVxlkVersionForPhase(record, table, key, GetOpMachinePhaseOptionKey(table, j))))
        add(GetOpMachineOptionDisplayName(table, i), GetOpMachinePhaseOptionDisplayName(table, j));
  }
  return n;
}

// The sheet's hooks before this dialog added its rows, put back when it closes.
InfoIconHooks g_sheetHooks{};

void Open(HWND dialog, LPARAM param) {
  // This must come before TargetOf, which reads the context from this window slot.
  SetWindowLongPtrW(dialog, DWLP_USER, param);
  const Target t = TargetOf(dialog);
  // Clearing first leaves zeros, not values of an earlier opening, where dev or ui is missing.
  std::memset(&g_start, 0, sizeof g_start);
  if (t.dev) {
    g_start.autoAcquisition = t.dev->nAutoAcquisition;
    g_start.destination = t.dev->byDestCustomize;
    // The whole array is copied, not just the string, so Cancel returns it exactly.
    std::memcpy(g_start.address, t.dev->szDestAddress, sizeof g_start.address);
  }
  if (t.ui) {
    g_start.passwordLength = t.ui->deviceUser.nTextLength;
    std::memcpy(g_start.password, t.ui->deviceUser.szText, sizeof g_start.password);
  }
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_AcquisitionSetting);
  g_tooltip = CreateToolWnd(dialog);
  // The saved set is changed in one member only, so the sheet's other hooks keep working while the
  // dialog is open.
  g_sheetHooks = GetInfoIconHooks();
  InfoIconHooks hooks = g_sheetHooks;
  hooks.unconfirmedDeviceOptions = DriverPasswordMachines;
  SetInfoIconHooks(hooks);
  StoreInfoIconRects(dialog, GetInfoIconTable());
  const bool passwords = PasswordSwitchOn();
  if (t.ui) {
    const double version = GetDeviceVxlkVersion(GetFeatureRecord(), t.dev, GetDeviceOptionTable());
    // The support flag needs both the model's switch and a version outside the known set; it is
    // worked out again at each opening because the selected machine may have changed.
    t.ui->bDriverPasswordSupported = passwords && IsVxlkVersionOutsideKnownSet(version) ? 1 : 0;
  }
  for (int id : kPasswordControls) ShowDlgItem(dialog, id, passwords ? TRUE : FALSE);
  if (passwords && !(t.ui && t.ui->bDriverPasswordSupported)) {
    EnableDlgItemIfShown(dialog, IDC_VXLKDrvUserPassword_PARTNER, FALSE);
    EnableDlgItemIfShown(dialog, IDC_VXLKDrvUserPassword, FALSE);
  }
  ShowValues(dialog, t);
  LimitEditFieldText(dialog, nullptr, IDC_DestPrinterName_2, kAddressChars);
  LimitEditFieldText(dialog, nullptr, IDC_VXLKDrvUserPassword, kPasswordChars);
  DoConstraints(0, dialog, g_tooltip, 0, -1, 0);
  // This runs after the constraints so that the address edit ends up as the destination requires.
  UpdateEnabling(dialog, t);
}

// A change of the check box or the radio buttons: the engine may refuse it (100) or warn and
// take it back (101), which puts the old value and its controls back.
void Change(HWND dialog, const Target& t, int control) {
  if (!t.dev) return;
  // Both values are kept whichever control was clicked, so one path can restore either.
  const int16_t oldAuto = t.dev->nAutoAcquisition;
  const uint8_t oldDest = t.dev->byDestCustomize;
  if (control == IDC_AutoAcquisition)
    t.dev->nAutoAcquisition = IsDlgButtonChecked(dialog, IDC_AutoAcquisition) == BST_CHECKED ? 1 : 0;
  else
    t.dev->byDestCustomize = IsDlgButtonChecked(dialog, IDC_DestPrinterPort) == BST_CHECKED ? kDestPort : kDestGiven;
  // The new value is already in DevOption here, as the call passes only the control and not its
  // value.
  const LONG answer = DoConstraints(0, dialog, g_tooltip, control, -1, 0);
  // Both answers undo the change in the record and on screen. With destination 0, a refused click
  // on the name button sets 2 and then returns to 0, checks the port button again and leaves the
  // address disabled.
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    t.dev->nAutoAcquisition = oldAuto;
    t.dev->byDestCustomize = oldDest;
    CheckDlgButton(dialog, IDC_AutoAcquisition, oldAuto ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_DestPrinterPort, oldDest == kDestGiven ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(dialog, IDC_DestPrinterName, oldDest == kDestGiven ? BST_CHECKED : BST_UNCHECKED);
  }
  if (control == IDC_AutoAcquisition) DispHintControl(dialog, t.context, kHintAfterCheck);
  // The comparison comes after any undo, so a refused click does not mark the page as changed.
  if (oldAuto != t.dev->nAutoAcquisition || oldDest != t.dev->byDestCustomize)
    NotifyPageChanged(GetParent(dialog), t.context);
  UpdateEnabling(dialog, t);
}

bool AddressEmpty(HWND dialog) {
  WCHAR text[kAddressChars + 1] = {};
  GetDlgItemTextW(dialog, IDC_DestPrinterName_2, text, kAddressChars + 1);
  return text[0] == 0;
}

void Ok(HWND dialog, const Target& t) {
  // All checks come before the first write, so a failed one leaves the dialog open with the record
  // and g_start untouched.
  if (!ValidateEditField(dialog, nullptr, IDC_DestPrinterName_2, 0, 0, 0, kAddressChars)) return;
  if (PasswordSwitchOn() && !ValidateEditField(dialog, nullptr, IDC_VXLKDrvUserPassword, 0, 0, 0, kPasswordChars))
    return;
  const bool given = IsDlgButtonChecked(dialog, IDC_DestPrinterName) == BST_CHECKED;
  // An address is demanded only when the name button is chosen; with the port chosen an empty one
  // passes, and any text in the edit is still stored.
  if (given && AddressEmpty(dialog)) {
    ShowTableMessageBox(dialog, kMsgCaptionWarning, kMsgAddressMissing, kMsgAddressMissingMore,
                        MB_OK | MB_ICONWARNING, 0, 0);
    SetDlgItemFocus(dialog, IDC_DestPrinterName_2);
    return;
  }
  if (t.dev) {
    t.dev->nAutoAcquisition = IsDlgButtonChecked(dialog, IDC_AutoAcquisition) == BST_CHECKED ? 1 : 0;
    t.dev->byDestCustomize = given ? kDestGiven : kDestPort;
    // Zeroing first keeps the tail of a longer former address from staying behind the new
    // terminator.
    std::memset(t.dev->szDestAddress, 0, sizeof t.dev->szDestAddress);
    GetDlgItemTextW(dialog, IDC_DestPrinterName_2, t.dev->szDestAddress, 64);
  }
  if (t.ui && PasswordSwitchOn()) {
    DeviceUserRecord& user = t.ui->deviceUser;
    std::memset(user.szText, 0, sizeof user.szText);
    GetDlgItemTextW(dialog, IDC_VXLKDrvUserPassword, user.szText, kDeviceUserTextChars);
    // The length counts characters without the terminator, so an empty edit stores 0.
    user.nTextLength = static_cast<int16_t>(lstrlenW(user.szText));
  }
  WipeSecret(&g_start, sizeof g_start);
  EndDialog(dialog, IDOK);
}

// The snapshot must be copied back before it is wiped, or the sheet would receive zeros. It also
// undoes Defaults, including the cleared password.
void Cancel(HWND dialog, const Target& t) {
  if (t.dev) {
    t.dev->nAutoAcquisition = g_start.autoAcquisition;
    t.dev->byDestCustomize = g_start.destination;
    std::memcpy(t.dev->szDestAddress, g_start.address, sizeof g_start.address);
  }
  if (t.ui) {
    t.ui->deviceUser.nTextLength = g_start.passwordLength;
    std::memcpy(t.ui->deviceUser.szText, g_start.password, sizeof g_start.password);
  }
  WipeSecret(&g_start, sizeof g_start);
  EndDialog(dialog, IDCANCEL);
}

void Defaults(HWND dialog, const Target& t) {
  FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
  if (t.dev) {
    // If no defaults can be read the device values stay as they are, but the password is cleared
    // all the same.
    if (const DevOption* defaults = ReadDefaultDevOption(t.context)) {
      t.dev->nAutoAcquisition = defaults->nAutoAcquisition;
      t.dev->byDestCustomize = defaults->byDestCustomize;
      std::memcpy(t.dev->szDestAddress, defaults->szDestAddress, sizeof t.dev->szDestAddress);
    }
  }
  if (t.ui) {
    WipeSecret(t.ui->deviceUser.szText, sizeof t.ui->deviceUser.szText);
    t.ui->deviceUser.nTextLength = 0;
  }
  ShowValues(dialog, t);
  // ShowValues skips the password edit when there is no sheet state, so it is emptied here in that
  // case too.
  if (PasswordSwitchOn()) SetDlgItemTextW(dialog, IDC_VXLKDrvUserPassword, u"");
  DoConstraints(0, dialog, g_tooltip, 0, -1, 0);
  DispHintControl(dialog, t.context, kHintAfterDefault);
  UpdateEnabling(dialog, t);
}

void Help(HWND dialog, const Target& t) {
  ShowPopupHelpOrTrace(dialog, GetSheetPrinterHandle(t.context), kHelpContext, "Acquisition Settings Dialog", kTrace);
}

BOOL Command(HWND dialog, int id, int code) {
  const Target t = TargetOf(dialog);
  // EN_UPDATE comes before the edit redraws, so unwanted text can be filtered before it is seen.
  if (code == EN_UPDATE) {
    if (id == IDC_DestPrinterName_2) {
      FilterEditFieldOnUpdate(dialog, nullptr, id, 0, 0, 0, kAddressChars);
      return TRUE;
    }
    if (id == IDC_VXLKDrvUserPassword && PasswordSwitchOn()) {
      FilterEditFieldOnUpdate(dialog, nullptr, id, 0, 0, 0, kPasswordChars);
      return TRUE;
    }
    return FALSE;
  }
  // Enter and Esc also arrive with this code, which is zero, as IDOK and IDCANCEL, so the keyboard
  // takes the same path as the buttons.
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDOK: Ok(dialog, t); return TRUE;
    case IDCANCEL: Cancel(dialog, t); return TRUE;
    case IDHELP: Help(dialog, t); return TRUE;
    case IDC_DEFAULT: Defaults(dialog, t); return TRUE;
    case IDC_AutoAcquisition:
    case IDC_DestPrinterPort:
    case IDC_DestPrinterName: Change(dialog, t, id); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK AcquisitionSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  // The hook sees every message first; when it takes one, nothing below runs for it.
  if (RunPopupDeviceHook(IDD_ACQUISITION_SETTING, dialog, message, wParam, lParam, &answer)) return answer;
  switch (message) {
    case WM_INITDIALOG: Open(dialog, lParam); return TRUE;
    case WM_COMMAND: return Command(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_DRAWITEM: return DrawInfoIconItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kHelp);
    case WM_DESTROY:
      // Without this the sheet's icons would go on listing this dialog's machines after it has
      // closed.
      SetInfoIconHooks(g_sheetHooks);
      // Ok and Cancel have already wiped the snapshot; this covers a window destroyed without
      // either.
      WipeSecret(&g_start, sizeof g_start);
      g_tooltip = nullptr;
      return FALSE;
    default: return FALSE;
  }
}

namespace {
// The constructor of the global object registers the procedure by name during static
// initialization, before any dialog can ask for it from ordinary code.
struct RegisterAcquisition {
  RegisterAcquisition() { RegisterDialogProcedure("AcquisitionSettingDlgProc", AcquisitionSettingDlgProc); }
} g_registerAcquisition;
}  // namespace
