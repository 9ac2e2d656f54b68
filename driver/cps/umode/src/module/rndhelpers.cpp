// Small readers of the job ticket generator: numbers, switches, names of the job's user and
// host, the colour-setting commands and the per-user registry values.
#include <limits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rndmodule.h"
#include "authstore.h"
#include "userkey.h"
#include "winenv.h"
#include "winnls.h"
#include "winreg.h"
#include "winspool.h"
#include "templateexpand.h"
#include "wintime.h"
#include "wstr.h"

// Gathers job ticket inputs from the spooler, the printer's data, the user's registry and the
// driver data file. User and host names are handled as UTF-16 and go through EncodeName into the
// caller's byte buffer. The registry readers share OpenPrinterUserKey, whose path is built from
// the vendor, driver and printer names; a UserKeyPathScope keeps that path for one printer handle
// on its thread. The vendor name and feature record come from Render(), so what depends on them
// needs the device data loaded first.
LONG ParseDecimalDigits(LPCSTR text) {
  if (!text) return 0;
  long long value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Checking after each digit keeps the wider sum from overflowing too: "2147483648" gives
    // 2147483647.
    if (value > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  }
  return (LONG)value;
}

LONG GetFeatureSwitchByKind(LONG kind) {
  const FeatureRecord* r = Render().record;
  if (!r) return 0;
  // Just the low byte selects, so 0x105 reads as 5. An unknown kind counts as switched on (1),
  // while a missing record gives 0.
  switch (kind & 0xFF) {
    case 0: return r->BookletPrint;
    case 1: return r->ImageShiftPrint;
    case 2: return r->FCoverPrint;
    case 3: return r->BCoverPrint;
    case 4: return r->OHPPrint;
    case 5: return r->SeparatePagePrint_Driver;
    case 6: return r->AccountTrackSetting;
    case 7: return r->MultiDepartmentMng;
    case 8: return r->SeparatePagePrint;
    default: return 1;
  }
}

int WideToCodePage(LPCWSTR text, int length, LPSTR dest, int size, UINT codePage) {
  if (!dest || size <= 0) return 1;
  std::memset(dest, 0, (size_t)size);
  if (!text || length <= 0) return 1;
  // Three bytes per UTF-16 unit are enough for UTF-8: a surrogate pair takes four bytes but counts
  // as two units, which reserve six.
  std::vector<char> temp((size_t)length * 3 + 1, 0);
  int n = WideCharToMultiByte(codePage, 0, text, length, temp.data(), (int)temp.size() - 1, nullptr, nullptr);
  if (n < 0) n = 0;
  int copy = n < size ? n : size;
  std::memcpy(dest, temp.data(), (size_t)copy);
  if (copy < size) dest[copy] = 0;
  return 1;
}

int WideToUtf8(LPCWSTR text, int length, LPSTR dest, int size) {
  WideToCodePage(text, length, dest, size, CP_UTF8);
  return 1;
}

namespace {

// The first GetJobW call has no room and serves to learn the size; the second fills the buffer.
// The strings of JOB_INFO_2W lie in that same buffer, so callers must keep it alive until they
// have copied the name.
bool JobInfo(HANDLE printer, DWORD jobId, std::vector<BYTE>& buffer) {
  DWORD needed = 0;
  GetJobW(printer, jobId, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  buffer.assign(needed, 0);
  return GetJobW(printer, jobId, 2, buffer.data(), needed, &needed) != FALSE;
}

// An empty name counts as a failure and leaves `dest` untouched. A long one is cut to leave room
// for the terminator: with a size of 5, "Document" becomes "Docu".
int CopyName(LPCWSTR name, LPWSTR dest, DWORD size) {
  if (!name || !*name || !dest || size == 0) return 0;
  size_t n = std::char_traits<char16_t>::length(name);
  if (n > size - 1) n = size - 1;
  std::memcpy(dest, name, n * sizeof(WCHAR));
  dest[n] = 0;
  return 1;
}

// Encoding 1 writes UTF-8 and 2 the system's ANSI code page; with another value `dest` stays as it
// was, yet the result is still 1.
int EncodeName(const std::u16string& name, LPSTR dest, int size, int encoding) {
  if (encoding == 1) return WideToUtf8(name.c_str(), (int)name.size(), dest, size);
  if (encoding == 2) return WideToCodePage(name.c_str(), (int)name.size(), dest, size, CP_ACP);
  return 1;
}

}  // namespace

int GetJobDocumentName(HANDLE printer, DWORD jobId, LPWSTR dest, DWORD size) {
  std::vector<BYTE> buffer;
  if (!JobInfo(printer, jobId, buffer)) return 0;
  return CopyName(reinterpret_cast<JOB_INFO_2W*>(buffer.data())->pDocument, dest, size);
}

int GetJobUserName(HANDLE printer, DWORD jobId, LPWSTR dest, DWORD size) {
  std::vector<BYTE> buffer;
  if (!JobInfo(printer, jobId, buffer)) return 0;
  return CopyName(reinterpret_cast<JOB_INFO_2W*>(buffer.data())->pUserName, dest, size);
}

bool IsSpoolerAccountName(const std::u16string& name) { return name == u"system" || name == u"SYSTEM"; }

int GetUserNameText(HANDLE printer, LPSTR dest, int size, int encoding, DWORD jobId) {
  WCHAR name[260] = {};
  DWORD length = 260;
  // A failed lookup is turned into an empty name, so that it falls through to the job's owner
  // below.
  if (!GetUserNameW(name, &length)) name[0] = 0;
  std::u16string user(name);
  // The spooler's own account prints for somebody else: the job's owner is the user.
  if (user.empty() || IsSpoolerAccountName(user)) {
    WCHAR owner[260] = {};
    // Without an owner the name becomes empty rather than staying the spooler's account;
    // EncodeName then clears the buffer for encodings 1 and 2.
    user = GetJobUserName(printer, jobId, owner, 260) ? std::u16string(owner) : std::u16string();
  }
  EncodeName(user, dest, size, encoding);
  return 1;
}

int GetHostNameText(HANDLE printer, int size, LPSTR dest, int encoding) {
  // Cleared up front for the two encodings that write, so that the early returns below leave an
  // empty string and not old content.
  if (dest && size > 0 && (encoding == 1 || encoding == 2)) dest[0] = 0;
  BYTE buffer[34] = {};
  DWORD type = 0, needed = 0;
  WCHAR value[] = u"Host";
  if (GetPrinterDataW(printer, value, &type, buffer, sizeof(buffer), &needed) != ERROR_SUCCESS) return 1;
  // The value has room for 16 characters and a terminator (34 bytes). Copying 32 bytes into 17
  // zeroed units keeps the last one zero, so the name ends even if the stored text has no
  // terminator.
  WCHAR host[17] = {};
  std::memcpy(host, buffer, 32);
  if (!host[0]) return 1;
  return EncodeName(std::u16string(host), dest, size, encoding);
}

namespace {

// The innermost scope of this thread (a plain pointer: nothing to destroy at thread exit, so the
// library still unloads when it is freed).
thread_local UserKeyPathScope* t_userKeyPathScope = nullptr;

// Declared ahead because UserKeyPathScope::Kept calls it before its definition.
std::u16string ReadPrinterUserKeyPath(HANDLE printer);

}  // namespace

// Scopes form a stack through `outer_`: each one makes itself the innermost and its destructor
// restores the one before. They must therefore end in reverse order, on the thread that opened
// them.
UserKeyPathScope::UserKeyPathScope(HANDLE printer) : printer_(printer), outer_(t_userKeyPathScope) {
  t_userKeyPathScope = this;
}

UserKeyPathScope::~UserKeyPathScope() { t_userKeyPathScope = outer_; }

// Looks at the innermost scope alone; for another printer handle it gives null and the caller
// reads the path afresh. The returned pointer is good only while that scope lives.
const std::u16string* UserKeyPathScope::Kept(HANDLE printer) {
  UserKeyPathScope* scope = t_userKeyPathScope;
  if (!scope || scope->printer_ != printer) return nullptr;
  // `known_` is separate from the path because an empty path is an answer as well: a failed lookup
  // is not repeated within the scope.
  if (!scope->known_) {
    scope->path_ = ReadPrinterUserKeyPath(printer);
    scope->known_ = true;
  }
  return &scope->path_;
}

std::u16string PrinterUserKeyPath(HANDLE printer) {
  if (const std::u16string* kept = UserKeyPathScope::Kept(printer)) return *kept;
  return ReadPrinterUserKeyPath(printer);
}

namespace {

std::u16string ReadPrinterUserKeyPath(HANDLE printer) {
  WCHAR driverName[261] = {}, printerName[261] = {};
  if (!GetPrinterDriverName(printer, driverName, 261) || !GetPrinterNameOfHandle(printer, printerName, 261)) return {};
  std::u16string driver = driverName, name = printerName;
  // The leading backslashes of a network printer go, the inner one stays and becomes a key level:
  // with driver "Drv", "\\srv\Laser" ends the path with "Drv\srv\Laser".
  size_t skip = name.find_first_not_of(u'\\');
  name = skip == std::u16string::npos ? std::u16string() : name.substr(skip);
  // An empty path means there is no key to open. Without this check a missing printer name would
  // lead to the key of the whole driver.
  if (driver.empty() || name.empty()) return {};
  return u"Software\\" + std::u16string(Render().vendorName) + u"\\" + driver + u"\\" + name;
}

}  // namespace

namespace {

// The caller owns the key and has to close it with RegCloseKey; null means that the path was
// unknown or the key did not open.
HKEY OpenPrinterUserKey(HANDLE printer) {
  std::u16string path = PrinterUserKeyPath(printer);
  if (path.empty()) return nullptr;
  HKEY key = nullptr;
  if (OpenUserRegKey(TRUE, path.c_str(), &key, KEY_ALL_ACCESS) != ERROR_SUCCESS) return nullptr;
  return key;
}

// Reads a value of exactly `size` bytes at most; the number of bytes read, or -1.
LONG QueryBytes(HKEY key, LPCWSTR name, void* dest, DWORD size) {
  DWORD type = 0, length = size;
  // `length` goes in as the room in `dest` and comes out as the size read. A longer value makes
  // the query fail, so it counts as missing and is not cut.
  if (RegQueryValueExW(key, name, nullptr, &type, static_cast<LPBYTE>(dest), &length) != ERROR_SUCCESS) return -1;
  return (LONG)length;
}

}  // namespace

// Gives 1 only when all three values were read, and only then sets `check` and `keyLength`.
// `keyData` is cleared as soon as the check value is found, so on a later failure it holds zeros;
// it needs room for 73 bytes.
int ReadEncryptionKeyRegistry(HANDLE printer, DWORD jobId, SHORT* check, BYTE* keyData, SHORT* keyLength) {
  (void)jobId;
  HKEY key = OpenPrinterUserKey(printer);
  if (!key) return 0;
  DWORD chk = 0, len = 0;
  BYTE data[73] = {};
  int ok = 0;
  if (QueryBytes(key, u"EncryptionKeyChk", &chk, 4) >= 0) {
    if (keyData) std::memset(keyData, 0, 73);
    if (QueryBytes(key, u"EncryptionKeyData", data, 73) >= 0 && QueryBytes(key, u"EncryptionKeyLen", &len, 4) >= 0) {
      if (check) *check = (SHORT)chk;
      if (keyData) std::memcpy(keyData, data, 73);
      if (keyLength) *keyLength = (SHORT)len;
      ok = 1;
    }
  }
  RegCloseKey(key);
  return ok;
}

// Without a complete set of registry values the block keeps what it had. The result is 1 either
// way, so it does not tell whether a key was loaded.
int LoadEncryptionKeyIntoDevOption(PDEVOBJ devobj, DevOption* devOption) {
  if (!devobj || !devOption) return 1;
  SHORT check = 0, length = 0;
  BYTE data[73] = {};
  if (ReadEncryptionKeyRegistry(devobj->hPrinter, 0, &check, data, &length)) {
    devOption->nEncryptionKey = check;
    std::memset(devOption->byEncryptionKey, 0, sizeof(devOption->byEncryptionKey));
    std::memcpy(devOption->byEncryptionKey, data, sizeof(data));
    devOption->nEncryptionKeyLen = length;
  }
  return 1;
}

int ReadOptionIdList(PDEVOBJ devobj, DevOption* devOption) {
  if (!devobj || !devOption) return 0;
  HKEY key = OpenPrinterUserKey(devobj->hPrinter);
  if (!key) return 0;
  BYTE buffer[260] = {};
  LONG read = QueryBytes(key, u"OptionIdList", buffer, sizeof(buffer));
  RegCloseKey(key);
  if (read < 4) return 0;
  // The value is a 4-byte count followed by that many 4-byte ids, so three ids need at least 16
  // bytes. The bounds on the count are tested before it is multiplied.
  LONG count = 0;
  std::memcpy(&count, buffer, 4);
  // Only a list whose ids are all there, at most 64 of them, is taken.
  if (count < 0 || count > DEVICE_OPTION_SLOTS || 4 + count * 4 > read) return 0;
  devOption->nDeviceOptionCount = count;
  std::memset(devOption->nDeviceOptionValue, 0, sizeof(devOption->nDeviceOptionValue));
  std::memcpy(devOption->nDeviceOptionValue, buffer + 4, (size_t)count * 4);
  return 1;
}

ColorSettingGroup* LoadColorSettingCommands(DriverDataFile* file) {
  DWORD section = FindDriverDataSection(file, "ColorSettingCommand");
  if (!section) return nullptr;
  DWORD size = GetDriverDataFileSize(file);
  DriverDataSectionDescriptor desc{};
  if (!ReadSectionDescriptor(file, section + sizeof(DriverDataSectionHeader), &desc)) return nullptr;
  // The count comes from the file, so the cap bounds the allocation below.
  DWORD count = desc.count > 512 ? 512 : desc.count;
  DWORD array = desc.entryOffsets;
  // One zeroed group more than needed: its empty name ends the list for every walk over it.
  // Leaving the loop early is fine for the same reason, as the groups not reached are zero too.
  auto* groups = new ColorSettingGroup[count + 1]();
  DWORD g = 0;
  for (DWORD i = 0; i < count; ++i) {
    DWORD offset = 0;
    BYTE record[40] = {};
    // The array holds 4-byte offsets, each leading to a 40-byte record: the name first, the number
    // of pairs at byte 32 and the offset of the first pair at byte 36.
    if (array == 0 || array + i * 4 + 4 > size ||
        ReadDriverDataBytes(file, &offset, 4, array + i * 4) != 4 || offset == 0 || offset + 40 > size ||
        ReadDriverDataBytes(file, record, 40, offset) != 40)
      break;
    ColorSettingGroup& group = groups[g++];
    // Copying 31 bytes leaves the name's last byte zero, so that it is always terminated; the keys
    // and values below are cut the same way.
    std::memcpy(group.name, record, 31);
    DWORD pairs = 0, first = 0;
    std::memcpy(&pairs, record + 32, 4);
    std::memcpy(&first, record + 36, 4);
    // A pair takes 64 bytes, so a file of 6400 bytes cannot hold more than 100; a larger count
    // would only inflate the allocation.
    if (pairs > size / 64) pairs = size / 64;
    // Here too an extra zeroed pair ends the list, and FindColorSettingPair stops at its empty
    // key.
    group.pairs = new ColorSettingPair[pairs + 1]();
    for (DWORD p = 0; p < pairs; ++p) {
      ColorSettingPair pair{};
      if (first == 0 || first + (p + 1) * 64 > size ||
          ReadDriverDataBytes(file, &pair, 64, first + p * 64) != 64)
        break;
      std::memcpy(group.pairs[p].key, pair.key, 31);
      std::memcpy(group.pairs[p].value, pair.value, 31);
    }
  }
  return groups;
}

void FreeColorSettingCommands(ColorSettingGroup* groups) {
  if (!groups) return;
  for (ColorSettingGroup* g = groups; g->name[0]; ++g) delete[] g->pairs;
  delete[] groups;
}

// A miss gives the index of the closing empty pair, not -1: with two pairs and no match the result
// is 2. The caller can read that pair and tells the miss by its empty key.
int FindColorSettingPair(const ColorSettingPair* pairs, LPCSTR name) {
  if (!pairs) return 0;
  int i = 0;
  for (; pairs[i].key[0]; ++i)
    if (name && std::strcmp(pairs[i].key, name) == 0) return i;
  return i;
}

int ReadDevOptionPrinterData(DevOption* buffer, HANDLE printer) {
  if (!buffer) return 0;
  // Cleared first, so that a stored value shorter than the structure leaves the remaining fields
  // zero.
  std::memset(buffer, 0, sizeof(DevOption));
  DWORD type = 0, needed = 0;
  WCHAR name[] = u"DevOption";
  return GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(buffer), sizeof(DevOption), &needed) ==
                 ERROR_SUCCESS
             ? 1
             : 0;
}

int LoadJobPersonalInfo(PDEVOBJ devobj) {
  if (!devobj || !devobj->pOEMDM) return 0;
  RenderModule& m = Render();
  DevOption devOption;
  ReadDevOptionPrinterData(&devOption, devobj->hPrinter);
  BOOL middleServer = FALSE;
  // The device option is looked up only for models whose record has the interim authentication
  // setting; for others the flag stays FALSE.
  if (m.record && m.record->InterimAuthenticSetting)
    middleServer = IsDeviceOptionSet(&devOption, m.deviceOptions, "DevUserAuthentication", "DevUserAuthentic_InterSV");
  LoadPersonalInfo(devobj->hPrinter, m.vendorName, static_cast<DocDMode*>(devobj->pOEMDM), middleServer,
                   m.record ? m.record->InterimAuthenticSetting : 0, nullptr, m.record, &devOption, m.deviceOptions);
  return 0;
}

int FormatCurrentDate(PDEVOBJ devobj, BOOL api, BOOL utf8, LPSTR out, int capacity) {
  (void)devobj;
  // Without `api` nothing is written, and the 0 tells the caller that there is no text.
  if (!api) return 0;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[16];
  std::snprintf(text, sizeof(text), "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
  return WriteValueText(text, utf8, out, capacity);
}
