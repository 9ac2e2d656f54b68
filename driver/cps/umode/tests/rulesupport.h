// Support of the group-rule tests: the shipped model and templates loaded as the library loads
// them, a call over a copy of the default private block and the model's switches, and the keys a
// group's rule chooses, read through the recording seam of ExpandJobCommand.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grouprules.h"
#include "jobcommands.h"
#include "templateexpand.h"

namespace jobcmdtest {

// The recorded keys of the groups a walk visits, as "GROUP: KEY KEY" or "GROUP: -".
struct KeyRecording {
  KeyRecording();
  ~KeyRecording();
  std::vector<std::string> keys;   // of the current recording, in order
  std::vector<std::string> lines;  // one per group visited
  std::vector<void*> contexts;     // the formatter context of each key
};

// The state attach reads, from the files beside the test program.
struct ShippedState {
  ShippedState();
  ~ShippedState();
};

// A hand-written device-option table: each option with its values, in place order.
class OptionTable {
 public:
  OptionTable(const std::vector<std::pair<std::string, std::vector<std::string>>>& options);
  ~OptionTable();
  const DeviceOptionTable* Get() const { return rows_.data(); }
  // Selects value of option in the block; false when the table lacks either.
  bool Select(DevOption* block, const std::string& option, const std::string& value) const;

 private:
  std::vector<DeviceOptionRow> rows_;
  std::vector<std::vector<OptionRowS144>> values_;
};

// One call of a group rule: the default private block, the model's switches (a copy the case may
// change), the public DEVMODE and the colour pairs of the block's colour mode.
struct RuleCall {
  RuleCall();
  DocDMode doc;
  FeatureRecord sw;
  DEVMODEW publicDM{};
  OemPdev pdev{};
  JobCommandCall call;
  // Chooses the keys of a group (over the shipped rows when the templates have it); the call's
  // colour pairs follow doc.nColorMatch unless `keepPairs` is set.
  std::vector<std::string> Keys(const char* group);
  bool keepPairs = false;
};

std::string Joined(const std::vector<std::string>& keys);

// A suite over the shipped state, attached once for the suite.
class ShippedModelTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 private:
  static ShippedState* state_;
};

// A suite whose cases call the generator as the rendering plug-in does: a copy of the shipped
// model's switches in place of the attached one (a case may change it), the default private
// block, a public DEVMODE and a zeroed device state, linked into `devobj`.
class DocumentCallTest : public ShippedModelTest {
 protected:
  // Puts the model copy in place and links the call; `printer` may be null.
  void BeginCall(HANDLE printer = nullptr);
  // Puts the attached model back.
  void EndCall();

  FeatureRecord model{};
  FeatureRecord* saved = nullptr;
  DocDMode doc{};
  DEVMODEW publicDM{};
  alignas(OemPdev) BYTE pdev[OEMPDEV_SIZE] = {};
  DEVOBJ devobj{};
};

// The start-command section of a compiled template source in place of the shipped one, for the
// swap's lifetime; `fixture` names the data file written.
class StartTemplateSwap {
 public:
  StartTemplateSwap(const std::string& fixture, const std::string& source);
  ~StartTemplateSwap();
  StartTemplateSwap(const StartTemplateSwap&) = delete;
  StartTemplateSwap& operator=(const StartTemplateSwap&) = delete;

 private:
  JobCommandTable* table_ = nullptr;
  JobCommandTable* saved_ = nullptr;
};

// One case of a group rule: the group, what the case changes, the keys expected (space-separated).
struct RuleCase {
  const char* group;
  std::function<void(RuleCall&)> set;
  const char* keys;
};
void RunRuleCases(const std::vector<RuleCase>& cases);

}  // namespace jobcmdtest
