// The booklet: the job's pages grouped into items (single pages, N-in-1 sheets, blanks), padded
// for the covers and to a multiple of four, ordered so that the folded sheets read in order, and
// written two items to a side. CBookletSheetComposer is one side of a booklet sheet: a 2in1
// sheet whose two cells are laid out by BookletCellLayout (each cell moved towards the fold by
// its own bind shift), with an optional frame around each page.
#pragma once

#include <memory>
#include <vector>

#include "layoutsettings.h"
#include "nupsheetcomposer.h"

struct BookletItem {
  enum Kind : LONG { kBlank = 0, kSinglePage = 1, kNupGroup = 2 };
  LONG kind = kBlank;
  LONG page = -1;     // kSinglePage: the index of the buffered page
  LONG cover = 0;     // kSinglePage: the page is a cover page
  std::vector<LONG> pages;  // kNupGroup
};

// Pads the items for the covers and to a multiple of four (the slot rules below).
std::vector<BookletItem> PadBookletItems(const std::vector<BookletItem>& items, const CoverSettings& front,
                                         const CoverSettings& back);
// For t padded items (t a multiple of 4), the item shown at each position: 0, t-1, 1, t-2, ...
// Consecutive positions (0, 1), (2, 3), ... are the sides. Empty for another t.
std::vector<size_t> BookletPositionOrder(size_t t);
// The 2in1 order of a side by the booklet binding (0 Left, 1 Right, 2 Top, 3 Bottom).
LONG BookletSideOrder(LONG bookletBinding, bool backSide);

class BookletCellLayout : public INupCellLayout {
 public:
  struct Size {
    double width, height;
  };
  // Columns x rows must be 2: E_INVALIDARG (thrown as CXDException).
  BookletCellLayout(LONG orientation, Size cellPage, Size sidePage, const LayoutRect& sideRegion, const NupSettings& nup);
  void SetCellShift(int index, double shift, bool autoShift);
  HRESULT LayoutCells(std::vector<std::unique_ptr<CSheetComposer>>& pages) override;
  // The cell area of item i, with or without its shift, on the rectangle given.
  LayoutRect CellArea(int i, bool withShift, const LayoutRect& on) const;
  bool SideBySide() const { return m_grid.columns == 2; }
  double Shift(int i) const { return m_shift[i]; }
  bool AutoShift(int i) const { return m_auto[i]; }
  // The scale of cell i's page.
  double CellScale(int i, bool withShift, const LayoutRect& on) const;
  // Whether item i sits in the first cell (column or row 0).
  bool InFirstCell(int i) const;

 private:
  double m_shift[2] = {0, 0};
  bool m_auto[2] = {true, true};
  LONG m_orientation;
  Size m_cellPage, m_sidePage;
  LayoutRect m_region;
  NupGrid m_grid;
  std::vector<LONG> m_order;
};

class CBookletSheetComposer : public CSheetComposer {
 public:
  CBookletSheetComposer(const LayoutSettings& jobSettings, LayoutPartContext* context, bool backSide, const LONG* resolutionIndex,
                        LONG bookletBinding);  // the job's, 0 Left .. 3 Bottom
  ~CBookletSheetComposer() override;

  HRESULT WriteSheet(IXpsDocumentConsumer* writer, LayoutPartContext* context) override;
  bool IsFull() override { return m_placed == 2; }
  HRESULT WritePageContent(IPrintWriteStream* stream, IFixedPage* outputPage, LayoutPartContext* context, bool flag) override;
  bool IsOnlyBlanks() const { return m_onlyBlanks; }

  // One cell of the side with a page (or N-in-1 sheet) composer, its cell shift; E_FAIL when
  // the side is full.
  HRESULT AddPageToSide(std::unique_ptr<CSheetComposer> composer, const LayoutSettings& settings, double shift, bool autoShift);
  HRESULT AddBlankToSide();
  std::u16string BorderMarkup() const;

 private:
  std::unique_ptr<CNupSheetComposer> m_inner;
  std::unique_ptr<BookletCellLayout> m_cells;
  LayoutSettings m_sideSettings;
  LayoutPartContext* m_context;
  bool m_backSide;
  LONG m_jobOrientation;
  const LONG* m_resolution;
  int m_placed = 0;
  bool m_onlyBlanks = true;
  bool m_occupied[2] = {false, false};
};
