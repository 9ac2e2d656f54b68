// The section readers that fill the feature record after its switches: option lists, ranges,
// the model information and the tray tables, as one table in load order.
#pragma once

#include "driverdatafile.h"
#include "featurerecord.h"
#include "optionrows.h"
#include "windows.h"

enum class ReaderKind : BYTE {
  List,             // generic option list: shape, record, value rule and flags below
  Range16MaxMin,    // RangeMaxMin16 from the range record
  Range16MinMax,    // RangeMinMax16 from the range record
  Pair16MinMax,     // RangeMinMax16 from the {minimum, maximum} record behind the descriptor
  NmeStartNumber,   // RangeMaxMin16 from "NME_StartNumber" or, for dialog type 3, "NME2_StartNumber"
  Range32,          // RangePair {maximum, minimum}
  Range32NotNegative,  // RangePair; a negative value becomes 1
  Range32Zoom,      // RangePair; a maximum <= 0 becomes 400, a minimum <= 0 becomes 25
  Range32MaxOnly,   // LONG: the maximum
  Country,          // LONG: the first int32 of the first entry
  PaperSize,        // ReadPaperSizeList
  OutPaperPerPage,  // "PerPageListOutPaperSize": sizes resolved through the output sizes
  PBCoverSize,      // "PBCoverSize": the two sizes the cover dialog offers
  MediaTypeTray,    // BuildMediaTypeTrayList
  MediaWeight,      // ReadMediaWeightList
  DevInfo,          // model information and tray tables read between the lists
  MachineInfo,
  PaperSizeFigure,
  AllInTray,
  PbCoverTray,
};

// The record a list reads per entry.
enum class EntryRecord : BYTE {
  Option,      // DriverDataOptionRecord (148 bytes; value at 12, text at 16)
  ExtOption,   // DriverDataExtOptionRecord (156; value at 12, extra at 24, text at 28)
  OutPaper,    // DriverDataOutPaperSizeRecord (324; value at 16)
  Resolution,  // DriverDataResolutionRecord (36)
  TabPaper,    // DriverDataTabPaperRecord (28; value at 12)
};

enum class ValueRule : BYTE {
  Record,      // the record's value field
  Position,    // the entry's place in the section
  Fixed,       // a built-in table of keys and values
  LastDigit,   // the number read from the key's last digit character; 0 without a digit
  WeightUnit,  // the index of the key in the weight-unit table (exact)
  TrayKey,     // the paper-source number of the tray the key names in this tray-key list
};

// Flags of a list reader.
enum : WORD {
  READ_NO_ICON = 0x01,           // rows carry iconId 0
  READ_NO_TEXT = 0x02,           // the shape's text stays empty
  READ_NAME_IF_MATCHED = 0x04,   // only keys that the value rule knows get their name
  READ_STOP_AT_NO_KEY = 0x08,    // reading stops at the first entry whose key offset is 0
  READ_END_ROW_HEAD = 0x10,      // the end row carries rowSize and the warning icon
  READ_INSTALLED_ONLY = 0x20,    // entries whose present flag (extra) is 0 are left out
  READ_SET_TWO_COLOR = 0x40,     // sets the record's two-colour switch from the "2Color" key
};

// One entry record of a list section, of any record kind.
union EntryRecordData {
  DriverDataOptionRecord option;
  DriverDataExtOptionRecord ext;
  DriverDataOutPaperSizeRecord outPaper;
  DriverDataResolutionRecord resolution;
  DriverDataTabPaperRecord tab;
  BYTE bytes[sizeof(DriverDataOutPaperSizeRecord)];
};
// Reads the record of `kind` at `at`, zero-filled where the file ends first; false (a zero
// record) when `at` is 0 or nothing of the record lies in the file.
bool ReadEntryRecord(DriverDataFile* file, EntryRecord kind, DWORD at, EntryRecordData* out);
// The record's value field: +16 in output-size records, +12 in the others.
LONG EntryRecordValue(EntryRecord kind, const EntryRecordData& rec);
// The record's inline text and its room in bytes (option records); null and 0 for the others.
const CHAR* EntryRecordText(EntryRecord kind, const EntryRecordData& rec, DWORD* bytes);

// The texts of the reader table stand in its rows and a row names its value table by index, so
// the table holds no pointer: it stays in read-only data and the loader writes nothing into it
// when the library is loaded.
constexpr DWORD kFixedKeyChars = 32;       // the longest fixed key and its end
constexpr DWORD kMaxFixedValues = 5;       // the most keys one value table has
constexpr DWORD kReaderSectionChars = 28;  // the longest section name of the table and its end

struct FixedValue {
  char key[kFixedKeyChars];
  LONG value;
};
struct FixedValueTable {
  FixedValue rows[kMaxFixedValues];
  DWORD count;
  bool noCase;     // keys compared without regard to case; else exactly
  LONG otherwise;  // the value of any other key
};

struct SectionReaderRow {
  BYTE number;       // the reader's place in the load order (1..63; 0 for the readers between)
  char section[kReaderSectionChars];
  ReaderKind kind;
  RowShape shape;
  EntryRecord record;
  ValueRule rule;
  WORD flags;
  DWORD member;      // offset of the filled member in the FeatureRecord
  BYTE fixed;        // index of the value table of the Fixed rule (FixedValuesOf), 0 for none
};

// The readers in load order.
const SectionReaderRow* SectionReaderTable(DWORD* count);
// The value table a row's Fixed rule uses (empty for a row that has none).
const FixedValueTable& FixedValuesOf(const SectionReaderRow& row);
// Runs one reader.
void RunSectionReader(DriverDataFile* file, FeatureRecord* record, const SectionReaderRow& row);

// Zero-fills `limits`; FALSE when the section is absent, else reads its range record.
BOOL ReadRangeSection(LPCSTR section, RangeLimits* limits, DriverDataFile* file);
// Reads one generic option list into its member.
void ReadOptionListSection(DriverDataFile* file, FeatureRecord* record, const SectionReaderRow& row);
// Reads one of the seven tray-key lists into the member its bit selects (1 "FCoverTray", 2
// "BCoverTray", 4 "SeparatePageTray", 8 "OHPIntTray", 16 "PIFrontCover", 32 "PIBackCover",
// 64 "PerPageListPaperSrc"); other bits store nothing.
void ReadTrayListSection(DriverDataFile* file, LPCSTR section, FeatureRecord* record, DWORD bit);
void ReadMediaWeightList(DriverDataFile* file, FeatureRecord* record);
void BuildMediaTypeTrayList(DriverDataFile* file, FeatureRecord* record);
void ReadPaperSizeList(DriverDataFile* file, FeatureRecord* record);

// The list member a reader row fills (null for ranges and readers without a list).
void** SectionReaderListMember(FeatureRecord* record, const SectionReaderRow& row);
