// Reading the per-user inter-sheet lists.
#include "intersheetlists.h"

#include "storevalues.h"
#include "userkey.h"
#include "winformat.h"
#include "wstr.h"

namespace {

// Builds one user's inter-sheet list in memory from the registry key for a company, driver,
// printer and list number. The stored count sizes a single allocation, and the numbered entries
// then fill it until one cannot be read. The caller owns the returned list. Null comes back when
// the list or its entries cannot be allocated, while a key that cannot be opened gives the list
// just as it was created.
constexpr DWORD kListPathChars = 1024;

}  // namespace

// Opens with create set, so asking for a list that was never stored makes its key. The caller
// closes the handle.
HKEY OpenInterSheetListKey(LPCWSTR company, LPCWSTR driverName, LPCWSTR printerName, int listNumber) {
  WCHAR sub[32], path[kListPathChars];
  swprintf(sub, 32, u"InterSheetList%d", listNumber);
  if (!authstore::FormatUserKeyPath(path, kListPathChars, company ? company : u"", driverName ? driverName : u"",
                                    printerName, sub))
    return nullptr;
  HKEY key = nullptr;
  if (OpenUserRegKey(TRUE, path, &key, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return nullptr;
  return key;
}

// The printer name comes before the driver name here, the other way round from
// OpenInterSheetListKey.
PerPageEntryList* LoadUserInterSheetList(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, int listNumber,
                                         BOOL keepUnmarked) {
  PerPageEntryList* list = CreatePerPageEntryList();
  if (!list) return nullptr;
  HKEY key = OpenInterSheetListKey(company, driverName, printerName, listNumber);
  if (!key) return list;
  DWORD type = 0, size = sizeof list->szListName;
  RegQueryValueExW(key, INTER_SHEET_NAME_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(list->szListName), &size);
  list->szListName[16] = 0;
  DWORD count = 0;
  if (!authstore::ReadDword(key, INTER_SHEET_COUNT_VALUE, &count)) count = 0;
  // A damaged count must not decide how much memory is asked for.
  if (count > INTER_SHEET_MAX_ENTRIES) count = INTER_SHEET_MAX_ENTRIES;
  if (count > 0) {
    list->pEntries =
        static_cast<PerPageEntry*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, count * sizeof(PerPageEntry)));
    if (!list->pEntries) {
      RegCloseKey(key);
      FreePerPageEntryList(list);
      return nullptr;
    }
  }
  DWORD kept = 0;
  // Entry values are numbered from 1, and the kept ones are packed from slot 0. With keepUnmarked,
  // if entry 2 of 3 has a nonzero nElement, entries 1 and 3 land in slots 0 and 1 and nCount
  // becomes 2.
  for (DWORD n = 1; n <= count; ++n) {
    WCHAR name[32];
    swprintf(name, 32, INTER_SHEET_ENTRY_VALUE_FORMAT, static_cast<unsigned>(n));
    PerPageEntry scratch{};
    PerPageEntry* into = keepUnmarked ? &scratch : &list->pEntries[kept];
    if (!authstore::ReadExactValue(key, name, into, sizeof(PerPageEntry))) break;
    if (keepUnmarked) {
      if (scratch.nElement != 0) continue;
      list->pEntries[kept] = scratch;
    }
    ++kept;
  }
  list->nCount = kept;
  for (int t = 0; t < 2; ++t) {
    DWORD got = sizeof list->byTabSetting[t];
    RegQueryValueExW(key, t == 0 ? INTER_SHEET_TAB_VALUE_1 : INTER_SHEET_TAB_VALUE_2, nullptr, &type,
                     list->byTabSetting[t], &got);
  }
  RegCloseKey(key);
  return list;
}
