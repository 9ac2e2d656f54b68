/*
 * Gives minizip its archive I/O through Win32 file handles. FillWin32ZipFileFuncs fills the
 * callback table; minizip then calls Open, hands the pointer it got back to the other callbacks as
 * the stream, and ends with CloseFile, which frees that pointer. The opaque argument is null and
 * ignored, so an archive's whole state is its heap-held handle.
 */
#include "zipfilefuncs.h"

#include <string>

#include "winfile.h"
#include "winbase.h"
#include "winformat.h"
#include "winprocess.h"
#include "winsync.h"

namespace {

// The debugger output names an archive file that cannot be created or opened, with the
// system's error number (the layer has no message table).
void ReportOpenFailure(DWORD error) {
  OutputDebugStringW(u"[iowin32] Unable to create zip file");
  WCHAR text[48];
  _snwprintf(text, 48, u"Win32 error %lu", static_cast<unsigned long>(error));
  OutputDebugStringW(text);
}

voidpf ZCALLBACK Open(voidpf, const void* filename, int mode) {
  DWORD access = 0, disposition = 0, share = 0;
  // The two access bits are compared as a pair, so only a pure read lands here. Adding to an
  // archive has the mode 1|2|4 = 7; 7 & 3 is 3, not 1, and the next test picks it up.
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ) {
    access = GENERIC_READ;
    disposition = OPEN_EXISTING;
    share = FILE_SHARE_READ;
  } else if (mode & ZLIB_FILEFUNC_MODE_EXISTING) {
    access = GENERIC_WRITE | GENERIC_READ;
    disposition = OPEN_EXISTING;
  } else if (mode & ZLIB_FILEFUNC_MODE_CREATE) {
    access = GENERIC_WRITE | GENERIC_READ;
    disposition = CREATE_ALWAYS;
  }
  // A mode that matched no branch leaves access at 0 and is refused before a file is touched.
  if (!filename || !access) return nullptr;
  HANDLE file = CreateFileW(static_cast<LPCWSTR>(filename), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // GetLastError is read as the argument, before the debug output can change it.
    ReportOpenFailure(GetLastError());
    return nullptr;
  }
  // The handle is boxed on the heap, since minizip takes a null stream for failure; CloseFile
  // deletes the box.
  return new HANDLE(file);
}

uLong ZCALLBACK Read(voidpf, voidpf stream, void* buf, uLong size) {
  DWORD read = 0;
  if (!stream || !ReadFile(*static_cast<HANDLE*>(stream), buf, static_cast<DWORD>(size), &read, nullptr)) return 0;
  return read;
}

uLong ZCALLBACK Write(voidpf, voidpf stream, const void* buf, uLong size) {
  DWORD written = 0;
  if (!stream || !WriteFile(*static_cast<HANDLE*>(stream), buf, static_cast<DWORD>(size), &written, nullptr)) return 0;
  return written;
}

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) {
  LARGE_INTEGER zero, at;
  zero.QuadPart = 0;
  // Moving by zero from the current position reports it without changing it.
  if (!stream || !SetFilePointerEx(*static_cast<HANDLE*>(stream), zero, &at, FILE_CURRENT)) return static_cast<ZPOS64_T>(-1);
  return static_cast<ZPOS64_T>(at.QuadPart);
}

long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  DWORD method = origin == ZLIB_FILEFUNC_SEEK_CUR ? FILE_CURRENT : origin == ZLIB_FILEFUNC_SEEK_END ? FILE_END : FILE_BEGIN;
  LARGE_INTEGER distance;
  // A backward move arrives wrapped: 2^64 - 4 becomes -4 again here.
  distance.QuadPart = static_cast<LONGLONG>(offset);
  if (!stream || !SetFilePointerEx(*static_cast<HANDLE*>(stream), distance, nullptr, method)) return -1;
  return 0;
}

int ZCALLBACK CloseFile(voidpf, voidpf stream) {
  if (!stream) return -1;
  HANDLE* file = static_cast<HANDLE*>(stream);
  // The box is deleted even when CloseHandle fails, so the stream must not be used again in either
  // case.
  int result = CloseHandle(*file) ? 0 : -1;
  delete file;
  return result;
}

int ZCALLBACK Error(voidpf, voidpf) { return 0; }

}  // namespace

void FillWin32ZipFileFuncs(zlib_filefunc64_def* funcs) {
  funcs->zopen64_file = Open;
  funcs->zread_file = Read;
  funcs->zwrite_file = Write;
  funcs->ztell64_file = Tell;
  funcs->zseek64_file = Seek;
  funcs->zclose_file = CloseFile;
  funcs->zerror_file = Error;
  funcs->opaque = nullptr;
}
