/*
 * Answers questions about a printer from its spooler record and the machine's registry.
 * FetchPrinterRecord does the sizing and reading; both int queries take level 2 through it and
 * give 0 when that read fails.
 */
#include "printerrecord.h"

#include <string>

#include "winreg.h"
#include "winspool.h"

bool FetchPrinterRecord(HANDLE printer, DWORD level, std::vector<BYTE>* buffer) {
  if (!printer || !buffer) return false;
  DWORD needed = 0;
  // Only the byte count left in needed matters here; the call has no buffer to fill.
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (!needed) return false;
  buffer->assign(needed, 0);
  return GetPrinterW(printer, level, buffer->data(), needed, &needed) != FALSE;
}

int IsPrinterRawOnly(HANDLE printer) {
  std::vector<BYTE> info;
  if (!FetchPrinterRecord(printer, 2, &info) || info.size() < sizeof(PRINTER_INFO_2W)) return 0;
  return (reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) ? 1 : 0;
}

int IsPrinterKeyMissing(HANDLE printer) {
  std::vector<BYTE> info;
  if (!FetchPrinterRecord(printer, 2, &info) || info.size() < sizeof(PRINTER_INFO_2W)) return 0;
  // The name points into info, so it is valid only while that buffer lives.
  const WCHAR* name = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pPrinterName;
  // The machine's key names a printer with its backslashes as commas.
  std::u16string keyName = name ? name : u"";
  // \\srv\Laser becomes ,,srv,Laser; a backslash left in would split the name into nested keys.
  for (char16_t& c : keyName)
    if (c == u'\\') c = u',';
  const std::u16string path = u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + keyName;
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
  if (status == ERROR_SUCCESS) RegCloseKey(key);
  return status == ERROR_FILE_NOT_FOUND ? 1 : 0;
}
