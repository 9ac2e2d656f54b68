// The per-user list of forms kept in the printer, and its merge with the device's own list.
#include <cstdlib>
#include <cstring>

#include "ddprocbind.h"
#include "dlgutils.h"
#include "featurerecord.h"
#include "formstore.h"
#include "printeraddress.h"
#include "storekey.h"
#include "winformat.h"
#include "winnls.h"
#include "wstr.h"

namespace {

// Stored numbers start at 1, so the first form is Form1. The caller's buffer must hold 32 WCHARs.
void Name(DWORD number, WCHAR* name) { swprintf(name, 32, u"Form%d", number); }

// Copies at most size - 1 bytes and terminates.
void CopyAnsi(CHAR* dest, size_t size, const CHAR* src) {
  // Zeroing the whole buffer supplies the terminator and turns a null src into an empty string.
  memset(dest, 0, size);
  if (src) memcpy(dest, src, strnlen(src, size - 1));
}

// The three comma-separated parts of a stored value (a missing part is empty; 259 characters at
// most each).
void SplitValue(const WCHAR* text, WCHAR parts[3][260]) {
  memset(parts, 0, 3 * 260 * sizeof(WCHAR));
  // Only the first two commas split, so the third part takes the whole rest of the text.
  // "A.FRM,Letter,2" gives A.FRM, Letter and 2; "A.FRM" alone sets text to null after the first
  // round and leaves the other two parts empty.
  for (int part = 0; part < 3 && text; ++part) {
    const WCHAR* comma = part < 2 ? wcschr(text, u',') : nullptr;
    size_t length = comma ? static_cast<size_t>(comma - text) : wcslen(text);
    if (length > 259) length = 259;
    memcpy(parts[part], text, length * sizeof(WCHAR));
    text = comma ? comma + 1 : nullptr;
  }
}

}  // namespace

// Null means that the key could not be opened or memory ran out; a store without a FormCount gives
// a valid empty list. The list keeps the key open for SaveFormList, so it must be released with
// FreeFormList.
FormList* LoadFormList(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName) {
  auto* list = static_cast<FormList*>(LocalAlloc(LPTR, sizeof(FormList)));
  if (!list) return nullptr;
  list->key = OpenStoreKey(company, driverName, printerName, nullptr, TRUE);
  if (!list->key) {
    LocalFree(list);
    return nullptr;
  }
  DWORD count = 0;
  if (!ReadStoreDword(list->key, u"FormCount", &count)) return list;
  if (count > kMaxStoredForms) count = kMaxStoredForms;
  // Declared outside the loop because a value whose location begins with a letter takes over the
  // one before it. After "A.FRM,Letter,2", the value "B.FRM,Memo,X" also gets location 2; as the
  // first value it would get 0.
  LONG location = 0;
  for (DWORD n = 1; n <= count; ++n) {
    WCHAR name[32], value[261] = {};
    Name(n, name);
    // The size leaves the last of the 261 WCHARs out of the query, so there is room for a
    // terminator: registry strings need not be stored with one. A value that is missing or too
    // long is skipped, and the next save closes the gap in the numbers.
    DWORD size = 260 * sizeof(WCHAR), type = 0;
    if (RegQueryValueExW(list->key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS)
      continue;
    value[260] = 0;
    WCHAR parts[3][260];
    SplitValue(value, parts);
    CHAR fileName[260] = {}, formName[64] = {}, locationText[8] = {};
    WideCharToMultiByte(CP_ACP, 0, parts[0], -1, fileName, sizeof fileName - 1, nullptr, nullptr);
    WideCharToMultiByte(CP_ACP, 0, parts[1], -1, formName, sizeof formName - 1, nullptr, nullptr);
    WideCharToMultiByte(CP_ACP, 0, parts[2], -1, locationText, sizeof locationText - 1, nullptr, nullptr);
    // A location text that begins with a letter keeps the location of the value before.
    bool letter = (locationText[0] >= 'A' && locationText[0] <= 'Z') || (locationText[0] >= 'a' && locationText[0] <= 'z');
    if (!letter) location = static_cast<LONG>(strtol(locationText, nullptr, 10));
    // This catches duplicates with names of up to 40 bytes. A longer name never matches here;
    // AddFormListEntry cuts it, looks again and returns null if the cut name is taken.
    if (FindFormListEntry(list, fileName, location)) continue;
    FormListEntry* entry = AddFormListEntry(list, fileName, location);
    if (!entry) continue;
    // Marks the entry as one from the store. SaveFormList writes only such entries, and
    // PruneDeviceOnlyForms leaves them alone.
    entry->registered = 1;
    CopyAnsi(entry->formName, sizeof entry->formName, formName);
  }
  return list;
}

void FreeFormList(FormList* list) {
  if (!list) return;
  for (FormListEntry* e = list->first; e;) {
    // The link has to be read before the entry that holds it is freed.
    FormListEntry* next = e->next;
    LocalFree(e);
    e = next;
  }
  if (list->key) RegCloseKey(list->key);
  LocalFree(list);
}

FormListEntry* GetFormListHead(const FormList* list) { return list ? list->first : nullptr; }

// File name and location together identify a form, so the same name may appear once per location.
// The name is compared without regard to case, and one longer than 40 bytes matches nothing;
// callers with longer names must cut them first.
FormListEntry* FindFormListEntry(const FormList* list, LPCSTR fileName, LONG location) {
  if (!list || !fileName) return nullptr;
  for (FormListEntry* e = list->first; e; e = e->next)
    if (_strnicmp(e->fileName, fileName, 40) == 0 && strlen(fileName) <= 40 && e->location == location) return e;
  return nullptr;
}

// Appends at the end, which keeps the order of the stored numbers. Null covers bad arguments, a
// duplicate and lack of memory alike. The new entry belongs to the list and starts zeroed, neither
// registered nor on the device; the caller sets those marks.
FormListEntry* AddFormListEntry(FormList* list, LPCSTR fileName, LONG location) {
  if (!list || !fileName) return nullptr;
  CHAR cut[41];
  CopyAnsi(cut, sizeof cut, fileName);
  if (FindFormListEntry(list, cut, location)) return nullptr;
  auto* entry = static_cast<FormListEntry*>(LocalAlloc(LPTR, sizeof(FormListEntry)));
  if (!entry) return nullptr;
  memcpy(entry->fileName, cut, sizeof cut);
  entry->location = location;
  entry->prev = list->last;
  if (list->last) list->last->next = entry;
  else list->first = entry;
  list->last = entry;
  return entry;
}

// The entry is freed here, so a caller walking the list must fetch its next pointer beforehand, as
// PruneDeviceOnlyForms does. The entry must belong to this list, since first and last are
// corrected from its links.
int RemoveFormListEntry(FormList* list, FormListEntry* entry) {
  if (!list || !entry) return 0;
  if (entry->prev) entry->prev->next = entry->next;
  else list->first = entry->next;
  if (entry->next) entry->next->prev = entry->prev;
  else list->last = entry->prev;
  LocalFree(entry);
  return 1;
}

void PruneDeviceOnlyForms(FormList* list) {
  if (!list) return;
  for (FormListEntry* e = list->first; e;) {
    FormListEntry* next = e->next;
    if (e->onDevice && !e->registered) RemoveFormListEntry(list, e);
    e = next;
  }
}

// Rewrites the registered entries as Form1, Form2 and so on without gaps. FormCount is written
// after all the values, so a failed value write returns with the old count still in place.
int SaveFormList(FormList* list) {
  if (!list || !list->key) return 0;
  // The old count is needed later to find values that the new list no longer covers. With 5 forms
  // before and 3 now, Form4 and Form5 are deleted.
  DWORD previous = 0;
  if (!ReadStoreDword(list->key, u"FormCount", &previous)) previous = 0;
  if (previous > kMaxStoredForms) previous = kMaxStoredForms;
  DWORD n = 0;
  for (FormListEntry* e = list->first; e; e = e->next) {
    if (!e->registered) continue;
    CHAR text[260];
    snprintf(text, sizeof text, "%s,%s,%d", e->fileName, e->formName, static_cast<int>(e->location));
    WCHAR wide[261] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 260);
    WCHAR name[32];
    Name(++n, name);
    // The byte count of a REG_SZ value includes its terminator.
    DWORD bytes = static_cast<DWORD>((wcslen(wide) + 1) * sizeof(WCHAR));
    if (RegSetValueExW(list->key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide), bytes) != ERROR_SUCCESS)
      return 0;
  }
  if (!WriteStoreDword(list->key, u"FormCount", n)) return 0;
  for (DWORD k = n + 1; k <= previous; ++k) {
    WCHAR name[32];
    Name(k, name);
    RegDeleteValueW(list->key, name);
  }
  return 1;
}

int GetOverlayFormLocationName(const FeatureRecord* record, LONG location, LPWSTR text, DWORD count) {
  if (!text || !count) return 0;
  memset(text, 0, count * sizeof(WCHAR));
  if (!record || !record->OvlForm_LocationList) return 0;
  // The table has no count; a row with an empty key ends it.
  for (const OptionRowS272* row = record->OvlForm_LocationList; row->head.key[0]; ++row) {
    if (row->head.value != location) continue;
    WCHAR name[49] = {};
    memcpy(name, row->name, sizeof row->name);
    lstrcpynW(text, name, static_cast<int>(count));
    return 1;
  }
  return 0;
}

namespace {

BOOL AddressOfPrinter(LPCWSTR printerName, LPSTR buffer, DWORD size) {
  DWORD length = 0;
  return GetPrinterIPAddressByName(printerName, buffer, size, &length);
}

}  // namespace

// Collects the device calls in one structure, so that RefreshFormListFromDevice can work with
// another source as well.
FormDeviceSource DefaultFormDeviceSource() {
  const DDProcEntryPoints& dd = DDProc();
  FormDeviceSource source{};
  source.isModelOk = reinterpret_cast<BOOL (*)(LPCSTR)>(dd.MIB_IsModelOK);
  source.overlayRequest = reinterpret_cast<DeviceOverlayList* (*)(LPCSTR, LONG)>(dd.MIB_OverlayRequest);
  source.freeOverlayInfo = reinterpret_cast<void (*)(void*)>(dd.MIB_FreeOverlayInfo);
  source.printerAddress = AddressOfPrinter;
  return source;
}

// Merges by name and location: a known form only gets its onDevice mark and keeps its name, an
// unknown one is added unregistered. Any failure before the loop leaves the list as it was. Marks
// from an earlier refresh are not cleared here.
void RefreshFormListFromDevice(FormList* list, LPCWSTR printerName, const FormDeviceSource& source) {
  if (!list || !printerName || !source.printerAddress || !source.isModelOk || !source.overlayRequest) return;
  CHAR address[64] = {};
  if (!source.printerAddress(printerName, address, sizeof address - 1) || !address[0]) return;
  address[63] = 0;
  if (!source.isModelOk(address)) return;
  DeviceOverlayList* device = source.overlayRequest(address, 1);
  if (!device) return;
  for (LONG i = 0; i < device->count && device->entries; ++i) {
    const DeviceOverlayEntry& form = device->entries[i];
    CHAR fileName[129] = {}, storage[33] = {};
    memcpy(fileName, form.name, sizeof form.name);
    memcpy(storage, form.storage, sizeof form.storage);
    LONG location = 0;
    GetOvlFormLocationValue(storage, &location);
    // The name must be cut the way the list stores it. A 45-byte device name is kept as 40 bytes,
    // and searching for all 45 would never find that entry again on the next refresh.
    CHAR cut[41];
    CopyAnsi(cut, sizeof cut, fileName);
    FormListEntry* entry = FindFormListEntry(list, cut, location);
    if (!entry) {
      entry = AddFormListEntry(list, cut, location);
      if (!entry) continue;
      CHAR formName[64] = {};
      memcpy(formName, form.formName, 63);
      CopyAnsi(entry->formName, sizeof entry->formName, formName);
    }
    entry->onDevice = 1;
  }
  // The device list is released only after the loop, because form refers straight into it.
  if (source.freeOverlayInfo) source.freeOverlayInfo(device);
}
