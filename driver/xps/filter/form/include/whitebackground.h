// Finding the white slide background a presentation program paints first on a page: one opaque
// white rectangle, or (for the version-12 program) rows and columns of them tiling the slide.
// Both form rewriters drop what this finds, when the job asks for it.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "winerror.h"
#include "wintypes.h"

struct WhiteBackgroundRectangle {
  double x = 0, y = 0, width = 0, height = 0;
};

class WhiteBackgroundDetector {
 public:
  // Whether a Path with this Fill and Data is part of the white background; the rectangle is
  // remembered for the tiling of later ones. E_INVALIDARG for an empty text.
  HRESULT Test(std::u16string_view fill, std::u16string_view data, BOOL* isWhiteBackground);

  static bool IsWhite(std::u16string_view colour);
  static bool IsPresentationVersion12(std::u16string_view version);
  // The four corners of the path data as an axis-parallel rectangle; false when the data is
  // not four corners of one.
  static bool ReadRectangle(std::u16string_view data, WhiteBackgroundRectangle* rectangle);

 private:
  bool Tiles(const WhiteBackgroundRectangle& r);
  bool EdgeCheck(const WhiteBackgroundRectangle& r, bool newColumn) const;

  std::deque<WhiteBackgroundRectangle> m_accepted;  // newest first
  std::vector<double> m_previousEdges;
  std::vector<double> m_currentEdges;
  double m_rightEdge = 0;
};

// Which elements of a page are examined: the first drawing element of the page (after the page
// start or its resources, or first inside a first Canvas that carries only a render
// transform), and on a version-12 page every later two-attribute Path once one was dropped.
class WhiteBackgroundRules {
 public:
  WhiteBackgroundRules(bool removalRequested, bool version12) : m_removal(removalRequested), m_version12(version12) {}

  void OnPageStart() { m_atStart = true; }
  // At every element start; true when the element is a candidate.
  bool OnElementStart(std::u16string_view name);
  // For every attribute of the element just started.
  void OnAttribute(std::u16string_view name);
  // A candidate must have exactly the two attributes Fill and Data.
  static bool QualifiesByAttributes(size_t count, bool hasFill, bool hasData) { return count == 2 && hasFill && hasData; }
  // The verdict on a candidate; true when it is to be dropped.
  bool OnTested(bool whiteBackground);

  bool AtStart() const { return m_atStart; }
  bool KeepExamining() const { return m_keepExamining; }

 private:
  bool m_removal;
  bool m_version12;
  bool m_atStart = false;
  bool m_inFirstCanvas = false;
  bool m_keepExamining = false;
};
