// "Dlg_Watermark" (template 111). The private block always holds the current watermark as last
// edited, with wWmkListPos its place in the list; each list item holds what was stored when the
// current entry last changed. The sheet's lists change only at OK; Cancel puts the block back.
#include "watermarkdialog.h"

#include <cstring>
#include <new>

#include "bitmapdraw.h"
#include "combofillers.h"
#include "commctrl.h"
#include "commdlg.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "editrules.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "modules.h"
#include "optioncombo.h"
#include "optiondisplay.h"
#include "ownerdraw.h"
#include "pagecontext.h"
#include "pageframe.h"
#include "popupframe.h"
#include "printerrecord.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "smallutils.h"
#include "stamplists.h"
#include "textfit.h"
#include "unitcontrols.h"
#include "watermarkdrawinfo.h"
#include "watermarkstore.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// Names this dialog to DispHintControl and to the device hook that sees each message before the
// dialog procedure does.
constexpr LONG kDialogId = 111;
// The kind of the current watermark lives in the sheet's dwFlags, not in the watermark record, so
// copying a record does not carry its kind along. SetCurrentKind has to be called as well.
constexpr DWORD kPrinterKindBit = 0x20, kUserKindBit = 0x40;
constexpr LONG kMinSize = 7, kMaxSize = 600;
constexpr LONG kMinAngle = -180, kMaxAngle = 180;
constexpr LONG kMinPos = -100, kMaxPos = 100;
constexpr DWORD kCustomColour = 0xFFFFFF;  // item data above this marks the custom colour entry
constexpr int kNameChars = 31;              // szWmkTitle keeps this many
// Counts characters without the terminator, so a buffer for the text needs at least 129.
constexpr int kTextChars = 128;

// The descriptor holds this variable's address, and the DoConstraints calls here take the window
// from it.
HWND g_tooltip = nullptr;
// Index 0 belongs to the horizontal position picture and 1 to the vertical one. Hide creates both
// windows at each opening, and WM_DESTROY destroys them and clears the handles.
HWND g_pictureTips[2] = {};
// TRUE just while AddWatermark calls LoadCurrentWatermark. It lets an item with an empty title be
// copied into the private block, which is otherwise taken as an item without a stored record.
BOOL g_adding = FALSE;
// The picture's description when the dialog opened over a sheet without one: the dialog's own.
WatermarkDrawInfo* g_ownDrawInfo = nullptr;
BOOL g_showing = FALSE;  // the fields are being shown: their change handlers stay quiet
// The draw action the list box last drew an entry with (0: none remembered), by which the
// dialog learns of a new selection.
UINT g_lastDrawAction = 0;

// Pairs of control id and help topic, closed by a pair of zeros. A label, its edit and its up-down
// control share one topic, so a new control needs a pair of its own here.
const DWORD kHelp[] = {
    IDC_WM_Current, 5250, IDC_Watermark_op_2, 5250, IDC_WM_Up, 5250, IDC_WM_Down, 5250, IDC_WM_Add, 5260,
    IDC_WM_Delete, 5270, IDC_WM_Name_PARTNER, 5110, IDC_WM_Name, 5110, IDC_WM_String_PARTNER, 5120, IDC_WM_String, 5120,
    IDC_WM_Font_PARTNER, 5130, IDC_WM_Font, 5130, IDC_WM_Style_PARTNER, 5150, IDC_WM_Style, 5150,
    IDC_WM_Color_PARTNER, 5170, IDC_WM_Color, 5170, IDC_WM_TextDensity_PARTNER, 5280, IDC_WM_TextDensity_PARTNER2, 5280,
    IDC_WM_TextDensity_PARTNER3, 5280, IDC_WM_Density, 5280, IDC_WM_DensitySwatch, 5280, IDC_WM_Size_PARTNER, 5140,
    IDC_WM_Size_PARTNER3, 5140, IDC_WM_Size, 5140, IDC_WM_Size_PARTNER2, 5140, IDC_WM_Angle_PARTNER, 5160,
    IDC_WM_Angle_PARTNER3, 5160, IDC_WM_Angle, 5160, IDC_WM_Angle_PARTNER2, 5160, IDC_WM_Box_PARTNER, 5180,
    IDC_WM_Box, 5180, IDC_WM_Position, 5200, IDC_WM_Pos_X_PARTNER, 5210, IDC_WM_Pos_X, 5210, IDC_WM_Pos_X_PARTNER2, 5210,
    IDC_WM_Pos_X_PARTNER3, 5210, IDC_WM_Pos_Y_PARTNER, 5220, IDC_WM_Pos_Y, 5220, IDC_WM_Pos_Y_PARTNER2, 5220,
    IDC_WM_Pos_Y_PARTNER3, 5220, IDC_WM_Pos_X_PARTNER4, 5190, IDC_WM_Pos_Y_PARTNER4, 5190, IDC_WM_Pos_X_LOW, 5190,
    IDC_WM_Pos_X_HIGH, 5190, IDC_WM_Pos_Y_HIGH, 5190, IDC_WM_Pos_Y_LOW, 5190, IDC_WM_Pos_X_PICTURE, 5190,
    IDC_WM_Pos_Y_PICTURE, 5190, IDC_WM_Pos_Center, 5230, IDC_WM_Sharing, 5240, IDC_WM_Transparent, 5030,
    IDC_WM_FirstPage, 5040, IDC_WM_Repeat, 5050, IDC_WM_PREVIEW, DWORD(-1), IDC_DEFAULT, 9510, 0, 0,
};

// Enabled only while the current watermark may be edited (controls hidden for the model stay
// hidden).
const int kEditing[] = {
    IDC_WM_Name_PARTNER, IDC_WM_Name, IDC_WM_String_PARTNER, IDC_WM_String, IDC_WM_Delete, IDC_WM_Font_PARTNER,
    IDC_WM_Font, IDC_WM_Style_PARTNER, IDC_WM_Style, IDC_WM_Color_PARTNER, IDC_WM_Color, IDC_WM_TextDensity_PARTNER,
    IDC_WM_DensitySwatch, IDC_WM_TextDensity_PARTNER2, IDC_WM_Density, IDC_WM_TextDensity_PARTNER3,
    IDC_WM_Size_PARTNER, IDC_WM_Size, IDC_WM_Size_PARTNER2, IDC_WM_Size_PARTNER3, IDC_WM_Box_PARTNER, IDC_WM_Box,
    IDC_WM_Sharing, IDC_WM_Transparent, IDC_WM_FirstPage, IDC_WM_Repeat, IDC_WM_Pos_Y_PARTNER4, IDC_WM_Pos_X_LOW,
    IDC_WM_Pos_X_HIGH, IDC_WM_Pos_X_PARTNER4, IDC_WM_Pos_Y_HIGH, IDC_WM_Pos_Y_LOW, IDC_WM_Position,
    IDC_WM_Pos_X_PARTNER, IDC_WM_Pos_X, IDC_WM_Pos_X_PARTNER2, IDC_WM_Pos_X_PARTNER3, IDC_WM_Pos_Y_PARTNER,
    IDC_WM_Pos_Y, IDC_WM_Pos_Y_PARTNER2, IDC_WM_Pos_Y_PARTNER3, IDC_WM_Pos_Center, IDC_WM_Angle_PARTNER,
    IDC_WM_Angle, IDC_WM_Angle_PARTNER2, IDC_WM_Angle_PARTNER3, IDC_DEFAULT,
};
// Hide shows either this group or the density group, by GreyModel, so both can take up the same
// part of the dialog.
const int kColourControls[] = {IDC_WM_Color_PARTNER, IDC_WM_Color};
const int kDensityControls[] = {IDC_WM_TextDensity_PARTNER, IDC_WM_DensitySwatch, IDC_WM_TextDensity_PARTNER2,
                                IDC_WM_TextDensity_PARTNER3, IDC_WM_Density};
// Every control but OK, Cancel and Help, for a sheet that may not change the document.
const int kLocked[] = {IDC_WM_Current, IDC_Watermark_op_2, IDC_WM_Up, IDC_WM_Down, IDC_WM_Add, IDC_WM_Name_PARTNER,
                       IDC_WM_Name, IDC_WM_String_PARTNER, IDC_WM_String, IDC_WM_Delete, IDC_WM_Font_PARTNER,
                       IDC_WM_Font, IDC_WM_Style_PARTNER, IDC_WM_Style, IDC_WM_Color_PARTNER, IDC_WM_Color,
                       IDC_WM_TextDensity_PARTNER, IDC_WM_DensitySwatch, IDC_WM_TextDensity_PARTNER2,
                       IDC_WM_Density, IDC_WM_TextDensity_PARTNER3, IDC_WM_Size_PARTNER, IDC_WM_Size,
                       IDC_WM_Size_PARTNER2, IDC_WM_Size_PARTNER3, IDC_WM_Box_PARTNER, IDC_WM_Box, IDC_WM_Sharing,
                       IDC_WM_Transparent, IDC_WM_FirstPage, IDC_WM_Repeat, IDC_WM_Pos_Y_PARTNER4, IDC_WM_Pos_X_LOW,
                       IDC_WM_Pos_X_HIGH, IDC_WM_Pos_X_PARTNER4, IDC_WM_Pos_Y_HIGH, IDC_WM_Pos_Y_LOW,
                       IDC_WM_Position, IDC_WM_Pos_X_PARTNER, IDC_WM_Pos_X, IDC_WM_Pos_X_PARTNER2,
                       IDC_WM_Pos_X_PARTNER3, IDC_WM_Pos_Y_PARTNER, IDC_WM_Pos_Y, IDC_WM_Pos_Y_PARTNER2,
                       IDC_WM_Pos_Y_PARTNER3, IDC_WM_Pos_Center, IDC_WM_Angle_PARTNER, IDC_WM_Angle,
                       IDC_WM_Angle_PARTNER2, IDC_WM_Angle_PARTNER3, IDC_DEFAULT, IDC_WM_Pos_X_PICTURE,
                       IDC_WM_Pos_Y_PICTURE, 0};

// The numeric edits: their up-down controls, ranges and the trackbar that mirrors them.
struct NumberEdit {
  int edit, upDown;
  LONG low, high;
  int message;     // the range message after text 2
  int trackbar;    // 0: none
  LONG trackSign;  // the vertical trackbar shows the value negated
};
// The order matters: ShowFields and ValidateWatermarkFields reach the rows by index, 0 for size, 1
// for angle, 2 and 3 for the positions. The sign of -1 for Y is there because a vertical trackbar
// has its minimum at the top: a Y of 30 sets the trackbar to -30, above the middle.
const NumberEdit kNumbers[] = {
    {IDC_WM_Size, IDC_WM_Size_PARTNER2, kMinSize, kMaxSize, 70, 0, 1},
    {IDC_WM_Angle, IDC_WM_Angle_PARTNER2, kMinAngle, kMaxAngle, 71, 0, 1},
    {IDC_WM_Pos_X, IDC_WM_Pos_X_PARTNER2, kMinPos, kMaxPos, 72, IDC_WM_Pos_X_PARTNER4, 1},
    {IDC_WM_Pos_Y, IDC_WM_Pos_Y_PARTNER2, kMinPos, kMaxPos, 72, IDC_WM_Pos_Y_PARTNER4, -1},
};

// Null for an edit that is not numeric; Command uses that to leave the notification unhandled.
const NumberEdit* NumberOfEdit(int id) {
  for (const NumberEdit& n : kNumbers)
    if (n.edit == id) return &n;
  return nullptr;
}
// Finds the row from the id in an up-down notification, where the edit's id is not given.
const NumberEdit* NumberOfUpDown(int id) {
  for (const NumberEdit& n : kNumbers)
    if (n.upDown == id) return &n;
  return nullptr;
}

// The context pointer sits in the dialog's DWLP_USER slot. The dialog procedure tests it for null
// before it calls a handler that works on the context.
PageContext* ContextOf(HWND dialog) { return reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }
SheetUiState* Ui(const PageContext* context) { return GetSheetUiState(context); }
// The description is reached through the sheet's state, whether the sheet had one already or
// Initialise put the dialog's own there. Null without sheet state.
WatermarkDrawInfo* Info(const PageContext* context) {
  SheetUiState* ui = Ui(context);
  return ui ? static_cast<WatermarkDrawInfo*>(ui->pWatermarkDrawInfo) : nullptr;
}
// Decides between the density trackbar and the colour list, here and in ShowColour,
// ValidateWatermarkFields and ShowCurrent. Without a model record the answer is false and the
// colour list is used.
bool GreyModel() {
  const FeatureRecord* record = DialogRecord();
  return record && record->WatermarkColor == 2;
}

// ---- the current watermark's kind ----

bool CurrentIsPrinter(const PageContext* context) {
  // Without sheet state the watermark counts as the user's, the kind that needs no administrator
  // right to edit.
  const SheetUiState* ui = Ui(context);
  return ui && (ui->dwFlags & kPrinterKindBit) != 0;
}
// Both bits are cleared before one is set, so after a call exactly one of them stands. The other
// bits of dwFlags are left alone.
void SetCurrentKind(PageContext* context, bool printer) {
  SheetUiState* ui = Ui(context);
  if (!ui) return;
  ui->dwFlags &= ~(kPrinterKindBit | kUserKindBit);
  ui->dwFlags |= printer ? kPrinterKindBit : kUserKindBit;
}

// The administrator right for the lists: a per-document sheet of a printer not installed here
// never has it.
bool Administrator(const PageContext* context) {
  HANDLE printer = GetSheetPrinterHandle(context);
  // The key test applies just to a per-document sheet with a usable printer handle. In the other
  // cases the access check below decides alone.
  if (IsPerDocumentSheet(context) && printer && printer != INVALID_HANDLE_VALUE && IsPrinterKeyMissing(printer))
    return false;
  return HasAdministerAccess(context) != 0;
}

// ---- the list ----

int ListCount(HWND dialog) {
  // An error counts as an empty list, so the loops over the entries simply do not run.
  const LRESULT n = SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_GETCOUNT, 0, 0);
  return n == LB_ERR ? 0 : static_cast<int>(n);
}
// Gives -1 for no selection. This is the entry the user has picked, which differs from wWmkListPos
// between a click and the end of ChangeCurrentWatermark.
int ListSelection(HWND dialog) {
  const LRESULT n = SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_GETCURSEL, 0, 0);
  return n == LB_ERR ? -1 : static_cast<int>(n);
}
// Returns the item the list box still owns; callers must not keep it after the entry is deleted.
// Null stands for an index out of range, a list box error or an entry without data, so each caller
// tests it.
WatermarkListItem* ItemAt(HWND dialog, int index) {
  if (index < 0 || index >= ListCount(dialog)) return nullptr;
  const LRESULT data = SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<WatermarkListItem*>(data);
}
void EntryText(HWND dialog, int index, WCHAR* text, int capacity) {
  text[0] = 0;
  const LRESULT length = SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // LB_GETTEXT takes no buffer size, so the length is checked first. With a capacity of 64, a text
  // of 63 characters is read and one of 64 leaves the result empty.
  if (length == LB_ERR || length >= capacity) return;
  SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
}
// The memory comes zeroed, so without a record the item has an empty title, by which
// LoadCurrentWatermark knows not to copy it. The caller owns the item until AppendEntry has
// attached it to an entry.
WatermarkListItem* NewItem(LONG kind, const WatermarkRecord* record) {
  auto* item = static_cast<WatermarkListItem*>(LocalAlloc(LPTR, sizeof(WatermarkListItem)));
  if (!item) return nullptr;
  item->bPublic = kind;
  if (record) std::memcpy(&item->record, record, sizeof item->record);
  return item;
}
// A terminated copy of a record's title (the lists' records may stand unaligned).
void TitleOf(const WatermarkRecord& record, WCHAR* title) {
  // The caller's buffer must hold 33 characters, as the terminator goes to index 32 whatever the
  // record contains.
  std::memcpy(title, record.szWmkTitle, sizeof record.szWmkTitle);
  title[32] = 0;
}
// Returns the index the list box gave the entry, or -1. On success the list owns the item; on -1
// it still belongs to the caller, who frees it.
int AppendEntry(HWND dialog, const WCHAR* text, WatermarkListItem* item) {
  const LRESULT at = SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at == LB_ERR || at == LB_ERRSPACE) return -1;
  SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_SETITEMDATA, static_cast<WPARAM>(at),
                      reinterpret_cast<LPARAM>(item));
  return static_cast<int>(at);
}
void FreeItems(HWND dialog) {
  const int count = ListCount(dialog);
  for (int i = 0; i < count; ++i)
    if (WatermarkListItem* item = ItemAt(dialog, i)) {
      // The entry's data is cleared before the memory goes, so a redraw or a second pass finds
      // null and not a freed pointer.
      SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
      LocalFree(item);
    }
}

// Rebuilds the list from the sheet's order table. Each entry there names a watermark by key, kind
// and name, and FindOrderedWatermark looks up the record to copy, so edits in the dialog do not
// touch the sheet's lists.
void FillList(HWND dialog, PageContext* context) {
  const SheetUiState* ui = Ui(context);
  HWND list = GetDlgItem(dialog, IDC_Watermark_op_2);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  // Must come before LB_RESETCONTENT, which drops the data pointers without freeing what they
  // point to.
  FreeItems(dialog);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // The count is limited both by the sheet's own number and by the size of the table, so a count
  // that is too large cannot lead past its end.
  for (int i = 0; ui && ui->pWatermarkOrder && i < ui->nWatermarkOrder && i < kSheetWatermarkOrder; ++i) {
    WatermarkOrderEntry entry;
    std::memcpy(&entry, &ui->pWatermarkOrder[i], sizeof entry);
    WCHAR name[33] = {};
    std::memcpy(name, entry.szName, sizeof entry.szName);
    // If no record is found, NewItem still makes an item, empty but with its kind, so the entry
    // keeps its place in the list and is counted.
    WatermarkListItem* item = NewItem(entry.bPublic, FindOrderedWatermark(ui, entry));
    if (AppendEntry(dialog, name, item) < 0 && item) LocalFree(item);
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// ---- the fields ----

void SetNumber(HWND dialog, const NumberEdit& n, LONG value) {
  // Sets the up-down control, the edit and the trackbar to the same value. Writing the edit raises
  // EN_CHANGE, so the caller needs g_showing set, as ShowFields has.
  SendDlgItemMessageW(dialog, n.upDown, UDM_SETPOS32, 0, value);
  SetDlgItemInt(dialog, n.edit, static_cast<UINT>(value), TRUE);
  if (n.trackbar) SendTrackbarSetPos(dialog, n.trackbar, static_cast<int>(value * n.trackSign));
}

// TRUE and the value when the edit holds a whole number within the edit's range.
BOOL ReadNumber(HWND dialog, const NumberEdit& n, LONG* value) {
  // Works on the edit's text itself, so that an empty field and a lone minus sign are refused.
  // "-45" gives minus, then 4, then 45, and the result -45; a plus sign or a blank is refused.
  WCHAR text[16] = {};
  GetDlgItemTextW(dialog, n.edit, text, 16);
  const WCHAR* p = text;
  const bool minus = *p == u'-';
  if (minus) ++p;
  if (!*p) return FALSE;
  LONG v = 0;
  for (; *p; ++p) {
    // The limit is tested before the multiplication: v is at most 100000 there, so the next value
    // is at most 1000009 and a long row of digits cannot overflow.
    if (*p < u'0' || *p > u'9' || v > 100000) return FALSE;
    v = v * 10 + (*p - u'0');
  }
  *value = minus ? -v : v;
  // An out-of-range number is still written to the caller's variable, so the value may be used
  // just when the answer is TRUE.
  return *value >= n.low && *value <= n.high;
}

// Looks through the font list for the exact name, with case counting, and gives -1 if the font is
// not listed. The caller can pass that on as "no selection".
int FindFontEntry(HWND dialog, const WCHAR* face) {
  const LRESULT count = SendDlgItemMessageW(dialog, IDC_WM_Font, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count && count != CB_ERR; ++i) {
    WCHAR text[80] = {};
    const LRESULT length = SendDlgItemMessageW(dialog, IDC_WM_Font, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    // CB_GETLBTEXT takes no buffer size either, so a name that would not fit the 80 characters is
    // passed over.
    if (length == CB_ERR || length >= 80) continue;
    SendComboGetLbText(dialog, IDC_WM_Font, static_cast<int>(i), text);
    if (lstrcmpW(text, face) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The first entry with the colour; else the custom entry (the last above 0xFFFFFF) takes it.
void SelectColourEntry(HWND dialog, COLORREF colour) {
  const LRESULT count = SendComboGetCount(dialog, IDC_WM_Color);
  int custom = -1;
  for (int i = 0; i < count && count != CB_ERR; ++i) {
    const DWORD value = static_cast<DWORD>(SendComboGetItemData(dialog, IDC_WM_Color, i));
    if (value == colour) {
      SendComboSetCurSel(dialog, IDC_WM_Color, i);
      return;
    }
    if (value > kCustomColour) custom = i;
  }
  // With neither a matching nor a custom entry the selection is cleared, so the list does not show
  // a colour the watermark does not have.
  if (custom < 0) {
    SendComboSetCurSel(dialog, IDC_WM_Color, -1);
    return;
  }
  SendComboSetItemData(dialog, IDC_WM_Color, custom, static_cast<LPARAM>(colour));
  SendComboSetCurSel(dialog, IDC_WM_Color, custom);
}

void ShowColour(HWND dialog, const DocDMode& doc) {
  const COLORREF colour = static_cast<COLORREF>(doc.WmkInfo_crColor);
  if (GreyModel()) {
    // The trackbar runs the other way from the colour value: a grey of 0x404040 has a red part of
    // 64 and gives position 191. The position is set before the swatch is redrawn, because
    // DrawSwatch reads it from the trackbar.
    SendTrackbarSetPos(dialog, IDC_WM_Density, 255 - GetRValue(colour));
    if (HWND swatch = GetDlgItem(dialog, IDC_WM_DensitySwatch)) InvalidateRect(swatch, nullptr, FALSE);
  } else {
    SelectColourEntry(dialog, colour);
  }
}

// Just marks the picture for repainting, without erasing it first. The drawing follows later in
// Draw, from the description as it stands by then.
void RedrawPreview(HWND dialog) {
  if (HWND preview = GetDlgItem(dialog, IDC_WM_PREVIEW)) InvalidateRect(preview, nullptr, FALSE);
}
// Builds the whole description anew from the private block, for changes such as font, size and
// angle. Handlers for simpler fields set one value through its own function instead. Neither way
// repaints the picture.
void RebuildDescription(PageContext* context) {
  if (const DocDMode* doc = GetDocDMode(context)) BuildWatermarkDrawInfo(Info(context), *DocWatermark(doc));
}

// Carries the private block into the controls, the opposite way from the field handlers. It does
// not enable or disable anything; callers run EnableWatermarkControls for that.
void ShowFields(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // Setting an edit's text raises EN_CHANGE at once. Without this flag the handlers would write to
  // the block from controls that are only partly filled.
  g_showing = TRUE;
  WatermarkRecord record;
  std::memcpy(&record, DocWatermark(doc), sizeof record);
  WCHAR title[33] = {}, text[130] = {}, face[33] = {};
  TitleOf(record, title);
  std::memcpy(text, record.szWmkStr, sizeof record.szWmkStr);
  std::memcpy(face, record.szFontName, sizeof record.szFontName);
  SetDlgItemTextW(dialog, IDC_WM_Name, title);
  SetDlgItemTextW(dialog, IDC_WM_String, text);
  // A font that is not in the list leaves the combo without a selection; the name in the block is
  // kept until the user picks another.
  SendComboSetCurSel(dialog, IDC_WM_Font, FindFontEntry(dialog, face));
  SetNumber(dialog, kNumbers[0], record.wSize);
  if (!SelectOptionComboValue(dialog, IDC_WM_Style, record.nStyle)) SendComboSetCurSel(dialog, IDC_WM_Style, -1);
  if (!SelectOptionComboValue(dialog, IDC_WM_Box, record.wFrame)) SendComboSetCurSel(dialog, IDC_WM_Box, -1);
  SetNumber(dialog, kNumbers[1], record.nAngle);
  ShowColour(dialog, *doc);
  SetNumber(dialog, kNumbers[2], record.ptWmkPosX);
  SetNumber(dialog, kNumbers[3], record.ptWmkPosY);
  // The kind is not part of the record, so this box is set from the sheet's flags.
  CheckDlgButton(dialog, IDC_WM_Sharing, CurrentIsPrinter(context) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_WM_Transparent, record.bBkGrnd ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_WM_FirstPage, record.bFstPg ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_WM_Repeat, record.bMultiStamp ? BST_CHECKED : BST_UNCHECKED);
  g_showing = FALSE;
}

// ---- validation ----

void Warn(HWND dialog, int text, int append, int control, int first = 0, int second = 0) {
  // The two numbers fill places in the message; the range checks pass the lowest and highest value
  // allowed.
  ShowTableMessageBox(dialog, 1, text, append, MB_OK | MB_ICONWARNING, first, second);
  // The focus is set after the message box has closed, so the user lands in the field to correct.
  SetDlgItemFocus(dialog, control);
}

// The name: not empty and no other entry's; a name that passes is kept (31 characters).
BOOL CheckName(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  WCHAR name[64] = {};
  GetDlgItemTextW(dialog, IDC_WM_Name, name, 64);
  if (!name[0]) {
    Warn(dialog, 3, 140, IDC_WM_Name);
    return FALSE;
  }
  const int count = ListCount(dialog);
  for (int i = 0; i < count; ++i) {
    // The current entry is left out, because NameChanged keeps its list text equal to the edit and
    // it would clash with itself.
    if (doc && i == doc->wWmkListPos) continue;
    WCHAR other[64] = {};
    EntryText(dialog, i, other, 64);
    // The comparison heeds case, so "Draft" and "DRAFT" may stand side by side.
    if (lstrcmpW(other, name) == 0) {
      ShowTableMessageBoxStr(dialog, 1, 4, 180, MB_OK | MB_ICONWARNING, name, nullptr);
      SetDlgItemFocus(dialog, IDC_WM_Name);
      return FALSE;
    }
  }
  if (doc) {
    WatermarkRecord* record = DocWatermark(doc);
    WCHAR kept[32] = {};
    // The length passed includes the terminator, so 31 characters are kept. This matters where
    // Hide allows 60 characters in the edit: a name of 40 loses its last nine in the record.
    lstrcpynW(kept, name, kNameChars + 1);
    std::memcpy(record->szWmkTitle, kept, sizeof kept);
  }
  return TRUE;
}

// Tests the fields one after the other and stops at the first that fails, with the focus on it.
// Name and numbers go into the block as they pass, so after FALSE the earlier ones have been
// stored already. Text, style, frame and colour are just tested here, as their own handlers store
// them.
BOOL ValidateWatermarkFields(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  if (!CheckName(dialog, context)) return FALSE;
  WCHAR text[kTextChars + 2] = {};
  GetDlgItemTextW(dialog, IDC_WM_String, text, kTextChars + 1);
  if (!text[0]) {
    Warn(dialog, 3, 141, IDC_WM_String);
    return FALSE;
  }
  LONG value = 0;
  if (!ReadNumber(dialog, kNumbers[0], &value)) {
    Warn(dialog, 2, 70, IDC_WM_Size, kMinSize, kMaxSize);
    return FALSE;
  }
  doc->WmkInfo_wSize = static_cast<uint16_t>(value);
  if (!GetSelectedOptionRow(dialog, IDC_WM_Style)) {
    SetDlgItemFocus(dialog, IDC_WM_Style);
    return FALSE;
  }
  if (!ReadNumber(dialog, kNumbers[1], &value)) {
    Warn(dialog, 2, 71, IDC_WM_Angle, kMinAngle, kMaxAngle);
    return FALSE;
  }
  doc->WmkInfo_nAngle = static_cast<int16_t>(value);
  // On a grey model the colour comes from the trackbar, which has a position at any time, so there
  // is no missing choice to test for.
  if (!GreyModel() && SendComboGetCurSel(dialog, IDC_WM_Color) == CB_ERR) {
    SetDlgItemFocus(dialog, IDC_WM_Color);
    return FALSE;
  }
  if (!GetSelectedOptionRow(dialog, IDC_WM_Box)) {
    SetDlgItemFocus(dialog, IDC_WM_Box);
    return FALSE;
  }
  // Rows 2 and 3 are the X and Y positions, which share message 72 and the range from -100 to 100.
  // The focus goes to the one that failed.
  for (int i = 2; i < 4; ++i) {
    if (!ReadNumber(dialog, kNumbers[i], &value)) {
      Warn(dialog, 2, 72, kNumbers[i].edit, kMinPos, kMaxPos);
      return FALSE;
    }
    (i == 2 ? doc->WmkInfo_ptWmkPos_x : doc->WmkInfo_ptWmkPos_y) = value;
  }
  return TRUE;
}

// ---- enabling ----

// Disabling the control with the focus first hands the focus on in tab order.
void EnableKeepingFocus(HWND dialog, int id, BOOL enable, BOOL previous = FALSE) {
  // A control the template lacks is passed over. With previous set, the focus goes to the tab stop
  // before the control, not the one after it.
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  if (!enable && GetFocus() == control)
    if (HWND next = GetNextDlgTabItem(dialog, control, previous)) SetFocus(next);
  EnableDlgItemIfShown(dialog, id, enable);
}

}  // namespace

// Counts by the kind stored in the items. A kind just changed with the sharing box is not counted
// until StoreCurrentWatermark has written it to its item, and an entry without data counts for
// neither kind.
int CountPrinterWatermarks(HWND dialog) {
  int n = 0;
  for (int i = 0, count = ListCount(dialog); i < count; ++i)
    if (const WatermarkListItem* item = ItemAt(dialog, i)) n += item->bPublic != 0;
  return n;
}

int CountUserWatermarks(HWND dialog) {
  int n = 0;
  for (int i = 0, count = ListCount(dialog); i < count; ++i)
    if (const WatermarkListItem* item = ItemAt(dialog, i)) n += item->bPublic == 0;
  return n;
}

// Works out what may be enabled from the administrator right, the current kind, the two counts and
// the position. It changes no watermark, so it can be run after any change, and it must be run
// after one that affects these.
void EnableWatermarkControls(PageContext* context, HWND dialog) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const bool admin = Administrator(context), shared = CurrentIsPrinter(context);
  // A key marks a printer watermark as built in. It cannot be deleted or turned into a user's
  // watermark, even by an administrator.
  const bool builtIn = shared && DocWatermark(doc)->szKey[0] != 0;
  const int printers = CountPrinterWatermarks(dialog), users = CountUserWatermarks(dialog);
  // The user's own watermarks may be edited by anyone, the printer's by an administrator alone. An
  // empty list leaves nothing to edit.
  bool editing = shared ? admin : true;
  if (printers == 0 && users == 0) editing = false;
  for (int id : kEditing) EnableKeepingFocus(dialog, id, editing);
  if (editing) {
    // Changing the kind moves the watermark to the other list, so that list needs room: a shared
    // one asks about the user's count, a user's one about the printer's.
    bool sharing = admin && (shared ? users < kSheetUserWatermarks && !builtIn : printers < kSheetPrinterWatermarks);
    if (printers == 0) sharing = sharing && users > 0;
    EnableKeepingFocus(dialog, IDC_WM_Sharing, sharing);
    bool remove = !shared || (admin && !builtIn);
    if (printers == 0) remove = remove && users > 0;
    EnableKeepingFocus(dialog, IDC_WM_Delete, remove);
    const bool listed = ListCount(dialog) > 0;
    for (int id : {IDC_WM_Transparent, IDC_WM_FirstPage, IDC_WM_Repeat, IDC_DEFAULT})
      EnableKeepingFocus(dialog, id, listed);
  }
  // An administrator can add while either list has room, because AddWatermark turns to the user's
  // list when the printer's is full. Others can add user watermarks only.
  const bool add = admin ? (printers < kSheetPrinterWatermarks || users < kSheetUserWatermarks)
                         : users < kSheetUserWatermarks;
  EnableKeepingFocus(dialog, IDC_WM_Add, add);
  // Positions count from 0. With three entries, Up is off at position 0 and Down at position 2,
  // where 2 + 1 is no longer below 3.
  EnableKeepingFocus(dialog, IDC_WM_Up, doc->wWmkListPos > 0);
  // When Down switches itself off at the end of the list, the focus goes back to the tab stop
  // before it.
  EnableKeepingFocus(dialog, IDC_WM_Down, doc->wWmkListPos + 1 < printers + users, TRUE);
  // Has to come last, so that it overrides whatever was enabled above.
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableKeepingFocus(dialog, *id, FALSE);
}

namespace {

// Declared ahead because Choose passes the descriptor on, while the descriptor itself names
// handlers that are defined further down.
extern const PopupDescriptor kWatermark;

// Swaps the arguments into the order the descriptor expects.
void Enable(HWND dialog, PageContext* context) { EnableWatermarkControls(context, dialog); }

void MarkChanged(HWND dialog, PageContext* context) {
  // PSM_CHANGED tells the property sheet that this page has unsaved changes.
  SendMessageW(GetParent(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
  MarkEasySetChanged(dialog, GetDocDMode(context));
}

// ---- the current entry ----

void LoadCurrentWatermark(HWND dialog, PageContext* context) {
  // Brings the item at wWmkListPos into the private block, with its kind, and selects it in the
  // list. It overwrites edits not yet stored in an item, so callers store first or mean to drop
  // them. The fields are not refreshed here.
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const int count = ListCount(dialog);
  if (count == 0) {
    EnableWatermarkControls(context, dialog);
    return;
  }
  // The stored position can lie past the end, such as 5 with three entries. It falls back to the
  // first entry, and because the settings then differ, the page is marked as changed.
  if (doc->wWmkListPos >= count) {
    doc->wWmkListPos = 0;
    MarkChanged(dialog, context);
  }
  WatermarkRecord* own = DocWatermark(doc);
  if (const WatermarkListItem* item = ItemAt(dialog, doc->wWmkListPos)) {
    WCHAR title[33];
    TitleOf(item->record, title);
    // An item with an empty title has no stored record behind it, so the block keeps what it
    // holds. The exception is an entry being added, whose template must get through.
    if (std::memcmp(&item->record, own, sizeof *own) != 0 && (title[0] || g_adding))
      std::memcpy(own, &item->record, sizeof *own);
    SetCurrentKind(context, item->bPublic != 0);
  }
  // The position is already right here, so the drawing this causes finds no difference in
  // DrawListEntry and reports no new selection.
  SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_SETCURSEL, doc->wWmkListPos, 0);
  EnableWatermarkControls(context, dialog);
}

// Changes places between two entries: the block goes into the item at wWmkListPos, then the
// selected item goes into the block. With position 0 and a click on entry 2, item 0 gets the
// edits, the block gets item 2 and the position becomes 2. If both are the same entry, its edits
// are just stored.
BOOL StoreCurrentWatermark(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  if (ListCount(dialog) == 0) return TRUE;
  const int selected = ListSelection(dialog);
  if (selected < 0) return FALSE;
  // Runs before the copy because CheckName is what moves the edited title into the block;
  // NameChanged updates the list text alone.
  if (!CheckName(dialog, context)) return FALSE;
  if (WatermarkListItem* item = ItemAt(dialog, doc->wWmkListPos)) {
    std::memcpy(&item->record, DocWatermark(doc), sizeof item->record);
    item->bPublic = CurrentIsPrinter(context) ? 1 : 0;
  }
  // A failure returns before the position moves. ChangeCurrentWatermark and AddWatermark then call
  // LoadCurrentWatermark, which puts the selection back on the entry with the bad field.
  if (!ValidateWatermarkFields(dialog, context)) return FALSE;
  const WatermarkListItem* chosen = ItemAt(dialog, selected);
  if (!chosen) return TRUE;
  std::memcpy(DocWatermark(doc), &chosen->record, sizeof chosen->record);
  doc->wWmkListPos = static_cast<uint16_t>(selected);
  SetCurrentKind(context, chosen->bPublic != 0);
  return TRUE;
}

// After the current entry changed: the constraints, the picture and the fields.
void ShowCurrent(HWND dialog, PageContext* context) {
  DispHintControl(dialog, context, kDialogId);
  // The description must be current before the picture is painted, and the fields are filled
  // before the controls are enabled for the new entry.
  RebuildDescription(context);
  RedrawPreview(dialog);
  ShowFields(dialog, context);
  EnableWatermarkControls(context, dialog);
  if (GreyModel())
    if (HWND swatch = GetDlgItem(dialog, IDC_WM_DensitySwatch)) InvalidateRect(swatch, nullptr, FALSE);
}

// Runs the engine for the list; its refusal puts the old position back.
void ConstrainList(HWND dialog, PageContext* context, uint16_t oldPosition) {
  const LONG answer = DoConstraints(0, dialog, g_tooltip, IDC_Watermark_op_2, -1, 0);
  // A warning counts as a refusal here. Going back loses no edits, since StoreCurrentWatermark has
  // put them into the old entry's item, from which LoadCurrentWatermark reads them again.
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    if (DocDMode* doc = GetDocDMode(context)) doc->wWmkListPos = oldPosition;
    LoadCurrentWatermark(dialog, context);
  }
}

// Follows a new selection in the list: stores the old entry, takes over the new one, runs the
// constraints and shows the result. Initialise calls it too, once the fields are filled.
void ChangeCurrentWatermark(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // Must be read before StoreCurrentWatermark moves the position, as ConstrainList needs it to go
  // back.
  const uint16_t old = doc->wWmkListPos;
  if (!StoreCurrentWatermark(dialog, context)) {
    // The fields are not shown anew on this path, so a rejected value stays in its edit for the
    // user to correct.
    LoadCurrentWatermark(dialog, context);
    return;
  }
  ConstrainList(dialog, context, old);
  ShowCurrent(dialog, context);
}

// Stores the entry being edited, appends one made from the template and makes it current, with the
// focus on its name. If the current fields fail their checks, nothing is added.
void AddWatermark(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const uint16_t old = doc->wWmkListPos;
  if (!StoreCurrentWatermark(dialog, context)) {
    LoadCurrentWatermark(dialog, context);
    return;
  }
  ConstrainList(dialog, context, old);
  DispHintControl(dialog, context, kDialogId);
  WatermarkRecord fresh{};
  NewWatermarkTemplate(&fresh);
  // An administrator's new watermark goes to the printer's list while that has room, and to the
  // user's list after that. For others it is a user's watermark from the start.
  const bool printer = Administrator(context) && CountPrinterWatermarks(dialog) < kSheetPrinterWatermarks;
  WatermarkListItem* item = NewItem(printer ? 1 : 0, &fresh);
  WCHAR title[33];
  TitleOf(fresh, title);
  const int at = AppendEntry(dialog, title, item);
  if (at < 0) {
    if (item) LocalFree(item);
    return;
  }
  // Position and kind are set before LoadCurrentWatermark, which reads the position to find the
  // new item and selects it.
  doc->wWmkListPos = static_cast<uint16_t>(at);
  SetCurrentKind(context, printer);
  g_adding = TRUE;
  LoadCurrentWatermark(dialog, context);
  g_adding = FALSE;
  RebuildDescription(context);
  RedrawPreview(dialog);
  ShowFields(dialog, context);
  EnableWatermarkControls(context, dialog);
  SetDlgItemFocus(dialog, IDC_WM_Name);
  DoConstraints(0, dialog, g_tooltip, IDC_Watermark_op_2, -1, 0);
}

// Removes the selected entry after a question to the user. The block is not stored first, as its
// contents belong to the entry that goes away.
void DeleteWatermark(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const int selected = ListSelection(dialog);
  if (!doc || selected < 0) return;
  WCHAR name[64] = {};
  EntryText(dialog, selected, name, 64);
  if (ShowTableMessageBoxStr(dialog, 5, 6, 320, MB_YESNO | MB_ICONQUESTION, name, nullptr) != IDYES) return;
  if (WatermarkListItem* item = ItemAt(dialog, selected)) LocalFree(item);
  // The item is freed by now, so the pointer is cleared before the deletion can cause any drawing.
  SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_SETITEMDATA, static_cast<WPARAM>(selected), 0);
  SendListBoxDeleteString(dialog, IDC_Watermark_op_2, selected);
  const int count = ListCount(dialog);
  if (count == 0) {
    doc->wWmkListPos = 0;
    // With the list empty, the block gets the template, so the fields and the picture still have a
    // whole record to show.
    NewWatermarkTemplate(DocWatermark(doc));
  } else {
    // The entry after the deleted one moves up and becomes current. Deleting index 0 of three
    // stays at 0; deleting index 2 leaves two entries and goes to 1.
    doc->wWmkListPos = static_cast<uint16_t>(selected < count ? selected : count - 1);
    LoadCurrentWatermark(dialog, context);
  }
  RebuildDescription(context);
  RedrawPreview(dialog);
  ShowFields(dialog, context);
  DoConstraints(0, dialog, g_tooltip, 0, -1, 0);
  DispHintControl(dialog, context, kDialogId);
  EnableWatermarkControls(context, dialog);
  DoConstraints(0, dialog, g_tooltip, IDC_Watermark_op_2, -1, 0);
  HWND focus = GetFocus();
  // Disabling the controls may have left the focus nowhere, on a disabled control or outside the
  // dialog's direct children. The list then takes it, so the keyboard keeps working.
  if (!focus || !IsWindowEnabled(focus) || GetParent(focus) != dialog) SetDlgItemFocus(dialog, IDC_Watermark_op_2);
}

// Moves the selected entry by one place, with step -1 for up and 1 for down. The watermark itself
// does not change, so the block stays as it is and the position follows along.
void MoveWatermark(HWND dialog, PageContext* context, int step) {
  DocDMode* doc = GetDocDMode(context);
  const int from = ListSelection(dialog), count = ListCount(dialog);
  if (!doc || from < 0) return;
  const int to = from + step;
  if (to < 0 || to >= count) return;
  WCHAR text[64] = {};
  EntryText(dialog, from, text, 64);
  // The item's pointer is taken out before the entry is deleted and hung on the new entry, so the
  // item moves without being copied or freed.
  const LRESULT data = SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_GETITEMDATA, static_cast<WPARAM>(from), 0);
  SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_SETITEMDATA, static_cast<WPARAM>(from), 0);
  SendListBoxDeleteString(dialog, IDC_Watermark_op_2, from);
  // The target counts in the list after the deletion. Moving entry 1 of three down deletes it and
  // inserts at 2, which is then the end of the list.
  SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_INSERTSTRING, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(text));
  SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_SETITEMDATA, static_cast<WPARAM>(to), data);
  doc->wWmkListPos = static_cast<uint16_t>(to);  // before the selection moves: no change of entry
  SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
  EnableWatermarkControls(context, dialog);
}

// Changes the kind in the sheet's flags alone. The item gets it when the entry is next stored, so
// until then a refusal can be undone by putting the flags back.
void ToggleSharing(HWND dialog, PageContext* context) {
  SheetUiState* ui = Ui(context);
  if (!ui) return;
  const DWORD kept = ui->dwFlags;
  SetCurrentKind(context, IsDlgButtonChecked(dialog, IDC_WM_Sharing) == BST_CHECKED);
  const LONG answer = DoConstraints(0, dialog, g_tooltip, IDC_WM_Sharing, -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    ui->dwFlags = kept;
    // The box must follow the restored flags, since the click has already changed it.
    CheckDlgButton(dialog, IDC_WM_Sharing, CurrentIsPrinter(context) ? BST_CHECKED : BST_UNCHECKED);
  }
  DispHintControl(dialog, context, kDialogId);
  if (HWND list = GetDlgItem(dialog, IDC_Watermark_op_2)) InvalidateRect(list, nullptr, TRUE);
  EnableWatermarkControls(context, dialog);
}

// ---- the field handlers ----

void NameChanged(HWND dialog, PageContext* context) {
  // Keeps the list text in step with the name as it is typed. The record's title is not touched
  // here; CheckName writes it once the name has passed.
  const DocDMode* doc = GetDocDMode(context);
  const int selected = ListSelection(dialog);
  if (!doc || selected < 0) return;
  WCHAR name[64] = {}, listed[64] = {};
  GetDlgItemTextW(dialog, IDC_WM_Name, name, 64);
  EntryText(dialog, selected, listed, 64);
  if (lstrcmpW(name, listed) == 0) return;
  HWND list = GetDlgItem(dialog, IDC_Watermark_op_2);
  // A list box cannot change an entry's text, so the entry is deleted and inserted again at the
  // same index, with the item's pointer carried over.
  const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
  SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(selected), 0);
  SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
  SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(name));
  SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(selected), data);
  // Deleting the entry dropped the selection, without which ListSelection would give -1 and the
  // next keystroke would be ignored.
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void TextChanged(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // The filter can alter the field, so the text is read after it has run.
  FilterEditFieldOnUpdate(dialog, context, IDC_WM_String, 0, 0, 0, GetHFImageMode(context) ? 256 : kTextChars);
  WCHAR text[kTextChars + 2] = {};
  GetDlgItemTextW(dialog, IDC_WM_String, text, kTextChars + 1);
  WCHAR kept[129] = {};
  lstrcpynW(kept, text, kTextChars + 1);
  // The whole buffer is copied, not just the text: it starts out zeroed, so nothing of a longer
  // earlier text stays behind the terminator.
  std::memcpy(DocWatermark(doc)->szWmkStr, kept, sizeof kept);
  SetWatermarkDrawText(Info(context), kept);
  RedrawPreview(dialog);
}

// Reached by typing, by the up-down controls and by the position trackbars, as each of them ends
// in the edit. This makes it the one place where such input is checked and stored.
void NumberChanged(HWND dialog, PageContext* context, const NumberEdit& n) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  if (n.edit != IDC_WM_Size) {
    WCHAR text[16] = {};
    GetDlgItemTextW(dialog, n.edit, text, 16);
    TrimEditToNumber(dialog, n.edit, text, TRUE, FALSE);
  }
  LONG value = 0;
  if (!ReadNumber(dialog, n, &value)) return;  // the stored value stays; OK reports it
  switch (n.edit) {
    case IDC_WM_Size:
      doc->WmkInfo_wSize = static_cast<uint16_t>(value);
      RebuildDescription(context);
      break;
    case IDC_WM_Angle:
      doc->WmkInfo_nAngle = static_cast<int16_t>(value);
      RebuildDescription(context);
      break;
    case IDC_WM_Pos_X:
      doc->WmkInfo_ptWmkPos_x = value;
      SetWatermarkDrawPosX(Info(context), value);
      break;
    default:
      doc->WmkInfo_ptWmkPos_y = value;
      SetWatermarkDrawPosY(Info(context), value);
      break;
  }
  // Setting the position by message sends no scroll message back, so trackbar and edit do not call
  // each other in a circle.
  if (n.trackbar) SendTrackbarSetPos(dialog, n.trackbar, static_cast<int>(value * n.trackSign));
  RedrawPreview(dialog);
}

// The combos and check boxes: stored, constrained, and put back on the engine's refusal.
void StoreChoice(HWND dialog, PageContext* context, LONG control) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  WatermarkDrawInfo* info = Info(context);
  const bool checked = IsDlgButtonChecked(dialog, control) == BST_CHECKED;
  switch (control) {
    case IDC_WM_Font: {
      const LRESULT at = SendComboGetCurSel(dialog, IDC_WM_Font);
      WCHAR face[80] = {};
      // The length is tested because the name is read without a buffer size; a longer name leaves
      // the block as it was.
      if (at == CB_ERR || SendDlgItemMessageW(dialog, IDC_WM_Font, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) >= 80) return;
      SendComboGetLbText(dialog, IDC_WM_Font, static_cast<int>(at), face);
      // Room for 31 characters and the terminator. The zeroed rest overwrites what a longer
      // earlier name left in the record.
      WCHAR kept[32] = {};
      lstrcpynW(kept, face, 32);
      std::memcpy(DocWatermark(doc)->szFontName, kept, sizeof kept);
      RebuildDescription(context);
      return;
    }
    case IDC_WM_Style:
      if (const OptionEntry* row = GetSelectedOptionRow(dialog, control)) {
        doc->WmkInfo_nStyle = static_cast<int16_t>(row->value);
        SetWatermarkDrawStyle(info, row->value);
      }
      return;
    case IDC_WM_Box:
      if (const OptionEntry* row = GetSelectedOptionRow(dialog, control)) {
        doc->WmkInfo_wFrame = static_cast<uint16_t>(row->value);
        SetWatermarkDrawFrame(info, row->value);
      }
      return;
    case IDC_WM_Color: {
      const LRESULT at = SendComboGetCurSel(dialog, IDC_WM_Color);
      if (at == CB_ERR) return;
      const COLORREF colour = static_cast<COLORREF>(SendComboGetItemData(dialog, IDC_WM_Color, static_cast<int>(at)));
      // The item data goes in whole, with the top byte that marks a custom colour, so the next
      // opening can tell it from a table colour.
      doc->WmkInfo_crColor = static_cast<int32_t>(colour);
      SetWatermarkDrawColor(info, colour);
      return;
    }
    // The check boxes change the block alone; Choose rebuilds the description for those that need
    // it.
    case IDC_WM_Transparent: doc->WmkInfo_bBkGrnd = checked ? 1 : 0; return;
    case IDC_WM_FirstPage: doc->WmkInfo_bFstPg = checked ? 1 : 0; return;
    case IDC_WM_Repeat: doc->WmkInfo_bMultiStamp = checked ? 1 : 0; return;
    default: return;
  }
}

// The reverse of StoreChoice: it sets one control and the description from the block.
// RunPopupChange gets both functions, this one for showing the field's value again after it was
// put back.
void ShowChoice(HWND dialog, PageContext* context, LONG control) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  g_showing = TRUE;
  switch (control) {
    case IDC_WM_Font: {
      WCHAR face[33] = {};
      std::memcpy(face, DocWatermark(doc)->szFontName, sizeof DocWatermark(doc)->szFontName);
      SendComboSetCurSel(dialog, IDC_WM_Font, FindFontEntry(dialog, face));
      RebuildDescription(context);
      break;
    }
    case IDC_WM_Style:
      SelectOptionComboValue(dialog, control, doc->WmkInfo_nStyle);
      SetWatermarkDrawStyle(Info(context), doc->WmkInfo_nStyle);
      break;
    case IDC_WM_Box:
      SelectOptionComboValue(dialog, control, doc->WmkInfo_wFrame);
      SetWatermarkDrawFrame(Info(context), doc->WmkInfo_wFrame);
      break;
    case IDC_WM_Color:
      ShowColour(dialog, *doc);
      SetWatermarkDrawColor(Info(context), static_cast<COLORREF>(doc->WmkInfo_crColor));
      break;
    case IDC_WM_Transparent: CheckDlgButton(dialog, control, doc->WmkInfo_bBkGrnd ? BST_CHECKED : BST_UNCHECKED); break;
    case IDC_WM_FirstPage: CheckDlgButton(dialog, control, doc->WmkInfo_bFstPg ? BST_CHECKED : BST_UNCHECKED); break;
    case IDC_WM_Repeat: CheckDlgButton(dialog, control, doc->WmkInfo_bMultiStamp ? BST_CHECKED : BST_UNCHECKED); break;
    default: break;
  }
  g_showing = FALSE;
}

// Gives the address and length of the field behind a control, so that Choose can keep and compare
// its bytes without knowing the type. Null for a control without such a field, which ends Choose
// early.
void* FieldOf(DocDMode* doc, LONG control, size_t* bytes) {
  switch (control) {
    case IDC_WM_Font: *bytes = sizeof doc->WmkInfo_szFontName; return doc->WmkInfo_szFontName;
    case IDC_WM_Style: *bytes = sizeof doc->WmkInfo_nStyle; return &doc->WmkInfo_nStyle;
    case IDC_WM_Box: *bytes = sizeof doc->WmkInfo_wFrame; return &doc->WmkInfo_wFrame;
    case IDC_WM_Color: *bytes = sizeof doc->WmkInfo_crColor; return &doc->WmkInfo_crColor;
    case IDC_WM_Transparent: *bytes = 1; return &doc->WmkInfo_bBkGrnd;
    case IDC_WM_FirstPage: *bytes = 1; return &doc->WmkInfo_bFstPg;
    case IDC_WM_Repeat: *bytes = 1; return &doc->WmkInfo_bMultiStamp;
    default: return nullptr;
  }
}

void Choose(HWND dialog, PageContext* context, LONG control) {
  DocDMode* doc = GetDocDMode(context);
  size_t bytes = 0;
  void* field = doc ? FieldOf(doc, control, &bytes) : nullptr;
  if (!field) return;
  // Has to be as large as the largest field FieldOf can return, the font name.
  BYTE before[64];
  std::memcpy(before, field, bytes);
  RunPopupChange(kWatermark, dialog, context, control, field, bytes, StoreChoice, ShowChoice);
  const bool check = control == IDC_WM_Transparent || control == IDC_WM_FirstPage || control == IDC_WM_Repeat;
  // For the check boxes a difference in bytes decides whether anything changed, so a click that
  // was refused and put back does not mark the page.
  if (check && std::memcmp(before, field, bytes) != 0) {
    MarkChanged(dialog, context);
    // The first-page choice does not change how the watermark looks, so the description stays as
    // it is.
    if (control != IDC_WM_FirstPage) RebuildDescription(context);
  }
  RedrawPreview(dialog);
}

// The custom colour entry opens the colour dialog with the sheet's 16 custom colours.
void ChooseCustomColour(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  SheetUiState* ui = Ui(context);
  const LRESULT at = SendComboGetCurSel(dialog, IDC_WM_Color);
  if (!doc || !ui || at == CB_ERR) return;
  const DWORD value = static_cast<DWORD>(SendComboGetItemData(dialog, IDC_WM_Color, static_cast<int>(at)));
  // Values up to 0xFFFFFF are colours from the table and need no dialog; Choose stores them
  // directly.
  if (value <= kCustomColour) return;
  CHOOSECOLORW choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = dialog;
  // Takes off the top byte that marks a custom colour, since the colour dialog wants a plain RGB
  // value.
  choose.rgbResult = static_cast<COLORREF>(doc->WmkInfo_crColor) & 0xFFFFFF;
  choose.lpCustColors = ui->customColours;
  choose.Flags = CC_RGBINIT;
  // A colour picked as 0x0000FF is stored in the entry as 0xFF0000FF, so it still counts as
  // custom. After Cancel, ShowColour selects the block's colour again. Either way Choose runs next
  // and stores what the combo then holds.
  if (ChooseColorW(&choose))
    SendComboSetItemData(dialog, IDC_WM_Color, static_cast<int>(at), static_cast<LPARAM>(choose.rgbResult | 0xFF000000));
  else
    ShowColour(dialog, *doc);
}

void DensityMoved(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const LONG position = static_cast<LONG>(SendTrackbarGetPos(dialog, IDC_WM_Density));
  // Puts the same level into red, green and blue: position 191 gives 64 and so 0x404040, position
  // 0 gives white and 255 black.
  const COLORREF grey = static_cast<COLORREF>((255 - position) * 0x010101);
  doc->WmkInfo_crColor = static_cast<int32_t>(grey);
  SetWatermarkDrawColor(Info(context), grey);
  if (HWND swatch = GetDlgItem(dialog, IDC_WM_DensitySwatch)) InvalidateRect(swatch, nullptr, FALSE);
  RedrawPreview(dialog);
}

// A position trackbar moved: its up-down and edit follow, and the edit is read.
void PositionMoved(HWND dialog, PageContext* context, int trackbar) {
  for (const NumberEdit& n : kNumbers)
    if (n.trackbar == trackbar) {
      // Turns the trackbar's place back into the edit's value: -30 on the vertical trackbar is a Y
      // of 30. The sign is 1 or -1, so the same factor serves both ways.
      const LONG value = static_cast<LONG>(SendTrackbarGetPos(dialog, trackbar)) * n.trackSign;
      SendDlgItemMessageW(dialog, n.upDown, UDM_SETPOS32, 0, value);
      SetDlgItemInt(dialog, n.edit, static_cast<UINT>(value), TRUE);
      NumberChanged(dialog, context, n);
    }
}

// Works out the new value itself and writes it to the edit. The EN_CHANGE this raises leads to
// NumberChanged, which does the storing, so nothing is stored here.
BOOL SpinnerMoved(HWND dialog, PageContext* context, const NMUPDOWN* change) {
  const NumberEdit* n = NumberOfUpDown(static_cast<int>(change->hdr.idFrom));
  if (!n) return FALSE;
  // iPos is the old position and iDelta the step asked for. At a size of 600 a step up gives 601,
  // which is cut back to 600.
  LONG value = change->iPos + change->iDelta;
  if (value < n->low) value = n->low;
  if (value > n->high) value = n->high;
  if (n->trackbar) SendTrackbarSetPos(dialog, n->trackbar, static_cast<int>(value * n->trackSign));
  SetDlgItemInt(dialog, n->edit, static_cast<UINT>(value), TRUE);
  (void)context;
  // A dialog procedure returns a notification's result through this slot. Zero lets the up-down
  // control carry out its own change as well.
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
  return TRUE;
}

// ---- OK ----

BOOL FitCheckPasses(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  const FeatureRecord* record = DialogRecord();
  // Passes when there is nothing to check with: no resolutions for the model, a context that
  // stands alone, or no text for the message.
  if (!doc || !record || !record->ResolutionList || IsStandaloneContext(context) || !HasMessageText(251)) return TRUE;
  WatermarkRecord watermark;
  std::memcpy(&watermark, DocWatermark(doc), sizeof watermark);
  HDC dc = GetDC(nullptr);
  if (!dc) return TRUE;
  LOGFONTW installed{};
  const BOOL italic = watermark.nStyle == 2 || watermark.nStyle == 4;
  // If the font is not installed, measuring would use some other face and say nothing about this
  // one, so the check passes.
  if (!FindFontByFaceName(dc, nullptr, watermark.szFontName, italic, &installed)) {
    ReleaseDC(nullptr, dc);
    return TRUE;
  }
  const ResolutionRow* reduced = nullptr;
  int reducedSize = 0;
  // The rows have the length NextOptionRow steps by, and an empty key ends the list.
  for (const ResolutionRow* row = record->ResolutionList; row->head.key[0];
       row = reinterpret_cast<const ResolutionRow*>(NextOptionRow(&row->head))) {
    int kept = watermark.wSize;
    FitWatermarkAtResolution(dc, context, watermark, *row, watermark.wSize, &kept);
    // A row counts when the text had to shrink and its vertical resolution is the one now set; the
    // first such row is kept. If size 72 fits only from 60 down at 600 dpi, the message names 600
    // and 60, and OK is refused.
    if (kept < watermark.wSize && !reduced && row->vertical == doc->nResoV) {
      reduced = row;
      reducedSize = kept;
    }
  }
  ReleaseDC(nullptr, dc);
  if (!reduced) return TRUE;
  ShowTableMessageBox(dialog, 7, 251, 0, MB_OK | MB_ICONWARNING, reduced->vertical, reducedSize);
  SetDlgItemFocus(dialog, IDC_WM_Size);
  return FALSE;
}

// Writes the items back into the sheet's printer list, user list and order table, which FillList
// reads at the next opening. It works from the items alone, so the current entry must have been
// stored before.
void WriteSheetLists(HWND dialog, PageContext* context) {
  SheetUiState* ui = Ui(context);
  if (!ui) return;
  if (ListCount(dialog) == 0) {
    // An empty list empties the user's watermarks and the order; the printer's list keeps only
    // its built-in watermarks, which cannot be deleted.
    int kept = 0;
    for (int i = 0; ui->pPrinterWatermarks && i < ui->nPrinterWatermarks && i < kSheetPrinterWatermarks; ++i)
      if (ui->pPrinterWatermarks[i].szKey[0]) {
        // Closes the gaps in place. kept is below i here, so a record moves to an earlier slot and
        // the two do not overlap: with keys in records 0 and 2, record 2 moves to 1 and the count
        // becomes 2.
        if (kept != i) std::memcpy(&ui->pPrinterWatermarks[kept], &ui->pPrinterWatermarks[i], sizeof(WatermarkRecord));
        ++kept;
      }
    ui->nPrinterWatermarks = kept;
    ui->nUserWatermarks = 0;
    ui->nWatermarkOrder = 0;
    return;
  }
  int printers = 0, users = 0, order = 0;
  for (int i = 0, count = ListCount(dialog); i < count; ++i) {
    const WatermarkListItem* item = ItemAt(dialog, i);
    if (!item) continue;  // no data: neither kind, not written
    if (item->bPublic) {
      // An entry beyond its list's capacity is left out of the order table too, so the order does
      // not name a watermark that was not written.
      if (printers >= kSheetPrinterWatermarks || !ui->pPrinterWatermarks) continue;
      std::memcpy(&ui->pPrinterWatermarks[printers++], &item->record, sizeof item->record);
    } else {
      if (users >= kSheetUserWatermarks || !ui->pUserWatermarks) continue;
      std::memcpy(&ui->pUserWatermarks[users++], &item->record, sizeof item->record);
    }
    if (order >= kSheetWatermarkOrder || !ui->pWatermarkOrder) continue;
    WatermarkOrderEntry entry{};
    // Key, kind and name together are what FindOrderedWatermark is given later to find the record
    // again.
    std::memcpy(entry.szKey, item->record.szKey, sizeof entry.szKey);
    entry.bPublic = item->bPublic ? 1 : 0;
    std::memcpy(entry.szName, item->record.szWmkTitle, sizeof entry.szName);
    std::memcpy(&ui->pWatermarkOrder[order++], &entry, sizeof entry);
  }
  ui->nPrinterWatermarks = printers;
  ui->nUserWatermarks = users;
  ui->nWatermarkOrder = order;
}

// Checks the current entry, stores it and writes the lists. FALSE means a check failed, and then
// the sheet's lists are untouched.
BOOL AcceptWatermarkDialog(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  // Taken before StoreCurrentWatermark, which may move the position, so that ConstrainList can go
  // back to it.
  const uint16_t start = doc->wWmkListPos;
  // An empty list has no fields to check: OK only writes the lists back.
  if (ListCount(dialog) > 0) {
    if (!ValidateEditField(dialog, context, IDC_WM_String, 0, 0, 0, GetHFImageMode(context) ? 256 : kTextChars))
      return FALSE;
    if (!FitCheckPasses(dialog, context)) return FALSE;
    // Must come before WriteSheetLists, as it is what puts the last edits into the item that is
    // written.
    if (!StoreCurrentWatermark(dialog, context)) return FALSE;
  }
  // A refusal here moves the position back but does not stop OK; the lists are still written.
  ConstrainList(dialog, context, start);
  DispHintControl(dialog, context, kDialogId);
  WriteSheetLists(dialog, context);
  if (auto* record = const_cast<FeatureRecord*>(DialogRecord())) {
    record->ResolutionMatchSetting = 0;
    record->ResolutionMatchValue = 0;
  }
  return TRUE;
}

// ---- Default ----

void Defaults(HWND dialog, PageContext* context, const DocDMode*) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  WatermarkRecord* own = DocWatermark(doc);
  const WatermarkRecord* builtIn = nullptr;
  // Default has two meanings. A built-in printer watermark gets back its shipped values, found by
  // key without regard to case. Any other gets the template's values but keeps its name and text.
  if (CurrentIsPrinter(context) && own->szKey[0])
    for (const WatermarkRecord* r = BuiltInWatermarks(); r->szKey[0]; ++r)
      if (lstrcmpiA(r->szKey, own->szKey) == 0) {
        builtIn = r;
        break;
      }
  if (builtIn) {
    std::memcpy(own, builtIn, sizeof *own);
  } else {
    WCHAR name[33] = {}, text[130] = {};
    // Read from the edits before the template overwrites the block. The buffers are zeroed, so the
    // copies below also clear the rest of each field.
    GetDlgItemTextW(dialog, IDC_WM_Name, name, 32);
    GetDlgItemTextW(dialog, IDC_WM_String, text, 129);
    NewWatermarkTemplate(own);
    std::memcpy(own->szWmkTitle, name, sizeof own->szWmkTitle);
    std::memcpy(own->szWmkStr, text, sizeof own->szWmkStr);
  }
  RebuildDescription(context);
  RedrawPreview(dialog);
}

// ---- initialisation ----

void Hide(HWND dialog, PageContext* context) {
  g_pictureTips[0] = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, dialog,
                                     nullptr, nullptr, nullptr);
  g_pictureTips[1] = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, dialog,
                                     nullptr, nullptr, nullptr);
  AddMessageToolTip(GetDlgItem(dialog, IDC_WM_Pos_X_PICTURE), g_pictureTips[0], 180);
  AddMessageToolTip(GetDlgItem(dialog, IDC_WM_Pos_Y_PICTURE), g_pictureTips[1], 181);
  const bool grey = GreyModel();
  // Runs at each opening, so the choice between colour list and density trackbar follows the
  // model.
  for (int id : kColourControls) ShowDlgItem(dialog, id, !grey);
  for (int id : kDensityControls) ShowDlgItem(dialog, id, grey);
  const bool wide = GetHFImageMode(context) != 0;
  SendEditLimitText(dialog, IDC_WM_Name, wide ? 60 : 30);
  LimitEditFieldText(dialog, context, IDC_WM_String, wide ? 256 : kTextChars);
  // The limits fit the longest value in range: 600 needs three characters, -180 and -100 need
  // four.
  SendEditLimitText(dialog, IDC_WM_Size, 3);
  SendEditLimitText(dialog, IDC_WM_Angle, 4);
  SendEditLimitText(dialog, IDC_WM_Pos_X, 4);
  SendEditLimitText(dialog, IDC_WM_Pos_Y, 4);
  for (const NumberEdit& n : kNumbers) {
    SendUpDownSetBase(dialog, n.upDown, 10);
    SendDlgItemMessageW(dialog, n.upDown, UDM_SETRANGE32, static_cast<WPARAM>(n.low), n.high);
    if (!n.trackbar) continue;
    // The range is not negated for the vertical trackbar. That works because it is symmetric: the
    // negated values of -100 to 100 lie within it too.
    SendTrackbarSetRange(dialog, n.trackbar, static_cast<int>(n.low), static_cast<int>(n.high));
    SendTrackbarSetPageSize(dialog, n.trackbar, 10);
    SendTrackbarSetLineSize(dialog, n.trackbar, 1);
  }
  if (grey) {
    SendTrackbarSetRange(dialog, IDC_WM_Density, 0, 255);
    SendTrackbarSetPageSize(dialog, IDC_WM_Density, 32);
    SendDlgItemMessageW(dialog, IDC_WM_Density, TBM_SETTICFREQ, 32, 0);
  }
}

void FillFontCombo(HWND dialog, PageContext* context) {
  SheetUiState* ui = Ui(context);
  // The list has to be made before it is read from the sheet's state. Without one the combo stays
  // empty.
  CreateSheetFontList(dialog, ui);
  SendComboResetContent(dialog, IDC_WM_Font);
  if (const auto* list = ui ? static_cast<const CFontNameList*>(ui->pFontList) : nullptr)
    for (const FontNameEntry* e = list->Head(); e; e = e->next) SendComboAddString(dialog, IDC_WM_Font, e->name);
}

void FillColourCombo(HWND dialog, const DocDMode& doc) {
  SendComboResetContent(dialog, IDC_WM_Color);
  const OptionDisplayTable* table = FindOptionDisplayTable("WM_Color");
  if (!table) return;
  for (const BYTE* p = static_cast<const BYTE*>(table->rows); reinterpret_cast<const OptionEntry*>(p)->key[0];
       p += table->rowSize) {
    const auto* row = reinterpret_cast<const OptionEntry*>(p);
    WCHAR name[49] = {};
    CopyOptionRowName(row, name, 49);
    DWORD value = static_cast<DWORD>(row->value);
    // The custom entry takes over the block's colour if that is a custom one, so SelectColourEntry
    // finds it by an exact match.
    if (value > kCustomColour && static_cast<DWORD>(doc.WmkInfo_crColor) > kCustomColour)
      value = static_cast<DWORD>(doc.WmkInfo_crColor);
    const LRESULT at = SendComboAddString(dialog, IDC_WM_Color, name);
    if (at >= 0) SendComboSetItemData(dialog, IDC_WM_Color, static_cast<int>(at), static_cast<LPARAM>(value));
  }
}

// The order matters. The description must exist before it is rebuilt, the combos must be filled
// before ShowFields can select in them, and the fields must be shown before
// ChangeCurrentWatermark, which reads the name and numbers back from the controls.
void Initialise(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  SheetUiState* ui = Ui(context);
  if (!doc || !ui) return;
  g_adding = FALSE;
  // Made just when the sheet has no description. g_ownDrawInfo then records that this dialog owns
  // it, which WM_DESTROY uses to tell whether to free it.
  if (!ui->pWatermarkDrawInfo && (g_ownDrawInfo = AllocWatermarkDrawInfo())) {
    // The page the picture shows, as the sheet's stamp page would have described it.
    LONG size[2] = {2100, 2970}, margins[4] = {};
    GetPaperSizeAndMarginsOf(DialogRecord(), doc, doc->nPaperSize, FALSE, size, margins);
    SetWatermarkDrawPage(g_ownDrawInfo, doc->nOrientation != SHEET_LANDSCAPE, size[0], size[1]);
    ui->pWatermarkDrawInfo = g_ownDrawInfo;
  }
  const COLORREF colour = static_cast<COLORREF>(doc->WmkInfo_crColor) & 0xFFFFFF;
  bool known = false;
  for (COLORREF c : ui->customColours) known |= c == colour;
  // Puts the current colour into the first custom slot unless one of the slots has it, so the
  // colour dialog offers it.
  if (!known) ui->customColours[0] = colour;
  // A sheet without an ordered watermark has nothing to load into the block, so the template goes
  // there.
  if (ui->nWatermarkOrder <= 0) NewWatermarkTemplate(DocWatermark(doc));
  RebuildDescription(context);
  g_lastDrawAction = 0;
  FillList(dialog, context);
  FillFontCombo(dialog, context);
  FillOptionComboFromTable(dialog, IDC_WM_Style, "WM_Style");
  FillOptionComboFromTable(dialog, IDC_WM_Box, "WM_Box");
  FillColourCombo(dialog, *doc);
  LoadCurrentWatermark(dialog, context);
  if (const WatermarkListItem* item = ItemAt(dialog, doc->wWmkListPos)) SetCurrentKind(context, item->bPublic != 0);
  ShowFields(dialog, context);
  ChangeCurrentWatermark(dialog, context);
  DoConstraints(0, dialog, g_tooltip, IDC_Watermark_op_2, -1, 0);
  InitSheetComboSubclassList(context, dialog, 1);
  SubclassSheetCombo(context, dialog, IDC_WM_Font);
}

// ---- drawing ----

void DrawListEntry(HWND dialog, PageContext* context, const DRAWITEMSTRUCT* item) {
  const DocDMode* doc = GetDocDMode(context);
  if (item->itemID != static_cast<UINT>(-1) && doc) {
    const bool selectAction = item->itemAction == ODA_SELECT;
    const bool follows = g_lastDrawAction == ODA_SELECT && GetOSVersionClass() != 0;
    // A selected entry that is not at wWmkListPos means the user has picked another. It is looked
    // for when the selection is drawn, or at the draw right after one where the system version
    // class is not 0.
    if ((item->itemState & ODS_SELECTED) && (selectAction || follows) && item->itemID != doc->wWmkListPos) {
      // Posted, not called: the change stores, reloads and redraws entries, which must wait until
      // this drawing is done.
      PostMessageW(dialog, kWatermarkSelectionMessage, 0, 0);
      g_lastDrawAction = 0;
    } else {
      g_lastDrawAction = item->itemAction;
    }
  }
  if (item->itemID == static_cast<UINT>(-1)) return;
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    FillItemBackground(item, 0);
    const bool selected = (item->itemState & ODS_SELECTED) != 0, disabled = (item->itemState & ODS_DISABLED) != 0;
    const COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    const COLORREF oldText = SetTextColor(item->hDC, text);
    const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
    const LONG base = LOWORD(GetDialogBaseUnits());
    const LONG itemHeight = item->rcItem.bottom - item->rcItem.top;
    // Centres the 16-pixel icon. In a row 20 high it starts 2 below the top, and with a base unit
    // of 8 it starts 4 from the left.
    const LONG iconX = item->rcItem.left + base / 2, iconY = item->rcItem.top + (itemHeight - 16) / 2;
    const auto* entry = reinterpret_cast<const WatermarkListItem*>(item->itemData);
    HBITMAP image = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(482));
    HBITMAP mask = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(483));
    // The bitmap holds two icons: offset 0 is for a printer watermark, offset 16 for a user's. An
    // entry without data gets the second.
    if (image) DrawMaskedBitmap(item->hDC, iconX, iconY, image, mask, 0, entry && entry->bPublic == 1 ? 0 : 16, 16, 16);
    if (image) DeleteObject(image);
    if (mask) DeleteObject(mask);
    WCHAR label[64] = {};
    EntryText(dialog, static_cast<int>(item->itemID), label, 64);
    RECT area = item->rcItem;
    area.left = iconX + 16 + base / 2;
    DrawTextW(item->hDC, label, -1, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    // The drawing context belongs to the system, so mode and colour are put back as they were.
    SetBkMode(item->hDC, oldMode);
    SetTextColor(item->hDC, oldText);
  }
  if (item->itemAction == ODA_FOCUS || (item->itemState & ODS_FOCUS)) DrawItemFocusFrame(item, 0);
}

// The colour entries by value (any two custom values count as equal), with their icons.
void DrawColourEntry(const DRAWITEMSTRUCT* item) {
  if (item->itemID == static_cast<UINT>(-1)) return;
  const OptionDisplayTable* table = FindOptionDisplayTable("WM_Color");
  const DWORD value = static_cast<DWORD>(item->itemData);
  const OptionEntry* found = nullptr;
  for (const BYTE* p = table ? static_cast<const BYTE*>(table->rows) : nullptr;
       p && reinterpret_cast<const OptionEntry*>(p)->key[0]; p += table->rowSize) {
    const auto* row = reinterpret_cast<const OptionEntry*>(p);
    const DWORD rowValue = static_cast<DWORD>(row->value);
    // The custom entry's item data holds the colour last chosen, which no longer equals the
    // table's own value, so comparing for equality alone would leave it without name and icon.
    if (rowValue == value || (rowValue > kCustomColour && value > kCustomColour)) {
      found = row;
      break;
    }
  }
  WCHAR name[49] = {};
  if (found) CopyOptionRowName(found, name, 49);
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))
    DrawItemIconAndText(item, found && found->iconShown ? static_cast<int>(found->iconId) : 0, name);
  if (item->itemAction == ODA_FOCUS || (item->itemState & ODS_FOCUS)) DrawItemFocusFrame(item, 0);
}

void DrawSwatch(HWND dialog, const DRAWITEMSTRUCT* item) {
  const LONG position = static_cast<LONG>(SendTrackbarGetPos(dialog, IDC_WM_Density));
  // The same reversal as in DensityMoved, so the swatch shows the grey that is stored for this
  // position.
  const BYTE level = static_cast<BYTE>(255 - position);
  HBRUSH fill = CreateSolidBrush(RGB(level, level, level));
  HGDIOBJ oldBrush = SelectObject(item->hDC, fill);
  HGDIOBJ oldPen = SelectObject(item->hDC, GetStockObject(BLACK_PEN));
  Rectangle(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right, item->rcItem.bottom);
  // The old pen and brush go back first, because a brush must not be deleted while it is selected.
  SelectObject(item->hDC, oldPen);
  SelectObject(item->hDC, oldBrush);
  DeleteObject(fill);
}

// Hands each owner-drawn control to its own routine. FALSE tells the caller that the control is
// not one of this dialog's.
BOOL Draw(HWND dialog, PageContext* context, const DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case IDC_Watermark_op_2: DrawListEntry(dialog, context, item); return TRUE;
    case IDC_WM_Color: DrawColourEntry(item); return TRUE;
    case IDC_WM_Style:
    case IDC_WM_Box: DrawOwnerDrawIconItem(item); return TRUE;
    case IDC_WM_Pos_X_PICTURE:
    case IDC_WM_Pos_Y_PICTURE: {
      InfoIconEntry row{};
      row.controlId = static_cast<LONG>(item->CtlID);
      row.imageId = item->CtlID == IDC_WM_Pos_X_PICTURE ? 405 : 200;
      row.maskId = item->CtlID == IDC_WM_Pos_X_PICTURE ? 406 : 201;
      DrawMaskedBitmapInWindow(nullptr, item, &row);
      return TRUE;
    }
    case IDC_WM_DensitySwatch: DrawSwatch(dialog, item); return TRUE;
    case IDC_WM_PREVIEW:
      DrawWatermarkPreview(Info(context), dialog, IDC_WM_PREVIEW, GetDocDMode(context), context, item->hDC);
      return TRUE;
    default: return FALSE;
  }
}

// ---- commands ----

void Help(HWND dialog, PageContext* context) {
  // With level 0 the Help button opens the help. Otherwise it runs through the controls and checks
  // whether their texts fit, each by the kind of control it is.
  const DWORD level = IsClipTestEnabled(dialog, GetSheetPrinterHandle(context));
  if (!level) {
    ShowDriverHelp(dialog, HELP_CONTEXT, 5000);
    return;
  }
  // Matches the room DrawListEntry takes before the text: half a base unit, the icon and another
  // half. Clearing the lowest bit allows for the rounding of the halves: a base of 9 gives 4 + 16
  // + 4, and here 8 + 16, both 24.
  const int iconRoom = (LOWORD(GetDialogBaseUnits()) & ~1) + 16;
  ClipTestTraceBanner("Edit Watermark Tab", TRUE);
  ClipTestCheckControlText(dialog, IDC_WM_Current, kClipGroup, 0, level);
  ClipTestCheckListBoxItems(dialog, IDC_Watermark_op_2, "Watermark List", iconRoom, level);
  for (int id : {IDC_WM_Up, IDC_WM_Down}) ClipTestCheckControlText(dialog, id, kClipButton, 0, level);
  for (int id : {IDC_WM_Name_PARTNER, IDC_WM_String_PARTNER}) ClipTestCheckControlText(dialog, id, kClipText, 0, level);
  for (int id : {IDC_WM_Add, IDC_WM_Delete}) ClipTestCheckControlText(dialog, id, kClipButton, 0, level);
  for (int id : {IDC_WM_Pos_X_LOW, IDC_WM_Pos_X_HIGH, IDC_WM_Pos_Y_HIGH, IDC_WM_Pos_Y_LOW})
    ClipTestCheckControlText(dialog, id, kClipText, 0, level);
  ClipTestCheckControlText(dialog, IDC_WM_Position, kClipGroup, 0, level);
  for (int id : {IDC_WM_Pos_X_PARTNER, IDC_WM_Pos_X_PARTNER3, IDC_WM_Pos_Y_PARTNER, IDC_WM_Pos_Y_PARTNER3})
    ClipTestCheckControlText(dialog, id, kClipText, 0, level);
  ClipTestCheckControlText(dialog, IDC_WM_Pos_Center, kClipButton, 0, level);
  for (int id : {IDC_WM_Angle_PARTNER, IDC_WM_Angle_PARTNER3, IDC_WM_Font_PARTNER})
    ClipTestCheckControlText(dialog, id, kClipText, 0, level);
  ClipTestCheckComboItems(dialog, IDC_WM_Font, "WM_Font Combo", 0, level);
  ClipTestCheckControlText(dialog, IDC_WM_Style_PARTNER, kClipText, 0, level);
  ClipTestCheckComboItems(dialog, IDC_WM_Style, "WM_Style Combo", 20, level);
  ClipTestCheckControlText(dialog, IDC_WM_Color_PARTNER, kClipText, 0, level);
  ClipTestCheckComboItems(dialog, IDC_WM_Color, "WM_Color Combo", 20, level);
  for (int id : {IDC_WM_Size_PARTNER, IDC_WM_Size_PARTNER3, IDC_WM_Box_PARTNER})
    ClipTestCheckControlText(dialog, id, kClipText, 0, level);
  ClipTestCheckComboItems(dialog, IDC_WM_Box, "WM_Box Combo", 20, level);
  for (int id : {IDC_WM_TextDensity_PARTNER, IDC_WM_TextDensity_PARTNER2, IDC_WM_TextDensity_PARTNER3})
    ClipTestCheckControlText(dialog, id, kClipText, 0, level);
  for (int id : {IDC_WM_Sharing, IDC_WM_Transparent, IDC_WM_FirstPage, IDC_WM_Repeat})
    ClipTestCheckControlText(dialog, id, kClipCheck, 0, level);
  for (int id : {IDOK, IDCANCEL, IDC_DEFAULT, IDHELP}) ClipTestCheckControlText(dialog, id, kClipButton, 0, level);
  ClipTestTraceBanner("Edit Watermark Tab", FALSE);
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_CHANGE) {
    // Changes made by the program count as handled, so nothing is stored while the fields are
    // being shown.
    if (g_showing) return TRUE;
    if (id == IDC_WM_Name) NameChanged(dialog, context);
    else if (id == IDC_WM_String) TextChanged(dialog, context);
    else if (const NumberEdit* n = NumberOfEdit(id)) NumberChanged(dialog, context, *n);
    else return FALSE;
    return TRUE;
  }
  if (code == CBN_SELENDOK && (id == IDC_WM_Font || id == IDC_WM_Style || id == IDC_WM_Color || id == IDC_WM_Box)) {
    // Must run before Choose, which then stores the colour the dialog has just put into the entry.
    if (id == IDC_WM_Color) ChooseCustomColour(dialog, context);
    Choose(dialog, context, id);
    return TRUE;
  }
  if (code == CBN_CLOSEUP && id == IDC_WM_Font) {
    DestroySheetDropListToolTip(context);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_WM_Add: AddWatermark(dialog, context); return TRUE;
    case IDC_WM_Delete: DeleteWatermark(dialog, context); return TRUE;
    case IDC_WM_Up: MoveWatermark(dialog, context, -1); return TRUE;
    case IDC_WM_Down: MoveWatermark(dialog, context, 1); return TRUE;
    case IDC_WM_Sharing: ToggleSharing(dialog, context); return TRUE;
    case IDC_WM_Transparent:
    case IDC_WM_FirstPage:
    case IDC_WM_Repeat: Choose(dialog, context, id); return TRUE;
    case IDC_WM_Pos_Center:
      // Writing the edits is enough: each raises EN_CHANGE, and NumberChanged stores the 0, moves
      // the trackbar and repaints the picture.
      SetDlgItemTextW(dialog, IDC_WM_Pos_X, u"0");
      SetDlgItemTextW(dialog, IDC_WM_Pos_Y, u"0");
      return TRUE;
    case IDHELP: Help(dialog, context); return TRUE;
    default: return FALSE;
  }
}

BOOL Notify(HWND dialog, PageContext* context, const NMHDR* header) {
  if (header->code == UDN_DELTAPOS) return SpinnerMoved(dialog, context, reinterpret_cast<const NMUPDOWN*>(header));
  return FALSE;
}

// Ties the handlers above to the popup frame, which gets it from the dialog procedure with each
// message that is not handled there. Choose passes it on too.
const PopupDescriptor kWatermark = {
    IDD_WATERMARK, g_Disp_Dlg_Watermark, kHelp, 5000, kLocked, &g_tooltip, TRUE, nullptr, nullptr, nullptr, 0,
    Hide, ShowFields, Enable, Command, AcceptWatermarkDialog, Defaults, Notify, Draw, 16, Initialise, FALSE, nullptr,
};

}  // namespace

// Tries sizes from the given one downwards, a point at a time, until the text fits the page area
// for this resolution, and reports the size reached. kept is set to the starting size at the
// outset, so a FALSE from a later step can be read as no reduction.
BOOL FitWatermarkAtResolution(HDC dc, const PageContext* context, const WatermarkRecord& watermark,
                              const ResolutionRow& row, int size, int* kept) {
  if (!dc || !kept) return FALSE;
  *kept = size;
  RECT area{};
  if (!GetWatermarkFitArea(DialogRecord(), GetDocDMode(context), row, &area)) return FALSE;
  LOGFONTW base{};
  GetWatermarkFitFont(dc, GetSheetUiState(context), watermark, &base);
  // A row without a vertical resolution is measured at 600 dpi.
  const LONG dpi = row.vertical > 0 ? row.vertical : 600;
  const LONG style = watermark.nStyle;
  WCHAR text[130] = {};
  std::memcpy(text, watermark.szWmkStr, sizeof watermark.szWmkStr);
  for (int at = size;; --at) {
    LOGFONTW font = base;
    // Converts points to device units: 72 points at 600 dpi are 600 units. The negative sign asks
    // for the height of the characters without their internal leading.
    font.lfHeight = -MulDiv(at, dpi, 72);
    // The font's angles are in tenths of a degree, so -45 becomes -450.
    font.lfEscapement = font.lfOrientation = watermark.nAngle * 10;
    font.lfItalic = style == 2 || style == 4 ? 1 : 0;
    font.lfWeight = FW_NORMAL;
    if (style == 3 || style == 4) {
      LOGFONTW bold = font;
      bold.lfWeight = FW_BOLD;
      // Bold is used only where it gives an outline of its own; a face whose bold looks the same
      // is measured at normal weight.
      font.lfWeight = IsSameFontOutline(dc, bold, font) ? FW_NORMAL : FW_BOLD;
    }
    HFONT handle = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, handle);
    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    TEXTMETRICW metrics{};
    SIZE extent{};
    const BOOL measured = GetTextMetricsW(dc, &metrics);
    const BOOL fits = measured && GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent) &&
                      WatermarkTextFits(dc, watermark, row, at, area, extent);
    // The font is taken out of the context before it is deleted; each turn of the loop makes and
    // frees its own.
    SelectObject(dc, old);
    DeleteObject(handle);
    if (!measured) return FALSE;  // the row keeps the size it had
    *kept = at;
    // A text that never fits (a character the face has no glyph for) stops at the floor.
    if (fits || at <= kWatermarkFitFloor) return TRUE;
  }
}

// Takes the messages that belong to this dialog alone and leaves the rest to the popup frame. The
// device hook comes first and can answer any message in its place.
INT_PTR CALLBACK WatermarkDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (RunPopupDeviceHook(kDialogId, dialog, message, wParam, lParam, &answer)) return answer;
  PageContext* context = ContextOf(dialog);
  switch (message) {
    case kWatermarkSelectionMessage:
      // Sent by DrawListEntry through the message queue, so the list has finished drawing when the
      // change begins.
      if (context) ChangeCurrentWatermark(dialog, context);
      return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      if (!context) return FALSE;
      // For a trackbar, lParam is the control's window, by which the density trackbar is told from
      // the two for the position.
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (id == IDC_WM_Density) DensityMoved(dialog, context);
      else if (id == IDC_WM_Pos_X_PARTNER4 || id == IDC_WM_Pos_Y_PARTNER4) PositionMoved(dialog, context, id);
      return TRUE;
    }
    case WM_DESTROY:
      // Works because a dialog gets WM_DESTROY before its child windows go, so the list box can
      // still be asked for its items.
      FreeItems(dialog);
      if (g_ownDrawInfo) {
        // The sheet's pointer is cleared just if it still points to the dialog's own description,
        // and before the memory is freed, so the sheet keeps no pointer to it.
        if (SheetUiState* ui = Ui(context); ui && ui->pWatermarkDrawInfo == g_ownDrawInfo) ui->pWatermarkDrawInfo = nullptr;
        LocalFree(g_ownDrawInfo);
        g_ownDrawInfo = nullptr;
      }
      if (context) RestoreSheetComboSubclasses(context, dialog);
      for (HWND& tip : g_pictureTips)
        if (tip) {
          DestroyWindow(tip);
          tip = nullptr;
        }
      return FALSE;
    default: return RunPopupFrame(kWatermark, dialog, message, wParam, lParam);
  }
}

namespace {
// Registers the procedure under its name while the module's static objects are built, so it can be
// looked up without anything here being called.
struct RegisterWatermark {
  RegisterWatermark() { RegisterDialogProcedure("WatermarkDlgProc", WatermarkDlgProc); }
} g_registerWatermark;
}  // namespace
