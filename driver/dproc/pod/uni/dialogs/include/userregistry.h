// The per-user, per-printer registry key (PrinterUserKey, "Software\<company>\<driver>\<printer>")
// under the calling thread's identity (HKEY_USERS\<SID> while impersonating, else
// HKEY_CURRENT_USER), the per-user values kept there, the inter-sheet lists and printer-resident
// colour profile lists, and the default blocks that printer data supplies for a sheet.
#pragma once

#include "pagecontext.h"
#include "intersheetlists.h"
#include "printerrecord.h"  // IsPrinterRawOnly, IsPrinterKeyMissing
#include "userkey.h"
#include "winreg.h"
#include "winsecurity.h"

struct DriverDataFile;
struct FeatureRecord;

int OpenPrinterUserRegKey(HANDLE printer, HKEY* key, REGSAM access);
// "Software\<company>\<driver>\<printer>" (+ "\" sub) for the printer's names; 0 when it does
// not fit.
int BuildPrinterUserKeyPath(HANDLE printer, LPCWSTR sub, LPWSTR path, DWORD count);

int QueryUserExcelJobCtrl(HANDLE printer, DWORD* value, LPCWSTR company);
DWORD ReadUserExcelJobCtrl(HANDLE printer, LPCWSTR company);
void EnsureExcelJobCtrlKey(HANDLE printer, void* ignored, LPCWSTR company);
int WriteUserExcelJobCtrl(HANDLE printer, DWORD value, LPCWSTR company);
DWORD ReadDefaultExcelJobCtrl(HANDLE printer, void* ignored);
int GetEntryPaperNameUpdateFlag(HANDLE printer, void* ignored, BYTE* flag);
int SetEntryPaperNameUpdateFlag(HANDLE printer, void* ignored, BYTE flag);

// Inter-sheet lists "InterSheetList%d" (1 to 10); the reader and the key are the common store's.
int SaveUserInterSheetList(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, int listNumber,
                           const PerPageEntryList* list);

DWORD ComputeBlobChecksum(const void* block, DWORD length);

int ReadDefaultOEMDEV(HANDLE printer, DocDMode* destination);
DocDMode* LoadSheetDefaultDMode(const FeatureRecord* record, const PageContext* context, DriverDataFile* file);
DocDMode* ReloadSheetDefaultDMode(const PageContext* context);
DevOption* ReadDefaultDevOption(const PageContext* context);

// Printer-resident colour profile lists under PrinterUserKey\"Printer Resident".
#define PROFILE_ENTRY_BYTES 172
#define PROFILE_LIST_ENTRIES 12
#define PROFILE_LIST_BYTES 2064
void LoadRgbSourceProfileList(HANDLE printer, BYTE** block, DWORD* count);
void LoadSimulationProfileList(HANDLE printer, BYTE** block, DWORD* count);
void LoadDestinationProfileList(HANDLE printer, BYTE** block, DWORD* count);
void SaveRgbSourceProfileList(HANDLE printer, const BYTE* block, DWORD count);
void SaveSimulationProfileList(HANDLE printer, const BYTE* block, DWORD count);
void SaveDestinationProfileList(HANDLE printer, const BYTE* block, DWORD count);
void FreeLocalBlock(void* block);
