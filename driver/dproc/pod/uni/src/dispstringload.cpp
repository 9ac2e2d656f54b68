// Filling the display-string tables from the device data file at attach.
#include <atomic>
#include <cstring>

#include "dispstrings.h"
#include "featurerecord.h"
#include "nodewalk.h"
#include "sectionaccess.h"
#include "valuetext.h"
#include "wstr.h"

namespace {

// Reads one wide value; FALSE when it is unreadable or empty. A text longer than the
// destination is cut to its capacity less the terminator, so nothing is written beyond it.
BOOL ReadValueText(DriverDataFile* file, DWORD offset, LPWSTR dest, DWORD capacity) {
  return ReadValueTextInto(file, offset, dest, capacity);
}

// The shared lookup returns a const row; the cast gives write access, which is valid because the
// tables passed in are writable.
DispStringRow* FindRow(DispStringRow* table, LPCSTR key) {
  return const_cast<DispStringRow*>(FindDispStringRow(table, key));
}

// What gates a load: the feature switches it depends on.
enum class Gate { Always, CropMark, CopyProtectDriver, CopyProtectOther, CopyProtectType2,
                  ColorAdjustShown, ColorAdjustType1, ColorAdjustSix };

constexpr LONG kCopyProtectDriver = 256;
constexpr LONG kCopyProtectType2 = 2;

bool GateOpen(Gate gate, const FeatureRecord& r) {
  switch (gate) {
    case Gate::Always: return true;
    case Gate::CropMark: return r.CropMark != 0;
    case Gate::CopyProtectDriver: return r.CopyProtect == kCopyProtectDriver;
    // The exact opposite of CopyProtectDriver, so just one of the two sections meant for
    // g_Disp_Dlg_CopyProtectEdit is loaded. A CopyProtect of 2 opens this gate and
    // CopyProtectType2 together.
    case Gate::CopyProtectOther: return r.CopyProtect != kCopyProtectDriver;
    case Gate::CopyProtectType2: return r.CopyProtect == kCopyProtectType2;
    // Open for both kinds of dialog, while the next two gates split them: with Dlg_ColorAdjust
    // set, type 1 opens ColorAdjustType1, and type 0 or 2 opens ColorAdjustSix. With
    // Dlg_ColorAdjust 0 all three stay closed.
    case Gate::ColorAdjustShown: return r.Dlg_ColorAdjust != 0;
    case Gate::ColorAdjustType1: return r.Dlg_ColorAdjust != 0 && r.Dlg_ColorAdjust_Type == 1;
    case Gate::ColorAdjustSix: return r.Dlg_ColorAdjust != 0 && r.Dlg_ColorAdjust_Type != 1;
  }
  // Reached only by a value outside the enum; its step is then skipped.
  return false;
}

// What follows a load: copying its text-only rows onward.
enum class Pickup { None, Presets, PerPage, TabPaper, CreateForm, ImportForm, OverlayInfo,
                    FontSetting, VersionInfo, CopyProtectVariant };

// Section and table are separate fields because they do not pair one to one. Section Property_4
// fills two tables, g_Disp_Property_4 and g_Disp_Property_4_2, while g_Disp_Dlg_SetImgShiftPOD is
// filled from three sections in turn.
struct LoadStep {
  LPCSTR section;
  DispStringRow* table;
  Gate gate;
  Pickup pickup;
};

// Each short form fixes the fields it leaves out to Always or None. A step that needs both a gate
// and a pickup has no short form and is written out in full, as the one for Dlg_CopyProtectDrvEdit
// is.
#define STEP(sec, id) {sec, g_Disp_##id, Gate::Always, Pickup::None}
#define STEP_IF(sec, id, gate) {sec, g_Disp_##id, Gate::gate, Pickup::None}
#define STEP_THEN(sec, id, pick) {sec, g_Disp_##id, Gate::Always, Pickup::pick}

// The fixed load order.
const LoadStep kLoadOrder[] = {
    STEP_THEN("Property_0", Property_0, Presets),
    STEP("Dlg_SaveEasySet", Dlg_SaveEasySet),
    STEP("Dlg_SaveEasySet2", Dlg_SaveEasySet2),
    STEP("Dlg_EditEasySet", Dlg_EditEasySet),
    STEP("Dlg_EasySetOpt", Dlg_EasySetOpt),
    STEP("Dlg_ImportEasySet", Dlg_ImportEasySet),
    STEP("Dlg_ExportEasySet", Dlg_ExportEasySet),
    STEP("Dlg_DefaultMediaType", Dlg_DefaultMediaType),
    STEP("Property_MT1", Property_MT1),
    STEP("Dlg_MyTab_Setting", Dlg_MyTab_Setting),
    STEP("PgBar_MyTab_Waiting", PgBar_MyTab_Waiting),
    STEP("MyTab_Right_Menu", MyTab_Right_Menu),
    STEP("Dlg_MyTab_Management", Dlg_MyTab_Management),
    STEP("Dlg_OffsetSetting", Dlg_OffsetSetting),
    STEP("Property_1", Property_1),
    STEP("Dlg_UserPaper", Dlg_UserPaper),
    STEP("Dlg_PB_UserPaper", Dlg_PB_UserPaper),
    STEP("Dlg_PPS_UserPaper", Dlg_PPS_UserPaper),
    STEP("Dlg_MediaTypeAuto", Dlg_MediaTypeAuto),
    STEP("Dlg_MediaType", Dlg_MediaType),
    STEP("Dlg_UserSetting", Dlg_UserSetting),
    STEP("Dlg_DocFileName", Dlg_DocFileName),
    STEP("Dlg_AuthenticationSetting", Dlg_AuthenticationSetting),
    STEP("Dlg_AuthenticationSVSetting", Dlg_AuthenticationSVSetting),
    STEP("Dlg_InterimAuthenticSetting", Dlg_InterimAuthenticSetting),
    STEP("Dlg_InterimAuthenticSetting", Dlg_InterimAuthenticSetting_2),
    STEP("Property_2", Property_2),
    STEP("Dlg_SetNupStyle", Dlg_SetNupStyle),
    STEP("Property_2", Dlg_SetNupStyle),
    STEP("Dlg_SetBookletStyle", Dlg_SetBookletStyle),
    STEP("Dlg_SetBindShift", Dlg_SetBindShift),
    STEP("Dlg_SetImgShiftMFP", Dlg_SetImgShiftMFP),
    STEP("ImgShiftPOD_Tab1", Dlg_SetImgShiftPOD),
    STEP("ImgShiftPOD_Tab2", Dlg_SetImgShiftPOD),
    STEP("Dlg_SetImgShiftPOD", Dlg_SetImgShiftPOD),
    STEP("Dlg_PrintPosition", Dlg_PrintPosition),
    STEP("Property_12", Property_12),
    STEP("Dlg_PerfectBinding", Dlg_PerfectBinding),
    STEP("Dlg_TABImageShift", Dlg_TABImageShift),
    STEP("Property_3", Property_3),
    STEP_THEN("Dlg_PerPageSetting", Dlg_PerPageSetting, PerPage),
    STEP("Dlg_PerPageEditListName", Dlg_PerPageEditListName),
    STEP("Dlg_PerPagePunch", Dlg_PerPagePunch),
    STEP("Dlg_PerPageStaple", Dlg_PerPageStaple),
    STEP_THEN("Dlg_TabPaperSettings", Dlg_TabPaperSettings, TabPaper),
    STEP("Dlg_TabTextDetails", Dlg_TabTextDetails),
    STEP("Property_4", Property_4),
    STEP("Property_4", Property_4_2),
    STEP_IF("Dlg_CropMark", Dlg_CropMark, CropMark),
    STEP("Dlg_HeaderFooter", Dlg_HeaderFooter),
    STEP("Dlg_HeaderFooter", Dlg_HeaderFooter_2),
    STEP("Dlg_HeaderFooterEdit", Dlg_HeaderFooterEdit),
    STEP("Dlg_NumberingEdit", Dlg_NumberingEdit),
    STEP("Dlg_CopyProtect", Dlg_CopyProtect),
    {"Dlg_CopyProtectDrvEdit", g_Disp_Dlg_CopyProtectEdit, Gate::CopyProtectDriver,
     Pickup::CopyProtectVariant},
    STEP_IF("Dlg_CopyProtectEdit", Dlg_CopyProtectEdit, CopyProtectOther),
    STEP_IF("Dlg_CopyProtectEdit", Dlg_CopyProtectEdit_2, CopyProtectOther),
    STEP_IF("Dlg_CopyProtect2Edit", Dlg_CopyProtect2Edit, CopyProtectOther),
    STEP_THEN("Dlg_CreateOvlForm", Dlg_CreateOvlForm, CreateForm),
    STEP_THEN("Dlg_ImportOvlForm", Dlg_ImportOvlForm, ImportForm),
    STEP("Dlg_ManageOvlForm", Dlg_ManageOvlForm),
    STEP_THEN("Dlg_OverlayInfo", Dlg_OverlayInfo, OverlayInfo),
    STEP("Dlg_DevOverlayInfo", Dlg_DevOverlayInfo),
    STEP("Dlg_DevOvlDevFile", Dlg_DevOvlDevFile),
    STEP("Dlg_Watermark", Dlg_Watermark),
    STEP("Dlg_DateTimeFormat", Dlg_DateTimeFormat),
    STEP("Dlg_DateTimePageEdit", Dlg_DateTimePageEdit),
    STEP("Dlg_DateTimePageEdit", Dlg_DateTimePageEdit_1),
    STEP("Dlg_DateTimePageEdit", Dlg_DateTimePageEdit_3),
    STEP("Dlg_NumberingEdit2", Dlg_NumberingEdit2),
    STEP("Dlg_PageNumStartNum", Dlg_PageNumStartNum),
    STEP("Dlg_CPE_CP_ColorSetting", Dlg_CPE_CP_ColorSetting),
    STEP("Dlg_CPE_SS_ColorSetting", Dlg_CPE_SS_ColorSetting),
    STEP_IF("Dlg_CSE_CP_ColorSetting", Dlg_CSE_CP_ColorSetting, CopyProtectType2),
    STEP("Dlg_DistributionNumEdit", Dlg_DistributionNumEdit),
    STEP("Property_6", Property_6),
    STEP_IF("Dlg_ColorAdjust", Dlg_ColorAdjust_Type1, ColorAdjustType1),
    STEP_IF("Dlg_ColorAdjust", Dlg_ColorAdjust, ColorAdjustSix),
    STEP_IF("Dlg_ColorAdjust", Dlg_ColorAdjust_2, ColorAdjustSix),
    STEP_IF("Dlg_ColorAdjust", Dlg_ColorAdjust_3, ColorAdjustSix),
    STEP_IF("Dlg_ColorAdjust", Dlg_ColorAdjust_4, ColorAdjustSix),
    STEP_IF("Dlg_ColorAdjust", Dlg_ColorAdjust_5, ColorAdjustSix),
    STEP_IF("Dlg_ColorAdjust", Dlg_ColorAdjust_6, ColorAdjustSix),
    STEP_IF("Dlg_ColorAdjust_T1", Dlg_ColorAdjust_T1, ColorAdjustShown),
    STEP("Dlg_ICM", Dlg_ICM),
    STEP("Dlg_ColorSetting", Dlg_ColorSetting),
    STEP("Dlg_ManageProfile", Dlg_ManageProfile),
    STEP("Dlg_Outline", Dlg_Outline),
    STEP("Dlg_ColorAdjust", Dlg_ColorAdjust_Detail),
    STEP("Dlg_ColorConfDetail", Dlg_ColorConfDetail),
    STEP_THEN("Dlg_FontSetting", Dlg_FontSetting, FontSetting),
    STEP("Property_Other", Property_Other),
    STEP_THEN("Dlg_VersionInfo", Dlg_VersionInfo, VersionInfo),
    STEP("Dlg_Overlay_SharedFolder", Dlg_Overlay_SharedFolder),
    STEP("Dlg_Overlay_SharedFolderEdit", Dlg_Overlay_SharedFolderEdit),
    STEP("Dlg_EntryNameSelect", Dlg_EntryNameSelect),
    STEP("Dlg_UpdatePaperProFile", Dlg_UpdatePaperProFile),
    STEP("Dlg_DeviceCustomPaper", Dlg_DeviceCustomPaper),
    STEP("Property_13", Property_13),
    STEP("Dlg_UserAuthenticationSetting", Dlg_UserAuthenticationSetting),
    STEP("Dlg_AccountTrackSetting", Dlg_AccountTrackSetting),
    STEP("Dlg_EmailAddressSetting", Dlg_EmailAddressSetting),
    STEP("Property_10", Property_10),
    STEP("Dlg_PaperSourceTraySetting", Dlg_PaperSourceTraySetting),
    STEP("Dlg_PaperSourceTraySetting", Dlg_PaperSourceTraySetting),
    STEP("Dlg_AcquisitionSetting", Dlg_AcquisitionSetting),
    STEP("Property_11", Property_11),
    STEP("Dlg_CustomPaper", Dlg_CustomPaper),
    // The consumables dialog of the Device Option page.
    STEP("Dlg_Consumables", Dlg_Consumables),
};

#undef STEP
#undef STEP_IF
#undef STEP_THEN

// A row's text copied to a target of `capacity` units, when the row exists and is not empty.
void CopyRowText(const DispStringRow* table, LPCSTR key, LPWSTR dest, DWORD capacity) {
  const DispStringRow* row = FindDispStringRow(table, key);
  // An empty or missing row leaves dest alone, so the built-in pickup text stands. Longer text is
  // cut: with a capacity of 32, at most 31 characters and the terminator are written.
  if (row && row->text[0]) StringCchCopyNW(dest, capacity, row->text, capacity - 1);
}

// N comes from the key array alone. The destination must have at least N rows, and the compiler
// does not check that, so a key list and its label array have to grow together.
template <size_t N>
void CopyRowTexts(const DispStringRow* table, const LPCSTR (&keys)[N], WCHAR (*dest)[DISP_TEXT_CHARS]) {
  for (size_t i = 0; i < N; ++i) CopyRowText(table, keys[i], dest[i], DISP_TEXT_CHARS);
}

// Key i fills perPageViewLabels[i], so reordering the keys moves the texts to other labels.
const LPCSTR kPerPageViewKeys[5] = {"PPList_PrintTypeStart", "PPList_PrintTypeEnd",
                                    "PPView_PrintType", "PPView_TabPosition",
                                    "PPView_PageNumber"};
// Runs parallel to the overlay labels in kBuiltinPickups, from OvlInfo_FormName beside "Overlay
// Name:" at index 0 to OvlInfo_OtherPages beside "OtherPages" at index 8. A change of order here
// has to be made there too.
const LPCSTR kOverlayInfoKeys[9] = {"OvlInfo_FormName",    "OvlInfo_FileName", "OvlInfo_Folder",
                                    "OvlInfo_Paper",       "OvlInfo_Orientation",
                                    "OvlInfo_Color",       "OvlInfo_Resolution",
                                    "OvlInfo_FirstPage",   "OvlInfo_OtherPages"};

// Reads the rows of the table just loaded, not the file. A key the file did not supply therefore
// yields whatever text its row already held.
void RunPickup(Pickup pickup, const DispStringRow* table) {
  DispPickupTexts& t = DispPickups();
  switch (pickup) {
    case Pickup::None:
    // Nothing is left to do here, since LoadDispStringTables switches the variant before the load.
    case Pickup::CopyProtectVariant:
      break;
    case Pickup::Presets:
      CopyRowText(table, "EasySetDefaults", t.presetDefaultName, 32);
      CopyRowText(table, "EasySetUntitled", t.presetUntitledName, 32);
      break;
    case Pickup::PerPage:
      CopyRowTexts(table, kPerPageViewKeys, t.perPageViewLabels);
      break;
    case Pickup::TabPaper:
      CopyRowText(table, "PPView_TabPositionNUM", t.tabPositionLabel, DISP_TEXT_CHARS);
      break;
    case Pickup::CreateForm:
      CopyRowText(table, "Dlg_CreateOvlForm", t.createFormTitle, DISP_TEXT_CHARS);
      break;
    case Pickup::ImportForm:
      CopyRowText(table, "Dlg_ImportOvlForm", t.importFormTitle, DISP_TEXT_CHARS);
      break;
    case Pickup::OverlayInfo:
      CopyRowTexts(table, kOverlayInfoKeys, t.overlayInfoLabels);
      break;
    case Pickup::FontSetting:
      CopyRowText(table, "PrinterFontNotUse", t.printerFontNotUse, DISP_TEXT_CHARS);
      break;
    case Pickup::VersionInfo:
      CopyRowText(table, "Version_Driver", t.versionLabel, DISP_TEXT_CHARS);
      break;
  }
}

// The values are positional and have to follow the field order of DispPickupTexts. The per-page
// view labels and the tab position label have no built-in text and stay empty until a load
// supplies one.
const DispPickupTexts kBuiltinPickups = {
    u"Default", u"Untitled", {}, {}, u"Create New Overlay Form File", u"Import Overlay Form File",
    {u"Overlay Name:", u"File Name:", u"Folder:", u"Paper Size:", u"Orientation:", u"Color:",
     u"Resolution:", u"FirstPage", u"OtherPages"},
    u"<Not use>", u"Version"};

DispPickupTexts g_pickups = kBuiltinPickups;

}  // namespace

DispPickupTexts& DispPickups() { return g_pickups; }
// Copies the whole struct, so every loaded text is dropped at once and none from an earlier data
// file survives.
void ResetDispPickups() { g_pickups = kBuiltinPickups; }

void LoadDispStringTable(DriverDataFile* file, LPCSTR section, DispStringRow* table) {
  if (!file || !section || !table) return;
  // The file drives the walk: each node looks up its key in the table, and a key without a row is
  // passed over. Rows the section does not mention keep their text, which lets several sections
  // fill one table one after another.
  ForEachNodeInPlace(file, section, [&](LPCSTR key, DWORD value) {
    if (DispStringRow* row = FindRow(table, key)) ReadValueText(file, value, row->text, DISP_TEXT_CHARS);
  });
}

BOOL ReadSectionTexts(DriverDataFile* file, LPCSTR section, LPWSTR dest, DWORD stride,
                      DWORD capacity) {
  if (!file || !section || !dest || capacity == 0) return FALSE;
  // Tells an absent section from one without nodes: the first gives FALSE with dest untouched, the
  // second TRUE.
  if (FindDriverDataSection(file, section) == 0) return FALSE;
  DWORD i = 0;
  ForEachNodeInPlace(file, section, [&](LPCSTR, DWORD value) {
    // The stride counts WCHAR units, not bytes: with a stride of 128, the third node goes to dest
    // + 256. The caller provides a place for every node of the section, as no row count is passed.
    ReadValueText(file, value, dest + SIZE_T(i) * stride, capacity);
    // Counts unreadable values too, so the position in dest always equals the node's position in
    // the section.
    ++i;
  });
  return TRUE;
}

BOOL ReadSectionKeyText(DriverDataFile* file, LPCSTR section, LPCSTR key, LPWSTR dest,
                        DWORD capacity) {
  if (!file || !section || !key || !dest || capacity == 0) return FALSE;
  BOOL found = FALSE;
  ForEachNodeInPlace(file, section, [&](LPCSTR nodeKey, DWORD value) {
    // The first node that yields a text wins. If a matching node's value cannot be read, found
    // stays FALSE and a later node with the same key still gets its turn. The walk itself runs on
    // to the end, with found blocking further writes.
    if (!found && lstrcmpiA(nodeKey, key) == 0) found = ReadValueText(file, value, dest, capacity);
  });
  return found;
}

namespace {

// The tables' rows are searched by key and then written, so every page of them would fault
// twice, read and then written (and the second fault makes the processor forget the first
// mapping on every processor the process ran on). Writing one byte of each page first, with a
// write that changes nothing, faults each page in once, ready to be written.
void PrepareTablesForWriting() {
  constexpr SIZE_T kPage = 4096;
  DWORD count = 0;
  const DispStringTableInfo* tables = DispStringTables(&count);
  for (DWORD i = 0; i < count; ++i) {
    auto* begin = reinterpret_cast<unsigned char*>(tables[i].rows);
    auto* end = begin + tables[i].bytes;
    // The first step goes only as far as the next page boundary and later ones cover whole pages.
    // A table that starts 3840 bytes into a page moves 256 bytes first and then 4096 at a time, so
    // each page it covers is touched once, a partly used last one included.
    for (unsigned char* at = begin; at < end; at += kPage - (reinterpret_cast<uintptr_t>(at) % kPage))
      std::atomic_ref<unsigned char>(*at).fetch_or(0, std::memory_order_relaxed);
  }
}

}  // namespace

void LoadDispStringTables(DriverDataFile* file, const FeatureRecord* record) {
  // Without a file or a record no table is touched, so the texts already there remain.
  if (!file || !record) return;
  PrepareTablesForWriting();
  // The order matters where steps share a table. g_Disp_Dlg_SetNupStyle is loaded from
  // Dlg_SetNupStyle and then from Property_2, so for a key with a text in both sections the one
  // from Property_2 remains.
  for (const LoadStep& step : kLoadOrder) {
    // A closed gate skips the pickup as well as the load, so the step leaves no trace.
    if (!GateOpen(step.gate, *record)) continue;
    if (step.pickup == Pickup::CopyProtectVariant) UseCopyProtectEditVariant();
    LoadDispStringTable(file, step.section, step.table);
    // Has to follow the load, because it copies from the rows the load has just filled.
    RunPickup(step.pickup, step.table);
  }
}
