// The Quality page: resolution, colour selection, colour separation, glossy mode, toner save,
// draft print, smoothing, thinning and its area, the pattern and print with black, and the
// colour adjustment, outline and font dialogs. The resolution, pattern, toner-save and
// print-with-black controls go through the shared combo fillers.
#include "pagehelptables.h"
#include "qualitypage.h"

#include <cstring>

#include "combofillers.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "mytabservices.h"
#include "optioncombo.h"
#include "optionrowitem.h"
#include "pageframe.h"
#include "qxvlibws_ids.h"
#include "stamplists.h"
#include "userregistry.h"
#include "winuser.h"

namespace {

// Used both as the page id in kQualityPage and as the hint page for controls that do not name
// kColourHintPage.
constexpr LONG kPageId = 196;
constexpr LONG kColourHintPage = 105;  // colour mode, separation and glossy mode show these hints

// Set in Initialise when the page is not hosted on My Tab. The DoConstraints calls pass its value
// and kQualityPage holds its address, so it has to stay a variable with static lifetime.
HWND g_tooltip = nullptr;

// Handed on without a length, so the closing 0 marks the end and new ids go before it.
constexpr int kLocked[] = {1236, 1123, 1130, 1131, 1132, 1133, 1134, 1832, 1833, 1310, 1298, 2344, 2345, 1009,
                           2350, 1165, 1013, 1304, 1307, 1299, 1300, 2352, 2353, 2355, 2356, 1032, 3285, 3284, 0};
// Pairs of control id and help topic, ended by the {0, 0} row because users get a bare pointer. In
// the Windows help convention DWORD(-1) stands for a control without help.
constexpr HelpContextRow kHelp[] = {
    {1199, DWORD(-1)}, {1236, DWORD(-1)}, {1123, DWORD(-1)}, {1131, 9570}, {1132, 9570}, {1133, 9580},
    {1134, 9590}, {1069, DWORD(-1)}, {1292, 6010}, {1060, 6010}, {1061, 6010}, {1832, 6500}, {1833, 6500},
    {2280, 6500}, {1834, 6510}, {1835, 6510}, {1295, 6020}, {1117, 6030}, {1019, 6030}, {1028, 6030},
    {1119, 6040}, {1007, 6040}, {3341, 6130}, {3342, 6130}, {1135, DWORD(-1)}, {1165, 6050}, {1297, 6050},
    {1013, 6050}, {1167, 6082}, {1009, 6082}, {2257, 6061}, {2256, 6061}, {2259, 6062}, {2258, 6062},
    {1168, 6070}, {1310, 6070}, {1299, 6080}, {1300, 6080}, {2544, 6080}, {1301, 6090}, {1129, 6100},
    {1304, 6110}, {1307, 6110}, {2213, 6120}, {1298, 6120}, {2343, 6084}, {2344, 6084}, {2345, 6084},
    {2354, 6081}, {2355, 6081}, {2356, 6081}, {2349, 6083}, {2350, 6083}, {2351, 6085}, {2352, 6085},
    {2353, 6085}, {1074, DWORD(-1)}, {1015, DWORD(-1)}, {1016, DWORD(-1)}, {1201, 9520}, {1130, 11000},
    {1032, 9510}, {3150, 9800}, {3285, 6085}, {3284, 6085}, {0, 0}};

// Falls back to a static, value-initialised record when the dialog has none, so callers read
// feature switches without a null test. The returned reference stays valid because both possible
// targets outlive the call.
const FeatureRecord& Record() {
  static const FeatureRecord none{};
  const FeatureRecord* record = DialogRecord();
  return record ? *record : none;
}

// The outline button takes the place of smoothing and thinning.
BOOL OutlineShown(const PageContext* context) { return IsMyTabControlEnabled(context, IDC_Outline); }

// A third-state box (BST_INDETERMINATE) counts as not checked, since the test is for equality with
// BST_CHECKED.
BOOL Checked(HWND window, int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED ? TRUE : FALSE; }

// ---- the check boxes ----

struct CheckBinding {
  int control;
  // Offset into DocDMode. The code that uses it handles one byte at that place, so only one-byte
  // members may be listed.
  size_t offset;
  LONG hintId;
};
// Toner save and print with black are stored and shown by the shared fillers, yet they need a row
// here: ChangeCheck takes their field address and hint page from it, and Activate walks the table
// to show the boxes.
constexpr CheckBinding kChecks[] = {
    {IDC_ColorSeparation, offsetof(DocDMode, bColorSeparation), kColourHintPage},
    {IDC_GlossyMode, offsetof(DocDMode, bGlossyMode), kColourHintPage},
    {IDC_Smoothing, offsetof(DocDMode, bSmoothing), kPageId},
    {IDC_Dnst_DraftPrint, offsetof(DocDMode, bDraftPrint), kPageId},
    {IDC_Dnst_TonerSave, offsetof(DocDMode, bTonerSave), kPageId},
    {IDC_Thinning, offsetof(DocDMode, bThinning), kPageId},
    {IDC_PrintWithBlack, offsetof(DocDMode, bPrintBlack), kPageId},
};

const CheckBinding* FindCheck(LONG control) {
  for (const CheckBinding& c : kChecks)
    if (c.control == control) return &c;
  return nullptr;
}

// Returns an address inside the live settings, not a copy, so a write through it takes effect at
// once. Null means that the context has no DocDMode.
BYTE* CheckField(PageContext* context, const CheckBinding& b) {
  DocDMode* doc = GetDocDMode(context);
  return doc ? reinterpret_cast<BYTE*>(doc) + b.offset : nullptr;
}

// Has the signature that FieldChange expects, so ChangeCheck can pass it as the store step;
// Validate calls it directly. The two filler-backed boxes are picked out before the table search,
// because FindCheck would find them too. An unknown id does nothing.
void StoreCheck(HWND window, PageContext* context, LONG control) {
  if (control == IDC_Dnst_TonerSave) {
    StoreTonerSaveCheck(window, context);
  } else if (control == IDC_PrintWithBlack) {
    StorePrintBlackCheck(window, context);
  } else if (const CheckBinding* b = FindCheck(control)) {
    if (BYTE* field = CheckField(context, *b)) StoreCheckToField(window, control, field, 1);
  }
}

// Counterpart of StoreCheck with the same routing. A control that gets a new store path there
// needs the matching show path here, or a restored value would not reach its box.
void ShowCheck(HWND window, PageContext* context, LONG control) {
  if (control == IDC_Dnst_TonerSave) {
    SetTonerSaveCheck(window, context);
  } else if (control == IDC_PrintWithBlack) {
    SetPrintBlackCheck(window, context);
  } else if (const CheckBinding* b = FindCheck(control)) {
    if (BYTE* field = CheckField(context, *b)) ShowFieldAsCheck(window, control, field, 1);
  }
}

// ---- the option combos (colour mode, smoothing, thinning, thinning area) ----

struct ComboBinding {
  int control;
  size_t offset;
  // A pointer to member, so the list is looked up in the current model's record each time the
  // combo is filled.
  OptionRowS144* FeatureRecord::*list;
  LONG hintId;
  BOOL redrawPreview;
};
// The order matters: Activate addresses these rows by index, 0 for colour mode, 1 for smoothing, 2
// for thinning and 3 for the thinning area. Add new rows at the end.
constexpr ComboBinding kCombos[] = {
    {IDC_SelectColor, offsetof(DocDMode, nColorMode), &FeatureRecord::SelectColorList, kColourHintPage, TRUE},
    {IDC_Smoothing_op, offsetof(DocDMode, nSmoothing), &FeatureRecord::Smoothing_opList, kPageId, FALSE},
    {IDC_Thinning_op, offsetof(DocDMode, nThinning), &FeatureRecord::Thinning_opList, kPageId, FALSE},
    {IDC_ThinningArea, offsetof(DocDMode, nThinningArea), &FeatureRecord::ThinningAreaList, kPageId, FALSE},
};

const ComboBinding* FindCombo(LONG control) {
  for (const ComboBinding& c : kCombos)
    if (c.control == control) return &c;
  return nullptr;
}

// The rows go in before the selection, which has to find its value among them. The row size is
// passed so that the filler can step through the list. Without a DocDMode the list is filled but
// no entry is selected here.
void FillCombo(HWND window, PageContext* context, const ComboBinding& b) {
  const DocDMode* doc = GetDocDMode(context);
  FillOptionComboRows(window, b.control, Record().*b.list, sizeof(OptionRowS144));
  if (doc) SelectOptionComboValue(window, b.control, reinterpret_cast<const BYTE*>(doc)[b.offset]);
}

// With no row selected the setting keeps its value. The row's value is narrowed to one byte, so
// list values must lie in 0 to 255; 256 would be stored as 0.
void StoreCombo(HWND window, PageContext* context, LONG control) {
  const ComboBinding* b = FindCombo(control);
  DocDMode* doc = GetDocDMode(context);
  const OptionEntry* row = GetSelectedOptionRow(window, control);
  if (b && doc && row) reinterpret_cast<BYTE*>(doc)[b->offset] = static_cast<BYTE>(row->value);
}

// Moves the selection and does not fill the list, so FillCombo must have run for this control
// before.
void ShowCombo(HWND window, PageContext* context, LONG control) {
  const ComboBinding* b = FindCombo(control);
  const DocDMode* doc = GetDocDMode(context);
  if (b && doc) SelectOptionComboValue(window, control, reinterpret_cast<const BYTE*>(doc)[b->offset]);
}

// ---- initialisation, activation ----

void Initialise(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  // A hosted page skips its own tooltip window, the hint display and the storing of the info icon
  // places.
  const BOOL hosted = IsPageHostedOnMyTab(context);
  if (!hosted) {
    g_tooltip = CreateToolWnd(window);
    DispHintControl(window, context, kPageId);
  }
  for (int id : {1295, 1009, 1167, 2350, 2349, 2344, 2343, 2345, 2352, 2351, 2353, 1304, 1307, 1299, 1300, 2544,
                 2355, 2356, 1301, 1168, 1310, 2213, 1298})
    if (!IsMyTabControlEnabled(context, id)) ShowDlgItem(window, id, FALSE);
  // One answer, the one for IDC_Resolution, decides for all three ids, so they disappear together.
  if (!IsMyTabControlEnabled(context, IDC_Resolution))
    for (int id : {1297, 1165, 1013}) ShowDlgItem(window, id, FALSE);
  // Both conditions must hold, and the model's switch must be exactly 1: a value of 2 hides the
  // colour controls just as 0 does. Activate and Validate test the same value before they touch
  // the combo.
  const BOOL colourUi = record.SelectColorUI == 1 && IsMyTabControlEnabled(context, IDC_SelectColor);
  for (int id : {1832, 1833, 2280}) ShowDlgItem(window, id, colourUi);
  // The two groups exclude each other: with the outline button shown, the smoothing and thinning
  // controls go, otherwise 3341 and 3342 go. The later steps only hide, so they cannot bring back
  // what was removed here.
  if (OutlineShown(context)) {
    for (int id : {2344, 2343, 2345, 2352, 2351, 2353, 3284, 3285}) ShowDlgItem(window, id, FALSE);
  } else {
    for (int id : {3341, 3342}) ShowDlgItem(window, id, FALSE);
  }
  if (!record.DefMediaType_Quality) ShowDlgItem(window, IDC_DEFAULT_MEDIA_TYPE, FALSE);
  if (!record.ThinningArea)
    for (int id : {3284, 3285}) ShowDlgItem(window, id, FALSE);
  if (!hosted) StoreInfoIconRects(window, GetInfoIconTable());
  CollectMyTabGroupRects(window, context, 205);
}

// Shows a control unless the page's start hid it for good (the switches of the model).
void ShowIfAllowed(HWND window, PageContext* context, int id) {
  if (IsMyTabControlEnabled(context, id)) ShowDlgItem(window, id, TRUE);
}

// Runs when the page is shown and again at the end of ApplyDefaults, so it must bear repetition:
// it refills the lists and selects from the current settings instead of relying on what the
// controls held.
void Activate(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  const BOOL outline = OutlineShown(context);
  // The constraint pass comes before the lists are filled, so the controls show the values as the
  // rules left them. Control 0 means that no single control caused the pass, and there is no old
  // value to restore, so the answer is not used.
  if (!IsMyTabPageOpen(window)) {
    DoConstraints(0, window, g_tooltip, 0, -1, 0);
    DispHintControl(window, context, kPageId);
  }
  // Follows the same outline rule as Initialise; without this test the smoothing controls could
  // reappear beside the outline button.
  if (record.Smoothing && !outline) {
    ShowIfAllowed(window, context, IDC_Smoothing);
    if (record.Smoothing_op) FillCombo(window, context, kCombos[1]);
  }
  if (record.Dnst_DraftPrint) ShowIfAllowed(window, context, IDC_Dnst_DraftPrint);
  if (record.Dnst_TonerSave) ShowIfAllowed(window, context, IDC_Dnst_TonerSave);
  if (record.Thinning && !outline) {
    ShowIfAllowed(window, context, IDC_Thinning);
    if (record.Thinning_op) FillCombo(window, context, kCombos[2]);
    if (record.ThinningArea) FillCombo(window, context, kCombos[3]);
  }
  if (record.Pattern) {
    FillColorPatternCombo(window, context);
    SelectColorPatternComboEntry(window, context);
  }
  // Each filler pair runs in this order because the second call selects among the rows that the
  // first one put in.
  FillResolutionCombo(window, context);
  SelectResolutionComboEntry(window, context);
  FillPrintBlackCombo(window, context);
  SelectPrintBlackComboEntry(window, context);
  if (record.SelectColorUI == 1) FillCombo(window, context, kCombos[0]);
  for (int id : {IDC_ColorSeparation, IDC_GlossyMode, IDC_Resolution_PARTNER, IDC_Resolution, IDC_PrintWithBlack,
                 IDC_PrintWithBlack_op})
    ShowIfAllowed(window, context, id);
  // Sets the ticks for all rows of the table, including boxes that are hidden. Validate reads some
  // boxes without asking whether they are visible, so a hidden box must hold the current value
  // too.
  for (const CheckBinding& b : kChecks) ShowCheck(window, context, b.control);
}

// Declared ahead because of a circle: kQualityPage needs the addresses of Command and Validate,
// while the change handlers that Command calls pass kQualityPage to RunChangeProtocol.
void ChangeCheck(HWND window, PageContext* context, LONG control);
void ChangeCombo(HWND window, PageContext* context, LONG control);
void ChangeResolution(HWND window, PageContext* context);
void ChangePattern(HWND window, PageContext* context);
void ChangePrintBlackOption(HWND window, PageContext* context);
void ApplyDefaults(HWND window, PageContext* context);
BOOL Validate(HWND window, PageContext* context);
BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM lParam);
// Lists the same seven ids as MeasureItem. An owner-drawn combo needs a row height as well as a
// painter, so an id added to one switch belongs in the other.
BOOL DrawItem(HWND, PageContext*, const DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case IDC_SelectColor:
    case IDC_Smoothing_op:
    case IDC_Thinning_op:
    case IDC_Resolution:
    case IDC_ImageCompression:
    case IDC_Pattern:
    case IDC_PrintWithBlack_op: return DrawOptionRowItem(item);
    default: return FALSE;
  }
}
// Gives 16 as the row height for the lists that DrawItem paints, and 0 for a control that this
// page does not handle.
int MeasureItem(HWND, int controlId) {
  switch (controlId) {
    case IDC_Resolution:
    case IDC_ImageCompression:
    case IDC_Pattern:
    case IDC_SelectColor:
    case IDC_Smoothing_op:
    case IDC_Thinning_op:
    case IDC_PrintWithBlack_op: return 16;
    default: return 0;
  }
}

// The page frame reaches the page through this table, so the order of the entries is fixed by
// PageDescriptor. The null after Validate is the place where the Settings page puts its Apply;
// this page has no such step.
const PageDescriptor kQualityPage = {
    PageKind::Document, kPageId, 205, 6000, 6, g_Disp_Property_6, kHelp, kLocked, &g_tooltip,
    /*adjusters*/ 3, /*secondPass*/ TRUE, Initialise, Activate, RefreshQualityPageControls, Command, Validate,
    nullptr, DrawItem, MeasureItem, nullptr};

void ChangeCheck(HWND window, PageContext* context, LONG control) {
  const CheckBinding* b = FindCheck(control);
  BYTE* field = b ? CheckField(context, *b) : nullptr;
  if (!field) return;
  // Describes the change as one byte plus the functions that store and show it. The last TRUE
  // stands where ChangeCombo passes redrawPreview, so the check boxes all ask for what only the
  // colour mode asks for among the table's combos.
  FieldChange change{field, 1, StoreCheck, ShowCheck, b->hintId, TRUE, TRUE};
  RunChangeProtocol(kQualityPage, window, context, control, change);
}

void ChangeCombo(HWND window, PageContext* context, LONG control) {
  const ComboBinding* b = FindCombo(control);
  DocDMode* doc = GetDocDMode(context);
  // Checked before the protocol starts: without a selected row StoreCombo would store nothing, so
  // there would be no change to process.
  if (!b || !doc || !GetSelectedOptionRow(window, control)) return;
  FieldChange change{reinterpret_cast<BYTE*>(doc) + b->offset, 1, StoreCombo, ShowCombo, b->hintId, TRUE,
                     b->redrawPreview};
  RunChangeProtocol(kQualityPage, window, context, control, change);
}

// A combo whose store goes through a filler: kept bytes, store, constraints, restore on 100 and
// 101, hints, notification, enabling pass.
void ChangeFilled(HWND window, PageContext* context, LONG control, void* field, size_t bytes,
                  int (*store)(HWND, const PageContext*), void (*show)(HWND, const PageContext*), bool fit) {
  // Room for the field's old bytes, so callers must not pass more than 16. Two of them pass 1; the
  // resolution passes the span from byResolution to the end of nBitsPixel.
  BYTE kept[16];
  std::memcpy(kept, field, bytes);
  // A store that returns 0 ends the handler here, before constraints, hints, notification and the
  // enabling pass.
  if (!store(window, context)) return;
  const LONG answer = DoConstraints(0, window, g_tooltip, control, -1, 0);
  if (answer == 100 || answer == 101) {
    std::memcpy(field, kept, bytes);
    show(window, context);
  }
  if (fit) FitWatermarkTextSize(context);
  DispHintControl(window, context, kPageId);
  // Compares with the bytes kept at the start and not with the user's choice. If a pattern goes
  // from 2 to 3 and the answer is 100, the restore puts 2 back, the bytes are equal and no change
  // is reported.
  if (std::memcmp(kept, field, bytes) != 0) {
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, GetDocDMode(context));
  }
  RefreshQualityPageControls(window, context);
}

void ChangeResolution(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // byResolution, nResoH, nResoV and nBitsPixel change together.
  const size_t from = offsetof(DocDMode, byResolution);
  // The end is exclusive, hence the added size of nBitsPixel. The span covers whatever lies
  // between the two members, so byResolution must stay in front and a member moved in between
  // would be kept and restored with them.
  const size_t to = offsetof(DocDMode, nBitsPixel) + sizeof doc->nBitsPixel;
  ChangeFilled(window, context, IDC_Resolution, reinterpret_cast<BYTE*>(doc) + from, to - from,
               StoreResolutionComboSelection, SelectResolutionComboEntry, true);
}

// The pattern is one byte and does not affect the watermark text size, so the fit step that the
// resolution change asks for is left out.
void ChangePattern(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  ChangeFilled(window, context, IDC_Pattern, &doc->nColorPattern, 1, StoreColorPatternComboSelection,
               SelectColorPatternComboEntry, false);
}

void ChangePrintBlackOption(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  ChangeFilled(window, context, IDC_PrintWithBlack_op, &doc->nPrintBlack, 1, StorePrintBlackComboSelection,
               SelectPrintBlackComboEntry, false);
}

// The controls are refreshed after OK alone, but with redraw set the preview is invalidated after
// a cancelled dialog as well.
void RunButtonPopup(HWND window, PageContext* context, INT_PTR (*launcher)(HWND, LPARAM), bool redraw) {
  if (RunPagePopup(window, context, launcher) == IDOK) RefreshQualityPageControls(window, context);
  if (redraw) InvalidatePreviewPane(window);
}

void ApplyDefaults(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  // If either block is missing, nothing is copied and the controls stay as they are.
  if (!doc || !defaults) return;
  const BOOL outline = OutlineShown(context);
  bool changed = false;
  // Copies the bytes from "from" up to but not including "to", at the same offsets in both blocks.
  // A setting whose control is not in the dialog keeps its value; a hidden control still exists
  // for GetDlgItem, so its setting is reset.
  auto take = [&](int control, size_t from, size_t to) {
    if (!GetDlgItem(window, control)) return;
    BYTE* field = reinterpret_cast<BYTE*>(doc) + from;
    const BYTE* value = reinterpret_cast<const BYTE*>(defaults) + from;
    if (std::memcmp(field, value, to - from) != 0) {
      std::memcpy(field, value, to - from);
      changed = true;
    }
  };
  auto one = [&](int control, size_t at) { take(control, at, at + 1); };
  one(IDC_SelectColor, offsetof(DocDMode, nColorMode));
  one(IDC_ColorSeparation, offsetof(DocDMode, bColorSeparation));
  one(IDC_GlossyMode, offsetof(DocDMode, bGlossyMode));
  // While the outline button replaces smoothing, both smoothing fields keep their present values.
  if (!outline) {
    one(IDC_Smoothing, offsetof(DocDMode, bSmoothing));
    one(IDC_Smoothing_op, offsetof(DocDMode, nSmoothing));
  }
  one(IDC_Dnst_DraftPrint, offsetof(DocDMode, bDraftPrint));
  take(IDC_Resolution, offsetof(DocDMode, byResolution), offsetof(DocDMode, nBitsPixel) + sizeof doc->nBitsPixel);
  one(IDC_Dnst_TonerSave, offsetof(DocDMode, bTonerSave));
  // Three fields hang on this one combo, so its presence decides for them together.
  if (GetDlgItem(window, IDC_ImageCompression)) {
    one(IDC_ImageCompression, offsetof(DocDMode, nCompressMode));
    one(IDC_ImageCompression, offsetof(DocDMode, nJpegCompressRatio));
    one(IDC_ImageCompression, offsetof(DocDMode, nJpegSamplingRate));
  }
  one(IDC_Pattern, offsetof(DocDMode, nColorPattern));
  if (!outline) one(IDC_Thinning, offsetof(DocDMode, bThinning));
  one(IDC_Thinning_op, offsetof(DocDMode, nThinning));
  one(IDC_Thinning_op, offsetof(DocDMode, nThinningArea));
  one(IDC_PrintWithBlack, offsetof(DocDMode, bPrintBlack));
  one(IDC_PrintWithBlack_op, offsetof(DocDMode, nPrintBlack));
  // A single constraint pass after all the copies lets the rules judge the complete set of
  // defaults instead of half-replaced settings. If every byte already matched, nothing is reported
  // as changed.
  if (changed) {
    DoConstraints(0, window, g_tooltip, 0, -1, 0);
    DispHintControl(window, context, kPageId);
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, doc);
    SetMyTabChangeBits(window, context, 1);
  }
  // Done even without a change. The constraint pass may have altered the copied values, so lists
  // and ticks are set from the settings again; the enabling pass follows because it reads those
  // ticks.
  Activate(window, context);
  RefreshQualityPageControls(window, context);
  InvalidatePreviewPane(window);
}

// Writes the controls back to the settings without starting a constraint pass or a change
// notification itself. Controls of a feature that the model lacks are mostly skipped, so their
// fields stay untouched.
BOOL Validate(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  const BOOL outline = OutlineShown(context);
  if (!outline) {
    if (record.Smoothing) StoreCheck(window, context, IDC_Smoothing);
    if (record.Smoothing_op) StoreCombo(window, context, IDC_Smoothing_op);
  }
  if (record.Dnst_DraftPrint) StoreCheck(window, context, IDC_Dnst_DraftPrint);
  if (record.Dnst_TonerSave) StoreCheck(window, context, IDC_Dnst_TonerSave);
  if (!outline) {
    if (record.Thinning) StoreCheck(window, context, IDC_Thinning);
    if (record.Thinning_op) StoreCombo(window, context, IDC_Thinning_op);
    if (record.ThinningArea) StoreCombo(window, context, IDC_ThinningArea);
  }
  StoreResolutionComboSelection(window, context);
  StoreCheck(window, context, IDC_PrintWithBlack);
  StorePrintBlackComboSelection(window, context);
  if (record.SelectColorUI == 1) StoreCombo(window, context, IDC_SelectColor);
  StoreCheck(window, context, IDC_ColorSeparation);
  StoreCheck(window, context, IDC_GlossyMode);
  return FALSE;
}

BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Windows sends this code when the user accepts a row. A list that is opened and then cancelled
  // sends a different one and so changes nothing.
  if (code == CBN_SELENDOK) {
    switch (id) {
      case IDC_Resolution: ChangeResolution(window, context); return TRUE;
      case IDC_Pattern: ChangePattern(window, context); return TRUE;
      case IDC_PrintWithBlack_op: ChangePrintBlackOption(window, context); return TRUE;
      case IDC_SelectColor:
      case IDC_Smoothing_op:
      case IDC_Thinning_op:
      case IDC_ThinningArea: ChangeCombo(window, context, id); return TRUE;
      case IDC_ImageCompression: return TRUE;  // never shown: nothing to store
      default: return FALSE;
    }
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_ColorSeparation:
    case IDC_GlossyMode:
    case IDC_Smoothing:
    case IDC_Dnst_DraftPrint:
    case IDC_Dnst_TonerSave:
    case IDC_Thinning:
    case IDC_PrintWithBlack: ChangeCheck(window, context, id); return TRUE;
    case IDC_ColorAdjustment:
      // Type 3 gets its own dialog; every other value, 0 included, opens the T1 dialog.
      RunButtonPopup(window, context, Record().Dlg_ColorAdjust_Type == 3 ? RunColorAdjustDialog : RunColorAdjustT1Dialog,
                     true);
      return TRUE;
    case IDC_FontSetting: RunButtonPopup(window, context, RunFontSettingDialog, false); return TRUE;
    case IDC_Outline: RunButtonPopup(window, context, RunOutlineDialog, false); return TRUE;
    case IDC_DEFAULT_MEDIA_TYPE:
      // The answer is not looked at: the controls are refreshed after OK and after cancel.
      RunPagePopup(window, context, RunDefaultMediaTypeDialog);
      RefreshQualityPageControls(window, context);
      return TRUE;
    case IDC_EASYSET_SAVE:
    case IDC_EASYSET_EDIT: RefreshQualityPageControls(window, context); return TRUE;
    case IDC_DEFAULT: ApplyDefaults(window, context); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void RefreshQualityPageControls(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  // A list with one row offers no choice, so its combo is disabled. The test also covers 0 for a
  // missing control and CB_ERR, which is -1.
  auto single = [&](int id) { return SendDlgItemMessageW(window, id, CB_GETCOUNT, 0, 0) <= 1; };
  // The combo needs its box ticked and at least two rows: ticked with three rows it is enabled,
  // ticked with one row it is not. Since the tick is read from the control, the box must show its
  // final state before this runs.
  if (record.Smoothing && record.Smoothing_op)
    EnableDlgItemIfShown(window, IDC_Smoothing_op, Checked(window, IDC_Smoothing) && !single(IDC_Smoothing_op));
  if (record.Thinning && record.Thinning_op)
    EnableDlgItemIfShown(window, IDC_Thinning_op, Checked(window, IDC_Thinning) && !single(IDC_Thinning_op));
  if (record.ThinningArea)
    for (int id : {IDC_ThinningArea, IDC_ThinningArea_PARTNER})
      EnableDlgItemIfShown(window, id, Checked(window, IDC_Thinning));
  EnableDlgItemIfShown(window, IDC_PrintWithBlack_op, Checked(window, IDC_PrintWithBlack));
  EnableDlgItemIfShown(window, IDC_ImageCompression_PARTNER, TRUE);
  EnableDlgItemIfShown(window, IDC_ImageCompression, TRUE);
  UpdatePrinterInfoButton(window, context);
  // Comes last, because the enabling steps above could otherwise switch a locked control on again.
  LockPageControls(window, context, kLocked);
}

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocQualityMonoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPageProcedure(kQualityPage, window, message, wParam, lParam);
}

// The pointer refers to static data, so the caller must not free it, and it finds the end by the
// zero row.
const HelpContextRow* QualityPageHelpTable() { return kHelp; }
