// The keyword families whose ticket option names are built in code, and the keyword lists the
// conversions test by name.
#pragma once

#include "windows.h"

enum OptionFamily {
  FAMILY_TABLE = 0,            // every other keyword: the keyword tables
  FAMILY_WATERMARK_LIST,       // "List%04d" of value + 1
  FAMILY_OVERLAY_LIST,         // the same; a negative value has no name
  FAMILY_FONT_NAME,            // the font list entry with the stored face name
  FAMILY_FONT_COLOR,           // the option with the colour's value, else "Custom"
  FAMILY_COPY_PROTECT_TYPE,    // the preset or the machine-setting strings
  FAMILY_PROFILE_MODE_128,     // 128 + n: "List%04d" of n
  FAMILY_PROFILE_MODE_256,     // 256 + n: "List%04d" of n
  FAMILY_ENTRY_NAME,           // "List%04d" of the entry id, and back
  FAMILY_ENTRY_NAME_PER_PAGE,  // "List%04d" of the entry id; back by the tables
  FAMILY_PROFILE_ID,           // "Id%d" of the id, and back (a bare number reads too)
  FAMILY_TAB_USER_SIZE,        // "%ld" of the value; back by the tables
  FAMILY_PAPER,                // "UserPaper%04d" for user papers, full-bleed names, tables
  FAMILY_ENTRY_TRAY,           // the page's tray for 0x7FFF, else the tables
};

struct OptionFamilyRow {
  const char* keyword;
  OptionFamily family;
  const char* setting;  // the entry trays' feature setting
};

// The family of a keyword (FAMILY_TABLE for keywords not listed).
const OptionFamilyRow* FindOptionFamily(const char* keyword);
OptionFamily OptionFamilyOf(const char* keyword);

// Whether "UserPaper" + n names a user paper of this paper keyword when read back.
bool PaperNameReadsUserPaper(const char* keyword);
// The model's UI feature of a paper keyword ("PaperSize", "OutPaperSize", ...), or null.
const char* PaperUiFeature(const char* keyword);
