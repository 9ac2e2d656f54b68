// Test printers of the colour pop-up tests: the shipped model compiled again (qdtc) with some of
// its lines replaced, each installed as a new printer.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qxvmodelvariant.h"
#include "sheetscripts.h"

// Printers share the driver folder, so the data file installed last is the one every printer
// reads: each call installs a new printer with its model, to be used before the next install.
inline std::string VariantPrinter(const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& edits) {
  static int installs = 0;
  InstallDemoPrinter();
  const std::string printer = name + " " + std::to_string(++installs);
  UiPrinterFiles files;
  files.dataFile = CompileShippedModel(name, edits);
  InstallUiPrinter(printer, files);
  return printer;
}

// The model line that gives "Dlg_ColorAdjust" that type.
inline std::pair<std::string, std::string> ColorAdjustTypeLine(int type) {
  return {"Dlg_ColorAdjust", "Dlg_ColorAdjust              \"TYPE" + std::to_string(type) + "\""};
}
