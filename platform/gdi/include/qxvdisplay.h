// The display's colour depth as the layer reports it, for programs and tests that take the
// palette path of a 256-colour display.
#pragma once

#include "wingdi.h"

#ifdef __cplusplus
extern "C" {
#endif

// The colour depth the display reports (GetDeviceCaps of display and information DCs: BITSPIXEL,
// NUMCOLORS, SIZEPALETTE, RASTERCAPS' RC_PALETTE). The surfaces stay 32-bit whatever is set, so a
// caller's palette path runs and its pictures still read back exactly. 1, 4, 8, 16, 24 or 32;
// another value changes nothing. Answers the depth before the call.
int QxvSetDisplayBitsPerPixel(int bitsPerPixel);

#ifdef __cplusplus
}
#endif
