#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(SystemRoot, FollowsTheEnvironmentSetting) {
  std::string before = getenv("QXV_ROOT") ? getenv("QXV_ROOT") : "";
  setenv("QXV_ROOT", "/tmp/qxv-root-test-setting", 1);
  EXPECT_EQ(QxvRootDir(), "/tmp/qxv-root-test-setting");
  if (before.empty()) unsetenv("QXV_ROOT");
  else setenv("QXV_ROOT", before.c_str(), 1);
}
