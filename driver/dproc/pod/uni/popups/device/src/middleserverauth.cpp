// The middle-server authentication dialog: built in memory from the device's cached field list,
// laid out in columns, filled from the stored answers, checked, and stored as "InterimUITmp".
// Opened by the Basic page with its context, or at print start through
// Popup_MiddleServerAuthenticDlg with a pop-up block in place of the sheet's UI state.
#include "middleserverauth.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "attach.h"
#include "authstore.h"
#include "controlinfo.h"
#include "devicerefresh.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgutils.h"
#include "featurerecord.h"
#include "middleserverlayout.h"
#include "middleserverrun.h"
#include "middleservertemplate.h"
#include "messageboxes.h"
#include "modelmessages.h"
#include "modules.h"
#include "optiondisplay.h"
#include "uicipher.h"
#include "waitcursor.h"
#include "winuser.h"

namespace {

constexpr int kTextLimit = 64, kNumberLimit = 11;
// Indexed by date part: four characters for the year, two each for month, day, hour and minute.
constexpr int kDateLimits[] = {4, 2, 2, 2, 2};
constexpr int kVerifyDetailBytes = 260;
constexpr int kMsgPrinterDriver = 7, kMsgNoUserInformation = 439;
constexpr int kListMatchedFlag = 72 - 36;
const WCHAR kRunProperty[] = u"QxvMiddleServerRun";
// The position is the offset from a date field's labelId: the six parts first, then the two
// separators of the date and the one of the time.
const char* const kDateCaptionKeys[] = {"InterimDATCDateY", "InterimDATCDateM",   "InterimDATCDateD",
                                        "InterimDATCTimeH", "InterimDATCTimeM",   "InterimDATCTimeZone",
                                        "InterimDATCSlush", "InterimDATCSlush",   "InterimDATCColon"};

// Falls back to an all-zero record, so a feature reads as off when no model record is available
// and callers need no null check.
const FeatureRecord& Model() {
  static const FeatureRecord none = {};
  const FeatureRecord* r = GetFeatureRecord();
  return r ? *r : none;
}

void Utf8ToWide(const char* text, LPWSTR out, int room) {
  // A text too long for the room makes the conversion fail and comes out empty, not shortened.
  if (!MultiByteToWideChar(CP_UTF8, 0, text, -1, out, room)) out[0] = 0;
}

// The entry's text of a slot as wide text (empty without an entry or a valid cipher).
void StoredText(const MiddleServerRun* run, const InterimUiEntry* e, InterimSlot slot, LPWSTR out, int room) {
  char text[404] = {};
  // Cleared first because callers reuse one buffer for several slots: an unreadable slot must not
  // show the previous one's text.
  out[0] = 0;
  if (e && ReadInterimText(run->printer, e, slot, text, sizeof text)) Utf8ToWide(text, out, room);
  WipeSecret(text, sizeof text);
}

// True for a text or number field of style 2 whose input and display modes are both 1 or 3.
// LoadField uses it to leave such fields blank at print start.
bool PasswordField(const MsFieldNode* n) {
  const MsFieldDefinition* d = n->definition;
  const int style = n->kind == 1 ? d->k1.style : n->kind == 2 ? d->k2.style : 0;
  auto shown = [](BYTE mode) { return mode == 1 || mode == 3; };
  return style == 2 && shown(d->inputMode) && shown(d->displayMode);
}

void SetDateCaptions(HWND dialog, const MsFieldNode* n) {
  for (int i = 0; i < 9; ++i) {
    WCHAR text[DISP_TEXT_CHARS] = {};
    // A caption without a display string leaves the control's text as it is.
    if (GetDispStringByKey(g_Disp_Dlg_InterimAuthenticSetting_2, kDateCaptionKeys[i], text, DISP_TEXT_CHARS))
      SetDlgItemTextW(dialog, n->labelId + i, text);
  }
}

// Each row keeps its packed zone value as item data, which is what Choice and TimeZoneTexts work
// from. With nothing stored the value sought is -1, so a row is preselected just when the table
// has one with that value.
void FillTimeZones(HWND dialog, int id, LONG stored) {
  const OptionDisplayTable* table = FindOptionDisplayTable("InterimDATCTZ");
  const DWORD rows = table ? OptionTableRowCount(*table) : 0;
  for (DWORD i = 0; i < rows; ++i) {
    OptionEntry* row = OptionTableRow(*table, i);
    WCHAR name[OPTION_NAME_CHARS] = {};
    CopyOptionRowName(row, name, OPTION_NAME_CHARS);
    // The returned position is used instead of i, since a sorting combo box may insert the row
    // elsewhere.
    const LRESULT at = SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendDlgItemMessageW(dialog, id, CB_SETITEMDATA, at, static_cast<LPARAM>(row->value));
    if (row->value == stored) SendDlgItemMessageW(dialog, id, CB_SETCURSEL, at, 0);
  }
}

void FillList(HWND dialog, const MiddleServerRun* run, const MsFieldNode* n, const InterimUiEntry* e) {
  const int id = n->controlId;
  // An entry whose flag is 0 gets a "none" row at first, selected and with item data 0, which
  // Choice treats as no choice. A stored value that matches an item below moves the selection
  // there.
  if (e && e->value[kListMatchedFlag] == 0) {
    WCHAR none[OPTION_NAME_CHARS] = {};
    if (const OptionDisplayTable* t = FindOptionDisplayTable("InterimSSC"))
      CopyOptionRowName(FindOptionTableRow(*t, "InterimSSCNone"), none, OPTION_NAME_CHARS);
    const LRESULT at = SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none));
    SendDlgItemMessageW(dialog, id, CB_SETITEMDATA, at, 0);
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, at, 0);
  }
  char stored[34] = {};
  if (e) ReadInterimText(run->printer, e, InterimTextSlot(6), stored, sizeof stored);
  const MsChoiceList& list = n->definition->k6.list;
  // The list holds at most its room of items, whatever count the device gave.
  const int count = list.count > kMsChoiceMax ? kMsChoiceMax : list.count;
  for (int i = 0; i < count; ++i) {
    const MsChoiceItem& item = list.items[i];
    char display[sizeof item.display + 1] = {}, value[sizeof item.value + 1] = {};
    // Either array may be full with no terminator; the buffers are one byte longer and zeroed, so
    // the copies end properly.
    std::memcpy(display, item.display, strnlen(item.display, sizeof item.display));
    std::memcpy(value, item.value, strnlen(item.value, sizeof item.value));
    WCHAR name[sizeof item.display + 1] = {};
    Utf8ToWide(display, name, static_cast<int>(sizeof item.display + 1));
    const LRESULT at = SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // Keeps the item's address, not its value. ReadField follows it when storing, so the nodes and
    // their definitions are released after the dialog has closed.
    SendDlgItemMessageW(dialog, id, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(&item));
    // The comparison ignores case; if several items match, the last one stays selected.
    if (lstrcmpiA(value, stored) == 0) SendDlgItemMessageW(dialog, id, CB_SETCURSEL, at, 0);
  }
}

// Fills one field from its stored entry. Without an entry, text and date fields start empty, a
// yes/no pair starts on its first choice and a message field shows the device's own text.
void LoadField(HWND dialog, const MiddleServerRun* run, const MsFieldNode* n) {
  const InterimUiEntry* e = FindInterimEntry(run->working, n->definition);
  WCHAR text[402] = {};
  switch (n->kind) {
    case 1:
    case 2:
    case 9:
    case 10:
      SendDlgItemMessageW(dialog, n->controlId, EM_LIMITTEXT, n->kind == 2 ? kNumberLimit : kTextLimit, 0);
      // Opened at print start, a password field stays empty and must be typed again instead of
      // being filled from the stored answers.
      if (!(run->outside && PasswordField(n))) StoredText(run, e, InterimTextSlot(n->kind), text, 402);
      SetDlgItemTextW(dialog, n->controlId, text);
      break;
    case 3: {
      char value[20] = {};
      const bool stored = e && ReadInterimText(run->printer, e, InterimTextSlot(3), value, sizeof value);
      // Stored "0" selects the second button; any other number, or no stored answer, selects the
      // first.
      const bool first = !stored || std::atoi(value) != 0;
      CheckDlgButton(dialog, n->controlId, first ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, n->controlId + 1, first ? BST_UNCHECKED : BST_CHECKED);
      break;
    }
    case 4: {
      SetDateCaptions(dialog, n);
      for (int i = 0; i < 5; ++i) {
        SendDlgItemMessageW(dialog, n->controlId + i, EM_LIMITTEXT, kDateLimits[i], 0);
        StoredText(run, e, InterimDateSlot(i), text, 402);
        SetDlgItemTextW(dialog, n->controlId + i, text);
      }
      char hours[20] = {}, minutes[20] = {};
      if (e) {
        ReadInterimText(run->printer, e, InterimDateSlot(5), hours, sizeof hours);
        ReadInterimText(run->printer, e, InterimDateSlot(6), minutes, sizeof minutes);
      }
      // With no entry both texts are empty and the value is -1; stored "9" and "30" look for the
      // row with value 589854.
      FillTimeZones(dialog, n->controlId + 5, TimeZoneValue(hours, minutes));
      break;
    }
    case 5:
      if (e) {
        StoredText(run, e, InterimTextSlot(5), text, 402);
      } else {
        // 256 bytes of text at most, and the zeroed last byte ends them.
        char message[257] = {};
        std::memcpy(message, n->definition->k5.text, strnlen(n->definition->k5.text, 256));
        Utf8ToWide(message, text, 402);
      }
      SetDlgItemTextW(dialog, n->controlId, text);
      break;
    case 6: FillList(dialog, run, n, e); break;
    default: break;
  }
  WipeSecret(text, sizeof text);
}

// The ids a field shows (a date field: only the parts of its layout).
std::vector<int> FieldControls(const MsFieldNode* n) {
  // Sets which controls ApplyShowRule touches, so an id left out here keeps its present state.
  // Kinds 7 and 8 have no controls, and kind 5 has no label.
  switch (n->kind) {
    case 3: return {n->controlId, n->controlId + 1, n->groupId};
    case 4: {
      std::vector<int> ids = {n->groupId};
      const BYTE layout = n->definition->k4.layout;
      for (int i = 0; i < kDateParts; ++i)
        if (DateLayoutHasPart(layout, i)) ids.insert(ids.end(), {n->labelId + i, n->controlId + i});
      // The separators follow the part they stand before: month, day and minute. A layout with
      // year and month therefore gets one separator, not two.
      if (DateLayoutHasPart(layout, 1)) ids.push_back(n->labelId + kDateSlashMonth);
      if (DateLayoutHasPart(layout, 2)) ids.push_back(n->labelId + kDateSlashDay);
      if (DateLayoutHasPart(layout, 4)) ids.push_back(n->labelId + kDateColon);
      return ids;
    }
    case 5: return {n->controlId};
    case 7:
    case 8: return {};
    default: return {n->controlId, n->labelId};
  }
}

// Hides the whole date group first, because FieldControls names the parts in use but not the
// others; ApplyShowRule then shows those it names.
void HideUnusedDateParts(HWND dialog, const MsFieldNode* n) {
  if (n->kind != 4) return;
  for (int i = 0; i <= kDateGroup; ++i) ShowWindow(GetDlgItem(dialog, n->labelId + i), SW_HIDE);
  for (int i = 0; i < kDateParts; ++i) ShowWindow(GetDlgItem(dialog, n->controlId + i), SW_HIDE);
}

// Public user disables the fields but does not hide them, so typed answers stay visible and come
// back when the box is cleared. Display or input mode 2 hides a field; input mode 4 keeps it shown
// but disabled.
void ApplyShowRule(HWND dialog, const MiddleServerRun* run) {
  const bool publicUser = IsDlgButtonChecked(dialog, kMsPublicUser) == BST_CHECKED;
  for (const MsFieldNode* n = run->nodes; n; n = n->next) {
    const MsFieldDefinition* d = n->definition;
    HideUnusedDateParts(dialog, n);
    const bool hidden = d->displayMode == 2 || d->inputMode == 2;
    for (int id : FieldControls(n)) {
      HWND control = GetDlgItem(dialog, id);
      if (!control) continue;
      ShowWindow(control, hidden ? SW_HIDE : SW_SHOW);
      if (!hidden) EnableWindow(control, !(publicUser || d->inputMode == 4));
    }
  }
}

void ApplyEnabling(HWND dialog, const MiddleServerRun* run) {
  // With neither settings nor fields there is nothing to fill in, so the public user box is
  // locked.
  if (!run->nodes && run->noSetting) EnableWindow(GetDlgItem(dialog, kMsPublicUser), FALSE);
  if (Model().AuthenticationVerify) {
    const auto* record = run->ui ? static_cast<const VxlkComRecord*>(run->ui->pVxlkComRecord) : nullptr;
    // Verify needs both the configuration and the capability held in the record, and a device that
    // uses user authentication or account track. A null UI state or record leaves the button
    // disabled.
    const bool cached = record && record->configurationHeld && record->capabilityHeld;
    ShowWindow(GetDlgItem(dialog, kMsVerify), SW_SHOW);
    EnableWindow(GetDlgItem(dialog, kMsVerify),
                 cached && (UserAuthenticationKind(run->dev) != 0 || AccountTrackOn(run->dev)));
  } else {
    ShowWindow(GetDlgItem(dialog, kMsVerify), SW_HIDE);
  }
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
}

int TitleHeight() { return GetSystemMetrics(SM_CYCAPTION); }

// The order matters: the property comes before calls that look up the run, the fields are loaded
// before the show rule is applied, and the window stays hidden until all is in place.
void Start(HWND dialog, MiddleServerRun* run) {
  ShowWindow(dialog, SW_HIDE);
  WaitCursor wait;
  wait.Add(1);
  // Setting edit texts in LoadField sends EN_CHANGE back to the dialog while Start is still
  // running. Command then reads this run, so its members must be complete before the dialog is
  // created.
  SetPropW(dialog, kRunProperty, run);
  for (const MsFieldNode* n = run->nodes; n; n = n->next)
    if (n->kind == 4) SetDateCaptions(dialog, n);
  LayOutMiddleServerDialog(dialog, run->nodes, TitleHeight(), MeasureDateWidths(dialog));
  ReplaceDlgDispString(dialog, g_Disp_Dlg_InterimAuthenticSetting);
  CheckDlgButton(dialog, kMsPublicUser, run->doc && run->doc->bRecipientUser == 0 ? BST_CHECKED : BST_UNCHECKED);
  for (const MsFieldNode* n = run->nodes; n; n = n->next) LoadField(dialog, run, n);
  ApplyShowRule(dialog, run);
  ApplyEnabling(dialog, run);
  wait.Add(-1);
  ShowWindow(dialog, SW_SHOW);
}

bool HasFields(const MiddleServerRun* run) { return run->nodes != nullptr; }
bool PublicUser(HWND dialog) { return IsDlgButtonChecked(dialog, kMsPublicUser) == BST_CHECKED; }

// The checks come first, including a dry run of StoreInterimAnswers, so a refused answer leaves
// the record unwritten and the dialog open. A public user, or a dialog without fields, skips the
// checks, but the record is still stored and written.
void Ok(HWND dialog, MiddleServerRun* run) {
  if (!PublicUser(dialog) && HasFields(run) && (!CheckInterimFields(dialog) || !StoreInterimAnswers(dialog, FALSE)))
    return;
  StoreInterimAnswers(dialog, TRUE);
  WriteInterimUiTmp(run->printer, CompanyNameText(), run->working);
  EndDialog(dialog, IDOK);
}

// Needed even though Ok has not run, because Verify stores the typed answers and the public user
// choice. The working record is restored for a page, where it belongs to the sheet; otherwise it
// is RunDialog's own and is dropped.
void Cancel(HWND dialog, MiddleServerRun* run) {
  if (run->doc) std::memcpy(run->doc, &run->docCopy, sizeof(DocDMode));
  if (run->context) std::memcpy(run->working, &run->workingCopy, sizeof(InterimUiRecord));
  EndDialog(dialog, IDCANCEL);
}

void Verify(HWND dialog, MiddleServerRun* run) {
  // The same checks as for OK, so incomplete answers are not sent for a login.
  if (!PublicUser(dialog) && (!CheckInterimFields(dialog) || !StoreInterimAnswers(dialog, FALSE))) return;
  // The answers go to the device through "InterimUITmp" for the login only: what it held before
  // comes back afterwards, and a value that was not there before is deleted again.
  auto aside = std::unique_ptr<InterimUiRecord>(new (std::nothrow) InterimUiRecord());
  const bool held = aside && ReadInterimUiTmp(run->printer, CompanyNameText(), aside.get());
  StoreInterimAnswers(dialog, TRUE);
  WriteInterimUiTmp(run->printer, CompanyNameText(), run->working);
  char detail[kVerifyDetailBytes] = {};
  auto* record = run->ui ? static_cast<VxlkComRecord*>(run->ui->pVxlkComRecord) : nullptr;
  const int result =
      VerifyDeviceLogin(dialog, run->printer, record, run->dev, run->doc, detail, kVerifyDetailBytes, TRUE);
  if (held) WriteInterimUiTmp(run->printer, CompanyNameText(), aside.get());
  else DeleteInterimUiTmp(run->printer, CompanyNameText());
  // An empty detail buffer is passed as null, so the message is asked for without a detail text.
  LPCWSTR text = GetModelMessage(result, detail[0] ? detail : nullptr);
  LPCWSTR caption = GetModelMessageById(kMsgCaptionInformation);
  MessageBoxW(GetActiveWindow(), text ? text : u"", caption ? caption : u"", MB_OK | MB_ICONINFORMATION);
}

// A yes/no choice checks within its pair: an odd id pairs with the one before, an even one with
// the one after.
void ClickChoice(HWND dialog, int id) {
  // 2500 pairs with 2501 and 2501 with 2500. LoadField puts the second button at controlId + 1, so
  // the first button's id must be even.
  const int other = id % 2 ? id - 1 : id + 1;
  CheckDlgButton(dialog, id, BST_CHECKED);
  CheckDlgButton(dialog, other, BST_UNCHECKED);
}

BOOL Command(HWND dialog, MiddleServerRun* run, int id, int code) {
  // Decided by the notification code alone, before any id is looked at, so a change in any field
  // refreshes the buttons.
  if (code == EN_CHANGE || code == CBN_SELCHANGE) {
    ApplyEnabling(dialog, run);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  // The whole range is taken for yes/no buttons, so the ids handled below must lie outside it.
  if (id >= 2500 && id <= 2999) {
    ClickChoice(dialog, id);
    return TRUE;
  }
  switch (id) {
    case IDOK: Ok(dialog, run); return TRUE;
    case IDCANCEL: Cancel(dialog, run); return TRUE;
    case kMsVerify: Verify(dialog, run); return TRUE;
    case kMsPublicUser:
      // The box changes what the fields accept, so the show rule runs again on each click,
      // followed by the button states.
      ApplyShowRule(dialog, run);
      ApplyEnabling(dialog, run);
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK MiddleServerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until Start has set the property, which is why WM_INITDIALOG takes the run from lParam
  // and WM_COMMAND checks for null.
  MiddleServerRun* run = RunOf(dialog);
  switch (message) {
    case WM_INITDIALOG: Start(dialog, reinterpret_cast<MiddleServerRun*>(lParam)); return TRUE;
    case WM_COMMAND: return run ? Command(dialog, run, LOWORD(wParam), HIWORD(wParam)) : FALSE;
    case WM_ACTIVATE:
      ShowWindow(dialog, SW_SHOW);
      EnableWindow(dialog, TRUE);
      return FALSE;
    case WM_DESTROY: RemovePropW(dialog, kRunProperty); return FALSE;
    default: return FALSE;
  }
}

// The dialog over the run record; 2 when the working record cannot be had or the template not
// built.
INT_PTR RunDialog(HWND owner, MiddleServerRun* run) {
  std::unique_ptr<InterimUiRecord> own;
  // From a page the dialog edits the sheet's record directly. Otherwise it works on its own
  // record, filled from "InterimUITmp", or left blank when there is no setting.
  if (run->context && run->ui) {
    run->working = &run->ui->middleServerInput;
  } else {
    own.reset(new (std::nothrow) InterimUiRecord());
    if (!own) return IDCANCEL;
    // A failed read ends the call before a window opens, but just when settings exist.
    if (!run->noSetting && !ReadInterimUiTmp(run->printer, CompanyNameText(), own.get())) return IDCANCEL;
    run->working = own.get();
  }
  // Taken before the dialog can change anything: Cancel restores from it, and ReadField takes the
  // list flag from it.
  std::memcpy(&run->workingCopy, run->working, sizeof(InterimUiRecord));
  run->nodes = BuildFieldNodes(run->setting);
  // No nodes is normal for a setting without fields, but a failure when the setting counts some.
  if (MsSettingFieldCount(run->setting) > 0 && !run->nodes) return IDCANCEL;
  if (run->doc) std::memcpy(&run->docCopy, run->doc, sizeof(DocDMode));
  std::vector<WORD> block;
  INT_PTR result = IDCANCEL;
  if (BuildMiddleServerTemplate(run->nodes, &block))
    result = DialogBoxIndirectParamW(GetDlgResInst(), reinterpret_cast<LPCDLGTEMPLATEW>(block.data()), owner,
                                     MiddleServerDlgProc, reinterpret_cast<LPARAM>(run));
  // The nodes can go now that the dialog is closed; the pointer is cleared so that the run does
  // not keep a dangling list.
  FreeFieldNodes(run->nodes);
  run->nodes = nullptr;
  // Both records may hold passwords, so they are overwritten before their memory is released.
  WipeSecret(&run->workingCopy, sizeof run->workingCopy);
  if (own) WipeSecret(own.get(), sizeof *own);
  // Anything but OK, including the -1 of a dialog that could not be created, is reported as
  // cancelled.
  return result == IDOK ? IDOK : IDCANCEL;
}

}  // namespace

// The answer functions in interimanswers.cpp find the run through this too. Null for a dialog
// whose Start has not run or which is being destroyed.
MiddleServerRun* RunOf(HWND dialog) { return static_cast<MiddleServerRun*>(GetPropW(dialog, kRunProperty)); }

// Loads the device's cached fields and renewal value, refreshes the sheet's answers if needed, and
// runs the dialog over a run record that lives for this call. The run borrows the block, device,
// printer and UI state, so the caller keeps them valid. The result is IDOK or IDCANCEL.
INT_PTR ShowMiddleServerAuthDialog(PageContext* context, HWND owner, DocDMode* block, DevOption* dev, HANDLE printer,
                                   VxlkComRecord* record, SheetUiState* outside) {
  SheetUiState* ui = context ? GetSheetUiState(context) : outside;
  // Remembered now because the branch without settings overwrites it.
  const BYTE userKind = block ? block->bRecipientUser : 0;
  // ApplyEnabling and Verify take the record from the UI state, not from a parameter, so it has to
  // be placed there first.
  if (ui) ui->pVxlkComRecord = record;
  auto setting = std::unique_ptr<MsSettingRecord>(new (std::nothrow) MsSettingRecord());
  auto run = std::unique_ptr<MiddleServerRun>(new (std::nothrow) MiddleServerRun());
  if (!setting || !run) return IDCANCEL;
  DWORD renewal = 0;
  const bool cached = LoadControlInfo(printer, CompanyNameText(), setting.get()) != FALSE;
  if (!cached) std::memset(setting.get(), 0, sizeof(MsSettingRecord));  // no cache: no fields
  const bool revised = GetRenewalFlag(printer, CompanyNameText(), &renewal) != FALSE;
  // Both the field list and the renewal value are needed; if either is missing, the user is warned
  // below.
  run->noSetting = !(cached && revised);
  if (!run->noSetting) {
    DWORD count = 0;
    // The sheet's answers are read again just when the update count differs from the one it last
    // saw, so unchanged answers are not reloaded. This applies to the page route alone; at print
    // start RunDialog reads its own record.
    if (context && ui && ReadMiddleServerUpdateCount(printer, CompanyNameText(), &count) &&
        count != ui->dwMiddleServerUpdateCount) {
      ui->dwMiddleServerUpdateCount = count;
      ReadInterimUi(printer, CompanyNameText(), &ui->middleServerInput);
    }
  } else {
    WCHAR caption[300] = {}, text[300] = {};
    GetMessageText(kMsgPrinterDriver, caption, 300);
    GetMessageText(kMsgNoUserInformation, text, 300);
    MessageBoxW(owner, text, caption, MB_OK | MB_ICONWARNING);
    // Makes the dialog open with the public user box checked.
    if (block) block->bRecipientUser = 0;
  }
  run->context = context;
  run->printer = printer;
  run->doc = block;
  run->setting = setting.get();
  run->renewal = renewal;
  run->dev = dev;
  run->ui = ui;
  run->outside = context == nullptr;
  // More fields than the input record holds: no dialog.
  const INT_PTR result = setting->count > kInterimEntries ? IDCANCEL : RunDialog(owner, run.get());
  // Cancel cannot bring this value back: its copy of the block was taken after the branch above
  // had already set the field to 0.
  if (result != IDOK && run->noSetting && block) block->bRecipientUser = userKind;
  // The copy outlives RunDialog, which wipes its records but not this one.
  WipeSecret(&run->docCopy, sizeof run->docCopy);
  return result;
}

namespace {

// The Basic page's authentication button for a device in middle-server mode.
INT_PTR RunFromPage(HWND owner, LPARAM param) {
  auto* context = reinterpret_cast<PageContext*>(param);
  SheetUiState* ui = GetSheetUiState(context);
  // The record comes from the sheet's UI state and is written back there unchanged; the last
  // argument is null because a page brings its own state.
  return ShowMiddleServerAuthDialog(context, owner, GetDocDMode(context), GetDevOption(context),
                                    GetSheetPrinterHandle(context),
                                    ui ? static_cast<VxlkComRecord*>(ui->pVxlkComRecord) : nullptr, nullptr);
}

struct RegisterMiddleServer {
  // Runs during static initialisation, so the Basic page can open the dialog through the
  // registered function.
  RegisterMiddleServer() { RegisterMiddleServerDialog(RunFromPage); }
} g_registerMiddleServer;

}  // namespace

QXVUIPRC_EXPORT INT_PTR Popup_MiddleServerAuthenticDlg(const UserAuthenticArgs* args) {
  // Takes the place of the sheet's UI state and must live until the dialog returns, since the run
  // points to it.
  auto outside = std::unique_ptr<SheetUiState>(new (std::nothrow) SheetUiState());
  // A failed allocation gives 5, distinct from IDOK and IDCANCEL. It is tested before the
  // arguments, so it wins over the IDCANCEL for null arguments.
  if (!outside) return 5;
  if (!args) return IDCANCEL;
  const HANDLE printer = args->printerHolder ? *args->printerHolder : nullptr;
  // The null context marks the call as coming from outside the sheet: stored passwords are not
  // shown, and the answers come from "InterimUITmp".
  return ShowMiddleServerAuthDialog(nullptr, GetActiveWindow(), args->block, args->devOption, printer, args->record,
                                    outside.get());
}
