// The walk with the library's own pieces: the shipped model's feature record, message tables
// and device options, the full control table's feature items and the shipped rule set, run on
// the test page as a page runs it.
#include <gtest/gtest.h>

#include <string>

#include "collectedtext.h"
#include "deviceoptions.h"
#include "featuretablewalkitems.h"
#include "messageboxes.h"
#include "messagetables.h"
#include "qxvlibws_ids.h"
#include "qxvui.h"
#include "walkfixture.h"
#include "walkitems.h"
#include "winmodule.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// Loads the shipped data files once for the whole suite and runs the rules on a dialog page
// against a new sheet for each test. The model file yields the feature record, device options and
// messages, the second file the rules; the item table and the rule index are built from these.
// Each test sets up the document, opens the page, which runs a first pass, and may then choose a
// paper, which runs another. The outcome is read from the log, the document, the check boxes and
// the script's recorded message boxes.
std::u16string BinPath(const char* name) {
  // Without QXV_BIN_DIR the files are looked for in the current directory.
  const char* bin = std::getenv("QXV_BIN_DIR");
  return Utf8ToUtf16(std::string(bin ? bin : ".") + "/" + name);
}

struct ShippedWalkTest : ::testing::Test {
  static void SetUpTestSuite() {
    templates = LoadLibraryW(u"QXVLIBWS.DLL");
    AllocateMessageTables();
    DriverDataFile* model = OpenDriverDataFileW(BinPath("QXVDDPRC.QDT").c_str());
    ASSERT_NE(model, nullptr);
    record = LoadFeatureRecord(model);
    ASSERT_NE(record, nullptr);
    static DevOption defaults{};
    // The order is fixed by what each step takes: the options need the record, the item table
    // needs both, and the rule index needs the rules and the items.
    options = LoadDeviceOptionTable(model, record, &defaults);
    LoadAllMessageTables(model);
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
    // The items were built on the table, record and options, so they are deleted before any of
    // those is freed.
    delete items;
    FreeFeatureItemTable(table);
    FreeDeviceOptionTable(const_cast<DeviceOptionTable*>(options));
    FreeFeatureRecord(record);
    FreeMessageTables();
  }
  void SetUp() override {
    ASSERT_NE(templates, nullptr);
    sheet.dev.nDisplayConstMsg = 1;
    host.sheet = &sheet;
    host.items = items;
    host.rules = &rules;
    host.record = record;
    // The host has to be registered before a test opens its page, since opening already runs the
    // walk.
    SetWalkHost(&host);
  }
  void TearDown() override {
    // The page is destroyed while its host is still registered; it is null if the test never got
    // it open.
    if (page) DestroyWindow(page);
    SetWalkHost(nullptr);
  }
  // The conflict text of one rule message as the walk collects it.
  static std::u16string ConflictText(int entry) {
    WCHAR heading[290], text[290];
    // Entry 1 is the heading that stands before the text of the rule's own message.
    CollectedText::ReadEntry(GetChgMessageStrTable(), 1, heading);
    CollectedText::ReadEntry(GetChgMessageStrTable(), entry, text);
    std::u16string joined = std::u16string(heading) + text;
    // Works in place and leaves the string's size alone, so comparing it with a box text relies on
    // replacements of equal length.
    UnescapeNewlines(joined.data());
    return joined;
  }
  // The pointer leads into the script's own events, so it is good only while the script lives;
  // null means that no box was shown.
  static const qxvui::Event* LastBox(const qxvui::Script& s) {
    const qxvui::Event* last = nullptr;
    for (const auto& e : s.Events())
      if (e.kind == qxvui::Event::MessageBox) last = &e;
    return last;
  }

  // Shared by all tests of the suite, while the sheet, host, log and page below are new for each
  // one.
  static HMODULE templates;
  static FeatureRecord* record;
  static const DeviceOptionTable* options;
  static FeatureItemTable* table;
  static FeatureTableWalkItems* items;
  static TestRules rules;
  TestSheet sheet;
  TestHost host;
  PageLog log;
  HWND page = nullptr;
};
HMODULE ShippedWalkTest::templates = nullptr;
FeatureRecord* ShippedWalkTest::record = nullptr;
const DeviceOptionTable* ShippedWalkTest::options = nullptr;
FeatureItemTable* ShippedWalkTest::table = nullptr;
FeatureTableWalkItems* ShippedWalkTest::items = nullptr;
TestRules ShippedWalkTest::rules;

TEST_F(ShippedWalkTest, FullPassCollatesStapledSetsWithoutAsking) {
  sheet.doc.bStaple = 1;
  sheet.doc.bCollate = 0;
  // No answer is queued, because this rule is expected to correct the setting without a question.
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  page = OpenTestPage(templates, &host, &log);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(sheet.doc.bCollate, 1);
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_Collate), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(LastBox(script), nullptr);
}

TEST_F(ShippedWalkTest, PostcardWithStapleAsksAndYesTakesTheStapleOff) {
  sheet.doc.bStaple = 1;
  // Collating is already on, so the stapling rule of the previous test has nothing to change here.
  sheet.doc.bCollate = 1;
  page = OpenTestPage(templates, &host, &log);
  ASSERT_NE(page, nullptr);
  // The script starts after the page is open, so it records only what the choice of paper brings
  // up.
  qxvui::Script script;
  script.AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  ASSERT_TRUE(qxvui::ChooseText(GetDlgItem(page, IDC_PaperSize), u"JpnPostcard"));
  // Yes accepts the correction: the new paper stays, the staple goes, and the pass counts as not
  // refused.
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(sheet.doc.bStaple, 0);
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_Staple), static_cast<UINT>(BST_UNCHECKED));
  const qxvui::Event* box = LastBox(script);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text, ConflictText(10));
  EXPECT_FALSE(box->text.empty());
}

TEST_F(ShippedWalkTest, PostcardWithStapleAnsweredNoRestoresThePage) {
  sheet.doc.bStaple = 1;
  sheet.doc.bCollate = 1;
  page = OpenTestPage(templates, &host, &log);
  ASSERT_NE(page, nullptr);
  // Taken after opening, so it is the value in force just before the choice and the one that No
  // has to bring back.
  const SHORT paper = sheet.doc.nPaperSize;
  qxvui::Script script;
  script.AnswerMessageBox(IDNO);
  qxvui::ScopedScript running(script);
  ASSERT_TRUE(qxvui::ChooseText(GetDlgItem(page, IDC_PaperSize), u"JpnPostcard"));
  EXPECT_EQ(log.lastResult, CONSTRAINT_REFUSED);
  EXPECT_EQ(sheet.doc.nPaperSize, paper);
  EXPECT_EQ(sheet.doc.bStaple, 1);
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_Staple), static_cast<UINT>(BST_CHECKED));
}

}  // namespace
