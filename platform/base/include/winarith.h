// Kernel helpers for integer scaling and for keeping function pointers encoded in memory.
#pragma once

#include "wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// number x numerator / denominator with a 64-bit intermediate, rounded half away from zero;
// -1 when the denominator is 0 or the result does not fit in 32 bits.
int MulDiv(int number, int numerator, int denominator);

// A pointer mixed with a secret of the process (made once, at random), and back again.
PVOID EncodePointer(PVOID pointer);
PVOID DecodePointer(PVOID encoded);

#ifdef __cplusplus
}
#endif
