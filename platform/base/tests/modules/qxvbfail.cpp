// Test library whose attach refuses the load.
#include "eventlog.h"

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) LogEvent(u"F+");
  if (reason == DLL_PROCESS_DETACH) LogEvent(u"F-");
  return reason != DLL_PROCESS_ATTACH;
}
