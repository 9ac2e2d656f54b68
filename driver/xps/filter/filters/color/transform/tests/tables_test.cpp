// The two format tables checked row by row against their lists, transcribed group by group as
// the lists give them.
#include <gtest/gtest.h>

#include <algorithm>

#include "formattables.h"

namespace {

// One expectation shared by several rows of the pixel format table. Rows are grouped because their
// six values agree, not because they are neighbours: 11, 17, 19, 37 and 38 form one group. A group
// need not be complete, as row 13 stands alone with the same values as rows 0 to 4, 9 and 10.
struct Group {
  std::vector<int> rows;
  // Brace initialisation fills these by position, so their order must match the columns of
  // kGroups: row 22 reads working 22, icm 27, repack 1, channels 4, alpha 3, kind 2. The channel
  // count includes alpha, and a nonzero alpha is the last zero-based channel, as in row 59 with 9
  // channels and alpha 8. Read as a row number, each working value names a row that lists itself:
  // 39 and 47 give 41, and 41 gives 41.
  DWORD working, icm, repack, channels, alpha, kind;
};

// Index groups: working format, ICM index, repack, channels, alpha position, sample kind.
const Group kGroups[] = {
    {{0, 1, 2, 3, 4, 9, 10}, 13, 6, 0, 3, 0, 1},
    {{5, 6, 7, 8}, 8, 15, 0, 1, 0, 1},
    {{11, 17, 19, 37, 38}, 11, 32, 0, 1, 0, 2},
    {{12, 14}, 12, 5, 0, 3, 0, 1},
    {{13}, 13, 6, 0, 3, 0, 1},
    {{15}, 15, 16, 0, 4, 3, 1},
    {{16}, 16, 16, 0, 4, 3, 1},
    {{18}, 18, 36, 0, 3, 0, 4},
    {{20, 21}, 21, 27, 0, 3, 0, 2},
    {{22}, 22, 27, 1, 4, 3, 2},
    {{23}, 23, 27, 1, 4, 3, 2},
    {{24}, 27, 34, 1, 4, 0, 3},
    {{25, 31, 33, 36}, 25, 35, 0, 4, 3, 3},
    {{32, 34, 35}, 25, 35, 0, 4, 0, 3},
    {{26}, 26, 35, 0, 4, 3, 3},
    {{27}, 27, 35, 0, 4, 0, 3},
    {{28}, 28, 19, 0, 4, 0, 1},
    {{29}, 29, 37, 0, 4, 3, 4},
    {{30}, 30, 37, 0, 4, 0, 4},
    {{39}, 41, 19, 0, 4, 0, 1},
    {{40}, 40, 6, 0, 3, 0, 1},
    {{41}, 41, 19, 0, 4, 0, 1},
    {{42}, 42, 11, 0, 5, 0, 1},
    {{43}, 43, 12, 0, 6, 0, 1},
    {{44}, 44, 13, 0, 7, 0, 1},
    {{45}, 45, 14, 0, 8, 0, 1},
    {{46}, 40, 6, 0, 3, 0, 1},
    {{47}, 41, 19, 0, 4, 0, 1},
    {{48}, 42, 11, 0, 5, 0, 1},
    {{49}, 43, 12, 0, 6, 0, 1},
    {{50}, 44, 13, 0, 7, 0, 1},
    {{51}, 45, 14, 0, 8, 0, 1},
    {{52, 53}, 52, 19, 1, 5, 4, 1},
    {{54}, 54, 6, 1, 4, 3, 1},
    {{55}, 55, 19, 1, 5, 4, 1},
    {{56}, 56, 11, 1, 6, 5, 1},
    {{57}, 57, 12, 1, 7, 6, 1},
    {{58}, 58, 13, 1, 8, 7, 1},
    {{59}, 59, 14, 1, 9, 8, 1},
    {{60}, 54, 6, 1, 4, 3, 1},
    {{61}, 55, 19, 1, 5, 4, 1},
    {{62}, 56, 11, 1, 6, 5, 1},
    {{63}, 57, 12, 1, 7, 6, 1},
    {{64}, 58, 13, 1, 8, 7, 1},
    {{65}, 59, 14, 1, 9, 8, 1},
};

// The formats by row, by name as the list names them.
const GUID* const kGuids[66] = {
    &GUID_WICPixelFormatDontCare, &GUID_WICPixelFormat1bppIndexed, &GUID_WICPixelFormat2bppIndexed,
    &GUID_WICPixelFormat4bppIndexed, &GUID_WICPixelFormat8bppIndexed, &GUID_WICPixelFormatBlackWhite,
    &GUID_WICPixelFormat2bppGray, &GUID_WICPixelFormat4bppGray, &GUID_WICPixelFormat8bppGray,
    &GUID_WICPixelFormat16bppBGR555, &GUID_WICPixelFormat16bppBGR565, &GUID_WICPixelFormat16bppGray,
    &GUID_WICPixelFormat24bppBGR, &GUID_WICPixelFormat24bppRGB, &GUID_WICPixelFormat32bppBGR,
    &GUID_WICPixelFormat32bppBGRA, &GUID_WICPixelFormat32bppPBGRA, &GUID_WICPixelFormat32bppGrayFloat,
    &GUID_WICPixelFormat48bppRGBFixedPoint, &GUID_WICPixelFormat16bppGrayFixedPoint, &GUID_WICPixelFormat32bppBGR101010,
    &GUID_WICPixelFormat48bppRGB, &GUID_WICPixelFormat64bppRGBA, &GUID_WICPixelFormat64bppPRGBA,
    &GUID_WICPixelFormat96bppRGBFixedPoint, &GUID_WICPixelFormat128bppRGBAFloat, &GUID_WICPixelFormat128bppPRGBAFloat,
    &GUID_WICPixelFormat128bppRGBFloat, &GUID_WICPixelFormat32bppCMYK, &GUID_WICPixelFormat64bppRGBAFixedPoint,
    &GUID_WICPixelFormat64bppRGBFixedPoint, &GUID_WICPixelFormat128bppRGBAFixedPoint,
    &GUID_WICPixelFormat128bppRGBFixedPoint, &GUID_WICPixelFormat64bppRGBAHalf, &GUID_WICPixelFormat64bppRGBHalf,
    &GUID_WICPixelFormat48bppRGBHalf, &GUID_WICPixelFormat32bppRGBE, &GUID_WICPixelFormat16bppGrayHalf,
    &GUID_WICPixelFormat32bppGrayFixedPoint, &GUID_WICPixelFormat64bppCMYK, &GUID_WICPixelFormat24bpp3Channels,
    &GUID_WICPixelFormat32bpp4Channels, &GUID_WICPixelFormat40bpp5Channels, &GUID_WICPixelFormat48bpp6Channels,
    &GUID_WICPixelFormat56bpp7Channels, &GUID_WICPixelFormat64bpp8Channels, &GUID_WICPixelFormat48bpp3Channels,
    &GUID_WICPixelFormat64bpp4Channels, &GUID_WICPixelFormat80bpp5Channels, &GUID_WICPixelFormat96bpp6Channels,
    &GUID_WICPixelFormat112bpp7Channels, &GUID_WICPixelFormat128bpp8Channels, &GUID_WICPixelFormat40bppCMYKAlpha,
    &GUID_WICPixelFormat80bppCMYKAlpha, &GUID_WICPixelFormat32bpp3ChannelsAlpha, &GUID_WICPixelFormat40bpp4ChannelsAlpha,
    &GUID_WICPixelFormat48bpp5ChannelsAlpha, &GUID_WICPixelFormat56bpp6ChannelsAlpha,
    &GUID_WICPixelFormat64bpp7ChannelsAlpha, &GUID_WICPixelFormat72bpp8ChannelsAlpha,
    &GUID_WICPixelFormat64bpp3ChannelsAlpha, &GUID_WICPixelFormat80bpp4ChannelsAlpha,
    &GUID_WICPixelFormat96bpp5ChannelsAlpha, &GUID_WICPixelFormat112bpp6ChannelsAlpha,
    &GUID_WICPixelFormat128bpp7ChannelsAlpha, &GUID_WICPixelFormat144bpp8ChannelsAlpha,
};

// Checks that the groups cover the table exactly once and that each row agrees in its six values,
// its GUID and the lookup by GUID. Alpha is checked apart, because the position column alone does
// not decide it.
TEST(FormatTables, PixelFormatRowsAsListed) {
  std::vector<bool> seen(kPixelFormatRows, false);
  for (const Group& g : kGroups) {
    for (int r : g.rows) {
      // ASSERT ends the test here, since the number indexes seen, kPixelFormatTable and kGuids
      // below. The cast turns a negative number into a huge one, so it fails the same bound.
      ASSERT_LT(DWORD(r), kPixelFormatRows);
      EXPECT_FALSE(seen[size_t(r)]) << r;
      seen[size_t(r)] = true;
      const PixelFormatRow& row = kPixelFormatTable[r];
      EXPECT_EQ(g.working, row.working) << r;
      EXPECT_EQ(g.icm, row.icm) << r;
      EXPECT_EQ(g.repack, row.repack) << r;
      EXPECT_EQ(g.channels, row.channels) << r;
      EXPECT_EQ(g.alpha, row.alphaPosition) << r;
      EXPECT_EQ(g.kind, row.sampleKind) << r;
      EXPECT_TRUE(IsEqualGUID(*kGuids[r], *row.format)) << r;
      // The lookup has to lead back to the same row, so no two rows may share a GUID: both would
      // get one answer, and one of them would fail.
      EXPECT_EQ(r, FindPixelFormatRow(*kGuids[r]));
    }
  }
  // Catches a table row that no group lists, for instance one appended to the table but not to
  // kGroups.
  for (DWORD r = 0; r < kPixelFormatRows; ++r) EXPECT_TRUE(seen[r]) << r;
  const std::vector<DWORD> alpha = {15, 16, 22, 23, 25, 26, 29, 31, 33, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65};
  for (DWORD r = 0; r < kPixelFormatRows; ++r)
    EXPECT_EQ(std::find(alpha.begin(), alpha.end(), r) != alpha.end(), RowHasAlpha(r)) << r;
  EXPECT_FALSE(RowHasAlpha(36));  // alpha position 3, not in the set
  // Row 36 sits in a group with 25, 31 and 33, which do have alpha at position 3, so RowHasAlpha
  // cannot be replaced by a test for a nonzero position.
  EXPECT_EQ(3u, kPixelFormatTable[36].alphaPosition);
}

TEST(FormatTables, BitmapFormatRowsAsListed) {
  const struct {
    DWORD index, value, channels, kind;
  } rows[] = {
      {0, 0x0000, 3, 0},  {1, 0x0101, 3, 0},  {2, 0x0102, 3, 0},  {3, 0x0103, 3, 0},  {4, 0x0104, 3, 0},
      {5, 0x0002, 3, 1},  {6, 0x0004, 3, 1},  {7, 0x0201, 3, 1},  {8, 0x0202, 3, 1},  {9, 0x0203, 3, 1},
      {10, 0x0204, 3, 1}, {11, 0x0205, 5, 1}, {12, 0x0206, 6, 1}, {13, 0x0207, 7, 1}, {14, 0x0208, 8, 1},
      {15, 0x0209, 1, 1}, {16, 0x0008, 4, 1}, {17, 0x0010, 4, 1}, {18, 0x0304, 4, 1}, {19, 0x0305, 4, 1},
      {20, 0x0020, 4, 1}, {21, 0x0009, 4, 1}, {22, 0x0401, 4, 1}, {23, 0x0402, 4, 1}, {24, 0x0403, 4, 1},
      {25, 0x0404, 4, 1}, {26, 0x0405, 4, 1}, {27, 0x000A, 3, 2}, {28, 0x0501, 3, 2}, {29, 0x0502, 3, 2},
      {30, 0x0503, 3, 2}, {31, 0x0504, 3, 2}, {32, 0x0505, 3, 2}, {33, 0x0001, 3, 2}, {34, 0x0601, 3, 3},
      {35, 0x0602, 4, 3}, {36, 0x0603, 3, 4}, {37, 0x0604, 4, 4},
  };
  // With fewer rows listed than the table has, some would go unchecked; with more, the loop would
  // index past its end. Equal counts rule out both, as the indexes run from 0 to 37 without a gap.
  ASSERT_EQ(sizeof rows / sizeof rows[0], size_t(kBitmapFormatRows));
  for (const auto& r : rows) {
    EXPECT_EQ(r.value, DWORD(kBitmapFormatTable[r.index].format)) << r.index;
    EXPECT_EQ(r.channels, kBitmapFormatTable[r.index].channels) << r.index;
    EXPECT_EQ(r.kind, kBitmapFormatTable[r.index].sampleKind) << r.index;
  }
  // Indexed by sample kind; entry 0 only fills the place, as the loop starts at 1. The widths do
  // not grow with the kind: 3 takes 4 bytes and 4 takes 2. Pixel format row 18 shows it, with 48
  // bits for 3 channels of kind 4, or 3 x 2 = 6 bytes.
  const DWORD bytes[] = {0, 1, 2, 4, 2};
  for (DWORD k = 1; k <= 4; ++k) EXPECT_EQ(bytes[k], BytesPerSampleKind(k));
}

}  // namespace
