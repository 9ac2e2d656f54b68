// The paper records of the ticket side's user papers: the user-paper bit of a paper value, the
// margins of a model paper and one entry of the user paper list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "windows.h"

// Paper values with this bit set are user papers (forms or custom paper entries).
constexpr LONG kCustomPaperBit = 0x1000;

// Margins of a paper in device dots, as the model's paper geometry gives them.
struct MarginQuad {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

// One user paper of the driver context's list (sizes in micrometres).
struct UserPaperEntry {
  LONG paperId = 0;
  std::string optionName;   // "UserPaper%04d" of the id
  std::string displayName;  // ANSI code page; empty for half sheets
  LONG width = 0;
  LONG length = 0;
};
using UserPaperList = std::vector<UserPaperEntry>;

// "UserPaper%04d" of a user paper's id: its option name in tickets.
std::string UserPaperOptionName(LONG paperId);

// A length in 1/100 mm as dots at the resolution (dots per inch), rounded; 0 for a length or
// resolution below 1.
inline LONG HundredthsToDots(LONG value, LONG resolution) {
  if (value < 1 || resolution < 1) return 0;
  return LONG((int64_t(value) * resolution + 1270) / 2540);
}
