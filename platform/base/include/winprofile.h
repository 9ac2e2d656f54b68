// INI profile functions on real files. A file name without a folder is looked for in the
// Windows folder. Files are read as UTF-16LE when they begin with its byte-order mark, as UTF-8
// after a UTF-8 mark, and otherwise in the ANSI code page; a rewritten file keeps its encoding
// and a new one is written in the ANSI code page, as Windows does. Section and key names match
// without regard to case; lines beginning with ';' are comments and are kept on rewriting.
#pragma once

#include "wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// section null: every section name; key null: every key of the section; each name terminated,
// the list ending in a second terminator. A value in matching quotes loses them. Results and cuts
// as on Windows: a cut value answers size - 1, a cut list size - 2 (ending in two terminators).
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName);
DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName);
// value null deletes the key; key null deletes the section.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
// Replaces the section's lines with the "key=value" texts of data (double-terminated list);
// data null deletes the section.
BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR data, LPCWSTR fileName);

#ifdef __cplusplus
}
#endif
