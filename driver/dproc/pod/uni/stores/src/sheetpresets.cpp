// Presets on a property sheet: applying a preset to the sheet, matching, selection and sync.
#include "sheetpresets.h"

#include <cstring>
#include <memory>

#include "adjusters.h"
#include "attach.h"
#include "deviceoptions.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgutils.h"
#include "entrypapers.h"
#include "featurerecord.h"
#include "formstore.h"
#include "pageadjusters.h"
#include "presets.h"
#include "prsht.h"
#include "publicmerge.h"
#include "sheetuserdata.h"
#include "storekey.h"
#include "userkey.h"
#include "userregistry.h"
#include "watermarksync.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// Builds the sheet's store of presets, applies one of them to the sheet, and checks whether the
// sheet's settings still equal a preset. The selection is held twice: as the selected entry in the
// store, and as CurrentEasySetKind and CurrentEasySetName in the sheet's DocDMode.
// SelectCurrentEasySet carries it from the block to the store, and SyncCurrentEasySet carries it
// back. Blocks filled from a preset pass through NormaliseForSheet, which depends on the sheet's
// current lists, so an apply replaces those lists first.
constexpr WCHAR kDefaultName[] = u"Default";

// The default entry's output method: secure print when the sheet's printer forces it, else the
// sheet's default block's.
void SetDefaultOutputMethod(const PageContext* context, DocDMode* block) {
  const SheetUiState* ui = GetSheetUiState(context);
  if (IsSecurePrintFixedUnlessLocked(DialogRecord(), GetDevOption(context), GetDeviceOptionTable(),
                                     ui ? &ui->fixSettings : nullptr)) {
    block->nOutputMethod = OUTPUT_SECURE_PRINT;
    return;
  }
  // Without a default block the output method stays as the caller had it.
  if (const DocDMode* defaults = ReloadSheetDefaultDMode(context)) block->nOutputMethod = defaults->nOutputMethod;
}

// The default entry is tested first, so its isPrivate value has no influence on the kind.
uint8_t KindOf(const PresetNode* node) {
  if (node->isDefaultEntry) return EASYSET_DEFAULT_ENTRY;
  return node->isPrivate ? EASYSET_PRIVATE : EASYSET_SHARED;
}

// List positions are clamped against the forms and watermarks the sheet holds at this moment, so
// any replacement of those lists has to come before this call.
void NormaliseForSheet(const PageContext* context, DocDMode* block) {
  AdjustDModeForSheet(context, block);
  SyncDModeWatermark(context, block);
  NormaliseSheetListPositions(context, block);
}

// pFormList is an untyped pointer and bFormFileList tells which list type it holds, so the flag
// must be read before the cast. Shared form files count only when the model has Overlay_Shared: 3
// own and 2 shared files give 5 with it and 3 without.
DWORD SheetFormCount(const PageContext* context) {
  const SheetUiState* ui = GetSheetUiState(context);
  if (!ui || !ui->pFormList) return 0;
  DWORD count = 0;
  if (ui->bFormFileList) {
    const auto* list = static_cast<const FormFileList*>(ui->pFormList);
    for (const FormFileEntry* e = GetFormFileListHead(list); e; e = e->next) ++count;
    const FeatureRecord* record = DialogRecord();
    if (record && record->Overlay_Shared)
      for (const FormFileEntry* e = GetSharedFormFileListHead(list); e; e = e->next) ++count;
    return count;
  }
  for (const FormListEntry* e = GetFormListHead(static_cast<const FormList*>(ui->pFormList)); e; e = e->next) ++count;
  return count;
}

}  // namespace

void GetDefaultEasySetName(LPWSTR name, int capacity) {
  // The built-in name goes in first, so a missing or empty display string still leaves a usable
  // name. Both copies cut the text to the capacity, terminator included.
  lstrcpynW(name, kDefaultName, capacity);
  WCHAR text[32] = {};
  if (GetDispStringByKey(g_Disp_Property_0, "EasySetDefaults", text, 32) && text[0]) lstrcpynW(name, text, capacity);
}

// The caller owns the returned store. Null means there was no printer handle, or the store or its
// default entry could not be made. Since the last step selects with a check, creating the store
// can also apply the matching preset to the sheet.
EasySetStore* CreateEasySetStore(const PageContext* context) {
  HANDLE printer = GetSheetPrinterHandle(context);
  if (!printer || printer == INVALID_HANDLE_VALUE) return nullptr;
  WCHAR printerName[MAX_PATH] = {}, driverName[MAX_PATH] = {};
  GetPrinterNameOfHandle(printer, printerName, MAX_PATH);
  GetPrinterDriverName(printer, driverName, MAX_PATH);
  EasySetStore* store = CreateEmptyEasySetStore();
  if (!store) return nullptr;
  PresetNode* entry = CreateDefaultPreset(printer);
  if (!entry) {
    // The sheet's default block: the printer's "DefaultOEMDEV", else the built-in defaults.
    auto defaults = std::make_unique<DocDMode>();
    const DocDMode* sheetDefaults = ReloadSheetDefaultDMode(context);
    std::memcpy(defaults.get(), sheetDefaults ? sheetDefaults : &BuiltinDocDMode(), sizeof(DocDMode));
    WCHAR name[32];
    GetDefaultEasySetName(name, 32);
    entry = CreatePresetFromSettings(name, u"", 0, 0, 1, 0, 0, printer, defaults.get(), nullptr);
  } else {
    // A preset that came ready-made is renamed, so the default entry shows the same name whichever
    // way it was built.
    WCHAR name[32];
    GetDefaultEasySetName(name, 32);
    CopyPackedWide(entry->header.name, 32, name);
  }
  if (!entry) {
    FreeEasySetStore(store);
    return nullptr;
  }
  // SelectCurrentEasySet finds the default entry by this mark and not by its name, so it has to be
  // set before the selection below.
  entry->isDefaultEntry = 1;
  if (!AddEasySet(store, entry, 0)) {
    // An entry the store did not take still belongs to this function, so it is freed separately
    // from the store.
    FreePresetNode(entry);
    FreeEasySetStore(store);
    return nullptr;
  }
  // Shared and private presets are loaded before the saved order is applied, because the order can
  // only arrange entries already in the store. Selection comes last, when every candidate is
  // present.
  LoadSharedEasySets(store, printer, TRUE);
  LoadPrivateEasySets(CompanyNameText(), driverName, printerName, store);
  EasySetOrderList order{};
  LoadEasySetOrder(CompanyNameText(), driverName, printerName, &order);
  ApplyEasySetOrder(&order, store);
  SelectCurrentEasySet(store, context, TRUE);
  return store;
}

// The result is 0 on every path, including a missing node, block or record. The preset's settings
// are loaded against the sheet's own block, then the lists in the record replace the sheet's
// lists.
int ApplyEasySetToSheet(const PresetNode* node, const PageContext* context) {
  DEVMODEW* publicDm = reinterpret_cast<DEVMODEW*>(GetPublicDevMode(context));
  DocDMode* block = GetDocDMode(context);
  HANDLE printer = GetSheetPrinterHandle(context);
  if (!node || !block) return 0;
  SettingsRecord* record = LoadPresetRecord(printer, node, block);
  if (!record) return 0;
  const BYTE* flags = node->header.flags;
  // Each section flag guards its own lists; a preset saved without a section leaves the sheet's
  // lists of that kind untouched.
  if (flags[kSectionInterSheet]) ReplaceSheetInterSheetLists(context, record->interSheet);
  if (flags[kSectionForms]) ReplaceSheetFormList(context, record->forms, record->formCount);
  if (flags[kSectionWatermarks]) {
    // The printer's watermarks follow a preset only for a user who may change them.
    if (flags[kSectionSharedWatermarks] && HasAdministerAccess(context))
      ReplaceSheetPrinterWatermarks(context, record->sharedWatermarks, record->sharedWatermarkCount);
    ReplaceSheetUserWatermarks(context, record->userWatermarks, record->userWatermarkCount);
    // This must follow both watermark replacements, because it keeps only order entries whose
    // watermark is found in the sheet's lists.
    ReplaceSheetWatermarkOrder(context, record->watermarkOrder, record->watermarkOrderCount);
  }
  SetCurrentEasySetFromNode(block, node);
  // The default entry takes its output method from the printer's state now, overriding what the
  // load left in the block.
  if (node->isDefaultEntry) SetDefaultOutputMethod(context, block);
  const FeatureRecord* model = DialogRecord();
  if (model && model->EntryPaperName) CheckEntryPaperSelections(block, context);
  // Run after the lists were replaced, so positions are clamped to the new counts and not the old
  // ones.
  NormaliseForSheet(context, block);
  // The public DEVMODE is updated from the block only once the block is final, so that the two
  // agree. An unread printer name is passed as null rather than as an empty string.
  if (publicDm) {
    WCHAR printerName[MAX_PATH] = {};
    if (printer && printer != INVALID_HANDLE_VALUE) GetPrinterNameOfHandle(printer, printerName, MAX_PATH);
    Prc_UpdateCmnDModeArea(publicDm, block, nullptr, nullptr, printerName[0] ? printerName : nullptr);
  }
  // The replace functions copied or cloned what they took, so the sheet keeps no pointer into the
  // record.
  FreeSettingsRecord(record);
  return 0;
}

// Fills only the given block and leaves the sheet's lists alone, which lets PresetMatchesSheet use
// it on a scratch copy. FALSE means the preset's text could not be parsed or read.
BOOL LoadPresetIntoDMode(const PageContext* context, const PresetNode* node, DocDMode* block) {
  if (!node || !block) return FALSE;
  SettingsDocument* doc = ParseSettingsTextBytes(reinterpret_cast<LPCWSTR>(node->text), node->header.textLength);
  if (!doc) return FALSE;
  const SheetUiState* ui = context ? GetSheetUiState(context) : nullptr;
  const BOOL read = ReadPresetOemDev(doc, block, node->header.flags, ui ? &ui->fixSettings : nullptr,
                                     PresetSettingsModel(GetSheetPrinterHandle(context)).oemDev);
  if (read) NormaliseForSheet(context, block);
  FreeSettingsDocument(doc);
  return read;
}

BOOL PresetMatchesSheet(const PageContext* context, const PresetNode* node) {
  const DocDMode* sheet = GetDocDMode(context);
  if (!sheet || !node) return FALSE;
  // Both copies start from the sheet's block, so a field the preset does not write compares as
  // equal. Working on copies keeps the sheet itself unchanged.
  auto current = std::make_unique<DocDMode>(*sheet);
  auto candidate = std::make_unique<DocDMode>(*sheet);
  if (node->isDefaultEntry) SetDefaultOutputMethod(context, candidate.get());
  if (!LoadPresetIntoDMode(context, node, candidate.get())) return FALSE;
  // Both blocks get the same adjustments, so a difference that these would remove anyway does not
  // count as a mismatch.
  for (DocDMode* block : {current.get(), candidate.get()}) {
    NormaliseForSheet(context, block);
    ConvertPunchPositionForSheet(DialogRecord(), block);
  }
  return std::memcmp(current.get(), candidate.get(), sizeof(DocDMode)) == 0;
}

void SelectCurrentEasySet(EasySetStore* store, const PageContext* context, BOOL check) {
  const DocDMode* block = GetDocDMode(context);
  if (!store || !block) return;
  PresetNode* named = nullptr;
  if (block->CurrentEasySetKind == EASYSET_DEFAULT_ENTRY) {
    // The default entry is recorded with a blank name, so it is looked up by its mark.
    for (PresetNode* n = GetFirstEasySet(store); n && !named; n = GetNextEasySet(n))
      if (n->isDefaultEntry) named = n;
  } else if (block->CurrentEasySetKind == EASYSET_SHARED || block->CurrentEasySetKind == EASYSET_PRIVATE) {
    // The extra zeroed element ends a 32-character name that fills the stored field without a
    // terminator.
    WCHAR name[33] = {};
    std::memcpy(name, block->CurrentEasySetName, sizeof block->CurrentEasySetName);
    if (name[0]) named = FindEasySet(store, name, block->CurrentEasySetKind == EASYSET_PRIVATE);
  }
  // Clearing first means a changed block, or a name the store no longer has, ends with nothing
  // selected.
  SelectEasySetByIndex(store, -1);
  if (!named) return;
  SelectEasySet(store, named);
  // Without the check the recorded name is enough; with it, the entry stays selected only while
  // the settings still match.
  if (!check) return;
  // The comparison covers the block alone, so a match is applied in full to bring in the preset's
  // forms, watermarks and inter-sheet lists too.
  if (PresetMatchesSheet(context, named)) ApplyEasySetToSheet(named, context);
  else SelectEasySetByIndex(store, -1);
}

void SyncCurrentEasySet(DocDMode* block, HWND page, const EasySetStore* store) {
  if (!block) return;
  const PresetNode* selected = store ? GetSelectedEasySet(store) : nullptr;
  if (selected) {
    const uint8_t kind = KindOf(selected);
    // The buffer is zeroed because the whole of it is compared below, tail included; it stays
    // blank for the default entry.
    WCHAR name[32] = {};
    if (!selected->isDefaultEntry) CopyPackedWide(name, 32, selected->header.name);
    if (block->CurrentEasySetKind == kind && std::memcmp(block->CurrentEasySetName, name, sizeof name) == 0) return;
    SetCurrentEasySetFromNode(block, selected);
  } else {
    // No selection is recorded as EASYSET_CHANGED with a blank name. A repeated call finds that
    // kind and returns without notifying the sheet again.
    if (block->CurrentEasySetKind == EASYSET_CHANGED) return;
    block->CurrentEasySetKind = EASYSET_CHANGED;
    std::memset(block->CurrentEasySetName, 0, sizeof block->CurrentEasySetName);
  }
  // PSM_CHANGED makes the property sheet enable its Apply button. It is reached only when the
  // block's record really changed.
  if (page) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

void NormaliseSheetListPositions(const PageContext* context, DocDMode* block) {
  const SheetUiState* ui = GetSheetUiState(context);
  // Without sheet state all three counts are 0, as SheetFormCount returns 0 then as well.
  ClampSheetListPositions(SheetFormCount(context), ui ? static_cast<DWORD>(ui->nPrinterWatermarks) : 0,
                          ui ? static_cast<DWORD>(ui->nUserWatermarks) : 0, block);
}

void CheckEntryPaperSelections(DocDMode* block, const PageContext* context) {
  if (!block) return;
  const SheetUiState* ui = GetSheetUiState(context);
  const EntryPaperTable* table = ui ? &ui->entryPapers : nullptr;
  // Index 0 means no table lookup is made: the selection is cleared at once, which also wipes any
  // leftover data in it. Other selections survive only while the sheet's table still confirms
  // them.
  for (TrayEntryName* selection : {&block->TrayEntryNameSetInfo_InTaryEntryName, &block->TrayEntryNameSetInfo_PBTaryEntryName,
                                   &block->TrayEntryNameSetInfo_FCTaryEntryName, &block->TrayEntryNameSetInfo_BCTaryEntryName})
    if (!selection->nEntryNameIndex || !IsEntryPaperSelectionCurrent(table, selection))
      ClearEntryPaperSelection(selection);
}
