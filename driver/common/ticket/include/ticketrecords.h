// The records that the keyword groups hand to the ticket and capabilities documents: option
// entries, option records, option properties and parameter definitions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "wintypes.h"

// One (key, value) pair of an option: an integer value, or for the separate-page feature a text.
struct TicketOptionEntry {
  std::string key;
  LONG value = 0;
  std::string text;
};
typedef std::vector<TicketOptionEntry> OptionEntryList;

// One option of an option list: its name, its display name and the standard option it stands
// for (which may begin with a namespace marker such as "%s{NS(mspsk)}"), all narrow texts in the
// system code page.
struct OptionRecord {
  std::string name;
  std::string displayName;
  std::string standardOption;
};
typedef std::vector<OptionRecord> OptionRecordList;

// Per option name, the pairs written as scored properties of that option.
typedef std::map<std::string, OptionEntryList> TicketOptionPropertyMap;

struct StringParameterDefinition {
  std::string displayName;
  std::string defaultValue;
  LONG minLength = 0;
  LONG maxLength = 0;
  std::string unitType;
  std::string mandatory;
};

struct IntegerParameterDefinition {
  std::string displayName;
  LONG defaultValue = 0;
  LONG minimum = 0;
  LONG maximum = 0;
  std::string multiple;
  std::string unitType;
  std::string mandatory;
};

struct DecimalParameterDefinition {
  std::string displayName;
  FLOAT defaultValue = 0;
  FLOAT minimum = 0;
  FLOAT maximum = 0;
  std::string multiple;
  std::string unitType;
  std::string mandatory;
};
