// Whether a value is an open handle of the process (what the kernel-object table holds).
#pragma once

#include "wintypes.h"

// TRUE (flags 0) when `object` is an open handle of the process that CloseHandle can close.
BOOL GetHandleInformation(HANDLE object, LPDWORD flags);
