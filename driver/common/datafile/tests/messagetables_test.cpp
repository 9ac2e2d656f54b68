#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "fixture.h"
#include "messagetables.h"

namespace {

class MessageTables : public ::testing::Test {
 protected:
  void SetUp() override { AllocateMessageTables(); }
  void TearDown() override {
    FreeMessageTables();
    if (file_) CloseDriverDataFile(file_);
  }
  void Load(const std::string& source) {
    file_ = OpenFixture("messages.qdt", CompileFixture(source));
    ASSERT_NE(file_, nullptr);
    LoadAllMessageTables(file_);
  }
  static std::u16string Entry(HGLOBAL table, UINT n) {
    WCHAR* t = static_cast<WCHAR*>(GlobalLock(table));
    std::u16string s = GetMessageTableEntry(t, n);
    GlobalUnlock(table);
    return s;
  }
  DriverDataFile* file_ = nullptr;
};

TEST_F(MessageTables, EntriesByTheirNumber) {
  Load("section MessageStr keytext\nMsg001 \"Warning\"\nMsg998 \"last\"\nMsg999 \"never\"\n"
       "Msg012 \"first\"\nEntry12 \"second\\nline\"\nMsg013 \"\"\n"
       "Key_that_is_longer_than_31_chars_14 \"skipped\"\nNoNumber \"zero\"\n"
       "section CstMessageStr keytext\nCst001 \"heading\"\n");
  EXPECT_EQ(Entry(GetMessageStrTable(), 1), u"Warning");
  EXPECT_EQ(Entry(GetMessageStrTable(), 998), u"last");
  EXPECT_EQ(Entry(GetMessageStrTable(), 999), u"");
  EXPECT_EQ(Entry(GetMessageStrTable(), 12), u"second\\nline");  // later wins, stored as it stands
  EXPECT_EQ(Entry(GetMessageStrTable(), 13), u"");
  EXPECT_EQ(Entry(GetMessageStrTable(), 14), u"");
  EXPECT_EQ(Entry(GetMessageStrTable(), 0), u"zero");
  EXPECT_EQ(Entry(GetCstMessageStrTable(), 1), u"heading");
  EXPECT_EQ(Entry(GetChgMessageStrTable(), 1), u"");
  WCHAR* t = static_cast<WCHAR*>(GlobalLock(GetMessageStrTable()));
  EXPECT_EQ(GetMessageTableEntryLength(t, 1), 7);
  EXPECT_EQ(GetMessageTableEntryLength(t, 5000), 0);
  GlobalUnlock(GetMessageStrTable());
}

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
  std::u16string path = Wide(std::string(std::getenv("QXV_BIN_DIR")) + "/QXVDDPRC.QDT");
  file_ = OpenDriverDataFileW(path.c_str());
  ASSERT_NE(file_, nullptr);
  LoadAllMessageTables(file_);
  for (HGLOBAL t : {GetMessageStrTable(), GetChgMessageStrTable(), GetCstMessageStrTable(), GetToolChipStrTable(),
                    GetViewTipsStrTable(), GetHintStrTable()})
    EXPECT_NE(Entry(t, 1), u"");
  EXPECT_EQ(Entry(GetMessageStrTable(), 11), u"Enter a scale from %d to %d percent.");
  for (HGLOBAL b : {GetHintStrLongText(), GetToolChipStrLongText()}) {
    WCHAR* text = static_cast<WCHAR*>(GlobalLock(b));
    EXPECT_GT(std::u16string(text).size(), 290u);
    GlobalUnlock(b);
  }
}

}  // namespace
