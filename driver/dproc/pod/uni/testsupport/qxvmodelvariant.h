// Test support: the shipped device data file compiled again (qdtc) with some of its lines
// replaced, for the models a page or dialog behaves differently on. Test programs only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "qxvroot.h"
#include "qxvtesttool.h"

// Each edit replaces every line that starts with its key and a blank (an empty replacement drops
// the line); answers the compiled file <root>/<folder>.QDT.
inline std::string CompileShippedModel(const std::string& folder,
                                       const std::vector<std::pair<std::string, std::string>>& edits) {
  namespace fs = std::filesystem;
  const char* sourceEnv = std::getenv("QXV_SOURCE_DIR");
  const std::string source = sourceEnv ? sourceEnv : ".";
  const std::string src = QxvRootDir() + "/" + folder + "-src";
  fs::create_directories(src);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(source + "/data/model/QXVDDPRC")) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  std::string list;
  for (const std::string& f : files) {
    std::ifstream in(f);
    std::string out, line;
    while (std::getline(in, line)) {
      bool replaced = false;
      for (const auto& [key, with] : edits)
        if (line.rfind(key + " ", 0) == 0) {
          if (!with.empty()) out += with + "\n";
          replaced = true;
        }
      if (!replaced) out += line + "\n";
    }
    const std::string copy = src + "/" + fs::path(f).filename().string();
    std::ofstream(copy) << out;
    list += " '" + copy + "'";
  }
  const std::string qdt = QxvRootDir() + "/" + folder + ".QDT";
  ToolRun r = RunTool("qdtc", "compile" + list + " -o '" + qdt + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  return qdt;
}
