/*
 * Checks the memory stream behind CreateStreamOnHGlobal: reading, writing, seeking, resizing,
 * cloning and the arguments it refuses. Reads and writes share one position per stream, so the
 * tests seek back before reading what they wrote. ReadAll drains a stream from its current
 * position and so shows both content and position in one comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "comref.h"
#include "objbase.h"

namespace {

// Wraps a number in the union that Seek takes as its offset.
LARGE_INTEGER At(LONGLONG n) {
  LARGE_INTEGER l;
  l.QuadPart = n;
  return l;
}

// The end of the stream is S_OK with zero bytes, not an error. An 18-byte text arrives as 7, 7 and
// 4 bytes, then 0.
std::string ReadAll(IStream* s) {
  std::string out;
  char buf[7];  // small on purpose: reads cross chunk borders
  for (;;) {
    ULONG got = 0;
    EXPECT_EQ(s->Read(buf, sizeof buf, &got), S_OK);
    if (!got) return out;
    out.append(buf, got);
  }
}

// Takes one stream from 18 bytes to 21 and then down to 4, checking content and size after each
// change.
TEST(MemoryStream, WriteSeekReadAndGrow) {
  ComRef<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.Out()), S_OK);
  ULONG n = 0;
  ASSERT_EQ(s->Write("<psf:PrintTicket/>", 18, &n), S_OK);
  EXPECT_EQ(n, 18u);
  ULARGE_INTEGER pos;
  ASSERT_EQ(s->Seek(At(0), STREAM_SEEK_SET, &pos), S_OK);
  EXPECT_EQ(ReadAll(s.Get()), "<psf:PrintTicket/>");

  // Writing past the end leaves a zero-filled gap.
  ASSERT_EQ(s->Seek(At(2), STREAM_SEEK_END, &pos), S_OK);
  const ULONGLONG at20 = pos.QuadPart;
  // Two bytes beyond the end at 18. Seeking there does not write anything yet.
  EXPECT_EQ(at20, 20u);
  ASSERT_EQ(s->Write("x", 1, nullptr), S_OK);
  STATSTG st;
  ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  const ULONGLONG size21 = st.cbSize.QuadPart;  // a packed member: read by value
  // The one byte written at position 20 makes the size 21.
  EXPECT_EQ(size21, 21u);
  EXPECT_EQ(st.type, DWORD(STGTY_STREAM));
  s->Seek(At(18), STREAM_SEEK_SET, nullptr);
  // The length is given because the expected text begins with NULs, the two gap bytes at 18 and
  // 19.
  EXPECT_EQ(ReadAll(s.Get()), std::string("\0\0x", 3));

  // A position before the start is refused.
  EXPECT_EQ(s->Seek(At(-1), STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  ULARGE_INTEGER size;
  size.QuadPart = 4;
  ASSERT_EQ(s->SetSize(size), S_OK);
  s->Seek(At(0), STREAM_SEEK_SET, nullptr);
  // Only the first four bytes remain after the size is cut.
  EXPECT_EQ(ReadAll(s.Get()), "<psf");
}

TEST(MemoryStream, ClonesShareStorageWithTheirOwnPosition) {
  ComRef<IStream> a;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, a.Out()), S_OK);
  a->Write("abcdef", 6, nullptr);
  a->Seek(At(2), STREAM_SEEK_SET, nullptr);
  ComRef<IStream> b;
  // The clone starts at a's position, 2, which is why it reads "cdef" below.
  ASSERT_EQ(a->Clone(b.Out()), S_OK);
  a.Reset();  // the storage lives as long as one stream does
  EXPECT_EQ(ReadAll(b.Get()), "cdef");

  ComRef<IStream> c;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, c.Out()), S_OK);
  b->Seek(At(1), STREAM_SEEK_SET, nullptr);
  ULARGE_INTEGER count, read, written;
  count.QuadPart = 3;
  // Copies from b's position 1 and advances both streams.
  ASSERT_EQ(b->CopyTo(c.Get(), count, &read, &written), S_OK);
  const ULONGLONG readCount = read.QuadPart, writtenCount = written.QuadPart;
  EXPECT_EQ(readCount, 3u);
  EXPECT_EQ(writtenCount, 3u);
  // The copy left c behind its three bytes, so it has to go back before reading.
  c->Seek(At(0), STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(ReadAll(c.Get()), "bcd");
}

TEST(MemoryStream, OnlyNewBlocksFreedOnRelease) {
  ComRef<IStream> s;
  int block;
  // A caller's own block is refused, as the next two calls refuse keeping the block after release
  // and a null result pointer.
  EXPECT_EQ(CreateStreamOnHGlobal(&block, TRUE, s.Out()), E_INVALIDARG);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, s.Out()), E_INVALIDARG);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.Out()), S_OK);
  ComRef<ISequentialStream> seq;
  EXPECT_EQ(s->QueryInterface(IID_ISequentialStream, seq.OutVoid()), S_OK);
  ComRef<IUnknown> other;
  // A refused interface must leave the holder empty.
  EXPECT_EQ(s->QueryInterface(IID_IClassFactory, other.OutVoid()), E_NOINTERFACE);
  EXPECT_FALSE(other);
}

}  // namespace
