// The device-information cache: an enciphered copy of the middle-server setting record kept
// per printer and user as "ControlInfo" under the middle-server key, tagged with the device's
// setting revision (also kept in "RenewalFlag"), and "ResetFlag".
#pragma once

#include "authrecords.h"
#include "windows.h"

constexpr double kControlInfoVersion = 50.1;

// Packs the first min(count, 10) fields of setting into record (zeroed first).
void PackControlInfo(HANDLE printer, DWORD revision, const MsSettingRecord* setting, ControlInfoRecord* record);
// Unpacks record into setting; FALSE when the magic or version does not match.
BOOL UnpackControlInfo(HANDLE printer, const ControlInfoRecord* record, MsSettingRecord* setting);

BOOL SaveControlInfo(HANDLE printer, LPCWSTR company, DWORD revision, const MsSettingRecord* setting);
// Reads "ControlInfo" (exactly 54,752 bytes) and, when setting is given, rebuilds it. A foreign
// magic or version deletes "RenewalFlag" and answers FALSE.
BOOL LoadControlInfo(HANDLE printer, LPCWSTR company, MsSettingRecord* setting);
void DeleteControlInfo(HANDLE printer, LPCWSTR company);
BOOL SetResetFlag(HANDLE printer, LPCWSTR company, DWORD value);
BOOL GetResetFlag(HANDLE printer, LPCWSTR company, DWORD* value);
BOOL GetRenewalFlag(HANDLE printer, LPCWSTR company, DWORD* value);
BOOL SetRenewalFlag(HANDLE printer, LPCWSTR company, DWORD value);
void DeleteRenewalFlag(HANDLE printer, LPCWSTR company);
