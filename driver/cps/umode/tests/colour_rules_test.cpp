// The colour, quality and XPS groups over the recording seam, with the colour-mode pairs of the
// shipped colour-setting commands or hand-written ones, and the private-block fields they write.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "rndmodule.h"
#include "rulesupport.h"

using namespace jobcmdtest;

namespace {

// Fixture for the colour groups. A case names a group, a step that prepares the call's document
// block and model switches, and the keys the group must give, joined by spaces; an empty string
// means that no key is given.
class ColourRules : public ShippedModelTest {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so no case runs on a model
  // without colour-setting commands, where the pairs expected further down could not be found.
  void SetUp() override { ASSERT_NE(Render().colorSettings, nullptr); }
  void Run(const std::vector<RuleCase>& cases) { RunRuleCases(cases); }
};

// Prepares nothing. It fills the preparation slot of cases whose key is expected from the call as
// it is constructed, such as "DiminBarcode" giving "DiminBarcodeOFF".
void Set(RuleCall&) {}
// Builds the step that picks a colour-matching mode. It also zeroes the match settings, because
// with 1 there the per-object blocks are read instead, and a case about the mode must not depend
// on that. The number is captured by value since the returned function runs long after this call
// has ended.
std::function<void(RuleCall&)> Match(int m) {
  return [m](RuleCall& r) { r.doc.nColorMatch = (uint8_t)m; r.doc.ColorAdjustMFP_nMatchSettings = 0; };
}
// No colour-mode pairs at all, as with a data file without colour-setting commands.
std::function<void(RuleCall&)> NoPairs(std::function<void(RuleCall&)> more) {
  // The null pair pointer goes together with keepPairs, which accompanies hand-set pairs wherever
  // this file uses them. Mode 2 is set before the extra step runs, so that step may still replace
  // it.
  return [more](RuleCall& r) {
    r.keepPairs = true;
    r.call.colorPairs = nullptr;
    r.doc.nColorMatch = 2;
    // NoPairs(nullptr) makes an empty std::function, and calling one throws
    // std::bad_function_call, so the extra step is tested first.
    if (more) more(r);
  };
}

// Where a number picks a key, values in and out of range are tried: thinning 2 gives
// "ThinningLEVEL2" but 5 gives nothing, while smoothing 3 gives "SmoothingType3" and 4 falls back
// to "SmoothingOFF". Where switches compete, the order matters: toner saving wins over draft
// printing when both are on, and the density level is given when both are off.
TEST_F(ColourRules, SelectionQualityThinningAndOutline) {
  // Setter for the colour mode alone. The same number is read differently by the two selection
  // groups: 3 gives "FullColor" in "SelectColor", while "SelectColorMFP" gives it for 4 and
  // "2Color" for 2. In both, 1 gives "GrayScale".
  auto mode = [](int m) { return [m](RuleCall& r) { r.doc.nColorMode = (uint8_t)m; }; };
  // The density level is the signed density plus 6: -5 gives level 1, 0 gives level 6 and 1 gives
  // level 7. The thinning area has two sources: with the model's Outline switch on it follows
  // nOutlineArea, where 1 is "All" and 0 "TextAndGraphics"; with Outline off it needs the
  // ThinningArea switch and follows nThinningArea, where 0 is "Text" and 2 has no key. In either
  // case the effect itself must be turned on, or no area is given.
  Run({
      {"SelectColor", mode(1), "GrayScale"}, {"SelectColor", mode(3), "FullColor"}, {"SelectColor", mode(5), "GrayScale"},
      {"SelectColorMFP", mode(2), "2Color"}, {"SelectColorMFP", mode(4), "FullColor"}, {"SelectColorMFP", mode(1), "GrayScale"},
      {"TwoColors", mode(1), ""},
      {"TwoColors", [](RuleCall& r) { r.doc.nColorMode = 2; r.doc.nSelectTwoColors = 4; }, "BlackMagenta"},
      {"TwoColors", [](RuleCall& r) { r.doc.nColorMode = 2; r.doc.nSelectTwoColors = 0; }, "BlackRed"},
      // Resolution keys are the model's option keys by the option's value.
      {"Resolution", [](RuleCall& r) { r.doc.byResolution = (uint8_t)r.sw.ResolutionList[1].head.value; }, "Reso1200"},
      {"Resolution", [](RuleCall& r) { r.doc.byResolution = 200; }, ""},
      {"XPS_Resolution", [](RuleCall& r) { r.doc.byResolution = (uint8_t)r.sw.ResolutionList[3].head.value; }, "Reso600Mono"},
      {"ColorSeparation", [](RuleCall& r) { r.doc.bColorSeparation = 1; }, "ColorSeparationON"},
      {"CMYKSeparation", [](RuleCall& r) { r.sw.ColorSeparation = 0; r.doc.bColorSeparation = 1; }, ""},
      {"CMYKSeparation", [](RuleCall& r) { r.sw.ColorSeparation = 1; r.doc.bColorSeparation = 0; }, "CMYKSeparationOFF"},
      {"TonerSave", [](RuleCall& r) { r.doc.bTonerSave = 1; r.doc.bDraftPrint = 1; }, "TonerSaveON"},
      {"TonerSave", [](RuleCall& r) { r.doc.bTonerSave = 0; r.doc.bDraftPrint = 1; }, "DraftPrintON"},
      {"TonerSave", [](RuleCall& r) { r.doc.bTonerSave = 0; r.doc.bDraftPrint = 0; }, "TonerSaveOFF"},
      {"LowDensity", [](RuleCall& r) { r.doc.bTonerSave = 0; r.doc.bDraftPrint = 0; r.doc.nMonoDensity = 0; }, "LowDensityLevel6"},
      {"LowDensity", [](RuleCall& r) { r.doc.bTonerSave = 0; r.doc.bDraftPrint = 0; r.doc.nMonoDensity = -5; }, "LowDensityLevel1"},
      {"LowDensity", [](RuleCall& r) { r.doc.bTonerSave = 0; r.doc.bDraftPrint = 0; r.doc.nMonoDensity = 1; }, "LowDensityLevel7"},
      {"LowDensity", [](RuleCall& r) { r.doc.bTonerSave = 1; }, ""},
      {"Smoothing", [](RuleCall& r) { r.doc.bSmoothing = 1; r.doc.nSmoothing = 3; }, "SmoothingType3"},
      {"Smoothing", [](RuleCall& r) { r.doc.bSmoothing = 1; r.doc.nSmoothing = 4; }, "SmoothingOFF"},
      {"Smoothing", [](RuleCall& r) { r.doc.bSmoothing = 0; r.doc.nSmoothing = 1; }, "SmoothingOFF"},
      {"Point4Character", [](RuleCall& r) { r.doc.bPoint4Char = 1; }, "Point4CharacterON"},
      {"DiminBarcode", Set, "DiminBarcodeOFF"},
      {"ColAdj_Brightness", Set, "ColAdj_Brightness"},
      {"ColAdj_Contrast", Set, "ColAdj_Contrast"},
      {"Thinning", [](RuleCall& r) { r.doc.bThinning = 1; r.doc.nThinning = 5; }, ""},
      {"Thinning", [](RuleCall& r) { r.doc.bThinning = 1; r.doc.nThinning = 2; }, "ThinningLEVEL2"},
      {"Thinning", [](RuleCall& r) { r.doc.bThinning = 0; }, "ThinningOFF"},
      {"ThinningArea", [](RuleCall& r) { r.sw.Outline = 1; r.sw.Thinning = 0; r.sw.Smoothing = 0; r.doc.bThinning = 1; }, ""},
      {"ThinningArea", [](RuleCall& r) { r.sw.Outline = 1; r.sw.Thinning = 1; r.doc.bThinning = 0; r.doc.bSmoothing = 0; }, ""},
      {"ThinningArea", [](RuleCall& r) { r.sw.Outline = 1; r.sw.Thinning = 1; r.doc.bThinning = 1; r.doc.nOutlineArea = 1; }, "ThinningArea_All"},
      {"ThinningArea", [](RuleCall& r) { r.sw.Outline = 1; r.sw.Smoothing = 1; r.doc.bSmoothing = 1; r.doc.nOutlineArea = 0; }, "ThinningArea_TextAndGraphics"},
      {"ThinningArea", [](RuleCall& r) { r.sw.Outline = 0; r.sw.ThinningArea = 1; r.doc.bThinning = 1; r.doc.nThinningArea = 0; }, "ThinningArea_Text"},
      {"ThinningArea", [](RuleCall& r) { r.sw.Outline = 0; r.sw.ThinningArea = 1; r.doc.bThinning = 1; r.doc.nThinningArea = 2; }, ""},
      {"ThinningArea", [](RuleCall& r) { r.sw.Outline = 0; r.sw.ThinningArea = 0; r.doc.bThinning = 1; }, ""},
      {"Outline", [](RuleCall& r) { r.sw.EdgeType = 1; r.doc.bEdgeType = 1; }, "OutlineON"},
      {"Outline", [](RuleCall& r) { r.sw.EdgeType = 0; }, ""},
      {"OutlineArea", [](RuleCall& r) { r.sw.Outline = 1; r.sw.EdgeType = 1; r.doc.bEdgeType = 1; r.doc.nOutlineArea = 1; }, "OutlineArea_All"},
      {"OutlineArea", [](RuleCall& r) { r.sw.Outline = 1; r.sw.EdgeType = 1; r.doc.bEdgeType = 0; }, ""},
      {"EdgeType_op", [](RuleCall& r) { r.sw.EdgeType_op = 1; r.doc.bEdgeType = 0; }, "EdgeA"},
      {"EdgeType_op", [](RuleCall& r) { r.sw.EdgeType_op = 1; r.doc.bEdgeType = 1; r.doc.nEdgeType = 2; }, "EdgeD"},
      {"EdgeType_op", [](RuleCall& r) { r.sw.EdgeType_op = 1; r.doc.bEdgeType = 1; r.doc.nEdgeType = 0; }, "EdgeB"},
      {"AutoTrapping", [](RuleCall& r) { r.sw.AutoTrapping = 1; r.doc.bAutoTrapping = 1; }, "AutoTrappingON"},
      {"AutoTrappingArea", [](RuleCall& r) { r.sw.Outline = 1; r.sw.AutoTrapping = 1; r.doc.bAutoTrapping = 1; r.doc.nOutlineArea = 0; }, "AutoTrappingArea_TextAndGraphic"},
  });
}

// The same groups are driven from three sources: the pairs of a colour mode, the block's own
// fields when the mode is 8, and neither when there are no pairs. A group must not mix them, so
// the custom cases set just the field that belongs to their group and object kind.
TEST_F(ColourRules, ObjectKindsByColourModePairsOrCustomFields) {
  // In custom mode the number in the block picks the key, and the three object kinds share one
  // numbering: for colour matching 0 is "Vivid", 1 "Photographic" and 3 "Match", each behind the
  // prefix "Img_", "Text_" or "Graph_". Without pairs the edge groups still answer, whereas the
  // matching and source-profile groups give nothing.
  Run({
      // The shipped "Color_Photo" pairs give the keys of their groups.
      {"Img_RGBColorMatch", Match(2), "Img_Photographic"},
      {"Text_Halftone", Match(2), "Text_Smooth"},
      {"Graph_RGBGray", Match(1), "Graph_BlackOnly"},
      {"Graphics", Match(1), "Graph_MatchText"},
      {"HPProfile", Match(1), "HPProfile_sRGB"},
      // Custom matching takes the block's own fields.
      {"Img_RGBColorMatch", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.ColorImage_nColorChg = 0; }, "Img_Vivid"},
      {"Text_RGBColorMatch", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.ColorChar_nColorChg = 3; }, "Text_Match"},
      {"Graph_RGBColorMatch", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.ColorGraphics_nColorChg = 1; }, "Graph_Photographic"},
      {"Img_RGBGray", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.ColorImage_nMkBlack = 1; }, "Img_BandG"},
      {"Text_RGBGray", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.ColorChar_nMkBlack = 2; }, "Text_BlackOnly"},
      {"Img_Halftone", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.ColorImage_nScreen = 0; }, "Img_UltraDetail"},
      {"Graph_Halftone", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.ColorGraphics_nScreen = 1; }, "Graph_Detail"},
      {"Img_Edge", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.bImageEdgeEnhance = 1; }, "Img_EdgeON"},
      {"Graph_Edge", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.bGraphEdgeEnhance = 0; }, "Graph_EdgeOFF"},
      {"Graphics", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.nColorGraphics = 1; }, "Graph_MatchImage"},
      {"HPProfile", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.nCommonRGBColor = 0; }, "HPProfile_None"},
      // Without pairs text and graphics edges follow toner saving, images stay off.
      {"Text_Edge", NoPairs([](RuleCall& r) { r.doc.bTonerSave = 1; }), "Text_EdgeON"},
      {"Img_Edge", NoPairs([](RuleCall& r) { r.doc.bTonerSave = 1; }), "Img_EdgeOFF"},
      {"Graph_Edge", NoPairs([](RuleCall& r) { r.doc.bTonerSave = 0; }), "Graph_EdgeOFF"},
      {"Img_RGBColorMatch", NoPairs(nullptr), ""},
      {"Img_RGBProf", NoPairs(nullptr), ""},
      {"ColAdj_ColorMatchType", [](RuleCall& r) { r.doc.ColorAdjustMFP_nMatchSettings = 0; r.doc.ColorAdjustMFP.nType = 2; }, "CM_TypePhoto"},
      {"ColAdj_ColorMatchType", [](RuleCall& r) {
         // With match settings 1 there is one key per object block, numbered by its place: text 1,
         // photo 2, the remaining block 3. The three types differ so that a swapped block would
         // show: text type 1 gives "CM_TypeVivid1", photo type 0 gives "CM_TypeAuto2" and type 3
         // gives "CM_TypeColor3".
         r.doc.ColorAdjustMFP_nMatchSettings = 1;
         r.doc.ColorAdjustMFP_EachText.nType = 1;
         r.doc.ColorAdjustMFP_EachPhoto.nType = 0;
         r.doc.ColorAdjustMFP_EachEtcType2.nType = 3;
       }, "CM_TypeVivid1 CM_TypeAuto2 CM_TypeColor3"},
      {"ColAdj_ColorMatchType", [](RuleCall& r) { r.doc.ColorAdjustMFP_nMatchSettings = 2; }, ""},
  });
}

// Colour-mode pairs written by hand, as another data file may carry them.
const ColorSettingPair kOwnPairs[] = {
    {"Img_RGBProf", "Img_Unknown"},  {"Text_RGBProf", "Text_ProPhotoRGB"}, {"Graph_RGBProf", "Graph_DeviceRGB"},
    {"XPS_DestinationProf_Img", "Img_DestProf_Own"}, {"Img_RGBColorMatch", ""}, {"", ""}};

// The source-profile groups give the same key, "ColAdj_RGBProf", whatever the profile is. What the
// pair decides is the number written into the document block while the keys are collected, so both
// the key and the field are checked after each call.
TEST_F(ColourRules, RgbSourceProfilesAreWrittenIntoTheBlock) {
  {
    RuleCall rc;
    rc.doc.nColorMatch = 2;
    rc.doc.ColorAdjustMFP_nMatchSettings = 0;
    // A starting value other than the expected 128, so that the check below proves the field was
    // written and not merely left.
    rc.doc.nImageRGBColor = 5;
    EXPECT_EQ(Joined(rc.Keys("Img_RGBProf")), "ColAdj_RGBProf");
    EXPECT_EQ(rc.doc.nImageRGBColor, 128);  // "Img_AdobeRGB1998" of the shipped photo mode
  }
  // The member pointer lets one loop check the image, text and graphics fields, each against the
  // code its pair name stands for.
  struct ProfileCase {
    const char* group;
    int16_t DocDMode::*field;
    int16_t code;
  };
  // The codes follow from the hand-written pairs: "Img_Unknown" is written as 1,
  // "Text_ProPhotoRGB" as 140 and "Graph_DeviceRGB" as 0.
  for (const ProfileCase& c : {ProfileCase{"Img_RGBProf", &DocDMode::nImageRGBColor, 1},
                               ProfileCase{"Text_RGBProf", &DocDMode::nCharRGBColor, 140},
                               ProfileCase{"Graph_RGBProf", &DocDMode::nGraphicsRGBColor, 0}}) {
    RuleCall rc;
    rc.keepPairs = true;
    // The table is passed as a bare pointer without a length, so its closing pair of empty strings
    // has to stay last when pairs are added.
    rc.call.colorPairs = kOwnPairs;
    rc.doc.nColorMatch = 3;
    rc.doc.ColorAdjustMFP_nMatchSettings = 0;
    // 77 is none of the three expected codes, so a group that wrote nothing would fail, even for
    // graphics, where the expected code is 0.
    rc.doc.*c.field = 77;
    EXPECT_EQ(Joined(rc.Keys(c.group)), "ColAdj_RGBProf") << c.group;
    EXPECT_EQ(rc.doc.*c.field, c.code) << c.group;
  }
  // Custom matching keeps the block's code.
  RuleCall custom;
  // Mode 8 takes the user's own choice, so 130 must survive the call although the same key is
  // given as in the other modes.
  custom.doc.nColorMatch = 8;
  custom.doc.nImageRGBColor = 130;
  EXPECT_EQ(Joined(custom.Keys("Img_RGBProf")), "ColAdj_RGBProf");
  EXPECT_EQ(custom.doc.nImageRGBColor, 130);
  // An empty pair value writes nothing; a group the pairs lack writes nothing either.
  RuleCall empty;
  // The hand-written pairs hold "Img_RGBColorMatch" with an empty value and have no entry for
  // "Text_RGBColorMatch". Both must end in no key at all, not in an empty key or one from another
  // group.
  empty.keepPairs = true;
  empty.call.colorPairs = kOwnPairs;
  empty.doc.nColorMatch = 2;
  EXPECT_EQ(Joined(empty.Keys("Img_RGBColorMatch")), "");
  EXPECT_EQ(Joined(empty.Keys("Text_RGBColorMatch")), "");
}

// These groups depend on the kind of colour dialog the model has: with type 3, the fourth when
// counted from 0, they give keys, and with type 2 none. After that the colour mode and the
// conversion method decide which of them apply.
TEST_F(ColourRules, ScreensAndCustomConversionOnlyWithTheFourthDialog) {
  // Sets the state in which most of these groups have something to say, then lets the case change
  // it. The extra step must come last: the grey cases set nColorMode to 1 over the 0 given here,
  // and the device-link cases set nCCD_RGBConv to 2 over the 3.
  auto base = [](std::function<void(RuleCall&)> more) {
    return [more](RuleCall& r) {
      r.sw.Dlg_ColorAdjust_Type = 3;
      // Index 103 keeps the tone-curve group in play. With 102, the device configuration, that
      // group gives no key, as one of the cases below shows.
      r.doc.ColAdj_ColConfInfo.nIndex = 103;
      r.doc.nColorMode = 0;
      r.doc.nCCD_RGBConv = 3;
      if (more) more(r);
    };
  };
  const char* const groups[] = {"ColAdj_ScrImage", "ColAdj_ScrTextGraph", "ColAdj_ColConf", "ColAdj_ToneCrv",
                                "CCD_RGBConv", "CCD_RGBSrcProf", "RGBRender_Image", "RGBRender_Graph",
                                "RGBRender_Text", "CCD_DestProfMethod", "CCD_SelectDestProf", "CCD_RGBDevLink_Img",
                                "CCD_RGBDevLink_Graph", "CCD_RGBDevLink_Text", "CCD_Info_AltCol"};
  for (const char* g : groups) {
    RuleCall rc;
    // Applies the prepared step to this call at once, with the dialog type put back to 2. The
    // destination method is 1 because "CCD_SelectDestProf" gives nothing for method 0 even under
    // the fourth dialog, which would make its check here meaningless.
    base([](RuleCall& r) { r.sw.Dlg_ColorAdjust_Type = 2; r.doc.nCCD_DestProfMethod = 1; })(rc);
    EXPECT_EQ(Joined(rc.Keys(g)), "") << g;
  }
  // Profile groups give a key ending in "_Dev" for index 101 and their plain key for another one:
  // device link 101 for graphics gives "CCD_RGBDevLink_Graph_Dev", while 3 for text gives
  // "CCD_RGBDevLink_Text". Grey output turns the configuration and tone curve into their "NoSet"
  // keys but drops the conversion group altogether. Rendering intents belong to conversion 3 and
  // device links to conversion 2, so "RGBRender_Text" is empty with 2.
  Run({
      {"ColAdj_ScrImage", base([](RuleCall& r) { r.doc.nColAdj_ScrImage = 4; }), "ColAdj_ScrImage_Stochastic"},
      {"ColAdj_ScrTextGraph", base([](RuleCall& r) { r.doc.nColAdj_ScrTextGraph = 0; }), "ColAdj_ScrTextGraph_Dot1"},
      {"ColAdj_ColConf", base([](RuleCall& r) { r.doc.nColorMode = 1; r.doc.ColAdj_ColConfInfo.nIndex = 102; }), "ColAdj_ColConf_NoSet"},
      {"ColAdj_ColConf", base([](RuleCall& r) { r.doc.ColAdj_ColConfInfo.nIndex = 102; }), "ColAdj_ColConf_Device"},
      {"ColAdj_ColConf", base([](RuleCall& r) { r.doc.ColAdj_ColConfInfo.nIndex = 104; }), "ColAdj_ColConf_Manual"},
      {"ColAdj_ToneCrv", base([](RuleCall& r) { r.doc.nColorMode = 1; r.doc.ColAdj_ToneCrvInfo.nIndex = 101; }), "ColAdj_ToneCrv_NoSet"},
      {"ColAdj_ToneCrv", base([](RuleCall& r) { r.doc.CCD_ToneCrvInfo.nIndex = 105; }), "CCD_ToneCrv"},
      {"ColAdj_ToneCrv", base([](RuleCall& r) { r.doc.ColAdj_ColConfInfo.nIndex = 102; }), ""},
      {"CCD_RGBConv", base([](RuleCall& r) { r.doc.nCCD_RGBConv = 2; }), "CCD_RGBConv_DevLink"},
      {"CCD_RGBConv", base([](RuleCall& r) { r.doc.nColorMode = 1; }), ""},
      {"CCD_RGBSrcProf", base([](RuleCall& r) { r.doc.CCD_RGBSrcProfInfo.nIndex = 101; }), "CCD_RGBSrcProf_Dev"},
      {"RGBRender_Image", base([](RuleCall& r) { r.doc.nCCD_RGBRender_Img = 4; }), "CCD_RGBRender_Img_Strt"},
      {"RGBRender_Graph", base([](RuleCall& r) { r.doc.nCCD_RGBRender_Graph = 1; }), "CCD_RGBRender_Graph_Pcpt"},
      {"RGBRender_Text", base([](RuleCall& r) { r.doc.nCCD_RGBConv = 2; }), ""},
      {"CCD_DestProfMethod", base([](RuleCall& r) { r.doc.nCCD_DestProfMethod = 2; }), "CCD_DestProfMethod_PTLink"},
      {"CCD_SelectDestProf", base([](RuleCall& r) { r.doc.nCCD_DestProfMethod = 1; r.doc.CCD_SelectDestProfInfo.nIndex = 7; }), "CCD_SelectDestProf"},
      {"CCD_SelectDestProf", base([](RuleCall& r) { r.doc.nCCD_DestProfMethod = 0; }), ""},
      {"CCD_RGBDevLink_Graph", base([](RuleCall& r) { r.sw.CCD_RGBDevLink = 1; r.doc.nCCD_RGBConv = 2; r.doc.CCD_RGBDevLink_Graph.nIndex = 101; }), "CCD_RGBDevLink_Graph_Dev"},
      {"CCD_RGBDevLink_Text", base([](RuleCall& r) { r.sw.CCD_RGBDevLink = 1; r.doc.nCCD_RGBConv = 2; r.doc.CCD_RGBDevLink_Text.nIndex = 3; }), "CCD_RGBDevLink_Text"},
      {"CCD_RGBDevLink_Img", base([](RuleCall& r) { r.sw.CCD_RGBDevLink = 0; r.doc.nCCD_RGBConv = 2; }), ""},
      {"CCD_Info_AltCol", base([](RuleCall& r) { r.doc.bCCD_AltCol = 1; }), "CCD_Info_AltCol_ON"},
  });
}

// The XPS groups derive their keys from the same block fields as the other groups, sometimes
// through several of them at once. The adjustment groups that follow switch on the match settings:
// 0 reads the common block, 1 the blocks per object, and 2 leaves groups such as
// "ColAdj_PureBlack" without a key.
TEST_F(ColourRules, XpsGroupsAndColourAdjustmentOverrides) {
  // Sets everything the duplex edge is derived from. Binding edge 0 gives the long edge for
  // orientation 1 and the short edge for 2, and edge 2 gives the reverse. Pages per sheet can turn
  // the sheet: (1, 0, 1) gives the short edge, just as (2, 0, 0) does.
  auto duplex = [](int orientation, int edge, int nup) {
    return [=](RuleCall& r) {
      r.doc.nDuplex = 2;
      r.doc.nOrientation = (uint8_t)orientation;
      r.doc.nBinding = (uint8_t)edge;
      // The nup argument is a code and not a page count: 0 switches the layout off, and 1 is the
      // two-page layout of the case below.
      r.doc.bNup = nup ? 1 : 0;
      r.doc.nNup = (uint8_t)nup;
      r.doc.bLayout = 0;
    };
  };
  // The paper-colour setting is honoured with match settings 1 but reported as
  // "ColAdj_MatchPaperColorOFF" with 0, although the field is 1 in both cases. A mode without a
  // name, such as 10 for "ColorSetting", gives no key, and neither does an unknown group.
  Run({
      {"XPS_SimulatioProfile", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.nSimProfileMode = 4; }, "ColAdj_SimProf"},
      {"XPS_Sim_Black", Match(2), "ColAdj_Simu_4Color"},
      {"XPS_Sim_Black", [](RuleCall& r) { r.doc.nColorMatch = 8; r.doc.nSimCMYKGray = 2; }, "ColAdj_Simu_BlackOnly"},
      {"XPS_SimIntent", [](RuleCall& r) { r.doc.nColorMatch = 2; r.doc.ColorAdjustMFP_nMatchSettings = 1; r.doc.bMatchPaperColor = 1; }, "ColAdj_MatchPaperColorON"},
      {"XPS_SimIntent", [](RuleCall& r) { r.doc.nColorMatch = 2; r.doc.ColorAdjustMFP_nMatchSettings = 0; r.doc.bMatchPaperColor = 1; }, "ColAdj_MatchPaperColorOFF"},
      {"XPS_DestinationProf_Img", Match(2), "Img_DestProf_Vivid"},
      {"XPS_DestinationProf_Text", [](RuleCall& r) { r.doc.nColorMatch = 8; }, "ColAdj_DestinationProf"},
      {"XPS_DestinationProf_Graph", NoPairs(nullptr), ""},
      {"XPS_ICMMethod", Match(7), "Driver"}, {"XPS_ICMMethod", Match(9), "None"}, {"XPS_ICMMethod", Match(3), "Device"},
      {"XPS_ICMIntent", [](RuleCall& r) { r.doc.ColorICM_nIntent = 2; }, "Photographs"},
      {"XPS_ICMIntent", [](RuleCall& r) { r.doc.ColorICM_nIntent = 4; }, "AbsoluteColorimetric"},
      {"XPS_Copies", Set, "Copies"},
      {"XPS_Duplex", [](RuleCall& r) { r.doc.nDuplex = 3; r.doc.nBinding = 0; }, "TwoSidedShortEdge"},
      {"XPS_Duplex", [](RuleCall& r) { r.doc.nDuplex = 1; }, "OneSided"},
      // The duplex edge by binding edge and sheet orientation.
      {"XPS_Duplex", duplex(1, 0, 0), "TwoSidedLongEdge"}, {"XPS_Duplex", duplex(2, 0, 0), "TwoSidedShortEdge"},
      {"XPS_Duplex", duplex(1, 2, 0), "TwoSidedShortEdge"}, {"XPS_Duplex", duplex(2, 2, 0), "TwoSidedLongEdge"},
      {"XPS_Duplex", duplex(1, 5, 0), "TwoSidedLongEdge"}, {"XPS_Duplex", duplex(1, 7, 0), "TwoSidedShortEdge"},
      {"XPS_Duplex", duplex(1, 17, 0), "TwoSidedShortEdge"}, {"XPS_Duplex", duplex(2, 16, 0), "TwoSidedShortEdge"},
      // Two pages per sheet turn the sheet.
      {"XPS_Duplex", duplex(1, 0, 1), "TwoSidedShortEdge"},
      {"XPS_OutputColor", [](RuleCall& r) { r.doc.nColorMode = 1; }, "Gray8bit"},
      {"XPS_OutputColor", [](RuleCall& r) { r.doc.nColorMode = 0; }, "Color8bit"},
      {"XPS_ColAdj_Screen", [](RuleCall& r) { r.doc.nColorPattern = 1; }, "OT_ScreenGrad"},
      {"XPS_ColAdj_Screen", [](RuleCall& r) { r.doc.nColorPattern = 0; }, "OT_ScreenHiRes"},
      {"XPS_NoSuchGroup", Set, ""},
      {"ColorSetting", Match(8), "Color_Custom"}, {"ColorSetting", Match(0), "Color_Auto"},
      {"ColorSetting", Match(6), "Color_CAD"}, {"ColorSetting", Match(10), ""},
      {"ColAdj_PureBlack", [](RuleCall& r) { r.doc.ColorAdjustMFP_nMatchSettings = 2; }, ""},
      {"ColAdj_PureBlack", [](RuleCall& r) { r.doc.ColorAdjustMFP_nMatchSettings = 0; r.doc.ColorAdjustMFP.nPureBlack = 2; }, "OT_PureBlack_ON"},
      {"ColAdj_PureBlack", [](RuleCall& r) {
         // Three different values show which block fills which place: 1 is off, 2 is on, and -1
         // leaves the choice open. The open choice has the shorter key "OT_Auto", so the photo
         // block gives "OT_Auto2".
         r.doc.ColorAdjustMFP_nMatchSettings = 1;
         r.doc.ColorAdjustMFP_EachText.nPureBlack = 1;
         r.doc.ColorAdjustMFP_EachPhoto.nPureBlack = -1;
         r.doc.ColorAdjustMFP_EachEtcType2.nPureBlack = 2;
       }, "OT_PureBlack_OFF1 OT_Auto2 OT_PureBlack_ON3"},
      {"ColAdj_Screen", [](RuleCall& r) { r.doc.ColorAdjustMFP_nMatchSettings = 0; r.doc.ColorAdjustMFP.nScreen = 2; }, "OT_ScreenReso"},
      {"ColAdj_Screen", [](RuleCall& r) {
         // The numbers 3, 1 and 0 give "HiRes", "Grad" and "Auto" in the order text, photo,
         // remaining block. The common block in the case before uses 2, "OT_ScreenReso", so the
         // four values are covered between the two cases.
         r.doc.ColorAdjustMFP_nMatchSettings = 1;
         r.doc.ColorAdjustMFP_EachText.nScreen = 3;
         r.doc.ColorAdjustMFP_EachPhoto.nScreen = 1;
         r.doc.ColorAdjustMFP_EachEtcType2.nScreen = 0;
       }, "OT_ScreenHiRes1 OT_ScreenGrad2 OT_ScreenAuto3"},
      {"ColAdj_MatchBalance", [](RuleCall& r) { r.doc.ColorAdjustMFP_nMatchSettings = 1; r.doc.ColorAdjustMFP_EachEtc_nMatchBalance = 3; }, "Each_MB_Photo"},
      {"ColAdj_MatchBalance", [](RuleCall& r) { r.doc.ColorAdjustMFP_nMatchSettings = 0; }, ""},
      {"ColAdj_ScreenSmooth", [](RuleCall& r) { r.doc.ColorAdjustMFP_nMatchSettings = 1; r.doc.ColorAdjustMFP_EachEtc_nScreenSmooth = 2; }, "Each_SS_Text"},
      {"ColAdj_Smoothing", [](RuleCall& r) { r.doc.ColorAdjustMFP_nMatchSettings = 0; r.doc.ColorAdjustMFP.nSmoothing = 3; }, "OT_SmoothMedium"},
      {"ColAdj_Smoothing", [](RuleCall& r) { r.doc.ColorAdjustMFP_nMatchSettings = 1; r.sw.ColAdj_Smoothing = 0; }, ""},
      {"ColAdj_Smoothing", [](RuleCall& r) {
         // Smoothing has no key for the text block, so the places start at 2: photo value 1 gives
         // "OT_Smooth_OFF2". The value 9 of the last block has no key of its own and falls back to
         // "OT_SmoothAuto3".
         r.doc.ColorAdjustMFP_nMatchSettings = 1;
         // The per-object form also needs this model switch. The case before sets it to 0 and gets
         // no key.
         r.sw.ColAdj_Smoothing = 1;
         r.doc.ColorAdjustMFP_EachPhoto.nSmoothing = 1;
         r.doc.ColorAdjustMFP_EachEtcType2.nSmoothing = 9;
       }, "OT_Smooth_OFF2 OT_SmoothAuto3"},
      {"QualityAdjustMode", [](RuleCall& r) { r.doc.ColorAdjustMFP_nMatchSettings = 1; }, "QAM_Detail"},
      {"QualityAdjustMode", [](RuleCall& r) { r.doc.ColorAdjustMFP_nMatchSettings = 2; }, "QAM_Simple"},
      {"RectOutMode", [](RuleCall& r) { r.doc.bRectOutMode = 0; }, "RectOutModeOFF"},
  });
}

// Here the returned keys are ignored and the side effect is what counts: outside custom matching,
// collecting the keys of these groups also resets the source fields of the document block.
TEST_F(ColourRules, XpsGroupsWriteTheSourceFieldsOfTheBlock) {
  RuleCall rc;
  rc.doc.nColorMatch = 2;
  rc.doc.ColorAdjustMFP_nMatchSettings = 0;
  rc.doc.nSimProfileMode = 4;
  rc.Keys("XPS_SimulatioProfile");
  EXPECT_EQ(rc.doc.nSimProfileMode, 0);
  rc.doc.nColorMatch = 8;
  // The call above has just written 0 into this field, so 4 has to be put back before custom
  // matching can be shown to keep it.
  rc.doc.nSimProfileMode = 4;
  rc.Keys("XPS_SimulatioProfile");
  EXPECT_EQ(rc.doc.nSimProfileMode, 4);
  // Ties a destination group to the one profile field it may write.
  struct DestCase {
    const char* group;
    ProfileRef DocDMode::*field;
  };
  for (const DestCase& c : {DestCase{"XPS_DestinationProf_Text", &DocDMode::CharDestSc},
                            DestCase{"XPS_DestinationProf_Img", &DocDMode::ImageDestSc},
                            DestCase{"XPS_DestinationProf_Graph", &DocDMode::GraphDestSc}}) {
    RuleCall r;
    r.doc.nColorMatch = 1;
    r.doc.ColorAdjustMFP_nMatchSettings = 0;
    // All three fields start at 9, a value the group does not write, so the loop can tell the
    // field that was reset from the two that were not.
    r.doc.CharDestSc.dwSrcType = r.doc.ImageDestSc.dwSrcType = r.doc.GraphDestSc.dwSrcType = 9;
    r.Keys(c.group);
    // The brackets are needed because a plain member access binds tighter than access through a
    // member pointer.
    EXPECT_EQ((r.doc.*c.field).dwSrcType, 0u) << c.group;
    // Each comparison adds 1 for a field that still holds 9. Exactly 2 means the group reset its
    // own field and touched neither of the others.
    int untouched = (r.doc.CharDestSc.dwSrcType == 9) + (r.doc.ImageDestSc.dwSrcType == 9) +
                    (r.doc.GraphDestSc.dwSrcType == 9);
    EXPECT_EQ(untouched, 2) << c.group;
    // Custom matching leaves the fields.
    RuleCall custom;
    custom.doc.nColorMatch = 8;
    (custom.doc.*c.field).dwSrcType = 9;
    custom.Keys(c.group);
    EXPECT_EQ((custom.doc.*c.field).dwSrcType, 9u) << c.group;
  }
}

}  // namespace
