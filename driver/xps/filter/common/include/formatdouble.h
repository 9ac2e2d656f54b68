// The number format of every XPS coordinate, size and matrix element the framework writes.
#pragma once

#include <string>

// Six decimals ("0.500000"); a formatting failure throws CXDException.
std::u16string FormatDouble6(double value);
