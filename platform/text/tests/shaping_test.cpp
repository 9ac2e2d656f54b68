// Itemising, shaping and placing: ligature clusters, right-to-left runs and their visual order,
// missing glyphs, nominal placement against the GDI widths, and vertical forms by feature.
#include "usp10.h"

#include <gtest/gtest.h>
#include <hb-ft.h>
#include <hb.h>

#include <vector>

#include "fontpackages.h"

// The fonts the text tests read: a missing one stops the run with its package named.
static ::testing::Environment* const kRequiredFonts =
    ::testing::AddGlobalTestEnvironment(new qxvtestfonts::RequiredFonts);

namespace {

// Owns a memory DC, the font selected into it and the script cache filled from them, so one cache
// never serves two fonts. It holds raw handles that its destructor releases, so pass it by
// reference, as ShapeText does.
struct Dc {
  explicit Dc(const char16_t* face, int height = -32) {
    dc = CreateCompatibleDC(nullptr);
    LOGFONTW lf{};
    // A negative height asks for an em of that many pixels, not a cell height; -32 gives 32 pixels
    // per em.
    lf.lfHeight = height;
    // The zeroed LOGFONTW supplies the terminator, so a face name may have at most 31 characters.
    for (int i = 0; face[i]; i++) lf.lfFaceName[i] = face[i];
    font = CreateFontIndirectW(&lf);
    SelectObject(dc, font);
  }
  ~Dc() {
    // The order matters: the cache goes while the DC still exists, and the stock font is selected
    // back because GDI does not delete a font that is still selected into a DC.
    ScriptFreeCache(&cache);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteDC(dc);
  }
  HDC dc;
  HFONT font;
  // Must start null: that is how the first Script call knows it has to build the cache.
  SCRIPT_CACHE cache = nullptr;
};

// The result of ShapeText. Clusters has one entry per character, giving the index of its glyph,
// while glyphs is cut to the count produced. Attrs keeps the full buffer length, so take the glyph
// count from glyphs.
struct Shaped {
  std::vector<SCRIPT_ITEM> items;
  std::vector<WORD> glyphs, clusters;
  std::vector<SCRIPT_VISATTR> attrs;
};

// Shapes a one-item text.
Shaped ShapeText(Dc& d, const std::u16string& text, HRESULT* result = nullptr) {
  Shaped s;
  // Room for one item per character plus the closing item that ScriptItemize appends; "fit" gets
  // four slots.
  s.items.resize(text.size() + 1);
  SCRIPT_CONTROL control{};
  SCRIPT_STATE state{};
  int n = 0;
  EXPECT_EQ(ScriptItemize(text.data(), int(text.size()), int(s.items.size()), &control, &state, s.items.data(), &n),
            S_OK);
  // The returned count leaves out the closing item, so this drops it and items.size() is the
  // number of real runs.
  s.items.resize(size_t(n));
  // Shaping can give more glyphs than characters, so the buffer is generous: three characters get
  // 22 slots.
  s.glyphs.resize(text.size() * 2 + 16);
  s.clusters.resize(text.size());
  s.attrs.resize(s.glyphs.size());
  int count = 0;
  // The whole text is shaped with the analysis of the first item alone, which is why the text must
  // form a single item.
  HRESULT hr = ScriptShape(d.dc, &d.cache, text.data(), int(text.size()), int(s.glyphs.size()), &s.items[0].a,
                           s.glyphs.data(), s.clusters.data(), s.attrs.data(), &count);
  // A caller that passes a result pointer judges the code itself; otherwise a failure is recorded
  // here and the function still returns.
  if (result) *result = hr;
  else EXPECT_EQ(hr, S_OK);
  s.glyphs.resize(size_t(count > 0 ? count : 0));
  return s;
}

// Reference must read the same file that the face name "DejaVu Sans" resolves to, since glyph ids
// can be compared only within one font.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// HarfBuzz's own answer for a text, shaped independently of the layer.
std::vector<unsigned> Reference(const char* path, const std::u16string& text, hb_direction_t dir) {
  hb_blob_t* blob = hb_blob_create_from_file(path);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0, int(text.size()));
  // The direction is set before the guess because guessing fills in only what is still unset, here
  // the script and the language.
  hb_buffer_set_direction(buf, dir);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font, buf, nullptr, 0);
  unsigned n;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  std::vector<unsigned> out;
  // After hb_shape the codepoint field holds a glyph id, no longer a character.
  for (unsigned i = 0; i < n; i++) out.push_back(info[i].codepoint);
  hb_buffer_destroy(buf);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return out;
}

TEST(ShapingTest, LigatureIsOneClusterOfTwoCharacters) {
  Dc d(u"DejaVu Sans");
  Shaped s = ShapeText(d, u"fit");
  ASSERT_EQ(s.items.size(), 1u);
  ASSERT_EQ(s.glyphs.size(), 2u);  // "fi" ligature, then "t"
  // Both f and i point at glyph 0, the ligature, and t at glyph 1.
  EXPECT_EQ(s.clusters, (std::vector<WORD>{0, 0, 1}));
  WORD lig;
  GetGlyphIndicesW(d.dc, u"\uFB01", 1, &lig, 0);
  EXPECT_EQ(s.glyphs[0], lig);
  EXPECT_TRUE(s.attrs[0].fClusterStart && s.attrs[1].fClusterStart);

  // Ligatures can be inhibited through the item's state.
  s.items[0].a.s.fInhibitLigate = 1;
  int count = 0;
  ASSERT_EQ(ScriptShape(d.dc, &d.cache, u"fit", 3, 16, &s.items[0].a, s.glyphs.data(), s.clusters.data(), nullptr,
                        &count),
            S_OK);
  // With ligatures off, f, i and t keep a glyph each, so the count rises from two to three.
  EXPECT_EQ(count, 3);
}

TEST(ShapingTest, RightToLeftRunComesInVisualOrderWithDecreasingClusters) {
  Dc d(u"DejaVu Sans");
  const std::u16string hebrew = u"\u05E9\u05DC\u05D5\u05DD";  // shalom
  Shaped s = ShapeText(d, hebrew);
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].a.fRTL, 1);
  EXPECT_EQ(s.items[0].a.s.uBidiLevel, 1);
  ASSERT_EQ(s.glyphs.size(), 4u);
  // Clusters stay in character order while glyphs run left to right on screen, so character 0 maps
  // to glyph 3 and character 3 to glyph 0.
  EXPECT_EQ(s.clusters, (std::vector<WORD>{3, 2, 1, 0}));
  WORD first;
  GetGlyphIndicesW(d.dc, hebrew.data(), 1, &first, 0);
  EXPECT_EQ(s.glyphs[3], first);  // the first character is shown rightmost

  // Arabic joins: the glyphs are the contextual forms HarfBuzz gives, in the same order.
  const std::u16string arabic = u"\u0633\u0644\u0627\u0645";
  Shaped a = ShapeText(d, arabic);
  // The direction is given explicitly so that HarfBuzz also returns visual order. The glyph count
  // comes from this reference because lam and alef can join into one glyph.
  std::vector<unsigned> ref = Reference(kDejaVu, arabic, HB_DIRECTION_RTL);
  ASSERT_EQ(a.glyphs.size(), ref.size());
  for (size_t i = 0; i < ref.size(); i++) EXPECT_EQ(a.glyphs[i], ref[i]);
  EXPECT_EQ(a.clusters.front(), WORD(a.glyphs.size() - 1));
}

TEST(ShapingTest, MixedDirectionsItemiseAndLayOutInVisualOrder) {
  const std::u16string text = u"abc \u05E9\u05DC\u05D5\u05DD def";
  SCRIPT_ITEM items[8];
  SCRIPT_CONTROL control{};
  SCRIPT_STATE state{};
  int n = 0;
  ASSERT_EQ(ScriptItemize(text.data(), int(text.size()), 8, &control, &state, items, &n), S_OK);
  // The runs are "abc " at 0, the Hebrew at 4 and " def" at 8. The closing item is not counted but
  // takes a fourth slot, so a buffer of three is too small.
  ASSERT_EQ(n, 3);
  EXPECT_EQ(items[1].iCharPos, 4);
  EXPECT_EQ(items[3].iCharPos, int(text.size()));  // the closing item
  // The table belongs to the library and is not freed here; an item's eScript is the index into
  // it.
  const SCRIPT_PROPERTIES** props = nullptr;
  int scripts = 0;
  ASSERT_EQ(ScriptGetProperties(&props, &scripts), S_OK);
  EXPECT_FALSE(props[items[0].a.eScript]->fComplex);
  EXPECT_TRUE(props[items[1].a.eScript]->fComplex);
  BYTE levels[3] = {0, 1, 0};
  int visual[3];
  ASSERT_EQ(ScriptLayout(3, levels, visual, nullptr), S_OK);
  // ScriptLayout maps screen positions to runs. One right-to-left run between two left-to-right
  // ones stays in the middle, whereas three runs at level 1 are reversed, so run 2 comes leftmost.
  EXPECT_EQ(visual[1], 1);
  BYTE rtl[3] = {1, 1, 1};
  ASSERT_EQ(ScriptLayout(3, rtl, visual, nullptr), S_OK);
  EXPECT_EQ(visual[0], 2);
  // Too small an item buffer asks for a larger one.
  EXPECT_EQ(ScriptItemize(text.data(), int(text.size()), 3, &control, &state, items, &n), E_OUTOFMEMORY);
  EXPECT_EQ(ScriptItemize(text.data(), 0, 8, &control, &state, items, &n), E_INVALIDARG);
}

TEST(ShapingTest, MissingCharactersShapeToTheDefaultGlyph) {
  Dc d(u"Liberation Sans");
  SCRIPT_FONTPROPERTIES fp{};
  // The size must be filled in before the call, which refuses a structure that is too small, as
  // the 8 below shows.
  fp.cBytes = sizeof(fp);
  ASSERT_EQ(ScriptGetFontProperties(d.dc, &d.cache, &fp), S_OK);
  Shaped s = ShapeText(d, u"a\uE123b");
  ASSERT_EQ(s.glyphs.size(), 3u);
  EXPECT_EQ(s.glyphs[1], fp.wgDefault);
  EXPECT_NE(s.glyphs[0], fp.wgDefault);
  fp.cBytes = 8;
  EXPECT_EQ(ScriptGetFontProperties(d.dc, &d.cache, &fp), E_INVALIDARG);
  SCRIPT_CACHE empty = nullptr;
  // The short size is reported even without a DC or cache, so it takes precedence over E_PENDING.
  EXPECT_EQ(ScriptGetFontProperties(nullptr, &empty, &fp), E_INVALIDARG);
  fp.cBytes = sizeof(fp);
  EXPECT_EQ(ScriptGetFontProperties(nullptr, &empty, &fp), E_PENDING);  // no DC and no cache
}

TEST(ShapingTest, NominalPlacementMatchesTheGdiWidths) {
  Dc d(u"Liberation Sans", -20);
  WORD glyphs[5];
  GetGlyphIndicesW(d.dc, u"Hello", 5, glyphs, 0);
  // A zeroed analysis and no visual attributes ask for plain placement, where the advances should
  // be the font's own widths.
  SCRIPT_ANALYSIS sa{};
  int adv[5];
  GOFFSET off[5];
  ABC abc;
  ASSERT_EQ(ScriptPlace(d.dc, &d.cache, glyphs, 5, nullptr, &sa, adv, off, &abc), S_OK);
  SIZE sz;
  GetTextExtentPoint32W(d.dc, u"Hello", 5, &sz);
  int total = 0;
  for (int a : adv) total += a;
  EXPECT_EQ(total, sz.cx);
  // A, B and C add up to the run's advance. abcB is unsigned, so it is cast to keep a negative A
  // or C from wrapping the sum.
  EXPECT_EQ(abc.abcA + int(abc.abcB) + abc.abcC, total);
  ABC first;
  GetCharABCWidthsI(d.dc, 0, 1, glyphs, &first);
  // The run's A is the left bearing of its first glyph, H; one pixel is allowed for rounding.
  EXPECT_NEAR(abc.abcA, first.abcA, 1);
}

TEST(ShapingTest, VerticalFormsReplaceGlyphsThroughTheFeature) {
  Dc d(u"IPAGothic");
  const std::u16string text = u"\u300C\u30FC\u3001\u300D";  // bracket, long vowel mark, comma, bracket
  Shaped s = ShapeText(d, text);
  ASSERT_EQ(s.glyphs.size(), 4u);
  std::vector<OPENTYPE_TAG> scripts(1);
  int count = 0;
  HRESULT hr;
  // The number of tags is unknown beforehand, so the buffer grows by one until the call stops
  // asking for more, and is then cut to the count.
  while ((hr = ScriptGetFontScriptTags(d.dc, &d.cache, nullptr, int(scripts.size()), scripts.data(), &count)) ==
         E_OUTOFMEMORY)
    scripts.resize(scripts.size() + 1);
  ASSERT_EQ(hr, S_OK);
  scripts.resize(size_t(count));
  // An OpenType tag is packed with its first letter in the lowest byte.
  const OPENTYPE_TAG kana = 'k' | ('a' << 8) | ('n' << 16) | ('a' << 24);
  ASSERT_NE(std::find(scripts.begin(), scripts.end(), kana), scripts.end());
  // Starts from the horizontal glyphs and is replaced in place, so a glyph changed under one
  // script and language is looked up again in its new form under the next.
  std::vector<WORD> vertical = s.glyphs;
  for (OPENTYPE_TAG script : scripts) {
    std::vector<OPENTYPE_TAG> langs(1);
    int nl = 0;
    while ((hr = ScriptGetFontLanguageTags(d.dc, &d.cache, nullptr, script, int(langs.size()), langs.data(), &nl)) ==
           E_OUTOFMEMORY)
      langs.resize(langs.size() + 1);
    ASSERT_EQ(hr, S_OK);
    for (int l = 0; l < nl; l++)
      for (WORD& g : vertical) {
        // The feature vrt2 is tried first and vert only if it changed nothing; the break leaves
        // just this inner loop, so a glyph takes one substitution per script and language.
        for (OPENTYPE_TAG feature : {OPENTYPE_TAG('v' | ('r' << 8) | ('t' << 16) | ('2' << 24)),
                                     OPENTYPE_TAG('v' | ('e' << 8) | ('r' << 16) | ('t' << 24))}) {
          // Preset to the input so that a glyph without a substitute compares equal and counts as
          // unchanged.
          WORD out = g;
          ASSERT_EQ(ScriptSubstituteSingleGlyph(d.dc, &d.cache, nullptr, script, langs[size_t(l)], feature, 1, g, &out),
                    S_OK);
          if (out != g) {
            g = out;
            break;
          }
        }
      }
  }
  // The vertical forms are those HarfBuzz applies for top-to-bottom text.
  std::vector<unsigned> ref = Reference("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", text, HB_DIRECTION_TTB);
  ASSERT_EQ(ref.size(), vertical.size());
  int changed = 0;
  for (size_t i = 0; i < ref.size(); i++) {
    EXPECT_EQ(vertical[i], ref[i]) << i;
    changed += vertical[i] != s.glyphs[i];
  }
  // Guards against a trivial match: both brackets, the long vowel mark and the comma must really
  // differ from their horizontal glyphs.
  EXPECT_EQ(changed, 4);
  WORD out;
  EXPECT_EQ(ScriptSubstituteSingleGlyph(d.dc, &d.cache, nullptr, 0, kana, kana, 1, 1, &out), E_INVALIDARG);
}

}  // namespace
