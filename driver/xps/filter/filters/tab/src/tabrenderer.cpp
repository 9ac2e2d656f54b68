/*
 * Turns a tab's text into XPS markup and answers the questions about the sheet that the page
 * rewriter asks. RegisterTabTextRuns first puts the text of the list's tabs into the shared text
 * run store, under keys from TabRunKey that the renderer later uses to find its lines. For one
 * tab, PrepareFonts comes first, as the glyphs carry the font part's name, then BuildMarkup, then
 * GetMarkup. CTabLayout supplies the geometry for an upright sheet; where orientation is 0, the
 * sizes are swapped here and the tab is turned.
 */
#include "tabrenderer.h"

#include <cstdio>
#include <cstring>

#include "formatdouble.h"
#include "glyphrunwriter.h"
#include "objbase.h"
#include "xdexception.h"

namespace {

std::u16string Text(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// The caller's copy of an array the text-run store hands out.
template <class T>
struct TaskMem {
  T* p = nullptr;
  UINT n = 0;
  ~TaskMem() { CoTaskMemFree(p); }
};

}  // namespace

std::u16string TabRunKey(LONG elementNumber, LONG line) {
  char buffer[40];
  snprintf(buffer, sizeof buffer, "TAB_%d_%d", static_cast<int>(elementNumber), static_cast<int>(line));
  return std::u16string(buffer, buffer + strlen(buffer));
}

HRESULT RegisterTabTextRuns(const PerPageSettingList& list, LONG resolution, CTextRunStore* runs) {
  if (!runs) return E_POINTER;
  HRESULT hr = S_OK;
  for (const auto& entry : list.entries) {
    // HasDrawableTab has to be asked first, since an entry may have no tab to look into.
    if (!HasDrawableTab(*entry, list.tabPapers, resolution) || entry->tab->lineCount == 0) continue;
    const TabSetting& tab = *entry->tab;
    std::u16string whole;
    for (const auto& line : tab.lines) whole += line;
    // The whole text takes the number after the last line, so it cannot clash with a line's key: a
    // tab of two lines on element 5 uses TAB_5_0 and TAB_5_1 for the lines and TAB_5_2 for the
    // whole.
    const std::u16string key = TabRunKey(entry->elementNumber, tab.lineCount);
    hr = runs->AddRun(key.c_str(), whole.c_str(), tab.fontName.c_str(), tab.fontSize, MapTextStyle(tab.fontStyle),
                       tab.textOrientation == kTabTextVertical);
    TextRun* run = nullptr;
    if (SUCCEEDED(hr)) hr = runs->FindRun(key.c_str(), &run);
    // Line runs are added on the basis of the whole run, which therefore has to be in the store
    // already. The first failure ends the registration for all remaining entries.
    for (size_t j = 0; SUCCEEDED(hr) && j < tab.lines.size(); ++j) {
      const std::u16string lineKey = TabRunKey(entry->elementNumber, static_cast<LONG>(j));
      hr = runs->AddLineRun(lineKey.c_str(), run, tab.lines[j].c_str());
      if (SUCCEEDED(hr)) hr = runs->TruncateRun(lineKey.c_str(), 100);
    }
    if (FAILED(hr)) return hr;
  }
  return hr;
}

// Writes the six matrix elements separated by commas, the form a RenderTransform attribute takes.
// The output is left alone on failure.
HRESULT MatrixText(AffineMatrix& matrix, std::u16string* text) {
  if (!text) return E_POINTER;
  if (matrix.Status() != AffineOk) return E_FAIL;
  double e[6];
  if (matrix.GetElements(e) != AffineOk) return E_FAIL;
  std::u16string out;
  for (int i = 0; i < 6; ++i) {
    if (i) out += u',';
    out += FormatDouble6(e[i]);
  }
  *text = std::move(out);
  return S_OK;
}

// Joins the corners in the given order and closes the figure, so the caller must pass them going
// round the rectangle, not crosswise.
std::u16string ClipPath(const LayoutPoint (&c)[4]) {
  std::u16string path = u"M ";
  for (int i = 0; i < 4; ++i) {
    if (i) path += u" L ";
    path += FormatDouble6(c[i].x) + u"," + FormatDouble6(c[i].y);
  }
  return path + u" Z";
}

CTabRenderer::CTabRenderer(const CTabLayout& layout, CTextRunStore* textRuns) : m_layout(layout), m_textRuns(textRuns) {
  if (!textRuns) ThrowXD(E_INVALIDARG);
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                m_document.OutVoid());
  if (FAILED(hr)) ThrowXD(hr);
  m_lineCount = m_layout.Tab().lineCount;
  // Other line counts leave the keys empty. With 0 lines HasNoText keeps the rewriter from asking
  // for markup; with more than 3 it does ask, and BuildMarkup fails.
  if (m_lineCount >= 1 && m_lineCount <= 3)
    for (LONG i = 0; i < m_lineCount; ++i) m_lineKeys.push_back(TabRunKey(m_layout.ElementNumber(), i));
}

HRESULT CTabRenderer::PrepareFonts(IXpsDocumentConsumer* writer, IFixedPage* page, CFontPartCache* cache) {
  if (!writer || !page || !cache) return E_POINTER;
  // Cleared first, so that a failure does not leave the name of an earlier font part behind.
  m_fontUri.clear();
  if (m_lineKeys.empty()) return S_OK;
  return XDBoundary([&]() -> HRESULT {
    CFontEmbedder* font = nullptr;
    // The font of the first line stands for the whole tab; BuildGlyphs gives its part name to
    // every line.
    HRESULT hr = m_textRuns->GetRunFont(m_lineKeys[0].c_str(), &font);
    if (SUCCEEDED(hr)) hr = cache->AddFontPart(writer, page, font);
    Bstr key, uri;
    if (SUCCEEDED(hr)) hr = font->GetFontKey(key.Out());
    if (SUCCEEDED(hr)) hr = cache->GetPartName(key.Get(), uri.Out());
    if (SUCCEEDED(hr)) m_fontUri = Text(uri.Get());
    return hr;
  });
}

// Measures the lines, has the layout place them and appends one glyph element per line. It sets
// m_blockWidth and m_blockHeight, which TextTransform needs afterwards, and expects at least one
// line key.
HRESULT CTabRenderer::BuildGlyphs(std::u16string* glyphs) {
  const TabSetting& tab = m_layout.Tab();
  const bool vertical = tab.textOrientation == kTabTextVertical;
  std::vector<CTabLayout::MeasuredLine> lines;
  double lastWithDescent = 0;
  for (size_t i = 0; i < m_lineKeys.size(); ++i) {
    TextExtent extent, offset;
    HRESULT hr;
    // The last line of horizontal text is measured twice: with the descent for the block's height,
    // then without it like the others. For vertical text lastWithDescent stays 0, and PlaceLines
    // does not use it.
    if (!vertical && i + 1 == m_lineKeys.size()) {
      hr = m_textRuns->MeasureRun(m_lineKeys[i].c_str(), true, &extent, &offset);
      if (FAILED(hr)) return hr;
      lastWithDescent = extent.across;
    }
    hr = m_textRuns->MeasureRun(m_lineKeys[i].c_str(), false, &extent, &offset);
    if (FAILED(hr)) return hr;
    lines.push_back({extent.along, extent.across, offset.along, offset.across});
  }
  std::vector<LayoutPoint> origins;
  HRESULT hr = m_layout.PlaceLines(lines, lastWithDescent, &origins, &m_blockWidth, &m_blockHeight);
  if (FAILED(hr)) return hr;
  const WCHAR* first = m_lineKeys[0].c_str();
  bool simulated = false, sideways = false;
  int requested = 0;
  // Style and direction are read from the first line and applied to all. The requested style
  // matters only when the font lacks it and it has to be simulated.
  hr = m_textRuns->GetRunStyleSimulated(first, &simulated);
  if (SUCCEEDED(hr) && simulated) hr = m_textRuns->GetRunRequestedStyle(first, &requested);
  if (SUCCEEDED(hr)) hr = m_textRuns->GetRunVertical(first, &sideways);
  if (FAILED(hr)) return hr;
  for (size_t i = 0; i < m_lineKeys.size(); ++i) {
    const WCHAR* key = m_lineKeys[i].c_str();
    Bstr text;
    hr = m_textRuns->GetRunText(key, text.Out());
    if (FAILED(hr)) return hr;
    CGlyphRunWriter writer(tab.fontSize, m_fontUri, Text(text.Get()));
    TaskMem<WORD> indices;
    TaskMem<ClusterEntry> clusters;
    hr = writer.Translate(origins[i].x, origins[i].y);
    if (SUCCEEDED(hr)) hr = m_textRuns->GetRunGlyphIndices(key, &indices.p, &indices.n);
    if (SUCCEEDED(hr)) hr = m_textRuns->GetRunClusterMap(key, &clusters.p, &clusters.n);
    if (SUCCEEDED(hr)) hr = writer.SetIndices(indices.p, indices.n, clusters.p, clusters.n);
    if (SUCCEEDED(hr) && simulated) hr = writer.SetStyleSimulations(requested);
    if (SUCCEEDED(hr)) hr = writer.SetIsSideways(sideways);
    if (SUCCEEDED(hr)) hr = writer.SetFill(tab.colour);
    std::u16string element;
    if (SUCCEEDED(hr)) hr = writer.Write(&element);
    if (FAILED(hr)) return hr;
    *glyphs += element;
  }
  return S_OK;
}

// Wraps the glyphs from the inside out: a canvas that turns the text, one that clips to the strip
// and, for landscape, one that turns both.
HRESULT CTabRenderer::BuildCanvasText(std::u16string* out) {
  if (!out) return E_POINTER;
  out->clear();
  if (m_lineKeys.empty()) return S_OK;
  return XDBoundary([&]() -> HRESULT {
    std::u16string glyphs;
    // Has to run before TextTransform, which takes the block size measured here.
    HRESULT hr = BuildGlyphs(&glyphs);
    if (FAILED(hr)) return hr;
    AffineMatrix transform;
    std::u16string matrix;
    hr = m_layout.TextTransform(m_blockWidth, m_blockHeight, &transform);
    if (SUCCEEDED(hr)) hr = MatrixText(transform, &matrix);
    if (FAILED(hr)) return hr;
    // The rotation sits inside the clip, so the clip path can be given in upright page
    // coordinates.
    const std::u16string textCanvas = u"<Canvas RenderTransform=\"" + matrix + u"\">" + glyphs + u"</Canvas>";
    LayoutPoint origin, strip;
    double shift = 0;
    hr = m_layout.GetTabOrigin(&origin);
    if (SUCCEEDED(hr)) hr = m_layout.GetStripSize(&strip);
    if (SUCCEEDED(hr)) hr = m_layout.GetTextShift(&shift);
    if (FAILED(hr)) return hr;
    const double x = origin.x + shift, y = m_layout.LeadMargin();
    // The clip covers the whole strip, not one tab box, so text longer than its tab is not cut at
    // the box. It is moved by the same shift as the text.
    const LayoutPoint corners[4] = {{x, y}, {x, y + strip.y}, {x + strip.x, y + strip.y}, {x + strip.x, y}};
    std::u16string tab = u"<Canvas Clip=\"" + ClipPath(corners) + u"\">" + textCanvas + u"</Canvas>";
    if (m_layout.Orientation() == 0) {
      AffineMatrix turn;
      std::u16string turnText;
      hr = m_layout.LandscapeTransform(&turn);
      if (SUCCEEDED(hr)) hr = MatrixText(turn, &turnText);
      if (FAILED(hr)) return hr;
      tab = u"<Canvas RenderTransform=\"" + turnText + u"\">" + tab + u"</Canvas>";
    }
    *out = std::move(tab);
    return S_OK;
  });
}

// Parses the built text and keeps its root element for GetMarkup. No text counts as a failure, so
// callers ask HasNoText first.
HRESULT CTabRenderer::BuildMarkup() {
  if (!m_document) return E_PENDING;
  std::u16string text;
  HRESULT hr = BuildCanvasText(&text);
  if (FAILED(hr)) return hr;
  if (text.empty()) return E_FAIL;
  return XDBoundary([&]() -> HRESULT {
    Bstr xml(text.c_str(), static_cast<UINT>(text.size()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    HRESULT r = m_document->loadXML(xml, &ok);
    // loadXML can report malformed text through ok alone, without a failing HRESULT, so both are
    // tested. The null test below covers get_documentElement in the same way.
    if (FAILED(r) || ok != VARIANT_TRUE) return E_FAIL;
    r = m_document->get_documentElement(m_canvas.Out());
    if (FAILED(r) || !m_canvas) return E_FAIL;
    return S_OK;
  });
}

// Returns E_PENDING until BuildMarkup has succeeded.
HRESULT CTabRenderer::GetMarkup(std::u16string* markup) {
  if (!markup) return E_POINTER;
  if (!m_canvas) return E_PENDING;
  Bstr xml;
  HRESULT hr = m_canvas->get_xml(xml.Out());
  if (FAILED(hr)) return hr;
  *markup = Text(xml.Get());
  return S_OK;
}

// The layout describes the paper upright, so a landscape page takes the paper's height as its
// width: paper of 842.88 by 1122.4 gives a page width of 1122.4.
HRESULT CTabRenderer::GetPageWidth(std::u16string* text) {
  if (!text) return E_POINTER;
  *text = m_layout.Orientation() == 0 ? m_layout.GetTabPaperHeightText() : m_layout.GetTabPaperWidthText();
  return S_OK;
}

HRESULT CTabRenderer::GetPageHeight(std::u16string* text) {
  if (!text) return E_POINTER;
  *text = m_layout.Orientation() == 0 ? m_layout.GetTabPaperWidthText() : m_layout.GetTabPaperHeightText();
  return S_OK;
}

// The layout has already taken the strip off the width, so after the swap it is missing from the
// height, where LandscapeTransform puts it. A printable area of 800 by 1100 with a strip of 60
// gives 740 by 1100 upright and 1100 by 740 in landscape.
HRESULT CTabRenderer::GetContentClip(LayoutRect* rect) {
  HRESULT hr = m_layout.GetClipRect(rect);
  if (SUCCEEDED(hr) && m_layout.Orientation() == 0) std::swap(rect->width, rect->height);
  return hr;
}

// Swapped like the clip, but this is the full printable area with the strip included.
HRESULT CTabRenderer::GetContentBox(LayoutRect* rect) {
  HRESULT hr = m_layout.GetContentBox(rect);
  if (SUCCEEDED(hr) && m_layout.Orientation() == 0) std::swap(rect->width, rect->height);
  return hr;
}

// True for the two blank modes, whose sheets carry only the tab. The rewriter then leaves out the
// content clip.
HRESULT CTabRenderer::IsInsertedSheet(BOOL* inserted) {
  if (!inserted) return E_POINTER;
  *inserted = Mode() == kPerPageBlankFront || Mode() == kPerPageBlank;
  return S_OK;
}

// Replaces only the output paper of the pair; the rest stays as the caller set it.
HRESULT CTabRenderer::SetTabPaper(PaperSizePair* pair) {
  if (!pair) return E_POINTER;
  pair->output = m_layout.Paper().paper;
  return S_OK;
}

HRESULT CTabRenderer::GetTray(InputBinSelection* tray) {
  if (!tray) return E_POINTER;
  *tray = m_layout.Tray();
  return S_OK;
}

HRESULT CTabRenderer::HasNoText(BOOL* none) {
  if (!none) return E_POINTER;
  *none = m_lineCount == 0;
  return S_OK;
}

// A page printed in simplex mode whose tab has no lines, so there is nothing to draw on it.
HRESULT CTabRenderer::IsPlainSimplex(BOOL* plain) {
  if (!plain) return E_POINTER;
  *plain = Mode() == kPerPagePrintSimplex && m_lineCount == 0;
  return S_OK;
}
