// The outline dialog (template 227) on printers of the shipped model and of models without some
// of the outline switches, driven by qxvui scripts: which check boxes it shows, the area combo
// following the four settings, what OK, Cancel and Default leave in the DEVMODE.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qxvmodelvariant.h"
#include "sheetscripts.h"

namespace {

// Printers share the driver folder: the data file installed last is the one every printer
// reads, so the variant's test runs after those of the shipped model.
std::string VariantPrinter(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits) {
  InstallDemoPrinter();
  UiPrinterFiles files;
  files.dataFile = CompileShippedModel(name, edits);
  InstallUiPrinter(name, files);
  return name;
}

ToolRun RunOutline(const std::string& printer, const std::string& name, const std::string& script) {
  return RunTool("qxvui", "--printer '" + printer + "' --popup RunOutlineDialog --script " +
                              WriteRootFile(name, script));
}

TEST(OutlineDialog, ThinningTickedEnablesTheAreaAndOkStoresIt) {
  InstallDemoPrinter();
  ToolRun r = RunOutline("QXV Demo", "outline.txt",
                         "dialog 227\n"
                         "  state 3350\n  state 3349\n"
                         "  click 3344\n"
                         "  state 3350\n  state 3349\n"
                         "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 227 ")) << r.out;
  // All four settings start off: the area combo is disabled until one is ticked.
  const size_t first = r.out.find("control 3350 ");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_TRUE(Has(r.out.substr(first, r.out.find('\n', first) - first), "disabled")) << r.out;
  const size_t second = r.out.find("control 3350 ", first + 1);
  ASSERT_NE(second, std::string::npos) << r.out;
  const std::string after = r.out.substr(second, r.out.find('\n', second) - second);
  EXPECT_TRUE(Has(after, "enabled")) << r.out;
  EXPECT_TRUE(Has(after, "items 2")) << r.out;  // the model's two "OutlineArea" rows
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "bThinning: 0 -> 1\n")) << r.out;
}

TEST(OutlineDialog, TheAreaAndEdgeTypeAreStoredAndCancelPutsEverythingBack) {
  InstallDemoPrinter();
  ToolRun r = RunOutline("QXV Demo", "outline2.txt",
                         "dialog 227\n"
                         "  click 3346\n"
                         "  choose 3350 1\n"
                         "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "bEdgeType: 0 -> 1\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nOutlineArea: 0 -> 1\n")) << r.out;

  ToolRun c = RunOutline("QXV Demo", "outline3.txt",
                         "dialog 227\n"
                         "  click 3346\n"
                         "  click 3156\n"
                         "  choose 3350 1\n"
                         "  cancel\n");
  EXPECT_EQ(c.code, 0) << c.out;
  EXPECT_TRUE(Has(c.out, "result IDCANCEL\n")) << c.out;
  for (const char* field : {"bEdgeType", "bAutoTrapping", "nOutlineArea"}) EXPECT_FALSE(Has(c.out, field)) << c.out;
}

TEST(OutlineDialog, DefaultTakesTheSheetDefaultsWhateverWasTicked) {
  InstallDemoPrinter();
  ToolRun r = RunOutline("QXV Demo", "outline4.txt",
                         "dialog 227\n"
                         "  click 3344\n"
                         "  click 3156\n"
                         "  choose 3350 1\n"
                         "  click 1032\n"
                         "  state 3344\n  state 3156\n  state 3350\n"
                         "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3344), "unchecked")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3156), "unchecked")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3350), "selected 0 disabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  for (const char* field : {"bThinning", "bAutoTrapping", "nOutlineArea"}) EXPECT_FALSE(Has(r.out, field)) << r.out;
}

TEST(OutlineDialog, AModelWithoutASwitchHidesItsBoxAndOkKeepsItsSetting) {
  const std::string printer = VariantPrinter("QXV Outline Bare", {{"Thinning", "Thinning                     \"Disable\""},
                                                                  {"AutoTrapping", "AutoTrapping                 \"Disable\""}});
  ToolRun r = RunOutline(printer, "outline5.txt",
                         "dialog 227\n"
                         "  state 3344\n  state 3345\n  state 3156\n  state 3159\n  state 3346\n"
                         "  click 3346\n"
                         "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  for (int id : {3344, 3345, 3156, 3159}) {
    EXPECT_TRUE(Has(ControlLine(r.out, id), "hidden")) << id << r.out;
    EXPECT_TRUE(Has(ControlLine(r.out, id), "disabled")) << id << r.out;
  }
  EXPECT_TRUE(Has(ControlLine(r.out, 3346), "enabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "bEdgeType: 0 -> 1\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "bThinning")) << r.out;
}

}  // namespace
