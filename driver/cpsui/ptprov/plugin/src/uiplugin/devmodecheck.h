// Checks of public DEVMODEs and of the driver's private block inside them, as the device-mode
// merge, the PrintTicket provider and the XPS-converter object use them.
#pragma once

#include "devmode.h"
#include "privatedevmode.h"
#include "windows.h"

// Each field whose dmFields bit is set holds a sound value; false for null.
bool IsPublicDevModeValid(const DEVMODEW* devMode);
bool IsPrivateChecksumValid(const void* block);
// The block is the driver's own, intact and of this model; with a public DEVMODE its driver-extra
// size must also add up (the core's own part plus the block).
bool IsPrivateBlockValid(HANDLE printer, const DEVMODEW* devMode, const void* block);
// The first place in the driver-extra area holding the block header {11312, "SPLX", 1} with the
// whole block inside the area; null when there is none. AnySize skips the size word.
const DocDMode* FindPrivateBlock(const DEVMODEW* devMode);
const BYTE* FindPrivateBlockAnySize(const DEVMODEW* devMode);
// The driver-extra size adds up, and the block in it (when there is one) is valid.
bool IsDevModePrivatePartValid(HANDLE printer, const DEVMODEW* devMode);
// The header words and checksum of a block handed in by the core (no model check): S_OK,
// E_INVALIDARG for null, E_FAIL otherwise.
HRESULT CheckPrivateBlockHeader(const void* block);
