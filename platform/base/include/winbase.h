// The kernel32-shaped base functions. The family's implementation lives in platform/base/src.
#pragma once

#include "winerror.h"
#include "wintypes.h"

// Last error: per thread, as on Windows.
DWORD GetLastError();
void SetLastError(DWORD code);
