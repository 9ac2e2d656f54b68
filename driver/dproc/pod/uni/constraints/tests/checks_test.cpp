// The checks written in code, one table row per check: the conflict texts they collect from the
// message table and the forced changes they build; the environment's forced changes; the
// paper-profile finishing tables; forced changes applied to the test page's controls.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "constraintchecks.h"
#include "ddprocbind.h"
#include "environmentchecks.h"
#include "forcedchanges.h"
#include "messagetables.h"
#include "profilefinishing.h"
#include "qxvlibws_ids.h"
#include "qxvui.h"
#include "walkfixture.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winmodule.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// Builds the text of change message n, for example "T168", so an expected text names the message
// number it waits for.
std::u16string T(int n) {
  const std::string digits = std::to_string(n);
  return u"T" + std::u16string(digits.begin(), digits.end());
}

// Fixture for the checks that collect conflicts from the change message table and build forced
// changes. DeviceChecksTest extends it, so a change to the items or to BeginRun reaches those
// tests too.
struct ChecksTest : ::testing::Test {
  static void SetUpTestSuite() {
    AllocateMessageTables();
    // Backslash and n are two characters. Some checks cut them off the heading and others pass it
    // on as it is, so the tables compare against H or P.
    SetMessage(GetChgMessageStrTable(), 1, u"Heading:\\n");
    for (int n : {73, 74, 149, 153, 157, 158, 159, 165, 168, 170, 171, 172, 173, 175, 177, 178, 411, 412})
      SetMessage(GetChgMessageStrTable(), n, T(n));
  }
  static void TearDownTestSuite() { FreeMessageTables(); }

  // A fresh sheet and model for each case of a table.
  void Reset() {
    // The old record is freed here, so the run is stale until BeginRun is called again. The sheet
    // is assigned in place and keeps its address, so the pointers given to items.Attach in SetUp
    // remain good.
    record = EmptyFeatureRecord();
    sheet = TestSheet();
    sheet.dev = DevOption{};
  }
  void SetUp() override {
    Reset();
    // Gives the items the same two options, combo boxes included. Forced values are compared as
    // plain numbers: Staple_op can be forced to 3 although no option here has that value.
    auto add = [&](LONG control, LONG type, const char16_t* feature, LONG offset, LONG width, bool printer = false) {
      TestItem item;
      item.control = control;
      item.type = type;
      item.feature = feature;
      item.offset = offset;
      item.width = width;
      item.printerSide = printer;
      item.options = {{"Off", 0}, {"On", 1}};
      return items.Add(item);
    };
    add(1026, ITEM_TYPE_CHECKBOX, u"Staple", 3222, 4);
    add(1047, ITEM_TYPE_COMBO, u"Staple_op", 3223, 4);
    add(1029, ITEM_TYPE_CHECKBOX, u"HolePunch", 3224, 4);
    add(1050, ITEM_TYPE_COMBO, u"HolePunch_op", 3225, 4);
    // Offsets 2097 and 2098 are one apart although both items have width 4, so the width is not a
    // count of bytes.
    add(1779, ITEM_TYPE_CHECKBOX, u"Nup", 2097, 4);
    add(1025, ITEM_TYPE_COMBO, u"Nup_op", 2098, 4);
    add(1272, ITEM_TYPE_COMBO, u"Ovl_Pages", 4648, 4);
    add(1040, ITEM_TYPE_COMBO, u"OutPaperSize", 104, 5);
    add(2157, ITEM_TYPE_COMBO, u"CPE_CP_Color", 4348, 4);
    // The four printer-side items lie in the device options, where the rows set
    // nPopupUserSettingDlg, nVerifyAuthentic, nPopupAuthenticDlg and nEMFSpool; their offsets do
    // not count in the document.
    add(2585, ITEM_TYPE_CHECKBOX, u"PopupUserSettingDlg", 6130, 5, true);
    add(2189, ITEM_TYPE_CHECKBOX, u"VerifyAuthentic", 6122, 5, true);
    add(2190, ITEM_TYPE_CHECKBOX, u"PopupAuthenticDlg", 6124, 5, true);
    add(2266, ITEM_TYPE_CHECKBOX, u"EMFSpool", 6112, 5, true);
    add(1037, ITEM_TYPE_CHECKBOX, u"Folding", 3231, 4);
    add(1780, ITEM_TYPE_CHECKBOX, u"CenterStaple", 3229, 4);
    add(1159, ITEM_TYPE_CHECKBOX, u"PerPageSetting", 3750, 4);
    add(3397, ITEM_TYPE_COMBO, u"ColAdj_ScrImage", 4682, 5);
    add(3445, ITEM_TYPE_COMBO, u"ColAdj_ScrTextGraph", 4684, 5);
    add(2500, ITEM_TYPE_CHECKBOX, u"FullBleed", 2094, 5);
    add(1227, ITEM_TYPE_RADIO, u"Zoom", 124, 4);
    rules.Build({}, &items);
    items.Attach(&sheet.doc, &sheet.dev);
  }
  // Points the current run at the fixture and copies sheet.env, so the settings of a case have to
  // be made first.
  void BeginRun(UINT changed) {
    WalkRun& run = CurrentRun();
    run = WalkRun{};
    run.sheet = &sheet;
    run.items = &items;
    run.record = record.get();
    run.env = sheet.env;
    run.pageId = TEST_PAGE_ID;
    run.changedControl = changed;
    run.rules = &rules.table;
    run.index = &rules.index;
    items.BindToSheet(nullptr, changed, -1);
  }
  // The run holds pointers into the fixture and outlives it, so it is emptied before the members
  // go.
  void TearDown() override { CurrentRun() = WalkRun{}; }

  std::unique_ptr<FeatureRecord> record;
  TestSheet sheet;
  TestItems items;
  TestRules rules;
};

// A standalone connection on an older platform spooling through the metafile path.
void OldConnection(TestSheet& s, FeatureRecord& r) {
  s.env.standalone = TRUE;
  s.env.keyMissing = TRUE;
  s.env.newerPlatform = FALSE;
  // Spooling is switched on twice, as a feature in the record and as the setting in the device
  // options. The fixed-secure-print row takes back just the first.
  r.EMFSpool = 1;
  s.dev.nEMFSpool = 1;
}

// Shared by two rows that differ only in the changed control: at 1227 the N-up switch 1779 is
// forced to 0, at 1779 the switch stays on and the layout 1025 goes back to 1.
void PosterNup(TestSheet& s, FeatureRecord& r) {
  s.doc.bNup = 1;
  s.doc.nNup = 7;
  s.doc.bScaleAuto = 0;
  r.Poster = 1;
}

// The paper of 4000 by 5000 is beyond the ordinary range, which ends at 2999, and inside the large
// one of 3000 to 9000. The output paper is left to the rows.
void LargeUserPaper(TestSheet& s, FeatureRecord& r) {
  r.UseLargeCustomPaper = 1;
  r.UserPaperMinWidth = r.UserPaperMinLength = 100;
  r.UserPaperMaxWidth = r.UserPaperMaxLength = 20000;
  r.UserPaper_Width = {1000, 2999};
  r.UserPaper_Length = {1000, 2999};
  r.UserLargePaper_Width = {3000, 9000};
  r.UserLargePaper_Length = {3000, 9000};
  s.doc.nPaperSize = 256;
  s.doc.sizInUserDefPaperMM_cx = 4000;
  s.doc.sizInUserDefPaperMM_cy = 5000;
}

// The staple list of the model: position 1 moves to 3 on edge 15 with message 412.
std::vector<OptionRowS288> StapleRows(LONG message) {
  // The record gets a bare pointer to these rows, so the caller must keep the vector alive until
  // that pointer is set back to null. The second row stays zero but for its size and so has no
  // key.
  std::vector<OptionRowS288> rows(2, OptionRowS288{});
  rows[0].head.rowSize = sizeof(OptionRowS288);
  strcpy(rows[0].head.key, "TopLeft");
  rows[0].head.value = 1;
  rows[0].finishingPositions[0] = 1;
  // Index 2 holds the new position and index 3 the message number; the test sees them again as the
  // forced value 3 and the text T412 or T411.
  rows[0].finishingPositions[2] = 3;
  rows[0].finishingPositions[3] = message;
  rows[1].head.rowSize = sizeof(OptionRowS288);
  return rows;
}

// The forced changes are compared in order, so the sequence in which a check adds them counts too.
// An empty list means the check warns without changing a setting.
struct HardCodedRow {
  const char* name;
  std::function<void(TestSheet&, FeatureRecord&)> setup;
  UINT changed;
  std::u16string text;
  std::vector<std::pair<LONG, LONG>> forced;  // control, value
};

const std::u16string H = u"Heading:";       // the trimmed heading
const std::u16string P = u"Heading:\\n";    // the plain heading

std::vector<HardCodedRow> HardCodedRows() {
  return {
      {"metafile spooling refuses password copy", [](TestSheet& s, FeatureRecord& r) {
         OldConnection(s, r);
         r.CopyProtect = 2;
         s.doc.bCopyProtect = 1;
         s.doc.nCSE_CopyProtectOp = 2;
       }, 2266, H + u"\r\n" + T(168), {}},
      {"fixed secure print on a connection", [](TestSheet& s, FeatureRecord& r) {
         OldConnection(s, r);
         r.EMFSpool = 0;
         r.FixSecurePrint = 1;
         s.dev.nFixSecurePrint = 1;
       }, 2583, H + u"\r\n" + T(149), {}},
      {"user-setting pop-up is switched off", [](TestSheet& s, FeatureRecord& r) {
         // The changed control is 1000, neither the spooling item nor the pop-up itself, and still
         // the pop-up 2585 is forced to 0.
         s.env.standalone = TRUE;
         r.EMFSpool = 1;
         s.dev.nEMFSpool = 1;
         s.dev.nPopupUserSettingDlg = 1;
       }, 1000, H + u"\r\n" + T(159), {{2585, 0}}},
      {"verification is switched off", [](TestSheet& s, FeatureRecord& r) {
         s.env.standalone = TRUE;
         r.EMFSpool = 1;
         s.dev.nEMFSpool = 1;
         // Verification is set in the record as well as in the device options, unlike the two
         // pop-ups, whose rows set the device option alone.
         r.VerifyAuthentic = 1;
         s.dev.nVerifyAuthentic = 1;
       }, 2266, H + u"\r\n" + T(157), {{2189, 0}}},
      {"authentication pop-up is switched off", [](TestSheet& s, FeatureRecord& r) {
         s.env.standalone = TRUE;
         r.EMFSpool = 1;
         s.dev.nEMFSpool = 1;
         s.dev.nPopupAuthenticDlg = 1;
       }, 2266, H + u"\r\n" + T(158), {{2190, 0}}},
      {"zoom while poster printing switches N-up off", PosterNup, 1227, H + u"\r\n" + T(73), {{1779, 0}}},
      {"N-up while poster printing goes back to 1x1", PosterNup, 1779, H + u"\r\n" + T(74), {{1025, 1}}},
      {"other-page overlays need both sides", [](TestSheet& s, FeatureRecord& r) {
         r.SoftOverlay_DlgType = 2;
         s.doc.bEnable2p = 1;
         s.doc.nOverlay = 1;
       }, 3168, H + u"\r\n" + T(165), {{1272, 2}}},
      {"large paper on its own size", [](TestSheet& s, FeatureRecord& r) {
         LargeUserPaper(s, r);
         // Outputs 357 and 358 share message 172 and the forced output paper 9; the first message
         // tells them apart, 170 here and 171 for 358. Neither text starts with a heading.
         s.doc.nOutPaperSize = 357;
       }, 1000, T(170) + u"\r\n" + T(172), {{1040, 9}}},
      {"large paper twice its size", [](TestSheet& s, FeatureRecord& r) {
         LargeUserPaper(s, r);
         s.doc.nOutPaperSize = 358;
       }, 1000, T(171) + u"\r\n" + T(172), {{1040, 9}}},
      {"copy protection in black and white", [](TestSheet& s, FeatureRecord& r) {
         r.CopyProtect = 256;
         s.doc.nColorMode = 1;
         s.doc.nCPE_CP_Color = 2;
       }, 1061, P + u"\r\n" + T(173), {{2157, 1}}},
      {"paper profile on the document's own paper", [](TestSheet& s, FeatureRecord& r) {
         // 3339 has no item in this fixture, and AddForItem refuses a control without one, so the
         // expected change has to be added directly.
         r.FeedDirection = 1;
         s.doc.InTrayPPFValue.nPPFIndex = 3;
         s.doc.nOutPaperSize = 357;
       }, 1040, H + u"\r\n" + T(175), {{3339, 0}}},
      {"profile paper forbids the staple", [](TestSheet& s, FeatureRecord& r) {
         r.FeedDirection = 1;
         s.doc.nOutPaperSize = 2359;
         s.doc.nOrientation = 1;
         s.doc.InTrayPPFValue.nPPFFeedDirection = 2;
         s.doc.bStaple = 1;
         // The same combination gives a warning in the availability table; here staple mode 7 is
         // also replaced by 3.
         s.doc.nStapleMode = 7;
         s.doc.nBinding = 17;
       }, 1020, H + u"\r\n" + T(153), {{1047, 3}}},
      {"full bleed without room", [](TestSheet& s, FeatureRecord& r) {
         r.FullBleedDepend = 1;
         s.doc.nFullBleed = 1;
         s.doc.nPaperSize = 256;
         s.doc.sizInUserDefPaperMM_cx = 3000;
         s.doc.sizInUserDefPaperMM_cy = 4000;
         s.doc.nOutPaperSize = 9;
         // Gives the sheet a size for output paper 9: 2100 by 2970, smaller both ways than the
         // document's own paper of 3000 by 4000. The check then takes full bleed off.
         s.papers.push_back({9, SheetPaperSize{2100, 2970, 40, 40, 40, 40}});
       }, 1000, H + u"\r\n" + T(178), {{2500, 0}}},
      {"full bleed needs automatic scaling", [](TestSheet& s, FeatureRecord& r) {
         r.FullBleedDepend = 1;
         s.doc.nFullBleed = 1;
         // Solved from the other side than in the row before: full bleed stays on and the zoom is
         // forced back to automatic, value 1.
         s.doc.bScaleAuto = 0;
       }, 2500, H + u"\r\n" + T(177), {{1227, 1}}},
  };
}

// Each row collects a text, so the result is 1 throughout. The listed flag follows the forced
// changes alone and stays FALSE for the first two rows, which only warn.
TEST_F(ChecksTest, EachHardCodedCheckCollectsItsTextAndForcedChanges) {
  for (const HardCodedRow& row : HardCodedRows()) {
    SCOPED_TRACE(row.name);
    Reset();
    row.setup(sheet, *record);
    BeginRun(row.changed);
    ForcedChangeList list;
    WCHAR text[COLLECTED_TEXT_CHARS] = {};
    BOOL listed = FALSE;
    LONG result = CollectHardCodedConflicts(nullptr, row.changed, &list, text, COLLECTED_TEXT_CHARS, TRUE, &listed);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::u16string(text), row.text);
    std::vector<std::pair<LONG, LONG>> forced;
    for (const ForcedChange& c : list.Rows()) forced.push_back({c.control, c.value});
    EXPECT_EQ(forced, row.forced);
    EXPECT_EQ(listed, !row.forced.empty());
  }
}

// FALSE after the buffer size turns the messages off. The answer is then 0 although the N-up
// change is in the list, so a caller has to look at the listed flag as well as the result.
TEST_F(ChecksTest, WithoutConstraintMessagesTheChecksAnswer0ButStillForce) {
  PosterNup(sheet, *record);
  BeginRun(1227);
  ForcedChangeList list;
  WCHAR text[COLLECTED_TEXT_CHARS] = {};
  BOOL listed = FALSE;
  EXPECT_EQ(CollectHardCodedConflicts(nullptr, 1227, &list, text, COLLECTED_TEXT_CHARS, FALSE, &listed), 0);
  EXPECT_TRUE(listed);
  ASSERT_EQ(list.Rows().size(), 1u);
  EXPECT_EQ(list.Rows()[0].control, 1779);
}

// The settings that switch the two pop-ups off in the table, but without standalone: no text, no
// forced change and the answer 0.
TEST_F(ChecksTest, ChecksOfAnInstalledDocumentSheetStayQuiet) {
  record->EMFSpool = 1;
  sheet.dev.nEMFSpool = 1;
  sheet.dev.nPopupUserSettingDlg = 1;
  sheet.dev.nPopupAuthenticDlg = 1;
  BeginRun(2266);
  ForcedChangeList list;
  WCHAR text[COLLECTED_TEXT_CHARS] = {};
  BOOL listed = FALSE;
  EXPECT_EQ(CollectHardCodedConflicts(nullptr, 2266, &list, text, COLLECTED_TEXT_CHARS, TRUE, &listed), 0);
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(text[0], 0);
}

// Both lists move position 1 to 3 on edge 15. The staple just gets its new position, whereas the
// punch is also switched off through 1029. The staple's message and change come before those of
// the punch.
TEST_F(ChecksTest, StapleAndPunchFollowTheBindingEdge) {
  auto staple = StapleRows(412);
  auto punch = StapleRows(411);
  record->StapleList = staple.data();
  record->HolePunchList = punch.data();
  sheet.doc.nBinding = 15;
  sheet.doc.bStaple = 1;
  sheet.doc.nStapleMode = 1;
  sheet.doc.bPunch = 1;
  sheet.doc.nPunchNum = 1;
  BeginRun(1046);
  ForcedChangeList list;
  WCHAR text[COLLECTED_TEXT_CHARS] = {};
  BOOL listed = FALSE;
  EXPECT_EQ(CollectHardCodedConflicts(nullptr, 1046, &list, text, COLLECTED_TEXT_CHARS, TRUE, &listed), 1);
  EXPECT_EQ(std::u16string(text), P + u"\r\n" + T(412) + u"\r\n" + T(411));
  std::vector<std::pair<LONG, LONG>> forced;
  for (const ForcedChange& c : list.Rows()) forced.push_back({c.control, c.value});
  EXPECT_EQ(forced, (std::vector<std::pair<LONG, LONG>>{{1047, 3}, {1029, 0}, {1050, 3}}));
  // The record outlives the local vectors, so it must not keep pointing at their rows.
  record->StapleList = nullptr;
  record->HolePunchList = nullptr;
}

// These lookups take the record and the document directly, so no run is started.
TEST_F(ChecksTest, ProfileTablesForbidFinishingOnlyWithTheFeedDirectionSwitch) {
  DocDMode& d = sheet.doc;
  d.nOrientation = 2;
  d.InTrayPPFValue.nPPFFeedDirection = 2;
  d.nBinding = 16;
  d.bPunch = 1;
  d.nPunchNum = 8;
  EXPECT_TRUE(IsProfilePunchAllowed(record.get(), d)) << "the switch is off";
  // The document is the same in both calls; this switch alone turns the answer from allowed to
  // forbidden.
  record->FeedDirection = 1;
  EXPECT_FALSE(IsProfilePunchAllowed(record.get(), d));
  LONG a = 0, b = 0, c = 0;
  ASSERT_TRUE(GetProfilePunchValues(d, &a, &b, &c));
  EXPECT_EQ(a, 125);
  EXPECT_EQ(c, 9);
  d.bStaple = 1;
  d.nStapleMode = 6;
  EXPECT_FALSE(IsProfileStapleAllowed(record.get(), d));
  d.nStapleMode = 4;
  EXPECT_TRUE(IsProfileStapleAllowed(record.get(), d)) << "only the modes 5 to 7 are forbidden";
  int rows = 0;
  // The table ends with a row whose feedDirection is -1, which is not counted. The fixed totals,
  // 24 here and 6 for staples, catch a row that was lost or added.
  for (const ProfileFinishingRow* r = ProfilePunchTable(); r->feedDirection != -1; ++r) ++rows;
  EXPECT_EQ(rows, 24);
  rows = 0;
  for (const ProfileFinishingRow* r = ProfileStapleTable(); r->feedDirection != -1; ++r) ++rows;
  EXPECT_EQ(rows, 6);
  LONG position = 0;
  // Not every per-page staple value has a position: 259 is refused, while 266 maps to 8.
  EXPECT_FALSE(MapPerPageStaplePosition(259, &position));
  EXPECT_TRUE(MapPerPageStaplePosition(266, &position));
  EXPECT_EQ(position, 8);
}

// Has no text, because the environment's changes go into a list without a message buffer.
struct EnvironmentRow {
  const char* name;
  std::function<void(TestSheet&, FeatureRecord&)> setup;
  UINT changed;
  std::vector<std::pair<LONG, LONG>> forced;
};

TEST_F(ChecksTest, EnvironmentForcesItsChangesOnlyWhereItsConditionsHold) {
  const std::vector<EnvironmentRow> rows = {
      {"installed document sheet", [](TestSheet& s, FeatureRecord& r) {
         // Spooling is on but the row does not set standalone, and nothing is forced. The next row
         // adds standalone and loses the per-page settings, 1159.
         r.EMFSpool = 1;
         s.dev.nEMFSpool = 1;
       }, 0, {}},
      {"standalone metafile spooling drops per-page settings", [](TestSheet& s, FeatureRecord& r) {
         r.EMFSpool = 1;
         s.dev.nEMFSpool = 1;
         s.env.standalone = TRUE;
       }, 0, {{1159, 0}}},
      {"a downloaded screen that is gone", [](TestSheet& s, FeatureRecord& r) {
         r.Dlg_ColorAdjust = 1;
         r.Dlg_ColorAdjust_Type = 3;
         s.screenState = 1;
         s.doc.nColAdj_ScrImage = 2;
         // Takes away the screen with value 2, so nColAdj_ScrImage falls back to 0.
         // nColAdj_ScrTextGraph uses screen 1, which the row does not touch, and is left alone.
         s.slotStates[2][0] = -2;
         s.doc.nColAdj_ScrTextGraph = 1;
       }, 0, {{3397, 0}}},
      {"screens that were never read", [](TestSheet& s, FeatureRecord& r) {
         r.Dlg_ColorAdjust = 1;
         r.Dlg_ColorAdjust_Type = 3;
         s.doc.nColAdj_ScrImage = 0;
         // The row leaves screenState alone, and the text screen 3 is reset to 0. The image screen
         // is 0 already and needs no change.
         s.doc.nColAdj_ScrTextGraph = 3;
       }, 0, {{3445, 0}}},
      {"large paper printed on the default paper", [](TestSheet& s, FeatureRecord& r) {
         LargeUserPaper(s, r);
         s.doc.nOutPaperSize = 357;
       }, 0, {{1040, 9}}},
      {"colour choice with copy protection", [](TestSheet& s, FeatureRecord& r) {
         // At control 1060 the colour 0 becomes 1. The next row has the same settings with control
         // 1000 and forces nothing, so the changed control decides.
         r.CopyProtect = 256;
         s.doc.nColorMode = 1;
         s.doc.nCPE_CP_Color = 0;
       }, 1060, {{2157, 1}}},
      {"copy protection colour only at a colour change", [](TestSheet& s, FeatureRecord& r) {
         r.CopyProtect = 256;
         s.doc.nColorMode = 1;
         s.doc.nCPE_CP_Color = 0;
       }, 1000, {}},
  };
  for (const EnvironmentRow& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    row.setup(sheet, *record);
    BeginRun(row.changed);
    ForcedChangeList list;
    // The result says whether a change was added, so it has to match the row's list being empty or
    // not.
    EXPECT_EQ(CollectEnvironmentForcedChanges(nullptr, row.changed, &list), !row.forced.empty());
    std::vector<std::pair<LONG, LONG>> forced;
    for (const ForcedChange& c : list.Rows()) forced.push_back({c.control, c.value});
    EXPECT_EQ(forced, row.forced);
  }
}

// Works on a real page, because a forced change has to move both the document's value and the
// control that shows it. It has its own items, in which the two Zoom radio buttons are separate.
TEST_F(ChecksTest, ForcedChangesReachTheRightControlsOfThePage) {
  HMODULE templates = LoadLibraryW(u"QXVLIBWS.DLL");
  ASSERT_NE(templates, nullptr);
  TestItems pageItems;
  LONG nupOp = pageItems.Add({1025, ITEM_TYPE_COMBO, u"Nup_op", u"", 2098, 4, {{"1x1", 1}, {"2x1", 2}, {"2x2", 4}}});
  LONG nupOn = pageItems.Add({1779, ITEM_TYPE_CHECKBOX, u"Nup", u"", 2097, 4, {{"Off", 0}, {"On", 1}}});
  // Both radio buttons share the feature Zoom and offset 124; the option name tells which value a
  // button stands for, 1 for ZoomAuto and 0 for ZoomManual.
  pageItems.Add({1227, ITEM_TYPE_RADIO, u"Zoom", u"ZoomAuto", 124, 4, {{"ZoomAuto", 1}, {"ZoomManual", 0}}});
  pageItems.Add({1228, ITEM_TYPE_RADIO, u"Zoom", u"ZoomManual", 124, 4, {{"ZoomAuto", 1}, {"ZoomManual", 0}}});
  TestRules none;
  none.Build({}, &pageItems);
  TestHost host;
  host.sheet = &sheet;
  host.items = &pageItems;
  host.rules = &none;
  host.record = record.get();
  SetWalkHost(&host);
  // Start values that differ from the forced ones: manual zoom, N-up on, layout 2. They come
  // before the page is opened, which shows them in its controls.
  sheet.doc.bScaleAuto = 0;
  sheet.doc.bNup = 1;
  sheet.doc.nNup = 2;
  PageLog log;
  HWND page = OpenTestPage(templates, &host, &log);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_ZoomManual), static_cast<UINT>(BST_CHECKED));
  // BeginRun would put the fixture's items into the run, so the run is pointed at the page's own
  // items by hand, and these are bound to the open window.
  CurrentRun().sheet = &sheet;
  CurrentRun().items = &pageItems;
  pageItems.BindToSheet(page, 0, -1);
  ForcedChangeList list;
  list.AddForItem(pageItems, 1025, 4);
  list.AddForItem(pageItems, 1779, 0);
  // Added by address, width and value instead of through an item, so both ways of adding a change
  // are applied in one go.
  list.AddDirect(IDC_ZoomAuto, &sheet.doc.bScaleAuto, 4, 1);
  EXPECT_TRUE(ApplyForcedChanges(page, 0, list));
  EXPECT_EQ(sheet.doc.nNup, 4);
  // Index 2 is the third option, 2x2, whose value is the forced 4.
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_Nup_op, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(sheet.doc.bNup, 0);
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_Nup), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(sheet.doc.bScaleAuto, 1);
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_ZoomAuto), static_cast<UINT>(BST_CHECKED));
  // Checking one radio button has to uncheck its partner, which is a separate control on the same
  // document value.
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_ZoomManual), static_cast<UINT>(BST_UNCHECKED));
  (void)nupOp;
  (void)nupOn;
  // The page goes first, while its host is still set. The host is a local of this test, so the
  // pointer to it is then taken back.
  DestroyWindow(page);
  SetWalkHost(nullptr);
}

TEST_F(ChecksTest, RowsAreAddedOnlyForBoundItemsAndWrittenWithoutTheDialogToo) {
  BeginRun(0);
  ForcedChangeList list;
  EXPECT_FALSE(list.AddForItem(items, 4242, 1)) << "a control without item adds no row";
  EXPECT_TRUE(list.AddForItem(items, IDC_Nup, 0));
  EXPECT_EQ(list.Rows()[0].item, FindItemOfControl(items, 1779));
  sheet.doc.bNup = 1;
  // FALSE means that no control was updated, not that the change was lost: bNup is written to the
  // document without a window.
  EXPECT_FALSE(ApplyForcedChanges(nullptr, 0, list)) << "no control was there to update";
  EXPECT_EQ(sheet.doc.bNup, 0);
}

// The checks the device library decides, with a device library that objects to everything.
struct DeviceChecksTest : ChecksTest {
  // Hides the base function of the same name, so that one is called first: it allocates the tables
  // that the device texts are then stored in.
  static void SetUpTestSuite() {
    ChecksTest::SetUpTestSuite();
    for (int n : {602, 701, 702, 705}) SetMessage(GetChgMessageStrTable(), n, T(n));
    namespace fs = std::filesystem;
    // Both paths fall back to the current directory when their variable is not set.
    const char* root = std::getenv("QXV_ROOT");
    const char* bin = std::getenv("QXV_BIN_DIR");
    fs::path dir = fs::path(root ? root : ".") / "objecting_device";
    fs::create_directories(dir);
    // One library goes under two names into one folder. The anchor copy is loaded here and its
    // handle is given to BindDDProcLibrary, with QXVDDPRC.so lying beside it.
    fs::copy_file(fs::path(bin ? bin : ".") / "walk_standin_ddproc.so", dir / "QXVDDPRC.so",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(bin ? bin : ".") / "walk_standin_ddproc.so", dir / "anchor.so",
                  fs::copy_options::overwrite_existing);
    anchor = LoadLibraryW(Utf8ToUtf16((dir / "anchor.so").string()).c_str());
    BindDDProcLibrary(anchor);
  }
  // Undoes the setup in reverse order: the device binding goes before the message tables.
  static void TearDownTestSuite() {
    UnbindDDProcLibrary();
    ChecksTest::TearDownTestSuite();
  }
  static HMODULE anchor;
};
HMODULE DeviceChecksTest::anchor = nullptr;

// The five changes give the same message 602 and one forced change each. Perfect binding, 2304,
// leads to the input tray's entry name, the same target as a change of the tray itself.
TEST_F(DeviceChecksTest, EntryPapersAndCoverTraysTheDeviceRefusesAreReset) {
  // Stops here if the library was not bound; the rows would otherwise fail for a reason that has
  // nothing to do with the checks.
  ASSERT_NE(DDProc().DDProc_CheckStopEntryPaper, nullptr);
  struct Row {
    const char* name;
    UINT changed;
    // Returns an address inside the document, so the test compares where the change will be
    // written and not just its control.
    std::function<void*(DocDMode&)> target;
    LONG control;
  };
  const std::vector<Row> rows = {
      {"input tray", 1006, [](DocDMode& d) { return (void*)&d.TrayEntryNameSetInfo_InTaryEntryName; }, 3014},
      {"front cover", 1311, [](DocDMode& d) { return (void*)&d.TrayEntryNameSetInfo_FCTaryEntryName; }, 3020},
      {"back cover", 1316, [](DocDMode& d) { return (void*)&d.TrayEntryNameSetInfo_BCTaryEntryName; }, 3023},
      {"binding cover", 2313, [](DocDMode& d) { return (void*)&d.TrayEntryNameSetInfo_PBTaryEntryName; }, 3017},
      {"perfect binding", 2304, [](DocDMode& d) { return (void*)&d.TrayEntryNameSetInfo_InTaryEntryName; }, 3014},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    record->EntryPaperName = 1;
    sheet.doc.bPerfectBinding = 1;
    BeginRun(row.changed);
    ForcedChangeList list;
    WCHAR text[COLLECTED_TEXT_CHARS] = {};
    BOOL listed = FALSE;
    EXPECT_EQ(CollectHardCodedConflicts(nullptr, row.changed, &list, text, COLLECTED_TEXT_CHARS, TRUE, &listed), 1);
    EXPECT_EQ(std::u16string(text), u"Heading:\r\n" + T(602));
    ASSERT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.Rows()[0].control, row.control);
    EXPECT_EQ(list.Rows()[0].target, row.target(sheet.doc));
  }
}

// The entry paper of the edited per-page entry: the device refuses it for a new tray, or for a
// new entry paper under perfect binding; the forced change takes the entry paper off the edited
// entry and its row of the list.
TEST_F(DeviceChecksTest, PerPageEntryPaperTheDeviceRefusesIsTakenOff) {
  // The first two rows fire. The other five each differ from one of them in a single setting, so
  // together they show which conditions the check needs.
  struct Row {
    const char* name;
    LONG columnKind;
    BYTE perfectBinding;
    LONG entryPaperSwitch;
    int16_t entryPaper;  // the edited entry's entry paper (5 is not in the sheet's list)
    std::u16string text;
  };
  const std::vector<Row> rows = {
      {"new tray", 2, 0, 1, 3, u"Heading:\r\n" + T(602)},
      {"new entry paper under perfect binding", 10, 1, 1, 3, u"Heading:\r\n" + T(602)},
      {"new entry paper without perfect binding", 10, 0, 1, 3, u""},
      {"another column", 3, 1, 1, 3, u""},
      {"no entry paper chosen", 2, 0, 1, 0, u""},
      {"entry paper not in the sheet's list", 2, 0, 1, 5, u""},
      {"entry papers off", 2, 0, 0, 3, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    record->EntryPaperName = row.entryPaperSwitch;
    sheet.doc.bPerfectBinding = row.perfectBinding;
    sheet.entryPapers = {{3, 265}};
    PerPageEntryList* perPage = CreatePerPageEntryList();
    PerPageEntry entry{};
    entry.nPaperSource = 0x7FFF;
    entry.nTabEntryPaperTray = row.entryPaper;
    const char16_t name[] = u"Heavy 3";
    // The name lies right behind the two-byte nTabEntryPaperTray and is written as raw bytes,
    // terminator included. It has to be in place before the entry goes into the list and the
    // dialog state, as both are expected to carry it.
    memcpy(reinterpret_cast<BYTE*>(&entry) + offsetof(PerPageEntry, nTabEntryPaperTray) + 2, name, sizeof name);
    AppendPerPageEntry(perPage, &entry);
    sheet.perPage[0] = perPage;
    PerPageDialogState& state = PerPageState();
    state = PerPageDialogState{};
    state.columnKind = row.columnKind;
    // The list number counts from 1, so 1 means sheet.perPage[0], while entryIndex counts from 0.
    state.currentList = 1;
    state.entryIndex = 0;
    state.editedEntry = entry;
    BeginRun(1610);
    ForcedChangeList list;
    WCHAR text[COLLECTED_TEXT_CHARS] = {};
    BOOL listed = FALSE;
    CollectHardCodedConflicts(nullptr, 1610, &list, text, COLLECTED_TEXT_CHARS, TRUE, &listed);
    EXPECT_EQ(std::u16string(text), row.text);
    const bool fires = !row.text.empty();
    ASSERT_EQ(list.Rows().size(), fires ? 1u : 0u);
    // Also called with an empty list, to show that a silent check leaves the entry as it was.
    ApplyForcedChanges(nullptr, 1610, list);
    const int16_t left = fires ? 0 : row.entryPaper;
    // The edited entry and its row in the list are separate copies, and the change has to reach
    // both; in the list the name is checked as well.
    EXPECT_EQ(state.editedEntry.nTabEntryPaperTray, left);
    EXPECT_EQ(perPage->pEntries[0].nTabEntryPaperTray, left);
    const char16_t* kept = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(&perPage->pEntries[0]) +
                                                             offsetof(PerPageEntry, nTabEntryPaperTray) + 2);
    EXPECT_EQ(std::u16string(kept), fires ? u"" : u"Heavy 3");
    // Taken out of the sheet before it is freed.
    sheet.perPage[0] = nullptr;
    FreePerPageEntryList(perPage);
    state = PerPageDialogState{};
  }
  // The forced change of 1610 belongs to the tray and entry-paper columns: another column's
  // run leaves the entry paper.
  PerPageDialogState& state = PerPageState();
  state.columnKind = 3;
  state.editedEntry.nTabEntryPaperTray = 3;
  BeginRun(1610);
  ForcedChangeList list;
  list.AddDirect(IDC_PerPageListPrintType, &state.editedEntry, 0, 0);
  ApplyForcedChanges(nullptr, 1610, list);
  EXPECT_EQ(state.editedEntry.nTabEntryPaperTray, 3);
  state = PerPageDialogState{};
}

// Media weight and pre-punched paper count while the default-media dialog is open; the same weight
// change without it gives nothing. Perfect binding forces the cover mode 2311 to 1 and the tray
// 2313 to 14, whereas a change of the cover mode itself forces just the tray.
TEST_F(DeviceChecksTest, PerfectBindingCoverTrayFollowsTheDevice) {
  struct Row {
    const char* name;
    UINT changed;
    bool mediaDialog;
    std::u16string text;
    std::vector<std::pair<LONG, LONG>> forced;
  };
  const std::vector<Row> rows = {
      {"media weight of the default-media dialog", 1086, true, u"Heading:\r\n" + T(701) + u"\r\n" + T(702),
       {{2311, 1}, {2313, 14}}},
      {"pre-punched paper of the default-media dialog", 1094, true, u"Heading:\r\n" + T(701) + u"\r\n" + T(702),
       {{2311, 1}, {2313, 14}}},
      {"media weight elsewhere", 1086, false, u"", {}},
      {"perfect binding", 2304, false, u"Heading:\r\n" + T(701) + u"\r\n" + T(705), {{2311, 1}, {2313, 14}}},
      {"cover mode", 2311, false, u"Heading:\r\n" + T(701), {{2313, 14}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    record->PerfectBinding = 1;
    sheet.mediaDialogOpen = row.mediaDialog;
    BeginRun(row.changed);
    ForcedChangeList list;
    WCHAR text[COLLECTED_TEXT_CHARS] = {};
    BOOL listed = FALSE;
    CollectHardCodedConflicts(nullptr, row.changed, &list, text, COLLECTED_TEXT_CHARS, TRUE, &listed);
    EXPECT_EQ(std::u16string(text), row.text);
    std::vector<std::pair<LONG, LONG>> forced;
    for (const ForcedChange& c : list.Rows()) forced.push_back({c.control, c.value});
    EXPECT_EQ(forced, row.forced);
  }
}

// The same staple list and edge give position 3 and message 412 in
// StapleAndPunchFollowTheBindingEdge. With a device that objects, the answer is 0 and the position
// keeps its start value.
TEST_F(DeviceChecksTest, ADeviceThatRefusesTheStapleCheckEndsIt) {
  auto staple = StapleRows(412);
  record->StapleList = staple.data();
  sheet.doc.nBinding = 15;
  sheet.doc.bStaple = 1;
  sheet.doc.nStapleMode = 1;
  BeginRun(1046);
  LONG position = 0;
  EXPECT_EQ(GetStapleChangeMessage(record.get(), 1, 15, &position, nullptr, 1046), 0);
  EXPECT_EQ(position, 0);
  record->StapleList = nullptr;
}

}  // namespace
