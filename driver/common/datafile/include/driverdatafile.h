// The reader of the driver data files (.QDT): one open file, its sections and entries.
//
// A data file is a head, a chain of named section headers, and section bodies reached through
// absolute 32-bit little-endian file offsets. The reader makes the whole file one buffer when it
// can (a read-only view of the file, or a copy read into memory where it cannot be mapped), so
// the many small reads made while the model is loaded are memory copies; when it cannot, every
// read goes through the file handle with the same results.
//
// Every read is bounded by the file: offsets, counts and lengths taken from a file never make
// the reader touch memory outside its buffer or a destination beyond its stated size.
#pragma once

#include "windows.h"

#pragma pack(push, 1)

// File head, 8 bytes at offset 0.
struct DriverDataFileHead {
  DWORD reserved;  // the compiler stores its format mark here; the reader does not look at it
  DWORD end;       // section headers lie at offsets below this value
};
static_assert(sizeof(DriverDataFileHead) == 8);

// Section header, 52 bytes; the first one is at offset 8.
struct DriverDataSectionHeader {
  CHAR name[32];
  DWORD firstNode;  // first node of the key/text chain
  DWORD reserved1;  // the compiler stores the body kind here (for the dumper)
  DWORD reserved2;
  DWORD flags;      // bit 0x100 is tested by some readers
  DWORD next;       // offset of the next section header
};
static_assert(sizeof(DriverDataSectionHeader) == 52);
static_assert(offsetof(DriverDataSectionHeader, next) == 48);

// Section descriptor, 12 bytes, right after the header (header + 52).
struct DriverDataSectionDescriptor {
  DWORD count;
  DWORD defaultEntry;  // offset of the default entry (option sections)
  DWORD entryOffsets;  // offset of `count` DWORD entry offsets (option and record sections)
};
static_assert(sizeof(DriverDataSectionDescriptor) == 12);

// A node of a key/text chain, 16 bytes.
struct DriverDataListNode {
  DWORD key;       // narrow string
  DWORD reserved;
  DWORD value;     // wide string
  DWORD next;
};
static_assert(sizeof(DriverDataListNode) == 16);

// An option entry, 148 bytes; its first 16 bytes have the node's shape.
struct DriverDataOptionRecord {
  DWORD key;
  DWORD reserved;
  DWORD name;  // display name, wide
  LONG value;
  CHAR text[132];  // readers copy at most 128 bytes
};
static_assert(sizeof(DriverDataOptionRecord) == 148);

// The one record of a range section, 48 bytes at header + 64.
struct DriverDataRangeRecord {
  BYTE reserved[36];
  LONG minimum;
  LONG maximum;
  LONG defaultValue;
};
static_assert(sizeof(DriverDataRangeRecord) == 48);

// Output of ReadRangeRecord.
struct RangeLimits {
  LONG maximum;
  LONG minimum;
  LONG defaultValue;
};

// Fixed-size records. All begin like an option record (key offset at +0, display-name offset
// at +8); the other fields are read by their users at the offsets named here.
struct DriverDataPaperSizeRecord {  // "PaperSize"
  BYTE bytes[1136];
};
struct DriverDataOutPaperSizeRecord {  // "OutPaperSize"
  BYTE bytes[324];
};
struct DriverDataExtOptionRecord {  // "MediaType", "InTray", "ALL_InTray", "Collate"
  DWORD key;
  DWORD reserved;
  DWORD name;
  LONG value;
  LONG reserved2[2];
  LONG extra;  // "InTray": tray present flag; "Collate": copied to the row
  CHAR text[128];
};
struct DriverDataResolutionRecord {  // "Resolution"
  DWORD key;
  DWORD reserved;
  DWORD name;
  LONG reserved2[2];
  LONG horizontal;
  LONG vertical;
  LONG third;
  LONG depth;
};
struct DriverDataTabPaperRecord {  // "TabPaperPaperSize" (and the "DeviceOption" entries)
  DWORD key;
  DWORD reserved;
  DWORD name;
  LONG value;
  LONG values[3];
};
static_assert(sizeof(DriverDataPaperSizeRecord) == 1136);
static_assert(sizeof(DriverDataOutPaperSizeRecord) == 324);
static_assert(sizeof(DriverDataExtOptionRecord) == 156);
static_assert(sizeof(DriverDataResolutionRecord) == 36);
static_assert(sizeof(DriverDataTabPaperRecord) == 28);

// Setting blocks: the first entry offset points at this 12-byte block; the records follow.
struct DriverDataSettingBlock {
  LONG count;
  LONG reserved;
  DWORD first;
};
struct DriverDataSettingEntry {  // 64-byte records ("FeatureSetting")
  CHAR key[32];
  CHAR value[32];
};
struct DriverDataLongSettingEntry {  // 288-byte records ("ConsumSetting", ...)
  CHAR key[32];
  CHAR value[256];
};
static_assert(sizeof(DriverDataSettingBlock) == 12);
static_assert(sizeof(DriverDataSettingEntry) == 64);
static_assert(sizeof(DriverDataLongSettingEntry) == 288);

// Compact header variant (the job-command template file): 40-byte section headers and an
// 8-byte descriptor at header + 40.
struct DriverDataCompactHeader {
  CHAR name[32];
  DWORD firstNode;
  DWORD next;
};
struct DriverDataCompactDescriptor {
  DWORD count;     // entry count (key/text sections) or group count (command sections)
  DWORD offsets;   // command sections: offset of the group-offset array
};
static_assert(sizeof(DriverDataCompactHeader) == 40);
static_assert(sizeof(DriverDataCompactDescriptor) == 8);

#pragma pack(pop)

// The reader object, 4,632 bytes, handed as it is from one deliverable to another, so its layout
// is fixed: the file handle is kept as its 32-bit value (kernel handles always fit 32 bits), and
// the whole-file buffer's native address, which does not fit the 32-bit field at +4624, lives at
// the start of the reserved area beside the section index; +4624 then holds 1.
#pragma pack(push, 4)
struct DriverDataFile {
  DWORD file;  // handle value; 0 when closed
  union {
    WCHAR wide[260];
    CHAR narrow[260];
    BYTE bytes[520];
  } path;
  LONG wide;  // 1 when the path is wide
  BYTE reserved[4096];  // +0: buffer address, +8: section index address; the rest zero
  DWORD buffer;  // 1 while the whole-file buffer exists, 0 when reads go through the handle
  DWORD size;    // file size in bytes (valid while the buffer exists)
};
#pragma pack(pop)
static_assert(sizeof(DriverDataFile) == 4632);
static_assert(offsetof(DriverDataFile, path) == 4);
static_assert(offsetof(DriverDataFile, wide) == 524);
static_assert(offsetof(DriverDataFile, reserved) == 528);
static_assert(offsetof(DriverDataFile, buffer) == 4624);
static_assert(offsetof(DriverDataFile, size) == 4628);

// Capacities of the string readers.
#define DRIVERDATA_MAX_STRING 291       // bytes, terminator included
#define DRIVERDATA_MAX_WSTRING 290      // UTF-16 units, terminator included
#define DRIVERDATA_LONG_WSTRING 452     // UTF-16 units of ReadDriverDataLongWString's destination

// Opening and closing. The path is a WCHAR* when `wide` is set, else a CHAR*.
DriverDataFile* OpenDriverDataFile(LPCVOID path, BOOL wide);
DriverDataFile* OpenDriverDataFileW(LPCWSTR path);
// Opens QXVPSUIP.QDT in the folder of `module`.
DriverDataFile* OpenUiDataFile(HMODULE module);
void CloseDriverDataFile(DriverDataFile* file);
// The size of the open file in bytes (0 when it cannot be told); the bound of every count and
// offset taken from the file.
DWORD GetDriverDataFileSize(DriverDataFile* file);
// The whole-file buffer (GetDriverDataFileSize bytes), or null when reads go through the handle.
const BYTE* GetDriverDataBuffer(const DriverDataFile* file);
// Frees the whole-file buffer; every later read goes through the handle with the same results.
void ReleaseDriverDataBuffer(DriverDataFile* file);
// Closes the file handle of a reader that holds the whole file in its buffer: every later read
// comes from the buffer with the same results, and the file is no longer held open, so it may be
// replaced or removed meanwhile. FALSE, with the handle kept, when there is no buffer.
BOOL CloseDriverDataHandle(DriverDataFile* file);

// Raw reads at absolute offsets: bytes read, 0 at or past the end (or a failed seek), -1 on a
// read error.
LONG ReadDriverDataBytes(DriverDataFile* file, LPVOID dest, DWORD length, DWORD offset);
BOOL ReadDriverDataBlock(DriverDataFile* file, DWORD offset, DWORD size, LPVOID dest);
BOOL ReadDriverDataInt(DriverDataFile* file, DWORD offset, LONG* dest);

// Sections.
DWORD FindDriverDataSection(DriverDataFile* file, LPCSTR name);
BOOL ReadSectionHeader(DriverDataFile* file, DWORD offset, DriverDataSectionHeader* dest);
BOOL ReadSectionDescriptor(DriverDataFile* file, DWORD offset, DriverDataSectionDescriptor* dest);
BOOL ReadSectionDefaultKey(DriverDataFile* file, LPCSTR section, LPSTR dest, DWORD size);

// Entries and records.
BOOL ReadEntryNode(DriverDataFile* file, DWORD offset, DriverDataListNode* dest);
BOOL ReadOptionRecord(DriverDataFile* file, DWORD offset, DriverDataOptionRecord* dest);
BOOL ReadRangeRecord(DriverDataFile* file, DWORD offset, RangeLimits* dest);
BOOL ReadPaperSizeRecord(DriverDataFile* file, DWORD offset, DriverDataPaperSizeRecord* dest);
BOOL ReadOutPaperSizeRecord(DriverDataFile* file, DWORD offset, DriverDataOutPaperSizeRecord* dest);
BOOL ReadExtOptionRecord(DriverDataFile* file, DWORD offset, DriverDataExtOptionRecord* dest);
BOOL ReadResolutionRecord(DriverDataFile* file, DWORD offset, DriverDataResolutionRecord* dest);
BOOL ReadTabPaperSizeRecord(DriverDataFile* file, DWORD offset, DriverDataTabPaperRecord* dest);

// Strings. Capacity in bytes (at most 291) or UTF-16 units (at most 290), terminator included.
BOOL ReadDriverDataString(DriverDataFile* file, DWORD offset, LPSTR dest, DWORD capacity);
BOOL ReadDriverDataWString(DriverDataFile* file, DWORD offset, LPWSTR dest, DWORD capacity);
// Texts of up to 451 characters; dest holds at least DRIVERDATA_LONG_WSTRING units (904 bytes).
BOOL ReadDriverDataLongWString(DriverDataFile* file, DWORD offset, LPWSTR dest);

// Numbers in keys and values.
LONG ParseSignedDecimal(LPCSTR text);
LONG ParseFirstNumber(LPCSTR text);
void ParseNumberPair(LPCSTR text, SHORT* first, SHORT* second);
