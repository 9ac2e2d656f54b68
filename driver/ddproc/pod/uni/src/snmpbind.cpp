/*
 * Chooses the SNMP functions for the process and keeps them in one shared table, g_table.
 * BindSnmpApis loads the two system libraries on the NT platform and looks their functions up by
 * name; when either library cannot be loaded, it installs the library's own client instead. The
 * query functions only read the table and the flags beside it, so binding has to come first, and
 * UnbindSnmpApis returns everything to the empty start.
 */
#include "snmpapi.h"

#include <string>

#include "snmpclient.h"
#include "winfile.h"
#include "winmodule.h"
#include "winversion.h"

namespace {

SnmpApiTable g_table = {};
HMODULE g_mgmtApi = nullptr;
HMODULE g_snmpApi = nullptr;
BOOL g_bound = FALSE;
BOOL g_own = FALSE;

HMODULE LoadSystemLibrary(const char16_t* file) {
  WCHAR folder[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  // A result of MAX_PATH or more is the size the call would have needed, so folder then holds no
  // usable path.
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::u16string path = std::u16string(folder) + u"\\" + file;
  return LoadLibraryW(path.c_str());
}

template <typename T>
void Take(HMODULE module, const char* name, T* slot) {
  *slot = reinterpret_cast<T>(GetProcAddress(module, name));
}

bool Complete() {
  return g_table.open && g_table.close && g_table.request && g_table.strToOid && g_table.memAlloc &&
         g_table.memFree && g_table.oidFree && g_table.varBindFree && g_table.varBindListFree;
}

void InstallOwnClient() {
  g_table = SnmpApiTable{OwnSnmpOpen,     OwnSnmpClose,    OwnSnmpRequest,     OwnSnmpStrToOid,       OwnSnmpMemAlloc,
                         OwnSnmpMemFree, OwnSnmpOidFree, OwnSnmpVarBindFree, OwnSnmpVarBindListFree};
  g_own = TRUE;
}

void FreeSystemLibraries() {
  if (g_mgmtApi) FreeLibrary(g_mgmtApi);
  if (g_snmpApi) FreeLibrary(g_snmpApi);
  g_mgmtApi = g_snmpApi = nullptr;
}

}  // namespace

BOOL BindSnmpApis() {
  if (g_bound) return TRUE;
  OSVERSIONINFOW os{};
  os.dwOSVersionInfoSize = sizeof os;
  bool nt = GetVersionExW(&os) && os.dwPlatformId == VER_PLATFORM_WIN32_NT;
  if (nt) {
    g_mgmtApi = LoadSystemLibrary(u"MGMTAPI.DLL");
    g_snmpApi = LoadSystemLibrary(u"SNMPAPI.DLL");
  }
  if (g_mgmtApi && g_snmpApi) {
    Take(g_snmpApi, "SnmpUtilMemAlloc", &g_table.memAlloc);
    Take(g_snmpApi, "SnmpUtilMemFree", &g_table.memFree);
    Take(g_snmpApi, "SnmpUtilOidFree", &g_table.oidFree);
    Take(g_snmpApi, "SnmpUtilVarBindFree", &g_table.varBindFree);
    Take(g_snmpApi, "SnmpUtilVarBindListFree", &g_table.varBindListFree);
    Take(g_mgmtApi, "SnmpMgrOpen", &g_table.open);
    Take(g_mgmtApi, "SnmpMgrClose", &g_table.close);
    Take(g_mgmtApi, "SnmpMgrRequest", &g_table.request);
    // Below major version 5 the own parser fills this slot, so Complete does not turn the system
    // libraries down for want of this one name.
    if (os.dwMajorVersion >= 5) Take(g_mgmtApi, "SnmpMgrStrToOid", &g_table.strToOid);
    else g_table.strToOid = OwnSnmpStrToOid;
    g_own = FALSE;
    if (!Complete()) {
      FreeSystemLibraries();
      return FALSE;
    }
    g_bound = TRUE;
    return TRUE;
  }
  // One library of the pair may have loaded alone; it is released before the own client takes over
  // the whole table.
  FreeSystemLibraries();
  InstallOwnClient();
  g_bound = TRUE;
  return TRUE;
}

void UnbindSnmpApis() {
  FreeSystemLibraries();
  g_table = {};
  g_bound = FALSE;
  g_own = FALSE;
}

BOOL IsSnmpApiBound() { return g_bound && Complete(); }
const SnmpApiTable& SnmpApi() { return g_table; }
BOOL IsOwnSnmpClient() { return g_bound && g_own; }
