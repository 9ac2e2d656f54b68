// Vertical advances read with FreeType from the font file's bytes: the glyphs' own vertical
// metrics, else the typographic ascender plus descender of the OS/2 table, else one em.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdlib>

#include "fontembedder.h"

bool VerticalAdvance(const BYTE* font, size_t size, const WORD* glyphs, size_t count, int points, double* advance) {
  if (!font || !size || !advance || (count && !glyphs)) return false;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool ok = FT_New_Memory_Face(library, font, FT_Long(size), 0, &face) == 0;
  long total = 0;
  unsigned upem = ok ? face->units_per_EM : 0;
  if (ok && upem == 0) ok = false;
  if (ok) {
    const bool vertical = FT_HAS_VERTICAL(face);
    long fallback = long(upem);
    if (!vertical) {
      if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF)
        fallback = long(os2->sTypoAscender) + std::labs(long(os2->sTypoDescender));
    }
    for (size_t i = 0; i < count && ok; ++i) {
      if (FT_Load_Glyph(face, glyphs[i], FT_LOAD_NO_SCALE) != 0) {
        ok = false;
        break;
      }
      total += vertical ? long(face->glyph->metrics.vertAdvance) : fallback;
    }
  }
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!ok) return false;
  *advance = double(total) * MulDiv(points, 96, 72) / double(upem);
  return true;
}
