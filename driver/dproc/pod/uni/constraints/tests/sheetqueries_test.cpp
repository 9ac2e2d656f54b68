// What the sheet answers the rule engine beyond its blocks: the tray the media dialog opened
// for, and the media of the paper profile the edited per-page entry names.
#include <gtest/gtest.h>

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

}  // namespace
