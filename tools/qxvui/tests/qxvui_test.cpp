// qxvui against the shipped templates and a printer whose test plug-in adds pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>
#include <mutex>

#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "qxvuiprinter.h"
#include "winmodule.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

TEST(QxvUi, TemplateRunsItsScriptAndListsTheControls) {
  std::string script = WriteRootFile("t200.txt",
                             "dialog 200\n"
                             "  type 1011 3\n"
                             "  click 1014\n"
                             "  click 1228\n"
                             "  png basic.png\n"
                             "  key 27\n");
  std::string png = QxvRootDir() + "/200.png";
  ToolRun r = RunTool("qxvui", "template 200 --script " + script + " --png " + png);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("control 1011 Edit \"3\" enabled\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 1014 Button \"Collate\" checked enabled\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 1228 Button \"Manual\" checked enabled\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 1227 Button \"Auto\" unchecked enabled\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("result IDCANCEL\n"), std::string::npos) << "Escape leaves the page";
  // Both pictures are PNGs another reader takes, of the dialog's size.
  for (const std::string& p : {png, std::string("basic.png")}) {
    ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + p + " 2>&1");
    EXPECT_EQ(m.code, 0) << p << ": " << m.out;
  }
  std::remove("basic.png");
}

TEST(QxvUi, TemplateAsksHelpByF1AndByItsCaptionsQuestionMark) {
  // The custom-size pop-up's template has the context-help style: its caption shows the "?".
  std::string script = WriteRootFile("t151.txt",
                             "dialog 151\n"
                             "  help 1336\n"
                             "  contexthelp 1241\n"
                             "  state 1241\n"
                             "  cancel\n");
  ToolRun r = RunTool("qxvui", "template 151 --script " + script);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "help 1336 -> WM_HELP id 1336\ncontexthelp 1241 -> WM_HELP id 1241\n"
                         "control 1241 Button \"inch\" unchecked enabled\n"))
      << "the click in help mode asks for help and does not tick the radio button: " << r.out;
}

TEST(QxvUi, UsageAndFailures) {
  EXPECT_EQ(RunTool("qxvui", "").code, 1);
  EXPECT_EQ(RunTool("qxvui", "template x").code, 1);
  EXPECT_EQ(RunTool("qxvui", "sheet").code, 1);
  ToolRun missing = RunTool("qxvui", "template 65000");
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.out.find("no template 65000"), std::string::npos) << missing.out;
  std::string bad = WriteRootFile("bad.txt", "dialog 200\n  png ../escape.png\n");
  ToolRun refused = RunTool("qxvui", "template 200 --script " + bad);
  EXPECT_EQ(refused.code, 2) << "a picture name with a folder is refused";
  EXPECT_EQ(RunTool("qxvui", "sheet --printer 'No Such Printer'").code, 2);
}

TEST(QxvUi, SheetPrintsTheResultAndTheChangedFields) {
  QxvStoreClose();
  const char* binEnv = getenv("QXV_BIN_DIR");
  const std::string bin = binEnv ? binEnv : ".", drv = QxvRootDir() + "/sheet-driver";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(QxvRootDir(), ec)) fs::remove_all(e.path(), ec);
  fs::create_directories(drv, ec);
  ASSERT_TRUE(fs::copy_file(bin + "/QXVTSTPS.so", drv + "/QXVTSTPS.so", fs::copy_options::overwrite_existing, ec));
  ASSERT_EQ(RunCommandLine(bin + "/qxvadmin add-printer 'QXV Ui Test' --driver-dir '" + drv +
                           "' --config-file QXVTSTPS.so --file '" + QxvRootDir() + "/u.prn' >/dev/null 2>&1")
                .code,
            0);
  std::string ok = WriteRootFile("ok.txt", "dialog \"QXV Ui Test Printing Preferences\"\n  type 310 5\n  press ok\n");
  std::string out = QxvRootDir() + "/out.dm";
  ToolRun r = RunTool("qxvui", "sheet --printer 'QXV Ui Test' --script " + ok + " -o " + out);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("result IDOK\ndmCopies: 1 -> 5\n"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::file_size(out, ec) > 0);
  std::string cancel = WriteRootFile("cancel.txt", "dialog \"QXV Ui Test Printing Preferences\"\n  type 310 8\n  cancel\n");
  r = RunTool("qxvui", "sheet --printer 'QXV Ui Test' --devmode " + out + " --script " + cancel);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("dmCopies"), std::string::npos) << "Cancel changes nothing: " << r.out;
  EXPECT_NE(r.out.find("result IDCANCEL\n"), std::string::npos) << r.out;
  // A DEVMODE file that is not one fails before the sheet opens, an empty one included.
  std::ifstream written(out, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 100u);
  std::string longer = whole;
  longer[70] = (char)0xFF;  // dmDriverExtra (after the device name and three words): past the file's end
  longer[71] = (char)0x7F;
  struct BadDevmode {
    const char* name;
    std::string bytes;
    const char* says;
  } bad[] = {
      {"empty.dm", "", "is not a DEVMODE"},
      {"short.dm", whole.substr(0, 100), "is not a DEVMODE"},
      {"longer.dm", longer, "is shorter than it says"},
  };
  for (const BadDevmode& b : bad) {
    ToolRun refused = RunTool("qxvui", "sheet --printer 'QXV Ui Test' --devmode " + WriteRootFile(b.name, b.bytes) + " --script " + cancel);
    EXPECT_EQ(refused.code, 2) << b.name << "\n" << refused.out;
    EXPECT_NE(refused.out.find(b.says), std::string::npos) << b.name << "\n" << refused.out;
    EXPECT_EQ(refused.out.find("result "), std::string::npos) << b.name << "\n" << refused.out;
  }
  std::string printer = WriteRootFile("printer.txt", "dialog \"QXV Ui Test Properties\"\n  ok\n");
  r = RunTool("qxvui", "sheet --printer 'QXV Ui Test' --printer-sheet --script " + printer);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("result IDOK\n"), std::string::npos) << r.out;
}

// A printer of the test plug-in whose driver folder also holds the module of a page no sheet adds.
void InstallPagesPrinter() {
  QxvStoreClose();
  const char* binEnv = getenv("QXV_BIN_DIR");
  const std::string bin = binEnv ? binEnv : ".", drv = QxvRootDir() + "/pages-driver";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(QxvRootDir(), ec)) fs::remove_all(e.path(), ec);
  fs::create_directories(drv, ec);
  for (const char* m : {"QXVTSTPS.so", "QXVUIHPG.so"})
    ASSERT_TRUE(fs::copy_file(bin + "/" + m, drv + "/" + m, fs::copy_options::overwrite_existing, ec)) << m;
  ASSERT_EQ(RunCommandLine(bin + "/qxvadmin add-printer 'QXV Ui Pages' --driver-dir '" + drv +
                           "' --config-file QXVTSTPS.so --file '" + QxvRootDir() + "/p.prn' >/dev/null 2>&1")
                .code,
            0);
}

// The frame and caption a picture of a dialog carries around its client area (the layer's
// metrics: a three-pixel dialog frame, a 23-pixel caption).
constexpr int kFrame = 3, kCaption = 23;

// A picture read back by mutool as RGB.
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  COLORREF At(int x, int y) const {
    size_t i = ((size_t)y * w + x) * 3;
    return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
  int Count(int x0, int y0, int x1, int y1, COLORREF c) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == c;
    return n;
  }
  int CountDark(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += GetRValue(At(x, y)) + GetGValue(At(x, y)) + GetBValue(At(x, y)) < 200;
    return n;
  }
};

Picture Decode(const std::string& png) {
  Picture p;
  const std::string pnm = png + ".pnm";
  ToolRun r = RunCommandLine("mutool draw -q -r 96 -F pnm -c rgb -o " + pnm + " " + png + " 2>&1");
  EXPECT_EQ(r.code, 0) << png << ": " << r.out;
  std::ifstream in(pnm, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> p.w >> p.h >> maxval;
  in.get();
  p.rgb.resize((size_t)std::max(0, p.w) * std::max(0, p.h) * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), (std::streamsize)p.rgb.size());
  std::remove(pnm.c_str());
  return p;
}

// A caption bar across the top, inside the frame: the caption colours, active or not.
bool HasCaption(const Picture& p) {
  if (p.w < 40 || p.h < kCaption + 2 * kFrame) return false;
  const int y = kFrame + 2, from = kFrame + 1, to = p.w / 3;
  int n = p.Count(from, y, to, y + 1, GetSysColor(COLOR_ACTIVECAPTION)) +
          p.Count(from, y, to, y + 1, GetSysColor(COLOR_INACTIVECAPTION));
  return n > (to - from) * 3 / 4;
}

TEST(QxvUi, SheetScriptWritesEveryPageShownAndEveryPopup) {
  InstallPagesPrinter();
  std::string script = WriteRootFile("pages.txt",
                             "sheet\n"
                             "  type 310 4\n"
                             "  page 301\n"
                             "  page 200\n"
                             "  page 300\n"
                             "  png whole.png\n"
                             "  press ok\n"
                             "dialog 151\n"
                             "  cancel\n"
                             "messagebox 1 hidden page\n");
  std::string dir = QxvRootDir() + "/shown";
  ToolRun r = RunTool("qxvui", "sheet --printer 'QXV Ui Pages' --add-page Tst_HiddenPageProc:200 --script " + script +
                                   " --png " + dir);
  EXPECT_EQ(r.code, 0) << r.out;
  // The added page ran with the sheet's data as its parameter: the record the plug-in's own
  // pages get, naming the sheet, the printer and the DEVMODE the sheet edits.
  EXPECT_TRUE(Has(r.out, "messagebox \"Test page\" \"hidden page active on the document sheet of QXV Ui Pages "
                         "(copies 1)\"\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 151")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\ndmCopies: 1 -> 4\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << "no problem noted: " << r.out;
  // Each page shown, the pop-up, the message box and the script's own picture, all read by
  // another reader.
  for (const char* name : {"page-300.png", "page-301.png", "page-200.png", "dialog-151.png", "msgbox-1.png", "whole.png"}) {
    std::string path = dir + "/" + name;
    ASSERT_TRUE(fs::exists(path)) << name << "\n" << r.out;
    ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + path + " 2>&1");
    EXPECT_EQ(m.code, 0) << name << ": " << m.out;
  }
  // No picture of a page that was never shown.
  std::error_code ec;
  int pictures = 0;
  for (const auto& e : fs::directory_iterator(dir, ec)) pictures += e.path().extension() == ".png";
  EXPECT_EQ(pictures, 6);
  // A page's picture is the sheet showing it, in its frame with its caption; the pop-up and the
  // message box have theirs.
  Picture page = Decode(dir + "/page-200.png"), other = Decode(dir + "/page-300.png");
  EXPECT_EQ(page.w, other.w);
  EXPECT_EQ(page.h, other.h);
  for (const char* name : {"page-200.png", "dialog-151.png", "msgbox-1.png"}) {
    Picture p = Decode(dir + "/" + name);
    SCOPED_TRACE(name);
    EXPECT_TRUE(HasCaption(p));
  }
  // The pop-up's picture is its template's size (236 by 118 dialog units) and the frame.
  Picture popup = Decode(dir + "/dialog-151.png");
  EXPECT_EQ(popup.w, 236 * 6 / 4 + 2 * kFrame);
  EXPECT_EQ(popup.h, (118 * 13 + 4) / 8 + kCaption + 2 * kFrame);
  // The message box: its text on the white face, its OK button on the band below.
  Picture box = Decode(dir + "/msgbox-1.png");
  EXPECT_GT(box.Count(kFrame, kFrame + kCaption, box.w - kFrame, box.h / 2, RGB(255, 255, 255)), box.w * 5);
  EXPECT_GT(box.CountDark(kFrame, kFrame + kCaption, box.w - kFrame, box.h - kFrame), 50);
}

TEST(QxvUi, PrinterSheetPrintsTheDeviceOptionsItChanged) {
  InstallPagesPrinter();
  // The added page flips nEMFSpool at OK: first from the driver's defaults, then back.
  std::string ok = WriteRootFile("devoption.txt", "sheet\n  page 200\n  press ok\ndialog 151\n  cancel\nmessagebox 1\n");
  const std::string args = "sheet --printer 'QXV Ui Pages' --printer-sheet --add-page Tst_HiddenPageProc:200 --script " + ok;
  ToolRun first = RunTool("qxvui", args);
  EXPECT_EQ(first.code, 0) << first.out;
  EXPECT_TRUE(Has(first.out, "result IDOK\nprinter data: DevOption REG_BINARY 6684\nnEMFSpool: 0 -> 1\n")) << first.out;
  EXPECT_TRUE(Has(first.out, "messagebox \"Test page\" \"hidden page active on the printer sheet of QXV Ui Pages\"\n"))
      << first.out;
  ToolRun second = RunTool("qxvui", args);
  EXPECT_TRUE(Has(second.out, "result IDOK\nprinter data: DevOption REG_BINARY 6684\nnEMFSpool: 1 -> 0\n")) << second.out;
  // The per-user values and the form the page wrote, passwords without their text.
  EXPECT_TRUE(Has(first.out, "nEMFSpool: 0 -> 1\nuser values: Counter REG_DWORD 1; Host; Secure\\JobPassword (changed)\n"
                             "forms: QXV Test Card added 100000x148000\n"))
      << first.out;
  EXPECT_TRUE(Has(second.out, "nEMFSpool: 1 -> 0\nuser values: Host (removed); Counter REG_DWORD 2; "
                              "Secure\\JobPassword (changed)\nforms: QXV Test Card removed\n"))
      << second.out;
  for (const ToolRun* r : {&first, &second}) {
    EXPECT_FALSE(Has(r->out, "s3cret")) << r->out;
    EXPECT_FALSE(Has(r->out, "print.example")) << r->out;
  }
  // Cancel applies nothing, so nothing is listed.
  std::string cancel = WriteRootFile("devcancel.txt", "sheet\n  page 200\n  press cancel\ndialog 151\n  cancel\nmessagebox 1\n");
  ToolRun none = RunTool("qxvui", "sheet --printer 'QXV Ui Pages' --printer-sheet --add-page Tst_HiddenPageProc:200 --script " + cancel);
  EXPECT_TRUE(Has(none.out, "result IDCANCEL\n")) << none.out;
  EXPECT_FALSE(Has(none.out, "nEMFSpool")) << none.out;
  EXPECT_FALSE(Has(none.out, "user values:")) << none.out;
  EXPECT_FALSE(Has(none.out, "forms:")) << none.out;
}

TEST(QxvUi, AddPageAndPageStepsRefuseWhatIsNotThere) {
  InstallPagesPrinter();
  const std::string printer = "sheet --printer 'QXV Ui Pages' ";
  struct Case {
    const char* args;
    int code;
    const char* says;
  } cases[] = {
      {"--add-page Tst_HiddenPageProc", 1, "usage"},
      {"--add-page Tst_HiddenPageProc:0", 1, "usage"},
      {"--add-page :106", 1, "usage"},
      {"--add-page No_SuchProc:106", 2, "no export No_SuchProc"},
      {"--add-page Tst_HiddenPageProc:65000", 2, "no template 65000"},
  };
  for (const Case& c : cases) {
    ToolRun r = RunTool("qxvui", printer + c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_TRUE(Has(r.out, c.says)) << c.args << "\n" << r.out;
  }
  // Without --add-page no sheet shows page 200.
  std::string script = WriteRootFile("nopage.txt",
                             "sheet\n"
                             "  page 200\n"
                             "  cancel\n");
  ToolRun r = RunTool("qxvui", printer + "--script " + script);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "the sheet has no page 200")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDCANCEL")) << r.out;
  std::string bad = WriteRootFile("badsheet.txt", "sheet 5\n  ok\n");
  EXPECT_EQ(RunTool("qxvui", printer + "--script " + bad).code, 2);
}

// ---- the shipped model's sheet and pop-ups ----

// A printer of the shipped model whose sheets attach QXVUIPRC, installed once for the suite.
void InstallDemoPrinter() { InstallUiPrinterInFreshRoot("QXV Demo"); }

TEST(QxvUiShipped, SheetStepsReportHelpTipsAndStateOfThePageShown) {
  InstallDemoPrinter();
  std::string script = WriteRootFile("show.txt",
                             "sheet\n"
                             "  page 200\n"
                             "  help 1014\n"
                             "  hover 1111\n"
                             "  state 1014\n"
                             "  contexthelp 1014\n"
                             "  click 1014\n"
                             "  state 1014\n"
                             "  press ok\n");
  std::string dir = QxvRootDir() + "/show";
  ToolRun r = RunTool("qxvui", "sheet --printer 'QXV Demo' --script " + script + " --png " + dir);
  EXPECT_EQ(r.code, 0) << r.out;
  // In the order the steps ran, before the sheet's result. The pages have no procedures yet, so
  // no tool tip was made for the info icon; the driver core's sheet has no "?" in its caption.
  EXPECT_TRUE(Has(r.out, "help 1014 -> WM_HELP id 1014\n"
                         "tip 1111 (none)\n"
                         "control 1014 Button \"Collate\" unchecked enabled\n"
                         "contexthelp 1014 -> no \"?\" in the caption\n"
                         "control 1014 Button \"Collate\" checked enabled\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  EXPECT_TRUE(HasCaption(Decode(dir + "/page-200.png")));
}

// A page with its procedure (the Other page) gives its info icons tool tips: hovering over the
// spreadsheet job-control icon, which shows in every run, shows the shipped model's text for a
// sheet opened from an application, through the sheet's tab control that lies under the page.
TEST(QxvUiShipped, HoverOverAnInfoIconOfAPageWithItsProcedureShowsItsTip) {
  InstallDemoPrinter();
  std::string script = WriteRootFile("hover.txt",
                                     "sheet\n"
                                     "  page 206\n"
                                     "  hover 2264\n"
                                     "  tip 2264\n"
                                     "  press cancel\n");
  ToolRun r = RunTool("qxvui", "sheet --printer 'QXV Demo' --script " + script);
  EXPECT_EQ(r.code, 0) << r.out;
  const std::string tip = "tip 2264 \"This setting applies to jobs printed from the spreadsheet program.\"\n";
  EXPECT_TRUE(Has(r.out, tip + tip)) << r.out;  // shown by the hover, then read again
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
}

TEST(QxvUiShipped, EveryControlOfTheBasicPageIsFoundOnThePageTheSheetShows) {
  InstallDemoPrinter();
  // The Basic page's controls as the template shows them alone.
  ToolRun alone = RunTool("qxvui", "template 200");
  ASSERT_EQ(alone.code, 0) << alone.out;
  std::vector<std::string> lines;
  std::string script = "sheet\n  page 200\n";
  for (size_t at = 0; (at = alone.out.find("control ", at)) != std::string::npos;) {
    size_t end = alone.out.find('\n', at);
    lines.push_back(alone.out.substr(at, end - at));
    script += "  state " + lines.back().substr(8, lines.back().find(' ', 8) - 8) + "\n";
    at = end;
  }
  ASSERT_GE(lines.size(), 70u);
  script += "  press cancel\n";
  // On the sheet, whose My Tab page (created first, hidden) holds some of the same ids: every
  // step finds the Basic page's own control, of the template's class. The page's procedure sets
  // the texts and states; it hides only what the model's switches leave out (the media-type combo
  // of a model with detailed media settings, the entry-paper combo of a model without them).
  ToolRun r = RunTool("qxvui", "sheet --printer 'QXV Demo' --script " + WriteRootFile("basic.txt", script));
  EXPECT_EQ(r.code, 0) << r.out;
  std::vector<std::string> hidden;
  for (const std::string& line : lines) {
    const std::string idAndClass = line.substr(0, line.find(' ', line.find(' ', 8) + 1) + 1);
    const size_t at = r.out.find(idAndClass);
    EXPECT_NE(at, std::string::npos) << line << "\n" << r.out;
    if (at == std::string::npos) continue;
    const std::string shown = r.out.substr(at, r.out.find('\n', at) - at);
    if (shown.size() > 7 && shown.compare(shown.size() - 7, 7, " hidden") == 0)
      hidden.push_back(idAndClass.substr(8, idAndClass.find(' ', 8) - 8));
  }
  EXPECT_FALSE(Has(r.out, "(not found)")) << r.out;
  EXPECT_EQ(hidden, (std::vector<std::string>{"1005", "1108", "1003", "3102", "3070", "3014"})) << r.out;
}

TEST(QxvUiShipped, DialogRunsAPopupThroughTheLauncherOfItsPage) {
  InstallDemoPrinter();
  std::string answer = WriteRootFile("answer.txt", "messagebox 1\n");
  std::string dir = QxvRootDir() + "/popup";
  // A dialog with its procedure runs over the page and prints what it left.
  ToolRun r = RunTool("qxvui", "dialog --printer 'QXV Demo' --id 151 --script " +
                                   WriteRootFile("cancel.txt", "dialog 151\n  cancel\n") + " --png " + dir);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 151 \"Custom Size\"\nresult IDCANCEL\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "dmCopies")) << "nothing changed: " << r.out;
  EXPECT_TRUE(HasCaption(Decode(dir + "/dialog-151.png")));
  // Without its procedure the launcher tells the user so, as the pages would.
  const std::string notBuilt = QxvRootDir() + "/popup-missing";
  ToolRun missing = RunTool("qxvui", "dialog --printer 'QXV Demo' --id 3362 --script " + answer + " --png " + notBuilt);
  EXPECT_TRUE(Has(missing.out, "messagebox \"Printer settings\" \"This dialog (Dlg_DocFileName) is not available "
                               "in this version of the driver.\"\nresult IDCANCEL\n"))
      << missing.out;
  EXPECT_TRUE(HasCaption(Decode(notBuilt + "/msgbox-1.png")));
  struct Case {
    const char* args;
    int code;
    const char* says;
  } cases[] = {
      {"--id 200", 2, "no launcher opens template 200"},  // a page, not a pop-up
      {"--id 0", 1, "usage"},
      {"--id x", 1, "usage"},
      {"", 1, "usage"},
      {"--id 151 --printer-sheet", 1, "usage"},
  };
  for (const Case& c : cases) {
    ToolRun bad = RunTool("qxvui", std::string("dialog --printer 'QXV Demo' ") + c.args);
    EXPECT_EQ(bad.code, c.code) << c.args << "\n" << bad.out;
    EXPECT_TRUE(Has(bad.out, c.says)) << c.args << "\n" << bad.out;
  }
}

TEST(QxvUiShipped, DialogRunsTheDeviceLibrarysColourAndTrayDialogs) {
  InstallDemoPrinter();
  UiPrinterFiles files;
  files.companions.push_back("QXVDDPRC.so");
  InstallUiPrinter("QXV Device", files);
  // A colour dialog no launcher opens is run by the device library's hook, on the document sheet.
  std::string colour = WriteRootFile("colour.txt", "dialog 122\n  choose 1330 2\n  ok\n");
  ToolRun r = RunTool("qxvui", "dialog --printer 'QXV Device' --id 122 --controls --script " + colour);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "control 1330 ComboBox")) << r.out;
  EXPECT_TRUE(Has(r.out, "ColorChar_nScreen: 0 -> 2\n")) << r.out;

  // The model's tray dialog opens from the Device Option button on the printer sheet; the
  // device options change in memory, and are written only when the sheet closes with OK.
  std::string tray = WriteRootFile("tray.txt", "dialog 155\n  listview 1844 2\n  choose 1860 3\n  ok\n");
  ToolRun kept = RunTool("qxvui", "dialog --printer 'QXV Device' --id 155 --script " + tray);
  EXPECT_EQ(kept.code, 0) << kept.out;
  EXPECT_TRUE(Has(kept.out, "result IDOK\n")) << kept.out;
  EXPECT_TRUE(Has(kept.out, "nTraySizeChosen[2]: 0 -> 1\n")) << kept.out;
  EXPECT_FALSE(Has(kept.out, "DevOption REG_BINARY")) << kept.out;
  ToolRun applied = RunTool("qxvui", "dialog --printer 'QXV Device' --id 155 --apply --script " + tray);
  EXPECT_EQ(applied.code, 0) << applied.out;
  EXPECT_TRUE(Has(applied.out, "DevOption REG_BINARY")) << applied.out;
  // Another model's layout is not what the button opens.
  ToolRun other = RunTool("qxvui", "dialog --printer 'QXV Device' --id 165 --script " + tray);
  EXPECT_EQ(other.code, 2) << other.out;
  EXPECT_TRUE(Has(other.out, "opens no template 165")) << other.out;
}

// ---- every template of the library ----

// The dialog templates of QXVLIBWS as its resource data lists them (an independent reader of
// the compiled records): id and size in dialog units, and whether the window has a caption.
struct TemplateInfo {
  int id;
  int cx, cy;
  bool caption;
  bool font;  // DS_SETFONT: laid out in the font's base units (six by thirteen), else eight by 16
};

std::vector<TemplateInfo> LibraryTemplates() {
  std::vector<TemplateInfo> out;
  const char* binEnv = getenv("QXV_BIN_DIR");
  const std::string path = std::string(binEnv ? binEnv : ".") + "/QXVLIBWS.so";
  std::u16string wide(path.begin(), path.end());
  HMODULE m = LoadLibraryW(wide.c_str());
  EXPECT_NE(m, nullptr) << path;
  if (!m) return out;
  auto* data = reinterpret_cast<const unsigned char*>(GetProcAddress(m, "QxvResourceData"));
  auto* size = reinterpret_cast<const unsigned long long*>(GetProcAddress(m, "QxvResourceSize"));
  if (!data || !size) {
    ADD_FAILURE() << "QXVLIBWS carries no resource data";
    return out;
  }
  auto word = [&](size_t at) { return (unsigned)(data[at] | (data[at + 1] << 8)); };
  auto dword = [&](size_t at) { return (unsigned)(word(at) | (word(at + 2) << 16)); };
  size_t at = 0;
  while (at + 8 <= *size) {
    const unsigned bytes = dword(at);
    const unsigned header = dword(at + 4);
    if (header < 16 || at + header + bytes > *size) break;
    size_t p = at + 8;
    // Type and name: an ordinal (0xFFFF, number) or a text; only numbered RT_DIALOG (5) counts.
    bool dialog = word(p) == 0xFFFF && word(p + 2) == 5;
    p += word(p) == 0xFFFF ? 4 : 0;
    if (word(p) == 0xFFFF && dialog) {
      const size_t t = at + header;
      const bool extended = word(t + 2) == 0xFFFF;
      const unsigned style = extended ? dword(t + 12) : dword(t);
      const size_t geometry = extended ? t + 18 : t + 10;
      const bool caption = (style & WS_CAPTION) == WS_CAPTION && !(style & DS_CONTROL);
      out.push_back(TemplateInfo{(int)word(p + 2), (int)(short)word(geometry + 4), (int)(short)word(geometry + 6), caption,
                                 (style & DS_SETFONT) != 0});
    }
    at += header + ((bytes + 3) & ~3u);
  }
  return out;
}

TEST(QxvUiTemplates, EveryTemplateShowsEachTextWholeInItsPicture) {
  const std::vector<TemplateInfo> templates = LibraryTemplates();
  ASSERT_GE(templates.size(), 50u) << "the library's templates";
  const std::string dir = QxvRootDir() + "/templates";
  fs::create_directories(dir);
  std::vector<ToolRun> runs(templates.size());
  // A few at a time: each run starts the tool afresh.
  std::vector<std::thread> workers;
  std::mutex lock;
  size_t next = 0;
  for (int w = 0; w < 3; ++w)
    workers.emplace_back([&] {
      for (;;) {
        size_t i;
        {
          std::lock_guard<std::mutex> hold(lock);
          if (next >= templates.size()) return;
          i = next++;
        }
        const std::string id = std::to_string(templates[i].id);
        runs[i] = RunTool("qxvui", "template " + id + " --png " + dir + "/" + id + ".png");
      }
    });
  for (auto& t : workers) t.join();
  for (size_t i = 0; i < templates.size(); ++i) {
    const TemplateInfo& t = templates[i];
    SCOPED_TRACE("template " + std::to_string(t.id));
    EXPECT_EQ(runs[i].code, 0) << runs[i].out;
    // Each control's caption measured against the room the control gives it as it was painted.
    EXPECT_FALSE(Has(runs[i].out, " clipped ")) << runs[i].out;
    EXPECT_FALSE(Has(runs[i].out, "qxvui: ")) << runs[i].out;
    // The picture: the template's size, with the same frame on every side and the caption
    // above when the window has one.
    Picture p = Decode(dir + "/" + std::to_string(t.id) + ".png");
    const int bx = t.font ? 6 : 8, by = t.font ? 13 : 16;
    const int extraW = p.w - (t.cx * bx + 2) / 4, extraH = p.h - (t.cy * by + 4) / 8;
    EXPECT_GE(extraW, 0);
    EXPECT_EQ(extraW % 2, 0);
    EXPECT_EQ(extraH, extraW + (t.caption ? kCaption : 0));
    if (t.caption) {
      EXPECT_EQ(extraW, 2 * kFrame) << "a dialog frame around a captioned window";
    }
    EXPECT_EQ(HasCaption(p), t.caption);
  }
}

}  // namespace
