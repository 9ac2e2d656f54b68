// What the device-list refreshes share: the wait cursor, finding the printer and its address,
// the device library's paper queries, and the failure message.
#pragma once

#include "devicerecords.h"
#include "pagecontext.h"
#include "waitcursor.h"
#include "windows.h"

// Finds how the sheet's printer is reached and keeps its address in the sheet's UI state;
// TRUE when the device can be asked over the network.
BOOL FindSheetPrinterAddress(const PageContext* context);
// The sheet's address, or null.
LPCSTR SheetPrinterAddress(const PageContext* context);

// The device library's answers; FALSE when it is absent or the call failed.
BOOL AskDeviceInformation(LPCSTR address, DWORD* answer, InputTrayRecord* trays, LONG trayCount);
BOOL AskEntryPaperNames(LPCSTR address, LONG* count, EntryPaperNameRecord* records);
BOOL AskPaperProfiles(LPCSTR address, LONG* count, PaperProfileRecord* records);

// Caption 7 with text 154 (unreachable) or 153 (no information), warning icon.
void ShowDeviceListFailure(HWND window, int text);
