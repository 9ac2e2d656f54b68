// The vendor name of the registry paths, from the device data file.
#include "vendorname.h"

#include <cstring>

#include "sectionaccess.h"
#include "winnls.h"

void LoadVendorName(DriverDataFile* file, WCHAR* name) {
  if (!file) return;
  feature::WalkSettingEntries<DriverDataLongSettingEntry>(file, "RegistryKeySetting", [&](LPCSTR key, LPCSTR value) {
    if (!feature::KeyEqualsNoCase(key, "VendorName")) return true;
    std::memset(name, 0, 256 * sizeof(WCHAR));
    MultiByteToWideChar(CP_ACP, 0, value, -1, name, 255);
    return false;
  });
}
