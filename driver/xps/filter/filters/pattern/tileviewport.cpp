/*
 * Shrinks a tile by parsing the comma-separated Viewport, picking one divisor for both sides and
 * writing x and y back as the text they came in. The target receives the input text first, so each
 * S_FALSE return leaves the Viewport as it was.
 */
#include "tileviewport.h"

#include <cstdlib>
#include <vector>

#include "formatdouble.h"
#include "xdexception.h"

namespace {

// The whole piece read as a decimal number (blanks around it allowed).
bool Number(const std::u16string& piece, double* value) {
  std::string narrow;
  for (char16_t c : piece) {
    if (c >= 0x80) return false;
    narrow += static_cast<char>(c);
  }
  const char* begin = narrow.c_str();
  char* end = nullptr;
  *value = std::strtod(begin, &end);
  if (end == begin) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  return *end == '\0';
}

}  // namespace

HRESULT RefineTileViewport(const std::u16string& viewport, std::u16string* refined) {
  if (!refined) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    *refined = viewport;
    std::vector<std::u16string> pieces;
    size_t start = 0;
    while (start <= viewport.size()) {
      size_t comma = viewport.find(u',', start);
      if (comma == std::u16string::npos) comma = viewport.size();
      if (comma > start) pieces.push_back(viewport.substr(start, comma - start));
      start = comma + 1;
    }
    double numbers[4];
    if (pieces.size() != 4) return S_FALSE;
    for (int i = 0; i < 4; ++i)
      if (!Number(pieces[i], &numbers[i])) return S_FALSE;
    double width = numbers[2], height = numbers[3];
    // Written as negations so that a NaN, which strtod accepts as text, is refused as well.
    if (!(width > 0.0) || !(height > 0.0)) return S_FALSE;
    double smaller = width < height ? width : height;
    // A side already under 0.001 grows: 0.0005 gives a divisor of 0.5 and a result of 0.001.
    double divisor = smaller / 8 > kSmallestTileSide ? 8.0 : smaller / kSmallestTileSide;
    *refined = pieces[0] + u"," + pieces[1] + u"," + FormatDouble6(width / divisor) + u"," + FormatDouble6(height / divisor);
    return S_OK;
  });
}
