// Help through the window family's help calls, the download-manager lookup and start, shell
// open, the folder probes of the server form folder and the printer address.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dlgsystem.h"
#include "qxvroot.h"
#include "testsupport.h"
#include "winreg.h"
#include "winversion.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;

// Makes the system look like an NT-family Windows of the given version. The setting lasts until
// QxvSetOsVersion(nullptr), so a test that uses this has to end with that call.
void SetOs(DWORD major, DWORD minor) {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwPlatformId = VER_PLATFORM_WIN32_NT;
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  QxvSetOsVersion(&v);
}

// The module path comes back in Windows form and is turned into a host path first, because
// std::filesystem has to work on the real folder.
std::string OwnFolder() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(QxvHostPath(path)).parent_path().string();
}

TEST(Help, CompiledHelpOnNewerSystemsAndOldHelpOnlyBelowThem) {
  // The old help file is in place before the first query, so the answer at version 6.1 shows that
  // the version decides and not a missing file.
  std::string hlp = OwnFolder() + "/QXVDRVR_.HLP";
  std::ofstream(hlp) << "help";
  WCHAR path[MAX_PATH];
  SetOs(6, 1);
  EXPECT_EQ(GetHelpFilePath(path, MAX_PATH), 1);
  EXPECT_NE(std::u16string(path).find(u"QXVDRVR_.CHM"), std::u16string::npos);
  {
    // Each half has its own script in its own scope, so the events of one version are not counted
    // with those of the other.
    qxvui::Script script;
    qxvui::ScopedScript scoped(script);
    ShowDriverHelp(nullptr, HELP_CONTEXT, 77);
    ShowDriverHelp(nullptr, HELP_WM_HELP, 12345);  // the compiled help shows nothing for it
    ASSERT_EQ(script.Events().size(), 1u);
    EXPECT_EQ(script.Events()[0].kind, qxvui::Event::HtmlHelp);
    // The HELP_CONTEXT command arrives as type 15, and the topic number 77 is passed on unchanged.
    EXPECT_EQ(script.Events()[0].type, 15u);
    EXPECT_EQ(script.Events()[0].data, 77u);
  }
  SetOs(5, 1);
  EXPECT_EQ(GetHelpFilePath(path, MAX_PATH), 0);
  {
    qxvui::Script script;
    qxvui::ScopedScript scoped(script);
    HWND w = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ShowDriverHelp(w, HELP_CONTEXT, 5);
    ASSERT_EQ(script.Events().size(), 1u);
    EXPECT_EQ(script.Events()[0].kind, qxvui::Event::Help);
    DestroyWindow(w);
  }
  fs::remove(hlp);
  // The version is still 5.1 here, so the change from 0 to 1 comes from the removed file alone.
  EXPECT_EQ(GetHelpFilePath(path, MAX_PATH), 1);  // no old help file beside the library
  QxvSetOsVersion(nullptr);
}

// Registers programs under the App Paths key, where the lookup finds their folder. The keys are
// not removed afterwards, so each test uses program names of its own.
struct DownloadManager : ::testing::Test {
  std::u16string folder = u"C:\\Program Files\\Maker\\Tools";
  void SetPath(const std::u16string& program, const std::u16string& value) {
    HKEY key = nullptr;
    std::u16string path = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + program;
    // A failed assertion leaves only SetPath, not the test that called it, but it keeps the null
    // key from being used below.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the closing zero: the 28 characters of the folder give (28
    // + 1) * 2 = 58.
    RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * 2));
    RegCloseKey(key);
  }
  std::string HostFile(const std::u16string& name) { return QxvHostPath((folder + u"\\" + name).c_str()); }
  // The file name is kept outside the fixture, so it is emptied for whatever test comes next.
  void TearDown() override { SetDLManagerFileName(""); }
};

TEST_F(DownloadManager, LookupByTheDataFileNameOrTheDefaultName) {
  // An empty name stands for no entry in the data file, and the lookup then uses QXVTRANS.EXE.
  SetDLManagerFileName("");
  SetPath(u"QXVTRANS.EXE", folder);
  WCHAR path[520];
  GetDLManagerPath(path, 520);
  EXPECT_EQ(std::u16string(path), folder + u"\\QXVTRANS.EXE");
  SetDLManagerFileName("OTHER.EXE");
  SetPath(u"OTHER.EXE", folder + u"\\");
  GetDLManagerPath(path, 520);
  EXPECT_EQ(std::u16string(path), folder + u"\\OTHER.EXE");  // no second backslash
  // Nothing is registered for this name. The buffer still holds the path found before, so the
  // lookup has to empty it, not just leave it.
  SetDLManagerFileName("ABSENT.EXE");
  GetDLManagerPath(path, 520);
  EXPECT_EQ(path[0], 0);
  EXPECT_EQ(IsInstalledDLManager(), 0);
  EXPECT_EQ(StartDLManager(), 0);
}

TEST_F(DownloadManager, StartsOnlyAnExistingProgramWithAPlainName) {
  fs::create_directories(QxvHostPath(folder.c_str()));
  // The program is a shell script whose only effect is this file. A marker left by an earlier run
  // would count as a start, so it is removed first.
  std::string marker = QxvRootDir() + "/dlmanager-started";
  fs::remove(marker);
  std::string program = HostFile(u"QXVDLMGR.EXE");
  std::ofstream(program) << "#!/bin/sh\ntouch '" << marker << "'\n";
  // Without the execute bit the host would refuse to run the script.
  chmod(program.c_str(), 0755);
  SetDLManagerFileName("QXVDLMGR.EXE");
  SetPath(u"QXVDLMGR.EXE", folder);
  EXPECT_EQ(IsInstalledDLManager(), 1);
  ASSERT_EQ(StartDLManager(), 1);
  // The started program runs on its own, so the marker may come late. The loop waits at most 100
  // times 20 ms, about two seconds, and stops once the file is there.
  for (int i = 0; i < 100 && !fs::exists(marker); ++i) Sleep(20);
  EXPECT_TRUE(fs::exists(marker));

  // A data-file name that is not a plain file name is never started.
  for (const char* bad : {"..\\QXVDLMGR.EXE", "Tools\\QXVDLMGR.EXE", "C:QXVDLMGR.EXE", "\"QXVDLMGR.EXE\""}) {
    // The setter returns no verdict on the name; the refusal shows only when the program is to be
    // started.
    SetDLManagerFileName(bad);
    EXPECT_EQ(StartDLManager(), 0) << bad;
  }
  EXPECT_EQ(IsPlainProgramName(u"QXVDLMGR.EXE"), 1);
  EXPECT_EQ(IsPlainProgramName(u""), 0);
  EXPECT_EQ(IsPlainProgramName(u".."), 0);
}

TEST(ShellOpen, OnlyExistingAbsolutePaths) {
  std::string file = QxvRootDir() + "/readme.txt";
  std::ofstream(file) << "x";
  qxvui::Script script;
  // ShellExecute reports success with a value above 32, so 42 lets every call that reaches the
  // shell succeed.
  script.AnswerShell(42);
  qxvui::ScopedScript scoped(script);
  // A file of this name was just created in the root folder, but a relative name is refused all
  // the same.
  EXPECT_EQ(ShellOpenFile(nullptr, u"readme.txt"), 0);
  EXPECT_EQ(ShellOpenFile(nullptr, u"C:\\no\\such\\file.txt"), 0);
  EXPECT_EQ(ShellOpenFile(nullptr, nullptr), 0);
  EXPECT_EQ(ShellOpenFile(nullptr, Utf8ToUtf16(file).c_str()), 1);
  // Counting the calls shows that the refused paths never reached the shell, which the return
  // values alone would not prove.
  int shells = 0;
  for (auto& e : script.Events())
    if (e.kind == qxvui::Event::ShellExecute) ++shells;
  EXPECT_EQ(shells, 1);
}

TEST(Shell, APrintersWebPageOpensOnlyAtAPlainHost) {
  qxvui::Script script;
  script.AnswerShell(42);
  qxvui::ScopedScript scoped(script);
  struct Case {
    const char16_t* url;
    int opened;
  } cases[] = {
      {u"http://192.168.1.20/", 1},
      {u"http://printer-3.example/", 1},
      {u"http://[fe80::1]/", 1},
      {u"http://printer/?x=1", 0},   // more than a host
      {u"http://printer", 0},        // no closing slash
      {u"http:///", 0},              // no host
      {u"http://a b/", 0},
      {u"http://[fe80::1%eth0]/", 0},  // a zone is cut before the address is formed
      {u"http://host/../x/", 0},
      {u"http://user@host/", 0},
  };
  std::vector<std::u16string> opened;
  for (const Case& c : cases) EXPECT_EQ(ShellOpenFile(nullptr, c.url), c.opened) << std::string(c.url, c.url + 8);
  for (auto& e : script.Events())
    if (e.kind == qxvui::Event::ShellExecute) opened.push_back(e.text);
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"http://192.168.1.20/", u"http://printer-3.example/",
                                                 u"http://[fe80::1]/"}));
}

TEST(Shell, AWebAddressOpensOnlyWithTheWebSchemesAndACleanPath) {
  qxvui::Script script;
  script.AnswerShell(42);
  qxvui::ScopedScript scoped(script);
  struct Case {
    const char16_t* url;
    int opened;
  } cases[] = {
      {u"https://supplies.example.com/order?model=QX-C9500", 1},
      {u"HTTP://shop.example/", 1},
      {u"http://shop.example", 1},
      {u"https://[2001:db8::1]/cart#top", 1},
      {u"file:///etc/passwd", 0},
      {u"javascript:alert(1)", 0},
      {u"C:\\Windows\\notepad.exe", 0},
      {u"https://", 0},                        // no host
      {u"https://shop.example/a b", 0},        // a blank would end the address
      {u"https://shop.example/\"x\"", 0},      // quotes
      {u"https://shop.example/<script>", 0},
      {u"https://user@shop.example/", 0},      // no user part before the host
      {u"https://shop..example/", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ShellOpenWebAddress(nullptr, c.url), c.opened) << std::string(c.url, c.url + 12);
  EXPECT_EQ(ShellOpenWebAddress(nullptr, nullptr), 0);
  // The addresses must arrive as typed, with the upper-case scheme kept. A bare host without a
  // closing slash is accepted here, although ShellOpenFile refuses one.
  std::vector<std::u16string> opened;
  for (auto& e : script.Events())
    if (e.kind == qxvui::Event::ShellExecute) opened.push_back(e.text);
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"https://supplies.example.com/order?model=QX-C9500",
                                                 u"HTTP://shop.example/", u"http://shop.example",
                                                 u"https://[2001:db8::1]/cart#top"}));
}

TEST(Folders, JoinProbeAndServerFormState) {
  WCHAR out[64];
  // A backslash is put in only where the folder does not already end with one, so "C:" and "C:\\"
  // both give the same path.
  JoinPath(out, u"C:", u"x");
  EXPECT_EQ(std::u16string(out), u"C:\\x");
  JoinPath(out, u"C:\\", u"x");
  EXPECT_EQ(std::u16string(out), u"C:\\x");
  JoinPath(out, u"a", u"x");
  EXPECT_EQ(std::u16string(out), u"ax");  // a folder shorter than two characters gets none

  std::string dir = QxvRootDir() + "/forms";
  fs::create_directories(dir);
  std::u16string wdir = Utf8ToUtf16(dir);
  // No file is put into the folder here and the answer is still 1; an empty path and a missing
  // folder give 0.
  EXPECT_EQ(FolderHasEntries(wdir.c_str()), 1);
  EXPECT_EQ(FolderHasEntries(u""), 0);
  EXPECT_EQ(FolderHasEntries(Utf8ToUtf16(dir + "/missing").c_str()), 0);
  EXPECT_EQ(IsFolderWritable(wdir.c_str()), 1);
  EXPECT_FALSE(fs::exists(dir + "/~wr@tst~.tmp"));  // the probe goes away on close
  EXPECT_EQ(IsFolderWritable(Utf8ToUtf16(dir + "/missing").c_str()), 0);

  // CheckServerFormFolder gets only the DevOption, yet its answer changes with the record of this
  // fixture, so the model has to exist before the call.
  ModelFixture model;
  DevOption dev{};
  lstrcpynW(reinterpret_cast<WCHAR*>(dev.szServerFormFolder), wdir.c_str(), 260);
  dev.nUseServerForm = 1;
  CheckServerFormFolder(&dev);
  EXPECT_EQ(dev.nServerFormFolderState, 0);  // the model does not allow the server folder
  model.record->Overlay_Shared = 1;
  CheckServerFormFolder(&dev);
  // State 17 makes both queries below answer 1, while the plain 1 set by hand later does not count
  // as writable.
  EXPECT_EQ(dev.nServerFormFolderState, 17);
  EXPECT_EQ(IsServerFormFolderReadable(&dev), 1);
  EXPECT_EQ(IsServerFormFolderWritable(&dev), 1);
  // The folder itself has not changed, so the 0 shows that the query goes by the stored state and
  // does not probe the disk again.
  dev.nServerFormFolderState = 1;
  EXPECT_EQ(IsServerFormFolderWritable(&dev), 0);
  // With the server form switched off the check clears the state left from before, although the
  // model still allows the folder.
  dev.nUseServerForm = 0;
  CheckServerFormFolder(&dev);
  EXPECT_EQ(dev.nServerFormFolderState, 0);
}

TEST(PrinterAddress, TypedAddressAndOtherModes) {
  DevOption dev{};
  // Mode 2 takes the typed address from the DevOption, so no printer handle or name is needed.
  dev.byDestCustomize = 2;
  lstrcpynW(reinterpret_cast<WCHAR*>(dev.szDestAddress), u"192.0.2.7", 64);
  char text[64];
  // The filler leaves no zero in the buffer, so the comparison holds only if the call writes the
  // closing zero itself.
  std::memset(text, 'x', sizeof text);
  GetPrinterAddressA(nullptr, nullptr, &dev, text, 64);
  EXPECT_STREQ(text, "192.0.2.7");
  // The buffer is not cleared in between, so the old text still standing there proves that nothing
  // was written.
  dev.byDestCustomize = 1;
  GetPrinterAddressA(nullptr, nullptr, &dev, text, 64);
  EXPECT_STREQ(text, "192.0.2.7");  // any other mode writes nothing
  char cut[4];
  dev.byDestCustomize = 2;
  GetPrinterAddressA(nullptr, nullptr, &dev, cut, 4);
  EXPECT_STREQ(cut, "192");
  dev.byDestCustomize = 0;  // the port's address of a printer that cannot be read: zero-filled
  GetPrinterAddressA(nullptr, nullptr, &dev, text, 64);
  EXPECT_EQ(text[0], 0);
}

TEST(SystemQueries, KeysAndVersion) {
  qxvui::SetKeyDown(VK_RETURN, true);
  EXPECT_EQ(IsEnterKeyDown(), 1);
  // The simulated key stays down until it is released, so this also keeps it from reaching later
  // tests.
  qxvui::SetKeyDown(VK_RETURN, false);
  EXPECT_EQ(IsKeyDown(VK_RETURN), 0);
  // Version 6.0 is the lowest that counts as Vista, and 5.2 below it must answer 0.
  SetOs(6, 0);
  EXPECT_EQ(IsVistaOrLater(), 1);
  SetOs(5, 2);
  EXPECT_EQ(IsVistaOrLater(), 0);
  QxvSetOsVersion(nullptr);
}

}  // namespace
