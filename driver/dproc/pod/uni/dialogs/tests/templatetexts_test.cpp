// The texts the page and pop-up templates (stamp, overlay, copy-protect, colour, preset,
// authentication, cover, layout and paper families) show once their dialogs have put in the
// display strings: the common items and every table the dialog (or, for a tab page, its dialog)
// fills itself from, first with the tables' built-in texts and then with the shipped model's. Each text must fit its control as the window layer
// draws it, and a pop-up's caption its title bar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "dispstrings.h"
#include "dlgcontrols.h"
#include "featurerecord.h"
#include "templatekinds.h"
#include "winmodule.h"
#include "wstr.h"

namespace {

// The templates, and for a tab page the dialog it is created in; a sheet page (190, 203) is
// created in a plain window standing for its sheet.
const std::vector<WORD> kTemplates = {
    227, 190, 2551, 183, 142, 185, 111, 2055, 223, 191, 119, 212, 195, 127, 194, 3108, 3141, 221, 222, 3229,
    144, 2124, 2126, 2145, 192, 2090, 2103, 216, 3270, 198, 215, 213, 214, 129, 126, 197, 145, 146, 147, 148,
    189, 149, 162, 228, 230, 231, 229, 122, 2507, 124, 2589, 128, 2505, 123, 2506, 125, 2508, 2590, 2529, 2530,
    167, 220, 170, 168, 169, 132, 3356, 199, 2171, 2178, 188, 3362, 154, 137, 155, 165, 166, 3301,
    2297, 2309, 141, 136, 217, 225, 140, 143, 203, 820};
const std::map<WORD, WORD> kPageParents = {{213, 215}, {214, 215}, {147, 146}, {148, 146}, {149, 146},
                                           {162, 146}, {189, 146}, {230, 228}, {231, 228}, {2126, 2124},
                                           {2145, 2124}, {192, 2124}, {169, 168}};
// Sheet pages, each created in a plain window standing for its sheet.
bool IsSheetPage(WORD id) { return id == 190 || id == 203; }
// Variants of a dialog, filled from the tables of the template their tables name.
const std::map<WORD, WORD> kVariantOf = {{2055, 191}, {223, 191}, {212, 119}, {195, 119}, {194, 127},
                                         {3356, 132}, {199, 132},  {165, 155}, {166, 155}, {3301, 155}};
// Dialogs that fill themselves from a table whose first row names another dialog.
const std::map<WORD, std::vector<std::string>> kBorrowedTables = {{3229, {"Property_Other"}},
                                                                  {137, {"Dlg_PerPageSetting"}}};

INT_PTR CALLBACK Quiet(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

std::u16string BinPath(const char* name) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return Utf8ToUtf16(std::string(bin ? bin : ".") + "/" + name);
}

// The tables a template's dialog puts in: those whose first row names the template, else those
// of the dialog it is a page or a variant of, and the borrowed ones.
std::vector<const DispStringRow*> TablesOf(WORD id) {
  DWORD count = 0;
  const DispStringTableInfo* tables = DispStringTables(&count);
  auto naming = [&](WORD target) {
    std::vector<const DispStringRow*> found;
    for (DWORD t = 0; t < count; ++t)
      for (int i = 0; i < DISP_MAX_IDS && tables[t].rows[0].ids[i]; ++i)
        if (tables[t].rows[0].ids[i] == target) {
          found.push_back(tables[t].rows);
          break;
        }
    return found;
  };
  std::vector<const DispStringRow*> found = naming(id);
  auto parent = kPageParents.find(id);
  if (found.empty() && parent != kPageParents.end()) found = naming(parent->second);
  auto variant = kVariantOf.find(id);
  if (found.empty() && variant != kVariantOf.end()) found = naming(variant->second);
  auto borrowed = kBorrowedTables.find(id);
  if (borrowed != kBorrowedTables.end())
    for (const std::string& name : borrowed->second)
      for (DWORD t = 0; t < count; ++t)
        if (name == tables[t].name) found.push_back(tables[t].rows);
  return found;
}

struct TemplateTexts : ::testing::TestWithParam<bool> {
  static void SetUpTestSuite() { templates = LoadLibraryW(u"QXVLIBWS.DLL"); }
  static void TearDownTestSuite() {
    if (templates) FreeLibrary(templates);
    templates = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(templates, nullptr);
    ResetDispStringTables();
    if (!GetParam()) return;
    DriverDataFile* model = OpenDriverDataFileW(BinPath("QXVDDPRC.QDT").c_str());
    ASSERT_NE(model, nullptr);
    FeatureRecord* record = LoadFeatureRecord(model);
    ASSERT_NE(record, nullptr);
    LoadDispStringTables(model, record);
    FreeFeatureRecord(record);
    CloseDriverDataFile(model);
  }
  void TearDown() override { ResetDispStringTables(); }
  static HMODULE templates;
};
HMODULE TemplateTexts::templates = nullptr;

TEST_P(TemplateTexts, FitTheirControlsOnceTheDialogPutsInItsTexts) {
  DWORD count = 0;
  const DispStringTableInfo* tables = DispStringTables(&count);
  const DispStringRow* common = nullptr;
  for (DWORD t = 0; t < count; ++t)
    if (std::string(tables[t].name) == "Property_0") common = tables[t].rows;
  ASSERT_NE(common, nullptr);
  for (WORD id : kTemplates) {
    SCOPED_TRACE("template " + std::to_string(id));
    const std::vector<const DispStringRow*> own = TablesOf(id);
    EXPECT_FALSE(own.empty()) << "no table fills this template";
    HWND parent = nullptr;
    auto p = kPageParents.find(id);
    if (p != kPageParents.end())
      parent = CreateDialogParamW(templates, MAKEINTRESOURCEW(p->second), nullptr, Quiet, 0);
    else if (IsSheetPage(id))
      parent = CreateWindowExW(0, u"Static", u"sheet", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    if (p != kPageParents.end() || IsSheetPage(id)) {
      ASSERT_NE(parent, nullptr);
    }
    HWND d = CreateDialogParamW(templates, MAKEINTRESOURCEW(id), parent, Quiet, 0);
    ASSERT_NE(d, nullptr);
    ReplaceDlgDispStringCmnItemImpl(d, common);
    for (const DispStringRow* table : own) ReplaceDlgDispStringImpl(d, table);
    for (HWND w = GetWindow(d, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      WCHAR text[256] = {};
      GetWindowTextW(w, text, 256);
      EXPECT_EQ(TextFitProblem(w, text), "") << "control " << GetDlgCtrlID(w) << " \"" << Utf16ToUtf8(text) << "\"";
    }
    if (!(GetWindowLongW(d, GWL_STYLE) & WS_CHILD)) {
      WCHAR caption[128] = {};
      GetWindowTextW(d, caption, 128);
      RECT client;
      GetClientRect(d, &client);
      HDC dc = GetDC(d);
      SIZE size{};
      GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &size);
      ReleaseDC(d, dc);
      EXPECT_LE(size.cx + 60, client.right) << "caption \"" << Utf16ToUtf8(caption) << "\" with the title-bar buttons";
    }
    DestroyWindow(d);
    if (parent) DestroyWindow(parent);
  }
}

INSTANTIATE_TEST_SUITE_P(BuiltInAndModelTexts, TemplateTexts, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ShippedModel" : "BuiltIn");
                         });

}  // namespace
