// The Basic page on the page frame: its descriptor, initialisation, activation, enabling pass
// and apply, and the helpers its handlers share to keep the document block, the public DEVMODE
// and the driver core's items in step.
#include "pagehelptables.h"
#include "basicpage.h"

#include <cstring>

#include "basicparts.h"
#include "bindingrules.h"
#include "compstui.h"
#include "commonpagehook.h"
#include "coreoptitems.h"
#include "devmode.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "entrypapers.h"
#include "infoicons.h"
#include "mediatypecontrols.h"
#include "mytabservices.h"
#include "outpaper.h"
#include "paperprofiles.h"
#include "profilefinishing.h"
#include "qxvlibws_ids.h"
#include "ruleapply.h"
#include "sheetpaperlist.h"
#include "winuser.h"

namespace basicpage {

namespace {

// Ends with 0. Used at initialisation and again, through the descriptor, at each enabling pass,
// since the enabling rules may have switched some of these controls on again.
constexpr int kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1001, 1000, 1036, 1040, 1063, 1020, 1023,
                           1005, 1003, 1008, 1006, 1064, 1011, 1012, 1126, 1014, 1018, 3051, 1178, 1227, 1228,
                           1033, 1206, 1067, 1136, 1138, 1032, 0};
constexpr int kHostedCaptions[] = {1014, 3051, 0};
constexpr DWORD kNone = DWORD(-1);
constexpr HelpContextRow kHelp[] = {
    {1199, kNone}, {1235, kNone}, {1123, kNone}, {1131, 9570}, {1132, 9570}, {1133, 9580}, {1134, 9590},
    {1069, kNone}, {1140, 1110}, {1136, 1110}, {1138, 1110}, {1285, 1130}, {1063, 1010}, {1211, 1010},
    {1020, 1020}, {1023, 1030}, {1001, 1040}, {1000, 1040}, {1141, 1050}, {1036, 1050}, {1040, 1050},
    {2500, 1055}, {1178, 1060}, {1115, 1060}, {1227, 1060}, {1228, 1060}, {1033, 1060}, {1206, 1060},
    {1067, 1060}, {1135, kNone}, {1064, 1090}, {1011, 1090}, {1012, 1090}, {1126, 1090}, {1111, 1100},
    {1203, 1100}, {1014, 1100}, {1145, 1140}, {1018, 1140}, {2242, 1140}, {3051, 1145}, {1005, 1080},
    {1003, 1080}, {1108, 1080}, {1110, 1070}, {1008, 1070}, {1006, 1070}, {3070, 1075}, {3102, 1075},
    {3014, 1075}, {1898, 1160}, {1287, 1150}, {1195, 1135}, {1193, 1135}, {1196, 1136}, {1194, 1136},
    {2170, 1132}, {2504, 1132}, {1074, kNone}, {1015, kNone}, {1016, kNone}, {1201, 9520}, {3010, 9810},
    {1032, 9510}, {1130, 11000}, {3150, 9800}, {3340, 1051}, {3338, 1051}, {3339, 1051}, {3299, 40022},
    {3351, 1502}, {3352, 1502}, {3353, 1502}, {0, 0}};

// Controls shown or hidden by what the model offers.
constexpr int kShownByModel[] = {1193, 1195, 1194, 1196, 1898, 1005, 1003, 3051};
// Set both ways by the model's answer: these are shown as well as hidden, unlike the list below.
constexpr int kEntryPaperControls[] = {3010, 3102, 3014, 3070, 3338, 3339};
// Only hidden, when the model does not offer them. Nothing is shown through this list, so a
// control hidden for another reason stays hidden.
constexpr int kHiddenUnlessOffered[] = {2242, 1145, 1018, 1287, 1108, 2504, 2170, 1140, 1136, 1138, 1285,
                                        1111, 1203, 1014, 2600, 2500, 3300, 3299, 3351, 3352, 3353};

// One state shared by the page's handlers through PageState(). The descriptor keeps a pointer to
// its tooltip member, so the object has to live as long as the descriptor.
State g_state;

// Sets up what lasts for the life of the window: tooltip, zoom and copies, locks and visibility.
// The combo entries and current values come later, from Activate.
void Initialise(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  const BOOL hosted = IsPageHostedOnMyTab(context);
  CollectMyTabGroupRects(window, context, kMyTabCode);
  // A copy hosted on My Tab only gets its captions fitted; the tooltip window and the info icon
  // rectangles are made for the page's own window alone.
  if (hosted) {
    FitControlCaptions(window, kHostedCaptions);
  } else {
    g_state.tooltip = CreateToolWnd(window);
    StoreInfoIconRects(window, GetInfoIconTable());
  }
  DispHintControl(window, context, kPageId);
  SetUpZoomAndCopies(window, context);
  LockPageControls(window, context, kLocked);
  for (int id : kShownByModel) ShowDlgItem(window, id, IsMyTabControlEnabled(context, id));
  if (!record.EntryPaperName)
    for (int id : {3010, 3102, 3014, 3070}) ShowDlgItem(window, id, FALSE);
  for (int id : kEntryPaperControls) ShowDlgItem(window, id, IsMyTabControlEnabled(context, id));
  if (!record.DefMediaType_DocPaper1) ShowDlgItem(window, IDC_DEFAULT_MEDIA_TYPE, FALSE);
  for (int id : kHiddenUnlessOffered)
    if (!IsMyTabControlEnabled(context, id)) ShowDlgItem(window, id, FALSE);
  ClearSheetComboSubclassList(context);
}

void InstallComboTips(HWND window, PageContext* context) {
  // Hosted copies get theirs from My Tab; the page's own combos with item tips:
  if (IsPageHostedOnMyTab(context)) return;
  // The 3 is the number of combo ids in the loop below; keep the two in step.
  InitSheetComboSubclassList(context, window, 3);
  for (int id : {IDC_OutputMethod, IDC_IN_TRAY_PAPER_PROFILE, IDC_ENTRY_NAME_IN_TRAY})
    if (GetDlgItem(window, id)) SubclassSheetCombo(context, window, id);
}

// Marks the stopped papers and conflicting profiles first, then fills the combos and shows the
// values, so the lists are built with the marks in place. The refreshing flag is up during all of
// this, which lets handlers reading the page state tell a refill from a user's change.
void Activate(HWND window, PageContext* context) {
  g_state.refreshing = TRUE;
  DocDMode* doc = Doc(context);
  SheetUiState* ui = GetSheetUiState(context);
  const FeatureRecord* record = DialogRecord();
  if (doc && ui) {
    // Skipped while My Tab is open for this window, as is the storing of the tray's media type
    // below.
    if (!IsMyTabPageOpen(window))
      MarkStoppedEntryPapers(&ui->entryPapers, doc->nDefaultSource, kEntryPaperComboInTray, 0);
    MarkConflictingPaperProfiles(record, doc, &ui->paperProfiles, kPaperProfileComboInTray);
  }
  if (!IsMyTabPageOpen(window)) StoreTrayMediaType(context);
  RefreshAfterPopup(window, context);
  UpdateFullBleedControl(window, context, TRUE);
  UpdateZoomControls(window, context);
  g_state.refreshing = FALSE;
  InstallComboTips(window, context);
}

// The paper fields are brought up to date before the OEM callback runs, so the callback comes
// after the final values are in place.
void Apply(HWND, PageContext* context) {
  UpdatePaperFieldsForApply(context);
  InvokeOemUICallback(context, 6);
}

}  // namespace

State& PageState() { return g_state; }

// What RunPageProcedure needs to drive this page: ids, tables, and the functions for each stage.
// The order of the initialisers must match PageDescriptor. 0x3F sets the low six bits, one for
// each of the six adjusters named here.
const PageDescriptor kBasicPage = {
    PageKind::BasicOther, kPageId, kMyTabCode, 1000, 1, g_Disp_Property_1, kHelp, kLocked, &g_state.tooltip,
    /*adjusters: poster, booklet, binding edge, N-up layout, booklet order, layout mode*/ 0x3F,
    /*secondPass*/ FALSE, Initialise, Activate, RefreshBasicPageControls, Command, Validate, Apply, DrawItem,
    MeasureItem, nullptr};

// Without a model record this returns a zero-filled one, so callers can test fields without a null
// check and find each option off. Calls that take a pointer use DialogRecord() instead and may
// pass null.
const FeatureRecord& Record() {
  static const FeatureRecord none{};
  const FeatureRecord* record = DialogRecord();
  return record ? *record : none;
}

DocDMode* Doc(const PageContext* context) { return GetDocDMode(context); }

// Reads the name at the first byte after the OptionEntry head. A row type used with this must
// therefore keep its text directly behind the head, with no other member between.
LPCWSTR RowName(const OptionEntry* row) {
  return row ? reinterpret_cast<LPCWSTR>(reinterpret_cast<const BYTE*>(row) + sizeof(OptionEntry)) : u"";
}

namespace {
// The list ends at the first row with an empty key. A null list or an unknown code gives null;
// otherwise the result points into the list itself and is not a copy.
template <typename Row>
LPCWSTR NameOfCode(const Row* rows, LONG code) {
  for (LONG i = 0; rows && rows[i].head.key[0]; ++i)
    if (rows[i].head.value == code) return rows[i].name;
  return nullptr;
}
DEVMODEW* Public(const PageContext* context) { return reinterpret_cast<DEVMODEW*>(GetPublicDevMode(context)); }
}  // namespace

// Copies the block's orientation to the core's item and the public DEVMODE. Any value other than
// SHEET_PORTRAIT selects "Landscape" in the core, while the DEVMODE receives the value itself.
void SyncOrientation(const PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (!doc) return;
  SelectCoreOptItemParam(context, DMPUB_ORIENTATION, doc->nOrientation == SHEET_PORTRAIT ? u"Portrait" : u"Landscape");
  if (DEVMODEW* dm = Public(context)) dm->dmOrientation = doc->nOrientation;
}

void SyncCopiesAndCollate(const PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (!doc) return;
  // Copies and collate share one core item: its selection holds the number of copies, and its
  // extra check box holds collate.
  SetCoreOptItemSel(context, DMPUB_COPIES_COLLATE, doc->nCopies);
  SetCoreOptItemExtChecked(context, DMPUB_COPIES_COLLATE, doc->bCollate != 0);
  if (DEVMODEW* dm = Public(context)) {
    dm->dmCopies = static_cast<short>(doc->nCopies);
    dm->dmCollate = doc->bCollate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
  }
}

void SyncTray(const PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (!doc) return;
  // For a code missing from the model's tray list the core's item keeps its old selection, but the
  // public DEVMODE below still gets the code.
  if (LPCWSTR name = NameOfCode(Record().InTrayList, doc->nDefaultSource))
    SelectCoreOptItemParam(context, DMPUB_DEFSOURCE, name);
  if (DEVMODEW* dm = Public(context)) dm->dmDefaultSource = doc->nDefaultSource;
}

void SyncMediaType(const PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (!doc) return;
  if (LPCWSTR name = NameOfCode(Record().MediaTypeList, doc->nMediaType))
    SelectCoreOptItemParam(context, DMPUB_MEDIATYPE, name);
  if (DEVMODEW* dm = Public(context)) dm->dmMediaType = static_cast<DWORD>(doc->nMediaType);
}

// Handles switching duplex off and nothing else. It does not read the document block, so the
// caller decides when one-sided printing applies.
void SyncNoDuplex(const PageContext* context) {
  // The core's duplex parameters carry their string ids as names: 9015 is "None".
  SelectCoreOptItemParam(context, DMPUB_DUPLEX, MAKEINTRESOURCEW(9015));
  if (DEVMODEW* dm = Public(context)) dm->dmDuplex = DMDUP_SIMPLEX;
}

void SyncPaperSize(const PageContext* context) {
  const DocDMode* doc = Doc(context);
  DEVMODEW* dm = Public(context);
  if (!doc) return;
  // Only a user-defined size carries its own width and length; for other sizes both are written as
  // 0 so that no old measurements stay behind.
  const BOOL user = doc->nPaperSize == PAPER_USER;
  if (dm) {
    dm->dmPaperSize = doc->nPaperSize;
    dm->dmPaperWidth = user ? doc->sizInUserDefPaperMM_cx : 0;
    dm->dmPaperLength = user ? doc->sizInUserDefPaperMM_cy : 0;
    if (!GetHFImageMode(context)) {
      // Of the three paper flags, a listed size ends with DM_PAPERSIZE alone and a user size with
      // all three. Width and length flags left over from an earlier user size would tell readers
      // of the DEVMODE to use the zeroed fields.
      dm->dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
      dm->dmFields |= DM_PAPERSIZE | (user ? DM_PAPERLENGTH | DM_PAPERWIDTH : 0);
    }
  }
  if (user) {
    // The user-defined size is picked by its place, the last parameter of the form item, so no
    // name lookup is needed.
    SelectCoreOptItemLastParam(context, DMPUB_FORMNAME);
    return;
  }
  const SheetUiState* ui = GetSheetUiState(context);
  // Looks the code up in the sheet's own paper list and selects the form by that entry's name. If
  // the code is not listed, the core's form item stays as it was.
  for (LONG i = 0; ui && ui->pPaperSizeList && i < ui->nPaperSizeCount; ++i)
    if (ui->pPaperSizeList->entries[i].code == doc->nPaperSize) {
      SelectCoreOptItemParam(context, DMPUB_FORMNAME, ui->pPaperSizeList->entries[i].name);
      return;
    }
}

void NotifyChange(HWND window, PageContext* context) {
  NotifyPageChanged(window, context);
  MarkEasySetChanged(window, Doc(context));
}

void RedrawPreview(HWND window, PageContext* context) {
  // A hosted copy has no pane in its own window, so the redraw starts from the top-level window
  // that contains it.
  InvalidatePreviewPane(IsPageHostedOnMyTab(context) ? GetAncestor(window, GA_ROOT) : window);
}

void Hints(HWND window, PageContext* context, LONG id) { DispHintControl(window, context, id); }

// The lists are filled before the values are shown, so that a value can find its entry. Activate
// uses the same sequence.
void RefreshAfterPopup(HWND window, PageContext* context) {
  FillPaperCombos(window, context);
  FillSettingCombos(window, context);
  ShowSettings(window, context);
}

}  // namespace basicpage

using namespace basicpage;

// Applies the enabling rules one after another, then the page locks on top, so a later step
// overrules an earlier one. It works from the current settings and check boxes, and can be run
// again after any change.
void RefreshBasicPageControls(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  DocDMode* doc = Doc(context);
  // Without a document block the zoom counts as automatic, and both zoom controls are disabled.
  const BOOL manual = doc && !doc->bScaleAuto;
  EnableDlgItemIfShown(window, IDC_ZoomValue, manual);
  EnableDlgItemIfShown(window, IDC_ZoomValue_PARTNER, manual);
  UpdateMediaTypeControlsForTray(window, context);
  UpdatePrinterInfoButton(window, context);
  EnableDlgItemIfShown(window, IDC_AuthenticationSetting, !GetItemLockFlag(kPageId, IDC_AuthenticationSetting));
  if (record.JobRetention == 1) {
    // The printer's fixed settings are read only through a usable handle. When there is none or
    // the read fails, null is passed on, not the zero-filled list, so that empty values are not
    // taken for real ones.
    FixSettingList fixed{};
    HANDLE printer = GetSheetPrinterHandle(context);
    const BOOL haveFixed = printer && printer != INVALID_HANDLE_VALUE && ReadFixSetting(printer, &fixed);
    const BOOL fixedSecure = IsSecurePrintFixedUnlessLocked(DialogRecord(), GetDevOption(context), nullptr,
                                                            haveFixed ? &fixed : nullptr);
    // The combo needs both conditions: no lock on the item, and secure print not fixed as the
    // output method.
    EnableDlgItemIfShown(window, IDC_OutputMethod, !GetItemLockFlag(kPageId, IDC_OutputMethod) && !fixedSecure);
  }
  // While the output size comes from a paper profile, the tray's profile combo and its partner are
  // disabled.
  const BOOL profileSize = doc && IsPaperProfileOutputSize(DialogRecord(), doc);
  EnableDlgItemIfShown(window, IDC_PaperProfile_PARTNER, !profileSize);
  EnableDlgItemIfShown(window, IDC_IN_TRAY_PAPER_PROFILE, !profileSize);
  if (record.OffsetSetting)
    EnableDlgItemIfShown(window, IDC_OffsetSetting, IsDlgButtonChecked(window, IDC_JobOffset) == BST_CHECKED);
  EnableEntryNameSelectButton(window);
  // With a paper profile set for the tray, the feed direction is not left to the user.
  const BOOL trayProfile = doc && IsPaperProfileTraySet(DialogRecord(), *doc);
  EnableDlgItemIfShown(window, IDC_FeedDirection_PARTNER, !trayProfile);
  EnableDlgItemIfShown(window, IDC_FeedDirection, !trayProfile);
  UpdateFullBleedControl(window, context, FALSE);
  // Comes after the rules above because several of them enable controls that are also in the
  // locked list, the zoom value among them.
  LockPageControls(window, context, kBasicPage.locked);
  if (record.FullBleed_PostCard) {
    const SheetUiState* ui = GetSheetUiState(context);
    // Only status 0 allows the postcard option; a missing sheet state counts as not allowed. The
    // info icon is the opposite of the control: shown exactly when the option is disabled.
    const BOOL allowed = ui && ui->nPostCardStatusEntry == 0;
    EnableDlgItemIfShown(window, IDC_FullBleed_PostCard, allowed);
    ShowWindow(GetDlgItem(window, IDC_INFO_FullBleed_PostCard), allowed ? SW_HIDE : SW_SHOW);
  }
}

void ClearOhpInterleaveForUncollatedCopies(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  if (!doc || GetSheetKind(context) != kSheetKindDocument) return;
  // Three copies, uncollated, with OHP on pass this test and lose the OHP setting. One copy, or
  // collated copies, keep it.
  if (doc->nCopies < 2 || doc->bCollate || !doc->bOHP) return;
  doc->bOHP = 0;
  // Reached only after a real change, so a call that finds nothing to clear does not mark the page
  // as changed.
  NotifyChange(window, context);
  RefreshBasicPageControls(window, context);
  InvalidatePreviewPane(window);
}

// Handles no message itself: the shared page frame does the work and calls back through the
// descriptor's functions.
QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocPaper1Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPageProcedure(kBasicPage, window, message, wParam, lParam);
}

// kHelp has internal linkage, so other source files get the table through this function. Readers
// stop at its {0, 0} row.
const HelpContextRow* BasicPageHelpTable() { return basicpage::kHelp; }
