#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "windows.h"

TEST(GlobalMemory, MovableBlockKeepsItsHandleAndCountsLocks) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 16u);
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE((void*)p, (void*)h);  // a movable handle is not the address
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0) << i;  // GMEM_ZEROINIT
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  SetLastError(12345);
  EXPECT_FALSE(GlobalUnlock(h));  // now unlocked: FALSE with no error
  EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);

  memcpy(GlobalLock(h), "0123456789abcdef", 16);
  GlobalUnlock(h);
  HGLOBAL grown = GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
  EXPECT_EQ(grown, h);  // the handle survives the move
  BYTE* q = static_cast<BYTE*>(GlobalLock(h));
  EXPECT_EQ(memcmp(q, "0123456789abcdef", 16), 0);
  EXPECT_EQ(q[4095], 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);  // freed handles are refused
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalFree(h), h);
}

TEST(GlobalMemory, FixedBlocksAreTheirOwnAddress) {
  HGLOBAL f = GlobalAlloc(GPTR, 8);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GlobalLock(f), (void*)f);
  EXPECT_FALSE(GlobalUnlock(f));
  // Without GMEM_MOVEABLE a fixed block may shrink but never move.
  EXPECT_EQ(GlobalReAlloc(f, 4, 0), f);
  EXPECT_EQ(GlobalSize(f), 4u);
  EXPECT_EQ(GlobalReAlloc(f, 1 << 20, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  HGLOBAL moved = GlobalReAlloc(f, 1 << 20, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalSize(moved), (SIZE_T)(1 << 20));
  EXPECT_EQ(LocalFree(moved), nullptr);  // local and global blocks are one kind

  HLOCAL empty = LocalAlloc(LMEM_MOVEABLE, 0);  // a discarded handle without data
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(LocalLock(empty), nullptr);
  EXPECT_NE(LocalFlags(empty) & GMEM_DISCARDED, 0u);
  LocalFree(empty);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

// Large zero-filled blocks have pages of their own; they keep every rule of the smaller ones.
TEST(GlobalMemory, LargeZeroedBlocksKeepContentsAcrossResizesAndStartZeroed) {
  const SIZE_T big = 579 * 1024 + 13;  // not a whole number of pages
  auto allZero = [](const BYTE* p, SIZE_T from, SIZE_T to) {
    for (SIZE_T i = from; i < to; ++i)
      if (p[i]) return false;
    return true;
  };
  // A block written in full and freed does not hand its bytes to the next one.
  for (int round = 0; round < 3; ++round) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, big);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), big);
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_TRUE(allZero(p, 0, big)) << round;
    memset(p, 0xA5, big);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }

  // Shrunk, then grown with GMEM_ZEROINIT: what lay past the smaller size reads as zero again,
  // also in the part of the last page the block kept; the bytes kept are the caller's.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, big);
  ASSERT_NE(h, nullptr);
  memset(GlobalLock(h), 0x5A, big);
  GlobalUnlock(h);
  const SIZE_T small = 1000;
  ASSERT_EQ(GlobalReAlloc(h, small, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), small);
  ASSERT_EQ(GlobalReAlloc(h, 2 * big, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), 2 * big);
  const BYTE* q = static_cast<const BYTE*>(GlobalLock(h));
  ASSERT_NE(q, nullptr);
  for (SIZE_T i = 0; i < small; ++i) ASSERT_EQ(q[i], 0x5A) << i;
  EXPECT_TRUE(allZero(q, small, 2 * big));
  EXPECT_EQ(GlobalHandle(q), h);
  // A locked block may not move to grow.
  EXPECT_EQ(GlobalReAlloc(h, 4 * big, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);

  // A fixed one is its own address, shrinks in place, grows only when it may move.
  HGLOBAL f = GlobalAlloc(GPTR, big);
  ASSERT_NE(f, nullptr);
  BYTE* fp = static_cast<BYTE*>(GlobalLock(f));
  EXPECT_EQ((void*)fp, (void*)f);
  EXPECT_EQ(GlobalHandle(fp), f);
  EXPECT_TRUE(allZero(fp, 0, big));
  fp[0] = 1;
  fp[big - 1] = 2;
  EXPECT_EQ(GlobalReAlloc(f, big - 1, 0), f);
  EXPECT_EQ(GlobalSize(f), big - 1);
  EXPECT_EQ(GlobalReAlloc(f, big, 0), nullptr);
  HGLOBAL moved = GlobalReAlloc(f, 3 * big, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_NE(moved, nullptr);
  const BYTE* mp = static_cast<const BYTE*>(GlobalLock(moved));
  EXPECT_EQ((const void*)mp, (void*)moved);
  EXPECT_EQ(mp[0], 1);
  EXPECT_TRUE(allZero(mp, big - 1, 3 * big));  // the byte cut off by the shrink is gone
  EXPECT_EQ(LocalFree(moved), nullptr);
}

// Many blocks live at once, freed out of order and made again: every handle names its own
// block, and a handle once freed never names the block made after it.
TEST(GlobalMemory, HandlesStayDistinctAndFreedOnesStayRefusedAcrossReuse) {
  constexpr int kBlocks = 700;
  std::vector<HGLOBAL> handles;
  for (int i = 0; i < kBlocks; ++i) {
    HGLOBAL h = GlobalAlloc(i % 3 ? GHND : GPTR, 40 + i);
    ASSERT_NE(h, nullptr) << i;
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr) << i;
    memset(p, i & 0xFF, 40 + i);
    EXPECT_EQ(GlobalHandle(p), h) << i;
    if (i % 3) GlobalUnlock(h);
    handles.push_back(h);
  }
  std::vector<HGLOBAL> sorted = handles;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (int i = 0; i < kBlocks; ++i) {
    EXPECT_EQ(GlobalSize(handles[i]), SIZE_T(40 + i)) << i;
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(handles[i]));
    EXPECT_EQ(p[39 + i], i & 0xFF) << i;
    if (i % 3) GlobalUnlock(handles[i]);
  }
  // Every other block freed, then as many made again: the freed handles stay refused, the
  // kept ones keep their contents.
  std::vector<HGLOBAL> freed;
  for (int i = 0; i < kBlocks; i += 2) {
    EXPECT_EQ(GlobalFree(handles[i]), nullptr) << i;
    freed.push_back(handles[i]);
  }
  std::vector<HGLOBAL> again;
  for (size_t i = 0; i < freed.size(); ++i) {
    HGLOBAL h = GlobalAlloc(GHND, 24);
    ASSERT_NE(h, nullptr);
    again.push_back(h);
  }
  for (HGLOBAL h : freed) {
    SetLastError(0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalFlags(h), (UINT)GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalFree(h), h);
  }
  for (HGLOBAL h : again) {
    EXPECT_EQ(std::find(freed.begin(), freed.end(), h), freed.end());
    EXPECT_EQ(GlobalSize(h), 24u);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
  for (int i = 1; i < kBlocks; i += 2) {
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(handles[i]));
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(p[0], i & 0xFF) << i;
    if (i % 3) GlobalUnlock(handles[i]);
    EXPECT_EQ(GlobalFree(handles[i]), nullptr) << i;
  }
}

// A fixed block that moves to grow is known by its new address only.
TEST(GlobalMemory, FixedBlockThatMovesIsKnownByItsNewAddress) {
  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 32);
  ASSERT_NE(f, nullptr);
  memset(f, 7, 32);
  HGLOBAL other = GlobalAlloc(GMEM_FIXED, 32);  // keeps the heap from growing the block in place
  HGLOBAL moved = GlobalReAlloc(f, 1 << 16, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalHandle(moved), moved);
  EXPECT_EQ(GlobalSize(moved), SIZE_T(1 << 16));
  EXPECT_EQ(static_cast<const BYTE*>(moved)[31], 7);
  EXPECT_EQ(GlobalFlags(moved), 0u);  // still fixed: no lock count, not discardable
  if (moved != f) {
    SetLastError(0);
    EXPECT_EQ(GlobalSize(f), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalHandle(f), nullptr);
  }
  EXPECT_EQ(GlobalFree(moved), nullptr);
  EXPECT_EQ(GlobalFree(other), nullptr);
}

TEST(HeapMemory, SizesZeroingAndInPlaceRules) {
  HANDLE heap = GetProcessHeap();
  char* p = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 10));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HeapSize(heap, 0, p), 10u);
  EXPECT_EQ(p[9], 0);
  memset(p, 'x', 10);
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 100), nullptr);
  char* q = static_cast<char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 100));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[9], 'x');
  EXPECT_EQ(q[10], 0);
  EXPECT_EQ(q[99], 0);
  EXPECT_EQ(HeapSize(heap, 0, q), 100u);
  EXPECT_TRUE(HeapFree(heap, 0, q));
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));

  void* t = CoTaskMemAlloc(0);
  EXPECT_NE(t, nullptr);
  t = CoTaskMemRealloc(t, 32);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(CoTaskMemRealloc(t, 0), nullptr);  // frees
  CoTaskMemFree(nullptr);
}
