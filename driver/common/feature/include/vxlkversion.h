// Which protocol version of the device link a model speaks: from the machine and machine phase
// the device options select and the model table's "VXLKVersion" texts.
#pragma once

#include "deviceoptions.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

struct VxlkVersionNode {
  char* name;
  double version;
  VxlkVersionNode* next;
};

// Option lookups of the "OpMachine" and "OpMachinePhase" rows; null or 0 without the row.
LONG GetOpMachineOptionCount(const DeviceOptionTable* table);
LPCSTR GetOpMachineOptionKey(const DeviceOptionTable* table, LONG index);
LPCWSTR GetOpMachineOptionDisplayName(const DeviceOptionTable* table, LONG index);
LONG GetOpMachinePhaseOptionCount(const DeviceOptionTable* table);
LPCSTR GetOpMachinePhaseOptionKey(const DeviceOptionTable* table, LONG index);
LPCWSTR GetOpMachinePhaseOptionDisplayName(const DeviceOptionTable* table, LONG index);
LPCSTR GetSelectedOpMachineOptionKey(const DeviceOptionTable* table, const DevOption* dev);
LPCSTR GetSelectedOpMachinePhaseOptionKey(const DeviceOptionTable* table, const DevOption* dev);
LONG FindOpMachinePhaseIndex(const DeviceOptionTable* table, LPCSTR key);

LPCSTR FindModelVxlkVersionText(const FeatureRecord* record, LPCSTR machineKey);
// The version of a name of the version table, 0.0 for an unknown name (case ignored).
double VxlkVersionOfName(LPCSTR name);
VxlkVersionNode* ParseVxlkVersionList(LPCSTR text);
void FreeVxlkVersionList(VxlkVersionNode* list);
double GetVxlkVersionAt(const VxlkVersionNode* list, LONG index);
BOOL HasPerPhaseVxlkVersions(LPCSTR text);
double GetVxlkVersionForPhase(const FeatureRecord* record, const DeviceOptionTable* table, LPCSTR machineKey,
                              LPCSTR phaseKey);
double GetDeviceVxlkVersion(const FeatureRecord* record, const DevOption* dev, const DeviceOptionTable* table);
// The version of the machine and phase a device answered (its "OpMachine" and "OpMachinePhase"
// answer rows, `count` rows of 64 bytes: key at 0, answer at 32).
double GetVxlkVersionFromOptionAnswers(const FeatureRecord* record, const DeviceOptionTable* table,
                                       const BYTE* answers, LONG count);
// True unless the version is 0, 3.0, 3.1, 3.3, 4.0 or 51.1: the others have the driver-password
// interface.
BOOL IsVxlkVersionOutsideKnownSet(double version);
