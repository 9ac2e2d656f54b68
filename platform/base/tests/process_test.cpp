/*
 * Checks how a command line is split, how child processes are started, waited for and ended, and
 * how debug texts reach a sink. The process tests write small shell scripts under the root
 * directory, give them Windows program names and run them through CreateProcessW. The child's exit
 * code and the file it writes then show what it really received.
 */
#include "qxvroot.h"
#include "winbase.h"
#include "wstr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

TEST(Process, CommandLineSplitsByWindowsQuotingRules) {
  // Only blanks, quotes and backslashes before a quote have a meaning; characters that a shell
  // would act on stay ordinary text. Three backslashes and a quote give one backslash and a
  // literal quote, and a doubled quote inside quotes gives one quote.
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> args;
  } cases[] = {
      {u"a b\tc", {u"a", u"b", u"c"}},
      {u"  \"C:\\Program Files\\x.exe\"  arg", {u"C:\\Program Files\\x.exe", u"arg"}},
      {u"a\\\\\\\"b", {u"a\\\"b"}},       // odd backslashes before a quote: literal quote
      {u"\"a\\\\\" b", {u"a\\", u"b"}},   // even backslashes: halved, the quote closes
      {u"a\\b\\\\c", {u"a\\b\\\\c"}},     // backslashes elsewhere stay as they are
      {u"\"x \"\"y\"\" z\"", {u"x \"y\" z"}},
      {u"; rm -rf / ; $(id) `id` | x", {u";", u"rm", u"-rf", u"/", u";", u"$(id)", u"`id`", u"|", u"x"}},
      {u"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(QxvSplitCommandLine(c.line), c.args) << Utf16ToUtf8(c.line);
}

// The stream is a temporary, so the file is written and closed when that statement ends. This must
// come before the script is run, since Linux refuses to execute a file still open for writing. The
// mode 0755 makes it executable.
std::string WriteScript(const char* name, const char* body) {
  std::string path = std::string(QxvRootDir()) + "/" + name;
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
  return path;
}

TEST(Process, ChildGetsItsArgumentsWithoutAShellAndReportsItsExitCode) {
  std::string out = std::string(QxvRootDir()) + "/args.out";
  std::string script = WriteScript("PRINTARGS.EXE", ("for a in \"$@\"; do echo \"$a\"; done > '" + out + "'\nexit 7\n").c_str());
  // The first word stands for the program name, so the script's own arguments start at "one two".
  // The string is not const because CreateProcessW takes a writable command line.
  std::u16string cmd = u"PRINTARGS.EXE \"one two\" $(id) ;x";
  std::u16string app = Utf8ToUtf16(script);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_NE(pi.dwProcessId, 0u);
  // The wait must come before the exit code and the output file are read, since until the child
  // ends both may be unfinished.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  EXPECT_TRUE(CloseHandle(pi.hThread));
  std::ifstream in(out);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  // One line per argument shows that the quoted blank was kept and that neither $(id) nor the
  // semicolon was interpreted.
  EXPECT_EQ(all, "one two\n$(id)\n;x\n");
}

TEST(Process, RunningChildCanBeEndedAndMissingProgramsFail) {
  // The script sleeps far longer than the test waits, so the child is still running when it is
  // queried and then ended.
  std::string script = WriteScript("SLEEPER.EXE", "sleep 30\n");
  std::u16string app = Utf8ToUtf16(script);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(app.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20), (DWORD)WAIT_TIMEOUT);
  ASSERT_TRUE(TerminateProcess(pi.hProcess, 3));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 1000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  // The code passed to TerminateProcess is what the child reports as its exit code.
  EXPECT_EQ(code, 3u);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);

  std::u16string missing = u"C:\\NoSuchFolder\\NOPROG.EXE";
  // With no application name given, the program is taken from the command line.
  EXPECT_FALSE(CreateProcessW(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST(DebugTrace, TextsReachTheSinkInBothWidths) {
  std::vector<std::u16string> got;
  QxvSetDebugTraceSink([&](const std::u16string& s) { got.push_back(s); });
  OutputDebugStringW(u"wide text\n");
  OutputDebugStringA("narrow text\n");
  OutputDebugStringW(nullptr);
  // The sink holds a reference to the local vector got, so it must be removed before the test
  // returns. The text sent after that must not arrive, and neither did the null one, so exactly
  // two entries are expected.
  QxvSetDebugTraceSink({});
  OutputDebugStringW(u"dropped\n");
  EXPECT_EQ(got, (std::vector<std::u16string>{u"wide text\n", u"narrow text\n"}));
}

}  // namespace
