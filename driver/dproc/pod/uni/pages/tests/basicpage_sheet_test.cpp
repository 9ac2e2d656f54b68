// The Basic page on the sheet of a printer of the shipped model, driven by qxvui scripts in the
// millimetre locale: the paper, orientation and copies the user sets, the custom size dialog it
// opens, and what the DEVMODE the sheet leaves holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
                       "  drawn 1235\n"
                       "  press ok\n"
                       "dialog 151\n"
                       "  type 1336 150\n"
                       "  type 1337 250\n"
                       "  ok\n",
                       dir);
  EXPECT_EQ(r.code, 0) << r.out;
  // The preview pane's caption names the accepted custom size.
  EXPECT_TRUE(Has(r.out, "drawn 1235 \"Custom Size (150x250mm)\"\n")) << r.out;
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

// A document on OHP media (the automatic tray's transparency) with OHP interleaving on: the
// settings document of the printer's default DEVMODE, three of its keys changed, read back.
// The message box answers of the script.
constexpr int kYes = 6, kNo = 7;

std::string OhpDocument() {
  const std::string root = QxvRootDir();
  const std::string base = root + "/ohp-base.dm", ini = root + "/ohp.ini", out = root + "/ohp.dm";
  EXPECT_EQ(RunTool("qxvdevmode", "default --printer 'Basic Demo' -o '" + base + "'").code, 0);
  EXPECT_EQ(RunTool("qxvsettings", "oemdev write --devmode '" + base + "' -o '" + ini + "'").code, 0);
  std::ifstream in(ini);
  std::stringstream edited;
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = line.substr(0, line.find('='));
    if (key == "bOHP") line = "bOHP=1\r";
    if (key == "nMediaType") line = "nMediaType=10\r";
    if (key == "PTInfoAuto.nPaperType2") line = "PTInfoAuto.nPaperType2=10\r";
    edited << line << "\n";
  }
  in.close();
  std::ofstream(ini, std::ios::binary) << edited.str();
  EXPECT_EQ(RunTool("qxvsettings", "oemdev read '" + ini + "' --devmode '" + base + "' -o '" + out + "'").code, 0);
  return out;
}

TEST_F(BasicPageSheet, UncollatedCopiesOnOhpMediaAskToGiveUpInterleaving) {
  const std::string devmode = OhpDocument();
  struct Case {
    int answer;
    const char* copiesShown;
    std::vector<std::string> says, never;
  } cases[] = {
      // No: the former count comes back and interleaving stays.
      {kNo, "control 1011 Edit \"1\"", {"result IDOK\n"}, {"nCopies:", "bOHP:"}},
      // Yes: the count stays and interleaving goes.
      {kYes, "control 1011 Edit \"3\"", {"nCopies: 1 -> 3\n", "bOHP: 1 -> 0\n"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string script = WriteRootFile("ohp.txt", "sheet\n"
                                                        "  page 200\n"
                                                        "  type 1011 3\n"
                                                        "  state 1011\n"
                                                        "  press ok\n"
                                                        "messagebox " + std::to_string(c.answer) + "\n");
    ToolRun r = RunTool("qxvui", "sheet --printer 'Basic Demo' --devmode '" + devmode + "' --script " + script);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "messagebox \"Conflict\"")) << r.out;
    EXPECT_TRUE(Has(r.out, "OHP interleaving is set to Off because the copies are not collated.")) << r.out;
    EXPECT_TRUE(Has(r.out, c.copiesShown)) << r.out;
    for (const std::string& line : c.says) EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
    for (const std::string& line : c.never) EXPECT_FALSE(Has(r.out, line)) << line << "\n" << r.out;
  }
}

}  // namespace
