// Path helpers in the shapes of the Windows shell light-weight API and of the C run-time's path
// split and make. Both '\' and '/' separate components; buffers without a size are MAX_PATH
// characters, as on Windows.
#pragma once

#include "wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

BOOL PathFileExistsW(LPCWSTR path);
BOOL PathIsDirectoryW(LPCWSTR path);
BOOL PathIsRelativeW(LPCWSTR path);
BOOL PathRemoveFileSpecW(LPWSTR path);          // TRUE when something was removed
BOOL PathAppendW(LPWSTR path, LPCWSTR more);    // joins with one '\' and resolves "." and ".."
LPWSTR PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file);
BOOL PathCanonicalizeW(LPWSTR dest, LPCWSTR path);
LPWSTR PathFindFileNameW(LPCWSTR path);
LPWSTR PathFindExtensionW(LPCWSTR path);        // the last ".ext" of the file part, else the end
LPWSTR PathAddBackslashW(LPWSTR path);
LPWSTR PathRemoveBackslashW(LPWSTR path);
void PathRemoveExtensionW(LPWSTR path);
BOOL PathRenameExtensionW(LPWSTR path, LPCWSTR ext);
BOOL PathAddExtensionW(LPWSTR path, LPCWSTR ext);
void PathStripPathW(LPWSTR path);

#ifdef __cplusplus
}
#endif

// Split and make (C run-time shapes): 0 on success, EINVAL or ERANGE otherwise; on failure the
// outputs are emptied. A null component with size 0 is not wanted.
int _wsplitpath_s(const WCHAR* path, WCHAR* drive, size_t driveSize, WCHAR* dir, size_t dirSize, WCHAR* fname,
                  size_t fnameSize, WCHAR* ext, size_t extSize);
void _wsplitpath(const WCHAR* path, WCHAR* drive, WCHAR* dir, WCHAR* fname, WCHAR* ext);
int _wmakepath_s(WCHAR* path, size_t size, const WCHAR* drive, const WCHAR* dir, const WCHAR* fname, const WCHAR* ext);
void _wmakepath(WCHAR* path, const WCHAR* drive, const WCHAR* dir, const WCHAR* fname, const WCHAR* ext);
int _splitpath_s(const char* path, char* drive, size_t driveSize, char* dir, size_t dirSize, char* fname,
                 size_t fnameSize, char* ext, size_t extSize);
int _makepath_s(char* path, size_t size, const char* drive, const char* dir, const char* fname, const char* ext);

#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
#define _MAX_PATH 260
