// The authentication server dialog (2178), opened by the server button of the user
// authentication dialog on a printer of the shipped model whose device authenticates through a
// server and names some of its servers in its authentication capability (the device-link
// stand-in's office device with lines changed): the list the device names complete, what OK
// stores, what each dialog's Cancel restores, and Help.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sheetscripts.h"

namespace {

const char kPrinter[] = "QXV Server Auth";
const char kAddress[] = "127.0.0.82";

// The office device authenticating through a server, with the given servers ("N=number|name"
// rows) and lines added to its description.
void DescribeDevice(const std::string& servers, const std::string& extra = "") {
  const char* source = std::getenv("QXV_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/data/devices/office.ini");
  std::stringstream text;
  std::string line;
  while (std::getline(in, line)) text << (line == "AuthType=Device" ? "AuthType=Server" : line) << "\n";
  text << "\n[VexlinkServers]\n" << servers << "\n" << extra;
  std::filesystem::create_directories(QxvRootDir() + "/devices");
  std::ofstream(QxvRootDir() + "/devices/" + kAddress + ".ini") << text.str();
}

void InstallServerPrinter() {
  static bool done = false;
  InstallDemoPrinter();
  DescribeDevice("1=3|Campus LDAP\n2=5|\n");
  if (done) return;
  done = true;
  ToolRun init = InstallDeviceLinkPrinter(kPrinter, kAddress);
  ASSERT_EQ(init.code, 0) << init.out;
  ASSERT_TRUE(Has(init.out, "DevUserAuthentication=DevUserAuthentic_GeneralSV")) << init.out;
}

// The user authentication dialog's values, then its server button; `server` is the server
// dialog's script, `end` how the user authentication dialog closes.
std::string Script(const std::string& server, const std::string& end) {
  return "dialog 2171\n"
         "  click 1872\n"
         "  type 1874 alice\n"
         "  type 2028 wonderland\n"
         "  type 1870 1001\n"
         "  type 2029 1234\n"
         "  click 2174\n"
         "  " + end + "\n"
         "dialog 2178\n" + server;
}

ToolRun RunExport(const std::string& name, const std::string& script, const std::string& extra = "") {
  return RunTool("qxvui", std::string("popup user-auth --printer '") + kPrinter + "' --script " +
                              WriteRootFile(name, script) + extra);
}

// The list holds the model's twenty servers, the device's names in place of the rows of their
// numbers ("*" before them) and without the device-named row whose name is empty; the choice is
// stored as the row's number.
TEST(AuthenticationServer, TheDevicesNamesCompleteTheListAndOkStoresTheChosenNumber) {
  InstallServerPrinter();
  const struct {
    int index;
    const char* shown;
    const char* stored;
  } cases[] = {
      {1, "Server 02", "nServerSetting: 1 -> 2\n"},
      {2, "*Campus LDAP", "nServerSetting: 1 -> 3\n"},
      {4, "Server 06", "nServerSetting: 1 -> 6\n"},  // row 5 is left out
      {18, "Server 20", "nServerSetting: 1 -> 20\n"},
  };
  for (const auto& c : cases) {
    ToolRun r = RunExport("choose.txt", Script("  state 2180\n  choose 2180 " + std::to_string(c.index) +
                                                   "\n  state 2180\n  state 2184\n  ok\n",
                                               "ok"));
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "control 2180 ComboBox \"Server 01\" items 19 selected 0 enabled")) << r.out;
    EXPECT_TRUE(Has(r.out, std::string("control 2180 ComboBox \"") + c.shown + "\" items 19 selected " +
                               std::to_string(c.index) + " enabled"))
        << r.out;
    // Not a middle server: the expense code is shown but closed.
    EXPECT_TRUE(Has(ControlLine(r.out, 2184), " disabled")) << r.out;
    EXPECT_TRUE(Has(r.out, "result 1\n")) << r.out;
    EXPECT_TRUE(Has(r.out, c.stored)) << r.out;
    EXPECT_TRUE(Has(r.out, "szRecipientUserName:  -> alice\n")) << r.out;
  }
}

// A capability whose count says more than its 808 bytes hold is read for 20 entries at most;
// the list the device's rows name is the same.
TEST(AuthenticationServer, ACountBeyondTheRecordIsBounded) {
  InstallServerPrinter();
  DescribeDevice("1=3|Campus LDAP\n2=5|\n", "ServerCount=4000\n");
  ToolRun r = RunExport("bounded.txt", Script("  choose 2180 2\n  state 2180\n  ok\n", "ok"));
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "control 2180 ComboBox \"*Campus LDAP\" items 19 selected 2 enabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "nServerSetting: 1 -> 3\n")) << r.out;
  DescribeDevice("1=3|Campus LDAP\n2=5|\n");
}

// The server dialog's Cancel puts back the private block as it opened (what the user
// authentication dialog stored before it stays); that dialog's Cancel puts back the block as it
// found it, the server dialog's choice included.
TEST(AuthenticationServer, EachCancelRestoresWhatItsOwnDialogFound) {
  InstallServerPrinter();
  ToolRun server = RunExport("server-cancel.txt", Script("  choose 2180 2\n  cancel\n", "ok"));
  ASSERT_EQ(server.code, 0) << server.out;
  EXPECT_TRUE(Has(server.out, "result 1\n")) << server.out;
  EXPECT_FALSE(Has(server.out, "nServerSetting:")) << server.out;
  EXPECT_TRUE(Has(server.out, "szRecipientUserName:  -> alice\n")) << server.out;

  ToolRun outer = RunExport("outer-cancel.txt", Script("  choose 2180 2\n  ok\n", "cancel"));
  ASSERT_EQ(outer.code, 0) << outer.out;
  EXPECT_TRUE(Has(outer.out, "result 2\n")) << outer.out;
  for (const char* field : {"nServerSetting:", "szRecipientUserName:", "byRecipientPassword:", "szDepartmentName:"})
    EXPECT_FALSE(Has(outer.out, field)) << field << "\n" << outer.out;
}

// A stored number whose row the list leaves out selects nothing, and OK keeps the number.
TEST(AuthenticationServer, AStoredNumberWithoutItsRowIsKept) {
  InstallServerPrinter();
  const std::string dm = QxvRootDir() + "/server5.dm";
  DescribeDevice("1=3|Campus LDAP\n");
  ToolRun first = RunExport("five.txt", Script("  choose 2180 4\n  state 2180\n  ok\n", "ok"), " -o " + dm);
  ASSERT_EQ(first.code, 0) << first.out;
  ASSERT_TRUE(Has(first.out, "control 2180 ComboBox \"Server 05\" items 20 selected 4 enabled")) << first.out;
  ASSERT_TRUE(Has(first.out, "nServerSetting: 1 -> 5\n")) << first.out;

  DescribeDevice("1=3|Campus LDAP\n2=5|\n");
  ToolRun again = RunExport("five-again.txt", Script("  state 2180\n  ok\n", "ok"), " --devmode " + dm);
  ASSERT_EQ(again.code, 0) << again.out;
  EXPECT_TRUE(Has(again.out, "control 2180 ComboBox \"\" items 19 selected -1 enabled")) << again.out;
  EXPECT_TRUE(Has(again.out, "result 1\n")) << again.out;
  EXPECT_FALSE(Has(again.out, "nServerSetting:")) << again.out;
}

// From the document sheet the sheet's device record gives the names too.
TEST(AuthenticationServer, FromTheSheetTheDeviceNamesShowToo) {
  InstallServerPrinter();
  ToolRun r = RunTool("qxvui", std::string("--printer '") + kPrinter +
                                   "' --popup RunAuthenticationSettingDialog --script " +
                                   WriteRootFile("sheet.txt", Script("  choose 2180 2\n  state 2180\n  ok\n", "ok")));
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "control 2180 ComboBox \"*Campus LDAP\" items 19 selected 2 enabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nServerSetting: 1 -> 3\n")) << r.out;
}

// The Basic page's combos work on after the server dialog it opened through the user
// authentication dialog has closed.
TEST(AuthenticationServer, TheBasicPagesCombosWorkAfterTheServerDialog) {
  InstallServerPrinter();
  const std::string script = "sheet\n  page 200\n  state 1138\n  click 2170\n  state 1138\n  choose 1138 1\n"
                             "  state 1138\n  cancel\n" +
                             Script("  choose 2180 2\n  ok\n", "ok");
  ToolRun r = RunTool("qxvui", std::string("sheet --printer '") + kPrinter + "' --script " +
                                   WriteRootFile("basic.txt", script));
  ASSERT_EQ(r.code, 0) << r.out;
  size_t at = 0;
  std::vector<std::string> shown;
  while ((at = r.out.find("control 1138 ", at)) != std::string::npos) {
    shown.push_back(r.out.substr(at, r.out.find('\n', at) - at));
    ++at;
  }
  ASSERT_EQ(shown.size(), 3u) << r.out;
  EXPECT_TRUE(Has(shown[0], " items 6 selected 0 enabled")) << r.out;
  EXPECT_TRUE(Has(shown[1], " items 6 selected 0 enabled")) << r.out;
  EXPECT_TRUE(Has(shown[2], " items 6 selected 1 enabled")) << r.out;
}

// A server name wider than the dropped list shows whole in a tip beside the list at its entry, a
// name that fits shows none, and the tip goes with the list; the same from the sheet, whose
// Basic page keeps its combos working afterwards.
TEST(AuthenticationServer, ANameTheListCutsShowsWholeInATip) {
  InstallServerPrinter();
  const char kLong[] = "WORLDWIDE HEADQUARTERS DIRECTORY";  // 32 bytes, within the 33 a device name holds
  DescribeDevice(std::string("1=3|") + kLong + "\n2=5|\n");
  const std::string tips = "  droptip 2180 2\n  hover 2180\n  droptip 2180 0\n  state 2180\n  ok\n";
  const std::string shown = std::string("droptip 2180 2 \"*") + kLong + "\"\n";
  ToolRun popup = RunExport("tips.txt", Script(tips, "ok"));
  ASSERT_EQ(popup.code, 0) << popup.out;
  EXPECT_TRUE(Has(popup.out, shown)) << popup.out;
  EXPECT_TRUE(Has(popup.out, "droptip 2180 0 (none)\n")) << popup.out;
  EXPECT_TRUE(Has(popup.out, "tip 2180 (none)\n")) << popup.out;
  // The walk back to the first entry leaves the choice as it was.
  EXPECT_TRUE(Has(popup.out, "control 2180 ComboBox \"Server 01\" items 19 selected 0 enabled")) << popup.out;
  EXPECT_FALSE(Has(popup.out, "nServerSetting:")) << popup.out;

  const std::string script = "sheet\n  page 200\n  click 2170\n  state 1138\n  choose 1138 1\n  state 1138\n"
                             "  cancel\n" +
                             Script(tips, "ok");
  ToolRun sheet = RunTool("qxvui", std::string("sheet --printer '") + kPrinter + "' --script " +
                                       WriteRootFile("sheet-tips.txt", script));
  DescribeDevice("1=3|Campus LDAP\n2=5|\n");
  ASSERT_EQ(sheet.code, 0) << sheet.out;
  EXPECT_TRUE(Has(sheet.out, shown)) << sheet.out;
  EXPECT_TRUE(Has(sheet.out, "droptip 2180 0 (none)\n")) << sheet.out;
  EXPECT_TRUE(Has(sheet.out, " items 6 selected 1 enabled")) << sheet.out;
}

// Help opens the dialog's help context; with the printer's "ClipTest" value and the three keys
// held it traces whether each text fits its control instead.
TEST(AuthenticationServer, HelpOpensItsContextOrTracesTheTexts) {
  InstallServerPrinter();
  const std::string script = "dialog 2171\n  click 2174\n  cancel\ndialog 2178\n  click 9\n  cancel\n";
  ToolRun help = RunExport("help.txt", script);
  ASSERT_EQ(help.code, 0) << help.out;
  EXPECT_TRUE(Has(help.out, " 13200\n")) << help.out;

  ToolRun trace = RunWithTextFitTrace(
      kPrinter, std::string("--printer '") + kPrinter + "' --popup RunAuthenticationSettingDialog", "trace.txt",
      script);
  ASSERT_EQ(trace.code, 0) << trace.out;
  EXPECT_TRUE(Has(trace.out, "User Authentication Server Settings Dialog Start")) << trace.out;
  EXPECT_TRUE(Has(trace.out, "\"Server Setting\"")) << trace.out;
  EXPECT_FALSE(Has(trace.out, " 13200\n")) << trace.out;
}

}  // namespace
