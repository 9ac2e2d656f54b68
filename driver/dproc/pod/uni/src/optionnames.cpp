// Naming option rows from an option section, and restricting a table to the options a
// section lists.
#include <algorithm>
#include <cstring>
#include <vector>

#include "keymatch.h"
#include "nodewalk.h"
#include "optiondisplay.h"
#include "sectionaccess.h"
#include "valuetext.h"
#include "wstr.h"

namespace {

BYTE* RowAt(const OptionListRef& list, DWORD index) { return list.rows + SIZE_T(index) * list.rowSize; }

bool RowUsable(const OptionListRef& list, DWORD index) {
  if (list.capacity && index + 1 >= list.capacity) return false;
  return reinterpret_cast<const OptionEntry*>(RowAt(list, index))->key[0] != '\0';
}

OptionEntry* FindRow(const OptionListRef& list, LPCSTR key) {
  if (!list.rows || list.rowSize < sizeof(OptionEntry)) return nullptr;
  const KeyProbe probe(key);
  for (DWORD i = 0; RowUsable(list, i); ++i) {
    auto* row = reinterpret_cast<OptionEntry*>(RowAt(list, i));
    if (probe.Matches(row->key, sizeof row->key)) return row;
  }
  return nullptr;
}

DWORD CountRows(const OptionListRef& list) {
  DWORD n = 0;
  if (!list.rows || list.rowSize < sizeof(OptionEntry)) return 0;
  while (RowUsable(list, n)) ++n;
  return n;
}

// The rows of a list looked up by key, one data-file section's worth. A section mostly lists the
// rows in their own order, so in a long list whose keys all differ (no two fold to the same hash,
// so no key can match two rows) the row after the last one found is tried before the whole list.
// Where two keys may be alike every lookup scans from the top, for the first of them.
class RowFinder {
 public:
  explicit RowFinder(const OptionListRef& list) : list_(list), count_(CountRows(list)) {
    if (count_ < kOrderedFrom) return;
    std::vector<DWORD> hashes(count_);
    for (DWORD i = 0; i < count_; ++i) hashes[i] = FoldedKeyHash(Row(i)->key);
    std::sort(hashes.begin(), hashes.end());
    distinct_ = std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end();
  }

  OptionEntry* Find(LPCSTR key) {
    const KeyProbe probe(key);
    if (distinct_ && next_ < count_ && probe.Matches(Row(next_)->key, sizeof Row(next_)->key))
      return Row(next_++);
    for (DWORD i = 0; i < count_; ++i) {
      if (probe.Matches(Row(i)->key, sizeof Row(i)->key)) {
        next_ = i + 1;
        return Row(i);
      }
    }
    return nullptr;
  }

 private:
  // Shorter lists are scanned whole: their scans cost less than the hashes.
  static constexpr DWORD kOrderedFrom = 16;
  OptionEntry* Row(DWORD i) const { return reinterpret_cast<OptionEntry*>(RowAt(list_, i)); }

  OptionListRef list_;
  DWORD count_;
  DWORD next_ = 0;
  bool distinct_ = false;
};

}  // namespace

BOOL OptionKindIsNamed(LONG kind) {
  if (kind < 1 || kind > 61) return FALSE;
  switch (kind) {
    case 3: case 14: case 30: case 32: case 40: case 50: return FALSE;
    default: return TRUE;
  }
}

BOOL ReadOptionDisplayName(DriverDataFile* file, DWORD valueOffset, const OptionListRef& list,
                           OptionEntry* row, LONG kind) {
  if (!file || !row || !OptionKindIsNamed(kind) || list.nameChars == 0) return FALSE;
  if (OPTION_NAME_OFFSET + list.nameChars * sizeof(WCHAR) > list.rowSize) return FALSE;
  // A name longer than the field is cut to it: nothing is written beyond the name. The field
  // may sit at an odd offset of the row; the characters go in as bytes.
  return ReadValueTextInto(file, valueOffset, OptionRowName(row), list.nameChars);
}

void LoadOptionDisplayNames(DriverDataFile* file, LPCSTR section, const OptionListRef& list,
                            LONG kind) {
  if (!file || !section || !list.rows) return;
  if (list.rowSize < sizeof(OptionEntry)) return;  // no row can be found
  RowFinder rows(list);
  ForEachNodeInPlace(file, section, [&](LPCSTR key, DWORD value) {
    if (OptionEntry* row = rows.Find(key)) ReadOptionDisplayName(file, value, list, row, kind);
  });
}

void RestrictOptionTable(DriverDataFile* file, LPCSTR section, const OptionListRef& list,
                         LONG kind, BOOL onlyWhenFlagged) {
  if (!file || !section || !list.rows) return;
  feature::SectionInfo info;
  if (!feature::OpenSection(file, section, &info)) return;
  if (onlyWhenFlagged && !(info.header.flags & 0x100)) return;
  const DWORD entries = feature::EntryCount(file, info);
  const DWORD rows = CountRows(list);
  const DWORD n = entries < rows ? entries : rows;
  if (n == 0) return;
  std::vector<BYTE> scratch(SIZE_T(n + 1) * list.rowSize, 0);
  DWORD kept = 0;
  for (DWORD i = 0; i < n; ++i) {
    DriverDataListNode node{};
    const DWORD at = feature::EntryOffset(file, info, i);
    if (at == 0 || !ReadEntryNode(file, at, &node)) continue;
    CHAR key[OPTION_KEY_READ_CHARS];
    if (!feature::ReadKeyText(file, node.key, key, sizeof key)) continue;
    OptionEntry* row = FindRow(list, key);
    if (!row) continue;
    BYTE* to = scratch.data() + SIZE_T(kept) * list.rowSize;
    std::memcpy(to, row, list.rowSize);
    ReadOptionDisplayName(file, node.value, list, reinterpret_cast<OptionEntry*>(to), kind);
    ++kept;
  }
  std::memset(list.rows, 0, SIZE_T(n + 1) * list.rowSize);
  std::memcpy(list.rows, scratch.data(), SIZE_T(kept) * list.rowSize);
}
