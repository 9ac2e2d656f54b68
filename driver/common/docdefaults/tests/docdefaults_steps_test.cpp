// The document defaults step by step: each row names a data-file section, the block field it
// decides and the value a model with that section gives; the same model without the section
// leaves the built-in value. The byte sums of the font substitution table are settled once for
// the built-in image and the loaded defaults alike.
#include <gtest/gtest.h>

#include <string>

#include "docdefaults.h"
#include "model_fixture.h"

namespace {

const StoredField* Field(const char* name) {
  if (const StoredField* f = FindStoredFieldByKey(kDocDModeFields, kDocDModeFieldCount, name)) return f;
  for (size_t k = 0; k < kDocDModeFieldCount; ++k)
    if (std::string(kDocDModeFields[k].cname()) == name) return &kDocDModeFields[k];
  return nullptr;
}

int64_t Load(const std::string& source, const StoredField& field) {
  FilePtr file = OpenModelSource("steps.qdt", source);
  RecordPtr record(LoadFeatureRecord(file.get()));
  DocDMode image = BuiltinDocDMode();
  PerPageEntry perPage{};
  DocDefaultsContext ctx{file.get(), record.get(), &image, &perPage, nullptr, FALSE};
  ApplyDocDModeDefaults(ctx);
  return ReadStoredInt(&image, field);
}

std::string Options(const char* name, const char* defaultKey, const std::string& rows) {
  return std::string("section ") + name + " options\ndefault " + defaultKey + "\n" + rows;
}
std::string Range(const char* name, int lo, int hi, int def) {
  return std::string("section ") + name + " range\nminimum " + std::to_string(lo) + "\nmaximum " +
         std::to_string(hi) + "\ndefault " + std::to_string(def) + "\n";
}

struct Step {
  int step;
  const char* field;
  std::string section;  // the source of the one section the row is about
  int64_t value;        // the field with the section
};

}  // namespace

TEST(DocDefaultsSteps, EachSectionDecidesItsFieldAndItsAbsenceKeepsTheBuiltinValue) {
  const std::string papers =
      "section PaperSize paper\ndefault Letter\n"
      "A4 \"A4\" id=9 size=2100,2970 margins=40,41,42,43 marginflag=1 command=\"A4\"\n"
      "Letter \"Letter\" id=1 size=2159,2794 margins=42,42,42,42 marginflag=1 command=\"LETTER\"\n";
  const std::string onOff = "Off \"Off\" value=0\nOn \"On\" value=1\n";
  const Step steps[] = {
      {1, "nPaperSize", papers, 1},
      {1, "sizPaper.cx", papers, 2159},
      {2, "nOutPaperSize",
       "section OutPaperSize outpaper\ndefault OutA3\nOutSame \"Same\" value=357 text2=\"x\"\n"
       "OutA3 \"A3\" value=8 text2=\"y\"\n",
       8},
      {3, "nMediaType",
       "section MediaType extoption\ndefault Thick\nPlain \"Plain\" value=257 extra=0\n"
       "Thick \"Thick\" value=260 extra=0\n",
       260},
      {4, "nDefaultSource",
       "section InTray extoption\ndefault Tray2\nTray1 \"Tray 1\" value=1 extra=1\nTray2 \"Tray 2\" value=2 extra=1\n", 2},
      {4, "nCopies", Range("Copies", 1, 999, 5), 5},
      {4, "nScale", Range("Zoom", 25, 400, 80), 80},
      {4, "bCollate", Options("Collate", "On", onOff), 1},
      {6, "nStapleMode", Options("Staple", "Two", "None \"None\" value=0\nTwo \"Two\" value=3\n"), 3},
      {6, "nPunchNum", Options("HolePunch", "Four", "None \"None\" value=0\nFour \"Four\" value=4\n"), 4},
      {6, "nFoldingMode", Options("Folding", "Z", "None \"None\" value=0\nZ \"Z\" value=5\n"), 5},
      {6, "nLayoutMode", Options("Combination", "On", onOff), 1},
      {6, "nOutBin", Options("OutputTray", "Top", "Top \"Top\" value=261\nSide \"Side\" value=262\n"), 261},
      {6, "nOutputMode", Options("OutputOrder", "On", onOff), 1},
      {8, "nBindingUp", Range("BindShift_Front", 0, 300, 12), 12},
      {8, "nBindingUp_Inch", Range("BindShift_Front", 0, 300, 12), (12 * 1000 + 127) / 254},
      {9, "nDuplex", Options("DoubleSides", "Duplex", "Simplex \"1\" value=1\nDuplex \"2\" value=2\n"), 2},
      {10, "ImgShiftFronSide.nX", Range("ImgShiftPOD_FrontH", -20, 20, 3), 30},
      {11, "nPageLoopNum", Range("DivideFinish", 1, 99, 4), 4},
      {11, "nOHPMode", Options("OHP_Interleave", "Off", onOff), 0},
      {14, "nNumberingStartNum", Range("NME_StartNumber", 1, 9999, 7), 7},
      {15, "nColorMode", Options("SelectColor", "Gray", "Auto \"Auto\" value=0\nGray \"Gray\" value=2\n"), 2},
      {15, "nColorMatch", Options("ColorSetting", "Color_Photo", "Color_Auto \"Auto\" value=0\nColor_Photo \"P\" value=9\n"),
       2},  // the key looked up in the built-in list, not the option's own value
      {16, "nResoH",
       "section Resolution resolution\ndefault R1200\nR600 \"600\" dpi=600,600 third=600 depth=24\n"
       "R1200 \"1200\" dpi=1200,1200 third=1200 depth=8\n",
       1200},
      {16, "nBitsPixel",
       "section Resolution resolution\ndefault R1200\nR600 \"600\" dpi=600,600 third=600 depth=1\n"
       "R1200 \"1200\" dpi=1200,1200 third=1200 depth=1\n",
       1},
      {17, "nSimProfileMode", Options("SimulationProf", "Toyo", "None \"None\" value=0\nToyo \"Toyo\" value=4\n"), 4},
      {20, "nMonoDensity", Range("Dnst_Density", -3, 3, 2), 2},
      {22, "bRectOutMode", Options("RectOutMode", "Off", onOff), 0},
      {22, "nChkBlankRatio", Options("ChkBlankRatio_op", "Half", "Half \"50\" value=50\nMost \"75\" value=75\n"), 50},
      {29, "nCM_CornerLength", Range("CM_CornerLength", 0, 50, 15), 15},
      {30, "nFeedDirection", Options("FeedDirection", "Long", "Short \"S\" value=0\nLong \"L\" value=1\n"), 1},
      {31, "nTabPaperEjection", Options("TabPaperEjection", "On", onOff), 1},
      {31, "bHDDSave", Options("HDDSave", "On", onOff), 1},
      {31, "bPopupDocNameDlg", Options("PopupDocNameDlg", "On", onOff), 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << s.step << ": " << s.field);
    const StoredField* field = Field(s.field);
    ASSERT_NE(field, nullptr);
    const int64_t builtin = ReadStoredInt(&BuiltinDocDMode(), *field);
    ASSERT_NE(s.value, builtin) << "the row must move the field off its built-in value";
    EXPECT_EQ(Load(s.section, *field), s.value);
    EXPECT_EQ(Load("", *field), builtin);
    // A section of the same kind under another name decides nothing.
    std::string renamed = s.section;
    renamed.replace(renamed.find("section ") + 8, 0, "Other");
    EXPECT_EQ(Load(renamed, *field), builtin);
  }
}

TEST(DocDefaultsSteps, FontNumbersAreTheByteSumsOfTheFaceNames) {
  // The nine face names' numbers: the sum of each name's 32 bytes (the last four names are held
  // in code page 932). The built-in image and the defaults written at attach carry the same set.
  const int32_t sums[9] = {489, 1059, 1385, 630, 938, 1383, 1624, 1169, 1410};
  FilePtr file = OpenModelSource("fonts.qdt", "");
  RecordPtr record(LoadFeatureRecord(file.get()));
  DocDMode image = BuiltinDocDMode();
  // The load rewrites the table whatever the image held before.
  image.SubTTFontNameNumber[1] = 1;
  image.SubFontEntryNum = 3;
  PerPageEntry perPage{};
  DocDefaultsContext ctx{file.get(), record.get(), &image, &perPage, nullptr, FALSE};
  ApplyDocDModeDefaults(ctx);
  for (int i = 0; i < 27; ++i) {
    int32_t sum = 0;
    for (int b = 0; b < 32; ++b) sum += static_cast<unsigned char>(BuiltinDocDMode().SubTTFontName[i][b]);
    EXPECT_EQ(sum, i < 9 ? sums[i] : 0) << i;
    EXPECT_EQ(int32_t{BuiltinDocDMode().SubTTFontNameNumber[i]}, i < 9 ? sums[i] : 0) << i;
    EXPECT_EQ(int32_t{image.SubTTFontNameNumber[i]}, i < 9 ? sums[i] : 0) << i;
  }
  EXPECT_EQ(int{image.SubFontEntryNum}, 9);
}
