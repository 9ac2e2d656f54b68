/*
 * Holds the library's module handle and the dialog template library between process attach and
 * detach. Attach stores the handle first, because both the template library and the device data
 * file are looked up in that module's folder. Detach then releases what attach acquired and frees
 * the dialog tables.
 */
#include "ddprocstate.h"

#include "dialogtables.h"
#include "driverdatafile.h"
#include "snmpapi.h"
#include "winmodule.h"

namespace {

HINSTANCE g_module = nullptr;
HMODULE g_dialogResources = nullptr;
// The tables the dialogs read from the device data file beside the library.
void LoadDeviceDialogTables() {
  std::u16string path = LibraryFilePath(u"QXVDDPRC.QDT");
  if (path.empty()) return;
  DriverDataFile* file = OpenDriverDataFileW(path.c_str());
  if (!file) return;
  LoadDeviceDialogTablesFrom(file);
  CloseDriverDataFile(file);
}

}  // namespace

HINSTANCE GetDDProcModule() { return g_module; }
HMODULE GetDialogTemplateModule() { return g_dialogResources; }

std::u16string LibraryFolder() {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
  // A length that fills the buffer means the path was cut off, so it counts as unknown.
  if (n == 0 || n >= MAX_PATH) return {};
  // The folder is everything up to the last separator, whatever the file's own name is.
  DWORD cut = 0;
  // For C:\drv\a.dll the last separator is at index 6, so cut becomes 7 and the folder is C:\drv\.
  for (DWORD i = 0; i < n; ++i) {
    if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':') cut = i + 1;
  }
  std::u16string folder(path, cut);
  if (!folder.empty() && folder.back() == u'/') folder.back() = u'\\';
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  return folder;
}

std::u16string LibraryFilePath(const char16_t* file) {
  std::u16string folder = LibraryFolder();
  if (folder.empty()) return {};
  std::u16string path = folder + file;
  // The strict comparison leaves room for the terminating null.
  return path.size() < MAX_PATH ? path : std::u16string();
}

void ProcessAttach(HINSTANCE instance) {
  g_module = instance;
  BindSnmpApis();
  std::u16string resources = LibraryFilePath(u"QXVLIBWS.DLL");
  g_dialogResources = resources.empty() ? nullptr : LoadLibraryW(resources.c_str());
  LoadDeviceDialogTables();
}

void ProcessDetach() {
  UnbindSnmpApis();
  if (g_dialogResources) FreeLibrary(g_dialogResources);
  g_dialogResources = nullptr;
  FreeDeviceDialogTables();
}
