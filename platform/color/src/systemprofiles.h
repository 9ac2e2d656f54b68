// The three profiles every colour folder holds: made at build time beside the library and put
// into the colour folder of the system root whenever it lacks them.
#pragma once

namespace qxvcolor {

inline constexpr const char* kSrgbProfileName = "sRGB Color Space Profile.icm";
// scRGB values reach the profile as words encoding (v + 2) x 0.25; its curves decode that back
// to linear light over the sRGB primaries.
inline constexpr const char* kScrgbProfileName = "xdwscRGB.icc";
inline constexpr const char* kCmykPrinterProfileName = "xdCMYKPrinter.icc";

inline constexpr const char* kSystemProfileNames[] = {kSrgbProfileName, kScrgbProfileName,
                                                      kCmykPrinterProfileName};

}  // namespace qxvcolor
