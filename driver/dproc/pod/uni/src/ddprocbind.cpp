/*
 * Loads the companion library QXVDDPRC.DLL once and resolves its functions by name into one struct
 * of pointers, which callers read through DDProc(). Names and struct members are matched by
 * position alone. An entry the library does not export is null, and so is every entry while the
 * library is not loaded, so a caller has to test before calling.
 */
#include "ddprocbind.h"

#include "modules.h"

namespace {

const LPCSTR kNames[DDPROC_ENTRY_COUNT] = {
    "DrawPrinterView", "MIB_IsAccessOK", "MIB_IsModelOK", "MIB_OptionRequest",
    "MIB_MrkSupRequest", "MIB_OverlayRequest", "MIB_FreeOverlayInfo", "MIB_ProfileRequest",
    "MIB_FreeProfileInfo", "GET_MrkSupItemList", "DrawLogoImage", "DrawLogoVersionTab",
    "DDProc_DeviceCapabilities", "DDProc_DlgProc", "DDProc_FeatureNameItemTable",
    "DDProc_FeatureNameValuePtr", "DDProc_GetPrinterIPAddress", "DDProc_InfinitePaperStatus",
    "DDProc_EntryPaperNameStatus", "DDProc_CheckStopEntryPaper",
    "DDProc_CheckPPSSettingChangeCBTray", "DDProc_PaperProFileStatus", "DDProc_IsEnableBdcLib",
    "DDProc_GetPrinterInfo_MIB", "DDProc_GetPrinterInfo_MIB2", "DDProc_GetPrinterStatus_USB",
    "DDProc_DeletePrinterStatus_USB", "DDProc_IsSupportModel_USB", "DDProc_OptionRequest_USB",
    "DDProc_InputTrayStatus_USB", "DDProc_Chk_ChangeMessage_Staple",
    "DDProc_Chk_ChangeMessage_Punch", "DDProc_Chk_AvailablePunch", "DDProc_Chk_AvailableStaple",
    "DDProc_CheckStopPBCoverTray", "DDProc_lGetMaxCheckValue", "DDProc_FBPostCardStatus",
    "DDProc_ColorConfigStatus"};

HMODULE g_module = nullptr;
DDProcEntryPoints g_entries = {};

// Treats the struct as an array, which holds only while it consists of DDPROC_ENTRY_COUNT function
// pointers in the order of kNames.
FARPROC* Slots() { return reinterpret_cast<FARPROC*>(&g_entries); }

}  // namespace

const DDProcEntryPoints& DDProc() { return g_entries; }
HMODULE GetDDProcInst() { return g_module; }
const LPCSTR* DDProcEntryNames() { return kNames; }

void BindDDProcLibrary(HINSTANCE instance) {
  if (g_module) return;
  g_module = LoadCompanion(instance, u"QXVDDPRC.DLL");
  if (!g_module) return;
  for (DWORD i = 0; i < DDPROC_ENTRY_COUNT; ++i) Slots()[i] = GetProcAddress(g_module, kNames[i]);
}

void UnbindDDProcLibrary() {
  if (g_module) FreeLibrary(g_module);
  g_module = nullptr;
  // Cleared along with the module, because the old addresses belong to the released library.
  g_entries = {};
}
