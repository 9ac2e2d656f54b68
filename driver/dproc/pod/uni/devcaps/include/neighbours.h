// Services of the library's other parts that the capability, merge and adjuster functions use.
//
// The dialog services' functions are declared weak: the library has them, a program that links
// only this part (its tests) does not, and the call sites then do what they do when the service
// cannot answer (the data file's default Excel job control, the printer name read here).
#pragma once

#include "deviceoptions.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "smallutils.h"  // GetOSVersionClass, GetNupLayoutClass
#include "windows.h"

#define QXV_WEAK __attribute__((weak))

// The user's Excel job-control setting for the printer, else the data file's default.
QXV_WEAK DWORD ReadUserExcelJobCtrl(HANDLE printer, LPCWSTR companyName);
// The maker's name that the per-user registry key is built with.
extern "C" QXV_WEAK void GetCompanyName(LPWSTR buffer, int count);
// The printer's name (level 1), terminated; 0 when it cannot be read.
QXV_WEAK int GetPrinterNameOfHandle(HANDLE printer, LPWSTR buffer, DWORD length);

// Lays the user's country default paper over the process's default document image.
void ApplyCountryDefaultPaper();
// The same over a copy of the image: the model file beside the library is opened for it.
void ApplyCountryDefaultPaperTo(DocDMode* image);

// The Excel job-control setting of a printer opened by name: the user's value when the service
// is there, else the data file's default. FALSE (value: the default) when the printer does not
// open.
BOOL QueryExcelJobCtrl(const FeatureRecord* record, LPCWSTR printerName, LONG* value);
