// The entry points of the device-dependent library QXVDDPRC, bound by name at attach. Every
// caller tests its pointer: the library may be absent, and then every entry is null.
#pragma once

#include "windows.h"

#define DDPROC_ENTRY_COUNT 38

struct DDProcEntryPoints {
  FARPROC DrawPrinterView, MIB_IsAccessOK, MIB_IsModelOK, MIB_OptionRequest, MIB_MrkSupRequest,
      MIB_OverlayRequest, MIB_FreeOverlayInfo, MIB_ProfileRequest, MIB_FreeProfileInfo,
      GET_MrkSupItemList, DrawLogoImage, DrawLogoVersionTab, DDProc_DeviceCapabilities,
      DDProc_DlgProc, DDProc_FeatureNameItemTable, DDProc_FeatureNameValuePtr,
      DDProc_GetPrinterIPAddress, DDProc_InfinitePaperStatus, DDProc_EntryPaperNameStatus,
      DDProc_CheckStopEntryPaper, DDProc_CheckPPSSettingChangeCBTray, DDProc_PaperProFileStatus,
      DDProc_IsEnableBdcLib, DDProc_GetPrinterInfo_MIB, DDProc_GetPrinterInfo_MIB2,
      DDProc_GetPrinterStatus_USB, DDProc_DeletePrinterStatus_USB, DDProc_IsSupportModel_USB,
      DDProc_OptionRequest_USB, DDProc_InputTrayStatus_USB, DDProc_Chk_ChangeMessage_Staple,
      DDProc_Chk_ChangeMessage_Punch, DDProc_Chk_AvailablePunch, DDProc_Chk_AvailableStaple,
      DDProc_CheckStopPBCoverTray, DDProc_lGetMaxCheckValue, DDProc_FBPostCardStatus,
      DDProc_ColorConfigStatus;
};
static_assert(sizeof(DDProcEntryPoints) == DDPROC_ENTRY_COUNT * sizeof(FARPROC));

const DDProcEntryPoints& DDProc();
HMODULE GetDDProcInst();
// The entry names in binding order (DDPROC_ENTRY_COUNT of them).
const LPCSTR* DDProcEntryNames();
// Loads QXVDDPRC from the folder of `instance` and resolves every entry; does nothing when it
// is already bound. A missing library leaves every entry null; a missing entry leaves it null.
void BindDDProcLibrary(HINSTANCE instance);
void UnbindDDProcLibrary();
