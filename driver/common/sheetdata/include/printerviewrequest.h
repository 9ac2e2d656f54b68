// What the pages ask of the device library's printer picture (DrawPrinterView): the kind of
// sheet, the installed options, the paper source and the finishing the settings use. Built on
// the stack for each paint; an in-memory record, so its two pointers are native pointers in
// the documented field order (the device library of this tree reads this declaration).
#pragma once

#include <cstddef>
#include <cstdint>

#include "windows.h"

struct DeviceOptionRow;
struct DevOption;

#pragma pack(push, 1)
struct PrinterViewRequest {
  BYTE bDocumentSettings;                // 1 document pages, 0 the printer pages
  const DeviceOptionRow* pDeviceOptions;  // the model's device-option table
  const DevOption* pDevOption;           // the sheet's installed options
  CHAR szPaperSourceKey[32];             // option key of the current paper source, empty when unknown
  int32_t outputBin[13];                 // 258/259, 260/271, 261/272 ... 270/281, 282
  int32_t bCenterStapleFold;
  int32_t insertTray[5];                 // an insert cover that is on uses tray 1001 ... 1005
  int32_t foldingMode3To6[4];
  int32_t bTrim;
  int32_t foldingMode15_13_14[3];
  int32_t foldingMode1_2[2];
  int32_t foldingMode7To12[6];
  int32_t bFolding;
};
#pragma pack(pop)
static_assert(offsetof(PrinterViewRequest, pDeviceOptions) == 1 && offsetof(PrinterViewRequest, szPaperSourceKey) ==
                  1 + 2 * sizeof(void*),
              "printer view request: the pointers in their order");
static_assert(sizeof(PrinterViewRequest) == 185 - 8 + 2 * sizeof(void*), "printer view request: 185 bytes at 4-byte pointers");
