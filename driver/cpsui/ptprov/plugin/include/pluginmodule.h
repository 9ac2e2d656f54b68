// The plug-in's module-wide state: built once at process attach from the device data file beside
// the module, read-only afterwards, freed at detach. Also the object and lock counts behind
// DllCanUnloadNow and the loading of the user-interface library for one caller.
#pragma once

#include <atomic>
#include <memory>

#include "privatedevmode.h"
#include "vendorname.h"
#include "windows.h"

// The model records are declared only: this header is shared with the ticket side, whose own
// records use some of the same names.
struct FeatureRecord;
struct DeviceOptionRow;
typedef DeviceOptionRow DeviceOptionTable;
struct MediaTypeLists;
struct DriverDataFile;
class CDeviceModel;

// The device-link entry points of the user-interface library (null when missing).
struct UiProcedureEntries {
  FARPROC VXLKCom_Create;
  FARPROC VXLKCom_Delete;
  FARPROC Bidi_PrnterEvent_Initialize;
  FARPROC Bidi_DocumentPropertySheets_Init;
  FARPROC Bidi_DevicePropertySheets_Init;
  FARPROC Bidi_DocumentEvent_CreateDC;
  FARPROC Bidi_PrintStart_GetAuthCapability;
  FARPROC Bidi_PrintStart_VerifyAndEncryptKey;
  FARPROC Bidi_PrintStart_GetEncryptionKey;
  FARPROC Bidi_PrintStart_IsCommunicate;
};

struct PluginModule {
  HINSTANCE instance = nullptr;
  HMODULE templateLibrary = nullptr;
  FeatureRecord* record = nullptr;
  DeviceOptionTable* deviceOptions = nullptr;
  MediaTypeLists* mediaTypes = nullptr;
  // The device data file the feature record was read from, kept open (and its section index
  // built) until detach, and the full path it was opened by; the ticket side's device models
  // read it instead of opening the file again.
  DriverDataFile* dataFile = nullptr;
  WCHAR dataFilePath[MAX_PATH] = {};
  WCHAR vendorName[256] = u"TERVANE";
  UiProcedureEntries ui{};
  CRITICAL_SECTION sheetLock{};
  bool sheetLockReady = false;
  std::atomic<LONG> objects{0};
  std::atomic<LONG> locks{0};
};

PluginModule& Plugin();

// Process attach and detach in their fixed order; attach never fails.
void PluginAttach(HINSTANCE instance);
void PluginDetach();


// The path of a file in the module's own folder.
bool ModuleSiblingPath(LPCWSTR fileName, WCHAR* path, DWORD capacity);
HMODULE LoadUiLibrary();
// A device model of the printer driver's data file: over the module's open data file when that
// is the file the model would open, else over a file of its own.
std::unique_ptr<CDeviceModel> NewDeviceModel();
void BindUiProcedureEntries(HMODULE uiLibrary);

// Counts an object of the module from construction to destruction.
struct ModuleObjectCount {
  ModuleObjectCount() { ++Plugin().objects; }
  ~ModuleObjectCount() { --Plugin().objects; }
  ModuleObjectCount(const ModuleObjectCount&) = delete;
  ModuleObjectCount& operator=(const ModuleObjectCount&) = delete;
};
