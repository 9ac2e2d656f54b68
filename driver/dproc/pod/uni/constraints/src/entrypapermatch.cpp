/*
 * Tests the media type, weight and punching of chosen entry papers against a value, for the input
 * paper and the covers. The three single matchers answer for one source through Matches, while
 * EntryPaperSourceMask asks Matches about several sources and gathers the hits in a bit mask. The
 * state output separates a real mismatch from a source that has no chosen paper or does not take
 * part, which a plain FALSE cannot tell.
 */
#include "entrypapermatch.h"

#include "constraintrules.h"
#include "wstr.h"

namespace {

enum class MediaField { Type, Weight, PrePunched };

// An index of 0 alone does not mean that nothing was chosen: a name is enough.
bool Chosen(const TrayEntryName& selection) {
  return selection.nEntryNameIndex != 0 || selection.szValueEntryName[0] != 0;
}

LONG FieldOf(const TrayEntryName& selection, MediaField field) {
  switch (field) {
    case MediaField::Type: return selection.nValueMediaType;
    case MediaField::Weight: return selection.nValueMediaWeight;
    case MediaField::PrePunched: return selection.nValueMediaPunch;
  }
  return 0;
}

BOOL TestSelection(const TrayEntryName& selection, MediaField field, LONG value, LONG* state) {
  if (!Chosen(selection)) {
    if (state) *state = ENTRY_PAPER_NONE_CHOSEN;
    return FALSE;
  }
  if (state) *state = ENTRY_PAPER_TESTED;
  return FieldOf(selection, field) == value;
}

// Returns before touching state when the record, its entry papers or the document is missing, so
// callers should preset it. After that, state stays ENTRY_PAPER_NOT_APPLICABLE for a cover that is
// not being printed.
BOOL Matches(const FeatureRecord* record, const DocDMode* doc, LONG control, MediaField field, LONG value,
             LONG* state) {
  if (!record || !record->EntryPaperName || !doc) return FALSE;
  if (state) *state = ENTRY_PAPER_NOT_APPLICABLE;
  // The covers count only while they are printed.
  if (doc->bPerfectBinding && control == ENTRY_PAPER_PB_COVER &&
      TestSelection(doc->TrayEntryNameSetInfo_PBTaryEntryName, field, value, state))
    return TRUE;
  if (doc->bFrontCover && control == ENTRY_PAPER_FRONT_COVER &&
      TestSelection(doc->TrayEntryNameSetInfo_FCTaryEntryName, field, value, state))
    return TRUE;
  if (doc->bBackCover && control == ENTRY_PAPER_BACK_COVER)
    return TestSelection(doc->TrayEntryNameSetInfo_BCTaryEntryName, field, value, state);
  if (control == ENTRY_PAPER_INPUT) return TestSelection(doc->TrayEntryNameSetInfo_InTaryEntryName, field, value, state);
  return FALSE;
}

bool FieldOfFeature(LPCWSTR feature, MediaField* field) {
  if (!feature) return false;
  if (wcscmp(feature, u"MediaType") == 0) *field = MediaField::Type;
  else if (wcscmp(feature, u"MediaWeight") == 0) *field = MediaField::Weight;
  else if (wcscmp(feature, u"MediaPrePunched") == 0) *field = MediaField::PrePunched;
  else return false;
  return true;
}

}  // namespace

BOOL EntryPaperMatchesMediaType(const FeatureRecord* record, const DocDMode* doc, LONG control, LONG value,
                                LONG* state) {
  return Matches(record, doc, control, MediaField::Type, value, state);
}

BOOL EntryPaperMatchesMediaWeight(const FeatureRecord* record, const DocDMode* doc, LONG control, LONG value,
                                  LONG* state) {
  return Matches(record, doc, control, MediaField::Weight, value, state);
}

BOOL EntryPaperMatchesPrePunched(const FeatureRecord* record, const DocDMode* doc, LONG control, LONG value,
                                 LONG* state) {
  return Matches(record, doc, control, MediaField::PrePunched, value, state);
}

// Bits are 1 for the input paper, 4 for the front cover and 8 for the back cover. For "media type
// not equal 5" with input type 3, a printed front cover of type 5 and no back cover, the mask is
// 1.
DWORD EntryPaperSourceMask(const FeatureRecord* record, const DocDMode* doc, LPCWSTR feature, LONG op, LONG value,
                           BOOL* sourceWithoutPaper) {
  if (sourceWithoutPaper) *sourceWithoutPaper = FALSE;
  MediaField field;
  if (!record || !record->EntryPaperName || !doc || !FieldOfFeature(feature, &field)) {
    // Without entry papers the plain settings are the only source.
    if (sourceWithoutPaper) *sourceWithoutPaper = TRUE;
    return 0;
  }
  // Other operators give no bits, and sourceWithoutPaper stays FALSE.
  if (op != RULE_OP_EQUAL && op != RULE_OP_NOT_EQUAL) return 0;
  static constexpr struct {
    LONG control;
    DWORD bit;
  } kSources[] = {{ENTRY_PAPER_INPUT, 1}, {ENTRY_PAPER_FRONT_COVER, 4}, {ENTRY_PAPER_BACK_COVER, 8}};
  DWORD mask = 0;
  for (const auto& source : kSources) {
    LONG state = ENTRY_PAPER_NOT_APPLICABLE;
    BOOL match = Matches(record, doc, source.control, field, value, &state);
    if (state == ENTRY_PAPER_NONE_CHOSEN && sourceWithoutPaper) *sourceWithoutPaper = TRUE;
    // A source without an entry paper matches neither way: its plain setting stands for it.
    if (state != ENTRY_PAPER_TESTED) continue;
    // The inversion has to come after the state test, or a source without a paper would count as
    // unequal.
    if (op == RULE_OP_NOT_EQUAL) match = !match;
    if (match) mask |= source.bit;
  }
  return mask;
}
