// The list view of the device paper dialogs.
#include "devicelistview.h"

#include "commctrl.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// The control measures with its own font, so the width fits what it will draw. A null or empty
// text counts as 0.
int TextWidth(HWND list, LPCWSTR text) {
  if (!text || !text[0]) return 0;
  return static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
}

// width x factor, rounded, plus the margin.
int Scaled(int width, int tenths, int margin) { return (width * tenths + 5) / 10 + margin; }

RECT ChildRect(HWND dialog, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // Converts both corners from screen to dialog coordinates, which SetWindowPos expects for a
  // child window.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Widens to the right only: the left edge, top and height stay. A control the dialog lacks is
// skipped.
void Grow(HWND dialog, int id, int by) {
  HWND child = GetDlgItem(dialog, id);
  if (!child) return;
  RECT r = ChildRect(dialog, child);
  SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left + by, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Move(HWND dialog, int id, int by) {
  HWND child = GetDlgItem(dialog, id);
  if (!child) return;
  RECT r = ChildRect(dialog, child);
  SetWindowPos(child, nullptr, r.left + by, r.top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
}

constexpr int kListId = 3008;
constexpr int kLineId = 1069;
constexpr int kHintId = 1016;

}  // namespace

BOOL MeasuresBySecondHeading(LONG country) { return country == 7 || country == 10 || country == 12 || country == 16; }

// Writes the widths into the column table, so it has to run before PrepareDeviceList inserts the
// columns.
int MeasureDeviceListColumns(HWND list, DeviceListColumn* columns, int count, int rows,
                             LPCWSTR (*cell)(int row, int column, void* data), void* data, BOOL headingsOnly) {
  int total = 0;
  for (int c = 0; c < count; ++c) {
    DeviceListColumn& col = columns[c];
    int width = 0;
    if (headingsOnly) {
      width = Scaled(TextWidth(list, col.secondHeading ? col.secondHeading : col.heading), 15, 12);
    } else {
      width = Scaled(TextWidth(list, col.heading), 12, 12);
      for (int r = 0; cell && r < rows; ++r) {
        // A heading of 40 pixels gives 48 + 12 = 60 and a cell of 50 gives 60 + 6 = 66, so the
        // column becomes 66 wide.
        const int w = Scaled(TextWidth(list, cell(r, c, data)), 12, 6);
        if (w > width) width = w;
      }
    }
    if (width) col.width = width;
    total += col.width;
  }
  return total;
}

void WidenDeviceListDialog(HWND dialog, int total, int columns, int maxWidth, BOOL hint) {
  HWND list = GetDlgItem(dialog, kListId);
  if (!list) return;
  RECT lr{}, dr{};
  GetClientRect(list, &lr);
  if (total <= lr.right - lr.left) return;
  // With a total of 700, a list 600 wide and 7 columns, the dialog grows by 100 + 21 = 121. If it
  // is 720 wide and bounded at 800, it grows by 80 instead.
  int by = total - (lr.right - lr.left) + 3 * columns;
  GetWindowRect(dialog, &dr);
  if (maxWidth > 0 && dr.right - dr.left + by > maxWidth) by = maxWidth - (dr.right - dr.left);
  // A dialog already at or beyond the bound keeps its size; it is not shrunk.
  if (by <= 0) return;
  SetWindowPos(dialog, nullptr, 0, 0, dr.right - dr.left + by, dr.bottom - dr.top, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  Grow(dialog, kListId, by);
  Grow(dialog, kLineId, by);
  if (hint) Grow(dialog, kHintId, by);
  // The buttons keep their size and shift by the same amount, so their distance to the right edge
  // stays the same.
  for (int id : {IDOK, IDCANCEL, IDHELP}) Move(dialog, id, by);
}

void PrepareDeviceList(HWND list, const DeviceListColumn* columns, int count, BOOL withColumns) {
  // A mask of 0 makes the message replace all extended styles, not just these two.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // The header sorts nothing: its items are not buttons.
  if (HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)))
    SetWindowLongPtrW(header, GWL_STYLE, GetWindowLongPtrW(header, GWL_STYLE) & ~static_cast<LONG_PTR>(0x0002));
  if (withColumns) {
    for (int c = 0; c < count; ++c) {
      WCHAR text[64] = {};
      // The text goes through a local buffer because pszText is not const; a missing heading
      // becomes an empty one.
      lstrcpynW(text, columns[c].heading ? columns[c].heading : u"", 64);
      LVCOLUMNW col{};
      col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
      col.fmt = LVCFMT_LEFT;
      col.cx = columns[c].width;
      col.pszText = text;
      col.iSubItem = c;
      SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
    }
  }
  // Deleting the items leaves the columns in place, which is why a refill can skip inserting them.
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
}

void AddDeviceListItem(HWND list, LPCWSTR const* texts, int count, LPARAM data) {
  const int at = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  WCHAR first[400] = {};
  lstrcpynW(first, count > 0 && texts[0] ? texts[0] : u"", 400);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = at;
  item.pszText = first;
  item.lParam = data;
  // The first text belongs to the item itself; the others are set afterwards at the index the
  // control returned. If the insertion fails, the row is left out without a report.
  const int index = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (index < 0) return;
  for (int c = 1; c < count; ++c) {
    WCHAR text[400] = {};
    lstrcpynW(text, texts[c] ? texts[c] : u"", 400);
    LVITEMW sub{};
    sub.iSubItem = c;
    sub.pszText = text;
    SendMessageW(list, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&sub));
  }
}
