/*
 * Installs the presets named in a driver data file into a printer's shared preset store, once per
 * printer. The exported calls check a marker in the printer data, find the data file beside the
 * module and walk its "EasySet" section, where each node gives a preset key and a file name. Files
 * that match the driver and language are rebuilt into fresh documents, with names and comments at
 * hand from a table loaded beforehand, and added to a temporary store. The preset at the section's
 * default entry is also written to the printer as a ready settings block. The marker is set only
 * after the store has been saved.
 */
#include "presetinstall.h"

#include <cstring>
#include <memory>

#include "dlgutils.h"
#include "modules.h"
#include "presets.h"
#include "privatedevmode.h"
#include "storekey.h"
#include "userkey.h"
#include "watermarkstore.h"
#include "winformat.h"
#include "winspool.h"
#include "wstr.h"

namespace {

constexpr DWORD kNarrowCap = 291;
constexpr DWORD kWideCap = 290;

// Frees the document on every way out of a function. It must not be copied, since both copies
// would free the same document.
struct DocHolder {
  SettingsDocument* doc;
  ~DocHolder() { FreeSettingsDocument(doc); }
};

// Walks the key/text chain of a section: the callback gets each node's offset, key and value.
template <typename Visit>
void WalkSection(DriverDataFile* file, LPCSTR section, Visit visit) {
  DWORD at = FindDriverDataSection(file, section);
  DriverDataSectionHeader header{};
  DriverDataSectionDescriptor descriptor{};
  // The section descriptor lies 52 bytes after the start of its header. If either cannot be read,
  // the callback is never run.
  if (!at || !ReadSectionHeader(file, at, &header) || !ReadSectionDescriptor(file, at + 52, &descriptor)) return;
  DWORD node = header.firstNode;
  // The count limits the walk as well as the zero link, so a chain that loops back on itself still
  // ends.
  for (DWORD i = 0; node && i < descriptor.count; ++i) {
    DriverDataListNode entry{};
    if (!ReadEntryNode(file, node, &entry)) break;
    // Fresh zeroed buffers in each round mean that a node without a key or value is passed on with
    // empty text, not that of the node before. The pointers given to the callback are good only
    // during that call.
    CHAR key[kNarrowCap] = {};
    WCHAR value[kWideCap] = {};
    if (entry.key) ReadDriverDataString(file, entry.key, key, kNarrowCap);
    if (entry.value) ReadDriverDataWString(file, entry.value, value, kWideCap);
    visit(node, key, value, descriptor.defaultEntry);
    node = entry.next;
  }
}

void CopyCut(WCHAR* dest, size_t room, LPCWSTR text) { CopyPackedWide(dest, room, text); }

}  // namespace

// Turns the one-line stored form into display text: backslash n becomes a carriage return and line
// feed, backslash r disappears, and a double backslash becomes one. A single backslash at the very
// end is kept. The caller must supply 256 WCHARs; longer text is cut at 255.
void DecodePresetComment(LPCWSTR text, WCHAR* comment) {
  memset(comment, 0, 256 * sizeof(WCHAR));
  size_t n = 0;
  for (size_t i = 0; text && text[i] && n < 255; ++i) {
    WCHAR c = text[i];
    if (c != u'\\' || !text[i + 1]) {
      comment[n++] = c;
      continue;
    }
    WCHAR next = text[++i];
    if (next == u'n') {
      // A line break goes in whole or not at all. At n = 254 only one place is left, so the pair
      // is dropped.
      if (n + 2 <= 255) {
        comment[n++] = u'\r';
        comment[n++] = u'\n';
      }
    } else if (next != u'r') {
      comment[n++] = next;  // a backslash before any other character is dropped
    }
  }
}

// The row's key must be set beforehand, as it forms the section name: key A1 reads section
// EasySetName_A1. If that section is missing, name and comment keep their zeroed state.
void ReadPresetNameRow(DriverDataFile* file, PresetNameRow* row) {
  CHAR section[300];
  snprintf(section, sizeof section, "EasySetName_%s", row->key);
  WalkSection(file, section, [&](DWORD, const CHAR* key, const WCHAR* value, DWORD) {
    if (_strnicmp(key, "name", 259) == 0)
      CopyCut(row->name, 32, value);
    else if (_strnicmp(key, "comment", 259) == 0)
      DecodePresetComment(value, row->comment);
  });
}

// Null means only that memory ran out. A missing or empty section, or a count that is too large,
// gives a table with no rows, so presets can still be installed without it.
PresetNameTable* LoadPresetNameTable(DriverDataFile* file) {
  auto* table = static_cast<PresetNameTable*>(LocalAlloc(LPTR, sizeof(PresetNameTable)));
  if (!table) return nullptr;
  DWORD at = FindDriverDataSection(file, "EasySet");
  DriverDataSectionDescriptor descriptor{};
  if (!at || !ReadSectionDescriptor(file, at + 52, &descriptor) || !descriptor.count) return table;
  // This also bounds the allocation below: a file of 1600 bytes allows at most 100 rows.
  if (descriptor.count > GetDriverDataFileSize(file) / 16) return table;  // a count the file cannot hold
  table->rows = static_cast<PresetNameRow*>(LocalAlloc(LPTR, descriptor.count * sizeof(PresetNameRow)));
  if (!table->rows) {
    LocalFree(table);
    return nullptr;
  }
  WalkSection(file, "EasySet", [&](DWORD, const CHAR* key, const WCHAR*, DWORD) {
    // The rows were sized from the descriptor read above, while WalkSection reads it anew; this
    // check keeps the writes inside the array either way.
    if (table->count >= descriptor.count) return;
    PresetNameRow& row = table->rows[table->count++];
    lstrcpynA(row.key, key, sizeof row.key);
    ReadPresetNameRow(file, &row);
  });
  return table;
}

void FreePresetNameTable(PresetNameTable* table) {
  if (!table) return;
  if (table->rows) LocalFree(table->rows);
  LocalFree(table);
}

// An empty language in the header fits every language. The model must equal the driver name
// exactly, except for a driver ending in " Mono": for "ABC Mono" only the first three characters
// are compared, so any model beginning with ABC fits.
BOOL IsPresetForDriver(const SettingsRecordHeader& header, LPCWSTR driverName, LPCWSTR language) {
  if (header.versionNum != 1 || !driverName) return FALSE;
  WCHAR lang[9] = {}, model[38] = {};
  memcpy(lang, header.language, sizeof header.language);
  memcpy(model, header.model, sizeof header.model);
  if (lang[0] && _wcsicmp(lang, language ? language : u"") != 0) return FALSE;
  if (wcscmp(model, driverName) == 0) return TRUE;
  size_t length = wcslen(driverName);
  if (length > 5 && wcscmp(driverName + length - 5, u" Mono") == 0)
    return wcsncmp(model, driverName, length - 5) == 0;
  return FALSE;
}

void LocaliseBuiltInWatermark(DocDMode* block) {
  if (!block || !block->WmkInfo_szKey[0]) return;
  CHAR key[32] = {};
  memcpy(key, block->WmkInfo_szKey, 31);
  // The table ends at the record with an empty title. A key that is not found leaves the block's
  // own texts unchanged.
  for (const WatermarkRecord* r = BuiltInWatermarks(); PackedWideLength(r->szWmkTitle, 1); ++r) {
    if (_strnicmp(r->szKey, key, 31) != 0) continue;
    CopyCut(block->WmkInfo_szWmkTitle, 32, r->szWmkTitle);
    CopyCut(block->WmkInfo_szWmkStr, 129, r->szWmkStr);
    CopyCut(block->WmkInfo_szFontName, 32, r->szFontName);
    return;
  }
}

// Keeps only the fonts that the default settings also know, in the block's order, and takes their
// printer fonts from the defaults. With block fonts A, X, B and defaults B, A, kept becomes 1, 0
// and the result is A, B with a count of 2.
void FilterFontSubstitutions(DocDMode* block) {
  if (!block) return;
  const DocDMode& defaults = DefaultDocDMode();
  constexpr int kSlots = 27;
  int count = block->SubFontEntryNum > kSlots ? kSlots : block->SubFontEntryNum;
  int defaultCount = defaults.SubFontEntryNum > kSlots ? kSlots : defaults.SubFontEntryNum;
  int kept[kSlots];
  int keptCount = 0;
  for (int i = 0; i < count; ++i) {
    for (int d = 0; d < defaultCount; ++d) {
      if (_strnicmp(block->SubTTFontName[i], defaults.SubTTFontName[d], 31) == 0) {
        kept[keptCount++] = d;
        break;
      }
    }
  }
  // The arrays may be cleared only now, after the matching loop has read the block's font names.
  // From here on, the indexes in kept refer to the defaults alone.
  memset(block->SubTTFontName, 0, sizeof block->SubTTFontName);
  memset(block->bySubPrnFontIndex, 0, sizeof block->bySubPrnFontIndex);
  memset(block->SubPrnFontName, 0, sizeof block->SubPrnFontName);
  memset(block->SubTTFontNameNumber, 0, sizeof block->SubTTFontNameNumber);
  for (int i = 0; i < keptCount; ++i) {
    int d = kept[i];
    memcpy(block->SubTTFontName[i], defaults.SubTTFontName[d], 32);
    block->bySubPrnFontIndex[i] = defaults.bySubPrnFontIndex[d];
    memcpy(block->SubPrnFontName[i], defaults.SubPrnFontName[d], 32);
    block->SubTTFontNameNumber[i] = defaults.SubTTFontNameNumber[d];
  }
  block->SubFontEntryNum = static_cast<uint16_t>(keptCount);
}

// Returns a new node owned by the caller, or null if any step fails. The table may be null or lack
// the key; the header is then read without a default name and comment.
PresetNode* BuildInstalledPreset(const PresetNameTable* table, LPCWSTR path, LPCSTR key, LPCWSTR language) {
  DocHolder file{ReadSettingsDocumentFile(path)};
  if (!file.doc) return nullptr;
  const PresetNameRow* row = nullptr;
  for (DWORD i = 0; table && i < table->count && !row; ++i)
    if (_strnicmp(table->rows[i].key, key, 259) == 0) row = &table->rows[i];
  SettingsHeaderDefaults defaults{row ? row->name : nullptr, row ? row->comment : nullptr};
  SettingsRecordHeader header{};
  BOOL tookDefault = FALSE;
  if (!ReadPresetHeader(file.doc, &defaults, &header, &tookDefault)) return nullptr;
  memset(header.flags, 0, sizeof header.flags);
  header.protect = header.iconShown = header.iconNumber = 0;
  auto block = std::make_unique<DocDMode>(DefaultDocDMode());
  const BYTE all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  SettingsModel model = PresetSettingsModel(nullptr);
  if (!ReadPresetOemDev(file.doc, block.get(), all, nullptr, model.oemDev)) return nullptr;
  if (tookDefault) {
    CopyCut(header.language, 8, language);
    LocaliseBuiltInWatermark(block.get());
    FilterFontSubstitutions(block.get());
  }
  // Only the header and the device settings are written to the new document, so whatever else the
  // preset file contains does not reach the printer.
  DocHolder rebuilt{CreateSettingsDocument()};
  if (!rebuilt.doc || !WritePresetHeader(rebuilt.doc, &header) ||
      !WritePresetOemDev(rebuilt.doc, block.get(), model.oemDev))
    return nullptr;
  return CreatePresetFromDocument(rebuilt.doc);
}

int WriteEasySetFirstOEMDev(const PresetNode* node, HANDLE printer) {
  if (!node || !printer) return 0;
  DocHolder holder{ParseSettingsTextBytes(reinterpret_cast<LPCWSTR>(node->text), node->header.textLength)};
  if (!holder.doc) return 0;
  auto block = std::make_unique<DocDMode>(DefaultDocDMode());
  if (!ReadPresetOemDev(holder.doc, block.get(), node->header.flags, nullptr, PresetSettingsModel(printer).oemDev))
    return 0;
  // Kind and name have to be in the block before the checksum is updated, and the block must not
  // change between that and the write.
  block->CurrentEasySetKind = 1;
  CopyCut(block->CurrentEasySetName, 32, node->header.name);
  UpdateDModeChecksum(block.get());
  std::u16string name = u"EasySetFirstOEMDev";
  return SetPrinterDataW(printer, name.data(), REG_BINARY, reinterpret_cast<BYTE*>(block.get()), sizeof(DocDMode)) ==
         ERROR_SUCCESS;
}

int InstallBuiltInPresets(HANDLE printer, DriverDataFile* file, LPCWSTR folder, LPCWSTR driverName,
                          LPCWSTR language) {
  EasySetStore* store = CreateEmptyEasySetStore();
  if (!store) return 0;
  PresetNameTable* table = LoadPresetNameTable(file);
  WalkSection(file, "EasySet", [&](DWORD node, const CHAR* key, const WCHAR* value, DWORD defaultEntry) {
    WCHAR path[MAX_PATH];
    if (swprintf(path, MAX_PATH, u"%s%s", folder, value) < 0) return;  // a path that does not fit is skipped
    SettingsRecordHeader header{};
    if (!ReadPresetFileHeader(path, &header) || !IsPresetForDriver(header, driverName, language)) return;
    PresetNode* preset = BuildInstalledPreset(table, path, key, language);
    if (!preset) return;
    preset->isDefaultEntry = 0;
    memset(preset->header.flags, 0, sizeof preset->header.flags);
    preset->header.protect = 1;
    WCHAR name[33] = {};
    memcpy(name, preset->header.name, sizeof preset->header.name);
    // A preset that is not added still belongs to this function and must be freed. After a
    // successful add it is left to the store, yet it is used once more below, so the store has to
    // outlive that use.
    if (FindEasySet(store, name, 0) || !AddEasySet(store, preset, 0)) {
      FreePresetNode(preset);
      return;
    }
    // The default entry is given as a node offset in the data file, not as a position. If that
    // preset was skipped above, no first settings block is written.
    if (node == defaultEntry) WriteEasySetFirstOEMDev(preset, printer);
  });
  int result = 0;
  if (SaveSharedEasySets(store, printer)) {
    // Written only after a successful save, so a failed installation is tried again on the next
    // call.
    WritePrinterDword(printer, u"SetEasySetPreset", 1);
    result = 1;
  }
  FreePresetNameTable(table);
  FreeEasySetStore(store);
  return result;
}

extern "C" __attribute__((visibility("default"))) int SetEasySetPresetByHandle(HANDLE printer) {
  if (!printer) return 0;
  DWORD done = 0;
  // A nonzero marker means an earlier run succeeded, and the call reports success without touching
  // the presets.
  if (ReadPrinterDword(printer, u"SetEasySetPreset", &done) && done) return 1;
  WCHAR driver[MAX_PATH] = {};
  if (!GetPrinterDriverName(printer, driver, MAX_PATH)) return 0;
  WCHAR dataFile[MAX_PATH];
  if (!BuildCompanionPath(GetOwnModuleInst(), u"QXVDDPRC.QDT", dataFile, MAX_PATH)) return 0;
  WCHAR folder[MAX_PATH];
  lstrcpynW(folder, dataFile, MAX_PATH);
  // The separator stays at the end because InstallBuiltInPresets puts the file name directly
  // behind the folder.
  if (WCHAR* slash = wcsrchr(folder, u'\\')) slash[1] = 0;
  else if (WCHAR* other = wcsrchr(folder, u'/')) other[1] = 0;
  DriverDataFile* file = OpenDriverDataFileW(dataFile);
  if (!file) return 0;
  int result = InstallBuiltInPresets(printer, file, folder, driver, GetDriverLanguageText());
  CloseDriverDataFile(file);
  return result;
}

extern "C" __attribute__((visibility("default"))) int SetEasySetPreset(LPCWSTR printerName) {
  if (!printerName) return 0;
  // Administer access is requested because the installation writes printer data.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults)) return 0;
  int result = SetEasySetPresetByHandle(printer);
  ClosePrinter(printer);
  return result;
}
