#include "keywordtables.h"

#include <cstring>

const char* const kTabPaperKeywordList[3] = {
    "JobZVdmPerPageSettingTabPaperSizeIndex1",
    "JobZVdmPerPageSettingTabPaperSizeIndex2",
    "",
};

bool IsKeywordInFeatureMap(const char* keyword) {
  if (!keyword) return false;
  for (const KeywordFeatureMapRow& row : kKeywordFeatureMap)
    if (std::strcmp(row.keyword, keyword) == 0) return true;
  return false;
}
