// What the library builds when a process attaches it and frees when the process detaches it.
#pragma once

#include "constraintrules.h"
#include "windows.h"

struct FeatureRecord;
struct DeviceOptionRow;
typedef struct DeviceOptionRow DeviceOptionTable;
struct MediaTypeLists;

#define RULE_FILE_HEADER_BYTES 240

void ProcessAttach(HINSTANCE instance);
void ProcessDetach();

// The model built from the device data file; null when the file was missing or unreadable.
FeatureRecord* GetFeatureRecord();
// The installable device options and the media-type list-view lists; null without the model.
const DeviceOptionTable* GetDeviceOptionTable();
MediaTypeLists* GetMediaTypeLists();
// The constraint rules read at attach (the empty set when the rule file is missing or damaged)
// and their 240-byte header.
const ConstraintRuleTable& GetConstraintRules();
const BYTE* GetRuleFileHeader();
DWORD GetConstraintRuleCount();

// Reads the device data file QXVDDPRC.QDT of the library's folder into the process's tables.
void LoadDeviceDataTables(HINSTANCE instance);
// The same pass over an open device data file (the caller closes it): the feature record and
// every table built from it. Nothing is built when the feature record cannot be.
void LoadDeviceDataFrom(DriverDataFile* file);
// Frees what LoadDeviceDataFrom built and puts every table back to its built-in state.
void FreeDeviceDataTables();
