// The My Tab mode of a sheet: the data file's open and edit modes of the three user classes, with
// the printer's own management settings (the DevOption's "MT_MngOpen", "MT_MngShare",
// "MT_MngEdit" and "MT_MngGuide") merged in.
#pragma once

#include "featurerecord.h"
#include "privatedevmode.h"

// Who opens the sheet: an administrator of the printer, an ordinary user, or a printer connection.
enum class SheetUserClass { Administrator = 0, User = 1, Client = 2 };
constexpr int kSheetUserClassCount = 3;

// Open and edit modes by class (0 no My Tab, 1 with the other pages, 2 alone).
struct MyTabManagementFlags {
  BYTE open[kSheetUserClassCount];
  BYTE edit[kSheetUserClassCount];
};

// The modes as the data file gives them ("MyTab_Open", "MyTab_Open_User", ...); all 0 without a
// record.
MyTabManagementFlags MyTabFlagsOfModel(const FeatureRecord* record);

// Merges the printer's settings into `flags` when "MT_MngOpen" is 1 (the printer manages My Tab):
// with the model's "MyTab_Management" enabled, each class that the data file opens gets
// "MT_MngOpen"; a shared arrangement ("MT_MngShare") opens it for users and connections and lets
// only the administrator edit (by "MT_MngEdit"); otherwise every class edits by "MT_MngEdit".
// Nothing without a record or a block.
void MergeMyTabManagementFlags(MyTabManagementFlags* flags, const FeatureRecord* record, const DevOption* devOption);

// The mode the sheet shows for the class: the merged open mode.
BYTE MyTabModeOf(const FeatureRecord* record, const DevOption* devOption, SheetUserClass userClass);
