// One row of a display-string table: the controls that show a text of the device data file and
// the key the text is read by. The libraries pass their tables to each other by this layout.
#pragma once

#include <cstddef>

#include "windows.h"

#define DISP_MAX_IDS 15
#define DISP_TEXT_CHARS 48  // terminator included: at most 47 characters
#define DISP_KEY_CHARS 32

#pragma pack(push, 4)
// One row: the controls that show the text (0 ends the list, -1 names no control), the text and
// the data-file key. A table ends with a row whose first id is 0 and whose key is empty.
struct DispStringRow {
  LONG ids[DISP_MAX_IDS];
  WCHAR text[DISP_TEXT_CHARS];
  CHAR key[DISP_KEY_CHARS];
};
#pragma pack(pop)
static_assert(sizeof(DispStringRow) == 188);
static_assert(offsetof(DispStringRow, text) == 60);
static_assert(offsetof(DispStringRow, key) == 156);
