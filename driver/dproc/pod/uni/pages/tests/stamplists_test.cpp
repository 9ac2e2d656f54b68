// The Stamp/Composition page's lists over a hand-made sheet: the device overlay rows from device
// entries laid out byte by byte (names and keys that fill their fields without a terminator),
// the overlay summary, the form positions of the shared view, the overlay list's selection, the
// stored-form check against the printer's form store, and the watermark size fit with a fit
// test standing in for the measuring.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogmodel.h"
#include "docsheet.h"
#include "dispstrings.h"
#include "formstore.h"
#include "optiondisplay.h"
#include "pagecontext.h"
#include "qualitypage.h"
#include "qxvtestprinter.h"
#include "sectionaccess.h"
#include "sheetcorerecords.h"
#include "stamplists.h"
#include "storebytes.h"
#include "winuser.h"

namespace {

using Sheet = DocSheet;
using Model = DialogModelRecord;

// Sets the display text of the rows that carry `key`. The walk stops at a row whose first id and
// key are both empty, so a row with an empty key but an id does not end it. A key the table lacks
// changes nothing and reports nothing.
void SetText(DispStringRow* table, const char* key, const char16_t* text) {
  for (DispStringRow* row = table; row->ids[0] || row->key[0]; ++row)
    if (std::strcmp(row->key, key) == 0) lstrcpynW(row->text, text, DISP_TEXT_CHARS);
}

// Gives the hundred overlay slots the names "Slot 1" to "Slot 100" in the option table the display
// rows take their names from. The ASSERTs leave only this helper, so a test that calls it carries
// on after a failure here.
void NameSlots() {
  const OptionDisplayTable* table = FindOptionDisplayTable("DevOvlSurfaceSelName");
  ASSERT_NE(table, nullptr);
  for (int n = 1; n <= 100; ++n) {
    char key[32];
    // "%02d" pads to two digits but does not cut, so the keys run from "01" through "99" to the
    // three-digit "100".
    std::snprintf(key, sizeof key, "DevOvlDevSetting%02d", n);
    OptionEntry* row = FindOptionTableRow(*table, key);
    ASSERT_NE(row, nullptr) << key;
    const std::string name = "Slot " + std::to_string(n);
    feature::CopyWText(OptionRowName(row), OPTION_NAME_CHARS, std::u16string(name.begin(), name.end()).c_str());
  }
}

// Replaces the looked-up texts with short ones the tests can tell apart. A device word does not
// have to match its key: "Sef" ends up with the Landscape text and "Dpi600x600" with the 600dpi
// one. A word without a text shows as "?", the DevOvl_Unknown text.
void SetDeviceTexts() {
  for (auto [key, text] : std::initializer_list<std::pair<const char*, const char16_t*>>{
           {"DevOvl_OFF", u"Off"}, {"DevOvl_Unknown", u"?"}, {"DevOvlVXLK_A4", u"A4"},
           {"DevOvlVXLK_Landscape", u"SEF"}, {"DevOvlVXLK_Black", u"Mono"}, {"DevOvlVXLK_600dpi", u"600"},
           {"DevOvlSurface", u"Front"}, {"DevOvlBack", u"Back"}})
    SetText(g_Disp_Dlg_DevOverlayInfo, key, text);
  SetText(g_Disp_Property_4, "FirstPage", u"First page:");
  SetText(g_Disp_Property_4, "OtherPages", u"Other pages:");
}

// One 184-byte entry of the device's overlay list; texts fill their fields up to their size and
// are not terminated when they fill them.
struct DeviceEntry {
  // The overlay's number, counted from 1, which picks the display row. It is independent of the
  // entry's place in the list.
  int32_t number;
  BYTE valid;
  std::string name, size, direction, colour;
  int16_t pages;
  std::string first, second, resolution;
};
// Copies at most `room` bytes and adds no terminator. A shorter text ends only because PutEntry
// has zeroed the entry first.
void Put(BYTE* entry, size_t at, size_t room, const std::string& text) {
  std::memcpy(entry + at, text.data(), text.size() < room ? text.size() : room);
}
// Lays an entry out at fixed offsets. The four 32-byte texts start at 5 and end at 5 + 4 * 32 =
// 133, byte 133 stays zero, the page count sits at 134, the two 8-byte texts at 136 and 144, and
// the resolution fills 152 to 183, the end of the 184 bytes.
void PutEntry(DeviceOverlayListRecord& list, int slot, const DeviceEntry& e) {
  BYTE* entry = list.entries[slot];
  std::memset(entry, 0, kDeviceOverlayEntryBytes);
  std::memcpy(entry, &e.number, 4);
  entry[4] = e.valid;
  Put(entry, 5, 32, e.name);
  Put(entry, 37, 32, e.size);
  Put(entry, 69, 32, e.direction);
  Put(entry, 101, 32, e.colour);
  std::memcpy(entry + 134, &e.pages, 2);
  Put(entry, 136, 8, e.first);
  Put(entry, 144, 8, e.second);
  Put(entry, 152, 32, e.resolution);
}

// Reads a display row by its overlay number, which is one more than its index. The default `text`
// of -1 asks for the name, otherwise it is the index of a DEVOVL_TEXT_ column.
std::u16string Row(const SheetUiState& ui, int number, int text = -1) {
  const DeviceOverlayDisplayRow& row = ui.deviceOverlayRows[number - 1];
  return text < 0 ? std::u16string(row.szName) : std::u16string(row.szTexts[text]);
}

// ---- the device's overlays ----

TEST(DeviceOverlayRows, ReportedEntriesFillTheirRowsEntriesOutsideOneToHundredAndUnmarkedOnesAreIgnored) {
  Sheet sheet;
  NameSlots();
  SetDeviceTexts();
  SheetUiState& ui = sheet.ui();
  // The slot names and texts must be in place before the reset, which copies them into the rows.
  // Until a device list has been built in, the columns read "?" (not known); after the build, rows
  // that were not reported read "Off" instead.
  ResetDeviceOverlayDisplayTable(&ui);
  EXPECT_EQ(Row(ui, 3), u"Slot 3");
  EXPECT_EQ(Row(ui, 3, DEVOVL_TEXT_SIZE), u"?");

  const std::string name32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // fills the name field
  PutEntry(ui.deviceOverlayList, 0, {3, 1, name32, "A4", "Sef", "Black", 2, "20260101", "12:00:00", "Dpi600x600"});
  // Numbers 0 and 101 lie just outside 1 to 100 and would index rows -1 and 100. The entry
  // numbered 5 is in range but has its valid byte clear, so row 5 must keep its own name.
  PutEntry(ui.deviceOverlayList, 1, {0, 1, "zero", "A4", "Sef", "Black", 1, "a", "b", "Dpi600x600"});
  PutEntry(ui.deviceOverlayList, 2, {101, 1, "beyond", "A4", "Sef", "Black", 1, "a", "b", "Dpi600x600"});
  PutEntry(ui.deviceOverlayList, 3, {5, 0, "unmarked", "A4", "Sef", "Black", 1, "a", "b", "Dpi600x600"});
  // A size key that fills its field runs into the next one unless it is read bounded.
  PutEntry(ui.deviceOverlayList, 4, {7, 1, "odd", std::string(32, 'A'), "Lef", "Purple", 1, "a", "", "Dpi1200"});
  BuildDeviceOverlayDisplayTable(&ui);

  EXPECT_EQ(ui.deviceOverlayRows[2].bValid, 1);
  // The star marks a name that came from the device. The 32 letters fill the field, so an
  // unbounded read would run on into the "A4" behind them.
  EXPECT_EQ(Row(ui, 3), u"*" + std::u16string(name32.begin(), name32.end()));
  EXPECT_EQ(Row(ui, 3, DEVOVL_TEXT_SIZE), u"A4");
  EXPECT_EQ(Row(ui, 3, DEVOVL_TEXT_DIRECTION), u"SEF");
  EXPECT_EQ(Row(ui, 3, DEVOVL_TEXT_COLOUR), u"Mono");
  // Page count and the two 8-byte texts are joined by slashes. Both texts fill their fields here,
  // so they too must be read by length.
  EXPECT_EQ(Row(ui, 3, DEVOVL_TEXT_PAGES), u"2/20260101/12:00:00");
  EXPECT_EQ(Row(ui, 3, DEVOVL_TEXT_RESOLUTION), u"600");

  EXPECT_EQ(Row(ui, 7), u"*odd");
  // The pages column falls back to "?" as a whole when the second text is empty, rather than
  // showing "1/a/". Direction is left out of the loop because SetDeviceTexts sets no text for
  // "Lef".
  for (int text : {DEVOVL_TEXT_SIZE, DEVOVL_TEXT_COLOUR, DEVOVL_TEXT_PAGES, DEVOVL_TEXT_RESOLUTION})
    EXPECT_EQ(Row(ui, 7, text), u"?") << "text " << text;

  // The two ends of the range and the unmarked entry's row: they stay invalid under their slot
  // names, and their columns change from "?" to "Off".
  for (int number : {1, 5, 100}) {
    EXPECT_EQ(ui.deviceOverlayRows[number - 1].bValid, 0) << number;
    const std::string digits = std::to_string(number);
    EXPECT_EQ(Row(ui, number), u"Slot " + std::u16string(digits.begin(), digits.end()));
    for (int text = 0; text < DEVOVL_TEXT_COUNT; ++text) EXPECT_EQ(Row(ui, number, text), u"Off") << number;
  }
}

TEST(DeviceOverlayRows, DeviceReadsRefuseRecordsLargerThanThePageKnows) {
  Sheet sheet;
  static bool read = false;
  // The source claims a record four bytes larger than the 18404 accepted further down. The size is
  // asked for first, so the read callback must not run and `read` stays false.
  StampDeviceSource source{nullptr, nullptr, [] { return DWORD(18404 + 4); },
                           [](const PageContext*, DeviceOverlayListRecord*) { return read = true, TRUE; }};
  // `source` is a local of this test. The test clears the registered source before it ends, so
  // that later tests do not run with this one.
  SetStampDeviceSource(&source);
  EXPECT_EQ(RefreshDeviceOverlayList(nullptr, sheet.context()), 0);
  EXPECT_FALSE(read);
  EXPECT_EQ(sheet.ui().bDeviceOverlayListValid, 0);
  source.overlayListBytes = [] { return DWORD(18404); };
  SetStampDeviceSource(&source);
  EXPECT_EQ(RefreshDeviceOverlayList(nullptr, sheet.context()), 1);
  EXPECT_EQ(sheet.ui().bDeviceOverlayListValid, 1);
  // Without a device link nothing is read.
  SetStampDeviceSource(nullptr);
  EXPECT_EQ(RefreshDeviceHeaderFooterList(nullptr, sheet.context()), 0);
}

// ---- the overlay forms ----

struct Forms {
  // The strings own the text, `entries` point into them and `list` points into `entries`. Adding a
  // path or an entry after construction, or copying the object, would leave pointers to the wrong
  // storage.
  std::vector<std::u16string> paths;
  std::vector<FormFileEntry> entries;
  FormFileList list{};
  // Shared files first, then the user's own; each named after its file.
  Forms(std::initializer_list<const char16_t*> shared, std::initializer_list<const char16_t*> own) {
    for (auto* p : shared) paths.push_back(p);
    for (auto* p : own) paths.push_back(p);
    // Sized once, before any address is taken, because growing the vector later would move the
    // entries that `prev`, `next` and `list` refer to.
    entries.resize(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      entries[i].path = paths[i].data();
      entries[i].shared = i < shared.size() ? 1 : 0;
      // Drops the three characters of "C:\", so "C:\a.qfm" is named "a.qfm" while a file in a
      // folder keeps the folder in its name. Copying character by character is enough for the
      // plain ASCII paths used here.
      const std::string ansi(paths[i].begin() + 3, paths[i].end());
      std::memcpy(entries[i].header.ansiName, ansi.data(), ansi.size() < 63 ? ansi.size() : 63);
    }
    // Shared and own files form two separate chains: the last shared entry has no `next`, so a
    // lookup across both has to step over to the own chain itself.
    Link(0, shared.size(), &list.sharedFirst, &list.sharedLast);
    Link(shared.size(), paths.size(), &list.first, &list.last);
  }
  // Chains the entries from `from` up to but not including `to`. An empty range sets both ends to
  // null, which is how a Forms without files looks to the code under test.
  void Link(size_t from, size_t to, FormFileEntry** first, FormFileEntry** last) {
    for (size_t i = from; i < to; ++i) {
      entries[i].prev = i > from ? &entries[i - 1] : nullptr;
      entries[i].next = i + 1 < to ? &entries[i + 1] : nullptr;
    }
    *first = from < to ? &entries[from] : nullptr;
    *last = from < to ? &entries[to - 1] : nullptr;
  }
  // Hands the sheet a pointer, not a copy, so the Forms object must live as long as the sheet is
  // used with it. Attaching another one replaces it.
  void Attach(SheetUiState& ui) {
    ui.pFormList = &list;
    ui.bFormFileList = 1;
  }
};

TEST(OverlayForms, PositionsCountSharedFilesFirstWhenSharingElseTheOwnOnes) {
  Model model;
  Sheet sheet;
  Forms forms({u"C:\\s1.qfm", u"C:\\s2.qfm"}, {u"C:\\o1.qfm", u"C:\\o2.qfm"});
  forms.Attach(sheet.ui());
  struct Case {
    LONG shared;
    LONG position;
    const char16_t* path;
  } cases[] = {
      {1, 1, u"C:\\s2.qfm"}, {1, 2, u"C:\\o1.qfm"}, {1, 3, u"C:\\o2.qfm"},
      {1, 9, u"C:\\s1.qfm"},  // beyond both: the first shared file
      {0, 1, u"C:\\o2.qfm"}, {0, 9, u"C:\\o2.qfm"},  // beyond the own files: the last one
  };
  // With sharing the order is s1, s2, o1, o2, so position 2 is o1. Without it only o1 and o2 count
  // and position 1 is already o2. The attached list stays the same; only the model's switch
  // changes.
  for (const Case& c : cases) {
    model.record->Overlay_Shared = c.shared;
    FormFileEntry* at = OverlayFormAt(sheet.context(), c.position);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(std::u16string(at->path), c.path) << "shared " << c.shared << " position " << c.position;
  }
  // A negative position means no form and gives null, unlike a position past the end, which falls
  // back to an existing file.
  EXPECT_EQ(OverlayFormAt(sheet.context(), -1), nullptr);
}

TEST(OverlayForms, SummaryNamesTheDeviceOverlaysOrTheFirstAndOtherPagesForms) {
  Model model;
  Sheet sheet;
  NameSlots();
  SetDeviceTexts();
  SheetUiState& ui = sheet.ui();
  ResetDeviceOverlayDisplayTable(&ui);
  PutEntry(ui.deviceOverlayList, 0, {3, 1, "Letterhead", "A4", "Sef", "Black", 1, "a", "b", "Dpi600x600"});
  PutEntry(ui.deviceOverlayList, 1, {4, 1, "Invoice", "A4", "Sef", "Black", 1, "a", "b", "Dpi600x600"});
  BuildDeviceOverlayDisplayTable(&ui);
  Forms forms({}, {u"C:\\a.qfm"});
  forms.Attach(ui);
  DocDMode& doc = sheet.doc();
  // Composes the text anew from the current document settings, so the steps below only change
  // fields and ask again.
  auto summary = [&] {
    WCHAR text[400];
    ComposeOverlaySummary(sheet.context(), text, 400);
    return std::u16string(text);
  };

  // In this dialog type the document's overlay switch decides whether the summary describes device
  // overlays or form files.
  model.record->Overlay_DlgType = 2;
  doc.nOverlay_Switch_op = OVERLAY_DEVICE_PRINT;
  doc.DevOvlInfo_bDevOvlSurfacePrint = 1;
  doc.DevOvlInfo_DevOvlSurface_nDevOvlNo = 3;
  doc.DevOvlInfo_bDevOvlBackPrint = 1;
  doc.DevOvlInfo_DevOvlBack_nDevOvlNo = 4;
  // With the same-surface flag the back shows the front's overlay 3 although its own number is 4;
  // clearing the flag brings out "Invoice".
  doc.DevOvlInfo_bDevOvlSameSurface = 1;
  EXPECT_EQ(summary(), u"Front\r\n  *Letterhead\r\nBack\r\n  *Letterhead");
  doc.DevOvlInfo_bDevOvlSameSurface = 0;
  EXPECT_EQ(summary(), u"Front\r\n  *Letterhead\r\nBack\r\n  *Invoice");
  // Switching the front off shows "Off" even though its number 3 is still stored. The back's slot
  // 9 shows its plain name without a star, since no device entry filled that row.
  doc.DevOvlInfo_bDevOvlSurfacePrint = 0;
  doc.DevOvlInfo_DevOvlBack_nDevOvlNo = 9;  // a slot the device did not report
  EXPECT_EQ(summary(), u"Front\r\n  Off\r\nBack\r\n  Slot 9");

  doc.nOverlay_Switch_op = OVERLAY_HOST_PRINT;
  doc.bEnable2p = 1;
  doc.nFormListPos = 0;
  // Position -1 leaves the form line empty but keeps its heading and line breaks. The named form
  // above shows the name from its header with the file name in parentheses.
  doc.nFormListPos2p = -1;
  EXPECT_EQ(summary(), u"First page:\r\n  a.qfm (a.qfm)\r\nOther pages:\r\n\r\n");
  // With this flag off the summary is empty, even though the first position still points at a
  // form.
  doc.bEnable2p = 0;
  EXPECT_EQ(summary(), u"");
}

// ---- the overlay list's selection ----

int g_changes = 0;
// Dialog procedure of the window that plays the property sheet: a page reports an edit by sending
// PSM_CHANGED to its parent, and here those messages are counted.
INT_PTR CALLBACK CountChanges(HWND, UINT m, WPARAM, LPARAM) {
  if (m == PSM_CHANGED) ++g_changes;
  return m == WM_INITDIALOG;
}
// Stores the creation parameter, the page context, in the dialog's user slot during WM_INITDIALOG,
// the message that delivers it.
INT_PTR CALLBACK KeepContext(HWND d, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) SetWindowLongPtrW(d, DWLP_USER, l);
  return m == WM_INITDIALOG;
}

// Builds an empty dialog from a template in memory. The three zero words behind the DLGTEMPLATE
// mean no menu, the standard dialog class and an empty title. A `style` with DS_SETFONT would need
// font data after them, which this buffer does not hold.
HWND CreateBox(HWND owner, DWORD style, DLGPROC proc, LPARAM param) {
  std::vector<WORD> t(sizeof(DLGTEMPLATE) / 2 + 3, 0);
  auto* head = reinterpret_cast<DLGTEMPLATE*>(t.data());
  head->style = style;
  head->cx = 200;
  head->cy = 120;
  return CreateDialogIndirectParamW(nullptr, head, owner, proc, param);
}

TEST(OverlayForms, APositionBeyondTheListBecomesItsFirstRowOrNoneAndTellsTheSheet) {
  Model model;
  model.record->Overlay_DlgType = 1;
  Sheet sheet;
  HWND parent = CreateBox(nullptr, WS_POPUP, CountChanges, 0);
  HWND page = CreateBox(parent, WS_CHILD, KeepContext, reinterpret_cast<LPARAM>(sheet.context()));
  HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS, 0, 0, 100, 80, page,
                              reinterpret_cast<HMENU>(1326), nullptr, nullptr);
  // Two rows have positions 0 and 1, so 2 is the first one beyond and becomes 0, as 5 does. An
  // empty list turns 0 into -1. A position that already fits, including -1 in an empty list, must
  // not mark the sheet as changed.
  struct Case {
    int rows;
    int16_t position;
    int16_t expected;
    int changes;
  } cases[] = {{2, 5, 0, 1}, {2, 2, 0, 1}, {0, 0, -1, 1}, {2, 1, 1, 0}, {0, -1, -1, 0}};
  for (const Case& c : cases) {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < c.rows; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"form"));
    sheet.doc().nFormListPos = c.position;
    // Cleared right before the call, so that only messages sent by the selection itself are
    // counted.
    g_changes = 0;
    SelectOverlayListEntry(page, sheet.context(), 1326);
    EXPECT_EQ(sheet.doc().nFormListPos, c.expected) << c.rows << " rows, position " << c.position;
    // LB_GETCURSEL answers LB_ERR, which is -1, when nothing is selected, so it can be compared
    // directly with an expected position of -1.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), c.expected);
    EXPECT_EQ(g_changes, c.changes) << c.rows << " rows, position " << c.position;
  }
  DestroyWindow(page);
  DestroyWindow(parent);
}

// ---- Default's built-in watermarks ----

TEST(BuiltInWatermarks, DefaultGivesAChangedBuiltInItsRecordBackAndRetitlesItsPrinterEntry) {
  Sheet sheet;
  SheetUiState& ui = sheet.ui();
  alignas(4) WatermarkRecord printer[2] = {};
  // The key ties this record to a built-in watermark, while its title, text and angle differ from
  // the built-in ones, so it counts as changed.
  std::strcpy(printer[0].szKey, "WM_004");
  lstrcpynW(printer[0].szWmkTitle, u"MY COPY", 32);
  lstrcpynW(printer[0].szWmkStr, u"Mine", 129);
  printer[0].nAngle = 10;
  feature::CopyWText(printer[1].szWmkTitle, 32, u"Own");  // a printer watermark of no built-in key stays
  printer[1].nAngle = 7;
  WatermarkOrderEntry order[2] = {};
  std::strcpy(order[0].szKey, "WM_004");
  order[0].bPublic = 1;
  lstrcpynW(order[0].szName, u"MY COPY", 32);
  std::strcpy(order[1].szKey, "WM_004");  // a user's watermark under the same key keeps its title
  order[1].bPublic = 0;
  lstrcpynW(order[1].szName, u"USER", 32);
  // The sheet state borrows both local arrays together with their counts; they must outlive its
  // use.
  ui.pPrinterWatermarks = printer;
  ui.nPrinterWatermarks = 2;
  ui.pWatermarkOrder = order;
  ui.nWatermarkOrder = 2;

  EXPECT_TRUE(RestoreBuiltInPrinterWatermarks(&ui));
  EXPECT_EQ(std::u16string(printer[0].szWmkTitle), u"DO NOT COPY");
  EXPECT_EQ(std::u16string(printer[0].szWmkStr), u"Do Not Copy");
  EXPECT_EQ(printer[0].nAngle, -45);
  EXPECT_EQ(printer[1].nAngle, 7);
  // Order entries are matched by key and by the public flag, so of two entries with the same key
  // only the printer's is retitled.
  EXPECT_EQ(std::u16string(order[0].szName), u"DO NOT COPY");
  EXPECT_EQ(std::u16string(order[1].szName), u"USER");
  // The result tells whether anything was changed. After the first call the record equals the
  // built-in one, so a second call finds no work.
  EXPECT_FALSE(RestoreBuiltInPrinterWatermarks(&ui)) << "nothing left to restore";
}

// ---- the Quality page's enabling pass ----

TEST(QualityControls, ASingleSmoothingOptionKeepsItsComboGreyWithSmoothingOn) {
  Model model;
  model.record->Smoothing = 1;
  model.record->Smoothing_op = 1;
  Sheet sheet;
  HWND page = CreateBox(nullptr, WS_POPUP, KeepContext, reinterpret_cast<LPARAM>(sheet.context()));
  CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 80, 12, page,
                  reinterpret_cast<HMENU>(2344), nullptr, nullptr);
  HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 20,
                               80, 60, page, reinterpret_cast<HMENU>(2345), nullptr, nullptr);
  // The combo needs both a checked box and a real choice: one option keeps it grey although
  // smoothing is on, and two options keep it grey when smoothing is off.
  struct Case {
    int options;
    UINT smoothing;
    BOOL enabled;
  } cases[] = {{1, BST_CHECKED, FALSE}, {2, BST_CHECKED, TRUE}, {2, BST_UNCHECKED, FALSE}};
  for (const Case& c : cases) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < c.options; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"option"));
    // CheckDlgButton sets the state without sending the page a click notification, so the enabling
    // pass has to be called explicitly.
    CheckDlgButton(page, 2344, c.smoothing);
    RefreshQualityPageControls(page, sheet.context());
    EXPECT_EQ(IsWindowEnabled(combo) ? TRUE : FALSE, c.enabled) << c.options << " options, smoothing " << c.smoothing;
  }
  DestroyWindow(page);
}

// ---- the stored form check ----

constexpr char16_t kPrinter[] = u"Stamp Printer";
constexpr char16_t kDriver[] = u"Stamp Driver";

class StoredForm : public testing::Test {
 protected:
  // The printer and the form file are made once for the suite; what a test may change, the user's
  // registry values and the open printer handle, is renewed in SetUp.
  static void SetUpTestSuite() {
    InstallTestPrinter(kPrinter, kDriver);
    CreateDirectoryW(u"C:\\Forms", nullptr);
    WriteWindowsFile(u"C:\\Forms\\good.QFM", WithArchive(QfmHeader(2, "Good", u"")));
  }
  void SetUp() override {
    // Removes the form paths an earlier test stored for the user. The result is ignored because
    // the key does not exist before the first PutForm.
    RegDeleteKeyW(HKEY_CURRENT_USER, UserKey().c_str());
    printer = OpenTestPrinter(kPrinter);
    ASSERT_NE(printer, nullptr);
    sheet.param.hPrinter = printer;
    model.record->Overlay_DlgType = 1;
  }
  void TearDown() override { ClosePrinter(printer); }
  static std::u16string UserKey() { return std::u16string(u"Software\\TERVANE\\") + kDriver + u"\\" + kPrinter; }
  // Value names count from 1 while list positions count from 0: "Form2" is the path checked for
  // nFormListPos 1. The byte count includes the terminator, so the 17 characters of
  // "C:\Forms\good.QFM" are stored as 36 bytes.
  void PutForm(int n, const std::u16string& path) {
    const std::u16string name = u"Form" + Utf8ToUtf16(std::to_string(n));
    PutUserValue(UserKey(), name, REG_SZ, path.c_str(), static_cast<DWORD>((path.size() + 1) * 2));
  }
  Model model;
  Sheet sheet;
  HANDLE printer = nullptr;
};

TEST_F(StoredForm, AServerPathWithoutAServerFolderFallsBackToTheFirstFormOrSwitchesTheOverlayOff) {
  // The sheet's list holds one form; the stored first-page form is the second, on a server.
  Forms one({}, {u"C:\\Forms\\good.QFM"});
  one.Attach(sheet.ui());
  PutForm(1, u"C:\\Forms\\good.QFM");
  PutForm(2, u"\\\\server\\forms\\good.QFM");
  DocDMode& doc = sheet.doc();
  doc.bOverlay = 1;
  doc.nFormListPos = 1;
  // The check answers TRUE when it had to change the document. Position 1 leads to the server path
  // in Form2, which is refused, and since the list has a first form the overlay stays on with
  // position 0.
  EXPECT_TRUE(CheckStoredOverlayForm(nullptr, sheet.context()));
  EXPECT_EQ(doc.nFormListPos, 0);
  EXPECT_EQ(doc.bOverlay, 1);

  // A valid stored form stays.
  PutForm(1, u"C:\\Forms\\good.QFM");
  EXPECT_FALSE(CheckStoredOverlayForm(nullptr, sheet.context()));
  EXPECT_EQ(doc.nFormListPos, 0);

  // With no form in the list the overlay goes off and host printing turns into no setting.
  model.record->Overlay_DlgType = 2;
  Forms none({}, {});
  none.Attach(sheet.ui());
  // The document stands at position 0 after the steps above, so this time Form1 has to hold the
  // refused path. With both chains empty there is no first form to fall back to.
  PutForm(1, u"\\\\server\\forms\\good.QFM");
  doc.nOverlay_Switch_op = OVERLAY_HOST_PRINT;
  EXPECT_TRUE(CheckStoredOverlayForm(nullptr, sheet.context()));
  EXPECT_EQ(doc.bOverlay, 0);
  EXPECT_EQ(doc.nFormListPos, -1);
  EXPECT_EQ(doc.nOverlay_Switch_op, OVERLAY_NO_SETTING);
}

TEST_F(StoredForm, WithTheServerFolderOnAServerPathIsCheckedByItsFileHeader) {
  Forms one({}, {u"C:\\Forms\\good.QFM"});
  one.Attach(sheet.ui());
  // Turns the server folder on, which lifts the refusal of paths that begin with two backslashes;
  // the file itself then decides.
  sheet.data->devOption.nOverlayShared = 1;
  DocDMode& doc = sheet.doc();
  doc.bOverlay = 1;
  doc.nFormListPos = 1;
  // Not refused for its two backslashes, but there is no such file.
  PutForm(2, u"\\\\server\\forms\\none.QFM");
  EXPECT_TRUE(CheckStoredOverlayForm(nullptr, sheet.context()));
  EXPECT_EQ(doc.nFormListPos, 0);
  // The printer-form dialog type has no stored form files to check.
  model.record->Overlay_DlgType = 0;
  // Form2 still names the missing file, so a check that did run would move the position back to 0.
  // It staying at 1 shows that the check was skipped.
  doc.nFormListPos = 1;
  EXPECT_FALSE(CheckStoredOverlayForm(nullptr, sheet.context()));
  EXPECT_EQ(doc.nFormListPos, 1);
}

// ---- watermark fitting ----

ResolutionRow MakeRow(const char* key, SHORT horizontal, SHORT vertical) {
  ResolutionRow row{};
  row.head.rowSize = sizeof(ResolutionRow);
  std::strncpy(row.head.key, key, 31);
  row.horizontal = horizontal;
  row.vertical = vertical;
  return row;
}

int g_checks = 0;
// Fits at 600 dpi from 30 points down only; everything fits at other resolutions.
BOOL FitsAt30For600(HDC, const WatermarkRecord&, const ResolutionRow& row, int size, const RECT&, SIZE) {
  // Counts the measurements, so the test can tell how many sizes were tried, or that none were.
  ++g_checks;
  return row.vertical != 600 || size <= 30;
}
BOOL NeverFits(HDC, const WatermarkRecord&, const ResolutionRow&, int, const RECT&, SIZE) {
  ++g_checks;
  return FALSE;
}

TEST(WatermarkFit, TheReducedSizeIsRecordedOnlyForTheDocumentsVerticalResolution) {
  Model model;
  // The zeroed row at the end closes the list; the rows carry no separate count.
  ResolutionRow rows[] = {MakeRow("Reso_600", 600, 600), MakeRow("Reso_1200", 1200, 1200), ResolutionRow{}};
  model.record->ResolutionList = rows;
  Sheet sheet;
  DocDMode& doc = sheet.doc();
  doc.nPaperSize = 256;  // the document's own size: A4
  // The size is given in tenths of a millimetre: 2100 by 2970 is 210 by 297 mm.
  doc.sizInUserDefPaperMM_cx = 2100;
  doc.sizInUserDefPaperMM_cy = 2970;
  WatermarkRecord& wm = *DocWatermark(&doc);
  wm.wSize = 48;
  lstrcpynW(wm.szWmkStr, u"Do Not Copy", 129);
  lstrcpynW(wm.szFontName, u"Arial", 32);

  // From 48 points the 600 dpi row comes down to 30 while the 1200 dpi row fits at once. A
  // document at 600 therefore records 600 and 30. One at 1200 gets the same two sizes but records
  // 0 and 0, because its own row needed no reduction.
  struct Case {
    BYTE wmk;
    SHORT resoV;
    WatermarkFitCheck check;
    uint16_t sizes[2];
    LONG setting, value;
  } cases[] = {
      {1, 600, FitsAt30For600, {30, 48}, 600, 30},
      {1, 1200, FitsAt30For600, {30, 48}, 0, 0},
      {1, 600, NeverFits, {1, 1}, 600, 1},  // lowered to 1 point, never below
      {0, 600, NeverFits, {48, 48}, 0, 0},  // off: the sizes stay, nothing is measured
  };
  for (const Case& c : cases) {
    doc.bWmk = c.wmk;
    doc.nResoV = c.resoV;
    // Preset to a value no case expects, so that an expected 0 proves the fit cleared the field
    // and did not merely leave it alone.
    model.record->ResolutionMatchSetting = 999;
    model.record->ResolutionMatchValue = 999;
    SetWatermarkFitCheck(c.check);
    g_checks = 0;
    FitWatermarkTextSize(sheet.context());
    const std::string label = "wmk " + std::to_string(c.wmk) + " nResoV " + std::to_string(c.resoV);
    EXPECT_EQ(sheet.ui().fittedWatermarkSizes[0], c.sizes[0]) << label;
    EXPECT_EQ(sheet.ui().fittedWatermarkSizes[1], c.sizes[1]) << label;
    EXPECT_EQ(model.record->ResolutionMatchSetting, c.setting) << label;
    EXPECT_EQ(model.record->ResolutionMatchValue, c.value) << label;
    if (c.check == NeverFits && c.wmk) {
      // Sizes 48 down to 2 are 47 measurements for each of the two rows, 94 together. Size 1 is
      // accepted without being measured.
      EXPECT_EQ(g_checks, 2 * 47) << "sizes 48 down to 2, then 1 is taken";
    }
    if (!c.wmk) {
      EXPECT_EQ(g_checks, 0);
    }
  }
  SetWatermarkFitCheck(nullptr);
}

}  // namespace
