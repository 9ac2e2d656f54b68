/*
 * Checks the path functions as text operations and against the current directory. Most cases only
 * transform strings, so their paths need not exist, and some calls deliberately work on the result
 * of the call before. The full-path test does depend on process state: it changes the current
 * directory, resolves relative names against it and moves away again at the end.
 */
#include <gtest/gtest.h>

#include "windows.h"

TEST(PathHelpers, TextOperations) {
  // The extension starts at the last dot of the last part, so the dot in "dir.d" does not count,
  // and a space after the dot means there is no extension. A root keeps its backslash when the
  // file name is removed: "C:\file.tar.gz" leaves "C:\".
  struct Case {
    const char16_t* in;
    const char16_t* noFileSpec;
    const char16_t* fileName;
    const char16_t* extension;
  } cases[] = {
      {u"C:\\dir\\file.txt", u"C:\\dir", u"file.txt", u".txt"},
      {u"C:\\file.tar.gz", u"C:\\", u"file.tar.gz", u".gz"},
      {u"C:\\dir.d\\name", u"C:\\dir.d", u"name", u""},
      {u"file", u"", u"file", u""},
      {u"/host/lib/QXVUIPRC.so", u"/host/lib", u"QXVUIPRC.so", u".so"},
      {u"C:\\dir\\", u"C:\\dir", u"dir\\", u""},
      {u"C:\\a b.c d", u"C:\\", u"a b.c d", u""},
  };
  for (const auto& c : cases) {
    WCHAR buf[MAX_PATH];
    // PathRemoveFileSpecW edits its argument in place, so it gets a copy; the two find functions
    // only return a position within the text they are given.
    wcscpy(buf, c.in);
    PathRemoveFileSpecW(buf);
    EXPECT_EQ(std::u16string(buf), c.noFileSpec) << Utf16ToUtf8(c.in);
    EXPECT_EQ(std::u16string(PathFindFileNameW(c.in)), c.fileName) << Utf16ToUtf8(c.in);
    EXPECT_EQ(std::u16string(PathFindExtensionW(c.in)), c.extension) << Utf16ToUtf8(c.in);
  }
  WCHAR p[MAX_PATH] = u"C:\\Windows";
  // Appending ignores the leading backslash and then resolves the dots: System32 is cancelled by
  // "..", and "." disappears.
  EXPECT_TRUE(PathAppendW(p, u"\\System32\\..\\Temp\\.\\x.ini"));
  EXPECT_EQ(std::u16string(p), u"C:\\Windows\\Temp\\x.ini");
  WCHAR q[MAX_PATH];
  EXPECT_EQ(PathCombineW(q, u"C:\\a\\b", u"..\\c"), q);
  EXPECT_EQ(std::u16string(q), u"C:\\a\\c");
  PathCombineW(q, u"C:\\a", u"D:\\x");
  EXPECT_EQ(std::u16string(q), u"D:\\x");
  // Combining, unlike appending, treats a leading backslash as the root and keeps only the drive
  // of the first path.
  PathCombineW(q, u"C:\\a\\b", u"\\root");
  EXPECT_EQ(std::u16string(q), u"C:\\root");
  wcscpy(q, u"C:\\dir\\name.old");
  PathRenameExtensionW(q, u".new");
  EXPECT_EQ(std::u16string(q), u"C:\\dir\\name.new");
  PathRemoveExtensionW(q);
  PathAddBackslashW(q);
  EXPECT_EQ(std::u16string(q), u"C:\\dir\\name\\");
  PathRemoveBackslashW(q);
  PathStripPathW(q);
  EXPECT_EQ(std::u16string(q), u"name");
  EXPECT_TRUE(PathIsRelativeW(u"a\\b"));
  EXPECT_FALSE(PathIsRelativeW(u"C:\\a"));
}

TEST(PathHelpers, SplitAndMake) {
  WCHAR drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
  // The four parts joined give the path again: the directory keeps both of its backslashes and the
  // extension its dot.
  EXPECT_EQ(_wsplitpath_s(u"C:\\Windows\\System32\\QXVDDPRC.QDT", drive, _MAX_DRIVE, dir, _MAX_DIR, fname,
                          _MAX_FNAME, ext, _MAX_EXT), 0);
  EXPECT_EQ(std::u16string(drive), u"C:");
  EXPECT_EQ(std::u16string(dir), u"\\Windows\\System32\\");
  EXPECT_EQ(std::u16string(fname), u"QXVDDPRC");
  EXPECT_EQ(std::u16string(ext), u".QDT");
  // A null buffer with size 0 skips that part. The name is split at the last dot, so "lib.x"
  // remains.
  EXPECT_EQ(_wsplitpath_s(u"/bin/lib.x.so", nullptr, 0, dir, _MAX_DIR, fname, _MAX_FNAME, nullptr, 0), 0);
  EXPECT_EQ(std::u16string(dir), u"/bin/");
  EXPECT_EQ(std::u16string(fname), u"lib.x");
  WCHAR tiny[4];
  // The name needs five elements with its terminator and has four; the call fails and leaves an
  // empty string, not a cut one.
  EXPECT_EQ(_wsplitpath_s(u"C:\\long\\name.txt", nullptr, 0, nullptr, 0, tiny, 4, nullptr, 0), ERANGE);
  EXPECT_EQ(tiny[0], 0);

  WCHAR out[MAX_PATH];
  // The missing colon, backslash and dot are added here; the next call already has its separators
  // and gets no second ones.
  EXPECT_EQ(_wmakepath_s(out, MAX_PATH, u"C", u"\\dir", u"file", u"txt"), 0);
  EXPECT_EQ(std::u16string(out), u"C:\\dir\\file.txt");
  EXPECT_EQ(_wmakepath_s(out, MAX_PATH, u"", u"/bin/", u"QXVUIRES", u".so"), 0);
  EXPECT_EQ(std::u16string(out), u"/bin/QXVUIRES.so");
  EXPECT_EQ(_wmakepath_s(out, 5, u"C:", u"\\dir", u"f", nullptr), ERANGE);
  EXPECT_EQ(out[0], 0);
}

TEST(PathHelpers, FullPathNames) {
  WCHAR buf[MAX_PATH];
  LPWSTR file = nullptr;
  // The result is the length without the terminator: "C:\a\c.txt" has 10 characters. The file
  // pointer points into buf, so it is valid only until buf is reused.
  EXPECT_EQ(GetFullPathNameW(u"C:\\a\\.\\b\\..\\c.txt", MAX_PATH, buf, &file), 10u);
  EXPECT_EQ(std::u16string(buf), u"C:\\a\\c.txt");
  EXPECT_EQ(std::u16string(file), u"c.txt");
  // The second ".." cannot climb above the root, so the path is "C:\x": four characters, and the
  // answer of 5 counts the terminator too.
  EXPECT_EQ(GetFullPathNameW(u"C:\\a\\..\\..\\x", 3, buf, nullptr), 5u);  // too small: size needed
  SetCurrentDirectoryW(u"C:\\");
  EXPECT_TRUE(SetCurrentDirectoryW(u"C:\\Windows"));
  EXPECT_GT(GetWindowsDirectoryW(buf, MAX_PATH), 0u);
  GetFullPathNameW(u"Temp\\f.ini", MAX_PATH, buf, nullptr);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\Temp\\f.ini");
  GetCurrentDirectoryW(MAX_PATH, buf);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows");
  // A path that starts with a backslash takes only the drive from the current directory.
  GetFullPathNameW(u"\\root.txt", MAX_PATH, buf, nullptr);
  EXPECT_EQ(std::u16string(buf), u"C:\\root.txt");
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\no\\such"));
  // The current directory is shared by the whole process, so it is moved off C:\Windows before
  // later tests run, to QXV_BIN_DIR or else to /tmp.
  SetCurrentDirectoryW(Utf8ToUtf16(getenv("QXV_BIN_DIR") ? getenv("QXV_BIN_DIR") : "/tmp").c_str());
}
