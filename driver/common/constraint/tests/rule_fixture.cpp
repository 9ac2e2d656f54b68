/*
 * Turns rule source text into a loaded rule table and answers the evaluator's questions about
 * feature items from plain fields. Rule text is compiled to bytes, written to a file and reopened
 * through the data-file reader, so tests can alter the bytes in between. The item side keeps
 * option rows derived from the items' keys; they must be rebuilt after each change of those keys.
 */
#include "rule_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "qdt_binary.h"

// A compile error is reported but does not stop the test: the caller still gets whatever bytes
// were produced.
std::vector<uint8_t> CompileRules(const std::string& rules) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({"format rules\n" + rules}, &out, &error)) << error;
  return out;
}

RuleFilePtr OpenRuleImage(const std::string& name, const std::vector<uint8_t>& image) {
  const char* root = std::getenv("QXV_ROOT");
  std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the reader opens the path.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  const std::u16string wide = Wide(path.string());
  RuleFilePtr file(OpenDriverDataFileW(wide.c_str()));
  EXPECT_TRUE(file) << path;
  return file;
}

void Put32(std::vector<uint8_t>& image, size_t at, uint32_t value) { std::memcpy(&image[at], &value, 4); }
uint32_t Get32(const std::vector<uint8_t>& image, size_t at) {
  uint32_t v;
  std::memcpy(&v, &image[at], 4);
  return v;
}

// The file is closed on return, before the caller uses the table.
void LoadRuleImage(LoadedRules* out, const std::vector<uint8_t>& image, const std::string& name) {
  RuleFilePtr file = OpenRuleImage(name, image);
  out->loaded = LoadConstraintRulesFromFile(file.get(), &out->table);
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

LONG FixtureItems::Add(FixtureItem item) {
  items.push_back(std::move(item));
  RebuildLists();
  return static_cast<LONG>(items.size()) - 1;
}

void FixtureItems::RebuildLists() {
  lists_.assign(items.size(), {});
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].options.empty()) continue;
    auto& list = lists_[i];
    // One row more than there are options: three keys give four rows, the last left all zero.
    list.assign(items[i].options.size() + 1, OptionRowS112{});
    for (size_t r = 0; r < items[i].options.size(); ++r) {
      list[r].head.rowSize = sizeof(OptionRowS112);
      // At most size minus one bytes are copied; the zeroed last byte keeps a long key terminated.
      std::strncpy(list[r].head.key, items[i].options[r].c_str(), sizeof(list[r].head.key) - 1);
      list[r].head.value = static_cast<LONG>(10 * r + 1);
    }
  }
}

const void* FixtureItems::OptionList(LONG i, DWORD* rowSize) const {
  if (lists_[i].empty()) return nullptr;
  *rowSize = sizeof(OptionRowS112);
  return lists_[i].data();
}

// The numeric edit is tested first because it usually has no list and would otherwise get 0xFFFE.
// A position outside the list gives 0xFFFC.
LONG FixtureItems::OptionCode(LONG i, LONG number) const {
  if (items[i].controlType == 4) return number;  // a numeric edit stores the number itself
  if (lists_[i].empty()) return 0xFFFE;
  if (number < 0 || static_cast<size_t>(number) >= items[i].options.size()) return 0xFFFC;
  return lists_[i][number].head.value;
}

BOOL FixtureItems::ReadCurrentValue(LONG i, LONG* value) const {
  if (!items[i].bound) return FALSE;
  *value = items[i].current;
  return TRUE;
}

LONG FixtureItems::SelectedPaperClass(LPCWSTR, BOOL* custom) const {
  if (custom) *custom = customListPaper;
  return paperClass;
}

// The first entry for the feature wins; operator, item and code are ignored.
DWORD FixtureItems::MediaSourceMask(LPCWSTR feature, LONG, LONG, LONG, BOOL* withoutPaper) const {
  *withoutPaper = sourceWithoutPaper;
  for (const auto& m : mediaMasks)
    if (m.first == feature) return m.second;
  return 0;
}

BOOL FixtureItems::SelectedListPaperSize(LPCWSTR, LONG* width, LONG* length) const {
  if (!listPaperSelected) return FALSE;
  *width = listPaperWidth;
  *length = listPaperLength;
  return TRUE;
}

BOOL FixtureItems::IsFixedSettingKey(LPCWSTR feature) const {
  for (const auto& k : fixedKeys)
    if (k == feature) return TRUE;
  return FALSE;
}

BOOL FixtureItems::PerPageProfileValue(LPCWSTR feature, LONG* value) const {
  for (const auto& p : profileValues)
    if (p.first == feature) {
      *value = p.second;
      return TRUE;
    }
  return FALSE;
}
