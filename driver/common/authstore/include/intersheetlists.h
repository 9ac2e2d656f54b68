// The per-user inter-sheet lists of a printer: "InterSheetList%d" (1 to 10) under the printer's
// per-user key, each a stored form of one PerPageEntryList. The dialogs keep them, the job
// ticket generator reads the one a job uses.
#pragma once

#include "perpage.h"
#include "windows.h"
#include "winreg.h"

#define INTER_SHEET_MAX_ENTRIES 1000  // a stored count above this is taken as this many

// The value names of one stored list.
#define INTER_SHEET_NAME_VALUE u"InterSheetListName"
#define INTER_SHEET_COUNT_VALUE u"ISPageListNum"
#define INTER_SHEET_ENTRY_VALUE_FORMAT u"ISPageListData%u"  // numbered from 1
#define INTER_SHEET_TAB_VALUE_1 u"TabSettingData1"
#define INTER_SHEET_TAB_VALUE_2 u"TabSettingData2"

// Opens (creating it when missing) "Software\<company>\<driver>\<printer>\InterSheetList<n>" of
// the calling user; leading backslashes of the printer name are skipped. Null when it cannot.
HKEY OpenInterSheetListKey(LPCWSTR company, LPCWSTR driverName, LPCWSTR printerName, int listNumber);
// A new list holding the stored one (empty when none is stored), or null when memory is short.
// Entries are read up to the first one missing or not 1,232 bytes long, and the count follows
// what was read; with keepUnmarked set, entries whose conflict mark is set are left out.
PerPageEntryList* LoadUserInterSheetList(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, int listNumber,
                                         BOOL keepUnmarked);
