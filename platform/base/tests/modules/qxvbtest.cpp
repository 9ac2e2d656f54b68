// Test library: logs attach and detach and loads its companion QXVBDEP from its own folder.
#include "eventlog.h"

namespace {
HMODULE g_dep;
HINSTANCE g_self;
}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_self = self;
    LogEvent(u"T+");
    g_dep = LoadLibraryW(u"qxvbdep.dll");
  } else if (reason == DLL_PROCESS_DETACH) {
    if (g_dep) FreeLibrary(g_dep);
    LogEvent(u"T-");
  }
  return TRUE;
}

extern "C" __attribute__((visibility("default"))) int TestAnswer() { return 42; }
extern "C" __attribute__((visibility("default"))) HMODULE TestDependency() { return g_dep; }
extern "C" __attribute__((visibility("default"))) HINSTANCE TestSelf() { return g_self; }
extern "C" __attribute__((visibility("default"))) const char QxvResourceData[] = "resource bytes";
// Present in the object but not in the export list: must not be found.
extern "C" __attribute__((visibility("default"))) int HiddenHelper() { return 7; }
