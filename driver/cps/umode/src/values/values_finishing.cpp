// Value formatters of the finishing: staple and punch, binding edge, duplex, chapters, the image
// shift of both sides, divided output, perfect binding, tab image shift, cover inserts and crop
// marks.
#include <cstdio>
#include <cstring>
#include <vector>

#include "duplexrules.h"
#include "joblookups.h"
#include "outpaper.h"
#include "pagelist.h"
#include "valueformatters.h"

namespace {

// Turns the finishing settings of a document into the words and numbers of named values, found
// through the table of FinishingFormatters. With c.api set the functions return 0. Without a
// document, staple, punch, binding and duplex answer a default word and chapters an empty text,
// while the others return 0. The image shift functions share ShiftType, the model's setting that
// decides when a sign is flipped, an offset is dropped or the other interval is used.
constexpr LONG kAutomaticBinding = 14;

bool IsBooklet(const DocDMode* d) { return IsDuplexBookletKind(d->nDuplex); }

int Staple(ValueCall& c) {
  if (c.api) return 0;
  const DocDMode* d = c.Doc();
  if (!d) return c.Text("OFF");
  // The centre fold is reported only while bStaple is off; with bStaple set, the staple mode alone
  // decides.
  if (!d->bStaple) return c.Text(d->bCenterStapleFold ? "CENTER" : "OFF");
  LONG m = d->nStapleMode;
  // Modes 5 to 7 share one word, and a mode outside 3 to 7 gives OFF even though stapling is on.
  return c.Text(m == 3 ? "LEFT1POINT" : m == 4 ? "RIGHT1POINT" : m >= 5 && m <= 7 ? "ANY2POINT" : "OFF");
}

int HolePunch(ValueCall& c) {
  if (c.api) return 0;
  const DocDMode* d = c.Doc();
  if (!d || !d->bPunch) return c.Text("OFF");
  // The stored number is a code and not the count of holes: 1 means 2 holes, 2 means 3 and 3 means
  // 4.
  LONG n = d->nPunchNum;
  return c.Text(n == 1 ? "2" : n == 2 ? "3" : n == 3 ? "4" : "OFF");
}

int Binding(ValueCall& c) {
  if (c.api) return 0;
  const DocDMode* d = c.Doc();
  if (!d) return c.Text("LEFT");
  const FeatureRecord* record = c.HasModel() ? &c.Model() : nullptr;
  LONG edge = d->nBinding;
  // Automatic binding is first resolved to an edge from the paper, orientation and layout, and
  // then passes through the same word mapping as a fixed edge.
  if (edge == kAutomaticBinding)
    edge = GetLayoutBindingEdge(record, GetEffectiveOutPaperCode(record, d), d->nOrientation, d);
  // Several codes stand for the same edge: 1, 5 and 16 are right, 2, 6 and 17 are top, and
  // everything else falls to left.
  bool right = edge == 1 || edge == 5 || edge == 16, top = edge == 2 || edge == 6 || edge == 17;
  return c.Text(right ? "RIGHT" : top ? "TOP" : "LEFT");
}

int Duplex(ValueCall& c) {
  if (c.api) return 0;
  const DocDMode* d = c.Doc();
  if (!d) return c.Text("OFF");
  if (d->nDuplex == DUPLEX_ONE_SIDED) return c.Text("OFF");
  // Booklet kinds are two-sided but report ON only when feature switch 0 is on.
  if (IsBooklet(d)) return c.Text(GetFeatureSwitchByKind(0) ? "ON" : "OFF");
  return c.Text("ON");
}

int Chapter(ValueCall& c) {
  if (c.api) return 0;
  const DocDMode* d = c.Doc();
  // One byte more than the capacity, all zero, so the text is terminated even if the page list
  // fills the capacity.
  std::vector<char> text((size_t)c.capacity + 1, 0);
  if (d) {
    WCHAR pages[512] = {};
    // Copies 511 characters and leaves the last one zero, so the list is terminated even when the
    // stored field is full.
    std::memcpy(pages, d->szChapterPage, sizeof(pages) - sizeof(WCHAR));
    NormalizePageListText(pages, text.data(), c.capacity);
  }
  return c.Text(text.data());
}

// Without a model record Model() answers an empty one, so the type is 0 and none of the sign and
// offset rules below apply.
LONG ShiftType(const ValueCall& c) { return c.Model().ImageShiftType; }

int FrontH(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  const auto& s = c.Doc()->ImgShiftFronSide;
  // For shift type 1 the direction is kept apart from the amount, and direction 0 makes it
  // negative: an nX of 30 is written as -30. Type 2 leaves this side's horizontal shift as stored.
  bool negate = ShiftType(c) == 1 && s.byHShift == 0;
  return c.Number(negate ? -(LONG)s.nX : s.nX);
}

int FrontV(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  const auto& s = c.Doc()->ImgShiftFronSide;
  // Type 2 flips the vertical shift whatever byVShift says; type 1 flips it only for direction 0.
  bool negate = (ShiftType(c) == 1 && s.byVShift == 0) || ShiftType(c) == 2;
  return c.Number(negate ? -(LONG)s.nY : s.nY);
}

int BackH(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  const auto& s = c.Doc()->ImgShiftBackSide;
  // Unlike the front, type 2 flips the horizontal shift here, but only while the automatic back
  // shift is on.
  bool negate = (ShiftType(c) == 1 && s.byHShift == 0) || (ShiftType(c) == 2 && c.Doc()->bImgShiftBackAuto);
  return c.Number(negate ? -(LONG)s.nX : s.nX);
}

int BackV(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  const auto& s = c.Doc()->ImgShiftBackSide;
  bool negate = (ShiftType(c) == 1 && s.byVShift == 0) || ShiftType(c) == 2;
  return c.Number(negate ? -(LONG)s.nY : s.nY);
}

// Booklets and adhesive binding of the second shift type take the fine interval.
LONG Interval(const ValueCall& c, LONG interval, LONG interval2) {
  const DocDMode* d = c.Doc();
  // The precision flag is read from the front side for both sides. When it is set the interval is
  // 0, and HighPrecision gives the front's finer value undivided. Otherwise the division drops the
  // remainder, so an interval2 of 25 gives 2.
  if (ShiftType(c) == 2 && (IsBooklet(d) || d->bMusenToji))
    return d->ImgShiftFronSide.bImgShiftPOD_Precision ? 0 : interval2 / 10;
  return interval;
}

int FrontI(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  const auto& s = c.Doc()->ImgShiftFronSide;
  return c.Number(Interval(c, s.nInterval, s.nInterval2));
}

int BackI(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  const auto& s = c.Doc()->ImgShiftBackSide;
  return c.Number(Interval(c, s.nInterval, s.nInterval2));
}

int FrontO(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  const DocDMode* d = c.Doc();
  // For type 2 the front offset survives only with a booklet or bMusenToji, the same condition
  // under which Interval switches to interval2.
  bool zero = ShiftType(c) == 2 && !IsBooklet(d) && !d->bMusenToji;
  return c.Number(zero ? 0 : d->ImgShiftFronSide.nOffset);
}

int BackO(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  // Type 2 drops the back offset in every case, booklets included.
  return c.Number(ShiftType(c) == 2 ? 0 : c.Doc()->ImgShiftBackSide.nOffset);
}

int HighPrecision(ValueCall& c) { return c.api || !c.Doc() ? 0 : c.Number(c.Doc()->ImgShiftFronSide.nInterval2); }
int DivideFinish(ValueCall& c) { return c.api || !c.Doc() ? 0 : c.Number(c.Doc()->nPageLoopNum); }

int Short(ValueCall& c, SHORT v) {
  // The longest value, "-32768", takes 7 bytes with its terminator and so fits.
  char text[8];
  std::snprintf(text, sizeof text, "%hd", v);
  return c.Text(text);
}
int CornerLength(ValueCall& c) { return c.api || !c.Doc() ? 0 : Short(c, c.Doc()->nCM_CornerLength); }
int OffsetX(ValueCall& c) { return c.api || !c.Doc() ? 0 : Short(c, c.Doc()->nCM_OffsetX); }
int OffsetY(ValueCall& c) { return c.api || !c.Doc() ? 0 : Short(c, c.Doc()->nCM_OffsetY); }

int PbMode(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  LONG m = c.Doc()->nCoverMode;
  // Cover modes 2, 3 and 4 give the words for one, two and three pages, and any other mode counts
  // as a blank cover.
  return c.Text(m == 2 ? "1IN1" : m == 3 ? "2IN1" : m == 4 ? "3IN1" : "BLANK");
}
int PbDuplex(ValueCall& c) { return c.api || !c.Doc() ? 0 : c.Text(c.Doc()->bCoverDuplex ? "ON" : "OFF"); }
int PbTrim(ValueCall& c) { return c.api || !c.Doc() ? 0 : c.Text(c.Doc()->bCoverTrim ? "ON" : "OFF"); }
int PbSpin(ValueCall& c) { return c.api || !c.Doc() ? 0 : c.Number(c.Doc()->nSpinWidth_mm); }
int TisInfo(ValueCall& c) { return c.api || !c.Doc() ? 0 : c.Number(c.Doc()->nTABWidth_mm); }
int PiFrontPage(ValueCall& c) { return c.api || !c.Doc() ? 0 : c.Number(c.Doc()->CoverMFP_nPIFCoverNum); }
int PiBackPage(ValueCall& c) { return c.api || !c.Doc() ? 0 : c.Number(c.Doc()->CoverMFP_nPIBCoverNum); }

}  // namespace

const FormatterEntry* FinishingFormatters() {
  // The names are the lookup keys and are independent of the function names. The null entry marks
  // the end, so new rows go above it.
  static const FormatterEntry table[] = {
      {"HolePunch", HolePunch},
      {"Staple", Staple},
      {"Binding", Binding},
      {"Duplex", Duplex},
      {"Chapter", Chapter},
      {"ImgShiftMFP_FrontH", FrontH},
      {"ImgShiftMFP_FrontV", FrontV},
      {"ImgShiftMFP_FrontI", FrontI},
      {"ImgShiftMFP_FrontO", FrontO},
      {"ImgShiftMFP_BackH", BackH},
      {"ImgShiftMFP_BackV", BackV},
      {"ImgShiftMFP_BackI", BackI},
      {"ImgShiftMFP_BackO", BackO},
      {"HIGHPRECISIONIMAGESHIFTINFO", HighPrecision},
      {"DivideFinish", DivideFinish},
      {"CM_CornerLength", CornerLength},
      {"CM_OffsetX", OffsetX},
      {"CM_OffsetY", OffsetY},
      {"PBMode", PbMode},
      {"PBDuplex", PbDuplex},
      {"PBTrim", PbTrim},
      {"PBSpin", PbSpin},
      {"TISInfo", TisInfo},
      {"PIFrontPage", PiFrontPage},
      {"PIBackPage", PiBackPage},
      {nullptr, nullptr},
  };
  return table;
}
