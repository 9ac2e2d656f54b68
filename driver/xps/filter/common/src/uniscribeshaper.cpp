/*
 * Shapes one text with Uniscribe and keeps its glyphs, advances, offsets and clusters in visual
 * order. Shape splits the text into items, orders them by bidi level and has ShapeAndPlace append
 * each run to shared arrays at m_glyphCount; BuildClusters then turns the run's cluster map into
 * character and glyph counts. For vertical text SubstituteVertical swaps glyphs between shaping
 * and placing. The getters answer kTextPending until a Shape call has run through to its end.
 */
#include "uniscribeshaper.h"

#include <cstring>

#include "objbase.h"

namespace {

// The first letter goes into the lowest byte: Tag('v', 'e', 'r', 't') is 0x74726576, which lies in
// little-endian memory as the letters v, e, r, t.
constexpr OPENTYPE_TAG Tag(char a, char b, char c, char d) {
  return OPENTYPE_TAG(uint8_t(a)) | OPENTYPE_TAG(uint8_t(b)) << 8 | OPENTYPE_TAG(uint8_t(c)) << 16 |
         OPENTYPE_TAG(uint8_t(d)) << 24;
}


// Fills tags by a call that answers E_OUTOFMEMORY while the buffer is too small.
template <class Call>
HRESULT GrowingTags(std::vector<OPENTYPE_TAG>& tags, Call call) {
  // The buffer starts with one tag and gains one per refusal; at 4096 tags E_OUTOFMEMORY is
  // returned like any other failure.
  tags.assign(1, 0);
  for (;;) {
    int count = 0;
    HRESULT hr = call(int(tags.size()), tags.data(), &count);
    if (hr == E_OUTOFMEMORY && tags.size() < 4096) {
      tags.resize(tags.size() + 1);
      continue;
    }
    if (FAILED(hr)) return hr;
    // Cut to the reported count, so a font without tags leaves the vector empty and the callers'
    // loops do nothing.
    tags.resize(size_t(count));
    return S_OK;
  }
}

}  // namespace

CUniscribeShaper::CUniscribeShaper() { Reset(); }

CUniscribeShaper::~CUniscribeShaper() { Reset(); }

void CUniscribeShaper::Reset() {
  m_shaped = false;
  m_vertical = false;
  m_items.clear();
  m_runs.clear();
  m_itemCount = 0;
  m_text.clear();
  m_visualOrder.clear();
  m_logicalClusters.clear();
  m_glyphs.clear();
  m_glyphCount = 0;
  m_offsets.clear();
  m_visAttrs.clear();
  m_advances.clear();
  m_totalWidth = 0;
  m_clusters.clear();
  m_missing = false;
  // Uniscribe fills the cache for one font and size, so it is freed before another Shape may come
  // with a different font.
  if (m_cache) ScriptFreeCache(&m_cache);
  m_cache = nullptr;
  m_control = SCRIPT_CONTROL{};
  m_control.uDefaultLanguage = 0x0400;
  m_state = SCRIPT_STATE{};
  m_found = 0;
}

HRESULT CUniscribeShaper::Shape(HDC dc, const WCHAR* text, UINT length, bool vertical) {
  // Cleared before the argument checks, so a refused call also puts earlier results out of the
  // getters' reach.
  m_shaped = false;
  if (!dc) return E_HANDLE;
  if (!text || length == 0) return E_INVALIDARG;
  Reset();
  m_vertical = vertical;
  m_text.assign(text, length);
  const int n = int(length);

  // Items: the buffer doubles while the itemizer runs out of room.
  int maxItems = 16;
  for (;;) {
    // One element more than maxItems, because ScriptItemize writes a closing item after the last
    // one; m_itemCount does not count it.
    m_items.assign(size_t(maxItems) + 1, SCRIPT_ITEM{});
    HRESULT hr = ScriptItemize(m_text.data(), n, maxItems, &m_control, &m_state, m_items.data(), &m_itemCount);
    if (hr == E_OUTOFMEMORY) {
      if (maxItems > (1 << 24)) return E_OUTOFMEMORY;
      maxItems *= 2;
      continue;
    }
    if (FAILED(hr)) return hr;
    break;
  }

  // Neighbouring items of simple scripts become one item of the undefined script.
  const SCRIPT_PROPERTIES** props = nullptr;
  int scriptCount = 0;
  HRESULT hr = ScriptGetProperties(&props, &scriptCount);
  if (FAILED(hr)) return hr;
  auto complex = [&](const SCRIPT_ITEM& it) {
    int s = it.a.eScript;
    return s < scriptCount && props[s] && props[s]->fComplex;
  };
  for (int i = 0; i + 1 < m_itemCount; ++i) {
    if (!complex(m_items[size_t(i)]) && !complex(m_items[size_t(i) + 1])) {
      m_items.erase(m_items.begin() + i + 1);  // the closing item moves down with the rest
      m_items[size_t(i)].a.eScript = SCRIPT_UNDEFINED;
      --m_itemCount;
    }
  }

  for (int i = 0; i < m_itemCount; ++i) {
    int first = m_items[size_t(i)].iCharPos;
    // An item holds only its start, so its length comes from the next start, or from the text's
    // end for the last item: starts 0 and 4 in a text of 9 give lengths 4 and 5.
    int next = i + 1 < m_itemCount ? m_items[size_t(i) + 1].iCharPos : n;
    m_runs.push_back(Run{i, first, next - first, 0});
  }

  std::vector<BYTE> levels(static_cast<size_t>(m_itemCount));
  for (int i = 0; i < m_itemCount; ++i) levels[size_t(i)] = BYTE(m_items[size_t(i)].a.s.uBidiLevel & 0x1F);
  m_visualOrder.assign(size_t(m_itemCount), 0);
  std::vector<int> logicalToVisual(static_cast<size_t>(m_itemCount), 0);
  hr = ScriptLayout(m_itemCount, levels.data(), m_visualOrder.data(), logicalToVisual.data());
  if (FAILED(hr)) return hr;

  m_logicalClusters.assign(size_t(n), 0);
  // Walking in visual order puts glyphs and clusters into their arrays from left to right, while
  // m_logicalClusters stays indexed by character, each run's values counting from its own first
  // glyph.
  for (int v = 0; v < m_itemCount; ++v) {
    int item = m_visualOrder[size_t(v)];
    if (item < 0 || item >= m_itemCount) return E_UNEXPECTED;
    Run& run = m_runs[size_t(item)];
    hr = ShapeAndPlace(run, dc);
    if (FAILED(hr)) return hr;
    BuildClusters(m_logicalClusters.data() + run.first, run.length, run.glyphs);
  }

  SCRIPT_FONTPROPERTIES fp{};
  fp.cBytes = sizeof(fp);
  hr = ScriptGetFontProperties(dc, &m_cache, &fp);
  if (FAILED(hr)) return hr;
  for (int g = 0; g < m_glyphCount; ++g) {
    if (m_glyphs[size_t(g)] == fp.wgDefault)
      m_missing = true;
    else
      ++m_found;
  }
  m_shaped = true;
  return S_OK;
}

HRESULT CUniscribeShaper::ShapeAndPlace(Run& run, HDC dc) {
  SCRIPT_ANALYSIS& analysis = m_items[size_t(run.item)].a;
  // Room is one and a half times the characters plus one. Ten characters give a step of 16: with
  // empty arrays the first pass has capacity 16, and the second adds 32 to make 48.
  const int step = run.length + run.length / 2 + 1;
  int increase = 0;
  for (int pass = 0;; ++pass) {
    // The increase grows on every pass, so a shaper that asks for more room gets it.
    increase += step;
    int capacity = int(m_glyphs.size());
    if (m_glyphCount + increase >= capacity) {
      capacity += increase;
      try {
        m_glyphs.resize(size_t(capacity));
        m_offsets.resize(size_t(capacity));
        m_visAttrs.resize(size_t(capacity));
        m_advances.resize(size_t(capacity));
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
    }
    int count = 0;
    HRESULT hr = ScriptShape(dc, &m_cache, m_text.data() + run.first, run.length, capacity - m_glyphCount, &analysis,
                             m_glyphs.data() + m_glyphCount, m_logicalClusters.data() + run.first,
                             m_visAttrs.data() + m_glyphCount, &count);
    if (hr == USP_E_SCRIPT_NOT_IN_FONT && analysis.eScript != SCRIPT_UNDEFINED) {
      // analysis refers to the stored item, so ScriptPlace uses the fallback too. It happens at
      // most once per run, as the test asks for a script other than SCRIPT_UNDEFINED.
      analysis.eScript = SCRIPT_UNDEFINED;
      continue;
    }
    if (hr == E_OUTOFMEMORY && pass < 64) continue;
    if (FAILED(hr)) return hr;
    run.glyphs = count;
    break;
  }
  if (m_vertical) {
    // Done before ScriptPlace so that advances and offsets are measured for the vertical forms.
    // The substitution is one for one, so the glyph count and the cluster map still fit.
    HRESULT hr = SubstituteVertical(dc, m_glyphs.data() + m_glyphCount, run.glyphs);
    if (FAILED(hr)) return hr;
  }
  const int first = m_glyphCount;
  m_glyphCount += run.glyphs;
  ABC abc{};
  HRESULT hr = ScriptPlace(dc, &m_cache, m_glyphs.data() + first, run.glyphs, m_visAttrs.data() + first, &analysis,
                           m_advances.data() + first, m_offsets.data() + first, &abc);
  // abcB is unsigned while the outer parts can be negative for overhang; the cast keeps the sum
  // signed.
  m_totalWidth += abc.abcA + int(abc.abcB) + abc.abcC;
  return hr;
}

HRESULT CUniscribeShaper::SubstituteVertical(HDC dc, WORD* glyphs, int count) {
  std::vector<OPENTYPE_TAG> scripts;
  HRESULT hr = GrowingTags(scripts, [&](int max, OPENTYPE_TAG* tags, int* n) {
    return ScriptGetFontScriptTags(dc, &m_cache, nullptr, max, tags, n);
  });
  if (FAILED(hr)) return hr;
  const OPENTYPE_TAG features[] = {Tag('v', 'r', 't', '2'), Tag('v', 'e', 'r', 't')};
  for (OPENTYPE_TAG script : scripts) {
    std::vector<OPENTYPE_TAG> languages;
    hr = GrowingTags(languages, [&](int max, OPENTYPE_TAG* tags, int* n) {
      return ScriptGetFontLanguageTags(dc, &m_cache, nullptr, script, max, tags, n);
    });
    if (FAILED(hr)) return hr;
    for (OPENTYPE_TAG language : languages) {
      if (script == 0 || language == 0) return E_INVALIDARG;
      for (int g = 0; g < count; ++g) {
        for (OPENTYPE_TAG feature : features) {
          WORD out = glyphs[g];
          hr = ScriptSubstituteSingleGlyph(dc, &m_cache, nullptr, script, language, feature, 1, glyphs[g], &out);
          if (FAILED(hr)) return hr;
          if (out != glyphs[g]) {
            glyphs[g] = out;
            // A glyph that vrt2 has replaced is not offered to vert under the same script and
            // language.
            break;
          }
        }
      }
    }
  }
  return S_OK;
}

// Characters sharing a map value form one cluster, and the step to the next value is its glyph
// count. The map 0, 0, 1, 3 with 5 glyphs gives clusters of 2 characters and 1 glyph, 1 and 2, 1
// and 2.
void CUniscribeShaper::BuildClusters(const WORD* logical, int characters, int glyphs) {
  if (characters <= 0) return;
  // Values that fall from the first character to the last mark a right-to-left run; it is read
  // backwards so that positions rise.
  const bool rtl = logical[characters - 1] < logical[0];
  auto at = [&](int k) { return int(logical[rtl ? characters - 1 - k : k]); };
  int position = at(0);
  ClusterEntry open{1, 0};
  for (int k = 1; k < characters; ++k) {
    int p = at(k);
    if (p == position) {
      ++open.characters;
      continue;
    }
    open.glyphs = uint32_t(p - position);
    m_clusters.push_back(open);
    open = ClusterEntry{1, 0};
    position = p;
  }
  // The last cluster has no successor, so it takes the glyphs left up to the run's end.
  open.glyphs = uint32_t(glyphs - position);
  m_clusters.push_back(open);
}

HRESULT CUniscribeShaper::GetGlyphs(WORD** glyphs, UINT* count) const {
  if (!m_shaped) return kTextPending;
  // ShapeAndPlace leaves spare room in the array, so m_glyphCount and not the vector's size is the
  // number of valid glyphs.
  return CopyToCaller(m_glyphs, size_t(m_glyphCount), glyphs, count);
}

HRESULT CUniscribeShaper::GetClusters(ClusterEntry** clusters, UINT* count) const {
  if (!m_shaped) return kTextPending;
  return CopyToCaller(m_clusters, m_clusters.size(), clusters, count);
}

HRESULT CUniscribeShaper::GetMissingGlyphs(bool* missing, UINT* found) const {
  if (!missing || !found) return E_POINTER;
  if (!m_shaped) return kTextPending;
  *missing = m_missing;
  *found = m_found;
  return S_OK;
}
