// printf-style formatting with the Windows meanings, narrow and wide, always bounded.
//  - In a wide format %s and %c take wide text, %S and %C narrow; in a narrow format the other
//    way round. %hs/%hc are always narrow, %ls/%lc/%ws/%wc always wide (UTF-16).
//  - %d %i %u %o %x %X take 32 bits, also with l (Windows long is 32 bits) and h/hh (cut);
//    I64, ll and j take 64 bits; I, z and t the pointer width. %p gives 16 capital hex digits.
//  - Flags - + space # 0, widths and precisions (also *), %e %E %f %F %g %G %a %A, %%.
//  - Narrow text in a wide result (and wide text in a narrow one) converts with the ANSI code page.
//  - %n is refused: the call fails (-1) as the Windows run-time does by default.
// wsprintfW/wvsprintfW keep their own rules: at most 1024 characters with the terminator, no
// floating point (such a conversion is written as its letter).
#pragma once

#include "wintypes.h"

#include <cstdarg>

#define _TRUNCATE ((size_t)-1)
#define STRSAFE_MAX_CCH 2147483647

#ifdef __cplusplus
extern "C" {
#endif

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args);
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args);

// count characters at most; the terminator only when it fits; -1 when the text was cut.
int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args);
int _snprintf(char* buffer, size_t count, const char* format, ...);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
// The length the text would have, without the terminator.
int _scwprintf(const WCHAR* format, ...);
int _vscwprintf(const WCHAR* format, va_list args);
int _scprintf(const char* format, ...);
int _vscprintf(const char* format, va_list args);
// Secure shapes: a text that does not fit gives -1 and an empty buffer.
int swprintf_s(WCHAR* buffer, size_t size, const WCHAR* format, ...);
int vswprintf_s(WCHAR* buffer, size_t size, const WCHAR* format, va_list args);
int sprintf_s(char* buffer, size_t size, const char* format, ...);
int vsprintf_s(char* buffer, size_t size, const char* format, va_list args);
// count = _TRUNCATE cuts the text to the buffer (terminated) and answers -1.
int _snwprintf_s(WCHAR* buffer, size_t size, size_t count, const WCHAR* format, ...);
int _vsnwprintf_s(WCHAR* buffer, size_t size, size_t count, const WCHAR* format, va_list args);
int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...);
int _vsnprintf_s(char* buffer, size_t size, size_t count, const char* format, va_list args);

// strsafe shapes: S_OK, or STRSAFE_E_INSUFFICIENT_BUFFER with the text cut and terminated.
HRESULT StringCchPrintfW(LPWSTR dest, size_t cch, LPCWSTR format, ...);
HRESULT StringCchVPrintfW(LPWSTR dest, size_t cch, LPCWSTR format, va_list args);
HRESULT StringCchPrintfA(LPSTR dest, size_t cch, LPCSTR format, ...);
HRESULT StringCchVPrintfA(LPSTR dest, size_t cch, LPCSTR format, va_list args);
HRESULT StringCbPrintfW(LPWSTR dest, size_t cb, LPCWSTR format, ...);

// ---- checked formatting of texts from data files, settings or users ----------------------
// The caller states the kind of every argument it passes. The text is formatted only when each
// conversion takes the next argument of a matching kind; otherwise (a mismatch, more
// conversions than arguments, %n, '*' widths, widths or precisions above 1024, an unknown
// conversion) the text is copied as it stands. Fewer conversions than arguments is fine.
typedef enum QxvArgKind {
  QXV_ARG_INT,     // 32-bit integers and characters: %d %i %u %o %x %X %c %C with no size, h, hh, l, w, I32
  QXV_ARG_INT64,   // %I64d %lld %jd %zd %Id ... (64 bits here)
  QXV_ARG_DOUBLE,  // %e %f %g %a
  QXV_ARG_WSTR,    // wide text
  QXV_ARG_STR,     // narrow text
  QXV_ARG_PTR,     // %p
} QxvArgKind;

typedef struct QxvFormatArg {
  QxvArgKind kind;
  union {
    LONGLONG i;
    double d;
    const WCHAR* ws;
    const char* s;
    const void* p;
  } v;
} QxvFormatArg;

#define QXV_S_FORMAT_LITERAL S_FALSE  // the text was not a valid format for the arguments

// S_OK formatted; QXV_S_FORMAT_LITERAL copied as it stands; STRSAFE_E_INSUFFICIENT_BUFFER cut
// (terminated); STRSAFE_E_INVALID_PARAMETER for no buffer.
HRESULT QxvCheckedFormatW(LPWSTR dest, size_t cch, LPCWSTR format, const QxvFormatArg* args, size_t count);
HRESULT QxvCheckedFormatA(LPSTR dest, size_t cch, LPCSTR format, const QxvFormatArg* args, size_t count);

#ifdef __cplusplus
}

// ISO-shaped swprintf on UTF-16 buffers: -1 when the text does not fit (terminated anyway).
int swprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
int vswprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args);

// Argument kinds from C++ types. Windows-shaped types (INT, LONG, DWORD, UINT, WORD, WCHAR) are
// 32-bit kinds; the host's long and size_t are 64-bit.
inline QxvFormatArg QxvArg(int v) { QxvFormatArg a; a.kind = QXV_ARG_INT; a.v.i = v; return a; }
inline QxvFormatArg QxvArg(unsigned v) { QxvFormatArg a; a.kind = QXV_ARG_INT; a.v.i = (LONGLONG)v; return a; }
inline QxvFormatArg QxvArg(short v) { return QxvArg((int)v); }
inline QxvFormatArg QxvArg(unsigned short v) { return QxvArg((int)v); }
inline QxvFormatArg QxvArg(char v) { return QxvArg((int)(unsigned char)v); }
inline QxvFormatArg QxvArg(char16_t v) { return QxvArg((int)v); }
inline QxvFormatArg QxvArg(long v) { QxvFormatArg a; a.kind = QXV_ARG_INT64; a.v.i = v; return a; }
inline QxvFormatArg QxvArg(unsigned long v) { QxvFormatArg a; a.kind = QXV_ARG_INT64; a.v.i = (LONGLONG)v; return a; }
inline QxvFormatArg QxvArg(long long v) { QxvFormatArg a; a.kind = QXV_ARG_INT64; a.v.i = v; return a; }
inline QxvFormatArg QxvArg(unsigned long long v) { QxvFormatArg a; a.kind = QXV_ARG_INT64; a.v.i = (LONGLONG)v; return a; }
inline QxvFormatArg QxvArg(double v) { QxvFormatArg a; a.kind = QXV_ARG_DOUBLE; a.v.d = v; return a; }
inline QxvFormatArg QxvArg(const WCHAR* v) { QxvFormatArg a; a.kind = QXV_ARG_WSTR; a.v.ws = v; return a; }
inline QxvFormatArg QxvArg(const char* v) { QxvFormatArg a; a.kind = QXV_ARG_STR; a.v.s = v; return a; }
inline QxvFormatArg QxvArg(const void* v) { QxvFormatArg a; a.kind = QXV_ARG_PTR; a.v.p = v; return a; }

template <typename... Args>
HRESULT QxvCheckedFormat(LPWSTR dest, size_t cch, LPCWSTR format, const Args&... args) {
  const QxvFormatArg list[] = {QxvArg(args)..., QxvArg(0)};
  return QxvCheckedFormatW(dest, cch, format, list, sizeof...(Args));
}
template <typename... Args>
HRESULT QxvCheckedFormat(LPSTR dest, size_t cch, LPCSTR format, const Args&... args) {
  const QxvFormatArg list[] = {QxvArg(args)..., QxvArg(0)};
  return QxvCheckedFormatA(dest, cch, format, list, sizeof...(Args));
}
#endif
