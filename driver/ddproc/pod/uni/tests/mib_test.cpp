// The MIB requests of the loaded library against the stand-in agent: the library's own SNMP
// client runs, as no management libraries are in the system folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "ddproclib.h"
#include "devicerecords.h"
#include "snmpagent.h"

namespace {

typedef BOOL (*AddressProc)(LPCSTR);
// Takes an address, an entry count and an array that the library fills in place; the supply
// request has the same shape.
typedef BOOL (*OptionProc)(LPCSTR, LONG, OptionRequestEntry*);
typedef BOOL (*SupplyProc)(LPCSTR, LONG, SupplyEntry*);
// The number selects which forms are listed, 0 or 1. The returned block belongs to the library's
// heap and is released through MIB_FreeOverlayInfo.
typedef DeviceOverlayList* (*OverlayProc)(LPCSTR, LONG);
typedef DeviceProfileLists* (*ProfileProc)(LPCSTR);
typedef void (*FreeProc)(void*);

const char* kSysObjectId = "1.3.6.1.2.1.1.2.0";
// The identifier that the option request turns into "OpMachine1"; the one ending in 11.1.1 further
// down gives "OpMachine2".
const char* kMachine1 = "1.3.6.1.4.1.47152.1.1.1.1.1.10.1.1";

class MibTest : public ::testing::Test {
 protected:
  // Must stay the first member: the initialisers below run in declaration order and look their
  // exports up in it.
  DDProcLibrary lib;
  AddressProc accessOk = lib.Get<AddressProc>("MIB_IsAccessOK");
  AddressProc modelOk = lib.Get<AddressProc>("MIB_IsModelOK");
  OptionProc options = lib.Get<OptionProc>("MIB_OptionRequest");
  SupplyProc supplies = lib.Get<SupplyProc>("MIB_MrkSupRequest");
  OverlayProc overlays = lib.Get<OverlayProc>("MIB_OverlayRequest");
  ProfileProc profiles = lib.Get<ProfileProc>("MIB_ProfileRequest");
  FreeProc freeOverlays = lib.Get<FreeProc>("MIB_FreeOverlayInfo");
  FreeProc freeProfiles = lib.Get<FreeProc>("MIB_FreeProfileInfo");
  // Get answers null when the library did not load, so the test stops here instead of calling
  // through a null pointer.
  void SetUp() override { ASSERT_NE(lib.Module(), nullptr); }
};

// One option entry asked of a device; the answered value keyword.
std::string AskOption(OptionProc ask, const char* address, const char* feature) {
  OptionRequestEntry e{};
  std::strcpy(e.feature, feature);
  // Filled beforehand so that an empty result shows the library cleared the value, not that it
  // left the entry untouched.
  std::strcpy(e.value, "stale");
  // The request is expected to succeed even when the device has no matching object; that case
  // shows as an empty or "Dis..." value, not as a failure.
  EXPECT_TRUE(ask(address, 1, &e)) << feature;
  return e.value;
}

}  // namespace

TEST_F(MibTest, TheFirstGetOfASessionIsTheFortyOneBytesOfTheProtocol) {
  SnmpAgent agent("127.0.0.61", {{kSysObjectId, Oid(kMachine1)}});
  ASSERT_TRUE(agent.Running());
  EXPECT_TRUE(accessOk("127.0.0.61"));
  std::vector<std::string> sent = agent.Requests();
  // One datagram (more only when a loaded machine made the agent slower than a try's wait).
  ASSERT_GE(sent.size(), 1u);
  // SEQUENCE { version 0, "public", GetRequest { id 257, 0, 0, { { 1.3.6.1.2.1.1.2.0, NULL } } } }
  EXPECT_EQ(sent[0], "302702010004067075626c6963a01a020201010201000201003" "00e300c06082b060102010102000500");
}

TEST_F(MibTest, AccessAndModelChecks) {
  // Null and the empty string are both refused with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(accessOk(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(accessOk(""));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // With the empty model-check table every model is accepted without a question.
  EXPECT_TRUE(modelOk("127.0.0.250"));
  SnmpAgent agent("127.0.0.62", {});  // answers noSuchName: still an answer
  EXPECT_TRUE(accessOk("127.0.0.62"));
}

TEST_F(MibTest, AnswersThatEndTheRequestWithTheirLastError) {
  // An agent mode and the last error it must lead to. The damaged answers share one error, while a
  // wrong community and outdated answers have their own.
  struct Case {
    const char* address;
    const char* mode;
    DWORD error;
  } cases[] = {
      {"127.0.0.63", "community", ERROR_ACCESS_DENIED},
      {"127.0.0.64", "stale:5", ERROR_PATH_NOT_FOUND},
      {"127.0.0.65", "damaged:lenpast", ERROR_BAD_FORMAT},
      {"127.0.0.66", "damaged:truncated", ERROR_BAD_FORMAT},
      {"127.0.0.67", "damaged:tag", ERROR_BAD_FORMAT},
      {"127.0.0.68", "damaged:emptylist", ERROR_BAD_FORMAT},
      {"127.0.0.69", "damaged:longoid", ERROR_BAD_FORMAT},
      {"127.0.0.70", "damaged:zero", ERROR_BAD_FORMAT},
  };
  for (const Case& c : cases) {
    SnmpAgent agent(c.address, {{kSysObjectId, Oid(kMachine1)}}, c.mode);
    ASSERT_TRUE(agent.Running()) << c.mode;
    // Cleared for each case, because several in a row expect the same error and one left over from
    // the case before would pass.
    SetLastError(0);
    EXPECT_FALSE(accessOk(c.address)) << c.mode;
    EXPECT_EQ(GetLastError(), c.error) << c.mode;
  }
}

TEST_F(MibTest, AnEarlierRequestsAnswerIsDroppedAndTheRightOneTaken) {
  // Four outdated answers still leave room for the right one, while "stale:5" in the test above
  // fails with ERROR_PATH_NOT_FOUND.
  SnmpAgent agent("127.0.0.71", {{kSysObjectId, Oid(kMachine1)}}, "stale:4");
  EXPECT_EQ(AskOption(options, "127.0.0.71", "OpMachine"), "OpMachine1");
}

TEST_F(MibTest, ASilentDeviceIsAskedFiveTimesAndAnswersNoAnswer) {
  SnmpAgent agent("127.0.0.72", {}, "silent");
  ASSERT_TRUE(agent.Running());
  EXPECT_FALSE(accessOk("127.0.0.72"));
  // 4102 is the last error for a device that gave no answer at all, as opposed to one that
  // answered badly.
  EXPECT_EQ(GetLastError(), 4102u);
  std::vector<std::string> sent = agent.Requests();
  ASSERT_EQ(sent.size(), 5u);
  // As the repeated messages keep their request id, a late answer to an earlier try still matches
  // the request being waited for.
  for (const std::string& s : sent) EXPECT_EQ(s, sent[0]);  // the same message and request id
}

TEST_F(MibTest, NothingListeningIsAskedEveryTryAndAnswersNoAnswer) {
  // The port-unreachable report of the first try ends neither the try nor the request.
  auto start = std::chrono::steady_clock::now();
  SetLastError(0);
  EXPECT_FALSE(accessOk("127.0.0.59"));
  EXPECT_EQ(GetLastError(), 4102u);
  // A refused port is reported at once on loopback, so a client that gave up on that report would
  // return almost immediately. Only a lower bound is checked, so a slow machine does not fail the
  // test.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

TEST_F(MibTest, ASlowDevicesLateAnswersDoNotEndTheGetsAfterThem) {
  // Every GET is answered 1.2 s after it was first sent, and the answers to the two tries sent
  // again meanwhile follow at once: they reach the next GET of the walk, which must drop them
  // and go on sending and waiting until its own answer comes 1.2 s later.
  const std::string ovl = "1.3.6.1.4.1.47152.1.1.1.1.6.12.1.1.";
  SnmpAgent agent("127.0.0.58",
                  {{ovl + "3.1.1", Str("FORM1")}, {ovl + "2.1.1", Int(1)}, {ovl + "4.1.1", Str("Form one")}},
                  "normal", "--delay 1.2 --together");
  ASSERT_TRUE(agent.Running());
  SetLastError(0);
  // One form takes several GETs, each answered late, so a leftover answer taken for the current
  // one would put a value in the wrong column or end the walk early.
  DeviceOverlayList* list = overlays("127.0.0.58", 0);
  ASSERT_NE(list, nullptr) << GetLastError();
  ASSERT_EQ(list->count, 1);
  EXPECT_STREQ(list->entries[0].name, "Form one");
  EXPECT_STREQ(list->entries[0].formName, "FORM1");
  freeOverlays(list);
}

TEST_F(MibTest, EveryProbeRowAsTheDeviceAnswersIt) {
  const std::string storageType = "1.3.6.1.2.1.25.2.3.1.2.";
  // The table answers for some rows and leaves gaps on purpose: trays 2 and 4 have an entry and
  // come out as "Ena...", trays 3 and 5 have none and come out as "Dis...".
  SnmpAgent agent("127.0.0.73", {
                                    {kSysObjectId, Oid("1.3.6.1.4.1.47152.1.1.1.1.1.11.1.1")},
                                    {"1.3.6.1.2.1.25.2.3.1.5.1", Int(640)},
                                    {storageType + "2", Oid("1.3.6.1.2.1.25.2.1.4")},
                                    {storageType + "4", Oid("1.3.6.1.2.1.25.2.1.5")},
                                    {"1.3.6.1.2.1.43.8.2.1.2.1.2", Int(4)},
                                    {"1.3.6.1.2.1.43.8.2.1.2.1.4", Int(4)},
                                    {"1.3.6.1.2.1.43.13.4.1.2.1.2", Int(3)},
                                    {"1.3.6.1.4.1.47152.1.1.1.5.6.3.1.5.1", Int(11)},
                                });
  // All rows go out in one request. "opintray2" shows that feature names match without regard to
  // case, and "OpStapler", which has no probe, gets an empty value without ending the request.
  struct Row {
    const char* feature;
    const char* value;
  } rows[] = {
      {"OpMachine", "OpMachine2"},     {"OpMemory", "640MB"},          {"OpMemoryCard1", "EnaOpMemoryCard1CNG"},
      {"OpHDD", "EnaOpHDD"},           {"OpInTray2", "EnaOpInTray2"},  {"OpInTray3", "DisOpInTray3"},
      {"OpInTray4", "EnaOpInTray4"},   {"OpInTray5", "DisOpInTray5"},  {"OpDuplex", "EnaOpDuplex"},
      {"OpOutTray1", "EnaOpOutTray1"}, {"OpOutTray2", "DisOpOutTray2"}, {"OpOutTray3", "DisOpOutTray3"},
      {"OpOutTray4", "DisOpOutTray4"}, {"opintray2", "EnaOpInTray2"},  {"OpStapler", ""},
  };
  std::vector<OptionRequestEntry> entries(sizeof rows / sizeof rows[0]);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::strcpy(entries[i].feature, rows[i].feature);
    // A marker that is no valid answer, so a row the library skipped would show.
    std::strcpy(entries[i].value, "x");
  }
  ASSERT_TRUE(options("127.0.0.73", static_cast<LONG>(entries.size()), entries.data()));
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_STREQ(entries[i].value, rows[i].value) << rows[i].feature;
}

TEST_F(MibTest, ProbesOfADeviceWithoutThoseObjects) {
  // Values of other kinds and other numbers match nothing; the rows without a fallback stay empty.
  SnmpAgent agent("127.0.0.74", {{kSysObjectId, Str("not an identifier")},
                                 {"1.3.6.1.2.1.25.2.3.1.5.1", Int(1000)},
                                 {"1.3.6.1.4.1.47152.1.1.1.5.6.3.1.5.1", Int(12)}});
  EXPECT_EQ(AskOption(options, "127.0.0.74", "OpMachine"), "");
  // 1000 is a number but not a known memory size, so the value stays empty, whereas 640 gave
  // "640MB" in the test above.
  EXPECT_EQ(AskOption(options, "127.0.0.74", "OpMemory"), "");
  // This probe has a fallback: the device answers 12 instead of the 11 that enabled the card, and
  // the result is the disabled keyword rather than an empty value.
  EXPECT_EQ(AskOption(options, "127.0.0.74", "OpMemoryCard1"), "DisOpMemoryCard1");
  EXPECT_EQ(AskOption(options, "127.0.0.74", "OpOutTray1"), "DisOpOutTray1");
  OptionRequestEntry none{};
  // A count of zero is a valid request with nothing to do, while a null array with a count of one
  // is refused.
  EXPECT_TRUE(options("127.0.0.74", 0, &none));
  EXPECT_FALSE(options("127.0.0.74", 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MibTest, SupplyLevelsAndStates) {
  const std::string max = "1.3.6.1.2.1.43.11.1.1.8", level = "1.3.6.1.2.1.43.11.1.1.9";
  // Row n of the device's table belongs to "Consumable" n+1. Consumable3 reads row 2: level 333 of
  // capacity 1000 is 33.3 percent, reported as 33. Row 3 has a level of 150 above its capacity of
  // 100 and gives kind 0. With a capacity of 0, level 5 gives 100 and level -2 gives 0.
  SnmpAgent agent("127.0.0.75", {
                                    {max + ".1.1", Int(0)},    {level + ".1.1", Int(5)},
                                    {max + ".1.2", Int(1000)}, {level + ".1.2", Int(333)},
                                    {max + ".1.3", Int(100)},  {level + ".1.3", Int(150)},
                                    {max + ".1.4", Int(0)},    {level + ".1.4", Int(-2)},
                                    {max + ".1.8", Int(1)},    {level + ".1.8", Int(0)},
                                });
  // Kind 1 comes with a percentage and kind 2 with a state value; kind 3 is expected for the items
  // whose rows the device does not have, such as Consumable6.
  struct Row {
    const char* name;
    LONG kind, value, colour;
  } rows[] = {
      {"Consumable1", 0, 0, 0},           {"Consumable2", 1, 100, 0x00FFFF00}, {"Consumable3", 1, 33, 0x00FF00FF},
      {"Consumable4", 0, 0, 0},           {"consumable5", 1, 0, 0},            {"Consumable6", 3, 0, 0},
      {"Consumable10", 3, 0, 0},          {"Consumable11", 2, 4, 0},           {"Consumable12", 3, 0, 0},
  };
  std::vector<SupplyEntry> entries(sizeof rows / sizeof rows[0]);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::strcpy(entries[i].name, rows[i].name);
    // None of the expected numbers is 77, so a zero in the results was written by the library.
    entries[i].kind = entries[i].value = entries[i].colour = 77;
  }
  ASSERT_TRUE(supplies("127.0.0.75", static_cast<LONG>(entries.size()), entries.data()));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].kind, rows[i].kind) << rows[i].name;
    EXPECT_EQ(entries[i].value, rows[i].value) << rows[i].name;
    EXPECT_EQ(entries[i].colour, rows[i].colour) << rows[i].name;
  }
  SupplyEntry unknown[2] = {};
  std::strcpy(unknown[0].name, "Consumable2");
  std::strcpy(unknown[1].name, "Consumable13");
  // The unknown name fails the whole request, but entries before it keep their results. A caller
  // can therefore not take FALSE to mean that the array is unchanged.
  EXPECT_FALSE(supplies("127.0.0.75", 2, unknown));
  EXPECT_EQ(unknown[0].value, 100);  // done before the unknown name ended the request
}

TEST_F(MibTest, SupplyNumbersOfMoreThanFourOctets) {
  // A number whose value fits 32 bits is read in any length; one that does not is refused, not
  // cut to its last four octets (the level 4294967346 would read as 50, the capacity
  // -4294967196 as 100).
  const std::string max = "1.3.6.1.2.1.43.11.1.1.8", level = "1.3.6.1.2.1.43.11.1.1.9";
  // Raw gives the tag and the content octets, which allows numbers longer than four octets. Row
  // 2's capacity, 00 00 00 00 64, is 100 in five octets, so level 50 gives 50 percent. If the
  // other two were cut to four octets, Consumable2 would read 50 of 100 and Consumable5 25 of 100,
  // and both would wrongly get kind 1.
  SnmpAgent agent("127.0.0.60", {
                                    {max + ".1.1", Int(100)},                  {level + ".1.1", Raw("02", "0100000032")},
                                    {max + ".1.2", Raw("02", "0000000064")},   {level + ".1.2", Int(50)},
                                    {max + ".1.4", Raw("02", "ff00000064")},   {level + ".1.4", Int(25)},
                                });
  struct Row {
    const char* name;
    LONG kind, value;
  } rows[] = {{"Consumable2", 0, 0}, {"Consumable3", 1, 50}, {"Consumable5", 0, 0}};
  std::vector<SupplyEntry> entries(sizeof rows / sizeof rows[0]);
  for (size_t i = 0; i < entries.size(); ++i) std::strcpy(entries[i].name, rows[i].name);
  ASSERT_TRUE(supplies("127.0.0.60", static_cast<LONG>(entries.size()), entries.data()));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].kind, rows[i].kind) << rows[i].name;
    EXPECT_EQ(entries[i].value, rows[i].value) << rows[i].name;
  }
}

TEST_F(MibTest, SupplyStateValues) {
  // The state item's level read as its value: 0 gives 4 with the state flag, 1 gives 3, 2 and
  // more or -3 give 5, other negative levels 0.
  const std::string max = "1.3.6.1.2.1.43.11.1.1.8.1.8", level = "1.3.6.1.2.1.43.11.1.1.9.1.8";
  struct Case {
    long level;
    LONG value;
  } cases[] = {{0, 4}, {1, 3}, {2, 5}, {9, 5}, {-3, 5}, {-1, 0}, {-2, 0}};
  int n = 0;
  for (const Case& c : cases) {
    std::string address = "127.0.0." + std::to_string(80 + n++);
    // The capacity stays at 10 throughout while the level changes, so the differences in value
    // come from the level alone. Row 8 is the one behind Consumable11.
    SnmpAgent agent(address, {{max, Int(10)}, {level, Int(c.level)}});
    SupplyEntry e{};
    std::strcpy(e.name, "Consumable11");
    ASSERT_TRUE(supplies(address.c_str(), 1, &e));
    EXPECT_EQ(e.kind, 2);
    EXPECT_EQ(e.value, c.value) << c.level;
  }
}

TEST_F(MibTest, OverlayFormsWalkTheDeviceTableWithLongAnswers) {
  const std::string ovl = "1.3.6.1.4.1.47152.1.1.1.1.6.12.1.1.";
  const std::string longName(200, 'F');  // an answer over 128 bytes: long-form lengths
  SnmpAgent agent("127.0.0.76", {
                                    {ovl + "3.1.1", Str("FORM1")},  {ovl + "2.1.1", Int(1)}, {ovl + "4.1.1", Str("Form one")},
                                    {ovl + "3.1.2", Str("FORM2")},  {ovl + "2.1.2", Int(2)}, {ovl + "4.1.2", Str("Form two")},
                                    {ovl + "3.1.3", Str(longName)}, {ovl + "2.1.3", Int(1)}, {ovl + "4.1.3", Str(longName)},
                                });
  // Selection 0 takes the forms whose column 2 holds 1, here the first and the third; selection 1
  // takes the one that holds 2. Column 4 becomes the display name and column 3 the form name.
  DeviceOverlayList* list = overlays("127.0.0.76", 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2);
  EXPECT_STREQ(list->entries[0].name, "Form one");
  EXPECT_STREQ(list->entries[0].formName, "FORM1");
  EXPECT_STREQ(list->entries[0].storage, "OvlForm_HDD");
  // The 200-character name is cut to its first 127 characters instead of being dropped or running
  // over the field.
  EXPECT_EQ(std::string(list->entries[1].formName), longName.substr(0, 127));
  // The first block is released before the variable is used for the second one.
  freeOverlays(list);
  list = overlays("127.0.0.76", 1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 1);
  EXPECT_STREQ(list->entries[0].name, "Form two");
  freeOverlays(list);
  // A selection other than 0 or 1 gives null with ERROR_INVALID_PARAMETER, so there is nothing to
  // free.
  EXPECT_EQ(overlays("127.0.0.76", 2), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Both free exports must accept null, so a caller can pass on the result of a failed request.
  freeOverlays(nullptr);
  freeProfiles(nullptr);
}

TEST_F(MibTest, ADeviceWithoutTheOverlayTableGivesAnEmptyBlock) {
  SnmpAgent agent("127.0.0.77", {});
  DeviceOverlayList* list = overlays("127.0.0.77", 0);
  // A device that answers but has no such table is not a failure: the block exists with a count of
  // 0 and still has to be freed. Null is kept for errors.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 0);
  freeOverlays(list);
}

TEST_F(MibTest, ProfilesFallIntoTheirTypeLists) {
  const std::string prf = "1.3.6.1.4.1.47152.1.1.1.1.6.13.1.1.";
  std::map<std::string, std::string> table;
  // {col4 name, col3 name, type, storage code, colour-space code}
  struct Profile {
    const char* name;
    // Two rows are here to be left out: "NoStore" has storage code 9, which matches no known
    // storage, and "Other" has the unknown type 7. Codes 4 and 5 become "Prof_HDD" and
    // "Prof_MemoryCard1".
    long type, storage, space;
  } rows[] = {{"RGB-A", 1, 4, 6}, {"CMYK-B", 3, 5, 10}, {"Link", 4, 3, 6}, {"NoStore", 2, 9, 6}, {"Other", 7, 4, 6}};
  // Numbers the table rows from 1, the last part of each identifier; the five columns of a profile
  // share the same number.
  int n = 1;
  for (const Profile& p : rows) {
    std::string i = "." + std::to_string(n++);
    table[prf + "4.1" + i] = Str(p.name);
    table[prf + "3.1" + i] = Str(std::string("file-") + p.name);
    table[prf + "5.1" + i] = Int(p.type);
    table[prf + "2.1" + i] = Int(p.storage);
    table[prf + "6.1" + i] = Int(p.space);
  }
  SnmpAgent agent("127.0.0.78", table);
  DeviceProfileLists* lists = profiles("127.0.0.78");
  ASSERT_NE(lists, nullptr);
  // The shipped model leaves "UseDeviceLinkProfile" off, so the type-4 profile is skipped.
  ASSERT_EQ(lists->lists[0].count, 1);
  EXPECT_STREQ(lists->lists[0].entries[0].profileName, "RGB-A");
  EXPECT_STREQ(lists->lists[0].entries[0].name, "file-RGB-A");
  EXPECT_STREQ(lists->lists[0].entries[0].storage, "Prof_HDD");
  EXPECT_EQ(lists->lists[0].entries[0].colourSpace, 6);
  // The one type-3 profile appears in both lists 1 and 2: the storage and colour space checked in
  // list 2 are those of "CMYK-B".
  ASSERT_EQ(lists->lists[1].count, 1);
  ASSERT_EQ(lists->lists[2].count, 1);
  EXPECT_STREQ(lists->lists[1].entries[0].profileName, "CMYK-B");
  EXPECT_STREQ(lists->lists[2].entries[0].storage, "Prof_MemoryCard1");
  EXPECT_EQ(lists->lists[2].entries[0].colourSpace, 10);
  freeProfiles(lists);
}

TEST_F(MibTest, AnUnreachableNameFailsTheOpen) {
  // The temporary vector lives until the end of the full expression, so the pointer stays valid
  // for the whole call. Names under .invalid are reserved and never resolve.
  EXPECT_FALSE(options("no-such-printer.invalid", 1, std::vector<OptionRequestEntry>(1).data()));
  // Windows numbers its name lookup errors from 11001 on, and which one comes back depends on the
  // resolver, so the check takes a lower bound rather than one code.
  EXPECT_GE(GetLastError(), static_cast<DWORD>(11001));
}
