// The per-user key of a printer and the values this library keeps there and in printer data.
#include "userregistry.h"

#include <cstring>

#include "dialogmodel.h"
#include "dlgutils.h"
#include "perpage.h"
#include "winformat.h"
#include "winspool.h"
#include "wstr.h"

namespace {

constexpr DWORD kPathChars = 1024;

// Drops the leading backslashes of a network printer name, so "\\srv\p1" becomes "srv\p1". The
// inner backslash stays and makes one more key level. Null becomes an empty text, which the format
// can take.
LPCWSTR SkipBackslashes(LPCWSTR name) {
  while (name && *name == u'\\') ++name;
  return name ? name : u"";
}

// A path that does not fit makes StringCchPrintfW fail, so a cut path, which could name another
// key, is reported as false and not used.
bool FormatPath(LPWSTR path, DWORD count, LPCWSTR company, LPCWSTR driver, LPCWSTR printer, LPCWSTR sub) {
  HRESULT hr = sub && sub[0]
                   ? StringCchPrintfW(path, count, u"Software\\%s\\%s\\%s\\%s", company, driver,
                                      SkipBackslashes(printer), sub)
                   : StringCchPrintfW(path, count, u"Software\\%s\\%s\\%s", company, driver, SkipBackslashes(printer));
  return SUCCEEDED(hr);
}

// The value must be exactly four bytes long; the registry type is not compared. On failure *value
// keeps what the caller put there, which the callers' defaults rely on.
bool ReadDword(HKEY key, LPCWSTR name, DWORD* value) {
  DWORD type = 0, data = 0, size = sizeof data;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS) return false;
  if (size != sizeof data) return false;
  *value = data;
  return true;
}

bool WriteDword(HKEY key, LPCWSTR name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

// The fallback for both the per-user and the printer-wide setting. Without a dialog record it is
// 0.
DWORD DataFileExcelDefault() {
  const FeatureRecord* rec = DialogRecord();
  return rec ? static_cast<DWORD>(rec->ExcelJobCtrlDefault) : 0;
}

// The path buffer must hold kPathChars characters. A null company stands for this library's own
// company name.
bool ExcelKeyPath(HANDLE printer, LPCWSTR company, LPWSTR path) {
  WCHAR driver[260] = {}, name[260] = {};
  GetPrinterDriverName(printer, driver, 260);
  GetPrinterNameOfHandle(printer, name, 260);
  return FormatPath(path, kPathChars, company ? company : CompanyNameText(), driver, name, nullptr);
}

}  // namespace

// A null or empty sub gives the printer's own key, without a trailing backslash.
int BuildPrinterUserKeyPath(HANDLE printer, LPCWSTR sub, LPWSTR path, DWORD count) {
  WCHAR driver[260] = {}, name[260] = {};
  GetPrinterDriverName(printer, driver, 260);
  GetPrinterNameOfHandle(printer, name, 260);
  return FormatPath(path, count, CompanyNameText(), driver, name, sub) ? 1 : 0;
}

// On success the caller owns the key and must close it. On failure *key is null, provided key
// itself was given.
int OpenPrinterUserRegKey(HANDLE printer, HKEY* key, REGSAM access) {
  if (!key) return 0;
  *key = nullptr;
  WCHAR path[kPathChars];
  if (!BuildPrinterUserKeyPath(printer, nullptr, path, kPathChars)) return 0;
  if (OpenUserRegKey(TRUE, path, key, access) != ERROR_SUCCESS) {
    *key = nullptr;
    return 0;
  }
  return 1;
}

// ---- per-user values ----

int QueryUserExcelJobCtrl(HANDLE printer, DWORD* value, LPCWSTR company) {
  // From here on *value holds the data file's default, even when the function returns 0. The
  // return value tells whether a user value was found.
  if (!value) return 0;
  *value = DataFileExcelDefault();
  WCHAR path[kPathChars];
  if (!ExcelKeyPath(printer, company, path)) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  DWORD read = 0;
  bool ok = ReadDword(key, u"ExcelJobCtrl", &read);
  RegCloseKey(key);
  if (ok) *value = read;
  return ok ? 1 : 0;
}

// The result of the query can be dropped, because on failure the value already holds the data
// file's default.
DWORD ReadUserExcelJobCtrl(HANDLE printer, LPCWSTR company) {
  DWORD value = 0;
  QueryUserExcelJobCtrl(printer, &value, company);
  return value;
}

// Creates the key but writes no value. WriteUserExcelJobCtrl opens an existing key and does not
// create one, so on a fresh profile this must run before it.
void EnsureExcelJobCtrlKey(HANDLE printer, void*, LPCWSTR company) {
  WCHAR path[kPathChars];
  if (!ExcelKeyPath(printer, company, path)) return;
  HKEY key = nullptr;
  // An existing key is tried first with read access, so nothing is created or written when it is
  // there.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    return;
  }
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS)
    RegCloseKey(key);
}

// Returns 0 when the key does not exist yet; see EnsureExcelJobCtrlKey.
int WriteUserExcelJobCtrl(HANDLE printer, DWORD value, LPCWSTR company) {
  WCHAR path[kPathChars];
  if (!ExcelKeyPath(printer, company, path)) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return 0;
  bool ok = WriteDword(key, u"ExcelJobCtrl", value);
  RegCloseKey(key);
  return ok ? 1 : 0;
}

// Reads the printer-wide default from the printer's data. A missing value, or one that is not four
// bytes long, gives the data file's default. A stored value is reduced to 0 or 1, so 5 reads as 1,
// while the fallback is passed on as it is.
DWORD ReadDefaultExcelJobCtrl(HANDLE printer, void*) {
  DWORD type = 0, data = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"DefaultExcelJobCtrl"), &type, reinterpret_cast<BYTE*>(&data),
                      sizeof data, &needed) != ERROR_SUCCESS ||
      needed != sizeof data)
    return DataFileExcelDefault();
  return data ? 1 : 0;
}

// Just the low byte of the stored value is handed out: 0x102 gives 2. When nothing can be read,
// *flag is left as it was.
int GetEntryPaperNameUpdateFlag(HANDLE printer, void*, BYTE* flag) {
  if (!flag) return 0;
  HKEY key = nullptr;
  if (!OpenPrinterUserRegKey(printer, &key, KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY)) return 0;
  DWORD value = 0;
  bool ok = ReadDword(key, u"EntryPaperNameUpdateFlag", &value);
  RegCloseKey(key);
  if (ok) *flag = static_cast<BYTE>(value & 0xFF);
  return ok ? 1 : 0;
}

int SetEntryPaperNameUpdateFlag(HANDLE printer, void*, BYTE flag) {
  HKEY key = nullptr;
  if (!OpenPrinterUserRegKey(printer, &key, KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) return 0;
  // The byte widens to a DWORD here, so the stored value has the four bytes that ReadDword asks
  // for.
  bool ok = WriteDword(key, u"EntryPaperNameUpdateFlag", flag);
  RegCloseKey(key);
  return ok ? 1 : 0;
}

// ---- inter-sheet lists ----

int SaveUserInterSheetList(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, int listNumber,
                           const PerPageEntryList* list) {
  if (!list) return 0;
  HKEY key = OpenInterSheetListKey(company ? company : CompanyNameText(), driverName, printerName, listNumber);
  if (!key) return 0;
  // The stored name is at most 16 characters and its null. The byte count includes the null:
  // "Tabs" is stored as (4 + 1) * 2 = 10 bytes.
  WCHAR name[17];
  lstrcpynW(name, list->szListName, 17);
  bool ok = RegSetValueExW(key, INTER_SHEET_NAME_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                           (lstrlenW(name) + 1) * sizeof(WCHAR)) == ERROR_SUCCESS;
  // Value names count from 1 and the array from 0, so the first value holds pEntries[0]. The loop
  // ends at the first failed write.
  for (DWORD n = 1; ok && n <= list->nCount; ++n) {
    WCHAR value[32];
    swprintf(value, 32, INTER_SHEET_ENTRY_VALUE_FORMAT, static_cast<unsigned>(n));
    ok = RegSetValueExW(key, value, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&list->pEntries[n - 1]),
                        sizeof(PerPageEntry)) == ERROR_SUCCESS;
  }
  if (!ok) {
    RegCloseKey(key);
    return 0;
  }
  // The last three writes are each tried, even if one before fails; success needs all three.
  bool a = WriteDword(key, INTER_SHEET_COUNT_VALUE, list->nCount);
  bool b = RegSetValueExW(key, INTER_SHEET_TAB_VALUE_1, 0, REG_BINARY, list->byTabSetting[0], 36) == ERROR_SUCCESS;
  bool c = RegSetValueExW(key, INTER_SHEET_TAB_VALUE_2, 0, REG_BINARY, list->byTabSetting[1], 36) == ERROR_SUCCESS;
  RegCloseKey(key);
  return a && b && c ? 1 : 0;
}

// Adds the block up as little-endian 32-bit words, wrapping on overflow, and then adds the length.
// A short last word is filled with zeros. The bytes 01 00 00 00 02 give the words 1 and 2, so 3 +
// 5 = 8. The length makes a block differ from the same block with a zero byte added. Null gives 0.
DWORD ComputeBlobChecksum(const void* block, DWORD length) {
  if (!block) return 0;
  const BYTE* bytes = static_cast<const BYTE*>(block);
  uint32_t sum = 0;
  for (DWORD i = 0; i < length; i += 4) {
    uint32_t word = 0;
    for (DWORD k = 0; k < 4 && i + k < length; ++k) word |= static_cast<uint32_t>(bytes[i + k]) << (8 * k);
    sum += word;
  }
  return length + sum;
}

// ---- default blocks from printer data ----

int ReadDefaultOEMDEV(HANDLE printer, DocDMode* destination) {
  if (!printer) return 0;
  // The data goes to a block of its own first, so a failed read or one of another size leaves the
  // destination untouched.
  DocDMode* block = static_cast<DocDMode*>(LocalAlloc(LPTR, sizeof(DocDMode)));
  if (!block) return 0;
  DWORD type = 0, needed = 0;
  DWORD status = GetPrinterDataW(printer, const_cast<LPWSTR>(u"DefaultOEMDEV"), &type, reinterpret_cast<BYTE*>(block),
                                 sizeof(DocDMode), &needed);
  int ok = status == ERROR_SUCCESS && needed == sizeof(DocDMode);
  if (ok && destination) std::memcpy(destination, block, sizeof(DocDMode));
  LocalFree(block);
  return ok;
}

// Fills the sheet's default block and returns it; null means the sheet has none. The stored block
// is used if its size matches exactly. A missing printer handle, a failed read or a failed
// allocation falls back to the built-in defaults.
DevOption* ReadDefaultDevOption(const PageContext* context) {
  DevOption* dest = GetSheetDefaultDevOption(context);
  if (!dest) return nullptr;
  DevOption* block = static_cast<DevOption*>(LocalAlloc(LPTR, sizeof(DevOption)));
  DWORD type = 0, needed = 0;
  HANDLE printer = GetSheetPrinterHandle(context);
  if (block && printer && printer != INVALID_HANDLE_VALUE &&
      GetPrinterDataW(printer, const_cast<LPWSTR>(u"DefaultDevOption"), &type, reinterpret_cast<BYTE*>(block),
                      sizeof(DevOption), &needed) == ERROR_SUCCESS &&
      needed == sizeof(DevOption))
    std::memcpy(dest, block, sizeof(DevOption));
  else
    std::memcpy(dest, &DefaultDevOption(), sizeof(DevOption));
  if (block) LocalFree(block);
  return dest;
}

// ---- printer-resident colour profile lists ----

namespace {

// The registry names that tell the three lists apart, so one load and one save routine serve them
// all.
struct ProfileListNames {
  LPCWSTR subKey;
  LPCWSTR countValue;
  // Takes the entry's index, counted from 0, so the first RGB source value is RGBSc0.
  LPCWSTR entryFormat;
};
const ProfileListNames kRgbSource{u"RGB Source Profiles", u"RGBScNum", u"RGBSc%d"};
const ProfileListNames kSimulation{u"Simulation Profiles", u"ICCSmNum", u"ICCSm%d"};
const ProfileListNames kDestination{u"Destination Profiles", u"DESTiNum", u"DESTi%d"};

// Gives the list's key below the printer's user key. Load and save both build their path here, so
// they meet at the same key.
bool ProfileKeyPath(HANDLE printer, const ProfileListNames& names, LPWSTR path) {
  WCHAR sub[96];
  swprintf(sub, 96, u"Printer Resident\\%s\\", names.subKey);
  return BuildPrinterUserKeyPath(printer, sub, path, kPathChars) != 0;
}

// Hands the caller a zeroed block, to be released with FreeLocalBlock. The block stays valid when
// the key or the count is missing, but *count is then not written, so the caller must set it
// beforehand.
void LoadProfileList(HANDLE printer, const ProfileListNames& names, BYTE** block, DWORD* count) {
  if (!block) return;
  *block = static_cast<BYTE*>(LocalAlloc(LPTR, PROFILE_LIST_BYTES));
  if (!*block) return;
  WCHAR path[kPathChars];
  HKEY key = nullptr;
  if (!ProfileKeyPath(printer, names, path) || RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  DWORD stored = 0;
  // Without a place for the count no entries are read either, and the block stays zero.
  if (count && ReadDword(key, names.countValue, &stored)) {
    // The block holds 12 entries: a larger stored count is taken as 12.
    if (stored > PROFILE_LIST_ENTRIES) stored = PROFILE_LIST_ENTRIES;
    *count = stored;
    for (DWORD i = 0; i < stored; ++i) {
      WCHAR value[32];
      swprintf(value, 32, names.entryFormat, static_cast<int>(i));
      // The size is set anew for each entry, because the query replaces it with the length it
      // found.
      DWORD type = 0, size = PROFILE_ENTRY_BYTES;
      RegQueryValueExW(key, value, nullptr, &type, *block + i * PROFILE_ENTRY_BYTES, &size);
    }
  }
  RegCloseKey(key);
}

// Creates the key if needed and writes the count before the entries. Entries of a longer earlier
// list stay in the key: after five, saving three leaves indexes 3 and 4, which loading skips
// because of the count.
void SaveProfileList(HANDLE printer, const ProfileListNames& names, const BYTE* block, DWORD count) {
  WCHAR path[kPathChars];
  HKEY key = nullptr;
  if (!ProfileKeyPath(printer, names, path) ||
      RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  if (count > PROFILE_LIST_ENTRIES) count = PROFILE_LIST_ENTRIES;
  // With a null block the count is still stored, but no entries are written.
  if (WriteDword(key, names.countValue, count) && block) {
    for (DWORD i = 0; i < count; ++i) {
      WCHAR value[32];
      swprintf(value, 32, names.entryFormat, static_cast<int>(i));
      if (RegSetValueExW(key, value, 0, REG_BINARY, block + i * PROFILE_ENTRY_BYTES, PROFILE_ENTRY_BYTES) !=
          ERROR_SUCCESS)
        break;
    }
  }
  RegCloseKey(key);
}

}  // namespace

void LoadRgbSourceProfileList(HANDLE p, BYTE** b, DWORD* c) { LoadProfileList(p, kRgbSource, b, c); }
void LoadSimulationProfileList(HANDLE p, BYTE** b, DWORD* c) { LoadProfileList(p, kSimulation, b, c); }
void LoadDestinationProfileList(HANDLE p, BYTE** b, DWORD* c) { LoadProfileList(p, kDestination, b, c); }
void SaveRgbSourceProfileList(HANDLE p, const BYTE* b, DWORD c) { SaveProfileList(p, kRgbSource, b, c); }
void SaveSimulationProfileList(HANDLE p, const BYTE* b, DWORD c) { SaveProfileList(p, kSimulation, b, c); }
void SaveDestinationProfileList(HANDLE p, const BYTE* b, DWORD c) { SaveProfileList(p, kDestination, b, c); }

// Releases blocks that came from LocalAlloc, such as those of the profile list loaders. Null is
// accepted.
void FreeLocalBlock(void* block) {
  if (block) LocalFree(block);
}
