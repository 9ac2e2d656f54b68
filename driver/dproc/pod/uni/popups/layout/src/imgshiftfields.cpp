// The image shift's field table and its rules.
#include "imgshiftfields.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commctrl.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "doconstraints.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "sheetdata.h"
#include "unitcontrols.h"
#include "units.h"
#include "winformat.h"
#include "winuser.h"

namespace {

// Describes each image-shift edit by a table row and applies one set of rules to all rows: ranges,
// unit conversion, reading, showing, up-down moves and copying the front to the back. A value is
// stored as a metric and inch pair inside a front or back side record, and the row's kind tells
// where and in which scale. Typed text passes through OnShiftEditUpdate to ReadShiftValue, which
// checks it in the shown unit and writes both halves together. ShowShiftField goes the other way,
// from the pair to the edit and its up-down. Interval2 fields keep one more decimal than the
// others and drop it from view while precision is off.
constexpr int kImgShiftHintDialog = 136;  // the hints the back-side copy refreshes
constexpr int kTextChars = 64;

using F = ShiftField;
using K = ShiftKind;

// Offsets of a field's pair inside its side record.
struct PairPlace {
  // Byte offsets, counted from the start of an ImgShiftSide. They carry no width: the inch half of
  // an Interval2 field takes four bytes and the other halves two.
  size_t metric;
  size_t inch;
};
// A new kind needs its own case; falling through would return offset 0 for both halves, and they
// would overwrite the start of the record.
PairPlace PlaceOf(ShiftKind kind) {
  switch (kind) {
    case K::Horizontal: return {offsetof(ImgShiftSide, nX), offsetof(ImgShiftSide, nX_Inch)};
    case K::Vertical: return {offsetof(ImgShiftSide, nY), offsetof(ImgShiftSide, nY_Inch)};
    case K::Inside: return {offsetof(ImgShiftSide, nInterval), offsetof(ImgShiftSide, nInterval_Inch)};
    case K::Outside: return {offsetof(ImgShiftSide, nOffset), offsetof(ImgShiftSide, nOffset_Inch)};
    case K::Interval2: return {offsetof(ImgShiftSide, nInterval2), offsetof(ImgShiftSide, nInterval2_Inch)};
  }
  return {0, 0};
}

BYTE* SideOf(DocDMode* doc, const ShiftField& f) {
  return reinterpret_cast<BYTE*>(f.back ? &doc->ImgShiftBackSide : &doc->ImgShiftFronSide);
}
const BYTE* SideOf(const DocDMode* doc, const ShiftField& f) {
  return reinterpret_cast<const BYTE*>(f.back ? &doc->ImgShiftBackSide : &doc->ImgShiftFronSide);
}

// Copying the bytes reads the member at any offset without relying on alignment or on a typed
// pointer into the record.
LONG Read16(const BYTE* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
// Keeps only the low 16 bits, so a value beyond 32767 would not survive.
void Write16(BYTE* p, LONG value) {
  const int16_t v = static_cast<int16_t>(value);
  std::memcpy(p, &v, 2);
}

// Without a document the unit counts as millimetres.
BOOL IsInch(const DocDMode* doc) { return doc && doc->byImageShiftUnit == IMAGE_SHIFT_UNIT_INCH; }

// Both limits belong to the range.
bool Inside(LONG v, LONG low, LONG high) { return v >= low && v <= high; }
LONG Clamp(LONG v, LONG low, LONG high) { return v < low ? low : v > high ? high : v; }

// The base conversions: coarse (0.1 mm, 0.001 inch) and fine (0.01 mm, 0.0001 inch).
LONG CoarseToInch(LONG x) { return ConvertMm10ToInch1000(x); }
LONG CoarseToMetric(LONG x) { return InchThousandthsToMmTenths(x); }
LONG FineToInch(LONG x) { return MetricToInchScaled(x, nullptr); }
LONG FineToMetric(LONG x) { return InchToMetricScaled(x); }

// Signed converts the magnitude and puts the sign back, so -25 becomes the exact opposite of 25
// however the conversion rounds. Plain hands a negative value straight to the conversion.
LONG WithSign(LONG x, ShiftForm form, LONG (*convert)(LONG)) {
  if (form == ShiftForm::Plain || x >= 0) return convert(x);
  return -convert(-x);
}

// Which form a stored value's other unit takes: when it is the conversion of the typed value,
// and when it follows a clamped value.
ShiftForm TypedForm(ShiftKind kind) { return kind == K::Outside ? ShiftForm::Plain : ShiftForm::Signed; }
// For Inside and Interval2 the form depends on the unit that was clamped: Signed after an inch
// value, Plain after a metric one. It may differ from TypedForm, so ReadShiftValue has to convert
// again after clamping.
ShiftForm ClampedForm(ShiftKind kind, BOOL typedInInch) {
  switch (kind) {
    case K::Horizontal:
    case K::Vertical: return ShiftForm::Signed;
    case K::Outside: return ShiftForm::Plain;
    default: return typedInInch ? ShiftForm::Signed : ShiftForm::Plain;
  }
}

const DocDMode* DocOf(const PageContext* context) { return GetDocDMode(context); }

}  // namespace

// ---- the table ----

const ShiftField kMfpShiftFields[8] = {
    {IDC_ImgShiftMFP_FrontH, IDC_ImgShiftMFP_FrontH_PARTNER, IDC_ImgShiftMFP_FrontH_PARTNER2, 0, 0, FALSE,
     K::Horizontal, "ImgShiftMFP_FrontH", 42, 43, nullptr, FALSE},
    {IDC_ImgShiftMFP_FrontV, IDC_ImgShiftMFP_FrontV_PARTNER, IDC_ImgShiftMFP_FrontV_PARTNER2, 0, 0, FALSE,
     K::Vertical, "ImgShiftMFP_FrontV", 42, 43, nullptr, FALSE},
    {IDC_ImgShiftMFP_FrontI, IDC_ImgShiftMFP_FrontI_PARTNER2, IDC_ImgShiftMFP_FrontI_PARTNER3,
     IDC_ImgShiftMFP_FrontI_PARTNER, IDC_INFO_ImgShiftMFP_FrontI, FALSE, K::Inside, "ImgShiftMFP_FrontI", 44, 45,
     nullptr, FALSE},
    {IDC_ImgShiftMFP_FrontO, IDC_ImgShiftMFP_FrontO_PARTNER2, IDC_ImgShiftMFP_FrontO_PARTNER3,
     IDC_ImgShiftMFP_FrontO_PARTNER, IDC_INFO_ImgShiftMFP_FrontO, FALSE, K::Outside, "ImgShiftMFP_FrontO", 46, 47,
     &FeatureRecord::ImgShiftMFP_FrontO, FALSE},
    {IDC_ImgShiftMFP_BackH, IDC_ImgShiftMFP_BackH_PARTNER, IDC_ImgShiftMFP_BackH_PARTNER2, 0, 0, TRUE,
     K::Horizontal, "ImgShiftMFP_BackH", 42, 43, nullptr, FALSE},
    {IDC_ImgShiftMFP_BackV, IDC_ImgShiftMFP_BackV_PARTNER, IDC_ImgShiftMFP_BackV_PARTNER2, 0, 0, TRUE, K::Vertical,
     "ImgShiftMFP_BackV", 42, 43, nullptr, FALSE},
    {IDC_ImgShiftMFP_BackI, IDC_ImgShiftMFP_BackI_PARTNER2, IDC_ImgShiftMFP_BackI_PARTNER3,
     IDC_ImgShiftMFP_BackI_PARTNER, IDC_INFO_ImgShiftMFP_BackI, TRUE, K::Inside, "ImgShiftMFP_BackI", 44, 45,
     &FeatureRecord::ImgShiftMFP_BackI, FALSE},
    {IDC_ImgShiftMFP_BackO, IDC_ImgShiftMFP_BackO_PARTNER2, IDC_ImgShiftMFP_BackO_PARTNER3,
     IDC_ImgShiftMFP_BackO_PARTNER, IDC_INFO_ImgShiftMFP_BackO, TRUE, K::Outside, "ImgShiftMFP_BackO", 46, 47,
     &FeatureRecord::ImgShiftMFP_BackO, FALSE},
};

// Uses the same edits as the MFP table but range keys of its own. No row has a presence switch, so
// a field exists as soon as its control does.
const ShiftField kPodShiftFields[4] = {
    {IDC_ImgShiftMFP_FrontH, IDC_ImgShiftMFP_FrontH_PARTNER, IDC_ImgShiftMFP_FrontH_PARTNER2, IDC_ImgShiftPOD_FrontR,
     0, FALSE, K::Horizontal, "ImgShiftPOD_FrontH", 42, 43, nullptr, FALSE},
    {IDC_ImgShiftMFP_FrontV, IDC_ImgShiftMFP_FrontV_PARTNER, IDC_ImgShiftMFP_FrontV_PARTNER2, IDC_ImgShiftPOD_FrontT,
     0, FALSE, K::Vertical, "ImgShiftPOD_FrontV", 42, 43, nullptr, FALSE},
    {IDC_ImgShiftMFP_BackH, IDC_ImgShiftMFP_BackH_PARTNER, IDC_ImgShiftMFP_BackH_PARTNER2, IDC_ImgShiftPOD_BackR, 0,
     TRUE, K::Horizontal, "ImgShiftPOD_BackH", 42, 43, nullptr, FALSE},
    {IDC_ImgShiftMFP_BackV, IDC_ImgShiftMFP_BackV_PARTNER, IDC_ImgShiftMFP_BackV_PARTNER2, IDC_ImgShiftPOD_BackT, 0,
     TRUE, K::Vertical, "ImgShiftPOD_BackV", 42, 43, nullptr, FALSE},
};

// The first row is a copy of the third MFP row, which ties this table to the order of that one.
// The second repeats the back inside field without its presence switch, so here the model record
// does not hide it.
const ShiftField kPodTab1ShiftFields[2] = {kMfpShiftFields[2],
                                           {IDC_ImgShiftMFP_BackI, IDC_ImgShiftMFP_BackI_PARTNER2,
                                            IDC_ImgShiftMFP_BackI_PARTNER3, IDC_ImgShiftMFP_BackI_PARTNER,
                                            IDC_INFO_ImgShiftMFP_BackI, TRUE, K::Inside, "ImgShiftMFP_BackI", 44, 45,
                                            nullptr, FALSE}};

// The first row must stay an Interval2 field, because FormatPodShiftRangeLabel borrows it for its
// number format. The outside row is marked as taking no minus sign.
const ShiftField kPodTab2ShiftFields[3] = {
    {IDC_ImgShiftPOD_FrontI, IDC_ImgShiftPOD_FrontI_PARTNER2, IDC_ImgShiftPOD_FrontI_PARTNER3,
     IDC_ImgShiftPOD_FrontI_PARTNER, IDC_INFO_ImgShiftPOD_FrontI, FALSE, K::Interval2, "ImgShiftPOD_FrontI", 44, 45,
     nullptr, FALSE},
    {IDC_ImgShiftMFP_FrontO, IDC_ImgShiftMFP_FrontO_PARTNER2, IDC_ImgShiftMFP_FrontO_PARTNER3,
     IDC_ImgShiftMFP_FrontO_PARTNER, IDC_INFO_ImgShiftMFP_FrontO, FALSE, K::Outside, "ImgShiftMFP_FrontO", 46, 47,
     nullptr, TRUE},
    {IDC_ImgShiftPOD_BackI, IDC_ImgShiftPOD_BackI_PARTNER2, IDC_ImgShiftPOD_BackI_PARTNER3,
     IDC_ImgShiftPOD_BackI_PARTNER, IDC_INFO_ImgShiftPOD_BackI, TRUE, K::Interval2, "ImgShiftPOD_BackI", 44, 45,
     nullptr, FALSE},
};

// Shown and checked on tab page 2, never typed into: it holds the front outside value.
const ShiftField kBackOutsideMirror = {IDC_ImgShiftMFP_BackO, 0, IDC_ImgShiftMFP_BackO_PARTNER3,
                                       IDC_ImgShiftMFP_BackO_PARTNER, IDC_INFO_ImgShiftMFP_BackO, TRUE, K::Outside,
                                       "ImgShiftMFP_BackO", 46, 47, nullptr, TRUE};

// ---- the rules ----

BOOL ShiftFinePrecision(const DocDMode* doc) { return doc && doc->ImgShiftFronSide.bImgShiftPOD_Precision ? TRUE : FALSE; }

// The metric half is 16 bits wide for every kind, also for Interval2, where it counts hundredths
// of a millimetre.
LONG GetShiftMetric(const DocDMode* doc, const ShiftField& f) {
  return doc ? Read16(SideOf(doc, f) + PlaceOf(f.kind).metric) : 0;
}
LONG GetShiftInch(const DocDMode* doc, const ShiftField& f) {
  if (!doc) return 0;
  const BYTE* p = SideOf(doc, f) + PlaceOf(f.kind).inch;
  // In ten-thousandths of an inch 16 bits end at 3.2767 inches. 100 mm is about 39370, so the
  // Interval2 inch half is read as 32 bits.
  if (f.kind != K::Interval2) return Read16(p);
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
// The only writer of a pair. It takes both halves so that they cannot drift apart, and it checks
// no range; that is the caller's part.
void SetShiftPair(DocDMode* doc, const ShiftField& f, LONG metric, LONG inch) {
  if (!doc) return;
  BYTE* side = SideOf(doc, f);
  const PairPlace place = PlaceOf(f.kind);
  Write16(side + place.metric, metric);
  if (f.kind == K::Interval2) {
    const int32_t v = inch;
    std::memcpy(side + place.inch, &v, 4);
  } else {
    Write16(side + place.inch, inch);
  }
}

// Gives metric limits in the field's own scale. Both start at 0, and a range of 0 to 0 is treated
// elsewhere as having no limits to show.
void GetShiftFieldRange(const ShiftField& f, LONG* low, LONG* high) {
  LONG a = 0, b = 0;
  GetShiftRangeByKey(f.rangeKey, &a, &b);
  if (low) *low = a;
  if (high) *high = b;
}

// One ratio serves both scales, since tenths of a millimetre to thousandths of an inch and
// hundredths to ten-thousandths are both 1000 / 254. The inputs are taken by value, so the outputs
// may be the same variables.
void ConvertShiftRangeToUnit(int unit, LONG* outMin, LONG* outMax, LONG min, LONG max) {
  LONG low = min, high = max;
  if (unit == IMAGE_SHIFT_UNIT_INCH) {
    // A symmetric range stays symmetric: the magnitude is cut once and mirrored, so -500 to 500
    // becomes -1968 to 1968. The 64-bit product keeps the multiplication by 1000 from overflowing.
    if (std::labs(min) == std::labs(max)) {
      high = static_cast<LONG>(static_cast<LONGLONG>(std::labs(min)) * 1000 / 254);
      low = -high;
    } else {
      // An uneven range is rounded inwards: 100 to 150 becomes 100253 / 254 = 394 and 150000 / 254
      // = 590.
      low = static_cast<LONG>((static_cast<LONGLONG>(min) * 1000 + 253) / 254);
      high = static_cast<LONG>(static_cast<LONGLONG>(max) * 1000 / 254);
    }
  }
  if (outMin) *outMin = low;
  if (outMax) *outMax = high;
}

LONG ShiftMetricToInch(const ShiftField& f, BOOL precision, ShiftForm form, LONG metric) {
  if (f.kind != K::Interval2) return WithSign(metric, form, CoarseToInch);
  if (precision) return WithSign(metric, form, FineToInch);
  // With precision off the last digit is dropped before the conversion and comes back as 0. A
  // stored 1234 is converted as 123 and the result multiplied by 10, so the stored scale stays the
  // same whatever the precision.
  return WithSign(metric / 10, form, CoarseToInch) * 10;
}
LONG ShiftInchToMetric(const ShiftField& f, BOOL precision, ShiftForm form, LONG inch) {
  if (f.kind != K::Interval2) return WithSign(inch, form, CoarseToMetric);
  if (precision) return WithSign(inch, form, FineToMetric);
  return WithSign(inch / 10, form, CoarseToMetric) * 10;
}

// Precision changes only how many decimals an Interval2 value shows. The stored scale does not
// change, so the same value can be passed with either setting.
void FormatShiftValue(const ShiftField& f, BOOL inch, BOOL precision, LONG value, LPWSTR out, int cch) {
  if (f.kind != K::Interval2) {
    if (inch) FormatThousandths(value, out, cch);
    else FormatTenths(value, out, cch);
  } else if (precision) {
    if (inch) FormatTenThousandths(value, out, cch);
    else FormatHundredths(value, out, cch);
  } else {
    if (inch) FormatTenThousandthsAsThousandths(value, out, cch);
    else FormatHundredthsAsTenths(value, out, cch);
  }
}

// Metric text is parsed one digit finer and then cut, so surplus decimals are dropped and not
// rounded: 12.39 in a coarse field gives 1239 and then 123.
LONG ParseShiftValue(const ShiftField& f, BOOL inch, LPCWSTR text) {
  if (f.kind == K::Interval2) return inch ? ParseTenThousandths(text) : ParseThousandths(text) / 10;
  return inch ? ParseThousandths(text) : ParseHundredths(text) / 10;
}

namespace {

void JoinLabel(LPCWSTR unit, LPCWSTR low, LPCWSTR high, LPWSTR out, int maxChars) {
  std::u16string text = std::u16string(unit) + u"[" + low + u"..." + high + u"]";
  // Leaves room for the terminator, which the copy below includes. This needs a maxChars of at
  // least 1, as both callers check.
  if (static_cast<int>(text.size()) >= maxChars) text.resize(maxChars - 1);
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
}

}  // namespace

void FormatShiftRangeLabel(BOOL isInch, LONG min, LONG max, LPWSTR out, int maxChars) {
  if (!out || maxChars <= 0) return;
  out[0] = 0;
  // A range of 0 to 0 gives an empty label, not a bracket with two zeros.
  if (min == 0 && max == 0) return;
  WCHAR low[32], high[32];
  if (isInch) {
    FormatThousandths(min, low, 32);
    FormatThousandths(max, high, 32);
  } else {
    FormatTenths(min, low, 32);
    FormatTenths(max, high, 32);
  }
  JoinLabel(isInch ? u"inch" : u"mm", low, high, out, maxChars);
}

// Takes its arguments in another order than FormatShiftRangeLabel, with the document and unit
// between the limits. The limits are in the Interval2 scale, and the document is needed for the
// precision flag.
void FormatPodShiftRangeLabel(LONG min, const DocDMode* doc, BOOL isInch, LONG max, LPWSTR out, int maxChars) {
  if (!out || maxChars <= 0) return;
  out[0] = 0;
  if (min == 0 && max == 0) return;
  WCHAR low[32], high[32];
  const ShiftField& fine = kPodTab2ShiftFields[0];
  const BOOL precision = ShiftFinePrecision(doc);
  FormatShiftValue(fine, isInch, precision, min, low, 32);
  FormatShiftValue(fine, isInch, precision, max, high, 32);
  JoinLabel(isInch ? u"inch" : u"mm", low, high, out, maxChars);
}

// Looks only at the minus sign and the decimal point. Other characters are not examined and an
// empty text passes, so TRUE does not prove that a number is there.
BOOL IsShiftTextWellFormed(LPCWSTR text) {
  if (!text) return FALSE;
  const int length = lstrlenW(text);
  int minus = 0, points = 0, pointAt = -1;
  for (int i = 0; i < length; ++i) {
    if (text[i] == u'-') ++minus;
    if (text[i] == u'.') {
      ++points;
      pointAt = i;
    }
  }
  if (minus > 1 || points > 1) return FALSE;
  // A minus must come first and be followed by something other than a point, so "-" and "-.5" are
  // refused while "-0.5" passes.
  if (minus == 1 && (text[0] != u'-' || text[1] == 0 || text[1] == u'.')) return FALSE;
  if (points == 1) {
    // Besides refusing a leading point, this keeps the look at the character before the point
    // inside the text.
    if (pointAt == 0) return FALSE;
    int digits = 0;
    for (int i = 0; i < pointAt; ++i)
      if (text[i] >= u'0' && text[i] <= u'9') ++digits;
    const WCHAR before = text[pointAt - 1];
    // A point at the very end is refused after up to seven digits, so "12." fails and "12.0"
    // passes.
    if (before >= u'0' && before <= u'9' && digits <= 7 && text[pointAt + 1] == 0) return FALSE;
  }
  return TRUE;
}

// Returns TRUE only when the pair was written; every failure leaves the document as it was. The
// value is judged in the document's unit, and the other half is derived from it.
BOOL ReadShiftValue(DocDMode* doc, const ShiftField& f, LPCWSTR text, BOOL clampAllowed,
                    const ShiftUnitSwitch* switching) {
  if (!doc || !text || !text[0]) return FALSE;
  const BOOL inch = IsInch(doc);
  const BOOL precision = ShiftFinePrecision(doc);
  LONG low = 0, high = 0, inchLow = 0, inchHigh = 0;
  GetShiftFieldRange(f, &low, &high);
  ConvertShiftRangeToUnit(IMAGE_SHIFT_UNIT_INCH, &inchLow, &inchHigh, low, high);
  const bool inchRangeNone = inchLow == 0 && inchHigh == 0;
  // A value inside the old range is left alone, so its stored pair is not rounded again by a mere
  // change of unit. Only a value out of range goes on to the clamping below.
  if (switching && (switching->mm || switching->inch)) {
    // A unit switch rewrites only values that are out of range in the old unit.
    if (inch) {
      if (inchRangeNone) return FALSE;
      const LONG v = ParseShiftValue(f, TRUE, text);
      if (Inside(v, inchLow, inchHigh) || !switching->mm) return FALSE;
    } else {
      if (low == 0 && high == 0) return FALSE;
      const LONG v = ParseShiftValue(f, FALSE, text);
      if (Inside(v, low, high) || !switching->inch) return FALSE;
    }
  }
  if (inch) {
    LONG v = ParseShiftValue(f, TRUE, text);
    // The metric half follows from the typed inches. If those are clamped it is derived again from
    // the limit, with the form that belongs to clamping.
    LONG m = ShiftInchToMetric(f, precision, TypedForm(f.kind), v);
    if (!Inside(v, inchLow, inchHigh)) {
      if (!clampAllowed) return FALSE;
      v = Clamp(v, inchLow, inchHigh);
      m = ShiftInchToMetric(f, precision, ClampedForm(f.kind, TRUE), v);
    }
    SetShiftPair(doc, f, m, v);
    return TRUE;
  }
  LONG v = ParseShiftValue(f, FALSE, text);
  LONG i = ShiftMetricToInch(f, precision, TypedForm(f.kind), v);
  bool inchClamped = false;
  // Rounding can push the inch half just past its limit, since the inch range is rounded inwards.
  // It is pulled back so that the pair also holds when the unit is later switched to inches.
  if (!inchRangeNone && !Inside(i, inchLow, inchHigh)) {
    i = Clamp(i, inchLow, inchHigh);
    inchClamped = true;
  }
  if (!Inside(v, low, high)) {
    if (!clampAllowed) return FALSE;
    v = Clamp(v, low, high);
    // An inch half already pulled to its limit is kept. With a range of 100 to 150 and a typed
    // 200, about 787 thousandths are cut to 590, and the metric half becomes 150 beside it.
    if (!inchClamped) i = ShiftMetricToInch(f, precision, ClampedForm(f.kind, FALSE), v);
  }
  SetShiftPair(doc, f, v, i);
  return TRUE;
}

// ---- on the controls ----

BOOL ShiftFieldExists(HWND window, const ShiftField& f) {
  // A row with a presence switch needs a model record with that switch on; lacking the record
  // counts as off. In either case the dialog must contain the edit.
  if (f.presence) {
    const FeatureRecord* record = DialogRecord();
    if (!record || !(record->*f.presence)) return FALSE;
  }
  return GetDlgItem(window, f.edit) ? TRUE : FALSE;
}

// A tab page has no unit radios of its own and follows the millimetre radio of its parent window.
// Other windows go by the document.
BOOL ShiftShownInch(HWND window, const PageContext* context, BOOL tabPage) {
  if (tabPage) return IsDlgButtonChecked(GetParent(window), IDC_UserPaper_MM) == BST_CHECKED ? FALSE : TRUE;
  return IsInch(DocOf(context));
}

// The unit and precision come from the document, so they must still be the ones the text was typed
// in.
BOOL ReadShiftField(HWND window, PageContext* context, const ShiftField& f, BOOL clampAllowed,
                    const ShiftUnitSwitch* switching) {
  WCHAR text[kTextChars] = {};
  GetDlgItemTextW(window, f.edit, text, kTextChars);
  return ReadShiftValue(GetDocDMode(context), f, text, clampAllowed, switching);
}

namespace {

// An interval2 up-down counts in the shown decimals: a tenth of the value with precision off.
LONG UpDownPosition(const ShiftField& f, BOOL precision, LONG value) {
  return f.kind == K::Interval2 && !precision ? value / 10 : value;
}

// Interval2 uses the 32-bit messages because its positions can pass the 16-bit range.
// InitShiftRanges and OnShiftUpDownDelta make the same split, and all three must agree for a
// field.
void SetUpDown(HWND window, const ShiftField& f, LONG position) {
  if (!f.upDown) return;
  if (f.kind == K::Interval2)
    SendDlgItemMessageW(window, f.upDown, UDM_SETPOS32, 0, position);
  else
    SendDlgItemMessageW(window, f.upDown, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(position), 0));
}

// Without sheet state the bits go to a shared dummy, so callers need no check.
DWORD& EchoFlags(PageContext* context) {
  static DWORD none = 0;
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? ui->dwPopupEditFlags : none;
}
// Set when the up-down has written the text itself; the next edit update clears it and leaves the
// up-down's position alone.
constexpr DWORD kEcho = 1;

}  // namespace

// Text and position both come from the stored pair, so neither carries a rounding of the other.
// This function does not set the echo bit.
void ShowShiftField(HWND window, PageContext* context, const ShiftField& f, BOOL inch) {
  const DocDMode* doc = DocOf(context);
  if (!doc || !GetDlgItem(window, f.edit)) return;
  const BOOL precision = ShiftFinePrecision(doc);
  const LONG value = inch ? GetShiftInch(doc, f) : GetShiftMetric(doc, f);
  WCHAR text[kTextChars];
  FormatShiftValue(f, inch, precision, value, text, kTextChars);
  SetDlgItemTextW(window, f.edit, text);
  SetUpDown(window, f, UpDownPosition(f, precision, value));
}

// Must run again when the unit or precision changes, because text length, up-down range and label
// all depend on them. Fields that do not exist are skipped.
void InitShiftRanges(HWND window, PageContext* context, const ShiftField* fields, int count, BOOL inch) {
  const DocDMode* doc = DocOf(context);
  const BOOL precision = ShiftFinePrecision(doc);
  for (int i = 0; i < count; ++i) {
    const ShiftField& f = fields[i];
    if (!ShiftFieldExists(window, f)) continue;
    LONG low = 0, high = 0;
    GetShiftFieldRange(f, &low, &high);
    ConvertShiftRangeToUnit(inch ? IMAGE_SHIFT_UNIT_INCH : IMAGE_SHIFT_UNIT_MM, &low, &high, low, high);
    WCHAR a[32], b[32];
    FormatShiftValue(f, inch, precision, low, a, 32);
    FormatShiftValue(f, inch, precision, high, b, 32);
    // The longer limit text decides, sign included: with -50.0 and 50.0 five characters can be
    // typed.
    const int limit = lstrlenW(a) > lstrlenW(b) ? lstrlenW(a) : lstrlenW(b);
    SendDlgItemMessageW(window, f.edit, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    if (f.upDown) {
      if (f.kind == K::Interval2)
        SendDlgItemMessageW(window, f.upDown, UDM_SETRANGE32, static_cast<WPARAM>(UpDownPosition(f, precision, low)),
                            UpDownPosition(f, precision, high));
      else
        SendDlgItemMessageW(window, f.upDown, UDM_SETRANGE, 0,
                            MAKELPARAM(static_cast<WORD>(high), static_cast<WORD>(low)));
    }
    if (f.label) {
      WCHAR label[260];
      if (f.kind == K::Interval2)
        FormatPodShiftRangeLabel(low, doc, inch, high, label, 260);
      else
        FormatShiftRangeLabel(inch, low, high, label, 260);
      SetDlgItemTextW(window, f.label, label);
    }
  }
}

void SetShiftUpDownRadix(HWND window, const ShiftField* fields, int count) {
  for (int i = 0; i < count; ++i)
    if (fields[i].upDown && ShiftFieldExists(window, fields[i])) SendUpDownSetBase(window, fields[i].upDown, 10);
}

namespace {

struct BackPair {
  int control;
  ShiftKind kind;
};

// A changed control of 0 stands for all of them.
bool Concerns(int changed, int control) { return changed == 0 || changed == control; }

// The back pair takes the front pair when the values of the shown unit differ; the back edit
// then shows it.
void CopyPairWhenDifferent(HWND dialog, PageContext* context, ShiftKind kind, int backEdit, BOOL inch) {
  DocDMode* doc = GetDocDMode(context);
  // Only the side and the kind matter for reaching the pair, so the other members stay empty.
  const ShiftField front{0, 0, 0, 0, 0, FALSE, kind, nullptr, 0, 0, nullptr, FALSE};
  const ShiftField back{backEdit, 0, 0, 0, 0, TRUE, kind, nullptr, 0, 0, nullptr, FALSE};
  const LONG f = inch ? GetShiftInch(doc, front) : GetShiftMetric(doc, front);
  const LONG b = inch ? GetShiftInch(doc, back) : GetShiftMetric(doc, back);
  // Only the shown unit is compared; when it agrees, the back keeps its own other half.
  if (f == b) return;
  SetShiftPair(doc, back, GetShiftMetric(doc, front), GetShiftInch(doc, front));
  // The real table row is looked up for display because it knows the up-down as well as the edit.
  for (const ShiftField& shown : kMfpShiftFields)
    if (shown.edit == backEdit) ShowShiftField(dialog, context, shown, inch);
}

void CheckRadioPair(HWND dialog, int first, int second, BOOL secondOn) {
  CheckDlgButton(dialog, first, secondOn ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, second, secondOn ? BST_CHECKED : BST_UNCHECKED);
  // Both buttons are repainted, as either may have changed its state.
  InvalidateRect(GetDlgItem(dialog, first), nullptr, TRUE);
  InvalidateRect(GetDlgItem(dialog, second), nullptr, TRUE);
}

}  // namespace

// Copies only while the automatic radio is checked, and only what the changed control concerns.
// Optional fields also need their model switches; the outside shift needs both the front and the
// back one.
void SyncBackShiftFromFront(HWND dialog, PageContext* context, int changed, BOOL inch) {
  DocDMode* doc = GetDocDMode(context);
  const FeatureRecord* record = DialogRecord();
  if (!doc || IsDlgButtonChecked(dialog, IDC_ImgShiftMFP_Auto) != BST_CHECKED) return;
  if (Concerns(changed, IDC_ImgShiftMFP_FrontH)) CopyPairWhenDifferent(dialog, context, K::Horizontal, IDC_ImgShiftMFP_BackH, inch);
  if (Concerns(changed, IDC_ImgShiftMFP_FrontV)) CopyPairWhenDifferent(dialog, context, K::Vertical, IDC_ImgShiftMFP_BackV, inch);
  if (Concerns(changed, IDC_ImgShiftMFP_FrontI) && record && record->ImgShiftMFP_BackI)
    CopyPairWhenDifferent(dialog, context, K::Inside, IDC_ImgShiftMFP_BackI, inch);
  if (Concerns(changed, IDC_ImgShiftMFP_FrontO) && record && record->ImgShiftMFP_FrontO && record->ImgShiftMFP_BackO)
    CopyPairWhenDifferent(dialog, context, K::Outside, IDC_ImgShiftMFP_BackO, inch);
  if (changed == 0 || changed == IDC_ImgShiftMFP_FrontL || changed == IDC_ImgShiftMFP_FrontR) {
    // Mirrored: the front shifted to the left is the back shifted to the right.
    const uint8_t mirrored = doc->ImgShiftFronSide.byHShift ? 0 : 1;
    if (doc->ImgShiftBackSide.byHShift != mirrored) {
      doc->ImgShiftBackSide.byHShift = mirrored;
      CheckRadioPair(dialog, IDC_ImgShiftMFP_BackL, IDC_ImgShiftMFP_BackR, mirrored);
    }
  }
  if (changed == 0 || changed == IDC_ImgShiftMFP_FrontT || changed == IDC_ImgShiftMFP_FrontB) {
    // The vertical direction is taken over as it is, unlike the horizontal one, which is reversed.
    const uint8_t same = doc->ImgShiftFronSide.byVShift;
    if (doc->ImgShiftBackSide.byVShift != same) {
      doc->ImgShiftBackSide.byVShift = same;
      CheckRadioPair(dialog, IDC_ImgShiftMFP_BackT, IDC_ImgShiftMFP_BackB, same);
    }
  }
  DispHintControl(dialog, context, kImgShiftHintDialog);
}

BOOL IsShiftValueTextValid(PageContext*, HWND dialog, int controlId) {
  if (!controlId) return FALSE;
  WCHAR text[kTextChars] = {};
  GetDlgItemTextW(dialog, controlId, text, kTextChars);
  return IsShiftTextWellFormed(text);
}

// The message must fit the unit: the inch text is given four numbers, the metric one two.
void BuildShiftRangeErrorText(BOOL inch, BOOL fineDecimals, LONG min, LONG max, int messageId, LPWSTR out, int cch) {
  // The message is the data file's format: a text whose placeholders do not take the limits is
  // shown as it stands.
  // The data file's texts take the limits as texts, written as the integers would be.
  WCHAR low[24], high[24];
  if (inch) {
    // The divisor splits a limit into whole inches and decimals: 1968 becomes 1 and 968 with three
    // decimals, while fine limits are split at 10000.
    const LONG d = fineDecimals ? 10000 : 1000;
    const LONG values[] = {min / d, static_cast<LONG>(std::labs(min % d)), max / d, max % d};
    FormatLimitText(min, fineDecimals ? 4 : 3, low, 24);
    FormatLimitText(max, fineDecimals ? 4 : 3, high, 24);
    BuildRangeWarningWith(messageId, values, 4, out, cch, low, high);
  } else {
    // Metric limits arrive in tenths and are reported in whole millimetres, so 150 becomes 15.
    const LONG values[] = {min / 10, max / 10};
    FormatLimitText(min / 10, 0, low, 24);
    FormatLimitText(max / 10, 0, high, 24);
    BuildRangeWarningWith(messageId, values, 2, out, cch, low, high);
  }
}

void ShowShiftRangeError(HWND dialog, BOOL inch, BOOL fineDecimals, LONG min, LONG max, int messageId) {
  WCHAR text[MESSAGE_BOX_TEXT_CHARS * 3], caption[MESSAGE_BOX_TEXT_CHARS] = {};
  BuildShiftRangeErrorText(inch, fineDecimals, min, max, messageId, text, MESSAGE_BOX_TEXT_CHARS * 3);
  GetMessageText(1, caption, MESSAGE_BOX_TEXT_CHARS);
  MessageBoxW(dialog, text, caption, MB_OK | MB_ICONWARNING);
}

// Works out the next value itself and writes it as text in the field's format, including decimals
// that the up-down does not know about.
void OnShiftUpDownDelta(HWND window, PageContext* context, const ShiftField& f, const NMUPDOWN* change, BOOL inch) {
  LONG low = 0, high = 0;
  if (f.kind == K::Interval2) {
    SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  } else {
    const LRESULT range = SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE, 0, 0);
    // UDM_GETRANGE returns the maximum in the low word and the minimum in the high one. The casts
    // to SHORT bring back negative limits.
    high = static_cast<SHORT>(LOWORD(range));
    low = static_cast<SHORT>(HIWORD(range));
  }
  // Added in 64 bits so that a position near the end of the range cannot overflow before it is
  // clamped.
  LONGLONG value = static_cast<LONGLONG>(change->iPos) + change->iDelta;
  if (value < low) value = low;
  if (value > high) value = high;
  const DocDMode* doc = DocOf(context);
  const BOOL precision = ShiftFinePrecision(doc);
  WCHAR text[kTextChars];
  // The position counts in the shown decimals.
  const LONG stored = f.kind == K::Interval2 && !precision ? static_cast<LONG>(value) * 10 : static_cast<LONG>(value);
  FormatShiftValue(f, inch, precision, stored, text, kTextChars);
  // Set before the text is written, so the update this causes does not move the up-down a second
  // time.
  EchoFlags(context) |= kEcho;
  HWND buddy = reinterpret_cast<HWND>(SendMessageW(change->hdr.hwndFrom, UDM_GETBUDDY, 0, 0));
  if (!buddy) buddy = GetDlgItem(window, f.edit);
  SetWindowTextW(buddy, text);
}

// Trims the edit to a number, moves the up-down along and stores the value if it is in range.
void OnShiftEditUpdate(HWND window, PageContext* context, const ShiftField& f, BOOL inch) {
  WCHAR text[kTextChars] = {};
  GetDlgItemTextW(window, f.edit, text, kTextChars);
  TrimEditToNumber(window, f.edit, text, f.noMinus ? FALSE : TRUE, TRUE);
  WCHAR kept[kTextChars] = {};
  GetDlgItemTextW(window, f.edit, kept, kTextChars);
  // A cut text was written back, and its own change notification has done the rest.
  if (lstrcmpW(kept, text) != 0) return;
  const DocDMode* doc = DocOf(context);
  const LONG shown = ParseShiftValue(f, inch, text);
  if (EchoFlags(context) & kEcho)
    EchoFlags(context) &= ~kEcho;
  else
    SetUpDown(window, f, UpDownPosition(f, ShiftFinePrecision(doc), shown));
  // Without clamping a half-typed or excessive number stays visible, while the document keeps its
  // last valid pair.
  ReadShiftField(window, context, f, FALSE, nullptr);
}

// Finds a row by its edit or its up-down; an up-down of 0 means there is none and does not match.
// The result points into the caller's table.
const ShiftField* FindShiftField(const ShiftField* fields, int count, int control) {
  for (int i = 0; i < count; ++i)
    if (fields[i].edit == control || (fields[i].upDown && fields[i].upDown == control)) return &fields[i];
  return nullptr;
}
