// Shortening the captions of check boxes and buttons that do not fit their windows (pages
// hosted on My Tab get narrower copies of their controls).
#include <string>

#include "mytabservices.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

constexpr int kCaptionChars = 48;

int Measure(const std::u16string& text, int (*measure)(LPCWSTR, int, void*), void* data) {
  std::u16string shown;
  for (char16_t c : text)
    if (c != u'&') shown += c;
  return measure(shown.c_str(), static_cast<int>(shown.size()), data);
}

struct ControlFont {
  HDC dc;
};

int MeasureWithDc(LPCWSTR text, int length, void* data) {
  SIZE size{};
  GetTextExtentPoint32W(static_cast<ControlFont*>(data)->dc, text, length, &size);
  return size.cx;
}

}  // namespace

BOOL FitCaptionText(LPWSTR text, int capacity, int width, int (*measure)(LPCWSTR text, int length, void* data),
                    void* data) {
  if (!text || capacity <= 0 || !measure) return FALSE;
  int length = 0;
  while (length < capacity && text[length]) ++length;
  const std::u16string caption(text, static_cast<size_t>(length));
  if (Measure(caption, measure, data) <= width) return FALSE;
  // An accelerator suffix "(&x)" at the end, perhaps followed by three full stops, stays.
  std::u16string head = caption, suffix;
  if (head.size() >= 3 && head.compare(head.size() - 3, 3, u"...") == 0) head.erase(head.size() - 3);
  const size_t n = head.size();
  if (n >= 4 && head[n - 4] == u'(' && head[n - 3] == u'&' && head[n - 1] == u')') {
    suffix = head.substr(n - 4);
    head.erase(n - 4);
  } else {
    head = caption;
  }
  std::u16string fitted;
  // One character less each round; when none is left to drop, the full stops and the suffix
  // are all the caption keeps, fitting or not.
  do {
    if (!head.empty()) head.pop_back();
    fitted = head + u"..." + suffix;
  } while (!head.empty() && Measure(fitted, measure, data) > width);
  if (fitted.size() >= static_cast<size_t>(capacity)) fitted.erase(static_cast<size_t>(capacity) - 1);
  if (fitted == caption) return FALSE;
  for (size_t i = 0; i < fitted.size(); ++i) text[i] = fitted[i];
  text[fitted.size()] = 0;
  return TRUE;
}

void FitControlCaptions(HWND window, const int* ids) {
  if (!window || !ids) return;
  for (; *ids; ++ids) {
    HWND control = GetDlgItem(window, *ids);
    if (!control) continue;
    RECT rect{};
    GetWindowRect(control, &rect);
    int width = (rect.right - rect.left) - (rect.bottom - rect.top);  // room for the glyph
    if (*ids == 3051) width -= 3;
    WCHAR caption[kCaptionChars + 1] = {};
    GetWindowTextW(control, caption, kCaptionChars + 1);
    ControlFont font{GetDC(control)};
    HGDIOBJ old = SelectObject(font.dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    const BOOL changed = FitCaptionText(caption, kCaptionChars + 1, width, MeasureWithDc, &font);
    SelectObject(font.dc, old);
    ReleaseDC(control, font.dc);
    if (changed) SetWindowTextW(control, caption);
  }
}
