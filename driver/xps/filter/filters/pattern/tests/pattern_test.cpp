// The pattern filter's rules: the Viewport arithmetic, pixel formats read from PNG and TIFF
// headers, and the ImageBrush rule of the rewriter over small pages with image parts.
#include <gtest/gtest.h>

#include <map>

#include "../../../common/tests/fakeparts.h"
#include "imageheader.h"
#include "objbase.h"
#include "patternfilter.h"
#include "tileviewport.h"

namespace {

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

struct ViewportRow {
  const char16_t* in;
  HRESULT hr;
  const char16_t* out;
};

// Both sides share one divisor. For 0.004 by 1, 0.004/8 = 0.0005 is not above 0.001, so the
// divisor becomes 0.004/0.001 = 4 and the tile 0.001 by 0.25. For 0.0081 by 100, 0.0010125 is
// above it, so 8 is used and six decimals print 0.001012. The S_FALSE rows cover a piece count
// other than four, a side that is not positive and a piece that is not wholly a number.
const ViewportRow kViewports[] = {
    {u"0,0,96,96", S_OK, u"0,0,12.000000,12.000000"},
    {u"10,20,0.004,1", S_OK, u"10,20,0.001000,0.250000"},  // m/8 not above 0.001: the smaller side becomes 0.001
    {u"0,0,0.008,0.016", S_OK, u"0,0,0.001000,0.002000"},  // m/8 = 0.001 exactly is not above it
    {u"0,0,0.0081,100", S_OK, u"0,0,0.001012,12.500000"},
    {u"1.5,-2,30,10", S_OK, u"1.5,-2,3.750000,1.250000"},
    {u"0, 0, 96, 48", S_OK, u"0, 0,12.000000,6.000000"},    // x and y keep their text
    {u",0,,0,8,16,", S_OK, u"0,0,1.000000,2.000000"},        // empty pieces are skipped
    {u"0,0,1e2,50", S_OK, u"0,0,12.500000,6.250000"},
    {u"0,0,96,0", S_FALSE, u"0,0,96,0"},
    {u"0,0,96", S_FALSE, u"0,0,96"},
    {u"0,0,0,96", S_FALSE, u"0,0,0,96"},
    {u"0,0,-8,96", S_FALSE, u"0,0,-8,96"},
    {u"0,0,96,96,1", S_FALSE, u"0,0,96,96,1"},
    {u"0,0,wide,96", S_FALSE, u"0,0,wide,96"},
    {u"0,0,96px,96", S_FALSE, u"0,0,96px,96"},
    {u"", S_FALSE, u""},
};

TEST(TileViewport, ArithmeticTable) {
  for (const auto& row : kViewports) {
    std::u16string out;
    EXPECT_EQ(RefineTileViewport(row.in, &out), row.hr) << Narrow(row.in);
    EXPECT_EQ(out, row.out) << Narrow(row.in);
  }
  EXPECT_EQ(RefineTileViewport(u"0,0,1,1", nullptr), E_POINTER);
}

// --- image headers ------------------------------------------------------------------------

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// A PNG chunk: the length counts the data alone, without the four-letter kind or the four bytes at
// the end. Those last bytes are a fixed filler and no computed checksum, so the rows that expect
// S_OK need a reader that does not verify it.
std::string Chunk(const std::string& kind, const std::string& data) { return Be32(uint32_t(data.size())) + kind + data + "CRC!"; }

// A PNG's signature, header and the chunks before its (empty) image data.
std::string Png(uint32_t width, uint32_t height, int depth, int colorType, bool trns, bool textFirst = false) {
  // Thirteen bytes as PNG lays them out: width and height of four bytes each, one byte each for
  // depth and colour type, then three zero bytes for compression, filter and interlace.
  std::string ihdr = Be32(width) + Be32(height) + char(depth) + char(colorType) + std::string(3, '\0');
  std::string out = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr);
  // The length of 20 is given because the keyword ends in a zero byte, at which a plain literal
  // would be cut: 7 + 1 + 12. The chunk makes a reader step over one it has no use for before it
  // reaches tRNS.
  if (textFirst) out += Chunk("tEXt", std::string("Comment\0made by hand", 20));
  if (colorType == 3) out += Chunk("PLTE", std::string(6, '\x40'));
  if (trns) out += Chunk("tRNS", std::string(2, '\0'));
  out += Chunk("IDAT", std::string("x", 1));
  if (!trns) out += Chunk("tRNS", std::string(2, '\0'));  // after the image data: no longer the header's
  return out + Chunk("IEND", "");
}

// One directory entry. Type 3 is a 16-bit value and type 4 a 32-bit one; `value` holds the number
// itself, or the file offset of the numbers when they take more than four bytes.
struct TiffTag {
  uint16_t tag, type;
  uint32_t count, value;
};

// A TIFF with one directory; tags whose values do not fit are pointed at `extra`, placed after it.
std::string Tiff(bool little, std::vector<TiffTag> tags, const std::string& extra = "") {
  auto u16 = [&](uint16_t v) { return little ? std::string{char(v), char(v >> 8)} : std::string{char(v >> 8), char(v)}; };
  auto u32 = [&](uint32_t v) {
    return little ? std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)} : Be32(v);
  };
  std::string out = std::string(little ? "II" : "MM") + u16(42) + u32(8) + u16(uint16_t(tags.size()));
  for (const auto& t : tags) {
    out += u16(t.tag) + u16(t.type) + u32(t.count);
    // A single 16-bit value sits in the first two bytes of the four-byte field, in either byte
    // order. Written as a 32-bit number, a big-endian 1 would come out as 00 00 00 01 and its
    // first half would read as 0.
    out += t.type == 3 && t.count == 1 ? u16(uint16_t(t.value)) + u16(0) : u32(t.value);
  }
  // The zero is the offset of a next directory, meaning there is none; `extra` therefore begins
  // right after these four bytes.
  return out + u32(0) + extra;
}

// An RGB image with `samples` channels of 8 bits. extraKind describes the fourth channel: 1 is
// premultiplied alpha, 2 plain alpha, and a negative value leaves the tag out.
std::string RgbTiff(bool little, int samples, int extraKind) {
  // Where the bit depths begin: header 8, tag count 2, 12 per tag, next offset 4. Four tags give
  // 62 and five give 74; a tag added to the list without a change here would make the offset point
  // into the directory.
  uint32_t at = 8 + 2 + 12 * (extraKind >= 0 ? 5 : 4) + 4;
  std::vector<TiffTag> tags = {{256, 3, 1, 60000}, {258, 3, uint32_t(samples), at}, {262, 3, 1, 2}, {277, 3, 1, uint32_t(samples)}};
  // Tag 338 goes last because TIFF wants the tags of a directory in ascending order.
  if (extraKind >= 0) tags.push_back({338, 3, 1, uint32_t(extraKind)});
  std::string bits;
  for (int i = 0; i < samples; ++i) bits += little ? std::string("\x08\x00", 2) : std::string("\x00\x08", 2);
  return Tiff(little, tags, bits);
}

struct FormatRow {
  const char* what;
  std::string bytes;
  const char16_t* type;
  HRESULT hr;
  DWORD format;
};

// The files carry headers and no real pixels, so a format can come from the header fields alone.
// The PNG cut to 20 bytes ends after signature 8, length 4, kind 4 and width 4, before height and
// depth. The CMYK file has three tags, so its depths start at 8 + 2 + 36 + 4 = 50. The last TIFF
// points its directory at offset 255 of an 8-byte file.
std::vector<FormatRow> FormatRows() {
  return {
      {"PNG RGBA", Png(8, 8, 8, 6, false), u"image/png", S_OK, PixelFormat32bppARGB},
      {"PNG RGBA of 60000 x 60000 pixels", Png(60000, 60000, 8, 6, false), u"image/png", S_OK, PixelFormat32bppARGB},
      {"PNG palette of 1 bit", Png(8, 8, 1, 3, false), u"image/png", S_OK, PixelFormat1bppIndexed},
      {"PNG palette of 1 bit with transparency", Png(8, 8, 1, 3, true), u"image/png", S_OK, PixelFormat1bppIndexed},
      {"PNG grey of 1 bit", Png(8, 8, 1, 0, false), u"image/png", S_OK, PixelFormat1bppIndexed},
      {"PNG palette of 8 bits", Png(8, 8, 8, 3, false), u"image/png", S_OK, PixelFormat8bppIndexed},
      {"PNG RGB", Png(8, 8, 8, 2, false), u"image/png", S_OK, PixelFormat24bppRGB},
      {"PNG RGB with transparency", Png(8, 8, 8, 2, true, true), u"image/png", S_OK, PixelFormat32bppARGB},
      {"PNG grey and alpha", Png(8, 8, 8, 4, false), u"image/png", S_OK, PixelFormat32bppARGB},
      {"PNG RGBA of 16 bits", Png(8, 8, 16, 6, false), u"image/png", S_OK, PixelFormat64bppARGB},
      {"PNG of zero width", Png(0, 8, 8, 6, false), u"image/png", E_FAIL, PixelFormatUnknownImage},
      {"PNG cut in its header", Png(8, 8, 8, 6, false).substr(0, 20), u"image/png", E_FAIL, PixelFormatUnknownImage},
      {"a TIFF named PNG", RgbTiff(true, 4, 2), u"image/png", E_FAIL, PixelFormatUnknownImage},
      {"TIFF RGBA, little-endian", RgbTiff(true, 4, 2), u"image/tiff", S_OK, PixelFormat32bppARGB},
      {"TIFF RGBA, big-endian", RgbTiff(false, 4, 2), u"image/tiff", S_OK, PixelFormat32bppARGB},
      {"TIFF premultiplied RGBA", RgbTiff(true, 4, 1), u"image/tiff", S_OK, PixelFormat32bppPARGB},
      {"TIFF RGB", RgbTiff(false, 3, -1), u"image/tiff", S_OK, PixelFormat24bppRGB},
      {"TIFF bilevel (defaults: 1 bit, 1 sample)", Tiff(true, {{256, 3, 1, 8}, {262, 3, 1, 0}}), u"image/tiff", S_OK,
       PixelFormat1bppIndexed},
      {"TIFF bilevel, big-endian, long values", Tiff(false, {{258, 4, 1, 1}, {262, 4, 1, 1}, {277, 4, 1, 1}}), u"image/tiff", S_OK,
       PixelFormat1bppIndexed},
      {"TIFF palette of 8 bits", Tiff(true, {{258, 3, 1, 8}, {262, 3, 1, 3}}), u"image/tiff", S_OK, PixelFormat8bppIndexed},
      {"TIFF CMYK", Tiff(true, {{258, 3, 4, 50}, {262, 3, 1, 5}, {277, 3, 1, 4}}, std::string("\x08\0\x08\0\x08\0\x08\0", 8)),
       u"image/tiff", S_OK, PixelFormat32bppCMYK},
      {"TIFF without photometric", Tiff(true, {{258, 3, 1, 1}}), u"image/tiff", E_FAIL, PixelFormatUnknownImage},
      {"TIFF whose directory lies outside", std::string("II*\0\xFF\0\0\0", 8), u"image/tiff", E_FAIL, PixelFormatUnknownImage},
      {"JPEG", std::string("\xFF\xD8\xFF\xE0", 4), u"image/jpeg", E_INVALIDARG, PixelFormatUnknownImage},
  };
}

TEST(ImageHeader, PixelFormatsFromHeaders) {
  for (const auto& row : FormatRows()) {
    ComRef<fakeparts::ReadStream> stream(new fakeparts::ReadStream(), false);
    stream->data = row.bytes;
    stream->maxChunk = 3;
    // A preset that no row expects, so a function that fails without storing anything would be
    // noticed.
    DWORD format = 12345;
    EXPECT_EQ(ReadImagePixelFormat(stream.Get(), row.type, &format), row.hr) << row.what;
    EXPECT_EQ(format, row.format) << row.what;
  }
}

// --- the ImageBrush rule ------------------------------------------------------------------

struct Com {
  // Declare this ahead of the COM objects in a scope, so that they are released before
  // CoUninitialize runs.
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

struct Image final : fakeparts::Object<IPartImage, IID_IPartBase, IID_IPartImage> {
  std::u16string uri, type;
  std::string content;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(uri.c_str())) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    auto* r = new fakeparts::ReadStream();
    r->data = content;
    *s = r;
    return S_OK;
  }
  STDMETHODIMP GetImageProperties(BSTR* t) override { return (*t = SysAllocString(type.c_str())) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP SetImageContent(BSTR) override { return E_NOTIMPL; }
};

struct Page final : fakeparts::Object<IFixedPage, IID_IPartBase, IID_IFixedPage> {
  std::map<std::u16string, ComRef<IUnknown>> parts;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/Documents/1/Pages/1.fpage")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket**) override { return XPS_E_NOT_FOUND; }
  STDMETHODIMP GetPagePart(LPCWSTR uri, IUnknown** part) override {
    // The lookup is by exact absolute name. A source such as ../../../Resources/mono.png is found
    // only after the rewriter has resolved it to /Resources/mono.png.
    auto it = parts.find(uri);
    return it == parts.end() ? XPS_E_NOT_FOUND : it->second.CopyTo(part);
  }
  STDMETHODIMP GetWriteStream(IPrintWriteStream**) override { return E_NOTIMPL; }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return E_NOTIMPL; }
  STDMETHODIMP SetPagePart(IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteResource(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetXpsPartIterator(IXpsPartIterator**) override { return E_NOTIMPL; }
  void Add(const std::u16string& uri, const std::u16string& type, std::string content) {
    auto* image = new Image();
    image->uri = uri;
    image->type = type;
    image->content = std::move(content);
    parts[uri] = ComRef<IUnknown>(static_cast<IUnknown*>(static_cast<IPartImage*>(image)), false);
  }
};

const std::string kXps = "http://schemas.microsoft.com/xps/2005/06";

// Runs one brush through the rewriter inside a minimal page and returns the first ImageBrush tag
// written, or the whole output when there is none, so that the failure message shows what came
// out.
std::string Rewrite(const std::string& brush, const std::u16string& partUri = u"/Documents/1/Pages/1.fpage") {
  Com com;
  ComRef<Page> page(new Page(), false);
  page->Add(u"/Resources/rgba.png", u"image/png", Png(8, 8, 8, 6, false));
  page->Add(u"/Resources/mono.png", u"image/png", Png(8, 8, 1, 3, false));
  page->Add(u"/Resources/rgb.png", u"image/png", Png(8, 8, 8, 2, false));
  page->Add(u"/Resources/rgba.tif", u"image/tiff", RgbTiff(true, 4, 2));
  // The bytes are those of the RGBA PNG above, so only the declared JPEG type can keep this image
  // from being refined.
  page->Add(u"/Resources/photo.jpg", u"image/jpeg", Png(8, 8, 8, 6, false));
  page->Add(u"/Resources/broken.png", u"image/png", "not a PNG at all");
  ComRef<fakeparts::ReadStream> in(new fakeparts::ReadStream(), false);
  in->data = "<FixedPage xmlns=\"" + kXps + "\"><Path Data=\"M 0,0 L 9,9\"><Path.Fill>" + brush + "</Path.Fill></Path></FixedPage>";
  in->maxChunk = 9;
  ComRef<fakeparts::WriteStream> out(new fakeparts::WriteStream(), false);
  // Page and part have the same name by default, as when the page's own markup is rewritten; from
  // /Documents/1/Pages/ three steps up lead to the root.
  ComRef<CPatternTileRewriter> rewriter(
      new CPatternTileRewriter(page.Get(), out.Get(), u"/Documents/1/Pages/1.fpage", partUri, DictionaryRenameTable()), false);
  HRESULT hr = ParseMarkup(in.Get(), rewriter.Get());
  EXPECT_EQ(hr, S_OK) << brush;
  std::string all = out->All();
  size_t at = all.find("<ImageBrush");
  return at == std::string::npos ? all : all.substr(at, all.find("/>", at) + 2 - at);
}

struct BrushRow {
  const char* what;
  std::string in, out;
};

// Two attributes after TileMode show that Viewport moves behind every attribute, not just behind
// those that decide on the tile.
const std::string kAfter = " Viewbox=\"0,0,8,8\" ViewboxUnits=\"Absolute\"";

// `brush` puts Viewport first and `written` puts it last, in unchanged rows too, because the
// rewriter holds it until the other attributes are known. In the final row the 16 by 8 tile
// becomes 2 by 1, as 8/8 = 1 is above 0.001.
std::vector<BrushRow> BrushRows() {
  auto brush = [](const std::string& source, const std::string& tile, const std::string& viewport = "0,0,96,96") {
    return "<ImageBrush Viewport=\"" + viewport + "\" ImageSource=\"" + source + "\" TileMode=\"" + tile + "\"" + kAfter + "/>";
  };
  auto written = [](const std::string& source, const std::string& tile, const std::string& viewport) {
    return "<ImageBrush ImageSource=\"" + source + "\" TileMode=\"" + tile + "\"" + kAfter + " Viewport=\"" + viewport + "\"/>";
  };
  return {
      {"tiled PNG of 32-bit ARGB", brush("/Resources/rgba.png", "Tile"), written("/Resources/rgba.png", "Tile", "0,0,12.000000,12.000000")},
      {"tiled PNG of 1 bit, relative source", brush("../../../Resources/mono.png", "Tile", "0,0,0.004,1"),
       written("../../../Resources/mono.png", "Tile", "0,0,0.001000,0.250000")},
      {"tiled TIFF of 32-bit ARGB", brush("/Resources/rgba.tif", "Tile"), written("/Resources/rgba.tif", "Tile", "0,0,12.000000,12.000000")},
      {"24-bit PNG unchanged", brush("/Resources/rgb.png", "Tile"), written("/Resources/rgb.png", "Tile", "0,0,96,96")},
      {"JPEG unchanged", brush("/Resources/photo.jpg", "Tile"), written("/Resources/photo.jpg", "Tile", "0,0,96,96")},
      {"an image that cannot be read", brush("/Resources/broken.png", "Tile"), written("/Resources/broken.png", "Tile", "0,0,96,96")},
      {"a source naming no part", brush("/Resources/missing.png", "Tile"), written("/Resources/missing.png", "Tile", "0,0,96,96")},
      {"FlipXY unchanged", brush("/Resources/rgba.png", "FlipXY"), written("/Resources/rgba.png", "FlipXY", "0,0,96,96")},
      {"None unchanged", brush("/Resources/rgba.png", "None"), written("/Resources/rgba.png", "None", "0,0,96,96")},
      {"TileMode compared exactly", brush("/Resources/rgba.png", "tile"), written("/Resources/rgba.png", "tile", "0,0,96,96")},
      {"zero height unchanged", brush("/Resources/rgba.png", "Tile", "0,0,96,0"), written("/Resources/rgba.png", "Tile", "0,0,96,0")},
      {"no Viewport: none written", "<ImageBrush ImageSource=\"/Resources/rgba.png\" TileMode=\"Tile\"/>",
       "<ImageBrush ImageSource=\"/Resources/rgba.png\" TileMode=\"Tile\"/>"},
      {"a TileMode before the source", "<ImageBrush TileMode=\"Tile\" Viewport=\"0,0,16,8\" ImageSource=\"/Resources/rgba.png\"/>",
       "<ImageBrush TileMode=\"Tile\" ImageSource=\"/Resources/rgba.png\" Viewport=\"0,0,2.000000,1.000000\"/>"},
  };
}

TEST(PatternRewriter, ImageBrushRule) {
  for (const auto& row : BrushRows()) EXPECT_EQ(Rewrite(row.in), row.out) << row.what;
}

// The text closes the wrapper's Path and opens a second one, which the wrapper's own end tags then
// close; this puts two brushes in one well-formed page.
TEST(PatternRewriter, OnlyTheBrushIsHeldPerElement) {
  // The state of one brush does not carry over to the next element.
  std::string both = "<ImageBrush ImageSource=\"/Resources/rgba.png\" TileMode=\"Tile\" Viewport=\"0,0,8,8\"/>"
                     "</Path.Fill></Path><Path Data=\"M 0,0\"><Path.Fill><ImageBrush ImageSource=\"/Resources/rgb.png\" "
                     "Viewport=\"0,0,8,8\"/>";
  Com com;
  std::string first = Rewrite(both);
  EXPECT_EQ(first, "<ImageBrush ImageSource=\"/Resources/rgba.png\" TileMode=\"Tile\" Viewport=\"0,0,1.000000,1.000000\"/>");
}

}  // namespace
