// The edit state of the per-page settings dialog (template 2297): the ten working lists it edits
// and their backups for Cancel, the current list and row, the edit buffer of the current row, the
// pending-table and marked-list copies taken at its start, the tab-position numbering arrays and
// the flags of its handlers. One dialog runs at a time, so the state is module-wide; the pop-ups
// the dialog opens read it here; the edit buffer is also published through SetPerPageEditBuffer
// while the dialog runs, for the per-page user paper size dialog.
#pragma once

#include <cstdint>

#include "perpage.h"
#include "perpageslots.h"
#include "windows.h"

constexpr int kPerPageEditLists = 10;
constexpr int kPerPageNumberingSlots = 258;  // the tab-position numbering: positions, first pages

struct PerPageEditState {
  PerPageEntryList* working[kPerPageEditLists];  // clones of the sheet's lists, edited in place
  PerPageEntryList* backup[kPerPageEditLists];   // clones taken at the dialog's start, for Cancel
  int32_t currentList;  // index of the list shown: the document's list number - 1
  int32_t currentRow;   // list-view row: 0 the first fixed row, 1..n the elements, n + 1 the last
  PerPageEntry editBuffer;  // the current row's element; the built-in default element on a fixed row
  // The constraint engine's pending table as the dialog found it, for Cancel (slot-major, as
  // PerPageSlot keeps it).
  PerPageEditSlot pendingBackup[PERPAGE_SLOTS_PER_LIST][PERPAGE_SLOT_LISTS];
  int32_t markedBackup[kPerPageEditLists];  // the lists' has-marked-elements words at the start
  int32_t* tabPositions;  // kPerPageNumberingSlots: the position of each element (by list index)
  int32_t* firstPages;    // kPerPageNumberingSlots: the first page number of each element
  BOOL updating;          // the item, value, page-text, tab-text and position handlers return at once
  BOOL adding;            // an element is being added
  BOOL reselect;          // a row change was refused: the current row is selected again
  BOOL keyDown;           // a key is down in the list view
  BOOL inRowChange;       // guards the constraint pass of a row change against re-entry
  LONG selectedItemKind;  // the kind of the selected setting item (the per-page item being edited)
  BOOL open;              // the dialog runs
};

// The one edit state of the process.
PerPageEditState& GetPerPageEditState();
