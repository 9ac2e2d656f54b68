// How the controls draw themselves: each test paints a small window through QxvWriteWindowPng,
// reads the PNG back with mutool draw (as a PNM) and probes pixels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qxvtesttool.h"
#include "windowpicture.h"
#include "qxvui.h"
#include "uxtheme.h"
#include "windows.h"
#include "wingdi.h"

namespace {

// Paints real controls on a small host window and checks the resulting pixels, plus one separate
// test of a theme function looked up by name. The fixture creates the host, Add places children on
// it, and Snap turns the window into a Picture whose pixels are counted by rectangle and colour.
// HostProc answers the colour and custom-draw requests that arrive while painting, steered by
// these globals, so a test must set them before it calls Snap. SetUp resets them for each fixture
// test. Most thresholds are lower bounds, leaving room for differences in glyph shapes.
HBRUSH g_staticBrush = nullptr;  // the host's WM_CTLCOLORSTATIC answer when set
LRESULT g_buttonDraw = CDRF_DODEFAULT;
std::vector<DWORD> g_buttonStages;

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_CTLCOLORSTATIC:
      if (g_staticBrush) {
        SetTextColor((HDC)wp, RGB(0, 0, 255));
        return (LRESULT)g_staticBrush;
      }
      break;
    case WM_NOTIFY: {
      // The cast comes before the check, but only the common header is read until the code proves
      // that the larger structure is there.
      auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(lp);
      if (cd->hdr.code == NM_CUSTOMDRAW) {
        g_buttonStages.push_back(cd->dwDrawStage);
        // CDRF_SKIPDEFAULT tells the button to draw nothing itself, so the parent paints the whole
        // rectangle here.
        if (cd->dwDrawStage == CDDS_PREPAINT && g_buttonDraw == CDRF_SKIPDEFAULT) {
          HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
          FillRect(cd->hdc, &cd->rc, green);
          DeleteObject(green);
        }
        // The configured answer applies to the first stage only; later stages such as
        // CDDS_POSTPAINT get the default.
        return cd->dwDrawStage == CDDS_PREPAINT ? g_buttonDraw : CDRF_DODEFAULT;
      }
      break;
    }
  }
  return DefWindowProcW(h, m, wp, lp);
}

using Picture = WindowPicture;

class LookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = u"LookHost";
    RegisterClassW(&wc);
    host_ = CreateWindowExW(0, u"LookHost", u"host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 240, 160, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
    // Dropped without deleting, because TearDown has already freed any brush the previous test
    // made.
    g_staticBrush = nullptr;
    g_buttonDraw = CDRF_DODEFAULT;
    g_buttonStages.clear();
  }
  void TearDown() override {
    // The window goes first: a class cannot be unregistered while a window of it exists, and
    // HostProc may hand out the brush as long as the host lives.
    DestroyWindow(host_);
    UnregisterClassW(u"LookHost", nullptr);
    if (g_staticBrush) DeleteObject(g_staticBrush);
  }
  HWND Add(const char16_t* cls, const char16_t* text, DWORD style, int x, int y, int w, int h, int id,
           DWORD ex = 0) {
    // For a child window the menu argument carries the control's id.
    return CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, host_,
                           (HMENU)(INT_PTR)id, nullptr, nullptr);
  }
  // Probes use the same coordinates as the children's positions on the host.
  Picture Snap(HWND window) { return SnapWindow(window, "look"); }
  HWND host_ = nullptr;
};

TEST_F(LookTest, CheckBoxShowsItsMarkAndGreysWhenDisabled) {
  HWND on = Add(u"Button", u"On", BS_AUTOCHECKBOX, 10, 10, 80, 16, 1);
  HWND off = Add(u"Button", u"Off", BS_AUTOCHECKBOX, 10, 40, 80, 16, 2);
  HWND grey = Add(u"Button", u"Grey", BS_AUTOCHECKBOX | WS_DISABLED, 10, 70, 80, 16, 3);
  SendMessageW(on, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(grey, BM_SETCHECK, BST_CHECKED, 0);
  (void)off;
  Picture p = Snap(host_);
  const COLORREF white = GetSysColor(COLOR_WINDOW), face = GetSysColor(COLOR_BTNFACE);

  // Inside the 13-pixel box (two-pixel sunken edge): the tick in black, or plain white.
  EXPECT_GT(p.CountDark(12, 13, 21, 23), 8);
  // Right and bottom edges are exclusive: 12 to 21 and 43 to 52 span 9 pixels each, so all 81 must
  // be white.
  EXPECT_EQ(p.Count(12, 43, 21, 52, white), 9 * 9) << "an unchecked box is white inside";
  EXPECT_EQ(p.CountDark(12, 73, 21, 83), 0) << "a disabled box draws its mark in grey";
  EXPECT_GT(p.Count(12, 73, 21, 83, GetSysColor(COLOR_GRAYTEXT)), 8);
  EXPECT_GT(p.Count(12, 73, 21, 83, face), 20) << "and its face is the button face";
  EXPECT_EQ(p.Count(12, 73, 21, 83, white), 0);
  // The disabled label has grey text and no black.
  EXPECT_EQ(p.CountDark(27, 70, 90, 86), 0);
  EXPECT_GT(p.CountNear(27, 70, 90, 86, GetSysColor(COLOR_GRAYTEXT)), 5);
  EXPECT_GT(p.CountDark(27, 40, 90, 56), 5) << "an enabled label is dark";
}

TEST_F(LookTest, RadioButtonsAndThreeStateBoxes) {
  HWND a = Add(u"Button", u"A", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 60, 16, 1);
  Add(u"Button", u"B", BS_AUTORADIOBUTTON, 10, 30, 60, 16, 2);
  HWND t = Add(u"Button", u"T", BS_AUTO3STATE, 10, 50, 60, 16, 3);
  // A click goes through the automatic radio behaviour, whereas the three-state box below is set
  // directly.
  qxvui::Click(a);
  SendMessageW(t, BM_SETCHECK, BST_INDETERMINATE, 0);
  Picture p = Snap(host_);
  EXPECT_GT(p.CountDark(14, 14, 19, 19), 10) << "the chosen radio button has its dot";
  EXPECT_EQ(p.CountDark(14, 34, 19, 39), 0);
  EXPECT_EQ(p.CountDark(12, 53, 21, 63), 0) << "an indeterminate box shows a grey mark";
  EXPECT_GT(p.Count(12, 53, 21, 63, GetSysColor(COLOR_BTNSHADOW)), 8);
}

TEST_F(LookTest, FocusFrameFollowsTheFocus) {
  // Both captions are empty, so nothing but the focus frame can disturb the probed line.
  HWND b1 = Add(u"Button", u"", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
  HWND b2 = Add(u"Button", u"", BS_PUSHBUTTON, 10, 50, 80, 24, 2);
  SetFocus(b1);
  Picture p = Snap(host_);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The dotted frame three pixels in: on the top line of the focused button only.
  int dotted1 = 80 - 6 - p.Count(13, 13, 10 + 77, 14, face);
  // The strip from x 13 to 87 is 74 pixels wide and one high. Taking away the face-coloured ones
  // leaves the dots, so 0 means no frame.
  int dotted2 = 80 - 6 - p.Count(13, 53, 10 + 77, 54, face);
  EXPECT_GT(dotted1, 20);
  EXPECT_EQ(dotted2, 0);
  SetFocus(b2);
  p = Snap(host_);
  EXPECT_EQ(80 - 6 - p.Count(13, 13, 10 + 77, 14, face), 0);
  EXPECT_GT(80 - 6 - p.Count(13, 53, 10 + 77, 54, face), 20);
}

TEST_F(LookTest, PushButtonsAskForCustomDraw) {
  Add(u"Button", u"Go", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
  g_buttonDraw = CDRF_SKIPDEFAULT;
  Picture p = Snap(host_);
  ASSERT_FALSE(g_buttonStages.empty());
  EXPECT_EQ(g_buttonStages.front(), (DWORD)CDDS_PREPAINT);
  // All 1920 pixels must be green, which shows that the button drew nothing over its parent's
  // work.
  EXPECT_EQ(p.Count(10, 10, 90, 34, RGB(0, 200, 0)), 80 * 24) << "the parent's drawing stands";
  g_buttonDraw = CDRF_NOTIFYPOSTPAINT;
  // Cleared so that the list below holds only the stages of the second snapshot.
  g_buttonStages.clear();
  p = Snap(host_);
  EXPECT_EQ(g_buttonStages, (std::vector<DWORD>{CDDS_PREPAINT, CDDS_POSTPAINT}));
  EXPECT_EQ(p.Count(10, 10, 90, 34, RGB(0, 200, 0)), 0);
}

TEST_F(LookTest, StaticsTakeTheParentsColours) {
  Add(u"Static", u"Label text", SS_LEFT, 10, 10, 100, 16, 1);
  g_staticBrush = CreateSolidBrush(RGB(255, 0, 0));
  Picture p = Snap(host_);
  // The control covers 100 by 16, or 1600 pixels; half of them must be red, which leaves room for
  // the text.
  EXPECT_GT(p.Count(10, 10, 110, 26, RGB(255, 0, 0)), 800) << "the answered brush fills the control";
  EXPECT_GT(p.CountNear(10, 10, 110, 26, RGB(0, 0, 255), 60), 5) << "the text has the colour set on the DC";
  EXPECT_EQ(p.Count(120, 10, 200, 26, RGB(255, 0, 0)), 0) << "nothing outside the control";
}

TEST_F(LookTest, EditsMaskPasswordsAndShowTheSelection) {
  HWND secret1 = Add(u"Edit", u"abc", ES_PASSWORD, 10, 10, 100, 20, 1, WS_EX_CLIENTEDGE);
  HWND secret2 = Add(u"Edit", u"xyz", ES_PASSWORD, 10, 40, 100, 20, 2, WS_EX_CLIENTEDGE);
  HWND plain1 = Add(u"Edit", u"abc", 0, 10, 70, 100, 20, 3, WS_EX_CLIENTEDGE);
  HWND plain2 = Add(u"Edit", u"xyz", 0, 10, 100, 100, 20, 4, WS_EX_CLIENTEDGE);
  (void)secret1, (void)secret2, (void)plain1, (void)plain2;
  Picture p = Snap(host_);
  // Compares two 100 by 20 controls pixel by pixel, given their top edges; both start at x 10.
  auto same = [&](int y0, int y1) {
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 100; ++x)
        if (p.At(10 + x, y0 + y) != p.At(10 + x, y1 + y)) return false;
    return true;
  };
  EXPECT_TRUE(same(10, 40)) << "masked texts of one length look the same";
  // Without this counter-check the masked pair could match merely because no text was drawn.
  EXPECT_FALSE(same(70, 100));
  EXPECT_GT(p.CountDark(12, 12, 108, 28), 2) << "the mask characters";
  // A read-only edit is grey; a focused edit shows its selection highlighted.
  HWND ro = Add(u"Edit", u"fixed", ES_READONLY, 120, 10, 100, 20, 5);
  HWND sel = Add(u"Edit", u"chosen", 0, 120, 40, 100, 20, 6);
  // The edit lacks ES_NOHIDESEL, so its selection shows only while it has the focus.
  SetFocus(sel);
  SendMessageW(sel, EM_SETSEL, 0, -1);
  p = Snap(host_);
  EXPECT_GT(p.Count(120, 10, 220, 30, GetSysColor(COLOR_BTNFACE)), 1000);
  EXPECT_GT(p.Count(120, 40, 220, 60, GetSysColor(COLOR_HIGHLIGHT)), 50);
  (void)ro;
}

TEST_F(LookTest, ComboBoxClosedAndDropped) {
  // The height of 100 includes the dropped list; the closed control is much shorter, which is why
  // the area from y 40 down is free of it.
  HWND combo = Add(u"ComboBox", nullptr, CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 120, 100, 1);
  SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)u"First");
  SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)u"Second");
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  Picture closed = Snap(host_);
  EXPECT_GT(closed.CountDark(12, 12, 100, 30), 5) << "the chosen entry's text";
  EXPECT_EQ(closed.Count(10, 40, 130, 100, GetSysColor(COLOR_WINDOW)), 0) << "no list while closed";
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  qxvui::RunUntilIdle();
  Picture dropped = Snap(host_);
  EXPECT_GT(dropped.Count(10, 40, 130, 90, GetSysColor(COLOR_WINDOW)), 500) << "the dropped list lies below";
  EXPECT_GT(dropped.Count(10, 32, 130, 90, GetSysColor(COLOR_HIGHLIGHT)), 100) << "with the current entry lit";
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(LookTest, ListBoxTabStopsPlaceColumns) {
  HWND list = Add(u"ListBox", nullptr, LBS_USETABSTOPS | WS_BORDER, 10, 10, 200, 60, 1);
  int stops[] = {100};  // 100 dialog units: 150 pixels at the stock base unit of 6
  SendMessageW(list, LB_SETTABSTOPS, 1, (LPARAM)stops);
  SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)u"a\tb");
  Picture p = Snap(host_);
  int base = LOWORD(GetDialogBaseUnits());
  // Horizontal dialog units are quarters of the base unit: with a base of 6, 100 * 6 / 4 gives
  // 150, so the column starts at 10 + 2 + 150 = 162.
  int col = 10 + 2 + 100 * base / 4;
  EXPECT_GT(p.CountDark(12, 12, 30, 28), 3) << "the first column";
  // The tab itself must leave no glyph in the gap.
  EXPECT_EQ(p.CountDark(40, 12, col - 2, 28), 0) << "nothing between the columns";
  EXPECT_GT(p.CountDark(col, 12, col + 12, 28), 3) << "the second column at its stop";
}

TEST_F(LookTest, ReportListViewHeaderRowsAndGrid) {
  // LVS_SHOWSELALWAYS keeps the selected row lit although the list never gets the focus.
  HWND lv = Add(WC_LISTVIEWW, nullptr, LVS_REPORT | LVS_SHOWSELALWAYS, 10, 10, 200, 100, 1);
  SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.cx = 100;
  col.pszText = const_cast<LPWSTR>(u"Name");
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
  col.pszText = const_cast<LPWSTR>(u"Value");
  SendMessageW(lv, LVM_INSERTCOLUMNW, 1, (LPARAM)&col);
  LVITEMW it{};
  it.mask = LVIF_TEXT;
  it.pszText = const_cast<LPWSTR>(u"one");
  SendMessageW(lv, LVM_INSERTITEMW, 0, (LPARAM)&it);
  it.iItem = 1;
  it.pszText = const_cast<LPWSTR>(u"two");
  SendMessageW(lv, LVM_INSERTITEMW, 0, (LPARAM)&it);
  LVITEMW st{};
  st.stateMask = LVIS_SELECTED;
  st.state = LVIS_SELECTED;
  // The item index travels in wParam, and stateMask limits the change to the selection bit.
  SendMessageW(lv, LVM_SETITEMSTATE, 1, (LPARAM)&st);
  Picture p = Snap(host_);
  EXPECT_GT(p.Count(10, 10, 210, 30, GetSysColor(COLOR_BTNFACE)), 1500) << "the header is a button row";
  EXPECT_GT(p.CountDark(12, 12, 100, 28), 5) << "with the column titles";
  // Row 1 (the second) is lit across both columns.
  EXPECT_GT(p.Count(10, 30 + 17, 110, 30 + 34, GetSysColor(COLOR_HIGHLIGHT)), 500);
  // The second column has no text in this row, so its highlight comes from full-row selection. The
  // header ends at y 30 and rows are 17 high, which puts row 1 at 47 to 64.
  EXPECT_GT(p.Count(110, 30 + 17, 210, 30 + 34, GetSysColor(COLOR_HIGHLIGHT)), 500);
  EXPECT_EQ(p.Count(10, 30, 110, 30 + 16, GetSysColor(COLOR_HIGHLIGHT)), 0);
  // The grid line between the columns below the rows.
  EXPECT_EQ(p.At(10 + 99, 90), GetSysColor(COLOR_BTNFACE));
}

TEST_F(LookTest, CommonControlsDrawTheirParts) {
  HWND tab = Add(WC_TABCONTROLW, nullptr, 0, 10, 10, 150, 60, 1);
  TCITEMW ti{};
  ti.mask = TCIF_TEXT;
  ti.pszText = const_cast<LPWSTR>(u"One");
  SendMessageW(tab, TCM_INSERTITEMW, 0, (LPARAM)&ti);
  ti.pszText = const_cast<LPWSTR>(u"Two");
  SendMessageW(tab, TCM_INSERTITEMW, 1, (LPARAM)&ti);
  HWND bar = Add(PROGRESS_CLASSW, nullptr, 0, 10, 80, 100, 12, 2);
  SendMessageW(bar, PBM_SETPOS, 50, 0);
  HWND spin = Add(UPDOWN_CLASSW, nullptr, 0, 170, 10, 16, 30, 3);
  SendMessageW(spin, UDM_SETRANGE32, 0, 10);
  Picture p = Snap(host_);
  // With the default range of 0 to 100, position 50 ends the fill near x 60. The probes stop at 58
  // and resume at 62 to stay clear of that edge.
  EXPECT_GT(p.Count(12, 82, 58, 90, GetSysColor(COLOR_HIGHLIGHT)), 300) << "half the bar is filled";
  EXPECT_EQ(p.Count(62, 82, 108, 90, GetSysColor(COLOR_HIGHLIGHT)), 0);
  EXPECT_GT(p.CountDark(12, 12, 60, 30), 5) << "tab captions";
  EXPECT_EQ(p.At(10, 40), GetSysColor(COLOR_BTNHIGHLIGHT)) << "the page frame's raised left edge";
  // At position 0 of 0..10 the down arrow is grey, the up arrow dark.
  EXPECT_GT(p.CountDark(170, 10, 186, 25), 2);
  // The control is 30 high, so the up arrow occupies y 10 to 25 and the down arrow 25 to 40.
  EXPECT_EQ(p.CountDark(170, 25, 186, 40), 0);
}

TEST_F(LookTest, WritingFailsCleanly) {
  EXPECT_FALSE(QxvWriteWindowPng(nullptr, "x.png"));
  // The window is valid here, so the failure comes from the path alone.
  EXPECT_FALSE(QxvWriteWindowPng(host_, "/nonexistent-dir/x.png"));
  EXPECT_FALSE(QxvWriteWindowPng(host_, nullptr));
}

}  // namespace

namespace {

TEST(Theme, DialogTextureIsBoundByNameAndRecorded) {
  HMODULE lib = LoadLibraryW(u"uxtheme.dll");
  ASSERT_NE(lib, nullptr);
  auto enable = reinterpret_cast<PFN_EnableThemeDialogTexture>(GetProcAddress(lib, "EnableThemeDialogTexture"));
  ASSERT_NE(enable, nullptr);
  HWND w = CreateWindowExW(0, u"Static", u"page", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  qxvui::Script script;
  {
    // The inner block ends the script's run before its events are read.
    qxvui::ScopedScript use(script);
    EXPECT_EQ(enable(w, ETDT_ENABLETAB), S_OK);
    EXPECT_EQ(enable(w, 0x100), E_INVALIDARG);
    EXPECT_EQ(enable(nullptr, ETDT_ENABLE), E_HANDLE);
  }
  // Three calls but one event: the two rejected ones, for unknown flags and for a null window, are
  // not recorded. The assertion also guards the indexing below.
  ASSERT_EQ(script.Events().size(), 1u);
  EXPECT_EQ(script.Events()[0].kind, qxvui::Event::Theme);
  EXPECT_EQ(script.Events()[0].text, u"EnableThemeDialogTexture");
  EXPECT_EQ(script.Events()[0].type, (UINT)ETDT_ENABLETAB);
  DestroyWindow(w);
  FreeLibrary(lib);
}

}  // namespace
