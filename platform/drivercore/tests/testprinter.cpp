/*
 * Empties the system root, gathers the plug-in and the model there from QXV_BIN_DIR (the current
 * directory when unset) and lets qxvadmin build the printer from that copy.
 */
#include "testprinter.h"

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include "qxvroot.h"
#include "qxvstore.h"

namespace fs = std::filesystem;

bool InstallShippedModelPrinter(const std::string& name, std::string* why) {
  // Closed before the wipe, so no store opened earlier outlives its files.
  QxvStoreClose();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(QxvRootDir(), ec)) fs::remove_all(e.path(), ec);
  const char* binEnv = getenv("QXV_BIN_DIR");
  const std::string bin = binEnv ? binEnv : ".", drv = QxvRootDir() + "/mutation-driver";
  fs::create_directories(drv, ec);
  for (const char* f : {"QXVPSUIP.so", "QXVDDPRC.QDT"}) {
    if (!fs::copy_file(bin + "/" + f, drv + "/" + f, fs::copy_options::overwrite_existing, ec)) {
      *why = std::string("cannot copy ") + f + " from " + bin + ": " + ec.message();
      return false;
    }
  }
  const std::string cmd = bin + "/qxvadmin add-printer '" + name + "' --driver-dir '" + drv +
                          "' --config-file QXVPSUIP.so --file '" + QxvRootDir() + "/m.prn' >/dev/null";
  const int status = system(cmd.c_str());
  // The exit code means something only after a normal exit, hence the order.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *why = "qxvadmin add-printer failed: " + cmd;
    return false;
  }
  return true;
}
