// Which page controls may appear for the model: one row per group of control ids and the switch
// terms of the feature record that must all hold (or, for an "any" row, one of them). An id no
// row names may appear.
#include <cstddef>

#include "dialogmodel.h"
#include "featurerecord.h"
#include "mytabservices.h"
#include "optionrows.h"
#include "osversionclass.h"
#include "privatedevmode.h"

namespace {

enum class Test : BYTE {
  None,      // an unused term
  On,        // the switch is nonzero
  Off,       // the switch is zero
  Is,        // the switch equals the value
  AtLeast,   // the switch is at least the value
  Never,     // never shown
  TwoResolutions,    // the "Resolution" option list has at least two entries
  NotNt4,            // the system is not of the oldest class
};

struct Term {
  Test test;
  size_t field;  // offset of the switch in the feature record
  LONG value;
};

constexpr int kMaxIds = 10;
constexpr int kMaxTerms = 3;

struct ControlRow {
  int ids[kMaxIds];  // 0 ends
  BOOL any;          // one term suffices
  Term terms[kMaxTerms];
};

#define F(name) offsetof(FeatureRecord, name)
#define ON(name) Term{Test::On, F(name), 0}
#define OFF(name) Term{Test::Off, F(name), 0}
#define IS(name, v) Term{Test::Is, F(name), v}
#define ATLEAST(name, v) Term{Test::AtLeast, F(name), v}
constexpr Term kNever{Test::Never, 0, 0};

// 1108 is answered by the code below the table (two switches and the document's tray).
constexpr ControlRow kRows[] = {
    {{1003, 1005}, FALSE, {OFF(MediaTypeDetail)}},
    {{1898}, FALSE, {ON(MediaTypeDetail)}},
    {{1007, 1119, 1301, 2527, 2528, 2591, 2592, 2596, 2597, 2598}, FALSE, {kNever}},
    {{1013, 1165, 1297}, FALSE, {Term{Test::TwoResolutions, 0, 0}}},
    {{1009, 1167}, FALSE, {ON(Dnst_TonerSave)}},
    {{1014, 1111, 1203}, FALSE, {ON(Collate)}},
    {{1018, 1145, 2242}, FALSE, {ON(JobOffset)}},
    {{1021, 1182, 1184, 1185, 1186, 2203}, FALSE, {ON(DivideOutput)}},
    {{1026, 1047, 2197}, FALSE, {ON(Staple)}},
    {{1029, 1050, 2198}, FALSE, {ON(HolePunch)}},
    {{1031, 1296, 2210}, FALSE, {ON(Engine2in1)}},
    {{1035, 1147, 1294, 2211}, FALSE, {ON(Chapter)}},
    {{1037, 1053, 2199}, FALSE, {ON(Folding)}},
    {{1044, 2202}, FALSE, {ON(Trim)}},
    {{1052, 1288, 2224}, FALSE, {ON(BindingShift)}},
    {{1055, 2208}, FALSE, {ON(Tandem)}},
    {{1128}, FALSE, {ON(BookletPrint), Term{Test::NotNt4, 0, 0}}},
    {{1136, 1138, 1140, 1285}, FALSE, {ON(JobRetention)}},
    {{1142, 1144, 2205}, FALSE, {ON(OutputOrder)}},
    {{1154, 1155, 1214, 1321, 1322}, FALSE, {ON(OHP_Interleave)}},
    {{1319, 1320}, FALSE, {ON(OHP_Interleave), ON(OHP_Interleave_op)}},
    {{1157, 1216, 1325, 1328, 2277, 2278}, FALSE, {ON(PICover)}},
    {{1159, 1215, 1222, 2214}, FALSE, {ON(PerPageSetting)}},
    {{1162, 1202, 2116, 2194}, FALSE, {ON(HeaderFooterNumber)}},
    {{2338, 2339, 2340}, FALSE, {ON(HeaderFooterNumber_Number), IS(DateTimePage_DlgType, 3)}},
    {{1164, 1166, 2191}, FALSE, {ON(CopyProtect)}},
    {{3175}, FALSE, {IS(CopyProtect, 2)}},
    {{1168, 1310}, FALSE, {ON(ColorSeparation)}},
    {{1177, 1179, 2204}, FALSE, {ON(OutputTray)}},
    {{1183, 2207}, FALSE, {ON(PileMode)}},
    {{1193, 1195}, FALSE, {ON(PaperOption1)}},
    {{1194, 1196}, FALSE, {ON(PaperOption2)}},
    {{1204, 3145}, FALSE, {ON(PrintPosition)}},
    {{1210}, FALSE, {ON(PrinterOverlay_DLMgr)}},
    {{1212, 1291, 2212}, FALSE, {ON(ImageShift)}},
    {{1218, 1233, 1880, 2501}, FALSE, {ON(EmailNotify)}},
    {{1220}, FALSE, {ON(AccountTrackSetting), ON(MultiDepartmentMng)}},
    {{1868, 1869, 1875}, FALSE, {ON(AccountTrackSetting), OFF(MultiDepartmentMng)}},
    {{1229}, FALSE, {ON(AccountTrackSetting)}},
    {{2170, 2504}, TRUE, {ON(UserAuthentication), ON(AccountTrackSetting)}},
    {{1866, 1867}, FALSE, {ON(UserAuthentication)}},
    {{1230, 2209}, FALSE, {ON(AdhesiveBind)}},
    {{1287}, FALSE, {ON(PaperSourceTraySetting)}},
    {{1289}, FALSE, {ON(Rotate180)}},
    {{1295}, FALSE, {ON(Dlg_ColorAdjust)}},
    {{1298, 2213}, FALSE, {ON(GlossyMode)}},
    {{1299, 1300, 2544}, FALSE, {kNever}},
    {{1304, 1307}, FALSE, {ON(Pattern)}},
    {{1326}, FALSE, {ON(Overlay)}},
    {{1205, 1219, 1279, 1276}, FALSE, {ON(Overlay), IS(Overlay_DlgType, 2)}},
    {{2533}, TRUE, {OFF(Overlay), IS(Overlay_DlgType, 2)}},
    {{3103, 3104, 3105}, FALSE, {ON(Overlay), IS(Overlay_DlgType, 1)}},
    {{3106}, FALSE, {ON(Overlay), IS(Overlay_DlgType, 0)}},
    {{3107}, FALSE, {ON(Overlay), ATLEAST(Overlay_DlgType, 2)}},
    {{1780, 2200}, FALSE, {ON(CenterStaple)}},
    {{1781, 2201}, FALSE, {ON(CenterErase)}},
    {{1832, 1833, 2280}, FALSE, {IS(SelectColorUI, 1)}},
    {{2113, 2114, 2115, 2192, 2193}, FALSE, {ON(DateTimePage)}},
    {{2629, 2630}, FALSE, {ON(DateTimePage), IS(DateTimePage_DlgType, 3)}},
    {{2117, 2118, 2206}, FALSE, {ON(PaperArrangement)}},
    {{2263, 2264}, FALSE, {ON(ExcelJobCtrl)}},
    {{2289, 2290, 2291, 2292, 2293, 2294, 2295, 2296}, FALSE, {ON(PICover_InsertPage)}},
    {{2303, 2304, 2305}, FALSE, {ON(PerfectBinding)}},
    {{2306, 2307, 3454}, FALSE, {ON(TABImageShift)}},
    {{2343, 2344}, FALSE, {OFF(Outline), ON(Smoothing)}},
    {{2345}, FALSE, {OFF(Outline), ON(Smoothing), ON(Smoothing_op)}},
    {{2351, 2352}, FALSE, {OFF(Outline), ON(Thinning)}},
    {{2353}, FALSE, {OFF(Outline), ON(Thinning), ON(Thinning_op)}},
    {{2349, 2350}, FALSE, {ON(Dnst_DraftPrint)}},
    {{2354, 2355, 2356}, FALSE, {ON(PrintWithBlack)}},
    {{2500, 2600}, FALSE, {ON(FullBleed)}},
    {{2631, 2632, 2633}, FALSE, {ON(CropMark)}},
    {{3010}, FALSE, {ON(EntryPaperName)}},
    // Paper chosen by the device's entry paper names (type 1) or its paper profiles (type 2).
    {{3014, 3020, 3023, 3070, 3071, 3072, 3073, 3100, 3101, 3102}, FALSE, {ON(EntryPaperName), IS(EntryPaperType, 1)}},
    {{3338, 3339, 3340}, FALSE, {ON(EntryPaperName), IS(EntryPaperType, 2)}},
    {{3051}, FALSE, {ON(OffsetSetting)}},
    {{3284, 3285}, FALSE, {ON(ThinningArea)}},
    {{3299, 3300}, FALSE, {ON(FullBleed_PostCard)}},
    {{3306, 3307, 3308}, FALSE, {ON(FCover_PaperProfile)}},
    {{3309, 3310, 3311}, FALSE, {ON(BCover_PaperProfile)}},
    {{3341}, FALSE, {ON(Outline)}},
    {{3351, 3352, 3353}, FALSE, {ON(FeedDirection)}},
    {{3354, 3355}, FALSE, {ON(TabPaperEjection)}},
};

#undef F
#undef ON
#undef OFF
#undef IS
#undef ATLEAST

LONG SwitchAt(const FeatureRecord* record, size_t field) {
  return *reinterpret_cast<const LONG*>(reinterpret_cast<const BYTE*>(record) + field);
}

bool Holds(const FeatureRecord* record, const Term& term) {
  switch (term.test) {
    case Test::On: return SwitchAt(record, term.field) != 0;
    case Test::Off: return SwitchAt(record, term.field) == 0;
    case Test::Is: return SwitchAt(record, term.field) == term.value;
    case Test::AtLeast: return SwitchAt(record, term.field) >= term.value;
    case Test::Never: return false;
    case Test::TwoResolutions: return record->ResolutionList && CountRows(record->ResolutionList) >= 2;
    case Test::NotNt4: return GetOSVersionClass() != 0;
    case Test::None: return true;
  }
  return false;
}

bool RowHolds(const FeatureRecord* record, const ControlRow& row) {
  bool any = false;
  for (const Term& term : row.terms) {
    if (term.test == Test::None) break;
    const bool holds = Holds(record, term);
    if (row.any && holds) return true;
    if (!row.any && !holds) return false;
    any = true;
  }
  return row.any ? false : any;
}

// 1108: hidden when neither the detailed media types nor the tray settings are offered; with
// the tray settings, shown unless the document takes its paper from the first input tray.
bool MediaTypeInfoIconShown(const PageContext* context, const FeatureRecord* record) {
  if (!record->MediaTypeDetail && !record->PaperSourceTraySetting) return false;
  if (!record->PaperSourceTraySetting) return true;
  const DocDMode* doc = GetDocDMode(context);
  if (!doc || !record->InTrayList || !record->InTrayList[0].head.key[0]) return true;
  return doc->nDefaultSource != record->InTrayList[0].head.value;
}

}  // namespace

BOOL IsMyTabControlEnabled(const PageContext* context, int controlId) {
  const FeatureRecord* record = DialogRecord();
  if (!record) return TRUE;
  if (controlId == 1108) return MediaTypeInfoIconShown(context, record) ? TRUE : FALSE;
  for (const ControlRow& row : kRows)
    for (int id : row.ids) {
      if (!id) break;
      if (id == controlId) return RowHolds(record, row) ? TRUE : FALSE;
    }
  return TRUE;
}
