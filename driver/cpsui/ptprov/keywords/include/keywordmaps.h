// What loading the keyword tables builds: maps keyed by keyword text (exact comparison), one
// entry per key; an insert under a key already present leaves the first entry.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A text of the keyword tables held by reference: it views a terminated text that lives at least
// as long as the tables (a constant table's text, a literal, or a text the device model keeps:
// its kept option lists stay as loaded while the model lives). Made from a std::string it views
// that string, so it is never made from a temporary one. Converts to std::string_view and
// std::string, and compares with any text form.
class KeywordText {
 public:
  constexpr KeywordText() noexcept = default;
  constexpr KeywordText(const char* text) noexcept : text_(text ? text : "") {}
  KeywordText(const std::string& text) noexcept : text_(text) {}
  KeywordText(std::string&&) = delete;

  constexpr const char* c_str() const noexcept { return text_.data(); }
  constexpr const char* data() const noexcept { return text_.data(); }
  constexpr size_t size() const noexcept { return text_.size(); }
  constexpr bool empty() const noexcept { return text_.empty(); }
  constexpr std::string_view::const_iterator begin() const noexcept { return text_.begin(); }
  constexpr std::string_view::const_iterator end() const noexcept { return text_.end(); }
  constexpr std::string_view view() const noexcept { return text_; }
  constexpr operator std::string_view() const noexcept { return text_; }
  operator std::string() const { return std::string(text_); }

  friend constexpr bool operator==(const KeywordText& a, const KeywordText& b) noexcept { return a.text_ == b.text_; }
  friend constexpr bool operator==(const KeywordText& a, std::string_view b) noexcept { return a.text_ == b; }
  friend bool operator==(const KeywordText& a, const std::string& b) noexcept { return a.text_ == b; }
  friend constexpr bool operator==(const KeywordText& a, const char* b) noexcept {
    return a.text_ == std::string_view(b ? b : "");
  }
  friend constexpr auto operator<=>(const KeywordText& a, const KeywordText& b) noexcept { return a.text_ <=> b.text_; }
  friend constexpr auto operator<=>(const KeywordText& a, std::string_view b) noexcept { return a.text_ <=> b; }
  friend auto operator<=>(const KeywordText& a, const std::string& b) noexcept { return a.text_ <=> std::string_view(b); }
  template <class Traits>
  friend std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& out, const KeywordText& t) {
    return out << t.text_;
  }

 private:
  std::string_view text_ = "";
};

// Whether two option names are equal. The names of one list mostly share their first part and
// differ in length or in the last character, so those are compared before the whole names.
inline bool SameOptionName(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && (a.empty() || (a.back() == b.back() && a == b));
}

// One option of a feature keyword as the ticket side uses it. Its texts are the tables' own
// (see KeywordText): copying a record copies no text.
struct KeywordOptionRecord {
  KeywordText optionKeyword;
  int32_t value = 0;            // the value stored in the private block
  KeywordText uiOptionName;     // the device model's option name
  KeywordText displayName;      // empty when the model gives none
  KeywordText printSchemaName;  // the model's ticket name of the option; empty for none
};

struct KeywordEntry {
  int32_t kind = 0;
  int32_t type = 0;            // value type, or for features the final number of options
  KeywordText uiFeature;
  KeywordText displayName;     // the ParameterDef display name
  std::vector<KeywordOptionRecord> options;
};

struct KeywordLocation {
  int32_t size = 0;
  int32_t offset = 0;
};

// A parameter keyword's definition. Its texts but the default are the tables' own (see
// KeywordText): copying a definition copies at most the default text.
struct ParameterDefinition {
  KeywordText uiFeature;
  int32_t type = 0;
  KeywordText displayName;
  std::string defaultText;     // at most 255 characters
  int32_t defaultValue = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;         // for decimals: the decimal places of the multiple
  float defaultReal = 0, minimumReal = 0, maximumReal = 0;
  KeywordText multiple;
  KeywordText unit;
  KeywordText mandatory;
  KeywordText selectionType;
};

struct OptionProperty {
  std::string_view name;  // views a constant table's text
  int32_t value = 0;
};
using OptionPropertyList = std::vector<OptionProperty>;

struct SeparatorPageDefault {
  std::string name;
  std::string value;
};

// Looked up by any text form of the keyword without making a string of it. The keys view the
// keyword texts of the rows the maps were built from (the constant tables, or rows a caller
// registers), which outlive the maps; every key views a terminated text.
using KeywordLocationMap = std::map<std::string_view, KeywordLocation, std::less<>>;
using KeywordTypeMap = std::map<std::string_view, KeywordEntry, std::less<>>;
using ParameterDefMap = std::map<std::string_view, ParameterDefinition, std::less<>>;
// feature keyword -> option keyword -> properties in table order. The feature keys view the
// constant tables' texts; the option keys are the option names themselves (some come from the
// model's paper lists, which may still grow).
using OptionPropertySets = std::map<std::string, OptionPropertyList, std::less<>>;
using OptionPropertyMap = std::map<std::string_view, OptionPropertySets, std::less<>>;
