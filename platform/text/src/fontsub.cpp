// CreateFontPackage over HarfBuzz's subsetter, glyph ids retained.
#include "fontsub.h"
#include "winmodule.h"

#include <hb-subset.h>
#include <hb.h>

#include <cstring>
#include <initializer_list>

namespace {

// Reads four bytes, high byte first; the caller makes sure they exist. The first byte is widened
// to unsigned because shifting it by 24 as an int could reach the sign bit.
uint32_t Be32(const unsigned char* b) { return (uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]; }

// Holds each HarfBuzz object of one call, so that every early return frees what was made up to
// then. Members still null are skipped, and the release runs in reverse order of creation.
struct Owned {
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  hb_subset_input_t* input = nullptr;
  hb_face_t* result = nullptr;
  hb_blob_t* out = nullptr;
  ~Owned() {
    if (out) hb_blob_destroy(out);
    if (result) hb_face_destroy(result);
    if (input) hb_subset_input_destroy(input);
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
  }
};

bool HasTable(hb_face_t* face, hb_tag_t tag) {
  hb_blob_t* table = hb_face_reference_table(face, tag);  // a reference of our own: given back
  // HarfBuzz answers a missing table with its shared empty blob, so comparing the pointers is
  // enough.
  bool present = table != hb_blob_get_empty();
  hb_blob_destroy(table);
  return present;
}

}  // namespace

// Checks the arguments, opens the face, collects the glyphs and characters to keep, runs the
// subsetter and copies the result into the caller's buffer. The number in an ERR_PARAMETER code is
// the zero-based position of the argument. The three outputs are written only once the subset
// exists, so a failure leaves them as they were.
extern "C" unsigned long CreateFontPackage(const unsigned char* source, const unsigned long sourceSize,
                                           unsigned char** package, unsigned long* packageSize,
                                           unsigned long* bytesWritten, const unsigned short flags,
                                           const unsigned short ttcIndex, const unsigned short subsetFormat,
                                           const unsigned short subsetLanguage, const unsigned short subsetPlatform,
                                           const unsigned short subsetEncoding, const unsigned short* keepList,
                                           const unsigned short keepCount, CFP_ALLOCPROC allocate,
                                           CFP_REALLOCPROC reallocate, CFP_FREEPROC release, void* reserved) {
  if (!source) return ERR_PARAMETER0;
  // Twelve bytes cover the tag at 0 and the face count at 8, which are read below without further
  // checks.
  if (sourceSize < 12) return ERR_PARAMETER1;
  if (!package) return ERR_PARAMETER2;
  if (!packageSize) return ERR_PARAMETER3;
  if (!bytesWritten) return ERR_PARAMETER4;
  if (flags & ~(TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_TTC | TTFCFP_FLAGS_GLYPHLIST) || (flags & TTFCFP_FLAGS_COMPRESS))
    return ERR_PARAMETER5;
  if (subsetFormat != TTFCFP_SUBSET) return ERR_PARAMETER7;
  if ((flags & TTFCFP_FLAGS_SUBSET) && (!keepList || keepCount == 0)) return ERR_PARAMETER11;
  if (!allocate) return ERR_PARAMETER13;
  if (!reallocate) return ERR_PARAMETER14;
  if (!release) return ERR_PARAMETER15;
  if (reserved) return ERR_PARAMETER16;
  (void)subsetLanguage;

  bool ttc = Be32(source) == 0x74746366u;  // 'ttcf'
  if ((flags & TTFCFP_FLAGS_TTC) && !ttc) return ERR_NOT_TTC;
  unsigned index = 0;
  if (ttc) {
    if (!(flags & TTFCFP_FLAGS_TTC)) return ERR_FORMAT;
    uint32_t n = Be32(source + 8);
    // The offset table must fit as well: with n = 2 the source needs at least 12 + 8 = 20 bytes,
    // and ttcIndex may be 0 or 1.
    if (ttcIndex >= n || 12 + 4 * size_t(n) > sourceSize) return ERR_INVALID_TTC_INDEX;
    index = ttcIndex;
  }
  Owned o;
  // The blob refers to the caller's bytes without copying them, so source must stay unchanged
  // until this call returns.
  o.blob = hb_blob_create(reinterpret_cast<const char*>(source), unsigned(sourceSize), HB_MEMORY_MODE_READONLY, nullptr,
                          nullptr);
  o.face = hb_face_create(o.blob, index);
  // hb_face_create does not return null for unreadable data; it gives a face without glyphs, which
  // is caught here.
  if (hb_face_get_glyph_count(o.face) == 0) return ERR_FORMAT;
  if (!HasTable(o.face, HB_TAG('h', 'e', 'a', 'd'))) return ERR_MISSING_HEAD;
  if (!HasTable(o.face, HB_TAG('m', 'a', 'x', 'p'))) return ERR_MISSING_MAXP;
  if (!HasTable(o.face, HB_TAG('h', 'h', 'e', 'a'))) return ERR_MISSING_HHEA;
  if (!HasTable(o.face, HB_TAG('h', 'm', 't', 'x'))) return ERR_MISSING_HMTX;
  if (!HasTable(o.face, HB_TAG('c', 'm', 'a', 'p'))) return ERR_MISSING_CMAP;
  // Outlines are either glyf, which needs loca to find each glyph, or CFF. A font with neither is
  // reported as missing glyf.
  bool truetype = HasTable(o.face, HB_TAG('g', 'l', 'y', 'f'));
  if (truetype && !HasTable(o.face, HB_TAG('l', 'o', 'c', 'a'))) return ERR_MISSING_LOCA;
  if (!truetype && !HasTable(o.face, HB_TAG('C', 'F', 'F', ' '))) return ERR_MISSING_GLYF;
  o.font = hb_font_create(o.face);

  o.input = hb_subset_input_create_or_fail();
  if (!o.input) return ERR_MEM;
  // With retained ids glyph 40 is still glyph 40 in the package, so text already stored as glyph
  // ids keeps working.
  hb_subset_input_set_flags(o.input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE |
                                         HB_SUBSET_FLAGS_NAME_LEGACY | HB_SUBSET_FLAGS_GLYPH_NAMES);
  // The layout tables would pull further glyphs in through their closure; the package holds
  // exactly the glyphs asked for (and the parts of composite glyphs).
  hb_set_t* drop = hb_subset_input_set(o.input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                     HB_TAG('J', 'S', 'T', 'F'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('m', 'o', 'r', 'x'),
                     HB_TAG('k', 'e', 'r', 'x'), HB_TAG('M', 'A', 'T', 'H')})
    hb_set_add(drop, t);
  // Every name record stays.
  hb_set_t* names = hb_subset_input_set(o.input, HB_SUBSET_SETS_NAME_ID);
  // Clearing and then inverting turns the default selection into the set of all values.
  hb_set_clear(names);
  hb_set_invert(names);
  hb_set_t* langs = hb_subset_input_set(o.input, HB_SUBSET_SETS_NAME_LANG_ID);
  hb_set_clear(langs);
  hb_set_invert(langs);

  unsigned glyphCount = hb_face_get_glyph_count(o.face);
  hb_set_t* gids = hb_subset_input_glyph_set(o.input);
  hb_set_t* unicodes = hb_subset_input_unicode_set(o.input);
  // Glyph 0, the missing-glyph shape, is kept whatever the list says.
  hb_set_add(gids, 0);
  bool symbol = subsetPlatform == TTFCFP_MS_PLATFORMID && subsetEncoding == TTFCFP_SYMBOL_CHAR_SET;
  if (flags & TTFCFP_FLAGS_SUBSET) {
    if (flags & TTFCFP_FLAGS_GLYPHLIST) {
      for (unsigned i = 0; i < keepCount; i++) {
        // Ids run from 0 to glyphCount - 1; one id beyond that refuses the whole call.
        if (keepList[i] >= glyphCount) return ERR_PARAMETER11;
        hb_set_add(gids, keepList[i]);
      }
      // The characters of the kept glyphs stay in the character map.
      hb_set_t* all = hb_set_create();
      hb_face_collect_unicodes(o.face, all);
      // Starting from the invalid value makes hb_set_next deliver the first member.
      for (hb_codepoint_t u = HB_SET_VALUE_INVALID; hb_set_next(all, &u);) {
        hb_codepoint_t g;
        if (hb_font_get_nominal_glyph(o.font, u, &g) && hb_set_has(gids, g)) hb_set_add(unicodes, u);
      }
      hb_set_destroy(all);
    } else {
      for (unsigned i = 0; i < keepCount; i++) {
        // Symbol fonts map their characters at 0xF000 and up, so a kept 0x41 is looked up as
        // 0xF041; values from 0x100 on are taken as they are.
        hb_codepoint_t u = symbol && keepList[i] < 0x100 ? 0xF000u + keepList[i] : keepList[i];
        hb_codepoint_t g;
        // A character the font does not map is skipped without an error.
        if (hb_font_get_nominal_glyph(o.font, u, &g)) {
          hb_set_add(unicodes, u);
          hb_set_add(gids, g);
        }
      }
      // Glyph 0 is already in the set, so a count of 1 means that none of the characters was
      // found.
      if (hb_set_get_population(gids) <= 1) return ERR_NO_GLYPHS;
    }
  } else {
    // Without the subset flag every glyph and every mapped character stays, and keepList is not
    // read.
    for (unsigned g = 0; g < glyphCount; g++) hb_set_add(gids, g);
    hb_face_collect_unicodes(o.face, unicodes);
  }

  o.result = hb_subset_or_fail(o.face, o.input);
  if (!o.result) return ERR_GENERIC;
  o.out = hb_face_reference_blob(o.result);
  unsigned len = 0;
  const char* data = hb_blob_get_data(o.out, &len);
  if (!data || len == 0) return ERR_GENERIC;
  unsigned char* buf = *package;
  // A large enough buffer is reused and keeps its stated size: for 1500 bytes of output, one of
  // 4000 stays and one of 1000 is reallocated. An existing buffer must therefore come from the
  // caller's own allocator.
  if (!buf || *packageSize < len) {
    void* p = buf ? reallocate(buf, len) : allocate(len);
    // The caller's pointer and size have not been changed yet at this point.
    if (!p) return ERR_MEM;
    buf = static_cast<unsigned char*>(p);
    *package = buf;
    *packageSize = len;
  }
  // The copy is needed because the subset's bytes belong to o.out, which is released on return.
  memcpy(buf, data, len);
  *bytesWritten = len;
  return NO_ERROR;
}

namespace {
// The family answers for the system library's name ("C:\Windows\System32\fontsub.dll"), for
// callers that bind CreateFontPackage by name at each use.
[[maybe_unused]] const bool g_registered = [] {
  // Runs during static initialization; the bool exists only to give the registration an
  // initializer to run in.
  QxvRegisterSystemModule(u"fontsub.dll", reinterpret_cast<const void*>(&CreateFontPackage));
  return true;
}();
}  // namespace
