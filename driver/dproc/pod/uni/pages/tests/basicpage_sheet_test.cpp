// The Basic page on the sheet of a printer of the shipped model, driven by qxvui scripts in the
// millimetre locale: the paper, orientation and copies the user sets, the custom size dialog it
// opens, and what the DEVMODE the sheet leaves holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "qxvuiprinter.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

class BasicPageSheet : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    RunTool("qxvadmin", "remove-printer 'Basic Demo'");  // left by an earlier run of the suite
    InstallUiPrinter("Basic Demo");
    setenv("QXV_LOCALE", "en-GB", 1);
  }
  static void TearDownTestSuite() { unsetenv("QXV_LOCALE"); }
  static ToolRun RunSheet(const std::string& name, const std::string& script, const std::string& png = "") {
    std::string args = "sheet --printer 'Basic Demo' --script " + WriteRootFile(name, script);
    if (!png.empty()) args += " --png " + png;
    return RunTool("qxvui", args);
  }
};

TEST_F(BasicPageSheet, ACustomSizeLandscapeWithCopiesReachesTheDevmodeAndThePictures) {
  const std::string dir = QxvRootDir() + "/basic";
  ToolRun r = RunSheet("basic.txt",
                       "sheet\n"
                       "  page 200\n"
                       "  click 1023\n"
                       "  choosetext 1000 Custom Size\n"
                       "  type 1011 3\n"
                       "  press ok\n"
                       "dialog 151\n"
                       "  type 1336 150\n"
                       "  type 1337 250\n"
                       "  ok\n",
                       dir);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 151 \"Custom Size\"\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  for (const char* change :
       {"nOrientation: 1 -> 2\n", "nPaperSize: 9 -> 256\n", "sizInUserDefPaperMM_cx: 2100 -> 1500\n",
        "sizInUserDefPaperMM_cy: 2970 -> 2500\n", "nCopies: 1 -> 3\n", "dmCopies: 1 -> 3\n",
        // The inch size follows the accepted dialog, nearest in the model's inch unit.
        "sizInUserDefPaperIN_cx: 8268 -> 5906\n", "sizInUserDefPaperIN_cy: 11693 -> 9843\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << r.out;
  EXPECT_GT(fs::file_size(dir + "/page-200.png"), 1000u);
  EXPECT_GT(fs::file_size(dir + "/dialog-151.png"), 1000u);
}

TEST_F(BasicPageSheet, ACancelledCustomSizeGivesTheFormerPaperBack) {
  ToolRun r = RunSheet("basic-cancel.txt",
                       "sheet\n"
                       "  page 200\n"
                       "  choosetext 1000 Custom Size\n"
                       "  state 1000\n"
                       "  press ok\n"
                       "dialog 151\n"
                       "  type 1336 150\n"
                       "  cancel\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "control 1000 ComboBox \"A4")) << r.out;
  EXPECT_FALSE(Has(r.out, "nPaperSize:")) << r.out;
  EXPECT_FALSE(Has(r.out, "sizInUserDefPaperMM_cx:")) << r.out;
}

}  // namespace
