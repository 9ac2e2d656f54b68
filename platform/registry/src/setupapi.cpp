// Device information sets read from the registry's Enum tree. A set is a list of instance
// paths taken when it is made; properties and device keys are read when asked for.
#include "setupapi.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "winbase.h"
#include "wstr.h"

namespace {

// Both paths are relative to HKEY_LOCAL_MACHINE. Instance keys lie three levels below the first
// one, and an instance's Driver value is a path below the second.
constexpr char16_t kEnumKey[] = u"SYSTEM\\CurrentControlSet\\Enum";
constexpr char16_t kClassKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Class";

// The HDEVINFO given to callers is the address of this object. An element is named by its index in
// the list, so the list must not be reordered or shortened once the handle is out.
struct DeviceSet {
  std::vector<std::u16string> instances;  // "USBPRINT\Model\7&1234&0&USB001"
};

// Guards the map and the sets it owns. A std::mutex cannot be locked twice by one thread, so SetOf
// and InstanceOf do not lock and rely on their caller holding it.
std::mutex& SetsLock() {
  static std::mutex m;
  return m;
}
std::map<HDEVINFO, std::unique_ptr<DeviceSet>>& Sets() {
  static std::map<HDEVINFO, std::unique_ptr<DeviceSet>> m;
  return m;
}

// Looks the handle up as a map key without dereferencing it, so an unknown value gives null. The
// pointer holds only until the set is erased, so use it under the lock.
DeviceSet* SetOf(HDEVINFO h) {
  auto it = Sets().find(h);
  return it == Sets().end() ? nullptr : it->second.get();
}

// A key that cannot be opened gives an empty list, the same as a key without subkeys.
std::vector<std::u16string> SubkeysOf(HKEY parent, const std::u16string& path) {
  std::vector<std::u16string> out;
  HKEY k;
  if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // The call overwrites n with the length of the name it returned, so n has to start at the full
    // buffer size in every round.
    DWORD n = 256;
    if (RegEnumKeyExW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.emplace_back(name, n);
  }
  RegCloseKey(k);
  return out;
}

// A value of a key below HKLM: empty and false when it is missing.
bool ReadValue(const std::u16string& key, const char16_t* name, DWORD* type, std::vector<BYTE>* data) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  // The first query, without a buffer, asks for the size alone and the second fetches the bytes.
  // The resize after it trims the buffer if the value became shorter in between.
  DWORD size = 0;
  LSTATUS r = RegQueryValueExW(k, name, nullptr, type, nullptr, &size);
  if (r == ERROR_SUCCESS) {
    data->resize(size);
    r = RegQueryValueExW(k, name, nullptr, type, data->data(), &size);
    data->resize(size);
  }
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

// A missing value, a value of another type and an empty string all come back as an empty string.
// Stored terminators are stripped: the six bytes of "AB" with its NUL become three units, then
// two.
std::u16string StringValue(const std::u16string& key, const char16_t* name) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!ReadValue(key, name, &type, &data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return u"";
  std::u16string s(data.size() / 2, u'\0');
  std::memcpy(s.data(), data.data(), s.size() * 2);
  while (!s.empty() && s.back() == 0) s.pop_back();
  return s;
}

// Ignores case because GuidText writes capital hex digits, while the registry or a caller may
// spell the same name in small letters.
bool SameText(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

std::u16string GuidText(const GUID& g) {
  // The text is 38 characters long, so with its terminator it takes 39 of the 40 bytes.
  char buf[40];
  snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned)g.Data1, g.Data2, g.Data3,
           g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return Utf8ToUtf16(buf);
}

bool ParseGuid(const std::u16string& text, GUID* g) {
  std::string s = Utf16ToUtf8(text);
  unsigned d[11];
  if (sscanf(s.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6],
             &d[7], &d[8], &d[9], &d[10]) != 11)
    return false;
  // Reached only when all eleven fields were read, so on failure *g keeps what the caller put
  // there.
  g->Data1 = d[0];
  g->Data2 = (WORD)d[1];
  g->Data3 = (WORD)d[2];
  for (int i = 0; i < 8; ++i) g->Data4[i] = (BYTE)d[3 + i];
  return true;
}

// The instance an element of a set names, checked against the set.
const std::u16string* InstanceOf(HDEVINFO h, PSP_DEVINFO_DATA d) {
  DeviceSet* s = SetOf(h);
  // Reserved carries the index that SetupDiEnumDeviceInfo stored. The returned pointer leads into
  // the set's list, so callers must copy or finish with the string before they release the lock.
  if (!s || !d || d->cbSize != sizeof(SP_DEVINFO_DATA) || d->Reserved >= s->instances.size()) return nullptr;
  return &s->instances[d->Reserved];
}

// Which value of the instance key holds a property.
const char16_t* PropertyValueName(DWORD property) {
  static const std::map<DWORD, const char16_t*> names = {
      {SPDRP_DEVICEDESC, u"DeviceDesc"},    {SPDRP_HARDWAREID, u"HardwareID"},
      {SPDRP_COMPATIBLEIDS, u"CompatibleIDs"}, {SPDRP_SERVICE, u"Service"},
      {SPDRP_CLASS, u"Class"},              {SPDRP_CLASSGUID, u"ClassGUID"},
      {SPDRP_DRIVER, u"Driver"},            {SPDRP_MFG, u"Mfg"},
      {SPDRP_FRIENDLYNAME, u"FriendlyName"}, {SPDRP_LOCATION_INFORMATION, u"LocationInformation"},
  };
  auto it = names.find(property);
  return it == names.end() ? nullptr : it->second;
}

// Copies data out as the property calls do: the size needed always, ERROR_INSUFFICIENT_BUFFER
// when it does not fit.
BOOL Answer(const std::vector<BYTE>& data, DWORD type, PDWORD typeOut, PBYTE buffer, DWORD size, PDWORD required) {
  // Size and type are written before the buffer is checked, so a first call with a null buffer
  // learns both even though it returns FALSE.
  if (required) *required = (DWORD)data.size();
  if (typeOut) *typeOut = type;
  if (!buffer || size < data.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, data.data(), data.size());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace

extern "C" {

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND, DWORD flags) {
  if (!(flags & DIGCF_ALLCLASSES) && !classGuid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto set = std::make_unique<DeviceSet>();
  // An empty text means no class filter; DIGCF_ALLCLASSES wins over a class GUID that was passed
  // as well.
  std::u16string wanted = classGuid && !(flags & DIGCF_ALLCLASSES) ? GuidText(*classGuid) : u"";
  std::u16string root = kEnumKey;
  for (const std::u16string& e : SubkeysOf(HKEY_LOCAL_MACHINE, root)) {
    // A null or empty enumerator lets every first-level key through.
    if (enumerator && *enumerator && !SameText(e, enumerator)) continue;
    for (const std::u16string& dev : SubkeysOf(HKEY_LOCAL_MACHINE, root + u"\\" + e))
      for (const std::u16string& inst : SubkeysOf(HKEY_LOCAL_MACHINE, root + u"\\" + e + u"\\" + dev)) {
        std::u16string id = e + u"\\" + dev + u"\\" + inst;
        // An instance without a ClassGUID value reads as empty text, so it is left out when a
        // class is wanted.
        if (!wanted.empty() && !SameText(StringValue(root + u"\\" + id, u"ClassGUID"), wanted)) continue;
        set->instances.push_back(id);
      }
  }
  // The registry walk above runs without the lock; only the entry into the map needs it. A set
  // with no matches is still stored and gets a valid handle.
  std::lock_guard<std::mutex> lock(SetsLock());
  // The address must be taken before the move, which leaves set null.
  HDEVINFO h = set.get();
  Sets()[h] = std::move(set);
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO h, DWORD index, PSP_DEVINFO_DATA data) {
  std::lock_guard<std::mutex> lock(SetsLock());
  DeviceSet* s = SetOf(h);
  if (!s || !data || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(s ? ERROR_INVALID_USER_BUFFER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (index >= s->instances.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  // Cleared first because ParseGuid writes nothing when the value is missing or malformed; the
  // caller then sees an all-zero GUID.
  data->ClassGuid = GUID{};
  ParseGuid(StringValue(std::u16string(kEnumKey) + u"\\" + s->instances[index], u"ClassGUID"), &data->ClassGuid);
  // DevInst counts from 1 and Reserved from 0: the first element gets 1 and 0. InstanceOf relies
  // on Reserved, so callers must hand the structure back unchanged.
  data->DevInst = index + 1;
  data->Reserved = index;
  return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO h, PSP_DEVINFO_DATA d, DWORD property, PDWORD type, PBYTE buffer,
                                       DWORD size, PDWORD required) {
  // The path is copied under the lock so that the registry can be read after its release, even if
  // another thread destroys the set meanwhile.
  std::u16string id;
  {
    std::lock_guard<std::mutex> lock(SetsLock());
    const std::u16string* p = InstanceOf(h, d);
    if (!p) {
      // InstanceOf returns null for a bad handle and for a bad element alike; the second lookup
      // tells them apart.
      SetLastError(SetOf(h) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
      return FALSE;
    }
    id = *p;
  }
  if (property == SPDRP_ENUMERATOR_NAME) {
    // The first part of the instance path, as a string with its terminator.
    std::u16string e = id.substr(0, id.find(u'\\'));
    // Sizes here are in bytes and the zero fill supplies the terminator: "USBPRINT" has 8
    // characters and takes (8 + 1) * 2 = 18 bytes.
    std::vector<BYTE> data((e.size() + 1) * 2, 0);
    std::memcpy(data.data(), e.data(), e.size() * 2);
    return Answer(data, REG_SZ, type, buffer, size, required);
  }
  const char16_t* name = PropertyValueName(property);
  if (!name) {
    SetLastError(ERROR_INVALID_REG_PROPERTY);
    return FALSE;
  }
  DWORD t = 0;
  std::vector<BYTE> data;
  if (!ReadValue(std::u16string(kEnumKey) + u"\\" + id, name, &t, &data)) {
    // The property is known but this device has no readable value for it, unlike the unknown
    // property refused above.
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  return Answer(data, t, type, buffer, size, required);
}

BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO h, PSP_DEVINFO_DATA d, PWSTR out, DWORD size, PDWORD required) {
  std::lock_guard<std::mutex> lock(SetsLock());
  const std::u16string* id = InstanceOf(h, d);
  if (!id) {
    SetLastError(SetOf(h) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Counts characters with the terminator, not bytes. A path of 30 characters reports 31; a size
  // of 30 is refused and 31 fits.
  if (required) *required = (DWORD)id->size() + 1;
  if (!out || size <= id->size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(out, id->c_str(), (id->size() + 1) * 2);
  return TRUE;
}

// Failure is INVALID_HANDLE_VALUE, not null, so callers must compare against that. Both accepted
// scopes open the same key.
HKEY SetupDiOpenDevRegKey(HDEVINFO h, PSP_DEVINFO_DATA d, DWORD scope, DWORD, DWORD keyType, REGSAM sam) {
  std::u16string path;
  {
    std::lock_guard<std::mutex> lock(SetsLock());
    const std::u16string* id = InstanceOf(h, d);
    if (!id || (scope != DICS_FLAG_GLOBAL && scope != DICS_FLAG_CONFIGSPECIFIC) ||
        (keyType != DIREG_DEV && keyType != DIREG_DRV)) {
      SetLastError(id ? ERROR_INVALID_FLAGS : ERROR_INVALID_HANDLE);
      return (HKEY)INVALID_HANDLE_VALUE;
    }
    path = std::u16string(kEnumKey) + u"\\" + *id;
  }
  if (keyType == DIREG_DEV) {
    path += u"\\Device Parameters";
  } else {
    // The driver key is found indirectly: the instance's Driver value gives the path below
    // kClassKey. Without it there is no key to open.
    std::u16string driver = StringValue(path, u"Driver");
    if (driver.empty()) {
      SetLastError(ERROR_KEY_DOES_NOT_EXIST);
      return (HKEY)INVALID_HANDLE_VALUE;
    }
    path = std::u16string(kClassKey) + u"\\" + driver;
  }
  HKEY k = nullptr;
  LSTATUS r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, sam, &k);
  if (r != ERROR_SUCCESS) {
    // A missing key is reported under the set-up API's own code; other registry errors pass
    // through unchanged.
    SetLastError(r == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DOES_NOT_EXIST : (DWORD)r);
    return (HKEY)INVALID_HANDLE_VALUE;
  }
  // The caller owns this key and closes it with RegCloseKey; destroying the set does not.
  return k;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO h) {
  std::lock_guard<std::mutex> lock(SetsLock());
  auto it = Sets().find(h);
  if (it == Sets().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Erasing the entry frees the set through its unique_ptr, and later calls with this handle fail
  // the lookup.
  Sets().erase(it);
  return TRUE;
}

}  // extern "C"
