/*
 * Keeps shaped text runs under caller-chosen keys and shares embedded fonts between them. AddRun
 * and AddLineRun clean the text and pass it to RegisterRun, which finds or creates the font,
 * shapes the text and records the characters and glyphs used. Those records accumulate per font
 * and become its subset whenever the font is used again or handed out. The getters, TruncateRun
 * and MeasureRun work on a stored run, so its key must have been added first.
 */
#include "textrunstore.h"

#include <cstring>

#include "fontchooser.h"
#include "objbase.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

size_t Length(const WCHAR* s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

bool XmlAllowed(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

// Builds the registry key from face and style, upper-cased so that names differing only in case
// share a font: "Arial" with style 1 gives "ARIAL_1".
std::u16string MakeFontKey(const std::u16string& face, int style) {
  std::u16string key = face + u"_" + Utf8ToUtf16(std::to_string(style));
  for (auto& c : key) c = towupper16(c);
  return key;
}

// Valid surrogate pairs are copied whole, because XmlAllowed rejects each half on its own. Lone
// surrogates and control characters other than tab, line feed and carriage return are dropped, so
// the result may be shorter or empty.
std::u16string DropXmlForbidden(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(c);
      out.push_back(text[++i]);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // unpaired
    if (XmlAllowed(c)) out.push_back(c);
  }
  return out;
}

void CFontUsage::AddGlyphs(const std::u16string& text, const WORD* glyphs, UINT count) {
  if (!m_subsetAllowed) return;
  m_usedText += text;
  m_usedGlyphs.insert(m_usedGlyphs.end(), glyphs, glyphs + count);
}

HRESULT CTextRunStore::AddRun(const WCHAR* key, const WCHAR* text, const WCHAR* face, int size, int style,
                              bool vertical) {
  return XDBoundary([&]() -> HRESULT {
    if (!Length(key) || !Length(text) || !Length(face)) return E_INVALIDARG;
    // A repeated key succeeds and keeps the first run, even if the text or font differs this time.
    if (m_runs.count(key)) return S_OK;
    auto run = std::make_unique<TextRun>();
    run->text = DropXmlForbidden(text);
    // Checked again because text made only of forbidden characters is empty by now.
    if (run->text.empty()) return E_INVALIDARG;
    run->face = face;
    run->size = size;
    run->style = run->requestedStyle = style;
    run->vertical = vertical;
    HRESULT hr = RegisterRun(*run, true);
    if (FAILED(hr)) return hr;
    m_runs.emplace(key, std::move(run));
    return S_OK;
  });
}

// Makes a run, such as one line of a longer text, in the font its parent ended up with. The
// parent's face and style were already replaced by those of the real font, so the lookup in
// RegisterRun can find it without a new selection.
HRESULT CTextRunStore::AddLineRun(const WCHAR* key, const TextRun* parent, const WCHAR* text) {
  return XDBoundary([&]() -> HRESULT {
    if (!Length(key)) return E_INVALIDARG;
    if (!parent) return E_INVALIDARG;
    if (m_runs.count(key)) return S_OK;
    if (!Length(text)) return E_INVALIDARG;
    auto run = std::make_unique<TextRun>();
    run->text = DropXmlForbidden(text);
    if (run->text.empty()) return E_INVALIDARG;
    run->face = parent->face;
    run->size = parent->size;
    run->style = parent->style;
    run->requestedStyle = parent->requestedStyle;
    run->vertical = parent->vertical;
    // Has to be copied: the inherited style already equals the font's own, so the test in
    // RegisterRun would not set it again.
    run->simulateStyle = parent->simulateStyle;
    HRESULT hr = RegisterRun(*run, false);
    if (FAILED(hr)) return hr;
    m_runs.emplace(key, std::move(run));
    return S_OK;
  });
}

HRESULT CTextRunStore::PrepareFont(CFontUsage& usage) {
  if (!usage.SubsetAllowed()) return S_OK;
  const auto& glyphs = usage.UsedGlyphs();
  if (glyphs.empty()) return S_OK;
  return usage.Font()->SetSubset(usage.UsedText().c_str(), glyphs.data(), glyphs.size());
}

// With newSelection a selector may substitute another face and style, and a font not yet
// registered is created. Without it only a registered font will do. On success the run holds the
// font's real face and style, not the requested ones.
HRESULT CTextRunStore::RegisterRun(TextRun& run, bool newSelection) {
  std::u16string face = run.face;
  int style = run.style;
  std::unique_ptr<CFontSelector> selector;
  if (newSelection) {
    selector = std::make_unique<CFontSelector>();
    std::u16string chosen;
    int chosenStyle = 0;
    // If selection fails, the requested face and style go on being used for the registry lookup.
    if (SUCCEEDED(selector->Select(run.face.c_str(), run.style, run.size, run.text.c_str(), &chosen, &chosenStyle))) {
      face = chosen;
      style = chosenStyle;
    }
  }
  const std::u16string key = MakeFontKey(face, style);
  auto known = m_registry.keys.find(key);
  m_registry.fontKnown = known != m_registry.keys.end();
  std::unique_ptr<CFontEmbedder> created;
  CFontEmbedder* font = nullptr;
  if (m_registry.fontKnown) {
    CFontUsage& usage = *m_registry.usages[known->second];
    HRESULT hr = PrepareFont(usage);
    if (FAILED(hr)) return hr;
    font = usage.Font();
  } else {
    // Without a selector there is nothing to create a font from.
    if (!selector) return kTextPending;
    HRESULT hr = selector->CreateEmbedder(&created);
    if (FAILED(hr)) return hr;
    font = created.get();
  }

  WORD* glyphs = nullptr;
  ClusterEntry* clusters = nullptr;
  UINT glyphCount = 0, clusterCount = 0;
  HRESULT hr = font->Shape(run.text.c_str(), run.vertical, &glyphs, &glyphCount, &clusters, &clusterCount);
  if (FAILED(hr)) return hr;
  run.glyphs.assign(glyphs, glyphs + glyphCount);
  run.glyphCount = glyphCount;
  run.clusters.assign(clusters, clusters + clusterCount);
  run.clusterCount = clusterCount;
  // Shape returns COM-allocated arrays that belong to the caller; the run keeps its own copies.
  CoTaskMemFree(glyphs);
  CoTaskMemFree(clusters);

  // A run that asked for another style but got a regular font is marked for simulation. This must
  // come before run.style is overwritten below.
  if (font->GetStyle() != run.style && font->GetStyle() == kStyleRegular) run.simulateStyle = true;
  run.style = font->GetStyle();
  run.face = font->GetFaceName();

  if (m_registry.fontKnown) {
    m_registry.usages[known->second]->AddGlyphs(run.text, run.glyphs.data(), run.glyphCount);
  } else {
    const size_t position = m_registry.usages.size();
    m_registry.usages.push_back(std::make_unique<CFontUsage>(std::move(created)));
    // The font is entered under its own name and under the name looked up, which may differ.
    // GetRunFont searches by the first, later selections by the second, and both lead to the same
    // usage entry.
    m_registry.keys[MakeFontKey(font->GetFaceName(), font->GetStyle())] = position;
    m_registry.keys[key] = position;
    m_registry.usages[position]->AddGlyphs(run.text, run.glyphs.data(), run.glyphCount);
  }
  return S_OK;
}

HRESULT CTextRunStore::Lookup(const WCHAR* key, TextRun** run) {
  if (!Length(key)) return E_INVALIDARG;
  auto it = m_runs.find(key);
  if (it == m_runs.end()) return E_INVALIDARG;  // a key never added
  *run = it->second.get();
  return S_OK;
}

// Cuts only between clusters, so a character sequence is never separated from its glyphs. With
// clusters of 2, 2 and 2 glyphs and a maximum of 5, two clusters and 4 glyphs remain. If even the
// first cluster does not fit, the run stays unchanged and the call fails.
HRESULT CTextRunStore::TruncateRun(const WCHAR* key, UINT maximum) {
  TextRun* run = nullptr;
  HRESULT hr = Lookup(key, &run);
  if (FAILED(hr)) return hr;
  if (maximum == 0) return E_INVALIDARG;
  if (maximum >= run->glyphCount) return S_OK;
  uint64_t glyphs = 0, characters = 0;
  UINT taken = 0;
  for (; taken < run->clusterCount; ++taken) {
    const ClusterEntry& c = run->clusters[taken];
    if (glyphs + c.glyphs > maximum) break;
    glyphs += c.glyphs;
    characters += c.characters;
  }
  if (glyphs == 0) return E_INVALIDARG;
  run->text.resize(std::min<size_t>(run->text.size(), size_t(characters)));
  // Only the counts shrink; the glyph and cluster vectors keep their full length, so readers must
  // go by glyphCount and clusterCount.
  run->glyphCount = UINT(glyphs);
  run->clusterCount = taken;
  return S_OK;
}

// Unlike Lookup, an unknown key gives S_OK and leaves *run untouched, so callers should set it to
// null beforehand.
HRESULT CTextRunStore::FindRun(const WCHAR* key, TextRun** run) {
  if (!Length(key)) return E_INVALIDARG;
  if (!run) return E_POINTER;
  auto it = m_runs.find(key);
  if (it != m_runs.end()) *run = it->second.get();
  return S_OK;
}

HRESULT CTextRunStore::GetRunText(const WCHAR* key, BSTR* text) {
  if (!text) return E_POINTER;
  TextRun* run = nullptr;
  HRESULT hr = Lookup(key, &run);
  if (FAILED(hr)) return hr;
  *text = SysAllocStringLen(run->text.data(), UINT(run->text.size()));
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CTextRunStore::GetRunGlyphIndices(const WCHAR* key, WORD** glyphs, UINT* count) {
  if (!glyphs || !count) return E_POINTER;
  TextRun* run = nullptr;
  HRESULT hr = Lookup(key, &run);
  if (FAILED(hr)) return hr;
  return CopyToCaller(run->glyphs, run->glyphCount, glyphs, count);
}

HRESULT CTextRunStore::GetRunClusterMap(const WCHAR* key, ClusterEntry** clusters, UINT* count) {
  if (!clusters || !count) return E_POINTER;
  TextRun* run = nullptr;
  HRESULT hr = Lookup(key, &run);
  if (FAILED(hr)) return hr;
  return CopyToCaller(run->clusters, run->clusterCount, clusters, count);
}

HRESULT CTextRunStore::GetRunVertical(const WCHAR* key, bool* vertical) {
  if (!vertical) return E_POINTER;
  TextRun* run = nullptr;
  HRESULT hr = Lookup(key, &run);
  if (SUCCEEDED(hr)) *vertical = run->vertical;
  return hr;
}

HRESULT CTextRunStore::GetRunStyleSimulated(const WCHAR* key, bool* simulated) {
  if (!simulated) return E_POINTER;
  TextRun* run = nullptr;
  HRESULT hr = Lookup(key, &run);
  if (SUCCEEDED(hr)) *simulated = run->simulateStyle;
  return hr;
}

HRESULT CTextRunStore::GetRunRequestedStyle(const WCHAR* key, int* style) {
  if (!style) return E_POINTER;
  TextRun* run = nullptr;
  HRESULT hr = Lookup(key, &run);
  if (SUCCEEDED(hr)) *style = run->requestedStyle;
  return hr;
}

// Refreshes the subset with everything recorded so far before handing out the font. The pointer
// still belongs to the registry and must not be deleted by the caller.
HRESULT CTextRunStore::GetRunFont(const WCHAR* key, CFontEmbedder** font) {
  if (!font) return E_POINTER;
  TextRun* run = nullptr;
  HRESULT hr = Lookup(key, &run);
  if (FAILED(hr)) return hr;
  auto it = m_registry.keys.find(MakeFontKey(run->face, run->style));
  if (it == m_registry.keys.end()) return E_FAIL;
  CFontUsage& usage = *m_registry.usages[it->second];
  hr = XDBoundary([&] { return PrepareFont(usage); });
  if (FAILED(hr)) return hr;
  *font = usage.Font();
  return S_OK;
}

HRESULT CTextRunStore::MeasureRun(const WCHAR* key, bool includeDescent, TextExtent* extent, TextExtent* offset) {
  if (!extent || !offset) return E_POINTER;
  CFontEmbedder* font = nullptr;
  HRESULT hr = GetRunFont(key, &font);
  if (FAILED(hr)) return hr;
  TextRun* run = nullptr;
  Lookup(key, &run);
  // A simulated run is measured with the style that was asked for, since the font itself reports
  // regular.
  const int style = run->simulateStyle ? run->requestedStyle : font->GetStyle();
  return font->MeasureGlyphs(run->text.c_str(), run->glyphs.data(), run->glyphCount, run->size, run->vertical, style,
                             includeDescent, extent, offset);
}
