// Control texts from the display-string tables, the info-icon tab stops and numbers formatted
// from a table row.
#include <cstring>

#include "dlgcontrols.h"
#include "exportdecl.h"
#include "infoicons.h"
#include "winformat.h"
#include "wstr.h"

namespace {

// Fills dialog controls from tables of display strings and takes the tab stop away from the info
// icons. A table is walked row by row until one whose first id is 0, and a row's text goes to the
// controls it lists. The common-item variant clears the tab stops before it sets texts. The
// tab-stop list is built once, on first use, and shared from then on.
bool RowEnds(const DispStringRow& row) { return row.ids[0] == 0; }

void SetRowTexts(HWND dialog, const DispStringRow& row, bool rowZeroIsCaption) {
  if (!row.text[0]) return;
  for (int i = 0; i < DISP_MAX_IDS && row.ids[i] != 0; ++i) {
    // An id of -1 is an empty slot that is passed over, whereas 0 ends the row's list.
    if (row.ids[i] == -1) continue;
    if (rowZeroIsCaption)
      SetWindowTextW(dialog, row.text);
    else
      SetDlgItemTextW(dialog, row.ids[i], row.text);
  }
}

// The icon controls get no tab stop, nor do these controls of the pages.
const LONG kExtraNoTabStop[] = {1122, 1158, 1160, 1439, 1440, 1615, 1636, 2283, 2284,
                                2285, 2588, 2595, 3326, 3367, 3369, 3371, 3373};
// These ids are refused by add even when the icon table lists them, so their controls stay
// reachable with the Tab key.
const LONG kIconsKeepingTabStop[] = {1196, 3455, 3456, 3461, 3462, 3463};

struct TabStopList {
  // The distinct ids plus the closing -1 must fit here; add does not check the room.
  LONG ids[520];
  int count = 0;
  TabStopList() {
    // The list begins as the pages list their icons, then every other icon and the extras.
    static const LONG kHead[] = {1115, 1110, 1108, 1140, 2504, 2260, 1111, 2242, 1195, 1112, 1125};
    auto add = [&](LONG id) {
      for (int i = 0; i < count; ++i)
        if (ids[i] == id) return;
      for (LONG keep : kIconsKeepingTabStop)
        if (keep == id) return;
      ids[count++] = id;
    };
    for (LONG id : kHead) add(id);
    for (const InfoIconEntry* e = GetInfoIconTable(); e->controlId; ++e) add(e->controlId);
    for (LONG id : kExtraNoTabStop) add(id);
    ids[count] = -1;
  }
};

const TabStopList& TabStops() {
  static TabStopList list;
  return list;
}

}  // namespace

// The count leaves out the closing -1, so callers can use either one to end their loop.
const LONG* InfoIconTabStopList(int* count) {
  if (count) *count = TabStops().count;
  return TabStops().ids;
}

void ClearInfoIconTabStops(HWND dialog) {
  for (const LONG* id = TabStops().ids; *id != -1; ++id) {
    HWND control = GetDlgItem(dialog, *id);
    if (!control) continue;
    LONG style = GetWindowLongW(control, GWL_STYLE);
    if (style & WS_TABSTOP) SetWindowLongW(control, GWL_STYLE, style & ~WS_TABSTOP);
  }
}

int ReplaceDlgDispStringImpl(HWND dialog, const DispStringRow* table) {
  if (!table) return 1;
  // Row 0 sets the dialog's caption; its ids then serve only to show that the row is in use.
  for (int r = 0; !RowEnds(table[r]); ++r) SetRowTexts(dialog, table[r], r == 0);
  return 1;
}

int ReplaceDlgDispStringCmnItemImpl(HWND dialog, const DispStringRow* table) {
  ClearInfoIconTabStops(dialog);
  if (!table) return 1;
  for (int r = 0; !RowEnds(table[r]); ++r) {
    // Rows 1 to 5 are left out here, and row 0 goes to its listed controls instead of the caption.
    if (r >= 1 && r <= 5) continue;
    SetRowTexts(dialog, table[r], false);
  }
  return 1;
}

QXVUIPRC_EXPORT int ReplaceDlgDispString(HWND dialog, const DispStringRow* table) {
  return ReplaceDlgDispStringImpl(dialog, table);
}

QXVUIPRC_EXPORT int ReplaceDlgDispStringCmnItem(HWND dialog, const DispStringRow* table, void*, void*) {
  return ReplaceDlgDispStringCmnItemImpl(dialog, table);
}

void SetDlgItemNumberFromTable(HWND dialog, void*, LPCSTR key, int keyLength, const DispStringRow* table, int value,
                               int controlId, BOOL plain) {
  if (!table || !key) return;
  for (int r = 0; !RowEnds(table[r]); ++r) {
    // Only the first keyLength characters are compared, so the first row whose key begins that way
    // wins.
    if (strncmp(table[r].key, key, keyLength) != 0) continue;
    // A row without text falls back to a plain or signed format: 3 becomes 3 or +3.
    LPCWSTR format = table[r].text[0] ? table[r].text : (plain ? u"%d" : u"+%d");
    WCHAR text[49] = {};
    QxvCheckedFormat(text, 49, format, value);
    SetDlgItemTextW(dialog, controlId, text);
    return;
  }
}
