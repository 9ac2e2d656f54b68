// The public DEVMODE and the private document block: merging the public fields an application
// changed into the block, publishing the block's settings in the public fields, resetting a
// block to the defaults. The duplex and binding rules it applies are the shared ones of
// duplexrules.h.
#pragma once

#include "devmode.h"
#include "duplexrules.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "monodriver.h"
#include "privatedevmode.h"
#include "windows.h"

// Driver version answered to the core.
#define DRIVER_VERSION_NUMBER 0x0100

// Whether the running program is EXCEL.EXE (name and extension compared without case).
BOOL IsExcelProcess();

// The merge and publication with the model given (the exports use the library's own).
LONG MergeDMode(const FeatureRecord* record, DEVMODEW* out, DocDMode* doc, LPVOID context, const DEVMODEW* in,
                LPCWSTR printerName, const DevOption* devOption);
LONG UpdateCmnDModeArea(const FeatureRecord* record, DEVMODEW* devMode, const DocDMode* doc,
                        const DevDMode* devDMode, LPVOID context, LPCWSTR printerName);

QXVUIPRC_EXPORT LONG Prc_GetDriverVersion();
QXVUIPRC_EXPORT void Prc_NormalizeDMode(LPVOID, LPVOID, LPVOID, LPVOID);
QXVUIPRC_EXPORT LONG Prc_ResetDocDMode(DEVMODEW* devMode, DocDMode* doc, LPVOID context, LPCWSTR printerName);
QXVUIPRC_EXPORT LONG Prc_UpdateCmnDModeArea(DEVMODEW* devMode, const DocDMode* doc, const DevDMode* devDMode,
                                            LPVOID context, LPCWSTR printerName);
QXVUIPRC_EXPORT LONG Prc_MergeDMode(DEVMODEW* out, DocDMode* doc, LPVOID context, const DEVMODEW* in,
                                    LPCWSTR printerName, const DevOption* devOption);
