// Window table, subclassing, messages, timers on the test clock and geometry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxvui.h"
#include "windows.h"

namespace {

// Shared by the three procedures below in call order. SetUp empties it, so a test sees only the
// calls it caused.
std::vector<std::string> g_log;

LRESULT CALLBACK BaseProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 1) {
    g_log.push_back("base");
    return 10;
  }
  return DefWindowProcW(h, m, wp, lp);
}

// Each subclass forwards through its own variable to the procedure it displaced. With one shared
// variable the second install would store InnerSubclass there, and the inner procedure would then
// call itself without end.
WNDPROC g_prevOuter, g_prevInner;

LRESULT CALLBACK InnerSubclass(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 1) {
    g_log.push_back("inner");
    return CallWindowProcW(g_prevInner, h, m, wp, lp) + 1;
  }
  return CallWindowProcW(g_prevInner, h, m, wp, lp);
}

LRESULT CALLBACK OuterSubclass(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 1) {
    g_log.push_back("outer");
    // The doubling is applied on the way back, after the inner procedure has added its 1. The
    // result therefore proves the nesting: the opposite order would give 10 * 2 + 1 = 21.
    return CallWindowProcW(g_prevOuter, h, m, wp, lp) * 2;
  }
  return CallWindowProcW(g_prevOuter, h, m, wp, lp);
}

// Returns 0 when the registration fails. The 16 extra bytes hold two pointer-sized values, at
// offsets 0 and 8.
ATOM RegisterTestClass(const char16_t* name, WNDPROC proc) {
  WNDCLASSEXW wc{sizeof wc};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  wc.cbWndExtra = 16;
  return RegisterClassExW(&wc);
}

// Gives each test a fresh top-level window whose corner is at (100, 50); the coordinate checks
// below build on those numbers.
struct WindowTest : ::testing::Test {
  void SetUp() override {
    g_log.clear();
    // SetUp runs before each test, but registering the same class name twice would fail, so a
    // function static does it once per process.
    static bool registered = RegisterTestClass(u"QxvTestBase", BaseProc) != 0;
    ASSERT_TRUE(registered);
    top = CreateWindowExW(0, u"QxvTestBase", u"Top", WS_OVERLAPPEDWINDOW, 100, 50, 400, 300, nullptr, nullptr,
                          nullptr, nullptr);
    ASSERT_NE(top, nullptr);
  }
  void TearDown() override {
    // A test may already have destroyed the window itself. Running until idle afterwards delivers
    // what is still queued, so it does not reach the next test.
    if (IsWindow(top)) DestroyWindow(top);
    qxvui::RunUntilIdle();
  }
  HWND top = nullptr;
};

TEST_F(WindowTest, SubclassChainRunsOuterFirstAndUnwinds) {
  // The procedure installed last sees a message first, so the inner one has to go in before the
  // outer one. Each call returns the procedure it replaces, which is the next link of the chain.
  g_prevInner = (WNDPROC)SetWindowLongPtrW(top, GWLP_WNDPROC, (LONG_PTR)InnerSubclass);
  g_prevOuter = (WNDPROC)SetWindowLongPtrW(top, GWLP_WNDPROC, (LONG_PTR)OuterSubclass);
  EXPECT_EQ(g_prevInner, BaseProc);
  EXPECT_EQ(g_prevOuter, InnerSubclass);
  EXPECT_EQ(SendMessageW(top, WM_USER + 1, 0, 0), 22);  // (10 + 1) * 2
  EXPECT_EQ(g_log, (std::vector<std::string>{"outer", "inner", "base"}));
  // Removing the outer subclass restores the inner one.
  SetWindowLongPtrW(top, GWLP_WNDPROC, (LONG_PTR)g_prevOuter);
  EXPECT_EQ(SendMessageW(top, WM_USER + 1, 0, 0), 11);
}

TEST_F(WindowTest, WindowLongsAndExtraBytes) {
  // Eight bytes at offset 8 end exactly at byte 16 and just fit; at offset 12 they would end at
  // 20.
  SetWindowLongPtrW(top, 8, 0x1234);
  EXPECT_EQ(GetWindowLongPtrW(top, 8), 0x1234);
  // A return of 0 can also mean that the old value was 0, so the last error is cleared first and
  // then tells a failure apart.
  SetLastError(0);
  EXPECT_EQ(SetWindowLongPtrW(top, 12, 1), 0);  // past the class's 16 extra bytes
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);
  // For a child window the menu argument carries the control id, here 77.
  HWND child = CreateWindowExW(0, u"Button", u"Go", WS_CHILD | WS_VISIBLE, 10, 20, 50, 15, top,
                               (HMENU)(UINT_PTR)77, nullptr, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 77);
  EXPECT_EQ(GetDlgCtrlID(child), 77);
  // Setting the style bit directly is enough to disable the window, without a call to
  // EnableWindow.
  SetWindowLongPtrW(child, GWL_STYLE, GetWindowLongPtrW(child, GWL_STYLE) | WS_DISABLED);
  EXPECT_FALSE(IsWindowEnabled(child));
  WCHAR cls[32];
  EXPECT_EQ(GetClassNameW(child, cls, 32), 6);
  EXPECT_EQ(std::u16string(cls), u"Button");
  EXPECT_EQ(GetParent(child), top);
}

TEST_F(WindowTest, DestroyedWindowsAreGoneAndSendNcDestroyChildrenFirst) {
  static std::vector<std::pair<int, UINT>> order;
  order.clear();
  struct Rec {
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
      // The id is read inside the handlers, so it must still be there during WM_NCDESTROY.
      if (m == WM_DESTROY || m == WM_NCDESTROY) order.push_back({GetDlgCtrlID(h), m});
      return DefWindowProcW(h, m, wp, lp);
    }
  };
  RegisterTestClass(u"QxvTestRec", Rec::Proc);
  HWND parent = CreateWindowExW(0, u"QxvTestRec", nullptr, WS_CHILD, 0, 0, 10, 10, top, (HMENU)1, nullptr, nullptr);
  HWND kid = CreateWindowExW(0, u"QxvTestRec", nullptr, WS_CHILD, 0, 0, 5, 5, parent, (HMENU)2, nullptr, nullptr);
  // WM_DESTROY goes from the parent down and WM_NCDESTROY from the child up, so window 1 both
  // begins and ends the sequence.
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(kid));
  EXPECT_EQ(order, (std::vector<std::pair<int, UINT>>{{1, WM_DESTROY}, {2, WM_DESTROY}, {2, WM_NCDESTROY}, {1, WM_NCDESTROY}}));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(kid, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTest, TimersFireOnTheTestClockInOrderAndStopWhenKilled) {
  static std::vector<std::pair<UINT_PTR, DWORD>> fired;
  fired.clear();
  struct T {
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
      // Recording the clock inside the procedure shows that it stands at each timer's due time
      // while messages run, not at the end of the whole advance.
      if (m == WM_TIMER) fired.push_back({wp, qxvui::Clock()});
      return DefWindowProcW(h, m, wp, lp);
    }
  };
  RegisterTestClass(u"QxvTestTimer", T::Proc);
  HWND w = CreateWindowExW(0, u"QxvTestTimer", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DWORD start = qxvui::Clock();
  SetTimer(w, 1, 100, nullptr);
  SetTimer(w, 2, 250, nullptr);
  // One millisecond short of the first due time.
  qxvui::AdvanceClock(99);
  EXPECT_TRUE(fired.empty());
  // Timer 1 comes due at 100, 200 and 300, timer 2 at 250. The firings are merged by time, and one
  // due exactly at the end of the advance still counts.
  qxvui::AdvanceClock(201);  // to start + 300
  ASSERT_EQ(fired.size(), 4u);
  EXPECT_EQ(fired[0], std::make_pair(UINT_PTR(1), start + 100));
  EXPECT_EQ(fired[1], std::make_pair(UINT_PTR(1), start + 200));
  EXPECT_EQ(fired[2], std::make_pair(UINT_PTR(2), start + 250));
  EXPECT_EQ(fired[3], std::make_pair(UINT_PTR(1), start + 300));
  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_FALSE(KillTimer(w, 1));
  fired.clear();
  // The clock moves from start + 300 to start + 800. Timer 2 keeps its own 250 ms steps,
  // undisturbed by the end of timer 1.
  qxvui::AdvanceClock(500);
  EXPECT_EQ(fired.size(), 2u);  // only timer 2 at +500 and +750
  DestroyWindow(w);
  fired.clear();
  qxvui::AdvanceClock(1000);
  EXPECT_TRUE(fired.empty());  // a destroyed window's timers are gone
}

TEST_F(WindowTest, PostedMessagesRunWhenIdleAndMapWindowPointsFollowsParents) {
  static int seen = 0;
  struct P {
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_APP) seen += (int)wp;
      return DefWindowProcW(h, m, wp, lp);
    }
  };
  RegisterTestClass(u"QxvTestPost", P::Proc);
  HWND w = CreateWindowExW(0, u"QxvTestPost", nullptr, WS_CHILD, 30, 40, 100, 100, top, nullptr, nullptr, nullptr);
  PostMessageW(w, WM_APP, 2, 0);
  PostMessageW(w, WM_APP, 3, 0);
  // Posting only queues; the procedure has not run yet. Afterwards the sum 2 + 3 shows that both
  // messages arrived.
  EXPECT_EQ(seen, 0);
  qxvui::RunUntilIdle();
  EXPECT_EQ(seen, 5);

  // The child sits at (30, 40) inside the top window at (100, 50), so (5, 6) maps to (135, 96) on
  // the screen. No frame width enters the sum, although the top window has a caption and border
  // style.
  POINT p{5, 6};
  MapWindowPoints(w, nullptr, &p, 1);
  EXPECT_EQ(p.x, 100 + 30 + 5);
  EXPECT_EQ(p.y, 50 + 40 + 6);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 130);
  // 50 + 40 + the height of 100.
  EXPECT_EQ(r.bottom, 190);
  // The flags make the call ignore the zero size and the null insert-after window, so only the
  // position changes.
  SetWindowPos(w, nullptr, 1, 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  p = {0, 0};
  MapWindowPoints(w, top, &p, 1);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
}

TEST_F(WindowTest, EnumChildWindowsWalksTheWholeTreeAndStops) {
  HWND a = CreateWindowExW(0, u"Static", u"a", WS_CHILD, 0, 0, 1, 1, top, (HMENU)1, nullptr, nullptr);
  CreateWindowExW(0, u"Static", u"a1", WS_CHILD, 0, 0, 1, 1, a, (HMENU)11, nullptr, nullptr);
  CreateWindowExW(0, u"Static", u"b", WS_CHILD, 0, 0, 1, 1, top, (HMENU)2, nullptr, nullptr);
  std::vector<int> ids;
  // The lambda must convert to a plain function pointer and so cannot capture; the vector travels
  // through the LPARAM instead.
  EnumChildWindows(top, [](HWND h, LPARAM lp) -> BOOL {
    reinterpret_cast<std::vector<int>*>(lp)->push_back(GetDlgCtrlID(h));
    return TRUE;
  }, (LPARAM)&ids);
  // The walk goes depth first: 11, the child of window 1, comes before its sibling 2.
  EXPECT_EQ(ids, (std::vector<int>{1, 11, 2}));
  ids.clear();
  EnumChildWindows(top, [](HWND h, LPARAM lp) -> BOOL {
    reinterpret_cast<std::vector<int>*>(lp)->push_back(GetDlgCtrlID(h));
    // Returning FALSE from a nested child ends the whole walk, not just its own level, so 2 is not
    // visited.
    return GetDlgCtrlID(h) != 11;
  }, (LPARAM)&ids);
  EXPECT_EQ(ids, (std::vector<int>{1, 11}));
}

TEST_F(WindowTest, FocusMovesWithKillAndSetFocusMessages) {
  HWND e1 = CreateWindowExW(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50, 12, top, (HMENU)1, nullptr, nullptr);
  HWND e2 = CreateWindowExW(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE, 0, 20, 50, 12, top, (HMENU)2, nullptr, nullptr);
  SetFocus(e1);
  EXPECT_EQ(GetFocus(), e1);
  // Focusing a child activates its top-level window.
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(SetFocus(e2), e1);
  EXPECT_EQ(GetFocus(), e2);
  ShowWindow(e2, SW_HIDE);
  EXPECT_NE(GetFocus(), e2);  // a hidden window gives the focus up
}

TEST_F(WindowTest, ScrollBarsKeepTheirPositionInsideRangeAndPage) {
  HWND view = CreateWindowExW(0, u"Static", nullptr, WS_CHILD, 0, 0, 402, 300, top, (HMENU)1104, nullptr, nullptr);
  // Range 0 to 600, page 400, requested position 500; the limit is 600 - 400 + 1 = 201.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 600, 400, 500};
  // The last position shows the end of the range: max - page + 1.
  EXPECT_EQ(SetScrollInfo(view, SB_HORZ, &si, TRUE), 201);
  // The window was created without WS_HSCROLL; setting a range larger than the page turns the bar
  // on.
  EXPECT_TRUE(GetWindowLongPtrW(view, GWL_STYLE) & WS_HSCROLL);
  SCROLLINFO got{sizeof got, SIF_ALL};
  ASSERT_TRUE(GetScrollInfo(view, SB_HORZ, &got));
  EXPECT_EQ(got.nPage, 400u);
  EXPECT_EQ(got.nPos, 201);
  // The return value is the old position, while the new one is raised from -5 to the minimum 0.
  EXPECT_EQ(SetScrollPos(view, SB_HORZ, -5, FALSE), 201);
  EXPECT_EQ(GetScrollPos(view, SB_HORZ), 0);
  // A range that fits the page needs no bar.
  SCROLLINFO none{sizeof none, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0};
  SetScrollInfo(view, SB_VERT, &none, TRUE);
  EXPECT_FALSE(GetWindowLongPtrW(view, GWL_STYLE) & WS_VSCROLL);
  HWND bar = CreateWindowExW(0, u"ScrollBar", nullptr, WS_CHILD | SBS_VERT, 0, 0, 17, 100, top, (HMENU)5, nullptr, nullptr);
  SendMessageW(bar, SBM_SETRANGE, 10, 20);
  // The old position comes back as 10 because setting the range 10 to 20 had already pulled it up
  // from 0. The 99 is then cut to 20.
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 99, TRUE), 10);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 20);
}

TEST(SystemSettings, DefaultsAndOverrides) {
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_EQ(GetKeyState(VK_RETURN), 0);
  qxvui::SetKeyDown(VK_RETURN, true);
  // The high bit of the 16-bit result marks a key that is down, which makes the value negative.
  EXPECT_LT(GetKeyState(VK_RETURN), 0);
  EXPECT_LT(GetAsyncKeyState(VK_RETURN), 0);
  qxvui::SetKeyDown(VK_RETURN, false);
  EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
  qxvui::SetSystemMetric(SM_CXSCREEN, 800);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  // Nothing resets the override when the test ends, so the width is put back for the tests that
  // follow.
  qxvui::SetSystemMetric(SM_CXSCREEN, 1920);
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), wait);  // system cursors are shared
  HCURSOR old = SetCursor(wait);
  EXPECT_EQ(SetCursor(old), wait);
  EXPECT_NE(LoadIconW(nullptr, IDI_WARNING), nullptr);
}

}  // namespace
