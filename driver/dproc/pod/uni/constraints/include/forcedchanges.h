// Forced changes: {control, field, width, value, item} rows that the checks written in code and
// the environment produce during a run, applied to the device mode and the dialog's controls.
#pragma once

#include <vector>

#include "walkhost.h"

#define FORCED_NO_ITEM (-1)

struct ForcedChange {
  LONG control;   // dialog control id
  void* target;   // the field to change
  LONG width;     // width code of the target; 0 where the target is written directly
  LONG value;
  LONG item;      // feature item of the control, FORCED_NO_ITEM where none
};

// A growable list of forced changes in the order they were found.
class ForcedChangeList {
 public:
  // Adds a row for the item of `control` with its bound field; nothing when the control has no
  // item or the item is unbound in this run. TRUE when a row was added.
  BOOL AddForItem(const WalkItems& items, LONG control, LONG value);
  // Adds a row that writes a field directly (width 0 for a byte store).
  void AddDirect(LONG control, void* target, LONG width, LONG value, LONG item = FORCED_NO_ITEM);
  bool Empty() const { return rows_.empty(); }
  const std::vector<ForcedChange>& Rows() const { return rows_; }
  void Clear() { rows_.clear(); }

 private:
  std::vector<ForcedChange> rows_;
};

// Applies the rows in order (values into the fields, then the controls); a row without its
// field ends the application. TRUE when a control was updated.
BOOL ApplyForcedChanges(HWND dialog, UINT changedControl, const ForcedChangeList& list);

// Selects the first entry of a combo box whose item data is an option entry with that value.
BOOL SelectComboOptionValue(HWND combo, LONG value);
// Selects the first entry of a combo box whose item data equals the value.
BOOL SelectComboItemData(HWND combo, LONG value);
