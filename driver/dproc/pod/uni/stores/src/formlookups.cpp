// The lookups of the form check: stored positions, shared positions and the path of a position.
#include <cstring>
#include <string>

#include "dlgutils.h"
#include "featurerecord.h"
#include "formstore.h"
#include "shlwapi.h"
#include "storekey.h"
#include "userkey.h"
#include "winformat.h"
#include "winprofile.h"
#include "wstr.h"

namespace {

// The two names that select a printer's place in the form store. Read fails on a null handle or if
// either name cannot be had.
struct PrinterNames {
  WCHAR printer[MAX_PATH] = {};
  WCHAR driver[MAX_PATH] = {};
  bool Read(HANDLE handle) {
    return handle && GetPrinterNameOfHandle(handle, printer, MAX_PATH) && GetPrinterDriverName(handle, driver, MAX_PATH);
  }
};

// The folder part of a path without its drive letter, ending in a backslash, upper-cased.
std::u16string FolderPart(LPCWSTR path, bool isFolder) {
  // Makes two folders comparable whatever their drive and case. The file path "C:\Forms\a.frm" and
  // the folder "D:\forms" both become "\FORMS\". A file path without a backslash gives an empty
  // text.
  std::u16string text = path;
  if (isFolder && !text.empty() && text.back() != u'\\') text += u'\\';
  if (text.size() >= 2 && text[1] == u':') text.erase(0, 2);
  if (!isFolder) {
    size_t slash = text.rfind(u'\\');
    text = slash == std::u16string::npos ? std::u16string() : text.substr(0, slash + 1);
  }
  for (auto& c : text) c = towupper16(c);
  return text;
}

}  // namespace

// Positions count from 0 but stored names from 1, so position 0 reads Form1. An empty value counts
// as not found, and on failure past the first check the path is left empty.
BOOL ReadStoredFormPath(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, LONG position, LPWSTR path,
                        DWORD count) {
  if (!path || !count || position < 0) return FALSE;
  memset(path, 0, count * sizeof(WCHAR));
  WCHAR name[32];
  swprintf(name, 32, u"Form%d", position + 1);
  if (FormStoreUsesIni()) {
    WCHAR ini[MAX_PATH];
    if (!GetZvFormIniPath(ini, MAX_PATH)) return FALSE;
    // The INI file has one section per printer, named after it; driver and company play no part
    // there.
    GetPrivateProfileStringW(printerName, name, u"", path, count, ini);
    return path[0] != 0;
  }
  HKEY key = OpenStoreKey(company, driverName, printerName, nullptr, TRUE);
  if (!key) return FALSE;
  // One WCHAR is held back for the terminator written below, as the registry may return text
  // without one.
  DWORD size = (count - 1) * sizeof(WCHAR), type = 0;
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(key);
  path[count - 1] = 0;
  if (status != ERROR_SUCCESS) path[0] = 0;
  return path[0] != 0;
}

DWORD ReadSharedFormCount(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName) {
  if (FormStoreUsesIni()) {
    WCHAR ini[MAX_PATH];
    if (!GetZvFormIniPath(ini, MAX_PATH)) return 0;
    return static_cast<DWORD>(GetPrivateProfileIntW(printerName, u"SharedFormCount", 0, ini));
  }
  HKEY key = OpenStoreKey(company, driverName, printerName, nullptr, FALSE);
  if (!key) return 0;
  DWORD count = 0;
  if (!ReadStoreDword(key, u"SharedFormCount", &count)) count = 0;
  RegCloseKey(key);
  return count;
}

// Shared forms take the lowest positions: with a SharedFormCount of 3, positions 0 to 2 are shared
// and 3 is not. Unreadable names or a missing count make every position unshared.
int IsSharedFormPosition(HANDLE printer, LONG position) {
  PrinterNames names;
  if (!names.Read(printer)) return 0;
  return position >= 0 && static_cast<DWORD>(position) < ReadSharedFormCount(CompanyNameText(), names.printer,
                                                                               names.driver);
}

// There are three outcomes: 0 for no usable stored path, 1 with the path, and 1 with an empty path
// when form sharing is off or the form lies outside the server form folder. Callers must look at
// the path as well as the result.
int GetFormFilePathAt(const DocDMode*, const DevOption* devOption, HANDLE printer, LONG position, LPWSTR path) {
  if (!path) return 0;
  path[0] = 0;
  PrinterNames names;
  if (!names.Read(printer)) return 0;
  WCHAR stored[2 * MAX_PATH + 1];
  // The registry branch gets the larger buffer, so a path of MAX_PATH or more characters can be
  // read and then refused below.
  DWORD chars = FormStoreUsesIni() ? MAX_PATH : 2 * MAX_PATH + 1;
  if (!ReadStoredFormPath(CompanyNameText(), names.printer, names.driver, position, stored, chars)) return 0;
  bool keep = false;
  if (devOption && devOption->nOverlayShared) {
    WCHAR folder[261] = {};
    memcpy(folder, devOption->szServerFormFolder, sizeof devOption->szServerFormFolder);
    std::u16string a = FolderPart(stored, false), b = FolderPart(folder, true);
    // A folder part under two characters, such as a lone backslash or nothing, says too little to
    // compare, so the path is kept.
    keep = a == b || a.size() < 2 || b.size() < 2;
  }
  if (!keep) return 1;
  // A path that does not fit is not cut into another one: the position counts as unusable.
  if (wcslen(stored) >= MAX_PATH) return 0;
  lstrcpynW(path, stored, MAX_PATH);
  return 1;
}

int CheckFormFileAt(const DocDMode* block, const DevOption* devOption, HANDLE printer, LONG position) {
  WCHAR path[MAX_PATH];
  if (!GetFormFilePathAt(block, devOption, printer, position, path)) return 0;
  // A stored form whose path was withheld passes without its file being opened; only a path that
  // was handed out has its header read.
  if (!path[0]) return 1;
  FormFileHeader header{};
  return ReadFormFileHeader(path, &header);
}

// The same two dialog types make BuildSettingsFormEntries treat the form store as a FormFileList
// instead of a FormList, so the two tests must agree.
BOOL ModelUsesFormFiles(const FeatureRecord* record) {
  return record && (record->Overlay_DlgType == 1 || record->Overlay_DlgType == 2);
}
