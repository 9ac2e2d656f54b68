// The second input of the XPS benchmarks, so that their ratios do not rest on one producer's
// markup: a 200-page report of Glyphs text, one page made by the project's text toolkit
// (qxvtext: a heading and running text in two faces, the fonts subset and obfuscated as the
// filters embed them) repeated by make_glyphs_report.py (Python's zipfile).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchdir.h"

// Makes DIR/glyphs-200.xps unless it is there; gives its path (aborts when a step fails).
inline std::string MakeGlyphsReport(const std::string& dir) {
  const std::string bin = BenchBinDir(), one = dir + "/glyphs-1.xps", xps = dir + "/glyphs-200.xps";
  if (std::filesystem::exists(xps)) return xps;
  std::string page = "'" + bin + "/qxvtext' page -o '" + one + "' --run 'DejaVu Sans:18:1:Quarterly report'";
  for (int l = 0; l < 28; ++l)
    page += " --run '" + std::string(l % 7 ? "DejaVu Serif" : "DejaVu Sans") + ":11:0:Paragraph " + std::to_string(l) +
            ": figures, remarks and the outlook for the quarter.' ";
  const std::string repeat = "python3 '" QXV_BENCH_COMMON_DIR "/make_glyphs_report.py' '" + one + "' '" + xps + "'";
  if (std::system((page + " > /dev/null").c_str()) != 0 || std::system(repeat.c_str()) != 0) {
    std::fprintf(stderr, "bench: the Glyphs report could not be made in %s\n", dir.c_str());
    std::abort();
  }
  return xps;
}
