// The 224-byte header in front of an overlay form file's archive, as stored on disk.
#pragma once

#include <cstddef>

#include "wintypes.h"

#pragma pack(push, 1)
struct FormFileHeader {
  char magic[4];             // "QFM3"
  WORD version;              // 2
  WORD headerSize;           // 224
  BYTE reserved1[8];
  char ansiName[64];         // the form name in the ANSI code page, NUL-terminated
  LONG paperWidth;           // tenths of a millimetre
  LONG paperLength;          // tenths of a millimetre
  WORD formType;             // 2
  WORD orientation;          // 1 portrait, 2 landscape
  BYTE reserved2[4];
  WCHAR unicodeName[64];     // the form name when it has no ANSI form, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(FormFileHeader) == 224, "form file header size");
static_assert(offsetof(FormFileHeader, version) == 4, "version");
static_assert(offsetof(FormFileHeader, headerSize) == 6, "header size");
static_assert(offsetof(FormFileHeader, ansiName) == 16, "ANSI name");
static_assert(offsetof(FormFileHeader, paperWidth) == 80, "paper width");
static_assert(offsetof(FormFileHeader, paperLength) == 84, "paper length");
static_assert(offsetof(FormFileHeader, formType) == 88, "form type");
static_assert(offsetof(FormFileHeader, orientation) == 90, "orientation");
static_assert(offsetof(FormFileHeader, unicodeName) == 96, "UTF-16 name");

constexpr DWORD kFormHeaderSize = 224;
constexpr WORD kFormHeaderVersion = 2;
constexpr WORD kFormOrientationPortrait = 1;
constexpr WORD kFormOrientationLandscape = 2;
