// RegOpenKeyExW and friends: handles, access rights, value rules.
#include "winreg.h"

#include "qxvidentity.h"
#include "qxvregtree.h"
#include "qxvstore.h"
#include "wstr.h"

#include <cstring>
#include <mutex>
#include <set>
#include <strings.h>
#include <unistd.h>

namespace {

constexpr uint32_t kKeyMagic = 0x5947454B;  // "KEGY"
constexpr ACCESS_MASK kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// Where a key lies: which hive decides who may read and write it.
struct Place {
  int64_t id = 0;
  bool machine = false;   // under HKEY_LOCAL_MACHINE
  std::string ownerSid;   // the user hive it lies in ("" for HKEY_LOCAL_MACHINE and HKEY_USERS itself)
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

bool CanRead(const QxvIdentity& who, const Place& p) {
  if (p.machine || p.ownerSid.empty()) return true;
  return who.administrator || SameSid(QxvUserSidText(who.uid), p.ownerSid);
}

bool CanWrite(const QxvIdentity& who, const Place& p) {
  if (who.administrator) return true;
  if (p.machine || p.ownerSid.empty()) return false;
  return SameSid(QxvUserSidText(who.uid), p.ownerSid);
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
// caller's identity allows. HKEY_CURRENT_USER's hive key is created on first use.
DWORD Resolve(HKEY h, const QxvIdentity& who, Place* place, ACCESS_MASK* access) {
  if (h == HKEY_LOCAL_MACHINE) {
    place->id = qxvreg::kMachineRoot;
    place->machine = true;
  } else if (h == HKEY_USERS) {
    place->id = qxvreg::kUsersRoot;
  } else if (h == HKEY_CURRENT_USER) {
    std::string sid = QxvUserSidText(geteuid());  // the process's own user
    int64_t id = 0;
    DWORD e = QxvStoreRead([&](sqlite3* db) { return qxvreg::FindKey(db, qxvreg::kUsersRoot, Utf8ToUtf16(sid), &id); });
    if (e == ERROR_FILE_NOT_FOUND)
      e = QxvStoreWrite([&](sqlite3* db) { return qxvreg::EnsureKey(db, qxvreg::kUsersRoot, Utf8ToUtf16(sid), &id); });
    if (e) return e;
    place->id = id;
    place->ownerSid = sid;
  } else if (h == HKEY_CLASSES_ROOT) {
    int64_t id = 0;
    DWORD e = QxvStoreWrite(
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

// The place of a key reached from base through parts.
Place Below(const Place& base, const std::vector<std::u16string>& parts, int64_t id) {
  Place p = base;
  p.id = id;
  if (!base.machine && base.ownerSid.empty() && !parts.empty()) p.ownerSid = Utf16ToUtf8(parts[0]);
  return p;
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
DWORD Grant(const QxvIdentity& who, const Place& p, REGSAM sam, ACCESS_MASK* granted) {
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
  } else if (DWORD e = Resolve(hKey, QxvThreadIdentity(), place, &access)) {
    return e;
  }
  if ((access & need) != need) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

void ToFileTime(int64_t ms, PFILETIME ft) {
  uint64_t t = (uint64_t)(ms + 11644473600000LL) * 10000ULL;
  ft->dwLowDateTime = (DWORD)t;
  ft->dwHighDateTime = (DWORD)(t >> 32);
}

// RegOpenKeyExW below HKEY_CURRENT_USER when the user's hive key is there: the hive and the key
// are found in one transaction, with the answers in the order the general path gives them.
// False when the hive key is missing (the general path makes it).
bool OpenBelowCurrentUser(const QxvIdentity& who, const std::vector<std::u16string>& parts, REGSAM sam,
                          LSTATUS* status, Place* target, ACCESS_MASK* granted) {
  Place hive;
  hive.ownerSid = QxvUserSidText(geteuid());  // the process's own user
  DWORD hiveStatus = ERROR_SUCCESS, keyStatus = ERROR_SUCCESS;
  int64_t id = 0;
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    hiveStatus = qxvreg::FindKey(db, qxvreg::kUsersRoot, Utf8ToUtf16(hive.ownerSid), &hive.id);
    if (hiveStatus == ERROR_SUCCESS) keyStatus = qxvreg::FindKey(db, hive.id, parts, &id);
    return ERROR_SUCCESS;
  });
  if (!e && hiveStatus == ERROR_FILE_NOT_FOUND) return false;
  *status = e ? e : hiveStatus;
  if (*status) return true;
  *target = Below(hive, parts, 0);
  *status = Grant(who, *target, sam, granted);
  if (!*status) *status = keyStatus;
  target->id = id;
  return true;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::vector<std::u16string> parts;
  if (DWORD e = qxvreg::SplitPath(lpSubKey, &parts)) return e;
  QxvIdentity who = QxvThreadIdentity();
  if (hKey == HKEY_CURRENT_USER) {
    LSTATUS status = ERROR_SUCCESS;
    Place target;
    ACCESS_MASK granted = 0;
    if (OpenBelowCurrentUser(who, parts, samDesired, &status, &target, &granted)) {
      if (status) return status;
      *phkResult = NewHandle(target, granted);
      return ERROR_SUCCESS;
    }
  }
  Place base;
  ACCESS_MASK baseAccess;
  if (DWORD e = Resolve(hKey, who, &base, &baseAccess)) return e;
  Place target = Below(base, parts, 0);
  ACCESS_MASK granted;
  if (DWORD e = Grant(who, target, samDesired, &granted)) return e;
  int64_t id = 0;
  DWORD e = QxvStoreRead([&](sqlite3* db) { return qxvreg::FindKey(db, base.id, parts, &id); });
  if (e) return e;
  target.id = id;
  *phkResult = NewHandle(target, granted);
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
  QxvIdentity who = QxvThreadIdentity();
  Place base;
  ACCESS_MASK baseAccess;
  if (DWORD e = Resolve(hKey, who, &base, &baseAccess)) return e;
  Place target = Below(base, parts, 0);
  ACCESS_MASK granted;
  if (DWORD e = Grant(who, target, samDesired, &granted)) return e;
  bool created = false;
  int64_t id = 0;
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    DWORD f = qxvreg::FindKey(db, base.id, parts, &id);
    if (f != ERROR_FILE_NOT_FOUND) return f;
    if (!CanWrite(who, target)) return ERROR_ACCESS_DENIED;
    if (!IsPredefined(hKey) && !(baseAccess & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    return qxvreg::EnsureKey(db, base.id, parts, &id, &created, lpClass);
  });
  if (e) return e;
  target.id = id;
  *phkResult = NewHandle(target, granted);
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
  DWORD type = 0;
  size_t bytes = 0;
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    if (!qxvreg::KeyExists(db, place.id)) return ERROR_KEY_DELETED;
    return qxvreg::ReadValue(db, place.id, ValueName(lpValueName), &type, lpData, lpData ? *lpcbData : 0, &bytes);
  });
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
  return QxvStoreWrite([&](sqlite3* db) -> DWORD {
    if (!qxvreg::KeyExists(db, place.id)) return ERROR_KEY_DELETED;
    return qxvreg::SetValue(db, place.id, ValueName(lpValueName), dwType, lpData, cbData);
  });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  Place place;
  if (DWORD e = KeyFor(hKey, KEY_SET_VALUE, &place)) return e;
  return QxvStoreWrite([&](sqlite3* db) -> DWORD {
    if (!qxvreg::KeyExists(db, place.id)) return ERROR_KEY_DELETED;
    return qxvreg::DeleteValue(db, place.id, ValueName(lpValueName));
  });
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> parts;
  if (DWORD e = qxvreg::SplitPath(lpSubKey, &parts)) return e;
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  QxvIdentity who = QxvThreadIdentity();
  Place base;
  ACCESS_MASK baseAccess;
  if (DWORD e = Resolve(hKey, who, &base, &baseAccess)) return e;
  Place target = Below(base, parts, 0);
  if (!CanWrite(who, target)) return ERROR_ACCESS_DENIED;
  return QxvStoreWrite([&](sqlite3* db) -> DWORD {
    int64_t id = 0, children = 0;
    if (DWORD e = qxvreg::FindKey(db, base.id, parts, &id)) return e;
    if (DWORD e = qxvreg::CountSubKeys(db, id, &children)) return e;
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
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    if (!qxvreg::KeyExists(db, place.id)) return ERROR_KEY_DELETED;
    return qxvreg::ListSubKeys(db, place.id, &keys);
  });
  if (e) return e;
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
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    if (!qxvreg::KeyExists(db, place.id)) return ERROR_KEY_DELETED;
    return qxvreg::ListValues(db, place.id, &values);
  });
  if (e) return e;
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
