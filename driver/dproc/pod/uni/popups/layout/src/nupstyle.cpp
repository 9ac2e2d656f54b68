// "Dlg_SetNupStyle" (template 116): the N-in-1 kind or poster, the page order, the border line
// and its kind, the poster margin line, with the live page picture in the preview.
#include "bindingrules.h"
#include "coreoptitems.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "finishingavailability.h"
#include "infoicons.h"
#include "layoutpictures.h"
#include "layoutstyles.h"
#include "optioncombo.h"
#include "optiondisplay.h"
#include "ownerdraw.h"
#include "pageadjusters.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "smallutils.h"
#include "textfit.h"
#include "winuser.h"

namespace {

// The descriptor takes the address of this handle, and KindOrOrderChanged passes its value to the
// constraint check.
HWND g_tooltip = nullptr;

// NUP_NONE and the poster codes from 2x2 to 4x4 are excluded; every other code counts as N-up. The
// range test needs the poster codes to stay contiguous.
BOOL IsNupKind(LONG code) { return code != NUP_NONE && !(code >= NUP_POSTER_2X2 && code <= NUP_POSTER_4X4); }

// Without a feature record, or with its Poster field clear, the filter keeps just the rows that
// IsNupKind accepts, so a NUP_NONE row is dropped along with the posters. The selection is made
// after filling because it needs the rows in place.
void FillNup(HWND dialog, PageContext* context) {
  const FeatureRecord* record = DialogRecord();
  const BOOL posters = record && record->Poster;
  FillOptionCombo(dialog, IDC_Nup_op, reinterpret_cast<const OptionEntry*>(GetNupOptionTable(context, FALSE)),
                  [posters](const OptionEntry& row) { return posters || IsNupKind(row.value); });
  SelectOptionComboValue(dialog, IDC_Nup_op, GetDocDMode(context)->nNup);
}

// The layout class of the current document picks the table, so this has to run again whenever the
// N-up kind changes. A missing table hands the combo a null row list.
void FillOrders(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  const OptionDisplayTable* table = FindOptionDisplayTable(PageOrderTableName(GetNupLayoutClass(doc)));
  FillOptionCombo(dialog, IDC_NupStyle, table ? OptionTableRow(*table, 0) : nullptr);
  SelectOptionComboValue(dialog, IDC_NupStyle, doc->nPageLayout);
}

void FillBorders(HWND dialog, PageContext* context) {
  const OptionDisplayTable* table = FindOptionDisplayTable("BorderLine");
  FillOptionCombo(dialog, IDC_BorderLine_op, table ? OptionTableRow(*table, 0) : nullptr);
  SelectOptionComboValue(dialog, IDC_BorderLine_op, GetDocDMode(context)->bPageBorder);
}

void ShowChecks(HWND dialog, const DocDMode* doc) {
  CheckDlgButton(dialog, IDC_BorderLine, doc->bNupBorder_ui ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_PosterMarginLine, doc->nPosterMarginLine ? BST_CHECKED : BST_UNCHECKED);
}

// The last argument asks for no background erase, which avoids a flash before the owner-drawn
// picture is painted again.
void RedrawPreview(HWND dialog) { InvalidateRect(GetDlgItem(dialog, IDC_PREVIEW), nullptr, FALSE); }

// An N-up kind shows the page order and the border line, a poster its margin line; then the
// kind and order combos are filled again for the new layout.
void ModeSwitch(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // NUP_NONE is not an N-up kind either, so it takes the same branch as a poster and shows the
  // margin line.
  const BOOL nup = IsNupKind(doc->nNup);
  ShowDlgItem(dialog, IDC_PosterMarginLine, !nup);
  for (int id : {IDC_NupStyle_PARTNER, IDC_NupStyle, IDC_BorderLine, IDC_BorderLine_op}) ShowDlgItem(dialog, id, nup);
  // The border kind can be chosen only while the border check is on, so its combo follows that
  // field.
  if (nup) EnableDlgItemIfShown(dialog, IDC_BorderLine_op, doc->bNupBorder_ui ? TRUE : FALSE);
  FillNup(dialog, context);
  FillOrders(dialog, context);
}

void Fill(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  FillNup(dialog, context);
  FillOrders(dialog, context);
  FillBorders(dialog, context);
  // The conversion works on the document and may change the page order after the combos were
  // filled. The order is therefore selected a second time from the document, and the checks are
  // set last.
  ConvertPageNupLayout(context);
  SelectOptionComboValue(dialog, IDC_NupStyle, doc->nPageLayout);
  SelectOptionComboValue(dialog, IDC_BorderLine_op, doc->bPageBorder);
  ShowChecks(dialog, doc);
}

void Enable(HWND dialog, PageContext* context) {
  // ModeSwitch can enable the border kind combo, so it has to come before the loop that disables
  // controls when the document may not be changed. In the other order that combo could become
  // usable again.
  ModeSwitch(dialog, context);
  RedrawPreview(dialog);
  if (!CanChangeDocSettings(context))
    for (int id : {IDC_PREVIEW, IDC_Nup_op_PARTNER, IDC_Nup_op, IDC_PosterMarginLine, IDC_NupStyle_PARTNER, IDC_NupStyle,
                   IDC_BorderLine, IDC_BorderLine_op, IDC_DEFAULT})
      EnableDlgItemIfShown(dialog, id, FALSE);
}

// The N-in-1 choice into the document and the core's items; FALSE without a selection.
BOOL StoreNup(HWND dialog, PageContext* context) { return StoreNupOptionCombo(dialog, IDC_Nup_op, context); }

// The selected row's value goes straight into the document field, and the result tells Ok whether
// there was a selection to store.
BOOL StoreOrder(HWND dialog, PageContext* context) {
  return StoreSelectedOptionValue(dialog, IDC_NupStyle, &GetDocDMode(context)->nPageLayout);
}

BOOL StoreBorderKind(HWND dialog, PageContext* context) {
  return StoreSelectedOptionValue(dialog, IDC_BorderLine_op, &GetDocDMode(context)->bPageBorder);
}

// A change of the kind (1025) or the order (1405): both fields kept and shown to the engine as
// the values before the change; its answers 100 and 101 put them back.
void KindOrOrderChanged(HWND dialog, PageContext* context, int control) {
  DocDMode* doc = GetDocDMode(context);
  // These are copies, not references, because the store and the conversion below overwrite both
  // fields and the rollback needs the old values.
  const uint8_t nup = doc->nNup, order = doc->nPageLayout;
  LayoutPageState* state = &GetSheetUiState(context)->layout;
  state->nNupBefore = nup;
  state->nPageLayoutBefore = order;
  // The flag stays set through the store and the constraint check and is cleared at one place
  // after a possible rollback, so both outcomes pass through the reset.
  state->bNupKindChanging = 1;
  if (control == IDC_Nup_op) {
    StoreNup(dialog, context);
    // A new kind can belong to another layout class with its own order table, so the order is
    // converted before the constraints look at the pair.
    ConvertPageNupLayout(context);
  } else {
    StoreOrder(dialog, context);
  }
  const LONG answer = DoConstraints(0, dialog, g_tooltip, control, -1, 0);
  if (answer == 100 || answer == 101) {
    doc->nNup = nup;
    doc->nPageLayout = order;
    // The poster page count is derived from the kind, so it is computed after the old kind is
    // back. The core's items and both combos then follow the restored document.
    doc->byPosterPages = static_cast<uint8_t>(GetPosterFactor(doc));
    SelectCoreNupItems(context, doc->bNup, doc->nNup);
    FillNup(dialog, context);
    FillOrders(dialog, context);
  }
  state->bNupKindChanging = 0;
  DispHintControl(dialog, context, IDD_SET_NUP_STYLE);
  // The comparison uses the document as it stands after the constraints. After a rollback the
  // kinds are equal and the conversions are skipped; a kind that really changed has its binding
  // edge, page order and layout mode brought into line.
  if (doc->nNup != nup) {
    ConvertPageBindingEdge(context);
    ConvertPageNupLayout(context);
    ConvertPageLayoutMode(context);
  }
  // Visibility and combo contents depend on the final kind, so they are refreshed after the
  // conversions, and the preview is redrawn last.
  ModeSwitch(dialog, context);
  RedrawPreview(dialog);
}

// Declared ahead because Command passes the descriptor on, while the descriptor itself holds a
// pointer to Command.
extern const PopupDescriptor kNupStyle;

void StoreBorderKindChoice(HWND dialog, PageContext* context, LONG) { StoreBorderKind(dialog, context); }
// The unused LONG parameter gives this function the callback signature RunPopupChange takes; Ok
// calls it directly with 0.
void StoreBorderCheck(HWND dialog, PageContext* context, LONG) {
  GetDocDMode(context)->bNupBorder_ui = IsDlgButtonChecked(dialog, IDC_BorderLine) == BST_CHECKED ? 1 : 0;
}
void StoreMarginCheck(HWND dialog, PageContext* context, LONG) {
  GetDocDMode(context)->nPosterMarginLine = IsDlgButtonChecked(dialog, IDC_PosterMarginLine) == BST_CHECKED ? 1 : 0;
}
// This is the counterpart of the store callbacks: it sets the border kind and both checks from the
// document, whichever of the three controls was changed.
void ShowAgain(HWND dialog, PageContext* context, LONG) {
  SelectOptionComboValue(dialog, IDC_BorderLine_op, GetDocDMode(context)->bPageBorder);
  ShowChecks(dialog, GetDocDMode(context));
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // The kind and the order share one handler because a refused change must restore both fields
  // together, whereas the controls below each change a single field.
  if (code == CBN_SELENDOK && (id == IDC_Nup_op || id == IDC_NupStyle)) {
    KindOrOrderChanged(dialog, context, id);
    return TRUE;
  }
  if (code == CBN_SELENDOK && id == IDC_BorderLine_op) {
    // The field's address and its size of one byte go along with the store and show callbacks, so
    // the shared routine can work on the field without knowing which one it is.
    RunPopupChange(kNupStyle, dialog, context, id, &doc->bPageBorder, 1, StoreBorderKindChoice, ShowAgain);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_BorderLine) {
    RunPopupChange(kNupStyle, dialog, context, id, &doc->bNupBorder_ui, 1, StoreBorderCheck, ShowAgain);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_PosterMarginLine) {
    RunPopupChange(kNupStyle, dialog, context, id, &doc->nPosterMarginLine, 1, StoreMarginCheck, ShowAgain);
    return TRUE;
  }
  return FALSE;
}

// The focus moves to the combo that lacks a selection, and the FALSE is what Ok returns to its
// caller.
BOOL Refuse(HWND dialog, int control) {
  SetDlgItemFocus(dialog, control);
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
  return FALSE;
}

BOOL Ok(HWND dialog, PageContext* context) {
  // The kind is stored first because it decides which other controls are read. For an N-up kind
  // these are the order, border kind and border check; otherwise just the margin check, and the
  // fields of the other group keep their values.
  if (!StoreNup(dialog, context)) return Refuse(dialog, IDC_Nup_op);
  DocDMode* doc = GetDocDMode(context);
  if (IsNupKind(doc->nNup)) {
    if (!StoreOrder(dialog, context)) return Refuse(dialog, IDC_NupStyle);
    if (!StoreBorderKind(dialog, context)) return Refuse(dialog, IDC_BorderLine_op);
    StoreBorderCheck(dialog, context, 0);
  } else {
    StoreMarginCheck(dialog, context, 0);
  }
  return TRUE;
}

// The order of steps matters: the poster count and binding edge are derived from the new kind, and
// the default page order is copied before the conversion that fits it to that kind. Only the
// document is changed here, no control.
void Defaults(HWND, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = GetDocDMode(context);
  doc->nNup = defaults->nNup;
  doc->byPosterPages = static_cast<uint8_t>(GetPosterFactor(doc));
  ConvertPageBindingEdge(context);
  doc->nPageLayout = defaults->nPageLayout;
  ConvertPageNupLayout(context);
  doc->nPosterMarginLine = defaults->nPosterMarginLine;
  doc->bNupBorder_ui = defaults->bNupBorder_ui;
  doc->bPageBorder = defaults->bPageBorder;
}

BOOL DrawItem(HWND dialog, PageContext* context, const DRAWITEMSTRUCT* item) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  if (item->CtlID == IDC_PREVIEW) {
    PaintLiveStylePreview(IDD_SET_NUP_STYLE, dialog, item, context);
    return TRUE;
  }
  if (item->CtlID != IDC_Nup_op && item->CtlID != IDC_NupStyle && item->CtlID != IDC_BorderLine_op) return FALSE;
  auto* row = reinterpret_cast<OptionEntry*>(item->itemData);
  // An owner-drawn combo without a selection reports item -1, which is seen as negative after the
  // cast. Such an item, or one without row data, is drawn blank before anything reads the row.
  if (static_cast<int>(item->itemID) < 0 || !row) {
    DrawLayoutComboItem(item, {}, FALSE, nullptr);
    return TRUE;
  }
  // The record serves the border picture, whose sheet orientation depends on the N-up layout;
  // without a record portrait is used. The two numbers in each picture are resource ids and the
  // third value selects the cell.
  const FeatureRecord* record = DialogRecord();
  StripPicture p{};
  if (item->CtlID == IDC_Nup_op)
    p = {6050, 6051, NupPictureCell(row->value, doc->nOrientation != SHEET_PORTRAIT, !HasNoPosterNupOption())};
  else if (item->CtlID == IDC_NupStyle)
    p = {5191, 5190, PageOrderPictureCell(GetNupLayoutClass(doc), row->value, *doc)};
  else
    p = {1008, 1007,
         BorderKindPictureCell(record ? GetSheetOrientationForNup(record, doc->nOrientation, doc) : SHEET_PORTRAIT,
                               row->value)};
  DrawLayoutComboItem(item, p, FALSE, OptionRowName(row));
  return TRUE;
}

// Pairs of control id and help topic, closed by two zeros. DWORD(-1) marks a control without help.
const DWORD kHelp[] = {
    IDC_INFO_Nup, 2230, IDC_Nup_op_PARTNER, 2230, IDC_Nup_op, 2230, IDC_PosterMarginLine, 2240,
    IDC_NupStyle_PARTNER, 2210, IDC_NupStyle, 2210, IDC_INFO_NupStyle, 2220, IDC_BorderLine, 2220,
    IDC_BorderLine_op, 2220, IDC_PREVIEW, DWORD(-1), IDC_SEPARATOR_LINE, DWORD(-1), IDC_DEFAULT, 9510, 0, 0,
};

// A zero ends the list. It names the same controls that Enable disables, so a new editable control
// belongs in both places.
const int kLocked[] = {IDC_PREVIEW, IDC_Nup_op_PARTNER, IDC_Nup_op, IDC_PosterMarginLine, IDC_NupStyle_PARTNER,
                       IDC_NupStyle, IDC_BorderLine, IDC_BorderLine_op, IDC_DEFAULT, 0};

const PopupTraceControl kTrace[] = {
    {IDC_Nup_op_PARTNER, kClipText}, {IDC_NupStyle_PARTNER, kClipText}, {IDC_PosterMarginLine, kClipCheck},
    {IDC_BorderLine, kClipCheck},    {IDOK, kClipButton},               {IDCANCEL, kClipButton},
    {IDC_DEFAULT, kClipButton},      {IDHELP, kClipButton},             {0, 0},
};

// The members are initialised by position, so a callback moved or left out shifts the ones behind
// it. Null and 0 hold the places of features this dialog does not use.
const PopupDescriptor kNupStyle = {
    IDD_SET_NUP_STYLE, g_Disp_Dlg_SetNupStyle, kHelp, 2200, kLocked, &g_tooltip, FALSE, "Combination Details Dialog",
    kTrace, nullptr, 0, nullptr, Fill, Enable, Command, Ok, Defaults, nullptr, DrawItem, 32, nullptr, TRUE,
};

}  // namespace

INT_PTR CALLBACK SetNupStyleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kNupStyle, dialog, message, wParam, lParam);
}

namespace {
// The constructor of the global object runs during static initialisation and registers the
// procedure under its name, so no explicit call is needed here.
struct RegisterNupStyle {
  RegisterNupStyle() { RegisterDialogProcedure("SetNupStyleDlgProc", SetNupStyleDlgProc); }
} g_registerNupStyle;
}  // namespace
