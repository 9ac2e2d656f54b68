// Test support of the page tests that drive a sheet of the shipped model with qxvui: the printer
// "QXV Demo" installed once in an emptied test root, the runs of a sheet or pop-up script, and
// lookups in what qxvui prints.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "qxvuiprinter.h"

inline bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

// The line qxvui prints for a control ("control 1326 ListBox ..."), empty when there is none.
inline std::string ControlLine(const std::string& out, int id) {
  const std::string head = "control " + std::to_string(id) + " ";
  const size_t at = out.find(head);
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

inline void InstallDemoPrinter() { InstallUiPrinterInFreshRoot("QXV Demo"); }

inline ToolRun RunSheet(const std::string& name, const std::string& script, const std::string& png = "") {
  std::string args = "sheet --printer 'QXV Demo' --script " + WriteRootFile(name, script);
  if (!png.empty()) args += " --png " + png;
  return RunTool("qxvui", args);
}

// Opens the pop-up of that template over the document sheet, as its page's launcher does.
inline ToolRun RunDialog(int id, const std::string& script) {
  return RunTool("qxvui", "dialog --printer 'QXV Demo' --id " + std::to_string(id) + " --script " +
                              WriteRootFile("dialog" + std::to_string(id) + ".txt", script));
}
