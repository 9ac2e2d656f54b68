// Group rules of finishing (staple, punch, fold, trim, output tray and order, offset piles, centre
// erase, gloss), covers, the post-inserter, OHP interleave sheets, perfect binding, tab-sheet image
// shift, tandem output and divided finishing.
#include <cstring>

#include "grouprules.h"
#include "joblookups.h"
#include "outpaper.h"

namespace {

using rules::Pick;
using rules::ValueKey;

// Turns the document's finishing settings into command keys. A rule reads the settings and the
// model's switches from the JobCommandCall and passes its keys to Key, in the order in which the
// device commands are to be built. Beside each rule stands a null-terminated list of the keys it
// can pass, or a function that collects them, and both must be kept in step with the rule. kRules
// ties the group name, the rule and its keys together, and callers reach them through the two
// functions at the end. The rules share constant tables but keep no state between calls.
const ValueKey kFinish[] = {{3, "FinishLeft1Point"}, {4, "FinishRight1Point"}, {5, "FinishAny2Point"},
                            {6, "FinishAny2Point"},  {7, "FinishAny2Point"},   {8, "CenterStaple"},
                            {0, nullptr}};
void Finish(JobCommandCall& c) {
  // With stapling on, the mode alone decides: 8 gives CenterStaple, while 1 or 2, which have no
  // row, give FinishNone. bCenterStapleFold counts only when bStaple is off.
  if (c.doc->bStaple) c.Key(Pick(kFinish, c.doc->nStapleMode, "FinishNone"));
  else c.Key(c.doc->bCenterStapleFold ? "CenterStaple" : "FinishNone");
}
const char* const kFinishKeys[] = {"FinishLeft1Point", "FinishRight1Point", "FinishAny2Point", "CenterStaple",
                                   "FinishNone", nullptr};

// Unlike Finish, this takes the key text from the model's own staple list in the feature record.
// No record, no list or no row for the mode ends in StapleOFF, so exactly one key is passed.
void Staple(JobCommandCall& c) {
  if (!c.doc->bStaple) {
    c.Key("StapleOFF");
    return;
  }
  // The list ends at a row with an empty key, not at a zero value, so a row of value 0 can still
  // match. The first row wins when two share a value.
  if (c.record && c.record->StapleList)
    for (const OptionRowS288* o = c.record->StapleList; o->head.key[0]; ++o)
      if (o->head.value == c.doc->nStapleMode) {
        c.Key(o->head.key);
        return;
      }
  c.Key("StapleOFF");
}
const char* const kStapleKeys[] = {"StapleOFF", nullptr};
// Adds the keys that Staple can take from the record; StapleOFF comes from kStapleKeys. It must
// walk the list with the same end test as Staple. The texts are copied into the strings, so the
// result does not depend on the record afterwards.
void StapleModelKeys(const FeatureRecord* record, const ColorSettingGroup*, LPCSTR, std::vector<std::string>* keys) {
  if (!record || !record->StapleList) return;
  for (const OptionRowS288* o = record->StapleList; o->head.key[0]; ++o) keys->push_back(o->head.key);
}

// Several punch numbers share one key: 1, 4, 5 and 6 all give TwoHoles, and 11 gives FourHoles. A
// number outside 1 to 15 gives HolePunchOFF even when bPunch is set.
const ValueKey kPunch[] = {{1, "TwoHoles"},    {4, "TwoHoles"},    {5, "TwoHoles"},     {6, "TwoHoles"},
                           {2, "ThreeHoles"},  {7, "ThreeHoles"},  {8, "ThreeHoles"},   {9, "ThreeHoles"},
                           {3, "FourHoles"},   {10, "FourHoles"},  {11, "FourHoles"},   {12, "FourHoles"},
                           {13, "StreamHoles"}, {14, "StreamHoles"}, {15, "StreamHoles"}, {0, nullptr}};
void HolePunch(JobCommandCall& c) { c.Key(c.doc->bPunch ? Pick(kPunch, c.doc->nPunchNum, "HolePunchOFF") : "HolePunchOFF"); }
const char* const kHolePunchKeys[] = {"HolePunchOFF", "TwoHoles", "ThreeHoles", "FourHoles", "StreamHoles", nullptr};

void Trim(JobCommandCall& c) { c.Key(c.doc->bTrim ? "TrimON" : "TrimOFF"); }
const char* const kTrimKeys[] = {"TrimON", "TrimOFF", nullptr};

void OutputTray(JobCommandCall& c) { c.Key("OutputTray"); }
const char* const kOutputTrayKeys[] = {"OutputTray", nullptr};

const ValueKey kOutputOrder[] = {{1, "FaceDownNOne"}, {2, "FaceUpNOne"}, {3, "FaceUpOneN"}, {0, nullptr}};
// The fallback is a real order and not an off state: 0 or any mode above 3 gives FaceDownOneN.
void OutputOrder(JobCommandCall& c) { c.Key(Pick(kOutputOrder, c.doc->nOutputMode, "FaceDownOneN")); }
const char* const kOutputOrderKeys[] = {"FaceDownNOne", "FaceUpNOne", "FaceUpOneN", "FaceDownOneN", nullptr};

void PaperArrangement(JobCommandCall& c) {
  if (c.Switches().PaperArrangement) c.Key("PaperArrangement");
}
const char* const kPaperArrangementKeys[] = {"PaperArrangement", nullptr};

// Without the model's switch the group passes no key at all, which differs from passing the OFF
// key. PaperArrangement and GlossyMode follow the same pattern.
void TabPaperEjection(JobCommandCall& c) {
  if (!c.Switches().TabPaperEjection) return;
  c.Key(c.doc->nTabPaperEjection ? "TabPaperEjectionON" : "TabPaperEjectionOFF");
}
const char* const kTabPaperEjectionKeys[] = {"TabPaperEjectionON", "TabPaperEjectionOFF", nullptr};

void PileMode(JobCommandCall& c) { c.Key(c.doc->bPileMode ? "PileModeON" : "PileModeOFF"); }
const char* const kPileModeKeys[] = {"PileModeON", "PileModeOFF", nullptr};

// Only the value 1 turns this on; another non-zero value counts as off, unlike the plain truth
// tests of the neighbouring rules.
void CenterErase(JobCommandCall& c) { c.Key(c.doc->bCenterErase == 1 ? "CenterEraseON" : "CenterEraseOFF"); }
const char* const kCenterEraseKeys[] = {"CenterEraseON", "CenterEraseOFF", nullptr};

void GlossyMode(JobCommandCall& c) {
  if (!c.Switches().GlossyMode) return;
  c.Key(c.doc->bGlossyMode ? "GlossyModeON" : "GlossyModeOFF");
}
const char* const kGlossyModeKeys[] = {"GlossyModeON", "GlossyModeOFF", nullptr};

// Shared by Folding, FeedDirection and FoldingKeys, so a row added here reaches all three.
// HalfFoldIn has no row because it is the fallback.
const ValueKey kFolding[] = {{1, "Z_Fold2"},         {2, "Z_Fold1"},          {3, "FoldCntrFoldIn"},
                             {4, "HalfFoldOut"},     {5, "LetterFoldIn"},     {6, "LetterFoldOut"},
                             {7, "ZigzagFoldIn"},    {8, "ZigzagFoldOut"},    {9, "DParallelFoldIn"},
                             {10, "DParallelFoldOut"}, {11, "GateFoldIn"},    {12, "GateFoldOut"},
                             {13, "MLetterFoldIn"},  {14, "MLetterFoldOut"},  {15, "MHalfFold"},
                             {16, "MHalfFoldOut"},   {17, "Z_Fold"},          {0, nullptr}};
// Never reports folding as off, so callers test bFolding first. Mode 0 or 18, for example, gives
// HalfFoldIn.
const char* FoldingKey(const DocDMode* d) { return Pick(kFolding, d->nFoldingMode, "HalfFoldIn"); }
// A centre staple fold without bFolding gives the same key as folding mode 3. It matches Finish,
// which passes CenterStaple for that flag when bStaple is off.
void Folding(JobCommandCall& c) {
  if (c.doc->bFolding) c.Key(FoldingKey(c.doc));
  else c.Key(c.doc->bCenterStapleFold ? "FoldCntrFoldIn" : "FoldingOFF");
}
// Serves two groups and tells them apart by name. HalfFoldIn is added by hand because the table
// lacks it, and FoldingOFF goes to Folding alone because FeedDirection does not pass it. The group
// name must not be null.
void FoldingKeys(const FeatureRecord*, const ColorSettingGroup*, LPCSTR group, std::vector<std::string>* keys) {
  for (const ValueKey* f = kFolding; f->key; ++f) keys->push_back(f->key);
  keys->push_back("HalfFoldIn");
  if (std::strcmp(group, "Folding") == 0) keys->push_back("FoldingOFF");
}

// The model's switch outranks the fold. Without it the group repeats the key of the active fold,
// and with no fold either it passes nothing.
void FeedDirection(JobCommandCall& c) {
  if (c.Switches().FeedDirection) c.Key("FeedDirection");
  else if (c.doc->bFolding) c.Key(FoldingKey(c.doc));
}
const char* const kFeedDirectionKeys[] = {"FeedDirection", nullptr};

// The fields and keys of one cover.
struct CoverSide {
  bool front;
  // Passed alone when the cover is off or printed by the driver, and also the fallback for a mode
  // without a row in modes.
  const char* off;
  const ValueKey* modes;
  // Used only when EntryPaperType is 2; userMediaKey belongs to the other entry types, so one
  // cover never passes both.
  const char* profileKey;
  const char* userMediaKey;
  const char* coverKey;
  // Chosen instead of sizeKey when the resolved size is PAPER_USER.
  const char* customSizeKey;
  const char* sizeKey;
};
const ValueKey kFrontModes[] = {{4, "Blank_Fcover_PJL"}, {5, "Print_Fcover_PJL"}, {6, "PrintGlossy_Fcover_PJL"},
                                {0, nullptr}};
const ValueKey kBackModes[] = {{4, "Blank_Bcover_PJL"}, {5, "Print_Bcover_PJL"}, {6, "PrintGlossy_Bcover_PJL"},
                               {0, nullptr}};
const CoverSide kFront = {true, "FrontCoverOFF", kFrontModes, "FCover_PaperProfile", "FrontCoverUserMediaName",
                          "FrontCover", "FrontCoverCustomPaperSize", "FrontCoverPaperSize"};
const CoverSide kBack = {false, "BackCoverOFF", kBackModes, "BCover_PaperProfile", "BackCoverUserMediaName",
                         "BackCover", "BackCoverCustomPaperSize", "BackCoverPaperSize"};
// Any direction other than 1 and 2 becomes PPSFeedDirection_AUTO, so a feed key always closes a
// cover that reaches this step.
const ValueKey kFeed[] = {{1, "PPSFeedDirection_SEF"}, {2, "PPSFeedDirection_LEF"}, {0, nullptr}};

// One body serves both covers; side selects the settings and the key names. An active cover passes
// its mode, an optional media key, the cover key, a size key and a feed key, in that order.
void Cover(JobCommandCall& c, const CoverSide& side) {
  const DocDMode* d = c.doc;
  bool on = side.front ? d->bFrontCover : d->bBackCover;
  bool byDriver = side.front ? c.Switches().FCoverPrint : c.Switches().BCoverPrint;
  // A cover that the driver prints itself is reported as off, whatever the document asks for.
  if (!on || byDriver) {
    c.Key(side.off);
    return;
  }
  c.Key(Pick(side.modes, side.front ? d->nFrontCoverMode : d->nBackCoverMode, side.off));
  const PPFValue& profile = side.front ? d->FCoverPPFValue : d->BCoverPPFValue;
  // With type 2 the key needs both the side's profile switch and a chosen profile. EntryPaperName
  // is looked at only for the other types, so a type 2 cover without a profile passes no media
  // key.
  if (c.Switches().EntryPaperType == 2) {
    LONG profileSwitch = side.front ? c.Switches().FCover_PaperProfile : c.Switches().BCover_PaperProfile;
    if (profileSwitch && profile.nPPFIndex != PPF_INDEX_NONE) c.Key(side.profileKey);
  } else if (c.Switches().EntryPaperName) {
    c.Key(side.userMediaKey);
  }
  c.Key(side.coverKey);
  LONG size, feed;
  const PPFValue& input = d->InTrayPPFValue;
  // Size and feed direction come together from the cover's own profile when it has one. Otherwise
  // the document and then the input tray's profile are asked.
  if (profile.nPPFIndex != PPF_INDEX_NONE) {
    size = profile.nPPFPaper;
    feed = profile.nPPFFeedDirection;
  } else {
    feed = d->nFeedDirection;
    // This test stands before the one for the tray profile. A document that prints on its own
    // paper size therefore keeps its own feed direction too, even if a tray profile is chosen.
    if (d->nOutPaperSize == OUT_PAPER_USE_PAPER_SIZE) {
      size = d->nPaperSize;
    } else if (input.nPPFIndex != PPF_INDEX_NONE) {
      size = input.nPPFPaper;
      feed = input.nPPFFeedDirection;
    } else {
      // OUT_PAPER_PROFILE marks where to look and is no size. It gets here only when there is no
      // tray profile to follow, so the document's paper size takes its place.
      size = d->nOutPaperSize == OUT_PAPER_PROFILE ? d->nPaperSize : d->nOutPaperSize;
    }
  }
  // The size itself is not handed over; it only chooses between the two keys.
  c.Key(size == PAPER_USER ? side.customSizeKey : side.sizeKey);
  c.Key(Pick(kFeed, feed, "PPSFeedDirection_AUTO"));
}
void FrontCover(JobCommandCall& c) { Cover(c, kFront); }
void BackCover(JobCommandCall& c) { Cover(c, kBack); }
const char* const kFrontCoverKeys[] = {"FrontCoverOFF",        "Blank_Fcover_PJL",        "Print_Fcover_PJL",
                                       "PrintGlossy_Fcover_PJL", "FCover_PaperProfile",   "FrontCoverUserMediaName",
                                       "FrontCover",           "FrontCoverCustomPaperSize", "FrontCoverPaperSize",
                                       "PPSFeedDirection_SEF", "PPSFeedDirection_LEF",    "PPSFeedDirection_AUTO",
                                       nullptr};
const char* const kBackCoverKeys[] = {"BackCoverOFF",         "Blank_Bcover_PJL",        "Print_Bcover_PJL",
                                      "PrintGlossy_Bcover_PJL", "BCover_PaperProfile",   "BackCoverUserMediaName",
                                      "BackCover",            "BackCoverCustomPaperSize", "BackCoverPaperSize",
                                      "PPSFeedDirection_SEF", "PPSFeedDirection_LEF",    "PPSFeedDirection_AUTO",
                                      nullptr};

// The post-inserter tray keys: trays 2 to 5 by their source in the tray table, any other tray 1.
const char* InserterTrayKey(const JobCommandCall& c, LONG tray, const char* const keys[5]) {
  static const char* const kTrayRows[] = {"PITray2", "PITray3", "PITray4", "PITray5"};
  // Row i belongs to keys[i + 1]: a match on PITray3 at i = 1 returns keys[2], which is PIFTray3
  // for the front cover. The first match wins.
  for (int i = 0; i < 4; ++i)
    if (tray == GetTraySourceByKey(c.record, kTrayRows[i])) return keys[i + 1];
  // Tray 1 is not looked up, so a source that matches none of the four rows also ends here.
  return keys[0];
}
// InserterTrayKey indexes these by position, so both arrays need five entries in tray order.
const char* const kPIFTrays[5] = {"PIFTray1", "PIFTray2", "PIFTray3", "PIFTray4", "PIFTray5"};
const char* const kPIBTrays[5] = {"PIBTray1", "PIBTray2", "PIBTray3", "PIBTray4", "PIBTray5"};
void PIFrontCover(JobCommandCall& c) {
  if (!c.doc->CoverMFP_bPIFCover) c.Key("PIFrontCoverOFF");
  else c.Key(InserterTrayKey(c, c.doc->CoverMFP_nPIFCoverTray, kPIFTrays));
}
const char* const kPIFrontCoverKeys[] = {"PIFrontCoverOFF", "PIFTray1", "PIFTray2", "PIFTray3", "PIFTray4",
                                         "PIFTray5", nullptr};
void PIBackCover(JobCommandCall& c) {
  if (!c.doc->CoverMFP_bPIBCover) c.Key("PIBackCoverOFF");
  else c.Key(InserterTrayKey(c, c.doc->CoverMFP_nPIBCoverTray, kPIBTrays));
}
const char* const kPIBackCoverKeys[] = {"PIBackCoverOFF", "PIBTray1", "PIBTray2", "PIBTray3", "PIBTray4",
                                        "PIBTray5", nullptr};
// A separate group that adds to PIFrontCover: it passes its key only from a count of 2 upwards,
// and 0 or 1 passes nothing. PIBackPage does the same for the back.
void PIFrontPage(JobCommandCall& c) {
  if (c.doc->CoverMFP_bPIFCover && c.doc->CoverMFP_nPIFCoverNum >= 2) c.Key("PIFrontPage");
}
const char* const kPIFrontPageKeys[] = {"PIFrontPage", nullptr};
void PIBackPage(JobCommandCall& c) {
  if (c.doc->CoverMFP_bPIBCover && c.doc->CoverMFP_nPIBCoverNum >= 2) c.Key("PIBackPage");
}
const char* const kPIBackPageKeys[] = {"PIBackPage", nullptr};

const ValueKey kOhpModes[] = {{1, "Blank_OHPInt"}, {2, "Duplicate_OHPInt"}, {0, nullptr}};
void OhpInterleave(JobCommandCall& c) {
  // The OHPPrint switch gives the OFF key even when the document has interleaving on.
  if (!c.doc->bOHP || c.Switches().OHPPrint) c.Key("OHP_InterleaveOFF");
  else c.Key(Pick(kOhpModes, c.doc->nOHPMode, "OHP_InterleaveOFF"));
}
const char* const kOhpInterleaveKeys[] = {"OHP_InterleaveOFF", "Blank_OHPInt", "Duplicate_OHPInt", nullptr};

void PerfectBindMode(JobCommandCall& c) {
  const DocDMode* d = c.doc;
  if (!d->bPerfectBinding) {
    c.Key("PBMode_OFF");
    return;
  }
  // Cover modes 3 and 4 give PBMode_ON; every other mode still counts as binding but gets the key
  // PBMode_ExceptNin1.
  c.Key(d->nCoverMode == 3 || d->nCoverMode == 4 ? "PBMode_ON" : "PBMode_ExceptNin1");
  if (c.Switches().EntryPaperType == 2) {
    if (c.Switches().PBCoverSize && d->PBCoverPPFValue.nPPFIndex != PPF_INDEX_NONE) {
      // A user paper has a size but no profile to name, so it passes PBPaperSize alone. Other
      // chosen profiles pass both keys, the profile first.
      if (d->PBCoverPPFValue.nPPFIndex != PPF_INDEX_PB_COVER_USER_PAPER) c.Key("PBPaperProfile");
      c.Key("PBPaperSize");
    }
  } else if (c.Switches().EntryPaperName && d->nCoverTray >= 1 && d->nCoverTray <= 8) {
    // Reached only when EntryPaperType is not 2, and only for cover trays 1 to 8.
    c.Key("PBUserMediaName");
  }
}
const char* const kPerfectBindModeKeys[] = {"PBMode_OFF",  "PBMode_ON",       "PBMode_ExceptNin1", "PBPaperProfile",
                                            "PBPaperSize", "PBUserMediaName", nullptr};

void PBCoverGlossyMode(JobCommandCall& c) {
  if (!c.doc->bPerfectBinding) return;
  c.Key(c.doc->bCoverGlossyMode ? "PBCoverGlossyModeON" : "PBCoverGlossyModeOFF");
}
const char* const kPBCoverGlossyModeKeys[] = {"PBCoverGlossyModeON", "PBCoverGlossyModeOFF", nullptr};

void TabImageShift(JobCommandCall& c) { c.Key(c.doc->bTABImageShift ? "TABImageShift_ON" : "TABImageShift_OFF"); }
const char* const kTabImageShiftKeys[] = {"TABImageShift_ON", "TABImageShift_OFF", nullptr};

void Tandem(JobCommandCall& c) { c.Key(c.doc->bTandem ? "TandemON" : "TandemOFF"); }
const char* const kTandemKeys[] = {"TandemON", "TandemOFF", nullptr};

// There is no OFF key here; without bPageLoop the group stays empty.
void DivideFinish(JobCommandCall& c) {
  if (c.doc->bPageLoop) c.Key("DivideFinish");
}
const char* const kDivideFinishKeys[] = {"DivideFinish", nullptr};

// The third column is the fixed key list and the fourth a function that adds more. Folding has
// only the function, FeedDirection has both. The staple rule is kept apart and does not appear
// here.
const GroupRule kRules[] = {
    {"Finish", Finish, kFinishKeys, nullptr},
    {"HolePunch", HolePunch, kHolePunchKeys, nullptr},
    {"Trim", Trim, kTrimKeys, nullptr},
    {"OutputTray", OutputTray, kOutputTrayKeys, nullptr},
    {"OutputOrder", OutputOrder, kOutputOrderKeys, nullptr},
    {"PaperArrangement", PaperArrangement, kPaperArrangementKeys, nullptr},
    {"TabPaperEjection", TabPaperEjection, kTabPaperEjectionKeys, nullptr},
    {"PileMode", PileMode, kPileModeKeys, nullptr},
    {"CenterErase", CenterErase, kCenterEraseKeys, nullptr},
    {"GlossyMode", GlossyMode, kGlossyModeKeys, nullptr},
    {"Folding", Folding, nullptr, FoldingKeys},
    {"FeedDirection", FeedDirection, kFeedDirectionKeys, FoldingKeys},
    {"FrontCover", FrontCover, kFrontCoverKeys, nullptr},
    {"BackCover", BackCover, kBackCoverKeys, nullptr},
    {"PIFrontCover", PIFrontCover, kPIFrontCoverKeys, nullptr},
    {"PIFrontPage", PIFrontPage, kPIFrontPageKeys, nullptr},
    {"PIBackCover", PIBackCover, kPIBackCoverKeys, nullptr},
    {"PIBackPage", PIBackPage, kPIBackPageKeys, nullptr},
    {"OHP_Interleave", OhpInterleave, kOhpInterleaveKeys, nullptr},
    {"PerfectBindMode", PerfectBindMode, kPerfectBindModeKeys, nullptr},
    {"PBCoverGlossyMode", PBCoverGlossyMode, kPBCoverGlossyModeKeys, nullptr},
    {"TABImageShift", TabImageShift, kTabImageShiftKeys, nullptr},
    {"Tandem", Tandem, kTandemKeys, nullptr},
    {"DivideFinish", DivideFinish, kDivideFinishKeys, nullptr},
};

const GroupRule kStapleRule = {"Staple", Staple, kStapleKeys, StapleModelKeys};

}  // namespace

// The count comes from the array itself, so a new row needs no other change.
GroupRuleTable FinishingGroupRules() { return {kRules, sizeof(kRules) / sizeof(kRules[0])}; }
// The rule has static storage, so the reference stays valid after the call.
const GroupRule& StapleGroupRule() { return kStapleRule; }
