// The device list and the tray list of the media dialogs.
#include "mediatypelist.h"

#include <cstring>
#include <string>

#include "attach.h"
#include "bindingrules.h"
#include "commctrl.h"
#include "devicecustompaper.h"
#include "devicelistview.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "mediatypes.h"
#include "sheetdata.h"
#include "winnls.h"
#include "wingdi.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// The header style that makes column headers clickable.
constexpr LONG_PTR kHeaderButtons = 0x0002;

// These values index kColumns, so the order here and the order of that table must stay the same.
// Code below also relies on kType to kHole being the last four.
enum ColumnIndex { kTray, kPaperProfile, kSize, kOrient, kEntryPaper, kType, kWeight, kColor, kHole };

struct Column {
  LPCSTR key;
  LPCWSTR builtin;
  int trayPercent;  // width in the tray list, % of the list's width
};
// Each row holds the key for the display strings, the header used when they have no text, and the
// tray list's width share. The columns with 0 percent are the ones IsMediaTypeColumnShown refuses.
constexpr Column kColumns[kMediaColumnCount] = {
    {"MediaTypeList_Tray", u"Tray", 20},        {"MediaTypeList_PaperPrf", u"PaperProFile", 0},
    {"MediaTypeList_Size", u"Size", 0},         {"MediaTypeList_Orient", u"Orientation", 0},
    {"MediaTypeList_EPN", u"EntryPaperName", 0}, {"MediaTypeList_Type", u"Type", 25},
    {"MediaTypeList_Weight", u"Weight", 20},    {"MediaTypeList_Color", u"Color", 15},
    {"MediaTypeList_Hole", u"Hole", 10},
};
// Equals the text inset of 16 + 4 that DrawTrayMediaListItem keeps free for the warning icon.
constexpr int kTrayIconRoom = 20;  // the tray column of the tray list is that much wider
constexpr int kHeaderBitmapMargin = 6;
constexpr int kOrientationIcons[2] = {473, 474};
constexpr LONG kBypassTray = TRAY_AUTO;

// Whether the device list shows a column.
BOOL DeviceListShows(const FeatureRecord* record, int column) {
  // Decides the columns SetupMediaTypeListColumns inserts. FillMediaTypeListView writes its cells
  // under the same conditions and in the same order, so a change here needs the matching change
  // there. kEntryPaper falls to the default and is not shown.
  switch (column) {
    case kTray:
    case kSize:
    case kOrient:
    case kType: return TRUE;
    case kPaperProfile: return record && record->MediaPaperProfile;
    case kWeight: return IsMediaWeightShown(record);
    case kColor: return IsMediaColorShown(record);
    case kHole: return IsMediaPrePunchedShown(record);
    default: return FALSE;
  }
}

template <typename Row>
const Row* Next(const Row* row) {
  // Rows are rowSize bytes apart, which need not equal sizeof(Row), so the step is taken in bytes
  // and not by pointer arithmetic on Row.
  return reinterpret_cast<const Row*>(reinterpret_cast<const BYTE*>(row) + row->head.rowSize);
}
template <typename Row>
const Row* RowOfCode(const Row* rows, LONG code) {
  // An empty key ends the list. A rowSize of 0 or less ends it too, since Next would otherwise
  // stay on the same row or run backwards. The first row with the code wins, and a null list gives
  // null.
  for (const Row* r = rows; r && r->head.key[0] && r->head.rowSize > 0; r = Next(r))
    if (r->head.value == code) return r;
  return nullptr;
}

// Unlike RowOfCode this walks a plain array, one entry at a time, up to the empty key. An unknown
// code gives an empty string, never null, so the result can go straight to lstrcpynW.
LPCWSTR NameInList(const MediaTypeListEntry* list, LONG code) {
  for (const MediaTypeListEntry* e = list; e && e->head.key[0]; ++e)
    if (e->head.value == code) return e->name;
  return u"";
}

// Every input tray but the bypass tray, in list order.
template <typename Visit>
void ForEachTray(const FeatureRecord* record, Visit visit) {
  // Numbers only the trays that are visited. With the bypass tray second in the list, the first
  // and third rows get 0 and 1, so the numbers can serve as array positions without a gap. The
  // visitor ends the walk by returning false.
  int n = 0;
  for (const OptionRowS256* r = record ? record->InTrayList : nullptr; r && r->head.key[0] && r->head.rowSize > 0;
       r = Next(r)) {
    if (r->head.value == kBypassTray) continue;
    if (!visit(n++, *r)) return;
  }
}

void SetCell(HWND list, int item, int column, LPCWSTR text) {
  // The message takes a writable pszText, so the text is copied first. lstrcpynW cuts it to 259
  // characters and terminates it.
  WCHAR buffer[260] = {};
  lstrcpynW(buffer, text ? text : u"", 260);
  LVITEMW sub{};
  sub.iSubItem = column;
  sub.pszText = buffer;
  SendMessageW(list, LVM_SETITEMTEXTW, item, reinterpret_cast<LPARAM>(&sub));
}

int InsertItem(HWND list, LPCWSTR text, LPARAM data) {
  WCHAR buffer[260] = {};
  lstrcpynW(buffer, text ? text : u"", 260);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  // The present item count as position appends the row. The data passed along is the tray code,
  // which the draw functions read back through ItemData to find the tray's row. The result is
  // negative when the insertion fails.
  item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = buffer;
  item.lParam = data;
  return static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

std::u16string CellText(HWND list, int item, int column) {
  WCHAR buffer[260] = {};
  LVITEMW sub{};
  sub.iSubItem = column;
  sub.pszText = buffer;
  sub.cchTextMax = 260;
  SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&sub));
  return buffer;
}

// The zeroed structure makes the result 0 when the item cannot be read.
LPARAM ItemData(HWND list, int item) {
  LVITEMW it{};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return it.lParam;
}

void InsertColumn(HWND list, int at, LPCWSTR header, int width) {
  WCHAR text[64] = {};
  lstrcpynW(text, header, 64);
  LVCOLUMNW col{};
  col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  col.fmt = LVCFMT_LEFT;
  col.cx = width;
  col.pszText = text;
  col.iSubItem = at;
  SendMessageW(list, LVM_INSERTCOLUMNW, at, reinterpret_cast<LPARAM>(&col));
}

int ColumnCount(HWND list) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  // Without a header control the count is 0, so DrawCells paints no cells.
  return header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  // The brush belongs to this function and must be deleted after the fill, or each painted row
  // would leak a GDI object.
  HBRUSH brush = CreateSolidBrush(colour);
  ::FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void DrawIcon16(HDC dc, HICON icon, int x, int y) {
  if (icon) DrawIconEx(dc, x, y, icon, 16, 16, 0, nullptr, DI_NORMAL);
}

HICON WarningIcon() { return LoadIconW(nullptr, IDI_WARNING); }

// The cells of one item, each clipped to its column, after the background.
void DrawCells(HWND list, const DRAWITEMSTRUCT* item, int firstTextInset, int otherInset, int iconColumn,
               HICON firstIcon, HICON columnIcon, COLORREF text) {
  // Column positions are added up from the current widths, so a column the user has resized is
  // painted correctly. The text comes from the list itself, not from the tray data, and the old
  // text colour and background mode are put back at the end.
  const int columns = ColumnCount(list);
  int x = item->rcItem.left;
  const COLORREF oldText = SetTextColor(item->hDC, text);
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  for (int c = 0; c < columns; ++c) {
    const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0));
    RECT cell{x, item->rcItem.top, x + width, item->rcItem.bottom};
    int left = x + (c == 0 ? firstTextInset : otherInset);
    // Centres the 16 pixel icon in the row: a row 20 pixels high gives an offset of 2.
    const int top = item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - 16) / 2;
    if (c == 0 && firstIcon) DrawIcon16(item->hDC, firstIcon, x + 2, top);
    // An iconColumn of -1 matches no column and so turns this icon off. Otherwise the text moves
    // 16 pixels to the right to clear it.
    if (c == iconColumn && columnIcon) {
      DrawIcon16(item->hDC, columnIcon, left, top);
      left += 16;
    }
    const std::u16string t = CellText(list, static_cast<int>(item->itemID), c);
    RECT textRect{left, item->rcItem.top, cell.right, item->rcItem.bottom};
    DrawTextW(item->hDC, t.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    x += width;
  }
  SetBkMode(item->hDC, oldMode);
  SetTextColor(item->hDC, oldText);
}

}  // namespace

LPCSTR MediaColumnKey(int column) { return column >= 0 && column < kMediaColumnCount ? kColumns[column].key : ""; }

LPCWSTR MediaColumnHeader(int column) {
  if (column < 0 || column >= kMediaColumnCount) return u"";
  // A text from the display strings takes precedence; the built-in header is used when the row is
  // absent or its text is empty.
  const DispStringRow* row = FindDispStringRow(g_Disp_Dlg_PaperSourceTraySetting, kColumns[column].key);
  return row && row->text[0] ? row->text : kColumns[column].builtin;
}

BOOL IsMediaTypeColumnShown(const FeatureRecord* record, LPCSTR key) {
  if (!key) return FALSE;
  auto is = [key](int c) { return std::strcmp(key, kColumns[c].key) == 0; };
  // These four are refused before the record is looked at, whatever it says.
  if (is(kSize) || is(kOrient) || is(kEntryPaper) || is(kPaperProfile)) return FALSE;
  if (!record) return FALSE;
  if ((is(kWeight) && !record->MediaWeight) || (is(kColor) && !record->MediaColor) ||
      (is(kHole) && !record->MediaPrePunched))
    return FALSE;
  // The record's dialog variant narrows what the feature flags above let through. With variant 2
  // and both MediaWeight and MediaColor set, the colour column is shown and the weight column is
  // not; variant 3 leaves just tray and type.
  switch (record->Dlg_MediaType) {
    case 1:
    case 4: return TRUE;
    case 2: return !is(kWeight);
    case 3: return is(kTray) || is(kType);
    default: return FALSE;
  }
}

void SetupMediaTypeListColumns(HWND, HWND list, BOOL withColumns) {
  if (!list) return;
  // Redrawing stays off while columns and items change and must be switched on again at the end,
  // or the list would no longer paint itself.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  if (HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)))
    SetWindowLongPtrW(header, GWL_STYLE, GetWindowLongPtrW(header, GWL_STYLE) & ~kHeaderButtons);
  if (withColumns) {
    const FeatureRecord* record = DialogRecord();
    int at = 0;
    for (int c = 0; c < kMediaColumnCount; ++c) {
      if (!DeviceListShows(record, c)) continue;
      const LPCWSTR header = MediaColumnHeader(c);
      // The header's text width plus 48 pixels: 2 * 6 for the margins and 36 more. A header 60
      // pixels wide gives a column of 108.
      const int width =
          static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(header))) +
          2 * kHeaderBitmapMargin + 36;
      // The position advances only for inserted columns, so subitem numbers have no gaps when a
      // column is left out.
      InsertColumn(list, at++, header, width);
    }
  }
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  // The images go in by position: the two orientation icons as 0 and 1, the warning icon as 2.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 0);
  if (images) {
    for (int id : kOrientationIcons) ImageList_AddIcon(images, LoadIconW(DialogImageModule(), MAKEINTRESOURCEW(id)));
    ImageList_AddIcon(images, WarningIcon());
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

// Rebuilds one row per tray and returns the number of columns filled, 0 when there is nothing to
// fill. It also writes to the device options: each tray's key and value are stored in dev->Tray on
// the way.
int FillMediaTypeListView(HWND, const PageContext* context, HWND list, LONG weightUnit) {
  const FeatureRecord* record = DialogRecord();
  DevOption* dev = GetDevOption(context);
  const MediaTypeLists* lists = GetMediaTypeLists();
  if (!list || !record || !dev || !lists) return 0;
  // Read before the items are deleted, because the scroll position is worked out from these values
  // after the refill.
  const int top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
  const int visible = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  int columns = 0;
  ForEachTray(record, [&](int i, const OptionRowS256& tray) {
    // The walk ends after ten trays, which keeps i within 0 to 9 for the per-tray arrays.
    if (i >= 10) return false;
    TrayRecord& t = dev->Tray[i];
    lstrcpynA(t.szTrayKey, tray.head.key, sizeof t.szTrayKey);
    t.nTrayValue = tray.head.value;
    // The name from MediaTypeTrayList is preferred, and the input tray's own name stands in when
    // that list has no row for the code.
    const OptionRowS112* shown = RowOfCode(record->MediaTypeTrayList, tray.head.value);
    const int item = InsertItem(list, shown ? shown->name : tray.name, tray.head.value);
    if (item < 0) return true;
    // Column 0 was filled by the insertion. From here c moves on with each cell written, so
    // optional columns close up.
    int c = 1;
    if (record->MediaPaperProfile) {
      WCHAR profile[128] = {};
      FormatMediaTypeEntry(profile, 128, t.nPaperProfileNumber, t.szPaperProfileName, t.PaperType, lists, u"");
      SetCell(list, item, c++, profile);
    }
    WCHAR size[64] = {};
    lstrcpynW(size, NameInList(lists->lists[MEDIA_LIST_SIZE], t.PaperSize), 64);
    CHAR custom[49] = {};
    // A custom paper name replaces the listed size only while nTraySizeChosen is 0 for this tray.
    // The lookup counts trays from 1, hence i + 1.
    if (dev->nTraySizeChosen[i] == 0 && GetDeviceCustomPaperForTray(i + 1, custom)) {
      // The conversion below is given -1 as length and so reads up to a terminator, which this
      // line guarantees. At most 48 bytes of text then fit easily into the 64 characters of size.
      custom[48] = 0;
      MultiByteToWideChar(CP_ACP, 0, custom, -1, size, 64);
    }
    SetCell(list, item, c++, size);
    SetCell(list, item, c++, NameInList(lists->lists[MEDIA_LIST_ORIENTATION], t.PaperDir));
    SetCell(list, item, c++, NameInList(lists->lists[MEDIA_LIST_TYPE], t.PaperType));
    if (IsMediaWeightShown(record)) {
      // The caller's unit applies when Dlg_DefaultMediaType is 1; otherwise the unit recorded for
      // the tray does.
      const LONG unit = record->Dlg_DefaultMediaType == 1 ? weightUnit : t.byTrayWeightUnit;
      const MediaTypeListEntry* w = lists->lists[MEDIA_LIST_WEIGHT];
      for (; w && w->head.key[0] && w->head.value != t.PaperWeight; ++w) {
      }
      LPCWSTR name = u"";
      if (w && w->head.key[0]) {
        // An entry whose key contains "_Unknown" keeps its plain list name, as does one for which
        // the lookup by unit yields no text.
        name = std::strstr(w->head.key, "_Unknown") ? w->name : GetMediaWeightNameByKey(record, w, unit);
        if (!name || !name[0]) name = w->name;
      }
      SetCell(list, item, c++, name);
    }
    if (IsMediaColorShown(record)) SetCell(list, item, c++, NameInList(lists->lists[MEDIA_LIST_COLOR], t.PaperColor));
    if (IsMediaPrePunchedShown(record))
      SetCell(list, item, c++, NameInList(lists->lists[MEDIA_LIST_HOLE], static_cast<BYTE>(t.PaperPrePunched)));
    columns = c;
    return true;
  });
  // The former last visible row comes back into view.
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  // With top 2 and 5 visible rows the last one was 6, or 5 with a horizontal scroll bar. If only 4
  // items exist now, item 3 is brought into view instead.
  int last = top + visible - 1;
  if (GetWindowLongPtrW(list, GWL_STYLE) & WS_HSCROLL) --last;
  if (count > 0 && last >= 0) SendMessageW(list, LVM_ENSUREVISIBLE, last < count ? last : count - 1, FALSE);
  return columns;
}

void DrawMediaTypeListItem(HWND, const DRAWITEMSTRUCT* item, int, HWND list, LPARAM, BOOL focus) {
  if (!item || !list) return;
  const FeatureRecord* record = DialogRecord();
  const BOOL disabled = (item->itemState & ODS_DISABLED) != 0;
  // A list with a transparent text background reports CLR_NONE, which is no colour to paint with,
  // so the window colour takes its place.
  COLORREF back = static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0));
  if (disabled) back = GetSysColor(COLOR_BTNFACE);
  else if (back == CLR_NONE) back = GetSysColor(COLOR_WINDOW);
  FillSolid(item->hDC, item->rcItem, back);
  const LONG code = static_cast<LONG>(ItemData(list, static_cast<int>(item->itemID)));
  const OptionRowS112* row = record ? RowOfCode(record->MediaTypeTrayList, code) : nullptr;
  const BOOL restricted = row && row->head.iconShown;
  // The orientation column: the second, the third with the paper-profile column.
  const int orientColumn = record && record->MediaPaperProfile ? 3 : 2;
  const std::u16string orient = CellText(list, static_cast<int>(item->itemID), orientColumn);
  const MediaTypeLists* lists = GetMediaTypeLists();
  // The item carries only the tray code, so the orientation is recovered by comparing the cell's
  // text with the list names. Text that matches no name keeps 1, which selects the first
  // orientation icon; any other value selects the second.
  LONG orientation = 1;
  for (const MediaTypeListEntry* e = lists ? lists->lists[MEDIA_LIST_ORIENTATION] : nullptr; e && e->head.key[0]; ++e)
    if (orient == e->name) orientation = e->head.value;
  const int base = LOWORD(GetDialogBaseUnits()) / 4;
  // The 18 pixels of extra inset make room for the warning icon, drawn 2 pixels in and 16 wide.
  // Rows without the icon start their text at the plain inset.
  DrawCells(list, item, base + (restricted ? 18 : 0), base, orientColumn, restricted ? WarningIcon() : nullptr,
            LoadIconW(DialogImageModule(), MAKEINTRESOURCEW(kOrientationIcons[orientation == 1 ? 0 : 1])),
            disabled ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT));
  if (focus && (item->itemState & ODS_FOCUS) && GetFocus() == list) DrawFocusRect(item->hDC, &item->rcItem);
}

void SetupTrayMediaList(HWND list, const FeatureRecord* record) {
  if (!list) return;
  RECT r{};
  GetClientRect(list, &r);
  const int width = r.right - r.left;
  int at = 0;
  for (int c = 0; c < kMediaColumnCount; ++c) {
    if (c != kTray && !IsMediaTypeColumnShown(record, kColumns[c].key)) continue;
    // For a list 400 pixels wide the tray column gets 400 * 20 / 100 + 20 = 100 and the type
    // column 100. The percentages add up to 90, which leaves space for the fixed addition.
    InsertColumn(list, at++, MediaColumnHeader(c), width * kColumns[c].trayPercent / 100 + (c == kTray ? kTrayIconRoom : 0));
  }
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 0);
  if (images) {
    ImageList_AddIcon(images, WarningIcon());
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  }
}

void FillTrayMediaList(HWND list, const FeatureRecord* record, const DocDMode* doc, LONG unit) {
  if (!list || !record || !doc) return;
  // Remembered as a row position, since deleting the items loses the selection. It is set again
  // after the refill.
  const int selected = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  ForEachTray(record, [&](int i, const OptionRowS256& tray) {
    if (i >= 10) return false;
    const int item = InsertItem(list, tray.name, tray.head.value);
    const LONG index = GetTrayIndex(record, tray.head.value, doc);
    // When the tray has no valid index in the document's table, its position in the walk is used,
    // which the check above holds below 10.
    const PTInfo& t = doc->PTInfoEach[index >= 0 && index <= 9 ? index : i];
    int c = 1;
    // The loop applies the same column test and order as SetupTrayMediaList, so each text lands
    // under its header. A code with no row in its list leaves the cell empty.
    for (int col = kType; col < kMediaColumnCount; ++col) {
      if (!IsMediaTypeColumnShown(record, kColumns[col].key)) continue;
      LPCWSTR name = u"";
      if (col == kType) {
        if (auto* r = RowOfCode(record->MediaTypeList, t.nPaperType2)) name = r->name;
      } else if (col == kWeight) {
        if (auto* r = RowOfCode(record->MediaWeightList, t.nPaperWeight))
          name = GetMediaWeightName(record, r, unit >= 0 ? unit : t.nPaperWeightUnit);
      } else if (col == kColor) {
        if (auto* r = RowOfCode(record->MediaColorList, t.nPaperColor)) name = r->name;
      } else if (col == kHole) {
        if (auto* r = RowOfCode(record->MediaPrePunchedList, t.nPaperPrePunched)) name = r->name;
      }
      SetCell(list, item, c++, name);
    }
    return true;
  });
  if (selected >= 0) {
    LVITEMW state{};
    // Both flags go into the mask as well, because only masked state bits are changed.
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, selected, reinterpret_cast<LPARAM>(&state));
  }
}

void DrawTrayMediaListItem(HWND list, const DRAWITEMSTRUCT* item, const FeatureRecord* record) {
  if (!item || !list) return;
  const BOOL selected = (item->itemState & ODS_SELECTED) != 0, disabled = (item->itemState & ODS_DISABLED) != 0;
  COLORREF back = static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0));
  // Selection takes precedence over the disabled look, for the background here and for the text
  // colour below.
  if (selected) back = GetSysColor(COLOR_HIGHLIGHT);
  else if (disabled) back = GetSysColor(COLOR_BTNFACE);
  else if (back == CLR_NONE) back = GetSysColor(COLOR_WINDOW);
  FillSolid(item->hDC, item->rcItem, back);
  const LONG code = static_cast<LONG>(ItemData(list, static_cast<int>(item->itemID)));
  const OptionRowS256* tray = record ? RowOfCode(record->InTrayList, code) : nullptr;
  const COLORREF text = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                 : disabled ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT);
  // The first column's text starts 20 pixels in with or without the warning icon, so tray names
  // line up. The -1 means no column has a second icon.
  DrawCells(list, item, 16 + 4, 3, -1, tray && tray->head.iconShown ? WarningIcon() : nullptr, nullptr, text);
  if ((item->itemState & ODS_FOCUS) && GetFocus() == list) DrawFocusRect(item->hDC, &item->rcItem);
}

void HideSelectedTabChild(HWND tab) {
  // Each tab's lParam is taken as the window handle of its page. Nothing happens without a
  // selected tab, and IsWindow skips a page that has already been destroyed.
  const int selected = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
  if (selected < 0) return;
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  if (!SendMessageW(tab, TCM_GETITEMW, selected, reinterpret_cast<LPARAM>(&item))) return;
  HWND child = reinterpret_cast<HWND>(item.lParam);
  if (child && IsWindow(child)) ShowWindow(child, SW_HIDE);
}
