#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <thread>

#include "ansitext.h"
#include "windows.h"

namespace {

// The reference conversion: iconv with the code page's name.
std::u16string IconvToUtf16(const char* from, const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-16LE", from);
  std::u16string out(bytes.size() * 2 + 4, 0);
  char* in = const_cast<char*>(bytes.data());
  char* o = reinterpret_cast<char*>(out.data());
  size_t il = bytes.size(), ol = out.size() * 2;
  size_t r = iconv(cd, &in, &il, &o, &ol);
  iconv_close(cd);
  if (r == (size_t)-1) return u"<invalid>";
  out.resize((out.size() * 2 - ol) / 2);
  return out;
}

std::u16string ToWide(UINT cp, const std::string& s, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, s.data(), (int)s.size(), nullptr, 0);
  std::u16string w(n > 0 ? n : 0, 0);
  if (n > 0) MultiByteToWideChar(cp, flags, s.data(), (int)s.size(), w.data(), n);
  return w;
}

std::string ToNarrow(UINT cp, const std::u16string& w, DWORD flags = 0, BOOL* used = nullptr) {
  int n = WideCharToMultiByte(cp, flags, w.data(), (int)w.size(), nullptr, 0, nullptr, used);
  std::string s(n > 0 ? n : 0, 0);
  if (n > 0) WideCharToMultiByte(cp, flags, w.data(), (int)w.size(), s.data(), n, nullptr, used);
  return s;
}

}  // namespace

TEST(CodePages, Cp1252RoundTripsAgainstIconv) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back((char)b);
  std::u16string wide = ToWide(1252, all);
  ASSERT_EQ(wide.size(), 255u);
  // iconv leaves the five bytes Windows maps to C1 controls undefined; all others must agree.
  for (int b = 1; b < 256; ++b) {
    std::u16string ref = IconvToUtf16("CP1252", std::string(1, (char)b));
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
      EXPECT_EQ(wide[b - 1], (char16_t)b);
    } else {
      EXPECT_EQ(std::u16string(1, wide[b - 1]), ref) << b;
    }
  }
  EXPECT_EQ(ToNarrow(1252, wide), all);
  EXPECT_EQ(ToWide(CP_ACP, "\x80"), u"\u20ac");  // CP_ACP is 1252 by default
}

TEST(CodePages, Cp932RoundTripsAgainstIconv) {
  std::string text = "ABC \x93\xfa\x96\x7b\x8c\xea \xb1\xb2\xb3 \x87\x40 \x81\x5c";  // kanji, half-width kana, NEC circled 1
  std::u16string wide = ToWide(932, text);
  EXPECT_EQ(wide, IconvToUtf16("CP932", text));
  EXPECT_EQ(wide.substr(4, 3), u"\u65e5\u672c\u8a9e");
  EXPECT_EQ(ToNarrow(932, wide), text);
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x93));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xB1));  // half-width katakana is one byte
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x93));
  EXPECT_FALSE(IsDBCSLeadByte(0x93));  // CP_ACP 1252

  // A lead byte without its trail: the default character, or a refusal when asked.
  EXPECT_EQ(ToWide(932, "a\x93"), u"a\u30fb");
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x93", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePages, DefaultCharactersBestFitAndFlags) {
  BOOL used = FALSE;
  EXPECT_EQ(ToNarrow(1252, u"A\u4e2dB", 0, &used), "A?B");
  EXPECT_TRUE(used);
  used = FALSE;
  EXPECT_EQ(ToNarrow(1252, u"\u0101\uff21", 0, &used), "aA");  // best fit: base letter, full-width A
  EXPECT_FALSE(used);
  EXPECT_EQ(ToNarrow(1252, u"\u0101", WC_NO_BEST_FIT_CHARS, &used), "?");
  EXPECT_TRUE(used);
  char star[4];
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u4e2d", 1, star, 4, "*", &used), 1);
  EXPECT_EQ(star[0], '*');
  EXPECT_EQ(ToNarrow(932, u"\u00e9", WC_NO_BEST_FIT_CHARS, &used), "?");

  // UTF-8: invalid input, flags, sizes.
  EXPECT_EQ(ToWide(CP_UTF8, "a\xff" "b"), u"a\ufffd" u"b");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ToNarrow(CP_UTF8, u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);  // -1 counts the terminator
  WCHAR two[2];
  EXPECT_EQ(MultiByteToWideChar(1252, MB_PRECOMPOSED, "abc", 3, two, 2), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 0, two, 2), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, two, 2), 0);  // no such code page
  EXPECT_FALSE(IsValidCodePage(12345));
}

// Plain ASCII converts unit for unit under every code page, with the same sizes, flags and
// short-buffer answers as any other text.
TEST(CodePages, AsciiTextsConvertUnitForUnit) {
  const char ascii[] = "Plain ASCII 0-9 ~{}";
  const char16_t wide[] = u"Plain ASCII 0-9 ~{}";
  const int length = int(sizeof ascii);  // with the terminator
  for (UINT cp : {1252u, 932u, 1251u, 10000u, (UINT)CP_UTF8}) {
    SCOPED_TRACE(cp);
    WCHAR w[64] = {};
    EXPECT_EQ(MultiByteToWideChar(cp, 0, ascii, -1, nullptr, 0), length);
    ASSERT_EQ(MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, ascii, -1, w, 64), length);
    EXPECT_EQ(std::u16string(w), wide);
    WCHAR shortWide[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(cp, 0, ascii, -1, shortWide, 4), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(shortWide[0], u'x');  // nothing written
    char n[64] = {};
    BOOL used = TRUE;
    BOOL* usedOut = cp == CP_UTF8 ? nullptr : &used;
    EXPECT_EQ(WideCharToMultiByte(cp, 0, wide, -1, nullptr, 0, nullptr, usedOut), length);
    ASSERT_EQ(WideCharToMultiByte(cp, 0, wide, -1, n, 64, nullptr, usedOut), length);
    EXPECT_STREQ(n, ascii);
    if (usedOut) {
      EXPECT_FALSE(used);
    }
    char shortNarrow[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(WideCharToMultiByte(cp, 0, wide, 5, shortNarrow, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(shortNarrow[0], 'x');
    EXPECT_EQ(WideCharToMultiByte(cp, 0, wide, 4, n, 4, nullptr, nullptr), 4);  // no terminator asked for
  }
  // The checks come first: flags a code page refuses and a code page that does not exist.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, ascii, -1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
  EXPECT_EQ(WideCharToMultiByte(1252, 0x80000000u, wide, -1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, ascii, -1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Locale, SettingsAndAnswers) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  struct Case {
    LCTYPE type;
    const char16_t* us;
    const char16_t* ja;
    const char16_t* de;
  } cases[] = {
      {LOCALE_ICOUNTRY, u"1", u"81", u"49"},
      {LOCALE_IMEASURE, u"1", u"0", u"0"},
      {LOCALE_SISO3166CTRYNAME, u"US", u"JP", u"DE"},
      {LOCALE_SISO639LANGNAME, u"en", u"ja", u"de"},
      {LOCALE_SDECIMAL, u".", u".", u","},
      {LOCALE_STHOUSAND, u",", u",", u"."},
      {LOCALE_IDEFAULTANSICODEPAGE, u"1252", u"932", u"1252"},
      {LOCALE_IPAPERSIZE, u"1", u"9", u"9"},
      {LOCALE_SNAME, u"en-US", u"ja-JP", u"de-DE"},
  };
  for (const auto& c : cases) {
    WCHAR buf[32];
    for (auto [lcid, want] : {std::pair{0x0409u, c.us}, {0x0411u, c.ja}, {0x0407u, c.de}}) {
      EXPECT_EQ(GetLocaleInfoW(lcid, c.type, buf, 32), (int)wcslen(want) + 1) << c.type;
      EXPECT_EQ(std::u16string(buf), want) << c.type << " " << lcid;
    }
  }
  DWORD measure = 7;
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE | LOCALE_RETURN_NUMBER, (LPWSTR)&measure, 2), 2);
  EXPECT_EQ(measure, 1u);
  WCHAR tiny[2];
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SNAME, tiny, 2), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SNAME, nullptr, 0), 6);

  // The environment setting is read at each call; the setter overrides it.
  setenv("QXV_LOCALE", "ja-JP", 1);
  EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
  EXPECT_EQ(GetACP(), 932u);  // the locale's ANSI code page
  EXPECT_TRUE(IsDBCSLeadByte(0x93));
  setenv("QXV_ACP", "1252", 1);
  EXPECT_EQ(GetACP(), 1252u);
  unsetenv("QXV_ACP");
  QxvSetUserLocale(0x0407);
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0407);
  QxvSetUserLocale(0);
  unsetenv("QXV_LOCALE");
  QxvSetAnsiCodePage(932);
  EXPECT_EQ(GetACP(), 932u);
  QxvSetAnsiCodePage(0);
  EXPECT_EQ(GetACP(), 1252u);
}

// The ANSI code page is kept between calls: every change of a setting must still be seen at
// the next call, on this thread and on others, and the conversions follow it.
TEST(Locale, AnsiCodePageFollowsEachChangeOfItsSettings) {
  struct Step {
    const char* acp;     // QXV_ACP, null: unset
    const char* locale;  // QXV_LOCALE, null: unset
    LCID setLocale;      // QxvSetUserLocale
    UINT setAcp;         // QxvSetAnsiCodePage
    UINT want;
  } steps[] = {
      {nullptr, nullptr, 0, 0, 1252},
      {nullptr, "ja-JP", 0, 0, 932},
      {nullptr, "ru-RU", 0, 0, 1251},  // the same variable with another value
      {nullptr, "ru-ru", 0, 0, 1251},
      {"1250", "ru-RU", 0, 0, 1250},
      {"99999", "ru-RU", 0, 0, 1251},  // no such code page: the locale's
      {"1250", "ru-RU", 0, 0, 1250},
      {nullptr, "ru-RU", 0x0411, 0, 932},  // the locale setter comes before the environment
      {nullptr, nullptr, 0x0411, 0, 932},
      {nullptr, nullptr, 0x0415, 0, 1250},
      {nullptr, nullptr, 0, 950, 950},  // the code-page setter comes before everything
      {"1250", "ja-JP", 0x0419, 950, 950},
      {"1250", "ja-JP", 0x0419, 0, 1250},
      {nullptr, nullptr, 0, 0, 1252},
  };
  for (const Step& step : steps) {
    if (step.acp) setenv("QXV_ACP", step.acp, 1);
    else unsetenv("QXV_ACP");
    if (step.locale) setenv("QXV_LOCALE", step.locale, 1);
    else unsetenv("QXV_LOCALE");
    QxvSetUserLocale(step.setLocale);
    QxvSetAnsiCodePage(step.setAcp);
    const std::string where = std::string(step.acp ? step.acp : "-") + " " + (step.locale ? step.locale : "-");
    EXPECT_EQ(GetACP(), step.want) << where;
    EXPECT_EQ(GetACP(), step.want) << where << " (asked again)";
    UINT other = 0;
    std::thread([&] { other = GetACP(); }).join();
    EXPECT_EQ(other, step.want) << where << " (another thread)";
    // The ANSI conversions are those of the code page answered.
    const char16_t probe[] = u"\u0416\u20ac\u00e9\u4e2d\u0151";
    char ansi[32] = {}, named[32] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, probe, -1, ansi, sizeof ansi, nullptr, nullptr);
    EXPECT_EQ(n, WideCharToMultiByte(step.want, 0, probe, -1, named, sizeof named, nullptr, nullptr)) << where;
    EXPECT_EQ(std::string(ansi), std::string(named)) << where;
  }
}

TEST(Locale, VersionAnswers) {
  OSVERSIONINFOEXW v = {};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExW((LPOSVERSIONINFOW)&v));
  EXPECT_EQ(v.dwMajorVersion, 6u);
  EXPECT_EQ(v.dwMinorVersion, 1u);
  EXPECT_EQ(std::u16string(v.szCSDVersion), u"Service Pack 1");
  EXPECT_EQ(v.wProductType, VER_NT_WORKSTATION);
  setenv("QXV_OSVERSION", "6.0.6000:server", 1);
  OSVERSIONINFOW plain = {};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExW(&plain));
  EXPECT_EQ(plain.dwMinorVersion, 0u);
  EXPECT_EQ(plain.szCSDVersion[0], 0);  // no service pack
  ASSERT_TRUE(GetVersionExW((LPOSVERSIONINFOW)&v));
  EXPECT_EQ(v.wProductType, VER_NT_SERVER);
  unsetenv("QXV_OSVERSION");
  OSVERSIONINFOEXW forced = v;
  forced.dwMajorVersion = 10;
  QxvSetOsVersion(&forced);
  EXPECT_EQ(GetVersion() & 0xFF, 10u);
  QxvSetOsVersion(nullptr);
  plain.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExW(&plain));
}

// The narrow text of the ANSI code page as a string: the code page's bytes, its default character
// for what it lacks, the whole of a long text, and the text in a code page that needs more than
// a byte a unit.
TEST(CodePages, WideToAnsiFollowsTheAnsiCodePage) {
  EXPECT_EQ(WideToAnsi(nullptr), "");
  EXPECT_EQ(WideToAnsi(u""), "");
  EXPECT_EQ(WideToAnsi(u"Caf\u00e9 \u20ac \u4e2d"), "Caf\xe9 \x80 ?");  // CP_ACP 1252
  std::u16string longText(5000, u'x');
  longText += u"\u00e9";
  EXPECT_EQ(WideToAnsi(longText.c_str()), std::string(5000, 'x') + "\xe9");
  QxvSetAnsiCodePage(932);
  EXPECT_EQ(WideToAnsi(u"ABC\u65e5\u672c\u8a9e\uff71"), "ABC\x93\xfa\x96\x7b\x8c\xea\xb1");
  QxvSetAnsiCodePage(CP_UTF8);
  // Three bytes for each unit: the most a unit of the basic plane takes.
  std::u16string han(400, u'\u4e2d');
  std::string want;
  for (int i = 0; i < 400; ++i) want += "\xe4\xb8\xad";
  EXPECT_EQ(WideToAnsi(han.c_str()), want);
  EXPECT_EQ(WideToAnsi(u"a\U0001F600"), "a\xF0\x9F\x98\x80");
  QxvSetAnsiCodePage(0);
  EXPECT_EQ(GetACP(), 1252u);
}
