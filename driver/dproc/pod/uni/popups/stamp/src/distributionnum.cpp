// "Dlg_DistributionNumEdit" (template 183): the first distribution number that copy protect
// prints and whether it is printed with eight digits. The copy-protect and copy-guard pages open
// it, so it keeps its own copy of the settings for Cancel; it runs no constraint checks.
#include <cstring>

#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "messageboxes.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "unitcontrols.h"
#include "winformat.h"
#include "winuser.h"

namespace {

// The same bounds serve the spinner's range and TypedNumber's check. The upper one is the largest
// number of eight digits, so it has to stay in step with kDigits, the edit's text limit.
constexpr LONG kLowest = 1, kHighest = 99999999;
constexpr int kDigits = 8;
constexpr int kRangeMessage = 544;

DocDMode g_ownBackup;
HWND g_tooltip = nullptr;

// Pairs of a control and its help number, closed by a pair of zeros.
const DWORD kHelp[] = {IDC_StartNumber, 5950, IDC_StartNumber_EDIT, 5950, IDC_StartNumber_UPDOWN, 5950,
                       IDC_StartNumberRange, 5950, IDC_StartNumber8DigitFix, 5960, IDC_StartNumberRequireDigit, 5970,
                       IDC_StartNumberPreview_PARTNER, 5980, IDC_StartNumberPreview, 5980, IDC_DEFAULT, 9510, 0, 0};
const int kLocked[] = {IDC_StartNumber,          IDC_StartNumber_EDIT,        IDC_StartNumber_UPDOWN,
                       IDC_StartNumberRange,     IDC_StartNumber8DigitFix,    IDC_StartNumberRequireDigit,
                       IDC_StartNumberPreview_PARTNER, IDC_StartNumberPreview, IDC_DEFAULT, 0};

// Formats the number stored in the settings, not the text in the edit, so callers store a change
// first. With 42 stored the sample reads "00000042" when bDigit is 0 and "42" otherwise.
void ShowSample(HWND dialog, const DocDMode* doc) {
  WCHAR text[16] = {};
  const QxvFormatArg arg = QxvArg(static_cast<int>(doc->dwStartNumber));
  QxvCheckedFormatW(text, 16, doc->bDigit == 0 ? u"%08d" : u"%d", &arg, 1);
  SetDlgItemTextW(dialog, IDC_StartNumberPreview, text);
}

// bDigit runs against the caption: nonzero checks IDC_StartNumberRequireDigit, zero checks the
// eight-digit button. Setting both leaves exactly one of them checked.
void ShowRadios(HWND dialog, const DocDMode* doc) {
  CheckDlgButton(dialog, IDC_StartNumberRequireDigit, doc->bDigit ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_StartNumber8DigitFix, doc->bDigit ? BST_UNCHECKED : BST_CHECKED);
}

void Fill(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  SendDlgItemMessageW(dialog, IDC_StartNumber_EDIT, EM_LIMITTEXT, kDigits, 0);
  SendDlgItemMessageW(dialog, IDC_StartNumber_UPDOWN, UDM_SETBASE, 10, 0);
  // The range goes in before the position, because an up-down control forces a position into the
  // range it has at that moment.
  SendDlgItemMessageW(dialog, IDC_StartNumber_UPDOWN, UDM_SETRANGE32, kLowest, kHighest);
  SendDlgItemMessageW(dialog, IDC_StartNumber_UPDOWN, UDM_SETPOS32, 0, doc->dwStartNumber);
  SetDlgItemInt(dialog, IDC_StartNumber_EDIT, static_cast<UINT>(doc->dwStartNumber), TRUE);
  ShowSample(dialog, doc);
  ShowRadios(dialog, doc);
}

// The edit's number when it is one from 1 to 99999999.
BOOL TypedNumber(HWND dialog, LONG* value) {
  // FALSE means that the edit holds no usable number, and callers must test it before they use
  // *value. Leading zeros are accepted, so "00000042" gives 42.
  WCHAR text[16] = {};
  GetDlgItemTextW(dialog, IDC_StartNumber_EDIT, text, 16);
  if (!text[0]) return FALSE;
  LONGLONG v = 0;
  for (const WCHAR* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return FALSE;
    v = v * 10 + (*p - u'0');
    // Testing after each digit ends the loop as soon as the limit is passed: "100000000" is
    // refused at its ninth digit.
    if (v > kHighest) return FALSE;
  }
  *value = static_cast<LONG>(v);
  // Zero gets through the loop and is refused here, after *value has already been written.
  return v >= kLowest;
}

// Keeps the settings and the sample current while the user types or switches buttons. TRUE reports
// the command as handled.
BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_StartNumber_EDIT && code == EN_CHANGE) {
    WCHAR text[16] = {};
    GetDlgItemTextW(dialog, id, text, 16);
    TrimEditToNumber(dialog, id, text, FALSE, FALSE);
    LONG value = 0;
    // TypedNumber reads the control again, so what counts is its content after the trimming. An
    // empty or refused text leaves the last good number in place: clear the edit after 42 and the
    // sample still shows 42.
    if (TypedNumber(dialog, &value)) doc->dwStartNumber = value;
    ShowSample(dialog, doc);
    return TRUE;
  }
  if (code == BN_CLICKED && (id == IDC_StartNumber8DigitFix || id == IDC_StartNumberRequireDigit)) {
    // Either button's click ends here, and the value comes from the checked state, not from which
    // button sent it.
    doc->bDigit = IsDlgButtonChecked(dialog, IDC_StartNumber8DigitFix) == BST_CHECKED ? 0 : 1;
    ShowSample(dialog, doc);
    return TRUE;
  }
  return FALSE;
}

// The refusal shows the data file's range of "CPE_StartNumber"; the accepted range is fixed.
BOOL Ok(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  LONG value = 0;
  // The edit is read again because the settings may still hold an earlier good number while the
  // edit is empty or out of range. Neither field is written until this check has passed.
  if (!TypedNumber(dialog, &value)) {
    ShowTableMessageBox(dialog, 1, 2, kRangeMessage, MB_ICONWARNING, GetCPEStartNumberMin(), GetCPEStartNumberMax());
    SetDlgItemFocus(dialog, IDC_StartNumber_EDIT);
    return FALSE;
  }
  doc->dwStartNumber = value;
  doc->bDigit = IsDlgButtonChecked(dialog, IDC_StartNumber8DigitFix) == BST_CHECKED ? 0 : 1;
  return TRUE;
}

// Changes only the settings; no control is updated here.
void Defaults(HWND, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = GetDocDMode(context);
  doc->dwStartNumber = defaults->dwStartNumber;
  doc->bDigit = defaults->bDigit;
}

const PopupDescriptor kDistribution = {
    IDD_DISTRIBUTION_NUM_EDIT, g_Disp_Dlg_DistributionNumEdit, kHelp, 5940, kLocked, &g_tooltip, FALSE, nullptr,
    nullptr, nullptr, 0, nullptr, Fill, nullptr, Command, Ok, Defaults, nullptr, nullptr, 0, nullptr, TRUE,
    &g_ownBackup,
};

}  // namespace

// The frame gets every message except the spinner's position notice and works through the
// callbacks in kDistribution. FALSE leaves that notice with its zero result, which lets the
// position change go ahead.
INT_PTR CALLBACK DistributionNumEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The up-down control works on its buddy edit by itself.
  if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) return FALSE;
  return RunPopupProcedure(kDistribution, dialog, message, wParam, lParam);
}

namespace {
// The constructor of the static object below registers the procedure under its name during static
// initialization, so no explicit call is needed.
struct RegisterDistributionNumEdit {
  RegisterDistributionNumEdit() { RegisterDialogProcedure("DistributionNumEditDlgProc", DistributionNumEditDlgProc); }
} g_registerDistributionNumEdit;
}  // namespace
