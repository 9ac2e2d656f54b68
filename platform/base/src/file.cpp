// File handles: CreateFileW and the functions on an open file.
#include "fileutil.h"
#include "kobject.h"
#include "timeconv.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qxv;

namespace {

// Implements Windows file handles on top of host descriptors. CreateFileW checks the request
// against what is on disk, opens it, claims the share mode and hands out a handle to a FileObject.
// The other functions turn the handle back into that object, check the access stored at open where
// the operation needs it, and make the matching host call. Failures reach the caller as a return
// value plus the last error. The object is held by shared_ptr, so a call that has looked it up
// keeps the descriptors open until it returns; the destructor closes them once the last owner is
// gone.
struct FileObject : KernelObject {
  FileObject() : KernelObject(ObjectKind::File) {}
  ~FileObject() override {
    // The name is removed first, while both descriptors are still open; closing lockFd comes last.
    if (deleteOnClose) unlink(path.c_str());
    if (fd >= 0) close(fd);
    if (lockFd >= 0) close(lockFd);
  }
  int fd = -1;
  int lockFd = -1;  // carries the share-mode locks of this handle
  std::string path;
  bool canRead = false, canWrite = false, appendOnly = false, directory = false;
  bool deleteOnClose = false;
  // A file handle is always signalled for waits, as a synchronous file is on Windows.
  bool Waitable() const override { return true; }
  bool TryAcquire(DWORD, bool*) override { return true; }
};

// Sets ERROR_INVALID_HANDLE itself when the lookup fails, so callers only have to return their own
// failure value.
std::shared_ptr<FileObject> FileOf(HANDLE h) {
  auto f = LookupAs<FileObject>(h, ObjectKind::File);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// Returning false suits the BOOL functions directly. Functions with another return type use the
// comma operator, as in Fail(code), -1, to set the error and still return their own value.
bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags,
                   HANDLE) {
  std::string path = HostPath(name);
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE;
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return Fail(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  bool all = access & GENERIC_ALL;
  bool wantRead = all || (access & (GENERIC_READ | FILE_READ_DATA));
  bool wantWrite = all || (access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA));
  // Append-only means FILE_APPEND_DATA without a right to write elsewhere. FILE_APPEND_DATA alone
  // gives it; together with GENERIC_WRITE it gives an ordinary writable handle.
  bool appendOnly = !all && (access & FILE_APPEND_DATA) && !(access & (GENERIC_WRITE | FILE_WRITE_DATA));
  bool deleteOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;
  // Deleting on close counts as delete access, so that TakeShare below sees it along with the
  // rights the caller named.
  if (deleteOnClose) access |= DELETE;
  if (disposition == TRUNCATE_EXISTING && !wantWrite) return Fail(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;

  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  // A missing file may still be created below, so only other stat failures, such as a folder on
  // the way that may not be searched, end the call here.
  if (!exists && errno != ENOENT) return Fail(ErrorFromErrno(errno, path)), INVALID_HANDLE_VALUE;
  if (exists && S_ISDIR(st.st_mode)) {
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_NEW || wantWrite)
      return Fail(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
  }
  if (exists && disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS), INVALID_HANDLE_VALUE;
  if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING))
    return Fail(ErrorFromErrno(ENOENT, path)), INVALID_HANDLE_VALUE;
  bool truncate = exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
  if (exists && !S_ISDIR(st.st_mode)) {
    if (IsReadOnly(st) && (wantWrite || truncate || deleteOnClose)) return Fail(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
    // Replacing a hidden or system file requires asking for the same attribute, as on Windows.
    if (disposition == CREATE_ALWAYS) {
      DWORD have = AttributesOf(path, st) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
      // Fails if an attribute the file has is absent from flags. A hidden file (0x2) opened with
      // FILE_ATTRIBUTE_NORMAL (0x80) leaves 0x2 and is refused; passing 0x82 leaves 0.
      if (have & ~flags) return Fail(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
    }
  }

  auto f = std::make_shared<FileObject>();
  f->path = path;
  f->canRead = wantRead;
  f->canWrite = wantWrite;
  f->appendOnly = appendOnly;
  f->directory = exists && S_ISDIR(st.st_mode);
  // A write-only request still opens O_RDWR, so the descriptor can do more than the handle may.
  // ReadFile and the file mappings therefore depend on canRead, not on the host, to refuse reads.
  int oflags = O_CLOEXEC | (f->directory ? O_RDONLY | O_DIRECTORY : (wantWrite ? O_RDWR : O_RDONLY));
  bool creating = !exists;
  // O_EXCL makes the open fail if someone else created the file since the stat above. It also
  // means the unlink after a share conflict can only follow a file this call made.
  if (creating) oflags |= O_CREAT | O_EXCL;
  // The mode governs later opens only: a new file with mode 0444 can still be written through the
  // descriptor that created it.
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  // Opening never waits: a FIFO without a writer opens at once (and reads as empty) instead of
  // blocking the caller until another process opens its other end.
  f->fd = open(path.c_str(), oflags | O_NONBLOCK, mode);
  if (f->fd < 0) return Fail(ErrorFromErrno(errno, path)), INVALID_HANDLE_VALUE;
  // The flag was wanted for the open alone; left on, later reads and writes could fail with EAGAIN
  // instead of waiting.
  fcntl(f->fd, F_SETFL, fcntl(f->fd, F_GETFL) & ~O_NONBLOCK);
  // A FIFO, socket or device gets no share locks: a second descriptor open for writing would be
  // a writer of the FIFO itself.
  bool special = exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
  if (!special) {
    // Read-write is tried first, with read-only as the fallback for a file whose mode forbids
    // writing, such as one just created with 0444.
    f->lockFd = open(path.c_str(), O_CLOEXEC | (f->directory ? O_RDONLY : O_RDWR));
    if (f->lockFd < 0) f->lockFd = open(path.c_str(), O_CLOEXEC | O_RDONLY);
  }
  // This must come before the truncation below, so that a refused CREATE_ALWAYS leaves the
  // contents of the existing file intact. Returning drops f, which closes both descriptors.
  if (f->lockFd >= 0 && !TakeShare(f->lockFd, access, share)) {
    if (creating) unlink(path.c_str());
    return Fail(ERROR_SHARING_VIOLATION), INVALID_HANDLE_VALUE;
  }
  if (truncate && ftruncate(f->fd, 0) != 0) return Fail(ErrorFromErrno(errno, path)), INVALID_HANDLE_VALUE;
  if (creating || disposition == CREATE_ALWAYS) {
    // The low 16 bits of flags carry the file attributes; the FILE_FLAG_ options sit above them
    // and are not recorded. Replacing an existing file renews its attributes but not its creation
    // time, which is recorded only for a new file.
    RecordAttributes(path, (flags & 0xFFFF) | FILE_ATTRIBUTE_ARCHIVE);
    if (creating) {
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      RecordCreation(path, now);
    }
  }
  // Set only once nothing can fail any more: had it been set earlier, an error return would run
  // the destructor and delete the file.
  f->deleteOnClose = deleteOnClose;
  HANDLE h = InsertObject(f);
  // The last error carries news even on success: OPEN_ALWAYS on an existing file returns a valid
  // handle together with ERROR_ALREADY_EXISTS.
  SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return h;
}

// The caller owns the returned descriptor and must close it. canRead and canWrite are written only
// on success and tell what the handle allows, which may be less than what the descriptor allows.
int qxv::DuplicateFileDescriptor(HANDLE h, bool* canRead, bool* canWrite) {
  auto f = FileOf(h);
  if (!f) return -1;
  if (f->directory || f->fd < 0) return Fail(ERROR_ACCESS_DENIED), -1;
  // The duplicate stays usable after the handle is closed, but shares its file position with the
  // original.
  int fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return Fail(ErrorFromErrno(errno, f->path)), -1;
  *canRead = f->canRead;
  *canWrite = f->canWrite;
  return fd;
}

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED ov) {
  if (read) *read = 0;
  auto f = FileOf(h);
  if (!f) return FALSE;
  if (!f->canRead || f->directory) return Fail(ERROR_ACCESS_DENIED);
  if (!buffer && toRead) return Fail(ERROR_INVALID_USER_BUFFER);
  // Reads stop only at the end of the file: a short read from the host is continued.
  DWORD done = 0;
  // Joins the two halves of the offset: OffsetHigh 1 and Offset 0x10 give 0x100000010. The value
  // -1 stands for no offset, which selects the descriptor's own position.
  off_t at = ov ? (off_t)(((uint64_t)ov->OffsetHigh << 32) | ov->Offset) : -1;
  while (done < toRead) {
    // pread leaves the descriptor's position alone, while read advances it. Adding done to the
    // buffer and the offset resumes after a short read.
    ssize_t n = at >= 0 ? pread(f->fd, (char*)buffer + done, toRead - done, at + done)
                        : ::read(f->fd, (char*)buffer + done, toRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (read) *read = done;
      return FailErrno(f->path);
    }
    // End of file. Without an OVERLAPPED the call still succeeds, and a count of zero is how the
    // caller notices the end.
    if (n == 0) break;
    done += (DWORD)n;
  }
  if (read) *read = done;
  if (ov) ov->InternalHigh = done;
  if (ov && done == 0 && toRead) return Fail(ERROR_HANDLE_EOF);  // positioned reads past the end report it
  return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED ov) {
  if (written) *written = 0;
  auto f = FileOf(h);
  if (!f) return FALSE;
  if (!f->canWrite || f->directory) return Fail(ERROR_ACCESS_DENIED);
  if (!buffer && toWrite) return Fail(ERROR_INVALID_USER_BUFFER);
  DWORD done = 0;
  off_t at = ov ? (off_t)(((uint64_t)ov->OffsetHigh << 32) | ov->Offset) : -1;
  // An append-only handle ignores an offset given in ov and starts at the current end of the file.
  if (f->appendOnly) at = lseek(f->fd, 0, SEEK_END);
  while (done < toWrite) {
    ssize_t n = at >= 0 ? pwrite(f->fd, (const char*)buffer + done, toWrite - done, at + done)
                        : ::write(f->fd, (const char*)buffer + done, toWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (written) *written = done;
      return FailErrno(f->path);
    }
    done += (DWORD)n;
  }
  // pwrite does not move the position, so it is set by hand to just after the appended bytes.
  if (f->appendOnly) lseek(f->fd, at + done, SEEK_SET);
  if (written) *written = done;
  if (ov) ov->InternalHigh = done;
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) {
  auto f = FileOf(h);
  if (!f) return FALSE;
  if (method > FILE_END) return Fail(ERROR_INVALID_PARAMETER);
  off_t base = 0;
  if (method == FILE_CURRENT) base = lseek(f->fd, 0, SEEK_CUR);
  if (method == FILE_END) {
    struct stat st;
    fstat(f->fd, &st);
    base = st.st_size;
  }
  LONGLONG target = (LONGLONG)base + distance.QuadPart;
  // Only positions before the start are refused. Seeking past the end is allowed and does not
  // change the size by itself.
  if (target < 0) return Fail(ERROR_NEGATIVE_SEEK);
  if (lseek(f->fd, target, SEEK_SET) < 0) return FailErrno(f->path);
  if (newPosition) newPosition->QuadPart = target;
  return TRUE;
}

DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method) {
  LARGE_INTEGER d, pos;
  // Without a high part the low part is signed, so -1 moves back one byte. With a high part of 0
  // the same bits mean 4294967295 forward.
  d.QuadPart = distanceHigh ? (LONGLONG)(((uint64_t)(uint32_t)*distanceHigh << 32) | (uint32_t)distance) : distance;
  if (!SetFilePointerEx(h, d, &pos, method)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) {
    *distanceHigh = pos.u.HighPart;
  } else if (pos.QuadPart > 0xFFFFFFFFLL) {
    SetLastError(ERROR_INVALID_PARAMETER);  // the position does not fit the low part alone
    return INVALID_SET_FILE_POINTER;
  }
  SetLastError(ERROR_SUCCESS);  // INVALID_SET_FILE_POINTER can be a valid low part
  return pos.u.LowPart;
}

BOOL SetEndOfFile(HANDLE h) {
  auto f = FileOf(h);
  if (!f) return FALSE;
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  // The new end is the current position, so callers seek first. The file may shrink or grow, and
  // bytes added by growing read as zero.
  off_t at = lseek(f->fd, 0, SEEK_CUR);
  if (ftruncate(f->fd, at) != 0) return FailErrno(f->path);
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE h, PLARGE_INTEGER size) {
  auto f = FileOf(h);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return FailErrno(f->path);
  size->QuadPart = st.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE h, LPDWORD sizeHigh) {
  LARGE_INTEGER s;
  if (!GetFileSizeEx(h, &s)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = (DWORD)s.u.HighPart;
  // A size whose low part is 0xFFFFFFFF looks like INVALID_FILE_SIZE; the cleared error tells the
  // caller that the call succeeded.
  SetLastError(ERROR_SUCCESS);
  return s.u.LowPart;
}

DWORD GetFileType(HANDLE h) {
  auto f = LookupAs<FileObject>(h, ObjectKind::File);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FILE_TYPE_UNKNOWN;
  }
  SetLastError(ERROR_SUCCESS);
  return FILE_TYPE_DISK;
}

BOOL GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME access, LPFILETIME write) {
  auto f = FileOf(h);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return FailErrno(f->path);
  // The creation time is looked up with the path saved at open, while the other two times come
  // from the descriptor.
  if (creation) *creation = CreationTimeOf(f->path, st);
  if (access) *access = ToFileTime(st.st_atim);
  if (write) *write = ToFileTime(st.st_mtim);
  return TRUE;
}

BOOL SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* access, const FILETIME* write) {
  auto f = FileOf(h);
  if (!f) return FALSE;
  if (!f->canWrite && !f->directory) return Fail(ERROR_ACCESS_DENIED);
  // UTIME_OMIT tells futimens to leave a time unchanged, so a time that the lambda below skips
  // keeps its value.
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  auto set = [](const FILETIME* ft, struct timespec* ts) {
    // A time of zero, or of all ones, leaves that time as it is.
    if (!ft || (!ft->dwLowDateTime && !ft->dwHighDateTime) || (ft->dwLowDateTime == 0xFFFFFFFFu && ft->dwHighDateTime == 0xFFFFFFFFu)) return;
    int64_t s;
    long ns;
    FileTimeToUnix(*ft, &s, &ns);
    ts->tv_sec = s;
    ts->tv_nsec = ns;
  };
  set(access, &times[0]);
  set(write, &times[1]);
  if (futimens(f->fd, times) != 0) return FailErrno(f->path);
  if (creation && (creation->dwLowDateTime || creation->dwHighDateTime)) RecordCreation(f->path, *creation);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
  auto f = FileOf(h);
  if (!f) return FALSE;
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (fsync(f->fd) != 0) return FailErrno(f->path);
  return TRUE;
}
