/*
 * Runs the tray media dialog in four layouts that share one message handler and differ by table
 * entries and a few checks of the variant number. A combo change is written straight into the
 * device options, put to the constraints and put back if refused, and then the tray list is
 * rebuilt. So OK only closes the dialog, while Cancel copies back the values taken at opening.
 * List items carry a tray index as their parameter and combo entries carry a pointer to their
 * option row, which leads from a selection back to the data. The helpers share one global state,
 * whose layout and context must be set before they run.
 */
#include "traydialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "commctrl.h"
#include "ddprocstate.h"
#include "dialogtables.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_popups.h"
#include "traymedia.h"
#include "uiservices.h"
#include "wingdi.h"
#include "wstr.h"

namespace {

// Bounds both the kept values and the tray index taken from a list item, so it must not exceed the
// length of the Tray and nTraySizeChosen arrays of the device options.
constexpr int kTrays = 10;
constexpr int kItemHeight = 16;
constexpr int kOrientationIconWidth = 16;
constexpr int kPortraitIcon = 473, kLandscapeIcon = 474;  // in QXVUIRES
// The orientation value drawn with image 0; any other value gets image 1, the landscape icon.
constexpr LONG kPortraitValue = 1;

// What a combo edits in a tray.
enum class TrayValue { Size, Orientation, Type, Weight, Color, PrePunched, Unit };

// Ties a combo's control id to the tray value it edits and to the option rows that fill it, so
// filling, selecting, changing and drawing are written once for all the combos.
struct TrayCombo {
  int id;
  TrayValue value;
  int list;  // MediaTypeListKind, -1 for the weight-unit rows of the feature record
};
const TrayCombo kCombos[] = {
    {IDC_MediaType_Size, TrayValue::Size, MEDIA_LIST_SIZE},
    {IDC_MediaType_Orientation, TrayValue::Orientation, MEDIA_LIST_ORIENTATION},
    {IDC_MediaType, TrayValue::Type, MEDIA_LIST_TYPE},
    {IDC_MediaWeight, TrayValue::Weight, MEDIA_LIST_WEIGHT},
    {IDC_MediaColor, TrayValue::Color, MEDIA_LIST_COLOR},
    {IDC_MediaPrePunched, TrayValue::PrePunched, MEDIA_LIST_HOLE},
    {IDC_MediaType_WeightUnitDev_op, TrayValue::Unit, -1},
};

// A layout: its combos, what it keeps for Cancel, what it hides, the controls acquisition and a
// locked sheet disable, and whether its weight unit is one for all trays or one per tray.
struct TrayLayout {
  // Some behaviour is chosen by this number and not by the flags: 3 lets the type column fill the
  // list and ends the Cancel restore after the type, 1 and 4 treat the unit combo specially. A new
  // layout needs those checks gone through as well.
  int variant;
  const int* combos;  // ended by 0
  // Lets Cancel put back the weight and, where units are in use, the weight unit. Layouts without
  // a weight combo leave it false.
  bool keepsWeight;
  bool hidesWeight, hidesColorAndPunch, hidesUnit;
  const int* acquisition;  // null: no acquisition step
  const int* permission;
  // Decides where the unit combo reads and writes: the selected tray's own unit when true, the
  // common byWeightUnitDev when false.
  bool unitPerTray;
  bool tips;
};

const int kCombos1[] = {IDC_MediaType_Size, IDC_MediaType_Orientation, IDC_MediaType, IDC_MediaWeight,
                        IDC_MediaColor, IDC_MediaPrePunched, IDC_MediaType_WeightUnitDev_op, 0};
const int kCombos2[] = {IDC_MediaType_Size, IDC_MediaType_Orientation, IDC_MediaType, IDC_MediaColor,
                        IDC_MediaPrePunched, 0};
const int kCombos3[] = {IDC_MediaType_Size, IDC_MediaType_Orientation, IDC_MediaType, 0};
#define ACQUIRED_MEDIA                                                                                            \
  IDC_MediaType_Size_PARTNER, IDC_MediaType_Size, IDC_MediaType_Orientation_PARTNER, IDC_MediaType_Orientation, \
      IDC_MediaType_PARTNER, IDC_MediaType, IDC_MediaWeight_PARTNER, IDC_MediaWeight, IDC_MediaColor_PARTNER,   \
      IDC_MediaColor, IDC_MediaPrePunched_PARTNER, IDC_MediaPrePunched
const int kAcquired1[] = {ACQUIRED_MEDIA, 0};
// The layout with a unit per tray also locks the unit controls after acquisition; the list for
// layout 1 leaves its common unit editable.
const int kAcquired4[] = {ACQUIRED_MEDIA, IDC_MediaTypeTab_WeightUnitName, IDC_MediaType_WeightUnitDev,
                          IDC_MediaType_WeightUnitDev_op, 0};
const int kLocked1[] = {IDC_MediaTypeList_Tray, IDC_MediaType_Size, IDC_MediaType_Orientation, IDC_MediaType,
                        IDC_MediaWeight, IDC_MediaColor, IDC_MediaPrePunched, IDC_MediaType_WeightUnitDev_op, 0};
const int kLocked2[] = {IDC_MediaTypeList_Tray, IDC_MediaType_Size, IDC_MediaType_Orientation, IDC_MediaType,
                        IDC_MediaColor, IDC_MediaPrePunched, 0};
const int kLocked3[] = {IDC_MediaTypeList_Tray, IDC_MediaType_Size, IDC_MediaType_Orientation, IDC_MediaType, 0};

// The dialog procedures pick their entry by position, variant minus one, so the order here must
// stay. The values are positional and follow the field order of TrayLayout.
const TrayLayout kLayouts[] = {
    {1, kCombos1, true, true, true, true, kAcquired1, kLocked1, false, true},
    {2, kCombos2, false, false, true, false, nullptr, kLocked2, false, false},
    {3, kCombos3, false, false, false, false, nullptr, kLocked3, false, false},
    {4, kCombos1, true, true, true, true, kAcquired4, kLocked1, true, true},
};

// Context help of the controls; each layout's table holds those its template has.
struct HelpPair {
  int control;
  DWORD help;
};
const HelpPair kHelpIds[] = {
    {IDC_MediaType_Info_PARTNER, 7310}, {IDC_MediaTypeList_Tray, 7320},
    {IDC_MediaType_Size_PARTNER, 7330}, {IDC_MediaType_Size, 7330},
    {IDC_MediaType_Orientation_PARTNER, 7340}, {IDC_MediaType_Orientation, 7340},
    {IDC_MediaType_PARTNER, 7350}, {IDC_MediaType, 7350},
    {IDC_MediaWeight_PARTNER, 7360}, {IDC_MediaWeight, 7360},
    {IDC_MediaColor_PARTNER, 7370}, {IDC_MediaColor, 7370},
    {IDC_MediaPrePunched_PARTNER, 7380}, {IDC_MediaPrePunched, 7380},
    {IDC_MediaType_WeightUnitDev, 7390}, {IDC_MediaType_WeightUnitDev_op, 7390},
    {IDC_MediaType_WeightUnitDev_NAME, 7390},
};

// The values a tray had when the dialog opened.
struct KeptTray {
  // KeepTrays fills this by position, so the order of the fields here and of its initialiser must
  // change together.
  int16_t size, orientation, type, weight, color;
  uint8_t prePunched, unit;
  int16_t sizeChosen;
};

// The open dialog (one at a time).
struct TrayDialogState {
  // Set as soon as WM_INITDIALOG arrives; the helpers dereference it without a null test.
  const TrayLayout* layout = nullptr;
  PageContext* context = nullptr;
  HWND tooltip = nullptr;
  // The list's own window procedure, to which ListViewFullRowPaintProc passes each message on.
  // WM_DESTROY puts it back.
  WNDPROC previousListProc = nullptr;
  HIMAGELIST images = nullptr;
  // How many columns DrawTrayRow paints; FillTrayList takes it from columnKeys, so it follows the
  // columns really inserted.
  int columns = 0;
  std::vector<std::u16string> columnKeys;
  KeptTray kept[kTrays] = {};
  uint8_t keptCommonUnit = 0;
  // The position of a name is also the tray's index in the device options and the parameter of its
  // list item.
  std::vector<std::u16string> trayNames;
  std::vector<std::u16string> weightTexts;  // the weight combo's entries, formatted once
  // Pairs of control id and help id, closed by two zeros. The help service gets a pointer into
  // this vector, so it is kept with the dialog state and not built on the stack.
  std::vector<DWORD> help;
  // The drop-list tip of the weight-unit combo.
  HWND droppedCombo = nullptr;
  HWND tip = nullptr;
  UINT_PTR timer = 0;
  // The entry the tip was last evaluated for; -1 makes the first timer tick after a drop-down
  // count as a change if an entry is selected.
  int lastSelection = -1;
};
TrayDialogState g_tray;

const FeatureRecord* Record() { return GetDDProcRecord(); }
const MediaTypeLists* Lists() { return GetDDProcMediaTypeLists(); }
// Goes through the context, so g_tray.context must be set first. Callers test the result for null
// before using it.
DevOption* Dev() { return GetDevOption(g_tray.context); }
HWND ListView(HWND dialog) { return GetDlgItem(dialog, IDC_MediaTypeList_Tray); }

bool Contains(const int* ids, int id) {
  for (; ids && *ids; ++ids)
    if (*ids == id) return true;
  return false;
}

const TrayCombo* ComboOf(int id) {
  for (const TrayCombo& c : kCombos)
    if (c.id == id) return &c;
  return nullptr;
}

bool WeightUnitOn() { return Record() && Record()->MediaType_WeightUnit; }

// A negative kind means the weight-unit rows, which come from the feature record and not from the
// media lists. The result is null if their source is absent, and the loops over rows take null as
// an empty list.
const OptionRowS144* MediaList(int kind) {
  if (kind < 0) return Record() ? Record()->WeightUnitDevList : nullptr;
  return Lists() ? Lists()->lists[kind] : nullptr;
}

// Rows end at the first empty key. The first row with the value wins, and a null list gives null
// like a value that isn't found.
const OptionRowS144* FindRow(const OptionRowS144* rows, LONG value) {
  for (; rows && rows->head.key[0]; ++rows)
    if (rows->head.value == value) return rows;
  return nullptr;
}

LONG ReadTray(const TrayRecord& t, TrayValue v) {
  switch (v) {
    case TrayValue::Size: return t.PaperSize;
    case TrayValue::Orientation: return t.PaperDir;
    case TrayValue::Type: return t.PaperType;
    case TrayValue::Weight: return t.PaperWeight;
    case TrayValue::Color: return t.PaperColor;
    case TrayValue::PrePunched: return TrayPrePunched(t);
    case TrayValue::Unit: return TrayWeightUnit(t);
  }
  return 0;
}

// Values are narrowed to the field: 16 bits for most, 8 for pre-punched and unit. A row value of
// 0x101 written as a unit is stored as 1, which is why SelectCombo compares the low byte for those
// two.
void WriteTray(TrayRecord* t, TrayValue v, LONG value) {
  switch (v) {
    case TrayValue::Size: t->PaperSize = static_cast<int16_t>(value); break;
    case TrayValue::Orientation: t->PaperDir = static_cast<int16_t>(value); break;
    case TrayValue::Type: t->PaperType = static_cast<int16_t>(value); break;
    case TrayValue::Weight: t->PaperWeight = static_cast<int16_t>(value); break;
    case TrayValue::Color: t->PaperColor = static_cast<int16_t>(value); break;
    case TrayValue::PrePunched: SetTrayPrePunched(t, static_cast<uint8_t>(value)); break;
    case TrayValue::Unit: SetTrayWeightUnit(t, static_cast<uint8_t>(value)); break;
  }
}

// The weight-unit combo edits the common unit, or in the per-tray layout the tray's own.
LONG ReadComboValue(const TrayCombo& c, const TrayRecord& t) {
  // Dev() is dereferenced untested here; SelectCombo and ComboChanged have both checked it before
  // they call.
  if (c.value == TrayValue::Unit && !g_tray.layout->unitPerTray) return Dev()->byWeightUnitDev;
  return ReadTray(t, c.value);
}
void WriteComboValue(const TrayCombo& c, TrayRecord* t, LONG value) {
  if (c.value == TrayValue::Unit && !g_tray.layout->unitPerTray) Dev()->byWeightUnitDev = static_cast<uint8_t>(value);
  else WriteTray(t, c.value, value);
}

int SelectedItem(HWND dialog) { return ListView_GetNextItem(ListView(dialog), -1, LVNI_SELECTED); }

// The tray of a list item (its parameter), or -1.
int TrayOfItem(HWND dialog, int item) {
  // Reads the tray index from the item's parameter and not from its position. No selection, a
  // failed read and an index outside 0 to 9 all give -1, so callers need one test before they
  // index Tray.
  if (item < 0) return -1;
  LVITEMW lv{};
  lv.mask = LVIF_PARAM;
  lv.iItem = item;
  if (!SendMessageW(ListView(dialog), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv))) return -1;
  const int tray = static_cast<int>(lv.lParam);
  return tray >= 0 && tray < kTrays ? tray : -1;
}

// The unit a tray's weights are shown in.
LONG GetTrayWeightUnit(HWND dialog, int item) {
  // With Dlg_DefaultMediaType 1 the common unit holds for any item. Otherwise the unit is that of
  // the item's tray, where a negative item means the selected one, as FillCombo asks for. Without
  // device options or a tray the answer is 0.
  const DevOption* dev = Dev();
  if (!dev) return 0;
  if (Record() && Record()->Dlg_DefaultMediaType == 1) return dev->byWeightUnitDev;
  const int tray = TrayOfItem(dialog, item < 0 ? SelectedItem(dialog) : item);
  return tray < 0 ? 0 : TrayWeightUnit(dev->Tray[tray]);
}

// The row for an unknown weight has no figure to express in a unit, so it keeps its own name.
// Other rows fall back to their name when the lookup has no text for the unit.
std::u16string WeightName(const OptionRowS144* row, LONG unit) {
  if (std::strcmp(row->head.key, "MediaTypeList_Weight_Unknown") == 0) return row->name;
  LPCWSTR name = GetMediaWeightNameByKey(Record(), row, unit);
  return name ? name : row->name;
}

// The layout's own list of what a locked sheet may not change.
void DisableControlsWithoutPermission(HWND dialog, const PageContext* context) {
  // Call this after the constraints and the hints, as the callers do, so that the disabling for a
  // locked sheet is applied last.
  if (CanChangePrinterSettings(context)) return;
  for (const int* id = g_tray.layout->permission; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

// ---- the list of trays ----

bool ColumnShown(LPCSTR key) {
  // Must agree with the conditions in FillTrayList, which fills cells by counting positions and
  // not by key. If a column were shown here but skipped there, later texts would land one column
  // too far left. Keys not named here are shown.
  const FeatureRecord* r = Record();
  if (std::strcmp(key, "MediaTypeList_PaperPrf") == 0) return r && r->MediaPaperProfile;
  if (std::strcmp(key, "MediaTypeList_EPN") == 0) return false;
  if (std::strcmp(key, "MediaTypeList_Weight") == 0) return IsMediaWeightShown(r);
  if (std::strcmp(key, "MediaTypeList_Color") == 0) return IsMediaColorShown(r);
  if (std::strcmp(key, "MediaTypeList_Hole") == 0) return IsMediaPrePunchedShown(r);
  return true;
}

// Rebuilds the columns from the caption table. A normal column is text width plus two margins plus
// 20: a 40 pixel caption with margin 6 gets 72. The fill column takes what is left: with a 600
// pixel client and 520 used, the hole column gets max(72, 80) = 80, while in layout 3 the type
// column gets exactly the rest. Only columns before the fill column count as used.
void SetupTrayListColumns(HWND dialog) {
  HWND list = ListView(dialog);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  // Without HDS_BUTTONS the header captions no longer act as push buttons.
  if (header) SetWindowLongPtrW(header, GWL_STYLE, GetWindowLongPtrW(header, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
  const int margin = header ? static_cast<int>(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
  // Deleting column 0 moves the others down, so the loop repeats the same index until the message
  // fails on an empty list.
  while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {
  }
  RECT client{};
  GetClientRect(list, &client);
  const bool typeFills = g_tray.layout->variant == 3;
  LPCSTR fillKey = typeFills ? "MediaTypeList_Type" : "MediaTypeList_Hole";
  g_tray.columnKeys.clear();
  int used = 0, n = 0;
  for (const ColumnCaption* c = MediaTypeColumnCaptions(); c->key[0]; ++c) {
    if (!ColumnShown(c->key)) continue;
    int width = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(c->name))) +
                2 * margin;
    if (std::strcmp(c->key, fillKey) != 0) width += 20;
    else if (typeFills) width = client.right - used;
    else width = std::max(width + 20, static_cast<int>(client.right - used));
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = const_cast<LPWSTR>(c->name);
    col.cx = width;
    col.iSubItem = n;
    SendMessageW(list, LVM_INSERTCOLUMNW, n, reinterpret_cast<LPARAM>(&col));
    g_tray.columnKeys.push_back(std::u16string(c->key, c->key + std::strlen(c->key)));
    used += width;
    ++n;
  }
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

// Null text is written as an empty string, so a missing name clears the cell.
void SetCell(HWND list, int item, int column, LPCWSTR text) {
  LVITEMW lv{};
  lv.iSubItem = column;
  lv.pszText = const_cast<LPWSTR>(text ? text : u"");
  SendMessageW(list, LVM_SETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
}

LPCWSTR RowName(int kind, LONG value) {
  const OptionRowS144* row = FindRow(MediaList(kind), value);
  return row ? row->name : u"";
}

// Rebuilds the list in two passes: the first binds list rows to tray records, the second inserts
// the items and their cells. With rows InTrayAuto (7), A (1) and B (2), the automatic row is
// skipped, Tray[0] gets A's key and value, Tray[1] gets B's, and the items carry parameters 0 and
// 1. The media values in the records stay as they are. Deleting the items drops the selection, so
// callers select again afterwards.
void FillTrayList(HWND dialog) {
  HWND list = ListView(dialog);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  DevOption* dev = Dev();
  const FeatureRecord* record = Record();
  g_tray.trayNames.clear();
  if (!dev || !record || !record->InTrayList) return;
  const OptionRowS256* rows = record->InTrayList;
  LONG autoValue = 0;
  bool hasAuto = false;
  for (const OptionRowS256* r = rows; r->head.key[0]; ++r)
    if (std::strcmp(r->head.key, "InTrayAuto") == 0) autoValue = r->head.value, hasAuto = true;
  // The record has room for ten trays; further rows of the list are left out.
  for (const OptionRowS256* r = rows; r->head.key[0] && g_tray.trayNames.size() < kTrays; ++r) {
    if (hasAuto && r->head.value == autoValue) continue;
    // The count of names so far is the index of the next tray, so skipped rows leave no gap in the
    // records.
    TrayRecord& t = dev->Tray[g_tray.trayNames.size()];
    // Clearing first and copying at most one byte less than the field keeps the key terminated,
    // even if it has to be cut.
    std::memset(t.szTrayKey, 0, sizeof t.szTrayKey);
    std::memcpy(t.szTrayKey, r->head.key, std::min(std::strlen(r->head.key), sizeof t.szTrayKey - 1));
    t.nTrayValue = r->head.value;
    WCHAR name[33] = {};
    std::memcpy(name, r->name, sizeof r->name);
    g_tray.trayNames.push_back(name);
  }
  for (int n = 0; n < static_cast<int>(g_tray.trayNames.size()); ++n) {
    const TrayRecord& t = dev->Tray[n];
    LVITEMW lv{};
    lv.mask = LVIF_TEXT | LVIF_PARAM;
    lv.iItem = n;
    lv.pszText = const_cast<LPWSTR>(g_tray.trayNames[n].c_str());
    // This parameter is what TrayOfItem and DrawTrayRow later read as the tray index.
    lv.lParam = n;
    const int item = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
    if (item < 0) continue;
    // Column 0 holds the tray name given at insertion. The counter moves on only for cells whose
    // column is shown, in the order of the captions.
    int column = 1;
    if (record->MediaPaperProfile) {
      WCHAR name[129] = {}, text[260] = {};
      std::memcpy(name, t.szPaperProfileName, sizeof t.szPaperProfileName);
      FormatMediaTypeEntry(text, 260, t.nPaperProfileNumber, name, t.PaperType, Lists(), PaperProfileUnknownRow()->name);
      SetCell(list, item, column++, text);
    }
    SetCell(list, item, column++, RowName(MEDIA_LIST_SIZE, t.PaperSize));
    SetCell(list, item, column++, RowName(MEDIA_LIST_ORIENTATION, t.PaperDir));
    SetCell(list, item, column++, RowName(MEDIA_LIST_TYPE, t.PaperType));
    if (IsMediaWeightShown(record)) {
      const OptionRowS144* row = FindRow(MediaList(MEDIA_LIST_WEIGHT), t.PaperWeight);
      // The unit is found through the item, which must already be inserted with its parameter; in
      // this way trays with different units each show their own. The temporary string lives until
      // SetCell returns, so its pointer is valid for the call.
      SetCell(list, item, column++, row ? WeightName(row, GetTrayWeightUnit(dialog, item)).c_str() : u"");
    }
    if (IsMediaColorShown(record)) SetCell(list, item, column++, RowName(MEDIA_LIST_COLOR, t.PaperColor));
    if (IsMediaPrePunchedShown(record)) SetCell(list, item, column++, RowName(MEDIA_LIST_HOLE, TrayPrePunched(t)));
  }
  g_tray.columns = static_cast<int>(g_tray.columnKeys.size());
}

// Changing the state makes the list send LVN_ITEMCHANGED, and the dialog procedure answers it by
// reselecting the combos for the tray. The combos therefore follow a selection made from code as
// well.
void SelectItem(HWND dialog, int item) {
  HWND list = ListView(dialog);
  LVITEMW lv{};
  lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  lv.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&lv));
  SendMessageW(list, LVM_ENSUREVISIBLE, item, FALSE);
}

// ---- the combos ----

void FillCombo(HWND dialog, const TrayCombo& c) {
  // Entries are appended in row order, with index -1 to avoid sorting, and carry their row as item
  // data. Selection, change and drawing all read that pointer, so the option rows must outlive the
  // combo's contents.
  HWND combo = GetDlgItem(dialog, c.id);
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  if (c.value == TrayValue::Unit && !WeightUnitOn()) return;
  const LONG unit = GetTrayWeightUnit(dialog, -1);
  if (c.value == TrayValue::Weight) g_tray.weightTexts.clear();
  for (const OptionRowS144* row = MediaList(c.list); row && row->head.key[0]; ++row) {
    const LRESULT at = SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(row));
    if (at < 0) continue;
    SendMessageW(combo, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(row));
    // Added only after a successful insert, so that index i here is entry i of the combo;
    // DrawCombo looks the text up by item id.
    if (c.value == TrayValue::Weight) g_tray.weightTexts.push_back(WeightName(row, unit));
  }
}

// Finds the entry whose row has the tray's value and selects it. If none matches, -1 clears the
// selection instead of showing a wrong entry. CB_SETCURSEL sends no selection notification, so
// this can't lead back into ComboChanged.
void SelectCombo(HWND dialog, const TrayCombo& c) {
  HWND combo = GetDlgItem(dialog, c.id);
  const int tray = TrayOfItem(dialog, SelectedItem(dialog));
  if (!combo || tray < 0 || !Dev()) return;
  const LONG value = ReadComboValue(c, Dev()->Tray[tray]);
  const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  LRESULT found = -1;
  for (LRESULT i = 0; i < n && found < 0; ++i) {
    auto* row = reinterpret_cast<const OptionRowS144*>(SendMessageW(combo, CB_GETITEMDATA, i, 0));
    // The pre-punched state and the unit are bytes: their rows compare by the low byte.
    const bool byte = c.value == TrayValue::PrePunched || c.value == TrayValue::Unit;
    if (row && (byte ? (row->head.value & 0xFF) == value : row->head.value == value)) found = i;
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

// Reselects the layout's combos from the selected tray; the weight-unit combo only when asked.
void SelectCombos(HWND dialog, bool unit) {
  for (const int* id = g_tray.layout->combos; *id; ++id) {
    const TrayCombo* c = ComboOf(*id);
    if (c && (unit || c->value != TrayValue::Unit)) SelectCombo(dialog, *c);
  }
}

void ShowUnitName(HWND dialog) {
  const DialogServiceTable* s = DialogServices();
  if (s && Record() && Dev())
    s->setWeightUnitLabel(Record(), dialog, Dev()->byWeightUnitDev, IDC_MediaType_WeightUnitDev_NAME,
                          Record()->WeightUnitDevList, sizeof(OptionRowS144));
}

// Must run before the dialog can change a value, since Cancel restores exactly what is taken here.
// All ten trays are kept, including those without a row in the list.
void KeepTrays() {
  DevOption* dev = Dev();
  if (!dev) return;
  for (int i = 0; i < kTrays; ++i) {
    const TrayRecord& t = dev->Tray[i];
    g_tray.kept[i] = {t.PaperSize, t.PaperDir, t.PaperType, t.PaperWeight, t.PaperColor,
                      TrayPrePunched(t), TrayWeightUnit(t), dev->nTraySizeChosen[i]};
  }
  g_tray.keptCommonUnit = dev->byWeightUnitDev;
}

// Cancel: every value the layout edits back as it was, the size-chosen flags with the sizes.
void RestoreTrays() {
  DevOption* dev = Dev();
  if (!dev) return;
  const TrayLayout& l = *g_tray.layout;
  for (int i = 0; i < kTrays; ++i) {
    TrayRecord& t = dev->Tray[i];
    const KeptTray& k = g_tray.kept[i];
    t.PaperSize = k.size;
    t.PaperDir = k.orientation;
    t.PaperType = k.type;
    dev->nTraySizeChosen[i] = k.sizeChosen;
    // Layout 3 edits only size, orientation and type, so nothing more of the tray is written back.
    // Layout 2 goes on to colour and pre-punched and stops before the weight; 1 and 4 restore the
    // weight too, and 4 the tray's unit.
    if (l.variant == 3) continue;
    t.PaperColor = k.color;
    SetTrayPrePunched(&t, k.prePunched);
    if (!l.keepsWeight) continue;
    t.PaperWeight = k.weight;
    if (l.unitPerTray) SetTrayWeightUnit(&t, k.unit);
  }
  // The common unit belongs to no tray, so it is restored once, after the loop, and only where the
  // unit combo could have changed it: in layout 1 with weight units switched on.
  if (l.keepsWeight && !l.unitPerTray && WeightUnitOn()) dev->byWeightUnitDev = g_tray.keptCommonUnit;
}

// Controls the template lacks are left out, so one master table serves all four layouts. The two
// closing zeros end the array for the help call.
void BuildHelp(HWND dialog) {
  g_tray.help.clear();
  for (const HelpPair& p : kHelpIds) {
    if (!GetDlgItem(dialog, p.control)) continue;
    g_tray.help.push_back(static_cast<DWORD>(p.control));
    g_tray.help.push_back(p.help);
  }
  g_tray.help.push_back(0);
  g_tray.help.push_back(0);
}

void SetUpImages(HWND dialog) {
  HINSTANCE resources = UiImageModule();
  if (!resources) return;
  g_tray.images = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR32, 2, 0);
  if (!g_tray.images) return;
  // The order fixes the image indices: portrait becomes 0 and landscape 1, as DrawTrayRow expects.
  // The image list keeps its own copy, so each icon is destroyed after it is added.
  for (int id : {kPortraitIcon, kLandscapeIcon}) {
    HICON icon = static_cast<HICON>(LoadImageW(resources, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
    ImageList_AddIcon(g_tray.images, icon);
    if (icon) DestroyIcon(icon);
  }
  SendMessageW(ListView(dialog), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(g_tray.images));
  SendMessageW(ListView(dialog), LVM_DELETEALLITEMS, 0, 0);
}

void FreeTip() {
  // The timer belongs to the dialog, which is reached as the combo's parent, so it has to be
  // killed before droppedCombo is cleared.
  if (g_tray.timer && g_tray.droppedCombo) KillTimer(GetParent(g_tray.droppedCombo), g_tray.timer);
  if (g_tray.tip) DestroyWindow(g_tray.tip);
  g_tray.tip = nullptr;
  g_tray.timer = 0;
  g_tray.droppedCombo = nullptr;
  g_tray.lastSelection = -1;
}

// The order matters. Layout and context come first because the helpers read them, and the values
// are kept before anything can alter them. Columns must exist before the rows are filled, and a
// tray must be selected before the combos are filled, because the weight texts use the selected
// tray's unit.
void Initialise(const TrayLayout& layout, HWND dialog, PageContext* context) {
  g_tray.layout = &layout;
  g_tray.context = context;
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  HWND list = ListView(dialog);
  // Until this assignment is done, ListViewFullRowPaintProc finds no previous procedure and falls
  // back to DefWindowProcW.
  g_tray.previousListProc = list ? reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                                       list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListViewFullRowPaintProc)))
                                 : nullptr;
  BindUiServices(dialog, context,
                 {GetDDProcTexts(DDProcTexts::CommonItems), reinterpret_cast<LPVOID>(static_cast<INT_PTR>(kTrayDialogId)),
                  GetDDProcTexts(DDProcTexts::PaperSourceTray), kTrayDialogId});
  SetUpImages(dialog);
  KeepTrays();
  SetupTrayListColumns(dialog);
  FillTrayList(dialog);
  SelectItem(dialog, 0);
  if (layout.variant == 4)
    if (HWND label = GetDlgItem(dialog, IDC_MediaWeight_PARTNER)) {
      // The weight label takes the width its text needs.
      WCHAR text[128] = {};
      GetWindowTextW(label, text, 128);
      HDC dc = GetDC(label);
      // The label's own font has to be in the device context for the measurement; the old one goes
      // back before the context is released.
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
      SIZE size{};
      GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
      SelectObject(dc, old);
      ReleaseDC(label, dc);
      SetWindowPos(label, nullptr, 0, 0, size.cx - 20, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    }
  for (const int* id = layout.combos; *id; ++id)
    if (const TrayCombo* c = ComboOf(*id)) FillCombo(dialog, *c);
  // Layout 4 selects the unit here together with the tray's other values. Layout 1 does it
  // separately just below, along with the name of the common unit, and layouts 2 and 3 have no
  // unit combo.
  SelectCombos(dialog, layout.variant == 4);
  if (layout.variant == 1) {
    if (const TrayCombo* unit = ComboOf(IDC_MediaType_WeightUnitDev_op)) SelectCombo(dialog, *unit);
    ShowUnitName(dialog);
  }
  const FeatureRecord* r = Record();
  auto hide = [&](std::initializer_list<int> ids) {
    for (int id : ids) HideDlgItem(dialog, id);
  };
  // A missing feature record counts as a missing feature. Each flag covers only controls the
  // layout deals with: layout 2 has no weight to hide, and layout 3 hides nothing.
  if (layout.hidesWeight && !(r && r->MediaWeight)) hide({IDC_MediaWeight_PARTNER, IDC_MediaWeight});
  if (layout.hidesColorAndPunch && !(r && r->MediaColor)) hide({IDC_MediaColor_PARTNER, IDC_MediaColor});
  if (layout.hidesColorAndPunch && !(r && r->MediaPrePunched)) hide({IDC_MediaPrePunched_PARTNER, IDC_MediaPrePunched});
  if (layout.hidesUnit && !WeightUnitOn())
    hide({IDC_MediaType_WeightUnitDev_LABEL, IDC_MediaType_WeightUnitDev, IDC_MediaType_WeightUnitDev_op,
          IDC_MediaType_WeightUnitDev_NAME});
  const SheetUiState* ui = GetSheetUiState(context);
  // The lock needs all of this: a layout with an acquisition list, automatic acquisition switched
  // on, and an acquisition already done. Layouts 2 and 3 have a null list and never get here.
  if (layout.acquisition && Dev() && Dev()->nAutoAcquisition && ui && ui->bAcquisitionDone)
    for (const int* id = layout.acquisition; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
  DisableControlsWithoutPermission(dialog, context);
  BuildHelp(dialog);
}

// Writes the chosen value first and asks the constraints afterwards. Say a tray has size 9 and the
// user picks 11: PaperSize becomes 11 and the chosen flag 1; if the answer is 100 or 101, both
// return to their earlier values and the combo shows 9 again. Without a selected tray nothing
// happens. The result is 1 either way, since a refusal is already handled here.
LRESULT ComboChanged(HWND dialog, const TrayCombo& c) {
  const int item = SelectedItem(dialog);
  const int tray = TrayOfItem(dialog, item);
  DevOption* dev = Dev();
  if (tray < 0 || !dev) return 1;
  TrayRecord& t = dev->Tray[tray];
  // The old value and the flag must be read before the write below, as nothing else holds the
  // state just before this change.
  const LONG kept = ReadComboValue(c, t);
  const int16_t keptChosen = dev->nTraySizeChosen[tray];
  HWND combo = GetDlgItem(dialog, c.id);
  const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (sel != CB_ERR) {
    if (auto* row = reinterpret_cast<const OptionRowS144*>(SendMessageW(combo, CB_GETITEMDATA, sel, 0))) {
      WriteComboValue(c, &t, row->head.value);
      if (c.value == TrayValue::Size) dev->nTraySizeChosen[tray] = 1;
    }
  }
  const LONG answer = RunConstraints(dialog, c.id);
  if (answer == 100 || answer == 101) {
    // A refused change puts the value back, and with a size the flag that it was chosen.
    WriteComboValue(c, &t, kept);
    dev->nTraySizeChosen[tray] = keptChosen;
    SelectCombo(dialog, c);
  }
  if (c.value == TrayValue::Unit && !g_tray.layout->unitPerTray) ShowUnitName(dialog);
  ShowHints(dialog, g_tray.context, kTrayChangeHintId);
  DisableControlsWithoutPermission(dialog, g_tray.context);
  // The whole list is rebuilt, not just one row: a new common unit alters the weight text of
  // several trays. The rebuild loses the selection, so the same item is selected again.
  FillTrayList(dialog);
  SelectItem(dialog, item);
  return 1;
}

// ---- drawing ----

void DrawCombo(HWND, const TrayCombo& c, const DRAWITEMSTRUCT* item) {
  const DialogServiceTable* s = DialogServices();
  if (!s) return;
  // An item id of -1 stands for a combo with nothing selected; it has no row to draw, and only the
  // focus part below can apply.
  if (item->itemID != static_cast<UINT>(-1) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    s->fillItemBackground(item, 0);
    const auto* row = reinterpret_cast<const OptionRowS144*>(item->itemData);
    if (row) {
      std::u16string text = row->name;
      // Weights show the text formatted for their unit and not the plain row name. The bound check
      // falls back to the row name if no text is stored for the entry.
      if (c.value == TrayValue::Weight && item->itemID < g_tray.weightTexts.size()) text = g_tray.weightTexts[item->itemID];
      s->drawItemIconAndText(item, row->head.iconShown ? row->head.iconId : 0, text.c_str());
    }
  }
  if ((item->itemAction & ODA_FOCUS) || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
    s->drawItemFocusFrame(item, 0);
}

// Paints a whole row: background first, then each cell's text as the list control holds it, so the
// texts set by FillTrayList are the single source. Disabled colours take precedence over selected
// ones.
void DrawTrayRow(HWND dialog, const DRAWITEMSTRUCT* item) {
  HWND list = item->hwndItem;
  HDC dc = item->hDC;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  COLORREF back = disabled ? GetSysColor(COLOR_BTNFACE) : selected ? GetSysColor(COLOR_HIGHLIGHT)
                                                                  : static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0));
  // CLR_NONE means no background colour and is no use to a solid brush, so the window colour
  // stands in.
  if (!disabled && !selected && back == CLR_NONE) back = GetSysColor(COLOR_WINDOW);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &item->rcItem, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // A quarter of the dialog base width: a base of 8 pixels gives an indent of 2.
  const int indent = LOWORD(GetDialogBaseUnits()) / 4;
  // For an owner-drawn list view this is the item's parameter, hence the tray index. It is
  // range-checked before it is used on the Tray array.
  const int tray = static_cast<int>(item->itemData);
  int x = item->rcItem.left;
  for (int column = 0; column < g_tray.columns; ++column) {
    const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
    RECT cell{x, item->rcItem.top, x + width, item->rcItem.bottom};
    RECT text = cell;
    text.left += indent;
    if (column == 2 && g_tray.images && Dev() && tray >= 0 && tray < kTrays) {
      const int image = Dev()->Tray[tray].PaperDir == kPortraitValue ? 0 : 1;
      // Centres the 16 pixel icon in the row: a row 20 high puts it 2 pixels down, one 16 high
      // puts it at the top.
      ImageList_Draw(g_tray.images, image, dc, text.left, cell.top + (cell.bottom - cell.top - 16) / 2, ILD_NORMAL);
      text.left += kOrientationIconWidth;
    }
    WCHAR buffer[260] = {};
    LVITEMW lv{};
    lv.iSubItem = column;
    lv.pszText = buffer;
    lv.cchTextMax = 260;
    SendMessageW(list, LVM_GETITEMTEXTW, item->itemID, reinterpret_cast<LPARAM>(&lv));
    DrawTextW(dc, buffer, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    x += width;
  }
  if ((item->itemState & ODS_FOCUS) && GetFocus() == list) DrawFocusRect(dc, &item->rcItem);
  (void)dialog;
}

// ---- the weight-unit tip ----

void CALLBACK TrayComboTipTimerProc(HWND dialog, UINT, UINT_PTR, DWORD) {
  // Runs periodically while a combo is dropped down, following the highlighted entry without
  // needing a notification for each move. The timer starts for whichever combo opens, but text is
  // fetched only for the unit combo, and only where units aren't common to all trays.
  HWND combo = g_tray.droppedCombo;
  if (!combo) return;
  const int selection = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  const bool changed = selection != g_tray.lastSelection;
  g_tray.lastSelection = selection;
  const int top = static_cast<int>(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
  WCHAR text[64] = {};
  const FeatureRecord* r = Record();
  if (GetDlgCtrlID(combo) == IDC_MediaType_WeightUnitDev_op && selection >= 0 && selection >= top && r &&
      r->MediaType_WeightUnit && r->Dlg_DefaultMediaType != 1)
    if (const DialogServiceTable* s = DialogServices()) s->getComboWeightUnitText(dialog, GetDlgCtrlID(combo), selection, text);
  // No text removes the tip but leaves the timer running, so moving on to an entry that has a text
  // brings it back.
  if (!text[0]) {
    if (g_tray.tip) DestroyWindow(g_tray.tip);
    g_tray.tip = nullptr;
    return;
  }
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  RECT at{};
  HWND dropList = GetComboBoxInfo(combo, &info) ? info.hwndList : nullptr;
  int x = 0, y = 0;
  if (dropList && IsWindowVisible(dropList)) {
    GetWindowRect(dropList, &at);
    x = at.right;
    y = at.top;
    // Walks down from the first visible entry to the selected one. With the list's top at 200, top
    // index 3, selection 5 and entries 16 high, y becomes 232, level with the selected entry. If
    // the drop list can't be found or isn't visible, the tip goes to the combo's lower right
    // corner.
    for (int i = top; i < selection; ++i) y += static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, i, 0));
  } else {
    GetWindowRect(combo, &at);
    x = at.right;
    y = at.bottom;
  }
  // The tool is identified by the window and a zero id, so this freshly built structure still
  // addresses the tool added on an earlier tick.
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = dialog;
  ti.lpszText = text;
  // The window is created once and then reused. The text is replaced only when the selection
  // changed, while position and activation are renewed on each tick.
  if (!g_tray.tip) {
    g_tray.tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, nullptr,
                                 nullptr);
    SendMessageW(g_tray.tip, TTM_SETMAXTIPWIDTH, 0, 1024);
    SendMessageW(g_tray.tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(g_tray.tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  } else if (changed) {
    SendMessageW(g_tray.tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(g_tray.tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  SendMessageW(g_tray.tip, TTM_TRACKPOSITION, 0, MAKELPARAM(x, y));
  SendMessageW(g_tray.tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
}

// Runs ahead of the normal handling and consumes nothing. Opening and destroying the dialog both
// drop a leftover tip and timer; in between, a combo's drop-down starts the timer and its close-up
// ends it.
void PreprocessTrayDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG || message == WM_DESTROY) {
    FreeTip();
    if (message == WM_INITDIALOG)
      for (const int* id = g_tray.layout->combos; *id; ++id) SendDlgItemMessageW(dialog, *id, CB_SETEXTENDEDUI, TRUE, 0);
    return;
  }
  if (message != WM_COMMAND) return;
  HWND combo = reinterpret_cast<HWND>(lParam);
  switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
      g_tray.droppedCombo = combo;
      g_tray.lastSelection = -1;
      // The combo's control id serves as the timer id.
      g_tray.timer = SetTimer(dialog, LOWORD(wParam), kTrayTipPeriod, TrayComboTipTimerProc);
      break;
    case CBN_CLOSEUP:
      FreeTip();
      break;
    default: break;
  }
}

INT_PTR RunTrayDialog(const TrayLayout& layout, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Must come before the tip handling, which already reads the layout's combos for this same
  // message.
  if (message == WM_INITDIALOG) g_tray.layout = &layout;
  if (layout.tips && g_tray.layout == &layout) PreprocessTrayDialogMessage(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG:
      Initialise(layout, dialog, reinterpret_cast<PageContext*>(lParam));
      // FALSE keeps the dialog manager from setting the default focus.
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Compares the whole wParam, so a notification code other than 0 doesn't match. There is
      // nothing to store here, since ComboChanged has already written each accepted change.
      if (wParam == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        RestoreTrays();
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (wParam == IDHELP) {
        if (const DialogServiceTable* s = DialogServices()) s->showDriverHelp(dialog, HELP_CONTEXT, kTrayHelpContext);
        return TRUE;
      }
      const TrayCombo* c = ComboOf(id);
      // Acts when the user confirms an entry, not while the highlight moves. The combo must also
      // belong to this layout, because ComboOf knows the combos of all four.
      if (code != CBN_SELENDOK || !c || !Contains(layout.combos, id)) return FALSE;
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, ComboChanged(dialog, *c));
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (!hdr || hdr->idFrom != IDC_MediaTypeList_Tray || hdr->code != LVN_ITEMCHANGED) return FALSE;
      auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      // One selection change brings a notification for the item losing it and one for the item
      // gaining it; only the latter reselects the combos. The unit combo is included where each
      // tray has its own unit.
      if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED))
        SelectCombos(dialog, layout.unitPerTray);
      return TRUE;
    }
    case WM_ACTIVATE:
      // A low word of 0 means the window is being deactivated. On activation the constraints run
      // again without a control as their cause, and the combos are then reselected to show the
      // values as they now stand.
      if (LOWORD(wParam) == 0) return FALSE;
      RunConstraints(dialog, 0);
      ShowHints(dialog, g_tray.context, kTrayDialogId);
      SelectCombos(dialog, false);
      DisableControlsWithoutPermission(dialog, g_tray.context);
      return FALSE;
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      const int id = m ? static_cast<int>(m->CtlID) : 0;
      // Owner-drawn combos ask for their height while the dialog is being created, before
      // WM_INITDIALOG. So only the layout passed in may be used here, not g_tray.layout.
      const bool unit = id == IDC_MediaType_WeightUnitDev_op && (layout.variant == 1 || layout.variant == 4);
      if (!m || !(id == IDC_MediaTypeList_Tray || unit || (ComboOf(id) && id != IDC_MediaType_WeightUnitDev_op))) return FALSE;
      m->itemHeight = kItemHeight;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item) return FALSE;
      if (item->CtlType == ODT_LISTVIEW && item->CtlID == IDC_MediaTypeList_Tray) {
        DrawTrayRow(dialog, item);
        return TRUE;
      }
      const TrayCombo* c = ComboOf(static_cast<int>(item->CtlID));
      if (!c || item->CtlType != ODT_COMBOBOX) return FALSE;
      DrawCombo(dialog, *c, item);
      return TRUE;
    }
    case WM_HELP:
      // Passes the help pairs of BuildHelp; the control that was asked about comes from the
      // message.
      if (auto* info = reinterpret_cast<const HELPINFO*>(lParam))
        if (const DialogServiceTable* s = DialogServices())
          s->showDriverHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(g_tray.help.data()));
      return TRUE;
    case WM_CONTEXTMENU:
      if (const DialogServiceTable* s = DialogServices())
        s->showDriverHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(g_tray.help.data()));
      return TRUE;
    case WM_DESTROY:
      if (HWND list = ListView(dialog)) {
        // Detached before it is destroyed below, because a list view destroys an image list still
        // assigned to it unless it has the style for shared ones.
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
        // The list outlives the dialog's WM_DESTROY for a moment and still gets messages, so its
        // own procedure must be back before the saved pointer is cleared.
        if (g_tray.previousListProc)
          SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_tray.previousListProc));
      }
      if (g_tray.images) ImageList_Destroy(g_tray.images);
      g_tray.images = nullptr;
      g_tray.previousListProc = nullptr;
      // Counterpart of the BindUiServices call in Initialise.
      ReleaseUiServices();
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

// Widens the part to be repainted to whole rows before the list paints. An update box from x 40 to
// 90 and y 16 to 32 in a client 600 wide becomes 0 to 600 at the same height. It must happen
// before the message is passed on, as the list's painting then validates the region. The message
// itself always goes on.
LRESULT CALLBACK ListViewFullRowPaintProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    RECT box{}, client{};
    if (GetUpdateRect(list, &box, FALSE)) {
      GetClientRect(list, &client);
      box.left = client.left;
      box.right = client.right;
      InvalidateRect(list, &box, FALSE);
    }
  }
  WNDPROC previous = g_tray.previousListProc;
  return previous ? CallWindowProcW(previous, list, message, wParam, lParam) : DefWindowProcW(list, message, wParam, lParam);
}

// These four entry points differ only in the layout they hand over. RunTrayDialog expects the page
// context as the parameter of WM_INITDIALOG.
INT_PTR CALLBACK PaperSourceTrayDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return RunTrayDialog(kLayouts[0], d, m, w, l); }
INT_PTR CALLBACK PaperSourceTrayDlgProc_T2(HWND d, UINT m, WPARAM w, LPARAM l) { return RunTrayDialog(kLayouts[1], d, m, w, l); }
INT_PTR CALLBACK PaperSourceTrayDlgProc_T3(HWND d, UINT m, WPARAM w, LPARAM l) { return RunTrayDialog(kLayouts[2], d, m, w, l); }
INT_PTR CALLBACK PaperSourceTrayDlgProc_T4(HWND d, UINT m, WPARAM w, LPARAM l) { return RunTrayDialog(kLayouts[3], d, m, w, l); }
