// The request for the device library's printer picture, from the sheet's settings.
#pragma once

#include "featurerecord.h"
#include "pagecontext.h"
#include "printerviewrequest.h"

// Fills the request for a document sheet (documentSettings) or a printer sheet; every field not
// set is 0. Only the kind and the two pointers are filled for a printer sheet.
void BuildPrinterViewRequest(const PageContext* context, const FeatureRecord* record, const DeviceOptionRow* options,
                             BOOL documentSettings, PrinterViewRequest* request);

// Sets or clears one printer-view override; the value is the field's old value.
void SetPrinterViewOverride(const PageContext* context, PrinterViewOverride slot, BOOL set, LONG value);
