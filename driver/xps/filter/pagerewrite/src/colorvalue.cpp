/*
 * Reads the text of a colour attribute into a typed value, lets the caller test or change it, and
 * prints it back. ClassifyColorValue decides the form from the first characters or the keyword,
 * and CreateColorValue makes an empty object of the matching class; the caller must still call
 * Parse before the tests or Format mean anything. Classification checks little more than the
 * prefix and the number of tokens, so Parse can still refuse a text that was classified. The two
 * profile-based classes share ReadContextText, which keeps keyword and profile as one string so
 * that Format can put them back in front of the numbers.
 */
#include "colorvalue.h"

#include <charconv>
#include <new>

#include "texttokens.h"
#include "winformat.h"
#include "xdexception.h"

namespace {

// The final blank belongs to the match: a keyword followed by a tab, or by nothing, is not found.
// Texts are compared with it in lower case.
constexpr std::u16string_view kContextKeyword = u"contextcolor ";

// Folds ASCII letters only, so the result does not depend on the locale.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string Lowered(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = Lower(c);
  return out;
}

bool IsBlank(char16_t c) { return IsBlankChar(c); }

// Tokens between blanks and the given separators.
std::vector<std::u16string> Tokens(std::u16string_view text, std::u16string_view separators) {
  return SplitTokens(text, [&](char16_t c) { return IsBlank(c) || separators.find(c) != std::u16string_view::npos; });
}

// Returns a view into the caller's characters, which must outlive it.
std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A base-16 number at the front of the text: leading blanks and a sign accepted, stops at the
// first character that is no hexadecimal digit; no digit at all gives 0.
LONG HexNumber(std::u16string_view text) {
  // CSrgbColor::Parse passes slices of two characters, so the result is at most 255 (FF). A slice
  // such as "G1" gives 0 and "1G" gives 1, without any error.
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  // The index moves past either sign; only a minus is remembered.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  LONG value = 0;
  for (; i < text.size(); ++i) {
    char16_t c = Lower(text[i]);
    int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return negative ? -value : value;
}

// A decimal number at the front of the text, read as far as it can continue a number: leading
// blanks and a sign accepted; nothing readable gives 0.0.
double DecimalNumber(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  // from_chars reads char, not char16_t. Copying stops at the first character outside ASCII, which
  // cannot continue a number.
  std::string narrow;
  for (; i < text.size() && text[i] < 0x80; ++i) narrow += static_cast<char>(text[i]);
  const char* begin = narrow.c_str();
  bool negative = false;
  // from_chars accepts no leading plus, so both signs are taken off here and the minus is applied
  // at the end.
  if (*begin == '+' || *begin == '-') negative = *begin++ == '-';
  // Without this test "+-5" would be read as -5, since from_chars takes a minus itself.
  if (*begin == '+' || *begin == '-') return 0.0;  // a second sign: nothing readable
  double value = 0.0;
  auto [end, ec] = std::from_chars(begin, narrow.c_str() + narrow.size(), value, std::chars_format::general);
  if (end == begin) return 0.0;
  // A number outside the range of double, such as 1e999, counts as 0.0.
  if (ec != std::errc()) value = 0.0;
  return negative ? -value : value;
}

std::u16string Printed(const WCHAR* format, double value) {
  // The largest double has 309 digits before the point; with a sign, the point, two decimals and
  // the one character in front used by the callers that makes 314, so 400 is enough. Failure is
  // thrown, so calls belong inside XDBoundary, as in both Format methods that use it.
  WCHAR buffer[400];
  if (_snwprintf(buffer, 400, format, value) < 0) ThrowXD(E_FAIL);
  return buffer;
}

// The keyword and profile tokens of a ContextColor text, and the numbers after them.
HRESULT ReadContextText(const std::u16string& text, std::u16string* profile, std::vector<std::u16string>* numbers) {
  if (text.empty()) return E_INVALIDARG;
  // The keyword may stand anywhere in the text, in any case.
  if (Lowered(Trimmed(text)).find(kContextKeyword) == std::u16string::npos) return E_FAIL;
  // The original text is split, not the lowered copy, so the profile name keeps its case.
  // "ContextColor /p.icc 1,0.1,0.2,0.3,0.4" gives the profile "ContextColor /p.icc" and five
  // numbers.
  std::vector<std::u16string> tokens = Tokens(text, u",");
  if (tokens.size() < 2) return E_FAIL;
  *profile = tokens[0] + u" " + tokens[1];
  // May leave the list empty and still succeed; each caller checks the count itself.
  numbers->assign(tokens.begin() + 2, tokens.end());
  return S_OK;
}

}  // namespace

// --- classification -----------------------------------------------------------------------

HRESULT ClassifyColorValue(LPCWSTR text, ColorValueKind* kind) {
  if (!text || !kind) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    std::u16string copy(text);
    // Three characters or fewer are an error, not NotAColor: "Red" fails, while "Blue" goes on and
    // is classified as NotAColor.
    if (copy.size() <= 3) return E_INVALIDARG;
    // Only the first character counts here: "#12345" is Srgb, and its wrong length is found by
    // Parse.
    if (Lower(copy[0]) == u'#') {
      *kind = Srgb;
      return S_OK;
    }
    std::u16string lowered = Lowered(copy);
    if (lowered.compare(0, 3, u"sc#") == 0) {
      *kind = ScRgb;
      return S_OK;
    }
    if (lowered.find(kContextKeyword) == std::u16string::npos) {
      *kind = NotAColor;
      return S_OK;
    }
    std::vector<std::u16string> tokens = Tokens(lowered, u",");
    // Keyword, profile and at least one number are needed; fewer is an error, not NotAColor.
    if (tokens.size() < 3) return E_FAIL;
    size_t numbers = tokens.size() - 2;  // alpha and the channels
    // Five numbers are alpha and four channels. The other counts from 4 to 9 mean 3 or 5 to 8
    // channels, the same limits that CContextNColor::Parse keeps.
    if (numbers == 5) *kind = ContextCmyk;
    else if (numbers >= 4 && numbers <= 9) *kind = ContextN;
    else *kind = NotAColor;
    return S_OK;
  });
}

// Hands a new, unparsed object to the caller, who owns it. On failure the output is null, provided
// the output pointer itself was given.
HRESULT CreateColorValue(LPCWSTR text, CColorValue** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!text) return E_POINTER;
  if (!*text) return E_INVALIDARG;
  ColorValueKind kind = NotAColor;
  HRESULT hr = ClassifyColorValue(text, &kind);
  if (FAILED(hr)) return hr;
  CColorValue* made = nullptr;
  switch (kind) {
    case Srgb: made = new (std::nothrow) CSrgbColor(); break;
    case ScRgb: made = new (std::nothrow) CScRgbColor(); break;
    case ContextCmyk: made = new (std::nothrow) CContextCmykColor(); break;
    case ContextN: made = new (std::nothrow) CContextNColor(); break;
    // Text that is no colour returns success with a null object, so a caller must test the pointer
    // as well as the result.
    default: return hr;
  }
  if (!made) return E_OUTOFMEMORY;
  *object = made;
  return hr;
}

// --- sRGB ---------------------------------------------------------------------------------

bool CSrgbColor::IsWhite() const { return red == 255 && green == 255 && blue == 255; }
bool CSrgbColor::IsTransparent() const { return alpha == 0; }
// Alpha is left alone, so a half-transparent colour becomes a half-transparent black.
void CSrgbColor::SetBlack() { red = green = blue = 0; }

HRESULT CSrgbColor::Parse(const std::u16string& text) {
  if (text.empty()) return E_INVALIDARG;
  // Seven characters are "#RRGGBB" and nine are "#AARRGGBB"; the short forms with one digit per
  // channel are refused.
  if (text.size() != 7 && text.size() != 9) return E_FAIL;
  std::u16string_view t(text);
  if (text.size() == 7) {
    // Without alpha digits the colour is opaque.
    alpha = 255;
    red = HexNumber(t.substr(1, 2));
    green = HexNumber(t.substr(3, 2));
    blue = HexNumber(t.substr(5, 2));
  } else {
    // "#80FF0000" gives alpha 128, red 255, green 0 and blue 0.
    alpha = HexNumber(t.substr(1, 2));
    red = HexNumber(t.substr(3, 2));
    green = HexNumber(t.substr(5, 2));
    blue = HexNumber(t.substr(7, 2));
  }
  return S_OK;
}

HRESULT CSrgbColor::Format(std::u16string* text) const {
  if (!text) return E_POINTER;
  WCHAR buffer[64];
  // Alpha is printed even when the text read had none: "#FF0000" comes back as "#FFFF0000".
  if (_snwprintf(buffer, 64, u"#%02X%02X%02X%02X", static_cast<int>(alpha), static_cast<int>(red), static_cast<int>(green),
                 static_cast<int>(blue)) < 0)
    return E_FAIL;
  return XDBoundary([&] {
    *text = buffer;
    return S_OK;
  });
}

// --- scRGB --------------------------------------------------------------------------------

bool CScRgbColor::IsWhite() const { return red == 1.0 && green == 1.0 && blue == 1.0; }
bool CScRgbColor::IsTransparent() const { return alpha == 0.0; }
void CScRgbColor::SetBlack() { red = green = blue = 0.0; }

HRESULT CScRgbColor::Parse(const std::u16string& text) {
  if (text.empty()) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    // With "#" as a separator, "sc#1,0.5,0,0" becomes "sc", "1", "0.5", "0", "0"; the loop starts
    // at 1 to pass over the prefix.
    std::vector<std::u16string> tokens = Tokens(text, u",#");
    double numbers[4];
    size_t count = 0;
    for (size_t i = 1; i < tokens.size(); ++i) {
      if (count == 4) return E_FAIL;  // a fifth number
      numbers[count++] = DecimalNumber(tokens[i]);
    }
    if (count == 3) {
      // Three numbers carry no alpha, so the colour is opaque. The members are set only once the
      // count is known, so a refused text leaves them unchanged.
      alpha = 1.0;
      red = numbers[0];
      green = numbers[1];
      blue = numbers[2];
    } else if (count == 4) {
      alpha = numbers[0];
      red = numbers[1];
      green = numbers[2];
      blue = numbers[3];
    } else {
      return E_FAIL;
    }
    return S_OK;
  });
}

HRESULT CScRgbColor::Format(std::u16string* text) const {
  if (!text) return E_POINTER;
  WCHAR buffer[1600];
  // Two decimals are kept, so 0.456 is written as 0.46. Four numbers are written even when three
  // were read. At most 313 characters each, with the prefix and commas, fit in 1600.
  if (_snwprintf(buffer, 1600, u"sc#%0.2f,%0.2f,%0.2f,%0.2f", alpha, red, green, blue) < 0) return E_FAIL;
  return XDBoundary([&] {
    *text = buffer;
    return S_OK;
  });
}

// --- ContextColor with four channels ------------------------------------------------------

bool CContextCmykColor::IsWhite() const { return cyan == 0.0 && magenta == 0.0 && yellow == 0.0 && black == 0.0; }
bool CContextCmykColor::IsTransparent() const { return alpha == 0.0; }
// The channels are amounts of ink: no ink at all is white, and black is the black channel alone at
// full strength.
void CContextCmykColor::SetBlack() {
  cyan = magenta = yellow = 0.0;
  black = 1.0;
}

HRESULT CContextCmykColor::Parse(const std::u16string& text) {
  return XDBoundary([&]() -> HRESULT {
    std::u16string readProfile;
    std::vector<std::u16string> numbers;
    HRESULT hr = ReadContextText(text, &readProfile, &numbers);
    if (FAILED(hr)) return hr;
    profile = std::move(readProfile);
    // With fewer than five numbers the earlier alpha and channels stay, although the profile is
    // already replaced and the result is success. Numbers after the fifth are ignored.
    if (numbers.size() >= 5) {
      alpha = DecimalNumber(numbers[0]);
      cyan = DecimalNumber(numbers[1]);
      magenta = DecimalNumber(numbers[2]);
      yellow = DecimalNumber(numbers[3]);
      black = DecimalNumber(numbers[4]);
    }
    return S_OK;
  });
}

HRESULT CContextCmykColor::Format(std::u16string* text) const {
  if (!text) return E_POINTER;
  return XDBoundary([&] {
    std::u16string out = profile;
    // A blank separates the profile from alpha and commas separate the rest, as in "ContextColor
    // /p.icc 1.00,0.10,0.20,0.30,0.40", which ReadContextText splits the same way again.
    out += Printed(u" %0.2f", alpha);
    for (double v : {cyan, magenta, yellow, black}) out += Printed(u",%0.2f", v);
    *text = std::move(out);
    return S_OK;
  });
}

// --- ContextColor with N channels ---------------------------------------------------------

bool CContextNColor::IsWhite() const {
  // An empty channel list, as Parse leaves for an unusable count, also passes as white.
  for (double v : channels)
    if (v != 0.0) return false;
  return true;
}
bool CContextNColor::IsTransparent() const { return alpha == 0.0; }
void CContextNColor::SetBlack() {
  for (double& v : channels) v = 0.0;
}

HRESULT CContextNColor::Parse(const std::u16string& text) {
  return XDBoundary([&]() -> HRESULT {
    std::u16string readProfile;
    std::vector<std::u16string> numbers;
    HRESULT hr = ReadContextText(text, &readProfile, &numbers);
    if (FAILED(hr)) return hr;
    // Values are collected in locals and moved to the members at the end, so an exception on the
    // way leaves the object as it was.
    double readAlpha = 0.0;
    std::vector<double> read;
    for (size_t i = 0; i < numbers.size(); ++i) {
      if (i == 0) {
        readAlpha = DecimalNumber(numbers[0]);
        continue;
      }
      read.push_back(DecimalNumber(numbers[i]));
      // A ninth channel is enough to know that the count is too high.
      if (read.size() > 8) break;
    }
    // A channel count outside 3 to 8 is not an error: the profile is kept, and alpha 0 with no
    // channels makes the value transparent.
    if (read.size() < 3 || read.size() > 8) {
      readAlpha = 0.0;
      read.clear();
    }
    profile = std::move(readProfile);
    alpha = readAlpha;
    channels = std::move(read);
    return S_OK;
  });
}

HRESULT CContextNColor::Format(std::u16string* text) const {
  if (!text) return E_POINTER;
  return XDBoundary([&] {
    std::u16string out = profile;
    out += Printed(u" %0.2f", alpha);
    for (double v : channels) out += Printed(u",%0.2f", v);
    *text = std::move(out);
    return S_OK;
  });
}
