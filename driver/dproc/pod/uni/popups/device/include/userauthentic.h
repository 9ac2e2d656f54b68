// The user authentication and account-track dialog (template 2171) and its print-start export.
#pragma once

#include "devicesession.h"
#include "sheetdata.h"
#include "exportdecl.h"
#include "windows.h"

// The record Popup_UserAuthenticDlg takes: the job's private block, its device-option block, a
// record whose first field is the printer handle, and the per-call device record.
struct UserAuthenticArgs {
  DocDMode* block;
  DevOption* devOption;
  const HANDLE* printerHolder;
  VxlkComRecord* record;
};

// The device's user-authentication kind: 1 the device, 2 an authentication server, 3 a middle
// server (only with the model's "InterimAuthenticSetting"), 0 none.
int UserAuthenticationKind(const DevOption* dev);
// The device's account track is on.
BOOL AccountTrackOn(const DevOption* dev);

INT_PTR CALLBACK AuthenticationSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
QXVUIPRC_EXPORT INT_PTR Popup_UserAuthenticDlg(const UserAuthenticArgs* args);
