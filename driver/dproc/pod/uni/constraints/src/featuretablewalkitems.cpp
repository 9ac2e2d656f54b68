/*
 * Connects the feature item table to the sheet of the current run. BindToSheet takes the sheet
 * from CurrentRun(), so the run has to be set up first; it then rebuilds the query object and
 * constraint view, binds the items to the document and device fields and clears their locks.
 * WalkSheetQueries answers the view's questions from the sheet, the document and the per-page
 * dialog state, and falls back to a neutral answer when there is no sheet.
 */
#include "featuretablewalkitems.h"

#include "ddprocbind.h"
#include "entrypapermatch.h"
#include "perpagerecheck.h"
#include "walkrun.h"
#include "winnls.h"
#include "wstr.h"

BOOL WalkSheetQueries::IsFixedSettingKey(LPCWSTR feature) const {
  const FixSettingList* list = sheet_ ? sheet_->FixedSettings() : nullptr;
  if (!list || !feature) return FALSE;
  CHAR narrow[64] = {};
  // The conversion may use at most 63 of the 64 zeroed bytes, so the last one remains a terminator
  // for the key comparison.
  WideCharToMultiByte(CP_ACP, 0, feature, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
  return IsKeyInFixSetting(list, narrow);
}

BOOL WalkSheetQueries::ListPaperSize(LPCWSTR paperFeature, LONG code, LONG* width, LONG* length) const {
  SheetPaperSize size;
  if (!sheet_ || !sheet_->FindSheetPaper(paperFeature, code, &size)) return FALSE;
  if (width) *width = size.width;
  if (length) *length = size.length;
  return TRUE;
}

BOOL WalkSheetQueries::TrayDiffersFromMediaDialog() const {
  DocDMode* doc = sheet_ ? sheet_->Doc() : nullptr;
  return doc && sheet_->DefaultMediaTypeDialogOpen() && doc->nDefaultSource != MediaDialog().tray;
}

// Serves the three media features from the edited entry's paper profile. An entry without a
// profile, or another feature name, returns FALSE and leaves *value alone.
BOOL WalkSheetQueries::PerPageProfileValue(LPCWSTR feature, LONG* value) const {
  const PerPageEntry& entry = PerPageState().editedEntry;
  if (entry.nTabPaperProfile == 0 || !feature) return FALSE;
  LONG v;
  if (wcscmp(feature, u"PerPageListMediaType") == 0)
    v = entry.nPPFType;
  else if (wcscmp(feature, u"PerPageListMediaWeight") == 0)
    v = entry.nPPFWeight;
  else if (wcscmp(feature, u"PerPageListMediaPrePunched") == 0)
    v = entry.nPPFHole;
  else
    return FALSE;
  if (value) *value = v;
  return TRUE;
}

DWORD WalkSheetQueries::MediaSourceMask(LPCWSTR feature, LONG op, LONG item, LONG optionCode,
                                        BOOL* sourceWithoutPaper) const {
  (void)item;
  return EntryPaperSourceMask(record_, sheet_ ? sheet_->Doc() : nullptr, feature, op, optionCode, sourceWithoutPaper);
}

FeatureTableWalkItems::FeatureTableWalkItems(FeatureItemTable* table, const FeatureRecord* record,
                                             const DeviceOptionTable* options)
    : table_(table), record_(record), options_(options) {
  // Until UseSheet runs, the view has neither a document nor a query object.
  view_ = std::make_unique<FeatureItemConstraints>(table_, record_, nullptr, nullptr);
}

namespace {
LONG g_mediaTypeDialogMode = MEDIA_DIALOG_NONE;
}  // namespace

void SetMediaTypeDialogMode(LONG mode) { g_mediaTypeDialogMode = mode; }
LONG GetMediaTypeDialogMode() { return g_mediaTypeDialogMode; }

// queries_ is built first because view_ keeps the raw pointer taken from it. Swapping the two
// steps would leave the new view pointing at a destroyed object.
void FeatureTableWalkItems::UseSheet(WalkSheet* sheet) {
  sheet_ = sheet;
  queries_ = std::make_unique<WalkSheetQueries>(sheet, record_);
  view_ = std::make_unique<FeatureItemConstraints>(table_, record_, sheet ? sheet->Doc() : nullptr, queries_.get());
}

void FeatureTableWalkItems::BindToSheet(HWND dialog, UINT changedControl, LONG deviceOptionCode) {
  (void)dialog;
  (void)deviceOptionCode;
  UseSheet(CurrentRun().sheet);
  FeatureBindingContext context = MakeFeatureBindingContext();
  context.record = record_;
  context.deviceOptions = options_;
  context.doc = sheet_ ? sheet_->Doc() : nullptr;
  context.devOption = sheet_ ? sheet_->Dev() : nullptr;
  context.changedControl = changedControl;
  context.standaloneSheet = sheet_ && sheet_->Kind() == SHEET_KIND_STANDALONE;
  context.hasUiState = sheet_ != nullptr;
  context.mediaDialogMode = GetMediaTypeDialogMode();
  context.deviceFeatureField = reinterpret_cast<DeviceFeatureFieldFn>(DDProc().DDProc_FeatureNameValuePtr);
  BindFeatureItems(table_, context);
  // A new run starts without locks: the run recomputes them for its dialog.
  for (LONG i = 0; i < table_->count; ++i) table_->items[i].locked = 0;
}

BOOL FeatureTableWalkItems::RelevanceMode() const { return PerPageRelevanceMode(); }
void FeatureTableWalkItems::NoteMediaMismatch() const { SetPerPageMediaMismatch(); }

// The code is a row index into the option table: code 2 means the third row, provided no earlier
// key is empty. The row's key is then matched against the feature names of device-option items,
// and -1 means no such row or item.
LONG FeatureTableWalkItems::DeviceOptionItem(LONG code) const {
  if (!options_ || code < 0) return -1;
  LONG row = 0;
  while (options_[row].key[0] && row < code) ++row;
  // The walk also stops at the table's end, so both the index and the key have to be checked.
  if (row != code || !options_[row].key[0]) return -1;
  WCHAR wide[33] = {};
  MultiByteToWideChar(CP_ACP, 0, options_[row].key, -1, wide, 32);
  for (LONG i = 0; i < table_->count; ++i)
    if (table_->items[i].deviceOption && wcsncmp(table_->items[i].feature, wide, 32) == 0) return i;
  return -1;
}
