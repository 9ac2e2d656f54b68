/*
 * Works out where a tab and its text go on one sheet of tab paper. The constructor finds the entry
 * of one element number, picks its tab paper and turns the paper's dot sizes into hundredths of a
 * millimetre; the getters scale these to page units of 1/96 inch. For text, PlaceLines lays the
 * measured lines out in an unturned block, and TextTransform then needs that block's width and
 * height to turn it and place it in the tab box. LandscapeTransform turns the finished strip as a
 * whole.
 */
#include "tablayout.h"

#include <algorithm>
#include <cmath>

#include "formatdouble.h"
#include "xdexception.h"

CTabLayout::CTabLayout(LONG orientation, const PerPageSettingList* list, const InputBinSelection& tray, LONG resolution,
                       LONG elementNumber, LONG mode)
    : m_orientation(orientation), m_resolution(resolution), m_elementNumber(elementNumber), m_mode(mode), m_tray(tray) {
  if (!list) ThrowXD(E_POINTER);
  for (const auto& entry : list->entries) {
    if (entry->elementNumber == elementNumber) {
      // Only a plain pointer is kept, as with m_paper below, so the list must outlive this layout.
      // The first entry with the number wins.
      m_entry = entry.get();
      m_found = 1;
      break;
    }
  }
  // Construction fails unless the entry has a tab and a valid paper index. GetContentBox and
  // GetTextShift rely on this and use m_paper without a test.
  if (!m_found || !m_entry->tab) ThrowXD(kTabNotSupported);
  const LONG paperIndex = m_entry->tab->tabPaperIndex;
  if (paperIndex < 0 || static_cast<size_t>(paperIndex) >= list->tabPapers.size()) ThrowXD(kTabNotSupported);
  m_paper = list->tabPapers[paperIndex].get();
  const PaperSizeInfo& p = m_paper->paper;
  m_width = DotsToMm100(p.widthDots, resolution);
  m_height = DotsToMm100(p.heightDots, resolution);
  m_marginX = DotsToMm100(p.leftMarginDots, resolution);
  m_marginY = DotsToMm100(p.topMarginDots, resolution);
  // Orientation 0 is landscape. The lead margin is the top margin there and the left margin
  // otherwise.
  m_lead = orientation == 0 ? m_marginY : m_marginX;
  m_printableWidth = DotsToMm100(p.printableWidthDots, resolution);
  m_printableHeight = DotsToMm100(p.printableHeightDots, resolution);
  m_tabHeight = TabHeightOf(*m_paper, resolution);
}

// Gives the top left corner of this tab's box. Positions count from 1, so 0 is refused rather than
// placed one step above the strip.
HRESULT CTabLayout::GetTabOrigin(LayoutPoint* origin) const {
  if (!origin) return E_POINTER;
  if (!m_found) return kTabNotSupported;
  const LONG position = m_entry->tab->position;
  if (position == 0) return kTabNotSupported;
  origin->x = (m_printableWidth + m_marginX - m_stripWidth) * kMm100ToPage;
  // With a gap of 500, a tab height of 5000 and position 3, the box starts 5500 * 2 = 11000 below
  // the first tab, which itself starts spaceAbove below the top margin.
  origin->y = ((m_paper->gap + m_tabHeight) * (position - 1) + m_paper->spaceAbove + m_marginY) * kMm100ToPage;
  return S_OK;
}

HRESULT CTabLayout::GetTabBoxSize(LayoutPoint* size) const {
  if (!size) return E_POINTER;
  size->x = m_stripWidth * kMm100ToPage;
  size->y = m_tabHeight * kMm100ToPage;
  return S_OK;
}

// The strip runs the full printable height and holds the boxes of all positions, unlike
// GetTabBoxSize, which covers one tab.
HRESULT CTabLayout::GetStripSize(LayoutPoint* size) const {
  if (!size) return E_POINTER;
  if (!m_found) return kTabNotSupported;
  size->x = m_stripWidth * kMm100ToPage;
  size->y = m_printableHeight * kMm100ToPage;
  return S_OK;
}

// The area left for the page's own content: the printable area less the strip at its right edge,
// so content cannot run into the tabs.
HRESULT CTabLayout::GetClipRect(LayoutRect* rect) const {
  if (!rect) return E_POINTER;
  *rect = {m_marginX * kMm100ToPage, m_marginY * kMm100ToPage, (m_printableWidth - m_stripWidth) * kMm100ToPage,
           m_printableHeight * kMm100ToPage};
  return S_OK;
}

HRESULT CTabLayout::GetContentBox(LayoutRect* rect) const {
  if (!rect) return E_POINTER;
  const PaperSizeInfo& p = m_paper->paper;
  // Goes from dots straight to page units without the stored hundredths of a millimetre: at 600
  // dots per inch, 100 dots become 100 * 96 / 600 = 16.
  const double toPage = 96.0 / DotsPerInch(m_resolution);
  *rect = {p.leftMarginDots * toPage, p.topMarginDots * toPage, p.printableWidthDots * toPage,
           p.printableHeightDots * toPage};
  return S_OK;
}

// Vertical text gets 90 degrees like normal text; only flipped text is turned the other way.
HRESULT CTabLayout::GetTextAngle(double* degrees) const {
  if (!degrees) return E_POINTER;
  if (!m_found) return kTabNotSupported;
  *degrees = m_entry->tab->textOrientation == kTabTextFlipped ? 270.0 : 90.0;
  return S_OK;
}

HRESULT CTabLayout::GetTextShift(double* shift) const {
  if (!shift) return E_POINTER;
  *shift = m_paper->textShift * kMm100ToPage;
  return S_OK;
}

std::u16string CTabLayout::GetTabPaperWidthText() const { return FormatDouble6(m_width * kMm100ToPage); }
std::u16string CTabLayout::GetTabPaperHeightText() const { return FormatDouble6(m_height * kMm100ToPage); }

// Gives each line's origin inside the unturned block, plus the block's size. The line's own
// measured offset is added to its origin. Without lines the block is 0 by 0 and the call still
// succeeds.
HRESULT CTabLayout::PlaceLines(const std::vector<MeasuredLine>& lines, double lastHeightWithDescent,
                               std::vector<LayoutPoint>* origins, double* blockWidth, double* blockHeight) const {
  if (!origins || !blockWidth || !blockHeight) return E_POINTER;
  if (!m_found) return kTabNotSupported;
  origins->clear();
  const TabSetting& tab = *m_entry->tab;
  double width = 0, height = 0, tallest = 0;
  for (const MeasuredLine& l : lines) {
    width = std::max(width, l.width);
    tallest = std::max(tallest, l.height);
  }
  const LONG v = tab.verticalPosition;
  if (v < 0 || v > 2) return E_INVALIDARG;
  // Aligns a shorter line within the widest one. At 90 degrees the block's x axis runs down the
  // page, at 270 degrees up it, so "top" (v == 0) is the line's start in one case and its end in
  // the other. With a width of 100 and a line of 60, flipped top alignment gives 40, normal gives
  // 0.
  auto alongBlock = [&](double w, bool flipped) {
    if (v == 1) return (width - w) / 2;
    if (v == 0) return flipped ? width - w : 0.0;
    return flipped ? 0.0 : width - w;
  };
  if (tab.textOrientation == kTabTextVertical) {
    // Lines of vertical text share one pitch, the tallest line, and their origins sit in the
    // middle of it: with a tallest line of 10, at 5, 15 and 25.
    height = tallest * static_cast<double>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
      origins->push_back({alongBlock(lines[i].width, false) + lines[i].offsetX,
                          tallest * (static_cast<double>(i) + 0.5) + lines[i].offsetY});
  } else {
    const bool flipped = tab.textOrientation == kTabTextFlipped;
    double before = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const bool last = i + 1 == lines.size();
      // The last line counts with its descent so that the block encloses it, but origins use the
      // plain heights. Heights 10 and 12 with a last height of 15 give origins at 10 and 22 and a
      // block height of 25.
      height += last ? lastHeightWithDescent : lines[i].height;
      origins->push_back({alongBlock(lines[i].width, flipped) + lines[i].offsetX, before + lines[i].height + lines[i].offsetY});
      before += lines[i].height;
    }
  }
  *blockWidth = width;
  *blockHeight = height;
  return S_OK;
}

// Builds the matrix from block coordinates to the page. It needs the sizes PlaceLines returned for
// the same lines.
HRESULT CTabLayout::TextTransform(double blockWidth, double blockHeight, AffineMatrix* transform) const {
  if (!transform) return E_POINTER;
  double angle = 0, shift = 0;
  LayoutPoint origin, box;
  HRESULT hr = GetTextAngle(&angle);
  if (SUCCEEDED(hr)) hr = GetTabOrigin(&origin);
  if (SUCCEEDED(hr)) hr = GetTabBoxSize(&box);
  if (SUCCEEDED(hr)) hr = GetTextShift(&shift);
  if (FAILED(hr)) return hr;
  const double radians = angle * 3.14159265358979323846 / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  // Turning about (0, 0) moves the block off the origin, so its bounding box is taken from the
  // four turned corners. A block of 40 by 10 at 90 degrees spans x from -10 to 0 and y from 0 to
  // 40.
  const double corners[4][2] = {{0, 0}, {blockWidth, 0}, {blockWidth, blockHeight}, {0, blockHeight}};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const double x = corners[i][0] * c - corners[i][1] * s, y = corners[i][0] * s + corners[i][1] * c;
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y > maxY) maxY = y;
  }
  const double bw = maxX - minX, bh = maxY - minY;
  const TabSetting& tab = *m_entry->tab;
  double x = 0, y = 0;
  switch (tab.verticalPosition) {
    case 0: y = origin.y; break;
    case 1: y = origin.y + (box.y - bh) / 2; break;
    case 2: y = origin.y + box.y - bh; break;
    default: return E_INVALIDARG;
  }
  // Horizontal 0 puts the block at the right edge of the box and 2 at the left, while vertical 0
  // above is the top.
  switch (tab.horizontalPosition) {
    case 0: x = origin.x + box.x - bw; break;
    case 1: x = origin.x + (box.x - bw) / 2; break;
    case 2: x = origin.x; break;
    default: return E_INVALIDARG;
  }
  x += shift;
  transform->Reset();
  transform->RotateAt(angle, AffinePoint{0, 0}, AffineOtherAfter);
  // Subtracting the minimum brings the corner of the turned bounding box, not the block's origin,
  // to (x, y): with x = 100 and minX = -10 the move is 110. It must follow the rotation, as it is
  // measured along page axes.
  transform->Translate(x - minX, y - minY, AffineOtherAfter);
  return transform->Status() == AffineOk ? S_OK : E_FAIL;
}

// Turns the upright strip a quarter turn for a landscape page.
HRESULT CTabLayout::LandscapeTransform(AffineMatrix* transform) const {
  if (!transform) return E_POINTER;
  LayoutPoint origin;
  HRESULT hr = GetTabOrigin(&origin);
  if (FAILED(hr)) return hr;
  const double lead = LeadMargin(), printableHeight = m_printableHeight * kMm100ToPage;
  transform->Reset();
  // Rotation and move together take (x, y) to (printableHeight + lead - y, x). With a lead of 16
  // and a printable height of 1000, the point (700, 16) lands on (1000, 700), so the strip ends up
  // along the bottom of the page.
  transform->RotateAt(90, AffinePoint{origin.x, lead}, AffineOtherAfter);
  transform->Translate(printableHeight - origin.x, origin.x - lead, AffineOtherAfter);
  return transform->Status() == AffineOk ? S_OK : E_FAIL;
}
