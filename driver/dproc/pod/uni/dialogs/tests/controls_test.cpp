// Control helpers: display-string replacement, show and enable, up-down and number texts,
// the text helpers and the stamp samples.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlgutils.h"
#include "infoicons.h"
#include "messagetables.h"
#include "stampsamples.h"
#include "testsupport.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "wstr.h"

namespace {

// Builds one table row. Unused ids stay 0, and a row made with id 0 closes the tables below. The
// ids must fit the row's array, which is not checked here.
DispStringRow Row(std::initializer_list<LONG> ids, const char16_t* text, const char* key = "") {
  DispStringRow r{};
  int i = 0;
  for (LONG id : ids) r.ids[i++] = id;
  lstrcpynW(r.text, text, DISP_TEXT_CHARS);
  lstrcpynA(r.key, key, DISP_KEY_CHARS);
  return r;
}

// Shortens the shared helper, which takes a window, to a dialog and a control id.
std::u16string TextOf(HWND d, int id) { return qxvui::TextOf(GetDlgItem(d, id)); }

// Row 0 carries the caption. The -1 in row 1 neither changes the caption nor ends the id list,
// since 1021 behind it still gets its text.
TEST(DisplayStrings, RowsSetCaptionAndControlTexts) {
  HWND d = OpenTestDialog(600);
  ASSERT_NE(d, nullptr);
  DispStringRow table[] = {Row({-1, 600}, u"Settings"), Row({1020, -1, 1021}, u"Both"), Row({1553}, u""), Row({0}, u"")};
  // Gives the control a text that the empty row could wrongly wipe out.
  SetDlgItemTextW(d, 1553, u"kept");
  EXPECT_EQ(ReplaceDlgDispStringImpl(d, table), 1);
  EXPECT_EQ(qxvui::TextOf(d), u"Settings");
  EXPECT_EQ(TextOf(d, 1020), u"Both");
  EXPECT_EQ(TextOf(d, 1021), u"Both");
  EXPECT_EQ(TextOf(d, 1553), u"kept");  // an empty row text leaves the control alone
  DestroyWindow(d);
}

// Rows 1 to 5 all aim at control 1021, so if one of them were applied the control would lose its
// template text "%d of %d".
TEST(DisplayStrings, CommonItemFormSkipsRowsOneToFiveAndClearsIconTabStops) {
  HWND d = OpenTestDialog(600);
  DispStringRow table[] = {Row({1020}, u"row0"), Row({1021}, u"row1"), Row({1021}, u"row2"), Row({1021}, u"row3"),
                           Row({1021}, u"row4"), Row({1021}, u"row5"), Row({1553}, u"row6"), Row({0}, u"")};
  // The tab stop has to be there beforehand, or the check after the call would prove nothing.
  ASSERT_TRUE(GetWindowLongW(GetDlgItem(d, 1115), GWL_STYLE) & WS_TABSTOP);
  EXPECT_EQ(ReplaceDlgDispStringCmnItemImpl(d, table), 1);
  EXPECT_EQ(TextOf(d, 1020), u"row0");  // row 0 sets a control here, not the caption
  EXPECT_EQ(TextOf(d, 1021), u"%d of %d");
  EXPECT_EQ(TextOf(d, 1553), u"row6");
  EXPECT_FALSE(GetWindowLongW(GetDlgItem(d, 1115), GWL_STYLE) & WS_TABSTOP);
  EXPECT_TRUE(GetWindowLongW(GetDlgItem(d, 1196), GWL_STYLE) & WS_TABSTOP);  // an icon that keeps it
  DestroyWindow(d);
}

// The list ends with -1, and the count leaves that end mark out.
TEST(DisplayStrings, TabStopListHoldsTheIconsAndTheExtraControls) {
  int count = 0;
  const LONG* list = InfoIconTabStopList(&count);
  EXPECT_EQ(count, 249);
  EXPECT_EQ(list[count], -1);
  const LONG head[] = {1115, 1110, 1108, 1140, 2504, 2260, 1111, 2242, 1195, 1112, 1125};
  // The first entries are compared in order, so inserting an icon near the front shows up here.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(list[i], head[i]);
  for (LONG absent : {1196, 3455, 3456, 3461, 3462, 3463})
    EXPECT_EQ(std::count(list, list + count, absent), 0) << absent;
  // Exactly one: the extra controls must be present and not listed twice.
  for (LONG extra : {1122, 3373, 2588}) EXPECT_EQ(std::count(list, list + count, extra), 1) << extra;
}

// The number after the key is the key's length, 11 for "Shift_Plain". A row without text shows the
// bare number, and one with text uses it as the format.
TEST(DisplayStrings, NumberFromTableAndFormattedItemText) {
  HWND d = OpenTestDialog(600);
  DispStringRow table[] = {Row({1}, u"", "Shift_Plain"), Row({1}, u"%d mm", "Shift_Unit"), Row({0}, u"")};
  // With FALSE as the last argument a positive number gets a plus sign; TRUE leaves it out.
  SetDlgItemNumberFromTable(d, nullptr, "Shift_Plain", 11, table, 3, 1553, FALSE);
  EXPECT_EQ(TextOf(d, 1553), u"+3");
  SetDlgItemNumberFromTable(d, nullptr, "Shift_Plain", 11, table, 3, 1553, TRUE);
  EXPECT_EQ(TextOf(d, 1553), u"3");
  SetDlgItemNumberFromTable(d, nullptr, "Shift_Unit", 10, table, -7, 1553, FALSE);
  EXPECT_EQ(TextOf(d, 1553), u"-7 mm");
  // A key the table does not hold leaves the text of the call before.
  SetDlgItemNumberFromTable(d, nullptr, "Missing", 7, table, 9, 1553, FALSE);
  EXPECT_EQ(TextOf(d, 1553), u"-7 mm");
  // The control's own text is the format, here the template's "%d of %d". The result replaces it,
  // so formatting again needs the format put back first.
  FormatDlgItemText(d, 1021, 2, 5);
  EXPECT_EQ(TextOf(d, 1021), u"2 of 5");
  // A format from outside that asks for a text where a number is passed stays literal.
  SetDlgItemTextW(d, 1021, u"%s of %s");
  FormatDlgItemText(d, 1021, 2, 5);
  EXPECT_EQ(TextOf(d, 1021), u"%s of %s");
  DestroyWindow(d);
}

// Control 1701 is hidden in the dialog template. A request to enable it must have no effect, or
// the keyboard could reach a control the user cannot see.
TEST(ShowEnable, HiddenControlStaysHiddenAndDisabled) {
  HWND d = OpenTestDialog(600);
  HWND hidden = GetDlgItem(d, 1701);
  EnableDlgItemIfShown(d, 1701, TRUE);
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_FALSE(IsWindowEnabled(hidden));
  EnableDlgItemIfShown(d, 1020, FALSE);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1020)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1020)));
  EnableDlgItemIfShown(d, 1020, TRUE);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1020)));
  // Hiding also disables, so the control is checked for both.
  ShowDlgItem(d, 1020, FALSE);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1020)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1020)));
  ShowDlgItem(d, 9999, TRUE);  // a missing control is ignored
  EXPECT_FALSE(DlgItemExists(d, 9999));
  // While the dialog itself is not shown (as during its WM_INITDIALOG), a control it shows is
  // still enabled and a hidden one still is not.
  ShowWindow(d, SW_HIDE);
  HWND shown = GetDlgItem(d, 1021);
  // The control is disabled first, so that the check below proves the call enabled it.
  // IsWindowVisible is false for every child of a hidden dialog, so the helper has to judge by the
  // control's own state.
  EnableWindow(shown, FALSE);
  EnableDlgItemIfShown(d, 1021, TRUE);
  EXPECT_TRUE(IsWindowEnabled(shown));
  EnableDlgItemIfShown(d, 1701, TRUE);
  EXPECT_FALSE(IsWindowEnabled(hidden));
  DestroyWindow(d);
}

TEST(UpDown, BaseSentOnlyWhenItDiffersAndPositionsAreSixteenBit) {
  HWND d = OpenTestDialog(600);
  // Setting the base returns the previous one, which would be 10. The 0 shows that no message went
  // out.
  EXPECT_EQ(SendUpDownSetBase(d, 1700, 10), 0);  // already decimal: nothing sent
  SendUpDownSetBase(d, 1700, 16);
  EXPECT_EQ(SendDlgItemMessageW(d, 1700, UDM_GETBASE, 0, 0), 16);
  // The upper limit comes first. The range has to reach below zero for the position -5 to be
  // taken.
  SendUpDownSetRange(d, 1700, 500, -20);
  SendUpDownSetPos(d, 1700, 40);
  // Setting a position returns the one before it, here 40.
  EXPECT_EQ(SendUpDownSetPos(d, 1700, -5), 40);
  // The position comes back as 16 bits without sign extension: 65536 - 5 = 65531 = 0xFFFB. A
  // caller that expects negative positions must convert it to a signed 16-bit value.
  EXPECT_EQ(SendUpDownGetPos(d, 1700), 0xFFFB);
  DestroyWindow(d);
}

// The lengths passed are whole buffer sizes in characters, with the null included.
TEST(Texts, AppendLinesSpacesAndOptionNumbers) {
  WCHAR buffer[8] = u"A";
  AppendTextLine(buffer, 8, u"B");
  EXPECT_EQ(std::u16string(buffer), u"A\r\nB");
  // "A\r\nB" takes 4 of the 8 places and the next line break 2 more. One place is left beside the
  // null, so just the C fits.
  AppendTextLine(buffer, 8, u"CDEFG");
  EXPECT_EQ(std::u16string(buffer), u"A\r\nB\r\nC");  // cut to the room left
  WCHAR empty[4] = {};
  // The first line gets no line break in front of it.
  AppendTextLine(empty, 4, u"XYZW");
  EXPECT_EQ(std::u16string(empty), u"XYZ");

  EXPECT_EQ(IsAllSpaces(u"   ", 3), 1);
  EXPECT_EQ(IsAllSpaces(u" a ", 3), 0);
  // A text of length 0 counts as all spaces, but a null pointer does not.
  EXPECT_EQ(IsAllSpaces(u"", 0), 0);
  EXPECT_EQ(IsAllSpaces(nullptr, 3), 0);

  // The first decimal digit is added to the whole part and the sign applies to the sum: "12.5"
  // gives 12 + 5 = 17, "-0.5" gives -(0 + 5) = -5, and "3.75" gives 3 + 7 = 10 with the second
  // decimal dropped.
  struct {
    const char16_t* text;
    int value;
  } cases[] = {{u"12.5", 17}, {u"12.", 12}, {u"-0.5", -5}, {u"42", 42}, {u"-7", -7}, {u"3.75", 10}};
  for (auto& c : cases) {
    WCHAR t[16];
    lstrcpynW(t, c.text, 16);
    // The text is narrowed for the failure message, which works because the cases are plain ASCII.
    EXPECT_EQ(ParseOptionNumberText(t), c.value) << std::string(c.text, c.text + lstrlenW(c.text));
  }
}

// A written backslash and n become two characters in both forms, a space and a line feed or a
// carriage return and a line feed. The length stays the same, so the work can be done in place. A
// lone backslash at the end is kept.
TEST(Texts, LineBreakUnfolding) {
  WCHAR a[] = u"one\\ntwo";
  UnfoldLineBreaks(a);
  EXPECT_EQ(std::u16string(a), u"one \ntwo");
  WCHAR b[] = u"one\\ntwo\\";
  UnfoldLineBreaksCrLf(b);
  EXPECT_EQ(std::u16string(b), u"one\r\ntwo\\");
}

TEST(Strings, SplitDuplicateAppendAndShortNames) {
  WCHAR first[8], second[8];
  // Without a comma both parts come back empty, and the text does not land in the first one. The
  // arrays start out unset, so the function itself must write the nulls.
  SplitAtComma(u"abc", first, 8, second, 8);
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(second[0], 0);
  // The second part is cut to 7 characters and the null, hence "right s".
  SplitAtComma(u"left,right side", first, 8, second, 8);
  EXPECT_EQ(std::u16string(first), u"left");
  EXPECT_EQ(std::u16string(second), u"right s");

  LPWSTR copy = DuplicateLocalString(u"text");
  ASSERT_NE(copy, nullptr);
  LPWSTR joined = AppendLocalString(copy, u" more");
  EXPECT_EQ(std::u16string(joined), u"text more");
  LocalFree(joined);
  // A null second text gives null and not the unchanged first text.
  EXPECT_EQ(AppendLocalString(DuplicateLocalString(u"x"), nullptr), nullptr);

  // The accepted names have up to 8 characters, exactly one dot and an extension of up to 3. Nine
  // characters, a second dot, a missing extension, a plus sign or an empty name are refused.
  struct {
    const char16_t* name;
    int ok;
  } names[] = {{u"ABCDEFGH.TXT", 1}, {u"ABCDEFGHI.TXT", 0}, {u"A.B.C", 0}, {u"NOEXT", 0},
               {u"A+B.TXT", 0},      {u"", 0},              {u"a.tx", 1},   {u"X.ICM", 1}};
  for (auto& n : names) EXPECT_EQ(IsValidShortFileName(n.name), n.ok);
}

TEST(StampSamples, PageNumberAndNumberingFormats) {
  DocDMode dm{};
  WCHAR out[64];
  // The total is not part of the document block and is set on its own. Format 1 shows it behind
  // the slash.
  SetPageNumberSampleTotal(u"10");
  dm.DateTimePageNo_nPN_StartNum = 5;
  dm.DateTimePageNo_nPN_ChapterNum = 2;
  // Formats 1 to 4 each have their own pattern; 4 puts the chapter number in front. The values 0
  // and 9 both end in the form "P5".
  struct {
    int format;
    const char16_t* text;
  } pages[] = {{1, u"5/10"}, {2, u"5"}, {3, u"-5-"}, {4, u"2-5"}, {0, u"P5"}, {9, u"P5"}};
  for (auto& p : pages) {
    dm.DateTimePageNo_bPN_PageNumFormat = static_cast<uint8_t>(p.format);
    FormatPageNumberSample(&dm, out, 64);
    EXPECT_EQ(std::u16string(out), p.text) << p.format;
  }
  // Styles 2 and 4 append the four-digit last part and differ in whether the first number is
  // padded. Styles 1 and 3 show the first number alone. A start number of 0 with one copy gives an
  // empty text.
  struct {
    int style, start, copies;
    const char16_t* text;
  } numbers[] = {{2, 1, 3, u"0001/0003"}, {4, 1, 3, u"1/0003"}, {1, 1, 3, u"0001"},
                 {3, 7, 3, u"7"},         {2, 0, 1, u""},       {4, 0, 1, u""}};
  for (auto& n : numbers) {
    dm.DateTimePageNo_nNM_Style = static_cast<uint8_t>(n.style);
    dm.DateTimePageNo_nNM_StartNum = static_cast<int16_t>(n.start);
    dm.nCopies = static_cast<uint16_t>(n.copies);
    // The old text proves that an empty sample is really written and the buffer not just left
    // alone.
    lstrcpynW(out, u"old", 64);
    FormatNumberingSample(&dm, out, 64);
    EXPECT_EQ(std::u16string(out), n.text) << n.style;
  }
  lstrcpynW(out, u"old", 64);
  // The format is still 9 from the first loop, so the text is "P5", whose two characters and null
  // exactly fill the length of 3.
  FormatPageNumberSample(&dm, out, 3);  // cut to the caller's length
  EXPECT_EQ(lstrlenW(out), 2);
}

TEST(StampSamples, WatermarkTextNeedsMeasurableGlyphs) {
  // A memory device context made from null matches the screen, so no window is needed to measure
  // text.
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(AllGlyphsMeasurable(dc, u"Confidential", 12), 1);
  EXPECT_EQ(AllGlyphsMeasurable(dc, nullptr, 3), 0);
  RECT page{0, 0, 400, 300};
  SIZE extent{100, 50};
  EXPECT_EQ(CheckTiledTextFits(dc, &page, extent, u"Draft", 45), 1);
  // A page without area cannot hold the text, even though the text and extent are the same as
  // before.
  RECT empty{0, 0, 0, 0};
  EXPECT_EQ(CheckTiledTextFits(dc, &empty, extent, u"Draft", 45), 0);
  DeleteDC(dc);
}

}  // namespace

namespace {

TEST(Identity, LanguageTextCompanyAndDefaultPaperKey) {
  ModelFixture model;
  // The language text is the country number written in hexadecimal.
  model.record->Country = 0xABCD;
  EXPECT_EQ(std::u16string(GetDriverLanguageText()), u"ABCD");
  WCHAR company[4];
  // Four places leave room for three letters and the null, so the name arrives cut.
  GetCompanyName(company, 4);
  EXPECT_EQ(std::u16string(company), u"TER");
  EXPECT_EQ(SetChildInfo(), 0);

  std::string path = std::string(std::getenv("QXV_BIN_DIR") ? std::getenv("QXV_BIN_DIR") : ".") + "/QXVDDPRC.QDT";
  DriverDataFile* file = OpenDriverDataFileW(Utf8ToUtf16(path).c_str());
  ASSERT_NE(file, nullptr) << path;
  FeatureRecord* shipped = LoadFeatureRecord(file);
  UseDialogModel(shipped, TestModule(), TestModule());
  // A null buffer asks for the size needed, which counts the null. Thus a size above 1 means the
  // key is not empty.
  int size = Prc_GetDefaultInPaperKey(nullptr, 0, file);
  ASSERT_GT(size, 1);  // the shipped model names a default paper for every country
  // The filler shows whether a null was written: without one, strlen would run to the string's own
  // end and give size instead of size - 1.
  std::string key(size, 'x');
  EXPECT_EQ(Prc_GetDefaultInPaperKey(key.data(), size, file), size);
  EXPECT_EQ(static_cast<int>(std::strlen(key.c_str())), size - 1);
  char small[2] = {'x', 'x'};
  // A buffer that is too small still gets a cut, terminated key, and the return value stays the
  // full size, so a caller can see that the key was cut.
  EXPECT_EQ(Prc_GetDefaultInPaperKey(small, 2, file), size);
  EXPECT_EQ(small[0], key[0]);
  EXPECT_EQ(small[1], 0);
  // The fixture's record becomes the current model again before the shipped one is freed, so the
  // dialog code is not left with a freed record.
  UseDialogModel(model.record.get(), TestModule(), TestModule());
  FreeFeatureRecord(shipped);
  CloseDriverDataFile(file);
}

// The tab setting a new per-page list starts from: the data file's default tab paper with its
// row's sizes, five tabs, and the spaces and gap of its kind; the tab-text face by language.
TEST(StartUpDefaults, TabPaperFromTheDataFilesDefaultAndTheTabTextFace) {
  std::string path = std::string(std::getenv("QXV_BIN_DIR") ? std::getenv("QXV_BIN_DIR") : ".") + "/QXVDDPRC.QDT";
  DriverDataFile* file = OpenDriverDataFileW(Utf8ToUtf16(path).c_str());
  ASSERT_NE(file, nullptr) << path;
  FeatureRecord* shipped = LoadFeatureRecord(file);
  ASSERT_NE(shipped, nullptr);
  CHAR key[32] = {};
  // The default key is read while the file is open. The loaded record is still used after the
  // close.
  ASSERT_TRUE(ReadSectionDefaultKey(file, "TabPaperPaperSize", key, sizeof key));
  CloseDriverDataFile(file);
  UseDialogModel(shipped, TestModule(), TestModule());

  // The shipped default is the letter tab sheet, tab paper 1 (9 x 11 inch, tabs 12.7 mm out).
  InitFontAndTabPaperDefaults(key);
  const TabPaperSetting* d = GetDefaultTabPaperSetting();
  ASSERT_NE(d, nullptr);
  // Lengths are in tenths of a millimetre: 9 inches are 228.6 mm, so 2286, and 11 inches are 279.4
  // mm, so 2794. The tab's 12.7 mm give 127.
  const TabPaperSetting shippedDefault{1, 2286, 2794, 127, 5, 15, 15, 5, 0};
  EXPECT_EQ(memcmp(d, &shippedDefault, sizeof shippedDefault), 0);
  EXPECT_EQ(std::u16string(GetDefaultTabTextFaceName()), u"Arial");

  // A model of its own: without a default key the row of code 9; tab paper 1 has narrow margins;
  // a default the list does not hold leaves no default.
  ModelFixture model;
  // The third row stays zeroed and ends the list.
  TabPaperRow rows[3]{};
  lstrcpynA(rows[0].head.key, "TabNarrow", 32);
  rows[0].head.value = 1;
  rows[0].values[0] = 2230, rows[0].values[1] = 2970, rows[0].values[2] = 130;
  lstrcpynA(rows[1].head.key, "TabA4", 32);
  rows[1].head.value = 9;
  rows[1].values[0] = 2230, rows[1].values[1] = 2970, rows[1].values[2] = 125;
  model.record->TabPaperPaperSizeList = rows;
  model.record->Country = 17;
  UseDialogModel(model.record.get(), TestModule(), TestModule());
  // With no key the second row must win by its code 9, although the row of code 1 comes first.
  InitFontAndTabPaperDefaults("");
  ASSERT_NE(GetDefaultTabPaperSetting(), nullptr);
  // The sizes come from the row, while 34, 34 and 10 go with code 9. Code 1 gets 15, 15 and 5
  // instead, as the narrow case below shows.
  const TabPaperSetting a4{9, 2230, 2970, 125, 5, 34, 34, 10, 0};
  EXPECT_EQ(memcmp(GetDefaultTabPaperSetting(), &a4, sizeof a4), 0);
  EXPECT_EQ(std::u16string(GetDefaultTabTextFaceName()), u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");
  InitFontAndTabPaperDefaults("TabNarrow");
  const TabPaperSetting narrow{1, 2230, 2970, 130, 5, 15, 15, 5, 0};
  ASSERT_NE(GetDefaultTabPaperSetting(), nullptr);
  EXPECT_EQ(memcmp(GetDefaultTabPaperSetting(), &narrow, sizeof narrow), 0);
  // The default from the call before must not survive a key that is not found, or a new list would
  // start from the wrong paper.
  InitFontAndTabPaperDefaults("TabLetter");
  EXPECT_EQ(GetDefaultTabPaperSetting(), nullptr);
  model.record->TabPaperPaperSizeList = nullptr;
  InitFontAndTabPaperDefaults("");
  EXPECT_EQ(GetDefaultTabPaperSetting(), nullptr) << "no tab papers";
  // The shipped record can go now, because the current model has been the fixture's since the
  // switch above.
  FreeFeatureRecord(shipped);
}

TEST(Options, CollateAvailabilityLocationsAndKeyedRecords) {
  ModelFixture model;
  CollateRow collate[4]{};
  lstrcpynA(collate[0].head.key, "Always", 32);
  collate[0].head.value = 1;
  // An extra of -1 puts no condition on the option, so it is available even with no document or
  // device block. The rows with 1 and 5 are refused here, and so is the value 9, which has no row.
  collate[0].extra = -1;
  lstrcpynA(collate[1].head.key, "NeedsStorage", 32);
  collate[1].head.value = 2;
  collate[1].extra = 1;
  lstrcpynA(collate[2].head.key, "Other", 32);
  collate[2].head.value = 3;
  collate[2].extra = 5;
  model.record->CollateList = collate;
  EXPECT_EQ(IsCollateOptionAvailable(model.record.get(), nullptr, nullptr, 1), 1);
  EXPECT_EQ(IsCollateOptionAvailable(model.record.get(), nullptr, nullptr, 2), 0);  // no storage installed
  EXPECT_EQ(IsCollateOptionAvailable(model.record.get(), nullptr, nullptr, 3), 0);
  EXPECT_EQ(IsCollateOptionAvailable(model.record.get(), nullptr, nullptr, 9), 0);
  // The rows are locals of this test, so the record is detached from them once they have been
  // used.
  model.record->CollateList = nullptr;

  OptionRowS272 locations[3]{};
  lstrcpynA(locations[0].head.key, "Printer", 32);
  locations[0].head.value = 4;
  lstrcpynA(locations[1].head.key, "Server", 32);
  locations[1].head.value = 7;
  model.record->OvlForm_LocationList = locations;
  LONG value = 0;
  EXPECT_EQ(GetOvlFormLocationValue("Server", &value), 1);
  EXPECT_EQ(value, 7);
  // On a miss the function returns 0 but still writes a value, that of the first row. A caller
  // cannot take an unchanged value as the sign of a miss.
  EXPECT_EQ(GetOvlFormLocationValue("server", &value), 0);  // compared exactly
  EXPECT_EQ(value, 4);
  model.record->OvlForm_LocationList = nullptr;

  KeyedOptionRow row{"Key1", u"Name one"};
  KeyedOption option{};
  // Key and name come from the row, while the value is the separate argument.
  SetKeyedOption(&option, &row, 42);
  EXPECT_STREQ(option.key, "Key1");
  EXPECT_EQ(option.value, 42);
  EXPECT_EQ(std::u16string(option.name), u"Name one");
}

}  // namespace

namespace {

TEST(ToolTips, PreviewTipFillsTheWatermarkTitleAndMessageTipsSkipMinusOne) {
  ModelFixture model;
  // The sheet supplies the document block. Its context is handed to the dialog, which is how the
  // tool tip code finds the watermark title.
  DocumentSheet sheet;
  lstrcpynW(reinterpret_cast<WCHAR*>(sheet.block->WmkInfo_szWmkTitle), u"DRAFT", 32);
  // Empties the tables first, so that the texts come from the two entries set here.
  ClearMessageTables();
  SetMessageEntry(GetViewTipsStrTable, 151, u"Watermark: %s");
  SetMessageEntry(GetViewTipsStrTable, 3, u"Paper");
  HWND d = OpenTestDialog(600, sheet.context());
  // The dialog owns the tool tip window, so destroying the dialog at the end removes it too.
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, d, nullptr, nullptr, nullptr);
  const int entries[] = {3, 151};
  SetPreviewToolTip(d, tip, 1, 2, 30, 40, entries, 2);
  // Both entries share one tool: they are lines of one text and not two tips.
  ASSERT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  WCHAR text[256] = {};
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  // Enumerating fills in the window and id that identify the tool, which the text request needs.
  // The text buffer is attached after that.
  SendMessageW(tip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&ti));
  ti.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(std::u16string(text), u"Paper\r\nWatermark: DRAFT");
  AddMessageToolTip(GetDlgItem(d, 1020), tip, -1);
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  // The null check comes before the text is unfolded or a tool added, so the call has no effect.
  AddRectToolTip(d, nullptr, text, 0, 0, 1, 1);  // no tool tip: nothing
  DestroyWindow(d);
}

// A control is found either by a screen point packed into the message parameter or by its window.
// The id list ends at 0.
TEST(Geometry, PointsOnControlsAndCentring) {
  HWND d = OpenTestDialog(600);
  RECT r{};
  GetDlgItemClientRect(d, 1553, &r);
  POINT inside{r.left + 2, r.top + 2};
  // The control's rectangle is in dialog coordinates, but the packed point must be in screen
  // coordinates.
  ClientToScreen(d, &inside);
  const int ids[] = {1020, 1553, 0, 1700};
  EXPECT_EQ(IsPointOnDlgItems(d, d, MAKELPARAM(inside.x, inside.y), ids), 1);
  POINT outside{r.right + 500, r.bottom + 500};
  ClientToScreen(d, &outside);
  EXPECT_EQ(IsPointOnDlgItems(d, d, MAKELPARAM(outside.x, outside.y), ids), 0);
  // The window passed is itself a listed control, so it matches although the point is 0.
  EXPECT_EQ(IsPointOnDlgItems(d, GetDlgItem(d, 1553), 0, ids), 1);
  EXPECT_EQ(IsPointOnDlgItems(d, GetDlgItem(d, 1700), 0, ids), 0);  // after the end of the list
  CenterWindowOnDesktop(d);
  RECT desk, w;
  GetClientRect(GetDesktopWindow(), &desk);
  GetWindowRect(d, &w);
  // One pixel of difference is allowed, because halving an odd width or height rounds.
  EXPECT_LE(std::abs((w.left + w.right) / 2 - (desk.left + desk.right) / 2), 1);
  EXPECT_LE(std::abs((w.top + w.bottom) / 2 - (desk.top + desk.bottom) / 2), 1);
  DestroyWindow(d);
}

}  // namespace
