// "Dlg_SetImgShiftMFP" (template 136): the image shift of each side as a direction and a
// distance, with the inside and outside distances, the back side that may follow the front and
// the choice of the printer's own setting.
#include <cstring>

#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "imgshiftdialogs.h"
#include "imgshiftfields.h"
#include "imgshiftshared.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "ruleapply.h"
#include "sheetdata.h"
#include "textfit.h"
#include "winuser.h"

namespace {

// File-wide state, so one open dialog at a time can use it. g_tooltip reaches the popup frame by
// address through kMfp, and g_switch is handed to the shared unit switch code when a unit button
// is clicked.
HWND g_tooltip = nullptr;
ShiftUnitSwitch g_switch{};

// Pairs of control id and help id, closed by 0, 0. The partners of a field carry the field's own
// help id, so FrontH and its two partners give 2620. A new control needs its pair before the
// closing zeros.
const DWORD kHelp[] = {
    IDC_ImgShiftMFP_Setup_PARTNER, 2560, IDC_ImgShiftMFP_Driver, 2570, IDC_ImgShiftMFP_Printer, 2580,
    IDC_ImgShiftMFP_FrontH_op_PARTNER, 2590, IDC_ImgShiftMFP_FrontL, 2600, IDC_ImgShiftMFP_BackL, 2600,
    IDC_ImgShiftMFP_FrontR, 2610, IDC_ImgShiftMFP_BackR, 2610, IDC_ImgShiftMFP_FrontH, 2620,
    IDC_ImgShiftMFP_FrontH_PARTNER, 2620, IDC_ImgShiftMFP_FrontH_PARTNER2, 2620, IDC_ImgShiftMFP_FrontT, 2630,
    IDC_ImgShiftMFP_BackT, 2630, IDC_ImgShiftMFP_FrontB, 2640, IDC_ImgShiftMFP_BackB, 2640,
    IDC_ImgShiftMFP_FrontV, 2650, IDC_ImgShiftMFP_FrontV_PARTNER, 2650, IDC_ImgShiftMFP_FrontV_PARTNER2, 2650,
    IDC_ImgShiftMFP_FrontI_PARTNER, 2660, IDC_ImgShiftMFP_FrontI, 2660, IDC_ImgShiftMFP_FrontI_PARTNER2, 2660,
    IDC_ImgShiftMFP_FrontI_PARTNER3, 2660, IDC_ImgShiftMFP_FrontO_PARTNER, 2670, IDC_ImgShiftMFP_FrontO, 2670,
    IDC_ImgShiftMFP_FrontO_PARTNER2, 2670, IDC_ImgShiftMFP_FrontO_PARTNER3, 2670,
    IDC_ImgShiftMFP_BackH_op_PARTNER, 2680, IDC_ImgShiftMFP_BackH, 2690, IDC_ImgShiftMFP_BackH_PARTNER, 2690,
    IDC_ImgShiftMFP_BackH_PARTNER2, 2690, IDC_ImgShiftMFP_BackV, 2450, IDC_ImgShiftMFP_BackV_PARTNER, 2450,
    IDC_ImgShiftMFP_BackV_PARTNER2, 2450, IDC_ImgShiftMFP_BackI_PARTNER, 2710, IDC_ImgShiftMFP_BackI, 2710,
    IDC_ImgShiftMFP_BackI_PARTNER2, 2710, IDC_ImgShiftMFP_BackI_PARTNER3, 2710, IDC_ImgShiftMFP_BackO_PARTNER, 2720,
    IDC_ImgShiftMFP_BackO, 2720, IDC_ImgShiftMFP_BackO_PARTNER2, 2720, IDC_ImgShiftMFP_BackO_PARTNER3, 2720,
    IDC_ImgShiftMFP_Auto, 2700, IDC_UserPaper_Unit_PARTNER, 2460, IDC_UserPaper_MM, 2460, IDC_UserPaper_Inch, 2460,
    IDC_DEFAULT, 9510, 1069, DWORD(-1), 0, 0,
};

void Hide(HWND dialog, PageContext* context) { HideImgShiftBySwitch(dialog); }

void Fill(HWND dialog, PageContext* context) {
  const BOOL inch = ShiftShownInch(dialog, context, FALSE);
  // The 8 is the field count given by hand, here and in the calls below, while the loops take
  // theirs from the array. A change to kMfpShiftFields has to change both.
  SetShiftUpDownRadix(dialog, kMfpShiftFields, 8);
  InitShiftRanges(dialog, context, kMfpShiftFields, 8, inch);
  ShowImgShiftRadios(dialog, context, TRUE);
  // A field whose controls are not in the dialog is passed over. Validate makes the same test, so
  // such a field cannot block OK.
  for (const ShiftField& f : kMfpShiftFields)
    if (ShiftFieldExists(dialog, f)) ShowShiftField(dialog, context, f, inch);
  ShowImgShiftBackAuto(dialog, context);
}

void Enable(HWND dialog, PageContext* context) { UpdateImgShiftEnables(dialog, context, FALSE); }

BOOL Validate(HWND dialog, PageContext* context) {
  const BOOL inch = ShiftShownInch(dialog, context, FALSE);
  for (const ShiftField& f : kMfpShiftFields) {
    if (!ShiftFieldExists(dialog, f)) continue;
    // FALSE asks for the value without clamping, so a number outside the range fails here instead
    // of being pulled to the limit. The first failing field is reported and ends the check.
    if (ReadShiftField(dialog, context, f, FALSE, nullptr)) continue;
    ReportShiftField(dialog, context, f, inch, FALSE);
    return FALSE;
  }
  return TRUE;
}

void Defaults(HWND dialog, PageContext* context, const DocDMode* defaults) {
  CopyImgShiftDefaults(GetDocDMode(context), defaults, TRUE);
  // The id 0 stands for no single control, because the defaults may have changed several front
  // fields at once.
  SyncBackShiftFromFront(dialog, context, 0, ShiftShownInch(dialog, context, FALSE));
}

// Declared ahead because Command passes the table on while the table itself names Command.
extern const PopupDescriptor kMfp;

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  const BOOL inch = ShiftShownInch(dialog, context, FALSE);
  // EN_UPDATE also arrives when code writes an edit's text, so such writes pass through here too.
  // Only a front field is carried to the back, which keeps an update of the back from starting
  // another round.
  if (code == EN_UPDATE) {
    const ShiftField* f = FindShiftField(kMfpShiftFields, 8, id);
    // FindShiftField also finds a field by its up-down control, as Notify needs, so the id must
    // still be compared with the edit.
    if (!f || f->edit != id) return FALSE;
    OnShiftEditUpdate(dialog, context, *f, inch);
    if (!f->back) SyncBackShiftFromFront(dialog, context, id, inch);
    if (id == IDC_ImgShiftMFP_BackH) Enable(dialog, context);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_UserPaper_MM:
    case IDC_UserPaper_Inch:
      RunImgShiftUnitSwitch(kMfp, dialog, context, id, kMfpShiftFields, 8, &g_switch);
      return TRUE;
    case IDC_ImgShiftMFP_Driver:
    case IDC_ImgShiftMFP_Printer:
    case IDC_ImgShiftMFP_FrontL:
    case IDC_ImgShiftMFP_FrontR:
    case IDC_ImgShiftMFP_FrontT:
    case IDC_ImgShiftMFP_FrontB:
    case IDC_ImgShiftMFP_BackL:
    case IDC_ImgShiftMFP_BackR:
    case IDC_ImgShiftMFP_BackT:
    case IDC_ImgShiftMFP_BackB:
      // The radio change runs first, so that the back is synchronised with the new front
      // direction. A back direction has nothing to pass on.
      RunImgShiftRadioChange(kMfp, dialog, context, id);
      if (id == IDC_ImgShiftMFP_FrontL || id == IDC_ImgShiftMFP_FrontR || id == IDC_ImgShiftMFP_FrontT ||
          id == IDC_ImgShiftMFP_FrontB)
        SyncBackShiftFromFront(dialog, context, id, inch);
      return TRUE;
    case IDC_ImgShiftMFP_Auto:
      RunImgShiftBackAutoChange(kMfp, dialog, context);
      SyncBackShiftFromFront(dialog, context, 0, inch);
      return TRUE;
    default: return FALSE;
  }
}

BOOL Notify(HWND dialog, PageContext* context, const NMHDR* header) {
  if (header->code != UDN_DELTAPOS) return FALSE;
  const ShiftField* f = FindShiftField(kMfpShiftFields, 8, GetDlgCtrlID(header->hwndFrom));
  if (!f) return FALSE;
  OnShiftUpDownDelta(dialog, context, *f, reinterpret_cast<const NMUPDOWN*>(header), ShiftShownInch(dialog, context, FALSE));
  // A dialog procedure answers a notification through DWLP_MSGRESULT. For UDN_DELTAPOS, 0 lets the
  // up-down control go on with its change.
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
  return TRUE;
}

void Initialise(HWND dialog, PageContext*) { g_switch = {}; }

// RunPopupProcedure gets this table with each message and reaches the functions above through it.
// The entries are positional, so their order must match PopupDescriptor. This dialog gives no draw
// function.
const PopupDescriptor kMfp = {
    IDD_SET_IMG_SHIFT_MFP, g_Disp_Dlg_SetImgShiftMFP, kHelp, 2391, kImgShiftLocked, &g_tooltip, FALSE,
    kImgShiftTraceName, kImgShiftTrace, nullptr, 0, Hide, Fill, Enable, Command, Validate, Defaults, Notify, nullptr, 0,
    Initialise, FALSE,
};

}  // namespace

INT_PTR CALLBACK ImgShiftMfpDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Cleared before the frame handles the message, so that the first fill cannot meet flags left
  // from an earlier opening.
  if (message == WM_INITDIALOG) g_switch = {};
  return RunPopupProcedure(kMfp, dialog, message, wParam, lParam);
}

namespace {
struct RegisterImgShiftMfp {
  // The constructor runs during static initialisation and makes the procedure known under this
  // name.
  RegisterImgShiftMfp() { RegisterDialogProcedure("SetImgShiftMFPDlgProc", ImgShiftMfpDlgProc); }
} g_registerImgShiftMfp;
}  // namespace
