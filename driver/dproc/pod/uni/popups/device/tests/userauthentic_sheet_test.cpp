// The user authentication and account-track dialog on a printer of the shipped model whose
// network port leads to the sample office device of the device-link stand-in (device
// authentication, account track, user alice / wonderland, department 1001 / 1234): opened at
// print start through its export (qxvui popup user-auth) and from the document sheet, driven by
// qxvui scripts. What the device accepted is proven by Verify, which logs in with the stored
// ciphers, and by the stand-in's call log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "sheetscripts.h"

namespace {

const char kPrinter[] = "QXV Auth";
const char kAddress[] = "127.0.0.71";

std::string DeviceFile() { return QxvRootDir() + "/devices/" + kAddress + ".ini"; }
std::string DeviceLog() { return QxvRootDir() + "/devices/" + kAddress + ".log"; }

// The office device, with lines added to its description.
void DescribeDevice(const std::string& extra = "") {
  const char* source = std::getenv("QXV_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/data/devices/office.ini");
  std::stringstream text;
  text << in.rdbuf() << "\n" << extra;
  std::filesystem::create_directories(QxvRootDir() + "/devices");
  std::ofstream(DeviceFile()) << text.str();
  std::filesystem::remove(DeviceLog());
}

// The printer installed once with the device link beside QXVUIPRC, its device options read from
// the device as the printer's install event reads them.
void InstallAuthPrinter() {
  static bool done = false;
  InstallDemoPrinter();
  DescribeDevice();
  if (done) return;
  done = true;
  ToolRun init = InstallDeviceLinkPrinter(kPrinter, kAddress);
  ASSERT_EQ(init.code, 0) << init.out;
  ASSERT_TRUE(Has(init.out, "DevUserAuthentication=DevUserAuthentic_Engin")) << init.out;
}

ToolRun RunExport(const std::string& name, const std::string& script, const std::string& extra = "") {
  return RunTool("qxvui", std::string("popup user-auth --printer '") + kPrinter + "' --script " +
                              WriteRootFile(name, script) + extra);
}

ToolRun RunFromSheet(const std::string& name, const std::string& script, const std::string& printer = kPrinter) {
  return RunTool("qxvui", "--printer '" + printer + "' --popup RunAuthenticationSettingDialog --script " +
                              WriteRootFile(name, script));
}

std::string ReadLog() {
  std::ifstream in(DeviceLog());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(UserAuthenticExport, VerifyLogsInWithTheStoredValuesAndOkKeepsThemEnciphered) {
  InstallAuthPrinter();
  const std::string dm = QxvRootDir() + "/auth.dm";
  ToolRun r = RunExport("verify.txt",
                        "dialog 2171\n"
                        "  click 1872\n"
                        "  type 1874 alice\n"
                        "  type 2028 wonderland\n"
                        "  type 1870 1001\n"
                        "  type 2029 1234\n"
                        "  click 2177\n"
                        "  ok\n"
                        "messagebox 1\n",
                        " -o " + dm);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Information\" \"Authentication succeeded.\"\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "result 1\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "szRecipientUserName:  -> alice\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "szDepartmentName:  -> 1001\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "byRecipientPassword: (changed)\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "byDepartmentPassword: (changed)\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "wonderland")) << r.out;
  // The caption is the printer's driver name and the table's caption.
  EXPECT_TRUE(Has(r.out, "dialog 2171 \"")) << r.out;

  ToolRun dump = RunTool("qxvdevmode", "dump " + dm);
  EXPECT_EQ(dump.code, 0) << dump.out;
  EXPECT_TRUE(Has(dump.out, "bRecipientUser=1\n")) << dump.out;
  EXPECT_FALSE(Has(dump.out, "nRecipientPasswordLen=0\n")) << dump.out;
  // "wonderland" in code page 1252 never stands in the block.
  EXPECT_FALSE(Has(dump.out, "776f6e6465726c616e64")) << dump.out;

  const std::string log = ReadLog();
  EXPECT_TRUE(Has(log, "alice")) << log;
  EXPECT_TRUE(Has(log, "1001")) << log;
  EXPECT_FALSE(Has(log, "wonderland")) << log;
  EXPECT_FALSE(Has(log, "1234\n")) << log;
}

// Verify shows the message of the device's answer; the detail text is matched without case.
TEST(UserAuthenticExport, VerifyShowsTheMessageOfTheDevicesAnswer) {
  InstallAuthPrinter();
  const struct {
    const char* device;    // lines added to the device description
    const char* password;  // the user password typed
    const char* message;
  } cases[] = {
      {"", "looking-glass", "The password is not correct."},
      {"[Results]\nVXLKLogin=4\n[Details]\nVXLKLogin=authILLEGALpassword\n", "wonderland",
       "The password is not correct."},
      {"[Results]\nVXLKLogin=4\n[Details]\nVXLKLogin=AuthNotFoundTrack\n", "wonderland",
       "The department is not registered."},
      {"[Results]\nVXLKLogin=4\n[Details]\nVXLKLogin=SomethingElse\n", "wonderland", "Authentication failed."},
  };
  for (const auto& c : cases) {
    DescribeDevice(c.device);
    ToolRun r = RunExport("answer.txt", std::string("dialog 2171\n"
                                                    "  click 1872\n"
                                                    "  type 1874 alice\n"
                                                    "  type 2028 ") +
                                            c.password +
                                            "\n"
                                            "  type 1870 1001\n"
                                            "  type 2029 1234\n"
                                            "  click 2177\n"
                                            "  cancel\n"
                                            "messagebox 1\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, std::string("messagebox \"Information\" \"") + c.message + "\"\n")) << c.device << r.out;
    // Cancel undoes what Verify stored.
    EXPECT_TRUE(Has(r.out, "result 2\n")) << r.out;
    EXPECT_FALSE(Has(r.out, "szRecipientUserName:")) << r.out;
    EXPECT_FALSE(Has(r.out, "byRecipientPassword:")) << r.out;
  }
  DescribeDevice();
}

// At print start a stored password is never shown: both fields open empty, and OK with them
// empty stores the ciphers of empty texts.
TEST(UserAuthenticExport, PasswordsOpenEmptyAndCanBeLeftEmpty) {
  InstallAuthPrinter();
  const std::string dm = QxvRootDir() + "/auth-first.dm";
  ToolRun first = RunExport("first.txt",
                            "dialog 2171\n  click 1872\n  type 1874 alice\n  type 2028 wonderland\n"
                            "  type 1870 1001\n  type 2029 1234\n  ok\n",
                            " -o " + dm);
  ASSERT_EQ(first.code, 0) << first.out;
  ToolRun again = RunExport("again.txt", "dialog 2171\n  state 2028\n  state 2029\n  state 1874\n  ok\n",
                            " --devmode " + dm);
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_TRUE(Has(ControlLine(again.out, 2028), "\"\" enabled")) << again.out;
  EXPECT_TRUE(Has(ControlLine(again.out, 2029), "\"\" enabled")) << again.out;
  EXPECT_TRUE(Has(ControlLine(again.out, 1874), "\"alice\" enabled")) << again.out;
  // Left empty, both passwords become the ciphers of empty texts.
  EXPECT_TRUE(Has(again.out, "result 1\n")) << again.out;
  EXPECT_TRUE(Has(again.out, "byRecipientPassword: (changed)\n")) << again.out;
  EXPECT_TRUE(Has(again.out, "byDepartmentPassword: (changed)\n")) << again.out;
  EXPECT_FALSE(Has(again.out, "szRecipientUserName:")) << again.out;
}

// The dialog from the document sheet of a printer that never asked its device: no user
// authentication (the user controls and Verify are disabled) and the model's account track on,
// whose department OK checks: an empty one shows the rule's message and the dialog stays open.
TEST(UserAuthenticSheet, WithoutTheDeviceOnlyTheDepartmentIsAskedFor) {
  InstallDemoPrinter();
  ToolRun r = RunFromSheet("plain.txt",
                           "dialog 2171\n"
                           "  state\n"
                           "  ok\n"
                           "  type 1870 1001\n"
                           "  type 2029 1234\n"
                           "  ok\n"
                           "messagebox 1\n",
                           "QXV Demo");
  EXPECT_EQ(r.code, 0) << r.out;
  for (int id : {1871, 1872, 1874, 2028, 2177})
    EXPECT_TRUE(Has(ControlLine(r.out, id), " disabled")) << id << "\n" << r.out;
  for (int id : {1870, 2029}) EXPECT_TRUE(Has(ControlLine(r.out, id), " enabled")) << id << "\n" << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Warning\" \"The ID is too long or too short.")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "szDepartmentName:  -> 1001\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "byDepartmentPassword: (changed)\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "szRecipientUserName:")) << r.out;
}

// From the sheet the stored password is shown deciphered, and a named user's empty name is
// refused by the rule's message with the dialog left open.
TEST(UserAuthenticSheet, NamedUserNeedsANameAndTheStoredPasswordIsShown) {
  InstallAuthPrinter();
  ToolRun r = RunFromSheet("named.txt",
                           "dialog 2171\n"
                           "  click 1872\n"
                           "  type 1874 \"\"\n"
                           "  type 2028 wonderland\n"
                           "  type 1870 1001\n"
                           "  type 2029 1234\n"
                           "  ok\n"
                           "  state 1874\n"
                           "  type 1874 alice\n"
                           "  ok\n"
                           "messagebox 1\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "szRecipientUserName:  -> alice\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "bRecipientUser: 0 -> 1\n")) << r.out;
}

// Help opens the dialog's help context; with the printer's "ClipTest" value and the three keys
// held it traces whether each text fits its control instead.
TEST(UserAuthenticSheet, HelpOpensItsContextOrTracesTheTexts) {
  InstallAuthPrinter();
  ToolRun help = RunFromSheet("help.txt", "dialog 2171\n  click 9\n  cancel\n");
  EXPECT_EQ(help.code, 0) << help.out;
  EXPECT_TRUE(Has(help.out, "help ")) << help.out;
  EXPECT_TRUE(Has(help.out, " 13002\n")) << help.out;

  ToolRun trace = RunWithTextFitTrace(
      kPrinter, std::string("--printer '") + kPrinter + "' --popup RunAuthenticationSettingDialog", "trace.txt",
      "dialog 2171\n  click 9\n  cancel\n");
  EXPECT_EQ(trace.code, 0) << trace.out;
  EXPECT_TRUE(Has(trace.out, "User Authentication/Account Track Dialog Start")) << trace.out;
  for (const char* text : {"\"Public User\"", "\"Department Name:\"", "\"Verify\"", "\"Help\""})
    EXPECT_TRUE(Has(trace.out, text)) << text << trace.out;
  EXPECT_FALSE(Has(trace.out, " 13002\n")) << trace.out;
}

}  // namespace
