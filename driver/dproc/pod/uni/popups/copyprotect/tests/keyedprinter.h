// Test support of the copy-protect dialog tests: a printer of the shipped model installed as the
// user installs it, with the driver's key file (the password cipher reads its keys there), beside
// "QXV Demo" in the emptied test root.
#pragma once

#include "sheetscripts.h"

inline const char kGuard[] = "QXV Guard";

inline void InstallGuardPrinter() {
  static bool done = false;
  InstallDemoPrinter();
  if (done) return;
  done = true;
  UiPrinterFiles files;
  files.companions.push_back("QXVKEYS.INI");
  InstallUiPrinter(kGuard, files);
}
