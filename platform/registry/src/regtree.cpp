// Keys and values in the store.
#include "qxvregtree.h"

#include "qxvsql.h"
#include "qxvstore.h"
#include "winerror.h"
#include "winreg.h"
#include "wstr.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace qxvreg {
namespace {

using qxvsql::Stmt;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

DWORD Done(Stmt& s) {
  int r = s.Step();
  return (r == SQLITE_DONE || r == SQLITE_ROW) ? ERROR_SUCCESS : QxvStoreError(r);
}

// The readings of the typed helpers, shared by the single-value and the whole-key readers.
std::u16string TextOf(DWORD type, const std::vector<BYTE>& data) {
  if (type != REG_SZ && type != REG_EXPAND_SZ) return u"";
  std::u16string t(data.size() / 2, u'\0');
  if (!t.empty()) memcpy(t.data(), data.data(), t.size() * 2);  // an empty value has no bytes to copy
  size_t nul = t.find(u'\0');
  if (nul != std::u16string::npos) t.resize(nul);
  return t;
}

DWORD DwordOf(DWORD type, const std::vector<BYTE>& data, DWORD fallback) {
  if (type != REG_DWORD || data.size() != 4) return fallback;
  DWORD v;
  memcpy(&v, data.data(), 4);
  return v;
}

// Key lookups kept while the store's generation holds: which keys exist, and which child a key
// has by a name as it was spelled. Only what the store answered is kept, never a failure. They
// are used and changed only inside a store call (a generation other than 0), whose thread holds
// the store's lock.
class KeyLookups {
 public:
  // Whether the kept lookups may be used now; forgets them when the generation moved on.
  bool Valid(sqlite3* db) {
    const uint64_t now = QxvStoreGeneration(db);
    if (now == 0) return false;
    if (now != generation_) {
      exists_.clear();
      children_.clear();
      values_.clear();
      keys_.clear();
      valueBytes_ = 0;
      generation_ = now;
    }
    return true;
  }
  const bool* Exists(int64_t id) const {
    auto it = exists_.find(id);
    return it == exists_.end() ? nullptr : &it->second;
  }
  void KeepExists(int64_t id, bool exists) {
    if (exists_.size() >= kLimit) exists_.clear();
    exists_[id] = exists;
  }
  // The child's id, 0 when there is none; null when not kept.
  const int64_t* Child(int64_t parent, std::u16string_view name) const {
    auto it = children_.find(ChildKey(parent, name));
    return it == children_.end() ? nullptr : &it->second;
  }
  void KeepChild(int64_t parent, std::u16string_view name, int64_t child) {
    if (children_.size() >= kLimit) children_.clear();
    children_[ChildKey(parent, name)] = child;
  }
  // A value by its folded name: *known tells whether it is kept; then the answer is the value, or
  // null when the key has none of that name. A whole key kept by KeyValues::Load answers for
  // every value of it.
  const KeyValues::Data* Value(int64_t key, const std::string& fold, bool* known) const {
    *known = false;
    if (auto whole = keys_.find(key); whole != keys_.end()) {
      *known = true;
      auto it = whole->second->find(fold);
      return it == whole->second->end() ? nullptr : &it->second;
    }
    auto it = values_.find(ValueKey(key, fold));
    if (it == values_.end()) return nullptr;
    *known = true;
    return it->second ? &*it->second : nullptr;
  }
  // Keeps a value read alone (null: the key has no value of that name).
  void KeepValue(int64_t key, const std::string& fold, const KeyValues::Data* data) {
    const size_t bytes = fold.size() + (data ? data->bytes.size() : 0);
    if (!Room(bytes, values_.size())) return;
    values_[ValueKey(key, fold)] = data ? std::optional<KeyValues::Data>(*data) : std::nullopt;
  }
  const std::shared_ptr<const KeyValues::ByFold>* Key(int64_t key) const {
    auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : &it->second;
  }
  void KeepKey(int64_t key, const std::shared_ptr<const KeyValues::ByFold>& values) {
    size_t bytes = 0;
    for (const auto& v : *values) bytes += v.first.size() + v.second.bytes.size();
    if (Room(bytes, keys_.size())) keys_[key] = values;
  }

 private:
  static constexpr size_t kLimit = 4096;
  // What the kept values may hold: enough for the records a call reads again and again, little
  // against a store's page cache. A value bigger than a tenth of it is read anew every time.
  static constexpr size_t kValueBytes = 1 << 20;
  // Whether `bytes` more may be kept, forgetting the kept values when they are full.
  bool Room(size_t bytes, size_t entries) {
    if (bytes > kValueBytes / 10) return false;
    if (valueBytes_ + bytes > kValueBytes || entries >= kLimit) {
      values_.clear();
      keys_.clear();
      valueBytes_ = 0;
    }
    valueBytes_ += bytes;
    return true;
  }
  static std::string ValueKey(int64_t key, const std::string& fold) {
    std::string k(sizeof key, '\0');
    memcpy(k.data(), &key, sizeof key);
    return k + fold;
  }
  static std::u16string ChildKey(int64_t parent, std::u16string_view name) {
    std::u16string key(4, u'\0');
    memcpy(key.data(), &parent, sizeof parent);
    key.append(name);
    return key;
  }
  uint64_t generation_ = 0;
  std::unordered_map<int64_t, bool> exists_;
  std::unordered_map<std::u16string, int64_t> children_;
  std::unordered_map<std::string, std::optional<KeyValues::Data>> values_;
  std::unordered_map<int64_t, std::shared_ptr<const KeyValues::ByFold>> keys_;
  size_t valueBytes_ = 0;
};

// One set of kept lookups per connection: the machine store and the hives number their keys
// each on their own. A connection opened again gets a new generation, so a set left by a closed
// connection whose handle is reused is forgotten at its first use.
KeyLookups& Lookups(sqlite3* db) {
  static std::unordered_map<sqlite3*, KeyLookups> lookups;
  return lookups[db];
}

DWORD Touch(sqlite3* db, int64_t key) {
  Stmt s(db, "UPDATE keys SET written = ? WHERE id = ?");
  s.Int(1, NowMs()).Int(2, key);
  return Done(s);
}

}  // namespace

std::string Fold(std::u16string_view name) {
  std::u16string f(name);
  for (auto& c : f) c = towupper16(c);
  return Utf16ToUtf8(f);
}

DWORD SplitPath(std::u16string_view path, std::vector<std::u16string>* parts) {
  parts->clear();
  if (path.empty()) return ERROR_SUCCESS;
  if (path[0] == u'\\') return ERROR_BAD_PATHNAME;
  std::u16string cur;
  for (size_t i = 0; i <= path.size(); i++) {
    if (i == path.size() || path[i] == u'\\') {
      if (cur.empty()) {
        if (i == path.size()) break;  // trailing backslash
        return ERROR_BAD_PATHNAME;
      }
      if (cur.size() > kMaxKeyNameChars) return ERROR_INVALID_PARAMETER;
      parts->push_back(cur);
      cur.clear();
      continue;
    }
    if (path[i] < 0x20 || path[i] == 0x7f) return ERROR_INVALID_NAME;
    cur.push_back(path[i]);
  }
  return ERROR_SUCCESS;
}

// Value names may hold any printable character; control characters would make the name
// ambiguous in the exported text, so they are refused like in key names.
DWORD CheckValueName(const WCHAR* name) {
  if (!name) return ERROR_SUCCESS;
  size_t n = wcslen(name);
  if (n > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
  for (size_t i = 0; i < n; i++) {
    if (name[i] < 0x20 || name[i] == 0x7f) return ERROR_INVALID_NAME;
  }
  return ERROR_SUCCESS;
}

// Type and size rules of RegSetValueExW.
DWORD CheckValueData(DWORD type, const void* data, size_t size) {
  if (type > REG_QWORD) return ERROR_INVALID_PARAMETER;
  if (!data && size) return ERROR_INVALID_PARAMETER;
  switch (type) {
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
      return size == 4 ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    case REG_QWORD:
      return size == 8 ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ:
    case REG_LINK:
      return size % 2 == 0 ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    default:
      return ERROR_SUCCESS;
  }
}

DWORD SplitPath(const WCHAR* path, std::vector<std::u16string>* parts) {
  return SplitPath(path ? std::u16string_view(path) : std::u16string_view(), parts);
}

bool KeyExists(sqlite3* db, int64_t id) {
  KeyLookups& kept = Lookups(db);
  const bool keep = kept.Valid(db);
  if (keep)
    if (const bool* known = kept.Exists(id)) return *known;
  Stmt s(db, "SELECT 1 FROM keys WHERE id = ?");
  s.Int(1, id);
  const int r = s.Step();
  if (keep && (r == SQLITE_ROW || r == SQLITE_DONE)) kept.KeepExists(id, r == SQLITE_ROW);
  return r == SQLITE_ROW;
}

DWORD FindKey(sqlite3* db, int64_t base, const std::vector<std::u16string>& parts, int64_t* id) {
  if (!KeyExists(db, base)) return ERROR_KEY_DELETED;
  KeyLookups& kept = Lookups(db);
  int64_t cur = base;
  for (const auto& p : parts) {
    const bool keep = kept.Valid(db);
    if (keep) {
      if (const int64_t* child = kept.Child(cur, p)) {
        if (*child == 0) return ERROR_FILE_NOT_FOUND;
        cur = *child;
        continue;
      }
    }
    Stmt s(db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
    s.Int(1, cur).Text(2, Fold(p));
    int r = s.Step();
    if (r == SQLITE_DONE) {
      if (keep) kept.KeepChild(cur, p, 0);
      return ERROR_FILE_NOT_FOUND;
    }
    if (r != SQLITE_ROW) return QxvStoreError(r);
    const int64_t child = s.ColInt(0);
    if (keep) kept.KeepChild(cur, p, child);
    cur = child;
  }
  *id = cur;
  return ERROR_SUCCESS;
}

DWORD FindKey(sqlite3* db, int64_t base, std::u16string_view path, int64_t* id) {
  std::vector<std::u16string> parts;
  DWORD e = SplitPath(path, &parts);
  return e ? e : FindKey(db, base, parts, id);
}

DWORD EnsureKey(sqlite3* db, int64_t base, const std::vector<std::u16string>& parts, int64_t* id, bool* created,
                const WCHAR* keyClass) {
  if (created) *created = false;
  if (!KeyExists(db, base)) return ERROR_KEY_DELETED;
  int64_t cur = base;
  for (size_t i = 0; i < parts.size(); i++) {
    std::string fold = Fold(parts[i]);
    Stmt s(db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
    s.Int(1, cur).Text(2, fold);
    int r = s.Step();
    if (r == SQLITE_ROW) {
      cur = s.ColInt(0);
      continue;
    }
    if (r != SQLITE_DONE) return QxvStoreError(r);
    Stmt ins(db, "INSERT INTO keys(parent, name, fold, class, written) VALUES(?, ?, ?, ?, ?)");
    ins.Int(1, cur).Text(2, Utf16ToUtf8(parts[i])).Text(3, fold);
    ins.Text(4, (i + 1 == parts.size() && keyClass) ? Utf16ToUtf8(keyClass) : std::string()).Int(5, NowMs());
    if (DWORD e = Done(ins)) return e;
    cur = sqlite3_last_insert_rowid(db);
    if (created && i + 1 == parts.size()) *created = true;
  }
  *id = cur;
  return ERROR_SUCCESS;
}

DWORD EnsureKey(sqlite3* db, int64_t base, std::u16string_view path, int64_t* id) {
  std::vector<std::u16string> parts;
  DWORD e = SplitPath(path, &parts);
  return e ? e : EnsureKey(db, base, parts, id);
}

namespace {
// Binds a "SELECT type, … FROM vals WHERE key = ? AND fold = ?" statement to the value and steps
// it to the value's row.
DWORD StepToValue(Stmt& s, int64_t key, std::u16string_view name, DWORD* type) {
  s.Int(1, key).Text(2, Fold(name));
  int r = s.Step();
  if (r == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (r != SQLITE_ROW) return QxvStoreError(r);
  if (type) *type = (DWORD)s.ColInt(0);
  return ERROR_SUCCESS;
}
}  // namespace

namespace {
// A value as the kept lookups hold it: *known tells whether they answered (then the result is
// the call's, and *found the value).
DWORD KeptValue(sqlite3* db, int64_t key, const std::string& fold, const KeyValues::Data** found, bool* known) {
  *known = false;
  KeyLookups& kept = Lookups(db);
  if (!kept.Valid(db)) return ERROR_SUCCESS;
  *found = kept.Value(key, fold, known);
  return *known && !*found ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

// Reads one value and keeps what the store answered while the generation holds.
DWORD ReadAndKeep(sqlite3* db, int64_t key, const std::string& fold, KeyValues::Data* out) {
  Stmt s(db, "SELECT type, data FROM vals WHERE key = ? AND fold = ?");
  s.Int(1, key).Text(2, fold);
  const int r = s.Step();
  KeyLookups& kept = Lookups(db);
  const bool keep = kept.Valid(db);
  if (r == SQLITE_DONE) {
    if (keep) kept.KeepValue(key, fold, nullptr);
    return ERROR_FILE_NOT_FOUND;
  }
  if (r != SQLITE_ROW) return QxvStoreError(r);
  out->type = (DWORD)s.ColInt(0);
  out->bytes = s.ColBlob(1);
  if (keep) kept.KeepValue(key, fold, out);
  return ERROR_SUCCESS;
}
}  // namespace

namespace {
// A value as the kept lookups hold it, or as read now and kept: *value points at the kept copy or
// at *read. Without `wantBytes` a value not kept is not read (*value stays null): the caller asks
// the store for its size alone.
DWORD FindValue(sqlite3* db, int64_t key, std::u16string_view name, bool wantBytes, KeyValues::Data* read,
                const KeyValues::Data** value) {
  const std::string fold = Fold(name);
  *value = nullptr;
  bool known;
  DWORD e = KeptValue(db, key, fold, value, &known);
  if (known || !wantBytes) return e;
  if (DWORD f = ReadAndKeep(db, key, fold, read)) return f;
  *value = read;
  return ERROR_SUCCESS;
}
}  // namespace

DWORD GetValue(sqlite3* db, int64_t key, std::u16string_view name, DWORD* type, std::vector<BYTE>* data) {
  KeyValues::Data read;
  const KeyValues::Data* value;
  if (DWORD e = FindValue(db, key, name, true, &read, &value)) return e;
  if (type) *type = value->type;
  if (data) *data = value == &read ? std::move(read.bytes) : value->bytes;
  return ERROR_SUCCESS;
}

DWORD ReadValue(sqlite3* db, int64_t key, std::u16string_view name, DWORD* type, BYTE* data, size_t capacity,
                size_t* size) {
  KeyValues::Data read;
  const KeyValues::Data* value;
  if (DWORD e = FindValue(db, key, name, data != nullptr, &read, &value)) return e;
  if (!value) {
    Stmt s(db, "SELECT type, length(data) FROM vals WHERE key = ? AND fold = ?");
    if (DWORD f = StepToValue(s, key, name, type)) return f;
    *size = (size_t)s.ColInt(1);
    return ERROR_SUCCESS;
  }
  if (type) *type = value->type;
  *size = value->bytes.size();
  if (data && *size && *size <= capacity) memcpy(data, value->bytes.data(), *size);
  return ERROR_SUCCESS;
}

DWORD SetValue(sqlite3* db, int64_t key, std::u16string_view name, DWORD type, const void* data, size_t size) {
  std::string fold = Fold(name);
  Stmt up(db, "UPDATE vals SET type = ?, data = ? WHERE key = ? AND fold = ?");
  up.Int(1, type).Blob(2, data, size).Int(3, key).Text(4, fold);
  if (DWORD e = Done(up)) return e;
  if (sqlite3_changes(db) == 0) {
    Stmt ins(db, "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)");
    ins.Int(1, key).Text(2, Utf16ToUtf8(std::u16string(name))).Text(3, fold).Int(4, type).Blob(5, data, size);
    if (DWORD e = Done(ins)) return e;
  }
  return Touch(db, key);
}

DWORD DeleteValue(sqlite3* db, int64_t key, std::u16string_view name) {
  Stmt s(db, "DELETE FROM vals WHERE key = ? AND fold = ?");
  s.Int(1, key).Text(2, Fold(name));
  if (DWORD e = Done(s)) return e;
  if (sqlite3_changes(db) == 0) return ERROR_FILE_NOT_FOUND;
  return Touch(db, key);
}

DWORD ListValues(sqlite3* db, int64_t key, std::vector<Value>* values) {
  values->clear();
  Stmt s(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id");
  s.Int(1, key);
  int r;
  while ((r = s.Step()) == SQLITE_ROW) {
    Value v;
    v.name = s.ColText(0);
    v.type = (DWORD)s.ColInt(1);
    v.data = s.ColBlob(2);
    values->push_back(std::move(v));
  }
  return r == SQLITE_DONE ? ERROR_SUCCESS : QxvStoreError(r);
}

DWORD ListSubKeys(sqlite3* db, int64_t key, std::vector<SubKey>* keys) {
  keys->clear();
  Stmt s(db, "SELECT id, name, class, written FROM keys WHERE parent = ? ORDER BY fold");
  s.Int(1, key);
  int r;
  while ((r = s.Step()) == SQLITE_ROW) {
    SubKey k;
    k.id = s.ColInt(0);
    k.name = s.ColText(1);
    k.keyClass = s.ColText(2);
    k.writtenMs = s.ColInt(3);
    keys->push_back(std::move(k));
  }
  return r == SQLITE_DONE ? ERROR_SUCCESS : QxvStoreError(r);
}

DWORD CountSubKeys(sqlite3* db, int64_t key, int64_t* count) {
  Stmt s(db, "SELECT count(*) FROM keys WHERE parent = ?");
  s.Int(1, key);
  int r = s.Step();
  if (r != SQLITE_ROW) return QxvStoreError(r);
  *count = s.ColInt(0);
  return ERROR_SUCCESS;
}

DWORD DeleteTree(sqlite3* db, int64_t key) {
  // The roots (HKEY_LOCAL_MACHINE, a hive's own key) stay; a hive numbers its keys on its own,
  // so a root is known by having no parent rather than by its id.
  int64_t parent = 0;
  if (DWORD e = KeyInfo(db, key, nullptr, &parent)) return e;
  if (parent == 0) return ERROR_ACCESS_DENIED;
  std::vector<SubKey> children;
  if (DWORD e = ListSubKeys(db, key, &children)) return e;
  for (const auto& c : children) {
    if (DWORD e = DeleteTree(db, c.id)) return e;
  }
  Stmt v(db, "DELETE FROM vals WHERE key = ?");
  v.Int(1, key);
  if (DWORD e = Done(v)) return e;
  Stmt k(db, "DELETE FROM keys WHERE id = ?");
  k.Int(1, key);
  return Done(k);
}

DWORD KeyInfo(sqlite3* db, int64_t key, std::u16string* name, int64_t* parent) {
  Stmt s(db, "SELECT name, parent FROM keys WHERE id = ?");
  s.Int(1, key);
  int r = s.Step();
  if (r == SQLITE_DONE) return ERROR_KEY_DELETED;
  if (r != SQLITE_ROW) return QxvStoreError(r);
  if (name) *name = s.ColText(0);
  if (parent) *parent = s.ColInt(1);
  return ERROR_SUCCESS;
}

DWORD SetString(sqlite3* db, int64_t key, std::u16string_view name, std::u16string_view text, DWORD type) {
  std::u16string t(text);
  return SetValue(db, key, name, type, t.c_str(), (t.size() + 1) * sizeof(WCHAR));
}

DWORD SetDword(sqlite3* db, int64_t key, std::u16string_view name, DWORD v) {
  return SetValue(db, key, name, REG_DWORD, &v, sizeof v);
}

DWORD SetMultiString(sqlite3* db, int64_t key, std::u16string_view name, const std::vector<std::u16string>& items) {
  std::u16string all;
  for (const auto& i : items) {
    all += i;
    all.push_back(0);
  }
  all.push_back(0);
  return SetValue(db, key, name, REG_MULTI_SZ, all.data(), all.size() * sizeof(WCHAR));
}

std::u16string GetString(sqlite3* db, int64_t key, std::u16string_view name) {
  DWORD type;
  std::vector<BYTE> data;
  if (GetValue(db, key, name, &type, &data)) return u"";
  return TextOf(type, data);
}

DWORD GetDword(sqlite3* db, int64_t key, std::u16string_view name, DWORD fallback) {
  DWORD type;
  std::vector<BYTE> data;
  if (GetValue(db, key, name, &type, &data)) return fallback;
  return DwordOf(type, data, fallback);
}

std::vector<std::u16string> GetMultiString(sqlite3* db, int64_t key, std::u16string_view name) {
  DWORD type;
  std::vector<BYTE> data;
  std::vector<std::u16string> items;
  if (GetValue(db, key, name, &type, &data) || type != REG_MULTI_SZ) return items;
  std::u16string cur;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    WCHAR c = (WCHAR)(data[i] | (data[i + 1] << 8));
    if (c == 0) {
      if (cur.empty()) break;
      items.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) items.push_back(cur);
  return items;
}

DWORD KeyValues::Load(sqlite3* db, int64_t key) {
  byFold_.reset();
  KeyLookups& kept = Lookups(db);
  if (kept.Valid(db)) {
    if (const std::shared_ptr<const ByFold>* whole = kept.Key(key)) {
      byFold_ = *whole;
      return ERROR_SUCCESS;
    }
  }
  auto values = std::make_shared<ByFold>();
  Stmt s(db, "SELECT fold, type, data FROM vals WHERE key = ?");
  s.Int(1, key);
  int r;
  while ((r = s.Step()) == SQLITE_ROW) {
    Data d;
    d.type = (DWORD)s.ColInt(1);
    d.bytes = s.ColBlob(2);
    values->emplace(s.ColUtf8(0), std::move(d));
  }
  if (r != SQLITE_DONE) return QxvStoreError(r);
  byFold_ = std::move(values);
  if (kept.Valid(db)) kept.KeepKey(key, byFold_);
  return ERROR_SUCCESS;
}

DWORD KeyValues::Get(std::u16string_view name, DWORD* type, std::vector<BYTE>* data) const {
  if (!byFold_) return ERROR_FILE_NOT_FOUND;
  auto it = byFold_->find(Fold(name));
  if (it == byFold_->end()) return ERROR_FILE_NOT_FOUND;
  if (type) *type = it->second.type;
  if (data) *data = it->second.bytes;
  return ERROR_SUCCESS;
}

std::u16string KeyValues::GetString(std::u16string_view name) const {
  if (!byFold_) return u"";
  auto it = byFold_->find(Fold(name));
  return it == byFold_->end() ? u"" : TextOf(it->second.type, it->second.bytes);
}

DWORD KeyValues::GetDword(std::u16string_view name, DWORD fallback) const {
  if (!byFold_) return fallback;
  auto it = byFold_->find(Fold(name));
  return it == byFold_->end() ? fallback : DwordOf(it->second.type, it->second.bytes, fallback);
}

}  // namespace qxvreg
