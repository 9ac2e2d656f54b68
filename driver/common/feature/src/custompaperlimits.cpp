/*
 * Works out the smallest and largest custom paper a model accepts, and sorts a given size into a
 * paper class. Both limit functions start from the user-paper range, widen it by the ranges whose
 * switches are on and clip the result to the record's outer limits. Classification tests the
 * ranges one by one instead.
 */
#include "custompaperlimits.h"

#include <algorithm>

namespace {

struct Bounds {
  PaperExtent lower;
  PaperExtent upper;
};

Bounds RangeOf(const RangeMinMax16& width, const RangeMinMax16& length) {
  return Bounds{{width.minimum, length.minimum}, {width.maximum, length.maximum}};
}

// The result is the box around both ranges: widths 100 to 200 joined with 400 to 500 give 100 to
// 500. The gap is covered too, so a size within the reported limits can still classify as
// CUSTOM_PAPER_OUTSIDE.
void Widen(Bounds* b, const Bounds& other) {
  b->lower.width = std::min(b->lower.width, other.lower.width);
  b->lower.length = std::min(b->lower.length, other.lower.length);
  b->upper.width = std::max(b->upper.width, other.upper.width);
  b->upper.length = std::max(b->upper.length, other.upper.length);
}

// Either output may be null; the outer limits can only narrow the range, not extend it.
void ApplyOuterLimits(const FeatureRecord* record, Bounds b, PaperExtent* lower,
                      PaperExtent* upper) {
  if (lower) {
    lower->width = std::max(record->UserPaperMinWidth, b.lower.width);
    lower->length = std::max(record->UserPaperMinLength, b.lower.length);
  }
  if (upper) {
    upper->width = std::min(b.upper.width, record->UserPaperMaxWidth);
    upper->length = std::min(b.upper.length, record->UserPaperMaxLength);
  }
}

bool Inside(const RangeMinMax16& w, const RangeMinMax16& l, LONG width, LONG length) {
  return width >= w.minimum && width <= w.maximum && length >= l.minimum && length <= l.maximum;
}

}  // namespace

void GetUserPaperLimits(const FeatureRecord* record, PaperExtent* lower, PaperExtent* upper) {
  Bounds b = RangeOf(record->UserPaper_Width, record->UserPaper_Length);
  if (record->UseLongLengthPaper)
    Widen(&b, RangeOf(record->UserLongLengthPaper_Width, record->UserLongLengthPaper_Length));
  ApplyOuterLimits(record, b, lower, upper);
}

void GetCustomPaperLimits(const FeatureRecord* record, PaperExtent* lower, PaperExtent* upper) {
  Bounds b = RangeOf(record->UserPaper_Width, record->UserPaper_Length);
  if (record->UseLongLengthPaper)
    Widen(&b, RangeOf(record->UserLongLengthPaper_Width, record->UserLongLengthPaper_Length));
  if (record->UseLargeCustomPaper)
    Widen(&b, RangeOf(record->UserLargePaper_Width, record->UserLargePaper_Length));
  ApplyOuterLimits(record, b, lower, upper);
}

LONG ClassifyCustomPaperSize(const FeatureRecord* record, LONG width, LONG length) {
  if (width < record->UserPaperMinWidth || width > record->UserPaperMaxWidth ||
      length < record->UserPaperMinLength || length > record->UserPaperMaxLength)
    return CUSTOM_PAPER_OUTSIDE;
  // The order decides where ranges overlap: a size in both the long-length and the user range
  // counts as long-length, and the large range gets only what those two leave.
  if (record->UseLongLengthPaper &&
      Inside(record->UserLongLengthPaper_Width, record->UserLongLengthPaper_Length, width, length))
    return CUSTOM_PAPER_LONG_LENGTH;
  if (Inside(record->UserPaper_Width, record->UserPaper_Length, width, length))
    return CUSTOM_PAPER_USER;
  if (record->UseLargeCustomPaper &&
      Inside(record->UserLargePaper_Width, record->UserLargePaper_Length, width, length))
    return CUSTOM_PAPER_LARGE;
  return CUSTOM_PAPER_OUTSIDE;
}
