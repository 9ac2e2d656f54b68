// Opening profiles by name, path and memory, and the colour folder with its system profiles.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "colorpeer.h"
#include "windows.h"

namespace {

std::string ColorFolder() { return QxvHostPath(u"C:\\Windows\\System32\\spool\\drivers\\color"); }

TEST(ColorFolder, SizeThenBufferAndTheFolderIsStocked) {
  // Starting without the folder means the files found further down were put there by the calls in
  // between.
  std::filesystem::remove_all(ColorFolder());
  DWORD size = 0;
  SetLastError(0);
  EXPECT_FALSE(GetColorDirectoryW(nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  std::u16string expected = u"C:\\Windows\\System32\\spool\\drivers\\color";
  // The size is in bytes and counts the terminator: the path has 39 characters, so (39 + 1) * 2 =
  // 80.
  ASSERT_EQ((expected.size() + 1) * 2, size);
  std::u16string buffer(size / 2, u'?');
  // Two bytes less is one character short, 78 here. The call must fail and write the needed 80
  // back into small.
  DWORD small = size - 2;
  EXPECT_FALSE(GetColorDirectoryW(nullptr, buffer.data(), &small));
  EXPECT_EQ(size, small);
  ASSERT_TRUE(GetColorDirectoryW(nullptr, buffer.data(), &size));
  EXPECT_EQ(expected, std::u16string(buffer.c_str()));
  for (const char* name : {"sRGB Color Space Profile.icm", "xdwscRGB.icc", "xdCMYKPrinter.icc"}) {
    std::filesystem::path p = std::filesystem::path(ColorFolder()) / name;
    ASSERT_TRUE(std::filesystem::exists(p)) << name;
    // Existence alone would also hold for an empty file, so LittleCMS has to parse each one.
    cmsHPROFILE check = cmsOpenProfileFromFile(p.c_str(), "r");
    EXPECT_NE(nullptr, check) << name << " is not a profile LittleCMS reads";
    if (check) cmsCloseProfile(check);
  }
}

TEST(ColorFolder, AProfileAlreadyThereIsKept) {
  DWORD size = 512;
  char16_t buffer[256];
  // copy_file does not create directories, so this call has to bring the folder into being first.
  ASSERT_TRUE(GetColorDirectoryW(nullptr, buffer, &size));
  // A user's own profile under a system name stays as it is.
  std::filesystem::path own = std::filesystem::path(ColorFolder()) / "xdCMYKPrinter.icc";
  std::filesystem::copy_file(LcmsProfile("lab"), own, std::filesystem::copy_options::overwrite_existing);
  auto before = std::filesystem::file_size(own);
  ASSERT_TRUE(GetColorDirectoryW(nullptr, buffer, &size));
  EXPECT_EQ(before, std::filesystem::file_size(own));
  // With the file gone, the same call must put it back. The folder is therefore checked on each
  // call, not once per process.
  std::filesystem::remove(own);
  ASSERT_TRUE(GetColorDirectoryW(nullptr, buffer, &size));
  EXPECT_TRUE(std::filesystem::exists(own));
}

TEST(OpenColorProfile, ByBareNameByPathAndFromMemory) {
  ProfileHolder byName, byPath, byMemory;
  byName.h = OpenByName(u"xdcmykprinter.ICC");  // names match without regard to case
  EXPECT_NE(nullptr, byName.h);
  byPath.h = OpenByPath(LcmsProfile("srgb"));
  EXPECT_NE(nullptr, byPath.h);

  std::ifstream f(LcmsProfile("gray"), std::ios::binary);
  // Held on the heap so the test can end the buffer's life while the profile stays open. It is
  // overwritten before the delete because freed memory may keep its old bytes and hide a late
  // read.
  auto* bytes = new std::vector<char>(std::istreambuf_iterator<char>(f), {});
  PROFILE mem{PROFILE_MEMBUFFER, bytes->data(), static_cast<DWORD>(bytes->size())};
  byMemory.h = OpenColorProfileW(&mem, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(nullptr, byMemory.h);
  // The caller frees its buffer right after the open: the profile must not need it.
  std::fill(bytes->begin(), bytes->end(), '\xEE');
  delete bytes;
  ProfileHolder srgb;
  srgb.h = OpenByPath(LcmsProfile("srgb"));
  // Building and using a transform makes the library work with the profile's data after the
  // caller's buffer has gone.
  HPROFILE chain[2] = {byMemory.h, srgb.h};
  DWORD intent = INTENT_RELATIVE_COLORIMETRIC;
  HTRANSFORM t = CreateMultiProfileTransform(chain, 2, &intent, 1, BEST_MODE, 0);
  ASSERT_NE(nullptr, t);
  COLOR in{}, out{};
  // Full grey is white, which is full red, green and blue in sRGB, so red must come out close to
  // 65535.
  in.gray.gray = 65535;
  ASSERT_TRUE(TranslateColors(t, &in, 1, COLOR_GRAY, &out, COLOR_RGB));
  EXPECT_GT(out.rgb.red, 65000);
  EXPECT_TRUE(DeleteColorTransform(t));
}

TEST(OpenColorProfile, Failures) {
  // One open that must fail, with the last error it has to leave; what labels the assertion
  // output.
  struct Case {
    const char* what;
    std::function<HPROFILE()> open;
    DWORD error;
  };
  std::string garbage = QxvRootDir() + "/garbage.icc";
  std::ofstream(garbage) << "this is no ICC profile, only some text that is long enough to be read";
  // 64 bytes are fewer than the 128 of an ICC header, so they cannot hold a profile.
  std::vector<char> shortBytes(64, 'x');
  const Case cases[] = {
      {"missing bare name", [] { return OpenByName(u"no such profile.icc"); }, ERROR_PROFILE_NOT_FOUND},
      {"missing path", [] { return OpenByPath("/nonexistent/folder/p.icc"); }, ERROR_PROFILE_NOT_FOUND},
      {"text file", [&] { return OpenByPath(garbage); }, ERROR_INVALID_PROFILE},
      {"bytes that are no profile",
       [&] {
         PROFILE p{PROFILE_MEMBUFFER, shortBytes.data(), 64};
         return OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
       },
       ERROR_INVALID_PROFILE},
      {"unknown type",
       [&] {
         // The same bytes as in the case above, but under a type that does not exist: the error
         // must name the parameter and not the profile.
         PROFILE p{7, shortBytes.data(), 64};
         return OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
       },
       ERROR_INVALID_PARAMETER},
      {"null", [] { return OpenColorProfileW(nullptr, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING); },
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared so that an error left by the previous case cannot satisfy the check.
    SetLastError(0);
    HPROFILE h = c.open();
    EXPECT_EQ(nullptr, h) << c.what;
    EXPECT_EQ(c.error, GetLastError()) << c.what;
  }
  SetLastError(0);
  // The address of a local variable is not a handle the library gave out, so closing it must be
  // refused.
  int notAProfile = 0;
  EXPECT_FALSE(CloseColorProfile(&notAProfile));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

}  // namespace
