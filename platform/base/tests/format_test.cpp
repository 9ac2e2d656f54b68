/*
 * Pins down what the printf-style functions behind windows.h return and leave in the buffer. The
 * first two tests run tables of formats through the helpers W and A, which turn a negative result
 * into the text "<fail>", so success and refusal are compared the same way. The bounds test calls
 * each function directly, because what differs there is the return value, the terminator and what
 * remains after a cut. The last test covers the checked formatter, which compares the argument
 * types with the format and hands back the format text itself when they disagree.
 */
#include <gtest/gtest.h>

#include <climits>

#include "windows.h"

namespace {

// The limit of 511 leaves one element of buf unused, and the result is built from the returned
// length n, so no terminator is needed. The arguments pass through varargs unchecked, so each must
// have exactly the type its conversion reads.
std::u16string W(const WCHAR* format, ...) {
  WCHAR buf[512];
  va_list ap;
  va_start(ap, format);
  int n = _vsnwprintf(buf, 511, format, ap);
  va_end(ap);
  return n < 0 ? u"<fail>" : std::u16string(buf, n);
}

std::string A(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  int n = _vsnprintf(buf, 511, format, ap);
  va_end(ap);
  return n < 0 ? "<fail>" : std::string(buf, n);
}

}  // namespace

TEST(Formatter, WideConversionsHaveTheWindowsMeanings) {
  int dummy = 0;
  // The expected numbers follow from the argument widths: %hd keeps the low 16 bits, so 70000 -
  // 65536 gives 4464. With %.0f the exact tie 2.5 goes to the even neighbour, 2.
  struct Case {
    std::u16string got, want;
  } cases[] = {
      // %s in a wide format is wide text (glibc's wide printf would read narrow text here).
      {W(u"%s|%ws|%ls", u"wide", u"ws", u"ls"), u"wide|ws|ls"},
      {W(u"%S|%hs", "narrow", "hs"), u"narrow|hs"},
      {W(u"%c%C%hc%lc", u'\u00e9', 'n', 'h', u'\u4e2d'), u"\u00e9nh\u4e2d"},
      {W(u"[%5s][%-5s][%.2s]", u"ab", u"ab", u"abcdef"), u"[   ab][ab   ][ab]"},
      {W(u"%s", (const WCHAR*)nullptr), u"(null)"},
      {W(u"%d %i %u", -5, 7, 4000000000u), u"-5 7 4000000000"},
      {W(u"%ld %lu", (LONG)-2147483647 - 1, (DWORD)0xFFFFFFFF), u"-2147483648 4294967295"},  // long is 32 bits
      {W(u"%hd %hu", 70000, 70000), u"4464 4464"},
      {W(u"%I64d %I64u %lld", -9000000000LL, 18446744073709551615ULL, 1LL << 40),
       u"-9000000000 18446744073709551615 1099511627776"},
      {W(u"%Iu %zu", (size_t)1 << 33, (size_t)5), u"8589934592 5"},
      {W(u"%x %X %#x %#o %o", 255, 255, 255, 8, 8), u"ff FF 0xff 010 10"},
      {W(u"%08d|%-8d|%+d|% d|%.3d|%8.3d", 42, 42, 42, 42, 7, 7), u"00000042|42      |+42| 42|007|     007"},
      {W(u"%04X|%-08.3f|%010.2f|%.0f", 0xAB, 3.14159, -2.5, 2.5), u"00AB|3.142   |-000002.50|2"},
      {W(u"%e|%g|%G", 12345.678, 0.0001, 1e20), u"1.234568e+04|0.0001|1E+20"},
      {W(u"%*d|%-*d|%.*s", 5, 1, 4, 2, 3, u"abcdef"), u"    1|2   |abc"},
      {W(u"%p", (void*)0x12AB), u"00000000000012AB"},
      {W(u"100%%"), u"100%"},
      {W(u"%n", &dummy), u"<fail>"},  // refused, as the Windows run-time does
      {W(u"%q"), u"<fail>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << Utf16ToUtf8(c.want);
}

TEST(Formatter, NarrowConversionsAndCodePage) {
  // In %05d the sign counts towards the width, so -42 becomes -0042. The double nearest to 1.005
  // lies just below it, so two decimals give 1.00.
  struct Case {
    std::string got, want;
  } cases[] = {
      {A("%s|%hs|%S|%ls|%ws", "n", "h", u"S", u"l", u"w"), "n|h|S|l|w"},
      {A("%-6s|%6.2f|%05d|%I64X", "ab", 1.005, -42, 0xABCDEF012345LL), "ab    |  1.00|-0042|ABCDEF012345"},
      // wide text in a narrow result goes through the ANSI code page (1252 here)
      {A("%S", u"caf\u00e9 \u20ac"), "caf\xe9 \x80"},
      {A("%C", u'\u00fc'), "\xfc"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.want;
}

TEST(Formatter, BoundsAndResults) {
  WCHAR buf[8];
  // The z characters are markers: one that survives shows that the call wrote nothing at that
  // place.
  wcscpy(buf, u"zzzzzzz");
  EXPECT_EQ(_snwprintf(buf, 4, u"%s", u"abcdef"), -1);  // cut, no terminator
  EXPECT_EQ(std::u16string(buf, 4), u"abcd");
  // With a count of 4 the call may fill elements 0 to 3 only, so the marker at 4 must remain.
  EXPECT_EQ(buf[4], u'z');
  EXPECT_EQ(_snwprintf(buf, 4, u"%s", u"abcd"), 4);  // exactly full: no terminator either
  EXPECT_EQ(_snwprintf(buf, 8, u"%d", 12), 2);
  EXPECT_EQ(std::u16string(buf), u"12");
  // The counting forms take no buffer and return the length without a terminator: "abc-12345" is 3
  // + 1 + 5 = 9.
  EXPECT_EQ(_scwprintf(u"%s-%d", u"abc", 12345), 9);
  EXPECT_EQ(_scprintf("%10d", 1), 10);
  EXPECT_EQ(_scwprintf(u"%100000000d", 1), 100000000);  // counted, never written

  // Seven characters and the terminator fill the eight elements exactly; the next call has one
  // character more and fails.
  EXPECT_EQ(swprintf_s(buf, 8, u"%s", u"1234567"), 7);
  EXPECT_EQ(swprintf_s(buf, 8, u"%s", u"12345678"), -1);
  EXPECT_EQ(buf[0], 0);  // the secure form empties the buffer
  char nb[6];
  EXPECT_EQ(sprintf_s(nb, 6, "%d", 123456), -1);
  EXPECT_EQ(nb[0], 0);
  // _TRUNCATE turns the overflow into a cut: seven characters and a terminator stay in the buffer,
  // and -1 still reports the loss.
  EXPECT_EQ(_snwprintf_s(buf, 8, _TRUNCATE, u"%s", u"0123456789"), -1);
  EXPECT_EQ(std::u16string(buf), u"0123456");
  EXPECT_EQ(_snprintf_s(nb, 6, 2, "%s", "abcdef"), 2);
  EXPECT_STREQ(nb, "ab");

  EXPECT_EQ(StringCchPrintfW(buf, 8, u"%s=%d", u"key", 42), S_OK);
  EXPECT_EQ(std::u16string(buf), u"key=42");
  // Unlike swprintf_s, this form keeps the cut text: room for 4 leaves "abc" and its terminator
  // beside the error code.
  EXPECT_EQ(StringCchPrintfW(buf, 4, u"%s", u"abcdef"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u"abc");
  // A size of zero has no room even for the terminator, so it is refused as a bad parameter and
  // not as a short buffer.
  EXPECT_EQ(StringCchPrintfA(nb, 0, "x"), STRSAFE_E_INVALID_PARAMETER);

  // wsprintf: at most 1024 characters with the terminator, no floating point.
  std::vector<WCHAR> big(2048);
  std::u16string longText(3000, u'x');
  EXPECT_EQ(wsprintfW(big.data(), u"%s", longText.c_str()), 1023);
  EXPECT_EQ(big[1023], 0);
  // An unsupported conversion loses its percent sign and its letter is copied as text, so %f comes
  // out as "f" and 1.5 is not printed.
  wsprintfW(big.data(), u"%d %f", 5, 1.5);
  EXPECT_EQ(std::u16string(big.data()), u"5 f");
  WCHAR iso[4];
  // Four characters need five elements with the terminator, so the result is -1, yet the buffer
  // holds the terminated first three.
  EXPECT_EQ(swprintf(iso, 4, u"%s", u"abcd"), -1);
  EXPECT_EQ(std::u16string(iso), u"abc");
}

TEST(Formatter, CheckedFormatUsesMismatchedTextLiterally) {
  // In the rows that expect QXV_S_FORMAT_LITERAL, want repeats format character for character: one
  // bad conversion makes the whole text literal, including conversions before it that did match,
  // as in "%d%n".
  struct Case {
    const WCHAR* format;
    std::vector<QxvFormatArg> args;
    HRESULT hr;
    const char16_t* want;
  } cases[] = {
      {u"Copies: %d of %s", {QxvArg(3), QxvArg(u"A4")}, S_OK, u"Copies: 3 of A4"},
      {u"%-5s|%04X|%.1f", {QxvArg(u"ab"), QxvArg((DWORD)255), QxvArg(2.25)}, S_OK, u"ab   |00FF|2.2"},
      {u"%I64d %hs %%", {QxvArg(5LL), QxvArg("n")}, S_OK, u"5 n %"},
      {u"only text", {QxvArg(1)}, S_OK, u"only text"},               // unused arguments are fine
      {u"%s", {QxvArg(7)}, QXV_S_FORMAT_LITERAL, u"%s"},            // an integer where text is read
      {u"%d %d", {QxvArg(1)}, QXV_S_FORMAT_LITERAL, u"%d %d"},      // more conversions than arguments
      {u"%d%n", {QxvArg(1), QxvArg((const void*)nullptr)}, QXV_S_FORMAT_LITERAL, u"%d%n"},
      {u"%*d", {QxvArg(5), QxvArg(1)}, QXV_S_FORMAT_LITERAL, u"%*d"},
      {u"%99999d", {QxvArg(1)}, QXV_S_FORMAT_LITERAL, u"%99999d"},
      {u"%S", {QxvArg(u"wide")}, QXV_S_FORMAT_LITERAL, u"%S"},     // %S in a wide format reads narrow text
      {u"%d", {QxvArg(1LL)}, QXV_S_FORMAT_LITERAL, u"%d"},          // 64 bits where 32 are read
      {u"100%", {}, QXV_S_FORMAT_LITERAL, u"100%"},
  };
  for (const auto& c : cases) {
    WCHAR out[64];
    EXPECT_EQ(QxvCheckedFormatW(out, 64, c.format, c.args.data(), c.args.size()), c.hr) << Utf16ToUtf8(c.format);
    // Reading out up to its terminator also shows that the literal results are terminated. The row
    // with 2.25 and %.1f is an exact tie and goes to the even digit, 2.2.
    EXPECT_EQ(std::u16string(out), c.want) << Utf16ToUtf8(c.format);
  }
  WCHAR small[6];
  EXPECT_EQ(QxvCheckedFormat(small, 6, u"%s!", u"toolong"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(small), u"toolo");
  char narrow[32];
  EXPECT_EQ(QxvCheckedFormat(narrow, 32, "%s=%u", "key", 7u), S_OK);
  EXPECT_STREQ(narrow, "key=7");
  // The number 7u stands where %s would read a pointer, so the call formats nothing and returns
  // the format itself.
  EXPECT_EQ(QxvCheckedFormat(narrow, 32, "%s=%s", "key", 7u), QXV_S_FORMAT_LITERAL);
  EXPECT_STREQ(narrow, "%s=%s");
}
