// The My Tab arrangement and guide flag in the user's key and in printer data, the data file's
// default arrangement, and the management flags of a sheet.
#include "mytabstorage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dialogmodel.h"
#include "dlgutils.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "modules.h"
#include "mytabmanagement.h"
#include "mytabservices.h"
#include "printerrecord.h"
#include "sectionaccess.h"
#include "sheetdata.h"
#include "userregistry.h"
#include "winreg.h"
#include "wstr.h"
#include "winspool.h"

namespace {

// Whatever is not MYTAB_VALUE_INFO selects the arrangement. The user's key and the printer data
// use the same two names.
LPCWSTR ValueName(int which) { return which == MYTAB_VALUE_INFO ? u"MyTabInfo" : u"MyTabData"; }

// Parts the columns in a stored arrangement: 5, 9, -1, 7, 0 has 5 and 9 on the left, 7 on the
// right, and 0 as the end.
constexpr int32_t kColumnBreak = -1;

bool Manages(const DevOption* devOption) { return devOption && devOption->MT_MngOpen == 1; }
// The share switch counts only while management is open, so a leftover share setting has no effect
// once MT_MngOpen is not 1.
bool Shares(const DevOption* devOption) { return Manages(devOption) && devOption->MT_MngShare; }

// The control ids of an available list (page template ids not counted).
int AvailableIds(const int32_t* available) {
  int ids = 0;
  // An entry right after -2 is a template id, so in -2, 100, 5, 6, 0 the 100 is skipped and the
  // count is 2. The first entry has no predecessor and is not counted. A null list gives 0.
  for (int i = 0; available && available[i]; ++i)
    if (available[i] > 0 && i > 0 && available[i - 1] != -2) ++ids;
  return ids;
}

// The user's arrangement, else the data file's default, as stored bytes.
std::vector<int32_t> UserOrDefaultArrangement(HANDLE printer) {
  std::vector<int32_t> values;
  DWORD length = 0;
  if (BYTE* stored = ReadMyTabUserValue(printer, &length, MYTAB_VALUE_DATA)) {
    // Two extra places let the copy add a missing break and end without dropping a leader.
    values.assign(length / sizeof(int32_t) + 2, 0);
    // With no available list, each positive leader passes, though repeats are still dropped. The
    // vector then shrinks to the count written, end included.
    values.resize(static_cast<size_t>(
        CopyStoredArrangement(stored, length, nullptr, values.data(), static_cast<int>(values.size()))));
    FreeMyTabValue(stored);
    return values;
  }
  // Without a default the result is two empty columns, so callers get a well-formed arrangement in
  // every case.
  if (!LoadModelDefaultMyTabArrangement(&values)) values = {kColumnBreak, 0};
  return values;
}

// The closing 0 is counted, so 5, -1, 7, 0 gives 4. If no 0 stands within the room, the whole room
// is returned.
int StoredCount(const int32_t* arrangement, int room) {
  int n = 0;
  while (n < room && arrangement[n] != 0) ++n;
  return n < room ? n + 1 : room;
}

}  // namespace

// The caller owns the returned block and releases it with FreeMyTabValue. A missing key, an empty
// value and a failed read all give null with a length of 0.
BYTE* ReadMyTabUserValue(HANDLE printer, DWORD* length, int which) {
  if (length) *length = 0;
  HKEY key = nullptr;
  if (!OpenPrinterUserRegKey(printer, &key, KEY_READ)) return nullptr;
  DWORD type = 0, size = 0;
  BYTE* block = nullptr;
  // The first query has no buffer and fetches just the size; the second fills a block of that
  // size.
  if (RegQueryValueExW(key, ValueName(which), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size) {
    block = static_cast<BYTE*>(LocalAlloc(LPTR, size));
    if (block && RegQueryValueExW(key, ValueName(which), nullptr, &type, block, &size) != ERROR_SUCCESS) {
      LocalFree(block);
      block = nullptr;
    }
  }
  RegCloseKey(key);
  // The length is set last, from the size the second query reported, so it is nonzero only
  // together with a block.
  if (block && length) *length = size;
  return block;
}

BOOL WriteMyTabUserValue(HANDLE printer, const void* data, DWORD length, int which) {
  if (!data) return FALSE;
  HKEY key = nullptr;
  if (!OpenPrinterUserRegKey(printer, &key, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE)) return FALSE;
  const BOOL ok =
      RegSetValueExW(key, ValueName(which), 0, REG_BINARY, static_cast<const BYTE*>(data), length) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// Follows the same contract as ReadMyTabUserValue: null and length 0 on failure, otherwise a block
// the caller frees.
BYTE* ReadMyTabPrinterValue(HANDLE printer, int which, DWORD* length) {
  if (length) *length = 0;
  if (!printer || printer == INVALID_HANDLE_VALUE) return nullptr;
  DWORD type = 0, needed = 0;
  const DWORD first = GetPrinterDataW(printer, const_cast<LPWSTR>(ValueName(which)), &type, nullptr, 0, &needed);
  // ERROR_MORE_DATA is the normal answer to a size request without a buffer, so it does not count
  // as failure here.
  if ((first != ERROR_MORE_DATA && first != ERROR_SUCCESS) || !needed) return nullptr;
  auto* block = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
  if (!block) return nullptr;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(ValueName(which)), &type, block, needed, &needed) != ERROR_SUCCESS) {
    LocalFree(block);
    return nullptr;
  }
  if (length) *length = needed;
  return block;
}

// No result is reported. With a null context, as in the settings import, the one write through the
// given handle is all that happens.
void WriteMyTabPrinterValue(const PageContext* context, HANDLE printer, const void* data, DWORD length, int which) {
  if (!data || !length || !printer || printer == INVALID_HANDLE_VALUE) return;
  BYTE* bytes = const_cast<BYTE*>(static_cast<const BYTE*>(data));
  SetPrinterDataW(printer, const_cast<LPWSTR>(ValueName(which)), REG_BINARY, bytes, length);
  if (!context) return;
  // The sheet's own handle may lack the right to change printer data: write again through one
  // opened for administration.
  HANDLE sheetPrinter = GetSheetPrinterHandle(context);
  if (!sheetPrinter || sheetPrinter == INVALID_HANDLE_VALUE) return;
  DWORD needed = 0;
  // This call is expected to fail; it is made for the size it puts in needed.
  GetPrinterW(sheetPrinter, 1, nullptr, 0, &needed);
  BYTE* info = needed ? static_cast<BYTE*>(LocalAlloc(LPTR, needed)) : nullptr;
  if (info && GetPrinterW(sheetPrinter, 1, info, needed, &needed)) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE admin = nullptr;
    // pName points into the info block, so the block must stay allocated until the printer has
    // been opened. If administer access is refused, the second write is skipped.
    if (OpenPrinterW(reinterpret_cast<PRINTER_INFO_1W*>(info)->pName, &admin, &defaults)) {
      SetPrinterDataW(admin, const_cast<LPWSTR>(ValueName(which)), REG_BINARY, bytes, length);
      ClosePrinter(admin);
    }
  }
  if (info) LocalFree(info);
}

void FreeMyTabValue(void* block) {
  if (block) LocalFree(block);
}

// Turns stored bytes into a well-formed arrangement and returns the places written, break and end
// included. With 5 and 7 offered and room 4, the input 5, 9, 5, -1, 7, 0 gives 5, -1, 7, 0: 9 is
// not offered and the second 5 is a repeat. Null input gives -1, 0. Room below 2 writes nothing
// and returns 0.
int CopyStoredArrangement(const BYTE* stored, DWORD length, const int32_t* available, int32_t* out, int room) {
  if (!out || room < 2) return 0;
  const DWORD count = stored ? length / sizeof(int32_t) : 0;
  // Two places stay free for the column break and the end.
  int n = 0;
  bool right = false;
  for (DWORD i = 0; i < count; ++i) {
    int32_t value;
    // The block is plain bytes, so each number is copied out instead of being read through a cast
    // pointer.
    std::memcpy(&value, stored + i * sizeof(int32_t), sizeof value);
    if (value == 0) break;
    if (value == kColumnBreak) {
      // Further breaks are ignored, and the leaders after them stay in the right column.
      if (right) continue;
      if (n >= room - 1) break;
      out[n++] = kColumnBreak;
      right = true;
      continue;
    }
    // Without a list, being positive is the whole test, which also keeps out markers such as -2.
    const bool offered = available ? IsMyTabLeaderOffered(available, value) : value > 0;
    if (!offered) continue;
    // A group stands once: a leader placed again keeps its first place.
    if (std::find(out, out + n, value) != out + n) continue;
    // A leader may still need the break after it.
    if (n >= room - (right ? 1 : 2)) continue;
    // With room 4, left leaders can take places 0 and 1, leaving 2 for the break and 3 for the
    // end. After the break, just the end's place is held back.
    out[n++] = value;
  }
  // Input without a break still gets one, so the result has exactly one -1 before its closing 0.
  if (!right) out[n++] = kColumnBreak;
  out[n++] = 0;
  return n;
}

// Builds the stored form from the file's settings. When no My Tab key is found it returns false
// and leaves out untouched.
bool ReadDefaultMyTabArrangement(DriverDataFile* file, std::vector<int32_t>* out) {
  if (!file || !out) return false;
  std::vector<int32_t> left, right;
  bool found = false;
  // The number in the key is an index into the column as filled so far, so the order of the
  // settings matters. In 5, 9 a value 7 at position 1 gives 5, 7, 9; at position 4 it goes to the
  // end.
  const auto place = [](std::vector<int32_t>& column, long position, int32_t value) {
    if (position >= 0 && position < static_cast<long>(column.size()))
      column.insert(column.begin() + position, value);
    else
      column.push_back(value);
  };
  feature::ForEachSetting(file, "FeatureSetting", [&](LPCSTR key, LPCSTR value) {
    const bool isLeft = _strnicmp(key, "MyTab_Left", 10) == 0;
    const bool isRight = !isLeft && _strnicmp(key, "MyTab_Right", 11) == 0;
    if (!isLeft && !isRight) return;
    // 10 and 11 are the lengths of the two prefixes, so parsing starts at the digits: MyTab_Left03
    // gives 3.
    const long position = std::strtol(key + (isLeft ? 10 : 11), nullptr, 10);
    const int32_t leader = static_cast<int32_t>(std::strtol(value, nullptr, 10));
    place(isLeft ? left : right, position, leader);
    found = true;
  });
  if (!found) return false;
  out->assign(left.begin(), left.end());
  out->push_back(kColumnBreak);
  out->insert(out->end(), right.begin(), right.end());
  out->push_back(0);
  return true;
}

bool LoadModelDefaultMyTabArrangement(std::vector<int32_t>* out) {
  WCHAR path[MAX_PATH];
  if (!BuildCompanionPath(GetOwnModuleInst(), u"QXVDDPRC.QDT", path, MAX_PATH)) return false;
  DriverDataFile* file = OpenDriverDataFileW(path);
  if (!file) return false;
  const bool found = ReadDefaultMyTabArrangement(file, out);
  CloseDriverDataFile(file);
  return found;
}

// Creates whatever is still absent: the context, the available list, then the arrangement sized
// from that list. Repeated calls keep existing parts and retry failed ones. A non-null result does
// not promise that the list or the arrangement was allocated.
MyTabContext* EnsureMyTabArrangement(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return nullptr;
  if (!ui->pMyTab) ui->pMyTab = static_cast<MyTabContext*>(LocalAlloc(LPTR, sizeof(MyTabContext)));
  MyTabContext* tab = ui->pMyTab;
  if (!tab) return nullptr;
  if (!tab->pAvailableList) tab->pAvailableList = BuildMyTabControlList(context, nullptr);
  const int ids = AvailableIds(static_cast<const int32_t*>(tab->pAvailableList));
  if (!tab->pArrangement && tab->pAvailableList) {
    // Three offered ids give five places: the leaders, the break and the end.
    tab->nArrangementRoom = ids + 2;
    tab->pArrangement = static_cast<int32_t*>(LocalAlloc(LPTR, sizeof(int32_t) * tab->nArrangementRoom));
    // The block is zeroed on allocation, so setting the first place yields -1, 0, an empty
    // arrangement.
    if (tab->pArrangement) tab->pArrangement[0] = kColumnBreak;
    else tab->nArrangementRoom = 0;
  }
  return tab;
}

// Needs EnsureMyTabArrangement first, since it fills the existing array and returns at once
// without one. The sources are tried in order: shared printer data, the user's value, the model's
// default. If none is found, the array keeps its contents.
void LoadMyTabArrangement(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  MyTabContext* tab = ui ? ui->pMyTab : nullptr;
  if (!tab || !tab->pArrangement || tab->nArrangementRoom < 2) return;
  const HANDLE printer = GetSheetPrinterHandle(context);
  DWORD length = 0;
  BYTE* stored = Shares(GetDevOption(context)) ? ReadMyTabPrinterValue(printer, MYTAB_VALUE_DATA, &length) : nullptr;
  // Reached both when sharing is off and when the shared value could not be read.
  if (!stored) stored = ReadMyTabUserValue(printer, &length, MYTAB_VALUE_DATA);
  const auto* available = static_cast<const int32_t*>(tab->pAvailableList);
  if (stored) {
    CopyStoredArrangement(stored, length, available, tab->pArrangement, tab->nArrangementRoom);
    FreeMyTabValue(stored);
    return;
  }
  std::vector<int32_t> defaults;
  if (LoadModelDefaultMyTabArrangement(&defaults))
    CopyStoredArrangement(reinterpret_cast<const BYTE*>(defaults.data()),
                          static_cast<DWORD>(defaults.size() * sizeof(int32_t)), available, tab->pArrangement,
                          tab->nArrangementRoom);
}

// The user's value must be written first, because ShareMyTabArrangement reads it back from the
// registry to make the printer copy.
void SaveMyTabArrangement(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  MyTabContext* tab = ui ? ui->pMyTab : nullptr;
  if (!tab || !tab->pArrangement) return;
  const int count = StoredCount(tab->pArrangement, tab->nArrangementRoom);
  WriteMyTabUserValue(GetSheetPrinterHandle(context), tab->pArrangement, static_cast<DWORD>(count * sizeof(int32_t)),
                      MYTAB_VALUE_DATA);
  ShareMyTabArrangement(context, FALSE);
}

// Without apply, it just copies the arrangement to the printer when sharing is on. With apply, it
// also drops the cached flags, and when sharing is off it stores the guide flag for the user
// instead.
void ShareMyTabArrangement(const PageContext* context, BOOL apply) {
  DevOption* devOption = GetDevOption(context);
  if (!Manages(devOption)) return;
  const HANDLE printer = GetSheetPrinterHandle(context);
  if (apply) {
    // Clearing this makes the next GetMyTabManagementFlags call work the flags out from the
    // current settings.
    if (SheetUiState* ui = GetSheetUiState(context); ui && ui->pMyTab) ui->pMyTab->bManagementKnown = 0;
    if (!devOption->MT_MngShare) {
      const int32_t hidden = devOption->MT_MngGuide ? 0 : 1;
      WriteMyTabUserValue(printer, &hidden, sizeof hidden, MYTAB_VALUE_INFO);
      return;
    }
  }
  if (!devOption->MT_MngShare) return;
  const std::vector<int32_t> values = UserOrDefaultArrangement(printer);
  WriteMyTabPrinterValue(context, printer, values.data(), static_cast<DWORD>(values.size() * sizeof(int32_t)),
                         MYTAB_VALUE_DATA);
}

// Without apply, it returns the shared arrangement, which the caller must free, or null when
// nothing is shared. With apply, the result is null in every case; the work is dropping the cached
// flags and, if sharing is off, refreshing the guide switch.
BYTE* PrepareMyTabManagement(const PageContext* context, BOOL apply) {
  DevOption* devOption = GetDevOption(context);
  if (!apply) {
    if (!Shares(devOption)) return nullptr;
    return ReadMyTabPrinterValue(GetSheetPrinterHandle(context), MYTAB_VALUE_DATA, nullptr);
  }
  if (!Manages(devOption)) return nullptr;
  if (SheetUiState* ui = GetSheetUiState(context); ui && ui->pMyTab) ui->pMyTab->bManagementKnown = 0;
  if (!devOption->MT_MngShare) {
    // Starting from 0 means that a user without a stored flag gets MT_MngGuide 1. A stored 1 means
    // hidden and gives 0.
    int32_t hidden = 0;
    ReadMyTabGuideFlag(context, &hidden, sizeof hidden);
    devOption->MT_MngGuide = hidden == 1 ? 0 : 1;
  }
  return nullptr;
}

// Returns the bytes copied, at most size. When nothing is stored it returns 0 and leaves the
// buffer alone, so callers preset their default.
DWORD ReadMyTabGuideFlag(const PageContext* context, void* buffer, DWORD size) {
  if (!buffer || !size) return 0;
  DWORD length = 0;
  BYTE* stored = ReadMyTabUserValue(GetSheetPrinterHandle(context), &length, MYTAB_VALUE_INFO);
  if (!stored) return 0;
  const DWORD copied = length < size ? length : size;
  std::memcpy(buffer, stored, copied);
  FreeMyTabValue(stored);
  return copied;
}

void WriteMyTabGuideFlag(const PageContext* context, const void* data, DWORD length) {
  WriteMyTabUserValue(GetSheetPrinterHandle(context), data, length, MYTAB_VALUE_INFO);
}

// Yields three bytes: the open flag, the edit flag and the index of the user class they were
// chosen for. They are kept in the tab context until bManagementKnown is cleared; without a
// context, they are worked out on each call.
DWORD GetMyTabManagementFlags(const PageContext* context, BYTE* out, DWORD size) {
  SheetUiState* ui = GetSheetUiState(context);
  MyTabContext* tab = ui ? ui->pMyTab : nullptr;
  BYTE flags[3] = {};
  if (!tab || !tab->bManagementKnown) {
    const FeatureRecord* record = DialogRecord();
    MyTabManagementFlags merged = MyTabFlagsOfModel(record);
    // The model's flags come first and the device settings are merged over them, giving one open
    // and one edit value per user class.
    MergeMyTabManagementFlags(&merged, record, GetDevOption(context));
    const HANDLE printer = GetSheetPrinterHandle(context);
    SheetUserClass userClass = SheetUserClass::User;
    // The missing key is tested before the access right, so an administrator on such a printer is
    // still classed as Client.
    if (IsPrinterKeyMissing(printer)) userClass = SheetUserClass::Client;
    else if (HasAdministerAccess(context)) userClass = SheetUserClass::Administrator;
    const int c = static_cast<int>(userClass);
    flags[0] = merged.open[c];
    flags[1] = merged.edit[c];
    flags[2] = static_cast<BYTE>(c);
    if (tab) {
      std::memcpy(tab->managementFlags, flags, sizeof flags);
      tab->bManagementKnown = 1;
    }
  } else {
    std::memcpy(flags, tab->managementFlags, sizeof flags);
  }
  // A short buffer gets the leading bytes: size 1 receives just the open flag. A null buffer
  // returns 0, but the cache has been filled by then.
  const DWORD copied = size < sizeof flags ? size : static_cast<DWORD>(sizeof flags);
  if (out) std::memcpy(out, flags, copied);
  return out ? copied : 0;
}

BOOL CanEditSharedMyTab(const PageContext* context) {
  const FeatureRecord* record = DialogRecord();
  const DevOption* devOption = GetDevOption(context);
  if (!record || !record->MyTab_Management || !devOption || !devOption->MT_MngShare || !devOption->MT_MngEdit)
    return FALSE;
  // Administer access alone is not enough: the printer's key must be missing too, the case
  // GetMyTabManagementFlags classes as Client.
  return HasAdministerAccess(context) && IsPrinterKeyMissing(GetSheetPrinterHandle(context));
}
