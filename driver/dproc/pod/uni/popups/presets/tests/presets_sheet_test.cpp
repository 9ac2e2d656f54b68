// Presets on the document sheet of a printer of the shipped model, driven by qxvui scripts: the
// save dialog, the easy-set group that lists, picks and re-saves presets, and the automatic
// apply of imported settings, which only the imported block may trigger.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "privatedevmode.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "qxvuiprinter.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPrinter[] = "QXV Demo";

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

size_t Count(const std::string& out, const std::string& what) {
  size_t n = 0;
  for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
  return n;
}

void InstallDemoPrinter() { InstallUiPrinterInFreshRoot(kPrinter); }

ToolRun Sheet(const std::string& script, const std::string& extra = "") {
  return RunTool("qxvui", std::string("sheet --printer '") + kPrinter + "' " + extra + " --script " +
                              WriteRootFile("sheet.txt", script));
}

// The save dialog opened from the Other page's easy-set group, as its Save button opens it.
ToolRun SaveDialog(const std::string& script) {
  return RunTool("qxvui", std::string("dialog --printer '") + kPrinter + "' --page 206 --id 220 --script " +
                              WriteRootFile("save.txt", script));
}

std::string Presets() { return RunTool("qxvsettings", std::string("preset list --printer '") + kPrinter + "'").out; }

TEST(PresetsOnTheSheet, ASavedPresetIsListedPickedAndLeftForUntitledWhenChanged) {
  InstallDemoPrinter();
  ToolRun saved = SaveDialog(
      "dialog 220\n"
      "  type 1901 \"Two-up draft\"\n"
      "  check 1904 0\n"
      "  ok\n");
  EXPECT_EQ(saved.code, 0) << saved.out;
  EXPECT_TRUE(Has(saved.out, "dialog 220 \"Save Settings\"\n")) << saved.out;
  EXPECT_TRUE(Has(saved.out, "result IDOK\n")) << saved.out;
  EXPECT_FALSE(Has(saved.out, "qxvui: ")) << saved.out;
  // Unshared: the user's own list, with the default icon shown.
  const std::string list = Presets();
  EXPECT_TRUE(Has(list, "private protect=0 icon=1/56 ")) << list;
  EXPECT_TRUE(Has(list, "\"Two-up draft\"")) << list;

  // Picking it on the sheet: the group stands on it with Save greyed, and the DEVMODE names it as
  // a private preset.
  ToolRun picked = Sheet(
      "sheet\n"
      "  page 206\n"
      "  choosetext 1132 \"Two-up draft\"\n"
      "  state 1132\n"
      "  state 1133\n"
      "  press ok\n");
  EXPECT_EQ(picked.code, 0) << picked.out;
  EXPECT_TRUE(Has(picked.out, "control 1132 ComboBox \"Two-up draft\" items 2 selected 1 enabled\n")) << picked.out;
  EXPECT_TRUE(Has(picked.out, "control 1133 Button \"Save Set\" disabled\n")) << picked.out;
  EXPECT_TRUE(Has(picked.out, "result IDOK\n")) << picked.out;
  EXPECT_TRUE(Has(picked.out, "CurrentEasySetKind: 0 -> 2\n")) << picked.out;
  EXPECT_TRUE(Has(picked.out, "CurrentEasySetName:  -> Two-up draft\n")) << picked.out;

  // A change after the pick leaves the preset: "Untitled" is added and chosen, Save comes back.
  ToolRun changed = Sheet(
      "sheet\n"
      "  page 206\n"
      "  choosetext 1132 \"Two-up draft\"\n"
      "  click 2261\n"
      "  state 1132\n"
      "  state 1133\n"
      "  press cancel\n");
  EXPECT_TRUE(Has(changed.out, "control 1132 ComboBox \"Untitled\" items 3 selected 2 enabled\n")) << changed.out;
  EXPECT_TRUE(Has(changed.out, "control 1133 Button \"Save Set\" enabled\n")) << changed.out;

  // The group's Save stores the changed settings as a new preset and stands on it; an
  // administrator's preset is shared by default.
  ToolRun group = Sheet(
      "sheet\n"
      "  page 206\n"
      "  click 2261\n"
      "  click 1133\n"
      "  state 1132\n"
      "  state 1133\n"
      "  press ok\n"
      "dialog 0\n"
      "  type 1901 \"Office\"\n"
      "  ok\n");
  EXPECT_EQ(group.code, 0) << group.out;
  EXPECT_TRUE(Has(group.out, "control 1132 ComboBox \"Office\" items 3 selected 2 enabled\n")) << group.out;
  EXPECT_TRUE(Has(group.out, "control 1133 Button \"Save Set\" disabled\n")) << group.out;
  EXPECT_TRUE(Has(group.out, "CurrentEasySetKind: 0 -> 1\n")) << group.out;
  EXPECT_TRUE(Has(group.out, "CurrentEasySetName:  -> Office\n")) << group.out;
  EXPECT_TRUE(Has(group.out, "bPPTRmvWhiteBkg: 1 -> 0\n")) << group.out;
  EXPECT_TRUE(Has(Presets(), "shared protect=0 icon=1/56 flags=00000000 \"Office\"")) << Presets();

  // The user's order is kept under his key and brought back on the next sheet: the private
  // preset saved first stays before the shared one saved after it.
  const std::string registry = RunTool("qxvadmin", "export").out;
  for (const char* value : {"\"EasySetOrder01\"=\"0,Default\"", "\"EasySetOrder02\"=\"1,Two-up draft\"",
                            "\"EasySetOrder03\"=\"0,Office\"", "\"EasySetOrderCnt\"=dword:00000003"})
    EXPECT_TRUE(Has(registry, value)) << value;
  ToolRun reopened = Sheet("sheet\n  page 206\n  choose 1132 1\n  state 1132\n  press cancel\n");
  EXPECT_TRUE(Has(reopened.out, "control 1132 ComboBox \"Two-up draft\" items 3 selected 1 enabled\n")) << reopened.out;
}

TEST(PresetsOnTheSheet, TheSaveDialogRefusesAMissingOrTakenNameAndStaysOpen) {
  InstallDemoPrinter();
  ToolRun first = SaveDialog("dialog 220\n  type 1901 \"Duplex\"\n  check 1904 0\n  ok\n");
  ASSERT_TRUE(Has(first.out, "result IDOK\n")) << first.out;
  const std::string before = Presets();
  struct Case {
    const char* name;
    const char* says;
  } cases[] = {
      {"", "Enter 1 to 31 characters."},
      {"Duplex", "\"Duplex\" already exist. Enter another name."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = SaveDialog(std::string("dialog 220\n  type 1901 \"") + c.name +
                           "\"\n"
                           "  check 1904 0\n"
                           "  ok\n"
                           "  state 1901\n"
                           "  cancel\n"
                           "messagebox 1\n");
    EXPECT_TRUE(Has(r.out, "messagebox \"Warning\"")) << r.out;
    EXPECT_TRUE(Has(r.out, c.says)) << r.out;
    // The dialog was still there after the message, its name edit holding what was typed.
    EXPECT_TRUE(Has(r.out, std::string("control 1901 Edit \"") + c.name + "\" enabled\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "result IDCANCEL\n")) << r.out;
  }
  EXPECT_EQ(Presets(), before);
  EXPECT_EQ(Count(before, "\"Duplex\""), 1u) << before;
}

// The recalled groups of a preset saved with "Select All": an administrator's preset is shared and
// recalls the printer's watermarks; an ordinary user's is his own and cannot.
TEST(PresetsOnTheSheet, TheSharedWatermarksAndSharingAreForAnAdministratorOnly) {
  InstallDemoPrinter();
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
  const std::string user = "setpriv --reuid=65534 --regid=65534 --clear-groups --";
  if (system((user + " test -r '" + QxvStorePath() + "'").c_str()) != 0)
    GTEST_SKIP() << "an ordinary user cannot reach " << QxvStorePath();
  struct Case {
    const char* who;
    std::string prefix;
    const char* boxes;  // the Sharing and shared-watermark boxes after Select All
    const char* listed;
  } cases[] = {
      {"administrator", "",
       "control 1904 Button \"Sharing\" checked enabled\ncontrol 1926 Button \"Watermark Pub\" checked enabled\n",
       "shared protect=0 icon=1/56 flags=11111110 \"All administrator\""},
      {"user", user + " env QXV_ROOT='" + QxvRootDir() + "' HOME=/tmp",
       "control 1904 Button \"Sharing\" unchecked disabled\ncontrol 1926 Button \"Watermark Pub\" unchecked disabled\n",
       "private protect=0 icon=1/56 flags=11111100 \"All user\""},
  };
  const std::string bin = std::string(getenv("QXV_BIN_DIR")) + "/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    const std::string script = WriteRootFile(std::string("all-") + c.who + ".txt",
                                             std::string("dialog 220\n  type 1901 \"All ") + c.who +
                                                 "\"\n  click 1034\n  state 1904\n  state 1926\n  ok\n");
    ToolRun r = RunCommandLine(c.prefix + " '" + bin + "qxvui' dialog --printer '" + kPrinter +
                               "' --page 206 --id 220 --script " + script + " 2>&1 </dev/null");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, c.boxes)) << r.out;
    EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
    ToolRun list = RunCommandLine(c.prefix + " '" + bin + "qxvsettings' preset list --printer '" + kPrinter +
                                  "' 2>&1 </dev/null");
    EXPECT_TRUE(Has(list.out, c.listed)) << list.out;
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Only the block the settings import stored closes the sheet by itself, once; a DEVMODE that
// carries the flag from elsewhere opens the sheet as usual and loses the flag.
TEST(PresetsOnTheSheet, OnlyTheImportedBlockAppliesItselfAndOnlyOnce) {
  InstallDemoPrinter();
  const std::string exported = QxvRootDir() + "/settings.ini";
  ToolRun ex = RunTool("qxvsettings", std::string("export --printer '") + kPrinter + "' " + exported);
  ASSERT_EQ(ex.code, 0) << ex.out;
  ToolRun im = RunTool("qxvsettings", std::string("import --printer '") + kPrinter + "' " + exported);
  ASSERT_EQ(im.code, 0) << im.out;

  // The imported block is the printer's defaults with the flag set. The same with one other
  // setting changed and a sound checksum, as an application could hand it over, is not it.
  const std::string forged = QxvRootDir() + "/forged.dm";
  ToolRun made = RunTool("qxvdevmode", std::string("default --printer '") + kPrinter + "' -o " + forged);
  ASSERT_EQ(made.code, 0) << made.out;
  std::string bytes = ReadFile(forged);
  ASSERT_FALSE(bytes.empty());
  DocDMode* doc = FindOEMDevPtrBounded(bytes.data(), bytes.size());
  ASSERT_NE(doc, nullptr);
  doc->bAutoApply = 1;
  doc->bPPTRmvWhiteBkg = !doc->bPPTRmvWhiteBkg;
  UpdateDModeChecksum(doc);
  std::ofstream(forged, std::ios::binary) << bytes;

  const std::string waits = "sheet\n  page 206\n  state 1132\n  press cancel\n";
  struct Step {
    const char* what;
    std::string extra;
    std::string script;
    const char* result;
  } steps[] = {
      {"the forged block", "--devmode " + forged, waits, "result IDCANCEL\n"},
      {"the imported block", "", "sheet\n  page 206\n", "result IDOK\n"},
      {"the imported block again", "", waits, "result IDCANCEL\n"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ToolRun r = Sheet(s.script, s.extra);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, s.result)) << r.out;
    if (std::string(s.result) == "result IDOK\n") {
      EXPECT_TRUE(Has(r.out, "bAutoApply: 1 -> 0\n")) << r.out;
    } else {
      EXPECT_TRUE(Has(r.out, "control 1132 ComboBox")) << "the page waited for the user: " << r.out;
    }
  }
}

}  // namespace

namespace {

// The edit dialog opened from the Other page's easy-set group, as its Edit button opens it.
ToolRun EditDialog(const std::string& script, const std::string& printer = kPrinter, const std::string& extra = "") {
  return RunTool("qxvui", "dialog --printer '" + printer + "' --page 206 --id 168 " + extra + " --script " +
                              WriteRootFile("edit.txt", script));
}

// Each case works on a printer of its own: a printer's presets are its own.
std::string EditPrinter(const std::string& name) {
  InstallDemoPrinter();
  UiPrinterFiles files;
  files.folder = QxvRootDir() + "/" + name + "-driver";
  InstallUiPrinter(name, files);
  return name;
}

std::string PresetsOf(const std::string& printer) {
  return RunTool("qxvsettings", "preset list --printer '" + printer + "'").out;
}

void SavePrivate(const std::string& printer, const std::string& name) {
  ToolRun r = RunTool("qxvui", "dialog --printer '" + printer + "' --page 206 --id 220 --script " +
                                   WriteRootFile("save.txt", "dialog 220\n  type 1901 \"" + name +
                                                                 "\"\n  check 1904 0\n  ok\n"));
  ASSERT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
}

// What a settings file holds, read by Python's configparser.
std::string ConfigValue(const std::string& path, const std::string& section, const std::string& key) {
  const std::string py = "import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\n"
                         "c.read(sys.argv[1],encoding='utf-8-sig')\nprint(c[sys.argv[2]][sys.argv[3]])\n";
  const std::string script = WriteRootFile("readini.py", py);
  return RunCommandLine("python3 '" + script + "' '" + path + "' '" + section + "' '" + key + "' 2>&1").out;
}

}  // namespace

// The issue's own walk: a settings file imported as the private preset "Imported", the expanded
// summary on the stamp tab, the preset exported to a file and the store saved.
TEST(EditPresetsDialog, ASettingsFileIsImportedSummarisedExportedAndStored) {
  const std::string printer = EditPrinter("Edit Import");
  const std::string settings = QxvRootDir() + "/s.ini", exported = QxvRootDir() + "/imported.QES";
  ToolRun exportRun = RunTool("qxvsettings", "export --printer '" + printer + "' " + settings);
  ASSERT_EQ(exportRun.code, 0) << exportRun.out;
  const std::string png = QxvRootDir() + "/edit-png";
  fs::create_directories(png);
  ToolRun r = EditDialog("dialog 168\n"
                         "  click 1911\n"
                         "  click 1914\n"
                         "  tab 4\n"
                         "  state 1914\n"
                         "  state 1918\n"
                         "  click 1912\n"
                         "  ok\n"
                         "dialog 169\n"
                         "  type 1901 Imported\n"
                         "file " + settings + "\n"
                         "file " + exported + "\n",
                         printer, "--png " + png);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 168 \"Edit Settings\"\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "control 1914 Button \"Hide Setting\" enabled\n")) << r.out;
  // Two places used of the 30 shared and 20 private ones.
  EXPECT_TRUE(Has(r.out, "control 1918 Static \"You can add 48 more\" enabled\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "messagebox")) << r.out;
  EXPECT_TRUE(Has(PresetsOf(printer), "private protect=0 icon=0/0 flags=00000000 \"Imported\"")) << PresetsOf(printer);
  // The export: UTF-8 with its mark, read back by an independent reader.
  const std::string file = ReadFile(exported);
  ASSERT_GE(file.size(), 3u);
  EXPECT_EQ(file.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(ConfigValue(exported, "EasySetName", "name"), "\"Imported\"\n");
  EXPECT_EQ(ConfigValue(exported, "DriverInfo", "system"), "\"Windows NT x86 Version-3\"\n");
  for (const char* picture : {"dialog-168.png", "dialog-169.png"}) EXPECT_TRUE(fs::exists(png + "/" + picture)) << picture;
}

// A name taken by another preset of the same kind is refused and the entry stays current; the
// name of a preset of the other kind may be taken.
TEST(EditPresetsDialog, RenamingOntoAPresetOfTheSameKindIsRefused) {
  const std::string printer = EditPrinter("Edit Rename");
  SavePrivate(printer, "Alpha");
  SavePrivate(printer, "Beta");
  const std::string before = PresetsOf(printer);
  // The list: Default, Alpha, Beta. Beta renamed to Alpha, then another entry chosen; on
  // Windows NT 4 the list's selection is told by the draw that follows a selection draw too.
  const std::string bin = std::string(std::getenv("QXV_BIN_DIR")) + "/";
  const std::string script = WriteRootFile("rename.txt",
                                           "dialog 168\n"
                                           "  listbox 1907 2\n"
                                           "  type 1901 Alpha\n"
                                           "  listbox 1907 0\n"
                                           "  state 1907\n"
                                           "  state 1901\n"
                                           "  cancel\n"
                                           "messagebox 1\n");
  for (const char* system : {"", "4.0.1381"}) {
    SCOPED_TRACE(system);
    ToolRun r = RunCommandLine(std::string(system[0] ? "QXV_OSVERSION=" : "") + system + " '" + bin +
                               "qxvui' dialog --printer '" + printer + "' --page 206 --id 168 --script " + script +
                               " 2>&1 </dev/null");
    EXPECT_TRUE(Has(r.out, "messagebox \"Warning\"")) << r.out;
    EXPECT_TRUE(Has(r.out, "Another preset of the same kind is named \"Alpha\"")) << r.out;
    EXPECT_TRUE(Has(r.out, "items 3 selected 2")) << r.out;
    EXPECT_TRUE(Has(r.out, "control 1901 Edit \"Alpha\" enabled\n")) << r.out;
  }
  EXPECT_EQ(PresetsOf(printer), before);
  // Beta renamed to "Default", the name of the shared default entry: accepted.
  ToolRun shared = EditDialog("dialog 168\n  listbox 1907 2\n  type 1901 Default\n  listbox 1907 1\n  ok\n", printer);
  EXPECT_FALSE(Has(shared.out, "messagebox")) << shared.out;
  EXPECT_TRUE(Has(PresetsOf(printer), "private protect=0 icon=1/56 flags=00000000 \"Default\"")) << PresetsOf(printer);
}

// Deleting asks first; Cancel after editing, deleting and importing leaves every stored value as
// it was; OK after a delete stores the list without it, in the order the user left.
TEST(EditPresetsDialog, CancelKeepsTheStoreAndOkStoresTheListAsLeft) {
  const std::string printer = EditPrinter("Edit Cancel");
  SavePrivate(printer, "One");
  SavePrivate(printer, "Two");
  const std::string settings = QxvRootDir() + "/cancel.ini";
  ASSERT_EQ(RunTool("qxvsettings", "export --printer '" + printer + "' " + settings).code, 0);
  const std::string registry = RunTool("qxvadmin", "export").out, presets = PresetsOf(printer);
  ToolRun cancelled = EditDialog("dialog 168\n"
                                 "  listbox 1907 1\n"
                                 "  type 1906 \"changed\"\n"
                                 "  click 1910\n"
                                 "  click 1911\n"
                                 "  cancel\n"
                                 "messagebox 6\n"
                                 "file " + settings + "\n",
                                 printer);
  EXPECT_TRUE(Has(cancelled.out, "result IDCANCEL\n")) << cancelled.out;
  EXPECT_TRUE(Has(cancelled.out, "messagebox \"Confirm\"")) << cancelled.out;
  EXPECT_EQ(RunTool("qxvadmin", "export").out, registry);
  EXPECT_EQ(PresetsOf(printer), presets);

  // No keeps the line; Yes removes it, and the line at its place becomes current.
  ToolRun kept = EditDialog("dialog 168\n  listbox 1907 1\n  click 1910\n  state 1907\n  cancel\nmessagebox 7\n", printer);
  EXPECT_TRUE(Has(kept.out, "items 3 selected 1")) << kept.out;
  ToolRun deleted = EditDialog("dialog 168\n"
                               "  listbox 1907 1\n"
                               "  click 1910\n"
                               "  state 1907\n"
                               "  state 1901\n"
                               "  click 1908\n"
                               "  ok\n"
                               "messagebox 6\n",
                               printer);
  EXPECT_TRUE(Has(deleted.out, "items 2 selected 1")) << deleted.out;
  EXPECT_TRUE(Has(deleted.out, "control 1901 Edit \"Two\" enabled\n")) << deleted.out;
  EXPECT_TRUE(Has(deleted.out, "result IDOK\n")) << deleted.out;
  const std::string left = PresetsOf(printer);
  EXPECT_FALSE(Has(left, "\"One\"")) << left;
  EXPECT_TRUE(Has(left, "\"Two\"")) << left;
  // Two moved above the default entry: the user's order says so.
  const std::string order = RunTool("qxvadmin", "export").out;
  EXPECT_TRUE(Has(order, "\"EasySetOrder01\"=\"1,Two\"")) << order;
  EXPECT_TRUE(Has(order, "\"EasySetOrder02\"=\"0,Default\"")) << order;
}

// The presets shipped with the driver carry the header this driver writes but name no language,
// so that they install under any; given the model's language, each imports as it is otherwise.
TEST(EditPresetsDialog, TheShippedPresetFilesImport) {
  InstallDemoPrinter();
  const std::string printer = "Edit Series";
  UiPrinterFiles files;
  files.driver = "QX-C9500 Series PS";
  files.folder = QxvRootDir() + "/series-driver";
  InstallUiPrinter(printer, files);
  const std::string bin = std::string(std::getenv("QXV_BIN_DIR")) + "/";
  for (const char* name : {"DRAFT.QES", "DUPLEX.QES", "GRAY.QES"}) {
    SCOPED_TRACE(name);
    const std::string path = QxvRootDir() + "/" + name;
    std::string text = ReadFile(bin + name);
    const std::string blank = "language=\"\"";
    const size_t at = text.find(blank);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, blank.size(), "language=\"EN\"");
    std::ofstream(path, std::ios::binary) << text;
    ToolRun r = EditDialog(std::string("dialog 168\n  click 1911\n  state 1907\n  cancel\n"
                                       "dialog 169\n  type 1901 \"") + name + "\"\nfile " + path + "\n",
                           printer);
    EXPECT_FALSE(Has(r.out, "messagebox")) << r.out;
    EXPECT_TRUE(Has(r.out, "file \"Import Set\" \"" + path + "\"")) << r.out;
    EXPECT_TRUE(Has(r.out, "items 2 selected 1")) << r.out;
  }
}
