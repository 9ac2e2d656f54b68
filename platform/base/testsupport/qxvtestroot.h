// Test support: empties the system root a test suite runs in. ctest gives every suite a root
// of its own (QXV_ROOT); a suite run by hand without one makes a fresh folder under /tmp, so it
// never empties the user's default system root. Also writes the small input files a test hands
// to a tool. Test programs only (it calls POSIX directly).
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "qxvroot.h"

inline void EmptyTestRoot() {
  const char* given = getenv("QXV_ROOT");
  if (!given || !*given) {
    char dir[] = "/tmp/qxv-test-root-XXXXXX";
    if (!mkdtemp(dir)) {
      std::perror("a system root for the test");
      std::abort();
    }
    setenv("QXV_ROOT", dir, 1);
  }
  for (const auto& e : std::filesystem::directory_iterator(QxvRootDir())) std::filesystem::remove_all(e.path());
}

// Writes text, as it is, to the file NAME in the system root folder and answers its host path.
inline std::string WriteRootFile(const std::string& name, const std::string& text) {
  std::string path = QxvRootDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}
