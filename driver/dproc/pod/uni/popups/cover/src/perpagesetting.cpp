// "Dlg_PerPageSetting" (template 2297): the ten per-page lists of the sheet, edited on working
// copies that go back to the sheet at OK. The document's list choice changes live and Cancel puts
// the whole document block back.
#include "perpagesetting.h"

#include <algorithm>
#include <cstring>

#include "commctrl.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "editrules.h"
#include "environmentchecks.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "optioncombos.h"
#include "optiondisplay.h"
#include "ownerdraw.h"
#include "pageframe.h"
#include "pagerange.h"
#include "perpageeditstate.h"
#include "perpagelists.h"
#include "perpageslots.h"
#include "perpageview.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "bindingrules.h"
#include "sheetdata.h"
#include "walkrun.h"
#include "winformat.h"
#include "winuser.h"

namespace {

constexpr LONG kDialogId = 2297;
// Private message that scrolls the list view to the current row, handled in PerPageSettingDlgProc.
constexpr UINT kScrollToCurrent = WM_USER + 256;
constexpr int kPageText = 1614, kTabText = 1146, kInsertEdit = 2300, kInsertUpDown = 2301, kInsertRange = 2302;
constexpr int kAdd = 1102, kDelete = 1098, kUp = 1612, kDown = 1105, kHidden = 2298;
constexpr int kRename = 1095, kPunch = 1107, kStaple = 1100, kTabPaper = 1109, kTabDetails = 1620;

HWND g_tooltip = nullptr;
// Made by SetUpPerPageListView and destroyed in Destroy.
HIMAGELIST g_images = nullptr;
// The list view's own window procedure while ListViewProc stands in front of it. There is one
// variable, so only one such dialog can be open at a time.
WNDPROC g_listViewProc = nullptr;

const DWORD kHelp[] = {1139, 3210, 1539, 3210, 1087, 3220, 1092, 3220, 1095, 3230, 1612, 3240, 1105, 3250,
                       1102, 3255, 1098, 3260, 1109, 3270, 1107, 3280, 1100, 3290, 1284, 3300, 1609, 3300,
                       1613, 3310, 1614, 3310, 2234, 3310, 1616, 3320, 1610, 3320, 2299, 3360, 2300, 3360,
                       2301, 3360, 2302, 3360, 1674, 3330, 1676, 3330, 1618, 3340, 1146, 3340, 1620, 3350,
                       1015, DWORD(-1), 1016, DWORD(-1), 0, 0};
// Disabled as a group when the document settings may not be changed. The list ends with 0, and OK
// and Cancel are not in it, so the dialog can still be closed.
const int kLocked[] = {1139, 1087, 1092, 1095, 1102, 1098, 2298, 1107, 1100, 1109, 1284, 1613, 1614,
                       2234, 1616, 1610, 1612, 1105, 1618, 1146, 1674, 1676, 2299, 2300, 2301, 2302, 0};
// These controls edit one element and are disabled when the current row has none. The table is
// read with a range loop and needs no closing 0.
const int kElementControls[] = {1613, 1614, 2234, 1609, 1616, 1610, 1674, 1676, 1618, 1146, 1620};
const int kInsertControls[] = {2299, 2300, 2301, 2302};
const PopupTraceControl kTrace[] = {{1139, 5}, {1284, 5}, {1087, 2}, {1613, 2}, {2234, 2}, {1616, 2}, {1674, 2},
                                    {1618, 2}, {1095, 1}, {1612, 1}, {1105, 1}, {1102, 1}, {1098, 1}, {1109, 1},
                                    {1107, 1}, {1100, 1}, {1620, 1}, {1, 1},    {2, 1},    {9, 1},    {0, 0}};

PerPageEditState& S() { return GetPerPageEditState(); }

FeatureRecord& Record() {
  static FeatureRecord none{};
  return DialogRecord() ? *const_cast<FeatureRecord*>(DialogRecord()) : none;
}

// Null until the window's user data has been set, so the dialog procedure must test it for early
// messages.
PageContext* Context(HWND dialog) { return reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }
DocDMode* Doc(PageContext* context) { return GetDocDMode(context); }

// Holds the device's line count between 20 and kPerPageMaxElements: a record that says 0 still
// gives 20 lines. Adding, enabling the Add button and trimming loaded lists all use this limit.
LONG EditLines() {
  LONG lines = Record().PPS_LVEditLines;
  if (lines < 20) lines = 20;
  if (lines > kPerPageMaxElements) lines = kPerPageMaxElements;
  return lines;
}

// A maximum of zero or less gives 9999 instead, so the range checks have a usable upper bound.
uint32_t MaxPages() {
  const LONG max = GetPerPageNumberMax();
  return max > 0 ? static_cast<uint32_t>(max) : 9999;
}

int PageTextLimit() { return Record().PPS_TabPaper ? 14 : 20; }

// List indexes here start at 0 while the option values start at 1, so index 0 looks for value 1.
// The answer is null when the table or the row is missing, and callers must test it.
OptionEntry* ListRowOf(int listIndex) {
  const OptionDisplayTable* table = FindOptionDisplayTable("PerPageSetting");
  if (!table) return nullptr;
  return FindOptionRowByValue(OptionTableRowCount(*table) ? OptionTableRow(*table, 0) : nullptr, listIndex + 1);
}

void RepaintPreview(HWND dialog) {
  InvalidatePreviewPane(dialog);
  InvalidateRect(GetDlgItem(dialog, kPerPagePreview), nullptr, FALSE);
}

// Setting the text sends EN_CHANGE at once, and Command would store it as if the user had typed
// it; the updating flag stops that. The old flag value is put back instead of FALSE, so the call
// also works inside a longer update.
void SetTextQuietly(HWND dialog, int id, LPCWSTR text) {
  const BOOL updating = S().updating;
  S().updating = TRUE;
  SetDlgItemTextW(dialog, id, text);
  S().updating = updating;
}

// What the constraint engine reads of the dialog: the item being edited, the list and element.
void Publish() {
  // Must run before each engine call, which is why Constraints begins with it; otherwise the
  // engine would judge an earlier row or item.
  PerPageEditState& s = S();
  PerPageDialogState& p = PerPageState();
  p.columnKind = s.selectedItemKind ? s.selectedItemKind : PERPAGE_COLUMN_NONE;
  // The engine counts lists from 1, but entryIndex counts elements from 0. With the second list
  // and row 3 current, it sees list 2 and entry 2. A row without an element gives -1.
  p.currentList = s.currentList + 1;
  p.entryIndex = IsPerPageElementRow(s.currentRow) ? s.currentRow - 1 : -1;
  p.editedEntry = s.editBuffer;
  p.selectedCode = s.selectedItemKind ? PerPageItemValue(s.editBuffer, s.selectedItemKind) : 0;
}

// Adds the limits that depend on the present state: staples that do not fit the effective binding
// edge, and the blank-front choice, which depends on the page text as it stands in the edit field.
void Restrictions(HWND dialog, PageContext* context) {
  FeatureRecord& r = Record();
  const DocDMode* doc = Doc(context);
  if (r.PPS_Staple && doc) MarkPerPageStaplesForEdge(r, GetEffectiveBindingEdge(&r, doc->nOrientation, doc));
  WCHAR text[40] = {};
  GetDlgItemTextW(dialog, kPageText, text, 40);
  MarkPerPageBlankFront(r, text);
}

// Runs the engine for the changed control, then renews the staple and blank-front marks, and hands
// the engine's answer back. Callers undo their change on 100 or 101, and OnValueChanged on 104
// too. In OnRowChanged, 103 brings in a pending element and 104 empties the page field.
LONG Constraints(HWND dialog, PageContext* context, LONG changed) {
  Publish();
  const LONG answer = DoConstraints(0, dialog, g_tooltip, changed, -1, 0);
  Restrictions(dialog, context);
  return answer;
}

// Makes nIndex match the array position, counted from 1. PrepareWorkingList sorts by this number
// when the lists are loaded, so a list saved without renumbering could come back in another order.
void Renumber(PerPageEntryList* list) {
  if (!list) return;
  for (uint32_t i = 0; i < list->nCount; ++i) list->pEntries[i].nIndex = static_cast<int32_t>(i + 1);
}

BOOL ListHasMarks(const PerPageEntryList* list) {
  for (uint32_t i = 0; list && i < list->nCount; ++i)
    if (list->pEntries[i].wConflictMark) return TRUE;
  return FALSE;
}

// Removes the warning icon of the current list in the list combo, if that list has an option row.
void ClearListMark() {
  if (OptionEntry* row = ListRowOf(S().currentList)) row->iconShown = 0;
}

void ShowInsertCount(HWND dialog, PageContext* context) {
  const LONG low = GetPerPageListPIInsertMin(), high = GetPerPageListPIInsertMax();
  LONG value = S().editBuffer.nInsertPageNumber;
  // A count outside the limits is shown as the low limit, not as the nearest one: with limits 1 to
  // 9, a stored 12 shows as 1. The element itself is not changed here.
  if (value < low || value > high) value = low;
  if (SheetUiState* ui = GetSheetUiState(context)) ui->dwPopupEditFlags |= kPopupSpinnerEcho;
  const BOOL updating = S().updating;
  S().updating = TRUE;
  SetDlgItemInt(dialog, kInsertEdit, static_cast<UINT>(value), TRUE);
  S().updating = updating;
  // OnInsertCount normally clears this flag, but the updating guard keeps it from running here.
  // Left set, the flag would make the next typed number look like an echo of the spinner.
  if (SheetUiState* ui = GetSheetUiState(context)) ui->dwPopupEditFlags &= ~kPopupSpinnerEcho;
  SendDlgItemMessageW(dialog, kInsertUpDown, UDM_SETPOS32, 0, value);
}

// Works out the numbering before the rows are filled, then selects the current row again. The
// inRowChange guard makes OnListViewNotify ignore that selection, so no page check or engine run
// starts from it.
void RefreshRows(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  NumberCurrentPerPageList();
  FillPerPageListViewRows(dialog, context);
  const BOOL guard = s.inRowChange;
  s.inRowChange = TRUE;
  SelectPerPageListViewRow(dialog, s.currentRow);
  s.inRowChange = guard;
}

// The element controls of the current row from the edit buffer.
void ShowRow(HWND dialog, PageContext* context, BOOL firstItem) {
  PerPageEditState& s = S();
  const BOOL element = IsPerPageElementRow(s.currentRow);
  SetTextQuietly(dialog, kPageText, element ? s.editBuffer.szPageRange : u"");
  SetTextQuietly(dialog, kTabText, element ? s.editBuffer.szEntryText : u"");
  const BOOL updating = s.updating;
  s.updating = TRUE;
  // The order matters: the item list is filled first, the selected kind is read from it, and the
  // value combo is then filled for that kind.
  FillPerPageItemList(dialog, !firstItem);
  s.selectedItemKind = SelectedPerPageItemKind(dialog);
  FillPerPageValueCombo(dialog, context);
  FillPerPageTabPositionCombo(dialog);
  s.updating = updating;
  ShowInsertCount(dialog, context);
}

// Moves the dialog to a row by setting the row number, loading the edit buffer and selecting the
// line. A row without an element gets the default element in the buffer. The edit controls are not
// touched, so callers follow with ShowRow.
void MakeCurrent(HWND dialog, int row) {
  PerPageEditState& s = S();
  s.currentRow = row;
  if (PerPageEntry* e = PerPageElementOfRow(row)) s.editBuffer = *e;
  else GetDefaultPerPageElement(&s.editBuffer);
  const BOOL guard = s.inRowChange;
  s.inRowChange = TRUE;
  SelectPerPageListViewRow(dialog, row);
  s.inRowChange = guard;
}

void UpdateEnables(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  const FeatureRecord& r = Record();
  const PerPageEntryList* list = CurrentPerPageList();
  const int count = list ? static_cast<int>(list->nCount) : 0;
  // Add stays available until the list holds EditLines elements.
  EnableDlgItemIfShown(dialog, kAdd, count < EditLines());
  if (!IsPerPageElementRow(s.currentRow)) {
    for (int id : {kUp, kDown, kDelete}) {
      // A button that is disabled while it has the focus leaves the keyboard without a target, so
      // the focus goes to the list view first.
      if (GetFocus() == GetDlgItem(dialog, id)) SetFocus(GetDlgItem(dialog, kPerPageListView));
      EnableDlgItemIfShown(dialog, id, FALSE);
    }
    EnableDlgItemIfShown(dialog, kTabPaper, TRUE);
    for (int id : kElementControls) EnableDlgItemIfShown(dialog, id, FALSE);
    for (int id : kInsertControls) EnableDlgItemIfShown(dialog, id, FALSE);
  } else {
    const PerPageDialogState& engine = PerPageState();
    // The first element cannot go up and the last cannot go down: with three elements, row 1 has
    // only Down and row 3 only Up.
    EnableDlgItemIfShown(dialog, kUp, s.currentRow > 1);
    EnableDlgItemIfShown(dialog, kDown, s.currentRow < count);
    EnableDlgItemIfShown(dialog, kDelete, TRUE);
    // Editing is blocked only when the engine has both flagged and refused the element; a flag
    // alone leaves the controls usable so the user can correct it.
    const BOOL on = !(engine.entryFlagged && engine.entryRefused);
    for (int id : kElementControls) EnableDlgItemIfShown(dialog, id, on);
    const BOOL tab = s.editBuffer.bEntrySet != 0;
    // This narrows the general state set just above, so it has to come after that loop. Tab text
    // and tab position make sense only for a tab element, and the details button also needs some
    // text.
    for (int id : {1618, 1146, 1620, 1676, 1674}) EnableDlgItemIfShown(dialog, id, on && tab);
    if (!s.editBuffer.szEntryText[0]) EnableDlgItemIfShown(dialog, kTabDetails, FALSE);
    EnableDlgItemIfShown(dialog, kTabPaper, TRUE);
    // The insert count applies to an element that is not a tab and whose paper comes from the post
    // inserter.
    const BOOL insert = !tab && IsPostInserterSource(r, s.editBuffer.nPaperSource);
    for (int id : kInsertControls) EnableDlgItemIfShown(dialog, id, insert);
    if (s.selectedItemKind == kPerPageKindProfile)
      for (int id : {1616, 1610}) EnableDlgItemIfShown(dialog, id, on && !IsPerPageKind12Locked(&r));
    if (s.selectedItemKind == kPerPageKindFeedDirection)
      for (int id : {1616, 1610}) EnableDlgItemIfShown(dialog, id, on && !IsPerPageKind14Free(&r));
  }
  ShowDlgItem(dialog, kHidden, FALSE);
  EnableWindow(GetDlgItem(dialog, kHidden), FALSE);
  // This comes last so that the lock wins over what was enabled above.
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

void Warn(HWND dialog, int text, int append, int first = 0, int second = 0) {
  ShowTableMessageBox(dialog, 1, text, append, MB_ICONWARNING, first, second);
}

// The element check: empty page texts, then the page ranges of the whole list.
BOOL CheckPerPageElements(HWND dialog, PageContext* context, BOOL fullList) {
  // With fullList it looks for elements without pages in the whole list; otherwise it checks only
  // the text in the page field. Both ways end in the range check of all elements. FALSE means a
  // message has been shown and the caller must stay where it is.
  PerPageEditState& s = S();
  PerPageEntryList* list = CurrentPerPageList();
  if (!list) return TRUE;
  if (fullList) {
    for (uint32_t i = 0; i < list->nCount; ++i) {
      if (list->pEntries[i].szPageRange[0]) continue;
      // The first element without pages becomes the current row before the warning, so the user
      // sees which one is meant.
      MakeCurrent(dialog, static_cast<int>(i + 1));
      ShowRow(dialog, context, FALSE);
      UpdateEnables(dialog, context);
      Warn(dialog, 3, 131);
      return FALSE;
    }
  } else {
    const PerPageEntry* e = PerPageElementOfRow(s.currentRow);
    const BOOL locked = PerPageState().entryFlagged || (e && e->wConflictMark);
    // When the element is in conflict and its page field is disabled, the user could not correct
    // the text. The check passes here, or the user could never leave the row.
    if (locked && !IsWindowEnabled(GetDlgItem(dialog, kPageText))) return TRUE;
    WCHAR text[40] = {};
    GetDlgItemTextW(dialog, kPageText, text, 40);
    if (!text[0]) {
      Warn(dialog, 3, 131);
      return FALSE;
    }
  }
  WCHAR shared[64];
  const uint32_t max = MaxPages();
  // Compares the ranges of all elements with each other and with the page limit. For a conflict,
  // the text in shared goes into the message.
  const int32_t code = CheckPerPageListRanges(Record(), list->pEntries, list->nCount, max, shared, 64);
  switch (code) {
    case kPageRangeConflict: ShowTableMessageBoxStr(dialog, 1, 230, 0, MB_ICONWARNING, shared, nullptr); return FALSE;
    case kPageRangeAboveMax: Warn(dialog, 231, 0, static_cast<int>(max)); return FALSE;
    case kPageRangeZero:
    case kPageRangeEmptyNumber:
    case kPageRangeBadCharacter:
    case kPageRangeEmptyItem:
    case kPageRangeDashInNumber: Warn(dialog, 232, 0); return FALSE;
    case kPageRangeTooManyPages: Warn(dialog, 233, 0, static_cast<int>(max)); return FALSE;
    default: break;
  }
  // The texts stand in normal form now.
  HWND lv = GetDlgItem(dialog, kPerPageListView);
  // Element i stands in list view row i + 1, because row 0 is not an element.
  for (uint32_t i = 0; i < list->nCount; ++i) {
    LVITEMW item{};
    item.pszText = list->pEntries[i].szPageRange;
    SendMessageW(lv, LVM_SETITEMTEXTW, i + 1, reinterpret_cast<LPARAM>(&item));
  }
  if (PerPageEntry* e = PerPageElementOfRow(s.currentRow)) {
    // The edit buffer takes the rewritten text too; otherwise the next StoreElement would put the
    // old spelling back.
    lstrcpynW(s.editBuffer.szPageRange, e->szPageRange, 33);
    SetTextQuietly(dialog, kPageText, e->szPageRange);
  }
  return TRUE;
}

// Applies the engine's pending image of the current element (its answer 103).
void ApplyPending(HWND dialog, PageContext* context) {
  // Copies the waiting element over the one in the working list and then refreshes the buffer, the
  // row and the controls from it.
  PerPageEditState& s = S();
  const OptionEntry* listRow = GetSelectedOptionRow(dialog, kPerPageListCombo);
  PerPageEntry* element = PerPageElementOfRow(s.currentRow);
  if (!listRow || !element) return;
  // A row beyond the slots, or a slot without an image, has nothing pending.
  PerPageEditSlot* slot = PerPageSlot(static_cast<DWORD>(listRow->value - 1), static_cast<DWORD>(s.currentRow - 1));
  if (!slot || !slot->entry) return;
  const void* image = GlobalLock(slot->entry);
  if (!image) return;
  std::memcpy(element, image, sizeof(PerPageEntry));
  s.editBuffer = *element;
  FillPerPageListCombo(dialog, context);
  RebuildPerPageListViewRow(dialog, s.currentRow, TRUE);
  SetTextQuietly(dialog, kPageText, s.editBuffer.szPageRange);
  FillPerPageItemList(dialog, TRUE);
  InvalidateRect(GetDlgItem(dialog, kPerPageListView), nullptr, TRUE);
  // The warning icon of the list goes only when no element in it carries a conflict mark any more.
  if (!ListHasMarks(CurrentPerPageList())) ClearListMark();
  // The element has its own copy by now, so the block is unlocked before the engine runs again.
  GlobalUnlock(slot->entry);
  Constraints(dialog, context, kPerPageListView);
}

// Loads the newly selected row into the buffer and the controls. It runs after the selection has
// moved, so the old row was already checked in OnListViewNotify.
void OnRowChanged(HWND dialog, PageContext* context, int row) {
  PerPageEditState& s = S();
  s.currentRow = row;
  if (PerPageEntry* e = PerPageElementOfRow(row)) {
    s.editBuffer = *e;
    SetTextQuietly(dialog, kPageText, e->szPageRange);
    SetTextQuietly(dialog, kTabText, e->szEntryText);
    FillPerPageItemList(dialog, TRUE);
    // The engine is asked only for a change made by the user, not while a row is being added or
    // selected by the code. The flag stays set during the call, so selections made along the way
    // do not come back here.
    if (!s.inRowChange && !s.adding) {
      s.inRowChange = TRUE;
      const LONG answer = Constraints(dialog, context, kPerPageListView);
      if (answer == 103) {
        ApplyPending(dialog, context);
      } else if (answer == 104) {
        // Answer 104 empties the page field on screen. With updating set, OnPageText does not run,
        // so the element in the list keeps its text.
        s.updating = TRUE;
        SetDlgItemTextW(dialog, kPageText, u"");
        FillPerPageItemList(dialog, FALSE);
        s.updating = FALSE;
      }
      s.inRowChange = FALSE;
    }
    s.selectedItemKind = SelectedPerPageItemKind(dialog);
    const BOOL updating = s.updating;
    s.updating = TRUE;
    FillPerPageValueCombo(dialog, context);
    FillPerPageTabPositionCombo(dialog);
    s.updating = updating;
    ShowInsertCount(dialog, context);
  } else {
    GetDefaultPerPageElement(&s.editBuffer);
    ShowRow(dialog, context, FALSE);
  }
  UpdateEnables(dialog, context);
  RepaintPreview(dialog);
}

BOOL OnListViewNotify(HWND dialog, PageContext* context, const NMLISTVIEW* nm) {
  PerPageEditState& s = S();
  // Only a line that gains the selection counts; focus changes and lines losing the selection are
  // ignored.
  const BOOL selecting = (nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED);
  if (!selecting || nm->iItem == s.currentRow || s.inRowChange) return FALSE;
  if (nm->hdr.code == LVN_ITEMCHANGING) {
    BOOL refuse = FALSE;
    // A one-time request to refuse the next selection change; it is cleared as soon as it is used.
    if (s.reselect) {
      s.reselect = FALSE;
      refuse = TRUE;
    } else if (IsPerPageElementRow(s.currentRow) && !CheckPerPageElements(dialog, context, FALSE)) {
      refuse = TRUE;
      // The focus is about to move to the page field, so the list view will not see the key being
      // released and ListViewProc could not clear the flag.
      if (s.keyDown) s.keyDown = FALSE;
      SetFocus(GetDlgItem(dialog, kPageText));
    }
    if (refuse) {
      const BOOL guard = s.inRowChange;
      s.inRowChange = TRUE;
      SelectPerPageListViewRow(dialog, s.currentRow);
      s.inRowChange = guard;
      // A dialog procedure hands over a notification's result through DWLP_MSGRESULT; 1 there
      // refuses the change. Returning TRUE alone only says that the message was handled.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
      return TRUE;
    }
    return FALSE;
  }
  if (nm->hdr.code == LVN_ITEMCHANGED) OnRowChanged(dialog, context, nm->iItem);
  return FALSE;
}

// Stands in front of the list view's own procedure to track whether a key is down and to widen
// paint requests. Each message is still passed on.
LRESULT CALLBACK ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) S().keyDown = TRUE;
  if (message == WM_KEYUP) S().keyDown = FALSE;
  if (message == WM_PAINT) {
    // A paint request covers the whole row width.
    RECT update{}, client{};
    if (GetUpdateRect(window, &update, FALSE) && GetClientRect(window, &client)) {
      // The update area is widened before the control's own paint handling starts: in a list 300
      // pixels wide, a request for 40 to 90 becomes 0 to 300, so an owner-drawn row is repainted
      // as a whole.
      update.left = client.left, update.right = client.right;
      InvalidateRect(window, &update, FALSE);
    }
  }
  return CallWindowProcW(g_listViewProc, window, message, wParam, lParam);
}

// The list the sheet holds for `index`, cloned; a missing list becomes an empty named one.
PerPageEntryList* CloneSheetList(PageContext* context, int index) {
  // The sheet counts its lists from 1. The result belongs to the caller and is freed in Destroy;
  // the sheet's own list is not touched. Null means that the list could not be made.
  PerPageEntryList* sheet = GetSheetPerPageList(context, index + 1);
  PerPageEntryList* list = sheet ? ClonePerPageEntryList(sheet) : CreatePerPageEntryList();
  if (!list) return nullptr;
  if (!sheet) {
    // Room for 16 characters and the terminator, the same limit as in the rename dialog.
    if (const OptionEntry* row = ListRowOf(index)) lstrcpynW(list->szListName, OptionRowDisplayName(row), 17);
    if (const TabPaperSetting* paper = GetDefaultTabPaperSetting())
      for (auto& tab : list->byTabSetting) std::memcpy(tab, paper, sizeof tab);
  }
  return list;
}

// The element rules of a list as the store gave it: no more elements than the model edits, the
// user's order, names and profiles that no longer stand cleared.
void PrepareWorkingList(PerPageEntryList* list, PageContext* context) {
  if (!list) return;
  if (list->nCount > static_cast<uint32_t>(EditLines())) list->nCount = static_cast<uint32_t>(EditLines());
  // The sort is stable, so elements with equal numbers keep their stored order: numbers 2, 1, 1
  // are put in the order 1, 1, 2 and then renumbered 1, 2, 3.
  std::stable_sort(list->pEntries, list->pEntries + list->nCount,
                   [](const PerPageEntry& a, const PerPageEntry& b) { return a.nIndex < b.nIndex; });
  Renumber(list);
  const FeatureRecord& r = Record();
  SheetUiState* ui = GetSheetUiState(context);
  for (uint32_t i = 0; i < list->nCount; ++i) {
    PerPageEntry& e = list->pEntries[i];
    // Without a tray number, the stored paper name refers to nothing and is cleared.
    if (!e.nTabEntryPaperTray) std::memset(e.szValueEntryName, 0, sizeof e.szValueEntryName);
    // An output size that the option list does not offer goes back to 0.
    if (r.PPS_OutPaperSize == 1 && e.nTabOutPaperSize &&
        !FindOptionRowByValue(PerPageItemOptions(r, kPerPageKindOutPaper), e.nTabOutPaperSize))
      e.nTabOutPaperSize = 0;
    if (r.EntryPaperType != 1 && r.PPS_PaperProfile == 1 && e.nTabPaperProfile && ui) {
      BOOL found = FALSE;
      WCHAR name[65] = {};
      GetPerPageProfileName(e, name, 65);
      for (int p = 1; p <= ui->paperProfiles.nCount && p < kPaperProfileRows && !found; ++p)
        found = ui->paperProfiles.rows[p].profile.nPPFIndex == e.nTabPaperProfile &&
                lstrcmpW(ui->paperProfiles.rows[p].profile.szPPFName, name) == 0;
      if (!found) {
        // Clears a whole PPFValue starting at szPPFName and not just the name. The profile fields
        // in PerPageEntry must therefore stay together and in the layout of PPFValue.
        std::memset(e.szPPFName, 0, sizeof(PPFValue));
        e.nTabPaperProfile = 0;
      }
    }
    if (!e.nTabPaperProfile) std::memset(e.szPPFName, 0, sizeof e.szPPFName);
  }
}

void SetUpInsertCount(HWND dialog) {
  const LONG low = GetPerPageListPIInsertMin(), high = GetPerPageListPIInsertMax();
  WCHAR format[DISP_TEXT_CHARS] = {}, text[DISP_TEXT_CHARS * 2] = {};
  // The control's caption serves as the format for the two limits and is then overwritten with the
  // result. This must run once per opening, after the dialog texts are in place.
  GetDlgItemTextW(dialog, kInsertRange, format, DISP_TEXT_CHARS);
  const QxvFormatArg limits[] = {QxvArg(static_cast<int>(low)), QxvArg(static_cast<int>(high))};
  QxvCheckedFormatW(text, DISP_TEXT_CHARS * 2, format, limits, 2);
  SetDlgItemTextW(dialog, kInsertRange, text);
  WCHAR digits[16];
  // Takes the limit that needs more characters: 1 to 99 gives "99" and two characters, while -5 to
  // 3 gives "-5", also two, with the sign counted.
  const QxvFormatArg big = QxvArg(static_cast<int>(high > -low ? high : low));
  QxvCheckedFormatW(digits, 16, u"%d", &big, 1);
  SendDlgItemMessageW(dialog, kInsertEdit, EM_LIMITTEXT, static_cast<WPARAM>(lstrlenW(digits)), 0);
  SendDlgItemMessageW(dialog, kInsertUpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kInsertEdit)), 0);
  SendDlgItemMessageW(dialog, kInsertUpDown, UDM_SETBASE, 10, 0);
  SendDlgItemMessageW(dialog, kInsertUpDown, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
}

void Initialise(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  const FeatureRecord& r = Record();
  DocDMode* doc = Doc(context);
  // The state is shared and outlives the dialog, so flags left from an earlier opening must be
  // cleared before the first notification arrives.
  s.updating = s.adding = s.reselect = s.keyDown = s.inRowChange = FALSE;
  s.open = TRUE;
  SetPerPageEditBuffer(&s.editBuffer);  // the per-page paper size dialog edits this row
  SetPerPageOutPaperOptions(nullptr);  // no custom paper of the sheet is marked for per-page use
  // The item list's tab stop: past the widest caption.
  {
    HWND box = GetDlgItem(dialog, kPerPageItemList);
    HDC dc = GetDC(box);
    // The captions are measured in the list box's own font, and the old font goes back into the
    // device context before it is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const PerPageItem& item : kPerPageItems) {
      const DispStringRow* row = FindDispStringRow(g_Disp_Dlg_PerPageSetting, item.key);
      SIZE extent{};
      if (row) GetTextExtentPoint32W(dc, row->text, lstrlenW(row->text), &extent);
      widest = std::max<int>(widest, extent.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    // The dialog's own horizontal base unit: the pixels of four dialog units.
    RECT units = {0, 0, 4, 8};
    MapDialogRect(dialog, &units);
    const int base = units.right > 0 ? units.right : LOWORD(GetDialogBaseUnits());
    // List box tab stops are given in dialog units, not pixels. With a widest caption of 120
    // pixels and a base of 6, the stop is 120 * 4 / 6 + 10 = 90.
    INT stop = (widest * 4) / (base ? base : 8) + 10;
    SendMessageW(box, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  }
  HWND lv = GetDlgItem(dialog, kPerPageListView);
  g_listViewProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(lv, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListViewProc)));
  LimitEditFieldText(dialog, nullptr, kPageText, PageTextLimit());
  LimitEditFieldText(dialog, nullptr, kTabText, 300);
  for (int i = 0; i < kPerPageEditLists; ++i) {
    s.working[i] = CloneSheetList(context, i);
    PrepareWorkingList(s.working[i], context);
    // The backup is cloned after the preparation, so Cancel gives the sheet lists that are already
    // sorted and tidied. Working and backup lists are separate copies, and Destroy frees both.
    s.backup[i] = s.working[i] ? ClonePerPageEntryList(s.working[i]) : nullptr;
  }
  const int listNumber = doc ? doc->CoverMFP_nPerPageList : 1;
  // The document's number starts at 1 and the index at 0: list 3 gives index 2. A number outside
  // the range selects the first list.
  s.currentList = listNumber >= 1 && listNumber <= kPerPageEditLists ? listNumber - 1 : 0;
  // These arrays must exist before the first numbering run below. They start zeroed and are
  // released in Destroy.
  s.tabPositions = static_cast<int32_t*>(LocalAlloc(LPTR, kPerPageNumberingSlots * sizeof(int32_t)));
  s.firstPages = static_cast<int32_t*>(LocalAlloc(LPTR, kPerPageNumberingSlots * sizeof(int32_t)));
  NumberCurrentPerPageList();
  g_images = SetUpPerPageListView(dialog, context);
  s.currentRow = 0;
  GetDefaultPerPageElement(&s.editBuffer);
  FillPerPageListViewRows(dialog, context);
  MakeCurrent(dialog, 0);
  FillPerPageListCombo(dialog, context);
  // Filling the controls can send notifications, which must not be taken for the user's choices.
  s.updating = TRUE;
  FillPerPageItemList(dialog, FALSE);
  s.selectedItemKind = SelectedPerPageItemKind(dialog);
  FillPerPageValueCombo(dialog, context);
  FillPerPageTabPositionCombo(dialog);
  s.updating = FALSE;
  RecreateInfoIconToolTips(dialog);
  StoreInfoIconRects(dialog, GetInfoIconTable());
  // The rows are rowSize bytes apart, so the walk steps in bytes and not by sizeof(OptionEntry).
  // An empty key ends it.
  for (OptionEntry* row = PerPageItemOptions(r, kPerPageKindStaple); row && row->key[0];
       row = reinterpret_cast<OptionEntry*>(reinterpret_cast<BYTE*>(row) + row->rowSize))
    row->iconShown = 0;
  Constraints(dialog, context, 0);
  DispHintControl(dialog, context, kDialogId);
  SetUpInsertCount(dialog);
  ShowInsertCount(dialog, context);
  // For Cancel: the pending table and the lists' marks (the frame keeps the document block).
  for (DWORD l = 0; l < PERPAGE_SLOT_LISTS; ++l)
    for (DWORD k = 0; k < PERPAGE_SLOTS_PER_LIST; ++k) {
      const PerPageEditSlot* slot = PerPageSlot(l, k);
      // The backup is indexed by slot first and list second, the reverse of PerPageSlot; Cancel
      // reads it the same way. A missing slot is kept as an empty one.
      s.pendingBackup[k][l] = slot ? *slot : PerPageEditSlot{};
    }
  for (int i = 0; i < kPerPageEditLists; ++i) {
    const OptionEntry* row = ListRowOf(i);
    s.markedBackup[i] = row ? row->iconShown : 0;
  }
  // Controls for functions that the device record does not offer are hidden, not just disabled,
  // from here to the end of the method.
  if (!r.PPS_TabPaper)
    for (int id : {1618, 1146, 1620}) ShowDlgItem(dialog, id, FALSE);
  if (!r.PPS_TabPosition)
    for (int id : {1674, 1676}) ShowDlgItem(dialog, id, FALSE);
  if (r.PPS_TabPaperSetting != 1 && r.PPS_TabPaperSetting != 2) ShowDlgItem(dialog, kTabPaper, FALSE);
  if (!r.PPS_PunchSetting) ShowDlgItem(dialog, kPunch, FALSE);
  if (!r.PPS_StapleSetting) ShowDlgItem(dialog, kStaple, FALSE);
  if (!r.PPS_InsertPage)
    for (int id : kInsertControls) ShowDlgItem(dialog, id, FALSE);
  ShowDlgItem(dialog, IDC_DEFAULT, FALSE);  // the lists have no defaults to go back to
}

// Before a pop-up: the sheet sees the current list as the dialog holds it.
void PrepareSheetForPerPagePopup(PageContext* context) {
  PerPageEditState& s = S();
  PerPageEntryList* list = CurrentPerPageList();
  Renumber(list);
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return;
  ui->nCurrentPerPageList = s.currentList;
  // The working lists are published as pointers, not copies, so the pop-ups edit them directly.
  // Destroy sets these pointers to null when the lists are freed.
  for (int i = 0; i < kPerPageEditLists; ++i) ui->pPerPageWorkingLists[i] = s.working[i];
  // A row without an element is passed on as row 1.
  ui->nCurrentPerPageRow = IsPerPageElementRow(s.currentRow) ? s.currentRow : 1;
  if (list) {
    // The old sheet list is freed only after the clone has succeeded, so a failed copy leaves the
    // sheet with a valid list. Cancel later replaces this list from the backup.
    if (PerPageEntryList* copy = ClonePerPageEntryList(list)) {
      FreePerPageEntryList(ui->pPerPageLists[s.currentList]);
      ui->pPerPageLists[s.currentList] = copy;
    }
  }
}

// Serves both ends of the dialog: OK passes the working lists and Cancel the backups. The sheet
// gets clones because Destroy frees the originals. A list that is missing or cannot be cloned
// leaves the sheet's own one in place.
void ReplaceSheetLists(PageContext* context, PerPageEntryList* const* from) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return;
  for (int i = 0; i < kPerPageEditLists; ++i) {
    if (!from[i]) continue;
    PerPageEntryList* copy = ClonePerPageEntryList(from[i]);
    if (!copy) continue;
    FreePerPageEntryList(ui->pPerPageLists[i]);
    ui->pPerPageLists[i] = copy;
  }
}

// Writes the chosen value into the edit buffer only; StoreElement carries it to the list later.
// What row points to depends on the kind: an option row for most, but a DeviceEntryPaper or a
// DevicePaperProfile for those two kinds.
void WriteValue(HWND dialog, PageContext* context, LONG kind, const void* row) {
  PerPageEntry& e = S().editBuffer;
  const auto* option = static_cast<const OptionEntry*>(row);
  const LONG value = option ? option->value : 0;
  switch (kind) {
    case kPerPageKindPrintType: e.nPrintType = value; break;
    case kPerPageKindPaperSource: e.nPaperSource = value; break;
    case kPerPageKindStaple: e.nStaple = static_cast<int16_t>(value); break;
    case kPerPageKindStapleEnd: e.nStapleStop = value; break;
    case kPerPageKindHolePunch: e.nHolePunch = static_cast<int16_t>(value); break;
    case kPerPageKindTabPaper:
      e.bEntrySet = value;
      // An element that stops being a tab loses its tab text, both in the buffer and on screen.
      if (!value) {
        std::memset(e.szEntryText, 0, sizeof e.szEntryText);
        SetTextQuietly(dialog, kTabText, u"");
      }
      break;
    case kPerPageKindInsertCount: e.nInsertPageNumber = static_cast<int16_t>(value); break;
    case kPerPageKindEntryPaper: {
      const auto* paper = static_cast<const DeviceEntryPaper*>(row);
      SheetUiState* ui = GetSheetUiState(context);
      // The first line of the paper table means no choice and is recognised by its address.
      const BOOL none = !paper || !ui || paper == &ui->entryPapers.rows[0];
      e.nTabEntryPaperTray = none ? 0 : paper->nId;
      if (none) std::memset(e.szValueEntryName, 0, sizeof e.szValueEntryName);
      else lstrcpynW(e.szValueEntryName, paper->szName, 128);
      break;
    }
    case kPerPageKindOutPaper: e.nTabOutPaperSize = static_cast<int16_t>(value); break;
    case kPerPageKindProfile: {
      const LRESULT at = SendDlgItemMessageW(dialog, kPerPageValueCombo, CB_GETCURSEL, 0, 0);
      if (at <= 0) {
        e.nTabPaperProfile = 0;
        std::memset(e.szPPFName, 0, sizeof(PPFValue));
      } else {
        const auto* profile = static_cast<const DevicePaperProfile*>(row);
        std::memcpy(e.szPPFName, &profile->profile, sizeof(PPFValue));
        e.nTabPaperProfile = profile->profile.nPPFIndex;
      }
      break;
    }
    case kPerPageKindGlossy: e.nGlossyMode = value; break;
    case kPerPageKindFeedDirection: e.nFeedDirection = value; break;
    default: break;
  }
  // A new print type or paper source on an element that is not a tab also clears any tab text left
  // over.
  if ((kind == kPerPageKindPrintType || kind == kPerPageKindPaperSource) && !e.bEntrySet) {
    std::memset(e.szEntryText, 0, sizeof e.szEntryText);
    SetTextQuietly(dialog, kTabText, u"");
  }
}

// Carries the edit buffer into the working list and redraws its row. The order number is set in
// both copies, since the buffer may have come from the default element. Without an element on the
// current row nothing happens.
void StoreElement(HWND dialog) {
  PerPageEditState& s = S();
  if (PerPageEntry* e = PerPageElementOfRow(s.currentRow)) {
    *e = s.editBuffer;
    e->nIndex = s.currentRow;
    s.editBuffer.nIndex = s.currentRow;
    RebuildPerPageListViewRow(dialog, s.currentRow, TRUE);
  }
}

BOOL g_enterToggle = FALSE;

// Tries the new value in the edit buffer, checks it, stores it and then asks the engine. A refusal
// at any step puts the whole old element back, and the controls are refreshed either way.
void OnValueChanged(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  const FeatureRecord& r = Record();
  const LONG kind = SelectedPerPageItemKind(dialog);
  const LRESULT at = SendDlgItemMessageW(dialog, kPerPageValueCombo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return;
  const void* row = reinterpret_cast<const void*>(
      SendDlgItemMessageW(dialog, kPerPageValueCombo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  // The whole element is kept and not just one field, because WriteValue can clear the tab text,
  // names or the profile along with the value it sets.
  const PerPageEntry kept = s.editBuffer;
  const int16_t keptOut = s.editBuffer.nTabOutPaperSize;
  s.selectedItemKind = kind;
  WriteValue(dialog, context, kind, row);
  BOOL revert = FALSE;
  if (r.PPS_OutPaperSize == 1 && kind == kPerPageKindOutPaper && s.editBuffer.nTabOutPaperSize == kPerPageUserOutPaper) {
    // The engine is asked before the custom size dialog opens, so the user does not enter a size
    // that would be refused anyway.
    if (Constraints(dialog, context, kPerPageValueCombo) == 101) {
      revert = TRUE;
    } else {
      // While Enter is held the combo repeats its notification: every second one opens the dialog.
      const BOOL enterDown = (GetKeyState(VK_RETURN) & 0x8000) != 0;
      // With Enter held, the toggle becomes TRUE at the first notification and opens the dialog,
      // turns FALSE at the second and skips it, and so on. Releasing the key resets it.
      g_enterToggle = enterDown ? !g_enterToggle : FALSE;
      if (!enterDown || g_enterToggle) {
        SetPopupActive(context, 1);
        const INT_PTR answer = RunPPSUserPaperDialog(dialog, reinterpret_cast<LPARAM>(context));
        SetPopupActive(context, 0);
        // Leaving the size dialog without OK brings back only the earlier output size; the rest of
        // the method goes on as for a normal change.
        if (answer != IDOK) s.editBuffer.nTabOutPaperSize = keptOut;
      }
    }
  }
  if (!revert) {
    SelectPerPageValue(dialog);
    if (CheckPerPageElementRange(r, s.editBuffer, MaxPages()) == kPageRangeSinglePageOnly) {
      Warn(dialog, 294, 0);
      revert = TRUE;
    }
  }
  if (!revert) {
    PerPageEntry* element = PerPageElementOfRow(s.currentRow);
    if (!element) {
      revert = TRUE;
    } else if (std::memcmp(element, &s.editBuffer, sizeof(PerPageEntry)) != 0) {
      StoreElement(dialog);
    }
  }
  if (!revert) {
    // The element is already in the list when the engine runs, so after a refusal the StoreElement
    // further down is needed to write the old one back.
    const LONG answer = Constraints(dialog, context, kPerPageValueCombo);
    revert = answer == 100 || answer == 101 || answer == 104;
  }
  if (revert) {
    ClearListMark();
    s.editBuffer = kept;
    SelectPerPageValue(dialog);
  }
  s.updating = TRUE;
  FillPerPageItemList(dialog, TRUE);
  if (kind == kPerPageKindTabPaper) FillPerPageTabPositionCombo(dialog);
  s.updating = FALSE;
  StoreElement(dialog);
  SetFocus(GetDlgItem(dialog, kPerPageValueCombo));
  RefreshRows(dialog, context);
  UpdateEnables(dialog, context);
  RepaintPreview(dialog);
}

// Runs for each change in the page field. Text that breaks a rule is undone at once; other text
// goes into the element, its row and the numbering. Conflicts with other elements are left to
// CheckPerPageElements.
void OnPageText(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  const FeatureRecord& r = Record();
  FilterEditFieldOnUpdate(dialog, nullptr, kPageText, 0, 0, 0, PageTextLimit());
  WCHAR text[33] = {};
  GetDlgItemTextW(dialog, kPageText, text, 33);
  // The text is tried on a copy, so the buffer still holds the last accepted text if it has to be
  // undone.
  PerPageEntry probe = s.editBuffer;
  lstrcpynW(probe.szPageRange, text, 33);
  // Three cases are undone: a range where the element takes a single page only, a lone "0", and
  // any text but "1" for the blank-front print type. An empty field is allowed while typing.
  const BOOL undo = CheckPerPageElementRange(r, probe, MaxPages()) == kPageRangeSinglePageOnly ||
                    lstrcmpW(text, u"0") == 0 ||
                    (s.editBuffer.nPrintType == kPerPagePrintBlankFront && text[0] && lstrcmpW(text, u"1") != 0);
  if (undo) {
    DWORD start = 0, end = 0;
    SendDlgItemMessageW(dialog, kPageText, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SetTextQuietly(dialog, kPageText, s.editBuffer.szPageRange);
    // The rejected character had moved the caret one place on, so it goes back by one: after a
    // refused third character it stands at 2 again. At the start of the field it stays at 0.
    start = start ? start - 1 : 0, end = end ? end - 1 : 0;
    SendDlgItemMessageW(dialog, kPageText, EM_SETSEL, start, end);
    return;
  }
  if (PerPageEntry* e = PerPageElementOfRow(s.currentRow)) {
    // Twenty characters and the terminator, the longest text that PageTextLimit allows.
    lstrcpynW(e->szPageRange, text, 21);
    LVITEMW item{};
    item.pszText = e->szPageRange;
    SendDlgItemMessageW(dialog, kPerPageListView, LVM_SETITEMTEXTW, static_cast<WPARAM>(s.currentRow),
                        reinterpret_cast<LPARAM>(&item));
    e->nIndex = s.currentRow;
    s.editBuffer = *e;
    NumberCurrentPerPageList();
    RefreshRows(dialog, context);
  }
  UpdateEnables(dialog, context);
  RepaintPreview(dialog);
}

void OnTabText(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  FilterEditFieldOnUpdate(dialog, nullptr, kTabText, 0, 0, 0, 300);
  // The buffer has room for 301 characters, one more than allowed, so a text that is too long can
  // be recognised and left unstored.
  WCHAR text[302] = {};
  GetDlgItemTextW(dialog, kTabText, text, 302);
  if (lstrlenW(text) <= 300) {
    lstrcpynW(s.editBuffer.szEntryText, text, 301);
    WCHAR page[40] = {};
    GetDlgItemTextW(dialog, kPageText, page, 40);
    PerPageEntry* e = PerPageElementOfRow(s.currentRow);
    // The text goes into the element only while the page field still shows that element's pages.
    // During a row change the two can differ, and the text would land in the wrong element.
    if (e && lstrcmpW(e->szPageRange, page) == 0) {
      lstrcpynW(e->szEntryText, text, 301);
      DWORD start = 0, end = 0;
      SendDlgItemMessageW(dialog, kTabText, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      RebuildPerPageListViewRow(dialog, s.currentRow, TRUE);
      // Rebuilding the row must not disturb typing, so the caret and selection are put back
      // afterwards.
      SendDlgItemMessageW(dialog, kTabText, EM_SETSEL, start, end);
    }
  }
  UpdateEnables(dialog, context);
  RepaintPreview(dialog);
}

void OnTabPosition(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  const OptionEntry* row = GetSelectedOptionRow(dialog, kPerPageTabPositionCombo);
  if (!row) return;
  PerPageEntry* e = PerPageElementOfRow(s.currentRow);
  const int32_t kept = s.editBuffer.nTabPosition;
  s.editBuffer.nTabPosition = row->value;
  // The position goes into both the buffer and the element before the engine is asked, so a
  // refusal has to restore both, and the combo too.
  if (e) e->nTabPosition = row->value;
  const LONG answer = Constraints(dialog, context, kPerPageTabPositionCombo);
  if (answer == 100 || answer == 101) {
    s.editBuffer.nTabPosition = kept;
    if (e) e->nTabPosition = kept;
    SelectOptionComboValue(dialog, kPerPageTabPositionCombo, kept);
  }
  DispHintControl(dialog, context, kDialogId);
  if (s.editBuffer.nTabPosition != kept) RefreshRows(dialog, context);
  RepaintPreview(dialog);
}

void OnInsertCount(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  SheetUiState* ui = GetSheetUiState(context);
  WCHAR text[16] = {};
  GetDlgItemTextW(dialog, kInsertEdit, text, 16);
  // An empty field or any character other than a digit is not a number. Nothing is stored then and
  // no message appears, so the user can go on typing.
  BOOL number = text[0] != 0;
  LONG value = 0;
  for (const WCHAR* p = text; *p && number; ++p) {
    if (*p < u'0' || *p > u'9') number = FALSE;
    else value = value * 10 + (*p - u'0');
  }
  // The flag shows that the text came from the spinner, so it is used up and the spinner is left
  // alone. A number typed by the user moves the spinner instead.
  if (ui && (ui->dwPopupEditFlags & kPopupSpinnerEcho)) ui->dwPopupEditFlags &= ~kPopupSpinnerEcho;
  else if (number) SendDlgItemMessageW(dialog, kInsertUpDown, UDM_SETPOS32, 0, value);
  PerPageEntry* e = PerPageElementOfRow(s.currentRow);
  if (!e || !number) return;
  const LONG low = GetPerPageListPIInsertMin(), high = GetPerPageListPIInsertMax();
  // A number outside the limits brings a warning, and the element keeps its last valid count.
  if (value < low || value > high) {
    Warn(dialog, 2, 54, static_cast<int>(low), static_cast<int>(high));
    return;
  }
  e->nInsertPageNumber = static_cast<int16_t>(value);
  e->nIndex = s.currentRow;
  s.editBuffer = *e;
  RebuildPerPageListViewRow(dialog, s.currentRow, TRUE);
  NumberCurrentPerPageList();
}

void OnListChanged(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  DocDMode* doc = Doc(context);
  if (!doc) return;
  const int16_t kept = doc->CoverMFP_nPerPageList;
  // The list being left is checked in full first. If it fails, the document has not been changed
  // yet, so only the combo has to go back.
  if (IsPerPageElementRow(s.currentRow) && !CheckPerPageElements(dialog, context, TRUE)) {
    SelectOptionComboValue(dialog, kPerPageListCombo, kept);
    SetFocus(GetDlgItem(dialog, kPageText));
    return;
  }
  const OptionEntry* row = GetSelectedOptionRow(dialog, kPerPageListCombo);
  if (!row) return;
  // The document takes the new number before the engine is asked, and kept brings the old one back
  // on a refusal.
  doc->CoverMFP_nPerPageList = static_cast<int16_t>(row->value);
  const LONG answer = Constraints(dialog, context, kPerPageListCombo);
  if (answer == 100 || answer == 101) {
    doc->CoverMFP_nPerPageList = kept;
    SelectOptionComboValue(dialog, kPerPageListCombo, kept);
  }
  DispHintControl(dialog, context, kDialogId);
  if (doc->CoverMFP_nPerPageList != kept && GetSelectedOptionRow(dialog, kPerPageListCombo)) {
    // The old list is renumbered while it is still the current one, before currentList moves on.
    Renumber(CurrentPerPageList());
    s.currentList = doc->CoverMFP_nPerPageList - 1;
    if (s.currentList < 0 || s.currentList >= kPerPageEditLists) s.currentList = 0;
    NumberCurrentPerPageList();
    FillPerPageListViewRows(dialog, context);
    // A newly chosen list opens on row 0, which holds no element, so the element controls start
    // out disabled.
    MakeCurrent(dialog, 0);
    ShowRow(dialog, context, TRUE);
    MarkEasySetChanged(GetParent(dialog), doc);
  }
  UpdateEnables(dialog, context);
  RepaintPreview(dialog);
}

void OnAdd(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  // While this is set, OnRowChanged does not ask the engine about an element that has no pages
  // yet. Each way out of the method must clear it.
  s.adding = TRUE;
  PerPageEntryList* list = CurrentPerPageList();
  // The present list must pass the full check before another element is added.
  if (!list || (IsPerPageElementRow(s.currentRow) && !CheckPerPageElements(dialog, context, TRUE))) {
    SetFocus(GetDlgItem(dialog, kPageText));
    s.adding = FALSE;
    return;
  }
  if (static_cast<LONG>(list->nCount) >= EditLines()) {
    s.adding = FALSE;
    return;
  }
  Renumber(list);
  PerPageEntry fresh;
  GetDefaultPerPageElement(&fresh);
  if (!AppendPerPageEntry(list, &fresh)) {
    s.adding = FALSE;
    return;
  }
  // The count already includes the new element, so it is also the row number: with two elements
  // before, the new one is row 3 and stands at pEntries[2].
  const int row = static_cast<int>(list->nCount);
  list->pEntries[row - 1].nIndex = row;
  NumberCurrentPerPageList();
  FillPerPageListViewRows(dialog, context);  // the element array moved: every row points anew
  MakeCurrent(dialog, row);
  ShowRow(dialog, context, TRUE);
  SetFocus(GetDlgItem(dialog, kPageText));
  UpdateEnables(dialog, context);
  RepaintPreview(dialog);
  s.adding = FALSE;
}

void OnDelete(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  PerPageEntryList* list = CurrentPerPageList();
  if (!list || !IsPerPageElementRow(s.currentRow)) return;
  const int row = s.currentRow;
  RemovePerPageEntry(list, row - 1);
  Renumber(list);
  NumberCurrentPerPageList();
  FillPerPageListViewRows(dialog, context);
  // The row number stays the same and now shows the element that followed. With three elements,
  // deleting row 2 brings up the old third. Deleting row 3 leaves a row without an element, and
  // MakeCurrent loads the default.
  MakeCurrent(dialog, row);
  ShowRow(dialog, context, FALSE);
  Constraints(dialog, context, 0);
  UpdateEnables(dialog, context);
  RepaintPreview(dialog);
  // The element that moved up may have no pages or a bad range, so it is checked at once and the
  // page field gets the focus.
  if (IsPerPageElementRow(s.currentRow) && !CheckPerPageElements(dialog, context, FALSE))
    SetFocus(GetDlgItem(dialog, kPageText));
}

void OnMove(HWND dialog, PageContext* context, BOOL up) {
  PerPageEditState& s = S();
  PerPageEntryList* list = CurrentPerPageList();
  const int row = s.currentRow;
  if (!list || !IsPerPageElementRow(row)) return;
  // The page text is checked before the move, because afterwards the current row is a different
  // position.
  if (!CheckPerPageElements(dialog, context, FALSE)) {
    SetFocus(GetDlgItem(dialog, kPageText));
    return;
  }
  const int other = up ? row - 1 : row + 1;
  // Row 1 cannot go up, and a row directly before PerPageLastRow cannot go down.
  if (up ? row <= 1 : row + 1 >= PerPageLastRow()) return;
  SwapPerPageEntries(list, row - 1, other - 1);
  // The engine's pending values follow their elements.
  if (PerPageEditSlot* a = PerPageSlot(static_cast<DWORD>(s.currentList), static_cast<DWORD>(row - 1)))
    if (PerPageEditSlot* b = PerPageSlot(static_cast<DWORD>(s.currentList), static_cast<DWORD>(other - 1)))
      std::swap(*a, *b);
  Renumber(list);
  RefreshRows(dialog, context);
  // The selection follows the moved element, so pressing the button again moves the same one
  // further.
  MakeCurrent(dialog, other);
  SetFocus(GetDlgItem(dialog, kPerPageListView));
  ShowRow(dialog, context, TRUE);
  UpdateEnables(dialog, context);
  RepaintPreview(dialog);
}

void OnTabPaper(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  PerPageEntryList* list = CurrentPerPageList();
  if (!list) return;
  int32_t tabs[2];
  // The tab counts of both settings are noted before the pop-up, which edits the working list
  // directly, so a change can be seen afterwards.
  for (int i = 0; i < 2; ++i) tabs[i] = reinterpret_cast<const TabPaperSetting*>(list->byTabSetting[i])->nNumberOfTab;
  PrepareSheetForPerPagePopup(context);
  if (Record().PPS_TabPaperSetting == 1) RunTabPaperSettingsDialog(dialog, reinterpret_cast<LPARAM>(context));
  else if (Record().PPS_TabPaperSetting == 2) RunTabPaperSettings2Dialog(dialog, reinterpret_cast<LPARAM>(context));
  else return;
  BOOL changed = FALSE;
  for (int i = 0; i < 2; ++i)
    changed |= reinterpret_cast<const TabPaperSetting*>(list->byTabSetting[i])->nNumberOfTab != tabs[i];
  // A position chosen for another number of tabs no longer fits, so the tab elements go back to
  // position 0. A pop-up that leaves both counts alone keeps the positions.
  if (changed)
    for (uint32_t i = 0; i < list->nCount; ++i)
      if (list->pEntries[i].bEntrySet) list->pEntries[i].nTabPosition = 0;
  // The buffer is loaded again from the element; otherwise the next StoreElement would write the
  // old position back.
  if (PerPageEntry* e = PerPageElementOfRow(s.currentRow)) s.editBuffer = *e;
  RefreshRows(dialog, context);
  ShowRow(dialog, context, FALSE);
  UpdateEnables(dialog, context);
  RepaintPreview(dialog);
}

// A failed check returns TRUE without EndDialog, so the dialog stays open. The document's list
// number needs no writing here because OnListChanged has already set it.
BOOL Ok(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  if (IsPerPageElementRow(s.currentRow) && !CheckPerPageElements(dialog, context, TRUE)) {
    SetFocus(GetDlgItem(dialog, kPageText));
    return TRUE;
  }
  if (!ValidateEditField(dialog, nullptr, kPageText, 0, 0, 0, PageTextLimit()) ||
      !ValidateEditField(dialog, nullptr, kTabText, 0, 0, 0, 300))
    return TRUE;
  // All lists are renumbered, not just the current one, since the order is stored in nIndex.
  for (PerPageEntryList* list : s.working) Renumber(list);
  ReplaceSheetLists(context, s.working);
  EndDialog(dialog, IDOK);
  return TRUE;
}

BOOL Cancel(HWND dialog, PageContext* context) {
  PerPageEditState& s = S();
  if (DocDMode* doc = Doc(context))
    if (const DocDMode* backup = GetDialogBackupDMode(context)) std::memcpy(doc, backup, sizeof(DocDMode));
  // Needed even though OK was not pressed, because PrepareSheetForPerPagePopup may already have
  // replaced a list of the sheet.
  ReplaceSheetLists(context, s.backup);
  for (int i = 0; i < kPerPageEditLists; ++i)
    if (OptionEntry* row = ListRowOf(i)) row->iconShown = s.markedBackup[i];
  // The engine's pending slots go back to their state at the opening, undoing swaps made by OnMove
  // and changes from the constraint runs.
  for (DWORD l = 0; l < PERPAGE_SLOT_LISTS; ++l)
    for (DWORD k = 0; k < PERPAGE_SLOTS_PER_LIST; ++k)
      if (PerPageEditSlot* slot = PerPageSlot(l, k)) *slot = s.pendingBackup[k][l];
  EndDialog(dialog, IDCANCEL);
  return TRUE;
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  PerPageEditState& s = S();
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // The first switch deals with controls whose notification code matters; the buttons follow in
  // the second one, after everything but clicks has been turned away.
  switch (id) {
    case IDOK: return code == BN_CLICKED ? Ok(dialog, context) : FALSE;
    case IDCANCEL: return code == BN_CLICKED ? Cancel(dialog, context) : FALSE;
    case IDC_DEFAULT: return TRUE;
    case kPerPageItemList:
      if (code == LBN_SELCHANGE && !s.updating) {
        s.selectedItemKind = SelectedPerPageItemKind(dialog);
        // Choosing another item is reported to the engine under the value combo's id, before that
        // combo is filled for the new kind.
        Constraints(dialog, context, kPerPageValueCombo);
        s.updating = TRUE;
        FillPerPageValueCombo(dialog, context);
        s.updating = FALSE;
        UpdateEnables(dialog, context);
      }
      return TRUE;
    case kPerPageValueCombo:
      if (code == CBN_SELENDOK && !s.updating) OnValueChanged(dialog, context);
      return TRUE;
    case kPerPageTabPositionCombo:
      if (code == CBN_SELENDOK && !s.updating) OnTabPosition(dialog, context);
      return TRUE;
    case kPerPageListCombo:
      if (code == CBN_SELENDOK) OnListChanged(dialog, context);
      return TRUE;
    case kPageText:
      if (code == EN_CHANGE && !s.updating) OnPageText(dialog, context);
      // Typing does not start the engine; it runs when the user leaves the field, on the finished
      // text.
      if (code == EN_KILLFOCUS) Constraints(dialog, context, kPageText);
      return TRUE;
    case kTabText:
      if (code == EN_CHANGE && !s.updating) OnTabText(dialog, context);
      return TRUE;
    case kInsertEdit:
      if (code == EN_CHANGE && !s.updating) OnInsertCount(dialog, context);
      return TRUE;
    default: break;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case kAdd: OnAdd(dialog, context); return TRUE;
    case kDelete: OnDelete(dialog, context); return TRUE;
    case kUp: OnMove(dialog, context, TRUE); return TRUE;
    case kDown: OnMove(dialog, context, FALSE); return TRUE;
    case kRename:
      PrepareSheetForPerPagePopup(context);
      // The name changes only at OK, so only then does the list combo need filling again.
      if (RunPerPageListNameDialog(dialog, reinterpret_cast<LPARAM>(context)) == IDOK) {
        FillPerPageListCombo(dialog, context);
        RepaintPreview(dialog);
      }
      return TRUE;
    case kPunch:
    case kStaple:
      PrepareSheetForPerPagePopup(context);
      if (id == kPunch) RunPerPagePunchDialog(dialog, reinterpret_cast<LPARAM>(context));
      else RunPerPageStapleDialog(dialog, reinterpret_cast<LPARAM>(context));
      // The engine runs whichever way the pop-up was closed, because the staple or punch position
      // is part of the document and affects the elements.
      Constraints(dialog, context, 0);
      DispHintControl(dialog, context, kDialogId);
      RefreshRows(dialog, context);
      RepaintPreview(dialog);
      return TRUE;
    case kTabDetails:
      PrepareSheetForPerPagePopup(context);
      // At OK, only the tab text part of the element is copied into the buffer, so the buffer's
      // other fields stay as they are.
      if (RunTabTextDetailsDialog(dialog, reinterpret_cast<LPARAM>(context)) == IDOK)
        if (const PerPageEntry* e = PerPageElementOfRow(s.currentRow))
          std::memcpy(reinterpret_cast<BYTE*>(&s.editBuffer) + kPerPageTabTextOffset,
                      reinterpret_cast<const BYTE*>(e) + kPerPageTabTextOffset, kPerPageTabTextBytes);
      RepaintPreview(dialog);
      return TRUE;
    case kTabPaper: OnTabPaper(dialog, context); return TRUE;
    default: return FALSE;
  }
}

void Destroy(HWND dialog) {
  PerPageEditState& s = S();
  for (int i = 0; i < kPerPageEditLists; ++i) {
    FreePerPageEntryList(s.working[i]);
    FreePerPageEntryList(s.backup[i]);
    s.working[i] = s.backup[i] = nullptr;
  }
  // The sheet state still points to the working lists just freed, so the pointers must be cleared
  // before anything reads them again.
  if (PageContext* context = Context(dialog))
    if (SheetUiState* ui = GetSheetUiState(context))
      for (auto& list : ui->pPerPageWorkingLists) list = nullptr;
  LocalFree(s.tabPositions);
  LocalFree(s.firstPages);
  s.tabPositions = s.firstPages = nullptr;
  // A dialog gets WM_DESTROY before its child windows go, so the list view still exists and can be
  // given its own procedure back.
  if (g_listViewProc)
    SetWindowLongPtrW(GetDlgItem(dialog, kPerPageListView), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listViewProc));
  g_listViewProc = nullptr;
  SetPerPageOutPaperOptions(nullptr);
  if (g_images) ImageList_Destroy(g_images);
  g_images = nullptr;
  s.open = FALSE;
  // Takes back the buffer pointer that Initialise had registered for the paper size dialog.
  SetPerPageEditBuffer(nullptr);
  PerPageDialogState& p = PerPageState();
  // Tells the constraint engine that no list or element is being edited any more.
  p.columnKind = PERPAGE_COLUMN_NONE;
  p.currentList = p.entryIndex = -1;
}

// Initialise takes the place of the fill callback here, and there is no defaults callback, which
// fits the hidden Default button.
const PopupDescriptor kPerPageSetting = {
    kDialogId, g_Disp_Dlg_PerPageSetting, kHelp, 3201, kLocked, &g_tooltip, FALSE,
    "Per Page Settings - Edit List Dialog", kTrace, nullptr, 0, nullptr, Initialise, UpdateEnables, Command,
    nullptr, nullptr,
};

}  // namespace

INT_PTR CALLBACK PerPageSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (RunPopupDeviceHook(kDialogId, dialog, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(dialog, message, wParam, lParam);
  PageContext* context = Context(dialog);
  // Messages that arrive before the context is stored go straight to the frame.
  if (context) {
    switch (message) {
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header) break;
        if (header->idFrom == kPerPageListView &&
            (header->code == LVN_ITEMCHANGING || header->code == LVN_ITEMCHANGED))
          return OnListViewNotify(dialog, context, reinterpret_cast<const NMLISTVIEW*>(lParam));
        if (header->code == UDN_DELTAPOS && header->idFrom == kInsertUpDown) {
          const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
          LONG low = 0, high = 0;
          SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                       reinterpret_cast<LPARAM>(&high));
          // The value the spinner would reach is worked out here and held within its range: at 99
          // with a step of 1 and a limit of 99 it stays 99.
          LONG value = change->iPos + change->iDelta;
          value = value < low ? low : value > high ? high : value;
          // SetDlgItemInt sends EN_CHANGE at once; with the flag set, OnInsertCount stores the
          // number but does not move the spinner again.
          if (SheetUiState* ui = GetSheetUiState(context)) ui->dwPopupEditFlags |= kPopupSpinnerEcho;
          SetDlgItemInt(dialog, kInsertEdit, static_cast<UINT>(value), TRUE);
          return TRUE;
        }
        break;
      }
      case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item) break;
        if (item->CtlType == ODT_LISTVIEW) {
          DrawPerPageRow(dialog, item, context);
          return TRUE;
        }
        if (item->CtlID == kPerPagePreview) {
          DrawPerPagePreview(dialog, item, context);
          return TRUE;
        }
        if (item->CtlID == kPerPageValueCombo || item->CtlID == kPerPageListCombo ||
            item->CtlID == kPerPageTabPositionCombo) {
          DrawPerPageComboItem(dialog, item);
          return TRUE;
        }
        if (item->CtlID == 1015) {
          DrawItemCenteredBitmap(nullptr, item);
          return TRUE;
        }
        // Reported as drawn although nothing is painted, so the control stays blank.
        if (item->CtlID == 1123) return TRUE;
        break;
      }
      case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item && item->CtlType == ODT_LISTVIEW) {
          item->itemHeight = 18;
          return TRUE;
        }
        break;
      }
      case kScrollToCurrent:
        // FALSE asks for the whole row to be visible, not just a part of it.
        SendDlgItemMessageW(dialog, kPerPageListView, LVM_ENSUREVISIBLE, static_cast<WPARAM>(S().currentRow), FALSE);
        return TRUE;
      case WM_DESTROY: Destroy(dialog); return FALSE;
      default: break;
    }
  }
  return RunPopupFrame(kPerPageSetting, dialog, message, wParam, lParam);
}

namespace {
// Enters the dialog procedure by name during static initialisation, like the registration of the
// smaller pop-ups.
struct RegisterPerPageSetting {
  RegisterPerPageSetting() { RegisterDialogProcedure("PerPageSettingDlgProc", PerPageSettingDlgProc); }
} g_registerPerPageSetting;
}  // namespace
