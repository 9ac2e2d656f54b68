// The installed font files the text and drawing tests read or expect fonts to resolve to, with the
// Debian package that installs each (all listed in scripts/packages.txt). A test program adds
// RequiredFonts as a global environment: when a file is missing, the run stops at once with one
// message naming the packages to install, instead of many failures about unexpected faces.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace qxvtestfonts {

struct FontPackage {
  const char* file;
  const char* family;
  const char* package;
};

inline constexpr FontPackage kFontPackages[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans", "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVu Sans Mono", "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "DejaVu Serif", "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "Liberation Sans", "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "Liberation Sans Bold", "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", "Liberation Serif", "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", "Liberation Mono", "fonts-liberation2"},
    {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "IPAGothic", "fonts-ipafont-gothic"},
    {"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf", "IPAPGothic", "fonts-ipafont-gothic"},
    {"/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", "IPAMincho", "fonts-ipafont-mincho"},
};

// The missing files with their families and packages, one a line; empty when all are installed.
inline std::string MissingFonts() {
  std::string missing;
  for (const FontPackage& f : kFontPackages) {
    struct stat st;
    if (stat(f.file, &st) == 0) continue;
    missing += std::string("  ") + f.family + " (" + f.file + "): install the Debian package " + f.package + "\n";
  }
  return missing;
}

class RequiredFonts : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string missing = MissingFonts();
    // A fatal failure here skips every test of the program.
    if (!missing.empty()) FAIL() << "fonts the tests need are not installed (see scripts/packages.txt):\n" << missing;
  }
};

}  // namespace qxvtestfonts
