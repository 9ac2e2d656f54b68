// The Finishing and Cover Page pages on the sheet of a printer of the shipped model, driven by
// qxvui scripts: each setting the user changes and the DEVMODE field it leaves changed, the
// controls the model keeps closed, and the pictures of both pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

void InstallFinishingPrinter() {
  static bool done = false;
  if (done) return;
  done = true;
  RunTool("qxvadmin", "remove-printer 'Finishing Demo'");  // left by an earlier run of the suite
  InstallUiPrinter("Finishing Demo");
}

std::vector<std::string> ChangedLines(const std::string& out);

// What a plain OK of the sheet leaves changed, with nothing clicked.
const std::vector<std::string>& PlainOkChanges() {
  static const std::vector<std::string> changes = [] {
    ToolRun r = RunTool("qxvui", "sheet --printer 'Finishing Demo' --script " +
                                     WriteRootFile("plain.txt", "sheet\n  page 202\n  press ok\n"));
    EXPECT_EQ(r.code, 0) << r.out;
    return ChangedLines(r.out);
  }();
  return changes;
}

// The changed fields the sheet reported, without the ones every OK rewrites and the ones a
// plain OK leaves changed.
std::vector<std::string> Changes(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : ChangedLines(out))
    if (std::find(PlainOkChanges().begin(), PlainOkChanges().end(), line) == PlainOkChanges().end())
      lines.push_back(line);
  return lines;
}

std::vector<std::string> ChangedLines(const std::string& out) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    if (!Has(line, " -> ")) continue;
    bool always = false;
    for (const char* field : {"lChecksum:", "CurrentEasySetKind:", "dmPrintQuality:", "dmYResolution:", "dmTTOption:"})
      always |= line.rfind(field, 0) == 0;
    if (!always) lines.push_back(line);
  }
  return lines;
}

struct Case {
  const char* steps;
  std::vector<std::string> changes;
};

void RunCases(int page, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    const std::string script = "sheet\n  page " + std::to_string(page) + "\n" + c.steps + "  press ok\n";
    ToolRun r = RunTool("qxvui", "sheet --printer 'Finishing Demo' --script " + WriteRootFile("page.txt", script));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
    EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
    EXPECT_EQ(Changes(r.out), c.changes) << r.out;
  }
}

TEST(FinishingPageSheet, EachSettingReachesItsField) {
  InstallFinishingPrinter();
  RunCases(202, {
      {"  click 1026\n", {"bStaple: 0 -> 1"}},
      {"  click 1026\n  choosetext 1047 2 Staples (Left)\n", {"bStaple: 0 -> 1", "nStapleMode: 0 -> 5"}},
      {"  click 1780\n", {"bCenterStapleFold: 0 -> 1"}},
      {"  click 1781\n", {"bCenterErase: 0 -> 1"}},
      {"  click 1037\n  choose 1053 2\n", {"bFolding: 0 -> 1", "nFoldingMode: 0 -> 2"}},
      // A count typed digit by digit arrives whole.
      {"  click 1182\n  type 1184 25\n", {"bPageLoop: 0 -> 1", "nPageLoopNum: 1 -> 25"}},
      {"  choose 1179 1\n", {"nOutBin: 257 -> 258"}},
      {"  choose 1144 2\n", {"nOutputMode: 255 -> 1"}},
      {"  choose 2118 1\n", {"bPaperArrangement: 0 -> 1"}},
      {"  click 2304\n", {"bPerfectBinding: 0 -> 1"}},
      {"  click 3355\n", {"nTabPaperEjection: 0 -> 1"}},
      // Clicked twice, nothing changed.
      {"  click 1026\n  click 1026\n", {}},
  });
}

TEST(CoverPageSheet, EachSettingReachesItsField) {
  InstallFinishingPrinter();
  RunCases(203, {
      {"  click 1148\n  choose 1305 1\n  choose 1311 1\n",
       {"bFrontCover: 0 -> 1", "nFrontCoverMode: 0 -> 4", "nFrontCoverTray: 32767 -> 257"}},
      {"  click 1150\n  choose 1314 1\n  choose 1316 1\n",
       {"bBackCover: 0 -> 1", "nBackCoverMode: 0 -> 4", "nBackCoverTray: 32767 -> 257"}},
      {"  click 1214\n  choose 1320 1\n  choose 1322 1\n", {"bOHP: 0 -> 1", "nOHPMode: 0 -> 1", "nOHPTray: 257 -> 258"}},
      {"  click 1159\n  choose 1222 2\n", {"CoverMFP_bUsePerPageSet: 0 -> 1", "CoverMFP_nPerPageList: 1 -> 3"}},
      {"  click 1216\n  choose 1325 1\n  type 2290 12\n",
       {"CoverMFP_bPIFCover: 0 -> 1", "CoverMFP_nPIFCoverNum: 1 -> 12", "CoverMFP_nPIFCoverTray: 1001 -> 1002"}},
      {"  click 1157\n  choose 1328 1\n  type 2294 7\n",
       {"CoverMFP_bPIBCover: 0 -> 1", "CoverMFP_nPIBCoverNum: 1 -> 7", "CoverMFP_nPIBCoverTray: 1001 -> 1002"}},
  });
}

TEST(FinishingPageSheet, TheModelKeepsSomeControlsClosedAndThePicturesAreWritten) {
  InstallFinishingPrinter();
  const std::string dir = QxvRootDir() + "/finishing-pictures";
  ToolRun r = RunTool("qxvui", "sheet --printer 'Finishing Demo' --png " + dir + " --script " +
                                   WriteRootFile("closed.txt",
                                                 "sheet\n  page 202\n  click 1029\n  click 1044\n  click 1055\n"
                                                 "  state 1047\n  state 1184\n  page 203\n"
                                                 "  press cancel\n"));
  EXPECT_EQ(r.code, 0) << r.out;
  // The punch unit, the trimmer and tandem output are not installed on the printer.
  for (const char* id : {"1029", "1044", "1055"})
    EXPECT_TRUE(Has(r.out, std::string("click on a disabled control ") + id)) << id << r.out;
  // The staple position and the division count open only with their check boxes.
  for (const char* id : {"1047", "1184"}) {
    const size_t at = r.out.find(std::string("control ") + id + " ");
    ASSERT_NE(at, std::string::npos) << id << r.out;
    EXPECT_TRUE(Has(r.out.substr(at, r.out.find('\n', at) - at), " disabled")) << id << r.out;
  }
  EXPECT_TRUE(Has(r.out, "result IDCANCEL\n")) << r.out;
  EXPECT_TRUE(Changes(r.out).empty()) << r.out;
  for (const char* name : {"page-202.png", "page-203.png"}) {
    ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + dir + "/" + name + " 2>&1");
    EXPECT_EQ(m.code, 0) << name << ": " << m.out;
  }
}

}  // namespace
