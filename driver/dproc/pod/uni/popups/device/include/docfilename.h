// The document file name dialog QXVPSUIP shows at print start (template 3362).
#pragma once

#include "exportdecl.h"
#include "sheetdata.h"
#include "windows.h"

// The record Popup_FileNameSettingDlg takes: the job's private block and a record whose first
// field is the printer handle.
struct DocFileNameArgs {
  DocDMode* block;
  const HANDLE* printerHolder;
};

QXVUIPRC_EXPORT INT_PTR Popup_FileNameSettingDlg(const DocFileNameArgs* args);
