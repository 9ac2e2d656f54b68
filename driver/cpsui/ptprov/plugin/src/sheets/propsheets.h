// The plug-in's document and printer property sheets: the reasons of the core's sheet entry
// points, the libraries and records a sheet holds from INIT to DESTROY, the device-state query
// at INIT and the pages the user sees.
#pragma once

#include "compstui.h"
#include "sheetsession.h"

HRESULT RunDocumentPropertySheets(SheetSession* session, PROPSHEETUI_INFO* info, LPARAM lParam);
HRESULT RunDevicePropertySheets(SheetSession* session, PROPSHEETUI_INFO* info, LPARAM lParam);

// The device-state block after a successful query, from the DevOption the device returned.
void FillDeviceStateBlock(BYTE (&block)[kSheetDeviceTrayBytes], const DevOption& returned);
