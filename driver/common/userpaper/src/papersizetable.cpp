// The paper-size resolver: the page as laid on the sheet and the output paper's printable area,
// compared for the full-bleed check. Sizes in 0.1 mm.
#include <cstddef>
#include <cstring>
#include <vector>

#include "blockbytes.h"
#include "privatedevmode.h"
#include "ptfeaturemodel.h"
#include "userpaper.h"

namespace {

// Private-block fields read here.
constexpr size_t kPaperSizeAt = offsetof(DocDMode, nPaperSize);
constexpr size_t kOutPaperSizeAt = offsetof(DocDMode, nOutPaperSize);
constexpr size_t kUserWidthAt = offsetof(DocDMode, sizInUserDefPaperMM_cx);
constexpr size_t kUserLengthAt = offsetof(DocDMode, sizInUserDefPaperMM_cy);
constexpr size_t kOutUserWidthAt = offsetof(DocDMode, sizOutUserDefPaperMM_cx);
constexpr size_t kOutUserLengthAt = offsetof(DocDMode, sizOutUserDefPaperMM_cy);
constexpr size_t kProfileIndexAt = offsetof(DocDMode, InTrayPPFValue.nPPFIndex);
constexpr size_t kProfileWidthAt = offsetof(DocDMode, InTrayPPFValue.szPPFPaperSize_cx);
constexpr size_t kProfileLengthAt = offsetof(DocDMode, InTrayPPFValue.szPPFPaperSize_cy);
constexpr size_t kFullBleedAt = offsetof(DocDMode, nFullBleed);
constexpr size_t kDuplexAt = offsetof(DocDMode, nDuplex), kAdhesiveAt = offsetof(DocDMode, bMusenToji);
constexpr size_t kCombinationAt = offsetof(DocDMode, bLayout);
constexpr size_t kCombinationTypeAt = offsetof(DocDMode, nLayoutMode);

using blockbytes::I16;
using blockbytes::I32;
using blockbytes::U8;

}  // namespace

PaperSizeTable::PaperSizeTable(HANDLE printer, const WCHAR* keyText, const char* vendor, const FeatureRecord* record)
    : printer_(printer), keyText_(keyText), vendor_(vendor), record_(record) {}

// The first row whose id matches wins. A missing record or an empty paper list reads as not found.
// Outputs may be null, and they stay untouched when nothing matches, so a caller can hand the same
// variables to the next lookup.
bool PaperSizeTable::FindModelPaper(LONG id, LONG* width, LONG* length, MarginQuad* margins) const {
  std::vector<TicketModelPaper> papers;
  if (FAILED(GetTicketModelPapers(record_, &papers))) return false;
  for (const TicketModelPaper& p : papers)
    if (p.id == id) {
      if (width) *width = p.width;
      if (length) *length = p.length;
      if (margins) *margins = MarginQuad{p.left, p.top, p.right, p.bottom};
      return true;
    }
  return false;
}

bool PaperSizeTable::GetUserPaperSize(LONG id, LONG* width, LONG* length) {
  UserPaperSource source(printer_, keyText_, vendor_, record_);
  LONG out[4] = {};
  // The source's sizes are divided by ten to reach the 0.1 mm used here, and the remainder is
  // dropped: 21006 becomes 2100. No margins come back, so both callers apply the record's
  // user-paper margins.
  if (FAILED(source.GetUserPaperSize(id, out, 0, 1200))) return false;
  *width = out[0] / 10;
  *length = out[1] / 10;
  return true;
}

// Looks the paper up in a fixed order: id 256 takes its size from the block, then come the model's
// rows, then the stored user papers. An id that none of them knows fails and leaves out unwritten.
bool PaperSizeTable::GetPageSize(const DocDMode* block, LONG out[2], bool printable) {
  if (!block || !out) return false;
  TicketPaperRanges ranges;
  GetTicketPaperRanges(record_, &ranges);
  const LONG id = I16(block, kPaperSizeAt);
  LONG w = 0, l = 0;
  MarginQuad m;
  if (id == 256) {
    w = I16(block, kUserWidthAt);
    l = I16(block, kUserLengthAt);
    m = MarginQuad{ranges.marginLeft, ranges.marginTop, ranges.marginRight, ranges.marginBottom};
  } else if (FindModelPaper(id, &w, &l, &m)) {
  } else if (GetUserPaperSize(id, &w, &l)) {
    m = MarginQuad{ranges.marginLeft, ranges.marginTop, ranges.marginRight, ranges.marginBottom};
  } else {
    return false;
  }
  // The printable area is that of one page, so it is returned before the layout below can enlarge
  // the size.
  if (printable) {
    out[0] = w - m.left - m.right;
    out[1] = l - m.top - m.bottom;
    return true;
  }
  const bool combination = U8(block, kCombinationAt) != 0;
  const BYTE combinationType = U8(block, kCombinationTypeAt);
  const BYTE duplex = U8(block, kDuplexAt);
  // Two pages side by side make the long edge the new width: 2100 x 2970 becomes 2970 x 4200.
  // Combination type 7 alone falls through to the next branch, where both edges double to 4200 x
  // 5940, unless duplex or the adhesive flag already applies.
  if ((combination && combinationType != 7) || duplex == 3 || duplex == 4 || U8(block, kAdhesiveAt)) {
    out[0] = l;
    out[1] = 2 * w;
  } else if (combination) {
    out[0] = 2 * w;
    out[1] = 2 * l;
  } else {
    out[0] = w;
    out[1] = l;
  }
  return true;
}

bool PaperSizeTable::GetOutputPrintableSize(const DocDMode* block, LONG out[2]) {
  if (!block || !out) return false;
  TicketPaperRanges ranges;
  GetTicketPaperRanges(record_, &ranges);
  const LONG mw = ranges.marginLeft + ranges.marginRight, ml = ranges.marginTop + ranges.marginBottom;
  const LONG id = I16(block, kOutPaperSizeAt);
  const bool profile = I16(block, kProfileIndexAt) != 0;
  // Profile sizes are a hundred times finer than the unit used here: 210000 becomes 2100 before
  // the margins come off.
  if (id == 2359 && profile) {
    out[0] = I32(block, kProfileWidthAt) / 100 - mw;
    out[1] = I32(block, kProfileLengthAt) / 100 - ml;
    return true;
  }
  // Id 357, and 2359 without a profile, use the page's own paper less its margins, without the
  // doubling for layout.
  if (id == 357 || id == 2359) return GetPageSize(block, out, true);
  // With no size to compare, IsOutputSmallerThanPage answers false and no fallback follows.
  if (id == 358) return false;
  if (id == 256) {
    out[0] = I16(block, kOutUserWidthAt) - mw;
    out[1] = I16(block, kOutUserLengthAt) - ml;
    return true;
  }
  LONG w = 0, l = 0;
  MarginQuad m;
  if (FindModelPaper(id, &w, &l, &m)) {
    out[0] = w - m.left - m.right;
    out[1] = l - m.top - m.bottom;
    return true;
  }
  if (!GetUserPaperSize(id, &w, &l)) return false;
  out[0] = w - mw;
  out[1] = l - ml;
  return true;
}

// One short edge is enough. The page is taken at full size and the output less its margins, so
// equal papers of 2100 with side margins of 42 compare as 2016 against 2100 and count as smaller.
// A size that cannot be resolved counts as not smaller.
bool PaperSizeTable::IsOutputSmallerThanPage(const DocDMode* block) {
  LONG page[2] = {}, output[2] = {};
  if (!GetPageSize(block, page, false) || !GetOutputPrintableSize(block, output)) return false;
  return output[0] < page[0] || output[1] < page[1];
}

bool PaperSizeTable::NeedsFullBleedFallback(const DocDMode* block, bool fullBleed, bool fullBleedDepend) {
  return block && fullBleed && fullBleedDepend && U8(block, kFullBleedAt) != 0 && IsOutputSmallerThanPage(block);
}
