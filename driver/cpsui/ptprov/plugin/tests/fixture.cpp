#include "fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include "qxvroot.h"
#include "qxvstore.h"

namespace fs = std::filesystem;

std::unique_ptr<QxvDriverCore> PluginTest::core;

ToolRun RunTool(const std::string& tool, const std::string& args) {
  std::string cmd = std::string(getenv("QXV_BIN_DIR")) + "/" + tool + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ToolRun r{-1, ""};
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

void InstallTestPrinter() {
  static bool done = false;
  if (done) return;
  done = true;
  QxvStoreClose();
  for (const auto& e : fs::directory_iterator(QxvRootDir())) fs::remove_all(e.path());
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
