// The per-page settings dialog and its pop-ups on the Cover page of a printer of the shipped
// model, driven by qxvui scripts: the rows and buttons the user sees, the keystrokes refused,
// what Cancel and OK leave in the lists and the DEVMODE.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "qxvuiprinter.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

// The per-page lists the user keeps are stored per printer and per user, so each test works on
// a printer of its own and finds its lists empty whatever an earlier test kept.
std::string g_printer;

void UsePrinter(const std::string& printer) {
  InstallUiPrinterInFreshRoot("QXV Demo");
  if (printer != "QXV Demo") InstallUiPrinter(printer);
  g_printer = printer;
}

ToolRun RunSheet(const std::string& name, const std::string& script, const std::string& extra = "") {
  return RunTool("qxvui", "sheet --printer '" + g_printer + "' --script " + WriteRootFile(name, script) + " " + extra);
}

// The Cover page with per-page printing switched on, its per-page button pressed; the sheet
// is then closed with `close`.
std::string OpenPerPage(const std::string& close) {
  return "sheet\n  page 203\n  click 1159\n  click 1215\n  press " + close + "\n";
}

// The lines the script's state steps wrote for one control, in order.
std::vector<std::string> States(const std::string& out, int id) {
  std::vector<std::string> lines;
  const std::string head = "control " + std::to_string(id) + " ";
  for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1))
    lines.push_back(out.substr(at + head.size(), out.find('\n', at) - at - head.size()));
  return lines;
}

// Element rows of a fresh list: add, and give each its own page.
std::string AddElements(int count) {
  std::string steps;
  for (int i = 1; i <= count; ++i) steps += "  click 1102\n  type 1614 " + std::to_string(i) + "\n";
  return steps;
}

TEST(PerPageSheet, TheShownSettingsReachTheDevmodeAndThePicture) {
  UsePrinter("QXV Demo");
  const std::string dir = QxvRootDir() + "/perpage-show";
  ToolRun r = RunSheet("show.txt",
                       "sheet\n"
                       "  page 202\n"
                       "  click 1026\n"
                       "  choosetext 1047 1 Staple (Top Left)\n"
                       "  page 203\n"
                       "  click 1148\n"
                       "  click 1159\n"
                       "  click 1215\n"
                       "  press ok\n"
                       "dialog 2297\n"
                       "  click 1102\n"
                       "  type 1614 2-3\n"
                       "  state 1539\n"
                       "  ok\n",
                       "--png " + dir);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 203 \"Cover Page\"\ndialog 2297 \"Per-Page Settings\"\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "control 1539 SysListView32 \"\" items 3 selected 1 enabled")) << r.out;
  for (const char* change : {"result IDOK\n", "bStaple: 0 -> 1\n", "bFrontCover: 0 -> 1\n",
                             "CoverMFP_bUsePerPageSet: 0 -> 1\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << r.out;
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + dir + "/dialog-2297.png 2>&1");
  EXPECT_EQ(m.code, 0) << m.out;
}

TEST(PerPageSheet, RowsButtonsAndTheElementCheck) {
  UsePrinter("Per-Page Rows");
  // The first element of an empty list lands between the two fixed rows; alone it moves
  // neither way. Leaving it with an empty page text is refused with a message.
  ToolRun first = RunSheet("first.txt", OpenPerPage("cancel") +
                                            "dialog 2297\n"
                                            "  state 1539\n"
                                            "  click 1102\n"
                                            "  state 1539\n"
                                            "  state 1612\n"
                                            "  state 1105\n"
                                            "  listview 1539 0\n"
                                            "  state 1539\n"
                                            "  type 1614 4\n"
                                            "  listview 1539 0\n"
                                            "  state 1539\n"
                                            "  state 1614\n"
                                            "  cancel\n"
                                            "messagebox 1 \"not complete\"\n");
  EXPECT_EQ(States(first.out, 1539),
            (std::vector<std::string>{"SysListView32 \"\" items 2 selected 0 enabled",
                                      "SysListView32 \"\" items 3 selected 1 enabled",
                                      "SysListView32 \"\" items 3 selected 1 enabled",
                                      "SysListView32 \"\" items 3 selected 0 enabled"}))
      << first.out;
  EXPECT_TRUE(Has(first.out, "control 1612 Button \"Up\" disabled\ncontrol 1105 Button \"Down\" disabled\n"))
      << first.out;
  EXPECT_TRUE(Has(first.out, "messagebox \"Warning\" \"The setting is not complete.")) << first.out;
  EXPECT_TRUE(Has(first.out, "control 1614 Edit \"\" disabled")) << "a fixed row edits no page text: " << first.out;
  EXPECT_FALSE(Has(first.out, "qxvui: ")) << first.out;

  // The model lets a list hold 64 elements: Add greys at the 64th and comes back after a
  // delete; the first element cannot move up, the last not down.
  ToolRun full = RunSheet("full.txt", OpenPerPage("cancel") + "dialog 2297\n" + AddElements(64) +
                                          "  state 1539\n"
                                          "  state 1102\n"
                                          "  listview 1539 1\n"
                                          "  state 1612\n"
                                          "  state 1105\n"
                                          "  listview 1539 64\n"
                                          "  state 1612\n"
                                          "  state 1105\n"
                                          "  click 1098\n"
                                          "  state 1539\n"
                                          "  state 1102\n"
                                          "  cancel\n");
  EXPECT_EQ(States(full.out, 1539), (std::vector<std::string>{"SysListView32 \"\" items 66 selected 64 enabled",
                                                              "SysListView32 \"\" items 65 selected 64 enabled"}))
      << full.out;
  EXPECT_EQ(States(full.out, 1102), (std::vector<std::string>{"Button \"Add\" disabled", "Button \"Add\" enabled"}))
      << full.out;
  EXPECT_EQ(States(full.out, 1612), (std::vector<std::string>{"Button \"Up\" disabled", "Button \"Up\" enabled"}))
      << full.out;
  EXPECT_EQ(States(full.out, 1105),
            (std::vector<std::string>{"Button \"Down\" enabled", "Button \"Down\" disabled"}))
      << full.out;
  EXPECT_FALSE(Has(full.out, "qxvui: ")) << full.out;
}

TEST(PerPageSheet, KeystrokesThatWouldSpoilThePageTextAreUndone) {
  UsePrinter("Per-Page Keys");
  const char* const tab = "  listbox 1609 1\n  choose 1610 1\n";  // the element takes tab paper 1
  const char* const blankFront = "  choose 1610 4\n";                // a blank sheet in front of page 1
  struct Case {
    const char* page;   // the element's page before
    const char* setup;  // steps that make the element what it is
    const char* typed;
    const char* shown;
  } cases[] = {
      // A tab sheet goes on one page: the hyphen and the comma are taken back as typed.
      {"3", tab, "3-4", "34"},
      {"3", tab, "3,5", "35"},
      {"3", tab, "12", "12"},
      {"3", "", "3-4", "3-4"},
      {"3", "", "3,5", "3,5"},
      // Page 0 is refused for every element; the edit keeps the page it had.
      {"3", "", "0", "3"},
      // The blank sheet in front goes before page 1 only.
      {"1", blankFront, "1", "1"},
      {"1", blankFront, "12", "1"},
      {"1", blankFront, "2", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setup) + c.typed);
    ToolRun r = RunSheet("keys.txt", OpenPerPage("cancel") + "dialog 2297\n  click 1102\n  type 1614 " + c.page +
                                         "\n" + c.setup + "  type 1614 " + c.typed + "\n  state 1614\n  cancel\n");
    EXPECT_TRUE(Has(r.out, std::string("control 1614 Edit \"") + c.shown + "\" enabled\n")) << r.out;
    EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  }
}

TEST(PerPageSheet, CancelPutsBackEveryListAndOkKeepsThem) {
  UsePrinter("Per-Page Lists");
  // The first visit adds, deletes, renames (the rename copies the list into the sheet) and
  // adds to a second list, then cancels; the second visit renames and fills list 2 and keeps
  // it; the third looks.
  ToolRun r = RunSheet("lists.txt",
                       "sheet\n  page 203\n  click 1159\n  click 1215\n  click 1215\n  click 1215\n  press cancel\n"
                       "dialog 2297\n"
                       "  click 1102\n"
                       "  type 1614 2-3\n"
                       "  click 1102\n"
                       "  type 1614 5\n"
                       "  click 1098\n"
                       "  click 1095\n"
                       "  choose 1092 1\n"
                       "  click 1102\n"
                       "  type 1614 7\n"
                       "  cancel\n"
                       "dialog 138\n"
                       "  type 1626 Reports\n"
                       "  ok\n"
                       "dialog 2297\n"
                       "  state 1092\n"
                       "  state 1539\n"
                       "  choose 1092 1\n"
                       "  state 1539\n"
                       "  click 1102\n"
                       "  type 1614 8\n"
                       "  click 1095\n"
                       "  ok\n"
                       "dialog 138\n"
                       "  type 1626 Chapters\n"
                       "  ok\n"
                       "dialog 2297\n"
                       "  state 1092\n"
                       "  state 1539\n"
                       "  choose 1092 0\n"
                       "  state 1092\n"
                       "  state 1539\n"
                       "  cancel\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(States(r.out, 1092),
            (std::vector<std::string>{"ComboBox \"List 1\" items 10 selected 0 enabled",
                                      "ComboBox \"Chapters\" items 10 selected 1 enabled",
                                      "ComboBox \"List 1\" items 10 selected 0 enabled"}))
      << r.out;
  // Two fixed rows: list 1 and list 2 are empty again after the Cancel; list 2 keeps its
  // element after the OK, and the document stays on it.
  EXPECT_EQ(States(r.out, 1539), (std::vector<std::string>{"SysListView32 \"\" items 2 selected 0 enabled",
                                                           "SysListView32 \"\" items 2 selected 0 enabled",
                                                           "SysListView32 \"\" items 3 selected 0 enabled",
                                                           "SysListView32 \"\" items 2 selected 0 enabled"}))
      << r.out;
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
}

TEST(PerPageSheet, ThePositionPopupsCancelToWhatTheyFoundAndTheOuterCancelWins) {
  UsePrinter("Per-Page Positions");
  struct Case {
    const char* popup;
    const char* outer;
    bool kept;
  } cases[] = {{"ok", "ok", true}, {"cancel", "ok", false}, {"ok", "cancel", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.popup) + " " + c.outer);
    ToolRun r = RunSheet("positions.txt", OpenPerPage("ok") + "dialog 2297\n  click 1107\n  click 1100\n  " +
                                              c.outer + "\ndialog 139\n  choose 1050 1\n  " + c.popup +
                                              "\ndialog 153\n  choose 1047 2\n  " + c.popup + "\n");
    EXPECT_TRUE(Has(r.out, "dialog 139 \"Punch Position\"\ndialog 153 \"Staple Position\"\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
    EXPECT_EQ(Has(r.out, "nPunchNum: 0 -> 1\n"), c.kept) << r.out;
    EXPECT_EQ(Has(r.out, "nStapleMode: 0 -> 3\n"), c.kept) << r.out;
    if (!c.kept) {
      EXPECT_FALSE(Has(r.out, "nPunchNum")) << r.out;
      EXPECT_FALSE(Has(r.out, "nStapleMode")) << r.out;
    }
  }
}

TEST(PerPageSheet, ANewNumberOfTabsSendsTheTabElementsBackToContinue) {
  UsePrinter("Per-Page Tabs");
  struct Case {
    const char* close;
    const char* after;  // the tab position combo once the tab paper dialog closed
  } cases[] = {
      // Seven tabs: "continue", seven positions and the end row; the element continues.
      {"ok", "ComboBox \"\" items 8 selected 0 enabled"},
      {"cancel", "ComboBox \"\" items 6 selected 2 enabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.close);
    ToolRun r = RunSheet("tabs.txt", OpenPerPage("cancel") +
                                         "dialog 2297\n"
                                         "  click 1102\n"
                                         "  type 1614 3\n"
                                         "  listbox 1609 1\n"
                                         "  choose 1610 1\n"
                                         "  choose 1676 2\n"
                                         "  state 1676\n"
                                         "  click 1109\n"
                                         "  state 1676\n"
                                         "  cancel\n"
                                         "dialog 209\n"
                                         "  choose 1002 6\n"
                                         "  " + c.close + "\n"
                                         "messagebox 6\n");
    // The combo keeps no texts (it draws its rows from their records): its text is left out.
    std::vector<std::string> seen = States(r.out, 1676);
    for (std::string& line : seen) {
      const size_t open = line.find('"'), close = line.find('"', open + 1);
      line.erase(open + 1, close - open - 1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ComboBox \"\" items 6 selected 2 enabled", c.after})) << r.out;
    EXPECT_TRUE(Has(r.out, "dialog 209 \"Tab Paper Settings\"\n")) << r.out;
  }
}

// The output paper's custom size opens the per-page user paper size dialog: its Cancel puts the
// element's output paper back as it was (A4), its OK keeps the custom size.
TEST(PerPageSheet, TheCustomOutputSizeAsksForItsSizeAndCancelPutsThePaperBack) {
  UsePrinter("Per-Page Custom Size");
  // The output paper list as the model gives it: "Same as Document", "Custom Size", A3, A4, ...
  const char* const outputPaper = "  listbox 1609 3\n";
  struct Case {
    const char* close;
    const char* after;
  } cases[] = {
      {"cancel", "items 12 selected 3 enabled"},
      {"ok", "items 12 selected 1 enabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.close);
    ToolRun r = RunSheet("custom.txt", OpenPerPage("cancel") + "dialog 2297\n  click 1102\n  type 1614 3\n" + outputPaper +
                                           "  choose 1610 3\n"
                                           "  state 1610\n"
                                           "  choose 1610 1\n"
                                           "  state 1610\n"
                                           "  cancel\n"
                                           "dialog 3312\n"
                                           "  type 3314 150\n"
                                           "  " + c.close + "\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "dialog 2297 \"Per-Page Settings\"\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "dialog 3312 \"Custom Size\"\n")) << r.out;
    // The combo keeps no texts (it draws its rows from their records): its text is left out.
    std::vector<std::string> seen = States(r.out, 1610);
    for (std::string& line : seen) line = line.substr(line.rfind('"') + 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"items 12 selected 3 enabled", c.after})) << r.out;
    EXPECT_FALSE(Has(r.out, "messagebox")) << r.out;
    EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  }
}

// The perfect binding dialog opened on its own over the printer's document settings.
TEST(PerfectBindingSheet, TheSpineWidthFollowsTheCoverModeAndIsCheckedAtOk) {
  UsePrinter("QXV Demo");
  ToolRun r = RunTool("qxvui", "dialog --printer '" + g_printer + "' --id 2309 --script " +
                                   WriteRootFile("binding.txt",
                                                 "dialog 2309\n"
                                                 "  choose 2311 1\n"
                                                 "  state 2319\n"
                                                 "  choose 2311 2\n"
                                                 "  state 2319\n"
                                                 "  type 2319 45\n"
                                                 "  ok\n"
                                                 "  state 2319\n"
                                                 "  type 2319 12.5\n"
                                                 "  ok\n"
                                                 "messagebox 1 \"spine width\"\n"));
  EXPECT_EQ(r.code, 0) << r.out;
  // Printed covers (mode 2) take no spine width, mode 3 does.
  EXPECT_EQ(States(r.out, 2319), (std::vector<std::string>{"Edit \"10.0\" disabled", "Edit \"10.0\" enabled",
                                                           "Edit \"45\" enabled"}))
      << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Warning\" \"The value entered is not valid.\n\nEnter a spine width from 1 to 30."))
      << r.out;
  for (const char* change : {"result IDOK\n", "nCoverMode: 1 -> 3\n", "nSpinWidth_mm: 100 -> 125\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << r.out;
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
}

}  // namespace
