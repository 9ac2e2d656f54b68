/*
 * Forwards the reset exports to the shared reset functions, and searches for the private block
 * within the size the DEVMODE itself declares, public plus extra bytes.
 */
#include "devmodeexports.h"

#include "devmode.h"

LONG Prc_ResetDevDMode(DevDMode* devDMode, LPVOID, LPVOID) { return ResetDevDMode(devDMode); }

void Prc_ResetDevOption(DevOption* devOption) { ResetDevOption(devOption); }

DocDMode* FindOEMDevPtr(DEVMODEW* devMode) {
  if (!devMode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t declared = static_cast<size_t>(devMode->dmSize) + devMode->dmDriverExtra;
  return FindOEMDevPtrBounded(static_cast<void*>(devMode), declared);
}
