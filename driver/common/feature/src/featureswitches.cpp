// The three passes over section "FeatureSetting" and the rules that turn an entry's value
// into a switch field.
#include "featureswitches.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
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

// A key folded as _stricmp compares it (ASCII letters to lower case), into `out`; false when
// the key is longer than any key of the table can be.
bool FoldKey(LPCSTR key, char (&out)[128], size_t* size) {
  size_t n = 0;
  for (; key[n]; ++n) {
    if (n + 1 >= sizeof out) return false;
    const char c = key[n];
    out[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  *size = n;
  return true;
}

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// The rows of one pass by folded key: where in `order` (the pass's rows grouped by key, the
// rows of one key in table order) the rows of each key lie. A setting finds its rows by one
// look-up of its folded key.
struct PassIndex {
  std::vector<DWORD> order;
  std::unordered_map<std::string, std::pair<size_t, size_t>, TextHash, std::equal_to<>> byKey;
};

const PassIndex& PassRows(BYTE pass) {
  static const std::array<PassIndex, 4> byPass = [] {
    std::array<PassIndex, 4> out;
    DWORD count = 0;
    const SwitchRow* rows = FeatureSwitchTable(&count);
    // Each row's folded key, then each key's count of rows, then the rows in place.
    std::vector<std::string> folded(count);
    for (DWORD i = 0; i < count; ++i) {
      char text[128];
      size_t size = 0;
      if (rows[i].pass < out.size() && FoldKey(rows[i].key, text, &size)) {
        folded[i].assign(text, size);
        out[rows[i].pass].byKey[folded[i]].second++;
      }
    }
    for (PassIndex& index : out) {
      size_t at = 0;
      for (auto& entry : index.byKey) {
        const size_t rowsOfKey = entry.second.second;
        entry.second = {at, at};
        at += rowsOfKey;
      }
      index.order.resize(at);
    }
    for (DWORD i = 0; i < count; ++i) {
      if (rows[i].pass >= out.size() || folded[i].empty()) continue;
      PassIndex& index = out[rows[i].pass];
      index.order[index.byKey.find(folded[i])->second.second++] = i;
    }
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
  const PassIndex& index = PassRows(pass);
  feature::ForEachSetting(file, "FeatureSetting", [&](LPCSTR key, LPCSTR value) {
    char folded[128];
    size_t size = 0;
    if (!FoldKey(key, folded, &size)) return;
    auto found = index.byKey.find(std::string_view(folded, size));
    if (found == index.byKey.end()) return;
    for (size_t at = found->second.first; at < found->second.second; ++at)
      ApplySwitchRule(record, rows[index.order[at]], value);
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
    case SwitchRule::Words: next = ApplyWords(SwitchParamOf(row), value, current); break;
    case SwitchRule::Number: next = ApplyNumber(SwitchParamOf(row), value); break;
    case SwitchRule::Condition: {
      const SwitchParam& p = SwitchParamOf(row);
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
