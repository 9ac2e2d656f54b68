// Text conversions of the data-file tools: UTF-8 sources, UTF-16 wide strings, code-page 1252
// narrow strings, and the quoting used in the readable source form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qdt {

// UTF-8 to UTF-16; nullopt for malformed UTF-8.
std::optional<std::u16string> Utf8ToUtf16(const std::string& text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD (the quoting below escapes them).
std::string Utf16ToUtf8(const std::u16string& text);

// Code page 1252: the byte of a code point, or nullopt when the code page has none.
std::optional<uint8_t> UnicodeToCp1252(char32_t cp);
// The code point of a byte; 0 for the five bytes the code page leaves undefined.
char32_t Cp1252ToUnicode(uint8_t byte);

// Source quoting. Inside quotes: \" and \\ are escapes, \xHH gives one byte (narrow texts),
// \uXXXX one UTF-16 unit (wide texts); any other backslash stays as it is, so the data's own
// two-character sequence backslash-n is written as it stands.
std::string QuoteNarrow(const std::string& bytes);
std::string QuoteWide(const std::u16string& text);

}  // namespace qdt
