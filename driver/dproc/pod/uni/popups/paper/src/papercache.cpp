// The per-user registry cache of a device paper list.
#include "papercache.h"

#include <cstring>
#include <memory>
#include <new>

#include "userregistry.h"
#include "winreg.h"

namespace {

// Closes the key on every return path of the two functions below; a null key is skipped.
struct Key {
  HKEY key = nullptr;
  ~Key() {
    if (key) RegCloseKey(key);
  }
};

}  // namespace

int LoadPaperCache(HANDLE printer, const PaperCacheValues& values, int32_t* count, void* rows) {
  if (!count || !rows) return 0;
  *count = 0;
  Key k;
  if (!OpenPrinterUserRegKey(printer, &k.key, KEY_READ | KEY_WRITE)) return 0;
  DWORD stored = 0, size = sizeof stored, type = 0;
  if (RegQueryValueExW(k.key, values.countValue, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) !=
          ERROR_SUCCESS ||
      size != sizeof stored)
    return 0;

  // The last 4 bytes hold the checksum of the rows before them.
  const DWORD blockBytes = values.rowBytes + 4;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[blockBytes]());
  if (!block) return 0;
  size = blockBytes;
  LSTATUS read = RegQueryValueExW(k.key, values.listValue, nullptr, &type, block.get(), &size);
  // A stored block longer than expected gives ERROR_MORE_DATA. It goes on to the damage branch, so
  // the values are deleted instead of merely ignored.
  if (read != ERROR_SUCCESS && read != ERROR_MORE_DATA) return 0;  // absent or unreadable: kept

  DWORD sum = 0;
  std::memcpy(&sum, block.get() + values.rowBytes, 4);
  const int32_t number = static_cast<int32_t>(stored);
  // The size test comes before the checksum, so a short block is refused without being summed. The
  // checksum covers the rows only; the separately stored count is held to 0..maxCount instead.
  const bool sound = read == ERROR_SUCCESS && size == blockBytes &&
                     sum == ComputeBlobChecksum(block.get(), values.rowBytes) && number >= 0 &&
                     number <= values.maxCount;
  if (!sound) {
    std::memset(rows, 0, values.rowBytes);
    RegDeleteValueW(k.key, values.countValue);
    RegDeleteValueW(k.key, values.listValue);
    return 0;
  }
  // Up to here `rows` is untouched, except on damage, while `count` is already 0. A caller must go
  // by the count or the result.
  std::memcpy(rows, block.get(), values.rowBytes);
  *count = number;
  return 1;
}

int SavePaperCache(HANDLE printer, const PaperCacheValues& values, int32_t count, const void* rows) {
  if (!rows) return 0;
  Key k;
  if (!OpenPrinterUserRegKey(printer, &k.key, KEY_READ | KEY_WRITE)) return 0;
  DWORD number = static_cast<DWORD>(count);
  if (RegSetValueExW(k.key, values.countValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4) !=
      ERROR_SUCCESS)
    return 0;
  const DWORD blockBytes = values.rowBytes + 4;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[blockBytes]);
  if (!block) return 0;
  std::memcpy(block.get(), rows, values.rowBytes);
  // The sum is taken over exactly rowBytes, the same span the load checks.
  const DWORD sum = ComputeBlobChecksum(rows, values.rowBytes);
  std::memcpy(block.get() + values.rowBytes, &sum, 4);
  return RegSetValueExW(k.key, values.listValue, 0, REG_BINARY, block.get(), blockBytes) == ERROR_SUCCESS;
}
