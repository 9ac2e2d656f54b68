// The rules of the custom size dialogs: display limits, texts and the validator of one
// dimension. Millimetre values are tenths of a millimetre; inch values are hundredths (coarse
// figures) or thousandths (fine figures). Whatever unit the user types in is kept exactly and
// the other value is its rounded conversion.
#include "usersize.h"

#include "units.h"
#include "winformat.h"

namespace {

LONG InchScale(BOOL fine) { return fine ? 1000 : 100; }

// Nearest inch value of a millimetre value.
LONG InchNearest(BOOL fine, LONG mm10) {
  return static_cast<LONG>((static_cast<LONGLONG>(mm10) * InchScale(fine) + 127) / 254);
}
// Millimetre value of an inch value: nearest.
LONG MmOfInch(BOOL fine, LONG in) {
  return fine ? static_cast<LONG>((static_cast<LONGLONG>(in) * 254 + 500) / 1000)
              : static_cast<LONG>((static_cast<LONGLONG>(in) * 254 + 50) / 100);
}

std::u16string Format(const char16_t* format, std::initializer_list<int> values) {
  QxvFormatArg args[4];
  int n = 0;
  for (int v : values) args[n++] = QxvArg(v);
  WCHAR text[64] = {};
  QxvCheckedFormatW(text, 64, format, args, n);
  return text;
}

// The whole millimetres a coarse text names, snapped to a limit that rounds to the same figure.
LONG CoarseMm(LONG typed, LONG min10, LONG max10) {
  const LONG tenths = typed * 10;
  if (typed == (min10 + 5) / 10 && tenths < min10) return min10;
  if (typed == (max10 + 5) / 10 && tenths > max10) return max10;
  return tenths;
}

bool HasDigit(LPCWSTR text) {
  for (; text && *text; ++text)
    if (*text >= u'0' && *text <= u'9') return true;
  return false;
}

}  // namespace

LONG UserSizeDisplayMinimum(UserSizeUnit unit, LONG mm10) {
  if (!unit.inch) return unit.fine ? mm10 : (mm10 + 5) / 10;
  return static_cast<LONG>((static_cast<LONGLONG>(mm10) * InchScale(unit.fine) + 253) / 254);
}

LONG UserSizeDisplayMaximum(UserSizeUnit unit, LONG mm10) {
  if (!unit.inch) return unit.fine ? mm10 : (mm10 + 5) / 10;
  return static_cast<LONG>(static_cast<LONGLONG>(mm10) * InchScale(unit.fine) / 254);
}

LONG UserSizeInchOfMm(BOOL fine, LONG mm10) { return InchNearest(fine, mm10); }

std::u16string FormatUserSizeValue(UserSizeUnit unit, LONG value) {
  const int v = static_cast<int>(value < 0 ? 0 : value);
  if (!unit.inch) return unit.fine ? Format(u"%d.%d", {v / 10, v % 10}) : Format(u"%d", {v});
  return unit.fine ? Format(u"%d.%03d", {v / 1000, v % 1000}) : Format(u"%d.%02d", {v / 100, v % 100});
}

std::u16string FormatUserSizeRange(UserSizeUnit unit, LONG min10, LONG max10) {
  return std::u16string(unit.inch ? u"inch [" : u"mm [") + FormatUserSizeValue(unit, UserSizeDisplayMinimum(unit, min10)) +
         u"..." + FormatUserSizeValue(unit, UserSizeDisplayMaximum(unit, max10)) + u"]";
}

void FormatUserSizeWarningLimits(UserSizeUnit unit, LONG min10, LONG max10, std::u16string* low, std::u16string* high) {
  if (unit.inch || unit.fine) {
    *low = FormatUserSizeValue(unit, UserSizeDisplayMinimum(unit, min10));
    *high = FormatUserSizeValue(unit, UserSizeDisplayMaximum(unit, max10));
    return;
  }
  // Coarse millimetres: a rounded limit outside the range names the exact one beside it.
  const int lowMm = static_cast<int>((min10 + 5) / 10), highMm = static_cast<int>((max10 + 5) / 10);
  const int lo = static_cast<int>(min10), hi = static_cast<int>(max10);
  *low = lowMm * 10 < min10 ? Format(u"%d(%d.%d)", {lowMm, lo / 10, lo % 10}) : Format(u"%d", {lowMm});
  *high = highMm * 10 > max10 ? Format(u"%d(%d.%d)", {highMm, hi / 10, hi % 10}) : Format(u"%d", {highMm});
}

BOOL ParseUserSizeText(UserSizeUnit unit, LPCWSTR text, LONG* value) {
  if (!HasDigit(text)) return FALSE;
  LONG v = 0;
  if (!unit.inch)
    v = unit.fine ? ParseTenths(text) : ParseTenths(text) / 10;
  else
    v = unit.fine ? ParseThousandths(text) : ParseHundredths(text);
  if (v < 0) return FALSE;
  *value = v;
  return TRUE;
}

UserSizeVerdict ValidateUserSizeDimension(const UserSizeCheck& c, LPCWSTR text, UserSizePair* pair) {
  LONG typed = 0;
  if (!ParseUserSizeText(c.unit, text, &typed)) return UserSizeVerdict::Failed;
  const BOOL fine = c.unit.fine;
  const UserSizeUnit inchUnit{TRUE, fine};
  const LONG inchMin = UserSizeDisplayMinimum(inchUnit, c.min10);
  const LONG inchMax = UserSizeDisplayMaximum(inchUnit, c.max10);

  if (c.switching) {
    // Only a value outside the limits moves, to the limit, judged in the unit held now.
    if (c.unit.inch) {
      if (typed < inchMin) {
        *pair = {c.min10, inchMin};
        return UserSizeVerdict::Stored;
      }
      if (inchMax > 0 && typed > inchMax) {
        *pair = {c.max10, inchMax};
        return UserSizeVerdict::Stored;
      }
      return UserSizeVerdict::Unchanged;
    }
    const LONG mm = fine ? typed : CoarseMm(typed, c.min10, c.max10);
    if (mm < c.min10) {
      *pair = {c.min10, inchMin};
      return UserSizeVerdict::Stored;
    }
    if (c.max10 > 0 && mm > c.max10) {
      *pair = {c.max10, inchMax};
      return UserSizeVerdict::Stored;
    }
    return UserSizeVerdict::Unchanged;
  }

  if (c.unit.inch) {
    // A coarse inch value is cruder than the millimetres a mere unit switch left: OK keeps them.
    if (!fine && c.ok && !c.editedSinceInch) return UserSizeVerdict::Unchanged;
    LONG in = typed;
    if (in < inchMin || (inchMax > 0 && in > inchMax)) {
      if (!c.clamp) return UserSizeVerdict::Failed;
      in = in < inchMin ? inchMin : inchMax;
    }
    *pair = {MmOfInch(fine, in), in};
    return UserSizeVerdict::Stored;
  }

  LONG mm = fine ? typed : CoarseMm(typed, c.min10, c.max10);
  if (mm < c.min10 || (c.max10 > 0 && mm > c.max10)) {
    if (!c.clamp) return UserSizeVerdict::Failed;
    mm = mm < c.min10 ? c.min10 : c.max10;
  }
  LONG in = InchNearest(fine, mm);
  if (in < inchMin) in = inchMin;
  if (inchMax > 0 && in > inchMax) in = inchMax;
  *pair = {mm, in};
  return UserSizeVerdict::Stored;
}
