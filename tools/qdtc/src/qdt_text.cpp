/*
 * Converts text between UTF-8, UTF-16 and code page 1252, and renders narrow or wide strings as
 * quoted literals in UTF-8. The decoder is strict and gives nullopt on malformed input, while the
 * UTF-16 encoder puts U+FFFD in place of an unpaired surrogate and so has no failure result. Both
 * quoting functions share one backslash rule and one UTF-8 encoder, and no state is kept between
 * calls.
 */
#include "qdt_text.h"

#include <cstdio>

namespace qdt {

namespace {
// Code points of bytes 0x80..0x9F; 0 where the code page defines nothing.
const char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Expects a code point up to 0x10FFFF and does not test for surrogates, so callers filter them
// first. 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

std::optional<std::u16string> Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      return std::nullopt;
    }
    // A sequence cut off by the end of the text stops here, before the loop reads text[i + k].
    if (i + extra >= text.size() && extra > 0) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      uint8_t d = static_cast<uint8_t>(text[i + k]);
      if ((d & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, values past the Unicode range and encoded surrogates. C0 80 decodes
    // to 0 with one extra byte, which is below kMin[1] = 0x80.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return std::nullopt;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and whose low ten bits give 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += extra + 1;
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::optional<uint8_t> UnicodeToCp1252(char32_t cp) {
  // Code points 0x80..0x9F are left out because the code page puts other characters at those
  // bytes; they end in nullopt.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[i] != 0 && kHigh1252[i] == cp) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

// Gives 0 for the five undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D. Byte 0 also gives 0, so a
// caller must look at the byte to tell them apart.
char32_t Cp1252ToUnicode(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHigh1252[byte - 0x80];
  return byte;
}

namespace {
// A backslash is written doubled only where it would otherwise start an escape.
bool NeedsDoubling(char next, bool atEnd) {
  // At the end of the text a single backslash would escape the closing quote. In a\b it stays
  // single.
  return atEnd || next == '"' || next == '\\' || next == 'x' || next == 'u';
}
}  // namespace

std::string QuoteNarrow(const std::string& bytes) {
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      bool atEnd = i + 1 == bytes.size();
      out += NeedsDoubling(atEnd ? 0 : bytes[i + 1], atEnd) ? "\\\\" : "\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c >= 0xA0 || (c >= 0x80 && Cp1252ToUnicode(c) != 0)) {
      AppendUtf8(out, Cp1252ToUnicode(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string QuoteWide(const std::u16string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (u == u'"') {
      out += "\\\"";
    } else if (u == u'\\') {
      bool atEnd = i + 1 == text.size();
      // A non-ASCII unit becomes 0 because the cast would cut it: U+0122 would turn into 0x22, a
      // quote.
      char next = atEnd ? 0 : (text[i + 1] < 0x80 ? static_cast<char>(text[i + 1]) : 0);
      out += NeedsDoubling(next, atEnd) ? "\\\\" : "\\";
    } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] < 0xE000) {
      out += Utf16ToUtf8(text.substr(i, 2));
      ++i;
    } else if (u < 0x20 || u == 0x7F || (u >= 0xD800 && u < 0xE000) || u == 0xFEFF) {
      // UTF-8 cannot carry a lone surrogate, so its value is kept as an escape instead of becoming
      // U+FFFD.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", u);
      out += buf;
    } else {
      AppendUtf8(out, u);
    }
  }
  return out + "\"";
}

}  // namespace qdt
