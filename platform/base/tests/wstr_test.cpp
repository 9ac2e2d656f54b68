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

// Each case is checked in the direction(s) it names; the texts put ASCII runs of various
// lengths around the interesting units so that they fall on every position of the eight-byte
// (four-unit) blocks the conversions copy at once.
TEST(WideStrings, Utf8ConversionTable) {
  using namespace std::string_literals;
  struct Case {
    std::string utf8;
    std::u16string utf16;
    bool toUtf16;  // utf8 -> utf16 gives utf16
    bool toUtf8;   // utf16 -> utf8 gives utf8
  } cases[] = {
      {"", u"", true, true},
      {"abcdefghijklmnopqrstuvwxyz0123456789", u"abcdefghijklmnopqrstuvwxyz0123456789", true, true},
      {"abcdefg\xC3\xA9", u"abcdefg\u00e9", true, true},
      {"abcdefgh\xC3\xA9", u"abcdefgh\u00e9", true, true},
      {"abcdefghi\xE4\xB8\xAD" "jklmnopqrstu", u"abcdefghi\u4e2djklmnopqrstu", true, true},
      {"\xF0\x9F\x98\x80" "abcdefghij\xF0\x9F\x98\x80", u"\U0001F600abcdefghij\U0001F600", true, true},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", u"\u00e9\u00e9\u00e9\u00e9\u00e9", true, true},
      {"a\0b"s, u"a\0b"s, true, true},  // embedded NUL is an ordinary unit
      {"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\u007f\u0080\u07ff\u0800\uffff\U0010FFFF", true, true},
      // Malformed UTF-8: one U+FFFD per byte that starts no valid sequence.
      {"abcdefgh\xE4\xB8", u"abcdefgh\uFFFD\uFFFD", true, false},              // cut at the end
      {"abcdefgh\xE4\xB8" "abcdefgh", u"abcdefgh\uFFFD\uFFFDabcdefgh", true, false},  // cut before ASCII
      {"\x80\xBF" "abc", u"\uFFFD\uFFFDabc", true, false},                      // lone continuations
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", true, false},                     // overlong three-byte
      {"\xED\xA0\x80" "x", u"\uFFFD\uFFFD\uFFFDx", true, false},                // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", true, false},           // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", true, false}, // five-byte form
      {"\xFE\xFF", u"\uFFFD\uFFFD", true, false},
      {"\xC3(abcdefgh", u"\uFFFD(abcdefgh", true, false},                       // bad continuation
      // Unpaired surrogates in UTF-16: each gives U+FFFD.
      {"abcdefgh\xEF\xBF\xBD", u"abcdefgh\xD800"s, false, true},                // high at the end
      {"\xEF\xBF\xBD" "abcdefgh", u"\xDC00" u"abcdefgh"s, false, true},         // low alone
      {"\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDC00\xD800"s, false, true},              // reversed pair
      {"\xEF\xBF\xBD" "a", u"\xD83D" u"a"s, false, true},                       // high before ASCII
      {"\xEF\xBF\xBD\xF0\x9F\x98\x80", u"\xD83D\xD83D\xDE00"s, false, true},    // high, then a pair
  };
  for (const auto& c : cases) {
    if (c.toUtf16) {
      EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << "utf8 of case: " << c.utf8;
    }
    if (c.toUtf8) {
      EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << "utf8 expected: " << c.utf8;
    }
  }
  // Long texts: a non-ASCII unit at every offset of a 40-unit ASCII run converts both ways.
  for (size_t at = 0; at < 40; ++at) {
    std::u16string wide(40, u'x');
    wide[at] = u'\u20ac';
    std::string narrow(40, 'x');
    narrow.replace(at, 1, "\xE2\x82\xAC");
    EXPECT_EQ(Utf16ToUtf8(wide), narrow) << at;
    EXPECT_EQ(Utf8ToUtf16(narrow), wide) << at;
  }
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
