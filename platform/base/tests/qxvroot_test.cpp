#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "windows.h"

TEST(SystemRoot, MapsDrivePathsUnderTheRoot) {
  std::string root = QxvRootDir();
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(QxvHostPath(u"C:\\Windows\\System32\\x.dll"), root + "/C/Windows/System32/x.dll");
  EXPECT_EQ(QxvHostPath(u"d:/data/file.txt"), root + "/D/data/file.txt");
  EXPECT_EQ(QxvHostPath(u"\\Windows\\temp"), root + "/C/Windows/temp");
  EXPECT_EQ(QxvHostPath(u"/tmp/host/file"), "/tmp/host/file");
  EXPECT_EQ(QxvHostPath(u"rel\\dir\\f.ini"), "rel/dir/f.ini");
  EXPECT_EQ(QxvWindowsPath(root + "/C/Windows/System32"), u"C:\\Windows\\System32");
  EXPECT_EQ(QxvWindowsPath("/tmp/elsewhere"), u"/tmp/elsewhere");
}

// A network folder is a folder of the root of its own, not a folder of drive C: files written
// there are read back through the same network path.
TEST(SystemRoot, MapsNetworkFoldersToAFolderOfTheirOwn) {
  namespace fs = std::filesystem;
  const std::string root = QxvRootDir();
  EXPECT_EQ(QxvHostPath(u"\\\\server\\share\\forms\\a.QFM"), root + "/UNC/server/share/forms/a.QFM");
  EXPECT_EQ(QxvHostPath(u"\\\\server"), root + "/UNC/server");
  EXPECT_NE(QxvHostPath(u"\\\\server\\share"), QxvHostPath(u"\\server\\share"));  // one backslash: drive C:
  EXPECT_EQ(QxvWindowsPath(root + "/UNC/server/share/forms"), u"\\\\server\\share\\forms");
  fs::create_directories(root + "/UNC/Server/Share");
  std::ofstream(root + "/UNC/Server/Share/Form.QFM") << "x";
  // Names are matched without regard to case, as on a drive.
  EXPECT_EQ(QxvHostPath(u"\\\\server\\SHARE\\form.qfm"), root + "/UNC/Server/Share/Form.QFM");
  HANDLE file = CreateFileW(u"\\\\server\\share\\form.qfm", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  fs::remove_all(root + "/UNC/Server");
}

TEST(SystemRoot, FollowsTheEnvironmentSetting) {
  std::string before = getenv("QXV_ROOT") ? getenv("QXV_ROOT") : "";
  setenv("QXV_ROOT", "/tmp/qxv-root-test-setting", 1);
  EXPECT_EQ(QxvRootDir(), "/tmp/qxv-root-test-setting");
  if (before.empty()) unsetenv("QXV_ROOT");
  else setenv("QXV_ROOT", before.c_str(), 1);
}

// Names under the root match existing files and folders without regard to case; what exists in
// no spelling stays as written, whichever component is missing.
TEST(SystemRoot, MatchesNamesWithoutRegardToCase) {
  namespace fs = std::filesystem;
  const std::string root = QxvRootDir();
  const std::string base = root + "/C/CaseWalk";
  fs::remove_all(base);
  fs::create_directories(base + "/Sub Folder/Deep");
  std::ofstream(base + "/Sub Folder/Deep/Data.QDT") << "x";
  std::ofstream(base + "/Top.ini") << "x";
  struct Case {
    const char16_t* windows;
    std::string host;      // QxvHostPath
    std::string folders;   // QxvHostFolderPath: the last name as written
  } cases[] = {
      {u"C:\\CaseWalk\\Sub Folder\\Deep\\Data.QDT", base + "/Sub Folder/Deep/Data.QDT", base + "/Sub Folder/Deep/Data.QDT"},
      {u"C:\\CaseWalk\\Sub Folder\\Deep\\data.qdt", base + "/Sub Folder/Deep/Data.QDT", base + "/Sub Folder/Deep/data.qdt"},
      {u"c:\\casewalk\\SUB FOLDER\\deep\\DATA.qdt", base + "/Sub Folder/Deep/Data.QDT", base + "/Sub Folder/Deep/DATA.qdt"},
      {u"C:\\CaseWalk\\Sub Folder\\Deep\\New.txt", base + "/Sub Folder/Deep/New.txt", base + "/Sub Folder/Deep/New.txt"},
      {u"C:\\casewalk\\sub folder\\New.txt", base + "/Sub Folder/New.txt", base + "/Sub Folder/New.txt"},
      {u"C:\\CaseWalk\\Missing\\deep\\data.qdt", base + "/Missing/deep/data.qdt", base + "/Missing/deep/data.qdt"},
      {u"C:\\CASEWALK\\top.INI", base + "/Top.ini", base + "/top.INI"},
      {u"C:\\CaseWalk\\sub folder\\deep\\", base + "/Sub Folder/Deep/", base + "/Sub Folder/deep/"},
      {u"\\casewalk\\Sub Folder\\..\\TOP.ini", base + "/Sub Folder/../Top.ini", base + "/Sub Folder/../TOP.ini"},
      {u"C:\\", root + "/C/", root + "/C/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QxvHostPath(c.windows), c.host) << Utf16ToUtf8(c.windows);
    EXPECT_EQ(QxvHostFolderPath(c.windows), c.folders) << Utf16ToUtf8(c.windows);
  }
  fs::remove_all(base);
}
