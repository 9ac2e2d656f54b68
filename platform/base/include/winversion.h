// The operating-system version answers. The setting QXV_OSVERSION is
// "major.minor.build[.servicepack][:server]", default "6.1.7601.1" (a workstation with
// "Service Pack 1"); QxvSetOsVersion overrides it for tests (null = back to the setting).
#pragma once

#include "wintypes.h"

typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;

typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;

#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x01
#define VER_NT_DOMAIN_CONTROLLER 0x02
#define VER_NT_SERVER 0x03

#ifdef __cplusplus
extern "C" {
#endif

// dwOSVersionInfoSize must be the size of one of the two records.
BOOL GetVersionExW(LPOSVERSIONINFOW info);
DWORD GetVersion(void);
void QxvSetOsVersion(const OSVERSIONINFOEXW* version);

#ifdef __cplusplus
}
#endif
