// The parts the image-shift dialogs share.
#include <initializer_list>
#include "imgshiftshared.h"

#include "infoicons.h"

#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "doconstraints.h"
#include "qxvlibws_ids.h"
#include "ruleapply.h"
#include "sheetdata.h"
#include "textfit.h"
#include "units.h"
#include "winuser.h"

// Keeps the radio pairs, back-side auto box, enable states and unit of the image-shift dialogs in
// step with the DocDMode settings reached through the page context. One table of radio pairs ties
// two buttons to one settings byte, and painting, storing and change handling all look it up.
// Clicks on a pair or the auto box go to RunPopupChange with a store and a show callback, while a
// unit switch runs its own sequence because the edits must be read and redrawn around it. The
// feature record decides which optional controls are hidden and which defaults are copied. The
// control tables here end in a zero entry.
const int kImgShiftLocked[] = {
    IDC_ImgShiftMFP_Setup_PARTNER, IDC_ImgShiftMFP_Driver, IDC_ImgShiftMFP_Printer, IDC_UserPaper_Unit_PARTNER,
    IDC_UserPaper_MM, IDC_UserPaper_Inch, IDC_ImgShiftMFP_FrontH_op_PARTNER, IDC_ImgShiftMFP_FrontL,
    IDC_ImgShiftMFP_FrontR, IDC_ImgShiftMFP_FrontH, IDC_ImgShiftMFP_FrontH_PARTNER, IDC_ImgShiftMFP_FrontH_PARTNER2,
    IDC_ImgShiftMFP_FrontT, IDC_ImgShiftMFP_FrontB, IDC_ImgShiftMFP_FrontV, IDC_ImgShiftMFP_FrontV_PARTNER,
    IDC_ImgShiftMFP_FrontV_PARTNER2, IDC_ImgShiftMFP_FrontI_PARTNER, IDC_ImgShiftMFP_FrontI,
    IDC_ImgShiftMFP_FrontI_PARTNER2, IDC_ImgShiftMFP_FrontI_PARTNER3, IDC_ImgShiftMFP_FrontO_PARTNER,
    IDC_ImgShiftMFP_FrontO, IDC_ImgShiftMFP_FrontO_PARTNER2, IDC_ImgShiftMFP_FrontO_PARTNER3, IDC_ImgShiftMFP_BackL,
    IDC_ImgShiftMFP_BackR, IDC_ImgShiftMFP_BackH, IDC_ImgShiftMFP_BackH_PARTNER, IDC_ImgShiftMFP_BackH_PARTNER2,
    IDC_ImgShiftMFP_BackT, IDC_ImgShiftMFP_BackB, IDC_ImgShiftMFP_BackV, IDC_ImgShiftMFP_BackV_PARTNER,
    IDC_ImgShiftMFP_BackV_PARTNER2, IDC_ImgShiftMFP_BackI_PARTNER, IDC_ImgShiftMFP_BackI,
    IDC_ImgShiftMFP_BackI_PARTNER2, IDC_ImgShiftMFP_BackI_PARTNER3, IDC_ImgShiftMFP_BackO_PARTNER,
    IDC_ImgShiftMFP_BackO, IDC_ImgShiftMFP_BackO_PARTNER2, IDC_ImgShiftMFP_BackO_PARTNER3, IDC_ImgShiftMFP_Auto,
    IDC_DEFAULT, 0,
};

const char kImgShiftTraceName[] = "Image Shift Settings Dialog";

// Pairs each control with the kind of control it is. The row of zeros closes the table, so new
// rows go before it.
const PopupTraceControl kImgShiftTrace[] = {
    {IDC_ImgShiftMFP_Setup_PARTNER, kClipGroup}, {IDC_ImgShiftMFP_Driver, kClipRadio},
    {IDC_ImgShiftMFP_Printer, kClipRadio}, {IDC_ImgShiftMFP_FrontH_op_PARTNER, kClipGroup},
    {IDC_ImgShiftMFP_FrontL, kClipRadio}, {IDC_ImgShiftMFP_FrontR, kClipRadio},
    {IDC_ImgShiftMFP_FrontH_PARTNER2, kClipText}, {IDC_ImgShiftMFP_FrontT, kClipRadio},
    {IDC_ImgShiftMFP_FrontB, kClipRadio}, {IDC_ImgShiftMFP_FrontV_PARTNER2, kClipText},
    {IDC_ImgShiftMFP_FrontI_PARTNER, kClipText}, {IDC_ImgShiftMFP_FrontI_PARTNER3, kClipText},
    {IDC_ImgShiftMFP_FrontO_PARTNER, kClipText}, {IDC_ImgShiftMFP_FrontO_PARTNER3, kClipText},
    {IDC_ImgShiftMFP_BackH_op_PARTNER, kClipGroup}, {IDC_ImgShiftMFP_BackL, kClipRadio},
    {IDC_ImgShiftMFP_BackR, kClipRadio}, {IDC_ImgShiftMFP_BackH_PARTNER2, kClipText},
    {IDC_ImgShiftMFP_BackT, kClipRadio}, {IDC_ImgShiftMFP_BackB, kClipRadio},
    {IDC_ImgShiftMFP_BackV_PARTNER2, kClipText}, {IDC_ImgShiftMFP_BackI_PARTNER, kClipText},
    {IDC_ImgShiftMFP_BackI_PARTNER3, kClipText}, {IDC_ImgShiftMFP_BackO_PARTNER, kClipText},
    {IDC_ImgShiftMFP_BackO_PARTNER3, kClipText}, {IDC_ImgShiftMFP_Auto, kClipCheck},
    {IDC_UserPaper_Unit_PARTNER, kClipGroup}, {IDC_UserPaper_MM, kClipRadio}, {IDC_UserPaper_Inch, kClipRadio},
    {IDOK, kClipButton}, {IDCANCEL, kClipButton}, {IDC_DEFAULT, kClipButton}, {IDHELP, kClipButton}, {0, 0},
};

namespace {

// Without a dialog record this hands back a zero-filled one, so callers can test switches without
// a null check and every optional feature reads as absent. The fallback is static because a
// reference to it is returned.
const FeatureRecord& Record() {
  static const FeatureRecord none{};
  const FeatureRecord* r = DialogRecord();
  return r ? *r : none;
}

void HideAll(HWND dialog, std::initializer_list<int> ids) {
  for (int id : ids) ShowDlgItem(dialog, id, FALSE);
}

void EnableAll(HWND dialog, std::initializer_list<int> ids, BOOL on) {
  for (int id : ids) EnableDlgItemIfShown(dialog, id, on);
}

// An edit whose feature a rule may have locked, with its companions taking its state.
void EnableLockable(HWND dialog, LONG dialogId, int edit, std::initializer_list<int> companions, BOOL allow) {
  // The lock is looked up by dialog id and edit id, and the labels follow the edit. With allow
  // TRUE and the lock set, the edit and its companions are all disabled together.
  const BOOL on = allow && !GetItemLockFlag(dialogId, edit);
  EnableDlgItemIfShown(dialog, edit, on);
  EnableAll(dialog, companions, on);
}

// A radio pair: the field it shows, the value of its second radio.
struct RadioPair {
  // The field is reached through a function instead of a stored pointer, because the DocDMode is
  // only known when a handler runs.
  int first, second;
  uint8_t* (*field)(DocDMode* doc);
};
// In each row the first radio stands for 0 and the second for 1, so swapping the two ids would
// invert the stored setting. The lambdas capture nothing, which lets them convert to the plain
// function pointer.
const RadioPair kPairs[] = {
    {IDC_ImgShiftMFP_Driver, IDC_ImgShiftMFP_Printer, [](DocDMode* d) { return &d->nImgShiftSetting; }},
    {IDC_ImgShiftMFP_FrontL, IDC_ImgShiftMFP_FrontR, [](DocDMode* d) { return &d->ImgShiftFronSide.byHShift; }},
    {IDC_ImgShiftMFP_FrontT, IDC_ImgShiftMFP_FrontB, [](DocDMode* d) { return &d->ImgShiftFronSide.byVShift; }},
    {IDC_ImgShiftMFP_BackL, IDC_ImgShiftMFP_BackR, [](DocDMode* d) { return &d->ImgShiftBackSide.byHShift; }},
    {IDC_ImgShiftMFP_BackT, IDC_ImgShiftMFP_BackB, [](DocDMode* d) { return &d->ImgShiftBackSide.byVShift; }},
    {IDC_UserPaper_MM, IDC_UserPaper_Inch, [](DocDMode* d) { return &d->byImageShiftUnit; }},
};

// Either button of a pair finds the same row, so a handler can pass on whichever radio was
// clicked. Other controls give null, which callers have to check.
const RadioPair* PairOf(int control) {
  for (const RadioPair& p : kPairs)
    if (p.first == control || p.second == control) return &p;
  return nullptr;
}

// Sets both buttons explicitly, since CheckDlgButton does not clear the other radio of a group.
// Any nonzero value selects the second one.
void CheckPair(HWND dialog, const RadioPair& p, uint8_t value) {
  CheckDlgButton(dialog, p.first, value ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, p.second, value ? BST_CHECKED : BST_UNCHECKED);
}

void StorePair(HWND dialog, PageContext* context, LONG control) {
  const RadioPair* p = PairOf(control);
  DocDMode* doc = GetDocDMode(context);
  // Only the first radio is tested: checked stores 0, anything else stores 1, including the case
  // where neither button is checked.
  if (p && doc) *p->field(doc) = IsDlgButtonChecked(dialog, p->first) == BST_CHECKED ? 0 : 1;
}
void ShowPair(HWND dialog, PageContext* context, LONG control) {
  const RadioPair* p = PairOf(control);
  DocDMode* doc = GetDocDMode(context);
  if (p && doc) CheckPair(dialog, *p, *p->field(doc));
}

void StoreBackAuto(HWND dialog, PageContext* context, LONG) {
  if (DocDMode* doc = GetDocDMode(context))
    doc->bImgShiftBackAuto = IsDlgButtonChecked(dialog, IDC_ImgShiftMFP_Auto) == BST_CHECKED ? 1 : 0;
}
// Adapts ShowImgShiftBackAuto to the callback signature, whose control argument is not needed for
// a single check box.
void ShowBackAutoCheck(HWND dialog, PageContext* context, LONG) { ShowImgShiftBackAuto(dialog, context); }

LONG Plain(LONG metric) { return ConvertMm10ToInch1000(metric); }

}  // namespace

// Only hides and never shows again, so a control hidden here stays hidden as far as this function
// goes. Each edit goes together with its labels and info icon, so that no stray text is left
// behind.
void HideImgShiftBySwitch(HWND dialog) {
  const FeatureRecord& r = Record();
  if (!r.ImageShift_SwitchSetup)
    HideAll(dialog, {IDC_ImgShiftMFP_Setup_PARTNER, IDC_ImgShiftMFP_Driver, IDC_ImgShiftMFP_Printer});
  if (!r.ImgShiftMFP_FrontO)
    HideAll(dialog, {IDC_ImgShiftMFP_FrontO_PARTNER, IDC_ImgShiftMFP_FrontO, IDC_ImgShiftMFP_FrontO_PARTNER2,
                     IDC_ImgShiftMFP_FrontO_PARTNER3, IDC_INFO_ImgShiftMFP_FrontO});
  if (!r.ImgShiftMFP_BackO)
    HideAll(dialog, {IDC_ImgShiftMFP_BackO_PARTNER, IDC_ImgShiftMFP_BackO, IDC_ImgShiftMFP_BackO_PARTNER2,
                     IDC_ImgShiftMFP_BackO_PARTNER3, IDC_INFO_ImgShiftMFP_BackO});
  if (!r.ImgShiftMFP_BackI)
    HideAll(dialog, {IDC_ImgShiftMFP_BackI_PARTNER, IDC_ImgShiftMFP_BackI, IDC_ImgShiftMFP_BackI_PARTNER2,
                     IDC_ImgShiftMFP_BackI_PARTNER3, IDC_INFO_ImgShiftMFP_BackI});
}

void ShowImgShiftRadios(HWND dialog, PageContext* context, BOOL withDirections) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  for (const RadioPair& p : kPairs) {
    // The driver/printer and unit pairs are recognised by their first radio; the other four rows
    // are directions. With withDirections FALSE just those two pairs are painted. A new pair that
    // is not a direction must be added to this test.
    const bool direction = p.first != IDC_ImgShiftMFP_Driver && p.first != IDC_UserPaper_MM;
    if (direction && !withDirections) continue;
    CheckPair(dialog, p, *p.field(doc));
  }
}

void ShowImgShiftBackAuto(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  // With no settings available the box is shown unchecked.
  CheckDlgButton(dialog, IDC_ImgShiftMFP_Auto, doc && doc->bImgShiftBackAuto ? BST_CHECKED : BST_UNCHECKED);
}

// Works from the stored settings, not from the buttons, so a changed setting has to be stored
// before this is called. The setup radios are left alone here, which keeps the way back from
// printer to driver open.
void UpdateImgShiftEnables(HWND dialog, PageContext* context, BOOL pod) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // The id selects whose rule locks are consulted, as both dialogs use the same edit ids.
  const LONG dialogId = pod ? IDD_SET_IMG_SHIFT_POD : IDD_SET_IMG_SHIFT_MFP;
  const BOOL driver = doc->nImgShiftSetting != IMAGE_SHIFT_BY_PRINTER;
  const BOOL simplex = doc->nDuplex == DUPLEX_ONE_SIDED;
  const FeatureRecord& r = Record();
  EnableAll(dialog, {IDC_UserPaper_Unit_PARTNER, IDC_UserPaper_MM, IDC_UserPaper_Inch,
                     IDC_ImgShiftMFP_FrontH_op_PARTNER, IDC_ImgShiftMFP_FrontL, IDC_ImgShiftMFP_FrontR,
                     IDC_ImgShiftMFP_FrontH, IDC_ImgShiftMFP_FrontH_PARTNER, IDC_ImgShiftMFP_FrontH_PARTNER2,
                     IDC_ImgShiftMFP_FrontT, IDC_ImgShiftMFP_FrontB, IDC_ImgShiftMFP_FrontV,
                     IDC_ImgShiftMFP_FrontV_PARTNER, IDC_ImgShiftMFP_FrontV_PARTNER2},
            driver);
  if (pod) EnableAll(dialog, {IDC_ImgShiftPOD_FrontR, IDC_ImgShiftPOD_FrontT}, driver);
  EnableLockable(dialog, dialogId, IDC_ImgShiftMFP_FrontI,
                 {IDC_ImgShiftMFP_FrontI_PARTNER, IDC_ImgShiftMFP_FrontI_PARTNER2, IDC_ImgShiftMFP_FrontI_PARTNER3},
                 driver);
  if (r.ImgShiftMFP_FrontO)
    EnableLockable(dialog, dialogId, IDC_ImgShiftMFP_FrontO,
                   {IDC_ImgShiftMFP_FrontO_PARTNER, IDC_ImgShiftMFP_FrontO_PARTNER2, IDC_ImgShiftMFP_FrontO_PARTNER3},
                   driver);
  // The auto box depends on driver and duplex but not on its own value; if it followed the
  // back-side state below, ticking it would disable it and it could not be unticked.
  EnableDlgItemIfShown(dialog, IDC_ImgShiftMFP_Auto, driver && !simplex);
  // Back-side controls need all three conditions. For example, driver mode with two-sided printing
  // and auto set to 1 leaves the auto box enabled but the back side disabled; clearing auto
  // enables both.
  const BOOL back = driver && !doc->bImgShiftBackAuto && !simplex;
  EnableAll(dialog, {IDC_ImgShiftMFP_BackH_op_PARTNER, IDC_ImgShiftMFP_BackL, IDC_ImgShiftMFP_BackR,
                     IDC_ImgShiftMFP_BackH, IDC_ImgShiftMFP_BackH_PARTNER, IDC_ImgShiftMFP_BackH_PARTNER2,
                     IDC_ImgShiftMFP_BackT, IDC_ImgShiftMFP_BackB, IDC_ImgShiftMFP_BackV,
                     IDC_ImgShiftMFP_BackV_PARTNER, IDC_ImgShiftMFP_BackV_PARTNER2},
            back);
  if (pod) EnableAll(dialog, {IDC_ImgShiftPOD_BackR, IDC_ImgShiftPOD_BackT}, back);
  if (r.ImgShiftMFP_BackI)
    EnableLockable(dialog, dialogId, IDC_ImgShiftMFP_BackI,
                   {IDC_ImgShiftMFP_BackI_PARTNER, IDC_ImgShiftMFP_BackI_PARTNER2, IDC_ImgShiftMFP_BackI_PARTNER3}, back);
  if (r.ImgShiftMFP_BackO)
    EnableLockable(dialog, dialogId, IDC_ImgShiftMFP_BackO,
                   {IDC_ImgShiftMFP_BackO_PARTNER, IDC_ImgShiftMFP_BackO_PARTNER2, IDC_ImgShiftMFP_BackO_PARTNER3}, back);
}

// The pair supplies the address of the byte to change, and StorePair and ShowPair find the same
// pair again from the control id. A control outside the table is ignored.
void RunImgShiftRadioChange(const PopupDescriptor& popup, HWND dialog, PageContext* context, int control) {
  const RadioPair* p = PairOf(control);
  DocDMode* doc = GetDocDMode(context);
  if (!p || !doc) return;
  RunPopupChange(popup, dialog, context, control, p->field(doc), 1, StorePair, ShowPair);
}

void RunImgShiftBackAutoChange(const PopupDescriptor& popup, HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  RunPopupChange(popup, dialog, context, IDC_ImgShiftMFP_Auto, &doc->bImgShiftBackAuto, 1, StoreBackAuto,
                 ShowBackAutoCheck);
}

void RunImgShiftUnitSwitch(const PopupDescriptor& popup, HWND dialog, PageContext* context, int clicked,
                           const ShiftField* fields, int count, const ShiftUnitSwitch* flags) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // Fields the dialog does not have are skipped in both helpers, so one field list can serve
  // dialogs with different controls.
  auto readAll = [&] {
    for (int i = 0; i < count; ++i)
      if (ShiftFieldExists(dialog, fields[i])) ReadShiftField(dialog, context, fields[i], TRUE, flags);
  };
  auto showAll = [&] {
    // The unit is asked for on each call, not captured once, so a switch that was turned down is
    // redrawn in the restored unit.
    const BOOL inch = ShiftShownInch(dialog, context, FALSE);
    for (int i = 0; i < count; ++i)
      if (ShiftFieldExists(dialog, fields[i])) ShowShiftField(dialog, context, fields[i], inch);
  };
  // The edits must be read before the stored unit changes, because their text was still entered
  // under the old one.
  readAll();
  const uint8_t before = doc->byImageShiftUnit;
  doc->byImageShiftUnit =
      IsDlgButtonChecked(dialog, IDC_UserPaper_MM) == BST_CHECKED ? IMAGE_SHIFT_UNIT_MM : IMAGE_SHIFT_UNIT_INCH;
  const LONG answer = DoConstraints(0, dialog, popup.tooltip ? *popup.tooltip : nullptr, clicked, -1, 0);
  // Either of these answers puts back the old unit and repaints the radios. The steps below still
  // run, so ranges and edits are rebuilt for whichever unit is left in force.
  if (answer == 100 || answer == 101) {
    doc->byImageShiftUnit = before;
    ShowPair(dialog, context, IDC_UserPaper_MM);
  }
  DispHintControl(dialog, context, popup.dialogId);
  // Ranges are set for the final unit before the values are shown. The values are then read back
  // from the edits and shown once more, so that the stored numbers and the displayed text agree.
  InitShiftRanges(dialog, context, fields, count, ShiftShownInch(dialog, context, FALSE));
  showAll();
  readAll();
  showAll();
  if (popup.enable) popup.enable(dialog, context);
}

void ReportShiftField(HWND window, PageContext* context, const ShiftField& f, BOOL inch, BOOL pod) {
  const DocDMode* doc = GetDocDMode(context);
  LONG low = 0, high = 0;
  GetShiftFieldRange(f, &low, &high);
  // The old limits are passed by value, so writing the results into the same two variables does
  // not disturb the input.
  ConvertShiftRangeToUnit(inch ? IMAGE_SHIFT_UNIT_INCH : IMAGE_SHIFT_UNIT_MM, &low, &high, low, high);
  BOOL fine = FALSE;
  if (f.kind == ShiftKind::Interval2) {
    // In 0.0001 inch while precision is on, else in the coarse unit.
    fine = pod && inch && ShiftFinePrecision(doc);
    // The comma keeps both divisions under the one condition. Integer division drops the last
    // digit, so a limit of 1234 is reported as 123.
    if (!fine) low /= 10, high /= 10;
  }
  ShowShiftRangeError(window, inch, fine, low, high, inch ? f.inchMessage : f.mmMessage);
  // Sent after the error has been shown, so focus returns to the offending edit. TRUE says that
  // wParam is a window handle; the message also lets the dialog manager keep its default button in
  // order, which SetFocus alone would not.
  SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, f.edit)), TRUE);
}

// Side 0 is the front and side 1 the back. Fields that are not copied keep their present value in
// doc.
void CopyImgShiftDefaults(DocDMode* doc, const DocDMode* defaults, BOOL mfp) {
  if (!doc || !defaults) return;
  const FeatureRecord& r = Record();
  doc->byImageShiftUnit = defaults->byImageShiftUnit;
  doc->nImgShiftSetting = defaults->nImgShiftSetting;
  doc->bImgShiftBackAuto = defaults->bImgShiftBackAuto;
  for (int side = 0; side < 2; ++side) {
    ImgShiftSide& to = side ? doc->ImgShiftBackSide : doc->ImgShiftFronSide;
    const ImgShiftSide& from = side ? defaults->ImgShiftBackSide : defaults->ImgShiftFronSide;
    to.nX = from.nX;
    to.nY = from.nY;
    // Inch values are worked out afresh from the metric default, not taken from the inch defaults,
    // so the two always start as a matching pair. The converted number has to fit in 16 bits.
    to.nX_Inch = static_cast<int16_t>(Plain(from.nX));
    to.nY_Inch = static_cast<int16_t>(Plain(from.nY));
    // The switches matter only for the MFP form: its front inside value is copied regardless, the
    // other three only when their control exists. With BackI at 0, the back interval in doc stays
    // as it was. The other form copies all four.
    const bool inside = !mfp || side == 0 || r.ImgShiftMFP_BackI;
    const bool outside = !mfp || (side == 0 ? r.ImgShiftMFP_FrontO : r.ImgShiftMFP_BackO);
    if (inside) {
      to.nInterval = from.nInterval;
      to.nInterval_Inch = static_cast<int16_t>(Plain(from.nInterval));
    }
    if (outside) {
      to.nOffset = from.nOffset;
      to.nOffset_Inch = static_cast<int16_t>(Plain(from.nOffset));
    }
    // Each form resets only what belongs to it: directions for MFP, the second interval and its
    // precision flag for the other. Directions are thus left untouched when mfp is FALSE.
    if (mfp) {
      to.byHShift = from.byHShift;
      to.byVShift = from.byVShift;
    } else {
      to.nInterval2 = from.nInterval2;
      to.nInterval2_Inch = MetricToInchScaled(from.nInterval2, nullptr);
      to.bImgShiftPOD_Precision = from.bImgShiftPOD_Precision;
    }
  }
}
