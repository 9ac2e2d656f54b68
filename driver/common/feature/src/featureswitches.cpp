// The three passes over section "FeatureSetting" and the rules that turn an entry's value
// into a switch field.
#include "featureswitches.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "sectionaccess.h"
#include "wstr.h"

using feature::KeyEqualsNoCase;

namespace {

// n when `text` is `prefix` followed by the plain decimal form of n (no sign, no leading
// zero), compared without regard to case, and 1 <= n <= max; else 0.
LONG ParseTypeForm(LPCSTR text, LPCSTR prefix, LONG max) {
  if (!text) return 0;
  size_t n = std::strlen(prefix);
  if (_strnicmp(text, prefix, n) != 0) return 0;
  LPCSTR digits = text + n;
  if (*digits < '1' || *digits > '9') return 0;
  LONG value = 0;
  for (LPCSTR p = digits; *p; ++p) {
    if (*p < '0' || *p > '9' || p - digits >= 3) return 0;
    value = value * 10 + (*p - '0');
  }
  return value <= max ? value : 0;
}

LONG ApplyWords(const SwitchParam& p, LPCSTR value, LONG current) {
  for (DWORD i = 0; i < p.wordCount; ++i) {
    const SwitchWord& w = p.words[i];
    if (!KeyEqualsNoCase(value, w.word)) continue;
    if (w.onlyInJapaneseLocale) return GetUserCountryCode() == 81 ? w.value : 0;
    return w.value;
  }
  LONG n = 0;
  if ((p.typeForms & kFormType) && (n = ParseTypeForm(value, "TYPE", p.typeMax)) != 0)
    return p.typeValue == kSwitchTypeNumber ? n : p.typeValue;
  if ((p.typeForms & kFormDriverType) &&
      (n = ParseTypeForm(value, "DriverTYPE", p.typeMax)) != 0)
    return p.typeValue == kSwitchTypeNumber ? n : p.typeValue;
  return p.otherwise == kSwitchKeep ? current : p.otherwise;
}

LONG ApplyNumber(const SwitchParam& p, LPCSTR value) {
  LONG n = ParseSignedDecimal(value);
  if (p.clamp) return n < p.minimum ? p.minimum : n > p.maximum ? p.maximum : n;
  return (value[0] && n >= p.minimum && n <= p.maximum) ? n : p.otherwise;
}

LONG FieldAt(const FeatureRecord* record, DWORD offset) {
  LONG v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(record) + offset, sizeof(v));
  return v;
}

// Orders the switch table's rows by key without regard to case.
struct KeyOrder {
  const SwitchRow* rows;
  bool operator()(DWORD a, DWORD b) const { return _stricmp(rows[a].key, rows[b].key) < 0; }
  bool operator()(DWORD a, LPCSTR key) const { return _stricmp(rows[a].key, key) < 0; }
  bool operator()(LPCSTR key, DWORD b) const { return _stricmp(key, rows[b].key) < 0; }
};

// The rows of each pass (1 to 3) ordered by key without regard to case, the rows of one key in
// table order: a setting finds its rows by one binary search instead of a walk of the table.
const std::vector<DWORD>& PassRows(BYTE pass) {
  static const std::array<std::vector<DWORD>, 4> byPass = [] {
    std::array<std::vector<DWORD>, 4> out;
    DWORD count = 0;
    const SwitchRow* rows = FeatureSwitchTable(&count);
    for (DWORD i = 0; i < count; ++i)
      if (rows[i].pass < out.size()) out[rows[i].pass].push_back(i);
    for (std::vector<DWORD>& order : out) std::stable_sort(order.begin(), order.end(), KeyOrder{rows});
    return out;
  }();
  return byPass[pass < byPass.size() ? pass : 0];
}

void RunPass(FeatureRecord* record, DriverDataFile* file, BYTE pass) {
  if (!record) return;
  DWORD count = 0;
  const SwitchRow* rows = FeatureSwitchTable(&count);
  for (DWORD i = 0; i < count; ++i)
    if (rows[i].pass == pass) SetSwitchField(record, rows[i], rows[i].defaultValue);
  if (pass == 1) record->ChapterNumberRange = RangePair{100, 1};
  const std::vector<DWORD>& order = PassRows(pass);
  feature::ForEachSetting(file, "FeatureSetting", [&](LPCSTR key, LPCSTR value) {
    auto [first, last] = std::equal_range(order.begin(), order.end(), key, KeyOrder{rows});
    for (auto it = first; it != last; ++it) ApplySwitchRule(record, rows[*it], value);
  });
}

}  // namespace

LONG ParseTypeNumber(LPCSTR text) { return ParseTypeForm(text, "TYPE", 255); }

LONG GetSwitchField(const FeatureRecord* record, const SwitchRow& row) {
  const BYTE* at = reinterpret_cast<const BYTE*>(record) + row.offset;
  if (row.width == 1) return *at;
  return FieldAt(record, row.offset);
}

void SetSwitchField(FeatureRecord* record, const SwitchRow& row, LONG value) {
  BYTE* at = reinterpret_cast<BYTE*>(record) + row.offset;
  if (row.width == 1) {
    *at = static_cast<BYTE>(value);
    return;
  }
  std::memcpy(at, &value, sizeof(value));
}

void ApplySwitchRule(FeatureRecord* record, const SwitchRow& row, LPCSTR value) {
  LONG current = GetSwitchField(record, row);
  LONG next = current;
  switch (row.rule) {
    case SwitchRule::OnIfEnable: next = KeyEqualsNoCase(value, "Enable") ? 1 : 0; break;
    case SwitchRule::OffIfDisable: next = KeyEqualsNoCase(value, "Disable") ? 0 : 1; break;
    case SwitchRule::EnableOrDisable:
      if (KeyEqualsNoCase(value, "Enable")) next = 1;
      else if (KeyEqualsNoCase(value, "Disable")) next = 0;
      break;
    case SwitchRule::OnIfDriver: next = KeyEqualsNoCase(value, "Driver") ? 1 : 0; break;
    case SwitchRule::TypeNumber:
    case SwitchRule::Words: next = ApplyWords(*row.param, value, current); break;
    case SwitchRule::Number: next = ApplyNumber(*row.param, value); break;
    case SwitchRule::Condition: {
      const SwitchParam& p = *row.param;
      next = (KeyEqualsNoCase(value, "Enable") &&
              FieldAt(record, p.conditionFieldA) == p.conditionValue &&
              FieldAt(record, p.conditionFieldB) == p.conditionValue)
                 ? 1
                 : 0;
      break;
    }
  }
  SetSwitchField(record, row, next);
}

void ReadFeatureSwitches(FeatureRecord* record, DriverDataFile* file) { RunPass(record, file, 1); }
void ReadFeatureSwitchesEx(FeatureRecord* record, DriverDataFile* file) { RunPass(record, file, 2); }
void ReadMyTabSwitches(FeatureRecord* record, DriverDataFile* file) { RunPass(record, file, 3); }

LONG GetUserCountryCode() {
  WCHAR text[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 8) <= 0) return 0;
  return static_cast<LONG>(wcstol(text, nullptr, 10));
}
