// Stand-ins for the device library and the device-link library, copied under their real
// file names into a test folder. Each entry answers its own number, so a test can tell which
// name a pointer was bound to.
#define STANDIN_ENTRY(name, n) extern "C" __attribute__((visibility("default"))) int name() { return n; }

#ifdef STANDIN_DDPROC
STANDIN_ENTRY(DrawPrinterView, 1)
// The dialog hook claims one message, a click of control 2261 on page 187, and answers its own
// number whatever it is given.
extern "C" __attribute__((visibility("default"))) int DDProc_DlgProc(long pageId, void*, unsigned message,
                                                                     unsigned long wParam, long, int* handled) {
  if (pageId == 187 && message == 0x0111 && (wParam & 0xFFFF) == 2261 && handled) *handled = 1;
  return 14;
}
STANDIN_ENTRY(DDProc_ColorConfigStatus, 38)
#endif

#ifdef STANDIN_VXLK
STANDIN_ENTRY(VXLKConfigurationCheck, 1)
STANDIN_ENTRY(VXLKAccessWarmUp, 2)
STANDIN_ENTRY(VXLKAccessInit, 3)
STANDIN_ENTRY(VXLKAccessEnd, 4)
STANDIN_ENTRY(VXLKGetErrorDetail, 5)
STANDIN_ENTRY(VXLKGetAuthCapability, 6)
STANDIN_ENTRY(VXLKLogin, 7)
STANDIN_ENTRY(VXLKLogout, 8)
STANDIN_ENTRY(VXLKGetPrinterEncryptionSetting, 9)
STANDIN_ENTRY(VXLKGetPrinterEncryptionSettingForDriver, 10)
STANDIN_ENTRY(VXLKGetDevicePermanentSetting, 11)
STANDIN_ENTRY(VXLKGetDevicePermanentSettingForDriver, 12)
STANDIN_ENTRY(VXLKGetFileInfo, 13)
STANDIN_ENTRY(VXLKGetFileInfoForDriver, 14)
STANDIN_ENTRY(VXLKGetMiddleServerSetting, 15)
STANDIN_ENTRY(VXLKGetDeviceInfo, 16)
STANDIN_ENTRY(VXLKGetDeviceInfoDetail, 17)
STANDIN_ENTRY(VXLKGetAbbrConfiguration, 18)
#ifndef STANDIN_VXLK_INCOMPLETE
STANDIN_ENTRY(VXLKGetAbbr, 19)
#endif
#endif
