// Fixed value sizes of the derived keywords (values computed in code, without a place in the
// private block).
#pragma once

#include "windows.h"

// The keyword's fixed size in bytes, or -1 for a derived keyword without one.
LONG DerivedKeywordSize(const char* keyword);
