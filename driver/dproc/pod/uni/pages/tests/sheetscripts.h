// Test support of the page tests that drive a sheet of the shipped model with qxvui: the printer
// "QXV Demo" installed once in an emptied test root, a printer with the device link at a device's
// address, the runs of a sheet or pop-up script (also under the text-fit trace), and lookups in
// what qxvui prints.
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

// A printer of the shipped model at the address of a device described under the test root, with
// the device link and the device library beside its own driver (printers of one driver name share
// one driver folder), then its device record made; answers qxvdevice's run.
inline ToolRun InstallDeviceLinkPrinter(const std::string& printer, const std::string& address) {
  UiPrinterFiles files;
  for (const char* c : {"QXVDLINK.so", "QXVDDPRC.so", "QXVKEYS.INI"}) files.companions.push_back(c);
  files.tcp = address;
  files.driver = printer + " Driver";
  InstallUiPrinter(printer, files);
  return RunTool("qxvdevice", "init --printer '" + printer + "'");
}

// qxvui with `args` (everything before the script) while the printer's "ClipTest" value is 3,
// the debug trace is on and the three keys are held, as a developer asks for the text-fit trace;
// the value is removed afterwards.
inline ToolRun RunWithTextFitTrace(const std::string& printer, const std::string& args, const std::string& scriptName,
                                   const std::string& script) {
  ToolRun data = RunTool("qxvadmin", "set-data '" + printer + "' ClipTest --dword 3");
  EXPECT_EQ(data.code, 0) << data.out;
  setenv("QXV_DEBUG_TRACE", "1", 1);
  ToolRun trace = RunTool("qxvui", args + " --keys lctrl,lshift,lalt --script " + WriteRootFile(scriptName, script));
  unsetenv("QXV_DEBUG_TRACE");
  RunTool("qxvadmin", "delete-data '" + printer + "' ClipTest");
  return trace;
}
