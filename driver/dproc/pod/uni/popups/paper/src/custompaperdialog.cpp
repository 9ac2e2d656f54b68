// "Dlg_CustomPaper" (template 210): the list of the printer's custom papers with the name, size
// and unit of the selected one. It works on the list, not on the document block: OK stores the
// list as printer data "CustomPaperData" and registers the user papers as spooler forms; Cancel
// stores nothing. Variant B (a model whose "DeviceCustomPaperDlgOpen" is 2) keeps the device's
// papers in the stored list and refreshes them through the paper-profile dialog.
#include <cstring>
#include <memory>
#include <vector>

#include "commctrl.h"
#include "custompaper.h"
#include "custompaperlist.h"
#include "deviceinformation.h"
#include "devicequery.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "doconstraints.h"
#include "editrules.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "outpaper.h"
#include "attach.h"
#include "coreoptitems.h"
#include "ddprocbind.h"
#include "userregistry.h"
#include "userkey.h"
#include "pagecontext.h"
#include "papercatalogue.h"
#include "paperprofiles.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "usersize.h"
#include "winformat.h"
#include "winspool.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// Runs the modal editor for the printer's custom papers in two variants that share one set of
// helpers and one global state. The rows vector, the list box and the selected index move
// together. Edits go straight into the selected row and its list line, and leaving a row, adding,
// refreshing or OK first runs Validate and then Commit on it. Sizes are kept in 0.001 mm and
// converted to the shown unit at the edits, while limits come in 0.1 mm. Spooler forms and printer
// data change only in OK; Cancel puts the sheet's block back from the copy taken at opening.
constexpr int kPaperNameDefaultLimit = 64;
constexpr int kSaveFailedMessage = 247;
constexpr int kNameInUseMessage = 240;
constexpr int kWidthOverLengthMessage = 220;
constexpr int kDeleteQuestion = 6, kDeleteAppend = 330, kDeleteCaption = 5;
constexpr int kWarningCaption = 1;
constexpr int kWidthRangeMm = 12, kWidthRangeInch = 13, kLengthRangeMm = 14, kLengthRangeInch = 15;
constexpr int kLongWidthBelow = 507, kLongWidthAbove = 506;

// The two values index the control arrays below and select width or length in the helpers, so
// their order must match the order in those arrays.
enum Dimension { kWidth = 0, kLength = 1 };
const int kEdit[2] = {IDC_Paper_Width, IDC_Paper_Length};
const int kUpDown[2] = {IDC_Paper_Width_PARTNER2, IDC_Paper_Length_PARTNER2};
const int kRangeLabel[2] = {IDC_Paper_Width_PARTNER3, IDC_Paper_Length_PARTNER3};

// Pairs of control id and help topic; the two zeros at the end close the table for the help
// lookup.
const DWORD kHelp[] = {
    IDC_CustomPaperList_PARTNER, 8100, IDC_CustomPaperList, 8100, IDC_INFO_CustomPaperList, 8110, IDC_Paper_Add, 8110,
    IDC_Paper_Del, 8120, IDC_Paper_Setting_PARTNER, 8130, IDC_Paper_Name_PARTNER, 8140, IDC_Paper_Name, 8140,
    IDC_Paper_Width_PARTNER, 8150, IDC_Paper_Width, 8150, IDC_Paper_Width_PARTNER2, 8150, IDC_Paper_Width_PARTNER3, 8150,
    IDC_Paper_Length_PARTNER, 8160, IDC_Paper_Length, 8160, IDC_Paper_Length_PARTNER2, 8160,
    IDC_Paper_Length_PARTNER3, 8160, IDC_UserPaper_Unit_PARTNER, 8170, IDC_UserPaper_MM, 8170, IDC_UserPaper_Inch, 8170,
    IDC_Custom_RefreshOption, 8180, 0, 0,
};
constexpr DWORD kDialogHelp = 8090;

// One instance serves both variants, so only one of these dialogs can run at a time. Initialise
// replaces it whole, and WM_DESTROY releases the rows and the copy of the block.
struct State {
  // Null before WM_INITDIALOG and after WM_DESTROY; command and spin messages that arrive then are
  // ignored.
  PageContext* context = nullptr;
  BOOL variantB = FALSE;
  BOOL deviceMode = FALSE;  // "SetCustomPaper_Device"
  HWND tooltip = nullptr;
  std::vector<CustomPaperEntry> rows;  // in list order
  // The block as read from the printer, before device papers are merged in. Cancel restores it,
  // NameTaken uses it to recognise the list's own forms, and OK passes it on so that the old forms
  // can be found.
  std::unique_ptr<CustomPaperData> atOpen;
  // The device papers as they stood once the dialog had opened; Cancel writes them back in variant
  // A with device mode on.
  DeviceCustomPaperData deviceCopy{};
  // Index into rows and into the list box alike, -1 for none. It can differ from the list box for
  // a moment in SelectionChanged, where it still names the row whose values the edits show.
  int selected = -1;
  // Setting an edit's text sends EN_CHANGE at once. While this is TRUE the edit handlers return
  // early, so showing a row does not write rounded values back into it.
  BOOL writing = FALSE;  // the dialog writes an edit itself
};
State g_state;

const FeatureRecord* Record() { return DialogRecord(); }
BOOL Fine() { return Record() && Record()->MfpFigure ? TRUE : FALSE; }

// The model's custom-size limits (0.1 mm); a rule the data file gives for a size edit holds that
// dimension to the rule's range instead.
void Limits(PaperExtent* low, PaperExtent* high) {
  *low = {}, *high = {};
  // The model's limits are loaded first, so a dimension without a usable rule keeps them.
  GetUserPaperLimits(Record(), low, high);
  const struct {
    int edit;
    LONG PaperExtent::*dimension;
  } kRuled[] = {{IDC_Paper_Width, &PaperExtent::width}, {IDC_Paper_Length, &PaperExtent::length}};
  for (const auto& r : kRuled) {
    const EditFieldRule* rule = FindEditFieldRule(r.edit);
    // A rule counts only when both ends are set and in order; half a rule is passed over instead
    // of being mixed with the model's other limit.
    if (!rule || rule->lowest == EDIT_NO_LIMIT || rule->highest == EDIT_NO_LIMIT || rule->lowest > rule->highest)
      continue;
    low->*r.dimension = rule->lowest;
    high->*r.dimension = rule->highest;
  }
}
// Limits are worked out again at each call and nothing is cached, so a changed edit rule applies
// to the next check.
LONG Min10(int d) {
  PaperExtent low, high;
  Limits(&low, &high);
  return d == kWidth ? low.width : low.length;
}
LONG Max10(int d) {
  PaperExtent low, high;
  Limits(&low, &high);
  return d == kWidth ? high.width : high.length;
}

// Answers null for -1 and for an index past the rows, so callers need only a null test. The
// pointer goes into the vector and must not be used after an insert, erase or reload.
CustomPaperEntry* Selected() {
  return g_state.selected >= 0 && g_state.selected < static_cast<int>(g_state.rows.size())
             ? &g_state.rows[static_cast<size_t>(g_state.selected)]
             : nullptr;
}
// Device papers are locked only in device mode; without it every row can be edited. A null row is
// not locked.
bool LockedDevicePaper(const CustomPaperEntry* row) { return row && g_state.deviceMode && !IsUserCustomPaper(*row); }
UserSizeUnit UnitOfRow(const CustomPaperEntry& row) { return {row.unit == 1, Fine()}; }
// The unit the edits show now, taken from the radio buttons. UnitOfRow gives the row's stored
// unit, and UnitChanged relies on the two differing until it has moved the row over.
UserSizeUnit RadioUnit(HWND dialog) { return {IsDlgButtonChecked(dialog, IDC_UserPaper_Inch) == BST_CHECKED, Fine()}; }

LONG& Size(CustomPaperEntry& row, int d) { return d == kWidth ? row.width : row.length; }

// The value shown for a size of 0.001 mm in the unit.
LONG ShownValue(UserSizeUnit unit, LONG size, int d) {
  // Rounds to the nearest 0.1 mm: 210058 gives 2101. Coarse millimetres round from the exact size
  // instead, so 210400 shows 210.
  const LONG mm10 = (size + 50) / 100;
  if (!unit.inch) return unit.fine ? mm10 : (size + 500) / 1000;
  const LONG low = UserSizeDisplayMinimum(unit, Min10(d)), high = UserSizeDisplayMaximum(unit, Max10(d));
  // At or beyond a limit the display limit itself is shown, so that inch rounding cannot produce a
  // figure outside the range the label and the spinner give.
  if (mm10 <= Min10(d)) return low;
  if (mm10 >= Max10(d)) return high;
  // One inch is 25400 units of 0.001 mm, so a hundredth is 254 and a thousandth 25.4. The added
  // 127 rounds to nearest: 210000 gives 827 in coarse figures (8.27) and 8268 in fine ones
  // (8.268).
  return unit.fine ? (size * 10 + 127) / 254 : (size + 127) / 254;
}

// A shown value of the unit as a size of 0.001 mm; rounded limits stand for the exact ones.
LONG SizeOfShown(UserSizeUnit unit, LONG value, int d) {
  const LONG min = Min10(d) * 100, max = Max10(d) * 100;
  if (unit.inch) {
    // The reverse of ShownValue, though not exact: a coarse 827 becomes 210058, not 210000. The
    // fine product is widened first because value times 254 can exceed a LONG.
    const LONG size = unit.fine ? static_cast<LONG>((static_cast<LONGLONG>(value) * 254 + 5) / 10) : value * 254;
    // The largest shown inch figure may convert to slightly more than the exact maximum, so the
    // result is cut there.
    return size > max ? max : size;
  }
  if (unit.fine) return value * 100;
  // With a minimum of 1403 (140.3 mm) the label shows 140. Typing 140 would give 140000, below the
  // limit, so it stands for 140300. The next line does the same above: a maximum of 4319 shows as
  // 432 and gives 431900.
  if (value == (Min10(d) + 5) / 10 && value * 1000 < min) return min;
  if (value == (Max10(d) + 5) / 10 && value * 1000 > max) return max;
  return value * 1000;
}

// A list box cannot change an item's text in place, so the line is deleted and inserted again.
// That loses its item data and, if it was the current line, the selection, so both are restored.
// An item must already exist at the index. LB_SETCURSEL sends no LBN_SELCHANGE, so
// SelectionChanged is not entered.
void RewriteLine(HWND dialog, int index) {
  if (index < 0 || index >= static_cast<int>(g_state.rows.size())) return;
  PaperExtent low, high;
  Limits(&low, &high);
  WCHAR line[160];
  FormatCustomPaperLine(g_state.rows[static_cast<size_t>(index)], Fine(), low, high, line, 160);
  const BOOL keep = static_cast<int>(SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_GETCURSEL, 0, 0)) == index;
  SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_INSERTSTRING, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(line));
  SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_SETITEMDATA, static_cast<WPARAM>(index),
                      g_state.rows[static_cast<size_t>(index)].paperId);
  if (keep) SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void FillList(HWND dialog) {
  SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < g_state.rows.size(); ++i) {
    // The empty placeholder gives RewriteLine an item to delete, which leaves the formatting of a
    // line in one place.
    SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    RewriteLine(dialog, static_cast<int>(i));
  }
}

// User and device papers lie one after the other in a single array, so the sum of the two counts
// covers both. It drops the rows held so far, and callers must refill the list and select again.
void RowsFromBlock(const CustomPaperData& block) {
  g_state.rows.clear();
  const DWORD all = CustomPaperUserCount(&block) + CustomPaperDeviceCount(&block);
  for (DWORD i = 0; i < all; ++i) g_state.rows.push_back(block.entries[i]);
}

// This is the sheet's working copy, not the printer's data. It is null when the sheet has no UI
// state, and callers must test for that.
CustomPaperData* SheetBlock() {
  SheetUiState* ui = GetSheetUiState(g_state.context);
  return ui ? reinterpret_cast<CustomPaperData*>(ui->customPaperData) : nullptr;
}

void ShowRanges(HWND dialog, UserSizeUnit unit) {
  for (int d = 0; d < 2; ++d) {
    SetDlgItemTextW(dialog, kRangeLabel[d], FormatUserSizeRange(unit, Min10(d), Max10(d)).c_str());
    // The spinner works on whole display steps: 8.27 inch is position 827 in coarse figures. Its
    // range must therefore be set again with every change of unit.
    SendDlgItemMessageW(dialog, kUpDown[d], UDM_SETRANGE32, static_cast<WPARAM>(UserSizeDisplayMinimum(unit, Min10(d))),
                        UserSizeDisplayMaximum(unit, Max10(d)));
  }
}

void ShowDimension(HWND dialog, UserSizeUnit unit, LONG size, int d) {
  const LONG value = ShownValue(unit, size, d);
  g_state.writing = TRUE;
  SetDlgItemTextW(dialog, kEdit[d], FormatUserSizeValue(unit, value).c_str());
  SendDlgItemMessageW(dialog, kUpDown[d], UDM_SETPOS32, 0, value);
  g_state.writing = FALSE;
}

void ShowSelection(HWND dialog) {
  const CustomPaperEntry* row = Selected();
  g_state.writing = TRUE;
  // Without a row only the three edits are emptied; the radio buttons, range labels and spinner
  // ranges stay as they were.
  if (!row) {
    SetDlgItemTextW(dialog, IDC_Paper_Name, u"");
    SetDlgItemTextW(dialog, IDC_Paper_Width, u"");
    SetDlgItemTextW(dialog, IDC_Paper_Length, u"");
    g_state.writing = FALSE;
    return;
  }
  CheckDlgButton(dialog, IDC_UserPaper_MM, row->unit == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_UserPaper_Inch, row->unit == 1 ? BST_CHECKED : BST_UNCHECKED);
  // The name is copied and its last character forced to zero, so a stored name that fills the
  // whole field without a terminator still ends inside the buffer.
  WCHAR name[68];
  std::memcpy(name, row->name, sizeof name);
  name[67] = 0;
  SetDlgItemTextW(dialog, IDC_Paper_Name, name);
  g_state.writing = FALSE;
  const UserSizeUnit unit = UnitOfRow(*row);
  ShowRanges(dialog, unit);
  ShowDimension(dialog, unit, row->width, kWidth);
  ShowDimension(dialog, unit, row->length, kLength);
}

// An empty name counts as blank, and so does one made only of spaces or ideographic spaces
// (U+3000).
bool BlankName(HWND dialog) {
  WCHAR name[80] = {};
  GetDlgItemTextW(dialog, IDC_Paper_Name, name, 80);
  for (const WCHAR* p = name; *p; ++p)
    if (*p != u' ' && *p != 0x3000) return false;
  return true;
}

// Brings every control in line with the selected row and has to run after each change of name,
// size or selection. A locked device paper gets read-only edits, still enabled so they can be
// read; with no row they are disabled.
void Enable(HWND dialog) {
  const CustomPaperEntry* row = Selected();
  const bool locked = LockedDevicePaper(row);
  for (int id : {IDC_Paper_Name, IDC_Paper_Width, IDC_Paper_Length})
    SendDlgItemMessageW(dialog, id, EM_SETREADONLY, locked ? TRUE : FALSE, 0);
  for (int id : {IDC_Paper_Name, IDC_Paper_Width, IDC_Paper_Length}) EnableDlgItemIfShown(dialog, id, row != nullptr);
  for (int id : {IDC_Paper_Width_PARTNER2, IDC_Paper_Length_PARTNER2, IDC_UserPaper_MM, IDC_UserPaper_Inch})
    EnableDlgItemIfShown(dialog, id, row && !locked);
  const int listed = static_cast<int>(g_state.rows.size());
  // In device mode only user papers count towards the nine, since device papers share the list.
  // Otherwise every row counts.
  const bool full = g_state.deviceMode ? CountUserCustomPapers(g_state.rows) >= kMaxUserPapers : listed >= kMaxUserPapers;
  // While the name is blank, the list, Add, OK and Refresh are off, which holds the user on that
  // row. Delete stays available, so a row just added can be dropped without naming it.
  const bool blank = row && !locked && BlankName(dialog);
  EnableDlgItemIfShown(dialog, IDC_Paper_Add, !full && !blank);
  bool canDelete = listed > 0 && row;
  // Variant A does not let a device paper be deleted; variant B does.
  if (!g_state.variantB && locked) canDelete = false;
  EnableDlgItemIfShown(dialog, IDC_Paper_Del, canDelete);
  EnableDlgItemIfShown(dialog, IDC_CustomPaperList, listed > 0 && !blank);
  EnableDlgItemIfShown(dialog, IDC_CustomPaperList_PARTNER, listed > 0);
  EnableDlgItemIfShown(dialog, IDOK, !blank);
  EnableDlgItemIfShown(dialog, IDC_Custom_RefreshOption, !blank);
  UpdateInfoIcons(dialog, g_state.tooltip, 0, TRUE, GetInfoIconTable());
  InvalidateRect(GetDlgItem(dialog, IDC_INFO_CustomPaperList), nullptr, TRUE);
  DispHintControl(dialog, g_state.context, IDD_CUSTOM_PAPER);
}

// Compares without regard to case against the model's paper sizes, the other rows and the
// printer's forms. Empty names in those lists never match.
bool NameTaken(LPCWSTR name) {
  const FeatureRecord* record = Record();
  const auto same = [name](const WCHAR* other) { return other[0] && lstrcmpiW(name, other) == 0; };
  if (record) {
    for (const PaperSizeRow* r = record->PaperSizeList; r && r->head.key[0]; ++r)
      if (same(r->name)) return true;
    for (const OutPaperSizeRow* r = record->OutPaperSizeList; r && r->head.key[0]; ++r)
      if (same(r->name)) return true;
  }
  for (size_t i = 0; i < g_state.rows.size(); ++i) {
    // The selected row already carries the typed name, because NameEdited stores it at each
    // keystroke, so it has to be skipped or it would match itself.
    if (static_cast<int>(i) == g_state.selected) continue;
    if (g_state.deviceMode && !IsUserCustomPaper(g_state.rows[i])) continue;
    WCHAR other[68];
    std::memcpy(other, g_state.rows[i].name, sizeof other);
    other[67] = 0;
    if (same(other)) return true;
  }
  // In this mode saving leaves the forms alone, so names among them cannot clash.
  if (GetHFImageMode(g_state.context)) return false;
  // A form of another origin: not one of the user papers the printer's list holds.
  FormList forms;
  EnumPrinterForms(GetSheetPrinterHandle(g_state.context), &forms);
  const CustomPaperData* stored = g_state.atOpen.get();
  for (DWORD f = 0; f < forms.count; ++f) {
    LPCWSTR formName = forms.form(f)->pName;
    if (!formName || lstrcmpiW(formName, name) != 0) continue;
    // A form that belongs to a user paper listed at opening is replaced on saving, so it does not
    // block the name. A paper deleted in this session thus frees its name before OK is pressed.
    bool ours = false;
    for (DWORD i = 0; stored && i < CustomPaperUserCount(stored); ++i) {
      WCHAR own[68];
      std::memcpy(own, stored->entries[i].name, sizeof own);
      own[67] = 0;
      if (lstrcmpiW(own, formName) == 0) ours = true;
    }
    if (!ours) return true;
  }
  return false;
}

// Answers false for an empty or unreadable edit; an empty one also gives the value 0, which
// StoreDimension uses without looking at the answer.
bool ReadShown(HWND dialog, UserSizeUnit unit, int d, LONG* value) {
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, kEdit[d], text, 32);
  if (!text[0]) {
    *value = 0;
    return false;
  }
  return ParseUserSizeText(unit, text, value) != FALSE;
}

// Answers true when the value is bad, after showing the warning and moving the focus. It compares
// in display units, so a rounded limit the label offers is accepted although it stands for a
// slightly different exact size.
bool RangeFails(HWND dialog, UserSizeUnit unit, int d) {
  LONG value = 0;
  const LONG low = UserSizeDisplayMinimum(unit, Min10(d)), high = UserSizeDisplayMaximum(unit, Max10(d));
  if (ReadShown(dialog, unit, d, &value) && value >= low && value <= high) return false;
  std::u16string lowText, highText;
  FormatUserSizeWarningLimits(unit, Min10(d), Max10(d), &lowText, &highText);
  const int message = d == kWidth ? (unit.inch ? kWidthRangeInch : kWidthRangeMm)
                                  : (unit.inch ? kLengthRangeInch : kLengthRangeMm);
  WCHAR text[MESSAGE_BOX_TEXT_CHARS * 3], caption[MESSAGE_BOX_TEXT_CHARS];
  BuildRangeWarningTexts(message, lowText.c_str(), highText.c_str(), text, MESSAGE_BOX_TEXT_CHARS * 3);
  GetMessageText(kWarningCaption, caption, MESSAGE_BOX_TEXT_CHARS);
  MessageBoxW(dialog, text, caption, MB_OK | MB_ICONWARNING);
  SetDlgItemFocus(dialog, kEdit[d]);
  return true;
}

// The selected row may be left: its name is free and its size in range.
bool Validate(HWND dialog) {
  CustomPaperEntry* row = Selected();
  if (!row || LockedDevicePaper(row)) return true;
  WCHAR name[80] = {};
  GetDlgItemTextW(dialog, IDC_Paper_Name, name, 80);
  if (!name[0] || NameTaken(name)) {
    ShowTableMessageBoxStr(dialog, kWarningCaption, kNameInUseMessage, 0, MB_OK | MB_ICONWARNING, name, nullptr);
    SetDlgItemFocus(dialog, IDC_Paper_Name);
    return false;
  }
  const UserSizeUnit unit = RadioUnit(dialog);
  LONG w = 0, l = 0;
  if (Record() && Record()->Paper_L_LargerThan_W && ReadShown(dialog, unit, kWidth, &w) &&
      ReadShown(dialog, unit, kLength, &l) && l < w) {
    if (MessageBoxFromMessageStr(dialog, kWarningCaption * 290, kWidthOverLengthMessage * 290, MB_OK | MB_ICONWARNING)) {
      SetDlgItemFocus(dialog, IDC_Paper_Width);
      return false;
    }
  }
  if (!ValidateEditField(dialog, nullptr, IDC_Paper_Name, 0, 0, 0, kCustomPaperNameChars)) return false;
  // Both dimensions: a size the spooler could not print is never stored.
  return !RangeFails(dialog, unit, kWidth) && !RangeFails(dialog, unit, kLength);
}

// Stores one dimension from its edit; the printable area keeps its margins.
void StoreDimension(HWND dialog, CustomPaperEntry* row, int d, bool switching) {
  // Reads in the unit of the radio buttons, so these must already show the unit in which the
  // edit's text is written.
  const UserSizeUnit unit = RadioUnit(dialog);
  LONG value = 0;
  ReadShown(dialog, unit, d, &value);
  LONG size = 0;
  if (switching) {
    const LONG low = UserSizeDisplayMinimum(unit, Min10(d)), high = UserSizeDisplayMaximum(unit, Max10(d));
    // On a switch of unit, a value within the limits leaves the exact stored size untouched. Only
    // one outside is replaced, by the exact limit and not its rounded figure.
    if (value >= low && value <= high) return;
    size = value < low ? Min10(d) * 100 : Max10(d) * 100;
  } else {
    size = SizeOfShown(unit, value, d);
  }
  if (d == kWidth) {
    // The right margin is width less areaRight and must be taken before width changes. With width
    // 210000 and areaRight 205000 the margin is 5000, so a new width of 297000 moves areaRight to
    // 292000. Since only the difference counts, the margin survives passing values while the user
    // types.
    row->areaRight = size - (row->width - row->areaRight);
    row->width = size;
  } else {
    row->areaBottom = size - (row->length - row->areaBottom);
    row->length = size;
  }
}

// Sets one dimension, its printable area keeping its margins.
void SetSize(CustomPaperEntry* row, int d, LONG size) {
  if (d == kWidth) {
    row->areaRight = size - (row->width - row->areaRight);
    row->width = size;
  } else {
    row->areaBottom = size - (row->length - row->areaBottom);
    row->length = size;
  }
}

// The size before the constraint engine, which judges it in 0.1 mm as the sheet's custom size:
// refused (100), the exact size stays and the commit fails; nothing refused (199), a dimension
// the engine left alone keeps its exact value; any other answer keeps what the engine set. The
// sheet's own custom size is put back afterwards.
bool PassConstraints(HWND dialog, CustomPaperEntry* row) {
  DocDMode* doc = GetDocDMode(g_state.context);
  const auto tenths = [](LONG size) -> int16_t {
    // Drops what lies below 0.1 mm and holds the result to the 16-bit field of the document:
    // 210058 becomes 2100.
    const LONG t = size / 100;
    return static_cast<int16_t>(t < 0 ? 0 : t > 32767 ? 32767 : t);
  };
  const int16_t given[2] = {tenths(row->width), tenths(row->length)};
  int16_t after[2] = {given[0], given[1]};
  int16_t kept[2] = {};
  if (doc) {
    // The document's custom size is only borrowed for the call. It is put back before the answer
    // is looked at, so a refusal restores it as well.
    kept[0] = doc->sizInUserDefPaperMM_cx, kept[1] = doc->sizInUserDefPaperMM_cy;
    doc->sizInUserDefPaperMM_cx = given[0], doc->sizInUserDefPaperMM_cy = given[1];
  }
  const LONG answer = DoConstraints(0, dialog, g_state.tooltip, IDC_Paper_Length, -1, 0);
  if (doc) {
    after[0] = doc->sizInUserDefPaperMM_cx, after[1] = doc->sizInUserDefPaperMM_cy;
    doc->sizInUserDefPaperMM_cx = kept[0], doc->sizInUserDefPaperMM_cy = kept[1];
  }
  if (answer == CONSTRAINT_REFUSED) {
    SetDlgItemFocus(dialog, IDC_Paper_Width);
    return false;
  }
  for (int d = 0; d < 2; ++d) {
    // Keeps the precision lost in tenths. If 210058 was passed as 2100 and came back as 2100 with
    // nothing refused, the row stays at 210058; otherwise it is set from the answer, here to
    // 210000.
    if (answer == CONSTRAINT_NOTHING_REFUSED && after[d] == given[d]) continue;
    SetSize(row, d, static_cast<LONG>(after[d]) * 100);
  }
  return true;
}

// Moves the edits into the selected row; call it after Validate, which checks name and range.
// False means the row must not be left. With no row, or a locked device paper, there is nothing to
// store and it answers true.
bool Commit(HWND dialog) {
  CustomPaperEntry* row = Selected();
  if (!row) return true;
  if (LockedDevicePaper(row)) return true;
  WCHAR name[80] = {};
  GetDlgItemTextW(dialog, IDC_Paper_Name, name, 80);
  SetCustomPaperName(row, name);
  StoreDimension(dialog, row, kWidth, false);
  StoreDimension(dialog, row, kLength, false);
  const FeatureRecord* record = Record();
  if (IsUserCustomPaper(*row) && record && record->UseLongLengthPaper) {
    const LONG length10 = row->length / 100, width10 = row->width / 100;
    const RangeMinMax16& lr = record->UserLongLengthPaper_Length;
    const RangeMinMax16& wr = record->UserLongLengthPaper_Width;
    // Applies only when the length lies in the long-paper range while the width is outside the
    // width range allowed with it. Yes pulls the width to the nearer end: with a minimum of 2100,
    // a width of 200000 becomes 210000. Any other answer keeps the user on the row.
    if (length10 >= lr.minimum && length10 <= lr.maximum && (width10 < wr.minimum || width10 > wr.maximum)) {
      const bool below = width10 < wr.minimum;
      if (AskChangeMessageQuestion(dialog, below ? kLongWidthBelow : kLongWidthAbove) != IDYES) {
        SetDlgItemFocus(dialog, IDC_Paper_Width);
        return false;
      }
      SetSize(row, kWidth, (below ? wr.minimum : wr.maximum) * 100);
    }
  }
  if (IsUserCustomPaper(*row) && !PassConstraints(dialog, row)) {
    // Name and size are already in the row at this point, so its line is redrawn on refusal too.
    RewriteLine(dialog, g_state.selected);
    return false;
  }
  RewriteLine(dialog, g_state.selected);
  return true;
}

// The index must be stored first, because ShowSelection and Enable read the row through it. An
// index of -1 clears the list's selection and the edits.
void Select(HWND dialog, int index) {
  g_state.selected = index;
  SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowSelection(dialog);
  Enable(dialog);
}

void Initialise(HWND dialog, PageContext* context, BOOL variantB) {
  // Clears what an earlier run left behind, since the state is global and outlives the dialog.
  g_state = State{};
  g_state.context = context;
  g_state.variantB = variantB;
  const FeatureRecord* record = Record();
  g_state.deviceMode = record && record->SetCustomPaper_Device ? TRUE : FALSE;
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_CustomPaper);
  g_state.tooltip = CreateToolWnd(dialog);
  StoreInfoIconRects(dialog, GetInfoIconTable());
  if (SheetUiState* ui = GetSheetUiState(context)) ui->dwPopupEditFlags &= ~kPopupSpinnerEcho;
  CustomPaperData* block = SheetBlock();
  g_state.atOpen = std::make_unique<CustomPaperData>();
  if (block) {
    // The printer's data is read into the sheet's block, then copied before any merge, so the copy
    // holds what the printer has stored.
    ReadCustomPaperData(GetSheetPrinterHandle(context), block);
    *g_state.atOpen = *block;
  } else {
    std::memset(g_state.atOpen.get(), 0, sizeof(CustomPaperData));
  }
  const INT tab = 200;
  // The tab stop lines up the sizes, which follow the name after a tab in each list line.
  SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
  LimitEditFieldText(dialog, nullptr, IDC_Paper_Name, kPaperNameDefaultLimit);
  for (int d = 0; d < 2; ++d) {
    SendDlgItemMessageW(dialog, kUpDown[d], UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kEdit[d])), 0);
    SendDlgItemMessageW(dialog, kUpDown[d], UDM_SETBASE, 10, 0);
  }
  if (g_state.deviceMode && !variantB && block) {
    // Only variant A merges the device's papers in here; in variant B they are already part of the
    // stored list.
    MergeDeviceCustomPapers(record, block, GetDeviceCustomPaperData());
    g_state.deviceCopy = *GetDeviceCustomPaperData();
  }
  if (!g_state.deviceMode) ShowWindow(GetDlgItem(dialog, IDC_Custom_RefreshOption), SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_DEFAULT), SW_HIDE);
  if (block) RowsFromBlock(*block);
  FillList(dialog);
  g_state.selected = g_state.rows.empty() ? -1 : 0;
  SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_SETCURSEL, static_cast<WPARAM>(g_state.selected), 0);
  ShowRanges(dialog, Selected() ? UnitOfRow(*Selected()) : UserSizeUnit{FALSE, Fine()});
  ShowSelection(dialog);
  Enable(dialog);
  DoConstraints(0, dialog, g_state.tooltip, 0, -1, 0);
  DispHintControl(dialog, context, IDH_CUSTOM_PAPER_1);
}

void Add(HWND dialog) {
  // The row being left must be in order first, since its edits are about to show the new paper.
  if (!Validate(dialog) || !Commit(dialog)) return;
  const WORD id = NextUserPaperId(g_state.rows);
  if (CountUserCustomPapers(g_state.rows) >= kMaxUserPapers || !id) return;
  CustomPaperEntry row{};
  if (const CustomPaperEntry* from = Selected()) {
    // Copies size, printable area and unit of the selected paper. Done by value, because the
    // insert below may move the vector's storage. A copied device paper becomes a user paper
    // through its new id.
    row = *from;
  } else {
    const DocDMode* defaults = ReloadSheetDefaultDMode(g_state.context);
    // The document holds 0.1 mm and rows 0.001 mm, hence the factor 100. Without defaults the size
    // is A4, 210 x 297 mm.
    row.width = defaults ? defaults->sizInUserDefPaperMM_cx * 100 : 210000;
    row.length = defaults ? defaults->sizInUserDefPaperMM_cy * 100 : 297000;
    LONG margins[4] = {};
    GetCustomPaperMargins(Record(), margins);
    row.areaLeft = margins[0] * 100;
    row.areaTop = margins[1] * 100;
    row.areaRight = row.width - margins[2] * 100;
    row.areaBottom = row.length - margins[3] * 100;
    row.unit = IsUserMeasureInch() ? 1 : 0;
  }
  std::memset(row.name, 0, sizeof row.name);
  row.paperId = id;
  int at = 0;
  while (at < static_cast<int>(g_state.rows.size()) && IsUserCustomPaper(g_state.rows[static_cast<size_t>(at)])) ++at;
  // Inserted after the last user paper, so user papers stay ahead of device papers as in the
  // stored block.
  g_state.rows.insert(g_state.rows.begin() + at, row);
  SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_INSERTSTRING, static_cast<WPARAM>(at),
                      reinterpret_cast<LPARAM>(u""));
  RewriteLine(dialog, at);
  // The new name is empty, so selecting the row turns OK and the list off until something is
  // typed.
  Select(dialog, at);
  SetDlgItemFocus(dialog, IDC_Paper_Name);
}

void Delete(HWND dialog) {
  CustomPaperEntry* row = Selected();
  if (!row) return;
  WCHAR name[68];
  std::memcpy(name, row->name, sizeof name);
  name[67] = 0;
  if (ShowTableMessageBoxStr(dialog, kDeleteCaption, kDeleteQuestion, kDeleteAppend, MB_ICONQUESTION | MB_YESNO, name,
                             nullptr) != IDYES)
    return;
  const int at = g_state.selected;
  g_state.rows.erase(g_state.rows.begin() + at);
  SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
  // The sheet's block follows at once, before the constraints run again. The printer's list and
  // forms stay as they are until OK, and Cancel restores the block.
  if (CustomPaperData* block = SheetBlock()) BuildCustomPaperBlock(g_state.rows, block);
  const int count = static_cast<int>(g_state.rows.size());
  // Selects the row that moved up into the gap, or the last one: deleting index 2 of three rows
  // selects index 1, deleting the only row gives -1.
  Select(dialog, count == 0 ? -1 : (at < count ? at : count - 1));
  DoConstraints(0, dialog, g_state.tooltip, 0, -1, 0);
  SetDlgItemFocus(dialog, count ? IDC_CustomPaperList : IDC_Paper_Add);
}

void SelectionChanged(HWND dialog) {
  // The list box has already moved when this message comes, while the edits still show the old
  // row. That row is checked and stored first; on failure the list's mark goes back to it.
  const int now = static_cast<int>(SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_GETCURSEL, 0, 0));
  if (now == g_state.selected) return;
  if (!Validate(dialog) || !Commit(dialog)) {
    SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_SETCURSEL, static_cast<WPARAM>(g_state.selected), 0);
    return;
  }
  Select(dialog, now);
}

void UnitChanged(HWND dialog, int radio) {
  CustomPaperEntry* row = Selected();
  if (!row) return;
  const BYTE was = row->unit;
  // Taken before the row's unit changes, because the texts in the edits are still in the old unit
  // and have to be parsed that way.
  const UserSizeUnit old = UnitOfRow(*row);
  row->unit = IsDlgButtonChecked(dialog, IDC_UserPaper_Inch) == BST_CHECKED ? 1 : 0;
  const LONG answer = DoConstraints(0, dialog, g_state.tooltip, radio, -1, 0);
  // The engine turned the unit down, so row and radio buttons return to the old one. The rest then
  // runs with equal units and only shows the values again.
  if (answer == 100 || answer == 101) {
    row->unit = was;
    CheckDlgButton(dialog, IDC_UserPaper_MM, was == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_UserPaper_Inch, was == 1 ? BST_CHECKED : BST_UNCHECKED);
  }
  DispHintControl(dialog, g_state.context, IDD_CUSTOM_PAPER);
  // What the edits held in the old unit, shown in the new one and held to its limits.
  const UserSizeUnit unit = UnitOfRow(*row);
  for (int d = 0; d < 2; ++d) {
    LONG value = 0;
    WCHAR text[32] = {};
    GetDlgItemTextW(dialog, kEdit[d], text, 32);
    LONG size = Size(*row, d);
    // A readable text wins over the stored size; an empty or unreadable one falls back to it.
    if (text[0] && ParseUserSizeText(old, text, &value)) size = SizeOfShown(old, value, d);
    ShowDimension(dialog, unit, size, d);
  }
  // Runs once the edits show the new unit, and changes a row only where its value lies outside the
  // limits. The dimensions are shown again below because such a row now holds the limit.
  for (int d = 0; d < 2; ++d) StoreDimension(dialog, row, d, true);
  ShowRanges(dialog, unit);
  RewriteLine(dialog, g_state.selected);
  ShowDimension(dialog, unit, row->width, kWidth);
  ShowDimension(dialog, unit, row->length, kLength);
  Enable(dialog);
}

// Keeps row and list line current while the user types. The row may hold a size out of range for a
// time, even 0 for an empty edit; Validate catches it before the row is left.
void DimensionEdited(HWND dialog, int d) {
  if (g_state.writing) return;
  CustomPaperEntry* row = Selected();
  if (!row || LockedDevicePaper(row)) return;
  FilterEditFieldOnUpdate(dialog, nullptr, kEdit[d], 1, 0, 0, 0);
  const UserSizeUnit unit = UnitOfRow(*row);
  LONG value = 0;
  const bool number = ReadShown(dialog, unit, d, &value);
  SheetUiState* ui = GetSheetUiState(g_state.context);
  // The text came from Spin. UDN_DELTAPOS arrives before the spinner moves, so its position is
  // left alone for this one change and the flag is used up. For typed text the position is brought
  // in line instead.
  if (ui && (ui->dwPopupEditFlags & kPopupSpinnerEcho)) ui->dwPopupEditFlags &= ~kPopupSpinnerEcho;
  else if (number) SendDlgItemMessageW(dialog, kUpDown[d], UDM_SETPOS32, 0, value);
  const LONG before = Size(*row, d);
  StoreDimension(dialog, row, d, false);
  if (Size(*row, d) != before) RewriteLine(dialog, g_state.selected);
  Enable(dialog);
}

void NameEdited(HWND dialog) {
  if (g_state.writing) return;
  CustomPaperEntry* row = Selected();
  if (!row || LockedDevicePaper(row)) return;
  WCHAR name[80] = {};
  GetDlgItemTextW(dialog, IDC_Paper_Name, name, 80);
  SetCustomPaperName(row, name);
  RewriteLine(dialog, g_state.selected);
  Enable(dialog);
}

void Spin(HWND dialog, const NMUPDOWN* change) {
  const int d = change->hdr.idFrom == static_cast<UINT_PTR>(kUpDown[kWidth]) ? kWidth : kLength;
  LONG low = 0, high = 0;
  SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  // Added in 64 bits so that position plus step cannot overflow, then held to the spinner's range:
  // a step up from 432 with a maximum of 432 stays at 432.
  LONGLONG value = static_cast<LONGLONG>(change->iPos) + change->iDelta;
  if (value < low) value = low;
  if (value > high) value = high;
  // Has to be set before the text is written, because the EN_CHANGE that tests it is sent during
  // SetDlgItemTextW.
  if (SheetUiState* ui = GetSheetUiState(g_state.context)) ui->dwPopupEditFlags |= kPopupSpinnerEcho;
  SetDlgItemTextW(dialog, kEdit[d], FormatUserSizeValue(RadioUnit(dialog), static_cast<LONG>(value)).c_str());
}

void Refresh(HWND dialog) {
  // The rows are read again from the block further down, so pending edits must be stored in them
  // first.
  if (!Validate(dialog) || !Commit(dialog)) return;
  CustomPaperData* block = SheetBlock();
  if (!block) return;
  if (g_state.variantB) {
    RefreshPaperProfilesFromDevice(dialog, g_state.context, TRUE);
    // The dialog opened next works on the sheet's block, so the current rows have to be in it
    // beforehand. On its Cancel the rows here stay as they are.
    BuildCustomPaperBlock(g_state.rows, block);
    if (RunDeviceCustomPaperDialog(dialog, reinterpret_cast<LPARAM>(g_state.context)) == IDCANCEL) return;
  } else {
    if (!FindSheetPrinterAddress(g_state.context)) {
      ShowDeviceListFailure(dialog, 154);
      return;
    }
    WaitCursor wait;
    wait.Add(1);
    WCHAR printer[260] = {};
    GetPrinterNameOfHandle(GetSheetPrinterHandle(g_state.context), printer, 260);
    // The device's answers go into a copy, so the sheet's own options do not change through this
    // query.
    DevOption scratch = *GetDevOption(g_state.context);
    BOOL options = FALSE, trays = FALSE;
    const int result = CollectDeviceInformation(kDeviceInfoGroups, 0, FALSE, SheetPrinterAddress(g_state.context),
                                                GetDDProcInst(), printer, FALSE, FALSE, Record(),
                                                GetDeviceOptionTable(), nullptr, &scratch, &options, &trays, TRUE);
    if (result != kDeviceInfoDone) {
      ShowDeviceListFailure(dialog, result == kDeviceInfoNotSupported ? 153 : 154);
      return;
    }
    // Reached only after the device has answered; on the failures above, block and rows keep their
    // contents.
    BuildCustomPaperBlock(g_state.rows, block);
    MergeDeviceCustomPapers(Record(), block, GetDeviceCustomPaperData());
  }
  RowsFromBlock(*block);
  FillList(dialog);
  Select(dialog, g_state.rows.empty() ? -1 : 0);
}

void Ok(HWND dialog) {
  if (!Validate(dialog)) {
    SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_SETCURSEL, static_cast<WPARAM>(g_state.selected), 0);
    return;
  }
  if (!Commit(dialog)) return;
  CustomPaperData* block = SheetBlock();
  if (!block) {
    EndDialog(dialog, IDOK);
    return;
  }
  // The new list is built apart from the sheet's block, which takes it over only after the printer
  // has accepted it. If saving fails, the dialog stays open and can be tried again.
  auto next = std::make_unique<CustomPaperData>();
  BuildCustomPaperBlock(g_state.rows, next.get());
  const HANDLE printer = GetSheetPrinterHandle(g_state.context);
  const FeatureRecord* record = Record();
  const BOOL hf = GetHFImageMode(g_state.context) ? TRUE : FALSE;
  if (!g_state.variantB && !hf) ApplyMachinePrintableWidth(GetDevOption(g_state.context), GetDeviceOptionTable());
  CustomPaperSave how{g_state.variantB, hf, record ? record->CustomPaperType : 0, record ? record->PrintableWidth : 0};
  if (!SaveCustomPaperList(printer, *g_state.atOpen, *next, how)) {
    // Nothing was changed: the printer keeps its list and forms, the dialog its rows.
    ShowTableMessageBox(dialog, kWarningCaption, kSaveFailedMessage, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return;
  }
  *block = *next;
  if (!g_state.variantB && g_state.deviceMode) SaveDeviceCustomPaperData(printer);
  EndDialog(dialog, IDOK);
}

// The printer has not been written to, but Delete and Refresh may have changed the sheet's copies,
// so those are put back.
void Cancel(HWND dialog) {
  if (!g_state.variantB && g_state.deviceMode) *GetDeviceCustomPaperData() = g_state.deviceCopy;
  if (CustomPaperData* block = SheetBlock()) *block = *g_state.atOpen;
  EndDialog(dialog, IDCANCEL);
}

BOOL Command(HWND dialog, WPARAM wParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case IDOK: if (code == BN_CLICKED) Ok(dialog); return TRUE;
    case IDCANCEL: if (code == BN_CLICKED) Cancel(dialog); return TRUE;
    case IDHELP: if (code == BN_CLICKED) ShowDriverHelp(dialog, HELP_CONTEXT, kDialogHelp); return TRUE;
    case IDC_UserPaper_MM:
    case IDC_UserPaper_Inch:
      if (code == BN_CLICKED) UnitChanged(dialog, id);
      return TRUE;
    case IDC_Paper_Add: if (code == BN_CLICKED) Add(dialog); return TRUE;
    case IDC_Paper_Del: if (code == BN_CLICKED) Delete(dialog); return TRUE;
    case IDC_Custom_RefreshOption: if (code == BN_CLICKED) Refresh(dialog); return TRUE;
    case IDC_CustomPaperList: if (code == LBN_SELCHANGE) SelectionChanged(dialog); return TRUE;
    case IDC_Paper_Name:
      if (code == EN_CHANGE) NameEdited(dialog);
      if (code == EN_UPDATE && !g_state.writing) {
        const CustomPaperEntry* row = Selected();
        // In variant B the text of a device paper is not filtered; variant A filters every name.
        if (!g_state.variantB || (row && IsUserCustomPaper(*row)))
          FilterEditFieldOnUpdate(dialog, nullptr, IDC_Paper_Name, 0, 0, 0, kCustomPaperNameChars);
      }
      return TRUE;
    case IDC_Paper_Width: if (code == EN_CHANGE) DimensionEdited(dialog, kWidth); return TRUE;
    case IDC_Paper_Length: if (code == EN_CHANGE) DimensionEdited(dialog, kLength); return TRUE;
  }
  return FALSE;
}

INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, BOOL variantB) {
  INT_PTR answer = 0;
  // A model's hook sees each message first, WM_INITDIALOG included, and can answer it in place of
  // the code below.
  if (RunPopupDeviceHook(IDD_CUSTOM_PAPER, dialog, message, wParam, lParam, &answer)) return answer;
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog, reinterpret_cast<PageContext*>(lParam), variantB);
      return TRUE;
    case WM_COMMAND: return g_state.context ? Command(dialog, wParam) : FALSE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->code != UDN_DELTAPOS || !g_state.context) return FALSE;
      Spin(dialog, reinterpret_cast<const NMUPDOWN*>(lParam));
      return TRUE;
    }
    case WM_DRAWITEM: return DrawInfoIconItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kHelp);
    case WM_DESTROY:
      g_state.rows.clear();
      g_state.atOpen.reset();
      // Messages that still arrive while the window is being torn down find no context and are
      // dropped.
      g_state.context = nullptr;
      return FALSE;
  }
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK CustomPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return Procedure(dialog, message, wParam, lParam, FALSE);
}

INT_PTR CALLBACK CustomPaper2DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return Procedure(dialog, message, wParam, lParam, TRUE);
}

namespace {
// Its constructor runs during static initialisation, so both procedures are known under their
// names before a launcher looks them up. The strings must match the names the launchers use.
struct RegisterCustomPaper {
  RegisterCustomPaper() {
    RegisterDialogProcedure("CustomPaperDlgProc", CustomPaperDlgProc);
    RegisterDialogProcedure("CustomPaper2DlgProc", CustomPaper2DlgProc);
  }
} g_registerCustomPaper;
}  // namespace
