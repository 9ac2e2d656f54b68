// The type-1 colour adjustment dialog (template 197) on printers of the shipped model
// ("Dlg_ColorAdjust" TYPE2: density alone) and of models compiled for types 1 and 4, driven by
// qxvui scripts: the rows each type shows, the dialog's height against the three-row layout,
// what the edits, trackbars, OK, Cancel and Default leave in the DEVMODE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "colourprinters.h"

namespace {

// A printer whose model has "Dlg_ColorAdjust" of that type, installed once per type.
std::string TypedPrinter(int type) {
  return VariantPrinter("QXV Adjust TYPE" + std::to_string(type), {ColorAdjustTypeLine(type)});
}

ToolRun RunAdjust(const std::string& printer, const std::string& name, const std::string& script,
                  const std::string& extra = "") {
  return RunTool("qxvui", "--printer '" + printer + "' --popup RunColorAdjustT1Dialog --script " +
                              WriteRootFile(name, script) + extra);
}

// A PNG's pixels as rows of RGB bytes.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::string> rows;
};

Picture ReadPicture(const std::string& png) {
  Picture p;
  const std::string pnm = QxvRootDir() + "/" + std::filesystem::path(png).filename().string() + ".pnm";
  ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -o " + pnm + " " + png + " 2>&1");
  EXPECT_EQ(m.code, 0) << m.out;
  std::ifstream in(pnm, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int depth = 0, offset = 0;
  if (std::sscanf(all.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &depth, &offset) != 3) return p;
  ++offset;
  for (int y = 0; y < p.height; ++y) p.rows.push_back(all.substr(offset + static_cast<size_t>(y) * p.width * 3, p.width * 3));
  return p;
}

// The dialog of that type with the default values, drawn.
Picture DrawnDialog(const std::string& printer, const std::string& tag) {
  const std::string dir = QxvRootDir() + "/t1-" + tag;
  ToolRun r = RunAdjust(printer, "t1png-" + tag + ".txt", "dialog 197\n  cancel\n", " --png " + dir);
  EXPECT_EQ(r.code, 0) << r.out;
  return ReadPicture(dir + "/dialog-197.png");
}

TEST(ColorAdjustT1Dialog, TheShippedModelShowsTheDensityRowAloneAndStoresTheTypedStep) {
  InstallDemoPrinter();
  ToolRun r = RunAdjust("QXV Demo", "t1.txt",
                        "dialog 197\n"
                        "  state 2357\n  state 1453\n  state 1459\n  state 2366\n  state 2358\n  state 2359\n"
                        "  type 2360 2\n"
                        "  state 2363\n"
                        "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 2357), "\"Density\"")) << r.out;
  for (int id : {1453, 1459, 2366}) EXPECT_TRUE(Has(ControlLine(r.out, id), "hidden")) << id << r.out;
  // The shipped density limits are -3 and 3.
  EXPECT_TRUE(Has(ControlLine(r.out, 2358), "\"-3\"")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 2359), "\"+3\"")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 2363), "position 2")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nMonoDensity: 0 -> 2\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "nMonoBrightness")) << r.out;
}

TEST(ColorAdjustT1Dialog, EachTypeShrinksTheDialogByTheRowsItHides) {
  InstallDemoPrinter();
  const Picture two = DrawnDialog("QXV Demo", "2");
  const Picture all = DrawnDialog(TypedPrinter(4), "4");
  const Picture one = DrawnDialog(TypedPrinter(1), "1");
  ASSERT_GT(all.height, 0);
  EXPECT_EQ(one.width, all.width);
  EXPECT_EQ(two.width, all.width);
  const int pitch = all.height - one.height;
  EXPECT_GT(pitch, 20) << "type 1 is one row shorter";
  EXPECT_NEAR(all.height - two.height, 2 * pitch, 1) << "type 2 is two rows shorter";
}

// Each layout drawn as the user sees it, pixel for pixel against the stored picture of that type
// (tests/data/t1-typeN.png; QXV_WRITE_EXPECTED=1 stores the current drawing instead).
TEST(ColorAdjustT1Dialog, EachTypeIsDrawnAsItsStoredPicture) {
  InstallDemoPrinter();
  for (int type : {2, 1, 4}) {
    SCOPED_TRACE("type " + std::to_string(type));
    const std::string tag = "g" + std::to_string(type);
    const std::string drawn = QxvRootDir() + "/t1-" + tag + "/dialog-197.png";
    const std::string stored = std::string(QXV_TEST_SOURCE_DIR) + "/data/t1-type" + std::to_string(type) + ".png";
    // Each printer is drawn right after its own install: the driver folder holds one data file
    // (type 2 is the shipped model's own).
    const Picture now = DrawnDialog(TypedPrinter(type), tag);
    ASSERT_GT(now.height, 0);
    if (std::getenv("QXV_WRITE_EXPECTED")) {
      std::ifstream in(drawn, std::ios::binary);
      std::ofstream out(stored, std::ios::binary);
      out << in.rdbuf();
    }
    const Picture want = ReadPicture(stored);
    ASSERT_EQ(now.width, want.width);
    ASSERT_EQ(now.height, want.height);
    int differing = 0;
    for (int y = 0; y < now.height; ++y)
      for (int x = 0; x < now.width * 3; x += 3)
        if (now.rows[y].compare(x, 3, want.rows[y], x, 3) != 0) ++differing;
    EXPECT_EQ(differing, 0) << "see " << drawn << " against " << stored;
  }
}

TEST(ColorAdjustT1Dialog, TheFirstTypeTrimsTypingChecksItsRowsAtOkAndCancelPutsThemBack) {
  const std::string printer = TypedPrinter(1);
  ToolRun r = RunAdjust(printer, "t1a.txt",
                        "messagebox 1\n"
                        "dialog 197\n"
                        "  state 2360\n  state 1456\n  state 1457\n"
                        "  type 1453 5x\n"
                        "  state 1453\n  state 1733\n"
                        "  track 1734 -4\n"
                        "  state 1459\n"
                        "  type 1459 40\n"
                        "  ok\n"
                        "  type 1459 -15\n"
                        "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 2360), "hidden")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1456), "\"-15\"")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1457), "\"+15\"")) << r.out;
  // The letter is cut and the five stands alone, the trackbar beside it.
  EXPECT_TRUE(Has(ControlLine(r.out, 1453), "\"5\"")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1733), "position 5")) << r.out;
  // The trackbar writes its edit through the up-down.
  EXPECT_TRUE(Has(ControlLine(r.out, 1459), "\"-4\"")) << r.out;
  // 40 lies outside the contrast limits: OK names them and keeps the dialog open.
  EXPECT_TRUE(Has(r.out, "messagebox \"Warning\" \"The value entered is not valid.Enter a contrast from -15 to 15.\""))
      << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nMonoBrightness: 0 -> 5\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nMonoContrast: 0 -> -15\n")) << r.out;

  ToolRun c = RunAdjust(printer, "t1c.txt",
                        "dialog 197\n"
                        "  type 1453 7\n"
                        "  type 1459 -2\n"
                        "  cancel\n");
  EXPECT_EQ(c.code, 0) << c.out;
  EXPECT_TRUE(Has(c.out, "result IDCANCEL\n")) << c.out;
  EXPECT_FALSE(Has(c.out, "nMonoBrightness")) << c.out;
  EXPECT_FALSE(Has(c.out, "nMonoContrast")) << c.out;
}

TEST(ColorAdjustT1Dialog, AllThreeRowsOkLeavesAnUncheckedDensityAtItsLastValidStepAndDefaultResets) {
  const std::string printer = TypedPrinter(4);
  ToolRun r = RunAdjust(printer, "t1d.txt",
                        "dialog 197\n"
                        "  type 2360 -2\n"
                        "  type 2360 9\n"
                        "  type 1453 3\n"
                        "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(Has(r.out, "messagebox")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nMonoDensity: 0 -> -2\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nMonoBrightness: 0 -> 3\n")) << r.out;

  ToolRun d = RunAdjust(printer, "t1e.txt",
                        "dialog 197\n"
                        "  type 2360 1\n"
                        "  type 1453 -6\n"
                        "  type 1459 8\n"
                        "  click 1032\n"
                        "  state 2360\n  state 1733\n"
                        "  ok\n");
  EXPECT_EQ(d.code, 0) << d.out;
  EXPECT_TRUE(Has(ControlLine(d.out, 2360), "\"0\"")) << d.out;
  EXPECT_TRUE(Has(ControlLine(d.out, 1733), "position 0")) << d.out;
  EXPECT_TRUE(Has(d.out, "result IDOK\n")) << d.out;
  for (const char* field : {"nMonoDensity", "nMonoBrightness", "nMonoContrast"})
    EXPECT_FALSE(Has(d.out, field)) << field << d.out;
}

TEST(ChkBlankRatioDialog, OkAndCancelEndTheDialog) {
  InstallDemoPrinter();
  for (const char* step : {"ok", "cancel"}) {
    ToolRun r = RunTool("qxvui", "--printer 'QXV Demo' --popup RunChkBlankRatioDialog --script " +
                                     WriteRootFile(std::string("blank-") + step + ".txt",
                                                   std::string("dialog 3229\n  ") + step + "\n"));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "dialog 3229 ")) << r.out;
    EXPECT_TRUE(Has(r.out, std::string("result ") + (step[0] == 'o' ? "IDOK" : "IDCANCEL") + "\n")) << r.out;
  }
}

}  // namespace
