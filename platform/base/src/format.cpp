// The formatter behind every printf-shaped function of the family, and its checked variant.
#include "convert.h"
#include "winbase.h"
#include "winformat.h"
#include "wstr.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Ptr stands for z, t and a bare I, and is read as 64 bits; j is stored as LL.
enum class Size { None, H, HH, L, LL, I32, I64, Ptr, W, LD };

// One parsed conversion. A width or precision of -1 means that none was given.
struct Spec {
  bool minus = false, plus = false, space = false, hash = false, zero = false;
  int width = -1, precision = -1;  // -2: taken from an argument ('*')
  Size size = Size::None;
  char conv = 0;
};

// What a conversion takes from the argument list.
enum class Takes { Nothing, Int32, Int64, Double, Wide, Narrow, Pointer, Bad };

// Wide output consists of two-byte UTF-16 units, so the test is on the unit size and does not
// involve the host's wchar_t.
template <typename C>
bool IsWideFormat() { return sizeof(C) == 2; }

// Parses one conversion after its '%'; p is left after it. False for a malformed one.
template <typename C>
bool ParseSpec(const C*& p, Spec* s) {
  // Flags may come in any order and may repeat. A 0 met here is a flag and never the start of the
  // width: "%-08d" gives minus, zero and width 8.
  for (;; ++p) {
    if (*p == '-') s->minus = true;
    else if (*p == '+') s->plus = true;
    else if (*p == ' ') s->space = true;
    else if (*p == '#') s->hash = true;
    else if (*p == '0') s->zero = true;
    else break;
  }
  // Reads '*' or digits. With neither it answers false and leaves both p and *out as they were.
  auto number = [&](int* out) {
    if (*p == '*') {
      *out = -2;
      ++p;
      return true;
    }
    if (*p < '0' || *p > '9') return false;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + (*p++ - '0');
      if (v > 100000000) v = 100000000;  // beyond any buffer; keeps the count in range
    }
    *out = (int)v;
    return true;
  };
  // A missing width is legal, so the answer is dropped and the width stays -1.
  number(&s->width);
  if (*p == '.') {
    ++p;
    // A point without digits means precision 0, while no point at all leaves -1 and so the default
    // of the conversion.
    if (!number(&s->precision)) s->precision = 0;
  }
  if (p[0] == 'I' && p[1] == '6' && p[2] == '4') s->size = Size::I64, p += 3;
  else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') s->size = Size::I32, p += 3;
  else if (p[0] == 'I') s->size = Size::Ptr, p += 1;
  else if (p[0] == 'h' && p[1] == 'h') s->size = Size::HH, p += 2;
  else if (p[0] == 'l' && p[1] == 'l') s->size = Size::LL, p += 2;
  else if (p[0] == 'h') s->size = Size::H, p += 1;
  else if (p[0] == 'l') s->size = Size::L, p += 1;
  else if (p[0] == 'w') s->size = Size::W, p += 1;
  else if (p[0] == 'j') s->size = Size::LL, p += 1;
  else if (p[0] == 'z' || p[0] == 't') s->size = Size::Ptr, p += 1;
  else if (p[0] == 'L') s->size = Size::LD, p += 1;
  // A format that ends inside a conversion, as "50%" does, is malformed. In a wide format the
  // upper limit also keeps the cast below lossless: U+0164 would otherwise shrink to 'd'.
  if (!*p || *p > 0x7F) return false;
  s->conv = (char)*p++;
  return true;
}

// Format and Acceptable both ask this function, so the check and the formatting agree on what a
// conversion reads from the arguments.
template <typename C>
Takes WhatItTakes(const Spec& s) {
  bool wide = IsWideFormat<C>();
  switch (s.conv) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
      // L is absent here because a Windows long has 32 bits: "%ld" takes an Int32.
      if (s.size == Size::LL || s.size == Size::I64 || s.size == Size::Ptr) return Takes::Int64;
      if (s.size == Size::LD) return Takes::Bad;
      return Takes::Int32;
    case 'c': case 'C':
      return s.size == Size::LL || s.size == Size::I64 || s.size == Size::Ptr ? Takes::Bad : Takes::Int32;
    case 's': case 'S': {
      if (s.size == Size::H) return Takes::Narrow;
      if (s.size == Size::L || s.size == Size::W) return Takes::Wide;
      if (s.size != Size::None) return Takes::Bad;
      // Without a modifier, s means text of the format's own width and S the other one, so "%S" in
      // a wide format takes narrow text.
      bool wideArg = (s.conv == 's') == wide;
      return wideArg ? Takes::Wide : Takes::Narrow;
    }
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
      return Takes::Double;
    case 'p': return Takes::Pointer;
    case '%': return Takes::Nothing;
    default: return Takes::Bad;  // %n and unknown conversions
  }
}

// A bounded output that keeps counting past its end.
template <typename C>
struct Sink {
  // May be null when cap is 0, which is how Count measures without storing.
  C* buf;
  size_t cap;  // characters that may be stored
  size_t len = 0;
  void Put(C c) {
    if (len < cap) buf[len] = c;
    ++len;
  }
  // Stores while there is room and adds the rest to len in one step, so a huge width costs no more
  // than the buffer. With cap 10, len 8 and n 5, two are stored and len becomes 13. A negative n
  // does nothing.
  void Pad(C c, long long n) {
    for (; n > 0 && len < cap; --n) buf[len++] = c;
    if (n > 0) len += (size_t)n;
  }
  template <typename S>
  void Text(const S* s, size_t n) {
    for (size_t i = 0; i < n; ++i) Put((C)s[i]);
  }
};

// Lays out one field. Zeros go between prefix and body, spaces outside both: -5 under "%05d" has
// prefix "-", body "5" and pad 3, giving "-0005". Left alignment overrides zero padding.
template <typename C>
void Emit(Sink<C>& out, const Spec& s, const C* body, size_t n, const char* prefix = "", bool zeroPad = false) {
  size_t plen = strlen(prefix);
  // Computed signed, so that text wider than its field gives a negative pad, which Pad ignores,
  // and not a huge unsigned one.
  long long pad = s.width > 0 ? (long long)s.width - (long long)(n + plen) : 0;
  if (!s.minus && !zeroPad) out.Pad(' ', pad);
  out.Text(prefix, plen);
  if (!s.minus && zeroPad) out.Pad('0', pad);
  out.Text(body, n);
  if (s.minus) out.Pad(' ', pad);
}

template <typename C>
void FormatInteger(Sink<C>& out, const Spec& s, unsigned long long magnitude, bool negative) {
  // The longest case is a 64-bit value in octal, 22 digits.
  char digits[72];
  int n = 0;
  unsigned base = s.conv == 'o' ? 8 : (s.conv == 'x' || s.conv == 'X' || s.conv == 'p') ? 16 : 10;
  const char* set = (s.conv == 'X' || s.conv == 'p') ? "0123456789ABCDEF" : "0123456789abcdef";
  // Digits come out lowest first and are reversed below. Zero yields none, so the default
  // precision of 1 supplies its "0", while "%.0d" of zero prints nothing.
  for (unsigned long long v = magnitude; v; v /= base) digits[n++] = set[v % base];
  // Pointers print as 16 upper-case hex digits, whatever precision the format states.
  int precision = s.conv == 'p' ? 16 : s.precision;
  if (precision < 0) precision = 1;
  std::basic_string<C> body;
  if (precision > n) body.append((size_t)(precision - n), (C)'0');
  for (int i = n - 1; i >= 0; --i) body.push_back((C)digits[i]);
  // The extra octal zero is added only when precision has not already put one in front.
  if (s.conv == 'o' && s.hash && (body.empty() || body[0] != '0')) body.insert(body.begin(), (C)'0');
  const char* prefix = "";
  if (negative) prefix = "-";
  else if (s.plus && (s.conv == 'd' || s.conv == 'i')) prefix = "+";
  else if (s.space && (s.conv == 'd' || s.conv == 'i')) prefix = " ";
  if (s.hash && magnitude && s.conv == 'x') prefix = "0x";
  if (s.hash && magnitude && s.conv == 'X') prefix = "0X";
  // A stated precision switches zero padding off: 7 under "%05.3d" becomes two spaces and "007".
  Emit(out, s, body.data(), body.size(), prefix, s.zero && s.precision < 0);
}

template <typename C>
void FormatDouble(Sink<C>& out, const Spec& s, double v) {
  char spec[32], text[4200];
  // The cap bounds the work of the host call. A precision of -1 passes through and is left out of
  // the host format, which then applies its own default.
  int precision = s.precision > 4096 ? 4096 : s.precision;
  // The host formats the number itself; width is applied here so that it stays bounded.
  snprintf(spec, sizeof spec, "%%%s%s%s%s%s%c", s.plus ? "+" : "", s.space ? " " : "", s.hash ? "#" : "",
           precision >= 0 ? "." : "", precision >= 0 ? std::to_string(precision).c_str() : "", s.conv);
  int n = snprintf(text, sizeof text, spec, v);
  if (n < 0) n = 0;
  // snprintf answers the length it wanted, not the length it stored, so a longer result is cut to
  // the 4199 characters really in text.
  if (n >= (int)sizeof text) n = sizeof text - 1;
  std::basic_string<C> body(text, text + n);
  const char* prefix = "";
  // The sign is split off so that Emit can put zeros behind it: -1.5 under "%08.2f" has prefix "-"
  // and body "1.50", giving "-0001.50".
  if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) {
    prefix = body[0] == '-' ? "-" : body[0] == '+' ? "+" : " ";
    body.erase(body.begin());
  }
  // Infinity minus itself is not a number and a NaN differs from itself, so both fail this test
  // and are padded with spaces even when the 0 flag is set.
  bool finite = v == v && v - v == 0;
  Emit(out, s, body.data(), body.size(), prefix, s.zero && finite);
}

// S is the character type of the argument and C that of the output; they differ for "%S" and for
// the h, l and w modifiers that cross over.
template <typename C, typename S>
void FormatText(Sink<C>& out, const Spec& s, const S* text) {
  static const char kNull[] = "(null)";
  if (!text) {
    std::basic_string<C> n(kNull, kNull + 6);
    size_t len = s.precision >= 0 && (size_t)s.precision < 6 ? (size_t)s.precision : 6;
    Emit(out, s, n.data(), len);
    return;
  }
  size_t len = 0;
  while (text[len] && (s.precision < 0 || len < (size_t)s.precision)) ++len;
  if constexpr (sizeof(C) == sizeof(S)) {
    Emit(out, s, reinterpret_cast<const C*>(text), len);
  } else if constexpr (sizeof(C) == 2) {
    // The precision has already cut the source text in its own units, whereas the width is padded
    // by the length after conversion.
    std::u16string w = qxv::AnsiToWide(text, len);
    Emit(out, s, w.data(), w.size());
  } else {
    std::string a = qxv::WideToAnsi(text, len);
    Emit(out, s, a.data(), a.size());
  }
}

// Arguments from a va_list.
struct VaArgs {
  // Held by pointer so that each read advances the caller's list. The fetched type must match what
  // WhatItTakes reported, since a va_list carries no types.
  va_list* ap;
  int Int() { return va_arg(*ap, int); }
  long long Int64() { return va_arg(*ap, long long); }
  double Double() { return va_arg(*ap, double); }
  const WCHAR* Wide() { return va_arg(*ap, const WCHAR*); }
  const char* Narrow() { return va_arg(*ap, const char*); }
  const void* Pointer() { return va_arg(*ap, const void*); }
};

// Arguments from a checked list (kinds already verified).
struct ListArgs {
  // Reads without checking kind or count, so Acceptable must have passed the same format and list
  // first.
  const QxvFormatArg* a;
  size_t next = 0;
  int Int() { return (int)a[next++].v.i; }
  long long Int64() { return a[next++].v.i; }
  double Double() { return a[next++].v.d; }
  const WCHAR* Wide() { return a[next++].v.ws; }
  const char* Narrow() { return a[next++].v.s; }
  const void* Pointer() { return a[next++].v.p; }
};

// Formats into out. Answers false for a format the run-time refuses (%n, unknown conversions);
// legacy (the wsprintf rules) writes such a conversion's letter instead and has no floating point.
template <typename C, typename A>
bool Format(Sink<C>& out, const C* f, A& args, bool legacy) {
  // Arguments are read strictly in the order width, precision, value. On a false answer, text from
  // before the refused conversion is already in out, and it is up to the caller to clear it.
  for (const C* p = f; *p;) {
    if (*p != '%') {
      out.Put(*p++);
      continue;
    }
    ++p;
    Spec s;
    const C* start = p;
    if (!ParseSpec(p, &s)) {
      if (!legacy) return false;
      // Resumes just after the '%', which is dropped, and copies what follows as plain text: "%5"
      // at the end of a format writes "5".
      p = start;
      continue;
    }
    if (s.width == -2) {
      int w = args.Int();
      // A negative width from the argument list means left alignment in a field of the positive
      // size.
      if (w < 0) s.minus = true, w = -w;
      s.width = w;
    }
    if (s.precision == -2) {
      int pr = args.Int();
      // A negative precision from the argument list counts as none given.
      s.precision = pr < 0 ? -1 : pr;
    }
    Takes t = WhatItTakes<C>(s);
    // No value is fetched for such a conversion: "%f" writes "f" and leaves the argument where it
    // is.
    if (legacy && (t == Takes::Double || t == Takes::Bad)) {
      out.Put((C)s.conv);
      continue;
    }
    bool wideOut = sizeof(C) == 2;
    switch (t) {
      case Takes::Nothing: out.Put('%'); break;
      case Takes::Bad: return false;
      case Takes::Double: FormatDouble(out, s, args.Double()); break;
      case Takes::Pointer: FormatInteger(out, s, (unsigned long long)(uintptr_t)args.Pointer(), false); break;
      case Takes::Wide: FormatText(out, s, args.Wide()); break;
      case Takes::Narrow: FormatText(out, s, args.Narrow()); break;
      case Takes::Int32:
      case Takes::Int64: {
        long long v = t == Takes::Int64 ? args.Int64() : args.Int();
        if (s.conv == 'c' || s.conv == 'C') {
          // Same rule as for text: c follows the width of the format and C is the opposite, unless
          // l or w asks for wide or h for narrow.
          bool wideChar = s.size == Size::L || s.size == Size::W || (s.size == Size::None && (s.conv == 'c') == wideOut);
          std::basic_string<C> body;
          if constexpr (sizeof(C) == 2) {
            if (wideChar) {
              body.push_back((C)v);
            } else {
              char b = (char)v;
              body = qxv::AnsiToWide(&b, 1);
            }
          } else {
            if (wideChar) {
              char16_t w = (char16_t)v;
              body = qxv::WideToAnsi(&w, 1);
            } else {
              body.push_back((char)v);
            }
          }
          Emit(out, s, body.data(), body.size());
          break;
        }
        bool isSigned = s.conv == 'd' || s.conv == 'i';
        // Short values arrive promoted to int and are cut back to the stated size: -1 prints as
        // 65535 under "%hu". Under "%u" the cut to 32 bits undoes the sign extension, giving
        // 4294967295.
        if (t == Takes::Int32) {
          if (s.size == Size::H) v = isSigned ? (long long)(short)v : (long long)(unsigned short)v;
          else if (s.size == Size::HH) v = isSigned ? (long long)(signed char)v : (long long)(unsigned char)v;
          else v = isSigned ? (long long)(int)v : (long long)(unsigned)v;
        }
        bool negative = isSigned && v < 0;
        // Negated in unsigned arithmetic because the most negative 64-bit value has no positive
        // counterpart in the signed type.
        unsigned long long mag = negative ? 0ull - (unsigned long long)v : (unsigned long long)v;
        FormatInteger(out, s, mag, negative);
        break;
      }
    }
  }
  return true;
}

template <typename C>
int Count(const C* f, va_list ap) {
  if (!f) return -1;
  // Works on a copy, so the caller's list stays at its start. SecureN and CchPrintf rely on this
  // when they format first and count afterwards.
  va_list copy;
  va_copy(copy, ap);
  Sink<C> out{nullptr, 0};
  VaArgs args{&copy};
  bool ok = Format(out, f, args, false);
  va_end(copy);
  // A length that does not fit an int is reported like a refused format.
  return ok && out.len <= 0x7FFFFFFF ? (int)out.len : -1;
}

// The _snprintf family: count characters at most, terminator only when room is left.
template <typename C>
int Bounded(C* buf, size_t count, const C* f, va_list ap) {
  if (!f || (!buf && count)) return -1;
  va_list copy;
  va_copy(copy, ap);
  Sink<C> out{buf, count};
  VaArgs args{&copy};
  bool ok = Format(out, f, args, false);
  va_end(copy);
  if (!ok) {
    if (count) buf[0] = 0;
    return -1;
  }
  if (out.len < count) buf[out.len] = 0;
  // With count 4, "abc" answers 3 with a terminator, "abcd" answers 4 without one, and "abcde"
  // stores four characters and answers -1.
  return out.len <= count ? (int)out.len : -1;
}

// The _s family: the text and its terminator must fit, else an empty buffer and -1.
template <typename C>
int Secure(C* buf, size_t size, const C* f, va_list ap) {
  if (!buf || !size || !f) return -1;
  int n = Bounded(buf, size, f, ap);
  // Bounded accepts a text of exactly size characters, which leaves no room for the terminator and
  // so fails here.
  if (n < 0 || (size_t)n >= size) {
    buf[0] = 0;
    return -1;
  }
  return n;
}

template <typename C>
int SecureN(C* buf, size_t size, size_t count, const C* f, va_list ap) {
  if (!buf || !size || !f) return -1;
  // Room for characters alone, at most size - 1, so a terminator can follow in every branch below.
  size_t room = count == _TRUNCATE ? size - 1 : (count < size ? count : size - 1);
  int n = Bounded(buf, room, f, ap);
  if (n < 0) {
    // Bounded answers -1 both for a refused format and for too long a text; Count tells the two
    // apart, since it fails only on the format or on an enormous length.
    if (count == _TRUNCATE && Count(f, ap) >= 0) {
      buf[room] = 0;  // cut to the buffer
      return -1;
    }
    if (count != _TRUNCATE && count < size && Count(f, ap) > (int)count) {
      buf[count] = 0;  // asked to write at most count characters: done
      return (int)count;
    }
    buf[0] = 0;
    return -1;
  }
  // Needed when the text fills room exactly, as Bounded then writes no terminator.
  buf[n] = 0;
  return n;
}

template <typename C>
HRESULT CchPrintf(C* dest, size_t cch, const C* f, va_list ap) {
  if (!dest || !cch || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  int n = Bounded(dest, cch - 1, f, ap);
  if (n < 0) {
    // Separates a bad format, which empties dest, from a long text, which stays cut and
    // terminated. A null format ends up here as well, because both calls answer -1 for it.
    if (Count(f, ap) < 0) {
      dest[0] = 0;
      return STRSAFE_E_INVALID_PARAMETER;
    }
    dest[cch - 1] = 0;
    return STRSAFE_E_INSUFFICIENT_BUFFER;
  }
  dest[n] = 0;
  return S_OK;
}

template <typename C>
int Legacy(C* buf, const C* f, va_list ap) {
  if (!buf || !f) return 0;
  va_list copy;
  va_copy(copy, ap);
  // These functions are given no buffer size: the caller must provide room for 1024 characters,
  // 1023 of text and the terminator.
  Sink<C> out{buf, 1023};
  VaArgs args{&copy};
  // The answer can be dropped because with legacy set each refused conversion is written out as
  // text and does not fail.
  Format(out, f, args, true);
  va_end(copy);
  size_t n = out.len < 1023 ? out.len : 1023;
  buf[n] = 0;
  return (int)n;
}

// Checks a format against the stated argument kinds.
template <typename C>
bool Acceptable(const C* f, const QxvFormatArg* args, size_t count) {
  size_t next = 0;
  for (const C* p = f; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    Spec s;
    if (!ParseSpec(p, &s)) return false;
    // ParseSpec leaves p behind the conversion and the loop advances once more, so step back or
    // the next character would be skipped.
    --p;
    // A '*' would consume an argument that the list does not describe as a width, so it is refused
    // along with fields above 1024.
    if (s.width == -2 || s.precision == -2 || s.width > 1024 || s.precision > 1024) return false;
    Takes t = WhatItTakes<C>(s);
    if (t == Takes::Nothing) continue;
    // Too few arguments refuse the format; surplus ones at the end are accepted and ignored.
    if (t == Takes::Bad || next >= count) return false;
    QxvArgKind want = t == Takes::Int32 ? QXV_ARG_INT
                      : t == Takes::Int64 ? QXV_ARG_INT64
                      : t == Takes::Double ? QXV_ARG_DOUBLE
                      : t == Takes::Wide ? QXV_ARG_WSTR
                      : t == Takes::Narrow ? QXV_ARG_STR
                                           : QXV_ARG_PTR;
    // Kinds must match exactly: a QXV_ARG_INT64 is not taken for "%d", nor a QXV_ARG_INT for
    // "%lld".
    if (args[next++].kind != want) return false;
  }
  return true;
}

template <typename C>
HRESULT Checked(C* dest, size_t cch, const C* f, const QxvFormatArg* args, size_t count) {
  if (!dest || !cch || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  if (!f) {
    dest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  Sink<C> out{dest, cch - 1};
  HRESULT hr = S_OK;
  // The whole format is verified before anything is written. That lets ListArgs read unchecked and
  // leaves Format no reason to fail, so its answer is dropped.
  if (Acceptable(f, args, count)) {
    ListArgs list{args};
    Format(out, f, list, false);
  } else {
    // A refused format is shown as it stands, percent signs included, and no argument is touched.
    for (const C* p = f; *p; ++p) out.Put(*p);
    hr = QXV_S_FORMAT_LITERAL;
  }
  size_t n = out.len < cch - 1 ? out.len : cch - 1;
  dest[n] = 0;
  // Truncation outranks the literal status, so a refused format that is also too long reports only
  // the small buffer.
  return out.len > cch - 1 ? STRSAFE_E_INSUFFICIENT_BUFFER : hr;
}

}  // namespace

// Forms the whole body of a variadic function; last must be its final named parameter. The result
// is kept in r so that va_end runs before the return.
#define VA_CALL(expr, last) \
  va_list ap;               \
  va_start(ap, last);       \
  auto r = expr;            \
  va_end(ap);               \
  return r

int wsprintfW(LPWSTR b, LPCWSTR f, ...) { VA_CALL(Legacy(b, f, ap), f); }
int wvsprintfW(LPWSTR b, LPCWSTR f, va_list ap) { return Legacy(b, f, ap); }
int wsprintfA(LPSTR b, LPCSTR f, ...) { VA_CALL(Legacy(b, f, ap), f); }
int wvsprintfA(LPSTR b, LPCSTR f, va_list ap) { return Legacy(b, f, ap); }
int _snwprintf(WCHAR* b, size_t n, const WCHAR* f, ...) { VA_CALL(Bounded(b, n, f, ap), f); }
int _vsnwprintf(WCHAR* b, size_t n, const WCHAR* f, va_list ap) { return Bounded(b, n, f, ap); }
int _snprintf(char* b, size_t n, const char* f, ...) { VA_CALL(Bounded(b, n, f, ap), f); }
int _vsnprintf(char* b, size_t n, const char* f, va_list ap) { return Bounded(b, n, f, ap); }
// The counting functions leave the terminator out, so a buffer for the text needs one character
// more.
int _scwprintf(const WCHAR* f, ...) { VA_CALL(Count(f, ap), f); }
int _vscwprintf(const WCHAR* f, va_list ap) { return Count(f, ap); }
int _scprintf(const char* f, ...) { VA_CALL(Count(f, ap), f); }
int _vscprintf(const char* f, va_list ap) { return Count(f, ap); }
int swprintf_s(WCHAR* b, size_t n, const WCHAR* f, ...) { VA_CALL(Secure(b, n, f, ap), f); }
int vswprintf_s(WCHAR* b, size_t n, const WCHAR* f, va_list ap) { return Secure(b, n, f, ap); }
int sprintf_s(char* b, size_t n, const char* f, ...) { VA_CALL(Secure(b, n, f, ap), f); }
int vsprintf_s(char* b, size_t n, const char* f, va_list ap) { return Secure(b, n, f, ap); }
int _snwprintf_s(WCHAR* b, size_t s, size_t n, const WCHAR* f, ...) { VA_CALL(SecureN(b, s, n, f, ap), f); }
int _vsnwprintf_s(WCHAR* b, size_t s, size_t n, const WCHAR* f, va_list ap) { return SecureN(b, s, n, f, ap); }
int _snprintf_s(char* b, size_t s, size_t n, const char* f, ...) { VA_CALL(SecureN(b, s, n, f, ap), f); }
int _vsnprintf_s(char* b, size_t s, size_t n, const char* f, va_list ap) { return SecureN(b, s, n, f, ap); }
HRESULT StringCchPrintfW(LPWSTR d, size_t n, LPCWSTR f, ...) { VA_CALL(CchPrintf(d, n, f, ap), f); }
HRESULT StringCchVPrintfW(LPWSTR d, size_t n, LPCWSTR f, va_list ap) { return CchPrintf(d, n, f, ap); }
HRESULT StringCchPrintfA(LPSTR d, size_t n, LPCSTR f, ...) { VA_CALL(CchPrintf(d, n, f, ap), f); }
HRESULT StringCchVPrintfA(LPSTR d, size_t n, LPCSTR f, va_list ap) { return CchPrintf(d, n, f, ap); }
// The size is in bytes and an odd one is rounded down: 7 bytes hold 3 characters, terminator
// included.
HRESULT StringCbPrintfW(LPWSTR d, size_t cb, LPCWSTR f, ...) { VA_CALL(CchPrintf(d, cb / sizeof(WCHAR), f, ap), f); }
HRESULT QxvCheckedFormatW(LPWSTR d, size_t n, LPCWSTR f, const QxvFormatArg* a, size_t c) { return Checked(d, n, f, a, c); }
HRESULT QxvCheckedFormatA(LPSTR d, size_t n, LPCSTR f, const QxvFormatArg* a, size_t c) { return Checked(d, n, f, a, c); }

// Here n includes the terminator, hence the n - 1 for Bounded. A text that is too long answers -1
// but stays in b, cut and terminated.
int vswprintf(WCHAR* b, size_t n, const WCHAR* f, va_list ap) {
  if (!b || !n) return -1;
  int r = Bounded(b, n - 1, f, ap);
  if (r < 0) {
    b[n - 1] = 0;
    return -1;
  }
  b[r] = 0;
  return r;
}
int swprintf(WCHAR* b, size_t n, const WCHAR* f, ...) { VA_CALL(vswprintf(b, n, f, ap), f); }
