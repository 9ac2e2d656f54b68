/*
 * Decides which filled paths of a page are white background rectangles. WhiteBackgroundRules
 * follows the elements and says which Path is worth examining; WhiteBackgroundDetector parses its
 * geometry and tests whether it continues the tiling formed so far. Accepted rectangles and column
 * edges carry over between Test calls, so paths must be given in page order.
 */
#include "whitebackground.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

bool IsSeparator(char16_t c, std::u16string_view separators) { return separators.find(c) != std::u16string_view::npos; }

// Runs of separators give no empty pieces: "0,0 L 10,0" with blank, comma and L as separators
// yields "0", "0", "10", "0".
std::vector<std::string> Split(std::u16string_view text, std::u16string_view separators) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char16_t c : text) {
    if (IsSeparator(c, separators)) {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      // Numbers are ASCII; anything else keeps the piece from reading as one.
      piece.push_back(c < 0x80 ? static_cast<char>(c) : '\x7f');
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

// The whole piece as a decimal number within the range of a double.
bool ReadNumber(const std::string& piece, double* value) {
  // strtod sets errno only on an error, so an old value has to be cleared first.
  errno = 0;
  char* end = nullptr;
  *value = std::strtod(piece.c_str(), &end);
  return end && *end == '\0' && end != piece.c_str() && errno != ERANGE && std::isfinite(*value);
}

}  // namespace

bool WhiteBackgroundDetector::IsWhite(std::u16string_view colour) {
  std::u16string upper(colour);
  for (auto& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  // Only opaque white in hex form counts; "#80FFFFFF" does not.
  return upper == u"#FFFFFFFF" || upper == u"#FFFFFF";
}

bool WhiteBackgroundDetector::IsPresentationVersion12(std::u16string_view version) {
  std::vector<std::string> pieces = Split(version, u". \t");
  size_t fields = 0;
  bool ended = false;  // a field out of range ends the split
  for (const auto& piece : pieces) {
    errno = 0;
    char* end = nullptr;
    unsigned long long n = std::strtoull(piece.c_str(), &end, 10);
    if (errno == ERANGE || n > 0xFFFFFFFFull || !end || *end != '\0') {
      ended = true;
      break;
    }
    ++fields;
  }
  // "12.0.4518.1014" has four fields and passes; a fifth readable field fails. When a fifth is out
  // of range the split ends after four, and the version still passes.
  if (fields != 4 || (!ended && pieces.size() != 4)) return false;
  return pieces[0].size() == 2 && std::strtoul(pieces[0].c_str(), nullptr, 10) == 12;
}

bool WhiteBackgroundDetector::ReadRectangle(std::u16string_view data, WhiteBackgroundRectangle* rectangle) {
  std::vector<std::string> pieces = Split(data, u" ,MLmlZz");
  size_t at = 0;
  // In "F1 M 0,0 L 10,0 10,5 0,5 Z" the first piece is "F1", and the eight numbers follow it.
  if (!pieces.empty() && pieces[0][0] == 'F') at = 1;  // the fill rule
  double numbers[8] = {};
  size_t count = 0;
  for (; at < pieces.size() && count < 8; ++at, ++count)
    if (!ReadNumber(pieces[at], &numbers[count])) return false;
  if (at < pieces.size()) return false;  // more than four corners
  struct Corner {
    double x, y;
  } c[4];
  for (int i = 0; i < 4; ++i) c[i] = {numbers[2 * i], numbers[2 * i + 1]};
  for (int i = 0; i < 4; ++i) {
    const Corner& prev = c[(i + 3) % 4];
    const Corner& next = c[(i + 1) % 4];
    // Edges must alternate between horizontal and vertical. For corners (0,0), (10,0), (10,5),
    // (0,5), the first has a horizontal edge ahead and a vertical one behind; the second has the
    // reverse.
    if (next.x != c[i].x) {
      if (next.y != c[i].y || c[i].x != prev.x) return false;
    } else if (c[i].y != prev.y) {
      return false;
    }
  }
  Corner low = c[0], high = c[0];
  for (int i = 1; i < 4; ++i) {
    if (c[i].x < low.x || c[i].y < low.y) low = c[i];
    if (c[i].x > high.x || c[i].y > high.y) high = c[i];
  }
  rectangle->x = low.x;
  rectangle->y = low.y;
  rectangle->width = std::fabs(high.x - low.x);
  rectangle->height = std::fabs(high.y - low.y);
  return true;
}

// Compares a rectangle with the bottom edges of the previous column, using exact equality. With
// edges 50 and 100, a new column's 0 to 30 passes because it ends before 50. Then 30 to 50 passes,
// but 30 to 60 fails: its top meets no edge, so its bottom must be the next edge, 50.
bool WhiteBackgroundDetector::EdgeCheck(const WhiteBackgroundRectangle& r, bool newColumn) const {
  double e = 0;
  for (double edge : m_previousEdges) {
    if (edge > r.y) {
      e = edge;
      break;
    }
  }
  bool topAligned = newColumn, bottomAligned = false;
  for (double edge : m_previousEdges) {
    if (edge == r.y) topAligned = true;
    if (edge == r.y + r.height) bottomAligned = true;
  }
  if (!topAligned) return r.y + r.height == e;
  return r.y + r.height < e || bottomAligned;
}

bool WhiteBackgroundDetector::Tiles(const WhiteBackgroundRectangle& r) {
  bool passed;
  if (m_accepted.empty()) {
    passed = true;
    m_rightEdge = r.x + r.width;
  } else {
    // Test pushes to the front, so front is the newest rectangle and back the very first.
    const WhiteBackgroundRectangle& n = m_accepted.front();
    if (n.y + n.height == r.y && n.x == r.x && n.x + n.width == r.x + r.width) {
      passed = m_previousEdges.empty() || EdgeCheck(r, false);
    } else {
      // A rectangle not directly below the newest, with the same left and right sides, must start
      // a column: level with the first rectangle's top and touching the right edge reached so far.
      if (r.y != m_accepted.back().y || r.x != m_rightEdge) return false;
      m_previousEdges = std::move(m_currentEdges);
      m_currentEdges.clear();
      passed = EdgeCheck(r, true);
      if (passed) m_rightEdge = r.x + r.width;
    }
  }
  if (passed) m_currentEdges.push_back(r.y + r.height);
  return passed;
}

HRESULT WhiteBackgroundDetector::Test(std::u16string_view fill, std::u16string_view data, BOOL* isWhiteBackground) {
  if (!isWhiteBackground) return E_POINTER;
  if (fill.empty() || data.empty()) return E_INVALIDARG;
  *isWhiteBackground = FALSE;
  bool white = IsWhite(fill);
  WhiteBackgroundRectangle r;
  // Geometry that is not a plain rectangle is no error: the answer is FALSE with S_OK.
  if (!ReadRectangle(data, &r)) return S_OK;
  // Tiles runs whatever the colour and may update the edges; only a white rectangle joins
  // m_accepted.
  if (!Tiles(r) || !white) return S_OK;
  m_accepted.push_front(r);
  *isWhiteBackground = TRUE;
  return S_OK;
}

bool WhiteBackgroundRules::OnElementStart(std::u16string_view name) {
  // Past the start, elements matter only once OnTested has asked for more.
  if (!m_atStart && !m_keepExamining) return false;
  if (name == u"Canvas" && m_atStart && !m_inFirstCanvas) {
    m_inFirstCanvas = true;
  } else if (m_atStart) {
    bool resources = name == u"Canvas.Resources" || name == u"ResourceDictionary" || name == u"FixedPage.Resources";
    // Resource elements leave the start open only before the first Canvas. A Path closes it but is
    // itself still examined.
    if (!resources || m_inFirstCanvas) m_atStart = false;
  }
  return name == u"Path" && m_removal;
}

void WhiteBackgroundRules::OnAttribute(std::u16string_view name) {
  // The first Canvas may carry a RenderTransform; another attribute on it ends the start, so later
  // Paths are not examined.
  if (m_inFirstCanvas && m_atStart && name != u"RenderTransform") m_atStart = false;
}

bool WhiteBackgroundRules::OnTested(bool whiteBackground) {
  // For version 12 a found background keeps examination going, so that further tiles are seen.
  // Otherwise it stops after the first Path.
  if (whiteBackground && m_version12) m_keepExamining = true;
  return whiteBackground;
}
