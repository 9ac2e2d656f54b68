// The list store (inter-sheet lists, overlay forms, printer-resident profiles) and the
// watermark store.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settingstore.h"
#include "shlwapi.h"
#include "winfile.h"
#include "winnls.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// Reads numbered registry values for inter-sheet lists, overlay forms, resident profiles and
// watermarks, building each name from a prefix and a number. Most calls go through the base
// store's open, query and close, where a missing value succeeds and leaves the preset buffer, so
// local blocks are zeroed first. Watermarks come from two places, the printer's data and the
// user's key, and the ordered and unordered readers merge them. Those readers keep counters
// between calls, so they must be called in index order, and the ordered one relies on the total
// that GetReadMode stores.
std::u16string Wide(const char* text) { return std::u16string(text, text + std::strlen(text)); }

// "<prefix><n>" as a wide value or key name.
std::u16string NameWith(const char* prefix, LONG n) {
  char text[64];
  std::snprintf(text, sizeof(text), "%s%d", prefix, int(n));
  return Wide(text);
}

// One field of the tab setting: index counts 4-byte values, and fallback serves list 0 and failed
// reads.
struct TabValueRow {
  int index;
  LONG fallback;
};
// Value number inside the 36-byte tab setting and the default for list 0.
constexpr TabValueRow kTabPaperSize{0, 9}, kTabCount{4, 2}, kTabSpaceAbove{5, 34}, kTabSpaceBelow{6, 34},
    kTabGap{7, 10}, kTabTextPosition{8, 0};

// These paths are relative to the store's own key and are passed as its subkey.
constexpr const WCHAR kDestinationKey[] = u"Printer Resident\\Destination Profiles";
constexpr const WCHAR kRgbSourceKey[] = u"Printer Resident\\RGB Source Profiles";
constexpr const WCHAR kSimulationKey[] = u"Printer Resident\\Simulation Profiles";

}  // namespace

CPTListStore::CPTListStore(HANDLE printer, const WCHAR* keyText, const char* vendor, Kind kind)
    : CPTSettingStore(printer, keyText, vendor), tabSettingNumber_(kind == INTER_SHEET_LISTS ? 1 : 0) {}

// Only settings 1 and 2 can be chosen. Any other number selects 1 and says so with S_FALSE, which
// still passes SUCCEEDED.
HRESULT CPTListStore::SetTabSettingNumber(LONG n) {
  if (n == 1 || n == 2) {
    tabSettingNumber_ = n;
    return S_OK;
  }
  tabSettingNumber_ = 1;
  return S_FALSE;
}

// Lists are numbered from 1, so list 1 is read from the subkey InterSheetList1. Size is in bytes,
// and on return it may exceed the buffer, in which case no name was copied.
HRESULT CPTListStore::GetListName(LONG list, WCHAR* buffer, DWORD* size) {
  if (!size || *size == 0 || !buffer || list <= 0) return E_INVALIDARG;
  const std::u16string sub = NameWith("InterSheetList", list);
  return ReadUserValue(sub.c_str(), u"InterSheetListName", buffer, size, nullptr);
}

HRESULT CPTListStore::GetPageCount(LONG list, DWORD* count, DWORD* size) {
  if (list <= 0) return E_FAIL;
  if (!size) return E_INVALIDARG;
  // Stays 0 when the value is missing or larger than four bytes, so count gets 0 rather than
  // garbage.
  DWORD value = 0;
  *size = sizeof(value);
  const std::u16string sub = NameWith("InterSheetList", list);
  HRESULT hr = ReadUserValue(sub.c_str(), u"ISPageListNum", &value, size, nullptr);
  if (count) *count = value;
  return hr;
}

HRESULT CPTListStore::GetPage(LONG list, LONG page, BYTE* buffer, DWORD* size) {
  if (list <= 0 || page <= 0) return E_FAIL;
  if (!size) return E_INVALIDARG;
  BYTE block[kInterSheetPageSize] = {};
  DWORD got = sizeof(block);
  const std::u16string sub = NameWith("InterSheetList", list);
  const std::u16string name = NameWith("ISPageListData", page);
  HRESULT hr = ReadUserValue(sub.c_str(), name.c_str(), block, &got, nullptr);
  if (FAILED(hr)) return hr;
  // Nothing is copied when the buffer is null or too small, yet the call succeeds and reports the
  // size, so a caller can ask for the size first. A missing page reads as zeros with the full
  // block size.
  if (got <= sizeof(block) && buffer && *size >= got) std::memcpy(buffer, block, got);
  *size = got;
  return S_OK;
}

// Reads straight into the caller's buffer, which stays as it was when the setting is missing; the
// caller must clear it first.
HRESULT CPTListStore::GetTabSetting(LONG list, BYTE* buffer, DWORD* size) {
  if (list <= 0 || !buffer || !size || *size == 0) return E_INVALIDARG;
  const std::u16string sub = NameWith("InterSheetList", list);
  const std::u16string name = NameWith("TabSettingData", tabSettingNumber_);
  HRESULT hr = Open(1, keyText_, sub.c_str());
  if (FAILED(hr)) return hr;
  hr = QueryValue(name.c_str(), buffer, size, nullptr);
  Close();
  return hr;
}

// Fallback is used for list 0, and together with the error code when the read fails. A list whose
// setting is missing yields 0 instead, because the cleared block is what gets read.
HRESULT CPTListStore::ReadTabValue(LONG list, int index, LONG fallback, LONG* value) {
  if (!value) return E_INVALIDARG;
  if (list == 0) {
    *value = fallback;
    return S_OK;
  }
  BYTE block[kTabSettingSize] = {};
  DWORD size = sizeof(block);
  HRESULT hr = GetTabSetting(list, block, &size);
  if (FAILED(hr)) {
    *value = fallback;
    return hr;
  }
  int32_t v = 0;
  // Index 5 reads bytes 20 to 23. Copying avoids any demand on the block's alignment.
  std::memcpy(&v, block + 4 * index, 4);
  *value = v;
  return S_OK;
}

HRESULT CPTListStore::GetTabPaperSize(LONG list, LONG* v) {
  return ReadTabValue(list, kTabPaperSize.index, kTabPaperSize.fallback, v);
}
HRESULT CPTListStore::GetTabCount(LONG list, LONG* v) { return ReadTabValue(list, kTabCount.index, kTabCount.fallback, v); }
HRESULT CPTListStore::GetTabSpaceAbove(LONG list, LONG* v) {
  return ReadTabValue(list, kTabSpaceAbove.index, kTabSpaceAbove.fallback, v);
}
HRESULT CPTListStore::GetTabSpaceBelow(LONG list, LONG* v) {
  return ReadTabValue(list, kTabSpaceBelow.index, kTabSpaceBelow.fallback, v);
}
HRESULT CPTListStore::GetTabGap(LONG list, LONG* v) { return ReadTabValue(list, kTabGap.index, kTabGap.fallback, v); }
HRESULT CPTListStore::GetTabTextPosition(LONG list, LONG* v) {
  return ReadTabValue(list, kTabTextPosition.index, kTabTextPosition.fallback, v);
}

// ---- Forms ---------------------------------------------------------------------------------

HRESULT CPTListStore::ReadFormValue(const WCHAR* name, WCHAR* buffer, DWORD* size) {
  WCHAR block[kFormPathBytes / 2] = {};
  DWORD got = sizeof(block);
  HRESULT hr = ReadUserValue(nullptr, name, block, &got, nullptr);
  if (FAILED(hr)) return hr;
  if (got <= sizeof(block) && buffer && *size >= got) std::memcpy(buffer, block, got);
  *size = got;
  return S_OK;
}

HRESULT CPTListStore::GetFormCount(DWORD* count) {
  DWORD value = 0, size = sizeof(value);
  HRESULT hr = ReadUserValue(nullptr, u"FormCount", &value, &size, nullptr);
  if (count) *count = value;
  return hr;
}

HRESULT CPTListStore::GetCreateFormPath(WCHAR* buffer, DWORD* size) {
  if (!size || *size == 0) return E_INVALIDARG;
  return ReadFormValue(u"CreateFormPath_XPS", buffer, size);
}

HRESULT CPTListStore::GetCreateFormName(WCHAR* buffer, DWORD* size) {
  if (!size || *size == 0) return E_INVALIDARG;
  return ReadFormValue(u"CreateFormName_XPS", buffer, size);
}

HRESULT CPTListStore::GetForm(LONG index, WCHAR* buffer, DWORD* size) {
  if (!size || index < 0) return E_INVALIDARG;
  // Callers count from 0 and the stored names from 1: index 0 reads Form1.
  const std::u16string name = NameWith("Form", index + 1);
  return ReadFormValue(name.c_str(), buffer, size);
}

// Gives the file name with extension, followed by the overlay name in brackets when the form file
// has one, as in "a.frm (Letterhead)". An absent or overlong path returns the read's result and
// leaves the buffer alone. bufferSize is the capacity in bytes and is not updated; longer text is
// cut.
HRESULT CPTListStore::GetFormDisplayName(LONG index, char* buffer, DWORD* bufferSize) {
  if (!buffer || !bufferSize || index < 0) return E_INVALIDARG;
  // The extra element keeps the path terminated even if the stored text fills all kFormPathBytes.
  WCHAR path[kFormPathBytes / 2 + 1] = {};
  DWORD size = kFormPathBytes;
  HRESULT hr = GetForm(index, path, &size);
  if (FAILED(hr) || size > kFormPathBytes || !path[0]) return hr;
  WCHAR fname[MAX_PATH] = {}, ext[MAX_PATH] = {};
  if (_wsplitpath_s(path, nullptr, 0, nullptr, 0, fname, MAX_PATH, ext, MAX_PATH) != 0) return hr;
  WCHAR filePart[2 * MAX_PATH] = {};
  StringCchCopyW(filePart, 2 * MAX_PATH, fname);
  StringCchCatW(filePart, 2 * MAX_PATH, ext);
  // The overlay name of the form file's header (narrow text at byte 16).
  BYTE header[224] = {};
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that cannot be opened is no error: the header stays zero and the plain file name is
  // shown.
  if (file != INVALID_HANDLE_VALUE) {
    DWORD read = 0;
    if (!ReadFile(file, header, sizeof(header), &read, nullptr)) std::memset(header, 0, sizeof(header));
    CloseHandle(file);
  }
  char narrow[2 * MAX_PATH * 2] = {};
  if (WideCharToMultiByte(CP_ACP, 0, filePart, -1, narrow, sizeof(narrow), nullptr, nullptr) <= 0) return E_FAIL;
  // The 64 bytes in the header need not end in a zero, so the 65th supplies one.
  char overlay[65] = {};
  std::memcpy(overlay, header + 16, 64);
  if (overlay[0])
    std::snprintf(buffer, *bufferSize, "%s (%s)", narrow, overlay);
  else
    std::snprintf(buffer, *bufferSize, "%s", narrow);
  return S_OK;
}

// ---- Printer-resident profiles -------------------------------------------------------------

HRESULT CPTListStore::GetDestinationProfileCount(DWORD* count) {
  if (!count) return E_INVALIDARG;
  return ReadUserDword(kDestinationKey, u"DESTiNum", count);
}
HRESULT CPTListStore::GetRgbSourceProfileCount(DWORD* count) {
  if (!count) return E_INVALIDARG;
  return ReadUserDword(kRgbSourceKey, u"RGBScNum", count);
}
HRESULT CPTListStore::GetSimulationProfileCount(DWORD* count) {
  if (!count) return E_INVALIDARG;
  return ReadUserDword(kSimulationKey, u"ICCSmNum", count);
}

HRESULT CPTListStore::ReadProfile(const WCHAR* subKey, const WCHAR* prefix, LONG index, BYTE* entry) {
  if (index < 0 || !entry) return E_INVALIDARG;
  std::string p;
  // Narrowing each character is enough because the prefixes passed in are plain ASCII.
  for (const WCHAR* c = prefix; *c; ++c) p.push_back(char(*c));
  const std::u16string name = NameWith(p.c_str(), index);
  BYTE block[kResidentProfileSize] = {};
  DWORD size = sizeof(block);
  HRESULT hr = ReadUserValue(subKey, name.c_str(), block, &size, nullptr);
  if (FAILED(hr)) return hr;
  // A stored profile of any other size is refused. A missing one leaves size at its preset and
  // comes back as a zeroed entry with S_OK, so success alone does not prove the profile exists.
  if (size != sizeof(block)) return E_FAIL;
  std::memcpy(entry, block, sizeof(block));
  return S_OK;
}

HRESULT CPTListStore::GetDestinationProfile(LONG index, BYTE* entry) {
  return ReadProfile(kDestinationKey, u"DESTi", index, entry);
}
HRESULT CPTListStore::GetRgbSourceProfile(LONG index, BYTE* entry) {
  return ReadProfile(kRgbSourceKey, u"RGBSc", index, entry);
}
HRESULT CPTListStore::GetSimulationProfile(LONG index, BYTE* entry) {
  return ReadProfile(kSimulationKey, u"ICCSm", index, entry);
}

// ---- Watermarks ----------------------------------------------------------------------------

HRESULT CWatermarkStore::GetTotalCount(LONG* count) {
  if (!count) return E_INVALIDARG;
  if (!printer_) {
    *count = kWatermarkCountWithoutPrinter;
    return S_OK;
  }
  DWORD printerCount = 0, type = 0, needed = 0;
  if (GetPrinterDataW(printer_, const_cast<LPWSTR>(u"WMInfoCnt"), &type, reinterpret_cast<LPBYTE>(&printerCount),
                      sizeof(printerCount), &needed) != ERROR_SUCCESS)
    printerCount = 0;
  DWORD userCount = 0;
  if (FAILED(ReadUserDword(nullptr, u"WMInfoCnt", &userCount))) {
    *count = kWatermarkCountWithoutPrinter;
    return S_OK;
  }
  *count = LONG(printerCount + userCount);
  return S_OK;
}

// Positions are padded to two digits, so 3 reads WMOrder03. With a null buffer it merely tests
// that the key can be opened.
HRESULT CWatermarkStore::ReadOrderEntry(LONG position, BYTE* buffer) {
  HRESULT hr = Open(1, keyText_, u"WMOrder");
  if (FAILED(hr)) return hr;
  if (buffer) {
    char name[32];
    std::snprintf(name, sizeof(name), "WMOrder%02d", int(position));
    const std::u16string wide = Wide(name);
    DWORD size = kWatermarkOrderEntrySize;
    DWORD probe = 0, type = 0;
    // QueryValue would report a missing entry as success, so its presence is tested first.
    if (!key_ || RegQueryValueExW(key_, wide.c_str(), nullptr, &type, nullptr, &probe) != ERROR_SUCCESS) {
      Close();
      return E_FAIL;
    }
    hr = QueryValue(wide.c_str(), buffer, &size, nullptr);
    if (SUCCEEDED(hr) && size > kWatermarkOrderEntrySize) hr = E_FAIL;
  }
  Close();
  return hr;
}

HRESULT CWatermarkStore::CountOrderEntries(LONG* count) {
  if (!count) return E_INVALIDARG;
  *count = 0;
  HRESULT hr = Open(1, keyText_, u"WMOrder");
  if (FAILED(hr)) return hr;
  for (LONG position = 0; key_; ++position) {
    char name[32];
    std::snprintf(name, sizeof(name), "WMOrder%02d", int(position));
    const std::u16string wide = Wide(name);
    DWORD size = 0, type = 0;
    // Counting stops at the first gap: entries 00, 01 and 03 count as 2.
    if (RegQueryValueExW(key_, wide.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) break;
    ++*count;
  }
  Close();
  return S_OK;
}

// The flag is the 4-byte value at byte 32 of the entry. An entry that cannot be read counts as not
// shared, with S_OK.
HRESULT CWatermarkStore::IsSharedOrderEntry(LONG position, LONG* shared) {
  if (!shared) return E_INVALIDARG;
  BYTE entry[kWatermarkOrderEntrySize] = {};
  *shared = 0;
  if (FAILED(ReadOrderEntry(position, entry))) return S_OK;
  int32_t v = 0;
  std::memcpy(&v, entry + 32, 4);
  *shared = v;
  return S_OK;
}

// Mode 1 means the order entries match the total number of watermarks, so the order can be
// followed; any mismatch or failure gives 0.
HRESULT CWatermarkStore::GetReadMode(LONG* mode) {
  if (!mode) return E_INVALIDARG;
  *mode = 0;
  LONG total = 0, entries = 0;
  HRESULT hr = GetTotalCount(&total);
  // ReadWatermarkOrdered uses this total to know when a pass is complete, so GetReadMode must run
  // before it.
  total_ = total;
  if (FAILED(hr)) return S_OK;
  if (SUCCEEDED(CountOrderEntries(&entries)) && total == entries) *mode = 1;
  return S_OK;
}

HRESULT CWatermarkStore::ReadPrinterWatermark(LONG number, BYTE* record, DWORD* size) {
  if (!printer_) return E_FAIL;
  const std::u16string name = NameWith("WaterMark", number);
  BYTE block[kWatermarkRecordSize] = {};
  DWORD type = 0, needed = 0;
  DWORD status = GetPrinterDataW(printer_, const_cast<LPWSTR>(name.c_str()), &type, block, sizeof(block), &needed);
  if (status != ERROR_SUCCESS || needed == 0) return E_FAIL;
  // The whole block is copied, so bytes beyond the stored data are zero and record must have room
  // for kWatermarkRecordSize.
  std::memcpy(record, block, sizeof(block));
  *size = needed;
  return S_OK;
}

HRESULT CWatermarkStore::ReadUserWatermark(LONG number, BYTE* record, DWORD* size) {
  const std::u16string name = NameWith("WaterMark", number);
  BYTE block[kWatermarkRecordSize] = {};
  DWORD got = sizeof(block);
  HRESULT hr = Open(1, keyText_, nullptr);
  if (FAILED(hr)) return hr;
  DWORD probe = 0, type = 0;
  if (!key_ || RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &probe) != ERROR_SUCCESS) {
    Close();
    return E_FAIL;
  }
  hr = QueryValue(name.c_str(), block, &got, nullptr);
  Close();
  if (FAILED(hr) || got == 0 || got > sizeof(block)) return E_FAIL;
  std::memcpy(record, block, sizeof(block));
  *size = got;
  return S_OK;
}

// Must be called with index rising from 0, as the first printer read that fails fixes where the
// user's watermarks begin. With two on the printer, index 2 fails there, sets printerCountSeen_ to
// 2 and reads the user's WaterMark1; index 3 then reads WaterMark2.
HRESULT CWatermarkStore::ReadWatermarkUnordered(LONG index, BYTE* record) {
  if (!record || index < 0) return E_INVALIDARG;
  DWORD size = 0;
  if (printerCountSeen_ < 0 && SUCCEEDED(ReadPrinterWatermark(index + 1, record, &size))) return S_OK;
  if (printerCountSeen_ < 0) printerCountSeen_ = index;
  return ReadUserWatermark(index - printerCountSeen_ + 1, record, &size);
}

// Index decides just the source; the number read is the next unread one of that source. Entries
// shared, own, shared give printer 1, user 1, printer 2, so positions must be asked for in order.
// A failed read does not advance its counter.
HRESULT CWatermarkStore::ReadWatermarkOrdered(LONG index, BYTE* record) {
  if (!record || index < 0) return E_INVALIDARG;
  LONG shared = 0;
  IsSharedOrderEntry(index, &shared);
  DWORD size = 0;
  HRESULT hr;
  if (shared) {
    hr = ReadPrinterWatermark(printerRead_ + 1, record, &size);
    if (FAILED(hr)) return E_FAIL;
    ++printerRead_;
  } else {
    HRESULT open = Open(1, keyText_, nullptr);
    Close();
    if (FAILED(open)) return open;
    hr = ReadUserWatermark(userRead_ + 1, record, &size);
    if (SUCCEEDED(hr)) ++userRead_;
  }
  // Once every watermark has been read the counters return to 0, so the next pass starts from the
  // beginning.
  if (printerRead_ + userRead_ == total_) printerRead_ = userRead_ = 0;
  return hr;
}

// State is 0 for a watermark from the printer and 1 for one of the user's. In mode 1 the order
// entry decides. Otherwise the printer's come first: with two of them, indexes 0 and 1 give 0 and
// index 2 gives 1.
HRESULT CWatermarkStore::GetSharingState(LONG index, LONG* state) {
  if (!state || index < 0) return E_INVALIDARG;
  LONG mode = 0;
  GetReadMode(&mode);
  if (mode == 1) {
    LONG shared = 0;
    IsSharedOrderEntry(index, &shared);
    *state = shared ? 0 : 1;
    return S_OK;
  }
  DWORD printerCount = 0, type = 0, needed = 0;
  if (!printer_ || GetPrinterDataW(printer_, const_cast<LPWSTR>(u"WMInfoCnt"), &type,
                                   reinterpret_cast<LPBYTE>(&printerCount), sizeof(printerCount),
                                   &needed) != ERROR_SUCCESS)
    printerCount = 0;
  *state = DWORD(index) < printerCount ? 0 : 1;
  return S_OK;
}
