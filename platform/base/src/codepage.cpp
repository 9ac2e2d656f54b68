// Code-page conversions: UTF-8 and 1252 by table, other code pages through iconv, character by
// character so that undefined sequences and unmappable characters are handled as Windows does.
#include "ansitext.h"
#include "convert.h"
#include "winbase.h"
#include "winnls.h"
#include "wstr.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

// Characters for bytes 0x80 to 0x9F, indexed by byte minus 0x80 and searched in reverse when
// encoding. The five positions without a printable character hold the control code of the same
// value, so every byte decodes and round-trips.
const char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Base letters of U+0100..U+017F, the best fit for a code page that lacks the accented form.
const char kLatinExtendedA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// 128 letters plus the terminator. A missing or extra letter would shift the substitutes of all
// characters after it.
static_assert(sizeof(kLatinExtendedA) == 129, "one letter per character");

// Proposes a plainer character, or 0 when there is none. U+0101 takes index 1 and gives 'a';
// full-width U+FF21 gives 0xFF21 - 0xFF01 + 0x21 = 0x41, 'A'. The result is only a candidate: the
// caller still has to encode it in the target code page.
char32_t BestFit(char32_t c) {
  if (c >= 0x100 && c <= 0x17F) return (unsigned char)kLatinExtendedA[c - 0x100];
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFF01 + 0x21;  // full-width ASCII
  if (c >= 0x2000 && c <= 0x200A) return u' ';
  if (c == 0x2010 || c == 0x2011) return u'-';
  if (c == 0x2032) return u'\'';
  if (c == 0x2033) return u'"';
  return 0;
}

// Lead bytes of the double-byte code pages as two inclusive ranges. Code page 932 needs both,
// because the bytes between them are single-byte characters; the others repeat one range.
struct DbcsRange {
  UINT cp;
  BYTE lo1, hi1, lo2, hi2;
} const kLeadBytes[] = {
    {932, 0x81, 0x9F, 0xE0, 0xFC},
    {936, 0x81, 0xFE, 0x81, 0xFE},
    {949, 0x81, 0xFE, 0x81, 0xFE},
    {950, 0x81, 0xFE, 0x81, 0xFE},
};

bool IsDbcs(UINT cp) {
  for (const auto& r : kLeadBytes)
    if (r.cp == cp) return true;
  return false;
}
// A code page missing from the table, UTF-8 included, has no lead bytes by this test.
bool IsLead(UINT cp, BYTE b) {
  for (const auto& r : kLeadBytes)
    if (r.cp == cp) return (b >= r.lo1 && b <= r.hi1) || (b >= r.lo2 && b <= r.hi2);
  return false;
}

UINT g_acpOverride;

// Windows code page -> iconv name.
std::string IconvName(UINT cp) {
  if (cp == 20127) return "ASCII";
  if (cp == 28591) return "ISO-8859-1";
  if (cp == 10000) return "MACINTOSH";
  return "CP" + std::to_string(cp);
}

// Conversions of single characters, cached per code page.
struct PageCache {
  // A copy would hold the same iconv descriptors, and both destructors would close them.
  PageCache() = default;
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;
  // The converters are closed with the cache (at exit), so none is left open.
  ~PageCache() {
    if (toWide != (iconv_t)-1) iconv_close(toWide);
    if (fromWide != (iconv_t)-1) iconv_close(fromWide);
  }
  // The value iconv_open returns on failure, so the destructor can skip a converter that was not
  // opened.
  iconv_t toWide = (iconv_t)-1, fromWide = (iconv_t)-1;
  std::map<std::string, char32_t> decoded;   // 0xFFFFFFFF: undefined
  std::map<char32_t, std::string> encoded;   // empty: unmappable
};
// Guards the cache map, the per-page results and the use of the converters. An iconv descriptor
// carries conversion state, so two threads must not run the same one at once.
std::mutex g_cacheLock;
std::map<UINT, PageCache> g_caches;

// Call with g_cacheLock held. A code page that iconv does not support leaves its entry behind, so
// later calls answer null without trying to open it again. The returned pointer stays valid as
// pages are added, since std::map does not move its elements.
PageCache* CacheFor(UINT cp) {
  auto it = g_caches.find(cp);
  if (it != g_caches.end())
    return it->second.toWide == (iconv_t)-1 || it->second.fromWide == (iconv_t)-1 ? nullptr : &it->second;
  PageCache& c = g_caches[cp];
  // Naming the byte order keeps iconv from writing a byte-order mark, which would otherwise be
  // taken for the first character. It also lets the output be read directly as char32_t on a
  // little-endian host.
  c.toWide = iconv_open("UTF-32LE", IconvName(cp).c_str());
  c.fromWide = iconv_open(IconvName(cp).c_str(), "UTF-32LE");
  if (c.toWide == (iconv_t)-1 || c.fromWide == (iconv_t)-1) return nullptr;
  return &c;
}

// Asking opens the converters as a side effect, so a conversion that passes this check finds them
// in the cache. The lock is released on return, and DecodeChar and EncodeChar take it again
// themselves.
bool Known(UINT cp) {
  if (cp == CP_UTF8 || cp == 1252) return true;
  std::lock_guard<std::mutex> lock(g_cacheLock);
  return CacheFor(cp) != nullptr;
}

// Decodes one character's bytes; false when the code page does not define them.
bool DecodeChar(UINT cp, const std::string& bytes, char32_t* out) {
  if (cp == 1252) {
    unsigned char b = bytes[0];
    *out = b >= 0x80 && b < 0xA0 ? k1252High[b - 0x80] : b;
    return true;
  }
  std::lock_guard<std::mutex> lock(g_cacheLock);
  PageCache* c = CacheFor(cp);
  if (!c) return false;
  auto it = c->decoded.find(bytes);
  if (it == c->decoded.end()) {
    // Room for four characters makes it visible when a sequence yields more than one. Exactly one
    // leaves 16 - 4 = 12 bytes unused; anything else is treated as undefined.
    char32_t u[4] = {};
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size(), outLeft = sizeof u;
    char* o = reinterpret_cast<char*>(u);
    // Returns the converter to its initial state, so that an earlier failed or incomplete sequence
    // cannot affect this one.
    iconv(c->toWide, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(c->toWide, &in, &inLeft, &o, &outLeft);
    bool ok = r != (size_t)-1 && inLeft == 0 && outLeft == sizeof u - 4;
    // Failures are stored as well, so a repeated undefined sequence does not go through iconv
    // again.
    it = c->decoded.emplace(bytes, ok ? u[0] : 0xFFFFFFFFu).first;
  }
  *out = it->second;
  return it->second != 0xFFFFFFFFu;
}

// Encodes one character; empty when the code page has no exact form of it.
std::string EncodeChar(UINT cp, char32_t ch) {
  if (cp == 1252) {
    // These characters have the same value as their byte. The range 0x80 to 0x9F is left out
    // because it goes through the table.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return std::string(1, (char)ch);
    for (int i = 0; i < 32; ++i)
      if (k1252High[i] == ch) return std::string(1, (char)(0x80 + i));
    return {};
  }
  std::lock_guard<std::mutex> lock(g_cacheLock);
  PageCache* c = CacheFor(cp);
  if (!c) return {};
  auto it = c->encoded.find(ch);
  if (it == c->encoded.end()) {
    char out[8];
    char* in = reinterpret_cast<char*>(&ch);
    size_t inLeft = 4, outLeft = sizeof out;
    char* o = out;
    iconv(c->fromWide, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(c->fromWide, &in, &inLeft, &o, &outLeft);
    // A positive result from iconv counts characters it converted irreversibly, so it is rejected
    // just like an error.
    std::string bytes = r == (size_t)-1 || r > 0 ? std::string() : std::string(out, sizeof out - outLeft);
    // Only exact forms: a form that does not read back as the same character is a best fit.
    if (!bytes.empty()) {
      char32_t back[2] = {};
      char* bin = bytes.data();
      size_t bl = bytes.size(), ol = sizeof back;
      char* bo = reinterpret_cast<char*>(back);
      iconv(c->toWide, nullptr, nullptr, nullptr, nullptr);
      if (iconv(c->toWide, &bin, &bl, &bo, &ol) == (size_t)-1 || back[0] != ch) bytes.clear();
    }
    it = c->encoded.emplace(ch, bytes).first;
  }
  return it->second;
}

// Turns the symbolic code pages into real numbers. The conversions do this first, since their
// later checks and the cache work with the actual number.
UINT Resolve(UINT cp) {
  if (cp == CP_ACP || cp == CP_THREAD_ACP) return GetACP();
  if (cp == CP_OEMCP) return GetOEMCP();
  if (cp == CP_MACCP) return 10000;
  return cp;
}

char16_t DefaultWide(UINT cp) { return cp == 932 ? 0x30FB : (cp == CP_UTF8 ? 0xFFFD : 0x3F); }

void PutUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // Splits a character above U+FFFF into a surrogate pair. U+1F600 leaves 0xF600; its upper bits
    // 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
    c -= 0x10000;
    out.push_back((char16_t)(0xD800 + (c >> 10)));
    out.push_back((char16_t)(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back((char16_t)c);
  }
}

// Strict UTF-8 decoding: false on the first invalid sequence when strict, else U+FFFD for it.
bool DecodeUtf8(const unsigned char* s, size_t n, bool strict, std::u16string& out) {
  // Smallest character allowed for each number of continuation bytes. It rejects overlong forms:
  // C0 80 decodes to 0, below the 0x80 required for one continuation byte.
  static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < n;) {
    unsigned char c = s[i];
    // The lead byte fixes how many continuation bytes follow. 9 marks a byte that cannot start a
    // character; ok is then false at once, so kMin is not indexed with it.
    size_t need = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    uint32_t cp = need == 0 ? c : need == 1 ? (c & 0x1F) : need == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = need != 9;
    size_t k = 1;
    for (; ok && k <= need; ++k) {
      if (i + k >= n || (s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (ok && (cp < kMin[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      if (strict) return false;
      out.push_back(0xFFFD);
      // Only the offending first byte is skipped and decoding resumes at the next one. E2 82 41
      // therefore gives U+FFFD twice and then 'A', so a valid character after a broken sequence is
      // kept.
      i += 1;
      continue;
    }
    PutUtf16(out, cp);
    i += need + 1;
  }
  return true;
}

// Sets the error and returns 0, the failure result of both conversions, so that they can report
// and leave in one statement.
int Fail(DWORD e) {
  SetLastError(e);
  return 0;
}

// Whether every unit is ASCII: every code page but the Mac one maps those to themselves, so a
// conversion of such a text is a plain copy.
template <typename Unit>
bool AllAscii(const Unit* text, size_t n) {
  // Plain char may be signed: byte 0xE9 would compare as -23 and pass for ASCII without the
  // unsigned cast.
  for (size_t i = 0; i < n; ++i)
    if (static_cast<std::make_unsigned_t<Unit>>(text[i]) >= 0x80) return false;
  return true;
}

// The answer of a conversion whose output is the input unit for unit: the size, or the copy
// when it fits.
template <typename From, typename To>
int CopyUnits(const From* from, size_t n, To* dest, int destUnits) {
  // A destination size of 0 asks for the required size. When the text does not fit, nothing is
  // written.
  if (destUnits == 0) return (int)n;
  if (n > (size_t)destUnits) return Fail(ERROR_INSUFFICIENT_BUFFER);
  for (size_t i = 0; i < n; ++i) dest[i] = static_cast<To>(static_cast<std::make_unsigned_t<From>>(from[i]));
  return (int)n;
}

}  // namespace

// Checks the arguments, builds the whole result in a local string, then either reports its size or
// copies it. The destination is thus untouched on failure, and a size query runs the same
// conversion as the real call.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dest, int destChars) {
  UINT cp = Resolve(codePage);
  if (!src || srcBytes == 0 || srcBytes < -1 || destChars < 0 || (dest == nullptr && destChars)) return Fail(ERROR_INVALID_PARAMETER);
  if (!Known(cp)) return Fail(ERROR_INVALID_PARAMETER);
  if (cp == CP_UTF8 ? (flags & ~MB_ERR_INVALID_CHARS) != 0
                    : (flags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) != 0 ||
                          ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE)))
    return Fail(ERROR_INVALID_FLAGS);
  // With -1 the terminator is converted and counted too. With an explicit length the output gets a
  // terminator only if the input range contains one.
  size_t n = srcBytes == -1 ? strlen(src) + 1 : (size_t)srcBytes;
  bool strict = flags & MB_ERR_INVALID_CHARS;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  // Placed after the code page and flag checks, so invalid arguments fail for plain ASCII text as
  // well.
  if (cp != 10000 && AllAscii(s, n)) return CopyUnits(s, n, dest, destChars);
  std::u16string out;
  out.reserve(n);  // no code page gives more units than bytes
  if (cp == CP_UTF8) {
    if (!DecodeUtf8(s, n, strict, out)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  } else {
    bool dbcs = IsDbcs(cp);
    for (size_t i = 0; i < n;) {
      // Two bytes are taken only if a trail byte exists. A lead byte at the end of the input is
      // dealt with below, before DecodeChar is called.
      size_t len = (dbcs && IsLead(cp, s[i]) && i + 1 < n) ? 2 : 1;
      if (s[i] < 0x80 && cp != 10000) {
        out.push_back(s[i]);
        i += 1;
        continue;
      }
      char32_t c;
      if (dbcs && IsLead(cp, s[i]) && i + 1 >= n) {
        if (strict) return Fail(ERROR_NO_UNICODE_TRANSLATION);  // a lead byte without its trail
        out.push_back(DefaultWide(cp));
        i += 1;
        continue;
      }
      if (!DecodeChar(cp, std::string(reinterpret_cast<const char*>(s + i), len), &c)) {
        if (strict) return Fail(ERROR_NO_UNICODE_TRANSLATION);
        c = DefaultWide(cp);
      }
      PutUtf16(out, c);
      i += len;
    }
  }
  if (destChars == 0) return (int)out.size();
  if (out.size() > (size_t)destChars) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::copy(out.begin(), out.end(), dest);
  return (int)out.size();
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dest, int destBytes,
                        LPCSTR defaultChar, LPBOOL usedDefault) {
  UINT cp = Resolve(codePage);
  if (!src || srcChars == 0 || srcChars < -1 || destBytes < 0 || (dest == nullptr && destBytes)) return Fail(ERROR_INVALID_PARAMETER);
  if (!Known(cp)) return Fail(ERROR_INVALID_PARAMETER);
  if (cp == CP_UTF8) {
    // The default-character arguments are refused for UTF-8, which has a form for every character;
    // a lone surrogate is handled by its own flag instead.
    if (defaultChar || usedDefault) return Fail(ERROR_INVALID_PARAMETER);
    if (flags & ~WC_ERR_INVALID_CHARS) return Fail(ERROR_INVALID_FLAGS);
  } else if (flags & ~(WC_NO_BEST_FIT_CHARS | WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR)) {
    return Fail(ERROR_INVALID_FLAGS);
  }
  size_t n = srcChars == -1 ? wcslen(src) + 1 : (size_t)srcChars;
  if (cp != 10000 && AllAscii(src, n)) {
    if (usedDefault) *usedDefault = FALSE;
    return CopyUnits(src, n, dest, destBytes);
  }
  std::string out;
  out.reserve(n);
  bool used = false;
  // The replacement may be two bytes long in a double-byte code page and one byte elsewhere;
  // anything beyond that in defaultChar is ignored.
  std::string fallback = defaultChar ? std::string(defaultChar, strnlen(defaultChar, IsDbcs(cp) ? 2 : 1)) : "?";
  for (size_t i = 0; i < n; ++i) {
    char32_t c = src[i];
    bool lone = false;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
      // The increment consumes the low half of the pair, and the loop's own step then moves past
      // it. A surrogate without its partner falls through to the lone case.
      c = 0x10000 + ((c - 0xD800) << 10) + (src[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      lone = true;
    }
    if (cp == CP_UTF8) {
      if (lone) {
        if (flags & WC_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
        c = 0xFFFD;
      }
      std::u16string one;
      PutUtf16(one, c);
      out += Utf16ToUtf8(one);
      continue;
    }
    if (c < 0x80 && cp != 10000) {
      out.push_back((char)c);
      continue;
    }
    // Tries the exact form, then the best fit, then the fallback. In 1252, U+0101 has no byte of
    // its own, so BestFit gives 'a' and the output is 0x61. With WC_NO_BEST_FIT_CHARS the same
    // character becomes the fallback and counts as a default.
    std::string bytes = lone ? std::string() : EncodeChar(cp, c);
    if (bytes.empty() && !(flags & WC_NO_BEST_FIT_CHARS)) {
      if (char32_t fit = BestFit(c)) bytes = EncodeChar(cp, fit);
    }
    if (bytes.empty()) {
      bytes = fallback;
      used = true;
    }
    out += bytes;
  }
  // Set before the size checks, so a size query or a call with too small a buffer also reports
  // whether the fallback was needed.
  if (usedDefault) *usedDefault = used;
  if (destBytes == 0) return (int)out.size();
  if (out.size() > (size_t)destBytes) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(dest, out.data(), out.size());
  return (int)out.size();
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b) { return IsLead(Resolve(codePage), b); }
BOOL IsDBCSLeadByte(BYTE b) { return IsLead(GetACP(), b); }
// The symbolic values up to CP_THREAD_ACP are selectors, not code pages, so they are refused even
// though the conversions accept them.
BOOL IsValidCodePage(UINT codePage) { return codePage > CP_THREAD_ACP && Known(codePage); }

void QxvSetAnsiCodePage(UINT codePage) { g_acpOverride = codePage; }

namespace qxv {
// The formatter's conversions: what cannot be converted becomes '?' (or U+003F) as in Windows.
std::u16string AnsiToWide(const char* text, size_t length) {
  // An empty text returns early because the conversion treats a length of 0 as an invalid
  // argument. Otherwise one call measures and a second fills; if measuring fails, the result is
  // empty.
  if (!length) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text, (int)length, nullptr, 0);
  std::u16string w((size_t)(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, (int)length, w.data(), n);
  return w;
}
std::string WideToAnsi(const char16_t* text, size_t length) {
  if (!length) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text, (int)length, nullptr, 0, nullptr, nullptr);
  std::string a((size_t)(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, (int)length, a.data(), n, nullptr, nullptr);
  return a;
}
UINT AcpOverride() { return g_acpOverride; }
}  // namespace qxv

std::string WideToAnsi(const WCHAR* text) {
  if (!text) return {};
  const size_t length = wcslen(text);
  if (!length) return {};
  // One pass into room for four bytes a unit, which every ANSI code page's forms fit; the text
  // is measured first only when that does not do.
  std::string out(length * 4, '\0');
  int n = WideCharToMultiByte(CP_ACP, 0, text, (int)length, out.data(), (int)out.size(), nullptr, nullptr);
  // Covers both a buffer that was too small and a real failure. The measuring call separates them:
  // it gives a positive size in the first case and 0 in the second.
  if (n <= 0) {
    n = WideCharToMultiByte(CP_ACP, 0, text, (int)length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    out.assign(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, (int)length, out.data(), n, nullptr, nullptr);
  }
  // Cuts the unused part of the generous buffer. The terminator was not part of the converted
  // length, so n counts text only.
  out.resize(size_t(n));
  return out;
}
