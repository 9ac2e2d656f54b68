// The counts of the printer data "CustomPaperData" that a reader may trust: the user papers come
// first, then the device papers, and each count is cut to the whole entries the value actually
// holds and ends at the first slot that was never written (every byte zero). A damaged count
// never turns missing bytes or empty slots into papers. `Record` is any layout of the value: two
// SHORT counts, then an array of 164-byte entries.
#pragma once

#include <cstddef>
#include <cstdint>

template <class Record>
void KeepWrittenCustomPapers(Record* record, size_t bytes) {
  if (!record) return;
  constexpr size_t kSlots = sizeof(record->entries) / sizeof(record->entries[0]);
  const size_t header = offsetof(Record, entries);
  size_t held = bytes > header ? (bytes - header) / sizeof(record->entries[0]) : 0;
  if (held > kSlots) held = kSlots;
  auto unwritten = [](const auto& entry) {
    const auto* p = reinterpret_cast<const unsigned char*>(&entry);
    for (size_t i = 0; i < sizeof entry; ++i)
      if (p[i]) return false;
    return true;
  };
  auto run = [&](size_t first, long claimed) {
    size_t n = 0;
    while (claimed > 0 && n < size_t(claimed) && first + n < held && !unwritten(record->entries[first + n])) ++n;
    return n;
  };
  const size_t users = run(0, record->userCount);
  record->userCount = static_cast<decltype(record->userCount)>(users);
  record->deviceCount = static_cast<decltype(record->deviceCount)>(run(users, record->deviceCount));
}
