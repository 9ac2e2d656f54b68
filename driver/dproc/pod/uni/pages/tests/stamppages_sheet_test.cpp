// The Stamp/Composition and Quality pages and their dialogs on the sheet of a printer of the
// shipped model, driven by qxvui scripts: what the user clicks, what the pages show and what the
// DEVMODE the sheet or the dialog leaves holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sheetscripts.h"

namespace {

TEST(StampPagesSheet, WatermarkCropMarksResolutionAndGlossyReachTheDevmodeAndThePictures) {
  InstallDemoPrinter();
  const std::string dir = QxvRootDir() + "/stamp";
  ToolRun r = RunSheet("stamp.txt",
                       "sheet\n"
                       "  page 204\n"
                       "  click 1208\n"
                       "  click 2632\n"
                       "  click 2633\n"
                       "  page 205\n"
                       "  choosetext 1013 1200 dpi\n"
                       "  click 1298\n"
                       "  press ok\n"
                       "dialog 225\n"
                       "  choosetext 2635 Crop Mark Position Corner Center\n"
                       "  ok\n",
                       dir);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 204 \"Stamp/Composition\"\ndialog 225 \"Crop Marks\"\ndialog 205 \"Quality\"\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  for (const char* change : {"bWmk: 0 -> 1\n", "bCropMark: 0 -> 1\n", "nCM_Position: 1 -> 3\n", "nResoH: 600 -> 1200\n",
                             "nResoV: 600 -> 1200\n", "bGlossyMode: 0 -> 1\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << r.out;
  for (const char* name : {"page-204.png", "page-205.png", "dialog-225.png"}) {
    ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + dir + "/" + name + " 2>&1");
    EXPECT_EQ(m.code, 0) << name << ": " << m.out;
  }
}

TEST(StampPagesSheet, WithoutFormsTheOverlayListStaysEnabledAndTheOverlayCheckGrey) {
  InstallDemoPrinter();
  ToolRun r = RunSheet("forms.txt",
                       "sheet\n"
                       "  page 204\n"
                       "  state 1326\n"
                       "  state 1205\n"
                       "  press cancel\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1326), "items 0 selected -1 enabled")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1205), "unchecked disabled")) << r.out;
}

TEST(StampPagesSheet, CopyGuardTwoWithAShortPasswordAsksForItAndCancelKeepsTheOldOption) {
  InstallDemoPrinter();
  // The shipped model's password rule wants four to eight digits; no password is stored, so
  // choosing password copy opens the copy-guard dialog, where the user chooses it again and types
  // one. This printer was installed without the driver's key file: the password cannot be
  // enciphered, so OK is refused with the rule's message and nothing is stored; Cancel keeps the
  // old option.
  ToolRun r = RunSheet("guard.txt",
                       "messagebox 1\n"
                       "sheet\n"
                       "  page 204\n"
                       "  click 1164\n"
                       "  choose 3175 1\n"
                       "  state 3175\n"
                       "  press ok\n"
                       "dialog 215\n"
                       "  choose 3175 1\n"
                       "  type 3174 1234\n"
                       "  ok\n"
                       "  state 3174\n"
                       "  cancel\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 215 \"Copy Guard\"")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3174), "\"1234\" enabled")) << r.out;  // still open after the refusal
  EXPECT_TRUE(Has(r.out, "messagebox \"Warning\"")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3175), "selected 0 enabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "bCopyProtect: 0 -> 1\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "nCSE_CopyProtectOp")) << r.out;
  EXPECT_FALSE(Has(r.out, "byCopyPassword")) << r.out;
}

TEST(StampPagesSheet, TheOutlineButtonTakesThePlaceOfSmoothingAndThinning) {
  InstallDemoPrinter();
  ToolRun r = RunSheet("outline.txt",
                       "sheet\n"
                       "  page 205\n"
                       "  state\n"
                       "  press cancel\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(Has(ControlLine(r.out, 3341), "hidden")) << r.out;
  for (int id : {2344, 2343, 2345, 2352, 2351, 2353, 3284, 3285})
    EXPECT_TRUE(Has(ControlLine(r.out, id), "hidden")) << id << "\n" << r.out;
}

TEST(StampDialogs, FontSettingsOkStoresTheDownloadModeAndTheSubstitutionSwitch) {
  InstallDemoPrinter();
  ToolRun ok = RunDialog(121,
                         "dialog 121\n"
                         "  choose 1491 1\n"
                         "  click 1492\n"
                         "  ok\n");
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_TRUE(Has(ok.out, "nFontDownLoad: 0 -> 1\n")) << ok.out;
  EXPECT_TRUE(Has(ok.out, "nTTFont: 0 -> 1\n")) << ok.out;
}

TEST(StampDialogs, TheNumberingStartKeepsToOneToNineThousandNineHundredNinetyNine) {
  InstallDemoPrinter();
  // A fifth digit does not go in; 0 is refused at OK and the dialog stays open.
  ToolRun five = RunDialog(193,
                           "dialog 193\n"
                           "  type 1714 10000\n"
                           "  ok\n");
  EXPECT_EQ(five.code, 0) << five.out;
  EXPECT_TRUE(Has(five.out, "nNumberingStartNum: 1 -> 1000\n")) << five.out;

  ToolRun zero = RunDialog(193,
                           "messagebox 1\n"
                           "dialog 193\n"
                           "  type 1714 0\n"
                           "  ok\n"
                           "  state 1714\n"
                           "  cancel\n");
  EXPECT_EQ(zero.code, 0) << zero.out;
  EXPECT_TRUE(Has(zero.out, "from 1 to 9999")) << zero.out;
  EXPECT_TRUE(Has(zero.out, "result IDCANCEL\n")) << zero.out;
  EXPECT_FALSE(Has(zero.out, "nNumberingStartNum")) << zero.out;
}

}  // namespace
