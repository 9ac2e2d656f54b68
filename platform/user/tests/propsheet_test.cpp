// A property sheet with two pages: activation, a vetoed page change, apply to every created
// page, the Apply button and the sheet messages pages send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxvui.h"
#include "windows.h"
#include "testres.h"

namespace {

struct PageLog {
  std::vector<std::pair<int, int>> events;  // page, notification (or message)
  bool refuseLeaving = false;
  int refuseApplyPage = -1;
  LRESULT refuseApplyWith = PSNRET_INVALID_NOCHANGEPAGE;
  HWND tabSeenAtInit = nullptr;
};

// Extra bytes after the page structure reach the page, as drivers pass their own data.
struct DriverPage {
  PROPSHEETPAGEW psp;
  PageLog* log;
  int index;
};

INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    SetWindowLongPtrW(h, DWLP_USER, lp);
    auto* dp = reinterpret_cast<DriverPage*>(lp);
    dp->log->events.push_back({dp->index, (int)WM_INITDIALOG});
    dp->log->tabSeenAtInit = (HWND)SendMessageW(GetParent(h), PSM_GETTABCONTROL, 0, 0);
    return TRUE;
  }
  auto* dp = reinterpret_cast<DriverPage*>(GetWindowLongPtrW(h, DWLP_USER));
  if (!dp) return FALSE;
  if (m == WM_COMMAND && LOWORD(wp) == 1014 && HIWORD(wp) == BN_CLICKED) {
    SendMessageW(GetParent(h), PSM_CHANGED, (WPARAM)h, 0);
    return TRUE;
  }
  if (m == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lp);
    dp->log->events.push_back({dp->index, (int)nm->code});
    LONG_PTR result = 0;
    if (nm->code == PSN_KILLACTIVE && dp->log->refuseLeaving) result = TRUE;
    if (nm->code == PSN_APPLY && dp->index == dp->log->refuseApplyPage) result = dp->log->refuseApplyWith;
    SetWindowLongPtrW(h, DWLP_MSGRESULT, result);
    return TRUE;
  }
  return FALSE;
}

struct Sheet : ::testing::Test {
  DriverPage pages[2];
  PageLog log;
  PROPSHEETHEADERW hdr{};
  HPROPSHEETPAGE handles[2] = {};

  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      PROPSHEETPAGEW& p = pages[i].psp;
      p = PROPSHEETPAGEW{};
      p.dwSize = sizeof(DriverPage);
      p.hInstance = TestModule();
      p.pszTemplate = MAKEINTRESOURCEW(200 + i);
      p.pfnDlgProc = PageProc;
      pages[i].log = &log;
      pages[i].index = i;
      handles[i] = CreatePropertySheetPageW(&p);
      ASSERT_NE(handles[i], nullptr);
    }
    hdr.dwSize = sizeof hdr;
    hdr.dwFlags = PSH_HASHELP;
    hdr.pszCaption = u"Printing Preferences";
    hdr.nPages = 2;
    hdr.phpage = handles;
  }
  std::vector<int> Codes(int page) {
    std::vector<int> out;
    for (auto& e : log.events)
      if (e.first == page) out.push_back(e.second);
    return out;
  }
};

TEST_F(Sheet, KillActiveVetoKeepsThePageAndApplyReachesEveryCreatedPage) {
  qxvui::Script script;
  HWND sheetSeen = nullptr;
  script.WhenDialogTitled(u"Printing Preferences")
      .Do([&](HWND sheet) {
        sheetSeen = sheet;
        log.refuseLeaving = true;
      })
      .SelectTab(1)
      .Do([&](HWND sheet) {
        EXPECT_EQ(TabCtrl_GetCurSel((HWND)SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), 0);
        log.refuseLeaving = false;
      })
      .SelectTab(1)
      .Do([&](HWND sheet) {
        EXPECT_EQ(PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet)), 1);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, IDC_PSAPPLY)));
      })
      .Do([&](HWND sheet) { PropSheet_SetCurSel(sheet, nullptr, 0); })
      .Click(1014)
      .Do([&](HWND sheet) { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, IDC_PSAPPLY))); })
      .Ok();
  qxvui::ScopedScript running(script);
  INT_PTR r = PropertySheetW(&hdr);
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(script.Finished());
  ASSERT_NE(sheetSeen, nullptr);
  EXPECT_NE(log.tabSeenAtInit, nullptr);
  // Page 0: created, activated, refused once, left, activated again, left at OK, applied.
  EXPECT_EQ(Codes(0), (std::vector<int>{WM_INITDIALOG, (int)PSN_SETACTIVE, (int)PSN_KILLACTIVE, (int)PSN_KILLACTIVE,
                                        (int)PSN_SETACTIVE, (int)PSN_KILLACTIVE, (int)PSN_APPLY}));
  // Page 1: created when first shown, left for page 0, applied.
  EXPECT_EQ(Codes(1), (std::vector<int>{WM_INITDIALOG, (int)PSN_SETACTIVE, (int)PSN_KILLACTIVE, (int)PSN_APPLY}));
  EXPECT_TRUE(script.Problems().empty());
}

TEST_F(Sheet, RefusedApplyKeepsTheSheetOpenAndCancelResetsPages) {
  log.refuseApplyPage = 0;
  qxvui::Script script;
  script.WhenDialogTitled(u"Printing Preferences")
      .SelectTab(1)
      .Ok()
      .Do([&](HWND sheet) {
        // Still open; PSNRET_INVALID_NOCHANGEPAGE leaves page 1 current.
        EXPECT_EQ(PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet)), 1);
      })
      .Cancel();
  qxvui::ScopedScript running(script);
  EXPECT_EQ(PropertySheetW(&hdr), 0);
  std::vector<int> c0 = Codes(0), c1 = Codes(1);
  EXPECT_EQ(c0.back(), (int)PSN_RESET);
  EXPECT_EQ(c1.back(), (int)PSN_RESET);
  EXPECT_EQ(std::count(c1.begin(), c1.end(), (int)PSN_APPLY), 0);  // apply stopped at page 0
}

TEST_F(Sheet, InvalidApplyMovesToTheRefusingPageAndPressButtonApplies) {
  log.refuseApplyPage = 0;
  log.refuseApplyWith = PSNRET_INVALID;
  qxvui::Script script;
  script.WhenDialogTitled(u"Printing Preferences")
      .SelectTab(1)
      .Press(PSBTN_APPLYNOW)
      .Do([&](HWND sheet) {
        EXPECT_EQ(PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet)), 0);
        log.refuseApplyPage = -1;
      })
      .Press(PSBTN_APPLYNOW)
      .Press(PSBTN_HELP)
      .Cancel();
  qxvui::ScopedScript running(script);
  // Cancel after a successful apply still reports that settings were applied.
  EXPECT_EQ(PropertySheetW(&hdr), 1);
  std::vector<int> c0 = Codes(0);
  EXPECT_NE(std::find(c0.begin(), c0.end(), (int)PSN_HELP), c0.end());
}

// Page lifetimes: every page the sheet holds is released exactly once, when it is removed or when
// the sheet goes, whether it was made from a structure, handed in by handle or added later.
struct Lifetimes {
  int created = 0, released = 0;
};

UINT CALLBACK CountPage(HWND, UINT msg, LPPROPSHEETPAGEW p) {
  auto* life = reinterpret_cast<Lifetimes*>(p->lParam);
  if (msg == PSPCB_ADDREF) life->created++;
  if (msg == PSPCB_RELEASE) life->released++;
  return 1;
}

INT_PTR CALLBACK PlainPage(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

PROPSHEETPAGEW CountedPage(Lifetimes* life, int templateId) {
  PROPSHEETPAGEW p{};
  p.dwSize = sizeof p;
  p.dwFlags = PSP_USECALLBACK;
  p.hInstance = TestModule();
  p.pszTemplate = MAKEINTRESOURCEW(templateId);
  p.pfnDlgProc = PlainPage;
  p.pfnCallback = CountPage;
  p.lParam = reinterpret_cast<LPARAM>(life);
  return p;
}

TEST(SheetPages, EveryPageIsReleasedOnceWhenTheSheetGoesOrThePageIsRemoved) {
  enum Way { kByHandle, kFromStructures, kModeless };
  for (Way way : {kByHandle, kFromStructures, kModeless}) {
    SCOPED_TRACE(way);
    Lifetimes life, added;
    PROPSHEETPAGEW pages[3] = {CountedPage(&life, 200), CountedPage(&life, 201), CountedPage(&life, 200)};
    HPROPSHEETPAGE handles[3] = {};
    PROPSHEETHEADERW hdr{};
    hdr.dwSize = sizeof hdr;
    hdr.pszCaption = u"Lifetimes";
    hdr.nPages = 3;
    if (way == kFromStructures) {
      hdr.dwFlags = PSH_PROPSHEETPAGE;
      hdr.ppsp = pages;
    } else {
      for (int i = 0; i < 3; i++) handles[i] = CreatePropertySheetPageW(&pages[i]);
      hdr.phpage = handles;
    }
    if (way == kModeless) hdr.dwFlags |= PSH_MODELESS;
    PROPSHEETPAGEW extra = CountedPage(&added, 201);
    int releasedAtRemoval = -1;
    auto during = [&](HWND sheet) {
      // One page more by message, then the first page removed.
      EXPECT_TRUE(PropSheet_AddPage(sheet, CreatePropertySheetPageW(&extra)));
      PropSheet_RemovePage(sheet, 0, nullptr);
      releasedAtRemoval = life.released;
    };
    if (way == kModeless) {
      HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&hdr));
      ASSERT_NE(sheet, nullptr);
      during(sheet);
      EXPECT_EQ(life.released, 1);
      DestroyWindow(sheet);
    } else {
      qxvui::Script script;
      script.WhenDialogTitled(u"Lifetimes").Do(during).Ok();
      qxvui::ScopedScript running(script);
      EXPECT_EQ(PropertySheetW(&hdr), 1);
      EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(releasedAtRemoval, 1);  // the removed page at once
    EXPECT_EQ(life.created, 3);
    EXPECT_EQ(life.released, 3);
    EXPECT_EQ(added.created, 1);
    EXPECT_EQ(added.released, 1);
  }
}

}  // namespace
