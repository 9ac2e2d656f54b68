// The layout filter's rules over settings: when pages share a sheet, the settings made
// consistent, the scaled output paper, and the chapter, simplex and duplex pages of per-page
// settings.
#include <cstdint>
#include <string>

#include "layoutfilter.h"

namespace {
// A null BSTR counts as the empty text, so a name that was never set compares equal to an empty
// one. SysStringLen gives the stored length, so an embedded null does not cut the text short.
std::u16string Str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// 2in1 reads TopToBottom as LeftToRight and BottomToTop as RightToLeft.
LONG SheetOrder(const NupSettings& n) {
  // Other types keep the four orders apart, so only for 2in1 do two different order values compare
  // equal in IsSheetBreak.
  if (n.type != kNup2in1) return n.order;
  if (n.order == kOrderTopToBottom) return kOrderLeftToRight;
  if (n.order == kOrderBottomToTop) return kOrderRightToLeft;
  return n.order;
}

bool SameTray(const InputBinSelection& a, const InputBinSelection& b) {
  return a.trayIndex == b.trayIndex && Str(a.deviceName.Get()) == Str(b.deviceName.Get());
}
}  // namespace

// Compares the name and the size only. Margins and dot sizes take no part, so papers that differ
// just there still count as the same.
bool SamePaper(const PaperSizeInfo& a, const PaperSizeInfo& b) {
  return Str(a.optionName.Get()) == Str(b.optionName.Get()) && a.width == b.width && a.height == b.height;
}

// Looks at what decides the physical sheet: input tray, output tray, media type and output paper.
// Page paper, orientation and scaling may differ without a true result.
bool SettingsDifferExceptDuplex(const LayoutSettings& a, const LayoutSettings& b) {
  return !(SameTray(a.inputTray, b.inputTray) && a.outputTray == b.outputTray && a.mediaType == b.mediaType &&
           SamePaper(a.paper.output, b.paper.output));
}

bool SettingsDiffer(const LayoutSettings& a, const LayoutSettings& b) {
  return SettingsDifferExceptDuplex(a, b) || a.duplex.duplexType != b.duplex.duplexType;
}

// True when the page cannot go on the sheet of the earlier one. N-up matches when it is off on
// both sides, whatever type is left in the settings, or on with the same type and effective order.
// The binding matches as soon as either the filter's edge or the ticket's own edge is equal.
bool IsSheetBreak(const LayoutSettings& page, const LayoutSettings& earlier) {
  const NupSettings &a = page.nup, &b = earlier.nup;
  bool sameNup = (!a.on && !b.on) || (a.on && b.on && a.type == b.type && SheetOrder(a) == SheetOrder(b));
  bool sameBinding = page.bindingForFilter.edge == earlier.bindingForFilter.edge || page.binding.edge == earlier.binding.edge;
  return !(sameNup && !SettingsDiffer(page, earlier) && sameBinding);
}

// Changes the settings in place, so the order of steps matters: the booklet step sets the filter's
// binding edge before the bind shift looks at it. ReadPageLayoutSettings runs it twice, because
// covers, owner and duplex kind can change after the first pass.
void NormalizeLayoutSettings(LayoutSettings* s) {
  DuplexSettings& d = s->duplex;
  if (d.duplexType == kDuplexKindBooklet && Str(s->bookletOwner.Get()) != u"Printer") {
    bool rotating = IsRotatingNupType(s->nup);
    // A rotating N-up type turns the sheet, so landscape pages then count as portrait. Bindings 0
    // and 1 belong to portrait and 2 and 3 to landscape; a binding of the other group falls back
    // to the first of its own.
    bool portrait = (rotating && s->orientation == kLandscape) || (!rotating && s->orientation == kPortrait);
    if (portrait && (d.bookletBinding == 2 || d.bookletBinding == 3)) d.bookletBinding = 0;
    if (!portrait && (d.bookletBinding == 0 || d.bookletBinding == 1)) d.bookletBinding = 2;
    // Bindings 0 to 3 become edges 1 to 4, since edge 0 means no edge. A portrait booklet with
    // binding 3 is first set to 0 and then gets edge 1.
    s->bindingForFilter.edge = d.bookletBinding + 1;
  }
  // Without a binding edge the shift has no side to move away from.
  if (s->bindingForFilter.edge == 0) s->bindShift.on = 0;
  switch (d.duplexType) {
    case kDuplexKindSimplex:
      // Cover mode 2 prints both sides, which a simplex job cannot do; covers of other modes stay
      // on.
      if (s->frontCover.on && s->frontCover.mode == 2) s->frontCover.on = 0;
      if (s->backCover.on && s->backCover.mode == 2) s->backCover.on = 0;
      if (s->nup.on && s->nup.type == kNupBooklet) s->nup.on = 0;
      break;
    case kDuplexKindDuplex:
      if (IsPosterType(s->nup)) s->nup.on = 0;
      break;
    case kDuplexKindBooklet:
    case kDuplexKindBookletNoreduction:
      if (d.duplexType == kDuplexKindBookletNoreduction && s->nup.on && s->nup.type == kNupBooklet) s->nup.on = 0;
      // Covers come in pairs: the sheet around the booklet has an outside and an inside.
      if (s->frontCover.on && !s->backCover.on) {
        // The whole cover is copied to carry the tray over, then the mode is set to 0, a blank
        // cover.
        s->backCover = s->frontCover;
        s->backCover.on = 1;
        s->backCover.mode = 0;
      } else if (!s->frontCover.on && s->backCover.on) {
        CoverSettings front = s->backCover;
        front.mode = 0;
        s->frontCover = front;
      } else if (s->frontCover.on && s->backCover.on) {
        // Both covers are on one sheet, so they must come from one tray; the front cover's tray
        // wins and each cover keeps its own mode.
        s->backCover.trayIndex = s->frontCover.trayIndex;
        s->backCover.trayKind = s->frontCover.trayKind;
        s->backCover.trayDeviceName = s->frontCover.trayDeviceName;
      }
      break;
    default:
      break;
  }
}

// Picks the paper the sheets are made for: a custom size when manual scaling is other than 100,
// the page paper at exactly 100 or with full bleed, and otherwise the ticket's output paper. Sizes
// are in hundredths of a millimetre: 21000 at 150 percent gives 31500, which at 600 dpi is 12401,
// 74406 and then 7441 dots.
PaperSizeInfo ComputeOutputMedia(const LayoutSettings& s, LONG fullBleed, LONG dpi) {
  const PaperSizeInfo& page = s.paper.page;
  if (s.manualScaling && s.scale != 100) {
    // 64-bit products: the percentage is the reader's (25..400), the sizes the ticket's.
    auto scaled = [&](LONG v) { return static_cast<LONG>(static_cast<int64_t>(v) * s.scale / 100); };
    // The nearest dot: (size / 2.54 x dpi / 100 + 5) / 10, in integers.
    auto dots = [&](LONG size) { return static_cast<LONG>(((static_cast<int64_t>(size) * 100 / 254) * dpi / 100 + 5) / 10); };
    PaperSizeInfo out = page;
    out.optionName = Bstr(u"CustomMediaSize");
    out.deviceName = Bstr(u"");
    out.deviceNameKind = kNsKeywords;
    out.width = scaled(page.width);
    out.height = scaled(page.height);
    out.widthDots = dots(out.width);
    out.heightDots = dots(out.height);
    // Margins are taken unscaled from the page paper: 7441 dots wide with two margins of 100
    // leaves 7241 printable.
    out.printableWidthDots = out.widthDots - page.rightMarginDots - page.leftMarginDots;
    out.printableHeightDots = out.heightDots - page.bottomMarginDots - page.topMarginDots;
    out.rightMarginDots = page.rightMarginDots;
    out.bottomMarginDots = page.bottomMarginDots;
    return out;
  }
  if (s.manualScaling || fullBleed) return page;
  return s.paper.output;
}

// Adds to the three sets without clearing them, so pages already in them stay unless a later entry
// removes them. Entries work in list order, and for a page listed as both simplex and duplex the
// last entry wins.
void ApplyPerPageSettings(const PerPageSettingList& list, LONG jobDuplexType, PageNumberSet* chapters, PageNumberSet* simplex,
                          PageNumberSet* duplex) {
  for (const auto& entry : list.entries) {
    PageRangeList ranges;
    if (FAILED(ParsePageNumberList(entry->pageNumberText, &ranges))) continue;
    // The set joins touching ranges: "2,3-4" becomes 2-4, one run with one start and one page
    // after it, where the parsed list would give two.
    PageNumberSet listed;
    for (const auto& r : ranges) listed.AddRange(r.first, r.second);
    PageRangeList merged = listed.Ranges();
    bool onePage = merged.size() == 1 && merged[0].first == merged[0].second;
    if (merged.empty() || (entry->tab && !onePage)) continue;
    if (entry->mode == kPerPageBlank) {
      // The page after a blank sheet starts a front side, so "1,6" adds 2 and 7. The last possible
      // page number has no successor, and adding 1 to it would overflow.
      for (const auto& r : merged)
        if (r.second < 0x7FFFFFFF) chapters->AddRange(r.first + 1, r.second + 1);
    }
    // Plain print entries count only on a duplex job; page 4 there adds 4 and 5, on a simplex job
    // nothing.
    if (entry->mode == kPerPagePrintDuplex || (entry->mode == kPerPagePrint && jobDuplexType == kDuplexKindDuplex)) {
      // A run of listed pages starts a front side, and so does the page after it.
      for (const auto& r : merged) {
        chapters->Add(r.first);
        if (r.second < 0x7FFFFFFF) chapters->Add(r.second + 1);
      }
    }
    for (const auto& r : merged) {
      if (entry->mode == kPerPagePrintSimplex) {
        simplex->AddRange(r.first, r.second);
        // Removing from the other set keeps a page out of both at once.
        duplex->RemoveRange(r.first, r.second);
      } else if (entry->mode == kPerPagePrintDuplex) {
        duplex->AddRange(r.first, r.second);
        simplex->RemoveRange(r.first, r.second);
      }
    }
  }
}
