// INI profile functions.
#include "winbase.h"
#include "winprofile.h"
#include "wstr.h"
#include "qxvroot.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads and writes INI files by loading the whole file into lines on each call, with nothing
// cached in between. Load decodes the bytes, FindSection gives a line range, and the getters walk
// that range with SplitKey and copy out through PutValue or PutList. The writers edit the lines
// and hand them to Save, which replaces the file. They hold g_lock from Load to Save, so two
// writers in this process cannot lose each other's change.
enum class Encoding { Ansi, Utf16, Utf8 };

// Holds the whole file, with comments and blank lines, so that a write keeps what it does not
// touch. The encoding found by Load is the one Save writes; a new file or one without a byte order
// mark is Ansi.
struct IniFile {
  Encoding encoding = Encoding::Ansi;
  std::vector<std::u16string> lines;  // without line ends
};

std::mutex g_lock;  // one writer at a time in this process; files are replaced atomically

std::u16string Trim(const std::u16string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\r')) --e;
  return s.substr(b, e - b);
}

bool Same(const std::u16string& a, const WCHAR* b) { return _wcsicmp(a.c_str(), b) == 0; }

std::string HostFile(LPCWSTR name) {
  std::u16string n = name;
  // A bare file name means the Windows directory; any separator or colon makes it a path used as
  // given.
  if (n.find_first_of(u"\\/:") == std::u16string::npos) {
    WCHAR dir[MAX_PATH];
    GetWindowsDirectoryW(dir, MAX_PATH);
    n = std::u16string(dir) + u"\\" + n;
  }
  return QxvHostPath(n.c_str());
}

// Returns false if the file cannot be opened, which leaves ini without lines, and the writers then
// start from an empty file.
bool Load(const std::string& path, IniFile* ini) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  fclose(f);
  std::u16string text;
  if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
    ini->encoding = Encoding::Utf16;
    // Little-endian pairs; an odd last byte is ignored. The casts to unsigned char stop bytes from
    // 0x80 up from being sign-extended into the high half.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back((char16_t)((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8)));
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    ini->encoding = Encoding::Utf8;
    text = Utf8ToUtf16(std::string_view(bytes).substr(3));
  } else if (!bytes.empty()) {
    int len = MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    text.resize(len > 0 ? len : 0);
    if (len > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), text.data(), len);
  }
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n') {
      std::u16string line = text.substr(start, i - start);
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      // The text after a final line end is not a line: "a\nb\n" gives two lines, while "a\n\n"
      // gives "a" and an empty one.
      if (i < text.size() || !line.empty()) ini->lines.push_back(line);
      start = i + 1;
    }
  }
  return true;
}

// Line ends are written as CR LF whatever the file had before. On failure the last error is set
// and the old file stays in place.
bool Save(const std::string& path, const IniFile& ini) {
  std::u16string text;
  for (const auto& l : ini.lines) text += l + u"\r\n";
  std::string bytes;
  if (ini.encoding == Encoding::Utf16) {
    bytes = "\xFF\xFE";
    for (char16_t c : text) bytes.push_back((char)(c & 0xFF)), bytes.push_back((char)(c >> 8));
  } else if (ini.encoding == Encoding::Utf8) {
    bytes = "\xEF\xBB\xBF" + Utf16ToUtf8(text);
  } else if (!text.empty()) {
    int len = WideCharToMultiByte(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    bytes.resize(len > 0 ? len : 0);
    if (len > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), (int)text.size(), bytes.data(), len, nullptr, nullptr);
  }
  // Placed beside the target because rename replaces a file atomically just within one file
  // system.
  std::string temp = path + ".qxvnew";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the expression so that it also runs after a failed write; it can itself
  // report a failure when it flushes the buffered data.
  ok = (fclose(f) == 0) && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}

// Text after ']' is ignored, and a missing ']' takes the rest of the line, so "[ a ] x" and "[a"
// both name the section "a".
bool IsSection(const std::u16string& line, std::u16string* name) {
  std::u16string t = Trim(line);
  if (t.empty() || t[0] != u'[') return false;
  size_t close = t.find(u']');
  *name = Trim(t.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
  return true;
}

// Blank lines count as comments. A line starting with '#' does not; it is read as a key.
bool IsComment(const std::u16string& line) {
  std::u16string t = Trim(line);
  return t.empty() || t[0] == u';';
}

// Splits a key line; false for comments and blank lines.
bool SplitKey(const std::u16string& line, std::u16string* key, std::u16string* value) {
  if (IsComment(line)) return false;
  // The first '=' splits, so "a=b=c" has the value "b=c". A line without one is a key with an
  // empty value.
  size_t eq = line.find(u'=');
  *key = Trim(eq == std::u16string::npos ? line : line.substr(0, eq));
  *value = eq == std::u16string::npos ? u"" : Trim(line.substr(eq + 1));
  return true;
}

// Line range [begin, end) of the first section with that name (begin is its header); npos if none.
std::pair<size_t, size_t> FindSection(const IniFile& ini, const WCHAR* section) {
  size_t begin = std::u16string::npos;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    std::u16string name;
    if (!IsSection(ini.lines[i], &name)) continue;
    // Tested before the name, so a second header of the same name ends the range too, and keys
    // under a repeated section are not found.
    if (begin != std::u16string::npos) return {begin, i};
    if (Same(name, section)) begin = i;
  }
  return {begin, ini.lines.size()};
}

// Copies a double-terminated list with the Windows cut rule.
DWORD PutList(const std::u16string& list, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (list.size() + 1 <= size) {
    std::copy(list.begin(), list.end(), buffer);
    buffer[list.size()] = 0;
    // An empty list has no entry terminator of its own, so the second one is added here.
    if (list.empty() && size > 1) buffer[1] = 0;
    return (DWORD)list.size();
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  std::copy(list.begin(), list.begin() + (size - 2), buffer);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

DWORD PutValue(const std::u16string& v, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // Cuts to leave room for the terminator: "hello" in a size of 4 gives "hel" and returns 3.
  size_t n = std::min<size_t>(v.size(), size - 1);
  std::copy(v.begin(), v.begin() + n, buffer);
  buffer[n] = 0;
  return (DWORD)n;
}

// Removes one matching pair, single or double. A lone quote character is kept, as the size check
// stops it from matching itself.
std::u16string Unquote(const std::u16string& v) {
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

// A null section lists the section names and a null key lists the keys of a section; otherwise the
// first matching key's value is returned, or the trimmed default. A missing file gives the default
// or an empty list, with the reason in the last error.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  IniFile ini;
  bool exists;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    exists = Load(HostFile(fileName), &ini);
  }
  std::u16string def = Trim(defaultValue ? defaultValue : u"");
  if (!section) {
    std::u16string list;
    for (const auto& l : ini.lines) {
      std::u16string name;
      if (IsSection(l, &name)) list += name + u'\0';
    }
    if (!exists) SetLastError(ERROR_FILE_NOT_FOUND);
    return PutList(list, buffer, size);
  }
  auto [begin, end] = FindSection(ini, section);
  if (!key) {
    std::u16string list;
    if (begin != std::u16string::npos) {
      for (size_t i = begin + 1; i < end; ++i) {
        std::u16string k, v;
        if (SplitKey(ini.lines[i], &k, &v)) list += k + u'\0';
      }
    } else {
      SetLastError(exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
      return PutValue(def, buffer, size);  // no section: the default, as for a missing key
    }
    return PutList(list, buffer, size);
  }
  if (begin != std::u16string::npos) {
    for (size_t i = begin + 1; i < end; ++i) {
      std::u16string k, v;
      if (SplitKey(ini.lines[i], &k, &v) && Same(k, key)) {
        SetLastError(ERROR_SUCCESS);
        // Quotes are removed here but not in GetPrivateProfileSectionW, which returns them with
        // the value.
        return PutValue(Unquote(v), buffer, size);
      }
    }
  }
  SetLastError(exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  return PutValue(def, buffer, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
  WCHAR buf[64];
  DWORD n = GetPrivateProfileStringW(section, key, u"", buf, 64, fileName);
  // An empty value returns no characters as well, so "key=" gives the default just like a missing
  // key.
  if (!n) return (UINT)defaultValue;
  const WCHAR* p = buf;
  bool neg = false;
  if (*p == u'-' || *p == u'+') neg = *p++ == u'-';
  long long v = 0;
  while (*p >= u'0' && *p <= u'9' && v < 0x100000000LL) v = v * 10 + (*p++ - u'0');
  // A negative value wraps into the unsigned result: "-5" gives 4294967291, which is -5 again when
  // cast to INT.
  return (UINT)(neg ? -v : v);  // leading digits only; a text without them is 0
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  if (!section || !fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  IniFile ini;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!Load(HostFile(fileName), &ini)) SetLastError(ERROR_FILE_NOT_FOUND);
  }
  auto [begin, end] = FindSection(ini, section);
  std::u16string list;
  if (begin != std::u16string::npos) {
    for (size_t i = begin + 1; i < end; ++i) {
      std::u16string k, v;
      if (!SplitKey(ini.lines[i], &k, &v)) continue;
      // Rebuilt from the trimmed parts, so "a = 1" is returned as "a=1"; a line without '=' gets
      // none added.
      list += ini.lines[i].find(u'=') == std::u16string::npos ? k : k + u"=" + v;
      list.push_back(0);
    }
  }
  return PutList(list, buffer, size);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  return GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, size, fileName);
}

// A null value deletes the key and a null key deletes the section. Deleting what is not there
// succeeds without writing the file.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!section) {
    if (!key && !value) return TRUE;  // "flush the cache": nothing is cached here
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_lock);
  std::string path = HostFile(fileName);
  IniFile ini;
  bool exists = Load(path, &ini);
  auto [begin, end] = FindSection(ini, section);
  if (!key) {
    if (begin == std::u16string::npos) return TRUE;
    // The range runs up to the next header, so comments and blank lines inside the section go with
    // it.
    ini.lines.erase(ini.lines.begin() + begin, ini.lines.begin() + end);
    return Save(path, ini);
  }
  std::u16string line = std::u16string(key) + u"=" + (value ? value : u"");
  if (begin != std::u16string::npos) {
    for (size_t i = begin + 1; i < end; ++i) {
      std::u16string k, v;
      if (SplitKey(ini.lines[i], &k, &v) && Same(k, key)) {
        // The whole line is replaced, so spacing around the old '=' is lost, but its position and
        // its neighbours stay.
        if (value) ini.lines[i] = line;
        else ini.lines.erase(ini.lines.begin() + i);
        return Save(path, ini);
      }
    }
    if (!value) return TRUE;
    // Steps back over blank lines so that the new key joins its section and not the gap before the
    // next header. For "[a]", "x=1", "", "[b]" the range ends at 3 and the key goes in at 2. The
    // header bounds the search.
    size_t at = end;
    while (at > begin + 1 && Trim(ini.lines[at - 1]).empty()) --at;  // after the last line of the section
    ini.lines.insert(ini.lines.begin() + at, line);
    return Save(path, ini);
  }
  if (!value) return TRUE;
  (void)exists;
  // A new section goes at the end of the file; if there was no file, Save creates it.
  ini.lines.push_back(u"[" + std::u16string(section) + u"]");
  ini.lines.push_back(line);
  return Save(path, ini);
}

BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR data, LPCWSTR fileName) {
  if (!section || !fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Must come before the lock below: the called function takes g_lock itself, and a std::mutex
  // cannot be locked twice by one thread.
  if (!data) return WritePrivateProfileStringW(section, nullptr, nullptr, fileName);
  std::lock_guard<std::mutex> lock(g_lock);
  std::string path = HostFile(fileName);
  IniFile ini;
  Load(path, &ini);
  std::vector<std::u16string> body;
  // Steps from string to string past each terminator; an empty string ends the list, so data needs
  // its second terminator.
  for (const WCHAR* p = data; *p; p += wcslen(p) + 1) body.push_back(p);
  auto [begin, end] = FindSection(ini, section);
  if (begin == std::u16string::npos) {
    ini.lines.push_back(u"[" + std::u16string(section) + u"]");
    ini.lines.insert(ini.lines.end(), body.begin(), body.end());
  } else {
    // Keeps the header and drops the rest of the section, comments included. The new lines start
    // at the same index, which the erase leaves valid.
    ini.lines.erase(ini.lines.begin() + begin + 1, ini.lines.begin() + end);
    ini.lines.insert(ini.lines.begin() + begin + 1, body.begin(), body.end());
  }
  return Save(path, ini);
}
