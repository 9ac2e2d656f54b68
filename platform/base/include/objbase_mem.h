// The task allocator of COM: blocks passed between components (strings, arrays) whose receiver
// frees them with CoTaskMemFree.
#pragma once

#include "wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

LPVOID CoTaskMemAlloc(SIZE_T bytes);
LPVOID CoTaskMemRealloc(LPVOID mem, SIZE_T bytes);  // null mem allocates; 0 bytes frees and answers null
void CoTaskMemFree(LPVOID mem);                     // null is ignored

#ifdef __cplusplus
}
#endif
