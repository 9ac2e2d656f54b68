/*
 * Turns a colour text into channel data, choosing the syntax by its prefix. Each branch checks its
 * numbers before it touches `out`, so a refused text leaves `out` as it was and sets only `error`.
 * Channels are appended in the order written, and only the context form sets the profile name.
 */
#include "colorvalue.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Appends to `out`, so callers pass an empty vector. An empty item, as in "1,,2", refuses the
// whole text.
bool ParseFloats(const std::string& text, std::vector<float>& out) {
  std::string item;
  std::istringstream s(text);
  while (std::getline(s, item, ',')) {
    char* end = nullptr;
    const char* begin = item.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    float v = std::strtof(begin, &end);
    if (end == begin) return false;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    // Anything but blanks after the number refuses it, as in "0.5x".
    if (*end) return false;
    out.push_back(v);
  }
  return !out.empty();
}

}  // namespace

bool ParseColorValue(const std::string& text, ParsedColor& out, std::string& error) {
  if (text.rfind("sc#", 0) == 0) {
    std::vector<float> v;
    if (!ParseFloats(text.substr(3), v) || (v.size() != 3 && v.size() != 4)) {
      error = "an scRGB value has three or four numbers: sc#A,R,G,B";
      return false;
    }
    out.value.Reset(ColorChannelData::kFloat);
    out.value.SetKind(ColorChannelData::kScRgb);
    for (float f : v) out.value.AppendFloat(f);
    return true;
  }
  if (text.rfind("#", 0) == 0) {
    std::string hex = text.substr(1);
    if ((hex.size() != 6 && hex.size() != 8) || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      error = "an sRGB value is #RRGGBB or #AARRGGBB";
      return false;
    }
    out.value.Reset(ColorChannelData::kByte);
    out.value.SetKind(ColorChannelData::kSrgb);
    // Two digits make a byte: #80FF0000 gives 128, 255, 0, 0.
    for (size_t i = 0; i < hex.size(); i += 2) out.value.AppendByte(BYTE(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return true;
  }
  const std::string prefix = "ContextColor ";
  if (text.rfind(prefix, 0) == 0) {
    std::string rest = text.substr(prefix.size());
    // The first blank ends the profile, so its name cannot contain one.
    size_t blank = rest.find(' ');
    std::vector<float> v;
    // Four to nine numbers: alpha and three to eight channels.
    if (blank == std::string::npos || !ParseFloats(rest.substr(blank + 1), v) || v.size() < 4 || v.size() > 9) {
      error = "a context colour is ContextColor PROFILE A,C1,C2,C3[,...C8]";
      return false;
    }
    out.profile = rest.substr(0, blank);
    out.value.Reset(ColorChannelData::kFloat);
    out.value.SetKind(ColorChannelData::kContext);
    for (float f : v) out.value.AppendFloat(f);
    return true;
  }
  error = "not a colour value: " + text;
  return false;
}
