// Handles, folders and small checks shared by the spooler's functions.
#include "spoolimpl.h"

#include "qxvroot.h"
#include "winbase.h"
#include "wstr.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qxvspl {

// Keeps the register of live spooler handles, turns printer names into registry keys, makes the
// spool folders, and answers small questions about the host, the environment and device modes. A
// handle enters the register when it is made and leaves it when it is freed, both under one lock,
// and lookups are answered from that register. Driver and print-processor folders are handed out
// as Windows paths, the spool folder as a host path.
const char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
const char16_t kDriversKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3";
const char16_t kProcessorsKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Print Processors";
const char16_t kMonitorsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
const char16_t kFormsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";
const char16_t kDefaultProcessor[] = u"WinPrint";
const char16_t kPrinterDataKey[] = u"PrinterDriverData";

constexpr uint32_t kHandleMagic = 0x4C505351;  // "QSPL"

std::mutex g_handlesLock;
// Guarded by g_handlesLock. Membership is by address, which lets FindHandle judge a caller's value
// without reading through it.
std::set<Handle*> g_handles;

Handle* NewHandle(HandleKind kind) {
  Handle* h = new Handle;
  h->magic = kHandleMagic;
  h->kind = kind;
  std::lock_guard<std::mutex> lock(g_handlesLock);
  g_handles.insert(h);
  return h;
}

void FreeHandle(Handle* h) {
  std::lock_guard<std::mutex> lock(g_handlesLock);
  g_handles.erase(h);
  h->magic = 0;
  delete h;
}

Handle* FindHandle(HANDLE raw, HandleKind kind) {
  std::lock_guard<std::mutex> lock(g_handlesLock);
  // The raw value is only compared here; magic and kind are read after the set has confirmed the
  // pointer, so a stale or random value is not dereferenced.
  auto it = g_handles.find((Handle*)raw);
  if (it == g_handles.end() || (*it)->magic != kHandleMagic || (*it)->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return *it;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Backslashes separate key levels, so a printer name has to lose them to fit in one key:
// \\srv\Laser becomes ,,srv,Laser.
std::u16string PrinterKeyName(const std::u16string& name) {
  std::u16string k = name;
  for (auto& c : k) {
    if (c == u'\\') c = u',';
  }
  return k;
}

DWORD PrinterKey(sqlite3* db, const std::u16string& name, int64_t* key) {
  int64_t printers;
  if (qxvreg::FindKey(db, qxvreg::kMachineRoot, kPrintersKey, &printers)) return ERROR_INVALID_PRINTER_NAME;
  std::vector<std::u16string> part{PrinterKeyName(name)};
  if (part[0].empty() || part[0].size() > qxvreg::kMaxKeyNameChars) return ERROR_INVALID_PRINTER_NAME;
  for (WCHAR c : part[0]) {
    if (c < 0x20) return ERROR_INVALID_PRINTER_NAME;
  }
  // The name goes in as a one-part path. A missing key becomes an invalid printer name, while
  // other store errors reach the caller unchanged.
  DWORD e = qxvreg::FindKey(db, printers, part, key);
  return e == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME : e;
}

// Makes a spooler folder when it is missing. A folder made (or found) before under the same
// system root that is still there is neither looked up again nor made.
static std::u16string Folder(const char* tail) {
  static std::mutex lock;
  static std::map<std::u16string, std::pair<std::string, std::string>> made;  // Windows path: root, host path
  std::u16string win = u"C:\\Windows\\System32\\spool\\" + Utf8ToUtf16(tail);
  const std::string root = QxvRootDir();
  {
    std::lock_guard<std::mutex> guard(lock);
    auto it = made.find(win);
    struct stat st;
    if (it != made.end() && it->second.first == root && stat(it->second.second.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode))
      return win;
  }
  std::string host = QxvHostPath(win.c_str());
  std::error_code ec;
  // A failure is not reported and the path is returned anyway; the stat check above then fails on
  // the next call, which tries again.
  std::filesystem::create_directories(host, ec);
  std::lock_guard<std::mutex> guard(lock);
  made[win] = {root, host};
  return win;
}

std::u16string DriverDirectory() { return Folder("drivers\\x64"); }
std::u16string ProcessorDirectory() { return Folder("prtprocs\\x64"); }
std::string SpoolFolder() { return QxvHostPath(Folder("PRINTERS").c_str()); }

std::string HostName() {
  char host[256] = {0};
  // One byte is held back, so the zeroed last byte still ends a name that was cut to fit.
  if (gethostname(host, sizeof host - 1) != 0 || !*host) return "localhost";
  return host;
}

bool IsThisMachine(const std::u16string& server) {
  const std::string s = Utf16ToUtf8(server);
  return strcasecmp(s.c_str(), HostName().c_str()) == 0 || strcasecmp(s.c_str(), "localhost") == 0 ||
         s == "127.0.0.1";
}

bool KnownEnvironment(LPCWSTR env) { return !env || !*env || _wcsicmp(env, u"Windows x64") == 0; }

bool CopyDevMode(const DEVMODEW* dm, std::vector<BYTE>* out) {
  if (!dm) {
    out->clear();
    return true;
  }
  // The public part must at least reach dmFields; the whole is what dmSize and dmDriverExtra say.
  if (dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return false;
  // With dmSize 220 and dmDriverExtra 100, 320 bytes are copied; the caller's block must really be
  // that long.
  size_t total = (size_t)dm->dmSize + dm->dmDriverExtra;
  out->assign((const BYTE*)dm, (const BYTE*)dm + total);
  return true;
}

}  // namespace qxvspl
