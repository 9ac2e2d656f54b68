/*
 * Stores watermark lists as numbered binary values with a count, either in the printer's data or
 * under the user's key, and keeps a per-user order that mixes both lists. LoadRecords and
 * SaveRecords do the work for both places through a ValueStore. The order is loaded after the two
 * lists, since its entries are matched against them. Arrays handed out come from LocalAlloc and
 * belong to the caller.
 */
#include "watermarkstore.h"

#include <cstring>

#include "storekey.h"
#include "winformat.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

namespace {

constexpr DWORD kRecordBytes = sizeof(WatermarkRecord);
constexpr DWORD kOrderBytes = sizeof(WatermarkOrderEntry);
constexpr char16_t kCountValue[] = u"WMInfoCnt";
constexpr char16_t kOrderKey[] = u"WMOrder";

// The buffer must hold 32 units. Watermark values are numbered from 1, order values from 0 with
// two digits, as in WMOrder00.
void ValueName(LPCWSTR format, DWORD number, WCHAR* name) { swprintf(name, 32, format, number); }

WatermarkRecord* AllocRecords(DWORD count) {
  // The extra record keeps the allocation non-empty for a count of 0 and leaves a zeroed record
  // after the last one.
  return static_cast<WatermarkRecord*>(LocalAlloc(LPTR, static_cast<SIZE_T>(count + 1) * kRecordBytes));
}

// exact: the printer store wants exactly 449 bytes; the user store accepts a shorter value.
DWORD LoadRecords(const ValueStore& store, bool exact, WatermarkRecord** out) {
  DWORD count = 0;
  if (!store.ReadDword(kCountValue, &count)) return 0;
  // The count comes from stored data and sizes both the allocation and the loop, so it is bounded
  // before either.
  if (count > kMaxStoredWatermarks) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  WatermarkRecord* records = AllocRecords(count);
  if (!records) return 0;
  for (DWORD i = 0; i < count; ++i) {
    WCHAR name[32];
    ValueName(u"WaterMark%d", i + 1, name);
    DWORD read = 0;
    // One unreadable record discards the whole list and leaves *out untouched. A shorter user
    // record is accepted, and its missing tail stays zero from the allocation.
    if (!store.Read(name, reinterpret_cast<BYTE*>(&records[i]), kRecordBytes, &read) ||
        (exact && read != kRecordBytes)) {
      LocalFree(records);
      SetLastError(ERROR_INVALID_DATA);
      return 0;
    }
  }
  *out = records;
  // A stored count of 0 also hands out an array, so the caller frees by the pointer, not by the
  // returned count, and should set the pointer to null beforehand.
  return count;
}

BOOL SaveRecords(const ValueStore& store, const WatermarkRecord* records, DWORD count) {
  DWORD oldCount = 0;
  if (!store.ReadDword(kCountValue, &oldCount)) oldCount = 0;
  // Bounds the deletion loop below, which would otherwise run as far as a damaged count says.
  if (oldCount > kMaxStoredWatermarks) oldCount = kMaxStoredWatermarks;
  for (DWORD i = 0; i < count; ++i) {
    WCHAR name[32];
    ValueName(u"WaterMark%d", i + 1, name);
    if (!store.Write(name, REG_BINARY, &records[i], kRecordBytes)) return FALSE;
  }
  // The count follows the records, so a larger one never announces values that are not yet
  // written.
  if (!store.WriteDword(kCountValue, count)) return FALSE;
  // Going from 5 records to 3 deletes WaterMark4 and WaterMark5. A failed deletion is harmless to
  // loading, which stops at the count.
  for (DWORD n = count + 1; n <= oldCount; ++n) {
    WCHAR name[32];
    ValueName(u"WaterMark%d", n, name);
    store.Delete(name);
  }
  return TRUE;
}

}  // namespace

// The built-in table has no stored length; the first record with an empty title ends it.
DWORD BuiltInWatermarkCount() {
  const WatermarkRecord* r = BuiltInWatermarks();
  DWORD n = 0;
  while (PackedWideLength(r[n].szWmkTitle, 1)) ++n;
  return n;
}

void NewWatermarkTemplate(WatermarkRecord* record) {
  // Fields not assigned below stay zero, so the new record has neither title nor key.
  memset(record, 0, sizeof *record);
  CopyPackedWide(record->szFontName, 32, u"Arial");
  record->nStyle = 1;
  record->wSize = 72;
  record->crColor = 0x000000FF;
  record->wFrame = 1;
  record->bBkGrnd = 1;
}

DWORD LoadPrinterWatermarks(HANDLE printer, WatermarkRecord** records) {
  if (!printer || !records) return 0;
  ValueStore store;
  store.printer = printer;
  return LoadRecords(store, true, records);
}

BOOL SavePrinterWatermarksByHandle(HANDLE printer, const WatermarkRecord* records, DWORD count) {
  // Null records with a count of 0 are allowed and empty the list.
  if (!printer || (!records && count)) return FALSE;
  ValueStore store;
  store.printer = printer;
  return SaveRecords(store, records, count);
}

BOOL SavePrinterWatermarks(LPCWSTR printerName, const WatermarkRecord* records, DWORD count) {
  if (!records || !printerName) return FALSE;
  // Writing printer data needs administer access; a handle opened with the default rights would be
  // refused.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults)) return FALSE;
  BOOL ok = SavePrinterWatermarksByHandle(printer, records, count);
  ClosePrinter(printer);
  return ok;
}

DWORD LoadUserWatermarks(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, WatermarkRecord** records) {
  if (!records) return 0;
  ValueStore store;
  // OpenStoreKey takes the driver name before the printer name, the reverse of this function. Both
  // are plain strings, so a mix-up would compile and open another key.
  store.key = OpenStoreKey(company, driverName, printerName, nullptr, FALSE);
  if (!store.key) return 0;
  DWORD count = LoadRecords(store, false, records);
  RegCloseKey(store.key);
  return count;
}

BOOL SaveUserWatermarks(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, const WatermarkRecord* records,
                        DWORD count) {
  if (!records && count) return FALSE;
  ValueStore store;
  // Creates the key if needed, so a user's first save works.
  store.key = OpenStoreKey(company, driverName, printerName, nullptr, TRUE);
  if (!store.key) return FALSE;
  BOOL ok = SaveRecords(store, records, count);
  RegCloseKey(store.key);
  return ok;
}

BOOL IsSameWatermark(const WatermarkOrderEntry& entry, const WatermarkRecord& record) {
  // The extra element terminates fields that use all 32 places.
  char entryKey[33] = {}, recordKey[33] = {};
  memcpy(entryKey, entry.szKey, 32);
  memcpy(recordKey, record.szKey, 32);
  // Once either side has a key, the keys alone decide: an entry with WM_001 and a record without a
  // key differ even if their titles agree. Titles count only when both keys are empty.
  if (entryKey[0] || recordKey[0]) return entryKey[0] && recordKey[0] && strcmp(entryKey, recordKey) == 0;
  WCHAR entryName[33] = {}, recordName[33] = {};
  memcpy(entryName, entry.szName, sizeof entry.szName);
  memcpy(recordName, record.szWmkTitle, sizeof record.szWmkTitle);
  return wcscmp(entryName, recordName) == 0;
}

namespace {

// Kind is part of the match, so a printer watermark and a user watermark with the same title are
// separate entries.
bool Listed(const WatermarkOrderEntry* entries, DWORD count, int isPublic, const WatermarkRecord& record) {
  for (DWORD i = 0; i < count; ++i)
    if ((entries[i].bPublic != 0) == (isPublic != 0) && IsSameWatermark(entries[i], record)) return true;
  return false;
}

bool Exists(const WatermarkOrderEntry& entry, const WatermarkRecord* records, DWORD count) {
  for (DWORD i = 0; records && i < count; ++i)
    if (IsSameWatermark(entry, records[i])) return true;
  return false;
}

void EntryFromRecord(const WatermarkRecord& record, int isPublic, WatermarkOrderEntry* entry) {
  memset(entry, 0, sizeof *entry);
  memcpy(entry->szKey, record.szKey, sizeof entry->szKey);
  entry->bPublic = isPublic;
  memcpy(entry->szName, record.szWmkTitle, sizeof entry->szName);
}

}  // namespace

DWORD LoadWatermarkOrder(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, DWORD printerCount,
                         const WatermarkRecord* printerRecords, DWORD userCount, const WatermarkRecord* userRecords,
                         WatermarkOrderEntry** entries) {
  if (!entries) return 0;
  if (!printerRecords) printerCount = 0;
  if (!userRecords) userCount = 0;
  DWORD room = printerCount + userCount;
  // One entry is allocated even when both lists are empty, and the result is freed again below.
  auto* result = static_cast<WatermarkOrderEntry*>(LocalAlloc(LPTR, (room ? room : 1) * kOrderBytes));
  if (!result) return 0;
  DWORD n = 0;
  if (HKEY key = OpenStoreKey(company, driverName, printerName, kOrderKey, FALSE)) {
    // There is no stored count: reading ends at the first missing number or when the result is
    // full. The two indexes part when an entry's watermark is gone: with A, a deleted X and B
    // stored, i reaches 3 while n is 2.
    for (DWORD i = 0; n < room; ++i) {
      WCHAR name[32];
      ValueName(u"WMOrder%02d", i, name);
      WatermarkOrderEntry entry{};
      DWORD size = kOrderBytes, type = 0;
      if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&entry), &size) != ERROR_SUCCESS) break;
      bool found = entry.bPublic ? Exists(entry, printerRecords, printerCount) : Exists(entry, userRecords, userCount);
      if (found) result[n++] = entry;
    }
    RegCloseKey(key);
  }
  // Watermarks the stored order does not name go to the end, printer ones first. With printer
  // records P1 and P2, user record U1 and a stored order of just U1, the result is U1, P1, P2.
  for (DWORD i = 0; i < printerCount && n < room; ++i)
    if (!Listed(result, n, 1, printerRecords[i])) EntryFromRecord(printerRecords[i], 1, &result[n++]);
  for (DWORD i = 0; i < userCount && n < room; ++i)
    if (!Listed(result, n, 0, userRecords[i])) EntryFromRecord(userRecords[i], 0, &result[n++]);
  // Unlike LoadRecords, a result of 0 hands out nothing and leaves *entries as it was.
  if (n)
    *entries = result;
  else
    LocalFree(result);
  return n;
}

BOOL SaveWatermarkOrder(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, const WatermarkOrderEntry* entries,
                        DWORD count) {
  if (!entries && count) return FALSE;
  HKEY key = OpenStoreKey(company, driverName, printerName, kOrderKey, TRUE);
  if (!key) return FALSE;
  // Old values go first because the loader reads until a number is missing: saving 3 entries over
  // 5 would otherwise leave WMOrder03 and WMOrder04 to be read as part of the new order.
  for (DWORD i = 0;; ++i) {
    WCHAR name[32];
    ValueName(u"WMOrder%02d", i, name);
    if (RegDeleteValueW(key, name) != ERROR_SUCCESS) break;
  }
  BOOL ok = TRUE;
  // The first failed write ends the loop; entries written before it remain.
  for (DWORD i = 0; i < count && ok; ++i) {
    WCHAR name[32];
    ValueName(u"WMOrder%02d", i, name);
    ok = RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&entries[i]), kOrderBytes) ==
         ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return ok;
}

DWORD RegisterDefaultWatermarks(HANDLE printer) {
  DWORD builtIns = BuiltInWatermarkCount();
  DWORD stored = 0;
  // A list at least as long as the built-in one is left alone. With 6 built in, a stored count of
  // 8 is kept and returned, while 4 or no count has WaterMark1 to WaterMark6 written over.
  if (ReadPrinterDword(printer, kCountValue, &stored) && stored >= builtIns) return stored;
  const WatermarkRecord* records = BuiltInWatermarks();
  for (DWORD i = 0; i < builtIns; ++i) {
    WCHAR name[32];
    ValueName(u"WaterMark%d", i + 1, name);
    SetPrinterDataW(printer, name, REG_BINARY, reinterpret_cast<BYTE*>(const_cast<WatermarkRecord*>(&records[i])),
                    kRecordBytes);
  }
  // Uses the same names and count value as SaveRecords, so LoadPrinterWatermarks can read the
  // result.
  WritePrinterDword(printer, kCountValue, builtIns);
  return builtIns;
}
