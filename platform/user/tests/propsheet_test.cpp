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

// Two window-procedure hooks, the newer passing each message on to the older.
struct HookSeen {
  HWND hwnd;
  UINT message;
  LPARAM lParam;
  size_t pageEventsBefore;  // what the pages had logged when the hook ran
};
struct Hooks {
  HHOOK older = nullptr, newer = nullptr;
  std::vector<HookSeen> olderSaw, newerSaw;
  const PageLog* log = nullptr;
  ~Hooks();
};
Hooks* g_hooks = nullptr;
// A failed check leaves no hook behind for the tests after it.
Hooks::~Hooks() {
  for (HHOOK h : {newer, older})
    if (h) UnhookWindowsHookEx(h);
  g_hooks = nullptr;
}

LRESULT CALLBACK OlderHook(int code, WPARAM wp, LPARAM lp) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
  EXPECT_EQ(code, HC_ACTION);
  EXPECT_NE(wp, 0u) << "sent by this thread";
  g_hooks->olderSaw.push_back({m->hwnd, m->message, m->lParam, g_hooks->log->events.size()});
  return CallNextHookEx(g_hooks->older, code, wp, lp);
}

LRESULT CALLBACK NewerHook(int code, WPARAM wp, LPARAM lp) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
  g_hooks->newerSaw.push_back({m->hwnd, m->message, m->lParam, g_hooks->log->events.size()});
  // The chain goes on from the running hook whatever handle is named, as callers often pass none.
  return CallNextHookEx(nullptr, code, wp, lp);
}

// The pages' starts (the sheet's frame is a dialog of its own and starts too).
std::vector<HookSeen> PageStarts(const std::vector<HookSeen>& seen, HWND sheet) {
  std::vector<HookSeen> out;
  for (const HookSeen& s : seen)
    if (s.message == WM_INITDIALOG && s.hwnd != sheet) out.push_back(s);
  return out;
}

TEST_F(Sheet, HooksSeeEachPageStartWithThePageItWasMadeWith) {
  Hooks hooks;
  hooks.log = &log;
  g_hooks = &hooks;
  const DWORD thread = GetCurrentThreadId();
  hooks.older = SetWindowsHookExW(WH_CALLWNDPROC, OlderHook, nullptr, thread);
  hooks.newer = SetWindowsHookExW(WH_CALLWNDPROC, NewerHook, nullptr, thread);
  ASSERT_TRUE(hooks.older && hooks.newer);
  for (int i = 0; i < 2; ++i) {
    DestroyPropertySheetPage(handles[i]);
    pages[i].psp.lParam = 0x5150 + i;
    handles[i] = CreatePropertySheetPageW(&pages[i].psp);
  }
  hdr.dwFlags |= PSH_MODELESS;
  HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&hdr));
  ASSERT_NE(sheet, nullptr);
  PropSheet_SetCurSel(sheet, nullptr, 1);
  const std::vector<HookSeen> starts = PageStarts(hooks.olderSaw, sheet);
  ASSERT_EQ(starts.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(starts[i].hwnd, PropSheet_IndexToHwnd(sheet, i));
    // The sheet's own copy, with the caller's parameter and the extra bytes after it.
    const auto* page = reinterpret_cast<const DriverPage*>(starts[i].lParam);
    EXPECT_NE(page, &pages[i]);
    EXPECT_EQ(page->psp.lParam, 0x5150 + i);
    EXPECT_EQ(page->index, i);
    EXPECT_EQ(page->log, &log);
  }
  // The hooks run before the page's procedure logs its start.
  ASSERT_GT(log.events.size(), starts[1].pageEventsBefore);
  EXPECT_EQ(log.events[starts[1].pageEventsBefore], (std::pair<int, int>{1, (int)WM_INITDIALOG}));
  // The newer hook ran first and passed every message on.
  EXPECT_EQ(hooks.newerSaw.size(), hooks.olderSaw.size());
  ASSERT_TRUE(UnhookWindowsHookEx(hooks.newer));
  hooks.newer = nullptr;
  const size_t newerCount = hooks.newerSaw.size(), olderCount = hooks.olderSaw.size();
  SendMessageW(sheet, WM_NULL, 7, 8);
  EXPECT_EQ(hooks.newerSaw.size(), newerCount);
  ASSERT_EQ(hooks.olderSaw.size(), olderCount + 1);
  EXPECT_EQ(hooks.olderSaw.back().message, (UINT)WM_NULL);
  EXPECT_EQ(hooks.olderSaw.back().hwnd, sheet);
  HHOOK gone = hooks.older;
  ASSERT_TRUE(UnhookWindowsHookEx(gone));
  hooks.older = nullptr;
  SetLastError(0);
  EXPECT_FALSE(UnhookWindowsHookEx(gone));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HOOK_HANDLE);
  SendMessageW(sheet, WM_NULL, 0, 0);
  EXPECT_EQ(hooks.olderSaw.size(), olderCount + 1);
  DestroyWindow(sheet);
}

TEST(Hooks, OtherKindsAndHooksForEveryThreadWithoutAModuleAreRefused) {
  struct Case {
    int kind;
    HOOKPROC proc;
    DWORD thread;
    DWORD error;
  } cases[] = {
      {2 /* keyboard */, OlderHook, GetCurrentThreadId(), ERROR_INVALID_HOOK_FILTER},
      {WH_CALLWNDPROC, OlderHook, 0, ERROR_HOOK_NEEDS_HMOD},
      {WH_CALLWNDPROC, nullptr, GetCurrentThreadId(), ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(SetWindowsHookExW(c.kind, c.proc, nullptr, c.thread), nullptr) << c.kind;
    EXPECT_EQ(GetLastError(), c.error) << c.kind;
  }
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
