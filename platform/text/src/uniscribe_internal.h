// Shared pieces of the shaping functions: the script table and the per-font script cache.
#pragma once

#include "qxvfonts.h"
#include "qxvgdifont.h"
#include "usp10.h"

#include <hb.h>

#include <vector>

namespace qxvusp {

struct ScriptRow {
  int uscript;        // ICU script code
  hb_script_t hb;     // HarfBuzz script
  WORD langid;        // primary language
  bool complex;
  bool rtl;
  BYTE charset;
};
extern const ScriptRow kScripts[];
extern const int kScriptCount;
int ScriptIndex(int uscript);

// What a SCRIPT_CACHE points to: one font at one size, and the positions of the last shaping
// (ScriptPlace uses them when it is asked to place exactly those glyphs).
struct Cache {
  QxvDCFont font;
  std::shared_ptr<qxvfonts::OpenFace> face;
  hb_font_t* hb = nullptr;
  std::vector<WORD> lastGlyphs;
  std::vector<hb_glyph_position_t> lastPositions;
  ~Cache() {
    if (hb) hb_font_destroy(hb);
  }
  // Font units -> logical units, rounded through whole device pixels as GDI positions glyphs.
  int ToLogical(double units, bool advance) const;
};

}  // namespace qxvusp
