#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bufferpool.h"
#include "parts.h"

using xpshost::BufferPool;
using xpspkg::Bytes;

namespace {
std::unique_ptr<Bytes> Filled(size_t capacity, size_t size, uint8_t value) {
  auto b = std::make_unique<Bytes>();
  b->reserve(capacity);
  b->assign(size, value);
  return b;
}
}  // namespace

// Bytes shared as a part's content keep their buffer until the last holder lets go: only then
// is it handed out again, and what the holder reads never changes under it.
TEST(BufferPool, ASharedBufferIsReusedOnlyOnceLetGo) {
  BufferPool pool(4, size_t(64) << 20);
  const size_t big = size_t(1) << 20;
  std::shared_ptr<const Bytes> held = pool.Share(Filled(big, big, 'a'));
  const uint8_t* where = held->data();
  EXPECT_EQ(pool.keptBuffers(), 0u);
  auto other = pool.Take(big);
  EXPECT_NE(other->data(), where) << "a held buffer was handed out";
  other->assign(big, 'b');
  EXPECT_EQ(std::string(held->begin(), held->end()), std::string(big, 'a'));
  pool.Give(std::move(other));
  held.reset();
  EXPECT_EQ(pool.keptBuffers(), 2u);
  auto again = pool.Take(big / 2);
  EXPECT_TRUE(again->empty()) << "a buffer is handed out empty";
  EXPECT_GE(again->capacity(), big);
}

// A small part written into a large buffer keeps only its own bytes; the large buffer goes back
// at once. Small buffers are never kept.
TEST(BufferPool, SmallContentKeepsNoLargeBuffer) {
  BufferPool pool(4, size_t(64) << 20);
  std::shared_ptr<const Bytes> ticket = pool.Share(Filled(size_t(4) << 20, 1000, 't'));
  EXPECT_EQ(std::string(ticket->begin(), ticket->end()), std::string(1000, 't'));
  EXPECT_LT(ticket->capacity(), size_t(64) << 10);
  EXPECT_EQ(pool.keptBuffers(), 1u);
  pool.Give(Filled(BufferPool::kMinKept / 2, 10, 'x'));
  std::shared_ptr<const Bytes> tiny = pool.Share(Filled(1000, 1000, 'y'));
  tiny.reset();
  EXPECT_EQ(pool.keptBuffers(), 1u);
}

// At most the bound is kept, by count and by bytes; when full, the smallest kept buffers make
// room for a larger one, and a buffer no larger than every kept one is freed.
TEST(BufferPool, KeepsNoMoreThanItsBound) {
  const size_t mib = size_t(1) << 20;
  BufferPool byCount(2, 64 * mib);
  byCount.Give(Filled(1 * mib, 0, 0));
  byCount.Give(Filled(2 * mib, 0, 0));
  byCount.Give(Filled(1 * mib, 0, 0));  // no larger than the kept: freed
  EXPECT_EQ(byCount.keptBuffers(), 2u);
  EXPECT_EQ(byCount.keptBytes(), 3 * mib);
  byCount.Give(Filled(4 * mib, 0, 0));  // the 1 MiB one goes
  EXPECT_EQ(byCount.keptBytes(), 6 * mib);

  BufferPool byBytes(8, 5 * mib);
  byBytes.Give(Filled(2 * mib, 0, 0));
  byBytes.Give(Filled(2 * mib, 0, 0));
  byBytes.Give(Filled(3 * mib, 0, 0));  // 7 MiB would pass the bound: one 2 MiB goes
  EXPECT_LE(byBytes.keptBytes(), 5 * mib);
  EXPECT_EQ(byBytes.keptBytes(), 5 * mib);
  byBytes.Give(Filled(6 * mib, 0, 0));  // above the bound alone: freed
  EXPECT_EQ(byBytes.keptBytes(), 5 * mib);
  auto taken = byBytes.Take(3 * mib);
  EXPECT_GE(taken->capacity(), 3 * mib);
  EXPECT_EQ(byBytes.keptBytes(), 2 * mib) << "the smallest large enough is taken";
}

// A page written through its stream in many pieces reads back whole, also when the buffer it
// grew into came from the pool and the written page is written again after another.
TEST(BufferPool, PagesWrittenInPiecesReadBackWhole) {
  for (int round = 0; round < 3; ++round) {
    IUnknown* part = nullptr;
    IPrintWriteStream* stream = nullptr;
    ASSERT_EQ(xpshost::MakeEmptyPart(u"/Documents/1/Pages/7.fpage", IID_IFixedPage, reinterpret_cast<void**>(&part), &stream, nullptr), S_OK);
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
      std::string piece = "<Path Data=\"M " + std::to_string(i * 7 + round) + " 0 L 1 1\"/>\n";
      expected += piece;
      ULONG n = 0;
      ASSERT_EQ(stream->WriteBytes(piece.data(), ULONG(piece.size()), &n), S_OK);
      ASSERT_EQ(n, piece.size());
    }
    stream->Close();
    ComRef<xpshost::IQxvHostPart> h;
    ASSERT_TRUE(xpshost::HostPart(part, h));
    auto content = h->Core().Content();
    EXPECT_EQ(std::string(content->begin(), content->end()), expected) << "round " << round;
    stream->Release();
    part->Release();
  }
}
