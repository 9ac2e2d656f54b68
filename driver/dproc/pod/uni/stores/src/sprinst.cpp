// Settings export, import and the default-setting export.
#include "sprinst.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "attach.h"
#include "authstore.h"
#include "dialogmodel.h"
#include "dlgutils.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "formstore.h"
#include "intersheetlists.h"
#include "mytabsettingshooks.h"
#include "presets.h"
#include "sheetpresets.h"
#include "publicmerge.h"
#include "sprinstcommon.h"
#include "storekey.h"
#include "userregistry.h"
#include "watermarkstore.h"
#include "wstr.h"

namespace {

// The result texts by code: "ERMSG_00" to "ERMSG_15", then "ERMSG_XX" for any other code.
constexpr DWORD kMessageBytes = 290;
// Rows 0 to 15 belong to the codes of the same number, and the last row, 16, holds the fallback
// text.
constexpr int kMessageRows = 17;
// Each slot is null or a LocalAlloc block. SPRINST_GetErrorMsg hands out these pointers
// themselves, so a text it returned is gone once the table is freed or loaded again.
char* g_messages[kMessageRows];

// The buffer needs room for 16 bytes and is written for the numbered rows alone: row 7 gives
// "ERMSG_07", while row 16 returns the literal and leaves the buffer untouched.
const char* MessageKey(int row, char* buffer) {
  if (row == kMessageRows - 1) return "ERMSG_XX";
  snprintf(buffer, 16, "ERMSG_%02d", row);
  return buffer;
}

// Owns the document, so that every early return of an entry point releases it.
struct DocHolder {
  SettingsDocument* doc;
  ~DocHolder() { FreeSettingsDocument(doc); }
};

// The block is zeroed, so lists that were not loaded yet are null with a count of 0 when an early
// return frees the record. The allocation can fail: callers test record before using it.
struct RecordHolder {
  SettingsRecord* record = static_cast<SettingsRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SettingsRecord)));
  ~RecordHolder() {
    if (!record) return;
    // The caller's lists are the record's own here: all of them come from this call.
    FreeSettingsRecord(record);
  }
};

// A copy on the process heap, as the record's lists are freed.
template <typename T>
T* HeapCopy(const void* data, DWORD count) {
  // Null stands for an empty list as well as for a failed allocation. A caller that must tell the
  // two apart checks the count too, as LoadRecordForms does.
  if (!count || !data) return nullptr;
  auto* copy = static_cast<T*>(HeapAlloc(GetProcessHeap(), 0, count * sizeof(T)));
  if (copy) memcpy(copy, data, count * sizeof(T));
  return copy;
}

// The printer's custom paper list, its count held to the papers the stored value holds (at
// most the list's 509).
void ReadCustomPapers(HANDLE printer, SettingsCustomPaperList* list) {
  std::u16string name = u"CustomPaperData";
  DWORD type = 0, needed = 0;
  // On failure the list stays as the caller passed it, which is zeroed inside a new record and so
  // counts no papers.
  if (GetPrinterDataW(printer, name.data(), &type, reinterpret_cast<BYTE*>(list), sizeof *list, &needed) !=
      ERROR_SUCCESS)
    return;
  constexpr DWORD kHead = offsetof(SettingsCustomPaperList, entries);
  // The stored count is not taken at its word. A value that holds the head and three whole papers
  // gives 3, so a stored count of 10 is cut to 3; a value shorter than the head gives 0.
  LONG held = needed < kHead ? 0 : static_cast<LONG>((needed - kHead) / sizeof(SettingsCustomPaper));
  if (list->count > held) list->count = static_cast<int16_t>(held);
}

// Writes the whole fixed-size structure whatever its count, so a value stored here passes the size
// check in ReadCustomPapers with room for every entry.
BOOL WriteCustomPapers(HANDLE printer, const SettingsCustomPaperList* list) {
  std::u16string name = u"CustomPaperData";
  return SetPrinterDataW(printer, name.data(), REG_BINARY, reinterpret_cast<BYTE*>(const_cast<SettingsCustomPaperList*>(list)),
                         sizeof *list) == ERROR_SUCCESS;
}

// The printer's own forms (not the shared folder's) as settings entries; 6 when memory is short.
int LoadRecordForms(const SprinstPrinter& p, SettingsRecord* record) {
  const FeatureRecord* model = DialogRecord();
  // The model decides which of two list types is loaded. The void pointer does not remember the
  // type, so the release below must ask the same question again.
  void* store = ModelUsesFormFiles(model) ? static_cast<void*>(LoadFormFileList(SprinstCompany(), p.name, p.driver))
                                    : static_cast<void*>(LoadFormList(SprinstCompany(), p.name, p.driver));
  // A store that cannot be loaded counts as a printer without forms, not as an error; the record
  // keeps its null list.
  if (!store) return kSprinstOk;
  DWORD count = 0;
  SettingsFormEntry* forms = BuildSettingsFormEntries(model, store, FALSE, &count);
  if (ModelUsesFormFiles(model)) FreeFormFileList(static_cast<FormFileList*>(store));
  else FreeFormList(static_cast<FormList*>(store));
  if (count && !forms) return kSprinstNoMemory;
  // The built entries are a LocalAlloc block, but the record's lists are released from the process
  // heap, hence the copy before LocalFree.
  record->forms = HeapCopy<SettingsFormEntry>(forms, count);
  if (forms) LocalFree(forms);
  if (count && !record->forms) return kSprinstNoMemory;
  // Set last, so that a count above 0 never stands beside a null list.
  record->formCount = count;
  return kSprinstOk;
}

// Replaces the printer's own forms with the record's; the number added.
DWORD StoreRecordForms(const SprinstPrinter& p, const SettingsRecord* record) {
  const FeatureRecord* model = DialogRecord();
  DWORD added = 0;
  if (ModelUsesFormFiles(model)) {
    FormFileList* list = LoadFormFileList(SprinstCompany(), p.name, p.driver);
    // The return value of 0 covers a list that cannot be loaded as well as one with nothing added.
    if (!list) return 0;
    while (list->first) RemoveFormFileEntry(list, list->first);
    for (DWORD i = 0; i < record->formCount; ++i) {
      WCHAR path[521] = {};
      memcpy(path, record->forms[i].szPath, sizeof record->forms[i].szPath);
      // Counts the paths the list accepted, which can be fewer than the record holds.
      added += AddFormFileEntry(list, path) != nullptr;
    }
    SaveFormFileList(list);
    FreeFormFileList(list);
    return added;
  }
  FormList* list = LoadFormList(SprinstCompany(), p.name, p.driver);
  if (!list) return 0;
  for (FormListEntry* e = list->first; e;) {
    // The link is read before the entry is removed, because the entry cannot be used afterwards.
    // Entries without the registered mark stay in the list.
    FormListEntry* next = e->next;
    if (e->registered) RemoveFormListEntry(list, e);
    e = next;
  }
  for (DWORD i = 0; i < record->formCount; ++i) {
    const auto& f = record->forms[i].printer;
    // Both buffers are zeroed and one character longer than what is copied (40 of 41, 63 of 64),
    // so a field filled to its end without a terminator still becomes a proper string.
    CHAR file[41] = {}, form[64] = {};
    memcpy(file, f.szFname, 40);
    memcpy(form, f.szFormName, 63);
    // A form the list does not take is skipped and not counted. Import limits the sheet's form
    // position by this number, so it must be the number really added.
    FormListEntry* entry = AddFormListEntry(list, file, f.dwSrcType);
    if (!entry) continue;
    memcpy(entry->formName, form, sizeof entry->formName);
    // Gives the entry the mark by which the removal loop above knows the printer's own forms.
    entry->registered = 1;
    ++added;
  }
  SaveFormList(list);
  FreeFormList(list);
  return added;
}

// The user's lists, the printer's watermarks and the profiles into the record (export).
int LoadRecordLists(const SprinstPrinter& p, SettingsRecord* record) {
  // Lists are numbered from 1 but the record's array starts at 0: list 1 goes to interSheet[0].
  for (int n = 1; n <= static_cast<int>(kInterSheetLists); ++n) {
    PerPageEntryList* list = LoadUserInterSheetList(SprinstCompany(), p.name, p.driver, n, FALSE);
    if (!list) return kSprinstNoMemory;
    InitPerPageListEntry(list, n);
    // The record owns the list from here on; if a later step fails, the caller's RecordHolder
    // frees it.
    record->interSheet[n - 1] = list;
  }
  if (int code = LoadRecordForms(p, record)) return code;
  WatermarkRecord* shared = nullptr;
  WatermarkRecord* own = nullptr;
  WatermarkOrderEntry* order = nullptr;
  DWORD sharedCount = LoadPrinterWatermarks(p.handle, &shared);
  DWORD ownCount = LoadUserWatermarks(SprinstCompany(), p.name, p.driver, &own);
  // The order is worked out against both watermark lists, so it can only be loaded after them.
  DWORD orderCount = LoadWatermarkOrder(SprinstCompany(), p.name, p.driver, sharedCount, shared, ownCount, own, &order);
  record->sharedWatermarks = HeapCopy<WatermarkRecord>(shared, sharedCount);
  // The count follows the copy, not the load: where there is no copy it is 0, so that nobody walks
  // a null list. The other lists below keep the same rule.
  record->sharedWatermarkCount = record->sharedWatermarks ? sharedCount : 0;
  record->userWatermarks = HeapCopy<WatermarkRecord>(own, ownCount);
  record->userWatermarkCount = record->userWatermarks ? ownCount : 0;
  record->watermarkOrder = HeapCopy<WatermarkOrderEntry>(order, orderCount);
  record->watermarkOrderCount = record->watermarkOrder ? orderCount : 0;
  // The loaded lists are LocalAlloc blocks and are done with once the record has its own copies.
  for (void* list : {static_cast<void*>(shared), static_cast<void*>(own), static_cast<void*>(order)})
    if (list) LocalFree(list);
  BYTE* profiles[3] = {};
  DWORD counts[3] = {};
  LoadRgbSourceProfileList(p.handle, &profiles[0], &counts[0]);
  LoadSimulationProfileList(p.handle, &profiles[1], &counts[1]);
  LoadDestinationProfileList(p.handle, &profiles[2], &counts[2]);
  for (int i = 0; i < 3; ++i) {
    // The loaders count entries while the copy is made in bytes, so three profiles need 3 *
    // PROFILE_ENTRY_BYTES. The record keeps the number of entries.
    record->profiles[i] = HeapCopy<BYTE>(profiles[i], counts[i] * PROFILE_ENTRY_BYTES);
    record->profileCounts[i] = record->profiles[i] ? counts[i] : 0;
    if (profiles[i]) FreeLocalBlock(profiles[i]);
  }
  return kSprinstOk;
}

// The method is the first of four bytes, so a stored one lies between 0 and 255 and cannot be
// mistaken for 0xFFFFFFFF, which means that no value could be read.
DWORD ReadUserOutputMethod(HANDLE printer) {
  BYTE value[4] = {};
  return ReadOutputMethodValue(printer, SprinstCompany(), value, sizeof value) ? value[0] : 0xFFFFFFFF;
}

void FillExportHeader(SettingsRecordHeader* header, HANDLE printer) {
  FillPresetHeader(header, printer, u"DD-SETTING", u"");
}

// The record's parts that every read needs from the printer (import and default setting).
int LoadPrinterParts(const SprinstPrinter& p, SettingsRecord* record) {
  // Import calls this before the file is read into the same record. The other way round, the
  // printer's values would overwrite those of the file.
  if (int code = ReadDevOptionOrDefault(&record->devOption, p.handle)) return code;
  ReadCustomPapers(p.handle, &record->customPapers);
  record->excelJobCtrl = ReadUserExcelJobCtrl(p.handle, SprinstCompany());
  return kSprinstOk;
}

// A section that failed without a key of its own named: the section and its error.
void NoteFailedSection(void*, const char* section, BOOL ok, DWORD error) {
  // Keeps the first problem noted, so a message that names the exact key is not replaced by this
  // more general one about its section.
  if (!ok && SettingsProblem().empty())
    NoteSettingsProblem(std::string("section [") + section + "] cannot be read (error " + std::to_string(error) + ")");
}

// The whole file or nothing: a file that is damaged, or one of whose keys or sections cannot be
// read, is refused before anything is stored.
int ReadSettingsFile(LPCWSTR path, const SprinstPrinter& p, SettingsRecord* record, DocHolder* doc) {
  // The document is handed to the caller's holder at once, so it is released there even if a later
  // step fails, and SPRINST_DefaultSetting can still turn it into text afterwards.
  doc->doc = ReadSettingsDocumentFile(path);
  if (!doc->doc) return kSprinstReadFile;
  SettingsModel model = PresetSettingsModel(p.handle);
  model.printer = nullptr;  // the driver-user value is stored by the caller once the file is accepted
  // FALSE reads from the document into the record; export passes TRUE for the other direction. The
  // callers point record->docDMode at a copy of the block first, as a refused file may already
  // have changed part of it.
  if (!SerializeSettingsRecord(FALSE, doc->doc, model, record, NoteFailedSection, nullptr)) return kSprinstReadFile;
  return kSprinstOk;
}

void StoreDriverUserPass(const SprinstPrinter& p, const SettingsRecord* record) {
  // Written only if the file supplied the value and the printer was opened with full access.
  // Import can run without that access; SPRINST_DefaultSetting cannot.
  if (!record->driverUserPassRead || !p.fullAccess) return;
  std::u16string name = u"VexlinkDrvUserPass";
  SetPrinterDataW(p.handle, name.data(), REG_BINARY,
                  reinterpret_cast<BYTE*>(const_cast<SettingsDriverUserPass*>(&record->driverUserPass)),
                  sizeof record->driverUserPass);
}

}  // namespace

// Rebuilds the message table from the data file. The old texts go first, so it may be called
// again; if the section is missing or unreadable the table stays empty and SPRINST_GetErrorMsg
// returns an empty string.
void LoadSprinstErrorMessages(DriverDataFile* file) {
  FreeSprinstErrorMessages();
  DWORD at = FindDriverDataSection(file, "DDQEL_ErrMsg");
  DriverDataSectionHeader header{};
  DriverDataSectionDescriptor descriptor{};
  if (!at || !ReadSectionHeader(file, at, &header) || !ReadSectionDescriptor(file, at + 52, &descriptor)) return;
  DWORD node = header.firstNode;
  // The walk ends at a zero link or after descriptor.count nodes, whichever comes first, so a
  // chain that links back to itself cannot keep it running.
  for (DWORD i = 0; node && i < descriptor.count; ++i) {
    DriverDataListNode entry{};
    if (!ReadEntryNode(file, node, &entry)) break;
    CHAR key[291] = {};
    if (entry.key) ReadDriverDataString(file, entry.key, key, sizeof key);
    for (int row = 0; row < kMessageRows; ++row) {
      char buffer[16];
      // A row that is already filled is passed over, so the first of two entries with the same key
      // wins. Case does not matter in the comparison.
      if (g_messages[row] || _stricmp(key, MessageKey(row, buffer)) != 0) continue;
      // The row counts as taken once its block exists. If the entry has no readable value, the
      // zeroed block is an empty text, and that is what the caller gets instead of the fallback.
      g_messages[row] = static_cast<char*>(LocalAlloc(LPTR, kMessageBytes));
      WCHAR wide[290] = {};
      // One byte less than the block is offered to the conversion, which leaves the last zero byte
      // as terminator.
      if (g_messages[row] && entry.value && ReadDriverDataWString(file, entry.value, wide, 290))
        WideCharToMultiByte(CP_ACP, 0, wide, -1, g_messages[row], kMessageBytes - 1, nullptr, nullptr);
    }
    node = entry.next;
  }
}

// The slots are set back to null because the loader takes a null slot as free and
// SPRINST_GetErrorMsg takes it as having no text. This also makes a second call harmless.
void FreeSprinstErrorMessages() {
  for (char*& m : g_messages) {
    if (m) LocalFree(m);
    m = nullptr;
  }
}

// The text is copied into a string of the calling thread, so the pointer holds until that thread
// calls again. Each import or export clears the problem when it starts, so the detail has to be
// fetched before the next one.
QXVUIPRC_EXPORT LPCSTR SPRINST_GetErrorDetail() {
  thread_local std::string detail;
  detail = SettingsProblem();
  return detail.c_str();
}

// Code 7 gives row 7 if it was loaded; codes such as -1 or 42, and rows without a text, give the
// fallback row. The result is never null and belongs to the table, so the caller must not free it.
QXVUIPRC_EXPORT LPCSTR SPRINST_GetErrorMsg(int code) {
  if (code >= 0 && code <= 15 && g_messages[code]) return g_messages[code];
  if (g_messages[kMessageRows - 1]) return g_messages[kMessageRows - 1];
  return "";
}

// Tells whether a file's header fits this printer. The checks run in the order version, driver,
// language, and the first mismatch decides the code.
int CheckSettingsHeader(const SettingsRecordHeader& header, HANDLE printer) {
  if (header.versionNum != 1) return kSprinstRecordVersion;
  WCHAR driver[MAX_PATH] = {}, model[38] = {}, language[9] = {};
  GetPrinterDriverName(printer, driver, MAX_PATH);
  // The header fields are copied into zeroed, longer buffers because a full field need not carry a
  // terminator.
  memcpy(model, header.model, sizeof header.model);
  memcpy(language, header.language, sizeof header.language);
  WCHAR cut[38] = {};
  lstrcpynW(cut, driver, 37);  // the header keeps 36 characters of the name
  // Only the kept part can be compared: of a driver name with 40 characters the last four play no
  // role. Case counts here, but not for the language below.
  if (wcscmp(model, cut) != 0) return kSprinstOtherDriver;
  if (_wcsicmp(language, GetDriverLanguageText()) != 0) return kSprinstOtherLanguage;
  return kSprinstOk;
}

// Reads into a buffer of its own, so the destination is untouched when an error is returned.
int ReadDevOptionOrDefault(DevOption* destination, HANDLE printer) {
  std::u16string name = u"DevOption";
  DWORD type = 0, needed = 0;
  auto buffer = std::make_unique<DevOption>();
  DWORD status = GetPrinterDataW(printer, name.data(), &type, reinterpret_cast<BYTE*>(buffer.get()), sizeof(DevOption),
                                 &needed);
  // Only a value that does not exist is replaced by the defaults. Any other error is reported, so
  // that a failed read is not taken for a printer without settings.
  if (status == ERROR_FILE_NOT_FOUND) *buffer = DefaultDevOption();
  else if (status != ERROR_SUCCESS) return kSprinstReadDevOption;
  *destination = *buffer;
  return kSprinstOk;
}

// Stores the DEVMODE as the current user's default (level 9) and, if global is set, also as the
// printer's default for all users (level 8), which needs full access to the printer.
int StoreDefaultDevMode(DEVMODEW* devMode, HANDLE printer, BOOL global) {
  DocDMode* block = FindOEMDevPtrBounded(devMode, devMode->dmSize + devMode->dmDriverExtra);
  // The checksum must match the block's final contents, so it is renewed before either level is
  // written.
  if (block) UpdateDModeChecksum(block);
  PRINTER_INFO_9W user{devMode};
  if (!SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&user), 0)) return kSprinstStoreDevMode;
  PRINTER_INFO_8W machine{devMode};
  if (global && !SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(&machine), 0)) return kSprinstStoreDevMode;
  return kSprinstOk;
}

namespace {
// Both hooks are null until registered, and export and import skip a null one.
MyTabSettingsExportFn g_myTabExport = nullptr;
MyTabSettingsImportFn g_myTabImport = nullptr;
}  // namespace

void RegisterMyTabSettingsFile(MyTabSettingsExportFn exporter, MyTabSettingsImportFn importer) {
  g_myTabExport = exporter;
  g_myTabImport = importer;
}

// Collects the printer's and the user's settings in a record and writes them to the file. Default
// access is enough, since nothing is stored on the printer here.
QXVUIPRC_EXPORT int SPRINST_SettingExport(LPCSTR printerName, LPCSTR path) {
  ClearSettingsProblem();
  SprinstPrinter p;
  WCHAR file[MAX_PATH];
  if (int code = p.Open(printerName, 0)) return code;
  if (!SprinstWideText(path, file) || !file[0]) return kSprinstWriteFile;
  if (int code = p.LoadDefaultDevMode()) return code;
  DWORD method = ReadUserOutputMethod(p.handle);
  // The user's separately stored output method takes precedence over the one in the DEVMODE;
  // without a stored one the block keeps its own.
  if (method != 0xFFFFFFFF) p.block->nOutputMethod = static_cast<uint8_t>(method);
  RecordHolder holder;
  SettingsRecord* record = holder.record;
  if (!record) return kSprinstNoMemory;
  FillExportHeader(&record->header, p.handle);
  // The record only borrows the block inside p.devMode. Since locals are destroyed in reverse
  // order, the record is released before the DEVMODE that it points into.
  record->docDMode = p.block;
  if (int code = LoadRecordLists(p, record)) return code;
  if (int code = ReadDevOptionOrDefault(&record->devOption, p.handle)) return code;
  ReadCustomPapers(p.handle, &record->customPapers);
  record->excelJobCtrl = ReadUserExcelJobCtrl(p.handle, SprinstCompany());
  DocHolder doc{CreateSettingsDocument()};
  if (!doc.doc) return kSprinstNoMemory;
  if (!SerializeSettingsRecord(TRUE, doc.doc, PresetSettingsModel(p.handle), record)) return kSprinstWriteFile;
  if (!WriteSettingsDocumentFile(doc.doc, file)) return kSprinstWriteFile;
  // The hook receives the path of the file, so it runs only after the file has been written.
  if (g_myTabExport) g_myTabExport(p.handle, file, &record->devOption);
  return kSprinstOk;
}

// Reads and checks the whole file first, then stores it. With full access everything is stored;
// with default access only the user's own parts are, and the printer-wide values stay as they are.
QXVUIPRC_EXPORT int SPRINST_SettingImport(LPCSTR printerName, LPCSTR path) {
  ClearSettingsProblem();
  SprinstPrinter p;
  WCHAR file[MAX_PATH];
  if (int code = p.Open(printerName, 2)) return code;
  if (!SprinstWideText(path, file) || !file[0]) return kSprinstReadFile;
  if (int code = p.LoadDefaultDevMode()) return code;
  RecordHolder holder;
  SettingsRecord* record = holder.record;
  if (!record) return kSprinstNoMemory;
  record->docDMode = p.block;
  if (int code = LoadPrinterParts(p, record)) return code;
  // The file is read into a copy: a refused file leaves the printer's block as it was.
  auto block = std::make_unique<DocDMode>(*p.block);
  record->docDMode = block.get();
  DocHolder doc{nullptr};
  if (int code = ReadSettingsFile(file, p, record, &doc)) return code;
  if (int code = CheckSettingsHeader(record->header, p.handle)) return code;
  *p.block = *block;
  if (g_myTabImport) g_myTabImport(p.handle, file, &record->devOption);
  // The accepted settings now live in the printer's own block, the one that the rest of the
  // function adjusts and stores.
  record->docDMode = p.block;
  StoreDriverUserPass(p, record);

  EnsureExcelJobCtrlKey(p.handle, nullptr, SprinstCompany());
  WriteUserExcelJobCtrl(p.handle, record->excelJobCtrl, SprinstCompany());
  for (int n = 1; n <= static_cast<int>(kInterSheetLists); ++n)
    if (record->interSheet[n - 1]) SaveUserInterSheetList(SprinstCompany(), p.name, p.driver, n, record->interSheet[n - 1]);
  DWORD forms = StoreRecordForms(p, record);
  auto* shared = reinterpret_cast<const WatermarkRecord*>(record->sharedWatermarks);
  auto* own = reinterpret_cast<const WatermarkRecord*>(record->userWatermarks);
  // An absent list is saved with the address of this static entry, so that the save functions get
  // a valid pointer.
  static const WatermarkRecord kNone{};
  if (p.fullAccess) SavePrinterWatermarksByHandle(p.handle, shared ? shared : &kNone, record->sharedWatermarkCount);
  SaveUserWatermarks(SprinstCompany(), p.name, p.driver, own ? own : &kNone, record->userWatermarkCount);
  static const WatermarkOrderEntry kNoEntry{};
  SaveWatermarkOrder(SprinstCompany(), p.name, p.driver, record->watermarkOrder ? record->watermarkOrder : &kNoEntry,
                     record->watermarkOrderCount);
  // All three profile lists are saved as empty; the profiles held in the record are not stored.
  SaveRgbSourceProfileList(p.handle, nullptr, 0);
  SaveSimulationProfileList(p.handle, nullptr, 0);
  SaveDestinationProfileList(p.handle, nullptr, 0);
  // Without full access the file's shared watermarks were not stored, so the printer's own number
  // counts. If the file has five and the printer two, positions are limited by two.
  DWORD sharedCount = p.fullAccess ? record->sharedWatermarkCount : 0;
  if (!p.fullAccess) {
    WatermarkRecord* stored = nullptr;
    sharedCount = LoadPrinterWatermarks(p.handle, &stored);
    if (stored) LocalFree(stored);
  }
  // The block's list positions refer to the lists as they are now stored, which is why this
  // follows the saving of forms and watermarks.
  ClampSheetListPositions(forms, sharedCount, record->userWatermarkCount, p.block);
  Prc_UpdateCmnDModeArea(p.devMode, p.block, nullptr, nullptr, p.name);
  if (p.fullAccess) {
    std::u16string name = u"DevOption";
    if (SetPrinterDataW(p.handle, name.data(), REG_BINARY, reinterpret_cast<BYTE*>(&record->devOption),
                        sizeof(DevOption)) != ERROR_SUCCESS)
      return kSprinstWriteDevOption;
    WriteCustomPapers(p.handle, &record->customPapers);
    // This value is derived from the DevOption, so it has to be written anew along with it.
    WritePrinterDword(p.handle, u"LDCol",
                      IsCollateOptionAvailable(DialogRecord(), GetDeviceOptionTable(), &record->devOption, 1) ? 1 : 0);
  }
  // The same layout that ReadUserOutputMethod reads: the method in the first byte, zeros after it.
  BYTE method[4] = {p.block->nOutputMethod, 0, 0, 0};
  WriteOutputMethodValue(p.handle, SprinstCompany(), method);
  p.block->bAutoApply = 1;
  UpdateDModeChecksum(p.block);
  int code = StoreDefaultDevMode(p.devMode, p.handle, p.fullAccess);
  if (code) return code;
  // The checksum of the block stored with the flag, so that the sheet tells this DEVMODE from
  // any other that carries the flag.
  DWORD checksum = ComputeDModeChecksum(p.block);
  // The checksum is recorded only after the DEVMODE was stored successfully. It goes under the
  // user's key here and, with full access, to the printer under the same value name.
  if (HKEY key = OpenStoreKey(SprinstCompany(), p.driver, p.name, nullptr, TRUE)) {
    WriteStoreDword(key, kAutoApplyChecksumValue, checksum);
    RegCloseKey(key);
  }
  if (p.fullAccess) WritePrinterDword(p.handle, kAutoApplyChecksumValue, checksum);
  return kSprinstOk;
}

// Stores the file's settings as the printer's default-setting values. The current DEVMODE is left
// alone: the file is read into a copy of the block, and only the Default values are written.
QXVUIPRC_EXPORT int SPRINST_DefaultSetting(LPCSTR printerName, LPCSTR path) {
  ClearSettingsProblem();
  SprinstPrinter p;
  WCHAR file[MAX_PATH];
  if (int code = p.Open(printerName, 1)) return code;
  if (!SprinstWideText(path, file) || !file[0]) return kSprinstReadFile;
  if (int code = p.LoadDefaultDevMode()) return code;
  auto block = std::make_unique<DocDMode>(*p.block);
  RecordHolder holder;
  SettingsRecord* record = holder.record;
  if (!record) return kSprinstNoMemory;
  record->docDMode = block.get();
  // Starts from the built-in device options, not from the printer's stored ones as import does.
  record->devOption = DefaultDevOption();
  DocHolder doc{nullptr};
  if (int code = ReadSettingsFile(file, p, record, &doc)) return code;
  if (int code = CheckSettingsHeader(record->header, p.handle)) return code;
  StoreDriverUserPass(p, record);
  if (!WritePrinterDword(p.handle, u"DefaultExcelJobCtrl", record->excelJobCtrl)) return kSprinstWriteDefaults;
  // The stored default must not name a selected preset, so its kind and name are cleared, before
  // the checksum that covers them is renewed.
  block->CurrentEasySetKind = 0;
  memset(block->CurrentEasySetName, 0, sizeof block->CurrentEasySetName);
  UpdateDModeChecksum(block.get());
  ValueStore values;
  values.printer = p.handle;
  if (!values.Write(u"DefaultOEMDEV", REG_BINARY, block.get(), sizeof(DocDMode))) return kSprinstWriteDefaults;
  if (!values.Write(u"DefaultDevOption", REG_BINARY, &record->devOption, sizeof(DevOption))) return kSprinstWriteDefaults;
  size_t bytes = 0;
  LPWSTR text = SettingsDocumentToText(doc.doc, &bytes);
  // The result is kept in a variable so that the text can be released before returning on either
  // outcome.
  BOOL ok = values.Write(u"DefaultEasySet", REG_BINARY, text, static_cast<DWORD>(bytes));
  delete[] text;
  return ok ? kSprinstOk : kSprinstWriteDefaults;
}
