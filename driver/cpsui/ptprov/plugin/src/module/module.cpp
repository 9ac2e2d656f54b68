// Process attach and detach of the plug-in, and the companion loading it shares.
#include "pluginmodule.h"

#include <cstring>

#include "commctrl.h"
#include "devicemodel.h"
#include "deviceoptions.h"
#include "featurerecord.h"
#include "mediatypes.h"
#include "docdefaults.h"
#include "modelmessages.h"
#include "outpaper.h"
#include "ptfeaturemodel.h"
#include "sectionaccess.h"
#include "uicipher.h"
#include "vendorname.h"
#include "winnls.h"
#include "wstr.h"

// The one instance is built on first use, so it is ready for PluginAttach whatever the order of
// static initialization.
PluginModule& Plugin() {
  static PluginModule module;
  return module;
}

// Builds the path of a file that lies beside this library, not beside the host program. It needs
// Plugin().instance, which PluginAttach sets first.
bool ModuleSiblingPath(LPCWSTR fileName, WCHAR* path, DWORD capacity) {
  WCHAR self[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(Plugin().instance, self, MAX_PATH);
  // A length equal to the buffer size means the path was cut off, so it is refused as well.
  if (n == 0 || n >= MAX_PATH) return false;
  WCHAR* cut = self + n;
  while (cut > self && cut[-1] != u'\\' && cut[-1] != u'/') --cut;
  *cut = 0;
  // The extra 1 is the terminator: with a capacity of 260, folder and file name together may have
  // 259 characters.
  if (wcslen(self) + wcslen(fileName) + 1 > capacity) return false;
  wcscpy(path, self);
  wcscat(path, fileName);
  return true;
}

HMODULE LoadUiLibrary() {
  WCHAR path[MAX_PATH];
  if (!ModuleSiblingPath(u"QXVUIPRC.DLL", path, MAX_PATH)) return nullptr;
  return LoadLibraryW(path);
}

// An export the library lacks is stored as null, so an entry has to be tested before it is called.
// A null library leaves the entries as they were.
void BindUiProcedureEntries(HMODULE ui) {
  if (!ui) return;
  UiProcedureEntries& e = Plugin().ui;
  e.VXLKCom_Create = GetProcAddress(ui, "VXLKCom_Create");
  e.VXLKCom_Delete = GetProcAddress(ui, "VXLKCom_Delete");
  e.Bidi_PrnterEvent_Initialize = GetProcAddress(ui, "Bidi_PrnterEvent_Initialize");
  e.Bidi_DocumentPropertySheets_Init = GetProcAddress(ui, "Bidi_DocumentPropertySheets_Init");
  e.Bidi_DevicePropertySheets_Init = GetProcAddress(ui, "Bidi_DevicePropertySheets_Init");
  e.Bidi_DocumentEvent_CreateDC = GetProcAddress(ui, "Bidi_DocumentEvent_CreateDC");
  e.Bidi_PrintStart_GetAuthCapability = GetProcAddress(ui, "Bidi_PrintStart_GetAuthCapability");
  e.Bidi_PrintStart_VerifyAndEncryptKey = GetProcAddress(ui, "Bidi_PrintStart_VerifyAndEncryptKey");
  e.Bidi_PrintStart_GetEncryptionKey = GetProcAddress(ui, "Bidi_PrintStart_GetEncryptionKey");
  e.Bidi_PrintStart_IsCommunicate = GetProcAddress(ui, "Bidi_PrintStart_IsCommunicate");
}

namespace {

bool FullPath(LPCWSTR path, WCHAR (&full)[MAX_PATH]) {
  const DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  return n > 0 && n < MAX_PATH;
}

// Fills the module from the model's data file. The feature record comes before the tables because
// the paper key, the defaults, the device options and the media lists are all worked out from it;
// without a record they are skipped and the file is closed.
void LoadDeviceData(PluginModule& m) {
  WCHAR path[MAX_PATH];
  if (!ModuleSiblingPath(u"QXVDDPRC.QDT", path, MAX_PATH)) return;
  DriverDataFile* file = OpenDriverDataFileW(path);
  if (!file) return;
  LoadVendorName(file, m.vendorName);
  // The passwords the sheets read back (the device link's driver user password) are enciphered
  // by QXVUIPRC under the model's cipher settings: this library deciphers them under the same.
  LoadUiEncryptionSettings(file);
  m.record = LoadFeatureRecord(file);
  if (m.record) {
    SetTicketFeatureRecord(m.record);
    std::string paperKey = FindDefaultPaperKeyByCountry(m.record, file);
    const char* key = paperKey.empty() ? nullptr : paperKey.c_str();
    LoadDocDModeDefaults(file, m.record, 0, key);
    DocDMode& image = DefaultDocDMode();
    BYTE inch = (BYTE)IsUserMeasureInch();
    image.byUnitInUserDefPaper = inch;
    image.byUnitOutUserDefPaper = inch;
    image.byBindingUnit = inch;
    image.byImageShiftUnit = inch;
    // The checksum is renewed after the four unit fields have been set, since it has to match the
    // block's final contents.
    UpdateDModeChecksum(&image);
    m.deviceOptions = LoadDeviceOptionTable(file, m.record, &DefaultDevOption());
    LoadDevOptionDefaults(file, key, m.record, &DefaultDevOption());
    m.mediaTypes = BuildMediaTypeLists(file, m.record);
    LoadModelMessageTexts(file);
    // The file stays open just when its full path is known, because NewDeviceModel compares that
    // path before sharing the file. Otherwise it is closed below, while the tables already loaded
    // stay in the module.
    if (FullPath(path, m.dataFilePath)) {
      m.dataFile = file;
      return;
    }
  }
  CloseDriverDataFile(file);
}

// The same file by its full path, either kind of separator matching the other.
bool SamePath(LPCWSTR a, LPCWSTR b) {
  // C:/drv/x equals C:\drv\x, but letter case counts. Both strings must end together, as a
  // terminator against any other character is a difference.
  for (;; ++a, ++b) {
    const WCHAR x = *a == u'/' ? u'\\' : *a, y = *b == u'/' ? u'\\' : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

}  // namespace

// Shares the data file opened at attach when the default path leads to the same file; in every
// other case the model is built without it.
std::unique_ptr<CDeviceModel> NewDeviceModel() {
  PluginModule& m = Plugin();
  WCHAR path[MAX_PATH], full[MAX_PATH];
  if (m.dataFile && CDeviceModel::DefaultDataFilePath(path, MAX_PATH) && FullPath(path, full) &&
      SamePath(full, m.dataFilePath))
    return std::make_unique<CDeviceModel>(m.dataFile);
  return std::make_unique<CDeviceModel>();
}

void PluginAttach(HINSTANCE instance) {
  PluginModule& m = Plugin();
  // Set before anything else here, because ModuleSiblingPath finds the library's folder through
  // it.
  m.instance = instance;
  InitCommonControls();
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  WCHAR path[MAX_PATH];
  if (ModuleSiblingPath(u"QXVLIBWS.DLL", path, MAX_PATH)) m.templateLibrary = LoadLibraryW(path);
  LoadDeviceData(m);
  InitializeCriticalSection(&m.sheetLock);
  m.sheetLockReady = true;
}

void PluginDetach() {
  PluginModule& m = Plugin();
  if (m.templateLibrary) FreeLibrary(m.templateLibrary);
  m.templateLibrary = nullptr;
  // The ticket side lets go of the record before it is freed, so it is not left with a dangling
  // pointer.
  SetTicketFeatureRecord(nullptr);
  FreeFeatureRecord(m.record);
  FreeDeviceOptionTable(m.deviceOptions);
  FreeMediaTypeLists(m.mediaTypes);
  m.record = nullptr;
  m.deviceOptions = nullptr;
  m.mediaTypes = nullptr;
  if (m.dataFile) CloseDriverDataFile(m.dataFile);
  m.dataFile = nullptr;
  m.dataFilePath[0] = 0;
  FreeModelMessageTexts();
  // The flag makes sure that the lock is deleted only after it was initialized, and once per
  // attach.
  if (m.sheetLockReady) DeleteCriticalSection(&m.sheetLock);
  m.sheetLockReady = false;
}
