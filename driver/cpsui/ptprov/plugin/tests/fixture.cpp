/*
 * Prepares what the tests share: an emptied test root, a printer added there by an outside
 * program, and one driver core per suite, opened on that printer. The installation has to come
 * before the core is opened. Tests then work on byte vectors that hold a whole DEVMODE, in which
 * Block finds the plug-in's private part.
 */
#include "fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtestroot.h"

namespace fs = std::filesystem;

std::unique_ptr<QxvDriverCore> PluginTest::core;

void InstallTestPrinter() {
  static bool done = false;
  if (done) return;
  // Set before the work, so later suites do not repeat an installation that failed.
  done = true;
  QxvStoreClose();
  EmptyTestRoot();
  std::string drv = QxvRootDir() + "/pt-driver";
  fs::create_directories(drv);
  for (const char* f : {"QXVPSUIP.so", "QXVDDPRC.QDT", "QXVPSUIP.QDT"})
    fs::copy_file(std::string(getenv("QXV_BIN_DIR")) + "/" + f, drv + "/" + f);
  ToolRun r = RunTool("qxvadmin", "add-printer 'PT Printer' --driver-dir '" + drv +
                                      "' --config-file QXVPSUIP.so --file '" + QxvRootDir() + "/port.prn'");
  ASSERT_EQ(r.code, 0) << r.out;
}

void PluginTest::SetUpTestSuite() {
  InstallTestPrinter();
  HRESULT hr = E_FAIL;
  core = QxvDriverCore::Open(kTestPrinter, &hr);
  ASSERT_TRUE(core) << std::hex << hr;
}

void PluginTest::TearDownTestSuite() { core.reset(); }

std::vector<BYTE> PluginTest::Default() {
  std::vector<BYTE> dm;
  EXPECT_EQ(core->DefaultDevMode(&dm), S_OK);
  return dm;
}

DocDMode* PluginTest::Block(std::vector<BYTE>& dm) {
  return reinterpret_cast<DocDMode*>(QxvDriverCore::PluginBlock(reinterpret_cast<DEVMODEW*>(dm.data()), dm.size()));
}
