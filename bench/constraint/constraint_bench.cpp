// constraint_bench (from any folder; it reads the model and rule files beside itself). One evaluation pass over the shipped model's rules after
// a control change, as a constraint run makes it: bind the feature items to the sheet, set up the
// run's option cache, evaluate every rule's conditions. The same with the rule set doubled and
// quadrupled (copies of each kind's group). Reports the time per pass and, as "per_rule", the
// time per rule; a pass must stay far below what a click may cost and grow linearly with the
// rules. The binding and the cache set-up are measured apart as well.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "benchdir.h"
#include "constraintrules.h"
#include "deviceoptions.h"
#include "featurebinding.h"
#include "featureconstraintitems.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "ruleevaluation.h"
#include "ruleitemindex.h"

namespace {

#define PAGE_BASIC 100
#define CONTROL_PAPER_SIZE 1000

// The shipped model, loaded once from the working folder.
struct Model {
  FeatureRecord* record = nullptr;
  DeviceOptionTable* options = nullptr;
  FeatureItemTable* items = nullptr;
  ConstraintRuleTable rules{};
  DocDMode doc = BuiltinDocDMode();
  DevOption dev = BuiltinDevOption();
  bool ok = false;

  Model() {
    const std::u16string modelPath = QxvWindowsPath(BenchBinDir() + "/QXVDDPRC.QDT");
    const std::u16string rulePath = QxvWindowsPath(BenchBinDir() + "/QXVPSUIP.QDT");
    DriverDataFile* model = OpenDriverDataFileW(modelPath.c_str());
    DriverDataFile* ruleFile = OpenDriverDataFileW(rulePath.c_str());
    if (model && ruleFile) {
      record = LoadFeatureRecord(model);
      DevOption defaults{};
      options = LoadDeviceOptionTable(model, record, &defaults);
      items = BuildFeatureItemTable({FeatureControlTable, record, options, nullptr});
      ok = record && items && LoadConstraintRulesFromFile(ruleFile, &rules) && rules.header.ruleCount > 0;
    }
    if (model) CloseDriverDataFile(model);
    if (ruleFile) CloseDriverDataFile(ruleFile);
  }
  static Model& Get() {
    static Model m;
    return m;
  }
};

// The rules repeated `copies` times, each kind's group kept together (the arrays of conditions,
// tokens and actions are shared with the loaded rules).
struct RuleCopies {
  std::vector<ConstraintRule> rows;
  ConstraintRuleTable table{};
  RuleCopies(const ConstraintRuleTable& rules, int copies) {
    for (LONG kind = RULE_KIND_FORCING; kind <= RULE_KIND_DEPENDENT; ++kind)
      for (int c = 0; c < copies; ++c)
        for (LONG i = 0; i < rules.header.ruleCount; ++i)
          if (rules.rules[i].kind == kind) rows.push_back(rules.rules[i]);
    table.header = rules.header;
    table.header.ruleCount = static_cast<LONG>(rows.size());
    table.rules = rows.data();
  }
};

// One evaluation setting: the rule copies, the binding of the sheet and the index of the rules.
struct Pass {
  RuleCopies copies;
  FeatureBindingContext context = MakeFeatureBindingContext();
  FeatureItemConstraints view;
  RuleItemIndex index;
  bool ok;
  Pass(Model& m, int copyCount)
      : copies(m.rules, copyCount), view(m.items, m.record, &m.doc, nullptr) {
    context.record = m.record;
    context.deviceOptions = m.options;
    context.doc = &m.doc;
    context.devOption = &m.dev;
    context.changedControl = CONTROL_PAPER_SIZE;
    ok = m.ok;
    if (!ok) return;
    BindFeatureItems(m.items, context);
    ok = BuildRuleItemIndex(&index, &copies.table, &view);
  }
  // Every rule's conditions; the number of rules that hold.
  LONG EvaluateAll(OptionLookupCache* cache) const {
    LONG held = 0;
    for (LONG r = 0; r < copies.table.header.ruleCount; ++r) {
      LONG first = -1, truth = 0;
      if (EvaluateRuleConditions(view, copies.table, index, cache, PAGE_BASIC, CONTROL_PAPER_SIZE, r,
                                 copies.table.rules[r].conditionCount, FALSE, &first, &truth) == RULE_EVAL_DONE &&
          truth)
        ++held;
    }
    return held;
  }
  void Report(benchmark::State& state) const {
    const double rules = copies.table.header.ruleCount;
    state.counters["rules"] = rules;
    state.counters["per_rule"] = benchmark::Counter(rules, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
  }
};

bool Ready(benchmark::State& state, const Pass& pass) {
  if (pass.ok) return true;
  state.SkipWithError(("QXVDDPRC.QDT and QXVPSUIP.QDT not readable in " + BenchBinDir()).c_str());
  return false;
}

// The whole pass of a run: binding, the run's option cache, every rule.
void BM_EvaluationPass(benchmark::State& state) {
  Model& m = Model::Get();
  Pass pass(m, static_cast<int>(state.range(0)));
  if (!Ready(state, pass)) return;
  LONG held = 0;
  for (auto _ : state) {
    BindFeatureItems(m.items, pass.context);
    OptionLookupCache cache;
    CreateOptionLookupCache(&cache);
    held += pass.EvaluateAll(&cache);
  }
  benchmark::DoNotOptimize(held);
  pass.Report(state);
}
BENCHMARK(BM_EvaluationPass)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// The rules alone, with a warm cache.
void BM_RulesOnly(benchmark::State& state) {
  Model& m = Model::Get();
  Pass pass(m, static_cast<int>(state.range(0)));
  if (!Ready(state, pass)) return;
  // N copies of the rules against N times one copy: 1 while the evaluation grows linearly.
  if (state.range(0) > 1) state.SetLabel(FloorLabel("BM_RulesOnly/1", 0, double(state.range(0))));
  OptionLookupCache cache;
  CreateOptionLookupCache(&cache);
  LONG held = 0;
  for (auto _ : state) held += pass.EvaluateAll(&cache);
  benchmark::DoNotOptimize(held);
  pass.Report(state);
}
BENCHMARK(BM_RulesOnly)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// The two fixed parts of a pass apart: binding every item, and the run's option cache.
void BM_BindItems(benchmark::State& state) {
  Model& m = Model::Get();
  Pass pass(m, 1);
  if (!Ready(state, pass)) return;
  for (auto _ : state) BindFeatureItems(m.items, pass.context);
  state.counters["items"] = m.items->count;
}
BENCHMARK(BM_BindItems)->Unit(benchmark::kMicrosecond);

void BM_OptionCacheSetUp(benchmark::State& state) {
  for (auto _ : state) {
    OptionLookupCache cache;
    CreateOptionLookupCache(&cache);
    benchmark::DoNotOptimize(cache.slots.data());
  }
}
BENCHMARK(BM_OptionCacheSetUp)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
