// Reader of compiled resource data (.res): the RESOURCEHEADER records the resource compiler
// writes, each with its type, name, language and data.
#pragma once

#include "dialog_internal.h"

#include <string>
#include <vector>

namespace qxvu {

struct ResEntry {
  NameOrId type;
  NameOrId name;
  WORD language = 0;
  DWORD version = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
};

// Reads every record of size bytes at data (the leading empty record is skipped). A damaged
// file (a record running past the end, a bad header size) gives false and a reason; the
// entries then point into data, which must outlive them.
bool ParseResourceData(const void* data, size_t size, std::vector<ResEntry>* out, std::string* error);

// Whether a resource name or type argument (an ordinal, "#123", or a name compared without
// case) names the entry's field.
bool NameMatches(const NameOrId& field, LPCWSTR arg);

}  // namespace qxvu
