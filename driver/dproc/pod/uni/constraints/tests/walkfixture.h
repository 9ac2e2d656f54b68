// Fixtures of the constraint-walk tests: feature items bound to a real private block, a rule
// set built in memory and indexed by the engine, a sheet, the message tables and a test page
// made from the companion's template, whose procedure behaves as a page does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "constraintrules.h"
#include "doconstraints.h"
#include "featurerecord.h"
#include "ruleitemindex.h"
#include "walkhost.h"
#include "walkicons.h"

#define TEST_PAGE_ID 100
#define TEST_PAGE_TEMPLATE 3990
#define TEST_PERPAGE_TEMPLATE 3991

struct TestOption {
  const char* key;
  LONG value;
};

// One feature item of the fixture: its control, feature and option, its field in the
// private block (or in the device options when printerSide) and its option list.
struct TestItem {
  LONG control = 0;
  LONG type = ITEM_TYPE_COMBO;
  std::u16string feature;
  std::u16string option;
  LONG offset = -1;  // field offset; -1 unbound
  LONG width = 4;
  std::vector<TestOption> options;
  LONG icon = 0;
  std::vector<LONG> partners;
  bool printerSide = false;
  bool recheck = false;
  std::vector<LONG> pages = {TEST_PAGE_ID};
};

class TestItems : public WalkItems {
 public:
  TestItems() = default;
  LONG Add(const TestItem& item);
  // Points the items at a block pair for the next run.
  void Attach(DocDMode* doc, DevOption* dev) {
    doc_ = doc;
    dev_ = dev;
  }
  std::vector<OptionRowS144>& ListOf(LONG item) { return lists_[item]; }
  // The field of an item in the attached blocks, outside a run (null when unbound).
  void* FieldOf(LONG item) const;
  const TestItem& Def(LONG item) const { return rows_[item].def; }

  // ConstraintItems
  LONG ItemCount() const override { return static_cast<LONG>(rows_.size()); }
  LPCWSTR ItemFeature(LONG i) const override { return rows_[i].def.feature.c_str(); }
  LPCWSTR ItemOption(LONG i) const override { return rows_[i].def.option.c_str(); }
  BOOL IsPrinterSideItem(LONG i) const override { return rows_[i].def.printerSide; }
  void MarkForRecheck(LONG i) override { rows_[i].def.recheck = true; }
  LONG BindingEdgeItem() const override { return -1; }
  LONG NumberingType() const override { return 0; }
  void SetItemControls(LONG i, LONG control, LONG icon) override {
    rows_[i].def.control = control;
    rows_[i].def.icon = icon;
  }
  LONG ControlId(LONG i) const override { return rows_[i].def.control; }
  BOOL IsOnPage(LONG i, LONG page) const override;
  LONG ControlType(LONG i) const override { return rows_[i].def.type; }
  const void* OptionList(LONG i, DWORD* rowSize) const override;
  LONG OptionCode(LONG i, LONG number) const override;
  BOOL ReadCurrentValue(LONG i, LONG* value) const override;
  LONG SelectedPaperClass(LPCWSTR, BOOL* custom) const override;
  BOOL SelectedListPaperSize(LPCWSTR, LONG*, LONG*) const override { return FALSE; }
  BOOL IsFixedSettingKey(LPCWSTR feature) const override;
  BOOL EntryPaperNameSwitch() const override { return FALSE; }
  BOOL TrayMediaFlag() const override { return FALSE; }
  BOOL TrayDiffersFromMediaDialog() const override { return FALSE; }
  BOOL PerPageProfileValue(LPCWSTR, LONG*) const override { return FALSE; }
  DWORD MediaSourceMask(LPCWSTR, LONG, LONG, LONG, BOOL* withoutPaper) const override {
    if (withoutPaper) *withoutPaper = TRUE;
    return 0;
  }

  // WalkItems
  const LONG* PartnerControls(LONG i) const override { return rows_[i].partners; }
  const LONG* PageIds(LONG i) const override { return rows_[i].pages; }
  LONG InfoIconControl(LONG i) const override { return rows_[i].def.icon; }
  BOOL IsDeviceOptionItem(LONG) const override { return FALSE; }
  BOOL RecheckMark(LONG i) const override { return rows_[i].def.recheck; }
  void* BoundField(LONG i) const override { return rows_[i].field; }
  LONG WidthCode(LONG i) const override { return rows_[i].width; }
  void BindField(LONG i, void* field, LONG width) override {
    rows_[i].field = field;
    rows_[i].width = width;
  }
  LONG PendingValue(LONG i) const override { return rows_[i].pending; }
  void SetPendingValue(LONG i, LONG value) override { rows_[i].pending = value; }
  BOOL LockFlag(LONG i) const override { return rows_[i].lock; }
  void SetLockFlag(LONG i, BOOL locked) override { rows_[i].lock = locked; }
  void BindToSheet(HWND dialog, UINT changedControl, LONG deviceOptionCode) override;
  LONG DeviceOptionItem(LONG) const override { return -1; }

  const FixSettingList* fixed = nullptr;  // the run's fixed settings, for IsFixedSettingKey

 private:
  struct Row {
    TestItem def;
    LONG partners[ITEM_MAX_PARTNERS + 1] = {};
    LONG pages[ITEM_MAX_PAGES + 1] = {};
    void* field = nullptr;
    LONG width = 0;
    LONG pending = ITEM_NO_PENDING;
    BOOL lock = FALSE;
  };
  std::vector<Row> rows_;
  std::vector<std::vector<OptionRowS144>> lists_;
  DocDMode* doc_ = nullptr;
  DevOption* dev_ = nullptr;
};

// A rule set built in memory, then indexed against the items by the engine's own builder.
struct TestCondition {
  const char16_t* feature;
  const char16_t* option;
  LONG op;
};
struct TestRule {
  LONG kind;
  const char16_t* firstFeature;
  const char16_t* firstOption;
  const char16_t* secondFeature;
  const char16_t* secondOption;
  std::vector<TestCondition> conditions;
  std::vector<LONG> tokens;  // empty: the conditions joined by "and"
  std::vector<RuleAction> actions;
};
class TestRules {
 public:
  ~TestRules();
  void Build(const std::vector<TestRule>& rules, ConstraintItems* items);
  ConstraintRuleTable table{};
  RuleItemIndex index{};
};

class TestSheet : public WalkSheet {
 public:
  TestSheet();
  LONG kind = SHEET_KIND_DOCUMENT;
  LONG kindValue = 0;
  DocDMode doc;
  DevOption dev;
  RunEnvironment env;
  FixSettingList fixed{};
  bool hasFixed = false;
  PerPageEntryList* perPage[10] = {};
  BOOL recheckRequested = FALSE;
  int editChanges = 0;
  int pushes = 0;
  LONG screenState = 0;
  LONG slotStates[5][2] = {};
  BOOL serverFormWritable = TRUE;
  BOOL profileConflict = FALSE;
  BOOL mediaDialogOpen = FALSE;
  std::vector<std::pair<LONG, SheetPaperSize>> papers;  // "PaperSize" and "OutPaperSize" codes

  LONG Kind() const override { return kind; }
  LONG KindValue() const override { return kindValue; }
  DocDMode* Doc() override { return &doc; }
  DevOption* Dev() override { return &dev; }
  RunEnvironment Environment() override { return env; }
  const FixSettingList* FixedSettings() override { return hasFixed ? &fixed : nullptr; }
  PerPageEntryList* PerPageList(LONG n) override { return n >= 1 && n <= 10 ? perPage[n - 1] : nullptr; }
  BOOL PerPageRecheckRequested() override { return recheckRequested; }
  void MarkEditValueChanged() override { ++editChanges; }
  BOOL PaperListsBuilt() override { return !papers.empty(); }
  BOOL FindSheetPaper(LPCWSTR feature, LONG code, SheetPaperSize* size) override;
  LONG DownloadedScreenState() override { return screenState; }
  LONG ScreenSlotState(LONG slot, LONG which) override { return slotStates[slot][which]; }
  BOOL ServerFormFolderWritable() override { return serverFormWritable; }
  BOOL CoreOptItem419NotOne() override { return FALSE; }
  BOOL DefaultMediaTypeDialogOpen() override { return mediaDialogOpen; }
  BOOL PaperProfileConflictsWithOutputPaper() override { return profileConflict; }
  LONG EffectiveBindingEdge() override { return doc.nBinding == 14 ? 15 : doc.nBinding; }
  void* PageContext() override { return this; }
  void PushPaperSettingsToCommonUi(HWND) override { ++pushes; }
  // The sheet's entry-paper list (index, media weight) and its paper-profile selection.
  std::vector<std::pair<LONG, SHORT>> entryPapers;
  bool hasProfile = false;
  PerPageProfileFields profile;
  BOOL FindEntryPaper(LONG index, SHORT* weight) override {
    for (const auto& e : entryPapers)
      if (e.first == index) {
        if (weight) *weight = e.second;
        return TRUE;
      }
    return FALSE;
  }
  BOOL CurrentPaperProfile(PerPageProfileFields* fields) override {
    if (!hasProfile) return FALSE;
    if (fields) *fields = profile;
    return TRUE;
  }
};

// Icons and hints as the walk leaves them.
class TestIcons : public WalkIcons {
 public:
  std::vector<std::pair<LONG, BOOL>> shown;  // icon control, shown (last state wins)
  std::vector<std::pair<LONG, LONG>> hints;  // page, message number
  int resets = 0;
  int tipClears = 0;
  BOOL IconShown(LONG control) const;
  void ResetInfoIconFlags(HWND) override { ++resets; }
  void SetInfoIconShown(LONG control, BOOL on) override { shown.push_back({control, on}); }
  void ResetHintLists() override { hints.clear(); }
  void AddHintMessages(LONG page, const LONG* numbers, LONG count) override;
  void ClearDropListTipTexts() override { ++tipClears; }
  void UpdateInfoIcons(HWND, HWND, UINT, BOOL) override {}
};

class TestHost : public WalkHost {
 public:
  TestSheet* sheet = nullptr;
  WalkItems* items = nullptr;
  TestRules* rules = nullptr;
  FeatureRecord* record = nullptr;
  HWND dialog = nullptr;  // the only dialog with a sheet; null: every dialog
  WalkSheet* SheetOfDialog(HWND d) override { return !dialog || d == dialog ? sheet : nullptr; }
  WalkItems* Items() override { return items; }
  const ConstraintRuleTable* Rules() override { return rules ? &rules->table : nullptr; }
  const RuleItemIndex* RuleIndex() override { return rules ? &rules->index : nullptr; }
  const FeatureRecord* Record() override { return record; }
  const DeviceOptionTable* DeviceOptions() override { return nullptr; }
};

// Writes entry n of a message table.
void SetMessage(HGLOBAL table, int n, const std::u16string& text);
// A feature record with every switch and list zero (the caller frees it with delete).
std::unique_ptr<FeatureRecord> EmptyFeatureRecord();

// What the test page did on its last change.
struct PageLog {
  LONG lastResult = -1;
  int undone = 0;     // 101: the changed field was put back
  int restored = 0;   // 100: the saved block was put back
};

// Opens the test page (modeless) over the fixture: fills its lists from the items (an entry's
// text is its option key), sets the page id, binds the items and shows the block's values, and
// runs the full pass. Each user change writes the
// control's value into the block, runs a change pass and answers the result as a page does.
// `pageId` is the page the template stands for (the walk finds the changed control's item by it).
HWND OpenTestPage(HMODULE templates, TestHost* host, PageLog* log, int templateId = TEST_PAGE_TEMPLATE,
                  LONG pageId = TEST_PAGE_ID);
