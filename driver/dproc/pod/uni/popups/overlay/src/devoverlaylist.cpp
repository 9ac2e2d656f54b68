// "Dlg_DevOvlDevFile" (template 3141). The rows carry their overlay number as item data; a
// sort lays the rows out again in the new order.
#include "devoverlaylist.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "commctrl.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "infoicons.h"
#include "modules.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "userregistry.h"
#include "winformat.h"
#include "winreg.h"
#include "winuser.h"

namespace {

constexpr int kColumns = 7;

struct Column {
  LPCSTR key;
  int format;
  int width;
};
// A column's index here is also its list-view subitem index, its sort column and its slot in
// kRowText, so the two tables must keep the same order.
const Column kColumnTable[kColumns] = {
    {"DevOvlDevListNO", LVCFMT_CENTER, 35},         {"DevOvlDevListName", LVCFMT_LEFT, 100},
    {"DevOvlDevListPaper", LVCFMT_LEFT, 100},       {"DevOvlDevListOrientation", LVCFMT_LEFT, 100},
    {"DevOvlDevListColor", LVCFMT_LEFT, 80},        {"DevOvlDevListResolution", LVCFMT_LEFT, 80},
    {"DevOvlDevListDate", LVCFMT_LEFT, 100},
};
// The display texts of columns 2 to 6 in the sheet's rows.
const int kRowText[kColumns] = {-1, -1, DEVOVL_TEXT_SIZE, DEVOVL_TEXT_DIRECTION, DEVOVL_TEXT_COLOUR,
                                DEVOVL_TEXT_RESOLUTION, DEVOVL_TEXT_PAGES};

HWND g_tooltip = nullptr;
// Overlay numbers start at 1, so the array has one slot more than there are overlays and slot 0
// stays unused.
int g_startPosition[kDeviceOverlayOrderCount + 1] = {};  // by overlay number: its row at dialog start
int g_sortColumn = -1, g_sortDirection = 0;              // 0 none, 1 ascending, 2 descending
// Outlives the dialog: Initialise preselects the row with this number, and Accept stores the
// selected row's number here.
DeviceOverlayChoice g_choice = {1, 0};

const DWORD kHelp[] = {IDC_DevOvlDevFileList_PARTNER, 13490, IDC_DevOvlDevFileList, 13490, 0, 0};
const int kLocked[] = {IDC_DevOvlDevFileList_PARTNER, IDC_DevOvlDevFileList, 0};

HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_DevOvlDevFileList); }

// The text of a cell for overlay number n.
void CellText(const PageContext* context, LONG n, int column, WCHAR* text, int capacity) {
  // Emptied first, so an unknown number or missing sheet data gives a blank cell instead of old
  // buffer contents.
  text[0] = 0;
  if (column == 0) {
    // The padding to four places lets a text comparison order the numbers correctly: "   9" sorts
    // before "  10", while "9" would sort after "10".
    QxvCheckedFormat(text, static_cast<size_t>(capacity), u"%4d", static_cast<int>(n));
    return;
  }
  const SheetUiState* ui = GetSheetUiState(context);
  if (!ui || n < 1 || n > kDeviceOverlayEntries) return;
  // The rows are stored from 0 and the overlay numbers run from 1, so overlay 3 is read from row
  // 2.
  const DeviceOverlayDisplayRow& row = ui->deviceOverlayRows[n - 1];
  const WCHAR* source = column == 1 ? row.szName : row.szTexts[kRowText[column]];
  // lstrcpynW counts the terminator in its limit, so at most kDeviceOverlayTextChars - 1
  // characters are copied even into a larger buffer.
  lstrcpynW(text, source, capacity < kDeviceOverlayTextChars ? capacity : kDeviceOverlayTextChars);
}

// Stores the overlay number as item data and the seven texts as cells. Sort and Accept identify a
// row by that number and not by its position, while DrawRow reads the texts back from the control.
void AddRow(HWND dialog, const PageContext* context, int at, LONG n) {
  WCHAR text[kDeviceOverlayTextChars + 1] = {};
  CellText(context, n, 0, text, kDeviceOverlayTextChars + 1);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = at;
  item.pszText = text;
  item.lParam = n;
  const int row = static_cast<int>(SendMessageW(List(dialog), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  for (int c = 1; c < kColumns; ++c) {
    CellText(context, n, c, text, kDeviceOverlayTextChars + 1);
    LVITEMW sub{};
    sub.iSubItem = c;
    sub.pszText = text;
    SendMessageW(List(dialog), LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
  }
}

// Gives 0 when the row cannot be read. That is no overlay number, so CellText leaves its text
// cells blank and NormaliseDeviceOverlayOrder drops it.
LONG RowNumber(HWND dialog, int row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendMessageW(List(dialog), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
  return static_cast<LONG>(item.lParam);
}

// Starting the search at -1 includes row 0; the result is -1 when nothing is selected.
int SelectedRow(HWND dialog) {
  return static_cast<int>(SendMessageW(List(dialog), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void SelectRow(HWND dialog, int row) {
  // The list view takes index -1 as "all items", so without this test a missing row would select
  // the whole list.
  if (row < 0) return;
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(List(dialog), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
  SendMessageW(List(dialog), LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void BuildColumns(HWND dialog) {
  for (int c = 0; c < kColumns; ++c) {
    // Zeroed for each column, so a key without a string does not inherit the previous column's
    // title.
    WCHAR title[DISP_TEXT_CHARS + 1] = {};
    GetDispStringByKey(g_Disp_Dlg_DevOvlDevFile, kColumnTable[c].key, title, DISP_TEXT_CHARS + 1);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = kColumnTable[c].format;
    column.cx = kColumnTable[c].width;
    column.pszText = title;
    column.iSubItem = c;
    SendMessageW(List(dialog), LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
  }
}

// Rebuilds the list in the order of the clicked column. The texts come from the sheet's rows
// through CellText, and only the overlay numbers are read from the list itself.
void Sort(HWND dialog, PageContext* context, int column) {
  if (column < 0 || column >= kColumns) return;
  // Repeated clicks on one column go ascending, descending, start order and ascending again (1, 2,
  // 0, 1); a click on another column begins at 1.
  g_sortDirection = column == g_sortColumn ? (g_sortDirection == 1 ? 2 : g_sortDirection == 2 ? 0 : 1) : 1;
  g_sortColumn = column;
  const int count = static_cast<int>(SendMessageW(List(dialog), LVM_GETITEMCOUNT, 0, 0));
  // The selection is remembered by overlay number because deleting the rows loses it and the
  // positions change.
  const LONG selected = SelectedRow(dialog) >= 0 ? RowNumber(dialog, SelectedRow(dialog)) : 0;
  std::vector<LONG> numbers(static_cast<size_t>(count));
  // These vectors own the characters that the entries of rows point to, so they must stay alive
  // and keep their size until the sort is done.
  std::vector<std::vector<WCHAR>> columnTexts(static_cast<size_t>(count)), numberTexts(static_cast<size_t>(count));
  std::vector<DeviceOverlayRowTexts> rows(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    numbers[i] = RowNumber(dialog, i);
    columnTexts[i].assign(kDeviceOverlayTextChars + 1, 0);
    numberTexts[i].assign(kDeviceOverlayTextChars + 1, 0);
    CellText(context, numbers[i], column, columnTexts[i].data(), kDeviceOverlayTextChars + 1);
    CellText(context, numbers[i], 0, numberTexts[i].data(), kDeviceOverlayTextChars + 1);
    const LONG n = numbers[i];
    // A number outside the table has no start position, so its present row stands in and the index
    // stays within g_startPosition.
    rows[i] = {columnTexts[i].data(), numberTexts[i].data(), n >= 1 && n <= kDeviceOverlayOrderCount ? g_startPosition[n] : i};
  }
  std::vector<int> order(static_cast<size_t>(count));
  SortDeviceOverlayRows(rows.data(), count, g_sortDirection, order.data());
  SendMessageW(List(dialog), WM_SETREDRAW, FALSE, 0);
  SendMessageW(List(dialog), LVM_DELETEALLITEMS, 0, 0);
  int reselect = -1;
  for (int i = 0; i < count; ++i) {
    // order holds indexes into numbers: with numbers {3, 1, 2} and order {1, 2, 0} the rows become
    // 1, 2, 3.
    AddRow(dialog, context, i, numbers[order[i]]);
    if (numbers[order[i]] == selected) reselect = i;
  }
  SendMessageW(List(dialog), WM_SETREDRAW, TRUE, 0);
  // reselect is still -1 when nothing was selected before, and SelectRow then does nothing.
  SelectRow(dialog, reselect);
}

void DrawRow(HWND dialog, const DRAWITEMSTRUCT* item) {
  HWND list = List(dialog);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  COLORREF back = static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0));
  // CLR_DEFAULT and CLR_NONE are markers and not colours, so they cannot be given to
  // CreateSolidBrush.
  if (back == CLR_DEFAULT || back == CLR_NONE) back = GetSysColor(COLOR_WINDOW);
  HBRUSH brush = CreateSolidBrush(selected ? GetSysColor(COLOR_HIGHLIGHT) : back);
  FillRect(item->hDC, &item->rcItem, brush);
  DeleteObject(brush);
  const COLORREF oldText = SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  LONG left = item->rcItem.left;
  for (int c = 0; c < kColumns; ++c) {
    // The width is asked for at each drawing, so the cells follow columns the user has resized.
    const LONG width = static_cast<LONG>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
    WCHAR text[kDeviceOverlayTextChars + 1] = {};
    LVITEMW sub{};
    sub.iSubItem = c;
    sub.pszText = text;
    sub.cchTextMax = kDeviceOverlayTextChars + 1;
    SendMessageW(list, LVM_GETITEMTEXTW, item->itemID, reinterpret_cast<LPARAM>(&sub));
    // With the row starting at 0, the 35 pixel number column is drawn from 1 to 35 and the 100
    // pixel name column from 38 to 135.
    RECT cell{left + (c == 0 ? 1 : 3), item->rcItem.top + 2, left + width, item->rcItem.bottom};
    DrawTextW(item->hDC, text, -1, &cell, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | (c == 0 ? DT_CENTER : DT_LEFT));
    left += width;
  }
  // The device context belongs to the control, so its mode and text colour are put back.
  SetBkMode(item->hDC, oldMode);
  SetTextColor(item->hDC, oldText);
  if ((item->itemState & ODS_FOCUS) && GetFocus() == list) DrawFocusRect(item->hDC, &item->rcItem);
}

void Initialise(HWND dialog, PageContext* context) {
  // The sort state is global and would otherwise carry over from the last time the dialog was
  // open.
  g_sortColumn = -1;
  g_sortDirection = 0;
  BuildColumns(dialog);
  LONG order[kDeviceOverlayOrderCount];
  // The loaded order holds each number from 1 to kDeviceOverlayOrderCount once, which makes it
  // usable as an index into g_startPosition below.
  LoadDeviceOverlayOrder(GetSheetPrinterHandle(context), order);
  int chosen = -1;
  std::memset(g_startPosition, 0, sizeof g_startPosition);
  for (int j = 0; j < kDeviceOverlayOrderCount; ++j) {
    AddRow(dialog, context, j, order[j]);
    g_startPosition[order[j]] = j;
    if (order[j] == g_choice.number) chosen = j;
  }
  SelectRow(dialog, chosen);
  // On the last column this width setting takes up the rest of the list's width.
  SendMessageW(List(dialog), LVM_SETCOLUMNWIDTH, kColumns - 1, LVSCW_AUTOSIZE_USEHEADER);
}

// Saves the rows as they stand on screen, so a sort by column becomes the stored order. The choice
// keeps its old number when no row is selected.
BOOL Accept(HWND dialog, PageContext* context) {
  LONG order[kDeviceOverlayOrderCount];
  const int count = static_cast<int>(SendMessageW(List(dialog), LVM_GETITEMCOUNT, 0, 0));
  int n = 0;
  for (int i = 0; i < count && n < kDeviceOverlayOrderCount; ++i) order[n++] = RowNumber(dialog, i);
  LONG whole[kDeviceOverlayOrderCount];
  // Completes the order if the list held too few rows or unreadable ones, so a full permutation is
  // written.
  NormaliseDeviceOverlayOrder(order, n, whole);
  const int selected = SelectedRow(dialog);
  if (selected >= 0) g_choice.number = RowNumber(dialog, selected);
  SaveDeviceOverlayOrder(GetSheetPrinterHandle(context), whole);  // a failed write is ignored
  return TRUE;
}

BOOL Notify(HWND dialog, PageContext* context, const NMHDR* header) {
  if (header->idFrom != IDC_DevOvlDevFileList || header->code != LVN_COLUMNCLICK) return FALSE;
  // NMLISTVIEW begins with an NMHDR, so the cast is valid once the code is known to be
  // LVN_COLUMNCLICK.
  Sort(dialog, context, reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
  return TRUE;
}

BOOL Draw(HWND dialog, PageContext*, const DRAWITEMSTRUCT* item) {
  if (item->CtlID != IDC_DevOvlDevFileList) return FALSE;
  DrawRow(dialog, item);
  return TRUE;
}

// The fields are filled by position, so the entries must keep the order in which PopupDescriptor
// declares them.
const PopupDescriptor kDevOvlDevFile = {
    IDD_DEV_OVL_DEV_FILE, g_Disp_Dlg_DevOvlDevFile, kHelp, 13480, kLocked, &g_tooltip, FALSE, nullptr, nullptr,
    nullptr, 0, nullptr, nullptr, nullptr, nullptr, Accept, nullptr, Notify, Draw, 16, Initialise, FALSE, nullptr,
};

}  // namespace

// Returns a reference to the dialog's own state, so a caller can set the number to preselect and
// read the accepted one afterwards.
DeviceOverlayChoice& DeviceOverlayListChoice() { return g_choice; }

// Keeps the first valid occurrence of each stored number and then adds the absent ones in
// ascending order. With four overlays, {3, 3, 9, 1} becomes {3, 1, 2, 4}. A null or empty input
// gives 1, 2, 3, 4.
void NormaliseDeviceOverlayOrder(const LONG* stored, int count, LONG order[kDeviceOverlayOrderCount]) {
  bool used[kDeviceOverlayOrderCount + 1] = {};
  int n = 0;
  for (int i = 0; stored && i < count && n < kDeviceOverlayOrderCount; ++i) {
    const LONG v = stored[i];
    if (v < 1 || v > kDeviceOverlayOrderCount || used[v]) continue;
    used[v] = true;
    order[n++] = v;
  }
  // Each number is placed once over both loops, so n ends at exactly kDeviceOverlayOrderCount.
  for (LONG v = 1; v <= kDeviceOverlayOrderCount; ++v)
    if (!used[v]) order[n++] = v;
}

// Each failure on the way leaves count at 0, so the caller still gets a full order, the ascending
// one.
void LoadDeviceOverlayOrder(HANDLE printer, LONG order[kDeviceOverlayOrderCount]) {
  LONG stored[kDeviceOverlayOrderCount] = {};
  int count = 0;
  WCHAR path[600];
  HKEY key = nullptr;
  if (printer && printer != INVALID_HANDLE_VALUE && BuildPrinterUserKeyPath(printer, u"DevOvlDevFile", path, 600) &&
      RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    // bytes goes in as the buffer size and comes back as the size read. A longer value makes the
    // query fail, and a partial last number is cut off by the division: 10 bytes give two numbers.
    DWORD type = 0, bytes = sizeof stored;
    if (RegQueryValueExW(key, u"Order", nullptr, &type, reinterpret_cast<BYTE*>(stored), &bytes) == ERROR_SUCCESS &&
        type == REG_BINARY)
      count = static_cast<int>(bytes / sizeof(LONG));
    RegCloseKey(key);
  }
  NormaliseDeviceOverlayOrder(stored, count, order);
}

BOOL SaveDeviceOverlayOrder(HANDLE printer, const LONG order[kDeviceOverlayOrderCount]) {
  WCHAR path[600];
  HKEY key = nullptr;
  if (!printer || printer == INVALID_HANDLE_VALUE || !BuildPrinterUserKeyPath(printer, u"DevOvlDevFile", path, 600))
    return FALSE;
  // Creates the key when it does not exist yet, so the first save needs no preparation.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return FALSE;
  // Written as raw LONGs under REG_BINARY, the only type LoadDeviceOverlayOrder accepts.
  const LONG written = RegSetValueExW(key, u"Order", 0, REG_BINARY, reinterpret_cast<const BYTE*>(order),
                                      sizeof(LONG) * kDeviceOverlayOrderCount);
  RegCloseKey(key);
  return written == ERROR_SUCCESS;
}

// Fills order with row indexes and leaves rows untouched; order must have room for count entries.
void SortDeviceOverlayRows(const DeviceOverlayRowTexts* rows, int count, int direction, int* order) {
  for (int i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order, order + count, [&](int a, int b) {
    if (direction == 0) return rows[a].start < rows[b].start;
    const int c = lstrcmpW(rows[a].column, rows[b].column);
    if (c != 0) return direction == 1 ? c < 0 : c > 0;
    // Equal texts fall back to the ascending number in both directions: of two rows with the same
    // paper, overlay 2 stays before overlay 5 even when sorting descending.
    return lstrcmpW(rows[a].number, rows[b].number) < 0;
  });
}

INT_PTR CALLBACK DevOvlDevFileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    // Only the start positions are cleared; g_choice must survive for the caller.
    std::memset(g_startPosition, 0, sizeof g_startPosition);
  }
  return RunPopupProcedure(kDevOvlDevFile, dialog, message, wParam, lParam);
}

namespace {
// The constructor of the static object below registers the procedure under its name when the
// module's statics are initialised.
struct RegisterDevOvlDevFile {
  RegisterDevOvlDevFile() { RegisterDialogProcedure("DevOvlDevFileDlgProc", DevOvlDevFileDlgProc); }
} g_registerDevOvlDevFile;
}  // namespace
