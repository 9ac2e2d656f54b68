// Operations on files and folders by name: attributes, delete, copy, move, folders, searches,
// the Windows, system and temporary folders.
#include "fileutil.h"
#include "textout.h"
#include "kobject.h"
#include "qxvroot.h"
#include "winreparse.h"
#include "wstr.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace qxv;

namespace {

// Carries out Windows file operations that take a name instead of an open handle. Names are first
// turned into host paths, then checked for the conditions Windows would refuse, and only then
// passed to the host call, because the host is often more permissive. Copies and moves across file
// systems share CopyContents. A search reads and sorts the whole folder in FindFirstFileW, and
// FindNextFileW then steps through that stored list. The folder functions create the folder they
// report before returning its name.
BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Makes sure a folder of the Windows tree exists on the host.
void Ensure(const std::u16string& windowsPath) {
  // The error code overload keeps a failure from throwing, and the result is ignored. A folder
  // that already exists is not an error.
  std::error_code ec;
  std::filesystem::create_directories(QxvHostPath(windowsPath.c_str()), ec);
}

// Copies data, permission bits, access and write times, and attributes. MoveFileExW also uses it
// when rename can't cross file systems.
bool CopyContents(const std::string& from, const std::string& to, bool failIfExists) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FailErrno(from);
  struct stat st;
  fstat(in, &st);
  if (S_ISDIR(st.st_mode)) {
    close(in);
    return Fail(ERROR_ACCESS_DENIED);
  }
  struct stat dst;
  if (stat(to.c_str(), &dst) == 0) {
    if (failIfExists) {
      close(in);
      return Fail(ERROR_FILE_EXISTS);
    }
    // These checks are needed because rename asks only for write permission on the folder, so it
    // would replace a read-only target without complaint.
    if (S_ISDIR(dst.st_mode) || IsReadOnly(dst) || (AttributesOf(to, dst) & FILE_ATTRIBUTE_HIDDEN)) {
      close(in);
      return Fail(ERROR_ACCESS_DENIED);
    }
  }
  // Written beside the target and renamed over it, so a failed copy leaves no half file.
  std::string temp = to + ".qxvcopy";
  // O_TRUNC clears out a temporary file left behind by an interrupted copy.
  int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    close(in);
    return FailErrno(to);
  }
  char buf[65536];
  ssize_t n;
  bool ok = true;
  while (ok && (n = read(in, buf, sizeof buf)) != 0) {
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(out, buf + off, n - off);
      if (w < 0 && errno == EINTR) continue;
      // A write of zero bytes counts as a failure, since retrying it could loop forever.
      if (w <= 0) {
        ok = false;
        break;
      }
      off += w;
    }
  }
  // Saved at once, because futimens and close below may overwrite errno before it is turned into a
  // Windows error.
  int err = errno;
  // Set after the last write, which would otherwise change the modification time again.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  futimens(out, times);
  close(in);
  close(out);
  // The temporary file lies in the same folder as the target, so the rename replaces it in one
  // step: other processes see the old file or the complete new one.
  if (ok && rename(temp.c_str(), to.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    unlink(temp.c_str());
    SetLastError(ErrorFromErrno(err, to));
    return FALSE;
  }
  RecordAttributes(to, AttributesOf(from, st) | FILE_ATTRIBUTE_ARCHIVE);
  return TRUE;
}

}  // namespace

DWORD GetFileAttributesW(LPCWSTR name) {
  std::string path = HostPath(name);
  struct stat st, link;
  // A symbolic link reports the reparse-point attribute, as on Windows; a dangling one reports
  // only that.
  bool isLink = !path.empty() && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  // stat follows links, so for a link that resolves, the attributes are those of its target.
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    if (isLink) return FILE_ATTRIBUTE_REPARSE_POINT;
    SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = AttributesOf(path, st);
  // FILE_ATTRIBUTE_NORMAL is valid only when no other attribute is set, so it has to go when the
  // reparse bit is added.
  if (isLink) attributes = (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
  return attributes;
}

BOOL GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) return Fail(ERROR_INVALID_PARAMETER);
  std::string path = HostPath(name);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return Fail(path.empty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, path));
  auto* d = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  d->dwFileAttributes = AttributesOf(path, st);
  d->ftCreationTime = CreationTimeOf(path, st);
  d->ftLastAccessTime = ToFileTime(st.st_atim);
  d->ftLastWriteTime = ToFileTime(st.st_mtim);
  // Folders report a size of 0, whatever the host says. A file of 5368709120 bytes is split into
  // high part 1 and low part 1073741824.
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : (uint64_t)st.st_size;
  d->nFileSizeHigh = (DWORD)(size >> 32);
  d->nFileSizeLow = (DWORD)size;
  return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes) {
  std::string path = HostPath(name);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return Fail(path.empty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, path));
  // Folders keep their mode: on Windows the read-only attribute does not stop files being created
  // in a folder, but clearing the host's write bits would.
  if (!S_ISDIR(st.st_mode)) {
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR | ((mode & 0044) ? (mode & 0044) >> 1 : 0));
    if (chmod(path.c_str(), mode) != 0) return FailErrno(path);
  }
  // A failure to record is reported only if hidden or system was asked for. Read-only on a file
  // does not depend on the record, since chmod has already stored it in the mode.
  if (!RecordAttributes(path, attributes) && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
    return Fail(ERROR_NOT_SUPPORTED);  // the host file system keeps no attributes for us
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR name) {
  std::string path = HostPath(name);
  struct stat st;
  // lstat looks at the name itself, so deleting a symbolic link removes the link and leaves its
  // target.
  if (path.empty() || lstat(path.c_str(), &st) != 0) return Fail(path.empty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, path));
  // The host would unlink a read-only file as long as its folder is writable, so the Windows rule
  // is enforced here.
  if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
  // Asked before unlink because the host lets a name be removed while the file is still open.
  if (DeleteDenied(path)) return Fail(ERROR_SHARING_VIOLATION);
  if (unlink(path.c_str()) != 0) return FailErrno(path);
  return TRUE;
}

BOOL CopyFileW(LPCWSTR existing, LPCWSTR newName, BOOL failIfExists) {
  std::string from = HostPath(existing), to = HostPath(newName);
  if (from.empty() || to.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  return CopyContents(from, to, failIfExists);
}

// Tries a plain rename first and falls back to copy and delete only for a file that moves to
// another file system, and only with MOVEFILE_COPY_ALLOWED.
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags) {
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return Fail(ERROR_NOT_SUPPORTED);  // no reboot here
  std::string from = HostPath(existing), to = HostPath(newName);
  if (from.empty() || to.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  struct stat src, dst;
  if (lstat(from.c_str(), &src) != 0) return FailErrno(from);
  if (DeleteDenied(from)) return Fail(ERROR_SHARING_VIOLATION);
  bool dstExists = lstat(to.c_str(), &dst) == 0;
  // Inode numbers are unique only within one device, so both values must agree. When they do, the
  // target is the source itself and the rules for replacing a file don't apply.
  bool sameFile = dstExists && src.st_ino == dst.st_ino && src.st_dev == dst.st_dev;  // a change of case
  if (dstExists && !sameFile) {
    // Replacing works between files only: if either side is a folder, an existing target is an
    // error even with MOVEFILE_REPLACE_EXISTING.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(src.st_mode) || S_ISDIR(dst.st_mode))
      return Fail(ERROR_ALREADY_EXISTS);
    if (IsReadOnly(dst)) return Fail(ERROR_ACCESS_DENIED);
    if (DeleteDenied(to)) return Fail(ERROR_SHARING_VIOLATION);
  }
  if (rename(from.c_str(), to.c_str()) == 0) {
    // sync starts writing out all file systems, not just the one that holds the moved file.
    if (flags & MOVEFILE_WRITE_THROUGH) sync();
    return TRUE;
  }
  if (errno != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(src.st_mode)) return FailErrno(to);
  if (!CopyContents(from, to, FALSE)) return FALSE;
  // The source is removed only after the complete copy is in place, so a failed copy loses
  // nothing.
  unlink(from.c_str());
  return TRUE;
}

// Without MOVEFILE_REPLACE_EXISTING, a different file already at newName makes the move fail with
// ERROR_ALREADY_EXISTS.
BOOL MoveFileW(LPCWSTR existing, LPCWSTR newName) { return MoveFileExW(existing, newName, MOVEFILE_COPY_ALLOWED); }

BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES) {
  std::string path = HostPath(name);
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (mkdir(path.c_str(), 0777) != 0) {
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    // mkdir makes one level only, so ENOENT means that a parent folder is missing.
    if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return FailErrno(path);
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR name) {
  std::string path = HostPath(name);
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0) return Fail(path.empty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, path));
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (rmdir(path.c_str()) != 0) return FailErrno(path);
  return TRUE;
}

// ---- searches ----------------------------------------------------------------------------

namespace {

// Windows wildcard match without regard to case: '*' any run, '?' one character; a pattern
// ending in ".*" also matches names without a dot ("*.*" matches everything).
bool Match(const char16_t* p, const char16_t* n) {
  if (!*p) return !*n;
  if (*p == u'*') {
    // Tries each possible length for the star, from nothing up to the whole rest of the name. The
    // end of the name is tried too, which lets a final star match nothing.
    for (const char16_t* s = n;; ++s) {
      if (Match(p + 1, s)) return true;
      if (!*s) return false;
    }
  }
  if (!*n) {
    // The name is used up, so what remains of the pattern must be a dot followed by nothing but
    // stars. For "*.*" against "readme", the star takes all six letters, ".*" is left over, and
    // the match succeeds.
    if (p[0] != u'.') return false;
    for (const char16_t* q = p + 1; *q; ++q) {
      if (*q != u'*') return false;
    }
    return true;
  }
  if (*p == u'?' || towupper16(*p) == towupper16(*n)) return Match(p + 1, n + 1);
  return false;
}

// Keeps the results as they were when the search began; files created later don't appear. next is
// the index of the entry to hand out next.
struct FindObject : KernelObject {
  FindObject() : KernelObject(ObjectKind::Find) {}
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

bool FillEntry(const std::string& full, const std::u16string& name, WIN32_FIND_DATAW* d) {
  struct stat st;
  // An entry that vanished since the folder was read, or a link whose target is missing, is left
  // out of the results.
  if (stat(full.c_str(), &st) != 0) return false;
  memset(d, 0, sizeof *d);
  d->dwFileAttributes = AttributesOf(full, st);
  d->ftCreationTime = CreationTimeOf(full, st);
  d->ftLastAccessTime = ToFileTime(st.st_atim);
  d->ftLastWriteTime = ToFileTime(st.st_mtim);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : (uint64_t)st.st_size;
  d->nFileSizeHigh = (DWORD)(size >> 32);
  d->nFileSizeLow = (DWORD)size;
  // Leaves room for the terminator, which the memset above has already put in place: 259
  // characters fit, 260 don't.
  if (name.size() >= MAX_PATH) return false;
  std::copy(name.begin(), name.end(), d->cFileName);
  return true;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !*pattern || !data) return Fail(ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE;
  std::u16string pat = pattern;
  size_t cut = pat.find_last_of(u"\\/");
  std::u16string folder = cut == std::u16string::npos ? u"." : pat.substr(0, cut + 1);
  std::u16string spec = cut == std::u16string::npos ? pat : pat.substr(cut + 1);
  // A pattern ending in a separator names a folder but nothing to look for in it.
  if (spec.empty()) return Fail(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE;
  std::string dir = QxvHostPath(folder.c_str());
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  DIR* d = opendir(dir.c_str());
  if (!d) return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, dir)), INVALID_HANDLE_VALUE;
  auto f = std::make_shared<FindObject>();
  std::string root = QxvRootDir();
  // A host path exactly two characters longer than the root, and starting with it, is treated as
  // the top of a drive, where Windows lists no "." or "..".
  bool driveRoot = dir.size() == root.size() + 2 && dir.compare(0, root.size(), root) == 0;
  std::vector<std::pair<std::u16string, std::string>> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (driveRoot && (n == "." || n == "..")) continue;
    if (n.compare(0, 5, ".qxv") == 0 && dir == root) continue;  // this layer's own bookkeeping
    std::u16string wn = Utf8ToUtf16(n);
    if (Match(spec.c_str(), wn.c_str())) names.emplace_back(wn, dir + "/" + n);
  }
  closedir(d);
  // readdir returns names in no particular order; sorting without regard to case makes the results
  // stable.
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return _wcsicmp(a.first.c_str(), b.first.c_str()) < 0;
  });
  for (auto& [wn, full] : names) {
    WIN32_FIND_DATAW fd;
    if (FillEntry(full, wn, &fd)) f->entries.push_back(fd);
  }
  // Tested after FillEntry, so names that matched but could not be described also count as not
  // found.
  if (f->entries.empty()) return Fail(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE;
  *data = f->entries[f->next++];
  SetLastError(ERROR_SUCCESS);
  return InsertObject(f);
}

BOOL FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
  auto f = LookupAs<FindObject>(h, ObjectKind::Find);
  if (!f || !data) return Fail(ERROR_INVALID_HANDLE);
  // Reaching the end leaves the handle open; the caller still has to pass it to FindClose.
  if (f->next >= f->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  *data = f->entries[f->next++];
  return TRUE;
}

BOOL FindClose(HANDLE h) {
  // The kind is checked before removal, so passing a file handle by mistake fails and does not
  // close that file.
  if (!LookupAs<FindObject>(h, ObjectKind::Find) || !RemoveHandle(h)) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

// ---- folders -----------------------------------------------------------------------------

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  Ensure(u"C:\\Windows");
  return qxv::CopyOut(u"C:\\Windows", buffer, size);
}
UINT GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); }
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  Ensure(u"C:\\Windows\\System32");
  return qxv::CopyOut(u"C:\\Windows\\System32", buffer, size);
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  std::u16string path;
  WCHAR value[MAX_PATH + 1];
  for (const WCHAR* var : {u"TMP", u"TEMP", u"USERPROFILE"}) {
    DWORD n = GetEnvironmentVariableW(var, value, MAX_PATH + 1);
    // A result of 0 means unset or empty, and one above MAX_PATH means the value did not fit; both
    // move on to the next variable.
    if (n && n <= MAX_PATH) {
      path = value;
      break;
    }
  }
  if (path.empty()) path = u"C:\\Windows";
  WCHAR full[MAX_PATH + 1];
  // Turns a relative value into a full path. If that fails or the result is too long, the value is
  // kept as it was.
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH + 1, full, nullptr);
  if (n && n <= MAX_PATH) path = full;
  // path can't be empty here, because the fallback above fills it, so back() is valid.
  if (path.back() != u'\\' && path.back() != u'/') path.push_back(u'\\');
  Ensure(path);
  return qxv::CopyOut(path, buffer, size);
}

UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR out) {
  if (!path || !out) return Fail(ERROR_INVALID_PARAMETER), 0;
  std::u16string dir = path;
  // At most 246 characters pass. With a separator, 3 prefix characters, 4 hex digits and ".TMP"
  // that makes 258, plus the terminator, which fits in a buffer of MAX_PATH characters.
  if (dir.size() > MAX_PATH - 14) return Fail(ERROR_BUFFER_OVERFLOW), 0;
  if (!dir.empty() && dir.back() != u'\\' && dir.back() != u'/') dir.push_back(u'\\');
  std::u16string pre = prefix ? std::u16string(prefix).substr(0, 3) : u"";
  // Prefix "abcd" and number 0x1A2B give abc1A2B.TMP: three prefix characters and the low 16 bits
  // in hex.
  auto nameFor = [&](UINT n) {
    char hex[8];
    snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
    return dir + pre + Utf8ToUtf16(hex) + u".TMP";
  };
  auto give = [&](const std::u16string& name) {
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
  };
  // With a number given, the name is only put together: no file is created and the folder is not
  // checked. 0x12345 yields the digits 2345 and returns 0x2345.
  if (unique) {
    give(nameFor(unique));
    return unique & 0xFFFF;
  }
  DWORD attrs = GetFileAttributesW(dir.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return Fail(ERROR_DIRECTORY), 0;
  // The first free number from one derived from the clock, made by creating the file.
  UINT start = (UINT)(GetTickCount() ^ GetCurrentProcessId()) & 0xFFFF;
  for (UINT i = 0; i < 0x10000; ++i) {
    UINT n = (start + i) & 0xFFFF;
    // Zero is skipped because returning it would mean failure.
    if (!n) continue;
    std::u16string name = nameFor(n);
    // CREATE_NEW fails if the name is taken, so two callers can't be given the same one. The empty
    // file stays after the handle is closed and keeps the name reserved.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      give(name);
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    // Only a taken name is worth another try; other errors, such as a folder that can't be
    // written, end the search at once.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return FailErrno("."), 0;
  return qxv::CopyOut(QxvWindowsPath(cwd), buffer, size);
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
  std::string p = HostPath(path);
  if (p.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  // The current folder belongs to the whole process, so a successful change affects relative names
  // in all threads.
  if (chdir(p.c_str()) != 0) return Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno, p));
  return TRUE;
}
