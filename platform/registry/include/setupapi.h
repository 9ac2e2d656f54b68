// The device setup calls over the registry: the devices of the machine are the instance keys
// HKLM\SYSTEM\CurrentControlSet\Enum\<enumerator>\<device>\<instance>; their properties are
// the instance key's values and their device key is its "Device Parameters" subkey.
#pragma once

#include "winreg.h"
#include "wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declares the calls that list the machine's devices and read their properties from the registry.
// SetupDiGetClassDevsW yields a set, and SetupDiEnumDeviceInfo fills one SP_DEVINFO_DATA per
// index, counting from 0 until it fails with ERROR_NO_MORE_ITEMS. That record and its set then go
// together to the property, instance id and key calls. SetupDiDestroyDeviceInfoList comes last,
// since the handle is of no use after it.
typedef PVOID HDEVINFO;

#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

typedef struct _SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
} SP_DEVINFO_DATA, *PSP_DEVINFO_DATA;

#define SPDRP_DEVICEDESC 0x00000000
#define SPDRP_HARDWAREID 0x00000001
#define SPDRP_COMPATIBLEIDS 0x00000002
#define SPDRP_SERVICE 0x00000004
#define SPDRP_CLASS 0x00000007
#define SPDRP_CLASSGUID 0x00000008
#define SPDRP_DRIVER 0x00000009
#define SPDRP_MFG 0x0000000B
#define SPDRP_FRIENDLYNAME 0x0000000C
#define SPDRP_LOCATION_INFORMATION 0x0000000D
#define SPDRP_ENUMERATOR_NAME 0x00000016

#define DICS_FLAG_GLOBAL 0x00000001
#define DICS_FLAG_CONFIGSPECIFIC 0x00000002
// DIREG_DEV selects the device key, which is the "Device Parameters" subkey of the instance key.
#define DIREG_DEV 0x00000001
#define DIREG_DRV 0x00000002

#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259L
#endif
// Where long has 64 bits this literal is positive, so compare it with a DWORD; a signed 32-bit
// value with the same bits is negative and would not match.
#define ERROR_INVALID_REG_PROPERTY 0xE0000209L
#define ERROR_KEY_DOES_NOT_EXIST 0xE0000204L

HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent, DWORD Flags);
BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData);
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                       PDWORD PropertyRegDataType, PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                       PDWORD RequiredSize);
// As in Windows, the size here counts characters, while the property call above counts bytes.
BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, PWSTR DeviceInstanceId,
                                 DWORD DeviceInstanceIdSize, PDWORD RequiredSize);
HKEY SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope, DWORD HwProfile,
                          DWORD KeyType, REGSAM samDesired);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

#ifdef __cplusplus
}
#endif
