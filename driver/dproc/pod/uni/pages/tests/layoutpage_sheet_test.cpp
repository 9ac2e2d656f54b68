// The Layout page and its dialogs on the sheets of a printer of the shipped model, and of that
// model changed in a few lines, driven by qxvui scripts: what the user clicks and types, what the
// controls show and what the DEVMODE the sheet leaves holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "qxvmodelvariant.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "qxvuiprinter.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

// The line qxvui wrote for a control, empty when none.
std::string ControlLine(const std::string& out, int id, size_t from = 0) {
  const size_t at = out.find("control " + std::to_string(id) + " ", from);
  return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

const char kPrinter[] = "QXV Demo";

// The printer, and the model its sheets read: printers share the spooler's driver folder, so a
// test puts the data file it needs there (empty: the shipped one).
void UseModel(const std::string& qdt = "") {
  static bool installed = false;
  if (!installed) {
    installed = true;
    QxvStoreClose();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(QxvRootDir(), ec)) fs::remove_all(e.path(), ec);
    InstallUiPrinter(kPrinter);
  }
  const char* binEnv = std::getenv("QXV_BIN_DIR");
  const std::string bin = binEnv ? binEnv : ".";
  std::error_code ec;
  fs::copy_file(qdt.empty() ? bin + "/QXVDDPRC.QDT" : qdt,
                QxvRootDir() + "/C/Windows/System32/spool/drivers/x64/3/QXVDDPRC.QDT",
                fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
}

// The shipped model with those data-file lines replaced, in use.
std::string UseVariant(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits) {
  UseModel();
  const std::string qdt = CompileShippedModel(name, edits);
  UseModel(qdt);
  return qdt;
}

// qxvui over the printer's document sheet; `environment` ("NAME=value ...") stands for the system
// or the program the sheet runs in.
ToolRun RunSheet(const std::string& script, const std::string& devmode = "", const std::string& png = "",
                 const std::string& environment = "") {
  std::string args =
      std::string("sheet --printer '") + kPrinter + "' --script " + WriteRootFile("layout-script.txt", script);
  if (!devmode.empty()) args += " --devmode " + devmode;
  if (!png.empty()) args += " --png " + png;
  if (environment.empty()) return RunTool("qxvui", args);
  const char* bin = std::getenv("QXV_BIN_DIR");
  return RunCommandLine(environment + " " + (bin ? bin : ".") + "/qxvui " + args + " 2>&1");
}

// A DEVMODE the ticket converter makes for the printer from those print-ticket features.
std::string TicketDevmode(const std::string& file, const std::string& features) {
  const std::string ticket = WriteRootFile(
      file + ".xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\">\n" +
          features + "</psf:PrintTicket>\n");
  const std::string devmode = QxvRootDir() + "/" + file + ".dm";
  ToolRun made = RunTool("qxvticket",
                         std::string("to-devmode --printer '") + kPrinter + "' --ticket " + ticket + " -o " + devmode);
  EXPECT_EQ(made.code, 0) << made.out;
  return devmode;
}

// The printer's default DEVMODE with some document fields set through the settings document.
std::string DevmodeWith(const std::string& model, const std::string& file,
                        const std::vector<std::pair<std::string, std::string>>& fields) {
  const std::string base = QxvRootDir() + "/" + file + "-base.dm", ini = QxvRootDir() + "/" + file + ".ini",
                    out = QxvRootDir() + "/" + file + ".dm";
  ToolRun made = RunTool("qxvui", std::string("sheet --printer '") + kPrinter + "' --script " +
                                      WriteRootFile("cancel.txt", "sheet\n  press cancel\n") + " -o " + base);
  EXPECT_EQ(made.code, 0) << made.out;
  ToolRun w = RunTool("qxvsettings", "oemdev write --devmode " + base + " --model " + model + " -o " + ini);
  EXPECT_EQ(w.code, 0) << w.out;
  std::ifstream in(ini);
  std::string line, edited;
  while (std::getline(in, line)) {
    for (const auto& [key, value] : fields)
      if (line.rfind(key + "=", 0) == 0) line = key + "=" + value;
    edited += line + "\n";
  }
  in.close();
  WriteRootFile(file + ".ini", edited);
  ToolRun rd = RunTool("qxvsettings", "oemdev read " + ini + " --devmode " + base + " --model " + model + " -o " + out);
  EXPECT_EQ(rd.code, 0) << rd.out;
  return out;
}

bool ReadsAsPng(const std::string& file) {
  return RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null '" + file + "' 2>&1").code == 0;
}

TEST(LayoutPageSheet, NupAndImageShiftReachTheDevmodeAndThePictures) {
  UseModel();
  const std::string dir = QxvRootDir() + "/layout";
  ToolRun r = RunSheet(
      "sheet\n"
      "  page 201\n"
      "  click 1779\n"
      "  choosetext 1025 4 up\n"
      "  click 1291\n"
      "  click 1212\n"
      "  press ok\n"
      "dialog 3366\n"
      "  click 1240\n"
      "  type 1258 5.0\n"
      "  ok\n",
      "", dir);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 201 \"Layout\"\ndialog 3366 \"Image Shift\"\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  for (const char* change : {"bNup: 0 -> 1\n", "nNup: 1 -> 2\n", "nPageLayout: 0 -> 4\n", "bImgShift: 0 -> 1\n",
                             "ImgShiftFronSide.nX: 0 -> 50\n", "ImgShiftFronSide.nX_Inch: 0 -> 197\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << r.out;
  for (const char* name : {"page-201.png", "dialog-3366.png"}) EXPECT_TRUE(ReadsAsPng(dir + "/" + name)) << name;
}

TEST(LayoutPageSheet, TheChapterTextIsNormalisedOrRefusedOnLeaving) {
  UseModel();
  struct Case {
    const char* typed;
    const char* stored;  // null: refused
    const char* says;
  } cases[] = {
      {"5,1-3", "1-3,5", nullptr},
      {"", nullptr, "\"The setting is not complete.\""},
      {"2,0", nullptr, "Separate the page numbers with commas or hyphens."},
      {"10000", nullptr, "Enter page numbers up to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ToolRun r = RunSheet(std::string("sheet\n"
                                     "  page 201\n"
                                     "  click 1294\n"
                                     "  type 1147 \"") +
                         c.typed +
                         "\"\n"
                         "  page 200\n"
                         "  page 201\n"
                         "  state 1147\n" +
                         (c.stored ? "  press ok\n" : "  press cancel\nmessagebox 1\nmessagebox 1\n"));
    if (c.stored) {
      EXPECT_EQ(ControlLine(r.out, 1147), std::string("control 1147 Edit \"") + c.stored + "\" enabled") << r.out;
      EXPECT_TRUE(Has(r.out, std::string("szChapterPage:  -> ") + c.stored + "\n")) << r.out;
      EXPECT_TRUE(Has(r.out, "bChapterMode: 0 -> 1\n")) << r.out;
      EXPECT_FALSE(Has(r.out, "messagebox")) << r.out;
    } else {
      // The message came and the page stayed with the text to correct.
      EXPECT_TRUE(Has(r.out, "messagebox \"Warning\"")) << r.out;
      EXPECT_TRUE(Has(r.out, c.says)) << r.out;
      EXPECT_FALSE(Has(r.out, "dialog 200 ")) << "the Basic page was shown: " << r.out;
      EXPECT_EQ(ControlLine(r.out, 1147), std::string("control 1147 Edit \"") + c.typed + "\" enabled") << r.out;
    }
  }
}

// A booklet the driver makes has no binding edge or shift of its own: the page greys them and
// clears the shift, and gives them back when the booklet goes.
TEST(LayoutPageSheet, ADriverBookletGreysTheBindingControls) {
  const std::string model = UseVariant("Booklet", {{"BookletPrint", "BookletPrint \"Driver\""}});
  const std::string devmode = DevmodeWith(model, "booklet", {{"nDuplex", "3"}, {"bBinding", "1"}});
  ToolRun r = RunSheet(
      "sheet\n"
      "  page 201\n"
      "  state 1286\n  state 1288\n  state 1046\n  state 1052\n  state 1128\n"
      "  choose 1286 0\n"
      "  state 1288\n  state 1046\n  state 1128\n"
      "  press ok\n",
      devmode);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  const size_t after = r.out.find("control 1128 ") + 1;
  EXPECT_EQ(ControlLine(r.out, 1286), "control 1286 ComboBox \"Booklet\" items 4 selected 2 enabled") << r.out;
  EXPECT_EQ(ControlLine(r.out, 1288), "control 1288 Button \"Binding Shift\" unchecked disabled") << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1046), " disabled")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1052), " disabled")) << r.out;
  EXPECT_EQ(ControlLine(r.out, 1128), "control 1128 Button \"Booklet\" enabled") << r.out;
  EXPECT_EQ(ControlLine(r.out, 1288, after), "control 1288 Button \"Binding Shift\" unchecked enabled") << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1046, after), " enabled")) << r.out;
  EXPECT_EQ(ControlLine(r.out, 1128, after), "control 1128 Button \"Booklet\" disabled") << r.out;
  EXPECT_TRUE(Has(r.out, "bBinding: 1 -> 0\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nDuplex: 3 -> 1\n")) << r.out;

  // Chosen on this sheet the booklet is refused by the application's own page layout, and the
  // list and the document stay single-sided.
  ToolRun refused = RunSheet("sheet\n  page 201\n  choose 1286 2\n  state 1286\n  press ok\nmessagebox 1\n");
  EXPECT_TRUE(Has(refused.out, "messagebox \"Setting Not Available\"")) << refused.out;
  EXPECT_EQ(ControlLine(refused.out, 1286), "control 1286 ComboBox \"1-Sided Print\" items 4 selected 0 enabled")
      << refused.out;
  EXPECT_FALSE(Has(refused.out, "nDuplex")) << refused.out;
  EXPECT_FALSE(Has(refused.out, "dmDuplex")) << refused.out;
}

// The combination list leaves out the two-repeat rotations that do not suit the printed sheet:
// a combination turns the sheet, so a portrait document prints on a landscape sheet.
TEST(LayoutPageSheet, TheCombinationListFollowsThePrintedSheet) {
  UseVariant("Combination", {{"Engine2in1", "Engine2in1 \"Enable\""},
                             {"Combination_Group",
                              "Combination_Group \"Group\" value=2 text=\"GROUP\"\n"
                              "TwoRepeatR_L \"Repeat Left\" value=3 text=\"RL\"\n"
                              "TwoRepeatR_R \"Repeat Right\" value=4 text=\"RR\"\n"
                              "TwoRepeatR_U \"Repeat Up\" value=5 text=\"RU\"\n"
                              "TwoRepeatR_D \"Repeat Down\" value=6 text=\"RD\""}});
  const std::string landscape = TicketDevmode(
      "landscape", "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>\n");
  const struct {
    const char* what;
    std::string devmode;
    const char* offered;
    const char* missing;
    const char* stored;
  } cases[] = {
      {"portrait document", "", "Repeat Right", "Repeat Up", "nLayoutMode: 0 -> 4\n"},
      {"landscape document", landscape, "Repeat Down", "Repeat Left", "nLayoutMode: 0 -> 6\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun r = RunSheet(std::string("sheet\n  page 201\n  click 1296\n  state 1031\n  choosetext 1031 ") + c.missing +
                             "\n  choosetext 1031 " + c.offered + "\n  press ok\n",
                         c.devmode);
    EXPECT_EQ(ControlLine(r.out, 1031), "control 1031 ComboBox \"Off\" items 5 selected 0 enabled") << r.out;
    EXPECT_TRUE(Has(r.out, std::string("qxvui: scripted entry ") + c.missing + " not found")) << r.out;
    EXPECT_EQ(r.out.find("qxvui: ", r.out.find("qxvui: ") + 1), std::string::npos) << r.out;
    EXPECT_TRUE(Has(r.out, "bLayout: 0 -> 1\n")) << r.out;
    EXPECT_TRUE(Has(r.out, c.stored)) << r.out;
  }
}

// The MFP dialog: the back side is there only for double-sided printing, and with "Auto" it
// follows the front, the horizontal direction mirrored.
TEST(LayoutPageSheet, TheMfpBackSideFollowsTheFrontMirrored) {
  UseVariant("Mfp", {{"ImageShiftType", "ImageShiftType \"TYPE1\""}});
  const std::string open = "sheet\n  page 201\n  click 1291\n  click 1212\n  press ok\n";
  ToolRun single = RunSheet(open + "dialog 136\n  state 1607\n  state 1265\n  cancel\n");
  EXPECT_TRUE(Has(single.out, "dialog 136 \"Image Shift\"\n")) << single.out;
  EXPECT_TRUE(Has(ControlLine(single.out, 1607), " disabled")) << single.out;
  EXPECT_TRUE(Has(ControlLine(single.out, 1265), " disabled")) << single.out;

  const std::string duplex = TicketDevmode(
      "duplex",
      "<psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\"><psf:Option name=\"psk:TwoSidedLongEdge\"/>"
      "</psf:Feature>\n");
  ToolRun r = RunSheet(open +
                           "dialog 136\n  state 1265\n  click 1607\n"
                           "  click 1246\n  click 1248\n  state 1251\n  state 1252\n"
                           "  click 1247\n  click 1249\n  state 1250\n  state 1253\n"
                           "  type 1258 \"1.5\"\n  state 1265\n  ok\n",
                       duplex);
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  EXPECT_EQ(ControlLine(r.out, 1265), "control 1265 Edit \"0.000\" enabled") << "editable before Auto: " << r.out;
  const size_t after = r.out.find("control 1265 ") + 1;
  // Front left and top: back right and top; front right and bottom: back left and bottom.
  EXPECT_EQ(ControlLine(r.out, 1251), "control 1251 Button \"Right\" checked disabled") << r.out;
  EXPECT_EQ(ControlLine(r.out, 1252), "control 1252 Button \"Top\" checked disabled") << r.out;
  EXPECT_EQ(ControlLine(r.out, 1250), "control 1250 Button \"Left\" checked disabled") << r.out;
  EXPECT_EQ(ControlLine(r.out, 1253), "control 1253 Button \"Bottom\" checked disabled") << r.out;
  EXPECT_EQ(ControlLine(r.out, 1265, after), "control 1265 Edit \"1.500\" disabled") << r.out;
  for (const char* change : {"bImgShiftBackAuto: 0 -> 1\n", "ImgShiftFronSide.nX: 0 -> 381\n",
                             "ImgShiftBackSide.nX: 0 -> 381\n", "ImgShiftBackSide.nX_Inch: 0 -> 1500\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << r.out;
  EXPECT_FALSE(Has(r.out, "Side.byHShift")) << "the directions are back where they were: " << r.out;
  EXPECT_FALSE(Has(r.out, "Side.byVShift")) << r.out;
}

// The POD dialog: a tab page with a value out of range is not left, its message names the
// limits; with the precision switch on the back fine shift takes the front's.
TEST(LayoutPageSheet, ThePodTabPagesCheckTheirFieldsAndShareTheFineShift) {
  UseModel();
  ToolRun r = RunSheet(
      "sheet\n  page 201\n  click 1291\n  click 1212\n  press ok\n"
      "dialog 3366\n"
      "  type 1366 \"99\"\n"
      "  tab 1\n"
      "  state 3375\n"
      "  type 1366 \"0.5\"\n"
      "  tab 1\n"
      "  state 3375\n"
      "  click 3378\n"
      "  type 3384 \"0.1234\"\n"
      "  state 3384\n"
      "  state 3385\n"
      "  ok\n"
      "messagebox 1\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  EXPECT_TRUE(Has(r.out,
                  "messagebox \"Warning\" \"The value entered is not valid.\n\n"
                  "Enter an inner shift from 0.000 to 9.842 (inch).\"\n"))
      << r.out;
  const size_t first = r.out.find("control 3375 ");
  EXPECT_EQ(ControlLine(r.out, 3375), "control 3375 SysTabControl32 \"\" items 2 selected 0 enabled") << r.out;
  EXPECT_EQ(ControlLine(r.out, 3375, first + 1), "control 3375 SysTabControl32 \"\" items 2 selected 1 enabled")
      << r.out;
  EXPECT_EQ(ControlLine(r.out, 3384), "control 3384 Edit \"0.1234\" enabled") << r.out;
  EXPECT_EQ(ControlLine(r.out, 3385), "control 3385 Edit \"0.1234\" disabled") << r.out;
  for (const char* change :
       {"ImgShiftFronSide.nInterval_Inch: 0 -> 500\n", "ImgShiftFronSide.bImgShiftPOD_Precision: 0 -> 1\n",
        "ImgShiftFronSide.nInterval2_Inch: 0 -> 1234\n", "ImgShiftBackSide.nInterval2_Inch: 0 -> 1234\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << r.out;
}

TEST(LayoutPageSheet, PrecisionOffAndOnAgainKeepsTheCutDigit) {
  UseModel();
  ToolRun r = RunSheet(
      "sheet\n  page 201\n  click 1291\n  click 1212\n  press ok\n"
      "dialog 3366\n  click 1240\n  tab 1\n  click 3378\n  type 3384 \"12.34\"\n"
      "  click 3378\n  state 3384\n  click 3378\n  state 3384\n  ok\n");
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  const size_t first = r.out.find("control 3384 ");
  EXPECT_EQ(ControlLine(r.out, 3384), "control 3384 Edit \"12.3\" enabled") << r.out;
  EXPECT_EQ(ControlLine(r.out, 3384, first + 1), "control 3384 Edit \"12.34\" enabled") << r.out;
  // 12.34 mm is 0.4858 inch in the fine conversion; the back takes the front's.
  for (const char* change : {"ImgShiftFronSide.nInterval2: 0 -> 1234\n", "ImgShiftFronSide.nInterval2_Inch: 0 -> 4858\n",
                             "ImgShiftBackSide.nInterval2: 0 -> 1234\n", "byImageShiftUnit: 1 -> 0\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << r.out;
}

// Adhesive binding opens the POD dialog on its second tab page; OK then checks only the pages
// that were shown, so an inner shift out of range on the first page is not reported.
TEST(LayoutPageSheet, ThePodDialogChecksOnlyTheTabPagesShown) {
  UseModel();
  const char* binEnv = std::getenv("QXV_BIN_DIR");
  const std::string model = std::string(binEnv ? binEnv : ".") + "/QXVDDPRC.QDT";
  const struct {
    const char* adhesive;
    const char* firstTab;
    bool refused;
  } cases[] = {{"0", "selected 0", true}, {"1", "selected 1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adhesive);
    const std::string devmode =
        DevmodeWith(model, std::string("inner") + c.adhesive,
                    {{"bMusenToji", c.adhesive},
                     {"ImgShiftFronSide.nInterval", "30000"},
                     {"ImgShiftFronSide.nInterval_Inch", "30000"}});
    ToolRun r = RunSheet(std::string("sheet\n  page 201\n  click 1291\n  click 1212\n  press cancel\n"
                                     "dialog 3366\n  state 3375\n  ok\n") +
                             (c.refused ? "  cancel\nmessagebox 1\n" : ""),
                         devmode);
    EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
    EXPECT_EQ(ControlLine(r.out, 3375), std::string("control 3375 SysTabControl32 \"\" items 2 ") + c.firstTab + " enabled")
        << r.out;
    EXPECT_EQ(Has(r.out, "Enter an inner shift from 0.000 to 9.842 (inch)."), c.refused) << r.out;
  }
}

// Windows NT 4 offers no booklet; in the spreadsheet program, with the sheet's "ExcelJobCtrl" on
// (its default), the double-sided choice stays in the document and the core's duplex is left.
TEST(LayoutPageSheet, TheSystemAndTheHostProgramDecideWhatThePageOffersAndPushes) {
  UseModel();
  const struct {
    const char* environment;
    const char* duplexList;
    bool publicDuplex;
  } cases[] = {
      {"QXV_OSVERSION=4.0.1381", "items 3 selected 0", true},
      {"QXV_OSVERSION=5.1.2600.3", "items 4 selected 0", true},
      {"QXV_HOSTPROGRAM=EXCEL.EXE", "items 4 selected 0", false},
      {"QXV_HOSTPROGRAM=WINWORD.EXE", "items 4 selected 0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    ToolRun r = RunSheet("sheet\n  page 206\n  state 2263\n  page 201\n  state 1286\n  choose 1286 1\n  press ok\n", "",
                         "", c.environment);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
    EXPECT_TRUE(Has(ControlLine(r.out, 2263), "\" checked")) << r.out;
    EXPECT_EQ(ControlLine(r.out, 1286), std::string("control 1286 ComboBox \"1-Sided Print\" ") + c.duplexList + " enabled")
        << r.out;
    EXPECT_TRUE(Has(r.out, "nDuplex: 1 -> 2\n")) << r.out;
    EXPECT_EQ(Has(r.out, "dmDuplex: 1 -> 2\n"), c.publicDuplex) << r.out;
  }
  // The POD tab pages ask for the themed tab texture from Windows XP on, one request a page.
  for (const auto& [version, requests] : {std::pair{"5.0.2195", 0}, std::pair{"5.1.2600", 2}}) {
    ToolRun r = RunSheet("sheet\n  page 201\n  click 1291\n  click 1212\n  press cancel\ndialog 3366\n  cancel\n", "", "",
                         std::string("QXV_OSVERSION=") + version);
    EXPECT_TRUE(Has(r.out, "dialog 3366 \"Image Shift\"\n")) << r.out;
    int seen = 0;
    for (size_t at = r.out.find("theme \"Set Image Shift\" \"EnableThemeDialogTexture\""); at != std::string::npos;
         at = r.out.find("theme ", at + 1))
      ++seen;
    EXPECT_EQ(seen, requests) << version << ": " << r.out;
  }
}

TEST(LayoutPageSheet, TheTabImageShiftIsRefusedOutsideItsRange) {
  UseModel();
  ToolRun r = RunSheet(
      "sheet\n  page 201\n  click 2306\n  click 2307\n  press ok\n"
      "dialog 2322\n"
      "  state 2327\n"
      "  type 2325 \"9.9\"\n"
      "  ok\n"
      "  state 2325\n"
      "  type 2325 \"12.0\"\n"
      "  ok\n"
      "messagebox 1\n");
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  EXPECT_EQ(ControlLine(r.out, 2327), "control 2327 Static \"mm[10.0...15.0]\" enabled") << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Warning\" \"The value entered is not valid.")) << r.out;
  EXPECT_EQ(ControlLine(r.out, 2325), "control 2325 Edit \"9.9\" enabled") << "the dialog stayed: " << r.out;
  EXPECT_TRUE(Has(r.out, "nTABWidth_mm: 125 -> 120\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "bTABImageShift: 0 -> 1\n")) << r.out;
}

}  // namespace
