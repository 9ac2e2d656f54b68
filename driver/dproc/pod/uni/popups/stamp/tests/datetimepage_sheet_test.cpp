// The date/time and page-number stamp dialog on printers of the shipped model ("DateTimePage_DlgType"
// TYPE2, template 191) and of models changed in a few lines (the first and third layouts, the
// start number typed here or in its own dialog, the colours hidden), driven by qxvui scripts:
// what the dialog shows, what its OK stores and what its Cancel gives back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qxvmodelvariant.h"
#include "sheetscripts.h"

namespace {

// A printer of the shipped model with some feature switches replaced, installed once.
std::string VariantPrinter(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits) {
  // Each edit pairs the switch to look for with the full text that takes its place, so the second
  // string repeats the keyword: "DateTimePage_DlgType" goes with DateTimePage_DlgType "TYPE1", not
  // with TYPE1 alone.
  InstallDemoPrinter();
  UiPrinterFiles files;
  files.dataFile = CompileShippedModel(name, edits);
  InstallUiPrinter(name, files);
  // Handing the name back lets a test install the variant and keep the printer argument for
  // RunStampDialog in one statement.
  return name;
}

// Writes the script under the given file name and runs the tool on it. The printer name is put in
// single quotes because names such as "QXV Demo" hold a space. The extra text is appended straight
// after the script path, so it must begin with a space, as " --png " does.
ToolRun RunStampDialog(const std::string& printer, const std::string& name, const std::string& script,
                       const std::string& extra = "") {
  return RunTool("qxvui", "--printer '" + printer + "' --popup RunDateTimePageEditDialog --script " +
                              WriteRootFile(name, script) + extra);
}

TEST(DateTimePageDialog, TheSecondTypeKeepsTheStartPageToNineThousandNineHundredNinetyNine) {
  InstallDemoPrinter();
  const std::string dir = QxvRootDir() + "/dtp191";
  // The dialog has to survive the first ok: with the page number checked, a start page of 0 brings
  // the warning, and the lines after it go on typing in the same dialog. The second ok, with 12,
  // is the one that closes it.
  ToolRun r = RunStampDialog("QXV Demo", "dtp191.txt",
                             "messagebox 1\n"
                             "dialog 191\n"
                             "  check 2239 1\n"
                             "  type 2240 0\n"
                             "  ok\n"
                             "  type 2240 10000\n"
                             "  state 2240\n"
                             "  type 2240 12\n"
                             "  ok\n",
                             " --png " + dir);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 191 \"Date/Time and Page Number\"")) << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Warning\" \"The value entered is not valid.Enter a start page from 1 to 9999.\"")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 2240), "\"1000\"")) << r.out;  // a fifth digit does not go in
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "DateTimePageNo_bPageNo: 0 -> 1\n")) << r.out;
  // The change runs from the stored 1 directly to 12, so neither the refused 0 nor the shortened
  // 1000 was kept.
  EXPECT_TRUE(Has(r.out, "DateTimePageNo_nPN_StartPage: 1 -> 12\n")) << r.out;
  // Drawing the picture to /dev/null only asks whether the PNG was written and can be decoded; its
  // pixels are not compared.
  EXPECT_EQ(RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + dir + "/dialog-191.png 2>&1").code, 0);
}

TEST(DateTimePageDialog, WithThePageNumberOffAStartPageOutOfRangeGivesWayToTheDefault) {
  InstallDemoPrinter();
  // No message: the check is off, so the default start page comes back at OK.
  ToolRun r = RunStampDialog("QXV Demo", "dtpoff.txt",
                             "dialog 191\n"
                             "  check 2239 1\n"
                             "  type 2240 35\n"
                             "  type 2240 0\n"
                             "  check 2239 0\n"
                             "  state 2240\n"
                             "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(Has(r.out, "messagebox")) << r.out;
  // The state is taken before ok, so the 1 and the disabled look are already expected once 2239 is
  // cleared.
  EXPECT_TRUE(Has(ControlLine(r.out, 2240), "\"1\" disabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  // The default equals the stored start page of 1, so there is no change to report, although 35
  // and 0 were both typed.
  EXPECT_FALSE(Has(r.out, "DateTimePageNo_nPN_StartPage")) << r.out;
  EXPECT_FALSE(Has(r.out, "DateTimePageNo_bPageNo")) << r.out;
}

TEST(DateTimePageDialog, TheFirstLayoutStoresColourAndPositionAndCancelUndoesTheFormatDialog) {
  const std::string printer = VariantPrinter("QXV DTP One", {{"DateTimePage_DlgType", "DateTimePage_DlgType \"TYPE1\""},
                                                             {"PageNumberType", "PageNumberType \"TYPE1\""}});
  ToolRun r = RunStampDialog(printer, "dtp2055.txt",
                             "dialog 2055\n"
                             "  check 2237 1\n"
                             "  choose 2064 2\n"
                             "  choose 2066 8\n"
                             "  check 2239 1\n"
                             "  type 2241 40\n"
                             "  state 2550\n"
                             "  state 2064\n"
                             "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 2055 ")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 2550), "hidden")) << r.out;  // the start number is typed here
  // List choices count from 0 and the stored values from 1: choosing entry 2 stores colour 3, and
  // entry 8 stores position 9. The typed 40 is stored as it is.
  for (const char* change : {"DateTimePageNo_bDateTime: 0 -> 1\n", "DateTimePageNo_nDT_Color: 1 -> 3\n",
                             "DateTimePageNo_nDT_Position: 1 -> 9\n", "DateTimePageNo_nPN_StartNum: 1 -> 40\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << r.out;

  // The click on 2060 opens dialog 2083 while 2055 is still up. The inner dialog ends with ok, so
  // its choices are accepted there first, and the outer cancel then has to take them back.
  ToolRun c = RunStampDialog(printer, "dtp2055c.txt",
                             "dialog 2055\n"
                             "  check 2237 1\n"
                             "  click 2060\n"
                             "  cancel\n"
                             "dialog 2083\n"
                             "  choose 2085 2\n"
                             "  check 2086 1\n"
                             "  ok\n");
  EXPECT_EQ(c.code, 0) << c.out;
  // Without this check the two absence checks below would also pass if the format dialog had never
  // opened.
  EXPECT_TRUE(Has(c.out, "dialog 2083 ")) << c.out;
  EXPECT_TRUE(Has(c.out, "result IDCANCEL\n")) << c.out;
  EXPECT_FALSE(Has(c.out, "DPE_DateTime")) << c.out;
  EXPECT_FALSE(Has(c.out, "DateTimePageNo_bDateTime")) << c.out;
}

TEST(DateTimePageDialog, TheThirdLayoutWithItsNumberingAndTheColoursHidden) {
  const std::string printer = VariantPrinter("QXV DTP Three", {{"DateTimePage_DlgType", "DateTimePage_DlgType \"TYPE3\""},
                                                               {"DateTimePageColor", "DateTimePageColor \"Disable\""}});
  // Control 2608 is asked for twice, before and after 2602 is checked, so the output holds two
  // lines for it, in that order.
  ToolRun r = RunStampDialog(printer, "dtp223.txt",
                             "dialog 223\n"
                             "  state 2608\n"
                             "  check 2602 1\n"
                             "  choose 2612 4\n"
                             "  state 2608\n"
                             "  state 2064\n"
                             "  state 2610\n"
                             "  state 2549\n"
                             "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 223 ")) << r.out;
  for (int id : {2064, 2610}) EXPECT_TRUE(Has(ControlLine(r.out, id), "hidden")) << id << r.out;
  EXPECT_TRUE(Has(r.out, "DateTimePageNo_bNumbering: 0 -> 1\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "DateTimePageNo_nNM_Position: 1 -> 5\n")) << r.out;
  // The numbering pages follow the numbering check.
  const size_t before = r.out.find("control 2608 ");
  // An ASSERT, because the substr below needs a valid start position.
  ASSERT_NE(before, std::string::npos) << r.out;
  // The text is cut at the line end so that a "disabled" belonging to a later control cannot
  // satisfy the check.
  EXPECT_TRUE(Has(r.out.substr(before, r.out.find('\n', before) - before), "disabled")) << r.out;
  // Searching from before + 1 skips the first line and finds the second. If there were none,
  // substr would throw std::out_of_range at npos.
  EXPECT_TRUE(Has(r.out.substr(r.out.find("control 2608 ", before + 1)), "enabled")) << r.out;
}

}  // namespace
