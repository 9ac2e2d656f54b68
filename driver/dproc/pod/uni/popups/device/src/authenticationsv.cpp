// "Dlg_AuthenticationSVSetting" (template 2178): the authentication server the job names and, for
// middle-server devices, the tree or domain, the expense code and its password. Opened only by
// the server button of the user authentication dialog, with that dialog's parameter: the page
// context, or the pop-up parameter record of its print-start export.
//
// The server list is the model's "ServerSetting" table completed with the names the device
// reported in its authentication capability. The dialog works on a copy of the table of its own,
// so one printer's server names never show for the next printer the process serves, and it keeps
// its own copy of the private block for Cancel: the user authentication dialog's Cancel still
// restores the block as that dialog found it.
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "attach.h"
#include "devicesession.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "editrules.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "optiondisplay.h"
#include "ownerdraw.h"
#include "pagecontext.h"
#include "passwordfield.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "textfit.h"
#include "uicipher.h"
#include "userauthentic.h"
#include "winuser.h"

namespace {

constexpr int kTreeChars = 80, kExpenseChars = 8, kExpensePasswordChars = 8;
constexpr int kExpensePasswordField = 73;
constexpr int kItemHeight = 16;
constexpr DWORD kHelpContext = 13200;
const WCHAR kStateProperty[] = u"QxvAuthServerState";

// The capability's server list: a 16-bit count at +48, entries of 36 bytes from +50 (16-bit
// server number, then the name in UTF-8, zero-terminated). The record holds 20 entries at most.
constexpr size_t kServerCountAt = 48, kServerEntriesAt = 50, kServerEntryBytes = 36, kServerNameBytes = 34;
// The list lies in the room of the authentication-type text, before the account-track text.
constexpr int kMaxCapabilityServers =
    static_cast<int>((offsetof(VxlkAuthCapability, accountTrackType) - kServerEntriesAt) / kServerEntryBytes);
static_assert(kMaxCapabilityServers == 20, "the capability holds at most 20 servers");

const DWORD kHelp[] = {IDD_AUTHENTICATION_SV_SETTING, 13200, IDC_ServerSetting, 13210, IDC_ServerSetting_DropList,
                       13210, IDC_TreeDomainName, 13220, IDC_TreeDomainName_EDIT, 13220, IDC_ExpenseCode, 13230,
                       IDC_ExpenseCode_EDIT, 13230, IDC_ExpenseCodePassword, 13240, IDC_ExpenseCodePassword_EDIT,
                       13240, IDC_SEPARATOR_LINE, static_cast<DWORD>(-1), 0, 0};

const int kLocked[] = {IDC_ServerSetting, IDC_ServerSetting_DropList, IDC_TreeDomainName, IDC_TreeDomainName_EDIT,
                       IDC_ExpenseCode, IDC_ExpenseCode_EDIT, IDC_ExpenseCodePassword, IDC_ExpenseCodePassword_EDIT};

// The pairs of the middle-server fields and the switches that make them exist.
struct FieldPair {
  int label, edit;
  LONG FeatureRecord::*enabled;
};
const FieldPair kPairs[] = {
    {IDC_TreeDomainName, IDC_TreeDomainName_EDIT, &FeatureRecord::TreeDomainName},
    {IDC_ExpenseCode, IDC_ExpenseCode_EDIT, &FeatureRecord::ExpenseCode},
    {IDC_ExpenseCodePassword, IDC_ExpenseCodePassword_EDIT, &FeatureRecord::ExpenseCodePassword},
};

HWND g_tooltip = nullptr;

// Everything one opening of the dialog works on.
struct ServerDialogState {
  PageContext* context;  // null in pop-up mode
  DocDMode* doc;
  DevOption* dev;
  HANDLE printer;
  VxlkComRecord* record;
  DocDMode backup;          // the private block as this dialog found it
  std::vector<BYTE> rows;   // this dialog's copy of the server table
  DWORD rowSize;
  ComboSubclassList tips;   // the server list's item tips, this dialog's own
};

ServerDialogState* StateOf(HWND dialog) { return static_cast<ServerDialogState*>(GetPropW(dialog, kStateProperty)); }

const FeatureRecord& Model() {
  static const FeatureRecord none = {};
  const FeatureRecord* r = GetFeatureRecord();
  return r ? *r : none;
}

OptionEntry* RowAt(ServerDialogState& s, size_t index) {
  return reinterpret_cast<OptionEntry*>(s.rows.data() + index * s.rowSize);
}
size_t RowCount(const ServerDialogState& s) { return s.rowSize ? s.rows.size() / s.rowSize : 0; }

// The server table as the model gives it, copied for this dialog.
void CopyServerTable(ServerDialogState& s) {
  const OptionDisplayTable* table = FindOptionDisplayTable("ServerSetting");
  if (!table || table->rowSize < OPTION_FLAG_OFFSET + 1) return;
  s.rowSize = table->rowSize;
  s.rows.assign(table->rows, table->rows + static_cast<size_t>(table->rowSize) * table->capacity);
  // The device-named marks are this dialog's alone.
  for (size_t i = 0; i < RowCount(s); ++i) reinterpret_cast<BYTE*>(RowAt(s, i))[OPTION_FLAG_OFFSET] = 0;
}

// The names the device reported for its servers, given to the rows of the same position.
void TakeDeviceServerNames(ServerDialogState& s) {
  const VxlkComRecord* record = s.record;
  if (!record || !record->capabilityHeld || !record->capability) return;
  const BYTE* capability = reinterpret_cast<const BYTE*>(record->capability);
  uint16_t count = 0;
  std::memcpy(&count, capability + kServerCountAt, sizeof count);
  const int entries = count > kMaxCapabilityServers ? kMaxCapabilityServers : count;
  int next = 0;
  for (size_t i = 0; i < RowCount(s) && next < entries; ++i) {
    OptionEntry* row = RowAt(s, i);
    if (!row->key[0]) break;
    const BYTE* entry = capability + kServerEntriesAt + static_cast<size_t>(next) * kServerEntryBytes;
    uint16_t number = 0;
    std::memcpy(&number, entry, sizeof number);
    if (number != i + 1) continue;
    char utf8[kServerNameBytes + 1] = {};
    std::memcpy(utf8, entry + 2, kServerNameBytes);
    WCHAR name[OPTION_NAME_CHARS] = {};
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, name, OPTION_NAME_CHARS);
    name[OPTION_NAME_CHARS - 1] = 0;
    BYTE* bytes = reinterpret_cast<BYTE*>(row);
    std::memcpy(bytes + OPTION_NAME_OFFSET, name, sizeof name);
    bytes[OPTION_FLAG_OFFSET] = 1;
    ++next;
  }
}

bool DeviceNamed(const OptionEntry* row) { return reinterpret_cast<const BYTE*>(row)[OPTION_FLAG_OFFSET] != 0; }

// The rows lie at an odd stride: their numbers are read byte-wise.
LONG RowNumber(const OptionEntry* row) {
  LONG value = 0;
  std::memcpy(&value, reinterpret_cast<const BYTE*>(row) + offsetof(OptionEntry, value), sizeof value);
  return value;
}

void FillServerList(HWND dialog, ServerDialogState& s) {
  SendDlgItemMessageW(dialog, IDC_ServerSetting_DropList, CB_RESETCONTENT, 0, 0);
  int selected = -1;
  for (size_t i = 0; i < RowCount(s); ++i) {
    OptionEntry* row = RowAt(s, i);
    if (!row->key[0]) break;
    WCHAR name[OPTION_NAME_CHARS] = {};
    CopyOptionRowName(row, name, OPTION_NAME_CHARS);
    if (DeviceNamed(row) && !name[0]) continue;
    WCHAR text[OPTION_NAME_CHARS + 1] = {};
    if (DeviceNamed(row)) text[0] = u'*';
    lstrcpynW(text + (DeviceNamed(row) ? 1 : 0), name, OPTION_NAME_CHARS);
    const LRESULT at = SendDlgItemMessageW(dialog, IDC_ServerSetting_DropList, CB_ADDSTRING, 0,
                                           reinterpret_cast<LPARAM>(text));
    if (at < 0) continue;
    SendDlgItemMessageW(dialog, IDC_ServerSetting_DropList, CB_SETITEMDATA, static_cast<WPARAM>(at),
                        reinterpret_cast<LPARAM>(row));
    if (s.doc && RowNumber(row) == s.doc->nServerSetting) selected = static_cast<int>(at);
  }
  SendDlgItemMessageW(dialog, IDC_ServerSetting_DropList, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void ApplyEnabling(HWND dialog, const ServerDialogState& s) {
  const bool middleServer = UserAuthenticationKind(s.dev) == 3;
  for (const FieldPair& p : kPairs) {
    if (!(Model().*p.enabled)) continue;
    EnableDlgItemIfShown(dialog, p.label, middleServer);
    EnableDlgItemIfShown(dialog, p.edit, middleServer);
  }
  if (s.context && !CanChangeDocSettings(s.context))
    for (int id : kLocked) EnableDlgItemIfShown(dialog, id, FALSE);
  for (const FieldPair& p : kPairs)
    if (!(Model().*p.enabled)) {
      ShowDlgItem(dialog, p.label, FALSE);
      ShowDlgItem(dialog, p.edit, FALSE);
    }
}

void Open(HWND dialog, LPARAM param) {
  auto* s = new (std::nothrow) ServerDialogState();
  if (!s) {
    EndDialog(dialog, IDCANCEL);
    return;
  }
  SetPropW(dialog, kStateProperty, s);
  if (PopupParam* p = CheckPopupParam(reinterpret_cast<void*>(param), 1)) {
    MarkPopupWindow(dialog);
    s->doc = reinterpret_cast<DocDMode*>(GetPopupParamItem(p, 0));
    s->dev = reinterpret_cast<DevOption*>(GetPopupParamItem(p, 1));
    if (auto* holder = reinterpret_cast<const HANDLE*>(GetPopupParamItem(p, 2))) s->printer = *holder;
    s->record = reinterpret_cast<VxlkComRecord*>(GetPopupParamItem(p, 3));
  } else {
    SetWindowLongPtrW(dialog, DWLP_USER, param);
    s->context = reinterpret_cast<PageContext*>(param);
    s->doc = GetDocDMode(s->context);
    s->dev = GetDevOption(s->context);
    s->printer = GetSheetPrinterHandle(s->context);
    if (SheetUiState* ui = GetSheetUiState(s->context)) s->record = static_cast<VxlkComRecord*>(ui->pVxlkComRecord);
  }
  CopyServerTable(*s);
  TakeDeviceServerNames(*s);
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_AuthenticationSVSetting);
  g_tooltip = CreateToolWnd(dialog);
  StoreInfoIconRects(dialog, GetInfoIconTable());
  if (s->context) DoConstraints(0, dialog, g_tooltip, 0, -1, 0);
  LimitEditFieldText(dialog, nullptr, IDC_TreeDomainName_EDIT, kTreeChars);
  LimitEditFieldText(dialog, nullptr, IDC_ExpenseCode_EDIT, kExpenseChars);
  LimitEditFieldText(dialog, nullptr, IDC_ExpenseCodePassword_EDIT, kExpensePasswordChars);
  if (s->doc) std::memcpy(&s->backup, s->doc, sizeof(DocDMode));
  FillServerList(dialog, *s);
  if (s->doc) {
    SetDlgItemTextW(dialog, IDC_TreeDomainName_EDIT, s->doc->szTreeDomainName);
    SetDlgItemTextW(dialog, IDC_ExpenseCode_EDIT, s->doc->szExpenseCode);
    ShowPasswordPlain(s->printer, dialog, IDC_ExpenseCodePassword_EDIT, s->doc->byExpenseCodePassword,
                      kExpensePasswordField, s->doc->nExpenseCodePasswordLen);
  }
  ApplyEnabling(dialog, *s);
  // The server list's item tips (a name cut by the list shows whole beside it) run on a list
  // this dialog keeps, in page mode as in pop-up mode: the sheet's list belongs to the page
  // under the dialog (the Basic page), whose combos would lose their procedures if it were
  // set up again here.
  AttachDialogComboSubclassList(dialog, &s->tips, 1);
  SubclassComboForItemTips(&s->tips, dialog, IDC_ServerSetting_DropList, s->context ? 0 : 1);
}

void Ok(HWND dialog, ServerDialogState& s) {
  if (!ValidateEditField(dialog, nullptr, IDC_TreeDomainName_EDIT, 0, 0, 0, kTreeChars) ||
      !ValidateEditField(dialog, nullptr, IDC_ExpenseCode_EDIT, 0, 0, 0, kExpenseChars) ||
      !ValidateEditField(dialog, nullptr, IDC_ExpenseCodePassword_EDIT, 0, 0, 0, kExpensePasswordChars))
    return;
  DocDMode* doc = s.doc;
  if (doc) {
    if (!StorePasswordCipher(s.printer, dialog, IDC_ExpenseCodePassword_EDIT, kExpensePasswordChars,
                             doc->byExpenseCodePassword, kExpensePasswordField, &doc->nExpenseCodePasswordLen))
      return;
    const LRESULT at = SendDlgItemMessageW(dialog, IDC_ServerSetting_DropList, CB_GETCURSEL, 0, 0);
    if (at >= 0) {
      const LRESULT data =
          SendDlgItemMessageW(dialog, IDC_ServerSetting_DropList, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
      if (const auto* row = reinterpret_cast<const OptionEntry*>(data); row && data != CB_ERR)
        doc->nServerSetting = static_cast<uint16_t>(RowNumber(row));
    }
    WCHAR tree[kTreeChars + 1] = {}, expense[kExpenseChars + 1] = {};
    GetDlgItemTextW(dialog, IDC_TreeDomainName_EDIT, tree, kTreeChars + 1);
    GetDlgItemTextW(dialog, IDC_ExpenseCode_EDIT, expense, kExpenseChars + 1);
    std::memset(doc->szTreeDomainName, 0, sizeof doc->szTreeDomainName);
    std::memcpy(doc->szTreeDomainName, tree, sizeof tree);
    std::memset(doc->szExpenseCode, 0, sizeof doc->szExpenseCode);
    std::memcpy(doc->szExpenseCode, expense, sizeof expense);
  }
  EndDialog(dialog, IDOK);
}

void Cancel(HWND dialog, ServerDialogState& s) {
  if (s.doc) std::memcpy(s.doc, &s.backup, sizeof(DocDMode));
  EndDialog(dialog, IDCANCEL);
}

void Help(HWND dialog, const ServerDialogState& s) {
  const DWORD level = IsClipTestEnabled(dialog, s.printer);
  if (!level) {
    ShowDriverHelp(dialog, HELP_CONTEXT, kHelpContext);
    return;
  }
  ClipTestTraceBanner("User Authentication Server Settings Dialog", TRUE);
  for (int id : {IDC_ServerSetting, IDC_TreeDomainName, IDC_ExpenseCode, IDC_ExpenseCodePassword})
    ClipTestCheckControlText(dialog, id, kClipText, 0, level);
  ClipTestCheckComboItems(dialog, IDC_ServerSetting_DropList, "ServerSetting Combo", 20, level);
  for (int id : {IDOK, IDCANCEL, IDHELP}) ClipTestCheckControlText(dialog, id, kClipButton, 0, level);
  ClipTestTraceBanner("User Authentication Server Settings Dialog", FALSE);
}

BOOL Command(HWND dialog, int id, int code) {
  ServerDialogState* s = StateOf(dialog);
  if (!s) return FALSE;
  if (code == EN_UPDATE) {
    const struct {
      int id, cap;
    } caps[] = {{IDC_TreeDomainName_EDIT, kTreeChars},
                {IDC_ExpenseCode_EDIT, kExpenseChars},
                {IDC_ExpenseCodePassword_EDIT, kExpensePasswordChars}};
    for (const auto& c : caps)
      if (c.id == id) {
        FilterEditFieldOnUpdate(dialog, nullptr, id, 0, 0, 0, c.cap);
        return TRUE;
      }
    return FALSE;
  }
  if (id == IDC_ServerSetting_DropList && code == CBN_CLOSEUP) {
    HideDialogDropListTip(dialog);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDOK: Ok(dialog, *s); return TRUE;
    case IDCANCEL: Cancel(dialog, *s); return TRUE;
    case IDHELP: Help(dialog, *s); return TRUE;
    default: return FALSE;
  }
}

void Destroy(HWND dialog) {
  ServerDialogState* s = StateOf(dialog);
  DetachDialogComboSubclassList(dialog);
  RemovePropW(dialog, kStateProperty);
  g_tooltip = nullptr;
  if (!s) return;
  WipeSecret(&s->backup, sizeof s->backup);
  delete s;
}

}  // namespace

INT_PTR CALLBACK AuthenticationSVSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (RunPopupDeviceHook(IDD_AUTHENTICATION_SV_SETTING, dialog, message, wParam, lParam, &answer)) return answer;
  switch (message) {
    case WM_INITDIALOG: Open(dialog, lParam); return TRUE;
    case WM_COMMAND: return Command(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_MEASUREITEM:
      if (auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
          measure && measure->CtlID == static_cast<UINT>(IDC_ServerSetting_DropList)) {
        measure->itemHeight = kItemHeight;
        return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item) return FALSE;
      if (item->CtlID == static_cast<UINT>(IDC_ServerSetting_DropList)) {
        DrawStarredIconItem(item);
        return TRUE;
      }
      return DrawInfoIconItem(dialog, item);
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kHelp);
    case WM_DESTROY: Destroy(dialog); return FALSE;
    default: return FALSE;
  }
}

namespace {
struct RegisterAuthenticationSV {
  RegisterAuthenticationSV() {
    RegisterDialogProcedure("AuthenticationSVSettingDlgProc", AuthenticationSVSettingDlgProc);
  }
} g_registerAuthenticationSV;
}  // namespace
