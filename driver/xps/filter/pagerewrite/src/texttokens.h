// Attribute texts cut into tokens: colour values and part references are read a token at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline bool IsBlankChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The tokens between separators; runs of separators count as one, so no token is empty.
template <class IsSeparator>
std::vector<std::u16string> SplitTokens(std::u16string_view text, IsSeparator isSeparator) {
  std::vector<std::u16string> out;
  std::u16string current;
  for (char16_t c : text) {
    if (isSeparator(c)) {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}
