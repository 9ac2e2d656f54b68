// "Dlg_PrintPosition" (template 163): where the printed image sits on the sheet, against the top
// edge, centred or against the back edge, with the picture of the chosen position.
#include "commonpagehook.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "ownerdraw.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "printpositionrules.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "textfit.h"
#include "winuser.h"

namespace {

// Its address is stored in the descriptor, which is how the popup frame reaches this dialog's
// tooltip handle.
HWND g_tooltip = nullptr;

// One row ties a radio button to the value stored in the document and to the picture and mask
// shown for it.
struct PositionRadio {
  int control;
  uint8_t value;
  int image, mask;  // the picture of the position
};
// The rows must stay in the order top, centre, back, because PrintPositionFromRadios matches its
// three arguments to them by index.
const PositionRadio kRadios[] = {
    {IDC_PrnPos_TopEdge, PRINT_POSITION_TOP_EDGE, 469, 470},
    {IDC_PrnPos_Center, PRINT_POSITION_CENTER, 1020, 1021},
    {IDC_PrnPos_BackEdge, PRINT_POSITION_BACK_EDGE, 1022, 1023},
};

}  // namespace

// The first checked button wins. With FALSE, TRUE, FALSE the loop stops at index 1 and gives
// PRINT_POSITION_CENTER; with none checked the result is FALSE and *value is left untouched.
BOOL PrintPositionFromRadios(BOOL top, BOOL centre, BOOL back, uint8_t* value) {
  const BOOL checked[] = {top, centre, back};
  for (size_t i = 0; i < 3; ++i)
    if (checked[i]) {
      *value = kRadios[i].value;
      return TRUE;
    }
  return FALSE;
}

// Looks the value up in the radio table. For PRINT_POSITION_CENTER it gives image 1020 and mask
// 1021; a value not in the table returns FALSE and leaves both outputs as they were.
BOOL GetPrintPositionPicture(uint8_t value, int* image, int* mask) {
  for (const PositionRadio& r : kRadios)
    if (r.value == value) {
      *image = r.image;
      *mask = r.mask;
      return TRUE;
    }
  return FALSE;
}

namespace {

void StoreFromRadios(HWND dialog, PageContext* context, LONG = 0) {
  DocDMode* doc = GetDocDMode(context);
  // Starting from the stored value means that a dialog with no radio checked leaves the document
  // unchanged.
  uint8_t value = doc->nPrintPosition;
  if (PrintPositionFromRadios(IsDlgButtonChecked(dialog, IDC_PrnPos_TopEdge) == BST_CHECKED,
                              IsDlgButtonChecked(dialog, IDC_PrnPos_Center) == BST_CHECKED,
                              IsDlgButtonChecked(dialog, IDC_PrnPos_BackEdge) == BST_CHECKED, &value))
    doc->nPrintPosition = value;
}

// Exactly the radio of the value is checked; a value without a radio changes nothing.
void ShowRadios(HWND dialog, PageContext* context, LONG = 0) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  BOOL known = FALSE;
  // A first pass only looks for the value, so an unknown one returns before the second pass could
  // clear all three buttons.
  for (const PositionRadio& r : kRadios) known = known || r.value == doc->nPrintPosition;
  if (!known) return;
  for (const PositionRadio& r : kRadios)
    CheckDlgButton(dialog, r.control, r.value == doc->nPrintPosition ? BST_CHECKED : BST_UNCHECKED);
}

void Fill(HWND dialog, PageContext* context) { ShowRadios(dialog, context); }

// The position picture and the direction picture are enabled whatever the document holds.
void Enable(HWND dialog, PageContext*) {
  EnableDlgItemIfShown(dialog, IDC_PrnPos_PICTURE, TRUE);
  EnableDlgItemIfShown(dialog, IDC_PrnPos_DIRECTION, TRUE);
}

// There is nothing to refuse here: without a checked radio the old position stays, so the result
// is always TRUE.
BOOL Ok(HWND dialog, PageContext* context) {
  StoreFromRadios(dialog, context);
  return TRUE;
}

// The document takes the default position and the picture is invalidated, since DrawItem reads the
// position from the document at paint time. The radios are not set here.
void Defaults(HWND dialog, PageContext* context, const DocDMode* defaults) {
  GetDocDMode(context)->nPrintPosition = defaults->nPrintPosition;
  InvalidateRect(GetDlgItem(dialog, IDC_PrnPos_PICTURE), nullptr, TRUE);
}

// Command needs the descriptor before its definition, which in turn refers to Command.
extern const PopupDescriptor kPrintPosition;

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  const int id = LOWORD(wParam);
  if (id != IDC_PrnPos_TopEdge && id != IDC_PrnPos_Center && id != IDC_PrnPos_BackEdge) return FALSE;
  DocDMode* doc = GetDocDMode(context);
  // The click belongs to this dialog even when there is no document to change, so it is reported
  // as handled.
  if (!doc) return TRUE;
  // The field is passed with its size, together with the callbacks that store the radios into it
  // and show it again.
  RunPopupChange(kPrintPosition, dialog, context, id, &doc->nPrintPosition, sizeof doc->nPrintPosition,
                 StoreFromRadios, ShowRadios);
  // The stored value may differ from the clicked radio once the change has run, so the radios are
  // set from the document before both pictures are invalidated.
  ShowRadios(dialog, context);
  InvalidateRect(GetDlgItem(dialog, IDC_PrnPos_PICTURE), nullptr, TRUE);
  InvalidatePreviewPane(dialog);
  return TRUE;
}

BOOL DrawItem(HWND, PageContext* context, const DRAWITEMSTRUCT* item) {
  if (item->CtlID == IDC_HINT_IMAGE) {
    // The hint image is drawn with a null bitmap, while the direction picture below is fixed and
    // does not depend on the position.
    DrawItemCenteredBitmap(nullptr, item);
    return TRUE;
  }
  if (item->CtlID == IDC_PrnPos_DIRECTION) {
    DrawItemPicture(item, 471, 472, 0);
    return TRUE;
  }
  if (item->CtlID != IDC_PrnPos_PICTURE) return FALSE;
  // Without a document, or with a position missing from the table, nothing is drawn, yet the item
  // still counts as handled.
  int image = 0, mask = 0;
  if (const DocDMode* doc = GetDocDMode(context))
    if (GetPrintPositionPicture(doc->nPrintPosition, &image, &mask)) DrawItemPicture(item, image, mask, 0);
  return TRUE;
}

// Control id and help topic alternate up to the closing pair of zeros; the pictures, hint and
// separator carry DWORD(-1) for no help.
const DWORD kHelp[] = {
    IDC_INFO_PrnPos_TopEdge, 9310, IDC_PrnPos_TopEdge, 9310, IDC_PrnPos_Center, 9310, IDC_PrnPos_BackEdge, 9310,
    IDC_DEFAULT, 9510, IDC_PrintPosition_PARTNER, DWORD(-1), IDC_PrnPos_DIRECTION, DWORD(-1), IDC_PrnPos_PICTURE,
    DWORD(-1), IDC_HINT_IMAGE, DWORD(-1), IDC_HINT_TEXT, DWORD(-1), IDC_SEPARATOR_LINE, DWORD(-1), 0, 0,
};

// The zero at the end closes the list, so new controls go before it.
const int kLocked[] = {IDC_PrnPos_TopEdge, IDC_PrnPos_Center, IDC_PrnPos_BackEdge, IDC_PrintPosition_PARTNER,
                       IDC_DEFAULT, 0};

const PopupTraceControl kTrace[] = {
    {IDC_PrnPos_TopEdge, kClipRadio}, {IDC_PrnPos_Center, kClipRadio}, {IDC_PrnPos_BackEdge, kClipRadio},
    {IDC_PrintPosition_PARTNER, kClipText}, {IDOK, kClipButton}, {IDCANCEL, kClipButton},
    {IDC_DEFAULT, kClipButton}, {IDHELP, kClipButton}, {0, 0},
};

// Initialised by position; the members after DrawItem are not given and therefore become zero or
// null.
const PopupDescriptor kPrintPosition = {
    IDD_PRINT_POSITION, g_Disp_Dlg_PrintPosition, kHelp, 9300, kLocked, &g_tooltip, FALSE,
    "Print Position Settings Dialog", kTrace, nullptr, 0, nullptr, Fill, Enable, Command, Ok, Defaults, nullptr,
    DrawItem,
};

}  // namespace

INT_PTR CALLBACK PrintPositionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kPrintPosition, dialog, message, wParam, lParam);
}

namespace {
// Registration happens when the global object is constructed, before any code looks the procedure
// up by name at run time.
struct RegisterPrintPosition {
  RegisterPrintPosition() { RegisterDialogProcedure("PrintPositionDlgProc", PrintPositionDlgProc); }
} g_registerPrintPosition;
}  // namespace
