// The single values and range limits the attach takes from the device data file besides its
// tables: the limits of the shift, finishing and insert settings, the version dialog's
// copyright lines and the service settings (consumables shop, download manager, company name).
#pragma once

#include "driverdatafile.h"
#include "windows.h"

struct FeatureRecord;

// One {minimum, maximum} pair with its section and the factor its values are multiplied by.
struct RangeLimitPair {
  LPCSTR section;
  LONG factor;
  LONG minimum;
  LONG maximum;
};

// The pairs in load order; each holds its built-in limits until its section is read.
RangeLimitPair* RangeLimitPairs(DWORD* count);
// The pair of a section, or null.
const RangeLimitPair* FindRangeLimitPair(LPCSTR section);

// Reads the section's range record: its minimum and maximum; FALSE when the section is absent
// (the destinations are then unchanged).
BOOL ReadRangePair(DriverDataFile* file, LPCSTR section, LONG* minimum, LONG* maximum);
// Reads the pairs from first to last (both included, in load order).
void LoadRangeLimitPairs(DriverDataFile* file, LPCSTR first, LPCSTR last);

#define VERSION_LINE_CHARS 91
#define SERVICE_TEXT_BYTES 256
#define COMPANY_NAME_CHARS 256

struct DeviceDataValues {
  WCHAR copyright[3][VERSION_LINE_CHARS];
  BYTE consumablesShop;                     // "Purvex": 0 off
  CHAR consumablesUrl[SERVICE_TEXT_BYTES];  // "ConsumSetting" "URL"
  CHAR downloadManager[SERVICE_TEXT_BYTES]; // "DLManagerSetting" "DLFileName"
  WCHAR companyName[COMPANY_NAME_CHARS];    // "RegistryKeySetting" "VendorName"
};
DeviceDataValues& DeviceValues();
// Puts the values and the range pairs back to their built-in state.
void ResetDeviceDataValues();

// Whether the "FeatureSetting" entry `key` holds the word `value` (whole, case-insensitive).
// The feature record keeps some switches only as numbers that cannot tell every word apart:
// "Dlg_ColorSetting" keeps 4 for every type but 6.
BOOL FeatureSettingIs(DriverDataFile* file, LPCSTR key, LPCSTR value);

// The three copyright lines of "Dlg_VersionInfo".
void LoadVersionInfoTexts(DriverDataFile* file);
// "Purvex", "ConsumSetting", "DLManagerSetting" and "RegistryKeySetting", each when present.
void LoadServiceSettings(DriverDataFile* file);
