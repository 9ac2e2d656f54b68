// The core's property sheets over a test plug-in that adds pages: OK hands back the DEVMODE
// the pages wrote, Cancel the one given, DM_NOPERMISSION shows the sheet and keeps the DEVMODE,
// and PrinterPropertiesW runs the printer sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qxvdrivercore.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvui.h"
#include "windows.h"
#include "winspool.h"

namespace {

namespace fs = std::filesystem;
// The same name is spelled out in the add-printer command and in the dialog titles the scripts
// wait for, so all of them change together.
const char16_t kPrinter[] = u"QXV Sheet Test";

// Mirrors the plug-in's block field for field; BlockOf lays it over the bytes the plug-in wrote.
struct Block {
  DWORD magic;
  DWORD number;
};

// One printer is installed for the whole suite, while the handle, the buffers and the environment
// variables are renewed for each test. The plug-in runs in this process, so Log can read what it
// noted from the environment.
class CoreSheets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The store is closed before its files are removed beneath it.
    QxvStoreClose();
    std::error_code ec;
    // Empties the whole root directory, so QxvRootDir must point at a place used for tests alone.
    for (const auto& e : fs::directory_iterator(QxvRootDir(), ec)) fs::remove_all(e.path(), ec);
    const char* binEnv = getenv("QXV_BIN_DIR");
    const std::string bin = binEnv ? binEnv : ".", drv = QxvRootDir() + "/sheet-driver";
    fs::create_directories(drv, ec);
    ASSERT_TRUE(fs::copy_file(bin + "/QXVTSTPS.so", drv + "/QXVTSTPS.so", fs::copy_options::overwrite_existing, ec))
        << ec.message();
    // The paths and the printer's name stand in single quotes because the shell splits the
    // command; a root path with a single quote in it would break it.
    const std::string cmd = bin + "/qxvadmin add-printer 'QXV Sheet Test' --driver-dir '" + drv +
                            "' --config-file QXVTSTPS.so --file '" + QxvRootDir() + "/s.prn' >/dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  }
  void SetUp() override {
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
    // With no output buffer and mode 0 the call returns the size needed. It must exceed the public
    // DEVMODEW, as the private blocks come after it.
    LONG size = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0);
    ASSERT_GT(size, (LONG)sizeof(DEVMODEW));
    in_.assign(size, 0);
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), Dm(in_), nullptr, DM_OUT_BUFFER),
              IDOK);
    // A value that none of the scripts types, so a result of 2 shows that the input came back.
    Dm(in_)->dmCopies = 2;
    out_.assign(size, 0);
    // Cleared last, after the calls above, so that each test can compare the log from its first
    // word.
    unsetenv("QXV_TEST_SHEET_LOG");
    unsetenv("QXV_TEST_SHEET_GROUP");
  }
  void TearDown() override { ClosePrinter(printer_); }
  static PDEVMODEW Dm(std::vector<BYTE>& v) { return reinterpret_cast<PDEVMODEW>(v.data()); }
  // The core finds the plug-in's block inside the full DEVMODE; its offset is not assumed here.
  static Block* BlockOf(std::vector<BYTE>& v) {
    return reinterpret_cast<Block*>(QxvDriverCore::PluginBlock(Dm(v), v.size()));
  }
  static std::string Log() {
    const char* l = getenv("QXV_TEST_SHEET_LOG");
    return l ? l : "";
  }
  // Shows the sheet starting from in_ and writes the result to out_. Tests install a ScopedScript
  // first, because the script is what answers the dialog.
  LONG Prompt(DWORD extra) {
    return DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), Dm(out_), Dm(in_),
                               DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT | extra);
  }
  HANDLE printer_ = nullptr;
  std::vector<BYTE> in_, out_;
};

TEST_F(CoreSheets, OkHandsBackWhatThePagesWrote) {
  qxvui::Script script;
  std::u16string firstTab;
  LRESULT current = -1;
  script.WhenDialogTitled(u"QXV Sheet Test Printing Preferences")
      .Do([&](HWND sheet) {
        // The tabs are read while the sheet is open, since its windows are gone once Prompt
        // returns.
        HWND tab = (HWND)SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0);
        WCHAR text[32] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 32;
        SendMessageW(tab, TCM_GETITEMW, 0, (LPARAM)&item);
        firstTab = text;
        current = SendMessageW(tab, TCM_GETCURSEL, 0, 0);
      })
      .Type(310, u"4")
      .Ok();
  qxvui::ScopedScript use(script);
  EXPECT_EQ(Prompt(0), IDOK);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(firstTab, u"Extra") << "the inserted page stands before the one it was inserted at";
  EXPECT_EQ(current, 1) << "the sheet opens on the page the plug-in named";
  EXPECT_EQ(Dm(out_)->dmCopies, 4);
  EXPECT_EQ(BlockOf(out_)->number, 40u);
  // The order matters: the page's apply comes before the callback, and the result before destroy.
  // ExtraProc notes nothing, so "page" and "apply" appear once each.
  EXPECT_EQ(Log(), "cuip1 items 9 Portrait A4 init header page apply callback 6 1 result ok destroy");
}

// The typed 7 stays in the control: without an apply the page writes nothing, and the log has
// neither "apply" nor "callback".
TEST_F(CoreSheets, CancelHandsBackTheDevModeGiven) {
  qxvui::Script script;
  script.WhenDialogTitled(u"QXV Sheet Test Printing Preferences").Type(310, u"7").Cancel();
  qxvui::ScopedScript use(script);
  EXPECT_EQ(Prompt(0), IDCANCEL);
  EXPECT_EQ(Dm(out_)->dmCopies, 2);
  EXPECT_EQ(BlockOf(out_)->number, 0u);
  EXPECT_EQ(Log(), "cuip1 items 9 Portrait A4 init header page result cancel destroy");
}

// The answer is still IDOK, so only the unchanged copies (2, not 9) and number (0, not 90) show
// that permission was missing.
TEST_F(CoreSheets, WithoutPermissionTheSheetChangesNothing) {
  qxvui::Script script;
  script.WhenDialogTitled(u"QXV Sheet Test Printing Preferences").Type(310, u"9").Ok();
  qxvui::ScopedScript use(script);
  EXPECT_EQ(Prompt(DM_NOPERMISSION), IDOK);
  EXPECT_TRUE(script.Finished()) << "the sheet was shown";
  EXPECT_EQ(Dm(out_)->dmCopies, 2);
  EXPECT_EQ(BlockOf(out_)->number, 0u);
}

TEST_F(CoreSheets, PrinterPropertiesRunsThePrinterSheet) {
  qxvui::Script script;
  script.WhenDialogTitled(u"QXV Sheet Test Properties").Ok();
  qxvui::ScopedScript use(script);
  EXPECT_TRUE(PrinterPropertiesW(nullptr, printer_));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(Log(), "cuip2 items 0 init header page apply callback 6 1 result ok destroy");
  // A null printer handle fails without a sheet, as no script is left to answer one.
  EXPECT_FALSE(PrinterPropertiesW(nullptr, nullptr));
}

// A user who may not administer the printer gets its sheet without the right to change it.
TEST_F(CoreSheets, APrinterSheetOfANonAdministratorIsReadOnly) {
  const std::string setting = QxvRootDir() + "/security.ini";
  // Both lists are empty, so the user running the test is not an administrator.
  std::ofstream(setting) << "[Administrators]\nUsers=\nGroup=\n";
  fs::permissions(setting, fs::perms(0644));
  qxvui::Script script;
  script.WhenDialogTitled(u"QXV Sheet Test Properties").Ok();
  qxvui::ScopedScript use(script);
  EXPECT_TRUE(PrinterPropertiesW(nullptr, printer_));
  // Removed before the log is checked, and the checks above do not end the test early, so later
  // tests do not find the printer read-only.
  fs::remove(setting);
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  EXPECT_EQ(Log().rfind("cuip2 items 0 init read-only header", 0), 0u) << Log();
}

// The page's "Tag" choices on the core's items, as the public DEVMODE must show them after OK.
TEST_F(CoreSheets, CoreItemsReachThePublicDevModeAtOk) {
  qxvui::Script script;
  script.WhenDialogTitled(u"QXV Sheet Test Printing Preferences").Type(310, u"3").Check(311, BST_CHECKED).Ok();
  qxvui::ScopedScript use(script);
  ASSERT_EQ(Prompt(0), IDOK);
  // Eight named choices and the copies item, each accepted by the core.
  EXPECT_NE(Log().find("told 9 "), std::string::npos) << Log();
  EXPECT_NE(Log().find("foreign-refused"), std::string::npos) << "an item the core does not own is refused";
  const DEVMODEW* dm = Dm(out_);
  // The plug-in chose the form by name alone; the core fills in the paper's number and its size as
  // well. A5 is 148 by 210 mm, or 1480 by 2100 in tenths of a millimetre, and landscape does not
  // swap the two.
  struct Field {
    const char* name;
    long got, want;
  } fields[] = {
      {"dmOrientation", dm->dmOrientation, DMORIENT_LANDSCAPE},
      {"dmPaperSize", dm->dmPaperSize, DMPAPER_A5},
      {"dmPaperWidth", dm->dmPaperWidth, 1480},
      {"dmPaperLength", dm->dmPaperLength, 2100},
      {"dmCopies", dm->dmCopies, 3},
      {"dmCollate", dm->dmCollate, DMCOLLATE_TRUE},
      {"dmDefaultSource", dm->dmDefaultSource, DMBIN_MANUAL},
      // The print-quality choices are the plug-in's own resolutions, vertical one included.
      {"dmPrintQuality", dm->dmPrintQuality, 1200},
      {"dmYResolution", dm->dmYResolution, 2400},
      {"dmDuplex", dm->dmDuplex, DMDUP_VERTICAL},
      {"dmTTOption", dm->dmTTOption, DMTT_SUBDEV},
      {"dmMediaType", (long)dm->dmMediaType, DMMEDIA_GLOSSY},
      {"dmNup", (long)dm->dmNup, DMNUP_SYSTEM},
  };
  for (const Field& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
  EXPECT_TRUE(dm->dmFields & DM_NUP);
  EXPECT_EQ(BlockOf(out_)->number, 30u) << "the plug-in's block is kept beside the core's items";

  // The next sheet over that DEVMODE starts its items from it, pages per sheet included.
  in_ = out_;
  // Dropped so that the prefix check below sees the second sheet's notes and not those of the
  // first.
  unsetenv("QXV_TEST_SHEET_LOG");
  qxvui::Script again;
  again.WhenDialogTitled(u"QXV Sheet Test Printing Preferences").Ok();
  qxvui::ScopedScript use2(again);
  ASSERT_EQ(Prompt(0), IDOK);
  EXPECT_EQ(Log().rfind("cuip1 items 9 Landscape A5 init", 0), 0u) << Log();
  WORD count = 0;
  // The count is two bytes, 12 past the end of the public structure. Copying it out avoids reading
  // through a cast pointer. The 4 comes from the choice "4 Pages per Sheet", which dmNup alone
  // cannot express.
  std::memcpy(&count, out_.data() + sizeof(DEVMODEW) + 12, 2);
  EXPECT_EQ(count, 4) << "four pages per sheet";
  EXPECT_EQ(Dm(out_)->dmNup, (DWORD)DMNUP_SYSTEM) << "an item nobody changed is not rewritten";
}

// Cancel, and OK without permission, keep the DEVMODE given although the items changed.
TEST_F(CoreSheets, CoreItemsAreDroppedByCancelAndWithoutPermission) {
  struct Case {
    const char* name;
    DWORD extra;
    bool cancel;
    LONG answer;
  } cases[] = {{"cancel", 0, true, IDCANCEL}, {"no permission", DM_NOPERMISSION, false, IDOK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsetenv("QXV_TEST_SHEET_LOG");
    qxvui::Script script;
    // Kept by reference, so the closing step is added to the same script and not to a copy.
    auto& steps = script.WhenDialogTitled(u"QXV Sheet Test Printing Preferences").Check(311, BST_CHECKED);
    if (c.cancel)
      steps.Cancel();
    else
      steps.Ok();
    qxvui::ScopedScript use(script);
    // Zeroed for each case; otherwise the bytes left by the case before could satisfy the
    // comparison.
    std::fill(out_.begin(), out_.end(), 0);
    ASSERT_EQ(Prompt(c.extra), c.answer);
    // Compares the full length, so the private blocks must come back unchanged along with the
    // public fields.
    EXPECT_EQ(std::memcmp(out_.data(), in_.data(), out_.size()), 0) << Log();
  }
}

// Pages in a group: members ordered inside it, a deleted group goes with its pages, the start
// page named by its group.
TEST_F(CoreSheets, PageGroupsHoldTheirPages) {
  // SetUp unsets this again, so the grouping does not reach the next test.
  setenv("QXV_TEST_SHEET_GROUP", "1", 1);
  qxvui::Script script;
  std::vector<std::u16string> tabs;
  LRESULT current = -1;
  script.WhenDialogTitled(u"QXV Sheet Test Printing Preferences")
      .Do([&](HWND sheet) {
        HWND tab = (HWND)SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0);
        LRESULT n = SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
          WCHAR text[32] = {};
          TCITEMW item{};
          item.mask = TCIF_TEXT;
          item.pszText = text;
          item.cchTextMax = 32;
          SendMessageW(tab, TCM_GETITEMW, (WPARAM)i, (LPARAM)&item);
          tabs.push_back(text);
        }
        current = SendMessageW(tab, TCM_GETCURSEL, 0, 0);
      })
      .Ok();
  qxvui::ScopedScript use(script);
  ASSERT_EQ(Prompt(0), IDOK);
  EXPECT_EQ(tabs, (std::vector<std::u16string>{u"Extra", u"Copies"}));
  EXPECT_EQ(current, 0) << "the group starts on its first page";
  // Three pages with the second group present, two once it is deleted together with its page.
  EXPECT_NE(Log().find("count 3 count 2"), std::string::npos) << Log();
}

}  // namespace
