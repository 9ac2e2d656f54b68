/*
 * Gathers source pages into one N-in-1 sheet and writes it as a single output page. The first page
 * added fixes the sheet's size, grid and page order; later pages are turned to match it. Writing
 * then scales and moves each page into its cell, puts the cells inside one canvas with the borders
 * on top, and finishes with the ticket before the page is sent. The markup pieces rely on their
 * order, because each one closes the tag the piece before left open.
 */
#include "nupsheetcomposer.h"

#include <algorithm>

#include "cellwriter.h"
#include "failuredetail.h"
#include "layoutfailure.h"
#include "layoutnumbers.h"
#include "markupwriter.h"
#include "utf8text.h"
#include "xdexception.h"

namespace {
constexpr const char16_t* kXpsNamespace = u"http://schemas.microsoft.com/xps/2005/06";
LONG Inverted(LONG orientation) { return orientation == kPortrait ? kLandscape : kPortrait; }
}  // namespace

// Size and region stay zero until the first page arrives. The resolution is kept as a pointer and
// read when the borders are made, so the variable behind it must outlive the composer.
CNupSheetComposer::CNupSheetComposer(const NupSettings& nup, LayoutPartContext* context, const LONG* resolutionIndex,
                                     Variant variant, LONG initialOrientation)
    : CSheetComposer(0, 0, LayoutRect{}, nullptr),
      m_nup(nup),
      m_resolution(resolutionIndex),
      m_initialOrientation(variant == kKeepSheetOrientation ? initialOrientation : kPortrait),
      m_variant(variant),
      m_context(context) {
  if (!context || !resolutionIndex) ThrowXD(E_POINTER);
}

// The orientation in the settings flips too, because the descriptor for the ticket is made from
// them.
HRESULT CNupSheetComposer::Rotate90(int direction) {
  m_sheetSettings.orientation = Inverted(m_sheetSettings.orientation);
  return CSheetComposer::Rotate90(direction);
}

bool CNupSheetComposer::IsFull() {
  size_t cells = static_cast<size_t>(m_grid.columns * m_grid.rows);
  return !m_pages.empty() && m_pages.size() == cells;
}

HRESULT CNupSheetComposer::GetDescriptor(SheetDescriptor* descriptor) {
  if (!descriptor) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    *descriptor = MakeSheetDescriptor(m_sheetSettings);
    return S_OK;
  });
}

// The composer takes the page over even when adding fails. A page beyond the last cell is refused
// with E_FAIL, so callers need a new sheet once this one is full.
HRESULT CNupSheetComposer::AddPage(std::unique_ptr<CSheetComposer> page, const LayoutSettings& settings) {
  if (!page) return E_POINTER;
  if (!IsNupSheetType(m_nup)) return E_FAIL;
  return XDBoundary([&]() -> HRESULT {
    bool rotating = IsRotatingNupType(m_nup);
    if (m_pages.empty()) {
      m_sheetSettings = settings;
      // Despite its name this is the orientation of the pages within their cells. Portrait 2in1
      // pages with kOrientationFromFirstPage get a grid of 2 columns and 1 row, on a sheet that is
      // itself turned to landscape below. When the sheet's orientation is given instead, a
      // rotating type lays the pages the other way: a portrait sheet gets 1 column and 2 rows of
      // landscape pages.
      m_sheetOrientation = m_variant == kOrientationFromFirstPage
                               ? settings.orientation
                               : (rotating ? Inverted(m_initialOrientation) : m_initialOrientation);
      m_nup.order = NormalizeNupOrder(m_nup.type, m_nup.order, m_sheetOrientation);
      m_grid = NupGridOf(m_nup.type, m_sheetOrientation);
      double w, h;
      LayoutRect region;
      page->GetPageSize(&w, &h);
      page->GetRegion(&region);
      bool turn = m_variant == kOrientationFromFirstPage ? rotating : m_initialOrientation != settings.orientation;
      if (turn) {
        std::swap(w, h);
        std::swap(region.x, region.y);
        std::swap(region.width, region.height);
        m_sheetSettings.orientation = Inverted(m_sheetSettings.orientation);
      }
      m_cellRegion = region;
      m_width = w;
      m_height = h;
      m_region = region;
      SetClip(region, true);
    } else if (m_pages.size() >= static_cast<size_t>(m_grid.columns * m_grid.rows)) {
      return E_FAIL;
    }
    HRESULT hr = S_OK;
    if (settings.orientation != m_sheetOrientation) hr = page->Rotate90(settings.orientation == kPortrait ? 0 : 1);
    // The first page's setting stands for the whole sheet, so a page that differs from it is
    // turned over.
    if (SUCCEEDED(hr) && settings.rotate180 != m_sheetSettings.rotate180) hr = page->Rotate180();
    if (FAILED(hr)) return hr;
    // Both lists share their index; the borders look up a page's own settings by its number.
    m_pageNup.push_back(settings.nup);
    m_pages.push_back(std::move(page));
    return S_OK;
  });
}

// One scale, taken from the first page's size, serves all pages, so a page of another size is not
// fitted separately. Pages must have been turned by AddPage before this, since the turned size is
// what is measured.
HRESULT CNupSheetComposer::LayoutCells() {
  if (m_hook) return m_hook->LayoutCells(m_pages);
  size_t n = m_pages.size();
  if (n == 0) return E_FAIL;
  std::vector<LONG> order = BuildNupCellOrder(m_nup.order, m_grid);
  if (order.empty() || order.size() != static_cast<size_t>(m_grid.columns * m_grid.rows)) return E_FAIL;
  double pw, ph;
  m_pages[0]->GetPageSize(&pw, &ph);
  const LayoutRect& c = m_cellRegion;
  // Written as a negated comparison so that an undefined number is refused along with zero and
  // negative sizes.
  if (!(pw > 0) || !(ph > 0)) {
    HRESULT hr = LayoutRefuses(u"the N-in-1 sheet's first page has no size", pw > 0 ? ph : pw);
    if (IFixedPage* source = m_pages[0]->GetSourcePage()) NameFailedPart(source);
    return hr;
  }
  // The tighter direction decides. A 1000 x 600 region with 2 columns and 1 row and a 500 x 1000
  // page gives min(1, 0.6) = 0.6, so the page becomes 300 x 600 with a gap of 100 on its left and
  // right and none above or below.
  double k = std::min(c.width / (m_grid.columns * pw), c.height / (m_grid.rows * ph));
  double cw = pw * k, ch = ph * k;
  double gapX = (c.width / m_grid.columns - cw) / 2, gapY = (c.height / m_grid.rows - ch) / 2;
  for (LONG r = 0; r < m_grid.rows; ++r)
    for (LONG q = 0; q < m_grid.columns; ++q) {
      LONG number = order[static_cast<size_t>(r * m_grid.columns + q)];
      // A sheet with fewer pages than cells leaves the remaining cells empty.
      if (number < 1 || static_cast<size_t>(number) > n) continue;
      CSheetComposer* page = m_pages[static_cast<size_t>(number - 1)].get();
      HRESULT hr = page->ScaleAt(k, {c.x, c.y});
      // Every column to the left adds one page width and two gaps. In the example above the second
      // column moves by 3 x 100 + 300 = 600, which is the cell's start at 500 plus its gap.
      if (SUCCEEDED(hr)) hr = page->Translate((2 * q + 1) * gapX + q * cw, (2 * r + 1) * gapY + r * ch);
      if (FAILED(hr)) {
        // The page was held back for the sheet: the failure is its own, not the page handled now.
        if (IFixedPage* source = page->GetSourcePage()) NameFailedPart(source);
        return hr;
      }
    }
  return S_OK;
}

std::u16string CNupSheetComposer::BorderMarkup() const {
  // Two dots are 0.32 units at 600 dpi and 0.16 at 1200 dpi, enough to keep half of the 0.32 wide
  // stroke within the region.
  double inset = DotsToXps(2, *m_resolution);
  std::vector<LONG> order = BuildNupCellOrder(m_nup.order, m_grid);
  std::vector<NupBorderCell> cells;
  for (LONG r = 0; r < m_grid.rows; ++r)
    for (LONG q = 0; q < m_grid.columns; ++q) {
      size_t i = static_cast<size_t>(r * m_grid.columns + q);
      if (i >= order.size()) continue;
      LONG number = order[i];
      if (number < 1 || static_cast<size_t>(number) > m_pageNup.size()) continue;
      // Each page's own border settings count, not those of the sheet's first page.
      const NupSettings& own = m_pageNup[static_cast<size_t>(number - 1)];
      cells.push_back({q, r, own.border, own.borderType});
    }
  return NupBorderMarkup(m_cellRegion.x + inset, m_cellRegion.y + inset, m_cellRegion.width - 2 * inset,
                         m_cellRegion.height - 2 * inset, m_grid, cells);
}

HRESULT CNupSheetComposer::WritePageContent(IPrintWriteStream* stream, IFixedPage* outputPage, LayoutPartContext* context,
                                            bool flag) {
  if (!stream || !outputPage) return E_POINTER;
  std::u16string open;
  HRESULT hr = CanvasOpenMarkup(&open, flag);
  if (SUCCEEDED(hr)) hr = WriteUtf8Text(open.c_str(), stream);
  // The cells are laid out once: a second write must not scale the pages again.
  if (SUCCEEDED(hr) && !m_laidOut) {
    hr = LayoutCells();
    m_laidOut = SUCCEEDED(hr);
  }
  if (SUCCEEDED(hr)) hr = WriteCells(m_pages, stream, outputPage, context, flag);
  if (FAILED(hr)) return hr;
  return XDBoundary([&]() -> HRESULT {
    // The borders follow the cells and so are painted over them. The canvas end tag lacks its last
    // bracket, which the next piece supplies.
    std::u16string tail = BorderMarkup() + u"></Canvas";
    return WriteUtf8Text(tail.c_str(), stream);
  });
}

// The output page is set on the sheet before any content is written. On a later failure the
// caller's reference still holds the unfinished page, and its stream has not been closed here.
HRESULT WriteSheetMarkup(CSheetComposer* sheet, IFixedPage* firstSource, double width, double height,
                         LayoutPartContext* context, ComRef<IFixedPage>* page) {
  if (!sheet || !context || !page) return E_POINTER;
  HRESULT hr = context->NewOutputPage(firstSource, width, height, page->Out());
  if (FAILED(hr)) return hr;
  sheet->SetOutputPage(page->Get());
  ComRef<IPrintWriteStream> out;
  hr = (*page)->GetWriteStream(out.Out());
  if (SUCCEEDED(hr) && !out) hr = E_FAIL;
  if (FAILED(hr)) return hr;
  hr = XDBoundary([&]() -> HRESULT {
    std::u16string head = kXmlDeclaration;
    // The start tag stays open because the canvas markup begins with the closing bracket.
    head += u"<FixedPage Width=\"" + FormatFiniteNumber(width) + u"\" Height=\"" + FormatFiniteNumber(height) +
            u"\" xmlns=\"" + kXpsNamespace + u"\" xml:lang=\"und\"";
    return WriteUtf8Text(head.c_str(), out.Get());
  });
  if (SUCCEEDED(hr)) hr = sheet->WritePageContent(out.Get(), page->Get(), context, true);
  if (SUCCEEDED(hr)) hr = WriteUtf8Text(u"></FixedPage>", out.Get());
  if (FAILED(hr)) return hr;
  out->Close();
  return S_OK;
}

// The descriptor must be set before the ticket is written, since the change flags take their
// values from it. Sending comes last, so a failed step sends nothing.
HRESULT CNupSheetComposer::WriteSheet(IXpsDocumentConsumer* writer, LayoutPartContext* context) {
  if (!writer || !context) return E_POINTER;
  if (m_pages.empty()) return E_FAIL;
  IFixedPage* firstSource = m_pages[0]->GetSourcePage();
  ComRef<IFixedPage> page;
  HRESULT hr = WriteSheetMarkup(this, firstSource, m_width, m_height, context, &page);
  if (FAILED(hr)) return hr;
  SheetDescriptor descriptor;
  hr = GetDescriptor(&descriptor);
  if (SUCCEEDED(hr)) hr = SetDescriptor(descriptor);
  // A sheet of pages without source (blank cells only) has no ticket to start from.
  if (SUCCEEDED(hr)) hr = WritePageTicket(firstSource ? firstSource : page.Get(), page.Get(), writer, context);
  if (FAILED(hr)) return hr;
  return writer->SendFixedPage(page.Get());
}
