// The edit cut to its number.
#include <gtest/gtest.h>

#include <string>

#include "unitcontrols.h"
#include "winuser.h"

TEST(UnitControls, TrimEditToNumberCutsAtTheFirstBadCharacter) {
  HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  HWND edit = CreateWindowExW(0, u"EDIT", u"12a3", WS_CHILD, 0, 0, 100, 20, parent, (HMENU)(INT_PTR)100, nullptr,
                              nullptr);
  ASSERT_NE(edit, nullptr);
  // The scan stops at the "a", so "12a3" becomes "12" and the 3 after it is lost too.
  TrimEditToNumber(parent, 100, u"12a3", FALSE, FALSE);
  WCHAR text[16] = {};
  GetDlgItemTextW(parent, 100, text, 16);
  EXPECT_EQ(std::u16string(text), u"12");
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  // Start and end are both 2, so nothing is selected and the caret stands behind the kept digits,
  // ready for more typing.
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 2u);

  SetDlgItemTextW(parent, 100, u"1.5");
  TrimEditToNumber(parent, 100, u"1.5", FALSE, TRUE);  // all valid: left alone
  GetDlgItemTextW(parent, 100, text, 16);
  EXPECT_EQ(std::u16string(text), u"1.5");
  // The edit still holds "1.5", but the text passed in decides. Its minus is refused at position
  // 0, so nothing is kept.
  TrimEditToNumber(parent, 100, u"-1.5", FALSE, TRUE);
  GetDlgItemTextW(parent, 100, text, 16);
  EXPECT_EQ(std::u16string(text), u"");
  DestroyWindow(parent);
}
