// The print-start prompts and the preview launch on a printer of the shipped model whose network
// port leads to the office device of the device-link stand-in (device authentication, account
// track, user alice / wonderland, department 1001 / 1234). The prompts run as a job starts, through
// `qxvui print-start` driven by scripts; the authentication type and the preview's lines are also
// checked on the operations themselves in this process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "authstore.h"
#include "devicesession.h"
#include "featurerecord.h"
#include "pluginmodule.h"
#include "previewlaunch.h"
#include "printstart.h"
#include "privatedevmode.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "qxvuiprinter.h"
#include "winenv.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

namespace fs = std::filesystem;

namespace {

const char kPrinter[] = "Start Printer";
const char16_t kPrinterW[] = u"Start Printer";
const char kAddress[] = "127.0.0.74";

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }
size_t Count(const std::string& out, const std::string& what) {
  size_t n = 0;
  for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
  return n;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

typedef void* (*CreateRecordProc)();
typedef int (*DeleteRecordProc)(void*);

class PrintStartTest : public testing::Test {
 protected:
  // Each suite of the fixture installs the printer in an emptied root, the store's files closed
  // first so that this process and the tools see the same store.
  static void SetUpTestSuite() {
    QxvStoreClose();
    EmptyTestRoot();
    const char* source = std::getenv("QXV_SOURCE_DIR");
    fs::create_directories(QxvRootDir() + "/devices");
    fs::copy_file(std::string(source ? source : ".") + "/data/devices/office.ini",
                  QxvRootDir() + "/devices/" + kAddress + ".ini", fs::copy_options::overwrite_existing);
    UiPrinterFiles files;
    for (const char* c : {"QXVDLINK.so", "QXVDDPRC.so", "QXVKEYS.INI", "QXVJOBVW.exe"}) files.companions.push_back(c);
    files.tcp = kAddress;
    files.folder = QxvRootDir() + "/start-driver";
    InstallUiPrinter(kPrinter, files);
    ToolRun init = RunTool("qxvdevice", std::string("init --printer '") + kPrinter + "'");
    ASSERT_EQ(init.code, 0) << init.out;
    ASSERT_TRUE(Has(init.out, "DevUserAuthentication=DevUserAuthentic_Engin")) << init.out;
    PluginAttach(GetModuleHandleW(nullptr));
    ui = LoadUiLibrary();
    ASSERT_TRUE(ui);
    BindUiProcedureEntries(ui);
    std::u16string name = kPrinterW;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
    ASSERT_TRUE(ReadDevOption(&installed));
  }
  static void TearDownTestSuite() {
    if (printer) ClosePrinter(printer);
    printer = nullptr;
    if (ui) FreeLibrary(ui);
    ui = nullptr;
    PluginDetach();
  }
  void TearDown() override { WriteDevOption(installed); }

  static bool ReadDevOption(DevOption* dev) {
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), &type, reinterpret_cast<BYTE*>(dev),
                           sizeof *dev, &needed) == ERROR_SUCCESS &&
           needed == sizeof *dev;
  }
  static void WriteDevOption(const DevOption& dev) {
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), REG_BINARY,
                              reinterpret_cast<BYTE*>(const_cast<DevOption*>(&dev)), sizeof dev),
              (DWORD)ERROR_SUCCESS);
  }
  // The printer's device options with the three print-start switches set.
  static void SetSwitches(int16_t verify, int16_t dialog, int16_t userSetting) {
    DevOption dev = installed;
    dev.nVerifyAuthentic = verify;
    dev.nPopupAuthenticDlg = dialog;
    dev.nPopupUserSettingDlg = userSetting;
    WriteDevOption(dev);
  }

  static ToolRun RunPrintStart(const std::string& script, const std::string& extra = "") {
    std::string args = std::string("print-start --printer '") + kPrinter + "'";
    if (!script.empty()) args += " --script " + WriteRootFile("start.txt", script);
    return RunTool("qxvui", args + extra);
  }

  // A DEVMODE of the printer with the test's edits made in its private block.
  static std::string DevmodeWith(const std::string& name, const std::function<void(DocDMode&)>& edit) {
    const std::string path = QxvRootDir() + "/" + name;
    ToolRun r = RunTool("qxvdevmode", "default -o " + path + " --printer '" + kPrinter + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    std::string bytes = ReadHostFile(path);
    DocDMode* block = FindOEMDevPtrBounded(bytes.data(), bytes.size());
    EXPECT_NE(block, nullptr);
    if (block) {
      edit(*block);
      UpdateDModeChecksum(block);
    }
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::vector<BYTE> DevModeOf(const std::string& path) {
    const std::string bytes = ReadHostFile(path);
    return std::vector<BYTE>(bytes.begin(), bytes.end());
  }

  static HMODULE ui;
  static HANDLE printer;
  static DevOption installed;
};
HMODULE PrintStartTest::ui = nullptr;
HANDLE PrintStartTest::printer = nullptr;
DevOption PrintStartTest::installed;

// The user's entries typed into the authentication pop-up with a password, then OK.
std::string Entries(const std::string& password) {
  return "dialog 2171\n"
         "  click 1872\n"
         "  type 1874 alice\n"
         "  type 2028 " + password + "\n"
         "  type 1870 1001\n"
         "  type 2029 1234\n"
         "  ok\n";
}

// What the dialog and verify switches make of a job's start: no pop-up, a cancelled one, a check
// with the device that fails and is answered with Yes (the pop-up again) or No, and a check
// without a pop-up.
TEST_F(PrintStartTest, TheAuthenticationPromptFollowsItsSwitches) {
  const struct {
    const char* name;
    int16_t verify, dialog;
    std::string script;
    size_t dialogs;       // pop-ups shown
    const char* message;  // a box text shown, or null for none
    bool cancelled;
  } cases[] = {
      {"no dialog", 0, 0, "", 0, nullptr, false},
      // Before any user was confirmed: the check runs with no stored user and is refused.
      {"refused without a dialog", 1, 0, "messagebox 1\n", 0, "\nThe settings could not be checked with the printer.",
       true},
      {"cancelled", 0, 1, "dialog 2171\n  cancel\n", 1, nullptr, true},
      {"refused, then Yes", 1, 1,
       Entries("looking-glass") + "messagebox 6\n" + Entries("wonderland"), 2,
       "The password is not correct.\nDo you want to try again?", false},
      {"refused, then No", 1, 1, Entries("looking-glass") + "messagebox 7\n", 1,
       "The password is not correct.\nDo you want to try again?", true},
      {"accepted at once", 1, 1, Entries("wonderland"), 1, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetSwitches(c.verify, c.dialog, 0);
    ToolRun r = RunPrintStart(c.script);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Count(r.out, "dialog 2171"), c.dialogs) << r.out;
    if (c.message) EXPECT_TRUE(Has(r.out, c.message)) << r.out;
    else EXPECT_FALSE(Has(r.out, "messagebox")) << r.out;
    EXPECT_TRUE(Has(r.out, c.cancelled ? "job cancelled\n" : "job kept\n")) << r.out;
    // The password never stands in what the tool shows.
    EXPECT_FALSE(Has(r.out, "wonderland")) << r.out;
  }
}

// The secure-print pop-up at a job's start: confirmed, the block goes to the driver core, whose
// DEVMODE then holds the password; cancelled, the job is cancelled and nothing is handed over.
TEST_F(PrintStartTest, TheSecurePrintPromptHandsTheBlockToTheDriverCore) {
  SetSwitches(0, 0, 1);
  // Secure print chosen: in the job's DEVMODE and as the user's stored output method, which the
  // job's start takes into the block.
  const BYTE secure = OUTPUT_SECURE_PRINT, normal = OUTPUT_NORMAL_PRINT;
  ASSERT_TRUE(WriteOutputMethodValue(printer, Plugin().vendorName, &secure));
  const std::string devmode = DevmodeWith("secure.dm", [](DocDMode& d) { d.nOutputMethod = OUTPUT_SECURE_PRINT; });
  const std::string out = QxvRootDir() + "/secure-out.dm";
  ToolRun ok = RunPrintStart("dialog 199\n  type 1424 4711\n  type 2027 1357\n  ok\n", " --devmode " + devmode + " -o " + out);
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_TRUE(Has(ok.out, "dialog 199")) << ok.out;
  EXPECT_TRUE(Has(ok.out, "escape 0x40010 11312 bytes\n")) << ok.out;
  EXPECT_TRUE(Has(ok.out, "bySecPassword: (changed)\n")) << ok.out;
  EXPECT_TRUE(Has(ok.out, "job kept\n")) << ok.out;
  const std::vector<BYTE> handed = DevModeOf(out);
  const DocDMode* block = FindOEMDevPtrBounded(handed.data(), handed.size());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->nOutputMethod, OUTPUT_SECURE_PRINT);
  EXPECT_GT(block->nSecPasswordLen, 0);
  EXPECT_TRUE(VerifyDModeChecksum(block));

  ToolRun cancel = RunPrintStart("dialog 199\n  cancel\n", " --devmode " + devmode);
  EXPECT_EQ(cancel.code, 0) << cancel.out;
  EXPECT_TRUE(Has(cancel.out, "dialog 199")) << cancel.out;
  EXPECT_FALSE(Has(cancel.out, "escape 0x40010")) << cancel.out;
  EXPECT_TRUE(Has(cancel.out, "job cancelled\n")) << cancel.out;

  // Switch off and secure print not chosen: nothing is shown.
  ASSERT_TRUE(WriteOutputMethodValue(printer, Plugin().vendorName, &normal));
  SetSwitches(0, 0, 0);
  ToolRun none = RunPrintStart("");
  EXPECT_FALSE(Has(none.out, "dialog 199")) << none.out;
  EXPECT_TRUE(Has(none.out, "job kept\n")) << none.out;
}

// The device's authentication type from the device record's cached capability is stored as
// "AuthType" when the device is read automatically and the model has the middle-server setting.
TEST_F(PrintStartTest, TheCachedCapabilityGivesTheStoredAuthenticationType) {
  FeatureRecord* record = Plugin().record;
  ASSERT_NE(record, nullptr);
  const LONG interim = record->InterimAuthenticSetting;
  record->InterimAuthenticSetting = 1;
  auto create = reinterpret_cast<CreateRecordProc>(Plugin().ui.VXLKCom_Create);
  auto destroy = reinterpret_cast<DeleteRecordProc>(Plugin().ui.VXLKCom_Delete);
  ASSERT_TRUE(create && destroy);
  const LPCWSTR vendor = Plugin().vendorName;
  const struct {
    const char* text;
    BYTE stored;  // "AuthType" afterwards
  } cases[] = {{"MiddleServer", 4}, {"Server", 2}, {"Device", 3}, {"None", 1}, {"Middleserver", 1}, {"", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto* link = static_cast<VxlkComRecord*>(create());
    ASSERT_NE(link, nullptr);
    std::strncpy(link->capabilitySlot.authType, c.text, sizeof link->capabilitySlot.authType - 1);
    link->capability = &link->capabilitySlot;
    link->capabilityHeld = 1;
    DevOption dev = installed;
    dev.nAutoAcquisition = 1;
    dev.nPopupAuthenticDlg = 0;
    dev.nVerifyAuthentic = 0;
    auto block = std::make_unique<DocDMode>(DefaultDocDMode());
    EXPECT_EQ(RunPrintStartAuthentication(nullptr, link, record, &dev, Plugin().deviceOptions, ui, printer, vendor,
                                          block.get()),
              1);
    BYTE type = 0;
    EXPECT_TRUE(ReadAuthType(printer, vendor, &type));
    EXPECT_EQ(type, c.stored);
    destroy(link);
  }
  record->InterimAuthenticSetting = interim;
}

TEST(PrintStartAuthType, TextsAreComparedWhole) {
  const struct {
    const char* text;
    DWORD type;
  } cases[] = {{"None", 1}, {"Server", 2}, {"Device", 3}, {"MiddleServer", 4}, {"none", 0},
               {"Device ", 0}, {"", 0}, {"MiddleServerX", 0}};
  for (const auto& c : cases) EXPECT_EQ(AuthTypeOfText(c.text, std::strlen(c.text) + 1), c.type) << c.text;
  // A text that fills its field without a terminator is none of them.
  const char unterminated[4] = {'N', 'o', 'n', 'e'};
  EXPECT_EQ(AuthTypeOfText(unterminated, sizeof unterminated), 0u);
}

// ---- the preview launch ----

std::vector<std::u16string> Lines(std::initializer_list<const char16_t*> texts) {
  return std::vector<std::u16string>(texts.begin(), texts.end());
}

// The job and printer records of a preview: the job's id, printer name and document, the
// printer's server name and own name.
void DescribeJob(DWORD id, LPWSTR jobPrinter, LPWSTR document, LPWSTR serverName, LPWSTR ownName, JOB_INFO_2W* job,
                 PRINTER_INFO_2W* info) {
  *job = JOB_INFO_2W{};
  job->JobId = id;
  job->pPrinterName = jobPrinter;
  job->pDocument = document;
  *info = PRINTER_INFO_2W{};
  info->pServerName = serverName;
  info->pPrinterName = ownName;
}

// The lines of a launch file read as UTF-16LE: no byte-order mark, no carriage return, no line
// feed after the last line.
std::vector<std::string> ReadLaunchLines(const std::string& hostPath) {
  const std::string raw = ReadHostFile(hostPath);
  EXPECT_EQ(raw.size() % 2, 0u);
  std::u16string text;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) text += (char16_t)((BYTE)raw[i] | ((BYTE)raw[i + 1] << 8));
  EXPECT_FALSE(text.empty());
  if (text.empty()) return {};
  EXPECT_NE(text[0], u'\xFEFF');
  EXPECT_EQ(text.find(u'\r'), std::u16string::npos);
  EXPECT_NE(text.back(), u'\n');
  std::vector<std::string> lines;
  std::stringstream split(Utf16ToUtf8(text));
  for (std::string line; std::getline(split, line);) lines.push_back(line);
  return lines;
}

// The three line sets: a printer without a server name, a server's printer reached through its
// connection name, and a local queue of a printer that is a connection to a server.
TEST(PreviewLaunchLines, TheSetFollowsTheServerAndThePipeServer) {
  std::u16string files = u"C:\\drv\\QXV53L.QVX";
  files += u'\0';
  files += u"C:\\other\\QXV53D.QVX";
  files += u'\0';
  files += u"QXV53O.QVX";
  files += u'\0';
  files += u"QXV53C.QVX";
  files += u'\0';
  files += u"QXV53_.QVX";
  files += u'\0';
  files += u"QXVJVLNK.dll";
  files += u'\0';
  files += u"QXVJOBVW.exe";
  files += u'\0';
  files += u'\0';
  const std::u16string folder = u"C:\\plug\\";
  const auto fileLines = Lines({u"XPS_LOCALIZE=C:\\plug\\QXV53L.QVX", u"XPS_CAPABILITIES=C:\\plug\\QXV53D.QVX",
                                u"XPS_DEVOPTIONS=C:\\plug\\QXV53O.QVX", u"XPS_CST=C:\\plug\\QXV53C.QVX",
                                u"XPS_VERSION=C:\\plug\\QXV53_.QVX", u"XPS_HELP=C:\\plug\\",
                                u"XPS_PRVDRIVERIF=C:\\plug\\QXVJVLNK.dll"});
  std::u16string office = u"Office", remote = u"\\\\srv\\Office", server = u"\\\\srv", report = u"Report";
  const struct {
    const char* name;
    LPWSTR jobPrinter;
    LPWSTR serverName;
    LPWSTR ownName;
    std::vector<std::u16string> head;
  } cases[] = {
      {"no server", office.data(), nullptr, office.data(),
       Lines({u"XPS_JOB_ID=42", u"XPS_PIPE_NAME=Office42", u"XPS_JOB_NAME=Report", u"XPS_PRINTER_NAME=Office"})},
      {"connection name", remote.data(), server.data(), remote.data(),
       Lines({u"XPS_JOB_ID=42", u"XPS_PIPE_NAME=Office42", u"XPS_JOB_NAME=Report", u"XPS_PRINTER_NAME=Office",
              u"XPS_SERVER_NAME=\\\\srv"})},
      {"local queue of a connection", office.data(), server.data(), remote.data(),
       Lines({u"XPS_JOB_ID=42", u"XPS_PIPE_NAME=Office42", u"XPS_PIPE_SERVER_NAME=\\\\srv", u"XPS_JOB_NAME=Report",
              u"XPS_PRINTER_NAME=Office", u"XPS_SERVER_NAME=\\\\srv"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JOB_INFO_2W job{};
    PRINTER_INFO_2W info{};
    DescribeJob(42, c.jobPrinter, report.data(), c.serverName, c.ownName, &job, &info);
    std::vector<std::u16string> expected = c.head;
    expected.insert(expected.end(), fileLines.begin(), fileLines.end());
    EXPECT_EQ(PreviewLaunchLines(&job, &info, folder, files.c_str()), expected);
  }
  // A long document name is cut to 259 characters in its line.
  std::u16string longName(400, u'x');
  JOB_INFO_2W job{};
  PRINTER_INFO_2W info{};
  DescribeJob(7, office.data(), longName.data(), nullptr, office.data(), &job, &info);
  const auto lines = PreviewLaunchLines(&job, &info, folder, nullptr);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[2].size(), 259u);
  EXPECT_EQ(lines[2].substr(0, 13), u"XPS_JOB_NAME=");
  EXPECT_EQ(lines[10], u"XPS_PRVDRIVERIF=C:\\plug\\");
}

class PreviewTest : public PrintStartTest {
 protected:
  // A spooled job of the printer whose DEVMODE asks for a preview (or not).
  DWORD NewJob(bool preview) {
    const std::string path = DevmodeWith("preview.dm", [preview](DocDMode& d) { d.bPrintPreview = preview ? 1 : 0; });
    std::vector<BYTE> dm = DevModeOf(path);
    std::u16string name = kPrinterW, doc = u"Quarterly report";
    PRINTER_DEFAULTSW defaults{nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), PRINTER_ACCESS_USE};
    EXPECT_TRUE(OpenPrinterW(name.data(), &spool_, &defaults));
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    const DWORD id = StartDocPrinterW(spool_, 1, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(id, 0u);
    return id;
  }
  void TearDown() override {
    if (spool_) {
      EndDocPrinter(spool_);
      ClosePrinter(spool_);
    }
    spool_ = nullptr;
    SetNet(nullptr, 0);
    PrintStartTest::TearDown();
  }
  // "Install" of a .NET version's setup key (null: the setup key removed).
  static void SetNet(const char16_t* version, DWORD install) {
    const std::u16string base = u"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP";
    if (!version) {
      for (const char16_t* v : {u"v3.0", u"v3.5"}) RegDeleteKeyW(HKEY_LOCAL_MACHINE, (base + u"\\" + v).c_str());
      return;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (base + u"\\" + version).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"Install", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&install), sizeof install);
    RegCloseKey(key);
  }
  static std::string Record() { return ReadHostFile(QxvHostPath((TempFolder() + u"\\QXVJOBVW.log").c_str())); }
  static std::u16string TempFolder() {
    WCHAR folder[MAX_PATH] = {};
    ExpandEnvironmentStringsW(u"%TEMP%", folder, MAX_PATH);
    return folder;
  }
  HANDLE spool_ = nullptr;
};

// .NET 3.5 without 3.0 starts the preview: the launch file is the 11-line set of a printer
// without a server, read as UTF-16LE, and the stand-in preview program records that file.
TEST_F(PreviewTest, AJobWithAPreviewStartsThePreviewProgram) {
  SetNet(u"v3.0", 0);
  SetNet(u"v3.5", 1);
  EXPECT_TRUE(IsNetFrameworkInstalled());
  fs::create_directories(QxvHostPath(TempFolder().c_str()));
  const DWORD job = NewJob(true);
  ToolRun r = RunTool("qxvui", std::string("preview --printer '") + kPrinter + "' --job " + std::to_string(job));
  EXPECT_EQ(r.code, 0) << r.out;
  ASSERT_TRUE(Has(r.out, "launch file ")) << r.out;
  EXPECT_TRUE(Has(r.out, "\nstarted\n")) << r.out;
  const size_t at = r.out.find("launch file ") + 12;
  const std::string path = r.out.substr(at, r.out.find('\n', at) - at);
  const std::vector<std::string> lines = ReadLaunchLines(QxvHostPathA(path));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "XPS_JOB_ID=" + std::to_string(job));
  EXPECT_EQ(lines[1], std::string("XPS_PIPE_NAME=") + kPrinter + std::to_string(job));
  EXPECT_EQ(lines[2], "XPS_JOB_NAME=Quarterly report");
  EXPECT_EQ(lines[3], std::string("XPS_PRINTER_NAME=") + kPrinter);
  EXPECT_EQ(lines[4].rfind("XPS_LOCALIZE=", 0), 0u);
  EXPECT_EQ(lines[10].rfind("XPS_PRVDRIVERIF=", 0), 0u);
  // The stand-in read the same lines from the file it was given.
  const std::string record = Record();
  EXPECT_TRUE(Has(record, "launch " + path + "\n" + lines[0] + "\n")) << record;
  EXPECT_TRUE(Has(record, lines[10] + "\nend\n")) << record;
}

// Without .NET 3.0 or 3.5 ("Install" 0 or no setup key) nothing is written or started; a job
// that asks for no preview starts none either.
TEST_F(PreviewTest, NoNetFrameworkNoStart) {
  for (DWORD install : {0u, 2u}) {
    SetNet(u"v3.0", install);
    SetNet(u"v3.5", install);
    EXPECT_FALSE(IsNetFrameworkInstalled());
  }
  SetNet(nullptr, 0);
  EXPECT_FALSE(IsNetFrameworkInstalled());
  const std::string before = Record();
  const DWORD job = NewJob(true);
  ToolRun r = RunTool("qxvui", std::string("preview --printer '") + kPrinter + "' --job " + std::to_string(job));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "not started: no launch file was written")) << r.out;
  EXPECT_EQ(Record(), before);
  EndDocPrinter(spool_);
  ClosePrinter(spool_);
  spool_ = nullptr;

  SetNet(u"v3.0", 1);
  const DWORD plain = NewJob(false);
  ToolRun none = RunTool("qxvui", std::string("preview --printer '") + kPrinter + "' --job " + std::to_string(plain));
  EXPECT_TRUE(Has(none.out, "not started: job " + std::to_string(plain) + " asks for no preview")) << none.out;
}

// The file of each line set, as written: read back as UTF-16LE without a byte-order mark, its
// lines split at single line feeds, the set chosen by the server name and the pipe server.
TEST_F(PreviewTest, EachLineSetIsWrittenAsUtf16) {
  fs::create_directories(QxvHostPath(TempFolder().c_str()));
  std::u16string office = u"Office", remote = u"\\\\srv\\Office", server = u"\\\\srv", report = u"Report";
  const struct {
    const char* name;
    LPWSTR jobPrinter, serverName, ownName;
    size_t lines;
    const char* third;  // the third line
  } cases[] = {
      {"no server", office.data(), nullptr, office.data(), 11, "XPS_JOB_NAME=Report"},
      {"connection name", remote.data(), server.data(), remote.data(), 12, "XPS_JOB_NAME=Report"},
      {"local queue of a connection", office.data(), server.data(), remote.data(), 13,
       "XPS_PIPE_SERVER_NAME=\\\\srv"},
  };
  std::vector<std::string> paths;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JOB_INFO_2W job{};
    PRINTER_INFO_2W info{};
    DescribeJob(42, c.jobPrinter, report.data(), c.serverName, c.ownName, &job, &info);
    WCHAR path[MAX_PATH] = {};
    ASSERT_TRUE(WritePreviewLaunchFile(path, MAX_PATH, &job, &info, printer));
    paths.push_back(Utf16ToUtf8(path));
    const std::vector<std::string> lines = ReadLaunchLines(QxvHostPath(path));
    ASSERT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines[0], "XPS_JOB_ID=42");
    EXPECT_EQ(lines[1], "XPS_PIPE_NAME=Office42");
    EXPECT_EQ(lines[2], c.third);
    EXPECT_EQ(lines[c.lines - 8], c.serverName ? "XPS_SERVER_NAME=\\\\srv" : "XPS_PRINTER_NAME=Office");
    EXPECT_EQ(lines.back().rfind("XPS_PRVDRIVERIF=", 0), 0u);
  }
  // Every file is one of its own: none was written over another.
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_NE(paths[0], paths[1]);
  EXPECT_NE(paths[1], paths[2]);
  EXPECT_NE(paths[0], paths[2]);
}

// A launch-file path with a quote in it is not put on a command line: nothing starts, where the
// same program starts for a path without one.
TEST_F(PreviewTest, AQuoteInTheLaunchPathStartsNothing) {
  JOB_INFO_2W job{};
  job.JobId = 5;
  fs::create_directories(QxvHostPath(TempFolder().c_str()));
  const std::u16string plain = TempFolder() + u"\\plain.tmp";
  std::ofstream(QxvHostPath(plain.c_str()), std::ios::binary) << std::string("X\0", 2);
  auto waitFor = [](const std::string& what) {
    for (int i = 0; i < 50 && !Has(Record(), what); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return Has(Record(), what);
  };
  StartPreviewApplication(plain.c_str(), &job, printer);
  EXPECT_TRUE(waitFor("launch " + Utf16ToUtf8(plain) + "\nX\nend\n")) << Record();
  const std::string before = Record();
  StartPreviewApplication(u"C:\\Temp\\a\" \"C:\\other.txt", &job, printer);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Record(), before);
}

}  // namespace
