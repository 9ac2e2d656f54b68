// The bodies of COemUI's common-UI and property-sheet methods.
#pragma once

#include "oemui.h"

HRESULT OemCommonUIProp(COemUI* ui, DWORD mode, POEMCUIPPARAM param);
HRESULT OemDocumentPropertySheets(COemUI* ui, PPROPSHEETUI_INFO info, LPARAM lParam);
HRESULT OemDevicePropertySheets(COemUI* ui, PPROPSHEETUI_INFO info, LPARAM lParam);
