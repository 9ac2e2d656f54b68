// qxvui against the shipped templates and a printer whose test plug-in adds pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtesttool.h"

namespace {

namespace fs = std::filesystem;

std::string Write(const std::string& name, const std::string& text) {
  std::string path = QxvRootDir() + "/" + name;
  std::ofstream(path) << text;
  return path;
}

TEST(QxvUi, TemplateRunsItsScriptAndListsTheControls) {
  std::string script = Write("t200.txt",
                             "dialog 200\n"
                             "  type 1011 3\n"
                             "  click 1014\n"
                             "  click 1228\n"
                             "  png basic.png\n"
                             "  key 27\n");
  std::string png = QxvRootDir() + "/200.png";
  ToolRun r = RunTool("qxvui", "template 200 --script " + script + " --png " + png);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("control 1011 Edit \"3\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 1014 Button \"Collate\" checked\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 1228 Button \"Manual\" checked\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 1227 Button \"Auto\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("result IDCANCEL\n"), std::string::npos) << "Escape leaves the page";
  // Both pictures are PNGs another reader takes, of the dialog's size.
  for (const std::string& p : {png, std::string("basic.png")}) {
    ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + p + " 2>&1");
    EXPECT_EQ(m.code, 0) << p << ": " << m.out;
  }
  std::remove("basic.png");
}

TEST(QxvUi, UsageAndFailures) {
  EXPECT_EQ(RunTool("qxvui", "").code, 1);
  EXPECT_EQ(RunTool("qxvui", "template x").code, 1);
  EXPECT_EQ(RunTool("qxvui", "sheet").code, 1);
  ToolRun missing = RunTool("qxvui", "template 65000");
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.out.find("no template 65000"), std::string::npos) << missing.out;
  std::string bad = Write("bad.txt", "dialog 200\n  png ../escape.png\n");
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
  std::string ok = Write("ok.txt", "dialog \"QXV Ui Test Printing Preferences\"\n  type 310 5\n  press ok\n");
  std::string out = QxvRootDir() + "/out.dm";
  ToolRun r = RunTool("qxvui", "sheet --printer 'QXV Ui Test' --script " + ok + " -o " + out);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("result IDOK\ndmCopies: 1 -> 5\n"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::file_size(out, ec) > 0);
  std::string cancel = Write("cancel.txt", "dialog \"QXV Ui Test Printing Preferences\"\n  type 310 8\n  cancel\n");
  r = RunTool("qxvui", "sheet --printer 'QXV Ui Test' --devmode " + out + " --script " + cancel);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("dmCopies"), std::string::npos) << "Cancel changes nothing: " << r.out;
  EXPECT_NE(r.out.find("result IDCANCEL\n"), std::string::npos) << r.out;
  std::string printer = Write("printer.txt", "dialog \"QXV Ui Test Properties\"\n  ok\n");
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

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

TEST(QxvUi, SheetScriptWritesEveryPageShownAndEveryPopup) {
  InstallPagesPrinter();
  std::string script = Write("pages.txt",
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
  // Each page shown, the pop-up and the script's own picture, all read by another reader.
  for (const char* name : {"page-300.png", "page-301.png", "page-200.png", "dialog-151.png", "whole.png"}) {
    std::string path = dir + "/" + name;
    ASSERT_TRUE(fs::exists(path)) << name << "\n" << r.out;
    ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + path + " 2>&1");
    EXPECT_EQ(m.code, 0) << name << ": " << m.out;
  }
  // No picture of a page that was never shown nor of the sheet's frame.
  std::error_code ec;
  int pictures = 0;
  for (const auto& e : fs::directory_iterator(dir, ec)) pictures += e.path().extension() == ".png";
  EXPECT_EQ(pictures, 5);
}

TEST(QxvUi, PrinterSheetPrintsTheDeviceOptionsItChanged) {
  InstallPagesPrinter();
  // The added page flips nEMFSpool at OK: first from the driver's defaults, then back.
  std::string ok = Write("devoption.txt", "sheet\n  page 200\n  press ok\ndialog 151\n  cancel\nmessagebox 1\n");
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
  std::string cancel = Write("devcancel.txt", "sheet\n  page 200\n  press cancel\ndialog 151\n  cancel\nmessagebox 1\n");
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
  std::string script = Write("nopage.txt",
                             "sheet\n"
                             "  page 200\n"
                             "  cancel\n");
  ToolRun r = RunTool("qxvui", printer + "--script " + script);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "the sheet has no page 200")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDCANCEL")) << r.out;
  std::string bad = Write("badsheet.txt", "sheet 5\n  ok\n");
  EXPECT_EQ(RunTool("qxvui", printer + "--script " + bad).code, 2);
}

}  // namespace
