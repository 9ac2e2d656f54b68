// The drop-list tip of a combo box whose entries carry texts of their own (the easy-set group's
// preset combo: each preset's comment): while the list is dropped a 100 ms timer shows, next to
// the highlighted entry, a tool tip with that entry's text.
#pragma once

#include "windows.h"

// One entry's text; the text buffer follows the item in the same allocation.
struct ComboTipItem {
  LONG index;  // the entry's index in the combo
  WCHAR* text;
  ComboTipItem* next;
};

// The tip state of one combo, members in this order (in memory only).
struct ComboTip {
  DWORD reserved;
  ComboTipItem* items;
  HWND combo;
  HWND timerOwner;
  UINT_PTR timerId;
  HWND tooltip;
  LONG current;  // the entry the tip shows, -1 none
  // The text of the entry with that index, null when it has none.
  WCHAR* FindItem(LONG index) const;
  // Destroys the tool tip, kills the timer on `window` and forgets the combo and timer windows.
  void Stop(HWND window);
};

// No items, no windows, no current entry.
void InitComboTip(ComboTip* tip);
// Frees every item, kills the timer, destroys the tool tip and starts afresh.
void ClearComboTip(ComboTip* tip);
// A zeroed text buffer of `chars` characters plus one for the entry `index`, linked first; null
// when memory is short.
WCHAR* AddComboTipItem(ComboTip* tip, LONG index, DWORD chars);

// The WM_COMMAND of the combo (wParam and lParam as they came): CBN_DROPDOWN starts the timer,
// CBN_CLOSEUP stops it, CBN_SELCHANGE goes to the common combo handling of dropped lists.
void HandleEasySetComboTipCommand(ComboTip* tip, HWND window, WPARAM wParam, LPARAM lParam);
