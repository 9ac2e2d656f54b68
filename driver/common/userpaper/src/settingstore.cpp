// The settings-store base and the paper-profile and entry-paper-name stores.
#include "settingstore.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "winformat.h"
#include "winnls.h"
#include "wstr.h"

namespace {
// Reads per-user settings from the registry under Software, vendor and key text, and serves
// fixed-size row lists out of them. A store opens a key, queries it and closes it again; loading a
// list does this once and leaves the rows in memory for the lookups. While a key scope is alive on
// the thread, stores share its open handles and its loaded rows, and the scope closes the handles
// when it ends. A missing key or value is not an error: the call succeeds and the caller's preset
// buffer stands. The row lookups work on what Load fetched, so Load comes first.
constexpr const WCHAR kDefaultVendor[] = u"TERVANE";
thread_local CPTSettingKeyScope* g_keyScope = nullptr;
}  // namespace

// Scopes nest per thread: the new one becomes current and remembers the one before it. Lookups
// consult the current scope alone, so an inner scope starts with nothing cached.
CPTSettingKeyScope::CPTSettingKeyScope() : previous_(g_keyScope) { g_keyScope = this; }

// Stores that borrowed a handle must be finished with it by now, since the handles are closed
// here. Null entries stand for keys found missing and have nothing to close.
CPTSettingKeyScope::~CPTSettingKeyScope() {
  for (auto& entry : keys_)
    if (entry.second) RegCloseKey(entry.second);
  if (g_keyScope == this) g_keyScope = previous_;
}

CPTSettingKeyScope* CPTSettingKeyScope::Current() { return g_keyScope; }

// True with a null key means the path was already looked up and does not exist, which spares a
// second attempt to open it. False means it has not been looked up in this scope.
bool CPTSettingKeyScope::Find(const std::u16string& path, HKEY* key) const {
  auto found = keys_.find(path);
  if (found == keys_.end()) return false;
  *key = found->second;
  return true;
}

// Takes ownership of the handle. A null key is kept too, as the mark of a missing key.
void CPTSettingKeyScope::Keep(const std::u16string& path, HKEY key) {
  if (!keys_.emplace(path, key).second && key) RegCloseKey(key);  // the scope keeps one handle per key
}

const CPTSettingKeyScope::LoadedRows* CPTSettingKeyScope::FindRows(const ListName& list) const {
  auto found = lists_.find(list);
  return found == lists_.end() ? nullptr : &found->second;
}

// If the list is already kept, the earlier rows stay and are returned.
const CPTSettingKeyScope::LoadedRows& CPTSettingKeyScope::KeepRows(ListName list, LoadedRows rows) {
  return lists_.emplace(std::move(list), std::move(rows)).first->second;
}

// One shared block of zeros, as large as the bigger of the two row lists; a request beyond that
// gets null.
const BYTE* CPTSettingStore::NoRows(size_t bytes) {
  static const BYTE zeros[std::max(kPaperProfileRows * kPaperProfileRowSize,
                                   kEntryPaperNameRows * kEntryPaperNameRowSize)] = {};
  return bytes <= sizeof(zeros) ? zeros : nullptr;
}

CPTSettingStore::CPTSettingStore(HANDLE printer, const WCHAR* keyText, const char* vendor)
    : vendor_(vendor), printer_(printer), keyText_(keyText) {}

CPTSettingStore::~CPTSettingStore() { Close(); }

// Builds Software\vendor\keyText, with \subKey added when one is given. The narrow vendor text
// must fit 128 wide characters with its terminator. A path too long for the buffer fails as a
// whole, so a cut-off path is never opened.
HRESULT CPTSettingStore::UserKeyPath(const WCHAR* keyText, const WCHAR* subKey, WCHAR* path, size_t chars) const {
  WCHAR vendor[128] = {};
  if (vendor_ && *vendor_) {
    if (MultiByteToWideChar(CP_ACP, 0, vendor_, -1, vendor, 128) <= 0) return E_FAIL;
  } else {
    StringCchCopyW(vendor, 128, kDefaultVendor);
  }
  HRESULT hr = StringCchCopyW(path, chars, u"Software\\");
  if (SUCCEEDED(hr)) hr = StringCchCatW(path, chars, vendor);
  if (SUCCEEDED(hr)) hr = StringCchCatW(path, chars, u"\\");
  if (SUCCEEDED(hr)) hr = StringCchCatW(path, chars, keyText);
  if (SUCCEEDED(hr) && subKey) {
    hr = StringCchCatW(path, chars, u"\\");
    if (SUCCEEDED(hr)) hr = StringCchCatW(path, chars, subKey);
  }
  return FAILED(hr) ? E_FAIL : S_OK;
}

// Success does not mean the key exists: a missing key gives S_OK with key_ null, and callers that
// care must test key_. Any handle still held is released first.
HRESULT CPTSettingStore::Open(int kind, const WCHAR* keyText, const WCHAR* subKey) {
  if (!keyText || !*keyText) return E_INVALIDARG;
  if (kind != 1) return E_INVALIDARG;
  Close();
  WCHAR path[1024] = {};
  if (FAILED(UserKeyPath(keyText, subKey, path, 1024))) return E_FAIL;
  CPTSettingKeyScope* scope = CPTSettingKeyScope::Current();
  HKEY key = nullptr;
  if (scope && scope->Find(path, &key)) {
    key_ = key;
    sharedKey_ = true;
    return S_OK;
  }
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
  const bool missing = status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
  // A key that exists but cannot be read (the user's hive refused or damaged) is a failure of
  // its own kind, so that what is left out for it can be named.
  if (status != ERROR_SUCCESS && !missing) return HRESULT_FROM_WIN32(status);
  if (missing) key = nullptr;
  // From here the scope owns the handle and sharedKey_ keeps Close from closing it. Other open
  // errors returned above are not recorded, so the next Open tries again.
  if (scope) {
    scope->Keep(path, key);
    sharedKey_ = true;
  }
  key_ = key;
  return S_OK;
}

// On S_OK the caller must still compare size with its capacity. A value too large for the buffer
// leaves the buffer alone and reports the size needed: a 10-byte value against a 4-byte buffer
// gives size 10.
HRESULT CPTSettingStore::QueryValue(const WCHAR* name, void* buffer, DWORD* size, DWORD* type) {
  if (!name || !size) return E_INVALIDARG;
  // Neither buffer nor size is touched when the key or the value is missing, so both must hold
  // sensible defaults before the call.
  if (!key_) return S_OK;
  DWORD valueType = 0, valueSize = 0;
  HRESULT result = S_OK;
  LSTATUS status = RegQueryValueExW(key_, name, nullptr, &valueType, nullptr, &valueSize);
  if (status == ERROR_FILE_NOT_FOUND) return S_OK;
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) result = E_FAIL;
  if ((valueType == REG_SZ || valueType == REG_EXPAND_SZ || valueType == REG_MULTI_SZ) && valueSize == 0)
    return result;
  if (buffer && *size >= valueSize) {
    // Read straight into the caller's buffer, as much as the size just asked: a value that grew
    // since is refused and leaves the buffer as it was.
    DWORD got = valueSize;
    status = RegQueryValueExW(key_, name, nullptr, &valueType, static_cast<BYTE*>(buffer), &got);
    if (status != ERROR_SUCCESS) return E_FAIL;
    *size = got;
    if (type) *type = valueType;
    return result;
  }
  *size = valueSize;
  if (type) *type = valueType;
  return result;
}

HRESULT CPTSettingStore::Close() {
  // A shared handle is just let go, because other stores in the scope may still use it. Calling
  // Close twice does no harm.
  if (key_ && !sharedKey_) RegCloseKey(key_);
  key_ = nullptr;
  sharedKey_ = false;
  return S_OK;
}

HRESULT CPTSettingStore::ReadUserValue(const WCHAR* subKey, const WCHAR* name, void* buffer, DWORD* size,
                                       DWORD* type) {
  HRESULT hr = Open(1, keyText_, subKey);
  if (FAILED(hr)) return hr;
  hr = QueryValue(name, buffer, size, type);
  Close();
  return hr;
}

// Writes value only when the stored data is exactly four bytes long. Otherwise the call still
// succeeds and the caller's own default stands, so it must be set beforehand.
HRESULT CPTSettingStore::ReadUserDword(const WCHAR* subKey, const WCHAR* name, DWORD* value) {
  DWORD v = 0, size = sizeof(v);
  HRESULT hr = Open(1, keyText_, subKey);
  if (FAILED(hr)) return hr;
  bool present = false;
  if (key_) {
    DWORD type = 0, probe = 0;
    // Asks the registry directly, because QueryValue answers S_OK for a missing value as well.
    present = RegQueryValueExW(key_, name, nullptr, &type, nullptr, &probe) == ERROR_SUCCESS && probe == 4;
  }
  if (present) hr = QueryValue(name, &v, &size, nullptr);
  Close();
  if (SUCCEEDED(hr) && present) *value = v;
  return hr;
}

// Fills all rowBytes on every path and returns the first error met, even when a later read
// succeeds.
HRESULT CPTSettingStore::LoadRows(const WCHAR* countName, const WCHAR* listName, size_t listSize, BYTE* rows,
                                  size_t rowBytes, SHORT* count) {
  *count = 0;
  HRESULT first = Open(1, keyText_, nullptr);
  if (FAILED(first)) {
    std::memset(rows, 0, rowBytes);
    return first;
  }
  DWORD stored = 0, size = sizeof(stored);
  HRESULT hr = QueryValue(countName, &stored, &size, nullptr);
  if (FAILED(hr)) first = hr;
  *count = SHORT(stored & 0xFFFF);
  // The lists are large and read for every conversion: the thread keeps the block it reads them
  // into, so no conversion allocates (and frees) one. It starts empty for every read: a value
  // that is missing reads as zeros.
  thread_local std::vector<BYTE> block;
  if (block.size() < listSize + 1) block.resize(listSize + 1);
  // The block still holds the previous list read on this thread, so it is cleared before use.
  std::memset(block.data(), 0, listSize + 1);
  size = DWORD(listSize);
  DWORD read = 0;
  hr = QueryValue(listName, block.data(), &size, nullptr);
  // With no key open, size still holds the requested listSize; the IsOpen test keeps that from
  // passing as data that was read.
  if (SUCCEEDED(hr) && IsOpen()) read = size;
  if (SUCCEEDED(hr) && read != 0 && read <= listSize) {
    // A stored list shorter than the rows is padded: 60 bytes read for 100 leave the last 40 zero.
    // A longer one is cut at rowBytes.
    const size_t copied = std::min<size_t>(rowBytes, read);
    std::memcpy(rows, block.data(), copied);
    std::memset(rows + copied, 0, rowBytes - copied);
  } else {
    // A list that cannot be read leaves no rows and no count.
    *count = 0;
    std::memset(rows, 0, rowBytes);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  Close();
  return first;
}

// Loads a list at most once per scope, keyed by path, count name and list name. The own pointer
// shares ownership, so the rows outlive the scope for as long as a store holds them.
HRESULT CPTSettingStore::LoadRowsOnce(const WCHAR* countName, const WCHAR* listName, size_t listSize,
                                      size_t rowBytes, std::shared_ptr<const BYTE[]>* own, const BYTE** rows,
                                      SHORT* count) {
  CPTSettingKeyScope* scope = CPTSettingKeyScope::Current();
  WCHAR path[1024] = {};
  if (scope && keyText_ && *keyText_ && SUCCEEDED(UserKeyPath(keyText_, nullptr, path, 1024))) {
    CPTSettingKeyScope::ListName name{path, countName, listName};
    const CPTSettingKeyScope::LoadedRows* kept = scope->FindRows(name);
    if (!kept) {
      // LoadRows writes every row byte, whatever it finds.
      CPTSettingKeyScope::LoadedRows loaded;
      loaded.size = rowBytes;
      loaded.rows.reset(new BYTE[rowBytes]);
      loaded.result = LoadRows(countName, listName, listSize, loaded.rows.get(), rowBytes, &loaded.count);
      // A key that could not be opened is not kept by the scope, and neither is what its load found.
      HKEY key = nullptr;
      if (!scope->Find(path, &key)) {
        *own = std::move(loaded.rows);
        *rows = own->get();
        *count = loaded.count;
        return loaded.result;
      }
      kept = &scope->KeepRows(std::move(name), std::move(loaded));
    }
    if (kept->size == rowBytes) {
      *own = kept->rows;
      *rows = kept->rows.get();
      *count = kept->count;
      // The first load's result is repeated, so a failure that was kept is reported to each later
      // store too.
      return kept->result;
    }
  }
  // Without a usable scope, or when the kept rows have another size, the store gets a block of its
  // own.
  std::shared_ptr<BYTE[]> fresh(new BYTE[rowBytes]);
  *own = fresh;
  *rows = fresh.get();
  return LoadRows(countName, listName, listSize, fresh.get(), rowBytes, count);
}

// ---- Paper profiles ------------------------------------------------------------------------

HRESULT CPaperProfileStore::Load() {
  return LoadRowsOnce(u"PaperProfileNum", u"PaperProfileList", kPaperProfileListSize, kRowBytes, &own_, &rows_,
                      &count_);
}

HRESULT CPaperProfileStore::GetCount(SHORT* count) const {
  if (!count) return E_FAIL;
  *count = count_;
  return S_OK;
}

HRESULT CPaperProfileStore::FindById(SHORT id, BYTE* record) const {
  // The unsigned cast also turns away negative ids: -1 becomes 65535.
  if (!record || WORD(id) > kPaperProfileRows) return E_FAIL;
  // The bound is inclusive: a count of 3 searches rows 0 to 3, and a negative count searches row
  // 0. The cap keeps the search inside the loaded block.
  const LONG last = std::min<LONG>(count_ < 0 ? 0 : count_, LONG(kPaperProfileRows) - 1);
  for (LONG row = 0; row <= last; ++row) {
    SHORT rowId = 0;
    std::memcpy(&rowId, rows_ + row * kPaperProfileRowSize + kPaperProfileIdOffset, 2);
    if (rowId == id) {
      std::memcpy(record, rows_ + row * kPaperProfileRowSize + kPaperProfileRecordOffset, kPaperProfileRecordSize);
      return S_OK;
    }
  }
  return E_FAIL;
}

// Checks the row against the block's capacity, not the count, so a row past the stored ones reads
// as whatever padding it holds.
HRESULT CPaperProfileStore::GetId(LONG row, SHORT* id) const {
  if (!id || row < 0 || row > LONG(kPaperProfileRows) - 1) return E_FAIL;
  std::memcpy(id, rows_ + row * kPaperProfileRowSize + kPaperProfileIdOffset, 2);
  return S_OK;
}

// Hands out a pointer into the loaded rows, not a copy, so it must not be used after the rows are
// released.
HRESULT CPaperProfileStore::GetRow(LONG row, const BYTE** record) const {
  if (!record || row < 0 || row > LONG(kPaperProfileRows) - 1) return E_FAIL;
  *record = rows_ + row * kPaperProfileRowSize + kPaperProfileRecordOffset;
  return S_OK;
}

// ---- Entry paper names ---------------------------------------------------------------------

HRESULT CEntryPaperNameStore::Load() {
  return LoadRowsOnce(u"EntryPaperNameNum", u"EntryPaperNameList", kEntryPaperNameListSize, kRowBytes, &own_,
                      &rows_, &count_);
}

HRESULT CEntryPaperNameStore::GetCount(SHORT* count) const {
  if (!count) return S_FALSE;
  *count = count_;
  return S_OK;
}

// A refusal is S_FALSE, which passes SUCCEEDED, so callers must compare with S_OK. The text points
// into the loaded rows and lasts as long as they do. Index equal to the count is accepted.
HRESULT CEntryPaperNameStore::GetEntry(LONG index, const WCHAR** text) const {
  if (!text || index < 0 || index > LONG(kEntryPaperNameRows) - 1 || index > count_) return S_FALSE;
  *text = reinterpret_cast<const WCHAR*>(rows_ + index * kEntryPaperNameRowSize + kEntryPaperNameTextOffset);
  return S_OK;
}

HRESULT CEntryPaperNameStore::GetEntryId(LONG index, SHORT* id) const {
  if (!id || index < 0 || index > LONG(kEntryPaperNameRows) - 1 || index > count_) return S_FALSE;
  std::memcpy(id, rows_ + index * kEntryPaperNameRowSize + kEntryPaperNameIdOffset, 2);
  return S_OK;
}
