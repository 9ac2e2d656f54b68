// A printer of the shipped model installed for a benchmark, in a system root of its own, the way
// scripts/demo installs one: every driver data file, the plug-in, the user-interface and resource
// libraries, the job ticket generator and the pipeline configuration as the printer's driver,
// then the printer's initialisation (its built-in watermarks and presets). Conversions measured
// over it take every step a user's printer takes, the generator's included.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchdir.h"
#include "qxvroot.h"
#include "qxvstore.h"

// Installs the printer in a fresh QXV_ROOT (default: build/bench-root/NAME); false when a step failed.
inline bool InstallBenchPrinter(const std::string& rootName, const std::string& printer) {
  namespace fs = std::filesystem;
  const std::string bin = BenchBinDir();
  if (!std::getenv("QXV_ROOT")) setenv("QXV_ROOT", (bin + "/../bench-root/" + rootName).c_str(), 1);
  QxvStoreClose();
  std::error_code ec;
  fs::remove_all(QxvRootDir(), ec);
  const fs::path driver = QxvRootDir() + "/driver";
  fs::create_directories(driver, ec);
  for (const fs::directory_entry& e : fs::directory_iterator(bin, ec)) {
    if (e.path().extension() == ".QDT") fs::copy_file(e.path(), driver / e.path().filename(), ec);
    if (ec) return false;
  }
  for (const char* f : {"QXVPSUIP.so", "QXVUIPRC.so", "QXVLIBWS.so", "QXVUIRES.so", "QXVPSRND.so", "QXVPIPE.xml"}) {
    fs::copy_file(bin + "/" + f, driver / f, ec);
    if (ec) return false;
  }
  const std::string quiet = " > /dev/null";
  const std::string add = bin + "/qxvadmin add-printer '" + printer + "' --driver-dir '" + driver.string() +
                          "' --driver 'QX-C9500 Series PS' --config-file QXVPSUIP.so --file '" + QxvRootDir() +
                          "/port.prn'" + quiet;
  const std::string init = bin + "/qxvsettings init --printer '" + printer + "'" + quiet;
  return std::system(add.c_str()) == 0 && std::system(init.c_str()) == 0;
}
