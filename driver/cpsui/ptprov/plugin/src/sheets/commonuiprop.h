// The plug-in's common-UI item and its callbacks: CommonUIProp adds one hidden item per sheet
// (so that the core calls the plug-in when the sheet is applied) and hides the core's items the
// plug-in's pages replace; the document callback corrects and checksums the private block, the
// printer callback writes the device options and printer settings to printer data.
#pragma once

#include "compstui.h"
#include "sheetsession.h"

HRESULT RunCommonUIProp(SheetSession* session, IPrintOemDriverUI* driverUI, DWORD mode, OEMCUIPPARAM* param);

LONG CALLBACK OEMDocUICallBack(PCPSUICBPARAM cb, OEMCUIPPARAM* param);
LONG CALLBACK OEMPrinterUICallBack(PCPSUICBPARAM cb, OEMCUIPPARAM* param);

// The string ids of QXVUIRES for the item: its name and the texts of its two choices.
constexpr UINT kPassthruItemName = 9058;
constexpr UINT kPassthruChoiceOn = 9059;   // choice 1: application settings passed through
constexpr UINT kPassthruChoiceOff = 9060;  // choice 0
