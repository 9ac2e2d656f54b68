// Where a benchmark program finds the build's data files and programs: the folder the program
// itself was started from (build/bin, where the build puts them), whatever the working folder;
// QXV_BIN_DIR names another folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qxvroot.h"
#include "winmodule.h"

inline std::string BenchBinDir() {
  if (const char* bin = std::getenv("QXV_BIN_DIR"); bin && *bin) return bin;
  WCHAR path[4096] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, 4096);
  if (n == 0 || n >= 4096) return ".";
  std::string host = QxvHostPath(path);
  size_t slash = host.rfind('/');
  return slash == std::string::npos ? std::string(".") : host.substr(0, slash);
}

// The label a measured benchmark carries to name the benchmark that is its floor (scripts/bench
// prints each measured time as a multiple of its floor's), with the multiple it must stay within
// (0: none set) and a factor the floor's time is multiplied by first.
inline std::string FloorLabel(const std::string& floor, double goal = 0, double scale = 1) {
  char buf[64];
  std::string label = "floor=" + floor;
  if (scale != 1) label += (std::snprintf(buf, sizeof buf, " scale=%g", scale), buf);
  if (goal > 0) label += (std::snprintf(buf, sizeof buf, " goal=%g", goal), buf);
  return label;
}
