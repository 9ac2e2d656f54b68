// Version resources: reading a module's VERSIONINFO block and asking it for values.
#pragma once

#include "wintypes.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO");

#ifdef __cplusplus
extern "C" {
#endif
// The size of the file's version block (0 with the reason in the last error when it has none);
// *handle is set to 0.
DWORD GetFileVersionInfoSizeExW(DWORD flags, LPCWSTR file, LPDWORD handle);
DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle);
// Copies the version block (at most len bytes) into data.
BOOL GetFileVersionInfoExW(DWORD flags, LPCWSTR file, DWORD handle, DWORD len, LPVOID data);
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD len, LPVOID data);
// "\\" gives the VS_FIXEDFILEINFO, "\\VarFileInfo\\Translation" the translation array, and
// "\\StringFileInfo\\llllcccc\\Name" a string (len in characters); names compare without case.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT len);
#ifdef __cplusplus
}
#endif
