// The N-in-1 sheet: 2 to 16 page composers, each already placed on the output paper, written as
// one output page: a grid of cells in the chosen order, each page reduced to fit its cell and
// centred in it, with optional frame or separation lines.
#pragma once

#include <memory>
#include <vector>

#include "layoutsettings.h"
#include "nupgrid.h"
#include "sheetcomposer.h"

// Replaces the grid layout of a sheet (the booklet side lays its two cells out itself).
class INupCellLayout {
 public:
  virtual ~INupCellLayout() = default;
  virtual HRESULT LayoutCells(std::vector<std::unique_ptr<CSheetComposer>>& pages) = 0;
};

// A sheet written as a new FixedPage of the size given, in the folder of firstSource: the sheet
// header, the sheet's content (WritePageContent with the clip-to-region flag) and the end tag;
// the page becomes the sheet's output page and its stream is closed. The ticket is the caller's.
HRESULT WriteSheetMarkup(CSheetComposer* sheet, IFixedPage* firstSource, double width, double height,
                         LayoutPartContext* context, ComRef<IFixedPage>* page);

class CNupSheetComposer : public CSheetComposer {
 public:
  enum Variant {
    kOrientationFromFirstPage = 1,  // the first N-in-1 sheet of a job, and after other pages
    kKeepSheetOrientation = 2,      // later sheets take the job's first-sheet orientation
  };
  // resolutionIndex: the filter's (read at every use); a null context or resolution throws
  // CXDException (E_POINTER).
  CNupSheetComposer(const NupSettings& nup, LayoutPartContext* context, const LONG* resolutionIndex, Variant variant,
                    LONG initialOrientation = kPortrait);

  // The sheet's settings turn with the sheet.
  HRESULT Rotate90(int direction) override;
  HRESULT WriteSheet(IXpsDocumentConsumer* writer, LayoutPartContext* context) override;
  bool IsFull() override;
  HRESULT WritePageContent(IPrintWriteStream* stream, IFixedPage* outputPage, LayoutPartContext* context, bool flag) override;
  HRESULT GetDescriptor(SheetDescriptor* descriptor) override;

  // Takes the page composer. E_FAIL when the sheet's setting is not a sheet type or the sheet is
  // full (the composer is then dropped).
  HRESULT AddPage(std::unique_ptr<CSheetComposer> page, const LayoutSettings& pageSettings);
  void SetLayoutHook(INupCellLayout* hook) { m_hook = hook; }
  HRESULT LayoutCells();

  const NupSettings& Nup() const { return m_nup; }
  const LayoutSettings& SheetSettings() const { return m_sheetSettings; }
  LONG SheetOrientation() const { return m_sheetOrientation; }
  NupGrid Grid() const { return m_grid; }
  size_t PageCount() const { return m_pages.size(); }
  CSheetComposer* Page(size_t i) const { return i < m_pages.size() ? m_pages[i].get() : nullptr; }
  // The border path of the sheet as it stands (for the pages added).
  std::u16string BorderMarkup() const;

 private:
  std::vector<std::unique_ptr<CSheetComposer>> m_pages;
  NupSettings m_nup;
  LayoutSettings m_sheetSettings;
  LONG m_sheetOrientation = kPortrait;
  const LONG* m_resolution;
  LONG m_initialOrientation;
  Variant m_variant;
  LayoutPartContext* m_context;
  NupGrid m_grid;
  LayoutRect m_cellRegion;
  INupCellLayout* m_hook = nullptr;  // not owned
  std::vector<NupSettings> m_pageNup;
  bool m_laidOut = false;
};
