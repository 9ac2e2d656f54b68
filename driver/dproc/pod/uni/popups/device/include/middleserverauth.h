// The middle-server authentication dialog: the input screen a middle server defines, built in
// memory from the device's cached field list, its answers kept in "InterimUITmp". Opened by the
// Basic page for a device in middle-server mode, or at print start through
// Popup_MiddleServerAuthenticDlg.
#pragma once

#include "devicesession.h"
#include "exportdecl.h"
#include "pagecontext.h"
#include "sheetdata.h"
#include "userauthentic.h"
#include "windows.h"

// 1 OK, 2 otherwise. context is the page's (or null for a print-start call); outside the
// pop-up block of the size of the sheet's UI state that stands in for the sheet's.
INT_PTR ShowMiddleServerAuthDialog(PageContext* context, HWND owner, DocDMode* block, DevOption* dev, HANDLE printer,
                                   VxlkComRecord* record, SheetUiState* outside);

// The record is that of Popup_UserAuthenticDlg. 1 OK, 2 otherwise, 5 when memory is short.
QXVUIPRC_EXPORT INT_PTR Popup_MiddleServerAuthenticDlg(const UserAuthenticArgs* args);
