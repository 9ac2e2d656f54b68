// The pieces the stamp and copy-protect dialogs share.
#include "stampfamily.h"

#include <cstring>

#include "combofillers.h"
#include "datetimeformat.h"
#include "dlgcontrols.h"
#include "doconstraints.h"
#include "messageboxes.h"
#include "modules.h"
#include "optiondisplay.h"
#include "ownerdraw.h"
#include "qxvlibws_ids.h"
#include "winuser.h"

namespace {

// Gives the stamp dialogs a trial change with roll-back, a date/time sample, owner-draw routines
// for combo rows, and the rule that one of five print items must be on. The routines that draw
// combo rows hand DrawOptionRowEntry a callback and pass their parameters through its data
// pointer. NotePrintItem and CheckPrintItems work through nLastUncheckedPrintItem in the sheet
// state: the first records the box switched off last, the second uses it to pick the one to switch
// on again.
constexpr int kSampleChars = 31;
constexpr int kChipMask = 1063;
constexpr int kPositionImage = 1064, kPositionMask = 1065;
constexpr int kPrintItemMessage = 260, kPrintItemCaption = 7;
constexpr int kMessageChars = 290;

// The Stamp/Composition page's items bound to the settings the stamp dialog shares.
struct ChangeItem {
  LONG control;
  LONG item;
};
const ChangeItem kChangeItems[] = {
    {IDC_DPE_DateTime, 2113},
    {IDC_DPE_PageNumber, 2114},
    {IDC_DPE_Numbering, 2629},
};

// Chip bitmaps of black, red, green, blue, yellow, magenta and cyan.
constexpr int kBlack = 1068, kRed = 1072, kGreen = 1070, kBlue = 1067, kYellow = 1073, kMagenta = 1071, kCyan = 1069;
const int kStampChips[] = {0, kBlack, kRed, kGreen, kBlue, kYellow, kMagenta, kCyan};    // by value 0..7
// The two orders differ by more than the starting index: value 2 is red for stamps but blue for
// numbering, while 3 is green in both.
const int kNumberingChips[] = {kBlack, kRed, kBlue, kGreen, kYellow, kMagenta, kCyan};  // by value 0..6

void Name(const OptionEntry* row, LPWSTR out, int room) { CopyOptionRowName(row, out, room); }

// The caller owns the bitmap and must delete it; null means that loading failed.
HBITMAP Load(int id) { return LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(id)); }

}  // namespace

// A control outside the table is its own item, so callers can pass any id. IDC_DPE_PageNumber, for
// instance, becomes 2114.
LONG StampChangeItem(LONG control) {
  for (const ChangeItem& c : kChangeItems)
    if (c.control == control) return c.item;
  return control;
}

// The store callback should write to field and nothing else, since that is all a roll-back
// restores. The answer is returned even after a roll-back, so the caller can still react to it.
LONG RunStampChange(HWND dialog, HWND tooltip, LONG control, void* field, size_t bytes,
                    void (*store)(HWND, LONG, void*), void (*show)(HWND, LONG, void*), void* data) {
  // At most 64 bytes are saved and put back, so a setting passed here has to fit in that.
  BYTE kept[64];
  const size_t n = bytes < sizeof kept ? bytes : sizeof kept;
  std::memcpy(kept, field, n);
  store(dialog, control, data);
  const LONG answer = DoConstraints(0, dialog, tooltip, StampChangeItem(control), -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    std::memcpy(field, kept, n);
    if (show) show(dialog, control, data);
  }
  return answer;
}

void ShowDateTimeSample(HWND dialog, int control, uint16_t dateFormat, int32_t timeShown, uint16_t timeFormat) {
  const OptionDisplayTable* dates = FindOptionDisplayTable("DateFormat");
  const OptionDisplayTable* times = FindOptionDisplayTable("TimeFormat");
  const OptionEntry* date = nullptr;
  const OptionEntry* time = nullptr;
  // The loop ends at the first matching row. A missing table leaves date null, and so does a value
  // without a row.
  for (DWORD i = 0; dates && i < OptionTableRowCount(*dates) && !date; ++i)
    if (OptionTableRow(*dates, i)->value == dateFormat) date = OptionTableRow(*dates, i);
  for (DWORD i = 0; times && i < OptionTableRowCount(*times) && !time; ++i)
    if (OptionTableRow(*times, i)->value == timeFormat) time = OptionTableRow(*times, i);
  // Both rows are needed; otherwise the control keeps the text it had.
  if (!date || !time) return;
  WCHAR dateName[OPTION_NAME_CHARS] = {}, timeName[OPTION_NAME_CHARS] = {}, sample[kSampleChars + 1] = {};
  Name(date, dateName, OPTION_NAME_CHARS);
  Name(time, timeName, OPTION_NAME_CHARS);
  ComposeDateTimePreview(dateName, timeName, timeShown ? TRUE : FALSE, sample);
  SetDlgItemTextW(dialog, control, sample);
}

// A value outside the table gives 0, meaning no chip. Value 0 is black for numbering but no chip
// for stamps, and 7 is cyan for stamps but out of range for numbering.
int StampColourChip(StampColours kind, LONG value) {
  if (kind == StampColours::Numbering) return value >= 0 && value <= 6 ? kNumberingChips[value] : 0;
  return value >= 1 && value <= 7 ? kStampChips[value] : 0;
}

void DrawStampColorItem(const DRAWITEMSTRUCT* item, StampColours kind) {
  DrawOptionRowEntry(
      item,
      [](const DRAWITEMSTRUCT* it, OptionEntry* row, void* data) {
        WCHAR name[OPTION_NAME_CHARS] = {};
        Name(row, name, OPTION_NAME_CHARS);
        // A row with its own icon is drawn with that, and the colour chip is not looked up.
        if (row->iconShown) {
          DrawItemIconAndText(it, row->iconId, name);
          return;
        }
        const int chip = StampColourChip(*static_cast<StampColours*>(data), row->value);
        DrawItemBitmapAndText(it, OWNERDRAW_NO_ICON_COLUMN, chip, chip ? kChipMask : 0, 0, name, 16, 16);
      },
      &kind);
}

void DrawStampPositionItem(const DRAWITEMSTRUCT* item) {
  // Takes every second cell of the strip: value 1 gives cell 0, 2 gives 2 and 3 gives 4. Values
  // below 1 fall back to cell 0.
  DrawStampStripItem(item, kPositionImage, kPositionMask, [](LONG value) { return value >= 1 ? int(2 * value - 2) : 0; });
}

void DrawStampStripItem(const DRAWITEMSTRUCT* item, int image, int mask, int (*cellOf)(LONG value)) {
  // The callback is a lambda without captures, so its three parameters travel in this struct. It
  // lives on the stack and is valid until this function returns.
  struct Strip {
    int image, mask;
    int (*cellOf)(LONG);
  } strip{image, mask, cellOf};
  DrawOptionRowEntry(
      item,
      [](const DRAWITEMSTRUCT* it, OptionEntry* row, void* data) {
        const Strip& s = *static_cast<Strip*>(data);
        WCHAR name[OPTION_NAME_CHARS] = {};
        Name(row, name, OPTION_NAME_CHARS);
        DrawItemBitmap32AndText(it, s.image, s.mask, s.cellOf(row->value), name);
      },
      &strip);
}

void DrawItemBitmapPair(const DRAWITEMSTRUCT* item, int image, int mask) {
  if (!item) return;
  HBITMAP picture = Load(image), cover = Load(mask);
  if (picture && cover) {
    BITMAP bm{};
    GetObjectW(picture, sizeof bm, &bm);
    const RECT& r = item->rcItem;
    // Centred across the item but aligned to its top: a bitmap 16 wide in an item 100 wide starts
    // 42 from the left.
    const int x = r.left + ((r.right - r.left) - bm.bmWidth) / 2;
    HDC memory = CreateCompatibleDC(item->hDC);
    HGDIOBJ old = SelectObject(memory, cover);
    // The mask goes first: ANDing keeps the background where the mask is white and blackens it
    // elsewhere. The XOR below then puts the picture into the blackened part.
    BitBlt(item->hDC, x, r.top, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCAND);
    SelectObject(memory, picture);
    BitBlt(item->hDC, x, r.top, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCINVERT);
    // The old bitmap is selected back because a bitmap still selected into a device context cannot
    // be deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  // Outside the test above, so that if one bitmap failed to load the other is still freed.
  if (picture) DeleteObject(picture);
  if (cover) DeleteObject(cover);
}

// The cells run against the values: 0 gives cell 2, 1 gives cell 1 and other values give cell 0.
int TextAngleCell(LONG value) { return value == 0 ? 2 : value == 1 ? 1 : 0; }
int TwoWayCell(LONG value) { return value == 1 ? 1 : 0; }

// The index order must match checks.ids, because CheckPrintItems uses one index for both the box
// and its setting.
uint8_t* PrintItemField(DocDMode* doc, int index) {
  switch (index) {
    case 0: return &doc->bStamp;
    case 1: return &doc->bTimeDate;
    case 2: return &doc->bSerialNo;
    case 3: return &doc->bDistributionNumber;
    case 4: return &doc->bJobNumber;
    default: return nullptr;
  }
}

// Switching an item on stores -1, so an earlier unchecked box is forgotten.
void NotePrintItem(PageContext* context, int control, uint8_t value) {
  if (SheetUiState* ui = GetSheetUiState(context)) ui->nLastUncheckedPrintItem = value ? -1 : control;
}

// TRUE lets the page go. FALSE means no item was on, and that one has been switched on again in
// both the document and the box.
BOOL CheckPrintItems(HWND page, PageContext* context, const PrintItemChecks& checks,
                     void (*refresh)(HWND, PageContext*)) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return TRUE;
  for (int i = 0; i < 5; ++i)
    if (*PrintItemField(doc, i)) return TRUE;
  WCHAR caption[kMessageChars] = {}, text[kMessageChars] = {};
  GetMessageText(kPrintItemCaption, caption, kMessageChars);
  GetMessageText(kPrintItemMessage, text, kMessageChars);
  // Without its texts the rule shows nothing and lets the page go.
  if (!caption[0] || !text[0]) return TRUE;
  MessageBoxW(page, text, caption, MB_OK | MB_ICONWARNING);
  SheetUiState* ui = GetSheetUiState(context);
  int control = ui && ui->nLastUncheckedPrintItem > 0 ? ui->nLastUncheckedPrintItem : checks.ids[0];
  int index = 0;
  // An id that is not among this page's boxes leaves index at 0. Taking control from the index
  // afterwards keeps box and setting paired: ids[2] goes with bSerialNo.
  for (int i = 0; i < 5; ++i)
    if (checks.ids[i] == control) index = i;
  control = checks.ids[index];
  *PrintItemField(doc, index) = 1;
  CheckDlgButton(page, control, BST_CHECKED);
  SetDlgItemFocus(page, control);
  if (ui) ui->nLastUncheckedPrintItem = -1;
  if (refresh) refresh(page, context);
  return FALSE;
}

void DrawStampTextItem(const DRAWITEMSTRUCT* item) {
  DrawOptionRowEntry(
      item,
      [](const DRAWITEMSTRUCT* it, OptionEntry* row, void*) {
        // A registered stamp named by the device shows "*" before its name.
        const BYTE* flags = reinterpret_cast<const BYTE*>(row) + OPTION_FLAG_OFFSET;
        // One character longer than a name, so a full-length name still fits after the star.
        WCHAR text[OPTION_NAME_CHARS + 1] = {};
        const int star = flags[0] && flags[1] ? 1 : 0;
        if (star) text[0] = u'*';
        CopyOptionRowName(row, text + star, OPTION_NAME_CHARS);
        DrawItemIconAndText(it, row->iconShown ? row->iconId : 0, text);
      },
      nullptr);
}
