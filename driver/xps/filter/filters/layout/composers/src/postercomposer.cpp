/*
 * Prints one page as a grid of enlarged sheets. MakePosterComposer swaps the current composer for
 * a poster that holds one page composer per tile, each starting from the page's placement so far.
 * WriteSheet gives each tile its part of the page, rewrites the source markup once per tile into a
 * new output page and sends the pages row by row. PlaceTiles adds to the tiles' transforms, so a
 * second run would enlarge them again.
 */
#include "postercomposer.h"

#include "layoutnumbers.h"
#include "pagemarkuprewriter.h"
#include "xdexception.h"

// The page's transform goes to the tiles only. Transforms added to the poster later gather in its
// own m_transform, which WriteSheet appends to each tile. The resolution is kept as a pointer and
// read when the margin line is built, so it must outlive the poster.
CPosterComposer::CPosterComposer(CSheetComposer& page, const NupSettings& nup, LayoutPartContext* context,
                                 const LONG* resolutionIndex)
    : CSheetComposer(0, 0, LayoutRect{}, page.GetSourcePage()), m_context(context), m_nup(nup), m_resolution(resolutionIndex) {
  if (!context || !resolutionIndex) ThrowXD(E_POINTER);
  page.GetPageSize(&m_width, &m_height);
  page.GetRegion(&m_region);
  LayoutRect clip;
  page.GetClipBounds(&clip);
  SetClip(clip, true);
  m_flags = page.GetFlags();
  page.GetDescriptor(&m_descriptor);
  LONG n = PosterTilesPerSide(nup);
  for (LONG i = 0; i < n * n; ++i) m_tiles.push_back(std::make_unique<CPageComposer>(page));
}

HRESULT CPosterComposer::PlaceTiles() {
  size_t n = static_cast<size_t>(PosterTilesPerSide(m_nup));
  if (m_tiles.size() != n * n) return E_FAIL;
  for (size_t r = 0; r < n; ++r)
    for (size_t q = 0; q < n; ++q) {
      // Tiles are stored by rows. With n = 2 and a 400 by 600 region, row 1, column 0 is tile 2,
      // moved by (0, -600) so that the lower left quarter fills the region.
      CSheetComposer* tile = m_tiles[r * n + q].get();
      HRESULT hr = tile->ScaleAboutRegion(static_cast<double>(n));
      if (SUCCEEDED(hr)) hr = tile->Translate(-static_cast<double>(q) * m_region.width, -static_cast<double>(r) * m_region.height);
      if (FAILED(hr)) return hr;
    }
  return S_OK;
}

std::u16string CPosterComposer::MarginLineMarkup() const {
  // The frame lies 2 dots inside the region on every side, so the width and height each lose twice
  // that.
  double inset = DotsToXps(2, *m_resolution);
  double x = m_region.x + inset, y = m_region.y + inset;
  double w = m_region.width - 2 * inset, h = m_region.height - 2 * inset;
  return u"<Path Stroke=\"#000000\" StrokeThickness=\"" + FormatFiniteNumber(0.16) + u"\" StrokeDashArray=\"" +
         FormatFiniteNumber(DotsToXps(15, *m_resolution)) + u" " + FormatFiniteNumber(DotsToXps(30, *m_resolution)) +
         u"\" Data=\"M " + FormatNumberList({x, y}, u",") + u" L " + FormatNumberList({x + w, y}, u",") + u" L " +
         FormatNumberList({x + w, y + h}, u",") + u" L " + FormatNumberList({x, y + h}, u",") + u" z\"/>";
}

HRESULT CPosterComposer::WriteSheet(IXpsDocumentConsumer* writer, LayoutPartContext* context) {
  if (!writer || !context) return E_POINTER;
  if (!m_sourcePage) return E_UNEXPECTED;
  ComRef<IPrintReadStream> in;
  HRESULT hr = m_sourcePage->GetStream(in.Out());
  if (SUCCEEDED(hr) && !in) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = PlaceTiles();
  if (FAILED(hr)) return hr;
  std::u16string marginLine;
  // Building the string can throw, and the boundary turns that into a result.
  hr = XDBoundary([&]() -> HRESULT {
    marginLine = MarginLineMarkup();
    return S_OK;
  });
  for (size_t i = 0; SUCCEEDED(hr) && i < m_tiles.size(); ++i) {
    CPageComposer* tile = m_tiles[i].get();
    // All tiles read the same source stream, so it is rewound before each.
    hr = in->Seek(0, STREAM_SEEK_SET, nullptr);
    // Appended after the enlargement, so a move of the whole poster is not multiplied by it.
    if (SUCCEEDED(hr)) hr = tile->AppendTransform(m_transform);
    if (SUCCEEDED(hr) && m_nup.posterMarginLine) hr = tile->AppendExtraMarkup(marginLine);
    ComRef<IFixedPage> page;
    if (SUCCEEDED(hr)) hr = context->NewOutputPage(m_sourcePage.Get(), m_width, m_height, page.Out());
    if (SUCCEEDED(hr)) hr = tile->SetOutputPage(page.Get());
    ComRef<IPrintWriteStream> out;
    if (SUCCEEDED(hr)) hr = page->GetWriteStream(out.Out());
    if (SUCCEEDED(hr) && !out) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = RewritePageAsFixedPage(tile, in.Get(), out.Get());
    // Stops at the first failure; tiles sent before it stay sent.
    if (FAILED(hr)) break;
    out->Close();
    hr = CopyPageResources(m_sourcePage.Get(), page.Get());
    if (SUCCEEDED(hr)) hr = WritePageTicket(m_sourcePage.Get(), page.Get(), writer, context);
    if (SUCCEEDED(hr)) hr = writer->SendFixedPage(page.Get());
  }
  return hr;
}

// S_FALSE means that the settings ask for no poster and the current composer stays in place.
HRESULT MakePosterComposer(const LayoutSettings& settings, LayoutPartContext* context, LayoutPlacementState* state) {
  if (!state || !context) return E_POINTER;
  if (!IsPosterType(settings.nup)) return S_FALSE;
  if (!state->current) return E_FAIL;
  return XDBoundary([&]() -> HRESULT {
    // Built in full before the assignment, since it copies from the composer that the assignment
    // destroys.
    auto poster = std::make_unique<CPosterComposer>(*state->current, settings.nup, context, &state->resolutionIndex);
    state->current = std::move(poster);
    return S_OK;
  });
}
