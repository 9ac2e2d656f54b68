// The media-type dialogs: which columns the tray list shows per model, and the shipped model's
// dialogs worked as a user would (a tray's media, the bypass tray's dialog and tab, the weight
// unit, Default, Cancel).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devmodeedit.h"
#include "mediatypelist.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "qxvuiprinter.h"

namespace fs = std::filesystem;

namespace {

TEST(MediaTrayList, ColumnsByTheModelsDialogType) {
  // Tray, paper profile, size, orientation, entry paper, type, weight, colour, pre-punched.
  struct Case {
    LONG dialogType;
    LONG weight, colour, hole;
    const char* shown;  // one letter per column: x shown, . not
  } cases[] = {
      {1, 1, 1, 1, "x....xxxx"}, {4, 1, 1, 1, "x....xxxx"}, {2, 1, 1, 1, "x....x.xx"},
      {3, 1, 1, 1, "x....x..."}, {1, 0, 1, 0, "x....x.x."}, {0, 1, 1, 1, "........."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.dialogType << " " << c.shown);
    FeatureRecord record{};
    record.Dlg_MediaType = c.dialogType;
    record.MediaWeight = c.weight;
    record.MediaColor = c.colour;
    record.MediaPrePunched = c.hole;
    record.MediaPaperProfile = 1;
    record.EntryPaperName = 1;
    std::string seen;
    for (int column = 0; column < kMediaColumnCount; ++column)
      seen += IsMediaTypeColumnShown(&record, MediaColumnKey(column)) ? 'x' : '.';
    EXPECT_EQ(seen, c.shown);
  }
  EXPECT_FALSE(IsMediaTypeColumnShown(nullptr, MediaColumnKey(0)));
}

// The shipped model's dialogs opened as the pages open them; the lines each run must print and
// must not print.
TEST(MediaDialogsShipped, WhatTheUserSetsReachesTheDocument) {
  RunTool("qxvadmin", "remove-printer 'Media Demo'");  // left by an earlier run of the suite
  InstallUiPrinter("Media Demo");
  // A document fed from tray 1: the sheet's validation takes the document's media type from
  // that tray's record, not from the automatic tray's.
  const std::string trayOne = DevmodeWith("Media Demo", "media-tray1.dm", [](DEVMODEW& pub, DocDMode& doc) {
    pub.dmDefaultSource = static_cast<short>(doc.PTInfoEach[0].nValue);
    doc.nDefaultSource = doc.PTInfoEach[0].nValue;
  });
  struct Case {
    int dialog;
    const char* steps;
    std::vector<std::string> says;
    std::vector<std::string> never;
    std::string devmode;  // empty: the printer's default
  } cases[] = {
      // The media of the tray chosen in the tray list.
      {130, "  listview 1848 2\n  choose 1086 2\n  ok\n", {"result IDOK\n", "PTInfoEach[2].nPaperWeight: 257 -> 259\n"},
       {"PTInfoEach[0]", "PTInfoEach[1]"}},
      {130, "  choose 1003 3\n  cancel\n", {"result IDCANCEL\n"}, {"PTInfoEach", "nMediaType"}},
      // The bypass tray's dialog edits the automatic tray's record alone; its Default takes the
      // document defaults back.
      {164, "  choose 1003 2\n  ok\n", {"result IDOK\n", "PTInfoAuto.nPaperType2: 1 -> 2\n"},
       {"nMediaType", "PTInfoEach"}, trayOne},
      {164, "  choose 1003 2\n  choose 1086 3\n  click 1032\n  ok\n", {"result IDOK\n"}, {"PTInfoAuto"}, trayOne},
      {3151, "  listview 1848 1\n  choose 1003 4\n  ok\n", {"dialog 3154\n", "dialog 3155\n", "PTInfoEach[1].nPaperType2: 1 -> 4\n"},
       {"PTInfoAuto"}},
      // The bypass tray's tab edits the automatic tray's record, which is the document's tray.
      {3151, "  tab 1\n  choose 1003 2\n  ok\n", {"PTInfoAuto.nPaperType2: 1 -> 2\n", "nMediaType: 1 -> 2\n"},
       {"PTInfoEach"}},
      {3151, "  choose 3253 1\n  ok\n", {"byWeightUnitDoc: 0 -> 5\n"}, {}},
      {3151, "  listview 1848 1\n  choose 1003 4\n  cancel\n", {"result IDCANCEL\n"}, {"PTInfoEach", "nMediaType"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dialog << "\n" << c.steps);
    const std::string dir = QxvRootDir() + "/media-png-" + std::to_string(n);
    const std::string script = WriteRootFile("media-" + std::to_string(n++) + ".txt",
                                             "dialog " + std::to_string(c.dialog) + "\n" + c.steps);
    ToolRun r = RunTool("qxvui", "dialog --printer 'Media Demo' --id " + std::to_string(c.dialog) + " --script '" +
                                     script + "' --png '" + dir + "'" +
                                     (c.devmode.empty() ? "" : " --devmode '" + c.devmode + "'"));
    EXPECT_EQ(r.code, 0) << r.out;
    for (const std::string& line : c.says) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    for (const std::string& line : c.never) EXPECT_EQ(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_GT(fs::file_size(dir + "/dialog-" + std::to_string(c.dialog) + ".png"), 1000u);
  }
}

}  // namespace
