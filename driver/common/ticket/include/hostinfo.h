// What the PrintTicket side needs to know about its surroundings: the host process's file name,
// a printer's and its driver's names, a file's product version and the TrueType families
// installed for the screen. Free functions with HRESULT results and no state.
#pragma once

#include "ticketrecords.h"
#include "windows.h"

// The host's executable path, or with nameOnly its file name and extension (nothing copied and
// S_OK when either is empty). E_FAIL when the text does not fit the capacity.
HRESULT GetHostProcessName(LPWSTR buffer, DWORD capacity, BOOL nameOnly);
// The printer's name (level-2 printer information). A name that does not fit copies nothing.
HRESULT GetPrinterNameFromHandle(HANDLE printer, LPWSTR buffer, DWORD capacity);
// The printer driver's name (level-1 driver information). A name that does not fit copies nothing.
HRESULT GetDriverNameFromHandle(HANDLE printer, LPWSTR buffer, DWORD capacity);
// The "ProductVersion" text of the file's version resource; with several translations the last
// one that has a fitting version wins.
HRESULT GetFileProductVersion(LPCWSTR path, LPWSTR buffer, DWORD capacity);
// Appends the TrueType families of the screen (no device fonts, no "@", "&" or "$" names) and
// numbers every entry of the list "Font0001", "Font0002", ...
HRESULT EnumerateInstalledFonts(OptionRecordList* list);
