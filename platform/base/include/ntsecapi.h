// The system's random source (RtlGenRandom, the kernel's generator).
#pragma once

#include "wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills the buffer from the kernel's random generator; FALSE when it cannot.
BOOL RtlGenRandom(PVOID buffer, ULONG length);

#ifdef __cplusplus
}
#endif
