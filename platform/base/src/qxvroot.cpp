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
// spelling stay as written (a file about to be created).
std::string ResolveCase(const std::string& path, size_t fixedPrefix) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return path;
  std::string out = path.substr(0, fixedPrefix);
  size_t i = fixedPrefix;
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

std::string QxvHostPathA(const std::string& in) {
  std::string s = in;
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  if (s.empty() || s[0] == '/') {
    // Either a host path already, or "\Windows\..." relative to the current drive (C:).
    if (in.size() && in[0] == '\\') {
      std::string root = QxvRootDir();
      return ResolveCase(root + "/C" + s, root.size() + 2);
    }
    return s;
  }
  bool drive = s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
  if (!drive) return s;
  char letter = (s[0] >= 'a') ? (char)(s[0] - 32) : s[0];
  std::string rest = s.substr(2);
  if (!rest.empty() && rest[0] != '/') rest = "/" + rest;
  std::string root = QxvRootDir();
  return ResolveCase(root + "/" + letter + rest, root.size() + 2);
}

std::string QxvHostPath(LPCWSTR windowsPath) {
  return QxvHostPathA(windowsPath ? Utf16ToUtf8(windowsPath) : std::string());
}

std::u16string QxvWindowsPath(const std::string& hostPath) {
  std::string root = QxvRootDir() + "/";
  if (hostPath.compare(0, root.size(), root) == 0 && hostPath.size() > root.size()) {
    std::string rest = hostPath.substr(root.size());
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
