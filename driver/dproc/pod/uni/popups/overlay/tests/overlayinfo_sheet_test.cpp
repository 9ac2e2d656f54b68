// The overlay information dialog on printers of the shipped model (form files with a second form
// for the other pages, template 212) and of models changed in a few lines (form files with their
// details as text, 119; forms kept in the printer, 195, with the form management dialog in both
// layouts), driven by qxvui scripts over form files written by a small struct writer: what the
// dialog lists and stores, and what its Cancel keeps after the list changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "qxvmodelvariant.h"
#include "sheetscripts.h"

namespace {

namespace fs = std::filesystem;

// Builds a printer from the shipped model with a few lines changed; each pair holds the keyword of
// a line and the line that replaces it. An empty list gives an unchanged model under another name,
// which tests use to start with a form list untouched by others. The returned name goes straight
// into RunPopup.
std::string VariantPrinter(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits) {
  InstallDemoPrinter();
  UiPrinterFiles files;
  files.dataFile = CompileShippedModel(name, edits);
  InstallUiPrinter(name, files);
  return name;
}

// A form file's 224-byte header ("QFM3", version 2) with a few archive bytes behind it.
void WriteFormFile(const std::u16string& windowsPath, const std::string& formName, int width, int length,
                   int orientation) {
  // The dialogs see the Windows path, while the file is written to the host path that stands
  // behind it.
  const std::string host = QxvHostPath(windowsPath.c_str());
  fs::create_directories(fs::path(host).parent_path());
  // The leading < switches off padding, so the fields add up to 4+2+2+8+64+4+4+2+2+4+128 = 224
  // bytes, the size the header itself states. Short strings are filled with zero bytes. The Python
  // text uses single quotes throughout because the shell command wraps it in double quotes.
  const std::string writer =
      "import struct,sys; open(sys.argv[1],'wb').write(struct.pack('<4sHH8s64siiHH4s128s', b'QFM3', 2, 224, b'', "
      "sys.argv[2].encode(), int(sys.argv[3]), int(sys.argv[4]), 2, int(sys.argv[5]), b'', b'') + b'PK')";
  // The single quotes keep a name with a space, such as Bar Form, as one argument. The arguments
  // follow the order the writer reads them: path, name, width, length, orientation.
  const ToolRun r = RunCommandLine("python3 -c \"" + writer + "\" '" + host + "' '" + formName + "' " +
                                   std::to_string(width) + " " + std::to_string(length) + " " +
                                   std::to_string(orientation));
  // ASSERT_EQ leaves this helper alone; the calling test is marked as failed but runs on.
  ASSERT_EQ(r.code, 0) << r.out;
}

// A document that prints a host overlay ("Host Print" with the overlay on), as the Stamp page
// leaves it before it opens the dialog: the printer's default DEVMODE with those two keys
// changed in its settings document.
std::string HostOverlayDocument(const std::string& printer) {
  // The three files have fixed names under the root, so each call overwrites those of the call
  // before. The result is an option text and not a path.
  const std::string root = QxvRootDir();
  const std::string base = root + "/ovl-base.dm", ini = root + "/ovl.ini", out = root + "/ovl.dm";
  // EXPECT is used because the function returns a value, and the ASSERT macros work in void
  // functions.
  EXPECT_EQ(RunTool("qxvdevmode", "default --printer '" + printer + "' -o '" + base + "'").code, 0);
  EXPECT_EQ(RunTool("qxvsettings", "oemdev write --devmode '" + base + "' -o '" + ini + "'").code, 0);
  std::ifstream in(ini);
  std::stringstream edited;
  std::string line;
  // getline drops the line feed and leaves the carriage return, which is why the two replaced
  // lines bring their own and each line gets just a line feed back.
  while (std::getline(in, line)) {
    // A line without an equals sign is taken whole as the key, matches neither name and passes
    // through unchanged.
    const std::string key = line.substr(0, line.find('='));
    if (key == "bOverlay") line = "bOverlay=1\r";
    if (key == "nOverlay_Switch_op") line = "nOverlay_Switch_op=2\r";
    edited << line << "\n";
  }
  // The same file is rewritten next, so the reader is closed first.
  in.close();
  // Binary mode keeps the line ends as they were built. The temporary stream closes at the end of
  // the statement, so the text is on disk before the next tool reads it.
  std::ofstream(ini, std::ios::binary) << edited.str();
  // The edited settings are applied on top of the base DEVMODE, and the result goes to a third
  // file.
  EXPECT_EQ(RunTool("qxvsettings", "oemdev read '" + ini + "' --devmode '" + base + "' -o '" + out + "'").code, 0);
  // The leading space lets callers append this straight to a command line.
  return " --devmode '" + out + "'";
}

// Runs one dialog script through qxvui and returns its exit code and output. The extra text is
// joined directly behind the script path, so it must begin with a space.
ToolRun RunPopup(const std::string& printer, const std::string& launcher, const std::string& name,
                 const std::string& script, const std::string& extra = "") {
  // Opened from the Stamp/Composition page, whose start loads the sheet's form lists.
  return RunTool("qxvui", "--printer '" + printer + "' --popup " + launcher + " --page 204 --script " +
                              WriteRootFile(name, script) + extra);
}

TEST(OverlayInfoDialog, BrowseListsTheFormFileAndStoresItAsTheFirstForm) {
  InstallDemoPrinter();
  WriteFormFile(u"C:\\forms\\bar.QFM", "Bar Form", 2100, 2970, 1);
  const std::string dir = QxvRootDir() + "/ovl212";
  // The file line supplies the answer for the file chooser that the click on 1277 opens. Control
  // 1326 is printed before and after that click, so the output holds two lines for it, and the
  // checks below depend on that order.
  ToolRun r = RunPopup("QXV Demo", "RunOverlayInfoDialog", "ovl212.txt",
                       "file C:\\forms\\bar.QFM\n"
                       "dialog 212\n"
                       "  state 1326\n"
                       "  click 1277\n"
                       "  state 1326\n"
                       "  state 3169\n"
                       "  state 3170\n"
                       "  state 1278\n"
                       "  png overlay-212.png\n"
                       "  ok\n",
                       " --png " + dir + HostOverlayDocument("QXV Demo"));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 212 ")) << r.out;
  EXPECT_TRUE(Has(r.out, "file ")) << r.out;
  // Empty at the start, then the new file chosen in both lists; its five detail rows.
  const size_t first = r.out.find("control 1326 ");
  ASSERT_NE(first, std::string::npos) << r.out;
  // The text is cut at the line's end, so the later line for the same control cannot satisfy this
  // check.
  EXPECT_TRUE(Has(r.out.substr(first, r.out.find('\n', first) - first), "items 0 selected -1")) << r.out;
  // Searching from first + 1 finds the second report, printed after the file was added.
  EXPECT_TRUE(Has(r.out.substr(r.out.find("control 1326 ", first + 1)), "items 1 selected 0")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3169), "items 1 selected 0")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3170), "items 5")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1278), "enabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  // The change goes from no chosen form, -1, to the first row, 0, for both lists although the
  // script touched neither list itself.
  EXPECT_TRUE(Has(r.out, "nFormListPos: -1 -> 0\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nFormListPos2p: -1 -> 0\n")) << r.out;
  // Drawing the screenshot to /dev/null proves that the PNG exists and can be decoded; the
  // picture's content is not compared.
  EXPECT_EQ(RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + dir + "/overlay-212.png 2>&1").code, 0);

  // The list was saved at once: the next opening lists the file from the store.
  ToolRun again = RunPopup("QXV Demo", "RunOverlayInfoDialog", "ovl212b.txt",
                           "dialog 212\n"
                           "  state 1326\n"
                           "  cancel\n",
                           HostOverlayDocument("QXV Demo"));
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_TRUE(Has(ControlLine(again.out, 1326), "items 1")) << again.out;
  EXPECT_TRUE(Has(again.out, "result IDCANCEL\n")) << again.out;
}

// The first run adds a form file, changes two page settings and cancels; the second looks at what
// the store kept; the third cancels without having changed the list. The three runs share one
// printer, so their order matters.
TEST(OverlayInfoDialog, CancelAfterBrowseKeepsTheListAndGivesBackOnlyThePageSettings) {
  const std::string printer = VariantPrinter("QXV Ovl Cancel", {});  // a form list of its own
  WriteFormFile(u"C:\\forms\\memo.QFM", "Memo", 2100, 2970, 2);
  ToolRun r = RunPopup(printer, "RunOverlayInfoDialog", "ovlcancel.txt",
                       "file C:\\forms\\memo.QFM\n"
                       "dialog 212\n"
                       "  click 1277\n"
                       "  choose 1272 2\n"
                       "  choose 1275 1\n"
                       "  cancel\n",
                       HostOverlayDocument(printer));
  EXPECT_EQ(r.code, 0) << r.out;
  // The script cancels, yet the dialog ends with IDOK because the form list was changed before.
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  // The output names a setting when its value changed, so a missing name means that the choice was
  // undone. The colon keeps longer names such as nOverlay_Switch_op from matching.
  EXPECT_FALSE(Has(r.out, "nOverlay:")) << r.out;
  EXPECT_FALSE(Has(r.out, "nFormLaying:")) << r.out;
  ToolRun again = RunPopup(printer, "RunOverlayInfoDialog", "ovlcancel2.txt", "dialog 212\n  state 1326\n  cancel\n",
                           HostOverlayDocument(printer));
  // The file added in the cancelled run is still listed when the dialog opens again.
  EXPECT_TRUE(Has(ControlLine(again.out, 1326), "items 1")) << again.out;

  // Without a list change Cancel gives everything back.
  ToolRun plain = RunPopup(printer, "RunOverlayInfoDialog", "ovlcancel3.txt",
                           "dialog 212\n"
                           "  choose 1272 2\n"
                           "  cancel\n",
                           HostOverlayDocument(printer));
  // With no file added in this run, the same cancel step ends with IDCANCEL.
  EXPECT_TRUE(Has(plain.out, "result IDCANCEL\n")) << plain.out;
  EXPECT_FALSE(Has(plain.out, "nOverlay:")) << plain.out;
}

TEST(OverlayInfoDialog, AFileWithoutAFormHeaderIsNotAddedAndNothingIsSaid) {
  // A printer of its own starts with an empty form list, which the count of 0 items below relies
  // on.
  const std::string printer = VariantPrinter("QXV Ovl Bad", {});
  const std::string host = QxvHostPath(u"C:\\forms\\note.QFM");
  fs::create_directories(fs::path(host).parent_path());
  // The text is 15 bytes long, far less than the 224-byte header, and does not start with QFM3.
  ASSERT_EQ(RunCommandLine("printf 'not a form file' > '" + host + "'").code, 0);
  ToolRun r = RunPopup(printer, "RunOverlayInfoDialog", "ovlbad.txt",
                       "file C:\\forms\\note.QFM\n"
                       "dialog 212\n"
                       "  click 1277\n"
                       "  state 1326\n"
                       "  ok\n",
                       HostOverlayDocument(printer));
  EXPECT_EQ(r.code, 0) << r.out;
  // The rejected file brings up no message; the unchanged list is the visible result.
  EXPECT_FALSE(Has(r.out, "messagebox")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1326), "items 0")) << r.out;
  // With nothing to choose from, the list is disabled as well as empty.
  EXPECT_TRUE(Has(ControlLine(r.out, 1326), "disabled")) << r.out;
}

TEST(OverlayInfoDialog, TheFirstLayoutShowsTheDetailsAsTextAndOkStoresThePageChoice) {
  // Both lines are needed to reach template 119: the first selects forms kept as files, the second
  // the layout with the details as text.
  const std::string printer = VariantPrinter("QXV Ovl Text", {{"Overlay_DlgType", "Overlay_DlgType \"SoftOverlay\""},
                                                              {"SoftOverlay_DlgType", "SoftOverlay_DlgType \"TYPE1\""}});
  // Width and length are in tenths of a millimetre: 2100 by 2970 is 210 by 297 mm, which the
  // details show as A4. Orientation 2 appears there as Landscape.
  WriteFormFile(u"C:\\forms\\bar.QFM", "Bar Form", 2100, 2970, 2);
  ToolRun r = RunPopup(printer, "RunOverlayInfoDialog", "ovl119.txt",
                       "file C:\\forms\\bar.QFM\n"
                       "dialog 119\n"
                       "  click 1277\n"
                       "  state 1436\n"
                       "  state 1437\n"
                       "  state 1438\n"
                       "  choose 1272 3\n"
                       "  choose 1275 1\n"
                       "  ok\n",
                       HostOverlayDocument(printer));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 119 ")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1436), "Overlay Name:\tBar Form")) << r.out;
  // The path given to the chooser is shown in two parts, bar.QFM and C:\forms. The tabs and line
  // ends belong to the expected text.
  EXPECT_TRUE(Has(r.out, "File Name:\tbar.QFM\r\nFolder:\tC:\\forms\r\n\r\nPaper Size:\tA4\r\nOrientation:\tLandscape\r\n"))
      << r.out;
  // One file: neither a previous nor a next entry.
  EXPECT_TRUE(Has(ControlLine(r.out, 1437), "disabled")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1438), "disabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nOverlay: 2 -> 5\n")) << r.out;  // the fourth row, "Ovl_OddPage"
  // For this list the chosen row and the stored value agree, unlike nOverlay, where row 3 is
  // stored as 5.
  EXPECT_TRUE(Has(r.out, "nFormLaying: 0 -> 1\n")) << r.out;
  // OK also stores the form that Browse added, as the first row.
  EXPECT_TRUE(Has(r.out, "nFormListPos: -1 -> 0\n")) << r.out;
}

// Runs the same script against two models that differ in PrinterOverlay_MgrType and expects a
// different management template from each. The form is entered in the inner dialog and must then
// appear in the outer one.
TEST(OverlayInfoDialog, PrinterFormsOpenTheManagementDialogInTheLayoutTheModelAsks) {
  struct Case {
    const char* printer;
    const char* type;
    // The template number of the management dialog expected for this type.
    int manage;
  };
  // Each case has its own printer name, so the form registered in the first case is not in the
  // list when the second expects 0 items.
  const Case cases[] = {{"QXV Ovl Printer", "TYPE1", 127}, {"QXV Ovl Printer Two", "TYPE2", 194}};
  for (const Case& c : cases) {
    // Adds the type to each failure message, since both cases run through the same checks.
    SCOPED_TRACE(c.type);
    const std::string printer =
        VariantPrinter(c.printer, {{"Overlay_DlgType", "Overlay_DlgType \"PrinterOverlay\""},
                                   {"PrinterOverlay_MgrType", std::string("PrinterOverlay_MgrType \"") + c.type + "\""},
                                   {"PrinterOverlay_FileName", "PrinterOverlay_FileName \"TYPE2\""}});
    // The click on 1143 in dialog 195 opens this dialog, whose block of steps runs before the rest
    // of the outer block. The second report of 1326 therefore comes after the form was registered.
    const std::string manage = std::to_string(c.manage);
    // A form typed by hand: a name longer than 8.3 keeps OK disabled on the TYPE2 file-name rule.
    ToolRun r = RunPopup(printer, "RunOverlayInfoDialog", std::string("ovlprn") + c.type + ".txt",
                         "dialog 195\n"
                         "  state 1326\n"
                         "  click 1143\n"
                         "  state 1326\n"
                         "  ok\n"
                         "dialog " + manage + "\n"
                         "  click 1569\n"
                         "  state 1\n"
                         "  type 1572 LONGNAME9.OVL\n"
                         "  state 1\n"
                         "  type 1572 FORM1.OVL\n"
                         "  type 1574 First form\n"
                         "  state 1\n"
                         "  state 1568\n"
                         "  ok\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "dialog 195 ")) << r.out;
    EXPECT_TRUE(Has(r.out, "dialog " + manage + " ")) << r.out;
    // The script reports OK, control 1, three times: for a new form, after the long name and after
    // the short one. The space at the end of the search text keeps 1326 and 1568 from matching.
    std::vector<std::string> okLines;
    for (size_t at = r.out.find("control 1 "); at != std::string::npos; at = r.out.find("control 1 ", at + 1))
      okLines.push_back(r.out.substr(at, r.out.find('\n', at) - at));
    // Must stop the test on a wrong count, because the lines are then read by index.
    ASSERT_EQ(okLines.size(), 3u) << r.out;
    EXPECT_TRUE(Has(okLines[0], "disabled")) << r.out;  // the new form has no name yet
    EXPECT_TRUE(Has(okLines[1], "disabled")) << r.out;  // nine characters before the dot
    // FORM1 has five characters before the dot and meets the rule.
    EXPECT_TRUE(Has(okLines[2], "enabled")) << r.out;
    // The new form is already listed and selected in the management dialog before its OK.
    EXPECT_TRUE(Has(ControlLine(r.out, 1568), "items 1 selected 0")) << r.out;
    // The registered form is listed in the overlay dialog after the management.
    const size_t first = r.out.find("control 1326 ");
    ASSERT_NE(first, std::string::npos) << r.out;
    // The first report comes from before the management dialog was opened.
    EXPECT_TRUE(Has(r.out.substr(first, r.out.find('\n', first) - first), "items 0")) << r.out;
    EXPECT_TRUE(Has(r.out.substr(r.out.find("control 1326 ", first + 1)), "items 1")) << r.out;
    EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  }
}

TEST(DevOverlayInfoDialog, TheBackFollowsTheSurfaceAndOkNeedsASide) {
  InstallDemoPrinter();
  // The first OK comes with both sides switched off and is refused with a message, so the dialog
  // stays open for the steps that follow. The back is then switched on again, separated from the
  // surface and moved, and the second OK is accepted.
  ToolRun r = RunPopup("QXV Demo", "RunDevOverlayInfoDialog", "devovl.txt",
                       "messagebox 1\n"
                       "dialog 3108\n"
                       "  state 3128\n"
                       "  choose 3116 4\n"
                       "  choose 3119 2\n"
                       "  state 3128\n"
                       "  state 3131\n"
                       "  check 3114 0\n"
                       "  check 3126 0\n"
                       "  ok\n"
                       "  check 3126 1\n"
                       "  check 3138 0\n"
                       "  choose 3137 2\n"
                       "  state 3133\n"
                       "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 3108 ")) << r.out;
  // With "the back as the surface" set, the back's number and colour follow and stay disabled.
  const size_t first = r.out.find("control 3128 ");
  ASSERT_NE(first, std::string::npos) << r.out;
  // This is the report from the start, before the script clears the option that ties the back to
  // the surface.
  EXPECT_TRUE(Has(r.out.substr(first, r.out.find('\n', first) - first), "disabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Printer Driver\" \"Select the front or the back side.\"")) << r.out;
  // A back placed in front has no density.
  EXPECT_TRUE(Has(ControlLine(r.out, 3133), "disabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  // The script chose number and colour for the surface alone, yet the back changes to the same 5
  // and 2, copied while the two were tied. Row 4 of the number list is stored as 5, so numbers
  // count from 1, while colour and placement are stored as the row itself. The back's print switch
  // ended where it began and is not expected here.
  for (const char* change : {"DevOvlInfo_DevOvlSurface_nDevOvlNo: 1 -> 5\n", "DevOvlInfo_DevOvlSurface_nDevOvlColor: 0 -> 2\n",
                             "DevOvlInfo_DevOvlBack_nDevOvlNo: 1 -> 5\n", "DevOvlInfo_DevOvlBack_nDevOvlColor: 0 -> 2\n",
                             "DevOvlInfo_bDevOvlSurfacePrint: 1 -> 0\n", "DevOvlInfo_bDevOvlSameSurface: 1 -> 0\n",
                             "DevOvlInfo_DevOvlBack_nDevOvlPlacement: 0 -> 2\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << r.out;
}

// Types the same density, 150, twice: first with the back switched off, then with it printed.
// Clearing 3138 separates the back from the surface in both runs.
TEST(DevOverlayInfoDialog, ADensityOutOfRangeCountsOnlyOnASidePrinted) {
  InstallDemoPrinter();
  ToolRun r = RunPopup("QXV Demo", "RunDevOverlayInfoDialog", "devovldensity.txt",
                       "messagebox 1\n"
                       "dialog 3108\n"
                       "  check 3138 0\n"
                       "  check 3126 0\n"
                       "  type 3133 150\n"
                       "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  // OK passes at the first attempt, without a message about the density.
  EXPECT_FALSE(Has(r.out, "messagebox")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  // The ignored 150 is not stored either; the back keeps the density it had.
  EXPECT_FALSE(Has(r.out, "DevOvlInfo_DevOvlBack_nDevOvlDensity")) << r.out;

  // The back stays switched on here, so the first OK refuses 150 and leaves the dialog open, and
  // the second OK follows a density of 40.
  ToolRun printed = RunPopup("QXV Demo", "RunDevOverlayInfoDialog", "devovldensity2.txt",
                             "messagebox 1\n"
                             "dialog 3108\n"
                             "  check 3138 0\n"
                             "  type 3133 150\n"
                             "  ok\n"
                             "  type 3133 40\n"
                             "  ok\n");
  EXPECT_EQ(printed.code, 0) << printed.out;
  // The closing quote is left out because the message goes on after this sentence.
  EXPECT_TRUE(Has(printed.out, "messagebox \"Warning\" \"The value entered is not valid.")) << printed.out;
  EXPECT_TRUE(Has(printed.out, "Select an overlay form for this side.")) << printed.out;
  // The change runs from the starting 100 straight to 40, so the refused 150 left no trace.
  EXPECT_TRUE(Has(printed.out, "DevOvlInfo_DevOvlBack_nDevOvlDensity: 100 -> 40\n")) << printed.out;
}

// Changes the surface's number, opens the overlay list from there and cancels both dialogs, the
// inner one first.
TEST(DevOverlayInfoDialog, CancelAfterTheOverlayListGivesBackTheBlockTheDialogStartedWith) {
  InstallDemoPrinter();
  // The overlay list keeps its own start for its Cancel; the outer dialog's Cancel still goes
  // back to the outer start.
  ToolRun r = RunPopup("QXV Demo", "RunDevOverlayInfoDialog", "devovlcancel.txt",
                       "dialog 3108\n"
                       "  choose 3116 4\n"
                       "  click 3117\n"
                       "  cancel\n"
                       "dialog 3141\n"
                       "  cancel\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 3141 ")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDCANCEL\n")) << r.out;
  // The prefix covers each setting of the block, so this also shows that the number chosen before
  // the list was opened has been undone.
  EXPECT_FALSE(Has(r.out, "DevOvlInfo_")) << r.out;
}

}  // namespace
