// The printer's installable options (section "DeviceOption") with their value lists, the
// data-file defaults of the device-option block, the queries on it, and the administrator's
// fixed settings.
#pragma once

#include "privatedevmode.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "optionrows.h"
#include "windows.h"

#define DEVICE_OPTION_SLOTS 64

// One installable option. In memory only: the value-list pointer is native, so the row is 148
// bytes on a 32-bit build and 152 on a 64-bit one; rowSize says which.
struct DeviceOptionRow {
  LONG rowSize;  // sizeof(DeviceOptionRow), the end row included
  CHAR key[32];  // the name of the option's own value section
  LONG index;    // place in the table, from 0
  LONG reserved[2];
  WCHAR name[48];
  OptionRowS144* values;  // value = position in this list; ended by an empty row
};
static_assert(offsetof(DeviceOptionRow, index) == 36);
static_assert(offsetof(DeviceOptionRow, name) == 48);
static_assert(offsetof(DeviceOptionRow, values) == 144);

typedef DeviceOptionRow DeviceOptionTable;

// Builds the table and writes the option count and each option's default position into
// `defaults` (the default device-option block). Null when the section is absent or memory
// runs out; an option whose own value section is missing keeps an empty value list.
DeviceOptionTable* LoadDeviceOptionTable(DriverDataFile* file, const FeatureRecord* record,
                                         DevOption* defaults);
// The value list of one option; `defaultSlot` (null from the 65th option on) receives the
// position of the section's default entry. An absent section gives an empty list.
OptionRowS144* LoadDeviceOptionValues(LPCSTR optionKey, DriverDataFile* file,
                                      const FeatureRecord* record, LONG* defaultSlot);
void FreeDeviceOptionTable(DeviceOptionTable* table);

// The place of the first row whose key equals `key` exactly, or -1.
LONG FindDeviceOptionRow(const DeviceOptionTable* table, LPCSTR key);

// 1 when an option with key `optionKey` currently selects (in `devOption`) the value
// `valueKey`; keys compared exactly.
BOOL IsDeviceOptionSet(const DevOption* devOption, const DeviceOptionTable* table,
                       LPCSTR optionKey, LPCSTR valueKey);
// Middle-server authentication is in force: the model's "InterimAuthenticSetting" is on and the
// device's user authentication ("DevUserAuthentication") is the middle server.
BOOL IsMiddleServerAuthEnabled(const FeatureRecord* record, const DevOption* devOption,
                               const DeviceOptionTable* table);
// The value key an option (its key compared without case) selects in `devOption`; null when
// the table has no such option or the block's choice lies outside the option's values.
LPCSTR SelectedDeviceOptionValue(const DeviceOptionTable* table, const DevOption* devOption, LPCSTR optionKey);
// The value row the option at `place` of the table selects in `devOption`; null when the block's
// choice lies outside the option's values or the option has no slot in the block.
const OptionRowS144* SelectedDeviceOptionRowAt(const DeviceOptionTable* table, DWORD place, const DevOption* devOption);
BOOL IsHddInstalled(const DeviceOptionTable* table, const DevOption* devOption);
BOOL IsMemoryCardInstalled(const DeviceOptionTable* table, const DevOption* devOption);
// Whether the "Collate" option of that code is available with the installed device options.
int IsCollateOptionAvailable(const FeatureRecord* record, const DeviceOptionTable* table, const DevOption* dev,
                             LONG code);

// Writes the data file's defaults of the tray media and printer settings into `target`.
// `defaultPaperKey` is the user's default paper (null or not found: the section's default).
void LoadDevOptionDefaults(DriverDataFile* file, LPCSTR defaultPaperKey,
                           const FeatureRecord* record, DevOption* target);

// Printer data "DD-FixSetting": the settings an administrator locked.
#pragma pack(push, 1)
struct FixSettingEntry {
  CHAR key[32];
  CHAR value[32];
};
struct FixSettingList {
  DWORD count;  // 0 to 7
  FixSettingEntry entries[7];
};
#pragma pack(pop)
static_assert(sizeof(FixSettingList) == 452);

BOOL ReadFixSetting(HANDLE printer, FixSettingList* list);
BOOL IsKeyInFixSetting(const FixSettingList* list, LPCSTR key);

BOOL IsSecurePrintFixed(const FeatureRecord* record, const DevOption* devOption,
                        const DeviceOptionTable* table);
BOOL IsSecurePrintFixedUnlessLocked(const FeatureRecord* record, const DevOption* devOption,
                                    const DeviceOptionTable* table, const FixSettingList* list);
BOOL IsSecurePrintForced(const FeatureRecord* record, const DevOption* devOption,
                         const DeviceOptionTable* table, HANDLE printer);
