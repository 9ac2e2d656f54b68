// The printed size of a shaped text: horizontal text measured with GDI+ on the font's context,
// vertical text from the font's vertical advances; both corrected for overhanging glyphs and for
// simulated bold (0.02 em) and italic (the slant of 20 degrees over the ascent).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fontembedder.h"
#include "gdiplusflat.h"

namespace {

constexpr double kItalicAngle = 0.3490658503988659;  // 20 degrees in radians
constexpr double kBoldShare = 0.02;

// GDI+ objects freed at scope end.
struct GdiplusObjects {
  GpGraphics* graphics = nullptr;
  GpStringFormat* generic = nullptr;  // the generic format handed out, cloned before use
  GpStringFormat* format = nullptr;
  GpFont* font = nullptr;
  GpFontFamily* family = nullptr;
  // Runs on early returns too. A step that failed or was not reached leaves its pointer null,
  // hence the tests.
  ~GdiplusObjects() {
    if (family) GdipDeleteFontFamily(family);
    if (font) GdipDeleteFont(font);
    if (format) GdipDeleteStringFormat(format);
    if (generic) GdipDeleteStringFormat(generic);
    if (graphics) GdipDeleteGraphics(graphics);
  }
};

}  // namespace

// Zeroes both results before measuring and sends the text down one of two paths. The style
// argument is the wanted look, while m_style is the one the font is created with; where they
// differ, bold or italic is simulated by adding to the size. The check that count is not 0 is what
// allows AdjustHorizontal to read glyphs[count - 1].
HRESULT CFontEmbedder::MeasureGlyphs(const WCHAR* text, const WORD* glyphs, UINT count, int size, bool vertical,
                                     int style, bool includeDescent, TextExtent* extent, TextExtent* offset) {
  if (!extent || !offset) return E_POINTER;
  if (!text || !*text) return E_INVALIDARG;
  if (!glyphs || count == 0) return E_INVALIDARG;
  *extent = TextExtent{};
  *offset = TextExtent{};
  if (vertical) return MeasureVertical(glyphs, count, size, style, extent, offset);
  return MeasureHorizontal(text, glyphs, count, size, style, includeDescent, extent, offset);
}

HRESULT CFontEmbedder::MeasureHorizontal(const WCHAR* text, const WORD* glyphs, UINT count, int size, int style,
                                         bool includeDescent, TextExtent* extent, TextExtent* offset) {
  // Replaces the font selected in m_dc and leaves the new one there, so later calls on this object
  // see this size. It uses m_style, since the simulated part is added afterwards.
  HRESULT hr = CreateGdiFont(m_face.c_str(), m_style, size);
  if (FAILED(hr)) return hr;
  GdiplusObjects g;
  LOGFONTA lf{};
  INT flags = 0;
  INT length = 0;
  while (text[length]) ++length;
  GpRectF layout{0, 0, 0, 0}, box{};
  // The chain stops at the first failure. Without font fallback the text is measured in this face
  // alone, and trailing spaces count towards the width.
  bool ok = GdipCreateFromHDC(m_dc, &g.graphics) == Ok && GdipStringFormatGetGenericTypographic(&g.generic) == Ok &&
            GdipCloneStringFormat(g.generic, &g.format) == Ok && GdipGetStringFormatFlags(g.format, &flags) == Ok &&
            GdipSetStringFormatFlags(g.format, (flags & ~(StringFormatFlagsLineLimit | StringFormatFlagsNoClip)) |
                                                   StringFormatFlagsNoFontFallback |
                                                   StringFormatFlagsMeasureTrailingSpaces) == Ok;
  if (ok) {
    ok = m_font ? GetObjectA(m_font, sizeof(lf), &lf) != 0 && GdipCreateFontFromLogfontA(m_dc, &lf, &g.font) == Ok
                : GdipCreateFontFromDC(m_dc, &g.font) == Ok;
  }
  ok = ok && GdipMeasureString(g.graphics, text, length, g.font, &layout, g.format, &box, nullptr, nullptr) == Ok;
  TEXTMETRICW tm{};
  ok = ok && GetTextMetricsW(m_dc, &tm);
  if (!ok) return LastErrorResult();
  const double dpiX = GetDeviceCaps(m_dc, LOGPIXELSX), dpiY = GetDeviceCaps(m_dc, LOGPIXELSY);
  // Device pixels to units of 1/96 inch: at 192 dpi a box 100 pixels wide gives 50.
  extent->across = (includeDescent ? box.Height : box.Height - tm.tmDescent) * 96.0 / dpiY;
  extent->along = box.Width * 96.0 / dpiX;
  return AdjustHorizontal(glyphs, count, style, extent, offset);
}

// The simulation sizes: s = 0.02 em, and the slant of the ascent along x and along y.
HRESULT CFontEmbedder::SimulationSize(double* s, double* slantX, double* slantY) {
  GdiplusObjects g;
  REAL em = 0;
  UINT16 ascent = 0, height = 0;
  // The last test keeps the division by height below from dividing by zero.
  bool ok = GdipCreateFontFromDC(m_dc, &g.font) == Ok && GdipGetFontSize(g.font, &em) == Ok &&
            GdipGetFamily(g.font, &g.family) == Ok &&
            GdipGetCellAscent(g.family, FontStyleRegular, &ascent) == Ok &&
            GdipGetEmHeight(g.family, FontStyleRegular, &height) == Ok && height != 0;
  if (!ok) return LastErrorResult();
  *s = kBoldShare * em;
  // Scales the ascent from design units to the font size: ascent 1800 of an em height of 2000 at
  // em 20 gives 18.
  const double rise = double(ascent) * em / height;
  *slantY = std::tan(kItalicAngle) * rise * 96.0 / GetDeviceCaps(m_dc, LOGPIXELSY);
  *slantX = std::tan(kItalicAngle) * rise * 96.0 / GetDeviceCaps(m_dc, LOGPIXELSX);
  return S_OK;
}

HRESULT CFontEmbedder::AdjustHorizontal(const WORD* glyphs, UINT count, int style, TextExtent* extent,
                                        TextExtent* offset) {
  *offset = TextExtent{};
  const double dpiX = GetDeviceCaps(m_dc, LOGPIXELSX);
  // No simulation is needed, so only real overhangs of the first and last glyph are added.
  if (style == m_style) {
    ABC first{}, last{};
    if (!GetCharABCWidthsI(m_dc, 0, 1, &glyphs[0], &first) || !GetCharABCWidthsI(m_dc, 0, 1, &glyphs[count - 1], &last))
      return LastErrorResult();
    // A negative abcA means the first glyph starts left of the origin. At 96 dpi an abcA of -3
    // moves the text by 3 and widens the extent by 3; a negative abcC of the last glyph only
    // widens it.
    if (first.abcA < 0) {
      offset->along = -first.abcA * 96.0 / dpiX;
      extent->along += offset->along;
    }
    if (last.abcC < 0) extent->along += -last.abcC * 96.0 / dpiX;
    return S_OK;
  }
  // Unlike MeasureVertical, which leaves the size as it is, this path refuses a differing style
  // outside 1 to 3.
  if (style < 1 || style > 3) return E_FAIL;
  double s = 0, slantX = 0, slantY = 0;
  HRESULT hr = SimulationSize(&s, &slantX, &slantY);
  if (FAILED(hr)) return hr;
  if (style & kStyleBold) {
    // Each glyph grows by s along the line, but the line grows by s just once across it: ten
    // glyphs with s = 0.4 add 4 along and 0.4 across.
    extent->across += s;
    extent->along += s * count;
  }
  if (style & kStyleItalic) extent->along += slantY;
  return S_OK;
}

// The length along the line comes from the font file's vertical advances and the width from the
// widest glyph. The font must be selected first, because GetFontFile and the width calls read it
// from m_dc.
HRESULT CFontEmbedder::MeasureVertical(const WORD* glyphs, UINT count, int size, int style, TextExtent* extent,
                                       TextExtent* offset) {
  HRESULT hr = CreateGdiFont(m_face.c_str(), m_style, size);
  if (FAILED(hr)) return hr;
  BYTE* file = nullptr;
  ULONG fileSize = 0;
  hr = GetFontFile(&file, &fileSize);
  if (FAILED(hr)) return hr;
  double along = 0;
  bool ok = VerticalAdvance(file, fileSize, glyphs, count, size, &along);
  free(file);
  if (!ok) return E_FAIL;
  extent->along = along;

  // Across: the widest glyph, overhangs included.
  ABC widest{};
  long best = 0;
  for (UINT i = 0; i < count; ++i) {
    ABC abc{};
    if (!GetCharABCWidthsI(m_dc, 0, 1, &glyphs[i], &abc)) return LastErrorResult();
    // Adding abcC and subtracting its negative part leaves max(abcC, 0), so this is the sum used
    // for extent->across below. A negative abcA or abcC adds nothing: with A = -2, B = 10 and C =
    // 3 the width is 13.
    long w = long(abc.abcC) + long(abc.abcB) + std::max(abc.abcA, 0) - std::min(abc.abcC, 0);
    // The first glyph is taken whatever its width, so widest is set even if no width exceeds 0.
    if (i == 0 || w > best) {
      best = w;
      widest = abc;
    }
  }
  const double dpiY = GetDeviceCaps(m_dc, LOGPIXELSY);
  extent->across = (double(widest.abcB) + std::max(widest.abcA, 0) + std::max(widest.abcC, 0)) * 96.0 / dpiY;

  *offset = TextExtent{};
  if (style == m_style) {
    // Half the difference of the two overhangs, taken from the widest glyph: A = -4 and C = -2
    // give d = 2, a shift of 1 at 96 dpi.
    double d = std::max(-widest.abcA, 0) - std::max(-widest.abcC, 0);
    offset->across += d * 0.5 * 96.0 / dpiY;
    return S_OK;
  }
  if (style < 1 || style > 3) return S_OK;
  double s = 0, slantX = 0, slantY = 0;
  hr = SimulationSize(&s, &slantX, &slantY);
  if (FAILED(hr)) return hr;
  if (style & kStyleBold) {
    extent->across += s;
    extent->along += s * count;
    offset->along += s / 2;
  }
  if (style & kStyleItalic) {
    extent->along += slantX;
    offset->along += slantX / 2;
  }
  return S_OK;
}
