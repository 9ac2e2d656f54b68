#include "attach.h"

#include <cstring>

#include "ddprocbind.h"
#include "dispstrings.h"
#include "docdefaults.h"
#include "featurerecord.h"
#include "messagetables.h"
#include "modules.h"
#include "perpageslots.h"
#include "vxlkbind.h"

namespace {
FeatureRecord* g_record = nullptr;
BYTE g_ruleHeader[RULE_FILE_HEADER_BYTES] = {};
DWORD g_ruleCount = 0;
}  // namespace

FeatureRecord* GetFeatureRecord() { return g_record; }
const BYTE* GetRuleFileHeader() { return g_ruleHeader; }
DWORD GetConstraintRuleCount() { return g_ruleCount; }

void LoadDeviceDataTables(HINSTANCE instance) {
  WCHAR path[260] = {};
  if (!BuildCompanionPath(instance, u"QXVDDPRC.QDT", path, 260)) return;
  DriverDataFile* file = OpenDriverDataFileW(path);
  if (!file) return;
  g_record = LoadFeatureRecord(file);
  if (g_record) {
    LoadDispStringTables(file, g_record);
    LoadAllMessageTables(file);
    LoadDocDModeDefaults(file, g_record, 0, nullptr);
  }
  CloseDriverDataFile(file);
}

// The constraint rules are read by the constraint engine's loader; until it is part of the
// library the rule set is empty and the header stays zero.
static void LoadConstraintRuleSet() {
  std::memset(g_ruleHeader, 0, sizeof g_ruleHeader);
  g_ruleCount = 0;
}

void ProcessAttach(HINSTANCE instance) {
  SetOwnModuleInst(instance);
  LoadResourceCompanions();
  InitVxlkLock();
  BindVxlkLibrary();
  AllocateMessageTables();
  LoadDeviceDataTables(instance);
  LoadConstraintRuleSet();
  BindDDProcLibrary(instance);
  if (g_record) AllocPerPageEditSlots(static_cast<DWORD>(g_record->PPS_LVEditLines), g_ruleCount);
}

void ProcessDetach() {
  FreeMessageTables();
  FreePerPageEditSlots();
  UnbindVxlkLibrary();
  DeleteVxlkLock();
  FreeImgResModule();
  FreeFeatureRecord(g_record);
  g_record = nullptr;
  UnbindDDProcLibrary();
}
