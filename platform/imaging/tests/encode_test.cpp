// The HD Photo encoder: CMYK, CMYK with alpha and RGB images with an embedded profile, decoded by
// the reference decoder JxrDecApp into TIFF and checked channel by channel, and decoded back here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "fixtures.h"

namespace {

// Encodes small generated images as HD Photo into a memory stream and checks the bytes with
// JxrDecApp and with the decoder of this library. The Encode helper runs the full sequence, from
// encoder and frame through settings and rows to the two commits, and its result is then decoded.
// Two further tests drive the encoder directly, to try calls out of order and to write from a
// bitmap. The profile defined here is 480 generated bytes, enough to check that an embedded
// profile comes back byte for byte.
const Bytes kProfile = [] {
  Bytes b(480);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 13 + 1);
  return b;
}();

// Returns the finished file, or no bytes if a step failed. Each step runs only while hr is a
// success, so result receives the first failure and not a later consequence of it.
Bytes Encode(IWICImagingFactory* f, UINT w, UINT h, const GUID& format, const Bytes& packed, UINT bpp, bool profile,
             HRESULT* result = nullptr, UINT rowsAtATime = 1) {
  ComRef<IStream> out;
  // TRUE makes the stream own its memory and free it on the last release.
  CreateStreamOnHGlobal(nullptr, TRUE, out.Out());
  ComRef<IWICBitmapEncoder> e;
  ComRef<IWICBitmapFrameEncode> frame;
  ComRef<IPropertyBag2> bag;
  HRESULT hr = f->CreateEncoder(GUID_ContainerFormatWmp, nullptr, e.Out());
  if (SUCCEEDED(hr)) hr = e->Initialize(out.Get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = e->CreateNewFrame(frame.Out(), bag.Out());
  if (SUCCEEDED(hr)) hr = bag ? frame->Initialize(bag.Get()) : E_FAIL;
  if (SUCCEEDED(hr)) hr = frame->SetSize(w, h);
  if (SUCCEEDED(hr)) hr = frame->SetResolution(300, 300);
  WICPixelFormatGUID g = format;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&g);
  // SetPixelFormat may succeed and yet replace the format by one it can write. The rows passed in
  // would then have the wrong layout, so a substitution counts as a failure.
  if (SUCCEEDED(hr) && !IsEqualGUID(g, format)) hr = E_UNEXPECTED;
  // The profile has to be set before the first rows, because the header goes out with them.
  if (SUCCEEDED(hr) && profile) {
    ComRef<IWICColorContext> cc;
    f->CreateColorContext(cc.Out());
    cc->InitializeFromMemory(kProfile.data(), UINT(kProfile.size()));
    IWICColorContext* list[1] = {cc.Get()};
    hr = frame->SetColorContexts(1, list);
  }
  const UINT stride = (w * bpp + 7) / 8;
  for (UINT y = 0; SUCCEEDED(hr) && y < h; y += rowsAtATime) {  // one row at a time, as the filter writes
    // The last call takes what is left: 53 rows handed over 16 at a time go as 16, 16, 16 and 5.
    const UINT n = std::min(rowsAtATime, h - y);
    hr = frame->WritePixels(n, stride, stride * n, const_cast<BYTE*>(packed.data()) + size_t(y) * stride);
  }
  // The frame is committed before its encoder, which refuses while a frame is unfinished.
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = e->Commit();
  if (result) *result = hr;
  if (FAILED(hr)) return {};
  STATSTG st{};
  out->Stat(&st, STATFLAG_NONAME);
  Bytes bytes(size_t(st.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  // Writing moved the stream position, so it goes back to the start before the read.
  out->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  out->Read(bytes.data(), ULONG(bytes.size()), &got);
  return bytes;
}

TEST(Encode, HdPhotoFilesTheReferenceDecoderReadsChannelByChannel) {
  ComRef<IWICImagingFactory> f = Factory();
  const UINT w = 7, h = 3;  // a width that is no multiple of four
  struct Case {
    const char* what;
    GUID format;
    UINT channels;
    int jxrFormat;  // JxrDecApp -c
    std::vector<int> tiffOrder;  // TIFF sample of each of our samples
  } cases[] = {
      {"32bppCMYK", GUID_WICPixelFormat32bppCMYK, 4, 17, {0, 1, 2, 3}},
      {"40bppCMYKAlpha", GUID_WICPixelFormat40bppCMYKAlpha, 5, 32, {0, 1, 2, 3, 4}},
      {"24bppBGR", GUID_WICPixelFormat24bppBGR, 3, 9, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    Bytes px;
    // An odd step modulo 256 gives no repeats within the largest image, 7 x 3 x 5 = 105 samples,
    // so each misplaced sample is noticed.
    for (UINT i = 0; i < w * h * c.channels; ++i) px.push_back(uint8_t((i * 37 + 11) % 256));
    HRESULT hr = E_FAIL;
    Bytes wdp = Encode(f.Get(), w, h, c.format, px, 8 * c.channels, true, &hr);
    // Without a file the commands below have nothing to decode, so the test stops here.
    ASSERT_EQ(S_OK, hr) << c.what;
    std::string in = TempPath(std::string(c.what) + ".wdp"), out = TempPath(std::string(c.what) + ".tif");
    SaveFile(in, wdp);
    std::string cmd = "JxrDecApp -i '" + in + "' -o '" + out + "' -c " + std::to_string(c.jxrFormat) + " >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(cmd.c_str())) << c.what;
    int tw = 0, th = 0, spp = 0;
    Bytes samples;
    ASSERT_TRUE(ReadTiff(out, &tw, &th, &spp, &samples)) << c.what;
    // Size and sample count are settled first, since the loop below indexes the TIFF samples by
    // them.
    ASSERT_EQ(int(w), tw);
    ASSERT_EQ(int(h), th);
    ASSERT_EQ(int(c.channels), spp) << c.what;
    // tiffOrder maps our samples to those of the TIFF: for BGR, sample 0 is blue and is looked up
    // at TIFF sample 2. Equality holds for each sample because the encoding is lossless.
    for (UINT p = 0; p < w * h; ++p)
      for (UINT s = 0; s < c.channels; ++s)
        ASSERT_EQ(px[p * c.channels + s], samples[p * c.channels + size_t(c.tiffOrder[s])])
            << c.what << " pixel " << p << " sample " << s;

    // Our own decoder gives the same pixels, resolution and the embedded profile.
    ComRef<IWICBitmapFrameDecode> frame = Decode(f.Get(), wdp);
    ASSERT_TRUE(frame) << c.what;
    WICPixelFormatGUID g{};
    frame->GetPixelFormat(&g);
    EXPECT_TRUE(IsEqualGUID(c.format, g)) << c.what;
    EXPECT_EQ(px, Pixels(frame.Get(), 8 * c.channels)) << c.what;
    double dx = 0, dy = 0;
    frame->GetResolution(&dx, &dy);
    EXPECT_NEAR(300, dx, 0.01);
    ComRef<IWICColorContext> cc;
    f->CreateColorContext(cc.Out());
    IWICColorContext* list[1] = {cc.Get()};
    UINT n = 0;
    ASSERT_EQ(S_OK, frame->GetColorContexts(1, list, &n));
    ASSERT_EQ(1u, n);
    UINT size = 0;
    // Called twice: with no buffer it reports the size, then it fills a buffer of that size.
    cc->GetProfileBytes(0, nullptr, &size);
    Bytes got(size);
    cc->GetProfileBytes(size, got.data(), &size);
    EXPECT_EQ(kProfile, got) << c.what;
  }
}

// The image is encoded a band at a time as its rows come: however the rows are handed over,
// the file is the same, and it decodes to the rows given.
TEST(Encode, RowsHandedOverInAnyCountGiveTheSameFile) {
  ComRef<IWICImagingFactory> f = Factory();
  // Neither side is a multiple of 16, the side of a JPEG XR macroblock, so the right and bottom
  // edges end in partial blocks.
  constexpr UINT w = 37, h = 53;
  struct {
    const char* what;
    GUID format;
    UINT bpp;
  } formats[] = {
      {"CMYK", GUID_WICPixelFormat32bppCMYK, 32},
      {"CMYK and alpha", GUID_WICPixelFormat40bppCMYKAlpha, 40},
      {"BGR", GUID_WICPixelFormat24bppBGR, 24},
      {"BGRA", GUID_WICPixelFormat32bppBGRA, 32},
      {"16-bit RGB", GUID_WICPixelFormat48bppRGB, 48},
  };
  for (const auto& c : formats) {
    Bytes pixels(size_t(w) * h * c.bpp / 8);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7919) >> 3);
    HRESULT hr = E_FAIL;
    // The file made one row at a time is the one the others are compared with.
    const Bytes one = Encode(f.Get(), w, h, c.format, pixels, c.bpp, true, &hr, 1);
    ASSERT_EQ(S_OK, hr) << c.what;
    // Around the 16-row macroblock: 5 crosses its border in the middle of a call, 16 meets it
    // exactly, 17 goes one row over, and h hands over the whole image at once.
    for (UINT n : {5u, 16u, 17u, h}) {
      EXPECT_EQ(one, Encode(f.Get(), w, h, c.format, pixels, c.bpp, true, &hr, n)) << c.what << ", " << n << " rows at a time";
      EXPECT_EQ(S_OK, hr) << c.what;
    }
    ComRef<IWICBitmapFrameDecode> back = Decode(f.Get(), one, &hr);
    ASSERT_EQ(S_OK, hr) << c.what;
    EXPECT_EQ(pixels, Pixels(back.Get(), c.bpp)) << c.what << ": decoded back";
  }
}

TEST(Encode, StateAndFormatRules) {
  ComRef<IWICImagingFactory> f = Factory();
  ComRef<IWICBitmapEncoder> e;
  // HD Photo is the container written here; asking for a PNG encoder finds no component.
  EXPECT_EQ(WINCODEC_ERR_COMPONENTNOTFOUND, f->CreateEncoder(GUID_ContainerFormatPng, nullptr, e.Out()));
  ASSERT_EQ(S_OK, f->CreateEncoder(GUID_ContainerFormatWmp, nullptr, e.Out()));
  ComRef<IWICBitmapFrameEncode> frame;
  ComRef<IPropertyBag2> bag;
  // A frame needs the stream, so Initialize has to come first.
  EXPECT_EQ(WINCODEC_ERR_NOTINITIALIZED, e->CreateNewFrame(frame.Out(), bag.Out()));
  ComRef<IStream> out;
  CreateStreamOnHGlobal(nullptr, TRUE, out.Out());
  ASSERT_EQ(S_OK, e->Initialize(out.Get(), WICBitmapEncoderNoCache));
  ASSERT_EQ(S_OK, e->CreateNewFrame(frame.Out(), bag.Out()));
  ASSERT_EQ(S_OK, frame->Initialize(bag.Get()));
  ASSERT_EQ(S_OK, frame->SetSize(2, 2));
  // A format the codec does not write is answered with the one it will write.
  WICPixelFormatGUID g = GUID_WICPixelFormat16bppBGR565;
  // S_OK does not mean that the format was accepted as asked; the caller has to look at g
  // afterwards.
  ASSERT_EQ(S_OK, frame->SetPixelFormat(&g));
  EXPECT_TRUE(IsEqualGUID(GUID_WICPixelFormat24bppBGR, g));
  BYTE row[8] = {};
  EXPECT_EQ(E_INVALIDARG, frame->WritePixels(1, 4, 4, row));  // stride shorter than 6 bytes
  // Two BGR pixels fill 6 bytes, and a stride of 8 with padding is accepted. The call refused
  // before it did not count as a row, so this is row one of two.
  ASSERT_EQ(S_OK, frame->WritePixels(1, 8, 8, row));
  // Resolution and profile are in the header, written with the first rows.
  EXPECT_EQ(WINCODEC_ERR_WRONGSTATE, frame->SetResolution(600, 600));
  EXPECT_EQ(WINCODEC_ERR_WRONGSTATE, frame->SetColorContexts(0, nullptr));
  EXPECT_EQ(WINCODEC_ERR_WRONGSTATE, frame->Commit());  // one row missing
  // One row is in and the frame has two, so two more would run past its height.
  EXPECT_EQ(WINCODEC_ERR_WRONGSTATE, frame->WritePixels(2, 8, 16, row)) ;
  // The encoder can't be finished while its frame is still uncommitted.
  EXPECT_EQ(WINCODEC_ERR_WRONGSTATE, e->Commit());
}

// No SetSize is called here: the frame takes its size from the source.
TEST(Encode, WriteSourceConvertsToTheFrameFormat) {
  ComRef<IWICImagingFactory> f = Factory();
  ComRef<IWICBitmap> rgb;
  BYTE px[6] = {255, 0, 0, 0, 0, 255};
  ASSERT_EQ(S_OK, f->CreateBitmapFromMemory(2, 1, GUID_WICPixelFormat24bppRGB, 6, 6, px, rgb.Out()));
  ComRef<IStream> out;
  CreateStreamOnHGlobal(nullptr, TRUE, out.Out());
  ComRef<IWICBitmapEncoder> e;
  ComRef<IWICBitmapFrameEncode> frame;
  f->CreateEncoder(GUID_ContainerFormatWmp, nullptr, e.Out());
  e->Initialize(out.Get(), WICBitmapEncoderNoCache);
  // The property bag is optional: null is accepted here and in the Initialize call that follows.
  e->CreateNewFrame(frame.Out(), nullptr);
  frame->Initialize(nullptr);
  WICPixelFormatGUID g = GUID_WICPixelFormat24bppBGR;
  // Set before WriteSource, because the frame format decides what the RGB source is converted to.
  frame->SetPixelFormat(&g);
  // A null rectangle stands for the whole source.
  ASSERT_EQ(S_OK, frame->WriteSource(rgb.Get(), nullptr));
  ASSERT_EQ(S_OK, frame->Commit());
  ASSERT_EQ(S_OK, e->Commit());
  LARGE_INTEGER zero{};
  out->Seek(zero, STREAM_SEEK_SET, nullptr);
  ComRef<IWICBitmapDecoder> d;
  ASSERT_EQ(S_OK, f->CreateDecoderFromStream(out.Get(), nullptr, WICDecodeMetadataCacheOnDemand, d.Out()));
  ComRef<IWICBitmapFrameDecode> back;
  ASSERT_EQ(S_OK, d->GetFrame(0, back.Out()));
  // Red, 255 0 0 in RGB, comes back as 0 0 255 in BGR, and blue the other way round.
  EXPECT_EQ((Bytes{0, 0, 255, 255, 0, 0}), Pixels(back.Get(), 24));
}

}  // namespace
