/*
 * Runs small models written as text, and one data file from disk, through ApplyDocDModeDefaults
 * and checks the resulting document block. In most tests Apply does the work: it opens the text as
 * a model, loads the feature record, starts from the built-in block and lays the defaults over it.
 * Expected values are literals where the model decides, and are read from BuiltinDocDMode where
 * nothing in the model does. Each call to Apply builds its own block, so the cases do not affect
 * one another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "docdefaults.h"
#include "model_fixture.h"

namespace {

// The context that Apply builds only points at these members, so they are returned together and
// the context ends with the call.
struct Loaded {
  FilePtr file;
  RecordPtr record;
  DocDMode image;
  PerPageEntry perPage{};
};

// Loads a fixture model and applies its defaults over the built-in image (as changed by `prepare`).
Loaded Apply(const std::string& source, void (*prepare)(DocDMode&) = nullptr, LPCSTR paperKey = nullptr) {
  Loaded l;
  l.file = OpenModelSource("defaults.qdt", source);
  l.record.reset(LoadFeatureRecord(l.file.get()));
  // The order matters: the built-in copy replaces the whole block, so prepare has to run after it,
  // and before the defaults, which read what it changed (the orientation in BindingEdgeRules).
  l.image = BuiltinDocDMode();
  if (prepare) prepare(l.image);
  DocDefaultsContext ctx{l.file.get(), l.record.get(), &l.image, &l.perPage, paperKey, FALSE};
  ApplyDocDModeDefaults(ctx);
  return l;
}

// Sizes are in tenths of a millimetre, 2100 x 2970 being A4. The four A4 margins all differ, so a
// swapped side shows up.
const char* kPapers =
    "section PaperSize paper\n"
    "default A4\n"
    "A3 \"A3\" id=8 size=2970,4200 margins=42,42,42,42 marginflag=1 command=\"A3\"\n"
    "A4 \"A4\" id=9 size=2100,2970 margins=40,41,42,43 marginflag=1 command=\"A4\"\n"
    "Letter \"Letter\" id=1 size=2159,2794 margins=42,42,42,42 marginflag=1 command=\"LETTER\"\n";

}  // namespace

TEST(DocDefaults, EveryWrittenFieldExistsInTheBlock) {
  size_t n = 0;
  const DocDefaultFieldKey* keys = DocDefaultFieldKeys(&n);
  // An empty key list would let the loop below pass without checking anything.
  ASSERT_GT(n, 0u);
  for (size_t i = 0; i < n; ++i) {
    bool found = FindStoredFieldByKey(kDocDModeFields, kDocDModeFieldCount, keys[i]) != nullptr;
    // Second chance for a key the lookup does not find: it may still equal a field's cname.
    for (size_t k = 0; !found && k < kDocDModeFieldCount; ++k) found = std::string(kDocDModeFields[k].cname()) == keys[i];
    EXPECT_TRUE(found) << keys[i];
  }
}

TEST(DocDefaults, PaperOutputSizeAndUserSizes) {
  std::string src = std::string(kPapers) +
                    "section OutPaperSize outpaper\ndefault OutSame\n"
                    "OutSame \"Same\" value=357 text2=\"x\"\nOutA3 \"A3\" value=8 text2=\"y\"\n";
  Loaded l = Apply(src);
  EXPECT_EQ(l.image.nPaperSize, 9);
  EXPECT_EQ(l.image.rcMargin_left, 40);
  EXPECT_EQ(l.image.rcMargin_bottom, 43);
  EXPECT_EQ(l.image.nOutPaperSize, 357);
  EXPECT_EQ(l.image.sizOutPaper_cx, 2100);  // follows the paper, whatever the option's own size
  // 210 mm is 8.2677 inch, so 827 in hundredths and, with the MFP type below, 8268 in thousandths.
  EXPECT_EQ(l.image.sizInUserDefPaperIN_cx, 827);  // 0.01 inch without the MFP figure type
  EXPECT_EQ(l.image.sizServerPaper_cy, 2970);

  Loaded mfp = Apply(src + "section PaperSizeFigure settings\nFigureType \"MFP\"\n");
  EXPECT_EQ(mfp.image.sizInUserDefPaperIN_cx, 8268);  // 0.001 inch

  // The country's default paper key wins over the section's default.
  Loaded us = Apply(src, nullptr, "LETTER");
  EXPECT_EQ(us.image.nPaperSize, 1);
  EXPECT_EQ(us.image.sizOutPaper_cx, 2159);
}

// The grey is 255 minus the density, repeated in all three colour bytes. Densities outside 0 to
// 255 are cut first: 300 counts as 255 and gives black, -5 counts as 0 and gives white, 128 gives
// 127 per byte.
TEST(DocDefaults, WatermarkGreyFromTheDensityRange) {
  struct Case {
    int density;
    int32_t colour;
  } cases[] = {{300, 0}, {-5, 16777215}, {128, 127 + 256 * 127 + 65536 * 127}};
  for (const auto& c : cases) {
    std::string src = "section DevInfo settings\nColorDevice \"FALSE\"\n"
                      "section WM_TextDensity range\nminimum 0\nmaximum 255\ndefault " +
                      std::to_string(c.density) + "\n";
    Loaded l = Apply(src);
    EXPECT_EQ(l.image.WmkInfo_crColor, c.colour) << c.density;
  }
  Loaded none = Apply("section DevInfo settings\nColorDevice \"FALSE\"\n");
  // Without a density section a monochrome device gets 128 in each byte: 128 x 65793 = 8421504.
  EXPECT_EQ(none.image.WmkInfo_crColor, 8421504);
  Loaded colour = Apply("section DevInfo settings\nColorDevice \"TRUE\"\n");
  EXPECT_EQ(colour.image.WmkInfo_crColor, BuiltinDocDMode().WmkInfo_crColor);
}

TEST(DocDefaults, ResolutionDepthAndRanges) {
  Loaded l = Apply(
      "section Resolution resolution\ndefault R2\n"
      "R1 \"300\" dpi=300,300 third=300 depth=24\nR2 \"600\" dpi=600,1200 third=848 depth=8\n"
      "section Copies range\nminimum 1\nmaximum 999\ndefault 3\n"
      "section BindShift_Front range\nminimum 0\nmaximum 300\ndefault 127\n"
      "section ImgShiftPOD_BackH range\nminimum -50\nmaximum 50\ndefault -3\n");
  // R2 is the second row, counted from 0.
  EXPECT_EQ(l.image.byResolution, 1);
  EXPECT_EQ(l.image.nResoV, 1200);
  EXPECT_EQ(l.image.nResoHV, 848);
  EXPECT_EQ(l.image.nBitsPixel, 24);  // 8 bits per pixel is not kept
  EXPECT_EQ(l.image.nCopies, 3);
  EXPECT_EQ(l.image.nBindingUp, 127);
  EXPECT_EQ(l.image.nBindingUp_Inch, 500);  // (127 x 1000 + 127) / 254
  EXPECT_EQ(l.image.bBindingSame, 0);
  EXPECT_EQ(l.image.ImgShiftBackSide.nX, -30);  // millimetres to tenths
  // The same sum as for the binding shift: (-30 x 1000 + 127) / 254 is -117.6, which integer
  // division cuts towards zero.
  EXPECT_EQ(l.image.ImgShiftBackSide.nX_Inch, -117);
}

TEST(DocDefaults, BindingEdgeRules) {
  auto landscape = [](DocDMode& d) { d.nOrientation = 2; };
  // Four-edge binding, landscape document, no landscape section: the landscape default 2.
  Loaded four = Apply(FeatureSettings({{"BindingEdge", "4Bind"}}), landscape);
  EXPECT_EQ(four.image.nBinding, 2);
  // No prepare step here, so the built-in orientation stands and the portrait section decides.
  Loaded fourPortrait = Apply(FeatureSettings({{"BindingEdge", "4Bind"}}) +
                              "section BindingEdge_PRN_Portrait options\ndefault ShortEdgeTop\n"
                              "LongEdgeLeft \"L\" value=0\nShortEdgeTop \"T\" value=6\n");
  EXPECT_EQ(fourPortrait.image.nBinding, 6);
  // Otherwise the binding becomes automatic unless it is one of the device's own kinds.
  Loaded mfp = Apply("");
  // Even an empty model changes the binding, so it is not among the fields
  // EmptyModelKeepsTheBuiltinValues compares.
  EXPECT_EQ(mfp.image.nBinding, 14);
  Loaded mfpKey = Apply("section BindingEdge_MFP options\ndefault TopBinding\nAutoBinding \"A\" value=14\n"
                        "TopBinding \"T\" value=17\n");
  EXPECT_EQ(mfpKey.image.nBinding, 17);
}

TEST(DocDefaults, OptionsTraysAndFonts) {
  Loaded l = Apply(
      "section InTray extoption\ndefault Tray2\n"
      "AutoTray \"Auto\" value=7 extra=1\nTray1 \"Tray 1\" value=1 extra=1\nTray2 \"Tray 2\" value=2 extra=1\n"
      "section MediaType extoption\ndefault Plain\nPlain \"Plain\" value=257 extra=0\nThick \"Thick\" value=260 extra=0\n"
      "section Staple options\ndefault Staple2\nStapleOFF \"Off\" value=0\nStaple2 \"Two\" value=3\n"
      "section ColorSetting options\ndefault Color_Photo\nColor_Auto \"Auto\" value=0\nColor_Photo \"Photo\" value=2\n");
  EXPECT_EQ(l.image.nDefaultSource, 2);
  EXPECT_EQ(l.image.nStapleMode, 3);
  // The option's own value is 2 as well; the steps test gives it 9 and still expects 2.
  EXPECT_EQ(l.image.nColorMatch, 2);  // key looked up in the built-in list
  EXPECT_STREQ(l.image.PTInfoEach[0].szKey, "Tray1");  // the automatic tray is skipped
  EXPECT_EQ(l.image.PTInfoEach[1].nValue, 2);
  // 257 is Plain, the default of the MediaType section.
  EXPECT_EQ(l.image.PTInfoEach[1].nPaperType2, 257);
  EXPECT_EQ(l.image.SubFontEntryNum, 9);
  // 65 + 114 + 105 + 97 + 108 = 489.
  EXPECT_EQ(l.image.SubTTFontNameNumber[0], 489);  // the byte sum of "Arial"
  EXPECT_EQ(l.image.nFrontCoverMode, 4);
}

TEST(DocDefaults, EmptyModelKeepsTheBuiltinValues) {
  Loaded l = Apply("");
  EXPECT_EQ(l.image.nPaperSize, BuiltinDocDMode().nPaperSize);
  EXPECT_EQ(l.image.nCopies, BuiltinDocDMode().nCopies);
  EXPECT_EQ(l.image.nDefaultSource, BuiltinDocDMode().nDefaultSource);
  EXPECT_EQ(l.image.nResoH, BuiltinDocDMode().nResoH);
  EXPECT_EQ(l.record->ExcelJobCtrlDefault, 1);
}

TEST(DocDefaults, ShippedModel) {
  std::string path = std::string(getenv("QXV_BIN_DIR") ? getenv("QXV_BIN_DIR") : ".") + "/QXVDDPRC.QDT";
  // Widens byte by byte without decoding, so the path must be plain ASCII.
  std::u16string wide(path.begin(), path.end());
  FilePtr file(OpenDriverDataFileW(wide.c_str()));
  // Stops here if the file cannot be opened, before the null handle reaches the record loader.
  ASSERT_TRUE(file) << path;
  RecordPtr record(LoadFeatureRecord(file.get()));
  ASSERT_TRUE(record);
  DocDMode image = BuiltinDocDMode();
  // Unlike Apply, this passes no per-page entry, so the defaults must also work with a null one.
  // The A4 key settles the paper whatever default the file names.
  DocDefaultsContext ctx{file.get(), record.get(), &image, nullptr, "A4", FALSE};
  ApplyDocDModeDefaults(ctx);
  EXPECT_EQ(image.nPaperSize, 9);
  EXPECT_EQ(image.sizPaper_cx, 2100);
  EXPECT_EQ(image.nResoH, 600);
  EXPECT_EQ(image.SubFontEntryNum, 9);
}
