// What the property pages and dialogs ask the device for while the user works: the
// authentication types, the file list, header/footer settings and overlay list, a login check,
// and the installed options with the trays. Each runs one device session and turns failures
// into message boxes (the quiet forms only for a refused login or a wrong driver password).
#pragma once

#include "deviceinformation.h"
#include "exportdecl.h"
#include "devicesession.h"
#include "sheetdata.h"

// Numbers of the "MessageStr" table the roads show.
enum DeviceRoadMessage : int {
  kMsgCaptionWarning = 7,
  kMsgCaptionInformation = 8,
  kMsgNoBidiLibrary = 152,
  kMsgNoAnswer = 153,
  kMsgDeviceFailed = 154,
  kMsgUsbNoBidi = 290,
  kMsgUsbOffline = 291,
  kMsgUsbPaused = 292,
  kMsgUsbJobsQueued = 293,
  kMsgMachineDiffers = 438,
  kMsgLoginRefused = 441,
  kMsgDriverPasswordMismatch = 447,
};

QXVUIPRC_EXPORT BOOL RefreshAuthTypeFromDevice(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                               SheetUiState* state, DocDMode* block);
QXVUIPRC_EXPORT BOOL RefreshFileInfoListFromDevice(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                                   DocDMode* block, SheetUiState* state, void* list);
QXVUIPRC_EXPORT BOOL RefreshFileInfoListFromDeviceWithMessages(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                                               DocDMode* block, SheetUiState* state, void* list);
QXVUIPRC_EXPORT BOOL RefreshHeaderFooterListFromDevice(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                                       DocDMode* block, SheetUiState* state);
QXVUIPRC_EXPORT BOOL RefreshHeaderFooterListFromDeviceWithMessages(HWND owner, HANDLE printer, VxlkComRecord* record,
                                                   DevOption* dev, DocDMode* block, SheetUiState* state);
QXVUIPRC_EXPORT BOOL RefreshOverlayListFromDevice(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                                  DocDMode* block, SheetUiState* state);
QXVUIPRC_EXPORT BOOL RefreshOverlayListFromDeviceWithMessages(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                                              DocDMode* block, SheetUiState* state);
BOOL RefreshDeviceListsForPreset(HWND owner, HANDLE printer, LPCWSTR printerName, VxlkComRecord* record,
                                 DevOption* dev, DocDMode* block, SheetUiState* state);
// The device library's last result of a forced login (0 accepted), 1 when no session could be
// made, also when the printer's connection cannot be found.
int VerifyDeviceLogin(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev, DocDMode* block,
                      LPSTR text, int length, BOOL middleServer);
QXVUIPRC_EXPORT BOOL AcquireDeviceOptions(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev, DocDMode* block,
                          SheetUiState* state, OptionRequestBlock* request);
QXVUIPRC_EXPORT BOOL AcquireDeviceOptionsAndTrays(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                                  DocDMode* block, SheetUiState* state, OptionRequestBlock* request,
                                  BOOL* cancelled, BOOL* defaultsRestored, BOOL* optionsChanged);
BOOL ReacquireDeviceOptions(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev, DocDMode* block,
                            SheetUiState* state, OptionRequestBlock* request);
