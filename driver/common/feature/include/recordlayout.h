// The layouts of the device data file's paper, output-paper, range and separator-page records,
// field by field, so that every reader of them names the field it takes instead of an offset.
// The layouts are the file's own and byte-exact; each is checked against the record sizes of the
// data-file reader. Sizes are in 0.1 mm, dot figures at the resolution beside them.
#pragma once

#include <cstddef>

#include "driverdatafile.h"
#include "sectionaccess.h"
#include "windows.h"

#pragma pack(push, 1)

// Page sizes in dots at one resolution.
struct PaperDotSize {
  LONG resolution;
  LONG width;
  LONG height;
};
static_assert(sizeof(PaperDotSize) == 12);

// Dot margins at one resolution.
struct PaperDotMargins {
  LONG resolution;
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
static_assert(sizeof(PaperDotMargins) == 20);

// The first 300 bytes, common to the paper-size and the output-size record.
struct PaperRecordHead {
  DWORD key;            // narrow key text
  DWORD displayText;    // narrow display text, 0 when only the wide one is given
  DWORD displayName;    // wide display text
  LONG reserved1;
  LONG value;           // paper code
  LONG reserved2;
  LONG width;
  LONG length;
  LONG maxWidth;        // the user paper's upper limits
  LONG maxLength;
  LONG dotSizesFlag;    // non-zero: the sizes below are given in dots
  PaperDotSize dotSizes[6];  // [0] at 600 dpi, [1] at the resolution it names
  LONG reserved3[2];
  LONG group2Flag;
  LONG group2[2];
  LONG margins[4];           // left, top, right, bottom
  PaperDotMargins dotMargins[6];  // [0] at the resolution it names, [1] at 1200 dpi
  LONG pointMargins[4];      // 1/72 inch
  LONG marginsFlag;          // non-zero: `margins` hold
  LONG dotMarginsFlag;       // non-zero: `dotMargins` hold
  LONG pointMarginsFlag;     // non-zero: `pointMargins` hold
};
static_assert(sizeof(PaperRecordHead) == 300);
static_assert(offsetof(PaperRecordHead, value) == 16);
static_assert(offsetof(PaperRecordHead, width) == 24);
static_assert(offsetof(PaperRecordHead, maxWidth) == 32);
static_assert(offsetof(PaperRecordHead, dotSizesFlag) == 40);
static_assert(offsetof(PaperRecordHead, dotSizes) == 44);
static_assert(offsetof(PaperRecordHead, group2Flag) == 124);
static_assert(offsetof(PaperRecordHead, margins) == 136);
static_assert(offsetof(PaperRecordHead, dotMargins) == 152);
static_assert(offsetof(PaperRecordHead, pointMargins) == 272);
static_assert(offsetof(PaperRecordHead, marginsFlag) == 288);
static_assert(offsetof(PaperRecordHead, pointMarginsFlag) == 296);

// A record of "PaperSize": the head, the job-command names, the half-size and the quarter-size
// output papers made from it and the countries whose default paper it is.
struct PaperSizeRecordLayout {
  PaperRecordHead head;
  LONG reserved[2];
  DWORD secondName;          // wide text
  CHAR command[128];         // "first,second" ticket names
  LONG extra[3];
  CHAR halfKey[32];
  LONG halfCode;
  LONG halfWidth;
  LONG halfLength;
  CHAR halfCommand[128];
  LONG halfDotSizesFlag;
  PaperDotSize halfDotSizes[6];
  LONG countryCodes[47];
  CHAR quarterKey[32];
  CHAR quarterCommand[128];
  LONG quarterCode;
  LONG quarterWidth;
  LONG quarterLength;
  LONG quarterDotSizesFlag;
  PaperDotSize quarterDotSizes[6];
};
static_assert(sizeof(PaperSizeRecordLayout) == sizeof(DriverDataPaperSizeRecord));
static_assert(offsetof(PaperSizeRecordLayout, secondName) == 308);
static_assert(offsetof(PaperSizeRecordLayout, command) == 312);
static_assert(offsetof(PaperSizeRecordLayout, extra) == 440);
static_assert(offsetof(PaperSizeRecordLayout, halfKey) == 452);
static_assert(offsetof(PaperSizeRecordLayout, halfCode) == 484);
static_assert(offsetof(PaperSizeRecordLayout, halfCommand) == 496);
static_assert(offsetof(PaperSizeRecordLayout, halfDotSizesFlag) == 624);
static_assert(offsetof(PaperSizeRecordLayout, countryCodes) == 700);
static_assert(offsetof(PaperSizeRecordLayout, quarterKey) == 888);
static_assert(offsetof(PaperSizeRecordLayout, quarterCommand) == 920);
static_assert(offsetof(PaperSizeRecordLayout, quarterCode) == 1048);
static_assert(offsetof(PaperSizeRecordLayout, quarterDotSizesFlag) == 1060);
static_assert(offsetof(PaperSizeRecordLayout, quarterDotSizes) == 1064);

// A record of "OutPaperSize".
struct OutPaperSizeRecordLayout {
  PaperRecordHead head;
  LONG reserved[2];
  DWORD secondName;  // wide text
  LONG values[3];
};
static_assert(sizeof(OutPaperSizeRecordLayout) == sizeof(DriverDataOutPaperSizeRecord));
static_assert(offsetof(OutPaperSizeRecordLayout, secondName) == 308);
static_assert(offsetof(OutPaperSizeRecordLayout, values) == 312);

#pragma pack(pop)

// The body of a range section, right after its header and descriptor: the text kind and text
// length limits of a text parameter, then the number range. Its last three words are the data
// file reader's range record.
struct RangeSectionBody {
  LONG reserved[6];
  LONG textKind;      // 101 or 102: a text parameter with the length limits below
  LONG shortestText;
  LONG longestText;
  LONG minimum;
  LONG maximum;
  LONG defaultValue;
};
static_assert(sizeof(RangeSectionBody) == sizeof(DriverDataRangeRecord));
static_assert(offsetof(RangeSectionBody, textKind) == 24);
static_assert(offsetof(RangeSectionBody, minimum) == offsetof(DriverDataRangeRecord, minimum));
static_assert(offsetof(RangeSectionBody, maximum) == offsetof(DriverDataRangeRecord, maximum));
static_assert(offsetof(RangeSectionBody, defaultValue) == offsetof(DriverDataRangeRecord, defaultValue));

// The body of a limit section ("UserLargePaper_Width", "UserLongLengthPaper_Length", ...).
struct LimitSectionBody {
  LONG minimum;
  LONG maximum;
};
static_assert(sizeof(LimitSectionBody) == 8);

// The default record of "SeparatorPage": offsets of the page's texts and font names, and the
// font sizes in points.
struct SeparatorPageRecord {
  DWORD key;
  DWORD displayText;
  DWORD displayName;
  DWORD titleText;
  LONG reserved1;
  DWORD titleFontName;
  LONG titleFontSizePoint;
  LONG reserved2;
  DWORD trailerTitleText;
  LONG reserved3[4];
  DWORD userSubjectText;
  LONG reserved4;
  DWORD userFontName;
  LONG userFontSizePoint;
  LONG reserved5[3];
  DWORD modelFontName;
  LONG modelFontSizePoint;
  LONG reserved6[6];
  DWORD copyCountSubjectText;
  LONG reserved7;
  DWORD copyCountFontName;
  LONG copyCountFontSizePoint;
};
static_assert(sizeof(SeparatorPageRecord) == 128);
static_assert(offsetof(SeparatorPageRecord, titleText) == 12);
static_assert(offsetof(SeparatorPageRecord, titleFontName) == 20);
static_assert(offsetof(SeparatorPageRecord, titleFontSizePoint) == 24);
static_assert(offsetof(SeparatorPageRecord, trailerTitleText) == 32);
static_assert(offsetof(SeparatorPageRecord, userSubjectText) == 52);
static_assert(offsetof(SeparatorPageRecord, userFontName) == 60);
static_assert(offsetof(SeparatorPageRecord, userFontSizePoint) == 64);
static_assert(offsetof(SeparatorPageRecord, modelFontName) == 80);
static_assert(offsetof(SeparatorPageRecord, modelFontSizePoint) == 84);
static_assert(offsetof(SeparatorPageRecord, copyCountSubjectText) == 112);
static_assert(offsetof(SeparatorPageRecord, copyCountFontName) == 120);
static_assert(offsetof(SeparatorPageRecord, copyCountFontSizePoint) == 124);

namespace feature {

// Where a section's body starts: after its header and descriptor.
constexpr DWORD kSectionBodyOffset = sizeof(DriverDataSectionHeader) + sizeof(DriverDataSectionDescriptor);
static_assert(kSectionBodyOffset == 64);

// Reads `size` bytes at `at` inside the section's body into `dest`; bytes past the file's end
// keep what `dest` held. False on a read error.
bool ReadSectionBody(DriverDataFile* file, const SectionInfo& section, DWORD at, DWORD size, void* dest);
// The whole stored {minimum, maximum} of a limit section (zero where the file ends first);
// false, and both zero, when the section is absent. The feature record keeps 16 bits of them.
bool ReadLimitSection(DriverDataFile* file, LPCSTR section, LimitSectionBody* limits);

// Copies a record read as bytes into its layout. `bytes` holds at least sizeof(*out) bytes.
void PaperSizeRecordFrom(const BYTE* bytes, PaperSizeRecordLayout* out);
void OutPaperSizeRecordFrom(const BYTE* bytes, OutPaperSizeRecordLayout* out);

// A fixed text field: its characters up to the first NUL within the field.
template <size_t N>
DWORD FieldLength(const CHAR (&field)[N]) {
  DWORD n = 0;
  while (n < N && field[n]) ++n;
  return n;
}

}  // namespace feature
