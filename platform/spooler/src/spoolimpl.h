// Internal pieces shared by the spooler's sources: handles, record keys, the block packer.
#pragma once

#include "qxvidentity.h"
#include "qxvregtree.h"
#include "qxvstore.h"
#include "winspool.h"

#include <cstring>
#include <string>
#include <vector>

namespace qxvspl {

// Registry places of the spooler's records, below HKEY_LOCAL_MACHINE.
extern const char16_t kPrintersKey[];
extern const char16_t kDriversKey[];
extern const char16_t kProcessorsKey[];
extern const char16_t kMonitorsKey[];
extern const char16_t kFormsKey[];
extern const char16_t kDefaultProcessor[];
extern const char16_t kPrinterDataKey[];

enum class HandleKind { Server, Printer, XcvPort };

// A printer connection "\\host\printer" as a client keeps it: the server's name and the name
// of the printer on it.
struct ConnectionName {
  std::u16string host, printer;
  bool empty() const { return host.empty(); }
  std::u16string Text() const { return u"\\\\" + host + u"\\" + printer; }
  std::u16string Server() const { return u"\\\\" + host; }
};

struct SpoolDoc {
  DWORD jobId = 0;
  int fd = -1;
  bool pageOpen = false;
  DWORD pages = 0;
  uint64_t bytes = 0;
  BYTE lastByte = 0;
  int64_t lastUpdateMs = 0;
};

struct Handle {
  uint32_t magic;
  HandleKind kind;
  std::u16string printer;  // printer name, or the port name of a transceiver handle
  ConnectionName connection;  // set when the printer was opened through the user's connection
  ACCESS_MASK access = 0;
  std::u16string datatype;
  std::vector<BYTE> devmode;
  SpoolDoc doc;
};

Handle* NewHandle(HandleKind kind);
void FreeHandle(Handle* h);
// The live handle behind h, or null (with ERROR_INVALID_HANDLE as last error).
Handle* FindHandle(HANDLE h, HandleKind kind);

// Whether the named records exist (names compare without regard to case).
bool PortExists(sqlite3* db, const std::u16string& name);
bool DriverExists(sqlite3* db, const std::u16string& name);
bool ProcessorExists(sqlite3* db, const std::u16string& name);
// Jobs queued on a printer.
DWORD JobCount(sqlite3* db, const std::u16string& printer);
// Deletes every job of a printer (with its spool file).
void RemovePrinterJobs(const std::u16string& printer);

// The key of a printer in the store (ERROR_INVALID_PRINTER_NAME when there is none).
DWORD PrinterKey(sqlite3* db, const std::u16string& name, int64_t* key);
// The key name of a printer: its name with backslashes turned into commas.
std::u16string PrinterKeyName(const std::u16string& name);

// Windows path and host path of the spooler's folders.
std::u16string DriverDirectory();         // C:\Windows\System32\spool\drivers\x64
std::u16string ProcessorDirectory();      // C:\Windows\System32\spool\prtprocs\x64
std::string SpoolFolder();                // host path of the spool files
std::string HostName();

// Whether a server name ("host", without the backslashes) names this machine: its host name,
// "localhost" or "127.0.0.1".
bool IsThisMachine(const std::u16string& server);

// Printer connections. This machine stands in for every print server a client connects to: a
// connection's host must name this machine (IsThisMachine), and its printer is a shared printer
// of this machine's store, found by its printer name or its share name. A user's connections are
// kept in his own hive, one key "Printers\Connections\,,host,printer" each (the printer as the
// server names it); the machine's printers key holds none of them, as on a client.
//
// Splits "\\host\printer"; false for any other form.
bool SplitConnectionName(const std::u16string& text, ConnectionName* out);
// The name of the shared printer a connection reaches; ERROR_INVALID_PRINTER_NAME when the host
// is not served here or no shared printer answers to the name.
DWORD ResolveConnection(sqlite3* db, const ConnectionName& c, std::u16string* printer);
// The calling user's connections as stored (ERROR_SUCCESS and none when he has no hive yet).
DWORD UserConnections(std::vector<ConnectionName>* out);
// The calling user's stored connection to the printer on host (names compare without regard to
// case); false when he has none.
bool FindUserConnection(const std::u16string& host, const std::u16string& printer, ConnectionName* stored);

// Checks pEnvironment: null, "" or "Windows x64" are this machine's environment.
bool KnownEnvironment(LPCWSTR env);

// A DEVMODE copied out of a caller's pointer; false when its sizes are not sane.
bool CopyDevMode(const DEVMODEW* dm, std::vector<BYTE>* out);

// Loads the driver-core host from this library's folder once per process; the host registers
// its handlers (device-mode dialog, printer properties, printer events) when it is loaded.
void LoadDriverCoreOnce();
// Raises a printer event at the printer's driver through the host's handler; false when there
// is no handler or the driver did not answer it.
bool RaisePrinterEvent(const std::u16string& printer, INT event, DWORD flags);

// Answers a BOOL-style failure with the error in the thread's last error.
BOOL Fail(DWORD error);

// Lays out information blocks: fixed records first, then texts and blobs behind them. A first
// pass without a buffer measures; the second writes.
class Packer {
 public:
  Packer(BYTE* base, size_t fixedBytes) : base_(base), at_(fixedBytes) {}
  bool writing() const { return base_ != nullptr; }
  LPWSTR Str(const std::u16string& s) { return (LPWSTR)Raw(s.c_str(), (s.size() + 1) * sizeof(WCHAR), 2); }
  LPWSTR StrOrNull(const std::u16string& s) { return s.empty() ? nullptr : Str(s); }
  LPWSTR Multi(const std::vector<std::u16string>& items) {
    std::u16string all;
    for (const auto& i : items) all += i + u'\0';
    all += u'\0';
    return (LPWSTR)Raw(all.data(), all.size() * sizeof(WCHAR), 2);
  }
  void* Blob(const std::vector<BYTE>& b) { return b.empty() ? nullptr : Raw(b.data(), b.size(), 8); }
  void* Raw(const void* p, size_t n, size_t align) {
    at_ = (at_ + align - 1) & ~(align - 1);
    void* dst = base_ ? base_ + at_ : nullptr;
    if (base_) memcpy(dst, p, n);
    at_ += n;
    return dst;
  }
  size_t size() const { return at_; }

 private:
  BYTE* base_;
  size_t at_;
};

// Runs fill(packer, record pointer) over count records of type T into the caller's buffer:
// measures, then writes when the buffer is large enough.
template <typename T, typename Fill>
BOOL PackRecords(size_t count, LPBYTE buf, DWORD cbBuf, LPDWORD pcbNeeded, Fill fill) {
  Packer measure(nullptr, sizeof(T) * count);
  for (size_t i = 0; i < count; i++) {
    T scratch{};
    fill(measure, &scratch, i);
  }
  if (pcbNeeded) *pcbNeeded = (DWORD)measure.size();
  if (measure.size() == 0) return TRUE;
  if (!buf || cbBuf < measure.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memset(buf, 0, measure.size());
  Packer out(buf, sizeof(T) * count);
  for (size_t i = 0; i < count; i++) fill(out, (T*)buf + i, i);
  return TRUE;
}

// Whether a printer uses the port.
bool PortInUse(sqlite3* db, const std::u16string& port);
// Sends the bytes of an open spool file to a port, or to a file the caller named (with the
// caller's own file rights).
DWORD SendToPort(const std::u16string& portName, int spoolFd);
DWORD SendToOutputFile(const std::u16string& file, int spoolFd);

// Sends a finished job's spool file to its destination; answers a Win32 error code.
DWORD SendJob(DWORD jobId);
// Removes a job row and its spool file.
void RemoveJob(DWORD jobId);

}  // namespace qxvspl
