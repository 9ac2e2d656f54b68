// What the sheet answers the rule engine beyond its blocks: the tray the media dialog opened
// for, and the media of the paper profile the edited per-page entry names.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "entrypapermatch.h"
#include "environmentchecks.h"
#include "featuretablewalkitems.h"
#include "walkfixture.h"
#include "walkrun.h"
#include "constraintrules.h"

namespace {

struct SheetQueries : ::testing::Test {
  TestSheet sheet;
  WalkSheetQueries queries{&sheet};
  void TearDown() override {
    MediaDialog() = MediaDialogState{};
    PerPageState() = PerPageDialogState{};
  }
};

TEST_F(SheetQueries, TrayDiffersOnlyWhileTheMediaDialogIsOpen) {
  sheet.doc.nDefaultSource = 257;
  MediaDialog().tray = 258;
  EXPECT_FALSE(queries.TrayDiffersFromMediaDialog()) << "no media dialog: the document's own tray";
  sheet.mediaDialogOpen = TRUE;
  EXPECT_TRUE(queries.TrayDiffersFromMediaDialog());
  MediaDialog().tray = 257;
  EXPECT_FALSE(queries.TrayDiffersFromMediaDialog());
}

TEST_F(SheetQueries, MediaOfTheEditedEntrysPaperProfile) {
  PerPageEntry& entry = PerPageState().editedEntry;
  entry.nPPFType = 6;
  entry.nPPFWeight = 11;
  entry.nPPFHole = 1;
  LONG value = -1;
  EXPECT_FALSE(queries.PerPageProfileValue(u"PerPageListMediaType", &value)) << "no profile chosen";
  entry.nTabPaperProfile = 3;
  struct Case {
    const char16_t* feature;
    BOOL answer;
    LONG value;
  } cases[] = {{u"PerPageListMediaType", TRUE, 6},
               {u"PerPageListMediaWeight", TRUE, 11},
               {u"PerPageListMediaPrePunched", TRUE, 1},
               {u"PerPageListStaple", FALSE, -1}};
  for (const Case& c : cases) {
    value = -1;
    EXPECT_EQ(queries.PerPageProfileValue(c.feature, &value), c.answer);
    EXPECT_EQ(value, c.value);
  }
}

// The per-page queries of the dialog: the profile column's lock and the tab groups whose
// output paper does not go with their entries' type.
TEST_F(SheetQueries, PerPageProfileLockAndGroupConflicts) {
  std::unique_ptr<FeatureRecord> record = EmptyFeatureRecord();
  record->PerPageSetting = 1;
  record->EntryPaperType = 2;
  PerPageDialogState& state = PerPageState();
  state.columnKind = 12;
  EXPECT_FALSE(IsPerPageKind12Locked(record.get()));
  state.editedEntry.nPaperSource = 1002;  // an inserter tray
  EXPECT_TRUE(IsPerPageKind12Locked(record.get()));
  state.editedEntry.nPaperSource = 257;
  state.selectedCode = 4;
  EXPECT_TRUE(IsPerPageKind12Locked(record.get()));
  record->EntryPaperType = 1;
  EXPECT_FALSE(IsPerPageKind12Locked(record.get()));

  // Tab group 1 uses tab paper 9, group 2 tab paper 1 (the first field of each tab setting).
  PerPageEntryList* list = CreatePerPageEntryList();
  const int32_t tab1 = 9, tab2 = 1;
  memcpy(list->byTabSetting[0], &tab1, sizeof tab1);
  memcpy(list->byTabSetting[1], &tab2, sizeof tab2);
  PerPageEntry e{};
  e.bEntrySet = 1, e.nTabOutPaperSize = 2500;  // goes with tab paper 9
  AppendPerPageEntry(list, &e);
  e.bEntrySet = 2, e.nTabOutPaperSize = 2500;  // does not go with tab paper 1
  AppendPerPageEntry(list, &e);
  e.bEntrySet = 0, e.nTabOutPaperSize = 7;  // no tab group
  AppendPerPageEntry(list, &e);
  sheet.perPage[0] = list;
  state.currentList = 1;
  EXPECT_EQ(GetPerPageEntryConflictMask(sheet, record.get()), 2);
  list->pEntries[0].nTabOutPaperSize = 9;
  EXPECT_EQ(GetPerPageEntryConflictMask(sheet, record.get()), 3);
  list->pEntries[1].nTabOutPaperSize = 2499;
  EXPECT_EQ(GetPerPageEntryConflictMask(sheet, record.get()), 1);
  record->PerPageSetting = 0;
  EXPECT_EQ(GetPerPageEntryConflictMask(sheet, record.get()), 0);
  sheet.perPage[0] = nullptr;
  FreePerPageEntryList(list);
}

// The print position can be set only while the document paper is smaller than the output
// paper in both directions.
TEST_F(SheetQueries, CustomPaperLargerThanTheOutputPaper) {
  std::unique_ptr<FeatureRecord> record = EmptyFeatureRecord();
  sheet.papers = {{9, SheetPaperSize{2100, 2970}}, {8, SheetPaperSize{2970, 4200}}};
  struct Case {
    const char* name;
    LONG switches;
    int16_t paper, outPaper;
    LONG userWidth, userLength;
    BOOL answer;
  } cases[] = {
      {"A4 on A3", 1, 9, 8, 0, 0, FALSE},
      {"A3 on A4", 1, 8, 9, 0, 0, TRUE},
      {"A4 on itself", 1, 9, 9, 0, 0, TRUE},
      {"custom size as long as A3 on A3", 1, 256, 8, 2000, 4200, TRUE},
      {"custom size smaller than A3 on A3", 1, 256, 8, 2000, 4000, FALSE},
      {"A3 on the document's own paper", 1, 8, 357, 0, 0, TRUE},
      {"no output paper", 1, 8, 358, 0, 0, FALSE},
      {"print position switches off", 0, 8, 9, 0, 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record->PrintPosition = c.switches;
    record->PrintPositionDepend = c.switches;
    sheet.doc.nPaperSize = c.paper;
    sheet.doc.nOutPaperSize = c.outPaper;
    sheet.doc.sizInUserDefPaperMM_cx = c.userWidth;
    sheet.doc.sizInUserDefPaperMM_cy = c.userLength;
    EXPECT_EQ(IsCustomPaperLargerThanOutput(sheet, record.get()), c.answer);
  }
  record->PrintPosition = 1;
  record->PrintPositionDepend = 0;
  sheet.doc.nPaperSize = 8;
  sheet.doc.nOutPaperSize = 9;
  EXPECT_FALSE(IsCustomPaperLargerThanOutput(sheet, record.get())) << "both switches are needed";
}

// Media conditions are asked once per paper source: the entry papers chosen for the input
// tray and the printed covers, and the plain setting for a source without one.
TEST_F(SheetQueries, EntryPapersOfThePaperSourcesMatchMediaConditions) {
  std::unique_ptr<FeatureRecord> record = EmptyFeatureRecord();
  record->EntryPaperName = 1;
  WalkSheetQueries withRecord{&sheet, record.get()};
  DocDMode& doc = sheet.doc;
  auto choose = [](TrayEntryName& selection, int16_t index, int16_t type, int16_t weight, uint8_t punch) {
    selection = TrayEntryName{};
    selection.nEntryNameIndex = index;
    selection.nValueMediaType = type;
    selection.nValueMediaWeight = weight;
    selection.nValueMediaPunch = punch;
  };
  struct Case {
    const char* name;
    BYTE frontCover, backCover;
    int16_t inIndex, inWeight, frontIndex, frontWeight, backIndex, backWeight;
    LONG op;
    DWORD mask;
    BOOL withoutPaper;
  } cases[] = {
      {"input tray's paper", 0, 0, 1, 265, 0, 0, 0, 0, RULE_OP_EQUAL, 1, FALSE},
      {"input tray's paper of another weight", 0, 0, 1, 80, 0, 0, 0, 0, RULE_OP_EQUAL, 0, FALSE},
      {"another weight, asked by not-equal", 0, 0, 1, 80, 0, 0, 0, 0, RULE_OP_NOT_EQUAL, 1, FALSE},
      {"no paper for the input tray", 0, 0, 0, 0, 0, 0, 0, 0, RULE_OP_EQUAL, 0, TRUE},
      {"front cover as well as the tray", 1, 0, 1, 265, 2, 265, 0, 0, RULE_OP_EQUAL, 5, FALSE},
      {"front cover alone", 1, 0, 1, 80, 2, 265, 0, 0, RULE_OP_EQUAL, 4, FALSE},
      {"front cover not printed", 0, 0, 1, 80, 2, 265, 0, 0, RULE_OP_EQUAL, 0, FALSE},
      {"printed front cover without paper", 1, 0, 1, 80, 0, 0, 0, 0, RULE_OP_EQUAL, 0, TRUE},
      {"back cover", 0, 1, 1, 80, 0, 0, 3, 265, RULE_OP_EQUAL, 8, FALSE},
      {"order operators are not asked per source", 0, 0, 1, 265, 0, 0, 0, 0, RULE_OP_EQUAL + 2, 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.bFrontCover = c.frontCover;
    doc.bBackCover = c.backCover;
    choose(doc.TrayEntryNameSetInfo_InTaryEntryName, c.inIndex, 2, c.inWeight, 0);
    choose(doc.TrayEntryNameSetInfo_FCTaryEntryName, c.frontIndex, 2, c.frontWeight, 0);
    choose(doc.TrayEntryNameSetInfo_BCTaryEntryName, c.backIndex, 2, c.backWeight, 0);
    BOOL without = -1;
    EXPECT_EQ(withRecord.MediaSourceMask(u"MediaWeight", c.op, 0, 265, &without), c.mask);
    EXPECT_EQ(without, c.withoutPaper);
  }
  // Type and pre-punched values are read from their own fields.
  doc.bFrontCover = doc.bBackCover = 0;
  choose(doc.TrayEntryNameSetInfo_InTaryEntryName, 1, 6, 80, 1);
  BOOL without = -1;
  EXPECT_EQ(withRecord.MediaSourceMask(u"MediaType", RULE_OP_EQUAL, 0, 6, &without), 1u);
  EXPECT_EQ(withRecord.MediaSourceMask(u"MediaPrePunched", RULE_OP_EQUAL, 0, 1, &without), 1u);
  EXPECT_EQ(withRecord.MediaSourceMask(u"MediaPrePunched", RULE_OP_EQUAL, 0, 0, &without), 0u);
  LONG state = -1;
  EXPECT_TRUE(EntryPaperMatchesMediaType(record.get(), &doc, ENTRY_PAPER_INPUT, 6, &state));
  EXPECT_EQ(state, ENTRY_PAPER_TESTED);
  EXPECT_FALSE(EntryPaperMatchesMediaType(record.get(), &doc, ENTRY_PAPER_PB_COVER, 6, &state));
  EXPECT_EQ(state, ENTRY_PAPER_NOT_APPLICABLE) << "no perfect binding";
  // Without entry papers only the plain setting speaks.
  record->EntryPaperName = 0;
  state = -1;
  EXPECT_FALSE(EntryPaperMatchesMediaType(record.get(), &doc, ENTRY_PAPER_INPUT, 6, &state));
  EXPECT_EQ(state, -1);
  EXPECT_EQ(withRecord.MediaSourceMask(u"MediaType", RULE_OP_EQUAL, 0, 6, &without), 0u);
  EXPECT_TRUE(without);
}

// The per-page queries of the dialog's columns and the full-bleed and punching queries, each
// over the states that change its answer.
TEST_F(SheetQueries, PerPageColumnFullBleedAndPunchQueries) {
  std::unique_ptr<FeatureRecord> record = EmptyFeatureRecord();
  record->PerPageSetting = 1;
  PerPageDialogState& state = PerPageState();

  // The feed-direction column is free while the dialog has no code chosen.
  state.columnKind = 14;
  EXPECT_TRUE(IsPerPageKind14Free(record.get()));
  state.selectedCode = 3;
  EXPECT_FALSE(IsPerPageKind14Free(record.get()));
  state.selectedCode = 0;
  state.columnKind = 12;
  EXPECT_FALSE(IsPerPageKind14Free(record.get()));

  // An output-paper code for the edited entry on a tab paper: 2500 goes with type 9, 2499 with
  // type 1.
  state.columnKind = 11;
  state.entryIndex = 0;
  state.editedEntry.bEntrySet = 1;
  struct Code {
    LONG code, type;
    BOOL bad;
    LONG message;
  } codes[] = {{2500, 9, FALSE, 0}, {2499, 1, FALSE, 0}, {2500, 1, TRUE, 161}, {2499, 4, TRUE, 161},
               {9, 9, TRUE, 157}};
  for (const Code& c : codes) {
    LONG message = 0;
    EXPECT_EQ(CheckPerPageEntryCode(record.get(), c.code, c.type, &message), c.bad) << c.code << "/" << c.type;
    EXPECT_EQ(message, c.message);
  }
  // An element without a tab paper takes any output paper.
  state.editedEntry.bEntrySet = 0;
  for (LONG code : {9L, 256L, 2500L})
    EXPECT_FALSE(CheckPerPageEntryCode(record.get(), code, 1, nullptr)) << code << " without a tab paper";
  state.editedEntry.bEntrySet = 1;
  state.entryIndex = -1;
  EXPECT_FALSE(CheckPerPageEntryCode(record.get(), 9, 9, nullptr)) << "no entry edited";
  state.editedEntry.bEntrySet = 0;

  // Full bleed: active with its switch and the setting on; allowed unless the zoom is automatic
  // at 100 %.
  sheet.doc.nFullBleed = 1;
  sheet.doc.bScaleAuto = 0;
  sheet.doc.nScale = 150;
  EXPECT_FALSE(IsFullBleedDependActive(sheet, record.get()));
  record->FullBleedDepend = 1;
  EXPECT_TRUE(IsFullBleedDependActive(sheet, record.get()));
  EXPECT_TRUE(IsFullBleedAllowed(sheet, record.get()));
  sheet.doc.bScaleAuto = 1;
  sheet.doc.nScale = 100;
  EXPECT_FALSE(IsFullBleedAllowed(sheet, record.get()));

  // The printable output area against the document image (N-up doubles the image's width).
  sheet.papers = {{9, SheetPaperSize{2100, 2970, 50, 50, 50, 50}}, {8, SheetPaperSize{2970, 4200, 50, 50, 50, 50}}};
  sheet.doc.nPaperSize = 9;
  sheet.doc.nOutPaperSize = 8;
  EXPECT_FALSE(IsOutputAreaSmaller(sheet, record.get()));
  sheet.doc.bLayout = 1;
  EXPECT_TRUE(IsOutputAreaSmaller(sheet, record.get())) << "two A4 side by side are wider than A3's printable area";
  EXPECT_TRUE(IsFullBleedAreaTooSmall(sheet, record.get()));
  sheet.doc.bLayout = 0;

  // Punching is used by the document or, with per-page hole punching, by an entry of the list.
  EXPECT_FALSE(IsPunchUsedAnywhere(sheet, record.get()));
  PerPageEntryList* list = CreatePerPageEntryList();
  PerPageEntry e{};
  e.nHolePunch = 1;
  AppendPerPageEntry(list, &e);
  sheet.perPage[1] = list;
  sheet.doc.CoverMFP_nPerPageList = 2;
  sheet.doc.CoverMFP_bUsePerPageSet = 1;
  EXPECT_FALSE(IsPunchUsedAnywhere(sheet, record.get())) << "the lists carry no hole-punch column";
  record->PPS_HolePunch = 1;
  EXPECT_TRUE(IsPunchUsedAnywhere(sheet, record.get()));
  list->pEntries[0].nHolePunch = 0;
  EXPECT_FALSE(IsPunchUsedAnywhere(sheet, record.get()));
  sheet.doc.bPunch = 1;
  EXPECT_TRUE(IsPunchUsedAnywhere(sheet, record.get()));
  sheet.perPage[1] = nullptr;
  FreePerPageEntryList(list);
}

}  // namespace
