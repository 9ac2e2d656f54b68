// Dialogs from compiled templates: the messages of a dialog's life, scripted modal loops that
// nest, the dialog item helpers and keyboard handling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qxvui.h"
#include "windows.h"
#include "wingdi.h"
#include "testres.h"

namespace {

struct Logged {
  UINT msg;
  WORD id;
  WORD code;
};
std::vector<Logged> g_log;

bool Interesting(UINT m) {
  return m == WM_INITDIALOG || m == WM_COMMAND || m == WM_DESTROY || m == WM_NCDESTROY || m == WM_SETFONT;
}

INT_PTR CALLBACK PaperProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (Interesting(m)) g_log.push_back({m, LOWORD(wp), HIWORD(wp)});
  switch (m) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(h, DWLP_USER, lp);
      SendDlgItemMessageW(h, 1543, UDM_SETRANGE32, 100, 5000);
      SendDlgItemMessageW(h, 1543, UDM_SETPOS32, 0, 210);
      for (const char16_t* s : {u"A4", u"A3", u"Letter"}) SendDlgItemMessageW(h, 1000, CB_ADDSTRING, 0, (LPARAM)s);
      SendDlgItemMessageW(h, 1000, CB_SETCURSEL, 0, 0);
      CheckRadioButton(h, 1020, 1023, 1020);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == 100 && HIWORD(wp) == BN_CLICKED) {
        auto* out = reinterpret_cast<std::vector<INT_PTR>*>(GetWindowLongPtrW(h, DWLP_USER));
        INT_PTR r = DialogBoxParamW(TestModule(), MAKEINTRESOURCEW(152), h, [](HWND d, UINT mm, WPARAM w, LPARAM l) -> INT_PTR {
          if (mm == WM_INITDIALOG) {
            SetWindowLongPtrW(d, DWLP_USER, l);
            return TRUE;
          }
          if (mm == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
            BOOL ok = FALSE;
            UINT v = GetDlgItemInt(d, 1714, &ok, FALSE);
            reinterpret_cast<std::vector<INT_PTR>*>(GetWindowLongPtrW(d, DWLP_USER))->push_back(ok ? (INT_PTR)v : -1);
            EndDialog(d, LOWORD(w));
            return TRUE;
          }
          return FALSE;
        }, (LPARAM)out);
        out->push_back(r);
        return TRUE;
      }
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        if (LOWORD(wp) == IDOK) {
          auto* out = reinterpret_cast<std::vector<INT_PTR>*>(GetWindowLongPtrW(h, DWLP_USER));
          BOOL ok;
          out->push_back(GetDlgItemInt(h, 1542, &ok, FALSE));
          out->push_back(SendDlgItemMessageW(h, 1000, CB_GETCURSEL, 0, 0));
          out->push_back(IsDlgButtonChecked(h, 1023));
          out->push_back(IsDlgButtonChecked(h, 1014));
        }
        EndDialog(h, LOWORD(wp));
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

TEST(Dialog, LifeOfAScriptedDialogInWindowsOrder) {
  g_log.clear();
  qxvui::Script script;
  script.WhenDialog(151).Type(1542, u"2100").Click(IDOK);
  qxvui::ScopedScript running(script);
  std::vector<INT_PTR> out;
  INT_PTR r = DialogBoxParamW(TestModule(), MAKEINTRESOURCEW(151), nullptr, PaperProc, (LPARAM)&out);
  EXPECT_EQ(r, IDOK);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], 2100);

  // WM_SETFONT, WM_INITDIALOG, the first edit's focus, then per typed key EN_UPDATE before
  // EN_CHANGE, the OK click, and WM_DESTROY; nothing reaches the procedure after WM_NCDESTROY.
  ASSERT_GE(g_log.size(), 4u);
  EXPECT_EQ(g_log[0].msg, (UINT)WM_SETFONT);
  EXPECT_EQ(g_log[1].msg, (UINT)WM_INITDIALOG);
  auto at = [&](size_t i) { return std::make_tuple(g_log[i].msg, g_log[i].id, g_log[i].code); };
  // The up-down control writes its buddy during WM_INITDIALOG; the focus comes after it.
  EXPECT_EQ(at(2), std::make_tuple((UINT)WM_COMMAND, (WORD)1542, (WORD)EN_UPDATE));
  EXPECT_EQ(at(3), std::make_tuple((UINT)WM_COMMAND, (WORD)1542, (WORD)EN_CHANGE));
  EXPECT_EQ(at(4), std::make_tuple((UINT)WM_COMMAND, (WORD)1542, (WORD)EN_SETFOCUS));
  std::vector<WORD> editCodes;
  size_t i = 5;
  for (; i < g_log.size() && g_log[i].msg == WM_COMMAND && g_log[i].id == 1542 &&
         (g_log[i].code == EN_UPDATE || g_log[i].code == EN_CHANGE);
       ++i)
    editCodes.push_back(g_log[i].code);
  // Typing four digits over the selected text: one EN_UPDATE and EN_CHANGE per key.
  std::vector<WORD> expected;
  for (int k = 0; k < 4; ++k) expected.insert(expected.end(), {(WORD)EN_UPDATE, (WORD)EN_CHANGE});
  EXPECT_EQ(editCodes, expected);
  // The click on OK takes the focus from the edit first.
  EXPECT_EQ(at(i), std::make_tuple((UINT)WM_COMMAND, (WORD)1542, (WORD)EN_KILLFOCUS));
  EXPECT_EQ(at(i + 1), std::make_tuple((UINT)WM_COMMAND, (WORD)IDOK, (WORD)BN_CLICKED));
  EXPECT_EQ(g_log.back().msg, (UINT)WM_NCDESTROY);
  EXPECT_EQ(g_log[g_log.size() - 2].msg, (UINT)WM_DESTROY);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(script.Problems().empty());
}

TEST(Dialog, NestedModalScriptRunsTheInnerDialogInsideTheOuterStep) {
  qxvui::Script script;
  script.WhenDialog(151).Click(100).Choose(1000, 2).Click(1023).Click(1014).Ok();
  script.WhenDialog(152).Type(1714, u"17").Ok();
  qxvui::ScopedScript running(script);
  std::vector<INT_PTR> out;
  INT_PTR r = DialogBoxParamW(TestModule(), MAKEINTRESOURCEW(151), nullptr, PaperProc, (LPARAM)&out);
  EXPECT_EQ(r, IDOK);
  // Inner: value read at OK and its result; outer: edit, combo, radio, check.
  EXPECT_EQ(out, (std::vector<INT_PTR>{17, IDOK, 210, 2, BST_CHECKED, BST_CHECKED}));
  std::vector<std::pair<qxvui::Event::Kind, int>> seq;
  for (auto& e : script.Events())
    if (e.kind == qxvui::Event::DialogOpened || e.kind == qxvui::Event::DialogClosed) seq.push_back({e.kind, e.id});
  EXPECT_EQ(seq, (std::vector<std::pair<qxvui::Event::Kind, int>>{{qxvui::Event::DialogOpened, 151},
                                                                 {qxvui::Event::DialogOpened, 152},
                                                                 {qxvui::Event::DialogClosed, 152},
                                                                 {qxvui::Event::DialogClosed, 151}}));
  EXPECT_TRUE(script.Finished());
}

TEST(Dialog, UnscriptedModalDialogIsCancelledAndReported) {
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  std::vector<INT_PTR> out;
  EXPECT_EQ(DialogBoxParamW(TestModule(), MAKEINTRESOURCEW(151), nullptr, PaperProc, (LPARAM)&out), IDCANCEL);
  ASSERT_EQ(script.Problems().size(), 1u);
  EXPECT_NE(script.Problems()[0].find("151"), std::string::npos);
}

TEST(Dialog, MissingTemplateFailsWithMinusOne) {
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  EXPECT_EQ(DialogBoxParamW(TestModule(), MAKEINTRESOURCEW(4242), nullptr, PaperProc, 0), -1);
}

TEST(Dialog, ACopiedTemplateIsStillKnownByItsIdAndKeepsTheChangedStyle) {
  // A caller that copies the template and clears DS_CONTEXTHELP before running it.
  HRSRC r = FindResourceW(TestModule(), MAKEINTRESOURCEW(151), RT_DIALOG);
  ASSERT_NE(r, nullptr);
  DWORD size = SizeofResource(TestModule(), r);
  std::vector<BYTE> copy(size * 2, 0);
  std::memcpy(copy.data(), LockResource(LoadResource(TestModule(), r)), size);
  DWORD style;
  std::memcpy(&style, copy.data() + 12, 4);  // extended template: style after help id and ex-style
  ASSERT_TRUE(style & DS_CONTEXTHELP);
  style &= ~DS_CONTEXTHELP;
  std::memcpy(copy.data() + 12, &style, 4);
  qxvui::Script script;
  LONG_PTR seenStyle = 0;
  script.WhenDialog(151).Do([&](HWND d) { seenStyle = GetWindowLongPtrW(d, GWL_STYLE); }).Cancel();
  qxvui::ScopedScript running(script);
  std::vector<INT_PTR> out;
  EXPECT_EQ(DialogBoxIndirectParamW(TestModule(), reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), nullptr, PaperProc,
                                    (LPARAM)&out),
            IDCANCEL);
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(seenStyle & DS_CONTEXTHELP);
}

// The templates are laid out in the base units of "MS Shell Dlg" at 8 points, six by thirteen
// pixels for four by eight dialog units. The face that stands in for it here must measure as
// the dialog manager measures a dialog font (the average width of the 52 letters, the line
// height), or texts laid out to fit would not.
TEST(Dialog, TheDialogFontMeasuresAsItsBaseUnitsAssume) {
  HWND d = CreateDialogParamW(TestModule(), MAKEINTRESOURCEW(151), nullptr, nullptr, 0);
  ASSERT_NE(d, nullptr);
  RECT units{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(d, &units));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageW(d, WM_GETFONT, 0, 0));
  SIZE letters{};
  const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32W(dc, kLetters, 52, &letters);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_EQ((letters.cx / 26 + 1) / 2, units.right) << "average character width";
  EXPECT_LE(tm.tmHeight, units.bottom) << "a line fits the eight units of a text row";
  EXPECT_GE(tm.tmHeight, units.bottom - 1);
  DestroyWindow(d);
}

TEST(Dialog, KeyboardEnterPressesDefaultAndEscapeCancels) {
  for (auto [vk, result] : {std::pair{VK_RETURN, IDOK}, std::pair{VK_ESCAPE, IDCANCEL}}) {
    qxvui::Script script;
    script.WhenDialog(151).Key(vk);
    qxvui::ScopedScript running(script);
    std::vector<INT_PTR> out;
    EXPECT_EQ(DialogBoxParamW(TestModule(), MAKEINTRESOURCEW(151), nullptr, PaperProc, (LPARAM)&out), result);
    EXPECT_TRUE(script.Problems().empty());
  }
}

TEST(Dialog, ModelessDialogItemsAndUnits) {
  HWND d = CreateDialogParamW(TestModule(), MAKEINTRESOURCEW(151), nullptr, PaperProc, 0);
  ASSERT_NE(d, nullptr);
  RECT r{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(d, &r));
  EXPECT_EQ(r.right, 6);   // base units of a dialog with a font
  EXPECT_EQ(r.bottom, 13);
  HWND edit = GetDlgItem(d, 1542);
  RECT er, cr;
  GetWindowRect(edit, &er);
  GetWindowRect(GetDlgItem(d, 1000), &cr);
  POINT o{0, 0};
  ClientToScreen(d, &o);
  EXPECT_EQ(cr.left - o.x, 15);  // 10 dialog units
  EXPECT_EQ(cr.right - cr.left, 120);
  // The right-aligned up-down control took its width out of its buddy: 90 - 15 + 2.
  EXPECT_EQ(er.right - er.left, 77);
  RECT ur;
  GetWindowRect(GetDlgItem(d, 1543), &ur);
  EXPECT_EQ(ur.right, er.right + 13);
  struct Case {
    const char16_t* text;
    BOOL sign;
    UINT value;
    BOOL ok;
  } cases[] = {{u"42", FALSE, 42, TRUE},   {u" -7", TRUE, (UINT)-7, TRUE}, {u"-7", FALSE, 0, FALSE},
               {u"12x", FALSE, 0, FALSE}, {u"", FALSE, 0, FALSE},       {u"4294967296", FALSE, 0, FALSE},
               {u"2147483648", TRUE, 0, FALSE}};
  // The edit takes digits only when typed; programs may still set any text.
  for (const Case& c : cases) {
    SetDlgItemTextW(d, 1542, c.text);
    BOOL ok = 7;
    EXPECT_EQ(GetDlgItemInt(d, 1542, &ok, c.sign), c.value) << Utf16ToUtf8(c.text);
    EXPECT_EQ(ok, c.ok) << Utf16ToUtf8(c.text);
  }
  SetDlgItemInt(d, 1542, (UINT)-15, TRUE);
  WCHAR buf[16];
  GetDlgItemTextW(d, 1542, buf, 16);
  EXPECT_EQ(std::u16string(buf), u"-15");
  // Typing letters into a number-only edit is refused.
  qxvui::Type(edit, u"1a2");
  GetDlgItemTextW(d, 1542, buf, 16);
  EXPECT_EQ(std::u16string(buf), u"12");
  // Tab order walks the tab stops; radio groups are one stop.
  HWND first = GetNextDlgTabItem(d, nullptr, FALSE);
  EXPECT_EQ(GetDlgCtrlID(first), 1542);
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(d, first, FALSE)), 1000);
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(d, GetDlgItem(d, 1000), FALSE)), 1020);
  DestroyWindow(d);
}

TEST(Dialog, AutoRadioButtonsKeepOneCheckedInTheirGroup) {
  HWND d = CreateDialogParamW(TestModule(), MAKEINTRESOURCEW(151), nullptr, PaperProc, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(IsDlgButtonChecked(d, 1020), (UINT)BST_CHECKED);
  qxvui::Click(GetDlgItem(d, 1023));
  EXPECT_EQ(IsDlgButtonChecked(d, 1020), (UINT)BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, 1023), (UINT)BST_CHECKED);
  // The check box starts a group of its own and is not touched.
  qxvui::Click(GetDlgItem(d, 1014));
  qxvui::Click(GetDlgItem(d, 1020));
  EXPECT_EQ(IsDlgButtonChecked(d, 1014), (UINT)BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, 1023), (UINT)BST_UNCHECKED);
  DestroyWindow(d);
}

TEST(Script, TextFormParsesAndRejectsBadLines) {
  qxvui::Script s;
  std::string err;
  ASSERT_TRUE(s.Parse("# a comment\n"
                      "dialog 151\n"
                      "  type 1542 2100\n"
                      "  choose 1000 1\n"
                      "  ok\n"
                      "dialog \"Details\"\n"
                      "  cancel\n"
                      "messagebox 6 overwrite\n"
                      "file C:\\out\\a.qes 2\n"
                      "color 0x0000FF\n"
                      "menu 901\n",
                      &err))
      << err;
  ASSERT_EQ(s.blocks.size(), 2u);
  EXPECT_EQ(s.blocks[0]->templateId, 151);
  EXPECT_EQ(s.blocks[0]->steps.size(), 3u);
  EXPECT_EQ(s.blocks[0]->steps[0].text, u"2100");
  EXPECT_EQ(s.blocks[1]->caption, u"Details");
  ASSERT_EQ(s.answers.size(), 4u);
  EXPECT_EQ(s.answers[0].value, IDYES);
  EXPECT_EQ(s.answers[0].text, u"overwrite");
  EXPECT_EQ(s.answers[1].text, u"C:\\out\\a.qes");
  EXPECT_EQ(s.answers[1].value, 2);
  EXPECT_EQ(s.answers[2].value, 0xFF);

  for (const char* bad : {"  click 1\n", "dialog\n", "dialog 151\n  spin 3\n", "frobnicate 2\n", "color red\n"}) {
    qxvui::Script b;
    EXPECT_FALSE(b.Parse(bad, &err)) << bad;
    EXPECT_NE(err.find("line"), std::string::npos);
  }
}

}  // namespace
