/*
 * Provides the C and Windows string routines for 16-bit WCHAR and for char: measuring, copying,
 * searching, case folding, number parsing, and conversion between UTF-8 and UTF-16. Many public
 * functions are thin shells over shared helpers: Upper and Lower hold the wide case rules,
 * ParseInteger feeds the integer parsers, and two template families do the bounded copies for both
 * character widths. Those families answer a short buffer differently: CopyS and CatS empty the
 * destination, CchCopy and CchCat keep what fitted. The UTF converters skip over ASCII runs with
 * AsciiPrefix and decode the rest one sequence at a time.
 */
#include "wstr.h"

#include "winerror.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// ASCII and Latin-1 letters fold; everything else is left as it is (as the Windows invariant
// upper-casing does for these ranges).
inline WCHAR Upper(WCHAR c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  // 0xF7 is the division sign, which sits among the letters and has no case; Lower leaves out the
  // multiplication sign 0xD7 for the same reason.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  // The capital of 0xFF lies outside Latin-1, so the distance of 32 does not hold for it.
  if (c == 0xFF) return 0x178;
  return c;
}
inline WCHAR Lower(WCHAR c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  return c;
}
inline char UpperA(char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
inline char LowerA(char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Letters continue after 9, so z is 35. The 99 for anything else is above every base up to 36,
// which ends the digit loop in ParseInteger.
int DigitValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

// Parses an integer the way strtoul does: leading blanks, sign, 0x prefix for base 0/16.
// Returns the magnitude, sets *neg and *stop; *overflow when the value does not fit 64 bits.
unsigned long long ParseInteger(const WCHAR* s, int base, bool* neg, const WCHAR** stop, bool* overflow) {
  const WCHAR* p = s;
  *neg = false;
  *overflow = false;
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  if (*p == u'+' || *p == u'-') *neg = (*p++ == u'-');
  // The prefix counts only when a hex digit follows. For "0xg" the 0 is read as the number and
  // parsing stops at the x.
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = (p[0] == u'0') ? 8 : 10;
  }
  // Marks where digits must begin. If none follow, *stop goes back to s, before any blanks and
  // sign, which tells the caller that nothing was read.
  const WCHAR* digits = p;
  unsigned long long v = 0;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    // Tested before the multiplication, since v would already have wrapped afterwards. The loop
    // still runs on, so *stop ends up past all the digits even on overflow.
    if (v > (~0ULL - d) / base) *overflow = true;
    v = v * base + d;
  }
  *stop = (p == digits) ? s : p;
  return v;
}

}  // namespace

size_t wcslen(const WCHAR* s) {
  const WCHAR* p = s;
  while (*p) ++p;
  return p - s;
}
size_t wcsnlen(const WCHAR* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}
WCHAR* wcscpy(WCHAR* dst, const WCHAR* src) {
  WCHAR* d = dst;
  // The terminator is copied too and ends the loop. Nothing bounds the copy: dst needs wcslen(src)
  // + 1 units.
  while ((*d++ = *src++)) {
  }
  return dst;
}
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  // Fills the rest of the n units with zeros. When src has n or more units, no zero is written and
  // dst is left unterminated.
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}
WCHAR* wcscat(WCHAR* dst, const WCHAR* src) {
  wcscpy(dst + wcslen(dst), src);
  return dst;
}
WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t n) {
  WCHAR* d = dst + wcslen(dst);
  size_t i = 0;
  for (; i < n && src[i]; ++i) d[i] = src[i];
  // Unlike wcsncpy this always terminates, so dst needs room for up to n + 1 units after its
  // present text.
  d[i] = 0;
  return dst;
}
int wcscmp(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  // Both units widen to int, so the difference cannot overflow. The order is that of UTF-16 units,
  // not code points: a surrogate pair sorts before U+FF21.
  return (int)*a - (int)*b;
}
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    // The test of *a stops at a shared terminator, so nothing behind the end of equal strings is
    // read.
    if (*a != *b || !*a) return (int)*a - (int)*b;
  }
  return 0;
}
int _wcsicmp(const WCHAR* a, const WCHAR* b) {
  while (*a && Lower(*a) == Lower(*b)) ++a, ++b;
  // Folding to lower case decides where the signs between Z and a sort: an underscore (0x5F) comes
  // before A, which is compared as 0x61.
  return (int)Lower(*a) - (int)Lower(*b);
}
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    if (Lower(*a) != Lower(*b) || !*a) return (int)Lower(*a) - (int)Lower(*b);
  }
  return 0;
}
const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    // The match is tested before the end, so searching for 0 returns the terminator and not null.
    // wcsrchr keeps the same order.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
// The cast to const selects the other overload; without it the function would call itself without
// end.
WCHAR* wcschr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c)); }
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* last = nullptr;
  for (;; ++s) {
    if (*s == c) last = s;
    if (!*s) return last;
  }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c)); }
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* sub) {
  size_t n = wcslen(sub);
  // An empty sub matches at the start, even when s is empty too.
  if (!n) return s;
  for (; *s; ++s) {
    // Comparing the first unit here saves a call to wcsncmp at most positions that cannot match.
    if (*s == *sub && wcsncmp(s, sub, n) == 0) return s;
  }
  return nullptr;
}
WCHAR* wcsstr(WCHAR* s, const WCHAR* sub) { return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), sub)); }
WCHAR* _wcsupr(WCHAR* s) {
  for (WCHAR* p = s; *p; ++p) *p = Upper(*p);
  return s;
}
WCHAR* _wcslwr(WCHAR* s) {
  for (WCHAR* p = s; *p; ++p) *p = Lower(*p);
  return s;
}
WCHAR towupper16(WCHAR c) { return Upper(c); }
WCHAR towlower16(WCHAR c) { return Lower(c); }

// Out-of-range input gives the nearest limit and ERANGE. "-2147483648" still passes, because a
// negative magnitude may be 0x80000000, one more than a positive one. errno is left alone on
// success.
long wcstol(const WCHAR* s, WCHAR** end, int base) {
  bool neg, overflow;
  const WCHAR* stop;
  unsigned long long v = ParseInteger(s, base, &neg, &stop, &overflow);
  if (end) *end = const_cast<WCHAR*>(stop);
  // Windows long is 32 bits: clamp to its range.
  if (overflow || (!neg && v > 0x7FFFFFFFULL) || (neg && v > 0x80000000ULL)) {
    errno = ERANGE;
    return neg ? (long)INT32_MIN : (long)INT32_MAX;
  }
  return neg ? -(long)v : (long)v;
}
// A minus sign negates modulo 2^32, so "-1" gives 0xFFFFFFFF without an error. The range check
// looks at the magnitude only, before the sign is applied.
unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base) {
  bool neg, overflow;
  const WCHAR* stop;
  unsigned long long v = ParseInteger(s, base, &neg, &stop, &overflow);
  if (end) *end = const_cast<WCHAR*>(stop);
  if (overflow || v > 0xFFFFFFFFULL) {
    errno = ERANGE;
    return 0xFFFFFFFFUL;
  }
  uint32_t r = (uint32_t)v;
  return neg ? (uint32_t)(0u - r) : r;
}
double wcstod(const WCHAR* s, WCHAR** end) {
  // strtod needs narrow text, so the leading ASCII run is copied one unit to one byte. The offset
  // where strtod stops is therefore also the offset in s.
  std::string narrow;
  const WCHAR* p = s;
  while (*p && *p < 0x80) narrow.push_back((char)*p++);
  char* e = nullptr;
  double v = strtod(narrow.c_str(), &e);
  if (end) *end = const_cast<WCHAR*>(s + (e - narrow.c_str()));
  return v;
}
// Inherits the clamping of wcstol: "3000000000" gives 2147483647.
int _wtoi(const WCHAR* s) { return (int)wcstol(s, nullptr, 10); }
long _wtol(const WCHAR* s) { return wcstol(s, nullptr, 10); }
double _wtof(const WCHAR* s) { return wcstod(s, nullptr); }

namespace {
// Copies at most count characters and always terminates when it succeeds; a count of (size_t)-1
// means the whole string. A null or empty destination is refused untouched, while a null source
// empties it.
template <typename C>
int CopyS(C* dst, size_t dstCount, const C* src, size_t count) {
  if (!dst || !dstCount) return EINVAL;
  if (!src) {
    dst[0] = 0;
    return EINVAL;
  }
  size_t i = 0;
  for (; i < count && src[i]; ++i) {
    // One place is kept for the terminator. With dstCount 3, "ab" fits, but "abc" fails at i = 2
    // and leaves an empty string, not a cut one.
    if (i + 1 >= dstCount) {
      dst[0] = 0;
      return ERANGE;
    }
    dst[i] = src[i];
  }
  dst[i] = 0;
  return 0;
}
template <typename C>
size_t Len(const C* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}
template <typename C>
int CatS(C* dst, size_t dstCount, const C* src) {
  if (!dst || !dstCount) return EINVAL;
  size_t used = 0;
  while (used < dstCount && dst[used]) ++used;
  // No terminator within dstCount means there is no valid string to append to, so the search never
  // reads past the buffer.
  if (used == dstCount || !src) {
    dst[0] = 0;
    return EINVAL;
  }
  int r = CopyS(dst + used, dstCount - used, src, (size_t)-1);
  // CopyS saw only the tail and emptied just that; this clears the text that stood before it as
  // well.
  if (r) dst[0] = 0;
  return r;
}
}  // namespace

int wcscpy_s(WCHAR* dst, size_t dstCount, const WCHAR* src) { return CopyS(dst, dstCount, src, (size_t)-1); }
int wcsncpy_s(WCHAR* dst, size_t dstCount, const WCHAR* src, size_t count) { return CopyS(dst, dstCount, src, count); }
int wcscat_s(WCHAR* dst, size_t dstCount, const WCHAR* src) { return CatS(dst, dstCount, src); }
int strcpy_s(char* dst, size_t dstCount, const char* src) { return CopyS(dst, dstCount, src, (size_t)-1); }
int strncpy_s(char* dst, size_t dstCount, const char* src, size_t count) { return CopyS(dst, dstCount, src, count); }
int strcat_s(char* dst, size_t dstCount, const char* src) { return CatS(dst, dstCount, src); }
int _stricmp(const char* a, const char* b) {
  while (*a && LowerA(*a) == LowerA(*b)) ++a, ++b;
  // Through unsigned char, bytes from 0x80 up sort after ASCII whether or not plain char is
  // signed. They are not case folded.
  return (int)(unsigned char)LowerA(*a) - (int)(unsigned char)LowerA(*b);
}
int _strnicmp(const char* a, const char* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    if (LowerA(*a) != LowerA(*b) || !*a) return (int)(unsigned char)LowerA(*a) - (int)(unsigned char)LowerA(*b);
  }
  return 0;
}
char* _strupr(char* s) {
  for (char* p = s; *p; ++p) *p = UpperA(*p);
  return s;
}
char* _strlwr(char* s) {
  for (char* p = s; *p; ++p) *p = LowerA(*p);
  return s;
}

// A null string counts as empty here, where wcslen would dereference it.
int lstrlenW(LPCWSTR s) { return s ? (int)wcslen(s) : 0; }
int lstrlenA(LPCSTR s) { return s ? (int)strlen(s) : 0; }
LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) { return (dst && src) ? wcscpy(dst, src) : nullptr; }
LPSTR lstrcpyA(LPSTR dst, LPCSTR src) { return (dst && src) ? strcpy(dst, src) : nullptr; }
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int maxChars) {
  // With no room even for a terminator, dst is returned as it was.
  if (!dst || !src || maxChars <= 0) return dst;
  int i = 0;
  // maxChars includes the terminator: with 4, "abcdef" becomes "abc". Truncation is not reported.
  for (; i < maxChars - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int maxChars) {
  if (!dst || !src || maxChars <= 0) return dst;
  int i = 0;
  for (; i < maxChars - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}
LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) { return (dst && src) ? wcscat(dst, src) : nullptr; }
LPSTR lstrcatA(LPSTR dst, LPCSTR src) { return (dst && src) ? strcat(dst, src) : nullptr; }
// Reduces the unit differences of the compare functions to -1, 0 or 1.
static int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
// Null compares as an empty string, so two nulls are equal and a null sorts before any text.
int lstrcmpW(LPCWSTR a, LPCWSTR b) { return Sign(wcscmp(a ? a : u"", b ? b : u"")); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return Sign(_wcsicmp(a ? a : u"", b ? b : u"")); }
int lstrcmpA(LPCSTR a, LPCSTR b) { return Sign(strcmp(a ? a : "", b ? b : "")); }
int lstrcmpiA(LPCSTR a, LPCSTR b) { return Sign(_stricmp(a ? a : "", b ? b : "")); }
LPWSTR CharUpperW(LPWSTR s) {
  // A pointer value that fits in 16 bits is not an address but a single character, and the folded
  // character is returned the same way.
  if (IS_INTRESOURCE(s)) return (LPWSTR)(ULONG_PTR)Upper((WCHAR)(ULONG_PTR)s);
  return _wcsupr(s);
}
LPWSTR CharLowerW(LPWSTR s) {
  if (IS_INTRESOURCE(s)) return (LPWSTR)(ULONG_PTR)Lower((WCHAR)(ULONG_PTR)s);
  return _wcslwr(s);
}
DWORD CharUpperBuffW(LPWSTR s, DWORD len) {
  // Works by length alone: zeros inside the buffer do not stop it, and no terminator is needed or
  // added.
  for (DWORD i = 0; i < len; ++i) s[i] = Upper(s[i]);
  return len;
}

namespace {
// Copies at most cchSrc characters. A null src is treated as an empty string and succeeds, unlike
// in CopyS.
template <typename C>
HRESULT CchCopy(C* dst, size_t cch, const C* src, size_t cchSrc) {
  if (!dst || cch == 0) return STRSAFE_E_INVALID_PARAMETER;
  size_t i = 0;
  for (; i < cchSrc && src && src[i]; ++i) {
    if (i + 1 >= cch) {
      // Truncation keeps the part that fitted, terminated, and reports the error. With cch 3,
      // "abc" leaves "ab".
      dst[i] = 0;
      return STRSAFE_E_INSUFFICIENT_BUFFER;
    }
    dst[i] = src[i];
  }
  dst[i] = 0;
  return S_OK;
}
template <typename C>
HRESULT CchCat(C* dst, size_t cch, const C* src) {
  if (!dst || cch == 0) return STRSAFE_E_INVALID_PARAMETER;
  size_t used = 0;
  while (used < cch && dst[used]) ++used;
  // Without a terminator inside cch there is no end to append at, and dst stays unchanged.
  if (used == cch) return STRSAFE_E_INVALID_PARAMETER;
  return CchCopy(dst + used, cch - used, src, (size_t)-1);
}
}  // namespace

HRESULT StringCchCopyW(LPWSTR dst, size_t cch, LPCWSTR src) { return CchCopy(dst, cch, src, (size_t)-1); }
HRESULT StringCchCopyNW(LPWSTR dst, size_t cch, LPCWSTR src, size_t cchSrc) { return CchCopy(dst, cch, src, cchSrc); }
HRESULT StringCchCatW(LPWSTR dst, size_t cch, LPCWSTR src) { return CchCat(dst, cch, src); }
HRESULT StringCchCopyA(LPSTR dst, size_t cch, LPCSTR src) { return CchCopy(dst, cch, src, (size_t)-1); }
HRESULT StringCchCatA(LPSTR dst, size_t cch, LPCSTR src) { return CchCat(dst, cch, src); }
// The size is in bytes here. An odd last byte is dropped, and a cb of 1 becomes 0 units, which
// CchCopy refuses.
HRESULT StringCbCopyW(LPWSTR dst, size_t cb, LPCWSTR src) { return CchCopy(dst, cb / sizeof(WCHAR), src, (size_t)-1); }
HRESULT StringCbCatW(LPWSTR dst, size_t cb, LPCWSTR src) { return CchCat(dst, cb / sizeof(WCHAR), src); }
HRESULT StringCchLengthW(LPCWSTR s, size_t cchMax, size_t* len) {
  if (!s) {
    if (len) *len = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  // Reaching cchMax means no terminator was found within the limit, so a string of exactly cchMax
  // units fails: "abc" needs a cchMax of at least 4.
  size_t n = wcsnlen(s, cchMax);
  if (len) *len = (n == cchMax) ? 0 : n;
  return n == cchMax ? STRSAFE_E_INVALID_PARAMETER : S_OK;
}

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// The number of leading bytes below 0x80, checked eight at a time.
size_t AsciiPrefix(const unsigned char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    // memcpy reads the word at any alignment, which a pointer cast would not allow.
    std::memcpy(&word, p + i, 8);
    // Some byte in this block is not ASCII; the loop after this one finds which. That loop also
    // handles the last bytes, fewer than eight.
    if (word & kHighBits) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The number of leading UTF-16 units below 0x80, checked four at a time.
size_t AsciiPrefix(const char16_t* p, size_t n) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    // The mask covers bits 7 to 15 of each unit. It is the same in all four units, so byte order
    // does not matter.
    if (word & 0xFF80FF80FF80FF80ULL) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

}  // namespace

// Both conversions write into a buffer sized for the worst case and cut it to what was written:
// runs of ASCII are copied unit for unit, everything else goes through the decoder one sequence
// at a time. Malformed UTF-8 gives U+FFFD for each byte that starts no valid sequence (a cut or
// overlong sequence, a surrogate, a value past U+10FFFF), and an unpaired surrogate gives U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s) {
  // The smallest value that needs each number of continuation bytes, indexed by need. It catches
  // overlong forms: C0 AF decodes to 0x2F, below 0x80, and is refused.
  static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  const auto* in = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  std::u16string out;
  out.resize(n);  // no sequence gives more units than it has bytes
  char16_t* o = out.data();
  size_t i = 0;
  while (i < n) {
    size_t ascii = AsciiPrefix(in + i, n - i);
    for (size_t k = 0; k < ascii; ++k) o[k] = char16_t(in[i + k]);
    o += ascii;
    i += ascii;
    if (i == n) break;
    unsigned char c = in[i];
    uint32_t cp;
    size_t need;
    if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, need = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, need = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, need = 3;
    } else {
      *o++ = 0xFFFD;
      ++i;
      continue;
    }
    // i + need is the index of the last byte of the sequence, so a sequence cut off by the end of
    // the input is rejected before any byte beyond it is read.
    bool ok = i + need < n;
    for (size_t k = 1; ok && k <= need; ++k) {
      unsigned char cc = in[i + k];
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp < kMin[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      *o++ = 0xFFFD;
      // Only the lead byte is skipped, so the bytes after it are examined afresh. E2 82 at the end
      // of the input gives two U+FFFD, and a valid character after a bad lead byte is not lost.
      ++i;
      continue;
    }
    i += need + 1;
    if (cp >= 0x10000) {
      // Leaves 20 bits, ten for each surrogate. U+1F600 gives 0xF600, hence D83D and DE00.
      cp -= 0x10000;
      *o++ = char16_t(0xD800 + (cp >> 10));
      *o++ = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = char16_t(cp);
    }
  }
  out.resize(size_t(o - out.data()));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  const char16_t* in = s.data();
  const size_t n = s.size();
  // Measuring the ASCII prefix first keeps the buffer small: pure ASCII text gets exactly n bytes
  // and not three times as many.
  size_t i = AsciiPrefix(in, n);
  std::string out;
  // Past the ASCII prefix a unit gives at most three bytes (a pair gives four for two units).
  out.resize(i + 3 * (n - i));
  char* o = out.data();
  for (size_t k = 0; k < i; ++k) o[k] = char(in[k]);
  o += i;
  while (i < n) {
    size_t ascii = AsciiPrefix(in + i, n - i);
    for (size_t k = 0; k < ascii; ++k) o[k] = char(in[i + k]);
    o += ascii;
    i += ascii;
    if (i == n) break;
    uint32_t cp = in[i];
    // A high surrogate counts only with a low one right behind it. The ++i inside the branch
    // consumes the low half, and the ++i after the branches moves past the last unit used.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    ++i;
    // There is no one-byte case, because AsciiPrefix has already taken every unit below 0x80.
    if (cp < 0x800) {
      *o++ = char(0xC0 | (cp >> 6));
      *o++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *o++ = char(0xE0 | (cp >> 12));
      *o++ = char(0x80 | ((cp >> 6) & 0x3F));
      *o++ = char(0x80 | (cp & 0x3F));
    } else {
      *o++ = char(0xF0 | (cp >> 18));
      *o++ = char(0x80 | ((cp >> 12) & 0x3F));
      *o++ = char(0x80 | ((cp >> 6) & 0x3F));
      *o++ = char(0x80 | (cp & 0x3F));
    }
  }
  out.resize(size_t(o - out.data()));
  return out;
}
