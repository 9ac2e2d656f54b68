// The acquisition settings dialog (154) on printers of the shipped model, opened by the printer
// sheet's Device Option page through its button and driven by qxvui scripts: what the page stores
// when the sheet applies (the DevOption's destination, the driver user password as a 76-byte
// cipher record of printer data), the option acquisition that follows over the office device of
// the device-link stand-in, and the dialog on models without the password interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "qxvmodelvariant.h"
#include "sheetscripts.h"

namespace {

const char kPrinter[] = "QXV Acquire";
const char kAddress[] = "127.0.0.81";
const char kPassword[] = "hatter-tea";

std::string DeviceLog() { return QxvRootDir() + "/devices/" + kAddress + ".log"; }

std::string ReadLog() {
  std::ifstream in(DeviceLog());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The printer of the shipped model on a network port that leads to the office device, its
// device options read from the device as its install event reads them.
void InstallAcquirePrinter() {
  static bool done = false;
  InstallDemoPrinter();
  if (done) return;
  done = true;
  const char* source = std::getenv("QXV_SOURCE_DIR");
  std::filesystem::create_directories(QxvRootDir() + "/devices");
  std::filesystem::copy_file(std::string(source ? source : ".") + "/data/devices/office.ini",
                             QxvRootDir() + "/devices/" + kAddress + ".ini",
                             std::filesystem::copy_options::overwrite_existing);
  ToolRun init = InstallDeviceLinkPrinter(kPrinter, kAddress);
  ASSERT_EQ(init.code, 0) << init.out;
}

// A printer of the shipped model changed in a few lines, without a device.
std::string VariantPrinter(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits) {
  InstallDemoPrinter();
  UiPrinterFiles files;
  files.dataFile = CompileShippedModel(name, edits);
  files.driver = name + " Driver";
  InstallUiPrinter(name, files);
  return name;
}

ToolRun RunAcquisition(const std::string& printer, const std::string& file, const std::string& script,
                       bool apply = true) {
  return RunTool("qxvui", "dialog --printer '" + printer + "' --id 154 --script " + WriteRootFile(file, script) +
                              (apply ? " --apply" : ""));
}

std::string Hex(const std::string& text) {
  std::string out;
  char two[4];
  for (unsigned char c : text) {
    std::snprintf(two, sizeof two, "%02x ", c);
    out += two;
  }
  return out;
}

// The printer-data value as qxvadmin shows it: its type and its bytes.
std::vector<int> ValueBytes(const std::string& shown) {
  std::vector<int> bytes;
  std::istringstream in(shown);
  std::string word;
  in >> word;  // the type
  while (in >> word) bytes.push_back(std::stoi(word, nullptr, 16));
  return bytes;
}

// The page reads the device's options behind its busy window (211): shown again after the dialog
// closed, the page acquired the options once more.
bool AcquiredAfterTheDialog(const std::string& out) {
  const size_t dialog = out.find("dialog 154 ");
  return dialog != std::string::npos && out.find("dialog 211 ", dialog) != std::string::npos;
}

TEST(AcquisitionSettings, OkStoresTheDestinationAndThePasswordOnlyAsCipherThenAcquiresAgain) {
  InstallAcquirePrinter();
  std::filesystem::remove(DeviceLog());
  ToolRun r = RunAcquisition(kPrinter, "store.txt",
                             std::string("dialog 154\n"
                                         "  state 1857\n"
                                         "  click 1855\n"
                                         "  state 1857\n"
                                         "  type 1857 ") +
                                 kAddress + "\n  type 3282 " + kPassword + "\n  ok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  // The name edit is open only while the given destination is chosen.
  EXPECT_TRUE(Has(ControlLine(r.out, 1857), " disabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "control 1857 Edit \"\" enabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "byDestCustomize: 0 -> 2\n")) << r.out;
  EXPECT_TRUE(Has(r.out, std::string("szDestAddress:  -> ") + kAddress + "\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "VexlinkDrvUserPass REG_BINARY 76")) << r.out;
  EXPECT_FALSE(Has(r.out, kPassword)) << r.out;
  // The changed destination makes the page read the device's options again.
  EXPECT_TRUE(AcquiredAfterTheDialog(r.out)) << r.out;
  EXPECT_TRUE(Has(ReadLog(), "BdcGetDevOptionInfo")) << ReadLog();

  ToolRun data = RunTool("qxvadmin", std::string("get-data '") + kPrinter + "' VexlinkDrvUserPass");
  ASSERT_EQ(data.code, 0) << data.out;
  const std::vector<int> bytes = ValueBytes(data.out);
  ASSERT_EQ(bytes.size(), 76u) << data.out;
  const int length = bytes[74] | bytes[75] << 8;
  EXPECT_GT(length, 0) << data.out;
  EXPECT_LE(length, 73) << data.out;
  for (int i = length; i < 74; ++i) EXPECT_EQ(bytes[i], 0) << i << " " << data.out;
  EXPECT_FALSE(Has(data.out, Hex(kPassword).substr(0, 11))) << data.out;

  // The next sheet reads the record back: the dialog shows the destination and the password.
  ToolRun again = RunAcquisition(kPrinter, "again.txt", "dialog 154\n  state 1857\n  state 3282\n  cancel\n", false);
  ASSERT_EQ(again.code, 0) << again.out;
  EXPECT_TRUE(Has(ControlLine(again.out, 1857), std::string("\"") + kAddress + "\" enabled")) << again.out;
  EXPECT_TRUE(Has(ControlLine(again.out, 3282), std::string("\"") + kPassword + "\" enabled")) << again.out;
}

// Cancel puts back what the dialog found, whatever the user changed; the page then has nothing
// to store and asks the device nothing.
TEST(AcquisitionSettings, CancelPutsBackWhatTheDialogFound) {
  InstallAcquirePrinter();
  std::filesystem::remove(DeviceLog());
  ToolRun r = RunAcquisition(kPrinter, "cancel.txt",
                             "dialog 154\n"
                             "  click 1851\n"
                             "  click 1855\n"
                             "  type 1857 127.0.0.89\n"
                             "  type 3282 other-tea\n"
                             "  cancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDCANCEL\n")) << r.out;
  for (const char* field : {"nAutoAcquisition:", "byDestCustomize:", "szDestAddress:", "VexlinkDrvUserPass"})
    EXPECT_FALSE(Has(r.out, field)) << field << "\n" << r.out;
  EXPECT_FALSE(AcquiredAfterTheDialog(r.out)) << r.out;
}

// OK with the given destination and no name or address warns and keeps the dialog open with the
// focus on the edit; Default then takes the model's destination and clears the password.
TEST(AcquisitionSettings, AnEmptyAddressKeepsTheDialogAndDefaultClearsThePassword) {
  InstallAcquirePrinter();
  ToolRun r = RunAcquisition(kPrinter, "empty.txt",
                             "dialog 154\n"
                             "  click 1855\n"
                             "  type 1857 \"\"\n"
                             "  key 8\n"
                             "  ok\n"
                             "  focus\n"
                             "  type 3282 march-hare\n"
                             "  click 1032\n"
                             "  state 1852\n"
                             "  state 1857\n"
                             "  state 3282\n"
                             "  ok\n"
                             "messagebox 1\n",
                             false);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Warning\" \"The setting is not complete.")) << r.out;
  EXPECT_TRUE(Has(r.out, "focus 1857 Edit")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1852), " checked enabled")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1857), " disabled")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3282), "Edit \"\" enabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "byDestCustomize: 2 -> 0\n")) << r.out;
}

// The password controls exist only with the model's switch, and are open only for a machine
// whose protocol version has the driver-password interface.
TEST(AcquisitionSettings, PasswordControlsFollowTheSwitchAndTheMachinesVersion) {
  const struct {
    const char* printer;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* state;  // of 3281 and 3282
  } cases[] = {
      {"QXV No Driver Password", {{"VXLKDriverUserPassword", "VXLKDriverUserPassword \"Disable\""}}, " hidden"},
      // Every machine of the model speaks version 4.0, which has no driver-password interface.
      {"QXV Old Machine", {{"  VXLKVersion", "  VXLKVersion      \"VERSION_4_0\""}}, " disabled"},
      {"QXV Shipped Machine", {}, " enabled"},
  };
  for (const auto& c : cases) {
    const std::string printer = VariantPrinter(c.printer, c.edits);
    ToolRun r = RunAcquisition(printer, "switch.txt",
                               "dialog 154\n  state 3281\n  state 3282\n  state 3283\n  click 1851\n  ok\n");
    ASSERT_EQ(r.code, 0) << r.out;
    for (int id : {3281, 3282}) EXPECT_TRUE(Has(ControlLine(r.out, id), c.state)) << c.printer << " " << id << r.out;
    if (std::string(c.state) == " hidden") {
      EXPECT_TRUE(Has(ControlLine(r.out, 3283), " hidden")) << r.out;
    }
    EXPECT_TRUE(Has(r.out, "nAutoAcquisition: 1 -> 0\n")) << c.printer << r.out;
    // Nothing typed, nothing enciphered: no password record is written.
    EXPECT_FALSE(Has(r.out, "VexlinkDrvUserPass")) << c.printer << r.out;
  }
}

// While the selected machine's version has no driver-password interface, the information icon
// names the machines (and phases) whose version has it.
TEST(AcquisitionSettings, TheInformationIconNamesTheMachinesWithTheDriverPassword) {
  // Both machines speak 3.3 in their first phase and 5.0 in their second; the first is selected.
  const std::string printer =
      VariantPrinter("QXV Phased Machines", {{"  VXLKVersion", "  VXLKVersion      \"VERSION_3_3, VERSION_5_0\""}});
  ToolRun r = RunAcquisition(printer, "hint.txt", "dialog 154\n  state 3282\n  tip 3283\n  cancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3282), " disabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "T5300 Series (Phase 2) has the driver user password.")) << r.out;
  EXPECT_TRUE(Has(r.out, "T5300P Series (Phase 2) has the driver user password.")) << r.out;
  EXPECT_FALSE(Has(r.out, "(Phase 1)")) << r.out;

  // The shipped model's first machine speaks 4.2: the password is open and the icon says nothing.
  ToolRun shipped = RunAcquisition(VariantPrinter("QXV Shipped Hint", {}), "hint2.txt",
                                   "dialog 154\n  state 3282\n  tip 3283\n  cancel\n");
  ASSERT_EQ(shipped.code, 0) << shipped.out;
  EXPECT_TRUE(Has(ControlLine(shipped.out, 3282), " enabled")) << shipped.out;
  EXPECT_FALSE(Has(shipped.out, "has the driver user password")) << shipped.out;
}

// Help opens the dialog's help context; with the printer's "ClipTest" value and the three keys
// held it traces whether each text fits its control instead.
TEST(AcquisitionSettings, HelpOpensItsContextOrTracesTheTexts) {
  InstallAcquirePrinter();
  ToolRun help = RunAcquisition(kPrinter, "help.txt", "dialog 154\n  click 9\n  cancel\n", false);
  ASSERT_EQ(help.code, 0) << help.out;
  EXPECT_TRUE(Has(help.out, "help")) << help.out;
  EXPECT_TRUE(Has(help.out, " 14000\n")) << help.out;

  ToolRun trace = RunWithTextFitTrace(kPrinter, std::string("dialog --printer '") + kPrinter + "' --id 154",
                                      "trace.txt", "dialog 154\n  click 9\n  cancel\n");
  ASSERT_EQ(trace.code, 0) << trace.out;
  EXPECT_TRUE(Has(trace.out, "Acquisition Settings Dialog Start")) << trace.out;
  EXPECT_TRUE(Has(trace.out, "\"Auto Acquisition\"")) << trace.out;
  EXPECT_FALSE(Has(trace.out, " 14000\n")) << trace.out;
}

}  // namespace
