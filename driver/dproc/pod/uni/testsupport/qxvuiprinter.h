// Test support: a printer of the shipped model installed as a user installs it (qxvadmin
// add-printer), its driver folder holding the UI plug-in QXVPSUIP with QXVUIPRC and the companions
// QXVLIBWS and QXVUIRES beside the model's data files, so that the printer's sheets, document
// events and pop-ups attach QXVUIPRC over the shipped model. Test programs only (it runs qxvadmin).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtesttool.h"

struct UiPrinterFiles {
  // The companions beside the plug-in; "FILE=NAME" puts a file of the build under another name.
  std::vector<std::string> companions = {"QXVUIPRC.so", "QXVLIBWS.so", "QXVUIRES.so"};
  std::string dataFile;  // the device data file (empty: the shipped QXVDDPRC.QDT)
  std::string driver;    // the driver's name (empty: the one qxvadmin gives the model)
  std::string folder;    // the driver folder (empty: <root>/<printer>-driver)
  std::string port;      // the port file (empty: <root>/port.prn)
  std::string tcp;       // a network port at this address instead of the port file
};

// Installs the printer and answers its driver folder; a refused install fails the test.
inline std::string InstallUiPrinter(const std::string& printer, const UiPrinterFiles& files = {}) {
  namespace fs = std::filesystem;
  const char* binEnv = std::getenv("QXV_BIN_DIR");
  const std::string bin = binEnv ? binEnv : ".";
  const std::string folder = files.folder.empty() ? QxvRootDir() + "/" + printer + "-driver" : files.folder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::vector<std::string> copies = {"QXVPSUIP.so", "QXVPSUIP.QDT"};
  copies.insert(copies.end(), files.companions.begin(), files.companions.end());
  for (const std::string& f : copies) {
    const size_t eq = f.find('=');
    const std::string from = f.substr(0, eq), to = eq == std::string::npos ? f : f.substr(eq + 1);
    fs::copy_file(bin + "/" + from, folder + "/" + to, fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << "copying " << from << ": " << ec.message();
  }
  fs::copy_file(files.dataFile.empty() ? bin + "/QXVDDPRC.QDT" : files.dataFile, folder + "/QXVDDPRC.QDT",
                fs::copy_options::overwrite_existing, ec);
  EXPECT_FALSE(ec) << "copying the data file: " << ec.message();
  std::string args = "add-printer '" + printer + "' --driver-dir '" + folder + "' --config-file QXVPSUIP.so " +
                     (files.tcp.empty() ? "--file '" + (files.port.empty() ? QxvRootDir() + "/port.prn" : files.port) + "'"
                                        : "--tcp '" + files.tcp + "'");
  if (!files.driver.empty()) args += " --driver '" + files.driver + "'";
  ToolRun r = RunTool("qxvadmin", args);
  EXPECT_EQ(r.code, 0) << r.out;
  return folder;
}

// The suite's one printer: the first call in the process empties the suite's system root and
// installs the printer there; later calls leave both as they are.
inline void InstallUiPrinterInFreshRoot(const std::string& printer) {
  static bool done = false;
  if (done) return;
  done = true;
  QxvStoreClose();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(QxvRootDir(), ec)) std::filesystem::remove_all(e.path(), ec);
  InstallUiPrinter(printer);
}
