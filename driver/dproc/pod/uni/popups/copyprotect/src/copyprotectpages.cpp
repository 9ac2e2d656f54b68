// The pages of "Dlg_CopyProtectEdit": what is printed (2126: stamp text, date and time, serial,
// distribution and job number, text size and angle) and how (2145 or 192: copy-protect pattern
// or stamp, effect, placement, background pattern, colour). Each stores a check or combo through
// the change rule at once; the rest when it is left. The driver text dialog runs both on its
// own window, where only some of their controls exist.
#include "copyprotectpages.h"

#include <cstddef>
#include <cstring>

#include "combofillers.h"
#include "commonpagehook.h"
#include "cppages.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "optioncombo.h"
#include "optiondisplay.h"
#include "pagecontext.h"
#include "qxvlibws_ids.h"
#include "stampfamily.h"
#include "stampnames.h"
#include "userregistry.h"
#include "winuser.h"

using namespace cppages;

// With no feature record the type falls back to 1, so TypeOne() holds and the composite page works
// with the full set of combos.
LONG CopyProtectDialogType() {
  const FeatureRecord* r = DialogRecord();
  return r ? r->CopyProtect_DlgType : 1;
}
// A missing record counts as false, in which case MarkDriverColourRow leaves the colour rows
// untouched.
bool DriverCopyProtect() {
  const FeatureRecord* r = DialogRecord();
  return r && r->CopyProtect == 256;
}

namespace {

// Pixel heights of owner-drawn rows: the picture height serves the angle, effect and placement
// combos, the colour height the two colour combos.
constexpr int kPictureItemHeight = 32, kColourItemHeight = 16, kTextItemHeight = 16;
// Written to the sheet's nDateTimeTarget just before the date and time format dialog is run from
// this page.
constexpr int32_t kDateTimeTargetCopyProtect = 1;
constexpr LONG kDriverCustomText = 100;

// ---- page 2126: the print items ----

HWND g_printTooltip = nullptr;

// The position in this list is also the index handed to PrintItemField, so the order here must
// stay in step with that function. A swapped pair would tie a check box to another item's field.
const PrintItemChecks kPrintChecks = {
    {IDC_CPE_String, IDC_CPE_DateTime, IDC_CPE_SerialNumber, IDC_CPE_DistributionNumber, IDC_CPE_JobNumber}};

// Pairs of control id and help id, closed by a pair of zeros. Several controls may share one help
// id, as a combo and its label do.
const DWORD kPrintHelp[] = {IDC_CPE_Type, 4720, IDC_CPE_String, 4730, IDC_CPE_String_op, 4730, IDC_CPE_DateTime, 4740,
                            IDC_CPE_DateTimeFormat, 4750, IDC_CPE_DateTimeFormat_SAMPLE, 4750, IDC_CPE_DateTimeEdit, 4760,
                            IDC_CPE_SerialNumber, 4770, IDC_CPE_DistributionNumber, 4780, IDC_CPE_StartNumber, 4790,
                            IDC_CPE_DistributionNumber_SAMPLE, 4790, IDC_CPE_DistributionNumber_PARTNER2, 4800,
                            IDC_CPE_JobNumber, 4810, IDC_CPE_TextSetting, 4820, IDC_CPE_TextSize_PARTNER, 4830,
                            IDC_CPE_TextSize, 4830, IDC_CPE_TextAngle_PARTNER, 4840, IDC_CPE_TextAngle, 4840,
                            IDC_DEFAULT, 9510, IDC_CPE_RefreshOption, 4850, 0, 0};

// Gives the index for PrintItemField, or -1 for a control that is not one of the five checks. The
// callers tell checks from combos by that sign.
int CheckIndex(int control) {
  for (int i = 0; i < 5; ++i)
    if (kPrintChecks.ids[i] == control) return i;
  return -1;
}

// Works from the document's fields, not from the check boxes, so a changed control must be stored
// before this is called. The steps run from enabling to disabling: the read-only pass comes last
// because an enable after it would open a locked control again.
void PrintStates(HWND page, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  EnableDlgItemIfShown(page, IDC_CPE_String_op, doc->bStamp != 0);
  for (int id : {IDC_CPE_DateTimeFormat, IDC_CPE_DateTimeFormat_SAMPLE, IDC_CPE_DateTimeEdit})
    EnableDlgItemIfShown(page, id, doc->bTimeDate != 0);
  for (int id : {IDC_CPE_StartNumber, IDC_CPE_DistributionNumber_SAMPLE, IDC_CPE_DistributionNumber_PARTNER2})
    EnableDlgItemIfShown(page, id, doc->bDistributionNumber != 0);
  // The second dialog type prints neither distribution nor job number.
  if (CopyProtectDialogType() == 2)
    Hide(page, {IDC_INFO_CopyProtectEdit, IDC_CPE_DistributionNumber, IDC_CPE_StartNumber,
                IDC_CPE_DistributionNumber_SAMPLE, IDC_CPE_DistributionNumber_PARTNER2, IDC_CPE_JobNumber});
  // The two buttons that open the date and time dialog and the start number dialog are not in this
  // list, so on a read-only page they still follow their check.
  if (ReadOnly(context))
    Disable(page, {IDC_CPE_Type, IDC_CPE_String, IDC_CPE_String_op, IDC_CPE_DateTime, IDC_CPE_DateTimeFormat,
                   IDC_CPE_DateTimeFormat_SAMPLE, IDC_CPE_SerialNumber, IDC_CPE_DistributionNumber, IDC_CPE_StartNumber,
                   IDC_CPE_DistributionNumber_SAMPLE, IDC_CPE_JobNumber, IDC_CPE_TextSetting, IDC_CPE_TextSize_PARTNER,
                   IDC_CPE_TextSize, IDC_CPE_TextAngle_PARTNER, IDC_CPE_TextAngle, IDC_CPE_RefreshOption, IDC_DEFAULT});
}

// Copies the document into the controls and changes no field. The lists must be filled first,
// since a combo can only select a row it already has. The existence tests are there because the
// same code runs on a window that lacks some of these controls.
void ShowPrintValues(HWND page, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  for (int i = 0; i < 5; ++i)
    if (DlgItemExists(page, kPrintChecks.ids[i]))
      CheckDlgButton(page, kPrintChecks.ids[i], *PrintItemField(doc, i) ? BST_CHECKED : BST_UNCHECKED);
  SelectInvalidCopyComboEntry(page, context);
  SelectOptionComboValue(page, IDC_CPE_TextSize, doc->nPatternSize);
  SelectOptionComboValue(page, IDC_CPE_TextAngle, doc->nAngle);
  if (DlgItemExists(page, IDC_CPE_DateTimeFormat_SAMPLE))
    ShowDateTimeSample(page, IDC_CPE_DateTimeFormat_SAMPLE, doc->CP_DateTime_wDateFormat, doc->CP_DateTime_bTimeFormat,
                       doc->CP_DateTime_wTimeFormat);
  if (DlgItemExists(page, IDC_CPE_DistributionNumber_SAMPLE))
    ShowNumber(page, IDC_CPE_DistributionNumber_SAMPLE, doc->dwStartNumber, doc->bDigit == 0);
}

// Builds the rows only; selecting the current ones is left to ShowPrintValues, which has to follow
// each refill.
void FillPrintLists(HWND page, PageContext* context) {
  FillInvalidCopyCombo(page, context);
  FillOptionComboFromTable(page, IDC_CPE_TextSize, "CPE_TextSize");
  FillOptionComboFromTable(page, IDC_CPE_TextAngle, "CPE_TextAngle");
}

// The constraint pass goes first so that the lists, the selections and the enabled states are all
// built from what it leaves in the document.
void RefreshPrintItems(HWND page, PageContext* context) {
  DoConstraints(0, page, g_printTooltip, 0, -1, 0);
  FillPrintLists(page, context);
  ShowPrintValues(page, context);
  PrintStates(page, context);
}

void OpenPrintItems(HWND page, PageContext* context) {
  // The context arrives only with WM_INITDIALOG, so it is kept in the window for the messages that
  // follow.
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  ReplaceDlgDispStringCmnItem(page, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(page, g_Disp_Dlg_CopyProtectEdit);
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  bool any = false;
  // Ors the five fields together, so one nonzero item is enough to leave the document as it is.
  for (int i = 0; i < 5; ++i) any |= *PrintItemField(doc, i) != 0;
  // The page does not open with nothing to print. If all five fields are 0, the stamp text is
  // switched on with type 0 and fixed number 1. This writes to the document at once, before the
  // lists and checks are built, so they show it.
  if (!any) {
    doc->bStamp = 1;
    doc->nStampType = 0;
    doc->nFixedStamp = 1;
  }
  // Cleared on opening so that an item noted during an earlier use of the sheet does not carry
  // over into this one.
  if (SheetUiState* ui = GetSheetUiState(context)) ui->nLastUncheckedPrintItem = -1;
  // Has to exist before the constraint pass below, which is handed this window.
  g_printTooltip = CreateToolWnd(page);
  StoreInfoIconRects(page, GetInfoIconTable());
  DoConstraints(0, page, g_printTooltip, 0, -1, 0);
  FillPrintLists(page, context);
  ShowPrintValues(page, context);
  PrintStates(page, context);
  if (!DeviceOffersStampRefresh(context)) ShowDlgItem(page, IDC_CPE_RefreshOption, FALSE);
  // The angle combo is hidden but still there: ShowPrintValues selects nAngle in it and
  // StorePrintItems reads it back, so its list must be filled all the same.
  Hide(page, {IDC_CPE_TextAngle_PARTNER, IDC_CPE_TextAngle});
}

// The controls into their fields, as the page is left.
void StorePrintItems(HWND page, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  // A check missing from this window is skipped. IsDlgButtonChecked would report it as unchecked,
  // and the item's field would be cleared.
  for (int i = 0; i < 5; ++i)
    if (DlgItemExists(page, kPrintChecks.ids[i]))
      *PrintItemField(doc, i) = IsDlgButtonChecked(page, kPrintChecks.ids[i]) == BST_CHECKED ? 1 : 0;
  StoreInvalidCopyComboSelection(page, context);
  StoreSelectedOptionValue(page, IDC_CPE_TextSize, &doc->nPatternSize);
  // nAngle is a 16-bit field, unlike the one-byte text size above, so the row's value is converted
  // here. With no row selected the angle keeps its value.
  if (const OptionEntry* row = GetSelectedOptionRow(page, IDC_CPE_TextAngle)) doc->nAngle = static_cast<int16_t>(row->value);
}

// Carries the page context through the untyped data pointer of RunStampChange to the two callbacks
// below. It lives on PrintCommand's stack, so it is valid only during that call.
struct PrintChange {
  PageContext* context;
};
// The store callback for RunStampChange: moves one control's state into its field. It must cover
// the same controls as ShowPrintControl and PrintField, or a change could not be kept and put back
// as a pair.
void StorePrintControl(HWND page, LONG control, void* data) {
  PageContext* context = static_cast<PrintChange*>(data)->context;
  DocDMode* doc = GetDocDMode(context);
  const int check = CheckIndex(control);
  if (check >= 0) {
    *PrintItemField(doc, check) = IsDlgButtonChecked(page, control) == BST_CHECKED ? 1 : 0;
    return;
  }
  switch (control) {
    case IDC_CPE_String_op: StoreInvalidCopyComboSelection(page, context); return;
    case IDC_CPE_TextSize: StoreSelectedOptionValue(page, control, &doc->nPatternSize); return;
    case IDC_CPE_TextAngle:
      if (const OptionEntry* row = GetSelectedOptionRow(page, control)) doc->nAngle = static_cast<int16_t>(row->value);
      return;
    default: return;
  }
}
// The reverse of StorePrintControl: sets one control from its field, so that the page agrees with
// the document after a roll-back.
void ShowPrintControl(HWND page, LONG control, void* data) {
  PageContext* context = static_cast<PrintChange*>(data)->context;
  DocDMode* doc = GetDocDMode(context);
  const int check = CheckIndex(control);
  if (check >= 0) {
    CheckDlgButton(page, control, *PrintItemField(doc, check) ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  switch (control) {
    case IDC_CPE_String_op: SelectInvalidCopyComboEntry(page, context); return;
    case IDC_CPE_TextSize: SelectOptionComboValue(page, control, doc->nPatternSize); return;
    case IDC_CPE_TextAngle: SelectOptionComboValue(page, control, doc->nAngle); return;
    default: return;
  }
}

// The field bytes a change of the control keeps for its roll-back (the stamp choice keeps its
// type and both numbers).
void* PrintField(DocDMode* doc, LONG control, size_t* bytes) {
  const int check = CheckIndex(control);
  *bytes = 1;
  // The print item fields are one byte each, which is the size set above.
  if (check >= 0) return PrintItemField(doc, check);
  switch (control) {
    // Three bytes starting at nStampType take in the fixed and the record number as well. This
    // relies on the three one-byte fields lying next to each other in DocDMode, so a member put
    // between them would break the roll-back.
    case IDC_CPE_String_op: *bytes = 3; return &doc->nStampType;
    case IDC_CPE_TextSize: return &doc->nPatternSize;
    case IDC_CPE_TextAngle: *bytes = sizeof doc->nAngle; return &doc->nAngle;
    // PrintCommand asks only for the five checks and the three combos, so it does not get this
    // null.
    default: return nullptr;
  }
}

// Copies only the fields this page edits, so the composite method page keeps its settings. If
// either the document or the defaults are missing, nothing changes. The lists are not refilled,
// because a default changes which row is selected and not which rows there are.
void PrintDefaults(HWND page, PageContext* context) {
  FocusDlgItemIfNeeded(page, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* d = ReloadSheetDefaultDMode(context);
  if (!doc || !d) return;
  doc->bStamp = d->bStamp;
  doc->nStampType = d->nStampType;
  doc->nFixedStamp = d->nFixedStamp;
  doc->nRecordStamp = d->nRecordStamp;
  doc->bTimeDate = d->bTimeDate;
  doc->CP_DateTime_wDateFormat = d->CP_DateTime_wDateFormat;
  doc->CP_DateTime_bTimeFormat = d->CP_DateTime_bTimeFormat;
  doc->CP_DateTime_wTimeFormat = d->CP_DateTime_wTimeFormat;
  doc->bSerialNo = d->bSerialNo;
  doc->bDistributionNumber = d->bDistributionNumber;
  doc->dwStartNumber = d->dwStartNumber;
  doc->bDigit = d->bDigit;
  doc->bJobNumber = d->bJobNumber;
  doc->nPatternSize = d->nPatternSize;
  doc->nAngle = d->nAngle;
  ShowPrintValues(page, context);
  DoConstraints(0, page, g_printTooltip, 0, -1, 0);
  // Comes after the constraint pass so that the enabled states match the fields as that pass
  // leaves them.
  PrintStates(page, context);
}

// Returns TRUE for a notification it has dealt with and FALSE for the rest. Checks and combos go
// through the change rule; the remaining buttons open a dialog or reload something.
BOOL PrintCommand(HWND page, PageContext* context, int id, int code) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  const bool combo = id == IDC_CPE_String_op || id == IDC_CPE_TextSize || id == IDC_CPE_TextAngle;
  // CBN_SELENDOK arrives when the user settles on a row. Rows merely passed over in the open list
  // do not send it, so a cancelled choice does not reach the document.
  if ((combo && code == CBN_SELENDOK) || (CheckIndex(id) >= 0 && code == BN_CLICKED)) {
    size_t bytes = 0;
    void* field = PrintField(doc, id, &bytes);
    PrintChange change{context};
    RunStampChange(page, g_printTooltip, id, field, bytes, StorePrintControl, ShowPrintControl, &change);
    // Reads the field again instead of using the click, because the change rule may have put the
    // old value back. For a check, the field is a single byte, which makes the cast valid.
    if (CheckIndex(id) >= 0) NotePrintItem(context, id, *static_cast<uint8_t*>(field));
    PrintStates(page, context);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_CPE_DateTimeEdit:
      // Set before the dialog runs, as the call returns only once the dialog has closed.
      if (SheetUiState* ui = GetSheetUiState(context)) ui->nDateTimeTarget = kDateTimeTargetCopyProtect;
      // The samples and checks are redrawn only after OK; any other result leaves the page as it
      // stands.
      if (RunDateTimeFormatDialog(page, reinterpret_cast<LPARAM>(context)) == IDOK) ShowPrintValues(page, context);
      return TRUE;
    case IDC_CPE_DistributionNumber_PARTNER2:
      if (RunDistributionNumEditDialog(page, reinterpret_cast<LPARAM>(context)) == IDOK) ShowPrintValues(page, context);
      return TRUE;
    case IDC_CPE_RefreshOption:
      // Fresh stamp names can alter the rows themselves, so the lists are rebuilt and not just
      // selected anew.
      if (RefreshDeviceStampNames(page, context, TRUE)) RefreshPrintItems(page, context);
      return TRUE;
    case IDC_DEFAULT: PrintDefaults(page, context); return TRUE;
    default: return FALSE;
  }
}

// ---- page 2145 / 192: the composite method ----

HWND g_compositeTooltip = nullptr;

// One row ties a combo to its option table and to the place and size of its field in DocDMode.
// Filling, selecting, storing and rolling back all work from this row, so a new combo with a plain
// option table needs only a new line below, apart from its drawing, states, defaults and help.
struct CompositeCombo {
  int control;
  LPCSTR table;  // null: the background patterns, by their own filler
  size_t offset, width;
  bool typeOneOnly;  // selected and stored only with the first dialog type
  void* field(DocDMode* doc) const { return reinterpret_cast<BYTE*>(doc) + offset; }
};
// Expands to two initialisers, the offset and the width of one member, so the two cannot come from
// different fields.
#define COMPOSITE_FIELD(member) offsetof(DocDMode, member), sizeof(DocDMode::member)
// With dialog type 2, for example, only the effect, the pattern's placement and the pattern's
// colour are selected and stored. The background pattern and both stamp combos are marked true and
// skipped.
const CompositeCombo kCompositeCombos[] = {
    {IDC_CPE_CP_Effect, "CPE_CP_Effect", COMPOSITE_FIELD(nPattern), false},
    {IDC_CPE_CP_Placement, "CPE_CP_Placement", COMPOSITE_FIELD(nCPE_CP_Placement), false},
    {IDC_CPE_CP_Pattern, nullptr, COMPOSITE_FIELD(nBackPattern), true},
    {IDC_CPE_CP_Color, "CPE_CP_Color", COMPOSITE_FIELD(nCPE_CP_Color), false},
    {IDC_CPE_SS_Placement, "CPE_SS_Placement", COMPOSITE_FIELD(nCPE_SS_Placement), true},
    {IDC_CPE_SS_Color, "CPE_SS_Color", COMPOSITE_FIELD(nCPE_SS_Color), true},
};
#undef COMPOSITE_FIELD
// A null result means the control is not one of these combos; the command and measure handlers use
// that as their test.
const CompositeCombo* CompositeComboOf(int control) {
  for (const CompositeCombo& c : kCompositeCombos)
    if (c.control == control) return &c;
  return nullptr;
}

// Same layout as kPrintHelp. The value -1 for the picture is the WinHelp convention for a control
// without help.
const DWORD kCompositeHelp[] = {
    IDC_CPE_CopyProtect, 4870, IDC_CPE_Stamp, 4880, IDC_CPE_CopyProtectSetting, 4890, IDC_CPE_CP_Effect_PARTNER, 4900,
    IDC_CPE_CP_Effect, 4900, IDC_CPE_CP_Placement_PARTNER, 4910, IDC_CPE_CP_Placement, 4910, IDC_CPE_CP_Pattern_PARTNER,
    4920, IDC_CPE_CP_Pattern, 4920, IDC_CPE_CP_Color_PARTNER, 4930, IDC_CPE_CP_Color, 4930, IDC_CPE_CP_DensitySetting,
    4940, IDC_CPE_StampSetting, 4950, IDC_CPE_SS_Placement_PARTNER, 4960, IDC_CPE_SS_Placement, 4960,
    IDC_CPE_SS_Color_PARTNER_2, 4970, IDC_CPE_SS_Color, 4970, IDC_CPE_SS_DensitySetting, 4980, IDC_DEFAULT, 9510,
    IDC_CPE_RefreshOption, 4850, IDC_CPE_CompositeMethod_PICTURE, DWORD(-1), 0, 0};

bool TypeOne() { return CopyProtectDialogType() == 1; }

// Sets one combo from the document. The background patterns have no option table, so they go to
// their own helper; for the others the row's offset and width say which bytes to read.
void SelectComposite(HWND page, PageContext* context, const CompositeCombo& c) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  if (!c.table) {
    SelectCopyProtectPatternComboEntry(page, context);
    return;
  }
  SelectOptionComboValue(page, c.control, ReadField(c.field(doc), c.width));
}

// Sets both buttons from the one field so that exactly one is checked: the value 1 checks the
// copy-protect pattern, and other values check the stamp.
void ShowMethod(HWND page, const DocDMode* doc) {
  CheckDlgButton(page, IDC_CPE_CopyProtect, doc->bCompositeMethod == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_CPE_Stamp, doc->bCompositeMethod == 1 ? BST_UNCHECKED : BST_CHECKED);
}

// Enables either the pattern group or the stamp group, then takes controls away for read-only and
// black-and-white use. The disabling has to stay last, since the loops above it would switch the
// same controls on again.
void CompositeStates(HWND page, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const BOOL pattern = doc->bCompositeMethod != 0;
  // Walks the ids as numbers, so the pattern group's resource ids must stay consecutive from the
  // group box to the density button. An id placed in that range would be switched along with the
  // group.
  for (int id = IDC_CPE_CopyProtectSetting; id <= IDC_CPE_CP_DensitySetting; ++id) EnableDlgItemIfShown(page, id, pattern);
  for (int id : {IDC_CPE_StampSetting, IDC_CPE_SS_Placement_PARTNER, IDC_CPE_SS_Placement, IDC_CPE_SS_Color_PARTNER_2,
                 IDC_CPE_SS_Color, IDC_CPE_SS_DensitySetting})
    EnableDlgItemIfShown(page, id, !pattern);
  if (ReadOnly(context))
    Disable(page, {IDC_CPE_CopyProtect, IDC_CPE_Stamp, IDC_CPE_CopyProtectSetting, IDC_CPE_CP_Effect_PARTNER,
                   IDC_CPE_CP_Effect, IDC_CPE_CP_Placement_PARTNER, IDC_CPE_CP_Placement, IDC_CPE_CP_Pattern_PARTNER,
                   IDC_CPE_CP_Pattern, IDC_CPE_CP_Color_PARTNER, IDC_CPE_CP_Color, IDC_CPE_StampSetting,
                   IDC_CPE_SS_Placement_PARTNER, IDC_CPE_SS_Placement, IDC_CPE_SS_Color_PARTNER_2, IDC_CPE_SS_Color,
                   IDC_CPE_RefreshOption, IDC_DEFAULT});
  if (Mono(context))
    Disable(page, {IDC_CPE_CP_Color_PARTNER, IDC_CPE_CP_Color, IDC_CPE_SS_Color_PARTNER_2, IDC_CPE_SS_Color});
}

void FillCompositeLists(HWND page, PageContext* context) {
  for (const CompositeCombo& c : kCompositeCombos) {
    if (c.table)
      FillOptionComboFromTable(page, c.control, c.table);
    else
      FillCopyProtectPatternCombo(page, context);
  }
}

void ShowCompositeValues(HWND page, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  ShowMethod(page, doc);
  // Selects just the combos that StoreComposite will read back for this dialog type; the two
  // conditions must stay alike.
  for (const CompositeCombo& c : kCompositeCombos)
    if (TypeOne() || !c.typeOneOnly) SelectComposite(page, context, c);
}

// Runs each time the page becomes current. The constraint pass precedes the refill so that lists,
// selections and states reflect its outcome.
void RefreshComposite(HWND page, PageContext* context) {
  DoConstraints(0, page, g_compositeTooltip, 0, -1, 0);
  FillCompositeLists(page, context);
  ShowCompositeValues(page, context);
  CompositeStates(page, context);
}

// Unlike OpenPrintItems, this runs no constraint pass. On this page that pass comes with the
// activate message, through RefreshComposite.
void OpenComposite(HWND page, PageContext* context) {
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  ReplaceDlgDispStringCmnItem(page, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(page, g_Disp_Dlg_CopyProtectEdit);
  StoreInfoIconRects(page, GetInfoIconTable());
  g_compositeTooltip = CreateToolWnd(page);
  FillCompositeLists(page, context);
  ShowCompositeValues(page, context);
  CompositeStates(page, context);
  // The colour and placement rows stay hidden: their values are still shown and stored.
  Hide(page, {IDC_CPE_CP_Placement_PARTNER, IDC_CPE_CP_Placement, IDC_CPE_CP_Color_PARTNER, IDC_CPE_CP_Color,
              IDC_CPE_SS_Placement_PARTNER, IDC_CPE_SS_Placement, IDC_CPE_SS_Color_PARTNER_2, IDC_CPE_SS_Color});
  if (!DeviceOffersStampRefresh(context)) ShowDlgItem(page, IDC_CPE_RefreshOption, FALSE);
}

void StoreCombo(HWND page, PageContext* context, const CompositeCombo& c) {
  if (!c.table) {
    StoreCopyProtectPatternComboSelection(page, context);  // registered rows only
    return;
  }
  // Without a selected row the field keeps its value, so an empty combo does not overwrite the
  // document.
  if (const OptionEntry* row = GetSelectedOptionRow(page, c.control))
    WriteField(c.field(GetDocDMode(context)), c.width, row->value);
}

void StoreComposite(HWND page, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // Both tests protect the method. On a window without the button, IsDlgButtonChecked would give
  // unchecked, and the document would silently switch to the stamp.
  if (TypeOne() && DlgItemExists(page, IDC_CPE_CopyProtect))
    doc->bCompositeMethod = IsDlgButtonChecked(page, IDC_CPE_CopyProtect) == BST_CHECKED ? 1 : 0;
  for (const CompositeCombo& c : kCompositeCombos)
    if (TypeOne() || !c.typeOneOnly) StoreCombo(page, context, c);
}

// The data pointer is the page context itself here, with no wrapper as on the print page. Both
// method buttons store the same field by reading the copy-protect button alone: if Stamp was
// clicked, that button is off and 0 is stored.
void StoreCompositeControl(HWND page, LONG control, void* data) {
  auto* context = static_cast<PageContext*>(data);
  if (control == IDC_CPE_CopyProtect || control == IDC_CPE_Stamp) {
    GetDocDMode(context)->bCompositeMethod = IsDlgButtonChecked(page, IDC_CPE_CopyProtect) == BST_CHECKED ? 1 : 0;
    return;
  }
  if (const CompositeCombo* c = CompositeComboOf(control)) StoreCombo(page, context, *c);
}
// Puts the field back on the page after a roll-back. For either method button both are set, as one
// changed value affects the pair.
void ShowCompositeControl(HWND page, LONG control, void* data) {
  auto* context = static_cast<PageContext*>(data);
  if (control == IDC_CPE_CopyProtect || control == IDC_CPE_Stamp) {
    ShowMethod(page, GetDocDMode(context));
    return;
  }
  if (const CompositeCombo* c = CompositeComboOf(control)) SelectComposite(page, context, *c);
}

void RepaintPicture(HWND page) {
  // The test matters because InvalidateRect with a null window repaints every window on the
  // desktop.
  if (HWND picture = GetDlgItem(page, IDC_CPE_CompositeMethod_PICTURE)) InvalidateRect(picture, nullptr, TRUE);
}

// Takes back this page's fields only. The densities and the contrast have no control of their own
// here but are edited in the dialogs opened from this page, so they are reset too.
void CompositeDefaults(HWND page, PageContext* context) {
  FocusDlgItemIfNeeded(page, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* d = ReloadSheetDefaultDMode(context);
  if (!doc || !d) return;
  doc->bCompositeMethod = d->bCompositeMethod;
  doc->nPattern = d->nPattern;
  doc->nBackPattern = d->nBackPattern;
  doc->nCPE_CP_Placement = d->nCPE_CP_Placement;
  doc->nCPE_CP_Color = d->nCPE_CP_Color;
  doc->nCPE_SS_Placement = d->nCPE_SS_Placement;
  doc->nCPE_SS_Color = d->nCPE_SS_Color;
  doc->nCPE_CP_Density = d->nCPE_CP_Density;
  doc->nCPE_CP_Contrast = d->nCPE_CP_Contrast;
  doc->nCPE_SS_Density = d->nCPE_SS_Density;
  ShowCompositeValues(page, context);
  DoConstraints(0, page, g_compositeTooltip, 0, -1, 0);
  // The picture depends on bCompositeMethod, which may just have changed, and a change of the
  // field alone does not redraw it.
  if (TypeOne()) RepaintPicture(page);
  CompositeStates(page, context);
}

BOOL CompositeCommand(HWND page, PageContext* context, int id, int code) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  if (code == CBN_SELENDOK)
    if (const CompositeCombo* c = CompositeComboOf(id)) {
      // The combo's row supplies the address and width to keep for the roll-back, so a two-byte
      // field would be restored whole without a change here.
      RunStampChange(page, g_compositeTooltip, id, c->field(doc), c->width, StoreCompositeControl, ShowCompositeControl,
                     context);
      CompositeStates(page, context);
      return TRUE;
    }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_CPE_CopyProtect:
    case IDC_CPE_Stamp:
      // The pair is set by hand before the change rule runs, because StoreCompositeControl derives
      // the new method from the copy-protect button.
      CheckDlgButton(page, IDC_CPE_CopyProtect, id == IDC_CPE_CopyProtect ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(page, IDC_CPE_Stamp, id == IDC_CPE_Stamp ? BST_CHECKED : BST_UNCHECKED);
      RunStampChange(page, g_compositeTooltip, id, &doc->bCompositeMethod, 1, StoreCompositeControl,
                     ShowCompositeControl, context);
      // Done after the change rule, so that the picture shows the method that was finally kept,
      // even if the click was rolled back.
      RepaintPicture(page);
      CompositeStates(page, context);
      return TRUE;
    case IDC_CPE_CP_DensitySetting:
      if (RunCPECPDensitySettingDialog(page, reinterpret_cast<LPARAM>(context)) == IDOK)
        SelectComposite(page, context, *CompositeComboOf(IDC_CPE_CP_Color));
      return TRUE;
    case IDC_CPE_SS_DensitySetting:
      if (RunCPESSDensitySettingDialog(page, reinterpret_cast<LPARAM>(context)) == IDOK)
        SelectComposite(page, context, *CompositeComboOf(IDC_CPE_SS_Color));
      return TRUE;
    case IDC_CPE_RefreshOption:
      if (RefreshDeviceStampNames(page, context, TRUE)) RefreshComposite(page, context);
      return TRUE;
    case IDC_DEFAULT: CompositeDefaults(page, context); return TRUE;
    default: return FALSE;
  }
}

// The driver's own copy protect prints magenta and cyan only in colour: their rows carry the
// stop flag while the document prints in black and white.
void MarkDriverColourRow(const DRAWITEMSTRUCT* item, const DocDMode* doc) {
  // An item id of -1 means an empty combo is being painted, so there is no row behind it to mark.
  if (!DriverCopyProtect() || !doc || item->itemID == static_cast<UINT>(-1)) return;
  auto* row = reinterpret_cast<OptionEntry*>(item->itemData);
  if (!row || reinterpret_cast<LPARAM>(row) == CB_ERR) return;
  const bool colour = row->value == 6 || row->value == 7;
  // The row is the list's own entry and keeps its flag between draws, so the flag is written both
  // ways each time. Value 6 with nColorMode 1 gives 1; value 5, or value 6 in another colour mode,
  // gives 0 and clears an earlier mark.
  row->iconShown = colour && doc->nColorMode == 1 ? 1 : 0;
  if (row->iconShown) row->iconId = OPTION_ICON_WARNING;
}

// Picks the drawing by control id. Ids not listed fall through to the info icons.
BOOL DrawComposite(HWND page, PageContext* context, const DRAWITEMSTRUCT* item) {
  const DocDMode* doc = GetDocDMode(context);
  switch (item->CtlID) {
    case IDC_CPE_CompositeMethod_PICTURE: {
      const bool pattern = doc && doc->bCompositeMethod == 1;
      // Each method has its own pair of bitmaps: 11110 and 11111 for the pattern, 11108 and 11109
      // for the stamp.
      DrawItemBitmapPair(item, pattern ? 11110 : 11108, pattern ? 11111 : 11109);
      return TRUE;
    }
    case IDC_CPE_CP_Effect: DrawStampStripItem(item, 11106, 11107, TwoWayCell); return TRUE;
    case IDC_CPE_CP_Placement:
    case IDC_CPE_SS_Placement: DrawStampStripItem(item, 11104, 11105, TwoWayCell); return TRUE;
    case IDC_CPE_CP_Pattern: DrawCopyProtectPatternItem(item); return TRUE;
    case IDC_CPE_CP_Color:
      // The mark must be set before the row is drawn, since the drawing takes the same item.
      MarkDriverColourRow(item, doc);
      DrawStampColorItem(item, StampColours::Stamp);
      return TRUE;
    case IDC_CPE_SS_Color: DrawStampColorItem(item, StampColours::Stamp); return TRUE;
    default: return DrawInfoIconItem(page, item);
  }
}

// The background pattern combo does not get here: the page procedure measures it separately.
int CompositeItemHeight(UINT id) {
  return id == IDC_CPE_CP_Color || id == IDC_CPE_SS_Color ? kColourItemHeight : kPictureItemHeight;
}

}  // namespace

INT_PTR CALLBACK CopyProtectPrintItemPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  // The device hook sees each message first, and a true result ends the handling with the hook's
  // answer.
  if (DeviceHook(IDD_COPY_PROTECT_PRINT_ITEM, page, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(page, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    OpenPrintItems(page, reinterpret_cast<PageContext*>(lParam));
    return TRUE;
  }
  // Windows may send this before WM_INITDIALOG, when no context is stored yet, so it is handled
  // ahead of the context test.
  if (message == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!item || item->CtlID != static_cast<UINT>(IDC_CPE_TextAngle)) return FALSE;
    return Measure(lParam, [](UINT) { return kPictureItemHeight; });
  }
  PageContext* context = ContextOf(page);
  if (!context) return FALSE;
  switch (message) {
    case kCopyProtectPageActivate: RefreshPrintItems(page, context); return TRUE;
    case kCopyProtectPageMayLeave: {
      // The controls are stored only if the check lets the page go. An answer of 1 keeps the user
      // on the page, with the remaining fields not yet stored.
      const BOOL may = CheckPrintItems(page, context, kPrintChecks, PrintStates);
      if (may) StorePrintItems(page, context);
      Answer(page, may ? 0 : 1);
      return TRUE;
    }
    case WM_COMMAND: return PrintCommand(page, context, LOWORD(wParam), HIWORD(wParam));
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item) return FALSE;
      if (item->CtlID == static_cast<UINT>(IDC_CPE_TextAngle)) {
        DrawStampStripItem(item, 11100, 11101, TextAngleCell);
        return TRUE;
      }
      return DrawInfoIconItem(page, item);
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kPrintHelp);
    default: return FALSE;
  }
}

INT_PTR CALLBACK CopyProtectCompositePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  // The page exists as two dialog resources, so the hook must be given the id of the one the
  // dialog type calls for.
  const LONG id = CopyProtectDialogType() == 2 ? IDD_COPY_PROTECT_COMPOSITE_2 : IDD_COPY_PROTECT_COMPOSITE;
  if (DeviceHook(id, page, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(page, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    OpenComposite(page, reinterpret_cast<PageContext*>(lParam));
    return TRUE;
  }
  // Kept ahead of the context test for the same reason as on the print page. Background patterns
  // have their own measuring; the other five combos take their height from CompositeItemHeight.
  if (message == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!item || item->CtlType != ODT_COMBOBOX) return FALSE;
    if (item->CtlID == static_cast<UINT>(IDC_CPE_CP_Pattern)) {
      MeasureCopyProtectPatternItem(item);
      return TRUE;
    }
    if (!CompositeComboOf(static_cast<int>(item->CtlID))) return FALSE;
    return Measure(lParam, CompositeItemHeight);
  }
  PageContext* context = ContextOf(page);
  if (!context) return FALSE;
  switch (message) {
    case kCopyProtectPageActivate: RefreshComposite(page, context); return TRUE;
    case kCopyProtectPageMayLeave:
      // This page can always be left: it stores its controls and answers 0 without a check.
      StoreComposite(page, context);
      Answer(page, 0);
      return TRUE;
    case WM_COMMAND: return CompositeCommand(page, context, LOWORD(wParam), HIWORD(wParam));
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      return item ? DrawComposite(page, context, item) : FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kCompositeHelp);
    default: return FALSE;
  }
}
