// "Dlg_UserSetting": the secure print ID and password and the box file name and number the
// chosen output method needs (template 132), and in the second layout (3356) also the disk a
// job is saved on and whether the document name is asked for at print start. Passwords are
// kept only as UI cipher text.
#include <cstring>

#include "attach.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "editrules.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "pagecontext.h"
#include "passwordfield.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "textfit.h"
#include "uicipher.h"
#include "usersetting.h"
#include "winuser.h"

namespace {

// Each limit is used for typing, filtering and validation alike. Reading the text back adds one
// for the terminator, so the box name needs room for 31 characters in the document.
constexpr int kIdChars = 16, kPasswordChars = 16, kBoxNameChars = 30, kBoxNumberChars = 16;
// Size given for the stored password field. Storing passes 72 as the text limit, one less than
// this, and the comparison in TakeDefaults is cut at the same 72.
constexpr int kPasswordField = 73;
constexpr int kPasswordCompareChars = 72;
// Sent to the parent when the document-name choice really changed; the number has to match what
// the parent handles.
constexpr UINT kParentSettingsChanged = WM_USER + 104;

enum OutputMethod : int { kPrint = 0, kSecurePrint = 3, kBoxSave = 7, kBoxSavePrint = 8, kDeviceOutput14 = 14 };

// Switched on or off as a unit by the output-method rules. The password row below is a subset, so
// rules for that row must run after the ones for this group to have the last word.
const int kSecureGroup[] = {IDC_SecurePrintSetting, IDC_SecurePrintId, IDC_SecurePrintId_PARTNER, IDC_SecPassword,
                            IDC_SecPassword_PARTNER, IDC_SecurePrintId_2, IDC_SecPassword_2};
const int kBoxGroup[] = {IDC_BoxSave, IDC_BoxFileName, IDC_BoxNum, IDC_BoxNum_PARTNER,
                         IDC_BoxFileName_2, IDC_BoxFileName_PARTNER, IDC_BoxNum_2};
const int kPasswordRow[] = {IDC_SecPassword, IDC_SecPassword_2, IDC_SecPassword_PARTNER};
// The rows below the settings, moved up when a part of the dialog is hidden.
const int kBottomRows[] = {IDC_INFO_USER_SETTING_PROMPT, IDC_HINT_IMAGE_2, IDC_HINT_TEXT_2, IDC_HINT_IMAGE,
                           IDC_HINT_TEXT, IDC_SEPARATOR_LINE, IDOK, IDCANCEL, IDC_DEFAULT, IDHELP};
const int kLocked[] = {IDC_SecurePrintSetting, IDC_SecurePrintId, IDC_SecurePrintId_2, IDC_SecurePrintId_PARTNER,
                       IDC_SecPassword, IDC_SecPassword_2, IDC_SecPassword_PARTNER, IDC_BoxSave, IDC_BoxFileName,
                       IDC_BoxFileName_2, IDC_BoxFileName_PARTNER, IDC_BoxNum, IDC_BoxNum_2, IDC_BoxNum_PARTNER,
                       IDC_DEFAULT, 0};
// The first layout's list plus the two disk buttons, their group and the document-name check box.
// A control added to either layout belongs here too if a read-only sheet must disable it.
const int kLockedSecond[] = {IDC_SecurePrintSetting, IDC_SecurePrintId, IDC_SecurePrintId_2, IDC_SecurePrintId_PARTNER,
                             IDC_SecPassword, IDC_SecPassword_2, IDC_SecPassword_PARTNER, IDC_BoxSave,
                             IDC_BoxFileName, IDC_BoxFileName_2, IDC_BoxFileName_PARTNER, IDC_BoxNum, IDC_BoxNum_2,
                             IDC_BoxNum_PARTNER, IDC_HDDSave, IDC_HDDEngine, IDC_HDDContoller, IDC_PopupDocNameDlg,
                             IDC_DEFAULT, 0};

const DWORD kHelp[] = {IDC_SecurePrintSetting, 1340, IDC_SecurePrintId, 1350, IDC_SecurePrintId_2, 1350,
                       IDC_SecurePrintId_PARTNER, 1350, IDC_SecPassword, 1360, IDC_SecPassword_2, 1360,
                       IDC_SecPassword_PARTNER, 1360, IDC_BoxSave, 1370, IDC_BoxFileName, 1380,
                       IDC_BoxFileName_2, 1380, IDC_BoxFileName_PARTNER, 1380, IDC_BoxNum, 1390, IDC_BoxNum_2, 1390,
                       IDC_BoxNum_PARTNER, 1390, IDC_HDDSave, 1400, IDC_HDDEngine, 1400, IDC_HDDContoller, 1400,
                       IDC_PopupDocNameDlg, 1410, IDC_DEFAULT, 9510, IDC_HINT_IMAGE, static_cast<DWORD>(-1),
                       IDC_HINT_TEXT, static_cast<DWORD>(-1), IDC_SEPARATOR_LINE, static_cast<DWORD>(-1), 0, 0};

// The entry with id 0 ends the table.
const PopupTraceControl kTrace[] = {
    {IDC_SecurePrintSetting, kClipGroup}, {IDC_BoxSave, kClipGroup},
    {IDC_SecurePrintId, kClipText},       {IDC_SecurePrintId_PARTNER, kClipText},
    {IDC_SecPassword, kClipText},         {IDC_SecPassword_PARTNER, kClipText},
    {IDC_BoxFileName, kClipText},         {IDC_BoxFileName_PARTNER, kClipText},
    {IDC_BoxNum, kClipText},              {IDC_BoxNum_PARTNER, kClipText},
    {IDOK, kClipButton}, {IDCANCEL, kClipButton}, {IDC_DEFAULT, kClipButton}, {IDHELP, kClipButton}, {0, 0}};

// The second layout's enabling by output method. "After a change" states apply only when the
// rules run again after the document-name check box changed.
enum Group : int { kKeep, kOff, kOnAfterChange };
// One row gives the state of four control groups for a set of output methods. passwordCountsOff
// tells the later password rules not to turn the password row back on.
struct SecondLayoutRow {
  int methods[4];  // ended by -1
  Group secure, box, engine, controller;
  bool passwordCountsOff;
};
// The first matching row wins, and the print row has to stay first: slots after -1 are filled with
// zero, which equals kPrint. Methods found in no row leave the groups as they are.
const SecondLayoutRow kSecondLayoutRows[] = {
    {{kPrint, -1}, kOff, kKeep, kOff, kOff, false},
    {{kSecurePrint, -1}, kOnAfterChange, kOff, kKeep, kOff, false},
    {{kBoxSave, kBoxSavePrint, 15, 16}, kOff, kOnAfterChange, kOnAfterChange, kOnAfterChange, true},
    {{kDeviceOutput14, -1}, kOff, kKeep, kKeep, kKeep, false},
};

HWND g_tooltip = nullptr;

// Falls back to an all-zero record, so callers can test a feature without a null check and see it
// as absent when no record is available.
const FeatureRecord& Model() {
  static const FeatureRecord none = {};
  const FeatureRecord* r = GetFeatureRecord();
  return r ? *r : none;
}

// The layout is told from the dialog's own controls, not from the descriptor, which lets both
// descriptors share the same callbacks.
bool SecondLayout(HWND dialog) { return DlgItemExists(dialog, IDC_HDDEngine) != FALSE; }

// The model must support the prompt and the device option must have it switched on. A missing
// device option counts as off.
bool PromptApplies(const DevOption* dev) { return Model().PopupUserSettingDlg && dev && dev->nPopupUserSettingDlg; }
bool HardSecurity(const DevOption* dev) { return Model().HardSecurityMode && dev && dev->nHardSecurityMode; }
// Covers 7 and 8 only. Methods 15 and 16 share the box row of the second layout's table but are
// not box output for the checks made on OK.
bool IsBoxOutput(int method) { return method == kBoxSave || method == kBoxSavePrint; }

// The array size is deduced, so named groups and braced id lists can both be passed. Zero ids are
// skipped.
template <size_t N>
void Enable(HWND dialog, const int (&ids)[N], bool on) {
  for (int id : ids)
    if (id) EnableDlgItemIfShown(dialog, id, on ? TRUE : FALSE);
}
template <size_t N>
void Hide(HWND dialog, const int (&ids)[N]) {
  for (int id : ids) ShowDlgItem(dialog, id, FALSE);
}

// Moves each control that exists and keeps its size and stacking order. A control at top 200 with
// a height of 40 ends up at 160; missing ids are passed over, so one list serves both layouts.
void MoveUp(HWND dialog, LONG height, const int* ids, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    HWND item = GetDlgItem(dialog, ids[i]);
    if (!item) continue;
    RECT r = {};
    GetDlgItemClientRect(dialog, ids[i], &r);
    SetWindowPos(item, nullptr, r.left, r.top - height, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
}
template <size_t N>
void MoveUp(HWND dialog, LONG height, const int (&ids)[N]) {
  MoveUp(dialog, height, ids, N);
}

// Makes the dialog shorter by `height`, its bottom rows moved up by as much.
void CloseUp(HWND dialog, LONG height) {
  // Rows and frame change by the same amount, which keeps the bottom margin. The new size is taken
  // from the whole window rectangle, so title and borders are preserved. Each call shrinks the
  // dialog again, so it must run once for each hidden part.
  MoveUp(dialog, height, kBottomRows);
  RECT frame = {};
  GetWindowRect(dialog, &frame);
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top - height,
               SWP_NOMOVE | SWP_NOZORDER);
}

LONG HeightOf(HWND dialog, int id) {
  RECT r = {};
  GetDlgItemClientRect(dialog, id, &r);
  return r.bottom - r.top;
}

// Adapts the layout to the model by hiding unsupported parts and closing the gap. It works
// relative to current positions, so a second run on the same dialog would shift the rows again.
void HideAbsent(HWND dialog, PageContext*) {
  const FeatureRecord& m = Model();
  // The ID row is hidden in place: nothing is moved up and the dialog keeps its height.
  if (!m.SecurePrintId) Hide(dialog, {IDC_SecurePrintId, IDC_SecurePrintId_2, IDC_SecurePrintId_PARTNER});
  if (!SecondLayout(dialog)) {
    if (m.BoxSave) return;
    // The group frame's height is the space to win back for the whole box part, so it is measured
    // once here and used for both the rows and the window.
    const LONG height = HeightOf(dialog, IDC_BoxSave);
    Hide(dialog, kBoxGroup);
    Hide(dialog, {IDC_INFO_BoxFileName, IDC_INFO_BoxNum});
    CloseUp(dialog, height);
    return;
  }
  // The second layout shrinks only when exactly one of the two features is present. With both or
  // neither, nothing is hidden here.
  if (m.HDDSave == 1 && m.PopupDocNameDlg == 0) {
    const LONG height = HeightOf(dialog, IDC_PopupDocNameDlg);
    Hide(dialog, {IDC_PopupDocNameDlg, IDC_INFO_PopupDocNameDlg});
    CloseUp(dialog, height);
  } else if (m.HDDSave == 0 && m.PopupDocNameDlg == 1) {
    const LONG height = HeightOf(dialog, IDC_HDDSave);
    Hide(dialog, {IDC_INFO_HDDSave, IDC_HDDSave, IDC_HDDEngine, IDC_HDDContoller});
    // The document-name controls are not among the bottom rows, so they are moved separately into
    // the space the disk group leaves, before the rest follows by the same height.
    MoveUp(dialog, height, {IDC_PopupDocNameDlg, IDC_INFO_PopupDocNameDlg});
    CloseUp(dialog, height);
  }
}

// A value other than 0 or 1 leaves both buttons unchecked, and the store functions then keep the
// existing value.
void ShowDisk(HWND dialog, const DocDMode* doc) {
  CheckDlgButton(dialog, IDC_HDDEngine, doc->bHDDSave == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_HDDContoller, doc->bHDDSave == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void Fill(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  LimitEditFieldText(dialog, nullptr, IDC_SecurePrintId_2, kIdChars);
  LimitEditFieldText(dialog, nullptr, IDC_SecPassword_2, kPasswordChars);
  LimitEditFieldText(dialog, nullptr, IDC_BoxFileName_2, kBoxNameChars);
  LimitEditFieldText(dialog, nullptr, IDC_BoxNum_2, kBoxNumberChars);
  SetDlgItemTextW(dialog, IDC_SecurePrintId_2, doc->szSecurePrintId);
  // When the prompt applies, the stored password is not shown in the field. Otherwise it is
  // decrypted for display from its cipher bytes and length.
  if (PromptApplies(GetDevOption(context)))
    SetDlgItemTextW(dialog, IDC_SecPassword_2, u"");
  else
    ShowPasswordPlain(GetSheetPrinterHandle(context), dialog, IDC_SecPassword_2, doc->bySecPassword, kPasswordField,
                      doc->nSecPasswordLen);
  SetDlgItemTextW(dialog, IDC_BoxFileName_2, doc->szBoxFileName);
  SetDlgItemTextW(dialog, IDC_BoxNum_2, doc->szBoxNum);
  if (SecondLayout(dialog)) {
    ShowDisk(dialog, doc);
    CheckDlgButton(dialog, IDC_PopupDocNameDlg, doc->bPopupDocNameDlg ? BST_CHECKED : BST_UNCHECKED);
  }
}

// Steps shared by both layouts after the output-method rules: the print-start prompt, hard
// security and the read-only sheet.
void PasswordAndLockRules(HWND dialog, PageContext* context, bool passwordOff) {
  // The order decides the outcome: the prompt switches the password row off, hard security may
  // switch it off or on, and the read-only lock comes last so that nothing can re-enable a locked
  // control.
  const DevOption* dev = GetDevOption(context);
  const bool prompt = PromptApplies(dev);
  if (prompt) Enable(dialog, kPasswordRow, false);
  // With a model that knows hard security but has it off, the row is turned on again unless the
  // output method or the prompt already ruled it out. For box save, passwordOff is true and the
  // row stays disabled.
  if (Model().HardSecurityMode) {
    if (dev && dev->nHardSecurityMode)
      Enable(dialog, kPasswordRow, false);
    else if (!passwordOff && !prompt)
      Enable(dialog, kPasswordRow, true);
  }
  if (!CanChangeDocSettings(context)) {
    for (const int* id = SecondLayout(dialog) ? kLockedSecond : kLocked; *id; ++id)
      EnableDlgItemIfShown(dialog, *id, FALSE);
  }
}

// Only one group is ever switched off here: the box group for secure print or a model without
// boxes, else the secure group for box output. Plain print on a model with boxes leaves both
// groups alone.
void EnableFirstLayout(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  bool passwordOff = false;
  if (doc->nOutputMethod == kSecurePrint || !Model().BoxSave) {
    Enable(dialog, kBoxGroup, false);
  } else if (IsBoxOutput(doc->nOutputMethod)) {
    Enable(dialog, kSecureGroup, false);
    passwordOff = true;
  }
  PasswordAndLockRules(dialog, context, passwordOff);
}

// kOff disables on every run, while kOnAfterChange enables only when afterChange is true. On the
// first run such a group therefore keeps the state it already has.
void ApplyGroup(HWND dialog, const int* ids, size_t count, Group g, bool afterChange) {
  if (g == kKeep || (g == kOnAfterChange && !afterChange)) return;
  for (size_t i = 0; i < count; ++i) EnableDlgItemIfShown(dialog, ids[i], g == kOnAfterChange ? TRUE : FALSE);
}

// For secure print (3), the first run disables the box group and the controller button and leaves
// the rest. After a document-name change the secure group is enabled too. The password and lock
// rules follow in both cases and can override this.
void EnableSecondLayout(HWND dialog, PageContext* context, bool afterChange) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  bool passwordOff = false;
  for (const SecondLayoutRow& row : kSecondLayoutRows) {
    bool match = false;
    // The test for m >= 0 keeps the -1 end mark from matching an output method. The loop looks at
    // all four slots, since a row may use every one and then has no end mark.
    for (int m : row.methods) match |= m >= 0 && m == doc->nOutputMethod;
    if (!match) continue;
    ApplyGroup(dialog, kSecureGroup, sizeof kSecureGroup / sizeof *kSecureGroup, row.secure, afterChange);
    ApplyGroup(dialog, kBoxGroup, sizeof kBoxGroup / sizeof *kBoxGroup, row.box, afterChange);
    // Local copies give the single ids an address, so ApplyGroup can treat each as a group of one.
    const int engine = IDC_HDDEngine, controller = IDC_HDDContoller;
    ApplyGroup(dialog, &engine, 1, row.engine, afterChange);
    ApplyGroup(dialog, &controller, 1, row.controller, afterChange);
    passwordOff = row.passwordCountsOff;
    break;
  }
  PasswordAndLockRules(dialog, context, passwordOff);
}

// Passing false makes this the first run, in which the table may disable controls but not enable
// them. Command passes true after the document-name check box.
void EnableAtStart(HWND dialog, PageContext* context) {
  if (SecondLayout(dialog))
    EnableSecondLayout(dialog, context, false);
  else
    EnableFirstLayout(dialog, context);
}

bool EditEmpty(HWND dialog, int id) { return GetWindowTextLengthW(GetDlgItem(dialog, id)) == 0; }

// Checks come first and writes after. The password cipher is the first value written, so if it
// cannot be stored the function returns before the ID, box and disk values are touched.
BOOL OkChecksAndStores(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DevOption* dev = GetDevOption(context);
  if (!doc) return TRUE;
  const FeatureRecord& m = Model();
  const bool secure = doc->nOutputMethod == kSecurePrint, box = IsBoxOutput(doc->nOutputMethod);
  // Secure print requires a valid ID even when the field is empty; other non-box methods check it
  // only if something was typed. With plain print an empty ID passes unchecked, while a typed one
  // is validated.
  if (m.SecurePrintId == 1 && !PromptApplies(dev) && !box && (secure || !EditEmpty(dialog, IDC_SecurePrintId_2)) &&
      !ValidateEditField(dialog, nullptr, IDC_SecurePrintId_2, 0, 0, 0, kIdChars))
    return FALSE;
  // Looks at the device option alone, whereas PromptApplies also asks the model. It governs both
  // the check and the storing of the password, so a prompted password is neither validated nor
  // saved here.
  const bool printerPrompt = dev && dev->nPopupUserSettingDlg;
  if (!box && !HardSecurity(dev) && !printerPrompt && (secure || !EditEmpty(dialog, IDC_SecPassword_2)) &&
      !ValidateEditField(dialog, nullptr, IDC_SecPassword_2, 0, 0, 0, kPasswordChars))
    return FALSE;
  const struct {
    int edit, chars;
  } boxEdits[] = {{IDC_BoxFileName_2, kBoxNameChars}, {IDC_BoxNum_2, kBoxNumberChars}};
  // Box output requires both box fields and other methods check just what was typed. Secure print
  // skips them, as do disabled edits, because the user could not correct an entry there.
  for (const auto& e : boxEdits)
    if ((box || !EditEmpty(dialog, e.edit)) && !secure && IsWindowEnabled(GetDlgItem(dialog, e.edit)) &&
        !ValidateEditField(dialog, nullptr, e.edit, 0, 0, 0, e.chars))
      return FALSE;
  // Box output on a model with boxes leaves the stored ID and password untouched, so they survive
  // a switch to box saving and back. For plain print both this block and the next can run.
  if (!(box && m.BoxSave)) {
    if (!HardSecurity(dev) && !printerPrompt &&
        !StorePasswordCipher(GetSheetPrinterHandle(context), dialog, IDC_SecPassword_2, kPasswordField - 1,
                             doc->bySecPassword, kPasswordField, &doc->nSecPasswordLen))
      return FALSE;
    // Clearing the whole field first removes the tail of a longer earlier ID. The count of 17
    // includes the terminator.
    std::memset(doc->szSecurePrintId, 0, sizeof doc->szSecurePrintId);
    GetDlgItemTextW(dialog, IDC_SecurePrintId_2, doc->szSecurePrintId, kIdChars + 1);
  }
  if (m.BoxSave && !secure) {
    std::memset(doc->szBoxFileName, 0, sizeof doc->szBoxFileName);
    GetDlgItemTextW(dialog, IDC_BoxFileName_2, doc->szBoxFileName, kBoxNameChars + 1);
    std::memset(doc->szBoxNum, 0, sizeof doc->szBoxNum);
    GetDlgItemTextW(dialog, IDC_BoxNum_2, doc->szBoxNum, kBoxNumberChars + 1);
  }
  if (SecondLayout(dialog)) {
    // If neither disk button is checked the stored value is kept.
    doc->bHDDSave = IsDlgButtonChecked(dialog, IDC_HDDEngine) == BST_CHECKED      ? 0
                    : IsDlgButtonChecked(dialog, IDC_HDDContoller) == BST_CHECKED ? 1
                                                                                  : doc->bHDDSave;
    doc->bPopupDocNameDlg = IsDlgButtonChecked(dialog, IDC_PopupDocNameDlg) == BST_CHECKED ? 1 : 0;
  }
  return TRUE;
}

// Default: every value whose shown text differs from the default takes the default.
void TakeDefaults(HWND dialog, PageContext* context, const DocDMode* d) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // Ties each edit control to its document field, its default and the field size, so the three
  // texts go through one loop.
  const struct {
    int edit;
    WCHAR* field;
    const WCHAR* fallback;
    size_t bytes;
  } texts[] = {{IDC_SecurePrintId_2, doc->szSecurePrintId, d->szSecurePrintId, sizeof doc->szSecurePrintId},
               {IDC_BoxFileName_2, doc->szBoxFileName, d->szBoxFileName, sizeof doc->szBoxFileName},
               {IDC_BoxNum_2, doc->szBoxNum, d->szBoxNum, sizeof doc->szBoxNum}};
  for (const auto& t : texts) {
    // 32 characters hold the longest of these texts, a box name of 30 plus terminator. The
    // comparison uses what is on screen, so edits not yet stored are also replaced by the default.
    WCHAR shown[32] = {};
    GetDlgItemTextW(dialog, t.edit, shown, 32);
    if (lstrcmpW(shown, t.fallback) == 0) continue;
    std::memcpy(t.field, t.fallback, t.bytes);
    SetDlgItemTextW(dialog, t.edit, t.field);
  }
  const HANDLE printer = GetSheetPrinterHandle(context);
  WCHAR shown[kPasswordField + 1] = {}, fallback[kPasswordField + 1] = {};
  GetDlgItemTextW(dialog, IDC_SecPassword_2, shown, kPasswordField + 1);
  ReadPasswordPlain(printer, d->bySecPassword, kPasswordField, d->nSecPasswordLen, fallback, kPasswordField + 1);
  // Both texts are cut after 72 characters, so the comparison covers the same length on each side
  // and anything beyond it cannot count as a difference.
  shown[kPasswordCompareChars] = fallback[kPasswordCompareChars] = 0;
  if (lstrcmpW(shown, fallback) != 0) {
    // The default's cipher bytes and length are taken over as they are, without encrypting again;
    // the decrypted text goes only to the edit control.
    std::memcpy(doc->bySecPassword, d->bySecPassword, sizeof doc->bySecPassword);
    doc->nSecPasswordLen = d->nSecPasswordLen;
    SetDlgItemTextW(dialog, IDC_SecPassword_2, fallback);
  }
  // Both buffers hold a readable password, so they are wiped on the common path whether or not the
  // texts differed. An early return added above would have to do the same.
  WipeSecret(shown, sizeof shown);
  WipeSecret(fallback, sizeof fallback);
  if (SecondLayout(dialog)) {
    doc->bHDDSave = d->bHDDSave;
    doc->bPopupDocNameDlg = d->bPopupDocNameDlg;
    ShowDisk(dialog, doc);
    CheckDlgButton(dialog, IDC_PopupDocNameDlg, doc->bPopupDocNameDlg ? BST_CHECKED : BST_UNCHECKED);
  }
}

// Declared ahead because Command refers to the second descriptor while that descriptor in turn
// points to Command.
extern const PopupDescriptor kFirstLayout;
extern const PopupDescriptor kSecondLayout;

// Uses the document without a null check, like the three functions after it. Command hands these
// callbacks on only after it has found a document, and any new caller must do so too.
void StoreDisk(HWND dialog, PageContext* context, LONG) {
  DocDMode* doc = GetDocDMode(context);
  if (IsDlgButtonChecked(dialog, IDC_HDDEngine) == BST_CHECKED) doc->bHDDSave = 0;
  else if (IsDlgButtonChecked(dialog, IDC_HDDContoller) == BST_CHECKED) doc->bHDDSave = 1;
}
void ShowDiskAgain(HWND dialog, PageContext* context, LONG) { ShowDisk(dialog, GetDocDMode(context)); }
void StoreDocName(HWND dialog, PageContext* context, LONG) {
  GetDocDMode(context)->bPopupDocNameDlg = IsDlgButtonChecked(dialog, IDC_PopupDocNameDlg) == BST_CHECKED ? 1 : 0;
}
void ShowDocName(HWND dialog, PageContext* context, LONG) {
  CheckDlgButton(dialog, IDC_PopupDocNameDlg, GetDocDMode(context)->bPopupDocNameDlg ? BST_CHECKED : BST_UNCHECKED);
}

// Text filtering works in both layouts and needs no document. Clicks are handled only in the
// second layout, since the disk buttons and the document-name check box belong to it.
BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  DocDMode* doc = GetDocDMode(context);
  if (code == EN_UPDATE) {
    const struct {
      int edit, cap;
    } caps[] = {{IDC_SecurePrintId_2, kIdChars},
                {IDC_SecPassword_2, kPasswordChars},
                {IDC_BoxFileName_2, kBoxNameChars},
                {IDC_BoxNum_2, kBoxNumberChars}};
    for (const auto& c : caps)
      if (c.edit == id) {
        FilterEditFieldOnUpdate(dialog, nullptr, id, 0, 0, 0, c.cap);
        return TRUE;
      }
    return FALSE;
  }
  if (code != BN_CLICKED || !doc || !SecondLayout(dialog)) return FALSE;
  if (id == IDC_HDDEngine || id == IDC_HDDContoller) {
    RunPopupChange(kSecondLayout, dialog, context, id, &doc->bHDDSave, 1, StoreDisk, ShowDiskAgain);
    return TRUE;
  }
  if (id == IDC_PopupDocNameDlg) {
    // The old value is kept because the change can end with the same setting as before. The parent
    // is told only when the stored value differs afterwards.
    const BYTE old = doc->bPopupDocNameDlg;
    RunPopupChange(kSecondLayout, dialog, context, id, &doc->bPopupDocNameDlg, 1, StoreDocName, ShowDocName);
    if (doc->bPopupDocNameDlg != old)
      SendMessageW(GetParent(dialog), kParentSettingsChanged, reinterpret_cast<WPARAM>(dialog), 0);
    // Runs even if the value did not change, and passes true, so groups marked kOnAfterChange are
    // enabled from here on.
    EnableSecondLayout(dialog, context, true);
    return TRUE;
  }
  return FALSE;
}

// Entries are positional. Fill stands in a later slot than the usual one before the enable
// function, which is null here, so moving an entry changes when or whether it is called.
const PopupDescriptor kFirstLayout = {
    IDD_USER_SETTING, g_Disp_Dlg_UserSetting, kHelp, 1291, kLocked, &g_tooltip, FALSE, "User Settings Dialog", kTrace,
    nullptr, 0, HideAbsent, nullptr, EnableAtStart, Command, OkChecksAndStores, TakeDefaults, nullptr, nullptr, 0,
    Fill, FALSE, nullptr};
// Differs from the first descriptor only in the template and the lock list. Callbacks and the
// tooltip handle are shared, so a change to either affects both dialogs.
const PopupDescriptor kSecondLayout = {
    IDD_USER_SETTING_2, g_Disp_Dlg_UserSetting, kHelp, 1291, kLockedSecond, &g_tooltip, FALSE, "User Settings Dialog",
    kTrace, nullptr, 0, HideAbsent, nullptr, EnableAtStart, Command, OkChecksAndStores, TakeDefaults, nullptr, nullptr,
    0, Fill, FALSE, nullptr};

}  // namespace

INT_PTR CALLBACK UserSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kFirstLayout, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK UserSettingExDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kSecondLayout, dialog, message, wParam, lParam);
}

namespace {
// Both procedures are registered during static initialization, before a dialog can be looked up by
// name. The strings are the lookup keys and must stay in step with the code that asks for them.
struct RegisterUserSetting {
  RegisterUserSetting() {
    RegisterDialogProcedure("UserSettingDlgProc", UserSettingDlgProc);
    RegisterDialogProcedure("UserSettingExDlgProc", UserSettingExDlgProc);
  }
} g_registerUserSetting;
}  // namespace
