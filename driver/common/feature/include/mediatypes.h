// Media weights in their eleven units, and the six lists behind the media-type list view
// (paper size, orientation, media type, weight, colour, pre-punched state).
#pragma once

#include "driverdatafile.h"
#include "featurerecord.h"
#include "optionrows.h"
#include "windows.h"

#pragma pack(push, 1)
struct WeightUnitRow {
  CHAR unitKey[32];
  CHAR displayKey[32];
  WCHAR displayText[48];  // empty until loaded
};
#pragma pack(pop)
static_assert(sizeof(WeightUnitRow) == 160);

// The process-wide table: WEIGHT_UNIT_COUNT rows (index = weight unit number) and an empty row.
WeightUnitRow* WeightUnitTable();
// The unit whose unit key equals `key` exactly, or -1.
LONG FindWeightUnitIndex(LPCSTR key);
// The suffix the media-weight rows append to their key for unit `index`.
LPCSTR WeightUnitSuffix(LONG index);

// Reads the units' display texts from a key/text section ("MediaType_WeightUnit").
void LoadWeightUnitNames(DriverDataFile* file, LPCSTR section);
// Reads each weight's name per unit from a key/text section ("MediaWeight_by_Unit"); unit names
// still empty afterwards take the weight's common name.
void LoadMediaWeightUnitNames(DriverDataFile* file, LPCSTR section, MediaWeightRow* weights);

// A weight's name in a unit (the common name while "MediaType_WeightUnit" is off or for a unit
// outside 0..10; only the low 8 bits of `unit` count).
LPCWSTR GetMediaWeightName(const FeatureRecord* record, const MediaWeightRow* weight, LONG unit);
// The same for a media-type list entry, looked up by key in the record's "MediaWeight" list.
LPCWSTR GetMediaWeightNameByKey(const FeatureRecord* record, const OptionRowS144* entry,
                                LONG unit);

BOOL IsMediaWeightShown(const FeatureRecord* record);
BOOL IsMediaColorShown(const FeatureRecord* record);
BOOL IsMediaPrePunchedShown(const FeatureRecord* record);

// A media-type list entry: 144 bytes, the shape of the S144 option rows.
typedef OptionRowS144 MediaTypeListEntry;
void InitMediaTypeEntry(MediaTypeListEntry* entry);
void FillMediaTypeEntry(MediaTypeListEntry* entry, const OptionEntry* row, LPCWSTR name);

// 1 when the key/text section holds `key` (whole, without regard to case) with a non-empty
// text, copied with at most capacity - 1 characters; else 0.
BOOL ReadMediaTypeListText(LPCSTR key, LPCSTR section, DriverDataFile* file, LPWSTR text,
                           DWORD capacity);

enum MediaTypeListKind {
  MEDIA_LIST_SIZE,
  MEDIA_LIST_ORIENTATION,
  MEDIA_LIST_TYPE,
  MEDIA_LIST_WEIGHT,
  MEDIA_LIST_COLOR,
  MEDIA_LIST_HOLE,
  MEDIA_LIST_COUNT,
};
struct MediaTypeLists {
  MediaTypeListEntry* lists[MEDIA_LIST_COUNT];
};

// The six builders; each list has room for its source rows, the closing entry and the end.
void AddMediaTypeSizeEntries(DriverDataFile* file, const FeatureRecord* record, MediaTypeListEntry* list);
void AddMediaTypeOrientEntries(DriverDataFile* file, const FeatureRecord* record, MediaTypeListEntry* list);
void AddMediaTypeTypeEntries(DriverDataFile* file, const FeatureRecord* record, MediaTypeListEntry* list);
void AddMediaTypeWeightEntries(DriverDataFile* file, const FeatureRecord* record, MediaTypeListEntry* list);
void AddMediaTypeColorEntries(DriverDataFile* file, const FeatureRecord* record, MediaTypeListEntry* list);
void AddMediaTypeHoleEntries(DriverDataFile* file, const FeatureRecord* record, MediaTypeListEntry* list);

// Builds the six lists; null for null arguments or when an allocation fails.
MediaTypeLists* BuildMediaTypeLists(DriverDataFile* file, const FeatureRecord* record);
void FreeMediaTypeLists(MediaTypeLists* lists);

// One line of a media-type list view, written into `text` of `capacity` characters:
// "%03d-%s" for numbers 1 to 500; for -2 six blanks and the name of the media-type list entry
// whose value is `typeValue` (text untouched when none has it); otherwise six blanks and
// `paperProfileText` (the text for an unlisted paper profile).
void FormatMediaTypeEntry(LPWSTR text, DWORD capacity, SHORT number, LPCWSTR name,
                          SHORT typeValue, const MediaTypeLists* lists, LPCWSTR paperProfileText);
