// The sheet user data: loading the sheet's working copies of the per-printer lists from their
// stores, writing them back on apply, freeing them, and replacing them from a preset.
#include "sheetuserdata.h"

#include <cstring>

#include "attach.h"
#include "authstore.h"
#include "coreoptitems.h"
#include "deviceoptions.h"
#include "dialogmodel.h"
#include "dlgutils.h"
#include "droplisttips.h"
#include "entrypapers.h"
#include "featurerecord.h"
#include "formstore.h"
#include "intersheetlists.h"
#include "presets.h"
#include "userkey.h"
#include "userregistry.h"
#include "watermarkstore.h"

namespace {

// The user-interface callback reason that tells the core the overlay form was cleared.
constexpr LONG kOemCallbackOverlayCleared = 6;

// The handle and the two names are gathered once per operation because the stores differ in what
// they are keyed by: some take the handle, others the printer and driver names.
struct SheetNames {
  HANDLE printer = nullptr;
  WCHAR printerName[MAX_PATH] = {};
  WCHAR driverName[MAX_PATH] = {};
};

// The sheet's printer and its names; FALSE without a printer.
BOOL NamesOf(const PageContext* context, SheetNames* names) {
  names->printer = GetSheetPrinterHandle(context);
  // Null and -1 (INVALID_HANDLE_VALUE) both count as no printer. TRUE promises only a handle; the
  // results of the name lookups below are not checked.
  if (!names->printer || names->printer == reinterpret_cast<HANDLE>(-1)) return FALSE;
  GetPrinterNameOfHandle(names->printer, names->printerName, MAX_PATH);
  GetPrinterDriverName(names->printer, names->driverName, MAX_PATH);
  return TRUE;
}

// The memory is zero-filled, comes back null on failure, and must be released with LocalFree, as
// FreeSheetUserData does for the watermark arrays.
template <typename T>
T* NewArray(int room) {
  return static_cast<T*>(LocalAlloc(LPTR, static_cast<SIZE_T>(room) * sizeof(T)));
}

// Copies at most `room` records, each with an installed face; the number copied.
int32_t CopyWatermarks(WatermarkRecord* to, int room, const WatermarkRecord* from, DWORD count) {
  if (!from) count = 0;
  // The comparison is unsigned so that a large count cannot turn negative. With room for 10, a
  // count of 12 copies 10 and a count of 4 copies 4.
  const int32_t n = count < static_cast<DWORD>(room) ? static_cast<int32_t>(count) : room;
  for (int32_t i = 0; i < n; ++i) {
    to[i] = from[i];
    // The font check works on the copied face name, so the source record stays as it was.
    EnsureFontAvailable(to[i].szFontName);
  }
  return n;
}

// A list already on the sheet is kept, edits included. A failed load leaves the pointer null, so
// the next load tries again.
void LoadForms(const PageContext* context, SheetUiState* ui, const SheetNames& names) {
  if (ui->pFormList) return;
  DocDMode* doc = GetDocDMode(context);
  if (ModelUsesFormFiles(DialogRecord())) {
    FormFileList* list = LoadFormFileList(CompanyNameText(), names.printerName, names.driverName);
    if (!list) return;
    ui->pFormList = list;
    // This flag must change together with the pointer: saving, freeing and counting all use it to
    // choose the cast.
    ui->bFormFileList = 1;
    // An overlay cannot stay on with no form to use, so it is switched off. Only the host-print
    // switch value is reset with it; other values are kept.
    if (!GetFormFileListHead(list) && doc && doc->bOverlay) {
      doc->bOverlay = 0;
      if (doc->nOverlay_Switch_op == OVERLAY_HOST_PRINT) doc->nOverlay_Switch_op = OVERLAY_NO_SETTING;
    }
    return;
  }
  FormList* list = LoadFormList(CompanyNameText(), names.printerName, names.driverName);
  if (!list) return;
  ui->pFormList = list;
  ui->bFormFileList = 0;
  // The same rule for the other list type, where the stored form name is blanked too and the core
  // is told through the callback.
  if (!GetFormListHead(list) && doc && doc->bOverlay) {
    doc->bOverlay = 0;
    std::memset(doc->szOvlFname_PS, 0, sizeof doc->szOvlFname_PS);
    InvokeOemUICallback(context, kOemCallbackOverlayCleared);
  }
}

// Each array gets its full fixed room, whatever the number of stored records, so that a preset can
// later overwrite it in place without reallocating. An array that exists is not loaded again.
void LoadWatermarks(SheetUiState* ui, const SheetNames& names) {
  if (!ui->pPrinterWatermarks && (ui->pPrinterWatermarks = NewArray<WatermarkRecord>(kSheetPrinterWatermarks))) {
    WatermarkRecord* loaded = nullptr;
    const DWORD count = LoadPrinterWatermarks(names.printer, &loaded);
    ui->nPrinterWatermarks = CopyWatermarks(ui->pPrinterWatermarks, kSheetPrinterWatermarks, loaded, count);
    if (loaded) LocalFree(loaded);
  }
  if (!ui->pUserWatermarks && (ui->pUserWatermarks = NewArray<WatermarkRecord>(kSheetUserWatermarks))) {
    WatermarkRecord* loaded = nullptr;
    const DWORD count = LoadUserWatermarks(CompanyNameText(), names.printerName, names.driverName, &loaded);
    ui->nUserWatermarks = CopyWatermarks(ui->pUserWatermarks, kSheetUserWatermarks, loaded, count);
    if (loaded) LocalFree(loaded);
  }
  // Loaded last because the order is read against the two watermark lists and their counts, which
  // must already be in place.
  if (!ui->pWatermarkOrder && (ui->pWatermarkOrder = NewArray<WatermarkOrderEntry>(kSheetWatermarkOrder))) {
    WatermarkOrderEntry* loaded = nullptr;
    const DWORD count = LoadWatermarkOrder(CompanyNameText(), names.printerName, names.driverName,
                                           static_cast<DWORD>(ui->nPrinterWatermarks), ui->pPrinterWatermarks,
                                           static_cast<DWORD>(ui->nUserWatermarks), ui->pUserWatermarks, &loaded);
    // A null result counts as no entries, and a longer order is cut to the room of the array.
    const DWORD n = loaded ? (count < kSheetWatermarkOrder ? count : kSheetWatermarkOrder) : 0;
    if (n) std::memcpy(ui->pWatermarkOrder, loaded, n * sizeof(WatermarkOrderEntry));
    ui->nWatermarkOrder = static_cast<int32_t>(n);
    if (loaded) LocalFree(loaded);
  }
}

void LoadInterSheetLists(SheetUiState* ui, const SheetNames& names) {
  for (int number = 1; number <= kSheetPerPageListCount; ++number) {
    // This is a reference to the sheet's own slot, so the assignment below stores the loaded list
    // there. List numbers start at 1 and slots at 0: list 1 lives in slot 0.
    PerPageEntryList*& list = ui->pPerPageLists[number - 1];
    if (list) continue;
    list = LoadUserInterSheetList(CompanyNameText(), names.printerName, names.driverName, number, FALSE);
    // A list that comes back without a name is set up as a fresh one for its number.
    if (list && !list->szListName[0]) InitPerPageListEntry(list, number);
  }
}

using ProfileLoader = void (*)(HANDLE, BYTE**, DWORD*);
using ProfileSaver = void (*)(HANDLE, const BYTE*, DWORD);
// Loader and saver sit side by side so that LoadProfiles and SaveSheetUserData use the same index
// for the same store.
struct ProfileStore {
  ProfileLoader load;
  ProfileSaver save;
};
// By the sheet's profile list index: RGB source, simulation, destination.
constexpr ProfileStore kProfileStores[kSheetResidentProfileLists] = {
    {LoadRgbSourceProfileList, SaveRgbSourceProfileList},
    {LoadSimulationProfileList, SaveSimulationProfileList},
    {LoadDestinationProfileList, SaveDestinationProfileList},
};

void LoadProfiles(SheetUiState* ui, HANDLE printer) {
  for (int i = 0; i < kSheetResidentProfileLists; ++i) {
    SheetProfileList& list = ui->residentProfiles[i];
    // Entries already held are kept, so a repeated load does not discard edits.
    if (list.pEntries) continue;
    DWORD count = 0;
    kProfileStores[i].load(printer, &list.pEntries, &count);
    // The count is taken only along with entries, so a null pointer never carries a nonzero count.
    list.nCount = list.pEntries ? static_cast<int32_t>(count) : 0;
  }
}

BOOL MiddleServerInForce(const PageContext* context) {
  return IsMiddleServerAuthEnabled(DialogRecord(), GetDevOption(context), GetDeviceOptionTable());
}

}  // namespace

// This may run again on the same sheet: lists and flags already set keep the user's edits, while
// the update count and the fix settings are read afresh each time. The result tells only whether
// the fix settings were read, not whether the lists loaded.
BOOL LoadSheetUserData(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  SheetNames names;
  if (!ui || !NamesOf(context, &names)) return FALSE;
  const FeatureRecord* record = DialogRecord();
  LoadForms(context, ui, names);
  LoadWatermarks(ui, names);
  LoadInterSheetLists(ui, names);
  LoadProfiles(ui, names.printer);
  DocDMode* doc = GetDocDMode(context);
  // Personal information goes straight into the sheet's block, so a second load would overwrite
  // what the user typed. Without a block the flag stays clear and a later call tries again.
  if (!ui->bPersonalInfoLoaded && doc) {
    LoadPersonalInfo(names.printer, CompanyNameText(), doc, MiddleServerInForce(context),
                     record ? record->InterimAuthenticSetting : 0, nullptr, record, GetDevOption(context),
                     GetDeviceOptionTable());
    ui->bPersonalInfoLoaded = 1;
  }
  if (!ui->bMiddleServerLoaded) {
    // The temporary copy is written only after a successful read. The flag below is set either
    // way, so neither a failed read nor a model without the feature is tried again.
    if (record && record->InterimAuthenticSetting &&
        ReadInterimUi(names.printer, CompanyNameText(), &ui->middleServerInput))
      WriteInterimUiTmp(names.printer, CompanyNameText(), &ui->middleServerInput);
    ui->bMiddleServerLoaded = 1;
  }
  DWORD updates = 0;
  // This is the baseline SaveSheetUserData compares with. A failed read gives 0, which never
  // passes the test there, so the input screen is then not written back.
  ui->dwMiddleServerUpdateCount = ReadMiddleServerUpdateCount(names.printer, CompanyNameText(), &updates) ? updates : 0;
  // Cleared first so that settings from an earlier load do not outlast a failed read.
  std::memset(&ui->fixSettings, 0, sizeof ui->fixSettings);
  ui->bFixSettingsRead = ReadFixSetting(names.printer, &ui->fixSettings) ? 1 : 0;
  return ui->bFixSettingsRead;
}

// A null pointer skips its part, so a list that was never loaded does not overwrite its store. The
// working copies stay allocated and usable; FreeSheetUserData releases them.
void SaveSheetUserData(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  SheetNames names;
  if (!ui || !NamesOf(context, &names)) return;
  const FeatureRecord* record = DialogRecord();
  if (ui->pFormList) {
    // The stored flag selects the saver that fits the list behind the untyped pointer.
    if (ui->bFormFileList) SaveFormFileList(static_cast<FormFileList*>(ui->pFormList));
    else SaveFormList(static_cast<FormList*>(ui->pFormList));
  }
  // A document's own sheet on a printer this computer does not hold leaves the printer's
  // watermarks alone.
  if (ui->pPrinterWatermarks && !(IsPerDocumentSheet(context) && IsPrinterKeyMissing(names.printer)))
    SavePrinterWatermarks(names.printerName, ui->pPrinterWatermarks, static_cast<DWORD>(ui->nPrinterWatermarks));
  if (ui->pUserWatermarks)
    SaveUserWatermarks(CompanyNameText(), names.printerName, names.driverName, ui->pUserWatermarks,
                       static_cast<DWORD>(ui->nUserWatermarks));
  if (ui->pWatermarkOrder)
    SaveWatermarkOrder(CompanyNameText(), names.printerName, names.driverName, ui->pWatermarkOrder,
                       static_cast<DWORD>(ui->nWatermarkOrder));
  for (int number = 1; number <= kSheetPerPageListCount; ++number)
    if (const PerPageEntryList* list = ui->pPerPageLists[number - 1])
      SaveUserInterSheetList(CompanyNameText(), names.printerName, names.driverName, number, list);
  for (int i = 0; i < kSheetResidentProfileLists; ++i)
    if (const SheetProfileList& list = ui->residentProfiles[i]; list.pEntries)
      kProfileStores[i].save(names.printer, list.pEntries, static_cast<DWORD>(list.nCount));
  if (const DocDMode* doc = GetDocDMode(context)) SavePersonalInfo(names.printer, CompanyNameText(), doc);
  if (record && record->InterimAuthenticSetting && MiddleServerInForce(context)) {
    // The input screen is written back only while nobody else changed it since the load.
    DWORD updates = 0;
    // With 5 read at load time, a 5 now allows the write, while a 6 means someone else saved in
    // between and the input is left out. A count of 0 also blocks the write.
    if (ReadMiddleServerUpdateCount(names.printer, CompanyNameText(), &updates) && updates &&
        updates == ui->dwMiddleServerUpdateCount) {
      WriteInterimUi(names.printer, CompanyNameText(), &ui->middleServerInput);
      // The temporary copy is brought in line with the stored one, as LoadSheetUserData does after
      // its read.
      WriteInterimUiTmp(names.printer, CompanyNameText(), &ui->middleServerInput);
    }
  }
  if (record && record->EntryPaperName) SaveEntryPaperNameList(context);
}

// Pointers are set to null and counts to 0, so a second call finds nothing to free in these lists
// and a later load fills them again. The flags for personal information and the middle server are
// not reset here.
void FreeSheetUserData(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return;
  if (ui->pFormList) {
    if (ui->bFormFileList) FreeFormFileList(static_cast<FormFileList*>(ui->pFormList));
    else FreeFormList(static_cast<FormList*>(ui->pFormList));
    ui->pFormList = nullptr;
  }
  // The loop runs over the addresses of the sheet's pointers, so the fields themselves become null
  // and not just a copy.
  for (WatermarkRecord** array : {&ui->pPrinterWatermarks, &ui->pUserWatermarks}) {
    if (*array) LocalFree(*array);
    *array = nullptr;
  }
  if (ui->pWatermarkOrder) LocalFree(ui->pWatermarkOrder);
  ui->pWatermarkOrder = nullptr;
  ui->nPrinterWatermarks = ui->nUserWatermarks = ui->nWatermarkOrder = 0;
  for (PerPageEntryList*& list : ui->pPerPageLists) {
    FreePerPageEntryList(list);
    list = nullptr;
  }
  for (SheetProfileList& list : ui->residentProfiles) {
    FreeLocalBlock(list.pEntries);
    // Resetting the whole structure clears the pointer and the count together.
    list = SheetProfileList{};
  }
  // The font list is made by whichever stamp dialog or page needs it first; a sheet whose Stamp
  // page never opened (a pop-up run on its own) still owns it here.
  delete static_cast<CFontNameList*>(ui->pFontList);
  ui->pFontList = nullptr;
}

// The list object stays and only its entries change, so a sheet whose forms never loaded is left
// alone. Null entries count as none, which empties the list.
void ReplaceSheetFormList(const PageContext* context, const SettingsFormEntry* entries, DWORD count) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || !ui->pFormList) return;
  if (!entries) count = 0;
  if (ui->bFormFileList) {
    auto* list = static_cast<FormFileList*>(ui->pFormList);
    while (FormFileEntry* head = GetFormFileListHead(list)) RemoveFormFileEntry(list, head);
    for (DWORD i = 0; i < count; ++i) {
      // The zeroed buffer ends a path of up to 520 characters even when the stored field has no
      // terminator.
      WCHAR path[521] = {};
      std::memcpy(path, entries[i].szPath, sizeof entries[i].szPath);
      AddFormFileEntry(list, path);
    }
    return;
  }
  // Removal always takes the current head, so the loop that follows ends when the list is empty,
  // without stepping through a freed entry.
  auto* list = static_cast<FormList*>(ui->pFormList);
  while (FormListEntry* head = GetFormListHead(list)) RemoveFormListEntry(list, head);
  for (DWORD i = 0; i < count; ++i) {
    const auto& form = entries[i].printer;
    CHAR file[41] = {};
    // At most 40 bytes are copied, and the last one in the buffer stays zero as the terminator.
    std::memcpy(file, form.szFname, sizeof file - 1);
    FormListEntry* added = AddFormListEntry(list, file, form.dwSrcType);
    // A form that cannot be added is passed over and the remaining ones are still tried.
    if (!added) continue;
    std::memset(added->formName, 0, sizeof added->formName);
    // The length is capped one short of the field, so the last byte keeps its zero from the memset
    // and a longer name is cut.
    std::memcpy(added->formName, form.szFormName, strnlen(form.szFormName, sizeof added->formName - 1));
    added->registered = 1;
  }
}

// Records are overwritten in place and the count alone marks the valid ones; older records beyond
// it remain but are not read. The order list is not touched, so ReplaceSheetWatermarkOrder has to
// follow.
void ReplaceSheetPrinterWatermarks(const PageContext* context, const WatermarkRecord* records, DWORD count) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || !ui->pPrinterWatermarks) return;
  ui->nPrinterWatermarks = CopyWatermarks(ui->pPrinterWatermarks, kSheetPrinterWatermarks, records, count);
}

// Null records give a count of 0, which empties the user's list. A sheet whose array was never
// allocated is left unchanged.
void ReplaceSheetUserWatermarks(const PageContext* context, const WatermarkRecord* records, DWORD count) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || !ui->pUserWatermarks) return;
  ui->nUserWatermarks = CopyWatermarks(ui->pUserWatermarks, kSheetUserWatermarks, records, count);
}

namespace {

// The entry's bPublic is not looked at here, so the caller must pass the list that goes with it. A
// null list holds nothing.
bool HasWatermark(const WatermarkRecord* records, int32_t count, const WatermarkOrderEntry& entry) {
  for (int32_t i = 0; records && i < count; ++i)
    if (IsSameWatermark(entry, records[i])) return true;
  return false;
}

// The entry starts zeroed and each copy stops one character short of its field, so key and name
// are always terminated.
WatermarkOrderEntry EntryFor(const WatermarkRecord& record, LONG isPrinter) {
  WatermarkOrderEntry entry{};
  std::memcpy(entry.szKey, record.szKey, sizeof entry.szKey - 1);
  entry.bPublic = isPrinter;
  std::memcpy(entry.szName, record.szWmkTitle, sizeof entry.szName - sizeof(WCHAR));
  return entry;
}

}  // namespace

// Kept order entries come first, then the sheet's remaining watermarks. With printer watermarks A
// and B, user watermark C and a preset order of C, X, A, the unknown X is dropped, leaving C, A;
// since 2 differs from 3, B is appended, giving C, A, B.
void ReplaceSheetWatermarkOrder(const PageContext* context, const WatermarkOrderEntry* entries, DWORD count) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || !ui->pWatermarkOrder) return;
  if (!entries) count = 0;
  // The new order is built in a local array, so the sheet's own order stays intact until the final
  // copy.
  WatermarkOrderEntry order[kSheetWatermarkOrder];
  int32_t n = 0;
  auto append = [&](const WatermarkOrderEntry& entry) {
    // Entries beyond the room are dropped, which also keeps the final copy within the sheet's
    // array.
    if (n < kSheetWatermarkOrder) order[n++] = entry;
  };
  for (DWORD i = 0; i < count; ++i) {
    const WatermarkOrderEntry& entry = entries[i];
    // The entry says whose watermark it names, so a printer entry is never satisfied by a user
    // watermark that happens to match.
    const bool found = entry.bPublic ? HasWatermark(ui->pPrinterWatermarks, ui->nPrinterWatermarks, entry)
                                     : HasWatermark(ui->pUserWatermarks, ui->nUserWatermarks, entry);
    if (found) append(entry);
  }
  if (n != ui->nPrinterWatermarks + ui->nUserWatermarks) {
    // The sheet's watermarks the preset's order does not name follow, the printer's first.
    auto taken = [&](const WatermarkRecord& record, LONG isPrinter) {
      // The search covers entries appended so far as well, so a watermark is not added twice. Both
      // flags are reduced to zero or nonzero first, because any nonzero value marks a printer
      // entry.
      for (int32_t i = 0; i < n; ++i)
        if ((order[i].bPublic != 0) == (isPrinter != 0) && IsSameWatermark(order[i], record)) return true;
      return false;
    };
    for (int32_t i = 0; ui->pPrinterWatermarks && i < ui->nPrinterWatermarks; ++i)
      if (!taken(ui->pPrinterWatermarks[i], 1)) append(EntryFor(ui->pPrinterWatermarks[i], 1));
    for (int32_t i = 0; ui->pUserWatermarks && i < ui->nUserWatermarks; ++i)
      if (!taken(ui->pUserWatermarks[i], 0)) append(EntryFor(ui->pUserWatermarks[i], 0));
  }
  std::memcpy(ui->pWatermarkOrder, order, static_cast<size_t>(n) * sizeof(WatermarkOrderEntry));
  ui->nWatermarkOrder = n;
}

// The sheet gets its own clones and the caller keeps its lists, so ApplyEasySetToSheet can free
// its record afterwards. A null slot leaves the sheet's list of that number in place.
void ReplaceSheetInterSheetLists(const PageContext* context, PerPageEntryList* const lists[kSheetPerPageListCount]) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || !lists) return;
  for (int i = 0; i < kSheetPerPageListCount; ++i) {
    if (!lists[i]) continue;
    // The clone is made before the old list is freed, so a failed copy leaves the sheet with the
    // list it had.
    PerPageEntryList* copy = ClonePerPageEntryList(lists[i]);
    if (!copy) continue;
    FreePerPageEntryList(ui->pPerPageLists[i]);
    ui->pPerPageLists[i] = copy;
  }
}
