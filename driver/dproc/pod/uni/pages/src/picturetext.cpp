// Caption texts of the page picture.
#include "picturetext.h"

#include <string>

#include "wingdi.h"

// Writes a / b as a decimal without floating point. The remainder is used directly as the digits
// after the point, so b has to be a power of ten. 105 over 100 gives whole 1 and remainder 5,
// padded to 05, hence 1.05; 150 over 100 loses its trailing zero and gives 1.5. With b below 2
// there is no fraction.
void FormatRatioAsDecimal(LONG a, LONG b, LPWSTR destination, int size) {
  if (!destination || size <= 0) return;
  std::u16string text;
  const bool negative = b >= 1 ? (a < 0) : false;
  const long long whole = b >= 1 ? static_cast<long long>(a) / b : a;
  // Division drops the sign when the whole part is 0, so -5 over 10 needs it added here to read
  // -0.5.
  if (negative && whole == 0) text += u'-';
  for (const char c : std::to_string(whole)) text += static_cast<char16_t>(c);
  if (b >= 2) {
    long long fraction = static_cast<long long>(a) % b;
    if (fraction < 0) fraction = -fraction;
    int digits = 0;
    for (long long power = 1; power < b; power *= 10) ++digits;
    std::string padded = std::to_string(fraction);
    padded.insert(0, static_cast<size_t>(digits) > padded.size() ? digits - padded.size() : 0, '0');
    while (!padded.empty() && padded.back() == '0') padded.pop_back();
    if (!padded.empty()) {
      text += u'.';
      for (const char c : padded) text += static_cast<char16_t>(c);
    }
  }
  // Text too long for the buffer is cut, leaving room for the terminator.
  const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  for (size_t i = 0; i < n; ++i) destination[i] = text[i];
  destination[n] = 0;
}

// Shortens the text in place and appends the full stops even if it would have fitted, so the
// caller decides whether shortening is needed. length is the buffer's capacity with the
// terminator; below 4 nothing is changed.
void FitTextWithEllipsisBy(int (*measure)(LPCWSTR text, int length, void* data), void* data, LPWSTR text, int length,
                           int width, int available) {
  if (!text || length < 4) return;
  int n = 0;
  while (n < length && text[n]) ++n;
  const int dots = measure(u"...", 3, data);
  const int room = available - dots;
  // The estimate divides by the text's average character width: nothing to divide by, or no
  // room, leaves the full stops alone.
  int keep = 0;
  if (n > 0 && width > 0 && room > 0) {
    // The average is kept in hundredths: 10 characters 75 wide give 750, and a room of 40 gives
    // 4000 / 750 = 5. The loop below then drops characters until the measured width fits, but
    // never adds any.
    const long long average = static_cast<long long>(width) * 100 / n;
    keep = average > 0 ? static_cast<int>(static_cast<long long>(room) * 100 / average) : 0;
    if (keep > n) keep = n;
    while (keep > 0 && measure(text, keep, data) > room) --keep;
  }
  // Three full stops and the terminator need four places: a buffer of 10 keeps at most 6
  // characters.
  if (keep > length - 4) keep = length - 4;
  if (keep < 0) keep = 0;
  text[keep] = u'.';
  text[keep + 1] = u'.';
  text[keep + 2] = u'.';
  text[keep + 3] = 0;
}

namespace {
int MeasureInDc(LPCWSTR text, int length, void* data) {
  SIZE size{};
  GetTextExtentPoint32W(static_cast<HDC>(data), text, length, &size);
  return size.cx;
}
}  // namespace

void FitTextWithEllipsis(HDC dc, LPWSTR text, int length, int width, int available) {
  FitTextWithEllipsisBy(MeasureInDc, dc, text, length, width, available);
}
