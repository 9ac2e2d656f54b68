/*
 * Cuts the two counts of a custom-paper list down to the leading entries that lie within the given
 * byte size and are not all zero.
 */
#include "custompaperdata.h"

namespace {

bool Unwritten(const CustomPaperEntry& entry) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&entry);
  for (size_t i = 0; i < sizeof entry; ++i)
    if (p[i]) return false;
  return true;
}

}  // namespace

void KeepWrittenCustomPapers(CustomPaperData* list, size_t bytes) {
  if (!list) return;
  const size_t header = offsetof(CustomPaperData, entries);
  size_t held = bytes > header ? (bytes - header) / sizeof(CustomPaperEntry) : 0;
  if (held > CUSTOM_PAPER_ENTRIES) held = CUSTOM_PAPER_ENTRIES;
  auto run = [&](size_t first, long claimed) {
    size_t n = 0;
    while (claimed > 0 && n < size_t(claimed) && first + n < held && !Unwritten(list->entries[first + n])) ++n;
    return n;
  };
  const size_t users = run(0, list->userCount);
  list->userCount = static_cast<SHORT>(users);
  // Device entries follow the kept user entries, so a user run cut short by a blank entry leaves
  // deviceCount 0.
  list->deviceCount = static_cast<SHORT>(run(users, list->deviceCount));
}
