// What the library builds when a process attaches it and frees when the process detaches it.
#pragma once

#include "windows.h"

struct FeatureRecord;

#define RULE_FILE_HEADER_BYTES 240

void ProcessAttach(HINSTANCE instance);
void ProcessDetach();

// The model built from the device data file; null when the file was missing or unreadable.
FeatureRecord* GetFeatureRecord();
// The rule-file header read at attach (its rule count is 0 while no rules are read).
const BYTE* GetRuleFileHeader();
DWORD GetConstraintRuleCount();

// Reads the device data file QXVDDPRC.QDT of the library's folder into the process's tables.
void LoadDeviceDataTables(HINSTANCE instance);
