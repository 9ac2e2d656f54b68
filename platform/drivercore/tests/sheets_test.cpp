// The core's property sheets over a test plug-in that adds pages: OK hands back the DEVMODE
// the pages wrote, Cancel the one given, DM_NOPERMISSION shows the sheet and keeps the DEVMODE,
// and PrinterPropertiesW runs the printer sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
const char16_t kPrinter[] = u"QXV Sheet Test";

struct Block {
  DWORD magic;
  DWORD number;
};

class CoreSheets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QxvStoreClose();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(QxvRootDir(), ec)) fs::remove_all(e.path(), ec);
    const char* binEnv = getenv("QXV_BIN_DIR");
    const std::string bin = binEnv ? binEnv : ".", drv = QxvRootDir() + "/sheet-driver";
    fs::create_directories(drv, ec);
    ASSERT_TRUE(fs::copy_file(bin + "/QXVTSTPS.so", drv + "/QXVTSTPS.so", fs::copy_options::overwrite_existing, ec))
        << ec.message();
    const std::string cmd = bin + "/qxvadmin add-printer 'QXV Sheet Test' --driver-dir '" + drv +
                            "' --config-file QXVTSTPS.so --file '" + QxvRootDir() + "/s.prn' >/dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  }
  void SetUp() override {
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
    LONG size = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0);
    ASSERT_GT(size, (LONG)sizeof(DEVMODEW));
    in_.assign(size, 0);
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), Dm(in_), nullptr, DM_OUT_BUFFER),
              IDOK);
    Dm(in_)->dmCopies = 2;
    out_.assign(size, 0);
    unsetenv("QXV_TEST_SHEET_LOG");
  }
  void TearDown() override { ClosePrinter(printer_); }
  static PDEVMODEW Dm(std::vector<BYTE>& v) { return reinterpret_cast<PDEVMODEW>(v.data()); }
  static Block* BlockOf(std::vector<BYTE>& v) {
    return reinterpret_cast<Block*>(QxvDriverCore::PluginBlock(Dm(v), v.size()));
  }
  static std::string Log() {
    const char* l = getenv("QXV_TEST_SHEET_LOG");
    return l ? l : "";
  }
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
  EXPECT_EQ(Log(), "init header page apply result ok destroy");
}

TEST_F(CoreSheets, CancelHandsBackTheDevModeGiven) {
  qxvui::Script script;
  script.WhenDialogTitled(u"QXV Sheet Test Printing Preferences").Type(310, u"7").Cancel();
  qxvui::ScopedScript use(script);
  EXPECT_EQ(Prompt(0), IDCANCEL);
  EXPECT_EQ(Dm(out_)->dmCopies, 2);
  EXPECT_EQ(BlockOf(out_)->number, 0u);
  EXPECT_EQ(Log(), "init header page result cancel destroy");
}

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
  EXPECT_EQ(Log(), "init header page apply result ok destroy");
  EXPECT_FALSE(PrinterPropertiesW(nullptr, nullptr));
}

}  // namespace
