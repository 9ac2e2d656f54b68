// "Dlg_DateTimePageEdit": whether the print date and time, page numbers and (in the third
// layout) a numbering stamp are printed, on which pages, in which colour and where, and the
// first numbered page with its number. The layout follows "DateTimePage_DlgType": 1 template
// 2055, 3 template 223, any other value template 191 (whose second type lowers both limits to
// 9999 in the model's ranges). One procedure serves the three.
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
#include "monodriver.h"
#include "optioncombo.h"
#include "pagecontext.h"
#include "pageframe.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "ruleapply.h"
#include "stampfamily.h"
#include "stampsamples.h"
#include "unitcontrols.h"
#include "userregistry.h"
#include "winformat.h"
#include "winuser.h"

namespace {

// The document block is packed: a 16- or 32-bit field may stand at an odd offset, so bound fields
// are read and written through a byte copy rather than as aligned values.
template <class T>
T FieldValue(const DocDMode* doc, T DocDMode::*field) {
  // The copy is made into a local of the field's own type, so the byte count follows the field:
  // two bytes for the combos' fields, four for the start page and start number.
  T value;
  std::memcpy(&value, &(doc->*field), sizeof value);
  return value;
}
template <class T>
void SetFieldValue(DocDMode* doc, T DocDMode::*field, T value) {
  // `value` must have exactly the field's type, since T is deduced from both arguments. This is
  // why callers cast a list row's value to int16_t before storing it.
  std::memcpy(&(doc->*field), &value, sizeof value);
}

// The layouts with these two numbers carry the larger set of controls. Any other type, 0 and 2
// included, takes the plain layout.
constexpr LONG kFirstLayout = 1, kThirdLayout = 3;
constexpr LONG kStartNumberHere = 1, kStartNumberInDialog = 2;  // "PageNumberType"
constexpr LONG kColourShown = 1;                                // "DateTimePageColor" "TypeColor"
constexpr int kStartPageMessage = 97, kStartNumberMessage = 98;
constexpr int32_t kDateTimeTargetStamp = 2;  // the sheet's date/time-format target: DPE_DateTime
// Item heights given in answer to WM_MEASUREITEM, in pixels. The position lists get taller rows
// than the other combos.
constexpr int kColourItemHeight = 20, kPositionItemHeight = 32;

HWND g_tooltip = nullptr;

// Without a dialog record the type is 0, which matches neither named layout, so the plain template
// and its shorter set of controls are used.
LONG Type() {
  const FeatureRecord* r = DialogRecord();
  return r ? r->DateTimePage_DlgType : 0;
}
bool Layout(LONG type) { return Type() == type; }
bool RichLayout() { return Layout(kFirstLayout) || Layout(kThirdLayout); }
// Without a record the start number counts as typed in this dialog, so the path through the
// separate start-number dialog stays off.
LONG PageNumberType() {
  const FeatureRecord* r = DialogRecord();
  return r ? r->PageNumberType : kStartNumberHere;
}
// Colour is hidden only when a record exists and its setting is other than 1; a missing record
// shows the colour controls.
bool ColourShown() {
  const FeatureRecord* r = DialogRecord();
  return !r || r->DateTimePageColor == kColourShown;
}
// TextsOf makes the same choice for the string table. The two must stay in step, because the
// descriptor hands both to the popup frame as a pair.
LONG TemplateId() {
  return Layout(kFirstLayout) ? IDD_DATE_TIME_PAGE_EDIT_1 : Layout(kThirdLayout) ? IDD_DATE_TIME_PAGE_EDIT_3
                                                                                  : IDD_DATE_TIME_PAGE_EDIT;
}
// The start number is typed here: the first layout with "PageNumberType" 1 and every layout but
// the first and the third.
bool StartNumberTyped() { return !RichLayout() || (Layout(kFirstLayout) && PageNumberType() == kStartNumberHere); }

// The limits are asked for on each use instead of being kept, so the edits, the repair of bad
// numbers and the check at OK work from the same source.
void StartPageRange(LONG* low, LONG* high) {
  *low = GetDPEPageNumStartPageMin();
  *high = GetDPEPageNumStartPageMax();
}
void StartNumberRange(LONG* low, LONG* high) {
  *low = GetDPEPageNumStartNumMin();
  *high = GetDPEPageNumStartNumMax();
}

// The combos, their lists and their 16-bit fields.
struct ComboBinding {
  int control;
  // Name of the option table that fills the list. Null means that the name depends on the layout
  // and TableOf chooses it.
  LPCSTR table;
  int16_t DocDMode::*field;
  bool constrained;  // stored at once by the change rule; the others at OK
};
const ComboBinding kCombos[] = {
    {IDC_DPE_DateTimePagetoPrint, "DPE_DateTimePagetoPrint", &DocDMode::DateTimePageNo_nDT_PagetoPrint, false},
    {IDC_DPE_DateTimeColor, "DPE_DateTimeColor", &DocDMode::DateTimePageNo_nDT_Color, true},
    {IDC_DPE_DateTimePosition, "DPE_DateTimePosition", &DocDMode::DateTimePageNo_nDT_Position, false},
    {IDC_DPE_PageNumPrintCover_op, nullptr, &DocDMode::DateTimePageNo_nPN_PrintCover, false},
    {IDC_DPE_PageNumColor, "DPE_PageNumColor", &DocDMode::DateTimePageNo_nPN_PrintNumColor, true},
    {IDC_DPE_PageNumPosition, "DPE_PageNumPosition", &DocDMode::DateTimePageNo_nPN_PrintNumPos, false},
    {IDC_DPE_Numbering_PagetoPrint, "DPE_Numbering_PagetoPrint", &DocDMode::DateTimePageNo_nNM_PagetoPrint, false},
    {IDC_DPE_NumberingColor, "DPE_NumberingColor", &DocDMode::DateTimePageNo_nNM_Color, true},
    {IDC_DPE_NumberingPosition, "DPE_NumberingPosition", &DocDMode::DateTimePageNo_nNM_Position, false},
};
// Null means that the control is not one of the bound combos. Command relies on this to tell these
// combos from other controls that send the same notification code.
const ComboBinding* ComboOf(int control) {
  for (const ComboBinding& b : kCombos)
    if (b.control == control) return &b;
  return nullptr;
}
// Filling and selecting go through this test so that they touch only combos the current template
// uses. The date/time pages and the cover/skip combo belong to all layouts, the three numbering
// combos to the third, and the remaining four to the first and third.
bool ComboInLayout(int control) {
  switch (control) {
    case IDC_DPE_DateTimePagetoPrint:
    case IDC_DPE_PageNumPrintCover_op: return true;
    case IDC_DPE_Numbering_PagetoPrint:
    case IDC_DPE_NumberingColor:
    case IDC_DPE_NumberingPosition: return Layout(kThirdLayout);
    default: return RichLayout();
  }
}
// One combo and one field serve two lists: the first layout offers the cover choices, the others
// the skip-pages choices.
LPCSTR TableOf(const ComboBinding& b) {
  if (b.table) return b.table;
  return Layout(kFirstLayout) ? "DPE_PageNumPrintCover" : "DPE_PageNumSkipPages";
}

// These fields are single bytes, so they have no alignment need and are read and written directly,
// unlike the 16-bit combo fields.
struct CheckBinding {
  int control;
  uint8_t DocDMode::*field;
};
const CheckBinding kChecks[] = {
    {IDC_DPE_DateTime, &DocDMode::DateTimePageNo_bDateTime},
    {IDC_DPE_PageNumber, &DocDMode::DateTimePageNo_bPageNo},
    {IDC_DPE_Numbering, &DocDMode::DateTimePageNo_bNumbering},
};
// Null means that the control is not one of the three main switches. The covers' check is
// deliberately outside this table: its box is handled separately, in the first layout only.
const CheckBinding* CheckOf(int control) {
  for (const CheckBinding& b : kChecks)
    if (b.control == control) return &b;
  return nullptr;
}

// Pairs of control id and help id, closed by a pair of zeros. The list must keep an even number of
// entries, or every later control would be matched with the wrong help id.
const DWORD kHelpTail[] = {
    IDC_DPE_Numbering_GROUP, 4470, IDC_DPE_Numbering, 4470, IDC_DPE_NumberingStartNum_PARTNER, 4475,
    IDC_DPE_NumberingStartNum, 4475, IDC_DPE_NumberingStartNum_PARTNER2, 4476, IDC_DPE_Numbering_PagetoPrint_PARTNER, 4480,
    IDC_DPE_Numbering_PagetoPrint, 4480, IDC_DPE_NumberingColor_PARTNER, 4485, IDC_DPE_NumberingColor, 4485,
    IDC_DPE_NumberingPosition_PARTNER, 4490, IDC_DPE_NumberingPosition, 4490, IDC_DPE_DateTime, 4410,
    IDC_DPE_DateTimeFormat_PARTNER, 4420, IDC_DPE_DateTimeEdit, 4430, IDC_DPE_DateTimePagetoPrint_PARTNER, 4440,
    IDC_DPE_DateTimePagetoPrint, 4440, IDC_DPE_DateTimeColor_PARTNER, 4450, IDC_DPE_DateTimeColor, 4450,
    IDC_DPE_DateTimePosition_PARTNER, 4460, IDC_DPE_DateTimePosition, 4460, IDC_DPE_PageNumber, 4500,
    IDC_DPE_PageNumStartPage_PARTNER, 4510, IDC_DPE_PageNumStartPage, 4510, IDC_DPE_PageNumStartPage_PARTNER2, 4510,
    IDC_DPE_PageNumStartPage_PARTNER3, 4510, IDC_DPE_PageNumStartNum_PARTNER, 4520, IDC_DPE_PageNumStartNum, 4520,
    IDC_DPE_PageNumStartNum_PARTNER2, 4520, IDC_DPE_PageNumStartNum_PARTNER3, 4520,
    IDC_DPE_PageNumStartNum2Edit_PARTNER, 4521, IDC_DPE_PageNumStartNum2Edit_PARTNER2, 4521,
    IDC_DPE_PageNumStartNum2Edit, 4522, IDC_DPE_PageNumPrintCover, 4530, IDC_DPE_PageNumPrintCover_op, 4530,
    IDC_DPE_PageNumSkipPages_PARTNER, 4530, IDC_DPE_PageNumColor_PARTNER, 4540, IDC_DPE_PageNumColor, 4540,
    IDC_DPE_PageNumPosition_PARTNER, 4550, IDC_DPE_PageNumPosition, 4550, IDC_DEFAULT, 9510, 0, 0,
};
// The first pair names the template in use.
DWORD g_help[2 + sizeof kHelpTail / sizeof kHelpTail[0]];

// Controls disabled when the document settings may not be changed. The closing 0 ends the loop
// that walks this list, so new ids must go in front of it.
const int kLocked[] = {
    IDC_DPE_Numbering_GROUP, IDC_DPE_Numbering, IDC_DPE_NumberingStartNum_PARTNER, IDC_DPE_NumberingStartNum,
    IDC_DPE_Numbering_PagetoPrint_PARTNER, IDC_DPE_Numbering_PagetoPrint, IDC_DPE_NumberingColor_PARTNER,
    IDC_DPE_NumberingColor, IDC_DPE_NumberingPosition_PARTNER, IDC_DPE_NumberingPosition,
    IDC_DPE_PageNumSkipPages_PARTNER, IDC_DPE_DateTime_GROUP, IDC_DPE_DateTime, IDC_DPE_DateTimeFormat_PARTNER,
    IDC_DPE_DateTimeFormat, IDC_DPE_DateTimePagetoPrint_PARTNER, IDC_DPE_DateTimePagetoPrint,
    IDC_DPE_DateTimeColor_PARTNER, IDC_DPE_DateTimeColor, IDC_DPE_DateTimePosition_PARTNER, IDC_DPE_DateTimePosition,
    IDC_DPE_PageNumber_GROUP, IDC_DPE_PageNumber, IDC_DPE_PageNumStartPage_PARTNER, IDC_DPE_PageNumStartPage,
    IDC_DPE_PageNumStartPage_PARTNER2, IDC_DPE_PageNumStartPage_PARTNER3, IDC_DPE_PageNumStartNum_PARTNER,
    IDC_DPE_PageNumStartNum, IDC_DPE_PageNumStartNum_PARTNER2, IDC_DPE_PageNumStartNum_PARTNER3,
    IDC_DPE_PageNumPrintCover, IDC_DPE_PageNumPrintCover_op, IDC_DPE_PageNumColor_PARTNER, IDC_DPE_PageNumColor,
    IDC_DPE_PageNumPosition_PARTNER, IDC_DPE_PageNumPosition, IDC_DEFAULT, 0};
// Labels and combos together, so that a colour choice is hidden or greyed along with its caption.
const int kColourControls[] = {IDC_DPE_DateTimeColor_PARTNER, IDC_DPE_DateTimeColor,  IDC_DPE_PageNumColor_PARTNER,
                               IDC_DPE_PageNumColor,          IDC_DPE_NumberingColor_PARTNER, IDC_DPE_NumberingColor};

// Enables the control by `on` unless its feature item is locked in this template; its label
// (and partners) follow it. Enabling never shows a hidden control.
void EnableBy(HWND dialog, int control, bool on, std::initializer_list<int> followers = {}) {
  // The followers take the state that came back, not `on`, so the label of a locked control is not
  // enabled beside it.
  const BOOL enabled = EnableControlUnlessLocked(dialog, TemplateId(), control, on ? TRUE : FALSE);
  for (int f : followers) EnableDlgItemIfShown(dialog, f, enabled);
}

// The sample is built from the format fields in the document, which the separate format dialog
// edits; this dialog has no field of its own for them.
void ShowSample(HWND dialog, const DocDMode* doc) {
  ShowDateTimeSample(dialog, IDC_DPE_DateTimeFormat, doc->DPE_DateTime_wDateFormat, doc->DPE_DateTime_bTimeFormat,
                     doc->DPE_DateTime_wTimeFormat);
}

// Sets the enabled state of the whole dialog again from the document block. The three main
// switches are read from their fields, not from their boxes, so a caller must store a changed
// switch before calling this. The covers' check is the exception and is read from its box.
void UpdateDateTimePageControls(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  ShowSample(dialog, doc);
  const bool dateTime = doc->DateTimePageNo_bDateTime != 0, pageNo = doc->DateTimePageNo_bPageNo != 0;
  if (Layout(kThirdLayout)) {
    const bool numbering = doc->DateTimePageNo_bNumbering != 0;
    EnableBy(dialog, IDC_DPE_NumberingStartNum, numbering, {IDC_DPE_NumberingStartNum_PARTNER});
    // This id is the button that opens the numbering dialog, so that dialog cannot be reached
    // while numbering is off.
    EnableBy(dialog, IDC_DPE_NumberingStartNum_PARTNER2, numbering);
    EnableBy(dialog, IDC_DPE_Numbering_PagetoPrint, numbering, {IDC_DPE_Numbering_PagetoPrint_PARTNER});
    EnableBy(dialog, IDC_DPE_NumberingColor, numbering, {IDC_DPE_NumberingColor_PARTNER});
    EnableBy(dialog, IDC_DPE_NumberingPosition, numbering, {IDC_DPE_NumberingPosition_PARTNER});
  }
  EnableBy(dialog, IDC_DPE_DateTimePagetoPrint, dateTime, {IDC_DPE_DateTimePagetoPrint_PARTNER});
  if (RichLayout()) {
    EnableBy(dialog, IDC_DPE_DateTimeFormat, dateTime, {IDC_DPE_DateTimeFormat_PARTNER});
    EnableBy(dialog, IDC_DPE_DateTimeEdit, dateTime);
    EnableBy(dialog, IDC_DPE_DateTimeColor, dateTime, {IDC_DPE_DateTimeColor_PARTNER});
    EnableBy(dialog, IDC_DPE_DateTimePosition, dateTime, {IDC_DPE_DateTimePosition_PARTNER});
  }
  // The up-down and the captions follow the edit, so the number cannot be stepped while page
  // numbers are off.
  EnableBy(dialog, IDC_DPE_PageNumStartPage, pageNo,
           {IDC_DPE_PageNumStartPage_PARTNER, IDC_DPE_PageNumStartPage_PARTNER2, IDC_DPE_PageNumStartPage_PARTNER3});
  if (StartNumberTyped())
    EnableBy(dialog, IDC_DPE_PageNumStartNum, pageNo,
             {IDC_DPE_PageNumStartNum_PARTNER, IDC_DPE_PageNumStartNum_PARTNER2, IDC_DPE_PageNumStartNum_PARTNER3});
  // Here the start number is set in a separate dialog. The feature lock is tested on the sample
  // text, and the button that opens the dialog follows its result.
  if (Layout(kFirstLayout) && PageNumberType() == kStartNumberInDialog)
    EnableBy(dialog, IDC_DPE_PageNumStartNum2Edit_PARTNER2, pageNo,
             {IDC_DPE_PageNumStartNum2Edit_PARTNER, IDC_DPE_PageNumStartNum2Edit});
  // Same arrangement as in the first layout, except that the third keeps the ordinary start-number
  // label as the caption.
  if (Layout(kThirdLayout) && PageNumberType() == kStartNumberInDialog)
    EnableBy(dialog, IDC_DPE_PageNumStartNum2Edit_PARTNER2, pageNo,
             {IDC_DPE_PageNumStartNum_PARTNER, IDC_DPE_PageNumStartNum2Edit});
  // The third layout works without a covers' check, so its skip-pages combo depends on the
  // page-number switch alone.
  if (Layout(kThirdLayout)) {
    EnableBy(dialog, IDC_DPE_PageNumPrintCover_op, pageNo, {IDC_DPE_PageNumSkipPages_PARTNER});
  } else {
    // The covers' combo follows their check: enabled with it, and on the first layout only while
    // it is checked.
    const BOOL cover = EnableControlUnlessLocked(dialog, TemplateId(), IDC_DPE_PageNumPrintCover, pageNo);
    // Outside the first layout the box is not consulted and counts as checked. Example in the
    // first layout: page numbers on and the box clear give cover TRUE and checked false, so the
    // combo stays disabled.
    const bool checked = !Layout(kFirstLayout) || IsDlgButtonChecked(dialog, IDC_DPE_PageNumPrintCover) == BST_CHECKED;
    EnableBy(dialog, IDC_DPE_PageNumPrintCover_op, cover && checked, {IDC_DPE_PageNumSkipPages_PARTNER});
  }
  if (RichLayout()) {
    EnableBy(dialog, IDC_DPE_PageNumColor, pageNo, {IDC_DPE_PageNumColor_PARTNER});
    EnableBy(dialog, IDC_DPE_PageNumPosition, pageNo, {IDC_DPE_PageNumPosition_PARTNER});
  }
  // This step and the next only disable, and must stay after the switches above: an EnableBy call
  // placed later could enable the same controls again. The buttons that open the format,
  // start-number and numbering dialogs are not in the list, so they keep the state they were given
  // above.
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
  // Colour choices are greyed when the printer's driver is a mono one. If colour is not shown at
  // all, the driver is not asked.
  if (ColourShown() && IsMonoDriver(GetSheetPrinterHandle(context), nullptr))
    for (int id : kColourControls) EnableDlgItemIfShown(dialog, id, FALSE);
}

// The last argument makes the number signed, so a negative value passes through the cast unchanged
// and is shown with its minus sign. Windows sends EN_CHANGE for an edit filled this way just as it
// does for typing.
void ShowNumber(HWND dialog, int edit, LONG value) { SetDlgItemInt(dialog, edit, static_cast<UINT>(value), TRUE); }

// Copies the document block into the controls, for the first display and after a reset. The
// enabled states are not touched here; UpdateDateTimePageControls sets them.
void ShowValues(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  for (const CheckBinding& b : kChecks)
    CheckDlgButton(dialog, b.control, doc->*b.field ? BST_CHECKED : BST_UNCHECKED);
  for (const ComboBinding& b : kCombos)
    if (ComboInLayout(b.control)) SelectOptionComboValue(dialog, b.control, FieldValue(doc, b.field));
  ShowNumber(dialog, IDC_DPE_PageNumStartPage, doc->DateTimePageNo_nPN_StartPage);
  ShowNumber(dialog, IDC_DPE_PageNumStartNum, doc->DateTimePageNo_nPN_StartNum);
  if (Layout(kFirstLayout))
    CheckDlgButton(dialog, IDC_DPE_PageNumPrintCover, doc->DateTimePageNo_bPN_PrintCoverCK ? BST_CHECKED : BST_UNCHECKED);
  // In the third layout this control shows a sample of the numbering stamp, not a number to be
  // typed.
  if (Layout(kThirdLayout)) SetNumberingSampleText(dialog, context, IDC_DPE_NumberingStartNum);
}

// Only the first and third layouts have the sample text, and only while the start number is set in
// the separate dialog; in other cases the call does nothing.
void ShowPageNumberSample(HWND dialog, PageContext* context) {
  if (RichLayout() && PageNumberType() == kStartNumberInDialog)
    SetPageNumberSampleText(dialog, context, IDC_DPE_PageNumStartNum2Edit_PARTNER2);
}

// The edit's length from the maximum's digits, its up-down's radix and range.
void LimitEdit(HWND dialog, int edit, int upDown, LONG low, LONG high) {
  // With a maximum of 9999 the text is four characters long, so a fifth digit cannot be typed. The
  // length does not keep out a value below the minimum, or one such as 9 against a minimum of 10,
  // so the range tests are still needed. Sixteen characters hold any 32-bit number with its sign
  // and terminator.
  WCHAR text[16] = {};
  const QxvFormatArg arg = QxvArg(static_cast<int>(high));
  QxvCheckedFormatW(text, 16, u"%d", &arg, 1);
  SendDlgItemMessageW(dialog, edit, EM_LIMITTEXT, static_cast<WPARAM>(lstrlenW(text)), 0);
  SendDlgItemMessageW(dialog, upDown, UDM_SETBASE, 10, 0);
  SendDlgItemMessageW(dialog, upDown, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
}

// Besides hiding controls, this completes the help table for the template in use. The table is
// shared by the three layouts, so its first pair has to be written again whenever the dialog is
// prepared.
void Hide(HWND dialog, PageContext*) {
  g_help[0] = static_cast<DWORD>(TemplateId());
  g_help[1] = 4400;
  std::memcpy(g_help + 2, kHelpTail, sizeof kHelpTail);
  // The first layout's template holds both forms of the start number, the edit with its up-down
  // and the sample with its button. One form is hidden according to "PageNumberType".
  if (Layout(kFirstLayout)) {
    if (PageNumberType() == kStartNumberHere)
      for (int id : {IDC_DPE_PageNumStartNum2Edit_PARTNER, IDC_DPE_PageNumStartNum2Edit_PARTNER2, IDC_DPE_PageNumStartNum2Edit})
        ShowDlgItem(dialog, id, FALSE);
    else
      for (int id : {IDC_DPE_PageNumStartNum_PARTNER, IDC_DPE_PageNumStartNum, IDC_DPE_PageNumStartNum_PARTNER2,
                     IDC_DPE_PageNumStartNum_PARTNER3})
        ShowDlgItem(dialog, id, FALSE);
  }
  if (!ColourShown())
    for (int id : kColourControls) ShowDlgItem(dialog, id, FALSE);
}

// Limits and lists are set up before any value is shown, because a combo can select a stored value
// only among rows it already holds.
void Fill(HWND dialog, PageContext* context) {
  LONG low = 0, high = 0;
  StartPageRange(&low, &high);
  LimitEdit(dialog, IDC_DPE_PageNumStartPage, IDC_DPE_PageNumStartPage_PARTNER2, low, high);
  StartNumberRange(&low, &high);
  LimitEdit(dialog, IDC_DPE_PageNumStartNum, IDC_DPE_PageNumStartNum_PARTNER2, low, high);
  for (const ComboBinding& b : kCombos)
    if (ComboInLayout(b.control)) FillOptionComboFromTable(dialog, b.control, TableOf(b));
  ShowValues(dialog, context);
}

void Initialise(HWND dialog, PageContext* context) { ShowPageNumberSample(dialog, context); }

// ---- changes ----

struct ChangeData {
  // Carries the page context through RunStampChange, which passes it on as a plain pointer. It
  // lives on the caller's stack, so the callbacks may use it only during that call.
  PageContext* context;
};

// Moves the box's state into its field as 0 or 1. ShowCheck goes the other way, from field to box;
// the two are handed over together so that a change can be stored and also displayed from the
// document.
void StoreCheck(HWND dialog, LONG control, void* data) {
  DocDMode* doc = GetDocDMode(static_cast<ChangeData*>(data)->context);
  if (const CheckBinding* b = CheckOf(control)) doc->*b->field = IsDlgButtonChecked(dialog, control) == BST_CHECKED;
}
void ShowCheck(HWND dialog, LONG control, void* data) {
  DocDMode* doc = GetDocDMode(static_cast<ChangeData*>(data)->context);
  if (const CheckBinding* b = CheckOf(control)) CheckDlgButton(dialog, control, doc->*b->field ? BST_CHECKED : BST_UNCHECKED);
}
// With no row selected the field keeps its former value. StoreComboAt, used at OK, treats the same
// case as a failure instead.
void StoreCombo(HWND dialog, LONG control, void* data) {
  DocDMode* doc = GetDocDMode(static_cast<ChangeData*>(data)->context);
  const ComboBinding* b = ComboOf(control);
  if (const OptionEntry* row = b ? GetSelectedOptionRow(dialog, control) : nullptr)
    SetFieldValue(doc, b->field, static_cast<int16_t>(row->value));
}
void ShowCombo(HWND dialog, LONG control, void* data) {
  DocDMode* doc = GetDocDMode(static_cast<ChangeData*>(data)->context);
  if (const ComboBinding* b = ComboOf(control)) SelectOptionComboValue(dialog, control, FieldValue(doc, b->field));
}

// The page-number switch: when it is off, a start page or number outside its range is replaced
// by the sheet's default.
void StorePageNumberSwitch(HWND dialog, PageContext* context) {
  // Used both by a click on the switch and by OK.
  DocDMode* doc = GetDocDMode(context);
  doc->DateTimePageNo_bPageNo = IsDlgButtonChecked(dialog, IDC_DPE_PageNumber) == BST_CHECKED;
  // With page numbers on, bad numbers are left in the edits, where the user can still correct
  // them; OK then reports them.
  if (doc->DateTimePageNo_bPageNo) return;
  struct Edit {
    int control;
    int32_t DocDMode::*field;
    // A function instead of two numbers, so the limits are fetched when the edit is examined.
    void (*range)(LONG*, LONG*);
  } const edits[] = {
      {IDC_DPE_PageNumStartPage, &DocDMode::DateTimePageNo_nPN_StartPage, StartPageRange},
      {IDC_DPE_PageNumStartNum, &DocDMode::DateTimePageNo_nPN_StartNum, StartNumberRange},
  };
  for (const Edit& e : edits) {
    LONG low = 0, high = 0;
    e.range(&low, &high);
    BOOL number = FALSE;
    // `number` is FALSE for an empty or unreadable edit, and the returned 0 then means nothing.
    // With limits of 1 and 9999, for example, an empty edit or a typed 0 is replaced, while 25 is
    // kept.
    const LONG typed = static_cast<LONG>(GetDlgItemInt(dialog, e.control, &number, TRUE));
    if (number && typed >= low && typed <= high) continue;
    const DocDMode* defaults = ReloadSheetDefaultDMode(context);
    if (!defaults) continue;
    // The default goes into the document and the edit before the rules run, so the engine judges
    // the new number and not the one being replaced.
    SetFieldValue(doc, e.field, FieldValue(defaults, e.field));
    ShowNumber(dialog, e.control, FieldValue(doc, e.field));
    DoConstraints(0, dialog, g_tooltip, 0, -1, 0);
    DispHintControl(dialog, context, TemplateId());
    MarkEasySetChanged(dialog, doc);
  }
}

void StorePageSwitch(HWND dialog, LONG, void* data) {
  StorePageNumberSwitch(dialog, static_cast<ChangeData*>(data)->context);
}

// The control must be one of the three in kChecks, since the binding is used without a test;
// Command makes sure of that. The page-number switch has its own store step because turning it off
// may also repair the start page and start number.
void ClickCheck(HWND dialog, PageContext* context, int control) {
  DocDMode* doc = GetDocDMode(context);
  const CheckBinding* b = CheckOf(control);
  ChangeData data{context};
  RunStampChange(dialog, g_tooltip, control, &(doc->*b->field), sizeof(uint8_t),
                 control == IDC_DPE_PageNumber ? StorePageSwitch : StoreCheck, ShowCheck, &data);
  // The dependent controls are set after the change has run, so they follow the value finally left
  // in the document.
  UpdateDateTimePageControls(dialog, context);
}

// Only the colour combos come here. The field is handed over as an address with a size of two
// bytes, and StoreCombo and ShowCombo find it again through the control's id.
void ChangeColour(HWND dialog, PageContext* context, const ComboBinding& b) {
  DocDMode* doc = GetDocDMode(context);
  ChangeData data{context};
  RunStampChange(dialog, g_tooltip, b.control, &(doc->*b.field), sizeof(int16_t), StoreCombo, ShowCombo, &data);
  UpdateDateTimePageControls(dialog, context);
}

// Typing in the start page or start number: digits only; a number inside the range is stored
// and checked by the engine unless the engine itself wrote the value.
void NumberTyped(HWND dialog, PageContext* context, int edit) {
  DocDMode* doc = GetDocDMode(context);
  const bool page = edit == IDC_DPE_PageNumStartPage;
  int32_t& field = page ? doc->DateTimePageNo_nPN_StartPage : doc->DateTimePageNo_nPN_StartNum;
  // Kept so that both the field and the edit can go back if the rules turn the new number down.
  const int32_t kept = field;
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, edit, text, 32);
  // Non-digits are removed before the number is read below, so GetDlgItemInt sees the cleaned text
  // and not the copy taken above.
  TrimEditToNumber(dialog, edit, text, FALSE, FALSE);
  LONG low = 0, high = 0;
  (page ? StartPageRange : StartNumberRange)(&low, &high);
  BOOL number = FALSE;
  const UINT typed = GetDlgItemInt(dialog, edit, &number, FALSE);
  // The number is read unsigned, so a negative minimum has to become 0 first: -5 cast to UINT is
  // 4294967291, and no number within the limits would pass. A number outside the range, often one
  // only half typed, leaves the field at its last good value.
  if (number && typed >= static_cast<UINT>(low < 0 ? 0 : low) && typed <= static_cast<UINT>(high)) field = static_cast<int32_t>(typed);
  SheetUiState* ui = GetSheetUiState(context);
  if (ui && (ui->dwPopupEditFlags & kPopupEngineWroteEdit)) {
    // The mark covers one notification. Clearing it here lets the next real keystroke be checked
    // again, while the engine's own write does not start another check.
    ui->dwPopupEditFlags &= ~kPopupEngineWroteEdit;
  } else {
    const LONG answer = page ? DoConstraintsEx(0, dialog, g_tooltip, edit, -1, 0, IDC_DPE_PageNumStartPage_PARTNER2)
                             : DoConstraints(0, dialog, g_tooltip, edit, -1, 0);
    if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
      // The field is restored before the edit, because writing the text raises EN_CHANGE again; a
      // nested call then finds the old number in both places.
      field = kept;
      ShowNumber(dialog, edit, kept);
    }
  }
  UpdateDateTimePageControls(dialog, context);
}

void DateTimeFormat(HWND dialog, PageContext* context) {
  // The format dialog is told which date/time format it is working on before it opens, so this has
  // to come first.
  if (SheetUiState* ui = GetSheetUiState(context)) ui->nDateTimeTarget = kDateTimeTargetStamp;
  // The update also redraws the format sample, so an accepted format shows at once. After a cancel
  // nothing is refreshed.
  if (RunDateTimeFormatDialog(dialog, reinterpret_cast<LPARAM>(context)) == IDOK) UpdateDateTimePageControls(dialog, context);
}

// The separate dialog leaves its result in the document. The rules run first, and the number is
// read from the document afterwards, so what is shown includes any change they made.
void PageNumberStart(HWND dialog, PageContext* context) {
  if (RunPageNumStartNumDialog(dialog, reinterpret_cast<LPARAM>(context)) != IDOK) return;
  DoConstraints(0, dialog, g_tooltip, 0, -1, 0);
  // The ordinary edit is kept in step even where it is hidden, because StorePageNumberSwitch reads
  // it when page numbers are turned off. An old or empty text there could bring in the default
  // instead of the chosen number.
  ShowNumber(dialog, IDC_DPE_PageNumStartNum, GetDocDMode(context)->DateTimePageNo_nPN_StartNum);
  ShowPageNumberSample(dialog, context);
  UpdateDateTimePageControls(dialog, context);
}

// Follows the same order as PageNumberStart, with the rules before the sample, but there is no
// number edit to keep in step.
void NumberingStart(HWND dialog, PageContext* context) {
  if (RunNumberingEditDialog(dialog, reinterpret_cast<LPARAM>(context)) != IDOK) return;
  DoConstraints(0, dialog, g_tooltip, 0, -1, 0);
  SetNumberingSampleText(dialog, context, IDC_DPE_NumberingStartNum);
  UpdateDateTimePageControls(dialog, context);
}

void ResetDateTimePageDefaults(HWND dialog, PageContext* context) {
  FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* d = ReloadSheetDefaultDMode(context);
  // If either block is missing nothing is copied, so the settings are never left half reset.
  if (!doc || !d) return;
  // Fields are copied whatever the layout, including those the current template does not show. The
  // date and time format is not among them, so a reset here leaves it as it was.
  doc->DateTimePageNo_bDateTime = d->DateTimePageNo_bDateTime;
  doc->DateTimePageNo_nDT_PagetoPrint = d->DateTimePageNo_nDT_PagetoPrint;
  doc->DateTimePageNo_nDT_Color = d->DateTimePageNo_nDT_Color;
  doc->DateTimePageNo_nDT_Position = d->DateTimePageNo_nDT_Position;
  doc->DateTimePageNo_bPageNo = d->DateTimePageNo_bPageNo;
  doc->DateTimePageNo_nPN_StartPage = d->DateTimePageNo_nPN_StartPage;
  doc->DateTimePageNo_bNumbering = d->DateTimePageNo_bNumbering;
  doc->DateTimePageNo_nNM_PagetoPrint = d->DateTimePageNo_nNM_PagetoPrint;
  doc->DateTimePageNo_nNM_Color = d->DateTimePageNo_nNM_Color;
  doc->DateTimePageNo_nNM_Position = d->DateTimePageNo_nNM_Position;
  doc->DateTimePageNo_bPN_PrintCoverCK = d->DateTimePageNo_bPN_PrintCoverCK;
  doc->DateTimePageNo_nPN_PrintCover = d->DateTimePageNo_nPN_PrintCover;
  doc->DateTimePageNo_nPN_PrintNumColor = d->DateTimePageNo_nPN_PrintNumColor;
  doc->DateTimePageNo_nPN_PrintNumPos = d->DateTimePageNo_nPN_PrintNumPos;
  // Where the start number belongs to the separate dialog, it survives this reset. In the third
  // layout with "PageNumberType" 2, a start number of 5 stays 5 while the start page returns to
  // its default.
  if (!RichLayout() || PageNumberType() == kStartNumberHere)
    doc->DateTimePageNo_nPN_StartNum = d->DateTimePageNo_nPN_StartNum;
  // Values come before enabled states, because the update reads the covers' check from its box,
  // which ShowValues has just set.
  ShowValues(dialog, context);
  ShowPageNumberSample(dialog, context);
  UpdateDateTimePageControls(dialog, context);
}

// OK: the controls are stored in a fixed order; the first that fails keeps the dialog open
// with the focus on it.
BOOL StoreComboAt(HWND dialog, DocDMode* doc, int control) {
  // An unbound control and a combo without a selection both end with no row and so count as
  // failures. Past that test the binding cannot be null.
  const ComboBinding* b = ComboOf(control);
  const OptionEntry* row = b ? GetSelectedOptionRow(dialog, control) : nullptr;
  if (!row) {
    SetDlgItemFocus(dialog, control);
    return FALSE;
  }
  SetFieldValue(doc, b->field, static_cast<int16_t>(row->value));
  return TRUE;
}

// Accepts plain digits only: an empty text, a sign or a space fails. "0012" gives 12. A number
// that can be read but lies outside the limits is still written to `value`, so callers must go by
// the result and not by the value.
BOOL NumberInRange(HWND dialog, int edit, LONG low, LONG high, LONG* value) {
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, edit, text, 32);
  if (!text[0]) return FALSE;
  // Held in 64 bits and tested after each digit. The sum can therefore pass 2147483647 by one
  // digit at most before it is refused, and cannot overflow.
  LONGLONG v = 0;
  for (const WCHAR* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return FALSE;
    v = v * 10 + (*p - u'0');
    if (v > 0x7FFFFFFF) return FALSE;
  }
  *value = static_cast<LONG>(v);
  return v >= low && v <= high;
}

// Fields are written as the checks proceed, so those stored before a failure stay in the document
// while the dialog remains open.
BOOL ValidateDateTimePageEdit(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  if (Layout(kThirdLayout)) {
    doc->DateTimePageNo_bNumbering = IsDlgButtonChecked(dialog, IDC_DPE_Numbering) == BST_CHECKED;
    for (int id : {IDC_DPE_Numbering_PagetoPrint, IDC_DPE_NumberingColor, IDC_DPE_NumberingPosition})
      if (!StoreComboAt(dialog, doc, id)) return FALSE;
  }
  doc->DateTimePageNo_bDateTime = IsDlgButtonChecked(dialog, IDC_DPE_DateTime) == BST_CHECKED;
  if (!StoreComboAt(dialog, doc, IDC_DPE_DateTimePagetoPrint)) return FALSE;
  if (RichLayout())
    for (int id : {IDC_DPE_DateTimeColor, IDC_DPE_DateTimePosition})
      if (!StoreComboAt(dialog, doc, id)) return FALSE;
  // Must come before the range checks: with page numbers off it replaces numbers outside their
  // limits, so the user is not stopped over an edit that is disabled.
  StorePageNumberSwitch(dialog, context);
  LONG low = 0, high = 0, value = 0;
  StartPageRange(&low, &high);
  if (!NumberInRange(dialog, IDC_DPE_PageNumStartPage, low, high, &value)) {
    // The limits go into the message, so the text can name the accepted range.
    ShowTableMessageBox(dialog, 1, 2, kStartPageMessage, MB_ICONWARNING, low, high);
    SetDlgItemFocus(dialog, IDC_DPE_PageNumStartPage);
    return FALSE;
  }
  doc->DateTimePageNo_nPN_StartPage = value;
  // In the first and third layouts with "PageNumberType" 2 the number was already stored by the
  // separate dialog, so the edit is not read here.
  if (PageNumberType() == kStartNumberHere || Layout(2)) {
    StartNumberRange(&low, &high);
    if (!NumberInRange(dialog, IDC_DPE_PageNumStartNum, low, high, &value)) {
      ShowTableMessageBox(dialog, 1, 2, kStartNumberMessage, MB_ICONWARNING, low, high);
      SetDlgItemFocus(dialog, IDC_DPE_PageNumStartNum);
      return FALSE;
    }
    doc->DateTimePageNo_nPN_StartNum = value;
  }
  if (Layout(kFirstLayout))
    doc->DateTimePageNo_bPN_PrintCoverCK = IsDlgButtonChecked(dialog, IDC_DPE_PageNumPrintCover) == BST_CHECKED;
  if (!StoreComboAt(dialog, doc, IDC_DPE_PageNumPrintCover_op)) return FALSE;
  if (RichLayout())
    for (int id : {IDC_DPE_PageNumColor, IDC_DPE_PageNumPosition})
      if (!StoreComboAt(dialog, doc, id)) return FALSE;
  return TRUE;
}

// Returns TRUE for a notification that was handled here and FALSE for the rest, which includes any
// click on a control this dialog does not know.
BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELENDOK)
    if (const ComboBinding* b = ComboOf(id)) {
      // Choices in the other combos are taken as handled but not stored yet; their selection is
      // read at OK.
      if (b->constrained) ChangeColour(dialog, context, *b);
      return TRUE;
    }
  // Arrives for typing, for the up-down's steps and for text set by the program, so NumberTyped
  // has to cope with all three.
  if (code == EN_CHANGE && (id == IDC_DPE_PageNumStartPage || id == IDC_DPE_PageNumStartNum)) {
    NumberTyped(dialog, context, id);
    return TRUE;
  }
  // Past this point only button clicks matter; the combos and edits have been dealt with by their
  // own codes above.
  if (code != BN_CLICKED) return FALSE;
  if (CheckOf(id)) {
    ClickCheck(dialog, context, id);
    return TRUE;
  }
  switch (id) {
    // The combo's present selection is stored, and the update then reads the box itself to enable
    // or disable that combo. The box's own field is written at OK.
    case IDC_DPE_PageNumPrintCover: {
      DocDMode* doc = GetDocDMode(context);
      if (const OptionEntry* row = GetSelectedOptionRow(dialog, IDC_DPE_PageNumPrintCover_op))
        doc->DateTimePageNo_nPN_PrintCover = static_cast<int16_t>(row->value);
      UpdateDateTimePageControls(dialog, context);
      return TRUE;
    }
    case IDC_DPE_DateTimeEdit: DateTimeFormat(dialog, context); return TRUE;
    case IDC_DPE_PageNumStartNum2Edit: PageNumberStart(dialog, context); return TRUE;
    case IDC_DPE_NumberingStartNum_PARTNER2: NumberingStart(dialog, context); return TRUE;
    case IDC_DEFAULT: ResetDateTimePageDefaults(dialog, context); return TRUE;
    default: return FALSE;
  }
}

// Date/time and page numbers share one set of colours and the numbering stamp uses another, so a
// new colour combo has to be put with the right set. Controls not listed return FALSE.
BOOL Draw(HWND, PageContext*, const DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case IDC_DPE_DateTimeColor:
    case IDC_DPE_PageNumColor: DrawStampColorItem(item, StampColours::Stamp); return TRUE;
    case IDC_DPE_NumberingColor: DrawStampColorItem(item, StampColours::Numbering); return TRUE;
    case IDC_DPE_DateTimePosition:
    case IDC_DPE_PageNumPosition:
    case IDC_DPE_NumberingPosition: DrawStampPositionItem(item); return TRUE;
    default: return FALSE;
  }
}

const DispStringRow* TextsOf() {
  return Layout(kFirstLayout) ? g_Disp_Dlg_DateTimePageEdit_1
         : Layout(kThirdLayout) ? g_Disp_Dlg_DateTimePageEdit_3
                                : g_Disp_Dlg_DateTimePageEdit;
}

// Built anew for each message that reaches the frame, since the layout comes from the dialog
// record. It holds pointers to the help table and the tooltip handle, so these must outlive the
// call and are kept at file level.
PopupDescriptor Descriptor() {
  PopupDescriptor d{};
  d.dialogId = TemplateId();
  d.texts = TextsOf();
  d.help = g_help;
  d.helpContext = 4400;
  d.locked = kLocked;
  d.tooltip = &g_tooltip;
  d.preprocess = TRUE;
  d.hide = Hide;
  d.fill = Fill;
  d.enable = UpdateDateTimePageControls;
  d.command = Command;
  d.crossCheck = ValidateDateTimePageEdit;
  d.drawItem = Draw;
  d.initialise = Initialise;
  return d;
}

}  // namespace

INT_PTR CALLBACK DateTimePageEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Windows asks for the heights of owner-drawn combos while it is still creating the dialog,
  // before WM_INITDIALOG, so the answer depends on nothing but the control's id.
  if (message == WM_MEASUREITEM && lParam) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item->CtlType == ODT_COMBOBOX) {
      const bool position = item->CtlID == IDC_DPE_DateTimePosition || item->CtlID == IDC_DPE_PageNumPosition ||
                            item->CtlID == IDC_DPE_NumberingPosition;
      item->itemHeight = position ? kPositionItemHeight : kColourItemHeight;
      return TRUE;
    }
  }
  // The up-down controls work on their buddy edits by themselves.
  if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) return FALSE;
  const PopupDescriptor descriptor = Descriptor();
  return RunPopupProcedure(descriptor, dialog, message, wParam, lParam);
}

namespace {
// The constructor of the object below runs during static initialisation and enters the procedure
// under its name. The string has to match the name by which the dialog is looked up.
struct RegisterDateTimePageEdit {
  RegisterDateTimePageEdit() { RegisterDialogProcedure("DateTimePageEditDlgProc", DateTimePageEditDlgProc); }
} g_registerDateTimePageEdit;
}  // namespace
