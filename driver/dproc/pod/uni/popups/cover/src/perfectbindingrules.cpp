// The perfect binding dialog's rules.
#include "perfectbinding.h"

#include "winformat.h"

// Formats and parses spine widths counted in tenths of a millimetre, and picks the cover picture.
// Limits 10 and 305 give "mm[1.0...30.5]"; two zero limits give an empty text.
void FormatPerfectBindingSpineRange(LONG low, LONG high, LPWSTR text, int chars) {
  if (!text || chars <= 0) return;
  text[0] = 0;
  if (!low && !high) return;
  const QxvFormatArg args[] = {QxvArg(static_cast<int>(low / 10)), QxvArg(static_cast<int>(low % 10)),
                               QxvArg(static_cast<int>(high / 10)), QxvArg(static_cast<int>(high % 10))};
  QxvCheckedFormatW(text, chars, u"mm[%d.%0d...%d.%0d]", args, 4);
}

// Accepts at most one decimal: "12.5" gives 125, "7." gives 70, ".5" gives 5, but "1.25" and "."
// fail. Whole parts above 100000 are refused before they can overflow.
BOOL ParsePerfectBindingTenths(LPCWSTR text, LONG* tenths) {
  if (!text || !text[0]) return FALSE;
  LONG whole = 0;
  const WCHAR* p = text;
  BOOL digits = FALSE;
  for (; *p >= u'0' && *p <= u'9'; ++p, digits = TRUE)
    if ((whole = whole * 10 + (*p - u'0')) > 100000) return FALSE;
  LONG tenth = 0;
  if (*p == u'.') {
    ++p;
    if (*p >= u'0' && *p <= u'9') tenth = *p++ - u'0', digits = TRUE;
  }
  if (*p || !digits) return FALSE;
  if (tenths) *tenths = whole * 10 + tenth;
  return TRUE;
}

// The mask's id follows its picture's: duplex 1 with mode 2 gives 11154 and 11155.
BOOL PerfectBindingCoverPicture(int duplex, int mode, int* image, int* mask) {
  static const int kPictures[2][4] = {{11150, 11152, 11156, 11160}, {11150, 11154, 11158, 11162}};
  if ((duplex != 0 && duplex != 1) || mode < 1 || mode > 4) return FALSE;
  if (image) *image = kPictures[duplex][mode - 1];
  if (mask) *mask = kPictures[duplex][mode - 1] + 1;
  return TRUE;
}
