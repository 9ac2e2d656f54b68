// The range limits and single values read at attach.
#include "devicedata.h"

#include <cstring>

#include "sectionaccess.h"
#include "winnls.h"
#include "wstr.h"

namespace {

// The built-in limits, in load order.
const RangeLimitPair kBuiltinPairs[] = {
    {"BindShift_Front", 1, 0, 50},
    {"BindShift_Back", 1, 0, 50},
    {"ImgShiftPrn_FrontH", 10, -1000, 1000},
    {"ImgShiftPrn_FrontV", 10, -1000, 1000},
    {"ImgShiftPrn_BackH", 10, -1000, 1000},
    {"ImgShiftPrn_BackV", 10, -1000, 1000},
    {"ImgShiftMFP_FrontH", 10, 0, 2500},
    {"ImgShiftMFP_FrontV", 10, 0, 2500},
    {"ImgShiftMFP_FrontI", 10, 0, 2500},
    {"ImgShiftMFP_BackH", 10, 0, 2500},
    {"ImgShiftMFP_BackV", 10, 0, 2500},
    {"ImgShiftMFP_BackI", 10, 0, 2500},
    {"ImgShiftMFP_FrontO", 10, 0, 500},
    {"ImgShiftMFP_BackO", 10, 0, 500},
    {"ImgShiftPOD_FrontH", 10, -2500, 2500},
    {"ImgShiftPOD_FrontV", 10, -2500, 2500},
    {"ImgShiftPOD_BackH", 10, -2500, 2500},
    {"ImgShiftPOD_BackV", 10, -2500, 2500},
    {"ImgShiftPOD_FrontI", 100, -25000, 25000},
    {"ImgShiftPOD_BackI", 100, -25000, 25000},
    {"DivideFinish", 1, 1, 9999},
    {"TABImageShift", 1, 100, 150},
    {"PBSpinWidth", 1, 10, 300},
    {"PIFInsertPage", 1, 1, 20},
    {"PIBInsertPage", 1, 1, 20},
};
constexpr DWORD kPairCount = sizeof kBuiltinPairs / sizeof kBuiltinPairs[0];

// The working copy of the built-in limits. A load replaces minimum and maximum in place; section
// and factor stay as built in.
RangeLimitPair g_pairs[kPairCount];
DeviceDataValues g_values;

void SetBuiltinValues() {
  std::memcpy(g_pairs, kBuiltinPairs, sizeof g_pairs);
  std::memset(&g_values, 0, sizeof g_values);
  feature::CopyWText(g_values.companyName, COMPANY_NAME_CHARS, u"TERVANE");
}

// Runs during static initialization, so limits and values hold their built-in state before the
// first load.
struct Init {
  Init() { SetBuiltinValues(); }
} g_init;

// A limit times its factor, held to the 32-bit range so a damaged value cannot overflow.
LONG Scaled(LONG value, LONG factor) {
  const long long v = static_cast<long long>(value) * factor;
  if (v > 0x7FFFFFFFLL) return 0x7FFFFFFF;
  // The smallest 32-bit value is written as a subtraction because 0x80000000 does not fit a signed
  // 32-bit literal.
  if (v < -0x7FFFFFFFLL - 1) return -0x7FFFFFFF - 1;
  return static_cast<LONG>(v);
}

// Case is ignored. A null or unknown section gives kPairCount, one past the last row, which
// callers have to test for.
DWORD PairIndex(LPCSTR section) {
  for (DWORD i = 0; i < kPairCount; ++i)
    if (section && lstrcmpiA(g_pairs[i].section, section) == 0) return i;
  return kPairCount;
}

// Calls visit(key, value) for every 288-byte record of a long-setting section; FALSE when the
// section is absent.
template <class Visit>
BOOL ForEachLongSetting(DriverDataFile* file, LPCSTR section, Visit visit) {
  feature::SectionInfo info;
  if (!feature::OpenSection(file, section, &info)) return FALSE;
  DWORD first = 0, count = 0;
  // TRUE means the section is present, not that its records could be read.
  if (!feature::ReadSettingBlock(file, info, &first, &count)) return TRUE;
  count = feature::BoundedCount(file, count, first, sizeof(DriverDataLongSettingEntry));
  for (DWORD i = 0; i < count; ++i) {
    DriverDataLongSettingEntry e;
    if (!ReadDriverDataBlock(file, first + i * sizeof e, sizeof e, &e)) break;
    // Text from the file may fill the whole field, so the last byte is forced to zero before
    // either field is used as a string.
    e.key[sizeof e.key - 1] = '\0';
    e.value[sizeof e.value - 1] = '\0';
    visit(static_cast<LPCSTR>(e.key), static_cast<LPCSTR>(e.value));
  }
  return TRUE;
}

// The value of every record with the key, the last one winning; cut to 255 bytes.
void TakeSetting(DriverDataFile* file, LPCSTR section, LPCSTR key, LPSTR dest) {
  // With no matching record, dest keeps the text it had.
  ForEachLongSetting(file, section, [&](LPCSTR k, LPCSTR v) {
    if (feature::KeyEqualsNoCase(k, key))
      feature::CopyText(dest, SERVICE_TEXT_BYTES, v, static_cast<DWORD>(std::strlen(v)));
  });
}

}  // namespace

RangeLimitPair* RangeLimitPairs(DWORD* count) {
  if (count) *count = kPairCount;
  return g_pairs;
}

const RangeLimitPair* FindRangeLimitPair(LPCSTR section) {
  const DWORD i = PairIndex(section);
  return i < kPairCount ? &g_pairs[i] : nullptr;
}

BOOL ReadRangePair(DriverDataFile* file, LPCSTR section, LONG* minimum, LONG* maximum) {
  feature::SectionInfo info;
  if (!file || !section || !feature::OpenSection(file, section, &info)) return FALSE;
  RangeLimits limits{};
  // The outputs are written only after a successful read, so on FALSE the caller's values stand.
  if (!ReadRangeRecord(file, info.offset + 64, &limits)) return FALSE;
  if (minimum) *minimum = limits.minimum;
  if (maximum) *maximum = limits.maximum;
  return TRUE;
}

void LoadRangeLimitPairs(DriverDataFile* file, LPCSTR first, LPCSTR last) {
  const DWORD from = PairIndex(first), to = PairIndex(last);
  // Both ends are included. An unknown first section loads nothing, since from is then kPairCount;
  // an unknown last one loads everything from first to the end of the table.
  for (DWORD i = from; i <= to && i < kPairCount; ++i) {
    LONG lo = 0, hi = 0;
    if (!ReadRangePair(file, g_pairs[i].section, &lo, &hi)) continue;
    // The file holds unscaled limits, while the table holds them times the factor: a minimum of
    // -100 for ImgShiftPrn_FrontH, factor 10, is stored as -1000. A section that could not be read
    // keeps its previous limits.
    g_pairs[i].minimum = Scaled(lo, g_pairs[i].factor);
    g_pairs[i].maximum = Scaled(hi, g_pairs[i].factor);
  }
}

DeviceDataValues& DeviceValues() { return g_values; }
void ResetDeviceDataValues() { SetBuiltinValues(); }

BOOL FeatureSettingIs(DriverDataFile* file, LPCSTR key, LPCSTR value) {
  BOOL is = FALSE;
  if (!file || !key || !value) return FALSE;
  feature::ForEachSetting(file, "FeatureSetting", [&](LPCSTR k, LPCSTR v) {
    // The last record with the key decides, so a later one with another value turns an earlier
    // match back to FALSE.
    if (feature::KeyEqualsNoCase(k, key)) is = feature::KeyEqualsNoCase(v, value);
  });
  return is;
}

void LoadVersionInfoTexts(DriverDataFile* file) {
  if (!file) return;
  static const LPCSTR kKeys[3] = {"Copyright1", "Copyright2", "Copyright3"};
  // The value reader keeps the previous text when a value is empty, so a line with an empty
  // value takes the text read for the key before it.
  WCHAR text[DRIVERDATA_MAX_WSTRING] = {};
  feature::ForEachNode(file, "Dlg_VersionInfo", [&](LPCSTR key, DWORD value) {
    ReadDriverDataWString(file, value, text, DRIVERDATA_MAX_WSTRING);
    for (int i = 0; i < 3; ++i) {
      // Ten characters is the full length of each name in kKeys, so a longer key that begins with
      // one of them matches too.
      if (_strnicmp(key, kKeys[i], 10) != 0) continue;
      std::memset(g_values.copyright[i], 0, sizeof g_values.copyright[i]);
      StringCchCopyNW(g_values.copyright[i], VERSION_LINE_CHARS, text, VERSION_LINE_CHARS - 1);
    }
  });
}

void LoadServiceSettings(DriverDataFile* file) {
  if (!file) return;
  feature::SectionInfo info;
  if (feature::OpenSection(file, "Purvex", &info)) {
    // A section that is present starts from 0, so a failed read does not leave an older value
    // behind; an absent section changes nothing.
    g_values.consumablesShop = 0;
    BYTE block[20] = {};
    const DWORD at = feature::EntryOffset(file, info, 0);
    if (at && ReadDriverDataBlock(file, at, sizeof block, block)) g_values.consumablesShop = block[16];
  }
  TakeSetting(file, "ConsumSetting", "URL", g_values.consumablesUrl);
  TakeSetting(file, "DLManagerSetting", "DLFileName", g_values.downloadManager);
  ForEachLongSetting(file, "RegistryKeySetting", [&](LPCSTR k, LPCSTR v) {
    if (!feature::KeyEqualsNoCase(k, "VendorName")) return;
    WCHAR name[COMPANY_NAME_CHARS] = {};
    // The conversion is offered one unit less than the buffer, so the zeroed last unit always ends
    // the string. A value that is too long makes it return 0, and the test of name[0] then still
    // accepts the part that was written. An empty value counts as 1 for its terminator and is
    // passed on as well.
    if (MultiByteToWideChar(CP_ACP, 0, v, -1, name, COMPANY_NAME_CHARS - 1) > 0 || name[0])
      feature::CopyWText(g_values.companyName, COMPANY_NAME_CHARS, name);
  });
}
