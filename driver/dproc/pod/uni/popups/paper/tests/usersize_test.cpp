// The custom size: the validator of one dimension over its limits in each unit and figure
// precision, the texts of its limits, and the document's custom size dialog of the shipped model
// worked as a user would (typed sizes, a unit switch, the long-length question).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "qxvuiprinter.h"
#include "usersize.h"
#include "wstr.h"

namespace fs = std::filesystem;

namespace {

constexpr UserSizeUnit kCoarseMm{FALSE, FALSE}, kFineMm{FALSE, TRUE}, kCoarseInch{TRUE, FALSE}, kFineInch{TRUE, TRUE};

TEST(UserSizeValidator, TypedValuesAgainstTheLimits) {
  struct Case {
    const char* what;
    UserSizeUnit unit;
    LONG min10, max10;
    const char16_t* text;
    BOOL clamp, switching, ok, edited;
    UserSizeVerdict verdict;
    UserSizePair stored;
  } cases[] = {
      // Coarse millimetres: the figure of a limit that rounds to it names the exact limit.
      {"rounded minimum", kCoarseMm, 1403, 4318, u"140", FALSE, FALSE, FALSE, FALSE, UserSizeVerdict::Stored, {1403, 553}},
      {"whole minimum", kCoarseMm, 1397, 4318, u"140", FALSE, FALSE, FALSE, FALSE, UserSizeVerdict::Stored, {1400, 551}},
      {"rounded maximum", kCoarseMm, 1000, 4318, u"432", FALSE, FALSE, FALSE, FALSE, UserSizeVerdict::Stored, {4318, 1700}},
      {"below", kCoarseMm, 1403, 4318, u"139", FALSE, FALSE, FALSE, FALSE, UserSizeVerdict::Failed, {-1, -1}},
      {"below, clamped", kCoarseMm, 1403, 4318, u"139", TRUE, FALSE, FALSE, FALSE, UserSizeVerdict::Stored, {1403, 553}},
      {"empty", kCoarseMm, 1000, 4318, u"", TRUE, FALSE, FALSE, FALSE, UserSizeVerdict::Failed, {-1, -1}},
      {"no figure", kCoarseMm, 1000, 4318, u".", TRUE, FALSE, FALSE, FALSE, UserSizeVerdict::Failed, {-1, -1}},
      {"fine millimetres", kFineMm, 1000, 4318, u"140.3", FALSE, FALSE, FALSE, FALSE, UserSizeVerdict::Stored, {1403, 5524}},
      // Inches: the typed value is kept and the millimetres are its nearest conversion.
      {"coarse inch typed", kCoarseInch, 1000, 4318, u"8.27", FALSE, FALSE, TRUE, TRUE, UserSizeVerdict::Stored, {2101, 827}},
      {"fine inch at OK", kFineInch, 1000, 4318, u"8.268", FALSE, FALSE, TRUE, FALSE, UserSizeVerdict::Stored, {2100, 8268}},
      // OK after a mere switch to coarse inches keeps the millimetres the dimension had.
      {"coarse inch untouched", kCoarseInch, 1000, 4318, u"8.27", FALSE, FALSE, TRUE, FALSE, UserSizeVerdict::Unchanged, {-1, -1}},
      {"inch above", kCoarseInch, 1000, 4318, u"17.01", FALSE, FALSE, FALSE, TRUE, UserSizeVerdict::Failed, {-1, -1}},
      // A unit switch moves only values outside the limits, judged in the unit left.
      {"switch over a value above", kCoarseMm, 1000, 4318, u"500", FALSE, TRUE, FALSE, FALSE, UserSizeVerdict::Stored, {4318, 1700}},
      {"switch over a value below", kCoarseInch, 1000, 4318, u"3.00", FALSE, TRUE, FALSE, FALSE, UserSizeVerdict::Stored, {1000, 394}},
      {"switch over a value inside", kCoarseMm, 1000, 4318, u"200", FALSE, TRUE, FALSE, FALSE, UserSizeVerdict::Unchanged, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserSizeCheck check{c.unit, c.min10, c.max10, c.clamp, c.switching, c.ok, c.edited};
    UserSizePair pair{-1, -1};
    EXPECT_EQ(ValidateUserSizeDimension(check, c.text, &pair), c.verdict);
    EXPECT_EQ(pair.mm, c.stored.mm);
    EXPECT_EQ(pair.in, c.stored.in);
  }
}

TEST(UserSizeTexts, LimitsInEachUnit) {
  struct Case {
    UserSizeUnit unit;
    LONG min10, max10;
    const char16_t* range;
    const char16_t* low;
    const char16_t* high;
  } cases[] = {
      {kCoarseMm, 1403, 4318, u"mm [140...432]", u"140(140.3)", u"432(431.8)"},
      {kCoarseMm, 1000, 3300, u"mm [100...330]", u"100", u"330"},
      {kFineMm, 1403, 4318, u"mm [140.3...431.8]", u"140.3", u"431.8"},
      // Inch limits round inwards, so that a limit shown is a value the dialog accepts.
      {kCoarseInch, 1403, 4318, u"inch [5.53...17.00]", u"5.53", u"17.00"},
      {kFineInch, 1000, 3300, u"inch [3.938...12.992]", u"3.938", u"12.992"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.range));
    EXPECT_EQ(FormatUserSizeRange(c.unit, c.min10, c.max10), c.range);
    std::u16string low, high;
    FormatUserSizeWarningLimits(c.unit, c.min10, c.max10, &low, &high);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
}

// The shipped model's dialogs of the document's and the cover's custom size, opened as the pages
// open them, in millimetres (the locale's unit) over the default sizes (A4 and A3); the document's
// long-length papers run from 487.8 mm with widths of 210 to 330 mm.
TEST(UserSizeShipped, TheDialogStoresWhatTheUserSets) {
  RunTool("qxvadmin", "remove-printer 'Custom Size Demo'");  // left by an earlier run of the suite
  InstallUiPrinter("Custom Size Demo");
  setenv("QXV_LOCALE", "en-GB", 1);
  struct Case {
    int dialog;
    const char* steps;
    std::vector<std::string> says;
    std::vector<std::string> never;
  } cases[] = {
      {151, "  type 1336 150\n  type 1337 250\n  ok\n",
       {"result IDOK\n", "sizInUserDefPaperMM_cx: 2100 -> 1500\n", "sizInUserDefPaperMM_cy: 2970 -> 2500\n"},
       {"messagebox"}},
      // A switch to inches and OK: the unit changes, the millimetres stay exact.
      {151, "  click 1241\n  ok\n", {"result IDOK\n"}, {"sizInUserDefPaperMM_cx", "sizInUserDefPaperMM_cy"}},
      // A long-length paper too narrow for its length: Yes takes the narrowest width.
      {151, "  type 1336 150\n  type 1337 600\n  ok\nmessagebox 6\n",
       {"messagebox", "smaller than the long-length paper minimum", "result IDOK\n",
        "sizInUserDefPaperMM_cy: 2970 -> 6000\n"},
       {"sizInUserDefPaperMM_cx"}},
      // No keeps the dialog open; its Cancel leaves the document as it was.
      {151, "  type 1336 150\n  type 1337 600\n  ok\n  cancel\nmessagebox 7\n",
       {"smaller than the long-length paper minimum", "result IDCANCEL\n"},
       {"sizInUserDefPaperMM"}},
      // The cover's size, in its own fields and limits; the document's custom size stays.
      {226, "  type 3328 300\n  type 3332 200\n  ok\n",
       {"result IDOK\n", "sizPB_UserPaperMM_cx: 4200 -> 3000\n", "sizPB_UserPaperMM_cy: 2970 -> 2000\n"},
       {"sizInUserDefPaperMM"}},
      // A cover length below its minimum is refused with its range, and the dialog stays open.
      {226, "  type 3332 100\n  ok\n  cancel\nmessagebox 1\n",
       {"Enter a length from 148.0 to 320.0 (mm).", "result IDCANCEL\n"}, {"sizPB_UserPaperMM"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    const std::string id = std::to_string(c.dialog);
    const std::string dir = QxvRootDir() + "/usersize-png-" + std::to_string(n);
    const std::string script =
        WriteRootFile("usersize-" + std::to_string(n++) + ".txt", "dialog " + id + "\n" + c.steps);
    ToolRun r = RunTool("qxvui", "dialog --printer 'Custom Size Demo' --id " + id + " --script '" + script + "' --png '" +
                                     dir + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    for (const std::string& line : c.says) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    for (const std::string& line : c.never) EXPECT_EQ(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_GT(fs::file_size(dir + "/dialog-" + id + ".png"), 1000u);
  }
  unsetenv("QXV_LOCALE");
}

}  // namespace
