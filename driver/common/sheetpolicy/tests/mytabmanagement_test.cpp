// The My Tab modes of the three user classes: the shipped model's modes ("MyTab_Open" "on",
// "MyTab_Open_User" "on", "MyTab_Open_Client" "on"; edit "on", "only", "on"; "MyTab_Management"
// "Enable") with the printer's management bytes, written at their offsets of the stored DevOption.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "mytabmanagement.h"
#include "shippedmodel.h"

namespace {

using Modes = std::array<BYTE, 3>;  // administrator, user, connection

// A stored DevOption with the management bytes "MT_MngOpen", "MT_MngShare", "MT_MngEdit" and
// "MT_MngGuide" at bytes 6,132 to 6,135.
std::unique_ptr<DevOption> Stored(BYTE open, BYTE share, BYTE edit, BYTE guide = 1) {
  auto block = std::make_unique<DevOption>(BuiltinDevOption());
  BYTE* raw = reinterpret_cast<BYTE*>(block.get());
  raw[6132] = open;
  raw[6133] = share;
  raw[6134] = edit;
  raw[6135] = guide;
  return block;
}

Modes OpenOf(const MyTabManagementFlags& f) { return {f.open[0], f.open[1], f.open[2]}; }
Modes EditOf(const MyTabManagementFlags& f) { return {f.edit[0], f.edit[1], f.edit[2]}; }

struct Case {
  const char* what;
  BYTE open, share, edit;
  Modes opened, edited;
};

void Check(const FeatureRecord* record, const Case& c) {
  SCOPED_TRACE(c.what);
  auto block = Stored(c.open, c.share, c.edit);
  MyTabManagementFlags flags = MyTabFlagsOfModel(record);
  MergeMyTabManagementFlags(&flags, record, block.get());
  EXPECT_EQ(OpenOf(flags), c.opened);
  EXPECT_EQ(EditOf(flags), c.edited);
  for (SheetUserClass who : {SheetUserClass::Administrator, SheetUserClass::User, SheetUserClass::Client})
    EXPECT_EQ(MyTabModeOf(record, block.get(), who), c.opened[static_cast<int>(who)]) << static_cast<int>(who);
}

TEST(MyTabManagement, ShippedModelWithThePrintersSettings) {
  const FeatureRecord* shipped = ShippedRecord();
  ASSERT_NE(shipped, nullptr);
  EXPECT_EQ(OpenOf(MyTabFlagsOfModel(shipped)), (Modes{1, 1, 1}));
  EXPECT_EQ(EditOf(MyTabFlagsOfModel(shipped)), (Modes{1, 2, 1}));
  const Case cases[] = {
      {"not managed by the printer: the data file holds", 0, 1, 0, {1, 1, 1}, {1, 2, 1}},
      {"managed, own arrangements, editing allowed", 1, 0, 1, {1, 1, 1}, {1, 1, 1}},
      {"managed, own arrangements, editing forbidden", 1, 0, 0, {1, 1, 1}, {0, 0, 0}},
      {"shared, the administrator edits", 1, 1, 1, {1, 1, 1}, {1, 0, 0}},
      {"shared, nobody edits", 1, 1, 0, {1, 1, 1}, {0, 0, 0}},
  };
  for (const Case& c : cases) Check(shipped, c);
  // The driver's default DevOption: managed, not shared, editable.
  EXPECT_EQ(BuiltinDevOption().MT_MngOpen, 1);
  MyTabManagementFlags flags = MyTabFlagsOfModel(shipped);
  MergeMyTabManagementFlags(&flags, shipped, &BuiltinDevOption());
  EXPECT_EQ(EditOf(flags), (Modes{1, 1, 1}));
}

TEST(MyTabManagement, ModesOtherThanOnAndAModelWithoutManagement) {
  // The shipped model with My Tab alone for the administrator, none for users and no management.
  FeatureRecord record;
  std::memcpy(&record, ShippedRecord(), sizeof record);
  record.MyTab_Open = 2;
  record.MyTab_Open_User = 0;
  record.MyTab_Management = 0;
  const Case cases[] = {
      {"own arrangements: the modes stay, the edit bytes follow the printer", 1, 0, 0, {2, 0, 1}, {0, 0, 0}},
      {"shared: users and connections see My Tab with the other pages", 1, 1, 1, {2, 1, 1}, {1, 0, 0}},
      {"not managed", 0, 1, 1, {2, 0, 1}, {1, 2, 1}},
  };
  for (const Case& c : cases) Check(&record, c);
}

TEST(MyTabManagement, MissingRecordOrBlock) {
  MyTabManagementFlags flags = MyTabFlagsOfModel(nullptr);
  EXPECT_EQ(OpenOf(flags), (Modes{0, 0, 0}));
  flags.open[1] = 2;
  auto block = Stored(1, 1, 1);
  MergeMyTabManagementFlags(&flags, nullptr, block.get());
  MergeMyTabManagementFlags(&flags, ShippedRecord(), nullptr);
  MergeMyTabManagementFlags(nullptr, ShippedRecord(), block.get());
  EXPECT_EQ(flags.open[1], 2);
  // Without the printer's block the data file's mode holds.
  EXPECT_EQ(MyTabModeOf(ShippedRecord(), nullptr, SheetUserClass::User), 1);
  EXPECT_EQ(MyTabModeOf(nullptr, block.get(), SheetUserClass::User), 0);
}

}  // namespace
