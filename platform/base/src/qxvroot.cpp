#include "qxvroot.h"

#include "wstr.h"

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace {

// Windows names are matched without regard to case: every component of a mapped path that does
// not exist as written is looked up in its folder case-insensitively. The first fixedPrefix
// characters (the root and drive folder) are taken as they are; components that exist in no
// spelling stay as written (a file about to be created). The walk starts at component `i`, with
// `out` the part of the path before it as found.
std::string WalkCase(const std::string& path, std::string out, size_t i) {
  struct stat st;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') out.push_back(path[i++]);
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string comp = path.substr(i, j - i), candidate = out + comp;
    if (!comp.empty() && comp != "." && comp != ".." && lstat(candidate.c_str(), &st) != 0) {
      std::u16string want = Utf8ToUtf16(comp);
      std::string found;
      if (DIR* d = opendir(out.empty() ? "/" : out.c_str())) {
        while (dirent* e = readdir(d)) {
          if (_wcsicmp(Utf8ToUtf16(e->d_name).c_str(), want.c_str()) == 0) {
            found = e->d_name;
            break;
          }
        }
        closedir(d);
      }
      if (found.empty()) return out + path.substr(i);
      candidate = out + found;
    }
    out = candidate;
    i = j;
  }
  return out;
}

// Where the last component of path begins, or npos when it lies within the fixed prefix.
size_t LastComponent(const std::string& path, size_t fixedPrefix) {
  size_t end = path.find_last_not_of('/');
  size_t slash = end == std::string::npos ? std::string::npos : path.find_last_of('/', end);
  return slash == std::string::npos || slash + 1 <= fixedPrefix ? std::string::npos : slash + 1;
}

std::string ResolveCase(const std::string& path, size_t fixedPrefix) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return path;
  // A path missing as written is most often a file about to be made, or a name spelled in
  // another case, in a folder that exists as written: when it does, every component before the
  // last exists as written too, and only the last is looked for.
  size_t last = LastComponent(path, fixedPrefix);
  if (last != std::string::npos) {
    std::string folder = path.substr(0, last);
    if (lstat(folder.c_str(), &st) == 0) return WalkCase(path, folder, last);
  }
  return WalkCase(path, path.substr(0, fixedPrefix), fixedPrefix);
}

// As ResolveCase, with the last component left as written.
std::string ResolveFolderCase(const std::string& path, size_t fixedPrefix) {
  size_t last = LastComponent(path, fixedPrefix);
  if (last == std::string::npos) return path;
  return ResolveCase(path.substr(0, last), fixedPrefix) + path.substr(last);
}

std::string ComputeRoot() {
  std::string root;
  if (const char* env = getenv("QXV_ROOT"); env && *env) {
    root = env;
  } else if (const char* xdg = getenv("XDG_DATA_HOME"); xdg && *xdg) {
    root = std::string(xdg) + "/qxv-root";
  } else {
    const char* home = getenv("HOME");
    root = std::string(home && *home ? home : "/tmp") + "/.local/share/qxv-root";
  }
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(root, ec);
  if (!ec) root = p.lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::filesystem::create_directories(root, ec);
  return root;
}

}  // namespace

std::string QxvRootDir() {
  // Read once per process, unless the environment changes it later (tests set QXV_ROOT).
  static std::mutex m;
  static std::string cachedEnv, cachedRoot;
  std::lock_guard<std::mutex> lock(m);
  const char* env = getenv("QXV_ROOT");
  std::string now = env ? env : "";
  if (cachedRoot.empty() || now != cachedEnv) {
    cachedEnv = now;
    cachedRoot = ComputeRoot();
  }
  return cachedRoot;
}

namespace {

// The host form of a Windows (or host) path, with `resolve` matching the components under the
// root to existing names.
std::string MapPath(const std::string& in, std::string (*resolve)(const std::string&, size_t)) {
  std::string s = in;
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  // "\\server\share\..." (a network folder): its own folder of the root, <root>/UNC/server/share.
  if (in.size() >= 2 && in[0] == '\\' && in[1] == '\\') {
    std::string root = QxvRootDir();
    return resolve(root + "/UNC" + s.substr(1), root.size() + 4);
  }
  if (s.empty() || s[0] == '/') {
    // Either a host path already, or "\Windows\..." relative to the current drive (C:).
    if (in.size() && in[0] == '\\') {
      std::string root = QxvRootDir();
      return resolve(root + "/C" + s, root.size() + 2);
    }
    return s;
  }
  bool drive = s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
  if (!drive) return s;
  char letter = (s[0] >= 'a') ? (char)(s[0] - 32) : s[0];
  std::string rest = s.substr(2);
  if (!rest.empty() && rest[0] != '/') rest = "/" + rest;
  std::string root = QxvRootDir();
  return resolve(root + "/" + letter + rest, root.size() + 2);
}

}  // namespace

std::string QxvHostPathA(const std::string& in) { return MapPath(in, ResolveCase); }

std::string QxvHostPath(LPCWSTR windowsPath) {
  return QxvHostPathA(windowsPath ? Utf16ToUtf8(windowsPath) : std::string());
}

std::string QxvHostFolderPath(LPCWSTR windowsPath) {
  return MapPath(windowsPath ? Utf16ToUtf8(windowsPath) : std::string(), ResolveFolderCase);
}

std::u16string QxvWindowsPath(const std::string& hostPath) {
  std::string root = QxvRootDir() + "/";
  if (hostPath.compare(0, root.size(), root) == 0 && hostPath.size() > root.size()) {
    std::string rest = hostPath.substr(root.size());
    if (rest.compare(0, 4, "UNC/") == 0 && rest.size() > 4) {
      std::string win = "\\\\" + rest.substr(4);
      for (char& c : win) {
        if (c == '/') c = '\\';
      }
      return Utf8ToUtf16(win);
    }
    char letter = rest[0];
    if (letter >= 'A' && letter <= 'Z' && (rest.size() == 1 || rest[1] == '/')) {
      std::string win = std::string(1, letter) + ":" + (rest.size() > 1 ? rest.substr(1) : "\\");
      for (char& c : win) {
        if (c == '/') c = '\\';
      }
      return Utf8ToUtf16(win);
    }
  }
  return Utf8ToUtf16(hostPath);
}
