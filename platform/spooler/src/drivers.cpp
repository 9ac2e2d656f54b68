// Printer drivers, print processors and the folders they live in.
#include "spoolimpl.h"

#include "qxvroot.h"
#include "winbase.h"
#include "winreg.h"
#include "wstr.h"

#include <filesystem>

using namespace qxvspl;
namespace fs = std::filesystem;

namespace {

// Registers printer drivers and print processors in the machine's store and answers queries about
// them and their folders. Adding a driver first brings its files into the driver folder, then
// writes one key holding their bare names; a query starts from a printer handle, follows the
// printer's record to that key, and joins folder and names while filling the caller's buffer.
// Changes require an administrator. Calls that take a server name accept this machine alone, and
// Windows x64 is the one environment known.
struct DriverRec {
  DWORD version = 3;
  // The file fields hold bare names, without a folder; FullPath adds the folder when the record is
  // handed out.
  std::u16string name, driverFile, dataFile, configFile, helpFile, monitor, datatype;
  std::vector<std::u16string> dependents;
};

// Driver files live in the "3" sub-folder of the driver directory.
std::u16string DriverFileFolder() { return DriverDirectory() + u"\\3"; }

// A driver file's path in the folder of driver files (asked once per call: finding the folder
// checks that it is there).
std::u16string FullPath(const std::u16string& folder, const std::u16string& file) {
  // An empty name stays empty, so a driver without a help file does not report the folder itself
  // as its help file.
  return file.empty() ? file : folder + u"\\" + file;
}

DWORD FindDriver(sqlite3* db, const std::u16string& name, int64_t* key) {
  if (name.empty()) return ERROR_UNKNOWN_PRINTER_DRIVER;
  std::vector<std::u16string> parts;
  // The name must make exactly one key level. A name that splits into several could otherwise
  // reach a key below some driver's own.
  if (qxvreg::SplitPath(name, &parts) || parts.size() != 1) return ERROR_UNKNOWN_PRINTER_DRIVER;
  int64_t drivers;
  if (qxvreg::FindKey(db, qxvreg::kMachineRoot, kDriversKey, &drivers)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  DWORD e = qxvreg::FindKey(db, drivers, parts, key);
  // Only a missing key is turned into an unknown driver; other store errors are passed on, so
  // callers can tell the two apart.
  return e == ERROR_FILE_NOT_FOUND ? ERROR_UNKNOWN_PRINTER_DRIVER : e;
}

DriverRec LoadDriver(sqlite3* db, int64_t key) {
  using namespace qxvreg;
  DriverRec d;
  // The name is taken from the key itself, so callers get the spelling under which the driver was
  // registered and not the one in the printer's record.
  KeyInfo(db, key, &d.name, nullptr);
  d.version = GetDword(db, key, u"Version", 3);
  d.driverFile = GetString(db, key, u"Driver");
  d.dataFile = GetString(db, key, u"Data File");
  d.configFile = GetString(db, key, u"Configuration File");
  d.helpFile = GetString(db, key, u"Help File");
  d.monitor = GetString(db, key, u"Monitor");
  d.datatype = GetString(db, key, u"Datatype");
  d.dependents = GetMultiString(db, key, u"Dependent Files");
  return d;
}

// Brings a driver file into the driver folder: a path is copied in, a bare name must be there
// already. Gives the file's bare name.
DWORD PlaceFile(LPCWSTR given, bool required, std::u16string* placed) {
  // Cleared first, so an optional file that was not given succeeds and leaves an empty name.
  placed->clear();
  if (!given || !*given) return required ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  std::u16string g = given;
  // Either kind of slash ends the folder part: C:\tmp\drv.dll gives drv.dll. Whether a slash was
  // found at all also decides below between copying a file in and expecting it to be there.
  size_t cut = g.find_last_of(u"\\/");
  std::u16string base = cut == std::u16string::npos ? g : g.substr(cut + 1);
  // A path ending in a slash leaves nothing for the name, and the dot names would mean the folder
  // itself or its parent.
  if (base.empty() || base == u"." || base == u"..") return ERROR_INVALID_PARAMETER;
  fs::path target = QxvHostPath((DriverFileFolder() + u"\\" + base).c_str());
  std::error_code ec;
  if (cut != std::u16string::npos) {
    fs::path source = QxvHostPath(given);
    if (!fs::is_regular_file(source, ec)) return ERROR_FILE_NOT_FOUND;
    // The result is not tested here; if the folder could not be made, the copy below fails and
    // reports it.
    fs::create_directories(target.parent_path(), ec);
    // A caller may name the file that already lies in the driver folder, and then there is nothing
    // to copy. When the target does not exist yet, equivalent returns false with an error set, so
    // a first installation goes on to copy.
    if (!fs::equivalent(source, target, ec)) {
      // Copied beside the target and renamed over it: a process that has the old file loaded or
      // mapped keeps reading the old file's pages instead of a file cut and rewritten under it.
      fs::path partial = target;
      // The partial file sits in the target's own folder, which keeps the rename within one file
      // system, where it replaces the old name in a single step.
      partial += ".qxvcopy";
      fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);
      if (!ec) fs::rename(partial, target, ec);
      if (ec) {
        // The clean-up has its own error variable; whatever it meets, the caller is told that the
        // file could not be made.
        std::error_code ignored;
        fs::remove(partial, ignored);
        return ERROR_CANNOT_MAKE;
      }
    }
  } else if (!fs::is_regular_file(target, ec)) {
    return ERROR_FILE_NOT_FOUND;
  }
  *placed = base;
  return ERROR_SUCCESS;
}

BOOL CopyDirectory(const std::u16string& dir, DWORD Level, LPBYTE out, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  // Bytes, not characters, with the terminator included: C:\Windows\System32\spool\drivers\x64 has
  // 37 characters, so 76 bytes are needed. The size is stored before the buffer is tested, so a
  // first call with no buffer learns how much to allocate.
  DWORD need = (DWORD)((dir.size() + 1) * sizeof(WCHAR));
  *pcbNeeded = need;
  if (!out || cbBuf < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(out, dir.c_str(), need);
  return TRUE;
}

// The machine's name must come with its two leading backslashes; the bare name is refused. Null
// and empty both mean the local machine.
bool LocalServer(LPWSTR pName) { return !pName || !*pName || _wcsicmp(pName, (u"\\\\" + Utf8ToUtf16(HostName())).c_str()) == 0; }

}  // namespace

namespace qxvspl {

bool DriverExists(sqlite3* db, const std::u16string& name) {
  int64_t key;
  // A store error also counts as the driver not existing.
  return FindDriver(db, name, &key) == ERROR_SUCCESS;
}

bool ProcessorExists(sqlite3* db, const std::u16string& name) {
  // The default processor is built in and exists without a key in the store.
  if (_wcsicmp(name.c_str(), kDefaultProcessor) == 0) return true;
  std::vector<std::u16string> parts;
  if (name.empty() || qxvreg::SplitPath(name, &parts) || parts.size() != 1) return false;
  int64_t procs, key;
  return qxvreg::FindKey(db, qxvreg::kMachineRoot, kProcessorsKey, &procs) == ERROR_SUCCESS &&
         qxvreg::FindKey(db, procs, parts, &key) == ERROR_SUCCESS;
}

}  // namespace qxvspl

// Checks run from the arguments to the caller's rights, then files are placed and the key is
// written last. A file that cannot be placed therefore ends the call before the store is touched.
BOOL AddPrinterDriverExW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags) {
  if (!LocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (Level != 2 && Level != 3) return Fail(ERROR_INVALID_LEVEL);
  if (!pDriverInfo) return Fail(ERROR_INVALID_PARAMETER);
  if (!QxvThreadIdentity().administrator) return Fail(ERROR_ACCESS_DENIED);
  const DRIVER_INFO_3W* in = (const DRIVER_INFO_3W*)pDriverInfo;  // level 2 is its leading part
  if (!in->pName || !*in->pName) return Fail(ERROR_INVALID_PARAMETER);
  if (!KnownEnvironment(in->pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  // Zero is accepted as well, but the key is written with version 3 in both cases.
  if (in->cVersion != 3 && in->cVersion != 0) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<std::u16string> nameParts;
  if (qxvreg::SplitPath(in->pName, &nameParts) || nameParts.size() != 1) return Fail(ERROR_INVALID_NAME);
  DriverRec d;
  d.name = in->pName;
  // In force until the function returns, so it covers the file copies and the store write alike.
  QxvProcessFileIdentityScope asSpooler;
  if (DWORD e = PlaceFile(in->pDriverPath, true, &d.driverFile)) return Fail(e);
  if (DWORD e = PlaceFile(in->pDataFile, true, &d.dataFile)) return Fail(e);
  if (DWORD e = PlaceFile(in->pConfigFile, true, &d.configFile)) return Fail(e);
  // A level 2 structure ends before these fields, so reading them for that level would run past
  // what the caller passed.
  if (Level == 3) {
    if (DWORD e = PlaceFile(in->pHelpFile, false, &d.helpFile)) return Fail(e);
    // The list is a run of strings closed by an empty one. For a.dll followed by b.dll, the
    // pointer moves 5 + 1 characters to the second name, then 6 more to the empty string that
    // stops the loop. A null list adds nothing.
    for (LPCWSTR p = in->pDependentFiles; p && *p; p += wcslen(p) + 1) {
      std::u16string placed;
      if (DWORD e = PlaceFile(p, true, &placed)) return Fail(e);
      d.dependents.push_back(placed);
    }
    d.monitor = in->pMonitorName ? in->pMonitorName : u"";
    d.datatype = in->pDefaultDataType ? in->pDefaultDataType : u"";
  }
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    using namespace qxvreg;
    int64_t drivers, key;
    if (DWORD f = EnsureKey(db, kMachineRoot, kDriversKey, &drivers)) return f;
    if (DWORD f = EnsureKey(db, drivers, nameParts, &key)) return f;
    // These value names must match the ones LoadDriver reads; a name changed in one place alone
    // would read back as missing.
    const std::pair<const char16_t*, const std::u16string*> texts[] = {
        {u"Driver", &d.driverFile},   {u"Data File", &d.dataFile}, {u"Configuration File", &d.configFile},
        {u"Help File", &d.helpFile}, {u"Monitor", &d.monitor},     {u"Datatype", &d.datatype}};
    // Empty texts are written too, so registering a driver again without a help file does not
    // leave the former one behind.
    for (const auto& t : texts) {
      if (DWORD f = SetString(db, key, t.first, *t.second)) return f;
    }
    if (DWORD f = SetDword(db, key, u"Version", 3)) return f;
    return SetMultiString(db, key, u"Dependent Files", d.dependents);
  });
  return e ? Fail(e) : TRUE;
}

BOOL AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  return AddPrinterDriverExW(pName, Level, pDriverInfo, APD_COPY_NEW_FILES);
}

BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  // FindHandle has already set the last error.
  if (!h) return FALSE;
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  if (!KnownEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (Level < 1 || Level > 3) return Fail(ERROR_INVALID_LEVEL);
  DriverRec d;
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    int64_t printer, key;
    // A handle may outlive its printer, so a key that can no longer be found is reported as a
    // deleted printer.
    if (PrinterKey(db, h->printer, &printer)) return ERROR_PRINTER_DELETED;
    // The driver's name is read from the printer's record on each call, not kept in the handle, so
    // a changed driver shows at once.
    if (DWORD f = FindDriver(db, qxvreg::GetString(db, printer, u"Printer Driver"), &key)) return f;
    // Level 1 is the driver's name alone, which callers ask for often.
    if (Level == 1)
      qxvreg::KeyInfo(db, key, &d.name, nullptr);
    else
      d = LoadDriver(db, key);
    return ERROR_SUCCESS;
  });
  if (e) return Fail(e);
  const std::u16string env = u"Windows x64";
  // Finding the folder touches the disk, and level 1 returns no paths, so it is skipped there.
  const std::u16string folder = Level == 1 ? std::u16string() : DriverFileFolder();
  if (Level == 1) {
    return PackRecords<DRIVER_INFO_1W>(1, pDriverInfo, cbBuf, pcbNeeded,
                                       [&](Packer& p, DRIVER_INFO_1W* o, size_t) { o->pName = p.Str(d.name); });
  }
  // Fills the fields that levels 2 and 3 share.
  auto fill2 = [&](Packer& p, DRIVER_INFO_2W* o) {
    o->cVersion = d.version;
    o->pName = p.Str(d.name);
    o->pEnvironment = p.Str(env);
    o->pDriverPath = p.Str(FullPath(folder, d.driverFile));
    o->pDataFile = p.Str(FullPath(folder, d.dataFile));
    o->pConfigFile = p.Str(FullPath(folder, d.configFile));
  };
  if (Level == 2) {
    return PackRecords<DRIVER_INFO_2W>(1, pDriverInfo, cbBuf, pcbNeeded,
                                       [&](Packer& p, DRIVER_INFO_2W* o, size_t) { fill2(p, o); });
  }
  return PackRecords<DRIVER_INFO_3W>(1, pDriverInfo, cbBuf, pcbNeeded, [&](Packer& p, DRIVER_INFO_3W* o, size_t) {
    // Works because DRIVER_INFO_3W begins with the same fields in the same order as
    // DRIVER_INFO_2W.
    fill2(p, (DRIVER_INFO_2W*)o);
    o->pHelpFile = p.Str(FullPath(folder, d.helpFile));
    std::vector<std::u16string> deps;
    for (const auto& f : d.dependents) deps.push_back(FullPath(folder, f));
    o->pDependentFiles = p.Multi(deps);
    o->pMonitorName = p.StrOrNull(d.monitor);
    o->pDefaultDataType = p.StrOrNull(d.datatype);
  });
}

BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!LocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (!KnownEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  QxvProcessFileIdentityScope asSpooler;
  // This is the parent of the folder that holds the installed driver files, which lie one level
  // down in 3.
  return CopyDirectory(DriverDirectory(), Level, pDriverDirectory, cbBuf, pcbNeeded);
}

BOOL GetPrintProcessorDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                 DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!LocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (!KnownEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  QxvProcessFileIdentityScope asSpooler;
  return CopyDirectory(ProcessorDirectory(), Level, pPrintProcessorInfo, cbBuf, pcbNeeded);
}

BOOL AddPrintProcessorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pPathName, LPWSTR pPrintProcessorName) {
  if (!LocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (!KnownEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (!pPathName || !*pPathName || !pPrintProcessorName || !*pPrintProcessorName) return Fail(ERROR_INVALID_PARAMETER);
  if (!QxvThreadIdentity().administrator) return Fail(ERROR_ACCESS_DENIED);
  std::vector<std::u16string> parts;
  if (qxvreg::SplitPath(pPrintProcessorName, &parts) || parts.size() != 1) return Fail(ERROR_INVALID_NAME);
  // The file must already be in the print-processor folder, named by its bare name.
  std::u16string file = pPathName;
  // Any slash is refused, so the name cannot lead out of the print-processor folder.
  if (file.find_first_of(u"\\/") != std::u16string::npos) return Fail(ERROR_INVALID_PARAMETER);
  {
    // The braces end this scope before the store is written; it covers just the file check.
    QxvProcessFileIdentityScope asSpooler;
    std::error_code ec;
    if (!fs::is_regular_file(QxvHostPath((ProcessorDirectory() + u"\\" + file).c_str()), ec))
      return Fail(ERROR_FILE_NOT_FOUND);
  }
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    // Tested inside the same store write that creates the key. It also refuses the default
    // processor's name, which exists without a key.
    if (ProcessorExists(db, pPrintProcessorName)) return ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED;
    int64_t procs, key;
    if (DWORD f = qxvreg::EnsureKey(db, qxvreg::kMachineRoot, kProcessorsKey, &procs)) return f;
    if (DWORD f = qxvreg::EnsureKey(db, procs, parts, &key)) return f;
    return qxvreg::SetString(db, key, u"Driver", file);
  });
  return e ? Fail(e) : TRUE;
}

BOOL DeletePrintProcessorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pPrintProcessorName) {
  if (!LocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (!KnownEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (!pPrintProcessorName || !*pPrintProcessorName) return Fail(ERROR_INVALID_PARAMETER);
  if (!QxvThreadIdentity().administrator) return Fail(ERROR_ACCESS_DENIED);
  // Refused even for administrators, since no key stands behind it that could be deleted.
  if (_wcsicmp(pPrintProcessorName, kDefaultProcessor) == 0) return Fail(ERROR_ACCESS_DENIED);  // built in
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    int64_t procs, key;
    // A failure in either lookup is reported as an unknown print processor.
    if (qxvreg::FindKey(db, qxvreg::kMachineRoot, kProcessorsKey, &procs) ||
        qxvreg::FindKey(db, procs, std::u16string_view(pPrintProcessorName), &key))
      return ERROR_UNKNOWN_PRINTPROCESSOR;
    // Removes the registration alone; the processor's file stays in its folder.
    return qxvreg::DeleteTree(db, key);
  });
  return e ? Fail(e) : TRUE;
}
