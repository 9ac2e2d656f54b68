// The drop-list tip of a combo whose entries carry their own texts.
#include "combotip.h"

#include <cstring>

#include "commctrl.h"
#include "droplisttips.h"

namespace {

// The one tip whose list is dropped (a timer procedure has no data of its own).
ComboTip* g_dropped = nullptr;

// The tooltip finds its tool by window handle and id, so messages built here all name the same
// tool as long as the owner is the same. The id stays zero. TTF_ABSOLUTE puts the tip exactly at
// the tracked position.
TOOLINFOW TrackedTool(HWND owner, LPWSTR text) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = owner;
  tool.lpszText = text;
  return tool;
}

void Hide(ComboTip* tip) {
  if (!tip->tooltip) return;
  TOOLINFOW tool = TrackedTool(tip->timerOwner, nullptr);
  SendMessageW(tip->tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

// Runs every 100 ms while a list is dropped and polls the combo, moving, refilling or hiding the
// tip as needed. The dropped tip comes from g_dropped, which Stop clears, so a late tick finds
// null and does nothing.
void CALLBACK ShowHighlightedEntryTip(HWND, UINT, UINT_PTR, DWORD) {
  ComboTip* tip = g_dropped;
  if (!tip || !tip->combo) return;
  const LONG highlighted = static_cast<LONG>(SendMessageW(tip->combo, CB_GETCURSEL, 0, 0));
  WCHAR* text = highlighted >= 0 ? tip->FindItem(highlighted) : nullptr;
  if (!text || !text[0]) {
    // Forgetting the entry makes the next one with a text send that text again.
    tip->current = -1;
    Hide(tip);
    return;
  }
  // Only an entry the dropped list shows gets its tip, right of the list beside the entry.
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  RECT list{};
  if (!GetComboBoxInfo(tip->combo, &info) || !info.hwndList || !GetWindowRect(info.hwndList, &list)) return;
  const LONG top = static_cast<LONG>(SendMessageW(tip->combo, CB_GETTOPINDEX, 0, 0));
  const LONG height = static_cast<LONG>(SendMessageW(tip->combo, CB_GETITEMHEIGHT, 0, 0));
  // With the list top at 300, first visible entry 5, highlighted entry 7 and a height of 16, y is
  // 300 + 2 * 16 = 332. The tip is hidden if 348 lies below the list's bottom.
  const LONG y = list.top + (highlighted - top) * height;
  if (highlighted < top || y + height > list.bottom) {
    Hide(tip);
    return;
  }
  TOOLINFOW tool = TrackedTool(tip->timerOwner, text);
  // The window is created on first need and gets its text with the added tool; later ticks send a
  // text only when the entry has changed.
  if (!tip->tooltip) {
    tip->tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, tip->timerOwner, nullptr, nullptr,
                                   nullptr);
    if (!tip->tooltip) return;
    SendMessageW(tip->tooltip, TTM_SETMAXTIPWIDTH, 0, 1024);
    SendMessageW(tip->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  } else if (highlighted != tip->current) {
    SendMessageW(tip->tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  tip->current = highlighted;
  SendMessageW(tip->tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(list.right, y));
  SendMessageW(tip->tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace

WCHAR* ComboTip::FindItem(LONG index) const {
  for (ComboTipItem* item = items; item; item = item->next)
    if (item->index == index) return item->text;
  return nullptr;
}

// Ends the display but keeps the items, so the next drop-down can use them. The window must be the
// one the timer was set on.
void ComboTip::Stop(HWND window) {
  if (tooltip) DestroyWindow(tooltip);
  tooltip = nullptr;
  if (window && timerId) KillTimer(window, timerId);
  combo = nullptr;
  timerOwner = nullptr;
  current = -1;
  if (g_dropped == this) g_dropped = nullptr;
}

// Zeroes the fields without freeing anything; a tip that still owns items must go through
// ClearComboTip.
void InitComboTip(ComboTip* tip) {
  if (!tip) return;
  std::memset(tip, 0, sizeof *tip);
  tip->current = -1;
}

void ClearComboTip(ComboTip* tip) {
  if (!tip) return;
  for (ComboTipItem* item = tip->items; item;) {
    // The link is read first, since freeing the item also frees its text and its next pointer.
    ComboTipItem* next = item->next;
    LocalFree(item);
    item = next;
  }
  tip->items = nullptr;
  tip->Stop(tip->timerOwner);
  InitComboTip(tip);
}

// Item and text share one zeroed block, so the text stays terminated if the caller writes at most
// the requested characters. New items go to the front: for a duplicate index, FindItem returns the
// latest.
WCHAR* AddComboTipItem(ComboTip* tip, LONG index, DWORD chars) {
  if (!tip || chars > 0x100000) return nullptr;
  auto* item = static_cast<ComboTipItem*>(LocalAlloc(LPTR, sizeof(ComboTipItem) + (chars + 1) * sizeof(WCHAR)));
  if (!item) return nullptr;
  item->index = index;
  item->text = reinterpret_cast<WCHAR*>(item + 1);
  item->next = tip->items;
  tip->items = item;
  return item->text;
}

void HandleEasySetComboTipCommand(ComboTip* tip, HWND window, WPARAM wParam, LPARAM lParam) {
  if (!tip) return;
  switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
      // There is only one g_dropped slot, so another tip is stopped before this one takes it.
      if (g_dropped && g_dropped != tip) g_dropped->Stop(g_dropped->timerOwner);
      tip->Stop(tip->timerOwner);
      tip->combo = lParam ? reinterpret_cast<HWND>(lParam) : GetDlgItem(window, LOWORD(wParam));
      tip->timerOwner = window;
      tip->timerId = LOWORD(wParam);
      g_dropped = tip;
      SetTimer(window, tip->timerId, 100, ShowHighlightedEntryTip);
      break;
    case CBN_CLOSEUP:
      tip->Stop(window);
      break;
    case CBN_SELCHANGE:
      FollowDroppedListSelection(reinterpret_cast<HWND>(lParam));
      break;
    default:
      break;
  }
}
