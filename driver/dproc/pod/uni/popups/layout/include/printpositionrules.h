// The print position's rules, without windows: the value its radios give and the picture of a
// value.
#pragma once

#include <cstdint>

#include "windows.h"

// The value of the first checked radio (top edge, centre, back edge); FALSE when none is checked.
BOOL PrintPositionFromRadios(BOOL top, BOOL centre, BOOL back, uint8_t* value);
// The picture pair of a stored value; FALSE for a value without one.
BOOL GetPrintPositionPicture(uint8_t value, int* image, int* mask);
