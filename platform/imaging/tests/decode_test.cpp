// Decoding images written by the standard libraries: pixel format, size, resolution, pixels and
// the embedded profile as a colour context, per container; damaged and unknown input.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>

#include <functional>

#include "fixtures.h"
#include "wstr.h"

namespace {

// 3 x 2 pixels: red, green, blue / white, black, a dark blue-grey.
const Bytes kRgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 10, 20, 30};
const Bytes kBgr = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 30, 20, 10};
// A real profile (libpng checks what it embeds), written by LittleCMS.
const Bytes kIcc = [] {
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(p, nullptr, &n);
  Bytes b(n);
  cmsSaveProfileToMem(p, b.data(), &n);
  cmsCloseProfile(p);
  return b;
}();

Bytes WithAlpha(const Bytes& rgb, const Bytes& alpha) {
  Bytes out;
  for (size_t i = 0; i < alpha.size(); ++i) {
    out.insert(out.end(), rgb.begin() + i * 3, rgb.begin() + i * 3 + 3);
    out.push_back(alpha[i]);
  }
  return out;
}
Bytes BgraOf(const Bytes& rgb, const Bytes& alpha) {
  Bytes out;
  for (size_t i = 0; i < alpha.size(); ++i) out.insert(out.end(), {rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3], alpha[i]});
  return out;
}

struct Case {
  const char* what;
  std::function<Bytes()> file;
  GUID format;
  UINT bpp;
  std::function<Bytes()> pixels;  // expected, rows packed; empty: not compared (lossy)
  double dpi;
  bool profile;
};

TEST(Decode, EachContainerGivesItsFormatPixelsAndProfile) {
  ComRef<IWICImagingFactory> f = Factory();
  ASSERT_TRUE(f);
  const Bytes alpha = {255, 128, 0, 64, 255, 1};
  const Bytes gray = {0, 50, 100, 150, 200, 255};
  const Bytes cmyk = {0, 255, 255, 0, 10, 20, 30, 40, 255, 0, 0, 0, 0, 0, 0, 255, 1, 2, 3, 4, 200, 100, 50, 25};
  const std::vector<uint32_t> pal = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  const Bytes idx = {1, 2, 3, 0, 1, 2};
  const Case cases[] = {
      {"png rgb", [&] { return WritePng(3, 2, 3, kRgb, kIcc); }, GUID_WICPixelFormat24bppBGR, 24, [&] { return kBgr; }, 300, true},
      {"png rgba", [&] { return WritePng(3, 2, 4, WithAlpha(kRgb, alpha)); }, GUID_WICPixelFormat32bppBGRA, 32,
       [&] { return BgraOf(kRgb, alpha); }, 300, false},
      {"png grey", [&] { return WritePng(3, 2, 1, gray); }, GUID_WICPixelFormat8bppGray, 8, [&] { return gray; }, 300, false},
      {"png 16-bit rgb", [&] { return WritePng(3, 2, 3, kRgb, {}, 16); }, GUID_WICPixelFormat48bppRGB, 48,
       [&] {
         Bytes b;
         for (uint8_t v : kRgb) b.insert(b.end(), {v, v});
         return b;
       },
       300, false},
      {"jpeg grey", [&] { return WriteJpeg(3, 2, 1, gray, kIcc); }, GUID_WICPixelFormat8bppGray, 8, nullptr, 200, true},
      {"jpeg rgb", [&] { return WriteJpeg(3, 2, 3, kRgb); }, GUID_WICPixelFormat24bppBGR, 24, nullptr, 200, false},
      {"jpeg cmyk", [&] { return WriteJpeg(3, 2, 4, cmyk); }, GUID_WICPixelFormat32bppCMYK, 32, nullptr, 96, false},  // Adobe marker, no JFIF density
      {"tiff rgb", [&] { return WriteTiff(3, 2, 3, 2, false, kRgb, kIcc); }, GUID_WICPixelFormat24bppRGB, 24,
       [&] { return kRgb; }, 150, true},
      {"tiff rgba", [&] { return WriteTiff(3, 2, 4, 2, true, WithAlpha(kRgb, alpha)); }, GUID_WICPixelFormat32bppBGRA, 32,
       [&] { return BgraOf(kRgb, alpha); }, 150, false},
      {"tiff cmyk", [&] { return WriteTiff(3, 2, 4, 5, false, cmyk, kIcc); }, GUID_WICPixelFormat32bppCMYK, 32,
       [&] { return cmyk; }, 150, true},
      {"tiff grey", [&] { return WriteTiff(3, 2, 1, 1, false, gray); }, GUID_WICPixelFormat8bppGray, 8, [&] { return gray; },
       150, false},
      {"bmp 24", [&] { return WriteBmp(3, 2, 24, kBgr); }, GUID_WICPixelFormat24bppBGR, 24, [&] { return kBgr; }, 96, false},
      {"bmp 8 indexed", [&] { return WriteBmp(3, 2, 8, idx, pal); }, GUID_WICPixelFormat8bppIndexed, 8, [&] { return idx; },
       96, false},
      {"gif", [&] { return WriteGif(3, 2, idx, pal, 0); }, GUID_WICPixelFormat8bppIndexed, 8, [&] { return idx; }, 96, false},
  };
  for (const Case& c : cases) {
    HRESULT hr = E_FAIL;
    ComRef<IWICBitmapFrameDecode> frame = Decode(f.Get(), c.file(), &hr);
    ASSERT_TRUE(SUCCEEDED(hr)) << c.what << std::hex << " " << hr;
    UINT w = 0, h = 0;
    frame->GetSize(&w, &h);
    EXPECT_EQ(3u, w) << c.what;
    EXPECT_EQ(2u, h) << c.what;
    WICPixelFormatGUID g{};
    frame->GetPixelFormat(&g);
    EXPECT_TRUE(IsEqualGUID(c.format, g)) << c.what;
    double dx = 0, dy = 0;
    frame->GetResolution(&dx, &dy);
    EXPECT_NEAR(c.dpi, dx, 0.5) << c.what;
    EXPECT_NEAR(c.dpi, dy, 0.5) << c.what;
    if (c.pixels) {
      EXPECT_EQ(c.pixels(), Pixels(frame.Get(), c.bpp)) << c.what;
    }
    UINT count = 0;
    ASSERT_EQ(S_OK, frame->GetColorContexts(0, nullptr, &count)) << c.what;
    EXPECT_EQ(c.profile ? 1u : 0u, count) << c.what;
    if (count) {
      ComRef<IWICColorContext> cc;
      ASSERT_EQ(S_OK, f->CreateColorContext(cc.Out()));
      IWICColorContext* list[1] = {cc.Get()};
      ASSERT_EQ(S_OK, frame->GetColorContexts(1, list, &count));
      WICColorContextType type{};
      cc->GetType(&type);
      EXPECT_EQ(WICColorContextProfile, type);
      UINT size = 0;
      cc->GetProfileBytes(0, nullptr, &size);
      Bytes got(size);
      cc->GetProfileBytes(size, got.data(), &size);
      EXPECT_EQ(kIcc, got) << c.what;
    }
  }
}

TEST(Decode, LossyPixelsStayClose) {
  ComRef<IWICImagingFactory> f = Factory();
  Bytes solid;
  for (int i = 0; i < 16 * 16; ++i) solid.insert(solid.end(), {10, 200, 30});
  ComRef<IWICBitmapFrameDecode> frame = Decode(f.Get(), WriteJpeg(16, 16, 3, solid));
  ASSERT_TRUE(frame);
  Bytes got = Pixels(frame.Get(), 24);
  ASSERT_EQ(solid.size(), got.size());
  for (size_t i = 0; i < got.size(); i += 3) {
    EXPECT_NEAR(30, got[i], 4) << i;  // blue, green, red
    EXPECT_NEAR(200, got[i + 1], 4) << i;
    EXPECT_NEAR(10, got[i + 2], 4) << i;
  }
}

TEST(Decode, IndexedImagesComeWithTheirPalette) {
  ComRef<IWICImagingFactory> f = Factory();
  const std::vector<uint32_t> pal = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  ComRef<IWICBitmapFrameDecode> frame = Decode(f.Get(), WriteGif(3, 2, {1, 2, 3, 0, 1, 2}, pal, 0));
  ASSERT_TRUE(frame);
  ComRef<IWICPalette> p;
  f->CreatePalette(p.Out());
  ASSERT_EQ(S_OK, frame->CopyPalette(p.Get()));
  WICColor colors[4] = {};
  UINT n = 0;
  ASSERT_EQ(S_OK, p->GetColors(4, colors, &n));
  ASSERT_EQ(4u, n);
  EXPECT_EQ(0x00000000u, colors[0]);  // the transparent index
  EXPECT_EQ(0xFFFF0000u, colors[1]);
  EXPECT_EQ(0xFF0000FFu, colors[3]);
}

TEST(Decode, HdPhotoWrittenByTheReferenceEncoder) {
  // A BMP of our own writer turned into HD Photo by JxrEncApp, then decoded here.
  SaveFile(TempPath("in.bmp"), WriteBmp(3, 2, 24, kBgr));
  std::string cmd = "JxrEncApp -i '" + TempPath("in.bmp") + "' -o '" + TempPath("ref.wdp") + "' -q 1 >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(cmd.c_str()));
  ComRef<IWICImagingFactory> f = Factory();
  HRESULT hr = E_FAIL;
  ComRef<IWICBitmapFrameDecode> frame = Decode(f.Get(), LoadFile(TempPath("ref.wdp")), &hr);
  ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
  WICPixelFormatGUID g{};
  frame->GetPixelFormat(&g);
  ComRef<IWICFormatConverter> c;
  f->CreateFormatConverter(c.Out());
  ASSERT_EQ(S_OK, c->Initialize(frame.Get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                WICBitmapPaletteTypeCustom));
  EXPECT_EQ(kBgr, Pixels(c.Get(), 24));
}

// The header is read when the decoder is made, the pixels when they are first asked for: a
// failure is answered by one or the other, with its reason as the thread's error object and
// nothing printed.
// Samples of a w x h image, `channels` a pixel, that no two rows share.
Bytes Noise(int w, int h, int channels, unsigned seed) {
  Bytes b(size_t(w) * h * channels);
  for (size_t i = 0; i < b.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    b[i] = uint8_t(seed >> 16);
  }
  return b;
}

// The rows of a rectangle, packed, as CopyPixels gives them.
Bytes Rect(IWICBitmapSource* s, const WICRect& r, UINT bpp, HRESULT* hr) {
  const UINT stride = (UINT(r.Width) * bpp + 7) / 8;
  Bytes b(size_t(stride) * r.Height);
  *hr = s->CopyPixels(&r, stride, UINT(b.size()), b.data());
  return b;
}

// The rows a reader decodes from the top are the whole decode's, row by row, in bands, and in
// rectangles narrower than the image; rows asked for again are answered from the whole decode.
TEST(Decode, RowsReadFromTheTopAreTheWholeImages) {
  ComRef<IWICImagingFactory> f = Factory();
  ASSERT_TRUE(f);
  constexpr int w = 37, h = 53;
  const Bytes rgb = Noise(w, h, 3, 1), rgba = Noise(w, h, 4, 2), grey = Noise(w, h, 1, 3), cmyk = Noise(w, h, 4, 4);
  struct {
    const char* what;
    Bytes file;
    UINT bpp;
  } cases[] = {
      {"png rgb", WritePng(w, h, 3, rgb), 24},
      {"png rgba", WritePng(w, h, 4, rgba), 32},
      {"png grey", WritePng(w, h, 1, grey), 8},
      {"png 16-bit rgb", WritePng(w, h, 3, rgb, {}, 16), 48},
      {"png interlaced (decoded whole)", WritePngInterlaced(w, h, 3, rgb), 24},
      {"jpeg rgb", WriteJpeg(w, h, 3, rgb), 24},
      {"jpeg grey", WriteJpeg(w, h, 1, grey), 8},
      {"jpeg cmyk (inverted inks)", WriteJpeg(w, h, 4, cmyk), 32},
      {"tiff rgb strips", WriteTiff(w, h, 3, 2, false, rgb), 24},
      {"tiff rgba strips", WriteTiff(w, h, 4, 2, true, rgba), 32},
      {"tiff cmyk strips", WriteTiff(w, h, 4, 5, false, cmyk), 32},
      {"tiff rgb tiles of 16", WriteTiffTiled(w, h, rgb, 16), 32},
      {"tiff rgb planes in strips of 7", WriteTiffPlanar(w, h, rgb, 7), 32},
  };
  for (const auto& c : cases) {
    HRESULT hr = E_FAIL;
    // The whole decode: a row, then the whole image again from the top.
    ComRef<IWICBitmapFrameDecode> whole = Decode(f.Get(), c.file, &hr);
    ASSERT_EQ(S_OK, hr) << c.what;
    Rect(whole.Get(), {0, 9, w, 1}, c.bpp, &hr);
    ASSERT_EQ(S_OK, hr) << c.what;
    const Bytes expected = Rect(whole.Get(), {0, 0, w, h}, c.bpp, &hr);
    ASSERT_EQ(S_OK, hr) << c.what;
    const size_t row = size_t(w) * c.bpp / 8;
    const std::string what = c.what;
    if (what.find("tiles") != std::string::npos || what.find("planes") != std::string::npos) {
      // libtiff's RGBA reader: the samples as BGRA, opaque.
      Bytes bgra;
      for (size_t i = 0; i < rgb.size(); i += 3) bgra.insert(bgra.end(), {rgb[i + 2], rgb[i + 1], rgb[i], 255});
      EXPECT_EQ(bgra, expected) << c.what;
    }

    ComRef<IWICBitmapFrameDecode> rows = Decode(f.Get(), c.file, &hr);
    ASSERT_EQ(S_OK, hr) << c.what;
    Bytes got;
    for (int y = 0; y < h; ++y) {
      Bytes one = Rect(rows.Get(), {0, y, w, 1}, c.bpp, &hr);
      ASSERT_EQ(S_OK, hr) << c.what << " row " << y;
      got.insert(got.end(), one.begin(), one.end());
    }
    EXPECT_EQ(expected, got) << c.what << ": row by row";

    // Bands and narrower rectangles, skipping rows between them.
    ComRef<IWICBitmapFrameDecode> parts = Decode(f.Get(), c.file, &hr);
    ASSERT_EQ(S_OK, hr) << c.what;
    const WICRect rects[] = {{0, 0, w, 16}, {5, 20, 11, 3}, {0, 23, w, 30}};
    for (const WICRect& r : rects) {
      Bytes part = Rect(parts.Get(), r, c.bpp, &hr);
      ASSERT_EQ(S_OK, hr) << c.what << " at row " << r.Y;
      const size_t x0 = size_t(r.X) * c.bpp / 8, n = size_t(r.Width) * c.bpp / 8;
      Bytes want;
      for (int y = r.Y; y < r.Y + r.Height; ++y)
        want.insert(want.end(), expected.begin() + y * row + x0, expected.begin() + y * row + x0 + n);
      EXPECT_EQ(want, part) << c.what << ": rectangle at " << r.X << "," << r.Y;
    }
    // Rows above those read come from the whole decode.
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + row), Rect(parts.Get(), {0, 0, w, 1}, c.bpp, &hr)) << c.what;
    EXPECT_EQ(S_OK, hr) << c.what;
  }
}

TEST(Decode, DamagedUnknownAndOversizedInput) {
  ComRef<IWICImagingFactory> f = Factory();
  Bytes png = WritePng(3, 2, 3, kRgb);
  // Cut inside its pixel data: the header reads, the pixels do not.
  Bytes cut(png.begin(), png.end() - 16);
  Bytes bmp = WriteBmp(3, 2, 24, kBgr);
  Bytes bmpCut(bmp.begin(), bmp.end() - 8);
  Bytes huge = WriteBmp(1, 1, 24, {1, 2, 3});
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31 - 1
  // A PNG that declares 20000 x 20000 pixels (1.2 GB): its size is known, its pixels refused.
  Bytes wide = WritePng(3, 2, 3, kRgb);
  for (int i = 0; i < 2; ++i) {
    wide[16 + 4 * i] = 0, wide[17 + 4 * i] = 0, wide[18 + 4 * i] = 0x4E, wide[19 + 4 * i] = 0x20;
  }
  uint32_t crc = uint32_t(crc32(0, wide.data() + 12, 17));
  wide[29] = uint8_t(crc >> 24), wide[30] = uint8_t(crc >> 16), wide[31] = uint8_t(crc >> 8), wide[32] = uint8_t(crc);
  // The same interlaced: it can only be decoded whole.
  Bytes interlaced = wide;
  interlaced[28] = 1;
  crc = uint32_t(crc32(0, interlaced.data() + 12, 17));
  interlaced[29] = uint8_t(crc >> 24), interlaced[30] = uint8_t(crc >> 16), interlaced[31] = uint8_t(crc >> 8),
  interlaced[32] = uint8_t(crc);
  struct {
    const char* what;
    Bytes bytes;
    HRESULT header, pixels;
    const char* reason;  // what the error object says, or null
  } cases[] = {
      {"a png cut inside its pixels", cut, S_OK, WINCODEC_ERR_BADIMAGE, "the PNG image is damaged ("},
      {"a bmp cut short", bmpCut, WINCODEC_ERR_BADIMAGE, S_OK, "the BMP image is damaged"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, WINCODEC_ERR_COMPONENTNOTFOUND, S_OK, "not an image"},
      {"empty", Bytes{}, WINCODEC_ERR_COMPONENTNOTFOUND, S_OK, nullptr},
      {"bmp claiming 2^31 pixels a row", huge, WINCODEC_ERR_BADIMAGE, S_OK, "rows end before the file does"},
      // Read by rows: its first row is not in its data.
      {"png claiming 20000 x 20000 pixels", wide, S_OK, WINCODEC_ERR_BADIMAGE, "the PNG image is damaged ("},
      {"interlaced png claiming 20000 x 20000 pixels", interlaced, S_OK, WINCODEC_ERR_VALUEOUTOFRANGE,
       "20000 x 20000 pixels needs 1144 MiB to be decoded whole, above the budget of 1024 MiB"},
  };
  for (const auto& c : cases) {
    // What the libraries might print goes to a file of its own for the length of the case.
    fflush(stderr);
    int saved = dup(2);
    FILE* errors = tmpfile();
    dup2(fileno(errors), 2);
    SetErrorInfo(0, nullptr);
    HRESULT hr = S_OK;
    ComRef<IWICBitmapFrameDecode> frame = Decode(f.Get(), c.bytes, &hr);
    EXPECT_EQ(c.header, hr) << c.what;
    HRESULT pixels = S_OK;
    if (SUCCEEDED(hr)) {
      UINT w = 0, h = 0;
      frame->GetSize(&w, &h);
      // The last row: rows are decoded from the top, so all of the data is read to reach it.
      Bytes one(size_t(w) * 4 + 4);
      WICRect row{0, INT(h) - 1, INT(w), 1};
      pixels = frame->CopyPixels(&row, UINT(one.size()), UINT(one.size()), one.data());
      EXPECT_EQ(pixels, frame->CopyPixels(&row, UINT(one.size()), UINT(one.size()), one.data())) << c.what << ": asked again";
    }
    EXPECT_EQ(c.pixels, pixels) << c.what;
    ComRef<IErrorInfo> info;
    std::string said;
    if (GetErrorInfo(0, info.Out()) == S_OK && info) {
      Bstr text;
      info->GetDescription(text.Out());
      said = Utf16ToUtf8(text.Get() ? text.Get() : u"");
    }
    if (c.reason) {
      EXPECT_NE(said.find(c.reason), std::string::npos) << c.what << ": " << said;
    }
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fseek(errors, 0, SEEK_END);
    EXPECT_EQ(ftell(errors), 0) << c.what << ": the decoder printed something";
    fclose(errors);
  }
}

}  // namespace
