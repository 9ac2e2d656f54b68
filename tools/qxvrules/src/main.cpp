// qxvrules: checks a model's constraint rules.
//   qxvrules check [RULES.QDT] [--model DEVICE.QDT]
// loads the rule file (default: QXVPSUIP.QDT beside this program), builds the feature items of
// the model's device data file (default: QXVDDPRC.QDT beside the rule file) from the control
// table, and reports unknown keywords, unreachable rules and inconsistencies of the control
// table, and messages of the rules that the model's message tables lack. Exit status 0 when clean, 1 with findings, 2 when a file cannot be used.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "constraintrules.h"
#include "rulecheck.h"
#include "wstr.h"

namespace {

const char kUsage[] = "usage: qxvrules check [RULES.QDT] [--model DEVICE.QDT]\n";

const char* const kKindNames[] = {"forcing", "restriction", "hint", "dependent"};

std::filesystem::path ProgramFolder() {
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::filesystem::current_path();
  return std::filesystem::path(std::string(buf.data(), static_cast<size_t>(n))).parent_path();
}

std::string RuleName(const ConstraintRuleTable& rules, LONG i) {
  if (i < 0 || i >= rules.header.ruleCount) return "control table";
  const ConstraintRule& r = rules.rules[i];
  const LONG kind = r.kind - RULE_KIND_FORCING;
  std::string name = "rule " + std::to_string(i) + " (";
  name += kind >= 0 && kind < 4 ? kKindNames[kind] : std::to_string(r.kind).c_str();
  const std::string target = Utf16ToUtf8(r.first.feature);
  if (!target.empty()) name += " " + target;
  return name + ")";
}

int Check(const std::filesystem::path& rulePath, const std::filesystem::path& modelPath) {
  DataFilePtr ruleFile = OpenDataFile(rulePath);
  if (!ruleFile) {
    fprintf(stderr, "qxvrules: cannot open %s\n", rulePath.c_str());
    return 2;
  }
  ConstraintRuleTable rules{};
  if (!LoadConstraintRulesFromFile(ruleFile.get(), &rules)) {
    fprintf(stderr, "qxvrules: %s was refused: a count, offset or token does not fit the file\n", rulePath.c_str());
    ClearConstraintRules(&rules);
    return 2;
  }
  ModelItems model;
  if (!LoadModelItems(modelPath, &model)) {
    fprintf(stderr, "qxvrules: the feature items of %s cannot be built\n", modelPath.c_str());
    ClearConstraintRules(&rules);
    return 2;
  }

  std::vector<RuleFinding> findings = CheckControlTable(FeatureControlTable);
  const std::vector<RuleFinding> itemFindings = CheckItems(model.items);
  findings.insert(findings.end(), itemFindings.begin(), itemFindings.end());
  const std::vector<RuleFinding> ruleFindings = CheckRules(rules, model.items, model.record);
  findings.insert(findings.end(), ruleFindings.begin(), ruleFindings.end());
  MessageNumbers messages;
  if (LoadMessageNumbers(modelPath, &messages)) {
    const std::vector<RuleFinding> messageFindings = CheckMessages(rules, messages);
    findings.insert(findings.end(), messageFindings.begin(), messageFindings.end());
  }
  for (const RuleFinding& f : findings)
    printf("%s: %s: %s: %s\n", rulePath.filename().c_str(), RuleName(rules, f.rule).c_str(),
           RuleFindingKindName(f.kind), f.text.c_str());
  printf("%s: %ld rules, %ld feature items, %d control rows: %s\n", rulePath.filename().c_str(),
         static_cast<long>(rules.header.ruleCount), static_cast<long>(model.items->count), FEATURE_CONTROL_ROWS,
         findings.empty() ? "clean" : (std::to_string(findings.size()) + " findings").c_str());

  ClearConstraintRules(&rules);
  return findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || strcmp(argv[1], "check") != 0) {
    fputs(kUsage, stderr);
    return 2;
  }
  std::filesystem::path rulePath, modelPath;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--model") == 0 && i + 1 < argc) {
      modelPath = argv[++i];
    } else if (argv[i][0] != '-' && rulePath.empty()) {
      rulePath = argv[i];
    } else {
      fputs(kUsage, stderr);
      return 2;
    }
  }
  if (rulePath.empty()) rulePath = ProgramFolder() / "QXVPSUIP.QDT";
  if (modelPath.empty()) modelPath = rulePath.parent_path() / "QXVDDPRC.QDT";
  return Check(rulePath, modelPath);
}
