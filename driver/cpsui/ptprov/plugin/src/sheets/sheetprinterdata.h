// The printer data and per-user values the property sheets read and write: the device-option
// block, the collate availability ("LDCol"), the host record, the device user record, the user's
// class for My Tab, "ExcelJobCtrl", the entry-paper refresh flag, the printer's default DEVMODE
// and its initialisation mark. Writes answer the spooler's error (ERROR_SUCCESS when written).
#pragma once

#include "mytabmanagement.h"
#include "sheetdata.h"
#include "windows.h"

// "DevOption": at most 6,684 bytes into a zeroed block; FALSE (block zeroed) on any spooler
// error, a larger value included.
BOOL ReadDevOptionPrinterData(DevOption* block, HANDLE printer);
DWORD WriteDevOptionPrinterData(const DevOption* block, HANDLE printer);

// "LDCol" (REG_DWORD): whether collating is available with the installed options of `devOption`.
DWORD WriteCollatePrinterData(HANDLE printer, const DevOption* devOption);

// The printer host record: "Host" (17 UTF-16 units at byte 81) and "ChargeNumber" (5 ANSI
// characters at byte 115).
constexpr size_t kHostTextOffset = 81;
constexpr int kHostTextChars = 17;
constexpr size_t kChargeNumberOffset = 115;
constexpr int kChargeNumberChars = 5;
void ReadHostRecord(HANDLE printer, BYTE (&record)[kSheetHostRecordBytes]);
DWORD WriteChargeNumber(HANDLE printer, const BYTE (&record)[kSheetHostRecordBytes]);
DWORD WriteHostText(HANDLE printer, const BYTE (&record)[kSheetHostRecordBytes]);

// "VexlinkDrvUserPass": read and deciphered into the record with its UTF-16 copy; cleared when it
// cannot be read. WipeDeviceUserRecord clears the deciphered text for good.
void ReadDeviceUserRecord(HANDLE printer, DeviceUserRecord* record);
void WipeDeviceUserRecord(DeviceUserRecord* record);

// Who opens the sheet, for the My Tab mode (mytabmanagement.h): a printer connection when the
// printer has no key of its own, an administrator when it opens for administration, else a user.
SheetUserClass GetSheetUserClass(HANDLE printer);

// The user's "ExcelJobCtrl" of the printer, or the data file's default (the user's key is then
// created).
DWORD SheetExcelJobCtrl(HANDLE printer);
// Per-user "EntryPaperNameUpdateFlag" of the printer.
BOOL SetEntryPaperNameUpdateFlag(HANDLE printer, BYTE flag);

// Gives the printer a default DEVMODE (the driver's own) when it has none.
void EnsurePrinterDefaultDevMode(HANDLE printer);
// "InitializeData": 0 or absent (then created as 0) means not initialised; a printer that cannot
// be read counts as initialised.
BOOL IsPrinterInitialized(LPCWSTR printerName);
void MarkPrinterInitialized(LPCWSTR printerName);

// The private block of the printer's default DEVMODE; FALSE when it has none.
BOOL GetPrinterDefaultPrivateBlock(HANDLE printer, DocDMode* block);
