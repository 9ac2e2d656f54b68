// My Tab hosting without a sheet: which groups the model offers, the two-column layout of the
// copies, the annotation of the page templates (written here item by item, as a resource
// compiler lays them out) and the arrangement edits of the context menu.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "docsheet.h"
#include "entrypapers.h"
#include "mytabhosting.h"
#include "mytabpage.h"
#include "mytabservices.h"
#include "qxvui.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

bool Offers(const int32_t* available, int leader) { return IsMyTabLeaderOffered(available, leader) != FALSE; }

TEST(MyTabHosting, ARefusedLeaderKeepsItsGroupOutEvenWithEnabledMembers) {
  DialogModelRecord model;
  DocSheet sheet;
  // The detailed media types refuse the media-type label 1005, which leads the group whose info
  // icon 1108 the tray settings still show.
  model.record->MediaTypeDetail = 1;
  model.record->PaperSourceTraySetting = 1;
  model.record->DateTimePage = 1;
  model.record->DateTimePage_DlgType = 2;
  ASSERT_TRUE(IsMyTabControlEnabled(sheet.context(), 1108));
  int32_t* available = BuildMyTabControlList(sheet.context(), nullptr);
  ASSERT_NE(available, nullptr);
  EXPECT_FALSE(Offers(available, 1005));
  EXPECT_FALSE(Offers(available, 1108));
  // Without the type-3 stamp dialog 2629 stands alone (refused) and 2113 leads the rest.
  EXPECT_FALSE(Offers(available, 2629));
  EXPECT_TRUE(Offers(available, 2113));
  EXPECT_TRUE(Offers(available, 1063));  // no switch names the orientation group
  LocalFree(available);

  model.record->MediaTypeDetail = 0;
  model.record->DateTimePage_DlgType = 3;
  available = BuildMyTabControlList(sheet.context(), nullptr);
  ASSERT_NE(available, nullptr);
  EXPECT_TRUE(Offers(available, 1005));
  EXPECT_TRUE(Offers(available, 2629));
  EXPECT_FALSE(Offers(available, 2113));  // a member of 2629's group again
  LocalFree(available);
}

MyTabLayoutItem Item(int id, int x, int y, int cx, int cy, bool leader, bool right = false, bool enabled = true,
                     int code = 0x80, DWORD style = 0) {
  MyTabLayoutItem item{};
  item.id = id;
  item.classCode = code;
  item.style = style;
  item.leader = leader;
  item.right = right;
  item.templateRect = RECT{x, y, x + cx, y + cy};
  item.enabled = enabled;
  return item;
}

TEST(MyTabHosting, GroupsStackInTheirColumnsAndARefusedMemberGivesUpItsSpace) {
  // Left: a group of a frame and a radio, then a group whose last member is refused, then a
  // third group. Right: one combo group.
  const std::vector<MyTabLayoutItem> items = {
      Item(1063, 138, 4, 115, 34, true), Item(1023, 198, 14, 48, 10, false),
      Item(1064, 138, 200, 40, 8, true), Item(1011, 180, 200, 20, 12, false),
      Item(2260, 138, 214, 100, 10, false, false, /*enabled*/ false),
      Item(1001, 138, 40, 115, 8, true),
      Item(1026, 260, 60, 80, 10, true, true), Item(1047, 260, 72, 100, 120, false, true, true, 0x85),
  };
  const MyTabLayoutResult out = LayoutMyTabItems(items, /*guideShown*/ false);
  ASSERT_EQ(out.rects.size(), items.size());
  // The first group at the column origin, 4 below the start line 1; members keep their offsets.
  EXPECT_EQ(out.rects[0].left, 17);
  EXPECT_EQ(out.rects[0].top, 5);
  EXPECT_EQ(out.rects[1].left, 17 + 60);
  EXPECT_EQ(out.rects[1].top, 15);
  // The second group starts 4 below the first one's bottom (5 + 34).
  EXPECT_EQ(out.rects[2].top, 43);
  // The refused member is still created, but the 10 units it reaches below are given back: the
  // third group starts where it would without it (the copies edit's bottom 43 + 12 = 55, + 4).
  EXPECT_TRUE(out.created[4]);
  EXPECT_EQ(out.rects[5].top, 59);
  // The right column: origin 149; the combo counts 16 units, not its 120-unit drop-down.
  EXPECT_EQ(out.rects[6].left, 149);
  EXPECT_EQ(out.rects[6].top, 5);
  EXPECT_EQ(out.rects[7].bottom - out.rects[7].top, 120);
  EXPECT_EQ(out.rects[5].top + 8, out.contentHeight);  // the taller column is the left one
  // Nothing reaches past the right limits 132 and 264.
  for (size_t i = 0; i < out.rects.size(); ++i) EXPECT_LE(out.rects[i].right, items[i].right ? 264 : 132) << i;

  // With the guide both columns start at 69.
  const MyTabLayoutResult guided = LayoutMyTabItems(items, true);
  EXPECT_EQ(guided.rects[0].top, 73);
  EXPECT_EQ(guided.rects[6].top, 73);
}

TEST(MyTabHosting, LeaderAdjustmentsAndClassesThatAreNotCopied) {
  const std::vector<MyTabLayoutItem> items = {
      // 1036 moves right by 12; 2355 is right-aligned in its column with its member.
      Item(1036, 10, 10, 60, 8, true), Item(1141, 10, 20, 60, 12, false),
      Item(2355, 0, 0, 50, 10, true, true), Item(2354, 0, 12, 30, 10, false, true),
      // 1298 is adjusted only as the first group of its column: here it is the second.
      Item(1298, 0, 0, 60, 10, true),
      // A tab control is not copied.
      Item(1500, 0, 0, 60, 10, false, false, true, 0),
      // First group of the right column would have been 1298's place for the 5-unit shift.
  };
  const MyTabLayoutResult out = LayoutMyTabItems(items, false);
  EXPECT_EQ(out.rects[0].left, 17 + 12);
  EXPECT_EQ(out.rects[1].left, 17 + 12);
  EXPECT_EQ(out.rects[2].right, 264);
  EXPECT_EQ(out.rects[3].right, 264);
  EXPECT_EQ(out.rects[3].top, out.rects[2].top + 12 + 5);  // 2354's own offset (0, 5)
  EXPECT_EQ(out.rects[4].top, out.rects[1].bottom + 4);    // no (0, 5) shift for a second group
  EXPECT_FALSE(out.created[5]);

  const std::vector<MyTabLayoutItem> first = {Item(1298, 0, 0, 60, 10, true)};
  EXPECT_EQ(LayoutMyTabItems(first, false).rects[0].top, 5 + 5);
}

// A plain dialog template written field by field.
struct TemplateWriter {
  std::vector<WORD> words;
  void Word(WORD w) { words.push_back(w); }
  void Dword(DWORD d) { Word(static_cast<WORD>(d & 0xFFFF)), Word(static_cast<WORD>(d >> 16)); }
  void Text(const std::u16string& s) {
    for (char16_t c : s) Word(c);
    Word(0);
  }
  void Align() {
    if (words.size() % 2) Word(0);
  }
  void Header(WORD count, bool extended = false) {
    if (extended) {
      Word(1), Word(0xFFFF), Dword(0), Dword(0), Dword(DS_SETFONT);
    } else {
      Dword(DS_SETFONT), Dword(0);
    }
    Word(count), Word(0), Word(0), Word(200), Word(100);
    Word(0), Word(0), Text(u"Page");  // no menu, default class, caption
    Word(8);
    if (extended) Word(400), Word(0);
    Text(u"MS Shell Dlg");
  }
  // `cls` empty: the ordinal form with `ordinal`.
  void Item(WORD id, const std::u16string& cls, WORD ordinal, const std::u16string& text = u"x") {
    Align();
    Dword(WS_CHILD), Dword(0);
    Word(4), Word(5), Word(50), Word(10), Word(id);
    if (cls.empty() && ordinal) Word(0xFFFF), Word(ordinal);
    else Text(cls);
    Text(text);
    Word(0);
  }
  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> out(words.size() * 2);
    std::memcpy(out.data(), words.data(), out.size());
    return out;
  }
};

TEST(MyTabHosting, PlainTemplatesAreAnnotatedWithClassCodesAndPlacementMarks) {
  TemplateWriter w;
  w.Header(3);
  w.Item(1063, u"", 0x80, u"Orientation");
  w.Item(1033, u"msctls_updown32", 0);
  w.Item(1026, u"SysTabControl32", 0);
  std::vector<BYTE> block = w.Bytes();
  const int32_t arrangement[] = {1063, -1, 1026, 0};
  std::vector<size_t> items;
  ASSERT_TRUE(AnnotateMyTabTemplate(block.data(), block.size(), arrangement, &items));
  ASSERT_EQ(items.size(), 3u);
  auto field = [&](size_t i) { return reinterpret_cast<const WORD*>(block.data() + items[i] + sizeof(DLGITEMTEMPLATE)); };
  EXPECT_EQ(field(0)[0], 0x80);
  EXPECT_EQ(field(0)[1], 1);  // a left leader
  EXPECT_EQ(field(1)[0], 144);
  EXPECT_EQ(field(1)[1], 0);
  EXPECT_EQ(field(2)[0], 0);  // not a class My Tab creates
  EXPECT_EQ(field(2)[1], 3);  // a right leader
}

TEST(MyTabHosting, ExtendedDamagedOrTooShortTemplatesAreLeftAlone) {
  const int32_t arrangement[] = {1063, -1, 0};
  struct Case {
    const char* what;
    std::vector<BYTE> block;
  };
  TemplateWriter extended;
  extended.Header(1, true);
  extended.Item(1063, u"", 0x80);
  TemplateWriter shortClass;  // a one-letter class name has no room for the mark
  shortClass.Header(2);
  shortClass.Item(1063, u"", 0x80);
  shortClass.Item(1064, u"", 0);
  TemplateWriter truncated;
  truncated.Header(3);
  truncated.Item(1063, u"", 0x80);
  std::vector<Case> cases = {{"extended", extended.Bytes()}, {"empty class", shortClass.Bytes()},
                             {"fewer items than counted", truncated.Bytes()}};
  std::vector<BYTE> cut = truncated.Bytes();
  cut.resize(cut.size() - 6);
  cases.push_back({"cut inside an item", cut});
  for (Case& c : cases) {
    const std::vector<BYTE> before = c.block;
    EXPECT_FALSE(AnnotateMyTabTemplate(c.block.data(), c.block.size(), arrangement, nullptr)) << c.what;
    EXPECT_EQ(c.block, before) << c.what;
  }
}

TEST(MyTabHosting, MenuCommandsMoveLeadersWithinAndBetweenColumns) {
  struct Case {
    std::vector<int32_t> before;
    int leader, command;
    bool changed;
    std::vector<int32_t> after;
  } cases[] = {
      {{1063, 1064, -1, 1026, 0}, 1063, 902, false, {1063, 1064, -1, 1026, 0}},  // already left
      {{1063, 1064, -1, 1026, 0}, 1026, 902, true, {1063, 1064, 1026, -1, 0}},   // right to the end of left
      {{1063, 1064, -1, 1026, 0}, 1063, 903, true, {1064, -1, 1026, 1063, 0}},
      {{1063, 1064, -1, 1026, 0}, 1001, 903, true, {1063, 1064, -1, 1026, 1001, 0}},  // a new group
      {{1063, 1064, -1, 1026, 0}, 1063, 904, false, {1063, 1064, -1, 1026, 0}},  // first one up
      {{1063, 1064, -1, 1026, 0}, 1064, 905, false, {1063, 1064, -1, 1026, 0}},  // last one down
      {{1063, 1064, -1, 1026, 0}, 1064, 904, true, {1064, 1063, -1, 1026, 0}},
      {{1063, 1064, -1, 1026, 1001, 0}, 1026, 905, true, {1063, 1064, -1, 1001, 1026, 0}},
      {{1063, 1064, -1, 1026, 0}, 1026, 906, true, {1063, 1064, -1, 0}},
      {{1063, 1064, -1, 1026, 0}, 1001, 906, false, {1063, 1064, -1, 1026, 0}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> a = c.before;
    a.resize(8, 0);
    EXPECT_EQ(ApplyMyTabMenuCommand(a.data(), 8, c.leader, c.command), c.changed) << c.leader << " " << c.command;
    a.resize(c.after.size());
    EXPECT_EQ(a, c.after) << c.leader << " " << c.command;
  }
  // No room for another leader: nothing changes.
  int32_t full[4] = {1063, -1, 1026, 0};
  EXPECT_FALSE(ApplyMyTabMenuCommand(full, 4, 1001, 902));
  EXPECT_EQ(full[0], 1063);
  EXPECT_EQ(full[2], 1026);
}

TEST(MyTabHosting, EntryPaperButtonStoresWhatTheCopiedCombosShow) {
  DialogModelRecord model;
  DocSheet sheet;
  DocDMode& doc = sheet.doc();
  doc.nDefaultSource = 3;
  doc.nFrontCoverTray = 4;
  doc.TrayEntryNameSetInfo_InTaryEntryName.nEntryNameIndex = 5;
  doc.TrayEntryNameSetInfo_FCTaryEntryName.nEntryNameIndex = 6;
  doc.TrayEntryNameSetInfo_BCTaryEntryName.nEntryNameIndex = 7;
  doc.TrayEntryNameSetInfo_BCTaryEntryName.nValueTray = 9;
  // The child dialog holds copies of the in-tray and front-cover combos, both showing "none"
  // (their first entry); the back-cover combo is not copied.
  HWND child = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  for (int id : {kEntryPaperComboInTray, kEntryPaperComboFrontCover}) {
    HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 100, 80,
                                 child, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"none"));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
  }
  StoreMyTabEntryPapers(child, sheet.context());
  EXPECT_EQ(doc.TrayEntryNameSetInfo_InTaryEntryName.nEntryNameIndex, 0);
  EXPECT_EQ(doc.TrayEntryNameSetInfo_InTaryEntryName.nValueTray, 3);
  EXPECT_EQ(doc.TrayEntryNameSetInfo_FCTaryEntryName.nEntryNameIndex, 0);
  EXPECT_EQ(doc.TrayEntryNameSetInfo_FCTaryEntryName.nValueTray, 4);
  // What is not copied keeps its stored choice.
  EXPECT_EQ(doc.TrayEntryNameSetInfo_BCTaryEntryName.nEntryNameIndex, 7);
  EXPECT_EQ(doc.TrayEntryNameSetInfo_BCTaryEntryName.nValueTray, 9);
  StoreMyTabEntryPapers(nullptr, sheet.context());  // no child dialog: nothing to read
  DestroyWindow(child);
}

HWND MakeChild(const char16_t* cls, HWND parent, int id, int x, int y, int cx, int cy) {
  return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, x, y, cx, cy, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

int HelpIdAt(HWND dialog, HWND hit, POINT screen) {
  return GetDlgCtrlID(MyTabSettingHelpWindow(dialog, hit, screen));
}

TEST(MyTabHosting, SettingDialogHelpTakesTheControlUnderThePointInTheColumnFrameAndTab) {
  HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(dialog, nullptr);
  HWND tab = MakeChild(u"STATIC", dialog, 844, 0, 0, 300, 250);
  HWND frame = MakeChild(u"STATIC", dialog, 852, 10, 40, 280, 200);
  // Labels and lists moved into the frame (frame coordinates), one label left on the tab.
  MakeChild(u"STATIC", frame, 823, 5, 5, 100, 15);
  HWND left = MakeChild(u"LISTBOX", frame, 824, 5, 25, 100, 150);
  MakeChild(u"STATIC", frame, 825, 150, 5, 100, 15);
  MakeChild(u"STATIC", dialog, 846, 150, 15, 100, 15);
  HWND other = MakeChild(u"BUTTON", dialog, 827, 320, 50, 60, 20);
  HWND offeredFrame = MakeChild(u"STATIC", dialog, 851, 300, 100, 90, 150);
  MakeChild(u"LISTBOX", offeredFrame, 822, 4, 4, 82, 142);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  auto at = [&](int x, int y) { return POINT{origin.x + x, origin.y + y}; };
  struct Case {
    HWND hit;
    POINT point;
    int help;
  } cases[] = {
      {frame, at(20, 50), 823},      // the left label, drawn transparent over the frame
      {dialog, at(170, 50), 825},    // the right label, the click reaching the dialog
      {frame, at(30, 100), 824},     // the left list
      {frame, at(250, 200), 852},    // the frame where it holds nothing
      {tab, at(160, 20), 846},       // the tab, over a label
      {tab, at(5, 5), 844},          // the tab where no label lies
      {left, at(30, 100), 824},      // a list clicked itself
      {other, at(330, 55), 827},     // elsewhere the clicked control
      {frame, POINT{-1, -1}, 852},   // from the keyboard the focused window
      {offeredFrame, at(340, 150), 822},    // the frame of the offered groups gives their list
      {offeredFrame, at(301, 101), 822},    // also at its edge
      {offeredFrame, POINT{-1, -1}, 822},  // and from the keyboard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    EXPECT_EQ(HelpIdAt(dialog, c.hit, c.point), c.help);
  }
  DestroyWindow(dialog);
}

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The rectangle of the control in the client of the dialog, wherever its parent is.
RECT InDialog(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(MyTabHosting, SettingDialogHoldsItsListsInTheFramesAndStillHearsThem) {
  HMODULE templates = LoadLibraryW(u"QXVLIBWS.DLL");
  ASSERT_NE(templates, nullptr);
  DialogModelRecord model;
  UseDialogModel(model.record.get(), nullptr, templates);
  DocSheet sheet;
  // Where the shipped template places each control, shown without the dialog's procedure.
  const int moved[] = {822, 823, 824, 825, 826, 845, 846};
  HWND plain = CreateDialogParamW(templates, MAKEINTRESOURCEW(820), nullptr, PlainDialog, 0);
  ASSERT_NE(plain, nullptr);
  std::vector<RECT> placed;
  for (int id : moved) placed.push_back(InDialog(plain, GetDlgItem(plain, id)));
  DestroyWindow(plain);

  HWND dialog = CreateDialogParamW(templates, MAKEINTRESOURCEW(820), nullptr, MyTabSettingDlgProc,
                                   reinterpret_cast<LPARAM>(sheet.context()));
  ASSERT_NE(dialog, nullptr);
  HWND offeredFrame = GetDlgItem(dialog, 851), columnsFrame = GetDlgItem(dialog, 852);
  ASSERT_NE(offeredFrame, nullptr);
  ASSERT_NE(columnsFrame, nullptr);
  for (size_t i = 0; i < std::size(moved); ++i) {
    SCOPED_TRACE(moved[i]);
    HWND frame = moved[i] == 822 ? offeredFrame : columnsFrame;
    HWND control = GetDlgItem(frame, moved[i]);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetParent(control), frame);
    EXPECT_EQ(GetDlgItem(dialog, moved[i]), nullptr);
    const RECT now = InDialog(dialog, control);
    EXPECT_EQ(now.left, placed[i].left);
    EXPECT_EQ(now.top, placed[i].top);
    EXPECT_EQ(now.right, placed[i].right);
    EXPECT_EQ(now.bottom, placed[i].bottom);
  }
  HWND offered = GetDlgItem(offeredFrame, 822), left = GetDlgItem(columnsFrame, 824),
       right = GetDlgItem(columnsFrame, 826);
  const auto staticProc = static_cast<LONG_PTR>(GetClassLongPtrW(offeredFrame, GCLP_WNDPROC));
  EXPECT_NE(GetWindowLongPtrW(offeredFrame, GWLP_WNDPROC), staticProc);
  EXPECT_NE(GetWindowLongPtrW(columnsFrame, GWLP_WNDPROC), staticProc);
  // The keyboard still reaches the lists: after the page tabs comes the offered list, after the
  // My Tab tab the left column.
  EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, 843), FALSE), offered);
  EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, 844), FALSE), left);
  // The owner-drawn list was measured by the dialog through its frame.
  EXPECT_EQ(SendMessageW(offered, LB_GETITEMHEIGHT, 0, 0), 13);
  ASSERT_GE(SendMessageW(offered, LB_GETCOUNT, 0, 0), 2);

  // One group to each column; then choosing in one column clears the other's choice, which only
  // the forwarded selection change does.
  qxvui::SelectListItem(offered, 0);
  qxvui::Click(GetDlgItem(dialog, 827));
  qxvui::SelectListItem(offered, 1);
  qxvui::Click(GetDlgItem(dialog, 828));
  ASSERT_EQ(SendMessageW(left, LB_GETCOUNT, 0, 0), 1);
  ASSERT_EQ(SendMessageW(right, LB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(right, LB_GETCURSEL, 0, 0), 0);
  qxvui::SelectListItem(left, 0);
  EXPECT_EQ(SendMessageW(left, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(right, LB_GETCURSEL, 0, 0), -1);
  // Remove takes the chosen entry only.
  qxvui::Click(GetDlgItem(dialog, 829));
  EXPECT_EQ(SendMessageW(left, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(right, LB_GETCOUNT, 0, 0), 1);

  // Labels on the dialog and in the frame answer a hollow brush and a transparent background;
  // a list's colour question the dialog leaves open gets the frame's own answer.
  HDC dc = CreateCompatibleDC(nullptr);
  struct Colour {
    HWND to, from;
    UINT message;
    bool hollow;
  } colours[] = {
      {columnsFrame, GetDlgItem(columnsFrame, 823), WM_CTLCOLORSTATIC, true},
      {columnsFrame, GetDlgItem(columnsFrame, 846), WM_CTLCOLORSTATIC, true},
      {dialog, offeredFrame, WM_CTLCOLORSTATIC, true},
      {columnsFrame, left, WM_CTLCOLORLISTBOX, false},
  };
  for (const Colour& c : colours) {
    SCOPED_TRACE(GetDlgCtrlID(c.from));
    SetBkMode(dc, OPAQUE);
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(c.to, c.message, reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(c.from)));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush == GetStockObject(NULL_BRUSH), c.hollow);
    EXPECT_EQ(GetBkMode(dc) == TRANSPARENT, c.hollow);
  }

  // The arrow buttons draw themselves at the prepaint stage; the remove button is left to draw
  // its caption itself, and so is every later stage.
  struct Draw {
    int id;
    DWORD stage;
    LRESULT answer;
  } draws[] = {{830, CDDS_PREPAINT, CDRF_SKIPDEFAULT}, {827, CDDS_PREPAINT, CDRF_SKIPDEFAULT},
               {828, CDDS_PREPAINT, CDRF_SKIPDEFAULT}, {831, CDDS_PREPAINT, CDRF_SKIPDEFAULT},
               {838, CDDS_PREPAINT, CDRF_SKIPDEFAULT}, {829, CDDS_PREPAINT, CDRF_DODEFAULT},
               {830, CDDS_POSTPAINT, CDRF_DODEFAULT}};
  for (const Draw& d : draws) {
    SCOPED_TRACE(testing::Message() << d.id << " stage " << d.stage);
    NMCUSTOMDRAW draw{};
    draw.hdr.hwndFrom = GetDlgItem(dialog, d.id);
    draw.hdr.idFrom = static_cast<UINT_PTR>(d.id);
    draw.hdr.code = static_cast<UINT>(NM_CUSTOMDRAW);
    draw.dwDrawStage = d.stage;
    draw.hdc = dc;
    GetClientRect(draw.hdr.hwndFrom, &draw.rc);
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(d.id), reinterpret_cast<LPARAM>(&draw)), d.answer);
  }
  DeleteDC(dc);
  // Closing gives the frames their own procedure back.
  MyTabSettingDlgProc(dialog, WM_DESTROY, 0, 0);
  EXPECT_EQ(GetWindowLongPtrW(offeredFrame, GWLP_WNDPROC), staticProc);
  EXPECT_EQ(GetWindowLongPtrW(columnsFrame, GWLP_WNDPROC), staticProc);
  DestroyWindow(dialog);
  UseDialogModel(nullptr, nullptr, nullptr);
  FreeLibrary(templates);
}

}  // namespace
