// The feature values kept in printer data: the administrator's fixed settings ("DD-FixSetting")
// and the device's custom papers ("M-CustomPaperData"). Both are accepted only at their exact
// size; anything else counts as absent.
#include <cstring>

#include "devicecustompaper.h"
#include "deviceoptions.h"
#include "winreg.h"
#include "winspool.h"

// Reads into a local copy so that the caller's list is either complete or all zeros, even after a
// partial read. A larger stored value fails the call itself; a smaller one is caught by comparing
// `needed`.
BOOL ReadFixSetting(HANDLE printer, FixSettingList* list) {
  if (!list) return FALSE;
  std::memset(list, 0, sizeof(*list));
  FixSettingList read{};
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(u"DD-FixSetting"), &type,
                             reinterpret_cast<LPBYTE>(&read), sizeof(read), &needed);
  if (rc != ERROR_SUCCESS || needed != sizeof(read)) return FALSE;
  *list = read;
  return TRUE;
}

// The stored settings take part in the decision only when they could be read; otherwise the answer
// rests on the record, the option and the table.
BOOL IsSecurePrintForced(const FeatureRecord* record, const DevOption* devOption,
                         const DeviceOptionTable* table, HANDLE printer) {
  FixSettingList list;
  if (ReadFixSetting(printer, &list))
    return IsSecurePrintFixedUnlessLocked(record, devOption, table, &list);
  return IsSecurePrintFixed(record, devOption, table);
}

// Writes the whole block under the name and size that LoadDeviceCustomPaperData expects, so a
// change of the structure's size makes it reject values stored earlier.
BOOL SaveDeviceCustomPaperData(HANDLE printer) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(u"M-CustomPaperData"), REG_BINARY,
                         reinterpret_cast<LPBYTE>(GetDeviceCustomPaperData()),
                         sizeof(DeviceCustomPaperData)) == ERROR_SUCCESS;
}

// Returns 0 for success and -1 for failure, not a BOOL. On failure only `reserved` has been
// cleared; the block's other fields keep the caller's values.
LONG LoadDeviceCustomPaperData(HANDLE printer, DeviceCustomPaperData* block) {
  if (!block) return -1;
  block->reserved = 0;
  DeviceCustomPaperData read{};
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(u"M-CustomPaperData"), &type,
                             reinterpret_cast<LPBYTE>(&read), sizeof(read), &needed);
  if (rc != ERROR_SUCCESS || needed != sizeof(read)) return -1;
  *block = read;
  return 0;
}
