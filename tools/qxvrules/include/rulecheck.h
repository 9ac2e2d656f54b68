// Consistency checks of a model's constraint rules against the control table and the model's
// feature items: keywords that name no item or no option, rules that can never take effect, and
// rows of the control table that contradict each other.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "constraintrules.h"
#include "driverdatafile.h"
#include "featureitems.h"

struct RuleFinding {
  enum Kind { kUnknownKeyword, kUnreachableRule, kTableInconsistency };
  Kind kind;
  LONG rule;  // -1 for table findings
  std::string text;
};

// The control table: row and keyword counts per control type, row shapes, and controls that
// one page gives two kinds.
std::vector<RuleFinding> CheckControlTable(const FeatureControlRow* rows);

// The built items: every radio button's option is an option of its feature's list.
std::vector<RuleFinding> CheckItems(const FeatureItemTable* items);

// The rules against the built item table (with the model's option lists).
std::vector<RuleFinding> CheckRules(const ConstraintRuleTable& rules, FeatureItemTable* items,
                                    const FeatureRecord* record);

// "unknown keyword", "unreachable rule", "table inconsistency".
const char* RuleFindingKindName(RuleFinding::Kind kind);

// The numbers of the message texts a model's device data file holds, per table the rules use:
// conflict questions ("ChgMessageStr"), restriction warnings ("CstMessageStr"), tool tips
// ("ToolChipStr") and hints ("HintStr").
struct MessageNumbers {
  std::vector<bool> conflicts, warnings, tips, hints;
};
// FALSE when the file cannot be opened.
bool LoadMessageNumbers(const std::filesystem::path& deviceFile, MessageNumbers* out);
// Every message the rules' actions name is in its table.
std::vector<RuleFinding> CheckMessages(const ConstraintRuleTable& rules, const MessageNumbers& messages);

// A data file opened by path, closed when it goes.
struct DataFileCloser {
  void operator()(DriverDataFile* f) const { CloseDriverDataFile(f); }
};
using DataFilePtr = std::unique_ptr<DriverDataFile, DataFileCloser>;
DataFilePtr OpenDataFile(const std::filesystem::path& path);

// The feature items of a model's device data file: its feature record, its device options and
// the item table built from the control table.
struct ModelItems {
  FeatureRecord* record = nullptr;
  DeviceOptionTable* options = nullptr;
  FeatureItemTable* items = nullptr;
  ModelItems() = default;
  ModelItems(const ModelItems&) = delete;
  ModelItems& operator=(const ModelItems&) = delete;
  ~ModelItems();
};
// FALSE when the file cannot be opened or the items cannot be built.
bool LoadModelItems(const std::filesystem::path& deviceFile, ModelItems* out);
