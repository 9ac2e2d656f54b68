/*
 * Works out which My Tab mode each user class gets. The data file's modes are the starting point,
 * and the printer's management bytes then overwrite some of them, so the merge must come second.
 */
#include "mytabmanagement.h"

namespace {

constexpr int kAdmin = static_cast<int>(SheetUserClass::Administrator);
constexpr int kUser = static_cast<int>(SheetUserClass::User);
constexpr int kClient = static_cast<int>(SheetUserClass::Client);

}  // namespace

MyTabManagementFlags MyTabFlagsOfModel(const FeatureRecord* record) {
  MyTabManagementFlags flags{};
  if (!record) return flags;
  flags.open[kAdmin] = record->MyTab_Open;
  flags.open[kUser] = record->MyTab_Open_User;
  flags.open[kClient] = record->MyTab_Open_Client;
  flags.edit[kAdmin] = record->MyTab_Edit;
  flags.edit[kUser] = record->MyTab_Edit_User;
  flags.edit[kClient] = record->MyTab_Edit_Client;
  return flags;
}

void MergeMyTabManagementFlags(MyTabManagementFlags* flags, const FeatureRecord* record, const DevOption* devOption) {
  // Any MT_MngOpen other than 1 leaves the flags untouched, sharing and edit bytes included.
  if (!flags || !record || !devOption || devOption->MT_MngOpen != 1) return;
  const MyTabManagementFlags model = MyTabFlagsOfModel(record);
  if (record->MyTab_Management) {
    // Looks at the record's modes, not the caller's flags; this loop leaves a mode of 0 or 2
    // alone.
    for (int c = 0; c < kSheetUserClassCount; ++c)
      if (model.open[c] == 1) flags->open[c] = devOption->MT_MngOpen;
  }
  if (devOption->MT_MngShare) {
    // One arrangement for all: users and connections see it and only the administrator edits.
    flags->open[kUser] = flags->open[kClient] = devOption->MT_MngOpen;
    flags->edit[kUser] = flags->edit[kClient] = 0;
    flags->edit[kAdmin] = devOption->MT_MngEdit;
  } else {
    // Runs even with MyTab_Management off: edit modes 1, 2, 1 become 0, 0, 0 when MT_MngEdit is 0.
    for (BYTE& edit : flags->edit) edit = devOption->MT_MngEdit;
  }
}

BYTE MyTabModeOf(const FeatureRecord* record, const DevOption* devOption, SheetUserClass userClass) {
  const int c = static_cast<int>(userClass);
  // Guards the array index against a value cast from outside the enum.
  if (c < 0 || c >= kSheetUserClassCount) return 0;
  MyTabManagementFlags flags = MyTabFlagsOfModel(record);
  MergeMyTabManagementFlags(&flags, record, devOption);
  return flags.open[c];
}
