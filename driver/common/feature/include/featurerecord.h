// The feature record: the process-wide description of the printer model, built once from the
// device data file. It holds the model's feature switches (section "FeatureSetting"), the
// limits of numeric settings, the model and machine information, and the option lists of
// every feature. After loading it is read by everybody and written by nobody, except the
// printable width (when the user picks a machine) and the two resolution working fields.
#pragma once

#include "driverdatafile.h"
#include "optionrows.h"
#include "paperrow.h"
#include "windows.h"

// 16-bit limits as the record keeps them; paper limits are in 0.1 mm.
struct RangeMaxMin16 {
  SHORT maximum;
  SHORT minimum;
};
struct RangeMinMax16 {
  WORD minimum;
  WORD maximum;
};
// A {maximum, minimum} pair taken from a range section.
struct RangePair {
  LONG maximum;
  LONG minimum;
};

// One machine of section "MachineInfo" and its key/value items.
struct MachineInfoItem {
  CHAR key[32];
  CHAR value[128];
};
static_assert(sizeof(MachineInfoItem) == 160);
struct MachineInfoEntry {
  CHAR name[32];
  LONG itemCount;  // items + 1 (the empty end item counted)
  MachineInfoItem* items;
};

// Print-rate units of "DevInfo" "PrintRateUnit" (the numbers of the platform's units).
enum : BYTE {
  PRINT_RATE_UNIT_NONE = 0,
  PRINT_RATE_UNIT_PPM = 1,
  PRINT_RATE_UNIT_CPS = 2,
  PRINT_RATE_UNIT_LPM = 3,
  PRINT_RATE_UNIT_IPM = 4,
};

struct FeatureRecord {
  // 1. The switch block.
#define FEATURE_SWITCH(type, member, key, rule, def, pass, param) type member;
#define FEATURE_SWITCH_FIELD(type, member) type member;
#include "featureswitches.def"

  // 2. The range block.
  RangeMaxMin16 Copies;
  RangeMinMax16 UserPaper_Width;
  RangeMinMax16 UserPaper_Length;
  RangeMinMax16 PB_UserPaper_Width;
  RangeMinMax16 PB_UserPaper_Length;
  RangeMinMax16 UserLongLengthPaper_Width;
  RangeMinMax16 UserLongLengthPaper_Length;
  RangeMinMax16 UserLargePaper_Width;
  RangeMinMax16 UserLargePaper_Length;
  RangeMaxMin16 NME_StartNumber;  // from "NME2_StartNumber" for the extended numbering dialog

  // 3. The model information block ("DevInfo", "MachineInfo", "PaperSizeFigure").
  LONG PrintRatePPM;
  LONG PrintRate;
  BYTE PrintRateUnit;
  LONG PrintableWidth;
  LONG DevStaple;
  LONG ColorDevice;
  SHORT PdlVersionMajor;
  SHORT PdlVersionMinor;
  BYTE MachineEncryption;  // 0 not given, 1 AES, 2 another kind
  LONG MachineCount;       // machines + 1
  MachineInfoEntry* Machines;
  BYTE ColorKind;          // 0 not given, 1 colour, 2 monochrome
  LONG MfpFigure;

  // 4. The paper and list block.
  PaperSizeRow* PaperSizeList;
  LONG UserPaperMinWidth;  // outer custom-size limits from the "UserPaper" entry
  LONG UserPaperMaxWidth;
  LONG UserPaperMinLength;
  LONG UserPaperMaxLength;
  LONG UserPaperMarginLeft;
  LONG UserPaperMarginTop;
  LONG UserPaperMarginRight;
  LONG UserPaperMarginBottom;
  LONG UserPaperMetrics[30];
  LONG UserPaperMetrics2[4];

  OutPaperSizeRow* OutPaperSizeList;
  OptionRowS240* MediaTypeList;
  OptionRowS256* InTrayList;
  OptionRowS272* OutputTrayList;
  OptionRowS144* WeightUnitDevList;  // "MediaType_WeightUnitDev"
  OptionRowS144* WeightUnitDocList;  // "MediaType_WeightUnitDoc"
  MediaWeightRow* MediaWeightList;
  OptionRowS240* MediaColorList;
  ResolutionRow* ResolutionList;

  LONG Country;             // the driver's language id
  LONG ExcelJobCtrlDefault; // set by the document defaults

  OptionRowS240* CombinationList;
  OptionRowS272* FoldingList;
  OptionRowS288* HolePunchList;
  OptionRowS304* OutputOrderList;
  OptionRowS240* PerPageListPrintTypeList;
  OptionRowS240* PerPageListOutPaperSizeList;
  OptionRowS240* MediaPrePunchedList;
  OptionRowS288* StapleList;
  OptionRowS240* PerPageListStapleList;
  PBCoverSizeRow* PBCoverSizeList;
  OptionRowS272* OutputMethodList;
  OptionRowS144* JobRetentionList;
  OptionRowS272* OvlForm_LocationList;
  OptionRowS272* Prof_LocationList;

  // The special-tray lists; values are paper-source numbers.
  OptionRowS144* FCoverTrayList;
  OptionRowS144* BCoverTrayList;
  OptionRowS144* SeparatePageTrayList;
  OptionRowS144* OHPIntTrayList;
  OptionRowS144* PIFrontCoverList;
  OptionRowS144* PIBackCoverList;
  OptionRowS144* PerPageListPaperSrcList;

  TabPaperRow* TabPaperPaperSizeList;
  CollateRow* CollateList;
  OptionRowS272* OHP_InterleaveList;
  OptionRowS272* PaperArrangementList;
  OptionRowS112* MediaTypeTrayList;  // "MediaTypeList_Tray"
  OptionRowS144* NME_DensityList;
  OptionRowS144* Smoothing_opList;
  OptionRowS144* Thinning_opList;
  OptionRowS144* BindingEdge_MFPList;

  RangePair Dnst_DensityRange;
  RangePair ColAdj_BrightnessRange;
  RangePair ColAdj_ContrastRange;
  RangePair ZoomRange;
  OptionRowS144* DoubleSidesList;
  RangePair DPE_PageNumStartPageRange;
  RangePair DPE_PageNumStartNumRange;
  RangePair ChapterNumberRange;  // fixed {100, 1}
  RangePair CM_CornerLengthRange;
  RangePair CM_OffsetXRange;
  RangePair CM_OffsetYRange;

  OptionRowS144* SelectColorList;
  LONG ResolutionMatchSetting;  // run-time working fields of the resolution match
  LONG ResolutionMatchValue;

  LONG ThinningArea;
  OptionRowS144* ThinningAreaList;
  RangePair CPE_StartNumberRange;
  RangePair PIFInsertPageRange;
  RangePair PIBInsertPageRange;

  LONG PBCoverGlossyMode;
  OptionRowS272* PBCoverTrayList;  // value: the tray number the key resolves to
  OptionRowS272* FeedDirectionList;
  OptionRowS272* PerPageListFeedDirectionList;

  LONG FullBleed_PostCard;
  LONG Outline;
  OptionRowS144* OutlineAreaList;
  OptionRowS144* PrintPositionList;
  LONG ChapterMaximum;

  LONG PPS_GlossyMode;
  RangePair PerPageNumberRange;
  RangePair PerPageListPIInsertRange;
  RangePair PerPageListCaptionSizeRange;
  OptionRowS240* PerPageListGlossyModeList;
  OptionRowS144* FCoverList;
  OptionRowS144* BCoverList;

  LONG TabPaperEjection;
  LONG SecurePrintId;
  LONG HDDSave;
  LONG PopupDocNameDlg;
  OptionRowS272* HDDSaveList;
  LONG FullBleedDepend;

  OptionRowS144* RGBConversionList;
  OptionRowS144* RGBRender_ImageList;
  OptionRowS144* RGBRender_GraphList;
  OptionRowS144* RGBRender_TextList;
  OptionRowS144* ColAdj_ScrImageList;
  OptionRowS144* ColAdj_ScrTextGraphList;
  LONG PrintPositionDepend;
  OptionRowS144* ZoomAutoList;
  LONG EntryColorConf;
  LONG CCD_RGBDevLink;
  OptionRowS144* ColAdj_ColConfList;
};

// Builds the record from the open device data file; null only when it cannot be allocated.
FeatureRecord* LoadFeatureRecord(DriverDataFile* file);
// Frees every list the loader hung off the record, then the record; null is ignored.
void FreeFeatureRecord(FeatureRecord* record);

// The copies a job may ask for: the data file's "Copies" range, or 1 to 9999 (the limits of the
// copies edit field) where the model gives none (also for a null record).
void GetModelCopiesRange(const FeatureRecord* record, LONG* minimum, LONG* maximum);

// The three passes over "FeatureSetting"; a null record is ignored.
void ReadFeatureSwitches(FeatureRecord* record, DriverDataFile* file);
void ReadFeatureSwitchesEx(FeatureRecord* record, DriverDataFile* file);
void ReadMyTabSwitches(FeatureRecord* record, DriverDataFile* file);

// n when text equals "TYPE%d" for some n from 1 to 255 (without regard to case), else 0.
LONG ParseTypeNumber(LPCSTR text);

// The model information readers; a null record is ignored.
void ReadDevInfo(FeatureRecord* record, DriverDataFile* file);
void ReadMachineInfo(DriverDataFile* file, FeatureRecord* record);
void ReadPaperSizeFigure(DriverDataFile* file, FeatureRecord* record);
// Stores the named machine's "PrintableWidth" item into the printable width; FALSE (and no
// change) when the machine or its item is not there.
BOOL ApplyMachinePrintableWidth(FeatureRecord* record, LPCSTR machineName);

// Points the "FrontCover_op" and "BackCover_op" pairs of the built-in option-list table at the
// lists the cover switches call for: the table's own cover lists when the driver prints the
// covers ("FCoverPrint", "BCoverPrint"), else the record's "FCover" and "BCover" lists.
struct BuiltinOptionListPair;
void SelectCoverOptionLists(const FeatureRecord* record, BuiltinOptionListPair* table);
