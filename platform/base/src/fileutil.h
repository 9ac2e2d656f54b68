// Helpers shared by the file functions. Internal to the base family.
#pragma once

#include "winbase.h"

#include <string>
#include <sys/stat.h>

namespace qxv {

// Host path of a Windows path; empty for a null or empty name.
std::string HostPath(LPCWSTR name);
// Win32 error for an errno of an operation on path (ENOENT tells a missing file from a missing folder).
DWORD ErrorFromErrno(int err, const std::string& path);
// Sets the last error from errno and answers FALSE.
BOOL FailErrno(const std::string& path);

// Attributes of an existing file: the recorded ones (hidden, system, archive, ...) plus read-only
// from the permissions and directory from the kind.
DWORD AttributesOf(const std::string& path, const struct stat& st);
bool RecordAttributes(const std::string& path, DWORD attributes);  // only the kept bits
bool ReadRecordedCreation(const std::string& path, FILETIME* created);
void RecordCreation(const std::string& path, const FILETIME& created);
FILETIME CreationTimeOf(const std::string& path, const struct stat& st);
FILETIME ToFileTime(const struct timespec& ts);
bool IsReadOnly(const struct stat& st);

// Share modes. TakeShare checks the new open against every handle on the file and records it
// (on lockFd, which must stay open while the handle lives). False means a sharing violation.
bool TakeShare(int lockFd, DWORD access, DWORD share);
// True when some handle on the file does not share deletion (delete and rename must fail).
bool DeleteDenied(const std::string& path);

// A descriptor of its own on the file a file handle holds open (the caller closes it), with
// what the handle may do; -1 with the last error set when the handle is not a file's or is a
// folder's.
int DuplicateFileDescriptor(HANDLE file, bool* canRead, bool* canWrite);

}  // namespace qxv
