// Group rules of colour selection, resolution, toner saving, thinning, outlining and trapping, the
// colour matching of images, text and graphics, screens and the custom colour conversion. Custom
// matching (nColorMatch 8) takes the private block's own fields; the other colour modes take the
// key from the colour-mode pairs of the device data file.
#include <cstring>

#include "grouprules.h"
#include "joblookups.h"

namespace {

using rules::ColorTableKeys;
using rules::Pick;
using rules::ValueKey;

// At value 8 PrepareJobCommandCall has still looked up pairs, those of "Color_Auto", so a rule has
// to test this before it turns to the colour table. Any other value, even one outside 1 to 9,
// counts as a table mode.
bool Custom(const JobCommandCall& c) { return c.doc->nColorMatch == COLOR_MATCH_CUSTOM; }

// Modes 0, 2, 3 and 4 print in colour; 1 and any unknown mode fall to "GrayScale". A two-colour
// job has no key of its own here, unlike in SelectColorMFP.
void SelectColor(JobCommandCall& c) {
  LONG m = c.doc->nColorMode;
  c.Key(m == 0 || m == 2 || m == 3 || m == 4 ? "FullColor" : "GrayScale");
}
const char* const kSelectColorKeys[] = {"FullColor", "GrayScale", nullptr};

// Mode 2 is tested first and gets its own key; the rest is split as in SelectColor, so mode 3
// gives "FullColor" and mode 1 "GrayScale".
void SelectColorMFP(JobCommandCall& c) {
  LONG m = c.doc->nColorMode;
  c.Key(m == 2 ? "2Color" : m == 0 || m == 3 || m == 4 ? "FullColor" : "GrayScale");
}
const char* const kSelectColorMFPKeys[] = {"2Color", "FullColor", "GrayScale", nullptr};

// In the ValueKey tables the null key marks the end, not the value 0, since 0 is a real value in
// some of them. A value without a row takes the third argument of Pick.
const ValueKey kTwoColors[] = {{1, "BlackGreen"},   {2, "BlackBlue"},   {3, "BlackCyan"},
                               {4, "BlackMagenta"}, {5, "BlackYellow"}, {0, nullptr}};
// Outside two-colour mode the group writes nothing. Within it, 0 and anything above 5 give
// "BlackRed", which is why that key has no row in the table.
void TwoColors(JobCommandCall& c) {
  if (c.doc->nColorMode == COLOR_MODE_TWO_COLOR) c.Key(Pick(kTwoColors, c.doc->nSelectTwoColors, "BlackRed"));
}
// The key lists beside the rules name each key that the rule can choose, the fallback of Pick
// included. A key added to a rule has to be added to its list as well.
const char* const kTwoColorsKeys[] = {"BlackGreen", "BlackBlue", "BlackCyan", "BlackMagenta", "BlackYellow",
                                      "BlackRed", nullptr};

// The key comes from the device's resolution list, so the table of rules gives this group a
// function, ResolutionModelKeys, in place of a fixed list.
void Resolution(JobCommandCall& c) { c.Key(ResolutionKey(c)); }

void ColorSeparation(JobCommandCall& c) {
  c.Key(c.doc->bColorSeparation ? "ColorSeparationON" : "ColorSeparationOFF");
}
const char* const kColorSeparationKeys[] = {"ColorSeparationON", "ColorSeparationOFF", nullptr};

// Reads the same flag as ColorSeparation, but writes only for a device whose record has the
// switch. Without a record, Switches() returns an empty one and the group stays silent.
void CMYKSeparation(JobCommandCall& c) {
  if (c.Switches().ColorSeparation) c.Key(c.doc->bColorSeparation ? "CMYKSeparationON" : "CMYKSeparationOFF");
}
const char* const kCMYKSeparationKeys[] = {"CMYKSeparationON", "CMYKSeparationOFF", nullptr};

// Toner saving wins over draft printing when both flags are set, so exactly one key is written.
void TonerSave(JobCommandCall& c) {
  c.Key(c.doc->bTonerSave ? "TonerSaveON" : c.doc->bDraftPrint ? "DraftPrintON" : "TonerSaveOFF");
}
const char* const kTonerSaveKeys[] = {"TonerSaveON", "DraftPrintON", "TonerSaveOFF", nullptr};

// The level is the value plus 6: -5 gives level 1, -1 gives level 5 and 1 gives level 7. The value
// 0 has no row and reaches level 6 through the fallback, as does any value out of range.
const ValueKey kDensity[] = {{-5, "LowDensityLevel1"}, {-4, "LowDensityLevel2"}, {-3, "LowDensityLevel3"},
                             {-2, "LowDensityLevel4"}, {-1, "LowDensityLevel5"}, {1, "LowDensityLevel7"},
                             {0, nullptr}};
void LowDensity(JobCommandCall& c) {
  // Toner saving and draft printing, which TonerSave announces, rule out a density: with either
  // one set the group writes nothing.
  if (c.doc->bTonerSave || c.doc->bDraftPrint) return;
  c.Key(Pick(kDensity, c.doc->nMonoDensity, "LowDensityLevel6"));
}
const char* const kLowDensityKeys[] = {"LowDensityLevel1", "LowDensityLevel2", "LowDensityLevel3", "LowDensityLevel4",
                                       "LowDensityLevel5", "LowDensityLevel6", "LowDensityLevel7", nullptr};

const ValueKey kSmoothing[] = {{1, "SmoothingType1"}, {2, "SmoothingType2"}, {3, "SmoothingType3"}, {0, nullptr}};
// With the flag set, a type outside 1 to 3 still writes "SmoothingOFF", so this group always
// chooses a key.
void Smoothing(JobCommandCall& c) {
  c.Key(c.doc->bSmoothing ? Pick(kSmoothing, c.doc->nSmoothing, "SmoothingOFF") : "SmoothingOFF");
}
const char* const kSmoothingKeys[] = {"SmoothingOFF", "SmoothingType1", "SmoothingType2", "SmoothingType3", nullptr};

void Point4Character(JobCommandCall& c) { c.Key(c.doc->bPoint4Char ? "Point4CharacterON" : "Point4CharacterOFF"); }
const char* const kPoint4CharacterKeys[] = {"Point4CharacterON", "Point4CharacterOFF", nullptr};
void DiminBarcode(JobCommandCall& c) { c.Key(c.doc->bDiminBarcode ? "DiminBarcodeON" : "DiminBarcodeOFF"); }
const char* const kDiminBarcodeKeys[] = {"DiminBarcodeON", "DiminBarcodeOFF", nullptr};
// The key is the same for every job; what differs can only come from the expansion of its row,
// which Key hands to ExpandJobCommand.
void Brightness(JobCommandCall& c) { c.Key("ColAdj_Brightness"); }
const char* const kBrightnessKeys[] = {"ColAdj_Brightness", nullptr};
void Contrast(JobCommandCall& c) { c.Key("ColAdj_Contrast"); }
const char* const kContrastKeys[] = {"ColAdj_Contrast", nullptr};

const ValueKey kThinning[] = {{1, "ThinningLEVEL1"}, {2, "ThinningLEVEL2"}, {3, "ThinningLEVEL3"},
                              {4, "ThinningLEVEL4"}, {0, nullptr}};
void Thinning(JobCommandCall& c) {
  if (!c.doc->bThinning) c.Key("ThinningOFF");
  else c.Key(Pick(kThinning, c.doc->nThinning, ""));
}
const char* const kThinningKeys[] = {"ThinningOFF", "ThinningLEVEL1", "ThinningLEVEL2", "ThinningLEVEL3",
                                     "ThinningLEVEL4", nullptr};

// The area of thinning has two sources. Devices with the Outline switch share nOutlineArea between
// thinning, smoothing, outlining and trapping; the others have a field for thinning alone.
void ThinningArea(JobCommandCall& c) {
  const FeatureRecord& s = c.Switches();
  const DocDMode* d = c.doc;
  if (s.Outline) {
    // One switch and one flag are enough, and they need not belong together: a device with only
    // the Thinning switch passes when just bSmoothing is set.
    if ((!s.Thinning && !s.Smoothing) || (!d->bThinning && !d->bSmoothing)) return;
    c.Key(d->nOutlineArea == 1 ? "ThinningArea_All" : "ThinningArea_TextAndGraphics");
    // This return keeps a device with the shared area from also writing the key of its own
    // thinning area below.
    return;
  }
  // Smoothing plays no part here: without the Outline switch only thinning has an area.
  if (!d->bThinning || !s.ThinningArea) return;
  // Only 0 and 1 have a key. Any other area writes nothing, whereas the shared area above treats
  // every value but 1 as text and graphics.
  if (d->nThinningArea == 0) c.Key("ThinningArea_Text");
  else if (d->nThinningArea == 1) c.Key("ThinningArea_All");
}
const char* const kThinningAreaKeys[] = {"ThinningArea_All", "ThinningArea_TextAndGraphics", "ThinningArea_Text",
                                         nullptr};

// The switch and the flag are both those of EdgeType. The Outline switch of the record decides
// only about the areas.
void Outline(JobCommandCall& c) {
  if (c.Switches().EdgeType) c.Key(c.doc->bEdgeType ? "OutlineON" : "OutlineOFF");
}
const char* const kOutlineKeys[] = {"OutlineON", "OutlineOFF", nullptr};

// Needs both switches and the flag, so an area follows only where Outline has chosen "OutlineON".
void OutlineArea(JobCommandCall& c) {
  if (c.Switches().Outline && c.Switches().EdgeType && c.doc->bEdgeType)
    c.Key(c.doc->nOutlineArea == 1 ? "OutlineArea_All" : "OutlineArea_TextAndGraphics");
}
const char* const kOutlineAreaKeys[] = {"OutlineArea_All", "OutlineArea_TextAndGraphics", nullptr};

const ValueKey kEdgeTypes[] = {{1, "EdgeC"}, {2, "EdgeD"}, {0, nullptr}};
// With the flag off the key is "EdgeA" whatever nEdgeType holds. With it on, 1 gives "EdgeC", 2
// gives "EdgeD" and all else, 0 included, gives "EdgeB".
void EdgeTypeOp(JobCommandCall& c) {
  if (!c.Switches().EdgeType_op) return;
  c.Key(c.doc->bEdgeType ? Pick(kEdgeTypes, c.doc->nEdgeType, "EdgeB") : "EdgeA");
}
const char* const kEdgeTypeOpKeys[] = {"EdgeA", "EdgeB", "EdgeC", "EdgeD", nullptr};

void AutoTrapping(JobCommandCall& c) {
  if (c.Switches().AutoTrapping) c.Key(c.doc->bAutoTrapping ? "AutoTrappingON" : "AutoTrappingOFF");
}
const char* const kAutoTrappingKeys[] = {"AutoTrappingON", "AutoTrappingOFF", nullptr};

// The area comes from nOutlineArea, the field that OutlineArea and ThinningArea read too, so a
// change to it moves all three groups. The key here ends in "Graphic", without the "s" of the
// other two.
void AutoTrappingArea(JobCommandCall& c) {
  if (c.Switches().Outline && c.Switches().AutoTrapping && c.doc->bAutoTrapping)
    c.Key(c.doc->nOutlineArea == 1 ? "AutoTrappingArea_All" : "AutoTrappingArea_TextAndGraphic");
}
const char* const kAutoTrappingAreaKeys[] = {"AutoTrappingArea_All", "AutoTrappingArea_TextAndGraphic", nullptr};

// The three object kinds: their key prefix and the private-block fields their rules read.
struct ObjectKind {
  // Without the underscore, which Prefixed adds.
  const char* prefix;  // "Img", "Text", "Graph"
  // Pointers to members let one rule serve all three kinds: c.doc->*k.screen reads the screen
  // field of whichever kind the group names.
  uint8_t DocDMode::*colorChg;
  uint8_t DocDMode::*screen;
  uint8_t DocDMode::*mkBlack;
  int16_t DocDMode::*rgbColor;
  uint8_t DocDMode::*edgeEnhance;
};
const ObjectKind kImage = {"Img", &DocDMode::ColorImage_nColorChg, &DocDMode::ColorImage_nScreen,
                           &DocDMode::ColorImage_nMkBlack, &DocDMode::nImageRGBColor, &DocDMode::bImageEdgeEnhance};
const ObjectKind kText = {"Text", &DocDMode::ColorChar_nColorChg, &DocDMode::ColorChar_nScreen,
                          &DocDMode::ColorChar_nMkBlack, &DocDMode::nCharRGBColor, &DocDMode::bCharEdgeEnhance};
const ObjectKind kGraph = {"Graph", &DocDMode::ColorGraphics_nColorChg, &DocDMode::ColorGraphics_nScreen,
                           &DocDMode::ColorGraphics_nMkBlack, &DocDMode::nGraphicsRGBColor, &DocDMode::bGraphEdgeEnhance};
// Returns one of the three constants by reference, never a copy, as Edge tells images apart by
// address. A name with neither prefix counts as an image, so a new kind needs a test here before
// it gets rows in the table.
const ObjectKind& KindOf(LPCSTR group) {
  if (std::strncmp(group, "Text_", 5) == 0) return kText;
  if (std::strncmp(group, "Graph_", 6) == 0) return kGraph;
  return kImage;
}
// For kText and "Vivid" this gives "Text_Vivid".
std::string Prefixed(const ObjectKind& k, const char* suffix) { return std::string(k.prefix) + "_" + suffix; }

// The RGB source profiles a colour-mode pair may name, by their suffix, and their codes.
const ValueKey kRgbSourceProfiles[] = {
    {0, "DeviceRGB"},      {128, "AdobeRGB1998"}, {129, "AppleRGB"},    {130, "CIERGB"},
    {131, "ColorMatchRGB"}, {132, "NTSC1953"},    {133, "PAL"},         {134, "SMPTE_C"},
    {135, "sRGB_MS"},      {136, "WideGamutRGB"}, {137, "SMPTE_240M"},  {138, "EFIRGB"},
    {139, "sRGB_Standard"}, {140, "ProPhotoRGB"}, {141, "BlueAdjust"},  {0, nullptr}};
// Matches the whole prefixed name: for images "Img_AdobeRGB1998" gives 128, while
// "Text_AdobeRGB1998" matches nothing. An unknown or empty value gives 1, which no row uses.
LONG RgbSourceCode(const ObjectKind& k, const std::string& value) {
  // The loop has to stop at the null key: the first row already has the value 0.
  for (const ValueKey* p = kRgbSourceProfiles; p->key; ++p)
    if (value == Prefixed(k, p->key)) return p->value;
  return 1;
}

// Unlike the other rules of this file, this one may write to the private block. The key is the
// same either way; the block tells the jobs apart.
void RgbProf(JobCommandCall& c) {
  const ObjectKind& k = KindOf(c.group);
  // Here the user's own settings count, so the field is left as it stands. Match settings of 1
  // have this effect in every colour mode.
  if (Custom(c) || c.doc->ColorAdjustMFP_nMatchSettings == 1) {
    c.Key("ColAdj_RGBProf");
    return;
  }
  // Without pairs there is no profile to look up: the field stays untouched and no key is written.
  if (!c.colorPairs) return;
  // Stored before Key runs, because the expansion gets only the device object and could see the
  // new code only through its private block. The value stays in the block after the call.
  c.doc->*k.rgbColor = (int16_t)RgbSourceCode(k, c.ColorTableKey(c.group));
  c.Key("ColAdj_RGBProf");
}
const char* const kRgbProfKeys[] = {"ColAdj_RGBProf", nullptr};

void RgbColorMatch(JobCommandCall& c) {
  const ObjectKind& k = KindOf(c.group);
  if (!Custom(c)) {
    // Without pairs for the mode ColorTableKey returns an empty string. An empty key writes
    // nothing, so the group is then left out.
    c.Key(c.ColorTableKey(c.group));
    return;
  }
  // Value 1 has no row and gives "Photographic", as does anything above 3. For text, 2 gives
  // "Text_Proof".
  static const ValueKey kChg[] = {{0, "Vivid"}, {2, "Proof"}, {3, "Match"}, {0, nullptr}};
  c.Key(Prefixed(k, Pick(kChg, c.doc->*k.colorChg, "Photographic")));
}
void RgbGray(JobCommandCall& c) {
  const ObjectKind& k = KindOf(c.group);
  if (!Custom(c)) {
    c.Key(c.ColorTableKey(c.group));
    return;
  }
  // The 0 in the first row is a true value, "4Color"; values from 2 up fall to "BlackOnly".
  static const ValueKey kBlack[] = {{0, "4Color"}, {1, "BandG"}, {0, nullptr}};
  c.Key(Prefixed(k, Pick(kBlack, c.doc->*k.mkBlack, "BlackOnly")));
}
void Halftone(JobCommandCall& c) {
  const ObjectKind& k = KindOf(c.group);
  if (!Custom(c)) {
    c.Key(c.ColorTableKey(c.group));
    return;
  }
  // The values run against the order of the rows: 0 is "UltraDetail", 1 is "Detail" and the rest
  // "Smooth".
  static const ValueKey kScreen[] = {{1, "Detail"}, {0, "UltraDetail"}, {0, nullptr}};
  c.Key(Prefixed(k, Pick(kScreen, c.doc->*k.screen, "Smooth")));
}
void Edge(JobCommandCall& c) {
  const ObjectKind& k = KindOf(c.group);
  // Custom matching comes before the test for pairs, since a custom job may have pairs as well and
  // must not use them.
  if (Custom(c)) {
    c.Key(Prefixed(k, c.doc->*k.edgeEnhance ? "EdgeON" : "EdgeOFF"));
  } else if (c.colorPairs) {
    // When pairs exist the table alone decides; toner saving no longer counts.
    c.Key(c.ColorTableKey(c.group));
  } else {
    // Without pairs, text and graphics follow toner saving; images stay off.
    bool on = &k != &kImage && c.doc->bTonerSave;
    // With toner saving on, "Text_Edge" gives "Text_EdgeON" and "Img_Edge" still gives
    // "Img_EdgeOFF".
    c.Key(Prefixed(k, on ? "EdgeON" : "EdgeOFF"));
  }
}
// The keys of the object kind of the group, then the colour-table values of the group.
void ObjectKeys(const FeatureRecord* r, const ColorSettingGroup* colors, LPCSTR group, std::vector<std::string>* keys) {
  const ObjectKind& k = KindOf(group);
  static const char* const kMatch[] = {"Vivid", "Proof", "Match", "Photographic", nullptr};
  static const char* const kGray[] = {"4Color", "BandG", "BlackOnly", nullptr};
  static const char* const kTone[] = {"Detail", "UltraDetail", "Smooth", nullptr};
  static const char* const kEdge[] = {"EdgeON", "EdgeOFF", nullptr};
  // The group name picks the list by the part after its prefix, and a name that fits none of the
  // three is taken for an edge group. "Graph_Halftone" gives "Graph_Detail", "Graph_UltraDetail"
  // and "Graph_Smooth".
  const char* const* list = std::strstr(group, "ColorMatch") ? kMatch
                            : std::strstr(group, "RGBGray")  ? kGray
                            : std::strstr(group, "Halftone") ? kTone
                                                             : kEdge;
  for (const char* const* s = list; *s; ++s) keys->push_back(Prefixed(k, *s));
  // Outside custom matching the key is whatever the device's colour table holds, so the fixed
  // names alone would not cover the rules.
  ColorTableKeys(r, colors, group, keys);
}

// The table of rules gives this group and HPProfile both a fixed list, for custom matching, and
// ColorTableKeys, for the other modes.
void Graphics(JobCommandCall& c) {
  if (!Custom(c)) c.Key(c.ColorTableKey(c.group));
  else c.Key(c.doc->nColorGraphics == 0 ? "Graph_MatchText" : "Graph_MatchImage");
}
const char* const kGraphicsKeys[] = {"Graph_MatchText", "Graph_MatchImage", nullptr};

void HPProfile(JobCommandCall& c) {
  if (!Custom(c)) c.Key(c.ColorTableKey(c.group));
  else c.Key(c.doc->nCommonRGBColor ? "HPProfile_sRGB" : "HPProfile_None");
}
const char* const kHPProfileKeys[] = {"HPProfile_sRGB", "HPProfile_None", nullptr};

const ValueKey kMatchTypes[] = {{1, "CM_TypeVivid"}, {2, "CM_TypePhoto"}, {3, "CM_TypeColor"}, {0, nullptr}};
// Settings of 0 write one key for the whole page, settings of 1 write three, and any other value
// writes none.
void ColorMatchType(JobCommandCall& c) {
  const DocDMode* d = c.doc;
  if (d->ColorAdjustMFP_nMatchSettings == 0) {
    c.Key(Pick(kMatchTypes, d->ColorAdjustMFP.nType, "CM_TypeAuto"));
  } else if (d->ColorAdjustMFP_nMatchSettings == 1) {
    // The order fixes the digit at the end of the key: 1 for text, 2 for photos, 3 for the last.
    // Reordering the array would give the types to the wrong objects.
    const ColorAdjust* each[] = {&d->ColorAdjustMFP_EachText, &d->ColorAdjustMFP_EachPhoto,
                                 &d->ColorAdjustMFP_EachEtcType2};
    // Types 1, 2 and 0 give "CM_TypeVivid1", "CM_TypePhoto2" and "CM_TypeAuto3", each expanded by
    // its own call of Key.
    for (int i = 0; i < 3; ++i) c.Key(Pick(kMatchTypes, each[i]->nType, "CM_TypeAuto") + std::to_string(i + 1));
  }
}
void ColorMatchTypeKeys(const FeatureRecord*, const ColorSettingGroup*, LPCSTR, std::vector<std::string>* keys) {
  // The empty suffix stands for the single key of settings 0. Four suffixes by four types make 16
  // keys.
  for (const char* suffix : {"", "1", "2", "3"})
    for (const char* k : {"CM_TypeVivid", "CM_TypePhoto", "CM_TypeColor", "CM_TypeAuto"})
      keys->push_back(std::string(k) + suffix);
}

// Screens and the custom colour conversion: only for the fourth colour-adjustment dialog.
bool ColorAdjustDialog(const JobCommandCall& c) { return c.Switches().Dlg_ColorAdjust_Type == 3; }
// The gate of the whole conversion: index 103 in a job that is not greyscale. A greyscale job
// keeps its index but fails here, so the groups of the conversion stay silent.
bool ConversionBase(const JobCommandCall& c) {
  return ColorAdjustDialog(c) && c.doc->ColAdj_ColConfInfo.nIndex == 103 && c.doc->nColorMode != COLOR_MODE_GRAYSCALE;
}
// Conversion 3 opens the groups of source profile, rendering and destination profile; RgbDevLink
// asks for 2 instead. The two sets therefore never write in the same job.
bool SourceConversion(const JobCommandCall& c) { return ConversionBase(c) && c.doc->nCCD_RGBConv == 3; }

const ValueKey kScrImage[] = {{1, "ColAdj_ScrImage_Dot2"}, {2, "ColAdj_ScrImage_Line1"}, {3, "ColAdj_ScrImage_Line2"},
                              {4, "ColAdj_ScrImage_Stochastic"}, {0, nullptr}};
// The value 0 and any value above 4 give "ColAdj_ScrImage_Dot1". The colour mode does not matter,
// so greyscale jobs get a screen too.
void ScrImage(JobCommandCall& c) {
  if (ColorAdjustDialog(c)) c.Key(Pick(kScrImage, c.doc->nColAdj_ScrImage, "ColAdj_ScrImage_Dot1"));
}
const char* const kScrImageKeys[] = {"ColAdj_ScrImage_Dot1", "ColAdj_ScrImage_Dot2", "ColAdj_ScrImage_Line1",
                                     "ColAdj_ScrImage_Line2", "ColAdj_ScrImage_Stochastic", nullptr};
const ValueKey kScrTextGraph[] = {{1, "ColAdj_ScrTextGraph_Dot2"}, {2, "ColAdj_ScrTextGraph_Line1"},
                                  {3, "ColAdj_ScrTextGraph_Line2"}, {4, "ColAdj_ScrTextGraph_Stochastic"},
                                  {0, nullptr}};
void ScrTextGraph(JobCommandCall& c) {
  if (ColorAdjustDialog(c)) c.Key(Pick(kScrTextGraph, c.doc->nColAdj_ScrTextGraph, "ColAdj_ScrTextGraph_Dot1"));
}
const char* const kScrTextGraphKeys[] = {"ColAdj_ScrTextGraph_Dot1", "ColAdj_ScrTextGraph_Dot2",
                                         "ColAdj_ScrTextGraph_Line1", "ColAdj_ScrTextGraph_Line2",
                                         "ColAdj_ScrTextGraph_Stochastic", nullptr};

void ColConf(JobCommandCall& c) {
  if (!ColorAdjustDialog(c)) return;
  // Greyscale is treated as 101, whatever index the block holds. A greyscale job with index 102
  // thus gives "ColAdj_ColConf_NoSet", not "ColAdj_ColConf_Device".
  LONG index = c.doc->nColorMode == COLOR_MODE_GRAYSCALE ? 101 : c.doc->ColAdj_ColConfInfo.nIndex;
  // Index 103 counts as not set in this group because the conversion is described by the groups
  // that ConversionBase lets through. Any index beyond these three is a manual setting.
  c.Key(index == 101 || index == 103 ? "ColAdj_ColConf_NoSet"
        : index == 102               ? "ColAdj_ColConf_Device"
                                     : "ColAdj_ColConf_Manual");
}
const char* const kColConfKeys[] = {"ColAdj_ColConf_NoSet", "ColAdj_ColConf_Device", "ColAdj_ColConf_Manual", nullptr};

// Greyscale jobs use the ColAdj curve, colour jobs with index 103 the CCD curve. Colour jobs with
// another index write no curve here. In both curves 101 means that none is set.
void ToneCrv(JobCommandCall& c) {
  if (!ColorAdjustDialog(c)) return;
  const DocDMode* d = c.doc;
  if (d->nColorMode == COLOR_MODE_GRAYSCALE) c.Key(d->ColAdj_ToneCrvInfo.nIndex == 101 ? "ColAdj_ToneCrv_NoSet" : "ColAdj_ToneCrv");
  else if (d->ColAdj_ColConfInfo.nIndex == 103)
    c.Key(d->CCD_ToneCrvInfo.nIndex == 101 ? "CCD_ToneCrv_NoSet" : "CCD_ToneCrv");
}
const char* const kToneCrvKeys[] = {"ColAdj_ToneCrv_NoSet", "ColAdj_ToneCrv", "CCD_ToneCrv_NoSet", "CCD_ToneCrv",
                                    nullptr};

const ValueKey kRgbConv[] = {{2, "CCD_RGBConv_DevLink"}, {3, "CCD_RGBConv_Src"}, {0, nullptr}};
// Writes a key for each job with the conversion, "CCD_RGBConv_Off" included, so this group speaks
// even when neither the source nor the link groups do.
void RgbConv(JobCommandCall& c) {
  if (ConversionBase(c)) c.Key(Pick(kRgbConv, c.doc->nCCD_RGBConv, "CCD_RGBConv_Off"));
}
const char* const kRgbConvKeys[] = {"CCD_RGBConv_DevLink", "CCD_RGBConv_Src", "CCD_RGBConv_Off", nullptr};

// Index 101 stands for the device's own profile here and in SelectDestProf and RgbDevLink, where
// it also picks the key ending in "_Dev".
void RgbSrcProf(JobCommandCall& c) {
  if (SourceConversion(c)) c.Key(c.doc->CCD_RGBSrcProfInfo.nIndex == 101 ? "CCD_RGBSrcProf_Dev" : "CCD_RGBSrcProf");
}
const char* const kRgbSrcProfKeys[] = {"CCD_RGBSrcProf_Dev", "CCD_RGBSrcProf", nullptr};

// One rule for three groups, told apart by the group name that DispatchJobCommandGroup sets before
// the call. Only 4 selects the "Strt" key; every other value gives "Pcpt".
void RgbRender(JobCommandCall& c) {
  if (!SourceConversion(c)) return;
  const DocDMode* d = c.doc;
  if (std::strcmp(c.group, "RGBRender_Image") == 0)
    c.Key(d->nCCD_RGBRender_Img == 4 ? "CCD_RGBRender_Img_Strt" : "CCD_RGBRender_Img_Pcpt");
  else if (std::strcmp(c.group, "RGBRender_Graph") == 0)
    c.Key(d->nCCD_RGBRender_Graph == 4 ? "CCD_RGBRender_Graph_Strt" : "CCD_RGBRender_Graph_Pcpt");
  else
    c.Key(d->nCCD_RGBRender_Text == 4 ? "CCD_RGBRender_Text_Strt" : "CCD_RGBRender_Text_Pcpt");
}
const char* const kRenderImageKeys[] = {"CCD_RGBRender_Img_Strt", "CCD_RGBRender_Img_Pcpt", nullptr};
const char* const kRenderGraphKeys[] = {"CCD_RGBRender_Graph_Strt", "CCD_RGBRender_Graph_Pcpt", nullptr};
const char* const kRenderTextKeys[] = {"CCD_RGBRender_Text_Strt", "CCD_RGBRender_Text_Pcpt", nullptr};

const ValueKey kDestMethods[] = {{1, "CCD_DestProfMethod_Sel"}, {2, "CCD_DestProfMethod_PTLink"}, {0, nullptr}};
void DestProfMethod(JobCommandCall& c) {
  if (SourceConversion(c)) c.Key(Pick(kDestMethods, c.doc->nCCD_DestProfMethod, "CCD_DestProfMethod_Dev"));
}
const char* const kDestProfMethodKeys[] = {"CCD_DestProfMethod_Sel", "CCD_DestProfMethod_PTLink",
                                           "CCD_DestProfMethod_Dev", nullptr};

// Follows DestProfMethod: a profile is named only when that rule has chosen
// "CCD_DestProfMethod_Sel", method 1.
void SelectDestProf(JobCommandCall& c) {
  if (SourceConversion(c) && c.doc->nCCD_DestProfMethod == 1)
    c.Key(c.doc->CCD_SelectDestProfInfo.nIndex == 101 ? "CCD_SelectDestProf_Dev" : "CCD_SelectDestProf");
}
const char* const kSelectDestProfKeys[] = {"CCD_SelectDestProf_Dev", "CCD_SelectDestProf", nullptr};

void RgbDevLink(JobCommandCall& c) {
  // All three conditions must hold: the conversion itself, a device with the switch, and
  // conversion 2.
  if (!ConversionBase(c) || !c.Switches().CCD_RGBDevLink || c.doc->nCCD_RGBConv != 2) return;
  const DocDMode* d = c.doc;
  LONG index = std::strcmp(c.group, "CCD_RGBDevLink_Img") == 0     ? d->CCD_RGBDevLink_Img.nIndex
               : std::strcmp(c.group, "CCD_RGBDevLink_Graph") == 0 ? d->CCD_RGBDevLink_Graph.nIndex
                                                                   : d->CCD_RGBDevLink_Text.nIndex;
  // The key is built from the group name: "CCD_RGBDevLink_Img" with index 101 gives
  // "CCD_RGBDevLink_Img_Dev", with any other index the bare name. Renaming a group would therefore
  // rename its keys.
  c.Key(index == 101 ? std::string(c.group) + "_Dev" : std::string(c.group));
}
// Has to build the names just as RgbDevLink does, from the same group name.
void RgbDevLinkKeys(const FeatureRecord*, const ColorSettingGroup*, LPCSTR group, std::vector<std::string>* keys) {
  keys->push_back(std::string(group) + "_Dev");
  keys->push_back(group);
}

void InfoAltCol(JobCommandCall& c) {
  if (ConversionBase(c)) c.Key(c.doc->bCCD_AltCol ? "CCD_Info_AltCol_ON" : "CCD_Info_AltCol_OFF");
}
const char* const kInfoAltColKeys[] = {"CCD_Info_AltCol_ON", "CCD_Info_AltCol_OFF", nullptr};

// Each row holds the group name, its rule, the fixed keys and a function for keys that depend on
// the group or the device; either of the last two may be null. The order of the rows does not set
// the order of output, which follows the groups of the template. Rules shared by several rows rely
// on the group name to find their fields.
const GroupRule kRules[] = {
    {"SelectColor", SelectColor, kSelectColorKeys, nullptr},
    {"SelectColorMFP", SelectColorMFP, kSelectColorMFPKeys, nullptr},
    {"TwoColors", TwoColors, kTwoColorsKeys, nullptr},
    {"Resolution", Resolution, nullptr, ResolutionModelKeys},
    {"ColorSeparation", ColorSeparation, kColorSeparationKeys, nullptr},
    {"CMYKSeparation", CMYKSeparation, kCMYKSeparationKeys, nullptr},
    {"TonerSave", TonerSave, kTonerSaveKeys, nullptr},
    {"LowDensity", LowDensity, kLowDensityKeys, nullptr},
    {"Smoothing", Smoothing, kSmoothingKeys, nullptr},
    {"Point4Character", Point4Character, kPoint4CharacterKeys, nullptr},
    {"DiminBarcode", DiminBarcode, kDiminBarcodeKeys, nullptr},
    {"ColAdj_Brightness", Brightness, kBrightnessKeys, nullptr},
    {"ColAdj_Contrast", Contrast, kContrastKeys, nullptr},
    {"Thinning", Thinning, kThinningKeys, nullptr},
    {"ThinningArea", ThinningArea, kThinningAreaKeys, nullptr},
    {"Outline", Outline, kOutlineKeys, nullptr},
    {"OutlineArea", OutlineArea, kOutlineAreaKeys, nullptr},
    {"EdgeType_op", EdgeTypeOp, kEdgeTypeOpKeys, nullptr},
    {"AutoTrapping", AutoTrapping, kAutoTrappingKeys, nullptr},
    {"AutoTrappingArea", AutoTrappingArea, kAutoTrappingAreaKeys, nullptr},
    {"Img_RGBProf", RgbProf, kRgbProfKeys, nullptr},
    {"Text_RGBProf", RgbProf, kRgbProfKeys, nullptr},
    {"Graph_RGBProf", RgbProf, kRgbProfKeys, nullptr},
    {"Img_RGBColorMatch", RgbColorMatch, nullptr, ObjectKeys},
    {"Text_RGBColorMatch", RgbColorMatch, nullptr, ObjectKeys},
    {"Graph_RGBColorMatch", RgbColorMatch, nullptr, ObjectKeys},
    {"Img_RGBGray", RgbGray, nullptr, ObjectKeys},
    {"Text_RGBGray", RgbGray, nullptr, ObjectKeys},
    {"Graph_RGBGray", RgbGray, nullptr, ObjectKeys},
    {"Img_Halftone", Halftone, nullptr, ObjectKeys},
    {"Text_Halftone", Halftone, nullptr, ObjectKeys},
    {"Graph_Halftone", Halftone, nullptr, ObjectKeys},
    {"Img_Edge", Edge, nullptr, ObjectKeys},
    {"Text_Edge", Edge, nullptr, ObjectKeys},
    {"Graph_Edge", Edge, nullptr, ObjectKeys},
    {"Graphics", Graphics, kGraphicsKeys, ColorTableKeys},
    {"HPProfile", HPProfile, kHPProfileKeys, ColorTableKeys},
    {"ColAdj_ColorMatchType", ColorMatchType, nullptr, ColorMatchTypeKeys},
    {"ColAdj_ScrImage", ScrImage, kScrImageKeys, nullptr},
    {"ColAdj_ScrTextGraph", ScrTextGraph, kScrTextGraphKeys, nullptr},
    {"ColAdj_ColConf", ColConf, kColConfKeys, nullptr},
    {"ColAdj_ToneCrv", ToneCrv, kToneCrvKeys, nullptr},
    {"CCD_RGBConv", RgbConv, kRgbConvKeys, nullptr},
    {"CCD_RGBSrcProf", RgbSrcProf, kRgbSrcProfKeys, nullptr},
    {"RGBRender_Image", RgbRender, kRenderImageKeys, nullptr},
    {"RGBRender_Graph", RgbRender, kRenderGraphKeys, nullptr},
    {"RGBRender_Text", RgbRender, kRenderTextKeys, nullptr},
    {"CCD_DestProfMethod", DestProfMethod, kDestProfMethodKeys, nullptr},
    {"CCD_SelectDestProf", SelectDestProf, kSelectDestProfKeys, nullptr},
    {"CCD_RGBDevLink_Img", RgbDevLink, nullptr, RgbDevLinkKeys},
    {"CCD_RGBDevLink_Graph", RgbDevLink, nullptr, RgbDevLinkKeys},
    {"CCD_RGBDevLink_Text", RgbDevLink, nullptr, RgbDevLinkKeys},
    {"CCD_Info_AltCol", InfoAltCol, kInfoAltColKeys, nullptr},
};

}  // namespace

std::string ResolutionKey(const JobCommandCall& call) {
  LONG index = 0;
  // The index is used, and the record read, only after the search has succeeded. On failure the
  // key is empty and the Resolution group writes nothing.
  if (!FindResolutionIndex(call.record, call.doc, &index)) return {};
  return call.record->ResolutionList[index].head.key;
}

void ResolutionModelKeys(const FeatureRecord* record, const ColorSettingGroup*, LPCSTR, std::vector<std::string>* keys) {
  if (!record || !record->ResolutionList) return;
  // The list has no count; a row with an empty key ends it.
  for (const ResolutionRow* r = record->ResolutionList; r->head.key[0]; ++r) keys->push_back(r->head.key);
}

// The count is taken from the array, so a new row needs no other change here. The table has static
// storage and no closing row, so readers must go by the count.
GroupRuleTable ColourGroupRules() { return {kRules, sizeof(kRules) / sizeof(kRules[0])}; }
