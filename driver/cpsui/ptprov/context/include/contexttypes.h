// The record types the driver context works with: the keyword maps of the keyword tables and
// the option records and property lists of the ticket documents.
#pragma once

#include "ticketrecords.h"
#include "printschemadoc.h"
#include "ptdocument.h"
#include "pcdocument.h"

#include "keywordloader.h"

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
