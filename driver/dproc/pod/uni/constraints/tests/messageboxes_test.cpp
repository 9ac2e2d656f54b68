// Message boxes over the "MessageStr" table: line breaks unfolded, placeholders filled through
// the checked formatter, appended texts, and the offset form that refuses empty entries.
#include <gtest/gtest.h>

#include "messageboxes.h"
#include "messagetables.h"
#include "qxvui.h"
#include "walkfixture.h"
#include "winuser.h"

namespace {

// Fills a few table entries afresh for each test, queues the user's answers in a script and then
// compares what the message box calls showed and returned. The calls take entry numbers for
// caption, text and appended text, followed by the arguments for the placeholders. A ScopedScript
// has to be alive around the call, and Box then picks the first message box out of the recorded
// events, or an empty event if there was none.
struct MessageBoxTest : ::testing::Test {
  void SetUp() override {
    AllocateMessageTables();
    SetMessage(GetMessageStrTable(), 1, u"Input error");
    // The entry holds a backslash and the letter n as two characters; unfolding makes them a blank
    // and a line feed, so the length stays 33.
    SetMessage(GetMessageStrTable(), 2, u"Enter a value\\nbetween %d and %d.");
    SetMessage(GetMessageStrTable(), 3, u" (copies: %d)");
    SetMessage(GetMessageStrTable(), 4, u"The name %s is used by %s.");
    SetMessage(GetMessageStrTable(), 5, u"Broken %n and %s%s%s");
    SetMessage(GetHintStrTable(), 9, u"Hint\\none");
  }
  void TearDown() override { FreeMessageTables(); }
  const qxvui::Event& Box(const qxvui::Script& s) {
    for (const auto& e : s.Events())
      if (e.kind == qxvui::Event::MessageBox) return e;
    static qxvui::Event none{};
    return none;
  }
};

TEST_F(MessageBoxTest, TextsAreUnfoldedAndTerminatedWithinTheBuffer) {
  WCHAR text[290];
  EXPECT_EQ(GetMessageText(2, text, 290), 33);
  EXPECT_EQ(std::u16string(text), u"Enter a value \nbetween %d and %d.");
  // A buffer of 6 takes five characters and the terminator, and the count returned leaves the
  // terminator out.
  EXPECT_EQ(GetMessageText(2, text, 6), 5);
  EXPECT_EQ(std::u16string(text), u"Enter");
  EXPECT_EQ(GetMessageText(2, nullptr, 10), 0);
  EXPECT_EQ(GetMessageText(999, text, 290), 0);
  EXPECT_EQ(GetHintText(9, text, 290), 9);
  EXPECT_EQ(std::u16string(text), u"Hint \none");
  EXPECT_TRUE(HasMessageText(1));
  EXPECT_FALSE(HasMessageText(6));
  EXPECT_TRUE(MessageTextHasNumber(2));
  EXPECT_FALSE(MessageTextHasNumber(4));
}

TEST_F(MessageBoxTest, IntegerBoxFillsTheTextAndTheAppendedEntryInOrder) {
  qxvui::Script script;
  script.AnswerMessageBox(IDOK);
  qxvui::ScopedScript running(script);
  EXPECT_EQ(ShowTableMessageBox(nullptr, 1, 2, 3, MB_ICONWARNING, 1, 9999), IDOK);
  EXPECT_EQ(Box(script).caption, u"Input error");
  EXPECT_EQ(Box(script).text, u"Enter a value \nbetween %d and %d. (copies: %d)")
      << "three placeholders for two arguments: the text is not formatted but shown as it stands";
}

TEST_F(MessageBoxTest, AppendedEntryIsFormattedWithTheRemainingArguments) {
  SetMessage(GetMessageStrTable(), 2, u"Between %d");
  SetMessage(GetMessageStrTable(), 3, u" and %d.");
  qxvui::Script script;
  script.AnswerMessageBox(IDOK);
  qxvui::ScopedScript running(script);
  // The arguments run on across both entries: 1 fills the text's %d and 9999 the appended one.
  ShowTableMessageBox(nullptr, 1, 2, 3, MB_ICONWARNING, 1, 9999);
  EXPECT_EQ(Box(script).text, u"Between 1 and 9999.");
}

TEST_F(MessageBoxTest, NoAppendedEntryForANumberOf0OrBelow) {
  // Entry 0 gets a text so that the test can tell "nothing appended" from an empty entry.
  SetMessage(GetMessageStrTable(), 0, u"never shown");
  qxvui::Script script;
  script.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
  qxvui::ScopedScript running(script);
  ShowTableMessageBoxStr(nullptr, 1, 4, 0, MB_OK, u"Draft", nullptr);
  // The null second string fills its placeholder with nothing.
  EXPECT_EQ(Box(script).text, u"The name Draft is used by .");
}

TEST_F(MessageBoxTest, AFormatFromTheDataFileCannotReachTheArguments) {
  qxvui::Script script;
  script.AnswerMessageBox(IDOK);
  qxvui::ScopedScript running(script);
  // %n would write through an argument and three %s would read past the two strings given, so the
  // text has to appear unformatted.
  ShowTableMessageBoxStr(nullptr, 1, 5, 0, MB_OK, u"a", u"b");
  EXPECT_EQ(Box(script).text, u"Broken %n and %s%s%s");
}

TEST_F(MessageBoxTest, LongFormattedTextIsCut) {
  SetMessage(GetMessageStrTable(), 2, u"%300d%300d");
  qxvui::Script script;
  script.AnswerMessageBox(IDOK);
  qxvui::ScopedScript running(script);
  // Each number is padded to 300 characters, 600 in all, of which 311 remain.
  ShowTableMessageBox(nullptr, 1, 2, 0, MB_OK, 1234567890, 1234567890);
  EXPECT_EQ(Box(script).text.size(), 311u);
}

TEST_F(MessageBoxTest, OffsetFormShowsTextsAsTheyStandAndRefusesEmptyOnes) {
  qxvui::Script script;
  script.AnswerMessageBox(IDNO);
  qxvui::ScopedScript running(script);
  // Captions and texts are given as character offsets, entry number times 290. The result 1 says
  // that the box was shown; it is not the user's answer, which is IDNO here.
  EXPECT_EQ(MessageBoxFromMessageStr(nullptr, 1 * 290, 2 * 290, MB_YESNO), 1);
  EXPECT_EQ(Box(script).text, u"Enter a value\\nbetween %d and %d.");
  // An empty text, entry 999 and a negative caption offset each give 0.
  EXPECT_EQ(MessageBoxFromMessageStr(nullptr, 1 * 290, 7 * 290, MB_OK), 0);
  EXPECT_EQ(MessageBoxFromMessageStr(nullptr, 1 * 290, 999 * 290, MB_OK), 0);
  EXPECT_EQ(MessageBoxFromMessageStr(nullptr, -1, 2 * 290, MB_OK), 0);
}

}  // namespace
