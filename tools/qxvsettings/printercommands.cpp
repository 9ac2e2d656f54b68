/*
 * Runs one printer command per process: the command line is parsed into one Args, checked, and
 * handed to a handler whose return value becomes the exit code. The set-up and settings-file
 * commands call exports of QXVUIPRC.DLL bound at run time, while the watermark, form and preset
 * commands open the printer and work on its stores directly. Results go to stdout and failure
 * texts to stderr; 2 means wrong usage and 1 a failed operation. IsPrinterCommand has to accept
 * argv[1] before PrinterCommand is called, because the latter sends a name it does not know to the
 * preset handler.
 */
#include "printercommands.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dialogmodel.h"
#include "dlgutils.h"
#include "driverdatafile.h"
#include "easysetstore.h"
#include "featurerecord.h"
#include "formstore.h"
#include "presets.h"
#include "privatedevmode.h"
#include "sprinst.h"
#include "storekey.h"
#include "userkey.h"
#include "watermarkstore.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// A name added here needs its own branch in PrinterCommand and, if it takes a settings file, a
// place in wantsFile and in Sprinst's choice of export.
const char* const kCommands[] = {"init", "export", "import", "default", "personal", "fixed", "watermarks", "forms",
                                 "preset"};

// An empty string means not given, and a repeated option keeps its last value. sub and name are
// filled for preset only, file for the five settings-file commands.
struct Args {
  std::string command, sub, printer, file, name, add, check, output;
};

// Returns the exit code so that a caller can end with it in one statement.
int Usage() {
  fprintf(stderr, "usage: qxvsettings init --printer P\n"
                  "       qxvsettings export|import|default|personal|fixed --printer P FILE.ini\n"
                  "       qxvsettings watermarks --printer P\n"
                  "       qxvsettings forms --printer P [--add F.QFM] [--check A.dm]\n"
                  "       qxvsettings preset list --printer P\n"
                  "       qxvsettings preset apply --printer P NAME -o OUT.dm\n");
  return 2;
}

// QXVUIPRC beside this program, bound by its exports.
struct UiLibrary {
  // A failed load leaves null here, and Get then answers null for any name, so callers test only
  // the function pointers.
  HMODULE module = LoadLibraryW(u"QXVUIPRC.DLL");
  ~UiLibrary() {
    if (module) FreeLibrary(module);
  }
  // F has to match the export's real signature, since the cast checks nothing. The pointer is good
  // only while this object lives, because the destructor unloads the library.
  template <typename F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(module ? GetProcAddress(module, name) : nullptr);
  }
};

// Owns the handle for the length of one command; the destructor closes it on early returns too.
struct Printer {
  HANDLE handle = nullptr;
  std::u16string name;
  // Zeroed, so it reads as an empty string until Open fills it.
  WCHAR driver[MAX_PATH] = {};
  ~Printer() {
    if (handle) ClosePrinter(handle);
  }
  bool Open(const std::string& printer) {
    name = Utf8ToUtf16(printer);
    if (!OpenPrinterW(name.data(), &handle, nullptr)) {
      fprintf(stderr, "qxvsettings: cannot open the printer %s\n", printer.c_str());
      // Whatever the failed call left in the handle, the destructor must find null and close
      // nothing.
      handle = nullptr;
      return false;
    }
    GetPrinterDriverName(handle, driver, MAX_PATH);
    return true;
  }
};

// Texts of packed records, which may lie at odd addresses.
std::string Text(const WCHAR* text, size_t max) {
  // Both max and the measured length count characters, hence the multiplication for memcpy.
  // Copying bytes works at odd addresses, where reading a WCHAR directly may not.
  std::u16string copy(PackedWideLength(text, max), u'\0');
  memcpy(copy.data(), text, copy.size() * sizeof(WCHAR));
  return Utf16ToUtf8(copy);
}
// strnlen stops at the first null or at max, so a field filled to its last byte needs no
// terminator.
std::string Ansi(const char* text, size_t max) { return std::string(text, strnlen(text, max)); }

// Both required exports are looked up before either is called, so a missing one leaves the printer
// untouched. The exit code is 0 only if both calls return nonzero.
int Init(const Args& a) {
  UiLibrary lib;
  auto regDef = lib.Get<BOOL (*)(LPCWSTR)>("Prc_RegDefWMarkW");
  auto presets = lib.Get<int (*)(LPCWSTR)>("SetEasySetPreset");
  if (!regDef || !presets) {
    fprintf(stderr, "qxvsettings: QXVUIPRC or its exports are missing\n");
    return 1;
  }
  std::u16string name = Utf8ToUtf16(a.printer);
  int watermarks = regDef(name.c_str());
  int installed = presets(name.c_str());
  // An optional step: without the export, or if the printer cannot be opened with full access, it
  // is passed over and neither the output nor the exit code shows it.
  if (auto keys = lib.Get<void (*)(HANDLE)>("SetUIAesKeyInfo")) {
    PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (OpenPrinterW(name.data(), &h, &full)) {
      keys(h);
      ClosePrinter(h);
    }
  }
  printf("Prc_RegDefWMarkW %d\nSetEasySetPreset %d\n", watermarks, installed);
  return watermarks && installed ? 0 : 1;
}

// The five settings-file commands share one call shape, printer and file in and a code out, so the
// command only selects the export.
int Sprinst(const Args& a) {
  UiLibrary lib;
  // The last branch takes whatever is left, which is "fixed" as long as PrinterCommand lets just
  // these five commands in.
  const char* exportName = a.command == "export"    ? "SPRINST_SettingExport"
                           : a.command == "import"  ? "SPRINST_SettingImport"
                           : a.command == "default" ? "SPRINST_DefaultSetting"
                           : a.command == "personal" ? "SPRINST_PersonalInfoImport"
                                                     : "SPRINST_FixSetting";
  auto run = lib.Get<int (*)(LPCSTR, LPCSTR)>(exportName);
  auto message = lib.Get<LPCSTR (*)(int)>("SPRINST_GetErrorMsg");
  if (!run || !message) {
    fprintf(stderr, "qxvsettings: QXVUIPRC or its exports are missing\n");
    return 1;
  }
  // Not required: without it the code and its message are still printed.
  auto detail = lib.Get<LPCSTR (*)()>("SPRINST_GetErrorDetail");
  // Both names go in as the bytes of the command line, without the UTF-16 conversion made in Init
  // and Printer::Open.
  int code = run(a.printer.c_str(), a.file.c_str());
  printf("%d %s\n", code, message(code));
  // Why a file was refused: its line, or the key and its value.
  const char* why = code && detail ? detail() : "";
  if (why && *why) fprintf(stderr, "qxvsettings: %s: %s\n", a.file.c_str(), why);
  return code == 0 ? 0 : 1;
}

int Watermarks(const Args& a) {
  Printer p;
  if (!p.Open(a.printer)) return 1;
  WatermarkRecord* shared = nullptr;
  WatermarkRecord* own = nullptr;
  WatermarkOrderEntry* order = nullptr;
  DWORD sharedCount = LoadPrinterWatermarks(p.handle, &shared);
  DWORD ownCount = LoadUserWatermarks(CompanyNameText(), p.name.c_str(), p.driver, &own);
  // Loaded last, because it takes both watermark lists and their counts as input.
  DWORD orderCount = LoadWatermarkOrder(CompanyNameText(), p.name.c_str(), p.driver, sharedCount, shared, ownCount,
                                        own, &order);
  for (DWORD i = 0; i < sharedCount; ++i)
    printf("printer %lu %s \"%s\"\n", static_cast<unsigned long>(i + 1), Ansi(shared[i].szKey, 32).c_str(),
           Text(shared[i].szWmkTitle, 32).c_str());
  for (DWORD i = 0; i < ownCount; ++i)
    printf("user %lu %s \"%s\"\n", static_cast<unsigned long>(i + 1), Ansi(own[i].szKey, 32).c_str(),
           Text(own[i].szWmkTitle, 32).c_str());
  // Positions in the order count from 0, while the two lists above count from 1.
  for (DWORD i = 0; i < orderCount; ++i)
    printf("order %lu %s %s \"%s\"\n", static_cast<unsigned long>(i), order[i].bPublic ? "printer" : "user",
           Ansi(order[i].szKey, 32).c_str(), Text(order[i].szName, 32).c_str());
  // The lists belong to this function once loaded. One that was never allocated is still null from
  // its initialisation and is passed over.
  for (void* list : {static_cast<void*>(shared), static_cast<void*>(own), static_cast<void*>(order)})
    if (list) LocalFree(list);
  return 0;
}

// False only when the file cannot be opened; an empty file gives true and no bytes.
bool ReadBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Adds first, lists second and checks last. A failed add or save only sets the result, so the
// listing and the check still run, and the listing shows the list in memory even if saving it
// failed.
int Forms(const Args& a) {
  Printer p;
  if (!p.Open(a.printer)) return 1;
  FormFileList* list = LoadFormFileList(CompanyNameText(), p.name.c_str(), p.driver);
  if (!list) {
    fprintf(stderr, "qxvsettings: the form list cannot be had\n");
    return 1;
  }
  int result = 0;
  if (!a.add.empty()) {
    std::u16string path = Utf8ToUtf16(a.add);
    if (!AddFormFileEntry(list, path.c_str())) {
      fprintf(stderr, "qxvsettings: %s is not a valid form file\n", a.add.c_str());
      result = 1;
    } else if (!SaveFormFileList(list)) {
      fprintf(stderr, "qxvsettings: the form list cannot be saved\n");
      result = 1;
    }
  }
  int n = 0;
  for (FormFileEntry* e = GetFormFileListHead(list); e; e = e->next) {
    WCHAR name[65];
    // The limit counts characters and equals the length of name; the two have to change together.
    GetFormFileDisplayName(e->header, name, 65);
    printf("form %d \"%s\" v%u \"%s\" %ldx%ld\n", n++, Utf16ToUtf8(e->path).c_str(), e->header.version,
           Utf16ToUtf8(name).c_str(), static_cast<long>(e->header.paperWidth), static_cast<long>(e->header.paperLength));
  }
  // The check below works from the printer handle and not from this list, so the list can go
  // before the early returns.
  FreeFormFileList(list);
  if (!a.check.empty()) {
    std::vector<uint8_t> dm;
    // block is found inside dm's bytes, so dm has to outlive the check. An unreadable file and one
    // without a private part end in the same message.
    DocDMode* block = ReadBytes(a.check, &dm) ? FindOEMDevPtrBounded(dm.data(), dm.size()) : nullptr;
    if (!block) {
      fprintf(stderr, "qxvsettings: %s holds no private block\n", a.check.c_str());
      return 1;
    }
    UiLibrary lib;
    auto check = lib.Get<int (*)(HANDLE, const DocDMode*, const DevOption*)>("CheckFormFile");
    if (!check) {
      fprintf(stderr, "qxvsettings: QXVUIPRC or its exports are missing\n");
      return 1;
    }
    auto option = std::make_unique<DevOption>();
    // Nonzero is the failure here, and the built-in options then replace whatever was read.
    if (ReadDevOptionOrDefault(option.get(), p.handle)) *option = BuiltinDevOption();
    int ok = check(p.handle, block, option.get());
    printf("CheckFormFile %d\n", ok);
    if (!ok) result = 1;
  }
  return result;
}

// The model beside this program as the dialog model of the stores.
struct ModelData {
  DriverDataFile* file = nullptr;
  FeatureRecord* record = nullptr;
  explicit ModelData(const std::string& dir) {
    file = OpenDriverDataFileW(Utf8ToUtf16(dir + "/QXVDDPRC.QDT").c_str());
    // Without the data file the record stays null, and null is what gets registered as the model.
    record = file ? LoadFeatureRecord(file) : nullptr;
    UseDialogModel(record, nullptr, nullptr);
  }
  ~ModelData() {
    // The reverse of the set-up: the model is withdrawn before its record is freed, and the record
    // is freed before its file is closed.
    UseDialogModel(nullptr, nullptr, nullptr);
    if (record) FreeFeatureRecord(record);
    if (file) CloseDriverDataFile(file);
  }
};

int Preset(const Args& a, const std::string& dir) {
  Printer p;
  if (!p.Open(a.printer)) return 1;
  EasySetStore* store = CreateEmptyEasySetStore();
  if (!store) return 1;
  // Shared and private sets go into one store, and the order is applied only once both are in it.
  LoadSharedEasySets(store, p.handle, FALSE);
  LoadPrivateEasySets(CompanyNameText(), p.driver, p.name.c_str(), store);
  EasySetOrderList order;
  LoadEasySetOrder(CompanyNameText(), p.driver, p.name.c_str(), &order);
  ApplyEasySetOrder(&order, store);
  int result = 0;
  if (a.sub == "list") {
    for (PresetNode* n = GetFirstEasySet(store); n; n = GetNextEasySet(n)) {
      std::string flags;
      // One digit per flag byte, 1 for any nonzero value: bytes 1, 0, 4 print as 101.
      for (BYTE f : n->header.flags) flags += f ? '1' : '0';
      printf("%s protect=%u icon=%u/%u flags=%s \"%s\" %lu\n", n->isPrivate ? "private" : "shared", n->header.protect,
             n->header.iconShown, n->header.iconNumber, flags.c_str(), Text(n->header.name, 32).c_str(),
             static_cast<unsigned long>(n->header.textLength));
    }
  } else {
    std::u16string name = Utf8ToUtf16(a.name);
    // The lookup with 0 has priority; the one with 1 is tried only if the first finds nothing.
    PresetNode* node = FindEasySet(store, name.c_str(), 0);
    if (!node) node = FindEasySet(store, name.c_str(), 1);
    // In force for the DEVMODE calls and the preset load below, and withdrawn at the end of this
    // branch, before the store is freed.
    ModelData model(dir);
    // Called without buffers, DocumentPropertiesW returns the bytes needed for the public and
    // private parts together. A size of zero or less leaves dm empty and block null, which is
    // reported below.
    LONG size = DocumentPropertiesW(nullptr, p.handle, p.name.data(), nullptr, nullptr, 0);
    std::vector<uint8_t> dm(size > 0 ? static_cast<size_t>(size) : 0);
    DocDMode* block = nullptr;
    if (size > 0 && DocumentPropertiesW(nullptr, p.handle, p.name.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                        nullptr, DM_OUT_BUFFER) == IDOK)
      block = FindOEMDevPtrBounded(dm.data(), dm.size());
    if (!node) {
      fprintf(stderr, "qxvsettings: no preset named %s\n", a.name.c_str());
      result = 1;
    } else if (!block) {
      fprintf(stderr, "qxvsettings: the printer's default DEVMODE cannot be had\n");
      result = 1;
    } else if (LoadPresetIntoDevMode(p.handle, node, reinterpret_cast<DEVMODEW*>(dm.data()), block)) {
      // The preset was applied in place through the two pointers into dm, so the whole buffer is
      // the result.
      std::ofstream out(a.output, std::ios::binary);
      out.write(reinterpret_cast<const char*>(dm.data()), static_cast<std::streamsize>(dm.size()));
      if (!out) result = 1;
    } else {
      fprintf(stderr, "qxvsettings: the preset cannot be read (error %lu)%s%s\n",
              static_cast<unsigned long>(GetLastError()), SettingsProblem().empty() ? "" : ": ",
              SettingsProblem().c_str());
      result = 1;
    }
  }
  FreeEasySetStore(store);
  return result;
}

}  // namespace

bool IsPrinterCommand(const char* command) {
  for (const char* c : kCommands)
    if (strcmp(c, command) == 0) return true;
  return false;
}

// argv[1] is read untested, so argc has to be at least 2.
int PrinterCommand(int argc, char** argv) {
  Args a;
  a.command = argv[1];
  int i = 2;
  if (a.command == "preset") {
    if (i >= argc) return Usage();
    a.sub = argv[i++];
    if (a.sub != "list" && a.sub != "apply") return Usage();
  }
  std::vector<std::string> positional;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next word whatever it looks like: after --printer, the word --add would become the
    // printer name. At the end of the line it returns false, which leads to the usage text.
    auto next = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    bool ok = true;
    // A word with a leading dash that is no option is wrong usage, so a file or preset name cannot
    // begin with one. An empty argument counts as positional.
    if (arg == "--printer") ok = next(&a.printer);
    else if (arg == "--add") ok = next(&a.add);
    else if (arg == "--check") ok = next(&a.check);
    else if (arg == "-o") ok = next(&a.output);
    else if (!arg.empty() && arg[0] == '-') ok = false;
    else positional.push_back(arg);
    if (!ok) return Usage();
  }
  if (a.printer.empty()) return Usage();
  bool wantsFile = a.command == "export" || a.command == "import" || a.command == "default" ||
                   a.command == "personal" || a.command == "fixed";
  bool wantsName = a.command == "preset" && a.sub == "apply";
  // Exactly one positional word for the file commands and preset apply, none for the others:
  // export without a file and watermarks with one both end here.
  if (positional.size() != (wantsFile || wantsName ? 1u : 0u)) return Usage();
  if (wantsFile) a.file = positional[0];
  if (wantsName) {
    a.name = positional[0];
    if (a.output.empty()) return Usage();
  }
  // The data file is sought beside the program as it was called: /opt/q/tool gives /opt/q, and a
  // bare name gives the current directory.
  std::string dir = argv[0];
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  if (a.command == "init") return Init(a);
  if (wantsFile) return Sprinst(a);
  if (a.command == "watermarks") return Watermarks(a);
  if (a.command == "forms") return Forms(a);
  return Preset(a, dir);
}
