// The device link over the stand-in QXVDLINK: sessions checked against the device's call log,
// the version and language tables, the middle-server counters, the login kinds, the answer list
// and calls of two threads under the one lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "attach.h"
#include "authstore.h"
#include "busywindow.h"
#include "controlinfo.h"
#include "devicerefresh.h"
#include "devicesession.h"
#include "driverdatafile.h"
#include "interimui.h"
#include "messageboxes.h"
#include "messagetables.h"
#include "modules.h"
#include "msgwait.h"
#include "busywindow_ids.h"
#include "qxvroot.h"
#include "qxvtestprinter.h"
#include "roadsteps.h"
#include "uicipher.h"
#include "vxlkbind.h"
#include "vxlkversion.h"
#include "wstr.h"

namespace fs = std::filesystem;

namespace {

// Without QXV_BIN_DIR the binaries are looked for in the current directory.
std::u16string BinPath(const char* name) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return Utf8ToUtf16(std::string(bin ? bin : ".") + "/" + name);
}

// Each device is a pair of files here, named after its address: the ".ini" describes it and the
// ".log" receives its calls.
std::string DevicesDir() { return QxvRootDir() + "/devices"; }

// Writes a device description of the test's own and clears its call log.
void WriteDevice(const std::string& address, const std::string& text) {
  fs::create_directories(DevicesDir());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a session can read it.
  std::ofstream(DevicesDir() + "/" + address + ".ini") << text;
  fs::remove(DevicesDir() + "/" + address + ".log");
}

// A log that does not exist gives an empty list, so a device that was never called counts zero
// calls.
std::vector<std::string> CallLog(const std::string& address) {
  std::ifstream in(DevicesDir() + "/" + address + ".log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counts the lines that are the call name alone or the name followed by a space and arguments. A
// longer call name that merely starts the same is not counted.
int CountCalls(const std::vector<std::string>& log, const std::string& call) {
  int n = 0;
  for (const std::string& line : log)
    if (line.compare(0, call.size(), call) == 0 && (line.size() == call.size() || line[call.size()] == ' ')) ++n;
  return n;
}

// Builds a device at revision 5 with one user and one department. `extra` lands after the last
// section, so it has to open a section of its own; a key meant for [Vexlink] must be put into the
// text another way.
std::string Device(const std::string& auth, const std::string& track, int withoutCredentials,
                   const std::string& extra = "") {
  return "[Device]\nName=Test\n[Vexlink]\nAuthType=" + auth + "\nAccountTrack=" + track +
         "\nLoginWithoutCredentials=" + std::to_string(withoutCredentials) +
         "\nRevision=5\nDriverPassword=0\nEncryptionType=UserDefined\nPassphrase=abcdefghijklmnopqrstuvwxy\n"
         "[VexlinkUsers]\n1=alice|wonderland\n[VexlinkDepartments]\n1=1001|1234\n" + extra;
}

// Only declared here, because the body needs VXLKCom_Delete, which is declared after this
// namespace closes.
struct RecordDeleter {
  void operator()(VxlkComRecord* r) const;
};

}  // namespace

extern "C" VxlkComRecord* VXLKCom_Create();
extern "C" int VXLKCom_Delete(VxlkComRecord* record);
void RecordDeleter::operator()(VxlkComRecord* r) const { VXLKCom_Delete(r); }

class DeviceLink : public ::testing::Test {
 protected:
  // Runs once for the suite: the model's tables, the anchor module, the lock, the bound library
  // and the installed printer are shared by its tests, so whatever a test stores with the printer
  // outlives that test.
  static void SetUpTestSuite() {
    DriverDataFile* model = OpenDriverDataFileW(BinPath("QXVDDPRC.QDT").c_str());
    ASSERT_NE(model, nullptr);
    LoadDeviceDataFrom(model);
    CloseDriverDataFile(model);
    // Loading the tables is checked through its result: without a feature record the tests would
    // have no model to work on.
    ASSERT_NE(GetFeatureRecord(), nullptr);
    anchor_ = LoadLibraryW(BinPath("QXVDLINK.dll").c_str());
    ASSERT_NE(anchor_, nullptr);
    SetOwnModuleInst(anchor_);
    // The lock is made before the library is bound. VxlkLockHold goes on without locking when
    // there is no lock, so a missing one would not show as a failure at the call.
    InitVxlkLock();
    ASSERT_NE(BindVxlkLibrary(), nullptr);
    InstallTestPrinter(u"Link Printer", u"LinkDriver");
  }
  static void TearDownTestSuite() {
    // Undoes the setup in reverse: the library is unbound while the lock still exists.
    UnbindVxlkLibrary();
    DeleteVxlkLock();
    SetOwnModuleInst(nullptr);
    FreeDeviceDataTables();
  }
  void SetUp() override {
    printer_ = OpenTestPrinter(u"Link Printer");
    ASSERT_NE(printer_, nullptr);
    // A new record for each test, so a configuration or capability held by one test cannot spare
    // the next one its device calls.
    record_.reset(VXLKCom_Create());
    ASSERT_NE(record_, nullptr);
    dev_ = std::make_unique<DevOption>(DefaultDevOption());
    block_ = std::make_unique<DocDMode>();
    // Starts as all zeros, which means user kind 0, empty names and password lengths of 0 until
    // SetUser fills them.
    std::memset(block_.get(), 0, sizeof *block_);
  }
  void TearDown() override {
    // The feature record is shared by the suite and some tests switch this setting on, so it is
    // put back after each test.
    GetFeatureRecord()->InterimAuthenticSetting = savedInterim_;
    ClosePrinter(printer_);
  }
  LPCWSTR Company() const { return CurrentSessionContext().company; }
  // Chooses an option value by its key, compared with case. An unknown option or value fails the
  // test, but the fatal check only leaves this helper and the calling test runs on.
  void Select(LPCSTR option, LPCSTR value) {
    const DeviceOptionTable* table = GetDeviceOptionTable();
    LONG place = FindDeviceOptionRow(table, option);
    ASSERT_GE(place, 0) << option;
    // The value list ends at the entry with an empty key.
    for (LONG i = 0; table[place].values[i].head.key[0]; ++i)
      if (std::strcmp(table[place].values[i].head.key, value) == 0) {
        // The DevOption keeps the index of the value within its option's list, stored at the row
        // number of the option.
        dev_->nDeviceOptionValue[place] = i;
        return;
      }
    FAIL() << option << "=" << value;
  }
  // A missing selection becomes an empty string, so that a comparison reports it instead of
  // reading through null.
  std::string Selected(LPCSTR option) {
    LPCSTR v = SelectedDeviceOptionValue(GetDeviceOptionTable(), dev_.get(), option);
    return v ? v : "";
  }
  // Fills the user and department parts of the block as a sheet would leave them: names in plain
  // UTF-16, passwords enciphered with their cipher lengths beside them.
  void SetUser(int kind, const char16_t* name, const char* password, const char16_t* department,
               const char* departmentPassword) {
    block_->bRecipientUser = static_cast<BYTE>(kind);
    std::u16string n = name, d = department;
    // The terminating zero is copied too, at two bytes a character: "alice" takes 12 bytes.
    std::memcpy(block_->szRecipientUserName, n.c_str(), (n.size() + 1) * 2);
    std::memcpy(block_->szDepartmentName, d.c_str(), (d.size() + 1) * 2);
    char buffer[81] = {};
    lstrcpynA(buffer, password, 81);
    // Enciphers in place and keeps the returned length. An empty password is not enciphered at all
    // and gets length 0.
    block_->nRecipientPasswordLen = static_cast<int16_t>(*password ? EncryptUiText(printer_, buffer, 81) : 0);
    // The full 81 bytes are copied rather than a string, because the enciphered bytes are
    // described by their length and not by a terminating zero.
    std::memcpy(block_->byRecipientPassword, buffer, 81);
    char account[73] = {};
    lstrcpynA(account, departmentPassword, 73);
    // The department password goes the same way in its smaller buffer of 73 bytes.
    block_->nDepartmentPasswordLen =
        static_cast<int16_t>(*departmentPassword ? EncryptUiText(printer_, account, 73) : 0);
    std::memcpy(block_->byDepartmentPassword, account, 73);
  }
  static HMODULE anchor_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<VxlkComRecord, RecordDeleter> record_;
  std::unique_ptr<DevOption> dev_;
  std::unique_ptr<DocDMode> block_;
  // Read when the fixture object is built, which gtest does after SetUpTestSuite, so it holds the
  // model's own value for TearDown to restore. The null check covers a suite whose setup failed.
  LONG savedInterim_ = GetFeatureRecord() ? GetFeatureRecord()->InterimAuthenticSetting : 0;
};
HMODULE DeviceLink::anchor_ = nullptr;

// A list with several versions is indexed by phase: in "VERSION_3_3, VERSION_4_2" phase 1 gives
// 4.2, phases 0 and -1 give 3.3, and phase 2 is past the end and gives 0. A single entry serves
// even phase 3. Case and surrounding spaces do not matter, and a version the parser does not know
// counts as 0.
TEST(VxlkVersions, ListsPhasesAndTheKnownSet) {
  struct Case {
    const char* text;
    LONG phase;
    double version;
  } cases[] = {
      {"VERSION_3_3, VERSION_4_2", 1, 4.2}, {"VERSION_3_3, VERSION_4_2", -1, 3.3},
      {"VERSION_3_3, VERSION_4_2", 0, 3.3}, {"VERSION_3_3, VERSION_4_2", 2, 0.0},
      {"version_4_0", 3, 4.0},              {" VERSION_51_1 ", -1, 51.1},
      {"VERSION_5_0,VERSION_9_9", 1, 0.0},  {"VERSION_INVALIDATE", 0, 0.0},
      {"", 0, 0.0},
  };
  for (const Case& c : cases) {
    VxlkVersionNode* list = ParseVxlkVersionList(c.text);
    EXPECT_DOUBLE_EQ(GetVxlkVersionAt(list, c.phase), c.version) << c.text << " @" << c.phase;
    FreeVxlkVersionList(list);
  }
  // Two listed versions make the model a per-phase one; a single version does not.
  EXPECT_TRUE(HasPerPhaseVxlkVersions("VERSION_3_3, VERSION_4_2"));
  EXPECT_FALSE(HasPerPhaseVxlkVersions("VERSION_4_2"));
  // This set is narrower than what the parser accepts: 4.2 and 5.0 count as outside it although
  // 4.2 is read correctly above. Zero, the value for no version, does not count as outside.
  for (double v : {0.0, 3.0, 3.1, 3.3, 4.0, 51.1}) EXPECT_FALSE(IsVxlkVersionOutsideKnownSet(v)) << v;
  for (double v : {4.2, 5.0, 2.0}) EXPECT_TRUE(IsVxlkVersionOutsideKnownSet(v)) << v;
}

// Follows the version as machine and phase change: the second machine speaks 3.3 in its first
// phase and 4.2 in its second.
TEST_F(DeviceLink, TheShippedModelGivesEachMachineAndPhaseItsVersion) {
  const FeatureRecord* record = GetFeatureRecord();
  const DeviceOptionTable* table = GetDeviceOptionTable();
  EXPECT_DOUBLE_EQ(GetDeviceVxlkVersion(record, dev_.get(), table), 4.2);  // the default machine
  Select("OpMachine", "OpMachine2");
  EXPECT_DOUBLE_EQ(GetDeviceVxlkVersion(record, dev_.get(), table), 3.3);  // first phase
  Select("OpMachinePhase", "OpMachinePhase2");
  EXPECT_DOUBLE_EQ(GetDeviceVxlkVersion(record, dev_.get(), table), 4.2);
  // Without a phase name the machine's first phase is used.
  EXPECT_DOUBLE_EQ(GetVxlkVersionForPhase(record, table, "OpMachine2", nullptr), 3.3);
  // Machine and phase names are matched without regard to case.
  EXPECT_DOUBLE_EQ(GetVxlkVersionForPhase(record, table, "opmachine2", "OPMACHINEPHASE2"), 4.2);
  // An unknown machine, like a null one, gives 0 and not the default machine's version.
  EXPECT_DOUBLE_EQ(GetVxlkVersionForPhase(record, table, "OpMachine9", nullptr), 0.0);
  EXPECT_DOUBLE_EQ(GetVxlkVersionForPhase(record, table, nullptr, nullptr), 0.0);
  // The model has two phases, so the name of a third one is not found and gives -1.
  EXPECT_EQ(GetOpMachinePhaseOptionCount(table), 2);
  EXPECT_EQ(FindOpMachinePhaseIndex(table, "OpMachinePhase3"), -1);
}

// Regional codes are not shortened to their language: "EN-US" and "PT-BR" stay whole, and a bare
// "ZH" stays too because the table only has the two Chinese variants. "OTHER" matches the last
// entry like any other name.
TEST(VxlkLanguage, MapsTheDriversCodes) {
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {{"JA", "Ja"},       {"en", "En"},       {"EN-US", "EN-US"}, {"PT-BR", "PT-BR"}, {"ZH-TW", "Zh_Tw"},
               {"ZH-CN", "Zh_Cn"}, {"HE", "he"},       {"SK", "sk"},       {"IS", "is"},       {"PL", "Pl"},
               {"0409", "0409"},   {"OTHER", "Other"}, {"ZH", "ZH"},       {"XX", "XX"}};
  for (const Case& c : cases) {
    char out[32];
    FormatVxlkLanguageCodeOf(c.code, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.code;
  }
  // Room for two characters and the terminating zero, so "EN-US" is cut to "EN".
  char small[3];
  FormatVxlkLanguageCodeOf("EN-US", small, sizeof small);
  EXPECT_STREQ(small, "EN");
}

// Seven numbers become seven places parted by six commas, and the layout decides which places are
// filled. Layout 1 drops the last two numbers, so "0", "0" leaves ",,". Layout 4 keeps them and
// gives the sixth number's sign to the seventh: "-5", "30" becomes "-05,-30", and "-0", "30"
// becomes "00,-30", where only the seventh still shows the sign.
TEST(InterimDate, EveryLayout) {
  struct Case {
    BYTE layout;
    std::vector<const char*> numbers;
    const char* expected;
  } cases[] = {
      {1, {"2026", "7", "4", "9", "5", "0", "0"}, "2026,07,04,09,05,,"},
      {2, {"2026", "12", "31", "", "", "", ""}, "2026,12,31,,,,"},
      {3, {"", "", "", "23", "59", "", ""}, ",,,23,59,,"},
      {4, {"2026", "1", "2", "3", "4", "9", "30"}, "2026,01,02,03,04,09,30"},
      {4, {"2026", "1", "2", "3", "4", "-5", "30"}, "2026,01,02,03,04,-05,-30"},
      {4, {"2026", "1", "2", "3", "4", "-5", "0"}, "2026,01,02,03,04,-05,00"},
      {4, {"2026", "1", "2", "3", "4", "-0", "30"}, "2026,01,02,03,04,00,-30"},
      {1, {"", "", "", "", "", "", ""}, ",,,,,,"},
      {9, {"2026", "1", "2", "3", "4", "5", "6"}, ""},
  };
  for (const Case& c : cases) {
    char out[64];
    // An unknown layout such as 9 writes an empty string, not seven empty places.
    FormatInterimDateValue(c.layout, c.numbers.data(), out, sizeof out);
    EXPECT_STREQ(out, c.expected) << int(c.layout);
  }
}

TEST_F(DeviceLink, AnswerListTakesTenEntriesOfEveryKind) {
  auto stored = std::make_unique<InterimUiRecord>();
  std::memset(stored.get(), 0, sizeof *stored);
  // Two more than the ten entries filled below; the list has to stop at ten.
  stored->count = 12;
  // Filled to the last byte, so the list's header must add its own terminating zero for the
  // comparison with 32 characters to hold.
  std::memset(stored->trailer, 'T', sizeof stored->trailer);  // 32 bytes, no terminating zero
  struct Kind {
    BYTE kind;
    const char* text;
    const char* expected;  // null: no value
  } kinds[] = {{1, "General", "General"}, {2, "0042", "42"},       {3, "1", "true"},   {3, "0", "false"},
               {5, "Note", "Note"},       {6, "B", "B"},           {7, "x", nullptr},  {8, "x", nullptr},
               {9, "nine", "nine"},       {4, nullptr, "2026,07,04,09,05,,"}};
  // One entry for each row of the table, with the row number in its id so that the order can be
  // checked afterwards.
  for (int i = 0; i < 10; ++i) {
    InterimUiEntry& e = stored->entries[i];
    std::snprintf(e.id, sizeof e.id, "Field%d", i);
    e.kind = kinds[i].kind;
    if (e.kind == 4) {
      // For a date the first value byte holds the layout, here 1, and each of the seven parts goes
      // into a slot of its own. The answer then reads "2026,07,04,09,05,,".
      e.value[0] = 1;
      const char* parts[] = {"2026", "7", "4", "9", "5", "", ""};
      for (int p = 0; p < kInterimDateParts; ++p) StoreInterimText(printer_, &e, InterimDateSlot(p), parts[p]);
    } else if (InterimTextSlot(e.kind).capacity) {
      StoreInterimText(printer_, &e, InterimTextSlot(e.kind), kinds[i].text);
    }
  }
  VxlkAnswerList* list = BuildMiddleServerAnswerList(printer_, stored.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 10);
  // Builds a string up to the terminating zero, so a header without one would come out longer than
  // 32 characters.
  EXPECT_EQ(std::string(list->header), std::string(32, 'T'));
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::string(list->entries[i].fieldId), "Field" + std::to_string(i));
    if (kinds[i].expected) {
      // The stored text is turned into the answer's form on the way: "0042" becomes "42", and "1"
      // and "0" become "true" and "false".
      ASSERT_EQ(list->entries[i].valueCount, 1);
      EXPECT_STREQ(list->entries[i].values[0], kinds[i].expected);
    } else {
      EXPECT_EQ(list->entries[i].valueCount, 0);
      // A kind without a value keeps its entry and its id, with a count of 0 and a null pointer
      // instead of an empty string.
      EXPECT_EQ(list->entries[i].values[0], nullptr);
    }
  }
  FreeMiddleServerAnswerList(list);
  // Freeing a null list must do nothing.
  FreeMiddleServerAnswerList(nullptr);
}

// Both rounds use the same record_, which holds the configuration and the capability between
// sessions. The access itself belongs to the session, so it is opened and ended in each round.
TEST_F(DeviceLink, ASecondSessionOfTheSheetAsksForNeitherConfigurationNorCapability) {
  WriteDevice("link-cache", Device("Device", "None", 0));
  for (int round = 0; round < 2; ++round) {
    DeviceSession* s = OpenDeviceSession(4.2, record_.get(), "link-cache");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(OpenDeviceAccess(s));
    EXPECT_TRUE(SyncMiddleServerSetting(s, record_.get(), printer_));
    // The second round asks the device for no capability, so the type must reach the new session
    // from the record.
    EXPECT_EQ(VXLK_GetAuthType(s), kAuthDevice);
    VXLK_Cleanup(s);
  }
  std::vector<std::string> log = CallLog("link-cache");
  EXPECT_EQ(CountCalls(log, "VXLKConfigurationCheck"), 1);
  EXPECT_EQ(CountCalls(log, "VXLKGetAuthCapability"), 1);
  EXPECT_EQ(CountCalls(log, "VXLKAccessInit"), 2);
  EXPECT_EQ(CountCalls(log, "VXLKAccessEnd"), 2);
  // The configuration check comes before every other call to the device.
  EXPECT_EQ(log.front(), "VXLKConfigurationCheck 4.2 50.1");
  // A road that must see the device afresh clears the held flags.
  record_->configurationHeld = record_->capabilityHeld = 0;
  DeviceSession* s = OpenDeviceSession(4.2, record_.get(), "link-cache");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(GetAuthCapabilityCached(record_.get(), s));
  VXLK_Cleanup(s);
  // The log was not cleared in between, so the expected 2 is one call from the rounds above and
  // one from this session.
  log = CallLog("link-cache");
  EXPECT_EQ(CountCalls(log, "VXLKConfigurationCheck"), 2);
  EXPECT_EQ(CountCalls(log, "VXLKGetAuthCapability"), 2);
}

// Covers a device that refuses, an address without a description, and a check that fails with a
// result and a detail text.
TEST_F(DeviceLink, ConfigurationFailuresEndTheSession) {
  WriteDevice("link-refused", "[Vexlink]\nRefused=1\n");
  WriteDevice("link-detail", "[Vexlink]\n[Results]\nVXLKConfigurationCheck=4\n[Details]\nVXLKConfigurationCheck=Busy\n");
  EXPECT_EQ(OpenDeviceSession(4.2, record_.get(), "link-refused"), nullptr);
  EXPECT_EQ(OpenDeviceSession(4.2, record_.get(), "link-missing"), nullptr);
  // A failed check must not be held, or the next session would skip the check and start on a
  // device that never answered.
  EXPECT_EQ(record_->configurationHeld, 0u);
  // Built step by step, because OpenDeviceSession answers null on failure and leaves no session
  // whose result could be read.
  DeviceSession* s = CreateDeviceSession();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(CheckDeviceConfiguration(s, "link-detail", 50001, 0));
  EXPECT_EQ(s->lastResult, 4);
  EXPECT_STREQ(s->detail, "Busy");
  // The port stays in the session although the check failed.
  EXPECT_EQ(s->port, 50001);
  VXLK_Cleanup(s);
  VXLK_Cleanup(nullptr);  // nothing to end
}

// Feeds capability texts straight into a session, without a device, and checks which options they
// select.
TEST_F(DeviceLink, CapabilityTypesBecomeDeviceOptions) {
  struct Case {
    const char* auth;
    const char* track;
    LONG interim;
    const char* userAuth;  // the options after; the start is "DevUserAuthentic_Dis" and "DevAccountTrack_Ena"
    const char* account;
    bool changed;
  } cases[] = {
      {"None", "None", 0, "DevUserAuthentic_Dis", "DevAccountTrack_Dis", true},
      {"Server", "AccountPassword", 0, "DevUserAuthentic_GeneralSV", "DevAccountTrack_Ena", true},
      {"Device", "Password", 0, "DevUserAuthentic_Engin", "DevAccountTrack_Ena", true},
      // The shipped model lists the middle-server value; with the switch off it is never chosen.
      {"MiddleServer", "OnWithUserAuthentication", 1, "DevUserAuthentic_InterSV", "DevAccountTrack_Ena", true},
      {"MiddleServer", "AccountPassword", 0, "DevUserAuthentic_Dis", "DevAccountTrack_Ena", false},
      {"device", "Bogus", 0, "DevUserAuthentic_Dis", "DevAccountTrack_Ena", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.auth);
    GetFeatureRecord()->InterimAuthenticSetting = c.interim;
    // Each case starts from the default options, so `changed` is measured against the same
    // starting point.
    dev_ = std::make_unique<DevOption>(DefaultDevOption());
    DeviceSession* s = CreateDeviceSession();
    ASSERT_NE(s, nullptr);
    lstrcpynA(s->capability.authType, c.auth, sizeof s->capability.authType);
    lstrcpynA(s->capability.accountTrackType, c.track, sizeof s->capability.accountTrackType);
    // Starts as TRUE, so the cases that expect no change prove that the function writes FALSE
    // itself.
    BOOL changed = TRUE;
    // Authentication types are compared with case, so "device" is unknown: the call answers FALSE
    // and both options stay as they were. "MiddleServer" with the switch off is still a known type
    // and answers TRUE, although it changes nothing.
    const bool known = std::strcmp(c.auth, "device") != 0;
    EXPECT_EQ(ApplyDeviceAuthCapability(s, dev_.get(), &changed), known ? TRUE : FALSE);
    EXPECT_EQ(changed != FALSE, c.changed);
    EXPECT_EQ(Selected("DevUserAuthentication"), c.userAuth);
    EXPECT_EQ(Selected("DevAccountTrack"), c.account);
    VXLK_Cleanup(s);
  }
  // Without a session the answer is FALSE, and the pointer for the change flag may be null.
  EXPECT_FALSE(ApplyDeviceAuthCapability(nullptr, dev_.get(), nullptr));
}

// Middle-server counters: UpdateFlag x whether the cached revision is current x ResetFlag.
TEST_F(DeviceLink, MiddleServerCountersFollowTheRevision) {
  GetFeatureRecord()->InterimAuthenticSetting = 1;
  WriteDevice("link-middle", Device("MiddleServer", "None", 0,
                                    "[MiddleServerFields]\n1=Project|1|Project|3|General\n2=Pages|2|Pages|1|10|1|99\n"));
  // With flag 0 the device is not read and no cache appears. With 1 or 2 it is read only when the
  // cached revision differs from the device's 5; a read raises the count and sets the reset flag.
  // The count starts over near its top: after 0x7FFFFFFE comes 1, the same as when none was
  // stored.
  struct Case {
    DWORD updateFlag;
    bool cachedCurrent;  // the cache holds revision 5 already
    DWORD resetFlag;
    DWORD count;         // stored "UpdateCount" (0xFFFFFFFF: none)
    int reads;           // VXLKGetMiddleServerSetting calls
    DWORD countAfter;
    DWORD resetAfter;
    bool controlInfo;    // "ControlInfo" present afterwards
  } cases[] = {
      {0, false, 0, 3, 0, 3, 0, false},
      {1, true, 0, 3, 0, 3, 0, true},
      {1, false, 0, 3, 1, 4, 1, true},
      {1, false, 1, 0x7FFFFFFE, 1, 1, 1, true},
      {1, false, 0, 0xFFFFFFFF, 1, 1, 1, true},
      {2, true, 1, 3, 0, 3, 1, true},
      {2, false, 0, 3, 1, 4, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flag " << c.updateFlag << " current " << c.cachedCurrent << " reset "
                                      << c.resetFlag << " count " << c.count);
    // The values are stored with the printer, so what the case before left there has to go first.
    DeleteControlInfo(printer_, Company());
    DeleteMiddleServerRenewalFlag(printer_, Company());
    WriteMiddleServerUpdateFlag(printer_, Company(), c.updateFlag);
    SetResetFlag(printer_, Company(), c.resetFlag);
    HKEY key = nullptr;
    // A missing count can only be made by deleting the value; writing 0xFFFFFFFF would store a
    // number.
    if (c.count == 0xFFFFFFFF) {
      if (OpenMiddleServerSettingKey(printer_, Company(), &key)) {
        RegDeleteValueW(key, u"UpdateCount");
        RegCloseKey(key);
      }
    } else {
      WriteMiddleServerUpdateCount(printer_, Company(), c.count);
    }
    if (c.cachedCurrent) {
      auto setting = std::make_unique<MsSettingRecord>();
      std::memset(setting.get(), 0, sizeof *setting);
      // Saved under revision 5, the one Device() writes into the description, with the renewal
      // flag to match. The other branch sets the flag to 4 and leaves no cache.
      SaveControlInfo(printer_, Company(), 5, setting.get());
      SetRenewalFlag(printer_, Company(), 5);
    } else {
      SetRenewalFlag(printer_, Company(), 4);
    }
    WriteDevice("link-middle", Device("MiddleServer", "None", 0,
                                      "[MiddleServerFields]\n1=Project|1|Project|3|General\n2=Pages|2|Pages|1|10|1|99\n"));
    // record_ serves all the cases, so without this the later ones would reuse the first one's
    // answers.
    record_->configurationHeld = record_->capabilityHeld = 0;
    DeviceSession* s = OpenDeviceSession(4.2, record_.get(), "link-middle");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(SyncMiddleServerSetting(s, record_.get(), printer_));
    VXLK_Cleanup(s);
    // The log was cleared when the description was written for this case, so it holds this
    // session's calls only.
    EXPECT_EQ(CountCalls(CallLog("link-middle"), "VXLKGetMiddleServerSetting"), c.reads);
    DWORD count = 0, reset = 0;
    ReadMiddleServerUpdateCount(printer_, Company(), &count);
    GetResetFlag(printer_, Company(), &reset);
    EXPECT_EQ(count, c.countAfter);
    EXPECT_EQ(reset, c.resetAfter);
    auto loaded = std::make_unique<MsSettingRecord>();
    EXPECT_EQ(LoadControlInfo(printer_, Company(), loaded.get()) != FALSE, c.controlInfo);
    // A read also stores the input screen, with the two fields of the description, and moves the
    // renewal flag from 4 to 5.
    if (c.reads) {
      auto screen = std::make_unique<InterimUiRecord>();
      ASSERT_TRUE(ReadInterimUi(printer_, Company(), screen.get()));
      EXPECT_EQ(screen->count, 2);
      EXPECT_STREQ(screen->entries[0].id, "Project");
      DWORD renewal = 0;
      GetRenewalFlag(printer_, Company(), &renewal);
      EXPECT_EQ(renewal, 5u);
    }
  }
  // A stale cache with "UpdateFlag" 2 and a device that cannot give the record is deleted.
  WriteDevice("link-middle", Device("MiddleServer", "None", 0, "[Results]\nVXLKGetMiddleServerSetting=9\n"));
  // Caches revision 4 against a device at revision 5, so the refresh is due, and the device
  // answers the read with result 9.
  auto setting = std::make_unique<MsSettingRecord>();
  std::memset(setting.get(), 0, sizeof *setting);
  SaveControlInfo(printer_, Company(), 4, setting.get());
  SetRenewalFlag(printer_, Company(), 4);
  WriteMiddleServerUpdateFlag(printer_, Company(), 2);
  record_->configurationHeld = record_->capabilityHeld = 0;
  DeviceSession* s = OpenDeviceSession(4.2, record_.get(), "link-middle");
  ASSERT_NE(s, nullptr);
  // The failed read does not fail the sync: the session goes on, only without a cached record.
  EXPECT_TRUE(SyncMiddleServerSetting(s, record_.get(), printer_));
  VXLK_Cleanup(s);
  EXPECT_FALSE(LoadControlInfo(printer_, Company(), setting.get()));
  // Set back to 1, since the flag stays with the printer after this test.
  WriteMiddleServerUpdateFlag(printer_, Company(), 1);
}

// Login kinds: forced or ordinary x user kind x authentication and account track x login
// without credentials, each against the line the device logged (or none).
TEST_F(DeviceLink, LoginKindsAgainstTheCallLog) {
  // Forced logins with user kind 0 are sent as kind 2 without a name, and this device refuses
  // them. An ordinary login with user kind 0 makes no call and fails, unless the device allows
  // logins without credentials. Where it does, even a named user with a password is sent without
  // them.
  struct Case {
    bool forced;
    const char* deviceAuth;
    int userKind;
    const char* userAuth;
    const char* account;
    int withoutCredentials;
    const char* password;
    const char* expectedLine;  // null: no login call
    bool accepted;
  } cases[] = {
      {true, "Device", 1, "DevUserAuthentic_Engin", "DevAccountTrack_Ena", 0, "wonderland",
       "VXLKLogin kind 0 user alice account 1001 server 0", true},
      {true, "Device", 1, "DevUserAuthentic_Engin", "DevAccountTrack_Ena", 0, "wrong",
       "VXLKLogin kind 0 user alice account 1001 server 0", false},
      {true, "Device", 0, "DevUserAuthentic_Engin", "DevAccountTrack_Dis", 0, "wonderland",
       "VXLKLogin kind 2 user - account - server 0", false},
      // User authentication off, account track on: the login is a named one without the user.
      {true, "None", 0, "DevUserAuthentic_Dis", "DevAccountTrack_Ena", 0, "wonderland",
       "VXLKLogin kind 0 user - account 1001 server 0", true},
      {false, "Device", 1, "DevUserAuthentic_Engin", "DevAccountTrack_Ena", 0, "wonderland",
       "VXLKLogin kind 0 user alice account 1001 server 0", true},
      {false, "Device", 0, "DevUserAuthentic_Engin", "DevAccountTrack_Ena", 0, "wonderland", nullptr, false},
      {false, "Device", 0, "DevUserAuthentic_Engin", "DevAccountTrack_Ena", 1, "wonderland",
       "VXLKLogin without credentials", true},
      {false, "Device", 1, "DevUserAuthentic_Engin", "DevAccountTrack_Dis", 1, "wonderland",
       "VXLKLogin without credentials", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.forced ? "forced" : "ordinary") << " kind " << c.userKind << " "
                                      << c.userAuth << " " << c.account << " without " << c.withoutCredentials
                                      << " " << c.password);
    // The device asks for an account in every case; whether one is sent follows the option chosen
    // below.
    WriteDevice("link-login", Device(c.deviceAuth, "AccountPassword", c.withoutCredentials));
    dev_ = std::make_unique<DevOption>(DefaultDevOption());
    Select("DevUserAuthentication", c.userAuth);
    Select("DevAccountTrack", c.account);
    // Name, password and account match the entries Device() writes, so only the rows with a wrong
    // password or without a user can be refused.
    SetUser(c.userKind, u"alice", c.password, u"1001", "1234");
    record_->configurationHeld = record_->capabilityHeld = 0;
    DeviceSession* s = OpenDeviceSession(4.2, record_.get(), "link-login");
    ASSERT_NE(s, nullptr);
    // Done before the login so that the session knows what the device reported about
    // authentication.
    ASSERT_TRUE(SyncMiddleServerSetting(s, record_.get(), printer_));
    EXPECT_EQ(LoginDeviceSession(c.forced, s, printer_, block_.get(), dev_.get(), FALSE) != FALSE, c.accepted);
    // Only a login the device saw and refused leaves this result and detail; where no call was
    // made they are not checked.
    if (!c.accepted && c.expectedLine) {
      EXPECT_EQ(s->lastResult, 4);
      EXPECT_STREQ(s->detail, "AuthIllegalPassword");
    }
    EXPECT_EQ(s->loggedIn != 0, c.accepted);
    VXLK_Cleanup(s);
    // Read after the cleanup, because the test never logs out itself: the logout belongs to
    // VXLK_Cleanup.
    std::vector<std::string> log = CallLog("link-login");
    std::vector<std::string> logins;
    for (const std::string& line : log)
      if (line.rfind("VXLKLogin", 0) == 0) logins.push_back(line);
    if (c.expectedLine) {
      // Exactly one attempt, so a refused login is not tried again in another form.
      ASSERT_EQ(logins.size(), 1u);
      EXPECT_EQ(logins[0], c.expectedLine);
    } else {
      EXPECT_TRUE(logins.empty());
    }
    // A logout follows only an accepted login.
    EXPECT_EQ(CountCalls(log, "VXLKLogout"), c.accepted ? 1 : 0);
    // The user's password must not reach the log in plain text, whatever the outcome.
    for (const std::string& line : log) EXPECT_EQ(line.find("wonderland"), std::string::npos) << line;
  }
}

// Checks the type names first, then a passphrase on its way into the DevOption and back.
TEST_F(DeviceLink, PassphraseKeepsTwentyBytesAndItsType) {
  const struct {
    const char* type;
    int parsed;
  } types[] = {{"FactoryDefault", 1}, {"userdefined", 2}, {"Unidentified", 3}, {"Other", 0}, {"", 0}};
  // The type names ignore case. Unknown and empty ones give 0, which differs from the 3 of
  // "Unidentified".
  for (const auto& t : types) EXPECT_EQ(ParseEncryptionSettingType(t.type), t.parsed) << t.type;
  VxlkEncryptionSetting answer = {};
  lstrcpynA(answer.type, "UserDefined", sizeof answer.type);
  // 25 letters, five more than are kept. The answer started as zeros, so the text is still
  // terminated.
  std::memcpy(answer.passphrase, "abcdefghijklmnopqrstuvwxy", 25);
  StorePassphraseAnswer(printer_, answer, dev_.get());
  EXPECT_EQ(dev_->nEncryptionKey, 1);
  ASSERT_GT(dev_->nEncryptionKeyLen, 0);
  // One byte larger than the 73 bytes copied in, so the text has a terminating zero even if all of
  // them are used.
  char plain[74] = {};
  std::memcpy(plain, dev_->byEncryptionKey, 73);
  ASSERT_GT(DecryptUiText(printer_, plain, dev_->nEncryptionKeyLen, 73), 0);
  // Ends at "t", the twentieth letter; "uvwxy" is cut off before enciphering.
  EXPECT_STREQ(plain, "abcdefghijklmnopqrst");
  lstrcpynA(answer.type, "FactoryDefault", sizeof answer.type);
  // Stored over the options that just held a user-defined passphrase, so the flag has to go back
  // from 1 to 0.
  StorePassphraseAnswer(printer_, answer, dev_.get());
  EXPECT_EQ(dev_->nEncryptionKey, 0);
}

// Runs each list query on one open session and checks the records it fills, then the driver forms
// with a right and a wrong password.
TEST_F(DeviceLink, QueriesFillTheSheetRecords) {
  std::string text = Device("None", "None", 0,
                            "[HeaderFooter]\n1=Company Header\n[Overlays]\n"
                            "1=7|Letterhead|A4|Portrait|Color|1|600dpi\n[Files]\n1=3|Contract.pdf\n");
  // Puts the driver password next to its neighbours in [Vexlink]; text given as `extra` would land
  // in a later section. The 17 is the length of the replaced line with its line end.
  text.replace(text.find("DriverPassword=0\n"), 17, "DriverPassword=0\nDriverUserPassword=drv\n");
  WriteDevice("link-lists", text);
  DeviceSession* s = OpenDeviceSession(4.2, record_.get(), "link-lists");
  ASSERT_NE(s, nullptr);
  // The access has to be open before the lists are asked for.
  ASSERT_TRUE(OpenDeviceAccess(s));
  auto hf = std::make_unique<DeviceHeaderFooterRecord>();
  auto overlays = std::make_unique<DeviceOverlayListRecord>();
  VxlkFileInfoList files = {};
  EXPECT_TRUE(GetDeviceHeaderFooterSettings(s, hf.get()));
  EXPECT_EQ(hf->nCount, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(hf->entries[0] + kDeviceHeaderFooterNameOffset), "Company Header");
  EXPECT_TRUE(GetDeviceOverlayList(s, overlays.get()));
  EXPECT_EQ(overlays->nCount, 1);
  // Compares ten bytes inside the entry, without asking for a terminating zero after the name.
  EXPECT_EQ(std::memcmp(overlays->entries[0] + 5, "Letterhead", 10), 0);
  EXPECT_TRUE(GetDeviceFileInfoList(s, &files));
  EXPECT_EQ(files.count, 1);
  // The file's own number from "3|Contract.pdf", not its place in the list.
  EXPECT_EQ(files.entries[0].number, 3);
  EXPECT_EQ(files.entries[0].valid, 1);
  EXPECT_STREQ(files.entries[0].name, "Contract.pdf");
  EXPECT_TRUE(GetDeviceOverlayListForDriver(s, "drv", overlays.get()));
  // A wrong driver password fails this query alone; the result and detail stay in the session for
  // the caller to read.
  EXPECT_FALSE(GetDeviceHeaderFooterSettingsForDriver(s, "nope", hf.get()));
  EXPECT_EQ(s->lastResult, 4);
  EXPECT_STREQ(s->detail, "GeneralPasswordMismatch");
  VXLK_Cleanup(s);
  std::vector<std::string> log = CallLog("link-lists");
  // Counts the whole call name only, so a query sent under a longer name does not add to these
  // two.
  EXPECT_EQ(CountCalls(log, "VXLKGetFileInfo"), 2);
  EXPECT_NE(std::find(log.begin(), log.end(), "VXLKGetFileInfo 9 from 1 count 100"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "VXLKGetFileInfo 6 from 1 count 8"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "VXLKGetDevicePermanentSetting 5"), log.end());
}

TEST_F(DeviceLink, LoginCheckWithoutAConnectionAnswersNoSession) {
  // Filled beforehand, so the empty text at the end proves that the check clears the buffer even
  // when it never reaches a device.
  char text[64] = "untouched";
  // The test printer sits on a file port: no network address.
  EXPECT_EQ(VerifyDeviceLogin(nullptr, printer_, record_.get(), dev_.get(), block_.get(), text, sizeof text, FALSE), 1);
  EXPECT_STREQ(text, "");
}

// Two threads run whole sessions against two devices at once; every call is taken under the
// one lock, and each device's log holds exactly its own session's calls.
TEST_F(DeviceLink, TwoThreadsInterleaveTheirCallsUnderTheLock) {
  WriteDevice("link-thread-a", Device("None", "None", 0, "[Files]\n1=1|a.pdf\n"));
  WriteDevice("link-thread-b", Device("None", "None", 0, "[Files]\n1=1|b.pdf\n"));
  constexpr int kRounds = 40;
  // Both threads pass a null record, so no held answers are shared and each session asks its
  // device itself. A round counts only if every step worked and the file name is the thread's own;
  // an answer from the other device would not count.
  auto run = [](const char* address, const char* file, int* good) {
    for (int i = 0; i < kRounds; ++i) {
      DeviceSession* s = OpenDeviceSession(4.2, nullptr, address);
      if (!s) continue;
      VxlkFileInfoList files = {};
      if (OpenDeviceAccess(s) && GetAuthCapabilityCached(nullptr, s) && GetDeviceFileInfoList(s, &files) &&
          std::strcmp(files.entries[0].name, file) == 0)
        ++*good;
      // Also reached when a query failed, so each opened session is ended.
      VXLK_Cleanup(s);
    }
  };
  // One counter for each thread, read only after both joins, so plain integers are enough.
  int goodA = 0, goodB = 0;
  std::thread a(run, "link-thread-a", "a.pdf", &goodA);
  std::thread b(run, "link-thread-b", "b.pdf", &goodB);
  a.join();
  b.join();
  EXPECT_EQ(goodA, kRounds);
  EXPECT_EQ(goodB, kRounds);
  for (const char* address : {"link-thread-a", "link-thread-b"}) {
    std::vector<std::string> log = CallLog(address);
    // 40 openings and 40 endings in each log: a call that went to the wrong device would upset
    // both counts.
    EXPECT_EQ(CountCalls(log, "VXLKAccessInit"), kRounds) << address;
    EXPECT_EQ(CountCalls(log, "VXLKAccessEnd"), kRounds) << address;
  }
}

// The shipped middle-server sample: its input screen (a field of every kind) is read, stored and
// turned into the answers a recipient user's login carries.
TEST_F(DeviceLink, TheMiddleServerSampleGivesAnAnswerOfEveryKind) {
  GetFeatureRecord()->InterimAuthenticSetting = 1;
  const char* bin = std::getenv("QXV_BIN_DIR");
  fs::create_directories(DevicesDir());
  // The sample is copied into the devices folder, where the address "middle-server" is looked up,
  // replacing a copy from an earlier run.
  fs::copy_file(fs::path(bin ? bin : ".") / "devices" / "middle-server.ini", DevicesDir() + "/middle-server.ini",
                fs::copy_options::overwrite_existing);
  fs::remove(DevicesDir() + "/middle-server.log");
  // With the update flag at 1 and neither cache nor renewal flag left, the sync has to read the
  // record from the device.
  WriteMiddleServerUpdateFlag(printer_, Company(), 1);
  DeleteControlInfo(printer_, Company());
  DeleteMiddleServerRenewalFlag(printer_, Company());
  DeviceSession* s = OpenDeviceSession(4.2, record_.get(), "middle-server");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(SyncMiddleServerSetting(s, record_.get(), printer_));
  EXPECT_EQ(VXLK_GetAuthType(s), kAuthMiddleServer);
  auto screen = std::make_unique<InterimUiRecord>();
  // Reads the "InterimUITmp" copy, so this also shows that the sync fills it and not only the
  // stored screen.
  ASSERT_TRUE(ReadInterimUiTmp(printer_, Company(), screen.get()));
  EXPECT_EQ(screen->count, 10);
  VxlkAnswerList* list = BuildMiddleServerAnswerList(printer_, screen.get());
  ASSERT_NE(list, nullptr);
  std::map<std::string, std::string> answers;
  // Keyed by field id, so the checks below do not depend on the order of the fields. "(none)"
  // marks an answer without a value, which an empty value could not be told from otherwise.
  for (int i = 0; i < list->count; ++i)
    answers[list->entries[i].fieldId] = list->entries[i].valueCount ? list->entries[i].values[0] : "(none)";
  EXPECT_EQ(answers["Project"], "General");
  EXPECT_EQ(answers["Pages"], "10");
  EXPECT_EQ(answers["Colour"], "true");
  EXPECT_EQ(answers["Tags"], "(none)");
  EXPECT_EQ(answers["Empty"], "(none)");
  // Only its presence is checked, not the value.
  EXPECT_EQ(answers.count("Deadline"), 1u);
  EXPECT_EQ(answers["CostCentre"], "A");
  FreeMiddleServerAnswerList(list);
  // A recipient user's ordinary login sends the answers, not a login record.
  block_->bRecipientUser = 1;
  // No name or password was set in the block, so the login has nothing but the stored answers to
  // send.
  EXPECT_TRUE(LoginDeviceSession(FALSE, s, printer_, block_.get(), dev_.get(), TRUE));
  VXLK_Cleanup(s);
  std::vector<std::string> log = CallLog("middle-server");
  bool sent = false;
  // Compares the start of the line only; the header text after it is left open.
  for (const std::string& line : log) sent = sent || line.rfind("VXLKLogin answers 10 header ", 0) == 0;
  EXPECT_TRUE(sent);
}

// ---- the busy window ----

namespace {

// Starts as zeros, so a window without text gives an empty string. 300 characters hold the longest
// message read below, which is cut at 291.
std::u16string TextOfWindow(HWND h) {
  WCHAR text[300] = {};
  GetWindowTextW(h, text, 300);
  return text;
}

// Loads the resource companions from the folder of the test's anchor, or from a folder that has
// none of them (so no template can be found) when `without` is set.
class BusyWindowTest : public DeviceLink {
 protected:
  // Hides the base function of the same name, so gtest would not run that one; the call brings in
  // the model, module and printer.
  static void SetUpTestSuite() {
    DeviceLink::SetUpTestSuite();
    // The waiting message comes from the model's message table.
    DriverDataFile* model = OpenDriverDataFileW(BinPath("QXVDDPRC.QDT").c_str());
    ASSERT_NE(model, nullptr);
    // The tables are allocated before they are loaded, and the model file is closed once they are
    // filled.
    AllocateMessageTables();
    LoadAllMessageTables(model);
    CloseDriverDataFile(model);
  }
  static void TearDownTestSuite() {
    FreeMessageTables();
    DeviceLink::TearDownTestSuite();
  }
  void SetUp() override {
    DeviceLink::SetUp();
    // Runs after the base setup, as the companions are found through the module set there.
    LoadResourceCompanions();
  }
  void TearDown() override {
    // A test may have moved the own module to another folder, so the anchor is set back first and
    // the companions are loaded from its folder again.
    SetOwnModuleInst(anchor_);
    LoadResourceCompanions();
    DeviceLink::TearDown();
  }
  // Loads a second copy of the library from a folder that holds nothing else and makes it the own
  // module.
  void WithoutCompanions() {
    const char* bin = std::getenv("QXV_BIN_DIR");
    // The process id in the name keeps test runs at the same time out of each other's folder.
    fs::path lonely = fs::temp_directory_path() / ("busy-lonely-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(lonely);
    fs::copy_file(fs::path(bin ? bin : ".") / "QXVDLINK.so", lonely / "QXVDLINK.so",
                  fs::copy_options::overwrite_existing);
    HMODULE elsewhere = LoadLibraryW(Utf8ToUtf16((lonely / "QXVDLINK.dll").string()).c_str());
    ASSERT_NE(elsewhere, nullptr);
    SetOwnModuleInst(elsewhere);
    LoadResourceCompanions();
    // Proves that no companion was found; otherwise the test would quietly run with a template.
    ASSERT_EQ(GetDlgResInst(), nullptr);
  }
};

// Walks one object through its life: created, started, started again, stopped as often, and
// stopped once too often.
TEST_F(BusyWindowTest, ShowsInItsOwnThreadAndNestedStartsOnlyCount) {
  ASSERT_NE(GetDlgResInst(), nullptr);
  BusyWindow busy(printer_, kBusyWindowMessage, kBusyWindowAnimation);
  EXPECT_EQ(busy.NestingCount(), 0);
  busy.Stop();  // without a start: nothing
  EXPECT_EQ(busy.NestingCount(), 0);
  busy.Start(nullptr);
  // Read straight after Start, which returns only when the window thread has reported ready.
  HWND shown = busy.Window();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(IsWindowVisible(shown));
  // The window belongs to another thread, so it can keep painting while the caller waits for the
  // device.
  EXPECT_NE(GetWindowThreadProcessId(shown, nullptr), GetCurrentThreadId());
  EXPECT_EQ(TextOfWindow(shown), u"Link Printer");
  WCHAR expected[291] = {};
  GetMessageText(kBusyWindowMessage, expected, 291);
  // Makes sure there is a message at all; two empty strings would pass the next comparison.
  EXPECT_NE(expected[0], 0);
  EXPECT_EQ(TextOfWindow(GetDlgItem(shown, IDC_BusyMessage)), std::u16string(expected));
  HWND animation = GetDlgItem(shown, IDC_BusyAnimation);
  ASSERT_NE(animation, nullptr);
  WCHAR cls[32] = {};
  GetClassNameW(animation, cls, 32);
  EXPECT_EQ(std::u16string(cls), u"SysAnimate32");
  const LONG_PTR ex = GetWindowLongPtrW(shown, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetTopWindow(nullptr), shown);  // topmost
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  // The second start only raises the count to 2 and keeps the same window, and the first stop only
  // lowers it again. The window goes with the last stop.
  busy.Start(nullptr);
  EXPECT_EQ(busy.NestingCount(), 2);
  EXPECT_EQ(busy.Window(), shown);
  busy.Stop();
  EXPECT_EQ(busy.NestingCount(), 1);
  EXPECT_TRUE(IsWindow(shown));
  busy.Stop();
  EXPECT_EQ(busy.NestingCount(), 0);
  EXPECT_FALSE(IsWindow(shown));
  // One stop too many leaves the count at 0; a negative count would swallow the next start.
  busy.Stop();
  EXPECT_EQ(busy.NestingCount(), 0);
}

// Three starts and no stop: the end of the scope has to remove the window by itself.
TEST_F(BusyWindowTest, DestroyingAStartedObjectRemovesTheWindowWhateverTheCount) {
  HWND shown = nullptr;
  {
    BusyWindow busy(printer_, kBusyWindowMessage, kBusyWindowAnimation);
    busy.Start(nullptr);
    busy.Start(nullptr);
    busy.Start(nullptr);
    shown = busy.Window();
    ASSERT_NE(shown, nullptr);
  }
  // Checked right after the scope, so the destructor must not return before the window is gone.
  EXPECT_FALSE(IsWindow(shown));
}

TEST_F(BusyWindowTest, AMissingTemplateStillSignalsReadyAndShowsNothing) {
  WithoutCompanions();
  BusyWindow busy(printer_, kBusyWindowMessage, kBusyWindowAnimation);
  busy.Start(nullptr);  // returns: the thread signals ready although it made no window
  // The start is counted although nothing is shown, so callers can pair Start and Stop without
  // asking whether there is a window.
  EXPECT_EQ(busy.NestingCount(), 1);
  EXPECT_EQ(busy.Window(), nullptr);
  busy.Stop();
  EXPECT_EQ(busy.NestingCount(), 0);
}

// A page's handler starts the busy window from inside its window procedure (under the window
// manager's lock); the window thread still makes its dialog, centred over the owner, and the
// foreground comes back to the owner when it stops.
LRESULT CALLBACK BusyOwnerProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // The message carries the printer handle in wParam and the vector for the results in lParam.
  if (m == WM_USER + 7) {
    auto* seen = reinterpret_cast<std::vector<HWND>*>(lp);
    BusyWindow busy(reinterpret_cast<HANDLE>(wp), kBusyWindowMessage, kBusyWindowAnimation);
    busy.Start(h);
    seen->push_back(busy.Window());
    busy.Stop();
    // Taken after Stop, to record which window the foreground went back to.
    seen->push_back(GetForegroundWindow());
    return 1;
  }
  return DefWindowProcW(h, m, wp, lp);
}

TEST_F(BusyWindowTest, StartsFromInsideAWindowProcedureOverItsOwner) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = BusyOwnerProc;
  wc.lpszClassName = u"BusyOwner";
  RegisterClassExW(&wc);
  // Created visible, so it can be the foreground window before the busy window appears.
  HWND owner = CreateWindowExW(0, u"BusyOwner", u"Owner", WS_OVERLAPPED | WS_VISIBLE, 200, 100, 600, 400, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  std::vector<HWND> seen;
  // The window belongs to this thread, so the procedure runs inside this call and `seen` on the
  // stack is filled when it returns. The 1 shows that the handler ran, as the default procedure
  // answers 0.
  EXPECT_EQ(SendMessageW(owner, WM_USER + 7, (WPARAM)printer_, (LPARAM)&seen), 1);
  ASSERT_EQ(seen.size(), 2u);
  // A window was made although the owner's thread was busy in its procedure; a start that needed
  // that thread to handle messages would hang here.
  EXPECT_NE(seen[0], nullptr);
  EXPECT_FALSE(IsWindow(seen[0]));
  EXPECT_EQ(seen[1], owner);
  DestroyWindow(owner);
}

// Two callers on two threads each run their own busy window, each with its own window thread.
TEST_F(BusyWindowTest, TwoThreadsRunBusyWindowsAtOnce) {
  // Atomic, because both threads add to it.
  std::atomic<int> shown{0};
  auto run = [&](HANDLE printer) {
    for (int i = 0; i < 10; ++i) {
      BusyWindow busy(printer, kBusyWindowMessage, kBusyWindowAnimation);
      busy.Start(nullptr);
      // Counted between the first start and the stops, so it proves that this object's own window
      // was up, whatever the other thread did.
      if (busy.Window() && IsWindowVisible(busy.Window())) ++shown;
      busy.Start(nullptr);
      busy.Stop();
      busy.Stop();
    }
  };
  std::thread a(run, printer_);
  std::thread b(run, printer_);
  a.join();
  b.join();
  // Two threads with ten rounds each; a single round without a visible window makes it fall short.
  EXPECT_EQ(shown.load(), 20);
}

}  // namespace
