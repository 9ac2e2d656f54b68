/*
 * Collects the properties of one run of text and writes them as an XPS Glyphs element. The setters
 * store values, some already as finished attribute text, and Write joins them, so the setters have
 * to run first. SetIndices turns the shaper's glyphs and clusters into the Indices attribute.
 */
#include "glyphrunwriter.h"

#include "formatdouble.h"
#include "markupwriter.h"
#include "wingdi.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

std::u16string Number(long long v) { return Utf8ToUtf16(std::to_string(v)); }

constexpr const char16_t* kSimulationNames[] = {u"None", u"BoldSimulation", u"ItalicSimulation",
                                                u"BoldItalicSimulation"};

}  // namespace

std::u16string EscapeGlyphsText(const std::u16string& text) {
  std::u16string out = text;
  EscapeXml(&out);
  // In XAML a leading brace starts a markup extension, and {} in front marks it as plain text: {a
  // becomes {}{a.
  if (!text.empty() && text[0] == u'{') out.insert(0, u"{}");
  return out;
}

HRESULT CGlyphRunWriter::Translate(double x, double y) { return m_transform.AppendTranslation(x, y); }

HRESULT CGlyphRunWriter::SetFill(const std::u16string& colour) {
  m_fill = u"Fill=\"" + colour + u"\"";
  return S_OK;
}

HRESULT CGlyphRunWriter::SetIsSideways(bool sideways) {
  m_sideways = sideways;
  return S_OK;
}

HRESULT CGlyphRunWriter::SetStyleSimulations(int code) {
  // Keeps the index into kSimulationNames within its four entries.
  if (code < 0 || code > 3) return E_INVALIDARG;
  m_styleSimulation = code;
  return S_OK;
}

// Glyphs 5, 9, 7, 8 with clusters (characters:glyphs) 1:1, 2:1, 1:2 give 5;(2:1)9;(1:2)7;8. If the
// clusters need more glyphs than were passed, the call fails and m_indices stays empty.
HRESULT CGlyphRunWriter::SetIndices(const WORD* glyphs, UINT glyphCount, const ClusterEntry* clusters,
                                    UINT clusterCount) {
  if (!glyphs || !clusters) return E_POINTER;
  m_indices.clear();
  std::u16string text = u"Indices=\"";
  uint64_t position = 0;
  for (UINT i = 0; i < clusterCount; ++i) {
    const ClusterEntry& c = clusters[i];
    if (c.characters > 1 || c.glyphs > 1) {
      text += u"(" + Number(c.characters) + u":" + Number(c.glyphs) + u")";
      for (uint32_t g = 0; g < c.glyphs; ++g) {
        if (position >= glyphCount) return E_INVALIDARG;
        if (g) text += u";";
        text += Number(glyphs[position++]);
      }
    } else {
      if (position >= glyphCount) return E_INVALIDARG;
      text += Number(glyphs[position]);
      position += c.glyphs;  // a cluster of one character and no glyph names the glyph but takes none
    }
    if (i + 1 < clusterCount) text += u";";
  }
  text += u"\"";
  m_indices = std::move(text);
  return S_OK;
}

HRESULT CGlyphRunWriter::Write(std::u16string* element) {
  if (!element) return E_POINTER;
  try {
    std::u16string style;
    // Code 0 writes no attribute at all.
    if (m_styleSimulation) style = u"StyleSimulations=\"" + std::u16string(kSimulationNames[m_styleSimulation]) + u"\"";
    std::u16string transform;
    if (FAILED(m_transform.FormatRenderTransform(&transform))) return E_FAIL;
    // The em size goes from points to 1/96 inch, so 12 becomes 16. Building into a local leaves
    // *element untouched on failure.
    std::u16string e = u"<Glyphs " + m_fill + u" FontUri=\"" + m_fontUri + u"\" " + transform +
                       u" FontRenderingEmSize=\"" + Number(MulDiv(m_emSize, 96, 72)) + u"\" OriginX=\"" +
                       FormatDouble6(m_originX) + u"\" OriginY=\"" + FormatDouble6(m_originY) + u"\" IsSideways=\"" +
                       (m_sideways ? u"true" : u"false") + u"\" " + style + u" " + m_indices + u" UnicodeString=\"" +
                       EscapeGlyphsText(m_text) + u"\" />";
    *element = std::move(e);
    return S_OK;
  } catch (const CXDException& ex) {
    return ex.GetHResult();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
