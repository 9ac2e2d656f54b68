// The section readers of the feature record in load order, with the built-in value tables of
// the lists whose numbers the library fixes.
#include <cstddef>
#include <iterator>

#include "sectionreaders.h"
#include "tableindex.h"

namespace {

// Packs a built-in list into a table during compilation. N is deduced from the array, so the
// stored count follows the rows when one is added or removed.
template <DWORD N>
constexpr FixedValueTable Values(const FixedValue (&rows)[N], bool noCase, LONG otherwise) {
  static_assert(N <= kMaxFixedValues, "raise kMaxFixedValues");
  // The row array has one fixed capacity for all tables. Slots past N stay zeroed, so a reader
  // must go by the stored count and not by the capacity.
  FixedValueTable table{{}, N, noCase, otherwise};
  for (DWORD i = 0; i < N; ++i) table.rows[i] = rows[i];
  return table;
}

// Defines two constants per use: TABLE(kZoomAuto, ...) makes kZoomAutoRows with its two entries
// and kZoomAuto, the table holding a copy of them. A new table must also be added to kFixedList
// before a reader row can name it.
#define TABLE(name, noCase, otherwise, ...)            \
  constexpr FixedValue name##Rows[] = {__VA_ARGS__}; \
  constexpr FixedValueTable name = Values(name##Rows, noCase, otherwise);

// The numbers are independent of the row order: normal is 2, dark 3 and light 1. The `otherwise`
// value given here is 2, the same number as normal, while the other tables give 0.
TABLE(kNmeDensity, true, 2, {"NME_Density_Normal", 2}, {"NME_Density_Dark", 3},
      {"NME_Density_Light", 1})
TABLE(kBindingEdgeMfp, true, 0, {"AutoBinding", 14}, {"LeftBinding", 15}, {"RightBinding", 16},
      {"TopBinding", 17})
TABLE(kFCover, true, 0, {"Blank_FCover_PJL", 4}, {"Print_FCover_PJL", 5},
      {"PrintGlossy_Fcover_PJL", 6})
TABLE(kBCover, true, 0, {"Blank_BCover_PJL", 4}, {"Print_BCover_PJL", 5},
      {"PrintGlossy_Bcover_PJL", 6})
TABLE(kRgbConversion, true, 0, {"CCD_RGBConv_Off", 1}, {"CCD_RGBConv_DevLink", 2},
      {"CCD_RGBConv_Src", 3})
TABLE(kRgbRenderImage, true, 0, {"CCD_RGBRender_Img_Pcpt", 3}, {"CCD_RGBRender_Img_Strt", 4})
TABLE(kRgbRenderGraph, true, 0, {"CCD_RGBRender_Graph_Pcpt", 3}, {"CCD_RGBRender_Graph_Strt", 4})
TABLE(kRgbRenderText, true, 0, {"CCD_RGBRender_Text_Pcpt", 3}, {"CCD_RGBRender_Text_Strt", 4})
TABLE(kScrImage, true, 0, {"ColAdj_ScrImage_Dot1", 0}, {"ColAdj_ScrImage_Dot2", 1},
      {"ColAdj_ScrImage_Line1", 2}, {"ColAdj_ScrImage_Line2", 3},
      {"ColAdj_ScrImage_Stochastic", 4})
TABLE(kScrTextGraph, true, 0, {"ColAdj_ScrTextGraph_Dot1", 0}, {"ColAdj_ScrTextGraph_Dot2", 1},
      {"ColAdj_ScrTextGraph_Line1", 2}, {"ColAdj_ScrTextGraph_Line2", 3},
      {"ColAdj_ScrTextGraph_Stochastic", 4})
TABLE(kOutlineArea, false, 0, {"OutlineArea_TextAndGraphics", 0}, {"OutlineArea_All", 1})
TABLE(kZoomAuto, false, 0, {"ZoomAuto", 1}, {"ZoomManual", 0})
TABLE(kColConf, false, 0, {"ColAdj_ColConf_NoSet", 101}, {"ColAdj_ColConf_Device", 102},
      {"ColAdj_ColConf_Manual", 103})

// Every value table a row names, in the order of their indexes (from 1; 0 is none).
constexpr const FixedValueTable* kFixedList[] = {
    &kNmeDensity, &kBindingEdgeMfp, &kFCover,   &kBCover,     &kRgbConversion,
    &kRgbRenderImage, &kRgbRenderGraph, &kRgbRenderText, &kScrImage, &kScrTextGraph,
    &kOutlineArea, &kZoomAuto, &kColConf,
};
// The 13 listed tables are copied by value into 14 places. Place 0 is a zeroed table, so the index
// of a row without a value table still names an existing element.
constexpr auto kFixedTables = feature::CopyListed(kFixedList);
// Turns a table's address into the index stored in a row: &kNmeDensity gives 1, &kColConf gives 13
// and nullptr gives 0. A table not in the list gives 14, which the check below the rows rejects.
constexpr BYTE FixedIndex(const FixedValueTable* table) {
  return feature::IndexPlusOne(kFixedList, table);
}

// A row names its destination as an offset into FeatureRecord, so the constant table is not tied
// to one record's address. Renaming or removing the member breaks the build here instead of
// leaving a stale offset.
#define AT(member) offsetof(FeatureRecord, member)
// The general form of a list row. The shape, record and rule arguments are bare enumerator names
// that the macro qualifies. The initializer is positional, so its order must follow the fields of
// SectionReaderRow. The shape has to agree with the row type of the member, because an offset
// carries no type for the compiler to check.
#define LIST(n, section, shape, record, rule, flags, member, fixed)                          \
  {n, section, ReaderKind::List, RowShape::shape, EntryRecord::record, ValueRule::rule, flags, \
   AT(member), FixedIndex(fixed)}
// For lists that use ValueRule::Record; no value table is attached, so the stored index is 0.
#define RECORD_VALUE(n, section, shape, record, flags, member) \
  LIST(n, section, shape, record, Record, flags, member, nullptr)
// For lists that use ValueRule::Fixed with one of the tables above. The table is passed by name
// and the macro takes its address, so nullptr cannot be given here. The shape is always S144.
#define FIXED(n, section, flags, member, table) \
  LIST(n, section, S144, Option, Fixed, flags, member, &table)
// The tray lists share number, shape and rule, and differ only in section and member.
#define TRAYS(section, member) LIST(34, section, S144, Option, TrayKey, 0, member, nullptr)
// For rows whose kind is not List. The shape, record and rule are the same constants in each of
// them, so the kind and the member's offset are what tell one range from another.
#define RANGE(n, section, kind, member)                                                       \
  {n, section, ReaderKind::kind, RowShape::S144, EntryRecord::Option, ValueRule::Record, 0, \
   AT(member), 0}
// For lists with a reader kind of their own. Unlike RANGE it passes a row shape, which differs
// between them: "PaperSize" uses Paper and "PBCoverSize" uses PBCover.
#define SPECIAL(n, section, kind, shape, member)                                          \
  {n, section, ReaderKind::kind, RowShape::shape, EntryRecord::Option, ValueRule::Record, 0, \
   AT(member), 0}
// These rows carry only a section and a kind. Their offset of 0 is a filler, but 0 is also a valid
// offset into the record, so the kind has to be checked before the offset is used.
#define CALL(section, kind) \
  {0, section, ReaderKind::kind, RowShape::S144, EntryRecord::Option, ValueRule::Record, 0, 0, 0}

// As an example, the "ZoomAuto" row expands to number 62, kind List, shape S144, record Option,
// rule Fixed, flag READ_NO_ICON, the offset of ZoomAutoList and table index 12. Section and member
// names are given separately because they can differ: "Chapter" fills ChapterMaximum and
// "MediaType_WeightUnitDev" fills WeightUnitDevList. Rows are kept in load order, so moving one
// changes when its section is read relative to the others.
constexpr SectionReaderRow kReaders[] = {
    RANGE(1, "Copies", Range16MaxMin, Copies),
    RANGE(2, "UserPaper_Width", Range16MinMax, UserPaper_Width),
    RANGE(2, "UserPaper_Length", Range16MinMax, UserPaper_Length),
    RANGE(3, "PB_UserPaper_Width", Range16MinMax, PB_UserPaper_Width),
    RANGE(3, "PB_UserPaper_Length", Range16MinMax, PB_UserPaper_Length),
    RANGE(4, "UserLongLengthPaper_Width", Pair16MinMax, UserLongLengthPaper_Width),
    RANGE(4, "UserLongLengthPaper_Length", Pair16MinMax, UserLongLengthPaper_Length),
    RANGE(5, "UserLargePaper_Width", Pair16MinMax, UserLargePaper_Width),
    RANGE(5, "UserLargePaper_Length", Pair16MinMax, UserLargePaper_Length),
    RANGE(6, "NME_StartNumber", NmeStartNumber, NME_StartNumber),
    FIXED(7, "NME_Density", 0, NME_DensityList, kNmeDensity),
    CALL("DevInfo", DevInfo),
    CALL("MachineInfo", MachineInfo),
    CALL("PaperSizeFigure", PaperSizeFigure),
    SPECIAL(8, "PaperSize", PaperSize, Paper, PaperSizeList),
    RECORD_VALUE(9, "OutPaperSize", OutPaper, OutPaper, 0, OutPaperSizeList),
    RECORD_VALUE(10, "MediaType", S240, ExtOption, 0, MediaTypeList),
    RECORD_VALUE(11, "InTray", S256, ExtOption, READ_INSTALLED_ONLY, InTrayList),
    CALL("ALL_InTray", AllInTray),
    SPECIAL(12, "MediaTypeList_Tray", MediaTypeTray, S112, MediaTypeTrayList),
    RECORD_VALUE(13, "OutputTray", S272, Option, 0, OutputTrayList),
    LIST(14, "MediaType_WeightUnitDev", S144, Option, WeightUnit, READ_NAME_IF_MATCHED,
         WeightUnitDevList, nullptr),
    LIST(15, "MediaType_WeightUnitDoc", S144, Option, WeightUnit, READ_NAME_IF_MATCHED,
         WeightUnitDocList, nullptr),
    SPECIAL(16, "MediaWeight", MediaWeight, MediaWeight, MediaWeightList),
    RECORD_VALUE(17, "MediaColor", S240, Option, 0, MediaColorList),
    LIST(18, "Resolution", Resolution, Resolution, Position, 0, ResolutionList, nullptr),
    RANGE(19, "Country", Country, Country),
    RECORD_VALUE(20, "Combination", S240, Option, READ_NO_ICON, CombinationList),
    RECORD_VALUE(21, "Folding", S272, Option, READ_NO_ICON, FoldingList),
    RECORD_VALUE(22, "HolePunch", S288, Option, 0, HolePunchList),
    RECORD_VALUE(23, "OutputOrder", S304, Option, 0, OutputOrderList),
    RECORD_VALUE(24, "PerPageListPrintType", S240, Option, 0, PerPageListPrintTypeList),
    SPECIAL(25, "PerPageListOutPaperSize", OutPaperPerPage, S240, PerPageListOutPaperSizeList),
    RECORD_VALUE(26, "MediaPrePunched", S240, Option, 0, MediaPrePunchedList),
    RECORD_VALUE(27, "Staple", S288, Option, 0, StapleList),
    RECORD_VALUE(28, "PerPageListStaple", S240, Option, 0, PerPageListStapleList),
    SPECIAL(29, "PBCoverSize", PBCoverSize, PBCover, PBCoverSizeList),
    RECORD_VALUE(30, "OutputMethod", S272, Option, 0, OutputMethodList),
    RECORD_VALUE(31, "JobRetention", S144, Option, READ_END_ROW_HEAD, JobRetentionList),
    RECORD_VALUE(32, "OvlForm_Location", S272, Option, 0, OvlForm_LocationList),
    RECORD_VALUE(33, "Prof_Location", S272, Option, 0, Prof_LocationList),
    TRAYS("FCoverTray", FCoverTrayList),
    TRAYS("BCoverTray", BCoverTrayList),
    TRAYS("SeparatePageTray", SeparatePageTrayList),
    TRAYS("OHPIntTray", OHPIntTrayList),
    TRAYS("PIFrontCover", PIFrontCoverList),
    TRAYS("PIBackCover", PIBackCoverList),
    TRAYS("PerPageListPaperSrc", PerPageListPaperSrcList),
    RECORD_VALUE(35, "TabPaperPaperSize", TabPaper, TabPaper, 0, TabPaperPaperSizeList),
    RECORD_VALUE(36, "Collate", Collate, ExtOption, 0, CollateList),
    RECORD_VALUE(37, "OHP_Interleave", S272, Option, 0, OHP_InterleaveList),
    RECORD_VALUE(38, "PaperArrangement", S272, Option, READ_STOP_AT_NO_KEY, PaperArrangementList),
    LIST(39, "Smoothing_op", S144, Option, LastDigit, 0, Smoothing_opList, nullptr),
    LIST(40, "Thinning_op", S144, Option, LastDigit, 0, Thinning_opList, nullptr),
    RANGE(41, "Dnst_Density", Range32, Dnst_DensityRange),
    RANGE(41, "ColAdj_Brightness", Range32, ColAdj_BrightnessRange),
    RANGE(41, "ColAdj_Contrast", Range32, ColAdj_ContrastRange),
    RANGE(41, "DPE_PageNumStartPage", Range32, DPE_PageNumStartPageRange),
    RANGE(41, "DPE_PageNumStartNum", Range32, DPE_PageNumStartNumRange),
    FIXED(42, "BindingEdge_MFP", 0, BindingEdge_MFPList, kBindingEdgeMfp),
    RANGE(43, "Zoom", Range32Zoom, ZoomRange),
    RECORD_VALUE(44, "DoubleSides", S144, Option, 0, DoubleSidesList),
    RECORD_VALUE(45, "SelectColor", S144, Option, READ_SET_TWO_COLOR, SelectColorList),
    LIST(46, "ThinningArea", S144, Option, Position, 0, ThinningAreaList, nullptr),
    RANGE(47, "CPE_StartNumber", Range32, CPE_StartNumberRange),
    RANGE(48, "PIFInsertPage", Range32NotNegative, PIFInsertPageRange),
    RANGE(48, "PIBInsertPage", Range32NotNegative, PIBInsertPageRange),
    CALL("PBCoverTray", PbCoverTray),
    RECORD_VALUE(49, "FeedDirection", S272, Option, 0, FeedDirectionList),
    RECORD_VALUE(50, "PerPageListFeedDirection", S272, Option, 0, PerPageListFeedDirectionList),
    RANGE(51, "PerPageNumber", Range32, PerPageNumberRange),
    RANGE(52, "PerPageListPIInsert", Range32NotNegative, PerPageListPIInsertRange),
    RANGE(52, "PerPageListCaptionSize", Range32NotNegative, PerPageListCaptionSizeRange),
    RECORD_VALUE(53, "PerPageListGlossyMode", S240, Option, 0, PerPageListGlossyModeList),
    RANGE(54, "CM_CornerLength", Range32, CM_CornerLengthRange),
    RANGE(54, "CM_OffsetX", Range32, CM_OffsetXRange),
    RANGE(54, "CM_OffsetY", Range32, CM_OffsetYRange),
    FIXED(55, "OutlineArea", READ_NAME_IF_MATCHED, OutlineAreaList, kOutlineArea),
    RANGE(56, "Chapter", Range32MaxOnly, ChapterMaximum),
    LIST(57, "PrintPosition", S144, Option, Position, READ_NO_ICON, PrintPositionList, nullptr),
    FIXED(58, "FCover", 0, FCoverList, kFCover),
    FIXED(59, "BCover", 0, BCoverList, kBCover),
    LIST(60, "HDDSave", S272, Option, Position, READ_NO_ICON | READ_NO_TEXT, HDDSaveList, nullptr),
    FIXED(61, "RGBConversion", 0, RGBConversionList, kRgbConversion),
    FIXED(61, "RGBRender_Image", 0, RGBRender_ImageList, kRgbRenderImage),
    FIXED(61, "RGBRender_Graph", 0, RGBRender_GraphList, kRgbRenderGraph),
    FIXED(61, "RGBRender_Text", 0, RGBRender_TextList, kRgbRenderText),
    FIXED(61, "ColAdj_ScrImage", 0, ColAdj_ScrImageList, kScrImage),
    FIXED(61, "ColAdj_ScrTextGraph", 0, ColAdj_ScrTextGraphList, kScrTextGraph),
    FIXED(62, "ZoomAuto", READ_NO_ICON, ZoomAutoList, kZoomAuto),
    FIXED(63, "ColAdj_ColConf", 0, ColAdj_ColConfList, kColConf),
};

// Index 14, given for an unlisted table, exceeds the list's 13 entries and stops the build.
// FixedValuesOf relies on this, as it does no range check of its own.
static_assert(feature::IndexesListed(kReaders, &SectionReaderRow::fixed, std::size(kFixedList)),
              "a row names a value table missing from kFixedList");

}  // namespace

// The table has no end row, so a caller that walks it needs the count; passing null for `count` is
// allowed. The rows are constants that last as long as the module and must not be freed.
const SectionReaderRow* SectionReaderTable(DWORD* count) {
  if (count) *count = static_cast<DWORD>(sizeof(kReaders) / sizeof(kReaders[0]));
  return kReaders;
}

// The row's index must lie between 0 and 13, which the build check proves only for rows of
// kReaders. A row without a value table yields the zeroed table at place 0, whose count is 0. The
// reference points to static data and stays valid after the call.
const FixedValueTable& FixedValuesOf(const SectionReaderRow& row) {
  return kFixedTables.at[row.fixed];
}
