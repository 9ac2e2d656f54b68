// The reader of the job-command data file QXVPJLMC.QDT: a chain of named sections, each a list
// of named groups of keyed rows with their texts, read into in-memory tables. The job ticket
// generator and the ticket validator both read their sections through it.
//
// Every offset, count and length of the file is checked against the file before it is used:
// a damaged file gives groups that end early and empty texts, never a read outside the file.
// What was found damaged is kept as short reasons for the dumper and the tests.
#pragma once

#include <string>
#include <vector>

#include "driverdatafile.h"
#include "windows.h"

#define JOBCMD_MAX_GROUPS 512
#define JOBCMD_NAME_CHARS 32            // key and group name buffers, terminator included

#pragma pack(push, 1)
// File records (byte-exact).
struct JobCmdFileHead {
  DWORD reserved;
  DWORD end;  // section records start below this offset
};
struct JobCmdSectionRecord {
  CHAR name[36];
  DWORD next;
};
struct JobCmdGroupRecord {
  CHAR name[32];
  DWORD entryCount;
  DWORD firstEntry;
};
struct JobCmdEntryRecord {
  CHAR key[32];
  DWORD textLength;  // counting the terminating NUL
  DWORD textOffset;
  DWORD next;
};
struct JobCmdPairRecord {
  CHAR key[32];
  CHAR value[32];
};
#pragma pack(pop)
static_assert(sizeof(JobCmdFileHead) == 8);
static_assert(sizeof(JobCmdSectionRecord) == 40);
static_assert(offsetof(JobCmdSectionRecord, next) == 36);
static_assert(sizeof(JobCmdGroupRecord) == 40);
static_assert(offsetof(JobCmdGroupRecord, entryCount) == 32);
static_assert(offsetof(JobCmdGroupRecord, firstEntry) == 36);
static_assert(sizeof(JobCmdEntryRecord) == 44);
static_assert(offsetof(JobCmdEntryRecord, textLength) == 32);
static_assert(offsetof(JobCmdEntryRecord, textOffset) == 36);
static_assert(offsetof(JobCmdEntryRecord, next) == 40);
static_assert(sizeof(JobCmdPairRecord) == 64);

// One row of a group: key and text; the text buffer's capacity is the section's. In memory
// only. The rows of a group end with a row whose key and text are empty.
struct JobCommandRow {
  CHAR key[JOBCMD_NAME_CHARS];
  CHAR* text;  // at most capacity - 1 chars, always terminated; native pointer
};

// One group of a table; the table ends with a group whose name is empty and rows null.
struct JobCommandGroup {
  CHAR name[JOBCMD_NAME_CHARS];
  JobCommandRow* rows;  // null when the rows could not be allocated (an empty group)
};

struct JobCommandTable {
  std::vector<JobCommandGroup> groups;  // terminator included
  // Text storage: every row's text back to back, each terminated and no longer than the
  // section's capacity allows (capacity - 1 chars).
  std::vector<CHAR> texts;
  std::vector<std::vector<JobCommandRow>> rows;
  DWORD textCapacity = 0;
};

// Offset of the section record named `name` (case-insensitive, whole), or 0.
DWORD FindJobCommandSection(DriverDataFile* file, LPCSTR name);
// Reads one command section into a new table; null when the section is absent. Damage found is
// appended to `damage` (may be null).
JobCommandTable* LoadJobCommandSection(DriverDataFile* file, LPCSTR name, DWORD textCapacity,
                                       std::vector<std::string>* damage);
void FreeJobCommandTable(JobCommandTable* table);
// True when `size` bytes at `offset` lie inside the file and were read into `dest` (from the
// loaded bytes when the file has them); offset 0 is never inside.
bool ReadJobCommandBytes(DriverDataFile* file, DWORD offset, DWORD size, void* dest);

// Index of the first row whose key equals name (whole, case-sensitive); the terminating row's
// index when none does. A null row array answers 0 and the caller treats the group as empty.
int FindJobCommandRow(const JobCommandRow* rows, LPCSTR name);
// The text of that row ("" when missing).
LPCSTR JobCommandRowText(const JobCommandRow* rows, LPCSTR name);
// The group of a table whose name equals `name` (whole, case-sensitive), or null.
const JobCommandGroup* FindJobCommandGroup(const JobCommandTable* table, LPCSTR name);
