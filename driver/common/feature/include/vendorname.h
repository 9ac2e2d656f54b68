// The vendor name that the per-user and per-printer registry paths begin with: row "VendorName"
// of section "RegistryKeySetting" of the device data file (288-byte rows).
#pragma once

#include "driverdatafile.h"

// Replaces the 256-character name when the data file has the row; leaves it otherwise.
void LoadVendorName(DriverDataFile* file, WCHAR* name);
