// The library's entry routine: builds the process-wide tables at attach and frees them at
// detach. It answers TRUE whatever fails, so a missing companion never stops the load.
#include "attach.h"
#include "exportdecl.h"

QXVUIPRC_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ProcessAttach(instance);
  else if (reason == DLL_PROCESS_DETACH) ProcessDetach();
  return TRUE;
}
