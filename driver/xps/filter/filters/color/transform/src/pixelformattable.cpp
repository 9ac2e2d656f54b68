// The pixel-format table, one row per imaging format in the order of the format list.
#include "formattables.h"

// Pastes the name onto the GUID_WICPixelFormat prefix and stores the address of that GUID; the six
// numbers pass through unchanged.
#define R(name, w, i, r, c, a, k) {&GUID_WICPixelFormat##name, w, i, r, c, a, k}
// A row's position is its identity: RowHasAlpha and SystemProfileForFormat test literal row
// numbers, so inserting or moving a row means changing both. The initialisers must also fill all
// kPixelFormatRows rows, because a row left out at the end would hold a null format pointer, which
// FindPixelFormatRow dereferences.
const PixelFormatRow kPixelFormatTable[kPixelFormatRows] = {
    R(DontCare, 13, 6, 0, 3, 0, 1),  // 0
    R(1bppIndexed, 13, 6, 0, 3, 0, 1),  // 1
    R(2bppIndexed, 13, 6, 0, 3, 0, 1),  // 2
    R(4bppIndexed, 13, 6, 0, 3, 0, 1),  // 3
    R(8bppIndexed, 13, 6, 0, 3, 0, 1),  // 4
    R(BlackWhite, 8, 15, 0, 1, 0, 1),  // 5
    R(2bppGray, 8, 15, 0, 1, 0, 1),  // 6
    R(4bppGray, 8, 15, 0, 1, 0, 1),  // 7
    R(8bppGray, 8, 15, 0, 1, 0, 1),  // 8
    R(16bppBGR555, 13, 6, 0, 3, 0, 1),  // 9
    R(16bppBGR565, 13, 6, 0, 3, 0, 1),  // 10
    R(16bppGray, 11, 32, 0, 1, 0, 2),  // 11
    R(24bppBGR, 12, 5, 0, 3, 0, 1),  // 12
    R(24bppRGB, 13, 6, 0, 3, 0, 1),  // 13
    R(32bppBGR, 12, 5, 0, 3, 0, 1),  // 14
    R(32bppBGRA, 15, 16, 0, 4, 3, 1),  // 15
    R(32bppPBGRA, 16, 16, 0, 4, 3, 1),  // 16
    R(32bppGrayFloat, 11, 32, 0, 1, 0, 2),  // 17
    R(48bppRGBFixedPoint, 18, 36, 0, 3, 0, 4),  // 18
    R(16bppGrayFixedPoint, 11, 32, 0, 1, 0, 2),  // 19
    R(32bppBGR101010, 21, 27, 0, 3, 0, 2),  // 20
    R(48bppRGB, 21, 27, 0, 3, 0, 2),  // 21
    R(64bppRGBA, 22, 27, 1, 4, 3, 2),  // 22
    R(64bppPRGBA, 23, 27, 1, 4, 3, 2),  // 23
    R(96bppRGBFixedPoint, 27, 34, 1, 4, 0, 3),  // 24
    R(128bppRGBAFloat, 25, 35, 0, 4, 3, 3),  // 25
    R(128bppPRGBAFloat, 26, 35, 0, 4, 3, 3),  // 26
    R(128bppRGBFloat, 27, 35, 0, 4, 0, 3),  // 27
    R(32bppCMYK, 28, 19, 0, 4, 0, 1),  // 28
    R(64bppRGBAFixedPoint, 29, 37, 0, 4, 3, 4),  // 29
    R(64bppRGBFixedPoint, 30, 37, 0, 4, 0, 4),  // 30
    R(128bppRGBAFixedPoint, 25, 35, 0, 4, 3, 3),  // 31
    R(128bppRGBFixedPoint, 25, 35, 0, 4, 0, 3),  // 32
    R(64bppRGBAHalf, 25, 35, 0, 4, 3, 3),  // 33
    R(64bppRGBHalf, 25, 35, 0, 4, 0, 3),  // 34
    R(48bppRGBHalf, 25, 35, 0, 4, 0, 3),  // 35
    R(32bppRGBE, 25, 35, 0, 4, 3, 3),  // 36
    R(16bppGrayHalf, 11, 32, 0, 1, 0, 2),  // 37
    R(32bppGrayFixedPoint, 11, 32, 0, 1, 0, 2),  // 38
    R(64bppCMYK, 41, 19, 0, 4, 0, 1),  // 39
    R(24bpp3Channels, 40, 6, 0, 3, 0, 1),  // 40
    R(32bpp4Channels, 41, 19, 0, 4, 0, 1),  // 41
    R(40bpp5Channels, 42, 11, 0, 5, 0, 1),  // 42
    R(48bpp6Channels, 43, 12, 0, 6, 0, 1),  // 43
    R(56bpp7Channels, 44, 13, 0, 7, 0, 1),  // 44
    R(64bpp8Channels, 45, 14, 0, 8, 0, 1),  // 45
    R(48bpp3Channels, 40, 6, 0, 3, 0, 1),  // 46
    R(64bpp4Channels, 41, 19, 0, 4, 0, 1),  // 47
    R(80bpp5Channels, 42, 11, 0, 5, 0, 1),  // 48
    R(96bpp6Channels, 43, 12, 0, 6, 0, 1),  // 49
    R(112bpp7Channels, 44, 13, 0, 7, 0, 1),  // 50
    R(128bpp8Channels, 45, 14, 0, 8, 0, 1),  // 51
    R(40bppCMYKAlpha, 52, 19, 1, 5, 4, 1),  // 52
    R(80bppCMYKAlpha, 52, 19, 1, 5, 4, 1),  // 53
    R(32bpp3ChannelsAlpha, 54, 6, 1, 4, 3, 1),  // 54
    R(40bpp4ChannelsAlpha, 55, 19, 1, 5, 4, 1),  // 55
    R(48bpp5ChannelsAlpha, 56, 11, 1, 6, 5, 1),  // 56
    R(56bpp6ChannelsAlpha, 57, 12, 1, 7, 6, 1),  // 57
    R(64bpp7ChannelsAlpha, 58, 13, 1, 8, 7, 1),  // 58
    R(72bpp8ChannelsAlpha, 59, 14, 1, 9, 8, 1),  // 59
    R(64bpp3ChannelsAlpha, 54, 6, 1, 4, 3, 1),  // 60
    R(80bpp4ChannelsAlpha, 55, 19, 1, 5, 4, 1),  // 61
    R(96bpp5ChannelsAlpha, 56, 11, 1, 6, 5, 1),  // 62
    R(112bpp6ChannelsAlpha, 57, 12, 1, 7, 6, 1),  // 63
    R(128bpp7ChannelsAlpha, 58, 13, 1, 8, 7, 1),  // 64
    R(144bpp8ChannelsAlpha, 59, 14, 1, 9, 8, 1),  // 65
};
#undef R
// Rows are found by position, not by the value of the BM_ constant, as those values are not
// consecutive. The last number is 0 only in the five x555 rows, whose channels are packed five
// bits each into a 16-bit word.
const BitmapFormatRow kBitmapFormatTable[kBitmapFormatRows] = {
    {BM_x555RGB, 3, 0},      {BM_x555XYZ, 3, 0},       {BM_x555Yxy, 3, 0},          {BM_x555Lab, 3, 0},
    {BM_x555G3CH, 3, 0},     {BM_RGBTRIPLETS, 3, 1},   {BM_BGRTRIPLETS, 3, 1},      {BM_XYZTRIPLETS, 3, 1},
    {BM_YxyTRIPLETS, 3, 1},  {BM_LabTRIPLETS, 3, 1},   {BM_G3CHTRIPLETS, 3, 1},     {BM_5CHANNEL, 5, 1},
    {BM_6CHANNEL, 6, 1},     {BM_7CHANNEL, 7, 1},      {BM_8CHANNEL, 8, 1},         {BM_GRAY, 1, 1},
    {BM_xRGBQUADS, 4, 1},    {BM_xBGRQUADS, 4, 1},     {BM_xG3CHQUADS, 4, 1},       {BM_KYMCQUADS, 4, 1},
    {BM_CMYKQUADS, 4, 1},    {BM_10b_RGB, 4, 1},       {BM_10b_XYZ, 4, 1},          {BM_10b_Yxy, 4, 1},
    {BM_10b_Lab, 4, 1},      {BM_10b_G3CH, 4, 1},      {BM_NAMED_INDEX, 4, 1},      {BM_16b_RGB, 3, 2},
    {BM_16b_XYZ, 3, 2},      {BM_16b_Yxy, 3, 2},       {BM_16b_Lab, 3, 2},          {BM_16b_G3CH, 3, 2},
    {BM_16b_GRAY, 3, 2},     {BM_565RGB, 3, 2},        {BM_32b_scRGB, 3, 3},        {BM_32b_scARGB, 4, 3},
    {BM_S2DOT13FIXED_scRGB, 3, 4}, {BM_S2DOT13FIXED_scARGB, 4, 4},
};

// Kinds 1 to 4 give the same widths as ColorChannelData::BytesPerSample, but the two differ
// outside that range: here kind 0 and anything above 4 give 0, there the answer is 4. A caller
// that divides by the result must test for 0 first.
DWORD BytesPerSampleKind(DWORD kind) {
  static const DWORD kBytes[] = {0, 1, 2, 4, 2};
  return kind <= 4 ? kBytes[kind] : 0;
}

// Searches from row 0 and returns the first match, or -1 for a format not in the table. Passed on
// as a DWORD, -1 becomes the largest value, for which RowHasAlpha answers false and
// SystemProfileForFormat null.
int FindPixelFormatRow(REFGUID format) {
  for (DWORD i = 0; i < kPixelFormatRows; ++i)
    if (IsEqualGUID(*kPixelFormatTable[i].format, format)) return int(i);
  return -1;
}

bool RowHasAlpha(DWORD row) {
  // This list cannot be replaced by a test on the table's numbers: row 36 (32bppRGBE) has the same
  // ones as row 33 but is left out, since the fourth byte of RGBE is a shared exponent and not
  // alpha.
  static const DWORD kRows[] = {15, 16, 22, 23, 25, 26, 29, 31, 33};
  // Rows 52 to 65 are the CMYKAlpha and ChannelsAlpha formats, one unbroken run, so a range check
  // covers them.
  if (row >= 52 && row <= 65) return true;
  for (DWORD r : kRows)
    if (r == row) return true;
  return false;
}

// Gives a bare file name, the form OpenSourceSystemProfile expects before it adds the system
// colour folder. The text is a literal and must not be freed.
LPCWSTR SystemProfileForFormat(DWORD row) {
  if (row <= 16 || (row >= 20 && row <= 23)) return u"sRGB Color Space Profile.icm";
  // Float, half and fixed-point formats go to the scRGB profile, grey ones included: row 37
  // (16bppGrayHalf) lands here, while row 11 (16bppGray) was answered by the line above.
  if ((row >= 17 && row <= 19) || (row >= 24 && row <= 27) || (row >= 29 && row <= 38)) return u"xdwscRGB.icc";
  if (row == 28 || row == 39 || row == 52 || row == 53) return u"xdCMYKPrinter.icc";
  // The plain n-channel formats, rows 40 to 51 and 54 to 65, name no colour space and so have no
  // default. Row 41 (32bpp4Channels) ends here although row 28 (32bppCMYK) also has four channels.
  // OpenSourceSystemProfile rejects null with E_POINTER, so a caller needs another source profile
  // for these.
  return nullptr;
}
