// The GDI+ subset: start-up, typographic measuring against the font's design metrics, family
// metrics, and images from streams with their pixel formats.
#include "test_support.h"

#include "gdiplusflat.h"
#include "image_stream.h"
#include "objbase.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Starts GDI+ before each test and shuts it down afterwards. Tests have to delete the GDI+ objects
// they create before they return, because TearDown ends the session those objects belong to.
class GdiplusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput in{1, nullptr, FALSE, FALSE};
    ASSERT_EQ(GdiplusStartup(&token_, &in, nullptr), Ok);
  }
  void TearDown() override { GdiplusShutdown(token_); }
  ULONG_PTR token_ = 0;
};

// Uses plain TEST and not the fixture, so no startup is in force when the first call is made. The
// second half asks for version 3, which has to be refused, where the fixture's version 1 is
// accepted.
TEST(GdiplusStartupTest, CallsOutsideAStartupAreRefused) {
  GpStringFormat* f = nullptr;
  EXPECT_EQ(GdipStringFormatGetGenericTypographic(&f), GdiplusNotInitialized);
  ULONG_PTR t;
  GdiplusStartupInput bad{3, nullptr, FALSE, FALSE};
  EXPECT_EQ(GdiplusStartup(&t, &bad, nullptr), UnsupportedGdiplusVersion);
}

TEST_F(GdiplusTest, TypographicMeasureUsesDesignAdvancesAndFamilyMetrics) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, &face), 0);
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const char16_t* text = u"Tab 12 ";
  // The sum stays in unrounded design units, because GDI+ typographic measuring gives fractional
  // widths. Rounding each glyph, as the GDI widths do, would miss the tolerance of 0.01.
  double units = 0;
  for (int i = 0; text[i]; i++) {
    FT_Load_Char(face, text[i], FT_LOAD_NO_SCALE);
    units += face->glyph->advance.x;
  }
  FT_Load_Char(face, u' ', FT_LOAD_NO_SCALE);
  double unitsTrimmed = units - face->glyph->advance.x;  // the text ends in one space

  Canvas c(4, 4);
  LOGFONTW lf{};
  lf.lfHeight = -16;
  for (int i = 0; u"Arial"[i]; i++) lf.lfFaceName[i] = u"Arial"[i];
  GpGraphics* g = nullptr;
  GpFont* font = nullptr;
  GpStringFormat *typo = nullptr, *fmt = nullptr;
  ASSERT_EQ(GdipCreateFromHDC(c.dc, &g), Ok);
  ASSERT_EQ(GdipCreateFontFromLogfontW(c.dc, &lf, &font), Ok);
  ASSERT_EQ(GdipStringFormatGetGenericTypographic(&typo), Ok);
  // The flags are changed on a clone, which leaves the generic typographic format as it was
  // obtained.
  ASSERT_EQ(GdipCloneStringFormat(typo, &fmt), Ok);
  INT flags = 0;
  GdipGetStringFormatFlags(fmt, &flags);
  EXPECT_EQ(flags & (StringFormatFlagsLineLimit | StringFormatFlagsNoClip),
            StringFormatFlagsLineLimit | StringFormatFlagsNoClip);
  REAL size = 0;
  GdipGetFontSize(font, &size);
  EXPECT_FLOAT_EQ(size, 16.0f);

  // A layout rectangle of zero size sets no limit, so the text is measured without wrapping.
  GpRectF layout{0, 0, 0, 0}, box{};
  const double scale = 16.0 / face->units_per_EM;
  ASSERT_EQ(GdipMeasureString(g, text, -1, font, &layout, fmt, &box, nullptr, nullptr), Ok);
  EXPECT_NEAR(box.Width, unitsTrimmed * scale, 0.01);  // trailing space not measured
  // The descender is negative in this table, so subtracting it adds its depth: 1800, -400 and a
  // gap of 100 make 2300 units. The cell ascent checked further down comes from a different table,
  // OS/2.
  EXPECT_NEAR(box.Height, (hhea->Ascender - hhea->Descender + hhea->Line_Gap) * scale, 0.01);
  // Clears the two default flags and sets two others. Measuring trailing spaces is what makes the
  // next width match the full sum and not the trimmed one.
  GdipSetStringFormatFlags(fmt, (flags & ~(StringFormatFlagsLineLimit | StringFormatFlagsNoClip)) |
                                    StringFormatFlagsNoFontFallback | StringFormatFlagsMeasureTrailingSpaces);
  ASSERT_EQ(GdipMeasureString(g, text, -1, font, &layout, fmt, &box, nullptr, nullptr), Ok);
  EXPECT_NEAR(box.Width, units * scale, 0.01);
  INT lines = 0;
  ASSERT_EQ(GdipMeasureString(g, u"one\ntwo", 7, font, &layout, fmt, &box, nullptr, &lines), Ok);
  EXPECT_EQ(lines, 2);

  GpFontFamily* fam = nullptr;
  ASSERT_EQ(GdipGetFamily(font, &fam), Ok);
  UINT16 ascent = 0, em = 0;
  GdipGetCellAscent(fam, FontStyleRegular, &ascent);
  GdipGetEmHeight(fam, FontStyleRegular, &em);
  EXPECT_EQ(ascent, os2->usWinAscent);
  EXPECT_EQ(em, face->units_per_EM);
  GdipDeleteFontFamily(fam);
  GdipDeleteStringFormat(fmt);
  GdipDeleteStringFormat(typo);
  GdipDeleteFont(font);
  GdipDeleteGraphics(g);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

// Encodes an image in memory with the given colour type and bit depth. The pixel values do not
// matter to the tests, which look only at the format, the width and whether decoding succeeds.
std::vector<uint8_t> Png(int width, int height, int colorType, int depth) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng hands over the data in pieces, and the callback appends each to the vector passed as
  // its I/O pointer.
  png_set_write_fn(
      png, &out, [](png_structp p, png_bytep d, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A palette image is invalid without a PLTE chunk, and the palette has to be set before the
  // header information is written. Two entries cover both values of a 1-bit index.
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color pal[2] = {{0, 0, 0}, {255, 255, 255}};
    png_set_PLTE(png, info, pal, 2);
  }
  png_write_info(png, info);
  // The row length follows from the header set above: 8 pixels take 1 byte at 1 bit, 24 bytes as
  // RGB and 32 bytes as RGBA at 8 bits per channel.
  std::vector<uint8_t> row(png_get_rowbytes(png, info), 0x5A);
  for (int y = 0; y < height; y++) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Goes through a file, which has to be closed before it is read back because closing writes out
// the remaining data and the directory.
std::vector<uint8_t> BilevelTiff() {
  std::string path = TestFile("bilevel.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Sixteen pixels at one bit each. With MINISWHITE a set bit is black, so the row has four black
  // pixels at either end and eight white ones between.
  uint8_t row[2] = {0xF0, 0x0F};
  for (uint32_t y = 0; y < 4; y++) TIFFWriteScanline(t, row, y, 0);
  TIFFClose(t);
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each row pairs encoded bytes with the format expected after decoding. Palette and grey images of
// one bit both have to come out as 1bppIndexed, so the format reflects the depth and not the way
// the file stores its colours.
TEST_F(GdiplusTest, ImagesFromStreamsReportTheirPixelFormat) {
  struct {
    const char* name;
    std::vector<uint8_t> bytes;
    PixelFormat format;
  } cases[] = {
      {"png palette 1-bit", Png(8, 2, PNG_COLOR_TYPE_PALETTE, 1), PixelFormat1bppIndexed},
      {"png grey 1-bit", Png(8, 2, PNG_COLOR_TYPE_GRAY, 1), PixelFormat1bppIndexed},
      {"png grey 8-bit", Png(8, 2, PNG_COLOR_TYPE_GRAY, 8), PixelFormat8bppIndexed},
      {"png rgb", Png(8, 2, PNG_COLOR_TYPE_RGB, 8), PixelFormat24bppRGB},
      {"png rgba", Png(8, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8), PixelFormat32bppARGB},
      {"tiff bilevel", BilevelTiff(), PixelFormat1bppIndexed},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both results start at 0 in each round, so a decoder that reports success without filling
    // them in fails the checks.
    PixelFormat f = 0;
    UINT w = 0;
    ASSERT_EQ(LoadImageBytes(c.bytes, &f, &w), Ok);
    EXPECT_EQ(f, c.format);
    EXPECT_GT(w, 0u);
  }
  // Pins the numeric values, which are part of the GDI+ interface. The second-lowest byte is the
  // number of bits per pixel: 0x01 is 1 and 0x20 is 32.
  EXPECT_EQ(PixelFormat1bppIndexed, 0x00030101);
  EXPECT_EQ(PixelFormat32bppARGB, 0x0026200A);

  // A cut-off image and a stream of no known format are refused.
  std::vector<uint8_t> cut = Png(64, 64, PNG_COLOR_TYPE_RGB, 8);
  // Half the file still begins with the PNG signature, so the image is recognised and fails later
  // for lack of data. The test therefore accepts any status but Ok, while the unrecognisable bytes
  // below have to give UnknownImageFormat.
  cut.resize(cut.size() / 2);
  PixelFormat f;
  UINT w;
  EXPECT_NE(LoadImageBytes(cut, &f, &w), Ok);
  EXPECT_EQ(LoadImageBytes({'h', 'e', 'l', 'l', 'o'}, &f, &w), UnknownImageFormat);
}

}  // namespace
