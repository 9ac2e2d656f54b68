// What the user sees of the shipped rules: the shipped model's feature record, messages and
// device options, the full control table's items and the shipped rule file, run through
// DoConstraints by the test page as a page runs it, with this library's icon and hint tables.
// One case per kind of rule effect: a restriction's warning, a lock, a hint, an icon with its
// forced change, a forced change asked about, the per-page re-check; each checked on the box
// (text, caption, icon), the controls, the icon and hint texts and the private block's fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "collectedtext.h"
#include "deviceoptions.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "featuretablewalkitems.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "messagetables.h"
#include "perpageslots.h"
#include "qxvui.h"
#include "testsupport.h"
#include "walkfixture.h"
#include "walkicons.h"
#include "walkitems.h"
#include "winmodule.h"
#include "winuser.h"
#include "wstr.h"

namespace {

std::u16string BinPath(const char* name) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return Utf8ToUtf16(std::string(bin ? bin : ".") + "/" + name);
}

// A sheet of the walk whose page context is a real document sheet of this library.
class ContextSheet : public TestSheet {
 public:
  ::PageContext* context = nullptr;
  void* PageContext() override { return context; }
  // Not a driver-core sheet whose application arranges booklets itself.
  BOOL CoreOptItem419NotOne() override { return TRUE; }
};

// Page ids of the shipped control table: the basic, layout and finishing pages.
constexpr LONG kBasicPage = 100;
constexpr LONG kLayoutPage = 101;
constexpr LONG kFinishingPage = 110;

struct ShippedView : ::testing::Test {
  static void SetUpTestSuite() {
    templates = LoadLibraryW(u"QXVLIBWS.DLL");
    DriverDataFile* model = OpenDriverDataFileW(BinPath("QXVDDPRC.QDT").c_str());
    ASSERT_NE(model, nullptr);
    record = LoadFeatureRecord(model);
    ASSERT_NE(record, nullptr);
    static DevOption defaults{};
    options = LoadDeviceOptionTable(model, record, &defaults);
    CloseDriverDataFile(model);
    DriverDataFile* ruleFile = OpenDriverDataFileW(BinPath("QXVPSUIP.QDT").c_str());
    ASSERT_NE(ruleFile, nullptr);
    ASSERT_TRUE(LoadConstraintRulesFromFile(ruleFile, &rules.table));
    CloseDriverDataFile(ruleFile);
    table = BuildFeatureItemTable({FeatureControlTable, record, options, nullptr});
    ASSERT_NE(table, nullptr);
    items = new FeatureTableWalkItems(table, record, options);
    ASSERT_TRUE(BuildRuleItemIndex(&rules.index, &rules.table, items));
  }
  static void TearDownTestSuite() {
    delete items;
    FreeFeatureItemTable(table);
    FreeDeviceOptionTable(const_cast<DeviceOptionTable*>(options));
    FreeFeatureRecord(record);
  }
  void SetUp() override {
    ASSERT_NE(templates, nullptr);
    // The shipped message tables, read again for every case (other suites write their own).
    ClearMessageTables();
    DriverDataFile* model = OpenDriverDataFileW(BinPath("QXVDDPRC.QDT").c_str());
    ASSERT_NE(model, nullptr);
    LoadAllMessageTables(model);
    CloseDriverDataFile(model);
    InstallInfoIconTables();
    AllocateHintMessageBlocks();
    UseDialogModel(record, TestModule(), TestModule());
    sheet.context = docSheet.context();
    sheet.dev.nDisplayConstMsg = 1;
    host.sheet = &sheet;
    host.items = items;
    host.rules = &rules;
    host.record = record;
    SetWalkHost(&host);
  }
  void TearDown() override {
    if (page) DestroyWindow(page);
    SetWalkHost(nullptr);
    UseDialogModel(nullptr, nullptr, nullptr);
    ClearComboItemTipTexts();
  }

  HWND Open(LONG pageId = kBasicPage) {
    host.dialog = nullptr;  // the new page is the sheet's
    page = OpenTestPage(templates, &host, &log, TEST_PAGE_TEMPLATE, pageId);
    return page;
  }
  // An entry of a message table as a box shows it.
  static std::u16string Entry(HGLOBAL table, int n) {
    WCHAR text[MESSAGE_TABLE_STRIDE];
    CollectedText::ReadEntry(table, n, text);
    UnescapeNewlines(text);
    return text;
  }
  static std::u16string Tip(int n) {
    WCHAR text[MESSAGE_TABLE_STRIDE];
    CollectedText::ReadEntry(GetToolChipStrTable(), n, text);
    return text;
  }
  static const qxvui::Event* LastBox(const qxvui::Script& s) {
    const qxvui::Event* last = nullptr;
    for (const auto& e : s.Events())
      if (e.kind == qxvui::Event::MessageBox) last = &e;
    return last;
  }
  static const OptionEntry* Option(LPCWSTR feature, LPCSTR option) { return FindOptionEntry(table, feature, option); }
  static LONG ValueOf(LPCWSTR feature, LPCSTR option) {
    const OptionEntry* e = Option(feature, option);
    return e ? e->value : -1;
  }
  std::u16string SelectedText(int combo) {
    HWND c = GetDlgItem(page, combo);
    LRESULT sel = SendMessageW(c, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR) return u"";
    WCHAR text[64] = {};
    SendMessageW(c, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text));
    return text;
  }
  static InfoIconEntry* Icon(LONG id) { return FindInfoIconRow(GetInfoIconTable(), id); }
  static bool IconSays(LONG id, int tip) {
    InfoIconEntry* row = Icon(id);
    return row && row->shown && std::u16string(row->text).find(Tip(tip)) != std::u16string::npos;
  }
  // The hint as the page shows it: the hint control's text, none while the control is folded
  // to zero size.
  std::u16string HintText() {
    DispHintControl(page, docSheet.context(), static_cast<LONG>(GetWindowLongPtrW(page, GWLP_ID)));
    RECT r{};
    GetWindowRect(GetDlgItem(page, HINT_CONTROL), &r);
    if (r.right <= r.left || r.bottom <= r.top) return u"";
    WCHAR text[HINT_TEXT_CHARS] = {};
    GetDlgItemTextW(page, HINT_CONTROL, text, HINT_TEXT_CHARS);
    return text;
  }
  std::u16string DropListTip(int combo, LPCWSTR feature, LPCSTR option) {
    LPWSTR tip = FindComboItemTipText(combo, ValueOf(feature, option));
    return tip ? std::u16string(tip) : u"<none>";
  }

  static HMODULE templates;
  static FeatureRecord* record;
  static const DeviceOptionTable* options;
  static FeatureItemTable* table;
  static FeatureTableWalkItems* items;
  static TestRules rules;
  DocumentSheet docSheet;
  ContextSheet sheet;
  TestHost host;
  PageLog log;
  HWND page = nullptr;
};
HMODULE ShippedView::templates = nullptr;
FeatureRecord* ShippedView::record = nullptr;
const DeviceOptionTable* ShippedView::options = nullptr;
FeatureItemTable* ShippedView::table = nullptr;
FeatureTableWalkItems* ShippedView::items = nullptr;
TestRules ShippedView::rules;

// A restriction with its warning: SRA3 is greyed while tray 1 feeds, picking it anyway shows
// the warning and the page puts the old paper back; the greyed entry's drop-list tip says why,
// once, however many runs there are, and goes when the restriction goes.
TEST_F(ShippedView, GreyedPaperPickedAnywayIsWarnedAndPutBack) {
  sheet.doc.nDefaultSource = static_cast<int16_t>(ValueOf(u"InTray", "InTray1"));
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(Option(u"PaperSize", "SRA3"), nullptr);
  EXPECT_NE(Option(u"PaperSize", "SRA3")->iconShown, 0) << "greyed in the list";
  EXPECT_EQ(Option(u"PaperSize", "A3")->iconShown, 0);
  EXPECT_EQ(DropListTip(1000, u"PaperSize", "SRA3"), Tip(137));
  DoConstraints(0, page, nullptr, 0, -1, 0);
  DoConstraints(0, page, nullptr, 0, -1, 0);
  EXPECT_EQ(DropListTip(1000, u"PaperSize", "SRA3"), Tip(137)) << "one line, not one a run";

  const DocDMode before = sheet.doc;
  qxvui::Script script;
  script.AnswerMessageBox(IDOK);
  qxvui::ScopedScript running(script);
  ASSERT_TRUE(qxvui::ChooseText(GetDlgItem(page, 1000), u"SRA3"));
  EXPECT_EQ(log.lastResult, CONSTRAINT_WARNED);
  const qxvui::Event* box = LastBox(script);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->caption, Entry(GetCstMessageStrTable(), 0));
  EXPECT_FALSE(box->caption.empty());
  EXPECT_EQ(box->text, Entry(GetCstMessageStrTable(), 1) + Entry(GetCstMessageStrTable(), 37));
  EXPECT_EQ(box->type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(std::memcmp(&before, &sheet.doc, sizeof before), 0) << "the private block is as before the pick";
  EXPECT_EQ(SelectedText(1000), u"A4");

  // Fed by hand, SRA3 is free again and its tip is gone.
  ASSERT_TRUE(qxvui::ChooseText(GetDlgItem(page, 1006), u"InTrayManual"));
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(Option(u"PaperSize", "SRA3")->iconShown, 0);
  EXPECT_EQ(DropListTip(1000, u"PaperSize", "SRA3"), u"<none>");
  ASSERT_TRUE(qxvui::ChooseText(GetDlgItem(page, 1000), u"SRA3"));
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(sheet.doc.nPaperSize, ValueOf(u"PaperSize", "SRA3"));
}

// A lock: media printed on one side only force 1-sided printing and disable the 2-sided choice
// until the media changes.
TEST_F(ShippedView, OneSidedMediaLockTheDuplexChoice) {
  // The media of the automatic tray (the model describes media per tray).
  sheet.doc.PTInfoAuto.nPaperType2 = static_cast<int16_t>(ValueOf(u"MediaType", "OHP"));
  sheet.doc.nDuplex = static_cast<uint8_t>(ValueOf(u"DoubleSides", "Duplex"));
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(sheet.doc.nDuplex, ValueOf(u"DoubleSides", "Simplex"));
  EXPECT_EQ(SelectedText(1286), u"Simplex");
  // The 2-sided list carries print types, as the layout page fills it: 1 is one-sided.
  HWND duplex = GetDlgItem(page, 1286);
  EXPECT_EQ(SendMessageW(duplex, CB_GETITEMDATA, SendMessageW(duplex, CB_GETCURSEL, 0, 0), 0), 1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1286)));
  ASSERT_TRUE(qxvui::ChooseText(GetDlgItem(page, 1003), u"Plain"));
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1286)));
}

// The media of a paper source is its entry paper's: heavy stock chosen as the input tray's
// entry paper turns 2-sided printing off although the document's own weight is light, and a
// light entry paper leaves it on.
TEST_F(ShippedView, HeavyEntryPaperInTheTrayTurnsDuplexOff) {
  TrayEntryName& paper = sheet.doc.TrayEntryNameSetInfo_InTaryEntryName;
  paper.nEntryNameIndex = 2;
  const char16_t name[] = u"Heavy board";
  memcpy(paper.szValueEntryName, name, sizeof name);
  paper.nValueMediaWeight = static_cast<int16_t>(ValueOf(u"MediaWeight", "Weight245_300"));
  ASSERT_GT(paper.nValueMediaWeight, 0);
  sheet.doc.nDuplex = static_cast<uint8_t>(ValueOf(u"DoubleSides", "Duplex"));
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(sheet.doc.nDuplex, ValueOf(u"DoubleSides", "Simplex"));
  EXPECT_EQ(SelectedText(1286), u"Simplex");
  DestroyWindow(page);
  page = nullptr;

  paper.nValueMediaWeight = static_cast<int16_t>(ValueOf(u"MediaWeight", "Weight72_91"));
  ASSERT_GT(paper.nValueMediaWeight, 0);
  sheet.doc.nDuplex = static_cast<uint8_t>(ValueOf(u"DoubleSides", "Duplex"));
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(sheet.doc.nDuplex, ValueOf(u"DoubleSides", "Duplex"));
  EXPECT_EQ(SelectedText(1286), u"Duplex");
}

// A hint: secure print adds its hint to the page's hint text, and only while it is chosen.
TEST_F(ShippedView, SecurePrintShowsItsHint) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(HintText().find(Entry(GetHintStrTable(), 55)), std::u16string::npos);
  ASSERT_TRUE(qxvui::ChooseText(GetDlgItem(page, 1138), u"SecurePrint"));
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_FALSE(Entry(GetHintStrTable(), 55).empty());
  EXPECT_NE(HintText().find(Entry(GetHintStrTable(), 55)), std::u16string::npos);
  ASSERT_TRUE(qxvui::ChooseText(GetDlgItem(page, 1138), u"NormalPrint"));
  EXPECT_EQ(HintText().find(Entry(GetHintStrTable(), 55)), std::u16string::npos);
}

// An icon with its forced change: proof print of one copy asks to print two; Yes sets two
// copies and the copies' icon says why while proof print stays chosen; No puts the page back.
TEST_F(ShippedView, ProofPrintOfOneCopyAsksAndExplains) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(sheet.doc.nCopies, 1);
  qxvui::Script script;
  script.AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  ASSERT_TRUE(qxvui::ChooseText(GetDlgItem(page, 1138), u"ProofAndPrint"));
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  const qxvui::Event* box = LastBox(script);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text, Entry(GetChgMessageStrTable(), 1) + Entry(GetChgMessageStrTable(), 22));
  EXPECT_EQ(box->caption, Entry(GetChgMessageStrTable(), 0));
  EXPECT_EQ(box->type & (MB_ICONMASK | MB_TYPEMASK), static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
  EXPECT_EQ(sheet.doc.nCopies, 2);
  EXPECT_EQ(sheet.doc.nOutputMethod, ValueOf(u"OutputMethod", "ProofAndPrint"));
  EXPECT_EQ(GetDlgItemInt(page, 1011, nullptr, TRUE), 2u);
  EXPECT_TRUE(IconSays(2260, 135));
  // The next run keeps the icon: its cause is still there.
  DoConstraints(0, page, nullptr, 0, -1, 0);
  EXPECT_TRUE(IconSays(2260, 135));
}

TEST_F(ShippedView, ProofPrintRefusedLeavesOneCopy) {
  ASSERT_NE(Open(), nullptr);
  qxvui::Script script;
  script.AnswerMessageBox(IDNO);
  qxvui::ScopedScript running(script);
  ASSERT_TRUE(qxvui::ChooseText(GetDlgItem(page, 1138), u"ProofAndPrint"));
  EXPECT_EQ(log.lastResult, CONSTRAINT_REFUSED);
  EXPECT_EQ(sheet.doc.nCopies, 1);
  EXPECT_EQ(sheet.doc.nOutputMethod, ValueOf(u"OutputMethod", "NormalPrint"));
  EXPECT_EQ(SelectedText(1138), u"NormalPrint");
}

// A forced change asked about on the layout page: a booklet without reduction turns N-up off,
// locks it and says why on its icon; a booklet with N-up is greyed and warned about instead.
TEST_F(ShippedView, BookletTurnsNupOffAndLocksIt) {
  sheet.doc.bNup = 1;
  ASSERT_NE(Open(kLayoutPage), nullptr);
  EXPECT_NE(Option(u"DoubleSides", "Booklet")->iconShown, 0);
  qxvui::Script script;
  script.AnswerMessageBox(IDOK);
  script.AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  ASSERT_TRUE(qxvui::ChooseText(GetDlgItem(page, 1286), u"Booklet"));
  EXPECT_EQ(log.lastResult, CONSTRAINT_WARNED);
  const qxvui::Event* box = LastBox(script);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text, Entry(GetCstMessageStrTable(), 1) + Entry(GetCstMessageStrTable(), 34));
  EXPECT_EQ(sheet.doc.nDuplex, ValueOf(u"DoubleSides", "Simplex"));
  EXPECT_EQ(sheet.doc.bNup, 1);

  ASSERT_TRUE(qxvui::ChooseText(GetDlgItem(page, 1286), u"Booklet_Noreduction"));
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  box = LastBox(script);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text, Entry(GetChgMessageStrTable(), 1) + Entry(GetChgMessageStrTable(), 14));
  EXPECT_EQ(sheet.doc.nDuplex, ValueOf(u"DoubleSides", "Booklet_Noreduction"));
  EXPECT_EQ(sheet.doc.bNup, 0);
  EXPECT_EQ(IsDlgButtonChecked(page, 1779), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1779)));
  EXPECT_TRUE(IconSays(1112, 134));
}

// Stapled sets are collated: the full pass collates without asking, locks the choice and the
// collate icon says why while the sets are stapled.
TEST_F(ShippedView, StapledSetsStayCollated) {
  sheet.doc.bStaple = 1;
  sheet.doc.bCollate = 0;
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  ASSERT_NE(Open(kFinishingPage), nullptr);
  EXPECT_EQ(LastBox(script), nullptr) << "a full pass asks nothing";
  EXPECT_EQ(sheet.doc.bCollate, 1);
  EXPECT_EQ(IsDlgButtonChecked(page, 1014), static_cast<UINT>(BST_CHECKED));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1014)));
  EXPECT_TRUE(IconSays(1111, 133));
}

// N-up scales by itself: the zoom becomes automatic and manual zoom cannot be chosen.
TEST_F(ShippedView, NupMakesTheZoomAutomatic) {
  sheet.doc.bNup = 1;
  sheet.doc.bScaleAuto = 0;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(sheet.doc.bScaleAuto, 1);
  EXPECT_EQ(IsDlgButtonChecked(page, 1227), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(page, 1228), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1227)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1228)));
  // N-up off frees both.
  sheet.doc.bNup = 0;
  DoConstraints(0, page, nullptr, 0, -1, 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1227)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1228)));
}

// Zooming to 200 % leaves no margin for full bleed: it is taken off, locked and explained.
TEST_F(ShippedView, LargeZoomTakesFullBleedOff) {
  sheet.doc.bScaleAuto = 0;
  sheet.doc.nScale = 200;
  sheet.doc.nFullBleed = 1;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(sheet.doc.nFullBleed, 0);
  EXPECT_EQ(IsDlgButtonChecked(page, 2500), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 2500)));
  EXPECT_TRUE(IconSays(2600, 136));
  sheet.doc.nScale = 100;
  DoConstraints(0, page, nullptr, 0, -1, 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 2500)));
  EXPECT_FALSE(IconSays(2600, 136));
}

// The per-page re-check: taking the document's staple off adjusts a per-page entry that
// staples, and the user is told so.
TEST_F(ShippedView, PerPageEntriesFollowTheDocumentsStaple) {
  sheet.doc.bStaple = 1;
  sheet.doc.bCollate = 1;
  AllocPerPageEditSlots(4, 1);
  PerPageEntryList* list = CreatePerPageEntryList();
  PerPageEntry entry{};
  entry.szPageRange[0] = u'3';
  entry.nStaple = static_cast<int16_t>(ValueOf(u"PerPageListStaple", "PPSStaple_ON"));
  AppendPerPageEntry(list, &entry);
  sheet.perPage[0] = list;
  ASSERT_NE(Open(kFinishingPage), nullptr);
  qxvui::Script script;
  script.AnswerMessageBox(IDOK);
  qxvui::ScopedScript running(script);
  SendMessageW(GetDlgItem(page, 1026), BM_CLICK, 0, 0);
  EXPECT_EQ(sheet.doc.bStaple, 0);
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  const qxvui::Event* box = LastBox(script);
  ASSERT_NE(box, nullptr);
  WCHAR caption[MESSAGE_TABLE_STRIDE], text[MESSAGE_TABLE_STRIDE];
  GetMessageText(8, caption, MESSAGE_TABLE_STRIDE);
  GetMessageText(400, text, MESSAGE_TABLE_STRIDE);
  EXPECT_EQ(box->caption, std::u16string(caption));
  EXPECT_EQ(box->text, std::u16string(text));
  EXPECT_EQ(box->type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
  PerPageEditSlot* slot = PerPageSlot(0, 0);
  ASSERT_NE(slot, nullptr);
  auto* copy = static_cast<PerPageEntry*>(GlobalLock(slot->entry));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->nStaple, ValueOf(u"PerPageListStaple", "PPSStapleSameAsBody"));
  GlobalUnlock(slot->entry);
  sheet.perPage[0] = nullptr;
  FreePerPageEntryList(list);
  FreePerPageEditSlots();
}

// Custom sheets of every size class meet the duplex and staple length rules.
TEST_F(ShippedView, CustomSheetsOfEverySizeClass) {
  struct Case {
    const char* what;
    int16_t width, length;  // 0.1 mm
    bool duplexStays, stapleStays;
  };
  const Case cases[] = {
      {"custom 297 x 420", 2970, 4200, true, true},
      {"custom 297 x 440", 2970, 4400, true, false},
      {"custom 297 x 470", 2970, 4700, false, false},
      {"long-length 297 x 600", 2970, 6000, false, false},
      {"long-length 210 x 1200", 2100, 12000, false, false},
      {"large 340 x 480", 3400, 4800, false, false},
      {"large 340 x 420", 3400, 4200, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sheet.doc = BuiltinDocDMode();
    sheet.doc.nPaperSize = 256;
    sheet.doc.sizInUserDefPaperMM_cx = c.width;
    sheet.doc.sizInUserDefPaperMM_cy = c.length;
    sheet.doc.nDuplex = static_cast<uint8_t>(ValueOf(u"DoubleSides", "Duplex"));
    sheet.doc.bStaple = 1;
    sheet.doc.bCollate = 1;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(sheet.doc.nDuplex == ValueOf(u"DoubleSides", "Duplex"), c.duplexStays);
    EXPECT_EQ(sheet.doc.bStaple == 1, c.stapleStays);
    EXPECT_EQ(IsDlgButtonChecked(page, 1026) == BST_CHECKED, c.stapleStays);
    DestroyWindow(page);
    page = nullptr;
  }
}

}  // namespace
