// What the sheet answers the rule engine beyond its blocks: the tray the media dialog opened
// for, and the media of the paper profile the edited per-page entry names.
#include <gtest/gtest.h>

#include <memory>

#include "environmentchecks.h"
#include "featuretablewalkitems.h"
#include "walkfixture.h"
#include "walkrun.h"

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

  PerPageEntryList* list = CreatePerPageEntryList();
  PerPageEntry e{};
  e.bEntrySet = 1, e.nPrintType = 9, e.nTabOutPaperSize = 2500;  // goes together
  AppendPerPageEntry(list, &e);
  e.bEntrySet = 2, e.nPrintType = 1, e.nTabOutPaperSize = 2500;  // does not
  AppendPerPageEntry(list, &e);
  sheet.perPage[0] = list;
  state.currentList = 1;
  EXPECT_EQ(GetPerPageEntryConflictMask(sheet, record.get()), 2);
  list->pEntries[0].nTabOutPaperSize = 9;
  EXPECT_EQ(GetPerPageEntryConflictMask(sheet, record.get()), 3);
  record->PerPageSetting = 0;
  EXPECT_EQ(GetPerPageEntryConflictMask(sheet, record.get()), 0);
  sheet.perPage[0] = nullptr;
  FreePerPageEntryList(list);
}

}  // namespace
