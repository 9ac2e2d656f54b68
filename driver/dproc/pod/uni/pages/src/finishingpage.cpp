// The Finishing page: staple and its position, punch and its kind, centre staple and fold,
// centre erase, fold and its kind, trim, divided output with its page count, output tray and
// order, pile mode, tandem output, perfect binding with its settings dialog, paper arrangement
// and tab-paper ejection.
#include "pagehelptables.h"
#include "finishingpage.h"

#include <cstring>

#include "commctrl.h"
#include "commonpagehook.h"
#include "coreoptitems.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgutils.h"
#include "docfieldbindings.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "adjusters.h"
#include "easysetgroup.h"
#include "entrypapers.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "finishingavailability.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "mytabservices.h"
#include "optioncombos.h"
#include "ownerdraw.h"
#include "pagepicture.h"
#include "pageadjusters.h"
#include "pageframe.h"
#include "paperprofiles.h"
#include "profilefinishing.h"
#include "printerview.h"
#include "prsht.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "textfit.h"
#include "userregistry.h"
#include "winformat.h"
#include "winuser.h"

namespace {

constexpr LONG kPageId = 110;
constexpr int kTemplate = 202;
// Handled after RunPageProcedure has seen the message, by running InstallTips again for the same
// three combos.
constexpr UINT kReinstallTips = 1125;  // the pages' private message: the drop-list tips again
constexpr int kDivideRangeMessage = 50;

HWND g_tooltip = nullptr;
// Both writers of the count raise this before SetDlgItemInt, because the edit reports its own
// EN_CHANGE for text set by code as well. DivideCountTyped reads the flag to tell such an echo
// from typing.
BOOL g_spinEcho = FALSE;  // the spinner wrote the count into its buddy

// LockPageControls gets this list at the end of initialisation and again at the end of the state
// update. Keep new ids in front of the closing 0.
constexpr int kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1026, 1047, 1029, 1050, 1780, 1781, 1037, 1053,
                           1044, 1182, 1021, 1184, 1186, 1177, 1179, 1142, 1144, 1183, 1055, 2304, 2117, 2118, 3355, 0};
// Pairs of control id and help topic. A topic of DWORD(-1) marks a control without help, and a
// caption usually shares the topic of the control it belongs to, as 1047 does with 1026. The row
// of zeros closes the table.
constexpr HelpContextRow kHelp[] = {
    {1199, DWORD(-1)}, {1235, DWORD(-1)}, {1123, DWORD(-1)}, {1131, 9570},  {1132, 9570},  {1133, 9580},
    {1134, 9590},      {1069, DWORD(-1)}, {1026, 12190},     {1047, 12190}, {1029, 12200}, {1050, 12200},
    {1780, 12210},     {1781, 12215},     {1037, 12220},     {1053, 12220}, {1044, 12240}, {1135, DWORD(-1)},
    {1182, 12250},     {1021, 12260},     {1184, 12260},     {1185, 12260}, {1186, 12270}, {1177, 12280},
    {1179, 12280},     {1142, 12290},     {1144, 12290},     {1183, 12300}, {1055, 12310}, {2304, 12330},
    {2305, 12340},     {1074, DWORD(-1)}, {1015, DWORD(-1)}, {1016, DWORD(-1)}, {1201, 9520}, {3010, 9810},
    {1130, 11000},     {2117, 12320},     {2118, 12320},     {1032, 9510},  {0, 0}};
// Hidden at initialisation unless My Tab's control table accepts them.
constexpr int kMyTabControls[] = {1026, 1047, 2197, 1029, 1050, 2198, 1780, 2200, 1781, 2201, 1037, 1053, 2199,
                                  1044, 2202, 2203, 1182, 1021, 1184, 1185, 1186, 1177, 1179, 2204, 1142, 1144,
                                  2205, 1183, 2207, 1055, 2208, 2304, 2305, 2303, 2117, 2118, 2206, 3355, 3354};
// Used only when the page is hosted on My Tab; the standalone page stores its info icon rectangles
// at that point instead.
constexpr int kHostedCaptions[] = {3355, 0};

// The check boxes and the field each writes.
using CheckBinding = DocCheckBinding;
// These fields are handled as single bytes: ChangeControl keeps one byte and ApplyDefaults copies
// one. A wider field added here would be restored and reset only in part.
constexpr CheckBinding kChecks[] = {
    {1026, offsetof(DocDMode, bStaple)},        {1029, offsetof(DocDMode, bPunch)},
    {1780, offsetof(DocDMode, bCenterStapleFold)}, {1781, offsetof(DocDMode, bCenterErase)},
    {1037, offsetof(DocDMode, bFolding)},       {1044, offsetof(DocDMode, bTrim)},
    {1182, offsetof(DocDMode, bPageLoop)},      {1183, offsetof(DocDMode, bPileMode)},
    {1055, offsetof(DocDMode, bTandem)},        {2304, offsetof(DocDMode, bPerfectBinding)},
    {3355, offsetof(DocDMode, nTabPaperEjection)},
};

// The combos, the field each writes (1 or 2 bytes) and the model's option list.
using ComboBinding = DocComboBinding;
// The third value is the field's width, which decides how many bytes are kept, compared and
// copied. The output tray 1179 is the one two-byte field. ChangeControl keeps the old value in a
// two-byte buffer, so no width here may exceed 2.
constexpr ComboBinding kCombos[] = {
    {1047, offsetof(DocDMode, nStapleMode), 1, [](const FeatureRecord& r) { return OptionRowsHead(r.StapleList); }},
    {1050, offsetof(DocDMode, nPunchNum), 1, [](const FeatureRecord& r) { return OptionRowsHead(r.HolePunchList); }},
    {1053, offsetof(DocDMode, nFoldingMode), 1, [](const FeatureRecord& r) { return OptionRowsHead(r.FoldingList); }},
    {1179, offsetof(DocDMode, nOutBin), 2, [](const FeatureRecord& r) { return OptionRowsHead(r.OutputTrayList); }},
    {1144, offsetof(DocDMode, nOutputMode), 1, [](const FeatureRecord& r) { return OptionRowsHead(r.OutputOrderList); }},
    {2118, offsetof(DocDMode, bPaperArrangement), 1, [](const FeatureRecord& r) { return OptionRowsHead(r.PaperArrangementList); }},
};

// The values the page holds on show while a change of these controls waits for its check.
struct HeldValue {
  int control;
  int pictureSlot;      // -1 none
  int printerViewSlot;  // -1 none
};
// A control missing from this table is changed without a held value, since Hold then finds no row.
// Each row fills one slot and leaves the other at -1.
constexpr HeldValue kHeld[] = {
    {1026, PICTURE_OVERRIDE_STAPLE_ON, -1},  {1047, PICTURE_OVERRIDE_STAPLE_MODE, -1},
    {1029, PICTURE_OVERRIDE_PUNCH_ON, -1},   {1050, PICTURE_OVERRIDE_PUNCH_NUMBER, -1},
    {1037, -1, PRINTER_VIEW_OVERRIDE_FOLDING_ON}, {1053, -1, PRINTER_VIEW_OVERRIDE_FOLDING_MODE},
    {1179, -1, PRINTER_VIEW_OVERRIDE_OUT_BIN}, {1780, -1, PRINTER_VIEW_OVERRIDE_CENTER_STAPLE_FOLD},
};

// The fold pictures (image, mask) by fold option number.
struct FoldPicture {
  int option, image, mask;
};
// An option without a row is drawn with the default pair 178 and 180 set in DrawItem. Options 1, 2
// and 17 share one picture, so a picture number does not identify a fold.
constexpr FoldPicture kFoldPictures[] = {
    {1, 1002, 1003},  {2, 1002, 1003},  {3, 988, 979},    {4, 990, 991},    {5, 992, 993},    {6, 994, 995},
    {7, 1004, 1005},  {8, 1006, 999},   {9, 980, 981},    {10, 982, 983},   {11, 984, 985},   {12, 986, 987},
    {13, 998, 989},   {14, 1000, 1001}, {15, 996, 997},   {16, 1141, 1142}, {17, 1002, 1003},
};

// Moves a spinner without its buddy's echo coming back as a typed change.
void SetSpinQuietly(HWND window, int spin, LONG value) { SetSpinWithEcho(window, spin, value, &g_spinEcho); }

// Falls back to an empty static record when the dialog has none, so callers can read fields
// without testing a pointer. Features then read as absent and the controls that depend on them are
// hidden.
const FeatureRecord& Record() {
  static const FeatureRecord none{};
  const FeatureRecord* record = DialogRecord();
  return record ? *record : none;
}
// Returns null when there is no record, unlike Record, so the caller has to test it. Writes go
// into the dialog's shared record, not into a copy.
FeatureRecord* MutableRecord() { return const_cast<FeatureRecord*>(DialogRecord()); }

// A null result means that the id belongs to no check box of this page. Command and ChangeControl
// rely on that to sort the ids.
const CheckBinding* FindCheck(LONG control) { return FindDocBinding(kChecks, control); }
const ComboBinding* FindCombo(LONG control) { return FindDocBinding(kCombos, control); }

void ShowCheck(HWND window, PageContext* context, LONG control) { ShowBoundCheck(window, context, FindCheck(control)); }
void StoreCheck(HWND window, PageContext* context, LONG control) { StoreBoundCheck(window, context, FindCheck(control)); }

void FillCombo(HWND window, int control) { FillBoundCombo(window, FindCombo(control), Record()); }
void SelectCombo(HWND window, PageContext* context, LONG control) {
  SelectBoundCombo(window, context, FindCombo(control));
}
// FALSE when the combo has no selection.
BOOL StoreCombo(HWND window, PageContext* context, LONG control) {
  return StoreBoundCombo(window, context, FindCombo(control));
}
void StoreComboChange(HWND window, PageContext* context, LONG control) { StoreCombo(window, context, control); }

// Called after DoConstraints, so the marks follow the values the constraints have settled. Callers
// pass 0 when no single control was the cause, as on activation or after Default.
void MarkPositions(HWND window, PageContext* context, LONG control) {
  UpdateStaplePunchPositionNames(window, context, control);
}

// Sets or releases the overrides of one control. ChangeControl holds the old value before it
// stores the new one and releases it with FALSE after the check, so the two calls must stay paired
// on every path between them.
void Hold(PageContext* context, LONG control, BOOL set, LONG value) {
  for (const HeldValue& h : kHeld) {
    if (h.control != control) continue;
    if (h.pictureSlot >= 0) SetPictureOverride(context, static_cast<PictureOverride>(h.pictureSlot), set, value);
    if (h.printerViewSlot >= 0)
      SetPrinterViewOverride(context, static_cast<PrinterViewOverride>(h.printerViewSlot), set, value);
  }
}

void ShowDivideCount(HWND window, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc || !GetDlgItem(window, IDC_DivideFinish)) return;
  // SetDlgItemInt triggers EN_CHANGE during the call. With the flag up, DivideCountTyped leaves
  // the spinner alone; the spinner is then set explicitly below. The flag is lowered here too, in
  // case no notification came.
  g_spinEcho = TRUE;
  SetDlgItemInt(window, IDC_DivideFinish, static_cast<UINT>(doc->nPageLoopNum), TRUE);
  g_spinEcho = FALSE;
  SetSpinQuietly(window, IDC_DivideFinish_PARTNER2, doc->nPageLoopNum);
}

// Both limits are included. The same test guards the storing of a typed count and the reset of an
// unused one.
BOOL DivideCountInRange(LONG value) { return value >= GetDivideFinishMin() && value <= GetDivideFinishMax(); }

// Declared ahead because RunActivationSteps reads the descriptor, while its definition needs the
// callbacks that stand below.
extern const PageDescriptor kFinishingPage;

// The divided-output count goes back to the default when it lies outside its limits and
// neither staple nor divided output needs it.
void ResetDivideCountIfUnused(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  // A count out of range is left alone while stapling or divided output is on. With both off and
  // limits of, say, 2 to 999, a stored 0 is replaced by the default but a stored 5 stays, even if
  // the default differs.
  if (!doc || !defaults || doc->bStaple || doc->bPageLoop || DivideCountInRange(doc->nPageLoopNum)) return;
  doc->nPageLoopNum = defaults->nPageLoopNum;
  ShowDivideCount(window, context);
  // The new count has to pass the constraints before marks and hints are refreshed, since those
  // are drawn from the settled document.
  DoConstraints(0, window, g_tooltip, 0, -1, 0);
  MarkPositions(window, context, 0);
  DispHintControl(window, context, kPageId);
  NotifyPageChanged(window, context);
  MarkEasySetChanged(window, doc);
}

// Common path for a click on a bound check box or a choice in a bound combo. The old value is held
// for the preview, the new one stored and checked, and the old bytes put back if the check refuses
// it. Ids bound to neither table are ignored.
void ChangeControl(HWND window, PageContext* context, LONG control) {
  const CheckBinding* check = FindCheck(control);
  const ComboBinding* combo = check ? nullptr : FindCombo(control);
  BYTE* field = check ? DocFieldAt(context, check->offset) : combo ? DocFieldAt(context, combo->offset) : nullptr;
  if (!field) return;
  const size_t bytes = check ? 1 : combo->bytes;
  // Must come before the store, as the value read here is the old one. The pictures then keep
  // showing it while DoConstraints is still deciding.
  Hold(context, control, TRUE, ReadDocField(field, bytes));
  // The change protocol with the position marks of the changed control between the check and
  // the hints: the marks follow the accepted value.
  BYTE kept[2];
  // Raw bytes are kept rather than a converted value, so one copy serves one-byte and two-byte
  // fields, and the comparison further down needs no knowledge of the type.
  std::memcpy(kept, field, bytes);
  if (check)
    StoreCheck(window, context, control);
  else
    StoreComboChange(window, context, control);
  const LONG answer = DoConstraints(0, window, g_tooltip, control, -1, 0);
  MarkPositions(window, context, control);
  // Both answers undo the change: the field gets its old bytes back and the control is redrawn
  // from the field, because the user's click has already altered what it shows.
  if (answer == 100 || answer == 101) {
    std::memcpy(field, kept, bytes);
    if (check)
      ShowCheck(window, context, control);
    else
      SelectCombo(window, context, control);
  }
  // The hold ends only after a refused value has been rolled back, so the preview never shows the
  // refused one in between.
  Hold(context, control, FALSE, 0);
  DispHintControl(window, context, kPageId);
  // Compares after the check and a possible rollback. Switching stapling from 0 to 1 with an
  // answer of 100 ends at 0 again, so the sheet is not told of a change; choosing the entry
  // already selected has the same result.
  if (std::memcmp(kept, field, bytes) != 0) {
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, GetDocDMode(context));
  }
  UpdateFinishingControlStates(window, context);
  // Stapling and divided output are the two flags that keep an out-of-range count alive, so
  // switching either one may be the moment when the count is no longer needed.
  if (control == 1026 || control == 1182) ResetDivideCountIfUnused(window, context);
  // When hosted, the preview is redrawn through the top-level window instead of this page's own
  // window.
  InvalidatePreviewPane(IsPageHostedOnMyTab(context) ? GetAncestor(window, GA_ROOT) : window);
}

// The staple and punch conversions of the activation: the sheet is told of a change; the
// easy-set group only while a preset is selected whose first content flag is set.
void ConvertPositions(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // Asked once, before the conversions touch the document, so both of them are judged by the same
  // answer.
  const BOOL markPreset = IsSelectedPresetFirstContentSet(context);
  // Both conversions run, staple first, whatever the first one reports. Joining them with a
  // logical or would skip the punch conversion whenever the staple position had changed.
  BOOL changed[2] = {ConvertPageStaplePosition(context), ConvertPunchPositionForSheet(DialogRecord(), doc)};
  for (BOOL c : changed) {
    if (!c) continue;
    // PSM_CHANGED tells the property sheet that this page has unsaved changes. It may be sent
    // twice, which only marks the page as changed again.
    SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
    if (markPreset) MarkEasySetChanged(window, doc);
  }
}

// Resets the icon flag in the rows of the staple and punch lists. It runs ahead of the activation
// pass, so no mark from an earlier visit survives into the refreshed names.
void ClearPositionMarks() {
  FeatureRecord* record = MutableRecord();
  if (!record) return;
  for (OptionEntry* list : {OptionRowsHead(record->StapleList), OptionRowsHead(record->HolePunchList)})
    for (int i = 0; i < CountOptionRows(list); ++i) OptionRowAt(list, i)->iconShown = 0;
}

void InstallTips(HWND window, PageContext* context) {
  if (IsPageHostedOnMyTab(context)) return;  // hosted: My Tab installs the tips of its copies
  for (int id : {1053, 1179, 1144}) SubclassSheetCombo(context, window, id);
}

// One-time setup of the window: tooltip, count edit and spinner, visibility and locks. Values are
// not shown here; Activate fills the lists and selects the entries.
void Initialise(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  const BOOL hosted = IsPageHostedOnMyTab(context);
  CollectMyTabGroupRects(window, context, kTemplate);
  // The hosted copy must not create its own, because g_tooltip is a single variable and would lose
  // the window created for the standalone page.
  if (!hosted) g_tooltip = CreateToolWnd(window);
  if (hosted)
    FitControlCaptions(window, kHostedCaptions);
  else
    StoreInfoIconRects(window, GetInfoIconTable());
  DispHintControl(window, context, kPageId);
  const LONG low = GetDivideFinishMin(), high = GetDivideFinishMax();
  WCHAR digits[16];
  // The larger limit decides how many characters can be typed. A high limit of 999 is formatted as
  // three digits, so the edit accepts three; the value itself is still checked when it is stored.
  const QxvFormatArg arg = QxvArg(static_cast<int>(high > low ? high : low));
  QxvCheckedFormatW(digits, 16, u"%d", &arg, 1);
  SendDlgItemMessageW(window, IDC_DivideFinish, EM_LIMITTEXT, static_cast<WPARAM>(lstrlenW(digits)), 0);
  SendDlgItemMessageW(window, IDC_DivideFinish_PARTNER2, UDM_SETBUDDY,
                      reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_DivideFinish)), 0);
  SendDlgItemMessageW(window, IDC_DivideFinish_PARTNER2, UDM_SETBASE, 10, 0);
  // The 32-bit range message is used, and SpinnerDelta later reads the same range back to clamp
  // its steps.
  SendDlgItemMessageW(window, IDC_DivideFinish_PARTNER2, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
  FormatDlgItemText(window, IDC_DivideFinish_PARTNER3, static_cast<int>(low), static_cast<int>(high));
  for (int id : kMyTabControls) ShowDlgItem(window, id, IsMyTabControlEnabled(context, id));
  // These two hide a button when the model lacks its feature. The entry name button needs both the
  // entry paper name and perfect binding.
  if (!record.DefMediaType_Finish) ShowDlgItem(window, IDC_DEFAULT_MEDIA_TYPE, FALSE);
  if (!record.EntryPaperName || !record.PerfectBinding) ShowDlgItem(window, IDC_ENTRY_NAME_SELECT, FALSE);
  // The list is emptied before InstallTips runs on activation, so the combos are registered afresh
  // for this window.
  ClearSheetComboSubclassList(context);
  // Comes last, after visibility has been settled.
  LockPageControls(window, context, kLocked);
}

// Lists are filled before values are selected, since a selection needs its row in the combo.
// Everything shown here is read from the document, so constraints and conversions have to be
// finished first.
void FillAndSelect(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  const MyTabContext* mytab = GetMyTabContext(window, context);
  // While either flag bit is set on a hosted page, the fold combo 1053 keeps its rows and only its
  // selection is renewed.
  const bool refreshing = IsPageHostedOnMyTab(context) && mytab && (mytab->nFlags & (2 | 0x10));
  FillCombo(window, 1047);
  FillCombo(window, 1050);
  if (!refreshing) FillCombo(window, 1053);
  FillCombo(window, 1179);
  FillCombo(window, 1144);
  // The paper arrangement list exists only on models with that feature, so filling and selecting
  // are both guarded by the same field.
  if (record.PaperArrangement) FillCombo(window, 2118);
  for (const CheckBinding& c : kChecks) ShowCheck(window, context, c.control);
  for (const ComboBinding& c : kCombos)
    if (c.control != 2118 || record.PaperArrangement) SelectCombo(window, context, c.control);
  ShowDivideCount(window, context);
}

// Brings the document into a consistent state, then shows it. With a My Tab page open the
// adjusters do the first part; otherwise positions are converted before the constraints run, so
// the constraints judge the converted values.
void Activate(HWND window, PageContext* context) {
  if (IsMyTabPageOpen(window)) {
    RunPageAdjusters(window, context, 0x40 | 0x80);
  } else {
    ConvertPositions(window, context);
    DoConstraints(0, window, g_tooltip, 0, -1, 0);
    MarkPositions(window, context, 0);
    DispHintControl(window, context, kPageId);
  }
  FillAndSelect(window, context);
  const MyTabContext* mytab = GetMyTabContext(window, context);
  if (!(IsPageHostedOnMyTab(context) && mytab && (mytab->nFlags & (2 | 0x10)))) InstallTips(window, context);
}

// Reads the divided-output count; a count outside the limits is reported (with messages) and
// not stored. FALSE for a bad count.
BOOL StoreDivideCount(HWND window, PageContext* context, BOOL messages) {
  DocDMode* doc = GetDocDMode(context);
  // An absent or hidden edit counts as success and leaves the stored count alone, so Validate does
  // not stop on a control the user cannot reach.
  if (!doc || !GetDlgItem(window, IDC_DivideFinish) || !IsWindowVisible(GetDlgItem(window, IDC_DivideFinish)))
    return TRUE;
  BOOL ok = FALSE;
  // Read as signed, so a negative entry arrives as negative and fails the range test. Empty or
  // non-numeric text leaves ok at FALSE and counts as bad too.
  const INT value = static_cast<INT>(GetDlgItemInt(window, IDC_DivideFinish, &ok, TRUE));
  if (!ok || !DivideCountInRange(value)) {
    if (messages) {
      ShowTableMessageBox(window, 1, 2, kDivideRangeMessage, MB_ICONWARNING, static_cast<int>(GetDivideFinishMin()),
                          static_cast<int>(GetDivideFinishMax()));
    }
    return FALSE;
  }
  // The field has 16 bits. The range test above is what keeps the narrowing harmless, which
  // requires limits that fit a signed 16-bit number.
  doc->nPageLoopNum = static_cast<int16_t>(value);
  return TRUE;
}

// TRUE means that something was refused: the focus is already on the offending control and nothing
// after it was read. Combos handled before it have been stored by then. FALSE means that
// everything read here was accepted.
BOOL Validate(HWND window, PageContext* context) {
  for (int id : {1047, 1050, 1179, 1144, 1053}) {
    if (!GetDlgItem(window, id) || !IsWindowVisible(GetDlgItem(window, id))) continue;
    if (!StoreCombo(window, context, id)) {
      SetDlgItemFocus(window, id);
      return TRUE;
    }
  }
  if (!StoreDivideCount(window, context, TRUE)) {
    SetDlgItemFocus(window, IDC_DivideFinish);
    return TRUE;
  }
  return FALSE;
}

void DivideCountTyped(HWND window, PageContext* context) {
  BOOL ok = FALSE;
  const INT value = static_cast<INT>(GetDlgItemInt(window, IDC_DivideFinish, &ok, TRUE));
  // An echo clears the flag and leaves the spinner as it is; only a typed number moves the
  // spinner. Without this split the two controls would keep setting each other.
  if (g_spinEcho)
    g_spinEcho = FALSE;
  else if (ok)
    SetSpinQuietly(window, IDC_DivideFinish_PARTNER2, value);
  DocDMode* doc = GetDocDMode(context);
  const int16_t before = doc ? doc->nPageLoopNum : 0;
  // Runs for echoes as well, which is how a spinner step reaches the document. No message appears
  // while typing: with a low limit of 10, the 1 on the way to 15 is skipped silently and 15 is
  // then stored.
  StoreDivideCount(window, context, FALSE);
  // Only a real difference is announced. ShowDivideCount writes the number already stored, so its
  // echo ends here without marking the page as changed.
  if (doc && doc->nPageLoopNum != before) {
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, doc);
  }
}

// The full constraint check waits until the focus leaves the edit, because half-typed numbers
// would otherwise trigger it. DivideCountTyped has already stored the count by then if it was in
// range.
void DivideCountLeft(HWND window, PageContext* context) {
  const LONG answer = DoConstraintsEx(0, window, g_tooltip, IDC_DivideFinish, -1, 0, IDC_DivideFinish_PARTNER2);
  MarkPositions(window, context, IDC_DivideFinish);
  // On this answer the focus returns to the edit and the refresh of hints, states and preview is
  // skipped.
  if (answer == 100) {
    SetDlgItemFocus(window, IDC_DivideFinish);
    SetPageDlgResult(window, context, DWLP_MSGRESULT, 1);
    return;
  }
  DispHintControl(window, context, kPageId);
  UpdateFinishingControlStates(window, context);
  InvalidatePreviewPane(window);
}

// Takes over the defaults field by field, only for controls that exist in this window, so settings
// edited elsewhere keep their values. The constraints run once at the end, on the complete set.
void ApplyDefaults(HWND window, PageContext* context) {
  FocusDlgItemIfNeeded(window, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  if (!doc || !defaults) return;
  BOOL changed = FALSE;
  const BYTE* from = reinterpret_cast<const BYTE*>(defaults);
  BYTE* to = reinterpret_cast<BYTE*>(doc);
  for (const CheckBinding& c : kChecks) {
    if (!GetDlgItem(window, c.control) || to[c.offset] == from[c.offset]) continue;
    to[c.offset] = from[c.offset];
    ShowCheck(window, context, c.control);
    changed = TRUE;
  }
  for (const ComboBinding& c : kCombos) {
    if (!GetDlgItem(window, c.control)) continue;
    if (std::memcmp(to + c.offset, from + c.offset, c.bytes) != 0) {
      std::memcpy(to + c.offset, from + c.offset, c.bytes);
      // A staple position or punch kind taken from the defaults is converted for the sheet.
      if (c.control == 1047) ConvertPageStaplePosition(context);
      // The conversion must follow the copy, as it works on the document and not on the defaults.
      if (c.control == 1050) ConvertPunchPositionForSheet(DialogRecord(), doc);
      changed = TRUE;
    }
    // Also when only the combo showed another entry.
    SelectCombo(window, context, c.control);
  }
  if (GetDlgItem(window, IDC_DivideFinish) && doc->nPageLoopNum != defaults->nPageLoopNum) {
    doc->nPageLoopNum = defaults->nPageLoopNum;
    changed = TRUE;
  }
  // Done even if the stored count already equals the default: the edit may still show a rejected
  // number such as an out-of-range one, and this puts the stored value back.
  ShowDivideCount(window, context);
  if (changed) {
    DoConstraints(0, window, g_tooltip, 0, -1, 0);
    MarkPositions(window, context, 0);
    DispHintControl(window, context, kPageId);
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, doc);
    SetMyTabChangeBits(window, context, 1);
  }
  UpdateFinishingControlStates(window, context);
  InvalidatePreviewPane(window);
}

// Repeats the steps of an activation after a dialog may have altered the document or the papers.
// The order matters: marks are cleared, the adjusters run, then Activate checks and shows the
// result.
void RunActivationSteps(HWND window, PageContext* context) {
  ClearPositionMarks();
  RunActivationPass(kFinishingPage, window, context, kFinishingPage.adjusters);
  Activate(window, context);
}

void PerfectBindingSettings(HWND window, PageContext* context) {
  // The popup flag is raised around the modal dialog and lowered before the result is handled.
  SetPopupActive(context, 1);
  const INT_PTR result = RunPerfectBindingDialog(window, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  if (result == IDOK) {
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, GetDocDMode(context));
    RunActivationSteps(window, context);
  } else {
    // After any result but OK the page is not marked as changed, but the constraints and marks are
    // still brought up to date.
    DoConstraints(0, window, g_tooltip, 0, -1, 0);
    MarkPositions(window, context, 0);
  }
  UpdateFinishingControlStates(window, context);
  InvalidatePreviewPane(window);
}

// Entry paper type 1 opens the name selection; any other type opens the paper profile dialog,
// whose result is not looked at. The popup flag stays up until the lists have been refilled, not
// just while the dialog is open.
void EntryNameSelect(HWND window, PageContext* context) {
  SetPopupActive(context, 1);
  if (Record().EntryPaperType == 1) {
    // Saves the current choice of the cover combo first, because the combo is refilled and
    // selected again after the dialog.
    StorePbCoverEntryPaper(window, context);
    const INT_PTR result = RunEntryNameSelectDialog(window, reinterpret_cast<LPARAM>(context));
    if (result != IDCANCEL) {
      RunActivationSteps(window, context);
      FillPbCoverEntryPaperCombo(window, context);
      SelectPbCoverEntryPaper(window, context);
    }
  } else {
    RunUpdatePaperProfileDialog(window, reinterpret_cast<LPARAM>(context));
    RunActivationSteps(window, context);
  }
  SetPopupActive(context, 0);
}

void DefaultMediaType(HWND window, PageContext* context) {
  SetPopupActive(context, 1);
  const INT_PTR result = RunDefaultMediaTypeDialog(window, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  if (result == IDOK) {
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, GetDocDMode(context));
    UpdateFinishingControlStates(window, context);
  }
  // Runs after Cancel as well; only OK reports a change.
  RunActivationSteps(window, context);
}

void TraceTexts(HWND window, DWORD level) {
  struct Row {
    int control, kind;
  };
  static constexpr Row kRows[] = {{1131, kClipText}, {1133, kClipButton}, {1134, kClipButton}, {1026, kClipCheck},
                                  {1029, kClipCheck}, {1037, kClipCheck}, {1780, kClipCheck}, {1781, kClipCheck},
                                  {1044, kClipCheck}, {1182, kClipCheck}, {1021, kClipText}, {1186, kClipText},
                                  {1177, kClipText}, {1142, kClipText}, {2117, kClipText}, {1183, kClipCheck},
                                  {1055, kClipCheck}, {1230, kClipCheck}, {1032, kClipButton}, {1130, kClipButton},
                                  {1201, kClipButton}};
  ClipTestTraceBanner("Finish Tab", TRUE);
  for (const Row& r : kRows) ClipTestCheckControlText(window, r.control, r.kind, 0, level);
  ClipTestTraceBanner("Finish Tab", FALSE);
}

// Returns TRUE for notifications handled here and FALSE for the rest. Clicks are dealt with
// completely in the first block, so the tests after it see other codes only.
BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    if (FindCheck(id)) {
      ChangeControl(window, context, id);
      return TRUE;
    }
    switch (id) {
      case IDC_SetPerfectBinding: PerfectBindingSettings(window, context); return TRUE;
      case IDC_ENTRY_NAME_SELECT: EntryNameSelect(window, context); return TRUE;
      case IDC_DEFAULT_MEDIA_TYPE: DefaultMediaType(window, context); return TRUE;
      case IDC_DEFAULT: ApplyDefaults(window, context); return TRUE;
      case IDC_EASYSET_SAVE:
      // The preset buttons only refresh the enabled states at this point.
      case IDC_EASYSET_EDIT: UpdateFinishingControlStates(window, context); return TRUE;
      default: return FALSE;
    }
  }
  if (code == CBN_SELENDOK && FindCombo(id)) {
    ChangeControl(window, context, id);
    return TRUE;
  }
  // The id is tested along with the code because notification codes are defined per control class
  // and can coincide between classes.
  if (id == IDC_DivideFinish && code == EN_CHANGE) {
    DivideCountTyped(window, context);
    return TRUE;
  }
  if (id == IDC_DivideFinish && code == EN_KILLFOCUS) {
    DivideCountLeft(window, context);
    return TRUE;
  }
  return FALSE;
}

BOOL DrawItem(HWND window, PageContext*, const DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case 1015: DrawItemCenteredBitmap(nullptr, item); return TRUE;
    case 1053: {
      // Windows asks for item -1 when the combo has no item to draw, for instance when it is
      // empty. There is no row to read, yet the request counts as handled.
      if (item->itemID == static_cast<UINT>(-1)) return TRUE;
      const auto* row = reinterpret_cast<const OptionEntry*>(item->itemData);
      // A missing row gives option 0, which has no picture row, so the default image and mask stay
      // in place.
      const LONG option = row ? row->value : 0;
      int image = 178, mask = 180;
      for (const FoldPicture& p : kFoldPictures)
        if (p.option == option) image = p.image, mask = p.mask;
      FillItemBackground(item, 0);
      DrawItemBitmap32AndText(item, image, mask, 0, OptionRowDisplayName(row));
      if (item->itemState & ODS_FOCUS) DrawItemFocusFrame(item, 0);
      return TRUE;
    }
    case 1047:
    case 1050:
    case 1144:
    case 1179:
    case 2118: DrawOptionRowItem(item); return TRUE;
    default: (void)window; return FALSE;
  }
}

int MeasureItem(HWND, int controlId) {
  switch (controlId) {
    // The fold entries are twice as high as the others because they carry a picture beside the
    // text.
    case 1053: return 32;
    case 1047:
    case 1050:
    case 1144:
    case 1179:
    case 2118: return 16;
    default: return 0;
  }
}

// The table from which RunPageProcedure drives this page. Values are given by position, so a new
// member must be matched here in order. The tooltip is passed by address, since Initialise creates
// it only later.
const PageDescriptor kFinishingPage = {
    PageKind::Document, kPageId, kTemplate, 12001, 2, g_Disp_Property_12, kHelp, kLocked, &g_tooltip,
    /*adjusters*/ 0x01 | 0x02, /*secondPass*/ TRUE, Initialise, Activate, UpdateFinishingControlStates,
    Command, Validate, nullptr, DrawItem, MeasureItem, nullptr};

// The spinner of the divided-output count writes its buddy; the position marks are cleared
// before the activation pass; help shows the text-fit trace instead while it is on.
void SpinnerDelta(HWND window, const NMUPDOWN* change) {
  LONG low = 0, high = 0;
  SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  // Added in 64 bits so the sum cannot overflow, then clamped. At position 50 with a high limit of
  // 50, a step of 1 gives 51 and is written as 50.
  LONGLONG value = static_cast<LONGLONG>(change->iPos) + change->iDelta;
  if (value < low) value = low;
  if (value > high) value = high;
  // The EN_CHANGE caused by the next line finds the flag raised. DivideCountTyped clears it and
  // stores the number, while the spinner moves itself by the delta once this notification returns.
  g_spinEcho = TRUE;
  SetDlgItemInt(window, IDC_DivideFinish, static_cast<UINT>(value), TRUE);
}

}  // namespace

// Derives the enabled state of dependent controls from the document, so it has to be called after
// the document has changed. A combo follows its check box, and the divided-output controls follow
// their flag.
void UpdateFinishingControlStates(HWND window, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  EnableDlgItemIfShown(window, 1047, doc->bStaple != 0);
  EnableDlgItemIfShown(window, 1050, doc->bPunch != 0);
  EnableDlgItemIfShown(window, 1053, doc->bFolding != 0);
  for (int id : {1021, 1184, 1185, 1186}) EnableDlgItemIfShown(window, id, doc->bPageLoop != 0);
  EnableDlgItemIfShown(window, IDC_SetPerfectBinding, doc->bPerfectBinding != 0);
  UpdatePrinterInfoButton(window, context);
  EnableEntryNameSelectButton(window);
  LONG message = 0, message2 = 0;
  // A match switches off centre staple with fold and punching. The two message numbers are only
  // received here; nothing is shown to the user.
  if (CheckPaperProfileOutPaper(*doc, DialogRecord(), &message, &message2)) {
    EnableDlgItemIfShown(window, 1780, FALSE);
    EnableDlgItemIfShown(window, 1029, FALSE);
  }
  // Must stay last: the calls above could otherwise enable a control that the lock has just
  // disabled.
  LockPageControls(window, context, kLocked);
}

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocFinishingProc_T2(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // DWLP_USER holds no context yet while WM_INITDIALOG is being handled, so the extra steps here
  // are skipped for that message.
  PageContext* context =
      message == WM_INITDIALOG ? nullptr : reinterpret_cast<PageContext*>(GetWindowLongPtrW(window, DWLP_USER));
  const NMHDR* header = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
  if (context && header) {
    // Has to happen before RunPageProcedure, which performs the activation that sets the marks
    // again.
    if (header->code == static_cast<UINT>(PSN_SETACTIVE) && !IsMyTabPageOpen(window)) ClearPositionMarks();
    if (header->code == static_cast<UINT>(PSN_HELP))
      if (const DWORD level = IsClipTestEnabled(window, GetSheetPrinterHandle(context))) {
        TraceTexts(window, level);
        return 0;
      }
  }
  // The shared procedure sees the message first; the spinner step and the tips follow, and its
  // result is returned unchanged.
  const INT_PTR result = RunPageProcedure(kFinishingPage, window, message, wParam, lParam);
  if (context && header && header->code == static_cast<UINT>(UDN_DELTAPOS) &&
      header->idFrom == IDC_DivideFinish_PARTNER2)
    SpinnerDelta(window, reinterpret_cast<const NMUPDOWN*>(lParam));
  if (context && message == kReinstallTips) InstallTips(window, context);
  return result;
}

// Makes the rows reachable from outside the unnamed namespace. The table is static, so the pointer
// stays valid and needs no release.
const HelpContextRow* FinishingPageHelpTable() { return kHelp; }
