// The feature items and the rule index built at attach from the control table, the model and
// the constraint rules; every sheet's constraint runs bind these items to their own blocks.
#pragma once

#include "featureitems.h"
#include "ruleitemindex.h"

// Null (and an empty index) when the model is missing or memory ran out.
FeatureItemTable* GetFeatureItemTable();
const RuleItemIndex* GetRuleItemIndex();

// Builds the item table over the attach-time model and device options (with the device
// library's feature lists when it is bound), selects the binding-edge item for the default
// document, and resolves every rule keyword to its item.
void BuildAttachFeatureItems();
void FreeAttachFeatureItems();
