// The walk's view of the library's feature-item table: the rule engine's view of the bound
// items plus the fields the walk writes (pending values, locks, bound fields), bound to the
// running sheet's blocks at the start of every run.
#pragma once

#include <memory>

#include "featurebinding.h"
#include "featureconstraintitems.h"
#include "featureitems.h"
#include "walkhost.h"

// What the sheet answers the rule engine: its fixed settings, its paper lists, the media
// dialog's tray, the edited per-page entry and the entry papers of its paper sources.
class WalkSheetQueries : public SheetConstraintQueries {
 public:
  explicit WalkSheetQueries(WalkSheet* sheet, const FeatureRecord* record = nullptr)
      : sheet_(sheet), record_(record) {}
  BOOL IsFixedSettingKey(LPCWSTR feature) const override;
  BOOL ListPaperSize(LPCWSTR paperFeature, LONG code, LONG* width, LONG* length) const override;
  // While the default-media-type dialog is open: the input tray is not the one it opened for.
  BOOL TrayDiffersFromMediaDialog() const override;
  // The media of the paper profile the edited per-page entry names.
  BOOL PerPageProfileValue(LPCWSTR feature, LONG* value) const override;
  // The paper sources whose chosen entry paper matches a media condition.
  DWORD MediaSourceMask(LPCWSTR feature, LONG op, LONG item, LONG optionCode,
                        BOOL* sourceWithoutPaper) const override;

 private:
  WalkSheet* sheet_;
  const FeatureRecord* record_;
};

class FeatureTableWalkItems : public WalkItems {
 public:
  FeatureTableWalkItems(FeatureItemTable* table, const FeatureRecord* record, const DeviceOptionTable* options);
  // The sheet the rule engine's view answers for (every run binds to the running sheet).
  void UseSheet(WalkSheet* sheet);
  FeatureItemTable* Table() const { return table_; }

  // ConstraintItems, answered by the rule engine's view of the bound items.
  LONG ItemCount() const override { return view_->ItemCount(); }
  LPCWSTR ItemFeature(LONG i) const override { return view_->ItemFeature(i); }
  LPCWSTR ItemOption(LONG i) const override { return view_->ItemOption(i); }
  BOOL IsPrinterSideItem(LONG i) const override { return view_->IsPrinterSideItem(i); }
  void MarkForRecheck(LONG i) override { view_->MarkForRecheck(i); }
  LONG BindingEdgeItem() const override { return view_->BindingEdgeItem(); }
  LONG NumberingType() const override { return view_->NumberingType(); }
  void SetItemControls(LONG i, LONG control, LONG icon) override { view_->SetItemControls(i, control, icon); }
  LONG ControlId(LONG i) const override { return view_->ControlId(i); }
  BOOL IsOnPage(LONG i, LONG page) const override { return view_->IsOnPage(i, page); }
  LONG ControlType(LONG i) const override { return view_->ControlType(i); }
  const void* OptionList(LONG i, DWORD* rowSize) const override { return view_->OptionList(i, rowSize); }
  LONG OptionCode(LONG i, LONG number) const override { return view_->OptionCode(i, number); }
  BOOL ReadCurrentValue(LONG i, LONG* value) const override { return view_->ReadCurrentValue(i, value); }
  LONG SelectedPaperClass(LPCWSTR f, BOOL* custom) const override { return view_->SelectedPaperClass(f, custom); }
  BOOL SelectedListPaperSize(LPCWSTR f, LONG* w, LONG* l) const override { return view_->SelectedListPaperSize(f, w, l); }
  BOOL IsFixedSettingKey(LPCWSTR f) const override { return view_->IsFixedSettingKey(f); }
  BOOL EntryPaperNameSwitch() const override { return view_->EntryPaperNameSwitch(); }
  BOOL TrayMediaFlag() const override { return view_->TrayMediaFlag(); }
  BOOL TrayDiffersFromMediaDialog() const override { return view_->TrayDiffersFromMediaDialog(); }
  BOOL PerPageProfileValue(LPCWSTR f, LONG* v) const override { return view_->PerPageProfileValue(f, v); }
  DWORD MediaSourceMask(LPCWSTR f, LONG op, LONG item, LONG code, BOOL* without) const override {
    return view_->MediaSourceMask(f, op, item, code, without);
  }
  BOOL RelevanceMode() const override;
  void NoteMediaMismatch() const override;

  // WalkItems, answered by the item table.
  const LONG* PartnerControls(LONG i) const override { return table_->items[i].partners; }
  const LONG* PageIds(LONG i) const override { return table_->items[i].pageIds; }
  LONG InfoIconControl(LONG i) const override { return table_->items[i].infoIconControl; }
  BOOL IsDeviceOptionItem(LONG i) const override { return table_->items[i].deviceOption != 0; }
  BOOL RecheckMark(LONG i) const override { return table_->items[i].recheck != 0; }
  void* BoundField(LONG i) const override { return table_->items[i].boundField; }
  LONG WidthCode(LONG i) const override { return table_->items[i].widthCode; }
  void BindField(LONG i, void* field, LONG width) override {
    table_->items[i].boundField = field;
    table_->items[i].widthCode = width;
  }
  LONG PendingValue(LONG i) const override { return table_->items[i].pendingValue; }
  void SetPendingValue(LONG i, LONG value) override { table_->items[i].pendingValue = value; }
  BOOL LockFlag(LONG i) const override { return table_->items[i].locked; }
  void SetLockFlag(LONG i, BOOL locked) override { table_->items[i].locked = locked ? 1 : 0; }
  void BindToSheet(HWND dialog, UINT changedControl, LONG deviceOptionCode) override;
  LONG DeviceOptionItem(LONG code) const override;

 private:
  FeatureItemTable* table_;
  const FeatureRecord* record_;
  const DeviceOptionTable* options_;
  WalkSheet* sheet_ = nullptr;
  std::unique_ptr<WalkSheetQueries> queries_;
  std::unique_ptr<FeatureItemConstraints> view_;
};

// The media-type dialog open while the walk runs (MEDIA_DIALOG_*: 1 the bypass tray's, 2 the
// trays'), which the media features follow; the media dialogs set it for their lives.
void SetMediaTypeDialogMode(LONG mode);
LONG GetMediaTypeDialogMode();
