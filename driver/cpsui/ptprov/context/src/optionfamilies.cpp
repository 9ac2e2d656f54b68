/*
 * Classifies ticket keywords by how their option names are built, and answers two further
 * questions about the paper keywords. Family lookups go through one constant table:
 * FindOptionFamily returns a keyword's row, and OptionFamilyOf reduces that to the family, falling
 * back to FAMILY_TABLE when there is no row. The listing code in optionlists.cpp branches on that
 * family, so giving a keyword another family changes where its options are read from. The paper
 * helpers compare names directly and do not use the index.
 */
#include "optionfamilies.h"

#include <cstring>

#include "contextutil.h"

namespace {

// Only the three FAMILY_ENTRY_TRAY rows carry a setting; it is null in the others. A keyword in
// one of the two profile-mode families also needs a row in kResidentProfileLists of
// optionlists.cpp, or its option list comes out empty.
constexpr OptionFamilyRow kOptionFamilies[] = {
    {"PageZVdmWatermarkList", FAMILY_WATERMARK_LIST, nullptr},
    {"JobZVdmOverlayList", FAMILY_OVERLAY_LIST, nullptr},
    {"JobZVdmOtherOverlayList", FAMILY_OVERLAY_LIST, nullptr},
    {"PageZVdmWatermarkTextFontName", FAMILY_FONT_NAME, nullptr},
    {"PageZVdmWatermarkTextFontColor", FAMILY_FONT_COLOR, nullptr},
    {"JobZVdmCopyProtectStringType", FAMILY_COPY_PROTECT_TYPE, nullptr},
    {"JobZVdmPrintQualityColoradjustSimulationProfileMode", FAMILY_PROFILE_MODE_128, nullptr},
    {"JobZVdmPrintQualityColoradjustDestinationProfileModeForText", FAMILY_PROFILE_MODE_128, nullptr},
    {"JobZVdmPrintQualityColoradjustDestinationProfileModeForPhoto", FAMILY_PROFILE_MODE_128, nullptr},
    {"JobZVdmPrintQualityColoradjustDestinationProfileModeForGraph", FAMILY_PROFILE_MODE_128, nullptr},
    {"JobZVdmPrintQualityColoradjustRGBColorProfileModeForPhoto", FAMILY_PROFILE_MODE_256, nullptr},
    {"JobZVdmPrintQualityColoradjustRGBColorProfileModeForGraph", FAMILY_PROFILE_MODE_256, nullptr},
    {"JobZVdmPrintQualityColoradjustRGBColorProfileModeForText", FAMILY_PROFILE_MODE_256, nullptr},
    {"PageZVdmEntryNameInTray", FAMILY_ENTRY_NAME, nullptr},
    {"JobZVdmPerfectBindingEntryNamePBTray", FAMILY_ENTRY_NAME, nullptr},
    {"JobZVdmFrontCoverEntryNameFCTray", FAMILY_ENTRY_NAME, nullptr},
    {"JobZVdmBackCoverEntryNameBCTray", FAMILY_ENTRY_NAME, nullptr},
    {"JobZVdmPerPageSettingListElementTabEntryPaperTray", FAMILY_ENTRY_NAME_PER_PAGE, nullptr},
    {"PageZVdmPaperProfile", FAMILY_PROFILE_ID, nullptr},
    {"JobZVdmFrontCoverPaperProfileID", FAMILY_PROFILE_ID, nullptr},
    {"JobZVdmBackCoverPaperProfileID", FAMILY_PROFILE_ID, nullptr},
    {"JobZVdmPerPageSettingListElementTabOutPaperSize", FAMILY_PROFILE_ID, nullptr},
    {"JobZVdmPerPageSettingListElementTabPaperProFile", FAMILY_PROFILE_ID, nullptr},
    {"JobZVdmPerfectBindingCoverSize", FAMILY_PROFILE_ID, nullptr},
    {"JobZVdmPerPageSettingListElementTabUserPaperSizeWidthMM", FAMILY_TAB_USER_SIZE, nullptr},
    {"JobZVdmPerPageSettingListElementTabUserPaperSizeHeightMM", FAMILY_TAB_USER_SIZE, nullptr},
    {"JobZVdmPerPageSettingListElementTabUserPaperSizeWidthInch", FAMILY_TAB_USER_SIZE, nullptr},
    {"JobZVdmPerPageSettingListElementTabUserPaperSizeHeightInch", FAMILY_TAB_USER_SIZE, nullptr},
    {"PageZVdmPaperSize", FAMILY_PAPER, nullptr},
    {"PageZVdmOutputPaperSize", FAMILY_PAPER, nullptr},
    {"PageZVdmOutputHalfPaperSize", FAMILY_PAPER, nullptr},
    {"PageZVdmOutputQuarterPaperSize", FAMILY_PAPER, nullptr},
    {"JobZVdmFrontCoverTray", FAMILY_ENTRY_TRAY, "FCoverPrint"},
    {"JobZVdmBackCoverTray", FAMILY_ENTRY_TRAY, "BCoverPrint"},
    {"JobZVdmSeparatePageTray", FAMILY_ENTRY_TRAY, "SeparatePagePrint"},
};

struct PaperFeatureRow {
  const char* keyword;
  const char* uiFeature;
};
// Holds the same four keywords that are FAMILY_PAPER in kOptionFamilies, so a new paper keyword
// needs a row in both tables.
constexpr PaperFeatureRow kPaperFeatures[] = {
    {"PageZVdmPaperSize", "PaperSize"},
    {"PageZVdmOutputPaperSize", "OutPaperSize"},
    {"PageZVdmOutputHalfPaperSize", "XPS_OutHalfPaperSize"},
    {"PageZVdmOutputQuarterPaperSize", "XPS_OutQuarterPaperSize"},
};

}  // namespace

const OptionFamilyRow* FindOptionFamily(const char* keyword) {
  // Built on the first call and then kept, so later lookups do not rebuild it.
  static const ctxutil::KeywordIndex<OptionFamilyRow> index(kOptionFamilies);
  return index.Find(keyword);
}

OptionFamily OptionFamilyOf(const char* keyword) {
  const OptionFamilyRow* row = FindOptionFamily(keyword);
  return row ? row->family : FAMILY_TABLE;
}

// The half and quarter output sizes belong to FAMILY_PAPER too but give false here, as does a null
// keyword.
bool PaperNameReadsUserPaper(const char* keyword) {
  return keyword && (std::strcmp(keyword, "PageZVdmPaperSize") == 0 || std::strcmp(keyword, "PageZVdmOutputPaperSize") == 0);
}

// Null answers both a null keyword and one that is not in the table, so callers must test the
// result before using it as a string.
const char* PaperUiFeature(const char* keyword) {
  if (!keyword) return nullptr;
  for (const PaperFeatureRow& row : kPaperFeatures)
    if (std::strcmp(row.keyword, keyword) == 0) return row.uiFeature;
  return nullptr;
}
