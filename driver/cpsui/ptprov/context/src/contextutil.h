// Small helpers of the driver context's conversions: bounded option-name output, numbered
// option names, and the property-list accessors.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "contexttypes.h"
#include "userpapertypes.h"
#include "windows.h"

namespace ctxutil {

// Copies `name` with its NUL into buffer (capacity *length bytes) and sets *length to the
// bytes written with the NUL; a buffer that cannot hold it gets nothing and *length 0.
inline HRESULT PutName(std::string_view name, char* buffer, LONG* length) {
  if (!buffer || !length || *length < 1 || LONG(name.size()) + 1 > *length) {
    if (length) *length = 0;
    return buffer && length ? HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) : S_OK;
  }
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = 0;
  *length = LONG(name.size() + 1);
  return S_OK;
}

// "<prefix>%04d" of n.
inline std::string Numbered(const char* prefix, LONG n) {
  char text[32];
  std::snprintf(text, sizeof(text), "%s%04d", prefix, int(n));
  return text;
}

inline std::string Decimal(LONG n) { return std::to_string(n); }
// The option name of a stored id (a paper profile, a cover or output paper): "Id" and the
// decimal id, since the local part of a QName cannot begin with a digit.
inline std::string IdName(LONG n) { return "Id" + std::to_string(n); }

// The decimal number that follows `prefix` at the start of `name`; false when the name does
// not begin with the prefix. Digits only; a missing number reads as 0.
inline bool NumberAfter(const char* name, const char* prefix, LONG* n) {
  const size_t p = std::strlen(prefix);
  if (!name || std::strncmp(name, prefix, p) != 0) return false;
  *n = std::atol(name + p);
  return true;
}

inline bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// A constant table of rows with a `keyword` column, looked up by keyword with one hashed lookup
// instead of a comparison per row; the first row of a keyword is the one found.
template <typename Row>
class KeywordIndex {
 public:
  template <size_t N>
  explicit KeywordIndex(const Row (&rows)[N]) {
    for (const Row& row : rows) byKeyword_.emplace(row.keyword, &row);
  }
  const Row* Find(const char* keyword) const {
    if (!keyword) return nullptr;
    auto it = byKeyword_.find(keyword);
    return it == byKeyword_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string_view, const Row*> byKeyword_;
};

// The value of the named property, or `fallback`.
inline LONG Property(const OptionEntryList& list, const char* name, LONG fallback = 0) {
  for (const TicketOptionEntry& e : list)
    if (e.key == name) return e.value;
  return fallback;
}

inline void SetProperty(OptionEntryList* list, const char* name, LONG value) {
  for (TicketOptionEntry& e : *list)
    if (e.key == name) {
      e.value = value;
      return;
    }
  list->push_back(TicketOptionEntry{name, value, std::string()});
}

// 1/100 mm to dots at a resolution, rounded half up (the user papers' conversion).
using ::HundredthsToDots;

}  // namespace ctxutil
