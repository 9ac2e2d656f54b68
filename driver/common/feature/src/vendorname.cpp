// The vendor name of the registry paths, from the device data file.
#include "vendorname.h"

#include <cstring>

#include "sectionaccess.h"
#include "winnls.h"

void LoadVendorName(DriverDataFile* file, WCHAR* name) {
  feature::SectionInfo section;
  if (!file || !feature::OpenSection(file, "RegistryKeySetting", &section)) return;
  DWORD first = 0, count = 0;
  if (!feature::ReadSettingBlock(file, section, &first, &count)) return;
  for (DWORD i = 0; i < count; ++i) {
    DriverDataLongSettingEntry entry{};
    if (ReadDriverDataBytes(file, &entry, sizeof(entry), first + i * sizeof(entry)) <= 0) break;
    entry.key[sizeof(entry.key) - 1] = 0;
    if (!feature::KeyEqualsNoCase(entry.key, "VendorName")) continue;
    std::memset(name, 0, 256 * sizeof(WCHAR));
    entry.value[sizeof(entry.value) - 1] = 0;
    MultiByteToWideChar(CP_ACP, 0, entry.value, -1, name, 255);
    return;
  }
}
