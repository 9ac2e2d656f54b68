// Identity texts, string helpers, name checks and drawing helpers shared by the dialogs.
#include "dlgutils.h"

#include <cstring>

#include "dialogmodel.h"
#include "commctrl.h"
#include "dispstrings.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "winnls.h"
#include "winprofile.h"
#include "outpaper.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_dialogs.h"
#include "smallutils.h"
#include "winspool.h"
#include "wstr.h"

namespace {
// Supplies the dialogs with identity texts, string and option lookups, name checks and owner-draw
// helpers. Several getters return pointers to static buffers, so callers don't free them, and a
// later call that refills the buffer changes the text they see. InitFontAndTabPaperDefaults has to
// find a paper row before GetDefaultTabPaperSetting gives anything but null. DuplicateLocalString
// and AppendLocalString instead return LocalAlloc memory that passes to the caller.
WCHAR g_company[256] = u"TERVANE";
WCHAR g_driverName[260];
WCHAR g_tabTextFace[32] = u"Arial";
}  // namespace

LPCWSTR CompanyNameText() { return g_company; }
// A null or empty name keeps the current one, so the company text can't be blanked through here.
void SetCompanyNameText(LPCWSTR name) {
  if (name && name[0]) lstrcpynW(g_company, name, 256);
}

void GetCompanyNameImpl(LPWSTR buffer, int count) {
  if (!buffer || count <= 0) return;
  std::memset(buffer, 0, count * sizeof(WCHAR));
  lstrcpynW(buffer, g_company, count);
}

QXVUIPRC_EXPORT void GetCompanyName(LPWSTR buffer, int count) { GetCompanyNameImpl(buffer, count); }

QXVUIPRC_EXPORT int SetChildInfo() { return 0; }

LPCWSTR GetDriverEnvironment(HANDLE printer) {
  DWORD needed = 0;
  // The first call has no buffer and serves only to learn the size; its failure is expected, and
  // only a size of 0 stops the method.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (!needed) return nullptr;
  BYTE* buffer = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
  if (!buffer) return nullptr;
  LPCWSTR answer = nullptr;
  if (GetPrinterDriverW(printer, nullptr, 2, buffer, needed, &needed)) {
    // The answers are string literals, so they stay valid after the buffer is freed. A version
    // other than 2 or 3 gives null.
    DWORD version = reinterpret_cast<DRIVER_INFO_2W*>(buffer)->cVersion;
    if (version == 2) answer = u"Windows NT x86 Version-2";
    if (version == 3) answer = u"Windows NT x86 Version-3";
  }
  LocalFree(buffer);
  return answer;
}

// The text is emptied first, so a failure gives an empty string and not null. The next call
// overwrites it, so a caller that needs the name longer must copy it.
LPCWSTR GetDriverNameStatic(HANDLE printer) {
  g_driverName[0] = 0;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 1, nullptr, 0, &needed);
  BYTE* buffer = needed ? static_cast<BYTE*>(LocalAlloc(LPTR, needed)) : nullptr;
  if (buffer && GetPrinterDriverW(printer, nullptr, 1, buffer, needed, &needed)) {
    LPCWSTR name = reinterpret_cast<DRIVER_INFO_1W*>(buffer)->pName;
    // pName points into the allocated buffer, so the name has to be copied before LocalFree.
    if (name) lstrcpynW(g_driverName, name, 260);
  }
  if (buffer) LocalFree(buffer);
  return g_driverName;
}

void InitDefaultTabTextFaceName() {
  const FeatureRecord* rec = DialogRecord();
  if (rec && rec->Country == 17)
    lstrcpynW(g_tabTextFace, u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", 32);
  else
    lstrcpynW(g_tabTextFace, u"Arial", 32);
}

LPCWSTR GetDefaultTabTextFaceName() { return g_tabTextFace; }

namespace {
TabPaperSetting g_defaultTabPaper{};
bool g_hasDefaultTabPaper = false;

const TabPaperRow* FindTabPaperRow(const TabPaperRow* list, LPCSTR key, LONG code) {
  for (const TabPaperRow* r = list; r && r->head.key[0]; ++r) {
    // A non-empty key decides alone: if it matches no row, the code isn't tried. The code is used
    // only when the key is null or empty.
    if (key && key[0] ? strcmp(r->head.key, key) == 0 : r->head.value == code) return r;
  }
  return nullptr;
}
}  // namespace

void InitFontAndTabPaperDefaults(LPCSTR defaultKey) {
  InitDefaultTabTextFaceName();
  // Cleared first and set again only at the end, so a failed lookup makes
  // GetDefaultTabPaperSetting return null and not the values of an earlier call.
  g_hasDefaultTabPaper = false;
  const FeatureRecord* rec = DialogRecord();
  const TabPaperRow* row = rec ? FindTabPaperRow(rec->TabPaperPaperSizeList, defaultKey, DEFAULT_TAB_PAPER_CODE) : nullptr;
  if (!row) return;
  TabPaperSetting& d = g_defaultTabPaper;
  d = TabPaperSetting{};
  d.nPaperSize = row->head.value;
  d.sizPaper_cx = row->values[0];
  d.sizPaper_cy = row->values[1];
  d.ofsHorzTab = row->values[2];
  d.nNumberOfTab = 5;
  // Tab paper 1 has narrow margins around its tabs.
  const bool narrow = d.nPaperSize == 1;
  // Paper 1 gets 15 above, 15 below and a gap of 5; other papers get 34, 34 and 10.
  d.nSpaceAbove = narrow ? 15 : 34;
  d.nSpaceBelow = narrow ? 15 : 34;
  d.nGap = narrow ? 5 : 10;
  d.nTextPosition = 0;
  g_hasDefaultTabPaper = true;
}

const TabPaperSetting* GetDefaultTabPaperSetting() { return g_hasDefaultTabPaper ? &g_defaultTabPaper : nullptr; }

int CanAdministerPrinter(LPCWSTR printerName) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  // The open itself is the test: the spooler refuses the handle if the user lacks the administer
  // right.
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults)) return 0;
  ClosePrinter(printer);
  return 1;
}

// The sheet's own handle serves only to get the printer's name; the printer is then opened anew
// with the administer right, so the rights of the existing handle don't matter.
int HasAdministerAccess(const PageContext* context) {
  HANDLE printer = GetSheetPrinterHandle(context);
  if (!printer || printer == INVALID_HANDLE_VALUE) return 0;
  DWORD needed = 0;
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  BYTE* buffer = needed ? static_cast<BYTE*>(LocalAlloc(LPTR, needed)) : nullptr;
  int answer = 0;
  if (buffer && GetPrinterW(printer, 1, buffer, needed, &needed))
    answer = CanAdministerPrinter(reinterpret_cast<PRINTER_INFO_1W*>(buffer)->pName);
  if (buffer) LocalFree(buffer);
  return answer;
}

// The caller owns the copy and releases it with LocalFree. Null text or failed allocation gives
// null.
LPWSTR DuplicateLocalString(LPCWSTR text) {
  if (!text) return nullptr;
  int length = lstrlenW(text);
  // LPTR zeroes the memory, and the spare characters supply the terminator that the memcpy leaves
  // out.
  LPWSTR copy = static_cast<LPWSTR>(LocalAlloc(LPTR, (length + 2) * sizeof(WCHAR)));
  if (copy) std::memcpy(copy, text, length * sizeof(WCHAR));
  return copy;
}

// Takes over first and frees it in every case, including a null second or a failed allocation. The
// caller must go on with the returned pointer only; second remains the caller's.
LPWSTR AppendLocalString(LPWSTR first, LPCWSTR second) {
  if (!first || !second) {
    if (first) LocalFree(first);
    return nullptr;
  }
  int a = lstrlenW(first), b = lstrlenW(second);
  LPWSTR joined = static_cast<LPWSTR>(LocalAlloc(LPTR, (a + b + 2) * sizeof(WCHAR)));
  if (joined) {
    std::memcpy(joined, first, a * sizeof(WCHAR));
    std::memcpy(joined + a, second, b * sizeof(WCHAR));
  }
  LocalFree(first);
  return joined;
}

void SplitAtComma(LPCWSTR text, LPWSTR first, int firstSize, LPWSTR second, int secondSize) {
  if (first && firstSize > 0) first[0] = 0;
  if (second && secondSize > 0) second[0] = 0;
  if (!text) return;
  LPCWSTR comma = wcschr(text, u',');
  // Without a comma both outputs stay empty, even if the text isn't.
  if (!comma) return;
  // For "A4,Letter" the comma is at offset 2, so the size is 3: two characters and the terminator.
  // Only the first comma splits, so "a,b,c" gives "a" and "b,c".
  if (first && firstSize > 0) lstrcpynW(first, text, std::min<int>(firstSize, static_cast<int>(comma - text) + 1));
  if (second && secondSize > 0) lstrcpynW(second, comma + 1, secondSize);
}

// Two non-empty keys are compared over at most 32 bytes. If both are empty, the wide names at
// nameOffset decide, with case counted; if just one is empty, the options differ.
int IsSameOptionKey(const void* a, const void* b, size_t nameOffset) {
  const char* ka = static_cast<const char*>(a);
  const char* kb = static_cast<const char*>(b);
  bool ea = ka[0] == 0, eb = kb[0] == 0;
  if (!ea && !eb) return strncmp(ka, kb, 32) == 0 ? 1 : 0;
  if (ea != eb) return 0;
  LPCWSTR na = reinterpret_cast<LPCWSTR>(ka + nameOffset);
  LPCWSTR nb = reinterpret_cast<LPCWSTR>(kb + nameOffset);
  return lstrcmpW(na, nb) == 0 ? 1 : 0;
}

int GetDispStringByKey(const DispStringRow* table, LPCSTR key, LPWSTR buffer, int length) {
  // The table ends at a row with both a zero first id and an empty key, so a row that lacks only
  // its key doesn't stop the search.
  for (const DispStringRow* row = table; row && (row->ids[0] != 0 || row->key[0]); ++row)
    if (strncmp(row->key, key, DISP_KEY_CHARS) == 0) {
      // The buffer is optional: with null the result still tells whether the key exists.
      if (buffer && length > 0) lstrcpynW(buffer, row->text, length);
      return 1;
    }
  return 0;
}

int IniKeyExists(LPCWSTR section, LPCWSTR key, LPCWSTR file) {
  WCHAR a[16] = {}, b[16] = {};
  // Two different defaults are needed to tell a missing key from a stored value equal to one of
  // them. If the file really holds "Default01", both reads return it, the second comparison fails
  // and the key counts as present.
  GetPrivateProfileStringW(section, key, u"Default01", a, 16, file);
  GetPrivateProfileStringW(section, key, u"Default02", b, 16, file);
  return (lstrcmpW(a, u"Default01") == 0 && lstrcmpW(b, u"Default02") == 0) ? 0 : 1;
}

int IsValidShortFileName(LPCWSTR text) {
  CHAR ansi[261] = {};
  if (!text || !text[0]) return 0;
  WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, 260, nullptr, nullptr);
  static const char kForbidden[] = "\"*+,/:;<=>?[\\]|";
  int name = 0, ext = 0, dots = 0;
  for (const BYTE* p = reinterpret_cast<const BYTE*>(ansi); *p; ++p) {
    int width = 1;
    // A double-byte character counts as 2, and its second byte skips the forbidden check because
    // it may have the same value as a character such as '\'.
    if (IsDBCSLeadByte(*p) && p[1]) width = 2;
    if (width == 1 && std::strchr(kForbidden, *p)) return 0;
    if (width == 1 && *p == '.') {
      if (++dots > 1) return 0;
      continue;
    }
    (dots ? ext : name) += width;
    p += width - 1;
  }
  // "FORM1.OVL" counts 5 and 3 and passes; "FORM1" has no extension and fails. Lengths are in
  // bytes, so five double-byte characters make 10 and are too long.
  return (name >= 1 && name <= 8 && ext >= 1 && ext <= 3) ? 1 : 0;
}

namespace {

void ListViewText(HWND list, int item, int column, LPWSTR buffer, int count) {
  // Emptied first, so a list that doesn't answer leaves an empty string.
  buffer[0] = 0;
  LVITEMW lv{};
  lv.iSubItem = column;
  lv.pszText = buffer;
  lv.cchTextMax = count;
  SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
}

// The edit's text with column 2 of the selected item of the first list view must match no
// other item's first column and column 2, in the first list view or in the second.
int IsNameUniqueIn(HWND dialog, int editId, int listId, int otherListId) {
  HWND list = GetDlgItem(dialog, listId);
  if (!list) return 1;
  int selected = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  // Without a selected item there is nothing to compare, so the name counts as unique; the same
  // holds for a missing first list.
  if (selected < 0) return 1;
  WCHAR name[260] = {}, column2[260] = {};
  GetDlgItemTextW(dialog, editId, name, 260);
  ListViewText(list, selected, 2, column2, 260);
  for (int pass = 0; pass < 2; ++pass) {
    HWND view = pass == 0 ? list : GetDlgItem(dialog, otherListId);
    if (!view) continue;
    int count = static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // The selected item is skipped in its own list, as an unchanged name would otherwise clash
      // with itself.
      if (pass == 0 && i == selected) continue;
      WCHAR a[260], b[260];
      ListViewText(view, i, 0, a, 260);
      ListViewText(view, i, 2, b, 260);
      // Both texts must match, ignoring case; the same name with a different column 2 is allowed.
      if (_wcsicmp(a, name) == 0 && _wcsicmp(b, column2) == 0) return 0;
    }
  }
  return 1;
}

}  // namespace

int IsOverlayFormNameUnique(HWND dialog) { return IsNameUniqueIn(dialog, IDC_OvlForm_FileName, IDC_OvlForm_DrvListView, IDC_OvlForm_AvailableView); }
int IsProfileNameUnique(HWND dialog) { return IsNameUniqueIn(dialog, IDC_Prof_FileName, IDC_Prof_DrvListView, IDC_Prof_AvailableView); }

void DrawItemFocusFrame(const DRAWITEMSTRUCT* item, int inflate) {
  RECT r = item->rcItem;
  // A negative inflate shrinks the frame. DrawFocusRect draws by XOR, so a second call with the
  // same rectangle removes it again.
  InflateRect(&r, inflate, inflate);
  DrawFocusRect(item->hDC, &r);
}

void FillItemBackground(const DRAWITEMSTRUCT* item, int inflate) {
  RECT r = item->rcItem;
  InflateRect(&r, inflate, inflate);
  // A list box ignores the disabled state here: a selected item keeps the highlight colour, while
  // other control types change to the inactive caption colour.
  bool listBox = item->CtlType == ODT_LISTBOX;
  bool disabled = (item->itemState & ODS_DISABLED) != 0;
  int colour;
  if (item->itemState & ODS_SELECTED)
    colour = (disabled && !listBox) ? COLOR_INACTIVECAPTION : COLOR_HIGHLIGHT;
  else
    colour = (disabled && !listBox) ? COLOR_BTNFACE : COLOR_WINDOW;
  // The brush from GetSysColorBrush belongs to the system and must not be deleted.
  FillRect(item->hDC, &r, GetSysColorBrush(colour));
}

void ValidateDlgItemRect(SheetUiState* ui, HWND dialog, int controlId) {
  HWND control = GetDlgItem(dialog, controlId);
  if (!control) return;
  HWND target = dialog;
  // With a matching tag the area is validated in the root window and not in the dialog, so the
  // rectangle below has to be mapped to that same target.
  if (ui && ui->pMyTab && std::memcmp(ui->pMyTab->tag, kMyTabTag, 4) == 0) target = GetAncestor(dialog, GA_ROOT);
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, target, reinterpret_cast<POINT*>(&r), 2);
  // This takes the control's area out of the pending update region, so the target doesn't repaint
  // it for that update.
  ValidateRect(target, &r);
}

CFontNameList::~CFontNameList() {
  while (head_) {
    // The next pointer is read before the entry that holds it is freed.
    FontNameEntry* next = head_->next;
    LocalFree(head_);
    head_ = next;
  }
}

BOOL CFontNameList::AddUnique(LPCWSTR name, const LOGFONTW& font) {
  if (!name) return FALSE;
  // tail points at the link to fill, so an empty list and the end of a longer one are handled
  // alike and entries keep the order in which they were added.
  FontNameEntry** tail = &head_;
  for (; *tail; tail = &(*tail)->next)
    if (lstrcmpW((*tail)->name, name) == 0) return FALSE;
  // Zeroed memory makes the new entry's next pointer null, which ends the list.
  FontNameEntry* entry = static_cast<FontNameEntry*>(LocalAlloc(LPTR, sizeof(FontNameEntry)));
  if (!entry) return FALSE;
  lstrcpynW(entry->name, name, 65);
  entry->font = font;
  *tail = entry;
  return TRUE;
}

void DrawItemModuleIconAndText(const DRAWITEMSTRUCT* item, int iconId, LPCWSTR text, HMODULE module) {
  if (!item) return;
  const RECT& r = item->rcItem;
  int side = r.bottom - r.top;
  if (iconId) {
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(iconId));
    if (icon) DrawIconEx(item->hDC, r.left, r.top, icon, side, side, 0, nullptr, DI_NORMAL);
  }
  if (!text || !text[0]) return;
  // Text starts 20 to the right even without an icon, so it lines up with rows that have one; only
  // the edit part of a combo box without an icon uses 4.
  int x = (!iconId && (item->itemState & ODS_COMBOBOXEDIT)) ? r.left + 4 : r.left + 20;
  // Selection takes precedence over the disabled state.
  COLORREF colour = GetSysColor((item->itemState & ODS_SELECTED)   ? COLOR_HIGHLIGHTTEXT
                                : (item->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                                   : COLOR_WINDOWTEXT);
  COLORREF old = SetTextColor(item->hDC, colour);
  // Transparent mode keeps the background already painted behind the text. The old mode and colour
  // are put back because the device context belongs to the caller.
  int mode = SetBkMode(item->hDC, TRANSPARENT);
  TextOutW(item->hDC, x, r.top + 1, text, lstrlenW(text));
  SetBkMode(item->hDC, mode);
  SetTextColor(item->hDC, old);
}

namespace {
WCHAR g_language[64];
}

LPCWSTR GetDriverLanguageText() {
  const FeatureRecord* rec = DialogRecord();
  // Without a language code, the low 16 bits of the id become four hexadecimal digits: 31 gives
  // "001f", which ends as "001F". The result lies in g_language and is overwritten by the next
  // call.
  LONG id = rec ? rec->Country : 0;
  CHAR text[64] = {};
  LPCSTR code = GetLanguageCodeText(id);
  if (code && code[0])
    lstrcpynA(text, code, 64);
  else
    wsprintfA(text, "%04x", static_cast<unsigned>(id & 0xFFFF));
  MultiByteToWideChar(CP_ACP, 0, text, -1, g_language, 64);
  CharUpperW(g_language);
  return g_language;
}

int GetOvlFormLocationValue(LPCSTR key, LONG* value) {
  const FeatureRecord* rec = DialogRecord();
  const OptionRowS272* list = rec ? rec->OvlForm_LocationList : nullptr;
  // The first row's value is stored up front, so an unknown key still leaves a usable default, and
  // the return value 0 tells that it wasn't matched.
  if (value) *value = list && list[0].head.key[0] ? list[0].head.value : 0;
  if (!list || !key) return 0;
  for (const OptionRowS272* row = list; row->head.key[0]; ++row)
    if (std::strcmp(row->head.key, key) == 0) {
      if (value) *value = row->head.value;
      return 1;
    }
  return 0;
}

void SetKeyedOption(KeyedOption* record, const KeyedOptionRow* row, LONG value) {
  if (!record || !row) return;
  // The key is copied as a fixed block, so a terminator is forced afterwards. The value comes from
  // the caller, not from the row.
  std::memcpy(record->key, row->key, sizeof record->key);
  record->key[31] = 0;
  record->value = value;
  lstrcpynW(record->name, row->name, 48);
}

extern "C" QXVUIPRC_EXPORT int Prc_GetDefaultInPaperKey(LPSTR buffer, int length, DriverDataFile* file) {
  CHAR key[64] = {};
  FindDefaultPaperKeyByCountry(DialogRecord(), file, key, sizeof key);
  // The size includes the terminator and doesn't depend on the buffer, so a call with a null
  // buffer can ask for it first: "A4" gives 3, an empty key 1.
  int size = lstrlenA(key) + 1;
  if (buffer && length > 0) lstrcpynA(buffer, key, length);
  return size;
}
