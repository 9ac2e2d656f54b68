/*
 * Parses the model's source files into section, key and UTF-16 text maps. Both accessors run the
 * same line-by-line reader with their own section kind and entry pattern. Each keeps its result in
 * a function static, so QXV_SOURCE_DIR must be set before the first call.
 */
#include "model_texts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "wstr.h"

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string ShippedDataFilePath() {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return std::string(bin ? bin : ".") + "/QXVDDPRC.QDT";
}

namespace {

// The texts of every section of `kind` in the model's source files.
ModelTexts ReadModelTexts(const std::string& kind, const std::regex& entry) {
  ModelTexts t;
  const char* src = std::getenv("QXV_SOURCE_DIR");
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(std::string(src ? src : ".") +
                                                     "/data/model/QXVDDPRC"))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  // Directory order is unspecified and emplace below keeps a key's first text, so sorting fixes
  // which file wins.
  std::sort(files.begin(), files.end());
  const std::regex section(R"(^section\s+(\S+)\s+(\S+))");
  for (auto& f : files) {
    std::ifstream in(f);
    std::map<std::string, std::u16string>* cur = nullptr;
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, section)) {
        // A header of another kind clears cur, so its entries are skipped.
        cur = m[2] == kind ? &t[Lower(m[1])] : nullptr;
      } else if (cur && std::regex_match(line, m, entry)) {
        cur->emplace(Lower(m[1]), Utf8ToUtf16(m[2].str()));
      }
    }
  }
  return t;
}

}  // namespace

const ModelTexts& ShippedModelTexts() {
  // The greedy match runs to the line's last quote, so texts may contain quotes.
  static const ModelTexts texts = ReadModelTexts("keytext", std::regex(R"(^\s*(\S+)\s+\"(.*)\"\s*$)"));
  return texts;
}

const ModelTexts& ShippedModelOptionTexts() {
  // Stops at the second quote and ignores what follows: key "Name" 5 gives Name.
  static const ModelTexts texts =
      ReadModelTexts("options", std::regex(R"(^\s*(\S+)\s+\"([^\"]*)\"(\s.*)?$)"));
  return texts;
}
