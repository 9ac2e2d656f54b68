// The pool of cell buffers: sized on taking, kept across sheets within its bounds.
#include <gtest/gtest.h>

#include "cellbuffers.h"

TEST(CellBufferPool, TakenBufferIsEmptyAndHoldsTheExpectedSize) {
  CCellBufferPool pool;
  std::vector<BYTE> b = pool.Take(100000);
  EXPECT_TRUE(b.empty());
  EXPECT_GE(b.capacity(), 100000u);
  // A kept buffer comes back emptied: the previous sheet's bytes never lead the next cell.
  b.assign(5000, 0x41);
  const BYTE* storage = b.data();
  pool.Give(std::move(b));
  EXPECT_EQ(pool.KeptCount(), 1u);
  std::vector<BYTE> again = pool.Take(1000);
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(again.data(), storage);
  EXPECT_EQ(pool.KeptCount(), 0u);
  // A page bigger than the kept buffer still gets room for all of it.
  pool.Give(std::move(again));
  std::vector<BYTE> bigger = pool.Take(400000);
  EXPECT_GE(bigger.capacity(), 400000u);
}

TEST(CellBufferPool, KeepsNoMoreThanItsBounds) {
  CCellBufferPool pool;
  // More buffers than are kept: the rest are released.
  for (size_t i = 0; i < CCellBufferPool::kKeptBuffers + 5; ++i) pool.Give(std::vector<BYTE>(64));
  EXPECT_EQ(pool.KeptCount(), CCellBufferPool::kKeptBuffers);

  // Buffers whose capacity would pass the byte bound are released, whatever their number.
  CCellBufferPool big;
  const size_t quarter = CCellBufferPool::kKeptBytes / 4 + 1;
  for (int i = 0; i < 5; ++i) {
    std::vector<BYTE> v;
    v.reserve(quarter);
    big.Give(std::move(v));
  }
  EXPECT_EQ(big.KeptCount(), 3u);
  EXPECT_LE(big.KeptBytes(), CCellBufferPool::kKeptBytes);
  // A single buffer past the bound is never kept.
  CCellBufferPool huge;
  std::vector<BYTE> v;
  v.reserve(CCellBufferPool::kKeptBytes + 1);
  huge.Give(std::move(v));
  EXPECT_EQ(huge.KeptCount(), 0u);
  // An empty buffer (no storage) is not worth keeping.
  huge.Give(std::vector<BYTE>());
  EXPECT_EQ(huge.KeptCount(), 0u);
}
