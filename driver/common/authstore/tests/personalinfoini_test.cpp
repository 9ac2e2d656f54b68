// The personal-information file reader over files written here byte by byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "personalinfoini.h"
#include "qxvroot.h"
#include "wstr.h"

namespace {

// Writes small files under the driver's root directory and checks how the reader loads them and
// answers lookups. A file is written in binary mode, so its line breaks and code page bytes stay
// exact, and it is closed before its path goes to LoadFile. Lookups then go through a helper whose
// buffer starts with a marker text, which tells an untouched buffer from a returned default.
std::u16string WriteFile(const std::string& name, const std::string& bytes) {
  std::string path = QxvRootDir() + "/" + name;
  std::filesystem::create_directories(QxvRootDir());
  std::ofstream(path, std::ios::binary) << bytes;
  return Utf8ToUtf16(path);
}

std::u16string Get(PersonalInfoIniReader& r, LPCWSTR section, LPCWSTR key, LPCWSTR def = u"?") {
  WCHAR buffer[300] = u"untouched";
  int n = r.GetString(section, key, def, buffer, 300);
  std::u16string s(buffer);
  EXPECT_EQ(static_cast<size_t>(n), n ? s.size() : static_cast<size_t>(n));
  return s;
}

TEST(PersonalInfoIni, ValuesSectionsAndLines) {
  std::string text =
      "; personal information\r\n"
      "[Other]\r\nUserPass=wrong\r\n"
      "  [personalinfo]  \r\n"
      "UserName = Jos\xe9 \r\n"
      "\tUserPass =  \"p@ss w\xf6rd\"  \r\n"
      "Quoted=\"only leading\r\n"
      "Inner=a\rb\r\n"
      "\r\n"
      "Hidden=after blank\r\n"
      "[Last]\r\nNoBreak=end";
  PersonalInfoIniReader reader;
  // Code page 1252 turns the single bytes E9 and F6 into the accented letters expected below.
  ASSERT_EQ(reader.LoadFile(WriteFile("p.ini", text).c_str(), 1252), 1);
  EXPECT_EQ(Get(reader, u"PersonalInfo", u"username"), u"Jos\u00e9");
  EXPECT_EQ(Get(reader, u"PersonalInfo", u"UserPass"), u"p@ss w\u00f6rd");
  EXPECT_EQ(Get(reader, u"PersonalInfo", u"Quoted"), u"\"only leading");
  // A lone carriage return does not end a line and stays in the value.
  EXPECT_EQ(Get(reader, u"PersonalInfo", u"Inner"), u"a\rb");
  // The blank line ends the section, so the key after it is not found and the default is returned.
  EXPECT_EQ(Get(reader, u"PersonalInfo", u"Hidden", u"dflt"), u"dflt");
  EXPECT_EQ(Get(reader, u"Last", u"NoBreak"), u"end");
  EXPECT_EQ(Get(reader, u"Missing", u"Key"), u"untouched");
  WCHAR small[4];
  // Capacity counts the terminator: 4 leaves room for three of the four characters.
  EXPECT_EQ(reader.GetString(u"PersonalInfo", u"UserName", u"", small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"Jos");
  EXPECT_EQ(reader.GetString(u"PersonalInfo", u"UserName", u"", nullptr, 4), 0);
}

TEST(PersonalInfoIni, RefusedFiles) {
  PersonalInfoIniReader missing;
  EXPECT_EQ(missing.LoadFile(Utf8ToUtf16(QxvRootDir() + "/absent.ini").c_str(), 1252), 0);
  PersonalInfoIniReader big;
  EXPECT_EQ(big.LoadFile(WriteFile("big.ini", std::string((1u << 20) + 1, 'x')).c_str(), 1252), 0);
  PersonalInfoIniReader empty;
  EXPECT_EQ(empty.LoadFile(WriteFile("empty.ini", "").c_str(), 1252), 1);
  WCHAR buffer[8] = u"same";
  // A file without sections leaves the buffer alone, even with an empty default.
  EXPECT_EQ(empty.GetString(u"A", u"B", u"", buffer, 8), 0);
  EXPECT_EQ(std::u16string(buffer), u"same");
  // A long key line is cut to 259 characters, not past its buffer.
  PersonalInfoIniReader longLine;
  ASSERT_EQ(longLine.LoadFile(WriteFile("long.ini", "[S]\r\nK=" + std::string(5000, 'v')).c_str(), 1252), 1);
  WCHAR value[600];
  EXPECT_EQ(longLine.GetString(u"S", u"K", u"", value, 600), 259);
}

}  // namespace
