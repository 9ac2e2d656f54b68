// Preparing the host's heap before a driver is opened: the allocations that follow land on pages
// already present, and the process's allocator otherwise behaves as before.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstring>
#include <vector>

#include "heapreserve.h"

namespace {

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

TEST(DriverHeap, AllocationsAfterPreparingTouchPresentPages) {
  if (kOwnAllocator) GTEST_SKIP() << "the sanitizers' allocator keeps its own heap";
  constexpr size_t kBytes = size_t(4) << 20;
  qxvcore::PrepareDriverHeap(kBytes);

  // Three megabytes in pieces the size a driver's tables take, each written once: without the
  // preparation every fresh page is one fault (768 of them).
  std::vector<char*> pieces;
  const long before = MinorFaults();
  for (size_t done = 0; done < (size_t(3) << 20); done += 200) {
    char* p = static_cast<char*>(malloc(200));
    ASSERT_NE(p, nullptr);
    memset(p, 0x5A, 200);
    pieces.push_back(p);
  }
  const long faults = MinorFaults() - before;
  for (char* p : pieces) free(p);
  // The piece list itself grows by doubling copies; a few dozen faults leave room for it.
  EXPECT_LT(faults, 100) << "fresh pages faulted one by one";
}

TEST(DriverHeap, LargeBlocksAreStillMappedOnTheirOwnAndASecondCallDoesNothing) {
  if (kOwnAllocator) GTEST_SKIP() << "the sanitizers' allocator keeps its own heap";
  qxvcore::PrepareDriverHeap(size_t(4) << 20);
  const size_t heapBefore = mallinfo2().arena;
  qxvcore::PrepareDriverHeap(size_t(64) << 20);  // once per process: this one is ignored
  EXPECT_EQ(mallinfo2().arena, heapBefore);

  // A block the heap's free top cannot hold is still a mapping of its own from 128 KiB up, as
  // glibc does by default, and goes back to the system when freed (6 MiB: more than the prepared
  // top, less than the size the preparation lets the heap serve for its own block).
  const size_t mappedBefore = mallinfo2().hblkhd;
  void* big = malloc(size_t(6) << 20);
  ASSERT_NE(big, nullptr);
  EXPECT_GE(mallinfo2().hblkhd, mappedBefore + (size_t(6) << 20));
  EXPECT_EQ(mallinfo2().arena, heapBefore);
  free(big);
  EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
}

}  // namespace
