// The names of stamps registered on the device over the shipped model's copy-guard stamp list:
// the file list read from the stand-in device library as a device describes its stamps, applied
// to the list, and the combo the copy-guard page fills from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "attach.h"
#include "combofillers.h"
#include "devicesession.h"
#include "driverdatafile.h"
#include "modules.h"
#include "optiondisplay.h"
#include "qxvroot.h"
#include "stampnames.h"
#include "vxlkbind.h"
#include "winuser.h"
#include "wstr.h"

namespace fs = std::filesystem;

namespace {

std::u16string BinPath(const char* name) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return Utf8ToUtf16(std::string(bin ? bin : ".") + "/" + name);
}

// The description is written in UTF-8 (with its byte-order mark), as the names are.
void WriteDevice(const std::string& address, const std::string& files, const std::string& vexlink = "") {
  const std::string dir = QxvRootDir() + "/devices";
  fs::create_directories(dir);
  std::ofstream(dir + "/" + address + ".ini")
      << "\xEF\xBB\xBF[Device]\nName=Stamps\n[Vexlink]\nAuthType=None\nAccountTrack=None\n" << vexlink << "[Files]\n" << files;
}

INT_PTR CALLBACK Plain(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

constexpr int kCombo = 3181;

}  // namespace

extern "C" VxlkComRecord* VXLKCom_Create();
extern "C" int VXLKCom_Delete(VxlkComRecord* record);

class StampNames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DriverDataFile* model = OpenDriverDataFileW(BinPath("QXVDDPRC.QDT").c_str());
    ASSERT_NE(model, nullptr);
    LoadDeviceDataFrom(model);
    CloseDriverDataFile(model);
    anchor_ = LoadLibraryW(BinPath("QXVDLINK.dll").c_str());
    ASSERT_NE(anchor_, nullptr);
    SetOwnModuleInst(anchor_);
    InitVxlkLock();
    ASSERT_NE(BindVxlkLibrary(), nullptr);
  }
  static void TearDownTestSuite() {
    UnbindVxlkLibrary();
    DeleteVxlkLock();
    SetOwnModuleInst(nullptr);
    FreeDeviceDataTables();
  }
  void SetUp() override {
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / 2 + 3, 0);
    auto* head = reinterpret_cast<DLGTEMPLATE*>(t.data());
    head->style = WS_POPUP;
    head->cx = 200;
    head->cy = 120;
    window_ = CreateDialogIndirectParamW(nullptr, head, nullptr, Plain, 0);
    CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 100, 80, window_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCombo)), nullptr, nullptr);
  }
  void TearDown() override { DestroyWindow(window_); }

  // The list the device answers, applied.
  VxlkFileInfoList Refresh(const std::string& address) {
    VxlkFileInfoList list{};
    VxlkComRecord* record = VXLKCom_Create();
    DeviceSession* s = OpenDeviceSession(4.2, record, address.c_str());
    EXPECT_NE(s, nullptr);
    if (s) {
      EXPECT_TRUE(OpenDeviceAccess(s));
      EXPECT_TRUE(GetDeviceFileInfoList(s, &list));
    }
    VXLK_Cleanup(s);
    VXLKCom_Delete(record);
    ApplyDeviceStampNames(list);
    return list;
  }
  // The texts of the copy-guard stamp combo.
  std::vector<std::u16string> Combo() {
    FillStampTextCombo(window_, kCombo, "CSE_String");
    std::vector<std::u16string> out;
    const LRESULT n = SendDlgItemMessageW(window_, kCombo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR text[64] = {};
      SendDlgItemMessageW(window_, kCombo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  static HMODULE anchor_;
  HWND window_ = nullptr;
};
HMODULE StampNames::anchor_ = nullptr;

namespace {

std::vector<std::u16string> BuiltIn() {
  return {u"Invalid Copy", u"COPY", u"Invalid", u"Internal Use", u"Confidential", u"DRAFT", u"Top Secret", u"Illegal Copy"};
}
std::vector<std::u16string> Registered(std::vector<std::pair<int, std::u16string>> named, std::vector<int> gone = {}) {
  std::vector<std::u16string> rows = BuiltIn();
  for (int n = 1; n <= 8; ++n) {
    bool removed = false;
    for (int g : gone) removed |= g == n;
    if (removed) continue;
    std::u16string text = u"Machine Setting " + Utf8ToUtf16(std::to_string(n));
    for (const auto& [at, name] : named)
      if (at == n) text = u"*" + name;
    rows.push_back(text);
  }
  return rows;
}

}  // namespace

TEST_F(StampNames, TheDeviceNamesOnlyTheRegisteredRowsItNumbers) {
  const std::u16string full43 = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopq";  // 43 bytes: no terminator
  struct Case {
    const char* name;
    std::string files, vexlink;
    std::vector<std::u16string> combo;
  } cases[] = {
      {"entry 3 named A", "1=3|A\n", "", Registered({{3, u"A"}})},
      {"an empty name removes its row", "1=3|A\n2=5|\n", "", Registered({{3, u"A"}}, {5})},
      {"an entry not valid changes nothing", "1=2|Gone|0\n", "", Registered({})},
      {"a stamp number without a row changes nothing", "1=9|Nine\n2=0|Zero\n", "", Registered({})},
      // A name filling its 43 bytes ends there and is cut to 31 characters; nothing behind it
      // (the next entry's number) is read as text.
      {"a name of 43 bytes", "1=1|" + Utf16ToUtf8(full43) + "XYZ\n", "", Registered({{1, full43.substr(0, 31)}})},
      // Nine reported with eight entries: eight are read, none beyond the list.
      {"a count of 9", "1=1|a\n2=2|b\n3=3|c\n4=4|d\n5=5|e\n6=6|f\n7=7|g\n8=8|h\n", "FileCount=9\n",
       Registered({{1, u"a"}, {2, u"b"}, {3, u"c"}, {4, u"d"}, {5, u"e"}, {6, u"f"}, {7, u"g"}, {8, u"h"}})},
      {"a negative count reads nothing", "1=1|a\n", "FileCount=-3\n", Registered({})},
      {"UTF-8 names", "1=4|\xC3\x89tude \xE2\x82\xAC\n", "", Registered({{4, u"\u00C9tude \u20AC"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDevice("stamps", c.files, c.vexlink);
    Refresh("stamps");
    EXPECT_EQ(Combo(), c.combo);
  }
}

TEST_F(StampNames, EachRefreshStartsAgainFromTheDataFileNames) {
  WriteDevice("stamps", "1=3|A\n2=1|B\n");
  Refresh("stamps");
  EXPECT_EQ(Combo(), Registered({{1, u"B"}, {3, u"A"}}));
  // A second device names another row: the first device's names are gone.
  WriteDevice("stamps", "1=2|C\n");
  Refresh("stamps");
  EXPECT_EQ(Combo(), Registered({{2, u"C"}}));
  // An empty list brings back the data-file names of every registered row, and their flags.
  WriteDevice("stamps", "");
  const VxlkFileInfoList list = Refresh("stamps");
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(Combo(), Registered({}));
  const OptionDisplayTable* table = FindOptionDisplayTable("CSE_String");
  ASSERT_NE(table, nullptr);
  for (DWORD i = 0; i < OptionTableRowCount(*table); ++i)
    EXPECT_EQ(reinterpret_cast<const BYTE*>(OptionTableRow(*table, i))[OPTION_FROM_DEVICE_OFFSET], 0) << i;
}
