// The library answers for "mscms.dll": every Windows Color System name binds by name, the
// profile opening works through it and the names not offered fail cleanly.
#include <gtest/gtest.h>

#include "colorpeer.h"
#include "wcs.h"
#include "windows.h"

namespace {

TEST(Wcs, AllFourteenNamesBindFromTheSystemLibrary) {
  HMODULE m = LoadLibraryW(u"mscms.dll");
  ASSERT_NE(nullptr, m);
  // Besides the fourteen Wcs names, the list holds two names without that prefix, which must bind
  // from the same library.
  for (const char* name :
       {"WcsAssociateColorProfileWithDevice", "WcsDisassociateColorProfileFromDevice", "WcsEnumColorProfilesSize",
        "WcsGetDefaultColorProfileSize", "WcsGetDefaultColorProfile", "WcsSetDefaultColorProfile",
        "WcsSetDefaultRenderingIntent", "WcsGetUsePerUserProfiles", "WcsSetUsePerUserProfiles", "WcsTranslateColors",
        "WcsCheckColors", "WcsOpenColorProfileA", "WcsOpenColorProfileW", "WcsCreateIccProfile", "OpenColorProfileW",
        "TranslateBitmapBits"})
    EXPECT_NE(nullptr, GetProcAddress(m, name)) << name;

  // Taking the type from the header's declaration keeps the signature and calling convention right
  // for a call through the looked-up address.
  auto open = reinterpret_cast<decltype(&WcsOpenColorProfileW)>(GetProcAddress(m, "WcsOpenColorProfileW"));
  ASSERT_NE(nullptr, open);
  std::u16string name = u"sRGB Color Space Profile.icm";
  PROFILE p{PROFILE_FILENAME, name.data(), static_cast<DWORD>(name.size() * 2)};
  HPROFILE h = open(&p, nullptr, nullptr, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
  ASSERT_NE(nullptr, h);
  // The result is a handle of its own: closing it must succeed and leave h open, so that h can be
  // closed after it.
  HPROFILE icc = WcsCreateIccProfile(h, 0);
  EXPECT_NE(nullptr, icc);
  EXPECT_TRUE(CloseColorProfile(icc));
  EXPECT_TRUE(CloseColorProfile(h));

  std::string narrow = "xdCMYKPrinter.icc";
  // The narrow form has one byte per character, so the size is the plain length, without the
  // factor of 2 used above.
  PROFILE pa{PROFILE_FILENAME, narrow.data(), static_cast<DWORD>(narrow.size())};
  HPROFILE ha = WcsOpenColorProfileA(&pa, nullptr, nullptr, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
  ASSERT_NE(nullptr, ha);
  CloseColorProfile(ha);
  // Unloaded last, because open holds an address obtained from this module.
  FreeLibrary(m);
}

TEST(Wcs, NamesNotOfferedFailWithNotSupported) {
  BOOL use = TRUE;
  DWORD size = 0;
  // Cleared before each call, or the same error left by the call before could satisfy the check.
  SetLastError(0);
  EXPECT_FALSE(WcsSetDefaultRenderingIntent(WCS_PROFILE_MANAGEMENT_SCOPE_CURRENT_USER, INTENT_PERCEPTUAL));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
  SetLastError(0);
  EXPECT_FALSE(WcsGetUsePerUserProfiles(u"printer", 0, &use));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
  SetLastError(0);
  EXPECT_FALSE(WcsGetDefaultColorProfileSize(WCS_PROFILE_MANAGEMENT_SCOPE_SYSTEM_WIDE, nullptr, CPT_ICC, CPST_NONE, 0, &size));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
  SetLastError(0);
  // This function is offered, so passing something that is no profile must give the handle error
  // and not ERROR_NOT_SUPPORTED.
  EXPECT_EQ(nullptr, WcsCreateIccProfile(&size, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

}  // namespace
