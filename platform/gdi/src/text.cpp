// Text output and measuring: TextOutW, ExtTextOutW, DrawTextW and the extent, metric and
// character-width queries of the selected font.
#include "gdi_internal.h"
#include "qxvtextcapture.h"

#include "wstr.h"

#include <cairo-ft.h>
#include FT_TRUETYPE_TABLES_H

#include "qxvfontlibs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qxvgdi {

namespace {

// Turns text or glyph indices into a run of glyphs with device-pixel advances, then measures that
// run or paints it through a cairo mask. The drawing and extent calls realize the selected font
// first and share the same layout step, so measured and drawn widths agree; results go back to the
// caller in logical units. DrawTextW sits on top: it strips prefixes, breaks and shortens lines by
// measuring them, and sends each line through ExtTextOutW. ExtTextOutW also feeds a per-thread
// capture list while one is open.
struct Run {
  std::vector<unsigned> glyphs;
  std::vector<int> advances;  // device pixels
  int width = 0;
};

// Advances come from dx when the caller gives it, otherwise from the font plus the DC's extra
// character spacing. With pdy the array holds x,y pairs, so the x value of unit u is at 2 * u.
Run MakeRun(const DC& dc, const Realized& r, const WCHAR* text, int count, bool glyphIndices, const INT* dx, bool pdy) {
  Run run;
  if (glyphIndices) {
    for (int i = 0; i < count; i++) run.glyphs.push_back(text[i]);
  } else {
    // A character outside the basic plane takes two UTF-16 units but gives one glyph. units holds
    // the index at which each code point starts.
    std::vector<int> units;
    std::vector<uint32_t> cps = CodePoints(text, count, &units);
    for (uint32_t c : cps) run.glyphs.push_back(GlyphOf(r, c));
    if (dx) {
      for (size_t i = 0; i < cps.size(); i++) {
        int next = i + 1 < units.size() ? units[i + 1] : count;
        double sum = 0;
        // The dx entries of all units of one code point are added up before rounding. A surrogate
        // pair with 10 and 0 gives one advance of 10 logical units, which is 5 pixels when
        // xToLogical is 2.
        for (int u = units[i]; u < next; u++) sum += dx[pdy ? 2 * u : u];
        run.advances.push_back(int(std::lround(sum / r.xToLogical)));
      }
    }
  }
  // Glyph indices are not decoded, so here one dx entry belongs to one glyph.
  if (glyphIndices && dx)
    for (int i = 0; i < count; i++) run.advances.push_back(int(std::lround(dx[pdy ? 2 * i : i] / r.xToLogical)));
  // Advances are still empty only without dx or without glyphs, so charExtra is never added on top
  // of the caller's own spacing.
  if (run.advances.empty()) {
    int extra = int(std::lround(dc.s.charExtra / r.xToLogical));
    for (unsigned g : run.glyphs) run.advances.push_back(GlyphAdvance(r, g) + extra);
  }
  // The width is the sum of the rounded advances, the same numbers DrawRun steps by, so the last
  // glyph ends where the width says.
  for (int a : run.advances) run.width += a;
  return run;
}

// Fills a four-cornered shape rather than a rectangle because the background of rotated text is
// tilted. The corners must be given in order around the outline.
void FillQuad(DC& dc, const double (&xs)[4], const double (&ys)[4], COLORREF color) {
  Bitmap* b = dc.Surface();
  Mask m(b->width, b->height);
  Cairo().move_to(m.cr, xs[0], ys[0]);
  for (int i = 1; i < 4; i++) Cairo().line_to(m.cr, xs[i], ys[i]);
  Cairo().close_path(m.cr);
  Cairo().fill(m.cr);
  Compose(dc, m, color, nullptr, R2_COPYPEN, false);
}

// Clears the mask outside clip, whose right and bottom edges are exclusive. An empty rectangle
// therefore clears the whole mask.
void ClipMask(Mask& m, const RECT& clip) {
  // Cairo must finish pending drawing before the bytes are touched directly, and must be told
  // afterwards that they changed.
  Cairo().surface_flush(m.surface);
  for (int y = 0; y < m.height; y++) {
    uint8_t* row = m.Row(y);
    for (int x = 0; x < m.width; x++)
      if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) row[x] = 0;
  }
  Cairo().surface_mark_dirty(m.surface);
}

// Draws a run whose reference point is (rx, ry) in device coordinates.
void DrawRun(DC& dc, const Realized& r, const Run& run, double rx, double ry, UINT align, bool opaqueBack,
             const RECT* clip) {
  Bitmap* b = dc.Surface();
  if (!b) return;
  // Device y grows downwards, so a counter-clockwise angle needs the negated sine. At 90 degrees u
  // is (0, -1), text running up the surface, and v is (1, 0), so descenders point right.
  double ux = std::cos(r.angle), uy = -std::sin(r.angle);  // along the baseline
  double vx = -uy, vy = ux;                                // across, downwards
  double sx = rx, sy = ry;
  // TA_CENTER includes the TA_RIGHT bit, so it has to be compared as a whole and tested first.
  // With a width of 100, no rotation and a reference x of 200, centred text starts at 150 and
  // right-aligned text at 100.
  if ((align & TA_CENTER) == TA_CENTER) sx -= ux * run.width / 2, sy -= uy * run.width / 2;
  else if (align & TA_RIGHT) sx -= ux * run.width, sy -= uy * run.width;
  double bx = sx, by = sy;
  // TA_BASELINE likewise contains the TA_BOTTOM bit. For baseline alignment the reference point is
  // used as it is; otherwise it moves along v, up by the descent or down by the ascent, to reach
  // the baseline.
  if ((align & TA_BASELINE) == TA_BASELINE) {
  } else if (align & TA_BOTTOM) {
    bx -= vx * r.descent, by -= vy * r.descent;
  } else {
    bx += vx * r.ascent, by += vy * r.ascent;
  }
  // The background goes down before the glyphs are composed, or it would cover them. It spans
  // ascent to descent over the full run width.
  if (opaqueBack) {
    double xs[4] = {bx - vx * r.ascent, bx - vx * r.ascent + ux * run.width, bx + vx * r.descent + ux * run.width,
                    bx + vx * r.descent};
    double ys[4] = {by - vy * r.ascent, by - vy * r.ascent + uy * run.width, by + vy * r.descent + uy * run.width,
                    by + vy * r.descent};
    FillQuad(dc, xs, ys, dc.s.bkColor);
  }
  Mask m(b->width, b->height);
  Cairo().set_font_face(m.cr, CairoFace(r));
  cairo_matrix_t fm;
  // Scaling comes first and rotation second, so hscale stretches glyphs along their own baseline
  // and not along the device x axis.
  Cairo().matrix_init_scale(&fm, r.ppem * r.hscale, r.ppem);
  cairo_matrix_t rot;
  Cairo().matrix_init_rotate(&rot, -r.angle);
  Cairo().matrix_multiply(&fm, &fm, &rot);
  Cairo().set_font_matrix(m.cr, &fm);
  cairo_font_options_t* opt = Cairo().font_options_create();
  Cairo().font_options_set_antialias(opt, r.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  // Hinting is off for outlines and metrics, and each glyph gets an explicit position built from
  // the run's advances.
  Cairo().font_options_set_hint_style(opt, CAIRO_HINT_STYLE_NONE);
  Cairo().font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
  Cairo().set_font_options(m.cr, opt);
  Cairo().font_options_destroy(opt);
  std::vector<cairo_glyph_t> gl;
  double pos = 0;
  for (size_t i = 0; i < run.glyphs.size(); i++) {
    gl.push_back({run.glyphs[i], bx + ux * pos, by + uy * pos});
    pos += run.advances[i];
  }
  Cairo().show_glyphs(m.cr, gl.data(), int(gl.size()));
  // Adds a bar parallel to the baseline to the same mask as the glyphs. offset is measured
  // downwards from the baseline, and the bar is at least one pixel thick so that small fonts keep
  // a visible line.
  auto line = [&](double offset, double thickness) {
    double t = std::max(1.0, std::round(thickness));
    double ax = bx + vx * offset, ay = by + vy * offset;
    Cairo().move_to(m.cr, ax, ay);
    Cairo().line_to(m.cr, ax + ux * run.width, ay + uy * run.width);
    Cairo().line_to(m.cr, ax + ux * run.width + vx * t, ay + uy * run.width + vy * t);
    Cairo().line_to(m.cr, ax + vx * t, ay + vy * t);
    Cairo().close_path(m.cr);
    Cairo().fill(m.cr);
  };
  if (r.underline || r.strikeOut) {
    // The FreeType face is used under its lock while its metrics and tables are read.
    std::lock_guard<std::mutex> g(r.face->lock);
    double s = r.ppem / r.face->upem;
    FT_Face f = r.face->ft;
    // Font units count upwards from the baseline while line() counts downwards, hence the negated
    // positions.
    if (r.underline) line(-f->underline_position * s, f->underline_thickness * s);
    if (r.strikeOut) {
      auto* os2 = static_cast<TT_OS2*>(qxvfonts::FreeType().FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
      // Fonts without an OS/2 table get a bar a quarter em above the baseline and a twentieth of
      // an em thick: 512 and 102.4 units for an em of 2048.
      double pos2 = os2 ? os2->yStrikeoutPosition : r.face->upem / 4.0;
      double size = os2 ? os2->yStrikeoutSize : r.face->upem / 20.0;
      line(-pos2 * s, size * s);
    }
  }
  // Clipping has to wait until glyphs and bars are all in the mask, and must come before Compose
  // puts them on the surface.
  if (clip) ClipMask(m, *clip);
  Compose(dc, m, dc.s.textColor, nullptr, R2_COPYPEN, r.antialias);
}

// A mapping may flip an axis, so the mapped corners are sorted again. If top maps to 48 and bottom
// to 0, the result has top 0 and bottom 48.
RECT DeviceRectOf(const DC& d, const RECT& r) {
  POINT a = ToDevice(d, r.left, r.top), c = ToDevice(d, r.right, r.bottom);
  return {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

int Logical(double v, double f) { return int(std::lround(v * f)); }

// Width in logical units. A failed measurement leaves sz untouched and counts as 0.
int LineWidth(HDC dc, const std::u16string& s) {
  SIZE sz{0, 0};
  if (!s.empty()) GetTextExtentPoint32W(dc, s.data(), int(s.size()), &sz);
  return sz.cx;
}

// Removes '&' prefixes; '&&' stays as one '&'. Returns the index of the underlined character.
int StripPrefix(std::u16string& s) {
  std::u16string out;
  int underline = -1;
  for (size_t i = 0; i < s.size(); i++) {
    // The character after '&' is copied and skipped in one step, so "a&&b&c" becomes "a&bc" with
    // underline index 3. If several prefixes occur the last one wins, and a single '&' at the very
    // end is dropped.
    if (s[i] == u'&' && i + 1 < s.size()) {
      if (s[i + 1] != u'&') underline = int(out.size());
      out.push_back(s[++i]);
    } else if (s[i] != u'&') {
      out.push_back(s[i]);
    }
  }
  s = out;
  return underline;
}

// Shortens s until it fits with three dots. If not even the dots fit, they are returned alone and
// are wider than width.
std::u16string Ellipsize(HDC dc, const std::u16string& s, int width, UINT format) {
  static const std::u16string kDots = u"...";
  if (LineWidth(dc, s) <= width) return s;
  // The part from the last separator on is kept whole and characters are removed just before the
  // dots. If that tail is too wide even with an empty head, the code falls through to cutting at
  // the end.
  if (format & DT_PATH_ELLIPSIS) {
    size_t slash = s.find_last_of(u"\\/");
    if (slash != std::u16string::npos) {
      std::u16string head = s.substr(0, slash), tail = s.substr(slash);
      while (!head.empty() && LineWidth(dc, head + kDots + tail) > width) head.pop_back();
      if (LineWidth(dc, head + kDots + tail) <= width) return head + kDots + tail;
    }
  }
  std::u16string t = s;
  // Whole words are dropped from the end first. When no space is left the loop stops and the
  // character loop below finishes the job.
  if (format & DT_WORD_ELLIPSIS) {
    while (!t.empty() && LineWidth(dc, t + kDots) > width) {
      size_t sp = t.find_last_of(u' ');
      if (sp == std::u16string::npos) break;
      t.resize(sp);
    }
  }
  while (!t.empty() && LineWidth(dc, t + kDots) > width) t.pop_back();
  return t + kDots;
}

std::vector<std::u16string> WrapLines(HDC dc, const std::u16string& text, UINT format, int width) {
  std::vector<std::u16string> lines;
  std::u16string cur;
  auto flush = [&](std::u16string& l) {
    // Without word breaking, or with no width to break to, the line is taken as it is.
    if (!(format & DT_WORDBREAK) || width <= 0) {
      lines.push_back(l);
      return;
    }
    // Break at spaces so that each line fits; a word wider than the line stays whole.
    std::u16string line;
    size_t i = 0;
    // The bound includes l.size() so that an empty line runs once and is pushed as a blank line,
    // which keeps its height in the total.
    while (i <= l.size()) {
      size_t sp = l.find(u' ', i);
      std::u16string word = l.substr(i, sp == std::u16string::npos ? std::u16string::npos : sp - i);
      std::u16string trial = line.empty() ? word : line + u" " + word;
      // If five characters fit, "aa bb cc" grows to "aa bb", the next trial is too wide, and "cc"
      // starts a new line. The check for an empty line keeps an overlong first word from pushing a
      // blank line.
      if (!line.empty() && LineWidth(dc, trial) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = trial;
      }
      if (sp == std::u16string::npos) break;
      i = sp + 1;
    }
    lines.push_back(line);
  };
  // Single-line mode wins over word breaking, and line ends stay in the text.
  if (format & DT_SINGLELINE) {
    lines.push_back(text);
    return lines;
  }
  for (size_t i = 0; i < text.size(); i++) {
    // Skipping the '\r' of a "\r\n" pair makes the pair one break; either character alone also
    // ends a line.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    if (text[i] == u'\n' || text[i] == u'\r') {
      flush(cur);
      cur.clear();
    } else {
      cur.push_back(text[i]);
    }
  }
  // The text after the last break is a line too, even when empty, so lines is never empty.
  flush(cur);
  return lines;
}

}  // namespace
}  // namespace qxvgdi

using namespace qxvgdi;

namespace {
struct TextCapture {
  bool open = false;
  std::vector<std::u16string> texts;
};
// Each thread has its own capture, so drawing on other threads does not mix into the list.
thread_local TextCapture g_capture;
}  // namespace

// Beginning again while a capture is open discards what was collected so far.
void QxvBeginTextCapture() {
  g_capture.open = true;
  g_capture.texts.clear();
}

// Returns the texts in drawing order and closes the capture. Without an open capture the result is
// empty.
std::vector<std::u16string> QxvEndTextCapture() {
  std::vector<std::u16string> texts;
  if (g_capture.open) texts.swap(g_capture.texts);
  g_capture.open = false;
  return texts;
}

extern "C" {

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  if (count && !text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Glyph indices are not characters and are left out. The text is copied before the font is
  // realized, so it is recorded even if drawing then fails. DrawTextW adds one entry for each line
  // that is not empty.
  if (g_capture.open && count && !(options & ETO_GLYPH_INDEX)) g_capture.texts.emplace_back(text, count);
  RECT devRect{};
  if (rect) devRect = DeviceRectOf(*d, *rect);
  if ((options & ETO_OPAQUE) && rect) {
    Bitmap* b = d->Surface();
    Mask m(b->width, b->height);
    Cairo().rectangle(m.cr, devRect.left, devRect.top, devRect.right - devRect.left, devRect.bottom - devRect.top);
    Cairo().fill(m.cr);
    Compose(*d, m, d->s.bkColor, nullptr, R2_COPYPEN, false);
  }
  // Comes after the rectangle fill, so a call with ETO_OPAQUE and no text works as a plain fill.
  if (count == 0) return TRUE;
  Realized r;
  if (!RealizeSelected(*d, r)) return FALSE;
  Run run = MakeRun(*d, r, text, int(count), (options & ETO_GLYPH_INDEX) != 0, dx, (options & ETO_PDY) != 0);
  // With TA_UPDATECP the current position replaces x and y, and it is moved past the text after
  // drawing.
  POINT ref = (d->s.textAlign & TA_UPDATECP) ? d->s.current : POINT{x, y};
  double rx = d->DevX(ref.x), ry = d->DevY(ref.y);
  // With ETO_OPAQUE the background belongs to the rectangle, so the run does not paint its own.
  bool back = d->s.bkMode == OPAQUE && !(options & ETO_OPAQUE);
  DrawRun(*d, r, run, rx, ry, d->s.textAlign, back, (options & ETO_CLIPPED) && rect ? &devRect : nullptr);
  if (d->s.textAlign & TA_UPDATECP) {
    double w = run.width * r.xToLogical;
    // Centred text leaves the current position alone. Left-aligned text moves it forward along the
    // baseline, right-aligned text backwards.
    if ((d->s.textAlign & TA_CENTER) != TA_CENTER) {
      int sign = (d->s.textAlign & TA_RIGHT) ? -1 : 1;
      d->s.current.x += LONG(std::lround(sign * w * std::cos(r.angle)));
      d->s.current.y -= LONG(std::lround(sign * w * std::sin(r.angle) * (d->YScale() < 0 ? -1 : 1)));
    }
  }
  return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(dc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !size || count < 0 || (count && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Realized r;
  if (!RealizeSelected(*d, r)) return FALSE;
  Run run = MakeRun(*d, r, text, count, false, nullptr, false);
  size->cx = Logical(run.width, r.xToLogical);
  size->cy = Logical(r.ascent + r.descent, r.yToLogical);
  return TRUE;
}

BOOL GetTextExtentPointI(HDC dc, const WORD* glyphs, int count, LPSIZE size) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !size || count < 0 || (count && !glyphs)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Realized r;
  if (!RealizeSelected(*d, r)) return FALSE;
  // The indices are copied into WCHARs because MakeRun takes one input type for text and glyphs.
  std::vector<WCHAR> g(glyphs, glyphs + count);
  Run run = MakeRun(*d, r, g.data(), count, true, nullptr, false);
  size->cx = Logical(run.width, r.xToLogical);
  size->cy = Logical(r.ascent + r.descent, r.yToLogical);
  return TRUE;
}

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !size || count < 0 || (count && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Realized r;
  if (!RealizeSelected(*d, r)) return FALSE;
  std::vector<int> units;
  std::vector<uint32_t> cps = CodePoints(text, count, &units);
  int extra = int(std::lround(d->s.charExtra / r.xToLogical));
  int total = 0, fitted = 0;
  for (size_t i = 0; i < cps.size(); i++) {
    total += GlyphAdvance(r, GlyphOf(r, cps[i])) + extra;
    // Each extent is converted from the running pixel total, so rounding does not pile up. With
    // xToLogical 0.5 and two advances of 5, the extents are 3 and 5, not 3 and 6.
    int logical = Logical(total, r.xToLogical);
    int next = i + 1 < units.size() ? units[i + 1] : count;
    // Both units of a surrogate pair get the same extent, so the fit count does not end inside a
    // pair.
    for (int u = units[i]; u < next; u++) {
      if (dx) dx[u] = logical;
      if (logical <= maxExtent) fitted = u + 1;
    }
  }
  if (fit) *fit = fitted;
  size->cx = Logical(total, r.xToLogical);
  size->cy = Logical(r.ascent + r.descent, r.yToLogical);
  return TRUE;
}

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !text || !rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (count < 0) count = int(wcslen(text));
  std::u16string s(text, size_t(count));
  if (format & DT_EXPANDTABS) {
    std::u16string out;
    // A tab becomes eight spaces whatever its column.
    for (char16_t c : s) out += c == u'\t' ? std::u16string(8, u' ') : std::u16string(1, c);
    s = out;
  }
  // Prefixes must go before any measuring, or each '&' would add to the line widths.
  int underline = (format & DT_NOPREFIX) ? -1 : StripPrefix(s);
  if (format & DT_HIDEPREFIX) underline = -1;
  TEXTMETRICW tm;
  if (!GetTextMetricsW(dc, &tm)) return 0;
  int lineH = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  int width = rect->right - rect->left;
  std::vector<std::u16string> lines = WrapLines(dc, s, format, width);
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
    for (auto& l : lines) l = Ellipsize(dc, l, width, format);
    if ((format & DT_MODIFYSTRING) && lines.size() == 1) {
      // The caller's buffer holds count + 4 characters when it asks for the shortened text.
      WCHAR* w = const_cast<WCHAR*>(text);
      // The limit leaves room for the terminator: for a count of 5 at most 8 characters are
      // written, and the zero goes to index 8.
      size_t n = std::min(lines[0].size(), size_t(count) + 3);
      memcpy(w, lines[0].data(), n * sizeof(WCHAR));
      w[n] = 0;
    }
  }
  int totalH = lineH * int(lines.size());
  int maxW = 0;
  for (auto& l : lines) maxW = std::max(maxW, LineWidth(dc, l));
  if (format & DT_CALCRECT) {
    // Text that wrapped to several lines keeps the caller's width and only the bottom changes;
    // otherwise the right edge moves to the widest line.
    if (!(format & DT_WORDBREAK) || lines.size() <= 1) rect->right = rect->left + maxW;
    rect->bottom = rect->top + totalH;
    return totalH;
  }
  int top = rect->top;
  if (format & DT_SINGLELINE) {
    // Vertical placement applies to single-line text only. A height of 40 and a line height of 16
    // put the top 12 below the rectangle's top.
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - lineH) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - lineH;
  }
  // The x and y computed below are top-left positions, so the DC's alignment is replaced while
  // drawing. This also switches TA_UPDATECP off. Any return added before the restore at the end
  // would leave the DC changed.
  UINT keepAlign = d->s.textAlign;
  d->s.textAlign = TA_LEFT | TA_TOP;
  int y = top;
  size_t offset = 0;
  for (auto& l : lines) {
    int w = LineWidth(dc, l);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    UINT opts = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    ExtTextOutW(dc, x, y, opts, rect, l.data(), UINT(l.size()), nullptr);
    if (underline >= 0 && size_t(underline) >= offset && size_t(underline) < offset + l.size()) {
      int ux = x + LineWidth(dc, l.substr(0, size_t(underline) - offset));
      int uw = LineWidth(dc, l.substr(size_t(underline) - offset, 1));
      HPEN pen = CreatePen(PS_SOLID, 0, d->s.textColor);
      HGDIOBJ old = SelectObject(dc, pen);
      // Drawing the underline moves the current position, so it is saved here and put back. The
      // pen is deselected before it is deleted.
      POINT keep;
      MoveToEx(dc, ux, y + tm.tmAscent + 1, &keep);
      LineTo(dc, ux + uw, y + tm.tmAscent + 1);
      MoveToEx(dc, keep.x, keep.y, nullptr);
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    offset += l.size();
    y += lineH;
  }
  d->s.textAlign = keepAlign;
  // For centred or bottom-aligned single lines the result is the distance from the rectangle's top
  // to the text's bottom: 12 + 16 = 28 in a 40 high rectangle.
  return (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? top - rect->top + lineH : totalH;
}

}  // extern "C"
