/*
 * Binds the entry points of QXVDLINK.DLL on request, all or nothing: one missing entry undoes the
 * whole bind, so after a successful return every slot of the table is filled. Binding and
 * unbinding exclude each other through one critical section, which InitVxlkLock must have created
 * first. Binds are not counted: a repeated bind returns the module already held, and a single
 * unbind frees it and clears the table.
 */
#include "vxlkbind.h"

#include "modules.h"

namespace {

const LPCSTR kNames[VXLK_ENTRY_COUNT] = {
    "VXLKConfigurationCheck", "VXLKAccessWarmUp", "VXLKAccessInit", "VXLKAccessEnd",
    "VXLKGetErrorDetail", "VXLKGetAuthCapability", "VXLKLogin", "VXLKLogout",
    "VXLKGetPrinterEncryptionSetting", "VXLKGetPrinterEncryptionSettingForDriver",
    "VXLKGetDevicePermanentSetting", "VXLKGetDevicePermanentSettingForDriver", "VXLKGetFileInfo",
    "VXLKGetFileInfoForDriver", "VXLKGetMiddleServerSetting", "VXLKGetDeviceInfo",
    "VXLKGetDeviceInfoDetail", "VXLKGetAbbrConfiguration", "VXLKGetAbbr"};

CRITICAL_SECTION g_lock;
bool g_lockReady = false;
HMODULE g_module = nullptr;
VxlkEntryPoints g_entries = {};

// Views the table as an array, so slot i receives the address of name i; the fields of
// VxlkEntryPoints must keep the order of kNames.
FARPROC* Slots() { return reinterpret_cast<FARPROC*>(&g_entries); }

struct LockHold {
  LockHold() { if (g_lockReady) EnterCriticalSection(&g_lock); }
  ~LockHold() { if (g_lockReady) LeaveCriticalSection(&g_lock); }
};

void UnbindLocked() {
  if (g_module) FreeLibrary(g_module);
  g_module = nullptr;
  g_entries = {};
}

}  // namespace

void InitVxlkLock() {
  if (g_lockReady) return;
  InitializeCriticalSection(&g_lock);
  g_lockReady = true;
}

void DeleteVxlkLock() {
  if (!g_lockReady) return;
  g_lockReady = false;
  DeleteCriticalSection(&g_lock);
}

CRITICAL_SECTION* VxlkLock() { return g_lockReady ? &g_lock : nullptr; }

HMODULE BindVxlkLibrary() {
  LockHold hold;
  if (g_module) return g_module;
  g_module = LoadCompanion(GetOwnModuleInst(), u"QXVDLINK.DLL");
  if (!g_module) return nullptr;
  for (DWORD i = 0; i < VXLK_ENTRY_COUNT; ++i) {
    Slots()[i] = GetProcAddress(g_module, kNames[i]);
    if (!Slots()[i]) {
      UnbindLocked();
      return nullptr;
    }
  }
  return g_module;
}

void UnbindVxlkLibrary() {
  LockHold hold;
  UnbindLocked();
}

HMODULE GetVxlkInst() { return g_module; }
const VxlkEntryPoints& Vxlk() { return g_entries; }
const LPCSTR* VxlkEntryNames() { return kNames; }
