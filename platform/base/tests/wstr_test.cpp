#include <gtest/gtest.h>

#include <thread>

#include "windows.h"

TEST(WideStrings, CrtShapes) {
  WCHAR buf[16];
  wcscpy(buf, u"Hello");
  EXPECT_EQ(wcslen(buf), 5u);
  wcscat(buf, u", W");
  EXPECT_EQ(std::u16string(buf), u"Hello, W");
  EXPECT_EQ(_wcsicmp(u"PaPeR", u"paper"), 0);
  EXPECT_LT(_wcsicmp(u"a4", u"A5"), 0);
  EXPECT_EQ(_wcsnicmp(u"JobZVdmX", u"jobzvdmY", 7), 0);
  EXPECT_EQ(wcsstr(u"abcabd", u"abd") - u"abcabd", 3);
  EXPECT_EQ(wcsrchr(u"a\\b\\c", u'\\')[1], u'c');
  WCHAR up[] = u"m\u00e9dia";
  EXPECT_EQ(std::u16string(_wcsupr(up)), u"M\u00c9DIA");
}

TEST(WideStrings, NumberParsing) {
  struct Case {
    const char16_t* text;
    int base;
    long value;
    size_t stop;
  } cases[] = {
      {u"  42xyz", 10, 42, 4}, {u"-17", 10, -17, 3},        {u"0x1F", 0, 31, 4},
      {u"0x1F", 16, 31, 4},    {u"zzz", 10, 0, 0},          {u"99999999999", 10, INT32_MAX, 11},
      {u"-99999999999", 10, INT32_MIN, 12},
  };
  for (const auto& c : cases) {
    WCHAR* end = nullptr;
    EXPECT_EQ(wcstol(c.text, &end, c.base), c.value) << Utf16ToUtf8(c.text);
    EXPECT_EQ((size_t)(end - c.text), c.stop) << Utf16ToUtf8(c.text);
  }
  EXPECT_EQ(_wtoi(u"123"), 123);
  EXPECT_DOUBLE_EQ(_wtof(u"2.5mm"), 2.5);
}

TEST(WideStrings, BoundedCopiesCutAndReport) {
  WCHAR small[4];
  EXPECT_EQ(StringCchCopyW(small, 4, u"abcdef"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(small), u"abc");
  EXPECT_EQ(StringCchCopyW(small, 4, u"ab"), S_OK);
  EXPECT_EQ(StringCchCatW(small, 4, u"cd"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(small), u"abc");
  EXPECT_NE(wcscpy_s(small, 4, u"abcd"), 0);
  EXPECT_EQ(small[0], 0);  // the secure copy clears on failure
  lstrcpynW(small, u"xyzw", 4);
  EXPECT_EQ(std::u16string(small), u"xyz");
}

TEST(WideStrings, Utf8RoundTripAndBadInput) {
  std::u16string s = u"A\u00e9\u4e2d\U0001F600";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
  EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");           // cut sequence
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong form
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFD" u"b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, (char16_t)0xD800)), "\xEF\xBF\xBD");
}

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(other, (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), E_NOT_SET);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PRINT_CANCELLED), E_PRINT_CANCELLED);
}
