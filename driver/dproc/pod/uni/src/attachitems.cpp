/*
 * Builds the process's feature item table and the rule index over it, and frees both again. The
 * build takes the feature record, device options, default document settings, constraint rules and
 * a list function of the bound DDProc library, so these have to be in place before it runs.
 */
#include "attachitems.h"

#include "attach.h"
#include "ddprocbind.h"
#include "featurebinding.h"
#include "featureconstraintitems.h"
#include "privatedevmode.h"

namespace {
FeatureItemTable* g_items = nullptr;
RuleItemIndex g_index;
bool g_indexBuilt = false;
}  // namespace

FeatureItemTable* GetFeatureItemTable() { return g_items; }
const RuleItemIndex* GetRuleItemIndex() { return g_indexBuilt ? &g_index : nullptr; }

void BuildAttachFeatureItems() {
  const FeatureRecord* record = GetFeatureRecord();
  // A second call keeps the existing table; new device data shows up only after
  // FreeAttachFeatureItems.
  if (!record || g_items) return;
  FeatureItemSources sources{};
  sources.controls = FeatureControlTable;
  sources.record = record;
  sources.deviceOptions = GetDeviceOptionTable();
  sources.deviceFeatureList = reinterpret_cast<DeviceFeatureListFn>(DDProc().DDProc_FeatureNameItemTable);
  g_items = BuildFeatureItemTable(sources);
  if (!g_items) return;

  FeatureBindingContext context = MakeFeatureBindingContext();
  context.record = record;
  context.deviceOptions = sources.deviceOptions;
  context.doc = &DefaultDocDMode();
  SelectBindingEdgeItem(g_items, context);

  FeatureItemConstraints items(g_items, record, nullptr, nullptr);
  g_indexBuilt = BuildRuleItemIndex(&g_index, &GetConstraintRules(), &items) != FALSE;
}

void FreeAttachFeatureItems() {
  // The index was built over the items, so it goes first.
  if (g_indexBuilt) FreeRuleItemIndex(&g_index);
  g_indexBuilt = false;
  FreeFeatureItemTable(g_items);
  g_items = nullptr;
}
