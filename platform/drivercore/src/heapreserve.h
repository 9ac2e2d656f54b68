// The host's heap made ready before a driver is opened.
#pragma once

#include <cstddef>

namespace qxvcore {

// The heap a printer's driver takes when it is opened and first converts: the stores' caches, the
// plug-in's data file records and keyword tables, the first ticket's document.
constexpr size_t kDriverHeapBytes = size_t(4) << 20;

// Grows the process's heap by `bytes` at once and makes those pages present in one system call,
// so that the allocations of opening a driver reuse them instead of taking one page fault per
// fresh page. Done once per process; a heap that cannot be grown that way is left as it is.
void PrepareDriverHeap(size_t bytes = kDriverHeapBytes);

}  // namespace qxvcore
