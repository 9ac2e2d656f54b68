// The dialog pre-handler: extended combo interface, kept selections, tips over dropped lists
// (timer-driven and subclassed), the property tabs' tips and the font-existence test.
#include "droplisttips.h"

#include <cstring>

#include "commctrl.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "mediatypes.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_dialogs.h"
#include "sectionaccess.h"
#include "textfit.h"
#include "winversion.h"
#include "wstr.h"

namespace {

// The optional callbacks behind the tips, all null until SetDropListTipSources copies a set in.
// Each use tests its pointer first, so a dialog may leave out the ones it has no text for.
DropListTipSources g_sources{};

// ---- registered entry tips ----
struct TipNode {
  // One registered text, found again by control id and item data together; the node owns the
  // buffer at text.
  LONG controlId;
  LONG_PTR itemData;
  LPWSTR text;
  TipNode* next;
};
// Head of the registered tips. New nodes go in front, so when the same id and item data are
// registered twice the later text is the one found.
TipNode* g_tips = nullptr;

// ---- the timer tips (one dropped list at a time) ----
HWND g_droppedCombo = nullptr;
// Made by the first timer tick that has a text and destroyed when the list closes or the selected
// entry has none, so null also means no tip is on screen.
HWND g_tipWindow = nullptr;
UINT_PTR g_timerId = 0;
// The selection at the previous tick. Comparing it with the current one tells the timer whether
// the tip text must be replaced or just kept in position.
int g_lastSelection = -1;

// ---- the kept selection ----
int g_savedSelection = -1;
// Control id of the extended-interface combo whose list is down, 0 when none is. Together with the
// saved selection it lets a command from another control undo an unfinished choice.
int g_rememberedCombo = 0;

bool IsComboBox(HWND window) {
  WCHAR name[32] = {};
  if (!window || !GetClassNameW(window, name, 32)) return false;
  return _wcsicmp(name, u"COMBOBOX") == 0;
}

// True for a system below the given major version; a failed version query counts as not old.
bool IsOldSystem(DWORD major) {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  return GetVersionExW(&v) && v.dwMajorVersion < major;
}

// Gives null when the combo cannot be queried, so callers must test the result before using it.
HWND ListOf(HWND combo) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  return GetComboBoxInfo(combo, &info) ? info.hwndList : nullptr;
}

// Clearing the handle matters as much as destroying the window: the timer takes a non-null handle
// as a tip it can still update.
void DestroyTip() {
  if (g_tipWindow) DestroyWindow(g_tipWindow);
  g_tipWindow = nullptr;
}

// Print types of combo 1286 by item value (1 to 4).
LONG PrintTypeOption(LONG_PTR data) { return data >= 1 && data <= 4 ? static_cast<LONG>(data) : 0; }

// The tip text of the selected entry of a dropped combo; false when it shows none.
bool TimerTipText(HWND dialog, HWND combo, int selection, LPWSTR text, int count) {
  text[0] = 0;
  int id = GetDlgCtrlID(combo);
  LONG_PTR data = SendMessageW(combo, CB_GETITEMDATA, selection, 0);
  // Print types are registered under 1 to 4. Other item data becomes 0 first, so 7 is looked up as
  // 0.
  if (id == IDC_DoubleSides) data = PrintTypeOption(data);
  // The registered text is the starting value. It stands for ordinary combos, while the special
  // ones below may replace or clear it.
  if (LPWSTR registered = FindComboItemTipText(id, data)) {
    lstrcpynW(text, registered, count);
    UnfoldLineBreaks(text);
  }
  const FeatureRecord* rec = DialogRecord();
  LONG perPage = g_sources.currentPerPageOption ? g_sources.currentPerPageOption() : 0;
  // A missing record counts as not type 1, which sends the cover combos to the profile source
  // instead of the entry-paper source.
  bool entryType1 = rec && rec->EntryPaperType == 1;
  bool special = false;
  int (*source)(HWND, int, int, LPWSTR, int) = nullptr;
  if (entryType1 && (id == IDC_ENTRY_NAME_PB_COVER_TRAY || id == IDC_ENTRY_NAME_FRONT_COVER_TRAY ||
                     id == IDC_ENTRY_NAME_BACK_COVER_TRAY || (id == IDC_PerPageListPrintType && perPage == 10))) {
    // The paper type decides which ids count here, and the per-page combo joins just for option
    // 10; in the next branch it joins for option 12. Any other option reaches the early return
    // further down.
    special = true, source = g_sources.entryPaperTooltip;
  } else if (!entryType1 &&
             (id == IDC_FRONT_COVER_PAPER_PROFILE || id == IDC_BACK_COVER_PAPER_PROFILE ||
              id == IDC_PB_COVER_PAPER_PROFILE || (id == IDC_PerPageListPrintType && perPage == 12))) {
    special = true, source = g_sources.coverPaperProfileTooltip;
  } else if (id == IDC_PerPageListPrintType) {
    return false;  // the per-page combo at any other option shows no tip
  } else if (id == IDC_MediaType_WeightUnitDoc) {
    special = true;
    // Cleared beforehand because GetComboWeightUnitText can return 1 without writing to the
    // buffer, and a registered text would then pass for the unit.
    text[0] = 0;
    if (!GetComboWeightUnitText(dialog, id, selection, text)) text[0] = 0;
  } else if (id == IDC_ColAdj_ColConf) {
    special = true, source = g_sources.colorComboTip;
  }
  if (special) {
    int top = static_cast<int>(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
    // An entry scrolled above the first visible row gets no tip, since no row on screen belongs to
    // it. With the top at 20, selections 20 to 1020 pass.
    if (selection > top + 1000 || selection < top) return false;
    // Without a source set for this combo, a registered text found earlier stays in place; with
    // one, the source alone decides.
    if (source) {
      text[0] = 0;
      if (!source(dialog, id, selection, text, count)) text[0] = 0;
    }
  }
  return text[0] != 0;
}

// Runs on each tick while a list is down. It reads the selection, works out the text and then
// creates, updates or removes the tip. Polling lets the tip follow both selection changes and
// scrolling.
void CALLBACK DropListTipTimerProc(HWND dialog, UINT, UINT_PTR, DWORD) {
  // The combo is cleared when its list closes, so a tick already on its way then does nothing.
  if (!g_droppedCombo || !DlgItemExists(dialog, GetDlgCtrlID(g_droppedCombo))) return;
  HWND combo = g_droppedCombo;
  int selection = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  bool changed = selection != g_lastSelection;
  g_lastSelection = selection;
  WCHAR text[1024];
  // A selection of -1 means nothing is highlighted. Removing the window here makes the next entry
  // with a text start with a fresh tip.
  if (selection < 0 || !TimerTipText(dialog, combo, selection, text, 1024)) {
    DestroyTip();
    return;
  }
  // The tip sits right of the list, at the selected entry.
  RECT list{};
  // Without a list window the rectangle shrinks to a line along the combo's bottom edge, which
  // still gives the tip a right edge and a starting height.
  HWND listWindow = ListOf(combo);
  RECT comboRect;
  GetWindowRect(combo, &comboRect);
  if (listWindow)
    GetWindowRect(listWindow, &list);
  else
    list = RECT{comboRect.left, comboRect.bottom, comboRect.right, comboRect.bottom};
  int top = static_cast<int>(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
  int y = list.top;
  // Heights are added row by row because rows of an owner-drawn list may differ. With the list at
  // 300, first visible row 4, selection 6 and rows of 15, y is 300 + 15 + 15 = 330.
  for (int i = top; i < selection; ++i) y += static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, i, 0));
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  // A tracking tip shows and moves just on request, and absolute placement keeps it at the exact
  // point given rather than where the tooltip control would prefer.
  ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = dialog;
  ti.lpszText = text;
  if (!g_tipWindow) {
    g_tipWindow = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, nullptr, nullptr);
    // Setting a maximum width is what makes a tooltip honour line breaks; without it the unfolded
    // text would stay on one line.
    SendMessageW(g_tipWindow, TTM_SETMAXTIPWIDTH, 0, 1024);
    SendMessageW(g_tipWindow, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  } else if (changed) {
    // The tip is hidden while its text changes, so the old size and text do not show at the new
    // row.
    SendMessageW(g_tipWindow, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(g_tipWindow, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  // Sent on every tick, even for the same selection, because scrolling the list moves the row
  // while the selection stays.
  SendMessageW(g_tipWindow, TTM_TRACKPOSITION, 0, MAKELPARAM(list.right, y));
  SendMessageW(g_tipWindow, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
}

// Starts polling when a list drops and stops it when the list closes. Messages other than
// WM_COMMAND, and commands from other controls, leave the tip state alone.
void HandleComboDropListTips(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND) return;
  HWND combo = reinterpret_cast<HWND>(lParam);
  if (!IsComboBox(combo)) return;
  switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
      g_droppedCombo = combo;
      g_timerId = LOWORD(wParam);
      // The combo's control id doubles as the timer id, so the close notification can stop the
      // right timer from its own wParam. The interval is 100 milliseconds.
      SetTimer(dialog, g_timerId, 100, DropListTipTimerProc);
      break;
    case CBN_CLOSEUP:
      // Cleared before the timer is killed: KillTimer does not take back a timer message already
      // queued, and the null combo makes that late tick return at once.
      g_droppedCombo = nullptr;
      DestroyTip();
      KillTimer(dialog, LOWORD(wParam));
      break;
    case CBN_SELCHANGE:
      FollowDroppedListSelection(combo);
      break;
    default:
      break;
  }
}

// Works as a small state machine over the combo's notifications. Dropping saves the selection,
// confirming forgets it and cancelling restores it. A command from any other source while a choice
// is open closes the list and puts the saved entry back.
void KeepComboSelection(HWND dialog, WPARAM wParam, LPARAM lParam) {
  HWND from = reinterpret_cast<HWND>(lParam);
  if (IsComboBox(from) && SendMessageW(from, CB_GETEXTENDEDUI, 0, 0)) {
    switch (HIWORD(wParam)) {
      case CBN_DROPDOWN:
        g_savedSelection = static_cast<int>(SendMessageW(from, CB_GETCURSEL, 0, 0));
        g_rememberedCombo = LOWORD(wParam);
        break;
      case CBN_CLOSEUP:
        g_rememberedCombo = 0;
        break;
      case CBN_SELENDOK:
        g_savedSelection = -1;
        break;
      case CBN_SELENDCANCEL:
        // Posted rather than sent, so the selection is restored after the combo has finished
        // handling the cancel that is still in progress.
        if (g_savedSelection >= 0) PostMessageW(from, CB_SETCURSEL, g_savedSelection, 0);
        g_savedSelection = -1;
        break;
      default:
        break;
    }
    return;
  }
  // Reached for commands from anything but a combo with the extended interface. Both values must
  // be set, so a confirmed choice, whose saved selection is -1, is not undone.
  if (g_rememberedCombo && g_savedSelection >= 0) {
    HWND combo = GetDlgItem(dialog, g_rememberedCombo);
    // The state is copied and cleared before the list is closed, because closing sends
    // notifications that come back into this function; they must find nothing left to restore.
    int saved = g_savedSelection;
    g_rememberedCombo = 0;
    g_savedSelection = -1;
    if (combo) {
      SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
      OSVERSIONINFOW v{};
      v.dwOSVersionInfoSize = sizeof v;
      // On major version 4 the selection is first removed, so that setting the saved index counts
      // as a change.
      if (GetVersionExW(&v) && v.dwMajorVersion == 4) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      SendMessageW(combo, CB_SETCURSEL, saved, 0);
    }
  }
}

// The low two style bits hold the combo type. Switching on the extended interface also marks the
// combo for KeepComboSelection, which asks for that flag. Returning TRUE keeps the enumeration
// going to the last child.
BOOL CALLBACK SetExtendedUi(HWND child, LPARAM) {
  if (IsComboBox(child) && (GetWindowLongW(child, GWL_STYLE) & 3)) SendMessageW(child, CB_SETEXTENDEDUI, TRUE, 0);
  return TRUE;
}

}  // namespace

// Copies the whole structure, so a later call replaces all sources at once; passing an empty one
// switches them off.
void SetDropListTipSources(const DropListTipSources& sources) { g_sources = sources; }
const DropListTipSources& GetDropListTipSources() { return g_sources; }
// Gives the timer tip's window, null while none exists. The window belongs to this code and may be
// destroyed at the next tick, so the handle should not be kept.
HWND GetDropListTipWindow() { return g_tipWindow; }

// On systems before version 5, moves the mouse pointer to the selected row when the pointer is
// already over the dropped list. Otherwise the pointer stays where the user left it.
void FollowDroppedListSelection(HWND combo) {
  if (!IsComboBox(combo) || !IsOldSystem(5) || !SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) return;
  HWND list = ListOf(combo);
  POINT cursor;
  RECT lr;
  if (list && GetCursorPos(&cursor) && GetWindowRect(list, &lr) && PtInRect(&lr, cursor)) {
    int selection = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    int top = static_cast<int>(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
    int height = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // Places the pointer a quarter row below the top of the selected entry. With the list at 200,
    // selection 7, top 5 and rows of 16, that is 200 + 2 * 16 + 4 = 236. One row height is used
    // for all entries.
    SetCursorPos(cursor.x, lr.top + (selection - top) * height + height / 4);
  }
}

// Call it ahead of the dialog's own handling; it returns nothing and so does not consume the
// message. The combos must exist at WM_INITDIALOG, since the extended interface is set just then
// and selection keeping depends on it.
void PreprocessDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HandleComboDropListTips(window, message, wParam, lParam);
  if (message == WM_INITDIALOG) EnumChildWindows(window, SetExtendedUi, 0);
  if (message == WM_COMMAND) KeepComboSelection(window, wParam, lParam);
}

// Reserves a zeroed buffer of length characters plus the terminator and returns it for the caller
// to fill. The list keeps ownership, so the caller must not free it. A negative length or failed
// allocation gives null and registers nothing.
LPWSTR AddComboItemTipText(LONG controlId, LONG_PTR itemData, int length) {
  if (length < 0) return nullptr;
  TipNode* node = static_cast<TipNode*>(LocalAlloc(LPTR, sizeof(TipNode)));
  LPWSTR text = static_cast<LPWSTR>(LocalAlloc(LPTR, (static_cast<size_t>(length) + 1) * sizeof(WCHAR)));
  if (!node || !text) {
    if (node) LocalFree(node);
    if (text) LocalFree(text);
    return nullptr;
  }
  *node = TipNode{controlId, itemData, text, g_tips};
  g_tips = node;
  return text;
}

// Both the control id and the item data must match. The result points into the list and is valid
// until ClearComboItemTipTexts.
LPWSTR FindComboItemTipText(LONG controlId, LONG_PTR itemData) {
  for (TipNode* n = g_tips; n; n = n->next)
    if (n->controlId == controlId && n->itemData == itemData) return n->text;
  return nullptr;
}

void ClearComboItemTipTexts() {
  while (g_tips) {
    // The link is read before its node is freed; the head moves along with it and ends as null, so
    // a second call is harmless.
    TipNode* next = g_tips->next;
    LocalFree(g_tips->text);
    LocalFree(g_tips);
    g_tips = next;
  }
}

// ---- subclassed combos ----

struct ComboSubclassEntry {
  // Holds the control id, or -1 in the entry that ends the list.
  LONG controlId;
  // The window procedure that was in place before subclassing; messages are passed on to it, and
  // teardown puts it back.
  WNDPROC previous;
};

namespace {

ComboSubclassList* ListOfContext(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? &ui->comboSubclass : nullptr;
}

// Name of the window property through which a dialog carries a pointer to its own list.
const WCHAR kDialogListProperty[] = u"QxvComboTipList";

// The list of the combo's dialog when the dialog keeps its own, else the list of its sheet.
ComboSubclassList* ListOfCombo(HWND combo) {
  HWND dialog = GetParent(combo);
  if (auto* own = static_cast<ComboSubclassList*>(GetPropW(dialog, kDialogListProperty))) return own;
  return ListOfContext(GetPagePropSheetPage(dialog));
}

// Places the tip beside the selected row of the list, or hides it when the list is not down, the
// row is out of view or there is no text to show.
void ShowSubclassedComboTip(HWND combo, HWND listWindow, HWND tip) {
  RECT cr, lr;
  GetWindowRect(combo, &cr);
  GetWindowRect(listWindow, &lr);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
  ti.hwnd = combo;
  // Window and id together name the tool inside the tooltip control, so these must equal the
  // values used when the tool was added.
  ti.uId = reinterpret_cast<UINT_PTR>(combo);
  // The list counts as dropped when it lies wholly below or wholly above the combo; an overlap in
  // height means it is not open as a separate list.
  bool dropped = lr.top >= cr.bottom || lr.bottom <= cr.top;
  int selection = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  int top = static_cast<int>(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
  int height = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  int y = (selection - top) * height + lr.top;
  // The whole row must fit. With a list from 100 to 180 and rows of 16, y may run from 100 to 164;
  // first visible row 4 and selection 6 give 132, which passes.
  if (!dropped || selection < 0 || y < lr.top || y > lr.bottom - height) {
    SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    return;
  }
  WCHAR text[256] = {};
  int id = GetDlgCtrlID(combo);
  HWND dialog = GetParent(combo);
  bool have = false;
  // The two tray combos take their text from a source alone. If that source is not set they get no
  // tip, as the last branch excludes them from the cut-text test.
  if (id == IDC_IN_TRAY_PAPER_PROFILE && g_sources.paperProfileTooltip)
    have = g_sources.paperProfileTooltip(dialog, id, selection, text, 256);
  else if (id == IDC_ENTRY_NAME_IN_TRAY && g_sources.entryPaperTooltip)
    have = g_sources.entryPaperTooltip(dialog, id, selection, text, 256);
  else if (id != IDC_IN_TRAY_PAPER_PROFILE && id != IDC_ENTRY_NAME_IN_TRAY) {
    SendMessageW(combo, CB_GETLBTEXT, selection, reinterpret_cast<LPARAM>(text));
    // Only an entry cut by the dropped list shows its whole text in the tip.
    have = text[0] && !DropListItemFits(combo, listWindow, text);
  }
  if (!have || !text[0]) {
    SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    return;
  }
  // Hidden first, so the move and the text change below are not seen as a jump of the old tip.
  SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(id == IDC_ServerSetting_DropList ? cr.left + 18 : cr.right, y));
  ti.lpszText = text;
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  // Brought to the front of the topmost windows without activation, since a change of active
  // window could close the list.
  SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Uses the list box's request for colours as its signal, because the combo receives it whenever
// the list repaints, including after a selection move or a scroll. After updating the tip it hands
// the message on to the previous procedure.
LRESULT CALLBACK SubclassedComboProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboSubclassList* list = ListOfCombo(combo);
  WNDPROC previous = nullptr;
  int id = GetDlgCtrlID(combo);
  // The previous procedure is looked up on every message, so entries must outlive the subclassing.
  // A combo without an entry gets 0 for everything, which is why teardown restores the procedures
  // before it frees the list.
  for (int i = 0; list && list->pEntries && i < list->nCount && list->pEntries[i].controlId != -1; ++i)
    if (list->pEntries[i].controlId == id) previous = list->pEntries[i].previous;
  if (message == WM_CTLCOLORLISTBOX && list) {
    if (!list->hDropListTip) {
      list->hDropListTip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, combo, nullptr,
                                           nullptr, nullptr);
      SendMessageW(list->hDropListTip, TTM_SETMAXTIPWIDTH, 0, 1024);
      TOOLINFOW ti{};
      ti.cbSize = sizeof ti;
      ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
      ti.hwnd = combo;
      ti.uId = reinterpret_cast<UINT_PTR>(combo);
      ti.lpszText = const_cast<LPWSTR>(u"");
      SendMessageW(list->hDropListTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // For this message lParam is the handle of the list box itself, so no separate query is
    // needed.
    ShowSubclassedComboTip(combo, reinterpret_cast<HWND>(lParam), list->hDropListTip);
  }
  return previous ? CallWindowProcW(previous, combo, message, wParam, lParam) : 0;
}

}  // namespace

// Takes the first free slot, stores the old procedure there and moves the end mark on. With nCount
// 2, two combos fill slots 0 and 1 and the mark lands in the extra slot 2; a third combo finds no
// mark and stays as it was.
void SubclassComboForItemTips(ComboSubclassList* list, HWND dialog, int controlId, int) {
  HWND combo = GetDlgItem(dialog, controlId);
  if (!list || !combo || !list->pEntries) return;
  for (int i = 0; i < list->nCount; ++i) {
    ComboSubclassEntry& e = list->pEntries[i];
    // Subclassing the same combo twice would record SubclassedComboProc as its own predecessor,
    // and the first message would then call itself without end.
    if (e.controlId == controlId) return;
    if (e.controlId == -1) {
      e.controlId = controlId;
      e.previous = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassedComboProc)));
      if (i + 1 < list->nCount + 1) list->pEntries[i + 1].controlId = -1;
      return;
    }
  }
}

// Puts back the old procedures of the combos that still exist and destroys the tip. The entries
// stay until ClearSheetComboSubclassList, so the two are called in that order.
void RestoreSheetComboSubclasses(const PageContext* context, HWND dialog) {
  ComboSubclassList* list = ListOfContext(context);
  if (!list || !list->pEntries) return;
  for (int i = 0; i < list->nCount && list->pEntries[i].controlId != -1; ++i) {
    HWND combo = GetDlgItem(dialog, list->pEntries[i].controlId);
    if (combo && list->pEntries[i].previous)
      SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(list->pEntries[i].previous));
  }
  DestroySheetDropListToolTip(context);
}

// Frees the entries alone and touches neither windows nor tip; the procedures must have been
// restored before this.
void ClearSheetComboSubclassList(const PageContext* context) {
  ComboSubclassList* list = ListOfContext(context);
  if (!list) return;
  if (list->pEntries) LocalFree(list->pEntries);
  list->pEntries = nullptr;
  list->nCount = 0;
}

void DestroySheetDropListToolTip(const PageContext* context) {
  ComboSubclassList* list = ListOfContext(context);
  if (!list || !list->hDropListTip) return;
  DestroyWindow(list->hDropListTip);
  list->hDropListTip = nullptr;
}

// Ends any earlier subclassing before setting up room for count combos, so it may be called again
// for the same sheet. Call it before SubclassSheetCombo, which does nothing while there are no
// entries.
void InitSheetComboSubclassList(const PageContext* context, HWND dialog, int count) {
  ComboSubclassList* list = ListOfContext(context);
  if (!list || count < 0) return;
  RestoreSheetComboSubclasses(context, dialog);
  ClearSheetComboSubclassList(context);
  // One entry more than count leaves room for the end mark even when every slot is used.
  list->pEntries = static_cast<ComboSubclassEntry*>(LocalAlloc(LPTR, sizeof(ComboSubclassEntry) * (count + 1)));
  if (!list->pEntries) return;
  list->nCount = count;
  // The memory starts zeroed, and 0 is not the end mark, so the first entry must be set to -1
  // explicitly.
  list->pEntries[0].controlId = -1;
}

// Gives a dialog a list of its own, which ListOfCombo prefers over the sheet's. The caller owns
// the structure and must keep it alive until DetachDialogComboSubclassList. It is overwritten
// here, so it must not still be attached.
void AttachDialogComboSubclassList(HWND dialog, ComboSubclassList* list, int count) {
  if (!dialog || !list || count < 0) return;
  *list = ComboSubclassList{};
  list->pEntries = static_cast<ComboSubclassEntry*>(LocalAlloc(LPTR, sizeof(ComboSubclassEntry) * (count + 1)));
  if (!list->pEntries) return;
  list->nCount = count;
  list->pEntries[0].controlId = -1;
  SetPropW(dialog, kDialogListProperty, list);
}

// Removes the tip but keeps the subclassing; the next list repaint creates a new one.
void HideDialogDropListTip(HWND dialog) {
  auto* list = static_cast<ComboSubclassList*>(GetPropW(dialog, kDialogListProperty));
  if (!list || !list->hDropListTip) return;
  DestroyWindow(list->hDropListTip);
  list->hDropListTip = nullptr;
}

// The order matters: procedures go back while the entries still exist, the tip goes while the
// property still leads to the list, and then property and memory are released.
void DetachDialogComboSubclassList(HWND dialog) {
  auto* list = static_cast<ComboSubclassList*>(GetPropW(dialog, kDialogListProperty));
  if (!list) return;
  for (int i = 0; list->pEntries && i < list->nCount && list->pEntries[i].controlId != -1; ++i) {
    HWND combo = GetDlgItem(dialog, list->pEntries[i].controlId);
    if (combo && list->pEntries[i].previous)
      SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(list->pEntries[i].previous));
  }
  HideDialogDropListTip(dialog);
  RemovePropW(dialog, kDialogListProperty);
  if (list->pEntries) LocalFree(list->pEntries);
  *list = ComboSubclassList{};
}

void SubclassSheetCombo(const PageContext* context, HWND dialog, int controlId) {
  SubclassComboForItemTips(ListOfContext(context), dialog, controlId, 0);
}

// ---- the property tabs' tips ----

namespace {
// Each row joins a tab to its tip. The caption read from the data file is the key matched against
// the tab's visible text, and both empty fields are filled by LoadPropertyTabTips.
PropertyTabTipRow g_tabTips[9] = {
    {"Property_MT1", "Prop_MyTab1", {}, "Tab_Prop_MyTab", {}},
    {"Property_1", "Prop_Basic", {}, "Tab_Prop_Basic", {}},
    {"Property_2", "Prop_Layout", {}, "Tab_Prop_Layout", {}},
    {"Property_12", "Prop_Finisher", {}, "Tab_Prop_FinishingPage", {}},
    {"Property_3", "Prop_CoverPage", {}, "Tab_Prop_CoverPage", {}},
    {"Property_4", "Prop_WatermarksForms", {}, "Tab_Prop_WatermarksForms", {}},
    {"Property_6", "Prop_Quality", {}, "Tab_Prop_Quality", {}},
    {"Property_Other", "Prop_Other", {}, "Tab_Prop_Other", {}},
    {"Property_13", "Prop_Initialize", {}, "Tab_Prop_Initialize", {}},
};
}  // namespace

const PropertyTabTipRow* PropertyTabTips() { return g_tabTips; }

// Two passes: the first reads the caption of each tab, the second gathers its tip from all nodes
// of the tip section. Run it before the tabs' tooltips are installed, as they are built from these
// rows.
void LoadPropertyTabTips(DriverDataFile* file) {
  if (!file) return;
  for (PropertyTabTipRow& row : g_tabTips) {
    bool found = false;
    feature::ForEachNode(file, row.section, [&](LPCSTR key, DWORD value) {
      CHAR k[32];
      lstrcpynA(k, key, 32);
      // The first node with the caption key wins, compared without regard to case; later ones are
      // passed over.
      if (found || lstrcmpiA(k, row.captionKey) != 0) return;
      feature::ReadNameText(file, value, row.caption, 48);
      found = true;
    });
  }
  for (PropertyTabTipRow& row : g_tabTips) {
    row.tip[0] = 0;
    feature::ForEachNode(file, row.tipSection, [&](LPCSTR, DWORD value) {
      WCHAR text[512] = {};
      if (!feature::ReadNameText(file, value, text, 512) || !text[0]) return;
      UnfoldLineBreaksCrLf(text);
      int used = lstrlenW(row.tip);
      // The field holds 511 characters and a terminator; once full, further lines are dropped.
      if (used >= 511) return;
      if (used > 0) {
        // Lines are joined by a break placed before every line but the first, so the tip has none
        // at its end. The size passed is the room left, for example 512 - 100 = 412.
        lstrcpynW(row.tip + used, u"\r\n", 512 - used);
        used = lstrlenW(row.tip);
      }
      lstrcpynW(row.tip + used, text, 512 - used);
    });
  }
}

// Matches the sheet's tabs to the loaded rows by caption and gives each match a tooltip over its
// tab.
void InstallPropertyTabToolTips(HWND page, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return;
  HWND sheet = GetParent(page);
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  // Each page's WM_INITDIALOG can lead here, but a tab control that already has tooltips is left
  // alone, so the work is done once for a sheet.
  if (!tab || SendMessageW(tab, TCM_GETTOOLTIPS, 0, 0)) return;
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, sheet, nullptr, nullptr, nullptr);
  if (!tip) return;
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
  // The tip appears without delay and stays for up to 30000 milliseconds, time enough to read
  // several lines.
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 1024);
  // Linking the tooltip to the tab control makes the control pass its mouse messages on, so no
  // other relay is needed.
  SendMessageW(tab, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tip), 0);
  int count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    WCHAR caption[256] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption;
    item.cchTextMax = 256;
    SendMessageW(tab, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    for (PropertyTabTipRow& row : g_tabTips) {
      // A row whose caption was not loaded is skipped; otherwise it would match a tab with empty
      // text.
      if (!row.caption[0] || lstrcmpW(row.caption, caption) != 0) continue;
      TOOLINFOW ti{};
      ti.cbSize = sizeof ti;
      ti.hwnd = tab;
      ti.uId = static_cast<UINT_PTR>(i);
      SendMessageW(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&ti.rect));
      ti.lpszText = row.tip;
      SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
      break;
    }
  }
}

// ---- fonts ----

namespace {
// Carries the request into the enumeration callback and the first accepted font back out.
struct FontSearch {
  BOOL italic;
  bool anyItalic;
  bool found;
  LOGFONTW font;
};
// Returning 1 continues the enumeration and 0 ends it. Fonts other than TrueType are passed over,
// as are those of the wrong slant unless either is accepted.
int CALLBACK FontVisit(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  FontSearch* s = reinterpret_cast<FontSearch*>(param);
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  if (!s->anyItalic && (font->lfItalic != 0) != (s->italic != 0)) return 1;
  s->font = *font;
  s->found = true;
  return 0;
}
}  // namespace

// Looks for a TrueType font of that face, first with the wanted slant and then with either, and
// returns 1 when one is found. The font argument may be null when just the existence matters.
int FindFontByFaceName(HDC dc, void*, LPCWSTR face, BOOL italic, LOGFONTW* font) {
  if (!face || !face[0]) return 0;
  LOGFONTW want{};
  // With the default character set the enumeration covers the face in every character set it
  // supports.
  want.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(want.lfFaceName, face, 32);
  for (bool any : {false, true}) {
    FontSearch s{italic, any, false, {}};
    EnumFontFamiliesExW(dc, &want, FontVisit, reinterpret_cast<LPARAM>(&s), 0);
    if (s.found) {
      if (font) {
        *font = s.font;
        // The wanted slant is set even if the second pass found the other one. Zero width and
        // weight leave those choices to the font mapper.
        font->lfItalic = italic ? 1 : 0;
        font->lfWidth = 0;
        font->lfWeight = 0;
      }
      return 1;
    }
  }
  return 0;
}

// Watermark records are 449 bytes, so in an array every other record's face stands at an odd
// address: the face is moved in and out through an aligned copy, byte by byte.
void EnsureFontAvailable(WCHAR* faceName32) {
  if (!faceName32) return;
  WCHAR face[33] = {};
  std::memcpy(face, faceName32, 32 * sizeof(WCHAR));
  face[32] = 0;
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  LOGFONTW found;
  // An empty name or a device context that cannot be created also counts as not found and leads to
  // the fallback.
  int ok = dc && FindFontByFaceName(dc, nullptr, face, FALSE, &found);
  if (dc) DeleteDC(dc);
  if (ok) return;
  static const WCHAR kFallback[] = u"Arial";
  // Copies the name with its terminator, 12 bytes; what follows in the 32-character field is left
  // as it was.
  std::memcpy(faceName32, kFallback, sizeof kFallback);
}

// Writes the display text of the unit behind a combo entry; the buffer must hold 48 characters. It
// returns 1 even for an unknown unit, with the buffer untouched, so callers clear the buffer
// first.
int GetComboWeightUnitText(HWND dialog, int comboId, int index, LPWSTR buffer) {
  const FeatureRecord* rec = DialogRecord();
  if (!rec || !rec->MediaType_WeightUnit || rec->Dlg_DefaultMediaType == 1) return 0;
  LRESULT data = SendDlgItemMessageW(dialog, comboId, CB_GETITEMDATA, index, 0);
  // Item data is used as a pointer to the option's row, so both a null value and the error result
  // must be turned away before it is read.
  if (!data || data == CB_ERR) return 0;
  const OptionEntry* row = reinterpret_cast<const OptionEntry*>(data);
  LONG unit = FindWeightUnitIndex(row->key);
  if (unit >= 0 && buffer) lstrcpynW(buffer, WeightUnitTable()[unit].displayText, 48);
  return 1;
}
