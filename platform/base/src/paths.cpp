// Path text helpers and full-path resolution.
#include "shlwapi.h"
#include "textout.h"
#include "winbase.h"
#include "wstr.h"

#include <cerrno>
#include <string>
#include <vector>

namespace {

// Rewrites, joins and splits path strings in Windows form and in host form, where a leading '/'
// marks a host path. Canonical resolves dot parts for GetFullPathNameW, PathCanonicalizeW and
// PathCombineW, which first settle what the root is. PathFindFileNameW and PathFindExtensionW
// return pointers into the caller's string, and the functions that cut or replace a part in place
// write through them, so a change to either search moves those cuts too. SplitPath and MakePath
// are templates behind both the wide and the narrow entry points.
template <typename C>
bool IsSep(C c) { return c == '\\' || c == '/'; }
// Setting bit 32 folds an ASCII letter to lower case: 'C' is 67, and 67 | 32 is 99, 'c'. Testing
// s[0] first keeps an empty string from being read past its terminator.
template <typename C>
bool HasDrive(const C* s) { return s[0] && s[1] == ':' && ((s[0] | 32) >= 'a' && (s[0] | 32) <= 'z'); }

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Resolves "." and ".." of a path. The root part (drive and first separator, or a leading
// separator) is kept; ".." never climbs above it. A trailing separator stays.
std::u16string Canonical(const std::u16string& in) {
  std::u16string root;
  size_t i = 0;
  char16_t sep = u'\\';
  if (in.size() >= 2 && HasDrive(in.c_str())) {
    root = in.substr(0, 2);
    i = 2;
    // "C:x" has no separator here, so its root stays "C:" and the result is still drive-relative.
    // A '/' after the drive becomes '\'.
    if (i < in.size() && IsSep(in[i])) root.push_back(u'\\'), ++i;
  } else if (!in.empty() && IsSep(in[0])) {
    sep = in[0];  // a host path keeps its '/'
    root.push_back(sep);
    i = 1;
  }
  if (root.size() == 1 && root[0] == u'/') sep = u'/';
  std::vector<std::u16string> parts;
  std::u16string cur;
  bool trailing = false;
  // Runs one step past the last character so that the final part is closed by the same branch as
  // the others.
  for (; i <= in.size(); ++i) {
    if (i == in.size() || IsSep(in[i])) {
      trailing = i < in.size();
      if (cur == u"..") {
        // With nothing left to pop, ".." is dropped, also in a relative path: "a\..\..\b" gives
        // "b".
        if (!parts.empty()) parts.pop_back();
      } else if (!cur.empty() && cur != u".") {
        parts.push_back(cur);
      }
      cur.clear();
    } else {
      cur.push_back(in[i]);
      trailing = false;
    }
  }
  std::u16string out = root;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out.push_back(sep);
    out += parts[k];
  }
  // With no parts left, the root already ends the path as it should: "C:\a\..\" gives "C:\", not a
  // doubled separator.
  if (trailing && !parts.empty()) out.push_back(sep);
  return out;
}

std::u16string CurrentDirectory() {
  WCHAR buf[4096];
  DWORD n = GetCurrentDirectoryW(4096, buf);
  // Falls back to the drive root when the call fails or the directory does not fit, so callers get
  // a non-empty base.
  return n && n < 4096 ? std::u16string(buf, n) : std::u16string(u"C:\\");
}

// Needs a dest of MAX_PATH characters. The terminator takes one of them, so 259 characters is the
// longest text accepted; on failure dest is untouched and the caller empties it.
bool PutMaxPath(LPWSTR dest, const std::u16string& s) {
  if (s.size() >= MAX_PATH) return false;
  std::copy(s.begin(), s.end(), dest);
  dest[s.size()] = 0;
  return true;
}

}  // namespace

// Makes the name absolute by its first characters, then lets Canonical clean it up. Returns the
// length without the terminator on success, and 0 for a null or empty name.
DWORD GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  if (!name || !*name) return Fail(ERROR_INVALID_NAME), 0;
  std::u16string s = name, full;
  if (HasDrive(name)) {
    // A drive without a separator is taken from that drive's root, not from a per-drive current
    // directory: "C:x" becomes "C:\x".
    full = s.size() > 2 && IsSep(s[2]) ? s : s.substr(0, 2) + u"\\" + s.substr(2);
  } else if (s[0] == u'\\') {
    std::u16string cwd = CurrentDirectory();
    // "\x" borrows the drive of the current directory, or C: when that directory has none.
    full = (HasDrive(cwd.c_str()) ? cwd.substr(0, 2) : std::u16string(u"C:")) + s;
  } else if (s[0] == u'/') {
    full = s;
  } else {
    std::u16string cwd = CurrentDirectory();
    char16_t sep = HasDrive(cwd.c_str()) ? u'\\' : u'/';
    if (!cwd.empty() && !IsSep(cwd.back())) cwd.push_back(sep);
    full = cwd + s;
  }
  full = Canonical(full);
  DWORD n = qxv::CopyOut(full, buffer, size);
  // A result above the text length is passed on as the return value, and filePart is left unset in
  // that case.
  if (n > full.size()) return n;
  if (filePart) {
    LPWSTR f = PathFindFileNameW(buffer);
    *filePart = *f ? f : nullptr;
  }
  return (DWORD)full.size();
}

BOOL PathFileExistsW(LPCWSTR path) { return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }
// The true result is the attribute bit, 16, so test it against FALSE rather than TRUE.
BOOL PathIsDirectoryW(LPCWSTR path) {
  DWORD a = path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? FILE_ATTRIBUTE_DIRECTORY : FALSE;
}
// A drive alone makes a path count as absolute, so "C:x" is not relative here; null is.
BOOL PathIsRelativeW(LPCWSTR path) { return !path || !(IsSep(path[0]) || HasDrive(path)); }

// Returns the start of the last part. A separator at the end starts no new part, so "C:\dir\"
// gives "dir\", and a string without a later part gives the string itself.
LPWSTR PathFindFileNameW(LPCWSTR path) {
  const WCHAR* last = path;
  for (const WCHAR* p = path; p && *p; ++p) {
    if ((IsSep(*p) || *p == u':') && p[1] && !IsSep(p[1])) last = p + 1;
  }
  return const_cast<LPWSTR>(last);
}

// Returns the last dot of the last part, or the terminator if there is none, so callers can write
// at the result either way. "a.b\c" has no extension, since the separator forgets the earlier dot;
// a space does the same.
LPWSTR PathFindExtensionW(LPCWSTR path) {
  if (!path) return nullptr;
  const WCHAR* dot = nullptr;
  const WCHAR* p = path;
  for (; *p; ++p) {
    if (IsSep(*p) || *p == u' ') dot = nullptr;
    else if (*p == u'.') dot = p;
  }
  return const_cast<LPWSTR>(dot ? dot : p);
}

// Cuts the last part off in place: "C:\dir\f" becomes "C:\dir", but "C:\f" becomes "C:\".
BOOL PathRemoveFileSpecW(LPWSTR path) {
  if (!path || !*path) return FALSE;
  WCHAR* end = path + wcslen(path);
  // "C:\dir\" : only the trailing separator goes
  if (IsSep(end[-1]) && !(end - 1 == path || (end - 1 == path + 2 && HasDrive(path)))) {
    end[-1] = 0;
    return TRUE;
  }
  WCHAR* file = PathFindFileNameW(path);
  if (file == path && !IsSep(path[0]) && !HasDrive(path)) {  // a bare name
    path[0] = 0;
    return TRUE;
  }
  WCHAR* cut = file;
  // Keep the root separator ("C:\" or "\"); drop the one before the file part otherwise.
  if (cut > path && IsSep(cut[-1])) {
    // A root separator is at index 0, or at index 2 behind a drive; removing it would turn "C:\"
    // into the drive-relative "C:".
    bool rootSep = (cut - 1 == path) || (cut - 1 == path + 2 && HasDrive(path));
    if (!rootSep) --cut;
  }
  if (cut == end) return FALSE;
  *cut = 0;
  return TRUE;
}

// Returns the terminator's position for appending more text, or null when the buffer of MAX_PATH
// characters has no room. An empty path stays empty, since a lone '\' would mean the root.
LPWSTR PathAddBackslashW(LPWSTR path) {
  size_t n = wcslen(path);
  if (n && IsSep(path[n - 1])) return path + n;
  if (n + 1 >= MAX_PATH) return nullptr;
  if (n) path[n++] = u'\\';
  path[n] = 0;
  return path + n;
}

// Returns the new terminator when a separator was removed, and otherwise the last character, so
// the caller can tell the cases apart by what it points at.
LPWSTR PathRemoveBackslashW(LPWSTR path) {
  size_t n = wcslen(path);
  if (!n) return path;
  bool root = (n == 1) || (n == 3 && HasDrive(path));
  if (IsSep(path[n - 1]) && !root) {
    path[n - 1] = 0;
    return path + n - 1;
  }
  return path + n - 1;
}

BOOL PathCanonicalizeW(LPWSTR dest, LPCWSTR path) {
  if (!dest || !path) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string c = Canonical(path);
  // "a\.." resolves to nothing, and the root stands in for it.
  if (c.empty() && *path) c = u"\\";
  if (!PutMaxPath(dest, c)) {
    dest[0] = 0;
    return Fail(ERROR_FILENAME_EXCED_RANGE);
  }
  return TRUE;
}

LPWSTR PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file) {
  if (!dest) return nullptr;
  if (!dir && !file) {
    dest[0] = 0;
    return nullptr;
  }
  // Both inputs are copied before dest is written, so dest may be the same buffer as dir or file.
  std::u16string d = dir ? dir : u"", f = file ? file : u"", joined;
  if (f.empty()) {
    joined = d;
  } else if (d.empty() || HasDrive(f.c_str()) || f[0] == u'/') {
    joined = f;
  } else if (f[0] == u'\\') {
    // "C:\a" with "\x" gives "C:\x": the drive is kept and the directory is dropped.
    joined = (HasDrive(d.c_str()) ? d.substr(0, 2) : std::u16string()) + f;
  } else {
    joined = d;
    // d is not empty in this branch, so back() and joined[0] are valid. The first character
    // decides the style, so "/a" with "b" gives "/a/b".
    if (!IsSep(joined.back())) joined.push_back(joined[0] == u'/' ? u'/' : u'\\');
    joined += f;
  }
  std::u16string c = Canonical(joined);
  if (!PutMaxPath(dest, c)) {
    dest[0] = 0;
    return nullptr;
  }
  return dest;
}

// Combines into a local buffer, so path keeps its text on failure. path must have room for
// MAX_PATH characters.
BOOL PathAppendW(LPWSTR path, LPCWSTR more) {
  if (!path || !more) return FALSE;
  const WCHAR* m = more;
  while (*m == u'\\') ++m;  // "\file" is appended, not taken as a root
  WCHAR out[MAX_PATH];
  // An empty tail is passed as "" and not as null, because PathCombineW fails when both inputs are
  // null.
  if (!PathCombineW(out, *path ? path : nullptr, *m ? m : (WCHAR*)u"")) return FALSE;
  wcscpy(path, out);
  return TRUE;
}

void PathRemoveExtensionW(LPWSTR path) {
  if (path) *PathFindExtensionW(path) = 0;
}
// Without an extension, e is the terminator and ext is simply appended. The check covers the kept
// part plus ext: "a.txt" with ".dat" counts 1 + 4.
BOOL PathRenameExtensionW(LPWSTR path, LPCWSTR ext) {
  WCHAR* e = PathFindExtensionW(path);
  if ((size_t)(e - path) + wcslen(ext) >= MAX_PATH) return FALSE;
  wcscpy(e, ext);
  return TRUE;
}
BOOL PathAddExtensionW(LPWSTR path, LPCWSTR ext) {
  WCHAR* e = PathFindExtensionW(path);
  if (*e) return FALSE;  // it has one already
  const WCHAR* add = ext && *ext ? ext : u".exe";
  if (wcslen(path) + wcslen(add) >= MAX_PATH) return FALSE;
  wcscat(path, add);
  return TRUE;
}
void PathStripPathW(LPWSTR path) {
  WCHAR* f = PathFindFileNameW(path);
  // Source and target overlap, hence memmove; the extra character is the terminator.
  if (f != path) memmove(path, f, (wcslen(f) + 1) * sizeof(WCHAR));
}

// ---- split and make ----------------------------------------------------------------------

namespace {

template <typename C>
size_t Len(const C* s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// Measures all four parts first and copies afterwards, so a part that does not fit leaves no
// partial result. "C:\dir\a.tar.gz" gives "C:", "\dir\", "a.tar" and ".gz".
template <typename C>
int SplitPath(const C* path, C* drive, size_t driveSize, C* dir, size_t dirSize, C* fname, size_t fnameSize, C* ext,
              size_t extSize) {
  struct Part {
    C* out;
    size_t size;
    const C* from;
    size_t len;
  };
  auto clear = [&] {
    for (auto [o, s] : {std::pair<C*, size_t>{drive, driveSize}, {dir, dirSize}, {fname, fnameSize}, {ext, extSize}})
      if (o && s) o[0] = 0;
  };
  // A part is skipped by passing null with size 0. A buffer without a size, or a size without a
  // buffer, is an error that empties the usable buffers.
  if (!path || (drive && !driveSize) || (dir && !dirSize) || (fname && !fnameSize) || (ext && !extSize) ||
      (!drive && driveSize) || (!dir && dirSize) || (!fname && fnameSize) || (!ext && extSize)) {
    clear();
    return EINVAL;
  }
  const C* p = path;
  size_t driveLen = HasDrive(p) ? 2 : 0;
  const C* rest = p + driveLen;
  size_t n = Len(rest);
  size_t lastSep = (size_t)-1;
  for (size_t i = 0; i < n; ++i) {
    if (IsSep(rest[i])) lastSep = i;
  }
  size_t dirLen = lastSep == (size_t)-1 ? 0 : lastSep + 1;
  const C* name = rest + dirLen;
  size_t nameLen = n - dirLen, dot = (size_t)-1;
  // Searches the name alone, so a dot in a directory is no extension. A name such as ".rc" is all
  // extension with an empty base.
  for (size_t i = 0; i < nameLen; ++i) {
    if (name[i] == '.') dot = i;
  }
  size_t baseLen = dot == (size_t)-1 ? nameLen : dot;
  Part parts[] = {{drive, driveSize, p, driveLen},
                  {dir, dirSize, rest, dirLen},
                  {fname, fnameSize, name, baseLen},
                  {ext, extSize, name + baseLen, nameLen - baseLen}};
  for (auto& part : parts) {
    // Equal length is already too long because of the terminator: "C:" needs a size of 3.
    if (part.out && part.len >= part.size) {
      clear();
      return ERANGE;
    }
  }
  for (auto& part : parts) {
    if (!part.out) continue;
    for (size_t i = 0; i < part.len; ++i) part.out[i] = part.from[i];
    part.out[part.len] = 0;
  }
  return 0;
}

// Joins in a local string first, so on ERANGE path is emptied instead of holding a cut path.
template <typename C>
int MakePath(C* path, size_t size, const C* drive, const C* dir, const C* fname, const C* ext) {
  if (!path || !size) return EINVAL;
  std::basic_string<C> out;
  if (drive && *drive) {
    // Takes the first letter alone, so "C", "C:" and "C:\" all give "C:".
    out.push_back(drive[0]);
    out.push_back(':');
  }
  if (dir && *dir) {
    out.append(dir);
    if (!IsSep(out.back())) out.push_back('\\');
  }
  if (fname) out.append(fname);
  if (ext && *ext) {
    if (ext[0] != '.') out.push_back('.');
    out.append(ext);
  }
  if (out.size() >= size) {
    path[0] = 0;
    return ERANGE;
  }
  std::copy(out.begin(), out.end(), path);
  path[out.size()] = 0;
  return 0;
}

}  // namespace

int _wsplitpath_s(const WCHAR* path, WCHAR* drive, size_t ds, WCHAR* dir, size_t dis, WCHAR* fname, size_t fs, WCHAR* ext,
                  size_t es) {
  return SplitPath(path, drive, ds, dir, dis, fname, fs, ext, es);
}
// The caller gives no sizes, so each buffer must have its _MAX_ length. The result code is
// dropped; a part that is too long shows up as empty buffers.
void _wsplitpath(const WCHAR* path, WCHAR* drive, WCHAR* dir, WCHAR* fname, WCHAR* ext) {
  SplitPath(path, drive, drive ? _MAX_DRIVE : 0, dir, dir ? _MAX_DIR : 0, fname, fname ? _MAX_FNAME : 0, ext,
            ext ? _MAX_EXT : 0);
}
int _wmakepath_s(WCHAR* path, size_t size, const WCHAR* drive, const WCHAR* dir, const WCHAR* fname, const WCHAR* ext) {
  return MakePath(path, size, drive, dir, fname, ext);
}
void _wmakepath(WCHAR* path, const WCHAR* drive, const WCHAR* dir, const WCHAR* fname, const WCHAR* ext) {
  MakePath(path, (size_t)_MAX_PATH, drive, dir, fname, ext);
}
int _splitpath_s(const char* path, char* drive, size_t ds, char* dir, size_t dis, char* fname, size_t fs, char* ext,
                 size_t es) {
  return SplitPath(path, drive, ds, dir, dis, fname, fs, ext, es);
}
int _makepath_s(char* path, size_t size, const char* drive, const char* dir, const char* fname, const char* ext) {
  return MakePath(path, size, drive, dir, fname, ext);
}
