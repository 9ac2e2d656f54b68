/*
 * Answers how many pages or poster tiles a sheet type stands for, and turns a paper's measures for
 * landscape. Settings that are switched off match no type, so the counts fall back to 0 pages and
 * 1 tile.
 */
#include "layoutsettings.h"

#include <utility>

#include "bindingrules.h"

bool IsNupSheetType(const NupSettings& n) { return n.on && n.type >= kNup2in1 && n.type <= kNup16in1; }
bool IsPosterType(const NupSettings& n) { return n.on && n.type >= kNupPoster22 && n.type <= kNupPoster44; }
bool IsRotatingNupType(const NupSettings& n) { return n.on && (n.type == kNup2in1 || n.type == kNup6in1); }

// The ticket's sheet types stand in the order of the driver's N-in-1 codes, 2in1 being code 1.
static_assert(kNup16in1 - kNup2in1 + 1 == 5, "the N-in-1 sheet types are the codes 1 to 5");
LONG PagesPerSheet(const NupSettings& n) { return IsNupSheetType(n) ? GetNupPagesPerSheet(n.type - kNup2in1 + 1) : 0; }

LONG PosterTilesPerSide(const NupSettings& n) { return IsPosterType(n) ? n.type - kNupPoster22 + 2 : 1; }

// The landscape paper is a transposition: left and top margins trade places, as do right and
// bottom, so turning twice restores the paper.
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
