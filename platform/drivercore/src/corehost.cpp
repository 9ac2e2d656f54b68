// Loading a printer's plug-in and the DEVMODE calls of the core.
#include <algorithm>
#include <cstring>

#include "heapreserve.h"
#include "qxvdrivercore.h"
#include "winbase.h"
#include "wstr.h"

namespace {

// Finds the plug-in library of a printer driver, binds its COM objects and builds the DEVMODE
// buffers that the core and the plug-in share. Opening a core loads a module and then binds it;
// binding asks the plug-in for the size of its DEVMODE block, on which the later DEVMODE calls
// depend. A buffer holds the public DEVMODEW, then the core's private part, then the plug-in's
// block. Defaults are filled in by the core and then handed to the plug-in; converting and merging
// start from such a buffer, take over sound public fields of the input and let the plug-in finish.
typedef HRESULT (*GetClassObjectFn)(REFCLSID, REFIID, void**);

// Goes through the module's own class factory, so the plug-in needs no COM registration. The
// factory is released whether or not CreateInstance succeeds, and *out is null when no factory is
// had.
template <class T>
HRESULT CreateObject(GetClassObjectFn get, REFCLSID clsid, REFIID iid, T** out) {
  *out = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(out));
  factory->Release();
  return hr;
}

// The driver files that may be the plug-in: the configuration file first, then every dependent file.
std::vector<std::u16string> CandidateFiles(HANDLE printer) {
  std::vector<std::u16string> files;
  DWORD needed = 0;
  // The first call passes no buffer; what counts is the size it leaves in needed. Zero means there
  // is nothing to read, and the list stays empty.
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed == 0) return files;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) return files;
  // The strings lie in the same buffer as the structure, so they are copied into files before the
  // buffer goes.
  const DRIVER_INFO_3W* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (info->pConfigFile && *info->pConfigFile) files.emplace_back(info->pConfigFile);
  // The dependent files are a run of zero-terminated names closed by an empty one. From "a.dll" f
  // moves on by 5 + 1 characters to the next name; an empty name ends the loop.
  for (const WCHAR* f = info->pDependentFiles; f && *f; f += wcslen(f) + 1) files.emplace_back(f);
  return files;
}

// A dependent file without folder lies in the driver's "3" folder.
std::u16string DriverFilePath(const std::u16string& file) {
  if (file.find(u'\\') != std::u16string::npos || file.find(u'/') != std::u16string::npos) return file;
  WCHAR dir[MAX_PATH] = {};
  DWORD needed = 0;
  // The call counts its buffer in bytes, hence sizeof(dir) and not MAX_PATH.
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed);
  return std::u16string(dir) + u"\\3\\" + file;
}

// Compares the text from the last dot on, ignoring case: "UI.DLL" and "ui.so" pass, "ui.gpd" and a
// name without a dot do not. Data files of the driver are thus not handed to LoadLibraryW.
bool LooksLikeLibrary(const std::u16string& f) {
  size_t dot = f.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  std::u16string ext = f.substr(dot);
  return _wcsicmp(ext.c_str(), u".dll") == 0 || _wcsicmp(ext.c_str(), u".so") == 0;
}

}  // namespace

// The core made here owns the printer handle. On failure the return is null and the error code
// goes to result, which may itself be null.
std::unique_ptr<QxvDriverCore> QxvDriverCore::Open(LPCWSTR printerName, HRESULT* result) {
  qxvcore::PrepareDriverHeap();
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!printerName || !OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults)) {
    // A null name never reaches OpenPrinterW, so the last error may be zero, which would turn into
    // a success code; the fallback prevents that.
    if (result) *result = HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  std::unique_ptr<QxvDriverCore> core(new QxvDriverCore());
  HRESULT hr = core->Load(printer, true);
  if (result) *result = hr;
  if (FAILED(hr)) return nullptr;
  return core;
}

// The handle stays the caller's, who must keep it open as long as this core lives, since later
// calls pass it on to the plug-in.
std::unique_ptr<QxvDriverCore> QxvDriverCore::Attach(HANDLE printer, HRESULT* result) {
  qxvcore::PrepareDriverHeap();
  std::unique_ptr<QxvDriverCore> core(new QxvDriverCore());
  HRESULT hr = core->Load(printer, false);
  if (result) *result = hr;
  if (FAILED(hr)) return nullptr;
  return core;
}

// Handle and ownership are stored before the first step that can fail, so the destructor closes an
// owned handle even when Open gives the core up.
HRESULT QxvDriverCore::Load(HANDLE printer, bool owns) {
  printer_ = printer;
  ownsPrinter_ = owns;
  if (!printer) return E_HANDLE;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed) {
    std::vector<BYTE> buffer(needed);
    if (GetPrinterW(printer, 2, buffer.data(), needed, &needed)) {
      const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
      // Copies at most 31 characters and a terminator, the room dmDeviceName has. A name that
      // cannot be read does not stop the loading.
      if (info->pPrinterName) lstrcpynW(printerName_, info->pPrinterName, CCHDEVICENAME);
    }
  }
  for (const std::u16string& file : CandidateFiles(printer)) {
    if (!LooksLikeLibrary(file)) continue;
    // The first library that loads and exports DllGetClassObject wins. If none does, plugin_ stays
    // null and BindPlugin reports ERROR_MOD_NOT_FOUND.
    if (LoadPluginModule(DriverFilePath(file).c_str())) break;
  }
  return BindPlugin();
}

// A dependent library may load and still be no plug-in. The export tells them apart, and a module
// without it is freed at once so that the search can go on.
bool QxvDriverCore::LoadPluginModule(LPCWSTR path) {
  HMODULE module = LoadLibraryW(path);
  if (!module) return false;
  if (!GetProcAddress(module, "DllGetClassObject")) {
    FreeLibrary(module);
    return false;
  }
  plugin_ = module;
  return true;
}

// Binds a plug-in by its path, without a printer. The device name serves to fill dmDeviceName in
// later DEVMODEs.
std::unique_ptr<QxvDriverCore> QxvDriverCore::OpenPlugin(LPCWSTR pluginPath, LPCWSTR deviceName, HRESULT* result) {
  qxvcore::PrepareDriverHeap();
  std::unique_ptr<QxvDriverCore> core(new QxvDriverCore());
  if (deviceName) lstrcpynW(core->printerName_, deviceName, CCHDEVICENAME);
  HRESULT hr = pluginPath && core->LoadPluginModule(pluginPath) ? core->BindPlugin()
                                                                : HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  if (result) *result = hr;
  if (FAILED(hr)) return nullptr;
  return core;
}

// The user-interface object must exist and have the core's helper before it is asked for its block
// size. On an early return the objects made so far stay in the members, and the destructor
// releases them.
HRESULT QxvDriverCore::BindPlugin() {
  if (!plugin_) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  GetClassObjectFn get = reinterpret_cast<GetClassObjectFn>(GetProcAddress(plugin_, "DllGetClassObject"));
  HRESULT hr = CreateObject(get, CLSID_OEMUI, IID_IPrintOemUI2, &ui_);
  if (FAILED(hr)) return hr;
  helper_ = QxvCreateCoreHelper();
  ui_->PublishDriverInterface(helper_);
  OEMDMPARAM p{};
  p.cbSize = sizeof(p);
  p.hPrinter = printer_;
  p.hModule = plugin_;
  // OEMDM_SIZE gets no DEVMODE buffers; the plug-in answers in cbBufSize.
  hr = ui_->DevMode(OEMDM_SIZE, &p);
  if (FAILED(hr)) return hr;
  // A plug-in block must fit the 16-bit driver-extra size with the core's part.
  if (p.cbBufSize == 0 || p.cbBufSize > 0xFFFF - kCorePrivateSize) return E_UNEXPECTED;
  pluginSize_ = p.cbBufSize;
  // Without a printer (a plug-in loaded by file) the provider has nothing to bind to.
  if (printer_ && SUCCEEDED(CreateObject(get, CLSID_OEMPTPROVIDER, IID_IPrintOemPrintTicketProvider, &provider_))) {
    // The provider is optional: when it cannot be created binding still succeeds, and the ticket
    // calls test provider_ for null.
    OEMPTOPTS options = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    if (SUCCEEDED(provider_->BindPrinter(printer_, 1, &options, &count, &namespaces)) && namespaces) {
      // The array and its strings now belong to the core: each string is copied and freed, then
      // the array. SysFreeString accepts the null entries that are not copied.
      for (INT i = 0; i < count; ++i) {
        if (namespaces[i]) namespaces_.emplace_back(namespaces[i]);
        SysFreeString(namespaces[i]);
      }
      CoTaskMemFree(namespaces);
    }
    provider_->PublishPrintTicketHelper(helper_);
  }
  return S_OK;
}

// Remembers the attempt, not the success: a plug-in without a converter is asked once, and later
// calls return the same null. The core keeps the reference, so callers must not release the
// pointer.
IPrintOemUIMXDC* QxvDriverCore::Converter() {
  if (converterAsked_ || !plugin_) return converter_;
  converterAsked_ = true;
  GetClassObjectFn get = reinterpret_cast<GetClassObjectFn>(GetProcAddress(plugin_, "DllGetClassObject"));
  if (get) CreateObject(get, CLSID_OEMUIMXDC, IID_IPrintOemUIMXDC, &converter_);
  return converter_;
}

// The objects' code lies in the plug-in module, so their references must go before FreeLibrary.
// The printer handle they were given is closed last.
QxvDriverCore::~QxvDriverCore() {
  if (converter_) converter_->Release();
  if (provider_) provider_->Release();
  if (ui_) ui_->Release();
  if (helper_) helper_->Release();
  if (plugin_) FreeLibrary(plugin_);
  if (ownsPrinter_ && printer_) ClosePrinter(printer_);
}

// Accepts just the layout InitCorePart writes. The order of the tests matters: total covers the
// structure, dmDriverExtra then covers the core's part, and after that the size word at offset 8
// can be read. The result points into dm and lives no longer than it.
BYTE* QxvDriverCore::PluginBlock(DEVMODEW* dm, size_t total) {
  if (!dm || total < sizeof(DEVMODEW) || dm->dmSize != sizeof(DEVMODEW)) return nullptr;
  if ((size_t)dm->dmSize + dm->dmDriverExtra > total || dm->dmDriverExtra < kCorePrivateSize) return nullptr;
  BYTE* extra = reinterpret_cast<BYTE*>(dm) + dm->dmSize;
  WORD core;
  std::memcpy(&core, extra + 8, 2);
  if (core != kCorePrivateSize) return nullptr;
  return extra + kCorePrivateSize;
}

// Builds the layout PluginBlock checks for. Whatever is not set below is zero, the plug-in's block
// included.
void QxvDriverCore::InitCorePart(std::vector<BYTE>* bytes) {
  bytes->assign(DevModeSize(), 0);
  DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(bytes->data());
  lstrcpynW(dm->dmDeviceName, printerName_, CCHDEVICENAME);
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmDriverVersion = 0x0600;
  dm->dmSize = sizeof(DEVMODEW);
  // The sum fits a WORD because BindPlugin refuses a plug-in size above 0xFFFF - kCorePrivateSize.
  dm->dmDriverExtra = (WORD)(kCorePrivateSize + pluginSize_);
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                 DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION |
                 DM_COLLATE | DM_MEDIATYPE | DM_ICMMETHOD;
  dm->dmOrientation = DMORIENT_PORTRAIT;
  dm->dmPaperSize = DMPAPER_A4;
  // In tenths of a millimetre: 2100 by 2970 is 210 mm by 297 mm and has to agree with DMPAPER_A4.
  dm->dmPaperWidth = 2100;
  dm->dmPaperLength = 2970;
  dm->dmScale = 100;
  dm->dmCopies = 1;
  dm->dmDefaultSource = DMBIN_AUTO;
  dm->dmPrintQuality = 600;
  dm->dmYResolution = 600;
  dm->dmColor = DMCOLOR_COLOR;
  dm->dmDuplex = DMDUP_SIMPLEX;
  dm->dmTTOption = DMTT_DOWNLOAD;
  dm->dmCollate = DMCOLLATE_FALSE;
  dm->dmICMMethod = DMICMMETHOD_NONE;
  dm->dmMediaType = DMMEDIA_STANDARD;
  BYTE* core = bytes->data() + sizeof(DEVMODEW);
  std::memcpy(core, "QXDC", 4);
  WORD size = kCorePrivateSize;
  std::memcpy(core + 8, &size, 2);
}

// Needs a bound plug-in: ui_ is used without a test, and pluginSize_ comes from BindPlugin.
HRESULT QxvDriverCore::CallDevMode(DWORD mode, DEVMODEW* pubIn, DEVMODEW* pubOut, void* in, void* out) {
  OEMDMPARAM p{};
  p.cbSize = sizeof(p);
  p.hPrinter = printer_;
  p.hModule = plugin_;
  p.pPublicDMIn = pubIn;
  p.pPublicDMOut = pubOut;
  p.pOEMDMIn = in;
  p.pOEMDMOut = out;
  p.cbBufSize = pluginSize_;
  return ui_->DevMode(mode, &p);
}

HRESULT QxvDriverCore::DefaultDevMode(std::vector<BYTE>* out) {
  if (!out) return E_POINTER;
  InitCorePart(out);
  DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(out->data());
  // The same DEVMODE is input and output, so the plug-in starts from the core's defaults and may
  // change them in place.
  return CallDevMode(OEMDM_DEFAULT, dm, dm, nullptr, PluginBlock(dm, out->size()));
}

namespace {

// The public fields the core takes over from an incoming DEVMODE: each one its flag names,
// when the value is sound.
void MergePublicFields(const DEVMODEW& in, DEVMODEW* out) {
  // A clear flag or an unsound value leaves the base's field: DM_COPIES with dmCopies 0 keeps the
  // base's count.
  DWORD f = in.dmFields;
  if ((f & DM_ORIENTATION) && (in.dmOrientation == 1 || in.dmOrientation == 2)) out->dmOrientation = in.dmOrientation;
  if ((f & DM_PAPERSIZE) && in.dmPaperSize >= 0) out->dmPaperSize = in.dmPaperSize;
  if ((f & DM_PAPERLENGTH) && in.dmPaperLength > 0) out->dmPaperLength = in.dmPaperLength;
  if ((f & DM_PAPERWIDTH) && in.dmPaperWidth > 0) out->dmPaperWidth = in.dmPaperWidth;
  if ((f & DM_SCALE) && in.dmScale > 0) out->dmScale = in.dmScale;
  if ((f & DM_COPIES) && in.dmCopies > 0) out->dmCopies = in.dmCopies;
  if (f & DM_DEFAULTSOURCE) out->dmDefaultSource = in.dmDefaultSource;
  // Negative values pass, since DEVMODE uses them for device-independent qualities such as
  // DMRES_HIGH (-4).
  if ((f & DM_PRINTQUALITY) && in.dmPrintQuality != 0) out->dmPrintQuality = in.dmPrintQuality;
  if ((f & DM_YRESOLUTION) && in.dmYResolution > 0) out->dmYResolution = in.dmYResolution;
  if ((f & DM_COLOR) && (in.dmColor == 1 || in.dmColor == 2)) out->dmColor = in.dmColor;
  if ((f & DM_DUPLEX) && in.dmDuplex >= 1 && in.dmDuplex <= 3) out->dmDuplex = in.dmDuplex;
  if ((f & DM_TTOPTION) && in.dmTTOption >= 1 && in.dmTTOption <= 4) out->dmTTOption = in.dmTTOption;
  if ((f & DM_COLLATE) && (in.dmCollate == 0 || in.dmCollate == 1)) out->dmCollate = in.dmCollate;
  if (f & DM_MEDIATYPE) out->dmMediaType = in.dmMediaType;
  if ((f & DM_NUP) && (in.dmNup == DMNUP_SYSTEM || in.dmNup == DMNUP_ONEUP)) {
    out->dmNup = in.dmNup;
    out->dmFields |= DM_NUP;
  }
}

// A copy of the incoming DEVMODE bounded by its declared sizes (or by the buffer).
std::vector<BYTE> BoundedCopy(const void* in, size_t inSize) {
  std::vector<BYTE> copy;
  // Both size fields and dmFields must lie inside the buffer, 72 + 4 = 76 bytes. Anything shorter
  // gives an empty copy, which Combine takes as no input.
  if (!in || inSize < offsetof(DEVMODEW, dmFields) + 4) return copy;
  WORD size, extra;
  std::memcpy(&size, static_cast<const BYTE*>(in) + offsetof(DEVMODEW, dmSize), 2);
  std::memcpy(&extra, static_cast<const BYTE*>(in) + offsetof(DEVMODEW, dmDriverExtra), 2);
  size_t total = std::min<size_t>((size_t)size + extra, inSize);
  // Room for a whole DEVMODEW is always made, zero-filled. With size 220, extra 1000 and 700 bytes
  // given, 700 bytes are copied, and dmDriverExtra is then cleared because the declared 1220 do
  // not fit.
  copy.assign(std::max<size_t>(total, sizeof(DEVMODEW)), 0);
  std::memcpy(copy.data(), in, std::min(total, inSize));
  DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(copy.data());
  // A DEVMODE cut short keeps only the public part it really has.
  if ((size_t)size + extra > inSize || size != sizeof(DEVMODEW)) {
    dm->dmDriverExtra = 0;
    dm->dmSize = sizeof(DEVMODEW);
  }
  return copy;
}

}  // namespace

HRESULT QxvDriverCore::ConvertDevMode(const void* in, size_t inSize, std::vector<BYTE>* out) {
  std::vector<BYTE> base;
  HRESULT hr = DefaultDevMode(&base);
  if (FAILED(hr)) return hr;
  return Combine(OEMDM_CONVERT, base, in, inSize, out);
}

HRESULT QxvDriverCore::MergeDevMode(const std::vector<BYTE>& base, const void* in, size_t inSize,
                                    std::vector<BYTE>* out) {
  return Combine(OEMDM_MERGE, base, in, inSize, out);
}

HRESULT QxvDriverCore::Combine(DWORD mode, const std::vector<BYTE>& base, const void* in, size_t inSize,
                               std::vector<BYTE>* out) {
  if (!out) return E_POINTER;
  // The base must have this core's layout, as DefaultDevMode makes it; a buffer made for another
  // plug-in block size is refused here.
  if (base.size() != DevModeSize()) return E_INVALIDARG;
  *out = base;
  std::vector<BYTE> input = BoundedCopy(in, inSize);
  if (input.empty()) return S_OK;
  DEVMODEW* pubIn = reinterpret_cast<DEVMODEW*>(input.data());
  DEVMODEW* pubOut = reinterpret_cast<DEVMODEW*>(out->data());
  MergePublicFields(*pubIn, pubOut);
  // The incoming block as the core finds it: after the core's part when the sizes add up, else
  // the start of the driver-extra area; a block shorter than the plug-in's size is padded.
  std::vector<BYTE> inBlock;
  if (pubIn->dmDriverExtra > 0) {
    // With dmDriverExtra above zero, BoundedCopy guarantees that dmSize is sizeof(DEVMODEW) and
    // that the whole extra area lies in input.
    BYTE* extra = input.data() + pubIn->dmSize;
    size_t avail = pubIn->dmDriverExtra;
    WORD core = 0;
    if (avail > 10) std::memcpy(&core, extra + 8, 2);
    size_t skip = (core <= avail) ? core : 0;
    // With a plug-in size of 100 and 60 bytes left after the skip, the block is 100 bytes long and
    // its last 40 are zero.
    inBlock.assign(std::max<size_t>(pluginSize_, avail - skip), 0);
    std::memcpy(inBlock.data(), extra + skip, avail - skip);
    // The core's own settings in its private part: the pages-per-sheet count, up to 16.
    WORD nup = 0;
    if (core == kCorePrivateSize && avail >= kCorePrivateSize && std::memcmp(extra, "QXDC", 4) == 0)
      std::memcpy(&nup, extra + kCoreNupAt, 2);
    BYTE* outCore = PluginBlock(pubOut, out->size());
    if (nup <= 16 && outCore) std::memcpy(outCore - kCorePrivateSize + kCoreNupAt, &nup, 2);
  }
  BYTE* outBlock = PluginBlock(pubOut, out->size());
  return CallDevMode(mode, pubIn, pubOut, inBlock.empty() ? nullptr : inBlock.data(), outBlock);
}
