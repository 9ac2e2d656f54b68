// The table behind the three passes over section "FeatureSetting": one row per switch field,
// with the rule that turns the entry's value into the field's value.
#pragma once

#include "featurerecord.h"
#include "windows.h"

enum class SwitchRule : BYTE {
  OnIfEnable,       // "Enable" 1, anything else 0
  OffIfDisable,     // "Disable" 0, anything else 1
  EnableOrDisable,  // "Enable" 1, "Disable" 0, anything else leaves the field
  OnIfDriver,       // "Driver" 1, anything else 0
  TypeNumber,       // "TYPE%d" with n up to a maximum gives n; otherwise as the parameter says
  Words,            // a table of words, optional TYPE forms, and what any other value gives
  Number,           // a decimal number, accepted within limits or clamped to them
  Condition,        // "Enable" gives 1 only while two other fields hold a given value
};

// Marks in SwitchParam.
constexpr LONG kSwitchKeep = 0x7FFFFFFF;       // leave the field as it is
constexpr LONG kSwitchTypeNumber = 0x7FFFFFFE;  // a TYPE form gives its own number
constexpr BYTE kFormType = 1;                  // "TYPE%d"
constexpr BYTE kFormDriverType = 2;            // "DriverTYPE%d"

// The texts of the table are held in the rows themselves, and a row names its parameter by
// index, so the table holds no pointer: it stays in read-only data and the loader writes
// nothing into it when the library is loaded.
constexpr DWORD kSwitchWordChars = 24;  // the longest word and its end
constexpr DWORD kMaxSwitchWords = 4;    // the most words one parameter has
constexpr DWORD kSwitchNameChars = 28;  // the longest key or member name and its end

struct SwitchWord {
  char word[kSwitchWordChars];  // compared whole and without regard to case
  LONG value;
  bool onlyInJapaneseLocale;  // gives the value only when the user's country code is 81, else 0
};

struct SwitchParam {
  SwitchWord words[kMaxSwitchWords];
  DWORD wordCount;
  BYTE typeForms;  // kFormType and/or kFormDriverType
  LONG typeMax;    // highest n a TYPE form accepts (from 1)
  LONG typeValue;  // what a TYPE form gives: kSwitchTypeNumber or a fixed value
  LONG otherwise;  // what any other value gives: kSwitchKeep or a value
  // Number rule: the value read as a signed decimal is accepted when it lies in
  // [minimum, maximum] (else `otherwise`), or clamped into it when `clamp` is set.
  LONG minimum;
  LONG maximum;
  bool clamp;
  // Condition rule: the fields at these record offsets must both hold conditionValue.
  DWORD conditionFieldA;
  DWORD conditionFieldB;
  LONG conditionValue;
};

struct SwitchRow {
  char key[kSwitchNameChars];
  DWORD offset;  // of the field in the FeatureRecord
  BYTE width;    // 4, or 1 for the My Tab fields
  SwitchRule rule;
  LONG defaultValue;
  BYTE pass;     // 1 ReadFeatureSwitches, 2 ReadFeatureSwitchesEx, 3 ReadMyTabSwitches
  BYTE param;  // index of the rule's parameter (SwitchParamOf), 0 for none
  char member[kSwitchNameChars];  // the field's name in the record
};

// The whole table: the rows of the switch block and the switches of the list block.
const SwitchRow* FeatureSwitchTable(DWORD* count);
// The parameter a row's rule uses (all zero for a row that has none).
const SwitchParam& SwitchParamOf(const SwitchRow& row);

// Applies one row's rule to one entry value (the field is read and written in `record`).
void ApplySwitchRule(FeatureRecord* record, const SwitchRow& row, LPCSTR value);
// Reads and writes a switch field as its width says.
LONG GetSwitchField(const FeatureRecord* record, const SwitchRow& row);
void SetSwitchField(FeatureRecord* record, const SwitchRow& row, LONG value);

// The country code of the user's default locale (LOCALE_ICOUNTRY as a number; 0 when the
// query fails).
LONG GetUserCountryCode();
