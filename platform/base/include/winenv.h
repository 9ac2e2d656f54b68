// The environment, user and computer names. Variable names are matched without regard to case.
// Windows variables the host does not set answer their usual values under the system root:
// SystemRoot and windir (C:\Windows), SystemDrive (C:), ProgramFiles, ProgramData and
// ALLUSERSPROFILE, USERPROFILE (C:\Users\<user>), APPDATA, LOCALAPPDATA, TEMP and TMP
// (<LOCALAPPDATA>\Temp), USERNAME, COMPUTERNAME and OS (Windows_NT).
// The user name is QXV_USERNAME, else the host login name; the computer name is
// QXV_COMPUTERNAME, else the host name cut at its first dot, in capitals.
#pragma once

#include "wintypes.h"

#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

#ifdef __cplusplus
extern "C" {
#endif

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);  // a null value removes the variable
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

#ifdef __cplusplus
}
#endif
