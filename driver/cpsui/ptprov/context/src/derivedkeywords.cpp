/*
 * Gives the byte size of a derived keyword by an exact name search through a constant table, which
 * the driver context asks when the keyword's kind is derived and so has no stored location to take
 * a size from.
 */
#include "derivedkeywords.h"

#include <cstring>

namespace {

struct DerivedSizeRow {
  const char* keyword;
  LONG size;
};

// Every derived keyword with a fixed size; all others have none.
constexpr DerivedSizeRow kDerivedSizes[] = {
    {"PageZVdmOutputHalfPaperSize", 4},
    {"PageZVdmOutputQuarterPaperSize", 4},
    {"JobZVdmPerPageSettingListNameText", 33},
    {"JobZVdmPerPageSettingTabPaperSizeIndex1", 4},
    {"JobZVdmPerPageSettingTabCountIndex1", 4},
    {"JobZVdmPerPageSettingTabAdjustSpaceAboveIndex1", 4},
    {"JobZVdmPerPageSettingTabAdjustSpaceBelowIndex1", 4},
    {"JobZVdmPerPageSettingTabAdjustGapIndex1", 4},
    {"JobZVdmPerPageSettingTabAdjustTextPositionIndex1", 4},
    {"JobZVdmPerPageSettingTabPaperSizeIndex2", 4},
    {"JobZVdmPerPageSettingTabCountIndex2", 4},
    {"JobZVdmPerPageSettingTabAdjustSpaceAboveIndex2", 4},
    {"JobZVdmPerPageSettingTabAdjustSpaceBelowIndex2", 4},
    {"JobZVdmPerPageSettingTabAdjustGapIndex2", 4},
    {"JobZVdmPerPageSettingTabAdjustTextPositionIndex2", 4},
    {"PageZVdmWatermarkTransparentPercent", 4},
    {"PageZVdmWatermarkSharing", 4},
    {"JobZVdmOverlayFileName", 520},
    {"JobZVdmOverlayOverlayName", 520},
    {"JobZVdmOtherOverlayFileName", 520},
    {"JobZVdmPrintQualityICMProfileName", 520},
};

}  // namespace

LONG DerivedKeywordSize(const char* keyword) {
  if (!keyword) return -1;
  // Names are compared whole and by case: "PageZVdmWatermarkSharing" gives 4, while a name that
  // only begins like a row goes on to the end of the table.
  for (const DerivedSizeRow& row : kDerivedSizes)
    if (std::strcmp(row.keyword, keyword) == 0) return row.size;
  // SizeAt stores this -1 as the size and still returns S_OK, so its callers have to look at the
  // value too.
  return -1;
}
