// The Other page and the version dialog on the sheet of a printer of the shipped model, driven
// by qxvui scripts: what the user clicks and what the DEVMODE the sheet leaves holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "qxvuiprinter.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

void InstallDemoPrinter() {
  static bool done = false;
  if (done) return;
  done = true;
  QxvStoreClose();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(QxvRootDir(), ec)) fs::remove_all(e.path(), ec);
  InstallUiPrinter("QXV Demo");
}

ToolRun RunSheet(const std::string& name, const std::string& script, const std::string& png = "") {
  std::string args = "sheet --printer 'QXV Demo' --script " + WriteRootFile(name, script);
  if (!png.empty()) args += " --png " + png;
  return RunTool("qxvui", args);
}

TEST(OtherPageSheet, ACheckBoxAndTheVersionDialogReachTheDevmodeAndThePictures) {
  InstallDemoPrinter();
  const std::string dir = QxvRootDir() + "/other";
  ToolRun r = RunSheet("other.txt",
                       "sheet\n"
                       "  page 206\n"
                       "  click 2261\n"
                       "  click 1865\n"
                       "  press ok\n"
                       "dialog 186\n"
                       "  state 1170\n"
                       "  state 2227\n"
                       "  ok\n",
                       dir);
  EXPECT_EQ(r.code, 0) << r.out;
  // The dialog opened over the page and was closed by its OK; the sheet's OK stored the change.
  EXPECT_TRUE(Has(r.out, "dialog 206 \"Other\"\ndialog 186 \"Version Information\"\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "bPPTRmvWhiteBkg: 1 -> 0\n")) << r.out;
  // The driver version follows the version word; the list names the three versions, each
  // after a tab.
  EXPECT_TRUE(Has(r.out, "control 1170 Static \"Version 1.2.6\"")) << r.out;
  EXPECT_TRUE(Has(r.out, "Core\t: 2.05.59-0.04\r\nSub\t: 1.0.0\r\nQDT\t: 6.20.6.20.6.20.EN.")) << r.out;
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  for (const char* name : {"page-206.png", "dialog-186.png"}) {
    ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + dir + "/" + name + " 2>&1");
    EXPECT_EQ(m.code, 0) << name << ": " << m.out;
  }
}

TEST(OtherPageSheet, TheChecksAndTheBlankRatioChangeTheirFieldsAndCancelKeepsThem) {
  InstallDemoPrinter();
  ToolRun r = RunSheet("checks.txt",
                       "sheet\n"
                       "  page 206\n"
                       "  click 2261\n"
                       "  click 2261\n"
                       "  click 1218\n"
                       "  type 1880 \"ops@example.com\"\n"
                       "  press ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "bPPTRmvWhiteBkg")) << "clicked twice, unchanged: " << r.out;
  EXPECT_TRUE(Has(r.out, "bEmailNotify: 0 -> 1\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "ops@example.com")) << r.out;
  ToolRun cancel = RunSheet("cancel.txt", "sheet\n  page 206\n  click 2261\n  press cancel\n");
  EXPECT_TRUE(Has(cancel.out, "result IDCANCEL\n")) << cancel.out;
  EXPECT_FALSE(Has(cancel.out, "bPPTRmvWhiteBkg")) << cancel.out;
}

TEST(OtherPageSheet, ARefusedAddressKeepsThePageWithItsMessage) {
  InstallDemoPrinter();
  struct Case {
    const char* address;
    bool refused;
    const char* says;  // the message box the user sees
  } cases[] = {
      {"a@b@c", true, "messagebox \"Warning\"\n"},
      {"@host", true, "messagebox \"Warning\"\n"},
      {"", true, "messagebox \"Warning\" \"The setting is not complete."},
      {"ops@example.com", false, nullptr},
  };
  for (const Case& c : cases) {
    ToolRun r = RunSheet("email.txt", std::string("sheet\n"
                                                  "  page 206\n"
                                                  "  click 1218\n"
                                                  "  type 1880 \"") +
                                          c.address +
                                          "\"\n"
                                          "  page 200\n"
                                          "  state 1880\n"
                                          "  press cancel\n"
                                          "messagebox 1\n");
    SCOPED_TRACE(c.address);
    EXPECT_TRUE(Has(r.out, "result IDCANCEL\n")) << r.out;
    if (c.refused) {
      // The message came and the page stayed: its address edit is there to be corrected.
      EXPECT_TRUE(Has(r.out, c.says)) << r.out;
      EXPECT_TRUE(Has(r.out, std::string("control 1880 Edit \"") + c.address + "\" enabled\n")) << r.out;
    } else {
      EXPECT_FALSE(Has(r.out, "messagebox \"Warning\"")) << r.out;
      EXPECT_TRUE(Has(r.out, "control 1880 (not found)")) << "the Basic page is shown: " << r.out;
    }
  }
}

}  // namespace
