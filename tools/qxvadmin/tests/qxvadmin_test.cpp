// qxvadmin run as a second process against the store this test process uses.
#include <gtest/gtest.h>

#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtesttool.h"
#include "winbase.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"
#include "qxvtestroot.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>

namespace {

namespace fs = std::filesystem;

// Runs qxvadmin with the arguments (already quoted for the shell), stdout and stderr together.
ToolRun Admin(const std::string& args) { return RunTool("qxvadmin", args); }

// Returns null when the printer cannot be opened, so a caller can test the handle and read
// GetLastError straight after. The name is copied because OpenPrinterW takes a writable string.
// The caller closes the handle. Tests that write printer data or settings through it ask for
// PRINTER_ALL_ACCESS.
HANDLE Open(const char16_t* name, ACCESS_MASK access) {
  std::u16string n = name;
  PRINTER_DEFAULTSW d{nullptr, nullptr, access};
  HANDLE h = nullptr;
  return OpenPrinterW(n.data(), &h, &d) ? h : nullptr;
}

// The tests share one store and one printer, 'Tool P', made once for the suite and not before each
// test. A test must therefore leave 'Tool P' and its driver in place, and remove the printers it
// adds itself.
class Qxvadmin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Start from an empty system root, whatever an earlier run left.
    QxvStoreClose();
    EmptyTestRoot();
    std::string drv = QxvRootDir() + "/tool-driver";
    fs::create_directories(drv);
    // The files hold just their own names, as installing needs files to copy and not a working
    // driver. Each temporary stream closes at the end of its statement, so the content is written
    // out before the second process reads it.
    for (const char* f : {"QXVPSUIP.DLL", "QXVDDPRC.QDT"}) std::ofstream(drv + "/" + f) << f;
    std::string out = QxvRootDir() + "/tool-out.prn";
    // No option names a data file here, yet the first test expects QXVDDPRC.QDT of this folder in
    // that role. The single quotes keep names and paths with spaces as one shell argument.
    ToolRun r = Admin("add-printer 'Tool P' --driver-dir '" + drv + "' --driver 'Tool Driver' --config-file QXVPSUIP.DLL"
                  " --driver-file QXVPSUIP.DLL --file '" + out + "'");
    ASSERT_EQ(r.code, 0) << r.out;
  }
};

TEST_F(Qxvadmin, AddedPrinterIsSeenByOtherProcesses) {
  HANDLE h = Open(u"Tool P", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr) << GetLastError();
  DWORD need = 0;
  // A first call without a buffer fails by design and reports the size needed in `need`; the
  // second call fills a buffer of that size.
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &need);
  std::vector<BYTE> buf(need);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buf.data(), need, &need));
  // The record's string pointers lead into `buf`, so `buf` must outlive each use of `d`.
  auto* d = (DRIVER_INFO_3W*)buf.data();
  EXPECT_EQ(std::u16string(d->pName), u"Tool Driver");
  // The paths lie in the spooler's driver folder and not in tool-driver, where the files came
  // from.
  EXPECT_EQ(std::u16string(d->pDataFile), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXVDDPRC.QDT");
  EXPECT_EQ(std::u16string(d->pConfigFile), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXVPSUIP.DLL");
  ClosePrinter(h);
  ToolRun list = Admin("printers");
  EXPECT_EQ(list.code, 0);
  // The tabs on both sides make the driver name a whole field; what follows it on the line is left
  // open.
  EXPECT_NE(list.out.find("Tool P\tTool Driver\t"), std::string::npos) << list.out;
}

TEST_F(Qxvadmin, PrinterDataTravelsBothWays) {
  struct Case {
    std::string value, option, shown;
  } cases[] = {
      {"IPAddress", "--text 10.0.0.5", "REG_SZ 10.0.0.5\n"},
      {"LDCol", "--dword 0x10", "REG_DWORD 16 (0x00000010)\n"},
      {"Blob", "--hex '00 ff 7a'", "REG_BINARY 00 ff 7a\n"},
  };
  // Set and get run as two separate processes, so a value can pass from one to the other only
  // through the store.
  for (const auto& c : cases) {
    ASSERT_EQ(Admin("set-data 'Tool P' " + c.value + " " + c.option).code, 0) << c.value;
    ToolRun got = Admin("get-data 'Tool P' " + c.value);
    EXPECT_EQ(got.code, 0);
    // The whole output is compared, and it includes stderr, so a stray warning from the tool would
    // fail this too.
    EXPECT_EQ(got.out, c.shown);
  }
  HANDLE h = Open(u"Tool P", PRINTER_ALL_ACCESS);
  std::u16string ld = u"LDCol";
  DWORD type, v = 0, need;
  ASSERT_EQ(GetPrinterDataW(h, ld.data(), &type, (LPBYTE)&v, 4, &need), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(v, 16u);
  // Now the other direction: this process writes and the tool reads. The value lies under the key
  // "Sub", so the tool needs --key to find it; 99 is shown in hex as 63.
  v = 99;
  ASSERT_EQ(SetPrinterDataExW(h, u"Sub", u"Mine", REG_DWORD, (LPBYTE)&v, 4), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(Admin("get-data 'Tool P' --key Sub Mine").out, "REG_DWORD 99 (0x00000063)\n");
  EXPECT_EQ(Admin("delete-data 'Tool P' LDCol").code, 0);
  // The handle was opened before the other process deleted the value, and must still see the
  // deletion without being reopened.
  EXPECT_EQ(GetPrinterDataW(h, ld.data(), &type, (LPBYTE)&v, 4, &need), (DWORD)ERROR_FILE_NOT_FOUND);
  ClosePrinter(h);

  // Exit code 1 stands for a command line that is wrong in itself, 2 for a well-formed command
  // whose printer or value does not exist. -1 and 4294967296 lie just outside the DWORD range of 0
  // to 4294967295, and "abc" has an odd number of hex digits, which leaves half a byte.
  struct Bad {
    std::string args;
    int code;
  } bad[] = {
      {"set-data 'Tool P' X --dword -1", 1},
      {"set-data 'Tool P' X --dword 4294967296", 1},
      {"set-data 'Tool P' X --hex abc", 1},
      {"set-data 'Tool P' X", 1},
      {"get-data 'No Printer' X", 2},
      {"get-data 'Tool P' Missing", 2},
      {"frobnicate", 1},
  };
  for (const auto& b : bad) {
    ToolRun r = Admin(b.args);
    EXPECT_EQ(r.code, b.code) << b.args << ": " << r.out;
    EXPECT_NE(r.out.find("qxvadmin: "), std::string::npos) << b.args;
  }
}

TEST_F(Qxvadmin, ListsJobsAndExportsTheStore) {
  HANDLE h = Open(u"Tool P", PRINTER_ACCESS_USE);
  std::u16string doc = u"Quarterly.xps", dt = u"XPS_PASS";
  DOC_INFO_1W di{doc.data(), nullptr, dt.data()};
  // The document is not ended before the listing, which keeps the job in the "spooling" state
  // expected below.
  DWORD id = StartDocPrinterW(h, 1, (LPBYTE)&di);
  ASSERT_NE(id, 0u);
  ToolRun jobs = Admin("jobs");
  EXPECT_EQ(jobs.code, 0);
  EXPECT_NE(jobs.out.find(std::to_string(id) + "\tTool P\t"), std::string::npos) << jobs.out;
  EXPECT_NE(jobs.out.find("\tQuarterly.xps\tspooling\t"), std::string::npos) << jobs.out;
  // A status text the job's process set stands at the end of the job's line.
  std::u16string reason = u"The overlay form is not registered for this printer";
  // With command 0, SetJobW changes the job's fields instead of pausing, resuming or deleting it.
  // The status text is the one string given; the rest of the record stays zero.
  JOB_INFO_1W info{};
  info.pStatus = reason.data();
  ASSERT_TRUE(SetJobW(h, id, 1, (LPBYTE)&info, 0)) << GetLastError();
  jobs = Admin("jobs");
  EXPECT_NE(jobs.out.find(" byte(s)\tThe overlay form is not registered for this printer\n"), std::string::npos)
      << jobs.out;
  // Discards the unfinished job, so it does not stay queued on the printer that the other tests
  // share.
  AbortPrinter(h);
  ClosePrinter(h);

  std::string file = QxvRootDir() + "/tool-export.reg";
  // Written just before the export, so the file must hold a value known to this test.
  ASSERT_EQ(Admin("set-data 'Tool P' Marker --dword 7").code, 0);
  ASSERT_EQ(Admin("export '" + file + "'").code, 0);
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // rfind with position 0 can match only at the very start, which makes this a prefix check.
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  const std::string key = "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Tool P\\PrinterDriverData]\n";
  size_t at = text.find(key);
  ASSERT_NE(at, std::string::npos);
  // The search starts at the key's heading, so a "Marker" in an earlier section does not count.
  EXPECT_NE(text.find("\"Marker\"=dword:00000007\n", at), std::string::npos);
}

// A printed job stays listed, with its pages, on a printer added to keep printed jobs; the flag
// takes no value, wherever it stands. A printer added without it drops printed jobs.
TEST_F(Qxvadmin, PrintedJobsAreListedWhereThePrinterKeepsThem) {
  std::string drv = QxvRootDir() + "/tool-driver";
  // The flag stands directly before --driver-dir on purpose: if it took a value, it would swallow
  // that option and the command would fail.
  ASSERT_EQ(Admin("add-printer 'Keep P' --keep-printed-jobs --driver-dir '" + drv + "' --config-file QXVPSUIP.DLL --file '" +
                  QxvRootDir() + "/keep.prn'").code, 0);
  struct Case {
    const char16_t* printer;
    bool kept;
  } cases[] = {{u"Keep P", true}, {u"Tool P", false}};
  for (const auto& c : cases) {
    std::string printer = Utf16ToUtf8(c.printer);
    SCOPED_TRACE(printer);
    HANDLE h = Open(c.printer, PRINTER_ACCESS_USE);
    ASSERT_NE(h, nullptr);
    std::u16string doc = u"Invoice.xps", dt = u"XPS_PASS";
    DOC_INFO_1W di{doc.data(), nullptr, dt.data()};
    DWORD id = StartDocPrinterW(h, 1, (LPBYTE)&di);
    ASSERT_NE(id, 0u);
    DWORD w;
    // "PK-package" is 10 characters long, which gives the "10 byte(s)" checked below; the two page
    // pairs after it give "2 page(s)".
    ASSERT_TRUE(WritePrinter(h, (LPVOID) "PK-package", 10, &w));
    for (int page = 0; page < 2; page++) ASSERT_TRUE(StartPagePrinter(h) && EndPagePrinter(h));
    ASSERT_TRUE(EndDocPrinter(h)) << GetLastError();
    ClosePrinter(h);
    ToolRun jobs = Admin("jobs '" + printer + "'");
    EXPECT_EQ(jobs.code, 0) << jobs.out;
    if (!c.kept) {
      EXPECT_EQ(jobs.out.find(std::to_string(id) + "\t"), std::string::npos) << jobs.out;
      continue;
    }
    size_t at = jobs.out.find(std::to_string(id) + "\t" + printer + "\t");
    ASSERT_NE(at, std::string::npos) << jobs.out;
    // Cut down to this job's own line, so that the name, state or counts of another job cannot
    // satisfy the checks.
    std::string line = jobs.out.substr(at, jobs.out.find('\n', at) - at);
    EXPECT_NE(line.find("\tInvoice.xps\tprinted"), std::string::npos) << line;
    EXPECT_NE(line.find("\t2 page(s)\t10 byte(s)"), std::string::npos) << line;
  }
  EXPECT_EQ(Admin("remove-printer 'Keep P'").code, 0);
}

// The driver's files of a printer: its file name, role and dependent-file list as the spooler
// keeps them, and whether the file lies in the spooler's driver folder.
struct InstalledDriver {
  std::u16string config, data, driver;
  std::vector<std::u16string> dependents;
};
// Returns false, with `out` untouched, when the printer cannot be opened or its driver record
// cannot be read. Dependents are appended and not replaced, so pass a fresh record.
bool ReadInstalledDriver(const char16_t* printer, InstalledDriver* out) {
  HANDLE h = Open(printer, PRINTER_ACCESS_USE);
  if (!h) return false;
  DWORD need = 0;
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &need);
  std::vector<BYTE> buf(need ? need : 1);
  bool ok = need && GetPrinterDriverW(h, nullptr, 3, buf.data(), need, &need);
  ClosePrinter(h);
  if (!ok) return false;
  auto* d = (DRIVER_INFO_3W*)buf.data();
  auto name = [](LPCWSTR path) {
    std::u16string p = path ? path : u"";
    // Keeps what follows the last backslash: "C:\\x\\RENDER.so" gives "RENDER.so". Without a
    // backslash, npos + 1 wraps to 0 and the whole text is kept. A null path gives an empty name.
    return p.substr(p.find_last_of(u'\\') + 1);
  };
  out->config = name(d->pConfigFile);
  out->data = name(d->pDataFile);
  out->driver = name(d->pDriverPath);
  // The list is a run of null-terminated strings ended by an empty one. Each step skips a string
  // and its terminator, so "KEYS.INI" moves the pointer 9 characters. A null list gives no
  // dependents.
  for (LPCWSTR f = d->pDependentFiles; f && *f; f += std::u16string(f).size() + 1) out->dependents.push_back(name(f));
  // Sorted so that a comparison does not depend on the order in which the spooler lists the files.
  std::sort(out->dependents.begin(), out->dependents.end());
  return true;
}

// A folder that holds the driver's file list installs the files of the list in its roles, and
// nothing else of the folder; the first file of the folder is no plug-in.
TEST_F(Qxvadmin, DriverFileListNamesTheFilesAndRoles) {
  std::string drv = QxvRootDir() + "/listed-driver";
  fs::create_directories(drv);
  // AAA.QES comes first by name but is no plug-in, and STRAY.txt is left out of the list below;
  // these two catch an install that goes by the folder's content instead of the list.
  for (const char* f : {"AAA.QES", "PLUGIN.so", "RENDER.so", "MODEL.QDT", "KEYS.INI", "STRAY.txt"})
    std::ofstream(drv + "/" + f) << f;
  std::ofstream(drv + "/QXVFILES.INI") << "; a driver\n[Driver]\nName=Listed Driver\nDriverFile=RENDER.so\n"
                                          "ConfigFile=PLUGIN.so\nDataFile=MODEL.QDT\n\n[Files]\nPLUGIN.so\nRENDER.so\n"
                                          "MODEL.QDT\nAAA.QES\nKEYS.INI\n";
  // Neither the driver's name nor its plug-in is given here, so both have to come from
  // QXVFILES.INI.
  ToolRun r = Admin("add-printer 'Listed P' --driver-dir '" + drv + "' --file '" + QxvRootDir() + "/listed.prn'");
  ASSERT_EQ(r.code, 0) << r.out;
  InstalledDriver d;
  ASSERT_TRUE(ReadInstalledDriver(u"Listed P", &d));
  EXPECT_EQ(d.config, u"PLUGIN.so");
  EXPECT_EQ(d.driver, u"RENDER.so");
  EXPECT_EQ(d.data, u"MODEL.QDT");
  // In sorted order, as ReadInstalledDriver returns them. The files with a role count as
  // dependents too, and so does QXVFILES.INI, although its own [Files] section does not name it.
  EXPECT_EQ(d.dependents, (std::vector<std::u16string>{u"AAA.QES", u"KEYS.INI", u"MODEL.QDT", u"PLUGIN.so", u"QXVFILES.INI",
                                                       u"RENDER.so"}));
  // The spooler's driver folder as it lies on disk: drive C: is the folder "C" under the root.
  const std::string installed = QxvRootDir() + "/C/Windows/System32/spool/drivers/x64/3/";
  EXPECT_TRUE(fs::exists(installed + "AAA.QES"));
  EXPECT_TRUE(fs::exists(installed + "KEYS.INI"));
  EXPECT_FALSE(fs::exists(installed + "STRAY.txt"));
  ToolRun list = Admin("printers");
  EXPECT_NE(list.out.find("Listed P\tListed Driver\t"), std::string::npos) << list.out;
  EXPECT_EQ(Admin("remove-printer 'Listed P'").code, 0);
}

TEST_F(Qxvadmin, DriverFolderThatCannotMakeADriverIsRefused) {
  std::string incomplete = QxvRootDir() + "/incomplete-driver", bare = QxvRootDir() + "/bare-driver";
  fs::create_directories(incomplete);
  fs::create_directories(bare);
  std::ofstream(incomplete + "/PLUGIN.so") << "x";
  // PLUGIN.so exists but the other two listed files do not; the message must name both, in the
  // order of the list.
  std::ofstream(incomplete + "/QXVFILES.INI") << "[Driver]\nConfigFile=PLUGIN.so\n[Files]\nPLUGIN.so\nGONE.QDT\nALSO.QES\n";
  // A folder without a list, though with a file named like the suite's plug-in: the tool must ask
  // for --config-file and not pick one.
  for (const char* f : {"DRAFT.QES", "QXVPSUIP.so", "QXVDDPRC.QDT"}) std::ofstream(bare + "/" + f) << f;
  struct Case {
    const char* what;
    std::string args;
    int code;
    const char* said;
  } cases[] = {
      {"a listed file missing", "--driver-dir '" + incomplete + "'", 2, "lacks GONE.QDT, ALSO.QES"},
      {"no list and no plug-in named", "--driver-dir '" + bare + "'", 1, "name the plug-in with --config-file"},
      {"a plug-in named that the folder lacks", "--driver-dir '" + bare + "' --config-file NOPE.so", 2,
       "the driver file NOPE.so is not in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun r = Admin("add-printer 'Refused P' " + c.args + " --file '" + QxvRootDir() + "/refused.prn'");
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    // A refusal must leave nothing behind, so the printer must not exist even in part.
    EXPECT_EQ(Open(u"Refused P", PRINTER_ACCESS_USE), nullptr);
  }
}

TEST_F(Qxvadmin, RemovedPrinterIsGoneForEveryone) {
  std::string out = QxvRootDir() + "/gone.prn";
  std::string drv = QxvRootDir() + "/tool-driver";
  ASSERT_EQ(Admin("add-printer Doomed --driver-dir '" + drv + "' --config-file QXVPSUIP.DLL --file '" + out + "'").code, 0);
  // Opening it first shows that the printer did exist for this process, so the failure to open it
  // later comes from the removal.
  HANDLE h = Open(u"Doomed", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  ClosePrinter(h);
  ASSERT_EQ(Admin("remove-printer Doomed").code, 0);
  EXPECT_EQ(Open(u"Doomed", PRINTER_ACCESS_USE), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(Admin("remove-printer Doomed").code, 2);
}

TEST_F(Qxvadmin, UserMakesListsAndRemovesPrinterConnections) {
  // The server side: 'Tool P' shared under "ToolShare".
  HANDLE h = Open(u"Tool P", PRINTER_ALL_ACCESS);
  ASSERT_NE(h, nullptr);
  DWORD need = 0;
  GetPrinterW(h, 2, nullptr, 0, &need);
  std::vector<BYTE> rec(need);
  ASSERT_TRUE(GetPrinterW(h, 2, rec.data(), need, &need));
  std::u16string share = u"ToolShare";
  // The record just read is changed in place and written back whole, which keeps the printer's
  // other settings. `share` has to live until SetPrinterW returns, since the record only points to
  // it.
  auto* i2 = (PRINTER_INFO_2W*)rec.data();
  i2->pShareName = share.data();
  i2->Attributes |= PRINTER_ATTRIBUTE_SHARED;
  ASSERT_TRUE(SetPrinterW(h, 2, rec.data(), 0)) << GetLastError();
  ClosePrinter(h);

  ToolRun none = Admin("connections");
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.out, "");
  ToolRun add = Admin("add-connection '\\\\localhost\\ToolShare'");
  ASSERT_EQ(add.code, 0) << add.out;
  // Added by its share name, the connection is listed under the printer's own name, followed by
  // the server and the driver.
  EXPECT_EQ(Admin("connections").out, "\\\\localhost\\Tool P\t\\\\localhost\tTool Driver\n");
  // Made by another process, the connection is this user's in this process too.
  HANDLE c = Open(u"\\\\localhost\\Tool P", PRINTER_ACCESS_USE);
  ASSERT_NE(c, nullptr) << GetLastError();
  GetPrinterW(c, 2, nullptr, 0, &need);
  std::vector<BYTE> seen(need);
  ASSERT_TRUE(GetPrinterW(c, 2, seen.data(), need, &need));
  EXPECT_EQ(std::u16string(((PRINTER_INFO_2W*)seen.data())->pPrinterName), u"\\\\localhost\\Tool P");
  EXPECT_EQ(std::u16string(((PRINTER_INFO_2W*)seen.data())->pServerName), u"\\\\localhost");
  ClosePrinter(c);

  // Code 2 covers names that lead to no printer or connection, including 'Tool P', which has no
  // server part. Code 1 covers a wrong number of arguments.
  const std::pair<const char*, int> failures[] = {
      {"add-connection '\\\\no-such-host.invalid\\Tool P'", 2},
      {"add-connection 'Tool P'", 2},
      {"add-connection", 1},
      {"remove-connection '\\\\localhost\\Unknown'", 2},
      {"remove-connection a b", 1},
  };
  for (const auto& f : failures) {
    ToolRun r = Admin(f.first);
    EXPECT_EQ(r.code, f.second) << f.first << ": " << r.out;
    // Only failures with code 2 carry a system error number; those with code 1 are usage errors.
    if (f.second == 2) {
      EXPECT_NE(r.out.find("error " + std::to_string(ERROR_INVALID_PRINTER_NAME)), std::string::npos) << r.out;
    }
  }
  // Removed by the listed name and not by the share name it was added with. Repeating it
  // afterwards must fail with 2, as nothing is left to remove.
  ToolRun removed = Admin("remove-connection '\\\\localhost\\Tool P'");
  EXPECT_EQ(removed.code, 0) << removed.out;
  EXPECT_EQ(Admin("connections").out, "");
  EXPECT_EQ(Admin("remove-connection '\\\\localhost\\Tool P'").code, 2);
}

}  // namespace
