// The Layout page on the page frame: its combos and their pictures, the stores and the change
// handlers with their conversions, the buttons of its pop-ups, Default, and the validation that
// normalises the chapter text and writes the fields the device reads.
#include "pagehelptables.h"
#include "layoutpage.h"

#include <cstring>

#include "adjusters.h"
#include "ansitextcut.h"
#include "bindingrules.h"
#include "commonpagehook.h"
#include "commonuipush.h"
#include "coreoptitems.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "duplexrules.h"
#include "exportdecl.h"
#include "finishingavailability.h"
#include "infoicons.h"
#include "layoutpictures.h"
#include "layoutrules.h"
#include "messageboxes.h"
#include "mytabservices.h"
#include "optioncombo.h"
#include "optiondisplay.h"
#include "osversionclass.h"
#include "pageadjusters.h"
#include "pageframe.h"
#include "pagerange.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "sheetdata.h"
#include "textfit.h"
#include "userregistry.h"
#include "winuser.h"

namespace {

// Keeps the Layout page's controls and the document block in step. Command sends a combo or check
// box event to a change handler, which stores the value through the change protocol with its
// constraint checks, converts the settings that depend on it, refills the affected combos and ends
// in RefreshLayoutPageControls and a preview redraw. Activate fills the controls from the
// document, and Validate stores them back when the page is left. LayoutPageState holds values from
// before a running change. The order in the handlers matters: conversions change the document, so
// a combo is filled after the conversion it depends on.
constexpr LONG kPageId = 101;
constexpr LONG kFinishingHints = 110;  // adhesive binding and TAB shift show the Finishing page's hints
constexpr DWORD kAllLayoutAdjusters = 63;
// StoreChapterText copies a local array of this many characters over szChapterPage in one piece,
// so this number and the size of the field must stay equal.
constexpr int kChapterChars = 512;     // szChapterPage, terminator included
constexpr int kChapterBytes = 511;     // what the device takes, in the ANSI code page

// Set by Initialise when the page is not hosted on My Tab, and passed by FullPass to the
// constraint run.
HWND g_tooltip = nullptr;

constexpr int kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1779, 1025, 1065, 1286, 1230, 1049,
                           1046, 1288, 1289, 1290, 1291, 1204, 1294, 1035, 1147, 2306, 1032, 0};
constexpr HelpContextRow kHelp[] = {
    {1199, DWORD(-1)}, {1235, DWORD(-1)}, {1123, DWORD(-1)}, {1131, 9570}, {1132, 9570},      {1133, 9580},
    {1134, 9590},      {1069, DWORD(-1)}, {1112, 2010},      {1779, 2025}, {1025, 2020},      {1296, 2010},
    {1031, 2010},      {1124, 2030},      {1125, 2030},      {1289, 2040}, {1290, 2050},      {2279, 2050},
    {2211, 2500},      {1294, 2500},      {1147, 2500},      {1035, 2500}, {1135, DWORD(-1)}, {1065, 2060},
    {1113, 2060},      {1286, 2060},      {1230, 2555},      {1074, DWORD(-1)}, {1128, 2510}, {1049, 2520},
    {1046, 2520},      {2223, 2520},      {1288, 2530},      {1052, 2532}, {2224, 2530},      {2212, 2540},
    {1291, 2540},      {1212, 2542},      {1204, 2550},      {2306, 12350}, {2307, 12360},    {1015, DWORD(-1)},
    {1016, DWORD(-1)}, {1201, 9520},      {3010, 9810},      {1130, 11000}, {1032, 9510},     {3150, 9800},
    {0, 0}};

// The check boxes bound to a byte of the document block.
struct CheckBinding {
  int control;
  uint8_t DocDMode::*field;
};
// The member pointers let StoreCheck, ShowCheck and ShowChecks serve these boxes with one body.
// StoreNupSwitch, StoreCombinationSwitch and StoreAdhesive store three of them separately, because
// more has to follow the store there.
constexpr CheckBinding kChecks[] = {
    {IDC_Nup, &DocDMode::bNup},           {IDC_Combination, &DocDMode::bLayout},
    {IDC_Rotate180, &DocDMode::bRotate180}, {IDC_SaveBlankPaper, &DocDMode::bStopBlankPaper},
    {IDC_Chapter, &DocDMode::bChapterMode}, {IDC_AdhesiveBind, &DocDMode::bMusenToji},
    {IDC_BindingShift, &DocDMode::bBinding}, {IDC_ImageShift, &DocDMode::bImgShift},
    {IDC_TABImageShift, &DocDMode::bTABImageShift},
};

const CheckBinding* FindCheck(LONG control) {
  for (const CheckBinding& c : kChecks)
    if (c.control == control) return &c;
  return nullptr;
}

const FeatureRecord* Record() { return DialogRecord(); }
LayoutPageState* State(PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? &ui->layout : nullptr;
}
BOOL IsBooklet(const DocDMode* doc) { return IsDuplexBookletKind(doc->nDuplex); }
// Tests a range, so the poster codes have to stay consecutive, with 2X2 the lowest and 4X4 the
// highest.
BOOL IsPoster(LONG code) { return code >= NUP_POSTER_2X2 && code <= NUP_POSTER_4X4; }
// While bit 2 of the flags is set, Activate leaves the N-up, duplex and binding edge combos and
// the chapter text unfilled.
BOOL MyTabForwards(HWND window, PageContext* context) {
  const MyTabContext* tab = GetMyTabContext(window, context);
  return tab && (tab->nFlags & 2) ? TRUE : FALSE;
}

void Notify(HWND window, PageContext* context) {
  NotifyPageChanged(window, context);
  MarkEasySetChanged(window, GetDocDMode(context));
}

// On My Tab the page is a child of a larger window, so the preview is looked for from the root
// window instead of the page.
void RedrawPreview(HWND window, PageContext* context) {
  InvalidatePreviewPane(IsPageHostedOnMyTab(context) ? GetAncestor(window, GA_ROOT) : window);
}

// Works only with automatic scaling on. A result of 0 or less leaves nScale as it was, so a failed
// computation cannot store a useless zoom.
void FitZoom(DocDMode* doc) {
  if (!doc->bScaleAuto) return;
  const LONG zoom = ComputeFitZoom(Record(), doc);
  if (zoom > 0) doc->nScale = static_cast<int16_t>(zoom);
}

// ---- the combos ----

void FillNupCombo(HWND window, PageContext* context) {
  // The combo helpers use the document block without testing it, so a caller must have one;
  // Command returns early when there is none. Poster rows are left out when the record is missing
  // or has no Poster.
  const FeatureRecord* record = Record();
  const BOOL posters = record && record->Poster;
  FillOptionCombo(window, IDC_Nup_op, reinterpret_cast<const OptionEntry*>(GetNupOptionTable(context, FALSE)),
                  [posters](const OptionEntry& row) { return posters || !IsPoster(row.value); });
  SelectOptionComboValue(window, IDC_Nup_op, GetDocDMode(context)->nNup);
}

void FillDuplexCombo(HWND window, PageContext* context) {
  const FeatureRecord* record = Record();
  const int os = GetOSVersionClass();
  FillOptionCombo(window, IDC_DoubleSides, record && record->DoubleSidesList ? &record->DoubleSidesList->head : nullptr,
                  [os](const OptionEntry& row) { return IsDuplexRowOffered(row, os) != FALSE; });
  SelectOptionComboValue(window, IDC_DoubleSides, GetDocDMode(context)->nDuplex);
}

void FillBindingEdgeCombo(HWND window, PageContext* context) {
  // The rows depend on the orientation class of the sheet. With no rows the combo is disabled as
  // well, and StoreBindingEdge accepts the empty list.
  const OptionEntry* rows = GetBindingEdgeRows(Record(), GetPageSheetOrientationClass(context));
  FillOptionCombo(window, IDC_BindingEdge, rows);
  EnableDlgItemIfShown(window, IDC_BindingEdge, rows ? TRUE : FALSE);
}

// The entry of nBinding; when none has it, the current (or first) entry, whose code is stored.
void ShowBindingEdge(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  // Read before the selection is tried, so the old position is still known if nBinding has no
  // entry. With three entries a position of 2 is kept; with two entries left, or with CB_ERR (-1),
  // entry 0 is taken.
  const LRESULT current = SendDlgItemMessageW(window, IDC_BindingEdge, CB_GETCURSEL, 0, 0);
  if (SelectOptionComboValue(window, IDC_BindingEdge, doc->nBinding)) return;
  const LRESULT count = SendDlgItemMessageW(window, IDC_BindingEdge, CB_GETCOUNT, 0, 0);
  if (count <= 0) return;
  const LRESULT pick = current >= 0 && current < count ? current : 0;
  SendDlgItemMessageW(window, IDC_BindingEdge, CB_SETCURSEL, static_cast<WPARAM>(pick), 0);
  // The document follows the combo here: showing the edge can change nBinding, so the value must
  // be read again after this call.
  if (const OptionEntry* row = GetOptionComboRow(window, IDC_BindingEdge, pick))
    doc->nBinding = static_cast<uint8_t>(row->value);
}

void RefillBindingEdge(HWND window, PageContext* context) {
  FillBindingEdgeCombo(window, context);
  ShowBindingEdge(window, context);
}

void FillCombinationCombo(HWND window, PageContext* context) {
  const FeatureRecord* record = Record();
  const DocDMode* doc = GetDocDMode(context);
  // Rows are offered by the orientation of the combination sheet. That is why the handlers for
  // N-up, duplex and the combination switch refill this combo after their conversions.
  const LONG sheet = CombinationSheetOrientation(record, *doc);
  FillOptionCombo(window, IDC_Combination_op,
                  record && record->CombinationList ? &record->CombinationList->head : nullptr,
                  [sheet](const OptionEntry& row) { return IsCombinationRowOffered(row, sheet) != FALSE; });
  SelectOptionComboValue(window, IDC_Combination_op, doc->nLayoutMode);
}

void ShowChecks(HWND window, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  for (const CheckBinding& c : kChecks) CheckDlgButton(window, c.control, doc->*c.field ? BST_CHECKED : BST_UNCHECKED);
}

void ShowChapterText(HWND window, PageContext* context) {
  SetDlgItemTextW(window, IDC_Chapter_PARTNER, GetDocDMode(context)->szChapterPage);
}

// ---- the stores ----

void StoreCheck(HWND window, PageContext* context, LONG control) {
  // A control without a row in kChecks is ignored. The comparison with BST_CHECKED makes any other
  // button state store 0.
  if (const CheckBinding* c = FindCheck(control))
    GetDocDMode(context)->*c->field = IsDlgButtonChecked(window, control) == BST_CHECKED ? 1 : 0;
}
void ShowCheck(HWND window, PageContext* context, LONG control) {
  if (const CheckBinding* c = FindCheck(control))
    CheckDlgButton(window, control, GetDocDMode(context)->*c->field ? BST_CHECKED : BST_UNCHECKED);
}

// The change handler passes TRUE to bring the core N-up items along; Validate passes FALSE and
// stores just the byte. With nothing selected in the combo, the stored nNup is handed on instead.
void StoreNupSwitch(HWND window, PageContext* context, BOOL updateCore) {
  DocDMode* doc = GetDocDMode(context);
  doc->bNup = IsDlgButtonChecked(window, IDC_Nup) == BST_CHECKED ? 1 : 0;
  if (!updateCore) return;
  const OptionEntry* row = GetSelectedOptionRow(window, IDC_Nup_op);
  SelectCoreNupItems(context, doc->bNup, row ? row->value : doc->nNup);
}

BOOL StoreNupOption(HWND window, PageContext* context) { return StoreNupOptionCombo(window, IDC_Nup_op, context); }

void StoreCombinationSwitch(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  doc->bLayout = IsDlgButtonChecked(window, IDC_Combination) == BST_CHECKED ? 1 : 0;
  // Combination printing enters into the fitted zoom, so the zoom is computed after bLayout has
  // its new value.
  FitZoom(doc);
}

BOOL StoreCombinationOption(HWND window, PageContext* context) {
  return StoreSelectedOptionValue(window, IDC_Combination_op, &GetDocDMode(context)->nLayoutMode);
}

BOOL StoreDuplex(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  // A failed store returns before the push and the zoom, so neither works with a value the combo
  // did not supply.
  if (!StoreSelectedOptionValue(window, IDC_DoubleSides, &doc->nDuplex)) return FALSE;
  PushDuplexToCommonUi(context);
  FitZoom(doc);
  return TRUE;
}

// Differs from StoreCheck by the zoom that is fitted again after the byte is stored.
void StoreAdhesive(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  doc->bMusenToji = IsDlgButtonChecked(window, IDC_AdhesiveBind) == BST_CHECKED ? 1 : 0;
  FitZoom(doc);
}

// Without a selection the store fails, unless the document is a booklet (which has no binding
// edge of its own) or the list offers no edge at all.
BOOL StoreBindingEdge(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (StoreSelectedOptionValue(window, IDC_BindingEdge, &doc->nBinding)) return TRUE;
  return IsBooklet(doc) || SendDlgItemMessageW(window, IDC_BindingEdge, CB_GETCOUNT, 0, 0) <= 0 ? TRUE : FALSE;
}

void StoreChapterText(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  // The buffer starts zeroed and is copied whole, so nothing of a longer earlier text remains in
  // the field behind the new terminator.
  WCHAR text[kChapterChars] = {};
  GetDlgItemTextW(window, IDC_Chapter_PARTNER, text, kChapterChars);
  std::memcpy(doc->szChapterPage, text, sizeof text);
}

// The FieldChange forms of the stores.
void StoreNupSwitchChange(HWND w, PageContext* c, LONG) { StoreNupSwitch(w, c, TRUE); }
void StoreNupOptionChange(HWND w, PageContext* c, LONG) {
  StoreNupOption(w, c);
  // The layout conversion belongs to the store, so nPageLayout already fits the new nNup when the
  // store returns.
  ConvertPageNupLayout(c);
}
void StoreCombinationSwitchChange(HWND w, PageContext* c, LONG) { StoreCombinationSwitch(w, c); }
void StoreCombinationOptionChange(HWND w, PageContext* c, LONG) { StoreCombinationOption(w, c); }
void StoreDuplexChange(HWND w, PageContext* c, LONG) { StoreDuplex(w, c); }
void StoreBindingEdgeChange(HWND w, PageContext* c, LONG) { StoreBindingEdge(w, c); }
// Puts back the switch and the combo together, since both the N-up switch and the N-up option use
// this as their show function.
void ShowNupAgain(HWND w, PageContext* c, LONG) {
  ShowCheck(w, c, IDC_Nup);
  FillNupCombo(w, c);
}
void ShowCombinationAgain(HWND w, PageContext* c, LONG) {
  ShowCheck(w, c, IDC_Combination);
  FillCombinationCombo(w, c);
}
void ShowDuplexAgain(HWND w, PageContext* c, LONG) { SelectOptionComboValue(w, IDC_DoubleSides, GetDocDMode(c)->nDuplex); }
void ShowBindingEdgeAgain(HWND w, PageContext* c, LONG) { ShowBindingEdge(w, c); }

extern const PageDescriptor kLayoutPage;

// The field and bytes must cover the part of the document that the store changes. The store reads
// the control into the document, and the show brings the control back to the document's value.
LONG Change(HWND window, PageContext* context, LONG control, void* field, size_t bytes,
            void (*store)(HWND, PageContext*, LONG), void (*show)(HWND, PageContext*, LONG)) {
  const FieldChange change{field, bytes, store, show, kPageId, TRUE, TRUE};
  return RunChangeProtocol(kLayoutPage, window, context, control, change);
}

// Runs the constraints with 0 in the place where ChangeFinishingCheck passes its control, so the
// run is not tied to a single control.
void FullPass(HWND window) { DoConstraints(0, window, g_tooltip, 0, -1, 0); }

// ---- the change handlers ----

// The change protocol for one field while the sheet state keeps its value before the change and
// marks the change running (the constraint checks read both); answers the value before.
using StateField = int32_t LayoutPageState::*;
uint8_t TrackedChange(HWND window, PageContext* context, LONG control, uint8_t* field, size_t bytes, StateField before,
                      StateField changing, void (*store)(HWND, PageContext*, LONG),
                      void (*show)(HWND, PageContext*, LONG)) {
  // Without a sheet state the change still runs, just unmarked. Only the first byte of the field
  // is kept: if bNup goes from 0 to 1, 0 is recorded and returned, and the caller compares it with
  // the byte that is there afterwards.
  LayoutPageState* state = State(context);
  const uint8_t kept = *field;
  if (state) {
    state->*before = kept;
    state->*changing = 1;
  }
  Change(window, context, control, field, bytes, store, show);
  // The mark is cleared as soon as the protocol returns, so later constraint runs, such as
  // FullPass in the callers, no longer see a change in progress. The earlier value stays in the
  // state.
  if (state) state->*changing = 0;
  return kept;
}

void ChangeNupSwitch(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const uint8_t before = TrackedChange(window, context, IDC_Nup, &doc->bNup, 1, &LayoutPageState::bNupBefore,
                                       &LayoutPageState::bNupChanging, StoreNupSwitchChange, ShowNupAgain);
  // The protocol can end with the old value, so the document is compared instead of trusting the
  // click. The binding edge is converted before its combo is refilled, and the layout mode before
  // the combination combo, because each list is selected from the converted value.
  if (doc->bNup != before) {
    ConvertPageBindingEdge(context);
    RefillBindingEdge(window, context);
    ConvertPageNupLayout(context);
    ConvertPageLayoutMode(context);
    FillCombinationCombo(window, context);
    Notify(window, context);
  }
  // Runs even without a net change, because the constraints may have touched other settings that
  // decide which controls are enabled.
  RefreshLayoutPageControls(window, context);
  RedrawPreview(window, context);
}

void ChangeNupOption(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  static_assert(offsetof(DocDMode, nPageLayout) == offsetof(DocDMode, nNup) + 1, "kept together");
  // Saved separately because TrackedChange keeps one byte, while this change spans two: nNup and,
  // directly behind it, nPageLayout.
  if (LayoutPageState* state = State(context)) state->nPageLayoutBefore = doc->nPageLayout;
  const uint8_t before = TrackedChange(window, context, IDC_Nup_op, &doc->nNup, 2, &LayoutPageState::nNupBefore,
                                       &LayoutPageState::bNupKindChanging, StoreNupOptionChange, ShowNupAgain);
  // Derived from the N-up settings, so it is computed after the protocol has settled them and
  // before the conversions below.
  doc->byPosterPages = static_cast<uint8_t>(GetPosterFactor(doc));
  if (doc->nNup != before) {
    ConvertPageBindingEdge(context);
    ConvertPageNupLayout(context);
    ConvertPageLayoutMode(context);
    FillCombinationCombo(window, context);
    Notify(window, context);
  }
  // Filled, converted, then shown: with the conversion between the two halves of
  // RefillBindingEdge, the selection shows the converted edge. This also runs when nNup ended
  // unchanged.
  FillBindingEdgeCombo(window, context);
  ConvertPageBindingEdge(context);
  ShowBindingEdge(window, context);
  RefreshLayoutPageControls(window, context);
  RedrawPreview(window, context);
}

void ChangeCombinationSwitch(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const uint8_t before =
      TrackedChange(window, context, IDC_Combination, &doc->bLayout, 1, &LayoutPageState::bLayoutBefore,
                    &LayoutPageState::bLayoutChanging, StoreCombinationSwitchChange, ShowCombinationAgain);
  // The full pass comes before the comparison, since it may change bLayout again; what counts as a
  // change is the value left after it.
  FullPass(window);
  if (doc->bLayout != before) {
    ConvertPageLayoutMode(context);
    FillCombinationCombo(window, context);
    // The staple and punch positions follow the sheet that the combination produces, so they are
    // converted after the layout mode.
    ConvertPageStaplePosition(context);
    ConvertPunchPositionForSheet(Record(), doc);
    Notify(window, context);
  }
  RefreshLayoutPageControls(window, context);
  RedrawPreview(window, context);
}

// Leaves everything to the protocol: no other setting is converted here, and the earlier value
// that TrackedChange returns is not needed.
void ChangeCombinationOption(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  TrackedChange(window, context, IDC_Combination_op, &doc->nLayoutMode, 1, &LayoutPageState::nLayoutModeBefore,
                &LayoutPageState::bLayoutModeChanging, StoreCombinationOptionChange, ShowCombinationAgain);
}

void ChangeDuplex(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const FeatureRecord* record = Record();
  const uint8_t before = TrackedChange(window, context, IDC_DoubleSides, &doc->nDuplex, 1,
                                       &LayoutPageState::nDuplexBefore, &LayoutPageState::bDuplexChanging,
                                       StoreDuplexChange, ShowDuplexAgain);
  FullPass(window);
  if (doc->nDuplex != before) {
    // Duplex bears on the most settings of the page, so the binding edge, N-up layout, booklet
    // order and layout mode are converted in turn. The combination combo is filled last, from the
    // result.
    ConvertPageBindingEdge(context);
    RefillBindingEdge(window, context);
    ConvertPageNupLayout(context);
    ConvertPageBookletOrder(context);
    ConvertPageLayoutMode(context);
    FillCombinationCombo(window, context);
    Notify(window, context);
  }
  // A booklet's back cover comes from the front cover's tray.
  if (record && IsBooklet(doc) && record->BookletPrint && record->FCoverPrint && record->BCoverPrint && doc->bFrontCover)
    doc->nBackCoverTray = doc->nFrontCoverTray;
  // Needed after every duplex choice, because a booklet kind disables the binding controls and
  // enables the booklet button.
  RefreshLayoutPageControls(window, context);
  RedrawPreview(window, context);
}

void ChangeBindingEdge(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const uint8_t before = TrackedChange(window, context, IDC_BindingEdge, &doc->nBinding, 1,
                                       &LayoutPageState::nBindingBefore, &LayoutPageState::bBindingChanging,
                                       StoreBindingEdgeChange, ShowBindingEdgeAgain);
  // Unlike the other combos, an unchanged edge ends the work here: no refresh and no redraw follow
  // when nBinding has kept its value.
  if (doc->nBinding != before) {
    ConvertPageStaplePosition(context);
    ConvertPunchPositionForSheet(Record(), doc);
    Notify(window, context);
    RefreshLayoutPageControls(window, context);
    RedrawPreview(window, context);
  }
}

// Adhesive binding and the TAB image shift are finishing settings: their constraint runs show
// the Finishing page's hints (with no tool tip window of this page), then the staple and punch
// position names follow.
void ChangeFinishingCheck(HWND window, PageContext* context, LONG control) {
  DocDMode* doc = GetDocDMode(context);
  // The pointer goes straight to the byte in the document block, so later reads through it see
  // what the constraint runs have made of it.
  uint8_t* field = FindCheck(control) ? &(doc->*FindCheck(control)->field) : nullptr;
  if (!field) return;
  const uint8_t kept = *field;
  if (control == IDC_AdhesiveBind)
    StoreAdhesive(window, context);
  else
    StoreCheck(window, context, control);
  const LONG answer = DoConstraints(0, window, nullptr, control, -1, 0);
  // Both answers undo the click: the byte takes its earlier value again, and the check box is set
  // from it.
  if (answer == 100 || answer == 101) {
    *field = kept;
    ShowCheck(window, context, control);
  }
  UpdateStaplePunchPositionNames(window, context, control);
  DispHintControl(window, context, kFinishingHints);
  // Adhesive binding also affects this page, so a second run follows with the page's own tool tip
  // window. It comes before the comparison below, which thereby judges the final value.
  if (control == IDC_AdhesiveBind) FullPass(window);
  if (*field != kept) Notify(window, context);
  RefreshLayoutPageControls(window, context);
  RedrawPreview(window, context);
}

void ChangeCheck(HWND window, PageContext* context, LONG control) {
  const CheckBinding* c = FindCheck(control);
  if (!c) return;
  Change(window, context, control, &(GetDocDMode(context)->*c->field), 1, StoreCheck, ShowCheck);
}

// The text is held to what the device takes; a change from the stored text marks the page (the
// text itself is stored when the page is left).
void ChapterTextUpdated(HWND window, PageContext* context) {
  // Bytes and characters differ: in a double-byte code page, 300 two-byte characters are under the
  // 512 places of the buffer but need 600 bytes, more than the 511 allowed. The cut comes first,
  // so the comparison sees the text that will be kept.
  CutEditTextToAnsiBytes(window, IDC_Chapter_PARTNER, kChapterBytes);
  WCHAR text[kChapterChars] = {};
  GetDlgItemTextW(window, IDC_Chapter_PARTNER, text, kChapterChars);
  if (lstrcmpW(text, GetDocDMode(context)->szChapterPage) != 0) Notify(window, context);
}

// ---- activation and the buttons ----

void Activate(HWND window, PageContext* context) {
  const FeatureRecord* record = Record();
  const BOOL forwarding = MyTabForwards(window, context);
  if (!IsMyTabPageOpen(window)) {
    // The frame ran the first pass and the adjusters; the page wants a second.
    FullPass(window);
    DispHintControl(window, context, kPageId);
  }
  if (!forwarding) {
    FillNupCombo(window, context);
    FillDuplexCombo(window, context);
    RefillBindingEdge(window, context);
  }
  FillCombinationCombo(window, context);
  // Without a record, 30 ranges are assumed. The limit for typing grows with the number of ranges
  // and the highest page, so both go into it.
  const LONG ranges = record ? record->ChapterMaxCnt : 30;
  SendDlgItemMessageW(window, IDC_Chapter_PARTNER, EM_LIMITTEXT,
                      static_cast<WPARAM>(GetChapterTextLimit(ranges, GetChapterMax())), 0);
  // This loop only shows. A control that does not exist or that My Tab has turned off is left as
  // it is.
  for (int id : {IDC_Nup, IDC_Nup_op, IDC_Combination, IDC_Combination_op, IDC_DoubleSides, IDC_AdhesiveBind,
                 IDC_BindingEdge, IDC_BindingShift, IDC_Rotate180, IDC_SaveBlankPaper, IDC_ImageShift, IDC_Chapter,
                 IDC_TABImageShift})
    if (DlgItemExists(window, id) && IsMyTabControlEnabled(context, id)) ShowDlgItem(window, id, TRUE);
  ShowChecks(window, context);
  if (!forwarding && IsMyTabControlEnabled(context, IDC_Chapter_PARTNER)) {
    ShowDlgItem(window, IDC_Chapter_PARTNER, TRUE);
    ShowChapterText(window, context);
  }
  EnableDlgItemIfShown(window, IDC_PrintPositionSetting, !IsPrintPositionUnavailable(context));
  // Follows the filling of the combos, because the enabling of the binding edge asks how many
  // entries its list has.
  RefreshLayoutPageControls(window, context);
  // Initialise has emptied the subclass list, and here it is built anew with the duplex combo,
  // after that combo has been filled.
  if (!forwarding) {
    InitSheetComboSubclassList(context, window, 1);
    SubclassSheetCombo(context, window, IDC_DoubleSides);
  }
}

// Repeats the adjusters and the filling after a dialog whose OK can reach many of the page's
// settings.
void RunActivation(HWND window, PageContext* context) {
  RunActivationPass(kLayoutPage, window, context, kAllLayoutAdjusters);
  Activate(window, context);
}

// A result other than IDOK leaves the page untouched.
void AfterPopup(HWND window, PageContext* context, INT_PTR result) {
  if (result != IDOK) return;
  RefreshLayoutPageControls(window, context);
  RedrawPreview(window, context);
}

void NupStyleButton(HWND window, PageContext* context) {
  const INT_PTR result = RunPagePopup(window, context, RunSetNupStyleDialog);
  if (result == IDOK) {
    RunActivation(window, context);
    FillNupCombo(window, context);
    // Treats the refilled combo as if the user had just picked its entry, so the conversions of an
    // N-up change run for the dialog's result too.
    ChangeNupOption(window, context);
    FillBindingEdgeCombo(window, context);
    ConvertPageBindingEdge(context);
    ShowBindingEdge(window, context);
    // ChangeNupOption notifies only when nNup differs, so this call reports an accepted dialog in
    // which that one byte stayed the same.
    Notify(window, context);
  } else {
    // After a cancel the combo is filled again from the document and the constraints run once,
    // with no conversion and no change mark.
    FillNupCombo(window, context);
    FullPass(window);
  }
}

void ImageShiftButton(HWND window, PageContext* context) {
  const FeatureRecord* record = Record();
  const DocDMode* doc = GetDocDMode(context);
  if (LayoutPageState* state = State(context); state && record && record->ImageShiftType == 2) {
    // Set before the dialog opens, since it picks its first page by this. A booklet kind or
    // bMusenToji of 1 gives 1, anything else 0, and both state fields get the same value.
    const int32_t flag = IsBooklet(doc) || doc->bMusenToji == 1 ? 1 : 0;
    state->bBookletOrAdhesive = flag;
    state->nImgShiftFirstTab = flag;  // the POD dialog opens on its booklet page
  }
  AfterPopup(window, context, RunPagePopup(window, context, RunSetImgShiftDialog));
}

void TabImageShiftButton(HWND window, PageContext* context) {
  // Started directly with the context as its parameter, not through RunPagePopup, and so the
  // change is reported here by hand.
  if (RunTABImageShiftDialog(window, reinterpret_cast<LPARAM>(context)) != IDOK) return;
  Notify(window, context);
  RefreshLayoutPageControls(window, context);
  RedrawPreview(window, context);
}

void DefaultMediaTypeButton(HWND window, PageContext* context) {
  if (RunPagePopup(window, context, RunDefaultMediaTypeDialog) != IDOK) return;
  RunActivation(window, context);
  RefreshLayoutPageControls(window, context);
}

// ---- Default ----

template <typename T, typename U>
void Take(T& field, U value, bool& changed) {
  // The value is cast before the comparison, so both sides have the field's type. The flag is only
  // ever set, never cleared, which lets one variable collect the result of a whole series of
  // calls.
  if (field == static_cast<T>(value)) return;
  field = static_cast<T>(value);
  changed = true;
}

void ApplyDefaults(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* d = ReloadSheetDefaultDMode(context);
  const FeatureRecord* record = Record();
  if (!doc || !d) return;
  bool changed = false;
  const BOOL outPaper = DlgItemExists(window, IDC_OutPaperSize);
  Take(doc->bNup, d->bNup, changed);
  Take(doc->nNup, d->nNup, changed);
  Take(doc->byNupPages, d->byNupPages, changed);
  Take(doc->bLayout, d->bLayout, changed);
  if (outPaper) Take(doc->nOutPaperSize, d->nOutPaperSize, changed);
  Take(doc->nLayoutMode, d->nLayoutMode, changed);
  // A default mode need not suit the present sheet, so it is converted right after it is copied.
  // The binding edge below gets the same treatment once duplex and binding have their defaults.
  if (record) ConvertLayoutModeForSheet(record, doc);
  Take(doc->nDuplex, d->nDuplex, changed);
  Take(doc->bMusenToji, d->bMusenToji, changed);
  Take(doc->bBinding, d->bBinding, changed);
  Take(doc->nBinding, d->nBinding, changed);
  if (record) ConvertBindingEdgeForDMode(record, doc);
  Take(doc->bRotate180, d->bRotate180, changed);
  Take(doc->bStopBlankPaper, d->bStopBlankPaper, changed);
  Take(doc->bImgShift, d->bImgShift, changed);
  Take(doc->byBindingUnit, d->byBindingUnit, changed);
  Take(doc->byImageShiftUnit, d->byImageShiftUnit, changed);
  Take(doc->bChapterMode, d->bChapterMode, changed);
  WCHAR shown[kChapterChars] = {};
  GetDlgItemTextW(window, IDC_Chapter_PARTNER, shown, kChapterChars);
  // Typed text reaches the document only when the page is left, so the edit and the document are
  // compared separately. If the user typed "1,5" over a stored default, the document alone would
  // show no difference.
  if (lstrcmpW(shown, d->szChapterPage) != 0 || lstrcmpW(doc->szChapterPage, d->szChapterPage) != 0) {
    std::memcpy(doc->szChapterPage, d->szChapterPage, sizeof doc->szChapterPage);
    changed = true;
  }
  Take(doc->bTABImageShift, d->bTABImageShift, changed);
  // Two of these take fixed values, not the defaults: booklet order becomes 1 and the N-up border
  // 0. The block is skipped without the N-up combo or when the version class is 0.
  if (DlgItemExists(window, IDC_Nup_op) && GetOSVersionClass() > 0) {
    Take(doc->byNupPages, d->byNupPages, changed);
    Take(doc->byBookletOrder, 1, changed);
    Take(doc->bNupBorder, 0, changed);
    Take(doc->bPosterBorder, d->bPosterBorder, changed);
  }
  // Computed from the N-up fields just taken over, so it has to follow them.
  doc->byPosterPages = static_cast<uint8_t>(GetPosterFactor(doc));
  // The controls are filled before the constraints run, so both the page and the document already
  // hold the defaults at that point.
  ShowChecks(window, context);
  FillNupCombo(window, context);
  FillDuplexCombo(window, context);
  RefillBindingEdge(window, context);
  FillCombinationCombo(window, context);
  ShowChapterText(window, context);
  if (changed) {
    // Converted on both sides of the full pass: first so that the constraints see positions that
    // fit the defaults, then again because the constraints may have changed what the positions
    // depend on.
    ConvertPageStaplePosition(context);
    ConvertPunchPositionForSheet(record, doc);
    FullPass(window);
    ConvertPageStaplePosition(context);
    ConvertPunchPositionForSheet(record, doc);
    DispHintControl(window, context, kPageId);
    Notify(window, context);
    SetMyTabChangeBits(window, context, 1);
  }
  RefreshLayoutPageControls(window, context);
  RedrawPreview(window, context);
}

// ---- validation ----

BOOL Refuse(HWND window, int control) {
  // WM_NEXTDLGCTL with TRUE takes a window handle and lets the dialog manager move the focus,
  // which also keeps the default button right, as a bare SetFocus would not. The TRUE returned is
  // the refusing answer of Validate.
  SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, control)), TRUE);
  return TRUE;
}

// The chapter text in its normal form; FALSE (after the message) when it is refused.
BOOL CheckChapterText(HWND window) {
  WCHAR text[kChapterChars] = {};
  GetDlgItemTextW(window, IDC_Chapter_PARTNER, text, kChapterChars);
  if (!text[0]) {
    ShowTableMessageBox(window, 1, 3, 120, MB_ICONWARNING, 0, 0);
    return FALSE;
  }
  const FeatureRecord* record = Record();
  const LONG maxPage = GetChapterMax();
  const LONG ranges = GetChapterRangeCount(record ? record->ChapterMaxCnt : 0);
  // Text handed back here belongs to this function. It is shown in message 230 and therefore freed
  // only after the boxes have closed.
  LPWSTR offending = nullptr;
  // Works on the local buffer in place; the edit gets the normal form only if no message results.
  const int result = NormalizeChapterText(text, kChapterChars, maxPage, ranges, &offending);
  const int message = ChapterMessageForResult(result);
  // The message decides the argument: 230 names the offending text, 235 the highest page, 234 the
  // number of ranges, and others take none. A message of 0 means the text is accepted.
  if (message == 230) ShowTableMessageBoxStr(window, 1, 230, 0, MB_ICONWARNING, offending, nullptr);
  else if (message == 235) ShowTableMessageBox(window, 1, 235, 0, MB_ICONWARNING, maxPage, 0);
  else if (message == 234) ShowTableMessageBox(window, 1, 234, 0, MB_ICONWARNING, ranges, 0);
  else if (message) ShowTableMessageBox(window, 1, message, 0, MB_ICONWARNING, 0, 0);
  if (offending) FreePageRangeText(offending);
  if (message) return FALSE;
  // The normal form goes back to the edit because Validate stores the chapter text by reading it
  // from there.
  SetDlgItemTextW(window, IDC_Chapter_PARTNER, text);
  return TRUE;
}

// Stores control by control and stops at the first refusal with TRUE and the focus on that
// control; what was stored before it stays stored. Controls missing from the template are not
// asked, so a page variant without them can still be left.
BOOL Validate(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  StoreNupSwitch(window, context, FALSE);
  if (DlgItemExists(window, IDC_Nup_op) && !StoreNupOption(window, context)) return Refuse(window, IDC_Nup_op);
  StoreCombinationSwitch(window, context);
  // An empty combination list is passed over, since no selection is possible there and the page
  // could never be left.
  if (DlgItemExists(window, IDC_Combination_op) && SendDlgItemMessageW(window, IDC_Combination_op, CB_GETCOUNT, 0, 0) > 0 &&
      !StoreCombinationOption(window, context))
    return Refuse(window, IDC_Combination_op);
  if (DlgItemExists(window, IDC_DoubleSides) && !StoreDuplex(window, context)) return Refuse(window, IDC_DoubleSides);
  if (DlgItemExists(window, IDC_BindingEdge) && !StoreBindingEdge(window, context)) return Refuse(window, IDC_BindingEdge);
  // Adhesive binding and the TAB image shift are missing from this list because
  // ChangeFinishingCheck stores them at the click.
  for (int id : {IDC_BindingShift, IDC_Rotate180, IDC_SaveBlankPaper, IDC_Chapter, IDC_ImageShift})
    if (DlgItemExists(window, id)) StoreCheck(window, context, id);
  // bChapterMode was stored just above, so this tests the box as it stands now. The check must
  // precede the store, which picks up the normalised text; with the mode off, the text is stored
  // unchecked.
  if (doc->bChapterMode && DlgItemExists(window, IDC_Chapter_PARTNER) && !CheckChapterText(window))
    return Refuse(window, IDC_Chapter_PARTNER);
  if (DlgItemExists(window, IDC_Chapter_PARTNER)) StoreChapterText(window, context);
  // Last, because these fields are derived from the ones stored above; a refused page does not
  // reach this line.
  SetLayoutDerivedFields(doc, Record(), GetOSVersionClass());
  return FALSE;
}

// ---- the frame's hooks ----

void Initialise(HWND window, PageContext* context) {
  const FeatureRecord* record = Record();
  CollectMyTabGroupRects(window, context, IDD_PAGE_LAYOUT);
  if (!IsPageHostedOnMyTab(context)) {
    g_tooltip = CreateToolWnd(window);
    StoreInfoIconRects(window, GetInfoIconTable());
  }
  DispHintControl(window, context, kPageId);
  // Hides what My Tab has turned off and shows nothing, leaving the rest to the template and to
  // Activate.
  for (int id : {1290, 2279, 2210, 1296, 1031, 1294, 1147, 1035, 2211, 1230, 2209, 1128, 1288, 1052, 2224, 1291, 1212,
                 2212, 2306, 2307, 1289})
    if (!IsMyTabControlEnabled(context, id)) ShowDlgItem(window, id, FALSE);
  if (!IsMyTabControlEnabled(context, IDC_PrintPositionSetting)) {
    ShowDlgItem(window, IDC_PrintPositionSetting, FALSE);
    ShowDlgItem(window, IDC_INFO_PrintPositionSetting, FALSE);
  }
  // The button needs a record that offers the default media type; without a record it is hidden
  // too.
  if (!(record && record->DefMediaType_DocPaper2)) ShowDlgItem(window, IDC_DEFAULT_MEDIA_TYPE, FALSE);
  LockPageControls(window, context, kLocked);
  ClearSheetComboSubclassList(context);
}

BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM) {
  if (!GetDocDMode(context)) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // Setting a combo's selection from code sends no such notification, so the refills in the
  // handlers do not call them again.
  if (code == CBN_SELENDOK) {
    switch (id) {
      case IDC_Nup_op: ChangeNupOption(window, context); return TRUE;
      case IDC_Combination_op: ChangeCombinationOption(window, context); return TRUE;
      case IDC_DoubleSides: ChangeDuplex(window, context); return TRUE;
      case IDC_BindingEdge: ChangeBindingEdge(window, context); return TRUE;
      default: return FALSE;
    }
  }
  // Filling the edit from code can also arrive here. After ShowChapterText the text equals the
  // stored one, so ChapterTextUpdated reports nothing.
  if (id == IDC_Chapter_PARTNER && code == EN_UPDATE) {
    ChapterTextUpdated(window, context);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_Nup: ChangeNupSwitch(window, context); return TRUE;
    case IDC_Combination: ChangeCombinationSwitch(window, context); return TRUE;
    case IDC_AdhesiveBind:
    case IDC_TABImageShift: ChangeFinishingCheck(window, context, id); return TRUE;
    case IDC_BindingShift:
    case IDC_Rotate180:
    case IDC_SaveBlankPaper:
    case IDC_ImageShift:
    case IDC_Chapter: ChangeCheck(window, context, id); return TRUE;
    case IDC_SetNupStyle: NupStyleButton(window, context); return TRUE;
    case IDC_DriverBooklet: AfterPopup(window, context, RunPagePopup(window, context, RunSetBookletStyleDialog)); return TRUE;
    case IDC_PrintPositionSetting:
      AfterPopup(window, context, RunPagePopup(window, context, RunPrintPositionDialog));
      return TRUE;
    case IDC_SetBindingShift: AfterPopup(window, context, RunPagePopup(window, context, RunSetBindShiftDialog)); return TRUE;
    case IDC_SetImageShift: ImageShiftButton(window, context); return TRUE;
    case IDC_SetTABImageShift: TabImageShiftButton(window, context); return TRUE;
    case IDC_DEFAULT_MEDIA_TYPE: DefaultMediaTypeButton(window, context); return TRUE;
    // Saving or editing an easy set brings no new value for this page; the controls are just
    // enabled afresh.
    case IDC_EASYSET_SAVE:
    case IDC_EASYSET_EDIT: RefreshLayoutPageControls(window, context); return TRUE;
    case IDC_DEFAULT: ApplyDefaults(window, context); return TRUE;
    default: return FALSE;
  }
}

BOOL DrawItem(HWND, PageContext* context, const DRAWITEMSTRUCT* item) {
  const int id = static_cast<int>(item->CtlID);
  if (id != IDC_Nup_op && id != IDC_DoubleSides && id != IDC_BindingEdge && id != IDC_Combination_op) return FALSE;
  const DocDMode* doc = GetDocDMode(context);
  auto* row = reinterpret_cast<OptionEntry*>(item->itemData);
  // An owner-drawn combo without a selection asks for item -1, which the cast to int makes
  // negative. Such an item, or one without a row, is drawn empty but still counts as handled.
  if (!doc || static_cast<int>(item->itemID) < 0 || !row) {
    DrawLayoutComboItem(item, {}, FALSE, nullptr);
    return TRUE;
  }
  const FeatureRecord* record = Record();
  StripPicture picture{};
  BOOL restricted = FALSE;
  if (id == IDC_Nup_op) {
    picture = {6050, 6051,
               NupPictureCell(row->value, doc->nOrientation != SHEET_PORTRAIT, !HasNoPosterNupOption() && doc->bNup)};
  } else if (id == IDC_DoubleSides) {
    picture = DuplexPicture(record, *doc, row->value);
  } else if (id == IDC_BindingEdge) {
    picture = BindingEdgePicture(record, *doc, row->value);
    // Only the binding edge rows can be drawn as restricted, by the iconShown mark of the row.
    restricted = row->iconShown ? TRUE : FALSE;
  } else {
    picture = CombinationPicture(row->value, CombinationSheetOrientation(record, *doc), doc->nLayoutMode);
  }
  DrawLayoutComboItem(item, picture, restricted, OptionRowName(row));
  return TRUE;
}

// The four picture combos get rows 32 high; 0 is the answer for any other control.
int MeasureItem(HWND, int controlId) {
  return controlId == IDC_Nup_op || controlId == IDC_Combination_op || controlId == IDC_DoubleSides ||
                 controlId == IDC_BindingEdge
             ? 32
             : 0;
}

// The developer's text-fit trace of the page's texts.
BOOL TraceTexts(HWND window, PageContext* context) {
  const DWORD level = IsClipTestEnabled(window, GetSheetPrinterHandle(context));
  // With a level of 0 nothing is traced and FALSE is returned.
  if (!level) return FALSE;
  struct Traced {
    int control;
    int kind;
  };
  static const Traced kTraced[] = {
      {1131, kClipText},   {1133, kClipButton}, {1134, kClipButton}, {1779, kClipCheck},  {1124, kClipButton},
      {1296, kClipCheck},  {1289, kClipCheck},  {1290, kClipCheck},  {1294, kClipCheck},  {1035, kClipText},
      {1065, kClipText},   {1128, kClipButton}, {1049, kClipText},   {1288, kClipCheck},  {1052, kClipButton},
      {1291, kClipCheck},  {1212, kClipButton}, {1204, kClipButton}, {1032, kClipButton}, {1130, kClipButton},
      {1201, kClipButton},
  };
  ClipTestTraceBanner("Layout Tab", TRUE);
  for (const Traced& t : kTraced) ClipTestCheckControlText(window, t.control, t.kind, 0, level);
  ClipTestTraceBanner("Layout Tab", FALSE);
  return TRUE;
}

// Applies the locks again on notifications passed to this hook, in case controls were enabled in
// the meantime.
void OtherNotify(HWND window, PageContext* context, const NMHDR*) { LockPageControls(window, context, kLocked); }

// The entries go by position, so a nullptr holds the place of a hook the page does not use and
// must not be dropped.
const PageDescriptor kLayoutPage = {
    PageKind::Document, kPageId, IDD_PAGE_LAYOUT, 2000, 2, g_Disp_Property_2, kHelp, kLocked, &g_tooltip,
    kAllLayoutAdjusters, /*secondPass*/ TRUE, Initialise, Activate, RefreshLayoutPageControls, Command, Validate,
    nullptr, DrawItem, MeasureItem, nullptr, TraceTexts, OtherNotify};

}  // namespace

// Derives the enabled state of the controls from the document block, so stores and conversions
// must come first. It is more than display: for a booklet it can also clear bBinding. Without a
// document it does nothing.
void RefreshLayoutPageControls(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const FeatureRecord* record = Record();
  if (!doc) return;
  EnableDlgItemIfShown(window, IDC_SetNupStyle, doc->bNup ? TRUE : FALSE);
  EnableDlgItemIfShown(window, IDC_Nup_op, doc->bNup ? TRUE : FALSE);
  // A booklet kind counts only if the record has BookletPrint; otherwise the binding controls stay
  // available as for plain duplex.
  const BOOL driverBooklet = IsBooklet(doc) && record && record->BookletPrint;
  if (driverBooklet) {
    // The check box and the byte are cleared together, so Validate does not later store a binding
    // shift from a disabled box.
    if (record->BindingShift && doc->bBinding) {
      CheckDlgButton(window, IDC_BindingShift, BST_UNCHECKED);
      doc->bBinding = 0;
    }
    EnableDlgItemIfShown(window, IDC_BindingShift, FALSE);
    for (int id : {IDC_BindingEdge, IDC_SetBindingShift, IDC_BindingEdge_PARTNER}) EnableDlgItemIfShown(window, id, FALSE);
    EnableDlgItemIfShown(window, IDC_DriverBooklet, TRUE);
  } else {
    EnableDlgItemIfShown(window, IDC_BindingShift, TRUE);
    for (int id : {IDC_BindingEdge, IDC_SetBindingShift, IDC_BindingEdge_PARTNER}) EnableDlgItemIfShown(window, id, TRUE);
    EnableDlgItemIfShown(window, IDC_DriverBooklet, FALSE);
    // Corrects the loop above, which enables the binding edge without asking whether its list has
    // entries.
    if (SendDlgItemMessageW(window, IDC_BindingEdge, CB_GETCOUNT, 0, 0) <= 0) EnableDlgItemIfShown(window, IDC_BindingEdge, FALSE);
  }
  EnableDlgItemIfShown(window, IDC_Combination_op, doc->bLayout ? TRUE : FALSE);
  // Overrides the state set in the branches above: the button needs the binding shift switched on
  // as well as a document that is no driver booklet.
  EnableDlgItemIfShown(window, IDC_SetBindingShift, doc->bBinding && !driverBooklet ? TRUE : FALSE);
  EnableDlgItemIfShown(window, IDC_SetImageShift, doc->bImgShift ? TRUE : FALSE);
  EnableDlgItemIfShown(window, IDC_Chapter_PARTNER, doc->bChapterMode ? TRUE : FALSE);
  EnableDlgItemIfShown(window, IDC_Chapter_PARTNER2, doc->bChapterMode ? TRUE : FALSE);
  EnableDlgItemIfShown(window, IDC_SetTABImageShift, doc->bTABImageShift ? TRUE : FALSE);
  UpdatePrinterInfoButton(window, context);
  // Stays last, so that no enabling above can reopen a locked control.
  LockPageControls(window, context, kLocked);
}

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocPaper2Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPageProcedure(kLayoutPage, window, message, wParam, lParam);
}

// Hands out the address of a table with static lifetime, so the caller frees nothing. No length
// goes with it, which is why the closing row of zeros must remain.
const HelpContextRow* LayoutPageHelpTable() { return kHelp; }
