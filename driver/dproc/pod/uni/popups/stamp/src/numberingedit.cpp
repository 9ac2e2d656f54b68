// The numbering edit dialog: the kind of numbering, its pages, density, style and font size and
// the start number. Template 224 ("Dlg_NumberingEdit2") for date/page dialog type 3, else 193
// ("Dlg_NumberingEdit"); one procedure serves both. Other pop-ups open it too, so it keeps its
// own copy of the settings for Cancel.
#include <cstring>

#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "optioncombo.h"
#include "optionrowitem.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "unitcontrols.h"
#include "userregistry.h"
#include "winformat.h"
#include "winuser.h"

namespace {

constexpr LONG kExtendedType = 3;  // "DateTimePage_DlgType" of the extended numbering dialog
constexpr int kRangeLabelChars = 48;
constexpr int kOutOfRangeMessage = 98;

const DWORD kHelp193[] = {
    IDC_NME_Type_PARTNER, 5440, IDC_NME_Type, 5440, IDC_NME_PagetoPrint_PARTNER, 5420, IDC_NME_PagetoPrint, 5420,
    IDC_NME_Color_PARTNER, 5450, IDC_NME_Color, 5450, IDC_NME_StartNumber_PARTNER, 5430, IDC_NME_StartNumber, 5430,
    IDC_NME_StartNumber_PARTNER2, 5430, IDC_NME_StartNumber_PARTNER3, 5430, IDC_NME_Density_PARTNER, 2342,
    IDC_DEFAULT, 9510, IDC_HINT_IMAGE, DWORD(-1), IDC_HINT_TEXT, DWORD(-1), IDC_SEPARATOR_LINE, DWORD(-1), 0, 0,
};
const DWORD kHelp224[] = {
    IDD_NUMBERING_EDIT2, 5442, IDC_NME2_Style_PARTNER, 5443, IDC_NME2_Style, 5443, IDC_NME_StartNumber_PARTNER, 5540,
    IDC_NME_StartNumber, 5540, IDC_NME_StartNumber_PARTNER2, 5540, IDC_NME_StartNumber_PARTNER3, 5540,
    IDC_NME2_FontSize_PARTNER, 5444, IDC_NME2_FontSize, 5444, IDC_DEFAULT, 9510, IDC_HINT_IMAGE, DWORD(-1),
    IDC_HINT_TEXT, DWORD(-1), IDC_SEPARATOR_LINE, DWORD(-1), 0, 0,
};

// One list for both templates, ended by the 0 that stops LockIfReadOnly.
const int kLocked[] = {IDC_NME_Type_PARTNER, IDC_NME_Type, IDC_NME_PagetoPrint_PARTNER, IDC_NME_PagetoPrint,
                       IDC_NME_Color_PARTNER, IDC_NME_Color, IDC_NME_Density_PARTNER, IDC_NME_Density,
                       IDC_NME_StartNumber_PARTNER, IDC_NME_StartNumber, IDC_NME_StartNumber_PARTNER2,
                       IDC_NME_StartNumber_PARTNER3, IDC_HF_Numbering, IDC_NME2_Style_PARTNER, IDC_NME2_Style,
                       IDC_NME2_FontSize_PARTNER, IDC_NME2_FontSize, IDC_DEFAULT, 0};

// Both descriptors point to this one copy.
DocDMode g_ownBackup;

// Worked out afresh on each call and false without a feature record. The descriptor, the start
// number field and the OK steps all depend on it, so the answer must not change while the dialog
// is open.
bool Extended() {
  const FeatureRecord* record = DialogRecord();
  return record && record->DateTimePage_DlgType == kExtendedType;
}
LONG VariantId() { return Extended() ? IDD_NUMBERING_EDIT2 : IDD_NUMBERING_EDIT; }

// Without a feature record both limits are 0, and OK then accepts only 0.
void Limits(LONG* low, LONG* high) {
  const FeatureRecord* record = DialogRecord();
  *low = record ? record->NME_StartNumber.minimum : 0;
  *high = record ? record->NME_StartNumber.maximum : 0;
}

// The two variants keep their start numbers in different fields. Going through this function keeps
// showing, storing and resetting on the same one.
int16_t* StartNumber(DocDMode* doc) { return Extended() ? &doc->DateTimePageNo_nNM_StartNum : &doc->nNumberingStartNum; }

// The combos of the dialog, their lists and fields (a field is a byte).
struct ComboBinding {
  int control;
  LPCSTR table;  // null: the feature record's density list
  uint8_t DocDMode::*field;
};
// Holds the combos of both variants. Fill and ShowValues run over the whole table whichever
// template is open, while Ok picks the ones that belong to the variant.
const ComboBinding kCombos[] = {
    {IDC_NME_Type, "NME_Type", &DocDMode::nNumberingType},
    {IDC_NME_PagetoPrint, "NME_PagetoPrint", &DocDMode::nNumberingMode},
    {IDC_NME_Density, nullptr, &DocDMode::nNumberingDensity},
    {IDC_NME2_Style, "NME2_Style", &DocDMode::DateTimePageNo_nNM_Style},
    {IDC_NME2_FontSize, "NME2_FontSize", &DocDMode::DateTimePageNo_nNM_FontSize},
};
const ComboBinding* ComboOf(int control) {
  for (const ComboBinding& b : kCombos)
    if (b.control == control) return &b;
  return nullptr;
}

// Only disables and never enables, so it can be repeated after any step that might have changed
// the state of the controls.
void LockIfReadOnly(HWND dialog, PageContext* context) {
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

// Needs the lists to be filled already, and shows the start number through the spinner alone.
void ShowValues(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  for (const ComboBinding& b : kCombos) SelectOptionComboValue(dialog, b.control, doc->*b.field);
  SendDlgItemMessageW(dialog, IDC_NME_StartNumber_PARTNER2, UDM_SETPOS32, 0, *StartNumber(doc));
}

// The start number's limit, spinner and range label; the info icons; what the model lacks.
void Hide(HWND dialog, PageContext*) {
  CreateToolWnd(dialog);  // the tooltips of the info icons; the constraint calls pass none
  StoreInfoIconRects(dialog, GetInfoIconTable());
  LONG low = 0, high = 0;
  Limits(&low, &high);
  // Both limits are turned into text, since the longer one sets how much may be typed and a minus
  // sign can make the lower one longer. Limits 1 and 999 allow three characters.
  WCHAR lowText[16] = {}, highText[16] = {};
  const QxvFormatArg lowArg = QxvArg(static_cast<int>(low)), highArg = QxvArg(static_cast<int>(high));
  QxvCheckedFormatW(lowText, 16, u"%d", &lowArg, 1);
  QxvCheckedFormatW(highText, 16, u"%d", &highArg, 1);
  const int longer = lstrlenW(lowText) > lstrlenW(highText) ? lstrlenW(lowText) : lstrlenW(highText);
  SendDlgItemMessageW(dialog, IDC_NME_StartNumber, EM_LIMITTEXT, static_cast<WPARAM>(longer), 0);
  SendDlgItemMessageW(dialog, IDC_NME_StartNumber_PARTNER2, UDM_SETBASE, 10, 0);
  SendDlgItemMessageW(dialog, IDC_NME_StartNumber_PARTNER2, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
  // The label's own text is the format that takes the two limits. The result replaces it, so this
  // works once per dialog: a second run would find the finished text without its placeholders.
  WCHAR format[kRangeLabelChars] = {}, label[kRangeLabelChars] = {};
  GetDlgItemTextW(dialog, IDC_NME_StartNumber_PARTNER3, format, kRangeLabelChars);
  const QxvFormatArg limits[] = {lowArg, highArg};
  QxvCheckedFormatW(label, kRangeLabelChars, format, limits, 2);
  SetDlgItemTextW(dialog, IDC_NME_StartNumber_PARTNER3, label);

  const FeatureRecord* record = DialogRecord();
  if (!record || !record->NumberDlg_Type)
    for (int id : {IDC_NME_Type_PARTNER, IDC_NME_Type, IDC_INFO_NME_Type}) ShowDlgItem(dialog, id, FALSE);
  // The colour controls are hidden on every model. The model's NumberDlg_Color flag decides about
  // the density controls instead.
  for (int id : {IDC_NME_Color_PARTNER, IDC_NME_Color, IDC_INFO_NME_Color}) ShowDlgItem(dialog, id, FALSE);
  if (!record || !record->NumberDlg_Color)
    for (int id : {IDC_NME_Density_PARTNER, IDC_NME_Density, IDC_INFO_NME_Density}) ShowDlgItem(dialog, id, FALSE);
}

// The lists come first, then the selections, then the lock. The density has no table name and
// takes its rows from the feature record, or a null list when there is no record.
void Fill(HWND dialog, PageContext* context) {
  const FeatureRecord* record = DialogRecord();
  for (const ComboBinding& b : kCombos) {
    if (b.table)
      FillOptionComboFromTable(dialog, b.control, b.table);
    else
      FillOptionComboRows(dialog, b.control, record ? record->NME_DensityList : nullptr, sizeof(OptionRowS144));
  }
  ShowValues(dialog, context);
  LockIfReadOnly(dialog, context);
}

// Tries the new value out: store it, run the constraints, and put the old one back if they refuse.
void ChangeCombo(HWND dialog, PageContext* context, const ComboBinding& b) {
  DocDMode* doc = GetDocDMode(context);
  const OptionEntry* row = GetSelectedOptionRow(dialog, b.control);
  if (!doc || !row) return;
  const uint8_t kept = doc->*b.field;
  doc->*b.field = static_cast<uint8_t>(row->value);
  // The call carries the control but not the value, so the new value is stored beforehand. Answers
  // 100 and 101 both undo it: if the field was 1 and the user picked 2, field and combo return to
  // 1.
  const LONG answer = DoConstraints(0, dialog, nullptr, b.control, -1, 0);
  if (answer == 100 || answer == 101) {
    doc->*b.field = kept;
    SelectOptionComboValue(dialog, b.control, kept);
  }
  LockIfReadOnly(dialog, context);
}

// Digits only, as the user types.
void StartNumberTyped(HWND dialog, PageContext* context) {
  // Only tidies the edit. The typed number does not reach the settings until Ok reads it.
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, IDC_NME_StartNumber, text, 32);
  TrimEditToNumber(dialog, IDC_NME_StartNumber, text, FALSE, FALSE);
  LockIfReadOnly(dialog, context);
}

// An answer of 100 sends the user back to the edit and sets the message result to 1; otherwise the
// hint is refreshed for the template in use.
void StartNumberLeft(HWND dialog, PageContext* context) {
  if (DoConstraints(0, dialog, nullptr, IDC_NME_StartNumber, -1, 0) == 100) {
    SetDlgItemFocus(dialog, IDC_NME_StartNumber);
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
    return;
  }
  DispHintControl(dialog, context, VariantId());
}

// The start number as an unsigned integer; FALSE for an empty or not numeric text.
BOOL ReadStartNumber(HWND dialog, ULONGLONG* value) {
  // Checks only the form and the size of the text; the model's limits are applied by Ok. *value
  // stays untouched on FALSE.
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, IDC_NME_StartNumber, text, 32);
  if (!text[0]) return FALSE;
  ULONGLONG v = 0;
  for (const WCHAR* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return FALSE;
    v = v * 10 + static_cast<ULONGLONG>(*p - u'0');
    // The cap is tested at every digit, so the 64-bit sum cannot overflow however long the text
    // is. 4294967295 is accepted and 4294967296 is not.
    if (v > 0xFFFFFFFFull) return FALSE;
  }
  *value = v;
  return TRUE;
}

// A control without a binding and a combo without a selected row end the same way: the control
// gets the focus and OK is refused.
BOOL StoreCombo(HWND dialog, DocDMode* doc, int control) {
  const ComboBinding* b = ComboOf(control);
  const OptionEntry* row = b ? GetSelectedOptionRow(dialog, control) : nullptr;
  if (!row) {
    SetDlgItemFocus(dialog, control);
    return FALSE;
  }
  doc->*b->field = static_cast<uint8_t>(row->value);
  return TRUE;
}

// The normal variant stores its three combos before the start number, the extended one stores the
// number before style and font size. The first failure ends the run with the focus on its control,
// and fields stored until then keep their new values.
BOOL Ok(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  if (!Extended())
    for (int id : {IDC_NME_Type, IDC_NME_Density, IDC_NME_PagetoPrint})
      if (!StoreCombo(dialog, doc, id)) return FALSE;
  LONG low = 0, high = 0;
  Limits(&low, &high);
  ULONGLONG value = 0;
  // Only digits can be read, so a negative limit counts as 0; cast directly it would become a huge
  // unsigned number. With limits 1 to 999, both 0 and 1000 are refused, and the message shows the
  // limits as the record has them.
  if (!ReadStartNumber(dialog, &value) || value < static_cast<ULONGLONG>(low < 0 ? 0 : low) ||
      value > static_cast<ULONGLONG>(high < 0 ? 0 : high)) {
    ShowTableMessageBox(dialog, 1, 2, kOutOfRangeMessage, MB_ICONWARNING, low, high);
    SetDlgItemFocus(dialog, IDC_NME_StartNumber);
    return FALSE;
  }
  *StartNumber(doc) = static_cast<int16_t>(value);
  if (Extended())
    for (int id : {IDC_NME2_Style, IDC_NME2_FontSize})
      if (!StoreCombo(dialog, doc, id)) return FALSE;
  return TRUE;
}

// The colour stays; the rest comes from the sheet's default settings.
void Defaults(HWND dialog, PageContext* context) {
  // Runs from Command when the default button is clicked. Without settings or defaults it ends
  // here, and only the focus may have moved.
  FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  if (!doc || !defaults) return;
  bool changed = false;
  // Copies only what differs and notes it, so that the constraints run only after a real change.
  auto take = [&](auto& field, const auto& value) {
    if (field != value) {
      field = value;
      changed = true;
    }
  };
  take(doc->nNumberingType, defaults->nNumberingType);
  take(doc->nNumberingDensity, defaults->nNumberingDensity);
  take(doc->nNumberingMode, defaults->nNumberingMode);
  // StartNumber takes a pointer to changeable settings, hence the cast; the defaults are only
  // read. Just the current variant's number is reset, whereas style and font size are reset in
  // both.
  take(*StartNumber(doc), *StartNumber(const_cast<DocDMode*>(defaults)));
  take(doc->DateTimePageNo_nNM_Style, defaults->DateTimePageNo_nNM_Style);
  take(doc->DateTimePageNo_nNM_FontSize, defaults->DateTimePageNo_nNM_FontSize);
  ShowValues(dialog, context);
  // The values are already stored and shown when the constraints run. Control 0 stands for no
  // particular sender.
  if (changed) {
    DoConstraints(0, dialog, nullptr, 0, -1, 0);
    DispHintControl(dialog, context, VariantId());
  }
  LockIfReadOnly(dialog, context);
}

// Sorts the commands to their handlers. It does not fetch the settings itself, so the handlers
// that use them check for null.
BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELENDOK)
    if (const ComboBinding* b = ComboOf(id)) {
      ChangeCombo(dialog, context, *b);
      return TRUE;
    }
  if (id == IDC_NME_StartNumber && code == EN_CHANGE) {
    StartNumberTyped(dialog, context);
    return TRUE;
  }
  if (id == IDC_NME_StartNumber && code == EN_KILLFOCUS) {
    StartNumberLeft(dialog, context);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_DEFAULT) {
    Defaults(dialog, context);
    return TRUE;
  }
  return FALSE;
}

BOOL Draw(HWND, PageContext*, const DRAWITEMSTRUCT* item) { return DrawOptionRowItem(item); }

// The two descriptors share their callbacks and differ in template, display strings and help
// table, so a change to one slot usually belongs in both. The defaults slot is null because
// Command handles that button.
const PopupDescriptor kNumbering193 = {
    IDD_NUMBERING_EDIT, g_Disp_Dlg_NumberingEdit, kHelp193, 5442, kLocked, nullptr, TRUE, nullptr, nullptr,
    nullptr, 0, Hide, Fill, nullptr, Command, Ok, nullptr, nullptr, Draw, 0, nullptr, FALSE, &g_ownBackup,
};
const PopupDescriptor kNumbering224 = {
    IDD_NUMBERING_EDIT2, g_Disp_Dlg_NumberingEdit2, kHelp224, 5442, kLocked, nullptr, TRUE, nullptr, nullptr,
    nullptr, 0, Hide, Fill, nullptr, Command, Ok, nullptr, nullptr, Draw, 0, nullptr, FALSE, &g_ownBackup,
};

}  // namespace

// The descriptor is chosen again for each message, so the frame sees the same one throughout only
// while Extended gives the same answer.
INT_PTR CALLBACK NumberingEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // There is no spinner handling: the up-down control works on its buddy edit by itself.
  if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) return FALSE;
  return RunPopupProcedure(Extended() ? kNumbering224 : kNumbering193, dialog, message, wParam, lParam);
}

namespace {
// Registers one procedure name for both templates during static initialization.
struct RegisterNumberingEdit {
  RegisterNumberingEdit() { RegisterDialogProcedure("NumberingEditDlgProc", NumberingEditDlgProc); }
} g_registerNumberingEdit;
}  // namespace
