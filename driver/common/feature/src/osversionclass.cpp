/*
 * Sorts the reported Windows NT version into classes: 4.x is 0, 5.0 to 5.2 are 1 to 3, anything
 * higher is 4, failure is -1.
 */
#include "osversionclass.h"

#include "winversion.h"

int GetOSVersionClass() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(&v) || v.dwPlatformId != VER_PLATFORM_WIN32_NT) return -1;
  if (v.dwMajorVersion >= 6) return 4;
  if (v.dwMajorVersion == 5) return v.dwMinorVersion >= 3 ? 4 : static_cast<int>(v.dwMinorVersion) + 1;
  if (v.dwMajorVersion == 4) return 0;
  return -1;
}
