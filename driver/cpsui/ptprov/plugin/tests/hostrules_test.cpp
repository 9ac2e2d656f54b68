// The provider in other processes: the hosts whose file names limit it, and the named mutex
// that makes conversions of several processes take turns.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "fixture.h"
#include "prcomoem.h"
#include "qxvroot.h"
#include "winbase.h"
#include "winsync.h"

namespace {

namespace fs = std::filesystem;

std::string HostAs(const std::string& fileName) {
  std::string dir = QxvRootDir() + "/hosts";
  fs::create_directories(dir);
  std::string path = dir + "/" + fileName;
  fs::copy_file(std::string(getenv("QXV_BIN_DIR")) + "/ptplugin_host", path, fs::copy_options::overwrite_existing);
  return path;
}

// What the command line printed on its standard output.
std::string Output(const std::string& command) { return RunCommandLine(command).out; }

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class HostRulesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { InstallTestPrinter(); }
};

// The stress hosts get the generator's entries only, compared without regard to case; an
// ordinary host gets every private keyword.
TEST_F(HostRulesTest, StressHostsGetNoPrivateKeywords) {
  struct Case {
    const char* file;
    bool privateKeywords;
  } cases[] = {{"ordinary.exe", true}, {"PGREMLIN2.EXE", false}, {"printdrvstress.exe", false},
               {"pGremlin2.exe.bak", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::istringstream out(Output("'" + HostAs(c.file) + "' convert 1"));
    size_t keywords = 0, bytes = 0;
    out >> keywords >> bytes;
    ASSERT_GT(bytes, 0u);
    if (c.privateKeywords) {
      EXPECT_GT(keywords, 100u);
    } else {
      EXPECT_EQ(keywords, 0u);
    }
  }
}

TEST_F(HostRulesTest, CapabilityTestHostGetsNoPrivateFeatures) {
  size_t ordinary = 0, tester = 0;
  std::istringstream(Output("'" + HostAs("ordinary.exe") + "' caps")) >> ordinary;
  std::istringstream(Output("'" + HostAs("pttest2.EXE") + "' caps")) >> tester;
  EXPECT_GT(ordinary, 50u);
  EXPECT_EQ(tester, 0u);
}

// While this process holds the mutex, another process's conversion waits for it.
TEST_F(HostRulesTest, ConversionWaitsForTheNamedMutexOfAnotherProcess) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"TERVANE_XPS_MUTEX");
  ASSERT_TRUE(mutex);
  ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  std::string host = HostAs("ordinary.exe");
  std::string result;
  std::thread child([&] { result = Output("'" + host + "' convert 1"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  long long released = NowMs();
  ReleaseMutex(mutex);
  child.join();
  CloseHandle(mutex);
  std::istringstream out(result);
  size_t keywords = 0, bytes = 0;
  long long finished = 0;
  out >> keywords >> bytes >> finished;
  EXPECT_GT(keywords, 100u);
  EXPECT_GE(finished, released);
}

// Two processes converting at once both get the whole, same ticket.
TEST_F(HostRulesTest, TwoProcessesConvertingAtOnceGetTheSameTicket) {
  std::string host = HostAs("ordinary.exe");
  std::string a, b;
  std::thread first([&] { a = Output("'" + host + "' convert 3"); });
  std::thread second([&] { b = Output("'" + host + "' convert 3"); });
  first.join();
  second.join();
  size_t ka = 0, ba = 0, kb = 0, bb = 0;
  std::istringstream(a) >> ka >> ba;
  std::istringstream(b) >> kb >> bb;
  EXPECT_GT(ka, 100u);
  EXPECT_EQ(ka, kb);
  EXPECT_EQ(ba, bb);
}

}  // namespace
