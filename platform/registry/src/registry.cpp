// RegOpenKeyExW and friends: handles, access rights, value rules.
#include "winreg.h"

#include "qxvidentity.h"
#include "qxvregtree.h"
#include "qxvstore.h"
#include "wstr.h"

#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <mutex>
#include <optional>
#include <set>
#include <strings.h>
#include <unistd.h>

namespace {

constexpr uint32_t kKeyMagic = 0x5947454B;  // "KEGY"
constexpr ACCESS_MASK kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// Where a key lies: which store holds it and which hive decides who may read and write it.
struct Place {
  int64_t id = 0;
  bool machine = false;   // under HKEY_LOCAL_MACHINE (the machine store)
  std::string ownerSid;   // the user hive it lies in ("" for HKEY_LOCAL_MACHINE and HKEY_USERS itself)
  bool UsersRoot() const { return !machine && ownerSid.empty(); }
};

struct RegKey {
  uint32_t magic = kKeyMagic;
  Place place;
  ACCESS_MASK access = 0;
};

std::mutex g_keysLock;
std::set<RegKey*> g_keys;

bool IsPredefined(HKEY h) {
  return h == HKEY_LOCAL_MACHINE || h == HKEY_USERS || h == HKEY_CURRENT_USER || h == HKEY_CLASSES_ROOT;
}

bool SameSid(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The caller of one registry call. Whether he is an administrator (the administrator setting,
// a file read at each asking) is gathered only when a check needs it: reading and changing one's
// own hive does not.
class Caller {
 public:
  bool Owns(const Place& p) const { return SameSid(QxvUserSidText(uid_), p.ownerSid); }
  bool Administrator() const {
    if (!identity_) identity_ = QxvThreadIdentity();
    return identity_->administrator;
  }

 private:
  uid_t uid_ = QxvThreadUid();
  mutable std::optional<QxvIdentity> identity_;
};

// What the caller may ask for. What a process may change in the end is what the file system lets
// it write: a store it may only read refuses every write with ERROR_ACCESS_DENIED.
bool CanRead(const Caller& who, const Place& p) {
  if (p.machine || p.ownerSid.empty()) return true;
  return who.Owns(p) || who.Administrator();
}

// HKEY_USERS itself is nobody's to change; the machine's keys are the administrators'; a hive is
// its user's and the administrators'.
bool CanWrite(const Caller& who, const Place& p) {
  if (p.UsersRoot()) return false;
  if (p.machine) return who.Administrator();
  return who.Owns(p) || who.Administrator();
}

// A call on the store that holds the place's key.
DWORD ReadIn(const Place& p, const std::function<DWORD(sqlite3*)>& fn) {
  return p.machine ? QxvStoreRead(fn) : QxvHiveRead(p.ownerSid, fn);
}
DWORD WriteIn(const Place& p, const std::function<DWORD(sqlite3*)>& fn) {
  return p.machine ? QxvStoreWrite(fn) : QxvHiveWrite(p.ownerSid, fn);
}

ACCESS_MASK MapAccess(REGSAM sam, bool writable) {
  ACCESS_MASK a = sam & ~(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
  if (a & GENERIC_READ) a |= KEY_READ;
  if (a & GENERIC_WRITE) a |= KEY_WRITE;
  if (a & GENERIC_EXECUTE) a |= KEY_EXECUTE;
  if (a & GENERIC_ALL) a |= KEY_ALL_ACCESS;
  if (a & MAXIMUM_ALLOWED) a |= writable ? KEY_ALL_ACCESS : KEY_READ;
  return a & (KEY_ALL_ACCESS | WRITE_DAC | WRITE_OWNER);
}

// The place and rights of a handle that RegOpenKeyExW or RegCreateKeyExW gave out.
DWORD ResolveOpened(HKEY h, Place* place, ACCESS_MASK* access) {
  std::lock_guard<std::mutex> lock(g_keysLock);
  auto it = g_keys.find((RegKey*)h);
  if (it == g_keys.end() || (*it)->magic != kKeyMagic) return ERROR_INVALID_HANDLE;
  *place = (*it)->place;
  *access = (*it)->access;
  return ERROR_SUCCESS;
}

// Resolves a handle to its place and the rights it carries. Predefined roots carry what the
// caller's identity allows. HKEY_CURRENT_USER is the root of the process user's hive, which is
// made by the first write to it.
DWORD Resolve(HKEY h, const Caller& who, Place* place, ACCESS_MASK* access) {
  if (h == HKEY_LOCAL_MACHINE) {
    place->id = qxvreg::kMachineRoot;
    place->machine = true;
  } else if (h == HKEY_USERS) {
    place->id = 0;
  } else if (h == HKEY_CURRENT_USER) {
    place->id = qxvreg::kHiveRoot;
    place->ownerSid = QxvUserSidText(geteuid());  // the process's own user
  } else if (h == HKEY_CLASSES_ROOT) {
    int64_t id = 0;
    DWORD e = QxvStoreRead(
        [&](sqlite3* db) { return qxvreg::FindKey(db, qxvreg::kMachineRoot, u"Software\\Classes", &id); });
    if (e == ERROR_FILE_NOT_FOUND && CanWrite(who, Place{0, true, ""}))
      e = QxvStoreWrite(
          [&](sqlite3* db) { return qxvreg::EnsureKey(db, qxvreg::kMachineRoot, u"Software\\Classes", &id); });
    if (e) return e;
    place->id = id;
    place->machine = true;
  } else {
    return ResolveOpened(h, place, access);
  }
  *access = KEY_READ | (CanWrite(who, *place) ? KEY_ALL_ACCESS : 0);
  if (!CanRead(who, *place)) *access &= ~KEY_READ;
  return ERROR_SUCCESS;
}

// A key reached from a base through a path: its place (without its id yet), the key the rest of
// the path starts from in the place's store, and that rest. Below HKEY_USERS the first part names
// the hive.
struct Target {
  Place place;
  int64_t from = 0;
  std::vector<std::u16string> rest;
};

Target Locate(const Place& base, const std::vector<std::u16string>& parts) {
  Target t;
  t.place = base;
  t.from = base.id;
  t.rest = parts;
  if (base.UsersRoot() && !parts.empty()) {
    t.place.ownerSid = Utf16ToUtf8(parts[0]);
    t.from = qxvreg::kHiveRoot;
    t.rest.erase(t.rest.begin());
  }
  t.place.id = 0;
  return t;
}

HKEY NewHandle(const Place& p, ACCESS_MASK access) {
  RegKey* k = new RegKey;
  k->place = p;
  k->access = access;
  std::lock_guard<std::mutex> lock(g_keysLock);
  g_keys.insert(k);
  return (HKEY)k;
}

// Checks that the identity may open a key at place with the asked rights; gives the rights.
DWORD Grant(const Caller& who, const Place& p, REGSAM sam, ACCESS_MASK* granted) {
  bool writable = CanWrite(who, p);
  ACCESS_MASK a = MapAccess(sam, writable);
  if ((a & kWriteRights) && !writable) return ERROR_ACCESS_DENIED;
  if ((a & ~kWriteRights) && !CanRead(who, p)) return ERROR_ACCESS_DENIED;
  *granted = a;
  return ERROR_SUCCESS;
}

std::u16string_view ValueName(LPCWSTR name) { return name ? std::u16string_view(name) : std::u16string_view(); }

// Shared beginning of the value and enumeration calls: the key behind a handle, with a right.
// An opened handle carries its rights; only a predefined root asks who the caller is.
DWORD KeyFor(HKEY hKey, ACCESS_MASK need, Place* place) {
  ACCESS_MASK access = 0;
  if (!IsPredefined(hKey)) {
    if (DWORD e = ResolveOpened(hKey, place, &access)) return e;
  } else if (DWORD e = Resolve(hKey, Caller(), place, &access)) {
    return e;
  }
  if ((access & need) != need) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// A read of a key's contents. A hive that does not exist yet reads as an empty root (the call
// answers `noHive`); any other key of it is gone.
DWORD ReadKey(const Place& place, const std::function<DWORD(sqlite3*)>& fn, DWORD noHive) {
  bool reached = false;
  DWORD e = ReadIn(place, [&](sqlite3* db) -> DWORD {
    reached = true;
    if (!qxvreg::KeyExists(db, place.id)) return ERROR_KEY_DELETED;
    return fn(db);
  });
  if (!reached && e == ERROR_FILE_NOT_FOUND) return place.id == qxvreg::kHiveRoot ? noHive : ERROR_KEY_DELETED;
  return e;
}

void ToFileTime(int64_t ms, PFILETIME ft) {
  uint64_t t = (uint64_t)(ms + 11644473600000LL) * 10000ULL;
  ft->dwLowDateTime = (DWORD)t;
  ft->dwHighDateTime = (DWORD)(t >> 32);
}

// The hives listed below HKEY_USERS: those this process may read.
std::vector<qxvreg::SubKey> Hives() {
  std::vector<qxvreg::SubKey> keys;
  for (const std::string& sid : QxvReadableHives()) {
    qxvreg::SubKey k;
    k.id = qxvreg::kHiveRoot;
    k.name = Utf8ToUtf16(sid);
    struct stat st;
    if (stat(QxvHivePath(sid).c_str(), &st) == 0) k.writtenMs = (int64_t)st.st_mtime * 1000;
    keys.push_back(std::move(k));
  }
  return keys;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::vector<std::u16string> parts;
  if (DWORD e = qxvreg::SplitPath(lpSubKey, &parts)) return e;
  const Caller who;
  Place base;
  ACCESS_MASK baseAccess;
  if (DWORD e = Resolve(hKey, who, &base, &baseAccess)) return e;
  Target t = Locate(base, parts);
  ACCESS_MASK granted;
  if (DWORD e = Grant(who, t.place, samDesired, &granted)) return e;
  if (t.place.UsersRoot()) {
    *phkResult = NewHandle(t.place, granted);
    return ERROR_SUCCESS;
  }
  int64_t id = 0;
  bool reached = false;
  DWORD e = ReadIn(t.place, [&](sqlite3* db) {
    reached = true;
    return qxvreg::FindKey(db, t.from, t.rest, &id);
  });
  // The process user's hive, not made yet, opens as an empty root.
  if (!reached && e == ERROR_FILE_NOT_FOUND && hKey == HKEY_CURRENT_USER && t.rest.empty()) {
    e = ERROR_SUCCESS;
    id = qxvreg::kHiveRoot;
  }
  if (e) return e;
  t.place.id = id;
  *phkResult = NewHandle(t.place, granted);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition) {
  if (!phkResult || Reserved) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  // The store keeps every key across restarts; a key that should vanish at restart cannot be had.
  if (dwOptions & REG_OPTION_VOLATILE) return ERROR_NOT_SUPPORTED;
  if (dwOptions & REG_OPTION_CREATE_LINK) return ERROR_NOT_SUPPORTED;
  std::vector<std::u16string> parts;
  if (DWORD e = qxvreg::SplitPath(lpSubKey, &parts)) return e;
  const Caller who;
  Place base;
  ACCESS_MASK baseAccess;
  if (DWORD e = Resolve(hKey, who, &base, &baseAccess)) return e;
  Target t = Locate(base, parts);
  ACCESS_MASK granted;
  if (DWORD e = Grant(who, t.place, samDesired, &granted)) return e;
  if (t.place.UsersRoot()) {
    *phkResult = NewHandle(t.place, granted);
    if (lpdwDisposition) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  }
  bool created = false;
  int64_t id = 0;
  // An existing key is opened with a read: one may open what one may not change.
  DWORD e = ReadIn(t.place, [&](sqlite3* db) { return qxvreg::FindKey(db, t.from, t.rest, &id); });
  if (e == ERROR_FILE_NOT_FOUND) {
    if (!CanWrite(who, t.place)) return ERROR_ACCESS_DENIED;
    if (!IsPredefined(hKey) && !(baseAccess & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    e = WriteIn(t.place, [&](sqlite3* db) -> DWORD {
      if (!qxvreg::KeyExists(db, t.from)) return ERROR_KEY_DELETED;
      return qxvreg::EnsureKey(db, t.from, t.rest, &id, &created, lpClass);
    });
  }
  if (e) return e;
  t.place.id = id;
  *phkResult = NewHandle(t.place, granted);
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey) {
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(g_keysLock);
  auto it = g_keys.find((RegKey*)hKey);
  if (it == g_keys.end()) return ERROR_INVALID_HANDLE;
  (*it)->magic = 0;
  delete *it;
  g_keys.erase(it);
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  Place place;
  if (DWORD e = KeyFor(hKey, KEY_QUERY_VALUE, &place)) return e;
  if (place.UsersRoot()) return ERROR_FILE_NOT_FOUND;
  DWORD type = 0;
  size_t bytes = 0;
  DWORD e = ReadKey(
      place,
      [&](sqlite3* db) {
        return qxvreg::ReadValue(db, place.id, ValueName(lpValueName), &type, lpData, lpData ? *lpcbData : 0, &bytes);
      },
      ERROR_FILE_NOT_FOUND);
  if (e) return e;
  if (lpType) *lpType = type;
  if (!lpcbData) return ERROR_SUCCESS;
  DWORD size = (DWORD)bytes;
  if (lpData && *lpcbData < size) {
    *lpcbData = size;
    return ERROR_MORE_DATA;
  }
  *lpcbData = size;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData) {
  if (Reserved) return ERROR_INVALID_PARAMETER;
  if (DWORD e = qxvreg::CheckValueName(lpValueName)) return e;
  if (DWORD e = qxvreg::CheckValueData(dwType, lpData, cbData)) return e;
  Place place;
  if (DWORD e = KeyFor(hKey, KEY_SET_VALUE, &place)) return e;
  if (place.UsersRoot()) return ERROR_ACCESS_DENIED;
  return WriteIn(place, [&](sqlite3* db) -> DWORD {
    if (!qxvreg::KeyExists(db, place.id)) return ERROR_KEY_DELETED;
    return qxvreg::SetValue(db, place.id, ValueName(lpValueName), dwType, lpData, cbData);
  });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  Place place;
  if (DWORD e = KeyFor(hKey, KEY_SET_VALUE, &place)) return e;
  if (place.UsersRoot()) return ERROR_ACCESS_DENIED;
  // A value that is not there is reported without making a hive or asking for a write.
  DWORD present = ReadKey(
      place, [&](sqlite3* db) { return qxvreg::GetValue(db, place.id, ValueName(lpValueName), nullptr, nullptr); },
      ERROR_FILE_NOT_FOUND);
  if (present) return present;
  return WriteIn(place, [&](sqlite3* db) -> DWORD {
    if (!qxvreg::KeyExists(db, place.id)) return ERROR_KEY_DELETED;
    return qxvreg::DeleteValue(db, place.id, ValueName(lpValueName));
  });
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> parts;
  if (DWORD e = qxvreg::SplitPath(lpSubKey, &parts)) return e;
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  const Caller who;
  Place base;
  ACCESS_MASK baseAccess;
  if (DWORD e = Resolve(hKey, who, &base, &baseAccess)) return e;
  Target t = Locate(base, parts);
  if (!CanWrite(who, t.place)) return ERROR_ACCESS_DENIED;
  if (t.rest.empty() && base.UsersRoot()) return ERROR_ACCESS_DENIED;  // a hive itself stays
  // A key that is not there is reported without making a hive or asking for a write.
  int64_t found = 0;
  if (DWORD e = ReadIn(t.place, [&](sqlite3* db) { return qxvreg::FindKey(db, t.from, t.rest, &found); })) return e;
  return WriteIn(t.place, [&](sqlite3* db) -> DWORD {
    int64_t id = 0, children = 0;
    if (DWORD f = qxvreg::FindKey(db, t.from, t.rest, &id)) return f;
    if (DWORD f = qxvreg::CountSubKeys(db, id, &children)) return f;
    if (children) return ERROR_ACCESS_DENIED;
    return qxvreg::DeleteTree(db, id);
  });
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  Place place;
  if (DWORD e = KeyFor(hKey, KEY_ENUMERATE_SUB_KEYS, &place)) return e;
  std::vector<qxvreg::SubKey> keys;
  if (place.UsersRoot()) {
    keys = Hives();
  } else if (DWORD e = ReadKey(place, [&](sqlite3* db) { return qxvreg::ListSubKeys(db, place.id, &keys); },
                               ERROR_SUCCESS)) {
    return e;
  }
  if (dwIndex >= keys.size()) return ERROR_NO_MORE_ITEMS;
  const auto& k = keys[dwIndex];
  if (*lpcchName < k.name.size() + 1 || (lpClass && *lpcchClass < k.keyClass.size() + 1)) {
    *lpcchName = (DWORD)k.name.size();
    if (lpcchClass) *lpcchClass = (DWORD)k.keyClass.size();
    return ERROR_MORE_DATA;
  }
  memcpy(lpName, k.name.c_str(), (k.name.size() + 1) * sizeof(WCHAR));
  *lpcchName = (DWORD)k.name.size();
  if (lpClass) {
    memcpy(lpClass, k.keyClass.c_str(), (k.keyClass.size() + 1) * sizeof(WCHAR));
    *lpcchClass = (DWORD)k.keyClass.size();
  }
  if (lpftLastWriteTime) ToFileTime(k.writtenMs, lpftLastWriteTime);
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  Place place;
  if (DWORD e = KeyFor(hKey, KEY_QUERY_VALUE, &place)) return e;
  std::vector<qxvreg::Value> values;
  if (!place.UsersRoot()) {
    if (DWORD e = ReadKey(place, [&](sqlite3* db) { return qxvreg::ListValues(db, place.id, &values); },
                          ERROR_SUCCESS))
      return e;
  }
  if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
  const auto& v = values[dwIndex];
  DWORD size = (DWORD)v.data.size();
  bool nameFits = *lpcchValueName >= v.name.size() + 1;
  bool dataFits = !lpData || *lpcbData >= size;
  if (!nameFits || !dataFits) {
    if (!nameFits) *lpcchValueName = (DWORD)v.name.size();
    if (lpcbData) *lpcbData = size;
    if (lpType) *lpType = v.type;
    return ERROR_MORE_DATA;
  }
  memcpy(lpValueName, v.name.c_str(), (v.name.size() + 1) * sizeof(WCHAR));
  *lpcchValueName = (DWORD)v.name.size();
  if (lpType) *lpType = v.type;
  if (lpData && size) memcpy(lpData, v.data.data(), size);
  if (lpcbData) *lpcbData = size;
  return ERROR_SUCCESS;
}
