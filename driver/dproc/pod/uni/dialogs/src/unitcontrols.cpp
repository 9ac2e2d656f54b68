// The controls that show lengths and media weights.
#include "unitcontrols.h"

#include <string>

#include "mediatypes.h"
#include "winuser.h"

// Cuts the text at the first character that is not accepted and puts the caret at the cut: "12a3"
// becomes "12" with the caret at 2. A minus or point is accepted at any position.
void TrimEditToNumber(HWND dialog, int controlId, LPCWSTR text, BOOL allowMinus, BOOL allowPoint) {
  if (!text) return;
  size_t i = 0;
  for (; text[i]; ++i) {
    WCHAR c = text[i];
    bool ok = (c >= u'0' && c <= u'9') || (allowMinus && c == u'-') || (allowPoint && c == u'.');
    if (!ok) break;
  }
  // A text accepted to its end is not written back, so the caret stays where the user has it.
  if (!text[i]) return;
  std::u16string cut(text, i);
  SetDlgItemTextW(dialog, controlId, cut.c_str());
  SendDlgItemMessageW(dialog, controlId, EM_SETSEL, (WPARAM)i, (LPARAM)i);
}

// Goes from the unit's value to its key and from the key to the display text. An empty key ends
// the list.
void SetWeightUnitLabel(const FeatureRecord* record, HWND dialog, LONG unitValue, int controlId,
                        const OptionRowS144* unitList, DWORD rowSize) {
  if (!record || !record->MediaType_WeightUnit || !unitList || rowSize < sizeof(OptionEntry))
    return;
  for (DWORD i = 0;; ++i) {
    // Rows are rowSize bytes apart, so lists with longer rows work too.
    const OptionEntry* row = OptionListRow(unitList, rowSize, i);
    if (!row->key[0]) break;
    if (row->value != unitValue) continue;
    LONG unit = FindWeightUnitIndex(row->key);
    if (unit >= 0) SetDlgItemTextW(dialog, controlId, WeightUnitTable()[unit].displayText);
  }
}
