#include "fileutil.h"

#include "qxvroot.h"
#include "timeconv.h"
#include "wstr.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace qxv {

namespace {
const char kAttrName[] = "user.qxv.attributes";
const char kCreatedName[] = "user.qxv.created";
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Byte positions, far beyond any data, whose shared locks record the open handles of a file:
// one byte per kind of access held and one per kind of access refused to others.
constexpr off_t kShareBase = 0x7FFFFFFF00000000LL;
enum : int { kRead, kWrite, kDelete };
off_t AccessByte(int kind) { return kShareBase + kind; }
off_t DenyByte(int kind) { return kShareBase + 3 + kind; }
constexpr off_t kGateByte = kShareBase + 6;

bool LockBytes(int fd, off_t at, off_t count, short type, bool wait) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = count;
  return fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0;
}
bool LockByte(int fd, off_t at, short type, bool wait) { return LockBytes(fd, at, 1, type, wait); }
// True when another open file description holds a lock on any of the bytes.
bool HeldByOthers(int fd, off_t at, off_t count = 1) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = count;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// The record bytes of a set (bit i: the byte kShareBase + i), taken as runs of neighbouring
// bytes, one call each: fn(first byte, count) until it answers false; false then.
template <typename Fn>
bool ForEachRun(unsigned set, Fn fn) {
  for (int i = 0; i < 6;) {
    if (!(set & (1u << i))) {
      ++i;
      continue;
    }
    int end = i;
    while (end < 6 && (set & (1u << end))) ++end;
    if (!fn(kShareBase + i, off_t(end - i))) return false;
    i = end;
  }
  return true;
}

void Kinds(DWORD access, DWORD share, bool has[3], bool denies[3]) {
  bool all = access & GENERIC_ALL;
  has[kRead] = all || (access & (GENERIC_READ | FILE_READ_DATA));
  has[kWrite] = all || (access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA));
  has[kDelete] = all || (access & DELETE);
  denies[kRead] = !(share & FILE_SHARE_READ);
  denies[kWrite] = !(share & FILE_SHARE_WRITE);
  denies[kDelete] = !(share & FILE_SHARE_DELETE);
}
}  // namespace

std::string HostPath(LPCWSTR name) {
  if (!name || !*name) return std::string();
  return QxvHostPath(name);
}

DWORD ErrorFromErrno(int err, const std::string& path) {
  switch (err) {
    case ENOENT: {
      std::string parent = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
      struct stat st;
      if (!parent.empty() && stat(parent.c_str(), &st) != 0) return ERROR_PATH_NOT_FOUND;
      return ERROR_FILE_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EBUSY: return ERROR_BUSY;
    case EIO: return ERROR_GEN_FAILURE;
    default: return ERROR_INVALID_PARAMETER;
  }
}

BOOL FailErrno(const std::string& path) {
  SetLastError(ErrorFromErrno(errno, path));
  return FALSE;
}

bool IsReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)); }

DWORD AttributesOf(const std::string& path, const struct stat& st) {
  DWORD a = S_ISDIR(st.st_mode) ? 0 : FILE_ATTRIBUTE_ARCHIVE;  // what a new Windows file has
  char text[16] = {};
  ssize_t n = getxattr(path.c_str(), kAttrName, text, sizeof text - 1);
  if (n > 0) a = (DWORD)strtoul(text, nullptr, 16) & kKeptAttributes;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  else if (!S_ISREG(st.st_mode)) a |= FILE_ATTRIBUTE_DEVICE;
  if (IsReadOnly(st)) a |= FILE_ATTRIBUTE_READONLY;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

bool RecordAttributes(const std::string& path, DWORD attributes) {
  char text[16];
  snprintf(text, sizeof text, "%08X", attributes & kKeptAttributes);
  return setxattr(path.c_str(), kAttrName, text, strlen(text), 0) == 0;
}

bool ReadRecordedCreation(const std::string& path, FILETIME* created) {
  char text[24] = {};
  if (getxattr(path.c_str(), kCreatedName, text, sizeof text - 1) <= 0) return false;
  unsigned long long v = strtoull(text, nullptr, 10);
  created->dwLowDateTime = (DWORD)v;
  created->dwHighDateTime = (DWORD)(v >> 32);
  return true;
}

void RecordCreation(const std::string& path, const FILETIME& created) {
  char text[24];
  snprintf(text, sizeof text, "%llu", ((unsigned long long)created.dwHighDateTime << 32) | created.dwLowDateTime);
  setxattr(path.c_str(), kCreatedName, text, strlen(text), 0);
}

FILETIME ToFileTime(const struct timespec& ts) { return UnixToFileTime(ts.tv_sec, ts.tv_nsec); }

FILETIME CreationTimeOf(const std::string& path, const struct stat& st) {
  FILETIME f;
  if (ReadRecordedCreation(path, &f)) return f;
  struct statx sx;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    return UnixToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  return ToFileTime(st.st_mtim);
}

bool TakeShare(int fd, DWORD access, DWORD share) {
  bool has[3], denies[3];
  Kinds(access, share, has, denies);
  if (!has[kRead] && !has[kWrite] && !has[kDelete]) return true;  // attribute-only opens share with all
  // What is asked conflicts with the refusals of the other handles, what is refused with their
  // accesses; what this handle holds and refuses is recorded. Neighbouring bytes are asked and
  // locked together: a lock of several bytes holds each of them, as one lock per byte would.
  unsigned check = 0, hold = 0;
  for (int k = 0; k < 3; ++k) {
    if (has[k]) check |= 1u << (DenyByte(k) - kShareBase), hold |= 1u << (AccessByte(k) - kShareBase);
    if (denies[k]) check |= 1u << (AccessByte(k) - kShareBase), hold |= 1u << (DenyByte(k) - kShareBase);
  }
  // The gate makes check-and-record one step for every process.
  bool gated = LockByte(fd, kGateByte, F_WRLCK, true);
  bool ok = ForEachRun(check, [fd](off_t at, off_t count) { return !HeldByOthers(fd, at, count); });
  if (ok) ForEachRun(hold, [fd](off_t at, off_t count) { return LockBytes(fd, at, count, F_RDLCK, false) || true; });
  if (gated) LockByte(fd, kGateByte, F_UNLCK, false);
  return ok;
}

bool DeleteDenied(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool denied = HeldByOthers(fd, DenyByte(kDelete));
  close(fd);
  return denied;
}

}  // namespace qxv
