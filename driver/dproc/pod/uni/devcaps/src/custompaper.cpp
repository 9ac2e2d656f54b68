/*
 * Keeps the custom paper list that is stored as printer data and decides which spooler forms may
 * join the paper choices. One fixed array holds the user's papers first and the device's papers
 * directly after them, so the clamped counts must be used to locate anything in it. Reading fills
 * the list, merging rewrites its device part from the device's own table, and the acceptance test
 * compares a form with the model's size ranges and with names already taken. Form enumeration
 * hands its buffer to an object that frees it on destruction.
 */
#include "custompaper.h"


#include <cstring>

#include "winnls.h"
#include "winreg.h"
#include "wstr.h"

namespace {

constexpr WCHAR kCustomPaperValue[] = u"CustomPaperData";

// The bounds are in 0.1 mm and the value in 0.001 mm, hence the factor 100: a maximum of 2970
// admits 297000. Both ends are inclusive.
bool InRange(const RangeMinMax16& range, LONG value) {
  return value >= static_cast<LONG>(range.minimum) * 100 && value <= static_cast<LONG>(range.maximum) * 100;
}

// The second name may fill its array without a terminator, so it is copied into a zeroed buffer,
// up to 68 characters, before comparing. The comparison is case-sensitive, and a null first name
// matches nothing.
bool SameName(const WCHAR* a, const WCHAR* b, size_t bChars) {
  WCHAR copy[69] = {};
  size_t n = 0;
  while (n < bChars && n < 68 && b[n]) copy[n] = b[n], ++n;
  return a && wcscmp(a, copy) == 0;
}

}  // namespace

// Stored counts come from printer data, so they are clamped to the array: negative counts as 0,
// and too large a count as the capacity.
DWORD CustomPaperUserCount(const CustomPaperData* list) {
  if (!list || list->userCount <= 0) return 0;
  return list->userCount > CUSTOM_PAPER_ENTRIES ? CUSTOM_PAPER_ENTRIES : static_cast<DWORD>(list->userCount);
}

// Device papers get just the room the user's papers leave, so both counts together never exceed
// the array.
DWORD CustomPaperDeviceCount(const CustomPaperData* list) {
  if (!list || list->deviceCount <= 0) return 0;
  DWORD room = CUSTOM_PAPER_ENTRIES - CustomPaperUserCount(list);
  return static_cast<DWORD>(list->deviceCount) > room ? room : static_cast<DWORD>(list->deviceCount);
}

// The index is not checked here; callers keep it below CustomPaperDeviceCount.
const CustomPaperEntry* CustomPaperDeviceEntry(const CustomPaperData* list, DWORD i) {
  return &list->entries[CustomPaperUserCount(list) + i];
}

// In mode 2 the device papers are kept in the stored list itself. MergeDeviceCustomPapers then
// leaves the list alone, and their names count as taken in IsCustomPaperAcceptable.
BOOL UsesStoredDevicePapers(const FeatureRecord* record) {
  return record->SetCustomPaper_Device && record->DeviceCustomPaperDlgOpen == 2;
}

BOOL ReadCustomPaperData(HANDLE printer, CustomPaperData* list) {
  if (!list) return FALSE;
  std::memset(list, 0, sizeof(*list));
  if (!printer) return FALSE;
  DWORD type = 0, needed = 0;
  DWORD e = GetPrinterDataW(printer, const_cast<LPWSTR>(kCustomPaperValue), &type, reinterpret_cast<LPBYTE>(list),
                            sizeof(*list), &needed);
  if (e != ERROR_SUCCESS) {
    // A failed read may have left part of the data behind, so the list is cleared again and the
    // caller sees an empty one. A stored value larger than the structure also ends here.
    std::memset(list, 0, sizeof(*list));
    return FALSE;
  }
  // The byte count goes along because a stored value shorter than the structure is still a
  // successful read.
  KeepWrittenCustomPapers(list, needed);
  return TRUE;
}

BOOL WriteCustomPaperData(HANDLE printer, const CustomPaperData* list) {
  if (!printer || !list) return FALSE;
  return SetPrinterDataW(printer, const_cast<LPWSTR>(kCustomPaperValue), REG_BINARY,
                         reinterpret_cast<LPBYTE>(const_cast<CustomPaperData*>(list)), sizeof(*list)) == ERROR_SUCCESS;
}

void MergeDeviceCustomPapers(const FeatureRecord* record, CustomPaperData* list,
                             const DeviceCustomPaperData* device) {
  if (!record || !list || !device || record->DeviceCustomPaperDlgOpen == 2) return;
  DWORD user = CustomPaperUserCount(list);
  DWORD count = device->count > DEVICE_CUSTOM_PAPER_COUNT ? DEVICE_CUSTOM_PAPER_COUNT : device->count;
  // The user entries are never overwritten: the device count is cut to its own table size first
  // and then to the free room behind them.
  if (count > CUSTOM_PAPER_ENTRIES - user) count = CUSTOM_PAPER_ENTRIES - user;
  list->deviceCount = static_cast<SHORT>(count);
  for (DWORD i = 0; i < count; ++i) {
    const DeviceCustomPaperEntry& from = device->entries[i];
    CustomPaperEntry& to = list->entries[user + i];
    std::memset(to.name, 0, sizeof(to.name));
    // The device's name may lack a terminator, so it is copied into a buffer one character longer
    // before the conversion from the ANSI code page. At most 34 wide characters are then kept.
    CHAR name[sizeof(from.name) + 1] = {};
    std::memcpy(name, from.name, sizeof(from.name));
    WCHAR wide[sizeof(from.name) + 1] = {};
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide, sizeof(from.name) + 1);
    for (size_t c = 0; c < 34 && wide[c]; ++c) to.name[c] = wide[c];
    // The usable area is set to the full sheet: it starts at 0, 0 and ends at the scaled width and
    // length.
    to.width = to.areaRight = from.width * 100;
    to.length = to.areaBottom = from.length * 100;
    to.areaLeft = to.areaTop = 0;
    to.paperId = from.paperId;
    to.unit = 0;
    to.zero = 0;
  }
}

// A form passes when its size lies in one of the user, large or long-length ranges or equals a
// listed paper, and its name is not already used. *fits is cleared first, so a rejected form
// reports 0.
BOOL IsCustomPaperAcceptable(const FeatureRecord* record, const CustomPaperData* list,
                             const FORM_INFO_1W* form, LONG* fits) {
  if (fits) *fits = 0;
  if (!record || !form) return FALSE;
  LONG w = form->Size.cx, l = form->Size.cy;
  bool user = false, large = false, longLength = false, listed = false;
  // The overall minimum and maximum bound all three ranges; a form outside them can pass just by
  // matching a listed paper exactly.
  if (w >= record->UserPaperMinWidth * 100 && w <= record->UserPaperMaxWidth * 100 &&
      l >= record->UserPaperMinLength * 100 && l <= record->UserPaperMaxLength * 100) {
    user = InRange(record->UserPaper_Width, w) && InRange(record->UserPaper_Length, l);
    large = record->UseLargeCustomPaper && InRange(record->UserLargePaper_Width, w) &&
            InRange(record->UserLargePaper_Length, l);
    longLength = record->UseLongLengthPaper && InRange(record->UserLongLengthPaper_Width, w) &&
                 InRange(record->UserLongLengthPaper_Length, l);
  }
  const PaperSizeRow* rows = record->PaperSizeList;
  if (!user && rows) {
    for (const PaperSizeRow* row = rows; row->head.key[0] && !listed; ++row)
      listed = row->width * 100 == w && row->length * 100 == l;
  }
  // Where the model wants the length to be the longer side, a landscape form is refused even if
  // its size was in range. A square form passes.
  if (record->Paper_L_LargerThan_W && l < w) return FALSE;
  if (!user && !listed && !longLength && !large) return FALSE;
  if (rows) {
    for (const PaperSizeRow* row = rows; row->head.key[0]; ++row) {
      if (SameName(form->pName, row->name, 48)) return FALSE;
    }
  }
  if (list) {
    for (DWORD i = 0; i < CustomPaperUserCount(list); ++i) {
      if (SameName(form->pName, list->entries[i].name, 68)) return FALSE;
    }
    if (UsesStoredDevicePapers(record)) {
      for (DWORD i = 0; i < CustomPaperDeviceCount(list); ++i) {
        if (SameName(form->pName, CustomPaperDeviceEntry(list, i)->name, 68)) return FALSE;
      }
    }
  }
  // A form admitted through the large range or a listed size alone is accepted with 0 here.
  if (fits) *fits = (user || longLength) ? 1 : 0;
  return TRUE;
}

FormList::~FormList() { LocalFree(block); }

// The previous block is released first, so pointers into an earlier enumeration become invalid.
// The form names lie in the same block and live as long as it does.
BOOL EnumPrinterForms(HANDLE printer, FormList* forms) {
  LocalFree(forms->block);
  forms->block = nullptr;
  forms->count = 0;
  if (!printer) return FALSE;
  DWORD needed = 0, returned = 0;
  // Success without a buffer means there are no forms: TRUE with a count of 0.
  if (EnumFormsW(printer, 1, nullptr, 0, &needed, &returned)) return TRUE;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return FALSE;
  forms->block = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
  if (!forms->block) return FALSE;
  // The set of forms can grow between the two calls; the second then fails, and the list is left
  // empty with FALSE.
  if (!EnumFormsW(printer, 1, forms->block, needed, &needed, &returned)) {
    LocalFree(forms->block);
    forms->block = nullptr;
    return FALSE;
  }
  forms->count = returned;
  return TRUE;
}
