/*
 * Builds preset nodes from current settings, files, documents or printer data, and loads a node
 * back into a settings block and DEVMODE. Every node made here passes through a settings document
 * that is rendered to text, and the node carries that text beside its header. Loading parses the
 * text again, fills the caller's block, then brings the DEVMODE and the checksum into line.
 * Helpers supply the parts of a record: the header, the default inter-sheet lists and the form
 * entries.
 */
#include "presets.h"

#include <cstring>

#include "bindingrules.h"
#include "dialogmodel.h"
#include "dlgutils.h"
#include "featurerecord.h"
#include "formstore.h"
#include "modules.h"
#include "monodriver.h"
#include "publicmerge.h"
#include "builtin_option_lists.h"
#include "userkey.h"
#include "wingdi.h"
#include "winspool.h"
#include "winuser.h"
#include "storekey.h"
#include "wstr.h"

namespace {

void CopyCut(WCHAR* dest, size_t room, LPCWSTR text) { CopyPackedWide(dest, room, text); }

// Calls FreeSettingsDocument at the end of the scope, so the early returns below need no cleanup
// of their own for the document.
struct DocHolder {
  SettingsDocument* doc;
  ~DocHolder() { FreeSettingsDocument(doc); }
};

}  // namespace

// The printer may be null, as when presets are rebuilt for installation; the option model comes
// from the dialog record in either case.
SettingsModel PresetSettingsModel(HANDLE printer) {
  SettingsModel model;
  model.oemDev = OEMDevModel{DialogRecord(), GetTrayIndex};
  model.printer = printer;
  return model;
}

// Wipes the whole header, so flags, protection and icon must be set after this call. Without a
// printer the model stays empty, and IsPresetForDriver would then not match the preset to a named
// driver.
void FillPresetHeader(SettingsRecordHeader* header, HANDLE printer, LPCWSTR name, LPCWSTR comment) {
  memset(header, 0, sizeof *header);
  memcpy(header->tag, "ZVES", 4);
  header->versionNum = 1;
  CopyCut(header->name, 32, name);
  CopyCut(header->comment, 256, comment);
  WCHAR driver[MAX_PATH] = {};
  if (printer) GetPrinterDriverName(printer, driver, MAX_PATH);
  CopyCut(header->model, 37, driver);
  CopyCut(header->version, 16, u"1.2.6");
  CopyCut(header->system, 32, printer ? GetDriverEnvironment(printer) : nullptr);
  CopyCut(header->language, 8, GetDriverLanguageText());
}

// Both tab settings of a new list: the default tab paper the dialog services built from the
// model at attach, or, before the model is read, tab paper 9 in A4 with its usual tab layout.
static void SetDefaultTabPapers(PerPageEntryList* list) {
  // The memcpy below reads as many bytes as the list's record has, so the structure must be
  // exactly that size.
  static_assert(sizeof(TabPaperSetting) == sizeof(list->byTabSetting[0]), "a list's tab setting");
  TabPaperSetting fallback{DEFAULT_TAB_PAPER_CODE, 2100, 2970, 1860, 5, 34, 34, 10, 0};
  const TabPaperSetting* d = GetDefaultTabPaperSetting();
  for (auto& record : list->byTabSetting) std::memcpy(record, d ? d : &fallback, sizeof record);
}

// The list name doubles as the mark of a filled list: a list that already has one is left
// untouched and 0 is returned. A number without a row in the option table gets a plain name, such
// as List 3 for number 3.
int InitPerPageListEntry(PerPageEntryList* list, int listNumber) {
  if (!list || list->szListName[0]) return 0;
  SetDefaultTabPapers(list);
  OptionEntry* lists = FindBuiltinOptionList("PerPageList");
  for (int r = 0, n = CountBuiltinOptionRows(lists); r < n; ++r) {
    const OptionEntry* row = BuiltinOptionRow(lists, r);
    if (!row || row->value != listNumber) continue;
    // The row's text lies in memory directly behind its OptionEntry.
    const WCHAR* name = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(row) + sizeof(OptionEntry));
    CopyCut(list->szListName, 17, name);
    return 1;
  }
  WCHAR fallback[17];
  swprintf(fallback, 17, u"List %d", listNumber);
  CopyCut(list->szListName, 17, fallback);
  return 1;
}

// The lists are static and must not be freed. Each call resets them all, which discards changes
// made through pointers from an earlier call.
PerPageEntryList** DefaultInterSheetLists() {
  static PerPageEntryList lists[kInterSheetLists];
  static PerPageEntryList* pointers[kInterSheetLists];
  for (size_t i = 0; i < kInterSheetLists; ++i) {
    // Without this, InitPerPageListEntry would find the name from the previous call and do
    // nothing.
    memset(&lists[i], 0, sizeof lists[i]);
    InitPerPageListEntry(&lists[i], static_cast<int>(i + 1));
    pointers[i] = &lists[i];
  }
  return pointers;
}

// The model's dialog type decides whether formStore is read as a FormFileList or a FormList, so
// the caller must pass the store that goes with this record. The caller frees the result with
// LocalFree; having no forms gives null and a count of 0.
SettingsFormEntry* BuildSettingsFormEntries(const FeatureRecord* record, void* formStore, BOOL sharedFirst,
                                            DWORD* count) {
  *count = 0;
  if (!formStore || !record) return nullptr;
  bool host = record->Overlay_DlgType == 1 || record->Overlay_DlgType == 2;
  // The entries are counted first and filled in afterwards. Both passes must use the same
  // conditions, or the second would write past the array. With 2 shared and 3 own files and
  // sharedFirst set, n is 5 and the shared files take entries 0 and 1.
  DWORD n = 0;
  if (host) {
    auto* list = static_cast<FormFileList*>(formStore);
    if (sharedFirst)
      for (FormFileEntry* e = list->sharedFirst; e; e = e->next) ++n;
    for (FormFileEntry* e = list->first; e; e = e->next) ++n;
  } else {
    for (FormListEntry* e = static_cast<FormList*>(formStore)->first; e; e = e->next) n += e->registered != 0;
  }
  if (!n) return nullptr;
  auto* entries = static_cast<SettingsFormEntry*>(LocalAlloc(LPTR, n * sizeof(SettingsFormEntry)));
  if (!entries) return nullptr;
  DWORD i = 0;
  if (host) {
    auto* list = static_cast<FormFileList*>(formStore);
    auto add = [&](FormFileEntry* e) { CopyCut(entries[i++].szPath, 520, e->path); };
    if (sharedFirst)
      for (FormFileEntry* e = list->sharedFirst; e; e = e->next) add(e);
    for (FormFileEntry* e = list->first; e; e = e->next) add(e);
  } else {
    for (FormListEntry* e = static_cast<FormList*>(formStore)->first; e; e = e->next) {
      // Forms seen only on the device are left out, just as SaveFormList leaves them out of the
      // store.
      if (!e->registered) continue;
      SettingsFormEntry& f = entries[i++];
      memcpy(f.printer.szFname, e->fileName, strnlen(e->fileName, 40));
      memcpy(f.printer.szFormName, e->formName, strnlen(e->formName, 63));
      f.printer.dwSrcType = e->location;
    }
  }
  *count = i;
  return entries;
}

namespace {

// Renders the document and makes the node (both flags 0).
PresetNode* NodeFromDocument(const SettingsRecordHeader& header, SettingsDocument* doc) {
  size_t bytes = 0;
  LPWSTR text = SettingsDocumentToText(doc, &bytes);
  // A null text is an error only if a size was reported with it. The text is deleted once the node
  // is made, so the node must not point into it.
  if (!text && bytes) return nullptr;
  PresetNode* node = NewPresetNode(header, text, static_cast<DWORD>(bytes));
  delete[] text;
  return node;
}

}  // namespace

// The record built here only borrows the block and the lists; the form entries are its one
// allocation of its own. That is why it is released with LocalFree after the forms, and why the
// caller keeps everything it passed in.
PresetNode* CreatePresetFromSettings(LPCWSTR name, LPCWSTR comment, DWORD flagsLow, DWORD flagsHigh, WORD protect,
                                     WORD iconShown, WORD iconNumber, HANDLE printer, DocDMode* block,
                                     const PresetSheetLists* lists) {
  if (!block) return nullptr;
  auto record = static_cast<SettingsRecord*>(LocalAlloc(LPTR, sizeof(SettingsRecord)));
  if (!record) return nullptr;
  DocHolder holder{CreateSettingsDocument()};
  if (!holder.doc) {
    LocalFree(record);
    return nullptr;
  }
  FillPresetHeader(&record->header, printer, name, comment);
  // Spreads the two words over eight flag bytes, lowest byte first: a flagsLow of 0x0102 gives
  // flags[0] = 2 and flags[1] = 1, and flagsHigh fills bytes 4 to 7.
  for (int i = 0; i < 4; ++i) {
    record->header.flags[i] = static_cast<BYTE>(flagsLow >> (8 * i));
    record->header.flags[4 + i] = static_cast<BYTE>(flagsHigh >> (8 * i));
  }
  record->header.protect = protect;
  record->header.iconShown = iconShown;
  record->header.iconNumber = iconNumber;
  record->docDMode = block;
  SettingsFormEntry* forms = nullptr;
  if (lists) {
    for (size_t i = 0; i < kInterSheetLists; ++i) record->interSheet[i] = lists->interSheet[i];
    record->sharedWatermarks = reinterpret_cast<WatermarkRecord*>(const_cast<WatermarkRecord*>(lists->sharedWatermarks));
    record->sharedWatermarkCount = lists->sharedWatermarkCount;
    record->userWatermarks = reinterpret_cast<WatermarkRecord*>(const_cast<WatermarkRecord*>(lists->userWatermarks));
    record->userWatermarkCount = lists->userWatermarkCount;
    record->watermarkOrder = const_cast<WatermarkOrderEntry*>(lists->order);
    record->watermarkOrderCount = lists->orderCount;
    for (int i = 0; i < 3; ++i) {
      record->profiles[i] = lists->profiles[i];
      record->profileCounts[i] = lists->profileCounts[i];
    }
    const FeatureRecord* model = DialogRecord();
    // Shared form files go into the record only for a model whose Overlay_Shared is 1.
    BOOL shared = model && model->Overlay_Shared == 1;
    DWORD count = 0;
    forms = BuildSettingsFormEntries(model, lists->formStore, shared, &count);
    if (count && !forms) {
      LocalFree(record);
      return nullptr;
    }
    record->forms = forms;
    record->formCount = count;
  } else {
    // Without sheet lists the record gets the built-in watermarks and the default inter-sheet
    // lists, and holds no forms or profiles.
    record->sharedWatermarks = reinterpret_cast<WatermarkRecord*>(const_cast<WatermarkRecord*>(BuiltInWatermarks()));
    record->sharedWatermarkCount = BuiltInWatermarkCount();
    PerPageEntryList** defaults = DefaultInterSheetLists();
    for (size_t i = 0; i < kInterSheetLists; ++i) record->interSheet[i] = defaults[i];
  }
  PresetNode* node = nullptr;
  if (WritePresetRecord(holder.doc, PresetSettingsModel(printer), record)) node = NodeFromDocument(record->header, holder.doc);
  if (forms) LocalFree(forms);
  LocalFree(record);
  return node;
}

PresetNode* CreatePresetFromFile(LPCWSTR path, LPCWSTR name, LPCWSTR comment) {
  DocHolder holder{ReadSettingsDocumentFile(path)};
  if (!holder.doc) return nullptr;
  SettingsRecordHeader header{};
  if (!ReadPresetHeader(holder.doc, nullptr, &header, nullptr)) return nullptr;
  memset(header.flags, 0, sizeof header.flags);
  header.protect = header.iconShown = header.iconNumber = 0;
  // A null name or comment keeps the one in the file, while an empty string replaces it.
  if (name) CopyCut(header.name, 32, name);
  if (comment) CopyCut(header.comment, 256, comment);
  // The changed header goes back into the document before rendering, so that the text and the
  // node's own header agree.
  if (!WritePresetHeader(holder.doc, &header)) return nullptr;
  return NodeFromDocument(header, holder.doc);
}

// The document stays with the caller, who still has to free it.
PresetNode* CreatePresetFromDocument(SettingsDocument* doc) {
  if (!doc) return nullptr;
  SettingsRecordHeader header{};
  if (!ReadPresetHeader(doc, nullptr, &header, nullptr)) return nullptr;
  memset(header.flags, 0, sizeof header.flags);
  header.protect = header.iconShown = header.iconNumber = 0;
  return NodeFromDocument(header, doc);
}

PresetNode* CreateDefaultPreset(HANDLE printer) {
  if (!printer) return nullptr;
  std::u16string value = u"DefaultEasySet";
  DWORD type = 0, needed = 0;
  // The call without a buffer only asks for the size, so ERROR_MORE_DATA is the expected answer;
  // any other means there is no stored default preset to use.
  if (GetPrinterDataW(printer, value.data(), &type, nullptr, 0, &needed) != ERROR_MORE_DATA || !needed) return nullptr;
  BYTE* data = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
  if (!data) return nullptr;
  DocHolder holder{nullptr};
  if (GetPrinterDataW(printer, value.data(), &type, data, needed, &needed) == ERROR_SUCCESS)
    holder.doc = ParseSettingsTextBytes(reinterpret_cast<LPCWSTR>(data), needed);
  LocalFree(data);
  if (!holder.doc) return nullptr;
  SettingsRecordHeader header;
  FillPresetHeader(&header, printer, u"Default", u"");
  // Has to follow FillPresetHeader, which clears the whole header. The header stored in the
  // printer data is replaced as well.
  header.protect = 1;
  if (!WritePresetHeader(holder.doc, &header)) return nullptr;
  return NodeFromDocument(header, holder.doc);
}

// Fills the caller's block and returns a record that points to it, to be released with
// FreeSettingsRecord. On failure the result is null and the reason is in the last error.
SettingsRecord* LoadPresetRecord(HANDLE printer, const PresetNode* node, DocDMode* block) {
  if (!node || !block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto record = static_cast<SettingsRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SettingsRecord)));
  if (!record) return nullptr;
  record->header = node->header;
  record->docDMode = block;
  DocHolder holder{ParseSettingsTextBytes(reinterpret_cast<LPCWSTR>(node->text), node->header.textLength)};
  if (!holder.doc) {
    // The error is saved around the cleanup, since freeing may change it.
    DWORD error = GetLastError();
    FreeSettingsRecord(record);
    SetLastError(error);
    return nullptr;
  }
  BOOL ok = SerializePresetRecord(FALSE, holder.doc, PresetSettingsModel(printer), record);
  DWORD error = GetLastError();
  WCHAR printerName[MAX_PATH] = {};
  if (printer) GetPrinterNameOfHandle(printer, printerName, MAX_PATH);
  // This runs even if reading the record failed, so the block may have changed although null is
  // returned. The error was saved above because this call can overwrite it.
  ApplyMonoDriverDefaults(block, printer, printerName);
  if (!ok) {
    FreeSettingsRecord(record);
    SetLastError(error);
    return nullptr;
  }
  return record;
}

// Neither devMode nor block may be null; a null node is refused inside LoadPresetRecord. After a
// failure the block must not be taken as unchanged.
BOOL LoadPresetIntoDevMode(HANDLE printer, const PresetNode* node, DEVMODEW* devMode, DocDMode* block) {
  if (!devMode || !block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SettingsRecord* record = LoadPresetRecord(printer, node, block);
  if (!record) return FALSE;
  // Only the values now in the block are wanted here. The block is used further below, so it must
  // outlive the record.
  FreeSettingsRecord(record);
  // The kind is 0 for the default entry, 2 for a private preset and 1 for any other. The default
  // entry is recorded without a name, which is why the name is cleared first.
  block->CurrentEasySetKind = static_cast<uint8_t>(node->isDefaultEntry ? 0 : node->isPrivate ? 2 : 1);
  memset(block->CurrentEasySetName, 0, sizeof block->CurrentEasySetName);
  if (!node->isDefaultEntry) CopyPackedWide(block->CurrentEasySetName, 32, node->header.name);
  WCHAR printerName[MAX_PATH] = {};
  if (printer) GetPrinterNameOfHandle(printer, printerName, MAX_PATH);
  UpdateCmnDModeArea(DialogRecord(), devMode, block, nullptr, nullptr, printerName[0] ? printerName : nullptr);
  // Stays last, because a later change to the block would no longer match its checksum.
  UpdateDModeChecksum(block);
  return TRUE;
}

DWORD GetPresetIconCount() {
  HBITMAP strip = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(480));
  if (!strip) return 0;
  BITMAP info{};
  GetObjectW(strip, sizeof info, &info);
  DeleteObject(strip);
  // The icons are counted in steps of 16 pixels along the longer side, so the strip may run either
  // way: 320 by 16 and 16 by 320 both give 20.
  LONG longer = info.bmWidth > info.bmHeight ? info.bmWidth : info.bmHeight;
  return static_cast<DWORD>(longer / 16);
}
