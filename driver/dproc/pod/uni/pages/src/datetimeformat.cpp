// "Dlg_DateTimeFormat" (template 2083): the date format, whether and how the time is printed, and
// the stamp's font and size, with a one-line preview. It edits the date/time record of the
// date/page stamp or, when the sheet's date/time target says so, of the copy protect. Other
// pop-ups open it, so it keeps its own copy of the settings for Cancel.
#include "datetimeformat.h"

#include <cstring>
#include <string>

#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "featurerecord.h"
#include "optioncombo.h"
#include "optiondisplay.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "winuser.h"

namespace {

// The hints and the common texts are those of dialog 116.
constexpr LONG kHintId = 116;
// Counts characters without the closing null. ComposeDateTimePreview gets no buffer size, so
// whoever calls it must supply at least 32 WCHARs.
constexpr int kPreviewChars = 31;
// The value of nDateTimeTarget that selects the CP_ fields. Any other value, or a missing sheet
// state, selects the DPE_ fields.
constexpr int32_t kTargetCopyProtect = 1;

// Pairs of control id and help number, closed by 0, 0. A label and its field carry the same
// number, so a new control needs a pair for each.
const DWORD kHelp[] = {
    IDC_DateFormat_PARTNER, 5910, IDC_DateFormat, 5910, IDC_TimeFormat_CHECK, 5920, IDC_TimeFormat, 5920,
    IDC_DateTimeFont_PARTNER, 5925, IDC_DateTimeFont, 5925, IDC_DateTimeFontSize_PARTNER, 5926,
    IDC_DateTimeFontSize, 5926, IDC_DateTimePreview, 5930, IDC_DateTimePreview_TEXT, 5930, IDC_DEFAULT, 9510, 0, 0,
};

// Walked by Enable until the closing 0, so a new id must stand before it.
const int kLocked[] = {IDC_DateFormat_PARTNER,  IDC_DateFormat,       IDC_TimeFormat_CHECK,
                       IDC_TimeFormat,          IDC_DateTimeFont_PARTNER, IDC_DateTimeFont,
                       IDC_DateTimeFontSize_PARTNER, IDC_DateTimeFontSize, IDC_DateTimePreview,
                       IDC_DateTimePreview_TEXT, IDC_DEFAULT, 0};

DocDMode g_ownBackup;
HWND g_tooltip = nullptr;

// Asked again at every read and write instead of being kept, so the target follows the sheet state
// while the dialog is open.
bool EditsCopyProtect(PageContext* context) {
  const SheetUiState* ui = GetSheetUiState(context);
  return ui && ui->nDateTimeTarget == kTargetCopyProtect;
}

// The record the dialog edits: the copy-protect stamp's date and time or the date/page stamp's.
// The block is packed, so its fields are read and written as members, never through typed
// pointers, which would not know they may stand unaligned.
struct DateTimeValues {
  // Holds the value of the chosen option row, not its position in the combo.
  uint16_t dateFormat;
  // Any nonzero value counts as shown; StoreShown writes exactly 1 or 0.
  int32_t timeShown;
  uint16_t timeFormat;
};

// The document must not be null; the callers test it first. Font and size are left out because
// both targets share one pair of fields for them.
DateTimeValues ReadValues(const DocDMode* doc, bool copyProtect) {
  if (copyProtect) return {doc->CP_DateTime_wDateFormat, doc->CP_DateTime_bTimeFormat, doc->CP_DateTime_wTimeFormat};
  return {doc->DPE_DateTime_wDateFormat, doc->DPE_DateTime_bTimeFormat, doc->DPE_DateTime_wTimeFormat};
}

// Writes all three values, so a caller that changes one must start from ReadValues, or it
// overwrites the other two.
void WriteValues(DocDMode* doc, bool copyProtect, const DateTimeValues& v) {
  if (copyProtect) {
    doc->CP_DateTime_wDateFormat = v.dateFormat;
    doc->CP_DateTime_bTimeFormat = v.timeShown;
    doc->CP_DateTime_wTimeFormat = v.timeFormat;
  } else {
    doc->DPE_DateTime_wDateFormat = v.dateFormat;
    doc->DPE_DateTime_bTimeFormat = v.timeShown;
    doc->DPE_DateTime_wTimeFormat = v.timeFormat;
  }
}

// Where a control's field lies, for the change protocol that keeps and puts back its bytes.
void* FieldAddressOf(DocDMode* doc, bool copyProtect, int control, size_t* bytes) {
  // Only the date, the time and the check box depend on the target. The font and size addresses
  // are the same for both.
  switch (control) {
    case IDC_DateFormat:
      *bytes = sizeof(uint16_t);
      // The cast makes the conditional yield an untyped address; a uint16_t pointer would promise
      // an alignment that the packed block does not give.
      return copyProtect ? static_cast<void*>(&doc->CP_DateTime_wDateFormat) : &doc->DPE_DateTime_wDateFormat;
    case IDC_TimeFormat:
      *bytes = sizeof(uint16_t);
      return copyProtect ? static_cast<void*>(&doc->CP_DateTime_wTimeFormat) : &doc->DPE_DateTime_wTimeFormat;
    case IDC_TimeFormat_CHECK:
      *bytes = sizeof(int32_t);
      return copyProtect ? static_cast<void*>(&doc->CP_DateTime_bTimeFormat) : &doc->DPE_DateTime_bTimeFormat;
    case IDC_DateTimeFont: *bytes = 1; return &doc->DateTimePageNo_nDT_Font;
    case IDC_DateTimeFontSize: *bytes = 1; return &doc->DateTimePageNo_nDT_FontSize;
    // A null address with zero bytes tells Change that the control has no field, and Change then
    // does nothing.
    default: *bytes = 0; return nullptr;
  }
}

// Ties a combo to the name of the option table that fills it. The check box has no table and so no
// row here.
struct ComboBinding {
  int control;
  LPCSTR table;
};
const ComboBinding kCombos[] = {{IDC_DateFormat, "DateFormat"},
                                {IDC_TimeFormat, "TimeFormat"},
                                {IDC_DateTimeFont, "DateTimeFont"},
                                {IDC_DateTimeFontSize, "DateTimeFontSize"}};

// Sets every control from the record, whichever one changed, so the dialog matches again after a
// value has been put back. The unnamed last parameter is there to fit the callback type of
// RunPopupChange.
void ShowValues(HWND dialog, PageContext* context, LONG) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const DateTimeValues v = ReadValues(doc, EditsCopyProtect(context));
  SelectOptionComboValue(dialog, IDC_DateFormat, v.dateFormat);
  SelectOptionComboValue(dialog, IDC_TimeFormat, v.timeFormat);
  CheckDlgButton(dialog, IDC_TimeFormat_CHECK, v.timeShown ? BST_CHECKED : BST_UNCHECKED);
  SelectOptionComboValue(dialog, IDC_DateTimeFont, doc->DateTimePageNo_nDT_Font);
  SelectOptionComboValue(dialog, IDC_DateTimeFontSize, doc->DateTimePageNo_nDT_FontSize);
}

// Builds the preview from what the controls show at this moment, not from the record, so it is
// right even before a choice has been stored.
void Enable(HWND dialog, PageContext* context) {
  WCHAR preview[kPreviewChars + 1] = {};
  const OptionEntry* date = GetSelectedOptionRow(dialog, IDC_DateFormat);
  const OptionEntry* time = GetSelectedOptionRow(dialog, IDC_TimeFormat);
  const BOOL shown = IsDlgButtonChecked(dialog, IDC_TimeFormat_CHECK) == BST_CHECKED;
  WCHAR dateName[OPTION_NAME_CHARS], timeName[OPTION_NAME_CHARS];
  CopyOptionRowName(date, dateName, OPTION_NAME_CHARS);
  CopyOptionRowName(time, timeName, OPTION_NAME_CHARS);
  ComposeDateTimePreview(dateName, timeName, shown, preview);
  SetDlgItemTextW(dialog, IDC_DateTimePreview_TEXT, preview);
  // The time combo can be used only while the time is printed. Its value stays in the record
  // either way.
  EnableDlgItemIfShown(dialog, IDC_TimeFormat, shown);
  // This must come last: if it ran before the line above, a ticked check box would enable the time
  // combo again in a locked dialog.
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

// A model without the font or size feature loses the label together with the field. Ok relies on
// this, because it stores these two only while they are visible.
void Hide(HWND dialog, PageContext*) {
  const FeatureRecord* record = DialogRecord();
  if (!record || !record->DateTimeFont) {
    ShowDlgItem(dialog, IDC_DateTimeFont_PARTNER, FALSE);
    ShowDlgItem(dialog, IDC_DateTimeFont, FALSE);
  }
  if (!record || !record->DateTimeFontSize) {
    ShowDlgItem(dialog, IDC_DateTimeFontSize_PARTNER, FALSE);
    ShowDlgItem(dialog, IDC_DateTimeFontSize, FALSE);
  }
}

void Fill(HWND dialog, PageContext* context) {
  // The rows must be in the combos before ShowValues runs, as it can select only a row that is
  // there.
  for (const ComboBinding& b : kCombos) FillOptionComboFromTable(dialog, b.control, b.table);
  ShowValues(dialog, context, 0);
}

// Each store answers FALSE when its combo has no selection.
BOOL StoreDate(HWND dialog, PageContext* context) {
  const OptionEntry* row = GetSelectedOptionRow(dialog, IDC_DateFormat);
  DocDMode* doc = GetDocDMode(context);
  if (!row || !doc) return FALSE;
  // The three values are read, one is replaced and all are written back, so the other two keep
  // what the record held.
  DateTimeValues v = ReadValues(doc, EditsCopyProtect(context));
  v.dateFormat = static_cast<uint16_t>(row->value);
  WriteValues(doc, EditsCopyProtect(context), v);
  return TRUE;
}
BOOL StoreTime(HWND dialog, PageContext* context) {
  const OptionEntry* row = GetSelectedOptionRow(dialog, IDC_TimeFormat);
  DocDMode* doc = GetDocDMode(context);
  if (!row || !doc) return FALSE;
  DateTimeValues v = ReadValues(doc, EditsCopyProtect(context));
  v.timeFormat = static_cast<uint16_t>(row->value);
  WriteValues(doc, EditsCopyProtect(context), v);
  return TRUE;
}
// Returns nothing, unlike the combo stores, because a check box has a state at all times and
// cannot lack a selection.
void StoreShown(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  DateTimeValues v = ReadValues(doc, EditsCopyProtect(context));
  v.timeShown = IsDlgButtonChecked(dialog, IDC_TimeFormat_CHECK) == BST_CHECKED ? 1 : 0;
  WriteValues(doc, EditsCopyProtect(context), v);
}
BOOL StoreFont(HWND dialog, PageContext* context) {
  const OptionEntry* row = GetSelectedOptionRow(dialog, IDC_DateTimeFont);
  DocDMode* doc = GetDocDMode(context);
  if (!row || !doc) return FALSE;
  // Written without asking for the target, since the document has a single font byte. The row's
  // value is cut to eight bits.
  doc->DateTimePageNo_nDT_Font = static_cast<uint8_t>(row->value);
  return TRUE;
}
BOOL StoreSize(HWND dialog, PageContext* context) {
  const OptionEntry* row = GetSelectedOptionRow(dialog, IDC_DateTimeFontSize);
  DocDMode* doc = GetDocDMode(context);
  if (!row || !doc) return FALSE;
  doc->DateTimePageNo_nDT_FontSize = static_cast<uint8_t>(row->value);
  return TRUE;
}

// The store callback for RunPopupChange. It drops the BOOL results, so a combo without a selection
// simply leaves the record as it was.
void StoreOf(HWND dialog, PageContext* context, LONG control) {
  switch (control) {
    case IDC_DateFormat: StoreDate(dialog, context); break;
    case IDC_TimeFormat: StoreTime(dialog, context); break;
    case IDC_TimeFormat_CHECK: StoreShown(dialog, context); break;
    case IDC_DateTimeFont: StoreFont(dialog, context); break;
    case IDC_DateTimeFontSize: StoreSize(dialog, context); break;
    default: break;
  }
}

// Declared ahead because of a circle: Change needs the descriptor, which names Command, which
// calls Change. A const object needs extern here to be declared without an initialiser.
extern const PopupDescriptor kDateTimeFormat;

void Change(HWND dialog, PageContext* context, LONG control) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  size_t bytes = 0;
  void* field = FieldAddressOf(doc, EditsCopyProtect(context), control, &bytes);
  if (!field) return;
  // The frame gets the field's address and size together with both directions of the transfer:
  // StoreOf from control to record, ShowValues from record to controls.
  RunPopupChange(kDateTimeFormat, dialog, context, control, field, bytes, StoreOf, ShowValues);
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // The end of a selection is the one combo notification acted on; the others fall through and are
  // reported as not handled.
  if (code == CBN_SELENDOK &&
      (id == IDC_DateFormat || id == IDC_TimeFormat || id == IDC_DateTimeFont || id == IDC_DateTimeFontSize)) {
    Change(dialog, context, id);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_TimeFormat_CHECK) {
    Change(dialog, context, id);
    return TRUE;
  }
  return FALSE;
}

// Returns FALSE in both cases so that Ok can return the call directly. With setResult it also
// leaves 1 as the dialog's message result, which Ok asks for with the date and the time but not
// with the font and size.
BOOL Refuse(HWND dialog, int control, BOOL setResult) {
  SetDlgItemFocus(dialog, control);
  if (setResult) SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
  return FALSE;
}

// Stores in a fixed order and stops at the first combo without a selection. What was stored before
// that point stays in the record.
BOOL Ok(HWND dialog, PageContext* context) {
  if (!StoreDate(dialog, context)) return Refuse(dialog, IDC_DateFormat, TRUE);
  if (!StoreTime(dialog, context)) return Refuse(dialog, IDC_TimeFormat, TRUE);
  StoreShown(dialog, context);
  // A combo that Hide removed is passed over; otherwise a missing selection in a field the user
  // cannot see would block OK.
  if (IsWindowVisible(GetDlgItem(dialog, IDC_DateTimeFont)) && !StoreFont(dialog, context))
    return Refuse(dialog, IDC_DateTimeFont, FALSE);
  if (IsWindowVisible(GetDlgItem(dialog, IDC_DateTimeFontSize)) && !StoreSize(dialog, context))
    return Refuse(dialog, IDC_DateTimeFontSize, FALSE);
  return TRUE;
}

// The copy protect's record takes its three values; the date/page stamp's also the font and size.
void Defaults(HWND, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = GetDocDMode(context);
  // Writes only to the record and does not use the dialog, so the controls show the defaults only
  // after a later ShowValues.
  if (!doc || !defaults) return;
  if (EditsCopyProtect(context)) {
    doc->CP_DateTime_wDateFormat = defaults->CP_DateTime_wDateFormat;
    doc->CP_DateTime_bTimeFormat = defaults->CP_DateTime_bTimeFormat;
    doc->CP_DateTime_wTimeFormat = defaults->CP_DateTime_wTimeFormat;
    return;
  }
  doc->DPE_DateTime_wDateFormat = defaults->DPE_DateTime_wDateFormat;
  doc->DPE_DateTime_bTimeFormat = defaults->DPE_DateTime_bTimeFormat;
  doc->DPE_DateTime_wTimeFormat = defaults->DPE_DateTime_wTimeFormat;
  doc->DateTimePageNo_nDT_Font = defaults->DateTimePageNo_nDT_Font;
  doc->DateTimePageNo_nDT_FontSize = defaults->DateTimePageNo_nDT_FontSize;
}

// The initialisers are positional, so they must keep the field order of PopupDescriptor. The
// tooltip and the backup are passed by address, which lets the frame fill them in.
const PopupDescriptor kDateTimeFormat = {
    kHintId, g_Disp_Dlg_DateTimeFormat, kHelp, 5900, kLocked, &g_tooltip, FALSE, nullptr, nullptr, nullptr, 0,
    Hide, Fill, Enable, Command, Ok, Defaults, nullptr, nullptr, 0, nullptr, FALSE, &g_ownBackup,
};

}  // namespace

// Joins the texts without their first and last characters. With "[2024/01/31]" and "[12:34]" the
// result is "2024/01/31 12:34"; with the time not shown it is "2024/01/31".
void ComposeDateTimePreview(LPCWSTR dateText, LPCWSTR timeText, BOOL timeShown, LPWSTR out) {
  if (!out) return;
  out[0] = 0;
  const std::u16string date = dateText ? dateText : u"";
  // Keeps size() - 2 from wrapping below zero. A date this short gives an empty preview even when
  // there is a time text.
  if (date.size() < 2) return;
  std::u16string whole = date.substr(1, date.size() - 2) + u" ";
  const std::u16string time = timeText ? timeText : u"";
  // Only the time's first character is dropped here; its last one goes with the pop_back below.
  if (timeShown && !time.empty()) whole += time.substr(1);
  // Removes the time's last character or, when no time was added, the joining space. The string
  // holds at least that space, so it is never empty here.
  whole.pop_back();
  // A longer text is cut to 31 characters; the copy then takes one more for the null, 32 WCHARs at
  // most.
  if (whole.size() > static_cast<size_t>(kPreviewChars)) whole.resize(kPreviewChars);
  std::memcpy(out, whole.c_str(), (whole.size() + 1) * sizeof(WCHAR));
}

INT_PTR CALLBACK DateTimeFormatDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kDateTimeFormat, dialog, message, wParam, lParam);
}

namespace {
struct RegisterDateTimeFormat {
  // The constructor of the static object registers the procedure when the module's statics are
  // initialised. The string is the key for finding it, so it must stay in step with whoever asks
  // by that name.
  RegisterDateTimeFormat() { RegisterDialogProcedure("DateTimeFormatDlgProc", DateTimeFormatDlgProc); }
} g_registerDateTimeFormat;
}  // namespace
