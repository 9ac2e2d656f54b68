// The user-interface object's DeviceCapabilities: offered first to the device-dependent library
// QXVDDPRC (bound by name), then answered from the model, the printer's spooler forms and its
// device options.
#pragma once

#include "windows.h"
#include "devmode.h"

// The capability numbers answered here (DeviceCapabilities' indexes).
enum PluginCapability : WORD {
  CAP_FIELDS = 1,
  CAP_PAPERS = 2,
  CAP_PAPERSIZE = 3,
  CAP_ENUMRESOLUTIONS = 13,
  CAP_PAPERNAMES = 16,
  CAP_COPIES = 18,
  CAP_COLLATE = 22,
  CAP_PRINTRATE = 26,
  CAP_PRINTRATEUNIT = 27,
  CAP_MEDIAREADY = 29,
  CAP_STAPLE = 30,
  CAP_PRINTRATEPPM = 31,
  CAP_COLORDEVICE = 32,
  CAP_MEDIATYPENAMES = 34,
  CAP_MEDIATYPES = 35,
};

// S_OK with *result set, or E_NOTIMPL for what the driver core answers itself.
HRESULT AnswerDeviceCapabilities(HANDLE printer, WORD capability, PVOID output, PVOID privateBlock, DWORD oldResult,
                                 DWORD* result);
