// Damaged copies of the shipped rule file, drawn from a fixed seed: the rule loader ends on every
// one within a time bound, either refusing it (and leaving the empty rule set) or loading rules
// whose own counts add up to the header's totals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "constraintrules.h"
#include "driverdatafile.h"
#include "mutator.h"

namespace {

std::u16string WriteImage(const std::string& name, const std::vector<uint8_t>& image) {
  const char* root = std::getenv("QXV_ROOT");
  std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(image.data()), image.size());
  return std::u16string(path.begin(), path.end());
}

}  // namespace

TEST(RuleFileMutations, EveryDamagedCopyEndsInTimeAndLoadsWholeOrNotAtAll) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  std::ifstream in(std::string(bin ? bin : ".") + "/QXVPSUIP.QDT", std::ios::binary);
  const std::vector<uint8_t> shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(shipped.size(), 240u);
  std::mt19937 rng(1215);
  int loaded = 0, refused = 0;
  for (int i = 0; i < 400; ++i) {
    std::string what = "mutation " + std::to_string(i) + ": ";
    // The header's counts and offsets steer the loader: most edits go there.
    const std::vector<uint8_t> image = mutation::Mutate(shipped, rng, 240, &what);
    mutation::WithinTime(std::chrono::seconds(20), what, [&] {
      const std::u16string path = WriteImage("mutated_rules.qdt", image);
      DriverDataFile* file = OpenDriverDataFileW(path.c_str());
      ASSERT_NE(file, nullptr) << what;
      ConstraintRuleTable table{};
      if (LoadConstraintRulesFromFile(file, &table)) {
        ++loaded;
        LONG conditions = 0, tokens = 0, actions = 0;
        for (LONG r = 0; r < table.header.ruleCount; ++r) {
          const ConstraintRule& rule = table.rules[r];
          ASSERT_GE(rule.conditionCount, 0) << what;
          ASSERT_GE(rule.tokenCount, 0) << what;
          conditions += rule.conditionCount;
          tokens += rule.tokenCount;
          actions += rule.actionCount;
        }
        EXPECT_EQ(conditions, table.header.conditionCount) << what;
        EXPECT_EQ(tokens, table.header.tokenCount) << what;
        EXPECT_EQ(actions, table.header.actionCount) << what;
      } else {
        ++refused;
        EXPECT_EQ(table.header.ruleCount, 0) << what;  // the empty rule set
      }
      ClearConstraintRules(&table);
      CloseDriverDataFile(file);
    });
  }
  // The seed gives both outcomes; a mutator that damaged nothing would show only loads.
  EXPECT_GT(refused, 0);
  EXPECT_GT(loaded, 0);
}
