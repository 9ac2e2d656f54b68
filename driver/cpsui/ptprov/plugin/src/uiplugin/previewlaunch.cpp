#include "previewlaunch.h"

#include <cstring>

#include "pluginmodule.h"
#include "shlwapi.h"
#include "winenv.h"
#include "winfile.h"
#include "winprocess.h"
#include "winreg.h"
#include "wintime.h"
#include "winuser.h"
#include "wstr.h"

namespace {

constexpr size_t kLineChars = 259;       // each line is cut to this
constexpr size_t kFileChars = 4159;      // the whole text at most
constexpr DWORD kPathChars = 260;
constexpr int kTempNameAttempts = 16;    // new names tried when one is taken

// The driver's files the preview reads, by a part of their names, in the file's line order.
struct PreviewFile {
  const char16_t* key;
  const char16_t* namePart;
};
constexpr PreviewFile kPreviewFiles[] = {
    {u"XPS_LOCALIZE", u"L.QVX"}, {u"XPS_CAPABILITIES", u"D.QVX"}, {u"XPS_DEVOPTIONS", u"O.QVX"},
    {u"XPS_CST", u"C.QVX"},      {u"XPS_VERSION", u"_.QVX"},       {u"XPS_HELP", u"P.chm"},
    {u"XPS_PRVDRIVERIF", u"QXVJVLNK.dll"}};
constexpr size_t kPreviewFileCount = sizeof kPreviewFiles / sizeof kPreviewFiles[0];

// The .NET versions that carry the preview, in the order they are looked for.
constexpr const char16_t* kNetVersions[] = {u"v3.0", u"v3.5"};

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

std::u16string Line(const char16_t* key, const std::u16string& value) {
  std::u16string line = std::u16string(key) + u"=" + value;
  if (line.size() > kLineChars) line.resize(kLineChars);
  return line;
}

// The printer part of a job's printer name: after the last backslash of a connection's name.
std::u16string PrinterPart(LPCWSTR name) {
  std::u16string text = Text(name);
  if (text.empty() || text[0] != u'\\') return text;
  return text.substr(text.rfind(u'\\') + 1);
}

// The first dependent file whose name contains `part` (letter case as given); empty when none.
std::u16string DependentFile(LPCWSTR files, const char16_t* part) {
  for (LPCWSTR f = files; f && *f; f += wcslen(f) + 1)
    if (std::u16string(f).find(part) != std::u16string::npos) return f;
  return {};
}

// The file name and extension of a path.
std::u16string FileNameOf(const std::u16string& path) {
  if (path.empty()) return {};
  WCHAR name[kPathChars] = {}, ext[kPathChars] = {};
  _wsplitpath_s(path.c_str(), nullptr, 0, nullptr, 0, name, kPathChars, ext, kPathChars);
  return std::u16string(name) + ext;
}

// Drive and folder of the plug-in's own module.
bool ModuleFolder(std::u16string* folder) {
  WCHAR self[kPathChars + 1] = {};
  DWORD n = GetModuleFileNameW(Plugin().instance, self, kPathChars + 1);
  if (n == 0 || n > kPathChars) return false;
  WCHAR drive[kPathChars] = {}, dir[kPathChars] = {};
  _wsplitpath_s(self, drive, kPathChars, dir, kPathChars, nullptr, 0, nullptr, 0);
  *folder = std::u16string(drive) + dir;
  return true;
}

// The printer driver's description (level 3); empty when it cannot be read.
std::vector<BYTE> DriverInfo(HANDLE printer) {
  DWORD needed = 0;
  if (GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      !needed)
    return {};
  std::vector<BYTE> info(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed)) return {};
  return info;
}
LPCWSTR DependentFiles(const std::vector<BYTE>& info) {
  return info.empty() ? nullptr : reinterpret_cast<const DRIVER_INFO_3W*>(info.data())->pDependentFiles;
}

// Creates a new file of a fresh name in the temporary folder, never one that is there already
// (another program's file of that name is neither replaced nor written through).
HANDLE CreateLaunchFile(LPWSTR path, DWORD size) {
  WCHAR folder[kPathChars] = {};
  DWORD n = ExpandEnvironmentStringsW(u"%TEMP%", folder, kPathChars);
  if (n == 0 || n > kPathChars || std::u16string(folder).find(u'%') != std::u16string::npos) return INVALID_HANDLE_VALUE;
  const UINT seed = (UINT)GetTickCount() ^ ((UINT)GetCurrentProcessId() << 8);
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    WCHAR name[kPathChars] = {};
    UINT unique = (seed + (UINT)attempt * 7919u) & 0xFFFFu;
    if (!unique) unique = 1;
    if (!GetTempFileNameW(folder, u"qxv", unique, name) || wcslen(name) >= size || wcslen(name) > kLineChars)
      return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      lstrcpynW(path, name, (int)size);
      return file;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

BOOL IsNetFrameworkInstalled() {
  for (const char16_t* version : kNetVersions) {
    HKEY setup = nullptr, key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP", 0, KEY_READ, &setup) !=
        ERROR_SUCCESS)
      return FALSE;
    DWORD install = 0, type = 0, bytes = sizeof install;
    bool installed = false;
    if (RegOpenKeyExW(setup, version, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      installed = RegQueryValueExW(key, u"Install", nullptr, &type, reinterpret_cast<BYTE*>(&install), &bytes) ==
                      ERROR_SUCCESS &&
                  bytes == sizeof install && install == 1;
      RegCloseKey(key);
    }
    RegCloseKey(setup);
    if (installed) return TRUE;
  }
  return FALSE;
}

std::vector<std::u16string> PreviewLaunchLines(const JOB_INFO_2W* job, const PRINTER_INFO_2W* printerInfo,
                                               const std::u16string& moduleFolder, LPCWSTR dependentFiles) {
  const std::u16string jobPrinter = Text(job->pPrinterName);
  const std::u16string printer = PrinterPart(job->pPrinterName);
  const std::u16string id = Utf8ToUtf16(std::to_string((long)job->JobId));
  const bool hasServer = printerInfo && printerInfo->pServerName;
  const std::u16string server = hasServer ? Text(printerInfo->pServerName) : std::u16string();
  const std::u16string ownName = printerInfo ? Text(printerInfo->pPrinterName) : std::u16string();
  const bool localQueue = !(jobPrinter.size() > 0 && jobPrinter[0] == u'\\') &&
                          !(jobPrinter.size() > 1 && jobPrinter[1] == u'\\');
  const bool pipeServer = localQueue && ownName.rfind(u"\\\\", 0) == 0;

  std::vector<std::u16string> lines;
  lines.push_back(Line(u"XPS_JOB_ID", id));
  lines.push_back(Line(u"XPS_PIPE_NAME", printer + id));
  if (hasServer && pipeServer) lines.push_back(Line(u"XPS_PIPE_SERVER_NAME", server));
  lines.push_back(Line(u"XPS_JOB_NAME", Text(job->pDocument)));
  lines.push_back(Line(u"XPS_PRINTER_NAME", printer));
  if (hasServer) lines.push_back(Line(u"XPS_SERVER_NAME", server));
  // The files are taken to lie beside the plug-in, whatever folder the list names.
  std::u16string found[kPreviewFileCount];
  for (size_t i = 0; i < kPreviewFileCount; ++i) found[i] = DependentFile(dependentFiles, kPreviewFiles[i].namePart);
  for (size_t i = 0; i < kPreviewFileCount; ++i)
    lines.push_back(Line(kPreviewFiles[i].key, moduleFolder + FileNameOf(found[i])));
  return lines;
}

BOOL WritePreviewLaunchFile(LPWSTR path, DWORD size, const JOB_INFO_2W* job, const PRINTER_INFO_2W* printerInfo,
                            HANDLE printer) {
  if (!path || !size || !job) return FALSE;
  path[0] = 0;
  std::u16string folder;
  if (!ModuleFolder(&folder)) return FALSE;
  const std::vector<BYTE> driver = DriverInfo(printer);
  std::u16string text;
  for (const std::u16string& line : PreviewLaunchLines(job, printerInfo, folder, DependentFiles(driver))) {
    if (!text.empty()) text += u'\n';
    text += line;
  }
  if (text.size() > kFileChars) text.resize(kFileChars);
  HANDLE file = CreateLaunchFile(path, size);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  // UTF-16 little-endian without a byte-order mark.
  std::vector<BYTE> bytes;
  for (char16_t c : text) {
    bytes.push_back((BYTE)(c & 0xFF));
    bytes.push_back((BYTE)(c >> 8));
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

void StartPreviewApplication(LPCWSTR launchFile, const JOB_INFO_2W*, HANDLE printer) {
  const std::vector<BYTE> driver = DriverInfo(printer);
  const std::u16string program = DependentFile(DependentFiles(driver), u"QXVJOBVW.exe");
  std::u16string folder;
  if (program.empty() || !launchFile || !ModuleFolder(&folder)) return;
  const std::u16string programPath = folder + FileNameOf(program);
  const std::u16string file = launchFile;
  // A quote in either path would end its quoted argument early and let the rest of the path
  // become arguments of its own: such a path is not started.
  if (programPath.size() > kPathChars || programPath.find(u'"') != std::u16string::npos ||
      file.find(u'"') != std::u16string::npos)
    return;
  std::u16string command = u"\"" + programPath + u"\" \"" + file + u"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNA;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                      CREATE_BREAKAWAY_FROM_JOB | CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP |
                          CREATE_NEW_CONSOLE,
                      nullptr, nullptr, &startup, &process))
    return;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

void LaunchPreview(HANDLE printer, const JOB_INFO_2W* job) {
  if (!job) return;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (!needed) return;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 2, info.data(), needed, &needed)) return;
  WCHAR path[kPathChars] = {};
  if (WritePreviewLaunchFile(path, kPathChars, job, reinterpret_cast<const PRINTER_INFO_2W*>(info.data()), printer))
    StartPreviewApplication(path, job, printer);
}
