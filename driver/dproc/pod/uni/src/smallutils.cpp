// Paper size lookup by paper id, the width of two numbers and a bitmap's size.
#include "smallutils.h"

#include "winversion.h"

#include <cstdio>

#include "attach.h"
#include "featurerecord.h"
#include "wingdi.h"

namespace {

constexpr LONG kUserDefinedPaper = 256;

void Put(LONG* out, LONG a, LONG b) {
  out[0] = a;
  out[1] = b;
}
void Put(LONG* out, LONG a, LONG b, LONG c, LONG d) {
  Put(out, a, b);
  Put(out + 2, c, d);
}

// Bit 0x1000 or the inclusive range 512 to 1021 qualifies: 0x1005 and 512 do, 1022 does not.
bool CarriedByDocument(LONG id) { return (id & 0x1000) != 0 || (id >= 512 && id <= 1021); }

}  // namespace

// On FALSE, size and margins are left unwritten, so callers must check the result before using
// them.
BOOL GetPaperSizeAndMarginsOf(const FeatureRecord* record, const DocDMode* doc, LONG paperId,
                              BOOL output, LONG size[2], LONG margins[4]) {
  if (!record || !size || !margins) return FALSE;
  if (paperId == kUserDefinedPaper || CarriedByDocument(paperId)) {
    if (!doc) return FALSE;
    // The document's 16-bit sizes widen with their sign.
    if (paperId == kUserDefinedPaper)
      output ? Put(size, doc->sizOutUserDefPaperMM_cx, doc->sizOutUserDefPaperMM_cy)
             : Put(size, doc->sizInUserDefPaperMM_cx, doc->sizInUserDefPaperMM_cy);
    else
      output ? Put(size, doc->sizOutPaper_cx, doc->sizOutPaper_cy)
             : Put(size, doc->sizServerPaper_cx, doc->sizServerPaper_cy);
    // Only the size depends on the document and on output; the margins come from the record either
    // way.
    const FeatureRecord& r = *record;
    Put(margins, r.UserPaperMarginLeft, r.UserPaperMarginTop, r.UserPaperMarginRight,
        r.UserPaperMarginBottom);
    return TRUE;
  }
  // An empty key ends the list and a null list yields no rows. The first row with the id wins, and
  // output plays no part here.
  for (const PaperSizeRow* row = record->PaperSizeList; row && row->head.key[0]; ++row) {
    if (row->head.value != paperId) continue;
    Put(size, row->width, row->length);
    Put(margins, row->marginLeft, row->marginTop, row->marginRight, row->marginBottom);
    return TRUE;
  }
  return FALSE;
}

BOOL GetPaperSizeAndMargins(LPVOID, const DocDMode* doc, LPVOID, LONG paperId, BOOL output,
                            LONG size[2], LONG margins[4]) {
  return GetPaperSizeAndMarginsOf(GetFeatureRecord(), doc, paperId, output, size, margins);
}

// The minus sign counts as a character: -100 and 25 give 4. The longest 32-bit value takes 11
// characters, so the buffer holds it with its terminator.
int GetMaxDigits(LONG a, LONG b) {
  char text[16];
  const int na = std::snprintf(text, sizeof text, "%ld", static_cast<long>(a));
  const int nb = std::snprintf(text, sizeof text, "%ld", static_cast<long>(b));
  return na > nb ? na : nb;
}

ULONGLONG GetBitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || GetObjectW(bitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return 0;
  // Height fills the upper 32 bits, width the lower: 640 by 480 gives 0x000001E000000280. Casting
  // to DWORD first keeps a negative value from spreading its sign into the other half.
  return (static_cast<ULONGLONG>(static_cast<DWORD>(bm.bmHeight)) << 32) |
         static_cast<DWORD>(bm.bmWidth);
}

int GetNupLayoutClass(const DocDMode* doc) {
  if (!doc || !doc->bNup) return -1;
  if (doc->nNup == NUP_2_IN_1) return doc->nOrientation == SHEET_PORTRAIT ? 0 : 1;
  // The range test relies on the NUP constants being in ascending order; orientation matters only
  // for 2 in 1.
  if (doc->nNup >= NUP_4_IN_1 && doc->nNup <= NUP_16_IN_1) return 2;
  return -1;
}
