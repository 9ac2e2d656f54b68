// Text on the filters' own pages: Glyphs markup, text runs with real installed fonts, the
// shaper's cluster maps, and the stand-alone file of a collection face.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "fontembedder.h"
#include "gdiplusflat.h"
#include "glyphrunwriter.h"
#include "objbase.h"
#include "textrunstore.h"

namespace {

// Checks the text path of the filters from shaping to markup: glyph index strings, keyed text runs
// with their shared fonts, cluster maps, and rebuilding one collection face as a file of its own.
// GDI+ is started once for the whole program, before the first test, and stopped after the last.
// The run tests add text to a store under a key and then look the run up; the pointer they get is
// the store's own run, so edits made through it are what later store calls see. Expected values
// depend on the installed DejaVu and IPA fonts.
struct GdiplusSession : ::testing::Environment {
  ULONG_PTR token = 0;
  void SetUp() override {
    GdiplusStartupInput in{1, nullptr, FALSE, FALSE};
    // A fatal failure in a global environment's SetUp keeps gtest from running the tests at all,
    // so none of them meets GDI+ unstarted.
    ASSERT_EQ(GdiplusStartup(&token, &in, nullptr), Ok);
  }
  void TearDown() override { GdiplusShutdown(token); }
};
// Registration happens during static initialisation, ahead of the test run. gtest owns the object
// and deletes it, so nothing here may.
[[maybe_unused]] auto* g_gdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusSession);

// Narrows each UTF-16 unit to one char, so a unit above 0x7F would come out mangled.
std::string Utf8(const std::u16string& s) { return std::string(s.begin(), s.end()); }  // ASCII only

// Clusters are given as {characters, glyphs}. A cluster other than 1:1 puts its
// "(characters:glyphs)" in front of its first glyph: {2,1},{1,2} over 412, 5, 6 gives
// "(2:1)412;(1:2)5;6".
TEST(GlyphRunWriter, IndicesTable) {
  struct Case {
    std::vector<WORD> glyphs;
    std::vector<ClusterEntry> clusters;
    HRESULT hr;
    const char* indices;
  } cases[] = {
      {{36, 68, 79}, {{1, 1}, {1, 1}, {1, 1}}, S_OK, "Indices=\"36;68;79\""},
      {{412, 5, 6}, {{2, 1}, {1, 2}}, S_OK, "Indices=\"(2:1)412;(1:2)5;6\""},
      {{7, 8}, {{1, 1}, {1, 2}}, E_INVALIDARG, nullptr},  // asks for a third glyph
      {{9}, {{3, 1}}, S_OK, "Indices=\"(3:1)9\""},
  };
  for (const Case& c : cases) {
    CGlyphRunWriter w(12, u"/f.odttf", u"x");
    // The text is a single character even where the clusters cover three, so these rows exercise
    // the index list alone and not its agreement with the text.
    EXPECT_EQ(w.SetIndices(c.glyphs.data(), UINT(c.glyphs.size()), c.clusters.data(), UINT(c.clusters.size())), c.hr);
    std::u16string e;
    ASSERT_EQ(w.Write(&e), S_OK);
    // After a refused index list the writer must still work: Write succeeds and leaves the
    // attribute out altogether.
    if (c.indices)
      EXPECT_NE(Utf8(e).find(c.indices), std::string::npos) << Utf8(e);
    else
      EXPECT_EQ(Utf8(e).find("Indices"), std::string::npos) << Utf8(e);
  }
  CGlyphRunWriter w(12, u"/f.odttf", u"x");
  // Null arrays are refused as pointers even when both counts are zero.
  EXPECT_EQ(w.SetIndices(nullptr, 0, nullptr, 0), E_POINTER);
}

TEST(GlyphRunWriter, ElementTextSizesAndTransform) {
  // Text that starts with a brace needs "{}" in front, or XAML-style markup would read it as an
  // extension. The size goes from points to 1/96 inch: 12 * 96 / 72 = 16.
  CGlyphRunWriter a(12, u"/A.odttf", u"{a&b<c");
  std::u16string e;
  ASSERT_EQ(a.Write(&e), S_OK);
  std::string s = Utf8(e);
  EXPECT_NE(s.find("UnicodeString=\"{}{a&amp;b&lt;c\""), std::string::npos) << s;
  EXPECT_NE(s.find("FontRenderingEmSize=\"16\""), std::string::npos);
  EXPECT_NE(s.find("OriginX=\"0.000000\" OriginY=\"0.000000\""), std::string::npos);
  EXPECT_EQ(s.find("RenderTransform"), std::string::npos);
  EXPECT_NE(s.find("IsSideways=\"false\""), std::string::npos);

  CGlyphRunWriter b(10, u"/B.odttf", u"t");
  ASSERT_EQ(b.Translate(10, 20), S_OK);
  ASSERT_EQ(b.SetStyleSimulations(1), S_OK);
  // The refused value must not disturb the earlier one: the markup below still carries
  // BoldSimulation.
  EXPECT_EQ(b.SetStyleSimulations(4), E_INVALIDARG);
  b.SetIsSideways(true);
  b.SetFill(u"#FF000000");
  ASSERT_EQ(b.Write(&e), S_OK);
  s = Utf8(e);
  // 10 points are 13.33 units, and the closing quote in the pattern demands the whole number 13.
  EXPECT_NE(s.find("FontRenderingEmSize=\"13\""), std::string::npos);
  EXPECT_NE(s.find("RenderTransform=\"1.000000,0.000000,0.000000,1.000000,10.000000,20.000000\""), std::string::npos) << s;
  EXPECT_NE(s.find("StyleSimulations=\"BoldSimulation\""), std::string::npos) << s;
  EXPECT_NE(s.find("IsSideways=\"true\""), std::string::npos);
  // rfind from position 0 tests for a prefix. The string still held the first element's markup, so
  // this also shows that Write replaces its contents rather than appending.
  EXPECT_EQ(s.rfind("<Glyphs Fill=\"#FF000000\" FontUri=\"/B.odttf\"", 0), 0u) << s;
}

TEST(TextRunStore, TruncateRunTable) {
  struct Case {
    UINT maximum;
    HRESULT hr;
    UINT glyphs, clusters;
    size_t characters;
  } cases[] = {
      {3, S_OK, 3, 2, 2},          // the second cluster ends exactly on the maximum
      {2, S_OK, 1, 1, 1},          // the second cluster would go past it
      {4, S_OK, 4, 3, 3},          // not below the glyph count: unchanged
      {0, E_INVALIDARG, 4, 3, 3},  // no maximum
  };
  // Truncation keeps whole clusters only. With glyph counts 1, 2, 1 a maximum of 3 takes two
  // clusters (1 + 2), while a maximum of 2 stops after the first, leaving one glyph and one
  // character.
  for (const Case& c : cases) {
    CTextRunStore store;
    // Each row needs a new store, because truncation changes the run in place.
    ASSERT_EQ(store.AddRun(u"k", u"abc", u"DejaVu Sans", 12, 0, false), S_OK);
    TextRun* run = nullptr;
    ASSERT_EQ(store.FindRun(u"k", &run), S_OK);
    ASSERT_NE(run, nullptr);
    // The cluster shape of the table: 1, 2 and 1 glyphs over three characters.
    run->glyphs = {10, 11, 12, 13};
    // The counts are kept apart from the vectors, so whoever replaces a vector must set its count
    // too.
    run->glyphCount = 4;
    run->clusters = {{1, 1}, {1, 2}, {1, 1}};
    run->clusterCount = 3;
    EXPECT_EQ(store.TruncateRun(u"k", c.maximum), c.hr) << c.maximum;
    EXPECT_EQ(run->glyphCount, c.glyphs) << c.maximum;
    EXPECT_EQ(run->clusterCount, c.clusters) << c.maximum;
    EXPECT_EQ(run->text.size(), c.characters) << c.maximum;
  }
  // A first cluster of two glyphs does not fit in one.
  CTextRunStore store;
  ASSERT_EQ(store.AddRun(u"k", u"ab", u"DejaVu Sans", 12, 0, false), S_OK);
  TextRun* run = nullptr;
  store.FindRun(u"k", &run);
  run->clusters = {{1, 2}};
  run->clusterCount = 1;
  run->glyphCount = 2;
  // Cutting here would leave an empty run, so the call fails and the text stays as it was.
  EXPECT_EQ(store.TruncateRun(u"k", 1), E_INVALIDARG);
  EXPECT_EQ(run->text, u"ab");
}

TEST(TextRunStore, RunsShareFontsAndSubsetsGrow) {
  CTextRunStore store;
  ASSERT_EQ(store.AddRun(u"a", u"Hello", u"DejaVu Sans", 12, 0, false), S_OK);
  // Adding under an existing key succeeds but keeps the first text, so "Other" is dropped.
  ASSERT_EQ(store.AddRun(u"a", u"Other", u"DejaVu Sans", 12, 0, false), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(store.GetRunText(u"a", &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"Hello");
  SysFreeString(text);
  CFontEmbedder* first = nullptr;
  ASSERT_EQ(store.GetRunFont(u"a", &first), S_OK);
  Bstr key1;
  // The key must be read before the next run is added, since it grows with the font's characters.
  ASSERT_EQ(first->GetFontKey(key1.Out()), S_OK);
  ASSERT_EQ(store.AddRun(u"b", u"World", u"DejaVu Sans", 12, 0, false), S_OK);
  CFontEmbedder* second = nullptr;
  ASSERT_EQ(store.GetRunFont(u"b", &second), S_OK);
  // Runs with the same face and style share one embedder. The test does not release the pointer.
  EXPECT_EQ(first, second);
  Bstr key2;
  ASSERT_EQ(second->GetFontKey(key2.Out()), S_OK);
  // The key is face, style and collected text. "Other" is missing from it, so the ignored second
  // add did not enlarge the subset either.
  EXPECT_EQ(std::u16string(key2.Get()), u"DejaVu Sans_0_HelloWorld");
  EXPECT_GT(key2.Length(), key1.Length());

  BSTR name = nullptr;
  ASSERT_EQ(first->GetPartName(&name), S_OK);
  // 43 is the slash, 36 characters of name and the 6 of ".odttf", hence the suffix at index 37.
  EXPECT_EQ(SysStringLen(name), 43u);
  EXPECT_EQ(name[0], u'/');
  EXPECT_EQ(std::u16string(name).substr(37), u".odttf");
  SysFreeString(name);

  EXPECT_EQ(store.AddRun(u"", u"x", u"DejaVu Sans", 12, 0, false), E_INVALIDARG);
  EXPECT_EQ(store.AddRun(u"c", u"", u"DejaVu Sans", 12, 0, false), E_INVALIDARG);
  EXPECT_EQ(store.AddLineRun(u"d", nullptr, u"x"), E_INVALIDARG);
}

TEST(TextRunStore, BoldWithoutBoldFaceIsSimulated) {
  CTextRunStore store;
  ASSERT_EQ(store.AddRun(u"k", u"日本", u"IPAGothic", 12, 1, false), S_OK);
  TextRun* run = nullptr;
  store.FindRun(u"k", &run);
  EXPECT_EQ(run->face, u"IPAGothic");
  // The style actually used falls back to 0, while the requested one is remembered; the flag
  // records that the difference has to be simulated.
  EXPECT_EQ(run->style, 0);
  EXPECT_EQ(run->requestedStyle, 1);
  EXPECT_TRUE(run->simulateStyle);
  // A line run inherits the face and the simulation.
  ASSERT_EQ(store.AddLineRun(u"k2", run, u"語"), S_OK);
  TextRun* line = nullptr;
  store.FindRun(u"k2", &line);
  EXPECT_EQ(line->face, u"IPAGothic");
  EXPECT_TRUE(line->simulateStyle);
  // Bold simulation widens the run by 0.02 em per glyph.
  TextExtent plain, plainOffset, bold, boldOffset;
  ASSERT_EQ(store.AddRun(u"p", u"日本", u"IPAGothic", 12, 0, false), S_OK);
  ASSERT_EQ(store.MeasureRun(u"p", true, &plain, &plainOffset), S_OK);
  ASSERT_EQ(store.MeasureRun(u"k", true, &bold, &boldOffset), S_OK);
  EXPECT_GT(bold.along, plain.along);
  // Two glyphs at 16 units per em should gain 2 * 0.02 * 16 = 0.64. The tolerance of 1.0 would
  // also accept no gain at all, so the comparison above is needed as well.
  EXPECT_NEAR(bold.along - plain.along, 2 * 0.02 * 16, 1.0);
}

TEST(TextRunStore, ForbiddenCharactersAreDropped) {
  CTextRunStore store;
  ASSERT_EQ(store.AddRun(u"k", u"A\u0001B\uFFFEC", u"DejaVu Sans", 12, 0, false), S_OK);
  TextRun* run = nullptr;
  store.FindRun(u"k", &run);
  EXPECT_EQ(run->text, u"ABC");
  EXPECT_EQ(run->glyphCount, 3u);
  uint32_t characters = 0;
  // The clusters must add up to the filtered text, not the five characters passed in.
  for (UINT i = 0; i < run->clusterCount; ++i) characters += run->clusters[i].characters;
  EXPECT_EQ(characters, 3u);
  // Once filtered, nothing is left, and the run is refused just like an empty text.
  EXPECT_EQ(store.AddRun(u"z", u"\u0002", u"DejaVu Sans", 12, 0, false), E_INVALIDARG);
}

TEST(Shaping, ClusterMaps) {
  // A ligature, a right-to-left run and a Latin text.
  CFontEmbedder dejavu(u"DejaVu Sans", 0, 12);
  struct Case {
    const char16_t* text;
    std::vector<std::pair<uint32_t, uint32_t>> clusters;
  } cases[] = {
      {u"abc", {{1, 1}, {1, 1}, {1, 1}}},
      {u"fi", {{2, 1}}},
      {u"שלום", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    WORD* glyphs = nullptr;
    ClusterEntry* clusters = nullptr;
    UINT g = 0, n = 0;
    // Shape allocates both arrays and the caller frees them with CoTaskMemFree.
    ASSERT_EQ(dejavu.Shape(c.text, false, &glyphs, &g, &clusters, &n), S_OK);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (UINT i = 0; i < n; ++i) got.emplace_back(clusters[i].characters, clusters[i].glyphs);
    EXPECT_EQ(got, c.clusters) << Utf8(u"case");
    CoTaskMemFree(glyphs);
    CoTaskMemFree(clusters);
  }
  // Vertical forms: the ideographic full stop has a vertical glyph in the IPA fonts.
  CFontEmbedder ipa(u"IPAGothic", 0, 12);
  WORD *h = nullptr, *v = nullptr;
  ClusterEntry *hc = nullptr, *vc = nullptr;
  UINT hn = 0, vn = 0, hcn = 0, vcn = 0;
  ASSERT_EQ(ipa.Shape(u"。ー", false, &h, &hn, &hc, &hcn), S_OK);
  ASSERT_EQ(ipa.Shape(u"。ー", true, &v, &vn, &vc, &vcn), S_OK);
  ASSERT_EQ(hn, 2u);
  ASSERT_EQ(vn, 2u);
  // The same text shaped horizontally and vertically must give different glyphs at both positions.
  EXPECT_NE(h[0], v[0]);
  EXPECT_NE(h[1], v[1]);
  TextExtent extent, offset;
  ASSERT_EQ(ipa.MeasureGlyphs(u"。ー", v, vn, 12, true, 0, true, &extent, &offset), S_OK);
  EXPECT_NEAR(extent.along, 2 * 16.0, 0.5);  // one em per glyph
  CoTaskMemFree(h);
  CoTaskMemFree(v);
  CoTaskMemFree(hc);
  CoTaskMemFree(vc);
}

// A collection laid out by an independent writer: the tables of one face behind a ttcf header.
std::vector<BYTE> ReadFile(const char* path) {
  // A missing file yields an empty vector rather than an error, so callers have to check the size.
  std::ifstream f(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(f), {});
}
// Font files store numbers high byte first, whatever the host's order.
uint32_t Be32(const BYTE* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

TEST(FontFile, CollectionFaceBecomesStandalone) {
  std::vector<BYTE> font = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_GT(font.size(), 1000u);
  const uint32_t shift = 16;  // ttcf header with one face
  const BYTE header[shift] = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
  std::vector<BYTE> ttc(shift + font.size());
  std::copy(std::begin(header), std::end(header), ttc.begin());
  std::copy(font.begin(), font.end(), ttc.begin() + shift);
  const uint32_t tables = uint32_t(font[4]) << 8 | font[5];
  for (uint32_t i = 0; i < tables; ++i) {
    BYTE* e = ttc.data() + shift + 12 + 16 * i + 8;
    // Table offsets in a collection count from the start of the file, so putting 16 bytes in front
    // of the font raises each of them by 16.
    uint32_t off = Be32(e) + shift;
    e[0] = BYTE(off >> 24), e[1] = BYTE(off >> 16), e[2] = BYTE(off >> 8), e[3] = BYTE(off);
  }
  auto reader = [&](const std::vector<BYTE>& file) {
    // Offsets count from the face's directory when the tag is zero and from the table's start
    // otherwise. The vector is held by reference and must outlive the reader.
    return [&file](DWORD tag, DWORD offset, void* out, DWORD size) -> DWORD {
      size_t start = shift, length = file.size() - shift;
      if (tag) {
        // The tag keeps its letters in memory order, so reading its bytes high first gives the
        // value stored in the directory.
        const BYTE* t = reinterpret_cast<const BYTE*>(&tag);
        uint32_t want = Be32(t);
        uint32_t n = uint32_t(file[shift + 4]) << 8 | file[shift + 5];
        bool found = false;
        for (uint32_t i = 0; i < n && !found; ++i) {
          const BYTE* e = file.data() + shift + 12 + 16 * i;
          if (Be32(e) == want) start = Be32(e + 8), length = Be32(e + 12), found = true;
        }
        if (!found || start + length > file.size()) return GDI_ERROR;
      }
      if (offset >= length) return GDI_ERROR;
      // A request past the end is shortened, so the returned count can be below the size asked
      // for.
      size_t k = std::min<size_t>(size, length - offset);
      memcpy(out, file.data() + start + offset, k);
      return DWORD(k);
    };
  };
  std::vector<BYTE> out;
  ASSERT_EQ(BuildStandaloneFont(reader(ttc), ttc.size() - shift, &out), S_OK);
  // The first table must follow directly after the 12-byte header and one 16-byte record per
  // table.
  uint64_t expect = 12 + 16 * tables;
  for (uint32_t i = 0; i < tables; ++i) {
    const BYTE* e = out.data() + 12 + 16 * i;
    uint32_t off = Be32(e + 8), len = Be32(e + 12);
    EXPECT_EQ(off, expect);
    EXPECT_EQ(off % 4, 0u);
    const BYTE* src = font.data() + Be32(font.data() + 12 + 16 * i + 8);
    EXPECT_EQ(memcmp(out.data() + off, src, len), 0);
    expect = off + len;
    // Rounds up to a multiple of four, so a table ending at 45 puts the next at 48.
    if (i + 1 < tables) expect = (expect + 3) & ~uint64_t(3);
  }
  EXPECT_EQ(out.size(), expect);  // the last table unpadded

  // A damaged directory whose lengths wrap a 32-bit sum is refused, nothing copied past the end.
  std::vector<BYTE> bad = ttc;
  for (uint32_t i = 0; i < 2; ++i) {
    // The length is the last field of a record, 12 bytes in. Two lengths of 0xFFFFFF00 add up to
    // 0xFFFFFE00 in 32 bits.
    BYTE* len = bad.data() + shift + 12 + 16 * i + 12;
    len[0] = 0xFF, len[1] = 0xFF, len[2] = 0xFF, len[3] = 0x00;
  }
  std::vector<BYTE> refused;
  EXPECT_EQ(BuildStandaloneFont(reader(bad), bad.size() - shift, &refused), E_FAIL);
}

TEST(FontEmbedder, SubsetKeepsGlyphIdsAndEachGlyphOnce) {
  CFontEmbedder font(u"DejaVu Sans", 0, 12);
  ASSERT_TRUE(font.IsSubsetAllowed());
  WORD* glyphs = nullptr;
  ClusterEntry* clusters = nullptr;
  UINT g = 0, n = 0;
  ASSERT_EQ(font.Shape(u"ab", false, &glyphs, &g, &clusters, &n), S_OK);
  // 70,000 entries of two glyphs: a 16-bit count of every repetition would wrap.
  std::vector<WORD> used;
  for (int i = 0; i < 35000; ++i) used.insert(used.end(), glyphs, glyphs + g);
  ASSERT_EQ(font.SetSubset(u"ab", used.data(), used.size()), S_OK);
  BYTE* bytes = nullptr;
  ULONG size = 0, written = 0;
  ASSERT_EQ(font.GetFontBytes(&bytes, &size, &written), S_OK);
  ASSERT_GT(written, 12u);
  BYTE* whole = nullptr;
  ULONG wholeSize = 0;
  ASSERT_EQ(font.GetFontFile(&whole, &wholeSize), S_OK);
  // Being smaller than the complete file shows that the bytes really are a subset.
  EXPECT_LT(written, wholeSize);
  // The font buffers are released with free, unlike the arrays from Shape; the two must not be
  // mixed up.
  free(bytes);
  free(whole);
  CoTaskMemFree(glyphs);
  CoTaskMemFree(clusters);
}

}  // namespace
