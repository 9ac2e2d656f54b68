// qxvdevice: asks a printer what the device services learn of it (QXVDDPRC, loaded from the
// program's folder): over SNMP, through the bidirectional device-information library, or over
// the print path. Exit status 0 answered, 1 wrong usage, 2 failed (the last error named).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devicerecords.h"
#include "deviceroads.h"
#include "errortext.h"
#include "mibrequesttables.h"
#include "printerview.h"
#include "privatedevmode.h"
#include "winbase.h"
#include "winmodule.h"
#include "winspool.h"
#include "wstr.h"

namespace {

const char* kUsage =
    "usage: qxvdevice options|supplies|access|overlays|profiles --address A [--storage 0|1]\n"
    "       qxvdevice bidi --address A [--mask N]\n"
    "       qxvdevice entry-papers|paper-profiles|custom-papers|postcard|colour-config --address A\n"
    "       qxvdevice address|usb-status --printer NAME\n"
    "       qxvdevice view --printer NAME [--set OPTION=VALUE ...] [--tray KEY] [--output-tray N] -o PNG\n"
    "       qxvdevice init|sheet-init document|printer --printer NAME\n"
    "       qxvdevice verify --printer NAME --user U --password-file F [--department D --department-password-file F]\n";

// The features usb-status asks for: the bidi list without OpPIInTrayUnit, 11 names against 12.
// OptionEntries takes the count from the array, so a name added here is asked for and printed with
// no other change.
const char* kStatusFeatures[] = {"OpMachine",     "OpInTrayUnit",    "OpPunchKit",      "OpSaddleKit",
                                 "OpStacker",     "OpStaplerUnit",   "OpPerfectBinder", "OpStreamPunch",
                                 "OpMultiFoldUnit", "OpCoverSheetUnit", "OpRelayUnit"};
const char* kBidiFeatures[] = {"OpMachine",       "OpInTrayUnit",   "OpPunchKit",    "OpSaddleKit",
                               "OpStacker",       "OpStaplerUnit",  "OpPerfectBinder", "OpPIInTrayUnit",
                               "OpStreamPunch",   "OpCoverSheetUnit", "OpMultiFoldUnit", "OpRelayUnit"};
// The order here is the order of the records TrayRecords builds, and so of the lines PrintTrays
// prints.
const char* kTrays[] = {"InTray1", "InTray2", "InTray3", "InTray4", "InTray5", "InTray6", "InTrayLCT", "InTrayManual"};

// An empty address or printer means it was not given, which main refuses for a command that needs
// it. The default mask 1023 is 0x3FF, the low ten bits set.
struct Args {
  std::string command, address, printer;
  LONG storage = 0, mask = 1023;
};

int Usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

// Takes the last error before printing, since the output calls may change it. The 2 it returns is
// the exit status, so callers return its result directly.
int Failed(const char* what, Asked asked) {
  DWORD e = GetLastError();
  std::fprintf(stderr, "qxvdevice: %s failed: %s (%lu)\n", what, ErrorWords(asked, e), static_cast<unsigned long>(e));
  return 2;
}

// A walk of a device table that met its row bound says so beside the rows it lists.
void TellRowBound(const char* what) {
  // The request has succeeded by now, so the last error serves as a note and not as a failure. Run
  // clears it before the request; otherwise an ERROR_MORE_DATA left by an earlier call would be
  // reported here. Call this straight after the request, before other calls can change the code.
  if (GetLastError() != ERROR_MORE_DATA) return;
  std::fprintf(stderr, "qxvdevice: %s: the device's table goes on past its %ldth row; the rows up to it are listed (%lu)\n",
               what, static_cast<long>(kDeviceTableMaxRows), static_cast<unsigned long>(ERROR_MORE_DATA));
}

// Holds the device services module for as long as its exports are in use. The destructor unloads
// it, so pointers from Get and the handle from Module must not outlive the object; Run takes it by
// reference, and main's object stays alive until Run has returned.
class Library {
 public:
  Library() : module_(LoadLibraryW(u"QXVDDPRC.DLL")) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  // Gives the export as the function type the caller names, or null when the module is not loaded
  // or has no such export. Nothing checks the type against the export, so the signature written at
  // each call must match the library's own.
  template <typename F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(module_ ? GetProcAddress(module_, name) : nullptr);
  }
  bool Loaded() const { return module_ != nullptr; }
  HMODULE Module() const { return module_; }

 private:
  HMODULE module_;
};

void PrintTrays(const std::vector<InputTrayRecord>& trays) {
  for (const InputTrayRecord& t : trays) {
    std::printf("%s: size=%s orientation=%s type=%s weight=%s colour=%s hole=%s state=%d", t.tray, t.size,
                t.orientation, t.mediaType, t.weight, t.colour, t.hole, static_cast<int>(t.state));
    // The optional parts print only when their text is not empty, which relies on TrayRecords
    // having zeroed the record before the request. The tray and profile names are UTF-16 and are
    // converted for output; the other texts are narrow already.
    if (t.trayName[0]) std::printf(" name=\"%s\"", Utf16ToUtf8(t.trayName).c_str());
    if (t.weightUnit[0]) std::printf(" unit=%s", t.weightUnit);
    if (t.profileName[0]) std::printf(" profile=%d \"%s\"", static_cast<int>(t.profileNumber), Utf16ToUtf8(t.profileName).c_str());
    std::printf("\n");
  }
}

// Builds the records the tray requests take: the key says which tray a record is for, and the rest
// is zero, so a field left unfilled prints as empty or 0.
std::vector<InputTrayRecord> TrayRecords() {
  std::vector<InputTrayRecord> trays(sizeof kTrays / sizeof kTrays[0]);
  for (size_t i = 0; i < trays.size(); ++i) {
    std::memset(&trays[i], 0, sizeof trays[i]);
    std::strcpy(trays[i].tray, kTrays[i]);
  }
  return trays;
}

// Taking the array by reference keeps its length as N, which a pointer would lose: kBidiFeatures
// gives 12 entries and kStatusFeatures 11. The values start zeroed, so a feature without an answer
// prints as "NAME=".
template <size_t N>
std::vector<OptionRequestEntry> OptionEntries(const char* const (&features)[N]) {
  std::vector<OptionRequestEntry> e(N);
  for (size_t i = 0; i < N; ++i) {
    std::memset(&e[i], 0, sizeof e[i]);
    std::strcpy(e[i].feature, features[i]);
  }
  return e;
}

// Carries out one command and returns the exit status. Each branch fetches the exports it needs,
// passes arrays it has prepared, prints the answer and returns; a command that matches no branch
// falls through to Usage. main has already made sure that the address, or the printer for address
// and usb-status, is not empty.
int Run(const Args& a, const Library& lib) {
  const char* addr = a.address.c_str();
  SetLastError(0);  // a failure that sets none reads as none, not as what loading the library left
  if (a.command == "access") {
    if (!lib.Get<BOOL (*)(LPCSTR)>("MIB_IsAccessOK")(addr)) return Failed("SNMP access", Asked::Snmp);
    std::printf("answers\n");
    return 0;
  }
  // The SNMP questions answer 1 once a session is open, whatever the device said; a device that
  // does not answer at all is told first.
  bool snmp = a.command == "options" || a.command == "supplies" || a.command == "overlays" || a.command == "profiles";
  if (snmp && !lib.Get<BOOL (*)(LPCSTR)>("MIB_IsAccessOK")(addr)) return Failed("SNMP access", Asked::Snmp);
  // The access check may have left a code of its own. Clearing it again means that Failed and
  // TellRowBound below see only what the request itself left.
  SetLastError(0);
  if (a.command == "options") {
    // The library's own table supplies the features and their number, so this list follows the
    // loaded library and not an array in this program.
    auto table = lib.Get<const OptionProbeTable* (*)()>("MIB_OptionReqInfo")();
    std::vector<OptionRequestEntry> e(static_cast<size_t>(table->rowCount));
    for (size_t i = 0; i < e.size(); ++i) {
      std::memset(&e[i], 0, sizeof e[i]);
      std::strcpy(e[i].feature, table->rows[i].feature);
    }
    // The entries go in with their feature names and come back with the values beside them, so the
    // order printed is that of the table.
    if (!lib.Get<BOOL (*)(LPCSTR, LONG, OptionRequestEntry*)>("MIB_OptionRequest")(addr, static_cast<LONG>(e.size()),
                                                                                     e.data()))
      return Failed("option request", Asked::Snmp);
    for (const auto& x : e) std::printf("%s=%s\n", x.feature, x.value);
    return 0;
  }
  if (a.command == "supplies") {
    const ConsumableItem* items = lib.Get<const ConsumableItem* (*)()>("GET_MrkSupItemList")();
    std::vector<SupplyEntry> e;
    // The list carries no count; the entry of kind CONSUMABLE_END closes it and is not itself
    // asked for.
    for (const ConsumableItem* i = items; i->kind != CONSUMABLE_END; ++i) {
      SupplyEntry s{};
      std::strcpy(s.name, i->name);
      e.push_back(s);
    }
    if (!lib.Get<BOOL (*)(LPCSTR, LONG, SupplyEntry*)>("MIB_MrkSupRequest")(addr, static_cast<LONG>(e.size()), e.data()))
      return Failed("supply request", Asked::Snmp);
    const char* kinds[] = {"absent", "percent", "state", "unmeasured"};
    // A kind outside 0 to 3 prints "?" instead of indexing past the four names. The mask keeps the
    // low 24 bits of the colour, so 0x0100FF00 prints as #00FF00.
    for (const auto& s : e)
      std::printf("%s %s %d #%06X\n", s.name, s.kind >= 0 && s.kind <= 3 ? kinds[s.kind] : "?", static_cast<int>(s.value),
                  static_cast<unsigned>(s.colour) & 0xFFFFFF);
    return 0;
  }
  if (a.command == "overlays") {
    auto* list = lib.Get<DeviceOverlayList* (*)(LPCSTR, LONG)>("MIB_OverlayRequest")(addr, a.storage);
    // Null is the failure; a list with a count of 0 prints nothing and still exits 0.
    if (!list) return Failed("overlay request", Asked::Snmp);
    // Comes before the rows are printed, while the last error is still the request's.
    TellRowBound("overlay request");
    for (LONG i = 0; i < list->count; ++i)
      std::printf("%s\t%s\t%s\n", list->entries[i].name, list->entries[i].formName, list->entries[i].storage);
    // The library allocated the list, so it goes back through the library's own function once the
    // rows are printed.
    lib.Get<void (*)(void*)>("MIB_FreeOverlayInfo")(list);
    return 0;
  }
  if (a.command == "profiles") {
    auto* lists = lib.Get<DeviceProfileLists* (*)(LPCSTR)>("MIB_ProfileRequest")(addr);
    if (!lists) return Failed("profile request", Asked::Snmp);
    TellRowBound("profile request");
    // The answer holds three lists, told apart in the output only by the index 0 to 2 at the start
    // of the line. One MIB_FreeProfileInfo call afterwards releases the whole answer.
    for (int l = 0; l < 3; ++l) {
      for (LONG i = 0; i < lists->lists[l].count; ++i) {
        const DeviceProfileEntry& p = lists->lists[l].entries[i];
        std::printf("list %d\t%s\t%s\t%s\t%d\n", l, p.profileName, p.name, p.storage, static_cast<int>(p.colourSpace));
      }
    }
    lib.Get<void (*)(void*)>("MIB_FreeProfileInfo")(lists);
    return 0;
  }
  if (a.command == "bidi") {
    std::vector<OptionRequestEntry> e = OptionEntries(kBidiFeatures);
    std::vector<InputTrayRecord> trays = TrayRecords();
    DWORD found = 0;
    auto mib2 = lib.Get<BOOL (*)(LONG, LONG, LPCSTR, DWORD*, LONG, OptionRequestEntry*, LONG, InputTrayRecord*)>(
        "DDProc_GetPrinterInfo_MIB2");
    if (!mib2(a.mask, 0, addr, &found, static_cast<LONG>(e.size()), e.data(), static_cast<LONG>(trays.size()),
              trays.data()))
      return Failed("device information", Asked::Bidi);
    std::printf("found=%lu\n", static_cast<unsigned long>(found));
    // A successful call that found nothing is still an answer: "found=0" is printed alone and the
    // status is 0, without lines of empty features and trays.
    if (!found) return 0;
    for (const auto& x : e) std::printf("%s=%s\n", x.feature, x.value);
    PrintTrays(trays);
    return 0;
  }
  if (a.command == "entry-papers") {
    std::vector<EntryPaperNameRecord> out(256);
    // The count works both ways: it goes in as the room in the vector, 256 records, and is read
    // afterwards as the number to print. custom-papers does the same.
    LONG count = static_cast<LONG>(out.size());
    if (!lib.Get<BOOL (*)(LPCSTR, LONG*, EntryPaperNameRecord*)>("DDProc_EntryPaperNameStatus")(addr, &count, out.data()))
      return Failed("entry papers", Asked::Bidi);
    for (LONG i = 0; i < count; ++i) std::printf("%s\t%s\n", out[i].number, Utf16ToUtf8(out[i].name).c_str());
    return 0;
  }
  if (a.command == "paper-profiles") {
    std::vector<PaperProfileRecord> out(500);
    LONG count = 0;
    if (!lib.Get<BOOL (*)(LPCSTR, LONG*, PaperProfileRecord*)>("DDProc_PaperProFileStatus")(addr, &count, out.data()))
      return Failed("paper profiles", Asked::Bidi);
    for (LONG i = 0; i < count; ++i) {
      const PaperProfileRecord& p = out[i];
      std::printf("%d\t%s\tsize=%s type=%s weight=%s unit=%s colour=%s hole=%s\n", static_cast<int>(p.number),
                  Utf16ToUtf8(p.name).c_str(), p.size, p.mediaType, p.weight, p.weightUnit, p.colour, p.hole);
    }
    return 0;
  }
  if (a.command == "custom-papers") {
    std::vector<CustomPaperRecord> out(256);
    LONG count = static_cast<LONG>(out.size());
    if (!lib.Get<BOOL (*)(LPCSTR, LONG*, CustomPaperRecord*)>("DDProc_InfinitePaperStatus")(addr, &count, out.data()))
      return Failed("custom papers", Asked::Bidi);
    for (LONG i = 0; i < count; ++i)
      std::printf("%d\t%s\t%d\t%d\n", static_cast<int>(out[i].entryNumber), out[i].name, static_cast<int>(out[i].value136),
                  static_cast<int>(out[i].value140));
    return 0;
  }
  if (a.command == "postcard") {
    // FALSE is printed as an answer, not treated as a failure, so the status is 0 either way.
    BOOL ok = lib.Get<BOOL (*)(LPCSTR)>("DDProc_FBPostCardStatus")(addr);
    std::printf("%s\n", ok ? "full-bleed post cards" : "no full-bleed post cards");
    return 0;
  }
  if (a.command == "colour-config") {
    auto block = std::make_unique<ColorConfigBlock>();
    // Zeroed first, so a name the library leaves alone prints as empty and a count it leaves alone
    // lists nothing.
    std::memset(block.get(), 0, sizeof *block);
    if (!lib.Get<BOOL (*)(LPCSTR, ColorConfigBlock*)>("DDProc_ColorConfigStatus")(addr, block.get()))
      return Failed("colour configuration", Asked::Bidi);
    std::printf("tone curve default: %s\n", Utf16ToUtf8(block->defaultToneCurve).c_str());
    std::printf("defaults: %d %d\n", static_cast<int>(block->colorConfigDefaults[0]), static_cast<int>(block->colorConfigDefaults[1]));
    std::printf("rgb default: %s\n", Utf16ToUtf8(block->defaultRgbProfile).c_str());
    std::printf("destination: %s\n", Utf16ToUtf8(block->destinationProfile).c_str());
    std::printf("colour configuration default: %s\n", Utf16ToUtf8(block->defaultColorConfig).c_str());
    for (int i = 0; i < 3; ++i) std::printf("device link %d: %s\n", i + 1, Utf16ToUtf8(block->deviceLinkProfiles[i]).c_str());
    const ProfileNameList* lists[3] = {&block->profilesA, &block->profilesB, &block->profilesC};
    // The letter comes from the position: l = 1 is profilesB and prints as "profile B".
    for (int l = 0; l < 3; ++l)
      for (LONG i = 0; i < lists[l]->count; ++i) std::printf("profile %c: %s\n", 'A' + l, Utf16ToUtf8(lists[l]->names[i]).c_str());
    for (LONG i = 0; i < block->toneCurveCount; ++i)
      std::printf("tone curve %d: %s\n", static_cast<int>(block->toneCurves[i].id), Utf16ToUtf8(block->toneCurves[i].name).c_str());
    for (LONG i = 0; i < block->colorConfigCount; ++i)
      std::printf("colour configuration %d: %s\n", static_cast<int>(block->colorConfigs[i].id),
                  Utf16ToUtf8(block->colorConfigs[i].name).c_str());
    std::printf("engine screen:");
    for (LONG v : block->engineScreen) std::printf(" %d", static_cast<int>(v));
    std::printf("\n");
    return 0;
  }
  // Kept as a local that can be written to, because OpenPrinterW takes a non-const name. Both
  // branches below use it.
  std::u16string printer = Utf8ToUtf16(a.printer);
  if (a.command == "address") {
    // The address services set no last error: a printer that opens and gives no address is one
    // whose port names none.
    HANDLE h = nullptr;
    if (!OpenPrinterW(printer.data(), &h, nullptr)) return Failed("open printer", Asked::Printer);
    // The handle was wanted only to show that the printer opens; the address is asked for by name.
    ClosePrinter(h);
    auto address = lib.Get<BOOL (*)(LPCWSTR, const DevOption*, LPSTR, DWORD, LPDWORD)>("DDProc_GetPrinterIPAddress");
    auto dev = std::make_unique<DevOption>();
    std::memset(dev.get(), 0, sizeof(DevOption));
    std::vector<CHAR> buffer(260, 0);
    DWORD needed = 0;
    BOOL found = address(printer.c_str(), dev.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &needed);
    // The first call has room for 260 bytes. If it reports success with an empty buffer and needed
    // at 300, the buffer grows to 300 and the call is made once more; an empty buffer with needed
    // at 260 or less counts as no address.
    if (found && !buffer[0] && needed > buffer.size()) {  // only the size it needs was told
      buffer.assign(needed, 0);
      found = address(printer.c_str(), dev.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &needed);
    }
    if (!found || !buffer[0]) {
      // Set by hand so that Failed, asked about Printer, finds the row that speaks of the
      // printer's port instead of "no reason given".
      SetLastError(ERROR_NOT_FOUND);
      return Failed("printer address", Asked::Printer);
    }
    std::printf("%s\n", buffer.data());
    return 0;
  }
  if (a.command == "usb-status") {
    HANDLE h = nullptr;
    if (!OpenPrinterW(printer.data(), &h, nullptr)) return Failed("open printer", Asked::Printer);
    auto* block = lib.Get<PrinterStatusBlock* (*)(HANDLE)>("DDProc_GetPrinterStatus_USB")(h);
    ClosePrinter(h);
    if (!block) return Failed("status over the print path", Asked::PrintPath);
    // The raw status pairs are printed before they are interpreted, so they appear even for a
    // model that the two requests below do not support.
    for (LONG i = 0; i < block->count; ++i) std::printf("%s=%s\n", block->entries[i].key, block->entries[i].value);
    std::vector<OptionRequestEntry> e = OptionEntries(kStatusFeatures);
    std::vector<InputTrayRecord> trays = TrayRecords();
    // Both requests read the same block and neither needs the printer handle, which is closed by
    // now. Their results are kept in flags and tested only after the block is deleted, so that the
    // refusal path releases it too.
    bool options = lib.Get<BOOL (*)(LPVOID, const PrinterStatusBlock*, LONG, OptionRequestEntry*)>(
        "DDProc_OptionRequest_USB")(nullptr, block, static_cast<LONG>(e.size()), e.data());
    bool trayAnswer = lib.Get<BOOL (*)(LPVOID, const PrinterStatusBlock*, LONG, InputTrayRecord*)>(
        "DDProc_InputTrayStatus_USB")(nullptr, block, static_cast<LONG>(trays.size()), trays.data());
    lib.Get<void (*)(PrinterStatusBlock*)>("DDProc_DeletePrinterStatus_USB")(block);
    if (!options || !trayAnswer) {
      std::fprintf(stderr, "qxvdevice: the device's model is not supported\n");
      return 2;
    }
    for (const auto& x : e) std::printf("%s=%s\n", x.feature, x.value);
    PrintTrays(trays);
    return 0;
  }
  // An unknown command gets here only if an address was given and the library loaded; without an
  // address main has already answered with the usage text.
  return Usage();
}

}  // namespace

// Sends the command one of three ways. view and the device roads parse their own arguments and so
// are taken out before the option loop, which would refuse options such as --set; the remaining
// commands are parsed here and go to Run.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  Args a;
  a.command = argv[1];
  if (a.command == "view") {
    Library lib;
    if (!lib.Loaded()) {
      std::fprintf(stderr, "qxvdevice: QXVDDPRC could not be loaded\n");
      return 2;
    }
    const int code = RunPrinterView(argc, argv, lib.Module());
    // The view returns 1 for wrong arguments without printing the usage text, so it is printed
    // here. After a refused --set it follows the message SetOption wrote.
    return code == 1 ? Usage() : code;
  }
  if (IsDeviceRoad(argv[1])) {
    Library lib;
    if (!lib.Loaded()) {
      std::fprintf(stderr, "qxvdevice: QXVDDPRC could not be loaded\n");
      return 2;
    }
    return RunDeviceRoad(argc, argv, lib.Module());
  }
  // Options come in pairs, and the loop steps over the value itself. A last option without a value
  // is wrong usage, and whatever follows an option is taken as its value, even if it starts with
  // dashes.
  for (int i = 2; i < argc; ++i) {
    std::string o = argv[i];
    if (i + 1 >= argc) return Usage();
    std::string v = argv[++i];
    // A repeated option keeps its last value. The mask is read with base 0, so 0x3FF and 1023 are
    // the same and a leading 0 means octal: 010 is 8.
    if (o == "--address") a.address = v;
    else if (o == "--printer") a.printer = v;
    else if (o == "--storage") a.storage = std::atol(v.c_str());
    else if (o == "--mask") a.mask = std::strtol(v.c_str(), nullptr, 0);
    else return Usage();
  }
  bool byPrinter = a.command == "address" || a.command == "usb-status";
  // Only the name the command needs is required; the other may be given and is ignored. Checking
  // before the library is loaded gives wrong usage status 1 even where QXVDDPRC is absent.
  if (byPrinter ? a.printer.empty() : a.address.empty()) return Usage();
  Library lib;
  if (!lib.Loaded()) {
    std::fprintf(stderr, "qxvdevice: QXVDDPRC could not be loaded\n");
    return 2;
  }
  return Run(a, lib);
}
