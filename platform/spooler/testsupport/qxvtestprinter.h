// Test support: a printer of a stand-in driver in the test's own system root, opened with full
// access. The driver's files lie in a folder named after the driver; installing a driver or a port
// that is already there is left to fail quietly, so several printers can share them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "qxvroot.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

inline void InstallTestPrinter(const std::u16string& printer, const std::u16string& driver,
                               const std::u16string& port = u"TestPort") {
  std::string folder = QxvRootDir() + "/" + Utf16ToUtf8(driver);
  std::filesystem::create_directories(folder);
  for (const char* f : {"QXVPSUIP.DLL", "QXVDDPRC.QDT"}) std::ofstream(folder + "/" + f) << f;
  std::u16string env = u"Windows x64", name = driver;
  std::u16string path = Utf8ToUtf16(folder + "/QXVPSUIP.DLL"), data = Utf8ToUtf16(folder + "/QXVDDPRC.QDT");
  DRIVER_INFO_3W di{3, name.data(), env.data(), path.data(), data.data(), path.data(),
                    nullptr, nullptr, nullptr, nullptr};
  AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di));
  QxvAddPortW(port.c_str(), QXV_MONITOR_LOCAL, Utf8ToUtf16(QxvRootDir() + "/" + Utf16ToUtf8(port) + ".prn").c_str(),
              nullptr);
  std::u16string p = printer, o = port;
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = p.data();
  pi.pPortName = o.data();
  pi.pDriverName = name.data();
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (h) ClosePrinter(h);
}

inline HANDLE OpenTestPrinter(const std::u16string& printer) {
  std::u16string name = printer;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &defaults)) return nullptr;
  return h;
}
