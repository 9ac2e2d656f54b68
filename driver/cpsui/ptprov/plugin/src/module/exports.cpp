// The plug-in's exported functions.
#include "classfactory.h"
#include "pluginmodule.h"
#include "queryexports.h"

#define QXVPSUIP_EXPORT extern "C" __attribute__((visibility("default")))

QXVPSUIP_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) PluginAttach(instance);
  else if (reason == DLL_PROCESS_DETACH) PluginDetach();
  return TRUE;
}

QXVPSUIP_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
  return PluginGetClassObject(clsid, iid, ppv);
}

QXVPSUIP_EXPORT HRESULT DllCanUnloadNow() { return PluginCanUnloadNow(); }

// Kept for callers of older drivers of the family; nothing reads what they do.
QXVPSUIP_EXPORT LONG ReadRegDModePS(DWORD, DWORD, DWORD) { return 0; }
QXVPSUIP_EXPORT LONG SetChildInfo() { return 0; }
QXVPSUIP_EXPORT void PrinterInitializedData() {}

// Lists of the printer's settings for programs outside the driver.
QXVPSUIP_EXPORT LONG GetListCount(HANDLE printer, LONG code) { return QueryListCount(printer, code); }
QXVPSUIP_EXPORT LONG GetFuncStatus(HANDLE printer, void* block, LONG code) {
  return QueryFuncStatus(printer, block, code);
}
