/*
 * Moves colour settings between dialog controls and the private settings block, driven by a
 * catalogue that ties each control to its kind, option tables, field and profile record. Filling
 * puts numeric values into the lists, showing selects the item that matches the stored setting,
 * and writing stores the selected value, for some kinds with a profile record beside it.
 * Printer-resident profiles take part as values counted from a base above the table values. A list
 * has to be filled before it is shown, since showing can select only items that are present. A
 * user change is written first, then checked by the constraints, and put back if they answer so.
 */
#include "colorcontrols.h"

#include <cstring>
#include <string>

#include "ddprocstate.h"
#include "dialogtables.h"
#include "profilelocation.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_popups.h"
#include "uiservices.h"
#include "wstr.h"

namespace {

// Offset and width let ReadSetting and WriteSetting reach any field without code of its own; the
// width given here must match the field's size in DocDMode, or a write would touch its neighbour
// or leave half of it unchanged.
#define BYTE_FIELD(f) SettingField{offsetof(DocDMode, f), 1}
#define SHORT_FIELD(f) SettingField{offsetof(DocDMode, f), 2}
#define RECORD(f) offsetof(DocDMode, f)
// Stands for "no table" in catalogue rows, such as the short table of a list that has just one.
constexpr ColorList kNone = ColorList::Count;
using K = ColorControlKind;
using L = ColorList;

// FindColorControl hands out pointers into this array. The two radios share one field,
// nColorGraphics. The graphics lists and the radio pair also lead to the same graphics settings: a
// graphics list writes its own choice there, while WriteGraphicsRadios copies the text or image
// choice into them.
const ColorControl kCatalogue[] = {
    {IDC_Img_RGBProf, K::RgbSource, L::ImageRgbFull, L::ImageRgbShort, SHORT_FIELD(nImageRGBColor), RECORD(ImageRGBSc), IDC_INFO_Img_RGBProf},
    {IDC_Text_RGBProf, K::RgbSource, L::TextRgbFull, L::TextRgbShort, SHORT_FIELD(nCharRGBColor), RECORD(CharRGBSc), IDC_INFO_Text_RGBProf},
    {IDC_Graph_RGBProf, K::RgbSource, L::GraphRgbFull, L::GraphRgbShort, SHORT_FIELD(nGraphicsRGBColor), RECORD(GraphRGBSc), IDC_INFO_Graph_RGBProf},
    {IDC_RGBProf, K::FirstItemList, L::CommonRgb, kNone, SHORT_FIELD(nCommonRGBColor), 0, IDC_INFO_RGBProf},
    {IDC_Text_RGBColorMatch, K::PlainList, L::TextMatch, kNone, BYTE_FIELD(ColorChar_nColorChg), 0, IDC_INFO_Text_RGBColorMatch},
    {IDC_Img_RGBColorMatch, K::PlainList, L::ImageMatch, kNone, BYTE_FIELD(ColorImage_nColorChg), 0, IDC_INFO_Img_RGBColorMatch},
    {IDC_Graph_RGBColorMatch, K::PlainList, L::GraphMatch, kNone, BYTE_FIELD(ColorGraphics_nColorChg), 0, IDC_INFO_Graph_RGBColorMatch},
    {IDC_Text_RGBGray, K::PlainList, L::TextGray, kNone, BYTE_FIELD(ColorChar_nMkBlack), 0, IDC_INFO_Text_RGBGray},
    {IDC_Img_RGBGray, K::PlainList, L::ImageGray, kNone, BYTE_FIELD(ColorImage_nMkBlack), 0, IDC_INFO_Img_RGBGray},
    {IDC_Graph_RGBGray, K::PlainList, L::GraphGray, kNone, BYTE_FIELD(ColorGraphics_nMkBlack), 0, IDC_INFO_Graph_RGBGray},
    {IDC_Text_Halftone, K::PlainList, L::TextHalftone, kNone, BYTE_FIELD(ColorChar_nScreen), 0, IDC_INFO_Text_Halftone},
    {IDC_Img_Halftone, K::PlainList, L::ImageHalftone, kNone, BYTE_FIELD(ColorImage_nScreen), 0, IDC_INFO_Img_Halftone},
    {IDC_Graph_Halftone, K::PlainList, L::GraphHalftone, kNone, BYTE_FIELD(ColorGraphics_nScreen), 0, IDC_INFO_Graph_Halftone},
    {IDC_SimulationProf, K::Simulation, L::Simulation, kNone, SHORT_FIELD(nSimProfileMode), RECORD(SimProfile), IDC_INFO_SimulationProf},
    {IDC_Simu_CMYKGray, K::FirstItemList, L::CmykGray, kNone, SHORT_FIELD(nSimCMYKGray), 0, IDC_INFO_Simu_CMYKGray},
    {IDC_DestinationProf, K::DestinationProfile, L::DestinationProfile, kNone, SHORT_FIELD(nDestProfileMode), RECORD(DestProfile), IDC_INFO_DestinationProf},
    {IDC_Text_Destination, K::ObjectDestination, L::TextDestination, kNone, SHORT_FIELD(nCharDestColor), RECORD(CharDestSc), IDC_INFO_Text_Destination},
    {IDC_Img_Destination, K::ObjectDestination, L::ImageDestination, kNone, SHORT_FIELD(nImageDestColor), RECORD(ImageDestSc), IDC_INFO_Img_Destination},
    {IDC_Graph_Destination, K::ObjectDestination, L::GraphDestination, kNone, SHORT_FIELD(nGraphDestColor), RECORD(GraphDestSc), IDC_INFO_Graph_Destination},
    {IDC_Graph_MatchText, K::Radio, kNone, kNone, BYTE_FIELD(nColorGraphics), 0, 0},
    {IDC_Graph_MatchImage, K::Radio, kNone, kNone, BYTE_FIELD(nColorGraphics), 0, 0},
    {IDC_MatchPaperColor, K::Check, kNone, kNone, BYTE_FIELD(bMatchPaperColor), 0, IDC_INFO_MatchPaperColor},
    {IDC_Text_Edge, K::Check, kNone, kNone, BYTE_FIELD(bCharEdgeEnhance), 0, IDC_INFO_Text_Edge},
    {IDC_Img_Edge, K::Check, kNone, kNone, BYTE_FIELD(bImageEdgeEnhance), 0, IDC_INFO_Img_Edge},
    {IDC_Graph_Edge, K::Check, kNone, kNone, BYTE_FIELD(bGraphEdgeEnhance), 0, IDC_INFO_Graph_Edge},
};

// The sheet's printer-resident profile lists.
enum ResidentList { kResidentRgb, kResidentSimulation, kResidentDestination };
// Item values of resident entries are base plus index: entry 3 is 259 in an RGB source list and
// 131 in the simulation and destination lists.
constexpr LONG kRgbResidentBase = 256;
constexpr LONG kResidentBase = 128;
constexpr size_t kProfileNameChars = sizeof(ProfileRef::szProfileName) / sizeof(WCHAR);
// ResidentEntry steps through the sheet's raw bytes in strides of this size, so a change to the
// structure's size would misplace every entry after the first.
static_assert(sizeof(ProfileRef) == 172);

// Doubles as the count query: the count is stored before the index is checked, and is 0 when there
// is no sheet state or no entry array. An index outside 0 to count - 1, negative ones included,
// gives null, which lets callers pass value minus base without a check of their own. The result
// points into the sheet state and is not a copy.
const ProfileRef* ResidentEntry(const ColorDialogView& view, ResidentList list, LONG index, LONG* count = nullptr) {
  const SheetUiState* ui = GetSheetUiState(view.context);
  const SheetProfileList* l = ui ? &ui->residentProfiles[list] : nullptr;
  const LONG n = l && l->pEntries ? l->nCount : 0;
  if (count) *count = n;
  if (index < 0 || index >= n) return nullptr;
  return reinterpret_cast<const ProfileRef*>(l->pEntries + static_cast<size_t>(index) * sizeof(ProfileRef));
}

DocDMode* Block(const ColorDialogView& view) { return GetDocDMode(view.context); }

BYTE* FieldAt(DocDMode* dm, size_t offset) { return reinterpret_cast<BYTE*>(dm) + offset; }

// A byte setting reads as 0 to 255, a two-byte one as a signed number. The copy through memcpy
// makes no demand on the field's alignment.
LONG ReadSetting(DocDMode* dm, const SettingField& f) {
  if (f.width == 1) return *FieldAt(dm, f.offset);
  int16_t v;
  std::memcpy(&v, FieldAt(dm, f.offset), sizeof v);
  return v;
}

void WriteSetting(DocDMode* dm, const SettingField& f, LONG value) {
  if (f.width == 1) {
    *FieldAt(dm, f.offset) = static_cast<BYTE>(value);  // a byte setting keeps the low byte
    return;
  }
  const int16_t v = static_cast<int16_t>(value);
  std::memcpy(FieldAt(dm, f.offset), &v, sizeof v);
}

ProfileRef* RecordAt(DocDMode* dm, size_t offset) { return reinterpret_cast<ProfileRef*>(FieldAt(dm, offset)); }

// The table a list shows: RGB source lists the short one in the standalone kind of context.
ColorList TableOf(const ColorDialogView& view, const ColorControl& c) {
  if (c.kind == K::RgbSource && IsStandaloneContext(view.context)) return c.shortList;
  return c.list;
}

ColorList GraphicsRgbTable(const ColorDialogView& view) {
  return IsStandaloneContext(view.context) ? L::GraphRgbShort : L::GraphRgbFull;
}

// Says nothing about the standalone kind of context: filling tests that as well, while writing
// rebuilds the record in either kind.
bool UsesResidentRgb(const ColorDialogView& view, const ColorControl& c) {
  return c.kind == K::RgbSource && view.residentRgb;
}

// The selected item's value; false without a selection.
bool Selected(HWND combo, LONG* value, LRESULT* position = nullptr) {
  const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (sel == CB_ERR) return false;
  if (position) *position = sel;
  *value = static_cast<LONG>(SendMessageW(combo, CB_GETITEMDATA, sel, 0));
  return true;
}

// Selects the first item with that value; false when none has it.
bool SelectValue(HWND combo, LONG value) {
  // When no item matches, the current selection stays as it was, so callers must deal with the
  // false answer themselves.
  const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    if (static_cast<LONG>(SendMessageW(combo, CB_GETITEMDATA, i, 0)) != value) continue;
    SendMessageW(combo, CB_SETCURSEL, i, 0);
    return true;
  }
  return false;
}

// Inserting at the current count appends, and CB_INSERTSTRING does not sort, so items keep the
// order they were added in. The destination lists depend on this because they work by position. A
// negative index is an error answer from the list, and then no value is attached.
void AddItem(HWND combo, LONG value) {
  const LRESULT at = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  const LRESULT index = SendMessageW(combo, CB_INSERTSTRING, at, static_cast<LPARAM>(value));
  if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, index, static_cast<LPARAM>(value));
}

// A profile record from a table row: cleared, with the row's display name as profile name.
void RecordFromTable(ProfileRef* record, ColorList table, LONG value) {
  // Clearing comes first, so a value without a row leaves an empty record and not the previous
  // profile.
  std::memset(record, 0, sizeof *record);
  if (const OptionRowS144* row = FindColorListValue(table, value))
    lstrcpynW(record->szProfileName, row->name, static_cast<int>(kProfileNameChars));
}

// Value 259 copies the whole resident entry 3 into the record. If that entry is gone, the record
// is cleared so that it does not keep describing the profile chosen before.
void RebuildRgbRecord(const ColorDialogView& view, ProfileRef* record, ColorList table, LONG value) {
  if (value >= kRgbResidentBase) {
    const ProfileRef* entry = ResidentEntry(view, kResidentRgb, value - kRgbResidentBase);
    if (entry) *record = *entry;
    else std::memset(record, 0, sizeof *record);
    return;
  }
  RecordFromTable(record, table, value);
}

// Upper and lower case count as the same, and two empty names are equal.
bool SameDownloadName(const ProfileRef& a, const ProfileRef& b) {
  WCHAR x[42] = {}, y[42] = {};
  std::memcpy(x, a.szDownloadName, sizeof a.szDownloadName);
  std::memcpy(y, b.szDownloadName, sizeof b.szDownloadName);
  return lstrcmpiW(x, y) == 0;
}

// The first entry of a resident list with the record's download name, or -1.
LONG FindResidentByDownloadName(const ColorDialogView& view, ResidentList list, const ProfileRef& record) {
  LONG count = 0;
  // Index 0 is passed just to obtain the count; the entry itself is not used here.
  ResidentEntry(view, list, 0, &count);
  for (LONG i = 0; i < count; ++i)
    if (SameDownloadName(*ResidentEntry(view, list, i), record)) return i;
  return -1;
}

// Any value of nColorGraphics other than 1 shows as the text choice. Both buttons are set
// explicitly because CheckDlgButton does not clear the other one of a pair.
void ShowRadios(const ColorDialogView& view) {
  const bool image = Block(view)->nColorGraphics == 1;
  CheckDlgButton(view.window, IDC_Graph_MatchImage, image ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(view.window, IDC_Graph_MatchText, image ? BST_UNCHECKED : BST_CHECKED);
}

// The value a list of the dialog offers for the radios' copies: 0 for a list the dialog does
// not have; false for a list without a selection (its copy keeps its setting).
bool ListValueOrZero(HWND window, int id, LONG* value) {
  HWND combo = GetDlgItem(window, id);
  if (!combo) {
    *value = 0;
    return true;
  }
  return Selected(combo, value);
}

bool IsListKind(ColorControlKind kind) { return kind != K::Radio && kind != K::Check; }

}  // namespace

// Null is an ordinary answer: the dialogs' control lists also hold push buttons that have no row
// here, and callers walking those lists skip them.
const ColorControl* FindColorControl(int id) {
  for (const ColorControl& c : kCatalogue)
    if (c.id == id) return &c;
  return nullptr;
}

// The text is built in full and then cut to the capacity, terminator included. Download name A
// with profile name B gives "A (B) " and the location's name; without a profile name the brackets
// are left out.
bool FormatResidentProfileName(const ProfileRef& entry, LPWSTR text, int capacity) {
  if (!text || capacity <= 0) return false;
  WCHAR location[260] = {};
  GetProfileLocationName(GetDDProcRecord(), entry.dwSrcType, location, 260);
  WCHAR download[42] = {}, profile[42] = {};
  std::memcpy(download, entry.szDownloadName, sizeof entry.szDownloadName);
  std::memcpy(profile, entry.szProfileName, sizeof entry.szProfileName);
  std::u16string out = download;
  if (profile[0]) out += u" (" + std::u16string(profile) + u")";
  out += u" ";
  out += location;
  lstrcpynW(text, out.c_str(), capacity);
  return true;
}

// Emptying the list first makes it possible to fill it again on a refresh without doubling its
// items. Resetting also drops the selection, so ShowColorControl has to follow.
void FillColorControl(const ColorDialogView& view, const ColorControl& c) {
  HWND combo = GetDlgItem(view.window, c.id);
  if (!combo || !IsListKind(c.kind)) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const ColorListRows rows = GetColorList(TableOf(view, c));
  // The table ends at its first row with an empty key or at its capacity, whichever comes first.
  for (DWORD i = 0; i < rows.capacity && rows.rows[i].head.key[0]; ++i) AddItem(combo, rows.rows[i].head.value);
  LONG count = 0;
  // Resident RGB profiles are added only outside the standalone kind of context, which shows the
  // short table alone.
  if (UsesResidentRgb(view, c) && !IsStandaloneContext(view.context)) {
    ResidentEntry(view, kResidentRgb, 0, &count);
    WCHAR text[400];
    for (LONG i = 0; i < count; ++i)
      if (FormatResidentProfileName(*ResidentEntry(view, kResidentRgb, i), text, 400)) AddItem(combo, kRgbResidentBase + i);
  } else if (c.kind == K::Simulation || c.kind == K::DestinationProfile || c.kind == K::ObjectDestination) {
    const ResidentList list = c.kind == K::Simulation ? kResidentSimulation : kResidentDestination;
    ResidentEntry(view, list, 0, &count);
    // Showing and writing a destination list treat position p as resident entry p - 1, so its
    // table has to contribute exactly one item before these.
    for (LONG i = 0; i < count; ++i) AddItem(combo, kResidentBase + i);
  }
}

// Brings the control in line with the block. Without a private block nothing changes on screen.
void ShowColorControl(const ColorDialogView& view, const ColorControl& c) {
  DocDMode* dm = Block(view);
  if (!dm) return;
  if (c.kind == K::Radio) {
    ShowRadios(view);
    return;
  }
  if (c.kind == K::Check) {
    CheckDlgButton(view.window, c.id, ReadSetting(dm, c.value) ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  HWND combo = GetDlgItem(view.window, c.id);
  if (!combo) return;
  const LONG setting = ReadSetting(dm, c.value);
  // Used when the setting has no item: the first one is selected and stored through
  // WriteColorControl, so that the block agrees with the screen. In an empty list the selection
  // fails, and the write then leaves the setting alone.
  auto firstWrittenBack = [&] {
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    WriteColorControl(view, c);
  };
  switch (c.kind) {
    case K::PlainList:
      // Position -1 clears the selection. The unknown setting survives, since writing a list
      // without a selection does nothing.
      if (!SelectValue(combo, setting)) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      break;
    case K::RgbSource:
    case K::FirstItemList:
      if (!SelectValue(combo, setting)) firstWrittenBack();
      break;
    case K::Simulation: {
      // The stored value wins if the list offers it. Otherwise the record's download name is
      // searched among the resident profiles, and a match at entry 2 selects value 130. Only when
      // both fail does the first item replace the setting.
      if (SelectValue(combo, setting)) break;
      const LONG found = FindResidentByDownloadName(view, kResidentSimulation, *RecordAt(dm, c.record));
      if (found < 0 || !SelectValue(combo, kResidentBase + found)) firstWrittenBack();
      break;
    }
    case K::DestinationProfile:
    case K::ObjectDestination: {
      // Zero means the first item. Any other setting says only that a resident profile was chosen,
      // and which one is found by the record's download name: entry 2 sits at position 3, after
      // the first item.
      if (setting == 0) {
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        break;
      }
      const LONG found = FindResidentByDownloadName(view, kResidentDestination, *RecordAt(dm, c.record));
      if (found >= 0) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(found + 1), 0);
      else firstWrittenBack();
      break;
    }
    default: break;
  }
}

// Stores what the control shows now, without running constraints; ChangeColorControl adds those
// for a user change.
void WriteColorControl(const ColorDialogView& view, const ColorControl& c) {
  DocDMode* dm = Block(view);
  if (!dm) return;
  if (c.kind == K::Radio) {
    WriteGraphicsRadios(view);
    return;
  }
  if (c.kind == K::Check) {
    WriteSetting(dm, c.value, IsDlgButtonChecked(view.window, c.id) == BST_CHECKED ? 1 : 0);
    return;
  }
  HWND combo = GetDlgItem(view.window, c.id);
  LONG value = 0;
  LRESULT position = 0;
  // A list with nothing selected leaves its setting as it was.
  if (!combo || !Selected(combo, &value, &position)) return;
  switch (c.kind) {
    case K::RgbSource:
      WriteSetting(dm, c.value, value);
      // In a dialog without resident profiles only the number is stored, and the record keeps its
      // former content.
      if (UsesResidentRgb(view, c)) RebuildRgbRecord(view, RecordAt(dm, c.record), TableOf(view, c), value);
      break;
    case K::Simulation: {
      WriteSetting(dm, c.value, value);
      ProfileRef* record = RecordAt(dm, c.record);
      // Value 130 takes resident entry 2. A table value, or a resident value whose entry no longer
      // exists, goes through the table instead, which names the record after its row or leaves it
      // cleared.
      const ProfileRef* entry = value >= kResidentBase ? ResidentEntry(view, kResidentSimulation, value - kResidentBase) : nullptr;
      if (entry) *record = *entry;
      else RecordFromTable(record, L::Simulation, value);
      break;
    }
    case K::DestinationProfile:
    case K::ObjectDestination: {
      ProfileRef* record = RecordAt(dm, c.record);
      // Works by position, not by item value: position 0 is the table's item, position 3 is
      // resident entry 2. The setting is stored as 128 for whichever resident profile is chosen,
      // so the record has to be written with it to tell them apart.
      const ProfileRef* entry = position > 0 ? ResidentEntry(view, kResidentDestination, static_cast<LONG>(position) - 1) : nullptr;
      if (entry) {
        WriteSetting(dm, c.value, kResidentBase);
        *record = *entry;
      } else {
        WriteSetting(dm, c.value, 0);
        std::memset(record, 0, sizeof *record);
      }
      break;
    }
    default: WriteSetting(dm, c.value, value); break;
  }
}

// Graphics have no lists of their own in a dialog with radios, so the settings of the chosen
// object are copied to them. The choice is stored first, since the rest follows it: with the image
// radio checked, the image halftone value goes into ColorGraphics_nScreen. A dialog without an
// image gray list stores 0 for that setting.
void WriteGraphicsRadios(const ColorDialogView& view) {
  DocDMode* dm = Block(view);
  if (!dm || view.radios == GraphicsRadios::None) return;
  dm->nColorGraphics = IsDlgButtonChecked(view.window, IDC_Graph_MatchImage) == BST_CHECKED ? 1 : 0;
  const bool image = dm->nColorGraphics == 1;
  LONG v = 0;
  if (ListValueOrZero(view.window, image ? IDC_Img_RGBColorMatch : IDC_Text_RGBColorMatch, &v))
    dm->ColorGraphics_nColorChg = static_cast<uint8_t>(v);
  if (ListValueOrZero(view.window, image ? IDC_Img_RGBGray : IDC_Text_RGBGray, &v))
    dm->ColorGraphics_nMkBlack = static_cast<uint8_t>(v);
  if (ListValueOrZero(view.window, image ? IDC_Img_Halftone : IDC_Text_Halftone, &v))
    dm->ColorGraphics_nScreen = static_cast<uint8_t>(v);
  // Only the WithoutRgb form stops here; None has already returned at the top.
  if (view.radios != GraphicsRadios::RgbWithResident && view.radios != GraphicsRadios::RgbOnly) return;
  if (!ListValueOrZero(view.window, image ? IDC_Img_RGBProf : IDC_Text_RGBProf, &v)) return;
  dm->nGraphicsRGBColor = static_cast<int16_t>(v);
  // The RgbOnly form stores the number alone and leaves the graphics record untouched.
  if (view.radios == GraphicsRadios::RgbWithResident) RebuildRgbRecord(view, &dm->GraphRGBSc, GraphicsRgbTable(view), v);
}

LRESULT ChangeColorControl(const ColorDialogView& view, const ColorControl& c) {
  DocDMode* dm = Block(view);
  if (!dm) return 0;
  // Must be read before the write below, because it is what goes back if the constraints turn the
  // change down.
  const LONG kept = ReadSetting(dm, c.value);
  WriteColorControl(view, c);
  const LONG answer = RunConstraints(view.window, c.id);
  if (answer == 100 || answer == 101) {
    // Only the control's own setting goes back; records and derived settings stay.
    WriteSetting(dm, c.value, kept);
    ShowColorControl(view, c);
  }
  // Comes after a possible restore, so the hints are worked out from the settings that remain.
  ShowHints(view.window, view.context, UiBinding().hintId);
  // The profile lists and the paper colour box answer 0, the rest 1, whether or not the change was
  // put back.
  switch (c.kind) {
    case K::Simulation:
    case K::DestinationProfile:
    case K::ObjectDestination: return 0;
    default: return c.id == IDC_MatchPaperColor ? 0 : 1;
  }
}

// False means the item is not this control's to draw, true that it was dealt with, even when the
// drawing services are absent and nothing appears.
BOOL DrawColorControlItem(const ColorDialogView& view, const ColorControl& c, const DRAWITEMSTRUCT* item) {
  if (!item || !IsListKind(c.kind)) return FALSE;
  const DialogServiceTable* services = DialogServices();
  if (!services) return TRUE;
  // An item id of -1 is sent for a list with nothing selected; there is no value to look up then,
  // and at most the focus frame is drawn.
  if (item->itemID != static_cast<UINT>(-1) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    services->fillItemBackground(item, 0);
    const LONG value = static_cast<LONG>(item->itemData);
    WCHAR text[400] = {};
    int icon = 0;
    bool draw = false;
    // Table rows are tried before resident entries. Their text is cut to 47 characters, and the
    // icon is 0 unless the row asks for one to be shown.
    if (const OptionRowS144* row = FindColorListValue(TableOf(view, c), value)) {
      icon = row->head.iconShown ? row->head.iconId : 0;
      lstrcpynW(text, row->name, 48);
      draw = true;
    } else {
      const ProfileRef* entry = nullptr;
      // A value below the base gives a negative index, for which ResidentEntry answers null; such
      // an item keeps its blank background.
      if (c.kind == K::RgbSource) entry = ResidentEntry(view, kResidentRgb, value - kRgbResidentBase);
      else if (c.kind == K::Simulation) entry = ResidentEntry(view, kResidentSimulation, value - kResidentBase);
      else if (c.kind == K::DestinationProfile || c.kind == K::ObjectDestination)
        entry = ResidentEntry(view, kResidentDestination, value - kResidentBase);
      draw = entry && FormatResidentProfileName(*entry, text, 400);
    }
    if (draw) services->drawItemIconAndText(item, icon, text);
  }
  // Drawn last because filling the background would erase it. The second condition repeats the
  // frame when a focused item is redrawn for another reason.
  if ((item->itemAction & ODA_FOCUS) || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
    services->drawItemFocusFrame(item, 0);
  return TRUE;
}
