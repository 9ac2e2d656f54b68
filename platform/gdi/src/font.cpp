// Font realisation: a LOGFONTW and a DC's mapping give a face of the catalogue at a device size,
// with the metrics GDI reports (from the OS/2 and hhea tables) and integer glyph advances.
#include "gdi_internal.h"
#include "qxvgdifont.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include "qxvfontlibs.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace qxvgdi {

namespace {
// Guards gCairoFaces. CairoFace holds it from the lookup to the insertion, so two threads cannot
// both create the same face.
std::mutex gCairoLock;
std::map<std::tuple<std::string, int, int>, cairo_font_face_t*> gCairoFaces;

// The faces drawn with last stay open: a face is opened (its file mapped) when a text call
// realises a font and closed when the last user lets it go, which without this would be at the
// end of every text call.
void KeepOpen(const std::shared_ptr<qxvfonts::OpenFace>& face) {
  static std::mutex lock;
  static std::vector<std::shared_ptr<qxvfonts::OpenFace>> recent;
  if (!face) return;
  std::lock_guard<std::mutex> g(lock);
  // Moves the face to the front of the list, so the one dropped beyond eight entries is the least
  // recently used. Dropping it closes the face just when no one else still holds it.
  auto it = std::find(recent.begin(), recent.end(), face);
  if (it != recent.end()) recent.erase(it);
  recent.insert(recent.begin(), face);
  if (recent.size() > 8) recent.pop_back();
}
}  // namespace

// Turns UTF-16 into code points: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An
// unpaired surrogate is passed through as it stands. unitIndex, if given, receives the index of
// the first unit behind each code point and is appended to, not cleared.
std::vector<uint32_t> CodePoints(const WCHAR* text, int count, std::vector<int>* unitIndex) {
  std::vector<uint32_t> out;
  for (int i = 0; i < count; i++) {
    uint32_t c = text[i];
    int start = i;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    out.push_back(c);
    if (unitIndex) unitIndex->push_back(start);
  }
  return out;
}

// Resolves the LOGFONT to a face, opens it and measures it for the DC's scale. On failure out may
// be partly filled and must not be used.
bool Realize(const DC& dc, const LOGFONTW& lf, Realized& out) {
  qxvfonts::Request req;
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; i++) req.face.push_back(lf.lfFaceName[i]);
  req.weight = lf.lfWeight;
  req.italic = lf.lfItalic != 0;
  req.charset = lf.lfCharSet;
  req.pitchAndFamily = lf.lfPitchAndFamily;
  qxvfonts::Resolved res = qxvfonts::Resolve(req);
  if (!res.face) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  out.catalogue = res.catalogue;
  out.info = res.face;
  out.face = qxvfonts::Open(res.face->path, res.face->index);
  KeepOpen(out.face);
  if (!out.face) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  out.simBold = res.simulateBold;
  out.simItalic = res.simulateItalic;
  Measure(dc, lf, out);
  return true;
}

// Needs just out.info, not an open face, so fonts can be measured while they are being listed. It
// turns the design metrics into device pixels.
void Measure(const DC& dc, const LOGFONTW& lf, Realized& out) {
  const qxvfonts::FaceMetrics& m = out.info->metrics;
  out.underline = lf.lfUnderline != 0;
  out.strikeOut = lf.lfStrikeOut != 0;
  double ys = std::fabs(dc.YScale()), xs = std::fabs(dc.XScale());
  out.yToLogical = 1 / ys;
  out.xToLogical = 1 / xs;
  double upem = m.upem;
  double winA = m.hasOs2 ? m.winAscent : (m.hasHhea ? m.ascender : upem * 0.8);
  double winD = m.hasOs2 ? m.winDescent : (m.hasHhea ? -m.descender : upem * 0.2);
  // Guards the division below against fonts whose ascent and descent add up to nothing; the whole
  // em then counts as ascent.
  if (winA + winD <= 0) winA = upem, winD = 0;
  int h = lf.lfHeight;
  // A height of 0 asks for the default of 12 points, which is -16 at 96 dots per inch.
  if (h == 0) h = -MulDiv(12, dc.logPixelsY, 72);
  // A negative height gives the em size, a positive one the full cell height. With 2048 units per
  // em and a cell of 2288 units, height 16 gives 16 * 2048 / 2288, or about 14.3 pixels per em.
  double em = h < 0 ? -h * ys : h * ys * upem / (winA + winD);
  out.ppem = em > 0 ? em : 1;
  double s = out.ppem / upem;
  out.ascent = int(std::lround(winA * s));
  out.descent = int(std::lround(winD * s));
  out.internalLeading = out.ascent + out.descent - int(std::lround(out.ppem));
  if (out.internalLeading < 0) out.internalLeading = 0;
  out.externalLeading = 0;
  if (m.hasHhea) {
    // The cell may already be taller than the hhea ascent and descent, and that surplus comes off
    // the line gap. A gap of 200 with a cell of 2300 against 2200 leaves 100 units.
    double gap = m.lineGap - ((winA + winD) - (m.ascender - m.descender));
    out.externalLeading = gap > 0 ? int(std::lround(gap * s)) : 0;
  }
  double avg = m.hasOs2 && m.avgCharWidth ? m.avgCharWidth : upem / 2;
  out.hscale = 1;
  // A requested width is the wanted average character width: asking for 4 where the font averages
  // 8 halves all widths. Zero keeps the natural proportions.
  if (lf.lfWidth != 0) out.hscale = (std::abs(lf.lfWidth) * xs) / (avg * s);
  out.aveCharWidth = int(std::lround(avg * s * out.hscale));
  out.maxCharWidth = int(std::lround((double(m.bboxXMax) - m.bboxXMin) * s * out.hscale));
  // Escapement is in tenths of a degree, so 900 becomes a quarter turn in radians.
  out.angle = (lf.lfEscapement / 10.0) * M_PI / 180.0;
  if ((dc.YScale() < 0) != (dc.XScale() < 0)) out.angle = -out.angle;  // a mirrored mapping turns the other way
  const Bitmap* b = dc.s.bitmap.get();  // a display DC (no bitmap of its own) draws on 32 bits
  out.antialias = lf.lfQuality != NONANTIALIASED_QUALITY && !(b && b->bpp == 1);
}

bool RealizeSelected(const DC& dc, Realized& out) {
  if (!dc.s.font) return false;
  return Realize(dc, dc.s.font->lf, out);
}

// Returns 0 if the font lacks the character. The lock covers the whole lookup, since the face is
// shared and its selected charmap may be switched for a moment.
unsigned GlyphOf(const Realized& r, uint32_t ch) {
  std::lock_guard<std::mutex> g(r.face->lock);
  FT_Face f = r.face->ft;
  unsigned gid = qxvfonts::FreeType().FT_Get_Char_Index(f, ch);
  if (!gid && ch < 0x100) {
    // Symbol fonts map their characters at U+F000 + code.
    for (int i = 0; i < f->num_charmaps; i++)
      if (f->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) {
        FT_CharMap keep = f->charmap;
        qxvfonts::FreeType().FT_Set_Charmap(f, f->charmaps[i]);
        gid = qxvfonts::FreeType().FT_Get_Char_Index(f, 0xF000 + ch);
        if (!gid) gid = qxvfonts::FreeType().FT_Get_Char_Index(f, ch);
        // Other users of the shared face rely on its usual charmap, so it is put back before the
        // lock is released.
        qxvfonts::FreeType().FT_Set_Charmap(f, keep);
        break;
      }
  }
  return gid;
}

// Reads the advance in font units and scales it here, so hinting has no say. An advance of 1139
// units at 16 pixels per em and 2048 units rounds from 8.9 to 9, and simulated bold adds one more
// pixel.
int GlyphAdvance(const Realized& r, unsigned glyph) {
  FT_Fixed adv = 0;
  {
    std::lock_guard<std::mutex> g(r.face->lock);
    if (qxvfonts::FreeType().FT_Get_Advance(r.face->ft, glyph, FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
  }
  return int(std::lround(double(adv) * r.ppem * r.hscale / r.face->upem)) + (r.simBold ? 1 : 0);
}

ABC GlyphAbc(const Realized& r, unsigned glyph) {
  ABC abc{0, 0, 0};
  // Taken before the lock below, because GlyphAdvance locks the same mutex, which cannot be locked
  // twice by one thread.
  int adv = GlyphAdvance(r, glyph);
  double xMin = 0, xMax = 0;
  bool empty = true;
  {
    std::lock_guard<std::mutex> g(r.face->lock);
    if (qxvfonts::FreeType().FT_Load_Glyph(r.face->ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
      const FT_Glyph_Metrics& m = r.face->ft->glyph->metrics;
      empty = m.width == 0;
      xMin = double(m.horiBearingX);
      xMax = double(m.horiBearingX + m.width);
    }
  }
  // A blank glyph such as a space, or one that fails to load, has no ink, so its whole advance
  // goes into C.
  if (empty) {
    abc.abcC = adv;
    return abc;
  }
  double s = r.ppem * r.hscale / r.face->upem;
  // Rounds the left edge down and the right edge up so that B covers all the ink. Ink from 1.2 to
  // 7.3 with an advance of 9 gives A = 1, B = 7 and C = 1; the three add up to the advance.
  abc.abcA = int(std::floor(xMin * s));
  int right = int(std::ceil(xMax * s));
  abc.abcB = UINT(std::max(1, right - abc.abcA) + (r.simBold ? 1 : 0));
  abc.abcC = adv - abc.abcA - int(abc.abcB);
  return abc;
}

// The returned face belongs to the cache, so callers must not destroy it. The simulation bits are
// part of the key because the flags are set on the face itself.
cairo_font_face_t* CairoFace(const Realized& r) {
  int synth = (r.simBold ? 1 : 0) | (r.simItalic ? 2 : 0);
  std::lock_guard<std::mutex> g(gCairoLock);
  auto key = std::make_tuple(r.info->path, r.info->index, synth);
  if (auto it = gCairoFaces.find(key); it != gCairoFaces.end()) return it->second;
  FcPattern* pat = qxvfonts::Fontconfig().FcPatternCreate();
  // Naming the file and index directly selects this very face and leaves no choice to font
  // matching.
  qxvfonts::Fontconfig().FcPatternAddString(pat, FC_FILE, reinterpret_cast<const FcChar8*>(r.info->path.c_str()));
  qxvfonts::Fontconfig().FcPatternAddInteger(pat, FC_INDEX, r.info->index);
  cairo_font_face_t* face = Cairo().ft_font_face_create_for_pattern(pat);
  qxvfonts::Fontconfig().FcPatternDestroy(pat);
  unsigned flags = (r.simBold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (r.simItalic ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
  if (flags) Cairo().ft_font_face_set_synthesize(face, flags);
  gCairoFaces[key] = face;
  return face;
}

}  // namespace qxvgdi

BOOL QxvGetDCFont(HDC dc, QxvDCFont* out) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !out) return FALSE;
  qxvgdi::Realized r;
  if (!qxvgdi::RealizeSelected(*d, r)) return FALSE;
  out->path = r.info->path;
  out->index = r.info->index;
  out->ppem = r.ppem;
  out->hscale = r.hscale;
  out->simulateBold = r.simBold;
  out->simulateItalic = r.simItalic;
  out->xToLogical = r.xToLogical;
  out->yToLogical = r.yToLogical;
  return TRUE;
}
