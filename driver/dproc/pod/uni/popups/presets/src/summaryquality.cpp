// The Quality and Other tabs of the preset summary.
#include <cstring>

#include "presetsummary.h"
#include "summarylines.h"
#include "wstr.h"

using namespace summary;

namespace {

// The limits are not tested alike: NamedEntry includes its limit, so index 100 still takes the
// stored name, while ProfileValue excludes it, so mode 256 already means a downloaded profile.
constexpr LONG kStoredNameLimit = 100;     // named entries: up to this index the stored name counts
constexpr LONG kObjectProfileLimit = 256;  // object profiles: from here a downloaded profile
constexpr LONG kSimulationProfileLimit = 128;
constexpr LONG kRgbDeviceLink = 2, kRgbSourceProfile = 3;  // nCCD_RGBConv
constexpr LONG kDestinationBySelection = 1;                 // nCCD_DestProfMethod

// A named entry: its stored name up to index 100, else the option of that index.
void NamedEntry(Lines& l, int line, size_t at, const Source& source) {
  // The entry is a signed 2-byte index followed by 96 bytes of name, up to 48 characters. A
  // negative index also takes the stored name; 101 is the first one looked up in `source`.
  const LONG index = ReadField(l.doc, Field{static_cast<WORD>(at), 2, true});
  WCHAR text[kTextChars] = {};
  if (index <= kStoredNameLimit) ReadTextField(l.doc, Field{static_cast<WORD>(at + 2), 96, false}, text, kTextChars);
  else OptionText(l.model, source, index, text, kTextChars);
  l.Value(line, 1, text);
}

// A profile value: an option below the limit, else the downloaded profile the record describes.
void ProfileValue(Lines& l, int line, Field mode, LPCSTR table, size_t record, LONG limit) {
  const LONG value = l.Get(mode);
  // Twice the usual size, because the parts can add up to 41 + 41 + 259 characters plus 4 of
  // punctuation. Value cuts the result to 259 when it is shown.
  WCHAR text[kTextChars * 2] = {};
  if (value < limit) {
    OptionText(l.model, Table(table), value, text, kTextChars);
  } else {
    WCHAR profile[42] = {}, download[42] = {}, location[kTextChars] = {};
    // The record holds two 82-byte texts, at 0 and at 82, and a 4-byte location value at 164. 42
    // characters take 41 and the end, so neither text is cut.
    ReadTextField(l.doc, Field{static_cast<WORD>(record), 82, false}, profile, 42);
    ReadTextField(l.doc, Field{static_cast<WORD>(record + 82), 82, false}, download, 42);
    OptionText(l.model, List("Prof_Location"), ReadField(l.doc, Field{static_cast<WORD>(record + 164), 4, false}),
               location, kTextChars);
    // The download name leads and the profile name follows in brackets: download "A", profile "B"
    // and location "C" give "A (B) C", or "A C" when the profile name is empty.
    if (profile[0]) wsprintfW(text, u"%s (%s) %s", download, profile, location);
    else wsprintfW(text, u"%s %s", download, location);
  }
  l.Value(line, 1, text);
}

// The order of calls is the order of lines on the tab. Named entries have no row kind of their
// own, so they are added by hand between the row tables. Lines of a conversion that is not chosen
// are still shown; only their switch image tells which one is in force.
void ColourConfigurationLines(Lines& l) {
  const DocDMode* d = l.doc;
  const LONG r = d->nCCD_RGBConv;
  static const Row kScreens[] = {
      {"ES_ColAdj_ScrImage", 1, Kind::Option, SF(nColAdj_ScrImage), List("ColAdj_ScrImage")},
      {"ES_ColAdj_ScrTextGraph", 1, Kind::Option, SF(nColAdj_ScrTextGraph), List("ColAdj_ScrTextGraph")},
      {"ES_ColAdj_ColSettingTab1", 1, Kind::Heading, kNoField},
  };
  AddRows(l, kScreens);
  NamedEntry(l, l.Add("ES_ColAdj_ColConf", 2), offsetof(DocDMode, ColAdj_ColConfInfo), List("ColAdj_ColConf"));
  AddRow(l, Row{"ES_CCD_RGBConv", 2, Kind::Option, SF(nCCD_RGBConv), List("RGBConversion")});
  // The Add call is an argument, so the line exists before NamedEntry writes its value. With
  // nCCD_RGBConv at 3 this line shows the "on" image, with 2 the "off" image.
  NamedEntry(l, l.Add("ES_CCD_RGBSrcProf", 3, 1, r == kRgbSourceProfile), offsetof(DocDMode, CCD_RGBSrcProfInfo),
             Table("CCD_RGBSrcProf"));
  l.Add("ES_CCD_RGBRender", 3, 1, r == kRgbSourceProfile);
  static const Row kRender[] = {
      {"ES_CCD_RGBRender_Img", 4, Kind::Option, SF(nCCD_RGBRender_Img), List("RGBRender_Image")},
      {"ES_CCD_RGBRender_Graph", 4, Kind::Option, SF(nCCD_RGBRender_Graph), List("RGBRender_Graph")},
      {"ES_CCD_RGBRender_Text", 4, Kind::Option, SF(nCCD_RGBRender_Text), List("RGBRender_Text")},
  };
  AddRows(l, kRender);
  l.Option(l.Add("ES_CCD_DestProfMethod", 3, 1, r == kRgbSourceProfile), Table("CCD_DestProfMethod"),
           d->nCCD_DestProfMethod);
  // On only when both choices lead here: conversion 3 and destination method 1. The stored
  // selection is named in either case.
  NamedEntry(l, l.Add("ES_CCD_SelectDestProf", 4, 1, r == kRgbSourceProfile && d->nCCD_DestProfMethod == kDestinationBySelection),
             offsetof(DocDMode, CCD_SelectDestProfInfo), Table("CCD_SelectDestProf"));
  if (l.model->CCD_RGBDevLink) {
    l.Add("ES_CCD_RGBDevLink", 3, 1, r == kRgbDeviceLink);
    NamedEntry(l, l.Add("ES_CCD_RGBDevLink_Img", 4), offsetof(DocDMode, CCD_RGBDevLink_Img), Table("CCD_RGBDevLink_Img"));
    NamedEntry(l, l.Add("ES_CCD_RGBDevLink_Graph", 4), offsetof(DocDMode, CCD_RGBDevLink_Graph),
               Table("CCD_RGBDevLink_Graph"));
    NamedEntry(l, l.Add("ES_CCD_RGBDevLink_Text", 4), offsetof(DocDMode, CCD_RGBDevLink_Text),
               Table("CCD_RGBDevLink_Text"));
  }
  NamedEntry(l, l.Add("ES_CCD_ToneCrv", 2), offsetof(DocDMode, CCD_ToneCrvInfo), Table("CCD_ToneCrv"));
  AddRow(l, Row{"ES_CCD_AltCol", 2, Kind::Switch, SF(bCCD_AltCol)});
  l.Add("ES_ColAdj_ColSettingTab2", 1);
  NamedEntry(l, l.Add("ES_ColAdj_ToneCrv", 2), offsetof(DocDMode, ColAdj_ToneCrvInfo), Table("ColAdj_ToneCrv"));
}

// One object kind of the object colour lines.
struct ObjectColour {
  // `mode` picks the profile, and `record` is the offset of the block ProfileValue reads once the
  // mode reaches 256. The table names refer to display tables, not to lists of the feature record.
  LPCSTR heading, profile, match, gray, halftone;
  Field mode;
  LPCSTR profileTable;
  size_t record;
  Field matchField, grayField, halftoneField;
  LPCSTR matchTable, grayTable, halftoneTable;
};

// The initialisers go by position, and neighbouring members share a type, so swapped captions,
// fields or table names would still compile and only show as wrong lines.
const ObjectColour kObjects[] = {
    {"ES_Image", "ES_Img_RGBProf", "ES_Img_RGBColorMatch", "ES_Img_RGBGray", "ES_Img_Halftone", SF(nImageRGBColor),
     "Img_RGBProf", offsetof(DocDMode, ImageRGBSc), SF(ColorImage_nColorChg), SF(ColorImage_nMkBlack),
     SF(ColorImage_nScreen), "Img_RGBColorMatch", "Img_RGBGray", "Img_Halftone"},
    {"ES_Text", "ES_Text_RGBProf", "ES_Text_RGBColorMatch", "ES_Text_RGBGray", "ES_Text_Halftone", SF(nCharRGBColor),
     "Text_RGBProf", offsetof(DocDMode, CharRGBSc), SF(ColorChar_nColorChg), SF(ColorChar_nMkBlack),
     SF(ColorChar_nScreen), "Text_RGBColorMatch", "Text_RGBGray", "Text_Halftone"},
    {"ES_Graphics", "ES_Graph_RGBProf", "ES_Graph_RGBColorMatch", "ES_Graph_RGBGray", "ES_Graph_Halftone",
     SF(nGraphicsRGBColor), "Graph_RGBProf", offsetof(DocDMode, GraphRGBSc), SF(ColorGraphics_nColorChg),
     SF(ColorGraphics_nMkBlack), SF(ColorGraphics_nScreen), "Graph_RGBColorMatch", "Graph_RGBGray", "Graph_Halftone"},
};

// The three objects give five lines apiece and the profile block four more, 19 in all, whatever
// the values are.
void ObjectColourLines(Lines& l) {
  for (const ObjectColour& o : kObjects) {
    l.Add(o.heading, 1);
    ProfileValue(l, l.Add(o.profile, 2), o.mode, o.profileTable, o.record, kObjectProfileLimit);
    AddRow(l, Row{o.match, 2, Kind::Option, o.matchField, Table(o.matchTable)});
    AddRow(l, Row{o.gray, 2, Kind::Option, o.grayField, Table(o.grayTable)});
    AddRow(l, Row{o.halftone, 2, Kind::Option, o.halftoneField, Table(o.halftoneTable)});
  }
  l.Add("ES_PSProfile", 1);
  // The same record layout as for the objects, but here mode 128 is already a downloaded profile.
  ProfileValue(l, l.Add("ES_SimulationProf", 2), SF(nSimProfileMode), "SimulationProf", offsetof(DocDMode, SimProfile),
               kSimulationProfileLimit);
  AddRow(l, Row{"ES_MatchPaperColor", 2, Kind::Switch, SF(bMatchPaperColor)});
  AddRow(l, Row{"ES_Simu_CMYKGray", 2, Kind::Option, SF(nSimCMYKGray), Table("Simu_CMYKGray")});
}

// The Outline member chooses between two forms. Without it, smoothing and thinning can carry an
// option name beside the switch, and the thinning area appears only beneath a thinning line. With
// it, the lines are bare switches, followed by the outline area, which has no condition.
void SmoothingLines(Lines& l) {
  const FeatureRecord* m = l.model;
  const DocDMode* d = l.doc;
  if (!m->Outline) {
    if (m->Smoothing) {
      const int line = l.Add("ES_Smoothing", 0, 1, d->bSmoothing ? 1 : 0);
      // Without the option member the line keeps its switch image and a blank value cell.
      if (m->Smoothing_op) l.Option(line, List("Smoothing_op"), d->nSmoothing);
    }
    if (m->Thinning) {
      const int line = l.Add("ES_Thinning", 0, 1, d->bThinning ? 1 : 0);
      if (m->Thinning_op) l.Option(line, List("Thinning_op"), d->nThinning);
      if (m->ThinningArea)
        AddRow(l, Row{"ES_ThinningArea", 1, Kind::Option, SF(nThinningArea), List("ThinningArea")});
    }
    return;
  }
  if (m->Smoothing) AddRow(l, Row{"ES_Smoothing", 0, Kind::Switch, SF(bSmoothing)});
  if (m->Thinning) AddRow(l, Row{"ES_Thinning", 0, Kind::Switch, SF(bThinning)});
  if (m->EdgeType) AddRow(l, Row{"ES_EdgeType", 0, Kind::Switch, SF(bEdgeType)});
  if (m->AutoTrapping) AddRow(l, Row{"ES_AutoTrapping", 0, Kind::Switch, SF(bAutoTrapping)});
  AddRow(l, Row{"ES_OutlineArea", 0, Kind::Option, SF(nOutlineArea), List("OutlineArea")});
}

// The lambda must stay without captures, since only then does it convert to the plain function
// pointer of Row::shown.
#define ON(member) [](const Lines& x) { return x.model->member != 0; }

// Resolution is listed only when the model offers more than one; the other rows depend on a model
// member being non-zero.
const Row kQualityTail[] = {
    {"ES_Resolution", 0, Kind::Option, SF(byResolution), List("Resolution"), kNoField,
     [](const Lines& x) { return CountRows(x.model->ResolutionList) > 1; }},
    {"ES_Pattern", 0, Kind::Option, SF(nColorPattern), Table("Pattern"), kNoField, ON(Pattern)},
    {"ES_Dnst_TonerSave", 0, Kind::Switch, SF(bTonerSave), kNoSource, kNoField, ON(Dnst_TonerSave)},
    {"ES_Dnst_DraftPrint", 0, Kind::Switch, SF(bDraftPrint), kNoSource, kNoField, ON(Dnst_DraftPrint)},
    {"ES_ColorSeparation", 0, Kind::Switch, SF(bColorSeparation), kNoSource, kNoField, ON(ColorSeparation)},
    {"ES_GlossyMode", 0, Kind::Switch, SF(bGlossyMode), kNoSource, kNoField, ON(GlossyMode)},
};

void AddQuality(Lines& l) {
  const FeatureRecord* m = l.model;
  // 0 hides the colour choice, 1 shows it in whatever context, and other values show it only in a
  // standalone one.
  if (m->SelectColorUI != 0 && (IsStandaloneContext(l.context) || m->SelectColorUI == 1))
    AddRow(l, Row{"ES_SelectColor", 0, Kind::Option, SF(nColorMode), List("SelectColor")});
  if (m->Dlg_ColorAdjust) {
    const LONG a = m->Dlg_ColorAdjust_Type;
    if (m->PrintWithBlack)
      AddRow(l, Row{"ES_PrintWithBlack", 0, Kind::Option, SF(nPrintBlack), Table("PrintWithBlack_op"), SF(bPrintBlack)});
    l.Add("ES_ColorAdjustment", 0);
    // The type decides the lines: 1 gives brightness and contrast, 2 gives density alone, 3 gives
    // the colour configuration instead, and other values such as 0 give density, brightness and
    // contrast.
    if (a != 1 && a != 3) AddRow(l, Row{"ES_Dnst_Density", 1, Kind::Number, SF(nMonoDensity)});
    if (a != 2 && a != 3) {
      AddRow(l, Row{"ES_ColAdj_Brightness", 1, Kind::Number, SF(nMonoBrightness)});
      AddRow(l, Row{"ES_ColAdj_Contrast", 1, Kind::Number, SF(nMonoContrast)});
    }
    if (a == 3) ColourConfigurationLines(l);
  }
  // This answer comes from the data file and not from the model, so the definition table has to be
  // loaded before the tab is built; until then it is false and the object lines are missing.
  if (SummaryObjectColourSettings()) ObjectColourLines(l);
  SmoothingLines(l);
  AddRows(l, kQualityTail);
}

// The overlay line has no condition. The blank ratio shows its option name even while its switch
// is off.
void AddOther(Lines& l) {
  AddRow(l, Row{"ES_OverlayForPPT", 0, Kind::Switch, SF(bPPTRmvWhiteBkg)});
  if (l.model->ChkBlankRatio)
    AddRow(l, Row{"ES_ChkBlankRatio", 0, Kind::Option, SF(nChkBlankRatio), Table("ChkBlankRatio_op"), SF(bChkBlankRatio)});
}

}  // namespace

// BuildTab clears the list and calls AddQuality with the context inside Lines, where the colour
// choice asks for it.
void ShowQualitySummary(const PageContext* context, HWND list, const SettingsRecord* record) {
  BuildTab(context, list, record, true, AddQuality);
}

// No separator pass is requested, as AddOther adds no separator lines.
void ShowOtherSummary(const PageContext* context, HWND list, const SettingsRecord* record) {
  BuildTab(context, list, record, false, AddOther);
}
