// Narrow <-> wide conversion with the ANSI code page, for the formatter. Internal.
#pragma once

#include <string>

namespace qxv {
std::u16string AnsiToWide(const char* text, size_t length);
std::string WideToAnsi(const char16_t* text, size_t length);
}  // namespace qxv
