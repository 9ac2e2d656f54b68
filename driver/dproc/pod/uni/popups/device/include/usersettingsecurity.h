// The secure print prompt QXVPSUIP shows at print start (template 199), and the lock of the
// printer-side check box that asks for it.
#pragma once

#include "exportdecl.h"
#include "sheetdata.h"
#include "windows.h"

// The record Popup_UserSettingSecurityDlg takes: the job's private block, its device-option
// block and a record whose first field is the printer handle.
struct UserSettingSecurityArgs {
  DocDMode* block;
  DevOption* devOption;
  const HANDLE* printerHolder;
};

QXVUIPRC_EXPORT INT_PTR Popup_UserSettingSecurityDlg(const UserSettingSecurityArgs* args);
// Whether the check box 2585 stays disabled: the switch on and either the first condition 0 or
// the second 0 with the third not 0.
QXVUIPRC_EXPORT BOOL IsPopupUserSettingCheckLocked(LONG switchValue, LONG first, LONG second, LONG third,
                                                   LONG controlId);
