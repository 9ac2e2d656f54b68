// The weight-unit caption of a dialog control.
#include "mediatypes.h"
#include "winuser.h"

void SetWeightUnitLabel(const FeatureRecord* record, HWND dialog, LONG unitValue, int controlId,
                        const OptionRowS144* unitList, DWORD rowSize) {
  // Rows are rowSize bytes apart but read as OptionEntry, so a smaller step would make them
  // overlap.
  if (!record || !record->MediaType_WeightUnit || !unitList || rowSize < sizeof(OptionEntry))
    return;
  for (DWORD i = 0;; ++i) {
    const OptionEntry* row = OptionListRow(unitList, rowSize, i);
    if (!row->key[0]) break;
    // The scan goes on after a match, so of several rows with this value the last known unit sets
    // the text.
    if (row->value != unitValue) continue;
    LONG unit = FindWeightUnitIndex(row->key);
    if (unit >= 0) SetDlgItemTextW(dialog, controlId, WeightUnitTable()[unit].displayText);
  }
}
