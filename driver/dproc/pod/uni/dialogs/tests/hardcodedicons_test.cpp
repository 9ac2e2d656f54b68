// The icon texts written in code, outside a constraint run, on a page of the test sheet.
#include <gtest/gtest.h>

#include <cstring>

#include "infoicons.h"
#include "messagetables.h"
#include "testsupport.h"
#include "walkrun.h"
#include "wstr.h"

namespace {

// Changes job settings and model switches, runs the code that writes the icon texts, and reads the
// result from the rows of the shared icon table. Run resets the table before each pass, so that a
// test can compare several states in turn. The message tables are filled with recognisable texts,
// which lets an expected string name the message that was chosen. Data from outside the job, such
// as presets, watermarks and unconfirmed options, comes in through hooks that the tests install
// and must take out again.
struct HardCodedIcons : ::testing::Test {
  ModelFixture model;
  DocumentSheet sheet;
  HWND dialog = nullptr;
  OptionRowS240 media[3]{};
  void SetUp() override {
    ClearMessageTables();
    SetMessage(GetToolChipStrTable, 1, u"Note:\\n");
    SetMessage(GetToolChipStrTable, 2, u"Colour:\\n");
    SetMessage(GetToolChipStrTable, 330, u"%s unconfirmed");
    SetMessage(GetToolChipStrTable, 331, u"%s: %s unconfirmed");
    // Each text carries its own message number, so a wrong choice shows in the comparison. Entry
    // 164 is a format because the resolution text inserts two numbers.
    for (int n : {4, 20, 21, 22, 90, 91, 132, 151, 164, 171, 184, 185, 254, 300, 611, 767})
      SetMessage(GetToolChipStrTable, n, n == 164 ? u"Resolution %d x %d" : u"entry " + Utf8ToUtf16(std::to_string(n)));
    dialog = OpenTestDialog(620, sheet.context());
    ASSERT_NE(dialog, nullptr);
    ResetInfoIconFlags(dialog, GetInfoIconTable());
  }
  void TearDown() override {
    ResetInfoIconFlags(dialog, GetInfoIconTable());
    DestroyWindow(dialog);
  }
  static void SetMessage(HGLOBAL (*table)(), int n, const std::u16string& text) { SetMessageEntry(table, n, text); }
  InfoIconEntry* Row(LONG id) { return FindInfoIconRow(GetInfoIconTable(), id); }
  std::u16string Text(LONG id) { return Row(id)->text; }
  void Run() {
    // Row texts and heading flags persist between passes. Without this reset an icon of the
    // previous state would stay shown, and a heading marked as written would not be written again.
    ResetInfoIconFlags(dialog, GetInfoIconTable());
    AddHardCodedInfoIconTexts(dialog, GetInfoIconTable());
  }
};

TEST_F(HardCodedIcons, ConditionsOfTheSettingsAndTheModel) {
  sheet.block->nDuplex = 1;
  Run();
  EXPECT_EQ(Text(1399), u"entry 91");
  sheet.block->nDuplex = 2;
  sheet.block->bBindingSame = 1;
  Run();
  EXPECT_EQ(Text(1399), u"entry 90");
  EXPECT_EQ(Row(1425)->shown, 0);
  // Always shown, and never shown.
  EXPECT_EQ(Row(2264)->shown, 1);
  EXPECT_EQ(Text(2264), u"entry 300");
  EXPECT_EQ(Row(2563)->shown, 1);
  EXPECT_EQ(Text(2563), u"entry 171");
  EXPECT_EQ(Row(1113)->shown, 0);
  EXPECT_EQ(Row(2191)->shown, 0);
  // The resolution text takes the two working values of the model.
  model.record->ResolutionMatchSetting = 600;
  model.record->ResolutionMatchValue = 1200;
  Run();
  EXPECT_EQ(Text(2216), u"Resolution 600 x 1200");
}

TEST_F(HardCodedIcons, HeadingOncePerIconWithoutItsLastTwoCharacters) {
  model.record->AutoTrapping = 1;
  sheet.block->nColorMode = 1;
  Run();
  EXPECT_EQ(Row(3159)->shown, 1);
  // The heading entry ends in a backslash and an "n" as two characters; these are cut off and a
  // real line break takes their place.
  EXPECT_EQ(Text(3159), u"Colour:\r\nentry 254");
  // Bit 2 records that the heading has been written, which is why the extra call below adds
  // nothing.
  EXPECT_EQ(Row(3159)->headerFlags & 2, 2);
  AddInfoIconHeading(Row(3159), 1, FALSE);  // written once
  EXPECT_EQ(Text(3159), u"Colour:\r\nentry 254");
}

TEST_F(HardCodedIcons, OhpMediaWithUncollatedCopiesSwitchesInterleavingOff) {
  model.record->OHP_Interleave = 1;
  lstrcpynA(media[0].head.key, "Plain", 32);
  media[0].head.value = 1;
  lstrcpynA(media[1].head.key, "OHP", 32);
  media[1].head.value = 5;
  model.record->MediaTypeList = media;
  // The job stores only the number 5; the media list links it to the key "OHP", which the
  // condition depends on.
  sheet.block->nMediaType = 5;
  sheet.block->nCopies = 2;
  sheet.block->bCollate = 0;
  sheet.block->bOHP = 1;
  Run();
  EXPECT_EQ(Row(1154)->shown, 1);
  EXPECT_EQ(Text(1154), u"entry 132");
  EXPECT_EQ(sheet.block->bOHP, 0);
  // The pass before has itself cleared this setting, so it must be set again. With a single copy
  // collation does not matter, and the setting survives.
  sheet.block->bOHP = 1;
  sheet.block->nCopies = 1;
  Run();
  EXPECT_EQ(Row(1154)->shown, 0);
  EXPECT_EQ(sheet.block->bOHP, 1);
  // The list points into an array of this fixture, so the model gives up the pointer before either
  // of them is destroyed.
  model.record->MediaTypeList = nullptr;
}

TEST_F(HardCodedIcons, PostCardStatusWhileItsCheckIsNotRunning) {
  model.record->FullBleed_PostCard = 1;
  // The state holds the message number itself: 611 here selects "entry 611", placed under the
  // heading.
  sheet.doc->uiState.state.nPostCardStatusEntry = 611;
  Run();
  EXPECT_EQ(Row(3300)->shown, 1);
  EXPECT_EQ(Text(3300), u"Note:\r\nentry 611");
  sheet.doc->uiState.state.bPostCardCheckRunning = 1;
  Run();
  EXPECT_EQ(Row(3300)->shown, 0);
}

// The hook lambdas capture nothing, so the tests pass them their answers through this object and
// the one below, and reset both at the end.
struct PresetState {
  BOOL flag = FALSE, locked = FALSE;
  int with = 0, without = 0;
  bool selected = false;
} g_presets;
struct WatermarkState {
  bool selected = false;
  BOOL hasKey = FALSE;
  int kind = 0;
} g_watermark;

// The acquisition settings' machines with the driver-password interface, while the selected
// machine has none; the per-page feed-direction column without a paper; a shared form needs its
// list's selection.
TEST_F(HardCodedIcons, UnconfirmedOptionsPerPageFeedAndSharedForms) {
  InfoIconHooks hooks{};
  hooks.unconfirmedDeviceOptions = [](const PageContext*, InfoIconOptionRow* rows, int max) {
    if (max < 2) return 0;
    // The first row has an option name only and takes message 330; the second also has a value and
    // takes 331, which inserts both.
    lstrcpynW(rows[0].option, u"Finisher", 48);
    lstrcpynW(rows[1].option, u"Punch Unit", 48);
    lstrcpynW(rows[1].value, u"2/4 Holes", 48);
    return 2;
  };
  SetInfoIconHooks(hooks);
  Run();
  EXPECT_EQ(Row(3283)->shown, 0) << "the switch is off";
  model.record->VXLKDriverUserPassword = 1;
  Run();
  EXPECT_EQ(Text(3283), u"Note:\r\nFinisher unconfirmed\r\nPunch Unit: 2/4 Holes unconfirmed");
  sheet.doc->uiState.state.bDriverPasswordSupported = 1;
  Run();
  EXPECT_EQ(Row(3283)->shown, 0) << "the selected machine has the driver password";
  sheet.doc->uiState.state.bDriverPasswordSupported = 0;

  PerPageState().columnKind = 14;
  PerPageState().selectedCode = 0;
  Run();
  EXPECT_EQ(Text(3463), u"entry 767");
  PerPageState().selectedCode = 3;
  Run();
  EXPECT_EQ(Row(3463)->shown, 0);
  // The per-page state is shared beyond this test, so it goes back to its defaults before the next
  // pass.
  PerPageState() = PerPageDialogState{};
  Run();
  EXPECT_EQ(Row(3289)->shown, 0) << "no shared overlay folder here";
  SetInfoIconHooks(InfoIconHooks{});
}

TEST_F(HardCodedIcons, PresetAndWatermarkIconsFromTheirStores) {
  InfoIconHooks hooks{};
  hooks.presetRows = [](HWND, BOOL* flag, BOOL* locked, int* with, int* without) {
    *flag = g_presets.flag, *locked = g_presets.locked, *with = g_presets.with, *without = g_presets.without;
    // The return value tells whether a row is selected. With 0 the icon stays hidden.
    return g_presets.selected ? 1 : 0;
  };
  hooks.selectedWatermark = [](HWND, const PageContext*, BOOL* hasKey, int* kind) {
    *hasKey = g_watermark.hasKey, *kind = g_watermark.kind;
    return g_watermark.selected ? 1 : 0;
  };
  SetInfoIconHooks(hooks);
  Run();
  EXPECT_EQ(Row(1927)->shown, 0);  // nothing selected
  // Of the two counts, 25 and 3, the first is the number of flagged rows; being above 19, it
  // brings up entry 4.
  g_presets = {TRUE, FALSE, 25, 3, true};
  Run();
  EXPECT_EQ(Text(1927), u"entry 20");  // without administer access, a flagged row
  EXPECT_EQ(Text(1929), u"entry 4");   // more than 19 flagged rows
  // Sheet flags equal to 1 (bits 5 and 6 of the UI state's flags): the watermark kinds.
  sheet.doc->uiState.state.dwFlags = 0x20;
  g_watermark = {true, FALSE, 1};
  Run();
  EXPECT_EQ(Text(2218), u"entry 184");
  EXPECT_EQ(Row(2547)->shown, 0);
  // Only the key differs from the pass before: icon 2218 changes from entry 184 to 185, and icon
  // 2547 appears.
  g_watermark = {true, TRUE, 1};
  Run();
  EXPECT_EQ(Text(2218), u"entry 185");
  EXPECT_EQ(Text(2547), u"entry 151");
  SetInfoIconHooks(InfoIconHooks{});
  g_presets = {};
  g_watermark = {};
}

}  // namespace
