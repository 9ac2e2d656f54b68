// The public DEVMODE and the private document block: merging the public fields an application
// changed into the block, publishing the block's settings in the public fields, resetting a
// block to the defaults, and the duplex and binding rules between the platform's two-sided
// kinds and the driver's binding positions.
#pragma once

#include "devmode.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

// Driver version answered to the core.
#define DRIVER_VERSION_NUMBER 0x0100

// The N-up kind of the binding rules: nNup while bNup is 1, 0 while it is 0, the posters counted
// as 0; -1 for a bNup other than 0 or 1. Kinds 1 and 3 turn the sheet.
LONG GetBindingNupKind(const DocDMode* doc);
// 1 rotated, 0 unrotated, -1 outside both classes.
LONG GetNupRotationClass(LONG kind);
// The booklet rule: booklet kinds the device makes, or perfect binding of a booklet.
BOOL IsBookletRule(const FeatureRecord* record, const DocDMode* doc);

BOOL IsMonoDriver(HANDLE printer, LPCWSTR printerName);
void ApplyMonoDriverDefaults(DocDMode* doc, HANDLE printer, LPCWSTR printerName);
BOOL ReadEasySetFirstOEMDev(HANDLE printer, DocDMode* block);

BOOL UpdateCmnDuplex(const FeatureRecord* record, DEVMODEW* devMode, const DocDMode* doc, BOOL useOther,
                     const DocDMode* other, BOOL keep);
BOOL UpdateCmnDuplexFromDoc(const FeatureRecord* record, DEVMODEW* devMode, const DocDMode* doc, BOOL useOther,
                            const DocDMode* other);
BOOL AdjustBindingForCmnOrientation(DocDMode* doc, LONG orientation);
BOOL AdjustBindingForDocOrientation(DocDMode* doc);
BOOL MergeDuplexTwoSided(const FeatureRecord* record, DocDMode* doc, const DEVMODEW* in);
BOOL MergeDuplexBindingEdge(DocDMode* doc, LONG kind);
BOOL MergeDuplexOneSided(DocDMode* doc);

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
