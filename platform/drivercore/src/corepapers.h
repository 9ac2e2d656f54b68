// The papers the driver core knows: DEVMODE paper code, the form's name (as the form item of the
// sheet and the spooler's forms name it), the Print Schema media-size name and the size.
#pragma once

#include "devmode.h"

namespace corepapers {

struct MediaSize {
  short paper;
  const char16_t* form;
  const char* name;
  LONG width;  // micrometres
  LONG height;
};

inline constexpr MediaSize kMediaSizes[] = {
    {DMPAPER_LETTER, u"Letter", "NorthAmericaLetter", 215900, 279400},
    {DMPAPER_LEGAL, u"Legal", "NorthAmericaLegal", 215900, 355600},
    {DMPAPER_TABLOID, u"Tabloid", "NorthAmericaTabloid", 279400, 431800},
    {DMPAPER_EXECUTIVE, u"Executive", "NorthAmericaExecutive", 184150, 266700},
    {DMPAPER_STATEMENT, u"Statement", "NorthAmericaStatement", 139700, 215900},
    {DMPAPER_A3, u"A3", "ISOA3", 297000, 420000},
    {DMPAPER_A4, u"A4", "ISOA4", 210000, 297000},
    {DMPAPER_A5, u"A5", "ISOA5", 148000, 210000},
    {DMPAPER_A6, u"A6", "ISOA6", 105000, 148000},
    {DMPAPER_B4, u"B4 (JIS)", "JISB4", 257000, 364000},
    {DMPAPER_B5, u"B5 (JIS)", "JISB5", 182000, 257000},
    {DMPAPER_JAPANESE_POSTCARD, u"Japanese Postcard", "JapanHagakiPostcard", 100000, 148000},
    {DMPAPER_ENV_10, u"Envelope #10", "NorthAmericaNumber10Envelope", 104775, 241300},
    {DMPAPER_ENV_DL, u"Envelope DL", "ISODLEnvelope", 110000, 220000},
    {DMPAPER_ENV_C5, u"Envelope C5", "ISOC5Envelope", 162000, 229000},
};

}  // namespace corepapers
