// qxvui: shows the driver's property sheets and dialog templates headless, driven by a script.
//
//   qxvui sheet --printer NAME [--printer-sheet] [--devmode FILE] [--add-page EXPORT:TEMPLATE]...
//               [--read-only] [--script FILE] [--png DIR] [-o FILE]
//   qxvui template ID [--script FILE] [--png FILE]
//   qxvui dialog --printer NAME --id N [--page ID] [--devmode FILE] [--script FILE] [--png DIR] [-o FILE]
//   qxvui [dialog] --printer NAME --popup LAUNCHER ... (the same, the pop-up named by its launcher)
//                [--apply] [--controls] [--keys lctrl,lshift,lalt]
//   qxvui popup user-auth|user-setting|file-name|middle-server --printer NAME [--devmode IN] [-o OUT] [--script FILE]
//               [--controls]
//                (a print-start pop-up through its export, on the job's blocks)
//   qxvui print-start --printer NAME [--devmode IN] [-o OUT] [--script FILE]
//                (the prompts of a job's start, as the document events run them)
//   qxvui preview --printer NAME --job N
//                (the preview launch of a job that asks for one: its launch file, started or why not)
//
// Prints what the program showed (message boxes, help, shell and theme requests), the sheet's
// pages by title, the result, the printer data the sheet wrote and, for the document sheet, each
// DEVMODE field it changed; or one pop-up of the document sheet opened by its template id
// through the launcher its pages use, its result and the fields it changed. --read-only shows
// the document sheet without the right to change it. The device library's own dialogs open as
// QXVUIPRC opens them: a colour dialog with a procedure that offers each message to the library's
// hook first, a tray dialog from the Device Option button on the printer sheet. Exit 0 done, 1
// usage, 2 failure.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commctrl.h"
#include "deviceoptions.h"
#include "devmode.h"
#include "docevent.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "pagecontext.h"
#include "pageparameter.h"
#include "prsht.h"
#include "qxvroot.h"
#include "privatedevmode.h"
#include "qxvdrivercore.h"
#include "qxvui.h"
#include "storedfield.h"
#include "windows.h"
#include "wingdi.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: qxvui sheet --printer NAME [--printer-sheet] [--devmode FILE] [--add-page EXPORT:TEMPLATE]...\n"
          "                   [--read-only] [--script FILE] [--png DIR] [-o FILE]\n"
          "       qxvui template ID [--script FILE] [--png FILE]\n"
          "       qxvui [dialog] --printer NAME --popup LAUNCHER [--page ID] (the pop-up a page's launcher opens)\n"
          "       qxvui dialog --printer NAME --id N [--page ID] [--devmode FILE] [--script FILE] [--png DIR]\n"
          "                    [-o FILE] [--apply] [--controls] [--keys lctrl,lshift,lalt]\n"
          "       qxvui popup user-auth|user-setting|file-name|middle-server --printer NAME [--devmode IN] [-o OUT]\n"
          "                   [--script FILE] [--controls] [--png DIR]\n"
          "       qxvui print-start --printer NAME [--devmode IN] [-o OUT] [--script FILE]\n"
          "       qxvui preview --printer NAME --job N\n");
  return 1;
}

int Fail(const std::string& why) {
  fprintf(stderr, "qxvui: %s\n", why.c_str());
  return 2;
}

bool LoadScript(const std::string& file, const std::string& pngFolder, qxvui::Script* script, std::string* why) {
  script->pngFolder = pngFolder;
  return file.empty() || script->LoadFile(file, why);
}

void PrintEvents(const qxvui::Script& script) {
  static const std::map<qxvui::Event::Kind, const char*> names = {
      {qxvui::Event::MessageBox, "messagebox"}, {qxvui::Event::Help, "help"},
      {qxvui::Event::HtmlHelp, "htmlhelp"},     {qxvui::Event::ShellExecute, "shell"},
      {qxvui::Event::Theme, "theme"},           {qxvui::Event::PopupMenu, "menu"},
      {qxvui::Event::ColorDialog, "color"},     {qxvui::Event::FileDialog, "file"},
      {qxvui::Event::FolderDialog, "folder"},   {qxvui::Event::DialogOpened, "dialog"},
  };
  for (const qxvui::Event& e : script.Events()) {
    if (e.kind == qxvui::Event::Report) {
      printf("%s\n", Utf16ToUtf8(e.text).c_str());
      continue;
    }
    auto it = names.find(e.kind);
    if (it == names.end()) continue;
    printf("%s", it->second);
    if (e.kind == qxvui::Event::DialogOpened || e.kind == qxvui::Event::PopupMenu) printf(" %d", e.id);
    if (!e.caption.empty()) printf(" \"%s\"", Utf16ToUtf8(e.caption).c_str());
    if (!e.text.empty()) printf(" \"%s\"", Utf16ToUtf8(e.text).c_str());
    if (e.kind == qxvui::Event::Help || e.kind == qxvui::Event::HtmlHelp) printf(" %lu", (unsigned long)e.data);
    printf("\n");
  }
  for (const std::string& p : script.Problems()) fprintf(stderr, "qxvui: %s\n", p.c_str());
}

// ---- DEVMODE fields by name, as qxvdevmode dump names them ----

// A stored block's fields by their names in the field table, as the dump lists them.
void StoredFields(const void* block, const StoredField* table, size_t count, std::map<std::string, std::string>* f) {
  std::string text = DumpStoredBlock(block, table, count);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t eq = line.find('=');
    if (eq != std::string::npos && !line.empty() && line[0] != '#' && line[0] != '[')
      (*f)[line.substr(0, eq)] = line.substr(eq + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
}

std::map<std::string, std::string> Fields(const std::vector<BYTE>& bytes) {
  std::map<std::string, std::string> f;
  if (bytes.size() < sizeof(DEVMODEW)) return f;
  DEVMODEW dm;
  std::memcpy(&dm, bytes.data(), sizeof dm);
  auto num = [&](const char* n, long v) { f[n] = std::to_string(v); };
  num("dmFields", (long)dm.dmFields);
  num("dmOrientation", dm.dmOrientation);
  num("dmPaperSize", dm.dmPaperSize);
  num("dmPaperLength", dm.dmPaperLength);
  num("dmPaperWidth", dm.dmPaperWidth);
  num("dmScale", dm.dmScale);
  num("dmCopies", dm.dmCopies);
  num("dmDefaultSource", dm.dmDefaultSource);
  num("dmPrintQuality", dm.dmPrintQuality);
  num("dmColor", dm.dmColor);
  num("dmDuplex", dm.dmDuplex);
  num("dmYResolution", dm.dmYResolution);
  num("dmTTOption", dm.dmTTOption);
  num("dmCollate", dm.dmCollate);
  f["dmFormName"] = Utf16ToUtf8(std::u16string(dm.dmFormName, wcsnlen(dm.dmFormName, CCHFORMNAME)));
  num("dmMediaType", (long)dm.dmMediaType);
  num("dmNup", (long)dm.dmNup);
  if (const DocDMode* block = FindOEMDevPtrBounded(bytes.data(), bytes.size()))
    StoredFields(block, kDocDModeFields, kDocDModeFieldCount, &f);
  return f;
}

// Secrets are never printed: a field whose name says it holds a password or passphrase.
bool Secret(const std::string& name) {
  std::string n;
  for (char c : name) n += (char)tolower((unsigned char)c);
  return n.find("password") != std::string::npos || n.find("passphrase") != std::string::npos ||
         n.find("passwd") != std::string::npos;
}

void PrintChangedFields(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  for (const auto& [name, value] : b) {
    auto it = a.find(name);
    if (it != a.end() && it->second == value) continue;
    if (Secret(name)) printf("%s: (changed)\n", name.c_str());
    else printf("%s: %s -> %s\n", name.c_str(), it == a.end() ? "" : it->second.c_str(), value.c_str());
  }
}

void PrintChanges(const std::vector<BYTE>& before, const std::vector<BYTE>& after) {
  PrintChangedFields(Fields(before), Fields(after));
}

// The printer's stored device options: empty when it has none or they are not of their size.
std::vector<BYTE> ReadDevOption(HANDLE printer) {
  std::vector<BYTE> bytes(kDevOptionSize);
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), &type, bytes.data(), kDevOptionSize, &needed) !=
          ERROR_SUCCESS ||
      needed != kDevOptionSize)
    bytes.clear();
  return bytes;
}

// Each device-option field the printer sheet changed, by name; a block written for the first
// time is compared with the driver's defaults.
void PrintDevOptionChanges(const std::vector<BYTE>& before, const std::vector<BYTE>& after) {
  if (after.empty() || before == after) return;
  std::map<std::string, std::string> a, b;
  if (before.empty()) StoredFields(&BuiltinDevOption(), kDevOptionFields, kDevOptionFieldCount, &a);
  else StoredFields(before.data(), kDevOptionFields, kDevOptionFieldCount, &a);
  StoredFields(after.data(), kDevOptionFields, kDevOptionFieldCount, &b);
  PrintChangedFields(a, b);
}

// The installable options whose values the sheet changed, by their keys and the keys of their
// values ("DevOption.OpHDD: DisOpHDD -> EnaOpHDD"), read from the device data file beside the
// printer's driver; a block written for the first time is compared with the file's defaults.
void PrintDeviceOptionChanges(HANDLE printer, const std::vector<BYTE>& before, const std::vector<BYTE>& after) {
  if (after.size() < sizeof(DevOption) || before == after) return;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  if (!needed || !GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) return;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
  if (!driver->pConfigFile) return;
  std::u16string folder(driver->pConfigFile);
  const size_t slash = folder.find_last_of(u"\\/");
  const std::u16string path = (slash == std::u16string::npos ? u"" : folder.substr(0, slash + 1)) + u"QXVDDPRC.QDT";
  DriverDataFile* file = OpenDriverDataFileW(path.c_str());
  if (!file) return;
  FeatureRecord* record = LoadFeatureRecord(file);
  auto defaults = std::make_unique<DevOption>(BuiltinDevOption());
  DeviceOptionTable* table = record ? LoadDeviceOptionTable(file, record, defaults.get()) : nullptr;
  auto a = std::make_unique<DevOption>(*defaults);
  if (before.size() >= sizeof(DevOption)) std::memcpy(a.get(), before.data(), sizeof(DevOption));
  auto b = std::make_unique<DevOption>();
  std::memcpy(b.get(), after.data(), sizeof(DevOption));
  auto valueKey = [](const DeviceOptionRow& row, int32_t position) -> std::string {
    int32_t n = 0;
    for (const OptionRowS144* v = row.values; v && v->head.key[0]; ++v, ++n)
      if (n == position) return std::string(v->head.key, strnlen(v->head.key, sizeof v->head.key));
    return std::to_string(position);
  };
  for (const DeviceOptionRow* row = table; row && row->key[0]; ++row) {
    if (row->index < 0 || row->index >= DEVICE_OPTION_SLOTS) continue;
    const int32_t was = a->nDeviceOptionValue[row->index], now = b->nDeviceOptionValue[row->index];
    if (was == now) continue;
    printf("DevOption.%s: %s -> %s\n", std::string(row->key, strnlen(row->key, sizeof row->key)).c_str(),
           valueKey(*row, was).c_str(), valueKey(*row, now).c_str());
  }
  FreeDeviceOptionTable(table);
  FreeFeatureRecord(record);
  CloseDriverDataFile(file);
}

// Every plain printer-data value of the printer: type and bytes by name.
struct DataValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  bool operator==(const DataValue&) const = default;
};
std::map<std::u16string, DataValue> ReadPrinterData(HANDLE printer) {
  std::map<std::u16string, DataValue> values;
  for (DWORD i = 0;; ++i) {
    DWORD nameBytes = 0, dataBytes = 0, type = 0;
    DWORD e = EnumPrinterDataW(printer, i, nullptr, 0, &nameBytes, &type, nullptr, 0, &dataBytes);
    if (e != ERROR_MORE_DATA && e != ERROR_SUCCESS) break;
    std::vector<WCHAR> name(nameBytes / sizeof(WCHAR) + 1);
    DataValue v;
    v.bytes.resize(dataBytes);
    if (EnumPrinterDataW(printer, i, name.data(), (DWORD)(name.size() * sizeof(WCHAR)), &nameBytes, &v.type,
                         v.bytes.data(), dataBytes, &dataBytes) != ERROR_SUCCESS)
      break;
    values[name.data()] = v;
  }
  return values;
}

// The values the sheet wrote: a number with its value, bytes with their count, texts by name only
// (they may be private), secrets as "(changed)" whatever their type. A value the sheet deleted
// is listed as "(removed)".
void PrintValueChanges(const char* label, const std::map<std::u16string, DataValue>& before,
                       const std::map<std::u16string, DataValue>& after) {
  std::string line;
  for (const auto& [name, v] : before)
    if (!after.count(name)) line += (line.empty() ? "" : "; ") + Utf16ToUtf8(name) + " (removed)";
  for (const auto& [name, v] : after) {
    auto it = before.find(name);
    if (it != before.end() && it->second == v) continue;
    std::string item = Utf16ToUtf8(name);
    if (Secret(item)) {
      item += " (changed)";
    } else if (v.type == REG_DWORD && v.bytes.size() == 4) {
      DWORD n = 0;
      std::memcpy(&n, v.bytes.data(), 4);
      item += " REG_DWORD " + std::to_string(n);
    } else if (v.type == REG_BINARY) {
      item += " REG_BINARY " + std::to_string(v.bytes.size());
    }
    line += (line.empty() ? "" : "; ") + item;
  }
  if (!line.empty()) printf("%s: %s\n", label, line.c_str());
}

void PrintPrinterDataChanges(const std::map<std::u16string, DataValue>& before,
                             const std::map<std::u16string, DataValue>& after) {
  PrintValueChanges("printer data", before, after);
}

// ---- the current user's values of the printer ----

// The printer's driver name, empty when the spooler gives none.
std::u16string DriverName(HANDLE printer) {
  DWORD need = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &need);
  if (!need) return {};
  std::vector<BYTE> buffer(need);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), need, &need)) return {};
  const DRIVER_INFO_3W* di = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  return di->pName ? di->pName : u"";
}

// Every value under the key and its subkeys, named by their path below the key ("Sub\\Name").
void ReadKeyTree(HKEY key, const std::u16string& prefix, int depth, std::map<std::u16string, DataValue>* values) {
  for (DWORD i = 0;; ++i) {
    WCHAR name[16384];
    DWORD nameChars = 16384, type = 0, dataBytes = 0;
    LSTATUS e = RegEnumValueW(key, i, name, &nameChars, nullptr, &type, nullptr, &dataBytes);
    if (e != ERROR_SUCCESS && e != ERROR_MORE_DATA) break;
    DataValue v;
    v.type = type;
    v.bytes.resize(dataBytes);
    nameChars = 16384;
    if (RegEnumValueW(key, i, name, &nameChars, nullptr, &v.type, v.bytes.data(), &dataBytes) != ERROR_SUCCESS) break;
    v.bytes.resize(dataBytes);
    (*values)[prefix + name] = v;
  }
  if (depth >= 8) return;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD nameChars = 256;
    if (RegEnumKeyExW(key, i, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY sub = nullptr;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    ReadKeyTree(sub, prefix + name + u"\\", depth + 1, values);
    RegCloseKey(sub);
  }
}

// The current user's values of the printer: the key "Software\<company>\<driver>\<printer>" of
// the current user, found under each company key, with its subkeys. Leading backslashes of the
// printer's name are skipped, so a server's queue is the two levels "server\queue".
std::map<std::u16string, DataValue> ReadUserValues(HANDLE printer, const std::u16string& printerName) {
  std::map<std::u16string, DataValue> values;
  const std::u16string driver = DriverName(printer);
  size_t skip = 0;
  while (skip < printerName.size() && printerName[skip] == u'\\') ++skip;
  const std::u16string queue = printerName.substr(skip);
  if (driver.empty() || queue.empty()) return values;
  HKEY software = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &software) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    WCHAR company[256];
    DWORD chars = 256;
    if (RegEnumKeyExW(software, i, company, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::u16string path = std::u16string(company) + u"\\" + driver + u"\\" + queue;
    HKEY key = nullptr;
    if (RegOpenKeyExW(software, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    ReadKeyTree(key, u"", 0, &values);
    RegCloseKey(key);
  }
  RegCloseKey(software);
  return values;
}

// ---- the spooler's forms ----

struct FormValue {
  DWORD flags = 0;
  SIZEL size{};
  RECTL area{};
  bool operator==(const FormValue& o) const {
    return flags == o.flags && size.cx == o.size.cx && size.cy == o.size.cy && area.left == o.area.left &&
           area.top == o.area.top && area.right == o.area.right && area.bottom == o.area.bottom;
  }
};

std::map<std::u16string, FormValue> ReadForms(HANDLE printer) {
  std::map<std::u16string, FormValue> forms;
  DWORD need = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &need, &count);
  if (!need) return forms;
  std::vector<BYTE> buffer(need);
  if (!EnumFormsW(printer, 1, buffer.data(), need, &need, &count)) return forms;
  for (DWORD i = 0; i < count; ++i) {
    FORM_INFO_1W f;
    std::memcpy(&f, buffer.data() + i * sizeof f, sizeof f);
    if (!f.pName) continue;
    forms[f.pName] = FormValue{f.Flags, f.Size, f.ImageableArea};
  }
  return forms;
}

// The forms the sheet added, changed or deleted: "forms: Name added 100000x148000; Old removed".
void PrintFormChanges(const std::map<std::u16string, FormValue>& before,
                      const std::map<std::u16string, FormValue>& after) {
  std::string line;
  auto add = [&](const std::string& item) { line += (line.empty() ? "" : "; ") + item; };
  for (const auto& [name, f] : before)
    if (!after.count(name)) add(Utf16ToUtf8(name) + " removed");
  for (const auto& [name, f] : after) {
    auto it = before.find(name);
    if (it != before.end() && it->second == f) continue;
    add(Utf16ToUtf8(name) + (it == before.end() ? " added " : " changed ") + std::to_string(f.size.cx) + "x" +
        std::to_string(f.size.cy));
  }
  if (!line.empty()) printf("forms: %s\n", line.c_str());
}

// The sheet's pages by their tab titles, in order.
std::string SheetPageTitles(HWND sheet) {
  HWND tabs = (HWND)SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0);
  std::string line;
  const int n = tabs ? (int)SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0) : 0;
  for (int i = 0; i < n; ++i) {
    WCHAR text[128] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(tabs, TCM_GETITEMW, (WPARAM)i, (LPARAM)&item);
    line += (i ? " | " : "") + Utf16ToUtf8(text);
  }
  return line;
}

// Notes the first sheet's pages once it is built (after any pages the tool adds).
void RecordPages(qxvui::Script* script, std::shared_ptr<std::string> pages) {
  auto previous = script->sheetOpened;
  script->sheetOpened = [previous, pages](HWND sheet) {
    if (previous) previous(sheet);
    if (pages->empty()) *pages = "pages: " + SheetPageTitles(sheet);
  };
}

bool ReadFile(const std::string& path, std::vector<BYTE>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// ---- pages added to the sheet: an exported page procedure with a template ----

struct ExtraPage {
  std::string exportName;
  WORD templateId = 0;
  DLGPROC proc = nullptr;
  HMODULE templates = nullptr;
};

// EXPORT:TEMPLATE, the template a number of 1 to 65535.
bool ParseExtraPage(const std::string& text, ExtraPage* out) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  char* end = nullptr;
  std::string number = text.substr(colon + 1);
  long id = strtol(number.c_str(), &end, 10);
  if (number.empty() || !end || *end || id <= 0 || id > 0xFFFF) return false;
  out->exportName = text.substr(0, colon);
  out->templateId = (WORD)id;
  return true;
}

bool IsModuleFile(const std::u16string& path) {
  std::string p = Utf16ToUtf8(path);
  for (char& c : p) c = (char)tolower((unsigned char)c);
  auto ends = [&](const char* x) { return p.size() > strlen(x) && p.compare(p.size() - strlen(x), strlen(x), x) == 0; };
  return ends(".so") || ends(".dll");
}

// The printer's driver modules, its UI plug-in first, then its other files in their order.
std::vector<std::u16string> DriverModules(HANDLE printer) {
  std::vector<std::u16string> files;
  DWORD need = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &need);
  if (!need) return files;
  std::vector<BYTE> buffer(need);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), need, &need)) return files;
  const DRIVER_INFO_3W* di = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (di->pConfigFile && *di->pConfigFile) files.push_back(di->pConfigFile);
  for (LPCWSTR p = di->pDependentFiles; p && *p; p += wcslen(p) + 1)
    if (files.empty() || files.front() != p) files.push_back(p);
  std::vector<std::u16string> modules;
  for (const auto& f : files)
    if (IsModuleFile(f)) modules.push_back(f);
  return modules;
}

// Finds each page's procedure among the driver's modules and its template in the same module,
// else in the template library. Keeps the modules it used loaded in *loaded.
bool ResolveExtraPages(HANDLE printer, std::vector<ExtraPage>* pages, std::vector<HMODULE>* loaded, std::string* why) {
  if (pages->empty()) return true;
  std::vector<std::pair<std::u16string, HMODULE>> modules;
  for (const auto& f : DriverModules(printer)) modules.push_back({f, nullptr});
  HMODULE library = LoadLibraryW(u"QXVLIBWS.dll");
  if (library) loaded->push_back(library);
  for (ExtraPage& p : *pages) {
    for (auto& [file, module] : modules) {
      if (!module && (module = LoadLibraryW(file.c_str()))) loaded->push_back(module);
      if (!module) continue;
      if (FARPROC f = GetProcAddress(module, p.exportName.c_str())) {
        p.proc = reinterpret_cast<DLGPROC>(f);
        if (FindResourceW(module, MAKEINTRESOURCEW(p.templateId), RT_DIALOG)) p.templates = module;
        break;
      }
    }
    if (!p.proc) {
      *why = "no export " + p.exportName + " in the printer's driver modules";
      return false;
    }
    if (!p.templates && library && FindResourceW(library, MAKEINTRESOURCEW(p.templateId), RT_DIALOG))
      p.templates = library;
    if (!p.templates) {
      *why = "no template " + std::to_string(p.templateId) + " for " + p.exportName;
      return false;
    }
  }
  return true;
}

// The first sheet gets the pages, after the ones its driver added, each with the parameter the
// driver's pages were made with (the sheet's data a page procedure reads from its PROPSHEETPAGE).
void AddPagesToFirstSheet(qxvui::Script* script, const std::vector<ExtraPage>& pages,
                          const PageParameterWatch* watch) {
  if (pages.empty()) return;
  auto done = std::make_shared<bool>(false);
  script->sheetOpened = [pages, done, watch](HWND sheet) {
    if (*done) return;
    *done = true;
    LPARAM parameter = 0;
    if (!watch->SheetPageParameter(sheet, &parameter))
      fprintf(stderr, "qxvui: the sheet's pages show no parameter; the added pages get none\n");
    for (const ExtraPage& p : pages) {
      PROPSHEETPAGEW psp{};
      psp.dwSize = sizeof psp;
      psp.hInstance = p.templates;
      psp.pszTemplate = MAKEINTRESOURCEW(p.templateId);
      psp.pfnDlgProc = p.proc;
      psp.lParam = parameter;
      HPROPSHEETPAGE h = CreatePropertySheetPageW(&psp);
      if (!h || !SendMessageW(sheet, PSM_ADDPAGE, 0, (LPARAM)h)) {
        if (h) DestroyPropertySheetPage(h);
        fprintf(stderr, "qxvui: the sheet did not take the page %s\n", p.exportName.c_str());
      }
    }
  };
}

// ---- one pop-up opened on the sheet's page ----

using RunPopupFn = INT_PTR (*)(HWND owner, const PROPSHEETPAGEW* context, int templateId);

struct PopupRun {
  int templateId = 0;
  int pageId = 0;  // the page the pop-up opens on (0: the page the sheet shows first)
  std::string launcher;  // --popup: the launcher's name, its template found when the sheet runs
  bool ran = false;
  INT_PTR result = 0;
  std::string failure;
  bool trayDialog = false;  // opened by the Device Option page's button
  bool apply = false;       // the printer sheet is closed with OK when the dialog answered OK
  std::vector<BYTE> devOptionBefore, devOptionAfter;
  // acq: opened by a printer-sheet page's own button, so the page takes what the dialog answers
  const struct PageButtonDialog* pageButton = nullptr;
};

// acq: the pop-ups a printer-sheet page opens through a button of its own and whose results the
// page stores when the sheet applies (template, the page's template, the button).
struct PageButtonDialog {
  int templateId;
  int pageTemplate;
  WORD button;
};
constexpr PageButtonDialog kPageButtonDialogs[] = {{154, 207, 1858}};
const PageButtonDialog* FindPageButtonDialog(int templateId) {
  for (const PageButtonDialog& d : kPageButtonDialogs)
    if (d.templateId == templateId) return &d;
  return nullptr;
}

// ---- the device library's own dialogs, opened as QXVUIPRC opens them ----

typedef LRESULT (*DDProcHookFn)(LONG dialogId, HWND window, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled);
typedef INT_PTR (*MyDialogBoxFn)(HINSTANCE module, HWND owner, int templateId, DLGPROC proc, LPARAM param);

// The templates the Device Option page's media-type button opens, one per "Dlg_MediaType".
constexpr int kTrayTemplates[] = {155, 165, 166, 3301};
constexpr LONG kDeviceOptionPage = 156;
constexpr WPARAM kMediaTypeButton = 1847;
bool IsTrayTemplate(int id) {
  for (int t : kTrayTemplates)
    if (t == id) return true;
  return false;
}

// The pop-ups of the printer sheet's pages (consumables, custom papers, My Tab management): they
// change printer data, so they open on the printer sheet with the rights an administrator has.
constexpr int kPrinterSheetTemplates[] = {152, 210, 861};
bool IsPrinterSheetTemplate(int id) {
  for (int t : kPrinterSheetTemplates)
    if (t == id) return true;
  return false;
}

struct HostedDialog {
  DDProcHookFn hook = nullptr;
  LONG id = 0;
  bool claimed = false;
};
HostedDialog g_hosted;

// A colour dialog's procedure as QXVUIPRC's pop-ups have it: the hook first; a template the hook
// does not claim at WM_INITDIALOG is closed at once (-2).
INT_PTR CALLBACK HostedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  BOOL handled = FALSE;
  const LRESULT answer = g_hosted.hook ? g_hosted.hook(g_hosted.id, dialog, message, wParam, lParam, &handled) : 0;
  if (message == WM_INITDIALOG) {
    g_hosted.claimed = handled != FALSE;
    if (!handled) EndDialog(dialog, -2);
    return handled ? answer : FALSE;
  }
  if (handled) return TRUE;
  if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    EndDialog(dialog, static_cast<INT_PTR>(wParam));
    return TRUE;
  }
  return FALSE;
}

std::vector<BYTE> DevOptionBytes(const PROPSHEETPAGEW* context) {
  const DevOption* dev = GetDevOption(context);
  if (!dev) return {};
  const BYTE* b = reinterpret_cast<const BYTE*>(dev);
  return std::vector<BYTE>(b, b + sizeof(DevOption));
}

// The answer the last showing of a template closed with (IDCANCEL when it was not shown).
INT_PTR ClosedWith(const qxvui::Script& script, int templateId) {
  INT_PTR result = IDCANCEL;
  for (const qxvui::Event& e : script.Events())
    if (e.kind == qxvui::Event::DialogClosed && e.id == templateId) result = e.result;
  return result;
}

// Opens a dialog of the device library on the sheet's page; -2 when the library has none.
INT_PTR OpenDeviceDialog(HWND page, const PROPSHEETPAGEW* context, PopupRun* run, const qxvui::Script* script) {
  HMODULE device = GetModuleHandleW(u"QXVDDPRC.DLL");
  HMODULE ui = GetModuleHandleW(u"QXVUIPRC.DLL");
  auto hook = device ? reinterpret_cast<DDProcHookFn>(GetProcAddress(device, "DDProc_DlgProc")) : nullptr;
  if (!hook) return -2;
  if (run->trayDialog) {
    run->devOptionBefore = DevOptionBytes(context);
    // A page without a procedure of its own (the printer sheet's Device Option page while it is
    // shown empty) is given the context the page frame stores at WM_INITDIALOG.
    if (!GetWindowLongPtrW(page, DWLP_USER)) SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    BOOL handled = FALSE;
    hook(kDeviceOptionPage, page, WM_COMMAND, kMediaTypeButton, 0, &handled);
    run->devOptionAfter = DevOptionBytes(context);
    bool opened = false;
    for (const qxvui::Event& e : script->Events()) opened |= e.kind == qxvui::Event::DialogOpened && e.id == run->templateId;
    return opened ? ClosedWith(*script, run->templateId) : -2;
  }
  auto open = ui ? reinterpret_cast<MyDialogBoxFn>(GetProcAddress(ui, "MyDialogBox")) : nullptr;
  HMODULE templates = GetModuleHandleW(u"QXVLIBWS.DLL");
  if (!open || !templates) return -2;
  g_hosted = {hook, run->templateId, false};
  const INT_PTR result = open(templates, page, run->templateId, HostedDialogProc, reinterpret_cast<LPARAM>(context));
  return g_hosted.claimed ? result : -2;
}

// acq: clicks the page's button, as a user does; the answer the dialog closed with, -2 when the
// button opened no dialog of that template.
INT_PTR ClickPageButton(HWND page, const PROPSHEETPAGEW* context, PopupRun* run, const qxvui::Script* script) {
  run->devOptionBefore = DevOptionBytes(context);
  const WORD button = run->pageButton->button;
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, button)));
  run->devOptionAfter = DevOptionBytes(context);
  bool opened = false;
  for (const qxvui::Event& e : script->Events()) opened |= e.kind == qxvui::Event::DialogOpened && e.id == run->templateId;
  return opened ? ClosedWith(*script, run->templateId) : -2;
}

// At the first sheet's first idle moment the pop-up opens on the page it shows, through the
// launcher of QXVUIPRC (the library the sheet's pages use) with the page's own context, or as a
// dialog of the device library; the sheet is then closed with OK when the pop-up answered OK
// (a printer sheet only with --apply), else with Cancel.
void RunPopupOnFirstSheet(qxvui::Script* script, std::shared_ptr<PopupRun> run, const PageParameterWatch* watch) {
  auto previous = script->sheetOpened;
  script->sheetOpened = [previous, run, watch, script](HWND sheet) {
    if (previous) previous(sheet);
    if (run->ran) return;
    run->ran = true;
    HWND page = nullptr;
    const PROPSHEETPAGEW* context = nullptr;
    HMODULE ui = GetModuleHandleW(u"QXVUIPRC.DLL");
    auto open = ui ? reinterpret_cast<RunPopupFn>(GetProcAddress(ui, "QxvRunPopupDialog")) : nullptr;
    if (run->pageId) SendMessageW(sheet, PSM_SETCURSELID, 0, run->pageId);
    auto byName = ui ? reinterpret_cast<int (*)(const char*)>(GetProcAddress(ui, "QxvPopupTemplateOf")) : nullptr;
    if (!run->launcher.empty()) run->templateId = byName ? byName(run->launcher.c_str()) : 0;
    if (!run->launcher.empty() && run->templateId <= 0) run->failure = "no launcher " + run->launcher;
    if (!run->failure.empty()) (void)0;
    else if (!watch->SheetPage(sheet, &page, &context)) run->failure = "the sheet shows no page to open the dialog on";
    else if (!open) run->failure = "the printer's driver uses no QXVUIPRC with pop-up launchers";
    else if (run->pageButton) run->result = ClickPageButton(page, context, run.get(), script);
    else {
      // A pop-up of the printer sheet edits the sheet's device options: what it changed is shown.
      if (!run->trayDialog && IsPrinterSheetTemplate(run->templateId)) run->devOptionBefore = DevOptionBytes(context);
      run->result = run->trayDialog ? -2 : open(page, context, run->templateId);
      if (!run->trayDialog && IsPrinterSheetTemplate(run->templateId)) run->devOptionAfter = DevOptionBytes(context);
      if (run->result == -2) run->result = OpenDeviceDialog(page, context, run.get(), script);
    }
    bool ok = run->failure.empty() && run->result == IDOK && (!(run->trayDialog || run->pageButton) || run->apply);
    if (IsWindow(sheet)) SendMessageW(sheet, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
  };
}

// --controls: each control of the dialog as it opened, with its rectangle in dialog units of
// the client (pixels), before the script's first step.
void ListControlsWhenOpened(qxvui::Script* script, int templateId) {
  qxvui::DialogSteps* block = nullptr;
  for (auto& b : script->blocks)
    if (b->templateId == templateId) {
      block = b.get();
      break;
    }
  if (!block) block = &script->WhenDialog(templateId);
  qxvui::DialogSteps::Step step;
  step.kind = qxvui::DialogSteps::Step::Do;
  step.fn = [](HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      WCHAR cls[64] = {}, text[256] = {};
      GetClassNameW(c, cls, 64);
      GetWindowTextW(c, text, 256);
      RECT r{};
      GetWindowRect(c, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      const LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
      // A combo box also shows the height of its dropped list.
      std::string dropped;
      RECT list{};
      if (lstrcmpiW(cls, u"ComboBox") == 0) {
        SendMessageW(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
        dropped = " dropped " + std::to_string(list.bottom - list.top);
      }
      printf("control %d %s \"%s\" %ld,%ld %ldx%ld %s %s%s\n", GetDlgCtrlID(c), Utf16ToUtf8(cls).c_str(),
             Utf16ToUtf8(text).c_str(), (long)r.left, (long)r.top, (long)(r.right - r.left), (long)(r.bottom - r.top),
             (style & WS_VISIBLE) ? "shown" : "hidden", IsWindowEnabled(c) ? "enabled" : "disabled", dropped.c_str());
    }
  };
  block->steps.insert(block->steps.begin(), step);
}

// --keys: the keys held down while the dialog runs.
bool HoldKeys(const std::string& list) {
  size_t at = 0;
  while (at <= list.size()) {
    const size_t end = list.find(',', at);
    const std::string key = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (key == "lctrl") qxvui::SetKeyDown(VK_LCONTROL, true), qxvui::SetKeyDown(VK_CONTROL, true);
    else if (key == "lshift") qxvui::SetKeyDown(VK_LSHIFT, true), qxvui::SetKeyDown(VK_SHIFT, true);
    else if (key == "lalt") qxvui::SetKeyDown(VK_LMENU, true), qxvui::SetKeyDown(VK_MENU, true);
    else return false;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return true;
}

int Sheet(int argc, char** argv, bool popup = false) {
  std::string printer, devmodeFile, scriptFile, pngDir, outFile, extra, popupId, popupPage, keys, launcher;
  std::vector<ExtraPage> extraPages;
  bool printerSheet = false;
  bool apply = false, listControls = false;
  bool readOnly = false;  // the document sheet is shown without the right to change it
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    if (a == "--printer-sheet" && !popup) printerSheet = true;
    else if (a == "--apply" && popup) apply = true;
    else if (a == "--controls" && popup) listControls = true;
    else if (a == "--keys" && popup) {
      if (!value(&keys)) return Usage();
    }
    else if (a == "--read-only" && !popup) readOnly = true;
    else if (a == "--add-page" && !popup) {
      ExtraPage p;
      if (!value(&extra) || !ParseExtraPage(extra, &p)) return Usage();
      extraPages.push_back(p);
    } else if (!((a == "--printer" && value(&printer)) || (a == "--devmode" && value(&devmodeFile)) ||
               (a == "--script" && value(&scriptFile)) || (a == "--png" && value(&pngDir)) ||
               (a == "-o" && value(&outFile)) || (popup && a == "--id" && value(&popupId)) ||
               (popup && a == "--page" && value(&popupPage)) || (popup && a == "--popup" && value(&launcher))))
      return Usage();
  }
  if (printer.empty()) return Usage();
  auto run = std::make_shared<PopupRun>();
  if (popup) {
    char* end = nullptr;
    long id = strtol(popupId.c_str(), &end, 10);
    if (!launcher.empty() && popupId.empty()) run->launcher = launcher, id = 0;
    else if (popupId.empty() || !end || *end || id <= 0 || id > 0xFFFF) return Usage();
    run->templateId = (int)id;
    if (!popupPage.empty()) {
      long page = strtol(popupPage.c_str(), &end, 10);
      if (!end || *end || page <= 0 || page > 0xFFFF) return Usage();
      run->pageId = (int)page;
    }
    // The tray dialogs edit the device options: they open on the printer sheet.
    run->trayDialog = IsTrayTemplate(run->templateId);
    run->apply = apply;
    printerSheet = run->trayDialog || IsPrinterSheetTemplate(run->templateId);
    // acq: a dialog of a page's button opens on that page of the printer sheet
    if ((run->pageButton = FindPageButtonDialog(run->templateId))) {
      if (!run->pageId) run->pageId = run->pageButton->pageTemplate;
      printerSheet = true;
    }
  }
  if (!keys.empty() && !HoldKeys(keys)) return Usage();
  qxvui::Script script;
  std::string why;
  if (!LoadScript(scriptFile, pngDir, &script, &why)) return Fail(scriptFile + ": " + why);
  if (popup && listControls) ListControlsWhenOpened(&script, run->templateId);
  if (!pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(pngDir, ec);
    if (!std::filesystem::is_directory(pngDir, ec)) return Fail("cannot make the picture folder " + pngDir);
    script.shownFolder = pngDir;
  }
  std::u16string name = Utf8ToUtf16(printer);
  HANDLE h = nullptr;
  // The printer's properties are opened as the printers folder opens them: for administration
  // when the user may, else for use.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!(printerSheet && OpenPrinterW(name.data(), &h, &all)) && !OpenPrinterW(name.data(), &h, nullptr))
    return Fail("cannot open printer " + printer);
  std::vector<HMODULE> loaded;
  if (!ResolveExtraPages(h, &extraPages, &loaded, &why)) {
    for (HMODULE m : loaded) FreeLibrary(m);
    ClosePrinter(h);
    return Fail(why);
  }
  // Watches the pages start from here on, while the sheet runs.
  PageParameterWatch watch;
  AddPagesToFirstSheet(&script, extraPages, &watch);
  auto pages = std::make_shared<std::string>();
  RecordPages(&script, pages);
  if (popup) RunPopupOnFirstSheet(&script, run, &watch);
  const std::map<std::u16string, DataValue> dataBefore = ReadPrinterData(h);
  const std::map<std::u16string, DataValue> userBefore = printerSheet ? ReadUserValues(h, name) : decltype(userBefore){};
  const std::map<std::u16string, FormValue> formsBefore = printerSheet ? ReadForms(h) : decltype(formsBefore){};
  int code = 0;
  {
    qxvui::ScopedScript use(script);
    if (printerSheet) {
      std::vector<BYTE> before = ReadDevOption(h);
      // Cancel answers FALSE without an error of its own: no earlier call's error may linger.
      SetLastError(ERROR_SUCCESS);
      BOOL ok = PrinterPropertiesW(nullptr, h);
      DWORD error = GetLastError();
      PrintEvents(script);
      // A sheet that was shown and closed without OK is a cancel, whatever error a call inside
      // it left behind; without a sheet, FALSE is a failure.
      bool shown = false;
      for (const qxvui::Event& e : script.Events()) shown |= e.kind == qxvui::Event::DialogClosed && e.id == 0;
      if (!ok && !shown && error != ERROR_SUCCESS && error != ERROR_CANCELLED) {
        code = Fail("the printer sheet failed (error " + std::to_string(error) + ")");
      } else if (popup && !run->ran) {
        code = Fail("the printer sheet closed before the dialog could open");
      } else if (popup && !run->failure.empty()) {
        code = Fail(run->failure);
      } else if (popup && run->result == -2) {
        code = Fail("the Device Option button of this printer's model opens no template " +
                    std::to_string(run->templateId));
      } else if (popup) {
        // The dialog's result, the device options it changed and, with --apply, what the sheet
        // wrote to the printer data.
        printf("result %s\n", run->result == IDOK ? "IDOK" : "IDCANCEL");
        PrintDevOptionChanges(run->devOptionBefore, run->devOptionAfter);
        PrintPrinterDataChanges(dataBefore, ReadPrinterData(h));
      } else {
        if (!pages->empty()) printf("%s\n", pages->c_str());
        printf("result %s\n", ok ? "IDOK" : "IDCANCEL");
        PrintPrinterDataChanges(dataBefore, ReadPrinterData(h));
        const std::vector<BYTE> stored = ReadDevOption(h);
        PrintDevOptionChanges(before, stored);
        PrintDeviceOptionChanges(h, before, stored);
        PrintValueChanges("user values", userBefore, ReadUserValues(h, name));
        PrintFormChanges(formsBefore, ReadForms(h));
      }
    } else {
      LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
      std::vector<BYTE> in(size > 0 ? size : 0), out(size > 0 ? size : 0);
      if (size <= 0 || DocumentPropertiesW(nullptr, h, name.data(), (PDEVMODEW)in.data(), nullptr, DM_OUT_BUFFER) < 0) {
        code = Fail("the driver gives no DEVMODE");
      } else {
        std::vector<BYTE> given;
        if (!devmodeFile.empty() && !ReadFile(devmodeFile, &given)) code = Fail("cannot read " + devmodeFile);
        else if (!devmodeFile.empty() && given.size() < sizeof(DEVMODEW)) code = Fail(devmodeFile + " is not a DEVMODE");
        PDEVMODEW input = nullptr;
        if (!code && !given.empty()) {
          // Only as long as it says it is: the declared sizes must lie inside the file.
          const DEVMODEW* g = reinterpret_cast<const DEVMODEW*>(given.data());
          if ((size_t)g->dmSize + g->dmDriverExtra > given.size()) code = Fail(devmodeFile + " is shorter than it says");
          else input = reinterpret_cast<PDEVMODEW>(given.data());
        }
        if (!code && input) DocumentPropertiesW(nullptr, h, name.data(), (PDEVMODEW)in.data(), input,
                                                DM_IN_BUFFER | DM_OUT_BUFFER);
        LONG r = code ? -1
                      : DocumentPropertiesW(nullptr, h, name.data(), (PDEVMODEW)out.data(), (PDEVMODEW)in.data(),
                                            DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT |
                                                (readOnly ? DM_NOPERMISSION : 0));
        DWORD error = GetLastError();
        PrintEvents(script);
        if (!code && r < 0) {
          code = Fail("the document sheet failed (error " + std::to_string(error) + ")");
        } else if (!code && popup && !run->ran) {
          code = Fail("the document sheet closed before the dialog could open");
        } else if (!code && popup && !run->failure.empty()) {
          code = Fail(run->failure);
        } else if (!code && popup && run->result == -2) {
          code = Fail("no launcher opens template " + std::to_string(run->templateId) + " on this printer's pages");
        } else if (!code && popup && run->result == -1) {
          code = Fail("no template " + std::to_string(run->templateId) + " in QXVLIBWS");
        } else if (!code) {
          if (!popup && !pages->empty()) printf("%s\n", pages->c_str());
          if (popup) printf("result %s\n", run->result == IDOK ? "IDOK" : "IDCANCEL");
          else printf("result %s\n", r == IDOK ? "IDOK" : "IDCANCEL");
          PrintPrinterDataChanges(dataBefore, ReadPrinterData(h));
          PrintChanges(in, out);
          if (!outFile.empty()) {
            std::ofstream f(outFile, std::ios::binary);
            f.write(reinterpret_cast<const char*>(out.data()), (std::streamsize)out.size());
            if (!f) code = Fail("cannot write " + outFile);
          }
        }
      }
    }
  }
  ClosePrinter(h);
  for (HMODULE m : loaded) FreeLibrary(m);
  if (!code && script.pictureFailures) code = Fail("not every picture could be written into " + pngDir);
  return code;
}

// ---- print-start pop-ups of QXVUIPRC, opened through their exports ----

// "qxvui popup KIND --printer NAME [--devmode IN] [-o OUT] [--script FILE] [--controls]":
// the printer's DEVMODE (merged with IN) and device options, the device record filled from the
// device as print start fills it, then the export's dialog on the job's blocks: what it showed,
// its result and the DEVMODE fields it changed.
struct PrintStartArgs {
  DocDMode* block;
  DevOption* devOption;
  const HANDLE* printerHolder;
  void* record;
};
// The document-name prompt takes the block and the printer record only.
struct PrintStartNameArgs {
  DocDMode* block;
  const HANDLE* printerHolder;
};
using PrintStartPopupFn = INT_PTR (*)(const void*);
using ComCreateFn = void* (*)();
using ComDeleteFn = int (*)(void*);
using IsCommunicateFn = int (*)(HANDLE, DevOption*, void*, LPCSTR, WORD*);
using PrinterAddressFn = BOOL (*)(LPCWSTR, const DevOption*, LPSTR, DWORD, LPDWORD);

struct PrintStartPopup {
  const char* name;
  const char* exportName;
  int templateId;
  bool nameArgs;  // the export takes PrintStartNameArgs
};
const PrintStartPopup kPrintStartPopups[] = {
    {"user-auth", "Popup_UserAuthenticDlg", 2171, false},
    {"user-setting", "Popup_UserSettingSecurityDlg", 199, false},
    {"file-name", "Popup_FileNameSettingDlg", 3362, true},
    // The middle-server dialog's template is built in memory: it is matched as any dialog.
    {"middle-server", "Popup_MiddleServerAuthenticDlg", 0, false},
};

// The DEVMODE a job of the printer gets: the printer's, merged with the one in `devmodeFile`
// when one is given. False with the reason when the driver gives none or the file holds none.
bool JobDevMode(HANDLE h, std::u16string& name, const std::string& devmodeFile, std::vector<BYTE>* in,
                std::string* why) {
  LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
  in->assign(size > 0 ? size : 0, 0);
  if (size <= 0 || DocumentPropertiesW(nullptr, h, name.data(), (PDEVMODEW)in->data(), nullptr, DM_OUT_BUFFER) < 0)
    return *why = "the driver gives no DEVMODE", false;
  if (devmodeFile.empty()) return true;
  std::vector<BYTE> given;
  bool whole = ReadFile(devmodeFile, &given) && given.size() >= sizeof(DEVMODEW);
  if (whole) {
    const DEVMODEW* g = reinterpret_cast<const DEVMODEW*>(given.data());
    whole = (size_t)g->dmSize + g->dmDriverExtra <= given.size();
  }
  if (!whole) return *why = devmodeFile + " is no whole DEVMODE", false;
  std::vector<BYTE> merged(in->size());
  if (DocumentPropertiesW(nullptr, h, name.data(), (PDEVMODEW)merged.data(), (PDEVMODEW)given.data(),
                          DM_IN_BUFFER | DM_OUT_BUFFER) >= 0)
    *in = merged;
  return true;
}

int PopupExport(int argc, char** argv) {
  if (argc < 3) return Usage();
  const PrintStartPopup* popup = nullptr;
  for (const PrintStartPopup& p : kPrintStartPopups)
    if (std::strcmp(argv[2], p.name) == 0) popup = &p;
  if (!popup) return Usage();
  std::string printer, devmodeFile, scriptFile, outFile, pngDir, why;
  bool listControls = false;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* v) { return i + 1 < argc ? (*v = argv[++i], true) : false; };
    if (a == "--controls") listControls = true;
    else if (!((a == "--printer" && value(&printer)) || (a == "--devmode" && value(&devmodeFile)) ||
               (a == "--script" && value(&scriptFile)) || (a == "-o" && value(&outFile)) ||
               (a == "--png" && value(&pngDir))))
      return Usage();
  }
  if (printer.empty()) return Usage();
  qxvui::Script script;
  if (!LoadScript(scriptFile, pngDir, &script, &why)) return Fail(why);
  if (listControls) ListControlsWhenOpened(&script, popup->templateId);
  if (!pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(pngDir, ec);
    if (!std::filesystem::is_directory(pngDir, ec)) return Fail("cannot make the picture folder " + pngDir);
    script.shownFolder = pngDir;
  }
  std::u16string name = Utf8ToUtf16(printer);
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return Fail("cannot open printer " + printer);
  std::vector<BYTE> in;
  if (!JobDevMode(h, name, devmodeFile, &in, &why)) {
    ClosePrinter(h);
    return Fail(why);
  }
  std::vector<BYTE> out = in;
  DocDMode* block = FindOEMDevPtrBounded(out.data(), out.size());
  std::vector<BYTE> devBytes = ReadDevOption(h);
  auto dev = std::make_unique<DevOption>();
  if (devBytes.size() == sizeof(DevOption)) std::memcpy(dev.get(), devBytes.data(), sizeof(DevOption));
  else std::memcpy(dev.get(), &BuiltinDevOption(), sizeof(DevOption));
  HMODULE ui = LoadLibraryW(u"QXVUIPRC.DLL");
  auto run = ui ? reinterpret_cast<PrintStartPopupFn>(GetProcAddress(ui, popup->exportName)) : nullptr;
  auto create = ui ? reinterpret_cast<ComCreateFn>(GetProcAddress(ui, "VXLKCom_Create")) : nullptr;
  auto destroy = ui ? reinterpret_cast<ComDeleteFn>(GetProcAddress(ui, "VXLKCom_Delete")) : nullptr;
  auto communicate = ui ? reinterpret_cast<IsCommunicateFn>(GetProcAddress(ui, "Bidi_PrintStart_IsCommunicate")) : nullptr;
  int code = 0;
  if (!block) code = Fail("the DEVMODE holds no private block");
  else if (!run || !create || !destroy || !communicate) code = Fail(std::string("QXVUIPRC has no ") + popup->exportName);
  if (!code) {
    void* record = create();
    HMODULE device = GetModuleHandleW(u"QXVDDPRC.DLL");
    auto address = device ? reinterpret_cast<PrinterAddressFn>(GetProcAddress(device, "DDProc_GetPrinterIPAddress"))
                          : nullptr;
    char where[260] = {};
    DWORD needed = 0;
    if (address && !address(name.c_str(), dev.get(), where, sizeof where, &needed)) where[0] = 0;
    WORD auth = 0;
    if (where[0]) communicate(h, dev.get(), record, where, &auth);
    const PrintStartArgs args = {block, dev.get(), &h, record};
    const PrintStartNameArgs nameArgs = {block, &h};
    INT_PTR result = 0;
    {
      qxvui::ScopedScript use(script);
      result = popup->nameArgs ? run(&nameArgs) : run(&args);
    }
    PrintEvents(script);
    printf("result %ld\n", (long)result);
    UpdateDModeChecksum(block);  // the job's block as the document event passes it on
    PrintChanges(in, out);
    destroy(record);
    if (!outFile.empty()) {
      std::ofstream f(outFile, std::ios::binary);
      f.write(reinterpret_cast<const char*>(out.data()), (std::streamsize)out.size());
      if (!f) code = Fail("cannot write " + outFile);
    }
  }
  if (ui) FreeLibrary(ui);
  ClosePrinter(h);
  if (!code && script.pictureFailures) code = Fail("not every picture could be written into " + pngDir);
  return code;
}

// ---- print start, as a job of the printer starts on the GDI path ----

// "qxvui print-start --printer NAME [--devmode IN] [-o OUT] [--script FILE]": a new job of the
// printer with its DEVMODE (merged with IN) on a printer DC, the driver core's document events
// of the job's start (the DC's creation, then the start of the document with the job's id), so
// that the plug-in runs its prompts in their order. Prints what was shown, the event's result,
// the block the plug-in handed to the driver core (escape 0x40010) as changed DEVMODE fields,
// and whether the job was cancelled; OUT gets the job's DEVMODE with that block.
int PrintStart(int argc, char** argv) {
  std::string printer, devmodeFile, scriptFile, outFile, why;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* v) { return i + 1 < argc ? (*v = argv[++i], true) : false; };
    if (!((a == "--printer" && value(&printer)) || (a == "--devmode" && value(&devmodeFile)) ||
          (a == "--script" && value(&scriptFile)) || (a == "-o" && value(&outFile))))
      return Usage();
  }
  if (printer.empty()) return Usage();
  qxvui::Script script;
  if (!LoadScript(scriptFile, ".", &script, &why)) return Fail(why);
  std::u16string name = Utf8ToUtf16(printer);
  HRESULT hr = E_FAIL;
  std::unique_ptr<QxvDriverCore> core = QxvDriverCore::Open(name.c_str(), &hr);
  if (!core) return Fail("cannot open printer " + printer + " and its driver");
  std::vector<BYTE> in;
  if (!JobDevMode(core->Printer(), name, devmodeFile, &in, &why)) return Fail(why);
  HANDLE spool = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, reinterpret_cast<DEVMODEW*>(in.data()), PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &spool, &defaults)) return Fail("cannot open printer " + printer);
  std::u16string document = u"qxvui print-start";
  DOC_INFO_1W doc{document.data(), nullptr, nullptr};
  DWORD jobId = StartDocPrinterW(spool, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!jobId) {
    ClosePrinter(spool);
    return Fail("cannot add a job to " + printer);
  }
  HDC dc = CreateDCW(u"WINSPOOL", name.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(in.data()));
  if (!dc) {
    EndDocPrinter(spool);
    ClosePrinter(spool);
    return Fail("no printer DC for " + printer);
  }
  std::vector<BYTE> before;
  const bool handedBefore = QxvDriverCore::TakenPrivateBlock(name.c_str(), &before);
  INT created = 0, result = 0;
  {
    qxvui::ScopedScript use(script);
    std::u16string driver = u"WINSPOOL";
    DOCEVENT_CREATEDCPRE pre{};
    pre.pszDriver = driver.data();
    pre.pszDevice = name.data();
    pre.pdm = reinterpret_cast<DEVMODEW*>(in.data());
    core->DocumentEvent(dc, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr, &created);
    hr = core->DocumentEvent(dc, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId, 0, nullptr, &result);
  }
  DeleteDC(dc);
  PrintEvents(script);
  printf("job %u result %d\n", (unsigned)jobId, result);
  std::vector<BYTE> out = in, handed;
  const bool taken = QxvDriverCore::TakenPrivateBlock(name.c_str(), &handed) && !(handedBefore && handed == before);
  DocDMode* block = FindOEMDevPtrBounded(out.data(), out.size());
  if (taken && block && handed.size() == sizeof(DocDMode)) {
    std::memcpy(block, handed.data(), sizeof(DocDMode));
    printf("escape 0x40010 %u bytes\n", (unsigned)handed.size());
  } else if (taken) {
    printf("escape 0x40010 %u bytes, not a private block\n", (unsigned)handed.size());
  }
  PrintChanges(in, out);
  DWORD needed = 0;
  GetJobW(spool, jobId, 1, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  const bool present = needed && GetJobW(spool, jobId, 1, info.data(), needed, &needed);
  const bool cancelled = !present || (reinterpret_cast<const JOB_INFO_1W*>(info.data())->Status &
                                      (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) != 0;
  printf("job %s\n", cancelled ? "cancelled" : "kept");
  if (present && !cancelled) EndDocPrinter(spool);
  ClosePrinter(spool);
  if (!outFile.empty()) {
    std::ofstream f(outFile, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), (std::streamsize)out.size());
    if (!f) return Fail("cannot write " + outFile);
  }
  return SUCCEEDED(hr) ? 0 : Fail("the start of the document failed");
}

// ---- the preview launch of a job ----

// The launch files in the temporary folder ("qxv*.tmp"), by Windows path.
std::vector<std::u16string> LaunchFiles() {
  WCHAR folder[MAX_PATH] = {};
  DWORD n = ExpandEnvironmentStringsW(u"%TEMP%", folder, MAX_PATH);
  std::vector<std::u16string> files;
  if (n == 0 || n > MAX_PATH) return files;
  std::u16string pattern = std::u16string(folder) + u"\\qxv*.tmp";
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do files.push_back(std::u16string(folder) + u"\\" + found.cFileName);
  while (FindNextFileW(find, &found));
  FindClose(find);
  return files;
}

// What the stand-in preview program recorded of its launches (%TEMP%\QXVJOBVW.log).
std::string PreviewRecord() {
  WCHAR log[MAX_PATH] = {};
  DWORD n = ExpandEnvironmentStringsW(u"%TEMP%\\QXVJOBVW.log", log, MAX_PATH);
  std::vector<BYTE> bytes;
  if (n == 0 || n > MAX_PATH || !ReadFile(QxvHostPath(log), &bytes)) return "";
  return std::string(bytes.begin(), bytes.end());
}

// "qxvui preview --printer NAME --job N": the start of the document of job N (a job that asks
// for a preview) raised through the driver core, then the launch file it wrote, line by line as
// read back (UTF-16LE), and "started" once the preview program recorded that file, or why not.
int Preview(int argc, char** argv) {
  std::string printer, jobText;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* v) { return i + 1 < argc ? (*v = argv[++i], true) : false; };
    if (!((a == "--printer" && value(&printer)) || (a == "--job" && value(&jobText)))) return Usage();
  }
  char* end = nullptr;
  const unsigned long jobId = strtoul(jobText.c_str(), &end, 10);
  if (printer.empty() || !end || *end || jobId == 0 || jobId > 0x7FFFFFFFul) return Usage();
  std::u16string name = Utf8ToUtf16(printer);
  HRESULT hr = E_FAIL;
  std::unique_ptr<QxvDriverCore> core = QxvDriverCore::Open(name.c_str(), &hr);
  if (!core) return Fail("cannot open printer " + printer + " and its driver");
  DWORD needed = 0;
  GetJobW(core->Printer(), (DWORD)jobId, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  if (!needed || !GetJobW(core->Printer(), (DWORD)jobId, 2, info.data(), needed, &needed))
    return Fail("printer " + printer + " has no job " + jobText);
  const JOB_INFO_2W* job = reinterpret_cast<const JOB_INFO_2W*>(info.data());
  const DEVMODEW* dm = job->pDevMode;
  const DocDMode* block = dm ? FindOEMDevPtrBounded(reinterpret_cast<const BYTE*>(dm), (size_t)dm->dmSize + dm->dmDriverExtra)
                             : nullptr;
  if (!block || block->bPrintPreview != 1) {
    printf("not started: job %lu asks for no preview\n", jobId);
    return 0;
  }
  const std::vector<std::u16string> before = LaunchFiles();
  const std::string recordBefore = PreviewRecord();
  HDC dc = CreateDCW(u"WINSPOOL", name.c_str(), nullptr, dm);
  DWORD id = (DWORD)jobId;
  INT result = 0;
  hr = core->DocumentEvent(dc, DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id, 0, nullptr, &result);
  if (dc) DeleteDC(dc);
  std::vector<std::u16string> written;
  for (const std::u16string& f : LaunchFiles())
    if (std::find(before.begin(), before.end(), f) == before.end()) written.push_back(f);
  if (written.empty()) {
    printf("not started: no launch file was written (no .NET Framework 3.0 or 3.5, or the driver cannot be read)\n");
    return SUCCEEDED(hr) ? 0 : Fail("the start of the document failed");
  }
  for (const std::u16string& f : written) {
    std::vector<BYTE> bytes;
    ReadFile(QxvHostPath(f.c_str()), &bytes);
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += (char16_t)(bytes[i] | (bytes[i + 1] << 8));
    printf("launch file %s\n%s\n", Utf16ToUtf8(f).c_str(), Utf16ToUtf8(text).c_str());
    // The preview program runs on its own; its record of this file is waited for a while.
    const std::string launched = "launch " + Utf16ToUtf8(f) + "\n";
    bool started = false;
    for (int wait = 0; wait < 50 && !started; ++wait) {
      const std::string record = PreviewRecord();
      started = record.size() > recordBefore.size() && record.find(launched, recordBefore.size()) != std::string::npos;
      if (!started) Sleep(100);
    }
    printf("%s\n", started ? "started" : "not started: the preview program is not among the driver's files or did not run");
  }
  return SUCCEEDED(hr) ? 0 : Fail("the start of the document failed");
}

// ---- one template with a viewing procedure ----

struct View {
  std::vector<std::string> lines;
  std::string png;
  bool pngFailed = false;
};

INT_PTR CALLBACK ViewProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  View* v = reinterpret_cast<View*>(GetWindowLongPtrW(h, DWLP_USER));
  switch (m) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(h, DWLP_USER, lp);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        // The template as it was when left.
        if (v) {
          for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) v->lines.push_back(qxvui::DescribeControl(c));
          if (!v->png.empty() && !QxvWriteFramedWindowPng(h, v->png.c_str())) v->pngFailed = true;
        }
        EndDialog(h, LOWORD(wp));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

int Template(int argc, char** argv) {
  if (argc < 3) return Usage();
  char* end = nullptr;
  long id = strtol(argv[2], &end, 10);
  if (!end || *end || id <= 0 || id > 0xFFFF) return Usage();
  std::string scriptFile;
  View view;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--script" && i + 1 < argc) scriptFile = argv[++i];
    else if (a == "--png" && i + 1 < argc) view.png = argv[++i];
    else return Usage();
  }
  qxvui::Script script;
  std::string why;
  if (!LoadScript(scriptFile, ".", &script, &why)) return Fail(scriptFile + ": " + why);
  // Without a script the template is shown and left with Cancel.
  if (scriptFile.empty())
    script.WhenDialog((int)id).Do([](HWND d) { SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
  HMODULE templates = LoadLibraryW(u"QXVLIBWS.dll");
  if (!templates) return Fail("cannot load QXVLIBWS");
  INT_PTR r;
  {
    qxvui::ScopedScript use(script);
    r = DialogBoxParamW(templates, MAKEINTRESOURCEW(id), nullptr, ViewProc, (LPARAM)&view);
  }
  PrintEvents(script);
  FreeLibrary(templates);
  if (r < 0) return Fail("no template " + std::to_string(id) + " in QXVLIBWS");
  for (const std::string& l : view.lines) printf("%s\n", l.c_str());
  printf("result %s\n", r == IDOK ? "IDOK" : "IDCANCEL");
  if (view.pngFailed) return Fail("cannot write " + view.png);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "sheet") return Sheet(argc, argv);
  if (cmd == "template") return Template(argc, argv);
  if (cmd == "dialog") return Sheet(argc, argv, true);
  if (cmd == "popup") return PopupExport(argc, argv);  // the print-start pop-ups by their exports
  if (cmd == "print-start") return PrintStart(argc, argv);  // the prompts of a job's start
  if (cmd == "preview") return Preview(argc, argv);  // the preview launch of a job
  // "qxvui --printer NAME --popup LAUNCHER ...": the pop-up a page's launcher opens, by its name.
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, const_cast<char*>("dialog"));
  if (cmd.rfind("--", 0) == 0) return Sheet(argc + 1, args.data(), true);
  return Usage();
}
