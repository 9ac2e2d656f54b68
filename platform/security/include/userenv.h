// The environment of the user a token stands for. For the process's own user it is the
// process environment. For another user only what the system knows of that user is expanded:
// USERPROFILE (the user's home folder) and USERNAME; that user's session variables (TMP, TEMP
// and the rest) are unknown here and stay as written, as Windows leaves unknown variables.
#pragma once

#include "winsecurity.h"

#ifdef __cplusplus
extern "C" {
#endif

// Answers TRUE when the expansion fits into size characters (with its NUL). A null token is the
// process's own user.
BOOL ExpandEnvironmentStringsForUserW(HANDLE hToken, LPCWSTR lpSrc, LPWSTR lpDest, DWORD dwSize);

#ifdef __cplusplus
}
#endif
