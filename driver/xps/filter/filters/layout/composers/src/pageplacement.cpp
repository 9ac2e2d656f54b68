/*
 * Puts a page on the output paper and then moves, shrinks or turns it as the settings ask.
 * MakePageComposer stores a new composer in state->current, and the other steps add transforms to
 * that composer, so it has to run first. PlacePageOnPaper fits or scales the page and records its
 * numbers in a PagePlacement, which ApplyBindShift needs when it shrinks the page to make room.
 * Lengths are converted to XPS units before they reach the composer, and sizes that cannot be
 * divided by are refused.
 */
#include "pageplacement.h"

#include <algorithm>
#include <cmath>

#include "layoutfailure.h"
#include "xdexception.h"

namespace {
bool Positive(double v) { return std::isfinite(v) && v > 0; }

LayoutRect PrintableArea(const PaperSizeInfo& paper, LONG resolution) {
  return {DotsToXps(paper.leftMarginDots, resolution), DotsToXps(paper.topMarginDots, resolution),
          DotsToXps(paper.printableWidthDots, resolution), DotsToXps(paper.printableHeightDots, resolution)};
}

// Swaps 1 with 2 and 3 with 4; 0 and values outside the table come back unchanged. In
// ApplyBindShift edge 1 moves the page along +x, 2 along -x, 3 along +y and 4 along -y.
LONG MirrorEdge(LONG edge) {
  static constexpr LONG kMirror[] = {0, 2, 1, 4, 3};
  return edge >= 0 && edge <= 4 ? kMirror[edge] : edge;
}
}  // namespace

// The sheet takes its size and region from the output paper, turned to the orientation, not from
// the page's paper. The composer in the state is replaced only once the new one has been built.
HRESULT MakePageComposer(IFixedPage* sourcePage, const LayoutSettings& settings, LayoutPlacementState* state) {
  if (!sourcePage || !state) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    PaperSizeInfo out = TurnPaper(settings.paper.output, settings.orientation);
    LONG res = state->resolutionIndex;
    double w = DotsToXps(out.widthDots, res), h = DotsToXps(out.heightDots, res);
    LayoutRect region = PrintableArea(out, res);
    if (!Positive(w) || !Positive(h)) return LayoutRefuses(u"the output paper has no size", out.widthDots);
    if (!Positive(region.width) || !Positive(region.height))
      return LayoutRefuses(u"the output paper has no printable area", out.printableWidthDots);
    state->current = std::make_unique<CPageComposer>(w, h, region, sourcePage);
    return S_OK;
  });
}

// Works on the printable areas of both papers. With a page area of 800 by 1000 and an output area
// of 400 by 600 the ratios are 0.5 and 0.6, so fit is 0.5 and the automatic offset centres the
// page at (0, 50). On failure the placement is not written, though the composer may already have
// been moved.
HRESULT PlacePageOnPaper(const LayoutSettings& settings, LayoutPlacementState* state, PagePlacement* placement) {
  if (!state || !placement) return E_POINTER;
  CSheetComposer* c = state->current.get();
  if (!c) return E_UNEXPECTED;
  PagePlacement p;
  LONG res = state->resolutionIndex;
  p.page = PrintableArea(TurnPaper(settings.paper.page, settings.orientation), res);
  p.output = PrintableArea(TurnPaper(settings.paper.output, settings.orientation), res);
  const LayoutRect& P = p.page;
  const LayoutRect& O = p.output;
  // Placement divides by the page's printable size and by the scale: neither may be empty.
  if (!Positive(P.width) || !Positive(P.height)) return LayoutRefuses(u"the page paper has no printable area", P.width);
  if (!Positive(O.width) || !Positive(O.height)) return LayoutRefuses(u"the output paper has no printable area", O.width);
  p.manual = settings.manualScaling != 0;
  if (p.manual && settings.scale <= 0) return LayoutRefuses(u"the manual scale must be a percentage above 0", settings.scale);
  p.fit = state->fullBleed ? 1.0 : std::min(O.width / P.width, O.height / P.height);
  p.scale = p.manual ? settings.scale / 100.0 : 1.0;
  p.autoOffset = {(O.width - p.fit * P.width) / 2, (O.height - p.fit * P.height) / 2};
  // The manual offset turns negative when the scaled page is larger than the output area, which
  // centres the overflow. Without active scaling the page starts where the fitted page would.
  p.manualOffset = state->scalingActive ? AffinePoint{(O.width - p.scale * P.width) / 2, (O.height - p.scale * P.height) / 2}
                                        : p.autoOffset;
  p.applied = p.manual ? p.scale : p.fit;
  AffinePoint offset = p.manual ? p.manualOffset : p.autoOffset;
  // The order counts: the page's printable corner is first brought onto the output's, and the
  // offsets are measured from there at the final scale, so they come last.
  HRESULT hr = c->Translate(O.x - P.x, O.y - P.y);
  if (SUCCEEDED(hr)) hr = c->ScaleAboutRegion(p.applied);
  if (SUCCEEDED(hr)) hr = c->Translate(offset.x, offset.y);
  if (FAILED(hr)) return hr;
  // Enlarged past the fit, the page shows only what lands on the output's printable area.
  if (p.applied > p.fit) {
    if (state->scalingActive) {
      // This clip is given in output coordinates, while the clips passed with true are parts of
      // the page area.
      hr = c->SetClip(O, false);
    } else {
      // Keeps the share of the page, from its top left, that covers the same space as the fitted
      // page. With fit 0.5 and scale 1, f is 0.5: an 800 by 1000 page shows 400 by 500.
      double f = p.fit / p.applied;
      hr = c->SetClip({P.x, P.y, P.width * f, P.height * f}, true);
    }
  } else {
    hr = c->SetClip(P, true);
  }
  if (SUCCEEDED(hr)) hr = c->ClipToRegion();
  if (FAILED(hr)) return hr;
  // Set only when all steps succeeded; ApplyBindShift tests it.
  p.valid = true;
  *placement = p;
  return S_OK;
}

// Has three outcomes: a booklet only records the shift in the state, parallel mode moves the page
// at its present size, and other modes shrink the page where needed and centre it in the space
// left beside the binding.
HRESULT ApplyBindShift(const LayoutSettings& settings, const PagePlacement& p, bool isNupSheet, LayoutPlacementState* state) {
  if (!state) return E_POINTER;
  if (!settings.bindShift.on) return S_OK;
  LONG edge;
  if (state->bookletMode) {
    edge = state->bookletBinding;
  } else {
    edge = settings.bindingForFilter.edge;
    // A back side whose binding matches the previous one is bound at the opposite edge, so front
    // edge 1 becomes 2 on the back.
    if (state->backSide && (settings.bindingForFilter.edge == state->lastBindingForFilter.edge ||
                            settings.binding.edge == state->lastBinding.edge))
      edge = MirrorEdge(edge);
  }
  double shift = ShiftToXps(state->backSide ? settings.bindShift.backLength : settings.bindShift.frontLength);
  if (state->bookletMode) {
    state->bookletCellShift = shift;
    state->bookletCellShiftAuto = settings.bindShift.mode == kBindShiftAuto ? 1 : 0;
    return S_OK;
  }
  CSheetComposer* c = state->current.get();
  if (!c) return E_UNEXPECTED;
  // Poster tiles copy the page's transform and are then enlarged by the tiles per side. With 2 per
  // side a shift of 20 goes in as 10 and is 20 again on paper.
  if (IsPosterType(settings.nup)) shift /= PosterTilesPerSide(settings.nup);
  double dx = edge == 1 || edge == 2 ? shift : 0;
  double dy = edge == 3 || edge == 4 ? shift : 0;
  if (settings.bindShift.mode == kBindShiftParallel) {
    switch (edge) {
      case 1: return c->Translate(dx, 0);
      case 2: return c->Translate(-dx, 0);
      case 3: return c->Translate(0, dy);
      case 4: return c->Translate(0, -dy);
      default: return S_OK;
    }
  }
  if (!p.valid) return E_UNEXPECTED;
  const LayoutRect& O = p.output;
  const LayoutRect& P = p.page;
  // The rectangle the placed page covers: (g, f) its origin, (e, d) its size.
  AffinePoint autoOrigin{O.x + p.autoOffset.x, O.y + p.autoOffset.y};
  AffinePoint manualOrigin{O.x + p.manualOffset.x, O.y + p.manualOffset.y};
  // A negative offset means that the page begins before the output area, so its visible part
  // starts at the area's edge or at the fitted origin.
  if (p.manualOffset.x < 0) manualOrigin.x = state->scalingActive ? O.x : autoOrigin.x;
  if (p.manualOffset.y < 0) manualOrigin.y = state->scalingActive ? O.y : autoOrigin.y;
  double g, f, e, d;
  if (state->scalingActive && p.manual && !isNupSheet) {
    g = manualOrigin.x;
    f = manualOrigin.y;
    // Only the part inside the output area counts: a scaled width of 800 starting at the left of a
    // 400 wide area gives 400.
    e = std::min(P.width * p.scale, O.x + O.width - g);
    d = std::min(P.height * p.scale, O.y + O.height - f);
  } else {
    bool manualOriginUsed = p.manual && !(state->scalingActive && isNupSheet);
    g = manualOriginUsed ? manualOrigin.x : autoOrigin.x;
    f = manualOriginUsed ? manualOrigin.y : autoOrigin.y;
    e = P.width * p.fit;
    d = P.height * p.fit;
  }
  // Written as a negated comparison so that NaN is refused as well.
  if (!(e > 0) || !(d > 0)) return LayoutRefuses(u"the bind shift leaves the page no size", e > 0 ? d : e);
  double x0 = O.x + (edge == 1 ? shift : 0), y0 = O.y + (edge == 3 ? shift : 0);
  // Capped at 1, so the shift never enlarges the page. With a 400 by 600 area, a 400 by 500 page
  // and a shift of 40 at edge 1, the ratios are 0.9 and 1.2, and r is 0.9.
  double r = std::min(std::min((O.width - dx) / e, (O.height - dy) / d), 1.0);
  if (!(r > 0)) return LayoutRefuses(u"the bind shift is as long as the printable area", shift);
  HRESULT hr = c->ScaleAbout(r, {g, f});
  // Scaling about (g, f) leaves that corner in place, so the move is the wanted corner minus (g,
  // f). In the same example, with the page at offset (0, 50), the move is 40 in x and 75 - 50 = 25
  // in y.
  if (SUCCEEDED(hr)) hr = c->Translate((O.width - dx - e * r) / 2 + x0 - g, (O.height - dy - d * r) / 2 + y0 - f);
  return hr;
}

// The side comes from the argument, not from state->backSide. A shift that is off succeeds even
// when there is no composer yet.
HRESULT ApplyImageShift(const LayoutSettings& settings, bool backSide, LayoutPlacementState* state) {
  if (!state) return E_POINTER;
  if (!settings.imageShift.on) return S_OK;
  if (!state->current) return E_UNEXPECTED;
  const ImageShiftSettings& s = settings.imageShift;
  return state->current->Translate(ShiftToXps(backSide ? s.backHorizontal : s.frontHorizontal),
                                   ShiftToXps(backSide ? s.backVertical : s.frontVertical));
}

HRESULT ApplyRotate180(const LayoutSettings& settings, LayoutPlacementState* state) {
  if (!state) return E_POINTER;
  if (!settings.rotate180) return S_OK;
  if (!state->current) return E_UNEXPECTED;
  return state->current->Rotate180();
}

// Portrait passes 0 to Rotate90 and every other orientation value passes 1.
HRESULT TurnPage(LONG orientation, LayoutPlacementState* state) {
  if (!state) return E_POINTER;
  if (!state->current) return E_UNEXPECTED;
  return state->current->Rotate90(orientation == kPortrait ? 0 : 1);
}
