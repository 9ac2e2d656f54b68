// The kernel32-shaped base functions. The family's implementation lives in platform/base/src.
#pragma once

#include "winerror.h"
#include "wintypes.h"

#include "winmem.h"
#include "objbase_mem.h"
#include "winsync.h"
#include "wintime.h"
#include "winfile.h"
#include "winenv.h"
#include "winmodule.h"
#include "winnls.h"
#include "winversion.h"
#include "winprofile.h"
#include "winprocess.h"

#ifdef __cplusplus
extern "C" {
#endif

// Last error: per thread, as on Windows.
DWORD GetLastError(void);
void SetLastError(DWORD code);

#ifdef __cplusplus
}
#endif
