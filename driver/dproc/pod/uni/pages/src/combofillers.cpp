// The combo fillers and control wrappers of the pages.
#include "combofillers.h"

#include <cstring>
#include <vector>

#include "commctrl.h"
#include "coreoptitems.h"
#include "ddprocbind.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlgutils.h"
#include "optiondisplay.h"
#include "optionrows.h"
#include "ownerdraw.h"
#include "uicipher.h"
#include "winnls.h"
#include "winuser.h"

namespace {

constexpr int kResolution = 1013, kTonerSave = 1009, kColorPattern = 1307, kPrintBlackCheck = 2355,
              kPrintBlack = 2356, kInvalidCopy = 2129, kCopyProtectPattern = 2155;
constexpr BYTE kDmPubPrintQuality = 5;
// Buffers of kNameChars + 2 characters take an optional asterisk, 47 name characters and the
// terminating zero.
constexpr int kNameChars = 47;  // a shown name
// The background-pattern entries: their height, the picture's size, the largest square taken
// from a bitmap, and the device library's two picture sets.
constexpr int kPatternItemHeight = 32, kPatternPicture = 28, kPatternPictureSource = 84;
constexpr int kPatternPictures = 1021, kSmallPatternPictures = 1011;

// The option tables the combos list, by their data-file names.
struct ComboList {
  int control;
  const char* table;
};
constexpr ComboList kLists[] = {{kColorPattern, "Pattern"},
                                {kPrintBlack, "PrintWithBlack_op"},
                                {kInvalidCopy, "CPE_String"},
                                {kCopyProtectPattern, "CPE_CP_Pattern"}};
constexpr const char* kCopyGuardTable = "CopyProtect_op";

const OptionDisplayTable* TableOf(const char* name) { return FindOptionDisplayTable(name); }
// Gives null for a control that kLists does not name; FillFromTable turns a null table into an
// empty combo.
const OptionDisplayTable* TableFor(int control) {
  for (const ComboList& list : kLists)
    if (list.control == control) return TableOf(list.table);
  return nullptr;
}

// The two flags of the copy-protect rows (146 bytes): registered on the machine, and registered
// with a name.
bool MachineFlag(const OptionDisplayTable& table, const OptionEntry* row) {
  // The size test comes first, so a table with shorter rows counts as unflagged and its rows are
  // not read at the flag offset.
  return table.rowSize >= 146 && reinterpret_cast<const BYTE*>(row)[OPTION_FLAG_OFFSET] != 0;
}
bool RegisteredFlag(const OptionDisplayTable& table, const OptionEntry* row) {
  return table.rowSize >= 146 && reinterpret_cast<const BYTE*>(row)[OPTION_FLAG_OFFSET + 1] != 0;
}

LRESULT Send(HWND window, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageW(window, id, message, wParam, lParam);
}

// The combo is emptied before the table is checked, so a null table leaves no old entries behind.
// Each added entry carries the pointer to its row as item data; the select, store and draw
// functions work from that pointer, so the rows must stay in place as long as the combo lists
// them.
void FillFromTable(HWND window, int id, const OptionDisplayTable* table, bool copyProtect) {
  Send(window, id, CB_RESETCONTENT, 0, 0);
  if (!table) return;
  for (DWORD i = 0; i < OptionTableRowCount(*table); ++i) {
    OptionEntry* row = OptionTableRow(*table, i);
    LPCWSTR name = OptionRowName(row);
    WCHAR shown[kNameChars + 2] = {};
    // Rows with only one of the two flags, and all rows when copyProtect is false, take the plain
    // branch, where a missing name is listed as empty text.
    if (copyProtect && MachineFlag(*table, row) && RegisteredFlag(*table, row)) {
      // A machine stamp registered without a name is not offered.
      if (!name || !name[0]) continue;
      // A name "Draft" is listed as "*Draft". The limit given to lstrcpynW counts the terminating
      // zero, so up to 47 characters of the name follow the asterisk and a longer name is cut.
      shown[0] = u'*';
      lstrcpynW(shown + 1, name, kNameChars + 1);
    } else {
      lstrcpynW(shown, name ? name : u"", kNameChars + 1);
    }
    // The combo answers with the position it gave the string, which can differ from i when rows
    // were skipped or the list is sorted. The item data must go to that position; a negative
    // answer is an error and gets none.
    const LRESULT at = Send(window, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown));
    if (at >= 0) Send(window, id, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(row));
  }
}

// Selects the combo's own entry whose row matches; none (-1) when no entry does.
template <typename Match>
void SelectWhere(HWND window, int id, Match match) {
  // An error answer is negative and simply skips the loop. With several matching rows the first
  // one in list order is selected.
  const LRESULT count = Send(window, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const auto* row = reinterpret_cast<const OptionEntry*>(Send(window, id, CB_GETITEMDATA, i, 0));
    // Item data is zero where none was set and CB_ERR where the call failed. Both are ruled out
    // before match runs, because match reads through the pointer.
    if (row && row != reinterpret_cast<const OptionEntry*>(CB_ERR) && match(row)) {
      Send(window, id, CB_SETCURSEL, i, 0);
      return;
    }
  }
  Send(window, id, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Null stands for no selection, for a failed read and for an entry without a row; the store
// functions answer all three with 0.
const OptionEntry* Selected(HWND window, int id) {
  const LRESULT index = Send(window, id, CB_GETCURSEL, 0, 0);
  if (index < 0) return nullptr;
  const LRESULT data = Send(window, id, CB_GETITEMDATA, index, 0);
  return data == CB_ERR ? nullptr : reinterpret_cast<const OptionEntry*>(data);
}

DocDMode* Doc(const PageContext* context) { return GetDocDMode(context); }

// An owner-drawn entry of an option row: the background, the row's own drawing, the focus frame;
// the empty selection field gets the frame only.
template <typename DrawRow>
void DrawOptionRowItem(const DRAWITEMSTRUCT* item, DrawRow drawRow) {
  if (!item) return;
  if (item->itemID == static_cast<UINT>(-1)) {
    DrawItemFocusFrame(item, 0);
    return;
  }
  // A mere focus change skips this block, so the row is not painted again for it. An entry whose
  // item data is zero gets its background but no content.
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    FillItemBackground(item, 0);
    if (auto* row = reinterpret_cast<OptionEntry*>(item->itemData)) drawRow(row);
  }
  // The action is compared as a whole, so a call that combines ODA_FOCUS with other bits gets its
  // frame only through the second test, which needs the focus state and the keyboard focus in this
  // very control.
  if (item->itemAction == ODA_FOCUS || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
    DrawItemFocusFrame(item, 0);
}

}  // namespace

void FillResolutionCombo(HWND window, const PageContext* context) {
  if (!DlgItemExists(window, kResolution)) return;
  Send(window, kResolution, CB_RESETCONTENT, 0, 0);
  const FeatureRecord* record = DialogRecord();
  // The list ends at the first row with an empty key. Without a feature record the loop does not
  // start and the combo stays empty.
  for (ResolutionRow* row = record ? record->ResolutionList : nullptr; row && row->head.key[0]; ++row) {
    const LRESULT at = Send(window, kResolution, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row->name));
    // The pointer stored here is later read as an OptionEntry by SelectResolutionComboEntry, so
    // head has to remain the first member of ResolutionRow.
    if (at >= 0) Send(window, kResolution, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(row));
  }
  (void)context;
}

void SelectResolutionComboEntry(HWND window, const PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (!DlgItemExists(window, kResolution) || !doc) return;
  // Compares with the field that StoreResolutionComboSelection writes from the same row value, so
  // a stored choice is found again when the page is filled anew.
  SelectWhere(window, kResolution, [&](const OptionEntry* row) { return row->value == doc->byResolution; });
}

// Returns 0 only when the combo exists but has no usable selection. A missing control or a missing
// document gives 1, since there is nothing to store.
int StoreResolutionComboSelection(HWND window, const PageContext* context) {
  if (!DlgItemExists(window, kResolution)) return 1;
  const auto* row = reinterpret_cast<const ResolutionRow*>(Selected(window, kResolution));
  DocDMode* doc = Doc(context);
  if (!row) return 0;
  if (!doc) return 1;
  doc->byResolution = static_cast<uint8_t>(row->head.value);
  doc->nResoH = row->horizontal;
  doc->nResoV = row->vertical;
  doc->nBitsPixel = row->colorDepth;
  // The public DEVMODE carries the resolution as well: a positive dmPrintQuality is the horizontal
  // dots per inch and dmYResolution the vertical. Both must follow the private fields, or the two
  // parts would describe different resolutions.
  if (DEVMODEW* devMode = GetPublicDevMode(context)) {
    devMode->dmPrintQuality = row->horizontal;
    devMode->dmYResolution = row->vertical;
  }
  // The option item gets the same row value as byResolution, which keeps its selection in step
  // with the document.
  SetCoreOptItemSel(context, kDmPubPrintQuality, row->head.value);
  return 1;
}

void SetTonerSaveCheck(HWND window, const PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (DlgItemExists(window, kTonerSave) && doc) CheckDlgButton(window, kTonerSave, doc->bTonerSave ? BST_CHECKED : BST_UNCHECKED);
}
int StoreTonerSaveCheck(HWND window, const PageContext* context) {
  DocDMode* doc = Doc(context);
  if (!DlgItemExists(window, kTonerSave)) return 1;
  // Only BST_CHECKED stores 1; a third, undetermined state would be stored as 0. A check box has
  // no missing selection, so unlike the combo functions this one has no failing result.
  if (doc) doc->bTonerSave = IsDlgButtonChecked(window, kTonerSave) == BST_CHECKED ? 1 : 0;
  return 1;
}

void FillColorPatternCombo(HWND window, const PageContext*) {
  if (DlgItemExists(window, kColorPattern)) FillFromTable(window, kColorPattern, TableFor(kColorPattern), false);
}
void SelectColorPatternComboEntry(HWND window, const PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (!DlgItemExists(window, kColorPattern) || !doc) return;
  // If the table holds no row with the document's value, the combo is left without a selection,
  // and storing then returns 0 until an entry is chosen.
  SelectWhere(window, kColorPattern, [&](const OptionEntry* row) { return row->value == doc->nColorPattern; });
}
int StoreColorPatternComboSelection(HWND window, const PageContext* context) {
  if (!DlgItemExists(window, kColorPattern)) return 1;
  const OptionEntry* row = Selected(window, kColorPattern);
  if (!row) return 0;
  // The cast keeps the low eight bits, so row values have to stay within 0 to 255: 256 would be
  // stored as 0 and the selection could not find its row again.
  if (DocDMode* doc = Doc(context)) doc->nColorPattern = static_cast<uint8_t>(row->value);
  return 1;
}

void FillPrintBlackCombo(HWND window, const PageContext*) {
  if (DlgItemExists(window, kPrintBlack)) FillFromTable(window, kPrintBlack, TableFor(kPrintBlack), false);
}
void SetPrintBlackCheck(HWND window, const PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (DlgItemExists(window, kPrintBlackCheck) && doc)
    CheckDlgButton(window, kPrintBlackCheck, doc->bPrintBlack ? BST_CHECKED : BST_UNCHECKED);
}
// The check box and the combo are stored separately: this changes bPrintBlack and leaves
// nPrintBlack as it is, so the chosen entry survives switching the option off.
int StorePrintBlackCheck(HWND window, const PageContext* context) {
  if (!DlgItemExists(window, kPrintBlackCheck)) return 1;
  if (DocDMode* doc = Doc(context)) doc->bPrintBlack = IsDlgButtonChecked(window, kPrintBlackCheck) == BST_CHECKED ? 1 : 0;
  return 1;
}
void SelectPrintBlackComboEntry(HWND window, const PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (!DlgItemExists(window, kPrintBlack) || !doc) return;
  SelectWhere(window, kPrintBlack, [&](const OptionEntry* row) { return row->value == doc->nPrintBlack; });
}
int StorePrintBlackComboSelection(HWND window, const PageContext* context) {
  if (!DlgItemExists(window, kPrintBlack)) return 1;
  const OptionEntry* row = Selected(window, kPrintBlack);
  if (!row) return 0;
  if (DocDMode* doc = Doc(context)) doc->nPrintBlack = static_cast<uint8_t>(row->value);
  return 1;
}

void FillInvalidCopyCombo(HWND window, const PageContext*) {
  // The last argument turns on the copy-protect naming: rows with both flags get an asterisk, and
  // those of them without a name are left out.
  FillFromTable(window, kInvalidCopy, TableFor(kInvalidCopy), true);
}
void SelectInvalidCopyComboEntry(HWND window, const PageContext* context) {
  const DocDMode* doc = Doc(context);
  const OptionDisplayTable* table = TableFor(kInvalidCopy);
  if (!doc || !table) return;
  SelectWhere(window, kInvalidCopy, [&](const OptionEntry* row) {
    // Flagged and unflagged rows are numbered separately, so the value alone does not identify a
    // row. With nStampType 1 and nRecordStamp 3, the flagged row of value 3 is selected and an
    // unflagged row of value 3 is passed over.
    return doc->nStampType ? MachineFlag(*table, row) && row->value == doc->nRecordStamp
                           : !MachineFlag(*table, row) && row->value == doc->nFixedStamp;
  });
}
int StoreInvalidCopyComboSelection(HWND window, const PageContext* context) {
  const OptionEntry* row = Selected(window, kInvalidCopy);
  const OptionDisplayTable* table = TableFor(kInvalidCopy);
  if (!row) return 0;
  DocDMode* doc = Doc(context);
  if (!doc || !table) return 1;
  // The flag of the chosen row decides which field takes the number, and nStampType must be set
  // along with it because the selection reads it first. The field of the other kind keeps its
  // earlier number.
  if (MachineFlag(*table, row)) {
    doc->nRecordStamp = static_cast<uint8_t>(row->value);
    doc->nStampType = 1;
  } else {
    doc->nFixedStamp = static_cast<uint8_t>(row->value);
    doc->nStampType = 0;
  }
  return 1;
}

// Serves any combo whose table the caller names; when no such table is found the combo ends up
// empty.
void FillStampTextCombo(HWND window, int id, LPCSTR table) { FillFromTable(window, id, TableOf(table), true); }

void FillCopyProtectPatternCombo(HWND window, const PageContext*) {
  FillFromTable(window, kCopyProtectPattern, TableFor(kCopyProtectPattern), true);
}
void SelectCopyProtectPatternComboEntry(HWND window, const PageContext* context) {
  const DocDMode* doc = Doc(context);
  const OptionDisplayTable* table = TableFor(kCopyProtectPattern);
  if (!doc || !table) return;
  SelectWhere(window, kCopyProtectPattern,
              [&](const OptionEntry* row) { return MachineFlag(*table, row) && row->value == doc->nBackPattern; });
}
int StoreCopyProtectPatternComboSelection(HWND window, const PageContext* context) {
  const OptionEntry* row = Selected(window, kCopyProtectPattern);
  const OptionDisplayTable* table = TableFor(kCopyProtectPattern);
  if (!row) return 0;
  DocDMode* doc = Doc(context);
  // A row without the machine flag leaves nBackPattern unchanged and still returns 1. This mirrors
  // the selection, which considers flagged rows only.
  if (doc && table && MachineFlag(*table, row)) doc->nBackPattern = static_cast<uint8_t>(row->value);
  return 1;
}

void MeasureCopyProtectPatternItem(MEASUREITEMSTRUCT* item) {
  // The height is fixed, four pixels more than the 28 pixel picture, and does not depend on the
  // row.
  if (item) item->itemHeight = kPatternItemHeight;
}

// Takes the pictures from the module that GetDDProcInst returns; the function below does the
// drawing and accepts any module.
void DrawCopyProtectPatternItem(const DRAWITEMSTRUCT* item) { DrawCopyProtectPatternItemFrom(item, GetDDProcInst()); }

void DrawCopyProtectPatternItemFrom(const DRAWITEMSTRUCT* item, HMODULE pictures) {
  DrawOptionRowItem(item, [&](OptionEntry* row) {
    // Patterns 2 to 8 have their own pictures; any other value shows the first.
    const int offset = row->value >= 2 && row->value <= 8 ? static_cast<int>(row->value) - 1 : 0;
    HBITMAP picture = nullptr;
    if (pictures) {
      // Value 5 gives offset 4, so picture 1025 is tried first and 1015 when that one cannot be
      // loaded. Without a module, or when both fail, the picture stays null.
      picture = LoadBitmapW(pictures, MAKEINTRESOURCEW(kPatternPictures + offset));
      if (!picture) picture = LoadBitmapW(pictures, MAKEINTRESOURCEW(kSmallPatternPictures + offset));
    }
    const OptionDisplayTable* table = TableFor(kCopyProtectPattern);
    LPCWSTR name = OptionRowName(row);
    WCHAR shown[kNameChars + 2] = {};
    // The text is built from the row and not from the combo's string, so the asterisk rule of
    // FillFromTable has to be repeated here; a change to one needs the same change in the other.
    if (table && MachineFlag(*table, row) && RegisteredFlag(*table, row)) shown[0] = u'*';
    lstrcpynW(shown + (shown[0] ? 1 : 0), name ? name : u"", kNameChars + 1);
    DrawItemSquareBitmapAndText(item, picture, kPatternPicture, kPatternPictureSource, shown);
    // LoadBitmapW creates a new bitmap on each draw, and it belongs to this function. Without the
    // delete every repaint would use up another GDI object.
    if (picture) DeleteObject(picture);
  });
}

void FillCopyGuardCombo(HWND window, const PageContext*, int controlId) {
  const OptionDisplayTable* table = TableOf(kCopyGuardTable);
  FillFromTable(window, controlId, table, false);
  const LRESULT count = Send(window, controlId, CB_GETCOUNT, 0, 0);
  // The heights belong to entries that exist, so they are set after filling. Indexes from 0
  // address the list entries; the selection field, which has index -1, keeps its height.
  for (LRESULT i = 0; i < count; ++i) Send(window, controlId, CB_SETITEMHEIGHT, i, 32);
}
void SelectCopyGuardComboEntry(HWND window, const PageContext* context, int controlId) {
  const DocDMode* doc = Doc(context);
  if (!doc) return;
  // The control id comes from the caller, so the same document field can be shown by differently
  // numbered combos.
  SelectWhere(window, controlId, [&](const OptionEntry* row) { return row->value == doc->nCSE_CopyProtectOp; });
}
int StoreCopyGuardComboSelection(HWND window, const PageContext* context, int controlId) {
  if (!DlgItemExists(window, controlId)) return 1;
  const OptionEntry* row = Selected(window, controlId);
  if (!row) return 0;
  if (DocDMode* doc = Doc(context)) doc->nCSE_CopyProtectOp = static_cast<uint8_t>(row->value);
  return 1;
}

int CopyGuardIconIndex(LONG code, BOOL restricted) {
  // Code 3 gives index 2, or 6 when restricted. Codes outside 1 to 4 fall back to the first
  // picture, so the result stays within 0 to 7.
  const int base = code >= 1 && code <= 4 ? static_cast<int>(code) - 1 : 0;
  return base + (restricted ? 4 : 0);
}

void DrawOptionRowEntry(const DRAWITEMSTRUCT* item, void (*drawRow)(const DRAWITEMSTRUCT*, OptionEntry*, void*),
                        void* data) {
  DrawOptionRowItem(item, [&](OptionEntry* row) {
    // The data pointer is passed on untouched. With a null drawRow the entry still gets its
    // background and focus frame.
    if (drawRow) drawRow(item, row, data);
  });
}

void DrawTypedIconItem(const DRAWITEMSTRUCT* item) {
  DrawOptionRowItem(item, [&](OptionEntry* row) {
    const int index = CopyGuardIconIndex(row->value, row->iconShown ? TRUE : FALSE);
    DrawItemBitmap32AndText(item, 11142, 11143, index, OptionRowName(row));
  });
}

namespace {

// The row's entry: its icon while the option is restricted, then its display name.
void DrawRowIconAndName(const DRAWITEMSTRUCT* item) {
  auto* row = reinterpret_cast<OptionEntry*>(item->itemData);
  // Called after the background is filled, so an entry without a valid row shows as an empty,
  // correctly coloured line.
  if (!row || item->itemData == static_cast<ULONG_PTR>(CB_ERR)) return;
  DrawItemIconAndText(item, row->iconShown ? static_cast<int>(row->iconId) : 0, OptionRowName(row));
}

bool ComboHasFocus(const DRAWITEMSTRUCT* item) {
  // The test for a null hwndItem matters because GetFocus also returns null when no window of this
  // thread has the focus, and the two would compare as equal.
  return (item->itemState & ODS_FOCUS) && item->hwndItem && GetFocus() == item->hwndItem;
}

}  // namespace

void RefreshOwnerDrawItemState(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  if (item->itemID == static_cast<UINT>(-1)) {
    DrawItemFocusFrame(item, 0);
    return;
  }
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    FillItemBackground(item, 0);
    DrawRowIconAndName(item);
  }
  // Here the focus bit is tested on its own, so an action that combines it with drawing also gets
  // the frame; DrawOwnerDrawIconItem compares the whole action instead.
  if ((item->itemAction & ODA_FOCUS) || ComboHasFocus(item)) DrawItemFocusFrame(item, 0);
}

void DrawOwnerDrawIconItem(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  // The empty selection field is not painted here, but it does reach the focus test at the end, so
  // its frame depends on the focus and is not drawn every time.
  const bool real = item->itemID != static_cast<UINT>(-1);
  if (real && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    FillItemBackground(item, 0);
    DrawRowIconAndName(item);
  }
  if (item->itemAction == ODA_FOCUS || ComboHasFocus(item)) DrawItemFocusFrame(item, 0);
}

// The destination needs room for n characters, and exactly n are written. With n 8, a text of five
// characters is followed by three zeros, while one of eight fills the space without a terminating
// zero, so callers must not rely on one.
void DecryptStoredPasswordToWide(const PageContext* context, const BYTE* stored, int cipherMode, int n,
                                 LPWSTR destination) {
  if (!stored || !destination || n <= 0) return;
  std::vector<char> bytes;
  std::vector<WCHAR> wide;
  try {
    // One element more than n leaves room for a terminating zero in both buffers.
    bytes.assign(static_cast<size_t>(n) + 1, 0);
    wide.assign(static_cast<size_t>(n) + 1, 0);
  } catch (...) {
    return;  // no memory: the destination keeps what it held
  }
  std::memcpy(bytes.data(), stored, static_cast<size_t>(n));
  // The cipher mode is the configured one; the call reads it from the settings.
  (void)cipherMode;
  DecryptUiText(GetSheetPrinterHandle(context), bytes.data(), n, n + 1);
  // The conversion below is given length -1 and reads up to a zero, so the last byte is set again
  // after the decryption has worked on the whole buffer.
  bytes[static_cast<size_t>(n)] = 0;
  // Code page 1252 has one byte per character, so n bytes and their zero fit into n + 1 wide
  // characters.
  MultiByteToWideChar(1252, 0, bytes.data(), -1, wide.data(), n + 1);
  wide[static_cast<size_t>(n)] = 0;
  std::memcpy(destination, wide.data(), static_cast<size_t>(n) * sizeof(WCHAR));
  // The working copies of the clear text go before the buffers are released.
  SecureZeroMemory(bytes.data(), bytes.size());
  // SecureZeroMemory is used because a plain memset on a buffer that is not read again may be
  // optimised away. The size is in bytes, hence the factor.
  SecureZeroMemory(wide.data(), wide.size() * sizeof(WCHAR));
}

// The answer of the list box is handed back unchanged: the new index, or a negative value on
// failure.
LRESULT SendListBoxAddString(HWND window, int id, LPCWSTR text) {
  return Send(window, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}
// Index -1 appends at the end. Unlike LB_ADDSTRING, this message does not sort, even in a sorted
// list box.
LRESULT SendListBoxInsertString(HWND window, int id, int index, LPCWSTR text) {
  return Send(window, id, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
}
LRESULT SendListBoxSetItemData(HWND window, int id, int index, LPARAM data) {
  return Send(window, id, LB_SETITEMDATA, static_cast<WPARAM>(index), data);
}
// Index -1 clears the selection; the list box then answers LB_ERR although nothing failed.
LRESULT SendListBoxSetCurSel(HWND window, int id, int index) {
  return Send(window, id, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
LRESULT SendListBoxGetCount(HWND window, int id) { return Send(window, id, LB_GETCOUNT, 0, 0); }
// The message carries no buffer size, so the caller must provide room for the whole string and its
// zero.
LRESULT SendListBoxGetText(HWND window, int id, int index, LPWSTR text) {
  return Send(window, id, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
}
LRESULT SendListBoxResetContent(HWND window, int id) { return Send(window, id, LB_RESETCONTENT, 0, 0); }
LRESULT SetUpDownRange32(HWND window, int id, int low, int high) {
  return Send(window, id, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
}
// The control moves a position outside its range to the nearest limit, so the range has to be set
// first. The answer is the previous position.
LRESULT SetUpDownPos32(HWND window, int id, int position) {
  return Send(window, id, UDM_SETPOS32, 0, static_cast<LPARAM>(position));
}
