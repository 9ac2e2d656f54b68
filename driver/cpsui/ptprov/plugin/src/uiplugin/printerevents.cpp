/*
 * Answers the spooler's printer, driver and upgrade events and the colour-profile query, and gives
 * a printer its first settings. A printer event opens a handle and writes two printer data values;
 * on initialise it also runs the full set-up, which reads the stored device options before
 * overwriting them, queries the device, then stores the result and the print processor. Cache
 * refresh works under the spooler's identity, so each way out of it must restore the client's.
 * Failures inside the set-up are swallowed, while the event handlers report theirs as an HRESULT.
 */
#include "printerevents.h"

#include <cstring>
#include <vector>

#include "authstore.h"
#include "ddiuievents.h"
#include "devmodemerge.h"
#include "deviceoptions.h"
#include "featurerecord.h"
#include "osversionclass.h"
#include "pluginmodule.h"
#include "printeraddress.h"
#include "winnls.h"
#include "winspool.h"
#include "wstr.h"

namespace {

constexpr LONG kCollateOn = 1;
// "DriverAPI_DDAProc" holds the library's file name in a 21-character field (42 bytes).
constexpr DWORD kDriverApiValueBytes = 42;
constexpr DWORD kProcessorDirectoryBytes = 520;

bool DriverApiSupported() {
  const FeatureRecord* record = Plugin().record;
  return record && record->DAPI_PrintSupport;
}

// Turns a null name or a failed open into nullptr, so callers test one value. The caller owns the
// handle and must close it with ClosePrinter. The access mask matters because SetPrinterDataW
// needs administer rights.
HANDLE OpenPrinterFor(LPCWSTR name, ACCESS_MASK access) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  if (!name || !OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults)) return nullptr;
  return printer;
}

DWORD WriteDword(HANDLE printer, const char16_t* name, DWORD value) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                         sizeof value);
}

// The spooler's library with its identity switches, loaded from the system folder.
struct SpoolerLibrary {
  typedef HANDLE (*RevertProc)();
  typedef BOOL (*ImpersonateProc)(HANDLE);
  HMODULE module = nullptr;
  RevertProc revert = nullptr;
  ImpersonateProc impersonate = nullptr;
  // Holds the client's token between RevertToSpooler and Release; null means there is no identity
  // to restore.
  HANDLE token = nullptr;

  // True when the library and both functions were found.
  bool Load() {
    WCHAR path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    // The 13 are the 12 characters of the appended name and its terminator. A system folder of 19
    // characters needs 32, while one of 247 gives 260 and is refused before wcscat could overrun
    // the array.
    if (n == 0 || n + 13 >= MAX_PATH) return false;
    wcscat(path, u"\\spoolss.dll");
    module = LoadLibraryW(path);
    if (!module) return false;
    revert = reinterpret_cast<RevertProc>(GetProcAddress(module, "RevertToPrinterSelf"));
    impersonate = reinterpret_cast<ImpersonateProc>(GetProcAddress(module, "ImpersonatePrinterClient"));
    // On false the module may still be loaded, so Release is due after a failed Load too.
    return revert && impersonate;
  }
  // Needs a successful Load, because the function pointer is not tested here.
  void RevertToSpooler() { token = revert(); }
  // Back to the client (when reverting gave its token) and the library freed.
  void Release() {
    // The identity goes back before FreeLibrary because the function lies inside the library. A
    // second call, or one without a Load, finds the members null and does nothing.
    if (token && impersonate) impersonate(token);
    token = nullptr;
    if (module) FreeLibrary(module);
    module = nullptr;
  }
};

// Copies the driver-API library into the system folder as the spooler itself.
void InstallDriverApiAsSpooler() {
  SpoolerLibrary spooler;
  if (spooler.Load()) {
    spooler.RevertToSpooler();
    CopyModuleFileIfNewer(Plugin().instance, kDriverApiLibrary);
  }
  spooler.Release();
}

// The two results answer different questions: false means the printer's settings could not be read
// and *stored is untouched; true means the write was tried and *stored holds its outcome.
bool SetPrintProcessor(HANDLE printer, BOOL* stored) {
  DWORD needed = 0;
  // This call has no buffer and only yields the size. The strings that the structure points to lie
  // in the same block, so needed is larger than the structure itself.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  WCHAR processor[32];
  wcscpy(processor, kPrintProcessorName);
  // The other fields still point into the buffer and go back as read, so only the processor
  // changes. The local array must live until SetPrinterW returns.
  info->pPrintProcessor = processor;
  *stored = SetPrinterW(printer, 2, buffer.data(), 0);
  return true;
}

bool FolderOfModule(HMODULE module, std::u16string* folder) {
  WCHAR self[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(module, self, MAX_PATH);
  // A length of MAX_PATH means the path was cut, so it counts as a failure.
  if (n == 0 || n >= MAX_PATH) return false;
  std::u16string path(self, n);
  // The folder keeps its trailing separator so that a file name can be appended directly; a path
  // without a separator gives an empty folder.
  size_t cut = path.find_last_of(u"\\/");
  *folder = cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
  return true;
}

bool LastWriteTime(LPCWSTR path, FILETIME* time) {
  // Share mode 0 makes the open fail while another handle has the file open for reading or
  // writing, and the caller then gets no time to compare.
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BOOL ok = GetFileTime(file, nullptr, nullptr, time);
  CloseHandle(file);
  return ok != FALSE;
}

}  // namespace

BOOL CopyModuleFileIfNewer(HMODULE module, LPCWSTR fileName) {
  std::u16string folder;
  if (!fileName || !FolderOfModule(module, &folder)) return FALSE;
  std::u16string source = folder + fileName;
  WCHAR system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  std::u16string target(system, n);
  // The system folder normally comes without a trailing separator, but a root folder has one.
  if (target.back() != u'\\') target += u'\\';
  target += fileName;
  FILETIME sourceTime{}, targetTime{};
  if (!LastWriteTime(source.c_str(), &sourceTime)) return FALSE;
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // An installed copy whose time cannot be read is left alone and reported as FALSE.
    if (!LastWriteTime(target.c_str(), &targetTime)) return FALSE;
    // Only a strictly older source is skipped; with equal times the result is 0 and the file is
    // copied again.
    if (CompareFileTime(&sourceTime, &targetTime) < 0) return TRUE;  // the installed copy is newer
  }
  return CopyFileW(source.c_str(), target.c_str(), FALSE);
}

BOOL SavePrinterIPAddress(LPCWSTR printerName) {
  HANDLE printer = OpenPrinterFor(printerName, PRINTER_ALL_ACCESS);
  if (!printer) return FALSE;
  CHAR address[MAX_PATH] = {};
  DWORD length = 0;
  BOOL written = FALSE;
  if (GetPrinterIPAddressByHandle(printer, FALSE, address, MAX_PATH, &length)) {
    address[MAX_PATH - 1] = 0;
    WCHAR wide[MAX_PATH] = {};
    // The length -1 makes the count include the terminator, as REG_SZ data should: an address of 8
    // characters gives 9, stored as 18 bytes.
    int chars = MultiByteToWideChar(CP_ACP, 0, address, -1, wide, MAX_PATH);
    if (chars > 0)
      written = SetPrinterDataW(printer, const_cast<LPWSTR>(u"IPAddress"), REG_SZ, reinterpret_cast<LPBYTE>(wide),
                                static_cast<DWORD>(chars) * sizeof(WCHAR)) == ERROR_SUCCESS;
  }
  ClosePrinter(printer);
  return written;
}

void PrinterEventBidiInit(HANDLE printer, LPCWSTR printerName, DocDMode* block, DevOption* devOption,
                          BOOL writeBack) {
  // The caller's block decides whether the device is asked at all; with the switch at 0 it is left
  // as it came.
  if (!devOption || devOption->nAutoAcquisition == 0) return;
  HMODULE ui = LoadUiLibrary();
  if (!ui) return;
  BindUiProcedureEntries(ui);
  typedef void* (*CreateProc)();
  typedef void (*DeleteProc)(void*);
  typedef LONG (*InitializeProc)(HANDLE, LPCWSTR, void*, DocDMode*, DevOption*);
  const UiProcedureEntries& e = Plugin().ui;
  auto create = reinterpret_cast<CreateProc>(e.VXLKCom_Create);
  auto destroy = reinterpret_cast<DeleteProc>(e.VXLKCom_Delete);
  auto initialize = reinterpret_cast<InitializeProc>(e.Bidi_PrnterEvent_Initialize);
  // The link is created only if all three entries exist, so it can always be initialised and
  // destroyed afterwards.
  void* link = create && destroy && initialize ? create() : nullptr;
  if (link) {
    // Zero is the success answer. After any other answer nothing is stored, even with writeBack
    // set.
    if (initialize(printer, printerName, link, block, devOption) == 0 && writeBack) {
      if (HANDLE admin = OpenPrinterFor(printerName, PRINTER_ACCESS_ADMINISTER)) {
        SetPrinterDataW(admin, const_cast<LPWSTR>(u"DevOption"), REG_BINARY, reinterpret_cast<LPBYTE>(devOption),
                        sizeof(DevOption));
        ClosePrinter(admin);
      }
    }
    // The link's code lives in the library, so it is destroyed before FreeLibrary.
    destroy(link);
  }
  FreeLibrary(ui);
}

void InitializePrinterSettings(LPCWSTR printerName) {
  // Uses a handle of its own, and a printer without a known address does not stop the set-up.
  SavePrinterIPAddress(printerName);
  HANDLE printer = OpenPrinterFor(printerName, PRINTER_ALL_ACCESS);
  if (!printer) return;
  PluginModule& m = Plugin();
  // The stored block says whether the device authenticates through a middle server.
  std::vector<BYTE> stored;
  // Must run before "DevOption" is written below, since those writes replace the block read here.
  ReadDevOption(printer, &stored);
  // A missing or short block is padded with zeros and a longer one is cut, so the copy below reads
  // exactly one DevOption.
  stored.resize(sizeof(DevOption), 0);
  DevOption storedOption;
  std::memcpy(&storedOption, stored.data(), sizeof storedOption);
  BOOL middleServer = m.record && m.record->InterimAuthenticSetting &&
                      IsDeviceOptionSet(&storedOption, m.deviceOptions, "DevUserAuthentication",
                                        "DevUserAuthentic_InterSV");
  DocDMode block = DefaultDocDMode();
  LoadPersonalInfo(printer, m.vendorName, &block, middleServer, m.record ? m.record->InterimAuthenticSetting : 0,
                   nullptr, m.record, &storedOption, m.deviceOptions);
  // Starts from the defaults, not from the stored block. If the device query does not run, these
  // defaults are what gets stored at the end.
  DevOption image = DefaultDevOption();
  PrinterEventBidiInit(printer, printerName, &block, &image, TRUE);

  // Each export is optional and skipped when absent, but without the library the driver-API copy
  // and its printer data are left out as well.
  if (HMODULE ui = LoadUiLibrary()) {
    typedef BOOL (*ByNameProc)(LPCWSTR);
    typedef int (*PresetProc)(LPCWSTR);
    typedef void (*KeyProc)(HANDLE);
    if (auto watermarks = reinterpret_cast<ByNameProc>(GetProcAddress(ui, "Prc_RegDefWMarkW"))) watermarks(printerName);
    if (auto presets = reinterpret_cast<PresetProc>(GetProcAddress(ui, "SetEasySetPreset"))) presets(printerName);
    if (auto keys = reinterpret_cast<KeyProc>(GetProcAddress(ui, "SetUIAesKeyInfo"))) keys(printer);
    if (DriverApiSupported()) {
      CopyModuleFileIfNewer(m.instance, kDriverApiLibrary);
      // The zero fill matters because all 42 bytes are stored: 12 characters of name, then 9 zero
      // characters.
      WCHAR value[kDriverApiValueBytes / sizeof(WCHAR)] = {};
      wcscpy(value, kDriverApiLibrary);
      SetPrinterDataW(printer, const_cast<LPWSTR>(u"DriverAPI_DDAProc"), REG_SZ, reinterpret_cast<LPBYTE>(value),
                      kDriverApiValueBytes);
    }
    FreeLibrary(ui);
  }

  // Computed after the device query, because it depends on the options in image.
  WriteDword(printer, u"LDCol",
             static_cast<DWORD>(IsCollateOptionAvailable(m.record, m.deviceOptions, &image, kCollateOn)));
  WCHAR userMode[sizeof kUserModePrinterDriver / sizeof(WCHAR)];
  wcscpy(userMode, kUserModePrinterDriver);
  // Twelve characters and the terminator make 13 * 2 = 26 bytes; a name of another length stops
  // the build.
  static_assert(sizeof userMode == 26);
  SetPrinterDataW(printer, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), REG_SZ, reinterpret_cast<LPBYTE>(userMode),
                  sizeof userMode);
  // Written here in every case, since PrinterEventBidiInit stores the block only after a
  // successful query.
  SetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), REG_BINARY, reinterpret_cast<LPBYTE>(&image),
                  sizeof image);
  if (GetOSVersionClass() >= 1) {
    BOOL ignored = FALSE;
    SetPrintProcessor(printer, &ignored);
  }
  ClosePrinter(printer);
}

HRESULT HandlePrinterEvent(PWSTR printerName, INT event, DWORD, LPARAM) {
  HANDLE printer = nullptr;
  // Stays unloaded except on cache refresh, so the Release calls below do nothing for the other
  // events.
  SpoolerLibrary spooler;
  switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION:
    case PRINTER_EVENT_INITIALIZE:
      printer = OpenPrinterFor(printerName, PRINTER_ALL_ACCESS);
      break;
    case PRINTER_EVENT_DELETE_CONNECTION:
    case PRINTER_EVENT_DELETE:
      return S_OK;
    case PRINTER_EVENT_CACHE_REFRESH: {
      // Comes before the version check, so the library is also copied on classes 0 and 4, which
      // then get E_NOTIMPL.
      if (DriverApiSupported()) InstallDriverApiAsSpooler();
      int os = GetOSVersionClass();
      if (os == 0 || os == 4) return E_NOTIMPL;
      if (!spooler.Load()) {
        spooler.Release();
        return E_FAIL;
      }
      // From here to Release the thread acts as the spooler, which covers the open and the printer
      // data writes below.
      spooler.RevertToSpooler();
      if (printerName && !OpenPrinterW(printerName, &printer, nullptr)) printer = nullptr;
      break;
    }
    default:
      return E_NOTIMPL;
  }
  if (!printer) {
    spooler.Release();  // the thread goes back to the client before the answer
    return E_NOTIMPL;
  }
  WriteDword(printer, u"HF_PsCompatible", 0);
  WriteDword(printer, u"HF_ImageMode", 0);
  if (event == PRINTER_EVENT_INITIALIZE) {
    InitializePrinterSettings(printerName);
    // Written once the set-up has returned; it gives no result, so the value does not prove that
    // each step succeeded.
    WriteDword(printer, u"InitializeData", 1);
  }
  ClosePrinter(printer);
  spooler.Release();
  return S_OK;
}

HRESULT HandleUpgradePrinter(DWORD level, PBYTE upgradeInfo) {
  // The copy comes first and so also happens for levels that are declined below.
  if (DriverApiSupported()) CopyModuleFileIfNewer(Plugin().instance, kDriverApiLibrary);
  if (GetOSVersionClass() < 1 || level != 2 || !upgradeInfo) return E_NOTIMPL;
  const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_2W*>(upgradeInfo);
  HANDLE printer = OpenPrinterFor(info->pPrinterName, PRINTER_ALL_ACCESS);
  if (!printer) return E_NOTIMPL;
  BOOL stored = FALSE;
  bool read = SetPrintProcessor(printer, &stored);
  // Taken before ClosePrinter, which may replace the thread's last error.
  DWORD error = stored ? ERROR_SUCCESS : GetLastError();
  ClosePrinter(printer);
  if (!read) return E_NOTIMPL;
  // The printer keeps its old processor when the store fails: the upgrade did not complete.
  return stored ? S_OK : HRESULT_FROM_WIN32(error ? error : ERROR_GEN_FAILURE);
}

HRESULT HandleDriverEvent(DWORD event, DWORD, LPBYTE, LPARAM) {
  if (event != DRIVER_EVENT_DELETE || GetOSVersionClass() < 1) return E_NOTIMPL;
  BYTE folder[kProcessorDirectoryBytes] = {};
  DWORD needed = 0;
  if (!GetPrintProcessorDirectoryW(nullptr, nullptr, 1, folder, sizeof folder, &needed)) return E_NOTIMPL;
  // The byte buffer holds 520 / 2 = 260 wide characters, and the bounded length keeps the read
  // inside it.
  std::u16string path(reinterpret_cast<const WCHAR*>(folder), wcsnlen(reinterpret_cast<const WCHAR*>(folder),
                                                                        kProcessorDirectoryBytes / sizeof(WCHAR)));
  path += u"\\";
  path += kPrintProcessorFile;
  WCHAR name[32];
  wcscpy(name, kPrintProcessorName);
  // The processor is unregistered before its file is deleted; if that fails, the file stays so
  // that the registration still finds it.
  if (!DeletePrintProcessorW(nullptr, nullptr, name)) return E_NOTIMPL;
  return DeleteFileW(path.c_str()) ? S_OK : E_NOTIMPL;
}

HRESULT HandleQueryColorProfile(ULONG queryMode, VOID* profile, ULONG* profileSize, FLONG* profileFlags) {
  if (queryMode != QCP_DEVICEPROFILE || !profileSize) return E_FAIL;
  // Supports the usual two calls: the first, with no buffer or a small one, learns the size and
  // fails, the second gets the data.
  if (!profile || *profileSize < kColorProfileBytes) {
    *profileSize = kColorProfileBytes;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return E_FAIL;
  }
  std::memset(profile, 0, kColorProfileBytes);
  // The name takes 13 * 2 = 26 of the 28 bytes and the cleared buffer supplies the last two.
  // QCP_PROFILEDISK tells the caller that this is a file name and not profile data.
  std::memcpy(profile, kDeviceColorProfile, sizeof kDeviceColorProfile);
  *profileSize = kColorProfileBytes;
  if (profileFlags) *profileFlags = QCP_PROFILEDISK;
  return S_OK;
}
