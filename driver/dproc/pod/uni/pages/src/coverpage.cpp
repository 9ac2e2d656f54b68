// The Cover Page page: front and back covers (print mode, tray, entry paper or paper profile),
// transparency interleaving, the per-page setting list and the post inserter's front and back
// covers with the page number at which each is inserted.
#include "pagehelptables.h"
#include "coverpage.h"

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
#include "entrypapers.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "finishingavailability.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "mytabservices.h"
#include "optioncombos.h"
#include "optiondisplay.h"
#include "ownerdraw.h"
#include "pageadjusters.h"
#include "pageframe.h"
#include "paperprofiles.h"
#include "perpage.h"
#include "printerview.h"
#include "prsht.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "userregistry.h"
#include "winformat.h"
#include "winuser.h"

namespace {

// Identifies the page to DispHintControl and to the page descriptor at the end of this namespace;
// kTemplate goes to the same descriptor and to CollectMyTabGroupRects.
constexpr LONG kPageId = 2288;
constexpr int kTemplate = 203;
constexpr UINT kReinstallTips = 1125;
constexpr int kInsertPageRangeMessage = 54;

// Created in Initialise only when the page is not hosted on My Tab. Handlers pass it to the
// constraint engine, and the descriptor holds its address.
HWND g_tooltip = nullptr;
// TRUE while the code itself is changing an insert-page number, so that the EN_CHANGE that follows
// is not taken for typing. One flag serves both spinners: set it right before the change and let
// InsertPageTyped use it up.
BOOL g_spinEcho = FALSE;

// Ends in 0. LockPageControls gets the list at the end of Initialise and again at the end of
// UpdateCoverControlStates, so an id added here is covered in both places.
constexpr int kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1148, 1305, 1308, 1311, 1150, 1314, 1315,
                           1316, 1159, 1222, 1214, 1320, 1321, 1322, 1032, 0};
// Pairs a control id with a help context and ends in a zero pair. Controls of one group share a
// number: 1217, 1148 and 1305 all lead to 3010.
constexpr HelpContextRow kHelp[] = {
    {1199, DWORD(-1)}, {1235, DWORD(-1)}, {1123, DWORD(-1)}, {1131, 9570},  {1132, 9570},  {1133, 9580},
    {1134, 9590},      {1069, DWORD(-1)}, {1217, 3010},      {1148, 3010},  {1305, 3010},  {1151, 3020},
    {1308, 3020},      {1311, 3020},      {3071, 3025},      {3101, 3025},  {3020, 3025},  {3306, 40016},
    {3307, 40016},     {3308, 40016},     {1152, 3030},      {1150, 3030},  {1314, 3030},  {1153, 3040},
    {1315, 3040},      {1316, 3040},      {3072, 3045},      {3100, 3045},  {3023, 3045},  {3309, 40017},
    {3310, 40017},     {3311, 40017},     {1154, 3070},      {1214, 3070},  {1320, 3070},  {1155, 3080},
    {1321, 3080},      {1322, 3080},      {1135, DWORD(-1)}, {2214, 3100},  {1159, 3100},  {1222, 3100},
    {1215, 3110},      {1216, 3120},      {1325, 3120},      {2289, 3140},  {2290, 3140},  {2291, 3140},
    {2292, 3140},      {1157, 3130},      {1328, 3130},      {2293, 3150},  {2294, 3150},  {2295, 3150},
    {2296, 3150},      {1074, DWORD(-1)}, {1015, DWORD(-1)}, {1016, DWORD(-1)}, {1201, 9520}, {3010, 9810},
    {0, 0}};

using CheckBinding = DocCheckBinding;
// Ties each check box to its DocDMode field. ChangeControl and ApplyDefaults copy exactly one byte
// for these, so a wider field must not be added here.
constexpr CheckBinding kChecks[] = {
    {1148, offsetof(DocDMode, bFrontCover)},  {1150, offsetof(DocDMode, bBackCover)},
    {1214, offsetof(DocDMode, bOHP)},         {1159, offsetof(DocDMode, CoverMFP_bUsePerPageSet)},
    {1216, offsetof(DocDMode, CoverMFP_bPIFCover)}, {1157, offsetof(DocDMode, CoverMFP_bPIBCover)},
};

// Gives the first row of a named display table, or null when the table is unknown or has no rows.
OptionEntry* TableHead(LPCSTR name) {
  const OptionDisplayTable* table = FindOptionDisplayTable(name);
  return table && OptionTableRowCount(*table) ? OptionTableRow(*table, 0) : nullptr;
}

using ComboBinding = DocComboBinding;
// The third member is the field's width in bytes, 1 or 2. It must match the DocDMode member, since
// storing, rollback and defaults copy that many bytes, and ChangeControl's rollback buffer holds
// no more than two. The function picks the rows at fill time, so the two print-mode combos can
// switch between the shared table and the model's own list.
constexpr ComboBinding kCombos[] = {
    {1305, offsetof(DocDMode, nFrontCoverMode), 1,
     [](const FeatureRecord& r) { return r.FCoverPrint ? TableHead("FrontCover") : OptionRowsHead(r.FCoverList); }},
    {1314, offsetof(DocDMode, nBackCoverMode), 1,
     [](const FeatureRecord& r) { return r.BCoverPrint ? TableHead("BackCover") : OptionRowsHead(r.BCoverList); }},
    {1311, offsetof(DocDMode, nFrontCoverTray), 2, [](const FeatureRecord& r) { return OptionRowsHead(r.FCoverTrayList); }},
    {1316, offsetof(DocDMode, nBackCoverTray), 2, [](const FeatureRecord& r) { return OptionRowsHead(r.BCoverTrayList); }},
    {1320, offsetof(DocDMode, nOHPMode), 1, [](const FeatureRecord& r) { return OptionRowsHead(r.OHP_InterleaveList); }},
    {1322, offsetof(DocDMode, nOHPTray), 2, [](const FeatureRecord& r) { return OptionRowsHead(r.OHPIntTrayList); }},
    {1222, offsetof(DocDMode, CoverMFP_nPerPageList), 2, [](const FeatureRecord&) { return TableHead("PerPageSetting"); }},
    {1325, offsetof(DocDMode, CoverMFP_nPIFCoverTray), 2, [](const FeatureRecord& r) { return OptionRowsHead(r.PIFrontCoverList); }},
    {1328, offsetof(DocDMode, CoverMFP_nPIBCoverTray), 2, [](const FeatureRecord& r) { return OptionRowsHead(r.PIBackCoverList); }},
};

// The insert-page edits: edit, spinner, range label, check box and the field.
struct InsertPage {
  int edit, spin, range, check;
  // Offset of a two-byte field; it is read, written and reset to the default with that fixed
  // width.
  size_t offset;
  // The limits are functions, not numbers, so each use asks for the current ones.
  LONG (*low)();
  LONG (*high)();
};
constexpr InsertPage kInsertPages[] = {
    {IDC_PIFInsertPage, IDC_PIFInsertPage_PARTNER2, IDC_PIFInsertPage_PARTNER3, IDC_PIFrontCover,
     offsetof(DocDMode, CoverMFP_nPIFCoverNum), GetPIFInsertPageMin, GetPIFInsertPageMax},
    {IDC_PIBInsertPage, IDC_PIBInsertPage_PARTNER2, IDC_PIBInsertPage_PARTNER3, IDC_PIBackCover,
     offsetof(DocDMode, CoverMFP_nPIBCoverNum), GetPIBInsertPageMin, GetPIBInsertPageMax},
};

// The values the printer view keeps on show while a change of these controls is checked.
struct HeldValue {
  int control;
  PrinterViewOverride slot;
};
// Hold does nothing for a control without a row here, so ChangeControl can call it for whatever
// control has changed.
constexpr HeldValue kHeld[] = {{1216, PRINTER_VIEW_OVERRIDE_FRONT_COVER},
                               {1157, PRINTER_VIEW_OVERRIDE_BACK_COVER},
                               {1325, PRINTER_VIEW_OVERRIDE_FRONT_COVER_TRAY},
                               {1328, PRINTER_VIEW_OVERRIDE_BACK_COVER_TRAY}};

// Moves a spinner without its buddy's echo coming back as a typed change.
void SetSpinQuietly(HWND window, int spin, LONG value) { SetSpinWithEcho(window, spin, value, &g_spinEcho); }

// Falls back to a value-initialised record when the dialog has none, so callers can read feature
// members without a null test.
const FeatureRecord& Record() {
  static const FeatureRecord none{};
  const FeatureRecord* record = DialogRecord();
  return record ? *record : none;
}

// Null means the id is not a bound check box; Command uses this to recognise its controls, and
// ChangeControl to tell checks from combos.
const CheckBinding* FindCheck(LONG control) { return FindDocBinding(kChecks, control); }
const ComboBinding* FindCombo(LONG control) { return FindDocBinding(kCombos, control); }

void ShowCheck(HWND window, PageContext* context, LONG control) { ShowBoundCheck(window, context, FindCheck(control)); }
void StoreCheck(HWND window, PageContext* context, LONG control) { StoreBoundCheck(window, context, FindCheck(control)); }
void SelectCombo(HWND window, PageContext* context, LONG control) {
  SelectBoundCombo(window, context, FindCombo(control));
}
void StoreCombo(HWND window, PageContext* context, LONG control) { StoreBoundCombo(window, context, FindCombo(control)); }

BOOL Checked(HWND window, int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED; }

// Filling 1320 can also change the document. With several copies and no collation, for example
// nCopies 3 and bCollate 0, bOHP is cleared and the combo disabled. Callers that show check 1214
// should do so after this call, or it shows the old value.
void FillCombo(HWND window, PageContext* context, int control) {
  const ComboBinding* b = FindCombo(control);
  if (!b) return;
  FillBoundCombo(window, b, Record());
  if (control == 1320 && GetDlgItem(window, control)) {
    // Enabled first, so that a combo disabled by an earlier fill comes back once the copies are
    // collated or reduced to one.
    EnableDlgItemIfShown(window, control, TRUE);
    DocDMode* doc = GetDocDMode(context);
    if (doc && doc->nCopies > 1 && !doc->bCollate) {
      doc->bOHP = 0;
      EnableDlgItemIfShown(window, control, FALSE);
    }
  }
}

// Takes the tray from the document as it stands, so call it after the tray has been stored. A
// control other than the front cover's entry-paper combo is treated as the back cover's.
void MarkStoppedCoverPapers(PageContext* context, int control) {
  SheetUiState* ui = GetSheetUiState(context);
  const DocDMode* doc = GetDocDMode(context);
  if (!ui || !doc) return;
  const int tray = control == IDC_ENTRY_NAME_FRONT_COVER_TRAY ? doc->nFrontCoverTray : doc->nBackCoverTray;
  MarkStoppedEntryPapers(&ui->entryPapers, tray, control, doc->bPerfectBinding);
}

// Each combo is filled before its selection is set, because a selection needs the rows to be
// there.
void FillSelectEntryPapers(HWND window, PageContext* context) {
  FillFrontCoverEntryPaperCombo(window, context);
  SelectFrontCoverEntryPaper(window, context);
  FillBackCoverEntryPaperCombo(window, context);
  SelectBackCoverEntryPaper(window, context);
}

// Declared ahead of its definition because RunActivationSteps needs the descriptor, while the
// descriptor needs the handlers in between.
extern const PageDescriptor kCoverPage;

// Prepares the controls once: limits for the insert-page edits, then hiding and moving whatever
// the model does not offer. No document values are shown here; Activate does that. A page hosted
// on My Tab skips the tooltip, the icon rectangles and the moving of the tray row.
void Initialise(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  const BOOL hosted = IsPageHostedOnMyTab(context);
  if (!hosted) {
    g_tooltip = CreateToolWnd(window);
    StoreInfoIconRects(window, GetInfoIconTable());
  }
  DispHintControl(window, context, kPageId);
  for (const InsertPage& p : kInsertPages) {
    const LONG low = p.low(), high = p.high();
    FormatDlgItemText(window, p.range, static_cast<int>(low), static_cast<int>(high));
    WCHAR digits[16];
    // Measures the larger limit as text to find how many characters the edit may take: with limits
    // 1 and 250 the text is "250", so typing stops after three. The limit caps the length only, so
    // 999 can still be typed and is caught by StoreInsertPage.
    const QxvFormatArg arg = QxvArg(static_cast<int>(high > low ? high : low));
    QxvCheckedFormatW(digits, 16, u"%d", &arg, 1);
    SendDlgItemMessageW(window, p.edit, EM_LIMITTEXT, static_cast<WPARAM>(lstrlenW(digits)), 0);
    SendDlgItemMessageW(window, p.spin, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(window, p.spin, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
  }
  // Works both ways despite its name: each id is shown when IsMyTabControlEnabled accepts it and
  // hidden when it does not.
  auto hideUnlessAccepted = [&](std::initializer_list<int> ids) {
    for (int id : ids) ShowDlgItem(window, id, IsMyTabControlEnabled(context, id));
  };
  // The rows keep their places when there is no interleaving at all or when the mode combo is
  // offered too. Only interleaving without the mode combo leaves a gap, which the other branch
  // closes.
  if (!record.OHP_Interleave || record.OHP_Interleave_op) {
    hideUnlessAccepted({1154, 1214, 1319, 1320, 1155, 1321, 1322});
  } else {
    if (!hosted) {
      // Without the mode combo the tray row takes its place.
      RECT mode{};
      GetDlgItemClientRect(window, IDC_OHP_Interleave_op, &mode);
      // Starts at the largest int so that the first control always replaces it. The smallest
      // distance wins: with the mode combo at 100 and the three controls at 130, 128 and 132, the
      // shift is 28 and they land at 102, 100 and 104, still aligned with one another.
      int shift = 0x7FFFFFFF;
      for (int id : {1155, 1321, 1322}) {
        RECT r{};
        GetDlgItemClientRect(window, id, &r);
        if (r.top - mode.top < shift) shift = r.top - mode.top;
      }
      // A zero or negative shift means the row is already level with the mode combo or above it,
      // so nothing moves.
      if (shift > 0 && shift != 0x7FFFFFFF)
        for (int id : {1155, 1321, 1322}) {
          RECT r{};
          GetDlgItemClientRect(window, id, &r);
          // SWP_NOSIZE makes the two zeros for width and height ignored; only the top edge
          // changes.
          SetWindowPos(GetDlgItem(window, id), nullptr, r.left, r.top - shift, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    hideUnlessAccepted({1319, 1320});
  }
  hideUnlessAccepted({2214, 1159, 1222, 1215, 1216, 1325, 2277, 1157, 1328, 2278, 2289, 2290, 2291, 2292, 2293,
                      2294, 2295, 2296});
  if (!record.EntryPaperName)
    for (int id : {3010, 3101, 3020, 3100, 3023}) ShowDlgItem(window, id, FALSE);
  if (!record.DefMediaType_Cover) ShowDlgItem(window, IDC_DEFAULT_MEDIA_TYPE, FALSE);
  // The entry-paper controls and the controls 3306 to 3311 exclude each other: type 1 hides the
  // second set, other types hide the first. The loop relies on those six ids being consecutive.
  if (record.EntryPaperType == 1) {
    for (int id = 3306; id <= 3311; ++id) ShowDlgItem(window, id, FALSE);
  } else {
    for (int id : {3071, 3101, 3020, 3072, 3100, 3023}) ShowDlgItem(window, id, FALSE);
    hideUnlessAccepted({3306, 3307, 3308, 3309, 3310, 3311});
  }
  // Comes after all hiding and moving, so the rectangles are collected from the finished layout.
  CollectMyTabGroupRects(window, context, kTemplate);
  // Emptied here, before Activate's InstallTips subclasses the combos.
  ClearSheetComboSubclassList(context);
  LockPageControls(window, context, kLocked);
}

// Writes the stored numbers into the edits and then brings each spinner to the same value. An edit
// missing from this dialog is skipped.
void ShowInsertPages(HWND window, PageContext* context) {
  for (const InsertPage& p : kInsertPages) {
    const BYTE* f = DocFieldAt(context, p.offset);
    if (!f || !GetDlgItem(window, p.edit)) continue;
    const LONG value = ReadDocField(f, 2);
    // SetDlgItemInt sends EN_CHANGE before it returns, and InsertPageTyped then clears the flag.
    // It is cleared again below in case no such message came, since a flag left set would swallow
    // the user's next keystroke.
    g_spinEcho = TRUE;
    SetDlgItemInt(window, p.edit, static_cast<UINT>(value), TRUE);
    g_spinEcho = FALSE;
    SetSpinQuietly(window, p.spin, value);
  }
}

// Fills come first, then checks and selections, then the insert-page numbers. With refillModes
// FALSE the rows of the four cover mode and tray combos stay as they are, but their selections are
// still set.
void FillAndSelectAll(HWND window, PageContext* context, BOOL refillModes) {
  const FeatureRecord& record = Record();
  if (refillModes)
    for (int id : {1305, 1311, 1314, 1316}) FillCombo(window, context, id);
  FillFrontCoverEntryPaperCombo(window, context);
  FillBackCoverEntryPaperCombo(window, context);
  if (record.OHP_Interleave) {
    FillCombo(window, context, 1320);
    FillCombo(window, context, 1322);
  }
  if (record.PerPageSetting) FillCombo(window, context, 1222);
  if (record.PICover) {
    FillCombo(window, context, 1325);
    FillCombo(window, context, 1328);
  }
  if (record.FCover_PaperProfile) FillFrontCoverPaperProfileCombo(window, context);
  if (record.BCover_PaperProfile) FillBackCoverPaperProfileCombo(window, context);
  // Must follow the fill of 1320 above, which may have cleared bOHP; check 1214 then shows the
  // cleared value.
  for (const CheckBinding& c : kChecks) ShowCheck(window, context, c.control);
  for (const ComboBinding& c : kCombos) SelectCombo(window, context, c.control);
  SelectFrontCoverEntryPaper(window, context);
  SelectBackCoverEntryPaper(window, context);
  if (record.FCover_PaperProfile) SelectFrontCoverPaperProfile(window, context);
  if (record.BCover_PaperProfile) SelectBackCoverPaperProfile(window, context);
  ShowInsertPages(window, context);
}

void InstallTips(HWND window, PageContext* context) {
  if (IsPageHostedOnMyTab(context)) return;  // hosted: My Tab installs the tips of its copies
  for (int id : {1305, 1314}) SubclassSheetCombo(context, window, id);
}

// Brings the whole page in line with the document: values first, then the constraints, then
// whatever depends on their outcome. The control states come late because they read check marks
// and enabled states from the window.
void Activate(HWND window, PageContext* context) {
  const MyTabContext* mytab = GetMyTabContext(window, context);
  // Either bit is enough: the mask is 0x12, so flags of 0x10 count as a refresh and flags of 1 do
  // not. A refresh neither refills the mode and tray combos nor installs the tips again.
  const BOOL refreshing = IsPageHostedOnMyTab(context) && mytab && (mytab->nFlags & (2 | 0x10));
  FillAndSelectAll(window, context, !refreshing);
  // Control 0 stands for no particular control, so the answer is not used and nothing is rolled
  // back.
  DoConstraints(0, window, g_tooltip, 0, -1, 0);
  UpdateStaplePunchPositionNames(window, context, 0);
  MarkStoppedCoverPapers(context, IDC_ENTRY_NAME_FRONT_COVER_TRAY);
  MarkStoppedCoverPapers(context, IDC_ENTRY_NAME_BACK_COVER_TRAY);
  DispHintControl(window, context, kPageId);
  UpdateCoverControlStates(window, context);
  if (!refreshing) InstallTips(window, context);
}

void Hold(PageContext* context, LONG control, BOOL set, LONG value) {
  for (const HeldValue& h : kHeld)
    if (h.control == control) SetPrinterViewOverride(context, h.slot, set, value);
}

// Puts the default number back when the inserter cover is off and the stored number is outside its
// limits. With limits 1 to 250 a stored 0 is replaced, while a stored 12 stays for the next time
// the cover is switched on.
void ResetInsertPageIfUnused(HWND window, PageContext* context, const InsertPage& page) {
  BYTE* f = DocFieldAt(context, page.offset);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  if (!f || !defaults || Checked(window, page.check)) return;
  const LONG value = ReadDocField(f, 2);
  if (value >= page.low() && value <= page.high()) return;
  // The field sits at the same offset in both structures, so the two bytes can be copied straight
  // across.
  std::memcpy(f, reinterpret_cast<const BYTE*>(defaults) + page.offset, 2);
  ShowInsertPages(window, context);
  DoConstraints(0, window, g_tooltip, 0, -1, 0);
  UpdateStaplePunchPositionNames(window, context, 0);
  DispHintControl(window, context, kPageId);
  NotifyPageChanged(window, context);
  MarkEasySetChanged(window, GetDocDMode(context));
}

// Common path for every bound check box and combo: keep the old value, store the new one, ask the
// constraint engine, and take the old value back if it refuses. Notifications and dependent
// controls follow only then, so they work from the settled value.
void ChangeControl(HWND window, PageContext* context, LONG control) {
  DocDMode* doc = GetDocDMode(context);
  const CheckBinding* check = FindCheck(control);
  const ComboBinding* combo = check ? nullptr : FindCombo(control);
  BYTE* field = check ? DocFieldAt(context, check->offset) : combo ? DocFieldAt(context, combo->offset) : nullptr;
  if (!field || !doc) return;
  const size_t bytes = check ? 1 : combo->bytes;
  // Two bytes hold the widest bound field; a wider one in kCombos would overrun this buffer.
  BYTE kept[2];
  std::memcpy(kept, field, bytes);
  // Read before anything is stored, because the back tray may be changed further down; the
  // comparison there needs the value from before the user's action.
  const int16_t keptBackTray = doc->nBackCoverTray;
  // Must come before the store: it hands the old value to the printer view, which keeps showing it
  // until the matching release below.
  Hold(context, control, TRUE, ReadDocField(field, bytes));
  if (check)
    StoreCheck(window, context, control);
  else
    StoreCombo(window, context, control);
  // The engine sees the list it is asked about as an index.
  SheetUiState* ui = GetSheetUiState(context);
  const int32_t keptList = ui ? ui->nCurrentPerPageList : 0;
  // Option values count from 1 and the index from 0, so choosing option 3 asks about list 2.
  if (control == 1222 && ui) ui->nCurrentPerPageList = doc->CoverMFP_nPerPageList - 1;
  const LONG answer = DoConstraints(0, window, g_tooltip, control, -1, 0);
  // With either answer the change is undone. The control must be set again as well as the field,
  // since it already shows the user's choice.
  if (answer == 100 || answer == 101) {
    std::memcpy(field, kept, bytes);
    if (check)
      ShowCheck(window, context, control);
    else
      SelectCombo(window, context, control);
    if (control == 1222 && ui) ui->nCurrentPerPageList = keptList;
  }
  // Released whether the change was kept or undone, and after the rollback, so the view goes from
  // the old value straight to the final one.
  Hold(context, control, FALSE, 0);
  DispHintControl(window, context, kPageId);
  // Compared after the engine has answered: an undone change counts as no change, so the page is
  // not marked as modified.
  const bool changed = std::memcmp(kept, field, bytes) != 0;
  if (changed) {
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, doc);
  }
  // Front cover check 1148 is read again from the document after the per-page setting has changed.
  if (control == 1159 && changed) ShowCheck(window, context, 1148);
  if (control == 1311) {
    const bool booklet = doc->nDuplex == DUPLEX_BOOKLET || doc->nDuplex == DUPLEX_BOOKLET_NO_REDUCTION;
    // In a booklet the back cover takes the front cover's tray: moving the front from 1 to 3 sets
    // the back to 3 and reselects its combo. The back papers are marked again only when that tray
    // differs from the one before the action.
    if (booklet && changed) {
      doc->nBackCoverTray = doc->nFrontCoverTray;
      SelectCombo(window, context, 1316);
      if (doc->nBackCoverTray != keptBackTray) MarkStoppedCoverPapers(context, IDC_ENTRY_NAME_BACK_COVER_TRAY);
    }
    // Runs for an undone change too, so the marks match the tray that is finally stored.
    MarkStoppedCoverPapers(context, IDC_ENTRY_NAME_FRONT_COVER_TRAY);
  }
  if (control == 1316) MarkStoppedCoverPapers(context, IDC_ENTRY_NAME_BACK_COVER_TRAY);
  UpdateCoverControlStates(window, context);
  for (const InsertPage& p : kInsertPages)
    if (control == p.check && !Checked(window, p.check)) ResetInsertPageIfUnused(window, context, p);
  // A hosted page is a child of another window, so the top-level window is used to refresh the
  // preview.
  InvalidatePreviewPane(IsPageHostedOnMyTab(context) ? GetAncestor(window, GA_ROOT) : window);
}

// The entry-paper combos keep the whole selection; the paper-profile combos the whole value.
void ChangeEntryPaper(HWND window, PageContext* context, int control) {
  DocDMode* doc = GetDocDMode(context);
  TrayEntryName* selection = doc ? EntryPaperSelectionOf(doc, control) : nullptr;
  if (!selection) return;
  const TrayEntryName kept = *selection;
  if (control == IDC_ENTRY_NAME_FRONT_COVER_TRAY)
    StoreFrontCoverEntryPaper(window, context);
  else
    StoreBackCoverEntryPaper(window, context);
  const LONG answer = DoConstraints(0, window, g_tooltip, control, -1, 0);
  if (answer == 100 || answer == 101) {
    *selection = kept;
    if (control == IDC_ENTRY_NAME_FRONT_COVER_TRAY)
      SelectFrontCoverEntryPaper(window, context);
    else
      SelectBackCoverEntryPaper(window, context);
  }
  DispHintControl(window, context, kPageId);
  // Only the first two bytes of the structure decide whether the page counts as changed, so this
  // test depends on which member comes first.
  if (std::memcmp(&kept, selection, sizeof(int16_t)) != 0) {
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, doc);
  }
  UpdateCoverControlStates(window, context);
  InvalidatePreviewPane(window);
}

void ChangePaperProfile(HWND window, PageContext* context, int control) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const bool front = control == IDC_FRONT_COVER_PAPER_PROFILE;
  // A reference into the document, so the store below changes it in place and the assignment after
  // a refusal restores it.
  PPFValue& value = front ? doc->FCoverPPFValue : doc->BCoverPPFValue;
  const PPFValue kept = value;
  if (front)
    StoreFrontCoverPaperProfile(window, context);
  else
    StoreBackCoverPaperProfile(window, context);
  const LONG answer = DoConstraints(0, window, g_tooltip, control, -1, 0);
  if (answer == 100 || answer == 101) {
    value = kept;
    if (front)
      SelectFrontCoverPaperProfile(window, context);
    else
      SelectBackCoverPaperProfile(window, context);
  }
  DispHintControl(window, context, kPageId);
  // The profile index alone decides whether the page counts as changed.
  if (kept.nPPFIndex != value.nPPFIndex) {
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, doc);
  }
  UpdateCoverControlStates(window, context);
  InvalidatePreviewPane(window);
}

// Matches the edit as well as the spinner, so that Command and SpinnerDelta can share it; callers
// that need one of the two must check the id themselves.
const InsertPage* FindInsertPage(int control) {
  for (const InsertPage& p : kInsertPages)
    if (p.edit == control || p.spin == control) return &p;
  return nullptr;
}

// Reads an insert-page number; with messages a number outside its limits is reported. FALSE
// for a bad number (not stored).
BOOL StoreInsertPage(HWND window, PageContext* context, const InsertPage& page, BOOL messages) {
  BYTE* f = DocFieldAt(context, page.offset);
  HWND edit = GetDlgItem(window, page.edit);
  if (!f || !edit || !IsWindowVisible(edit)) return TRUE;
  BOOL ok = FALSE;
  const INT value = static_cast<INT>(GetDlgItemInt(window, page.edit, &ok, TRUE));
  if (messages && (!ok || value < page.low() || value > page.high())) {
    ShowTableMessageBox(window, 1, 2, kInsertPageRangeMessage, MB_ICONWARNING, static_cast<int>(page.low()),
                        static_cast<int>(page.high()));
    return FALSE;
  }
  if (ok) WriteDocField(f, 2, value);
  return TRUE;
}

// Runs for each EN_CHANGE, whether from typing or from the code. Storing is done without messages,
// because a half-typed number may be out of range for a moment.
void InsertPageTyped(HWND window, PageContext* context, const InsertPage& page) {
  BOOL ok = FALSE;
  const INT value = static_cast<INT>(GetDlgItemInt(window, page.edit, &ok, TRUE));
  // An echo uses up the flag and leaves the spinner alone. Typed text moves the spinner only when
  // it reads as a number, so emptying the edit keeps the spinner where it was.
  if (g_spinEcho)
    g_spinEcho = FALSE;
  else if (ok)
    SetSpinQuietly(window, page.spin, value);
  const BYTE* f = DocFieldAt(context, page.offset);
  // Compared after the store, so an echo of the number already in the document causes no
  // notification.
  const LONG before = f ? ReadDocField(f, 2) : 0;
  StoreInsertPage(window, context, page, FALSE);
  if (f && ReadDocField(f, 2) != before) {
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, GetDocDMode(context));
  }
  UpdateCoverControlStates(window, context);
  InvalidatePreviewPane(window);
}

// The engine is asked when the user leaves the edit, not at each keystroke. Unlike ChangeControl
// nothing is rolled back: on answer 100 the focus returns to the edit so the number can be
// corrected, and the remaining updates are skipped.
void InsertPageLeft(HWND window, PageContext* context, const InsertPage& page) {
  const LONG answer = DoConstraintsEx(0, window, g_tooltip, page.edit, -1, 0, page.spin);
  UpdateStaplePunchPositionNames(window, context, page.edit);
  if (answer == 100) {
    SetDlgItemFocus(window, page.edit);
    SetPageDlgResult(window, context, DWLP_MSGRESULT, 1);
    return;
  }
  DispHintControl(window, context, kPageId);
  UpdateCoverControlStates(window, context);
  InvalidatePreviewPane(window);
}

// TRUE means a bad number was found, the opposite sense of StoreInsertPage. It stops at the first
// one, so the user sees one message at a time with the focus on the edit concerned.
BOOL Validate(HWND window, PageContext* context) {
  for (const InsertPage& p : kInsertPages)
    if (!StoreInsertPage(window, context, p, TRUE)) {
      SetDlgItemFocus(window, p.edit);
      return TRUE;
    }
  return FALSE;
}

// The descriptor's adjusters run before Activate, so the controls are filled from the adjusted
// document.
void RunActivationSteps(HWND window, PageContext* context) {
  RunActivationPass(kCoverPage, window, context, kCoverPage.adjusters);
  Activate(window, context);
}

// Opens the per-page dialog from its first row. The entry-paper combos are rebuilt whatever the
// result, while the list combo, the two cover checks and the constraints follow only after OK.
void PerPageSettings(HWND window, PageContext* context) {
  if (SheetUiState* ui = GetSheetUiState(context)) ui->nCurrentPerPageRow = 0;
  // Brackets the modal dialog; it has to be cleared again on every path that leaves the function.
  SetPopupActive(context, 1);
  const INT_PTR result = RunPerPageSettingDialog(window, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  MarkStoppedCoverPapers(context, IDC_ENTRY_NAME_FRONT_COVER_TRAY);
  MarkStoppedCoverPapers(context, IDC_ENTRY_NAME_BACK_COVER_TRAY);
  FillSelectEntryPapers(window, context);
  if (result == IDOK) {
    // The rows are rebuilt before the selection, because the dialog may have changed the lists
    // behind them.
    FillCombo(window, context, 1222);
    SelectCombo(window, context, 1222);
    ShowCheck(window, context, 1148);
    ShowCheck(window, context, 1216);
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, GetDocDMode(context));
    DoConstraints(0, window, g_tooltip, 0, -1, 0);
    UpdateCoverControlStates(window, context);
  }
  InvalidatePreviewPane(window);
}

// Opens one of two dialogs, depending on the model's entry-paper type. The popup mark is cleared
// right after either dialog closes, before the page is refreshed.
void EntryNameSelect(HWND window, PageContext* context) {
  SetPopupActive(context, 1);
  if (Record().EntryPaperType == 1) {
    // Stores what the two combos show, so that the dialog starts from the current selections.
    StoreFrontCoverEntryPaper(window, context);
    StoreBackCoverEntryPaper(window, context);
    const INT_PTR result = RunEntryNameSelectDialog(window, reinterpret_cast<LPARAM>(context));
    SetPopupActive(context, 0);
    // Cancel only rebuilds the marks and the combos; any other result runs the full activation.
    if (result == IDCANCEL) {
      MarkStoppedCoverPapers(context, IDC_ENTRY_NAME_FRONT_COVER_TRAY);
      MarkStoppedCoverPapers(context, IDC_ENTRY_NAME_BACK_COVER_TRAY);
      FillSelectEntryPapers(window, context);
    } else {
      RunActivationSteps(window, context);
    }
    return;
  }
  // The result is not looked at: the page is activated again even if the user cancelled.
  RunUpdatePaperProfileDialog(window, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  RunActivationSteps(window, context);
}

void DefaultMediaType(HWND window, PageContext* context) {
  SetPopupActive(context, 1);
  const INT_PTR result = RunDefaultMediaTypeDialog(window, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  if (result == IDOK) {
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, GetDocDMode(context));
  }
  // Runs after Cancel as well; only OK reports a change.
  RunActivationSteps(window, context);
  UpdateCoverControlStates(window, context);
}

// Resets only the settings whose controls exist in this window, so a dialog with just some of them
// leaves the other fields alone. Constraints and notifications follow once, after all fields are
// set, and only if something differed.
void ApplyDefaults(HWND window, PageContext* context) {
  FocusDlgItemIfNeeded(window, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  if (!doc || !defaults) return;
  BOOL changed = FALSE;
  const BYTE* from = reinterpret_cast<const BYTE*>(defaults);
  BYTE* to = reinterpret_cast<BYTE*>(doc);
  // Copies a field only if it differs from the default and returns whether it did, so that
  // unchanged controls are not redrawn and changed stays FALSE when the page already has its
  // defaults.
  auto take = [&](size_t offset, size_t bytes) {
    if (std::memcmp(to + offset, from + offset, bytes) == 0) return false;
    std::memcpy(to + offset, from + offset, bytes);
    changed = TRUE;
    return true;
  };
  for (const CheckBinding& c : kChecks)
    if (GetDlgItem(window, c.control) && take(c.offset, 1)) ShowCheck(window, context, c.control);
  for (const ComboBinding& c : kCombos)
    if (GetDlgItem(window, c.control) && take(c.offset, c.bytes)) SelectCombo(window, context, c.control);
  // The result is not needed here, as ShowInsertPages redraws both numbers in any case.
  for (const InsertPage& p : kInsertPages)
    if (GetDlgItem(window, p.edit)) take(p.offset, 2);
  ShowInsertPages(window, context);
  // The control test comes first in each condition, so a selection without its combo is not
  // cleared.
  if (GetDlgItem(window, IDC_ENTRY_NAME_FRONT_COVER_TRAY) && ClearFrontCoverEntryPaper(context)) changed = TRUE;
  if (GetDlgItem(window, IDC_ENTRY_NAME_BACK_COVER_TRAY) && ClearBackCoverEntryPaper(context)) changed = TRUE;
  if (GetDlgItem(window, IDC_FRONT_COVER_PAPER_PROFILE) && ClearFrontCoverPaperProfile(context)) changed = TRUE;
  if (GetDlgItem(window, IDC_BACK_COVER_PAPER_PROFILE) && ClearBackCoverPaperProfile(context)) changed = TRUE;
  // Follows the clearing above so that the combos show the emptied selections.
  FillSelectEntryPapers(window, context);
  SelectFrontCoverPaperProfile(window, context);
  SelectBackCoverPaperProfile(window, context);
  if (changed) {
    DoConstraints(0, window, g_tooltip, 0, -1, 0);
    MarkStoppedCoverPapers(context, IDC_ENTRY_NAME_FRONT_COVER_TRAY);
    MarkStoppedCoverPapers(context, IDC_ENTRY_NAME_BACK_COVER_TRAY);
    DispHintControl(window, context, kPageId);
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, doc);
    SetMyTabChangeBits(window, context, 1);
  }
  UpdateCoverControlStates(window, context);
  InvalidatePreviewPane(window);
}

// Sorts by notification code first and by control second. TRUE means the message was handled here;
// FALSE leaves it to the caller.
BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    if (FindCheck(id)) {
      ChangeControl(window, context, id);
      return TRUE;
    }
    switch (id) {
      case IDC_PerPageEdit: PerPageSettings(window, context); return TRUE;
      case IDC_ENTRY_NAME_SELECT: EntryNameSelect(window, context); return TRUE;
      case IDC_DEFAULT_MEDIA_TYPE: DefaultMediaType(window, context); return TRUE;
      case IDC_DEFAULT: ApplyDefaults(window, context); return TRUE;
      // Nothing of its own is done for these two buttons; the click only refreshes the control
      // states.
      case IDC_EASYSET_SAVE:
      case IDC_EASYSET_EDIT: UpdateCoverControlStates(window, context); return TRUE;
      default: return FALSE;
    }
  }
  // Sent when the user accepts a choice, so moving through an open list does not store each row
  // passed over.
  if (code == CBN_SELENDOK) {
    if (FindCombo(id)) {
      ChangeControl(window, context, id);
      return TRUE;
    }
    if (id == IDC_ENTRY_NAME_FRONT_COVER_TRAY || id == IDC_ENTRY_NAME_BACK_COVER_TRAY) {
      ChangeEntryPaper(window, context, id);
      return TRUE;
    }
    if (id == IDC_FRONT_COVER_PAPER_PROFILE || id == IDC_BACK_COVER_PAPER_PROFILE) {
      ChangePaperProfile(window, context, id);
      return TRUE;
    }
  }
  if (const InsertPage* page = FindInsertPage(id)) {
    // FindInsertPage also matches the spinner, hence the test for the edit's own id.
    if (code == EN_CHANGE && id == page->edit) {
      InsertPageTyped(window, context, *page);
      return TRUE;
    }
    if (code == EN_KILLFOCUS && id == page->edit) {
      InsertPageLeft(window, context, *page);
      return TRUE;
    }
  }
  return FALSE;
}

// The pictures of the print-mode combos: the strip cell of the option number.
int CoverModeCell(LONG option) {
  switch (option) {
    case 1:
    case 4: return 1;
    case 2: return 3;
    case 3: return 4;
    case 5:
    case 6: return 2;
    default: return 0;
  }
}

void DrawPictureItem(const DRAWITEMSTRUCT* item, int image, int mask, int cell) {
  // An item id of -1 means the combo has no row to draw, and itemData must not be used then.
  if (item->itemID == static_cast<UINT>(-1)) return;
  const auto* row = reinterpret_cast<const OptionEntry*>(item->itemData);
  FillItemBackground(item, 0);
  if (row && row->iconShown)
    DrawItemLargeBitmapAndText(item, image, mask, cell, OptionRowDisplayName(row), 779, 780);
  else
    DrawItemBitmap32AndText(item, image, mask, cell, OptionRowDisplayName(row));
  // Drawn last so that the frame lies over the background and the text.
  if (item->itemState & ODS_FOCUS) DrawItemFocusFrame(item, 0);
}

// The per-page list combo: the list's own name, or its option's display name.
void DrawPerPageListItem(HWND window, PageContext* context, const DRAWITEMSTRUCT* item) {
  if (item->itemID == static_cast<UINT>(-1)) return;
  const auto* row = reinterpret_cast<const OptionEntry*>(item->itemData);
  // The row's value selects the sheet's list. A missing list or one with an empty name falls back
  // to the option's display name.
  const PerPageEntryList* list = row ? GetSheetPerPageList(context, row->value) : nullptr;
  LPCWSTR name = list && list->szListName[0] ? list->szListName : OptionRowDisplayName(row);
  FillItemBackground(item, 0);
  DrawItemIconAndText(item, row && row->iconShown ? row->iconId : 0, name);
  if (item->itemState & ODS_FOCUS) DrawItemFocusFrame(item, 0);
  (void)window;
}

BOOL DrawItem(HWND window, PageContext* context, const DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case 1015: DrawItemCenteredBitmap(nullptr, item); return TRUE;
    case 1305:
    case 1314: {
      const auto* row = reinterpret_cast<const OptionEntry*>(item->itemData);
      // The id is tested before the row is read, because itemData is no row pointer in an empty
      // combo.
      const int cell = item->itemID == static_cast<UINT>(-1) ? 0 : CoverModeCell(row ? row->value : 0);
      if (item->CtlID == 1305)
        DrawPictureItem(item, 178, 180, cell);
      else
        DrawPictureItem(item, 181, 182, cell);
      return TRUE;
    }
    case 1320: {
      const auto* row = reinterpret_cast<const OptionEntry*>(item->itemData);
      const LONG option = row && item->itemID != static_cast<UINT>(-1) ? row->value : 0;
      // Options 1 and 2 have pictures of their own; all others use cell 0.
      DrawPictureItem(item, 183, 184, option == 1 ? 1 : option == 2 ? 2 : 0);
      return TRUE;
    }
    case 1222: DrawPerPageListItem(window, context, item); return TRUE;
    case 1311:
    case 1316:
    case 1322:
    case 1325:
    case 1328: DrawOptionRowItem(item); return TRUE;
    case IDC_ENTRY_NAME_FRONT_COVER_TRAY:
    case IDC_ENTRY_NAME_BACK_COVER_TRAY: DrawEntryPaperComboItem(window, item); return TRUE;
    case IDC_FRONT_COVER_PAPER_PROFILE:
    case IDC_BACK_COVER_PAPER_PROFILE: DrawCoverPaperProfileComboItem(window, item); return TRUE;
    default: return FALSE;
  }
}

// The three combos drawn with pictures need rows twice as high as the others. A new owner-drawn
// combo needs an entry both here and in DrawItem; 0 means the control is not one of this page's.
int MeasureItem(HWND, int controlId) {
  switch (controlId) {
    case 1305:
    case 1314:
    case 1320: return 32;
    case 1222:
    case 1311:
    case 1316:
    case 1322:
    case 1325:
    case 1328:
    case IDC_ENTRY_NAME_FRONT_COVER_TRAY:
    case IDC_ENTRY_NAME_BACK_COVER_TRAY:
    case IDC_FRONT_COVER_PAPER_PROFILE:
    case IDC_BACK_COVER_PAPER_PROFILE: return 16;
    default: return 0;
  }
}

// Hands the page's handlers to the shared page procedure, which calls them as messages arrive.
// RunActivationSteps passes the adjusters value, 3, on to the activation pass.
const PageDescriptor kCoverPage = {
    PageKind::Cover, kPageId, kTemplate, 3002, 3, g_Disp_Property_3, kHelp, kLocked, &g_tooltip,
    /*adjusters*/ 0x01 | 0x02, /*secondPass*/ TRUE, Initialise, Activate, UpdateCoverControlStates, Command, Validate,
    nullptr, DrawItem, MeasureItem, nullptr};

// The notification arrives before the spinner moves, so the new number is worked out here from the
// old position and the step. With a range of 1 to 250, position 250 and step 1 give 251, which is
// cut back to 250.
void SpinnerDelta(HWND window, const NMUPDOWN* change) {
  const InsertPage* page = FindInsertPage(static_cast<int>(change->hdr.idFrom));
  if (!page) return;
  LONG low = 0, high = 0;
  SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  // Added in 64 bits so that a large step cannot overflow before the limits are applied.
  LONGLONG value = static_cast<LONGLONG>(change->iPos) + change->iDelta;
  if (value < low) value = low;
  if (value > high) value = high;
  // The spinner moves by itself after this notification, so InsertPageTyped must not move it as
  // well; it still stores the number.
  g_spinEcho = TRUE;
  SetDlgItemInt(window, page->edit, static_cast<UINT>(value), TRUE);
}

// The sheet's ten per-page lists go with the page.
void FreeSheetPerPageLists(PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return;
  // The loop variable refers to the slot itself, so null is written into the sheet's state and no
  // freed pointer stays behind.
  for (PerPageEntryList*& list : ui->pPerPageLists) {
    FreePerPageEntryList(list);
    list = nullptr;
  }
}

}  // namespace

// Enables the dependent controls from the check marks in the window, not from the document, so
// call it after the checks have been shown or stored.
void UpdateCoverControlStates(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  const BOOL front = Checked(window, 1148);
  for (int id : {1305, 1308, 1311, 3101, 3020, 3306, 3307}) EnableDlgItemIfShown(window, id, front);
  HWND back = GetDlgItem(window, 1150);
  // The back cover's controls need a check box that is enabled as well as ticked, so they go off
  // when the box itself has been disabled.
  const BOOL backOn = back && IsWindowEnabled(back) && Checked(window, 1150);
  for (int id : {1314, 1315, 1316, 3100, 3023, 3309, 3310}) EnableDlgItemIfShown(window, id, backOn);
  if (record.OHPPrint) {
    // The engine keeps no interleave-allowed flag of its own: the check stays as it is.
    const BOOL ohp = Checked(window, 1214);
    if (record.OHP_Interleave_op) EnableDlgItemIfShown(window, 1320, ohp);
    EnableDlgItemIfShown(window, 1321, ohp);
    EnableDlgItemIfShown(window, 1322, ohp);
  }
  const DevOption* dev = GetDevOption(context);
  // With EMF spooling active the per-page check box is disabled whatever the document says.
  if (record.EMFSpool && dev && dev->nEMFSpool) EnableDlgItemIfShown(window, 1159, FALSE);
  const BOOL perPage = Checked(window, 1159);
  EnableDlgItemIfShown(window, 1222, perPage);
  EnableDlgItemIfShown(window, 1215, perPage);
  const BOOL pif = Checked(window, 1216), pib = Checked(window, 1157);
  for (int id : {1325, 2289, 2290, 2291, 2292}) EnableDlgItemIfShown(window, id, pif);
  for (int id : {1328, 2293, 2294, 2295, 2296}) EnableDlgItemIfShown(window, id, pib);
  UpdatePrinterInfoButton(window, context);
  EnableEntryNameSelectButton(window);
  // Last on purpose: the enabling above would undo anything it had disabled earlier.
  LockPageControls(window, context, kLocked);
}

// Leaves the messages to the shared procedure and adds three things afterwards: spinner steps,
// installing the tips again and freeing the per-page lists. The shared procedure's result is
// returned in every case.
QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocCoverPageProc_T3(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read before the shared procedure runs, so WM_DESTROY below still has the context even if that
  // call clears the slot. At WM_INITDIALOG the slot is not filled yet, so null is used.
  PageContext* context =
      message == WM_INITDIALOG ? nullptr : reinterpret_cast<PageContext*>(GetWindowLongPtrW(window, DWLP_USER));
  const INT_PTR result = RunPageProcedure(kCoverPage, window, message, wParam, lParam);
  if (!context) return result;
  const NMHDR* header = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
  // NMUPDOWN begins with an NMHDR, so the code can be checked through the header before the larger
  // type is used.
  if (header && header->code == static_cast<UINT>(UDN_DELTAPOS))
    SpinnerDelta(window, reinterpret_cast<const NMUPDOWN*>(lParam));
  if (message == kReinstallTips) InstallTips(window, context);
  // Freed only after the shared procedure has dealt with the message, so its handling can still
  // use the lists.
  if (message == WM_DESTROY) FreeSheetPerPageLists(context);
  return result;
}

// Gives code outside this file the same table that the descriptor uses.
const HelpContextRow* CoverPageHelpTable() { return kHelp; }
