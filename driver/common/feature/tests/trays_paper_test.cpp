// The input-tray table against "ALL_InTray" overrides, the tray-key and cover-tray lists, the
// paper-size list and the model information.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "inputtrays.h"
#include "model_fixture.h"

namespace {

TEST(InputTrays, BuiltinTableHasTheNineteenSources) {
  // Starts from a known state, since an earlier test may have left overrides in the shared table.
  RestoreBuiltinInputTrays();
  // Paper source and tray number are separate numberings. PITray1 to PITray5 run from source 1001
  // to 1005 and from tray 9 to 13, but InTray9 has source 265 and tray 15, not 9. An empty
  // coverTray means that the source has no key in that list.
  const struct {
    const char* key;
    WORD source;
    SHORT tray;
    const char* coverTray;
  } expected[] = {
      {"InTrayAuto", 7, 0, ""},          {"SAMEASBODY", 32767, 0, ""},
      {"InTray1", 257, 1, "Cover_Tray_1"}, {"InTray8", 264, 8, "Cover_Tray_8"},
      {"InTray9", 265, 15, "Cover_Tray_9"}, {"PITray1", 1001, 9, "Cover_Tray_PI1"},
      {"PITray5", 1005, 13, "Cover_Tray_PI5"}, {"InTrayManual", 4, 16, "Cover_Tray_Manual"},
      {"InTrayLCT", 1000, 0, ""},        {"PBTray", 1100, 14, "Cover_Tray_PB"},
  };
  const InputTrayRow* table = InputTrayTable();
  // A paper source of 0 marks the end row, so no real tray may use 0. The walk counts the rows
  // before it.
  DWORD rows = 0;
  while (table[rows].paperSource != 0) ++rows;
  EXPECT_EQ(rows, static_cast<DWORD>(INPUT_TRAY_COUNT));
  for (const auto& e : expected) {
    const InputTrayRow* row = FindTrayByPaperSource(e.source);
    ASSERT_NE(row, nullptr) << e.key;
    EXPECT_STREQ(row->trayKey, e.key);
    EXPECT_EQ(row->trayNumber, e.tray) << e.key;
    EXPECT_STREQ(row->listKeys[TRAY_LIST_COVER_TRAY], e.coverTray) << e.key;
  }
  // Tray 9 is offered for neither separator pages nor interleaving; the LCT has no separator key.
  EXPECT_STREQ(FindTrayByPaperSource(265)->listKeys[TRAY_LIST_SEPARATOR], "");
  EXPECT_STREQ(FindTrayByPaperSource(265)->listKeys[TRAY_LIST_INTERLEAVE], "");
  EXPECT_STREQ(FindTrayByPaperSource(1000)->listKeys[TRAY_LIST_INTERLEAVE], "OHPInt_LCT");
}

TEST(InputTrays, AllInTrayOverridesOnlyTheTraysItLists) {
  // The input mixes a key in lower case, a key that no tray has and a value too large for 16 bits,
  // so one load covers all three cases.
  FilePtr file = OpenModelSource("trays.qdt",
                                 "section ALL_InTray extoption\n"
                                 "intray3 \"Tray 3\" value=300 text=\"TRAY-THREE\"\n"
                                 "NoSuchTray \"?\" value=999 text=\"X\"\n"
                                 "InTrayManual \"Bypass\" value=70004 text=\"BYPASS\"\n");
  ASSERT_TRUE(file);
  LoadAllInTrays(file.get());
  const InputTrayRow* table = InputTrayTable();
  // Index 4 is InTray3: the automatic source and SAMEASBODY take the first two rows, so InTray1 is
  // at index 2. The lower-case "intray3" still found it.
  EXPECT_EQ(table[4].paperSource, 300);
  EXPECT_STREQ(table[4].text, "TRAY-THREE");
  EXPECT_EQ(table[3].paperSource, 258);          // untouched
  EXPECT_EQ(FindTrayByPaperSource(999), nullptr);  // unknown key ignored
  // 70004 - 65536 = 4468, so the manual tray is now found under 4468 and no longer under 4.
  EXPECT_EQ(table[16].paperSource, 70004 & 0xFFFF);  // the low 16 bits
  EXPECT_STREQ(table[16].text, "BYPASS");
  RestoreBuiltinInputTrays();
}

TEST(InputTrays, TrayKeyListsTakeTheOverriddenPaperSources) {
  // The lists store paper sources taken from the tray table, so the "ALL_InTray" overrides have to
  // be applied before the lists are resolved.
  RecordPtr r = LoadModel(
      "section ALL_InTray extoption\nInTray2 \"Tray 2\" value=602 text=\"T2\"\n"
      "section FCoverTray options\nFCover_Tray2 \"Tray 2\"\nFCover_Manual \"Bypass\"\nFCover_Tray99 \"?\"\n"
      "section PIBackCover options\npibtray3 \"PI 3\"\n");
  ASSERT_TRUE(r);
  // FCover_Tray2 leads to InTray2, whose source is now 602 instead of the built-in 258. The manual
  // tray was not overridden and keeps 4.
  EXPECT_EQ(r->FCoverTrayList[0].head.value, 602);
  EXPECT_EQ(r->FCoverTrayList[1].head.value, 4);
  // An unknown key keeps its row, with value 0, so the rows after it do not move up.
  EXPECT_EQ(r->FCoverTrayList[2].head.value, 0);
  EXPECT_EQ(r->PIBackCoverList[0].head.value, 1003);
  LONG source = 0;
  // The cover-tray list stores tray numbers, not paper sources, so this lookup refuses it even
  // though the key itself exists.
  EXPECT_FALSE(FindTrayIdByListKey("PBCoverTray", "Cover_Tray_PB", &source));  // not a tray-key list
  EXPECT_TRUE(FindTrayIdByListKey("separatepagetray", "SPage_Auto", &source));
  // The separator's automatic choice gives 32767, the source of SAMEASBODY, and not the 7 of
  // InTrayAuto. The section name was matched without regard to case.
  EXPECT_EQ(source, 32767);
  RestoreBuiltinInputTrays();
}

TEST(InputTrays, CoverTrayListResolvesKeysToTrayNumbers) {
  RecordPtr r = LoadModel(
      "section ALL_InTray extoption\nPBTray \"PB\" value=1100 text=\"PBTRAY\"\n"
      "section PBCoverTray options\nCover_Tray_PB \"Binder\"\ncover_tray_9 \"Tray 9\"\nOther \"?\"\n");
  // A section that is present but has no options, to tell an empty list from a null one.
  RecordPtr empty = LoadModel("section PBCoverTray options\n");
  ASSERT_TRUE(r && empty);
  const OptionRowS272* rows = r->PBCoverTrayList;
  // The row joins two sources: the number 14 and the text "PBTRAY" come from the tray table, while
  // the name "Binder" comes from the list's own option.
  EXPECT_EQ(rows[0].head.value, 14);
  EXPECT_STREQ(rows[0].text, "PBTRAY");
  EXPECT_EQ(Narrow(rows[0].name), "Binder");
  // Tray 9 resolves to its tray number 15, and the lower-case key is accepted.
  EXPECT_EQ(rows[1].head.value, 15);
  EXPECT_EQ(rows[2].head.value, 0);
  EXPECT_STREQ(rows[2].text, "");
  // An unresolved key is not dropped. It stays as a row with value 0, no text and the warning
  // icon.
  EXPECT_EQ(rows[2].head.iconId, OPTION_ICON_WARNING);
  EXPECT_EQ(rows[3].head.key[0], 0);
  // The list of an empty section is allocated and holds just the end row, so a loop over it stops
  // at once.
  ASSERT_NE(empty->PBCoverTrayList, nullptr);
  EXPECT_EQ(empty->PBCoverTrayList[0].head.key[0], 0);
  RestoreBuiltinInputTrays();
}

TEST(PaperSizeList, RowsSplitCommandNamesAndCheckTheirLinks) {
  // The three papers differ on purpose: Ledger has all its parts, A5 lacks the margin flag and has
  // a half-size code of 0, and the custom size carries limits and metrics.
  RecordPtr r = LoadModel(
      "section PaperSize paper\n"
      "Ledger \"Ledger\" id=4 size=2794,4318 margins=40,41,42,43 marginflag=1 command=\"LEDGER,TABLOID\" "
      "text2=\"11 x 17\" halfkey=Letter half=1,2159,2794 halfcommand=\"LETTER,LTR\" countries=1,52\n"
      "A5 \"A5\" id=11 size=1480,2100 margins=9,9,9,9 command=\"A5\" halfkey=A6 half=0,1050,1480 "
      "halfcommand=\"A6\"\n"
      "userpaper \"Custom\" id=256 size=900,1390 max=3300,4870 margins=42,43,44,45 marginflag=1 "
      "metricsflag=1 metrics=5,6,7\n");
  ASSERT_TRUE(r);
  const PaperSizeRow* p = r->PaperSizeList;
  EXPECT_EQ(p[0].head.value, 4);
  // The command text is split at its comma into two names. The half-size command is split too, but
  // its unsplit text is also kept.
  EXPECT_STREQ(p[0].commandName, "LEDGER");
  EXPECT_STREQ(p[0].commandName2, "TABLOID");
  EXPECT_STREQ(p[0].halfSizeCommandName, "LETTER,LTR");
  EXPECT_STREQ(p[0].halfSizeCommandName1, "LETTER");
  EXPECT_STREQ(p[0].halfSizeCommandName2, "LTR");
  // The first number of "half" is the code that makes the half size valid: 1 here, 0 for A5 below.
  EXPECT_EQ(p[0].halfSizeValid, 1);
  // Margins are stored in file order, with the right margin third and the bottom one fourth:
  // 40,41,42,43 gives a bottom of 43.
  EXPECT_EQ(p[0].marginBottom, 43);
  EXPECT_EQ(p[0].countryCodes[1], 52);
  EXPECT_EQ(Narrow(p[0].text2Again), "11 x 17");
  EXPECT_STREQ(p[1].commandName, "A5");
  // Without a comma the one name fills both fields, so the second is not left empty.
  EXPECT_STREQ(p[1].commandName2, "A5");
  EXPECT_EQ(p[1].halfSizeValid, 0);  // a half-size key without its code
  EXPECT_EQ(p[1].marginLeft, 0);     // margins without their flag
  EXPECT_EQ(p[3].head.key[0], 0);
  // The end row carries its row size too, although its key is empty.
  EXPECT_EQ(p[3].head.rowSize, 1684);
  // The lower-case "userpaper" entry still sets the custom-size limits.
  EXPECT_EQ(r->UserPaperMinWidth, 900);
  EXPECT_EQ(r->UserPaperMaxWidth, 3300);
  EXPECT_EQ(r->UserPaperMinLength, 1390);
  EXPECT_EQ(r->UserPaperMaxLength, 4870);
  EXPECT_EQ(r->UserPaperMarginRight, 44);
  EXPECT_EQ(r->UserPaperMetrics[2], 7);
}

TEST(ModelInformation, DevInfoValuesAndFigureType) {
  RecordPtr r = LoadModel(
      "section DevInfo settings\n"
      "PrintRatePPM \"  65\"\nPrintRate \"60\"\nPrintRateUnit \"lpm\"\nPrintableWidth \"3200\"\n"
      "Staple \"true\"\nColorDevice \"FALSE\"\nPDLType \"3.0\"\nMachineEncryption \"DES\"\n"
      "section PaperSizeFigure settings\nFigureType \"mfp\"\n");
  RecordPtr defaults = LoadModel("section DevInfo settings\nPrintRateUnit \"ppm\"\n");
  ASSERT_TRUE(r && defaults);
  // Blanks in front of the number are skipped.
  EXPECT_EQ(r->PrintRatePPM, 65);
  EXPECT_EQ(r->PrintRate, 60);
  EXPECT_EQ(r->PrintRateUnit, PRINT_RATE_UNIT_LPM);
  EXPECT_EQ(r->PrintableWidth, 3200);
  // Truth values are read in either case: "true" gives 1 and "FALSE" gives 0.
  EXPECT_EQ(r->DevStaple, 1);
  EXPECT_EQ(r->ColorDevice, 0);
  // The version text is split at the dot into two numbers, so "3.0" gives 3 and 0.
  EXPECT_EQ(r->PdlVersionMajor, 3);
  EXPECT_EQ(r->PdlVersionMinor, 0);
  EXPECT_EQ(r->MachineEncryption, 2);
  EXPECT_EQ(r->ColorKind, 0);  // "dmColor" absent
  EXPECT_EQ(r->MfpFigure, 1);
  EXPECT_EQ(defaults->PrintRateUnit, PRINT_RATE_UNIT_PPM);
  // Without a "PaperSizeFigure" section the figure flag stays 0.
  EXPECT_EQ(defaults->MfpFigure, 0);
}

TEST(ModelInformation, MachineListAndPrintableWidthOfAMachine) {
  RecordPtr r = LoadModel(
      "section DevInfo settings\nPrintableWidth \"3000\"\n"
      "section MachineInfo machines\n"
      "machine MachineA\n  PrintableWidth \"3150\"\n  VXLKVersion \"2.1\"\n"
      "machine MachineB\n");
  ASSERT_TRUE(r);
  // Two machines plus the end entry, whose name is empty. The count includes that entry, so a loop
  // over real machines has to stop one short of it.
  EXPECT_EQ(r->MachineCount, 3);
  ASSERT_NE(r->Machines, nullptr);
  EXPECT_STREQ(r->Machines[0].name, "MachineA");
  // Item counts include an end item as well: two settings give 3, and MachineB, which has none,
  // gives 1.
  EXPECT_EQ(r->Machines[0].itemCount, 3);
  EXPECT_STREQ(r->Machines[0].items[1].value, "2.1");
  EXPECT_EQ(r->Machines[1].itemCount, 1);
  EXPECT_EQ(r->Machines[2].name[0], 0);
  // Loading leaves the general width from "DevInfo" in place. A machine's own width takes effect
  // when it is applied by name.
  EXPECT_EQ(r->PrintableWidth, 3000);
  EXPECT_TRUE(ApplyMachinePrintableWidth(r.get(), "machinea"));
  EXPECT_EQ(r->PrintableWidth, 3150);
  // MachineB states no width, so the call fails and changes nothing: the record keeps the 3150
  // applied before and does not go back to 3000.
  EXPECT_FALSE(ApplyMachinePrintableWidth(r.get(), "MachineB"));
  EXPECT_EQ(r->PrintableWidth, 3150);
}

TEST(ModelInformation, MachineInfoCountsAreBoundedByTheFile) {
  std::vector<uint8_t> image = CompileModel(
      "section DevInfo settings\nPrintRate \"1\"\n"
      "section MachineInfo machines\nmachine Only\n  PrintableWidth \"1\"\n");
  // A damaged item count far beyond the file: the count word follows the machine's 32-byte name.
  const std::string name("Only\0", 5);
  auto record = std::search(image.begin(), image.end(), name.begin(), name.end());
  ASSERT_NE(record, image.end());
  uint32_t huge = 0x40000000;
  // Copied bytewise because the count may lie at any alignment within the image.
  std::memcpy(&*(record + 32), &huge, 4);
  FilePtr file = OpenModel("machines-damaged.qdt", image);
  ASSERT_TRUE(file);
  RecordPtr r(LoadFeatureRecord(file.get()));
  // The damage must not fail the whole load: the record and its machine list are still expected.
  ASSERT_TRUE(r);
  ASSERT_NE(r->Machines, nullptr);
  // The file holds one item for this machine, so with the end item a bounded count is at most 2.
  EXPECT_LE(r->Machines[0].itemCount, 2);
}

}  // namespace
