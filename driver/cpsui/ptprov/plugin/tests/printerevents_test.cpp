// The printer, driver and upgrade events of the plug-in, through the driver core as the spooler
// raises them, and the printer data a new printer gets.
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "ddiuievents.h"
#include "fixture.h"
#include "printerevents.h"
#include "qxvidentity.h"
#include "qxvroot.h"
#include "winbase.h"
#include "winfile.h"
#include "winreg.h"
#include "winsecurity.h"
#include "winspool.h"
#include "winversion.h"
#include "wstr.h"

namespace fs = std::filesystem;

namespace {

// The tests share one installed printer and one core, so a test that changes the printer has to
// put it back. The Windows version set by SetOs is undone after each test, as the plug-in's
// answers depend on it.
class PrinterEvents : public PluginTest {
 protected:
  void TearDown() override { QxvSetOsVersion(nullptr); }
  static HRESULT Event(const char16_t* printer, INT event) {
    // The event takes a writable name, so a local copy is passed instead of the constant.
    std::u16string name = printer;
    return core->UI()->PrinterEvent(name.data(), event, 0, 0);
  }
  static std::vector<BYTE> Data(const char16_t* value, DWORD* type) {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kTestPrinter), &h, nullptr));
    DWORD need = 0;
    // The first call has no buffer and serves only to learn the size, so its result is not
    // checked. The second call must succeed with exactly that much room.
    GetPrinterDataW(h, const_cast<LPWSTR>(value), type, nullptr, 0, &need);
    std::vector<BYTE> data(need);
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(value), type, data.data(), need, &need), (DWORD)ERROR_SUCCESS)
        << Utf16ToUtf8(value);
    ClosePrinter(h);
    return data;
  }
  static std::u16string Processor() {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kTestPrinter), &h, nullptr));
    DWORD need = 0;
    GetPrinterW(h, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    EXPECT_TRUE(GetPrinterW(h, 2, buf.data(), need, &need));
    ClosePrinter(h);
    // The string lies in the buffer behind the structure, so it is copied into the returned string
    // before the buffer goes away.
    return reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pPrintProcessor;
  }
  static bool SetProcessor(const char16_t* processor) {
    HANDLE h = nullptr;
    // Changing a printer's settings needs more access than the default of a plain open, which is
    // enough for the reading helpers.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kTestPrinter), &h, &all));
    DWORD need = 0;
    // Level 2 replaces the settings as a whole. The current ones are read first and written back
    // with a single pointer changed, and the new name has to live until SetPrinterW returns.
    GetPrinterW(h, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    EXPECT_TRUE(GetPrinterW(h, 2, buf.data(), need, &need));
    std::u16string p = processor;
    reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pPrintProcessor = p.data();
    BOOL ok = SetPrinterW(h, 2, buf.data(), 0);
    ClosePrinter(h);
    return ok;
  }
};

// Adding the printer (the fixture does it with qxvadmin) initialised it through the plug-in.
TEST_F(PrinterEvents, AddedPrinterIsInitialised) {
  struct Row {
    const char* value;
    const char* shown;  // qxvadmin get-data's line
  };
  const Row rows[] = {
      {"InitializeData", "REG_DWORD 1 (0x00000001)"},
      {"HF_PsCompatible", "REG_DWORD 0 (0x00000000)"},
      {"HF_ImageMode", "REG_DWORD 0 (0x00000000)"},
      {"SPLUserModePrinterDriver", "REG_SZ QXVLIBEY.dll"},
      // The shipped model's collate row names no storage requirement.
      {"LDCol", "REG_DWORD 0 (0x00000000)"},
  };
  for (const Row& r : rows) {
    // Error output is joined to the standard output, so a failed call shows its message in the
    // test's report.
    ToolRun run = RunTool("qxvadmin", std::string("get-data 'PT Printer' ") + r.value + " 2>&1");
    EXPECT_EQ(run.code, 0) << r.value << ": " << run.out;
    EXPECT_EQ(run.out, std::string(r.shown) + "\n") << r.value;
  }
  DWORD type = 0;
  std::vector<BYTE> devOption = Data(u"DevOption", &type);
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  // An ASSERT, so that a value of another size ends the test before it is copied into the
  // structure.
  ASSERT_EQ(devOption.size(), 6684u);
  DevOption stored;
  std::memcpy(&stored, devOption.data(), sizeof stored);
  EXPECT_EQ(stored.nAutoAcquisition, 1);  // the model's default image, device communication on
  std::vector<BYTE> userMode = Data(u"SPLUserModePrinterDriver", &type);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  // The 12 characters of QXVLIBEY.dll and the terminator make 13 units of two bytes, so the stored
  // size includes the terminator.
  EXPECT_EQ(userMode.size(), 26u);
  // The model does not ask for the driver-API library.
  ToolRun dapi = RunTool("qxvadmin", "get-data 'PT Printer' DriverAPI_DDAProc 2>&1");
  // The tool's failure is the expected result here, as the value must not exist.
  EXPECT_NE(dapi.code, 0) << dapi.out;
}

TEST_F(PrinterEvents, EventAnswersBySystemAndEvent) {
  struct Row {
    DWORD major, minor;
    const char16_t* printer;
    INT event;
    HRESULT expected;
  };
  // The printer's existence matters for some events only: a delete succeeds for an unknown name,
  // while adding a connection or refreshing the cache does not. E_NOTIMPL is the answer for events
  // the plug-in leaves alone as well as for those it could not carry out.
  const Row rows[] = {
      {6, 1, kTestPrinter, PRINTER_EVENT_ADD_CONNECTION, S_OK},
      {6, 1, kTestPrinter, PRINTER_EVENT_DELETE_CONNECTION, S_OK},
      {6, 1, kTestPrinter, PRINTER_EVENT_DELETE, S_OK},
      {6, 1, u"No Such Printer", PRINTER_EVENT_DELETE, S_OK},
      {6, 1, u"No Such Printer", PRINTER_EVENT_INITIALIZE, E_NOTIMPL},
      {6, 1, u"No Such Printer", PRINTER_EVENT_ADD_CONNECTION, E_NOTIMPL},
      {6, 1, kTestPrinter, PRINTER_EVENT_CONFIGURATION_CHANGE, E_NOTIMPL},
      {6, 1, kTestPrinter, PRINTER_EVENT_CACHE_DELETE, E_NOTIMPL},
      {6, 1, kTestPrinter, PRINTER_EVENT_ATTRIBUTES_CHANGED, E_NOTIMPL},
      // A cache refresh is handled on 2000 to 2003 only.
      {6, 1, kTestPrinter, PRINTER_EVENT_CACHE_REFRESH, E_NOTIMPL},
      {10, 0, kTestPrinter, PRINTER_EVENT_CACHE_REFRESH, E_NOTIMPL},
      {4, 0, kTestPrinter, PRINTER_EVENT_CACHE_REFRESH, E_NOTIMPL},
      {5, 0, kTestPrinter, PRINTER_EVENT_CACHE_REFRESH, S_OK},
      {5, 1, kTestPrinter, PRINTER_EVENT_CACHE_REFRESH, S_OK},
      {5, 1, u"No Such Printer", PRINTER_EVENT_CACHE_REFRESH, E_NOTIMPL},
  };
  for (const Row& r : rows) {
    SetOs(r.major, r.minor);
    EXPECT_EQ(Event(r.printer, r.event), r.expected)
        << Utf16ToUtf8(r.printer) << " event " << r.event << " on " << r.major << "." << r.minor;
  }
}

// A cache refresh works as the spooler and gives the thread back to the client, also when it
// cannot open the printer.
TEST_F(PrinterEvents, CacheRefreshReturnsToTheClient) {
  std::u16string self = Utf8ToUtf16(QxvThreadIdentity().name);
  HANDLE token = nullptr;
  ASSERT_TRUE(QxvLogonUserW(self.c_str(), QXV_LOGON_NETWORK, &token));
  // The refresh is handled on this version, so the event gets as far as its change of identity
  // instead of being turned away at once.
  SetOs(5, 1);
  for (const char16_t* printer : {kTestPrinter, u"No Such Printer"}) {
    ASSERT_TRUE(ImpersonateLoggedOnUser(token));
    // The result is not checked, since the table of event answers covers it. What counts here is
    // the thread's identity afterwards.
    Event(printer, PRINTER_EVENT_CACHE_REFRESH);
    HANDLE now = nullptr;
    // A thread has a token of its own only while it impersonates. The call therefore succeeds only
    // if the event left the thread impersonating, and fails if it ended with a plain revert.
    EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_ALL_ACCESS, TRUE, &now)) << Utf16ToUtf8(printer);
    if (now) QxvCloseToken(now);
    // Each round starts from the process's own identity, and the thread has left the token before
    // it is closed.
    RevertToSelf();
  }
  QxvCloseToken(token);
}

TEST_F(PrinterEvents, QueryColorProfileAsksForItsRoom) {
  struct Row {
    ULONG mode;
    bool buffer;
    ULONG size;
    HRESULT expected;
    ULONG sizeAfter;
  };
  // The plug-in asks for 28 bytes, two more than the 26 that the 12 characters of the name and the
  // terminator take, so 26 is refused. A missing buffer is answered like a short one, and another
  // kind of profile leaves the size as it was.
  const Row rows[] = {
      {QCP_DEVICEPROFILE, true, 26, E_FAIL, 28},  // one character short
      {QCP_DEVICEPROFILE, false, 64, E_FAIL, 28},
      {QCP_DEVICEPROFILE, true, 28, S_OK, 28},
      {QCP_DEVICEPROFILE, true, 64, S_OK, 28},
      {QCP_SOURCEPROFILE, true, 64, E_FAIL, 64},
  };
  for (const Row& r : rows) {
    BYTE buffer[64];
    // The pattern makes stray writes visible: byte 28 must keep it after a success, and byte 0
    // after a refusal.
    std::memset(buffer, 0xAB, sizeof buffer);
    ULONG size = r.size;
    FLONG flags = 0;
    // Cleared so that the error checked below can only come from this call.
    SetLastError(0);
    HRESULT hr = core->UI()->QueryColorProfile(core->Printer(), nullptr, nullptr, nullptr, r.mode,
                                               r.buffer ? buffer : nullptr, &size, &flags);
    EXPECT_EQ(hr, r.expected) << r.mode << " " << r.size;
    EXPECT_EQ(size, r.sizeAfter) << r.mode << " " << r.size;
    if (hr == S_OK) {
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), u"QXVDRVR_.ICM");
      EXPECT_EQ(flags, (FLONG)QCP_PROFILEDISK);
      EXPECT_EQ(buffer[28], 0xAB);  // nothing past the room it asked for
    } else if (r.mode == QCP_DEVICEPROFILE) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
      EXPECT_EQ(buffer[0], 0xAB);
    }
  }
}

// Upgrading sets the driver's print processor; deleting the driver removes it and its file.
TEST_F(PrinterEvents, UpgradeAndDriverDeleteManageThePrintProcessor) {
  SetOs(6, 1);
  std::u16string name = kTestPrinter;
  DRIVER_UPGRADE_INFO_1W one{name.data(), nullptr};
  // Only level 2 with a structure is accepted. Level 1 and a null pointer are both turned down
  // before anything changes.
  EXPECT_EQ(core->UI()->UpgradePrinter(1, reinterpret_cast<PBYTE>(&one)), E_NOTIMPL);
  EXPECT_EQ(core->UI()->UpgradePrinter(2, nullptr), E_NOTIMPL);
  DRIVER_UPGRADE_INFO_2W two{};
  two.pPrinterName = name.data();
  // The processor is not installed: the printer cannot take it, and the upgrade says so.
  HRESULT failed = core->UI()->UpgradePrinter(2, reinterpret_cast<PBYTE>(&two));
  EXPECT_EQ(failed, HRESULT_FROM_WIN32(ERROR_UNKNOWN_PRINTPROCESSOR)) << std::hex << failed;
  // A failed upgrade leaves the printer with the processor it had.
  EXPECT_EQ(Processor(), u"WinPrint");
  SetOs(5, 0);
  EXPECT_EQ(core->UI()->UpgradePrinter(2, reinterpret_cast<PBYTE>(&two)), failed);
  SetOs(4, 0);
  EXPECT_EQ(core->UI()->UpgradePrinter(2, reinterpret_cast<PBYTE>(&two)), E_NOTIMPL);
  SetOs(6, 1);

  // The processor's file in the print-processor folder, then the processor itself.
  BYTE folder[520] = {};
  DWORD need = 0;
  ASSERT_TRUE(GetPrintProcessorDirectoryW(nullptr, nullptr, 1, folder, sizeof folder, &need));
  std::u16string dir = reinterpret_cast<const char16_t*>(folder);
  std::string file = QxvHostPath((dir + u"\\QXVLIBWP.DLL").c_str());
  fs::create_directories(fs::path(file).parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // processor is added.
  std::ofstream(file) << "print processor";
  std::u16string fileName = u"QXVLIBWP.DLL", processor = u"QXVLIBWP";
  ASSERT_TRUE(AddPrintProcessorW(nullptr, nullptr, fileName.data(), processor.data()));
  EXPECT_EQ(core->UI()->UpgradePrinter(2, reinterpret_cast<PBYTE>(&two)), S_OK);
  EXPECT_EQ(Processor(), u"QXVLIBWP");
  // The printer goes back to WinPrint before the driver event removes QXVLIBWP, so it is not left
  // naming a processor that no longer exists.
  ASSERT_TRUE(SetProcessor(u"WinPrint"));

  EXPECT_EQ(core->UI()->DriverEvent(DRIVER_EVENT_INITIALIZE, 3, nullptr, 0), E_NOTIMPL);
  // On 4.0 the delete event does nothing, which the file still being there confirms. The same
  // event on 6.1 then has something to remove.
  SetOs(4, 0);
  EXPECT_EQ(core->UI()->DriverEvent(DRIVER_EVENT_DELETE, 3, nullptr, 0), E_NOTIMPL);
  EXPECT_TRUE(fs::exists(file));
  SetOs(6, 1);
  EXPECT_EQ(core->UI()->DriverEvent(DRIVER_EVENT_DELETE, 3, nullptr, 0), S_OK);
  EXPECT_FALSE(fs::exists(file));
  // The missing file alone would not prove that the processor was removed as well, so a direct
  // delete has to fail with the error for an unknown one.
  EXPECT_FALSE(DeletePrintProcessorW(nullptr, nullptr, processor.data()));  // already gone
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_UNKNOWN_PRINTPROCESSOR);
  // Nothing left to remove: the event does not claim it did.
  EXPECT_EQ(core->UI()->DriverEvent(DRIVER_EVENT_DELETE, 3, nullptr, 0), E_NOTIMPL);
}

// A module's file goes into the system folder unless the copy there is newer.
TEST_F(PrinterEvents, CopyModuleFileIfNewerKeepsANewerCopy) {
  // The module is found by name, which works because the suite's setup opened the core and so
  // loaded the plug-in.
  HMODULE plugin = GetModuleHandleW(u"QXVPSUIP.so");
  ASSERT_NE(plugin, nullptr);
  // Beside the plug-in the core loaded (from the printer's driver folder).
  WCHAR self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(plugin, self, MAX_PATH), 0u);
  std::u16string selfPath = self;
  // Adding 1 keeps the last backslash, so the file name can be appended to the folder directly.
  std::string source =
      QxvHostPath((selfPath.substr(0, selfPath.find_last_of(u'\\') + 1) + u"QXVDRVIF.DLL").c_str());
  WCHAR system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  std::string target = QxvHostPath((std::u16string(system) + u"\\QXVDRVIF.DLL").c_str());
  fs::create_directories(fs::path(target).parent_path());
  // Both copies are removed so that the first call meets a missing source and no earlier target.
  fs::remove(source);
  fs::remove(target);
  EXPECT_FALSE(CopyModuleFileIfNewer(plugin, u"QXVDRVIF.DLL"));  // no source
  EXPECT_FALSE(fs::exists(target));

  // Files written in quick succession could get the same time, so the times are set by hand. This
  // has to follow the writing, which would set a new time.
  auto setTime = [](const std::string& path, time_t t) {
    struct utimbuf times{t, t};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
  };
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::ofstream(source) << "version 2";
  setTime(source, 2000000000);
  EXPECT_TRUE(CopyModuleFileIfNewer(plugin, u"QXVDRVIF.DLL"));
  EXPECT_EQ(read(target), "version 2");
  // The installed copy is newer: kept.
  std::ofstream(target) << "version 3";
  setTime(target, 2000000100);
  // Keeping the newer copy counts as success too, so the result cannot tell whether a copy was
  // made. The text in the target does: with times ending in 000 and 100 it stays at version 3.
  EXPECT_TRUE(CopyModuleFileIfNewer(plugin, u"QXVDRVIF.DLL"));
  EXPECT_EQ(read(target), "version 3");
  // The source is newer: copied over it.
  setTime(source, 2000000200);
  // The source is now 100 seconds ahead of the target, so its older text replaces version 3. The
  // times decide, not the contents.
  EXPECT_TRUE(CopyModuleFileIfNewer(plugin, u"QXVDRVIF.DLL"));
  EXPECT_EQ(read(target), "version 2");
  fs::remove(source);
  fs::remove(target);
}

}  // namespace
