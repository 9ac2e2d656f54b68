// The six process-wide message tables: numbered texts of message boxes, conflict questions,
// warnings, tool tips, view tips and hints, filled from the device data file at attach.
#pragma once

#include "driverdatafile.h"

#define MESSAGE_TABLE_ENTRIES 999
#define MESSAGE_TABLE_STRIDE 290         // UTF-16 units per entry, terminator included
#define MESSAGE_LONG_TEXT_BYTES 1000     // the two long entries: up to 451 characters

// Allocates the six tables and the two long-text blocks (zero-filled movable memory); a table
// whose allocation fails keeps a null handle.
void AllocateMessageTables();
// Frees every table with its long-text block and clears the handles.
void FreeMessageTables();

HGLOBAL GetMessageStrTable();
HGLOBAL GetChgMessageStrTable();
HGLOBAL GetCstMessageStrTable();
HGLOBAL GetToolChipStrTable();
HGLOBAL GetViewTipsStrTable();
HGLOBAL GetHintStrTable();
HGLOBAL GetHintStrLongText();     // "HintStr" entry 307
HGLOBAL GetToolChipStrLongText(); // "ToolChipStr" entry 340

// Entry n of a locked table; for n of 999 or more (or a null table) a process-wide empty text.
LPWSTR GetMessageTableEntry(LPWSTR table, UINT n);
int GetMessageTableEntryLength(LPWSTR table, UINT n);

// Fills one locked table from a key/text section; the key's first run of digits is the entry.
void LoadMessageTable(DriverDataFile* file, LPCSTR section, LPWSTR table, UINT stride);
// Loads all six tables in their fixed order (locking and unlocking each).
void LoadAllMessageTables(DriverDataFile* file);
