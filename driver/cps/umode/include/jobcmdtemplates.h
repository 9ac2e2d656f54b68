// The job-command templates of QXVPJLMC.QDT: named groups of keyed rows, read once at attach
// into in-memory tables, and the cipher-selection numbers of section "PJL_Encryption".
//
// Every offset, count and length of the file is checked against the file before it is used:
// a damaged file gives groups that end early and empty texts, never a read outside the file.
// What was found damaged is kept as short reasons for the dumper and the tests.
#pragma once

#include <string>
#include <vector>

#include "jobcmdfile.h"

#define JOBCMD_START_TEXT_CHARS 1024    // "PJL_StartCommand" row texts
#define JOBCMD_BEGINPAGE_TEXT_CHARS 512 // "BeginPage" row texts

struct JobCommandTemplates {
  JobCommandTable* start = nullptr;      // "PJL_StartCommand", null when absent
  JobCommandTable* beginPage = nullptr;  // "BeginPage", null when absent
  LONG encKeyId = 1;
  LONG modelId = 0;
  std::vector<std::string> damage;       // "SECTION: WHY" lines of the last load
};

// Fills `out` from an open file: both command sections and the cipher numbers.
void LoadJobCommandTemplatesFrom(DriverDataFile* file, JobCommandTemplates* out);
void FreeJobCommandTemplatesOf(JobCommandTemplates* templates);

// Writes the text of the "BeginPage" row `key` of the group named `group` (both whole,
// case-sensitive) with WriteValueText, at most 128 bytes; "Undefined" for a missing "Weight",
// "None" for any other missing row. Answers 1.
int LookUpBeginPageText(const JobCommandTable* beginPage, LPSTR dest, LPCWSTR group, LPCSTR key);
