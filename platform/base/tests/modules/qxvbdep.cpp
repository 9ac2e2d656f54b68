// Test library loaded by QXVBTEST during its attach.
#include "eventlog.h"

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) LogEvent(u"D+");
  if (reason == DLL_PROCESS_DETACH) LogEvent(u"D-");
  return TRUE;
}
extern "C" __attribute__((visibility("default"))) int DepAnswer() { return 5; }
