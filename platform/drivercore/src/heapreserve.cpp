// Opening a driver allocates a few megabytes in many small pieces, each fresh heap page costing a
// page fault when it is first touched (on a virtual machine, ten microseconds or more each). The
// host grows the heap by that much in one step and asks the kernel to make the pages present in
// one call (MADV_POPULATE_WRITE), then hands the block back to malloc: it stays at the top of the
// heap, where the following allocations are carved from, because the trim threshold is raised
// above it.
#include "heapreserve.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QXV_FOREIGN_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QXV_FOREIGN_MALLOC 1
#endif
#endif

namespace qxvcore {

namespace {

// glibc's own default: blocks from this size up are mapped on their own.
constexpr int kMmapThreshold = 128 * 1024;

void Prepare(size_t bytes) {
#ifdef QXV_FOREIGN_MALLOC
  (void)bytes;  // the sanitizers' allocator keeps its own heap: nothing to prepare
#else
  if (bytes == 0) return;
  // Freed memory at the top of the heap is given back to the system only beyond twice the
  // prepared size, so the prepared pages stay with the process.
  if (mallopt(M_TRIM_THRESHOLD, int(2 * bytes)) != 1) return;
  // For this one block the heap, not a mapping of its own, must serve the request.
  if (mallopt(M_MMAP_THRESHOLD, int(2 * bytes)) != 1) return;
  void* block = malloc(bytes);
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  if (!block) return;
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (uintptr_t(block) + page - 1) & ~(page - 1);
  const uintptr_t end = (uintptr_t(block) + bytes) & ~(page - 1);
  // A kernel without MADV_POPULATE_WRITE refuses it: the pages then come one fault at a time, as
  // they would have anyway.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  free(block);
#endif
}

}  // namespace

void PrepareDriverHeap(size_t bytes) {
  static std::once_flag once;
  std::call_once(once, [bytes] { Prepare(bytes); });
}

}  // namespace qxvcore
