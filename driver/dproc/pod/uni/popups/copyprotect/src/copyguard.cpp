// "Dlg_CopyProtect2Edit" (template 215), the copy-protect dialog of models whose "CopyProtect"
// is "TYPE2": the copy-guard option with, for password copy, the password (kept only in its
// enciphered form), above two tab pages: what is printed (213) and how (214).
#include <cstddef>
#include <cstring>

#include "combofillers.h"
#include "cppages.h"
#include "commctrl.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "editrules.h"
#include "ownerdraw.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "monodriver.h"
#include "optioncombo.h"
#include "optiondisplay.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "ruleapply.h"
#include "stampfamily.h"
#include "stampnames.h"
#include "tabpages.h"
#include "uicipher.h"
#include "userregistry.h"
#include "winformat.h"
#include "winuser.h"

using namespace cppages;

namespace {

// Shows a frame with the copy-guard option and the password above two child pages, all working on
// one DocDMode block reached through the PageContext in DWLP_USER. The frame copies the whole
// block at opening, so Cancel also undoes what the pages changed. It drives the pages by two
// messages: kTabPageActivate makes a page run the constraints and reload from the block, and
// kTabPageMayLeave asks whether it may be left. Choices on the pages go into the block as they are
// made, the password only at Ok.
constexpr int kPasswordChars = 72;  // typed characters kept
// One more than kPasswordChars: 72 characters of a single-byte code page and their closing zero
// just fill a buffer of this size.
constexpr int kCipherField = 73;    // bytes of the stored cipher
constexpr int kDefaultPasswordLength = 8;
constexpr int kGuardItemHeight = 32, kColourItemHeight = 16, kPictureItemHeight = 32;
// Sent as the lParam of kTabPageActivate to reload values and states without rebuilding the combo
// lists; 0 rebuilds them.
constexpr LPARAM kKeepLists = 1;
constexpr int32_t kDateTimeTargetCopyProtect = 1;

HWND g_frameTooltip = nullptr;
HWND g_typeTooltip = nullptr;
HWND g_detailTooltip = nullptr;

// ---- page 213: what is printed ----

const PrintItemChecks kTypeChecks = {
    {IDC_CSE_String, IDC_CSE_DateTime, IDC_CSE_SerialNumber, IDC_CSE_DistributionNumber, IDC_CSE_JobNumber}};

// Pairs of control id and help context, closed by two zeros.
const DWORD kTypeHelp[] = {
    IDC_CSE_String, 4731, IDC_CSE_String_op, 4731, IDC_CSE_DateTime, 4741, IDC_CSE_DateTimeFormat_PARTNER, 4751,
    IDC_CSE_DateTimeFormat_SAMPLE, 4751, IDC_CSE_DateTimeEdit, 4761, IDC_CSE_SerialNumber, 4771,
    IDC_CSE_DistributionNumber, 4781, IDC_INFO_CSE_DistributionNumber, 4791, IDC_CSE_StartNumber_PARTNER, 4791,
    IDC_CSE_DistributionNumber_SAMPLE, 4791, IDC_CSE_DistributionNumEdit, 4801, IDC_CSE_JobNumber, 4811,
    IDC_CSE_RefreshOption, 4851, IDC_DEFAULT, 9510, 0, 0};

// Each sample and its button follow the check box they belong to. The read-only case comes last so
// that it overrides what the lines above have just enabled.
void TypeStates(HWND page, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  EnableDlgItemIfShown(page, IDC_CSE_String_op, doc->bStamp != 0);
  for (int id : {IDC_CSE_DateTimeFormat_PARTNER, IDC_CSE_DateTimeFormat_SAMPLE, IDC_CSE_DateTimeEdit})
    EnableDlgItemIfShown(page, id, doc->bTimeDate != 0);
  for (int id : {IDC_CSE_StartNumber_PARTNER, IDC_CSE_DistributionNumber_SAMPLE, IDC_CSE_DistributionNumEdit})
    EnableDlgItemIfShown(page, id, doc->bDistributionNumber != 0);
  if (ReadOnly(context))
    Disable(page, {IDC_CSE_String, IDC_CSE_String_op, IDC_CSE_DateTime, IDC_CSE_DateTimeFormat_PARTNER,
                   IDC_CSE_DateTimeFormat_SAMPLE, IDC_CSE_SerialNumber, IDC_CSE_DistributionNumber,
                   IDC_CSE_StartNumber_PARTNER, IDC_CSE_DistributionNumber_SAMPLE, IDC_CSE_JobNumber,
                   IDC_CSE_RefreshOption, IDC_DEFAULT});
}

// The check boxes and PrintItemField share one index, so the order of the ids in kTypeChecks must
// stay that of the fields.
void ShowTypeValues(HWND page, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  for (int i = 0; i < 5; ++i)
    CheckDlgButton(page, kTypeChecks.ids[i], *PrintItemField(doc, i) ? BST_CHECKED : BST_UNCHECKED);
  // Built-in texts (1 to 8) and registered stamps (101 to 108) alike by their value.
  SelectOptionComboValue(page, IDC_CSE_String_op, doc->nFixedStamp);
  ShowDateTimeSample(page, IDC_CSE_DateTimeFormat_SAMPLE, doc->CP_DateTime_wDateFormat, doc->CP_DateTime_bTimeFormat,
                     doc->CP_DateTime_wTimeFormat);
  ShowNumber(page, IDC_CSE_DistributionNumber_SAMPLE, doc->dwStartNumber, doc->bDigit == 0);
}

// The constraints run first because they may change the block; the list and the values are then
// loaded from the result. The list has to be complete before ShowTypeValues selects a row in it.
void RefreshType(HWND page, PageContext* context, LPARAM keep) {
  DoConstraints(0, page, g_typeTooltip, 0, -1, 0);
  if (keep != kKeepLists) FillStampTextCombo(page, IDC_CSE_String_op, "CSE_String");
  ShowTypeValues(page, context);
  TypeStates(page, context);
}

// Runs once per page window. The context must be stored before anything else, as later messages
// find it through DWLP_USER and are dropped without it.
void OpenType(HWND page, PageContext* context) {
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  StoreInfoIconRects(page, GetInfoIconTable());
  ReplaceDlgDispStringCmnItem(page, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(page, g_Disp_Dlg_CopyProtect2Edit);
  g_typeTooltip = CreateToolWnd(page);
  DocDMode* doc = GetDocDMode(context);
  bool any = false;
  for (int i = 0; i < 5; ++i) any |= *PrintItemField(doc, i) != 0;
  // At least one item has to be printed. A block with all five off gets the stamp text with value
  // 1, set before RefreshType so that the constraints and the controls already see it.
  if (!any) {
    doc->bStamp = 1;
    doc->nFixedStamp = 1;
  }
  if (SheetUiState* ui = GetSheetUiState(context)) ui->nLastUncheckedPrintItem = -1;
  RefreshType(page, context, 0);
  DispHintControl(page, context, IDD_COPY_PROTECT2_TYPE);
  // Without the device's open API (version 0) the refresh button is not offered.
  if (!DeviceOffersStampRefresh(context)) ShowDlgItem(page, IDC_CSE_RefreshOption, FALSE);
}

// Finds the field by the position of the control in kTypeChecks and stores 1 or 0. It is paired
// with ShowTypeCheck, which goes from the field back to the box; RunStampChange is given both.
void StoreTypeCheck(HWND page, LONG control, void* data) {
  DocDMode* doc = GetDocDMode(static_cast<PageContext*>(data));
  for (int i = 0; i < 5; ++i)
    if (kTypeChecks.ids[i] == control) *PrintItemField(doc, i) = IsDlgButtonChecked(page, control) == BST_CHECKED;
}
void ShowTypeCheck(HWND page, LONG control, void* data) {
  DocDMode* doc = GetDocDMode(static_cast<PageContext*>(data));
  for (int i = 0; i < 5; ++i)
    if (kTypeChecks.ids[i] == control) CheckDlgButton(page, control, *PrintItemField(doc, i) ? BST_CHECKED : BST_UNCHECKED);
}
// The value fits one byte, as registered stamps end at 108. With no row selected the field stays
// as it is.
void StoreStampText(HWND page, LONG control, void* data) {
  DocDMode* doc = GetDocDMode(static_cast<PageContext*>(data));
  if (const OptionEntry* row = GetSelectedOptionRow(page, control)) doc->nFixedStamp = static_cast<uint8_t>(row->value);
}
void ShowStampText(HWND page, LONG control, void* data) {
  SelectOptionComboValue(page, control, GetDocDMode(static_cast<PageContext*>(data))->nFixedStamp);
}

void TypeDefaults(HWND page, PageContext* context) {
  FocusDlgItemIfNeeded(page, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* d = ReloadSheetDefaultDMode(context);
  if (!doc || !d) return;
  // Only the fields of this page are copied. The option, the password and the settings of the
  // detail page keep their values.
  doc->bStamp = d->bStamp;
  doc->nFixedStamp = d->nFixedStamp;
  doc->bTimeDate = d->bTimeDate;
  doc->CP_DateTime_wDateFormat = d->CP_DateTime_wDateFormat;
  doc->CP_DateTime_bTimeFormat = d->CP_DateTime_bTimeFormat;
  doc->CP_DateTime_wTimeFormat = d->CP_DateTime_wTimeFormat;
  doc->bSerialNo = d->bSerialNo;
  doc->bDistributionNumber = d->bDistributionNumber;
  doc->dwStartNumber = d->dwStartNumber;
  doc->bDigit = d->bDigit;
  doc->bJobNumber = d->bJobNumber;
  ShowTypeValues(page, context);
  DoConstraints(0, page, g_typeTooltip, 0, -1, 0);
  TypeStates(page, context);
}

// A change of the combo or of a check box goes through RunStampChange, which gets the address and
// width of the field along with the store and show functions. The states are set afterwards, from
// what the block then holds.
BOOL TypeCommand(HWND page, PageContext* context, int id, int code) {
  DocDMode* doc = GetDocDMode(context);
  if (code == CBN_SELENDOK && id == IDC_CSE_String_op) {
    RunStampChange(page, g_typeTooltip, id, &doc->nFixedStamp, 1, StoreStampText, ShowStampText, context);
    TypeStates(page, context);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  for (int i = 0; i < 5; ++i)
    if (kTypeChecks.ids[i] == id) {
      RunStampChange(page, g_typeTooltip, id, PrintItemField(doc, i), 1, StoreTypeCheck, ShowTypeCheck, context);
      // Reads the field again after the change instead of trusting the click, so it notes the
      // value that is in the block now.
      NotePrintItem(context, id, *PrintItemField(doc, i));
      TypeStates(page, context);
      return TRUE;
    }
  switch (id) {
    case IDC_CSE_DateTimeEdit:
      // The date dialog is given only the context, so the target is left in the sheet's UI state
      // before it opens.
      if (SheetUiState* ui = GetSheetUiState(context)) ui->nDateTimeTarget = kDateTimeTargetCopyProtect;
      if (RunDateTimeFormatDialog(page, reinterpret_cast<LPARAM>(context)) == IDOK) ShowTypeValues(page, context);
      return TRUE;
    case IDC_CSE_DistributionNumEdit:
      if (RunDistributionNumEditDialog(page, reinterpret_cast<LPARAM>(context)) == IDOK) ShowTypeValues(page, context);
      return TRUE;
    case IDC_CSE_RefreshOption:
      // The names may be different now, so the list is rebuilt here, unlike after a change of the
      // option.
      if (RefreshDeviceStampNames(page, context, TRUE)) RefreshType(page, context, 0);
      return TRUE;
    case IDC_DEFAULT: TypeDefaults(page, context); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

// The device hook may answer a message before the page sees it. The context arrives as the lParam
// of WM_INITDIALOG and is taken from the window after that.
INT_PTR CALLBACK CopyGuardTypePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (DeviceHook(IDD_COPY_PROTECT2_TYPE, page, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(page, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    OpenType(page, reinterpret_cast<PageContext*>(lParam));
    return TRUE;
  }
  // Answered before the context is looked up, because an owner-drawn combo of fixed height asks
  // for its item height before WM_INITDIALOG, when no context is stored yet.
  if (message == WM_MEASUREITEM) return Measure(lParam, [](UINT) { return kColourItemHeight; });
  PageContext* context = ContextOf(page);
  if (!context) return FALSE;
  switch (message) {
    case kTabPageActivate: RefreshType(page, context, lParam); return TRUE;
    case kTabPageMayLeave:
      // The answer is the reverse of the check: 0 lets the page go and 1 keeps it, which is how Ok
      // of the frame reads it.
      Answer(page, CheckPrintItems(page, context, kTypeChecks, TypeStates) ? 0 : 1);
      return TRUE;
    case WM_COMMAND: return TypeCommand(page, context, LOWORD(wParam), HIWORD(wParam));
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item) return FALSE;
      if (item->CtlID == IDC_CSE_String_op) {
        DrawStampTextItem(item);
        return TRUE;
      }
      return DrawInfoIconItem(page, item);
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kTypeHelp);
    default: return FALSE;
  }
}

namespace {

// ---- page 214: how it is printed ----

// The combos of the page with the place and width of their fields in the block.
struct DetailCombo {
  // Ties a combo to its option table and its field, so that one pair of store and show functions
  // serves all six combos.
  int control;
  LPCSTR table;
  size_t offset, width;
  // Returns the address of the field inside the given block and its width through bytes; ReadField
  // and WriteField need both, since the fields need not be of one size.
  void* field(DocDMode* doc, size_t* bytes) const {
    *bytes = width;
    return reinterpret_cast<BYTE*>(doc) + offset;
  }
};
// Expands to the offset and the size of the same member, so the two cannot disagree when a field
// changes its type.
#define DETAIL_FIELD(member) offsetof(DocDMode, member), sizeof(DocDMode::member)
const DetailCombo kDetailCombos[] = {
    {IDC_CSE_TextSize, "CSE_TextSize", DETAIL_FIELD(nPatternSize)},
    {IDC_CSE_TextAngle, "CSE_TextAngle", DETAIL_FIELD(nAngle)},
    {IDC_CSE_CP_Color, "CSE_CP_Color", DETAIL_FIELD(nCPE_CP_Color)},
    {IDC_CSE_CP_Placement, "CSE_CP_Placement", DETAIL_FIELD(nCPE_CP_Placement)},
    {IDC_CSE_CP_Pattern, "CSE_CP_Pattern", DETAIL_FIELD(nBackPattern)},
    {IDC_CSE_CP_Effect, "CSE_CP_Effect", DETAIL_FIELD(nPattern)},
};
#undef DETAIL_FIELD
// Returns null for a control that is not one of the page's combos, which DetailCommand uses to
// tell them apart.
const DetailCombo* DetailComboOf(int control) {
  for (const DetailCombo& c : kDetailCombos)
    if (c.control == control) return &c;
  return nullptr;
}

// Makes the combo show the value in the block. The pattern is searched row by row because only
// registered stamps count there: a row that is not registered must not be picked, even if it has
// the same value.
void SelectDetail(HWND page, DocDMode* doc, const DetailCombo& c) {
  size_t bytes = 0;
  const void* field = c.field(doc, &bytes);
  const LONG value = ReadField(field, bytes);
  if (c.control != IDC_CSE_CP_Pattern) {
    SelectOptionComboValue(page, c.control, value);
    return;
  }
  // Clears the selection first, so a value without a registered row leaves the combo empty instead
  // of showing the earlier choice.
  SendDlgItemMessageW(page, c.control, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  const LRESULT count = SendDlgItemMessageW(page, c.control, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const OptionEntry* row = GetOptionComboRow(page, c.control, i);
    if (row && Registered(row) && row->value == value) {
      SendDlgItemMessageW(page, c.control, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
}

// Gives 0 when there is no block.
LONG CurrentOption(PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  return doc ? doc->nCSE_CopyProtectOp : 0;
}

// With the repeatable stamp option the pattern and the effect cannot be chosen. The effect also
// needs its lock flag to be clear, so it can be disabled while the pattern is enabled. Read-only
// and mono come last and only take controls away.
void DetailStates(HWND page, PageContext* context) {
  const bool allowed = CurrentOption(context) != COPY_PROTECT_REPEATABLE_STAMP;
  EnableDlgItemIfShown(page, IDC_CSE_CP_Pattern_PARTNER, allowed);
  EnableDlgItemIfShown(page, IDC_CSE_CP_Pattern, allowed);
  const bool effect = allowed && !GetItemLockFlag(IDD_COPY_PROTECT2_DETAIL, IDC_CSE_CP_Effect);
  EnableDlgItemIfShown(page, IDC_CSE_CP_Effect_PARTNER, effect);
  EnableDlgItemIfShown(page, IDC_CSE_CP_Effect, effect);
  if (ReadOnly(context))
    Disable(page, {IDC_CSE_TextAngle_PARTNER, IDC_CSE_TextAngle, IDC_CSE_TextSize_PARTNER, IDC_CSE_TextSize,
                   IDC_CSE_CP_Color_PARTNER, IDC_CSE_CP_Color, IDC_CSE_CP_Placement_PARTNER, IDC_CSE_CP_Placement,
                   IDC_CSE_CP_Pattern_PARTNER, IDC_CSE_CP_Pattern, IDC_CSE_CP_Effect_PARTNER, IDC_CSE_CP_Effect,
                   IDC_DEFAULT});
  if (Mono(context)) Disable(page, {IDC_CSE_CP_Color_PARTNER, IDC_CSE_CP_Color});
}

// Runs the constraints before reading the block, then rebuilds the lists unless told to keep them,
// and selects only when the lists are there. The pattern list is filled as a stamp list and the
// other five from their option tables.
void RefreshDetail(HWND page, PageContext* context, LPARAM keep) {
  DoConstraints(0, page, g_detailTooltip, 0, -1, 0);
  DocDMode* doc = GetDocDMode(context);
  if (keep != kKeepLists)
    for (const DetailCombo& c : kDetailCombos) {
      if (c.control == IDC_CSE_CP_Pattern)
        FillStampTextCombo(page, c.control, c.table);
      else
        FillOptionComboFromTable(page, c.control, c.table);
    }
  for (const DetailCombo& c : kDetailCombos) SelectDetail(page, doc, c);
  DetailStates(page, context);
}

void OpenDetail(HWND page, PageContext* context) {
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  StoreInfoIconRects(page, GetInfoIconTable());
  ReplaceDlgDispStringCmnItem(page, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(page, g_Disp_Dlg_CopyProtect2Edit);
  g_detailTooltip = CreateToolWnd(page);
  RefreshDetail(page, context, 0);
  DispHintControl(page, context, IDD_COPY_PROTECT2_DETAIL);
  // The colour is hidden but stays filled and selected like the other combos; it is changed
  // through the colour setting button.
  ShowDlgItem(page, IDC_CSE_CP_Color_PARTNER, FALSE);
  ShowDlgItem(page, IDC_CSE_CP_Color, FALSE);
}

// StoreDetail and ShowDetail take one untyped pointer, so the context and the table row travel
// together. It lives on the stack of DetailCommand during the call.
struct DetailChange {
  PageContext* context;
  const DetailCombo* combo;
};
void StoreDetail(HWND page, LONG control, void* data) {
  auto* change = static_cast<DetailChange*>(data);
  const OptionEntry* row = GetSelectedOptionRow(page, control);
  // A pattern row that is not a registered stamp is not stored, in line with SelectDetail, which
  // would not select it either.
  if (!row || (control == IDC_CSE_CP_Pattern && !Registered(row))) return;
  size_t bytes = 0;
  void* field = change->combo->field(GetDocDMode(change->context), &bytes);
  WriteField(field, bytes, row->value);
}
void ShowDetail(HWND page, LONG, void* data) {
  auto* change = static_cast<DetailChange*>(data);
  SelectDetail(page, GetDocDMode(change->context), *change->combo);
}

void DetailDefaults(HWND page, PageContext* context) {
  FocusDlgItemIfNeeded(page, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* d = ReloadSheetDefaultDMode(context);
  if (!doc || !d) return;
  // Limited to the six fields of this page's combos. The density and contrast set in the
  // sub-dialog are not among them.
  doc->nPatternSize = d->nPatternSize;
  doc->nAngle = d->nAngle;
  doc->nPattern = d->nPattern;
  doc->nBackPattern = d->nBackPattern;
  doc->nCPE_CP_Placement = d->nCPE_CP_Placement;
  doc->nCPE_CP_Color = d->nCPE_CP_Color;
  for (const DetailCombo& c : kDetailCombos) SelectDetail(page, doc, c);
  DoConstraints(0, page, g_detailTooltip, 0, -1, 0);
  DetailStates(page, context);
}

// One path serves all six combos: the table row gives the field, and RunStampChange gets its
// address and width with the two functions above.
BOOL DetailCommand(HWND page, PageContext* context, int id, int code) {
  if (code == CBN_SELENDOK)
    if (const DetailCombo* c = DetailComboOf(id)) {
      DetailChange change{context, c};
      size_t bytes = 0;
      void* field = c->field(GetDocDMode(context), &bytes);
      RunStampChange(page, g_detailTooltip, id, field, bytes, StoreDetail, ShowDetail, &change);
      DetailStates(page, context);
      return TRUE;
    }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_CSE_CP_ColorSetting:
      // The sub-dialog edits the same colour field, so after IDOK the hidden combo is selected
      // again from the block. The lookup cannot give null, since kDetailCombos has a row for that
      // control.
      if (RunCSECPColorSettingDialog(page, reinterpret_cast<LPARAM>(context)) == IDOK)
        SelectDetail(page, GetDocDMode(context), *DetailComboOf(IDC_CSE_CP_Color));
      return TRUE;
    case IDC_DEFAULT: DetailDefaults(page, context); return TRUE;
    default: return FALSE;
  }
}

// Text size and pattern have no case here, so nothing is drawn for them by this function.
void DrawDetailItem(const DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case IDC_CSE_TextAngle: DrawStampStripItem(item, 11100, 11101, TextAngleCell); return;
    case IDC_CSE_CP_Placement: DrawStampStripItem(item, 11104, 11105, TwoWayCell); return;
    case IDC_CSE_CP_Effect: DrawStampStripItem(item, 11106, 11107, TwoWayCell); return;
    case IDC_CSE_CP_Color: DrawStampColorItem(item, StampColours::Stamp); return;
    default: return;
  }
}

const DWORD kDetailHelp[] = {
    IDC_CSE_TextSize_PARTNER, 4831, IDC_CSE_TextSize, 4831, IDC_INFO_CSE_TextAngle, 4841, IDC_CSE_TextAngle_PARTNER, 4841,
    IDC_CSE_TextAngle, 4841, IDC_INFO_CSE_CP_Color, 4931, IDC_CSE_CP_Color_PARTNER, 4931, IDC_CSE_CP_Color, 4931,
    IDC_CSE_CP_ColorSetting, 4943, IDC_CSE_CP_Placement_PARTNER, 4911, IDC_CSE_CP_Placement, 4911,
    IDC_INFO_CSE_CP_Pattern, 4921, IDC_CSE_CP_Pattern_PARTNER, 4921, IDC_CSE_CP_Pattern, 4921,
    IDC_INFO_CSE_CP_Effect, 4901, IDC_CSE_CP_Effect_PARTNER, 4901, IDC_CSE_CP_Effect, 4901, IDC_DEFAULT, 9510, 0, 0};

}  // namespace

INT_PTR CALLBACK CopyGuardDetailPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (DeviceHook(IDD_COPY_PROTECT2_DETAIL, page, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(page, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    OpenDetail(page, reinterpret_cast<PageContext*>(lParam));
    return TRUE;
  }
  // As on the other page, this has to come before the context check. Text size and colour rows are
  // 16 high, the rest 32.
  if (message == WM_MEASUREITEM)
    return Measure(lParam, [](UINT id) { return id == IDC_CSE_CP_Color || id == IDC_CSE_TextSize ? kColourItemHeight : kPictureItemHeight; });
  PageContext* context = ContextOf(page);
  if (!context) return FALSE;
  switch (message) {
    case kTabPageActivate: RefreshDetail(page, context, lParam); return TRUE;
    // This page has nothing to check, so it may be left at any time.
    case kTabPageMayLeave: Answer(page, 0); return TRUE;
    case WM_COMMAND: return DetailCommand(page, context, LOWORD(wParam), HIWORD(wParam));
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item) return FALSE;
      // Info icons are tried first; what is not one of them goes to the combo drawing.
      if (DrawInfoIconItem(page, item)) return TRUE;
      DrawDetailItem(item);
      return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kDetailHelp);
    default: return FALSE;
  }
}

namespace {

// ---- the frame ----

HostedTabPage g_pages[2] = {{IDD_COPY_PROTECT2_TYPE, CopyGuardTypePageProc, nullptr, nullptr},
                            {IDD_COPY_PROTECT2_DETAIL, CopyGuardDetailPageProc, nullptr, nullptr}};

const DWORD kFrameHelp[] = {IDC_CopyProtect_op_PARTNER, 4702, IDC_CopyProtect_op, 4702, IDC_CSE_Password_PARTNER, 4705,
                            IDC_CSE_Password, 4705, IDC_CSE_PasswordRange_PARTNER, 4705, IDC_INFO_CSE_Password, 4705,
                            IDC_CSE_TAB, DWORD(-1), IDC_CSE_PAGE, DWORD(-1), 0, 0};
const std::initializer_list<int> kContextMenuHelp = {IDOK, IDCANCEL, IDHELP, IDC_INFO_CopyProtect_op, IDC_CopyProtect_op_PARTNER,
                                IDC_CopyProtect_op, IDC_INFO_CSE_Password, IDC_CSE_Password_PARTNER,
                                IDC_CSE_Password, IDC_CSE_PasswordRange_PARTNER};

// Looks for the password copy value in the option table. A missing table counts as not offered.
bool OffersPasswordCopy() {
  const OptionDisplayTable* table = FindOptionDisplayTable("CopyProtect_op");
  for (DWORD i = 0; table && i < OptionTableRowCount(*table); ++i)
    if (OptionTableRow(*table, i)->value == COPY_PROTECT_PASSWORD_COPY) return true;
  return false;
}

// Null if the tab has no selection, so callers test the result before sending to it.
HWND CurrentPage(HWND dialog) {
  HWND tab = GetDlgItem(dialog, IDC_CSE_TAB);
  const LRESULT at = SendMessageW(tab, TCM_GETCURSEL, 0, 0);
  return at < 0 ? nullptr : GetTabPageWindow(tab, static_cast<int>(at));
}

// The length in the block is cut to the size of the field before it is used: a stored 80 becomes
// 73. The buffer has one element more for the closing zero. Without a stored password the edit is
// emptied. The clear text is wiped once the edit has its copy.
void ShowCopyProtectPassword(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  WCHAR clear[kCipherField + 1] = {};
  int stored = doc ? doc->nCopyPasswordLen : 0;
  if (stored > kCipherField) stored = kCipherField;
  if (stored > 0) DecryptStoredPasswordToWide(context, doc->byCopyPassword, 0, stored, clear);
  SetDlgItemTextW(dialog, IDC_CSE_Password, clear);
  SecureZeroMemory(clear, sizeof clear);
}

// The password can be typed only with password copy chosen. The info icon stays enabled either
// way, so its explanation can be read beforehand, and the read-only case overrides the rest.
void UpdateCopyGuardPasswordControls(HWND dialog, PageContext* context) {
  const bool password = CurrentOption(context) == COPY_PROTECT_PASSWORD_COPY;
  for (int id : {IDC_CSE_Password_PARTNER, IDC_CSE_Password, IDC_CSE_PasswordRange_PARTNER})
    EnableDlgItemIfShown(dialog, id, password);
  EnableDlgItemIfShown(dialog, IDC_INFO_CSE_Password, TRUE);
  if (ReadOnly(context))
    Disable(dialog, {IDC_CopyProtect_op_PARTNER, IDC_CopyProtect_op, IDC_CSE_Password_PARTNER, IDC_CSE_Password,
                     IDC_CSE_PasswordRange_PARTNER});
}

// The order matters: the context is stored first, the backup is taken before the first constraints
// run, and the pages are created only when the option and password are set up. The first page is
// then activated and the focus set.
void OpenFrame(HWND dialog, PageContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  RefreshDeviceStampNamesAtOpening(dialog, context);
  DocDMode* doc = GetDocDMode(context);
  // Taken after the refresh of the stamp names and before the constraints, so Cancel goes back to
  // this state and also undoes what the constraints adjust at opening.
  if (DocDMode* backup = GetDialogBackupDMode(context))
    if (doc) std::memcpy(backup, doc, sizeof(DocDMode));
  StoreInfoIconRects(dialog, GetInfoIconTable());
  g_frameTooltip = CreateToolWnd(dialog);
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_CopyProtect2Edit);
  FillCopyGuardCombo(dialog, context, IDC_CopyProtect_op);
  SelectCopyGuardComboEntry(dialog, context, IDC_CopyProtect_op);
  // Where the option list has no password copy, the password controls are hidden instead of
  // disabled.
  if (!OffersPasswordCopy())
    for (int id : {IDC_INFO_CSE_Password, IDC_CSE_Password_PARTNER, IDC_CSE_Password, IDC_CSE_PasswordRange_PARTNER})
      ShowDlgItem(dialog, id, FALSE);
  else
    LimitEditFieldText(dialog, nullptr, IDC_CSE_Password, kDefaultPasswordLength);
  DoConstraints(0, dialog, g_frameTooltip, 0, -1, 0);
  ShowCopyProtectPassword(dialog, context);
  WCHAR captions[2][DISP_TEXT_CHARS] = {};
  GetDispStringByKey(g_Disp_Dlg_CopyProtect2Edit, "CSE_Type", captions[0], DISP_TEXT_CHARS);
  GetDispStringByKey(g_Disp_Dlg_CopyProtect2Edit, "CSE_Detail", captions[1], DISP_TEXT_CHARS);
  // The captions point into an array on this function's stack. They are needed only while the tabs
  // are created and are set back to null right after, so that the global table keeps no dangling
  // pointer.
  g_pages[0].caption = captions[0];
  g_pages[1].caption = captions[1];
  // The table is global, so window handles from an earlier opening are cleared; otherwise the test
  // below could take an old handle for a new page.
  g_pages[0].window = g_pages[1].window = nullptr;
  CreateHostedTabPages(dialog, IDC_CSE_TAB, IDC_CSE_PAGE, g_pages, 2, 0, reinterpret_cast<LPARAM>(context));
  g_pages[0].caption = g_pages[1].caption = nullptr;
  // The dialog needs both pages. If either could not be created it ends as cancelled.
  if (!g_pages[0].window || !g_pages[1].window) {
    EndDialog(dialog, IDCANCEL);
    return;
  }
  SendMessageW(g_pages[0].window, kTabPageActivate, 0, 0);
  UpdateCopyGuardPasswordControls(dialog, context);
  const SheetUiState* ui = GetSheetUiState(context);
  SetDlgItemFocus(dialog, ui && ui->bStampPopupBusy ? IDC_CSE_Password : IDC_CopyProtect_op);
}

// Stores the new option, lets the constraints judge it, and on a refusal or a warning puts the old
// value and the old selection back. What follows runs in both cases and works from the value that
// remained.
void ChangeOption(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const uint8_t kept = doc->nCSE_CopyProtectOp;
  StoreCopyGuardComboSelection(dialog, context, IDC_CopyProtect_op);
  const LONG answer = DoConstraints(0, dialog, g_frameTooltip, IDC_CopyProtect_op, -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    doc->nCSE_CopyProtectOp = kept;
    SelectCopyGuardComboEntry(dialog, context, IDC_CopyProtect_op);
  }
  DispHintControl(dialog, context, IDD_COPY_PROTECT2_EDIT);
  UpdateCopyGuardPasswordControls(dialog, context);
  InvalidatePreviewPane(GetWindow(dialog, GW_OWNER));
  // The pattern and effect states depend on the option, so the page in front is refreshed at once
  // with its lists kept. The other page catches up when its tab is chosen.
  if (HWND page = CurrentPage(dialog)) SendMessageW(page, kTabPageActivate, 0, kKeepLists);
}

// The typed password, enciphered into the block. A cipher that does not fit the field (none
// for a text that is not empty, or longer than the field) is refused: the stored password
// stays and the user is told by the password rule's message. The clear text is wiped.
BOOL StorePassword(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  WCHAR typed[kPasswordChars + 1] = {};
  // Takes up to 72 characters. In code page 1252 each becomes one byte, so "abc" gives three bytes
  // and a zero, and the longest text fills the buffer exactly.
  GetDlgItemTextW(dialog, IDC_CSE_Password, typed, kPasswordChars + 1);
  char buffer[kCipherField] = {};
  WideCharToMultiByte(1252, 0, typed, -1, buffer, kCipherField, nullptr, nullptr);
  buffer[kCipherField - 1] = 0;
  const bool empty = buffer[0] == 0;
  // An empty text is not enciphered, so its length of 0 can be told from a failed encipherment,
  // which also gives no length. Otherwise the cipher replaces the clear text in the buffer.
  const int length = empty ? 0 : EncryptUiText(GetSheetPrinterHandle(context), buffer, kCipherField);
  const bool fits = empty || (length > 0 && length <= kCipherField);
  if (fits) {
    // The whole field is cleared first, so that a shorter cipher leaves no bytes of a longer
    // earlier one behind it.
    std::memset(doc->byCopyPassword, 0, kCipherField);
    if (length > 0) std::memcpy(doc->byCopyPassword, buffer, static_cast<size_t>(length));
    doc->nCopyPasswordLen = static_cast<int16_t>(length);
  }
  // Both buffers are wiped before the message is shown, so the clear text does not wait in them
  // while the box is open.
  WipeSecret(buffer, sizeof buffer);
  WipeSecret(typed, sizeof typed);
  if (!fits) ShowEditFieldRuleMessage(dialog, IDC_CSE_Password);
  return fits ? TRUE : FALSE;
}

// The checks go from the page to the password, and the dialog closes only when all have passed. A
// refusal at any step leaves it open.
void Ok(HWND dialog, PageContext* context) {
  if (HWND page = CurrentPage(dialog)) {
    SendMessageW(page, kTabPageMayLeave, 0, 0);
    // The page leaves its answer in DWLP_MSGRESULT, as dialog procedures do; nonzero means that it
    // must stay. Only the page in front is asked here.
    if (GetWindowLongPtrW(page, DWLP_MSGRESULT)) return;
  }
  // The password rule applies to password copy alone. StorePassword below runs for the other
  // options too and stores whatever the edit holds.
  if (CurrentOption(context) == COPY_PROTECT_PASSWORD_COPY &&
      !ValidateEditField(dialog, nullptr, IDC_CSE_Password, 0, 0, 0, kDefaultPasswordLength))
    return;
  if (!StorePassword(dialog, context)) return;
  EndDialog(dialog, IDOK);
}

void Cancel(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* backup = GetDialogBackupDMode(context);
  // Puts back the whole block, which covers both pages and the colour sub-dialog, as they all
  // write to it.
  if (doc && backup) std::memcpy(doc, backup, sizeof(DocDMode));
  EndDialog(dialog, IDCANCEL);
}

BOOL CopyProtect2OnCommand(HWND dialog, PageContext* context, int id, int code) {
  if (id == IDC_CopyProtect_op && code == CBN_SELENDOK) {
    ChangeOption(dialog, context);
    return TRUE;
  }
  // EN_UPDATE comes before the edit redraws its text, so a character that is filtered out does not
  // appear first.
  if (id == IDC_CSE_Password && code == EN_UPDATE) {
    FilterEditFieldOnUpdate(dialog, nullptr, IDC_CSE_Password, 0, 0, 0, kDefaultPasswordLength);
    return TRUE;
  }
  // Enter and Esc arrive here as well, because the dialog manager sends them as IDOK and IDCANCEL
  // with a code equal to BN_CLICKED.
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDOK: Ok(dialog, context); return TRUE;
    case IDCANCEL: Cancel(dialog, context); return TRUE;
    case IDHELP: ShowDriverHelp(dialog, HELP_CONTEXT, 4701); return TRUE;
    default: return FALSE;
  }
}

BOOL CopyProtect2OnNotify(HWND dialog, const NMHDR* header) {
  if (!header || header->idFrom != IDC_CSE_TAB) return FALSE;
  if (header->code == TCN_SELCHANGING) {
    // The tab control takes a nonzero result as a refusal to change. A dialog procedure cannot
    // return it directly, so it goes through Answer.
    Answer(dialog, OnTabSelChanging(header, dialog));
    return TRUE;
  }
  if (header->code == TCN_SELCHANGE) {
    // By now the tab already has its new selection, so this is the page being opened. It is
    // refreshed before it is shown and thus does not appear with old values.
    if (HWND page = CurrentPage(dialog)) {
      SendMessageW(page, kTabPageActivate, 0, 0);
      ShowWindow(page, SW_SHOW);
    }
    SetFocus(GetDlgItem(dialog, IDC_CSE_TAB));
    return TRUE;
  }
  return FALSE;
}

BOOL CopyProtect2DrawItem(HWND dialog, const DRAWITEMSTRUCT* item) {
  if (item->CtlID == IDC_CopyProtect_op) {
    DrawTypedIconItem(item);
    return TRUE;
  }
  return DrawInfoIconItem(dialog, item);
}

}  // namespace

// Follows the pattern of the page procedures: hook, opening, item height, and the rest only with a
// context.
INT_PTR CALLBACK CopyProtect2EditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (DeviceHook(IDD_COPY_PROTECT2_EDIT, dialog, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    OpenFrame(dialog, reinterpret_cast<PageContext*>(lParam));
    // FALSE tells the dialog manager to leave the focus where OpenFrame put it; TRUE would move it
    // to the default control.
    return FALSE;
  }
  if (message == WM_MEASUREITEM) return Measure(lParam, [](UINT) { return kGuardItemHeight; });
  PageContext* context = ContextOf(dialog);
  if (!context) return FALSE;
  switch (message) {
    case WM_COMMAND: return CopyProtect2OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY: return CopyProtect2OnNotify(dialog, reinterpret_cast<const NMHDR*>(lParam));
    case WM_DRAWITEM: return lParam ? CopyProtect2DrawItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) : FALSE;
    case WM_HELP: return AnswerHelpMessage(message, wParam, lParam, kFrameHelp);
    case WM_CONTEXTMENU: return ContextMenuHelp(dialog, wParam, lParam, kContextMenuHelp, kFrameHelp);
    default: return FALSE;
  }
}

namespace {
// Registers the procedure by name when the module is loaded. The two page procedures are not
// registered, as g_pages refers to them directly.
struct RegisterCopyGuard {
  RegisterCopyGuard() { RegisterDialogProcedure("CopyProtect2EditDlgProc", CopyProtect2EditDlgProc); }
} g_registerCopyGuard;
}  // namespace
