// The overlay form file header and the per-user form-file list.
#include <cstring>

#include "formstore.h"
#include "shlwapi.h"
#include "storekey.h"
#include "winfile.h"
#include "winformat.h"
#include "winnls.h"
#include "winprofile.h"
#include "winversion.h"
#include "wstr.h"

// Reads the part common to both versions first and the remainder only for version 2. A file that
// is too short, has another magic or another version gives 0, and the caller's header is then left
// unchanged.
int ReadFormFileHeader(LPCWSTR path, FormFileHeader* header) {
  if (!path || !header || !path[0]) return 0;
  // Sharing read and write lets the header be read while another program has the form open.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  FormFileHeader read{};
  DWORD got = 0;
  int valid = 0;
  if (ReadFile(file, &read, kFormHeaderV1Size, &got, nullptr) && got == kFormHeaderV1Size &&
      memcmp(read.magic, "QFM3", 4) == 0) {
    if (read.version == 1) {
      // A version 1 header ends here, so the Unicode name is empty and a display name can come
      // from the ANSI one only.
      memset(read.unicodeName, 0, sizeof read.unicodeName);
      valid = 1;
    } else if (read.version == 2) {
      DWORD rest = kFormHeaderSize - kFormHeaderV1Size;
      valid = ReadFile(file, reinterpret_cast<BYTE*>(&read) + kFormHeaderV1Size, rest, &got, nullptr) && got == rest;
    }
  }
  CloseHandle(file);
  if (valid) *header = read;
  return valid;
}

// The ANSI name wins whenever it isn't empty; the Unicode name is the fallback. Both are copied
// into buffers with a spare zero element, because a name that fills its field has no terminator.
void GetFormFileDisplayName(const FormFileHeader& header, LPWSTR name, DWORD count) {
  if (!name || !count) return;
  memset(name, 0, count * sizeof(WCHAR));
  char ansi[65] = {};
  memcpy(ansi, header.ansiName, 64);
  if (ansi[0]) {
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, name, static_cast<int>(count));
    name[count - 1] = 0;
    return;
  }
  WCHAR wide[65] = {};
  memcpy(wide, header.unicodeName, sizeof header.unicodeName);
  lstrcpynW(name, wide, static_cast<int>(count));
}

// TRUE on Windows NT 4 only. When the version can't be read, the registry is used.
BOOL FormStoreUsesIni() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return FALSE;
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 4;
}

BOOL GetZvFormIniPath(LPWSTR path, DWORD count) {
  WCHAR folder[MAX_PATH] = {};
  UINT length = GetWindowsDirectoryW(folder, MAX_PATH - 1);
  // GetWindowsDirectoryW returns the size it needs when the buffer is too small, so a large value
  // means failure, not a length.
  if (!length || length >= MAX_PATH - 1) return FALSE;
  // Only a root folder ends in a backslash: "C:\" gives "C:\ZVFORM.INI" and "C:\WINNT" gives
  // "C:\WINNT\ZVFORM.INI".
  bool slash = folder[length - 1] == u'\\';
  return swprintf(path, count, slash ? u"%sZVFORM.INI" : u"%s\\ZVFORM.INI", folder) >= 0;
}

namespace {

// The file's header is read first, so a missing or invalid form never gets an entry. Entry and
// path are two separate blocks, and whoever removes an entry must free both.
FormFileEntry* NewEntry(LPCWSTR path, int shared) {
  FormFileHeader header{};
  if (!ReadFormFileHeader(path, &header)) return nullptr;
  auto* entry = static_cast<FormFileEntry*>(LocalAlloc(LPTR, sizeof(FormFileEntry)));
  if (!entry) return nullptr;
  size_t length = wcslen(path);
  entry->path = static_cast<WCHAR*>(LocalAlloc(LPTR, (length + 1) * sizeof(WCHAR)));
  if (!entry->path) {
    LocalFree(entry);
    return nullptr;
  }
  memcpy(entry->path, path, length * sizeof(WCHAR));
  entry->header = header;
  entry->shared = shared;
  return entry;
}

void Append(FormFileEntry** first, FormFileEntry** last, FormFileEntry* entry) {
  entry->prev = *last;
  entry->next = nullptr;
  if (*last) (*last)->next = entry;
  else *first = entry;
  *last = entry;
}

void FreeEntries(FormFileEntry** first, FormFileEntry** last) {
  for (FormFileEntry* e = *first; e;) {
    FormFileEntry* next = e->next;
    LocalFree(e->path);
    LocalFree(e);
    e = next;
  }
  *first = *last = nullptr;
}

// Recognises paths that start with two backslashes; a network folder mapped to a drive letter does
// not count.
bool IsNetworkPath(LPCWSTR path) { return path[0] == u'\\' && path[1] == u'\\'; }

// Own and shared forms use the same value names, so the order in which the two lists are written
// matters.
void Name(DWORD number, WCHAR* name) { swprintf(name, 32, u"Form%d", number); }

// One value of the list's store, as text; FALSE when absent.
BOOL ReadText(const FormFileList* list, LPCWSTR name, LPWSTR text, DWORD chars) {
  // The buffer is zeroed and one character is held back from the registry read, so the text ends
  // properly even if the stored value has no terminator. In the INI file an empty value counts as
  // absent.
  memset(text, 0, chars * sizeof(WCHAR));
  if (list->kind == kFormStoreIni) {
    GetPrivateProfileStringW(list->section, name, u"", text, chars, list->iniPath);
    return text[0] != 0;
  }
  DWORD size = (chars - 1) * sizeof(WCHAR), type = 0;
  if (RegQueryValueExW(list->key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
    return FALSE;
  text[chars - 1] = 0;
  return TRUE;
}

// The INI branch always succeeds and gives 0 for a missing entry. The registry branch fails when
// the value is missing or not exactly the size of a DWORD.
BOOL ReadCount(const FormFileList* list, LPCWSTR name, DWORD* count) {
  if (list->kind == kFormStoreIni) {
    *count = static_cast<DWORD>(GetPrivateProfileIntW(list->section, name, 0, list->iniPath));
    return TRUE;
  }
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExW(list->key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      size != sizeof value)
    return FALSE;
  *count = value;
  return TRUE;
}

BOOL WriteText(const FormFileList* list, LPCWSTR name, LPCWSTR text) {
  if (list->kind == kFormStoreIni) {
    WritePrivateProfileStringW(list->section, name, text, list->iniPath);  // the result is not used
    return TRUE;
  }
  DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR));
  return RegSetValueExW(list->key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
}

BOOL WriteCount(const FormFileList* list, LPCWSTR name, DWORD count) {
  if (list->kind == kFormStoreIni) {
    WCHAR text[16];
    swprintf(text, 16, u"%u", count);
    // A null text removes the entry, so the count is then added anew.
    WritePrivateProfileStringW(list->section, name, nullptr, list->iniPath);
    WritePrivateProfileStringW(list->section, name, text, list->iniPath);
    return TRUE;
  }
  return RegSetValueExW(list->key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count) ==
         ERROR_SUCCESS;
}

void DeleteValue(const FormFileList* list, LPCWSTR name) {
  if (list->kind == kFormStoreIni)
    WritePrivateProfileStringW(list->section, name, nullptr, list->iniPath);
  else
    RegDeleteValueW(list->key, name);
}

}  // namespace

// Picks the store, then fills the list of own forms from it. In registry mode the key stays open
// inside the list for later saves until FreeFormFileList closes it.
FormFileList* LoadFormFileList(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName) {
  if (!printerName) return nullptr;
  auto* list = static_cast<FormFileList*>(LocalAlloc(LPTR, sizeof(FormFileList)));
  if (!list) return nullptr;
  if (FormStoreUsesIni()) {
    list->kind = kFormStoreIni;
    // A printer name that doesn't fit is refused instead of cut, since a shortened section name
    // would no longer be this printer's.
    if (!GetZvFormIniPath(list->iniPath, MAX_PATH) || wcslen(printerName) >= MAX_PATH) {
      LocalFree(list);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return nullptr;
    }
    lstrcpynW(list->section, printerName, MAX_PATH);
  } else {
    list->kind = kFormStoreRegistry;
    list->key = OpenStoreKey(company, driverName, printerName, nullptr, TRUE);
    if (!list->key) {
      LocalFree(list);
      return nullptr;
    }
  }
  DWORD count = 0;
  if (ReadCount(list, u"FormCount", &count)) {
    if (count > kMaxStoredForms) count = kMaxStoredForms;
    // The buffer has 521 characters, so the registry limit of 520 fits as well as the 260 of the
    // INI file.
    DWORD chars = list->kind == kFormStoreIni ? MAX_PATH : 2 * MAX_PATH;
    WCHAR path[2 * MAX_PATH + 1];
    for (DWORD n = 1; n <= count; ++n) {
      WCHAR name[32];
      Name(n, name);
      // A missing number is skipped and doesn't end the load. Network paths are skipped because
      // SaveFormFileList stores shared forms under the same numbers, and those from a network
      // folder would otherwise come back as own ones.
      if (!ReadText(list, name, path, chars) || !path[0] || IsNetworkPath(path)) continue;
      // Opens each file again, so forms that have vanished since the last save drop out of the
      // list here.
      AddFormFileEntry(list, path);
    }
  }
  return list;
}

void FreeFormFileList(FormFileList* list) {
  if (!list) return;
  FreeEntries(&list->first, &list->last);
  FreeEntries(&list->sharedFirst, &list->sharedLast);
  if (list->key) RegCloseKey(list->key);
  LocalFree(list);
}

FormFileEntry* GetFormFileListHead(const FormFileList* list) { return list ? list->first : nullptr; }
FormFileEntry* GetSharedFormFileListHead(const FormFileList* list) { return list ? list->sharedFirst : nullptr; }

// Changes the list in memory only; SaveFormFileList makes it lasting. The same path can be added
// twice.
FormFileEntry* AddFormFileEntry(FormFileList* list, LPCWSTR path) {
  if (!list || !path) return nullptr;
  FormFileEntry* entry = NewEntry(path, 0);
  if (entry) Append(&list->first, &list->last, entry);
  return entry;
}

FormFileEntry* AddSharedFormFileEntry(FormFileList* list, LPCWSTR path) {
  if (!list || !path) return nullptr;
  FormFileEntry* entry = NewEntry(path, 1);
  if (entry) Append(&list->sharedFirst, &list->sharedLast, entry);
  return entry;
}

// The entry must come from the list of own forms, because at either end it is that list's pointer
// that is moved. The form file and the stored value are left alone.
int RemoveFormFileEntry(FormFileList* list, FormFileEntry* entry) {
  if (!list || !entry) return 0;
  if (entry->prev) entry->prev->next = entry->next;
  else list->first = entry->next;
  if (entry->next) entry->next->prev = entry->prev;
  else list->last = entry->prev;
  LocalFree(entry->path);
  LocalFree(entry);
  return 1;
}

void ClearSharedFormFiles(FormFileList* list) {
  if (list) FreeEntries(&list->sharedFirst, &list->sharedLast);
}

// Replaces the shared list with the valid forms found in the folder and returns how many were
// added. An empty folder name returns before the old list is cleared, while a folder without
// matches leaves the list empty.
DWORD ScanFormFolder(FormFileList* list, LPCWSTR folder) {
  if (!list || !folder || !folder[0]) return 0;
  ClearSharedFormFiles(list);
  std::u16string base = folder;
  if (base.back() != u'\\') base += u'\\';
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((base + u"*.QFM").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  DWORD added = 0;
  do {
    // In a do loop this jumps to the condition, so FindNextFileW still moves on.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::u16string path = base + data.cFileName;
    bool own = false;
    // A form already in the user's own list is not listed a second time as shared. Paths are
    // compared without regard to case.
    for (FormFileEntry* e = list->first; e && !own; e = e->next) own = _wcsicmp(e->path, path.c_str()) == 0;
    if (!own && AddSharedFormFileEntry(list, path.c_str())) ++added;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return added;
}

// Writes over Form1 onward, so the own forms have to be written again afterwards, as
// SaveFormFileList does. A result of 0 stands for a failure as well as for an empty list.
DWORD SaveSharedFormFileList(FormFileList* list) {
  if (!list) return 0;
  DWORD n = 0;
  for (FormFileEntry* e = list->sharedFirst; e; e = e->next) {
    WCHAR name[32];
    Name(++n, name);
    if (!WriteText(list, name, e->path)) return 0;
  }
  if (list->kind == kFormStoreIni) {
    WriteCount(list, u"SharedFormCount", n);
    return n;
  }
  return WriteCount(list, u"SharedFormCount", n) ? n : 0;
}

// Shared forms take the first numbers and own forms follow. With 2 shared, 3 own and a previous
// count of 7, Form1 and Form2 are shared, Form3 to Form5 are own, FormCount becomes 5, and Form6
// and Form7 are deleted.
int SaveFormFileList(FormFileList* list) {
  if (!list) return 0;
  DWORD previous = 0;
  // Must be read before the new count replaces it, as it tells how far old values reach.
  if (!ReadCount(list, u"FormCount", &previous)) previous = 0;
  // Keeps a damaged count from driving the delete loop through a huge range.
  if (previous > kMaxStoredForms) previous = kMaxStoredForms;
  DWORD shared = 0;
  for (FormFileEntry* e = list->sharedFirst; e; e = e->next) ++shared;
  if (SaveSharedFormFileList(list) != shared) return 0;
  DWORD n = shared;
  for (FormFileEntry* e = list->first; e; e = e->next) {
    WCHAR name[32];
    Name(++n, name);
    if (!WriteText(list, name, e->path)) return 0;
  }
  if (!WriteCount(list, u"FormCount", n)) return 0;
  for (DWORD k = n + 1; k <= previous; ++k) {
    WCHAR name[32];
    Name(k, name);
    DeleteValue(list, name);
  }
  return 1;
}
