// The per-page settings dialog's list view, item list, combos and preview.
#include "perpageview.h"

#include <cmath>
#include <cstring>

#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgutils.h"
#include "modules.h"
#include "optioncombos.h"
#include "optiondisplay.h"
#include "ownerdraw.h"
#include "pagepicture.h"
#include "perpageeditstate.h"
#include "perpagelists.h"
#include "sheetdata.h"
#include "sheetpaperlist.h"
#include "tabdrawing.h"
#include "walkrun.h"
#include "wingdi.h"

namespace {

constexpr DWORD kHeaderButtons = 0x0002;  // the header's button style: clickable titles
// Image list positions, fixed by the order in which SetUpPerPageListView adds the icons: five
// sheet icons take 0 to 4, the warning 5, then icons 1139 and 1140 take 6 and 7. Change that order
// and these constants together.
constexpr int kWarningImage = 5;
constexpr int kFeedShortImage = 6;  // value 2
constexpr int kFeedLongImage = 7;   // value 1

// Written by NumberPerPageTabs together with the edit state's tabPositions and firstPages. Slot
// row - 1 belongs to list-view row `row`, because row 0 is a fixed row.
BOOL g_explicit[kPerPageNumberingSlots];
// The list-view column of each shown table column (-1 not shown), set up with the columns.
int g_columnOf[kPerPageColumnCount];

// Never fails: without a dialog record the callers get an all-zero one, whose option flags read as
// off and whose lists are null. This is why the rest of the code reads Record() without a check.
const FeatureRecord& Record() {
  static FeatureRecord none{};
  const FeatureRecord* r = DialogRecord();
  return r ? *r : none;
}

HWND ListView(HWND dialog) { return GetDlgItem(dialog, kPerPageListView); }

// An unknown key gives an empty string rather than null, so the result can be measured, copied or
// put into a control directly.
LPCWSTR Text(LPCSTR key) {
  const DispStringRow* row = FindDispStringRow(g_Disp_Dlg_PerPageSetting, key);
  return row ? row->text : u"";
}

// The pick-up texts: start row, end row, preview caption of the fixed rows, tab position and page
// number prefixes.
LPCWSTR ViewLabel(int i) { return DispPickups().perPageViewLabels[i]; }

// Cuts the source to chars - 1 characters and always terminates it. A null source empties the
// target, while a null target or a size of zero does nothing.
void Copy(LPWSTR to, int chars, LPCWSTR from) {
  if (to && chars > 0) lstrcpynW(to, from ? from : u"", chars);
}

// Clears the text before the lookup, so a value without a row in the list leaves an empty string
// and not the buffer's old content.
void OptionName(OptionEntry* list, LONG value, LPWSTR text, int chars) {
  text[0] = 0;
  if (const OptionEntry* row = FindOptionRowByValue(list, value)) Copy(text, chars, OptionRowDisplayName(row));
}

// The lists have different row types, but each begins its generic part at `head`. Passing null
// through keeps an absent list from turning into a bogus address.
template <typename Row>
OptionEntry* Head(Row* rows) {
  return rows ? &rows->head : nullptr;
}

SheetUiState* Ui(const PageContext* context) { return GetSheetUiState(context); }

// The sheet's paper list as option rows (the "OutPaperSize" list of the sheet).
OptionEntry* SheetOutPapers(const PageContext* context) {
  SheetUiState* ui = Ui(context);
  return ui && ui->pOutPaperSizeList ? &ui->pOutPaperSizeList->entries[0].head : nullptr;
}

// The document's value of a column for the fixed rows.
void DocumentCell(const PageContext* context, LONG kind, LPWSTR text, int chars) {
  // Cleared first so that a missing document, an unknown kind or an unmatched value all end as an
  // empty text, which FixedRow takes as "leave the cell alone".
  text[0] = 0;
  const DocDMode* doc = GetDocDMode(const_cast<PageContext*>(context));
  const FeatureRecord& r = Record();
  if (!doc) return;
  switch (kind) {
    case kPerPageKindPrintType: OptionName(Head(r.DoubleSidesList), doc->nDuplex, text, chars); break;
    case kPerPageKindPaperSource: OptionName(Head(r.InTrayList), doc->nDefaultSource, text, chars); break;
    case kPerPageKindOutPaper: OptionName(SheetOutPapers(context), doc->nOutPaperSize, text, chars); break;
    case kPerPageKindProfile:
      // The stored profile index is used directly as the row number of the sheet's table, so
      // nCount itself is still a valid index. An index outside the range leaves the cell empty.
      if (SheetUiState* ui = Ui(context))
        if (doc->InTrayPPFValue.nPPFIndex > PPF_INDEX_NONE && doc->InTrayPPFValue.nPPFIndex <= ui->paperProfiles.nCount)
          Copy(text, chars, ui->paperProfiles.rows[doc->InTrayPPFValue.nPPFIndex].profile.szPPFName);
      break;
    case kPerPageKindStaple:
      // nStapleMode counts only while bStaple is set. Otherwise the text comes from the value 0
      // row of the per-page list, so the off state has a text too. Punching below follows the same
      // pattern.
      if (doc->bStaple) OptionName(Head(r.StapleList), doc->nStapleMode, text, chars);
      else OptionName(Head(r.PerPageListStapleList), 0, text, chars);
      break;
    case kPerPageKindHolePunch:
      if (doc->bPunch) OptionName(Head(r.HolePunchList), doc->nPunchNum, text, chars);
      else OptionName(PerPageItemOptions(r, kPerPageKindHolePunch), 0, text, chars);
      break;
    // The flag is folded to 0 or 1 because the list is searched by exact value.
    case kPerPageKindGlossy: OptionName(Head(r.PerPageListGlossyModeList), doc->bGlossyMode ? 1 : 0, text, chars); break;
    case kPerPageKindFeedDirection: OptionName(Head(r.PerPageListFeedDirectionList), doc->nFeedDirection, text, chars); break;
    default: break;
  }
}

// An element's value of a column.
void ElementCell(int row, const PerPageEntry& e, LONG kind, LPWSTR text, int chars) {
  text[0] = 0;
  const FeatureRecord& r = Record();
  switch (kind) {
    // These kinds share one lookup: PerPageItemValue picks the element's field and
    // PerPageItemOptions the list that names it. A kind added here must be known to both.
    case kPerPageKindPrintType:
    case kPerPageKindPaperSource:
    case kPerPageKindStaple:
    case kPerPageKindGlossy:
    case kPerPageKindFeedDirection:
    case kPerPageKindStapleEnd:
    case kPerPageKindHolePunch:
    case kPerPageKindTabPaper:
      OptionName(PerPageItemOptions(r, kind), PerPageItemValue(e, kind), text, chars);
      break;
    case kPerPageKindOutPaper:
      if (r.PPS_OutPaperSize == 1) OptionName(PerPageItemOptions(r, kind), e.nTabOutPaperSize, text, chars);
      break;
    case kPerPageKindTabText: Copy(text, chars, e.szEntryText); break;
    case kPerPageKindTabPosition:
      // Only an element with bEntrySet has a position. It is looked up by row, not through the
      // element, so the row passed in must be the element's real list-view row.
      if (e.bEntrySet) PerPageTabPositionText(row, text, chars);
      break;
    case kPerPageKindInsertCount:
      // The count is shown only for an ordinary element fed from a post inserter source, padded to
      // three characters: 7 becomes two blanks and "7".
      if (!e.bEntrySet && IsPostInserterSource(r, e.nPaperSource)) {
        const QxvFormatArg arg = QxvArg(static_cast<int>(e.nInsertPageNumber));
        QxvCheckedFormatW(text, chars, u"%3d", &arg, 1);
      } else {
        // Three blanks, not an empty string: InsertPerPageListViewRow skips empty cells, and
        // skipping this one would move the values after it to the left.
        Copy(text, chars, u"   ");
      }
      break;
    case kPerPageKindEntryPaper: Copy(text, chars, e.szValueEntryName); break;
    case kPerPageKindProfile: GetPerPageProfileName(e, text, chars); break;
    default: break;
  }
}

void SetCell(HWND listView, int row, int column, LPCWSTR text) {
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = const_cast<LPWSTR>(text);
  SendMessageW(listView, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// The data has two meanings. For an element row it is the address of its PerPageEntry, for a fixed
// row it is an image number. DrawPerPageRow must therefore check the row kind before it reads the
// data as a pointer.
void InsertRow(HWND listView, int row, LPCWSTR text, LPARAM data) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.pszText = const_cast<LPWSTR>(text);
  item.lParam = data;
  SendMessageW(listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// Builds the first or last row from the document's own settings. Column 0 takes the title, so the
// loop starts at 1, and each value goes to the list-view column recorded in g_columnOf.
void FixedRow(HWND listView, const PageContext* context, int row, LPCWSTR title) {
  const DocDMode* doc = GetDocDMode(const_cast<PageContext*>(context));
  InsertRow(listView, row, title, PerPageFixedRowImage(doc ? doc->nDuplex : 0));
  for (int i = 1; i < kPerPageColumnCount; ++i) {
    if (g_columnOf[i] < 0) continue;
    WCHAR text[128];
    DocumentCell(context, kPerPageColumns[i].kind, text, 128);
    if (text[0]) SetCell(listView, row, g_columnOf[i], text);
  }
}

HICON ResIcon(int id) { return LoadIconW(GetImgResInst(), MAKEINTRESOURCEW(id)); }


// The value line of an item of the item list, FALSE when the item is not listed.
BOOL ItemLine(const PageContext* context, const PerPageEntry& e, LONG kind, LPWSTR value, int chars) {
  const FeatureRecord& r = Record();
  value[0] = 0;
  // A case that breaks goes on to the common lookup below the switch, one that returns TRUE has
  // filled the value itself, and FALSE keeps the item out of the list because the device record
  // does not offer it.
  switch (kind) {
    case kPerPageKindPrintType: break;
    case kPerPageKindPaperSource: if (!r.PPS_PaperSrc) return FALSE; break;
    case kPerPageKindStaple: if (!r.PPS_Staple) return FALSE; break;
    case kPerPageKindStapleEnd: if (!r.PPS_FinishStapling) return FALSE; break;
    case kPerPageKindHolePunch: if (!r.PPS_HolePunch) return FALSE; break;
    case kPerPageKindTabPaper: if (r.PPS_TabPaperSetting != 1 && r.PPS_TabPaperSetting != 2) return FALSE; break;
    case kPerPageKindEntryPaper:
      if (r.EntryPaperType != 1 || !r.PPS_EntryPaperName) return FALSE;
      Copy(value, chars, e.szValueEntryName);
      return TRUE;
    case kPerPageKindOutPaper: if (r.PPS_OutPaperSize != 1) return FALSE; break;
    case kPerPageKindProfile:
      // EntryPaperType decides between the two: entry paper needs it to be 1 and the profile needs
      // it to differ, so the list never holds both items.
      if (r.EntryPaperType == 1 || r.PPS_PaperProfile != 1) return FALSE;
      GetPerPageProfileName(e, value, chars);
      return TRUE;
    case kPerPageKindGlossy: if (r.PPS_GlossyMode != 1) return FALSE; break;
    case kPerPageKindFeedDirection:
      if (!r.PPS_FeedDirection) return FALSE;
      // Returns TRUE whether or not a row matched, so the feed direction stays listed with an
      // empty value, unlike the kinds that go through the lookup below.
      OptionName(PerPageItemOptions(r, kind), e.nFeedDirection, value, chars);
      return TRUE;
    default: return FALSE;  // the tab text, position and insert count have controls of their own
  }
  (void)context;
  // An item whose current value has no row in its option list is left out altogether.
  const OptionEntry* row = FindOptionRowByValue(PerPageItemOptions(r, kind), PerPageItemValue(e, kind));
  if (!row) return FALSE;
  Copy(value, chars, OptionRowDisplayName(row));
  return TRUE;
}

// Repeats the bitmap from the area's top left corner. The last tiles are not cut to the area, so
// the caller's DC has to do the clipping; the preview passes its whole memory bitmap. Without the
// bitmap the area gets the button face colour.
void Tile(HDC dc, const RECT& area, int bitmapId) {
  HBITMAP tile = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(bitmapId));
  if (!tile) {
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  BITMAP info{};
  GetObjectW(tile, sizeof info, &info);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, tile);
  // The size check matters because a zero width or height would never advance the loops. A tile 64
  // high in an area of 100 is drawn at 0 and 64.
  if (info.bmWidth > 0 && info.bmHeight > 0)
    for (int y = area.top; y < area.bottom; y += info.bmHeight)
      for (int x = area.left; x < area.right; x += info.bmWidth)
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  // The tile has to leave the DC before it is deleted, since GDI does not delete a bitmap that is
  // still selected.
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(tile);
}

// Image with its mask: the mask with SRCAND, then the image with SRCINVERT.
SIZE DrawMasked(HDC dc, int imageId, int maskId, int x, int y, BOOL measureOnly) {
  // Stays 0 by 0 when the image cannot be loaded. With measureOnly nothing is drawn and the DC is
  // not used, which lets the caller learn the size first and centre the picture.
  SIZE size{};
  HBITMAP image = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(imageId));
  HBITMAP mask = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(maskId));
  if (image) {
    BITMAP info{};
    GetObjectW(image, sizeof info, &info);
    size.cx = info.bmWidth, size.cy = info.bmHeight;
    if (!measureOnly) {
      HDC source = CreateCompatibleDC(dc);
      HGDIOBJ old = nullptr;
      // The mask's black part clears the background to black, so that the following XOR puts the
      // image's own colours there. Without a mask the image is copied as an opaque rectangle.
      if (mask) {
        old = SelectObject(source, mask);
        BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCAND);
        SelectObject(source, image);
        BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCINVERT);
      } else {
        old = SelectObject(source, image);
        BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
      }
      SelectObject(source, old);
      DeleteDC(source);
    }
  }
  if (image) DeleteObject(image);
  if (mask) DeleteObject(mask);
  return size;
}

void DrawCaption(HDC dc, const RECT& area, const PerPageEntry* element, const PerPageEntryList* list, BOOL tabPicture,
                 int row) {
  LOGFONTW font{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  font.lfWeight = FW_BOLD;
  // Nine points at the DC's resolution; the negative sign asks for character height rather than
  // cell height. At 96 dpi this gives -12.
  font.lfHeight = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
  HFONT made = CreateFontIndirectW(&font);
  HGDIOBJ old = SelectObject(dc, made);
  const COLORREF oldText = SetTextColor(dc, RGB(255, 255, 255));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // A line step of zero would print all lines on top of each other, so 12 stands in when the
  // metrics give no height.
  const int step = metrics.tmHeight ? metrics.tmHeight : 12;
  WCHAR line[160] = {};
  int y = area.top + 5;
  // Each call prints one line, clipped to the area, and moves y down, so the order of the calls is
  // the order of the lines.
  auto put = [&](LPCWSTR text) {
    ExtTextOutW(dc, area.left + 5, y, ETO_CLIPPED, &area, text, static_cast<UINT>(lstrlenW(text)), nullptr);
    y += step;
  };
  if (element) {
    lstrcpynW(line, ViewLabel(4), 160);
    // The page range is appended to the prefix with only the remaining room of the 160 characters,
    // so a long range is cut instead of overrunning the line.
    lstrcpynW(line + lstrlenW(line), element->szPageRange, 160 - lstrlenW(line));
  } else {
    lstrcpynW(line, ViewLabel(2), 160);
  }
  put(line);
  if (tabPicture && element && list) {
    const TabPaperSetting* paper = PerPageTabPaperOf(*list, *element);
    WCHAR name[48];
    TabPaperLength(paper->nPaperSize, name, 48);
    put(name);
    if (list->nCount) {
      lstrcpynW(line, ViewLabel(3), 160);
      const PerPageEditState& s = GetPerPageEditState();
      // Row 1 is slot 0. The position comes from the last numbering of the list, while the element
      // passed in is the edit buffer, so a changed buffer does not alter it until the list is
      // numbered again.
      const int32_t position = s.tabPositions && row >= 1 ? s.tabPositions[row - 1] : 0;
      // Below 1 there is no position to print and the line shows the prefix alone. Position 3 on a
      // paper with five tabs adds "3/5".
      if (position >= 1) {
        WCHAR pos[24];
        const QxvFormatArg args[] = {QxvArg(static_cast<int>(position)), QxvArg(static_cast<int>(paper->nNumberOfTab))};
        QxvCheckedFormatW(pos, 24, u"%d/%d", args, 2);
        lstrcpynW(line + lstrlenW(line), pos, 160 - lstrlenW(line));
      }
      put(line);
    }
  }
  // The DC belongs to the caller and gets its mode, colour and font back. The font must be
  // deselected before it can be deleted.
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  SelectObject(dc, old);
  DeleteObject(made);
}

}  // namespace

// Null when no list is chosen, when the index is out of range or when that working slot is empty,
// so callers have to check the result.
PerPageEntryList* CurrentPerPageList() {
  PerPageEditState& s = GetPerPageEditState();
  if (s.currentList < 0 || s.currentList >= kPerPageEditLists) return nullptr;
  return s.working[s.currentList];
}

// Index of the closing fixed row. With three elements row 0 is the opening row, 1 to 3 are the
// elements and the result is 4; without a list only the fixed rows 0 and 1 remain.
int PerPageLastRow() {
  const PerPageEntryList* list = CurrentPerPageList();
  return list ? static_cast<int>(list->nCount) + 1 : 1;
}

BOOL IsPerPageElementRow(int row) { return row >= 1 && row < PerPageLastRow(); }

// Points into the list's own array, so changes reach the working list directly and the pointer
// holds only as long as that array does. Fixed rows give null.
PerPageEntry* PerPageElementOfRow(int row) {
  PerPageEntryList* list = CurrentPerPageList();
  return list && IsPerPageElementRow(row) ? &list->pEntries[row - 1] : nullptr;
}

// Refreshes the shared numbering arrays for the whole list. Run it after the elements change and
// before their rows are filled or drawn, because the readers take the stored positions and never
// compute them.
void NumberCurrentPerPageList() {
  PerPageEditState& s = GetPerPageEditState();
  const PerPageEntryList* list = CurrentPerPageList();
  if (!list || !s.tabPositions || !s.firstPages) return;
  NumberPerPageTabs(*list, Record().PPS_TabPaperSetting, s.tabPositions, s.firstPages, g_explicit);
}

void PerPageTabPositionText(int row, LPWSTR text, int chars) {
  text[0] = 0;
  const PerPageEditState& s = GetPerPageEditState();
  const PerPageEntryList* list = CurrentPerPageList();
  const PerPageEntry* e = PerPageElementOfRow(row);
  // No numbering arrays, no list or a fixed row all leave the text empty, which makes the tab
  // position cell count as empty.
  if (!list || !e || !s.tabPositions) return;
  FormatPerPageTabPosition(s.tabPositions[row - 1], g_explicit[row - 1], PerPageTabPaperOf(*list, *e)->nNumberOfTab,
                           text, chars);
}

HIMAGELIST SetUpPerPageListView(HWND dialog, const PageContext*) {
  HWND lv = ListView(dialog);
  if (!lv) return nullptr;
  // Room for exactly the eight icons added below, with no growth.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 8, 0);
  // The order of these additions defines the image numbers used when rows are drawn, both by the
  // constants at the top and by PerPageRowImage and PerPageFixedRowImage.
  for (int id : {453, 454, 456, 1122, 1123}) ImageList_AddIcon(images, ResIcon(id));
  ImageList_AddIcon(images, LoadIconW(nullptr, IDI_WARNING));
  ImageList_AddIcon(images, ResIcon(1139));
  ImageList_AddIcon(images, ResIcon(1140));
  SendMessageW(lv, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  HDC dc = GetDC(lv);
  // The titles are measured in the list view's own font; the DC starts with a different one and
  // the widths would not fit.
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(lv, WM_GETFONT, 0, 0)));
  int column = 0;
  for (int i = 0; i < kPerPageColumnCount; ++i) {
    // A hidden column keeps -1. Shown columns are numbered without gaps, so if table column 2 is
    // hidden, column 3 becomes list-view column 2.
    g_columnOf[i] = -1;
    if (!IsPerPageColumnShown(Record(), i)) continue;
    LPCWSTR title = Text(kPerPageColumns[i].key);
    SIZE extent{};
    GetTextExtentPoint32W(dc, title, lstrlenW(title), &extent);
    // The title's width plus a fifth, rounded, plus 10 pixels: a title of 50 pixels gives 70. The
    // number and feed-direction columns get 20 more, the latter because an icon is drawn before
    // its text.
    int width = static_cast<int>(std::floor(extent.cx * 1.2 + 0.5)) + 10;
    if (kPerPageColumns[i].kind == kPerPageKindNumber || kPerPageColumns[i].kind == kPerPageKindFeedDirection)
      width += 20;
    LVCOLUMNW c{};
    c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    c.fmt = LVCFMT_LEFT;
    c.cx = width;
    c.pszText = const_cast<LPWSTR>(title);
    c.iSubItem = column;
    SendMessageW(lv, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
    g_columnOf[i] = column++;
  }
  SelectObject(dc, oldFont);
  ReleaseDC(lv, dc);
  // Takes the button style off the header so its titles cannot be clicked.
  if (HWND header = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0)))
    SetWindowLongW(header, GWL_STYLE, GetWindowLongW(header, GWL_STYLE) & ~static_cast<LONG>(kHeaderButtons));
  return images;
}

// Stores the element's address in the row, so the element must stay where it is while the row
// exists. When the list's array moves, the rows have to be filled again.
void InsertPerPageListViewRow(HWND lv, int row, PerPageEntry* e) {
  if (!lv || !e) return;
  InsertRow(lv, row, e->szPageRange, reinterpret_cast<LPARAM>(e));
  int column = 1;
  for (int i = 1; i < kPerPageColumnCount; ++i) {
    if (g_columnOf[i] < 0) continue;
    WCHAR text[320];
    ElementCell(row, *e, kPerPageColumns[i].kind, text, 320);
    // A cell with nothing to show is skipped: the following values move one column left.
    if (!text[0]) continue;
    SetCell(lv, row, column++, text);
  }
}

void FillPerPageListViewRows(HWND dialog, const PageContext* context) {
  HWND lv = ListView(dialog);
  PerPageEntryList* list = CurrentPerPageList();
  // Redrawing is off while the rows are replaced, which avoids flicker and repeated painting. It
  // must be switched on again at the end, followed by an invalidate, or the control would stay
  // unpainted.
  SendMessageW(lv, WM_SETREDRAW, FALSE, 0);
  SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0);
  FixedRow(lv, context, 0, ViewLabel(0));
  const int count = list ? static_cast<int>(list->nCount) : 0;
  for (int n = 1; n <= count; ++n) InsertPerPageListViewRow(lv, n, &list->pEntries[n - 1]);
  // The closing row lands at count + 1, the row PerPageLastRow reports. IsPerPageElementRow
  // depends on this layout.
  FixedRow(lv, context, count + 1, ViewLabel(1));
  SendMessageW(lv, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(lv, nullptr, TRUE);
}

// Changing the item state makes the list view notify its parent, so a caller that does not want
// this handled as a user's choice sets inRowChange first, as RebuildPerPageListViewRow does.
void SelectPerPageListViewRow(HWND dialog, int row) {
  HWND lv = ListView(dialog);
  ListView_SetItemState(lv, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SendMessageW(lv, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void RebuildPerPageListViewRow(HWND dialog, int row, BOOL select) {
  PerPageEntry* e = PerPageElementOfRow(row);
  if (!e) return;
  PerPageEditState& s = GetPerPageEditState();
  HWND lv = ListView(dialog);
  // The old value is put back instead of FALSE, so a caller that already set the flag keeps it.
  // inRowChange below is treated the same way.
  const BOOL updating = s.updating;
  s.updating = TRUE;
  // Inserts the new row before deleting the old one, so no cell text of the old row survives. For
  // row 2 the new row goes in at 2, the old one moves to 3 and is deleted there. The list has one
  // row too many in between, while `updating` is set.
  InsertPerPageListViewRow(lv, row, e);
  SendMessageW(lv, LVM_DELETEITEM, static_cast<WPARAM>(row + 1), 0);
  s.updating = updating;
  if (select) {
    const BOOL guard = s.inRowChange;
    s.inRowChange = TRUE;
    SelectPerPageListViewRow(dialog, row);
    s.inRowChange = guard;
  }
}

void DrawPerPageRow(HWND dialog, const DRAWITEMSTRUCT* item, const PageContext* context) {
  if (!item) return;
  HWND lv = item->hwndItem ? item->hwndItem : ListView(dialog);
  const int row = static_cast<int>(item->itemID);
  HDC dc = item->hDC;
  const BOOL element = IsPerPageElementRow(row);
  // Only element rows carry an entry address in itemData; on a fixed row it is an image number and
  // must not be followed. From here on a null e means a fixed row.
  const PerPageEntry* e = element ? reinterpret_cast<const PerPageEntry*>(item->itemData) : nullptr;
  COLORREF back, fore;
  // Disabled is tested before selected, so a selected row in a disabled list is drawn grey.
  if (item->itemState & ODS_DISABLED) {
    back = GetSysColor(COLOR_BTNFACE), fore = GetSysColor(COLOR_GRAYTEXT);
  } else if (item->itemState & ODS_SELECTED) {
    back = GetSysColor(COLOR_HIGHLIGHT), fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else {
    const COLORREF own = static_cast<COLORREF>(SendMessageW(lv, LVM_GETTEXTBKCOLOR, 0, 0));
    // CLR_NONE means the list view has no text background of its own and cannot be used for a
    // brush, so the window colour replaces it.
    back = own == CLR_NONE ? GetSysColor(COLOR_WINDOW) : own, fore = GetSysColor(COLOR_WINDOWTEXT);
  }
  RECT full = item->rcItem;
  RECT client{};
  GetClientRect(lv, &client);
  // Extends the row to the right edge of the client area, so background and focus frame do not
  // stop at the last column.
  full.right = client.right > full.right ? client.right : full.right;
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &full, brush);
  const COLORREF oldText = SetTextColor(dc, fore);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  HFONT italic = nullptr;
  HGDIOBJ oldFont = nullptr;
  // Fixed rows are set apart by an italic font whose height follows the row: a row 18 pixels high
  // gives 14. Weight, underline, strikeout, character set and pitch are taken from the DC's
  // current font.
  if (!element) {
    LOGFONTW current{}, gui{};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof current, &current);
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    gui.lfItalic = 1;
    gui.lfHeight = (item->rcItem.bottom - item->rcItem.top) - 4;
    gui.lfWeight = current.lfWeight, gui.lfUnderline = current.lfUnderline, gui.lfStrikeOut = current.lfStrikeOut;
    gui.lfCharSet = current.lfCharSet, gui.lfPitchAndFamily = current.lfPitchAndFamily;
    italic = CreateFontIndirectW(&gui);
    oldFont = SelectObject(dc, italic);
  }
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(lv, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  const DocDMode* doc = GetDocDMode(const_cast<PageContext*>(context));
  const int duplex = doc ? doc->nDuplex : 0;
  const int columns = static_cast<int>(
      SendMessageW(reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0));
  // Runs at least once, so column 0 is drawn even if the header reports no columns.
  for (int c = 0; c < (columns > 0 ? columns : 1); ++c) {
    RECT cell{};
    // The message reads its input from the rectangle it fills: top holds the column and left the
    // kind of rectangle wanted.
    cell.top = c;
    cell.left = LVIR_BOUNDS;
    SendMessageW(lv, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    if (c == 0) {
      RECT label{};
      label.left = LVIR_LABEL;
      SendMessageW(lv, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label));
      cell.right = label.right > cell.left ? label.right : cell.right;
      // For column 0 the bounds cover the whole row, so the right edge is set from the column's
      // width. Otherwise its text could run into the next columns.
      if (c + 1 < columns) cell.right = cell.left + static_cast<int>(SendMessageW(lv, LVM_GETCOLUMNWIDTH, 0, 0));
    }
    WCHAR text[320] = {};
    LVITEMW get{};
    get.iSubItem = c;
    get.pszText = text;
    get.cchTextMax = 320;
    SendMessageW(lv, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&get));
    int x = cell.left + 3;
    if (c == 0) {
      // Centres the 16 pixel icons in the row: in a row of 20 they start 2 pixels down.
      const int top = cell.top + ((cell.bottom - cell.top) - 16) / 2;
      if (e) {
        // The warning mark and the row image have fixed places, 3 and 19 pixels in, and the text
        // starts at 36 even when either is missing, so all element texts line up. Fixed rows have
        // one image and start their text at 20.
        if (e->wConflictMark) ImageList_Draw(images, kWarningImage, dc, cell.left + 3, top, ILD_TRANSPARENT);
        const int image = PerPageRowImage(*e, duplex);
        if (image >= 0) ImageList_Draw(images, image, dc, cell.left + 19, top, ILD_TRANSPARENT);
        x = cell.left + 35 + 1;
      } else {
        ImageList_Draw(images, PerPageFixedRowImage(duplex), dc, cell.left + 3, top, ILD_TRANSPARENT);
        x = cell.left + 19 + 1;
      }
    } else {
      // The feed-direction column shows its icon before the text.
      int feedColumn = -1;
      // Looked up through g_columnOf because hidden columns shift the numbers. If the column is
      // hidden, feedColumn is -1 and matches no c.
      for (int i = 0; i < kPerPageColumnCount; ++i)
        if (kPerPageColumns[i].kind == kPerPageKindFeedDirection) feedColumn = g_columnOf[i];
      if (c == feedColumn) {
        LONG value = -1;
        if (!e && doc) value = doc->nFeedDirection;
        else if (e && e->nTabOutPaperSize) value = e->nFeedDirection;
        const int image = value == 1 ? kFeedLongImage : value == 2 ? kFeedShortImage : -1;
        if (image >= 0) ImageList_Draw(images, image, dc, cell.left + 3, cell.top + 1, ILD_TRANSPARENT);
        x += 16;
      }
    }
    RECT clip = cell;
    clip.left = x;
    ExtTextOutW(dc, x, cell.top + 2, ETO_CLIPPED, &clip, text, static_cast<UINT>(lstrlenW(text)), nullptr);
  }
  // Drawn after the cells, so nothing paints over the frame.
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &full);
  // The row's own font returns to the DC first, since the italic one cannot be deleted while
  // selected.
  if (oldFont) SelectObject(dc, oldFont);
  if (italic) DeleteObject(italic);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  DeleteObject(brush);
}

void FillPerPageItemList(HWND dialog, BOOL keepSelection) {
  const PerPageEditState& s = GetPerPageEditState();
  const LRESULT kept = SendDlgItemMessageW(dialog, kPerPageItemList, LB_GETCURSEL, 0, 0);
  // Works on a copy, so that showing the defaults for a refused entry leaves the edit buffer
  // untouched.
  PerPageEntry shown = s.editBuffer;
  if (PerPageState().entryRefused) GetDefaultPerPageElement(&shown);
  HWND box = GetDlgItem(dialog, kPerPageItemList);
  SendMessageW(box, WM_SETREDRAW, FALSE, 0);
  SendMessageW(box, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < kPerPageItemCount; ++i) {
    WCHAR value[160];
    if (!ItemLine(nullptr, shown, kPerPageItems[i].kind, value, 160)) continue;
    WCHAR line[260];
    // The label may use 200 of the 260 characters, which leaves room for the tab and at least 59
    // characters of value behind it.
    lstrcpynW(line, Text(kPerPageItems[i].key), 200);
    const int at = lstrlenW(line);
    line[at] = u'\t';
    lstrcpynW(line + at + 1, value, 260 - at - 1);
    const LRESULT index = SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    // The item's place in kPerPageItems is kept as data because left-out items make list positions
    // and table positions differ. SelectedPerPageItemKind turns it back into a kind.
    SendMessageW(box, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(i));
  }
  const LRESULT count = SendMessageW(box, LB_GETCOUNT, 0, 0);
  // The former position is kept only if it still exists in the shorter or longer new list;
  // otherwise the first item is selected.
  const LRESULT select = keepSelection && kept != LB_ERR && kept < count ? kept : 0;
  if (count > 0) SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
  SendMessageW(box, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(box, nullptr, TRUE);
}

// Gives 0 when nothing is selected or the item data is out of range. The range test also catches
// the -1 that the list box returns on an error.
LONG SelectedPerPageItemKind(HWND dialog) {
  const LRESULT i = SendDlgItemMessageW(dialog, kPerPageItemList, LB_GETCURSEL, 0, 0);
  if (i == LB_ERR) return 0;
  const LRESULT item = SendDlgItemMessageW(dialog, kPerPageItemList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
  return item >= 0 && item < kPerPageItemCount ? kPerPageItems[item].kind : 0;
}

// Depends on the item list's selection, so that list must be filled and selected first. The
// entries come from the sheet's profiles, its entry papers or the option list of the kind, and the
// edit buffer's value is selected at the end.
void FillPerPageValueCombo(HWND dialog, const PageContext* context) {
  const LONG kind = SelectedPerPageItemKind(dialog);
  const FeatureRecord& r = Record();
  HWND combo = GetDlgItem(dialog, kPerPageValueCombo);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  SheetUiState* ui = Ui(context);
  const PerPageEditState& s = GetPerPageEditState();
  // Each entry keeps the address of its row, so the tables must outlive the entries.
  // SelectPerPageValue casts that address by the item's kind, so both functions must agree on
  // which row type a kind uses.
  auto add = [&](const void* row, LPCWSTR name) {
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
  };
  if (kind == kPerPageKindProfile) {
    const OptionDisplayTable* none = FindOptionDisplayTable("PerPageListPaperProFile");
    // The row for no profile has to come first: SelectPerPageValue treats position 0 as the entry
    // for value 0 and compares profile numbers only from position 1 on.
    if (none && OptionTableRowCount(*none)) add(OptionTableRow(*none, 0), OptionRowName(OptionTableRow(*none, 0)));
    if (ui)
      for (int i = 1; i <= ui->paperProfiles.nCount && i < kPaperProfileRows; ++i)
        add(&ui->paperProfiles.rows[i], ui->paperProfiles.rows[i].profile.szPPFName);
  } else if (kind == kPerPageKindEntryPaper) {
    if (ui) {
      const DocDMode* doc = GetDocDMode(const_cast<PageContext*>(context));
      // "Same tray" is not a real tray, so it is replaced by the document's source before the
      // papers are matched against it.
      const LONG tray = s.editBuffer.nPaperSource == kPerPageSameTray && doc ? doc->nDefaultSource
                                                                               : s.editBuffer.nPaperSource;
      // Row 0 is offered whatever the tray is. The papers after it are filtered: one is added only
      // if its tray list, which ends at the first zero, contains the tray.
      add(&ui->entryPapers.rows[0], ui->entryPapers.rows[0].szName);
      for (int i = 1; i <= ui->entryPapers.nCount && i < kEntryPaperRows; ++i) {
        const DeviceEntryPaper& paper = ui->entryPapers.rows[i];
        BOOL inTray = FALSE;
        for (int t = 0; t < kEntryPaperTrays && paper.trays[t]; ++t) inTray |= paper.trays[t] == tray;
        if (inTray) add(&paper, paper.szName);
      }
    }
  } else if (OptionEntry* list = PerPageItemOptions(r, kind)) {
    for (int i = 0; OptionEntry* row = OptionRowAt(list, i); ++i) add(row, OptionRowDisplayName(row));
  }
  SelectPerPageValue(dialog);
}

void SelectPerPageValue(HWND dialog) {
  const LONG kind = SelectedPerPageItemKind(dialog);
  const PerPageEditState& s = GetPerPageEditState();
  HWND combo = GetDlgItem(dialog, kPerPageValueCombo);
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  // If no entry matches, -1 reaches CB_SETCURSEL and clears the selection instead of showing a
  // wrong value.
  LRESULT chosen = -1;
  for (LRESULT i = 0; i < count && chosen < 0; ++i) {
    const auto* row = reinterpret_cast<const BYTE*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    if (!row) continue;
    if (kind == kPerPageKindProfile || kind == kPerPageKindEntryPaper) {
      // The "none" row first, then the rows by their place in the sheet's table.
      if (i == 0 ? PerPageItemValue(s.editBuffer, kind) == 0 : false) chosen = i;
      if (kind == kPerPageKindProfile && i > 0 &&
          reinterpret_cast<const DevicePaperProfile*>(row)->profile.nPPFIndex == s.editBuffer.nTabPaperProfile)
        chosen = i;
      // Compares the paper's id, not the entry's position, because filtering by tray leaves gaps
      // between the two.
      if (kind == kPerPageKindEntryPaper && i > 0 &&
          reinterpret_cast<const DeviceEntryPaper*>(row)->nId == s.editBuffer.nTabEntryPaperTray)
        chosen = i;
    } else if (reinterpret_cast<const OptionEntry*>(row)->value == PerPageItemValue(s.editBuffer, kind)) {
      chosen = i;
    }
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// Rewrites the rows of the shared "PerPageTabPosition" table in place before filling the combo, so
// it has to run again whenever the element's tab paper changes.
void FillPerPageTabPositionCombo(HWND dialog) {
  PerPageEditState& s = GetPerPageEditState();
  const PerPageEntryList* list = CurrentPerPageList();
  const OptionDisplayTable* table = FindOptionDisplayTable("PerPageTabPosition");
  HWND combo = GetDlgItem(dialog, kPerPageTabPositionCombo);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  if (!table || !OptionTableRowCount(*table)) return;
  // Five tabs are assumed while there is no current list.
  const int32_t tabs = list ? PerPageTabPaperOf(*list, s.editBuffer)->nNumberOfTab : 5;
  // The rows behind "TabContinue": one per position of the element's tab paper.
  for (DWORD i = 1; i + 1 < table->capacity; ++i) {
    OptionEntry* row = reinterpret_cast<OptionEntry*>(table->rows + i * table->rowSize);
    // Clears rows left from a paper with more tabs: going from eight tabs to five empties rows 6
    // to 8. The row size is restored after the memset.
    if (static_cast<int32_t>(i) > tabs) {
      std::memset(row, 0, table->rowSize);
      row->rowSize = static_cast<LONG>(table->rowSize);
      continue;
    }
    row->rowSize = static_cast<LONG>(table->rowSize);
    lstrcpynA(row->key, "DATASET", sizeof row->key);
    row->value = static_cast<LONG>(i);
    const QxvFormatArg args[] = {QxvArg(static_cast<int>(i)), QxvArg(static_cast<int>(tabs))};
    // With five tabs the third row gets value 3 and the name "3/5".
    QxvCheckedFormatW(OptionRowName(row), OPTION_NAME_CHARS, u"%d/%d", args, 2);
  }
  // A position the new paper does not have is replaced by the default. This changes the edit
  // buffer, so filling the combo can alter the element being edited.
  if (s.editBuffer.nTabPosition > tabs) {
    PerPageEntry defaults;
    GetDefaultPerPageElement(&defaults);
    s.editBuffer.nTabPosition = defaults.nTabPosition;
  }
  OptionEntry* rows = OptionTableRow(*table, 0);
  for (int i = 0; OptionEntry* row = OptionRowAt(rows, i); ++i) {
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OptionRowDisplayName(row)));
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
  }
  SelectOptionComboValue(dialog, kPerPageTabPositionCombo, s.editBuffer.nTabPosition);
}

void FillPerPageListCombo(HWND dialog, const PageContext* context) {
  const OptionDisplayTable* table = FindOptionDisplayTable("PerPageSetting");
  HWND combo = GetDlgItem(dialog, kPerPageListCombo);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  if (!table || !OptionTableRowCount(*table)) return;
  const PerPageEditState& s = GetPerPageEditState();
  OptionEntry* rows = OptionTableRow(*table, 0);
  for (int i = 0; OptionEntry* row = OptionRowAt(rows, i); ++i) {
    const LONG n = row->value;
    // Row values count lists from 1 while the working slots count from 0. A value outside the
    // range or an empty slot falls back to the row's own name.
    const PerPageEntryList* list = n >= 1 && n <= kPerPageEditLists ? s.working[n - 1] : nullptr;
    LPCWSTR name = list && list->szListName[0] ? list->szListName : OptionRowDisplayName(row);
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
  }
  const DocDMode* doc = GetDocDMode(const_cast<PageContext*>(context));
  // Without a document the combo is filled but nothing is selected.
  if (doc) SelectOptionComboValue(dialog, kPerPageListCombo, doc->CoverMFP_nPerPageList);
}

void DrawPerPageComboItem(HWND dialog, const DRAWITEMSTRUCT* item) {
  if (!item) return;
  // This combo's entries are plain option rows, so the shared drawing handles them fully,
  // background included.
  if (item->CtlID == kPerPageTabPositionCombo) {
    DrawOptionRowItem(item);
    return;
  }
  FillItemBackground(item, 0);
  // An item number of -1 means the combo has no entry to draw; only background and focus frame are
  // painted then.
  if (item->itemID != static_cast<UINT>(-1)) {
    // The entries keep no texts of their own: each row carries its name after its head.
    const auto* row = reinterpret_cast<const OptionEntry*>(item->itemData);
    LPCWSTR text = OptionRowDisplayName(row);
    const LONG kind = SelectedPerPageItemKind(dialog);
    if (item->CtlID == kPerPageListCombo) {
      const PerPageEditState& s = GetPerPageEditState();
      const LONG n = row ? row->value : 0;
      const PerPageEntryList* list = n >= 1 && n <= kPerPageEditLists ? s.working[n - 1] : nullptr;
      if (list && list->szListName[0]) text = list->szListName;
      // A list whose elements carry marks shows its icon.
      DrawItemIconAndText(item, row && row->iconShown ? (row->iconId ? row->iconId : OPTION_ICON_WARNING) : 0, text);
    } else if (row && row->iconShown) {
      // A marked row shows its mark even in the feed-direction list, because this test comes
      // before the direction icons. Without an icon id the warning icon is used.
      DrawItemIconAndText(item, row->iconId ? static_cast<int>(row->iconId & 0xFFFF) : OPTION_ICON_WARNING, text);
    } else if (kind == kPerPageKindFeedDirection && row && (row->value == 1 || row->value == 2)) {
      // The same icons as in the list view: 1140 for value 1 and 1139 for value 2. They come from
      // the image resource module, which is why this call takes an instance.
      DrawItemModuleIconAndText(item, row->value == 1 ? 1140 : 1139, text, GetImgResInst());
    } else {
      DrawItemIconAndText(item, 0, text);
    }
  }
  if (item->itemState & ODS_FOCUS) DrawItemFocusFrame(item, 0);
}

void DrawPerPagePreview(HWND dialog, const DRAWITEMSTRUCT* item, const PageContext* context) {
  if (!item) return;
  const PerPageEditState& s = GetPerPageEditState();
  const RECT& area = item->rcItem;
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return;
  // Everything is composed in a memory bitmap and copied once at the end, so the user does not see
  // the background, picture and caption being drawn in turn.
  HDC memory = CreateCompatibleDC(item->hDC);
  HBITMAP canvas = CreateCompatibleBitmap(item->hDC, width, height);
  HGDIOBJ oldCanvas = SelectObject(memory, canvas);
  const RECT local = {0, 0, width, height};
  Tile(memory, local, 1012);
  const int row = s.currentRow;
  // Used only to tell an element row from a fixed one. The drawing reads the edit buffer, so the
  // preview follows edits before they are stored in the list.
  const PerPageEntry* element = PerPageElementOfRow(row);
  const PerPageEntryList* list = CurrentPerPageList();
  const DocDMode* doc = GetDocDMode(const_cast<PageContext*>(context));
  const int rows = static_cast<int>(SendDlgItemMessageW(dialog, kPerPageListView, LVM_GETITEMCOUNT, 0, 0));
  // More than two rows means at least one element besides the two fixed rows. A non-null element
  // also implies a current list, which the tab branch relies on when it uses *list.
  const BOOL tabPicture = element && s.editBuffer.bEntrySet && rows > 2;
  if (tabPicture) {
    const BOOL blank = s.editBuffer.nPrintType == kPerPagePrintBlank || s.editBuffer.nPrintType == kPerPagePrintBlankFront;
    const int image = blank ? 1120 : 1121;
    // The first call only measures; the second draws at the position worked out from that size.
    const SIZE size = DrawMasked(memory, image, 1016, 0, 0, TRUE);
    const int left = (width - size.cx) / 2;
    // Centred in the height less 8 pixels, then moved down by 24. A picture 200 high in an area of
    // 300 starts at 46 + 24 = 70.
    const int top = (height - size.cy - 8) / 2 + 24;
    DrawMasked(memory, image, 1016, left, top, FALSE);
    const TabPaperSetting* paper = PerPageTabPaperOf(*list, s.editBuffer);
    // The tab area is given relative to the picture's corner, 81 by 157 pixels, and fits the
    // artwork of these bitmaps. Replacing them means adjusting these offsets.
    const RECT strip = {left + 105, top + 3, left + 186, top + 160};
    DrawPerPageTab(memory, strip, TabPaperLength(paper->nPaperSize, nullptr, 0), *paper, s.editBuffer);
  } else if (doc) {
    // The document as this row prints it, drawn from a copy: the document stays as it is.
    DocDMode drawn;
    BOOL blank = FALSE;
    // The copy receives the element's settings, and `blank` reports whether the page is empty; it
    // is passed on inverted below. Fixed rows show the document unchanged.
    if (element) PerPagePreviewDocument(*doc, s.editBuffer, &drawn, &blank);
    else std::memcpy(&drawn, doc, sizeof drawn);
    DrawPagePreviewToDc(&drawn, memory, &local, context, !blank, nullptr);
  }
  // Drawn last so the text lies on top of the picture.
  DrawCaption(memory, local, element ? &s.editBuffer : nullptr, list, tabPicture, row);
  BitBlt(item->hDC, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
  // The canvas must be out of the memory DC before it is deleted.
  SelectObject(memory, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(memory);
}
