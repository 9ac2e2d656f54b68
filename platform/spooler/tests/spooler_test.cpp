/*
 * Drives the spooler's printing calls end to end against an emptied system root and checks the
 * results by reading back records, registry keys and the output file. A set-up shared by both
 * suites installs one driver, two ports and the printer P1. The tests then work on that same store
 * in turn, so what one leaves behind (a queued job, a connection) is visible to the next. Queries
 * follow a measure-then-fill protocol, mostly through Fetch. Rights are varied by rewriting
 * security.ini, other processes are forked children or a separate tool, and a second user is a
 * temporary Linux account that gets impersonated.
 */
#include <gtest/gtest.h>

#include "qxvidentity.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "winbase.h"
#include "winmodule.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Reads in binary, so no byte is translated and embedded NULs survive the comparison with printed
// data. A file that cannot be opened gives an empty string, which shows up as a mismatch in the
// caller's expectation and not as an exception.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole setting, so users named by an earlier call are dropped. The set-up and the
// fixture's TearDown remove the file again, which keeps a test's choice of administrators from
// reaching the next test.
void SetAdministrators(const char* users) {
  std::ofstream(QxvRootDir() + "/security.ini") << "[Administrators]\nUsers=" << users << "\nGroup=\n";  // Only a setting nobody but its owner may change is read, whatever the umask.
  // The stream above is a temporary that is closed at the end of its statement, so the mode is set
  // on a finished file. 0644 takes away any group or other write bit that a loose umask left.
  fs::permissions(QxvRootDir() + "/security.ini", fs::perms(0644));
}
// Removing a file that is not there is no error for fs::remove, so this can run after tests that
// never wrote the setting.
void ResetAdministrators() { fs::remove(QxvRootDir() + "/security.ini"); }

// Runs fn in a forked copy of the test process and hands back its exit code. The child leaves
// through _exit, so it neither runs the parent's exit handlers nor flushes its buffered output a
// second time. Expectations that fail inside fn are recorded in the child's memory alone, so fn
// has to report through its return value. Use codes below 100, because 100 means that the child
// did not exit normally.
int InChild(const std::function<int()>& fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Calls a spooler query twice: for the size, then into a buffer of that size.
std::vector<BYTE> Fetch(const std::function<BOOL(LPBYTE, DWORD, LPDWORD)>& call) {
  // The first call must fail with ERROR_INSUFFICIENT_BUFFER, so this helper suits queries that
  // have something to answer. PackRecords succeeds at once when it measures 0 bytes, which is why
  // listings that may be empty make their two calls by hand.
  DWORD need = 0;
  EXPECT_FALSE(call(nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(need);
  EXPECT_TRUE(call(buf.data(), need, &need));
  // The records hold absolute pointers to texts further on in this same buffer. Returning or
  // moving the vector keeps its storage and so keeps them valid, while a copy would still point
  // into the original. Callers must keep the result alive as long as they read a text from it.
  return buf;
}

// Gives null on failure with the last error left for the caller to check. The name is copied
// because OpenPrinterW takes a writable pointer. The access asked for here stays with the handle,
// and later calls such as SetPrinterDataW are judged by it.
HANDLE Open(const std::u16string& name, ACCESS_MASK access) {
  std::u16string n = name;
  PRINTER_DEFAULTSW d{nullptr, nullptr, access};
  HANDLE h = nullptr;
  if (!OpenPrinterW(n.data(), &h, &d)) return nullptr;
  return h;
}

// One driver, a file port and a printer on it, set up once for the suite.
class Spooler : public ::testing::Test {
 protected:
  // The test framework calls this once for Spooler and again for the derived OtherUser suite. The
  // flag makes the second call a no-op, since emptying the root again would also throw away the
  // printers the earlier tests built. The order inside matters too: the driver and the port have
  // to exist before the printer that names them.
  static void SetUpTestSuite() {
    static bool done = false;  // the derived suite shares this set-up
    if (done) return;
    done = true;
    // Start from an empty system root, whatever an earlier run left.
    QxvStoreClose();
    // The store is closed before its files are removed, so that the calls below open a new one in
    // the emptied root and do not go on with the old one.
    EmptyTestRoot();
    ResetAdministrators();
    // The source files hold their own names as text, so a test can tell from the contents which
    // file was copied where. No real driver code is needed, as these tests only install the files
    // and read them back.
    std::string drv = QxvRootDir() + "/driver-src";
    fs::create_directories(drv);
    for (const char* f : {"QXVPSUIP.DLL", "QXVDDPRC.QDT", "QXVUIPRC.DLL", "QXVJOBVW.exe"})
      std::ofstream(drv + "/" + f) << "contents of " << f;
    std::u16string name = u"QXV Test Driver", env = u"Windows x64";
    std::u16string path = Utf8ToUtf16(drv + "/QXVPSUIP.DLL"), data = Utf8ToUtf16(drv + "/QXVDDPRC.QDT"), config = path;
    // Builds a multi-string: a terminator after each path and one more to end the list. The
    // terminators are added as characters, because appending the literal u"\0" would add nothing
    // and run the two paths together.
    std::u16string deps = Utf8ToUtf16(drv + "/QXVUIPRC.DLL") + u'\0' + Utf8ToUtf16(drv + "/QXVJOBVW.exe") + u'\0' + u'\0';
    DRIVER_INFO_3W di{3, name.data(), env.data(), path.data(), data.data(), config.data(), nullptr, deps.data(),
                      nullptr, nullptr};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, (LPBYTE)&di)) << GetLastError();
    outFile() = QxvRootDir() + "/port-out.prn";
    ASSERT_TRUE(QxvAddPortW(u"FilePort", QXV_MONITOR_LOCAL, Utf8ToUtf16(outFile()).c_str(), nullptr));
    // PortsAndTheirTransceiverAnswers reads these two texts back. The address is given with a port
    // number, and the IPAddress answer comes back without it.
    ASSERT_TRUE(QxvAddPortW(u"IP_192.0.2.7", QXV_MONITOR_TCPIP, u"192.0.2.7:9101", u"urn:uuid:1234-abcd"));
    AddPrinter(u"P1", u"FilePort");
  }
  // A function-local static, filled by the set-up once the root is known. It gives every test the
  // same path, so a test that checks what was printed first writes its own marker there or expects
  // the whole file to be replaced.
  static std::string& outFile() {
    static std::string f;
    return f;
  }
  // A fatal assertion in here ends this helper but not the test that called it, so the callers go
  // on to check their own handle. The handle from AddPrinterW is closed at once, and each test
  // reopens the printer with the access it wants to try.
  static void AddPrinter(const std::u16string& printer, const std::u16string& port) {
    std::u16string n = printer, p = port, d = u"QXV Test Driver";
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = n.data();
    pi.pPortName = p.data();
    pi.pDriverName = d.data();
    HANDLE h = AddPrinterW(nullptr, 2, (LPBYTE)&pi);
    ASSERT_NE(h, nullptr) << GetLastError();
    ClosePrinter(h);
  }
  // Runs even when the test body stopped at a fatal assertion, so a test that took away the
  // administrator rights cannot leave the later ones without them.
  void TearDown() override { ResetAdministrators(); }
};

TEST_F(Spooler, PrinterInformationAtEveryLevel) {
  HANDLE h = Open(u"P1", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  // Returns the buffer by value, and each result is kept in a variable of its own below, because
  // the texts compared there lie inside it.
  auto level = [&](DWORD l) { return Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, l, b, cb, n); }); };
  auto b1 = level(1);
  EXPECT_EQ(std::u16string(((PRINTER_INFO_1W*)b1.data())->pName), u"P1");
  auto b2 = level(2);
  auto* i2 = (PRINTER_INFO_2W*)b2.data();
  EXPECT_EQ(std::u16string(i2->pPrinterName), u"P1");
  EXPECT_EQ(std::u16string(i2->pPortName), u"FilePort");
  EXPECT_EQ(std::u16string(i2->pDriverName), u"QXV Test Driver");
  EXPECT_EQ(std::u16string(i2->pPrintProcessor), u"WinPrint");
  EXPECT_EQ(std::u16string(i2->pDatatype), u"RAW");
  EXPECT_TRUE(i2->Attributes & PRINTER_ATTRIBUTE_LOCAL);
  EXPECT_EQ(i2->pServerName, nullptr);
  EXPECT_EQ(i2->pDevMode, nullptr);
  auto b4 = level(4);
  EXPECT_EQ(std::u16string(((PRINTER_INFO_4W*)b4.data())->pPrinterName), u"P1");
  auto b5 = level(5);
  EXPECT_EQ(std::u16string(((PRINTER_INFO_5W*)b5.data())->pPortName), u"FilePort");
  auto b7 = level(7);
  EXPECT_EQ(((PRINTER_INFO_7W*)b7.data())->dwAction, (DWORD)DSPRINT_UNPUBLISH);
  DWORD need;
  // The null buffer would also be too small, yet the error expected is the one for the level. The
  // level is therefore checked before any measuring.
  EXPECT_FALSE(GetPrinterW(h, 3, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
  // The printer is a key of the machine registry, named as drivers look it up.
  HKEY k;
  // The printer was added as P1 and is opened here as p1: registry key names compare without
  // regard to case.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Print\\Printers\\p1", 0, KEY_READ, &k),
            ERROR_SUCCESS);
  RegCloseKey(k);
  ClosePrinter(h);
  EXPECT_EQ(Open(u"No Such Printer", PRINTER_ACCESS_USE), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
}

// Builds a device mode as a driver would: the public structure, then extra private bytes behind
// it, with dmSize and dmDriverExtra giving the two lengths. The private bytes start at the number
// of copies and count up, so two modes differ there as well. With 2 copies and 40 extra bytes they
// run from 2 to 41, with 5 copies and 12 bytes from 5 to 16.
std::vector<BYTE> MakeDevMode(short copies, WORD extra) {
  std::vector<BYTE> b(sizeof(DEVMODEW) + extra, 0);
  auto* dm = (DEVMODEW*)b.data();
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = extra;
  dm->dmFields = DM_COPIES | DM_ORIENTATION;
  dm->dmCopies = copies;
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  for (WORD i = 0; i < extra; i++) b[sizeof(DEVMODEW) + i] = (BYTE)(i + copies);
  return b;
}

TEST_F(Spooler, GlobalAndPerUserDefaultDevModes) {
  AddPrinter(u"DevModes", u"FilePort");
  HANDLE h = Open(u"DevModes", PRINTER_ALL_ACCESS);
  ASSERT_NE(h, nullptr);
  auto global = MakeDevMode(2, 40), user = MakeDevMode(5, 12);
  PRINTER_INFO_8W p8{(LPDEVMODEW)global.data()};
  ASSERT_TRUE(SetPrinterW(h, 8, (LPBYTE)&p8, 0));
  // Copies the mode out, because the fetched buffer ends with this lambda. The length is dmSize
  // plus dmDriverExtra, so the comparisons cover the private bytes too. A null pointer in the
  // record becomes an empty vector. Levels 8 and 9 share one cast, as both records consist of a
  // single device mode pointer.
  auto devmodeAt = [&](DWORD l) {
    auto b = Fetch([&](LPBYTE buf, DWORD cb, LPDWORD n) { return GetPrinterW(h, l, buf, cb, n); });
    const DEVMODEW* dm = l == 2 ? ((PRINTER_INFO_2W*)b.data())->pDevMode : ((PRINTER_INFO_8W*)b.data())->pDevMode;
    return dm ? std::vector<BYTE>((const BYTE*)dm, (const BYTE*)dm + dm->dmSize + dm->dmDriverExtra) : std::vector<BYTE>();
  };
  EXPECT_EQ(devmodeAt(8), global);
  EXPECT_EQ(devmodeAt(2), global);
  // Before the user has set a default, level 9 answers null and does not fall back to the global
  // mode. Level 2 is the one that merges the two: it gives the user's mode if there is one,
  // otherwise the global one.
  EXPECT_TRUE(devmodeAt(9).empty());
  PRINTER_INFO_9W p9{(LPDEVMODEW)user.data()};
  ASSERT_TRUE(SetPrinterW(h, 9, (LPBYTE)&p9, 0));
  EXPECT_EQ(devmodeAt(9), user);
  EXPECT_EQ(devmodeAt(2), user);  // the user's own default comes first
  EXPECT_EQ(devmodeAt(8), global);
  // A dmSize of 10 is smaller than the structure itself, so the mode is refused. The check after
  // it shows that a refused call leaves the stored global mode as it was.
  DEVMODEW bad{};
  bad.dmSize = 10;
  PRINTER_INFO_8W p8bad{&bad};
  EXPECT_FALSE(SetPrinterW(h, 8, (LPBYTE)&p8bad, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(devmodeAt(8), global);
  ClosePrinter(h);
}

TEST_F(Spooler, PrintProcessorsAndPublishing) {
  AddPrinter(u"Processors", u"FilePort");
  HANDLE h = Open(u"Processors", PRINTER_ALL_ACCESS);
  ASSERT_NE(h, nullptr);
  auto b = Fetch([&](LPBYTE buf, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, buf, cb, n); });
  auto* i2 = (PRINTER_INFO_2W*)b.data();
  std::u16string proc = u"QXVLIBWP";
  // Edits the fetched record in place and points it at the local string, so both b and proc have
  // to outlive the calls that use them. The same record is sent twice: it fails while the
  // processor is unknown and succeeds once it is installed, which shows that the missing processor
  // was the only obstacle.
  i2->pPrintProcessor = proc.data();
  EXPECT_FALSE(SetPrinterW(h, 2, b.data(), 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_UNKNOWN_PRINTPROCESSOR);
  auto dir = Fetch([&](LPBYTE buf, DWORD cb, LPDWORD n) { return GetPrintProcessorDirectoryW(nullptr, nullptr, 1, buf, cb, n); });
  std::u16string procDir((const WCHAR*)dir.data());
  EXPECT_EQ(procDir, u"C:\\Windows\\System32\\spool\\prtprocs\\x64");
  std::u16string file = u"QXVLIBWP.DLL";
  EXPECT_FALSE(AddPrintProcessorW(nullptr, nullptr, file.data(), proc.data()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // AddPrintProcessorW expects the file to lie in the processor folder already and does not copy
  // it there, hence the ERROR_FILE_NOT_FOUND just before. The content is plain text, so installing
  // a processor does not depend on loading it as a library.
  std::ofstream(QxvHostPath((procDir + u"\\QXVLIBWP.DLL").c_str())) << "processor";
  ASSERT_TRUE(AddPrintProcessorW(nullptr, nullptr, file.data(), proc.data()));
  EXPECT_FALSE(AddPrintProcessorW(nullptr, nullptr, file.data(), proc.data()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED);
  ASSERT_TRUE(SetPrinterW(h, 2, b.data(), 0)) << GetLastError();
  auto after = Fetch([&](LPBYTE buf, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, buf, cb, n); });
  EXPECT_EQ(std::u16string(((PRINTER_INFO_2W*)after.data())->pPrintProcessor), u"QXVLIBWP");
  // The delete succeeds although the printer still names this processor: unlike a port, a
  // processor in use is not held back. The built-in WinPrint, by contrast, cannot be deleted.
  EXPECT_TRUE(DeletePrintProcessorW(nullptr, nullptr, proc.data()));
  EXPECT_FALSE(DeletePrintProcessorW(nullptr, nullptr, proc.data()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_UNKNOWN_PRINTPROCESSOR);
  std::u16string builtin = u"WinPrint";
  EXPECT_FALSE(DeletePrintProcessorW(nullptr, nullptr, builtin.data()));

  PRINTER_INFO_7W publish{nullptr, DSPRINT_PUBLISH};
  ASSERT_TRUE(SetPrinterW(h, 7, (LPBYTE)&publish, 0));
  auto b7 = Fetch([&](LPBYTE buf, DWORD cb, LPDWORD n) { return GetPrinterW(h, 7, buf, cb, n); });
  auto* i7 = (PRINTER_INFO_7W*)b7.data();
  EXPECT_EQ(i7->dwAction, (DWORD)DSPRINT_PUBLISH);
  ASSERT_NE(i7->pszObjectGUID, nullptr);
  // A GUID in its braced text form has 32 hex digits, 4 hyphens and 2 braces, which makes 38
  // characters.
  EXPECT_EQ(wcslen(i7->pszObjectGUID), 38u);
  // Update is tried while the printer is still published, then unpublish clears the GUID. The
  // unknown action comes last and must fail, and the null GUID read afterwards shows that it did
  // not publish the printer again.
  PRINTER_INFO_7W update{nullptr, DSPRINT_UPDATE}, unpublish{nullptr, DSPRINT_UNPUBLISH}, bogus{nullptr, 0x40};
  EXPECT_TRUE(SetPrinterW(h, 7, (LPBYTE)&update, 0));
  EXPECT_TRUE(SetPrinterW(h, 7, (LPBYTE)&unpublish, 0));
  EXPECT_FALSE(SetPrinterW(h, 7, (LPBYTE)&bogus, 0));
  auto b7b = Fetch([&](LPBYTE buf, DWORD cb, LPDWORD n) { return GetPrinterW(h, 7, buf, cb, n); });
  EXPECT_EQ(((PRINTER_INFO_7W*)b7b.data())->pszObjectGUID, nullptr);
  ClosePrinter(h);
}

TEST_F(Spooler, PrinterDataNeedsAdministerAccess) {
  // Two handles to the same printer that differ only in access. The denied calls below therefore
  // come from the handle's access and not from the user, who was able to open the printer with
  // full access.
  HANDLE admin = Open(u"P1", PRINTER_ALL_ACCESS), use = Open(u"P1", PRINTER_ACCESS_USE);
  ASSERT_TRUE(admin && use);
  std::u16string name = u"LDCol";
  DWORD v = 3;
  EXPECT_EQ(SetPrinterDataW(use, name.data(), REG_DWORD, (LPBYTE)&v, 4), (DWORD)ERROR_ACCESS_DENIED);
  // A REG_DWORD must be exactly 4 bytes long, so a length of 2 is refused before anything is
  // stored. The 4-byte call that follows is the first to create the value.
  EXPECT_EQ(SetPrinterDataW(admin, name.data(), REG_DWORD, (LPBYTE)&v, 2), (DWORD)ERROR_INVALID_PARAMETER);
  ASSERT_EQ(SetPrinterDataW(admin, name.data(), REG_DWORD, (LPBYTE)&v, 4), (DWORD)ERROR_SUCCESS);
  DWORD type = 0, back = 0, need = 0;
  EXPECT_EQ(GetPrinterDataW(use, name.data(), &type, (LPBYTE)&back, 4, &need), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(back, 3u);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  std::vector<BYTE> blob(6684, 0x5A);
  std::u16string devopt = u"DevOption";
  ASSERT_EQ(SetPrinterDataW(admin, devopt.data(), REG_BINARY, blob.data(), (DWORD)blob.size()), (DWORD)ERROR_SUCCESS);
  std::vector<BYTE> small(100);
  // With a buffer of 100 bytes the call answers ERROR_MORE_DATA and still reports the full length
  // of 6684, so a caller can allocate that much and ask again.
  EXPECT_EQ(GetPrinterDataW(use, devopt.data(), &type, small.data(), 100, &need), (DWORD)ERROR_MORE_DATA);
  EXPECT_EQ(need, 6684u);
  // The Ex forms address keys below the printer; the plain forms are "PrinterDriverData".
  EXPECT_EQ(GetPrinterDataExW(use, u"PrinterDriverData", u"LDCol", &type, (LPBYTE)&back, 4, &need), (DWORD)ERROR_SUCCESS);
  const char16_t unc[] = u"\\\\srv\\P1";
  // The size counts the terminator: 8 characters and the null make 9 units, 18 bytes. The read
  // below spells the key and the value in another case and must still find them.
  EXPECT_EQ(SetPrinterDataExW(admin, u"Custom\\Sub", u"UNCName", REG_SZ, (LPBYTE)unc, sizeof unc), (DWORD)ERROR_SUCCESS);
  WCHAR text[32];
  EXPECT_EQ(GetPrinterDataExW(use, u"custom\\SUB", u"uncname", &type, (LPBYTE)text, sizeof text, &need), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), unc);
  // Separates two failures: a control character makes the key name itself invalid, while a
  // well-formed name that was never written is simply not found.
  EXPECT_EQ(GetPrinterDataExW(use, u"Custom\x01", u"x", &type, (LPBYTE)text, sizeof text, &need), (DWORD)ERROR_INVALID_NAME);
  EXPECT_EQ(GetPrinterDataExW(use, u"Missing", u"x", &type, (LPBYTE)text, sizeof text, &need), (DWORD)ERROR_FILE_NOT_FOUND);
  // The spooler keeps its directory view of the printer beside the data.
  EXPECT_EQ(GetPrinterDataExW(use, u"DsSpooler", u"printerName", &type, (LPBYTE)text, sizeof text, &need),
            (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"P1");
  EXPECT_EQ(DeletePrinterDataW(use, name.data()), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeletePrinterDataW(admin, name.data()), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(GetPrinterDataW(use, name.data(), &type, (LPBYTE)&back, 4, &need), (DWORD)ERROR_FILE_NOT_FOUND);
  ClosePrinter(admin);
  ClosePrinter(use);
}

TEST_F(Spooler, NonAdministratorsUseButDoNotAdminister) {
  // From here on the caller is no administrator. The setting has to be written before the handles
  // are opened, since the right to administer is checked when a printer is opened: asking for it
  // fails, asking for mere use still works.
  SetAdministrators("");
  EXPECT_EQ(Open(u"P1", PRINTER_ACCESS_ADMINISTER), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(u"P1", PRINTER_ALL_ACCESS), nullptr);
  HANDLE h = Open(u"P1", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  std::u16string n = u"P2", p = u"FilePort", d = u"QXV Test Driver";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = n.data();
  pi.pPortName = p.data();
  pi.pDriverName = d.data();
  EXPECT_EQ(AddPrinterW(nullptr, 2, (LPBYTE)&pi), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  std::u16string form = u"User Paper";
  FORM_INFO_1W f{FORM_USER, form.data(), {100000, 100000}, {0, 0, 100000, 100000}};
  // In DefaultFormsAndUserForms the same call succeeds through a handle that was also opened for
  // use only. Adding a form is thus decided by who is calling and not by the access of the handle.
  EXPECT_FALSE(AddFormW(h, 1, (LPBYTE)&f));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(QxvAddPortW(u"Another", QXV_MONITOR_LOCAL, u"/tmp/x", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  ClosePrinter(h);
}

TEST_F(Spooler, DriverInformationAndFolders) {
  HANDLE h = Open(u"P1", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  auto d1 = Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterDriverW(h, nullptr, 1, b, cb, n); });
  EXPECT_EQ(std::u16string(((DRIVER_INFO_1W*)d1.data())->pName), u"QXV Test Driver");
  auto d3 = Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterDriverW(h, nullptr, 3, b, cb, n); });
  auto* i3 = (DRIVER_INFO_3W*)d3.data();
  // The installed files lie in a folder named after the driver version, here 3, below the
  // directory that GetPrinterDriverDirectoryW answers. That call gives the directory without the
  // version part.
  const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
  EXPECT_EQ(i3->cVersion, 3u);
  EXPECT_EQ(std::u16string(i3->pDriverPath), folder + u"QXVPSUIP.DLL");
  EXPECT_EQ(std::u16string(i3->pDataFile), folder + u"QXVDDPRC.QDT");
  EXPECT_EQ(std::u16string(i3->pConfigFile), folder + u"QXVPSUIP.DLL");
  std::vector<std::u16string> deps;
  // Walks the multi-string: each step passes one text and its terminator, and the empty text at
  // the end stops the loop. Comparing the whole list also proves that no extra entry follows the
  // two expected ones.
  for (LPCWSTR p = i3->pDependentFiles; *p; p += wcslen(p) + 1) deps.push_back(p);
  EXPECT_EQ(deps, (std::vector<std::u16string>{folder + u"QXVUIPRC.DLL", folder + u"QXVJOBVW.exe"}));
  EXPECT_EQ(ReadFile(QxvHostPath(i3->pDriverPath)), "contents of QXVPSUIP.DLL");
  auto dir = Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, cb, n); });
  EXPECT_EQ(std::u16string((const WCHAR*)dir.data()), u"C:\\Windows\\System32\\spool\\drivers\\x64");
  DWORD need;
  std::u16string env = u"Windows 4.0";
  // As with an invalid level, a foreign environment is reported as such even though the buffer is
  // null, so it is checked before the size.
  EXPECT_FALSE(GetPrinterDriverW(h, env.data(), 3, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ENVIRONMENT);
  ClosePrinter(h);
}

TEST_F(Spooler, ReinstallingADriverLeavesTheOldFileToWhoHasItMapped) {
  // A process keeps its driver's data file mapped while it runs; a reinstall with a shorter
  // file must not cut that file under it (reading the cut pages would kill the process).
  const std::string drv = QxvRootDir() + "/driver-src";
  // Long enough to span many memory pages. Were the installed file cut to the 3 bytes of the new
  // version, nearly all of these pages would lie behind its end.
  const std::string before(100000, 'o');
  std::ofstream(drv + "/REPLACE.QDT", std::ios::trunc) << before;
  std::u16string name = u"QXV Replaced Driver", env = u"Windows x64";
  std::u16string path = Utf8ToUtf16(drv + "/QXVPSUIP.DLL"), data = Utf8ToUtf16(drv + "/REPLACE.QDT");
  DRIVER_INFO_3W di{3, name.data(), env.data(), path.data(), data.data(), path.data(), nullptr, nullptr,
                    nullptr, nullptr};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, (LPBYTE)&di)) << GetLastError();
  const std::u16string installed = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\REPLACE.QDT";
  HANDLE f = CreateFileW(installed.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  auto* view = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The view keeps the mapping alive by itself, so both handles can go. What remains is the state
  // of a process that has a driver file loaded but holds no open handle to it.
  CloseHandle(m);
  CloseHandle(f);
  // Only the source file is cut here, not the installed copy that is mapped. The reinstall has to
  // put a new file in the place of the installed one: the name then leads to the new content while
  // the view keeps the old file's pages.
  std::ofstream(drv + "/REPLACE.QDT", std::ios::trunc) << "new";
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, (LPBYTE)&di)) << GetLastError();
  EXPECT_EQ(ReadFile(QxvHostPath(installed.c_str())), "new");
  EXPECT_EQ(std::string(view, before.size()), before);  // the mapped pages are still the old file's
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(fs::exists(QxvHostPath(installed.c_str()) + ".qxvcopy"));  // no partial copy left
}

TEST_F(Spooler, DefaultFormsAndUserForms) {
  HANDLE h = Open(u"P1", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  DWORD need = 0, count = 0;
  // This call is expected to fail, but it sets need, which sizes the buffer for the second one. It
  // is written out and not left to Fetch because EnumFormsW also returns a count.
  EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &need, &count));
  std::vector<BYTE> buf(need);
  ASSERT_TRUE(EnumFormsW(h, 1, buf.data(), need, &need, &count));
  auto* forms = (FORM_INFO_1W*)buf.data();
  ASSERT_GE(count, (DWORD)DMPAPER_LAST - 2);
  // Built-in forms come in paper-size order.
  EXPECT_EQ(std::u16string(forms[DMPAPER_LETTER - 1].pName), u"Letter");
  // The index is the paper constant minus one, so Letter (1) is the first record and A4 (9) the
  // ninth. Sizes are in thousandths of a millimetre: 215900 is the 215.9 mm width of Letter and
  // 297000 the 297 mm height of A4.
  EXPECT_EQ(forms[DMPAPER_LETTER - 1].Size.cx, 215900);
  EXPECT_EQ(std::u16string(forms[DMPAPER_A4 - 1].pName), u"A4");
  EXPECT_EQ(forms[DMPAPER_A4 - 1].Size.cy, 297000);
  EXPECT_EQ(forms[DMPAPER_A4 - 1].Flags, (DWORD)FORM_BUILTIN);
  std::u16string name = u"Custom 100x150";
  // A sheet of 100 by 150 mm. The imageable area is given by its edges and not as a width and
  // height: 2 mm from the left, 3 mm from the top, and ending at 98 and 147 mm, which leaves the
  // same margins on the other sides.
  FORM_INFO_1W f{FORM_USER, name.data(), {100000, 150000}, {2000, 3000, 98000, 147000}};
  ASSERT_TRUE(AddFormW(h, 1, (LPBYTE)&f)) << GetLastError();
  EXPECT_FALSE(AddFormW(h, 1, (LPBYTE)&f));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  auto got = Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetFormW(h, name.data(), 1, b, cb, n); });
  auto* g = (FORM_INFO_1W*)got.data();
  EXPECT_EQ(g->Flags, (DWORD)FORM_USER);
  EXPECT_EQ(g->ImageableArea.right, 98000);
  // Each row breaks one rule. A side of the paper must not be zero, the area must not pass the
  // edge of the paper (1001 against 1000, one unit too far), and it must have an extent (left and
  // right are both 500). The text names the failing row in the test output.
  struct Bad {
    const char* what;
    SIZEL size;
    RECTL area;
  } bad[] = {
      {"zero width", {0, 1000}, {0, 0, 0, 1000}},
      {"area past the paper", {1000, 1000}, {0, 0, 1001, 1000}},
      {"empty area", {1000, 1000}, {500, 0, 500, 1000}},
  };
  std::u16string other = u"Other";
  for (const auto& b : bad) {
    FORM_INFO_1W bf{FORM_USER, other.data(), b.size, b.area};
    EXPECT_FALSE(AddFormW(h, 1, (LPBYTE)&bf)) << b.what;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FORM_SIZE) << b.what;
  }
  // Differs from the built-in A4 in case alone and must still count as a duplicate. The same name
  // then shows that a built-in form cannot be deleted.
  std::u16string a4 = u"a4";
  FORM_INFO_1W dup{FORM_USER, a4.data(), {1000, 1000}, {0, 0, 1000, 1000}};
  EXPECT_FALSE(AddFormW(h, 1, (LPBYTE)&dup));
  EXPECT_FALSE(DeleteFormW(h, a4.data()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // Also tidies up: forms are kept in the store that the later tests share.
  EXPECT_TRUE(DeleteFormW(h, name.data()));
  EXPECT_FALSE(GetFormW(h, name.data(), 1, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FORM_NAME);
  ClosePrinter(h);
}

TEST_F(Spooler, PortsAndTheirTransceiverAnswers) {
  DWORD need = 0, count = 0;
  // The result is not checked, as the call is only made for the size it leaves in need. Other
  // tests may have added ports, so the loop below looks for two names and does not rely on a count
  // or an order.
  EnumPortsW(nullptr, 2, nullptr, 0, &need, &count);
  std::vector<BYTE> buf(need);
  ASSERT_TRUE(EnumPortsW(nullptr, 2, buf.data(), need, &need, &count));
  bool sawTcp = false, sawFile = false;
  for (DWORD i = 0; i < count; i++) {
    auto& p = ((PORT_INFO_2W*)buf.data())[i];
    if (std::u16string(p.pPortName) == u"IP_192.0.2.7") {
      sawTcp = true;
      EXPECT_TRUE(p.fPortType & PORT_TYPE_NET_ATTACHED);
      EXPECT_EQ(std::u16string(p.pMonitorName), QXV_MONITOR_TCPIP);
    }
    if (std::u16string(p.pPortName) == u"FilePort") {
      sawFile = true;
      EXPECT_FALSE(p.fPortType & PORT_TYPE_NET_ATTACHED);
    }
  }
  EXPECT_TRUE(sawTcp && sawFile);
  // The questions to put to a port and the answers to expect. A row without an answer text expects
  // the status alone. The second row reaches the port through a name that starts with this
  // machine's name, which must work just like the bare form.
  struct Ask {
    const char16_t* handleName;
    const char16_t* data;
    DWORD status;
    const char16_t* answer;
  } asks[] = {
      {u",XcvPort IP_192.0.2.7", u"IPAddress", ERROR_SUCCESS, u"192.0.2.7"},
      {u"\\\\localhost\\,XcvPort IP_192.0.2.7", u"DeviceID", ERROR_SUCCESS, u"urn:uuid:1234-abcd"},
      {u",XcvPort IP_192.0.2.7", u"MonitorUI", ERROR_NOT_SUPPORTED, nullptr},
      {u",XcvPort FilePort", u"IPAddress", ERROR_NOT_SUPPORTED, nullptr},
  };
  for (const auto& a : asks) {
    HANDLE x = Open(a.handleName, SERVER_ACCESS_ADMINISTER);
    ASSERT_NE(x, nullptr) << Utf16ToUtf8(a.handleName);
    DWORD needed = 0, status = 0;
    // Two results are in play: the return value says that the question reached the port, and the
    // answer's own error comes back in status. A missing buffer or an unsupported question
    // therefore still returns TRUE.
    ASSERT_TRUE(XcvDataW(x, a.data, nullptr, 0, nullptr, 0, &needed, &status));
    if (a.answer) {
      EXPECT_EQ(status, (DWORD)ERROR_INSUFFICIENT_BUFFER);
      // The length is in bytes and counts the terminator: an address text of 9 characters needs (9
      // + 1) * 2 = 20 bytes.
      EXPECT_EQ(needed, (wcslen(a.answer) + 1) * 2);
      std::vector<BYTE> out(needed);
      ASSERT_TRUE(XcvDataW(x, a.data, nullptr, 0, out.data(), needed, &needed, &status));
      EXPECT_EQ(status, (DWORD)ERROR_SUCCESS);
      EXPECT_EQ(std::u16string((const WCHAR*)out.data()), a.answer);
    } else {
      EXPECT_EQ(status, a.status);
    }
    ClosePrinter(x);
  }
  EXPECT_EQ(Open(u",XcvPort NoSuchPort", 0), nullptr);
  // A TCP port number has 16 bits, so 99999 is past the highest one, 65535, and the address is
  // refused when the port is added.
  EXPECT_FALSE(QxvAddPortW(u"BadTcp", QXV_MONITOR_TCPIP, u"host:99999", nullptr));
  EXPECT_FALSE(QxvDeletePortW(u"FilePort"));  // P1 prints to it
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);
}

// Plays the driver host. Mode 0 asks for the size of the device mode, and the 8 added bytes make
// the answer differ from a bare DEVMODEW, so the test can tell that its number came from here.
LONG FakeDocumentProperties(HWND, HANDLE, LPWSTR, PDEVMODEW out, PDEVMODEW, DWORD mode) {
  if (mode == 0) return sizeof(DEVMODEW) + 8;
  return 1;
}

// The registered driver host answers; a process that has none gets the host loaded on the first
// call (this program does not link it), which registers its own handler.
TEST_F(Spooler, DocumentPropertiesGoesToTheDriverHost) {
  HANDLE h = Open(u"P1", PRINTER_ACCESS_USE);
  std::u16string name = u"P1";
  // Setting a handler returns the one it replaces. That is the only way used here to look at the
  // current handler, so the checks below read it by setting another.
  QXV_DOCUMENT_PROPERTIES_HANDLER before = QxvSetDocumentPropertiesHandler(FakeDocumentProperties);
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0), (LONG)(sizeof(DEVMODEW) + 8));
  EXPECT_EQ(QxvSetDocumentPropertiesHandler(before), &FakeDocumentProperties);

  // With no handler set, the next call has to load the host. Its own result is ignored, as only
  // the side effect counts: a handler that is neither null nor the fake one must be registered
  // afterwards. Reading it takes it out again, so the test ends with none set.
  QxvSetDocumentPropertiesHandler(nullptr);
  DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);  // P1's driver has no plug-in
  QXV_DOCUMENT_PROPERTIES_HANDLER loaded = QxvSetDocumentPropertiesHandler(nullptr);
  EXPECT_NE(loaded, nullptr);
  EXPECT_NE(loaded, &FakeDocumentProperties);
  ClosePrinter(h);
}

// What the printer-event handler saw: the event and whether the printer existed then.
std::vector<std::pair<INT, bool>>& SeenEvents() {
  // The handler is a plain function pointer with no room for a context argument, so it leaves its
  // findings in this shared list.
  static std::vector<std::pair<INT, bool>> seen;
  return seen;
}
// Opens the printer by name from inside the event to learn whether it exists at that moment, and
// closes it at once. Printers other than Events are not recorded, so the expected list stays
// exact. It then fails on purpose, so that the test can see that neither the failure nor the error
// code reaches the caller of the spooler.
BOOL RecordPrinterEvent(LPCWSTR printer, INT event, DWORD) {
  HANDLE h = nullptr;
  bool exists = OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr);
  if (h) ClosePrinter(h);
  if (std::u16string(printer) == u"Events") SeenEvents().push_back({event, exists});
  SetLastError(ERROR_GEN_FAILURE);  // a driver's own error stays with the driver
  return FALSE;
}

// Adding a printer initialises it once it exists; deleting it tells the driver while it still
// does. The driver's answer changes neither result.
TEST_F(Spooler, PrinterEventsReachTheDriver) {
  QXV_PRINTER_EVENT_HANDLER before = QxvSetPrinterEventHandler(RecordPrinterEvent);
  SeenEvents().clear();
  AddPrinter(u"Events", u"FilePort");
  HANDLE h = Open(u"Events", PRINTER_ALL_ACCESS);
  ASSERT_NE(h, nullptr);
  // Starts from a known zero. The handler sets ERROR_GEN_FAILURE while DeletePrinter runs, so
  // reading zero afterwards shows that the spooler keeps the caller's last error apart from the
  // driver's.
  SetLastError(0);
  EXPECT_TRUE(DeletePrinter(h));
  EXPECT_EQ(GetLastError(), 0u);
  // Deleting the printer does not use up the handle, which still has to be closed.
  ClosePrinter(h);
  const std::vector<std::pair<INT, bool>> expected = {{PRINTER_EVENT_INITIALIZE, true}, {PRINTER_EVENT_DELETE, true}};
  EXPECT_EQ(SeenEvents(), expected);
  // Puts the former handler back, as printers added by later tests would otherwise go on reporting
  // to the recorder.
  QxvSetPrinterEventHandler(before);

  // The spooler's library answers by name for drivers that bind its identity switches.
  HMODULE spoolss = LoadLibraryW(u"C:\\Windows\\System32\\spoolss.dll");
  ASSERT_NE(spoolss, nullptr);
  // Compares addresses and not just names. The library that a driver loads must lead to the very
  // functions this program is linked to; a second copy could switch an identity that the running
  // spooler does not look at.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(spoolss, "RevertToPrinterSelf")),
            reinterpret_cast<void*>(&RevertToPrinterSelf));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(spoolss, "ImpersonatePrinterClient")),
            reinterpret_cast<void*>(&ImpersonatePrinterClient));
  FreeLibrary(spoolss);
}

// Prints one document: StartDoc, pages, writes, EndDoc. Gives EndDocPrinter's result.
BOOL PrintDocument(HANDLE h, const char16_t* datatype, const std::vector<std::string>& pages, DWORD* jobId = nullptr) {
  std::u16string doc = u"Report.xps", dt = datatype;
  DOC_INFO_1W di{doc.data(), nullptr, dt.data()};
  // Zero means that the document was not started. The function then returns with the last error
  // untouched, which the check for an unsupported datatype relies on.
  DWORD id = StartDocPrinterW(h, 1, (LPBYTE)&di);
  if (!id) return FALSE;
  // Handed out before the pages are written, so the caller knows the job even when a later step
  // fails.
  if (jobId) *jobId = id;
  for (const auto& p : pages) {
    StartPagePrinter(h);
    DWORD written = 0;
    if (!WritePrinter(h, (LPVOID)p.data(), (DWORD)p.size(), &written) || written != p.size()) return FALSE;
    EndPagePrinter(h);
  }
  return EndDocPrinter(h);
}

TEST_F(Spooler, RawOutputReachesAFilePortExactly) {
  HANDLE h = Open(u"P1", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  // Both lengths are given because the data is binary: without the 7, the second page would stop
  // at its NUL and hold just "bin". That page is 70007 bytes long, so it also goes through as one
  // large write.
  std::string page1("\x1b%-12345X@PJL\r\n", 15), page2(std::string("bin\0ary", 7) + std::string(70000, 'x'));
  std::u16string doc = u"Report.xps", dt = u"XPS_PASS";
  DOC_INFO_1W di{doc.data(), nullptr, dt.data()};
  DWORD id = StartDocPrinterW(h, 1, (LPBYTE)&di);
  ASSERT_NE(id, 0u) << GetLastError();
  // The job can already be queried while its document is open, and it shows as spooling until
  // EndDocPrinter.
  auto j1 = Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(h, id, 1, b, cb, n); });
  auto* job = (JOB_INFO_1W*)j1.data();
  EXPECT_EQ(std::u16string(job->pDocument), u"Report.xps");
  EXPECT_EQ(std::u16string(job->pDatatype), u"XPS_PASS");
  EXPECT_EQ(Utf16ToUtf8(job->pUserName), QxvProcessIdentity().name);
  EXPECT_TRUE(job->Status & JOB_STATUS_SPOOLING);
  for (const auto& p : {page1, page2}) {
    ASSERT_TRUE(StartPagePrinter(h));
    DWORD w;
    ASSERT_TRUE(WritePrinter(h, (LPVOID)p.data(), (DWORD)p.size(), &w));
    ASSERT_TRUE(EndPagePrinter(h));
  }
  auto j2 = Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(h, id, 2, b, cb, n); });
  EXPECT_EQ(((JOB_INFO_2W*)j2.data())->TotalPages, 2u);
  EXPECT_EQ(std::u16string(((JOB_INFO_2W*)j2.data())->pDriverName), u"QXV Test Driver");
  // Plants an older file so that its inode can be compared with the one found after the job. A
  // port that overwrote the file in place would keep the inode, and a reader in the middle of it
  // would see a mixture of both jobs.
  std::ofstream(outFile()) << "the previous job";
  struct stat before {};
  ASSERT_EQ(stat(outFile().c_str(), &before), 0);
  ASSERT_TRUE(EndDocPrinter(h)) << GetLastError();
  EXPECT_EQ(ReadFile(outFile()), page1 + page2);
  // The job was written beside the port's file and renamed over it: a new file, nothing left over.
  struct stat after {};
  ASSERT_EQ(stat(outFile().c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  for (const auto& e : fs::directory_iterator(fs::path(outFile()).parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".port-out.prn.part"), std::string::npos) << e.path();
  DWORD need;
  EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &need));  // printed jobs leave the queue
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  // The datatype decides about the closing form feed. "RAW [FF appended]" adds one in any case, so
  // data that ends in a form feed then has two. "RAW [FF auto]" adds one just where the last byte
  // is none, so "abc" gains it and "abc\f" stays as it is.
  struct Case {
    const char16_t* datatype;
    std::string data, expected;
  } cases[] = {
      {u"RAW", "abc", "abc"},
      {u"RAW [FF appended]", "abc\f", "abc\f\f"},
      {u"RAW [FF auto]", "abc", "abc\f"},
      {u"RAW [FF auto]", "abc\f", "abc\f"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(PrintDocument(h, c.datatype, {c.data})) << Utf16ToUtf8(c.datatype);
    EXPECT_EQ(ReadFile(outFile()), c.expected) << Utf16ToUtf8(c.datatype);
  }
  // The datatype is refused at StartDocPrinterW, so no document is open on the handle afterwards.
  // The write that follows depends on this to get ERROR_SPL_NO_STARTDOC.
  EXPECT_FALSE(PrintDocument(h, u"NT EMF 1.008", {"x"}));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATATYPE);
  DWORD w;
  EXPECT_FALSE(WritePrinter(h, (LPVOID) "x", 1, &w));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SPL_NO_STARTDOC);
  ClosePrinter(h);
}

TEST_F(Spooler, RawOutputReachesATcpListenerExactly) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address was zeroed, so the port is 0 and the system picks a free one. getsockname reads
  // the number back for the printer port, which avoids clashes with other services or parallel
  // runs.
  ASSERT_EQ(bind(listener, (sockaddr*)&addr, sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(listener, (sockaddr*)&addr, &len);
  ASSERT_EQ(listen(listener, 1), 0);
  std::string received;
  // Reads until the sender closes the connection, so the join below returns only if the spooler
  // closes it after the job. The received text is looked at after the join, when this thread no
  // longer writes to it.
  std::thread device([&] {
    int c = accept(listener, nullptr, nullptr);
    char buf[8192];
    ssize_t n;
    while ((n = recv(c, buf, sizeof buf, 0)) > 0) received.append(buf, n);
    close(c);
  });
  std::u16string address = Utf8ToUtf16("127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
  ASSERT_TRUE(QxvAddPortW(u"IP_loopback", QXV_MONITOR_TCPIP, address.c_str(), nullptr));
  AddPrinter(u"Network", u"IP_loopback");
  HANDLE h = Open(u"Network", PRINTER_ACCESS_USE);
  // The fixed seed gives the same bytes in each run, so a failure can be repeated. Random bytes
  // include NULs and control characters, which must pass unchanged.
  std::mt19937 rng(7);
  std::string data(300000, '\0');
  for (auto& ch : data) ch = (char)rng();
  EXPECT_TRUE(PrintDocument(h, u"RAW", {data.substr(0, 1000), data.substr(1000)})) << GetLastError();
  device.join();
  close(listener);
  EXPECT_EQ(received.size(), data.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes of binary data. The
  // size check before it tells a cut transfer from a garbled one.
  EXPECT_TRUE(received == data);
  ClosePrinter(h);
}

TEST_F(Spooler, JobControlFromAnotherProcess) {
  HANDLE h = Open(u"P1", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  std::ofstream(outFile(), std::ios::trunc) << "untouched";
  // Acts as an unrelated process: it opens its own handle, finds the job in the queue and only
  // then sends the command. The exit code tells which step failed: 10 for the listing, 11 for a
  // job that is not listed, 12 for a refused command.
  auto control = [](DWORD id, DWORD command) {
    return InChild([=] {
      HANDLE c = Open(u"P1", PRINTER_ACCESS_USE);
      DWORD need = 0, count = 0;
      EnumJobsW(c, 0, 100, 1, nullptr, 0, &need, &count);
      std::vector<BYTE> buf(need);
      if (!EnumJobsW(c, 0, 100, 1, buf.data(), need, &need, &count)) return 10;
      bool seen = false;
      for (DWORD i = 0; i < count; i++) seen |= ((JOB_INFO_1W*)buf.data())[i].JobId == id;
      if (!seen) return 11;
      return SetJobW(c, id, 0, nullptr, command) ? 0 : 12;
    });
  };
  // Cancelled while it is being written: the writer's next write fails and nothing is sent.
  std::u16string doc = u"Cancelled", dt = u"RAW";
  DOC_INFO_1W di{doc.data(), nullptr, dt.data()};
  DWORD id = StartDocPrinterW(h, 1, (LPBYTE)&di);
  ASSERT_NE(id, 0u);
  DWORD w;
  // Puts data into the job before the cancel, so the spooler has to throw away a partly written
  // job. The writer holds no notice of the cancel and learns of it at its next WritePrinter.
  ASSERT_TRUE(WritePrinter(h, (LPVOID) "first", 5, &w));
  ASSERT_EQ(control(id, JOB_CONTROL_CANCEL), 0);
  EXPECT_FALSE(WritePrinter(h, (LPVOID) "second", 6, &w));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINT_CANCELLED);
  EXPECT_FALSE(EndDocPrinter(h));
  EXPECT_EQ(ReadFile(outFile()), "untouched");
  DWORD need;
  EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &need));

  // Paused before it ends: it waits in the queue; deleted by the other process, it is gone.
  id = StartDocPrinterW(h, 1, (LPBYTE)&di);
  ASSERT_EQ(control(id, JOB_CONTROL_PAUSE), 0);
  // Pausing stops the sending and not the spooling: the writer may go on and end its document
  // without an error, and the job then waits in the queue.
  ASSERT_TRUE(WritePrinter(h, (LPVOID) "held", 4, &w));
  ASSERT_TRUE(EndDocPrinter(h));
  auto j = Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(h, id, 1, b, cb, n); });
  EXPECT_TRUE(((JOB_INFO_1W*)j.data())->Status & JOB_STATUS_PAUSED);
  EXPECT_EQ(ReadFile(outFile()), "untouched");
  ASSERT_EQ(control(id, JOB_CONTROL_DELETE), 0);
  EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &need));
  EXPECT_EQ(ReadFile(outFile()), "untouched");

  // Paused, then resumed by the other process: that process sends it.
  id = StartDocPrinterW(h, 1, (LPBYTE)&di);
  ASSERT_EQ(control(id, JOB_CONTROL_PAUSE), 0);
  ASSERT_TRUE(WritePrinter(h, (LPVOID) "released", 8, &w));
  ASSERT_TRUE(EndDocPrinter(h));
  // The resuming process has sent the job by the time the command returns. The output can
  // therefore be read right away without waiting, and the job has already left the queue.
  ASSERT_EQ(control(id, JOB_CONTROL_RESUME), 0);
  EXPECT_EQ(ReadFile(outFile()), "released");
  EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &need));
  EXPECT_FALSE(SetJobW(h, 999999, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  ClosePrinter(h);
}

// A job's status text, set through level 1 or 2 records by the process that runs the job, is what
// every other process reads back at both levels and in the job list; null or empty clears it,
// and a text set with a cancel goes with the job.
TEST_F(Spooler, JobStatusTextReachesEveryReader) {
  HANDLE h = Open(u"P1", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  std::u16string doc = u"Reasoned", dt = u"RAW";
  DOC_INFO_1W di{doc.data(), nullptr, dt.data()};
  const DWORD id = StartDocPrinterW(h, 1, (LPBYTE)&di);
  ASSERT_NE(id, 0u);
  auto level1 = [&] { return Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(h, id, 1, b, cb, n); }); };
  // Shows a null text as "(none)", so it cannot be confused with an empty string. The checks below
  // can then demand that clearing a text gives a null pointer and not a pointer to an empty text.
  auto statusOf = [](const std::vector<BYTE>& record) {
    const JOB_INFO_1W* j = (const JOB_INFO_1W*)record.data();
    return j->pStatus ? std::u16string(j->pStatus) : std::u16string(u"(none)");
  };
  EXPECT_EQ(statusOf(level1()), u"(none)");  // no text before one is set

  // Another process reads what this one set, at both levels and in the list.
  std::u16string reason = u"The overlay form letterhead.QFM is not registered for this printer";
  JOB_INFO_1W one{};
  one.pStatus = reason.data();
  ASSERT_TRUE(SetJobW(h, id, 1, (LPBYTE)&one, 0)) << GetLastError();
  const std::string wanted = Utf16ToUtf8(reason);
  // The child compares for itself and returns a number for the step that failed: 1 for the single
  // record, 2 for the list, 3 for the text in the list. It expects exactly one job on P1, so every
  // earlier test has to leave that queue empty.
  EXPECT_EQ(InChild([&] {
              HANDLE c = Open(u"P1", PRINTER_ACCESS_USE);
              auto two = Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(c, id, 2, b, cb, n); });
              const JOB_INFO_2W* j2 = (const JOB_INFO_2W*)two.data();
              if (!j2->pStatus || Utf16ToUtf8(j2->pStatus) != wanted) return 1;
              DWORD need = 0, count = 0;
              EnumJobsW(c, 0, 100, 2, nullptr, 0, &need, &count);
              std::vector<BYTE> buf(need);
              if (!EnumJobsW(c, 0, 100, 2, buf.data(), need, &need, &count) || count != 1) return 2;
              const JOB_INFO_2W* listed = (const JOB_INFO_2W*)buf.data();
              return listed->pStatus && Utf16ToUtf8(listed->pStatus) == wanted ? 0 : 3;
            }),
            0);

  // A level 2 record replaces it; a null text, then an empty one, clear it.
  std::u16string other = u"Waiting for the form";
  // All fields but the status text stay null or zero, and the call must accept such a record. The
  // check that follows reads the text through level 1, so both levels share one stored value.
  JOB_INFO_2W two{};
  two.pStatus = other.data();
  ASSERT_TRUE(SetJobW(h, id, 2, (LPBYTE)&two, 0));
  EXPECT_EQ(statusOf(level1()), other);
  one.pStatus = nullptr;
  ASSERT_TRUE(SetJobW(h, id, 1, (LPBYTE)&one, 0));
  EXPECT_EQ(statusOf(level1()), u"(none)");
  std::u16string empty;
  one.pStatus = empty.data();
  ASSERT_TRUE(SetJobW(h, id, 1, (LPBYTE)&one, 0));
  EXPECT_EQ(statusOf(level1()), u"(none)");

  // Set with the cancel: the job, still being written, keeps its text until its writer ends it.
  one.pStatus = reason.data();
  // One call sets the text and cancels the job. The job cannot vanish at once because its document
  // is still open, so it is marked as deleting and the reason remains readable until
  // EndDocPrinter, which fails and removes it.
  ASSERT_TRUE(SetJobW(h, id, 1, (LPBYTE)&one, JOB_CONTROL_CANCEL));
  auto cancelled = level1();
  EXPECT_TRUE(((const JOB_INFO_1W*)cancelled.data())->Status & JOB_STATUS_DELETING);
  EXPECT_EQ(statusOf(cancelled), reason);
  EXPECT_FALSE(EndDocPrinter(h));
  DWORD need = 0;
  EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &need));

  // Records without a text pointer to read, and calls that ask nothing, are refused.
  EXPECT_FALSE(SetJobW(h, id, 1, nullptr, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetJobW(h, id, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // The job no longer exists at this point, and the error is still the one for the level. The
  // level is thus checked before the job is looked up.
  EXPECT_FALSE(SetJobW(h, id, 3, (LPBYTE)&two, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
  ClosePrinter(h);
}

// Whether a printer keeps its printed jobs: set when it is added, turned on and off through
// level 2. A kept job stays with its pages and status "printed", is not sent again on resume,
// and goes with JOB_CONTROL_DELETE (its spool file with it); other printers drop printed jobs.
TEST_F(Spooler, PrintedJobsStayOnPrintersThatKeepThem) {
  std::u16string name = u"Keeper", port = u"FilePort", driver = u"QXV Test Driver";
  PRINTER_INFO_2W add{};
  add.pPrinterName = name.data();
  add.pPortName = port.data();
  add.pDriverName = driver.data();
  add.Attributes = PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
  HANDLE added = AddPrinterW(nullptr, 2, (LPBYTE)&add);
  ASSERT_NE(added, nullptr) << GetLastError();
  ClosePrinter(added);
  HANDLE h = Open(u"Keeper", PRINTER_ALL_ACCESS);
  ASSERT_NE(h, nullptr);
  // Reads the level 2 record, flips the one bit and writes the whole record back, so the other
  // settings return unchanged. The buffer has to stay alive over SetPrinterW, as the record's
  // texts point into it.
  auto setKeeping = [&](bool on) {
    auto buf = Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, b, cb, n); });
    auto* info = (PRINTER_INFO_2W*)buf.data();
    info->Attributes = on ? info->Attributes | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS
                          : info->Attributes & ~PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
    return SetPrinterW(h, 2, buf.data(), 0);
  };
  auto jobs = [&] {
    DWORD need = 0, count = 0;
    EnumJobsW(h, 0, 100, 2, nullptr, 0, &need, &count);
    std::vector<BYTE> buf(need);
    // An empty queue measures 0 bytes and leaves count at 0. There is nothing left to fetch then,
    // so the second call is skipped.
    if (need) {
      EXPECT_TRUE(EnumJobsW(h, 0, 100, 2, buf.data(), need, &need, &count));
    }
    std::vector<std::pair<DWORD, DWORD>> idPages;
    for (DWORD i = 0; i < count; i++)
      idPages.emplace_back(((JOB_INFO_2W*)buf.data())[i].JobId, ((JOB_INFO_2W*)buf.data())[i].TotalPages);
    return idPages;
  };
  const std::vector<std::string> pages = {"one", "two", "three"};
  // The cases run in order on one printer, and each starts from the setting the previous one left.
  // The last row therefore really turns the option on again after it was off.
  struct Case {
    const char* how;
    int change;  // -1: as added, 0: turned off, 1: turned on again
    bool kept;
  } cases[] = {{"added keeping", -1, true}, {"turned off", 0, false}, {"turned on", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    if (c.change >= 0) {
      ASSERT_TRUE(setKeeping(c.change == 1)) << GetLastError();
    }
    auto info = Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, b, cb, n); });
    EXPECT_EQ((((PRINTER_INFO_2W*)info.data())->Attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS) != 0, c.kept);
    DWORD id = 0;
    ASSERT_TRUE(PrintDocument(h, u"RAW", pages, &id)) << GetLastError();
    EXPECT_EQ(ReadFile(outFile()), "onetwothree");
    DWORD need = 0;
    // The job has been sent in either case, as the file check above shows. With keeping turned off
    // its record must be gone, and the rest of the loop deals with kept jobs.
    if (!c.kept) {
      EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &need));
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
      EXPECT_TRUE(jobs().empty());
      continue;
    }
    auto j1 = Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(h, id, 1, b, cb, n); });
    auto* one = (JOB_INFO_1W*)j1.data();
    EXPECT_TRUE(one->Status & JOB_STATUS_PRINTED);
    EXPECT_FALSE(one->Status & (JOB_STATUS_PRINTING | JOB_STATUS_SPOOLING | JOB_STATUS_ERROR));
    EXPECT_EQ(one->TotalPages, 3u);
    EXPECT_EQ(one->PagesPrinted, 3u);
    auto j2 = Fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(h, id, 2, b, cb, n); });
    auto* two = (JOB_INFO_2W*)j2.data();
    EXPECT_TRUE(two->Status & JOB_STATUS_PRINTED);
    EXPECT_EQ(two->TotalPages, 3u);
    EXPECT_EQ(two->PagesPrinted, 3u);
    // The size is that of all pages together: "one", "two" and "three" make 3 + 3 + 5 = 11 bytes.
    EXPECT_EQ(two->Size, 11u);
    EXPECT_EQ(std::u16string(two->pDocument), u"Report.xps");
    EXPECT_EQ(jobs(), (std::vector<std::pair<DWORD, DWORD>>{{id, 3u}}));
    // Seen by another process too.
    EXPECT_EQ(InChild([&] {
                HANDLE o = Open(u"Keeper", PRINTER_ACCESS_USE);
                DWORD n = 0;
                GetJobW(o, id, 1, nullptr, 0, &n);
                std::vector<BYTE> b(n);
                if (!n || !GetJobW(o, id, 1, b.data(), n, &n)) return 10;
                ClosePrinter(o);
                return (((JOB_INFO_1W*)b.data())->Status & JOB_STATUS_PRINTED) ? 0 : 11;
              }),
              0);
    // Resuming a printed job does not print it again.
    std::ofstream(outFile(), std::ios::trunc) << "next job";
    EXPECT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_RESUME));
    EXPECT_EQ(ReadFile(outFile()), "next job");
    EXPECT_EQ(jobs().size(), 1u);
    char spool[32];
    // The spool file carries the job number, filled with zeros to five digits: job 42 would be
    // 00042.SPL. Checking that it exists before the delete gives the check after it its meaning.
    snprintf(spool, sizeof spool, "/%05u.SPL", id);
    std::string spoolFile = QxvHostPath(u"C:\\Windows\\System32\\spool\\PRINTERS") + spool;
    EXPECT_TRUE(fs::exists(spoolFile)) << spoolFile;
    ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE)) << GetLastError();
    EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &need));
    EXPECT_TRUE(jobs().empty());
    EXPECT_FALSE(fs::exists(spoolFile));
  }
  ClosePrinter(h);
}

// A throw-away Linux user, for the checks that need a second identity.
// Shares a printer of the suite under a share name, as an administrator does on the server.
void SharePrinter(const std::u16string& printer, const std::u16string& share) {
  HANDLE h = Open(printer, PRINTER_ALL_ACCESS);
  ASSERT_NE(h, nullptr);
  auto b = Fetch([&](LPBYTE buf, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, buf, cb, n); });
  auto* i2 = (PRINTER_INFO_2W*)b.data();
  std::u16string s = share;
  // The share name and the attribute go together in one call. The record still points into the
  // fetched buffer for its other texts and to the local copy for this one, so both must live until
  // SetPrinterW returns.
  i2->pShareName = s.data();
  i2->Attributes |= PRINTER_ATTRIBUTE_SHARED;
  ASSERT_TRUE(SetPrinterW(h, 2, b.data(), 0)) << GetLastError();
  ClosePrinter(h);
}

BOOL Connect(const std::u16string& name) {
  std::u16string n = name;
  return AddPrinterConnectionW(n.data());
}
BOOL Disconnect(const std::u16string& name) {
  std::u16string n = name;
  return DeletePrinterConnectionW(n.data());
}

// The user's connections, as EnumPrintersW lists them at level 4: "name;server" each.
std::vector<std::string> ListedConnections() {
  DWORD need = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &need, &count);
  // With no connections the first call leaves need at 0. The one spare byte keeps the buffer
  // pointer from being null, and the second call then succeeds with a count of 0.
  std::vector<BYTE> buf(need ? need : 1);
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, buf.data(), need, &need, &count));
  std::vector<std::string> out;
  for (DWORD i = 0; i < count; i++) {
    const auto& p = ((PRINTER_INFO_4W*)buf.data())[i];
    out.push_back(Utf16ToUtf8(p.pPrinterName) + ";" + (p.pServerName ? Utf16ToUtf8(p.pServerName) : ""));
  }
  return out;
}

// Takes the name as it appears in the registry, so the caller turns backslashes into commas first.
// A plain name such as Office needs no change. Any failure to open the key counts as not there.
bool MachineKeyExists(const std::u16string& keyName) {
  HKEY k;
  std::u16string path = u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + keyName;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

TEST_F(Spooler, PrinterConnectionsAreMadeOnlyToSharedPrintersOfAKnownServer) {
  AddPrinter(u"Office", u"FilePort");
  AddPrinter(u"Private", u"FilePort");
  SharePrinter(u"Office", u"OfficeShare");
  // Names to connect to and their outcome. Besides unshared and unknown printers, the rows try
  // names of the wrong form: no host, no printer, or a further backslash behind the printer. A
  // comma in the host is refused as well; commas stand for backslashes in the stored key name, so
  // the parts could no longer be told apart.
  struct Case {
    const char16_t* name;
    BOOL ok;
    DWORD error;
  } cases[] = {
      {u"\\\\localhost\\Office", TRUE, 0},
      {u"\\\\LOCALHOST\\officeshare", TRUE, 0},  // the same printer by its share name: no second one
      {u"\\\\localhost\\Private", FALSE, ERROR_INVALID_PRINTER_NAME},   // not shared
      {u"\\\\localhost\\No Such", FALSE, ERROR_INVALID_PRINTER_NAME},
      {u"\\\\no-such-host.invalid\\Office", FALSE, ERROR_INVALID_PRINTER_NAME},
      {u"Office", FALSE, ERROR_INVALID_PRINTER_NAME},  // a local name is no connection
      {u"\\\\localhost\\", FALSE, ERROR_INVALID_PRINTER_NAME},
      {u"\\\\localhost", FALSE, ERROR_INVALID_PRINTER_NAME},
      {u"\\\\\\Office", FALSE, ERROR_INVALID_PRINTER_NAME},
      {u"\\\\localhost\\Office\\x", FALSE, ERROR_INVALID_PRINTER_NAME},
      {u"\\\\local,host\\Office", FALSE, ERROR_INVALID_PRINTER_NAME},
  };
  for (const Case& c : cases) {
    // Many rows expect the same error code. Clearing it first ensures that the code found belongs
    // to this call and not to the row before.
    SetLastError(0);
    EXPECT_EQ(Connect(c.name), c.ok) << Utf16ToUtf8(c.name);
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), c.error) << Utf16ToUtf8(c.name);
    }
  }
  EXPECT_FALSE(AddPrinterConnectionW(nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
  // Two of the calls succeeded, yet there is one entry. It has the spelling of the first call and
  // the printer's own name, so the second call, in capitals and by share name, was recognised as
  // the same connection.
  EXPECT_EQ(ListedConnections(), std::vector<std::string>{"\\\\localhost\\Office;\\\\localhost"});
  // Kept in the user's hive, not under the machine's printers.
  EXPECT_FALSE(MachineKeyExists(u",,localhost,Office"));
  EXPECT_TRUE(MachineKeyExists(u"Office"));
  HKEY k;
  // The key is the connection's name with commas for backslashes: two leading commas, the host, a
  // comma and the printer. The Server value keeps the host with its backslashes.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\Connections\\,,localhost,Office", 0, KEY_READ, &k),
            ERROR_SUCCESS);
  WCHAR server[64] = {};
  DWORD size = sizeof server;
  EXPECT_EQ(RegQueryValueExW(k, u"Server", nullptr, nullptr, (BYTE*)server, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(server), u"\\\\localhost");
  RegCloseKey(k);
  // Another process of the same user sees it.
  ToolRun probe = RunTool("store_probe", "connections");
  EXPECT_EQ(probe.out, "connection=\\\\localhost\\Office;\\\\localhost\nrc=0\n");

  // Deleting: by share name too; a second time there is nothing to delete.
  EXPECT_TRUE(Disconnect(u"\\\\localhost\\OFFICESHARE"));
  EXPECT_FALSE(Disconnect(u"\\\\localhost\\Office"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
  EXPECT_FALSE(Disconnect(u"Office"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
  EXPECT_TRUE(ListedConnections().empty());
  EXPECT_EQ(RunTool("store_probe", "connections").out, "rc=0\n");
}

TEST_F(Spooler, PrinterConnectionReachesTheServersPrinter) {
  AddPrinter(u"Front Desk", u"FilePort");
  SharePrinter(u"Front Desk", u"Desk");
  {
    HANDLE h = Open(u"Front Desk", PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    DWORD tray = 7;
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"Tray", REG_DWORD, (BYTE*)&tray, 4), ERROR_SUCCESS);
    std::u16string fast = u"fast";
    // The length is in bytes with the terminator: 4 letters and the null make 5 units, 10 bytes.
    ASSERT_EQ(SetPrinterDataExW(h, u"Finisher\\Modes", u"Speed", REG_SZ, (BYTE*)fast.c_str(), 10), ERROR_SUCCESS);
    ClosePrinter(h);
  }
  // Without a connection the name is an ordinary open of this machine's printer.
  HANDLE plain = Open(u"\\\\localhost\\Front Desk", PRINTER_ACCESS_USE);
  ASSERT_NE(plain, nullptr);
  auto b = Fetch([&](LPBYTE buf, DWORD cb, LPDWORD n) { return GetPrinterW(plain, 2, buf, cb, n); });
  EXPECT_EQ(std::u16string(((PRINTER_INFO_2W*)b.data())->pPrinterName), u"Front Desk");
  EXPECT_EQ(((PRINTER_INFO_2W*)b.data())->pServerName, nullptr);
  ClosePrinter(plain);

  ASSERT_TRUE(Connect(u"\\\\localhost\\Desk"));
  // The connection was made by share name but is stored under the printer's name. Opening it by
  // either name, and with the host in another case, must lead to the same connection and answer
  // the stored spelling.
  for (const char16_t* name : {u"\\\\localhost\\Front Desk", u"\\\\Localhost\\desk"}) {
    HANDLE h = Open(name, PRINTER_ACCESS_USE);
    ASSERT_NE(h, nullptr) << Utf16ToUtf8(name) << " " << GetLastError();
    auto level = [&](DWORD l) { return Fetch([&](LPBYTE buf, DWORD cb, LPDWORD n) { return GetPrinterW(h, l, buf, cb, n); }); };
    auto b1 = level(1), b2 = level(2), b4 = level(4), b5 = level(5);
    auto* i1 = (PRINTER_INFO_1W*)b1.data();
    auto* i2 = (PRINTER_INFO_2W*)b2.data();
    auto* i4 = (PRINTER_INFO_4W*)b4.data();
    // Pairs each text with its expected value. The pointers lead into b1 to b5, which therefore
    // stay in scope until the loop is done.
    const std::pair<const WCHAR*, const char16_t*> texts[] = {
        {i1->pName, u"\\\\localhost\\Front Desk"},
        {i2->pPrinterName, u"\\\\localhost\\Front Desk"},
        {i2->pServerName, u"\\\\localhost"},
        {i2->pShareName, u"Desk"},
        {i2->pDriverName, u"QXV Test Driver"},
        {i2->pPortName, u"FilePort"},
        {i4->pPrinterName, u"\\\\localhost\\Front Desk"},
        {i4->pServerName, u"\\\\localhost"},
        {((PRINTER_INFO_5W*)b5.data())->pPrinterName, u"\\\\localhost\\Front Desk"},
    };
    for (const auto& t : texts) {
      ASSERT_NE(t.first, nullptr) << Utf16ToUtf8(t.second);
      EXPECT_EQ(std::u16string(t.first), t.second);
    }
    // The server's printer is local to the server but not to the client, so the connection swaps
    // the local attribute for the network one. The shared attribute is passed on unchanged.
    for (DWORD attributes : {i2->Attributes, i4->Attributes}) {
      EXPECT_TRUE(attributes & PRINTER_ATTRIBUTE_NETWORK);
      EXPECT_FALSE(attributes & PRINTER_ATTRIBUTE_LOCAL);
      EXPECT_TRUE(attributes & PRINTER_ATTRIBUTE_SHARED);
    }
    // The printer data is the server printer's.
    DWORD type = 0, tray = 0, need = 0;
    EXPECT_EQ(GetPrinterDataW(h, (LPWSTR)u"Tray", &type, (BYTE*)&tray, 4, &need), ERROR_SUCCESS);
    EXPECT_EQ(tray, 7u);
    WCHAR speed[16] = {};
    EXPECT_EQ(GetPrinterDataExW(h, u"Finisher\\Modes", u"Speed", &type, (BYTE*)speed, sizeof speed, &need),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(speed), u"fast");
    EXPECT_EQ(GetPrinterDataW(h, (LPWSTR)u"Missing", &type, nullptr, 0, &need), (DWORD)ERROR_FILE_NOT_FOUND);
    // The name the connection answers has no key of its own under the machine's printers.
    std::u16string key = i2->pPrinterName;
    for (auto& c : key) c = c == u'\\' ? u',' : c;
    EXPECT_FALSE(MachineKeyExists(key));
    ClosePrinter(h);
  }
  // The record read through the connection written back: the server printer stays a local one
  // with its own name.
  HANDLE h = Open(u"\\\\localhost\\Front Desk", PRINTER_ALL_ACCESS);
  ASSERT_NE(h, nullptr);
  auto rec = Fetch([&](LPBYTE buf, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, buf, cb, n); });
  ((PRINTER_INFO_2W*)rec.data())->pComment = (LPWSTR)u"at the entrance";
  // The record carries the connection's view: a network name, a server and the network attribute.
  // The comment must reach the server's printer, but these three must not, or the printer would be
  // renamed and would stop being a local one.
  EXPECT_TRUE(SetPrinterW(h, 2, rec.data(), 0)) << GetLastError();
  ClosePrinter(h);
  HANDLE local = Open(u"Front Desk", PRINTER_ACCESS_USE);
  ASSERT_NE(local, nullptr);
  auto after = Fetch([&](LPBYTE buf, DWORD cb, LPDWORD n) { return GetPrinterW(local, 2, buf, cb, n); });
  auto* a2 = (PRINTER_INFO_2W*)after.data();
  EXPECT_EQ(std::u16string(a2->pPrinterName), u"Front Desk");
  EXPECT_EQ(std::u16string(a2->pComment), u"at the entrance");
  EXPECT_EQ(a2->Attributes & (PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK), (DWORD)PRINTER_ATTRIBUTE_LOCAL);
  ClosePrinter(local);

  // Listed with the local printers only when asked for; the local list keeps its own names.
  auto names = [](DWORD flags) {
    DWORD need = 0, count = 0;
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &need, &count);
    std::vector<BYTE> buf(need ? need : 1);
    EXPECT_TRUE(EnumPrintersW(flags, nullptr, 2, buf.data(), need, &need, &count));
    std::vector<std::u16string> out;
    for (DWORD i = 0; i < count; i++) out.push_back(((PRINTER_INFO_2W*)buf.data())[i].pPrinterName);
    return out;
  };
  // The combined list must be exactly one longer than the local one. This holds as long as the
  // user has no other connection, so the tests before have to remove theirs.
  auto localNames = names(PRINTER_ENUM_LOCAL), both = names(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS);
  EXPECT_EQ(std::count(localNames.begin(), localNames.end(), u"\\\\localhost\\Front Desk"), 0);
  EXPECT_EQ(std::count(localNames.begin(), localNames.end(), u"Front Desk"), 1);
  EXPECT_EQ(both.size(), localNames.size() + 1);
  EXPECT_EQ(std::count(both.begin(), both.end(), u"\\\\localhost\\Front Desk"), 1);

  // Unknown host, or a printer the server does not share: the errors a client gets.
  EXPECT_EQ(Open(u"\\\\no-such-host.invalid\\Front Desk", PRINTER_ACCESS_USE), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
  // Removes the connection before the final check. A share name can be opened only by way of a
  // connection, so the name that worked above must fail now.
  EXPECT_TRUE(Disconnect(u"\\\\localhost\\Front Desk"));
  // Without the connection a share name names no printer of this machine.
  EXPECT_EQ(Open(u"\\\\localhost\\Desk", PRINTER_ACCESS_USE), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
}

TEST_F(Spooler, ConnectionToAPrinterTheServerNoLongerHasIsStillListedAndRemovable) {
  AddPrinter(u"Temporary", u"FilePort");
  SharePrinter(u"Temporary", u"");
  ASSERT_TRUE(Connect(u"\\\\localhost\\Temporary"));
  HANDLE h = Open(u"Temporary", PRINTER_ALL_ACCESS);
  ASSERT_NE(h, nullptr);
  // Deletes the printer on the server side while the user's connection to it remains. The two are
  // stored apart, so nothing in the user's hive changes here.
  ASSERT_TRUE(DeletePrinter(h));
  ClosePrinter(h);
  EXPECT_EQ(Open(u"\\\\localhost\\Temporary", PRINTER_ACCESS_USE), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
  DWORD need = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &need, &count);
  std::vector<BYTE> buf(need ? need : 1);
  // The listing must neither fail nor leave out the dead entry. It builds the record from the
  // stored connection and reports the missing printer through the status, which is what lets a
  // user find the entry and remove it.
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 2, buf.data(), need, &need, &count));
  ASSERT_EQ(count, 1u);
  auto* i2 = (PRINTER_INFO_2W*)buf.data();
  EXPECT_EQ(std::u16string(i2->pPrinterName), u"\\\\localhost\\Temporary");
  EXPECT_EQ(std::u16string(i2->pServerName), u"\\\\localhost");
  EXPECT_EQ(i2->Status, (DWORD)PRINTER_STATUS_SERVER_UNKNOWN);
  // Removal has to work from the stored connection alone, as the name no longer leads to any
  // printer.
  EXPECT_TRUE(Disconnect(u"\\\\localhost\\Temporary"));
  EXPECT_TRUE(ListedConnections().empty());
}

// Adds a second Linux account for the length of one test. It derives from Spooler and so uses the
// same store, driver and printer P1.
class OtherUser : public Spooler {
 protected:
  void SetUp() override {
    // Skipping here also skips the test body, but TearDown still runs. user_ is then empty, and
    // that is how TearDown knows there is no account to remove.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to create a user and impersonate it";
    // The process number in the name keeps two test runs on one machine from creating or deleting
    // each other's account.
    user_ = "qxvsp" + std::to_string(getpid());
    ASSERT_EQ(system(("useradd -M -N -s /usr/sbin/nologin " + user_ + " 2>/dev/null").c_str()), 0);
  }
  void TearDown() override {
    // Comes first because a test that stopped half way may still be impersonating the account.
    // Removing the account needs this process's own identity, and so does the clean-up in the base
    // class.
    RevertToSelf();
    if (!user_.empty()) system(("userdel " + user_ + " 2>/dev/null").c_str());
    Spooler::TearDown();
  }
  std::string user_;
};

TEST_F(OtherUser, AnotherUserCannotControlOrAdminister) {
  HANDLE h = Open(u"P1", PRINTER_ACCESS_USE);
  std::u16string doc = u"Mine", dt = u"RAW";
  DOC_INFO_1W di{doc.data(), nullptr, dt.data()};
  DWORD id = StartDocPrinterW(h, 1, (LPBYTE)&di);
  ASSERT_NE(id, 0u);
  HANDLE token;
  ASSERT_TRUE(QxvLogonUserW(Utf8ToUtf16(user_).c_str(), QXV_LOGON_INTERACTIVE, &token));
  ASSERT_TRUE(ImpersonateLoggedOnUser(token));
  // Opening for use is open to the other user, so the refusals that follow are about the single
  // action: cancelling a job he does not own, and asking for administer access.
  HANDLE theirs = Open(u"P1", PRINTER_ACCESS_USE);
  ASSERT_NE(theirs, nullptr);
  EXPECT_FALSE(SetJobW(theirs, id, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(u"P1", PRINTER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // The spooler's own identity comes back for a call and goes again after it.
  HANDLE client = RevertToPrinterSelf();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(QxvThreadIdentity().uid, geteuid());
  ASSERT_TRUE(ImpersonatePrinterClient(client));
  EXPECT_EQ(QxvThreadIdentity().name, user_);
  ClosePrinter(theirs);
  RevertToSelf();
  // The token is closed after the thread has gone back to its own identity and no longer uses it.
  QxvCloseToken(token);
  // The same command now succeeds for the owner, so the earlier refusal was about the caller and
  // not about the state of the job. Ending the cancelled document takes the job out of P1's queue.
  EXPECT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_FALSE(EndDocPrinter(h));
  ClosePrinter(h);
}

TEST_F(OtherUser, EachUserHasHisOwnPrinterConnections) {
  AddPrinter(u"Shared By All", u"FilePort");
  SharePrinter(u"Shared By All", u"All");
  ASSERT_TRUE(Connect(u"\\\\localhost\\All"));
  HANDLE token;
  ASSERT_TRUE(QxvLogonUserW(Utf8ToUtf16(user_).c_str(), QXV_LOGON_INTERACTIVE, &token));
  ASSERT_TRUE(ImpersonateLoggedOnUser(token));
  EXPECT_TRUE(ListedConnections().empty());
  // The first user's connection must not show through. For this user the name is a plain open, so
  // the record gives the bare printer name and not the network one.
  HANDLE theirs = Open(u"\\\\localhost\\Shared By All", PRINTER_ACCESS_USE);
  ASSERT_NE(theirs, nullptr);  // an ordinary open of this machine's printer
  auto b = Fetch([&](LPBYTE buf, DWORD cb, LPDWORD n) { return GetPrinterW(theirs, 4, buf, cb, n); });
  EXPECT_EQ(std::u16string(((PRINTER_INFO_4W*)b.data())->pPrinterName), u"Shared By All");
  ClosePrinter(theirs);
  // The error is that of an unknown printer and not of a denied access: the search covers the
  // caller's own connections, and there is none among them.
  EXPECT_FALSE(Disconnect(u"\\\\localhost\\All"));  // not his to delete
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
  EXPECT_TRUE(Connect(u"\\\\localhost\\All"));
  EXPECT_EQ(ListedConnections(), std::vector<std::string>{"\\\\localhost\\Shared By All;\\\\localhost"});
  EXPECT_TRUE(Disconnect(u"\\\\localhost\\All"));
  RevertToSelf();
  QxvCloseToken(token);
  // The other user has made and removed a connection of the same name in the meantime. The first
  // user's entry must have survived that, and it is removed here so that no connection is left in
  // the store.
  EXPECT_EQ(ListedConnections(), std::vector<std::string>{"\\\\localhost\\Shared By All;\\\\localhost"});
  EXPECT_TRUE(Disconnect(u"\\\\localhost\\All"));
}

}  // namespace
