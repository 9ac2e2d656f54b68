// The copy-protect edit dialog (2124 with its pages) and the driver text dialog (3270) on
// printers of the shipped model changed in a few lines ("CopyProtect" Enable with the first and
// second dialog types, and the driver's own copy protect), driven by qxvui scripts: what the
// pages show, what OK stores, and the whole block given back by Cancel.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "qxvmodelvariant.h"
#include "sheetscripts.h"

namespace {

// A printer of the shipped model with some feature switches replaced, installed under a name of
// its own. The printers share the installed driver's data file, so each test installs its
// variant right before it runs.
std::string VariantPrinter(const std::string& base, const std::vector<std::pair<std::string, std::string>>& edits) {
  // One counter serves all the variants, so names never repeat within a run: the first could be
  // "QXV CPE One 1" and the next "QXV CPE Two 2".
  static int installs = 0;
  InstallDemoPrinter();
  const std::string name = base + " " + std::to_string(++installs);
  UiPrinterFiles files;
  // Each edit pairs the model entry to look for with the text that takes its place. That is why
  // kTabTexts repeats its section header before adding the two tab texts.
  files.dataFile = CompileShippedModel(name, edits);
  InstallUiPrinter(name, files);
  return name;
}

// A model with the copy-protect edit dialog names its two tabs in the dialog's section.
const std::pair<std::string, std::string> kTabTexts = {
    "section Dlg_CopyProtectEdit",
    "section Dlg_CopyProtectEdit keytext\nCPE_PrintItem \"Print Item\"\nCPE_CompositeMethod \"Composite Method\""};

// With TYPE1 the edit dialog is made of pages 2126 and 2145.
std::string TypeOnePrinter() {
  return VariantPrinter("QXV CPE One", {{"CopyProtect", "CopyProtect \"Enable\""},
                                        {"CopyProtect_DlgType", "CopyProtect_DlgType \"TYPE1\""},
                                        kTabTexts});
}
// With TYPE2 page 192 takes the place of 2145 and the number controls on the first page are
// hidden.
std::string TypeTwoPrinter() {
  return VariantPrinter("QXV CPE Two", {{"CopyProtect", "CopyProtect \"Enable\""},
                                        {"CopyProtect_DlgType", "CopyProtect_DlgType \"TYPE2\""},
                                        kTabTexts});
}
// This model opens 3270, which is driven without any tab step, so no tab texts are added.
std::string DriverPrinter() {
  return VariantPrinter("QXV CPE Driver", {{"CopyProtect", "CopyProtect \"Driver\""},
                                           {"CopyProtect_DlgType", "CopyProtect_DlgType \"DriverTYPE1\""}});
}

// The launcher is the same for every variant; the model's switches decide whether 2124 or 3270
// opens, so a script has to name the dialog that fits its printer.
ToolRun RunEdit(const std::string& printer, const std::string& name, const std::string& script,
                const std::string& extra = "") {
  return RunTool("qxvui", "--printer '" + printer + "' --popup RunCopyProtectEditDialog --script " +
                              WriteRootFile(name, script) + extra);
}

// A file that cannot be opened gives an empty string and no error, so a caller comparing two files
// must first check that one is not empty.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Has mutool decode the whole picture and looks only at the exit code: it shows that the PNG is
// well formed, not what it depicts.
bool PngReads(const std::string& path) {
  return RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + path + " 2>&1").code == 0;
}

// One run covers both pages: states are read before and after the clicks that should change them,
// and the stored fields are compared at the end. 2131 is read on either side of the click on 2130,
// and 2151 and 2155 on either side of the click on 2148.
TEST(CopyProtectEditDialog, TheFirstTypeStoresThePrintItemsAtOnceAndTheCompositeMethodOnItsPage) {
  const std::string printer = TypeOnePrinter();
  const std::string dir = QxvRootDir() + "/cpe-one";
  ToolRun r = RunEdit(printer, "cpe1.txt",
                      "dialog 2124\n"
                      "  state 2125\n"
                      "  state 2128\n"
                      "  state 2129\n"
                      "  state 2131\n"
                      "  state 2137\n"
                      "  state 2144\n"
                      "  png items.png\n"
                      "  click 2130\n"
                      "  state 2131\n"
                      "  click 2134\n"
                      "  choose 2129 9\n"
                      "  choose 2142 2\n"
                      "  tab 1\n"
                      "  state 2151\n"
                      "  state 2155\n"
                      "  state 2157\n"
                      "  state 2161\n"
                      "  png composite.png\n"
                      "  click 2148\n"
                      "  state 2151\n"
                      "  state 2105\n"
                      "  state 2155\n"
                      "  ok\n",
                      " --png " + dir);
  EXPECT_EQ(r.code, 0) << r.out;
  // The frame and both of its pages are reported in one unbroken sequence, so the second page is
  // there before the script turns to its tab.
  EXPECT_TRUE(Has(r.out, "dialog 2124 \"Copy Protect\"\ndialog 2126\ndialog 2145\n")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 2128), "checked")) << r.out;
  // The stamp list of the data file: eight texts, then the eight registered stamps.
  EXPECT_TRUE(Has(ControlLine(r.out, 2129), "items 16 selected 0 enabled")) << r.out;
  // The first state of 2131 comes before the click on 2130, while the date and time item is still
  // off.
  EXPECT_TRUE(Has(ControlLine(r.out, 2131), "disabled")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 2137), "\"1\" disabled")) << r.out;  // only the digits needed
  EXPECT_TRUE(Has(ControlLine(r.out, 2144), "hidden")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  // Choosing row 9 of 2129 passes the eight texts at rows 0 to 7 and lands on the second
  // registered stamp, hence nStampType 1 and nRecordStamp 2. Row 2 of 2142 is stored counted from
  // 1, as nPatternSize 3. The clicks on 2130 and 2134 set bTimeDate and bSerialNo, and the one on
  // 2148 clears bCompositeMethod.
  for (const char* change : {"bTimeDate: 0 -> 1\n", "bSerialNo: 0 -> 1\n", "nStampType: 0 -> 1\n",
                             "nRecordStamp: 1 -> 2\n", "nPatternSize: 1 -> 3\n", "bCompositeMethod: 1 -> 0\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << "\n" << r.out;
  // The copy-protect pattern's controls go with the stamp chosen; the stamp's are shown hidden.
  EXPECT_TRUE(Has(r.out, "items 8 selected 0 disabled\nresult IDOK\n")) << r.out;  // 2155, last shown
  EXPECT_TRUE(Has(ControlLine(r.out, 2151), "items 2 selected 0 enabled")) << r.out;
  // The script names the first two pictures; dialog-2124.png is written without a png step of its
  // own.
  for (const char* png : {"items.png", "composite.png", "dialog-2124.png"}) EXPECT_TRUE(PngReads(dir + "/" + png)) << png;
}

// The serial number item 2134 stays usable in this type while 2135, 2138 and 2139 disappear, so
// the hiding must not take the whole group.
TEST(CopyProtectEditDialog, TheSecondTypeUsesTheReducedPageAndPrintsNoNumbers) {
  const std::string printer = TypeTwoPrinter();
  ToolRun r = RunEdit(printer, "cpe2.txt",
                      "dialog 2124\n"
                      "  state 2125\n"
                      "  state 2134\n"
                      "  state 2135\n"
                      "  state 2138\n"
                      "  state 2139\n"
                      "  tab 1\n"
                      "  choose 2151 1\n"
                      "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 192")) << r.out;
  // Checking that 2145 is absent matters as much as finding 192, since the variant must swap the
  // page and not add one.
  EXPECT_FALSE(Has(r.out, "dialog 2145")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 2134), "enabled")) << r.out;
  for (int id : {2135, 2138, 2139}) EXPECT_TRUE(Has(ControlLine(r.out, id), "hidden")) << id << "\n" << r.out;
  // nPattern keeps the row index as it is, so row 1 is stored as 1, unlike nPatternSize, which
  // counts from 1.
  EXPECT_TRUE(Has(r.out, "nPattern: 0 -> 1\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
}

// The page has to refuse in both ways it can be left, by changing tabs and by OK, and must then
// leave the dialog in a state that the next OK accepts.
TEST(CopyProtectEditDialog, ThePrintItemPageIsNotLeftWithoutAnItemAndReChecksTheOneUncheckedLast) {
  const std::string printer = TypeOnePrinter();
  struct Case {
    const char* name;
    const char* leave;  // the step that tries to leave the page
    const char* after;  // the steps after the refusal
  } cases[] = {
      {"tab change", "  tab 1\n", "  ok\n"},
      {"OK", "  ok\n", "  ok\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 2128 starts checked and 2134 unchecked. The clicks turn 2134 on, 2128 off and 2134 off
    // again, which leaves nothing to print with 2134 as the item unchecked last. The states are
    // read after the refusal and before the final OK.
    ToolRun r = RunEdit(printer, "cpeitems.txt",
                        std::string("messagebox 1\n"
                                    "dialog 2124\n"
                                    "  click 2134\n"
                                    "  click 2128\n"
                                    "  click 2134\n") +
                            c.leave + "  state 2128\n  state 2134\n" + c.after);
    EXPECT_EQ(r.code, 0) << r.out;
    const size_t first = r.out.find("messagebox \"Printer Driver\" \"Select at least one item to print");
    EXPECT_NE(first, std::string::npos) << r.out;
    // A second box would mean that the final OK was refused too, although an item had been checked
    // again.
    EXPECT_EQ(r.out.find("messagebox", first + 1), std::string::npos) << r.out;
    // The serial number, unchecked last, is on again; the stamp text stays off.
    EXPECT_TRUE(Has(ControlLine(r.out, 2134), "checked")) << r.out;
    // The word unchecked contains checked, so the test above would pass for either state without
    // this one.
    EXPECT_FALSE(Has(ControlLine(r.out, 2134), "unchecked")) << r.out;
    EXPECT_TRUE(Has(ControlLine(r.out, 2128), "unchecked")) << r.out;
    EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
    // The two clicks on 2134 cancel each other out, so this change can only come from the page
    // checking the item again.
    EXPECT_TRUE(Has(r.out, "bSerialNo: 0 -> 1\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "bStamp: 1 -> 0\n")) << r.out;
  }
}

TEST(CopyProtectEditDialog, ARefreshThatCannotReachTheDeviceSaysSoAndKeepsTheDataFileNames) {
  const std::string printer = TypeOnePrinter();
  // The printer prints to a file: the device cannot be asked.
  ToolRun r = RunEdit(printer, "cperefresh.txt",
                      "messagebox 1\n"
                      "dialog 2124\n"
                      "  click 2581\n"
                      "  state 2129\n"
                      "  tab 1\n"
                      "  click 2581\n"
                      "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  const size_t first = r.out.find("messagebox \"Printer Driver\" \"The information");
  EXPECT_NE(first, std::string::npos) << r.out;
  // The second message proves that the button on the other page reports the failure as well.
  EXPECT_NE(r.out.find("messagebox \"Printer Driver\" \"The information", first + 1), std::string::npos) << r.out;
  // The list is read after the failed refresh: it still has its 16 rows, with the first one
  // selected under its own name.
  EXPECT_TRUE(Has(ControlLine(r.out, 2129), "\"Invalid Copy\" items 16 selected 0 enabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
}

// Changes reach the settings by three ways here: controls on the pages, leaving a page for the
// other tab, and sub-dialogs closed with OK. Cancel has to undo them all.
TEST(CopyProtectEditDialog, CancelGivesBackEveryByteAlsoAfterPagesWereLeftAndSubDialogsEndedWithOk) {
  const std::string printer = TypeOnePrinter();
  const std::string base = QxvRootDir() + "/cpe-base.dm", after = QxvRootDir() + "/cpe-cancel.dm";
  // The reference file comes from a run that opens the dialog and cancels at once. Whatever
  // opening the dialog or writing the file does to the block is then in both files, and only the
  // edits can make them differ.
  ToolRun b = RunEdit(printer, "cpebase.txt", "dialog 2124\n  cancel\n", " -o " + base);
  EXPECT_EQ(b.code, 0) << b.out;
  // Returning to tab 0 before the cancel means that both pages have been left once with changes on
  // them. The click on 2148 switches to the stamp before 2164 is clicked. The blocks after the
  // first one answer the sub-dialogs that the clicks open, and each ends with OK.
  ToolRun r = RunEdit(printer, "cpecancel.txt",
                      "dialog 2124\n"
                      "  click 2130\n"
                      "  click 2135\n"
                      "  click 2139\n"
                      "  choose 2129 3\n"
                      "  choose 2142 0\n"
                      "  click 2133\n"
                      "  click 2138\n"
                      "  tab 1\n"
                      "  choose 2151 1\n"
                      "  choose 2155 4\n"
                      "  click 2158\n"
                      "  click 2148\n"
                      "  click 2164\n"
                      "  tab 0\n"
                      "  click 2134\n"
                      "  cancel\n"
                      "dialog 2083\n"
                      "  check 2086 1\n"
                      "  ok\n"
                      "dialog 183\n"
                      "  type 2109 42\n"
                      "  click 2168\n"
                      "  ok\n"
                      "dialog 2090\n"
                      "  type 2095 3\n"
                      "  ok\n"
                      "dialog 2103\n"
                      "  type 2109 -2\n"
                      "  ok\n",
                      " -o " + after);
  EXPECT_EQ(r.code, 0) << r.out;
  // Without this check a sub-dialog that never opened would go unnoticed, because the files would
  // be equal anyway.
  for (const char* shown : {"dialog 2083 ", "dialog 183 ", "dialog 2090 ", "dialog 2103 ", "result IDCANCEL\n"})
    EXPECT_TRUE(Has(r.out, shown)) << shown << "\n" << r.out;
  const std::string before = FileBytes(base), now = FileBytes(after);
  // Two missing files would both read as empty and compare equal.
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.size(), now.size());
  // Compared inside EXPECT_TRUE so that a failure prints the tool's output and not two binary
  // blocks.
  EXPECT_TRUE(before == now) << r.out;
}

// The edit 1678 is read three times: before the custom row is chosen, while it is chosen, and
// after another row is chosen. The typed text has to outlive the last step even though its edit is
// disabled by then.
TEST(CopyProtectDriverDialog, TheCustomTextIsTypedOnlyForTheCustomRowAndStoredCut) {
  const std::string printer = DriverPrinter();
  const std::string dir = QxvRootDir() + "/cpdrv";
  // The list of the driver's texts: Confidential, Top Secret, COPY, DRAFT, Custom.
  ToolRun r = RunEdit(printer, "cpdrv.txt",
                      "dialog 3270\n"
                      "  state 2129\n"
                      "  state 1678\n"
                      "  state 1350\n"
                      "  state 2144\n"
                      "  state 2157\n"
                      "  state 2153\n"
                      "  choose 2129 4\n"
                      "  state 1678\n"
                      "  type 1678 0123456789abcdefghijklmnopqrstuvwxyzABCD\n"
                      "  choose 2129 1\n"
                      "  state 1678\n"
                      "  png drv.png\n"
                      "  ok\n",
                      " --png " + dir);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 3270 ")) << r.out;
  // No row is selected at first, because the stored nFixedStamp of 1 belongs to none of the five
  // texts.
  EXPECT_TRUE(Has(ControlLine(r.out, 2129), "items 5 selected -1")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1678), "disabled")) << r.out;
  // The stored font (none) is not among the sheet's fonts: nothing is selected.
  EXPECT_TRUE(Has(ControlLine(r.out, 1350), "selected -1")) << r.out;
  for (int id : {2144, 2157, 2153}) EXPECT_TRUE(Has(ControlLine(r.out, id), "hidden")) << id << "\n" << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  // Typed for the custom row, kept while another row is chosen, stored cut to 31 characters.
  EXPECT_TRUE(Has(ControlLine(r.out, 1678), "\"\" disabled")) << r.out;
  // ControlLine above served for the first of the three states; the later two are looked for in
  // the whole output.
  EXPECT_TRUE(Has(r.out, "control 1678 Edit \"\" enabled\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "control 1678 Edit \"0123456789abcdefghijklmnopqrstuvwxyzABCD\" disabled\n")) << r.out;
  // The typed text has 40 characters: ten digits, 26 small letters and ABCD. The stored 31 are the
  // ten digits and the 21 letters from a to u, although the edit itself still shows all 40.
  EXPECT_TRUE(Has(r.out, "szCPText:  -> 0123456789abcdefghijklmnopqrstu\n")) << r.out;
  // Row 1 is stored as 7, so the list keeps each text's own number and not its position.
  EXPECT_TRUE(Has(r.out, "nFixedStamp: 1 -> 7\n")) << r.out;
  // With no font selected, OK must leave the stored name alone and not write something in its
  // place.
  EXPECT_FALSE(Has(r.out, "szCPFontName")) << r.out;
  EXPECT_TRUE(PngReads(dir + "/drv.png"));
}

// The custom row is chosen but nothing is typed, so OK must be refused. Choosing a font afterwards
// shows that the dialog stayed open and gives Cancel a second change to drop.
TEST(CopyProtectDriverDialog, AnEmptyCustomTextIsRefusedWithItsMessageAndCancelKeepsTheBlock) {
  const std::string printer = DriverPrinter();
  ToolRun r = RunEdit(printer, "cpdrvempty.txt",
                      "messagebox 1\n"
                      "dialog 3270\n"
                      "  choose 2129 4\n"
                      "  state 1678\n"
                      "  ok\n"
                      "  choose 1350 0\n"
                      "  cancel\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1678), "enabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Warning\" \"Enter the text to print for copy protection.\"")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDCANCEL\n")) << r.out;
  // The row chosen before the refusal and the font chosen after it must both be missing from the
  // report.
  for (const char* field : {"nFixedStamp", "szCPText", "szCPFontName"}) EXPECT_FALSE(Has(r.out, field)) << field;
}

}  // namespace
