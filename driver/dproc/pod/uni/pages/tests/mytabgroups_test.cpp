// The places of a page's My Tab group controls: kept only while the My Tab page is open and the
// page stands on its own, found again by a point, and freed with the page.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "mytabservices.h"
#include "pagecontext.h"
#include "winuser.h"

namespace {

INT_PTR CALLBACK KeepContext(HWND d, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) SetWindowLongPtrW(d, DWLP_USER, l);
  return m == WM_INITDIALOG;
}

TEST(MyTabGroups, PagesAndLeaders) {
  struct Case {
    int templateId, control, leader;
  } cases[] = {
      {206, 2501, 1218}, {206, 1865, 1865}, {206, 2598, 2597}, {200, 1108, 1005},  // 1108 first in the paper group
      {205, 1013, 1165}, {202, 1050, 1029}, {206, 1013, 0},     {207, 1013, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetMyTabGroupLeader(c.templateId, c.control), c.leader) << c.control;
  const int pages[] = {200, 201, 202, 205, 203, 204, 206};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetHostedPageIndex(pages[i]), i);
  EXPECT_EQ(GetHostedPageIndex(800), -1);
}

TEST(MyTabGroups, RecordedOnlyForAPageOnItsOwnWhileMyTabIsOpen) {
  auto sheet = std::make_unique<SheetDataDocument>();
  std::memset(sheet.get(), 0, sizeof *sheet);
  sheet->bBuilt = 1;
  sheet->bKind = kSheetKindDocument;
  PROPSHEETPAGEW context{};
  context.lParam = reinterpret_cast<LPARAM>(sheet.get());
  SheetUiState& ui = sheet->uiState.state;
  std::vector<WORD> t(sizeof(DLGTEMPLATE) / 2 + 3, 0);
  auto* head = reinterpret_cast<DLGTEMPLATE*>(t.data());
  head->style = WS_POPUP;
  head->cx = 300;
  head->cy = 200;
  HWND page = CreateDialogIndirectParamW(nullptr, head, nullptr, KeepContext, reinterpret_cast<LPARAM>(&context));
  ASSERT_NE(page, nullptr);
  CreateWindowExW(0, u"BUTTON", u"E-mail", WS_CHILD, 200, 40, 120, 16, page, reinterpret_cast<HMENU>(1218), nullptr,
                  nullptr);
  CreateWindowExW(0, u"BUTTON", u"Version", WS_CHILD, 400, 10, 100, 20, page, reinterpret_cast<HMENU>(1865), nullptr,
                  nullptr);
  CreateWindowExW(0, u"BUTTON", u"Other", WS_CHILD, 10, 10, 50, 20, page, reinterpret_cast<HMENU>(1130), nullptr,
                  nullptr);
  const int other = GetHostedPageIndex(206);

  // No My Tab page: nothing recorded.
  CollectMyTabGroupRects(page, &context, 206);
  EXPECT_EQ(ui.pMyTabGroupRects[other], nullptr);

  ui.bShowMyTab = 1;
  CollectMyTabGroupRects(page, &context, 206);
  ASSERT_NE(ui.pMyTabGroupRects[other], nullptr);
  int rows = 0;
  for (const MyTabGroupRect* r = ui.pMyTabGroupRects[other]; r->controlId; ++r) ++rows;
  EXPECT_EQ(rows, 2) << "the two group controls the page has; 1130 is in no group";
  EXPECT_EQ(FindMyTabGroupControlAt(&context, 206, POINT{250, 45}), 1218);
  EXPECT_EQ(FindMyTabGroupControlAt(&context, 206, POINT{450, 20}), 1865);
  EXPECT_EQ(FindMyTabGroupControlAt(&context, 206, POINT{20, 20}), 0);
  EXPECT_EQ(FindMyTabGroupControlAt(&context, 200, POINT{250, 45}), 0) << "another page's places";
  // Recorded again (a page made anew): the old rows are replaced, not leaked.
  CollectMyTabGroupRects(page, &context, 206);
  EXPECT_EQ(FindMyTabGroupControlAt(&context, 206, POINT{250, 45}), 1218);
  FreeMyTabGroupRects(page, &context, 206);
  EXPECT_EQ(ui.pMyTabGroupRects[other], nullptr);
  EXPECT_EQ(FindMyTabGroupControlAt(&context, 206, POINT{250, 45}), 0);

  // A page hosted on My Tab keeps none.
  MyTabContext mytab{};
  std::memcpy(mytab.tag, kMyTabTag, 4);
  ui.pMyTab = &mytab;
  CollectMyTabGroupRects(page, &context, 206);
  EXPECT_EQ(ui.pMyTabGroupRects[other], nullptr);
  ui.pMyTab = nullptr;
  DestroyWindow(page);
}

}  // namespace
