/*
 * Sets up printers through the spooler calls. The driver is registered before a printer names it,
 * and AddTestPrinter makes the port before the printer that refers to it. A gtest ASSERT returns
 * only from the function it stands in, so a failed setup is recorded but the calling test runs on.
 */
#include "testprinter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "qxvroot.h"
#include "qxvstore.h"
#include "winspool.h"
#include "wstr.h"
#include "qxvtestroot.h"

void ResetSystemRoot() {
  QxvStoreClose();
  EmptyTestRoot();
}

void InstallTestDriver(const char16_t* driver) {
  std::string dir = QxvRootDir() + "/" + Utf16ToUtf8(driver);
  std::filesystem::create_directories(dir);
  // Each placeholder holds its own file name as content, so the paths registered below lead to
  // existing files.
  for (const char* f : {"QXVPSUIP.DLL", "QXVDDPRC.QDT"}) std::ofstream(dir + "/" + f) << f;
  std::u16string name = driver, env = u"Windows x64";
  std::u16string path = Utf8ToUtf16(dir + "/QXVPSUIP.DLL"), data = Utf8ToUtf16(dir + "/QXVDDPRC.QDT");
  // The same DLL path serves as driver file and as configuration file.
  DRIVER_INFO_3W di{3, name.data(), env.data(), path.data(), data.data(), path.data(), nullptr, nullptr, nullptr, nullptr};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) << GetLastError();
}

void AddTestPrinter(const char16_t* printer, const char16_t* port, const char16_t* driver, const char16_t* tcpAddress,
                    const char16_t* deviceId) {
  if (tcpAddress) {
    ASSERT_TRUE(QxvAddPortW(port, QXV_MONITOR_TCPIP, tcpAddress, deviceId)) << GetLastError();
  } else {
    std::string file = QxvRootDir() + "/" + Utf16ToUtf8(port) + ".prn";
    ASSERT_TRUE(QxvAddPortW(port, QXV_MONITOR_LOCAL, Utf8ToUtf16(file).c_str(), nullptr)) << GetLastError();
  }
  // The record's text pointers are not const, so it gets writable copies.
  std::u16string p = printer, o = port, d = driver;
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = p.data();
  pi.pPortName = o.data();
  pi.pDriverName = d.data();
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  ASSERT_TRUE(h) << GetLastError();
  ClosePrinter(h);
}
