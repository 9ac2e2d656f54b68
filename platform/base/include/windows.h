// Umbrella header of the base family: what <windows.h> gives the system's code of the kernel.
// Other families (registry, user, gdi, ...) have headers of their own.
#pragma once

#include "winbase.h"
#include "winerror.h"
#include "wintypes.h"
#include "wstr.h"
#include "qxvroot.h"
#include "shlwapi.h"
#include "winformat.h"
#include "winarith.h"
