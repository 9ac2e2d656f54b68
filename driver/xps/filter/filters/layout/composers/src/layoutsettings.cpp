#include "layoutsettings.h"

#include <utility>

bool IsNupSheetType(const NupSettings& n) { return n.on && n.type >= kNup2in1 && n.type <= kNup16in1; }
bool IsPosterType(const NupSettings& n) { return n.on && n.type >= kNupPoster22 && n.type <= kNupPoster44; }
bool IsRotatingNupType(const NupSettings& n) { return n.on && (n.type == kNup2in1 || n.type == kNup6in1); }

LONG PagesPerSheet(const NupSettings& n) {
  static constexpr LONG kPages[] = {2, 4, 6, 9, 16};
  return IsNupSheetType(n) ? kPages[n.type] : 0;
}

LONG PosterTilesPerSide(const NupSettings& n) { return IsPosterType(n) ? n.type - kNupPoster22 + 2 : 1; }

PaperSizeInfo TurnPaper(const PaperSizeInfo& paper, LONG orientation) {
  PaperSizeInfo p = paper;
  if (orientation != kLandscape) return p;
  std::swap(p.width, p.height);
  std::swap(p.widthDots, p.heightDots);
  std::swap(p.printableWidthDots, p.printableHeightDots);
  std::swap(p.leftMarginDots, p.topMarginDots);
  std::swap(p.rightMarginDots, p.bottomMarginDots);
  return p;
}
