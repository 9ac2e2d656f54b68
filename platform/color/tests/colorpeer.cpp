/*
 * Makes ICC profiles with LittleCMS, runs the transicc command over lines of numbers to get
 * reference answers, and opens the same profiles through the colour API that the tests compare
 * with it. Profiles and the transicc input sit under the root folder at fixed names, so a later
 * call replaces an earlier file of that name. Failures come back as an empty path, an empty result
 * or a null handle, which callers have to check.
 */
#include "colorpeer.h"

#include <lcms2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "windows.h"

std::string BinDir() {
  const char* b = std::getenv("QXV_BIN_DIR");
  return b ? b : ".";
}

std::string LcmsProfile(const std::string& which) {
  std::string path = QxvRootDir() + "/lcms-" + which + ".icc";
  cmsHPROFILE p = nullptr;
  if (which == "srgb") p = cmsCreate_sRGBProfile();
  if (which == "lab") p = cmsCreateLab4Profile(nullptr);
  if (which == "gray") {
    cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
    p = cmsCreateGrayProfile(cmsD50_xyY(), g);
    cmsFreeToneCurve(g);
  }
  // An unknown kind also ends here with p still null, so no file is written.
  if (!p) return std::string();
  cmsSaveProfileToFile(p, path.c_str());
  cmsCloseProfile(p);
  return path;
}

std::vector<std::vector<double>> Transicc(const std::string& in, const std::string& out, int intent,
                                          const std::vector<std::vector<double>>& lines) {
  std::string input = QxvRootDir() + "/transicc-in.txt";
  {
    // The inner scope closes and flushes the stream before the shell opens the file for transicc.
    std::ofstream f(input);
    for (const auto& l : lines) {
      for (double v : l) f << v << ' ';
      f << '\n';
    }
  }
  std::string cmd = "transicc -n -t" + std::to_string(intent) + " '-i" + in + "' '-o" + out + "' < '" + input + "'";
  std::vector<std::vector<double>> result;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return result;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) {
    std::istringstream s(buf);
    std::vector<double> row;
    double v;
    while (s >> v) row.push_back(v);
    // Extraction stops at the first token that is not a number, so a line that starts with text
    // gives no row.
    if (!row.empty()) result.push_back(row);
  }
  pclose(p);
  return result;
}

HPROFILE OpenByPath(const std::string& hostPath) {
  std::u16string w = Utf8ToUtf16(hostPath);
  // The size is in bytes, two per UTF-16 unit, without the terminator.
  PROFILE p{PROFILE_FILENAME, w.data(), static_cast<DWORD>(w.size() * 2)};
  return OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

HPROFILE OpenByName(const std::u16string& name) {
  std::u16string w = name;
  PROFILE p{PROFILE_FILENAME, w.data(), static_cast<DWORD>(w.size() * 2)};
  return OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

HTRANSFORM MakeTransform(const std::string& inPath, const std::string& outPath, DWORD intent) {
  // The holders close whichever profiles did open, on the early return as well.
  ProfileHolder a, b;
  a.h = OpenByPath(inPath);
  b.h = OpenByPath(outPath);
  if (!a.h || !b.h) return nullptr;
  HPROFILE chain[2] = {a.h, b.h};
  return CreateMultiProfileTransform(chain, 2, &intent, 1, BEST_MODE, INDEX_DONT_CARE);
}
