// Edit-field rules read from a small data file: character classes while typing, the length
// cut by characters, ANSI bytes and UTF-8 bytes, range checks and their messages, clamping,
// and imported values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "custompaperlimits.h"
#include "driverdatafile.h"
#include "editrules.h"
#include "units.h"
#include "messagetables.h"
#include "testsupport.h"
#include "winnls.h"
#include "wstr.h"

namespace {

// Puts texts into the edit fields of a test dialog and checks how rules loaded from a data file
// filter, refuse, clamp or label them. The fixture loads the rules, fills the message tables with
// short texts and opens the dialog. Filtering rewrites a field's text in place, whereas validation
// answers 1 or 0 and reports a refusal in a message box, which a script must answer. Tests of
// imported values pass key and text directly, without a field. The last test checks the unit
// conversions by themselves.
struct EditRules : ::testing::Test {
  ModelFixture model;
  HWND dialog = nullptr;
  DriverDataFile* file = nullptr;
  void SetUp() override {
    std::string path = std::string(std::getenv("QXV_BIN_DIR") ? std::getenv("QXV_BIN_DIR") : ".") +
                       "/uiprc_dialogs_edge.qdt";
    file = OpenDriverDataFileW(Utf8ToUtf16(path).c_str());
    ASSERT_NE(file, nullptr) << path;
    // Set before the rules are loaded, because the rule of field 1555 takes its limits from the
    // model's user paper sizes.
    model.record->UserPaper_Width = {1000, 3000};
    LoadEditFieldRules(file);
    ClearMessageTables();
    // Refusals are joined from two entries: 11 is followed by 12, or by 13 when the range is shown
    // in inches, and 5 is followed by 6. Entry 10 is the caption for the copies field.
    SetMessageEntry(GetMessageStrTable, 10, u"Copies");
    SetMessageEntry(GetMessageStrTable, 11, u"Out of range.\\n");
    SetMessageEntry(GetMessageStrTable, 12, u"Allowed: %s to %s");
    SetMessageEntry(GetMessageStrTable, 13, u"Allowed (inch): %s to %s");
    SetMessageEntry(GetMessageStrTable, 4, u"Name");
    SetMessageEntry(GetMessageStrTable, 5, u"Wrong length. ");
    SetMessageEntry(GetMessageStrTable, 6, u"Use %d to %d characters.");
    dialog = OpenTestDialog(610);
    ASSERT_NE(dialog, nullptr);
  }
  void TearDown() override {
    DestroyWindow(dialog);
    FreeEditFieldRules();
    CloseDriverDataFile(file);
    // Goes back to the default code page, so that ANSI byte counts in the next test do not depend
    // on a page chosen here.
    QxvSetAnsiCodePage(0);
  }
  void Put(int id, const std::u16string& text) {
    SetDlgItemTextW(dialog, id, text.c_str());
    // Setting the text leaves the caret at the start; moving it to the end imitates a user who has
    // just typed, which the caret checks rely on.
    SendDlgItemMessageW(dialog, id, EM_SETSEL, text.size(), text.size());
  }
  std::u16string Text(int id) { return qxvui::TextOf(GetDlgItem(dialog, id)); }
  DWORD Caret(int id) {
    DWORD start = 0, end = 0;
    SendDlgItemMessageW(dialog, id, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start;
  }
};

TEST_F(EditRules, RulesAreFoundForTheFieldsTheFileNames) {
  ASSERT_NE(FindEditFieldRule(1553), nullptr);
  EXPECT_EQ(FindEditFieldRule(1553)->maxLength, 10);
  EXPECT_EQ(FindEditFieldRule(1874), nullptr);  // no section for "RecipientUserName"
  int rows = 0;
  // The index ends at a row whose control id is 0, so the count also proves that the end row
  // stands where it belongs.
  for (const EditFieldRuleIndexRow* r = EditFieldRuleIndex(); r->controlId; ++r) ++rows;
  EXPECT_EQ(rows, EDIT_RULE_FIELDS);
  // The user paper width takes the model's user paper limits, not the file's.
  PaperExtent lower{}, upper{};
  GetUserPaperLimits(model.record.get(), &lower, &upper);
  EXPECT_EQ(FindEditFieldRule(1555)->lowest, lower.width);
  EXPECT_EQ(FindEditFieldRule(1555)->highest, upper.width);
}

TEST_F(EditRules, TypedCharactersOutsideTheClassListAreRemovedAndTheCaretFollows) {
  // Seven characters with the caret at 7: removing the "#" leaves six, and the caret must move
  // back to 6 instead of jumping to the start. The hyphen and the underscore are in the class list
  // and stay.
  Put(1553, u"ab#c-d_");
  EXPECT_EQ(FilterEditFieldOnUpdate(dialog, nullptr, 1553, 0, 0, 0, 0), 1);
  EXPECT_EQ(Text(1553), u"abc-d_");
  EXPECT_EQ(Caret(1553), 6u);
  Put(1553, u"x-y");
  FilterEditFieldOnUpdate(dialog, nullptr, 1553, 0, 0, 0, 0);
  EXPECT_EQ(Text(1553), u"x-y");
}

TEST_F(EditRules, LengthCutByCharactersAnsiBytesAndUtf8Bytes) {
  Put(1553, u"abcdefghijkl");
  FilterEditFieldOnUpdate(dialog, nullptr, 1553, 0, 0, 0, 0);
  EXPECT_EQ(Text(1553), u"abcdefghij");
  Put(1553, u"abcdefghijkl");
  // The last argument is the caller's limit, and 0 leaves the rule's 10 in force. The smaller of
  // the two wins, so twelve letters are cut to six.
  FilterEditFieldOnUpdate(dialog, nullptr, 1553, 0, 0, 0, 6);  // the caller's own limit is smaller
  EXPECT_EQ(Text(1553), u"abcdef");

  // This field is limited to 8 ANSI bytes. Nine letters lose one; under code page 932, seven
  // letters and a two-byte character make 9 bytes, so that character goes whole and 7 bytes
  // remain.
  Put(1424, u"abcdefghi");
  FilterEditFieldOnUpdate(dialog, nullptr, 1424, 0, 0, 0, 0);
  EXPECT_EQ(Text(1424), u"abcdefgh");
  QxvSetAnsiCodePage(932);
  Put(1424, u"abcdefg\u3042");  // the double-byte character would straddle the limit
  FilterEditFieldOnUpdate(dialog, nullptr, 1424, 0, 0, 0, 0);
  EXPECT_EQ(Text(1424), u"abcdefg");
  QxvSetAnsiCodePage(0);

  Put(1906, u"a\u20AC\u20AC");  // 1 + 3 + 3 UTF-8 bytes, limit 5
  // The first euro sign brings the text to 4 bytes and the second would make 7, so one byte of the
  // limit stays unused rather than a character being split.
  FilterEditFieldOnUpdate(dialog, nullptr, 1906, 0, 0, 0, 0);
  EXPECT_EQ(Text(1906), u"a\u20AC");
}

TEST_F(EditRules, RangeCheckRefusesWithTheFieldsOwnMessage) {
  qxvui::Script script;
  // One answer more than the two boxes expected: a needless third box is answered and then shows
  // up in the count.
  script.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
  qxvui::ScopedScript scoped(script);
  Put(1011, u"0");
  EXPECT_EQ(ValidateEditField(dialog, nullptr, 1011, 0, 0, 0, 0), 0);
  Put(1011, u"12x");  // a letter is refused by the class rule: the same message
  EXPECT_EQ(ValidateEditField(dialog, nullptr, 1011, 0, 0, 0, 0), 0);
  // The upper limit itself is accepted, so the range includes its ends.
  Put(1011, u"9999");
  EXPECT_EQ(ValidateEditField(dialog, nullptr, 1011, 0, 0, 0, 0), 1);
  Put(1011, u"");
  EXPECT_EQ(ValidateEditField(dialog, nullptr, 1011, 0, 0, 0, 0), 1);  // the length kind has no minimum
  int boxes = 0;
  for (auto& e : script.Events())
    if (e.kind == qxvui::Event::MessageBox) {
      ++boxes;
      EXPECT_EQ(e.caption, u"Copies");
      EXPECT_EQ(e.text, u"Out of range. \nAllowed: 1 to 9999");
      EXPECT_EQ(e.type & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
    }
  EXPECT_EQ(boxes, 2);
  // A refusal puts the focus into the field that has to be corrected.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1011));
}

TEST_F(EditRules, MillimetreRangeShowsTheTenthsWhenTheWholeNumberIsNotTheLimit) {
  qxvui::Script script;
  script.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
  qxvui::ScopedScript scoped(script);
  Put(1365, u"100");
  // The limits are kept in tenths of a millimetre, unit 2, and shown in unit 1, whole millimetres.
  // Since 297 is not exactly 297.4, the message gives both; 100 lies below the limit.
  EXPECT_EQ(ValidateEditField(dialog, nullptr, 1365, 1365, 2, 1, 0), 0);
  Put(1365, u"5");
  // Unit 3 shows inches and selects the other range message. The lower limit is about 11.7 inches,
  // so 5 is refused as well.
  EXPECT_EQ(ValidateEditField(dialog, nullptr, 1365, 1365, 2, 3, 0), 0);
  ASSERT_EQ(script.Events().size(), 2u);
  // Lower 2974 tenths: 297 with 297.4; upper 4205: 421 with 420.5.
  EXPECT_EQ(script.Events()[0].text, u"Out of range. \nAllowed: 297(297.4) to 421(420.5)");
  EXPECT_NE(script.Events()[1].text.find(u"Allowed (inch): "), std::u16string::npos);
}

TEST_F(EditRules, RangeLabelAndUpDownRangeInTheDisplayUnit) {
  SetEditRangeLabel(dialog, nullptr, 1365, 1366, 1367, 2, 1);
  // Tenths become whole millimetres by the nearest value (the shared unit conversion).
  EXPECT_EQ(Text(1367), u"mm [297...421]");
  int low = 0, high = 0;
  SendDlgItemMessageW(dialog, 1366, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 297);
  EXPECT_EQ(high, 421);
  // With the display unit equal to the stored unit nothing is rounded: 2974 tenths appear as
  // 297.4.
  SetEditRangeLabel(dialog, nullptr, 1365, 1366, 1367, 2, 2);
  EXPECT_EQ(Text(1367), u"mm [297.4...420.5]");
  SetDlgItemTextW(dialog, 1367, u"kept");
  SetEditRangeLabel(dialog, nullptr, 1874, 1366, 1367, 2, 1);  // no rule: nothing happens
  EXPECT_EQ(Text(1367), u"kept");
}

TEST_F(EditRules, LengthMessageAndWhenItIsSkipped) {
  qxvui::Script script;
  script.AnswerMessageBox(IDOK);
  qxvui::ScopedScript scoped(script);
  // The rule asks for 1 to 10 characters, so an empty text is already too short.
  Put(1553, u"");
  EXPECT_EQ(ValidateEditField(dialog, nullptr, 1553, 0, 0, 0, 0), 0);
  ASSERT_EQ(script.Events().size(), 1u);
  EXPECT_EQ(script.Events()[0].text, u"Wrong length. Use 1 to 10 characters.");
  Put(1553, u"ok");
  EXPECT_EQ(ValidateEditField(dialog, nullptr, 1553, 0, 0, 0, 0), 1);
  // Both numeric limits set: the length check never applies.
  Put(1011, u"55555");
  EXPECT_EQ(ValidateEditField(dialog, nullptr, 1011, 0, 0, 0, 0), 0);  // refused by range, not length
  EXPECT_EQ(script.Events().size(), 2u);
}

TEST_F(EditRules, OtherActionsClampToTheLimits) {
  Put(1362, u"75");
  // Here a value out of range is corrected instead of refused: 75 becomes the limit 50, the answer
  // is still 1 and no message box is scripted.
  EXPECT_EQ(ValidateEditField(dialog, nullptr, 1362, 0, 0, 0, 0), 1);
  EXPECT_EQ(Text(1362), u"50");
  Put(1362, u"7a");  // not all digits: left alone
  EXPECT_EQ(ValidateEditField(dialog, nullptr, 1362, 0, 0, 0, 0), 1);
  EXPECT_EQ(Text(1362), u"7a");
  Put(1874, u"anything");
  EXPECT_EQ(ValidateEditField(dialog, nullptr, 1874, 0, 0, 0, 0), 1);  // a field without rule passes
}

TEST_F(EditRules, TextLimitFromTheRuleOrTheCallersDefault) {
  // The rule's length of 10 replaces the caller's 30; the caller's number counts only for a field
  // without a rule, as 1874 shows with 20.
  LimitEditFieldText(dialog, nullptr, 1553, 30);
  EXPECT_EQ(SendDlgItemMessageW(dialog, 1553, EM_GETLIMITTEXT, 0, 0), 10);
  LimitEditFieldText(dialog, nullptr, 1874, 20);
  EXPECT_EQ(SendDlgItemMessageW(dialog, 1874, EM_GETLIMITTEXT, 0, 0), 20);
  // The control's own limit is read first, so the test can prove that it is untouched without
  // assuming its value.
  LRESULT before = SendDlgItemMessageW(dialog, 1011, EM_GETLIMITTEXT, 0, 0);
  LimitEditFieldText(dialog, nullptr, 1011, 20);  // length kind 104 sets nothing
  EXPECT_EQ(SendDlgItemMessageW(dialog, 1011, EM_GETLIMITTEXT, 0, 0), before);
}

TEST_F(EditRules, ImportedValuesAreCheckedAgainstTheRuleOfTheWholeKey) {
  EXPECT_EQ(ValidateImportedEditValue("Paper_Name", u"A-4", 0), 1);
  // Keys match without regard to case. If the lower-case key found no rule, the "#" would pass, as
  // it does for the unknown keys below.
  EXPECT_EQ(ValidateImportedEditValue("paper_name", u"A#4", 0), 0);
  EXPECT_EQ(ValidateImportedEditValue("Paper_Name", u"abcdefghijk", 0), 0);
  // Eight characters satisfy the rule's 10 but not the caller's smaller limit of 5.
  EXPECT_EQ(ValidateImportedEditValue("Paper_Name", u"abcdefgh", 5), 0);
  // A key that is only the beginning of a rule's key names no rule.
  EXPECT_EQ(ValidateImportedEditValue("Paper", u"A#4", 0), 1);
  EXPECT_EQ(ValidateImportedEditValue("Paper_Name_Extra", u"A#4", 0), 1);
  EXPECT_EQ(ValidateImportedEditValue("SecurePrintId", u"abcdefghi", 0), 0);  // ANSI bytes
  EXPECT_EQ(ValidateImportedEditValue("RecipientUserName", u"#", 0), 1);     // no section
}

}  // namespace

namespace {
// The unit arithmetic the edit-field rules rely on.
TEST(EditUnits, ConversionsRoundingsAndTexts) {
  // Each row gives a value, its unit, the target unit, a rounding and the result. In these rows
  // whole millimetres take the nearest value: 297.4 gives 297 and 297.5 gives 298. The inch rows
  // show the rounding at work: 100 tenths are 39.37 hundredths of an inch, giving 40 with rounding
  // 1 and 39 with rounding 2, while -39.37 with rounding 1 goes up to -39. Unit 0 leaves the 5
  // unconverted.
  struct {
    LONG value;
    int from, to, rounding;
    LONG result;
  } cases[] = {{2974, 2, 1, 1, 297}, {2975, 2, 1, 2, 298}, {100, 2, 3, 1, 40}, {100, 2, 3, 2, 39}, {100, 2, 4, 1, 394},
               {1000, 4, 2, 0, 254}, {-100, 2, 3, 1, -39}, {5, 0, 2, 1, 5}};
  for (auto& c : cases) {
    LONG v = c.value;
    ConvertEditUnit(&v, c.from, c.to, c.rounding);
    EXPECT_EQ(v, c.result) << c.value;
  }
  WCHAR t[16];
  FormatThousandths(-1205, t, 16);
  EXPECT_EQ(std::u16string(t), u"-1.205");
  FormatHundredths(7, t, 16);
  EXPECT_EQ(std::u16string(t), u"0.07");
  // Unit 2 holds tenths, so the second decimal is dropped: 12.34 becomes 123. Unit 4 holds
  // thousandths, and unit 0 takes the plain number.
  EXPECT_EQ(ParseEditUnitText(2, u"12.34"), 123);
  EXPECT_EQ(ParseEditUnitText(4, u"-1.5"), -1500);
  EXPECT_EQ(ParseEditUnitText(0, u"42"), 42);
  EXPECT_TRUE(FormatEditUnitText(50, 16, 2, 1, t));
  EXPECT_EQ(std::u16string(t), u"5");
  // Unit 0 is no target for a measured value, so the call reports failure.
  EXPECT_FALSE(FormatEditUnitText(50, 16, 2, 0, t));
}
}  // namespace
