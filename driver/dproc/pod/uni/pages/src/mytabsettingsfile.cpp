// The My Tab sections of a settings file, written and read with the profile functions.
#include "mytabsettingsfile.h"

#include <cstring>
#include <vector>

#include "dialogmodel.h"
#include "featurerecord.h"
#include "mytabservices.h"
#include "mytabsettingshooks.h"
#include "mytabstorage.h"
#include "winformat.h"
#include "winprofile.h"

namespace {

constexpr LPCWSTR kManagement = u"MyTab_Management";
constexpr LPCWSTR kArrangement = u"MyTab_Arrangement";
constexpr int kFileType = 2;

// One row ties a file key to the switch it fills, so export and import walk the same table. A new
// switch needs one row here and both directions pick it up.
struct Setting {
  LPCWSTR key;
  uint8_t DevOption::*field;
};
constexpr Setting kSettings[] = {
    {u"MT_MngOpen", &DevOption::MT_MngOpen},
    {u"MT_MngShare", &DevOption::MT_MngShare},
    {u"MT_MngEdit", &DevOption::MT_MngEdit},
    {u"MT_MngGuide", &DevOption::MT_MngGuide},
};

// A missing record counts as off. Export and import then return 1 without touching the file or the
// settings.
bool ManagementEnabled() {
  const FeatureRecord* record = DialogRecord();
  return record && record->MyTab_Management;
}

void WriteNumber(LPCWSTR section, LPCWSTR key, long value, LPCWSTR file) {
  WCHAR text[16];
  wsprintfW(text, u"%d", static_cast<int>(value));
  WritePrivateProfileStringW(section, key, text, file);
}

// The precision pads to two digits: right position 3 gives MyTab_Right03, while 100 keeps its
// three digits. The longest key, 14 characters plus the end, fits the callers' 24 places.
void ColumnKey(bool right, int position, LPWSTR key) {
  wsprintfW(key, right ? u"MyTab_Right%.2d" : u"MyTab_Left%.2d", position);
}

// A key is present when two different defaults read back the same text.
bool KeyPresent(LPCWSTR section, LPCWSTR key, LPCWSTR file) {
  WCHAR a[32], b[32];
  GetPrivateProfileStringW(section, key, u"\x01", a, 32, file);
  GetPrivateProfileStringW(section, key, u"\x02", b, 32, file);
  // A missing key leaves \x01 in one buffer and \x02 in the other, so the first characters already
  // differ.
  return std::memcmp(a, b, sizeof(WCHAR) * 2) == 0;
}

// The values of one column from position 01 up to the first missing or 0 key.
std::vector<int32_t> ReadColumn(bool right, LPCWSTR file) {
  std::vector<int32_t> values;
  for (int position = 1; position < 1000; ++position) {
    WCHAR key[24];
    ColumnKey(right, position, key);
    const int value = static_cast<int>(GetPrivateProfileIntW(kArrangement, key, 0, file));
    // Export numbers each column without gaps, so the first 0 is the end. With keys 01, 02 and 04
    // in the file, 04 is not reached.
    if (!value) break;
    values.push_back(value);
  }
  return values;
}

}  // namespace

int ExportMyTabSettings(HANDLE printer, LPCWSTR fileName, const DevOption* devOption) {
  if (!printer || !fileName || !devOption) return 0;
  if (!ManagementEnabled()) return 1;
  WriteNumber(kManagement, u"Type", kFileType, fileName);
  for (const Setting& s : kSettings) WriteNumber(kManagement, s.key, devOption->*s.field, fileName);
  // A null key removes the whole section. Otherwise a file that held Left01 to Left05 would keep
  // 04 and 05 after an export of three leaders, and ReadColumn would read them as part of the new
  // column.
  WritePrivateProfileStringW(kArrangement, nullptr, nullptr, fileName);
  DWORD length = 0;
  BYTE* stored = devOption->MT_MngShare ? ReadMyTabPrinterValue(printer, MYTAB_VALUE_DATA, &length)
                                        : ReadMyTabUserValue(printer, &length, MYTAB_VALUE_DATA);
  // A 0 here makes the import stop after the switches and leave the stored arrangement as it is.
  WriteNumber(kArrangement, u"Is_MyTab_Arrangement", stored ? 1 : 0, fileName);
  if (!stored) return 1;
  bool right = false;
  int position = 0;
  // The stored form is the left leaders, -1, the right leaders, 0. Bytes 5, 9, -1, 7, 0 become
  // Left01=5, Left02=9 and Right01=7. An incomplete number at the end of the block is ignored.
  for (DWORD i = 0; i + sizeof(int32_t) <= length; i += sizeof(int32_t)) {
    int32_t value;
    std::memcpy(&value, stored + i, sizeof value);
    if (value == 0) break;
    // The break gets no key of its own, since the key names already tell the columns apart;
    // numbering restarts at 01.
    if (value == -1) {
      right = true;
      position = 0;
      continue;
    }
    WCHAR key[24];
    ColumnKey(right, ++position, key);
    WriteNumber(kArrangement, key, value, fileName);
  }
  FreeMyTabValue(stored);
  return 1;
}

// The switches are read into devOption first, because the share switch from the file decides below
// where the arrangement is written. A key absent from the file leaves its switch unchanged.
int ImportMyTabSettings(HANDLE printer, LPCWSTR fileName, DevOption* devOption) {
  if (!printer || !fileName || !devOption) return 0;
  if (!ManagementEnabled()) return 1;
  GetPrivateProfileIntW(kManagement, u"Type", 0, fileName);
  // The settings are switches: anything but 0 in the file counts as on.
  for (const Setting& s : kSettings)
    if (KeyPresent(kManagement, s.key, fileName))
      devOption->*s.field = GetPrivateProfileIntW(kManagement, s.key, 0, fileName) != 0 ? 1 : 0;
  // The stored flag is the reverse of the switch: guide 0 is stored as 1, guide 1 as 0.
  const int32_t hidden = devOption->MT_MngGuide == 0 ? 1 : 0;
  WriteMyTabUserValue(printer, &hidden, sizeof hidden, MYTAB_VALUE_INFO);
  if (GetPrivateProfileIntW(kArrangement, u"Is_MyTab_Arrangement", 0, fileName) == 0) return 1;
  // The two columns are joined back into the stored form, so the same filter serves the file and
  // the registry: Left01=5 and Right01=7 give 5, -1, 7, 0.
  std::vector<int32_t> file = ReadColumn(false, fileName);
  file.push_back(-1);
  const std::vector<int32_t> right = ReadColumn(true, fileName);
  file.insert(file.end(), right.begin(), right.end());
  file.push_back(0);
  // Only what this model offers, and never more than it offers.
  int ids = 0;
  int32_t* available = BuildMyTabControlList(nullptr, &ids);
  // Two places beyond the offered ids hold the column break and the closing 0. With no ids, the
  // result is the empty arrangement -1, 0.
  std::vector<int32_t> kept(static_cast<size_t>(ids) + 2, 0);
  const int count = CopyStoredArrangement(reinterpret_cast<const BYTE*>(file.data()),
                                          static_cast<DWORD>(file.size() * sizeof(int32_t)), available, kept.data(),
                                          static_cast<int>(kept.size()));
  if (available) LocalFree(available);
  const DWORD bytes = static_cast<DWORD>(count * sizeof(int32_t));
  if (devOption->MT_MngShare)
    WriteMyTabPrinterValue(nullptr, printer, kept.data(), bytes, MYTAB_VALUE_DATA);
  else
    WriteMyTabUserValue(printer, kept.data(), bytes, MYTAB_VALUE_DATA);
  return 1;
}

namespace {
// The settings export and import of the stores carry the My Tab sections through these two.
struct RegisterMyTabSettingsSections {
  // The constructor runs during static initialization, so both functions are registered without a
  // call from elsewhere.
  RegisterMyTabSettingsSections() { RegisterMyTabSettingsFile(ExportMyTabSettings, ImportMyTabSettings); }
} g_registerMyTabSettingsSections;
}  // namespace
