// The easy-set group every document page carries: the combo of the sheet's presets (1132), its
// Save (1133) and Edit (1134) buttons. The group's hook creates the sheet's preset store on the
// first page, lists the presets, applies the one the user picks and keeps the user's order.
#pragma once

#include "pagecontext.h"
#include "windows.h"

struct EasySetStore;

// The hook the page frame runs with every page's messages.
void EasySetGroupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void FillEasySetCombo(HWND window, const PageContext* context);
// Selects the store's selection; the "Untitled" entry (appended when missing) for none.
void SelectEasySetComboEntry(HWND window, const PageContext* context);
void UpdateEasySetButtons(HWND window, const PageContext* context);
// Owner-draw of a preset entry: source 1 when the item data is the node itself, 0 when it is a
// record whose first member is the node.
void DrawEasySetItem(HWND window, const DRAWITEMSTRUCT* item, int source);

// Whether the sheet's selected preset has its first content flag set (FALSE without a preset).
BOOL IsSelectedPresetFirstContentSet(const PageContext* context);

// Whether Save may add a preset: an administrator while the store holds fewer than 50 presets
// in all, another user while fewer than 20 are private.
BOOL EasySetHasRoom(const EasySetStore* store, BOOL administrator);
