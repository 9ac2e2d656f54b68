#include "attach.h"

#include <cstring>

#include "attachitems.h"

#include "ddprocbind.h"
#include "devicedata.h"
#include "deviceoptions.h"
#include "dispstrings.h"
#include "docdefaults.h"
#include "featurerecord.h"
#include "libraryparts.h"
#include "mediatypes.h"
#include "messagetables.h"
#include "modelmessages.h"
#include "modules.h"
#include "optiondisplay.h"
#include "perpageslots.h"
#include "uicipher.h"
#include "vxlkbind.h"
#include "watermarklists.h"

namespace {
FeatureRecord* g_record = nullptr;
DeviceOptionTable* g_deviceOptions = nullptr;
MediaTypeLists* g_mediaTypeLists = nullptr;
ConstraintRuleTable g_rules = {};
// The data file's default tab paper, read while the file is open for the start-up defaults.
CHAR g_defaultTabPaperKey[32] = {};
}  // namespace

FeatureRecord* GetFeatureRecord() { return g_record; }
// Weak, so that a test program of another part can stand in its own table.
__attribute__((weak)) const DeviceOptionTable* GetDeviceOptionTable() { return g_deviceOptions; }
MediaTypeLists* GetMediaTypeLists() { return g_mediaTypeLists; }
const ConstraintRuleTable& GetConstraintRules() { return g_rules; }
const BYTE* GetRuleFileHeader() { return reinterpret_cast<const BYTE*>(&g_rules.header); }
DWORD GetConstraintRuleCount() {
  return g_rules.header.ruleCount > 0 ? static_cast<DWORD>(g_rules.header.ruleCount) : 0;
}

void LoadDeviceDataFrom(DriverDataFile* file) {
  if (!file) return;
  if (g_record) FreeDeviceDataTables();  // a second load replaces the first
  g_record = LoadFeatureRecord(file);
  if (!g_record) return;
  ReadDeviceDataVersions(file);
  LoadUiEncryptionSettings(file);
  // The country's default paper comes from the device-capability part of the library; without
  // it the sections' own defaults stand.
  CHAR paperKey[32] = {};
  if (FindDefaultPaperKeyByCountry) FindDefaultPaperKeyByCountry(g_record, file, paperKey, sizeof paperKey);
  LoadDocDModeDefaults(file, g_record, 0, paperKey[0] ? paperKey : nullptr);
  LoadDevOptionDefaults(file, paperKey[0] ? paperKey : nullptr, g_record, &DefaultDevOption());
  ApplyFinishingPositions(g_record);

  // Display strings, option names, built lists and range limits. The display tables only read
  // the record's switches, so they come first; the option names keep their own fixed order.
  LoadDispStringTables(file, g_record);
  LoadOptionNameTables(file, g_record);
  KeepHeaderFooterDeviceRows();
  KeepStampTextRows();
  LoadRangeLimitPairs(file, "BindShift_Front", "PIBInsertPage");
  g_deviceOptions = LoadDeviceOptionTable(file, g_record, &DefaultDevOption());
  LoadVersionInfoTexts(file);

  LoadWeightUnitNames(file, "MediaType_WeightUnit");
  LoadMediaWeightUnitNames(file, "MediaWeight_by_Unit", g_record->MediaWeightList);
  DeferMessageTables(file);
  LoadServiceSettings(file);
  if (SetCompanyNameText) SetCompanyNameText(DeviceValues().companyName);
  if (SetDLManagerFileName) SetDLManagerFileName(DeviceValues().downloadManager);
  if (FeatureSettingIs(file, "Dlg_ColorSetting", "TYPE3")) {
    LoadDestinationList(file, 1);
    LoadDestinationList(file, 2);
    LoadDestinationList(file, 4);
  }
  if (LoadPropertyTabTips) LoadPropertyTabTips(file);
  if (LoadEditFieldRules) LoadEditFieldRules(file);
  if (LoadRangeGlobals) LoadRangeGlobals(file);
  g_mediaTypeLists = BuildMediaTypeLists(file, g_record);
  LoadModelMessageTexts(file);
  g_defaultTabPaperKey[0] = 0;
  ReadSectionDefaultKey(file, "TabPaperPaperSize", g_defaultTabPaperKey, sizeof g_defaultTabPaperKey);
}

// After the data file is closed: the country's default paper over the document defaults.
static void ApplyDefaultsAfterLoad() {
  if (g_record && ApplyCountryDefaultPaper) ApplyCountryDefaultPaper();
  if (g_record && InitFontAndTabPaperDefaults) InitFontAndTabPaperDefaults(g_defaultTabPaperKey);
  if (SetPageNumberSampleTotal) {
    // The total-pages sample of the page-number dialog's preview.
    if (const DispStringRow* row = FindDispStringRow(g_Disp_Dlg_PageNumStartNum, "DPE_PN_Preview"))
      SetPageNumberSampleTotal(row->text);
  }
}

void LoadDeviceDataTables(HINSTANCE instance) {
  WCHAR path[260] = {};
  if (!BuildCompanionPath(instance, u"QXVDDPRC.QDT", path, 260)) return;
  DriverDataFile* file = OpenDriverDataFileW(path);
  if (!file) return;
  LoadDeviceDataFrom(file);
  if (LoadSprinstErrorMessages) LoadSprinstErrorMessages(file);
  CloseDriverDataFile(file);
  ApplyDefaultsAfterLoad();
}

void FreeDeviceDataTables() {
  FreeFeatureRecord(g_record);
  g_record = nullptr;
  FreeDeviceOptionTable(g_deviceOptions);
  g_deviceOptions = nullptr;
  FreeMediaTypeLists(g_mediaTypeLists);
  g_mediaTypeLists = nullptr;
  FreeModelMessageTexts();
  DefaultDocDMode() = BuiltinDocDMode();
  DefaultDevOption() = BuiltinDevOption();
  ResetDispStringTables();
  ResetDispPickups();
  ResetOptionDisplayTables();
  KeepHeaderFooterDeviceRows();
  KeepStampTextRows();
  ResetWatermarkLists();
  ResetDeviceDataValues();
}

// The rules of QXVPSUIP.QDT beside the library; a missing or damaged file leaves the empty set.
static void LoadConstraintRuleSet(HINSTANCE instance) {
  InitConstraintRuleSet(&g_rules);
  LoadConstraintRules(instance, &g_rules);
}

void ProcessAttach(HINSTANCE instance) {
  SetOwnModuleInst(instance);
  LoadResourceCompanions();
  InitVxlkLock();
  BindVxlkLibrary();
  AllocateMessageTables();
  if (AllocateHintMessageBlocks) AllocateHintMessageBlocks();
  LoadDeviceDataTables(instance);
  LoadConstraintRuleSet(instance);
  BindDDProcLibrary(instance);
  if (g_record) AllocPerPageEditSlots(static_cast<DWORD>(g_record->PPS_LVEditLines), GetConstraintRuleCount());
  BuildAttachFeatureItems();
  ReadDriverVersion(instance);
  ReadCommandVersion(instance);
  ReadConstraintVersion(GetRuleFileHeader());
}

void ProcessDetach() {
  FreeMessageTables();
  if (FreeSprinstErrorMessages) FreeSprinstErrorMessages();
  if (FreeHintMessageBlocks) FreeHintMessageBlocks();
  if (DestroyInfoIconTooltips) DestroyInfoIconTooltips();
  if (FreeEditFieldRules) FreeEditFieldRules();
  FreePerPageEditSlots();
  UnbindVxlkLibrary();
  DeleteVxlkLock();
  FreeImgResModule();
  FreeAttachFeatureItems();
  ClearConstraintRules(&g_rules);
  FreeDeviceDataTables();
  UnbindDDProcLibrary();
}
