/*
 * Finds staple, punch and fold settings that clash with the feed direction of a paper profile, and
 * hands out message numbers and replacement values. Two constant tables list the clashing
 * combinations, and Match scans them, so a found row means a conflict and the two Allowed
 * functions return FALSE for it. CheckProfileFinishing, CheckPaperProfileOutPaper and
 * CheckPaper2359Finishing first require the profile output paper size, while the smaller checks
 * leave that to their callers. The settings block is only read; results go to the caller's
 * pointers.
 */
#include "profilefinishing.h"

#include "outpaper.h"

namespace {

// The closing row, with feed direction -1, ends the scan in Match. It must stay last, and new rows
// go above it.
constexpr ProfileFinishingRow kStapleRows[] = {
    {1, 2, 1, 7, 17, {111, 100, 3}, 153}, {1, 1, 1, 5, 15, {111, 100, 3}, 154},
    {1, 1, 1, 6, 16, {110, 100, 4}, 154}, {2, 2, 1, 5, 15, {111, 100, 3}, 153},
    {2, 2, 1, 6, 16, {110, 100, 4}, 153}, {2, 1, 1, 7, 17, {111, 100, 3}, 154},
    {0, -1, 0, 0, 0, {0, 0, 0}, 0},
};

constexpr ProfileFinishingRow kPunchRows[] = {
    {1, 2, 1, 6, 17, {118, 100, 4}, 153},   {1, 2, 1, 9, 17, {119, 100, 7}, 153},
    {1, 2, 1, 12, 17, {120, 100, 10}, 153}, {1, 2, 1, 15, 17, {127, 100, 13}, 153},
    {1, 1, 1, 4, 15, {124, 100, 6}, 154},   {1, 1, 1, 7, 15, {125, 100, 9}, 154},
    {1, 1, 1, 10, 15, {126, 100, 12}, 154}, {1, 1, 1, 13, 15, {129, 100, 15}, 154},
    {1, 1, 1, 5, 16, {124, 100, 6}, 154},   {1, 1, 1, 8, 16, {125, 100, 9}, 154},
    {1, 1, 1, 11, 16, {126, 100, 12}, 154}, {1, 1, 1, 14, 16, {129, 100, 15}, 154},
    {2, 2, 1, 4, 15, {124, 100, 6}, 153},   {2, 2, 1, 7, 15, {125, 100, 9}, 153},
    {2, 2, 1, 10, 15, {126, 100, 12}, 153}, {2, 2, 1, 13, 15, {129, 100, 15}, 153},
    {2, 2, 1, 5, 16, {124, 100, 6}, 153},   {2, 2, 1, 8, 16, {125, 100, 9}, 153},
    {2, 2, 1, 11, 16, {126, 100, 12}, 153}, {2, 2, 1, 14, 16, {129, 100, 15}, 153},
    {2, 1, 1, 6, 17, {118, 100, 4}, 154},   {2, 1, 1, 9, 17, {119, 100, 7}, 154},
    {2, 1, 1, 12, 17, {120, 100, 10}, 154}, {2, 1, 1, 15, 17, {127, 100, 13}, 154},
    {0, -1, 0, 0, 0, {0, 0, 0}, 0},
};

SHORT FeedDirection(const DocDMode& doc) { return doc.InTrayPPFValue.nPPFFeedDirection; }

// The first row that matches the block; `withMode` also compares the mode field.
const ProfileFinishingRow* Match(const ProfileFinishingRow* rows, const DocDMode& doc, BYTE on, BYTE mode,
                                 bool withOn, bool withMode) {
  // Orientation, feed direction and binding must agree in each case. The on and mode arguments
  // count only when their flags are set, so callers pass 0 for an unused one. Without the mode
  // several rows can fit and the first is returned, which suits callers that just test for null.
  for (const ProfileFinishingRow* r = rows; r->feedDirection != -1; ++r) {
    if (r->orientation != doc.nOrientation || r->feedDirection != FeedDirection(doc) || r->binding != doc.nBinding)
      continue;
    if (withOn && r->on != on) continue;
    if (withMode && r->mode != mode) continue;
    return r;
  }
  return nullptr;
}

bool ProfileOutputPaper(const DocDMode& doc, const FeatureRecord* record) {
  return record && record->FeedDirection && doc.nOutPaperSize == OUT_PAPER_PROFILE;
}

// Lets callers pass null for results they do not want.
void Put(LONG* out, LONG value) {
  if (out) *out = value;
}

}  // namespace

const ProfileFinishingRow* ProfileStapleTable() { return kStapleRows; }
const ProfileFinishingRow* ProfilePunchTable() { return kPunchRows; }

const ProfileFinishingRow* MatchProfileStaple(const DocDMode& doc) {
  return Match(kStapleRows, doc, doc.bStaple, doc.nStapleMode, true, true);
}

const ProfileFinishingRow* MatchProfilePunch(const DocDMode& doc) {
  return Match(kPunchRows, doc, doc.bPunch, doc.nPunchNum, true, true);
}

// Looks at the profile index of the input tray, not at the output paper size that
// ProfileOutputPaper tests.
BOOL IsPaperProfileTraySet(const FeatureRecord* record, const DocDMode& doc) {
  return record && record->FeedDirection && doc.InTrayPPFValue.nPPFIndex != PPF_INDEX_NONE;
}

BOOL CheckProfileFinishing(const DocDMode& doc, const FeatureRecord* record, LONG* stapleMessage,
                           LONG* punchMessage, LONG* foldMessage) {
  // The message outputs are written only for conflicts found, so callers must set them beforehand.
  if (!ProfileOutputPaper(doc, record)) return FALSE;
  BOOL any = FALSE;
  if (const ProfileFinishingRow* r = MatchProfileStaple(doc)) {
    Put(stapleMessage, r->message);
    any = TRUE;
  }
  if (const ProfileFinishingRow* r = MatchProfilePunch(doc)) {
    Put(punchMessage, r->message);
    any = TRUE;
  }
  // Folding clashes only in feed direction 2, and mode 17 is exempt.
  if (doc.bFolding == 1 && doc.nFoldingMode != 17 && FeedDirection(doc) == 2) {
    Put(foldMessage, 153);
    any = TRUE;
  }
  return any;
}

BOOL CheckPaperProfileOutPaper(const DocDMode& doc, const FeatureRecord* record, LONG* message, LONG* message2) {
  if (!ProfileOutputPaper(doc, record)) return FALSE;
  // Direction 2 is reported through the first message whatever the finishing settings are.
  if (FeedDirection(doc) == 2) {
    Put(message, 45);
    return TRUE;
  }
  // Asks whether punch rows exist for this orientation, direction and binding, even if punching is
  // off. A hit in direction 1 gives 45 + 1 = 46.
  if (Match(kPunchRows, doc, 0, 0, false, false)) {
    Put(message2, 45 + (FeedDirection(doc) == 1 ? 1 : 0));
    return TRUE;
  }
  return FALSE;
}

// Copies the three values of the matching staple row; without a match the outputs are left
// untouched.
BOOL GetProfileStapleValues(const DocDMode& doc, LONG* a, LONG* b, LONG* c) {
  const ProfileFinishingRow* r = MatchProfileStaple(doc);
  if (!r) return FALSE;
  Put(a, r->values[0]);
  Put(b, r->values[1]);
  Put(c, r->values[2]);
  return TRUE;
}

BOOL GetProfilePunchValues(const DocDMode& doc, LONG* a, LONG* b, LONG* c) {
  const ProfileFinishingRow* r = MatchProfilePunch(doc);
  if (!r) return FALSE;
  Put(a, r->values[0]);
  Put(b, r->values[1]);
  Put(c, r->values[2]);
  return TRUE;
}

// Uses the same condition as the fold test in CheckProfileFinishing, but reports message 131 and
// offers 17, the exempt mode, as the new value.
BOOL CheckProfileFold(const DocDMode& doc, LONG* message, LONG* value) {
  if (doc.bFolding != 1 || doc.nFoldingMode == 17 || FeedDirection(doc) != 2) return FALSE;
  Put(message, 131);
  Put(value, 17);
  return TRUE;
}

BOOL CheckProfileCenterStaple(const DocDMode& doc, LONG* message) {
  if (doc.bCenterStapleFold != 1 || FeedDirection(doc) != 2) return FALSE;
  Put(message, 130);
  return TRUE;
}

BOOL IsProfileStapleAllowed(const FeatureRecord* record, const DocDMode& doc) {
  if (!record || !record->FeedDirection) return TRUE;
  // Only modes 5 to 7 are looked up; 4 or 8, for example, is allowed at once. The lookup then
  // ignores which of the three is set, so one matching row refuses them all.
  if (doc.nStapleMode < 5 || doc.nStapleMode > 7) return TRUE;
  return Match(kStapleRows, doc, doc.bStaple, 0, true, false) ? FALSE : TRUE;
}

BOOL IsProfilePunchAllowed(const FeatureRecord* record, const DocDMode& doc) {
  if (!record || !record->FeedDirection) return TRUE;
  // The punch number is not compared: a row with the same orientation, direction, binding and
  // punch switch is enough to refuse.
  return Match(kPunchRows, doc, doc.bPunch, 0, true, false) ? FALSE : TRUE;
}

BOOL CheckPaper2359Finishing(const DocDMode& doc, const FeatureRecord* record, Paper2359Finishing* out) {
  // When this test fails, the caller's structure is not even reset.
  if (!out || !ProfileOutputPaper(doc, record)) return FALSE;
  *out = Paper2359Finishing{};
  BOOL any = FALSE;
  if (const ProfileFinishingRow* r = MatchProfileStaple(doc)) {
    out->stapleMessage = r->message;
    // The third value of a row is the replacement setting, here and for the punch number below.
    out->newStaplePosition = r->values[2];
    any = TRUE;
  }
  if (const ProfileFinishingRow* r = MatchProfilePunch(doc)) {
    out->punchMessage = r->message;
    out->newPunchNumber = r->values[2];
    any = TRUE;
  }
  // Runs before the fold and centre staple checks, so only a staple or punch conflict asks for the
  // second message. The first message is dropped, so in direction 2 this call adds nothing.
  if (any) CheckPaperProfileOutPaper(doc, record, nullptr, &out->secondMessage);
  if (CheckProfileFold(doc, &out->foldMessage, &out->newFoldingMode)) any = TRUE;
  if (CheckProfileCenterStaple(doc, &out->centreStapleMessage)) any = TRUE;
  return any;
}
