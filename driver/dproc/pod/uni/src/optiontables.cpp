// The built-in option display tables and their rows: either the keys and codes of one of the
// program's own option lists, or rows of their own (optiontables.def).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "builtin_option_lists.h"
#include "keymatch.h"
#include "optiondisplay.h"
#include "sectionaccess.h"
#include "wstr.h"

namespace {

// The definitions hold no pointer: names inline, the rows as an offset into one store, the
// seeds as an index into one array. They thereby stay in read-only data and the loader writes
// nothing into them when the library is loaded.
constexpr DWORD kTableNameChars = 26;  // the longest table or list name and its end
constexpr DWORD kSeedKeyChars = 32;    // the longest seed key and its end

struct OptionSeed {
  char key[kSeedKeyChars];  // empty ends a table's seeds
  LONG code;
};

// The name of a table's built-in list, empty for none (nullptr in optiontables.def).
struct ListName {
  char text[kTableNameChars];
  constexpr ListName(const char* name) : text{} {
    for (DWORD i = 0; name && name[i]; ++i) text[i] = name[i];  // a longer name does not build
  }
};

struct TableDef {
  char name[kTableNameChars];
  DWORD nameHash;  // FoldedKeyHash of the name
  DWORD rowSize;
  DWORD capacity;
  DWORD rowsAt;  // offset of the rows in g_optionRows
  ListName builtinList;  // empty when the seeds are the table's own rows
  LONG flaggedFrom;
};

// The rows of every table, one member each, in the zeroed static storage.
#define OPTION_TABLE(id, size, count, list, flagged) alignas(16) BYTE id[(size) * (count)];
#define OPTION_ROW(key, code)
#define OPTION_END()
struct OptionRowStore {
#include "optiontables.def"
};
OptionRowStore g_optionRows;

// The seeds of every table in table order, each table's ended by an empty key.
#define OPTION_TABLE(id, size, count, list, flagged)
#define OPTION_ROW(key, code) {key, code},
#define OPTION_END() {"", 0},
constexpr OptionSeed kSeeds[] = {
#include "optiontables.def"
};

#define OPTION_TABLE(id, size, count, list, flagged) \
  {#id, FoldedKeyHash(#id), size, count, offsetof(OptionRowStore, id), list, flagged},
#define OPTION_ROW(key, code)
#define OPTION_END()
constexpr TableDef kDefs[] = {
#include "optiontables.def"
};

constexpr DWORD kTableCount = sizeof kDefs / sizeof kDefs[0];

// Where each table's seeds start in kSeeds: after the end marks of the tables before it.
struct SeedStarts {
  WORD at[kTableCount];
};
constexpr SeedStarts FindSeedStarts() {
  SeedStarts starts{};
  DWORD table = 0;
  for (DWORD i = 0; i < sizeof kSeeds / sizeof kSeeds[0] && table < kTableCount; ++i)
    if (!kSeeds[i].key[0] && ++table < kTableCount) starts.at[table] = static_cast<WORD>(i + 1);
  return starts;
}
constexpr SeedStarts kSeedStarts = FindSeedStarts();

BYTE* RowsOf(const TableDef& def) { return reinterpret_cast<BYTE*>(&g_optionRows) + def.rowsAt; }
const OptionSeed* SeedsOf(const TableDef& def) { return kSeeds + kSeedStarts.at[&def - kDefs]; }

// Puts a table back to its built-in rows; rowsZero when its rows are known to be all zero.
void ResetTable(const TableDef& def, bool rowsZero = false);

// The tables, holding their built-in rows from their first use. Nothing writes the rows
// before, so they are still the zeroed static storage: only the built-in rows are written and
// the pages of the empty rows stay untouched. byHash holds the tables' name hashes with their
// indexes in hash order, tables of one hash in their own order, for the lookups by name.
struct Tables {
  OptionDisplayTable list[kTableCount];
  std::pair<DWORD, DWORD> byHash[kTableCount];
  Tables() {
    for (DWORD i = 0; i < kTableCount; ++i) {
      list[i] = {kDefs[i].name, kDefs[i].rowSize, kDefs[i].capacity, RowsOf(kDefs[i])};
      byHash[i] = {kDefs[i].nameHash, i};
      ResetTable(kDefs[i], true);
    }
    std::sort(byHash, byHash + kTableCount);
  }
};

Tables& AllTables() {
  static Tables tables;
  return tables;
}

void FillRow(BYTE* at, const TableDef& def, LPCSTR key, LONG code) {
  auto* row = reinterpret_cast<OptionEntry*>(at);
  row->rowSize = def.rowSize == 240 ? 144 : static_cast<LONG>(def.rowSize);
  feature::CopyText(row->key, sizeof row->key, key, static_cast<DWORD>(std::strlen(key)));
  row->value = code;
  row->iconShown = 0;
  row->iconId = OPTION_ICON_WARNING;
}

// The table's rows from its built-in list: the list's own row when the strides agree (so the
// longer rows keep their tails), else its head under the table's row size.
DWORD FillFromBuiltinList(const TableDef& def) {
  OptionEntry* list = FindBuiltinOptionList(def.builtinList.text);
  if (!list) return 0;
  const int stride = BuiltinOptionRowStride(list);
  const DWORD count = static_cast<DWORD>(CountBuiltinOptionRows(list));
  DWORD n = 0;
  for (; n < count && n + 1 < def.capacity; ++n) {
    const OptionEntry* from = BuiltinOptionRow(list, static_cast<int>(n));
    BYTE* at = RowsOf(def) + SIZE_T(n) * def.rowSize;
    if (static_cast<DWORD>(stride) == def.rowSize) {
      std::memcpy(at, from, def.rowSize);
    } else {
      FillRow(at, def, from->key, from->value);
      reinterpret_cast<OptionEntry*>(at)->iconId = from->iconId;
    }
  }
  return n;
}

void ResetTable(const TableDef& def, bool rowsZero) {
  BYTE* rows = RowsOf(def);
  if (!rowsZero) std::memset(rows, 0, SIZE_T(def.rowSize) * def.capacity);
  DWORD n = 0;
  if (def.builtinList.text[0]) {
    n = FillFromBuiltinList(def);
  } else {
    const OptionSeed* seeds = SeedsOf(def);
    for (; seeds[n].key[0] && n + 1 < def.capacity; ++n)
      FillRow(rows + SIZE_T(n) * def.rowSize, def, seeds[n].key, seeds[n].code);
  }
  if (def.flaggedFrom >= 0 && def.rowSize > OPTION_FLAG_OFFSET)
    for (DWORD i = static_cast<DWORD>(def.flaggedFrom); i < n; ++i)
      rows[SIZE_T(i) * def.rowSize + OPTION_FLAG_OFFSET] = 1;
}

}  // namespace

const OptionDisplayTable* OptionDisplayTables(DWORD* count) {
  if (count) *count = kTableCount;
  return AllTables().list;
}

const OptionDisplayTable* FindOptionDisplayTable(LPCSTR name) {
  if (!name) return nullptr;
  const DWORD hash = FoldedKeyHash(name);
  const Tables& tables = AllTables();
  const auto* end = tables.byHash + kTableCount;
  for (auto* at = std::lower_bound(tables.byHash, end, std::pair<DWORD, DWORD>{hash, 0});
       at != end && at->first == hash; ++at)
    if (KeysMatch(kDefs[at->second].name, name)) return &tables.list[at->second];
  return nullptr;
}

void ResetOptionDisplayTables() {
  AllTables();
  for (const TableDef& def : kDefs) ResetTable(def);
}

void RestoreOptionTable(LPCSTR name) {
  AllTables();
  for (const TableDef& def : kDefs)
    if (name && KeysMatch(def.name, name)) ResetTable(def);
}

OptionEntry* OptionTableRow(const OptionDisplayTable& table, DWORD index) {
  if (index >= table.capacity) return nullptr;
  return reinterpret_cast<OptionEntry*>(table.rows + SIZE_T(index) * table.rowSize);
}

DWORD OptionTableRowCount(const OptionDisplayTable& table) {
  DWORD n = 0;
  while (n + 1 < table.capacity && OptionTableRow(table, n)->key[0]) ++n;
  return n;
}

OptionEntry* FindOptionTableRow(const OptionDisplayTable& table, LPCSTR key) {
  if (!key) return nullptr;
  const KeyProbe probe(key);
  const DWORD count = OptionTableRowCount(table);
  for (DWORD i = 0; i < count; ++i) {
    OptionEntry* row = OptionTableRow(table, i);
    if (probe.Matches(row->key, sizeof row->key)) return row;
  }
  return nullptr;
}

LPWSTR OptionRowName(OptionEntry* row) {
  return reinterpret_cast<LPWSTR>(reinterpret_cast<BYTE*>(row) + OPTION_NAME_OFFSET);
}

void CopyOptionRowName(const OptionEntry* row, LPWSTR out, int room) {
  if (!out || room <= 0) return;
  out[0] = 0;
  if (row)
    feature::CopyWText(out, static_cast<DWORD>(std::min(room, OPTION_NAME_CHARS)),
              reinterpret_cast<LPCWSTR>(reinterpret_cast<const BYTE*>(row) + OPTION_NAME_OFFSET));
}

OptionListRef ListOf(const OptionDisplayTable& table) {
  return {table.rows, table.rowSize, OPTION_NAME_CHARS, table.capacity};
}

void CopyOptionTable(const OptionDisplayTable& from, const OptionDisplayTable& to) {
  if (!from.rows || !to.rows || to.capacity == 0) return;
  const DWORD rows = OptionTableRowCount(from) + 1;
  const DWORD fit = rows < to.capacity ? rows : to.capacity;
  std::memset(to.rows, 0, SIZE_T(to.rowSize) * to.capacity);
  const DWORD bytes = from.rowSize < to.rowSize ? from.rowSize : to.rowSize;
  for (DWORD i = 0; i + 1 < fit; ++i) {
    std::memcpy(OptionTableRow(to, i), OptionTableRow(from, i), bytes);
    OptionTableRow(to, i)->rowSize = OptionTableRow(from, i)->rowSize;
  }
}
