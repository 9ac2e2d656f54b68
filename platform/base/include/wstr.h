// UTF-16 string helpers for WCHAR (char16_t) text, in the shapes the Windows C run-time and
// kernel offer them. The CRT names are overloads on char16_t, distinct from glibc's wchar_t ones.
// Case-insensitive comparisons and upper-casing fold ASCII and Latin-1 letters.
#pragma once

#include "wintypes.h"

#include <string>
#include <string_view>

typedef std::u16string wstring16;

// C run-time shapes.
size_t wcslen(const WCHAR* s);
size_t wcsnlen(const WCHAR* s, size_t max);
WCHAR* wcscpy(WCHAR* dst, const WCHAR* src);
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n);
WCHAR* wcscat(WCHAR* dst, const WCHAR* src);
WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t n);
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n);
const WCHAR* wcschr(const WCHAR* s, WCHAR c);
WCHAR* wcschr(WCHAR* s, WCHAR c);
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
WCHAR* wcsrchr(WCHAR* s, WCHAR c);
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* sub);
WCHAR* wcsstr(WCHAR* s, const WCHAR* sub);
WCHAR* _wcsupr(WCHAR* s);
WCHAR* _wcslwr(WCHAR* s);
WCHAR towupper16(WCHAR c);
WCHAR towlower16(WCHAR c);
long wcstol(const WCHAR* s, WCHAR** end, int base);
unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base);
double wcstod(const WCHAR* s, WCHAR** end);
int _wtoi(const WCHAR* s);
long _wtol(const WCHAR* s);
double _wtof(const WCHAR* s);
// Secure CRT shapes: 0 on success, EINVAL/ERANGE otherwise; on failure dst becomes "".
int wcscpy_s(WCHAR* dst, size_t dstCount, const WCHAR* src);
int wcsncpy_s(WCHAR* dst, size_t dstCount, const WCHAR* src, size_t count);
int wcscat_s(WCHAR* dst, size_t dstCount, const WCHAR* src);
int strcpy_s(char* dst, size_t dstCount, const char* src);
int strncpy_s(char* dst, size_t dstCount, const char* src, size_t count);
int strcat_s(char* dst, size_t dstCount, const char* src);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t n);
char* _strupr(char* s);
char* _strlwr(char* s);

// Kernel shapes.
int lstrlenW(LPCWSTR s);
int lstrlenA(LPCSTR s);
LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int maxChars);
LPSTR lstrcpyA(LPSTR dst, LPCSTR src);
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int maxChars);
LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
LPSTR lstrcatA(LPSTR dst, LPCSTR src);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
LPWSTR CharUpperW(LPWSTR s);
LPWSTR CharLowerW(LPWSTR s);
DWORD CharUpperBuffW(LPWSTR s, DWORD len);

// strsafe shapes: S_OK, or STRSAFE_E_INSUFFICIENT_BUFFER with the text cut and terminated.
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#define STRSAFE_E_INVALID_PARAMETER ((HRESULT)0x80070057L)
HRESULT StringCchCopyW(LPWSTR dst, size_t cch, LPCWSTR src);
HRESULT StringCchCopyNW(LPWSTR dst, size_t cch, LPCWSTR src, size_t cchSrc);
HRESULT StringCchCatW(LPWSTR dst, size_t cch, LPCWSTR src);
HRESULT StringCchLengthW(LPCWSTR s, size_t cchMax, size_t* len);
HRESULT StringCchCopyA(LPSTR dst, size_t cch, LPCSTR src);
HRESULT StringCchCatA(LPSTR dst, size_t cch, LPCSTR src);
HRESULT StringCbCopyW(LPWSTR dst, size_t cb, LPCWSTR src);
HRESULT StringCbCatW(LPWSTR dst, size_t cb, LPCWSTR src);

// Conversions used throughout the layer (not Windows functions): UTF-8 <-> UTF-16, lossless
// for valid input; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
inline std::string Utf16ToUtf8(const WCHAR* s) { return s ? Utf16ToUtf8(std::u16string_view(s)) : std::string(); }
