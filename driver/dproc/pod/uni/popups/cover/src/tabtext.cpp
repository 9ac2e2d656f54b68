// "Dlg_TabTextDetails" (template 141): how the tab text of the current per-page element is laid
// out and coloured, edited in place; Cancel puts the record back as the dialog found it.
#include <cstring>

#include "commctrl.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "modules.h"
#include "optioncombos.h"
#include "optiondisplay.h"
#include "ownerdraw.h"
#include "perpagelists.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "sheetdata.h"
#include "tabdrawing.h"
#include "unitcontrols.h"
#include "winformat.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// Edits the tab text of one per-page element in place, inside the list that the sheet state names
// as current. Element looks the record up again for each command, so no pointer to it is kept
// between messages. Combo choices go through DoConstraints and are taken back if refused; a typed
// size is stored once it is within its limits. The font list hangs on the sheet state and is freed
// by OK and Cancel alike, and Cancel also copies g_saved over the text fields. The picture is
// drawn from the same record, so a change ends by invalidating it.
constexpr LONG kDialogId = 141;
constexpr int kOrientation = 1664, kPositionV = 1665, kPositionH = 1004, kFace = 1669, kStyle = 1671, kColour = 3295;
constexpr int kSize = 1672, kSizeUpDown = 1673, kPicture = 1661, kTabPosition = 1676;

const DWORD kHelp[] = {1662, 3610, 1663, 3620, 1664, 3620, 1666, 3630, 1665, 3630, 1641, 3640, 1004, 3640,
                       1667, 3650, 1668, 3660, 1669, 3660, 1670, 3670, 1671, 3670, 3294, 3670, 3295, 3670,
                       1644, 3680, 1672, 3680, 1673, 3680, IDC_DEFAULT, 9510, 1235, DWORD(-1), 1069, DWORD(-1),
                       0, 0};
// Initialise walks this up to the closing 0, which must stay last. OK and Cancel are absent, so a
// locked dialog can still be closed.
const int kLocked[] = {1662, 1663, 1664, 1666, 1665, 1641, 1004, 1667, 1668, 1669, 1670,
                       1671, 3294, 3295, 1644, 1672, 1673, IDC_DEFAULT, 0};
const PopupTraceControl kTrace[] = {{1662, 5}, {1663, 2}, {1666, 2}, {1641, 2}, {1667, 5}, {1668, 2}, {1670, 2},
                                    {1644, 2}, {1, 1},    {2, 1},    {IDC_DEFAULT, 1}, {9, 1}, {0, 0}};

// The colour swatches by colour (0x00BBGGRR).
struct Swatch {
  COLORREF colour;
  int bitmap;
};
// DrawColourItem looks a row's value up here. A colour without an entry is listed by its name,
// with no swatch.
constexpr Swatch kSwatches[] = {
    {0x000000, 1124}, {0xC0C0C0, 1136}, {0x808080, 1127}, {0x000080, 1131}, {0x0000FF, 1135},
    {0x800080, 1134}, {0xFF00FF, 1130}, {0x008000, 1128}, {0x00FF00, 1129}, {0x008080, 1133},
    {0x00FFFF, 1138}, {0x800000, 1132}, {0xFF0000, 1125}, {0x808000, 1137}, {0xFFFF00, 1126},
};

// Stands in for the element when the list is missing or empty, so that handlers have a record to
// read and write. What is written here reaches no list.
PerPageEntry g_none{};
// Cancel restores just these bytes, so a field that the dialog changes can be undone only if it
// lies within them.
BYTE g_saved[kPerPageTabTextBytes];

FeatureRecord& Record() {
  static FeatureRecord none{};
  return DialogRecord() ? *const_cast<FeatureRecord*>(DialogRecord()) : none;
}

// Null until Initialise has stored the pointer, which is why the notify and drawing branches test
// it.
PageContext* Context(HWND dialog) { return reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

PerPageEntryList* EditedList(PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || ui->nCurrentPerPageList < 0 || ui->nCurrentPerPageList >= kSheetPerPageListCount) return nullptr;
  return ui->pPerPageWorkingLists[ui->nCurrentPerPageList];
}

// The element whose row the per-page dialog published, or the list's first.
PerPageEntry& Element(PageContext* context) {
  // The current row is compared with nIndex, which need not equal the place in pEntries. Cancel
  // writes g_saved to whatever this finds, so nCurrentPerPageRow must not change while the dialog
  // is open.
  PerPageEntryList* list = EditedList(context);
  SheetUiState* ui = GetSheetUiState(context);
  if (!list || !list->nCount) return g_none;
  for (uint32_t i = 0; i < list->nCount; ++i)
    if (ui && list->pEntries[i].nIndex == ui->nCurrentPerPageRow) return list->pEntries[i];
  return list->pEntries[0];
}

// Addresses the text fields as one block of bytes within the entry, so that saving and restoring
// take one memcpy each.
BYTE* TabTextOf(PerPageEntry& e) { return reinterpret_cast<BYTE*>(&e) + kPerPageTabTextOffset; }

OptionEntry* TableRows(LPCSTR name) {
  const OptionDisplayTable* t = FindOptionDisplayTable(name);
  return t && OptionTableRowCount(*t) ? OptionTableRow(*t, 0) : nullptr;
}

BOOL VerticalWritingOffered() {
  const LONG language = Record().Country;
  return language == 17 || language == 18 || language == 1028 || language == 2052;
}

CFontNameList* FontList(PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? static_cast<CFontNameList*>(ui->pTabTextFontList) : nullptr;
}

// Clearing the pointer makes the next Initialise build a new list, and it turns a second call into
// a delete of null, which does nothing.
void FreeFontList(PageContext* context) {
  if (SheetUiState* ui = GetSheetUiState(context)) {
    delete static_cast<CFontNameList*>(ui->pTabTextFontList);
    ui->pTabTextFontList = nullptr;
  }
}

// EnumFontFamiliesW calls this for the font families it finds. Skipped faces return 1 as well,
// because 0 would end the enumeration and lose the faces after them.
int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  // TrueType faces that are no device fonts; no "$", "&" or "@" faces.
  if (!(type & TRUETYPE_FONTTYPE) || (type & DEVICE_FONTTYPE)) return 1;
  const WCHAR first = font->lfFaceName[0];
  if (first == u'$' || first == u'&' || first == u'@') return 1;
  reinterpret_cast<CFontNameList*>(data)->AddUnique(font->lfFaceName, *font);
  return 1;
}

void SelectAll(HWND dialog, PageContext* context) {
  const PerPageEntry& e = Element(context);
  SelectOptionComboValue(dialog, kOrientation, e.nTabTextOrientation);
  SelectOptionComboValue(dialog, kPositionV, e.nTabTextPositionV);
  SelectOptionComboValue(dialog, kPositionH, e.nTabTextPositionH);
  SelectOptionComboValue(dialog, kStyle, e.nTabTextFontStyle);
  SelectOptionComboValue(dialog, kColour, e.nTabTextFontColor);
  // The search from -1 starts at the first row. A face that is not in the list gives CB_ERR, which
  // is -1, and CB_SETCURSEL with -1 clears the selection; the element keeps its font name.
  const LRESULT face = SendDlgItemMessageW(dialog, kFace, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(e.szTabTextFontName));
  SendDlgItemMessageW(dialog, kFace, CB_SETCURSEL, static_cast<WPARAM>(face), 0);
}

void ShowSize(HWND dialog, PageContext* context) {
  const LONG low = GetPerPageListCaptionSizeMin(), high = GetPerPageListCaptionSizeMax();
  LONG size = Element(context).nTabTextFontSize;
  size = size < low ? low : size > high ? high : size;
  // With the flag up, the EN_CHANGE branch of Command leaves the up-down alone, and its position
  // is set on the last line here. That branch otherwise treats the number like typed text.
  if (SheetUiState* ui = GetSheetUiState(context)) ui->dwPopupEditFlags |= kPopupSpinnerEcho;
  SetDlgItemInt(dialog, kSize, static_cast<UINT>(size), TRUE);
  SendDlgItemMessageW(dialog, kSizeUpDown, UDM_SETPOS32, 0, size);
}

void Repaint(HWND dialog) {
  InvalidatePreviewPane(dialog);
  InvalidateRect(GetDlgItem(dialog, kPicture), nullptr, FALSE);
}

// The context is stored first, because setting the size further down raises EN_CHANGE while this
// still runs, and the dialog procedure then asks for the context.
void Initialise(HWND dialog, PageContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_TabTextDetails);
  SheetUiState* ui = GetSheetUiState(context);
  // The list is built once and stays on the sheet state until OK or Cancel frees it. Without a
  // sheet state there is nowhere to keep it, and the face combo gets no rows.
  if (ui && !ui->pTabTextFontList) {
    auto* list = new CFontNameList;
    HDC dc = GetDC(dialog);
    EnumFontFamiliesW(dc, nullptr, CollectFace, reinterpret_cast<LPARAM>(list));
    ReleaseDC(dialog, dc);
    ui->pTabTextFontList = list;
  }
  if (ui) ui->dwPopupEditFlags &= ~kPopupSpinnerEcho;
  PerPageEntry& e = Element(context);
  // Filled only if the template has this combo. The table's first entry comes first and then a row
  // for each tab, so row index and tab position agree: with 5 tabs, position 3 selects "3/5". A
  // position beyond the number of tabs, such as 7, selects row 0.
  if (GetDlgItem(dialog, kTabPosition)) {
    const PerPageEntryList* list = EditedList(context);
    const int32_t tabs = list ? PerPageTabPaperOf(*list, e)->nNumberOfTab : 0;
    const OptionEntry* first = OptionRowAt(TableRows("PerPageTabPosition"), 0);
    if (first) SendDlgItemMessageW(dialog, kTabPosition, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OptionRowDisplayName(first)));
    for (int32_t i = 1; i <= tabs; ++i) {
      WCHAR text[16];
      const QxvFormatArg args[] = {QxvArg(static_cast<int>(i)), QxvArg(static_cast<int>(tabs))};
      QxvCheckedFormatW(text, 16, u"%d/%d", args, 2);
      SendDlgItemMessageW(dialog, kTabPosition, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendDlgItemMessageW(dialog, kTabPosition, CB_SETCURSEL, e.nTabPosition > tabs ? 0 : e.nTabPosition, 0);
  }
  FillOptionCombo(dialog, kOrientation, TableRows("TabTextOrientation"));
  if (!VerticalWritingOffered()) {
    // "Tabvertical" (value 2) is for the languages with vertical writing only.
    const LRESULT count = SendDlgItemMessageW(dialog, kOrientation, CB_GETCOUNT, 0, 0);
    // Runs from the last row to the first, because deleting a row shifts the later ones by one and
    // a forward loop would skip the next row.
    for (LRESULT i = count - 1; i >= 0; --i) {
      const auto* row = reinterpret_cast<const OptionEntry*>(
          SendDlgItemMessageW(dialog, kOrientation, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
      if (row && row->value == 2) SendDlgItemMessageW(dialog, kOrientation, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
    }
  }
  FillOptionCombo(dialog, kPositionV, TableRows("TabTextPositionV"));
  FillOptionCombo(dialog, kPositionH, TableRows("TabTextPositionH"));
  if (const CFontNameList* fonts = FontList(context))
    for (const FontNameEntry* f = fonts->Head(); f; f = f->next)
      SendDlgItemMessageW(dialog, kFace, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f->name));
  FillOptionCombo(dialog, kStyle, TableRows("TabTextFontStyle"));
  FillOptionCombo(dialog, kColour, TableRows("TabTextColor"));
  // The combos have to be filled by now, since SelectAll looks the element's values up in their
  // rows.
  SelectAll(dialog, context);
  const LONG low = GetPerPageListCaptionSizeMin(), high = GetPerPageListCaptionSizeMax();
  SendDlgItemMessageW(dialog, kSizeUpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kSize)), 0);
  SendDlgItemMessageW(dialog, kSizeUpDown, UDM_SETBASE, 10, 0);
  SendDlgItemMessageW(dialog, kSizeUpDown, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
  WCHAR digits[16];
  // Takes the limit that is further from 0, a negative one winning a tie: 6 to 72 would give 72
  // and so 2 characters, -10 to 10 would give -10 and so 3.
  const QxvFormatArg big = QxvArg(static_cast<int>(high > -low ? high : low));
  QxvCheckedFormatW(digits, 16, u"%d", &big, 1);
  SendDlgItemMessageW(dialog, kSize, EM_LIMITTEXT, static_cast<WPARAM>(lstrlenW(digits)), 0);
  ShowSize(dialog, context);
  // 3294 goes with the colour combo and is hidden together with it.
  if (Record().PPS_TabTextColor != 1)
    for (int id : {3294, kColour}) ShowDlgItem(dialog, id, FALSE);
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
  // Has to match the copy under IDCANCEL in place and length, and has to be taken before the user
  // can change anything.
  std::memcpy(g_saved, TabTextOf(e), sizeof g_saved);
}

// Maps a combo to the element's field, so that one branch of Command can store, check and take
// back the choice for all five. Null means another control; the face combo is among these because
// its value is text.
int32_t* FieldOf(PerPageEntry& e, int combo) {
  switch (combo) {
    case kOrientation: return &e.nTabTextOrientation;
    case kPositionV: return &e.nTabTextPositionV;
    case kPositionH: return &e.nTabTextPositionH;
    case kStyle: return &e.nTabTextFontStyle;
    case kColour: return &e.nTabTextFontColor;
    default: return nullptr;
  }
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  PerPageEntry& e = Element(context);
  if (code == CBN_SELENDOK) {
    if (int32_t* field = FieldOf(e, id)) {
      const OptionEntry* row = GetSelectedOptionRow(dialog, id);
      if (!row) return TRUE;
      // DoConstraints is given the combo's id and not the value, so the value must be in the
      // element before the call. The old one is kept for the answers 100 and 101, which refuse the
      // change.
      const int32_t kept = *field;
      *field = row->value;
      const LONG answer = DoConstraints(0, dialog, nullptr, id, -1, 0);
      if (answer == 100 || answer == 101) {
        *field = kept;
        SelectOptionComboValue(dialog, id, kept);
      }
      DispHintControl(dialog, context, kDialogId);
      Repaint(dialog);
      return TRUE;
    }
    if (id == kFace) {
      WCHAR kept[32];
      std::memcpy(kept, e.szTabTextFontName, sizeof kept);
      const LRESULT at = SendDlgItemMessageW(dialog, kFace, CB_GETCURSEL, 0, 0);
      WCHAR face[80] = {};
      if (at >= 0) SendDlgItemMessageW(dialog, kFace, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(face));
      // Copies at most 31 characters and a terminator, the same 32 places that kept covers. With
      // no row selected, face is still empty and an empty name is stored.
      lstrcpynW(e.szTabTextFontName, face, 32);
      const LONG answer = DoConstraints(0, dialog, nullptr, kFace, -1, 0);
      if (answer == 100 || answer == 101) {
        std::memcpy(e.szTabTextFontName, kept, sizeof kept);
        // All combos are selected again from the element, which also brings the old face back into
        // view.
        SelectAll(dialog, context);
      }
      DispHintControl(dialog, context, kDialogId);
      Repaint(dialog);
      return TRUE;
    }
    return FALSE;
  }
  if (id == kSize && code == EN_CHANGE) {
    WCHAR text[32] = {};
    GetDlgItemTextW(dialog, kSize, text, 32);
    TrimEditToNumber(dialog, kSize, text, FALSE, FALSE);
    // Read a second time, so that the number is taken from what TrimEditToNumber left in the edit.
    // Empty text ends here: the user may be about to type a new number, and the element keeps its
    // size.
    GetDlgItemTextW(dialog, kSize, text, 32);
    if (!text[0]) return TRUE;
    LONG value = 0;
    // The bound is tested before each multiplication, so the value stays below 1000000 however
    // long the text is.
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9' && value < 100000; ++p) value = value * 10 + (*p - u'0');
    SheetUiState* ui = GetSheetUiState(context);
    // The flag is up when an up-down step or ShowSize wrote the text. It is used up here; typed
    // text comes without it and moves the up-down along.
    if (ui && (ui->dwPopupEditFlags & kPopupSpinnerEcho)) ui->dwPopupEditFlags &= ~kPopupSpinnerEcho;
    else SendDlgItemMessageW(dialog, kSizeUpDown, UDM_SETPOS32, 0, value);
    // A number outside the limits, such as the first digit of a longer one, stays in the edit
    // without being stored. OK refuses it if it is still there.
    if (value >= GetPerPageListCaptionSizeMin() && value <= GetPerPageListCaptionSizeMax()) e.nTabTextFontSize = value;
    InvalidateRect(GetDlgItem(dialog, kPicture), nullptr, FALSE);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDOK: {
      const LONG low = GetPerPageListCaptionSizeMin(), high = GetPerPageListCaptionSizeMax();
      WCHAR text[32] = {};
      GetDlgItemTextW(dialog, kSize, text, 32);
      LONG value = 0;
      // Stricter than the EN_CHANGE branch, which stops at the first character that is no digit
      // and uses what came before. Here empty text or one such character refuses the whole number,
      // the element is left alone and the dialog stays open.
      BOOL number = text[0] != 0;
      for (const WCHAR* p = text; *p && number; ++p) {
        if (*p < u'0' || *p > u'9' || value > 100000) number = FALSE;
        else value = value * 10 + (*p - u'0');
      }
      if (!number || value < low || value > high) {
        ShowTableMessageBox(dialog, 1, 2, 64, MB_ICONWARNING, static_cast<int>(low), static_cast<int>(high));
        SetFocus(GetDlgItem(dialog, kSize));
        return TRUE;
      }
      e.nTabTextFontSize = value;
      FreeFontList(context);
      EndDialog(dialog, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      std::memcpy(TabTextOf(e), g_saved, sizeof g_saved);
      FreeFontList(context);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case IDC_DEFAULT:
      FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
      e.nTabTextOrientation = 0;
      e.nTabTextPositionV = 1;
      e.nTabTextPositionH = 1;
      lstrcpynW(e.szTabTextFontName, GetDefaultTabTextFaceName(), 32);
      e.nTabTextFontStyle = 0;
      e.nTabTextFontSize = 12;
      e.nTabTextFontColor = 0;
      e.nRealTabPos = 1;
      // The constraints run on the new values first; SelectAll and ShowSize then show the element
      // as they leave it.
      DoConstraints(0, dialog, nullptr, 0, -1, 0);
      DispHintControl(dialog, context, kDialogId);
      SelectAll(dialog, context);
      ShowSize(dialog, context);
      Repaint(dialog);
      return TRUE;
    default: return FALSE;
  }
}

void DrawColourItem(const DRAWITEMSTRUCT* item) {
  FillItemBackground(item, 0);
  // An itemID of -1 means that there is no row to draw, as in an empty combo. Only the background
  // and a focus frame are drawn then, and itemData is not used.
  if (item->itemID != static_cast<UINT>(-1)) {
    const auto* row = reinterpret_cast<const OptionEntry*>(item->itemData);
    int bitmap = 0;
    for (const Swatch& s : kSwatches)
      if (row && static_cast<COLORREF>(row->value) == s.colour) bitmap = s.bitmap;
    const RECT& r = item->rcItem;
    // Centres the swatch, which is 16 high: a row of 20 leaves 2 above and 2 below. It covers 2 to
    // 18 across, so the name at 22 stands 4 to its right.
    const int top = r.top + ((r.bottom - r.top) - 16) / 2;
    if (bitmap) {
      HBITMAP image = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(bitmap));
      HBITMAP mask = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(1063));
      HDC source = CreateCompatibleDC(item->hDC);
      if (image && mask) {
        HGDIOBJ old = SelectObject(source, mask);
        // ANDing the mask clears the swatch's place and the XOR then puts its colours there, so
        // the two steps cannot change places.
        BitBlt(item->hDC, r.left + 2, top, 16, 16, source, 0, 0, SRCAND);
        SelectObject(source, image);
        BitBlt(item->hDC, r.left + 2, top, 16, 16, source, 0, 0, SRCINVERT);
        SelectObject(source, old);
      }
      DeleteDC(source);
      if (image) DeleteObject(image);
      if (mask) DeleteObject(mask);
    }
    // The selected state is tested before the disabled one, so a row that is both gets the
    // highlight text colour to go with its background.
    const COLORREF colour = GetSysColor((item->itemState & ODS_SELECTED)   ? COLOR_HIGHLIGHTTEXT
                                        : (item->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                                           : COLOR_WINDOWTEXT);
    const COLORREF old = SetTextColor(item->hDC, colour);
    const int mode = SetBkMode(item->hDC, TRANSPARENT);
    LPCWSTR name = OptionRowDisplayName(row);
    TextOutW(item->hDC, r.left + 22, r.top + 2, name, lstrlenW(name));
    // The DC is lent by the control, so its background mode and text colour go back to what they
    // were.
    SetBkMode(item->hDC, mode);
    SetTextColor(item->hDC, old);
  }
  if (item->itemState & ODS_FOCUS) DrawItemFocusFrame(item, 0);
}

// Draws off screen and copies the result over in one step, so the picture does not flicker while a
// size is typed. Without a list the paper stays zeroed and the drawing goes on with that.
void DrawPreview(HWND dialog, const DRAWITEMSTRUCT* item, PageContext* context) {
  const RECT& area = item->rcItem;
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return;
  HDC memory = CreateCompatibleDC(item->hDC);
  HBITMAP canvas = CreateCompatibleBitmap(item->hDC, width, height);
  HGDIOBJ oldCanvas = SelectObject(memory, canvas);
  RECT local = {0, 0, width, height};
  FillRect(memory, &local, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawSunkenFrame(memory, &local);
  // The font belongs to the dialog, so it is selected out at the end but not deleted.
  HGDIOBJ oldFont = SelectObject(memory, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  SetBkMode(memory, TRANSPARENT);
  // A tenth of the height in whole numbers: 200 gives 20, so the two text lines stand at 8 and 28
  // and the pictures start at 48.
  const int step = height / 5 / 2;
  PerPageEntry& e = Element(context);
  const PerPageEntryList* list = EditedList(context);
  TabPaperSetting paper{};
  if (list) paper = *PerPageTabPaperOf(*list, e);
  WCHAR name[48] = {};
  const int32_t length = TabPaperLength(paper.nPaperSize, name, 48);
  ExtTextOutW(memory, 5, 8, ETO_CLIPPED, &local, name, static_cast<UINT>(lstrlenW(name)), nullptr);
  WCHAR count[96];
  const QxvFormatArg args[] = {QxvArg(DispPickups().tabPositionLabel), QxvArg(static_cast<int>(paper.nNumberOfTab))};
  QxvCheckedFormatW(count, 96, u"%s%d", args, 2);
  ExtTextOutW(memory, 5, 8 + step, ETO_CLIPPED, &local, count, static_cast<UINT>(lstrlenW(count)), nullptr);
  HBITMAP sheet = LoadBitmapW(GetImgResInst(),
                              MAKEINTRESOURCEW(e.nPrintType != 0 && e.nPrintType != 4 ? 1118 : 1119));
  if (sheet) {
    BITMAP info{};
    GetObjectW(sheet, sizeof info, &info);
    HDC source = CreateCompatibleDC(memory);
    HGDIOBJ old = SelectObject(source, sheet);
    // Enlarges the bitmap by a fifth. Multiplying before dividing matters: 50 * 12 / 10 is 60,
    // whereas 12 / 10 alone would be 1 in whole numbers.
    StretchBlt(memory, 23, 8 + 2 * step, info.bmWidth * 12 / 10, info.bmHeight * 12 / 10, source, 0, 0, info.bmWidth,
               info.bmHeight, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(sheet);
  }
  const int top = 8 + 2 * step;
  const int half = width / 2;
  // The strip starts in the middle, leaves a fifth of the width free on the right and ends a
  // little above the bottom. For 200 by 200, half is 100 and top is 48, so it runs from 100 to 160
  // across and from 48 to 200 - 2 * 6 = 188 down.
  RECT strip = {half, top, 2 * half - (2 * half) / 5, height - 2 * ((height - top) * 4 / 100)};
  DrawPerPageTab(memory, strip, length, paper, e);
  SelectObject(memory, oldFont);
  BitBlt(item->hDC, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(memory);
}

HWND g_tooltip = nullptr;
const PopupDescriptor kTabText = {
    kDialogId, g_Disp_Dlg_TabTextDetails, kHelp, 3600, kLocked, &g_tooltip, FALSE,
    "Tab Text Details Dialog", kTrace, nullptr, 0, nullptr, nullptr, nullptr, Command, nullptr, nullptr,
};

}  // namespace

// The device hook comes first and can answer a message before the dialog sees it. Messages that
// are not answered here go on to RunPopupFrame, which is given Command through kTabText.
INT_PTR CALLBACK TabTextDetailsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (RunPopupDeviceHook(kDialogId, dialog, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    Initialise(dialog, reinterpret_cast<PageContext*>(lParam));
    return FALSE;
  }
  PageContext* context = Context(dialog);
  if (context && message == WM_NOTIFY && lParam) {
    const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (change->hdr.code == UDN_DELTAPOS && change->hdr.idFrom == kSizeUpDown) {
      LONG low = 0, high = 0;
      SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
      // iPos is the position before the step, so the sum is the wanted size; it is then held
      // within the range that the up-down itself reports.
      LONG value = change->iPos + change->iDelta;
      value = value < low ? low : value > high ? high : value;
      // Set before the text, because EN_CHANGE arrives inside SetDlgItemInt and has to find the
      // flag already up.
      if (SheetUiState* ui = GetSheetUiState(context)) ui->dwPopupEditFlags |= kPopupSpinnerEcho;
      SetDlgItemInt(dialog, kSize, static_cast<UINT>(value), TRUE);
      return TRUE;
    }
  }
  // No context is asked for, because an owner-drawn combo sends this while the dialog is being
  // created, before WM_INITDIALOG has stored one. A height of 20 leaves 2 above and below the
  // swatch.
  if (message == WM_MEASUREITEM && lParam) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item->CtlID == kColour) {
      item->itemHeight = 20;
      return TRUE;
    }
  }
  if (context && message == WM_DRAWITEM && lParam) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    switch (item->CtlID) {
      case kOrientation:
      case kPositionV:
      case kPositionH:
      case kStyle: DrawOptionRowItem(item); return TRUE;
      case kColour: DrawColourItem(item); return TRUE;
      case kPicture: DrawPreview(dialog, item, context); return TRUE;
      default: break;
    }
  }
  return RunPopupFrame(kTabText, dialog, message, wParam, lParam);
}

namespace {
// Registers the procedure under its name during static initialisation, when objects of other
// source files may not be constructed yet.
struct RegisterTabText {
  RegisterTabText() { RegisterDialogProcedure("TabTextDetailsDlgProc", TabTextDetailsDlgProc); }
} g_registerTabText;
}  // namespace
