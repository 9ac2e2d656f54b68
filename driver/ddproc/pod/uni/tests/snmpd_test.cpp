// The MIB requests against Net-SNMP's agent: snmpd run in the foreground on a loopback address
// of its own from a configuration the test writes (community "public", the objects as
// "override" lines, the agent's own MIB modules left out).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ddproclib.h"
#include "devicerecords.h"
#include "snmpagent.h"

namespace {

// Sends the library's MIB requests to a real SNMP agent and compares the entries they fill in or
// the lists they return. One snmpd serves the whole suite: SetUpTestSuite writes its objects and
// starts it, the tests only read from it, and TearDownTestSuite stops it. The expected values in
// the tests follow from the override lines there, so the two have to be changed together. The last
// test puts an SnmpAgent in front of the same snmpd to delay its answers.
typedef BOOL (*OptionProc)(LPCSTR, LONG, OptionRequestEntry*);
typedef BOOL (*SupplyProc)(LPCSTR, LONG, SupplyEntry*);
typedef DeviceOverlayList* (*OverlayProc)(LPCSTR, LONG);
typedef DeviceProfileLists* (*ProfileProc)(LPCSTR);
typedef void (*FreeProc)(void*);

// Shared by the agent's configuration, the requests and the slow link's forwarding. The link needs
// an address of its own beside it.
const char* kAddress = "127.0.0.96";

// Starts snmpd in the background, takes its process id from the pid file and kills it by that id.
// When the file does not appear, pid_ stays 0 and Running() is false.
class Snmpd {
 public:
  explicit Snmpd(const std::vector<std::string>& overrides) {
    const char* root = std::getenv("QXV_ROOT");
    dir_ = std::filesystem::path(root ? root : "/tmp") / "snmpd";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::ofstream conf(dir_ / "snmpd.conf");
    conf << "agentAddress udp:" << kAddress << ":161\nrocommunity public default\n";
    for (const std::string& o : overrides) conf << "override " << o << "\n";
    conf.close();
    // The empty MIBS keeps Net-SNMP from loading MIB text files, and -C keeps it from reading any
    // configuration but the one given with -c. The timeout ends the agent after 300 seconds even
    // if the destructor never runs.
    std::string command = "MIBS= timeout 300 snmpd -f -C -c '" + (dir_ / "snmpd.conf").string() +
                          "' -I override,vacm_conf,vacm_vars -Lf '" + (dir_ / "snmpd.log").string() + "' -p '" +
                          (dir_ / "pid").string() + "' > /dev/null 2>&1 &";
    if (std::system(command.c_str()) != 0) return;
    // Waits at most 100 times 50 ms, which is 5 seconds.
    for (int i = 0; i < 100 && !std::filesystem::exists(dir_ / "pid"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream(dir_ / "pid") >> pid_;
    // The pid file alone does not prove that requests are answered yet, so the agent gets a little
    // longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ~Snmpd() {
    if (pid_ > 0) std::system(("kill -9 " + std::to_string(pid_) + " 2>/dev/null").c_str());
    // Gives the killed process time to go and release its address and port.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  bool Running() const { return pid_ > 0; }

 private:
  std::filesystem::path dir_;
  long pid_ = 0;
};

// Both prefixes end in a dot and are completed by a column and a row: kOvl + "3.1.2" is column 3
// of row 2. The rows of one table belong together by that last number.
const std::string kOvl = ".1.3.6.1.4.1.47152.1.1.1.1.6.12.1.1.";
const std::string kPrf = ".1.3.6.1.4.1.47152.1.1.1.1.6.13.1.1.";

class SnmpdTest : public ::testing::Test {
 protected:
  static Snmpd* agent;
  static void SetUpTestSuite() {
    std::vector<std::string> o = {
        ".1.3.6.1.2.1.1.2.0 object_id .1.3.6.1.4.1.47152.1.1.1.1.1.10.1.1",
        ".1.3.6.1.2.1.25.2.3.1.5.1 integer 1024",
        ".1.3.6.1.2.1.25.2.3.1.2.3 object_id .1.3.6.1.2.1.25.2.1.5",
        ".1.3.6.1.2.1.25.2.3.1.2.2 object_id .1.3.6.1.2.1.25.2.1.4",
        ".1.3.6.1.2.1.43.8.2.1.2.1.2 integer 4",
        ".1.3.6.1.2.1.43.8.2.1.2.1.5 integer 4",
        ".1.3.6.1.2.1.43.13.4.1.2.1.2 integer 3",
        ".1.3.6.1.4.1.47152.1.1.1.5.6.3.1.5.1 integer 11",
        ".1.3.6.1.2.1.43.11.1.1.8.1.1 integer 1000",
        ".1.3.6.1.2.1.43.11.1.1.9.1.1 integer 333",
        ".1.3.6.1.2.1.43.11.1.1.8.1.2 integer 0",
        ".1.3.6.1.2.1.43.11.1.1.9.1.2 integer 5",
        ".1.3.6.1.2.1.43.11.1.1.8.1.3 integer 100",
        ".1.3.6.1.2.1.43.11.1.1.9.1.3 integer 150",
        ".1.3.6.1.2.1.43.11.1.1.8.1.4 integer 200",
        ".1.3.6.1.2.1.43.11.1.1.9.1.4 integer 1",
        ".1.3.6.1.2.1.43.11.1.1.8.1.8 integer 1",
        ".1.3.6.1.2.1.43.11.1.1.9.1.8 integer -3",
        kOvl + "3.1.1 octet_str FORM1",
        kOvl + "2.1.1 integer 1",
        kOvl + "4.1.1 octet_str " + std::string(150, 'L'),
        kOvl + "3.1.2 octet_str FORM2",
        kOvl + "2.1.2 integer 2",
        kOvl + "4.1.2 octet_str Second",
        kPrf + "4.1.1 octet_str Office-RGB",
        kPrf + "5.1.1 integer 2",
        kPrf + "3.1.1 octet_str office-rgb.icc",
        kPrf + "2.1.1 integer 1",
        kPrf + "6.1.1 integer 6",
        kPrf + "4.1.2 octet_str Press-CMYK",
        kPrf + "5.1.2 integer 3",
        kPrf + "3.1.2 octet_str press.icc",
        kPrf + "2.1.2 integer 2",
        kPrf + "6.1.2 integer 10",
    };
    agent = new Snmpd(o);
  }
  static void TearDownTestSuite() {
    delete agent;
    agent = nullptr;
  }
  DDProcLibrary lib;
  // Without a running agent each test stops here instead of failing later on requests that nobody
  // answers.
  void SetUp() override { ASSERT_TRUE(agent && agent->Running()); }
};
Snmpd* SnmpdTest::agent = nullptr;

}  // namespace

// The left column is the feature asked for, the right one the value expected. A number can become
// part of the text, as 1024 does in "1024MB". Input tray objects exist for index 2 and 5 only, and
// just these two trays come back as Ena; the others are still answered, with Dis, and the call
// succeeds.
TEST_F(SnmpdTest, ProbeRows) {
  const char* rows[][2] = {
      {"OpMachine", "OpMachine1"},   {"OpMemory", "1024MB"},         {"OpMemoryCard1", "EnaOpMemoryCard1COK"},
      {"OpHDD", "EnaOpHDD"},         {"OpInTray2", "EnaOpInTray2"},  {"OpInTray3", "DisOpInTray3"},
      {"OpInTray4", "DisOpInTray4"}, {"OpInTray5", "EnaOpInTray5"},  {"OpDuplex", "EnaOpDuplex"},
      {"OpOutTray1", "EnaOpOutTray1"}, {"OpOutTray4", "DisOpOutTray4"}};
  std::vector<OptionRequestEntry> e(sizeof rows / sizeof rows[0]);
  for (size_t i = 0; i < e.size(); ++i) std::strcpy(e[i].feature, rows[i][0]);
  ASSERT_TRUE(lib.Get<OptionProc>("MIB_OptionRequest")(kAddress, static_cast<LONG>(e.size()), e.data()));
  for (size_t i = 0; i < e.size(); ++i) EXPECT_STREQ(e[i].value, rows[i][1]) << rows[i][0];
}

// A level of 333 out of 1000 gives 33, the fraction dropped, while 1 out of 200, half a percent,
// comes back as 1 and not 0. The suite also holds a capacity of 0, a level above its capacity and
// a level of -3, none of which a plain division turns into a percentage from 0 to 100.
TEST_F(SnmpdTest, SupplyArithmetic) {
  struct Row {
    const char* name;
    LONG kind, value;
  } rows[] = {{"Consumable2", 1, 33}, {"Consumable3", 1, 100}, {"Consumable4", 0, 0}, {"Consumable5", 1, 1},
              {"Consumable11", 2, 5}};
  std::vector<SupplyEntry> e(sizeof rows / sizeof rows[0]);
  for (size_t i = 0; i < e.size(); ++i) std::strcpy(e[i].name, rows[i].name);
  ASSERT_TRUE(lib.Get<SupplyProc>("MIB_MrkSupRequest")(kAddress, static_cast<LONG>(e.size()), e.data()));
  for (size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i].kind, rows[i].kind) << rows[i].name;
    EXPECT_EQ(e[i].value, rows[i].value) << rows[i].name;
  }
}

TEST_F(SnmpdTest, OverlayAndProfileWalks) {
  // The last argument picks the storage: 0 finds the row whose column 2 is 1, and 1, used in the
  // slow link test, finds the row where it is 2. That is why only one of the two rows is counted.
  DeviceOverlayList* list = lib.Get<OverlayProc>("MIB_OverlayRequest")(kAddress, 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 1);
  EXPECT_EQ(std::string(list->entries[0].name), std::string(127, 'L'));  // a 150-byte answer, cut to the field
  EXPECT_STREQ(list->entries[0].formName, "FORM1");
  // The list was allocated inside the library, so it goes back through the library's own function.
  lib.Get<FreeProc>("MIB_FreeOverlayInfo")(list);

  DeviceProfileLists* lists = lib.Get<ProfileProc>("MIB_ProfileRequest")(kAddress);
  ASSERT_NE(lists, nullptr);
  // Two profile rows fill three lists with one entry each, so one of the rows stands in two lists.
  ASSERT_EQ(lists->lists[0].count, 1);
  EXPECT_STREQ(lists->lists[0].entries[0].profileName, "Office-RGB");
  EXPECT_STREQ(lists->lists[0].entries[0].storage, "internalROM");
  ASSERT_EQ(lists->lists[1].count, 1);
  ASSERT_EQ(lists->lists[2].count, 1);
  EXPECT_STREQ(lists->lists[2].entries[0].name, "press.icc");
  // Column 2 becomes a storage name: 1 is "internalROM" in the first list and 2 is "internalHD"
  // here.
  EXPECT_STREQ(lists->lists[2].entries[0].storage, "internalHD");
  EXPECT_EQ(lists->lists[2].entries[0].colourSpace, 10);
  lib.Get<FreeProc>("MIB_FreeProfileInfo")(lists);
}

TEST_F(SnmpdTest, AWalkThroughASlowLink) {
  // A link that hands on every answer of the agent 1.2 s late: each GET is sent three times
  // before its first answer is back, the agent answers every one of them, and the late answers
  // reach the GETs after it, which take their own answers all the same.
  SnmpAgent link("127.0.0.95", {}, "normal", std::string("--delay 1.2 --forward ") + kAddress);
  ASSERT_TRUE(link.Running());
  SetLastError(0);
  DeviceOverlayList* list = lib.Get<OverlayProc>("MIB_OverlayRequest")("127.0.0.95", 1);
  ASSERT_NE(list, nullptr) << GetLastError();
  ASSERT_EQ(list->count, 1);
  EXPECT_STREQ(list->entries[0].name, "Second");
  EXPECT_STREQ(list->entries[0].formName, "FORM2");
  lib.Get<FreeProc>("MIB_FreeOverlayInfo")(list);
  // The log has a line for each datagram and not for each GET, so one GET sent three times adds
  // three lines.
  EXPECT_GT(link.Requests().size(), 6u);  // tries sent again while the answers were on their way
}
