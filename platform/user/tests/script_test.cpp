// What a script reaches and what its steps report: controls found on the page a sheet shows,
// however deep, never on a hidden page; help by F1 and by the caption's "?" from every kind of
// control; tool tips that show on hover, size themselves to their text and go again; the wheel
// at the window under the pointer; and the control lines of "state".
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "qxvui.h"
#include "testres.h"
#include "windows.h"
#include "windowpicture.h"

namespace {

std::vector<std::string> Reports(const qxvui::Script& s) {
  std::vector<std::string> out;
  for (const auto& e : s.Events())
    if (e.kind == qxvui::Event::Report) out.push_back(Utf16ToUtf8(e.text));
  return out;
}

// A step of the test's own at position at of a parsed block.
void InsertDo(qxvui::DialogSteps& block, size_t at, std::function<void(HWND)> fn) {
  qxvui::DialogSteps::Step s{qxvui::DialogSteps::Step::Do};
  s.fn = std::move(fn);
  block.steps.insert(block.steps.begin() + (long)std::min(at, block.steps.size()), std::move(s));
}

// ---- the lookup ----

struct LookupLog {
  int basicHelp = 0;
  HWND popup = nullptr;
  HWND deep = nullptr;  // the child dialog holding the deep "Collate"
};
LookupLog g_lookup;

INT_PTR CALLBACK BasicPage(HWND, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_HELP) ++g_lookup.basicHelp;
  return m == WM_INITDIALOG;
}

INT_PTR CALLBACK ChildProc(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

// A plain window that only holds others.
LRESULT CALLBACK BoxProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, m, wp, lp); }

// The deep page: a hundred labels, then two plain boxes one inside the other, and in the inner
// one a child dialog with its own "Collate"; when first shown it opens a modeless pop-up.
INT_PTR CALLBACK DeepPage(HWND h, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = BoxProc;
      wc.lpszClassName = u"QxvTestBox";
      return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    for (int i = 0; i < 100; ++i)
      CreateWindowExW(0, u"Static", u"label", WS_CHILD | WS_VISIBLE, 0, i, 10, 1, h, (HMENU)(UINT_PTR)(4000 + i),
                      nullptr, nullptr);
    HWND outer = CreateWindowExW(0, u"QxvTestBox", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, h,
                                 (HMENU)(UINT_PTR)4500, nullptr, nullptr);
    HWND inner = CreateWindowExW(0, u"QxvTestBox", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, outer,
                                 (HMENU)(UINT_PTR)4501, nullptr, nullptr);
    g_lookup.deep = CreateDialogParamW(TestModule(), MAKEINTRESOURCEW(203), inner, ChildProc, 0);
    return TRUE;
  }
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_SETACTIVE && !g_lookup.popup) {
    g_lookup.popup = CreateDialogParamW(TestModule(), MAKEINTRESOURCEW(152), h, ChildProc, 0);
    ShowWindow(g_lookup.popup, SW_SHOWNOACTIVATE);
  }
  return FALSE;
}

struct LookupSheet : ::testing::Test {
  PROPSHEETPAGEW pages[3]{};
  HPROPSHEETPAGE handles[3]{};
  PROPSHEETHEADERW hdr{};
  void SetUp() override {
    g_lookup = LookupLog{};
    const WORD templates[3] = {200, 201, 202};
    DLGPROC procs[3] = {BasicPage, ChildProc, DeepPage};
    for (int i = 0; i < 3; ++i) {
      pages[i].dwSize = sizeof pages[i];
      pages[i].hInstance = TestModule();
      pages[i].pszTemplate = MAKEINTRESOURCEW(templates[i]);
      pages[i].pfnDlgProc = procs[i];
      handles[i] = CreatePropertySheetPageW(&pages[i]);
    }
    hdr.dwSize = sizeof hdr;
    hdr.dwFlags = PSH_HASHELP;
    hdr.pszCaption = u"Lookup";
    hdr.nPages = 3;
    hdr.phpage = handles;
  }
};

TEST_F(LookupSheet, StepsReachTheShownPageFirstThenTheSheetThenPopupsNeverAHiddenPage) {
  qxvui::Script script;
  std::string why;
  ASSERT_TRUE(script.Parse("sheet\n"
                           "  page 202\n"
                           "  click 1014\n"   // the deep one, behind a hundred labels, two boxes and a child dialog
                           "  type 1714 7\n"  // only the pop-up has it
                           "  page 200\n"
                           "  click 9\n"      // the sheet's own Help, not the hidden page's button of that id
                           "  click 1286\n"   // only the hidden Layout page has it
                           "  state 1014\n"
                           "  press cancel\n",
                           &why))
      << why;
  UINT basicCollate = 99, deepCollate = 99;
  std::u16string typed;
  // The controls' states just before the sheet closes.
  qxvui::DialogSteps& block = *script.blocks.back();
  InsertDo(block, block.steps.size() - 1, [&](HWND sheet) {
    HWND basic = (HWND)SendMessageW(sheet, PSM_INDEXTOHWND, 0, 0);
    basicCollate = IsDlgButtonChecked(basic, 1014);
    deepCollate = IsDlgButtonChecked(g_lookup.deep, 1014);
    typed = qxvui::TextOf(GetDlgItem(g_lookup.popup, 1714));
  });
  qxvui::ScopedScript running(script);
  PropertySheetW(&hdr);
  EXPECT_EQ(deepCollate, (UINT)BST_CHECKED) << "the visible page's control, however deep";
  EXPECT_EQ(basicCollate, (UINT)BST_UNCHECKED) << "the hidden Basic page was not touched";
  EXPECT_EQ(typed, u"7");
  EXPECT_EQ(g_lookup.basicHelp, 1) << "the sheet's Help button reached the shown page";
  ASSERT_EQ(script.Problems().size(), 1u) << (script.Problems().empty() ? "" : script.Problems()[0]);
  EXPECT_EQ(script.Problems()[0], "scripted control 1286 not found");
  EXPECT_EQ(Reports(script), (std::vector<std::string>{"control 1014 Button \"Collate\" unchecked enabled"}));
}

// ---- help, tips, the wheel and state on one dialog ----

struct HelpSeen {
  int id = 0;
  int itemId = 0;  // the control id of the window the request names
  DWORD_PTR context = 0;
  POINT pos{};
  int type = 0;
};

struct PanelLog {
  std::vector<std::string> notes;  // list notifications, as "id code item"
  std::vector<HelpSeen> help;
  std::vector<std::pair<int, POINT>> wheel;  // delta, screen point
  HWND tip = nullptr;
};
PanelLog g_panel;

const char16_t kTipText[] = u"Stapling is not possible with this paper.\nChoose another paper or no stapling.";

INT_PTR CALLBACK PanelProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_INITDIALOG: {
      // An info icon's tip as the pages make them: owned by the icon, a subclassing tool over its
      // client area, a maximum width (so it wraps), shown at once, popped after two seconds.
      HWND icon = GetDlgItem(h, 1901);
      g_panel.tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, icon, nullptr, nullptr, nullptr);
      TOOLINFOW ti{};
      ti.cbSize = sizeof ti;
      ti.uFlags = TTF_SUBCLASS;
      ti.hwnd = icon;
      GetClientRect(icon, &ti.rect);
      ti.lpszText = const_cast<LPWSTR>(kTipText);
      SendMessageW(g_panel.tip, TTM_SETMAXTIPWIDTH, 0, 160);
      SendMessageW(g_panel.tip, TTM_ADDTOOLW, 0, (LPARAM)&ti);
      SendMessageW(g_panel.tip, TTM_SETDELAYTIME, TTDT_INITIAL, 300);
      SendMessageW(g_panel.tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 2000);
      HWND lv = GetDlgItem(h, 1716);
      SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
      LVCOLUMNW col{};
      col.mask = LVCF_WIDTH | LVCF_TEXT;
      col.cx = 100;
      col.pszText = const_cast<LPWSTR>(u"Tray");
      SendMessageW(lv, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
      col.cx = 60;
      col.pszText = const_cast<LPWSTR>(u"Paper");
      SendMessageW(lv, LVM_INSERTCOLUMNW, 1, (LPARAM)&col);
      for (const char16_t* t : {u"Tray 1", u"Tray 2", u"Tray 3"}) {
        LVITEMW it{};
        it.mask = LVIF_TEXT;
        it.iItem = 99;
        it.pszText = const_cast<LPWSTR>(t);
        SendMessageW(lv, LVM_INSERTITEMW, 0, (LPARAM)&it);
      }
      for (const char16_t* t : {u"A4", u"A3"}) {
        SendDlgItemMessageW(h, 1000, CB_ADDSTRING, 0, (LPARAM)t);
        SendDlgItemMessageW(h, 1010, LB_ADDSTRING, 0, (LPARAM)t);
      }
      return TRUE;
    }
    case WM_HELP: {
      auto* hi = reinterpret_cast<const HELPINFO*>(lp);
      g_panel.help.push_back(
          {hi->iCtrlId, GetDlgCtrlID((HWND)hi->hItemHandle), hi->dwContextId, hi->MousePos, hi->iContextType});
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<const NMHDR*>(lp);
      if (nm->code == NM_DBLCLK || nm->code == LVN_COLUMNCLICK) {
        const auto* lv = reinterpret_cast<const NMLISTVIEW*>(lp);
        g_panel.notes.push_back(std::to_string(nm->idFrom) + (nm->code == NM_DBLCLK ? " dblclk " : " column ") +
                                std::to_string(nm->code == NM_DBLCLK ? lv->iItem : lv->iSubItem));
      }
      return FALSE;
    }
    case WM_MOUSEWHEEL:
      g_panel.wheel.push_back({GET_WHEEL_DELTA_WPARAM(wp), POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)}});
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        EndDialog(h, LOWORD(wp));
        return TRUE;
      }
      if (HIWORD(wp) == LBN_DBLCLK && LOWORD(wp) == 1010)
        g_panel.notes.push_back("1010 dblclk " + std::to_string((int)SendMessageW((HWND)lp, LB_GETCURSEL, 0, 0)));
      if (HIWORD(wp) == BN_DOUBLECLICKED && LOWORD(wp) == 1020) g_panel.notes.push_back("1020 dblclk");
      break;
  }
  return FALSE;
}

INT_PTR RunPanel(qxvui::Script& script) {
  g_panel = PanelLog{};
  qxvui::ScopedScript running(script);
  return DialogBoxParamW(TestModule(), MAKEINTRESOURCEW(153), nullptr, PanelProc, 0);
}

TEST(ScriptHelp, F1AndTheCaptionsQuestionMarkAskHelpForEveryKindOfControl) {
  // Every kind the pages answer WM_HELP for: check box, radio button, push button, combo (F1 in its
  // edit), list box, list view, edit and track bar.
  const int ids[] = {1014, 1020, 1030, 1000, 1010, 1716, 1542, 1750};
  std::string text = "dialog 153\n";
  for (int id : ids) text += "  help " + std::to_string(id) + "\n";
  for (int id : ids) text += "  contexthelp " + std::to_string(id) + "\n";
  text += "  cancel\n";
  qxvui::Script script;
  std::string why;
  ASSERT_TRUE(script.Parse(text, &why)) << why;
  std::vector<RECT> rects;
  InsertDo(*script.blocks[0], 0, [&](HWND d) {
    for (int id : ids) {
      RECT r;
      GetWindowRect(GetDlgItem(d, id), &r);
      rects.push_back(r);
    }
  });
  EXPECT_EQ(RunPanel(script), IDCANCEL);
  std::vector<std::string> expected;
  for (int id : ids) expected.push_back("help " + std::to_string(id) + " -> WM_HELP id " + std::to_string(id));
  for (int id : ids) expected.push_back("contexthelp " + std::to_string(id) + " -> WM_HELP id " + std::to_string(id));
  EXPECT_EQ(Reports(script), expected);
  ASSERT_EQ(g_panel.help.size(), 2 * std::size(ids));
  for (size_t i = 0; i < g_panel.help.size(); ++i) {
    const HelpSeen& h = g_panel.help[i];
    size_t k = i % std::size(ids);
    SCOPED_TRACE(ids[k]);
    EXPECT_EQ(h.type, HELPINFO_WINDOW);
    EXPECT_EQ(h.id, ids[k]);
    EXPECT_EQ(h.itemId, ids[k]) << "the control itself, not a part of it";
    EXPECT_EQ(h.context, (DWORD_PTR)(5000 + ids[k] % 1000)) << "the help id its template gives it";
    if (i >= std::size(ids)) {
      EXPECT_TRUE(PtInRect(&rects[k], h.pos)) << "where the click was";
    }
  }
  EXPECT_TRUE(script.Problems().empty()) << script.Problems()[0];
}

TEST(ScriptHelp, NoQuestionMarkWithoutTheContextHelpStyle) {
  qxvui::Script script;
  std::string why;
  ASSERT_TRUE(script.Parse("dialog 152\n  contexthelp 1714\n  help 1714\n  cancel\n", &why)) << why;
  qxvui::ScopedScript running(script);
  INT_PTR r = DialogBoxParamW(TestModule(), MAKEINTRESOURCEW(152), nullptr, ChildProc, 0);
  (void)r;
  // F1 still asks; the procedure answers nothing, so the request goes up to nobody.
  EXPECT_EQ(Reports(script), (std::vector<std::string>{"contexthelp 1714 -> no \"?\" in the caption",
                                                       "help 1714 -> WM_HELP id 1714"}));
}

TEST(ScriptTips, HoverShowsTheWrappedTipAfterItsDelayAndItGoesAgain) {
  qxvui::Script script;
  std::string why;
  ASSERT_TRUE(script.Parse("dialog 153\n"
                           "  tip 1901\n"    // read without showing
                           "  hover 1014\n"  // no tool there
                           "  hover 1901\n"
                           "  cancel\n",
                           &why))
      << why;
  bool hiddenBefore = false, shownAfterHover = false, goneAfterPop = false, shownAgain = false, goneWhenLeft = false;
  RECT tipRect{}, iconRect{};
  DWORD shownAt = 0, hoverStart = 0;
  InsertDo(*script.blocks[0], 3, [&](HWND d) {  // after the hover
    shownAfterHover = IsWindowVisible(g_panel.tip) != FALSE;
    shownAt = qxvui::Clock();
    GetWindowRect(g_panel.tip, &tipRect);
    GetWindowRect(GetDlgItem(d, 1901), &iconRect);
    qxvui::AdvanceClock(2100);
    goneAfterPop = !IsWindowVisible(g_panel.tip);
    // Once the pointer has left the icon and come back the tip shows again, and it goes as
    // soon as the pointer moves on.
    qxvui::Hover(GetDlgItem(d, 1014), 0);
    shownAgain = qxvui::Hover(GetDlgItem(d, 1901)) == g_panel.tip;
    qxvui::Hover(GetDlgItem(d, 1014), 0);
    goneWhenLeft = !IsWindowVisible(g_panel.tip);
  });
  InsertDo(*script.blocks[0], 2, [&](HWND) {  // before the hover
    hiddenBefore = !IsWindowVisible(g_panel.tip);
    hoverStart = qxvui::Clock();
  });
  EXPECT_EQ(RunPanel(script), IDCANCEL);
  // The report keeps to one line: the line feed is written as \\n.
  const std::string text = "Stapling is not possible with this paper.\\nChoose another paper or no stapling.";
  EXPECT_EQ(Reports(script), (std::vector<std::string>{"tip 1901 \"" + text + "\"", "tip 1014 (none)",
                                                       "tip 1901 \"" + text + "\""}));
  EXPECT_TRUE(hiddenBefore);
  EXPECT_TRUE(shownAfterHover);
  EXPECT_GE(shownAt - hoverStart, 300u) << "the initial delay passed first";
  EXPECT_TRUE(goneAfterPop) << "the auto-pop delay";
  EXPECT_TRUE(shownAgain);
  EXPECT_TRUE(goneWhenLeft) << "the pointer left the icon";
  // Wrapped at the maximum width into several lines, below the pointer.
  EXPECT_LE(tipRect.right - tipRect.left, 160);
  EXPECT_GE(tipRect.bottom - tipRect.top, 3 * 12) << "more than two lines: the line feed and the wrap";
  EXPECT_GT(tipRect.top, (iconRect.top + iconRect.bottom) / 2);
  EXPECT_TRUE(script.Problems().empty()) << script.Problems()[0];
}

TEST(ScriptTips, ARectangleToolOfTheDialogShowsOverALabelInIt) {
  // A tool over a part of the dialog (as the preview pane's tips are), where a label lies: the
  // label does not take the pointer from the dialog.
  qxvui::Script script;
  HWND tip = nullptr;
  bool goneAtTheEnd = false;
  script.WhenDialog(153)
      .Do([&](HWND d) {
        HWND label = CreateWindowExW(0, u"Static", u"Copies:", WS_CHILD | WS_VISIBLE, 150, 180, 60, 14, d,
                                     (HMENU)(UINT_PTR)1064, nullptr, nullptr);
        tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, d, nullptr, nullptr, nullptr);
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_SUBCLASS;
        ti.hwnd = d;
        GetWindowRect(label, &ti.rect);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&ti.rect), 2);
        ti.lpszText = const_cast<LPWSTR>(u"Copies of the document");
        SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&ti);
      })
      .Tip(1064)
      .Hover(1064)
      .Hover(1014)  // off the rectangle
      .Do([&](HWND) { goneAtTheEnd = !IsWindowVisible(tip); })
      .Tip(1014)
      .Cancel();
  RunPanel(script);
  EXPECT_EQ(Reports(script), (std::vector<std::string>{"tip 1064 \"Copies of the document\"",
                                                       "tip 1064 \"Copies of the document\"", "tip 1014 (none)",
                                                       "tip 1014 (none)"}));
  EXPECT_TRUE(goneAtTheEnd);
}

TEST(ScriptTips, AShownTipIsPaintedInThePictureOfItsDialog) {
  qxvui::Script script;
  WindowPicture with, without;
  RECT tip{}, client{};
  script.WhenDialog(153)
      .Do([&](HWND d) { without = SnapWindow(d, "notip"); })
      .Hover(1901)
      .Do([&](HWND d) {
        with = SnapWindow(d, "tip");
        GetWindowRect(g_panel.tip, &tip);
        POINT o{0, 0};
        ClientToScreen(d, &o);
        OffsetRect(&tip, -o.x, -o.y);
        GetClientRect(d, &client);
      })
      .Cancel();
  RunPanel(script);
  ASSERT_GT(with.w, 0);
  IntersectRect(&tip, &tip, &client);
  ASSERT_FALSE(IsRectEmpty(&tip));
  const COLORREF back = GetSysColor(COLOR_INFOBK);
  const int area = (tip.right - tip.left) * (tip.bottom - tip.top);
  // Inside its frame the tip's background fills most of it, with dark text on it.
  EXPECT_GT(with.Count(tip.left, tip.top, tip.right, tip.bottom, back), area / 2);
  EXPECT_GT(with.CountDark(tip.left + 2, tip.top + 2, tip.right - 2, tip.bottom - 2), 20);
  EXPECT_LT(without.Count(tip.left, tip.top, tip.right, tip.bottom, back), area / 10);
}

TEST(ScriptTips, ATrackedTipIsSizedToItsTextAtItsPosition) {
  HWND owner = CreateWindowExW(0, u"Static", u"owner", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, owner, nullptr,
                             nullptr, nullptr);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = owner;
  ti.lpszText = const_cast<LPWSTR>(u"A4");
  SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&ti);
  SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(40, 50));
  SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, (LPARAM)&ti);
  RECT shortTip;
  GetWindowRect(tip, &shortTip);
  ti.lpszText = const_cast<LPWSTR>(u"A4 plain paper from the large capacity tray");
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, (LPARAM)&ti);
  RECT longTip;
  GetWindowRect(tip, &longTip);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(shortTip.left, 40);
  EXPECT_EQ(shortTip.top, 50);
  EXPECT_GT(longTip.right - longTip.left, 4 * (shortTip.right - shortTip.left)) << "as wide as its text";
  EXPECT_EQ(longTip.bottom - longTip.top, shortTip.bottom - shortTip.top) << "one line without a maximum width";
  SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, (LPARAM)&ti);
  EXPECT_FALSE(IsWindowVisible(tip));
  DestroyWindow(owner);
}

// A window that notes the wheel turns it gets.
std::vector<int> g_probeWheel;
LRESULT CALLBACK ProbeProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_MOUSEWHEEL) {
    g_probeWheel.push_back(GET_WHEEL_DELTA_WPARAM(wp));
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

TEST(ScriptWheel, TheWheelReachesTheWindowUnderThePointerThenItsParents) {
  qxvui::Script script;
  std::string why;
  ASSERT_TRUE(script.Parse("dialog 153\n  wheel 1014 -120\n  wheel 1777 240\n  cancel\n", &why)) << why;
  RECT box{};
  InsertDo(*script.blocks[0], 0, [&](HWND d) {
    // A probe inside the group box, where the pointer meets it before the group box.
    WNDCLASSW wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = u"QxvWheelProbe";
    RegisterClassW(&wc);
    HWND group = GetDlgItem(d, 1600);
    RECT g;
    GetWindowRect(group, &g);
    POINT o{g.left, g.top};
    ScreenToClient(d, &o);
    CreateWindowExW(0, u"QxvWheelProbe", nullptr, WS_CHILD | WS_VISIBLE, o.x + 115, o.y + 10, 40, 20, d,
                    (HMENU)(UINT_PTR)1777, nullptr, nullptr);
    GetWindowRect(GetDlgItem(d, 1014), &box);
  });
  g_probeWheel.clear();
  RunPanel(script);
  // The check box does not take the wheel: its parent, the dialog, gets it with the point.
  ASSERT_EQ(g_panel.wheel.size(), 1u);
  EXPECT_EQ(g_panel.wheel[0].first, -120);
  EXPECT_TRUE(PtInRect(&box, g_panel.wheel[0].second));
  // The probe inside the group box takes its own and passes nothing up.
  EXPECT_EQ(g_probeWheel, (std::vector<int>{240}));
  EXPECT_TRUE(script.Problems().empty()) << script.Problems()[0];
}

TEST(ScriptState, StateLinesAndTheListViewAndTrackBarSteps) {
  qxvui::Script script;
  std::string why;
  ASSERT_TRUE(script.Parse("dialog 153\n"
                           "  click 1014\n"
                           "  lvcheck 1716 2 on\n"
                           "  lvcheck 1716 0 on\n"
                           "  lvcheck 1716 0 off\n"
                           "  lvcheck 1716 1 off\n"  // never ticked: stays clear
                           "  lvcheck 1716 2 on\n"  // already on: stays on
                           "  track 1750 40\n"
                           "  choose 1000 1\n"
                           "  state 1014\n"
                           "  state 1716\n"
                           "  state 1750\n"
                           "  state 1000\n"
                           "  state 4242\n"
                           "  cancel\n",
                           &why))
      << why;
  InsertDo(*script.blocks[0], 0, [](HWND d) { SendDlgItemMessageW(d, 1750, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100)); });
  RunPanel(script);
  EXPECT_EQ(Reports(script), (std::vector<std::string>{
                                 "control 1014 Button \"Collate\" checked enabled",
                                 "control 1716 SysListView32 \"\" items 3 selected -1 checked 2 enabled",
                                 "control 1750 msctls_trackbar32 \"\" position 40 enabled",
                                 "control 1000 ComboBox \"A3\" items 2 selected 1 enabled",
                                 "control 4242 (not found)",
                             }));
  // "state" alone lists every control of the dialog in its order.
  qxvui::Script all;
  ASSERT_TRUE(all.Parse("dialog 153\n  state\n  cancel\n", &why)) << why;
  InsertDo(*all.blocks[0], 0, [](HWND d) { EnableWindow(GetDlgItem(d, 1030), FALSE); });
  RunPanel(all);
  std::vector<std::string> lines = Reports(all);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "control 1600 Button \"Finishing\" enabled");
  EXPECT_EQ(lines[2], "control 1020 Button \"Left\" unchecked enabled");
  EXPECT_EQ(lines[3], "control 1030 Button \"Details...\" disabled");
  EXPECT_EQ(lines[11], "control 2 Button \"Cancel\" enabled");
}

// "focus" names the control that holds the keyboard focus when the step runs: the dialog's first
// tab stop at the start, the control a WM_NEXTDLGCTL moved it to, nothing once it was taken away.
TEST(ScriptState, TheFocusStepNamesTheControlHoldingTheKeyboardFocus) {
  qxvui::Script script;
  std::string why;
  ASSERT_TRUE(script.Parse("dialog 153\n"
                           "  focus\n"
                           "  focus\n"
                           "  focus\n"
                           "  cancel\n",
                           &why))
      << why;
  InsertDo(*script.blocks[0], 1, [](HWND d) { SendMessageW(d, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(d, 1542), TRUE); });
  InsertDo(*script.blocks[0], 3, [](HWND) { SetFocus(nullptr); });
  RunPanel(script);
  EXPECT_EQ(Reports(script), (std::vector<std::string>{"focus 1014 Button", "focus 1542 Edit", "focus (none)"}));
  EXPECT_TRUE(script.Problems().empty()) << script.Problems()[0];
  qxvui::Script bad;
  EXPECT_FALSE(bad.Parse("dialog 153\n  focus 1542\n", &why));
  EXPECT_NE(why.find("line 2"), std::string::npos) << why;
}

// "drawn" paints a control again and lists the texts it drew: a check box its caption; a
// missing control is named as such.
TEST(ScriptState, TheDrawnStepListsTheTextsAControlPaints) {
  qxvui::Script script;
  std::string why;
  ASSERT_TRUE(script.Parse("dialog 153\n"
                           "  drawn 1014\n"
                           "  drawn 4242\n"
                           "  cancel\n",
                           &why))
      << why;
  RunPanel(script);
  const std::vector<std::string> lines = Reports(script);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "drawn 1014 \"Collate\"");
  EXPECT_EQ(lines[1], "drawn 4242 (not found)");
  EXPECT_FALSE(script.Parse("dialog 153\n  drawn\n", &why));
}

TEST(ScriptLists, DoubleClicksLandOnTheSelectedEntryAndColumnClicksOnTheirHeader) {
  qxvui::Script script;
  std::string why;
  ASSERT_TRUE(script.Parse("dialog 153\n"
                           "  dblclick 1010\n"  // nothing selected: the first entry
                           "  listbox 1010 1\n"
                           "  dblclick 1010\n"
                           "  listview 1716 2\n"
                           "  dblclick 1716\n"
                           "  columnclick 1716 1\n"
                           "  columnclick 1716 0\n"
                           "  dblclick 1014\n"  // a check box without BS_NOTIFY: clicked twice, no double click
                           "  state 1014\n"
                           "  dblclick 1020\n"  // a radio button tells its parent
                           "  cancel\n",
                           &why))
      << why;
  RunPanel(script);
  EXPECT_EQ(g_panel.notes, (std::vector<std::string>{"1010 dblclk 0", "1010 dblclk 1", "1716 dblclk 2", "1716 column 1",
                                                     "1716 column 0", "1020 dblclk"}));
  EXPECT_EQ(Reports(script), (std::vector<std::string>{"control 1014 Button \"Collate\" unchecked enabled"}));
  EXPECT_TRUE(script.Problems().empty()) << script.Problems()[0];
}

TEST(ScriptParse, TheNewStepsRefuseWhatTheyCannotUse) {
  const char* bad[] = {"lvcheck 1716 2 maybe", "lvcheck 1716 on", "columnclick 1716", "track 1750",
                       "wheel 1014 99999",     "hover",           "tip x",            "help",
                       "contexthelp",          "state 0",         "dblclick"};
  for (const char* step : bad) {
    qxvui::Script s;
    std::string why;
    EXPECT_FALSE(s.Parse(std::string("dialog 153\n  ") + step + "\n", &why)) << step;
    EXPECT_NE(why.find("line 2"), std::string::npos) << step << ": " << why;
  }
}

}  // namespace
