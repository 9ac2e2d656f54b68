// The option-name loads of the attach in their fixed order: names of the built-in tables and of
// the feature record's lists, the restricted tables, the built lists and the copies between
// tables, each under the feature switch that gates it.
#include <cstring>

#include "featurerecord.h"
#include "optiondisplay.h"
#include "watermarklists.h"
#include "wstr.h"

namespace {

// What a step does; LoadOptionNameTables has one case for each value, so a new value needs a case
// there.
enum class Op : BYTE {
  Name,            // LoadOptionDisplayNames into the table
  Restrict,        // RestrictOptionTable on the table
  Built,           // LoadBuiltOptionList
  NameRecordList,  // LoadOptionDisplayNames into a feature record list
  BindingEdges,
  PureBlack,
  WatermarkFonts,
  Watermarks,
  CopyNup,         // the N-up names into the three sister tables
  CopyNupStyle,    // the page-order names into the three order tables
  RebuildTabPaper, // the per-page tab-paper rows by "PPS_TabPaperSetting"
  UseDriverCopyProtect,  // the copy-protect tables take their driver variants (the stamp texts
                         // thereby start from the driver's built-in rows)
  RestoreStampText,      // the stamp-text table back to its built-in rows before a restriction
};

// When a step runs. The type 1 and type 3 pairs are tested separately, so a DateTimePage_DlgType
// of 3 opens both DateTimeType3 and DateTimeNotType1.
enum class Gate : BYTE {
  Always,
  CropMark,
  DateTimeType1,
  DateTimeNotType1,
  DateTimeType3,
  DateTimeNotType3,
  CopyProtectDriver,
  CopyProtectNotDriver,
  CopyProtectType2,
  StampListType3,     // not the driver's copy protect, dialog type 3
  StampListNotType3,  // not the driver's copy protect, any other dialog type
};

// Names the record's list by a value instead of a pointer, because the steps are constants and the
// record is known only when they run; RecordListOf turns the value into the list.
enum class RecordList : BYTE { None, HolePunch, Folding, Combination, OutputOrder, PBCoverTray,
                               FCover, BCover, BindingEdgeMfp, ColConf };

// The names stand in the steps themselves, so the steps hold no pointer: they stay in
// read-only data and the loader writes nothing into them when the library is loaded.
constexpr DWORD kStepNameChars = 26;  // the longest section or table name and its end

// One step of the load. The names are arrays inside the step, so a name of more than 25 characters
// does not compile until kStepNameChars grows. `kind` is handed on to the name and restriction
// loads, and the other operations ignore it.
struct Step {
  Op op;
  char section[kStepNameChars];  // empty for the steps that read no section
  char table[kStepNameChars];    // the table named (empty: the section's name)
  LONG kind;
  Gate gate;
  RecordList list;
};

// The two values of CopyProtect that the gates test for; any other value counts as not the
// driver's.
constexpr LONG kCopyProtectDriver = 256;
constexpr LONG kCopyProtectType2 = 2;

// Of CopyProtectDriver, StampListType3 and StampListNotType3 exactly one is open for any record,
// so the stamp texts in "CPE_String" are loaded in one way per run. CopyProtectType2 is open
// beside the last two: with CopyProtect 2 and dialog type 3, "CSE_String" gets its names and
// "CPE_String" is restored and restricted.
bool GateOpen(Gate gate, const FeatureRecord& r) {
  const bool driver = r.CopyProtect == kCopyProtectDriver;
  switch (gate) {
    case Gate::Always: return true;
    case Gate::CropMark: return r.CropMark != 0;
    case Gate::DateTimeType1: return r.DateTimePage_DlgType == 1;
    case Gate::DateTimeNotType1: return r.DateTimePage_DlgType != 1;
    case Gate::DateTimeType3: return r.DateTimePage_DlgType == 3;
    case Gate::DateTimeNotType3: return r.DateTimePage_DlgType != 3;
    case Gate::CopyProtectDriver: return driver;
    case Gate::CopyProtectNotDriver: return !driver;
    case Gate::CopyProtectType2: return r.CopyProtect == kCopyProtectType2;
    case Gate::StampListType3: return !driver && r.CopyProtect_DlgType == 3;
    case Gate::StampListNotType3: return !driver && r.CopyProtect_DlgType != 3;
  }
  // Reached only by a value outside the enum, for which the step is skipped.
  return false;
}

// The empty table name means that the table is called like the section; the _INTO forms name a
// table of their own, so one section can serve several tables.
#define NAME(sec, kind) {Op::Name, sec, "", kind, Gate::Always, RecordList::None}
#define NAME_INTO(sec, table, kind) {Op::Name, sec, table, kind, Gate::Always, RecordList::None}
#define NAME_IF(sec, kind, gate) {Op::Name, sec, "", kind, Gate::gate, RecordList::None}
#define NAME_INTO_IF(sec, table, kind, gate) {Op::Name, sec, table, kind, Gate::gate, RecordList::None}
// Spells out the table even when it equals the section, because the Restrict case does not fall
// back to the section's name.
#define RESTRICT(sec, table, kind, gate) {Op::Restrict, sec, table, kind, Gate::gate, RecordList::None}
#define BUILT(sec) {Op::Built, sec, "", 0, Gate::Always, RecordList::None}
// `list` is the bare name of a RecordList value, which the macro qualifies.
#define RECORD(sec, list, kind) {Op::NameRecordList, sec, "", kind, Gate::Always, RecordList::list}
// For operations that know their own sections and tables; the empty names are not looked at.
#define DO(op) {Op::op, "", "", 0, Gate::Always, RecordList::None}
// The table is used by RestoreStampText and left empty for UseDriverCopyProtect, which has its own
// pairs.
#define DO_IF(op, table, gate) {Op::op, "", table, 0, Gate::gate, RecordList::None}

// The order carries meaning. CopyNup and CopyNupStyle follow the loads whose names they copy.
// RebuildTabPaper comes before the names of "PerPageListTabPaper", because it replaces that
// table's rows. UseDriverCopyProtect comes before the CPDE steps, which restrict and name the rows
// it has just put in place, and RestoreStampText comes before the type 3 restriction. A step moved
// across one of these would have its result overwritten or would work on the wrong rows.
constexpr Step kSteps[] = {
    NAME("ServerSetting", 53),
    NAME("InterimSSC", 20),
    NAME("Nup", 1),
    DO(CopyNup),
    NAME("NupStyle", 2),
    DO(CopyNupStyle),
    DO(BindingEdges),
    RECORD("BindingEdge_MFP", BindingEdgeMfp, 4),
    NAME("BorderLine", 20),
    NAME("BookletBinding_Port", 20),
    NAME("BookletBinding_Land", 20),
    RECORD("HolePunch", HolePunch, 25),
    RECORD("Folding", Folding, 26),
    RECORD("Combination", Combination, 27),
    RECORD("OutputOrder", OutputOrder, 28),
    NAME("PBCoverMode", 56),
    RECORD("PBCoverTray", PBCoverTray, 57),
    NAME("FrontCover", 5),
    RECORD("FrontCover", FCover, 5),
    NAME("BackCover", 5),
    RECORD("BackCover", BCover, 5),
    NAME("SeparatePage", 5),
    NAME("PerPageSetting", 21),
    NAME("PerPageListStapleEnd", 23),
    NAME("PerPageListHolePunch", 23),
    NAME("PPSFeedDirectionNoSet", 20),
    DO(RebuildTabPaper),
    NAME("PerPageListTabPaper", 23),
    NAME("TabPaperNumofTab", 23),
    NAME("PerPageTabPosition", 23),
    NAME("TabTextOrientation", 23),
    NAME("TabTextPositionV", 23),
    NAME("TabTextPositionH", 23),
    NAME("TabTextFontStyle", 23),
    NAME("TabTextColor", 23),
    NAME("TabIndexType", 60),
    NAME_IF("CM_Position", 20, CropMark),
    NAME_IF("CM_CornerType", 20, CropMark),
    NAME_IF("CM_WithImposition", 20, CropMark),
    NAME("HFE_SelectDevSetting", 54),
    NAME("HFE_PagetoPrint", 20),
    NAME("HFE_TextColor", 20),
    NAME("HFE_HeaderPosition", 20),
    NAME("HFE_FooterPosition", 20),
    NAME("Ovl_Pages", 7),
    NAME("Ovl_Placement", 7),
    BUILT("Overlay_Switch"),
    NAME("DevOvlSurfaceSelName", 23),
    NAME_INTO("DevOvlSurfaceSelName", "DevOvlBackSelName", 23),
    NAME("DevOvlSurfaceSelColor", 23),
    NAME("DevOvlSurfaceSelPlacement", 23),
    NAME("DevOvlBackSelColor", 23),
    NAME("DevOvlBackSelPlacement", 23),
    NAME("DevOvlPages", 23),
    NAME("FCover_PaperProfile", 20),
    NAME("BCover_PaperProfile", 20),
    DO(WatermarkFonts),
    NAME("WM_Style", 8),
    NAME("WM_Color", 9),
    NAME("WM_Box", 10),
    DO(Watermarks),
    NAME("HF_Type", 15),
    NAME("HF_PagetoPrint", 16),
    NAME("HF_Color", 17),
    NAME("HF_DatePagetoPrint", 18),
    NAME("HF_PrintPage", 19),
    NAME("NME_Type", 17),
    NAME("NME_PagetoPrint", 17),
    NAME("NME_Color", 17),
    NAME("CP_FixedStamp", 39),
    NAME("CP_RecordStamp", 39),
    NAME("CP_Date", 41),
    NAME("CP_Time", 41),
    NAME("CP_Color", 42),
    NAME("CP_Pattern", 43),
    NAME("CP_PatternSize", 44),
    NAME("CP_PatternOverWrite", 45),
    NAME("CP_Angle", 46),
    NAME("DateFormat", 20),
    NAME("TimeFormat", 20),
    NAME("DateTimeFont", 20),
    NAME("DateTimeFontSize", 20),
    NAME("DPE_Numbering_PagetoPrint", 20),
    NAME("DPE_NumberingColor", 20),
    NAME("DPE_NumberingPosition", 20),
    NAME("DPE_PN_Font", 20),
    NAME("DPE_PN_FontSize", 20),
    NAME("NME2_Style", 20),
    NAME("NME2_FontSize", 20),
    NAME("DPE_DateTimePagetoPrint", 20),
    NAME("DPE_DateTimeColor", 20),
    NAME("DPE_DateTimePosition", 20),
    NAME_IF("DPE_PageNumPrintCover", 20, DateTimeType1),
    NAME_IF("DPE_PageNumSkipPages", 20, DateTimeNotType1),
    NAME("DPE_PageNumColor", 20),
    NAME("DPE_PageNumPosition", 20),
    NAME_INTO_IF("DPE_PN_PageNumFormat", "DPE_PN_PageNumFormat", 20, DateTimeNotType3),
    NAME_INTO_IF("DPE_PN_PageNumFormat", "DPE_PN_PageNumFormat_2", 20, DateTimeType3),
    // The copy-protect group: the driver's own copy protect, or the printer's.
    DO_IF(UseDriverCopyProtect, "", CopyProtectDriver),
    RESTRICT("CPDE_String", "CPE_String", 51, CopyProtectDriver),
    RESTRICT("CPDE_Pattern", "CPE_CP_Pattern", 52, CopyProtectDriver),
    NAME_INTO_IF("CPDE_TextSize", "CPE_TextSize", 20, CopyProtectDriver),
    NAME_INTO_IF("CPDE_TextAngle", "CPE_TextAngle", 20, CopyProtectDriver),
    NAME_INTO_IF("CPDE_Effect", "CPE_CP_Effect", 20, CopyProtectDriver),
    NAME_INTO_IF("CPDE_Placement", "CPE_CP_Placement", 20, CopyProtectDriver),
    NAME_IF("CSE_String", 51, CopyProtectType2),
    DO_IF(RestoreStampText, "CPE_String", StampListType3),
    RESTRICT("CPE_StringTYPE3_op", "CPE_String", 51, StampListType3),
    NAME_IF("CPE_String", 51, StampListNotType3),
    NAME_IF("CPE_TextSize", 20, CopyProtectNotDriver),
    NAME_IF("CPE_TextAngle", 20, CopyProtectNotDriver),
    NAME_IF("CPE_CP_Effect", 20, CopyProtectNotDriver),
    NAME_IF("CPE_CP_Placement", 20, CopyProtectNotDriver),
    RESTRICT("CPE_CP_Pattern", "CPE_CP_Pattern", 52, CopyProtectNotDriver),
    NAME("CPE_CP_Color", 20),
    NAME("CPE_SS_Placement", 20),
    NAME("CPE_SS_Color", 20),
    RESTRICT("CopyProtect_op", "CopyProtect_op", 20, Always),
    NAME("CSE_TextSize", 20),
    NAME("CSE_TextAngle", 20),
    NAME("CSE_CP_Color", 20),
    NAME("CSE_CP_Placement", 20),
    RESTRICT("CSE_CP_Pattern", "CSE_CP_Pattern", 52, Always),
    NAME("CSE_CP_Effect", 20),
    NAME("ColAdj_RGBProf", 55),
    NAME("ColAdj_DestinationProf", 55),
    NAME("ColAdj_SimulationProf", 55),
    NAME("ColAdj_Simu_CMYKGray", 20),
    RECORD("ColAdj_ColConf", ColConf, 20),
    NAME("ColAdj_ToneCrv", 20),
    NAME("CCD_RGBSrcProf", 20),
    NAME("CCD_DestProfMethod", 20),
    NAME("CCD_SelectDestProf", 20),
    NAME("CCD_RGBDevLink_Img", 20),
    NAME("CCD_RGBDevLink_Graph", 20),
    NAME("CCD_RGBDevLink_Text", 20),
    NAME("CCD_ToneCrv", 20),
    NAME("CCD_AltCol", 20),
    BUILT("ColorSetting"),
    NAME("ColAdj_EachObject", 34),
    NAME("ColAdj_ColorMatchType", 35),
    DO(PureBlack),
    NAME("ColAdj_Screen", 37),
    NAME("ColAdj_Smoothing", 38),
    NAME("ColAdj_MatchBalance", 48),
    NAME("ColAdj_ScreenSmooth", 49),
    NAME("TwoColors", 31),
    NAME("Pattern", 33),
    RESTRICT("EdgeType_op", "EdgeType_op", 58, Always),
    BUILT("PrintWithBlack_op"),
    BUILT("BlackOverPrint_op"),
    NAME("ImageCompression", 11),
    NAME("FontDownload", 12),
    BUILT("RGBProf"),
    BUILT("Text_RGBProf"),
    BUILT("Text_RGBColorMatch"),
    BUILT("Text_RGBGray"),
    BUILT("Text_Halftone"),
    BUILT("Img_RGBProf"),
    BUILT("Img_RGBColorMatch"),
    BUILT("Img_RGBGray"),
    BUILT("Img_Halftone"),
    BUILT("Graph_RGBProf"),
    BUILT("Graph_RGBColorMatch"),
    BUILT("Graph_RGBGray"),
    BUILT("Graph_Halftone"),
    BUILT("SimulationProf"),
    BUILT("DestinationProf"),
    BUILT("Simu_CMYKGray"),
    NAME("SelectEntryPaperName", 20),
    NAME("PerPageListPaperProFile", 20),
    NAME("SelectViewName", 61),
    NAME("PaperProFileViewName", 61),
    NAME("PaperProFileNoSet", 20),
    NAME("PaperProfile_Dir", 20),
    NAME("PaperProFile_UserPaper", 20),
    NAME("MediaTypeList_PaperPrf", 20),
    NAME("Lumidex", 47),
    // The middle-server input screen's time zones.
    NAME("InterimDATCTZ", 20),
};

#undef NAME
#undef NAME_INTO
#undef NAME_IF
#undef NAME_INTO_IF
#undef RESTRICT
#undef BUILT
#undef RECORD
#undef DO
#undef DO_IF

// Describes a record list by its first row, its row size and the room for a name. Each row type
// can have its own size and name length, since both come from the type; `name` must be an array
// member, as sizeof of a pointer would give a wrong length. sizeof does not read the row.
template <class Row>
OptionListRef RecordListRef(Row* rows) {
  return {reinterpret_cast<BYTE*>(rows), sizeof(Row), sizeof(rows->name) / sizeof(WCHAR), 0};
}

// The result points into the record itself, so names loaded through it change the record, and it
// is valid just as long as the record is.
OptionListRef RecordListOf(FeatureRecord& r, RecordList list) {
  switch (list) {
    case RecordList::None: break;
    case RecordList::HolePunch: return RecordListRef(r.HolePunchList);
    case RecordList::Folding: return RecordListRef(r.FoldingList);
    case RecordList::Combination: return RecordListRef(r.CombinationList);
    case RecordList::OutputOrder: return RecordListRef(r.OutputOrderList);
    case RecordList::PBCoverTray: return RecordListRef(r.PBCoverTrayList);
    case RecordList::FCover: return RecordListRef(r.FCoverList);
    case RecordList::BCover: return RecordListRef(r.BCoverList);
    case RecordList::BindingEdgeMfp: return RecordListRef(r.BindingEdge_MFPList);
    case RecordList::ColConf: return RecordListRef(r.ColAdj_ColConfList);
  }
  // RecordList::None ends here with an empty reference that has no rows.
  return {};
}

// Gives a reference in any case: an unknown name yields a shared table with null rows and capacity
// 0. Code that writes to the rows directly, as the two N-up copies do, therefore tests `rows`
// first.
const OptionDisplayTable& Table(LPCSTR name) {
  static const OptionDisplayTable kNone{"", sizeof(OptionEntry), 0, nullptr};
  const OptionDisplayTable* t = FindOptionDisplayTable(name);
  return t ? *t : kNone;
}

// The N-up rows into the sisters: the first with every row, the other two from the second.
void CopyNupRows() {
  const OptionDisplayTable& nup = Table("Nup");
  // Counted once from the loaded "Nup" table, so this must run after that table has its names.
  const DWORD rows = OptionTableRowCount(nup);
  // `from` is the first "Nup" row to take. With five rows, "Nup_2" gets rows 0 to 4, while "Nup_3"
  // and "Nup_4" get rows 1 to 4 as their rows 0 to 3.
  const struct { LPCSTR name; DWORD from; } sisters[] = {{"Nup_2", 0}, {"Nup_3", 1}, {"Nup_4", 1}};
  for (const auto& s : sisters) {
    const OptionDisplayTable& to = Table(s.name);
    if (!to.rows) continue;
    // Clears rows of an earlier, longer copy, so that a zero row follows the last one copied.
    std::memset(to.rows, 0, SIZE_T(to.rowSize) * to.capacity);
    // Stops one row short of the capacity to keep the end row: a sister of 4 rows takes 3 at most,
    // and the rest are dropped.
    for (DWORD i = s.from, n = 0; i < rows && n + 1 < to.capacity; ++i, ++n)
      std::memcpy(OptionTableRow(to, n), OptionTableRow(nup, i), to.rowSize);
  }
}

// The page-order names into the rows of the same key (exact) of the three order tables.
void CopyNupStyleNames() {
  // Copies the names alone. The order tables keep their own rows, codes and order, and a row whose
  // key "NupStyle" lacks keeps the name it had.
  const OptionDisplayTable& style = Table("NupStyle");
  const DWORD rows = OptionTableRowCount(style);
  for (LPCSTR name : {"NupStyle_2", "NupStyle_3", "NupStyle_4"}) {
    const OptionDisplayTable& to = Table(name);
    // A missing table counts as having no rows, so the loops below pass over it.
    const DWORD count = to.rows ? OptionTableRowCount(to) : 0;
    for (DWORD i = 0; i < rows; ++i) {
      OptionEntry* from = OptionTableRow(style, i);
      // Does not stop at the first match, so rows that share a key all get the name.
      for (DWORD k = 0; k < count; ++k) {
        OptionEntry* row = OptionTableRow(to, k);
        if (std::strcmp(row->key, from->key) == 0)
          std::memcpy(OptionRowName(row), OptionRowName(from), OPTION_NAME_CHARS * sizeof(WCHAR));
      }
    }
  }
}

// Setting 2 takes the table's own built-in rows and any other value the rows of
// "PerPageListTabPaper_One". Both ways start from fixed rows, so the result does not hang on the
// setting of an earlier load.
void RebuildTabPaperRows(const FeatureRecord& r) {
  if (r.PPS_TabPaperSetting == 2) RestoreOptionTable("PerPageListTabPaper");
  else CopyOptionTable(Table("PerPageListTabPaper_One"), Table("PerPageListTabPaper"));
}

void UseDriverCopyProtect() {
  // Each pair gives the driver's table first and then the table that the later steps and lookups
  // use under its CPE name. The driver's tables are just read, so the change can be made again at
  // the next load.
  const struct { LPCSTR variant, live; } pairs[] = {
      {"CPDE_String", "CPE_String"},         {"CPDE_TextSize", "CPE_TextSize"},
      {"CPDE_TextAngle", "CPE_TextAngle"},   {"CPDE_Effect", "CPE_CP_Effect"},
      {"CPDE_Placement", "CPE_CP_Placement"}, {"CPDE_Pattern", "CPE_CP_Pattern"}};
  // The source comes first and the destination second.
  for (const auto& p : pairs) CopyOptionTable(Table(p.variant), Table(p.live));
}

}  // namespace

// Runs the steps from first to last. The record is both input and output: its switches decide the
// gates, the tab-paper rows and the shared-overlay entry, so they must be set before the call,
// while its own lists receive names. Nothing is reported back, and a step that finds no section
// does not stop the ones after it.
void LoadOptionNameTables(DriverDataFile* file, FeatureRecord* record) {
  if (!file || !record) return;
  for (const Step& s : kSteps) {
    // The gate is tested for each step by itself, so a closed one skips that step and no others.
    if (!GateOpen(s.gate, *record)) continue;
    switch (s.op) {
      case Op::Name:
        // NAME("Nup", 1) has an empty table and so loads into "Nup", while the second
        // "DevOvlSurfaceSelName" step names "DevOvlBackSelName" and fills that from the same
        // section.
        LoadOptionDisplayNames(file, s.section, ListOf(Table(s.table[0] ? s.table : s.section)), s.kind);
        break;
      case Op::Restrict:
        RestrictOptionTable(file, s.section, ListOf(Table(s.table)), s.kind, FALSE);
        break;
      // The table and the rule come from the list of built lists, so a BUILT step for a section
      // that is not listed there would do nothing.
      case Op::Built: LoadBuiltOptionList(file, s.section, *record); break;
      case Op::NameRecordList:
        // Some sections, such as "FrontCover", are loaded twice: once into the built-in table and
        // once here into the record's list.
        LoadOptionDisplayNames(file, s.section, RecordListOf(*record, s.list), s.kind);
        break;
      // One step for both the portrait and the landscape list.
      case Op::BindingEdges: LoadBindingEdgeLists(file); break;
      case Op::PureBlack: LoadPureBlackList(file); break;
      case Op::WatermarkFonts: LoadWatermarkFonts(file); break;
      case Op::Watermarks: LoadWatermarkList(file, *record); break;
      // Works from the tables in memory and does not read the file.
      case Op::CopyNup: CopyNupRows(); break;
      case Op::CopyNupStyle: CopyNupStyleNames(); break;
      case Op::RebuildTabPaper: RebuildTabPaperRows(*record); break;
      case Op::UseDriverCopyProtect: UseDriverCopyProtect(); break;
      // Takes the table's name, since DO_IF leaves the section empty. A restriction by an earlier
      // load may have removed rows that this one needs to choose from.
      case Op::RestoreStampText: RestoreOptionTable(s.table); break;
    }
  }
}
