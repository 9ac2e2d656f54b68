// The device-link library QXVDLINK: its 19 entry points, bound all or none under the one
// process-wide device-link lock, which is also held around every call into the library.
#pragma once

#include "windows.h"

#define VXLK_ENTRY_COUNT 19

struct VxlkEntryPoints {
  FARPROC ConfigurationCheck, AccessWarmUp, AccessInit, AccessEnd, GetErrorDetail,
      GetAuthCapability, Login, Logout, GetPrinterEncryptionSetting,
      GetPrinterEncryptionSettingForDriver, GetDevicePermanentSetting,
      GetDevicePermanentSettingForDriver, GetFileInfo, GetFileInfoForDriver,
      GetMiddleServerSetting, GetDeviceInfo, GetDeviceInfoDetail, GetAbbrConfiguration, GetAbbr;
};
static_assert(sizeof(VxlkEntryPoints) == VXLK_ENTRY_COUNT * sizeof(FARPROC));

void InitVxlkLock();
void DeleteVxlkLock();
CRITICAL_SECTION* VxlkLock();
// Loads QXVDLINK from this library's folder and resolves every entry; when any is missing the
// library is freed again and nothing stays bound. Answers the handle or null.
HMODULE BindVxlkLibrary();
void UnbindVxlkLibrary();
HMODULE GetVxlkInst();
const VxlkEntryPoints& Vxlk();
const LPCSTR* VxlkEntryNames();
