// EmitColorGroup: the groups of the XPS path (simulation, destination profiles, colour management,
// copies, duplex, output colour, screen, resolution), the colour-adjustment overrides of the
// device's colour modes, quality adjustment, rectangle output and staple.
#include <cstring>

#include "bindingrules.h"
#include "grouprules.h"

namespace {

using rules::ColorTableKeys;
using rules::Pick;
using rules::ValueKey;

// True for custom colour matching or when the adjustment is set per object (value 1). The
// simulation and destination groups below share this test, so they agree on when a job counts as
// custom.
bool CustomMatching(const JobCommandCall& c) {
  return c.doc->nColorMatch == COLOR_MATCH_CUSTOM || c.doc->ColorAdjustMFP_nMatchSettings == 1;
}

// Without custom matching the mode is zeroed in the job's own settings before the key goes out, so
// a later reader of nSimProfileMode sees 0 too. The key itself is the same in both cases.
void SimulationProfile(JobCommandCall& c) {
  if (!CustomMatching(c)) c.doc->nSimProfileMode = 0;
  c.Key("ColAdj_SimProf");
}
// Each such array lists the keys that its function can emit and ends with a null pointer. A key
// added to a function belongs in its list as well, or the two drift apart.
const char* const kSimulationProfileKeys[] = {"ColAdj_SimProf", nullptr};

const ValueKey kSimBlack[] = {{1, "ColAdj_Simu_BandG"}, {2, "ColAdj_Simu_BlackOnly"}, {0, nullptr}};
// Without custom matching the stored nSimCMYKGray is ignored and the four-colour key stands. With
// it, 1 gives ColAdj_Simu_BandG, 2 gives ColAdj_Simu_BlackOnly, and any other value gives the
// four-colour key again.
void SimBlack(JobCommandCall& c) {
  c.Key(CustomMatching(c) ? Pick(kSimBlack, c.doc->nSimCMYKGray, "ColAdj_Simu_4Color") : "ColAdj_Simu_4Color");
}
const char* const kSimBlackKeys[] = {"ColAdj_Simu_BandG", "ColAdj_Simu_BlackOnly", "ColAdj_Simu_4Color", nullptr};

void SimIntent(JobCommandCall& c) {
  // A stored bMatchPaperColor counts only together with custom matching; otherwise the OFF key
  // goes out even if the flag is 1.
  bool on = CustomMatching(c) && c.doc->bMatchPaperColor == 1;
  c.Key(on ? "ColAdj_MatchPaperColorON" : "ColAdj_MatchPaperColorOFF");
}
const char* const kSimIntentKeys[] = {"ColAdj_MatchPaperColorON", "ColAdj_MatchPaperColorOFF", nullptr};

// Serves the three destination groups for text, images and graphics, and tells them apart by
// c.group, which EmitColorGroup must have set before. Custom matching gives one common key;
// otherwise the key comes from the colour table for the group at hand.
void DestinationProfile(JobCommandCall& c) {
  if (CustomMatching(c)) {
    c.Key("ColAdj_DestinationProf");
    return;
  }
  // Without colour pairs there is no table to name, so the group emits nothing and the job's
  // settings stay as they were.
  if (!c.colorPairs) return;
  DocDMode* d = c.doc;
  // Only the source type of this group's object kind is reset, and it is reset before the table
  // key is asked for. The last branch takes every name that is not text or image, which among the
  // registered groups is XPS_DestinationProf_Graph.
  if (std::strcmp(c.group, "XPS_DestinationProf_Text") == 0) d->CharDestSc.dwSrcType = 0;
  else if (std::strcmp(c.group, "XPS_DestinationProf_Img") == 0) d->ImageDestSc.dwSrcType = 0;
  else d->GraphDestSc.dwSrcType = 0;
  c.Key(c.ColorTableKey(c.group));
}
const char* const kDestinationProfileKeys[] = {"ColAdj_DestinationProf", nullptr};

// These are values of nColorMatch, the same field that kColorSettings reads: 7 is Color_ICM there
// and 9 is Color_Disable. Every other mode falls back to "Device", so a renumbering has to touch
// both tables.
const ValueKey kIcmMethods[] = {{7, "Driver"}, {9, "None"}, {0, nullptr}};
void IcmMethod(JobCommandCall& c) { c.Key(Pick(kIcmMethods, c.doc->nColorMatch, "Device")); }
const char* const kIcmMethodKeys[] = {"Driver", "None", "Device", nullptr};

const ValueKey kIcmIntents[] = {{1, "BusinessGraphics"}, {3, "RelativeColorimetric"}, {4, "AbsoluteColorimetric"},
                                {0, nullptr}};
// Intent 2 has no row, so it gives "Photographs" through the fallback, as does any value out of
// range.
void IcmIntent(JobCommandCall& c) { c.Key(Pick(kIcmIntents, c.doc->ColorICM_nIntent, "Photographs")); }
const char* const kIcmIntentKeys[] = {"BusinessGraphics", "RelativeColorimetric", "AbsoluteColorimetric",
                                      "Photographs", nullptr};

// The key is the same for any number of copies; the count is not looked at here.
void Copies(JobCommandCall& c) { c.Key("Copies"); }
const char* const kCopiesKeys[] = {"Copies", nullptr};

// Two-sided printing by the binding edge and the sheet's orientation: the edge is long or short
// as the sheet lies.
bool ShortEdgeOnLandscapeSheet(LONG edge) {
  // The listed edges lie along the long side of a landscape sheet. XpsDuplex inverts the answer
  // for other sheets, so an edge added here changes both orientations.
  switch (edge) {
    case 2: case 3: case 6: case 7: case 17: return false;
    default: return true;  // 0, 1, 4, 5 and any other edge
  }
}
void XpsDuplex(JobCommandCall& c) {
  LONG duplex = c.doc->nDuplex;
  // These two modes name the short edge outright, whatever the binding edge or orientation.
  if (duplex == 3 || duplex == 4) {
    c.Key("TwoSidedShortEdge");
  } else if (duplex == 2) {
    // Mode 2 leaves the edge open, so it is worked out from the effective binding edge and the
    // orientation of the sheet after N-up, not from the document's orientation alone.
    LONG e = GetEffectiveBindingEdge(&c.Switches(), c.doc->nOrientation, c.doc);
    LONG o = GetSheetOrientationForNup(&c.Switches(), c.doc->nOrientation, c.doc);
    bool shortOnLandscape = ShortEdgeOnLandscapeSheet(e);
    // The same edge is short on one orientation and long on the other. Edge 2 gives false above,
    // so a landscape sheet turns on its long edge and a portrait sheet on its short edge; edge 0
    // gives the reverse.
    bool shortEdge = o == SHEET_LANDSCAPE ? shortOnLandscape : !shortOnLandscape;
    c.Key(shortEdge ? "TwoSidedShortEdge" : "TwoSidedLongEdge");
  } else {
    c.Key("OneSided");
  }
}
const char* const kXpsDuplexKeys[] = {"TwoSidedShortEdge", "TwoSidedLongEdge", "OneSided", nullptr};

void OutputColor(JobCommandCall& c) { c.Key(c.doc->nColorMode == COLOR_MODE_GRAYSCALE ? "Gray8bit" : "Color8bit"); }
const char* const kOutputColorKeys[] = {"Gray8bit", "Color8bit", nullptr};

// Uses two of the key names that the ColAdj_Screen group also has, but chooses by nColorPattern
// and not by the adjustment's nScreen.
void XpsScreen(JobCommandCall& c) { c.Key(c.doc->nColorPattern == 1 ? "OT_ScreenGrad" : "OT_ScreenHiRes"); }
const char* const kXpsScreenKeys[] = {"OT_ScreenGrad", "OT_ScreenHiRes", nullptr};

void XpsResolution(JobCommandCall& c) { c.Key(ResolutionKey(c)); }

// Value 0 is a real row here, so only the null key can mark the end of the table.
const ValueKey kColorSettings[] = {{0, "Color_Auto"}, {1, "Color_Doc"}, {2, "Color_Photo"}, {3, "Color_Presen"},
                                   {4, "Color_DTP"},  {5, "Color_Web"}, {6, "Color_CAD"},   {7, "Color_ICM"},
                                   {8, "Color_Custom"}, {9, "Color_Disable"}, {0, nullptr}};
// A mode outside 0 to 9 has no row, and the empty string is then passed as the key.
void ColorSetting(JobCommandCall& c) { c.Key(Pick(kColorSettings, c.doc->nColorMatch, "")); }
const char* const kColorSettingKeys[] = {"Color_Auto", "Color_Doc", "Color_Photo", "Color_Presen", "Color_DTP",
                                         "Color_Web",  "Color_CAD", "Color_ICM",   "Color_Custom", "Color_Disable",
                                         nullptr};

// The overrides of one adjustment for all objects (settings 0) or for text, photos and the rest
// (settings 1, keys with the suffixes 1, 2 and 3).
void Overrides(JobCommandCall& c, const ValueKey* map, const char* otherwise, int8_t ColorAdjust::*field) {
  // Any setting other than 0 and 1 emits no key at all.
  const DocDMode* d = c.doc;
  if (d->ColorAdjustMFP_nMatchSettings == 0) {
    c.Key(Pick(map, d->ColorAdjustMFP.*field, otherwise));
  } else if (d->ColorAdjustMFP_nMatchSettings == 1) {
    const ColorAdjust* each[] = {&d->ColorAdjustMFP_EachText, &d->ColorAdjustMFP_EachPhoto,
                                 &d->ColorAdjustMFP_EachEtcType2};
    // The order of the array fixes the suffixes, so it must stay text, photo, rest. With
    // kPureBlack and stored values 1, 2 and 0 the keys are OT_PureBlack_OFF1, OT_PureBlack_ON2 and
    // OT_Auto3.
    for (int i = 0; i < 3; ++i) c.Key(Pick(map, each[i]->*field, otherwise) + std::to_string(i + 1));
  }
}
// Appends every base key with every suffix and keeps what the vector already holds. Both arrays
// end at a null pointer; the empty suffix is an ordinary entry that yields the bare key.
void SuffixedKeys(const char* const* base, std::vector<std::string>* keys, const char* const* suffixes) {
  for (const char* const* s = suffixes; *s; ++s)
    for (const char* const* k = base; *k; ++k) keys->push_back(std::string(*k) + *s);
}
// The empty suffix covers the keys that Overrides emits for setting 0, the digits those for
// setting 1.
const char* const kAllSuffixes[] = {"", "1", "2", "3", nullptr};

const ValueKey kPureBlack[] = {{1, "OT_PureBlack_OFF"}, {2, "OT_PureBlack_ON"}, {0, nullptr}};
void PureBlack(JobCommandCall& c) { Overrides(c, kPureBlack, "OT_Auto", &ColorAdjust::nPureBlack); }
void PureBlackKeys(const FeatureRecord*, const ColorSettingGroup*, LPCSTR, std::vector<std::string>* keys) {
  static const char* const kBase[] = {"OT_PureBlack_OFF", "OT_PureBlack_ON", "OT_Auto", nullptr};
  // Three base keys with four suffixes make twelve possible keys, from OT_PureBlack_OFF to
  // OT_Auto3.
  SuffixedKeys(kBase, keys, kAllSuffixes);
}

const ValueKey kScreens[] = {{1, "OT_ScreenGrad"}, {2, "OT_ScreenReso"}, {3, "OT_ScreenHiRes"}, {0, nullptr}};
void Screen(JobCommandCall& c) { Overrides(c, kScreens, "OT_ScreenAuto", &ColorAdjust::nScreen); }
void ScreenKeys(const FeatureRecord*, const ColorSettingGroup*, LPCSTR, std::vector<std::string>* keys) {
  static const char* const kBase[] = {"OT_ScreenGrad", "OT_ScreenReso", "OT_ScreenHiRes", "OT_ScreenAuto", nullptr};
  SuffixedKeys(kBase, keys, kAllSuffixes);
}

const ValueKey kMatchBalance[] = {{1, "Each_MB_Auto"}, {3, "Each_MB_Photo"}, {0, nullptr}};
// Applies only to per-object adjustment; with any other setting the group emits nothing. Value 2
// has no row and so gives the text key, as any unlisted value does.
void MatchBalance(JobCommandCall& c) {
  if (c.doc->ColorAdjustMFP_nMatchSettings == 1)
    c.Key(Pick(kMatchBalance, c.doc->ColorAdjustMFP_EachEtc_nMatchBalance, "Each_MB_Text"));
}
const char* const kMatchBalanceKeys[] = {"Each_MB_Auto", "Each_MB_Photo", "Each_MB_Text", nullptr};

const ValueKey kScreenSmooth[] = {{1, "Each_SS_Auto"}, {3, "Each_SS_Photo"}, {0, nullptr}};
// Follows the same pattern as MatchBalance, with its own stored field.
void ScreenSmooth(JobCommandCall& c) {
  if (c.doc->ColorAdjustMFP_nMatchSettings == 1)
    c.Key(Pick(kScreenSmooth, c.doc->ColorAdjustMFP_EachEtc_nScreenSmooth, "Each_SS_Text"));
}
const char* const kScreenSmoothKeys[] = {"Each_SS_Auto", "Each_SS_Photo", "Each_SS_Text", nullptr};

const ValueKey kSmoothings[] = {{1, "OT_Smooth_OFF"}, {2, "OT_SmoothDark"}, {3, "OT_SmoothMedium"},
                                {4, "OT_SmoothLight"}, {0, nullptr}};
// Does not go through Overrides, because per-object smoothing needs the model's switch and has no
// key for text. Photo value 2 and an unset rest give OT_SmoothDark2 and OT_SmoothAuto3.
void ColAdjSmoothing(JobCommandCall& c) {
  const DocDMode* d = c.doc;
  if (d->ColorAdjustMFP_nMatchSettings == 0) {
    c.Key(Pick(kSmoothings, d->ColorAdjustMFP.nSmoothing, "OT_SmoothAuto"));
  } else if (d->ColorAdjustMFP_nMatchSettings == 1 && c.Switches().ColAdj_Smoothing == 1) {
    c.Key(Pick(kSmoothings, d->ColorAdjustMFP_EachPhoto.nSmoothing, "OT_SmoothAuto") + std::string("2"));
    c.Key(Pick(kSmoothings, d->ColorAdjustMFP_EachEtcType2.nSmoothing, "OT_SmoothAuto") + std::string("3"));
  }
}
void SmoothingKeys(const FeatureRecord*, const ColorSettingGroup*, LPCSTR, std::vector<std::string>* keys) {
  static const char* const kBase[] = {"OT_Smooth_OFF", "OT_SmoothDark", "OT_SmoothMedium", "OT_SmoothLight",
                                      "OT_SmoothAuto", nullptr};
  // There is no "1", since ColAdjSmoothing never emits a key for text.
  static const char* const kSuffixes[] = {"", "2", "3", nullptr};
  SuffixedKeys(kBase, keys, kSuffixes);
}

void QualityAdjustMode(JobCommandCall& c) {
  c.Key(c.doc->ColorAdjustMFP_nMatchSettings == 1 ? "QAM_Detail" : "QAM_Simple");
}
const char* const kQualityAdjustModeKeys[] = {"QAM_Detail", "QAM_Simple", nullptr};

void RectOutMode(JobCommandCall& c) { c.Key(c.doc->bRectOutMode ? "RectOutModeON" : "RectOutModeOFF"); }
const char* const kRectOutModeKeys[] = {"RectOutModeON", "RectOutModeOFF", nullptr};

// One row per group: its name, the function that chooses, the fixed key list, and a function that
// adds keys which depend on the model or on suffixes. Either of the last two may be null, and the
// destination groups use both. Names are compared letter for letter, so a changed spelling cuts
// the group off from its rule.
const GroupRule kRules[] = {
    {"XPS_SimulatioProfile", SimulationProfile, kSimulationProfileKeys, nullptr},
    {"XPS_Sim_Black", SimBlack, kSimBlackKeys, nullptr},
    {"XPS_SimIntent", SimIntent, kSimIntentKeys, nullptr},
    {"XPS_DestinationProf_Text", DestinationProfile, kDestinationProfileKeys, ColorTableKeys},
    {"XPS_DestinationProf_Img", DestinationProfile, kDestinationProfileKeys, ColorTableKeys},
    {"XPS_DestinationProf_Graph", DestinationProfile, kDestinationProfileKeys, ColorTableKeys},
    {"XPS_ICMMethod", IcmMethod, kIcmMethodKeys, nullptr},
    {"XPS_ICMIntent", IcmIntent, kIcmIntentKeys, nullptr},
    {"XPS_Copies", Copies, kCopiesKeys, nullptr},
    {"XPS_Duplex", XpsDuplex, kXpsDuplexKeys, nullptr},
    {"XPS_OutputColor", OutputColor, kOutputColorKeys, nullptr},
    {"XPS_ColAdj_Screen", XpsScreen, kXpsScreenKeys, nullptr},
    {"XPS_Resolution", XpsResolution, nullptr, ResolutionModelKeys},
    {"ColorSetting", ColorSetting, kColorSettingKeys, nullptr},
    {"ColAdj_PureBlack", PureBlack, nullptr, PureBlackKeys},
    {"ColAdj_Screen", Screen, nullptr, ScreenKeys},
    {"ColAdj_MatchBalance", MatchBalance, kMatchBalanceKeys, nullptr},
    {"ColAdj_ScreenSmooth", ScreenSmooth, kScreenSmoothKeys, nullptr},
    {"ColAdj_Smoothing", ColAdjSmoothing, nullptr, SmoothingKeys},
    {"QualityAdjustMode", QualityAdjustMode, kQualityAdjustModeKeys, nullptr},
    {"RectOutMode", RectOutMode, kRectOutModeKeys, nullptr},
};

// The nine names besides the "XPS_" prefix that go to EmitColorGroup.
const char* const kHandlerNames[] = {"ColorSetting",        "ColAdj_PureBlack",  "ColAdj_Screen",
                                     "ColAdj_MatchBalance", "ColAdj_ScreenSmooth", "ColAdj_Smoothing",
                                     "QualityAdjustMode",   "RectOutMode",       "Staple"};

}  // namespace

// Hands out the static table itself, so its rows stay valid for the whole run. Staple is not among
// them; FindColorHandlerRule adds it.
GroupRuleTable ColorHandlerGroupRules() { return {kRules, sizeof(kRules) / sizeof(kRules[0])}; }

bool IsColorGroupName(LPCSTR name) {
  if (!name) return false;
  // The prefix alone is enough, so an XPS_ name without a rule is accepted here and then emits
  // nothing in EmitColorGroup.
  if (std::strncmp(name, "XPS_", 4) == 0) return true;
  for (const char* n : kHandlerNames)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

const GroupRule* FindColorHandlerRule(LPCSTR name) {
  if (!name) return nullptr;
  // Staple has its rule elsewhere and must be caught before the search, which would end without a
  // match.
  if (std::strcmp(name, "Staple") == 0) return &StapleGroupRule();
  for (const GroupRule& r : kRules)
    if (std::strcmp(r.group, name) == 0) return &r;
  return nullptr;
}

void EmitColorGroup(JobCommandCall& call, LPCSTR name, JobCommandRow* rows) {
  const GroupRule* rule = FindColorHandlerRule(name);
  if (!rule) return;
  // The group and row must be in place before choose runs, because DestinationProfile reads the
  // group and the keys are emitted through this call. An unknown name has already returned by now
  // and leaves the call untouched.
  call.group = name;
  call.rows = rows;
  rule->choose(call);
}
