// Images translated row by row into the printer's CMYK: grey expansion, alpha carrying and its
// narrowing, padded rows, working-format conversion, the older-system scRGB path, refusals, and
// the encoded result read back by the reference HD Photo decoder.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstring>

#include "bitmaprowcursor.h"
#include "colorconverter.h"
#include "testsupport.h"
#include "windows.h"
#include "winversion.h"

namespace {

// Initialises COM for the test's thread and balances it on exit. It has to be the first local in a
// test: locals are destroyed in reverse order, so the images and streams are released before
// CoUninitialize runs.
struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  ~Com() { CoUninitialize(); }
};

// The pixel vector is a parameter that dies on return, so the bitmap has to hold its own copy.
// Failures are reported with EXPECT because ASSERT cannot be used in a function that returns a
// value.
WicImage ImageOf(const GUID& format, UINT w, UINT h, UINT stride, std::vector<uint8_t> bytes) {
  WicImage image;
  ComRef<IWICBitmap> b;
  EXPECT_EQ(S_OK, image.Factory()->CreateBitmapFromMemory(w, h, format, stride, UINT(bytes.size()), bytes.data(), b.Out()));
  EXPECT_EQ(S_OK, image.FromBitmap(b.Get()));
  return image;
}

// What a translation leaves behind once its converter and cursors are gone. The result starts as a
// failure, and the two source fields stay zero if the work stops before the source cursor is
// prepared.
struct Translation {
  HRESULT hr = E_FAIL;
  WicImage output;
  DWORD sourceWorking = 0;
  BMFORMAT sourceIcm{};
};

// encodeInto: the output's frame is begun into it before the rows are translated (the rows are
// then encoded as they come, the way the filter converts an image).
Translation Translate(WicImage& source, const char16_t* sourceProfile, IStream* encodeInto = nullptr) {
  Translation t;
  ColorConverter conv;
  // Code 1 is relative colorimetric, the intent InksOf also uses. The two must stay the same or
  // the ink comparisons lose their basis.
  conv.Configure(u"xdCMYKPrinter.icc", 1);
  t.hr = conv.OpenSourceSystemProfile(sourceProfile);
  if (FAILED(t.hr)) return t;
  UINT w = 0, h = 0;
  double dx = 0, dy = 0;
  source.GetSize(&w, &h);
  source.GetResolution(&dx, &dy);
  // The source's alpha decides the output's layout: five bytes a pixel with alpha, four without.
  t.hr = t.output.Create(source.HasAlpha() ? kPf40bppCMYKAlpha : kPf32bppCMYK, w, h, dx, dy);
  if (FAILED(t.hr)) return t;
  BitmapRowCursor src(source), dst(t.output);
  // Both cursors must be prepared before a row is asked for, since GetRow answers E_PENDING until
  // then.
  t.hr = src.Prepare(BitmapRowCursor::kRead);
  if (SUCCEEDED(t.hr)) t.hr = dst.Prepare(BitmapRowCursor::kWrite);
  if (FAILED(t.hr)) return t;
  t.sourceWorking = src.Format();
  BYTE* data;
  DWORD a, b, c;
  // Only the ICM format is of interest here. GetRow does not move the cursor on, so the row loop
  // below still starts at the first row.
  src.GetRow(&data, &t.sourceIcm, &a, &b, &c);
  if (encodeInto) {
    Bstr profilePath;
    t.hr = conv.GetDestinationProfilePath(profilePath.Out());
    // The colour context is set before the frame is begun, because WIC takes a frame's colour
    // contexts ahead of its pixels.
    if (SUCCEEDED(t.hr)) t.hr = t.output.SetColorContextFromFile(profilePath.Get());
    if (SUCCEEDED(t.hr)) t.hr = t.output.BeginEncode(GUID_ContainerFormatWmp, encodeInto);
    if (FAILED(t.hr)) return t;
  }
  t.hr = TranslateImageRows(conv, src, dst, t.output);
  return t;
}

std::vector<uint8_t> StreamBytes(IStream* stream) {
  STATSTG st{};
  // STATFLAG_NONAME leaves the name out, so there is no string to free afterwards.
  stream->Stat(&st, STATFLAG_NONAME);
  std::vector<uint8_t> bytes(size_t(st.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  // Writing left the position at the end, so without this seek the read would return nothing.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  stream->Read(bytes.data(), ULONG(bytes.size()), &got);
  return bytes;
}

// The rows the encoder writes: the rows collected by the row loop or, when the rows were
// translated in place, the output bitmap's own.
std::vector<RowBuffer> OutputRows(const WicImage& image) {
  if (!image.Rows().empty()) return image.Rows();
  UINT w = 0, h = 0;
  std::vector<RowBuffer> rows;
  DWORD stride = 0;
  // On failure the result is empty, which callers catch by checking the number of rows before
  // indexing.
  if (FAILED(image.GetSize(&w, &h)) || !RowStride(kPixelFormatTable[image.Format()], w, &stride)) return rows;
  for (UINT y = 0; y < h; ++y) {
    RowBuffer row(stride);
    // One row is copied at a time, so each buffer is a full stride long and may end in padding.
    // Callers compare only the bytes that belong to pixels.
    WICRect r{0, INT(y), INT(w), 1};
    EXPECT_EQ(S_OK, image.Bitmap()->CopyPixels(&r, stride, stride, row.data()));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The printer's inks for one 8-bit sRGB colour, through the ICM directly.
std::vector<int> InksOf(int r, int g, int b) {
  // This path bypasses ColorConverter and the cursors on purpose: the expected inks then do not
  // depend on the code under test.
  std::u16string in = u"sRGB Color Space Profile.icm", out = u"xdCMYKPrinter.icc";
  PROFILE pi{PROFILE_FILENAME, in.data(), DWORD(in.size() * 2)}, po{PROFILE_FILENAME, out.data(), DWORD(out.size() * 2)};
  HPROFILE chain[2] = {OpenColorProfileW(&pi, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING),
                       OpenColorProfileW(&po, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING)};
  DWORD intent = INTENT_RELATIVE_COLORIMETRIC;
  HTRANSFORM t = CreateMultiProfileTransform(chain, 2, &intent, 1, BEST_MODE, 0);
  COLOR c{}, k{};
  // Multiplying by 257 spreads 8 bits over 16 exactly: 0 stays 0, 128 becomes 32896 and 255
  // becomes 65535.
  c.rgb = {WORD(r * 257), WORD(g * 257), WORD(b * 257)};
  TranslateColors(t, &c, 1, COLOR_RGB, &k, COLOR_CMYK);
  DeleteColorTransform(t);
  CloseColorProfile(chain[0]);
  CloseColorProfile(chain[1]);
  // The division cuts off instead of rounding, so 65534 gives 254 although it is nearly 255.
  // ExpectInks allows a difference of 1 for this.
  return {k.cmyk.cyan / 257, k.cmyk.magenta / 257, k.cmyk.yellow / 257, k.cmyk.black / 257};
}

// Compares just the first four bytes of a pixel, so it serves both the four-byte and the five-byte
// layout.
void ExpectInks(const uint8_t* px, const std::vector<int>& inks, const std::string& what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(inks[size_t(i)], px[i], 1) << what << " ink " << i;
}

TEST(TranslateRows, GreyIsTranslatedAsEqualTriplets) {
  Com com;
  WicImage grey = ImageOf(GUID_WICPixelFormat8bppGray, 3, 1, 3, {0, 128, 255});
  Translation t = Translate(grey, u"sRGB Color Space Profile.icm");
  ASSERT_EQ(S_OK, t.hr);
  // The source row itself stays grey, one byte a pixel. It is widened to three equal channels only
  // for the translation, as the sRGB profile has three.
  EXPECT_EQ(BM_GRAY, t.sourceIcm);
  ASSERT_EQ(1u, t.output.Rows().size());
  const RowBuffer& row = t.output.Rows()[0];
  // At least, not exactly: three pixels need 12 bytes, but a row may be padded.
  ASSERT_GE(row.size(), 12u);
  for (int x = 0; x < 3; ++x) {
    int v = x == 0 ? 0 : x == 1 ? 128 : 255;
    ExpectInks(row.data() + x * 4, InksOf(v, v, v), "grey " + std::to_string(v));
  }
}

TEST(TranslateRows, AlphaIsCarriedIntoCmykAlpha) {
  Com com;
  // 32bppBGRA: blue, green, red, alpha.
  WicImage bgra = ImageOf(GUID_WICPixelFormat32bppBGRA, 3, 2, 12,
                          {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 0, 10, 20, 30, 1, 255, 255, 255, 77, 0, 0, 0, 200});
  Translation t = Translate(bgra, u"sRGB Color Space Profile.icm");
  ASSERT_EQ(S_OK, t.hr);
  EXPECT_EQ(kPf40bppCMYKAlpha, t.output.Format());
  ASSERT_EQ(2u, t.output.Rows().size());
  // Expected values picked by hand from the bytes above. The colour table is in red, green, blue
  // order, so the source bytes 10, 20, 30, 1 appear as {30, 20, 10} with alpha 1.
  const uint8_t alpha[2][3] = {{255, 128, 0}, {1, 77, 200}};
  const int rgb[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {{30, 20, 10}, {255, 255, 255}, {0, 0, 0}}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Output pixels are five bytes apart, the four inks first and the alpha at offset 4.
      const uint8_t* px = t.output.Rows()[size_t(y)].data() + x * 5;
      EXPECT_EQ(alpha[y][x], px[4]) << y << "," << x;
      ExpectInks(px, InksOf(rgb[y][x][0], rgb[y][x][1], rgb[y][x][2]), "pixel " + std::to_string(y * 3 + x));
    }

  // 64bppRGBA: an alpha of 65535 becomes 255, one of 32768 becomes 128.
  std::vector<uint8_t> wide(16);
  const uint16_t words[8] = {65535, 0, 0, 65535, 0, 0, 65535, 32768};
  std::memcpy(wide.data(), words, 16);
  WicImage rgba = ImageOf(GUID_WICPixelFormat64bppRGBA, 2, 1, 16, wide);
  t = Translate(rgba, u"sRGB Color Space Profile.icm");
  ASSERT_EQ(S_OK, t.hr);
  EXPECT_EQ(BM_16b_RGB, t.sourceIcm);
  const RowBuffer& row = t.output.Rows()[0];
  // With five bytes a pixel, offsets 4 and 9 are the alphas of the first and second pixel.
  EXPECT_EQ(255, row[4]);
  EXPECT_EQ(128, row[9]);
  ExpectInks(row.data(), InksOf(255, 0, 0), "red");
  ExpectInks(row.data() + 5, InksOf(0, 0, 255), "blue");
}

// Rows that need no repacking are translated straight from the source bitmap into the output
// bitmap: every byte as the ICM gives it for that row alone, padded source rows and a source
// rectangle included.
TEST(TranslateRows, RowsTranslatedInPlaceAreTheIcmsRowByRow) {
  Com com;
  // Five 24-bit pixels take 15 bytes, so a 16-byte stride leaves one byte of padding in each row.
  const UINT w = 5, h = 3;
  std::vector<float> floats;
  // The third channel cycles through -0.1, 0.35 and 0.8, so values below zero, which scRGB
  // permits, are translated as well.
  for (UINT i = 0; i < w * h; ++i) floats.insert(floats.end(), {i * 0.07f, 1.0f - i * 0.05f, i % 3 * 0.45f - 0.1f, 1.0f});
  std::vector<uint8_t> floatBytes(floats.size() * 4);
  std::memcpy(floatBytes.data(), floats.data(), floatBytes.size());
  std::vector<uint8_t> bytes8;
  for (UINT y = 0; y < h; ++y) {
    for (UINT i = 0; i < w * 3; ++i) bytes8.push_back(uint8_t((y * 71 + i * 37) % 256));
    // A nonzero filler makes padding mistaken for a colour byte show up in the comparison.
    bytes8.push_back(0xEE);  // padding to a stride of 16
  }
  const struct {
    const char* name;
    const GUID* format;
    UINT pixelBytes;
    UINT stride;
    const std::vector<uint8_t>* pixels;
    const char16_t* profile;
    WICRect rect;  // of the source; zero width: the whole image
  } cases[] = {
      {"24bppBGR", &GUID_WICPixelFormat24bppBGR, 3, 16, &bytes8, u"sRGB Color Space Profile.icm", {}},
      {"24bppRGB", &GUID_WICPixelFormat24bppRGB, 3, 16, &bytes8, u"sRGB Color Space Profile.icm", {}},
      {"24bppBGR rectangle", &GUID_WICPixelFormat24bppBGR, 3, 16, &bytes8, u"sRGB Color Space Profile.icm",
       {1, 1, 3, 2}},
      {"128bppRGBFloat", &GUID_WICPixelFormat128bppRGBFloat, 16, w * 16, &floatBytes, u"xdwscRGB.icc", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WICRect rect = c.rect.Width ? c.rect : WICRect{0, 0, INT(w), INT(h)};
    WicImage source = ImageOf(*c.format, w, h, c.stride, *c.pixels);
    ColorConverter conv;
    conv.Configure(u"xdCMYKPrinter.icc", 1);
    ASSERT_EQ(S_OK, conv.OpenSourceSystemProfile(c.profile));
    WicImage output;
    // The output has the size of the rectangle, not of the source, since the cursors advance
    // together row by row.
    ASSERT_EQ(S_OK, output.Create(kPf32bppCMYK, UINT(rect.Width), UINT(rect.Height), 96, 96));
    BitmapRowCursor src(source), dst(output);
    // The rectangle is set before Prepare, so the cursor is prepared for the part of the image it
    // will read.
    if (c.rect.Width) {
      ASSERT_EQ(S_OK, src.SetRectangle(&c.rect));
    }
    ASSERT_EQ(S_OK, src.Prepare(BitmapRowCursor::kRead));
    ASSERT_EQ(S_OK, dst.Prepare(BitmapRowCursor::kWrite));
    // The ICM formats the row loop would pass for a row of each side.
    BMFORMAT srcIcm{}, dstIcm{};
    BYTE* data = nullptr;
    DWORD a = 0, b = 0, d = 0;
    // The formats are taken from the cursors, so the check below hands the ICM the same layouts as
    // the row loop.
    ASSERT_EQ(S_OK, src.GetRow(&data, &srcIcm, &a, &b, &d));
    ASSERT_EQ(S_OK, dst.GetRow(&data, &dstIcm, &a, &b, &d));
    ASSERT_EQ(S_OK, TranslateImageRows(conv, src, dst, output));
    EXPECT_TRUE(src.AtEnd());
    EXPECT_TRUE(dst.AtEnd());
    // Empty collected rows are the sign that the direct path was taken. Without this check the
    // test could pass through the repacking path.
    EXPECT_TRUE(output.Rows().empty());  // written into the bitmap the encoder reads
    const std::vector<RowBuffer> rows = OutputRows(output);
    ASSERT_EQ(size_t(rect.Height), rows.size());

    HTRANSFORM transform = nullptr;
    ASSERT_EQ(S_OK, conv.GetTransform(&transform));
    const INT pixelBytes = INT(c.pixelBytes);
    for (INT y = 0; y < rect.Height; ++y) {
      // Cuts one row out of the raw pixels without its padding. For the rectangle case the first
      // row starts at 1 * 16 + 1 * 3 = 19 and ends before 1 * 16 + 4 * 3 = 28: nine bytes, three
      // pixels.
      RowBuffer in(c.pixels->begin() + (rect.Y + y) * INT(c.stride) + rect.X * pixelBytes,
                   c.pixels->begin() + (rect.Y + y) * INT(c.stride) + (rect.X + rect.Width) * pixelBytes);
      RowBuffer want(size_t(rect.Width) * 4);
      ASSERT_TRUE(TranslateBitmapBits(transform, in.data(), srcIcm, DWORD(rect.Width), 1, DWORD(in.size()), want.data(),
                                      dstIcm, DWORD(want.size()), nullptr, 0));
      ASSERT_GE(rows[size_t(y)].size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(want[i], rows[size_t(y)][i]) << "row " << y << " byte " << i;
    }
  }
}

// Needs no COM, as ConvertSample works on plain memory.
TEST(TranslateRows, NarrowingVariants) {
  // The switches below give the sample codes: 1 is a byte, 2 an unsigned 16-bit word, 3 a float, 4
  // a signed 16-bit word in which 8192 stands for 1.0. Rounding depends on the source: float 0.5
  // is cut to 127, while word 32768 and fixed 4096 become 128. Values out of range are clipped
  // when narrowed, but fixed to fixed keeps -100 as it is.
  const struct {
    DWORD from;
    double value;
    DWORD to;
    double expected;
  } cases[] = {
      {1, 200, 1, 200},   {2, 65535, 1, 255}, {2, 32768, 1, 128},  {2, 0, 1, 0},       {2, 65408, 1, 255},
      {3, -0.5, 1, 0},    {3, 1.5, 1, 255},   {3, 0.5, 1, 127},    {4, -5, 1, 0},      {4, 9000, 1, 255},
      {4, 4096, 1, 128},  {4, 8192, 1, 255},  {1, 128, 2, 32896},  {2, 1234, 2, 1234}, {3, 0.5, 2, 32767},
      {4, 8192, 2, 65535}, {1, 51, 3, 0.2},   {2, 65535, 3, 1.0},  {4, 4096, 3, 0.5},  {1, 255, 4, 8192},
      {3, 0.25, 4, 2048}, {4, -100, 4, -100},
  };
  for (const auto& c : cases) {
    // Four bytes hold the widest sample, the float. The values go in and out by memcpy because a
    // byte array need not be aligned for them.
    BYTE in[4] = {}, out[4] = {};
    switch (c.from) {
      case 1: in[0] = BYTE(c.value); break;
      case 2: { uint16_t v = uint16_t(c.value); std::memcpy(in, &v, 2); break; }
      case 3: { float v = float(c.value); std::memcpy(in, &v, 4); break; }
      default: { int16_t v = int16_t(c.value); std::memcpy(in, &v, 2); break; }
    }
    ConvertSample(c.from, in, c.to, out);
    double got = 0;
    switch (c.to) {
      case 1: got = out[0]; break;
      case 2: { uint16_t v; std::memcpy(&v, out, 2); got = v; break; }
      case 3: { float v; std::memcpy(&v, out, 4); got = v; break; }
      default: { int16_t v; std::memcpy(&v, out, 2); got = v; break; }
    }
    // The tolerance matters only for float results such as 51 / 255 = 0.2. Integer results differ
    // by at least 1 and must match exactly.
    EXPECT_NEAR(c.expected, got, 1e-3) << c.from << " " << c.value << " -> " << c.to;
  }
}

TEST(TranslateRows, PaddedRowsAndWorkingFormats) {
  Com com;
  // Five pixels of 24bppRGB: 15 bytes read as rows of 16; the output rows hold 20 bytes.
  std::vector<uint8_t> px = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 9, 99, 199};
  WicImage rgb = ImageOf(GUID_WICPixelFormat24bppRGB, 5, 1, 15, px);
  Translation t = Translate(rgb, u"sRGB Color Space Profile.icm");
  ASSERT_EQ(S_OK, t.hr);
  std::vector<RowBuffer> rows = OutputRows(t.output);
  ASSERT_EQ(1u, rows.size());
  // The exact size matters here: five CMYK pixels fill 20 bytes, already a multiple of four, so no
  // padding is added.
  EXPECT_EQ(20u, rows[0].size());
  for (int x = 0; x < 5; ++x) ExpectInks(rows[0].data() + x * 4, InksOf(px[x * 3], px[x * 3 + 1], px[x * 3 + 2]), "x" + std::to_string(x));

  // 96bppRGBFixedPoint is first converted to 128bppRGBFloat (scRGB values through the scRGB profile).
  int32_t fixed[6] = {1 << 24, 0, 0, 0, 0, 1 << 24};
  std::vector<uint8_t> fx(24);
  std::memcpy(fx.data(), fixed, 24);
  WicImage fixedImage = ImageOf(GUID_WICPixelFormat96bppRGBFixedPoint, 2, 1, 24, fx);
  t = Translate(fixedImage, u"xdwscRGB.icc");
  ASSERT_EQ(S_OK, t.hr);
  EXPECT_EQ(kPf128bppRGBFloat, t.sourceWorking);
  rows = OutputRows(t.output);
  ASSERT_EQ(1u, rows.size());
  // scRGB shares the sRGB primaries, so a channel at 1.0 is the same colour as 255 in 8-bit sRGB
  // and InksOf can serve as the reference.
  ExpectInks(rows[0].data(), InksOf(255, 0, 0), "fixed red");
  ExpectInks(rows[0].data() + 4, InksOf(0, 0, 255), "fixed blue");
}

TEST(TranslateRows, OlderSystemsTranslateScRgbAsSixteenBitWords) {
  Com com;
  // scRGB is linear: 0.2158605 is the linear value of the sRGB level 128, which is why the second
  // pixel is compared with that grey below. The fourth float of each pixel is not a colour.
  float floats[8] = {1, 0, 0, 0, 0.2158605f, 0.2158605f, 0.2158605f, 0};
  std::vector<uint8_t> fl(32);
  std::memcpy(fl.data(), floats, 32);
  WicImage a = ImageOf(GUID_WICPixelFormat128bppRGBFloat, 2, 1, 32, fl);
  // This translation has to run before the version is overridden, as it supplies the result the
  // older path is measured against.
  Translation now = Translate(a, u"xdwscRGB.icc");
  ASSERT_EQ(S_OK, now.hr);
  EXPECT_EQ(BM_32b_scARGB, now.sourceIcm);
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = 5;
  v.dwMinorVersion = 1;
  v.dwPlatformId = VER_PLATFORM_WIN32_NT;
  QxvSetOsVersion(&v);
  WicImage b = ImageOf(GUID_WICPixelFormat128bppRGBFloat, 2, 1, 32, fl);
  Translation old = Translate(b, u"xdwscRGB.icc");
  // The real version is restored before the assertion, so a failed translation cannot leave later
  // tests running as an older system.
  QxvSetOsVersion(nullptr);
  ASSERT_EQ(S_OK, old.hr);
  EXPECT_EQ(BM_16b_RGB, old.sourceIcm);
  const std::vector<RowBuffer> nowRows = OutputRows(now.output), oldRows = OutputRows(old.output);
  ASSERT_EQ(1u, nowRows.size());
  ASSERT_EQ(1u, oldRows.size());
  // Eight bytes are the two CMYK pixels. Going through 16-bit words loses some precision, so the
  // two paths may differ by 1.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(nowRows[0][size_t(i)], oldRows[0][size_t(i)], 1) << i;
  ExpectInks(oldRows[0].data(), InksOf(255, 0, 0), "red");
  ExpectInks(oldRows[0].data() + 4, InksOf(128, 128, 128), "grey");

  // The conversion itself, as words: -2.0 or less 0, 2.0 or more 65535, else (v + 2) x 65535 x 0.25.
  BitmapRowFormat f;
  // With the second argument true the row is repacked into 16-bit words, which is the layout the
  // older path gives the ICM.
  ASSERT_EQ(S_OK, f.Configure(kPf128bppRGBFloat, true));
  EXPECT_TRUE(f.Repacked());
  // The samples lie below, inside and above the range of -2.0 to 2.0. Zero lands in the middle: 2
  // * 65535 * 0.25 = 32767.5, cut to 32767. The fourth float has no word of its own to check, as
  // only three are read back.
  float sample[4] = {-3.0f, 0.0f, 2.5f, 9.0f};
  RowBuffer row(16);
  std::memcpy(row.data(), sample, 16);
  ASSERT_EQ(S_OK, f.Prepare(row, 1, true));
  uint16_t words[3];
  std::memcpy(words, f.IcmData(), 6);
  EXPECT_EQ(0, words[0]);
  EXPECT_EQ(uint16_t(2.0f * 65535.0f * 0.25f), words[1]);
  EXPECT_EQ(65535, words[2]);
}

TEST(TranslateRows, RefusalsAndMismatch) {
  Com com;
  // A CMYK image with the sRGB profile: the ICM refuses the colour space.
  WicImage cmyk = ImageOf(GUID_WICPixelFormat32bppCMYK, 2, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_COLORSPACE_MISMATCH), Translate(cmyk, u"sRGB Color Space Profile.icm").hr);
  // A five-channel image cannot be converted into the CMYK destination's working format... but it
  // is its own working format; the translation fails as the profile has three channels.
  WicImage five = ImageOf(GUID_WICPixelFormat40bpp5Channels, 1, 1, 5, {1, 2, 3, 4, 5});
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_COLORSPACE_MISMATCH), Translate(five, u"sRGB Color Space Profile.icm").hr);

  WicImage rgb = ImageOf(GUID_WICPixelFormat24bppRGB, 2, 2, 6, std::vector<uint8_t>(12, 9));
  BitmapRowCursor c(rgb);
  // The image is two pixels wide. Starting at 1 with a width of 2, the rectangle would end at 3,
  // so it is refused rather than clipped.
  WICRect outside{1, 1, 2, 1};
  EXPECT_EQ(E_INVALIDARG, c.SetRectangle(&outside));
  BYTE* data;
  BMFORMAT f;
  DWORD a, b, s;
  EXPECT_EQ(E_PENDING, c.GetRow(&data, &f, &a, &b, &s));
  ASSERT_EQ(S_OK, c.Prepare(BitmapRowCursor::kRead));
  BitmapRowCursor other(rgb);
  EXPECT_EQ(E_FAIL, c.StoreRow(other));  // a source cursor stores nothing
  BitmapRowFormat bad;
  // The numbers 0 and 66 lie just outside the pixel formats that Configure accepts.
  EXPECT_EQ(E_INVALIDARG, bad.Configure(0, false));
  EXPECT_EQ(E_INVALIDARG, bad.Configure(66, false));
  ASSERT_EQ(S_OK, bad.Configure(kPf64bppRGBA, false));
  RowBuffer row(8);
  // The buffer holds a single 8-byte pixel, so a row with this many pixels cannot come from it and
  // Prepare has to refuse the count.
  EXPECT_EQ(E_INVALIDARG, bad.Prepare(row, 119304648, true));

  WicImage image;
  // One bad argument at a time: the format number, the width, the resolution. The image stays
  // empty after each refusal, so GetSize still reports pending.
  EXPECT_EQ(E_INVALIDARG, image.Create(0, 1, 1, 96, 96));
  EXPECT_EQ(E_INVALIDARG, image.Create(28, 0, 1, 96, 96));
  EXPECT_EQ(E_INVALIDARG, image.Create(28, 1, 1, 0, 96));
  EXPECT_EQ(E_PENDING, image.GetSize(&a, &b));
}

TEST(TranslateRows, EncodedOutputReadBackByTheReferenceDecoder) {
  Com com;
  std::vector<uint8_t> px;
  // The factors keep all 21 pixels within a byte without wrapping, and each pixel gets its own
  // alpha from 0 to 240, so a swapped or shifted pixel is noticed.
  for (int i = 0; i < 7 * 3; ++i) px.insert(px.end(), {uint8_t(i * 11), uint8_t(255 - i * 7), uint8_t(i * 5), uint8_t(i * 12)});
  WicImage bgra = ImageOf(GUID_WICPixelFormat32bppBGRA, 7, 3, 28, px);
  Translation t = Translate(bgra, u"sRGB Color Space Profile.icm");
  ASSERT_EQ(S_OK, t.hr);
  // Copied before encoding, because Encode empties the collected rows and they are needed for the
  // comparison further down.
  std::vector<RowBuffer> rows = t.output.Rows();
  Bstr profilePath;
  ColorConverter conv;
  conv.Configure(u"xdCMYKPrinter.icc", 1);
  ASSERT_EQ(S_OK, conv.GetDestinationProfilePath(profilePath.Out()));
  ASSERT_EQ(S_OK, t.output.SetColorContextFromFile(profilePath.Get()));
  ComRef<IStream> stream;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()));
  ASSERT_EQ(S_OK, t.output.Encode(GUID_ContainerFormatWmp, stream.Get()));
  EXPECT_TRUE(t.output.Rows().empty());
  STATSTG st{};
  stream->Stat(&st, STATFLAG_NONAME);
  std::vector<uint8_t> wdp(size_t(st.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  stream->Read(wdp.data(), ULONG(wdp.size()), &got);
  std::string in = QxvRootDir() + "/out.wdp", out = QxvRootDir() + "/out.tif";
  FILE* f = fopen(in.c_str(), "wb");
  fwrite(wdp.data(), 1, wdp.size(), f);
  fclose(f);
  // Runs the JxrDecApp program through the shell, so it must be on the search path. If it is
  // missing the exit code is nonzero and the test fails here.
  ASSERT_EQ(0, std::system(("JxrDecApp -i '" + in + "' -o '" + out + "' -c 32 >/dev/null 2>&1").c_str()));
  TIFF* tif = TIFFOpen(out.c_str(), "r");
  ASSERT_NE(nullptr, tif);
  uint16_t spp = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  ASSERT_EQ(5, spp);
  std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
  for (uint32_t y = 0; y < 3; ++y) {
    ASSERT_GE(TIFFReadScanline(tif, line.data(), y, 0), 0);
    // Bytes are compared for equality, so the encoding has to be lossless. Only the 35 bytes of
    // the seven pixels are checked, not any padding.
    for (size_t i = 0; i < 7 * 5; ++i) ASSERT_EQ(rows[y][i], line[i]) << y << " " << i;
    // Follows the alpha from the source to the decoded file. For y = 1 and x = 2 the source byte
    // is (7 + 2) * 4 + 3 = 39, which holds 9 * 12 = 108, and the decoded one is 2 * 5 + 4 = 14.
    for (int x = 0; x < 7; ++x) EXPECT_EQ(px[(y * 7 + size_t(x)) * 4 + 3], line[size_t(x) * 5 + 4]) << "alpha " << x;
  }
  TIFFClose(tif);
  // The printer profile travels inside the HD Photo file as its colour context.
  WicImage back;
  ASSERT_EQ(S_OK, back.Load(stream.Get()));
  ASSERT_NE(nullptr, back.ColorContext());
  UINT size = 0;
  // The first call, without a buffer, only asks for the size. The second fetches the bytes.
  back.ColorContext()->GetProfileBytes(0, nullptr, &size);
  std::vector<uint8_t> embedded(size);
  back.ColorContext()->GetProfileBytes(size, embedded.data(), &size);
  EXPECT_EQ(ReadFileBytes(SystemProfile("xdCMYKPrinter.icc")), embedded);
  EXPECT_EQ(kPf40bppCMYKAlpha, back.Format());
}

// Rows encoded as they are translated (the output's frame begun first) give the file the rows
// collected and then encoded give, through the row loop (alpha) and in place (no alpha); a frame
// cannot be begun twice, and the stream it was begun into is the one it finishes into.
TEST(TranslateRows, RowsEncodedAsTheyComeGiveTheFileOfRowsCollected) {
  Com com;
  Bstr profilePath;
  ColorConverter conv;
  conv.Configure(u"xdCMYKPrinter.icc", 1);
  ASSERT_EQ(S_OK, conv.GetDestinationProfilePath(profilePath.Out()));
  // The two cases reach the two ways a row is handled: alpha forces repacking and collected rows,
  // plain BGR is translated in place.
  struct {
    const char* what;
    GUID format;
    UINT bytesPerPixel;
  } cases[] = {{"BGRA, row by row", GUID_WICPixelFormat32bppBGRA, 4}, {"BGR, in place", GUID_WICPixelFormat24bppBGR, 3}};
  for (const auto& c : cases) {
    constexpr UINT w = 29, h = 37;
    // Rounds the row up to a multiple of four: 29 BGRA pixels take 116 bytes as they are, 29 BGR
    // pixels take 87 and are padded to 88.
    const UINT stride = (w * c.bytesPerPixel + 3) / 4 * 4;
    std::vector<uint8_t> px(size_t(stride) * h);
    // The multiplication alone would repeat every 256 bytes. The shifted term changes the pattern
    // as it goes on, so rows or blocks in the wrong place alter the file.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 37 + (i >> 5));

    WicImage collectedSource = ImageOf(c.format, w, h, stride, px);
    Translation collected = Translate(collectedSource, u"sRGB Color Space Profile.icm");
    ASSERT_EQ(S_OK, collected.hr) << c.what;
    // Translate sets the same colour context when it encodes as it goes. The files can only be
    // equal if this route sets it too.
    ASSERT_EQ(S_OK, collected.output.SetColorContextFromFile(profilePath.Get())) << c.what;
    ComRef<IStream> whole, streamed, other;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, whole.Out()));
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, streamed.Out()));
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, other.Out()));
    ASSERT_EQ(S_OK, collected.output.Encode(GUID_ContainerFormatWmp, whole.Get())) << c.what;

    WicImage streamedSource = ImageOf(c.format, w, h, stride, px);
    Translation asTheyCome = Translate(streamedSource, u"sRGB Color Space Profile.icm", streamed.Get());
    ASSERT_EQ(S_OK, asTheyCome.hr) << c.what;
    EXPECT_TRUE(asTheyCome.output.Rows().empty()) << c.what << ": no rows are collected";
    // A second begin is refused even with another stream, and the frame already begun must survive
    // it, since it is finished below.
    EXPECT_EQ(E_UNEXPECTED, asTheyCome.output.BeginEncode(GUID_ContainerFormatWmp, other.Get())) << c.what;
    // Finishing into a stream other than the one the frame was begun into fails without spoiling
    // the frame. The next call, with the right stream, still completes the file.
    EXPECT_EQ(E_INVALIDARG, asTheyCome.output.Encode(GUID_ContainerFormatWmp, other.Get())) << c.what;
    ASSERT_EQ(S_OK, asTheyCome.output.Encode(GUID_ContainerFormatWmp, streamed.Get())) << c.what;
    const std::vector<uint8_t> expected = StreamBytes(whole.Get());
    EXPECT_FALSE(expected.empty()) << c.what;
    // Whole files are compared, headers and colour profile included, not just decoded pixels. The
    // check for emptiness keeps two empty streams from counting as equal.
    EXPECT_EQ(expected, StreamBytes(streamed.Get())) << c.what;
  }
}

}  // namespace
