// The middle-server authentication dialog on a printer of the shipped model whose network port leads to the stand-in's middle-server device: its
// input screen read from the device as print start reads it, opened through its export (qxvui
// popup middle-server) and driven by qxvui scripts. What the dialog stored is read back with
// qxvsecure from the per-user store, and what the device was sent from its call log.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <fstream>
#include <sstream>
#include <string>

#include "sheetscripts.h"

namespace {

const char kPrinter[] = "QXV Middle";
const char kAddress[] = "127.0.0.72";

std::string DeviceFile() { return QxvRootDir() + "/devices/" + kAddress + ".ini"; }
std::string DeviceLog() { return QxvRootDir() + "/devices/" + kAddress + ".log"; }

// The middle-server device, with its field list replaced when fields are given. Every call
// gives the device a new setting revision, so the next print start reads the fields afresh.
void DescribeDevice(const std::string& fields = "", const std::string& extra = "") {
  static int revision = 100;
  const char* source = std::getenv("QXV_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/data/devices/middle-server.ini");
  std::stringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  const size_t at = text.find("Revision=7");
  if (at != std::string::npos) text.replace(at, 10, "Revision=" + std::to_string(++revision));
  if (!fields.empty()) text = text.substr(0, text.find("[MiddleServerFields]")) + "[MiddleServerFields]\n" + fields;
  std::filesystem::create_directories(QxvRootDir() + "/devices");
  std::ofstream(DeviceFile()) << text << "\n" << extra;
  std::filesystem::remove(DeviceLog());
}

void InstallMiddlePrinter(const std::string& fields = "", const std::string& extra = "") {
  static bool done = false;
  InstallDemoPrinter();
  DescribeDevice(fields, extra);
  if (done) return;
  done = true;
  UiPrinterFiles files;
  for (const char* c : {"QXVDLINK.so", "QXVDDPRC.so", "QXVKEYS.INI"}) files.companions.push_back(c);
  files.tcp = kAddress;
  files.driver = std::string(kPrinter) + " Driver";
  InstallUiPrinter(kPrinter, files);
  ToolRun init = RunTool("qxvdevice", std::string("init --printer '") + kPrinter + "'");
  ASSERT_EQ(init.code, 0) << init.out;
  ASSERT_TRUE(Has(init.out, "DevUserAuthentication=DevUserAuthentic_InterSV")) << init.out;
}

ToolRun RunExport(const std::string& name, const std::string& script, const std::string& extra = "") {
  return RunTool("qxvui", std::string("popup middle-server --printer '") + kPrinter + "' --script " +
                              WriteRootFile(name, script) + extra);
}

std::string ReadLog() {
  std::ifstream in(DeviceLog());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MiddleServerExport, Explore) {
  InstallMiddlePrinter();
  ToolRun r = RunExport("explore.txt", "dialog 0\n  state\n  cancel\n", " --controls");
  EXPECT_EQ(r.code, 0) << r.out;
  std::cout << r.out << ReadLog();
}

}  // namespace
