// What the rule engine needs to know of the feature items: their keywords, option lists and the
// current values of their bound fields. The feature-item table implements it; tests give fixtures.
#pragma once

#include "windows.h"

class ConstraintItems {
 public:
  virtual ~ConstraintItems() = default;

  virtual LONG ItemCount() const = 0;
  // Feature and option keywords of an item (never null; the option is empty when it has none).
  virtual LPCWSTR ItemFeature(LONG item) const = 0;
  virtual LPCWSTR ItemOption(LONG item) const = 0;
  virtual BOOL IsPrinterSideItem(LONG item) const = 0;
  // Marks an item for the per-page re-check (the dependent-setting rules name it).
  virtual void MarkForRecheck(LONG item) = 0;
  // The printer-side binding-edge item, -1 when that binding is off.
  virtual LONG BindingEdgeItem() const = 0;
  // The feature record's numbering type; type 3 moves the "Numbering" item to its own controls.
  virtual LONG NumberingType() const = 0;
  virtual void SetItemControls(LONG item, LONG controlId, LONG infoIconControlId) = 0;

  // The item's control id and whether the item is shown on the page or dialog of `pageId`.
  virtual LONG ControlId(LONG item) const = 0;
  virtual BOOL IsOnPage(LONG item, LONG pageId) const = 0;
  // Control type of the item's control (4 = numeric edit).
  virtual LONG ControlType(LONG item) const = 0;
  // The item's option list (rows of `*rowSize` bytes ended by an empty key) or null.
  virtual const void* OptionList(LONG item, DWORD* rowSize) const = 0;
  // The value stored in the device mode for an option number of the item (0xFFFC, 0xFFFE as
  // special answers).
  virtual LONG OptionCode(LONG item, LONG optionNumber) const = 0;
  // The current value of the item's bound field; FALSE when the item has no bound field.
  virtual BOOL ReadCurrentValue(LONG item, LONG* value) const = 0;

  // The size class of the selected paper of "PaperSize" or "OutPaperSize" (1 user paper,
  // 2 long-length, 3 large, 0 none); `customListPaper` is set for a custom list paper.
  virtual LONG SelectedPaperClass(LPCWSTR paperFeature, BOOL* customListPaper) const = 0;
  // The width and length (0.1 mm) of the custom list paper selected in "PaperSize" or
  // "OutPaperSize"; FALSE when the selection is no custom list paper or not in the item's list.
  virtual BOOL SelectedListPaperSize(LPCWSTR paperFeature, LONG* width, LONG* length) const = 0;
  // The sheet's fixed settings hold this feature (FALSE while the list is empty).
  virtual BOOL IsFixedSettingKey(LPCWSTR feature) const = 0;
  // The feature switch "EntryPaperName" (media conditions also follow the entry papers).
  virtual BOOL EntryPaperNameSwitch() const = 0;
  // The sheet's tray-media flag: a change of "InTray" counts as a media change.
  virtual BOOL TrayMediaFlag() const = 0;
  // The selected input tray is not the one the media-type dialogs remembered when they opened.
  virtual BOOL TrayDiffersFromMediaDialog() const = 0;
  // After a change of a per-page list column: the media type, weight or pre-punched value of the
  // paper profile that the edited per-page entry names ("PerPageListMediaType", ...); FALSE when
  // the entry names no profile.
  virtual BOOL PerPageProfileValue(LPCWSTR feature, LONG* value) const = 0;
  // For a media condition ("MediaType", "MediaWeight", "MediaPrePunched" with = or ≠): the
  // paper sources whose entry paper matches (1 the input tray, 5 the front cover as well as the
  // tray, 4 the front cover alone, 8 the back cover), the answer inverted for ≠.
  // `sourceWithoutPaper` is set when some source has no entry paper chosen.
  virtual DWORD MediaSourceMask(LPCWSTR feature, LONG op, LONG item, LONG optionCode,
                                BOOL* sourceWithoutPaper) const = 0;

  // The per-page re-check's relevance mode: on while it evaluates a dependent-setting rule for a
  // change; every evaluation then asks whether the change concerns the rule's source of paper.
  virtual BOOL RelevanceMode() const { return FALSE; }
  // In that mode: the change was made for another paper source than the one the media dialogs
  // hold, so the re-check's correction does not count as caused by the change.
  virtual void NoteMediaMismatch() const {}
};
