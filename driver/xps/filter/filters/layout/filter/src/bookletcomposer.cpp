/*
 * Builds the sides of a booklet, two cells to a side. The free functions pad the item list to
 * whole sheets of four positions and give the order in which the positions are printed; the caller
 * then fills one side composer after another in that order. Each side hands its pages to an inner
 * 2-in-1 composer and plugs in its own cell layout, which scales the pages and moves them away
 * from the fold. The cell shift must be recorded before the page is added, and the same shifts are
 * used again when the borders are drawn around the occupied cells.
 */
#include "bookletcomposer.h"

#include <algorithm>

#include "layoutfailure.h"
#include "layoutnumbers.h"
#include "markupwriter.h"
#include "utf8text.h"
#include "xdexception.h"

namespace {
LONG Inverted(LONG orientation) { return orientation == kPortrait ? kLandscape : kPortrait; }
bool IsMode(const CoverSettings& c, LONG mode) { return c.on && c.mode == mode; }
constexpr LONG kModeBlank = 0, kModeSimplex = 1, kModeDuplex = 2;
}  // namespace

// Rounds up to a multiple of four and fixes where the blanks go. A simplex front cover costs one
// blank behind it, a blank front cover costs two. Four items with a simplex back cover give 8
// positions: items 0 to 2, four blanks, then item 3 alone on the last position.
std::vector<BookletItem> PadBookletItems(const std::vector<BookletItem>& items, const CoverSettings& front,
                                         const CoverSettings& back) {
  size_t m = items.size(), total = m;
  if (IsMode(front, kModeSimplex)) total += 1;
  if (IsMode(front, kModeBlank)) total += 2;
  // A simplex back cover needs a blank right before it and a blank one needs two free positions at
  // the end, so totals that leave no such room grow by a sheet. With a blank back cover, 3 items
  // would leave one free position and go to 8, while 6 items already round up to 8 with two free.
  if ((IsMode(back, kModeSimplex) && total % 4 == 0) || (IsMode(back, kModeBlank) && (total % 4 == 0 || total % 4 == 3)))
    total += 4;
  total = (total + 3) / 4 * 4;
  std::vector<BookletItem> padded;
  padded.reserve(total);
  size_t next = 0;
  for (size_t d = 0; d < total; ++d) {
    size_t left = m - next;
    // The last one or two items are held back until only their final positions are left. The d > 1
    // tests keep the first two positions out of this, so a lone item with a simplex back cover
    // still lands at position 0. The left == 0 test stops the read past the end of items.
    bool blank = (d < 2 && IsMode(front, kModeBlank)) || (d == 1 && IsMode(front, kModeSimplex)) ||
                 (d > 1 && left == 1 && d < total - 1 && IsMode(back, kModeSimplex)) ||
                 (d > 1 && left == 2 && d < total - 2 && IsMode(back, kModeDuplex)) || left == 0;
    padded.push_back(blank ? BookletItem{} : items[next++]);
  }
  return padded;
}

// Entry p is the padded item that is printed p-th, two entries to a side. For t = 8 the result is
// 0, 7, 1, 6, 2, 5, 3, 4: the outer sheet carries 0 and 7 on one side, 1 and 6 on the other. A
// count that is not a positive multiple of four gives an empty list.
std::vector<size_t> BookletPositionOrder(size_t t) {
  if (t == 0 || t % 4 != 0) return {};
  std::vector<size_t> at(t);
  for (size_t i = 0; i < t / 2; ++i) at[2 * i] = i;
  for (size_t j = 0; j < t / 2; ++j) at[t - 1 - 2 * j] = t / 2 + j;
  return at;
}

// The back side runs opposite to the front for the same binding, because the sheet is turned over
// between them. A binding outside 0 to 3 is treated as 0.
LONG BookletSideOrder(LONG binding, bool backSide) {
  static constexpr LONG kFront[] = {kOrderRightToLeft, kOrderLeftToRight, kOrderBottomToTop, kOrderTopToBottom};
  static constexpr LONG kBack[] = {kOrderLeftToRight, kOrderRightToLeft, kOrderTopToBottom, kOrderBottomToTop};
  if (binding < 0 || binding > 3) binding = 0;
  return backSide ? kBack[binding] : kFront[binding];
}

// --- BookletCellLayout ------------------------------------------------------------------------

BookletCellLayout::BookletCellLayout(LONG orientation, Size cellPage, Size sidePage, const LayoutRect& region,
                                     const NupSettings& nup)
    : m_orientation(orientation), m_cellPage(cellPage), m_sidePage(sidePage), m_region(region) {
  m_grid = NupGridOf(kNup2in1, orientation);
  // The rest of the class indexes two shifts and two cells, so any other grid ends the
  // construction with an exception.
  if (m_grid.columns * m_grid.rows != 2) ThrowXD(E_INVALIDARG);
  m_order = BuildNupCellOrder(NormalizeNupOrder(kNup2in1, nup.order, orientation), m_grid);
  if (m_order.size() != 2) ThrowXD(E_INVALIDARG);
}

void BookletCellLayout::SetCellShift(int index, double shift, bool autoShift) {
  if (index < 0 || index > 1) return;
  m_shift[index] = shift;
  m_auto[index] = autoShift;
}

// Maps a page index to its place on the sheet. With the order {2, 1}, page 0 sits in the second
// cell and page 1 in the first.
bool BookletCellLayout::InFirstCell(int i) const {
  // The cell whose order value is i + 1; cells are numbered row by row.
  for (size_t c = 0; c < m_order.size(); ++c)
    if (m_order[c] == i + 1) return c == 0;
  return false;
}

// The space for page i, as a size only; x and y stay 0. A side of 1000 by 700 with margins of 20
// leaves 960 by 660, so side by side each cell gets 480 by 660, and an automatic shift of 30 makes
// that 450 by 660.
LayoutRect BookletCellLayout::CellArea(int i, bool withShift, const LayoutRect& on) const {
  // The side page less the larger margin on every side.
  double m = std::max(on.x, on.y);
  double w = m_sidePage.width - 2 * m, h = m_sidePage.height - 2 * m;
  LayoutRect a{0, 0, SideBySide() ? w / 2 : w, SideBySide() ? h : h / 2};
  if (withShift && m_auto[i] && i >= 0 && i < 2) {
    double& half = SideBySide() ? a.width : a.height;
    // A shift larger than the half is left out, so the area never turns negative.
    if (m_shift[i] <= half) half -= m_shift[i];
  }
  return a;
}

double BookletCellLayout::CellScale(int i, bool withShift, const LayoutRect& on) const {
  LayoutRect a = CellArea(i, withShift, on);
  return std::min(a.height / m_cellPage.height, a.width / m_cellPage.width);
}

// Page p goes to the cell whose order value is p + 1. It is scaled to fit its area with its
// proportions kept, then centred there.
HRESULT BookletCellLayout::LayoutCells(std::vector<std::unique_ptr<CSheetComposer>>& pages) {
  if (pages.empty() || pages.size() > 2) return E_FAIL;
  if (!(m_cellPage.width > 0) || !(m_cellPage.height > 0))
    return LayoutRefuses(u"the booklet side's cells have no size", m_cellPage.width > 0 ? m_cellPage.height : m_cellPage.width);
  for (LONG r = 0; r < m_grid.rows; ++r)
    for (LONG q = 0; q < m_grid.columns; ++q) {
      size_t cell = static_cast<size_t>(r * m_grid.columns + q);
      LONG p = m_order[cell] - 1;
      // A side with a single page leaves its other cell empty.
      if (p < 0 || static_cast<size_t>(p) >= pages.size()) continue;
      int i = static_cast<int>(p);
      LayoutRect area = CellArea(i, true, m_region);
      double k = std::min(area.height / m_cellPage.height, area.width / m_cellPage.width);
      CSheetComposer* page = pages[static_cast<size_t>(p)].get();
      HRESULT hr = page->ScaleAboutRegion(k);
      if (FAILED(hr)) return hr;
      double w = (m_cellPage.width - 2 * m_region.x) * k, h = (m_cellPage.height - 2 * m_region.x) * k;
      double dx = (area.width - w) / 2, dy = (area.height - h) / 2;
      // The second cell starts at the middle plus its automatic shift. In a region 960 wide with a
      // shift of 30 it starts at 510, while the first cell ends at 450, so the free strip lies
      // along the fold.
      if (cell == 1) {
        if (SideBySide()) dx += m_region.width / 2 + (m_auto[i] ? m_shift[i] : 0);
        else dy += m_region.height / 2 + (m_auto[i] ? m_shift[i] : 0);
      }
      hr = page->Translate(dx, dy);
      // A shift that is not automatic does not shrink the page; it pushes it outwards, the first
      // cell towards the origin and the second away from it.
      if (SUCCEEDED(hr) && !m_auto[i]) {
        double s = cell == 0 ? -m_shift[i] : m_shift[i];
        hr = SideBySide() ? page->Translate(s, 0) : page->Translate(0, s);
      }
      if (FAILED(hr)) return hr;
    }
  return S_OK;
}

// --- CBookletSheetComposer --------------------------------------------------------------------

CBookletSheetComposer::CBookletSheetComposer(const LayoutSettings& job, LayoutPartContext* context, bool backSide,
                                             const LONG* resolution, LONG bookletBinding)
    : CSheetComposer(0, 0, LayoutRect{}, nullptr),
      m_sideSettings(job),
      m_context(context),
      m_backSide(backSide),
      m_jobOrientation(job.orientation),
      m_resolution(resolution) {
  if (!context || !resolution) ThrowXD(E_POINTER);
  PaperSizeInfo paper = TurnPaper(job.paper.output, job.orientation);
  LONG res = *resolution;
  m_width = DotsToXps(paper.widthDots, res);
  m_height = DotsToXps(paper.heightDots, res);
  m_region = {DotsToXps(paper.leftMarginDots, res), DotsToXps(paper.topMarginDots, res),
              DotsToXps(paper.printableWidthDots, res), DotsToXps(paper.printableHeightDots, res)};
  if (!(m_width > 0) || !(m_height > 0) || !(m_region.width > 0) || !(m_region.height > 0)) ThrowXD(E_INVALIDARG);
  // Cell and side always lie in opposite directions. Paper turned to 210 by 297 gives a side of
  // 297 by 210 with cells of 210 by 297; for a rotating n-up type the side stays 210 by 297 and
  // the cells become 297 by 210.
  BookletCellLayout::Size cell{m_width, m_height};
  if (!IsRotatingNupType(job.nup)) {
    std::swap(m_width, m_height);
    std::swap(m_region.x, m_region.y);
    std::swap(m_region.width, m_region.height);
    m_sideSettings.orientation = Inverted(m_sideSettings.orientation);
  } else {
    std::swap(cell.width, cell.height);
  }
  SetClipRect(m_region);
  NupSettings nup;
  nup.on = 1;
  nup.type = kNup2in1;
  nup.order = BookletSideOrder(bookletBinding, backSide);
  nup.bookletBorder = job.duplex.bookletBorder;
  m_inner = std::make_unique<CNupSheetComposer>(nup, context, resolution, CNupSheetComposer::kKeepSheetOrientation,
                                                m_sideSettings.orientation);
  m_cells = std::make_unique<BookletCellLayout>(Inverted(m_sideSettings.orientation), cell,
                                                BookletCellLayout::Size{m_width, m_height}, m_region, nup);
  // The inner composer gets a plain pointer; m_cells keeps the ownership and has to stay alive
  // while pages are laid out.
  m_inner->SetLayoutHook(m_cells.get());
}

CBookletSheetComposer::~CBookletSheetComposer() = default;

HRESULT CBookletSheetComposer::AddPageToSide(std::unique_ptr<CSheetComposer> composer, const LayoutSettings& settings,
                                             double shift, bool autoShift) {
  if (!composer) return E_POINTER;
  if (IsFull()) return E_FAIL;
  // The shift is stored under the index the page is about to take. m_placed moves on only after a
  // successful add, so a failed page does not use up a cell.
  m_cells->SetCellShift(m_placed, shift, autoShift);
  HRESULT hr = m_inner->AddPage(std::move(composer), settings);
  if (FAILED(hr)) return hr;
  m_occupied[m_placed] = true;
  m_onlyBlanks = false;
  ++m_placed;
  return S_OK;
}

// Fills a cell so that the next page falls into the right one. The cell is not marked occupied and
// gets no border, and a side made only of these still counts as blank.
HRESULT CBookletSheetComposer::AddBlankToSide() {
  if (IsFull()) return E_FAIL;
  return XDBoundary([&]() -> HRESULT {
    LayoutSettings blankSettings = m_sideSettings;
    // The constructor may have inverted the side's orientation, but a blank has to look like an
    // ordinary page of the job.
    blankSettings.orientation = m_jobOrientation;
    PaperSizeInfo paper = TurnPaper(m_sideSettings.paper.output, m_jobOrientation);
    LONG res = *m_resolution;
    auto blank = std::make_unique<CBlankSheet>(
        DotsToXps(paper.widthDots, res), DotsToXps(paper.heightDots, res),
        LayoutRect{DotsToXps(paper.leftMarginDots, res), DotsToXps(paper.topMarginDots, res),
                   DotsToXps(paper.printableWidthDots, res), DotsToXps(paper.printableHeightDots, res)});
    m_cells->SetCellShift(m_placed, 0, true);
    HRESULT hr = m_inner->AddPage(std::move(blank), blankSettings);
    if (FAILED(hr)) return hr;
    ++m_placed;
    return S_OK;
  });
}

// Frames the occupied cells. Each piece begins with the bracket that closes the element before it
// and leaves its own closing bracket to whatever follows, so the pieces can be chained or be
// absent.
std::u16string CBookletSheetComposer::BorderMarkup() const {
  if (!m_sideSettings.duplex.bookletBorder) return {};
  double inset = DotsToXps(2, *m_resolution);
  LayoutRect R{m_region.x + inset, m_region.y + inset, m_region.width - 2 * inset, m_region.height - 2 * inset};
  std::u16string out;
  for (int i = 0; i < 2; ++i) {
    if (!m_occupied[i]) continue;
    double k0 = m_cells->CellScale(i, true, R), k1 = m_cells->CellScale(i, false, R);
    LayoutRect A = m_cells->CellArea(i, true, R);
    bool autoCell = m_cells->AutoShift(i);
    double shift = m_cells->Shift(i);
    bool first = m_cells->InFirstCell(i);
    double x, y, w, h;
    if (m_cells->SideBySide()) {
      w = autoCell ? A.width : R.width / 2;
      // The frame shrinks by the same ratio as the page. If the shift cuts a 480 wide cell to 450
      // and width is the limit, k0 / k1 is 0.9375 and a height of 660 becomes 618.75, centred in
      // the region.
      h = autoCell && k1 > 0 ? R.height * k0 / k1 : R.height;
      // An automatic cell keeps to the outer edge because its width is already reduced; otherwise
      // the full half is moved outwards by the shift, as LayoutCells does with the page.
      x = first ? R.x - (autoCell ? 0 : shift) : R.x + R.width - w + (autoCell ? 0 : shift);
      y = R.y + (R.height - h) / 2;
    } else {
      h = autoCell ? A.height : R.height / 2;
      w = autoCell && k1 > 0 ? R.width * k0 / k1 : R.width;
      y = first ? R.y - (autoCell ? 0 : shift) : R.y + R.height - h + (autoCell ? 0 : shift);
      x = R.x + (R.width - w) / 2;
    }
    out += u"><Path Stroke=\"#FF000000\" StrokeThickness=\"" + FormatFiniteNumber(0.32) + u"\" Data=\"M " +
           FormatNumberList({x, y}, u",") + u" L " + FormatNumberList({x + w, y}, u",") + u" L " +
           FormatNumberList({x + w, y + h}, u",") + u" L " + FormatNumberList({x, y + h}, u",") + u" z\"/";
  }
  return out;
}

HRESULT CBookletSheetComposer::WritePageContent(IPrintWriteStream* stream, IFixedPage* outputPage, LayoutPartContext* context,
                                                bool) {
  if (!stream || !outputPage) return E_POINTER;
  std::u16string open;
  HRESULT hr = CanvasOpenMarkup(&open, true);
  if (SUCCEEDED(hr)) hr = WriteUtf8Text(open.c_str(), stream);
  if (SUCCEEDED(hr) && m_inner->PageCount() > 0) hr = m_inner->WritePageContent(stream, outputPage, context, false);
  if (FAILED(hr)) return hr;
  return XDBoundary([&]() -> HRESULT {
    // Closes the canvas opened above; the borders come after the pages and so are painted over
    // them.
    std::u16string tail = BorderMarkup() + u"></Canvas";
    return WriteUtf8Text(tail.c_str(), stream);
  });
}

HRESULT CBookletSheetComposer::WriteSheet(IXpsDocumentConsumer* writer, LayoutPartContext* context) {
  if (!writer || !context) return E_POINTER;
  IFixedPage* source = nullptr;
  // The first page that has a source stands for the side; it stays null when none of them has one.
  for (size_t i = 0; i < m_inner->PageCount() && !source; ++i) source = m_inner->Page(i)->GetSourcePage();
  ComRef<IFixedPage> page;
  HRESULT hr = WriteSheetMarkup(this, source, m_width, m_height, context, &page);
  // The side's ticket carries its own changes only (none: the job's ticket stands).
  if (SUCCEEDED(hr)) hr = WriteOwnPageTicket(page.Get(), writer, context);
  if (FAILED(hr)) return hr;
  return writer->SendFixedPage(page.Get());
}
