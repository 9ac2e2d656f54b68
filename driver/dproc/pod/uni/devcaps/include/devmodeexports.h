// The private device-mode services other libraries bind from QXVUIPRC by name: the two resets of
// the printer-side block and the locator of the document block inside a DEVMODE.
#pragma once

#include "devmode.h"
#include "exportdecl.h"
#include "privatedevmode.h"
#include "windows.h"

// Clears the 6,960 bytes of a DevDMode, writes its header words and colour description and the
// process's default DevOption. The pointer is not tested (callers pass a whole record). Returns 1.
QXVUIPRC_EXPORT LONG Prc_ResetDevDMode(DevDMode* devDMode, LPVOID reserved1, LPVOID reserved2);
// Copies the process's default DevOption into the caller's 6,684 bytes; nothing for null.
QXVUIPRC_EXPORT void Prc_ResetDevOption(DevOption* devOption);
// The document block inside a DEVMODE, looked for only inside the dmSize + dmDriverExtra bytes
// the DEVMODE declares; null (with the reason in the last error) when there is none.
QXVUIPRC_EXPORT DocDMode* FindOEMDevPtr(DEVMODEW* devMode);
