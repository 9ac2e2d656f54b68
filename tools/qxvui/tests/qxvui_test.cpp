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

}  // namespace
