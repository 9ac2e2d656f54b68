// The copy-protect pattern dialog (198), for models whose copy-protect dialog type is 3: only
// the stamp text (2129) and the background pattern (2155), kept in the sheet's dialog backup for
// Cancel. The two combos go through the change rules without a tool-tip window.
#include "combofillers.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "doconstraints.h"
#include "dlglaunch.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "stampfamily.h"
#include "winuser.h"

namespace {

// Row height for the stamp text combo; the pattern combo is measured on its own in the dialog
// procedure.
constexpr int kStampTextItemHeight = 16;

const DWORD kHelp198[] = {IDC_CPE_String_PARTNER, 4731, IDC_CPE_String_op, 4731, IDC_CPE_CP_Pattern_PARTNER, 4920,
                          IDC_CPE_CP_Pattern, 4920, IDC_DEFAULT, 9510, 0, 0};
// The controls the popup frame is given as its locked set, ended by a 0 that must stay last.
const int kLocked198[] = {IDC_CPE_String_PARTNER, IDC_CPE_String_op, IDC_CPE_CP_Pattern_PARTNER, IDC_CPE_CP_Pattern,
                          IDC_DEFAULT, 0};

void FillLists(HWND dialog, PageContext* context) {
  FillInvalidCopyCombo(dialog, context);
  FillCopyProtectPatternCombo(dialog, context);
}

// Selects from the document, so it relies on FillLists having built the rows.
void SelectBoth(HWND dialog, PageContext* context) {
  SelectInvalidCopyComboEntry(dialog, context);
  SelectCopyProtectPatternComboEntry(dialog, context);
}

// Store callback for RunPopupChange. Command passes only the two combos, so anything but the stamp
// text means the pattern.
void StoreChoice(HWND dialog, PageContext* context, LONG control) {
  if (control == IDC_CPE_String_op)
    StoreInvalidCopyComboSelection(dialog, context);
  else
    StoreCopyProtectPatternComboSelection(dialog, context);
}
// The opposite direction of StoreChoice, setting the one combo from the document again.
void ShowChoice(HWND dialog, PageContext* context, LONG control) {
  if (control == IDC_CPE_String_op)
    SelectInvalidCopyComboEntry(dialog, context);
  else
    SelectCopyProtectPatternComboEntry(dialog, context);
}

// Declared early because the two depend on each other: Descriptor needs this function's address,
// and its body needs the finished kPattern.
BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM);

// Serves as the frame's cross-check. It stores both combos once more and raises no objection, so
// it returns TRUE in every case.
BOOL Ok(HWND dialog, PageContext* context) {
  // An empty selection leaves its fields as they are.
  StoreInvalidCopyComboSelection(dialog, context);
  StoreCopyProtectPatternComboSelection(dialog, context);
  return TRUE;
}

// Resets the four fields behind the two combos and leaves the rest of the document alone. It does
// not touch the controls.
void Defaults(HWND, PageContext* context, const DocDMode* d) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  doc->nStampType = d->nStampType;
  doc->nFixedStamp = d->nFixedStamp;
  doc->nRecordStamp = d->nRecordStamp;
  doc->nBackPattern = d->nBackPattern;
}

BOOL Draw(HWND, PageContext*, const DRAWITEMSTRUCT* item) {
  if (item->CtlID == static_cast<UINT>(IDC_CPE_CP_Pattern)) {
    DrawCopyProtectPatternItem(item);
    return TRUE;
  }
  if (item->CtlID == static_cast<UINT>(IDC_CPE_String_op)) {
    DrawStampTextItem(item);
    return TRUE;
  }
  return FALSE;
}

// Collects what the shared popup frame needs to run this dialog: its texts, help, locked controls
// and the handlers above.
PopupDescriptor Descriptor() {
  PopupDescriptor d{};
  d.dialogId = IDD_COPY_PROTECT_EDIT_2;
  d.texts = g_Disp_Dlg_CopyProtectEdit_2;
  d.help = kHelp198;
  d.helpContext = 4700;
  d.locked = kLocked198;
  d.preprocess = TRUE;
  d.hide = FillLists;  // the lists are filled before the opening constraint pass
  d.fill = SelectBoth;
  d.command = Command;
  d.crossCheck = Ok;
  d.defaults = Defaults;
  d.drawItem = Draw;
  d.itemHeight = kStampTextItemHeight;
  return d;
}
// Built once during static initialisation and then shared by the change rule and the dialog
// procedure.
const PopupDescriptor kPattern = Descriptor();

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  // Only a settled combo choice is handled here; other notifications are returned to the caller as
  // not dealt with.
  if (HIWORD(wParam) != CBN_SELENDOK) return FALSE;
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  if (id == IDC_CPE_String_op) {
    // The roll-back puts back the stamp's type and both of its numbers.
    RunPopupChange(kPattern, dialog, context, id, &doc->nStampType, 3, StoreChoice, ShowChoice);
    return TRUE;
  }
  if (id == IDC_CPE_CP_Pattern) {
    // One byte is enough for the roll-back, as the pattern is a single field without companion
    // numbers.
    RunPopupChange(kPattern, dialog, context, id, &doc->nBackPattern, 1, StoreChoice, ShowChoice);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK CopyProtectPatternDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The frame's descriptor holds just one row height, 16, which suits the stamp text. The pattern
  // rows are therefore measured here, before the frame sees the message.
  if (message == WM_MEASUREITEM && lParam) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item->CtlID == static_cast<UINT>(IDC_CPE_CP_Pattern)) {
      INT_PTR answer = 0;
      // This path returns without reaching RunPopupProcedure, so the device hook has to be called
      // here to get its chance first.
      if (RunPopupDeviceHook(IDD_COPY_PROTECT_EDIT_2, dialog, message, wParam, lParam, &answer)) return answer;
      MeasureCopyProtectPatternItem(item);
      return TRUE;
    }
  }
  return RunPopupProcedure(kPattern, dialog, message, wParam, lParam);
}

namespace {
// The constructor of the static object registers the procedure under its name while the module is
// being initialised, so no explicit call is needed.
struct RegisterPattern {
  RegisterPattern() { RegisterDialogProcedure("CopyProtectPatternDlgProc", CopyProtectPatternDlgProc); }
} g_registerPattern;
}  // namespace
