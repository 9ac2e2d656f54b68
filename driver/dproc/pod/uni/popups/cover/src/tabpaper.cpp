// "Dlg_TabPaperSettings" (templates 140 and 209): the two tab papers of the per-page list being
// edited, in place; Cancel puts both records back as the dialog found them.
#include <cstring>
#include <string>

#include "collectedtext.h"
#include "commctrl.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "messagetables.h"
#include "modules.h"
#include "optioncombos.h"
#include "optiondisplay.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "tabpaperrules.h"
#include "unitcontrols.h"
#include "winformat.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// Edits two tab paper records in place, inside the per-page list that the sheet state names as
// current. The dialog procedure keeps its context in DWLP_USER, answers up-down and drawing
// messages itself and hands the rest to RunPopupFrame together with Command. g_group selects the
// record behind the controls, so after a switch the combos, ranges and numbers are all set again
// from it. Choices and valid numbers are stored at once; OK checks what the edits show and may
// offer to fit the elements' output papers, while Cancel copies g_saved back.
constexpr LONG kDialogId = 140;
constexpr int kPaperCombo = 1000, kTabsCombo = 1002, kGroupList = 2499, kListCaption = 1631, kPicture = 1633;

// The control ids of one number field: the edit, its up-down and the label that shows the allowed
// range. The last member is the message that Ok shows when the number is refused.
struct TabNumber {
  int edit, upDown, label, message;
};
constexpr TabNumber kAbove = {1645, 1646, 1647, 60};
constexpr TabNumber kBelow = {1650, 1651, 1652, 61};
constexpr TabNumber kGap = {1654, 1659, 1655, 62};
constexpr TabNumber kTextPosition = {1656, 1658, 1660, 63};

// Pairs of control id and help id, closed by 0, 0. An edit shares its help with its up-down and
// range label, as 1645, 1646 and 1647 all lead to 3860.
const DWORD kHelp[] = {2498, 3799, 2499, 3799, 3144, 3800, 1631, 3800, 1633, 3810, 1635, 3820, 1637, 3830,
                       1000, 3830, 1638, 3840, 1002, 3840, 1639, 3850, 1642, 3860, 1645, 3860, 1646, 3860,
                       1647, 3860, 1648, 3870, 1650, 3870, 1651, 3870, 1652, 3870, 1653, 3880, 1654, 3880,
                       1659, 3880, 1655, 3880, 1657, 3890, 1656, 3890, 1658, 3890, 1660, 3890, IDC_DEFAULT, 9510,
                       1015, DWORD(-1), 1069, DWORD(-1), 0, 0};
// Initialise disables these controls when the document settings may not be changed. Its loop stops
// at the first 0, so the 0 must stay last. IDOK and IDCANCEL are left out, so the dialog can still
// be closed.
const int kLocked[] = {2499, 1631, 1635, 1637, 1000, 1638, 1002, 1639, 1642, 1645, 1646, 1647, 1648,
                       1650, 1651, 1652, 1653, 1654, 1659, 1655, 1657, 1656, 1658, 1660, IDC_DEFAULT, 0};
const PopupTraceControl kTrace[] = {{1631, 5}, {1635, 5}, {1637, 2}, {1638, 2}, {1639, 5}, {1642, 2}, {1647, 2},
                                    {1648, 2}, {1652, 2}, {1653, 2}, {1655, 2}, {1657, 2}, {1660, 2}, {1, 1},
                                    {2, 1},    {IDC_DEFAULT, 1}, {9, 1}, {0, 0}};

int g_group = 0;           // the tab paper being edited: 0 TAB1, 1 TAB2
BOOL g_showing = FALSE;    // the dialog writes its edits: nothing is stored
// Indexed by group, like byTabSetting. Being file-wide, the copies count on one open dialog at a
// time, as g_group does.
TabPaperSetting g_saved[2];

// Falls back to one shared, value-initialised record when DialogRecord gives none, so callers can
// read options without a null test.
FeatureRecord& Record() {
  static FeatureRecord none{};
  return DialogRecord() ? *const_cast<FeatureRecord*>(DialogRecord()) : none;
}

// Null until Initialise has stored the pointer. The dialog procedure tests for that, because
// Windows sends messages such as WM_SETFONT before WM_INITDIALOG.
PageContext* Context(HWND dialog) { return reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// The index is checked at both ends before it is used. The result can be null, and then Tab's is
// too, which is why the handlers test it before they read a record.
PerPageEntryList* EditedList(PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || ui->nCurrentPerPageList < 0 || ui->nCurrentPerPageList >= kSheetPerPageListCount) return nullptr;
  return ui->pPerPageWorkingLists[ui->nCurrentPerPageList];
}

// Points into the list's own bytes and not to a copy, so a write through the result changes the
// list at once and only g_saved can undo it. Group -1 means the one in g_group; loops over both
// records pass 0 and 1.
TabPaperSetting* Tab(PageContext* context, int group = -1) {
  PerPageEntryList* list = EditedList(context);
  return list ? reinterpret_cast<TabPaperSetting*>(list->byTabSetting[group < 0 ? g_group : group]) : nullptr;
}

OptionEntry* Papers() { return Record().TabPaperPaperSizeList ? &Record().TabPaperPaperSizeList->head : nullptr; }

OptionEntry* TableRows(LPCSTR name) {
  const OptionDisplayTable* t = FindOptionDisplayTable(name);
  return t && OptionTableRowCount(*t) ? OptionTableRow(*t, 0) : nullptr;
}

// Only the gap's upper limit depends on the record: with 12 tabs on a paper size other than 1 the
// gap runs from 0 to 18. Code that changes the paper or the number of tabs must therefore call
// SetRanges again.
void Range(const TabNumber& n, const TabPaperSetting& tab, LONG* low, LONG* high) {
  *low = n.edit == kTextPosition.edit ? -10 : 0;
  *high = n.edit == kTextPosition.edit ? 10 : n.edit == kGap.edit ? MaxTabPaperGap(tab.nPaperSize, tab.nNumberOfTab) : 50;
}

// The record is packed into the list and may lie at any address: its fields are written by
// value, never through a reference.
void SetFieldOf(const TabNumber& n, TabPaperSetting& tab, LONG value) {
  if (n.edit == kAbove.edit) tab.nSpaceAbove = value;
  else if (n.edit == kBelow.edit) tab.nSpaceBelow = value;
  else if (n.edit == kGap.edit) tab.nGap = value;
  else tab.nTextPosition = value;
}

const TabNumber* NumberOfEdit(int id) {
  for (const TabNumber* n : {&kAbove, &kBelow, &kGap, &kTextPosition})
    if (n->edit == id) return n;
  return nullptr;
}
const TabNumber* NumberOfUpDown(int id) {
  for (const TabNumber* n : {&kAbove, &kBelow, &kGap, &kTextPosition})
    if (n->upDown == id) return n;
  return nullptr;
}

// Returns a reference so that callers can set and clear bits in place. Without a sheet state the
// bits go to a shared dummy, which spares the callers a null test.
DWORD& EditFlags(PageContext* context) {
  static DWORD none = 0;
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? ui->dwPopupEditFlags : none;
}

// The text limit is the length of the longer bound: -10 to 10 gives 3, so the minus sign fits, and
// 0 to 50 gives 2. The edits are not rewritten here, so callers follow with ShowValues or
// GapEnabling.
void SetRanges(HWND dialog, PageContext* context) {
  const TabPaperSetting* tab = Tab(context);
  if (!tab) return;
  for (const TabNumber* n : {&kAbove, &kBelow, &kGap, &kTextPosition}) {
    LONG low, high;
    Range(*n, *tab, &low, &high);
    WCHAR a[16], b[16], label[64];
    const QxvFormatArg la = QxvArg(static_cast<int>(low)), ha = QxvArg(static_cast<int>(high));
    QxvCheckedFormatW(a, 16, u"%d", &la, 1);
    QxvCheckedFormatW(b, 16, u"%d", &ha, 1);
    SendDlgItemMessageW(dialog, n->edit, EM_LIMITTEXT, static_cast<WPARAM>(std::max(lstrlenW(a), lstrlenW(b))), 0);
    const QxvFormatArg both[] = {la, ha};
    QxvCheckedFormatW(label, 64, u"mm [%d...%d]", both, 2);
    SetDlgItemTextW(dialog, n->label, label);
    SendDlgItemMessageW(dialog, n->upDown, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
  }
}

// SetDlgItemInt raises EN_CHANGE before it returns, and without g_showing OnEditChange would take
// the text for typing and store it. As OnEditChange then returns early, the up-down has to get its
// position here.
void ShowNumber(HWND dialog, const TabNumber& n, LONG value) {
  g_showing = TRUE;
  SetDlgItemInt(dialog, n.edit, static_cast<UINT>(value), TRUE);
  g_showing = FALSE;
  SendDlgItemMessageW(dialog, n.upDown, UDM_SETPOS32, 0, value);
}

void ShowValues(HWND dialog, PageContext* context) {
  TabPaperSetting* tab = Tab(context);
  if (!tab) return;
  ShowNumber(dialog, kAbove, tab->nSpaceAbove);
  ShowNumber(dialog, kBelow, tab->nSpaceBelow);
  ShowNumber(dialog, kTextPosition, tab->nTextPosition);
  // The gap is shown within its range; the record keeps its own value.
  const LONG max = MaxTabPaperGap(tab->nPaperSize, tab->nNumberOfTab);
  const LONG gap = tab->nGap;
  ShowNumber(dialog, kGap, gap < 0 ? 0 : gap > max ? max : gap);
}

// Accepts an optional minus followed by digits. Empty text, a lone minus, a space or a plus sign
// fail, and value is then left as it was. The test against 100000 comes before each
// multiplication, so the number cannot pass 1000009 and long input does not overflow a LONG.
BOOL ReadNumber(HWND dialog, int edit, LONG* value) {
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, edit, text, 32);
  const WCHAR* p = text;
  const bool minus = *p == u'-';
  if (minus) ++p;
  if (!*p) return FALSE;
  LONG v = 0;
  for (; *p; ++p) {
    if (*p < u'0' || *p > u'9' || v > 100000) return FALSE;
    v = v * 10 + (*p - u'0');
  }
  *value = minus ? -v : v;
  return TRUE;
}

// Brings the gap into line with the number of tabs. One tab has no gap, so 0 is shown and stored;
// otherwise the gap is clamped, shown and read back into the record. Going from 10 tabs with a gap
// of 20 to 15 tabs, on a paper size other than 1, lowers the limit to 15, so 15 is shown and
// stored. The record can thus change without any typing.
void GapEnabling(HWND dialog, PageContext* context) {
  TabPaperSetting* tab = Tab(context);
  // The count comes from the combo and not from the record, so SelectPaperAndTabs has to run
  // first.
  const OptionEntry* tabs = GetSelectedOptionRow(dialog, kTabsCombo);
  const BOOL one = tabs && tabs->value == 1;
  // CanChangeDocSettings is asked here as well, or a locked dialog would get its gap controls
  // back.
  for (int id : {1653, 1654, 1655, 1659}) EnableDlgItemIfShown(dialog, id, !one && CanChangeDocSettings(context));
  if (!tab) return;
  if (one) {
    ShowNumber(dialog, kGap, 0);
    tab->nGap = 0;
    return;
  }
  LONG low, high, value;
  Range(kGap, *tab, &low, &high);
  const LONG gap = tab->nGap;
  const LONG shown = gap < low ? low : gap > high ? high : gap;
  ShowNumber(dialog, kGap, shown);
  if (ReadNumber(dialog, kGap.edit, &value) && value >= low && value <= high) tab->nGap = value;
}

void Repaint(HWND dialog) {
  InvalidatePreviewPane(dialog);
  InvalidateRect(GetDlgItem(dialog, kPicture), nullptr, FALSE);
}

void SetListCaption(HWND dialog, PageContext* context) {
  const DispStringRow* row = FindDispStringRow(g_Disp_Dlg_TabPaperSettings, "TabPaperListName");
  std::u16string text = row ? std::u16string(row->text) : std::u16string();
  text += u"  ";
  if (const PerPageEntryList* list = EditedList(context)) text += list->szListName;
  SetDlgItemTextW(dialog, kListCaption, text.c_str());
}

// A paper that the combo does not offer is replaced in the record by the default tab paper's. Its
// dimensions and horizontal offset go with it, as they belong to the paper. The number of tabs is
// only selected, not replaced.
void SelectPaperAndTabs(HWND dialog, PageContext* context) {
  TabPaperSetting* tab = Tab(context);
  if (!tab) return;
  if (!SelectOptionComboValue(dialog, kPaperCombo, tab->nPaperSize))
    if (const TabPaperSetting* def = GetDefaultTabPaperSetting()) {
      tab->nPaperSize = def->nPaperSize;
      tab->sizPaper_cx = def->sizPaper_cx, tab->sizPaper_cy = def->sizPaper_cy, tab->ofsHorzTab = def->ofsHorzTab;
      SelectOptionComboValue(dialog, kPaperCombo, tab->nPaperSize);
    }
  SelectOptionComboValue(dialog, kTabsCombo, tab->nNumberOfTab);
}

// The order matters: the combos are filled before values are selected in them, the buddies are set
// before ranges and numbers, and GapEnabling runs last because it reads the tabs combo.
void Initialise(HWND dialog, PageContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  g_group = 0;
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_TabPaperSettings);
  FillOptionCombo(dialog, kPaperCombo, Papers());
  FillOptionCombo(dialog, kTabsCombo, TableRows("TabPaperNumofTab"));
  SelectPaperAndTabs(dialog, context);
  // The list box that switches between the two records is filled only for the value 2; otherwise
  // g_group stays 0. Redrawing is off while the rows go in, so the box is painted once.
  if (Record().PPS_TabPaperSetting == 2 && GetDlgItem(dialog, kGroupList)) {
    HWND box = GetDlgItem(dialog, kGroupList);
    SendMessageW(box, WM_SETREDRAW, FALSE, 0);
    FillOptionListBox(dialog, kGroupList, TableRows("TabIndexType"));
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
    if (SelectOptionListBoxValue(dialog, kGroupList, g_group) < 0) SendMessageW(box, LB_SETCURSEL, 0, 0);
  }
  EditFlags(context) &= ~kPopupSpinnerEcho;
  for (const TabNumber* n : {&kAbove, &kBelow, &kGap, &kTextPosition}) {
    SendDlgItemMessageW(dialog, n->upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, n->edit)), 0);
    SendDlgItemMessageW(dialog, n->upDown, UDM_SETBASE, 10, 0);
  }
  SetRanges(dialog, context);
  ShowValues(dialog, context);
  if (Record().PPS_TabPaperSetting != 2) SetListCaption(dialog, context);
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
  // Taken before GapEnabling, which may clamp or clear the gap in the record, so that Cancel
  // brings back the earlier gap.
  for (int g = 0; g < 2; ++g)
    if (const TabPaperSetting* tab = Tab(context, g)) g_saved[g] = *tab;
  GapEnabling(dialog, context);
}

void OnPaperOrTabs(HWND dialog, PageContext* context, int combo) {
  TabPaperSetting* tab = Tab(context);
  const OptionEntry* row = GetSelectedOptionRow(dialog, combo);
  if (!tab || !row) return;
  // The whole record is kept, since a new paper changes its dimensions and offset too. The choice
  // is written before DoConstraints runs, because that call is given only the combo's id and not
  // the value.
  const TabPaperSetting kept = *tab;
  if (combo == kPaperCombo) {
    // The rows of this combo come from Papers, so the entry can be cast back to its full paper
    // row. The cast needs head to stay the first member of TabPaperRow.
    const auto* paper = reinterpret_cast<const TabPaperRow*>(row);
    tab->nPaperSize = paper->head.value;
    tab->sizPaper_cx = paper->values[0], tab->sizPaper_cy = paper->values[1], tab->ofsHorzTab = paper->values[2];
  } else {
    tab->nNumberOfTab = row->value;
  }
  const LONG answer = DoConstraints(0, dialog, nullptr, combo, -1, 0);
  if (answer == 100 || answer == 101) {
    // Refused: the previous paper or count comes back.
    *tab = kept;
    SelectPaperAndTabs(dialog, context);
  }
  DispHintControl(dialog, context, kDialogId);
  // The gap's limit may have moved with the paper or the count, so the up-down gets its new range
  // before GapEnabling gives it a new position.
  SetRanges(dialog, context);
  GapEnabling(dialog, context);
  Repaint(dialog);
}

// Stores a number as soon as it is typed, provided it lies within its range. Unfinished or out of
// range text stays in the edit while the record keeps the last accepted number, and Ok stops at it
// later.
void OnEditChange(HWND dialog, PageContext* context, const TabNumber& n) {
  if (g_showing) return;
  TabPaperSetting* tab = Tab(context);
  WCHAR text[260] = {};
  GetDlgItemTextW(dialog, n.edit, text, 260);
  TrimEditToNumber(dialog, n.edit, text, n.edit == kTextPosition.edit, FALSE);
  LONG value = 0;
  const BOOL number = ReadNumber(dialog, n.edit, &value);
  // The flag is up when the dialog procedure wrote this text for an up-down step. It is used up
  // here, and the position is not sent back to the up-down that caused the change.
  if (EditFlags(context) & kPopupSpinnerEcho) EditFlags(context) &= ~kPopupSpinnerEcho;
  else if (number) SendDlgItemMessageW(dialog, n.upDown, UDM_SETPOS32, 0, value);
  if (!tab || !number) return;
  LONG low, high;
  Range(n, *tab, &low, &high);
  if (value >= low && value <= high) SetFieldOf(n, *tab, value);
  Repaint(dialog);
}

// The question of OK when elements' output papers do not go with their tab papers.
BOOL ConfirmOutputPapers(HWND dialog, PerPageEntryList* list, LONG mask) {
  HGLOBAL table = GetChgMessageStrTable();
  WCHAR caption[290], head[290], line[290];
  CollectedText::ReadEntry(table, 0, caption);
  CollectedText::ReadEntry(table, 1, head);
  // The last two characters of the heading are cut off; a heading shorter than that becomes empty.
  const int n = lstrlenW(head);
  head[n >= 2 ? n - 2 : 0] = 0;
  std::u16string text;
  for (const WCHAR* p = head; *p; ++p) {
    if (*p == u'\\') text += u" \n";
    else text += *p;
  }
  text += u"\n\n";
  BOOL first = TRUE;
  // Bit 1 stands for the record at index 0 and bit 2 for index 1, so bit - 1 serves both as the
  // index and as the value of the TabIndexType row. A mask of 3 gives two lines.
  for (LONG bit : {1L, 2L}) {
    if (!(mask & bit)) continue;
    const OptionEntry* group = FindOptionRowByValue(TableRows("TabIndexType"), bit - 1);
    const TabPaperSetting* tab = reinterpret_cast<const TabPaperSetting*>(list->byTabSetting[bit - 1]);
    const OptionEntry* paper = FindOptionRowByValue(Papers(), tab->nPaperSize);
    CollectedText::ReadEntry(table, 181, line);
    WCHAR formatted[600];
    const QxvFormatArg args[] = {QxvArg(OptionRowDisplayName(group)), QxvArg(OptionRowDisplayName(paper))};
    QxvCheckedFormatW(formatted, 600, line, args, 2);
    if (!first) text += u"\r\n";
    text += formatted;
    first = FALSE;
  }
  if (text.size() > 1023) text.resize(1023);
  UnescapeNewlines(caption);
  return MessageBoxW(dialog, text.c_str(), caption, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

// Checks the four edits of the tab paper on show and stays open at the first that holds no number
// or one out of range. The numbers are not stored here, as OnEditChange and GapEnabling have
// already done so.
void Ok(HWND dialog, PageContext* context) {
  TabPaperSetting* tab = Tab(context);
  if (!tab) {
    EndDialog(dialog, IDOK);
    return;
  }
  for (const TabNumber* n : {&kAbove, &kBelow, &kGap, &kTextPosition}) {
    LONG low, high, value;
    Range(*n, *tab, &low, &high);
    if (ReadNumber(dialog, n->edit, &value) && value >= low && value <= high) continue;
    ShowTableMessageBox(dialog, 1, 2, n->message, MB_ICONWARNING, static_cast<int>(low), static_cast<int>(high));
    SetFocus(GetDlgItem(dialog, n->edit));
    return;
  }
  PerPageEntryList* list = EditedList(context);
  // Conflicts are looked for only when PPS_OutPaperSize is 1. Fitting changes elements of the
  // list, which g_saved does not hold and Cancel could not undo, so it waits until the user has
  // agreed and only closing is left.
  const LONG mask = list && Record().PPS_OutPaperSize == 1 ? TabPaperOutputConflicts(*list) : 0;
  if (mask) {
    if (!ConfirmOutputPapers(dialog, list, mask)) return;
    FitTabElementsOutputPapers(list);
  }
  EndDialog(dialog, IDOK);
}

// Both records take the default, but only if the paper list offers its paper; otherwise they keep
// their contents. DoConstraints runs before the controls are set again, so that they show the
// records as it leaves them.
void Defaults(HWND dialog, PageContext* context) {
  FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
  const TabPaperSetting* def = GetDefaultTabPaperSetting();
  if (def && FindOptionRowByValue(Papers(), def->nPaperSize))
    for (int g = 0; g < 2; ++g)
      if (TabPaperSetting* tab = Tab(context, g)) *tab = *def;
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  if (Record().PPS_TabPaperSetting == 2) SelectOptionListBoxValue(dialog, kGroupList, g_group);
  else SetListCaption(dialog, context);
  SelectPaperAndTabs(dialog, context);
  SetRanges(dialog, context);
  ShowValues(dialog, context);
  GapEnabling(dialog, context);
  Repaint(dialog);
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if ((id == kPaperCombo || id == kTabsCombo) && code == CBN_SELENDOK) {
    OnPaperOrTabs(dialog, context, id);
    return TRUE;
  }
  if (id == kGroupList && code == LBN_SELCHANGE) {
    const OptionEntry* row = SelectedOptionListBoxRow(dialog, kGroupList);
    // The value becomes an index into byTabSetting, so anything but 0 and 1 is turned away.
    // Selecting the row already on show does not reload the controls.
    if (row && row->value != g_group && (row->value == 0 || row->value == 1)) {
      g_group = row->value;
      SelectPaperAndTabs(dialog, context);
      SetRanges(dialog, context);
      ShowValues(dialog, context);
    }
    GapEnabling(dialog, context);
    Repaint(dialog);
    return TRUE;
  }
  if (code == EN_CHANGE)
    if (const TabNumber* n = NumberOfEdit(id)) {
      OnEditChange(dialog, context, *n);
      return TRUE;
    }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDOK: Ok(dialog, context); return TRUE;
    case IDCANCEL:
      // Both records go back, whichever is on show, since the user may have edited each in turn.
      for (int g = 0; g < 2; ++g)
        if (TabPaperSetting* tab = Tab(context, g)) *tab = g_saved[g];
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case IDC_DEFAULT: Defaults(dialog, context); return TRUE;
    default: return FALSE;
  }
}

HBITMAP Bitmap(int id) { return LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(id)); }

// Draws into a memory bitmap and copies it over in one step, so the picture does not flicker when
// it is redrawn after a change. As the copy covers the whole area, Repaint can invalidate without
// erasing.
void DrawPicture(HWND dialog, const DRAWITEMSTRUCT* item, PageContext* context) {
  const TabPaperSetting* tab = Tab(context);
  const RECT& area = item->rcItem;
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (!tab || width <= 0 || height <= 0) return;
  HDC memory = CreateCompatibleDC(item->hDC);
  HBITMAP canvas = CreateCompatibleBitmap(item->hDC, width, height);
  HGDIOBJ oldCanvas = SelectObject(memory, canvas);
  RECT local = {0, 0, width, height};
  FillRect(memory, &local, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const int tabs = tab->nNumberOfTab;
  const int sheetId = TabPaperSheetBitmap(tabs);
  HBITMAP mask = Bitmap(465), sheet = Bitmap(sheetId);
  HDC source = CreateCompatibleDC(memory);
  if (mask && sheet) {
    BITMAP info{};
    GetObjectW(sheet, sizeof info, &info);
    HGDIOBJ old = SelectObject(source, mask);
    // The mask is ANDed first to blacken the sheet's shape, then the sheet is XORed into it.
    // Without the first step the XOR with the white canvas would show inverted colours.
    BitBlt(memory, 2, 2, info.bmWidth, info.bmHeight, source, 0, 0, SRCAND);
    SelectObject(source, sheet);
    BitBlt(memory, 2, 2, info.bmWidth, info.bmHeight, source, 0, 0, SRCINVERT);
    SelectObject(source, old);
  }
  DeleteDC(source);
  if (mask) DeleteObject(mask);
  if (sheet) DeleteObject(sheet);
  LOGFONTW font{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  // A negative height asks for the character height: 9 points at 96 dots per inch give 9 * 96 / 72
  // = 12, so -12.
  font.lfHeight = -MulDiv(9, GetDeviceCaps(memory, LOGPIXELSY), 72);
  font.lfWeight = FW_BOLD;
  HFONT made = CreateFontIndirectW(&font);
  HGDIOBJ oldFont = SelectObject(memory, made);
  SetBkMode(memory, TRANSPARENT);
  SetTextColor(memory, RGB(0, 0, 0));
  TabPaperPictureText texts[5];
  const int captions = LayoutTabPaperCaptions(tabs, texts);
  // The captions that the picture right-aligns to the first one's end.
  SIZE firstExtent{};
  if (captions) GetTextExtentPoint32W(memory, texts[0].text, lstrlenW(texts[0].text), &firstExtent);
  for (int i = 0; i < captions; ++i) {
    if (!texts[i].text[0]) continue;
    int x = texts[i].x;
    if (texts[i].alignToFirst) {
      SIZE extent{};
      GetTextExtentPoint32W(memory, texts[i].text, lstrlenW(texts[i].text), &extent);
      // Moves the start left by the extra width. If the first caption is 24 wide and this one 30,
      // x goes from 57 to 51 and both end at 81.
      x -= extent.cx - firstExtent.cx;
    }
    ExtTextOutW(memory, x, texts[i].y, ETO_CLIPPED, &local, texts[i].text, static_cast<UINT>(lstrlenW(texts[i].text)),
                nullptr);
  }
  struct Label {
    LPCSTR key;
    int x, y;
  };
  const int gapY = tabs == 2 ? 70 : tabs == 3 ? 55 : tabs == 4 ? 49 : 45;
  // One tab has no gap to name, so its null key makes the loop skip that label.
  const Label labels[] = {{"TabPaperViewTopSpace", 120, 20},
                          {tabs == 1 ? nullptr : "TabPaperViewGap", 120, gapY},
                          {"TabPaperViewBtmSpace", 120, 116},
                          {"TabPaperViewTextPos", 75, 150}};
  for (const Label& l : labels) {
    if (!l.key) continue;
    const DispStringRow* row = FindDispStringRow(g_Disp_Dlg_TabPaperSettings, l.key);
    WCHAR text[32] = {};
    if (row) lstrcpynW(text, row->text, 32);
    ExtTextOutW(memory, l.x, l.y, ETO_CLIPPED, &local, text, static_cast<UINT>(lstrlenW(text)), nullptr);
  }
  // Font and bitmap are selected out before they are deleted, because GDI does not delete a bitmap
  // that is still selected into a DC.
  SelectObject(memory, oldFont);
  DeleteObject(made);
  DrawSunkenFrame(memory, &local);
  BitBlt(item->hDC, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(memory);
  (void)dialog;
}

HWND g_tooltip = nullptr;
const PopupDescriptor kTabPaper = {
    kDialogId, g_Disp_Dlg_TabPaperSettings, kHelp, 3795, kLocked, &g_tooltip, FALSE,
    "Tab Paper Settings Dialog", kTrace, nullptr, 0, nullptr, nullptr, nullptr, Command, nullptr, nullptr,
};

}  // namespace

// RunPopupDeviceHook comes first and can answer a message in place of everything below.
// WM_INITDIALOG returns FALSE so that Windows does not set the focus itself.
INT_PTR CALLBACK TabPaperSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (RunPopupDeviceHook(kDialogId, dialog, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    Initialise(dialog, reinterpret_cast<PageContext*>(lParam));
    return FALSE;
  }
  PageContext* context = Context(dialog);
  if (context && message == WM_NOTIFY && lParam) {
    const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (change->hdr.code == UDN_DELTAPOS)
      if (const TabNumber* n = NumberOfUpDown(static_cast<int>(change->hdr.idFrom))) {
        LONG low = 0, high = 0;
        SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                     reinterpret_cast<LPARAM>(&high));
        // iPos is the position before the step, so the new number is the sum, held within the
        // range: 19 + 5 in 0 to 20 gives 20.
        LONG value = change->iPos + change->iDelta;
        value = value < low ? low : value > high ? high : value;
        // Must be set before the text, because EN_CHANGE arrives inside SetDlgItemInt. g_showing
        // stays down here, so OnEditChange stores the number.
        EditFlags(context) |= kPopupSpinnerEcho;
        SetDlgItemInt(dialog, n->edit, static_cast<UINT>(value), TRUE);
        return TRUE;
      }
  }
  if (context && message == WM_DRAWITEM && lParam) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item->CtlID == kPaperCombo || item->CtlID == kTabsCombo) {
      DrawOptionRowItem(item);
      return TRUE;
    }
    if (item->CtlID == kPicture) {
      DrawPicture(dialog, item, context);
      return TRUE;
    }
  }
  return RunPopupFrame(kTabPaper, dialog, message, wParam, lParam);
}

namespace {
// The constructor runs during static initialisation, so RegisterDialogProcedure must not depend on
// objects of other source files being constructed already.
struct RegisterTabPaper {
  RegisterTabPaper() { RegisterDialogProcedure("TabPaperSettingsDlgProc", TabPaperSettingsDlgProc); }
} g_registerTabPaper;
}  // namespace
