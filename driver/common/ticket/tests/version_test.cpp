/*
 * Reads the product version from a resource library's file and checks the answers for a short
 * buffer, a module without version data and a null path.
 */
#include <gtest/gtest.h>

#include <string>

#include "hostinfo.h"
#include "windows.h"
#include "winmodule.h"

TEST(HostInfo, ProductVersionOfTheLastTranslation) {
  HMODULE lib = LoadLibraryW(u"QXVUIRES.DLL");
  ASSERT_NE(lib, nullptr);
  WCHAR path[MAX_PATH] = {};
  // The path comes from the loaded module, so the version is read from the very file that
  // LoadLibraryW found.
  ASSERT_GT(GetModuleFileNameW(lib, path, MAX_PATH), 0u);
  WCHAR version[64] = u"untouched";
  ASSERT_EQ(GetFileProductVersion(path, version, 64), S_OK);
  EXPECT_EQ(std::u16string(version), u"1.2.6.0-ja");  // the second translation overwrites the first

  WCHAR small[4] = u"abc";
  EXPECT_EQ(GetFileProductVersion(path, small, 4), S_OK);  // nothing fits: buffer untouched
  EXPECT_EQ(std::u16string(small), u"abc");

  EXPECT_EQ(GetFileProductVersion(u"QXVLIBWS.DLL", version, 64), E_FAIL);  // no version resource
  EXPECT_EQ(GetFileProductVersion(nullptr, version, 64), E_FAIL);
  FreeLibrary(lib);
}
