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
// Loads the six tables from the same data file as `file` at the first ask for any of them (the
// getters above), on whichever thread asks first, instead of now: a process that never shows a
// message (a ticket conversion) never writes the 3.5 MB of slots. A reader of its own is opened
// on the file now and keeps the file's bytes without holding the file open, so the texts are the
// file's as it is at this call; when that cannot be had the tables are loaded at once. A later
// load or FreeMessageTables drops a load still waiting.
void DeferMessageTables(DriverDataFile* file);
