// The Device Option page's rules on option tables built here: the input-tray chain (values in
// either order, trays without a number outside the chain) and the device's passphrase answer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "deviceoptionrules.h"

namespace {

// An option table of named options, each with its value keys in order.
class Table {
 public:
  Table(std::initializer_list<std::pair<const char*, std::vector<const char*>>> options) {
    for (const auto& [key, values] : options) {
      auto list = std::make_unique<OptionRowS144[]>(values.size() + 1);
      std::memset(list.get(), 0, sizeof(OptionRowS144) * (values.size() + 1));
      for (size_t i = 0; i < values.size(); ++i) {
        std::strncpy(list[i].head.key, values[i], sizeof list[i].head.key - 1);
        list[i].head.value = static_cast<LONG>(i);
      }
      DeviceOptionRow row{};
      row.rowSize = sizeof row;
      std::strncpy(row.key, key, sizeof row.key - 1);
      row.index = static_cast<LONG>(rows_.size());
      row.values = list.get();
      rows_.push_back(row);
      lists_.push_back(std::move(list));
    }
    rows_.push_back(DeviceOptionRow{});
  }
  const DeviceOptionTable* get() const { return rows_.data(); }
  LONG index(const char* key) const {
    for (const DeviceOptionRow& r : rows_)
      if (std::strcmp(r.key, key) == 0) return r.index;
    return -1;
  }

 private:
  std::vector<DeviceOptionRow> rows_;
  std::vector<std::unique_ptr<OptionRowS144[]>> lists_;
};

TEST(TrayChain, NumberedTraysFollowTheChosenOne) {
  EXPECT_EQ(InputTrayOptionNumber("OpInTray3"), 3);
  EXPECT_EQ(InputTrayOptionNumber("OpInTray12"), 12);
  for (const char* key : {"OpInTrayUnit", "OpInTray", "OpInTray2a", "OpOutTray2", "opintray2"})
    EXPECT_EQ(InputTrayOptionNumber(key), 0) << key;

  // Tray 5 lists "Dis" first, as the shipped model does; the unit has no "Ena" value at all.
  const Table table{{"OpHDD", {"DisOpHDD", "EnaOpHDD"}},
                    {"OpInTray2", {"EnaOpInTray2", "DisOpInTray2"}},
                    {"OpInTray3", {"EnaOpInTray3", "DisOpInTray3"}},
                    {"OpInTray4", {"EnaOpInTray4", "DisOpInTray4"}},
                    {"OpInTray5", {"DisOpInTray5", "EnaOpInTray5"}},
                    {"OpInTrayUnit", {"DisOpInTrayUnit", "OpInTrayUnit1"}}};
  struct Case {
    const char* name;
    const char* option;
    int32_t chosen;           // the value position the user chose
    std::vector<int32_t> start;  // HDD, trays 2-5, unit
    std::vector<int32_t> want;
    BOOL moved;
  } cases[] = {
      {"installing tray 4 installs 2 and 3", "OpInTray4", 0, {0, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0}, TRUE},
      {"removing tray 3 removes 4 and 5", "OpInTray3", 1, {1, 0, 0, 0, 1, 0}, {1, 0, 1, 1, 0, 0}, TRUE},
      {"installing tray 5 by its second value", "OpInTray5", 1, {0, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 1, 0}, TRUE},
      {"nothing else to move", "OpInTray2", 0, {0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0}, FALSE},
      {"the unit is no tray of the chain", "OpInTrayUnit", 1, {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1}, FALSE},
      {"another option moves no tray", "OpHDD", 0, {0, 1, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 0}, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dev = std::make_unique<DevOption>();
    std::memset(dev.get(), 0, sizeof *dev);
    for (size_t i = 0; i < c.start.size(); ++i) dev->nDeviceOptionValue[i] = c.start[i];
    dev->nDeviceOptionValue[table.index(c.option)] = c.chosen;
    EXPECT_EQ(ApplyTrayChainRule(table.get(), dev.get(), table.index(c.option)), c.moved);
    std::vector<int32_t> got(dev->nDeviceOptionValue, dev->nDeviceOptionValue + c.want.size());
    EXPECT_EQ(got, c.want);
  }
  // Out of the table's range nothing happens.
  auto dev = std::make_unique<DevOption>();
  EXPECT_FALSE(ApplyTrayChainRule(table.get(), dev.get(), 64));
  EXPECT_FALSE(ApplyTrayChainRule(nullptr, dev.get(), 1));
}

TEST(DeviceKeyAnswer, TypeAndKeyOfTheAnswerBlock) {
  BYTE bytes[64] = {};
  OptionRequestBlock block{};
  block.keyAnswer = bytes;
  DeviceKeyAnswer answer{};
  EXPECT_FALSE(ReadDeviceKeyAnswer(&block, &answer)) << "no answer length: no answer";
  block.keyAnswerLength = 64;
  struct Case {
    const char* type;
    std::string key;
    int wantType;
    std::string wantKey;
  } cases[] = {
      {"UserDefined", "secret", 2, "secret"},
      {"factorydefault", "", 1, ""},
      {"Unidentified", "x", 3, "x"},
      {"Other", "y", 0, "y"},
      // A key of all 32 bytes without a terminator is cut to the page's 20 characters.
      {"UserDefined", std::string(32, 'k'), 2, std::string(20, 'k')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::memset(bytes, 0, sizeof bytes);
    std::memcpy(bytes, c.type, std::strlen(c.type));
    std::memcpy(bytes + 32, c.key.data(), c.key.size());
    ASSERT_TRUE(ReadDeviceKeyAnswer(&block, &answer));
    EXPECT_EQ(answer.type, c.wantType);
    EXPECT_EQ(std::string(answer.key), c.wantKey);
  }
}

}  // namespace
