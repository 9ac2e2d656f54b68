// The pop-up frame shared by the settings dialogs.
#include "popupframe.h"

#include "qxvlibws_ids.h"
#include "qxvres.h"

#include <cstring>
#include <string>

#include "commctrl.h"
#include "ddprocbind.h"
#include "dlgcontrols.h"
#include "dlgsystem.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "textfit.h"
#include "unitcontrols.h"
#include "userregistry.h"
#include "winformat.h"
#include "winuser.h"

namespace {

typedef LRESULT (*DDProcDlgProcFn)(LONG, HWND, UINT, WPARAM, LPARAM, BOOL*);

// Returns a reference so callers can set and clear bits in place. Without sheet state they get a
// static spare word and need no check of their own.
DWORD& EditFlags(PageContext* context) {
  static DWORD none = 0;
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? ui->dwPopupEditFlags : none;
}

const PopupNumber* NumberOfEdit(const PopupDescriptor& popup, int edit) {
  for (int i = 0; i < popup.numberCount; ++i)
    if (popup.numbers[i].edit == edit) return &popup.numbers[i];
  return nullptr;
}

// An entry without a spinner has id 0 and is skipped, so it can't match a window whose id is 0.
const PopupNumber* NumberOfUpDown(const PopupDescriptor& popup, HWND upDown) {
  const int id = GetDlgCtrlID(upDown);
  for (int i = 0; i < popup.numberCount; ++i)
    if (popup.numbers[i].upDown && popup.numbers[i].upDown == id) return &popup.numbers[i];
  return nullptr;
}

// The minus sign counts as well: -50 gives 3.
int DigitsOf(LONG value) {
  WCHAR text[16];
  const QxvFormatArg arg = QxvArg(static_cast<int>(value));
  QxvCheckedFormatW(text, 16, u"%d", &arg, 1);
  return lstrlenW(text);
}

// Initialise fills this copy and Cancel restores from it, so both must find the same one.
DocDMode* BackupOf(const PopupDescriptor& popup, PageContext* context) {
  return popup.ownBackup ? popup.ownBackup : GetDialogBackupDMode(context);
}

void Initialise(const PopupDescriptor& popup, HWND window, PageContext* context) {
  // Stored before anything else: the edits changed below send messages back to this dialog, and
  // RunPopupFrame ignores commands until the context is there.
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  ReplaceDlgDispStringCmnItem(window, g_Disp_Property_0, nullptr, nullptr);
  if (popup.texts) ReplaceDlgDispString(window, popup.texts);
  if (popup.tooltip) {
    *popup.tooltip = CreateToolWnd(window);
    StoreInfoIconRects(window, GetInfoIconTable());
  }
  if (popup.hide) popup.hide(window, context);
  if (!popup.quietStart) {
    DoConstraints(0, window, popup.tooltip ? *popup.tooltip : nullptr, 0, -1, 0);
    DispHintControl(window, context, popup.dialogId);
  }
  if (DocDMode* doc = GetDocDMode(context))
    if (DocDMode* backup = BackupOf(popup, context)) std::memcpy(backup, doc, sizeof(DocDMode));
  EditFlags(context) &= ~kPopupSpinnerEcho;
  for (int i = 0; i < popup.numberCount; ++i) {
    const PopupNumber& n = popup.numbers[i];
    // An entry without a range function keeps the limits 0 to 0.
    LONG low = 0, high = 0;
    if (n.range) n.range(window, context, &low, &high);
    if (n.upDown) {
      SendDlgItemMessageW(window, n.upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(window, n.edit)), 0);
      SendDlgItemMessageW(window, n.upDown, UDM_SETBASE, 10, 0);
      SendDlgItemMessageW(window, n.upDown, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
    }
    // The longer limit decides: for -100 to 50 the lengths are 4 and 2, so four characters may be
    // typed.
    const int digits = DigitsOf(low) > DigitsOf(high) ? DigitsOf(low) : DigitsOf(high);
    SendDlgItemMessageW(window, n.edit, EM_LIMITTEXT, static_cast<WPARAM>(digits), 0);
  }
  if (popup.fill) popup.fill(window, context);
  for (int i = 0; i < popup.numberCount; ++i) {
    const PopupNumber& n = popup.numbers[i];
    if (!n.read) continue;
    // Setting the text raises EN_CHANGE before the call returns. The flag tells EditChanged not to
    // send the number on to the spinner, whose position is set explicitly below.
    EditFlags(context) |= n.upDown ? kPopupSpinnerEcho : 0;
    SetDlgItemInt(window, n.edit, static_cast<UINT>(n.read(window, context)), TRUE);
    EditFlags(context) &= ~kPopupSpinnerEcho;
    if (n.upDown) SendDlgItemMessageW(window, n.upDown, UDM_SETPOS32, 0, n.read(window, context));
  }
  if (popup.initialise) popup.initialise(window, context);
  if (popup.enable) popup.enable(window, context);
  // The list ends with id 0. It comes last, so it overrides what popup.enable has just switched
  // on.
  if (!CanChangeDocSettings(context) && popup.locked)
    for (const int* id = popup.locked; *id; ++id) EnableDlgItemIfShown(window, *id, FALSE);
}

// Computes the new number from the notification and writes it to the edit; EditChanged then stores
// it. In the range 1 to 99, position 98 with a step of 5 ends at 99.
void SpinnerDelta(const PopupDescriptor& popup, HWND window, PageContext* context, const NMUPDOWN* change) {
  const PopupNumber* n = NumberOfUpDown(popup, change->hdr.hwndFrom);
  if (!n) return;
  LONG low = 0, high = 0;
  SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  // Summed in 64 bits, so a step at the edge of the LONG range cannot wrap before it is clamped.
  LONGLONG value = static_cast<LONGLONG>(change->iPos) + change->iDelta;
  if (value < low) value = low;
  if (value > high) value = high;
  // Not cleared here: the EN_CHANGE raised by the next line reaches EditChanged, which clears it.
  EditFlags(context) |= kPopupSpinnerEcho;
  SetDlgItemInt(window, n->edit, static_cast<UINT>(value), TRUE);
}

void EditChanged(const PopupDescriptor& popup, HWND window, PageContext* context, const PopupNumber& n) {
  WCHAR text[32] = {};
  GetDlgItemTextW(window, n.edit, text, 32);
  TrimEditToNumber(window, n.edit, text, TRUE, FALSE);
  LONG value = 0;
  // Read from the control again after the trim, so the number matches what the edit now holds.
  const BOOL number = ReadEditNumber(window, n.edit, &value);
  // The flag is good for one change; the next typed one moves the spinner again.
  if (EditFlags(context) & kPopupSpinnerEcho)
    EditFlags(context) &= ~kPopupSpinnerEcho;  // the spinner wrote it: it already stands there
  else if (number && n.upDown)
    SendDlgItemMessageW(window, n.upDown, UDM_SETPOS32, 0, value);
  LONG low = 0, high = 0;
  if (n.range) n.range(window, context, &low, &high);
  // Out of range or empty: the stored value stays; OK reports it.
  if (number && value >= low && value <= high && n.store) n.store(window, context, value);
  (void)popup;
}

// Checks the numbers in order and stops at the first that is empty or out of range: it warns,
// moves the focus there and leaves the dialog open. Numbers before it are already stored, but
// Cancel can still undo them.
BOOL Ok(const PopupDescriptor& popup, HWND window, PageContext* context) {
  for (int i = 0; i < popup.numberCount; ++i) {
    const PopupNumber& n = popup.numbers[i];
    LONG low = 0, high = 0, value = 0;
    if (n.range) n.range(window, context, &low, &high);
    if (ReadEditNumber(window, n.edit, &value) && value >= low && value <= high) {
      if (n.store) n.store(window, context, value);
      continue;
    }
    WCHAR text[MESSAGE_BOX_TEXT_CHARS * 3];
    WCHAR caption[MESSAGE_BOX_TEXT_CHARS];
    BuildRangeWarning(n.message, low, high, text, MESSAGE_BOX_TEXT_CHARS * 3);
    GetMessageText(1, caption, MESSAGE_BOX_TEXT_CHARS);
    MessageBoxW(window, text, caption, MB_ICONWARNING | MB_OK);
    SetDlgItemFocus(window, n.edit);
    return FALSE;
  }
  // Runs once every number has passed, so it can compare values that are all stored. A refusal
  // keeps the dialog open.
  if (popup.crossCheck && !popup.crossCheck(window, context)) return FALSE;
  EndDialog(window, IDOK);
  return TRUE;
}

// Restores the whole document mode, which also undoes what edits and Defaults wrote to it while
// the dialog was open.
void Cancel(const PopupDescriptor& popup, HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  DocDMode* backup = BackupOf(popup, context);
  if (doc && backup) std::memcpy(doc, backup, sizeof(DocDMode));
  EndDialog(window, IDCANCEL);
}

// Loads the defaults into the open dialog without closing it. The backup is left alone, so Cancel
// still returns to the values from before.
void Defaults(const PopupDescriptor& popup, HWND window, PageContext* context) {
  FocusDlgItemIfNeeded(window, IDC_DEFAULT);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  if (popup.defaults && defaults) popup.defaults(window, context, defaults);
  if (popup.fill) popup.fill(window, context);
  for (int i = 0; i < popup.numberCount; ++i) {
    const PopupNumber& n = popup.numbers[i];
    if (!n.read) continue;
    EditFlags(context) |= n.upDown ? kPopupSpinnerEcho : 0;
    SetDlgItemInt(window, n.edit, static_cast<UINT>(n.read(window, context)), TRUE);
    EditFlags(context) &= ~kPopupSpinnerEcho;
  }
  DoConstraints(0, window, popup.tooltip ? *popup.tooltip : nullptr, 0, -1, 0);
  DispHintControl(window, context, popup.dialogId);
  if (popup.enable) popup.enable(window, context);
}

void Help(const PopupDescriptor& popup, HWND window, PageContext* context) {
  ShowPopupHelpOrTrace(window, GetSheetPrinterHandle(context), popup.helpContext, popup.traceName, popup.trace);
}

}  // namespace

// The trace runs only if the clip test is on and the popup has a control list, which ends at
// control 0; otherwise help opens.
void ShowPopupHelpOrTrace(HWND window, HANDLE printer, DWORD helpContext, LPCSTR traceName,
                          const PopupTraceControl* trace) {
  const DWORD level = IsClipTestEnabled(window, printer);
  if (level && trace) {
    ClipTestTraceBanner(traceName, TRUE);
    for (const PopupTraceControl* c = trace; c->control; ++c) ClipTestCheckControlText(window, c->control, c->kind, 0, level);
    ClipTestTraceBanner(traceName, FALSE);
    return;
  }
  ShowDriverHelp(window, HELP_CONTEXT, helpContext);
}

// Accepts an optional minus followed by digits and nothing else, so empty text, a lone minus, a
// plus sign or a space fails. The value is written only on success.
BOOL ReadEditNumber(HWND window, int edit, LONG* value) {
  WCHAR text[32] = {};
  GetDlgItemTextW(window, edit, text, 32);
  const WCHAR* p = text;
  const bool minus = *p == u'-';
  if (minus) ++p;
  if (!*p) return FALSE;
  LONGLONG v = 0;
  for (; *p; ++p) {
    if (*p < u'0' || *p > u'9') return FALSE;
    v = v * 10 + (*p - u'0');
    // Checked after each digit, so the 64-bit sum stays far from overflow however long the text
    // is. The largest magnitude accepted is 2147483647, with either sign.
    if (v > 0x7FFFFFFF) return FALSE;
  }
  *value = static_cast<LONG>(minus ? -v : v);
  return TRUE;
}

// Supplies the limits both as numbers and as text, so the message may use either kind of
// conversion.
void BuildRangeWarning(int message, LONG low, LONG high, LPWSTR text, int capacity) {
  const LONG limits[] = {low, high};
  WCHAR lowText[16], highText[16];
  FormatLimitText(low, 0, lowText, 16);
  FormatLimitText(high, 0, highText, 16);
  BuildRangeWarningWith(message, limits, 2, text, capacity, lowText, highText);
}

void BuildRangeWarningWith(int message, const LONG* values, int count, LPWSTR text, int capacity, LPCWSTR lowText,
                           LPCWSTR highText) {
  if (!text || capacity <= 0) return;
  WCHAR head[MESSAGE_BOX_TEXT_CHARS] = {}, own[MESSAGE_BOX_TEXT_CHARS] = {};
  GetMessageText(2, head, MESSAGE_BOX_TEXT_CHARS);
  GetMessageText(message, own, MESSAGE_BOX_TEXT_CHARS);
  WCHAR formatted[MESSAGE_BOX_TEXT_CHARS * 2] = {};
  // The data file's text is the format: only conversions that match the limits are filled.
  QxvFormatArg args[4];
  // At most four values fit the argument array; more are ignored and a negative count becomes
  // none.
  const int n = count < 0 ? 0 : count > 4 ? 4 : count;
  for (int i = 0; i < n; ++i) args[i] = QxvArg(static_cast<int>(values[i]));
  // Numbers are tried first. If the formatter answers QXV_S_FORMAT_LITERAL, the same message is
  // formatted again with the limits as text.
  if (QxvCheckedFormatW(formatted, MESSAGE_BOX_TEXT_CHARS * 2, own, args, n) == QXV_S_FORMAT_LITERAL && lowText &&
      highText) {
    const QxvFormatArg texts[] = {QxvArg(lowText), QxvArg(highText)};
    QxvCheckedFormatW(formatted, MESSAGE_BOX_TEXT_CHARS * 2, own, texts, 2);
  }
  std::u16string whole = std::u16string(head) + u"\n\n" + formatted;
  // The capacity includes the terminator: with 10, nine characters remain.
  if (whole.size() >= static_cast<size_t>(capacity)) whole.resize(capacity - 1);
  std::memcpy(text, whole.c_str(), (whole.size() + 1) * sizeof(WCHAR));
}

// For limits that exist only as text: no numbers are passed, and a null limit becomes an empty
// string.
void BuildRangeWarningTexts(int message, LPCWSTR low, LPCWSTR high, LPWSTR text, int capacity) {
  BuildRangeWarningWith(message, nullptr, 0, text, capacity, low ? low : u"", high ? high : u"");
}

// Writes a whole number as a decimal fraction: -1205 with 2 decimals is split by scale 100 into 12
// and 5, giving -12.05. The sign is written separately, so -5 keeps it and becomes -0.05.
void FormatLimitText(LONG value, int decimals, LPWSTR text, int capacity) {
  if (!text || capacity <= 0) return;
  // Widened before negation, because the lowest LONG has no positive counterpart in 32 bits.
  LONGLONG magnitude = value < 0 ? -static_cast<LONGLONG>(value) : value, scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  std::u16string out = value < 0 ? u"-" : u"";
  for (char c : std::to_string(magnitude / scale)) out += static_cast<char16_t>(c);
  if (decimals > 0) {
    std::string part = std::to_string(magnitude % scale);
    out += u'.';
    // Restores the leading zeros that the remainder lost: 5 becomes 05.
    for (size_t i = part.size(); i < static_cast<size_t>(decimals); ++i) out += u'0';
    for (char c : part) out += static_cast<char16_t>(c);
  }
  if (out.size() >= static_cast<size_t>(capacity)) out.resize(capacity - 1);
  std::memcpy(text, out.c_str(), (out.size() + 1) * sizeof(WCHAR));
}

// Applies a control's change on trial: the old bytes are kept, the new value is stored, and the
// constraints then judge the result. The caller receives their answer.
LONG RunPopupChange(const PopupDescriptor& popup, HWND window, PageContext* context, LONG control, void* field,
                    size_t bytes, void (*store)(HWND, PageContext*, LONG), void (*show)(HWND, PageContext*, LONG)) {
  BYTE kept[64];
  // The rollback covers at most 64 bytes, so a field must fit in that to be restored whole.
  const size_t n = bytes < sizeof kept ? bytes : sizeof kept;
  std::memcpy(kept, field, n);
  store(window, context, control);
  const LONG answer = DoConstraints(0, window, popup.tooltip ? *popup.tooltip : nullptr, control, -1, 0);
  // These two answers take the change back; show then makes the control display the old value
  // again.
  if (answer == 100 || answer == 101) {
    std::memcpy(field, kept, n);
    if (show) show(window, context, control);
  }
  DispHintControl(window, context, popup.dialogId);
  if (popup.enable) popup.enable(window, context);
  return answer;
}

// Offers the message to the device's own procedure, if there is one. The answer is written only
// when that procedure reports the message as handled.
BOOL RunPopupDeviceHook(LONG dialogId, HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* answer) {
  auto proc = reinterpret_cast<DDProcDlgProcFn>(DDProc().DDProc_DlgProc);
  if (!proc) return FALSE;
  BOOL handled = FALSE;
  const LRESULT result = proc(dialogId, window, message, wParam, lParam, &handled);
  if (handled && answer) *answer = static_cast<INT_PTR>(result);
  return handled;
}

INT_PTR RunPopupProcedure(const PopupDescriptor& popup, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  // A message handled by the device stops here. If that is WM_INITDIALOG, Initialise does not run
  // and no context is stored by this frame.
  if (RunPopupDeviceHook(popup.dialogId, window, message, wParam, lParam, &answer)) return answer;
  return RunPopupFrame(popup, window, message, wParam, lParam);
}

INT_PTR RunPopupFrame(const PopupDescriptor& popup, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (popup.preprocess) PreprocessDialogMessage(window, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    Initialise(popup, window, reinterpret_cast<PageContext*>(lParam));
    // FALSE tells Windows not to set the default focus itself.
    return FALSE;
  }
  // Combo items are measured when the combos are made, before the dialog has its context.
  if (message == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!item || item->CtlType != ODT_COMBOBOX) return FALSE;
    item->itemHeight = popup.itemHeight ? popup.itemHeight : 16;
    return TRUE;
  }
  PageContext* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(window, DWLP_USER));
  // Windows sends some messages before WM_INITDIALOG, when DWLP_USER is still zero.
  if (!context) return FALSE;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // The popup sees each command first and, by returning TRUE, can replace even the standard
      // buttons.
      if (popup.command && popup.command(window, context, wParam, lParam)) return TRUE;
      if (code == EN_CHANGE)
        if (const PopupNumber* n = NumberOfEdit(popup, id)) {
          EditChanged(popup, window, context, *n);
          return TRUE;
        }
      // BN_CLICKED is zero, as is the code that comes with Enter and Escape, so those keys reach
      // IDOK and IDCANCEL too.
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDOK: Ok(popup, window, context); return TRUE;
        case IDCANCEL: Cancel(popup, window, context); return TRUE;
        case IDC_DEFAULT: Defaults(popup, window, context); return TRUE;
        case IDHELP: Help(popup, window, context); return TRUE;
        default: return FALSE;
      }
    }
    case WM_NOTIFY:
      if (lParam && popup.notify && popup.notify(window, context, reinterpret_cast<const NMHDR*>(lParam)))
        return TRUE;
      // Reached only if the popup's own handler has not claimed the notification.
      if (lParam && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) {
        SpinnerDelta(popup, window, context, reinterpret_cast<const NMUPDOWN*>(lParam));
        return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item && popup.drawItem && popup.drawItem(window, context, item)) return TRUE;
      if (DrawInfoIconItem(window, item)) return TRUE;
      return item && popup.drawItem ? popup.drawItem(window, context, item) : FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, popup.help);
    default: return FALSE;
  }
}
