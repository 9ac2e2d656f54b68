// The names of the stamps registered on the device, applied to the two stamp-text lists of copy
// protect, and the device query that reads them.
#pragma once

#include "pagecontext.h"
#include "qxvdlink.h"
#include "windows.h"

// Puts both lists back to their untouched names, then names the registered rows the list's
// valid entries number (the n-th row with the registered flag for stamp number n): the row gets
// the from-device flag and the entry's name (UTF-8, at most 31 characters). The count is taken
// as at most 8 entries and each name as at most its 43 bytes, terminated or not.
void ApplyDeviceStampNames(const VxlkFileInfoList& list);

// Runs the device query (with messages when loud, else the quiet form), applies what it filled
// (nothing filled brings the data-file names back) and answers the query's result.
BOOL RefreshDeviceStampNames(HWND dialog, PageContext* context, BOOL loud);

// The quiet refresh at a dialog's opening, under the wait cursor, when the automatic acquisition
// of device information is on.
void RefreshDeviceStampNamesAtOpening(HWND dialog, PageContext* context);

// Whether the device offers the open API the Refresh buttons need (its version is not 0).
BOOL DeviceOffersStampRefresh(PageContext* context);
