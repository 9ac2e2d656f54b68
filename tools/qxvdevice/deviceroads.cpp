/*
 * Runs the tool's device commands against an installed printer by calling the exports of the
 * user-interface library. RunDeviceRoad checks the command line, puts the message-box script in
 * place, loads the library and opens the printer. It then prepares what the roads share: the
 * installed options, a zeroed private block and a device link. Each road passes these to its
 * export and prints the result and what the call left in them. The link is made and deleted by the
 * library, so it must be gone before the library is unloaded.
 */
#include "deviceroads.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "deviceinformation.h"
#include "driverdatafile.h"
#include "deviceoptions.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "qxvdlink.h"
#include "qxvui.h"
#include "sheetdata.h"
#include "uicipher.h"
#include "vxlkversion.h"
#include "winbase.h"
#include "winmodule.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// GetProcAddress gives a bare address, so nothing checks these signatures against the library; a
// wrong one breaks the call at run time. Mind the argument order: RefreshAuthFn takes the sheet
// state before the private block, the other refresh types the block before the state.
typedef void* (*CreateFn)();
typedef int (*DeleteFn)(void*);
typedef int (*InitializeFn)(HANDLE, LPCWSTR, void*, DocDMode*, DevOption*);
typedef int (*IsCommunicateFn)(HANDLE, DevOption*, void*, LPCSTR, WORD*);
typedef int (*VerifyFn)(HANDLE, LPCSTR, void*, DocDMode*, DevOption*, LPSTR, int, BOOL);
typedef int (*DocumentInitFn)(HANDLE, LPCWSTR, void*, DevOption*, SheetUiState*, DocDMode*);
typedef int (*PrinterInitFn)(HANDLE, LPCWSTR, void*, DevOption*, SheetUiState*, DocDMode*, DWORD*, DWORD*, DWORD*);
typedef BOOL (*RefreshAuthFn)(HWND, HANDLE, void*, DevOption*, SheetUiState*, DocDMode*);
typedef BOOL (*RefreshFilesFn)(HWND, HANDLE, void*, DevOption*, DocDMode*, SheetUiState*, void*);
typedef BOOL (*RefreshListFn)(HWND, HANDLE, void*, DevOption*, DocDMode*, SheetUiState*);
typedef BOOL (*AcquireFn)(HWND, HANDLE, void*, DevOption*, DocDMode*, SheetUiState*, OptionRequestBlock*);
typedef BOOL (*AcquireTraysFn)(HWND, HANDLE, void*, DevOption*, DocDMode*, SheetUiState*, OptionRequestBlock*, BOOL*,
                               BOOL*, BOOL*);

// Indexed by the number the device check answers, 0 to 4; RunDeviceRoad shows a larger one as
// entry 0.
const char* const kAuthNames[] = {"unknown", "None", "Server", "Device", "MiddleServer"};

struct Options {
  // Keyed by the option's name without its dashes.
  std::map<std::string, std::string> values;
  std::vector<std::string> positional;
  // An absent option and an empty value look the same to the callers.
  std::string Get(const char* name) const {
    auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  }
};

// Starts at 2 because argv[1] is the command. "--printer P --trays files" gives printer=P, trays=1
// and the positional "files". Names are not checked here, so an unknown option with a value is
// stored and has no effect.
bool Parse(int argc, char** argv, Options* o) {
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) != 0) {
      o->positional.push_back(a);
      continue;
    }
    if (a == "--password" || a == "--department-password") return false;  // never on the command line
    if (a == "--messages" || a == "--trays") {
      o->values[a.substr(2)] = "1";
      continue;
    }
    // Every option but the two flags above needs a value; the next argument is taken as it stands,
    // even if it starts with dashes.
    if (i + 1 >= argc) return false;
    o->values[a.substr(2)] = argv[++i];
  }
  return true;
}

// The first line of a password file, without its line break.
bool ReadSecretFile(const std::string& path, std::string* secret) {
  // Only a failed open answers false; an empty file gives an empty secret.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::getline(in, *secret);
  // Binary mode keeps the carriage return of a CRLF line, which would otherwise become part of the
  // password.
  if (!secret->empty() && secret->back() == '\r') secret->pop_back();
  return true;
}

// Swaps the file name in the library's path: C:\dir\QXVUIPRC.DLL gives C:\dir\QXVDDPRC.QDT. The
// cut keeps the separator.
std::u16string FileBeside(HMODULE library, const char16_t* name) {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(library, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut short; it is then dropped and the bare name is
  // answered.
  std::u16string p(path, n < MAX_PATH ? n : 0);
  size_t cut = p.find_last_of(u"\\/");
  return (cut == std::u16string::npos ? std::u16string() : p.substr(0, cut + 1)) + name;
}

// The model as the user-interface library reads it: its record and device-option table.
struct Model {
  // Both stay null when the data file cannot be opened, and the table also when there is no
  // record.
  FeatureRecord* record = nullptr;
  DeviceOptionTable* table = nullptr;
  explicit Model(HMODULE ui) {
    DriverDataFile* file = OpenDriverDataFileW(FileBeside(ui, u"QXVDDPRC.QDT").c_str());
    if (!file) return;
    record = LoadFeatureRecord(file);
    // The loader wants a block for the defaults; it is thrown away here, since the printer's
    // options come from ReadDevOption.
    auto defaults = std::make_unique<DevOption>();
    if (record) table = LoadDeviceOptionTable(file, record, defaults.get());
    // Must come before the file is closed, and runs even if no record was loaded.
    LoadUiEncryptionSettings(file);
    CloseDriverDataFile(file);
  }
  ~Model() {
    // Freed in the reverse order of loading, as the table was made from the record.
    FreeDeviceOptionTable(table);
    FreeFeatureRecord(record);
  }
};

// The printer's installed options: printer data "DevOption", else the built-in block.
void ReadDevOption(HANDLE printer, DevOption* dev) {
  DWORD type = 0, needed = 0;
  // Only data of exactly the structure's size is accepted. Shorter or longer data is replaced as a
  // whole by the built-in block, so that no half-filled structure gets through.
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), &type, reinterpret_cast<BYTE*>(dev), sizeof(DevOption),
                      &needed) != ERROR_SUCCESS ||
      needed != sizeof(DevOption))
    std::memcpy(dev, &BuiltinDevOption(), sizeof(DevOption));
}

std::string Address(HMODULE services, LPCWSTR printer, const DevOption* dev) {
  auto address = reinterpret_cast<BOOL (*)(LPCWSTR, const DevOption*, LPSTR, DWORD, LPDWORD)>(
      GetProcAddress(services, "DDProc_GetPrinterIPAddress"));
  char buffer[260] = {};
  DWORD needed = 0;
  // A missing export and a failed lookup both give an empty address, which the init road prints as
  // "-".
  if (!address || !address(printer, dev, buffer, sizeof buffer, &needed)) return {};
  return buffer;
}

std::string Selected(const Model& m, const DevOption* dev, LPCSTR option) {
  LPCSTR v = SelectedDeviceOptionValue(m.table, dev, option);
  return v ? v : "-";
}

// Enciphers a password into a private-block field as the settings pages store it.
int16_t StoreSecret(HANDLE printer, const std::string& text, BYTE* field, int capacity) {
  std::vector<char> buffer(static_cast<size_t>(capacity) + 1, 0);
  // At most capacity - 1 bytes are copied into the zeroed buffer, so the text stays terminated:
  // with a capacity of 81, a password of 100 bytes is cut to 80.
  std::memcpy(buffer.data(), text.data(), text.size() < static_cast<size_t>(capacity) ? text.size() : capacity - 1);
  // An empty password is not enciphered; its field becomes all zeros and its length 0.
  const int length = text.empty() ? 0 : EncryptUiText(printer, buffer.data(), capacity);
  // The whole field is overwritten, so nothing of an earlier value stays behind the new one.
  std::memcpy(field, buffer.data(), static_cast<size_t>(capacity));
  WipeSecret(buffer.data(), buffer.size());
  // A length of zero or less from the cipher is stored as 0.
  return static_cast<int16_t>(length > 0 ? length : 0);
}

void CopyWide(const std::string& text, WCHAR* field, size_t chars) {
  std::u16string w = Utf8ToUtf16(text);
  // Zeroing first terminates the text, because at most chars - 1 units follow: a field of 13 takes
  // 12.
  std::memset(field, 0, chars * sizeof(WCHAR));
  std::memcpy(field, w.data(), (w.size() < chars ? w.size() : chars - 1) * sizeof(WCHAR));
}

// Holds the library for the whole run. Addresses from Get are good only while this object lives,
// and it is to be passed by reference, since a copy would unload the library a second time.
class Ui {
 public:
  Ui() : module_(LoadLibraryW(u"QXVUIPRC.DLL")) {}
  ~Ui() {
    if (module_) FreeLibrary(module_);
  }
  template <typename F>
  F Get(const char* name) const {
    // Answers null when the library did not load or lacks the export.
    return reinterpret_cast<F>(module_ ? GetProcAddress(module_, name) : nullptr);
  }
  HMODULE Module() const { return module_; }

 private:
  HMODULE module_;
};

// Status 1 is for a wrong command line; Fail and the roads answer 2 when something did not work.
int Usage() {
  std::fputs("usage: qxvdevice init --printer NAME\n"
             "       qxvdevice verify --printer NAME --user U --password-file F [--department D "
             "--department-password-file F]\n"
             "       qxvdevice sheet-init document|printer --printer NAME [--script FILE]\n"
             "       qxvdevice refresh auth-type|header-footer|overlays|files --printer NAME [--messages] "
             "[--script FILE]\n"
             "       qxvdevice acquire --printer NAME [--trays] [--script FILE]\n",
             stderr);
  return 1;
}

int Fail(const char* what) {
  std::fprintf(stderr, "qxvdevice: %s\n", what);
  return 2;
}

// The refresh roads of the pages: one thing asked, the result and what the sheet state got.
int RunRefresh(const Ui& ui, const Model& model, const std::string& what, bool messages, HANDLE printer, void* link,
               DevOption* dev, DocDMode* block, SheetUiState* s) {
  BOOL result = FALSE;
  if (what == "auth-type") {
    result = ui.Get<RefreshAuthFn>("RefreshAuthTypeFromDevice")(nullptr, printer, link, dev, s, block);
    // The selected values are looked up after the call, so they show what the call left in `dev`.
    std::printf("result %d; address %s; DevUserAuthentication=%s; DevAccountTrack=%s\n", result,
                s->szPrinterAddress[0] ? s->szPrinterAddress : "-",
                Selected(model, dev, "DevUserAuthentication").c_str(), Selected(model, dev, "DevAccountTrack").c_str());
  } else if (what == "files") {
    VxlkFileInfoList files = {};
    // Both variants have the same signature, so the flag changes only the name looked up. The
    // auth-type road has no such variant and ignores the flag.
    result = ui.Get<RefreshFilesFn>(messages ? "RefreshFileInfoListFromDeviceWithMessages"
                                             : "RefreshFileInfoListFromDevice")(nullptr, printer, link, dev, block, s,
                                                                                 &files);
    std::printf("result %d; files %s", result, result ? std::to_string(files.count).c_str() : "-");
    // The loop stops at the array's size even if the count is larger, and the precision bounds a
    // name that fills its field without a terminator.
    for (int i = 0; result && i < files.count && i < kVxlkFileEntries; ++i)
      std::printf("%s%.*s", i ? ", " : ": ", static_cast<int>(kVxlkFileNameBytes), files.entries[i].name);
    std::printf("\n");
  } else {
    // Whatever is left is "overlays", since RunDeviceRoad has refused other words.
    const bool headerFooter = what == "header-footer";
    const char* name = headerFooter ? (messages ? "RefreshHeaderFooterListFromDeviceWithMessages"
                                                : "RefreshHeaderFooterListFromDevice")
                                    : (messages ? "RefreshOverlayListFromDeviceWithMessages"
                                                : "RefreshOverlayListFromDevice");
    result = ui.Get<RefreshListFn>(name)(nullptr, printer, link, dev, block, s);
    // The count means something only when its flag is set; otherwise "-" is printed.
    const bool valid = headerFooter ? s->bHeaderFooterValid : s->bDeviceOverlayListValid;
    const long count = headerFooter ? s->deviceHeaderFooter.nCount : s->deviceOverlayList.nCount;
    std::printf("result %d; %s %s\n", result, headerFooter ? "header/footer" : "overlays",
                valid ? std::to_string(count).c_str() : "-");
  }
  // These exports answer a BOOL, so nonzero is success, unlike the Bidi_ exports, where 0 is.
  return result ? 0 : 2;
}

// The Device Option page's acquisition: the options (and with --trays the trays, the machine
// check and its messages) the device answers.
int RunAcquire(const Ui& ui, bool trays, HANDLE printer, void* link, DevOption* dev, DocDMode* block,
               SheetUiState* s) {
  // Zeroed so that a pointer the call did not fill stays null, which the printing and freeing
  // below rely on.
  OptionRequestBlock request = {};
  // Only the variant with trays takes these three.
  BOOL cancelled = FALSE, restored = FALSE, changed = FALSE;
  const BOOL result =
      trays ? ui.Get<AcquireTraysFn>("AcquireDeviceOptionsAndTrays")(nullptr, printer, link, dev, block, s, &request,
                                                                      &cancelled, &restored, &changed)
            : ui.Get<AcquireFn>("AcquireDeviceOptions")(nullptr, printer, link, dev, block, s, &request);
  std::printf("result %d; address %s; options read %ld; encryption answer %s\n", result,
              s->szPrinterAddress[0] ? s->szPrinterAddress : "-", static_cast<long>(request.optionsRead),
              request.keyAnswerLength && request.keyAnswer ? reinterpret_cast<const char*>(request.keyAnswer) : "-");
  // Options without a value are left out, so fewer lines than optionCount may appear.
  for (LONG i = 0; request.options && i < request.optionCount; ++i)
    if (request.options[i].value[0])
      std::printf("option %.32s=%.32s\n", request.options[i].feature, request.options[i].value);
  if (trays) {
    for (LONG i = 0; request.trays && i < request.trayCount; ++i)
      if (request.trays[i].size[0] || request.trays[i].mediaType[0])
        std::printf("tray %.32s: size=%.32s media=%.32s\n", request.trays[i].tray, request.trays[i].size,
                    request.trays[i].mediaType);
    std::printf("cancelled %d; defaults restored %d; options changed %d\n", cancelled, restored, changed);
  }
  // The arrays pass to the caller as global memory and are freed after the last print that reads
  // them.
  if (request.options) GlobalFree(request.options);
  if (request.trays) GlobalFree(request.trays);
  if (request.keyAnswer) GlobalFree(request.keyAnswer);
  return result ? 0 : 2;
}

// The message boxes the road showed, as the script answered them.
void PrintMessages(const qxvui::Script& script) {
  // Other kinds of event in the script's record are passed over.
  for (const qxvui::Event& e : script.Events())
    if (e.kind == qxvui::Event::MessageBox)
      std::printf("message \"%s\": \"%s\" type 0x%x -> %d\n", Utf16ToUtf8(e.caption).c_str(), Utf16ToUtf8(e.text).c_str(), e.type,
                  static_cast<int>(e.result));
}

}  // namespace

// Must name the same commands as RunDeviceRoad. Its last branch is a plain else, so a command
// added here without a branch there would run as sheet-init.
bool IsDeviceRoad(const char* command) {
  return std::strcmp(command, "init") == 0 || std::strcmp(command, "verify") == 0 ||
         std::strcmp(command, "sheet-init") == 0 || std::strcmp(command, "refresh") == 0 ||
         std::strcmp(command, "acquire") == 0;
}

int RunDeviceRoad(int argc, char** argv, HMODULE services) {
  const std::string command = argv[1];
  Options o;
  if (!Parse(argc, argv, &o) || o.Get("printer").empty()) return Usage();
  // The roads below read positional[0] without a test, so the number and wording of the arguments
  // are settled here, before anything is opened.
  if (command == "sheet-init" && (o.positional.size() != 1 ||
                                  (o.positional[0] != "document" && o.positional[0] != "printer")))
    return Usage();
  if (command == "verify" && (o.Get("user").empty() || o.Get("password-file").empty())) return Usage();
  if (command == "refresh" &&
      (o.positional.size() != 1 || (o.positional[0] != "auth-type" && o.positional[0] != "header-footer" &&
                                    o.positional[0] != "overlays" && o.positional[0] != "files")))
    return Usage();
  if (command == "acquire" && !o.positional.empty()) return Usage();
  // Message boxes are answered by the script (none: each is noted and answered as unscripted).
  qxvui::Script script;
  std::string scriptError;
  if (!o.Get("script").empty() && !script.LoadFile(o.Get("script"), &scriptError))
    return Fail(("the script cannot be read: " + scriptError).c_str());
  // Declared before `ui`, so the script stays in place until the library has been unloaded.
  qxvui::ScopedScript scripted(script);
  Ui ui;
  auto create = ui.Get<CreateFn>("VXLKCom_Create");
  auto destroy = ui.Get<DeleteFn>("VXLKCom_Delete");
  if (!create || !destroy) return Fail("QXVUIPRC could not be loaded or has no device link");
  std::u16string name = Utf8ToUtf16(o.Get("printer"));
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // Full access is tried first, then the default rights, so a user who may not administer the
  // printer can still run a road. Storing printer data, as init does, needs the wider rights.
  if (!OpenPrinterW(name.data(), &printer, &access) && !OpenPrinterW(name.data(), &printer, nullptr))
    return Fail("no printer of that name is installed");
  Model model(ui.Module());
  auto dev = std::make_unique<DevOption>();
  ReadDevOption(printer, dev.get());
  auto block = std::make_unique<DocDMode>();
  // The roads start from an empty private block; no settings of the printer are read into it.
  std::memset(block.get(), 0, sizeof(DocDMode));
  void* link = create();
  int code = 0;
  // Used by init and verify; the other roads print the address the library puts into the sheet
  // state.
  const std::string address = Address(services, name.c_str(), dev.get());
  if (command == "init") {
    auto initialize = ui.Get<InitializeFn>("Bidi_PrnterEvent_Initialize");
    auto communicate = ui.Get<IsCommunicateFn>("Bidi_PrintStart_IsCommunicate");
    const int result = initialize(printer, name.c_str(), link, block.get(), dev.get());
    std::printf("result %d", result);
    if (result == 0) {
      // Stored only after success, so a failed start leaves the printer's data alone. The next
      // run's ReadDevOption picks it up.
      SetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), REG_BINARY, reinterpret_cast<BYTE*>(dev.get()),
                      sizeof(DevOption));
      WORD auth = 0;
      const double version = GetDeviceVxlkVersion(model.record, dev.get(), model.table);
      // The answer is not looked at; if the call leaves `auth` at 0, "unknown" is printed.
      communicate(printer, dev.get(), link, address.c_str(), &auth);
      std::printf("; address %s; Vexlink %.1f; auth %s; DevUserAuthentication=%s; passphrase %s",
                  address.empty() ? "-" : address.c_str(), version, kAuthNames[auth <= 4 ? auth : 0],
                  Selected(model, dev.get(), "DevUserAuthentication").c_str(),
                  dev->nEncryptionKey == 1 && dev->nEncryptionKeyLen > 0 ? "UserDefined" : "none");
    } else {
      code = 2;
    }
    std::printf("\n");
  } else if (command == "verify") {
    std::string password, departmentPassword;
    // The department's password file is optional, but one that is named must be readable.
    if (!ReadSecretFile(o.Get("password-file"), &password) ||
        (!o.Get("department-password-file").empty() &&
         !ReadSecretFile(o.Get("department-password-file"), &departmentPassword))) {
      // Link and printer handle have no owning object, so a return from here must release them
      // itself.
      destroy(link);
      ClosePrinter(printer);
      return Fail("a password file cannot be read");
    }
    block->bRecipientUser = 1;
    CopyWide(o.Get("user"), block->szRecipientUserName, 81);
    // The last argument is the field's size in bytes and has to agree with the structure;
    // StoreSecret writes that many.
    block->nRecipientPasswordLen = StoreSecret(printer, password, block->byRecipientPassword, 81);
    CopyWide(o.Get("department"), block->szDepartmentName, 13);
    block->nDepartmentPasswordLen = StoreSecret(printer, departmentPassword, block->byDepartmentPassword, 73);
    // Both fields now hold the enciphered forms, so the plain texts are wiped before the library
    // is called.
    WipeSecret(password.data(), password.size());
    WipeSecret(departmentPassword.data(), departmentPassword.size());
    char detail[260] = {};
    auto verify = ui.Get<VerifyFn>("Bidi_PrintStart_VerifyAndEncryptKey");
    const int result = verify(printer, address.c_str(), link, block.get(), dev.get(), detail, sizeof detail, FALSE);
    std::printf("result %d; detail %s\n", result, detail[0] ? detail : "-");
    code = result == 0 ? 0 : 2;
    // The block still holds the user name and the enciphered passwords, so it is cleared once the
    // result is printed.
    WipeSecret(block.get(), sizeof(DocDMode));
  } else if (command == "refresh" || command == "acquire") {
    auto state = std::make_unique<SheetUiStateBlock>();
    std::memset(state.get(), 0, sizeof *state);
    // The flags are stored as "1", so a value that is not empty means the flag was given.
    code = command == "refresh"
               ? RunRefresh(ui, model, o.positional[0], !o.Get("messages").empty(), printer, link, dev.get(),
                            block.get(), &state->state)
               : RunAcquire(ui, !o.Get("trays").empty(), printer, link, dev.get(), block.get(), &state->state);
  } else {
    auto state = std::make_unique<SheetUiStateBlock>();
    std::memset(state.get(), 0, sizeof *state);
    SheetUiState& s = state->state;
    int result;
    // Only the printer sheet's export receives these; for a document sheet they print as 0.
    DWORD flags[3] = {};
    if (o.positional[0] == "document")
      result = ui.Get<DocumentInitFn>("Bidi_DocumentPropertySheets_Init")(printer, name.c_str(), link, dev.get(), &s,
                                                                           block.get());
    else
      result = ui.Get<PrinterInitFn>("Bidi_DevicePropertySheets_Init")(printer, name.c_str(), link, dev.get(), &s,
                                                                         block.get(), &flags[0], &flags[1], &flags[2]);
    std::printf("result %d; address %s; usb %d; header/footer %s; overlays %s; capability read %lu; passphrase %lu\n",
                result, s.szPrinterAddress[0] ? s.szPrinterAddress : "-", s.bDeviceOnUsb,
                s.bHeaderFooterValid ? std::to_string(s.deviceHeaderFooter.nCount).c_str() : "-",
                s.bDeviceOverlayListValid ? std::to_string(s.deviceOverlayList.nCount).c_str() : "-",
                static_cast<unsigned long>(flags[0]), static_cast<unsigned long>(flags[2]));
    // Here 0 is success, as with init and verify.
    code = result == 0 ? 0 : 2;
  }
  // Printed after the road's own result, so the boxes come last in the output.
  PrintMessages(script);
  // Runs while `ui` still holds the library that contains this function.
  destroy(link);
  ClosePrinter(printer);
  return code;
}
