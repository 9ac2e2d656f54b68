// The option-list and range readers: one group per row shape and value rule, from the cases
// where a reader can go wrong (empty sections, fixed tables, compacting lists, ranges with
// substitutes, records with extra fields).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inputtrays.h"
#include "model_fixture.h"
#include "sectionreaders.h"
#include "sectionaccess.h"
#include "vendorname.h"

namespace {

// One expected row in the order of the list. The end row is not written down; ExpectRows takes it
// from the empty key.
struct RowExpect {
  std::string key;
  LONG value;
  std::string name;  // "" for no name
};

// Walks a list up to its empty key and compares key, value and row size by position. Tests that
// depend on a name check it on the row themselves. A fatal failure leaves only this helper, so the
// calling test goes on.
template <class Row>
void ExpectRows(const Row* rows, const std::vector<RowExpect>& expected, const char* what) {
  ASSERT_NE(rows, nullptr) << what;
  size_t n = 0;
  for (; rows[n].head.key[0]; ++n) {
    // Must stay ahead of the comparisons, because it stops an overlong list before expected[n] is
    // read past its end. A list that is too short is caught by the count after the loop.
    ASSERT_LT(n, expected.size()) << what << ": extra row " << rows[n].head.key;
    EXPECT_EQ(rows[n].head.key, expected[n].key) << what;
    EXPECT_EQ(rows[n].head.value, expected[n].value) << what << " " << expected[n].key;
    EXPECT_EQ(rows[n].head.rowSize, static_cast<LONG>(sizeof(Row))) << what;
  }
  EXPECT_EQ(n, expected.size()) << what;
}

// Code that walks a list must tell two cases apart: a section without entries gives a pointer to
// an end row, while a missing section gives a null pointer.
TEST(OptionLists, EmptySectionGivesAListOfOnlyTheEndRow) {
  RecordPtr r = LoadModel("section Staple options\nsection OutputMethod options\n");
  ASSERT_TRUE(r);
  ASSERT_NE(r->StapleList, nullptr);
  EXPECT_EQ(r->StapleList[0].head.key[0], 0);
  ASSERT_NE(r->OutputMethodList, nullptr);
  EXPECT_EQ(r->HolePunchList, nullptr);  // absent section: no list
}

// The quoted string becomes the name and text= becomes the separate text field, both beside the
// value taken from the file. The icon is set per list and does not come from the source.
TEST(OptionLists, RecordValueListsKeepNameTextAndIcon) {
  RecordPtr r = LoadModel(
      "section OutputMethod options\n"
      "Print \"Print\" value=1 text=\"PRINT\"\n"
      "SecurePrint \"Secure Print\" value=3 text=\"SECURE\"\n"
      "section Combination options\n"
      "Comb1 \"Combine\" value=7 text=\"C1\"\n"
      "section DoubleSides options\n"
      "Simplex \"1-Sided\" value=1 text=\"NONE\"\n");
  ASSERT_TRUE(r);
  ExpectRows(r->OutputMethodList, {{"Print", 1, ""}, {"SecurePrint", 3, ""}}, "OutputMethod");
  EXPECT_EQ(Narrow(r->OutputMethodList[1].name), "Secure Print");
  EXPECT_STREQ(r->OutputMethodList[1].text, "SECURE");
  EXPECT_EQ(r->OutputMethodList[1].head.iconId, OPTION_ICON_WARNING);
  EXPECT_EQ(r->CombinationList[0].head.iconId, 0);  // drawn without an icon
  EXPECT_STREQ(r->CombinationList[0].text, "C1");
  EXPECT_EQ(Narrow(r->DoubleSidesList[0].name), "1-Sided");
}

// The sources give no values, so the numbers come from tables chosen by key. Case is ignored for
// density, binding edge and text rendering, where "leftbinding" still gives 15. ZoomAuto compares
// exactly, so "zoomauto" gets 0. Rows with unlisted keys stay in the list.
TEST(OptionLists, FixedValueTablesCompareAsTheirListSays) {
  RecordPtr r = LoadModel(
      "section NME_Density options\n"
      "nme_density_dark \"Dark\"\nNME_Density_Light \"Light\"\nNME_Density_Other \"Other\"\n"
      "section BindingEdge_MFP options\n"
      "leftbinding \"Left\"\nTopBinding \"Top\"\nUnknownBinding \"?\"\n"
      "section ZoomAuto options\nZoomAuto \"Auto\"\nzoomauto \"auto\"\n"
      "section OutlineArea options\n"
      "OutlineArea_All \"All\"\nOutlineArea_Other \"Other\"\n"
      "section ColAdj_ColConf options\nColAdj_ColConf_Manual \"Manual\"\n"
      "section RGBRender_Text options\nccd_rgbrender_text_strt \"Saturation\"\n");
  ASSERT_TRUE(r);
  ExpectRows(r->NME_DensityList, {{"nme_density_dark", 3, ""}, {"NME_Density_Light", 1, ""},
                                  {"NME_Density_Other", 2, ""}}, "NME_Density");
  ExpectRows(r->BindingEdge_MFPList, {{"leftbinding", 15, ""}, {"TopBinding", 17, ""},
                                      {"UnknownBinding", 0, ""}}, "BindingEdge_MFP");
  ExpectRows(r->ZoomAutoList, {{"ZoomAuto", 1, ""}, {"zoomauto", 0, ""}}, "ZoomAuto");
  EXPECT_EQ(r->ZoomAutoList[0].head.iconId, 0);
  ExpectRows(r->OutlineAreaList, {{"OutlineArea_All", 1, ""}, {"OutlineArea_Other", 0, ""}},
             "OutlineArea");
  EXPECT_EQ(Narrow(r->OutlineAreaList[0].name), "All");
  EXPECT_EQ(r->OutlineAreaList[1].name[0], 0);  // keys outside the table get no name
  ExpectRows(r->ColAdj_ColConfList, {{"ColAdj_ColConf_Manual", 103, ""}}, "ColAdj_ColConf");
  ExpectRows(r->RGBRender_TextList, {{"ccd_rgbrender_text_strt", 4, ""}}, "RGBRender_Text");
}

// Three ways to get a value without a key table. Smoothing takes the last digit of the key, so
// Smooth12 gives 2 and a key without a digit gives 0. Thinning areas are numbered by position from
// 0. HDDSave ignores value=9 in the file and yields 0 and 1.
TEST(OptionLists, DigitAndPositionRules) {
  RecordPtr r = LoadModel(
      "section Smoothing_op options\nSmooth3 \"3\"\nSmooth12 \"12\"\nSmooth \"none\"\n"
      "section ThinningArea options\nAreaA \"A\"\nAreaB \"B\"\n"
      "section HDDSave options\nSaveOff \"Off\" value=9 text=\"OFF\"\nSaveOn \"On\" value=9\n");
  ASSERT_TRUE(r);
  ExpectRows(r->Smoothing_opList, {{"Smooth3", 3, ""}, {"Smooth12", 2, ""}, {"Smooth", 0, ""}},
             "Smoothing_op");
  ExpectRows(r->ThinningAreaList, {{"AreaA", 0, ""}, {"AreaB", 1, ""}}, "ThinningArea");
  ExpectRows(r->HDDSaveList, {{"SaveOff", 0, ""}, {"SaveOn", 1, ""}}, "HDDSave");
  EXPECT_EQ(r->HDDSaveList[0].text[0], 0);  // the text stays empty
  EXPECT_EQ(r->HDDSaveList[0].head.iconId, 0);
}

// The value is the unit's number, 3 for kg_Bx1000 and 10 for Lb_Tagx500. A key in the wrong case
// keeps its row but gets value 0 and an empty name, so 0 alone does not show that a unit was
// recognised.
TEST(OptionLists, WeightUnitListsMatchUnitKeysExactly) {
  RecordPtr r = LoadModel(
      "section MediaType_WeightUnitDev options\n"
      "WeightUnit_kg_Bx1000 \"kg (B)\"\nweightunit_kg_bx1000 \"lower\"\nWeightUnit_Lb_Tagx500 \"Tag\"\n");
  ASSERT_TRUE(r);
  ExpectRows(r->WeightUnitDevList, {{"WeightUnit_kg_Bx1000", 3, ""}, {"weightunit_kg_bx1000", 0, ""},
                                    {"WeightUnit_Lb_Tagx500", 10, ""}}, "WeightUnitDev");
  EXPECT_EQ(Narrow(r->WeightUnitDevList[0].name), "kg (B)");
  EXPECT_EQ(r->WeightUnitDevList[1].name[0], 0);
}

TEST(OptionLists, SelectColorSetsTheTwoColourSwitch) {
  // Both calls write the same model file. That works because the first file is closed before the
  // second is written, and the first record stays usable afterwards. The models differ only in the
  // 2color row.
  RecordPtr with = LoadModel("section SelectColor options\nFullColor \"Color\" value=1\n2color \"Two\" value=3\n");
  RecordPtr without = LoadModel("section SelectColor options\nFullColor \"Color\" value=1\n");
  ASSERT_TRUE(with && without);
  EXPECT_EQ(with->TwoColor, 1);
  EXPECT_EQ(without->TwoColor, 0);
}

// The end row of this list is not all zero: it has a row size and an icon. A loop has to stop at
// the empty key and not look for a zeroed row.
TEST(OptionLists, JobRetentionEndRowCarriesItsHead) {
  RecordPtr r = LoadModel("section JobRetention options\nKeep \"Keep\" value=1\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->JobRetentionList[1].head.key[0], 0);
  EXPECT_EQ(r->JobRetentionList[1].head.rowSize, 144);
  EXPECT_EQ(r->JobRetentionList[1].head.iconId, OPTION_ICON_WARNING);
}

// Each of these row types holds more than the common head, and the checks read the added fields
// one by one. A shifted field offset would show up as a wrong number or a broken text.
TEST(RecordShapes, OutPaperResolutionTabPaperAndCollateCarryTheirExtraFields) {
  // The collate text is two 64-byte halves: "ABC" and "XYZ".
  const std::string halves = "414243" + std::string(122, '0') + "58595a";
  RecordPtr r = LoadModel(
      "section OutPaperSize outpaper\n"
      "OutA4 \"A4\" value=9 text2=\"210 x 297 mm\" values=1,2,3\n"
      "section Resolution resolution\n"
      "Res600 \"600 dpi\" dpi=600,600 third=1 depth=8\n"
      "Res1200 \"1200 dpi\" dpi=1200,1200 third=2 depth=1\n"
      "section TabPaperPaperSize tabpaper\nTabA4 \"A4 Tab\" value=311 values=5,130,7\n"
      "section Collate extoption\nCollateOn \"On\" value=1 extra=4 raw@28=" + halves + "\n");
  ASSERT_TRUE(r);
  const OutPaperSizeRow& out = r->OutPaperSizeList[0];
  EXPECT_EQ(out.head.value, 9);
  // The row stores the name and the second text in further fields besides the head, and these
  // copies have to be filled too.
  EXPECT_EQ(Narrow(out.nameAgain), "A4");
  EXPECT_EQ(Narrow(out.text2Again), "210 x 297 mm");
  EXPECT_EQ(out.values[2], 3);
  const ResolutionRow* res = r->ResolutionList;
  // Resolution sources carry no value, so rows are numbered by position: 0 for 600 dpi and 1 for
  // 1200 dpi.
  EXPECT_EQ(res[0].head.value, 0);
  EXPECT_EQ(res[1].head.value, 1);
  EXPECT_EQ(res[0].horizontal, 600);
  EXPECT_EQ(res[1].third, 2);
  EXPECT_EQ(res[0].colorDepth, 24);  // a depth other than 1 or 24
  EXPECT_EQ(res[1].colorDepth, 1);
  EXPECT_EQ(r->TabPaperPaperSizeList[0].head.value, 311);
  EXPECT_EQ(r->TabPaperPaperSizeList[0].values[2], 7);
  const CollateRow& c = r->CollateList[0];
  EXPECT_EQ(c.head.value, 1);
  EXPECT_EQ(c.extra, 4);
  EXPECT_STREQ(c.text, "ABC");
  EXPECT_STREQ(c.text2, "XYZ");
}

// Rows are kept only if they resolve, and the kept ones close up in file order. "outa4" finds
// OutA4 without regard to case and takes its value 9 and its name "A4 out", while its own text is
// ignored. The two PPSOutPaperSize keys have fixed values, 0 and 256, and keep their own names.
TEST(CompactingLists, PerPageOutputSizesResolveThroughTheOutputSizeList) {
  RecordPtr r = LoadModel(
      "section OutPaperSize outpaper\n"
      "OutSame \"Same\" value=0\nOutA3 \"A3 out\" value=8\nOutA4 \"A4 out\" value=9\n"
      "section PerPageListOutPaperSize options\n"
      "PPSOutPaperSizeNoSet \"Same as Document\"\n"
      "OutLetter \"Letter\"\n"  // not an output size: dropped
      "OutSame \"Same\"\n"      // an output size with value 0: dropped
      "outa4 \"ignored\"\n"
      "PPSOutPaperSizeUserPaper \"Custom\"\n");
  ASSERT_TRUE(r);
  ExpectRows(r->PerPageListOutPaperSizeList,
             {{"PPSOutPaperSizeNoSet", 0, ""}, {"outa4", 9, ""}, {"PPSOutPaperSizeUserPaper", 256, ""}},
             "PerPageListOutPaperSize");
  EXPECT_EQ(Narrow(r->PerPageListOutPaperSizeList[1].name), "A4 out");
  EXPECT_EQ(Narrow(r->PerPageListOutPaperSizeList[2].name), "Custom");
}

// Without an output size section there is nothing to resolve OutA4 against, so it is dropped even
// though the key is a valid size elsewhere. The fixed key does not depend on that list and stays.
TEST(CompactingLists, PerPageOutputSizesWithoutOutputListKeepOnlyTheFixedRows) {
  RecordPtr r = LoadModel(
      "section PerPageListOutPaperSize options\nOutA4 \"A4\"\nPPSOutPaperSizeNoSet \"Same\"\n");
  ASSERT_TRUE(r);
  ExpectRows(r->PerPageListOutPaperSizeList, {{"PPSOutPaperSizeNoSet", 0, ""}}, "PerPage");
}

// Unlike the per-page list, this one resolves nothing through another list: A4 is dropped and only
// the two known keys stay, matched without case. The value and the name are each stored twice in
// the row, and both copies must agree.
TEST(CompactingLists, PerfectBindingCoverSizesKeepTheTwoKnownSizes) {
  RecordPtr r = LoadModel(
      "section PBCoverSize options\nA4 \"A4\"\nPBCoverSizeNoSet \"Auto\"\npbcoversizeuserpaper \"Custom\"\n");
  ASSERT_TRUE(r);
  ExpectRows(r->PBCoverSizeList, {{"PBCoverSizeNoSet", 0, ""}, {"pbcoversizeuserpaper", 510, ""}},
             "PBCoverSize");
  EXPECT_EQ(r->PBCoverSizeList[1].valueCopy, 510);
  EXPECT_EQ(Narrow(r->PBCoverSizeList[1].nameAgain), "Custom");
}

// The extra field decides whether a tray is listed, and 0 drops it. Tray 3 then moves up to index
// 1 with its own value and text, so a position in this list is not the position in the file.
TEST(CompactingLists, InputTraysThatAreNotInstalledAreLeftOut) {
  RecordPtr r = LoadModel(
      "section InTray extoption\n"
      "InTray1 \"Tray 1\" value=257 extra=1 text=\"TRAY1\"\n"
      "InTray2 \"Tray 2\" value=258 extra=0 text=\"TRAY2\"\n"
      "InTray3 \"Tray 3\" value=259 extra=1 text=\"TRAY3\"\n");
  ASSERT_TRUE(r);
  ExpectRows(r->InTrayList, {{"InTray1", 257, ""}, {"InTray3", 259, ""}}, "InTray");
  EXPECT_STREQ(r->InTrayList[1].text, "TRAY3");
}

// Starts from the trays and looks for a longer key that ends in the tray's key, ignoring case.
// MediaTypeList_intray2 ends in "intray2", so that row takes the longer key and its text but keeps
// the tray's value 258. An identical key does not count as a match, so tray 1 keeps its own key
// and has no name.
TEST(MediaTypeTrayList, NodesCaptionTheTrayWhoseKeyEndsTheirKey) {
  RecordPtr r = LoadModel(
      "section InTray extoption\n"
      "InTray1 \"Tray 1\" value=257 extra=1\nInTray2 \"Tray 2\" value=258 extra=1\n"
      "section MediaTypeList_Tray keytext\n"
      "MediaTypeList_intray2 \"Tray 2 (list)\"\n"
      "InTray1 \"exact key: ignored\"\n");
  ASSERT_TRUE(r);
  ExpectRows(r->MediaTypeTrayList, {{"InTray1", 257, ""}, {"MediaTypeList_intray2", 258, ""}},
             "MediaTypeList_Tray");
  EXPECT_EQ(r->MediaTypeTrayList[0].name[0], 0);
  EXPECT_EQ(Narrow(r->MediaTypeTrayList[1].name), "Tray 2 (list)");
}

// Unit keys are built from the row key and a suffix per unit, the same form as W1_g_m2 in a
// MediaWeight_by_Unit section. Index 0 is g_m2 and index 4 is kg_kikux1000.
TEST(MediaWeightList, UnitKeysAreTheKeyWithEachSuffixCutToTheField) {
  RecordPtr r = LoadModel(
      "section MediaWeight options\nWeight_64_105 \"64-105 g/m2\" value=2 text=\"W2\"\n"
      "Weight_Very_Long_Name_123 \"long\" value=3\n");
  ASSERT_TRUE(r);
  const MediaWeightRow& w = r->MediaWeightList[0];
  EXPECT_STREQ(w.units[0].unitKey, "Weight_64_105_g_m2");
  EXPECT_STREQ(w.units[4].unitKey, "Weight_64_105_kg_kikux1000");
  EXPECT_STREQ(w.text, "W2");
  // 25 characters and a 13-character suffix: the field keeps 31.
  EXPECT_STREQ(r->MediaWeightList[1].units[4].unitKey, "Weight_Very_Long_Name_123_kg_ki");
}

// Most ranges are taken over as written, whether the section is a range or a pair. The exceptions
// are the cases to keep in mind: the PIF minimum of -3 is replaced by 1, although a PIB minimum of
// 0 and a density minimum of -4 are kept. A missing zoom section gives 25 to 400, while a missing
// plain range reads as 0.
TEST(Ranges, RangeFieldsAndTheirSubstitutes) {
  RecordPtr r = LoadModel(
      "section Copies range\nminimum 1\nmaximum 9999\ndefault 1\n"
      "section UserPaper_Width range\nminimum 900\nmaximum 3300\n"
      "section UserLongLengthPaper_Length pair\nminimum 4880\nmaximum 12000\n"
      "section PIFInsertPage range\nminimum -3\nmaximum 5\n"
      "section PIBInsertPage range\nminimum 0\nmaximum 5\n"
      "section Chapter range\nminimum 1\nmaximum 99\n"
      "section Dnst_Density range\nminimum -4\nmaximum 4\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Copies.maximum, 9999);
  EXPECT_EQ(r->Copies.minimum, 1);
  EXPECT_EQ(r->UserPaper_Width.minimum, 900);
  EXPECT_EQ(r->UserPaper_Width.maximum, 3300);
  EXPECT_EQ(r->UserLongLengthPaper_Length.minimum, 4880);
  EXPECT_EQ(r->UserLongLengthPaper_Length.maximum, 12000);
  EXPECT_EQ(r->PIFInsertPageRange.minimum, 1);
  EXPECT_EQ(r->PIBInsertPageRange.minimum, 0);
  EXPECT_EQ(r->ChapterMaximum, 99);
  EXPECT_EQ(r->Dnst_DensityRange.minimum, -4);  // plain ranges keep negative values
  EXPECT_EQ(r->ZoomRange.maximum, 400);         // absent zoom
  EXPECT_EQ(r->ZoomRange.minimum, 25);
  EXPECT_EQ(r->CM_OffsetXRange.maximum, 0);     // absent plain range
}

// Zoom limits from the file replace the substitute 25 to 400. Both models hold the same two
// numbering ranges, and the dialog type picks between them: TYPE3 puts the NME2 maximum of 9999
// into NME_StartNumber, otherwise it is 999.
TEST(Ranges, ZoomKeepsItsOwnLimitsAndNumberingFollowsTheDialogType) {
  const std::string ranges =
      "section Zoom range\nminimum 10\nmaximum 500\n"
      "section NME_StartNumber range\nminimum 1\nmaximum 999\n"
      "section NME2_StartNumber range\nminimum 1\nmaximum 9999\n";
  RecordPtr plain = LoadModel(ranges);
  RecordPtr extended = LoadModel(FeatureSettings({{"DateTimePage_DlgType", "TYPE3"}}) + ranges);
  ASSERT_TRUE(plain && extended);
  EXPECT_EQ(plain->ZoomRange.maximum, 500);
  EXPECT_EQ(plain->ZoomRange.minimum, 10);
  EXPECT_EQ(plain->NME_StartNumber.maximum, 999);
  EXPECT_EQ(extended->NME_StartNumber.maximum, 9999);
}

TEST(Ranges, CountryIsTheFirstValue) {
  RecordPtr r = LoadModel("section Country value\nvalue 1041\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Country, 1041);
}

}  // namespace

#include "builtin_option_lists.h"

namespace {

// The built-in table is shared by the whole process, and selecting lists changes its pointers. A
// cover printed by the driver keeps the built-in list; one printed by the printer gets the
// record's list. The two models are mirror images, so the second call has to switch both entries
// at once.
TEST(CoverOptionLists, DriverPrintedCoversKeepTheBuiltinLists) {
  const std::string covers =
      "section FCover options\nBlank_FCover_PJL \"Blank\"\n"
      "section BCover options\nBlank_BCover_PJL \"Blank\"\n";
  RecordPtr frontByDriver =
      LoadModel(FeatureSettings({{"FCoverPrint", "Driver"}, {"BCoverPrint", "Printer"}}) + covers);
  RecordPtr backByDriver =
      LoadModel(FeatureSettings({{"FCoverPrint", "Printer"}, {"BCoverPrint", "Driver"}}) + covers);
  ASSERT_TRUE(frontByDriver && backByDriver);
  BuiltinOptionListPair* front = FindBuiltinOptionListPair("FrontCover_op");
  BuiltinOptionListPair* back = FindBuiltinOptionListPair("BackCover_op");
  ASSERT_TRUE(front && back);
  // The pointers are saved before the first selection, since they cannot be read back from the
  // table once it has been changed.
  void* builtinFront = front->list;
  void* builtinBack = back->list;
  SelectCoverOptionLists(frontByDriver.get(), g_builtinOptionLists);
  EXPECT_EQ(front->list, builtinFront);
  EXPECT_EQ(back->list, frontByDriver->BCoverList);
  SelectCoverOptionLists(backByDriver.get(), g_builtinOptionLists);
  EXPECT_EQ(front->list, backByDriver->FCoverList);
  EXPECT_EQ(back->list, builtinBack);  // the table's own list comes back
  // The table may still point into a record that is freed when this test ends. Putting the saved
  // pointers back keeps later users of the table from reading freed lists.
  front->list = builtinFront;
  back->list = builtinBack;
}

}  // namespace

namespace {

// The one walker of setting sections, over both record sizes: entries in file order, the walk
// stopped by the visitor, a long record's whole 255-character value, and the vendor name (the
// first "VendorName" entry, whatever its case) read through it.
TEST(SettingSections, WalkerReadsBothRecordSizesInOrder) {
  const std::string longValue(255, 'v');
  FilePtr file = OpenModelSource("settings_walk.QDT",
                                 "section DevInfo settings\nPDLType \"PS\"\nPrintableWidth \"330\"\nPDLType \"PCL\"\n"
                                 "section RegistryKeySetting longsettings\nOther \"x\"\nvendorNAME \"First Vendor\"\n"
                                 "VendorName \"Second\"\nLong \"" + longValue + "\"\n");
  ASSERT_TRUE(file);
  std::vector<std::string> seen;
  EXPECT_TRUE(feature::WalkSettingEntries<DriverDataSettingEntry>(file.get(), "DevInfo", [&](LPCSTR k, LPCSTR v) {
    seen.push_back(std::string(k) + "=" + v);
    return true;
  }));
  // PDLType occurs twice and both entries arrive, in file order. The walker does not merge equal
  // keys, so picking the first or the last is up to the visitor.
  EXPECT_EQ(seen, (std::vector<std::string>{"PDLType=PS", "PrintableWidth=330", "PDLType=PCL"}));
  seen.clear();
  EXPECT_TRUE(feature::WalkSettingEntries<DriverDataSettingEntry>(file.get(), "DevInfo", [&](LPCSTR k, LPCSTR) {
    seen.push_back(k);
    // The visitor returns true after the first entry and false after the second, so the third is
    // not visited. A walk stopped this way still returns true; false is the answer for a missing
    // section below.
    return seen.size() < 2;
  }));
  EXPECT_EQ(seen.size(), 2u);
  std::string longRead;
  // The entry type has to match the kind of section. This one was written with long settings, and
  // the plain entry type used above has a different size.
  EXPECT_TRUE(feature::WalkSettingEntries<DriverDataLongSettingEntry>(file.get(), "RegistryKeySetting",
                                                                     [&](LPCSTR k, LPCSTR v) {
                                                                       if (std::string(k) == "Long") longRead = v;
                                                                       return true;
                                                                     }));
  EXPECT_EQ(longRead, longValue);
  EXPECT_FALSE(feature::WalkSettingEntries<DriverDataSettingEntry>(file.get(), "NoSuchSection",
                                                                  [](LPCSTR, LPCSTR) { return true; }));
  WCHAR vendor[256] = {};
  LoadVendorName(file.get(), vendor);
  // "vendorNAME" stands before "VendorName" in the source, so its text is the one returned.
  EXPECT_EQ(Narrow(vendor), "First Vendor");
}

}  // namespace

namespace {

// Keys compare equal without regard to ASCII case only: neighbours of the letters in the code
// table, other bytes and prefixes stay unequal, in both orders.
TEST(KeyCompare, EqualWithoutAsciiCaseOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // The unequal pairs "[" and "{", "@" and "`", and the bytes C4 and E4 differ by 0x20, just like
  // an upper and a lower case letter. A comparison that merely flips that bit would call them
  // equal. In "\xC4x" the escape ends before the x, because x is not a hex digit.
  const Case cases[] = {
      {"OpFixSecurePrint", "opfixsecureprint", true}, {"WM_None", "wm_NONE", true}, {"", "", true},
      {"A1_b", "a1_B", true},   {"Key", "Keys", false}, {"Key", "Ke", false},     {"Key", "", false},
      {"[", "{", false},        {"@", "`", false},      {"Z", "z", true},         {"\xC4", "\xE4", false},
      {"\xC4x", "\xC4X", true}, {"Tray1", "Tray2", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(feature::KeyEqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    // The swapped call checks that a key and its prefix stay unequal whichever of them ends first.
    EXPECT_EQ(feature::KeyEqualsNoCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

}  // namespace

namespace {

// Keys and names read from the loaded bytes of a hand-laid file answer as the reader's own
// reads through the file's handle do: texts at odd offsets, texts cut by the file's end, texts
// that just fit and just do not, empty texts and offsets past the end, into fields of every size.
TEST(SectionAccess, KeysAndNamesFromTheLoadedBytesAsThroughTheHandle) {
  // The image is laid out by hand and not compiled, so the offsets are known exactly. The eight
  // zero bytes at the start give empty texts at offsets 0, 1 and 5.
  std::vector<uint8_t> image(8, 0);
  auto at = [&]() { return static_cast<DWORD>(image.size()); };
  auto narrow = [&](const std::string& text, bool terminated) {
    DWORD offset = at();
    image.insert(image.end(), text.begin(), text.end());
    if (terminated) image.push_back(0);
    return offset;
  };
  auto wide = [&](size_t units, bool terminated) {
    DWORD offset = at();
    for (size_t i = 0; i < units; ++i) {
      image.push_back(static_cast<uint8_t>('a' + i % 26));
      // Unit 3 has the low byte 'd', 0x64, and the high byte 0x30, which makes U+3064. A reader
      // that dropped or swapped the high byte would fail the last name check.
      image.push_back(i % 7 == 3 ? 0x30 : 0);  // some units beyond ASCII
    }
    if (terminated) image.insert(image.end(), {0, 0});
    return offset;
  };
  // This puts "Key" at offset 9. The narrow texts after it add up so that the first wide text
  // starts at 271, and the wide ones that follow stay odd, because they add an even number of
  // bytes.
  image.push_back('x');  // the texts below start at odd offsets
  std::vector<DWORD> offsets = {0, 1, 5};
  offsets.push_back(narrow("Key", true));
  offsets.push_back(narrow("", true));
  offsets.push_back(narrow(std::string(127, 'k'), true));
  offsets.push_back(narrow(std::string(128, 'k'), true));
  offsets.push_back(wide(1, true));
  offsets.push_back(wide(40, true));
  offsets.push_back(wide(289, true));
  offsets.push_back(wide(290, true));
  offsets.push_back(wide(0, true));
  // At this offset a narrow read finds a zero byte at once, while a wide read pairs that byte with
  // the 'y' added next.
  offsets.push_back(at() - 1);  // inside the terminator of the last text
  // A wide text with its last unit cut by the end, and a narrow one that the end terminates.
  image.push_back('y');
  offsets.push_back(wide(3, false));
  // After the three wide units come 'z' and "Tail", five bytes in all. A wide read therefore ends
  // on half a unit, which both ways of reading must treat alike.
  image.push_back('z');
  offsets.push_back(narrow("Tail", false));
  offsets.push_back(at());
  offsets.push_back(at() + 100);
  FilePtr file = OpenModel("section_access_texts.QDT", image);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(GetDriverDataBuffer(file.get()), nullptr);
  // The same file read through its handle: a copy of the reader object without its buffer.
  DriverDataFile handleOnly = *file;
  handleOnly.buffer = 0;
  ASSERT_EQ(GetDriverDataBuffer(&handleOnly), nullptr);
  for (DWORD offset : offsets) {
    // The sizes run from no room at all to 300, which is above both text limits, 128 bytes and 290
    // units. That separates a text cut by the field from one refused for its length.
    for (DWORD capacity : {0u, 1u, 2u, 4u, 32u, 128u, 300u}) {
      SCOPED_TRACE("offset " + std::to_string(offset) + ", capacity " + std::to_string(capacity));
      // The buffers have one element more than the largest capacity and start with the same
      // filler. Comparing them whole also shows whether the two paths leave different bytes
      // behind, on failure or past the terminator.
      CHAR key[301], keyThrough[301];
      std::memset(key, '#', sizeof key);
      std::memset(keyThrough, '#', sizeof keyThrough);
      EXPECT_EQ(feature::ReadKeyText(file.get(), offset, key, capacity),
                feature::ReadKeyText(&handleOnly, offset, keyThrough, capacity));
      EXPECT_EQ(std::memcmp(key, keyThrough, sizeof key), 0);
      WCHAR name[301], nameThrough[301];
      std::memset(name, 0x23, sizeof name);
      std::memset(nameThrough, 0x23, sizeof nameThrough);
      EXPECT_EQ(feature::ReadNameText(file.get(), offset, name, capacity),
                feature::ReadNameText(&handleOnly, offset, nameThrough, capacity));
      EXPECT_EQ(std::memcmp(name, nameThrough, sizeof name), 0);
    }
  }
  // And what they answer, for a few.
  CHAR key[32];
  EXPECT_TRUE(feature::ReadKeyText(file.get(), offsets[3], key, 32));
  EXPECT_STREQ(key, "Key");
  // 128 letters leave no room for a terminator within the limit, whereas the text of 127 just
  // fits.
  EXPECT_FALSE(feature::ReadKeyText(file.get(), offsets[6], key, 32));  // no terminator within 128 bytes
  EXPECT_TRUE(feature::ReadKeyText(file.get(), offsets.back(), key, 32));  // past the end: empty
  EXPECT_STREQ(key, "");
  WCHAR name[8];
  // This text has 40 units and the field 8. Cutting it to seven units and a terminator still
  // counts as success; only a terminator missing within the limit makes the read fail.
  EXPECT_TRUE(feature::ReadNameText(file.get(), offsets[8], name, 8));
  EXPECT_EQ(std::u16string(name), u"abc\u3064efg");
  EXPECT_FALSE(feature::ReadNameText(file.get(), offsets[10], name, 8));  // no terminator within 290 units
}

}  // namespace
