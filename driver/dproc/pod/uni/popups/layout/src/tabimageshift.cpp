// "Dlg_TABImageShift" (template 2322): how far the image is shifted on tab paper, in tenths of
// a millimetre, held to the data file's "TABImageShift" range.
#include "commctrl.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "messageboxes.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "sheetdata.h"
#include "tabshiftrules.h"
#include "unitcontrols.h"
#include "units.h"
#include "winformat.h"
#include "winuser.h"

// Limits are in tenths of a millimetre: 100 and 150 give "mm[10.0...15.0]". The text is emptied
// first, so a range of 0 to 0 leaves an empty label, and a null or zero-sized buffer is not
// written at all.
void FormatTabShiftRangeLabel(LONG low, LONG high, LPWSTR out, int cch) {
  if (!out || cch <= 0) return;
  out[0] = 0;
  if (low == 0 && high == 0) return;
  WCHAR a[24], b[24];
  FormatTenths(low, a, 24);
  FormatTenths(high, b, 24);
  const QxvFormatArg args[] = {QxvArg(a), QxvArg(b)};
  QxvCheckedFormatW(out, static_cast<size_t>(cch), u"mm[%s...%s]", args, 2);
}

// Both limits are included. With the range 100 to 150, "12.5" becomes 125 and is stored, while
// "9.9" becomes 99 and is refused. On an empty or refused text *value is not written.
BOOL ReadTabShiftText(LPCWSTR text, LONG low, LONG high, LONG* value) {
  if (!text || !text[0]) return FALSE;
  const LONG v = ParseTenths(text);
  if (v < low || v > high) return FALSE;
  *value = v;
  return TRUE;
}

namespace {

HWND g_tooltip = nullptr;

// Returns the popup edit flags by reference so callers can set and clear bits in place. Without UI
// state they work on a static dummy instead, which spares them a null check.
DWORD& Echo(PageContext* context) {
  static DWORD none = 0;
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? ui->dwPopupEditFlags : none;
}

void ShowRangeAndValue(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  const LONG low = GetTABImageShiftMin(), high = GetTABImageShiftMax();
  WCHAR a[24], b[24], label[64];
  FormatTenths(low, a, 24);
  FormatTenths(high, b, 24);
  // The edit field accepts as many characters as the longer of the two formatted limits; the lower
  // one can be longer because of a minus sign.
  SendDlgItemMessageW(dialog, IDC_TABImageShiftValue, EM_LIMITTEXT, lstrlenW(a) > lstrlenW(b) ? lstrlenW(a) : lstrlenW(b),
                      0);
  SendUpDownSetBase(dialog, IDC_TABImageShiftValue_PARTNER2, 10);
  SendDlgItemMessageW(dialog, IDC_TABImageShiftValue_PARTNER2, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
  FormatTabShiftRangeLabel(low, high, label, 64);
  SetDlgItemTextW(dialog, IDC_TABImageShiftValue_PARTNER3, label);
  // The range, the limit and the label do not depend on the document, so they are set even when
  // there is none.
  if (!doc) return;
  WCHAR text[24];
  FormatTenths(doc->nTABWidth_mm, text, 24);
  // Setting the text sends EN_UPDATE before the call returns, and EditUpdated would then move the
  // spinner. The flag suppresses that; it is cleared again below in case no notification consumed
  // it, and the spinner is set explicitly.
  Echo(context) |= kPopupSpinnerEcho;
  SetDlgItemTextW(dialog, IDC_TABImageShiftValue, text);
  Echo(context) &= ~kPopupSpinnerEcho;
  SendDlgItemMessageW(dialog, IDC_TABImageShiftValue_PARTNER2, UDM_SETPOS32, 0, doc->nTABWidth_mm);
}

void Fill(HWND dialog, PageContext* context) { ShowRangeAndValue(dialog, context); }

// The constraint pass of the start; this dialog shows no hints when it opens.
void Initialise(HWND dialog, PageContext*) { DoConstraints(0, dialog, g_tooltip, 0, -1, 0); }

void Enable(HWND dialog, PageContext*) {
  for (int id : {IDC_TABImageShiftValue_PARTNER, IDC_TABImageShiftValue, IDC_TABImageShiftValue_PARTNER2,
                 IDC_TABImageShiftValue_PARTNER3})
    EnableDlgItemIfShown(dialog, id, TRUE);
}

void EditUpdated(HWND dialog, PageContext* context) {
  WCHAR text[24] = {};
  GetDlgItemTextW(dialog, IDC_TABImageShiftValue, text, 24);
  TrimEditToNumber(dialog, IDC_TABImageShiftValue, text, TRUE, TRUE);
  // Trimming may have changed the edit field, so the text is read again before it is parsed.
  GetDlgItemTextW(dialog, IDC_TABImageShiftValue, text, 24);
  const LONG position = ParseTenths(text);
  // A text written by the program uses up the flag and leaves the spinner alone. A text typed by
  // the user moves the spinner to the parsed value.
  if (Echo(context) & kPopupSpinnerEcho)
    Echo(context) &= ~kPopupSpinnerEcho;
  else
    SendDlgItemMessageW(dialog, IDC_TABImageShiftValue_PARTNER2, UDM_SETPOS32, 0, position);
  LONG value = 0;
  // While typing, a value outside the range is not reported; the document simply keeps the last
  // good one. The message is left to Ok.
  if (ReadTabShiftText(text, GetTABImageShiftMin(), GetTABImageShiftMax(), &value))
    GetDocDMode(context)->nTABWidth_mm = static_cast<int16_t>(value);
}

BOOL Ok(HWND dialog, PageContext* context) {
  WCHAR text[24] = {};
  GetDlgItemTextW(dialog, IDC_TABImageShiftValue, text, 24);
  const LONG low = GetTABImageShiftMin(), high = GetTABImageShiftMax();
  LONG value = 0;
  // The text is checked again because an out-of-range entry leaves an older value in the document,
  // which must not be accepted in its place.
  if (ReadTabShiftText(text, low, high, &value)) {
    GetDocDMode(context)->nTABWidth_mm = static_cast<int16_t>(value);
    return TRUE;
  }
  WCHAR message[MESSAGE_BOX_TEXT_CHARS * 3], caption[MESSAGE_BOX_TEXT_CHARS] = {};
  // The warning takes whole millimetres, so the tenths are divided by 10: 100 and 150 become 10
  // and 15. The focus then returns to the field and FALSE is returned.
  BuildRangeWarning(55, low / 10, high / 10, message, MESSAGE_BOX_TEXT_CHARS * 3);
  GetMessageText(1, caption, MESSAGE_BOX_TEXT_CHARS);
  MessageBoxW(dialog, message, caption, MB_OK | MB_ICONWARNING);
  SetDlgItemFocus(dialog, IDC_TABImageShiftValue);
  return FALSE;
}

void Defaults(HWND, PageContext* context, const DocDMode* defaults) {
  GetDocDMode(context)->nTABWidth_mm = defaults->nTABWidth_mm;
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  // The document is tested here, since EditUpdated writes to it without a check of its own.
  if (LOWORD(wParam) == IDC_TABImageShiftValue && HIWORD(wParam) == EN_UPDATE && GetDocDMode(context)) {
    EditUpdated(dialog, context);
    return TRUE;
  }
  return FALSE;
}

BOOL Notify(HWND dialog, PageContext* context, const NMHDR* header) {
  if (header->code != UDN_DELTAPOS || GetDlgCtrlID(header->hwndFrom) != IDC_TABImageShiftValue_PARTNER2) return FALSE;
  auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  LONG low = 0, high = 0;
  SendMessageW(header->hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  // UDN_DELTAPOS arrives before the position changes, so the new value is computed from the old
  // one. The sum is 64 bits wide and cannot overflow; at 150 with a step of 1 it is 151 and is
  // held to an upper limit of 150.
  LONGLONG value = static_cast<LONGLONG>(change->iPos) + change->iDelta;
  value = value < low ? low : value > high ? high : value;
  // The text change below triggers EditUpdated, which stores the value but leaves the spinner
  // position alone and clears this flag.
  Echo(context) |= kPopupSpinnerEcho;
  WCHAR text[24];
  FormatTenths(static_cast<LONG>(value), text, 24);
  SetDlgItemTextW(dialog, IDC_TABImageShiftValue, text);
  // A result of 0 lets the up-down control carry out its own position change.
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
  return TRUE;
}

const DWORD kHelp[] = {
    IDC_TABImageShiftValue_PARTNER, 12440, IDC_TABImageShiftValue, 12440, IDC_TABImageShiftValue_PARTNER2, 12440,
    IDC_TABImageShiftValue_PARTNER3, 12440, 1069, DWORD(-1), IDC_DEFAULT, 9510, 0, 0,
};

// A zero-terminated list of the value field, its spinner and the defaults button; the labels are
// not in it.
const int kLocked[] = {IDC_TABImageShiftValue, IDC_TABImageShiftValue_PARTNER2, IDC_DEFAULT, 0};

// Filled by position. Initialise runs the constraint pass, Notify handles the spinner, and the
// null before the 0 stands where the other popups name a DrawItem.
const PopupDescriptor kTabImageShift = {
    IDD_TAB_IMAGE_SHIFT, g_Disp_Dlg_TABImageShift, kHelp, 12430, kLocked, &g_tooltip, FALSE, nullptr, nullptr, nullptr,
    0, nullptr, Fill, Enable, Command, Ok, Defaults, Notify, nullptr, 0, Initialise, TRUE,
};

}  // namespace

INT_PTR CALLBACK TabImageShiftDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kTabImageShift, dialog, message, wParam, lParam);
}

namespace {
// Constructing the global object registers the procedure; the name string is the lookup key and is
// spelled with "TAB" in capitals, unlike the function.
struct RegisterTabImageShift {
  RegisterTabImageShift() { RegisterDialogProcedure("TABImageShiftDlgProc", TabImageShiftDlgProc); }
} g_registerTabImageShift;
}  // namespace
