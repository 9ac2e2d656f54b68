// The copy-protect pattern dialog (198) on a printer of the shipped model, whose copy-protect
// dialog type is 3, opened by its launcher and driven by qxvui scripts: what the user sees and
// which fields the run changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheetscripts.h"

namespace {

ToolRun RunPattern(const std::string& lines, const std::string& extra = "") {
  return RunTool("qxvui", "--printer 'QXV Demo' --popup RunCopyProtectPatternDialog --script " +
                              WriteRootFile("pattern.txt", "dialog 198\n" + lines) + extra);
}

TEST(CopyProtectPatternDialog, OpensWithTheTypeThreeStampListAndTheRegisteredPatterns) {
  InstallDemoPrinter();
  const std::string dir = QxvRootDir() + "/pattern";
  ToolRun r = RunPattern("  state 2367\n  state 2129\n  state 2154\n  state 2155\n  png open.png\n  ok\n",
                         " --png " + dir);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 198 \"Copy Protect\"\n")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 2367), "\"String\" enabled")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 2154), "\"Copy Protect Pattern\" enabled")) << r.out;
  // The default stamp (fixed stamp 1) is not in the type-3 list: nothing is selected, and OK
  // with nothing selected leaves the stamp as it was.
  EXPECT_TRUE(Has(ControlLine(r.out, 2129), "items 5 selected -1 enabled")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 2155), "items 8 selected 0 enabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  for (const char* field : {"nStampType", "nFixedStamp", "nRecordStamp", "nBackPattern"})
    EXPECT_FALSE(Has(r.out, field)) << field << "\n" << r.out;
  EXPECT_EQ(RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + dir + "/open.png 2>&1").code, 0);
}

TEST(CopyProtectPatternDialog, OkStoresBothChoicesWhileCancelAndDefaultPutThemBack) {
  InstallDemoPrinter();
  const struct {
    const char* name;
    const char* lines;
    std::vector<const char*> changes;  // as qxvui reports them
    std::vector<const char*> kept;     // not reported
  } cases[] = {
      // The type-3 list holds Confidential 5, Top Secret 7, COPY 2, DRAFT 6, Internal Use 4.
      {"both chosen", "  choose 2129 1\n  choose 2155 2\n  ok\n", {"nFixedStamp: 1 -> 7\n", "nBackPattern: 1 -> 3\n"},
       {"nStampType", "nRecordStamp"}},
      {"stamp only", "  choose 2129 4\n  ok\n", {"nFixedStamp: 1 -> 4\n", "result IDOK\n"}, {"nBackPattern"}},
      {"Cancel", "  choose 2129 3\n  choose 2155 7\n  cancel\n", {"result IDCANCEL\n"},
       {"nFixedStamp", "nBackPattern"}},
      {"Default", "  choose 2129 0\n  choose 2155 5\n  click 1032\n  state 2129\n  state 2155\n  ok\n",
       {"items 5 selected -1 enabled", "items 8 selected 0 enabled", "result IDOK\n"},
       {"nFixedStamp", "nBackPattern"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = RunPattern(c.lines);
    EXPECT_EQ(r.code, 0) << r.out;
    for (const char* change : c.changes) EXPECT_TRUE(Has(r.out, change)) << change << "\n" << r.out;
    for (const char* field : c.kept) EXPECT_FALSE(Has(r.out, field)) << field << "\n" << r.out;
  }
}

}  // namespace
