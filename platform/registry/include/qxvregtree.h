// The key tree of the store, for the families of the layer that keep their records in the
// registry (the spooler keeps printers, drivers, ports and forms there). Every function runs on
// a connection handed out by QxvStoreRead/QxvStoreWrite and answers a Win32 error code.
// Key and value names compare without regard to case; names keep the case they were created with.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace qxvreg {

constexpr int64_t kMachineRoot = 1;  // HKEY_LOCAL_MACHINE, in the machine store
constexpr int64_t kUsersRoot = 2;    // HKEY_USERS in the machine store: older stores kept users' keys there
constexpr int64_t kHiveRoot = 1;     // HKEY_USERS\<SID>, in that user's hive

constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxValueNameChars = 16383;

// The folded form names are compared by.
std::string Fold(std::u16string_view name);

// Splits a sub-key path at backslashes. ERROR_BAD_PATHNAME for a leading backslash or an empty
// component; ERROR_INVALID_NAME for control characters; ERROR_INVALID_PARAMETER for a component
// longer than 255 characters. A trailing backslash is accepted. Null or "" gives no parts.
DWORD SplitPath(const WCHAR* path, std::vector<std::u16string>* parts);
DWORD SplitPath(std::u16string_view path, std::vector<std::u16string>* parts);

// The rules every value write follows (registry and printer data alike): known type, REG_DWORD
// of 4 bytes, REG_QWORD of 8, string types of an even size; names without control characters.
DWORD CheckValueName(const WCHAR* name);
DWORD CheckValueData(DWORD type, const void* data, size_t size);

bool KeyExists(sqlite3* db, int64_t id);
DWORD FindKey(sqlite3* db, int64_t base, const std::vector<std::u16string>& parts, int64_t* id);
DWORD FindKey(sqlite3* db, int64_t base, std::u16string_view path, int64_t* id);
// Finds or creates every key along the path; *created tells whether the last one was new.
DWORD EnsureKey(sqlite3* db, int64_t base, const std::vector<std::u16string>& parts, int64_t* id,
                bool* created = nullptr, const WCHAR* keyClass = nullptr);
DWORD EnsureKey(sqlite3* db, int64_t base, std::u16string_view path, int64_t* id);

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};
struct SubKey {
  int64_t id = 0;
  std::u16string name;
  std::u16string keyClass;
  int64_t writtenMs = 0;  // last write, milliseconds since 1970
};

DWORD GetValue(sqlite3* db, int64_t key, std::u16string_view name, DWORD* type, std::vector<BYTE>* data);
// The same into a caller's buffer: *size is the value's size, and its bytes are copied only when
// `data` is given and holds them (`capacity` bytes). Without `data` the bytes are not read.
DWORD ReadValue(sqlite3* db, int64_t key, std::u16string_view name, DWORD* type, BYTE* data, size_t capacity,
                size_t* size);
DWORD SetValue(sqlite3* db, int64_t key, std::u16string_view name, DWORD type, const void* data, size_t size);
DWORD DeleteValue(sqlite3* db, int64_t key, std::u16string_view name);
DWORD ListValues(sqlite3* db, int64_t key, std::vector<Value>* values);
DWORD ListSubKeys(sqlite3* db, int64_t key, std::vector<SubKey>* keys);
DWORD CountSubKeys(sqlite3* db, int64_t key, int64_t* count);
// Deletes a key with everything below it.
DWORD DeleteTree(sqlite3* db, int64_t key);
// Name and parent of a key.
DWORD KeyInfo(sqlite3* db, int64_t key, std::u16string* name, int64_t* parent);

// Typed helpers for records kept as values.
DWORD SetString(sqlite3* db, int64_t key, std::u16string_view name, std::u16string_view text, DWORD type = 1);
DWORD SetDword(sqlite3* db, int64_t key, std::u16string_view name, DWORD v);
DWORD SetMultiString(sqlite3* db, int64_t key, std::u16string_view name, const std::vector<std::u16string>& items);
// Text of a string value (without its terminator); "" when absent or not text.
std::u16string GetString(sqlite3* db, int64_t key, std::u16string_view name);
DWORD GetDword(sqlite3* db, int64_t key, std::u16string_view name, DWORD fallback);
std::vector<std::u16string> GetMultiString(sqlite3* db, int64_t key, std::u16string_view name);

// Every value of one key read in a single statement, for records kept as many values of a key;
// names compare as in GetValue and the typed readers answer as the ones above.
class KeyValues {
 public:
  DWORD Load(sqlite3* db, int64_t key);
  // ERROR_FILE_NOT_FOUND when the key has no value of that name.
  DWORD Get(std::u16string_view name, DWORD* type, std::vector<BYTE>* data) const;
  std::u16string GetString(std::u16string_view name) const;
  DWORD GetDword(std::u16string_view name, DWORD fallback) const;

  struct Data {
    DWORD type = 0;
    std::vector<BYTE> bytes;
  };
  // The values by folded name. A key read again while the store's generation holds shares the
  // values read the first time.
  using ByFold = std::unordered_map<std::string, Data>;

 private:
  std::shared_ptr<const ByFold> byFold_;
};

}  // namespace qxvreg
