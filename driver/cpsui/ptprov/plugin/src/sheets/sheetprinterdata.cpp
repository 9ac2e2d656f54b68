/*
 * Moves the property sheets' values between the spooler's printer data, per-user values and the
 * fixed-layout records the sheets work on. Reads of printer data pass through GetData, which fails
 * instead of handing over a truncated value, and writes pass through SetData. The two functions
 * for the initialisation mark take a printer name and open and close their own handle; functions
 * that are given a handle leave it open. ReadDeviceUserRecord leaves deciphered text in its
 * record, so WipeDeviceUserRecord has to follow once that record is done with.
 */
#include "sheetprinterdata.h"

#include <cstring>
#include <vector>

#include "deviceoptions.h"
#include "featurerecord.h"
#include "hostnames.h"
#include "pluginmodule.h"
#include "printerrecord.h"
#include "uicipher.h"
#include "winnls.h"
#include "winreg.h"
#include "winspool.h"
#include "winuser.h"
#include "wstr.h"

namespace {

DWORD SetData(HANDLE printer, const WCHAR* name, DWORD type, const void* data, DWORD bytes) {
  if (!printer) return ERROR_INVALID_HANDLE;
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), type, static_cast<BYTE*>(const_cast<void*>(data)), bytes);
}

// A value of at most `capacity` bytes; its length in *read.
bool GetData(HANDLE printer, const WCHAR* name, void* data, DWORD capacity, DWORD* read) {
  DWORD type = 0, needed = 0;
  if (!printer) return false;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, static_cast<BYTE*>(data), capacity, &needed) !=
      ERROR_SUCCESS)
    return false;
  *read = needed;
  return needed <= capacity;
}

// The returned name points into *info, so it is good only while that buffer lives unchanged.
const WCHAR* PrinterFullName(HANDLE printer, std::vector<BYTE>* info) {
  if (!FetchPrinterRecord(printer, 2, info)) return nullptr;
  return reinterpret_cast<PRINTER_INFO_2W*>(info->data())->pPrinterName;
}

}  // namespace

BOOL ReadDevOptionPrinterData(DevOption* block, HANDLE printer) {
  if (!block) return FALSE;
  // The buffer starts at zero, so a shorter value is accepted and zero-extended: 100 stored bytes
  // fill the first 100 of the block and the rest stays zero. A failed read may have filled part of
  // it, hence the refill before the copy.
  std::vector<BYTE> buffer(sizeof(DevOption), 0);
  DWORD read = 0;
  const bool ok = GetData(printer, u"DevOption", buffer.data(), (DWORD)buffer.size(), &read);
  if (!ok) buffer.assign(sizeof(DevOption), 0);
  std::memcpy(block, buffer.data(), sizeof(DevOption));
  return ok ? TRUE : FALSE;
}

DWORD WriteDevOptionPrinterData(const DevOption* block, HANDLE printer) {
  return SetData(printer, u"DevOption", REG_BINARY, block, sizeof(DevOption));
}

DWORD WriteCollatePrinterData(HANDLE printer, const DevOption* devOption) {
  const DWORD available =
      IsCollateOptionAvailable(Plugin().record, Plugin().deviceOptions, devOption, 1) ? 1 : 0;
  return SetData(printer, u"LDCol", REG_DWORD, &available, sizeof available);
}

void ReadHostRecord(HANDLE printer, BYTE (&record)[kSheetHostRecordBytes]) {
  // The eighteenth unit leaves room for a terminator, but only 17 units (34 bytes) go into the
  // record, at bytes 81 to 114, right up to the charge number at 115. When the read fails, those
  // bytes keep what the caller had there.
  WCHAR host[kHostTextChars + 1] = {};
  DWORD read = 0;
  if (GetData(printer, u"Host", host, sizeof host, &read))
    std::memcpy(record + kHostTextOffset, host, kHostTextChars * sizeof(WCHAR));
  WCHAR charge[kChargeNumberChars + 1] = {};
  if (GetData(printer, u"ChargeNumber", charge, sizeof charge, &read)) {
    char ansi[kChargeNumberChars + 1] = {};
    WideCharToMultiByte(CP_ACP, 0, charge, -1, ansi, sizeof ansi, nullptr, nullptr);
    std::memcpy(record + kChargeNumberOffset, ansi, kChargeNumberChars);
  }
}

DWORD WriteChargeNumber(HANDLE printer, const BYTE (&record)[kSheetHostRecordBytes]) {
  // The charge number: its 5 ANSI characters as UTF-16 text with the length converted.
  char ansi[kChargeNumberChars + 1] = {};
  std::memcpy(ansi, record + kChargeNumberOffset, kChargeNumberChars);
  WCHAR charge[kChargeNumberChars + 1] = {};
  const int chars = MultiByteToWideChar(CP_ACP, 0, ansi, (int)strnlen(ansi, kChargeNumberChars), charge,
                                        kChargeNumberChars);
  // The byte count leaves out the terminator: "123" is stored as 6 bytes and an empty field as 0.
  // The zeroed, one unit longer buffer in ReadHostRecord supplies the end of the text.
  return SetData(printer, u"ChargeNumber", REG_SZ, charge, (DWORD)(chars > 0 ? chars : 0) * 2);
}

DWORD WriteHostText(HANDLE printer, const BYTE (&record)[kSheetHostRecordBytes]) {
  WCHAR host[kHostTextChars] = {};
  std::memcpy(host, record + kHostTextOffset, sizeof host);
  return SetData(printer, u"Host", REG_SZ, host, sizeof host);
}

void ReadDeviceUserRecord(HANDLE printer, DeviceUserRecord* record) {
  WipeDeviceUserRecord(record);
  DWORD read = 0;
  if (!GetData(printer, u"VexlinkDrvUserPass", record->stored, sizeof record->stored, &read) ||
      read != sizeof record->stored) {
    WipeDeviceUserRecord(record);
    return;
  }
  // The stored text's length lies after its 74 bytes.
  int16_t length = 0;
  std::memcpy(&length, record->stored + 74, sizeof length);
  char* text = reinterpret_cast<char*>(record->stored);
  // The length comes from the stored value, so its range is checked before DecryptUiText uses it
  // to decipher the bytes in place.
  if (length <= 0 || length > kDeviceUserTextChars || DecryptUiText(printer, text, length, kDeviceUserTextChars) <= 0) {
    // A record that cannot be deciphered leaves the password empty, never its cipher bytes.
    WipeDeviceUserRecord(record);
    return;
  }
  const int plain = (int)strnlen(text, kDeviceUserTextChars);
  // The limit is one below kDeviceUserTextChars, so the last unit stays zero from the wipe at the
  // start and ends the text. A failed conversion gives length 0.
  const int chars = MultiByteToWideChar(1252, 0, text, plain, record->szText, kDeviceUserTextChars - 1);
  record->nTextLength = (int16_t)(chars > 0 ? chars : 0);
}

void WipeDeviceUserRecord(DeviceUserRecord* record) {
  // A plain memset of memory that is not read again may be dropped by the compiler;
  // SecureZeroMemory is not.
  if (record) SecureZeroMemory(record, sizeof *record);
}

SheetUserClass GetSheetUserClass(HANDLE printer) {
  std::vector<BYTE> info;
  const WCHAR* name = PrinterFullName(printer, &info);
  if (!name) return SheetUserClass::User;
  // Tested before the administrator probe, so a connection is Client even for a user who could
  // administer the printer.
  if (IsPrinterKeyMissing(printer)) return SheetUserClass::Client;  // a printer connection
  // The open itself is the test, as the spooler refuses this access to users without the right;
  // the handle serves nothing else.
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name), &h, &admin)) return SheetUserClass::User;
  ClosePrinter(h);
  return SheetUserClass::Administrator;
}

DWORD SheetExcelJobCtrl(HANDLE printer) {
  DWORD value = 0;
  if (ReadUserDword(printer, u"ExcelJobCtrl", &value)) return value;
  WriteUserDword(printer, nullptr, 0, true);
  return Plugin().record ? (DWORD)Plugin().record->ExcelJobCtrlDefault : 0;
}

BOOL SetEntryPaperNameUpdateFlag(HANDLE printer, BYTE flag) {
  return WriteUserDword(printer, u"EntryPaperNameUpdateFlag", flag, true) ? TRUE : FALSE;
}

void EnsurePrinterDefaultDevMode(HANDLE printer) {
  if (!printer) return;
  std::vector<BYTE> info;
  if (FetchPrinterRecord(printer, 8, &info) && reinterpret_cast<PRINTER_INFO_8W*>(info.data())->pDevMode) return;
  std::vector<BYTE> names;
  const WCHAR* name = PrinterFullName(printer, &names);
  // With mode 0 the driver only returns the size it needs, private part included. The second call
  // fills a buffer of that size with the defaults and shows no dialog.
  const LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name), nullptr, nullptr, 0);
  if (size <= 0) return;
  std::vector<BYTE> devMode((size_t)size, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(devMode.data());
  if (DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name), dm, nullptr, DM_OUT_BUFFER) != IDOK) return;
  PRINTER_INFO_8W level8{dm};
  SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(&level8), 0);
}

BOOL IsPrinterInitialized(LPCWSTR printerName) {
  HANDLE printer = nullptr;
  // Full access is needed because the value may have to be created below; an account without it
  // gets TRUE.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &all)) return TRUE;
  DWORD value = 0, read = 0;
  BOOL initialized = FALSE;
  if (GetData(printer, u"InitializeData", &value, sizeof value, &read)) {
    initialized = read == sizeof value && value != 0;
  } else {
    value = 0;
    SetData(printer, u"InitializeData", REG_DWORD, &value, sizeof value);
  }
  ClosePrinter(printer);
  return initialized;
}

void MarkPrinterInitialized(LPCWSTR printerName) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &all)) return;
  const DWORD one = 1;
  SetData(printer, u"InitializeData", REG_DWORD, &one, sizeof one);
  ClosePrinter(printer);
}

BOOL GetPrinterDefaultPrivateBlock(HANDLE printer, DocDMode* block) {
  std::vector<BYTE> info;
  if (!block || !FetchPrinterRecord(printer, 2, &info)) return FALSE;
  const auto* p2 = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  if (!p2->pDevMode) return FALSE;
  // The private data follows the public part, so the range to search is the sum of both: 220 and
  // 1,000 bytes give 1,220.
  const size_t total = (size_t)p2->pDevMode->dmSize + p2->pDevMode->dmDriverExtra;
  const BYTE* end = info.data() + info.size();
  const BYTE* start = reinterpret_cast<const BYTE*>(p2->pDevMode);
  // The DEVMODE lies inside the record; a size reaching past it is not trusted.
  if (start < info.data() || start + total > end) return FALSE;
  const DocDMode* found = FindOEMDevPtrBounded(static_cast<const void*>(start), total);
  if (!found) return FALSE;
  std::memcpy(block, found, sizeof(DocDMode));
  return TRUE;
}
