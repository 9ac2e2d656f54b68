// The walk inside the deliverable: QXVUIPRC loaded by file name finds the sheet through the
// page context of the dialog, binds the library's own feature items and runs the shipped rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devmode.h"
#include "pagecontext.h"
#include "privatedevmode.h"
#include "qxvlibws_ids.h"
#include "winmodule.h"
#include "winuser.h"

namespace {

// Opens the constraint test dialog on a sheet laid out by hand in a byte buffer and calls
// DoConstraints through its exported name. The call gets only a window, so the document is reached
// along a chain of pointers: the dialog's user data, the property page, its lParam, the record and
// the combined buffer. Results are read back from both the document and the check box.
constexpr int TEST_PAGE_ID = 100;
constexpr int TEST_PAGE_TEMPLATE = IDD_CONSTRAINT_TEST;

using DoConstraintsFn = LONG (*)(LONG, HWND, HWND, LONG, LONG, LONG);

INT_PTR CALLBACK ContextPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  // The creation parameter is the property page's address, or 0 for the dialog that is to have no
  // context.
  SetWindowLongPtrW(page, DWLP_USER, lParam);
  SetWindowLongPtrW(page, GWLP_ID, TEST_PAGE_ID);
  return TRUE;
}

// A standalone sheet whose combined buffer holds a public DEVMODE, the Doc DMode and the
// DevOption.
struct StandaloneSheet {
  // Zero-filled, with the blocks back to back: Doc() finds the document right behind
  // sizeof(DEVMODEW), so the order of the three sizes matters.
  std::vector<BYTE> combined = std::vector<BYTE>(sizeof(DEVMODEW) + sizeof(DocDMode) + sizeof(DevOption), 0);
  std::unique_ptr<SheetDataStandalone> record = std::make_unique<SheetDataStandalone>();
  PROPSHEETPAGEW page{};
  StandaloneSheet() {
    std::memset(static_cast<void*>(record.get()), 0, sizeof(SheetDataStandalone));
    auto* dm = reinterpret_cast<DEVMODEW*>(combined.data());
    dm->dmSize = sizeof(DEVMODEW);
    std::memcpy(Doc(), &BuiltinDocDMode(), sizeof(DocDMode));
    record->pCombined = combined.data();
    record->bPermission = 1;
    page.dwSize = sizeof page;
    page.lParam = reinterpret_cast<LPARAM>(record.get());
  }
  DocDMode* Doc() { return reinterpret_cast<DocDMode*>(combined.data() + sizeof(DEVMODEW)); }
};

TEST(LibraryWalk, TheDeliverableRunsTheShippedRulesOnThePageContextsSheet) {
  HMODULE library = LoadLibraryW(u"QXVUIPRC.DLL");
  ASSERT_NE(library, nullptr);
  auto doConstraints = reinterpret_cast<DoConstraintsFn>(GetProcAddress(library, "DoConstraints"));
  ASSERT_NE(doConstraints, nullptr);
  HMODULE templates = LoadLibraryW(u"QXVLIBWS.DLL");
  ASSERT_NE(templates, nullptr);

  StandaloneSheet sheet;
  // Stapling without collating breaks a shipped rule, which gives the full pass something to
  // correct.
  sheet.Doc()->bStaple = 1;
  sheet.Doc()->bCollate = 0;
  HWND page = CreateDialogParamW(templates, MAKEINTRESOURCEW(TEST_PAGE_TEMPLATE), nullptr, ContextPageProc,
                                 reinterpret_cast<LPARAM>(&sheet.page));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(doConstraints(0, page, nullptr, 0, -1, 0), 199);
  EXPECT_EQ(sheet.Doc()->bCollate, 1) << "stapled sets are collated";
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_Collate), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(doConstraints(1, page, nullptr, 0, -1, 0), 0) << "bind only";

  HWND bare = CreateDialogParamW(templates, MAKEINTRESOURCEW(TEST_PAGE_TEMPLATE), nullptr, ContextPageProc, 0);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(doConstraints(0, bare, nullptr, 0, -1, 0), 0) << "a dialog without page context";
  // Both windows go before the library is unloaded and before the sheet, whose address the page
  // holds, leaves scope.
  DestroyWindow(bare);
  DestroyWindow(page);
  FreeLibrary(library);
}

}  // namespace
