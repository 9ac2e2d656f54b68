// The walks of the device's overlay-form and colour-profile tables against agents whose tables
// never end: a walk stops at its row bound or at its deadline and says which it met.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "mibwalk.h"
#include "snmpagent.h"
#include "snmpapi.h"
#include "winmem.h"

namespace {

const std::string kOvl = "1.3.6.1.4.1.47152.1.1.1.1.6.12.1.1.";
const std::string kPrf = "1.3.6.1.4.1.47152.1.1.1.1.6.13.1.1.";

enum class Table { Overlays, Profiles };

// Every row of the table holds an entry: a form of storage list 0, or a profile of type list 0
// with a storage and a colour space (so that both walks keep every row they ask).
std::map<std::string, std::string> Endless(Table t) {
  if (t == Table::Overlays) return {{kOvl + "3.1.*", Str("FORM")}, {kOvl + "2.1.*", Int(1)}, {kOvl + "4.1.*", Str("Form")}};
  return {{kPrf + "4.1.*", Str("Profile")}, {kPrf + "5.1.*", Int(1)}, {kPrf + "3.1.*", Str("profile.icc")},
          {kPrf + "2.1.*", Int(4)},         {kPrf + "6.1.*", Int(6)}};
}

struct Walked {
  LONG entries;  // -1: no block
  DWORD error;
  std::chrono::milliseconds took;
};

Walked Walk(Table t, const char* address, const TableWalkLimits& limits) {
  SetLastError(12345);
  auto start = std::chrono::steady_clock::now();
  Walked w{-1, 0, {}};
  if (t == Table::Overlays) {
    DeviceOverlayList* list = WalkOverlayTable(address, 0, limits);
    w.error = GetLastError();
    if (list) w.entries = list->count;
    if (list) LocalFree(list);
  } else {
    DeviceProfileLists* lists = WalkProfileTable(address, limits);
    w.error = GetLastError();
    if (lists) w.entries = lists->lists[0].count;
    if (lists) LocalFree(lists);
  }
  w.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return w;
}

class TableWalk : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(BindSnmpApis()); }
  void TearDown() override { UnbindSnmpApis(); }
};

}  // namespace

TEST_F(TableWalk, ATableWithoutEndStopsAtTheRowBoundAndSaysSo) {
  struct Case {
    Table table;
    const char* address;
  } cases[] = {{Table::Overlays, "127.0.0.50"}, {Table::Profiles, "127.0.0.51"}};
  for (const Case& c : cases) {
    SnmpAgent agent(c.address, Endless(c.table));
    ASSERT_TRUE(agent.Running()) << c.address;
    Walked w = Walk(c.table, c.address, {25, 30000});
    EXPECT_EQ(w.entries, 25) << c.address;
    EXPECT_EQ(w.error, static_cast<DWORD>(ERROR_MORE_DATA)) << c.address;
  }
}

TEST_F(TableWalk, ATableThatEndsInsideTheBoundSaysNothingOfIt) {
  SnmpAgent agent("127.0.0.49", {{kOvl + "3.1.1", Str("A")}, {kOvl + "2.1.1", Int(1)}, {kOvl + "4.1.1", Str("Form A")},
                                 {kOvl + "3.1.2", Str("B")}, {kOvl + "2.1.2", Int(2)}});
  ASSERT_TRUE(agent.Running());
  Walked w = Walk(Table::Overlays, "127.0.0.49", {3, 30000});
  EXPECT_EQ(w.entries, 1);
  EXPECT_EQ(w.error, 0u);
}

TEST_F(TableWalk, AnAgentThatAnswersEveryGetLateStopsAtTheDeadline) {
  // Each answer comes 450 ms after its GET, inside a try's wait: without a deadline a table of
  // 32,767 rows would take hours.
  struct Case {
    Table table;
    const char* address;
  } cases[] = {{Table::Overlays, "127.0.0.48"}, {Table::Profiles, "127.0.0.47"}};
  for (const Case& c : cases) {
    SnmpAgent agent(c.address, Endless(c.table), "normal", "--delay 0.45");
    ASSERT_TRUE(agent.Running()) << c.address;
    Walked w = Walk(c.table, c.address, {32767, 1500});
    EXPECT_EQ(w.entries, -1) << c.address;
    EXPECT_EQ(w.error, static_cast<DWORD>(ERROR_TIMEOUT)) << c.address;
    EXPECT_GE(w.took, std::chrono::milliseconds(1500)) << c.address;
    // The GET under way at the deadline ends by itself: at most five tries of 500 ms.
    EXPECT_LT(w.took, std::chrono::milliseconds(1500 + 2500 + 1000)) << c.address;
  }
}
