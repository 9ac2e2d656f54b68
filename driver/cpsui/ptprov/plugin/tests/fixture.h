// A printer of the shipped model installed with qxvadmin, whose driver is QXVPSUIP with the
// model's data files, and the driver core over it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "privatedevmode.h"
#include "qxvdrivercore.h"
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
};
