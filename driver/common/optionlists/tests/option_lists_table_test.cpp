// The keyword table and every built-in list against the lists as the design text gives them
// (tests/data/option_lists_table.txt, copied from that text, never from the code): the pairs in
// order, each list's row size, and every row's keyword and value.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "builtin_option_lists.h"

namespace {

struct ExpectedRow {
  std::string key;
  long value;
  std::u16string heading;  // column rows only
};
struct ExpectedList {
  std::string feature;
  int rowSize = 0;  // 0: no built-in list; -1: the column table
  std::vector<ExpectedRow> rows;
};

// "A" n to "B" m: the numbered keywords from A to B with values n..m; the number keeps the
// width that A writes it with.
void ExpandRun(const std::string& a, long va, const std::string& b, long vb, std::vector<ExpectedRow>* out) {
  std::smatch ma, mb;
  static const std::regex numbered("^(.*?)(\\d+)$");
  ASSERT_TRUE(std::regex_match(a, ma, numbered) && std::regex_match(b, mb, numbered)) << a << " to " << b;
  ASSERT_EQ(ma[1].str(), mb[1].str());
  const long first = std::stol(ma[2].str()), last = std::stol(mb[2].str());
  ASSERT_EQ(last - first, vb - va) << a << " to " << b;
  const size_t width = ma[2].str().size();
  for (long n = first; n <= last; ++n) {
    std::string digits = std::to_string(n);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    out->push_back({ma[1].str() + digits, va + (n - first), {}});
  }
}

std::vector<ExpectedList> ReadTable() {
  std::vector<ExpectedList> lists;
  const char* src = std::getenv("QXV_SOURCE_DIR");
  std::ifstream in(std::string(src ? src : ".") + "/driver/common/optionlists/tests/data/option_lists_table.txt");
  EXPECT_TRUE(in) << "the transcribed table is missing";
  static const std::regex head("^- \"([^\"]+)\"(?: \\((\\d+)\\))?: (.*)$");
  static const std::regex run("\"([^\"]+)\" (-?\\d+) to \"([^\"]+)\" (-?\\d+)");
  static const std::regex one("\"([^\"]+)\" (-?\\d+)");
  static const std::regex column("\"([^\"]+)\" (\\d+) \"([^\"]+)\"");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::smatch m;
    if (!std::regex_match(line, m, head)) {
      ADD_FAILURE() << "unreadable line: " << line;
      continue;
    }
    ExpectedList l;
    l.feature = m[1].str();
    std::string rest = m[3].str();
    if (rest.rfind("no built-in options", 0) == 0) {
      lists.push_back(l);
      continue;
    }
    if (!m[2].matched) {  // the column table: "key" width "heading"
      l.rowSize = -1;
      std::string cols = rest.substr(rest.find(':') + 1);
      for (std::sregex_iterator it(cols.begin(), cols.end(), column), end; it != end; ++it) {
        std::u16string heading;
        for (char c : (*it)[3].str()) heading += static_cast<char16_t>(c);
        l.rows.push_back({(*it)[1].str(), std::stol((*it)[2].str()), heading});
      }
      lists.push_back(l);
      continue;
    }
    l.rowSize = std::stoi(m[2].str());
    if (!rest.empty() && rest.back() == '.') rest.pop_back();
    size_t at = 0;
    while (at < rest.size()) {
      size_t comma = rest.find(", ", at);
      std::string item = rest.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      at = comma == std::string::npos ? rest.size() : comma + 2;
      std::smatch r;
      if (std::regex_match(item, r, run)) {
        ExpandRun(r[1].str(), std::stol(r[2].str()), r[3].str(), std::stol(r[4].str()), &l.rows);
      } else if (std::regex_match(item, r, one)) {
        l.rows.push_back({r[1].str(), std::stol(r[2].str()), {}});
      } else {
        ADD_FAILURE() << l.feature << ": unreadable option " << item;
      }
    }
    lists.push_back(l);
  }
  return lists;
}

}  // namespace

TEST(BuiltinOptionListTable, PairsInTheOrderOfTheDesign) {
  const std::vector<ExpectedList> expected = ReadTable();
  ASSERT_EQ(expected.size(), 241u);  // the table's 245 pairs less its four empty ones
  ASSERT_EQ(g_builtinOptionListCount, 245u);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NE(g_builtinOptionLists[i].keyword, nullptr) << i;
    EXPECT_EQ(std::string(g_builtinOptionLists[i].keyword), expected[i].feature) << "pair " << i;
    EXPECT_EQ(g_builtinOptionLists[i].list == nullptr, expected[i].rowSize == 0) << expected[i].feature;
  }
  for (size_t i = expected.size(); i < 245; ++i) {
    ASSERT_NE(g_builtinOptionLists[i].keyword, nullptr) << i;
    EXPECT_STREQ(g_builtinOptionLists[i].keyword, "") << "pair " << i;
    EXPECT_EQ(g_builtinOptionLists[i].list, nullptr) << "pair " << i;
  }
  EXPECT_EQ(g_builtinOptionLists[245].keyword, nullptr);
}

TEST(BuiltinOptionListTable, EveryRowOfEveryList) {
  for (const ExpectedList& e : ReadTable()) {
    SCOPED_TRACE(e.feature);
    OptionEntry* list = FindBuiltinOptionList(e.feature.c_str());
    if (e.rowSize == 0) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_NE(list, nullptr);
    const int stride = e.rowSize < 0 ? 240 : e.rowSize;
    EXPECT_EQ(BuiltinOptionRowStride(list), stride);
    ASSERT_EQ(CountBuiltinOptionRows(list), static_cast<int>(e.rows.size()));
    for (size_t r = 0; r < e.rows.size(); ++r) {
      // Rows of odd sizes lie at odd addresses: each is copied out before its fields are read.
      const BYTE* at = reinterpret_cast<const BYTE*>(BuiltinOptionRow(list, static_cast<int>(r)));
      OptionEntry row;
      std::memcpy(&row, at, sizeof row);
      EXPECT_EQ(row.rowSize, e.rowSize < 0 ? 144 : e.rowSize) << r;
      EXPECT_EQ(std::string(row.key), e.rows[r].key) << r;
      EXPECT_EQ(row.value, e.rows[r].value) << e.rows[r].key;
      EXPECT_EQ(row.iconShown, 0) << e.rows[r].key;
      EXPECT_EQ(row.iconId, 32515) << e.rows[r].key;
      if (e.rowSize < 0) {
        char16_t heading[48];
        std::memcpy(heading, at + offsetof(SelectViewColumnRow, heading), sizeof heading);
        heading[47] = 0;
        EXPECT_EQ(std::u16string(heading), e.rows[r].heading);
      }
    }
    // The end row has an empty keyword.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(BuiltinOptionRow(list, static_cast<int>(e.rows.size())))[4], 0);
  }
}
