// Help, the download-manager program, shell-open, folder probes and system queries.
#include "dlgsystem.h"

#include <string>

#include <cstring>

#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "exportdecl.h"
#include "htmlhelp.h"
#include "modules.h"
#include "printeraddress.h"
#include "shellapi.h"
#include "userregistry.h"
#include "winfile.h"
#include "winnls.h"
#include "winprocess.h"
#include "winreg.h"
#include "winversion.h"
#include "wstr.h"

namespace {

// Carries the dialogs' dealings with the system: showing help, finding and starting the download
// manager, opening files and web addresses, probing folders and looking up the printer's address.
// g_dlFileName is shared state that SetDLManagerFileName fills and each download-manager lookup
// reads again, so a name set later takes effect at the next lookup. The lookup turns that name
// into a path through the registry, and both the installed check and the start go through it.
// CheckServerFormFolder stores its probe result in the DevOption, and the readable and writable
// queries read only that stored state without touching the disk.
CHAR g_dlFileName[256];

// The own module's path with its file part (after the last "\" or "/") replaced by `name`.
void ModuleSibling(LPCWSTR name, LPWSTR buffer, int length) {
  if (!buffer || length <= 0) return;
  buffer[0] = 0;
  WCHAR path[MAX_PATH] = {};
  // The path starts zeroed, so if this call fails it stays empty and the result is the bare name.
  GetModuleFileNameW(GetOwnModuleInst(), path, MAX_PATH);
  // For "C:\drv\x.dll" the last separator is at index 6, so cut becomes 7 and "C:\drv\" is kept.
  int cut = 0;
  for (int i = 0; path[i]; ++i)
    if (path[i] == u'\\' || path[i] == u'/') cut = i + 1;
  path[cut] = 0;
  lstrcpynW(buffer, path, length);
  int used = lstrlenW(buffer);
  if (used < length - 1) lstrcpynW(buffer + used, name, length - used);
}

void DLManagerName(LPWSTR name, int length) {
  name[0] = 0;
  // The source holds at most 255 bytes and a terminator, so its wide form fits the 256 characters
  // both callers provide.
  if (g_dlFileName[0]) MultiByteToWideChar(CP_ACP, 0, g_dlFileName, -1, name, length);
  name[length - 1] = 0;
  // Reached with an empty name when none was set or the conversion produced nothing; the default
  // program name then applies.
  if (!name[0]) lstrcpynW(name, u"QXVTRANS.EXE", length);
}

}  // namespace

int IsVistaOrLater() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return 0;
  // XP reports 5.1 and gives 0, Vista reports 6.0 and gives 1. A failed query above counts as the
  // older system.
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 5 ? 1 : 0;
}

int FileExists(LPCWSTR path) {
  if (!path || !path[0]) return 0;
  // The file is really opened for reading, so a folder, a file without read access or one that
  // another process holds open for writing gives 0 as well.
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

// The return value tells the help format: 0 for the .HLP file, 1 for the .CHM file. The .HLP file
// is chosen only before Vista and only if it can be opened; the .CHM path is returned without a
// check that it exists.
int GetHelpFilePath(LPWSTR buffer, int length) {
  if (!IsVistaOrLater()) {
    ModuleSibling(u"QXVDRVR_.HLP", buffer, length);
    if (FileExists(buffer)) return 0;
  }
  ModuleSibling(u"QXVDRVR_.CHM", buffer, length);
  return 1;
}

void ShowDriverHelp(HWND window, UINT command, ULONG_PTR data) {
  WCHAR path[MAX_PATH];
  if (GetHelpFilePath(path, MAX_PATH) == 1) {
    // HTML Help gets context numbers only. The HELP_WM_HELP and HELP_CONTEXTMENU commands from
    // AnswerHelpMessage carry a table of pairs instead, so with a .CHM file they display nothing.
    if (command == HELP_CONTEXT || command == HH_HELP_CONTEXT) HtmlHelpW(window, path, HH_HELP_CONTEXT, data);
    return;
  }
  DWORD pos = GetMessagePos();
  // The position of the last message is hit-tested, and a point on the title bar ends the request
  // before WinHelp is called.
  if (DefDlgProcW(window, WM_NCHITTEST, reinterpret_cast<WPARAM>(window), static_cast<LPARAM>(pos)) == HTCAPTION)
    return;
  WinHelpW(window, path, command, data);
}

BOOL AnswerHelpMessage(UINT message, WPARAM wParam, LPARAM lParam, const DWORD* helpPairs) {
  const auto data = reinterpret_cast<ULONG_PTR>(helpPairs);
  if (message == WM_HELP) {
    if (const auto* info = reinterpret_cast<const HELPINFO*>(lParam))
      ShowDriverHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, data);
    // The message counts as answered even when lParam is null and no help was requested.
    return TRUE;
  }
  if (message != WM_CONTEXTMENU) return FALSE;
  ShowDriverHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, data);
  return TRUE;
}

// A null name clears the stored one, which brings back the default in DLManagerName. Longer names
// are cut to 255 bytes.
void SetDLManagerFileName(LPCSTR name) { lstrcpynA(g_dlFileName, name ? name : "", 256); }

// Separators, colons, quotes and control characters are refused, as are "." and "..", so a name
// that passes is a single path component: "a.exe" passes, "sub\a.exe" does not.
int IsPlainProgramName(LPCWSTR name) {
  if (!name || !name[0]) return 0;
  if (lstrcmpW(name, u".") == 0 || lstrcmpW(name, u"..") == 0) return 0;
  for (LPCWSTR p = name; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':' || *p == u'"' || *p < 0x20) return 0;
  return 1;
}

void GetDLManagerPath(LPWSTR buffer, int length) {
  if (!buffer || length <= 0) return;
  // Early returns leave this empty string, which IsInstalledDLManager takes as "not installed".
  std::memset(buffer, 0, length * sizeof(WCHAR));
  WCHAR name[256];
  DLManagerName(name, 256);
  WCHAR keyPath[512];
  if (FAILED(StringCchPrintfW(keyPath, 512, u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\%s", name)))
    return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  // One character is held back because a registry string may be stored without a terminator; for a
  // length of 520 the query may write 519 characters.
  DWORD type = 0, size = static_cast<DWORD>(length - 1) * sizeof(WCHAR);
  if (RegQueryValueExW(key, u"Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS) {
    buffer[length - 1] = 0;
    int used = lstrlenW(buffer);
    // A folder stored as "C:\QX" becomes "C:\QX\" before the program name is appended; one that
    // already ends in a backslash is left alone.
    if (used > 0 && buffer[used - 1] != u'\\' && used < length - 1) lstrcatW(buffer, u"\\");
    used = lstrlenW(buffer);
    if (used < length - 1) lstrcpynW(buffer + used, name, length - used);
  } else {
    buffer[0] = 0;
  }
  RegCloseKey(key);
}

extern "C" QXVUIPRC_EXPORT int IsInstalledDLManager() {
  WCHAR path[520];
  GetDLManagerPath(path, 520);
  if (!path[0]) return 0;
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW(path, &found);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FindClose(h);
  return 1;
}

int StartDLManager() {
  // The program is started only when the data file names a plain program file and the App
  // Paths entry leads to an existing file; the path is the program itself and its only argument
  // (argv[0]), so nothing in it is ever read as further arguments or by a shell.
  WCHAR name[256];
  DLManagerName(name, 256);
  if (!IsPlainProgramName(name) || !IsInstalledDLManager()) return 0;
  WCHAR path[520];
  GetDLManagerPath(path, 520);
  // A quote inside the path would end the quoted argument built below too early.
  if (!FileExists(path) || wcschr(path, u'"')) return 0;
  WCHAR commandLine[524];
  // At most 519 path characters, two quotes and the terminator make 522, which fits in 524.
  if (FAILED(StringCchPrintfW(commandLine, 524, u"\"%s\"", path))) return 0;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write to its command line, so it needs this local array and not a literal.
  if (!CreateProcessW(path, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
  // Closing both handles does not end the program; the result 1 means it was started, not that it
  // has finished.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 1;
}

// The host is given by its length and needs no terminator there, so callers can point into a
// longer address.
int IsPrinterWebHost(LPCWSTR host, int length) {
  if (!host || length <= 0) return 0;
  if (host[0] == u'[') {
    // An IPv6 literal: hexadecimal digits, ':' and '.' (an embedded IPv4 part) in brackets.
    if (length < 4 || host[length - 1] != u']') return 0;
    int colons = 0;
    for (int i = 1; i < length - 1; ++i) {
      const char16_t c = host[i];
      const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
      if (c == u':') ++colons;
      else if (!hex && c != u'.') return 0;
    }
    // "[::1]" has two colons and passes, while "[1:2]" has one and fails.
    return colons >= 2 ? 1 : 0;
  }
  // An IPv4 literal or a host name: letters, digits, '-' and '.', no empty label.
  if (host[0] == u'.' || host[length - 1] == u'.') return 0;
  for (int i = 0; i < length; ++i) {
    const char16_t c = host[i];
    const bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' ||
                    c == u'.';
    // The last character is already known not to be '.', so host[i + 1] stays within the length.
    if (!ok || (c == u'.' && host[i + 1] == u'.')) return 0;
  }
  return 1;
}

int ShellOpenFile(HWND owner, LPCWSTR file) {
  if (!file) return 0;
  // A printer's web page: "http://HOST/" with a host of the plain forms only.
  static const char16_t kHttp[] = u"http://";
  if (std::char_traits<char16_t>::compare(file, kHttp, 7) == 0) {
    const int length = lstrlenW(file);
    if (length < 9 || file[length - 1] != u'/' || !IsPrinterWebHost(file + 7, length - 8)) return 0;
    HINSTANCE r = ShellExecuteW(owner, u"open", file, nullptr, nullptr, SW_SHOW);
    // ShellExecuteW reports success by a value above 32; smaller values are error codes.
    return reinterpret_cast<INT_PTR>(r) > 32 ? 1 : 0;
  }
  // Otherwise only an existing file named by an absolute path is handed to its program.
  bool absolute = (file[0] && file[1] == u':' && (file[2] == u'\\' || file[2] == u'/')) ||
                  (file[0] == u'\\' && file[1] == u'\\') || file[0] == u'/';
  if (!absolute || !FileExists(file)) return 0;
  HINSTANCE r = ShellExecuteW(owner, u"open", file, nullptr, nullptr, SW_SHOW);
  return reinterpret_cast<INT_PTR>(r) > 32 ? 1 : 0;
}

int ShellOpenWebAddress(HWND owner, LPCWSTR address) {
  if (!address) return 0;
  int rest = 0;
  for (const char16_t* scheme : {u"http://", u"https://"}) {
    const int length = lstrlenW(scheme);
    // The scheme is matched without regard to case here, unlike in ShellOpenFile.
    if (_wcsnicmp(address, scheme, static_cast<size_t>(length)) == 0) {
      rest = length;
      break;
    }
  }
  if (!rest) return 0;
  int host = 0;
  for (const WCHAR* p = address + rest; *p && *p != u'/' && *p != u'?' && *p != u'#'; ++p) ++host;
  if (!IsPrinterWebHost(address + rest, host)) return 0;
  for (const WCHAR* p = address + rest + host; *p; ++p)
    if (*p <= u' ' || *p == 0x7F || *p == u'"' || *p == u'\'' || *p == u'<' || *p == u'>' || *p == u'\\') return 0;
  HINSTANCE r = ShellExecuteW(owner, u"open", address, nullptr, nullptr, SW_SHOW);
  return reinterpret_cast<INT_PTR>(r) > 32 ? 1 : 0;
}

// The output size isn't passed, so the caller must leave room for the folder, one backslash, the
// name and the terminator.
void JoinPath(LPWSTR out, LPCWSTR folder, LPCWSTR name) {
  if (!out || !folder || !name) return;
  lstrcpyW(out, folder);
  int length = lstrlenW(out);
  if (length >= 2 && out[length - 1] != u'\\') lstrcatW(out, u"\\");
  lstrcatW(out, name);
}

int FolderHasEntries(LPCWSTR folder) {
  if (!folder || !folder[0]) return 0;
  WCHAR pattern[MAX_PATH + 8];
  if (lstrlenW(folder) > MAX_PATH) return 0;
  JoinPath(pattern, folder, u"*.*");
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW(pattern, &found);
  // A listing of an ordinary folder includes ".", so even an empty one gives 1; in effect this
  // asks whether the folder can be listed.
  if (h != INVALID_HANDLE_VALUE) {
    FindClose(h);
    return 1;
  }
  // Access denied still counts as 1, since only the listing was refused.
  return GetLastError() == ERROR_ACCESS_DENIED ? 1 : 0;
}

int IsFolderWritable(LPCWSTR folder) {
  if (!folder || !folder[0] || lstrlenW(folder) > MAX_PATH) return 0;
  WCHAR probe[MAX_PATH + 16];
  JoinPath(probe, folder, u"~wr@tst~.tmp");
  // Creating a file tests the actual rights, and the delete-on-close flag removes the probe again
  // at CloseHandle.
  HANDLE h = CreateFileW(probe, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

int IsServerFormFolderEnabled(const DevOption* dev) {
  const FeatureRecord* rec = DialogRecord();
  return dev && rec && rec->Overlay_Shared == 1 && dev->nUseServerForm ? 1 : 0;
}
// The state is 0, 1 or 17 as CheckServerFormFolder sets it. 17 is 16 + 1, so its low bit makes a
// writable folder count as readable too.
int IsServerFormFolderReadable(const DevOption* dev) { return dev && (dev->nServerFormFolderState & 1) ? 1 : 0; }
int IsServerFormFolderWritable(const DevOption* dev) { return dev && dev->nServerFormFolderState == 17 ? 1 : 0; }

void CheckServerFormFolder(DevOption* dev) {
  if (!dev) return;
  // The old result is cleared first, so a disabled or empty folder setting ends with state 0.
  dev->nServerFormFolderState = 0;
  WCHAR folder[261];
  lstrcpynW(folder, dev->szServerFormFolder, 261);
  if (!IsServerFormFolderEnabled(dev) || !folder[0]) return;
  HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  // Writing is tried first because 17 covers reading too; the listing is needed only when the
  // probe file can't be created.
  if (IsFolderWritable(folder))
    dev->nServerFormFolderState = 17;
  else if (FolderHasEntries(folder))
    dev->nServerFormFolderState = 1;
  SetCursor(old);
}

// Mode 0 looks the address up from the printer and clears the text on failure, mode 2 takes the
// typed address, and other modes leave the text as it was.
void GetPrinterAddressA(void*, HANDLE printer, const DevOption* dev, LPSTR text, int length) {
  if (!dev || !text || length <= 0) return;
  CHAR found[64] = {};
  if (dev->byDestCustomize == 0) {
    WCHAR name[260] = {};
    DWORD got = 0;
    if (!GetPrinterNameOfHandle(printer, name, 260) || !GetPrinterIPAddressByName(name, found, 64, &got)) {
      std::memset(text, 0, length);
      return;
    }
  } else if (dev->byDestCustomize == 2) {
    WCHAR typed[65];
    lstrcpynW(typed, dev->szDestAddress, 65);
    WideCharToMultiByte(CP_ACP, 0, typed, -1, found, 64, nullptr, nullptr);
    found[63] = 0;
  } else {
    return;
  }
  lstrcpynA(text, found, length);
}

void LoadPrinterAddressA(void*, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return;
  GetPrinterAddressA(nullptr, GetSheetPrinterHandle(context), GetDevOption(context), ui->szPrinterAddress,
                     sizeof ui->szPrinterAddress);
}

// The high bit of the key state means "down" and makes the SHORT negative. GetKeyState follows the
// messages this thread has already taken from its queue, not the key at this instant.
int IsKeyDown(int virtualKey) { return GetKeyState(virtualKey) < 0 ? 1 : 0; }
int IsEnterKeyDown() { return IsKeyDown(VK_RETURN); }
