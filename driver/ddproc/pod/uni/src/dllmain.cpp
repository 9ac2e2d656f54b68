// The library's entry routine: builds the process-wide state at attach and frees it at detach;
// it answers TRUE whatever fails, so a missing companion or data file never stops the load.
#include "ddprocexport.h"
#include "ddprocstate.h"
#include "winmodule.h"

QXVDDPRC_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ProcessAttach(instance);
  else if (reason == DLL_PROCESS_DETACH) ProcessDetach();
  return TRUE;
}
