/*
 * Keeps the driver user password in the printer's registry data as a fixed-size record: the cipher
 * text first, its 16-bit length at a set offset. Writing stores the record as given, so the caller
 * must encipher it beforehand, while ReadVxlkDriverUserPassword reads and deciphers it.
 */
#include "drvuserpass.h"

#include <cstring>

#include "uicipher.h"
#include "winreg.h"
#include "winspool.h"

BOOL ReadVexlinkDrvUserPass(HANDLE printer, BYTE* buffer) {
  if (!printer || !buffer) return FALSE;
  DWORD type = 0, needed = 0;
  DWORD status = GetPrinterDataW(printer, const_cast<LPWSTR>(u"VexlinkDrvUserPass"), &type, buffer,
                                 kVexlinkDrvUserPassBytes, &needed);
  // A value of another size is refused, so the offsets used later stay inside the record.
  return status == ERROR_SUCCESS && needed == kVexlinkDrvUserPassBytes;
}

BOOL WriteVexlinkDrvUserPass(HANDLE printer, const BYTE* record) {
  if (!printer || !record) return FALSE;
  return SetPrinterDataW(printer, const_cast<LPWSTR>(u"VexlinkDrvUserPass"), REG_BINARY, const_cast<BYTE*>(record),
                         kVexlinkDrvUserPassBytes) == ERROR_SUCCESS;
}

void ReadVxlkDriverUserPassword(int length, HANDLE printer, char* buffer, const FeatureRecord* record) {
  if (!buffer || length <= 0) return;
  // Cleared first, so every later failure leaves an empty password.
  std::memset(buffer, 0, static_cast<size_t>(length));
  BYTE stored[kVexlinkDrvUserPassBytes] = {};
  if (!record || !record->VXLKDriverUserPassword || !ReadVexlinkDrvUserPass(printer, stored)) return;
  int16_t cipherLength = 0;
  // Copied bytewise because the offset need not be aligned for an int16_t.
  std::memcpy(&cipherLength, stored + kVexlinkDrvUserPassLengthAt, 2);
  char text[kVexlinkDrvUserPassCipher + 1] = {};
  std::memcpy(text, stored, kVexlinkDrvUserPassCipher);
  if (DecryptUiText(printer, text, cipherLength, kVexlinkDrvUserPassCipher) > 0) lstrcpynA(buffer, text, length);
  WipeSecret(text, sizeof text);
  WipeSecret(stored, sizeof stored);
}
