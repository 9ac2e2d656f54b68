// A printer of the shipped model installed with qxvadmin, whose driver is QXVPSUIP with the
// model's data files, and the driver core over it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "privatedevmode.h"
#include "qxvdrivercore.h"
#include "winversion.h"
#include "qxvtesttool.h"  // RunTool: a program of the build folder, its output and exit status

constexpr char16_t kTestPrinter[] = u"PT Printer";


// Installs the printer once per test program (the system root is the test's own).
void InstallTestPrinter();

class PluginTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static std::unique_ptr<QxvDriverCore> core;
  std::vector<BYTE> Default();
  static DocDMode* Block(std::vector<BYTE>& devMode);
  static DEVMODEW* Public(std::vector<BYTE>& devMode) { return reinterpret_cast<DEVMODEW*>(devMode.data()); }
  // The Windows version the plug-in sees (an NT system); QxvSetOsVersion(nullptr) restores it.
  static void SetOs(DWORD major, DWORD minor) {
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    v.dwPlatformId = VER_PLATFORM_WIN32_NT;
    QxvSetOsVersion(&v);
  }
};
