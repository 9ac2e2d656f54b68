// Services of the library's other parts that the capability, merge and adjuster functions use.
//
// Those that are not part of the library yet are declared weak: the call sites test them and
// fall back to what their callers do when the service cannot answer (the data file's default
// Excel job control, no device-option table). The small pure ones are defined here weakly with
// their full rules, so the part that owns them replaces them by its own definition.
#pragma once

#include "deviceoptions.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

#define QXV_WEAK __attribute__((weak))

// The process-wide device-option table built at attach (null while the model has none).
QXV_WEAK const DeviceOptionTable* GetDeviceOptionTable();
// The user's Excel job-control setting for the printer, else the data file's default.
QXV_WEAK LONG ReadUserExcelJobCtrl(HANDLE printer, LPCWSTR companyName);
// The maker's name that the per-user registry key is built with.
extern "C" QXV_WEAK void GetCompanyName(LPWSTR buffer, DWORD count);

// -1 Windows 9x, 0 NT 4.0, 1 to 4 for 5.0, 5.1, 5.2 and 5.3 or 6 and later.
LONG GetOSVersionClass();
// -1 without N-up or for poster and other codes; 2-up: 0 portrait, 1 landscape; 4- to 16-up: 2.
LONG GetNupLayoutClass(const DocDMode* doc);
// Size {width, length} and margins {left, top, right, bottom} in 0.1 mm of a paper id of the
// document (256 and the custom codes from the block, others from the model's paper list).
BOOL GetPaperSizeAndMargins(LPVOID reserved, const DocDMode* doc, LPVOID reserved2, LONG paperId,
                            BOOL output, LONG size[2], LONG margins[4]);
// Lays the user's country default paper over the process's default document image.
void ApplyCountryDefaultPaper();
// The same over a copy of the image: the model file beside the library is opened for it.
void ApplyCountryDefaultPaperTo(DocDMode* image);

// The Excel job-control setting of a printer opened by name: the user's value when the service
// is there, else the data file's default. FALSE (value: the default) when the printer does not
// open.
BOOL QueryExcelJobCtrl(const FeatureRecord* record, LPCWSTR printerName, LONG* value);
