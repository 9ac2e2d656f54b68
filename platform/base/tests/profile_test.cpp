/*
 * Exercises the Windows INI calls on real files: the bytes go in and out through plain streams at
 * the host path, so the expected text is checked without the calls under test. The first test only
 * reads one hand-written text; the second edits that text step by step, each write building on the
 * ones before, so their order matters. Both share one file and start by writing it afresh.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "windows.h"

namespace {

const WCHAR* kFile = u"C:\\Profiles\\test.ini";

// The folder comes first because an ofstream creates no folders. The stream is a temporary, so it
// is flushed and closed at the end of the statement, before a profile call opens the file.
void WriteBytes(const WCHAR* file, const std::string& bytes) {
  CreateDirectoryW(u"C:\\Profiles", nullptr);
  std::ofstream(QxvHostPath(file), std::ios::binary) << bytes;
}
std::string ReadBytes(const WCHAR* file) {
  std::ifstream in(QxvHostPath(file), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
// A double-terminated list as a vector of strings.
std::vector<std::u16string> List(const WCHAR* buf, DWORD n) {
  std::vector<std::u16string> out;
  // n leaves out the last terminator, so the loop ends on it: "General\0Second\0" answers 15, and
  // i goes 0, 8, 15. An n of 0 gives an empty vector.
  for (DWORD i = 0; i < n;) {
    std::u16string s(buf + i);
    out.push_back(s);
    i += (DWORD)s.size() + 1;
  }
  return out;
}

// Mixes CRLF and LF line ends, and holds bytes above 0x7F that are single characters in code page
// 1252 but not valid UTF-8.
const char kHandWritten[] =
    "; settings written by hand\r\n"
    "[General]\r\n"
    "Name = \"Quoted value\"  \r\n"
    "Count=42\r\n"
    "Negative=-7\r\n"
    "Text=12abc\r\n"
    "Caf\xe9=\x80uro\r\n"
    "; a comment inside\r\n"
    "Empty=\r\n"
    "\r\n"
    "[ Second ]\n"
    "a=1\n"
    "b=2\n";

}  // namespace

TEST(Profile, ReadsAHandWrittenFile) {
  WriteBytes(kFile, kHandWritten);
  WCHAR buf[256];
  struct Case {
    const WCHAR* section;
    const WCHAR* key;
    const char16_t* want;
  } cases[] = {
      {u"General", u"Name", u"Quoted value"},    // quotes and blanks go
      {u"general", u"COUNT", u"42"},             // names ignore case
      {u"General", u"Caf\u00e9", u"\u20acuro"},  // ANSI (1252) file
      {u"General", u"Empty", u""},
      {u"Second", u"b", u"2"},                   // LF-only lines, blanks around the name
      {u"General", u"Missing", u"dflt"},
      {u"NoSection", u"a", u"dflt"},
  };
  for (const auto& c : cases) {
    // The default ends in two blanks, yet the rows that fall back to it want "dflt": trailing
    // blanks are cut from a default too. The answer counts characters without the terminator.
    DWORD n = GetPrivateProfileStringW(c.section, c.key, u"dflt  ", buf, 256, kFile);
    EXPECT_EQ(std::u16string(buf), c.want) << Utf16ToUtf8(c.key);
    EXPECT_EQ(n, wcslen(c.want)) << Utf16ToUtf8(c.key);
  }
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf, 256, kFile);
  EXPECT_EQ(List(buf, n), (std::vector<std::u16string>{u"General", u"Second"}));
  EXPECT_EQ(buf[n], 0);
  // A null key lists the key names of the section in file order; the comment line between them
  // must not show up.
  n = GetPrivateProfileStringW(u"General", nullptr, nullptr, buf, 256, kFile);
  EXPECT_EQ(List(buf, n), (std::vector<std::u16string>{u"Name", u"Count", u"Negative", u"Text", u"Caf\u00e9", u"Empty"}));
  n = GetPrivateProfileSectionW(u"Second", buf, 256, kFile);
  EXPECT_EQ(List(buf, n), (std::vector<std::u16string>{u"a=1", u"b=2"}));

  // Cuts: a value answers size - 1, a list size - 2 with two terminators.
  EXPECT_EQ(GetPrivateProfileStringW(u"General", u"Name", nullptr, buf, 5, kFile), 4u);
  EXPECT_EQ(std::u16string(buf), u"Quot");
  // Eight units hold "Name", its terminator, the "C" of "Count" and two terminators, which makes 6
  // without those last two.
  EXPECT_EQ(GetPrivateProfileStringW(u"General", nullptr, nullptr, buf, 8, kFile), 6u);
  EXPECT_EQ(std::u16string(buf), u"Name");
  EXPECT_EQ(buf[6], 0);
  EXPECT_EQ(buf[7], 0);

  EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Count", 5, kFile), 42u);
  // The call answers an unsigned number, so -7 comes back wrapped and needs the cast.
  EXPECT_EQ((INT)GetPrivateProfileIntW(u"General", u"Negative", 5, kFile), -7);
  EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Text", 5, kFile), 12u);
  EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Empty", 5, kFile), 5u);
  EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Missing", 9, kFile), 9u);
  // A missing file still yields the default; only the last error tells it apart from a missing
  // key.
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"d", buf, 256, u"C:\\Profiles\\none.ini"), 1u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST(Profile, WritesKeepTheRestAndTheEncoding) {
  WriteBytes(kFile, kHandWritten);
  EXPECT_TRUE(WritePrivateProfileStringW(u"General", u"Count", u"43", kFile));  // replace in place
  EXPECT_TRUE(WritePrivateProfileStringW(u"Second", u"c", u"3", kFile));        // append to the section
  EXPECT_TRUE(WritePrivateProfileStringW(u"Second", u"a", nullptr, kFile));     // delete a key
  EXPECT_TRUE(WritePrivateProfileStringW(u"Third", u"x", u"y", kFile));         // a new section at the end
  EXPECT_TRUE(WritePrivateProfileStringW(u"General", u"Text", u"\u00e9t\u00e9", kFile));
  // The whole file is compared, so untouched lines must keep their blanks and comments, while the
  // LF-only lines of the second section come out with CRLF. The new Text value is stored as the
  // 1252 bytes E9 74 E9.
  EXPECT_EQ(ReadBytes(kFile),
            "; settings written by hand\r\n[General]\r\nName = \"Quoted value\"  \r\nCount=43\r\nNegative=-7\r\n"
            "Text=\xe9t\xe9\r\nCaf\xe9=\x80uro\r\n; a comment inside\r\nEmpty=\r\n\r\n[ Second ]\r\nb=2\r\nc=3\r\n"
            "[Third]\r\nx=y\r\n");
  EXPECT_TRUE(WritePrivateProfileStringW(u"general", nullptr, nullptr, kFile));  // delete the section
  WCHAR buf[256];
  DWORD n = GetPrivateProfileSectionNamesW(buf, 256, kFile);
  EXPECT_EQ(List(buf, n), (std::vector<std::u16string>{u"Second", u"Third"}));
  // Replaces all lines of the section, so b and c are gone afterwards. The literal's own closing
  // NUL follows the written \0 and ends the list.
  EXPECT_TRUE(WritePrivateProfileSectionW(u"Second", u"k1=v1\0k2=v2\0", kFile));
  n = GetPrivateProfileSectionW(u"Second", buf, 256, kFile);
  EXPECT_EQ(List(buf, n), (std::vector<std::u16string>{u"k1=v1", u"k2=v2"}));

  // A UTF-16 file stays UTF-16 and keeps text the ANSI code page cannot hold.
  const WCHAR* wideFile = u"C:\\Profiles\\wide.ini";
  std::u16string content = u"[Forms]\r\nName=\u65e5\u672c\r\n";
  std::string bytes = "\xFF\xFE";
  // Low byte first, matching the FF FE mark: U+65E5 becomes E5 65. The comma keeps both pushes in
  // the loop body.
  for (char16_t c : content) bytes.push_back((char)(c & 0xFF)), bytes.push_back((char)(c >> 8));
  WriteBytes(wideFile, bytes);
  GetPrivateProfileStringW(u"Forms", u"Name", nullptr, buf, 256, wideFile);
  EXPECT_EQ(std::u16string(buf), u"\u65e5\u672c");
  EXPECT_TRUE(WritePrivateProfileStringW(u"Forms", u"Other", u"\u4e2d", wideFile));
  std::string after = ReadBytes(wideFile);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after.substr(0, 2), "\xFF\xFE");
  GetPrivateProfileStringW(u"Forms", u"Other", nullptr, buf, 256, wideFile);
  EXPECT_EQ(std::u16string(buf), u"\u4e2d");

  // A bare file name lives in the Windows folder.
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"QXVTEST.INI"));
  // Written in capitals and looked up in small letters, so this also relies on names matching
  // without regard to case.
  EXPECT_TRUE(PathFileExistsW(u"C:\\Windows\\qxvtest.ini"));
}
