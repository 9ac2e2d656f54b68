// The user setting dialog from the document sheet, on the shipped model (second layout: the
// disk choice and the document-name prompt) and on variants of it (first layout; second layout
// without its disk row), driven by qxvui scripts over DEVMODEs whose output method the test
// sets; and the print-start prompts opened through their exports (qxvui popup user-setting and
// file-name).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devmodeedit.h"
#include "privatedevmode.h"
#include "qxvmodelvariant.h"
#include "sheetscripts.h"
#include "userpersonalinfo.h"

namespace {

// Printers installed once each with the driver's key file (the password cipher reads its keys
// there): of the shipped model, or of a variant of it.
std::string KeyedPrinter(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits = {}) {
  InstallDemoPrinter();
  static std::vector<std::string> installed;
  for (const std::string& n : installed)
    if (n == name) return name;
  installed.push_back(name);
  UiPrinterFiles files;
  files.companions.push_back("QXVKEYS.INI");
  // A driver of its own: printers of one driver share its folder.
  files.driver = name + " Driver";
  if (!edits.empty()) files.dataFile = CompileShippedModel(name, edits);
  InstallUiPrinter(name, files);
  return name;
}
std::string Keyed() { return KeyedPrinter("QXV Keyed"); }

// A DEVMODE with the output method set, and the user's stored personal information emptied but
// for that method: the sheet's first page loads the store into the block, so the dialog sees the
// method whatever the tests before this one applied.
std::string Method(int method, const std::string& printer = Keyed()) {
  ResetStoredPersonalInfo(printer, method);
  return DevmodeWith(printer, "method" + std::to_string(method) + ".dm",
                     [method](DEVMODEW&, DocDMode& d) { d.nOutputMethod = static_cast<BYTE>(method); });
}

ToolRun RunUserSetting(const std::string& printer, const std::string& devmode, const std::string& script,
                       const std::string& extra = "") {
  return RunTool("qxvui", "--printer '" + printer + "' --popup RunUserSettingDialog --devmode " + devmode +
                              " --script " + WriteRootFile("us.txt", script) + extra);
}


std::string FirstLayoutPrinter() {
  return KeyedPrinter("QXV First", {{"HDDSave", "HDDSave \"Disable\""}, {"PopupDocNameDlg", "PopupDocNameDlg \"Disable\""}});
}

TEST(UserSettingDialog, SecurePrintStoresTheIdAndTheCipherButNoBoxValues) {
  ToolRun r = RunUserSetting(Keyed(), Method(3),
                             "dialog 3356\n"
                             "  type 1424 4711\n"
                             "  type 2027 2468\n"
                             "  type 1421 Report\n"
                             "  type 1419 12\n"
                             "  state\n"
                             "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "szSecurePrintId:  -> 4711\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "bySecPassword: (changed)\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "szBoxFileName:")) << r.out;
  EXPECT_FALSE(Has(r.out, "szBoxNum:")) << r.out;
  // The box group is disabled for secure print; the engine disk is not offered.
  for (int id : {1415, 1421, 1419}) EXPECT_TRUE(Has(ControlLine(r.out, id), " disabled")) << id << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3360), " disabled")) << r.out;
}

// A box output stores the box values and neither the ID nor the password; the secure print
// group is disabled.
TEST(UserSettingDialog, BoxOutputStoresOnlyTheBoxValues) {
  ToolRun r = RunUserSetting(Keyed(), Method(7),
                             "dialog 3356\n"
                             "  type 1421 Report\n"
                             "  type 1419 12\n"
                             "  state\n"
                             "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "szBoxFileName:  -> Report\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "szBoxNum:  -> 12\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "szSecurePrintId:")) << r.out;
  EXPECT_FALSE(Has(r.out, "nSecPasswordLen:")) << r.out;
  for (int id : {1576, 1424, 2027}) EXPECT_TRUE(Has(ControlLine(r.out, id), " disabled")) << id << r.out;
}

// OK checks before it stores: secure print without an ID shows the rule's message and the
// dialog stays open; the ID typed afterwards is stored.
TEST(UserSettingDialog, SecurePrintWithoutAnIdKeepsTheDialogOpen) {
  ToolRun r = RunUserSetting(Keyed(), Method(3),
                             "dialog 3356\n"
                             "  type 2027 2468\n"
                             "  ok\n"
                             "  type 1424 4711\n"
                             "  ok\n"
                             "messagebox 1\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "szSecurePrintId:  -> 4711\n")) << r.out;
}

// The stored password shows deciphered; Default puts the defaults back on screen and in the
// block, and Cancel afterwards restores the block as it was.
TEST(UserSettingDialog, StoredPasswordShowsAndCancelAfterDefaultRestoresIt) {
  const std::string dm = QxvRootDir() + "/secure.dm";
  ToolRun first = RunUserSetting(Keyed(), Method(3), "dialog 3356\n  type 1424 4711\n  type 2027 2468\n  ok\n",
                                 " -o " + dm);
  ASSERT_EQ(first.code, 0) << first.out;
  ToolRun again = RunUserSetting(Keyed(), dm,
                                 "dialog 3356\n"
                                 "  state 2027\n"
                                 "  click 1032\n"
                                 "  state 1424\n"
                                 "  cancel\n");
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_TRUE(Has(again.out, "\"2468\"")) << again.out;
  EXPECT_TRUE(Has(ControlLine(again.out, 1424), "\"\"")) << again.out;
  EXPECT_TRUE(Has(again.out, "result IDCANCEL\n")) << again.out;
  EXPECT_FALSE(Has(again.out, "szSecurePrintId:")) << again.out;
  EXPECT_FALSE(Has(again.out, "nSecPasswordLen:")) << again.out;
}

// The second layout's disk radios and document-name check box store into the block.
TEST(UserSettingDialog, SecondLayoutStoresTheDiskAndTheNamePrompt) {
  ToolRun r = RunUserSetting(Keyed(), Method(7),
                             "dialog 3356\n"
                             "  type 1421 Report\n"
                             "  type 1419 12\n"
                             "  click 3360\n"
                             "  click 3361\n"
                             "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "bHDDSave: 0 -> 1\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "bPopupDocNameDlg: 0 -> 1\n")) << r.out;
}

// The print-start prompt: a stored password is never shown and is emptied for the job; Cancel
// restores the block as it was, the emptied password included.
TEST(UserSettingSecurityPrompt, PasswordOpensEmptyAndCancelRestoresTheBlock) {
  const std::string dm = QxvRootDir() + "/prompt.dm";
  ToolRun first = RunUserSetting(Keyed(), Method(3), "dialog 3356\n  type 1424 4711\n  type 2027 2468\n  ok\n",
                                 " -o " + dm);
  ASSERT_EQ(first.code, 0) << first.out;
  ToolRun cancel = RunTool("qxvui", "popup user-setting --printer '" + Keyed() + "' --devmode " + dm + " --script " +
                                        WriteRootFile("prompt.txt", "dialog 199\n  state 2027\n  state 1424\n  cancel\n"));
  EXPECT_EQ(cancel.code, 0) << cancel.out;
  EXPECT_TRUE(Has(ControlLine(cancel.out, 2027), "\"\"")) << cancel.out;
  EXPECT_TRUE(Has(ControlLine(cancel.out, 1424), "\"4711\"")) << cancel.out;
  EXPECT_TRUE(Has(cancel.out, "result 2\n")) << cancel.out;
  EXPECT_FALSE(Has(cancel.out, "nSecPasswordLen:")) << cancel.out;

  ToolRun ok = RunTool("qxvui", "popup user-setting --printer '" + Keyed() + "' --devmode " + dm + " --script " +
                                    WriteRootFile("prompt2.txt", "dialog 199\n  type 2027 1357\n  ok\n"));
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_TRUE(Has(ok.out, "result 1\n")) << ok.out;
  EXPECT_TRUE(Has(ok.out, "bySecPassword: (changed)\n")) << ok.out;
  EXPECT_FALSE(Has(ok.out, "szSecurePrintId:")) << ok.out;
}

// What the user applied in one sheet is the user's stored personal information, which the next
// sheet of the printer loads into its block at its first page, also over a fresh DEVMODE: the
// ID and the password cipher carry over, the password is stored as its cipher only, and another
// printer's sheet starts from that printer's own (empty) store.
TEST(UserSettingDialog, TheNextSheetStartsFromThePersonalInformationLastApplied) {
  ToolRun first = RunUserSetting(Keyed(), Method(3), "dialog 3356\n  type 1424 4711\n  type 2027 2468\n  ok\n");
  ASSERT_EQ(first.code, 0) << first.out;
  ASSERT_TRUE(Has(first.out, "szSecurePrintId:  -> 4711\n")) << first.out;

  HKEY key = nullptr;
  BYTE stored[128] = {};
  DWORD size = sizeof stored, type = 0;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\TERVANE\\QXV Keyed Driver\\QXV Keyed\\SecurePrint", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"Pass", nullptr, &type, stored, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_GE(size, 16u);
  const std::string bytes(reinterpret_cast<const char*>(stored), size);
  EXPECT_EQ(bytes.find("2468"), std::string::npos);
  EXPECT_EQ(bytes.find(std::string("2\0" "4\0" "6\0" "8", 7)), std::string::npos);

  auto plainSheet = [](const std::string& printer, const std::string& name) {
    const std::string fresh = DevmodeWith(printer, name, [](DEVMODEW&, DocDMode&) {});
    return RunTool("qxvui", "sheet --printer '" + printer + "' --devmode " + fresh + " --script " +
                                WriteRootFile("plain.txt", "sheet\n  press ok\n"));
  };
  ToolRun next = plainSheet(Keyed(), "fresh.dm");
  EXPECT_EQ(next.code, 0) << next.out;
  EXPECT_TRUE(Has(next.out, "szSecurePrintId:  -> 4711\n")) << next.out;
  EXPECT_TRUE(Has(next.out, "bySecPassword: (changed)\n")) << next.out;

  const std::string other = "QXV Demo";
  ResetStoredPersonalInfo(other);
  ToolRun elsewhere = plainSheet(other, "fresh-other.dm");
  EXPECT_EQ(elsewhere.code, 0) << elsewhere.out;
  EXPECT_FALSE(Has(elsewhere.out, "szSecurePrintId:")) << elsewhere.out;
  EXPECT_FALSE(Has(elsewhere.out, "bySecPassword:")) << elsewhere.out;
}

// The document name of print start: OK stores what was typed, an empty edit keeps the stored
// name, Default shows the stored name again.
TEST(DocFileNamePrompt, TypedNameIsStoredAndAnEmptyEditKeepsIt) {
  InstallDemoPrinter();
  const std::string dm = QxvRootDir() + "/named.dm";
  ToolRun typed = RunTool("qxvui", "popup file-name --printer 'QXV Demo' -o " + dm + " --script " +
                                       WriteRootFile("name1.txt", "dialog 3362\n  type 3364 Quarterly\n  ok\n"));
  EXPECT_EQ(typed.code, 0) << typed.out;
  EXPECT_TRUE(Has(typed.out, "result 1\n")) << typed.out;
  EXPECT_TRUE(Has(typed.out, "szJobDocumentName:  -> Quarterly\n")) << typed.out;

  ToolRun empty = RunTool("qxvui", "popup file-name --printer 'QXV Demo' --devmode " + dm + " --script " +
                                       WriteRootFile("name2.txt", "dialog 3362\n  type 3364 Other\n  click 1032\n"
                                                                  "  state 3364\n  type 3364 \"\"\n  ok\n"));
  EXPECT_EQ(empty.code, 0) << empty.out;
  EXPECT_TRUE(Has(ControlLine(empty.out, 3364), "\"Quarterly\"")) << empty.out;
  EXPECT_TRUE(Has(empty.out, "result 1\n")) << empty.out;
  EXPECT_FALSE(Has(empty.out, "szJobDocumentName:")) << empty.out;
}

// The layouts by the model's switches (last: the variants' installs come after the other tests): the first without the disk and the prompt; the second
// without its disk row is shorter by that row, its buttons moved up.
TEST(UserSettingLayouts, FollowTheModel) {
  auto controls = [](const std::string& printer, int id) {
    return RunTool("qxvui", "dialog --printer '" + printer + "' --id " + std::to_string(id) + " --devmode " +
                                Method(3, printer) + " --controls --script " +
                                WriteRootFile("layout.txt", "dialog " + std::to_string(id) + "\n  cancel\n"));
  };
  ToolRun whole = controls(Keyed(), 3356);
  ToolRun shorter = controls(KeyedPrinter("QXV NoDisk", {{"HDDSave", "HDDSave \"Disable\""}}), 3356);
  ToolRun one = controls(FirstLayoutPrinter(), 132);
  EXPECT_EQ(one.code, 0) << one.out;
  EXPECT_TRUE(Has(one.out, "dialog 132 ")) << one.out;
  EXPECT_EQ(ControlLine(one.out, 3359), "") << one.out;

  EXPECT_EQ(shorter.code, 0) << shorter.out;
  EXPECT_TRUE(Has(ControlLine(shorter.out, 3359), " hidden ")) << shorter.out;
  EXPECT_TRUE(Has(ControlLine(shorter.out, 3361), " shown ")) << shorter.out;
  // "control 1 Button "OK" x,y ...": the OK button stands higher by the disk row's height.
  auto top = [](const std::string& line) {
    const size_t quote = line.rfind('"');
    const size_t comma = line.find(',', quote);
    return comma == std::string::npos ? -1 : std::stoi(line.substr(comma + 1));
  };
  const std::string okWhole = ControlLine(whole.out, 1), okShorter = ControlLine(shorter.out, 1);
  ASSERT_FALSE(okWhole.empty()) << whole.out;
  ASSERT_FALSE(okShorter.empty()) << shorter.out;
  // The check box and the buttons move up by one amount.
  const int moved = top(ControlLine(whole.out, 3361)) - top(ControlLine(shorter.out, 3361));
  EXPECT_GT(moved, 0);
  EXPECT_EQ(top(okWhole) - top(okShorter), moved);
}

}  // namespace
