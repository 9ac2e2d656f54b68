// Shaping and placing over HarfBuzz, font properties, OpenType script and language tags and
// single-glyph substitution by feature.
#include "uniscribe_internal.h"

#include <hb-ot.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>

namespace qxvusp {

// Turns UTF-16 runs into glyphs and positions with HarfBuzz, and answers questions about the
// font's OpenType tables. The functions that take a DC first go through GetCache, which ties the
// caller's SCRIPT_CACHE to the DC's current font. ScriptShape leaves its glyphs and positions in
// that cache, and ScriptPlace reuses them when given the same glyphs, so shaping should come
// before placing on the same cache. HarfBuzz works in font units here, and ToLogical turns them
// into the caller's units. ScriptFreeCache ends the cache's life.
int Cache::ToLogical(double units, bool advance) const {
  // Rounding to whole pixels comes first, and simulated bold widens an advance by one pixel. For
  // example, 1139 units at upem 2048, ppem 16 and hscale 1 make 8.9, so 9 pixels, or 10 when
  // emboldened; with xToLogical 1.5 the latter gives 15.
  double px = std::lround(units * font.ppem * font.hscale / face->upem) + (advance && font.simulateBold ? 1 : 0);
  return int(std::lround(px * font.xToLogical));
}

namespace {

// Swaps between OpenType tags as Uniscribe holds them (first letter in the low byte) and as
// HarfBuzz does (first letter in the high byte).
uint32_t Swap(uint32_t t) { return (t >> 24) | ((t >> 8) & 0xFF00) | ((t << 8) & 0xFF0000) | (t << 24); }
// Written in HarfBuzz's byte order, so a caller's tag must go through Swap before it is compared
// with this.
const hb_tag_t kDflt = HB_TAG('d', 'f', 'l', 't');

// The cache for the DC's font: made when missing, remade when the DC's font is another.
HRESULT GetCache(HDC dc, SCRIPT_CACHE* sc, Cache** out) {
  if (!sc) return E_INVALIDARG;
  auto* c = static_cast<Cache*>(*sc);
  // Without a DC an existing cache is used as it stands. E_PENDING tells the caller to repeat the
  // call with a DC, since there is no font to build a cache from.
  if (!dc) {
    if (!c) return E_PENDING;
    *out = c;
    return S_OK;
  }
  QxvDCFont f;
  if (!QxvGetDCFont(dc, &f)) return E_HANDLE;
  // Every field that changes the glyphs or the scaling has to take part in this test, or a stale
  // cache would serve the new font.
  if (c && c->font.path == f.path && c->font.index == f.index && c->font.ppem == f.ppem && c->font.hscale == f.hscale &&
      c->font.simulateBold == f.simulateBold && c->font.xToLogical == f.xToLogical) {
    *out = c;
    return S_OK;
  }
  auto face = qxvfonts::Open(f.path, f.index);
  if (!face) return E_FAIL;
  auto* n = new (std::nothrow) Cache();
  if (!n) return E_OUTOFMEMORY;
  n->font = f;
  n->face = face;
  // The HarfBuzz font is released in ~Cache, whose body runs before the shared face member is
  // dropped.
  n->hb = hb_font_create(face->hb);
  // A scale of upem makes HarfBuzz report advances and offsets in font units, which is what
  // ToLogical expects.
  hb_font_set_scale(n->hb, int(face->upem), int(face->upem));
  // The old cache goes only after the new one is complete, so a failure above leaves the caller's
  // cache intact. Its remembered glyphs go with it, so ScriptPlace cannot apply another font's
  // positions.
  delete c;
  *sc = n;
  *out = n;
  return S_OK;
}

bool FindScript(hb_face_t* face, hb_tag_t table, hb_tag_t script, unsigned* index) {
  return hb_ot_layout_table_find_script(face, table, script, index);
}

}  // namespace
}  // namespace qxvusp

using namespace qxvusp;

extern "C" {

// Shapes one item on its own and writes glyphs in the order HarfBuzz returns them, which is visual
// order for right-to-left text. visAttrs may be null; the other output arrays may not.
HRESULT ScriptShape(HDC dc, SCRIPT_CACHE* sc, const WCHAR* chars, int count, int maxGlyphs, SCRIPT_ANALYSIS* analysis,
                    WORD* glyphs, WORD* logClusters, SCRIPT_VISATTR* visAttrs, int* glyphCount) {
  if (!chars || count <= 0 || maxGlyphs < 1 || !analysis || !glyphs || !logClusters || !glyphCount) return E_INVALIDARG;
  Cache* c = nullptr;
  HRESULT hr = GetCache(dc, sc, &c);
  if (FAILED(hr)) return hr;
  // An index outside the script table is treated as 0, the undefined script.
  int script = analysis->eScript < kScriptCount ? analysis->eScript : 0;
  // A complex script the font has no character of cannot be shaped with it.
  if (script != 0 && kScripts[script].complex) {
    // One character with a real glyph is enough to go on. Otherwise HarfBuzz would return only
    // missing-character glyphs, whereas this error lets the caller try another font.
    bool any = false;
    hb_codepoint_t g;
    for (int i = 0; i < count && !any; i++) any = hb_font_get_nominal_glyph(c->hb, chars[i], &g) && g != 0;
    if (!any) return USP_E_SCRIPT_NOT_IN_FONT;
  }
  hb_buffer_t* buf = hb_buffer_create();
  // The item is the whole buffer, so cluster values are indexes into chars, counted in UTF-16
  // units.
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(chars), count, 0, count);
  hb_buffer_set_direction(buf, analysis->fRTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (script != 0) hb_buffer_set_script(buf, kScripts[script].hb);
  // This fills in only what is still unset, so the direction above is kept. For script 0 the
  // script is guessed from the text.
  hb_buffer_guess_segment_properties(buf);
  std::vector<hb_feature_t> features;
  // Value 0 switches these two features off; ligatures the font makes through other features
  // remain.
  if (analysis->s.fInhibitLigate)
    for (hb_tag_t t : {HB_TAG('l', 'i', 'g', 'a'), HB_TAG('c', 'l', 'i', 'g')})
      features.push_back({t, 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
  hb_shape(c->hb, buf, features.data(), unsigned(features.size()));
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  // The check comes before any output is written, so the caller can retry with larger arrays.
  if (int(n) > maxGlyphs) {
    hb_buffer_destroy(buf);
    return E_OUTOFMEMORY;
  }
  // First glyph (in array order) of every cluster; each character points at its cluster's.
  std::map<unsigned, int> firstGlyph;
  for (unsigned i = 0; i < n; i++) {
    auto it = firstGlyph.find(info[i].cluster);
    if (it == firstGlyph.end() || int(i) < it->second) firstGlyph[info[i].cluster] = int(i);
  }
  for (int ch = 0; ch < count; ch++) {
    // A character inside a cluster has no entry of its own, so the search takes the last cluster
    // starting at or before it. If a ligature covers characters 0 to 2 and the next cluster starts
    // at 3, character 1 finds 3, steps back to 0 and gets the ligature's glyph.
    auto it = firstGlyph.upper_bound(unsigned(ch));
    if (it != firstGlyph.begin()) --it;
    logClusters[ch] = WORD(it->second);
  }
  // The positions are copied because pos belongs to the buffer, which is destroyed below.
  c->lastGlyphs.assign(n, 0);
  c->lastPositions.assign(pos, pos + n);
  for (unsigned i = 0; i < n; i++) {
    glyphs[i] = WORD(info[i].codepoint);
    c->lastGlyphs[i] = glyphs[i];
    if (visAttrs) {
      SCRIPT_VISATTR v{};
      bool start = firstGlyph[info[i].cluster] == int(i);
      v.fClusterStart = start;
      v.fDiacritic = hb_ot_layout_get_glyph_class(c->face->hb, info[i].codepoint) == HB_OT_LAYOUT_GLYPH_CLASS_MARK;
      v.fZeroWidth = pos[i].x_advance == 0;
      unsigned cl = info[i].cluster;
      // Extra width may go only to the first glyph of a cluster, and a cluster that begins with a
      // space is marked as blank.
      v.uJustification = !start ? SCRIPT_JUSTIFY_NONE : (cl < unsigned(count) && chars[cl] == u' ') ? SCRIPT_JUSTIFY_BLANK
                                                                                                     : SCRIPT_JUSTIFY_CHARACTER;
      visAttrs[i] = v;
    }
  }
  *glyphCount = int(n);
  hb_buffer_destroy(buf);
  return S_OK;
}

HRESULT ScriptPlace(HDC dc, SCRIPT_CACHE* sc, const WORD* glyphs, int count, const SCRIPT_VISATTR* visAttrs,
                    SCRIPT_ANALYSIS* analysis, int* advances, GOFFSET* offsets, ABC* abc) {
  if (!glyphs || count <= 0 || !analysis || !advances || !offsets) return E_INVALIDARG;
  Cache* c = nullptr;
  HRESULT hr = GetCache(dc, sc, &c);
  if (FAILED(hr)) return hr;
  // Remembered positions apply only if the count and every glyph match the last shaping. Any other
  // list falls back to plain advances with zero offsets, without kerning or mark placement.
  bool shaped = int(c->lastGlyphs.size()) == count && std::equal(glyphs, glyphs + count, c->lastGlyphs.begin());
  int total = 0;
  for (int i = 0; i < count; i++) {
    double adv, dx = 0, dy = 0;
    if (shaped) {
      adv = c->lastPositions[size_t(i)].x_advance;
      dx = c->lastPositions[size_t(i)].x_offset;
      dy = c->lastPositions[size_t(i)].y_offset;
    } else {
      adv = hb_font_get_glyph_h_advance(c->hb, glyphs[i]);
    }
    // A zero advance stays zero; ToLogical would otherwise add the simulated bold pixel to a
    // combining mark.
    advances[i] = adv == 0 ? 0 : c->ToLogical(adv, true);
    offsets[i] = {c->ToLogical(dx, false), c->ToLogical(dy, false)};
    total += advances[i];
  }
  if (abc) {
    // A from the first glyph's left bearing, C from the last glyph's right bearing.
    hb_glyph_extents_t e0{}, e1{};
    hb_font_get_glyph_extents(c->hb, glyphs[0], &e0);
    hb_font_get_glyph_extents(c->hb, glyphs[count - 1], &e1);
    int a = c->ToLogical(e0.x_bearing, false);
    int lastRight = c->ToLogical(e1.x_bearing + e1.width, false);
    // With advances 10 and 10, a left bearing of 1 and a last right edge at 9, C is 1 and B is 20
    // - 1 - 1 = 18, so A + B + C equals the total advance.
    int cc = advances[count - 1] - lastRight;
    abc->abcA = a;
    abc->abcC = cc;
    abc->abcB = UINT(total - a - cc);
  }
  (void)visAttrs;
  return S_OK;
}

// The caller must set cBytes to the structure's size beforehand.
HRESULT ScriptGetFontProperties(HDC dc, SCRIPT_CACHE* sc, SCRIPT_FONTPROPERTIES* properties) {
  if (!properties || properties->cBytes != int(sizeof(SCRIPT_FONTPROPERTIES))) return E_INVALIDARG;
  Cache* c = nullptr;
  HRESULT hr = GetCache(dc, sc, &c);
  if (FAILED(hr)) return hr;
  hb_codepoint_t blank = 0, kashida = 0;
  hb_font_get_nominal_glyph(c->hb, u' ', &blank);
  bool hasKashida = hb_font_get_nominal_glyph(c->hb, 0x0640, &kashida) && kashida;
  properties->wgBlank = WORD(blank);
  properties->wgDefault = 0;  // the missing-character glyph
  properties->wgInvalid = 0;
  // 0xFFFF reports that the font has no kashida glyph, and the width is then 0.
  properties->wgKashida = hasKashida ? WORD(kashida) : 0xFFFF;
  properties->iKashidaWidth = hasKashida ? c->ToLogical(hb_font_get_glyph_h_advance(c->hb, kashida), true) : 0;
  return S_OK;
}

HRESULT ScriptGetFontScriptTags(HDC dc, SCRIPT_CACHE* sc, SCRIPT_ANALYSIS* analysis, int maxTags,
                                OPENTYPE_TAG* scriptTags, int* tagCount) {
  if (maxTags <= 0 || !scriptTags || !tagCount) return E_INVALIDARG;
  Cache* c = nullptr;
  HRESULT hr = GetCache(dc, sc, &c);
  if (FAILED(hr)) return hr;
  std::vector<hb_tag_t> tags;
  for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    // With no output array HarfBuzz just returns the number of tags, which sizes the vector for
    // the second call.
    unsigned total = hb_ot_layout_table_get_script_tags(c->face->hb, table, 0, nullptr, nullptr);
    std::vector<hb_tag_t> t(total);
    hb_ot_layout_table_get_script_tags(c->face->hb, table, 0, &total, t.data());
    for (hb_tag_t x : t)
      if (std::find(tags.begin(), tags.end(), x) == tags.end()) tags.push_back(x);
  }
  *tagCount = int(tags.size());
  // The count is already stored, so a caller whose array is too small learns the size it needs.
  if (int(tags.size()) > maxTags) return E_OUTOFMEMORY;
  for (size_t i = 0; i < tags.size(); i++) scriptTags[i] = Swap(tags[i]);
  (void)analysis;
  return S_OK;
}

HRESULT ScriptGetFontLanguageTags(HDC dc, SCRIPT_CACHE* sc, SCRIPT_ANALYSIS* analysis, OPENTYPE_TAG scriptTag,
                                  int maxTags, OPENTYPE_TAG* languageTags, int* tagCount) {
  if (maxTags <= 0 || !languageTags || !tagCount || scriptTag == 0) return E_INVALIDARG;
  Cache* c = nullptr;
  HRESULT hr = GetCache(dc, sc, &c);
  if (FAILED(hr)) return hr;
  std::vector<hb_tag_t> tags;
  for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    unsigned si;
    // A table without the script adds nothing; if both lack it, the result is S_OK with no tags.
    if (!FindScript(c->face->hb, table, Swap(scriptTag), &si)) continue;
    // The script's default language system is named "dflt".
    if (std::find(tags.begin(), tags.end(), kDflt) == tags.end()) tags.push_back(kDflt);
    unsigned total = hb_ot_layout_script_get_language_tags(c->face->hb, table, si, 0, nullptr, nullptr);
    std::vector<hb_tag_t> t(total);
    hb_ot_layout_script_get_language_tags(c->face->hb, table, si, 0, &total, t.data());
    for (hb_tag_t x : t)
      if (std::find(tags.begin(), tags.end(), x) == tags.end()) tags.push_back(x);
  }
  *tagCount = int(tags.size());
  if (int(tags.size()) > maxTags) return E_OUTOFMEMORY;
  for (size_t i = 0; i < tags.size(); i++) languageTags[i] = Swap(tags[i]);
  (void)analysis;
  return S_OK;
}

// Looks for a substitute through script, language and feature in turn. Whenever a step finds
// nothing, the call still succeeds and outGlyph holds the input glyph.
HRESULT ScriptSubstituteSingleGlyph(HDC dc, SCRIPT_CACHE* sc, SCRIPT_ANALYSIS* analysis, OPENTYPE_TAG scriptTag,
                                    OPENTYPE_TAG languageTag, OPENTYPE_TAG featureTag, LONG parameter, WORD glyph,
                                    WORD* outGlyph) {
  if (!outGlyph || scriptTag == 0 || languageTag == 0 || featureTag == 0) return E_INVALIDARG;
  Cache* c = nullptr;
  HRESULT hr = GetCache(dc, sc, &c);
  if (FAILED(hr)) return hr;
  *outGlyph = glyph;
  if (parameter <= 0) return S_OK;  // 0 turns the feature off
  hb_face_t* face = c->face->hb;
  unsigned si;
  if (!FindScript(face, HB_OT_TAG_GSUB, Swap(scriptTag), &si)) return S_OK;
  unsigned li = HB_OT_LAYOUT_DEFAULT_LANGUAGE_INDEX;
  hb_tag_t lang = Swap(languageTag);
  if (lang != kDflt) {
    unsigned found;
    // A language the script does not list keeps the default language system.
    if (hb_ot_layout_script_select_language(face, HB_OT_TAG_GSUB, si, 1, &lang, &found)) li = found;
  }
  unsigned fi;
  if (!hb_ot_layout_language_find_feature(face, HB_OT_TAG_GSUB, si, li, Swap(featureTag), &fi)) return S_OK;
  unsigned lookupCount = hb_ot_layout_feature_get_lookups(face, HB_OT_TAG_GSUB, fi, 0, nullptr, nullptr);
  std::vector<unsigned> lookups(lookupCount);
  hb_ot_layout_feature_get_lookups(face, HB_OT_TAG_GSUB, fi, 0, &lookupCount, lookups.data());
  // Lookups are tried in the feature's order, and the first one that offers a substitute ends the
  // search.
  for (unsigned l : lookups) {
    hb_codepoint_t alts[32];
    unsigned n = 32;
    hb_ot_layout_lookup_get_glyph_alternates(face, l, glyph, 0, &n, alts);
    if (n > 0) {
      // parameter counts from 1: with two alternates, 2 picks the second and 3 falls back to the
      // first.
      unsigned pick = unsigned(parameter - 1) < n ? unsigned(parameter - 1) : 0;
      *outGlyph = WORD(alts[pick]);
      return S_OK;
    }
    // Single substitutions: the lookup's closure over the one glyph adds its substitute.
    hb_set_t* set = hb_set_create();
    hb_set_add(set, glyph);
    hb_ot_layout_lookup_substitute_closure(face, l, set);
    // With the input removed, an empty set means that this lookup does not change the glyph.
    hb_set_del(set, glyph);
    unsigned k = 0;
    // The set runs in ascending glyph order. For {40, 57}, parameter 2 stores 40 and then 57,
    // while parameter 5 leaves 40.
    for (hb_codepoint_t g = HB_SET_VALUE_INVALID; hb_set_next(set, &g); k++)
      if (k == unsigned(parameter - 1) || k == 0) *outGlyph = WORD(g);
    bool found = !hb_set_is_empty(set);
    hb_set_destroy(set);
    if (found) return S_OK;
  }
  (void)analysis;
  return S_OK;
}

HRESULT ScriptFreeCache(SCRIPT_CACHE* sc) {
  if (!sc) return E_INVALIDARG;
  // The cast is needed for ~Cache to run. Deleting null does nothing, so an empty cache is
  // accepted, as is a second call after the pointer is cleared.
  delete static_cast<Cache*>(*sc);
  *sc = nullptr;
  return S_OK;
}

}  // extern "C"
