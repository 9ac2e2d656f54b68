/*
 * Checks how message tables are filled from data files, at once or at the first ask. Each test
 * starts with freshly allocated, zeroed tables and compares entries through Entry. The later tests
 * cover deferral: the waiting reader must outlive its source file, give way to a newer load, a
 * newer deferral or a free, and fill the tables correctly when several threads ask together.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "fixture.h"
#include "messagetables.h"
#include "winfile.h"

namespace {

// The tables are global to the library, so they are allocated and freed around each test to keep
// texts from leaking into the next one.
class MessageTables : public ::testing::Test {
 protected:
  void SetUp() override { AllocateMessageTables(); }
  void TearDown() override {
    FreeMessageTables();
    if (file_) CloseDriverDataFile(file_);
  }
  // A failed ASSERT_NE leaves only this helper, not the test that called it.
  void Load(const std::string& source) {
    file_ = OpenFixture("messages.qdt", CompileFixture(source));
    ASSERT_NE(file_, nullptr);
    LoadAllMessageTables(file_);
  }
  // The text is copied before the unlock, because the pointer counts only while the block is
  // locked. The getter in the caller's argument has already run by then, so a deferred fill is
  // done before the lock.
  static std::u16string Entry(HGLOBAL table, UINT n) {
    WCHAR* t = static_cast<WCHAR*>(GlobalLock(table));
    std::u16string s = GetMessageTableEntry(t, n);
    GlobalUnlock(table);
    return s;
  }
  // The reader that TearDown closes; null when a test has closed its own.
  DriverDataFile* file_ = nullptr;
};

// The number in a key picks the slot and the rest of the key does not matter, so Msg012 and
// Entry12 meet in slot 12. A key without digits lands in slot 0.
TEST_F(MessageTables, EntriesByTheirNumber) {
  Load("section MessageStr keytext\nMsg001 \"Warning\"\nMsg998 \"last\"\nMsg999 \"never\"\n"
       "Msg012 \"first\"\nEntry12 \"second\\nline\"\nMsg013 \"\"\n"
       "Key_that_is_longer_than_31_chars_14 \"skipped\"\nNoNumber \"zero\"\n"
       "section CstMessageStr keytext\nCst001 \"heading\"\n");
  EXPECT_EQ(Entry(GetMessageStrTable(), 1), u"Warning");
  EXPECT_EQ(Entry(GetMessageStrTable(), 998), u"last");
  // Slots run from 0 to 998. With 290 characters each they make up the 579420 bytes of a table:
  // 999 * 290 * 2.
  EXPECT_EQ(Entry(GetMessageStrTable(), 999), u"");
  EXPECT_EQ(Entry(GetMessageStrTable(), 12), u"second\\nline");  // later wins, stored as it stands
  EXPECT_EQ(Entry(GetMessageStrTable(), 13), u"");
  // LoadMessageTable reads keys into 32 bytes, and an entry whose key does not fit is passed over.
  EXPECT_EQ(Entry(GetMessageStrTable(), 14), u"");
  EXPECT_EQ(Entry(GetMessageStrTable(), 0), u"zero");
  EXPECT_EQ(Entry(GetCstMessageStrTable(), 1), u"heading");
  EXPECT_EQ(Entry(GetChgMessageStrTable(), 1), u"");
  WCHAR* t = static_cast<WCHAR*>(GlobalLock(GetMessageStrTable()));
  EXPECT_EQ(GetMessageTableEntryLength(t, 1), 7);
  // A number out of range yields the shared empty text, hence length 0.
  EXPECT_EQ(GetMessageTableEntryLength(t, 5000), 0);
  GlobalUnlock(GetMessageStrTable());
}

// The long entry is 307 for HintStr and 340 for ToolChipStr. Its text goes to the separate block
// and its slot in the table stays empty, while 307 in ToolChipStr is an ordinary entry.
TEST_F(MessageTables, TheTwoLongEntriesHaveBlocksOfTheirOwn) {
  const std::string long400(400, 'h');
  Load("section HintStr keytext\nHint307 \"" + long400 + "\"\n"
       "section ToolChipStr keytext\nTip307 \"short\"\nTip340 \"" + std::string(451, 't') + "\"\n"
       "Tip341 \"" + std::string(290, 'x') + "\"\n");
  WCHAR* hint = static_cast<WCHAR*>(GlobalLock(GetHintStrLongText()));
  EXPECT_EQ(std::u16string(hint), Wide(long400));
  GlobalUnlock(GetHintStrLongText());
  EXPECT_EQ(Entry(GetHintStrTable(), 307), u"");
  EXPECT_EQ(Entry(GetToolChipStrTable(), 307), u"short");
  EXPECT_EQ(Entry(GetToolChipStrTable(), 340), u"");
  EXPECT_EQ(Entry(GetToolChipStrTable(), 341), u"");  // 290 characters do not fit a slot
  WCHAR* tip = static_cast<WCHAR*>(GlobalLock(GetToolChipStrLongText()));
  EXPECT_EQ(std::u16string(tip).size(), 451u);
  GlobalUnlock(GetToolChipStrLongText());
}

TEST_F(MessageTables, ShippedModelFillsEveryTable) {
  // QXV_BIN_DIR has to be set to the folder of the shipped data files.
  std::u16string path = Wide(std::string(std::getenv("QXV_BIN_DIR")) + "/QXVDDPRC.QDT");
  file_ = OpenDriverDataFileW(path.c_str());
  ASSERT_NE(file_, nullptr);
  LoadAllMessageTables(file_);
  for (HGLOBAL t : {GetMessageStrTable(), GetChgMessageStrTable(), GetCstMessageStrTable(), GetToolChipStrTable(),
                    GetViewTipsStrTable(), GetHintStrTable()})
    EXPECT_NE(Entry(t, 1), u"");
  EXPECT_EQ(Entry(GetMessageStrTable(), 10), u"Enter a scale from %d to %d percent.");
  EXPECT_EQ(Entry(GetMessageStrTable(), 11), u"Enter a number of copies from %d to %d.");
  for (HGLOBAL b : {GetHintStrLongText(), GetToolChipStrLongText()}) {
    WCHAR* text = static_cast<WCHAR*>(GlobalLock(b));
    // More than 290 characters shows that these texts could not have come from a table slot.
    EXPECT_GT(std::u16string(text).size(), 290u);
    GlobalUnlock(b);
  }
}

// The tables the library's attach leaves waiting: filled at the first ask, from the file as it was
// when they were deferred, and never over a later load.
TEST_F(MessageTables, DeferredTablesFillAtTheFirstAskFromTheFileAsItWas) {
  const std::u16string path = WriteFixture("deferred.qdt", CompileFixture(
      "section MessageStr keytext\nMsg001 \"Warning\"\nsection HintStr keytext\nHint002 \"hint\"\n"
      "Hint307 \"" + std::string(300, 'h') + "\"\n"));
  file_ = OpenDriverDataFileW(path.c_str());
  ASSERT_NE(file_, nullptr);
  DeferMessageTables(file_);
  // Neither the caller's reader nor the file itself is needed any more.
  CloseDriverDataFile(file_);
  file_ = nullptr;
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  // This getter call is the first ask, so the tables are filled here, after the file is gone.
  EXPECT_EQ(Entry(GetMessageStrTable(), 1), u"Warning");
  EXPECT_EQ(Entry(GetHintStrTable(), 2), u"hint");
  WCHAR* hint = static_cast<WCHAR*>(GlobalLock(GetHintStrLongText()));
  EXPECT_EQ(std::u16string(hint).size(), 300u);
  GlobalUnlock(GetHintStrLongText());
}

TEST_F(MessageTables, ALaterLoadOrTheFreeDropsATableLoadStillWaiting) {
  DriverDataFile* first = OpenFixture("first.qdt", CompileFixture(
      "section MessageStr keytext\nMsg001 \"first\"\nMsg002 \"only in the first\"\n"));
  ASSERT_NE(first, nullptr);
  DeferMessageTables(first);
  CloseDriverDataFile(first);
  Load("section MessageStr keytext\nMsg001 \"second\"\n");
  EXPECT_EQ(Entry(GetMessageStrTable(), 1), u"second");
  // Entry 2 exists only in the first file; any text here would mean that the dropped reader had
  // still filled the tables.
  EXPECT_EQ(Entry(GetMessageStrTable(), 2), u"");

  // A second deferral replaces the first one's wait.
  DriverDataFile* third = OpenFixture("third.qdt", CompileFixture("section ChgMessageStr keytext\nChg005 \"third\"\n"));
  ASSERT_NE(third, nullptr);
  // Here first.qdt is written anew, with a text for the same entry 5 that the third file sets, so
  // the result tells which deferral won.
  DeferMessageTables(first = OpenFixture("first.qdt", CompileFixture("section ChgMessageStr keytext\nChg005 \"x\"\n")));
  CloseDriverDataFile(first);
  DeferMessageTables(third);
  CloseDriverDataFile(third);
  EXPECT_EQ(Entry(GetChgMessageStrTable(), 5), u"third");

  // Freed tables come back empty, whatever was waiting.
  DriverDataFile* waiting = OpenFixture("waiting.qdt", CompileFixture("section CstMessageStr keytext\nCst001 \"late\"\n"));
  ASSERT_NE(waiting, nullptr);
  DeferMessageTables(waiting);
  CloseDriverDataFile(waiting);
  // The free must drop the waiting reader too, or the first ask after the new allocation would
  // bring in "late".
  FreeMessageTables();
  AllocateMessageTables();
  EXPECT_EQ(Entry(GetCstMessageStrTable(), 1), u"");
}

// One thread fills the tables under the lock and the others wait for it. The pending pointer is
// cleared only after the fill, so a thread that finds it null finds the texts as well.
TEST_F(MessageTables, ThreadsAskingFirstAtOnceAllSeeTheTexts) {
  DriverDataFile* model = OpenFixture("threads.qdt", CompileFixture(
      "section ViewTipsStr keytext\nTip001 \"one\"\nTip998 \"last\"\n"));
  ASSERT_NE(model, nullptr);
  DeferMessageTables(model);
  CloseDriverDataFile(model);
  // Sized before the threads start; each one writes its own element, so the vector needs no lock.
  std::vector<std::u16string> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = Entry(GetViewTipsStrTable(), 1) + Entry(GetViewTipsStrTable(), 998); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, u"onelast");
}

}  // namespace
