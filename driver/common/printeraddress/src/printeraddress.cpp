/*
 * Finds a printer's address by trying one source after another until a text comes back that is not
 * empty. The by-name entry only opens the printer and passes the handle on; the by-handle entry
 * reads the server and port names from the spooler and runs the search. The helpers report failure
 * as an empty string, and that is what moves the search to the next source. Text stays UTF-16
 * until the end, where it is converted to ANSI for the caller's buffer.
 */
#include "printeraddress.h"

#include <cstring>
#include <vector>

#include "winfile.h"
#include "winmodule.h"
#include "winnls.h"
#include "winreg.h"
#include "winspool.h"
#include "winversion.h"
#include "wininet.h"
#include "wstr.h"

namespace {

constexpr WCHAR kMonitorsKey[] = u"System\\CurrentControlSet\\Control\\Print\\Monitors\\";

// The key is the part of the path below kMonitorsKey and ends in a backslash, so that the port
// name can be appended directly; the value is the name of the registry value that holds the
// address.
struct MonitorValue {
  const char16_t* key;
  const char16_t* value;
};
// The known TCP/IP port monitors, in the order they are asked.
constexpr MonitorValue kMonitorValues[] = {
    {u"Standard TCP/IP Port\\Ports\\", u"IPAddress"},
    {u"ZPR Port\\Ports\\", u"IPAddress"},
    {u"Kestor Port\\Ports\\", u"IPAddress"},
    {u"LPR Port\\Ports\\", u"Server Name"},
    {u"Kestor Port+\\Ports\\", u"IPAddress"},
    {u"Digital Network Port\\Ports\\", u"TCP/IP Address"},
    {u"HP Standard TCP/IP Port\\Ports\\", u"IPAddress"},
};

typedef BOOL (*XcvDataProc)(HANDLE, PCWSTR, PBYTE, DWORD, PBYTE, DWORD, PDWORD, PDWORD);
typedef BOOL (*CrackUrlProc)(LPCWSTR, DWORD, DWORD, LPURL_COMPONENTSW);

// A failed query gives major version 0, which the search treats like an old system: no port
// monitor or WSD query, and only UNC port names are read.
OSVERSIONINFOW OsVersion() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  if (!GetVersionExW(&v)) v.dwMajorVersion = 0;
  return v;
}

bool StartsWithNoCase(const std::u16string& s, const char16_t* prefix) {
  size_t n = wcslen(prefix);
  return s.size() >= n && _wcsnicmp(s.c_str(), prefix, n) == 0;
}

// A library of the system folder, loaded for one call.
struct SystemLibrary {
  HMODULE module = nullptr;
  explicit SystemLibrary(const char16_t* file) {
    WCHAR folder[MAX_PATH] = {};
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, not a length written. The module then stays
    // null, and Get answers null for every name.
    if (n == 0 || n >= MAX_PATH) return;
    // The full path keeps the loader from searching other folders for the library.
    module = LoadLibraryW((std::u16string(folder) + file).c_str());
  }
  ~SystemLibrary() {
    if (module) FreeLibrary(module);
  }
  // The pointer is valid only while this object lives, since the destructor frees the library.
  FARPROC Get(const char* name) const { return module ? GetProcAddress(module, name) : nullptr; }
};

// Printer information of a level in one allocation.
std::vector<BYTE> PrinterInfo(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  // Expected to fail: it is called only for the size.
  GetPrinterW(printer, level, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  // An empty vector stands for failure. The strings of the structure lie in this same block, so
  // they must be copied before the vector goes.
  if (!needed || !GetPrinterW(printer, level, info.data(), needed, &needed)) info.clear();
  return info;
}

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

bool IsNetworkAttachedPort(const std::u16string& server, const std::u16string& port) {
  DWORD needed = 0, count = 0;
  std::u16string name = server;
  // A null server name means the local machine.
  LPWSTR serverName = server.empty() ? nullptr : name.data();
  EnumPortsW(serverName, 2, nullptr, 0, &needed, &count);
  if (!needed) return false;
  std::vector<BYTE> block(needed);
  if (!EnumPortsW(serverName, 2, block.data(), needed, &needed, &count)) return false;
  const PORT_INFO_2W* ports = reinterpret_cast<const PORT_INFO_2W*>(block.data());
  for (DWORD i = 0; i < count; ++i) {
    if (ports[i].pPortName && _wcsicmp(ports[i].pPortName, port.c_str()) == 0)
      return (ports[i].fPortType & PORT_TYPE_NET_ATTACHED) != 0;
  }
  // An unlisted port counts as not network attached, just like a failed enumeration.
  return false;
}

// The port's transceiver object, with administer access when it is granted.
struct XcvPort {
  HANDLE h = nullptr;
  XcvPort(const std::u16string& server, const std::u16string& port) {
    // For server \\srv and port IP_1 the name is \\srv\,XcvPort IP_1; without a server it is
    // ,XcvPort IP_1.
    std::u16string name = server.empty() ? u"" : server + u"\\";
    name += u",XcvPort " + port;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    // When both opens fail the handle is null, which AskMonitor and the destructor test for.
    if (!OpenPrinterW(name.data(), &h, &admin) && !OpenPrinterW(name.data(), &h, nullptr)) h = nullptr;
  }
  ~XcvPort() {
    if (h) ClosePrinter(h);
  }
};

// A text the port monitor answers for a data name; empty when it answers no size.
std::u16string AskMonitor(XcvDataProc xcv, HANDLE port, const char16_t* dataName) {
  if (!xcv || !port) return {};
  DWORD needed = 0, status = 0;
  xcv(port, dataName, nullptr, 0, nullptr, 0, &needed, &status);
  if (needed < sizeof(WCHAR)) return {};
  // One zeroed unit more than the answer needs, so the text ends even if the monitor writes no
  // terminator: 26 bytes give 14 units.
  std::vector<WCHAR> text(needed / sizeof(WCHAR) + 1, 0);
  // The return value tells whether the call reached the monitor, the status how the monitor itself
  // fared; both must be good.
  if (!xcv(port, dataName, nullptr, 0, reinterpret_cast<PBYTE>(text.data()), needed, &needed, &status) ||
      status != ERROR_SUCCESS)
    return {};
  return std::u16string(text.data());
}

std::u16string ReadTextValue(HKEY root, const std::u16string& path, const char16_t* value, DWORD bytes) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  // Registry strings may be stored without a terminator, hence the extra zero unit: 512 bytes give
  // 257 units. A value longer than the limit makes the query fail and reads as empty.
  std::vector<WCHAR> text(bytes / sizeof(WCHAR) + 1, 0);
  DWORD type = 0, size = bytes;
  LSTATUS e = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size);
  RegCloseKey(key);
  // Expandable strings are accepted, but variables in them are returned unexpanded.
  if (e != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return std::u16string(text.data());
}

std::vector<std::u16string> SubKeys(const std::u16string& path) {
  std::vector<std::u16string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Set again in each round, because the call replaces the buffer size with the length of the
    // name. 256 units hold the longest key name, 255 characters, and its terminator.
    DWORD chars = 256;
    if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, chars);
  }
  RegCloseKey(key);
  return names;
}

std::u16string HostOfLocationKey(const std::u16string& path) {
  std::u16string location = ReadTextValue(HKEY_LOCAL_MACHINE, path, u"LocationInformation", 260 * sizeof(WCHAR));
  return location.empty() ? std::u16string() : HostOfLocationUrl(location);
}

std::u16string WsdAddress(XcvDataProc xcv, HANDLE port, const OSVERSIONINFOW& os) {
  std::u16string id = AskMonitor(xcv, port, u"DeviceID");
  // The ID becomes one key name in the paths below, where a separator would lead to a different
  // key. An unanswered query is empty and also stops here.
  if (!IsSafeKeyName(id)) return {};
  // Windows 8 is version 6.2. Later systems report 6.2 to programs whose manifest does not name
  // them, which passes as well.
  bool windows8 = os.dwMajorVersion > 6 || (os.dwMajorVersion == 6 && os.dwMinorVersion >= 2);
  if (windows8) return HostOfLocationKey(u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\DAFWSDProvider\\" + id);
  std::u16string umb = u"SYSTEM\\CurrentControlSet\\Enum\\" + id + u"\\UMB";
  // Before Windows 8 the device has its own key, and only children of class WSDPrintDevice are
  // asked for a location.
  for (const std::u16string& sub : SubKeys(umb)) {
    std::u16string path = umb + u"\\" + sub;
    if (_wcsicmp(ReadTextValue(HKEY_LOCAL_MACHINE, path, u"Class", 512).c_str(), u"WSDPrintDevice") != 0) continue;
    std::u16string host = HostOfLocationKey(path);
    if (!host.empty()) return host;
  }
  std::u16string bus = u"SYSTEM\\CurrentControlSet\\Enum\\IPBusEnumRoot\\UMB";
  // Registry key names ignore case but find does not, so both sides are folded. The ID cannot be
  // empty here; an empty one would match every subkey.
  std::u16string idUpper = id;
  for (auto& c : idUpper) c = static_cast<char16_t>(towupper16(c));
  for (const std::u16string& sub : SubKeys(bus)) {
    std::u16string subUpper = sub;
    for (auto& c : subUpper) c = static_cast<char16_t>(towupper16(c));
    if (subUpper.find(idUpper) == std::u16string::npos) continue;
    std::u16string host = HostOfLocationKey(bus + u"\\" + sub);
    if (!host.empty()) return host;
  }
  return {};
}

// The first monitor with a non-empty value wins. Port IP_1 is looked up first as the key Standard
// TCP/IP Port\Ports\IP_1 below the monitors key.
std::u16string MonitorRegistryAddress(const std::u16string& port) {
  if (!IsSafeKeyName(port)) return {};
  for (const MonitorValue& m : kMonitorValues) {
    std::u16string path = std::u16string(kMonitorsKey) + m.key + port;
    if (path.size() > 1023) path.resize(1023);
    std::u16string text = ReadTextValue(HKEY_LOCAL_MACHINE, path, m.value, 512);
    if (!text.empty()) return text;
  }
  return {};
}

// Writes the found address as ANSI text, or reports the size it needs.
BOOL Answer(const std::u16string& address, LPSTR buffer, DWORD bufferSize, LPDWORD length) {
  int needed = WideCharToMultiByte(CP_ACP, 0, address.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return FALSE;
  if (!buffer || static_cast<DWORD>(needed) > bufferSize) {
    if (length) *length = static_cast<DWORD>(needed);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return TRUE;
  }
  WideCharToMultiByte(CP_ACP, 0, address.c_str(), -1, buffer, needed, nullptr, nullptr);
  if (length) *length = static_cast<DWORD>(needed);
  return TRUE;
}

BOOL StoredAddress(HANDLE printer, LPSTR buffer, DWORD bufferSize) {
  WCHAR text[261] = {};
  DWORD type = 0, needed = 0;
  // At most 520 bytes, 260 units, are read into 261 zeroed ones, so the last unit always ends the
  // text.
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"IPAddress"), &type, reinterpret_cast<LPBYTE>(text), 520,
                      &needed) != ERROR_SUCCESS ||
      !text[0] || !buffer || bufferSize == 0)
    return FALSE;
  std::vector<CHAR> narrow(1042, 0);
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), static_cast<int>(narrow.size()) - 1, nullptr, nullptr);
  // strncpy adds no terminator when the text fills its count; the zeroed last byte supplies it.
  std::memset(buffer, 0, bufferSize);
  std::strncpy(buffer, narrow.data(), bufferSize - 1);
  return TRUE;
}

}  // namespace

bool IsSafeKeyName(const std::u16string& text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (c < 0x20 || c == 0x7F || c == u'\\' || c == u'/') return false;
  }
  return true;
}

std::u16string HostOfUrlByHand(const std::u16string& url) {
  size_t start = url.find(u"//");
  std::u16string rest = start == std::u16string::npos ? url : url.substr(start + 2);
  rest = rest.substr(0, rest.find(u'/'));
  bool inBrackets = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == u'[') inBrackets = true;
    else if (rest[i] == u']') inBrackets = false;
    else if (rest[i] == u':' && !inBrackets) {
      rest.resize(i);
      break;
    }
  }
  std::u16string host;
  for (char16_t c : rest) {
    if (c != u'[' && c != u']') host += c;
  }
  return host;
}

std::u16string HostOfLocationUrl(const std::u16string& url) {
  SystemLibrary wininet(u"\\wininet.dll");
  if (auto crack = reinterpret_cast<CrackUrlProc>(wininet.Get("InternetCrackUrlW"))) {
    WCHAR host[260] = {};
    URL_COMPONENTSW c{};
    c.dwStructSize = sizeof(c);
    c.lpszHostName = host;
    c.dwHostNameLength = 260;
    // Parsing by hand is left for a missing library or function and for a URL the cracker rejects;
    // an accepted URL gives its host even if that is empty.
    if (crack(url.c_str(), 0, ICU_DECODE, &c)) return host;
  }
  return HostOfUrlByHand(url);
}

std::u16string AddressOfPortName(const std::u16string& port) {
  for (const char16_t* scheme : {u"http://", u"https://"}) {
    if (!StartsWithNoCase(port, scheme)) continue;
    std::u16string rest = port.substr(wcslen(scheme));
    size_t slash = rest.find(u'/');
    if (slash == std::u16string::npos) return rest;
    return StartsWithNoCase(rest.substr(slash), u"/ipp") ? rest.substr(0, slash) : std::u16string();
  }
  if (StartsWithNoCase(port, u"\\\\")) {
    std::u16string rest = port.substr(2);
    return rest.substr(0, rest.find(u'\\'));
  }
  return {};
}

BOOL GetPrinterIPAddressByHandle(HANDLE printer, BOOL fallback, LPSTR buffer, DWORD bufferSize, LPDWORD length) {
  if (!printer) return FALSE;
  std::vector<BYTE> info4 = PrinterInfo(printer, 4), info2 = PrinterInfo(printer, 2);
  std::u16string server = info4.empty() ? u"" : Text(reinterpret_cast<PRINTER_INFO_4W*>(info4.data())->pServerName);
  std::u16string port = info2.empty() ? u"" : Text(reinterpret_cast<PRINTER_INFO_2W*>(info2.data())->pPortName);
  // The stored address may stand in only for a UNC port or one the spooler lists as network
  // attached; for other ports the caller's wish is overridden.
  if (!StartsWithNoCase(port, u"\\\\") && !IsNetworkAttachedPort(server, port)) fallback = FALSE;

  OSVERSIONINFOW os = OsVersion();
  std::u16string address;
  if (os.dwMajorVersion >= 5 && !port.empty()) {
    // The port handle and the library must both outlive the two queries below, so they share this
    // block.
    XcvPort xcvPort(server, port);
    SystemLibrary spooler(u"\\WINSPOOL.DRV");
    auto xcv = reinterpret_cast<XcvDataProc>(spooler.Get("XcvDataW"));
    address = AskMonitor(xcv, xcvPort.h, u"IPAddress");
    if (address.empty()) address = WsdAddress(xcv, xcvPort.h, os);
  }
  if (address.empty()) address = MonitorRegistryAddress(port);
  // From version 5 on both URL and UNC port names are read; up to version 4 only UNC names are.
  if (address.empty() && os.dwMajorVersion > 4) address = AddressOfPortName(port);
  if (address.empty() && os.dwMajorVersion <= 4 && StartsWithNoCase(port, u"\\\\")) address = AddressOfPortName(port);
  if (!address.empty()) return Answer(address, buffer, bufferSize, length);
  if (fallback) return StoredAddress(printer, buffer, bufferSize);
  return FALSE;
}

BOOL GetPrinterIPAddressByName(LPCWSTR printerName, LPSTR buffer, DWORD bufferSize, LPDWORD length) {
  HANDLE printer = nullptr;
  if (!printerName || !OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return FALSE;
  // Allows the stored address as a last resort. The handle is closed whatever the result.
  BOOL found = GetPrinterIPAddressByHandle(printer, TRUE, buffer, bufferSize, length);
  ClosePrinter(printer);
  return found;
}
