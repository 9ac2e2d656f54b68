// The page frame's shared rules: caption fitting, the printer's web address, the e-mail check
// of the Other page, the version list, and the sheet's table of view controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commonpagehook.h"
#include "ddprocbind.h"
#include "droplisttips.h"
#include "mytabservices.h"
#include "otherpage.h"
#include "picturetext.h"
#include "printerview.h"
#include "summaryicons.h"
#include "sheetcorerecords.h"
#include "pagecontext.h"
#include "versioninfo.h"
#include "winnls.h"
#include "prsht.h"
#include "qxvres.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// Every character is ten pixels wide.
int TenEach(LPCWSTR, int length, void*) { return 10 * length; }
// A font that has no width at all.
int NoWidth(LPCWSTR, int, void*) { return 0; }

// TenEach makes widths countable: 90 pixels are nine characters. "Job...(&J)" has ten, but the "&"
// is not drawn and not counted, so it just fits. The full stops and the accelerator suffix stay
// even where they are wider than the room, as with "Staple(&S)" at 10 pixels.
TEST(CaptionFit, ShortensBeforeTheAcceleratorAndStopsWhenNothingIsLeft) {
  struct Case {
    const char16_t* caption;
    int width;
    const char16_t* shown;
    // Whether the call must report a change; a caption that fits is left as it was and gives
    // FALSE.
    bool changed;
  } cases[] = {
      {u"Collate", 70, u"Collate", false},                        // fits exactly
      {u"Collate", 60, u"Col...", true},                          // 3 kept + "..."
      {u"Job Offset(&J)", 90, u"Job...(&J)", true},               // "&" not counted: 3 + 3 + 3
      {u"Job Offset(&J)...", 90, u"Job...(&J)", true},           // a suffix followed by full stops
      {u"Staple(&S)", 10, u"...(&S)", true},                      // nothing left to drop: the loop ends
      {u"Staple", 0, u"...", true},
      {u"(&S)", 5, u"...(&S)", true},                             // only the suffix
      {u"", 0, u"", false},
  };
  for (const Case& c : cases) {
    // Zeroed first because copy() writes no terminator; at most 48 characters go in, so the last
    // one stays 0.
    WCHAR text[49] = {};
    std::u16string(c.caption).copy(text, 48);
    const std::string name(c.caption, c.caption + std::char_traits<char16_t>::length(c.caption));
    EXPECT_EQ(FitCaptionText(text, 49, c.width, TenEach, nullptr) != 0, c.changed) << name;
    EXPECT_EQ(std::u16string(text), std::u16string(c.shown)) << name;
  }
  // With a font of no width the text measures 0 and fits even a width of 0, so nothing is cut.
  WCHAR text[49] = u"Anything at all";
  EXPECT_FALSE(FitCaptionText(text, 49, 0, NoWidth, nullptr)) << "a text that measures nothing fits";
}

// A host name or IPv4 address goes into the URL as it is. An IPv6 address gets square brackets and
// loses its zone, so "fe80::1%12" becomes [fe80::1]. Characters that could add a path, a query, a
// user name or another argument make the whole address refused, as do empty name parts ("a..b")
// and a letter that is no hexadecimal digit ("fe80::g1").
TEST(PrinterWebAddress, TakesOnlyPlainHostsAndWrapsIPv6) {
  struct Case {
    const char* address;
    const char16_t* url;  // null: refused
  } cases[] = {
      {"192.168.1.20", u"http://192.168.1.20/"},
      {"printer-3.office.example", u"http://printer-3.office.example/"},
      {"fe80::1%12", u"http://[fe80::1]/"},
      {"2001:db8::20", u"http://[2001:db8::20]/"},
      {"", nullptr},
      {"host/../../etc/passwd", nullptr},
      {"host name", nullptr},
      {"user@host", nullptr},
      {"host\" --x", nullptr},
      {"file:///etc", nullptr},
      {"host?q=1", nullptr},
      {"..", nullptr},
      {"a..b", nullptr},
      {"fe80::g1", nullptr},
  };
  for (const Case& c : cases) {
    // Left unset on purpose of the check below: a refused address must still leave an empty string
    // in the buffer, not whatever was there.
    WCHAR url[96];
    const BOOL ok = BuildPrinterWebAddress(c.address, url, 96);
    EXPECT_EQ(ok != 0, c.url != nullptr) << c.address;
    EXPECT_EQ(std::u16string(url), std::u16string(c.url ? c.url : u"")) << c.address;
  }
}

// The empty text passes this check, though the page refuses it with a message of its own when
// notification is on. Otherwise exactly one "@" is needed, with at least one character on each
// side.
TEST(OtherPage, EmailAddressNeedsOneAtSignInsideAndNoDoubleByteCharacters) {
  struct Case {
    const char16_t* text;
    bool valid;
  } cases[] = {
      {u"", true},          {u"a@b", true},       {u"name.last@host.example", true},
      {u"@host", false},    {u"name@", false},    {u"a@b@c", false},
      {u"nobody", false},   {u"\u540d@host", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidEmailAddress(c.text) != 0, c.valid);
  EXPECT_TRUE(IsValidEmailAddress(u"ren\u00e9@host")) << "a single-byte letter of the code page";
  // In a double-byte code page the same letters are two bytes each.
  QxvSetAnsiCodePage(932);
  EXPECT_FALSE(IsValidEmailAddress(u"\u540d@host"));
  EXPECT_TRUE(IsValidEmailAddress(u"name@host"));
  QxvSetAnsiCodePage(0);
}

// The labels come from the string table by key, the versions from the library itself. The row for
// Version_Sub keeps an empty text, so its line must begin with the tab and still line up with the
// other two.
TEST(VersionInfo, TheListHasThreeLinesAndAnEmptyLabelStartsWithTheTab) {
  // The builder is given no row count; the fourth row stays all zero behind the three that are
  // filled.
  DispStringRow table[4] = {};
  const char* keys[] = {"Version_Core", "Version_Sub", "Version_QDT"};
  for (int i = 0; i < 3; ++i) {
    table[i].ids[0] = -1;
    std::strcpy(table[i].key, keys[i]);
  }
  std::u16string(u"Core").copy(table[0].text, 47);
  std::u16string(u"Package").copy(table[2].text, 47);
  int tab = 0;
  const std::u16string list = BuildVersionList(table, &tab);
  // The longest label, "Package", has 7 characters: 4 for each and 4 more make a tab stop of 32.
  EXPECT_EQ(tab, 4 * 7 + 4);
  const size_t first = list.find(u"\r\n"), second = list.find(u"\r\n", first + 2);
  ASSERT_NE(second, std::u16string::npos) << std::string(list.begin(), list.end());
  // Two line breaks for three lines: the last line has none after it.
  EXPECT_EQ(list.find(u"\r\n", second + 2), std::u16string::npos);
  EXPECT_EQ(list.substr(0, first), u"Core\t: 2.05.59-0.04");
  EXPECT_EQ(list.substr(first + 2, second - first - 2), u"\t: 1.0.0");
  // Ten characters are the label, the tab and the colon with its space. The version behind them is
  // not compared here.
  EXPECT_EQ(list.substr(second + 2, 10), u"Package\t: ");
}

// ---- the sheet's view controls ----

// A page of one owner-drawn view control (1235) in a template built here.
std::vector<WORD> PageTemplate() {
  // A dialog template in memory is a run of WORDs: the head, its three variable fields, then the
  // items. Building it here means the test needs no resource file.
  std::vector<WORD> t;
  // Appends a structure word by word, so its size must be even.
  auto put = [&](const void* p, size_t n) {
    const WORD* w = static_cast<const WORD*>(p);
    t.insert(t.end(), w, w + n / 2);
  };
  DLGTEMPLATE head{};
  head.style = WS_POPUP;
  // Must match the number of items appended below, here one.
  head.cdit = 1;
  head.cx = 200;
  head.cy = 120;
  put(&head, sizeof head);
  t.insert(t.end(), {0, 0, 0});  // menu, class, title
  // An item has to start on a 4-byte boundary, so the count of words before it must be even. A
  // head of 18 bytes is 9 words, and with the three fields 12, which needs no filler.
  if (t.size() % 2) t.push_back(0);
  DLGITEMTEMPLATE item{};
  item.style = WS_CHILD | WS_VISIBLE | SS_OWNERDRAW;
  item.x = 10;
  item.y = 10;
  item.cx = 80;
  item.cy = 60;
  item.id = 1235;
  put(&item, sizeof item);
  t.insert(t.end(), {0xFFFF, 0x0082, 0, 0});  // a static, no title, no creation data
  return t;
}

// Keeps the creation parameter, the property page context, in DWLP_USER, and leaves all other
// messages to the dialog manager.
INT_PTR CALLBACK StorePage(HWND d, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) SetWindowLongPtrW(d, DWLP_USER, l);
  return m == WM_INITDIALOG;
}

// The table of view controls has a fixed size, so an entry left behind by a destroyed page would
// use it up after some rounds, and later pages would no longer scroll. Each round therefore
// registers one control, scrolls it, destroys the page and looks for an empty table.
TEST(ViewControls, APageThatGoesLeavesTheTableAndEveryNewPageStillScrolls) {
  auto doc = std::make_unique<SheetDataDocument>();
  std::memset(doc.get(), 0, sizeof *doc);
  // The document is made by hand instead of by opening a sheet, so the marks of a built document
  // sheet are set here.
  doc->bBuilt = 1;
  doc->bKind = kSheetKindDocument;
  PROPSHEETPAGEW context{};
  // Page code gets from the property page context to the sheet's state through this pointer.
  context.lParam = reinterpret_cast<LPARAM>(doc.get());
  SheetViewState& view = doc->uiState.state.view;
  view.bAddressLoaded = 1;  // no printer to ask
  view.bPrinterView = 1;
  const std::vector<WORD> page = PageTemplate();
  // My Tab rebuilds its hosted pages; far more pages than the table holds come and go.
  for (int round = 0; round < 40; ++round) {
    HWND window = CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(page.data()), nullptr,
                                             StorePage, reinterpret_cast<LPARAM>(&context));
    ASSERT_NE(window, nullptr);
    // StorePage does not call the hook, so the test does, with the same context as the dialog got;
    // this enters control 1235 in the table.
    CommonPageHook(187, window, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&context));
    ASSERT_EQ(view.nControls, 1) << "round " << round;
    HWND control = GetDlgItem(window, 1235);
    const int before = view.nScrollX;
    // One line to the right moves the picture by 10. SB_LEFT then takes it back to 0, so every
    // round starts from the same position.
    SendMessageW(control, WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(view.nScrollX, before + 10) << "round " << round;
    SendMessageW(control, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(view.nScrollX, 0) << "round " << round;
    // Only the window is destroyed and no clean-up function is called: the table must notice by
    // itself, and its first slot must be null again.
    DestroyWindow(window);
    EXPECT_EQ(view.nControls, 0) << "round " << round;
    EXPECT_EQ(view.controls[0].control, nullptr);
  }
}

// The device library's dialog hook runs before the page: a message it claims gets its answer
// and the page does nothing with it (the stand-in library claims a click of 2261 on page 187).
TEST(PageFrame, AMessageTheDeviceLibraryClaimsNeverReachesThePage) {
  namespace fs = std::filesystem;
  const char* root = std::getenv("QXV_ROOT");
  const char* bin = std::getenv("QXV_BIN_DIR");
  const fs::path dir = fs::path(root ? root : "/tmp") / "claiming-device-library";
  // What an earlier run left has to go, since copy_file fails when its target exists.
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(bin ? bin : ".") / "uiprc_standin_ddproc.so", dir / "QXVDDPRC.so");
  fs::copy_file(fs::path(bin ? bin : ".") / "uiprc_standin_ddproc.so", dir / "anchor.so");
  // The name ends in .dll although the file on disk is anchor.so; LoadLibraryW finds it all the
  // same.
  HMODULE anchor = LoadLibraryW(Utf8ToUtf16((dir / "anchor.dll").string()).c_str());
  ASSERT_NE(anchor, nullptr);
  BindDDProcLibrary(anchor);
  // Without a bound dialog procedure nothing could claim the click, and the test would prove
  // nothing.
  ASSERT_NE(DDProc().DDProc_DlgProc, nullptr);

  auto doc = std::make_unique<SheetDataDocument>();
  std::memset(doc.get(), 0, sizeof *doc);
  auto block = std::make_unique<DocDMode>();
  std::memset(block.get(), 0, sizeof *block);
  // Starts at 1 while the check box below is created unticked. Had the page handled the click, it
  // would have stored 0, so a 1 at the end shows that it did not.
  block->bPPTRmvWhiteBkg = 1;
  sheetcore::UIPSParam param{};
  param.pOEMDM = block.get();
  doc->bBuilt = 1;
  doc->bKind = kSheetKindDocument;
  // The sheet only points to the parameter block, and that one to the DEVMODE part; both must live
  // until the page procedure has been called.
  doc->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&param);
  PROPSHEETPAGEW context{};
  context.lParam = reinterpret_cast<LPARAM>(doc.get());
  HWND page = CreateWindowExW(0, u"STATIC", u"page", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  // For a child window the menu argument carries the control's ID.
  HWND check = CreateWindowExW(0, u"BUTTON", u"Overlay", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 100, 20, page,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(2261)), nullptr, nullptr);
  // The page is a plain window, not a dialog, so the context is put by hand where the page
  // procedure looks for it.
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(&context));
  const INT_PTR answer =
      Prc_DocOtherProc(page, WM_COMMAND, MAKEWPARAM(2261, BN_CLICKED), reinterpret_cast<LPARAM>(check));
  EXPECT_EQ(answer, 14) << "the device library's answer";
  EXPECT_EQ(block->bPPTRmvWhiteBkg, 1) << "the page did not store the unticked check";
  DestroyWindow(page);
  UnbindDDProcLibrary();
  FreeLibrary(anchor);
}

// The drop-list item tips go on the page's combos that have them, and only on those; a window
// with none of them leaves the sheet's list as it was.
TEST(MyTabServices, ComboTipsGoOnTheCombosWithTipsOnly) {
  auto doc = std::make_unique<SheetDataDocument>();
  std::memset(doc.get(), 0, sizeof *doc);
  doc->bBuilt = 1;
  doc->bKind = kSheetKindDocument;
  PROPSHEETPAGEW context{};
  context.lParam = reinterpret_cast<LPARAM>(doc.get());
  HWND page = CreateWindowExW(0, u"STATIC", u"page", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExW(0, u"STATIC", u"other", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  for (int id : {1138, 1286, 1290})
    CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 80, page,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 80, other,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(1290)), nullptr, nullptr);
  auto procOf = [&](int id) { return GetWindowLongPtrW(GetDlgItem(page, id), GWLP_WNDPROC); };
  // Read before the first installation, as these are the procedures the restore must bring back.
  const LONG_PTR before[] = {procOf(1138), procOf(1286), procOf(1290)};
  EXPECT_EQ(InstallPageComboTips(page, &context), 2);
  EXPECT_NE(procOf(1138), before[0]);
  EXPECT_NE(procOf(1286), before[1]);
  EXPECT_EQ(procOf(1290), before[2]) << "a combo without item tips keeps its procedure";
  const ComboSubclassList& list = doc->uiState.state.comboSubclass;
  EXPECT_EQ(list.nCount, 2);
  // This window has a single combo, and that one without tips: the call reports 0 and must not
  // clear the two entries of the first page.
  EXPECT_EQ(InstallPageComboTips(other, &context), 0);
  EXPECT_EQ(list.nCount, 2) << "the page's list stays";
  // A second installation that saved the current procedure as the old one would save the tips'
  // own. The restore below would then not lead back to the procedures noted at the start.
  EXPECT_EQ(InstallPageComboTips(page, &context), 2) << "installed again, not twice over";
  // The restore gets nothing but the context and the page, so it works from the sheet's list; that
  // is why the list is cleared after it and not before.
  RestoreSheetComboSubclasses(&context, page);
  EXPECT_EQ(procOf(1138), before[0]);
  EXPECT_EQ(procOf(1286), before[1]);
  ClearSheetComboSubclassList(&context);
  DestroyWindow(page);
  DestroyWindow(other);
}

}  // namespace

namespace {

// The window that received PSM_CHANGED and the page named in its wParam.
struct ChangedRecord {
  HWND to;
  WPARAM page;
};
// A global because the window procedure has no other way to the test's data; it is emptied before
// each case.
std::vector<ChangedRecord> g_changed;

// All three windows of the test use this procedure, so a message sent to the wrong one is recorded
// as well and not lost.
LRESULT CALLBACK RecordChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) g_changed.push_back({window, wParam});
  return DefWindowProcW(window, message, wParam, lParam);
}

// The windows are nested: the sheet holds the page, and the page holds the child. In the third
// case the child's parent is the My Tab page, yet the message must go past it to the sheet and
// name the page, not the child, because the sheet knows only its own pages.
TEST(MyTabServices, ChangesReachTheRootSheetNamingTheMyTabPageOnlyWhileTheTagIsSet) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = RecordChanged;
  cls.lpszClassName = u"QxvChangedRecorder";
  RegisterClassW(&cls);
  HWND sheet = CreateWindowExW(0, cls.lpszClassName, u"sheet", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  HWND page = CreateWindowExW(0, cls.lpszClassName, u"page", WS_CHILD, 0, 0, 200, 100, sheet, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, cls.lpszClassName, u"child", WS_CHILD, 0, 0, 100, 50, page, nullptr, nullptr, nullptr);
  ASSERT_TRUE(sheet && page && child);
  auto doc = std::make_unique<SheetDataDocument>();
  std::memset(doc.get(), 0, sizeof *doc);
  doc->bBuilt = 1;
  doc->bKind = kSheetKindDocument;
  PROPSHEETPAGEW context{};
  context.lParam = reinterpret_cast<LPARAM>(doc.get());
  MyTabContext mytab{};
  struct Case {
    MyTabContext* record;
    bool tagged;
    HWND window;
    HWND to;
    // The window the message must name as changed.
    HWND named;
  } cases[] = {
      {nullptr, false, page, sheet, page},  // no My Tab at all: the page's own sheet
      {&mytab, false, page, sheet, page},   // My Tab exists but is not the active page
      {&mytab, true, child, sheet, page},   // hosted: the root sheet, naming the My Tab page
  };
  for (const Case& c : cases) {
    doc->uiState.state.pMyTab = c.record;
    // The tag is four bytes compared with kMyTabTag, and four zeros stand for a My Tab that is not
    // active. In the first case the sheet has no record, so this has no effect there.
    std::memcpy(mytab.tag, c.tagged ? kMyTabTag : (const BYTE*)"\0\0\0\0", 4);
    g_changed.clear();
    EXPECT_EQ(IsPageHostedOnMyTab(&context) != 0, c.tagged);
    NotifyPageChanged(c.window, &context);
    // No message loop runs, so the notification must have been sent, not posted, and exactly once.
    // The test stops here otherwise, as the next lines read the first entry.
    ASSERT_EQ(g_changed.size(), 1u);
    EXPECT_EQ(g_changed[0].to, c.to);
    EXPECT_EQ(g_changed[0].page, reinterpret_cast<WPARAM>(c.named));
  }
  // Destroys the page and the child with it.
  DestroyWindow(sheet);
}

}  // namespace

namespace {

// The fraction has as many digits as the divisor has zeros, less the zeros at its end: 1201/100 is
// 12.01, 1250/100 is 12.5 and 2100/10 is 210. Zeros after the point are kept, so 5/1000 is 0.005.
// A divisor of 0 or below gives the first number alone, and -5/10 keeps its sign although its
// whole part is 0.
TEST(PictureText, RatiosAsDecimalsWithoutARunTimeFormat) {
  struct Case {
    LONG a, b;
    const char16_t* text;
  } cases[] = {
      {2100, 10, u"210"},   {2105, 10, u"210.5"}, {85, 10, u"8.5"},     {1201, 100, u"12.01"},
      {1250, 100, u"12.5"}, {5, 1000, u"0.005"},  {7, 1, u"7"},         {7, 0, u"7"},  // no divisor
      {7, -3, u"7"},        {-5, 10, u"-0.5"},
  };
  for (const Case& c : cases) {
    WCHAR text[32];
    FormatRatioAsDecimal(c.a, c.b, text, 32);
    EXPECT_EQ(std::u16string(text), std::u16string(c.text)) << c.a << "/" << c.b;
  }
  // Room for three characters and the terminator, so "210.5" loses its point and last digit.
  WCHAR small[4];
  FormatRatioAsDecimal(2105, 10, small, 4);
  EXPECT_EQ(std::u16string(small), u"210") << "cut to the destination";
}

// The full stops take 30 of the 100 pixels, which leaves 70 for seven characters: "A4 (210".
// Unlike FitCaptionText, which leaves an empty caption alone, this function turns an empty text
// into "...".
TEST(PictureText, CaptionsCutToTheirRoomAndTextsWithoutWidthGiveTheFullStops) {
  struct Case {
    const char16_t* text;
    // This value decides, not a new measurement: "Letter" would measure 60 with TenEach and fit,
    // but with 0 passed in it becomes "...".
    int width;      // as measured by the caller
    int available;  // pixels
    const char16_t* shown;
  } cases[] = {
      {u"A4 (210x297mm)", 140, 100, u"A4 (210..."},  // 7 x 10 + 30 for the full stops
      {u"A4 (210x297mm)", 140, 30, u"..."},          // room for the full stops only
      {u"A4 (210x297mm)", 140, 10, u"..."},          // not even that
      {u"", 0, 100, u"..."},                         // an empty text
      {u"Letter", 0, 100, u"..."},                   // a text that measures nothing
  };
  for (const Case& c : cases) {
    WCHAR text[64] = {};
    std::u16string(c.text).copy(text, 63);
    FitTextWithEllipsisBy(TenEach, nullptr, text, 64, c.width, c.available);
    EXPECT_EQ(std::u16string(text), std::u16string(c.shown));
  }
}

}  // namespace

namespace {

// Each case sets the paper path in the DEVMODE and checks the complete groups of flags, so that a
// flag set in addition to the right one is found too.
TEST(PrinterViewRequest, TheDocumentsPaperPathReachesItsFlags) {
  auto doc = std::make_unique<SheetDataDocument>();
  std::memset(doc.get(), 0, sizeof *doc);
  doc->bBuilt = 1;
  doc->bKind = kSheetKindDocument;
  auto block = std::make_unique<DocDMode>();
  std::memset(block.get(), 0, sizeof *block);
  sheetcore::UIPSParam param{};
  param.pOEMDM = block.get();
  doc->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&param);
  PROPSHEETPAGEW context{};
  context.lParam = reinterpret_cast<LPARAM>(doc.get());
  auto record = std::make_unique<FeatureRecord>();
  // The list has no count; the third row stays all zero behind the two trays. Source 9 matches
  // neither value, so the key stays empty in that case.
  OptionRowS256 trays[3] = {};
  std::strcpy(trays[0].head.key, "Tray1");
  trays[0].head.value = 7;
  std::strcpy(trays[1].head.key, "Tray2");
  trays[1].head.value = 8;
  record->InTrayList = trays;
  struct Case {
    // Bin 258 sets flag 0, 271 flag 1 and 282 flag 12, while 257 sets none.
    int16_t source, bin;
    BYTE folding, mode, frontCover;
    int16_t frontTray;
    const char* key;
    int binFlag;                  // index of the output-bin flag set, -1 none
    // Gives the address of the flag inside the request at hand, since every case builds a new one.
    const int32_t* (*foldFlag)(const PrinterViewRequest&);  // the folding flag that must be 1
    int insert;                   // index of the insert-tray flag set, -1 none
  } cases[] = {
      {8, 271, 0, 0, 0, 0, "Tray2", 1, nullptr, -1},
      {7, 282, 1, 13, 0, 0, "Tray1", 12, [](const PrinterViewRequest& r) { return &r.foldingMode15_13_14[1]; }, -1},
      {9, 257, 1, 7, 1, 1003, "", -1, [](const PrinterViewRequest& r) { return &r.foldingMode7To12[0]; }, 2},
      {7, 258, 1, 16, 1, 999, "Tray1", 0, nullptr, -1},  // a mode outside 1-15, a tray no insert uses
  };
  for (const Case& c : cases) {
    block->nDefaultSource = c.source;
    block->nOutBin = c.bin;
    block->bFolding = c.folding;
    block->nFoldingMode = c.mode;
    block->CoverMFP_bPIFCover = c.frontCover;
    block->CoverMFP_nPIFCoverTray = c.frontTray;
    PrinterViewRequest r;
    BuildPrinterViewRequest(&context, record.get(), nullptr, TRUE, &r);
    SCOPED_TRACE(c.bin);
    EXPECT_EQ(r.bDocumentSettings, 1);
    EXPECT_STREQ(r.szPaperSourceKey, c.key);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(r.outputBin[i], i == c.binFlag ? 1 : 0) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.insertTray[i], i == c.insert ? 1 : 0) << i;
    // All 15 folding flags from four arrays, compared by address with the expected one. At most
    // one may be 1, and with a null expectation none.
    const int32_t* folds[] = {&r.foldingMode3To6[0], &r.foldingMode3To6[1], &r.foldingMode3To6[2],
                              &r.foldingMode3To6[3], &r.foldingMode15_13_14[0], &r.foldingMode15_13_14[1],
                              &r.foldingMode15_13_14[2], &r.foldingMode1_2[0], &r.foldingMode1_2[1],
                              &r.foldingMode7To12[0], &r.foldingMode7To12[1], &r.foldingMode7To12[2],
                              &r.foldingMode7To12[3], &r.foldingMode7To12[4], &r.foldingMode7To12[5]};
    const int32_t* expected = c.foldFlag ? c.foldFlag(r) : nullptr;
    for (const int32_t* f : folds) EXPECT_EQ(*f, f == expected ? 1 : 0);
    // Handed on as set even if the mode is out of range: the last case folds with mode 16 and has
    // no folding flag.
    EXPECT_EQ(r.bFolding, c.folding);
  }
  // A printer sheet: only the kind and the two pointers.
  PrinterViewRequest printer;
  // The DEVMODE still holds source 7 from the last case, which would give "Tray1"; the empty key
  // shows that a printer sheet does not look at it.
  BuildPrinterViewRequest(&context, record.get(), nullptr, FALSE, &printer);
  EXPECT_EQ(printer.bDocumentSettings, 0);
  EXPECT_STREQ(printer.szPaperSourceKey, "");
  EXPECT_EQ(printer.outputBin[12], 0);
}

}  // namespace

namespace {

// One cell of the summary with the settings that fill it. The function gets a zeroed DEVMODE part
// and an empty feature record and sets only what the case is about.
struct IconCase {
  const char* name;
  SummaryCell cell;
  std::function<void(DocDMode&, FeatureRecord&)> set;
  std::vector<int> images;  // the layers' images, bottom first
  std::vector<int> tips;
};

// The record says what the model offers and the DEVMODE part what the user chose; several cases
// set both, such as tandem. Pictures and tooltip lines are compared as whole lists, so order and
// number count as well.
TEST(SummaryIcons, TheSettingsChooseThePicturesAndTheTooltipLines) {
  const IconCase cases[] = {
      {"output method 5", SummaryCell::OutputMethod, [](DocDMode& d, FeatureRecord&) { d.nOutputMethod = 5; }, {803}, {1}},
      {"tandem", SummaryCell::OutputMethod,
       [](DocDMode& d, FeatureRecord& r) {
         d.nOutputMethod = 5;
         r.Tandem = 1;
         d.bTandem = 1;
       },
       {813, 803}, {1, 7}},
      {"method 3", SummaryCell::OutputMethod, [](DocDMode& d, FeatureRecord&) { d.nOutputMethod = 3; }, {803, 811}, {4}},
      {"fold 15 trimmed", SummaryCell::Folding,
       [](DocDMode& d, FeatureRecord& r) {
         r.Folding = r.Trim = r.CenterStaple = 1;
         d.bFolding = d.bTrim = 1;
         d.nFoldingMode = 15;
       },
       {855}, {66, 80, 91}},
      {"fold outside the modes", SummaryCell::Folding,
       [](DocDMode& d, FeatureRecord& r) {
         // Mode 40 is not one of the folding modes, yet folding is on, so the cell still shows a
         // picture and a line.
         r.Folding = 1;
         d.bFolding = 1;
         d.nFoldingMode = 40;
       },
       {845}, {51}},
      {"centre staple and trim, no fold", SummaryCell::Folding,
       [](DocDMode& d, FeatureRecord& r) {
         r.CenterStaple = r.Trim = 1;
         d.bCenterStapleFold = d.bTrim = 1;
       },
       {839}, {81, 91}},
      {"front cover 2 and back insert", SummaryCell::Covers,
       [](DocDMode& d, FeatureRecord& r) {
         r.PICover = 1;
         d.bFrontCover = 1;
         d.nFrontCoverMode = 2;
         d.CoverMFP_bPIBCover = 1;
       },
       {881, 873, 879}, {106, 108, 113, 116}},
      {"perfect binding, cover 1", SummaryCell::PerfectBinding,
       [](DocDMode& d, FeatureRecord&) {
         d.bPerfectBinding = 1;
         d.nCoverMode = 1;
       },
       {11165}, {261}},
      {"perfect binding, cover 3", SummaryCell::PerfectBinding,
       [](DocDMode& d, FeatureRecord&) {
         // Cover 3 has another picture than cover 1 but the same tooltip line. With cover 0 in the
         // next case there is no picture, and the line is 0.
         d.bPerfectBinding = 1;
         d.nCoverMode = 3;
       },
       {11164}, {261}},
      {"perfect binding, cover 0", SummaryCell::PerfectBinding, [](DocDMode& d, FeatureRecord&) { d.bPerfectBinding = 1; },
       {}, {0}},
      {"copy protect type 2, operation 5", SummaryCell::CopyProtect,
       [](DocDMode& d, FeatureRecord& r) {
         // Copy protection is switched on here, but this type and operation together have no
         // picture; the only line is 0.
         r.CopyProtect_DlgType = 2;
         d.bCopyProtect = 1;
         d.nCSE_CopyProtectOp = 5;
       },
       {}, {0}},
      {"watermark with its background", SummaryCell::OverlayOrWatermark,
       [](DocDMode& d, FeatureRecord&) {
         d.bWmk = 1;
         d.WmkInfo_bBkGrnd = 1;
       },
       {909}, {151}},
      {"watermark in a booklet", SummaryCell::OverlayOrWatermark,
       [](DocDMode& d, FeatureRecord& r) {
         // The booklet picture and line differ from those of a watermark with its background,
         // though both cases switch the same watermark on.
         d.bWmk = 1;
         r.BookletPrint = 1;
         d.nDuplex = 3;
       },
       {907}, {150}},
      {"date and page stamps, type 3 without numbering", SummaryCell::DateStamps,
       [](DocDMode& d, FeatureRecord& r) {
         r.DateTimePage_DlgType = 3;
         d.DateTimePageNo_bDateTime = d.DateTimePageNo_bPageNo = 1;
       },
       {11128}, {334}},
      {"crop marks", SummaryCell::CropMarks, [](DocDMode& d, FeatureRecord&) { d.bCropMark = 1; }, {11172}, {340}},
  };
  for (const IconCase& c : cases) {
    // New objects for every case, so no setting of one case reaches the next.
    auto doc = std::make_unique<DocDMode>();
    auto record = std::make_unique<FeatureRecord>();
    std::memset(doc.get(), 0, sizeof *doc);
    c.set(*doc, *record);
    const SummaryIcon icon = ChooseSummaryIcon(c.cell, *doc, *record, nullptr, nullptr);
    std::vector<int> images, tips(icon.tips, icon.tips + icon.tipCount);
    // Only the first layerCount layers count, and they are read from the bottom up.
    for (int i = 0; i < icon.layerCount; ++i) images.push_back(icon.layers[i].image);
    EXPECT_EQ(images, c.images) << c.name;
    EXPECT_EQ(tips, c.tips) << c.name;
  }
}

// The numbers fit a border of 3 pixels, five columns and three rows: (206 - 6) / 5 is 40 and (96 -
// 6) / 3 is 30. A panel 40 pixels high leaves 34 for its rows, 11 each after rounding down.
TEST(SummaryIcons, TheGridAndTheCellsTheModelShows) {
  const RECT panel{0, 0, 206, 96};
  const RECT cell = SummaryCellRect(panel, 2, 4);
  EXPECT_EQ(cell.left, 3 + 4 * 40);
  EXPECT_EQ(cell.top, 3 + 2 * 30);
  EXPECT_EQ(cell.right - cell.left, 40);
  EXPECT_EQ(cell.bottom - cell.top, 30);
  EXPECT_EQ(SummaryCellRect(RECT{0, 0, 206, 40}, 0, 0).bottom, 3 + 11) << "a 40-pixel panel has 11-pixel rows";
  // An empty record stands for a model without options: the covers cell is shown even so, the
  // folding cell is not. Centre stapling alone is enough to show the folding cell, and it leaves
  // the copy protection cell hidden.
  auto record = std::make_unique<FeatureRecord>();
  EXPECT_TRUE(IsSummaryCellShown(SummaryCell::Covers, *record));
  EXPECT_FALSE(IsSummaryCellShown(SummaryCell::Folding, *record));
  record->CenterStaple = 1;
  EXPECT_TRUE(IsSummaryCellShown(SummaryCell::Folding, *record));
  EXPECT_FALSE(IsSummaryCellShown(SummaryCell::CopyProtect, *record));
}

}  // namespace
