// The GDI+ subset: start-up, graphics over a DC, fonts and families, string formats and string
// measuring with the family's design metrics (fractional widths, no hinting).
#include "gdi_internal.h"
#include "gdiplusflat.h"
#include "wstr.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include "qxvfontlibs.h"

#include <atomic>
#include <cmath>
#include <cstring>

// Implements a flat C interface that measures text from a font's unscaled design metrics instead
// of drawing it. Start-up raises a shared count, and the calls that build graphics, fonts or new
// string formats refuse to run while it is zero. A font starts from a device context and a
// LOGFONT, which the drawing layer realises into an open face and a pixel size. Measuring then
// turns font units into pixels with size / em and breaks lines itself. Objects are handed out as
// raw pointers that the caller returns through the matching delete call, while the font data
// behind them is held by shared references.
struct GpGraphics {
  HDC dc;
  REAL dpiX, dpiY;
  GpUnit unit = UnitDisplay;
};
// Copying this struct is cheap and shares the open face, so a family taken from a font stays
// usable after that font is deleted. The FreeType face inside `open` is used only under
// `open->lock`.
struct GpFontFamily {
  const qxvfonts::FaceInfo* face;
  std::shared_ptr<qxvfonts::OpenFace> open;
  qxvfonts::CatalogueRef catalogue;  // keeps `face` alive
};
struct GpFont {
  GpFontFamily family;
  REAL size;  // em size in world units (pixels of the DC the font came from)
  INT style;
};
// `typographic` is set only by the generic typographic constructor and carried along by cloning.
// Changing the flags later leaves it as it was, so it keeps deciding whether measuring adds side
// padding.
struct GpStringFormat {
  INT flags;
  bool typographic;
  LANGID language;
};

namespace {

// Counts start-ups, so nested users can each start and shut down, and the library stays usable
// until the count is back at zero.
std::atomic<int> gStarted{0};
std::atomic<ULONG_PTR> gNextToken{1};

bool Started() { return gStarted.load() > 0; }

struct FamilyMetrics {
  UINT16 em, ascent, descent, spacing;
};

// Takes the face lock itself, so a caller must not already hold it. The results are in font units.
FamilyMetrics MetricsOf(const GpFontFamily& f) {
  // The 800 and 200 survive only when the face has neither table; em and spacing are always
  // replaced below, giving a spacing of 1000 in that case.
  FamilyMetrics m{1000, 800, 200, 1200};
  std::lock_guard<std::mutex> g(f.open->lock);
  FT_Face ft = f.open->ft;
  auto* os2 = static_cast<TT_OS2*>(qxvfonts::FreeType().FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(qxvfonts::FreeType().FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
  m.em = UINT16(f.open->upem);
  // FreeType marks a missing OS/2 table with version 0xFFFF, so a non-null pointer alone does not
  // prove the values are usable.
  if (os2 && os2->version != 0xFFFF) {
    m.ascent = os2->usWinAscent;
    m.descent = os2->usWinDescent;
  } else if (hhea) {
    m.ascent = UINT16(hhea->Ascender);
    // The hhea descender is normally negative, being below the baseline, while this struct stores
    // a positive distance.
    m.descent = UINT16(-hhea->Descender);
  }
  int spacing = hhea ? hhea->Ascender - hhea->Descender + hhea->Line_Gap : 0;
  // Lines never sit closer than ascent plus descent. With hhea 1900, -500 and gap 0 the sum is
  // 2400, but a Windows ascent of 1950 and descent of 550 raise the spacing to 2500.
  m.spacing = UINT16(std::max(spacing, int(m.ascent) + int(m.descent)));
  return m;
}

// Shared by the three font creators. The output is cleared before the later checks, so a failure
// after that point leaves the caller with null.
GpStatus FontFromLogfont(HDC dc, const LOGFONTW& lf, GpFont** font) {
  if (!font) return InvalidParameter;
  *font = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  auto d = qxvgdi::GetDC(dc);
  if (!d) return InvalidParameter;
  qxvgdi::Realized r;
  if (!qxvgdi::Realize(*d, lf, r)) return FontFamilyNotFound;
  if (r.info->cff) return NotTrueTypeFont;
  auto* f = new (std::nothrow) GpFont{{r.info, r.face, r.catalogue}, REAL(r.ppem), 0};
  if (!f) return OutOfMemory;
  // The style records what the LOGFONT asked for, with weights from 600 up counted as bold; it
  // does not look at which face was found.
  f->style = (lf.lfWeight >= 600 ? FontStyleBold : 0) | (lf.lfItalic ? FontStyleItalic : 0) |
             (lf.lfUnderline ? FontStyleUnderline : 0) | (lf.lfStrikeOut ? FontStyleStrikeout : 0);
  *font = f;
  return Ok;
}

// Returns the unhinted advance in font units, taking the face lock for each character. A character
// the font lacks maps to glyph 0 and gets that glyph's advance; a failed query counts as zero
// width.
double AdvanceUnits(const GpFont& f, uint32_t ch) {
  std::lock_guard<std::mutex> g(f.family.open->lock);
  FT_Face ft = f.family.open->ft;
  FT_UInt gid = qxvfonts::FreeType().FT_Get_Char_Index(ft, ch);
  FT_Fixed adv = 0;
  if (qxvfonts::FreeType().FT_Get_Advance(ft, gid, FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
  return double(adv);
}

}  // namespace

extern "C" {

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion < 1 || input->GdiplusVersion > 2) return UnsupportedGdiplusVersion;
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) *output = {nullptr, nullptr};
  gStarted++;
  *token = gNextToken++;
  return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
  // Tokens are numbered from 1, so a zero token is ignored, and the count is not taken below zero
  // by an extra call.
  if (token && gStarted.load() > 0) gStarted--;
}

GpStatus GdipCreateFromHDC(HDC dc, GpGraphics** graphics) {
  if (!graphics) return InvalidParameter;
  *graphics = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  auto d = qxvgdi::GetDC(dc);
  if (!d) return OutOfMemory;  // what GDI+ answers for a bad DC
  *graphics = new GpGraphics{dc, REAL(d->logPixelsX), REAL(d->logPixelsY)};
  return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  delete graphics;
  return Ok;
}

GpStatus GdipGetDpiX(GpGraphics* graphics, REAL* dpi) {
  if (!graphics || !dpi) return InvalidParameter;
  *dpi = graphics->dpiX;
  return Ok;
}
GpStatus GdipGetDpiY(GpGraphics* graphics, REAL* dpi) {
  if (!graphics || !dpi) return InvalidParameter;
  *dpi = graphics->dpiY;
  return Ok;
}
GpStatus GdipGetPageUnit(GpGraphics* graphics, GpUnit* unit) {
  if (!graphics || !unit) return InvalidParameter;
  *unit = graphics->unit;
  return Ok;
}
GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit) {
  if (!graphics || unit < UnitDisplay || unit > UnitMillimeter) return InvalidParameter;
  graphics->unit = unit;
  return Ok;
}

GpStatus GdipStringFormatGetGenericTypographic(GpStringFormat** format) {
  if (!format) return InvalidParameter;
  if (!Started()) return GdiplusNotInitialized;
  *format = new GpStringFormat{StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip,
                               true, 0};
  return Ok;
}
GpStatus GdipStringFormatGetGenericDefault(GpStringFormat** format) {
  if (!format) return InvalidParameter;
  if (!Started()) return GdiplusNotInitialized;
  *format = new GpStringFormat{0, false, 0};
  return Ok;
}
GpStatus GdipCreateStringFormat(INT flags, LANGID language, GpStringFormat** format) {
  if (!format) return InvalidParameter;
  if (!Started()) return GdiplusNotInitialized;
  *format = new GpStringFormat{flags, false, language};
  return Ok;
}
GpStatus GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone) {
  if (!format || !clone) return InvalidParameter;
  *clone = new GpStringFormat(*format);
  return Ok;
}
GpStatus GdipDeleteStringFormat(GpStringFormat* format) {
  if (!format) return InvalidParameter;
  delete format;
  return Ok;
}
GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags) {
  if (!format || !flags) return InvalidParameter;
  *flags = format->flags;
  return Ok;
}
GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags) {
  if (!format) return InvalidParameter;
  format->flags = flags;
  return Ok;
}

GpStatus GdipCreateFontFromLogfontW(HDC dc, const LOGFONTW* logfont, GpFont** font) {
  if (!logfont) return InvalidParameter;
  return FontFromLogfont(dc, *logfont, font);
}

GpStatus GdipCreateFontFromLogfontA(HDC dc, const LOGFONTA* logfont, GpFont** font) {
  if (!logfont) return InvalidParameter;
  LOGFONTW lf{};
  // The ANSI and wide structures have the same layout up to the face name, so that part can be
  // copied as bytes.
  memcpy(&lf, logfont, offsetof(LOGFONTA, lfFaceName));
  // The cast through uint8_t stops sign extension: byte 0xE9 becomes U+00E9, not U+FFE9. The
  // zeroed structure supplies the terminator for a shorter name.
  for (int i = 0; i < LF_FACESIZE && logfont->lfFaceName[i]; i++) lf.lfFaceName[i] = WCHAR(uint8_t(logfont->lfFaceName[i]));
  return FontFromLogfont(dc, lf, font);
}

GpStatus GdipCreateFontFromDC(HDC dc, GpFont** font) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !d->s.font) return InvalidParameter;
  return FontFromLogfont(dc, d->s.font->lf, font);
}

GpStatus GdipDeleteFont(GpFont* font) {
  if (!font) return InvalidParameter;
  delete font;
  return Ok;
}

GpStatus GdipGetFontSize(GpFont* font, REAL* size) {
  if (!font || !size) return InvalidParameter;
  *size = font->size;
  return Ok;
}
GpStatus GdipGetFontUnit(GpFont* font, GpUnit* unit) {
  if (!font || !unit) return InvalidParameter;
  *unit = UnitWorld;
  return Ok;
}
GpStatus GdipGetFontStyle(GpFont* font, INT* style) {
  if (!font || !style) return InvalidParameter;
  *style = font->style;
  return Ok;
}
GpStatus GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, REAL* height) {
  if (!font || !height) return InvalidParameter;
  // The size is already in pixels, so `graphics` is not needed and may be null. Size 16 with
  // spacing 2400 and em 2048 gives 18.75.
  FamilyMetrics m = MetricsOf(font->family);
  *height = REAL(font->size * m.spacing / m.em);
  return Ok;
}
GpStatus GdipGetFamily(GpFont* font, GpFontFamily** family) {
  // The caller owns this copy and must delete it separately from the font.
  if (!font || !family) return InvalidParameter;
  *family = new GpFontFamily(font->family);
  return Ok;
}
GpStatus GdipDeleteFontFamily(GpFontFamily* family) {
  if (!family) return InvalidParameter;
  delete family;
  return Ok;
}
GpStatus GdipGetFamilyName(const GpFontFamily* family, WCHAR name[LF_FACESIZE], LANGID language) {
  if (!family || !name) return InvalidParameter;
  // Leaves room for the terminator: a longer name is cut to LF_FACESIZE - 1 units.
  size_t n = std::min<size_t>(LF_FACESIZE - 1, family->face->family.size());
  memcpy(name, family->face->family.data(), n * 2);
  name[n] = 0;
  return Ok;
}
GpStatus GdipGetEmHeight(const GpFontFamily* family, INT style, UINT16* emHeight) {
  if (!family || !emHeight) return InvalidParameter;
  *emHeight = MetricsOf(*family).em;
  return Ok;
}
GpStatus GdipGetCellAscent(const GpFontFamily* family, INT style, UINT16* ascent) {
  if (!family || !ascent) return InvalidParameter;
  *ascent = MetricsOf(*family).ascent;
  return Ok;
}
GpStatus GdipGetCellDescent(const GpFontFamily* family, INT style, UINT16* descent) {
  if (!family || !descent) return InvalidParameter;
  *descent = MetricsOf(*family).descent;
  return Ok;
}
GpStatus GdipGetLineSpacing(const GpFontFamily* family, INT style, UINT16* spacing) {
  if (!family || !spacing) return InvalidParameter;
  *spacing = MetricsOf(*family).spacing;
  return Ok;
}

// Walks the text once, keeping the pen position in `cur`, the width of the current run of spaces
// in `trailing`, and the last break opportunity in `breakBefore` and `breakAfter`. The box is as
// wide as the widest line and as tall as the line count times the line spacing.
GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                           const GpRectF* layoutRect, const GpStringFormat* format, GpRectF* boundingBox,
                           INT* codepointsFitted, INT* linesFilled) {
  if (!graphics || !string || !font || !layoutRect || !boundingBox) return InvalidParameter;
  if (length < 0) length = INT(wcslen(string));
  INT flags = format ? format->flags : 0;
  bool typographic = format && format->typographic;
  FamilyMetrics m = MetricsOf(font->family);
  // Pixels per font unit: size 16 over em 2048 turns an advance of 1024 into 8 pixels.
  double scale = font->size / m.em;
  double lineH = m.spacing * scale;
  double wrap = (flags & StringFormatFlagsNoWrap) ? 0 : layoutRect->Width;
  // Lines by hard breaks, then by word wrap inside the layout width when it has one.
  std::vector<double> widths;
  double cur = 0, trailing = 0, breakBefore = -1, breakAfter = -1;
  auto push = [&](double w) { widths.push_back(w < 0 ? 0 : w); };
  auto endLine = [&] {
    push((flags & StringFormatFlagsMeasureTrailingSpaces) ? cur : cur - trailing);
    cur = trailing = 0;
    breakBefore = breakAfter = -1;
  };
  std::vector<uint32_t> cps = qxvgdi::CodePoints(string, length);
  for (size_t i = 0; i < cps.size(); i++) {
    uint32_t c = cps[i];
    // Skipping the first half of a CR LF pair lets the LF end the line once; a lone CR still
    // breaks.
    if (c == u'\r' && i + 1 < cps.size() && cps[i + 1] == u'\n') continue;
    if (c == u'\n' || c == u'\r') {
      endLine();
      continue;
    }
    double a = AdvanceUnits(*font, c) * scale;
    // Spaces never cause a wrap, and a word with no space before it on its line is left whole even
    // if it is too wide. With letters 8 wide, spaces 4 and a limit of 40, "abc def" overflows at
    // "e" (36 + 8): the first line is 24 wide and "d" carries 8 over.
    if (wrap > 0 && c != u' ' && cur + a > wrap && breakAfter >= 0) {
      // The word that overflows moves to the next line; the spaces before it end this one.
      double word = cur - breakAfter;
      push((flags & StringFormatFlagsMeasureTrailingSpaces) ? breakAfter : breakBefore);
      cur = word;
      trailing = 0;
      breakBefore = breakAfter = -1;
    }
    if (c == u' ') {
      // Only the first space of a run sets the width without spaces, while `breakAfter` moves past
      // each one, so the next word starts after the whole run.
      if (trailing == 0) breakBefore = cur;
      trailing += a;
      breakAfter = cur + a;
    } else {
      trailing = 0;
    }
    cur += a;
  }
  // The last line is always closed here, so empty text counts as one line and a final line break
  // adds an empty one.
  endLine();
  double w = 0;
  for (double x : widths) w = std::max(w, x);
  if (!typographic) w += font->size / 3;  // the default format pads a sixth of the em on each side
  boundingBox->X = layoutRect->X;
  boundingBox->Y = layoutRect->Y;
  boundingBox->Width = REAL(w);
  boundingBox->Height = REAL(lineH * double(widths.size()));
  // Counted in UTF-16 units, as `length` is, so a surrogate pair counts as two.
  if (codepointsFitted) *codepointsFitted = length;
  if (linesFilled) *linesFilled = INT(widths.size());
  return Ok;
}

}  // extern "C"
