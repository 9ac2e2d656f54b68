// The answers to the platform's device-capability queries for a printer of the model.
#pragma once

#include "devmode.h"
#include "exportdecl.h"
#include "deviceoptions.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

// The capability indices answered here (the platform's DC_ numbers).
#ifndef DC_FIELDS
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
#define DC_MEDIATYPENAMES 34
#define DC_MEDIATYPES 35
#endif
#ifndef DCTT_BITMAP
#define DCTT_BITMAP 0x0000001L
#define DCTT_DOWNLOAD 0x0000002L
#define DCTT_SUBDEV 0x0000004L
#endif

#define DEVCAPS_NAME_CHARS 64

// The capability answered from the model, the document block and the printer's papers; -1 when
// not supported. A null output asks for the count or value alone.
LONG AnswerDeviceCapability(const FeatureRecord* record, const DeviceOptionTable* options, const DEVMODEW* devMode,
                            const DocDMode* doc, const DevDMode* devDMode, WORD capability, LPVOID output,
                            HANDLE printer);

// The print rate and its unit: the data file's "DevInfo" values, replaced by those of the
// machine the device option "OpMachine" names (when a device-option block is given).
struct PrintRateAnswer {
  LONG rate;
  LONG ratePpm;
  LONG unit;
};
PrintRateAnswer GetPrintRate(const FeatureRecord* record, const DeviceOptionTable* options,
                             const DevOption* devOption);

QXVUIPRC_EXPORT LONG Prc_DeviceCapabilities(const DEVMODEW* devMode, const DocDMode* doc,
                                            const DevDMode* devDMode, LPVOID context, DWORD capability,
                                            LPVOID output, HANDLE printer);
