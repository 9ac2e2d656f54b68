#include "keywordtables.h"

#include <string_view>
#include <unordered_set>

const char* const kTabPaperKeywordList[3] = {
    "JobZVdmPerPageSettingTabPaperSizeIndex1",
    "JobZVdmPerPageSettingTabPaperSizeIndex2",
    "",
};

// Asked for every keyword the tables load: the map's keywords are hashed once.
bool IsKeywordInFeatureMap(const char* keyword) {
  static const std::unordered_set<std::string_view> keywords = [] {
    std::unordered_set<std::string_view> set;
    for (const KeywordFeatureMapRow& row : kKeywordFeatureMap) set.insert(row.keyword);
    return set;
  }();
  return keyword && keywords.count(keyword) != 0;
}
