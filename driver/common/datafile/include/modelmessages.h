// Authentication result messages and the version texts of the driver's data.
#pragma once

#include "driverdatafile.h"

#define MODEL_MESSAGE_ROWS 22
#define VERSION_TEXT_CHARS 32  // 31 characters and the terminator

// One row of the result-message table. In memory: native pointers in the documented order.
struct ModelMessageRow {
  LONG flags;             // bit 0: match on the result code; bit 1: match on the detail key
  LONG resultCode;
  const CHAR* detailKey;  // built in
  LONG messageNumber;     // entry of "MessageStr"
  WCHAR* text;            // loaded text (290 units), null until loaded
  HGLOBAL block;          // the movable block behind `text`
};

// Reads the texts of every row from "MessageStr"; 1 when the section was read, 0 when it is
// absent or memory ran out (then every text is freed).
int LoadModelMessageTexts(DriverDataFile* file);
void FreeModelMessageTexts();
// The text of the first row that matches the code and the detail key (may be null); the text
// of message 424 when that row has no text or no row matches; null when 424 has none either.
LPCWSTR GetModelMessage(LONG resultCode, LPCSTR detailKey);
LPCWSTR GetModelMessageById(LONG messageNumber);

// Version texts, each with its built-in value until a source replaces it.
enum VersionTextId {
  VERSION_BASIC,
  VERSION_UISETUP,
  VERSION_LOCALIZE,
  VERSION_COMMAND,
  VERSION_CONSTRAINT,
  VERSION_DRIVER,
  VERSION_TEXT_COUNT
};
LPCWSTR GetVersionText(VersionTextId id);
// Puts every version text back to its built-in value.
void ResetVersionTexts();

void ReadDeviceDataVersions(DriverDataFile* file);
void ReadCommandVersion(HMODULE module);   // QXVPJLMC.QDT beside the module
void ReadDriverVersion(HMODULE module);    // QXVDRVR_.QDT beside the module
// `header` is the 240-byte rule-file header: version key at +48 (64 bytes), text at +112.
void ReadConstraintVersion(const BYTE* header);

// Zero-fill `capacity` units, then copy up to capacity - 1 of them from the file until a
// terminator, a read error or the end of the file.
void ReadNarrowTextAt(DWORD capacity, LPSTR dest, DriverDataFile* file, DWORD offset);
void ReadWideTextAt(DWORD capacity, LPWSTR dest, DriverDataFile* file, DWORD offset);
