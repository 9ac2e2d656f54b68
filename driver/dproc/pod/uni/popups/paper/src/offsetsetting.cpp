// "Dlg_OffsetSetting" (template 217): how the printer offsets its output between sets, with
// collation by copies or by sheets (and at each copy), without collation by sheets or at every
// copy.
#include <cstring>

#include "commctrl.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "messageboxes.h"
#include "offsetsetting.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "winuser.h"

namespace {

// The collation radios are checked against the rules as one control.
constexpr LONG kSortOnRadiosControl = 2113;
// Both upper limits fit the 16-bit fields the store functions cast to; 65535 is the largest value
// such a field holds.
constexpr LONG kCopiesMin = 1, kCopiesMax = 9999, kSheetsMin = 1, kSheetsMax = 65535;
constexpr int kCopiesRangeMessage = 51;
constexpr int kSheetsRangeMessage = 52;

DocDMode* Doc(PageContext* context) { return GetDocDMode(context); }

void CopiesRange(HWND, PageContext*, LONG* low, LONG* high) { *low = kCopiesMin, *high = kCopiesMax; }
void SheetsRange(HWND, PageContext*, LONG* low, LONG* high) { *low = kSheetsMin, *high = kSheetsMax; }

// The read functions give 0 without a document, a value below the lowest one the ranges allow.
LONG ReadCopies(HWND, PageContext* c) { return Doc(c) ? Doc(c)->Offset_SortOnCopies : 0; }
LONG ReadSheets(HWND, PageContext* c) { return Doc(c) ? Doc(c)->Offset_SortOnSheets : 0; }
LONG ReadOffSheets(HWND, PageContext* c) { return Doc(c) ? Doc(c)->Offset_SortOffSheets : 0; }
// The store functions cut the value to 16 bits without a check of their own, so the range has to
// be tested before, as Ok does.
void StoreCopies(HWND, PageContext* c, LONG v) {
  if (Doc(c)) Doc(c)->Offset_SortOnCopies = static_cast<uint16_t>(v);
}
void StoreSheets(HWND, PageContext* c, LONG v) {
  if (Doc(c)) Doc(c)->Offset_SortOnSheets = static_cast<uint16_t>(v);
}
void StoreOffSheets(HWND, PageContext* c, LONG v) {
  if (Doc(c)) Doc(c)->Offset_SortOffSheets = static_cast<uint16_t>(v);
}

// Ok and Command pick entries by position: 0 for copies, 1 for sheets with collation, 2 for sheets
// without. Keep that order when adding a number.
const PopupNumber kNumbers[] = {
    {IDC_Offset_SortOnCopies_EDIT, IDC_Offset_SortOnCopies_PARTNER2, CopiesRange, ReadCopies, StoreCopies,
     kCopiesRangeMessage},
    {IDC_Offset_SortOnSheets_EDIT, IDC_Offset_SortOnSheets_PARTNER2, SheetsRange, ReadSheets, StoreSheets,
     kSheetsRangeMessage},
    {IDC_Offset_SortOffSheets_EDIT, IDC_Offset_SortOffSheets_PARTNER2, SheetsRange, ReadOffSheets, StoreOffSheets,
     kSheetsRangeMessage},
};

// Pairs of control and help number, closed by a pair of zeros.
const DWORD kHelp[] = {
    IDD_OFFSET_SETTING, 1700,
    IDC_Offset_SortOn, 1710, IDC_Offset_SortOnCopies, 1710, IDC_Offset_SortOnCopies_EDIT, 1710,
    IDC_Offset_SortOnCopies_PARTNER2, 1710, IDC_Offset_SortOnCopiesUnit, 1710, IDC_Offset_SortOnCopiesRange, 1710,
    IDC_Offset_SortOnSheets, 1710, IDC_Offset_SortOnSheets_EDIT, 1710, IDC_Offset_SortOnSheets_PARTNER2, 1710,
    IDC_Offset_SortOnSheetsUnit, 1710, IDC_Offset_SortOnSheetsRange, 1710, IDC_Offset_SortOnSheetsCopies, 1710,
    IDC_Offset_SortOff, 1720, IDC_Offset_SortOffSheets, 1720, IDC_Offset_SortOffSheets_EDIT, 1720,
    IDC_Offset_SortOffSheets_PARTNER2, 1720, IDC_Offset_SortOffCopiesUnit, 1720, IDC_Offset_SortOffCopiesRange, 1720,
    IDC_Offset_SortOffCopiesRelay, 1720,
    IDC_DEFAULT, 9510,
    0, 0,
};

// Enable disables these when the document settings may not be changed. The loop there stops at the
// 0, so it must stay last.
const int kLocked[] = {
    IDC_Offset_SortOn, IDC_Offset_SortOnCopies, IDC_Offset_SortOnCopies_EDIT, IDC_Offset_SortOnCopies_PARTNER2,
    IDC_Offset_SortOnCopiesUnit, IDC_Offset_SortOnCopiesRange, IDC_Offset_SortOnSheets, IDC_Offset_SortOnSheets_EDIT,
    IDC_Offset_SortOnSheets_PARTNER2, IDC_Offset_SortOnSheetsUnit, IDC_Offset_SortOnSheetsRange,
    IDC_Offset_SortOnSheetsCopies, IDC_Offset_SortOff, IDC_Offset_SortOffSheets, IDC_Offset_SortOffSheets_EDIT,
    IDC_Offset_SortOffSheets_PARTNER2, IDC_Offset_SortOffCopiesUnit, IDC_Offset_SortOffCopiesRange,
    IDC_Offset_SortOffCopiesRelay, IDC_DEFAULT, 0,
};

// The controls of each group that the enabling rule switches.
const int kByCopies[] = {IDC_Offset_SortOnCopies_EDIT, IDC_Offset_SortOnCopies_PARTNER2, IDC_Offset_SortOnCopiesUnit,
                         IDC_Offset_SortOnCopiesRange};
const int kBySheets[] = {IDC_Offset_SortOnSheets_EDIT, IDC_Offset_SortOnSheets_PARTNER2, IDC_Offset_SortOnSheetsUnit,
                         IDC_Offset_SortOnSheetsRange, IDC_Offset_SortOnSheetsCopies};
const int kOffSheets[] = {IDC_Offset_SortOffSheets_EDIT, IDC_Offset_SortOffSheets_PARTNER2,
                          IDC_Offset_SortOffCopiesUnit, IDC_Offset_SortOffCopiesRange};

// Taking the array by reference lets the compiler supply its length, so these group lists need no
// closing 0 as kLocked does.
template <size_t N>
void EnableAll(HWND dialog, const int (&ids)[N], BOOL on) {
  for (int id : ids) EnableDlgItemIfShown(dialog, id, on);
}

void ShowChoices(HWND dialog, PageContext* context, LONG) {
  const DocDMode* doc = Doc(context);
  if (!doc) return;
  // The two radios are set from one field: 1 checks copies and any other value checks sheets, so
  // exactly one of them is on.
  CheckDlgButton(dialog, IDC_Offset_SortOnCopies, doc->bOffset_SortOn == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_Offset_SortOnSheets, doc->bOffset_SortOn == 1 ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, IDC_Offset_SortOnSheetsCopies, doc->bOffset_SortOnSheetsCopies ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_Offset_SortOffCopiesRelay, doc->bOffset_SortOffCopiesRelay ? BST_CHECKED : BST_UNCHECKED);
}

void Fill(HWND dialog, PageContext* context) {
  DocDMode* doc = Doc(context);
  if (!doc) return;
  // With the relay on, the sheet count is the number of copies.
  if (doc->bOffset_SortOffCopiesRelay) doc->Offset_SortOffSheets = doc->nCopies;
  ShowChoices(dialog, context, 0);
}

// Collation decides which half of the dialog is live. With it, the checked radio selects the
// copies or the sheets group; without it, the sheet count can be edited only while the relay is
// off.
void Enable(HWND dialog, PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (!doc) return;
  if (doc->bCollate) {
    // Read from the button, not from the document, so ShowChoices must have set the radios before
    // this runs. Fill sees to that when the dialog is filled.
    const BOOL byCopies = IsDlgButtonChecked(dialog, IDC_Offset_SortOnCopies) == BST_CHECKED;
    EnableDlgItemIfShown(dialog, IDC_Offset_SortOnCopies, TRUE);
    EnableDlgItemIfShown(dialog, IDC_Offset_SortOnSheets, TRUE);
    EnableAll(dialog, kByCopies, byCopies);
    EnableAll(dialog, kBySheets, !byCopies);
    EnableDlgItemIfShown(dialog, IDC_Offset_SortOffSheets, FALSE);
    EnableAll(dialog, kOffSheets, FALSE);
    EnableDlgItemIfShown(dialog, IDC_Offset_SortOffCopiesRelay, FALSE);
  } else {
    EnableDlgItemIfShown(dialog, IDC_Offset_SortOnCopies, FALSE);
    EnableDlgItemIfShown(dialog, IDC_Offset_SortOnSheets, FALSE);
    EnableAll(dialog, kByCopies, FALSE);
    EnableAll(dialog, kBySheets, FALSE);
    EnableDlgItemIfShown(dialog, IDC_Offset_SortOffSheets, TRUE);
    EnableDlgItemIfShown(dialog, IDC_Offset_SortOffCopiesRelay, TRUE);
    EnableAll(dialog, kOffSheets, !doc->bOffset_SortOffCopiesRelay);
  }
  // Comes last because it has to override everything enabled above.
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

// The inverse of ShowChoices: 1 for copies, 2 for sheets. RunPopupChange receives this function
// and the two below together with the field each one writes.
void StoreSortOn(HWND dialog, PageContext* context, LONG) {
  if (DocDMode* doc = Doc(context))
    doc->bOffset_SortOn = IsDlgButtonChecked(dialog, IDC_Offset_SortOnCopies) == BST_CHECKED ? 1 : 2;
}
void StoreSheetsCopies(HWND dialog, PageContext* context, LONG) {
  if (DocDMode* doc = Doc(context))
    doc->bOffset_SortOnSheetsCopies = IsDlgButtonChecked(dialog, IDC_Offset_SortOnSheetsCopies) == BST_CHECKED;
}
void StoreRelay(HWND dialog, PageContext* context, LONG) {
  if (DocDMode* doc = Doc(context))
    doc->bOffset_SortOffCopiesRelay = IsDlgButtonChecked(dialog, IDC_Offset_SortOffCopiesRelay) == BST_CHECKED;
}

void ShowNumber(HWND dialog, const PopupNumber& n, LONG value) {
  SetDlgItemInt(dialog, n.edit, static_cast<UINT>(value), FALSE);
  // The 32-bit message is needed since the count can reach 65535, beyond the signed 16-bit
  // position of UDM_SETPOS.
  SendDlgItemMessageW(dialog, n.upDown, UDM_SETPOS32, 0, value);
}

// OK checks only the edit of the active choice.
BOOL Ok(HWND dialog, PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (!doc) return FALSE;
  // Without collation the sheet count is checked whatever bOffset_SortOn says. An edit that
  // belongs to another choice may hold text out of range and does not keep the dialog open.
  const PopupNumber& n = !doc->bCollate ? kNumbers[2] : (doc->bOffset_SortOn == 1 ? kNumbers[0] : kNumbers[1]);
  LONG low = 0, high = 0;
  n.range(dialog, context, &low, &high);
  WCHAR text[260] = {};
  GetDlgItemTextW(dialog, n.edit, text, 260);
  // An empty edit counts as no number and leads to the warning.
  bool number = text[0] != 0;
  long long value = 0;
  // Only plain digits pass, so a sign or a space is refused. The loop stops once the value exceeds
  // the upper limit, so a long row of digits cannot overflow: "700000" against 65535 stops at
  // 70000, and the test below rejects it.
  for (const WCHAR* p = text; *p && number; ++p) {
    if (*p < u'0' || *p > u'9') number = false;
    else if ((value = value * 10 + (*p - u'0')) > high) break;
  }
  if (!number || value < low || value > high) {
    WCHAR warning[MESSAGE_BOX_TEXT_CHARS * 3], caption[MESSAGE_BOX_TEXT_CHARS];
    BuildRangeWarning(n.message, low, high, warning, MESSAGE_BOX_TEXT_CHARS * 3);
    GetMessageText(1, caption, MESSAGE_BOX_TEXT_CHARS);
    MessageBoxW(dialog, warning, caption, MB_OK | MB_ICONWARNING);
    // The dialog stays open with the focus on the edit to be corrected, and nothing has been
    // stored.
    SetFocus(GetDlgItem(dialog, n.edit));
    return FALSE;
  }
  // Stored before the dialog closes, since the document and not the edit carries the result.
  n.store(dialog, context, static_cast<LONG>(value));
  EndDialog(dialog, IDOK);
  return TRUE;
}

// Declared ahead because Command passes the descriptor on, while the descriptor's own definition
// names Command.
extern const PopupDescriptor kOffsetSetting;

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  // Edits and other controls also send WM_COMMAND with their own notification codes; only clicks
  // are handled here.
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  DocDMode* doc = Doc(context);
  if (!doc) return FALSE;
  switch (LOWORD(wParam)) {
    case IDC_Offset_SortOnCopies:
    case IDC_Offset_SortOnSheets:
      // Both radios go through one change under the shared control number, since they write the
      // same field.
      RunPopupChange(kOffsetSetting, dialog, context, kSortOnRadiosControl, &doc->bOffset_SortOn,
                     sizeof doc->bOffset_SortOn, StoreSortOn, ShowChoices);
      return TRUE;
    case IDC_Offset_SortOnSheetsCopies:
      RunPopupChange(kOffsetSetting, dialog, context, IDC_Offset_SortOnSheetsCopies, &doc->bOffset_SortOnSheetsCopies,
                     sizeof doc->bOffset_SortOnSheetsCopies, StoreSheetsCopies, ShowChoices);
      return TRUE;
    case IDC_Offset_SortOffCopiesRelay: {
      // Taken before the change, which can overwrite the field. Comparing the two tells a relay
      // that has just gone on from one that was on already.
      const uint8_t was = doc->bOffset_SortOffCopiesRelay;
      // The sheet count follows the copies as soon as the relay goes on; the enabling rule
      // that the change runs sees it.
      const LONG answer =
          RunPopupChange(kOffsetSetting, dialog, context, IDC_Offset_SortOffCopiesRelay,
                         &doc->bOffset_SortOffCopiesRelay, sizeof doc->bOffset_SortOffCopiesRelay, StoreRelay, ShowChoices);
      // The copies are taken over only when the answer is neither 100 nor 101 and the relay went
      // from off to on. Document and edit are updated together, so that Ok later reads the same
      // number. Switching the relay off leaves the count as it is.
      if (answer != 100 && answer != 101 && !was && doc->bOffset_SortOffCopiesRelay) {
        doc->Offset_SortOffSheets = doc->nCopies;
        ShowNumber(dialog, kNumbers[2], doc->nCopies);
      }
      return TRUE;
    }
    case IDOK:
      // Ok closes the dialog itself when the number is accepted. The click counts as handled
      // either way.
      Ok(dialog, context);
      return TRUE;
  }
  return FALSE;
}

// Copies the six offset fields and nothing else, so collation and the number of copies keep their
// values. No control is touched here; the dialog shows the new values only once it is filled
// again.
void Defaults(HWND, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = Doc(context);
  if (!doc || !defaults) return;
  doc->bOffset_SortOn = defaults->bOffset_SortOn;
  doc->Offset_SortOnCopies = defaults->Offset_SortOnCopies;
  doc->Offset_SortOnSheets = defaults->Offset_SortOnSheets;
  doc->bOffset_SortOnSheetsCopies = defaults->bOffset_SortOnSheetsCopies;
  doc->Offset_SortOffSheets = defaults->Offset_SortOffSheets;
  doc->bOffset_SortOffCopiesRelay = defaults->bOffset_SortOffCopiesRelay;
}

HWND g_tooltip = nullptr;

// Ties the dialog together: RunPopupProcedure gets the texts, help numbers, number edits and
// callbacks from here. The 3 is the number of entries in kNumbers and has to follow that table.
const PopupDescriptor kOffsetSetting = {
    IDD_OFFSET_SETTING, g_Disp_Dlg_OffsetSetting, kHelp, 1700, kLocked, &g_tooltip, FALSE, nullptr, nullptr,
    kNumbers, 3, nullptr, Fill, Enable, Command, nullptr, Defaults,
};

}  // namespace

INT_PTR CALLBACK OffsetSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kOffsetSetting, dialog, message, wParam, lParam);
}

namespace {
struct RegisterOffsetSetting {
  // The constructor of the global object runs during static initialisation and registers the
  // procedure under its name, so no other code here has to call it.
  RegisterOffsetSetting() { RegisterDialogProcedure("OffsetSettingDlgProc", OffsetSettingDlgProc); }
} g_registerOffsetSetting;
}  // namespace
