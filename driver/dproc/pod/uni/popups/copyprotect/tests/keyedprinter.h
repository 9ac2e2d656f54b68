// Test support of the copy-protect dialog tests: a printer of the shipped model installed as the
// user installs it, with the driver's key file (the password cipher reads its keys there), beside
// "QXV Demo" in the emptied test root. Each test starts from an empty store of the user's personal
// information (the copy password among it): a sheet loads it at its first page and writes it back
// when it is applied, so a run would otherwise start from what the runs before it applied.
#pragma once

#include "sheetscripts.h"
#include "userpersonalinfo.h"

inline const char kGuard[] = "QXV Guard";

inline void InstallGuardPrinter() {
  static bool done = false;
  InstallDemoPrinter();
  if (done) {
    ResetStoredPersonalInfo(kGuard);
    return;
  }
  done = true;
  UiPrinterFiles files;
  files.companions.push_back("QXVKEYS.INI");
  InstallUiPrinter(kGuard, files);
}
