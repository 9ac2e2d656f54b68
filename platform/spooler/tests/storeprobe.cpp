// store_probe: one store operation as whatever user runs it, for the tests that run a second,
// ordinary identity (through setpriv). Prints "rc=<Win32 error>" (and values where asked) and
// exits 0 when the operation ran; 1 on wrong usage.
//
//   store_probe printers                       names of the printers, then rc
//   store_probe get-data PRINTER NAME          "value=<n>" of a REG_DWORD printer-data value
//   store_probe set-data PRINTER NAME N        opens with administer rights, then sets
//   store_probe set-data-use PRINTER NAME N    opens with use rights, then sets
//   store_probe machine-set NAME N             HKEY_LOCAL_MACHINE\Software\QxvProbe value
//   store_probe user-set NAME N                HKEY_CURRENT_USER\Software\QxvProbe value
//   store_probe user-get NAME                  "value=<n>"
//   store_probe users                          the keys below HKEY_USERS
//   store_probe user-devmode PRINTER [COPIES]   sets (with use rights) or shows "copies=<n>" of
//                                              the user's own default DEVMODE of the printer
//   store_probe open-rw PATH                   "errno=<n>" of opening a file for writing
//   store_probe data-loop PRINTER PREFIX N     sets PREFIX<i> = i, printing "ack <i>" after each
//   store_probe user-loop PREFIX N             the same in the user's own hive
//   store_probe connections                    "connection=<printer name>;<server name>" of each
//                                              of the user's printer connections
#include "winbase.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int Report(DWORD rc) {
  printf("rc=%u\n", (unsigned)rc);
  return 0;
}

HANDLE Open(const char* printer, ACCESS_MASK access, DWORD* rc) {
  std::u16string name = Utf8ToUtf16(printer);
  PRINTER_DEFAULTSW d{nullptr, nullptr, access};
  HANDLE h = nullptr;
  *rc = OpenPrinterW(name.data(), &h, &d) ? ERROR_SUCCESS : GetLastError();
  return h;
}

DWORD SetData(const char* printer, const char* name, DWORD value, ACCESS_MASK access) {
  DWORD rc;
  HANDLE h = Open(printer, access, &rc);
  if (!h) return rc;
  std::u16string n = Utf8ToUtf16(name);
  rc = SetPrinterDataW(h, n.data(), REG_DWORD, (BYTE*)&value, 4);
  ClosePrinter(h);
  return rc;
}

DWORD UserSet(const char* name, DWORD value) {
  HKEY k;
  DWORD rc = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\QxvProbe", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                             nullptr);
  if (rc) return rc;
  std::u16string n = Utf8ToUtf16(name);
  rc = RegSetValueExW(k, n.c_str(), 0, REG_DWORD, (BYTE*)&value, 4);
  RegCloseKey(k);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2) return 1;
  std::string cmd = argv[1];
  auto arg = [&](int i) -> const char* { return i < argc ? argv[i] : ""; };
  if (cmd == "printers") {
    DWORD need = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &need, &count);
    std::vector<BYTE> buf(need ? need : 1);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), need, &need, &count)) return Report(GetLastError());
    for (DWORD i = 0; i < count; i++)
      printf("printer=%s\n", Utf16ToUtf8(((PRINTER_INFO_4W*)buf.data())[i].pPrinterName).c_str());
    return Report(ERROR_SUCCESS);
  }
  if (cmd == "connections") {
    DWORD need = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &need, &count);
    std::vector<BYTE> buf(need ? need : 1);
    if (!EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, buf.data(), need, &need, &count))
      return Report(GetLastError());
    for (DWORD i = 0; i < count; i++) {
      const PRINTER_INFO_4W& p = ((PRINTER_INFO_4W*)buf.data())[i];
      printf("connection=%s;%s\n", Utf16ToUtf8(p.pPrinterName).c_str(),
             p.pServerName ? Utf16ToUtf8(p.pServerName).c_str() : "");
    }
    return Report(ERROR_SUCCESS);
  }
  if (cmd == "get-data") {
    DWORD rc;
    HANDLE h = Open(arg(2), PRINTER_ACCESS_USE, &rc);
    if (!h) return Report(rc);
    std::u16string n = Utf8ToUtf16(arg(3));
    DWORD type = 0, value = 0, need = 0;
    rc = GetPrinterDataW(h, n.data(), &type, (BYTE*)&value, 4, &need);
    ClosePrinter(h);
    if (!rc) printf("value=%u\n", (unsigned)value);
    return Report(rc);
  }
  if (cmd == "set-data") return Report(SetData(arg(2), arg(3), strtoul(arg(4), nullptr, 10), PRINTER_ALL_ACCESS));
  if (cmd == "set-data-use") return Report(SetData(arg(2), arg(3), strtoul(arg(4), nullptr, 10), PRINTER_ACCESS_USE));
  if (cmd == "machine-set") {
    HKEY k;
    DWORD rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QxvProbe", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                               nullptr);
    if (rc) return Report(rc);
    DWORD v = strtoul(arg(3), nullptr, 10);
    std::u16string n = Utf8ToUtf16(arg(2));
    rc = RegSetValueExW(k, n.c_str(), 0, REG_DWORD, (BYTE*)&v, 4);
    RegCloseKey(k);
    return Report(rc);
  }
  if (cmd == "user-set") return Report(UserSet(arg(2), strtoul(arg(3), nullptr, 10)));
  if (cmd == "user-get") {
    HKEY k;
    DWORD rc = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QxvProbe", 0, KEY_READ, &k);
    if (rc) return Report(rc);
    DWORD v = 0, size = 4;
    std::u16string n = Utf8ToUtf16(arg(2));
    rc = RegQueryValueExW(k, n.c_str(), nullptr, nullptr, (BYTE*)&v, &size);
    RegCloseKey(k);
    if (!rc) printf("value=%u\n", (unsigned)v);
    return Report(rc);
  }
  if (cmd == "users") {
    WCHAR name[256];
    for (DWORD i = 0;; i++) {
      DWORD cch = 256;
      DWORD rc = RegEnumKeyExW(HKEY_USERS, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc) return Report(rc);
      printf("hive=%s\n", Utf16ToUtf8(name).c_str());
    }
    return Report(ERROR_SUCCESS);
  }
  if (cmd == "user-devmode") {
    DWORD rc;
    HANDLE h = Open(arg(2), PRINTER_ACCESS_USE, &rc);
    if (!h) return Report(rc);
    if (argc > 3) {
      DEVMODEW dm{};
      dm.dmSize = sizeof dm;
      dm.dmFields = DM_COPIES;
      dm.dmCopies = (short)atoi(arg(3));
      PRINTER_INFO_9W info{&dm};
      rc = SetPrinterW(h, 9, (LPBYTE)&info, 0) ? ERROR_SUCCESS : GetLastError();
    } else {
      DWORD need = 0;
      GetPrinterW(h, 9, nullptr, 0, &need);
      std::vector<BYTE> buf(need ? need : 1);
      rc = GetPrinterW(h, 9, buf.data(), need, &need) ? ERROR_SUCCESS : GetLastError();
      const DEVMODEW* dm = need ? ((PRINTER_INFO_9W*)buf.data())->pDevMode : nullptr;
      if (!rc) printf("copies=%d\n", dm ? dm->dmCopies : -1);
    }
    ClosePrinter(h);
    return Report(rc);
  }
  if (cmd == "open-rw") {
    int fd = open(arg(2), O_RDWR);
    printf("errno=%d\n", fd < 0 ? errno : 0);
    if (fd >= 0) close(fd);
    return 0;
  }
  if (cmd == "data-loop" || cmd == "user-loop") {
    const bool data = cmd == "data-loop";
    const char* prefix = arg(data ? 3 : 2);
    long n = strtol(arg(data ? 4 : 3), nullptr, 10);
    DWORD rc = ERROR_SUCCESS;
    HANDLE h = nullptr;
    if (data && !(h = Open(arg(2), PRINTER_ALL_ACCESS, &rc))) return Report(rc);
    for (long i = 0; i < n; i++) {
      std::string name = prefix + std::to_string(i);
      DWORD v = (DWORD)i;
      if (data) {
        std::u16string wn = Utf8ToUtf16(name.c_str());
        rc = SetPrinterDataW(h, wn.data(), REG_DWORD, (BYTE*)&v, 4);
      } else {
        rc = UserSet(name.c_str(), v);
      }
      if (rc) break;
      printf("ack %ld\n", i);  // the write was acknowledged: it must survive whatever follows
      fflush(stdout);
      // A short pause between writes, as any real writer has: a loop that takes the store's
      // write lock again at once can keep the other writers waiting past their time-out.
      usleep(1000);
    }
    if (h) ClosePrinter(h);
    return Report(rc);
  }
  return 1;
}
