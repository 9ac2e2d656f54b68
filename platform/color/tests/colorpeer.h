// Test helpers: profiles made with LittleCMS itself, LittleCMS's own transicc as the peer that
// says what a colour converts to, and the paths of the system profiles.
#pragma once

#include <string>
#include <vector>

#include "icm.h"

std::string BinDir();
// A profile written by LittleCMS into the test's root folder: "srgb" (its built-in sRGB), "lab"
// (its built-in D50 Lab), "gray" (gamma 2.2 grey). Returns the host path.
std::string LcmsProfile(const std::string& which);
// Every line of values given to transicc (-i in -o out -t intent), its answer per line.
std::vector<std::vector<double>> Transicc(const std::string& in, const std::string& out, int intent,
                                          const std::vector<std::vector<double>>& lines);

struct ProfileHolder {
  HPROFILE h = nullptr;
  ~ProfileHolder() {
    if (h) CloseColorProfile(h);
  }
};
HPROFILE OpenByPath(const std::string& hostPath);
HPROFILE OpenByName(const std::u16string& name);
// A transform from `in` to `out` with one intent, the profiles closed again.
HTRANSFORM MakeTransform(const std::string& inPath, const std::string& outPath, DWORD intent);
