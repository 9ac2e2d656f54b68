// Where the tab of one per-page entry lies on its tab paper, in page units (1/96 inch): a tab
// paper is a paper with a strip along its right edge cut into equal tabs. Sizes are held in
// 0.01 mm, converted from the tab paper's device dots at the job's resolution.
#pragma once

#include <string>

#include "affinematrix.h"
#include "perpagesettings.h"

// The width of the tab strip, 0.01 mm.
inline constexpr LONG kTabStripWidth = 1270;
// 0.01 mm in page units.
inline constexpr double kMm100ToPage = 96.0 / 2540.0;

struct LayoutRect {
  double x = 0, y = 0, width = 0, height = 0;
};
struct LayoutPoint {
  double x = 0, y = 0;
};

// The tab not supported: no entry with the element number, or a position still unresolved.
constexpr HRESULT kTabNotSupported = static_cast<HRESULT>(0x80070032L);

class CTabLayout {
 public:
  // orientation 0 landscape, 1 portrait; resolution 0 (600 dpi) or 1 (1200 dpi). Throws
  // CXDException: E_POINTER without a list, 0x80070032 when no entry has the element number or
  // its tab paper is missing.
  CTabLayout(LONG orientation, const PerPageSettingList* list, const InputBinSelection& tray, LONG resolution,
             LONG elementNumber, LONG mode);
  virtual ~CTabLayout() = default;
  CTabLayout(const CTabLayout&) = default;
  CTabLayout& operator=(const CTabLayout&) = default;

  HRESULT GetTabOrigin(LayoutPoint* origin) const;
  HRESULT GetTabBoxSize(LayoutPoint* size) const;
  HRESULT GetStripSize(LayoutPoint* size) const;
  HRESULT GetClipRect(LayoutRect* rect) const;
  HRESULT GetContentBox(LayoutRect* rect) const;
  HRESULT GetTextAngle(double* degrees) const;
  HRESULT GetTextShift(double* shift) const;
  double LeadMargin() const { return m_lead * kMm100ToPage; }
  std::u16string GetTabPaperWidthText() const;
  std::u16string GetTabPaperHeightText() const;

  const TabSetting& Tab() const { return *m_entry->tab; }
  const TabPaperSetting& Paper() const { return *m_paper; }
  LONG Mode() const { return m_mode; }
  LONG Orientation() const { return m_orientation; }
  LONG ElementNumber() const { return m_elementNumber; }
  const InputBinSelection& Tray() const { return m_tray; }
  double TabHeight() const { return m_tabHeight; }

  // The text block of measured lines: each line's origin inside the block and the block size.
  // widths/heights/offsets as MeasureRun gives them, per line; lastHeightWithDescent is the
  // last line's height measured with its descent (Normal and Flipped only).
  struct MeasuredLine {
    double width = 0, height = 0, offsetX = 0, offsetY = 0;
  };
  HRESULT PlaceLines(const std::vector<MeasuredLine>& lines, double lastHeightWithDescent,
                     std::vector<LayoutPoint>* origins, double* blockWidth, double* blockHeight) const;
  // The transform that turns the block by the text angle and moves it into the tab box.
  HRESULT TextTransform(double blockWidth, double blockHeight, AffineMatrix* transform) const;
  // Landscape pages: the transform that turns the portrait-frame tab as a whole.
  HRESULT LandscapeTransform(AffineMatrix* transform) const;

 private:
  const TabPaperSetting* m_paper = nullptr;
  LONG m_orientation;
  LONG m_resolution;
  LONG m_elementNumber;
  LONG m_mode;
  const PerPageSettingEntry* m_entry = nullptr;
  LONG m_found = 0;
  double m_width = 0, m_height = 0, m_lead = 0, m_marginX = 0, m_marginY = 0;
  double m_printableWidth = 0, m_printableHeight = 0, m_tabHeight = 0;
  InputBinSelection m_tray;
  LONG m_stripWidth = kTabStripWidth;
  LONG m_stripWidthForText = kTabStripWidth;
};
