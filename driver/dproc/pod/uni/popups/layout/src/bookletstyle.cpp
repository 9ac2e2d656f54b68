// "Dlg_SetBookletStyle" (template 134): the booklet binding order offered for the document's
// orientation and the booklet border, with the live page picture in the preview.
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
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
#include "textfit.h"
#include "winuser.h"

namespace {

// Runs a dialog that lets the user pick a booklet order from the table for the document's
// orientation and switch a border on or off, with a picture drawn from the live document. Choices
// are written to the DocDMode block at once, and the preview is invalidated so that DrawItem
// paints the new state. The order combo has its own change routine with a rollback, while the
// border goes through RunPopupChange. ConvertPageBookletOrder is called wherever a new order has
// entered the document, and the controls are shown only after it.
void FillOrders(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  const OptionDisplayTable* table = FindOptionDisplayTable(BookletOrderTableName(doc->nOrientation));
  FillOptionCombo(dialog, IDC_BookletBinding, table ? OptionTableRow(*table, 0) : nullptr);
}

// The unused last parameter has a default, so this serves both as a direct call and as the show
// callback of RunPopupChange.
void ShowValues(HWND dialog, PageContext* context, LONG = 0) {
  const DocDMode* doc = GetDocDMode(context);
  SelectOptionComboValue(dialog, IDC_BookletBinding, doc->nBookletOrder);
  CheckDlgButton(dialog, IDC_BookletBorder, doc->bBookletBorder ? BST_CHECKED : BST_UNCHECKED);
}

void Fill(HWND dialog, PageContext* context) {
  if (!GetDocDMode(context)) return;
  // The list has to exist before a row can be selected, and the selection follows the conversion
  // so that it shows the order the document then holds.
  FillOrders(dialog, context);
  ConvertPageBookletOrder(context);
  ShowValues(dialog, context);
}

// Asks for repainting without erasing the background, which avoids flicker; the drawing itself
// happens later in DrawItem.
void RedrawPreview(HWND dialog) { InvalidateRect(GetDlgItem(dialog, IDC_PREVIEW), nullptr, FALSE); }

void Enable(HWND dialog, PageContext*) { RedrawPreview(dialog); }

// FALSE means that no order was stored; Ok relies on this result to refuse.
BOOL StoreOrder(HWND dialog, PageContext* context) {
  return StoreSelectedOptionValue(dialog, IDC_BookletBinding, &GetDocDMode(context)->nBookletOrder);
}

void StoreBorder(HWND dialog, PageContext* context, LONG = 0) {
  GetDocDMode(context)->bBookletBorder = IsDlgButtonChecked(dialog, IDC_BookletBorder) == BST_CHECKED ? 1 : 0;
}

// Stores the new order before the constraints run, so they judge the document as it would become.
// The former value is kept for the way back.
void OrderChanged(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const uint8_t kept = doc->nBookletOrder;
  StoreOrder(dialog, context);
  ConvertPageBookletOrder(context);
  const LONG answer = DoConstraints(0, dialog, nullptr, IDC_BookletBinding, -1, 0);
  // Either answer restores the former order, and the combo has to be set back with it.
  if (answer == 100 || answer == 101) {
    doc->nBookletOrder = kept;
    ShowValues(dialog, context);
  }
  DispHintControl(dialog, context, IDD_SET_BOOKLET_STYLE);
  // Compared with the kept value, so a refused change, or choosing the same order again, causes no
  // second conversion.
  if (doc->nBookletOrder != kept) ConvertPageBookletOrder(context);
  RedrawPreview(dialog);
}

extern const PopupDescriptor kBookletStyle;

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // CBN_SELENDOK comes when a selection is accepted; one that is abandoned sends CBN_SELENDCANCEL
  // and changes nothing here.
  if (id == IDC_BookletBinding && code == CBN_SELENDOK) {
    OrderChanged(dialog, context);
    return TRUE;
  }
  if (id == IDC_BookletBorder && code == BN_CLICKED) {
    RunPopupChange(kBookletStyle, dialog, context, id, &doc->bBookletBorder, 1, StoreBorder, ShowValues);
    return TRUE;
  }
  return FALSE;
}

BOOL Ok(HWND dialog, PageContext* context) {
  // Without a stored order the focus goes to the combo and the border is left unread.
  if (!StoreOrder(dialog, context)) {
    SetDlgItemFocus(dialog, IDC_BookletBinding);
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
    return FALSE;
  }
  StoreBorder(dialog, context);
  return TRUE;
}

void Defaults(HWND, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = GetDocDMode(context);
  const uint8_t before = doc->nBookletOrder;
  doc->nBookletOrder = defaults->nBookletOrder;
  // The conversion runs only for an order that really changed. Controls are not touched here.
  if (doc->nBookletOrder != before) ConvertPageBookletOrder(context);
  doc->bBookletBorder = defaults->bBookletBorder;
}

BOOL DrawItem(HWND dialog, PageContext* context, const DRAWITEMSTRUCT* item) {
  if (item->CtlID == IDC_PREVIEW) {
    // The booklet is the Layout page's own picture.
    PaintLiveStylePreview(101, dialog, item, context);
    return TRUE;
  }
  if (item->CtlID != IDC_BookletBinding) return FALSE;
  // The item data of a combo row is read as a pointer to its OptionEntry. It may be null, and then
  // the row is drawn without a name.
  auto* row = reinterpret_cast<OptionEntry*>(item->itemData);
  DrawLayoutComboItem(item, {6050, 6051, 0}, FALSE, row ? OptionRowName(row) : nullptr);
  return TRUE;
}

const DWORD kHelp[] = {
    IDC_PREVIEW, DWORD(-1), IDC_BookletBinding_GROUP, 2810, IDC_BookletBinding_PARTNER, 2810, IDC_BookletBinding, 2810,
    IDC_BookletBorder, 2820, IDC_SEPARATOR_LINE, DWORD(-1), IDC_DEFAULT, 9510, 0, 0,
};

const int kLocked[] = {IDC_PREVIEW, IDC_BookletBinding_PARTNER, IDC_BookletBinding, IDC_BookletBorder, IDC_DEFAULT, 0};

const PopupTraceControl kTrace[] = {
    {IDC_BookletBinding_PARTNER, kClipText}, {IDC_BookletBorder, kClipCheck}, {IDOK, kClipButton},
    {IDCANCEL, kClipButton},                 {IDC_DEFAULT, kClipButton},      {IDHELP, kClipButton},
    {0, 0},
};

// There is no tooltip window and no notify handler, hence the null entries; OrderChanged likewise
// passes no tooltip to DoConstraints.
const PopupDescriptor kBookletStyle = {
    IDD_SET_BOOKLET_STYLE, g_Disp_Dlg_SetBookletStyle, kHelp, 2800, kLocked, nullptr, FALSE,
    "Combination Details Dialog", kTrace, nullptr, 0, nullptr, Fill, Enable, Command, Ok, Defaults, nullptr, DrawItem,
    32, nullptr, TRUE,
};

}  // namespace

INT_PTR CALLBACK SetBookletStyleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kBookletStyle, dialog, message, wParam, lParam);
}

namespace {
struct RegisterBookletStyle {
  // Registers the procedure under its name from a global object's constructor, before any dialog
  // of this kind can be looked up by that name.
  RegisterBookletStyle() { RegisterDialogProcedure("SetBookletStyleDlgProc", SetBookletStyleDlgProc); }
} g_registerBookletStyle;
}  // namespace
