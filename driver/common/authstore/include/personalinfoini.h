// Reads an INI-style text file whole in a given code page and answers key values of a section,
// keeping the bytes the profile functions would not (the personal-information import reads the
// user password key of section "PersonalInfo" in code page 1252). Lines are wiped when freed,
// since they may hold a password. Files above 1 MiB are refused.
#pragma once

#include "windows.h"

constexpr DWORD kPersonalInfoIniMaxBytes = 1u << 20;

class PersonalInfoIniReader {
 public:
  PersonalInfoIniReader() = default;
  virtual ~PersonalInfoIniReader();
  PersonalInfoIniReader(const PersonalInfoIniReader&) = delete;
  PersonalInfoIniReader& operator=(const PersonalInfoIniReader&) = delete;

  // 1 on success, 0 for an unopenable, unreadable, oversized or unconvertible file or on memory
  // shortage (lines read so far stay).
  int LoadFile(LPCWSTR fileName, UINT codePage);
  // Length of the text put into buffer; 0 when buffer is missing or the section is not found
  // (buffer unchanged).
  int GetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR buffer, int bufferChars);

 private:
  struct Line;
  Line* first_ = nullptr;
  Line* last_ = nullptr;
};
