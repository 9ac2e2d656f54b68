// The control ids of the built-in display-string tables, by the names the tables use, against
// the rows of each table written out independently (fixtures/dispstring_rows.txt): a name bound
// to the wrong control or a row that lost an id shows here as a wrong number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dispstrings.h"

namespace {

struct Row {
  std::string key;
  std::vector<LONG> ids;
};

struct Table {
  std::string name;
  std::vector<Row> rows;
};

std::vector<Table> ReadFixture() {
  const char* src = std::getenv("QXV_SOURCE_DIR");
  std::ifstream in(std::string(src ? src : ".") + "/driver/dproc/pod/uni/tests/fixtures/dispstring_rows.txt");
  std::vector<Table> tables;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (first == "table") {
      tables.push_back({second, {}});
      continue;
    }
    if (tables.empty()) continue;
    Row row{first, {}};
    std::istringstream ids(second);
    // An id of 0 stands for no control, as the end of a row's ids does.
    for (std::string id; std::getline(ids, id, '/');)
      if (id != "0") row.ids.push_back(id == "-" ? -1 : std::stol(id));
    tables.back().rows.push_back(row);
  }
  return tables;
}

std::vector<Row> RowsOf(const DispStringRow* table) {
  std::vector<Row> rows;
  for (DWORD r = 0, n = DispStringRowCount(table); r < n; ++r) {
    Row row{table[r].key, {}};
    for (LONG id : table[r].ids) {
      if (id == 0) break;
      row.ids.push_back(id);
    }
    rows.push_back(row);
  }
  return rows;
}

std::string Show(const std::vector<Row>& rows) {
  std::string s;
  for (const Row& r : rows) {
    s += r.key;
    for (LONG id : r.ids) s += " " + std::to_string(id);
    s += "; ";
  }
  return s;
}

TEST(DispStringIds, EveryTableHoldsTheRowsAndControlIdsOfItsDialog) {
  const std::vector<Table> expected = ReadFixture();
  ASSERT_GT(expected.size(), 90u) << "the fixture was not found or not read";
  DWORD count = 0;
  const DispStringTableInfo* tables = DispStringTables(&count);
  ASSERT_NE(tables, nullptr);
  for (const Table& want : expected) {
    SCOPED_TRACE(want.name + " from " + want.rows.front().key);
    // A table is known by its first row (its page or dialog); several tables of one section are
    // told apart by it too.
    std::vector<std::vector<Row>> candidates;
    for (DWORD t = 0; t < count; ++t) {
      std::vector<Row> rows = RowsOf(tables[t].rows);
      if (!rows.empty() && rows.front().key == want.rows.front().key) candidates.push_back(rows);
    }
    ASSERT_FALSE(candidates.empty()) << "no table starts with that row";
    bool found = false;
    for (const auto& rows : candidates) {
      if (rows.size() != want.rows.size()) continue;
      bool same = true;
      for (size_t r = 0; r < rows.size() && same; ++r)
        same = rows[r].key == want.rows[r].key && rows[r].ids == want.rows[r].ids;
      found = found || same;
    }
    EXPECT_TRUE(found) << "want: " << Show(want.rows) << "\nhave: " << Show(candidates.front());
  }
}

}  // namespace
