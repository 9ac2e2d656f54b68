// The rule engine's view of the bound feature items of one run. The items, their option lists
// and their bound fields answer from the item table; what only the sheet knows (its fixed
// settings, its paper lists, the media dialogs' remembered tray, the entry papers, the edited
// per-page entry) comes from the sheet's queries.
#pragma once

#include "constraintitems.h"
#include "featureitems.h"
#include "privatedevmode.h"
#include "windows.h"

// What the sheet answers. Every query has a neutral default, so a run without a sheet (or a
// test) overrides only what it has.
class SheetConstraintQueries {
 public:
  virtual ~SheetConstraintQueries() = default;
  // The sheet's fixed settings hold this feature (FALSE while the list is empty).
  virtual BOOL IsFixedSettingKey(LPCWSTR feature) const;
  // The tray-media flag of the sheet's UI state.
  virtual BOOL TrayMediaFlag() const;
  // The selected input tray is not the one the media-type dialogs remembered.
  virtual BOOL TrayDiffersFromMediaDialog() const;
  // The width and length (0.1 mm) of the entry with paper code `code` of the sheet's paper list
  // of "PaperSize" or "OutPaperSize"; FALSE when the list has no such entry.
  virtual BOOL ListPaperSize(LPCWSTR paperFeature, LONG code, LONG* width, LONG* length) const;
  // The media type, weight or pre-punched value of the paper profile of the edited per-page
  // entry; FALSE when the entry names no profile.
  virtual BOOL PerPageProfileValue(LPCWSTR feature, LONG* value) const;
  // The paper sources whose entry paper matches a media condition (see ConstraintItems).
  virtual DWORD MediaSourceMask(LPCWSTR feature, LONG op, LONG item, LONG optionCode,
                                BOOL* sourceWithoutPaper) const;
};

class FeatureItemConstraints : public ConstraintItems {
 public:
  // `doc` is the sheet's document block (null: no paper classes); `queries` may be null.
  FeatureItemConstraints(FeatureItemTable* table, const FeatureRecord* record, const DocDMode* doc,
                         const SheetConstraintQueries* queries);

  LONG ItemCount() const override;
  LPCWSTR ItemFeature(LONG item) const override;
  LPCWSTR ItemOption(LONG item) const override;
  BOOL IsPrinterSideItem(LONG item) const override;
  void MarkForRecheck(LONG item) override;
  LONG BindingEdgeItem() const override;
  LONG NumberingType() const override;
  void SetItemControls(LONG item, LONG controlId, LONG infoIconControlId) override;
  LONG ControlId(LONG item) const override;
  BOOL IsOnPage(LONG item, LONG pageId) const override;
  LONG ControlType(LONG item) const override;
  const void* OptionList(LONG item, DWORD* rowSize) const override;
  LONG OptionCode(LONG item, LONG optionNumber) const override;
  BOOL ReadCurrentValue(LONG item, LONG* value) const override;
  LONG SelectedPaperClass(LPCWSTR paperFeature, BOOL* customListPaper) const override;
  BOOL SelectedListPaperSize(LPCWSTR paperFeature, LONG* width, LONG* length) const override;
  BOOL IsFixedSettingKey(LPCWSTR feature) const override;
  BOOL EntryPaperNameSwitch() const override;
  BOOL TrayMediaFlag() const override;
  BOOL TrayDiffersFromMediaDialog() const override;
  BOOL PerPageProfileValue(LPCWSTR feature, LONG* value) const override;
  DWORD MediaSourceMask(LPCWSTR feature, LONG op, LONG item, LONG optionCode,
                        BOOL* sourceWithoutPaper) const override;

 private:
  bool Valid(LONG item) const { return item >= 0 && item < table_->count; }
  // The selected paper code of a paper feature and its user size; FALSE without a paper item.
  BOOL SelectedPaper(LPCWSTR paperFeature, LONG* code) const;

  FeatureItemTable* table_;
  const FeatureRecord* record_;
  const DocDMode* doc_;
  SheetConstraintQueries defaults_;
  const SheetConstraintQueries* queries_;
};
