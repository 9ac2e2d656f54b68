/*
 * Checks the environment calls: variables are set, read, expanded and deleted, and the user and
 * computer names are read back. The first test carries one variable from creation through
 * replacement to deletion, so its steps depend on their order. The second supplies the names
 * through two host variables and unsets them at the end, because later tests share the same
 * process environment.
 */
#include <gtest/gtest.h>

#include "windows.h"

TEST(Environment, VariablesAndExpansion) {
  EXPECT_TRUE(SetEnvironmentVariableW(u"QxvTestVar", u"Value\u00e9"));
  WCHAR buf[64];
  EXPECT_EQ(GetEnvironmentVariableW(u"QXVTESTVAR", buf, 64), 6u);  // names ignore case
  EXPECT_EQ(std::u16string(buf), u"Value\u00e9");
  EXPECT_EQ(GetEnvironmentVariableW(u"QxvTestVar", buf, 3), 7u);  // too small: size with terminator
  EXPECT_TRUE(SetEnvironmentVariableW(u"QXVTESTVAR", u"two"));   // replaces the same variable
  EXPECT_EQ(GetEnvironmentVariableW(u"QxvTestVar", buf, 64), 3u);
  // An equals sign separates name from value, so a name cannot contain one.
  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"%QxvTestVar%\\x", u"two\\x"},
      {u"%SystemRoot%\\System32", u"C:\\Windows\\System32"},
      {u"a%NoSuchVar%b", u"a%NoSuchVar%b"},           // unknown names stay as written
      {u"100%", u"100%"},
      {u"%NoSuch%QxvTestVar%", u"%NoSuchtwo"},       // the closing '%' of an unknown name may open the next
      {u"%%", u"%%"},
  };
  // The returned count includes the terminator: "two\x" has 5 characters and must give 6.
  for (const auto& c : cases) {
    WCHAR out[128];
    DWORD n = ExpandEnvironmentStringsW(c.in, out, 128);
    EXPECT_EQ(std::u16string(out), c.out) << Utf16ToUtf8(c.in);
    EXPECT_EQ(n, wcslen(c.out) + 1) << Utf16ToUtf8(c.in);
  }
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%QxvTestVar%", buf, 2), 4u);  // size query
  // A null value deletes the variable. The 0 read back next would also fit an empty value, so the
  // last error settles it.
  EXPECT_TRUE(SetEnvironmentVariableW(u"QxvTestVar", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(u"QxvTestVar", buf, 64), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);
}

TEST(Environment, UserAndComputerNames) {
  setenv("QXV_USERNAME", "printer.user", 1);
  setenv("QXV_COMPUTERNAME", "workstation-seventeen.example", 1);
  WCHAR buf[64];
  // The size goes in as capacity and comes back as need: 12 characters plus the terminator make
  // 13.
  DWORD size = 3;
  EXPECT_FALSE(GetUserNameW(buf, &size));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 13u);
  size = 64;
  EXPECT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"printer.user");
  EXPECT_EQ(size, 13u);  // with the terminator
  size = 64;
  EXPECT_TRUE(GetComputerNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"WORKSTATION-SEV");  // capitals, at most 15 characters
  EXPECT_EQ(size, 15u);  // without the terminator
  // Failure reports 15 + 1 = 16, while success above reported 15.
  size = 4;
  EXPECT_FALSE(GetComputerNameW(buf, &size));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, 16u);
  WCHAR expanded[128];
  ExpandEnvironmentStringsW(u"%USERPROFILE%", expanded, 128);
  EXPECT_EQ(std::u16string(expanded), u"C:\\Users\\printer.user");
  unsetenv("QXV_USERNAME");
  unsetenv("QXV_COMPUTERNAME");
}
