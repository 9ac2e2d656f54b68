// Fixtures of the constraint tests: rule files compiled from source text, and feature items
// held in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "constraintitems.h"
#include "constraintrules.h"
#include "optionrows.h"

struct RuleFileCloser {
  void operator()(DriverDataFile* f) const { CloseDriverDataFile(f); }
};
using RuleFilePtr = std::unique_ptr<DriverDataFile, RuleFileCloser>;

// The bytes of a rule file compiled from source ("format rules" is prepended).
std::vector<uint8_t> CompileRules(const std::string& rules);
// Writes the bytes into the test's root folder and opens them with the data-file reader.
RuleFilePtr OpenRuleImage(const std::string& name, const std::vector<uint8_t>& image);
void Put32(std::vector<uint8_t>& image, size_t at, uint32_t value);
uint32_t Get32(const std::vector<uint8_t>& image, size_t at);

// A rule table that frees itself.
struct LoadedRules {
  ConstraintRuleTable table{};
  BOOL loaded = FALSE;
  ~LoadedRules() { ClearConstraintRules(&table); }
};
void LoadRuleImage(LoadedRules* out, const std::vector<uint8_t>& image, const std::string& name = "rules.qdt");

std::u16string Wide(const std::string& s);

struct FixtureItem {
  std::u16string feature;
  std::u16string option;
  std::vector<std::string> options;  // keys of the option list; none: the item has no list
  LONG current = 0;                  // value of the bound field
  bool bound = true;
  LONG controlType = 1;
  bool printerSide = false;
  bool recheck = false;
  LONG controlId = 0;
  LONG page = 0;  // the page or dialog id the item is shown on
  LONG infoIconControlId = 0;
};

class FixtureItems : public ConstraintItems {
 public:
  std::vector<FixtureItem> items;
  LONG bindingEdge = -1;
  LONG paperClass = 0;          // class of the selected paper of either paper feature
  BOOL customListPaper = FALSE;
  bool listPaperSelected = false;  // the selected paper is a custom list paper of this size:
  LONG listPaperWidth = 0, listPaperLength = 0;
  std::vector<std::u16string> fixedKeys;
  LONG numberingType = 0;
  std::vector<std::pair<std::u16string, LONG>> profileValues;  // the edited entry's paper profile
  BOOL entryPaperName = FALSE, trayMediaFlag = FALSE, trayDiffers = FALSE;
  // Per condition feature: the sources whose entry paper matches a media condition.
  std::vector<std::pair<std::u16string, DWORD>> mediaMasks;
  BOOL sourceWithoutPaper = TRUE;
  BOOL relevanceMode = FALSE;         // the per-page re-check's relevance mode
  mutable int mismatchesNoted = 0;

  LONG Add(FixtureItem item);
  // Rebuilds the option lists from the items' keys (after a test changed them).
  void RebuildLists();

  LONG ItemCount() const override { return static_cast<LONG>(items.size()); }
  LPCWSTR ItemFeature(LONG i) const override { return items[i].feature.c_str(); }
  LPCWSTR ItemOption(LONG i) const override { return items[i].option.c_str(); }
  BOOL IsPrinterSideItem(LONG i) const override { return items[i].printerSide; }
  void MarkForRecheck(LONG i) override { items[i].recheck = true; }
  LONG BindingEdgeItem() const override { return bindingEdge; }
  LONG NumberingType() const override { return numberingType; }
  void SetItemControls(LONG i, LONG control, LONG icon) override {
    items[i].controlId = control;
    items[i].infoIconControlId = icon;
  }
  BOOL PerPageProfileValue(LPCWSTR feature, LONG* value) const override;
  LONG ControlType(LONG i) const override { return items[i].controlType; }
  LONG ControlId(LONG i) const override { return items[i].controlId; }
  BOOL IsOnPage(LONG i, LONG page) const override { return items[i].page == page; }
  BOOL SelectedListPaperSize(LPCWSTR, LONG* width, LONG* length) const override;
  BOOL IsFixedSettingKey(LPCWSTR feature) const override;
  BOOL EntryPaperNameSwitch() const override { return entryPaperName; }
  BOOL TrayMediaFlag() const override { return trayMediaFlag; }
  BOOL TrayDiffersFromMediaDialog() const override { return trayDiffers; }
  BOOL RelevanceMode() const override { return relevanceMode; }
  void NoteMediaMismatch() const override { ++mismatchesNoted; }
  const void* OptionList(LONG i, DWORD* rowSize) const override;
  // The stored value of an option is ten times its position plus one, so that tests see the
  // position and the code apart.
  LONG OptionCode(LONG i, LONG number) const override;
  BOOL ReadCurrentValue(LONG i, LONG* value) const override;
  LONG SelectedPaperClass(LPCWSTR, BOOL* custom) const override;
  DWORD MediaSourceMask(LPCWSTR feature, LONG op, LONG item, LONG code, BOOL* withoutPaper) const override;

 private:
  std::vector<std::vector<OptionRowS112>> lists_;
};
