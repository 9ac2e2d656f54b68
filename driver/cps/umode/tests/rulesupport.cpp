/*
 * Drives single group rules and whole calls against the shipped state and records the keys they
 * choose. RuleCall::Keys dispatches one group while a KeyRecording is alive, and the callbacks it
 * registers append to that recording through one static pointer. The other helpers change global
 * state reached through Render() for a limited time: ShippedState attaches it, while
 * DocumentCallTest and StartTemplateSwap replace one pointer in it and put the old one back. These
 * must therefore be undone in reverse order.
 */
#include "rulesupport.h"

#include <cstring>

#include "rndmodule.h"
#include "testsupport.h"
#include "winmodule.h"

namespace jobcmdtest {

namespace {

// Returns a reference to the pointer, so callers can both read and assign it.
KeyRecording*& Current() {
  static KeyRecording* current = nullptr;
  return current;
}

void RecordKey(const JobCommandRow*, LPCSTR key, void* context, void*) {
  KeyRecording* r = Current();
  if (!r) return;
  r->keys.push_back(key);
  r->contexts.push_back(context);
  if (!r->lines.empty()) {
    std::string& line = r->lines.back();
    // The first key replaces the placeholder: "Collate: -" becomes "Collate: CollateON", and later
    // keys are just appended. With no group visited yet, lines is empty and this step is skipped.
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, " -") == 0) line.resize(line.size() - 2);
    line += " " + std::string(key);
  }
}

void RecordVisit(LPCSTR group, void*) {
  if (Current()) Current()->lines.push_back(std::string(group) + ": -");
}

}  // namespace

// One recording may be alive at a time: a second would take over the callbacks, and its end would
// switch recording off for both.
KeyRecording::KeyRecording() {
  Current() = this;
  SetExpandRecorder(RecordKey, nullptr);
  SetGroupVisitRecorder(RecordVisit, nullptr);
}

KeyRecording::~KeyRecording() {
  SetExpandRecorder(nullptr, nullptr);
  SetGroupVisitRecorder(nullptr, nullptr);
  Current() = nullptr;
}

ShippedState::ShippedState() { RenderAttach(GetModuleHandleW(nullptr)); }
ShippedState::~ShippedState() { RenderDetach(); }

// Each list gets one extra zeroed row as its end mark, so options with 4 and 2 values give 3
// option rows and lists of 5 and 3. The lists are sized before their addresses are stored in the
// rows; resizing one later would leave a row pointing at freed memory.
OptionTable::OptionTable(const std::vector<std::pair<std::string, std::vector<std::string>>>& options) {
  values_.resize(options.size());
  rows_.resize(options.size() + 1);
  for (size_t i = 0; i < options.size(); ++i) {
    values_[i].resize(options[i].second.size() + 1);
    for (size_t v = 0; v < options[i].second.size(); ++v) {
      OptionRowS144& row = values_[i][v];
      std::memset(&row, 0, sizeof(row));
      std::strncpy(row.head.key, options[i].second[v].c_str(), 31);
      row.head.value = (LONG)v;
    }
    std::memset(&values_[i].back(), 0, sizeof(OptionRowS144));
    DeviceOptionRow& r = rows_[i];
    std::memset(&r, 0, sizeof(r));
    r.rowSize = sizeof(DeviceOptionRow);
    std::strncpy(r.key, options[i].first.c_str(), 31);
    r.index = (LONG)i;
    r.values = values_[i].data();
  }
  std::memset(&rows_.back(), 0, sizeof(DeviceOptionRow));
}

OptionTable::~OptionTable() = default;

bool OptionTable::Select(DevOption* block, const std::string& option, const std::string& value) const {
  for (size_t i = 0; i + 1 < rows_.size(); ++i) {
    if (option != rows_[i].key) continue;
    for (size_t v = 0; values_[i][v].head.key[0]; ++v)
      if (value == values_[i][v].head.key) {
        block->nDeviceOptionValue[i] = (LONG)v;
        // The count only grows: selecting the option at index 1 in a block with count 0 makes it
        // 2, and a larger count stays.
        if (block->nDeviceOptionCount < (LONG)i + 1) block->nDeviceOptionCount = (LONG)i + 1;
        return true;
      }
  }
  return false;
}

// The call points at this object's own members, so a copied RuleCall would still work on the
// original's block and switches.
RuleCall::RuleCall() : doc(DefaultDocDMode()) {
  std::memset(&sw, 0, sizeof(sw));
  if (Render().record) sw = *Render().record;
  publicDM.dmSize = sizeof(DEVMODEW);
  call.doc = &doc;
  call.pdev = &pdev;
  call.record = &sw;
  call.options = Render().deviceOptions;
  call.publicDM = &publicDM;
}

std::vector<std::string> RuleCall::Keys(const char* group) {
  // Looked up on each call, so a colour mode set by the case after construction takes effect.
  if (!keepPairs) call.colorPairs = FindColorModePairs(Render().colorSettings, ColorModeName(doc.nColorMatch));
  JobCommandGroup bare{};
  std::strncpy(bare.name, group, sizeof(bare.name) - 1);
  const JobCommandGroup* shipped = FindJobCommandGroup(Render().templates.start, group);
  KeyRecording recording;
  DispatchJobCommandGroup(call, shipped ? *shipped : bare, 0);
  return recording.keys;
}

ShippedState* ShippedModelTest::state_ = nullptr;
void ShippedModelTest::SetUpTestSuite() { state_ = new ShippedState(); }
void ShippedModelTest::TearDownTestSuite() {
  delete state_;
  state_ = nullptr;
}

// Must be paired with EndCall: a second BeginCall would save the address of the copy and lose the
// shipped record.
void DocumentCallTest::BeginCall(HANDLE printer) {
  ASSERT_NE(Render().record, nullptr);
  model = *Render().record;
  saved = Render().record;
  Render().record = &model;
  doc = DefaultDocDMode();
  publicDM = DEVMODEW{};
  publicDM.dmSize = sizeof(DEVMODEW);
  std::memset(pdev, 0, sizeof pdev);
  devobj = DEVOBJ{};
  devobj.dwSize = sizeof devobj;
  devobj.pdevOEM = pdev;
  devobj.hPrinter = printer;
  devobj.pPublicDM = &publicDM;
  devobj.pOEMDM = &doc;
}

void DocumentCallTest::EndCall() {
  // With nothing saved, as after a failed BeginCall or a repeated EndCall, the attached record
  // stays as it is.
  if (saved) Render().record = saved;
  saved = nullptr;
}

StartTemplateSwap::StartTemplateSwap(const std::string& fixture, const std::string& source) {
  std::u16string path = WriteFixture(fixture, Compile(source));
  DriverDataFile* file = OpenDriverDataFileW(path.c_str());
  EXPECT_NE(file, nullptr);
  table_ = LoadJobCommandSection(file, "PJL_StartCommand", JOBCMD_START_TEXT_CHARS, nullptr);
  CloseDriverDataFile(file);
  saved_ = Render().templates.start;
  Render().templates.start = table_;
}

StartTemplateSwap::~StartTemplateSwap() {
  // Put back before the free, so the global pointer never refers to a freed table.
  Render().templates.start = saved_;
  FreeJobCommandTable(table_);
}

void RunRuleCases(const std::vector<RuleCase>& cases) {
  int i = 0;
  for (const RuleCase& c : cases) {
    // A fresh call for each case keeps one case's changes out of the next.
    RuleCall rc;
    if (c.set) c.set(rc);
    EXPECT_EQ(Joined(rc.Keys(c.group)), c.keys) << c.group << " case " << i;
    ++i;
  }
}

std::string Joined(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) out += (out.empty() ? "" : " ") + k;
  return out;
}

}  // namespace jobcmdtest
